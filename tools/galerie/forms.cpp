// The gallery's pages of console/forms (registered below, in the order the driver runs them).
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/forms/FicheCPAssistance.h"
#include "console/forms/Fiche_ChoixLangue.h"
#include "console/forms/Fiche_ListeTokenSAV.h"
#include "console/forms/Fiche_MentionsLegales.h"
#include "console/forms/I_GestionnaireListeTokenSAV.h"
#include "console/forms/TableAffTokenSAV.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/lists/KVSkinListe.h"
#include "console/shell/interfaces/ActionsAssistance.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/Traduction.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/forms/AssistanceEssai.h"
#include "tests/console/forms/BarreEcranEssai.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- formes_support: the support access list with marked lines, the legal notices ----------
// The accesses a manager would hand out.
class TGestionnaireTokensGalerie : public TObjetInterfacable, public virtual IGestionnaireListeTokenSAV
{
  KV_CLASSE(TGestionnaireTokensGalerie, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireListeTokenSAV)
  TGestionnaireTokensGalerie() : TObjetInterfacable(true) {}
  void ChargerTokens(TTableAffTokenSAV& ATable) override
  {
    // The lines are in no order of kind, name or date, so any sorting seen in the image comes from
    // the list itself.
    const struct
    {
      const char* Genre;
      const char* Nom;
      const char* Prenom;
      double Fin;
    } lignes[] = {{"Technicien", "Durand", "Alice", 46010.5},  {"Commercial", "Bernard", "Hugo", 46002.25},
                  {"Technicien", "Arnaud", "Léa", 46030.75},   {"Formateur", "Martin", "Paul", 46001.5},
                  {"Technicien", "Caron", "Zoé", 46020.5},     {"Formateur", "Lefèvre", "Inès", 46015.5},
                  {"Commercial", "Moreau", "Jules", 46040.5}};
    for (const auto& l : lignes)
    {
      TypeTokenSAV t;
      t.GenreRessource = l.Genre;
      t.Nom = l.Nom;
      t.Prenom = l.Prenom;
      t.DateFinValidite = l.Fin;
      ATable.Ajouter(t);
    }
  }
  // Does nothing: the page only shows lines marked for removal and never carries the removal out.
  void AppliquerSuppressions(TTableAffTokenSAV&) override {}
};
KV_CLASSE_IMPL(TGestionnaireTokensGalerie)

void PagesFormesSupport()
{
  {
    // Declared before the form so that the manager is still there when the form is destroyed.
    TRef<TGestionnaireTokensGalerie> gestionnaire = NouveauRef<TGestionnaireTokensGalerie>();
    TFicheListeTokenSAV fiche(nullptr);
    // Builds a reference of the interface type on the same object; no second manager is created.
    fiche.SetGestionnaire(TRef<IGestionnaireListeTokenSAV>(gestionnaire.get()));
    fiche.show();
    QApplication::processEvents();
    Enregistrer("formes_support", "acces_assistance", fiche.grab().toImage());
    // One line marked (gone from the list, "Annuler" enabled), two others selected.
    TKovalinListe& grille = fiche.ListeTokenSAV()->Grille();
    grille.SelectionnerLigne(2);
    fiche.SupprimerSelection();
    // The selection is emptied first because SelectionnerLigne adds to it, as the two calls below
    // rely on. The marked line has already left the list, so 1 and 3 count among the rows that
    // remain.
    grille.DeselectionnerTout();
    grille.SelectionnerLigne(1);
    grille.SelectionnerLigne(3);
    // The selection was made by code, so the labels are refreshed explicitly before the grab.
    fiche.ListeTokenSAV()->MettreAJourLibelles();
    QApplication::processEvents();
    Enregistrer("formes_support", "acces_assistance_marques", fiche.grab().toImage());
    fiche.hide();
  }
  // Both tuples must deduce to the same type, here const char*, int, const char*, or the braced
  // list would not compile. An entry with a std::string name would have to change the other one
  // too.
  for (const auto& [nom, selection, produit] :
       {std::tuple{"mentions_legales", 3, ""}, std::tuple{"mentions_legales_selection1", 1, "Consoral"}})
  {
    // A new form for each case, so that nothing configured for the first shows in the second.
    TFicheMentionsLegales fiche(nullptr);
    fiche.Configurer(static_cast<std::uint8_t>(selection), produit);
    Enregistrer("formes_support", nom, Capturer(fiche));
  }
}

// --- forms: the language choice, the active language selected and none selected, from a
// language configuration of three languages (the texts stay the built-in ones) ---------
void PagesChoixLangue()
{
  // The folder and its files are deleted when this object dies. Being declared first, it lasts
  // until the translations have been released at the end.
  QTemporaryDir dossier;
  const std::string lng = (dossier.path() + QStringLiteral("/galerie.lng")).toStdString();
  {
    // Each stream is a temporary, closed at the end of its own statement, so both files are
    // complete on disk before ActiverTraduction is given the path.
    std::ofstream(lng) << "[Module_A]\nFichier=galerie.kvl\nLangues=1036,1033,1031\nLangueParDefaut=1036\n";
    // Only creates the file that the Fichier key names. It stays empty, so it brings no text of
    // its own.
    std::ofstream((dossier.path() + QStringLiteral("/galerie.kvl")).toStdString());
  }
  ActiverTraduction(lng);
  DefinirTraducteurRessources(nullptr);
  TRef<IInformationApplication> information;
  const bool sansInformation = !TryGetInformationApplication(information);
  // The application information is registered only when there is none yet, and the same flag
  // decides on its removal below. An instance that was there before the page is therefore left in
  // place.
  if (sansInformation)
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID,
                                                       TRef<IInterface>(CreerInformationApplicationConsole().get()));
  for (const bool active : {true, false})
  {
    // Rebuilt on each pass, so the first image shows the selection the form makes by itself and
    // the second does not start from it.
    std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
    // In Qt an index of -1 means that the combo box has no current entry.
    if (!active) fiche->CBLangues()->setCurrentIndex(-1);
    Enregistrer("formes", active ? "choix_langue" : "choix_langue_sans_choix", Capturer(*fiche));
  }
  if (sansInformation) TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  // Comes after the forms are gone, and keeps this page's three-language configuration from
  // reaching the pages run later.
  TSingletonDictionnaireTraductions::Liberer();
}

// --- assistance: the support window with a sample source (and without one), the main
// screen's top bar with its round buttons and Assistance button, active, inactive and
// hovered ------------------------------------------------------------------------------
namespace galerie_assistance
{
TRef<assistance_essai::TFournisseurEssai> SourceExemple()
{
  auto f = NouveauRef<assistance_essai::TFournisseurEssai>();
  f->NomImageEntete = "LogoKovalinFairePatienter";
  // The counts are set apart from the lists and must agree with them: 6 questions, 7 answers and 3
  // services. When a text is added or removed below, its count has to change as well.
  f->NbQuestions = 6;
  f->TextesQuestions = {"Ancienne nouvelle", "Nouvelle version de la console", "Maintenance du 12 janvier",
                        "Les sauvegardes automatiques", "Webinaire : les accès à distance",
                        "Sécurité : renouveler les certificats"};
  f->NbReponses = 7;
  f->TextesReponses = {"Installer la console", "Ajouter un serveur", "Gérer les comptes", "Sauvegarder",
                       "Restaurer une base", "Configurer le relais", "Mettre à jour"};
  f->NbServices = 3;
  f->TextesServices = {"Contacter l'assistance", "Prendre rendez-vous", "Suivre mes demandes"};
  // Covers both styles, cfFlat and cfLien. Only the last entry gives a third value, which makes it
  // visible but disabled; the others leave that value at its default.
  f->Pieds = {{"Aide en ligne", cfFlat},
              {"Forum", cfFlat},
              {"Conditions d'utilisation", cfLien},
              {"Accès temporaires", cfLien, GVAA_VisibleDisabled}};
  return f;
}
}  // namespace galerie_assistance

// Takes five images: the support window with and without a source, then one top bar in three
// states. The image cache and the skin are shared by all of them, while each block builds its own
// window and, where it needs one, its own source.
void PagesAssistance()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  // The colour set is chosen before any window is built on the skin, so that they all start with
  // the same colours.
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  {
    TRef<assistance_essai::TFournisseurEssai> source = galerie_assistance::SourceExemple();
    // The form gets a bare pointer to the source, which is declared first and so outlives it.
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), source.get()));
    // Grabbed unshown: larger than the offscreen screen, shown it would be kept within it.
    Enregistrer("assistance", "fiche_assistance", fiche->grab().toImage());
  }
  {
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), nullptr));
    Enregistrer("assistance", "fiche_assistance_sans_source", fiche->grab().toImage());
  }
  {
    TRef<assistance_essai::TFournisseurEssai> source = galerie_assistance::SourceExemple();
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(560), ScaleToDPI(60));
    const barre_essai::TBarreEcran barre = barre_essai::ConstruireBarre(&fenetre, skin.get(), source.get());
    // The bar is aligned by hand once it is built, before its first showing.
    TKVControle::AlignerControles(barre.Barre);
    for (const bool actif : {true, false})
    {
      // The same bar is switched from active to inactive, so it ends the loop inactive and has to
      // be activated again for the hovered image.
      barre.Activation(actif);
      fenetre.show();
      QApplication::processEvents();
      Enregistrer("assistance", actif ? "barre_active" : "barre_inactive", barre.Barre->grab().toImage());
    }
    // The Assistance button under the mouse: its caption in the set's middle shade.
    barre.Activation(true);
    // The hover is played with events built here, so it does not depend on where the real pointer
    // is. The point (4, 4) is in the button's own coordinates, near its top left corner. sendEvent
    // delivers at once, which is why the events can live on the stack.
    QEnterEvent entree(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(barre.Assistance, &entree);
    // A move with no button held, so that it is a hover and not a drag.
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(barre.Assistance, &deplacement);
    // Runs the repaint that the hover has requested before the bar is grabbed.
    QApplication::processEvents();
    Enregistrer("assistance", "barre_assistance_survolee", barre.Barre->grab().toImage());
    fenetre.hide();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
}  // namespace

void InscrirePagesForms(TPagesGalerie& APages)
{
  // These pages run in this order. Each writes several images under its area, with names of their
  // own: formes_support gives two of the access list and two of the legal notices.
  APages.push_back({"formes_support", "formes_support", PagesFormesSupport});
  APages.push_back({"formes", "choix_langue", PagesChoixLangue});
  APages.push_back({"assistance", "assistance", PagesAssistance});
}
}  // namespace galerie

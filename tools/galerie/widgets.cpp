// The gallery's pages of console/widgets (registered below, in the order the driver runs them).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/administration/ChargementCertificatsEnRessource.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVForm.h"
#include "console/widgets/DialoguesCertificats.h"
#include "console/widgets/KVCadreTraductionEditeur.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "console/widgets/KVTelephones.h"
#include "console/widgets/SaisieDuree.h"
#include "console/widgets/Saisies.h"
#include "console/widgets/ViewerContraintesMotDePasse.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/FichierTexte.h"
#include "framework/transport/CertificatPfx.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/lists/ListesExemples.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- widgets: the phone editor, message boxes with check boxes, a described help
// message, the password rules --------------------------------------------------------------
void PagesWidgetsMessages()
{
  {
    QWidget fond;
    fond.setAutoFillBackground(true);
    QPalette p = fond.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fond.setPalette(p);
    auto* e = new TKVTelephonesEdit(&fond);
    e->move(ScaleToDPI(8), ScaleToDPI(8));
    // Both kinds are enabled before their codes and numbers are filled in below.
    e->SetGenreTelephones(TypeGenresTelephones{TGTFixe, TGTMobile});
    e->SetGestionSMS(true);
    e->SetIndicatif(TGTFixe, "33");
    e->SetNumero(TGTFixe, "01 23 45 67 89");
    e->SetIndicatif(TGTMobile, "33");
    // Eight digits where a French number has ten, so the picture also shows an incomplete number.
    e->SetNumero(TGTMobile, "06 12 34 56");
    // A provisional size, used for the first layout. The final one is taken from the editor
    // further down, once it has been shown and painted.
    fond.resize(ScaleToDPI(320), ScaleToDPI(90));
    fond.show();
    QApplication::processEvents();
    // repaint() paints at once instead of queuing the work. The events handled next take care of
    // whatever that painting has posted.
    e->repaint();
    QApplication::processEvents();
    fond.resize(e->width() + ScaleToDPI(16), e->height() + ScaleToDPI(16));
    Enregistrer("widgets", "telephones_deux_lignes", Capturer(fond));
  }
  {
    // The dialog has no parent, so the unique_ptr alone destroys it at the end of the block.
    std::unique_ptr<TKVConfirmationNCheckBox> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBox>(nullptr, TKVBDBoutons{KVBYes, KVBNo}));
    m->SetTitreMessage("Suppression de la classe 4e B");
    m->SetTexteMessage("La classe et ses 27 élèves vont être retirés de l'année en cours.");
    m->SetTitreQuestion("Que faire des notes déjà saisies ?");
    // The number after the caption is the level that the caption quotes: 0 for this box, 2 for the
    // next box and for the radio button.
    m->AjouterUneCheckBox("Archiver les notes (niveau 0)", 0, "archiver", -1, true, {});
    m->AjouterUneCheckBox("Avec les appréciations (niveau 2)", 2, "appreciations", -1, false, {});
    m->AjouterUnRadioButton("Prévenir les professeurs (niveau 2)", 2, "prevenir", -1, true, {});
    m->AjouterUnBouton("Voir les notes", "voir", -1, {});
    m->SetTexteCheckBoxBas("Ne plus poser la question");
    Enregistrer("widgets", "message_cases_niveaux", Capturer(*m));
  }
  {
    const std::string description = R"({"html": {"_T": 23, "V": "<p>Choisissez d'abord la <b>classe</b>, puis l'élève dont vous voulez consulter le dossier.</p><p>La liste ne montre que les élèves de l'année en cours ; les anciens élèves se trouvent dans les <i>archives</i>.</p>"},
        "titre": "Consulter un dossier", "type": 4, "width": 360})";
    // The span does not own the bytes. description is declared before the stream and so outlives
    // it.
    TFluxMemoireTexte flux(std::span(reinterpret_cast<const std::uint8_t*>(description.data()), description.size()));
    TKVTraductionEditeur panneau;
    panneau.ChargerFlux(flux);
    // The box comes from panneau and is not deleted here. When there is none, no picture is
    // recorded.
    if (TKVCustomBoiteDeDialogue* b = panneau.Boite()) Enregistrer("widgets", "message_aide_json", Capturer(*b));
  }
  {
    QWidget fond;
    fond.resize(ScaleToDPI(300), ScaleToDPI(150));
    fond.setAutoFillBackground(true);
    QPalette p = fond.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fond.setPalette(p);
    // The marks are pictures of the image cache.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
    auto* v = new TViewerContraintesMDP(&fond);
    // The flags mix true and false, so that one picture shows rules in both states.
    const TLignesAAfficher lignes{{Taille, true}, {Chiffre, false}, {Lettre, true}, {Special, false}, {MajMin, true},
                                  {Login, true}, {NouveauMDP, false}};
    v->AfficherContraintes(8, lignes, {});
    Enregistrer("widgets", "contraintes_mdp_sans_marques", Capturer(*v));
    // The same length and the same lines as above: only the option differs, so the two pictures
    // can be compared directly.
    v->AfficherContraintes(8, lignes, TOptionsAffichageContraintes{oacMarques});
    Enregistrer("widgets", "contraintes_mdp_marques", Capturer(*v));
    // The dictionary is shared by the whole program. The cache is removed only after the last
    // capture that needs its pictures, and the pages run later do not find it.
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
}

// --- widgets/saisie_cellule, widgets/saisie_heure: in-place inputs over a list cell ---------
void PagesWidgetsSaisiesEnPlace()
{
  exemples::TContenuExemple contenu;
  // Names and classes go together by position: the third pair is Inès Petit in 4e A. Keep both
  // lists the same length.
  contenu.Noms = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux"};
  contenu.Classes = {"6e A", "5e B", "4e A", "3e C"};
  exemples::TListeExemple l(contenu, ScaleToDPI(12));
  TKovalinListe& g = l.G();
  // The input runs its own loop: a timer types into the field, takes the picture, then
  // leaves the input.
  auto photographier = [&](const char* ANom, const char* ATexte, std::function<void()> AOuvrir) {
    // The timer lives on this stack frame and its handler captures by reference. This works
    // because AOuvrir blocks until the input ends: if it returned at once, the timer would be
    // destroyed before it took any picture.
    QTimer minuterie;
    minuterie.setInterval(10);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
      IControleDynamiqueSaisie* c = TSingletonGestionSaisies::ControleDynamiqueSaisie();
      // The input may not be open yet at this tick. Returning leaves the timer running, so the
      // test is made again 10 ms later.
      if (!c || !c->EnSaisie()) return;
      // Stopped before the events are processed below, or another tick could enter this handler
      // again and record a second picture.
      minuterie.stop();
      // An unchecked cast: an input opened through this lambda must be a line edit.
      auto* champ = static_cast<QLineEdit*>(c->Handle());
      champ->setText(QString::fromUtf8(ATexte));
      champ->setCursorPosition(static_cast<int>(champ->text().size()));
      // Lets the field repaint with the new text before the window is grabbed.
      QApplication::processEvents();
      Enregistrer("widgets", ANom, l.Fenetre.grab().toImage());
      // Ends the input, which lets its loop finish and AOuvrir return.
      TSingletonGestionSaisies::SortirSiEnSaisie(true);
    });
    minuterie.start();
    AOuvrir();
  };
  photographier("saisie_cellule", "Inès Petitot", [&] {
    // The text the cell input is opened with. The timer replaces it with the longer name before
    // the picture.
    std::string texte = "Inès Petit";
    TypeToucheDeValidation touche;
    OuvrirSaisieSurCellule(&g, 1, 4, 0, false, true, nullptr, touche, texte, nullptr);
  });
  photographier("saisie_heure", "830", [&] {
    // A time is a fraction of a day here: 8 hours is 8 / 24, about 0.333. The picture shows the
    // raw text 830 typed over it, before the input is left.
    double heure = 8.0 / 24;
    std::string texte;
    TypeToucheDeValidation touche;
    SaisirHeure(&g, g.CellRect(2, 3), touche, heure, texte);
  });
  l.Fenetre.hide();
}

// --- certificats: the certificate dialogs over the certificate the build compiles in ---
void PagesCertificats()
{
  // Declared first, so it is destroyed last: the directory is deleted after the store and the
  // certificate that use it have been released.
  QTemporaryDir dossier;
  DefinirDossierJeuxClesPfx(dossier.path().toStdString());
  TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(dossier.path().toStdString(), "MY", true);
  TRef<ICertificat> c = ChargerCertificatEnRessource(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false);
  // Added before any dialog opens, so that the choice dialog has a certificate to list.
  magasin->Ajouter(c.get(), {});
  {
    TDialogueImportCertificats d(nullptr, "Import de certificats", magasin.get(), true);
    // The path and the error are written straight into the dialog's fields, so the failure is
    // shown without running an import.
    d.ChampFichier()->setText(QStringLiteral("/home/admin/certificats/relais.pfx"));
    d.Erreur()->setText(QStringLiteral("Impossible d'ouvrir le magasin de certificats [0x0b000074] : mac verify failure"));
    Enregistrer("certificats", "import", Capturer(d));
  }
  {
    TDialogueCertificat d(c.get(), nullptr);
    Enregistrer("certificats", "vue", Capturer(d));
  }
  {
    TDialogueChoixCertificat d(magasin.get(), nullptr);
    Enregistrer("certificats", "choix", Capturer(d));
  }
  // Clears the setting before the temporary directory disappears at the end of the function, so
  // that later code is not left pointing at a deleted path.
  DefinirDossierJeuxClesPfx({});
}
}  // namespace

// Two functions share the widgets group, while the certificates have a group of their own,
// matching the name they pass to Enregistrer.
void InscrirePagesWidgets(TPagesGalerie& APages)
{
  APages.push_back({"widgets", "widgets_messages", PagesWidgetsMessages});
  APages.push_back({"widgets", "widgets_saisies_en_place", PagesWidgetsSaisiesEnPlace});
  APages.push_back({"certificats", "certificats", PagesCertificats});
}
}  // namespace galerie

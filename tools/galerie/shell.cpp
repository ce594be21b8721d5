// The gallery's pages of console/shell (registered below, in the order the driver runs them).
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/OptionsConsole.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/EditeurSddl.h"
#include "console/shell/FicheAProposDe.h"
#include "console/shell/FicheCPChoixColonne.h"
#include "console/shell/FicheMemo.h"
#include "console/shell/FicheParametrageKovalin.h"
#include "console/shell/FormePrincipaleConsole.h"
#include "console/shell/FrameAfficHtml.h"
#include "console/shell/FrameConfigAdminWindows.h"
#include "console/shell/FrameDeSaisieDiverse.h"
#include "console/shell/GestionMenuConfiguration.h"
#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/shell/GestionRapportErreurAppGraphique.h"
#include "console/shell/MenuKovalin.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/shell/interfaces/Type_DescriptifColonne.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/widgets/KVMessagesAvecDelai.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- menus de configuration: the configuration menu and the internal menu, open ---
void EnregistrerSousMenu(const char* ANom, TKVMenuItem& AMenu)
{
  // The sub-menu belongs to AMenu; popup() returns at once, unlike exec(), so the caller keeps
  // control. The events are run so that the menu is laid out and painted before grab(), and it is
  // hidden again because the items behind it live on the caller's stack.
  QMenu* sousMenu = AMenu.menu();
  sousMenu->popup(QPoint(0, 0));
  QApplication::processEvents();
  Enregistrer("menus", ANom, sousMenu->grab().toImage());
  sousMenu->hide();
}

// Two independent blocks, one picture each, both through EnregistrerSousMenu. The picture has to
// be taken inside the block, while the menu, the actions and the objects that filled them still
// exist.
void PagesMenusConfiguration()
{
  {
    TypeParamGestionMenuConfiguration p;
    p.ConsoleEleve = false;
    p.AfficherAProposDeLaBase = true;
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
    // The callbacks do nothing: the menu is drawn here and no entry is triggered.
    p.TesterPerformancesConnexion = [] {};
    p.MettreAJourFichierVacances = [] {};
    // The parameters are moved into the manager, so p must not be read after this line.
    TGestionMenuConfiguration gestion(std::move(p));
    TKVMenuItem menu;
    menu.SetCaption("Configuration");
    // The manager receives the addresses of stack objects, here the menu and below the action.
    // Both have to stay alive until EnregistrerSousMenu has returned.
    gestion.SetMenu(&menu);
    TAction miseAJour("Rechercher une mise à jour ...");
    gestion.AjouterAction(SecteurConfigurationKovalin2, &miseAJour, aLaFin);
    EnregistrerSousMenu("configuration", menu);
  }
  {
    TKVMenuItem menu;
    menu.SetCaption("MenuKovalin");
    for (const char* caption : {"Options debug AdminServeur", "Options debug Serveur", "Explorer Options debug Serveur", "-",
                                "Déclencher une exception", "Déclencher une exception sur le service"})
    {
      // Six items made on the heap and handed to the menu, which is the state Configurer finds
      // when it is called below. The loop keeps no pointer to them.
      auto* item = new TKVMenuItem;
      item->SetCaption(caption);
      menu.Add(item);
    }
    auto information =
      NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, FRANCE, SEN_Environnement);
    information->SetEnvironnementDeploiement(1);
    std::vector<std::unique_ptr<TActionMenuKovalin>> actions;
    actions.push_back(std::make_unique<TActionMenuKovalin>("Action fournie"));
    // The option belongs to a process-wide object. It is saved, switched off for the call to
    // Configurer alone, then put back to its former value, so that the pages run afterwards find
    // it unchanged.
    const bool avant = OptionsCommunProduits.VerifRegistreMenuKovalin;
    OptionsCommunProduits.VerifRegistreMenuKovalin = false;
    // The vector and its actions are moved into the call, so actions is not to be used afterwards.
    // information is passed as a bare pointer and stays owned by the reference above, which lasts
    // until the block ends.
    TMenuKovalin::Configurer(menu, information.get(), std::move(actions));
    OptionsCommunProduits.VerifRegistreMenuKovalin = avant;
    EnregistrerSousMenu("interne", menu);
  }
}

// --- droits
// The rights dialog of a URL reservation, caught once it runs, then cancelled.
void PagesDroitsSddl()
{
  // Editer holds control until its dialogue closes, so the capture has to be installed before the
  // call. The observer receives the dialogue at its opening and merely posts the work; rejecting
  // the dialogue is what lets Editer return.
  TEditeurSddl::SetObservateurOuverture([](QDialog* ADialogue) {
    // A zero delay runs the lambda when control next reaches the event loop, not inside the
    // observer. ADialogue is also the timer's context: if the dialogue is destroyed first, Qt
    // drops the call instead of running it on a dead pointer.
    QTimer::singleShot(0, ADialogue, [ADialogue] {
      Enregistrer("configuration_hote", "droits", ADialogue->grab().toImage());
      ADialogue->reject();
    });
  });
  // One entry of each kind, so that the dialogue has both to show: generic execute (GX) allowed to
  // the built-in users, and generic all (GA) denied to a single account given by its SID.
  std::string sddl = "D:(A;;GX;;;BU)(D;;GA;;;S-1-5-21-1-2-3-1001)";
  TRef<TEditeurSddl> editeur = NouveauRef<TEditeurSddl>();
  // The two rights offered carry the Windows masks for generic execute (0x20000000) and generic
  // all (0x10000000), the same rights as GX and GA in the string, so both entries match a named
  // right.
  editeur->Editer(nullptr, "http://+:8443/mirelto/", sddl,
                  {{{}, 0x20000000, "Écouter", 0}, {{}, 0x10000000, "Contrôle total", 0}});
  // The observer is static and would outlive this page: without the reset, a later opening of the
  // editor would be captured and rejected too.
  TEditeurSddl::SetObservateurOuverture(nullptr);
}

// --- fenetre: the main window --------------------------------------------------------------
void PagesFenetre()
{
  TFormePrincipaleConsole forme;
  AppliquerAspectStandard(&forme);
  forme.SetCaption("Administration Zororo MIRELTO");
  // The scaling comes before the halving: where ScaleToDPI leaves its argument unchanged, the
  // window is 512 by 350.
  forme.resize(ScaleToDPI(1024) / 2, ScaleToDPI(700) / 2);
  Enregistrer("fenetre", "principale", Capturer(forme));
}

// --- choix_colonnes: the column chooser, with grouping levels and pictures, and without -----
void PagesChoixColonnes()
{
  // The image cache is found through the global dictionary, so it is registered before the first
  // form is built and removed after the second has been captured.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  // Builds a descriptor from common defaults, then lets AReglage change the few fields that matter
  // for the column. The columns given {} pass an empty function, hence the test before the call:
  // calling it would throw std::bad_function_call.
  auto descriptif = [](const char* ANom, const char* ACourt, const char* ALong, bool AVisible,
                       const std::function<void(TypeDescriptifColonne&)>& AReglage) {
    TypeDescriptifColonne d = TypeDescriptifColonne::Create(ANom, ACourt, ALong, "", AVisible, false, false, 0, 0);
    if (AReglage) AReglage(d);
    return d;
  };
  // The columns mix the cases the chooser has to tell apart: three that can be cumulated, one that
  // is always visible, one fixed on the right, and three that start hidden, the fixed one among
  // them.
  const std::vector<TypeDescriptifColonne> colonnes = {
      descriptif("classe", "Cl.", "Classe", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("groupe", "Gr.", "Groupe", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("nom", "Nom", "Nom de l'élève", true, [](TypeDescriptifColonne& D) { D.ToujoursVisible = true; }),
      descriptif("regime", "Rég.", "Régime", true, [](TypeDescriptifColonne& D) { D.Cumulable = true; }),
      descriptif("naissance", "Né(e)", "Date de naissance", false, {}),
      descriptif("note", "Note", "Note interne", false, {}),
      descriptif("total", "Total", "Total des absences", false, [](TypeDescriptifColonne& D) { D.FixedRight = true; }),
  };
  // The first turn passes 2, 3 and true to Initialiser and makes the form 460 high before scaling;
  // the second passes 0, 0 and false with a height of 400.
  for (const bool avecCumuls : {true, false})
  {
    // f and fiche name the same object. The reference owns it and gives access to the interface; f
    // is kept for the widget calls, is valid as long as fiche lives, and must not be deleted.
    auto* f = new TFicheCPChoixColonne();
    TRef<IFicheCPChoixColonne> fiche(f);
    fiche->Initialiser(colonnes, 8, "Personnalisation de la liste", false, avecCumuls ? 2 : 0, avecCumuls ? 3 : 0,
                       avecCumuls);
    if (avecCumuls) fiche->SetActionLargeursParDefaut([](TObject*) {});
    f->resize(ScaleToDPI(560), ScaleToDPI(avecCumuls ? 460 : 400));
    Enregistrer("choix_colonnes", avecCumuls ? "cumuls_images" : "simple", Capturer(*f));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- html: the viewer with a selection, form fields and a hovered link, zoom 1 and 2 ----------
// --- mise a jour: the update client's prompts -------------------------------------
// The update service's stop request, and the questions and notices the client puts through
// the console's message boxes.
void PagesMiseAJour()
{
  {
    // Creer returns a bare pointer; the unique_ptr frees the box at the end of the block, after
    // the capture.
    std::unique_ptr<TKVConfirmationNCheckBoxAvecDelai> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBoxAvecDelai>(nullptr, TKVBDBoutons{KVBCancel, KVBOK}));
    m->SetTexteMessage(LoadResString(ClientSvcMajGraphique_RS_DemandeArret));
    Enregistrer("mise_a_jour", "demande_arret", Capturer(*m));
  }
  const struct
  {
    const char* Nom;
    // A std::string and not a const char*, because several texts are assembled at run time: a bare
    // pointer into such a temporary would dangle once the table is built.
    std::string Texte;
  } questions[] = {
      {"question_telecharger", LoadResString(ClientSvcMajGraphique_RS_TelechargerEtInstaller)},
      {"question_version_obligatoire", LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n" +
                                           LoadResString(ClientSvcMajGraphique_RS_VersionDisponible)},
      {"question_plusieurs_processus",
       Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S), {std::string("Consoral")})},
      {"question_version_compatible",
       LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n\r\n" +
           Format(LoadResString(ClientSvcMajGraphique_RS_InstallerVersionCompatible_S), {std::string("6.0.0.0")})},
  };
  // The questions share one kind of box with Yes and No; the name in the table becomes the name of
  // the picture, so two rows must not carry the same one.
  for (const auto& q : questions)
  {
    std::unique_ptr<TKVConfirmationNCheckBox> m(
        TKVCustomForm::Creer<TKVConfirmationNCheckBox>(nullptr, TKVBDBoutons{KVBYes, KVBNo}));
    m->SetTexteMessage(q.Texte);
    Enregistrer("mise_a_jour", q.Nom, Capturer(*m));
  }
  {
    std::unique_ptr<TKVInformationNCheckBox> m(TKVCustomForm::Creer<TKVInformationNCheckBox>(nullptr, TKVBDBoutons{}));
    m->SetTexteMessage(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
    Enregistrer("mise_a_jour", "deja_derniere_version", Capturer(*m));
  }
}

// --- saisie de valeurs et à propos
// The about box per country, the value input per kind, the HTML error frame.
void PagesDialoguesShellValeurs()
{
  // The skin is set up before the first form is created and held by this local until the function
  // returns, so it spans the dialogues built below.
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  for (const TypePaysDistribution pays : {FRANCE, ITALIE, BELGIQUE})
  {
    // info is declared before the form, so it is destroyed after it: the form, which was given a
    // bare pointer, is gone before the information it was initialised from.
    TRef<IInformationApplication> info =
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{}, win64, pays);
    std::unique_ptr<TFicheAProposDeUlvane> fiche(new TFicheAProposDeUlvane(nullptr));
    fiche->Initialiser(info.get());
    // The country code ends the name, so the turns of the loop do not write to the same picture.
    Enregistrer("apropos", "fiche_" + CodePaysDistribution(pays), Capturer(*fiche));
  }
  const std::vector<std::string> jours{"Lundi", "Mardi", "Mercredi", "Jeudi"};
  const std::int32_t entier = 12;
  // Larger than 2147483647, so the value shows a number that a 32-bit field could not hold.
  const std::int64_t grand = 99999999999;
  const double reel = 3.14159, date = 46000.5;
  const std::string texte = "Une valeur";
  // 0x2A is 101010 in binary: bits 1, 3 and 5 of the first byte are set. The array has four bytes,
  // the size given for it in the table below.
  const std::uint8_t ensemble[4] = {0x2A, 0, 0, 0};
  struct
  {
    const char* Nom;
    std::uint8_t Genre;
    // The value is passed without its type, so Genre is the sole clue to what it points at:
    // std::int32_t for gsdEntier, std::int64_t for gsdInt64, double for gsdReel and gsdDateHeure,
    // std::string for gsdChaine, bytes for gsdEnsemble. A row whose Genre does not match its
    // variable would be read wrongly, without a compiler error.
    const void* Valeur;
    std::vector<std::string> Libelles;
    std::int32_t Decalage, Taille;
  } genres[] = {{"entier", gsdEntier, &entier, {}, 0, 0},       {"entier_libelles", gsdEntier, &entier, jours, 10, 0},
                {"int64", gsdInt64, &grand, {}, 0, 0},          {"reel", gsdReel, &reel, {}, 0, 0},
                {"chaine", gsdChaine, &texte, {}, 0, 0},        {"ensemble_texte", gsdEnsemble, ensemble, {}, 0, 4},
                {"ensemble_coches", gsdEnsemble, ensemble, jours, 1, 4}, {"date", gsdDateHeure, &date, {}, 0, 0}};
  for (const auto& g : genres)
  {
    // The frame is on the stack and declared before the box that displays it, so the box is
    // destroyed first. Swapping the two declarations would destroy the frame while the box still
    // holds it.
    TFrameDeSaisieDiverse cadre;
    std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
        nullptr, TKVBDBoutons{KVBCancel, KVBOK}, std::string("Valeur (") + g.Nom + ")", &cadre));
    // The frame is filled before its size is read, since its content differs from one kind to the
    // next. The box then takes the frame's width, but no less than ScaleToDPI(300): with a scale
    // of 1, a frame 180 wide gets 300 and one 350 wide keeps 350.
    cadre.Initialiser(g.Genre, g.Valeur, g.Libelles, g.Decalage, g.Taille);
    boite->SetTailleContenu(std::max(cadre.width(), ScaleToDPI(300)), cadre.height());
    boite->Ajuster(true);
    Enregistrer("saisie_diverse", g.Nom, Capturer(*boite));
  }
  {
    TFrameAfficHtml cadre;
    cadre.SetExplication("Le service de mise à jour n'a pas pu être joint.");
    cadre.SetMessageErreur("Connexion refusée (111)");
    cadre.SetHtml("<p><b>Détail</b> : la requête <i>GET /maj</i> a échoué.</p><ul><li>Vérifiez le service.</li></ul>");
    std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
        nullptr, TKVBDBoutons{KVBFermer}, std::string("Échec"), &cadre));
    boite->SetTailleContenu(cadre.width(), cadre.height());
    Enregistrer("saisie_diverse", "erreur_html", Capturer(*boite));
  }
  {
    // The options editor on the console's three sets, in tree and flat modes.
    TKVFicheParametrageKovalin* fiche = TKVFicheParametrageKovalin::OuvrirEditeurOptions(
        {new TOptionsWrapperAdminServeur(), new TOptionsWrapperCommunProduits(), new TOptionsWrapperLibrairies()},
        "Options dynamiques", true);
    // The editor stays open after the call that made it, so its pending layout and paint events
    // are run before the picture is taken.
    QApplication::processEvents();
    Enregistrer("options", "editeur_arbre", fiche->grab().toImage());
    // Calls the button's handler directly to go from the tree to the flat list. The events are run
    // again, otherwise the second picture could still show the first layout.
    fiche->OnBoutonNiveauClick();
    QApplication::processEvents();
    Enregistrer("options", "editeur_plat", fiche->grab().toImage());
    fiche->close();
    // Carries out the pending deleteLater() requests now, for any object since the receiver is
    // null, instead of leaving them to a later event loop. fiche must not be used after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// --- shell: simple messages and memo ---
namespace galerie_coquille
{
// Runs AAfficher, which opens a box modally; the box is grabbed once shown and closed with
// AFermer.
void CapturerBoite(const std::string& ANom, const std::function<void()>& AAfficher,
                   const std::function<void(TKVCustomBoiteDeDialogue*)>& AFermer)
{
  // AAfficher does not return while its box is open, so the capture has to come from inside the
  // box's own event loop: a timer armed beforehand ticks there, finds the box, grabs it and closes
  // it. The lambda captures locals by reference, which holds because the timer is a local too and
  // stops with this function.
  QTimer minuterie;
  int essais = 0;
  // Takes the first visible box among the top-level windows, whichever it is: a box left open by
  // an earlier page could be captured in place of the expected one.
  QObject::connect(&minuterie, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<TKVCustomBoiteDeDialogue*>(w); b && b->isVisible())
      {
        // Stopped before the events are run: a further tick inside processEvents() would re-enter
        // this lambda and capture the box a second time.
        minuterie.stop();
        QApplication::processEvents();
        Enregistrer("coquille", ANom, b->grab().toImage());
        AFermer(b);
        // Leaves at once, since closing the box may destroy windows that the list being walked
        // still points to.
        return;
      }
    // At one tick every 10 ms, the search ends after about five seconds without a visible box.
    if (++essais > 500) minuterie.stop();
  });
  minuterie.start(10);
  AAfficher();
}
}  // namespace galerie_coquille

void PagesCoquille()
{
  using galerie_coquille::CapturerBoite;
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  // Clicks the first button the box has in this order: close, no, cancel, then the accepting ones.
  // A Yes/No box is thus answered No. A box with none of the five is ended through its modal
  // result, so that the modal call returns.
  const auto fermer = [](TKVCustomBoiteDeDialogue* AB) {
    for (TKVBDBouton b : {KVBFermer, KVBNo, KVBCancel, KVBOK, KVBYes})
      if (AB->Boutons().Contient(b))
      {
        AB->Bouton(b)->click();
        return;
      }
    AB->SetModalResult(mrCancel);
  };
  const struct
  {
    const char* nom;
    std::uint8_t genre;
    // Bits added together: 3 is 1 | 2, a box with two of the buttons.
    std::uint16_t boutons;
    bool largeurAuto;
  } messages[] = {
      {"message_information", 0, 8, false},   {"message_confirmation", 1, 3, false},
      {"message_general", 2, 4 | 8, false},    {"message_erreur", 3, 8, false},
      {"message_fiche", 4, 8, false},          {"message_largeur_auto", 1, 1 | 2 | 4, true},
  };
  for (const auto& m : messages)
    CapturerBoite(
        m.nom,
        [&] {
          // The automatic width gets one long line, which has to widen the box; the other cases
          // share a text of two lines at the ordinary width.
          g->AfficherMessage(true,
                             m.largeurAuto ? "Une ligne assez longue pour élargir la boîte au-delà de sa largeur"
                                           : "Les paramètres du serveur ont été enregistrés.\nIls s'appliquent dès maintenant.",
                             "Paramètres du serveur", m.genre, m.boutons, nullptr, m.largeurAuto, true, 1, 0);
        },
        fermer);
  // The box is captured and closed on the first tick that finds it visible, without waiting for it
  // to close by itself.
  CapturerBoite(
      "message_avec_delai",
      [&] { g->AfficherMessageTemporise("Ce message se ferme tout seul.", "Délai", 5000, 1, 1 | 2, true, 1, 0); },
      fermer);
  // The memo, editable with its help, and read-only.
  for (const bool modifiable : {true, false})
  {
    // Installed anew on each turn, with modifiable captured by value because the timer fires after
    // the observer has returned. The click on the cancel button ends Saisir, for the read-only
    // memo as well.
    TFicheMemo::SetObservateurOuverture([modifiable](TFicheMemo* AFiche) {
      QTimer::singleShot(50, AFiche, [AFiche, modifiable] {
        QApplication::processEvents();
        Enregistrer("coquille", modifiable ? "memo" : "memo_lecture_seule", AFiche->grab().toImage());
        AFiche->BtnAnnule()->click();
      });
    });
    // Declared inside the loop, so the second memo starts from the same text whatever the first
    // call did to it.
    std::string texte = "L'erreur est apparue à l'ouverture de la liste des serveurs.\nAucune autre fenêtre n'était ouverte.";
    TFicheMemo::Saisir("Circonstances de l'erreur", "Décrivez ce que vous faisiez :", 0, 0, 0, texte, modifiable,
                       modifiable ? "Ces informations accompagnent le rapport d'erreur." : "", false);
  }
  // The observer is static: left in place, it would capture and cancel any memo opened later.
  TFicheMemo::SetObservateurOuverture(nullptr);
}

// --- configuration de l'hote: the services page over a stand-in service manager,
// and the message that replaces the HTTP pages on this host ---
void PagesConfigurationHote()
{
  // Four of the maker's services in each colour of state, and one of another maker.
  const std::vector<std::array<const char*, 4>> services = {
      {"kovalin-relais", "Kovalin - Relais", "active", "Le relais des postes de l'établissement"},
      {"kovalin-relais-essai", "Kovalin - Relais (essai)", "inactive", "Le relais de la base d'essai"},
      {"kovalin-passerelle", "Kovalin - Passerelle", "deactivating", "La passerelle des messageries"},
      {"kovalin-sauvegarde", "Kovalin - Sauvegarde", "activating", "Les sauvegardes nocturnes"},
      {"autre", "Autre service", "active", ""}};
  // The units' files hold the long descriptions.
  QTemporaryDir unites;
  // One unit file per service. The stream is a temporary, closed at the end of the statement, so
  // the text is on disk before anything reads it. For "autre" the key is written with an empty
  // value.
  for (const auto& s : services)
    std::ofstream(unites.path().toStdString() + "/" + s[0] + ".service") << "X-Kovalin-Description=" << s[3] << "\n";
  // Answers in place of the real command, which is not run. Any other command gets an empty output
  // and the code 0, that of a success. The lambda refers to services and unites, so it has to be
  // removed before this function ends.
  TServiceControlManager::DefinirExecuteurCommande([&](const std::vector<std::string>& A, std::string& ASortie) {
    ASortie.clear();
    if (std::find(A.begin(), A.end(), "list-unit-files") != A.end())
      for (const auto& s : services) ASortie += std::string(s[0]) + ".service enabled enabled\n";
    // The properties of the whole table are returned, whichever units the command names, with an
    // empty line closing each block. FragmentPath leads to the files written above. For
    // kovalin-relais-essai the block gives ActiveState=inactive and UnitFileState=disabled; the
    // other four are enabled.
    if (std::find(A.begin(), A.end(), "show") != A.end())
      for (const auto& s : services)
        ASortie += std::string("Id=") + s[0] + ".service\nLoadState=loaded\nFragmentPath=" +
                   unites.path().toStdString() + "/" + s[0] + ".service\nDescription=" + s[1] +
                   "\nExecStart={ path=/opt/kovalin/ponteral ; argv[]=/opt/kovalin/ponteral -svc ; }\nActiveState=" + s[2] +
                   "\nUnitFileState=" + (s[2] == std::string("inactive") ? "disabled" : "enabled") + "\n\n";
    return 0;
  });
  // Makes the answer the same whatever account runs the gallery. Like the command executor, it is
  // a global override: set before the form is built, removed after the form has been destroyed at
  // the end of the inner block.
  DefinirTestAdministrateurConsole([] { return true; });
  {
    TFicheConfigAdminWindows fiche;
    TypeParamConfigAdminWindows p;
    p.Titre = "Administration des paramètres du système";
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
    fiche.Initialiser(p, nullptr, nullptr);
    fiche.resize(760, 520);
    TFrameConfigAdminWindows& f = fiche.Frame();
    Enregistrer("configuration_hote", "services", Capturer(fiche));
    // The selection is made by code, then its handler is called explicitly so that the page
    // follows the new selection before the capture. Row 2 is not deselected before row 3 is
    // chosen, which gives the picture with two rows selected.
    f.ListeServices()->SelectionnerLigne(2);
    f.ListeServices()->SelectionChangee();
    Enregistrer("configuration_hote", "services_selection", Capturer(fiche));
    f.ListeServices()->SelectionnerLigne(3);
    f.ListeServices()->SelectionChangee();
    Enregistrer("configuration_hote", "services_deux_selectionnes", Capturer(fiche));
  }
  DefinirTestAdministrateurConsole(nullptr);
  TServiceControlManager::DefinirExecuteurCommande(nullptr);
  // The HTTP pages' message and a start's failure, as the screen shows them.
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  const auto fermer = [](TKVCustomBoiteDeDialogue* AB) { AB->close(); };
  // The first letter of the name is significant: the loop below compares it with 'q' to choose the
  // kind of box, so renaming a row can change its icon and its buttons.
  const std::pair<const char*, std::string> messages[] = {
      {"message_http", LoadResString(ConfigAdminWindows_RS_HttpApiAbsente)},
      {"message_maximum_instances", Format(LoadResString(FrameConfigAdminWindows_RS_MaximumInstances_S), {"Kovalin - Relais"})},
      {"question_demarrage", Format(LoadResString(FrameConfigAdminWindows_RS_DemarrerService_S), {"Kovalin - Relais"})}};
  // CapturerBoite records under "coquille"; the "../configuration_hote/" prefix steps out of that
  // folder to put these pictures beside those of the services page.
  for (const auto& m : messages)
    galerie_coquille::CapturerBoite(
        std::string("../configuration_hote/") + m.first,
        [&] {
          // For "question_demarrage" this gives a question with Yes and No; the two names starting
          // with 'm' give an information with OK.
          g->AfficherMessage(true, m.second, "Administration des paramètres du système",
                             m.first[0] == 'q' ? GMS_Question : GMS_Information, m.first[0] == 'q' ? BMS_OuiNon : BMS_Ok,
                             nullptr, true, true, 1, 0);
        },
        fermer);
}

// --- rapport d'erreur: the box that offers to send an error report ---
void PagesRapportErreur()
{
  // The box is created here without being shown; Afficher(true) opens it once the timer of
  // CapturerBoite is running. It stays owned by boite and is freed when the page returns.
  std::unique_ptr<TKVCustomBoiteDeDialogue> boite(
      TGestionRapportErreurAppGraphique::CreerBoite("Index de liste hors limites (5) dans la liste des relais."));
  galerie_coquille::CapturerBoite("rapport_erreur", [&] { boite->Afficher(true); },
                                  [](TKVCustomBoiteDeDialogue* AB) { AB->close(); });
}
}  // namespace

// The first string does not list the folders a page writes to: PagesDialoguesShellValeurs, entered
// under "apropos", also records into "saisie_diverse" and "options". It may be repeated, as
// "coquille" is, while the second string differs from one entry to the next.
void InscrirePagesShell(TPagesGalerie& APages)
{
  APages.push_back({"mise_a_jour", "mise_a_jour", PagesMiseAJour});
  APages.push_back({"fenetre", "fenetre", PagesFenetre});
  APages.push_back({"choix_colonnes", "choix_colonnes", PagesChoixColonnes});
  APages.push_back({"apropos", "dialogues_shell_valeurs", PagesDialoguesShellValeurs});
  APages.push_back({"coquille", "coquille", PagesCoquille});
  APages.push_back({"coquille", "rapport_erreur", PagesRapportErreur});
  APages.push_back({"menus", "menus_configuration", PagesMenusConfiguration});
  APages.push_back({"configuration_hote", "droits_sddl", PagesDroitsSddl});
  APages.push_back({"configuration_hote", "configuration_hote", PagesConfigurationHote});
}
}  // namespace galerie

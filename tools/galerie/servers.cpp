// The gallery's pages of console/servers (registered below, in the order the driver runs them).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/forms/FicheCPAssistance.h"
#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/security/GestionCacheParametresSecurite.h"
#include "console/security/I_ServiceInfosServeur.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/EntiteAdministrable.h"
#include "console/servers/EntiteAdministrableListeServeursADistance.h"
#include "console/servers/FicheCreationNouvelUtilisateur.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FicheSaisieConnexionClient.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/FrameASChoixServeur.h"
#include "console/servers/FrameASListeServeursADistance.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/FrameConfigMaj.h"
#include "console/servers/FrameJournalDesEvenements.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/GestionServeurAdministreZororo.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/servers/I_ParametresRechercheUDP.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "console/servers/UtilitairesAffichageAdminServeur.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "console/shell/VerrouillageAdministration.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/administration/I_ServiceASConfigMaj.h"
#include "framework/administration/I_ServiceAdministrationApplicatifServeur.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/gui/CouleursQt.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- fenetre_admin: the administration window with its server bar, tabs, banner and
// lock picture, on stand-in servers -----------------------------------------------------
namespace galerie_fenetre_admin
{
// A lock reduced to one public flag. The page changes the flag directly, and nothing here sends a
// notification when it does, so the page has to tell the window itself through
// AppliquerEtatVerrouillage. The delay is fixed and the button methods are empty, hence no timed
// locking takes place.
class TVerrou : public TObjetInterfacable, public virtual IVerrouillageAdministrationAuthentification
{
  KV_INTERFACES(IVerrouillageAdministrationAuthentification)
public:
  using Heritee = TObjetInterfacable;
  TVerrou() : TObjetInterfacable(true) {}
  bool EstVerrouille() override { return Verrou; }
  void SetVerrouille(bool AVerrou) override { Verrou = AVerrou; }
  void VerrouillerTout() override { Verrou = true; }
  void AppliquerEtat(bool AVerrou) override { Verrou = AVerrou; }
  std::int32_t GetDelaiVerrouillage() override { return 180; }
  void SetDelaiVerrouillage(std::int32_t) override {}
  void ActiverControleActivite(bool) override {}
  TDateTime GetEcheanceVerrouillage() override { return 0; }
  void InitialiserBouton(TKVFlatBoutonImage*) override {}
  void ActualiserBouton(TKVFlatBoutonImage*) override {}
  TNotificationsChangementVerrouillageIU& GetNotificationsChangement() override { return Notifications; }
  bool Verrou = false;
  TNotificationsChangementVerrouillageIU Notifications;
};

// A screen: a frame with a caption in its middle, smaller than the area (no scroll bars).
class TInstanciateurEcran : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override
  {
    auto* f = new TKVSkinFrame(AOwner);
    f->SetShowCaption("Écran du relais");
    f->resize(320, 240);
    return f;
  }
};

// A server that is always reachable and in service, without any connection behind it. Its main
// action is empty and its three tabs open placeholder screens, so the window can be shown with
// filled tabs while no request leaves the process.
class TServeur : public TGestionServeurAdministreSignale
{
public:
  TServeur(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements,
           IInformationApplication* AConsole)
      : TGestionServeurAdministreSignale(nullptr, "", AVerrou, ATraitements, AConsole, nullptr, "IconeZororo", "IconeZororo64",
                                         GAI_Zororo, nullptr, nullptr)
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override
  {
    auto c = std::make_unique<TCollectionAffichage>();
    for (const char* nom : {"Utilisateurs connectés", "Publication", "Journal"})
    {
      // The tab is created against the collection and is not deleted here. Each tab gets an
      // instantiator of its own bound to this server, and the same text serves as its name and its
      // caption.
      auto* o = new TOngletAS(c.get(), nom, this);
      o->SetCaption(nom);
      o->SetInstanciateur(NouveauRef<TInstanciateurEcran>(this).get());
    }
    return c;
  }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    // Unlocking succeeds at once, without asking for a password. The continuation is tested first
    // because it defaults to null, and calling an empty std::function throws.
    if (ASuite) ASuite(true);
  }
  bool EstAccessible() override { return true; }
  std::uint8_t GetEtat() override { return ESA_EnService; }
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
};

// The list of servers as the window queries it, filled by the page through the public vector.
// Starting, stopping and removing do nothing, so the list stays as the page built it.
class TGestion : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  TGestion() : TObjetInterfacable(true), Abonnes(CreerInvocateurMultiple(TypeInfo<IAbonneGestionServeursAdministres>(), geiAbandonner)) {}
  TRef<IInvocateurMultiple> GetAbonnes() override { return Abonnes; }
  // Gives plain pointers; the references held in Serveurs are what keeps the servers alive. The
  // pointers are good only as long as that vector still holds their servers.
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string& AId) override { return GetServeur(AId) != nullptr; }
  // Returns the first server with this identifier, or null when there is none. ServeurExiste rests
  // on this answer, and since the call is virtual a derived class that replaces this method
  // changes both.
  TGestionServeurAdministreSignale* GetServeur(const std::string& AId) override
  {
    for (auto& s : Serveurs)
      if (s->Identifiant() == AId) return s.get();
    return nullptr;
  }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale*, bool) override {}
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return true; }
  std::string GetTitreMenuAjoutServeur() override { return "Ajouter un relais ..."; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return ESA_EnService; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return nullptr; }
  std::vector<TRef<TServeur>> Serveurs;
  TRef<TObjInvocateurMultipleInterface> Abonnes;
};
}  // namespace galerie_fenetre_admin

void PagesFenetreAdmin()
{
  using namespace galerie_fenetre_admin;
  TRef<TGestionTraitementDiffere> traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TVerrou> verrou = NouveauRef<TVerrou>();
  TRef<TGestion> gestion = NouveauRef<TGestion>();
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  for (const char* nom : {"Collège Jean Moulin", "lycée Victor Hugo"})
  {
    auto s = NouveauRef<TServeur>(verrou.get(), traitements.get(), console.get());
    // The displayed name also serves as the identifier, so the two names must differ for
    // GetServeur to tell the servers apart.
    s->SetIdentifiant(nom);
    s->SetNomDescriptif(nom, "Relais de l'établissement");
    gestion->Serveurs.push_back(s);
  }
  // This is a reference to the window class's own set of components, not a copy. What is assigned
  // here is what the window created below starts from.
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = traitements;
  c.Verrouillage = verrou;
  c.GestionServeurs = gestion;
  c.Information = console;
  {
    auto forme = std::make_unique<TFormePrincipaleAdminServeur>();
    forme->TerminerCreation();
    c = TComposantsFormePrincipaleAdminServeur{};
    AppliquerAspectStandard(forme.get());
    TypeParametresPersonnalisationFenetre p;
    // consoral's lock picture, at its own size.
    p.NomImageVerrouillage = "AccueilReseau";
    p.CouleurFond = Fond();
    p.JeuCouleurs = JeuCouleursIdentite;
    forme->InitialiserPersonnalisation(p);
    forme->resize(ScaleToDPI(1024), ScaleToDPI(700));
    forme->show();
    QApplication::processEvents();
    TServeur* premier = gestion->Serveurs.front().get();
    // The server becomes active first, then it is unlocked, then the screen of its current tab is
    // displayed. The last step reads the collection of the server that has just been activated.
    forme->SurChangementServeurActif(forme->EntiteCourante(), premier, false);
    premier->Verrouiller(false);
    forme->AfficherEcran(dynamic_cast<TAffichageAS*>(premier->CollectionAffichage()->ObjetAffichageCourant()));
    Enregistrer("fenetre_admin", "serveurs_onglets", Capturer(*forme));
    verrou->Verrou = true;
    forme->show();
    forme->AppliquerEtatVerrouillage();
    Enregistrer("fenetre_admin", "verrouillage", Capturer(*forme));
    // The lock is opened again before the window is destroyed at the end of the block.
    verrou->Verrou = false;
  }
  traitements->Vider();
}

// --- serveurs: the login dialog, the first super-administrator dialog, the lock button ---
namespace galerie_serveurs
{
// The lock machinery with one flag for the active entity.
class VerrouGalerie : public TCustomVerrouillageAdmin
{
public:
  // Keeps the real lock's behaviour from the base class, notably the button and the delay menu,
  // and replaces only where the state is stored. The flag starts at true, which is why the pages
  // that need an open administration set it to false right after creation. The second argument of
  // AppliquerVerrouillage makes no difference here.
  VerrouGalerie() : TCustomVerrouillageAdmin(nullptr) {}
  bool Verrou = true;
  bool EstVerrouille() override { return Verrou; }

protected:
  void AppliquerVerrouillage(bool AVerrou, bool) override { Verrou = AVerrou; }
  bool EstToutVerrouille() override { return Verrou; }
};
}  // namespace galerie_serveurs

// Both dialogs are opened by calls that wait for the user's answer. Each picture is therefore
// taken from inside: an observer receives the dialog as it opens and arms a timer, which fills it,
// records it and cancels it. The lock button needs no such detour until its menu opens.
void PagesServeurs()
{
  // The login dialog, prefilled with the last login, the password being typed.
  TDlgVerificationMDP::SetObservateurOuverture([](TDlgVerificationMDP* D) {
    // The delay lets the dialog's own loop start and the layout settle. As the dialog is given as
    // the timer's context, Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(50, D, [D] {
      D->EditMotDePasse()->setText("motdepasse");
      QApplication::processEvents();
      Enregistrer("serveurs", "connexion", D->grab().toImage());
      // This click is what ends the dialog and lets DemanderIdentification return. Without it the
      // page would wait forever.
      D->BtnCancel()->click();
    });
  });
  std::string login, motDePasse;
  // The login and password returned are not used, as the dialog is cancelled every time.
  DemanderIdentification({}, {}, "elodie.martin", login, motDePasse);
  // The observer is static, so left in place it would photograph and cancel every later login
  // dialog of the process.
  TDlgVerificationMDP::SetObservateurOuverture(nullptr);

  // The first super-administrator: empty (Valider greyed), then filled with a password
  // that breaks the rules and validated, the rules ticked and crossed.
  const TypeOptionsGenerationMotDePasse options{OGMDP_AvecAuMoinsUneLettre, OGMDP_AvecAuMoinsUnChiffre,
                                                OGMDP_AvecMelangeMinusculeMajuscule};
  // The rules' marks are pictures of the image cache.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  // The first turn records the empty form, the second the filled and refused one. The observer is
  // replaced at each turn so that it carries that turn's value.
  for (const bool rempli : {false, true})
  {
    TFicheCreationNouvelUtilisateur::SetObservateurOuverture([rempli](TFicheCreationNouvelUtilisateur* F) {
      // The value is captured by copy because the timer runs after the observer has returned.
      QTimer::singleShot(50, F, [F, rempli] {
        if (rempli)
        {
          F->EditNom()->setText("Martin");
          F->EditPrenom()->setText("Élodie");
          F->EditLogin()->setText("elodie.martin");
          F->EditMotDePasse()->setText("secret1");
          F->EditMotDePasseConf()->setText("secret1");
          // The password has letters and a digit but no capital, so it fails the rule on mixed
          // case. The refusal keeps the dialog open, which is what allows it to be photographed
          // afterwards; a password that passed would close it here.
          F->BtnOK()->click();
        }
        QApplication::processEvents();
        Enregistrer("serveurs", rempli ? "premier_superadministrateur_regles" : "premier_superadministrateur", F->grab().toImage());
        F->BtnCancel()->click();
      });
    });
    std::string nom, prenom;
    TypeLoginChiffre l = TypeLoginChiffre::Create({});
    TypeMotDePasseChiffre m = TypeMotDePasseChiffre::Create({});
    SaisirNouvelUtilisateur("Création d'un superadministrateur",
                            "La mise en service de la base nécessite la création d'au moins un superadministrateur qui aura "
                            "tous les droits sur la base et ses données.\r\nMerci de renseigner tous les champs ci-dessous afin de "
                            "créer le premier superadministrateur.",
                            options, 8, CreerInformationApplicationConsole().get(), nom, prenom, l, m);
  }
  TFicheCreationNouvelUtilisateur::SetObservateurOuverture(nullptr);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);

  // The lock button, locked (up, closed padlock) and unlocked (down, open padlock).
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  // The locked turn ends after its two pictures. The unlocked one goes on to the delay menu, which
  // uses the button of that same turn.
  for (const bool verrouille : {true, false})
  {
    // On the main screen's top bar, as the main window shows it.
    QWidget fond;
    fond.resize(48, 40);
    fond.setAutoFillBackground(true);
    QPalette palette = fond.palette();
    palette.setColor(QPalette::Window, EnQColor(CouleursNeutres[8]));
    fond.setPalette(palette);
    // The button is a child of the background widget, which destroys it at the end of each turn.
    auto* bouton = new TKVFlatBoutonImage(&fond);
    bouton->setGeometry(6, 4, 36, 32);
    // The state is set before the button is initialised, so the button is drawn for the right
    // state from the start.
    verrou->Verrou = verrouille;
    verrou->InitialiserBouton(bouton);
    // Moves the real pointer off the button, which would otherwise look hovered in the first
    // picture.
    QCursor::setPos(-1000, -1000);
    fond.show();
    QApplication::processEvents();
    const std::string nom = verrouille ? "bouton_verrou_verrouille" : "bouton_verrou_deverrouille";
    Enregistrer("serveurs", nom, fond.grab().toImage());
    // Under the pointer.
    QEnterEvent entree(QPointF(18, 16), QPointF(18, 16), bouton->mapToGlobal(QPointF(18, 16)));
    // Hovering is simulated by an event delivered directly, while the pointer stays away. The
    // point (18, 16) is the centre of the 36 by 32 button.
    QApplication::sendEvent(bouton, &entree);
    QApplication::processEvents();
    Enregistrer("serveurs", nom + "_survole", fond.grab().toImage());
    if (verrouille) continue;
    // Unlocked, its delay menu as the keyboard opens it (Shift+F10), 5 min ticked, the
    // first delay highlighted.
    verrou->SetDelaiVerrouillage(300);
    // Armed before the key is sent, because the key's handler may not return until the menu
    // closes. The callback looks up the open menu, moves the highlight down one entry, records it
    // and closes it. If no menu is open the cast gives null and no picture is taken.
    QTimer::singleShot(50, [] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      {
        QKeyEvent bas(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(menu, &bas);
        QApplication::processEvents();
        Enregistrer("serveurs", "menu_delais_verrouillage", menu->grab().toImage());
        menu->close();
      }
    });
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(bouton, &shiftF10);
  }
}
// --- journal: the event journal screen, alone and as the relay's tab ---
namespace galerie_journal
{
// A relay's journal of a few events of each level; a second, older journal follows.
class SourceGalerie : public TObjetInterfacable, public virtual ISourceJournalEvenements
{
  KV_INTERFACES(ISourceJournalEvenements)
public:
  using Heritee = TObjetInterfacable;
  SourceGalerie() : TObjetInterfacable(true) {}
  // Answers for two journals only. Index 0 carries JOURNALSUIVANT, which announces another one;
  // index 1 has the same dates and levels but a single repeated message and no such mark; from
  // index 2 the answer is null. The reader can therefore follow the chain and come to its end. The
  // categories asked for are not applied.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>&, std::int32_t AIndice) override
  {
    struct Ligne
    {
      const char* Statut;
      const char* Categorie;
      const char* Date;
      const char* Message;
    };
    // The first column is the level as the document stores it, in text: 0, 1 and 2 all occur, so
    // each level has at least one row. The dates are in UTC, as the final Z says.
    static const Ligne lignes[] = {
        {"0", "HIST", "2026-12-14T08:02:03.000Z", "Lancement du relais"},
        {"0", "HIST", "2026-12-14T08:02:05.000Z", "Connexion au serveur principal établie"},
        {"1", "SECURITE", "2026-12-14T09:15:40.000Z", "Trois échecs de connexion depuis 192.168.1.20"},
        {"2", "HIST", "2026-12-14T10:00:00.000Z", "Perte de la connexion au serveur principal"},
        {"0", "HIST", "2026-12-14T10:00:12.000Z", "Connexion au serveur principal rétablie"},
    };
    if (AIndice > 1) return nullptr;
    TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("ROOT");
    pugi::xml_node evenements = d->DocumentElement().append_child("EVENTS");
    for (const Ligne& l : lignes)
    {
      pugi::xml_node e = evenements.append_child("EVENT");
      e.append_child("CATEGORIE").text().set(l.Categorie);
      e.append_child("STATUT").text().set(l.Statut);
      e.append_child("MESSAGE").text().set(AIndice == 0 ? l.Message : "Événement d'un journal précédent");
      e.append_child("DATE").text().set(l.Date);
    }
    // Only the first document announces a successor. Written in both, it would send the reader on
    // to an index for which this source has nothing.
    if (AIndice == 0) d->DocumentElement().append_child("JOURNALSUIVANT").text().set("true");
    return d;
  }
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }
};
}  // namespace galerie_journal

// Shows the journal screen twice: once over the source above, then as the tab built without a
// relay or any service, which leaves its list empty. The image cache is registered for both and
// removed at the end.
void PagesJournal()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto source = NouveauRef<galerie_journal::SourceGalerie>();
  {
    // Every category: the category column shows.
    TFrameJournalDesEvenements cadre;
    cadre.resize(760, 300);
    // The empty lists leave the categories unrestricted, so the SECURITE event appears beside the
    // HIST ones.
    cadre.Initialiser(source.get(), {}, {}, nullptr, nullptr, nullptr);
    Enregistrer("journal", "journal_evenements", Capturer(cadre));
  }
  {
    // The relay's tab, without its relay: the check box, and the empty list.
    TFrameJournalDesEvenementsAS onglet(nullptr, nullptr, nullptr, nullptr, 256, {"HIST"});
    onglet.resize(760, 240);
    Enregistrer("journal", "onglet_relais_vide", Capturer(onglet));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- serveurs/recherche: the search for servers with a row of each verdict, the
// advanced parameters, the address frame and the address dialog ---
namespace galerie_recherche
{
// Sends the announce of AHost to the dialog from a loopback port of its own (one row each).
void Annoncer(std::uint16_t APort, TEnvoiHostServeur AHost)
{
  // Each call opens a socket of its own. The port is left at 0 in the bind, so the system picks a
  // free one and each announce comes from a different sender.
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  // The same structure is reused as the destination: the loopback address stays and only the port
  // changes to the dialog's, in network byte order. This has to come after the bind, which relied
  // on port 0.
  a.sin_port = htons(APort);
  TBytes charge;
  AHost.Serialiser(VHS_HostServeur, charge);
  // The serialised host is wrapped as a signalling message before it is sent, the form in which
  // the dialog expects its datagrams.
  const std::vector<std::uint8_t> d = EnvelopperMessageSignalement(charge);
  ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  ::close(s);
}

// Builds an announce from the few values that differ between rows. The version is given both as
// numbers and as text made from the same numbers, so the two cannot disagree. All announces
// describe a data server on the same TCP port.
TEnvoiHostServeur Host(const char* AHote, const TypeVersion& AVersion, const char* ABase,
                       TypeProduitKovalin AProduit = PKV_MIRELTO)
{
  TEnvoiHostServeur h;
  h.FGenreProduit = AProduit;
  h.FGenreApplication = GAI_ServeurDonnees;
  h.FVersion = AVersion;
  h.FStrVersion = AVersion.EnChaine();
  h.FHost = AHote;
  h.FPortTCP = 4999;
  h.FNomFichier = ABase;
  return h;
}
}  // namespace galerie_recherche

// Feeds the search dialog with datagrams sent from this process, so that it fills its list by its
// normal reception path. The parameter dialog, the address frame and the address dialog follow,
// built directly from values.
void PagesRechercheServeur()
{
  using namespace galerie_recherche;
  // This version is the reference for the rows below, because the dialog receives it through info
  // and compares the announces with it.
  const TypeVersion version{2026, 1, 2, 5};
  auto info = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, version, win64, FRANCE,
                                                  SEN_Aucune);
  // Loopback only: the group is this machine, broadcast a loopback address nobody listens on.
  TEnvironnementRechercheUDP e;
  // One hour in milliseconds, 3,600,000: the request is not repeated while the pictures are being
  // taken.
  e.IntervalleMs = 3600 * 1000;
  e.AdresseDiffusion = "127.0.0.2";
  // A static setting, so it has to be in place before the dialog is created. It is put back to its
  // default after the block.
  TFicheRechercheServeurParUDP::SetEnvironnement(e);
  TypeParametresRechercheUDP p;
  p.PortUDPServeur = 9;  // discard: nobody answers the request itself
  p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "127.0.0.1");
  {
    TFicheRechercheServeurParUDP fiche;
    // The accepted products and applications are passed as sets of bits, one bit for each
    // enumeration value. The announces use GAI_ServeurDonnees, whose bit is in the second set, so
    // the rows differ by product and version and not by kind of application.
    fiche.Initialiser(p, p, info.get(), true, 3, 1 << PKV_MIRELTO, (1 << GAI_ServeurDonnees) | (1 << GAI_Zororo),
                      "Sélectionner", "Choix du serveur principal", "");
    fiche.resize(880, 330);
    TEnvoiHostServeur indetermine = Host("", version, "", PKV_NONASSIGNE);
    // One row for each verdict against version 2026.1.2.5: the same version, a newer one
    // (2026.1.3.0), an older one (2026.1.1.0), the same version of another product, and an
    // announce with no product, host or database.
    Annoncer(fiche.PortLocal(), Host("srv-lycee", version, "Lycée Jean Moulin.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-college", {2026, 1, 3, 0}, "Collège Victor Hugo.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-ancien", {2026, 1, 1, 0}, "École ancienne.kvb"));
    Annoncer(fiche.PortLocal(), Host("srv-autre", version, "Autre produit.kvb", PKV_ORB));
    Annoncer(fiche.PortLocal(), indetermine);
    // The datagrams are read by the event loop, so the page has to turn it by hand. It stops as
    // soon as the five rows are there, or after 50 turns, that is about 100 ms of sleep. If a row
    // were missing the picture would be taken all the same.
    for (int i = 0; i < 50 && fiche.ServeursAffiches().size() < 5; ++i)
    {
      QApplication::processEvents();
      QThread::msleep(2);
    }
    fiche.ListeServeursUDP()->SelectionnerLigne(1);
    fiche.show();
    QApplication::processEvents();
    Enregistrer("serveurs", "recherche_udp", fiche.grab().toImage());
    fiche.hide();
  }
  // Restores the default environment for any search dialog opened later in the process.
  TFicheRechercheServeurParUDP::SetEnvironnement({});
  {
    TFicheParametrageRechercheUDP d;
    d.Initialiser(ParametresRechercheUDPParDefaut(), ParametresRechercheUDPParDefaut());
    Enregistrer("serveurs", "recherche_udp_parametrage", Capturer(d));
  }
  {
    TKVSkinPanel fond;
    fond.resize(520, 110);
    auto* cadre = new TFrame_ConnexionServeurAvecDecouverte(&fond);
    cadre->LabelAdresseIP()->SetCaption("Adresse du serveur principal :");
    cadre->LabelPortTCP()->SetCaption("Port TCP :");
    cadre->LabelRechercheUDP()->SetCaption("Rechercher le serveur sur le réseau :");
    cadre->Initialiser("srv-lycee.ac-exemple.fr", 4999, true);
    // The search needs the same kind of bit sets as the dialog above, here narrowed to data
    // servers of one product.
    cadre->ActiverRechercheUDP(3, 1 << PKV_MIRELTO, 1 << GAI_ServeurDonnees, true, {}, {});
    cadre->setGeometry(10, 10, 500, 90);
    Enregistrer("serveurs", "cadre_connexion_serveur", Capturer(fond));
  }
  {
    TFicheSaisieConnexionClient d;
    d.Initialiser(info.get(), p, p, true, 3, 0, 0, {}, "srv-lycee.ac-exemple.fr", 4999, "Lycée Jean Moulin");
    Enregistrer("serveurs", "saisie_connexion_client", Capturer(d));
    TFicheSaisieConnexionClient sansRecherche;
    // The second dialog turns the search off and passes empty sets, which shows the layout with
    // the address alone. The two dialogs are separate objects so that the first one's fields
    // cannot remain.
    sansRecherche.Initialiser(info.get(), p, p, false, 0, 0, 0, {}, "192.168.1.10", 80, "");
    Enregistrer("serveurs", "saisie_connexion_client_sans_recherche", Capturer(sansRecherche));
  }
}
// --- serveurs/barre et onglets: the administration tab strip and the server bar ---
namespace galerie_barre
{
// An entity without screens of its own. It serves twice: as the owner of the tabs in the strip,
// and as the remote servers entry of the bar. Locking goes straight to the internal state, with no
// password or delay.
class EntiteGalerie : public TEntiteAdministrable
{
public:
  using TEntiteAdministrable::TEntiteAdministrable;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  std::uint8_t GenreEntite() override { return GEA_ListeServeursDistants; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (ASuite) ASuite(true);
  }
};

// A server whose place and state are fixed when it is created, so the bar can show one button for
// each state. GestionGalerie keeps the references, and the bar reads kind and state through the
// virtual methods below.
class ServeurGalerie : public TGestionServeurAdministreSignale
{
public:
  ServeurGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements, bool ALocal,
                 std::uint8_t AEtat)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr,
                                         "IconeZororo", "IconeZororo64", static_cast<TypeGenreApplicationKovalin>(3), nullptr,
                                         nullptr),
        FLocal(ALocal),
        FEtat(AEtat)
  {
  }
  // Whether the server is local is set here and not in the constructor: the base's own
  // after-construction step runs first, and the value set afterwards is the one that remains.
  void AfterConstruction() override
  {
    TGestionServeurAdministreSignale::AfterConstruction();
    SetEstLocal(FLocal);
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  // Follows the base's EstLocal and not the private field, so the kind changes with a later
  // SetEstLocal.
  std::uint8_t GenreEntite() override { return EstLocal() ? GEA_ServeurLocal : GEA_ServeurDistant; }
  // The fixed state passes through MemoriserEtat at each reading, so the base also gets to know
  // it.
  std::uint8_t GetEtat() override { return MemoriserEtat(FEtat); }

private:
  bool FLocal;
  std::uint8_t FEtat;
};

// Supplies the bar with its servers and with the remote list entry. Searches by identifier find
// nothing and no server can be added, so only GetServeurs and GetEntiteInstanciateurServeurs
// contribute buttons.
class GestionGalerie : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  GestionGalerie() : TObjetInterfacable(true)
  {
    FAbonnes = NouveauRef<TObjInvocateurMultipleInterface>(DescriptionService(TypeInfo<IAbonneGestionServeursAdministres>()).get(),
                                                           geiPoursuivre);
  }
  std::vector<TRef<ServeurGalerie>> Serveurs;
  TRef<EntiteGalerie> Liste;
  TRef<IInvocateurMultiple> GetAbonnes() override { return FAbonnes.get(); }
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string&) override { return false; }
  TGestionServeurAdministreSignale* GetServeur(const std::string&) override { return nullptr; }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale*, bool) override {}
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return false; }
  std::string GetTitreMenuAjoutServeur() override { return {}; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return 0; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return Liste.get(); }

private:
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
};
}  // namespace galerie_barre

// First the tab strip over a collection built by hand, then the server bar over GestionGalerie.
// Both are drawn twice from the same data, with a new widget each time, so the second picture
// differs only by what the loop changes.
void PagesBarreServeurs()
{
  using namespace galerie_barre;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  const TJeuxCouleurs jeu = JeuCouleursBleuOcean();

  // The vertical tab strip: the second tab current, the third hovered, the last disabled;
  // then the whole strip disabled.
  {
    auto entite = NouveauRef<EntiteGalerie>(verrou.get(), traitements.get(), "I", "I64");
    TCollectionAffichage collection;
    // Plain pointers kept only to name the tabs below. They are usable as long as the collection
    // exists, and the block ends with both.
    std::vector<TOngletAS*> onglets;
    for (const char* libelle : {"Journal", "Administration à distance", "Utilisateurs connectés", "Sécurité client-serveur",
                                "Mise à jour"})
    {
      auto* o = new TOngletAS(&collection, libelle, entite.get());
      o->SetCaption(libelle);
      onglets.push_back(o);
    }
    // The disabled tab and the current tab are set on the collection, not on the strip, so both
    // strips built below inherit them.
    TSetupObjetAffichage::SetActif(onglets.back(), false);
    collection.SetObjetAffichageCourant(onglets[1]);
    for (const bool actif : {true, false})
    {
      TKVControleCollectionAffichageAS strip;
      strip.resize(190, 300);
      strip.SetJeuCouleurs(jeu);
      strip.setEnabled(actif);
      strip.SetCollection(&collection);
      // The pointer away from the strip: only the tab chosen below is hovered.
      QCursor::setPos(-1000, -1000);
      strip.show();
      QApplication::processEvents();
      // The hover is triggered on the tab itself, without any mouse event. It is left out of the
      // disabled strip.
      if (actif) strip.GetOngletDeObjet(onglets[2])->Entrer();
      Enregistrer("serveurs", actif ? "onglets_administration" : "onglets_administration_inactifs", Capturer(strip));
    }
  }

  // The server bar: the remote list, then relays in each state (one selected); then the
  // same bar too short, with its arrows, scrolled by one.
  {
    auto gestion = NouveauRef<GestionGalerie>();
    gestion->Liste = NouveauRef<EntiteGalerie>(verrou.get(), traitements.get(), "IconeZororo", "IconeZororo64");
    gestion->Liste->SetNomDescriptif("Serveurs distants", "");
    struct Serveur
    {
      const char* Nom;
      bool Local;
      std::uint8_t Etat;
    };
    // Three relays of this machine, one in each state, and a remote server that is off. The remote
    // one differs from the third only by its place, which shows what the place alone changes.
    for (const Serveur& s : {Serveur{"Relais du lycée", true, ESA_EnService}, Serveur{"annexe", true, ESA_Arrete},
                             Serveur{"Relais de secours", true, ESA_Eteint}, Serveur{"Collège voisin", false, ESA_Eteint}})
    {
      auto serveur = NouveauRef<ServeurGalerie>(verrou.get(), traitements.get(), s.Local, s.Etat);
      serveur->SetIdentifiant(s.Nom);
      serveur->SetNomDescriptif(s.Nom, "");
      gestion->Serveurs.push_back(serveur);
    }
    for (const bool court : {false, true})
    {
      TBarreServeursAdministrables barre;
      // At 620 all the buttons fit. At 330 they do not, so the arrows appear, and the click on the
      // lower one moves the list by one.
      barre.resize(110, court ? 330 : 620);
      barre.show();
      barre.Initialiser(jeu, CouleursNeutres[1], gestion.get(), traitements.get(), false, 8);
      // The arrow is used after Initialiser, since before that the bar has no servers to scroll.
      if (court) barre.SurClicFleche(barre.FlecheBas());
      QApplication::processEvents();
      Enregistrer("serveurs", court ? "barre_serveurs_fleches" : "barre_serveurs", Capturer(barre));
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- utilisateurs connectes et mise a jour du relais: the relay's connected-users and update tabs ---
namespace galerie_relais_onglets
{
// The main server's answer: direct clients, a relay with its clients, an idle relay.
class InfosServeurGalerie : public TObjetInterfacable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TObjetInterfacable;
  InfosServeurGalerie() : TObjetInterfacable(true) {}
  // Five rows in two families. M. Bernard and Mme Petit carry the identifier of the first relay
  // and so hang below it, while no client carries that of the second, which is the idle one. The
  // kind of user is an argument here, as the grouped picture depends on it: 0, 1 and 2 all occur.
  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AExclusif, TAffUtilisateurConnecteDynArray& ALignes) override
  {
    AExclusif = false;
    const TGUID relais = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
    const TGUID inactif = TGUID::Parse("{B0000000-0000-0000-0000-0000000000B1}");
    const TDateTime maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
    auto ligne = [&](int N, const char* AIdentite, const char* APoste, std::uint8_t AGenre, const TGUID& APasserelle,
                     TypeGenreApplicationKovalin AClient, double AHeures) {
      TypeAffUtilisateurConnecte l;
      l.IdSession.D1 = static_cast<std::uint32_t>(N);
      l.StrIdentite = AIdentite;
      l.Poste = APoste;
      l.GenreUtilisateur = AGenre;
      l.IdentifiantPasserelle = APasserelle;
      // True for a relay whatever its gateway, and for a client without one. The two relays carry
      // their own identifier as gateway and still count as direct.
      l.ConnexionDirecte = AClient == GAI_Zororo || APasserelle.EstNul();
      l.GenreClient = AClient;
      l.Produit = PKV_MIRELTO;
      l.Statut = AutoriseModif;
      l.StrBase = "Collège 2026";
      l.GenreBaseDemandee = GBD_BasePubliee;
      l.StrVersion = "MIRELTO 2026.0.4.2-R5";
      // Hours turned into days: 50 hours are about 2.08 days.
      l.HeureConnexion = maintenant - AHeures / 24.0;
      return l;
    };
    ALignes = {ligne(1, "Mme Durand", "SECRETARIAT : 10.0.0.11", 0, {}, GAI_Client, 26),
               ligne(2, "relais", "ANNEXE : 10.0.1.2", 0, relais, GAI_Zororo, 50),
               ligne(3, "M. Bernard", "SALLE-B12 : 10.0.1.31", 1, relais, GAI_Client, 2.5),
               ligne(4, "Mme Petit", "CDI : 10.0.1.40", 2, relais, GAI_Client, 0.25),
               ligne(5, "relais", "GYMNASE : 10.0.2.2", 0, inactif, GAI_Zororo, 4)};
    // Position 3 is Mme Petit, counted from 0 in the list above.
    ALignes[3].Statut = AutoriseConsult;
  }
  void DeconnecterClientConnecte(const TGUID&, TypeModeDeconnexionApplicatif) override {}
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = false; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}
};

// A relay's update client as the screen sees it.
class ClientMajGalerie : public TObjetInterfacable, public virtual IClientBasNiveauSvcMaj
{
public:
  KV_INTERFACES(IClientBasNiveauSvcMaj)
  using Heritee = TObjetInterfacable;
  // The four values come from the page's table of cases and decide everything the screen can show:
  // the settings, whether the service is connected, the newest version known, and whether the
  // download service answers.
  ClientMajGalerie(TypeParamClientSvcMaj AParam, bool AConnecte, TypeVersion AMeilleure, bool AInternet)
      : TObjetInterfacable(true), FParam(AParam), FConnecte(AConnecte), FMeilleure(std::move(AMeilleure)), FInternet(AInternet)
  {
  }
  TRef<IInformationApplication> GetInformationApplication() override
  {
    return TRef<IInformationApplication>(
        NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{5, 1, 2, 0}, win64, FRANCE, 0));
  }
  TypeParamClientSvcMaj GetParam() override { return FParam; }
  void SetParam(const TypeParamClientSvcMaj& AParam) override { FParam = AParam; }
  bool GetConnecte() override { return FConnecte; }
  bool GetModeMaj() override { return false; }
  TypeVersion GetMeilleureVersion() override { return FMeilleure; }
  void SetMeilleureVersion(const TypeVersion& V) override { FMeilleure = V; }
  bool GetMajEnAttente() override { return false; }
  void SetMajEnAttente(bool) override {}
  bool GetArretPourMajDemande() override { return false; }
  // Each answers at once: the picture is taken right after the screen's start.
  void ChercherDerniereVersion(bool, TFinSvcMaj<TypeVersion> AFin) override { AFin(FMeilleure, nullptr); }
  // Not downloaded yet, as opposed to known: the best version may be newer while this answer stays
  // false. The second argument of these callbacks is null in every method here, meaning that no
  // error is reported.
  void VersionDisponible(const TypeVersion&, TFinSvcMaj<bool> AFin) override { AFin(false, nullptr); }
  void TelechargerVersion(const TypeVersion&, TFinSvcMajSimple AFin) override { AFin(nullptr); }
  void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin) override { AFin(0, nullptr); }
  void InstallerVersion(const TypeVersion&, TFinSvcMajSimple AFin) override { AFin(nullptr); }
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) override { AFin(FInternet, nullptr); }
  void DroitDEcrireDans(const std::string&, TFinSvcMaj<bool> AFin) override { AFin(true, nullptr); }
  void GetJournal(const std::vector<std::string>&, std::int32_t, TFinSvcMaj<std::string> AFin) override { AFin({}, nullptr); }
  void InstallerVersionAEchoue(const TypeVersion&, std::int32_t, TFinSvcMaj<bool> AFin) override { AFin(false, nullptr); }
  void LaVersionEstInstallee(const TypeVersion&, TFinSvcMaj<std::string> AFin) override { AFin({}, nullptr); }
  void InstallerVersionMajeure(const TypeVersion&, TFinSvcMaj<std::string> AFin) override { AFin({}, nullptr); }
  bool ArretPossible(std::string&) override { return true; }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) override { AFin(nullptr); }
  // False means that no update is planned; the output arguments are left as the caller passed
  // them.
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&, TypeNatureDelaiAvantMaj&) override
  {
    return false;
  }
  // Subscribers are not kept, since nothing in this client changes by itself after the screen has
  // started.
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

private:
  TypeParamClientSvcMaj FParam;
  bool FConnecte;
  TypeVersion FMeilleure;
  bool FInternet;
};
}  // namespace galerie_relais_onglets

// The relay's connected-users list is drawn as a tree and then grouped, then comes the tab without
// a service, then the update screen for each case of the table.
void PagesOngletsRelaisUtilisateursEtMaj()
{
  using namespace galerie_relais_onglets;
  auto service = NouveauRef<InfosServeurGalerie>();
  {
    // Relays as parents of their clients.
    TFrameUtilisateurConnecte liste(nullptr, service.get());
    liste.SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
    liste.resize(820, 220);
    Enregistrer("relais", "utilisateurs_connectes", Capturer(liste));
    // Grouped by user kind.
    liste.Table().SetOrdonnerParMode(true);
    // The grouping changes only how the table is organised. The list has to be refreshed for the
    // picture to show it.
    liste.Actualiser();
    Enregistrer("relais", "utilisateurs_connectes_par_mode", Capturer(liste));
  }
  {
    // The relay's tab without the main server's service: the title and the empty list.
    TFrameUtilisateursConnectesAS onglet(nullptr, nullptr, NouveauRef<TGestionColonneApplicationULV>().get());
    onglet.resize(820, 200);
    Enregistrer("relais", "onglet_utilisateurs_connectes_vide", Capturer(onglet));
  }
  // One picture of the update screen: its name, whether the service is stopped, and what the
  // client answers. Internet comes last and defaults to true, so only the case without a
  // connection has to give it.
  struct Cas
  {
    const char* Nom;
    bool Arrete, Connecte;
    TypeParamClientSvcMaj Param;
    TypeVersion Meilleure;
    bool Internet = true;
  };
  TypeParamClientSvcMaj heureFixe;
  heureFixe.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion};
  // Minutes since midnight: 1439 is 23 × 60 + 59, the last minute of the day.
  heureFixe.HeureMaj = 1439;
  heureFixe.MajDemarrage = true;
  // The first case is the complete one. The others each show one obstacle: no connection to the
  // service, the service stopped, no access to the download site.
  for (const Cas& c : {Cas{"mise_a_jour_heure_fixe", false, true, heureFixe, TypeVersion{5, 1, 3, 0}},
                       Cas{"mise_a_jour_non_connecte", false, false, TypeParamClientSvcMaj{}, TypeVersion{}},
                       Cas{"mise_a_jour_service_arrete", true, true, heureFixe, TypeVersion{}},
                       Cas{"mise_a_jour_sans_internet", false, true, heureFixe, TypeVersion{}, false}})
  {
    // Replaces the machine's real update service before the frame is created. The first function
    // says whether it is stopped, the second calls its continuation at once. The case is captured
    // by reference, which holds because the functions are replaced at the next turn and cleared
    // after the loop.
    TFrameConfigMaj::DefinirServiceMajParDefaut({[&] { return c.Arrete; }, [](std::function<void()> AApres) { AApres(); }});
    TFrameConfigMaj cadre(nullptr);
    cadre.resize(560, 200);
    TRef<IClientSvcMaj> client(NouveauRef<TClientSvcMajGraphique>(NouveauRef<ClientMajGalerie>(c.Param, c.Connecte, c.Meilleure, c.Internet).get()).get());
    cadre.Initialiser(client.get());
    Enregistrer("relais", c.Nom, Capturer(cadre));
  }
  // Cleared because the functions still refer to the last case, which no longer exists once the
  // loop is over.
  TFrameConfigMaj::DefinirServiceMajParDefaut({});
}
// --- serveurs/relais: the relay's banner in each state, its tabs and their screens ---
namespace galerie_relais
{
// A relay of this machine that nothing connects to.
class PointGalerie : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_INTERFACES(IInstanciateurPointDAttache)
public:
  using Heritee = TObjetInterfacable;
  PointGalerie() : TObjetInterfacable(true) {}
  // Gives no attachment point, so the relay built on it cannot open a connection, while EstLocal
  // still makes it a relay of this machine.
  TRef<IPointDAttacheCanauxCommunication> Creer() override { return nullptr; }
  bool EstLocal() override { return true; }
};

// What the relay's program answers of itself: the automatic error reports on.
class ApplicatifGalerie : public TObjetInterfacable, public virtual IServiceAdministrationApplicatifServeur
{
  KV_INTERFACES(IServiceAdministrationApplicatifServeur)
public:
  using Heritee = TObjetInterfacable;
  ApplicatifGalerie() : TObjetInterfacable(true) {}
  void StopperApplication() override {}
  void AffecterLibelles(const std::string&, const std::string&) override {}
  bool GetConfigRapportErreur() override { return true; }
  void SetConfigRapportErreur(bool) override {}
  void GenererException() override {}
};

// The relay's update configuration: updates at a fixed hour, a newer version known.
class ConfigMajGalerie : public TObjetInterfacable, public virtual IServiceASConfigMaj
{
  KV_INTERFACES(IServiceASConfigMaj)
public:
  using Heritee = TObjetInterfacable;
  // The hour is in minutes since midnight, 22 × 60 + 30 = 1350, that is 22:30. A change made
  // through SetParam replaces these settings and is returned by the next GetInformations.
  ConfigMajGalerie() : TObjetInterfacable(true)
  {
    FParam.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion};
    FParam.HeureMaj = 22 * 60 + 30;
    FParam.MajDemarrage = true;
  }
  // The best version is the same as the one ChercherDerniereVersionEx finds, so a search started
  // by the screen does not alter what it displays.
  void GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleureVersion) override
  {
    AParam = FParam;
    AConnecte = true;
    AMeilleureVersion = TypeVersion{5, 1, 3, 0};
  }
  void SetParam(const TypeParamClientSvcMaj& AParam) override { FParam = AParam; }
  void SetMeilleureVersion(const TypeVersion&) override {}
  void ChercherDerniereVersionEx(bool, TypeVersion& AVersion) override { AVersion = TypeVersion{5, 1, 3, 0}; }
  bool VersionDisponible(const TypeVersion&) override { return false; }
  void TelechargerVersion(const TypeVersion&) override {}
  std::int32_t NombreAutresClientsDeMemeExecutable() override { return 0; }
  void InstallerVersion(const TypeVersion&) override {}
  bool ServiceTelechargementAccessible() override { return true; }
  bool DroitDEcrireDans(const std::string&) override { return true; }
  std::string GetJournal(std::span<const std::string>, std::int32_t) override { return {}; }
  bool ArretPossiblePourDemandeMaj(std::string&) override { return true; }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj() override {}
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&,
                     TypeNatureDelaiAvantMaj&) override
  {
    return false;
  }

private:
  TypeParamClientSvcMaj FParam;
};

// A relay without connection whose state the gallery sets; its program's own service and
// its update configuration answered here, so that the journal and update screens build.
class RelaisGalerie : public TGestionServeurAdministrePonteral
{
public:
  // Built on a local attachment point that creates nothing. The state shown comes only from Etat,
  // which the page writes between pictures.
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TGestionServeurAdministrePonteral(NouveauRef<PointGalerie>().get(), {}, AVerrou, ATraitements,
                                          CreerInformationApplicationConsole().get(), nullptr, nullptr, nullptr)
  {
  }
  std::uint8_t Etat = EZ_Indetermine;
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (ASuite) ASuite(true);
  }
  // Answers for the two services that the journal and update screens need and leaves any other to
  // the base class. The using declaration below is needed because this override would otherwise
  // hide the base's other forms of TryGetService.
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    if (AGuid == IServiceAdministrationApplicatifServeur::IID)
      AService = TRef<IInterface>(FApplicatif.get());
    else if (AGuid == IServiceASConfigMaj::IID)
      AService = TRef<IInterface>(FConfigMaj.get());
    else
      return TGestionServeurAdministrePonteral::TryGetService(AGuid, AService);
    return true;
  }
  using TGestionServeurAdministrePonteral::TryGetService;

protected:
  // Takes the place of the state the base would work out from its connection. Writing Etat is not
  // enough for a screen already open: the page then asks for the state or updates the collection
  // again.
  std::uint8_t CalculerEtat() override { return Etat; }

private:
  TRef<ApplicatifGalerie> FApplicatif = NouveauRef<ApplicatifGalerie>();
  TRef<ConfigMajGalerie> FConfigMaj = NouveauRef<ConfigMajGalerie>();
};
}  // namespace galerie_relais

// One relay passes through the page in three stages: its banner in each state, its tab strip in
// two states, then every screen its tabs can build. The order inside each stage is the same: set
// the state, create the widget, let the events through, record.
void PagesRelais()
{
  using namespace galerie_relais;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
  relais->SetNomDescriptif("Relais du lycée", "");
  // The banner in each of the relay's states.
  const char* noms[] = {"bandeau_eteint", "bandeau_non_lie", "bandeau_connexion", "bandeau_sans_base", "bandeau_pret",
                        "bandeau_en_service"};
  // The state is also the index into the names above, so these must follow the order of the
  // enumeration, from EZ_Indetermine to EZ_EnService. A state added in the middle needs a name at
  // the same place.
  for (std::uint8_t etat = EZ_Indetermine; etat <= EZ_EnService; ++etat)
  {
    relais->Etat = etat;
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    std::unique_ptr<TKVSkinFrame> bandeau(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, relais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance));
    bandeau->resize(640, bandeau->height());
    bandeau->show();
    // The result is dropped: the call is made for its effect, after the banner exists, so that the
    // state is worked out again while the banner can follow it.
    relais->GetEtatZororo();
    // A few turns of the gauge.
    QElapsedTimer minuterie;
    // The events are processed for at least 60 ms, since an animation advances only while the loop
    // turns.
    minuterie.start();
    while (minuterie.elapsed() < 60) QApplication::processEvents();
    Enregistrer("relais", noms[etat], Capturer(*bandeau));
  }
  // The tab strip of a local relay, not linked (users, publication and security inactive),
  // then in service.
  for (const std::uint8_t etat : {EZ_NonLie, EZ_EnService})
  {
    relais->Etat = etat;
    TypeChangementsUpdateCollectionAffichage changements = 0;
    // The tabs become active or inactive only when the collection is updated. It comes after the
    // change of state and before the strip is filled.
    relais->CollectionAffichage()->Update(nullptr, changements);
    TKVControleCollectionAffichageAS strip;
    strip.resize(220, 420);
    strip.SetJeuCouleurs(JeuCouleursBleuOcean());
    strip.SetCollection(relais->CollectionAffichage());
    QCursor::setPos(-1000, -1000);
    strip.show();
    QApplication::processEvents();
    Enregistrer("relais", etat == EZ_NonLie ? "onglets_non_lie" : "onglets_en_service", Capturer(strip));
  }
  // Every tab's screen, as the tab builds it for a relay that does not answer yet.
  relais->Etat = EZ_Pret;
  TCollectionAffichage* collection = relais->CollectionAffichage();
  for (std::int32_t i = 0; i < collection->Nombre(); ++i)
  {
    auto* onglet = dynamic_cast<TOngletAS*>(collection->Items(i));
    // Entries that are not administration tabs, and tabs without an instantiator, have no screen
    // to build and are passed over.
    if (!onglet || !onglet->Instanciateur()) continue;
    // Some screens may need an answer this relay does not have. The exception is caught for each
    // tab, so one failure costs one picture, is reported on the standard output and lets the
    // others go on.
    try
    {
      // Built without a parent, so the screen belongs to this pointer and is destroyed at the end
      // of the turn.
      std::unique_ptr<TKVSkinFrame> ecran(onglet->Instanciateur()->Instancier(nullptr));
      if (!ecran) continue;
      ecran->resize(760, 520);
      ecran->show();
      QApplication::processEvents();
      std::string nom = onglet->Identifiant();
      // The conversion to unsigned char is required, as std::tolower has undefined behaviour for a
      // negative value. An identifier such as MISEAJOUR gives the picture ecran_miseajour.
      for (char& c : nom) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Enregistrer("relais", "ecran_" + nom, Capturer(*ecran));
    }
    catch (const std::exception& E)
    {
      std::printf("galerie : l'écran %s n'est pas rendu : %s\n", onglet->Identifiant().c_str(), E.what());
    }
  }
  // This reference is dropped while the image cache is still registered. The collection pointer
  // above belongs to the relay and must not be used after this line.
  relais = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- assistance du relais: the relay's support panel, disconnected then connected.
namespace galerie_assistance_relais
{
// Adds a connection flag to the relay of the previous pages, so the same object can be shown
// disconnected and then connected without any real link.
class RelaisConnectable : public galerie_relais::RelaisGalerie
{
public:
  using galerie_relais::RelaisGalerie::RelaisGalerie;
  bool EstConnecte() override { return Connecte; }
  bool Connecte = false;
};
}  // namespace galerie_assistance_relais

// The support panel takes its actions from the relay's banner, so a banner is built at each turn
// even though it is not photographed. The connection flag is set before it, as the banner is
// created from the relay's current state.
void PagesAssistanceRelais()
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  auto relais = NouveauRef<galerie_assistance_relais::RelaisConnectable>(verrou.get(), traitements.get());
  relais->SetNomDescriptif("Relais du lycée", "");
  // A global option of the products. It is given back its default value after the loop, so other
  // pages do not see the forum access switched on here.
  OptionsCommunProduits.DemandeAccesForum.actif = true;
  for (const bool connecte : {false, true})
  {
    relais->Connecte = connecte;
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> source;
    // The banner fills the last argument with the source of support actions. If it supplies none,
    // the next line skips the turn and no picture is recorded.
    std::unique_ptr<TKVSkinFrame> bandeau(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, relais.get(), 0, 0xF8F8F8, "", nullptr, menus, source));
    if (!source) continue;
    // Declared after the banner and the source, so it is destroyed before them and its actions
    // remain valid for its whole life.
    std::unique_ptr<TFicheAssistance> fiche(TKVCustomForm::Creer<TFicheAssistance>(nullptr, skin.get(), source.get()));
    // Grabbed unshown: larger than the offscreen screen, shown it would be kept within it.
    Enregistrer("assistance", connecte ? "relais_connecte" : "relais_deconnecte", fiche->grab().toImage());
  }
  OptionsCommunProduits.DemandeAccesForum.actif = OptionsCommunProduitsDefaut.DemandeAccesForum.actif;
  relais = nullptr;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- serveurs/lien et publication du relais: the relay's "Choix du serveur" and
// "Paramètres de publication" tabs over stand-ins of the relay's two services ---
namespace galerie_lien_publication
{
// The link to the main server as two public values that the page fills. The setters and the
// connection calls do nothing: a click or an entry in the screen cannot alter the state being
// photographed.
class ServiceLien : public TObjetInterfacable, public virtual IServiceASConnexionServeurSecondaire
{
  KV_INTERFACES(IServiceASConnexionServeurSecondaire)
public:
  using Heritee = TObjetInterfacable;
  ServiceLien() : TObjetInterfacable(true) {}
  TypeParametresConnexion GetParametresConnexion() override { return Parametres; }
  TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() override { return Etat; }
  void InitialiserParametres() override {}
  void SetAdresseIpServeur(const std::string&) override {}
  void SetPortTcpServeur(std::uint16_t) override {}
  void SeConnecterAuServeur(const TypeLoginChiffre&, const TypeMotDePasseChiffre&) override {}
  void SeDeconnecterDuServeur() override {}
  TypeParametresConnexion Parametres;
  TypeInfosEtatConnexionServeur Etat;
};

// Same principle for the publication: the page writes Parametres and Etat, the screen reads them,
// and the setters ignore what they receive.
class ServicePublication : public TObjetInterfacable, public virtual IServiceASPublicationZororo
{
  KV_INTERFACES(IServiceASPublicationZororo)
public:
  using Heritee = TObjetInterfacable;
  ServicePublication() : TObjetInterfacable(true) {}
  TypeParametresPublication GetParametresPublication() override { return Parametres; }
  void SetActiverUDP(bool) override {}
  void SetPortUDP(std::uint16_t) override {}
  void SetAdresseGroupeMulticastIPV4(const std::string&) override {}
  void SetPortTCP(std::uint16_t) override {}
  void SetAdresseEcoute(const std::string&) override {}
  void InitialiserParametres() override {}
  void MettreEnService(const TypeContexteActivation&) override {}
  void ArreterMiseEnService(const TypeContexteDesactivation&) override {}
  TypeInfosEtatServeur GetInfosEtatServeur() override { return Etat; }
  TypeParametresPublication Parametres;
  TypeInfosEtatServeur Etat;
};

// A connected relay whose services are the stand-ins, its connection action captioned.
class RelaisGalerie : public TGestionServeurAdministreSignale
{
public:
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr,
                                         "IconeZororo", "IconeZororo64", static_cast<TypeGenreApplicationKovalin>(3), nullptr,
                                         nullptr)
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  // The button's text is taken from Libelle at each update, so the page has to change it together
  // with the service's state for the two to agree.
  void ActionPrincipaleUpdate(TAction* AAction) override { AAction->SetCaption(Libelle); }
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  bool EstConnecte() override { return true; }
  // Must name the same services as TryGetService below. A service added to one alone would be
  // announced without being given, or given without being announced.
  bool ServiceDisponible(const TGUID& AGuid) override
  {
    return AGuid == IServiceASConnexionServeurSecondaire::IID || AGuid == IServiceASPublicationZororo::IID;
  }
  // Any other service is refused without touching the output argument, and the base class is not
  // consulted, unlike the relay of the banner pages.
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    if (AGuid == IServiceASConnexionServeurSecondaire::IID)
      AService = TRef<IInterface>(Lien.get());
    else if (AGuid == IServiceASPublicationZororo::IID)
      AService = TRef<IInterface>(Publication.get());
    else
      return false;
    return true;
  }
  using TGestionServeurAdministreSignale::TryGetService;
  TRef<ServiceLien> Lien = NouveauRef<ServiceLien>();
  TRef<ServicePublication> Publication = NouveauRef<ServicePublication>();
  std::string Libelle = "Se connecter";
};
}  // namespace galerie_lien_publication

// --- serveurs/liste a distance: the remote servers list screen under its banner ---
void PagesListeServeursADistance()
{
  // Holds the settings file that the list is built on, so the servers added below are not mixed
  // with the user's own.
  QTemporaryDir dossier;
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TPersistanceParametresApplicatif> persistance = TPersistanceParametresApplicatif::CreateFichier(
      (dossier.path() + QStringLiteral("/consoral.xcfg")).toStdString(), nullptr, "1.0");
  auto liste = NouveauRef<TListeServeursAdministresADistance>(persistance.get(), traitements.get(),
                                                               std::vector<std::uint16_t>{49300, 49400, 49500, 49600});
  const struct
  {
    const char *Nom, *Adresse;
    std::uint16_t Port;
    const char* Description;
  } serveurs[] = {{"Lycée Jean Moulin", "relais.lycee-moulin.fr", 8093, "Salle serveur, bâtiment B"},
                  {"collège des Tilleuls", "10.12.0.4", 8093, ""},
                  {"Annexe", "annexe.lycee-moulin.fr", 9093, "Relais de secours"}};
  // The servers go in through AjouterServeur, the list's own entry, and not directly into the
  // file. The second name starts with a small letter and has no description.
  for (const auto& s : serveurs)
  {
    TypeServeurAdministreADistance e;
    e.Nom = s.Nom;
    e.AdresseServeur = s.Adresse;
    e.PortServeur = s.Port;
    e.Description = s.Description;
    liste->AjouterServeur(e);
  }
  auto entite = NouveauRef<TEntiteAdministrableListeServeursADistance>(
      verrou.get(), traitements.get(), "Gestion des serveurs distants", "", "IconeAjouterServeur", "IconeZororo64",
      liste.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
  QWidget fenetre;
  fenetre.resize(820, 440);
  // Each in its own holder: both frames fill their parent.
  auto* haut = new QWidget(&fenetre);
  auto* bas = new QWidget(&fenetre);
  auto* bandeau = new TFrameBandeauListeServeursADistance(haut, 0, Fond(), "");
  haut->setGeometry(0, 0, 820, bandeau->height());
  bandeau->setGeometry(0, 0, 820, bandeau->height());
  // The screen takes the height the banner leaves: both holders always add up to the window's 440.
  bas->setGeometry(0, bandeau->height(), 820, 440 - bandeau->height());
  auto* ecran = new TFrameASListeServeursADistance(bas, entite.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
  ecran->setGeometry(0, 0, 820, 440 - bandeau->height());
  fenetre.show();
  QApplication::processEvents();
  ecran->ListeSelec()->SelectionnerLignes({2});
  // The handler is called by hand after the selection, so the buttons that depend on it are up to
  // date whether or not a selection made by code triggers it.
  ecran->SurChangementSelection(ecran->ListeSelec());
  Enregistrer("serveurs", "liste_serveurs_a_distance", Capturer(fenetre));
  // Both frames go before the queue is emptied, so no deferred work runs against a half-destroyed
  // window. Deleting a child widget also removes it from its parent, so the window does not delete
  // it a second time.
  delete ecran;
  delete bandeau;
  traitements->Vider();
}

// Each half follows the same path: fill the service, call Actualiser on the relay's manager, then
// build a new screen from what it has read. Changing the service alone shows nothing, because the
// screens read the manager's copy.
void PagesLienEtPublication()
{
  using namespace galerie_lien_publication;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  {
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
    // Created for the relay, and not deleted here. It starts with nothing read, which is exactly
    // what the first picture shows.
    auto* lien = Nouveau<TGestionASConnexionServeurSecondaire>(relais.get());
    TInstanciateurChoixServeurAS instanciateur(relais.get(), 4, 1 << 3, 4);
    {
      // Never read: empty address, no port, editable.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 240);
      Enregistrer("serveurs", "choix_serveur_vide", Capturer(*ecran));
    }
    relais->Lien->Parametres = {"serveur.lycee-exemple.fr", 4443};
    relais->Lien->Etat.Actif = true;
    relais->Lien->Etat.Connecte = true;
    relais->Libelle = "Se déconnecter";
    // Reads the service again after the four changes above. It has to come after them and before
    // the new screen is created.
    lien->Actualiser();
    {
      // Linked: the fields and the search closed, the button disconnects.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 240);
      Enregistrer("serveurs", "choix_serveur_lie", Capturer(*ecran));
    }
  }
  {
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get());
    auto* publication = Nouveau<TGestionASPublicationZororo>(relais.get());
    // Everything is given at once and in the order of the structure's fields, so a field added in
    // the middle of that structure would shift these values.
    relais->Publication->Parametres = {true, {"192.168.1.20", "10.0.0.4"}, "", 55000, "239.192.0.48", 7001};
    publication->Actualiser();
    TInstanciateurFrameParametresConnexionZororo instanciateur(relais.get());
    {
      // Out of service, the UDP announce on, two addresses.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 420);
      Enregistrer("serveurs", "publication_hors_service", Capturer(*ecran));
    }
    // The new parameters switch the first option off and keep a single address; Etat.Actif is what
    // closes the fields. The refresh follows both changes.
    relais->Publication->Parametres = {false, {"192.168.1.20"}, "", 55000, "239.192.0.48", 7001};
    relais->Publication->Etat.Actif = true;
    publication->Actualiser();
    {
      // In service: every field closed, the red message.
      std::unique_ptr<TKVSkinFrame> ecran(instanciateur.Instancier(nullptr));
      ecran->resize(760, 420);
      Enregistrer("serveurs", "publication_en_service", Capturer(*ecran));
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- securite et administration a distance: the relay's security screen, its
// connections panel, the remote-administration screen in three states and the add-range
// dialog, on services of this process ---
namespace galerie_securite
{
class ServiceSecuriteGalerie : public TObjetInterfacable, public virtual IServiceSecuriteServeurTCP
{
  KV_INTERFACES(IServiceSecuriteServeurTCP)
public:
  using Heritee = TObjetInterfacable;
  ServiceSecuriteGalerie() : TObjetInterfacable(true) {}
  bool GetModePasDeBlackListage() override { return false; }
  bool GetModeBlackListageMachine() override { return false; }
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override { return Postes; }
  std::vector<double> GetDatesSaturation() override { return {}; }
  std::int32_t GetNiveauSecurite() override { return Niveau; }
  void GetParametres(std::int32_t& ANiveau, bool& AFiltrage, bool& AParInterdiction, TypeParametreInterdictionApplication& AI,
                     std::vector<TypeIPBlackListage>& ARegles) override
  {
    // Only the level and the rules come from the page; filtering is always off and the application
    // restrictions are always empty.
    ANiveau = Niveau;
    AFiltrage = false;
    AParInterdiction = true;
    AI = {};
    ARegles = Regles;
  }
  void SetModePasDeBlackListage(bool) override {}
  void SetModeBlackListageMachine(bool) override {}
  void SetNiveauSecurite(std::int32_t A) override { Niveau = A; }
  void SetOptionsSecurite(bool, bool) override {}
  void SetInterdictionApplication(const TypeParametreInterdictionApplication&) override {}
  void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>& A) override { Regles = A; }
  void EffacerBlackList() override {}
  std::int32_t Niveau = 3;
  std::vector<TypeIPBlackListage> Regles;
  std::vector<TypeIPPosteConnecte> Postes;
};

// The real cache over a service of this process. It announces that there is no remote party but
// still provides the service, so refreshing it needs no connection.
class CacheGalerie : public TGestionCacheParametresSecurite
{
public:
  explicit CacheGalerie(IServiceSecuriteServeurTCP* AService) : TGestionCacheParametresSecurite(true), FService(AService) {}
  bool GetInterlocuteur(TRef<IInterlocuteur>& A) override
  {
    A = nullptr;
    return false;
  }
  bool GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& A) override
  {
    A = FService;
    return true;
  }

private:
  TRef<IServiceSecuriteServeurTCP> FService;
};

// Remote administration as three public values: the parameters, the allowed blocks and a message.
// The reading method copies them out and the setters ignore their arguments.
class ServiceDistanceGalerie : public TObjetInterfacable, public virtual IServiceASAdministrationDistance
{
  KV_INTERFACES(IServiceASAdministrationDistance)
public:
  using Heritee = TObjetInterfacable;
  ServiceDistanceGalerie() : TObjetInterfacable(true) {}
  void InitialiserParametres() override {}
  void GetParametresAdministration(TypeParametresAdministrationDistance& AP, std::vector<TypeAdresseIP>& AL,
                                   std::string& AM) override
  {
    AP = Parametres;
    AL = Liste;
    AM = Message;
  }
  void SetParametresAdministration(bool, const std::string&, std::uint16_t) override {}
  void SetListeMasquesIpAutorisees(const std::vector<TypeAdresseIP>&) override {}
  TypeParametresAdministrationDistance Parametres;
  std::vector<TypeAdresseIP> Liste;
  std::string Message;
};

// The relay whose services are those of this process.
class RelaisGalerie : public galerie_barre::ServeurGalerie
{
public:
  // A local server in service with one service to offer. The reference taken here keeps that
  // service alive as long as the relay.
  RelaisGalerie(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements,
                IInterface* AService)
      : galerie_barre::ServeurGalerie(AVerrou, ATraitements, true, ESA_EnService), FService(AService)
  {
  }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    // Anything other than remote administration is refused and the output argument is left alone.
    if (AGuid != IServiceASAdministrationDistance::IID) return false;
    AService = FService;
    return true;
  }

private:
  TRef<IInterface> FService;
};
}  // namespace galerie_securite

// First the security screen, followed through selection, loss of focus, lowest level and second
// tab in a single instance, so the order of the steps matters. Then the remote-administration
// screen, built anew for each of three cases.
void PagesSecuriteEtAdministrationDistance()
{
  using namespace galerie_securite;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });

  {
    auto service = NouveauRef<ServiceSecuriteGalerie>();
    service->Regles = {{ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("192.168.1.0/24"), {}},
                       {ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("10.0.0.5"), TypeAdresseIP("10.0.0.9")},
                       {ParametreSecurite_AdresseInterdite, TypeAdresseIP("172.16.4.20"), {}},
                       {ParametreSecurite_AdresseControlee, TypeAdresseIP("10.8.0.0/16"), {}}};
    TypeIPPosteConnecte p1;
    p1.IP = TypeAdresseIP("192.168.1.12");
    p1.PointBlackList = 3;
    TypeIPPosteConnecte p2;
    // The same address as the forbidden rule above, so the list of rules and the list of machines
    // tell a consistent story.
    p2.IP = TypeAdresseIP("172.16.4.20");
    p2.IdentifiantMachine = "POSTE-07";
    p2.EnBlackListe = true;
    p2.PointBlackList = 12;
    p2.NombreSuspension = 2;
    service->Postes = {p1, p2};
    auto cache = NouveauRef<CacheGalerie>(service.get());
    // The cache reads the service here, before the screen is initialised from it.
    cache->Actualiser();
    TFicheParametreSecuriteClientServeur ecran;
    ecran.Initialiser(cache.get(), nullptr, nullptr, nullptr, {}, "MFicheParametresSecurite", false);
    ecran.resize(900, 640);
    Enregistrer("securite", "ecran", Capturer(ecran));
    // The first privileged address selected, the list focused, then the focus elsewhere.
    TKVSkinListe* privilegiees = ecran.ListeAdressesPrivilegieesClient();
    ecran.show();
    // Active, as the window the user works in: the lists' focus shows.
    QApplication::setActiveWindow(&ecran);
    QApplication::processEvents();
    {
      // The first address chosen from the keyboard, as the user does.
      TKovalinListe& grille = privilegiees->Grille();
      grille.setFocus();
      // Each key is pressed and released through sendEvent, which delivers it at once. The second
      // key is therefore handled after the first has moved the current row.
      for (const Qt::Key touche : {Qt::Key_Home, Qt::Key_Down})
      {
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier);
        QApplication::sendEvent(&grille, &appui);
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier);
        QApplication::sendEvent(&grille, &relache);
      }
    }
    privilegiees->Grille().setFocus();
    QApplication::processEvents();
    Enregistrer("securite", "ecran_selection", ecran.grab().toImage());
    // The focus goes to another control while the selection stays, which shows how a selected row
    // looks in a list that has lost the focus.
    ecran.TrackBarNiveauSecurite()->setFocus();
    QApplication::processEvents();
    Enregistrer("securite", "ecran_selection_sans_focus", ecran.grab().toImage());
    ecran.hide();
    // Changed after the screen is hidden, and on the same instance, so the selection made above is
    // still there. The next pictures keep this level too.
    ecran.TrackBarNiveauSecurite()->setValue(1);
    ecran.RadioButtonInterdireParDefaut()->SetChecked(true);
    Enregistrer("securite", "ecran_desactive_interdire", Capturer(ecran));
    // Pages are counted from 0, so this is the second one. The rules screen has to be recorded
    // before it.
    ecran.PageControl()->setCurrentIndex(1);
    Enregistrer("securite", "connexions", Capturer(ecran));
  }

  // Builds one complete chain for each case: service, relay, manager, screen. The service is
  // filled before Actualiser and the screen is created after it. The inner block destroys the
  // screen while the relay it points to still exists.
  const auto distance = [&](const char* ANom, bool AActif, std::vector<TypeAdresseIP> ABlocs, const char* AMessage) {
    auto service = NouveauRef<ServiceDistanceGalerie>();
    service->Parametres = {AActif, "0.0.0.0", 55002};
    service->Liste = std::move(ABlocs);
    service->Message = AMessage;
    // The cast selects the interface through which the service is handed to the relay, which keeps
    // it as a plain IInterface.
    auto relais = NouveauRef<RelaisGalerie>(verrou.get(), traitements.get(), static_cast<IServiceASAdministrationDistance*>(service.get()));
    auto* gestion = Nouveau<TGestionASAdministrationADistance>(relais.get());
    gestion->Actualiser();
    {
      TFrameAdministrationADistance ecran(nullptr, relais.get());
      ecran.resize(600, 420);
      Enregistrer("administration_distance", ANom, Capturer(ecran));
    }
  };
  distance("active", true, {TypeAdresseIP("192.168.1.0/24"), TypeAdresseIP("10.0.0.7")}, "");
  // Active with no allowed block. Together with the case before it, this shows what an empty list
  // of addresses changes on the screen.
  distance("sans_bloc", true, {}, "");
  distance("desactivee_echec", false, {TypeAdresseIP("192.168.1.0/24")},
           "Impossible d'écouter sur 0.0.0.0:55002 (Address already in use)");

  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
// --- securite/panneau des connexions: the connections panel on its own, fed by a
// cache, with suspended rows and an address behind which two machines connected, sorted by
// time and by address ---
void PagesPanneauConnexions()
{
  using namespace galerie_securite;
  auto service = NouveauRef<ServiceSecuriteGalerie>();
  service->Niveau = 4;
  const auto poste = [](const char* AIP, const char* AMachine, std::int64_t AAge, bool ASuspendu, std::uint32_t ASusp,
                        std::uint32_t APoints) {
    TypeIPPosteConnecte p;
    p.IP = TypeAdresseIP(AIP);
    p.IdentifiantMachine = AMachine;
    // The age is given in seconds and the counter is in milliseconds: 300 becomes 300,000 ms
    // before now. The events are dated from the current counter, so the ages do not depend on how
    // long the machine has been running.
    p.TickcountDernierEvenement = TickCountActuel() - AAge * 1000;
    p.EnBlackListe = ASuspendu;
    p.NombreSuspension = ASusp;
    p.PointBlackList = APoints;
    return p;
  };
  service->Postes = {poste("127.0.0.2", "", 40, true, 1, 3000),       poste("192.168.1.12", "", 300, false, 0, 3),
                     poste("192.168.1.12", "POSTE-07", 200, false, 0, 2), poste("10.0.4.20", "", 90, false, 0, 1),
                     poste("10.0.4.20", "SALLE-12", 60, true, 2, 160), poste("10.0.4.20", "CDI-03", 30, false, 1, 0)};
  auto cache = NouveauRef<CacheGalerie>(service.get());
  cache->Actualiser();
  for (const char* tri : {"ColPosteconnecteHeure", "ColPosteconnecteIP"})
  {
    TFrameCP_PanneauControleSecuriteClientServeur panneau(nullptr);
    panneau.resize(560, 320);
    // The sort column is chosen before the rows arrive, so the panel fills in the order wanted.
    panneau.Liste()->SetColonneTri(1, tri);
    panneau.Afficher(cache.get());
    // Compared as std::string, since two const char* would be compared by address.
    const std::string nom = std::string(tri) == "ColPosteconnecteIP" ? "adresse" : "heure";
    Enregistrer("securite", "panneau_connexions_" + nom, Capturer(panneau));
  }
}

// --- fenetre du relais: the main window as consoral shows a relay of this machine --
// its product logo, the relay's banner and tabs with their pictures, the menu bar, the
// security screen at the window's designed size, the lock picture before and after a resize:
// at each scale and mode, for the window's sharpness, contrast and layout.
namespace galerie_fenetre_relais
{
// Reached and in service: its screens are built.
class TRelaisAccessible : public galerie_relais::RelaisGalerie
{
public:
  using galerie_relais::RelaisGalerie::RelaisGalerie;
  bool EstAccessible() override { return true; }
  std::uint8_t GetEtat() override { return ESA_EnService; }
};

// Replaces the list of the administration page by a single relay and leaves the inherited vector
// empty. The inherited ServeurExiste still answers correctly because it goes through GetServeur,
// redefined here. Relais has to be set before the window asks for its servers.
class TGestionRelais : public galerie_fenetre_admin::TGestion
{
public:
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override { return {Relais.get()}; }
  TGestionServeurAdministreSignale* GetServeur(const std::string& AId) override
  {
    // Null both for another identifier and once the page has released the relay.
    return Relais && Relais->Identifiant() == AId ? Relais.get() : nullptr;
  }
  TRef<TRelaisAccessible> Relais;
};
}  // namespace galerie_fenetre_relais

// Same sequence as the administration window, with the relay's real tabs and the product's own
// personalisation. One window goes through all five pictures, so each step starts from the state
// the previous one left. The global option changed at the top is put back on the last line.
void PagesFenetreRelais()
{
  using namespace galerie_fenetre_relais;
  // consoral's product option: the internal menu only where the machine's registry asks for it.
  const bool menuInterneAvant = OptionsCommunProduits.VerifRegistreMenuKovalin;
  // The earlier value is saved just above and restored at the end, because the option is shared by
  // the whole process and is read when windows are built.
  OptionsCommunProduits.VerifRegistreMenuKovalin = true;
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  auto traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  // The console's own lock, so that its button shows its padlock.
  auto verrou = NouveauRef<galerie_serveurs::VerrouGalerie>();
  verrou->Verrou = false;
  auto gestion = NouveauRef<TGestionRelais>();
  gestion->Relais = NouveauRef<TRelaisAccessible>(verrou.get(), traitements.get());
  gestion->Relais->SetIdentifiant("Relais");
  gestion->Relais->SetNomDescriptif("Relais du lycée", "");
  gestion->Relais->Etat = EZ_EnService;
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = traitements;
  c.Verrouillage = verrou;
  c.GestionServeurs = gestion;
  c.Information = CreerInformationApplicationConsole();
  {
    auto forme = std::make_unique<TFormePrincipaleAdminServeur>();
    forme->TerminerCreation();
    // The shared set is emptied once the window has been completed, so it no longer holds
    // references to the relay that this page releases at the end.
    c = TComposantsFormePrincipaleAdminServeur{};
    AppliquerAspectStandard(forme.get());
    // consoral's own personalisation.
    TypeParametresPersonnalisationFenetre p;
    p.NomImageProduit = "IconeLogoMR";
    p.NomImageVerrouillage = "AccueilReseau";
    p.JeuCouleurs = JeuCouleursIdentite;
    p.CouleurFond = Fond();
    p.InstanciateurBandeauServeurs = NouveauRef<TInstanciateurFrameBandeauPonteral>().get();
    forme->InitialiserPersonnalisation(p);
    forme->resize(1024, 700);
    forme->show();
    QApplication::processEvents();
    forme->SurChangementServeurActif(nullptr, gestion->Relais.get(), false);
    gestion->Relais->Verrouiller(false);
    // Brings the window to rest before a picture. Several turns are made because work handled in
    // one turn may queue more for the next. The pointer is moved away so no button looks hovered,
    // and the events are processed last.
    auto montrer = [&] {
      for (int i = 0; i < 5; ++i) traitements->Traiter(true);
      QCursor::setPos(-1000, -1000);
      QApplication::processEvents();
    };
    montrer();
    Enregistrer("fenetre_relais", "journal", Capturer(*forme));
    // Tabs are reached by identifier and not by position, so the page does not depend on their
    // order. The screen is completed by the deferred work that montrer runs.
    forme->ControleCollection()->AllerA("PARAMETRESSECURITE", true);
    montrer();
    Enregistrer("fenetre_relais", "securite", Capturer(*forme));
    forme->ControleCollection()->AllerA("MISEAJOUR", true);
    montrer();
    Enregistrer("fenetre_relais", "mise_a_jour", Capturer(*forme));
    // As in the administration page, the flag changes silently and the window has to be told by
    // the call that follows.
    verrou->Verrou = true;
    forme->show();
    forme->AppliquerEtatVerrouillage();
    montrer();
    Enregistrer("fenetre_relais", "verrouillage", Capturer(*forme));
    forme->show();
    // Resized while still locked: the last picture checks that the lock picture follows the new
    // size, so it has to come after the one at 1024 by 700.
    forme->resize(1280, 800);
    montrer();
    Enregistrer("fenetre_relais", "verrouillage_agrandie", Capturer(*forme));
    verrou->Verrou = false;
  }
  // The relay is released first, then the work still waiting is emptied, and the image cache is
  // removed only after that.
  gestion->Relais = nullptr;
  traitements->Vider();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  OptionsCommunProduits.VerifRegistreMenuKovalin = menuInterneAvant;
}
}  // namespace

// The order of these calls is the order of the run. The group may be shared by several pages, as
// relais is by two, while the page names are all different; a new page needs a name that is not
// yet in the list.
void InscrirePagesServers(TPagesGalerie& APages)
{
  APages.push_back({"fenetre_admin", "fenetre_admin", PagesFenetreAdmin});
  APages.push_back({"serveurs", "serveurs", PagesServeurs});
  APages.push_back({"journal", "journal", PagesJournal});
  APages.push_back({"serveurs", "recherche_serveur", PagesRechercheServeur});
  APages.push_back({"securite", "securite_et_administration_distance", PagesSecuriteEtAdministrationDistance});
  APages.push_back({"securite", "panneau_connexions", PagesPanneauConnexions});
  APages.push_back({"relais", "relais", PagesRelais});
  APages.push_back({"assistance", "assistance_relais", PagesAssistanceRelais});
  APages.push_back({"serveurs", "barre_serveurs", PagesBarreServeurs});
  APages.push_back({"relais", "onglets_relais_utilisateurs_et_maj", PagesOngletsRelaisUtilisateursEtMaj});
  APages.push_back({"serveurs", "lien_et_publication", PagesLienEtPublication});
  APages.push_back({"serveurs", "liste_serveurs_a_distance", PagesListeServeursADistance});
  APages.push_back({"fenetre_relais", "fenetre_relais", PagesFenetreRelais});
}
}  // namespace galerie

// The administration channel over a real local socket and TCP in one process: consoles are
// client peers that load the channel's services and call them with or without a token.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/peers/AppelSansAttente.h"

#include <chrono>
#include <cstdlib>
#include <functional>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"
#include "relay/updates/I_ServiceASConfigMaj.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/ImplServiceASGestionUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/remoteadmin/EcouteDeclarationEssai.h"
#include "tests/relay/remoteadmin/LoginConsoleSimule.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/Attendre.h"
#include "tools/ConsoleEssai.h"
#include "tools/LiaisonSimulee.h"

using namespace essai;
using namespace login_console_simule;

namespace
{
// The full text a console gets when its call finds no session of its own, either because no token
// came or because the token belongs to another endpoint. A logged-in user without the right gets
// "Droits insuffisants" instead, so the two refusals stay distinguishable.
const std::string RefusAnonyme = "L'accès est interdit aux utilisateurs non authentifiés.";

// Turns the outcome of a call into text, so that one comparison covers a refusal and a success.
// "(rien)" means that nothing was thrown; an exception not derived from std::exception goes
// through to the test.
std::string Message(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const std::exception& e)
  {
    return e.what();
  }
  return "(rien)";
}

// Holds the relay's manager and its consoles in one process, on one event loop. A test sets the
// optional collaborators, calls Construire, then usually Demarrer, and opens consoles that reach
// the manager through its local socket or TCP. Loguer gives a console a session, and the token
// placed in Memoire is the one the following calls carry, whichever console makes them. Settings,
// journal and server list are files under the isolated folder, reread from disk by the checks.
class CanalAdministration : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleAsio();
    DefinirBouclePrincipale(Boucle.get());
    // The wait is built on the same loop that was made the main one. Relay and consoles share it,
    // so waiting for an answer also lets the relay produce it.
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Sessions = std::make_unique<TSessions>();
    // This is the relay's own session, the one that must be current again once a console's call is
    // over.
    Sessions->Gestion->CreerSessionApplicative();
    Journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("donnees"), TypeParametresJournal{}, false);
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    // Registered under its interface for the whole process, so a test changes the token of later
    // calls simply by writing to Memoire.
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID,
                                                       TRef<IMemorisationJetonLogin>(Memoire.get()));
  }
  // Consoles close while the manager still exists, and the manager is released before the
  // collaborators it was given. The extension is withdrawn before Memoire is dropped, and the loop
  // goes last because Attente was built on a plain pointer to it.
  void TearDown() override
  {
    Consoles.clear();
    // Gestion is null here when the test never built a manager or has already released it and
    // cleared the reference.
    if (Gestion) Gestion->Liberer();
    Gestion = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    Memoire = nullptr;
    Journal = nullptr;
    Sessions.reset();
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  // Each call creates a new persistence object on the same path, so values read through it come
  // from the file and not from what an earlier object held in memory.
  TRef<IPersistanceParametresApplicatif> Parametres()
  {
    return TPersistanceParametresApplicatif::CreateFichier(Chemin("ponteral.xcfg"), nullptr, "1.0");
  }
  // Builds the manager without starting it. The optional collaborators and DossierListe are taken
  // as they stand at this moment, so a test must set them first. Calling it a second time after a
  // release plays a restart of the relay on the same files.
  void Construire(const TypeVersion& AVersion = TypeVersion{1, 0, 0, 0})
  {
    TypeCollaborateursAdministrationADistance c;
    c.InformationApplication =
        NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, AVersion, win64, FRANCE, SEN_Aucune);
    c.Attente = Attente;
    c.Journal = TRef<IAdminJournalEvenement>(Journal.get());
    c.Persistance = Parametres();
    c.ParametresServicesNT = NouveauRef<TParametresServiceEssai>();
    c.IdComposant = "ADMINZORORO";
    c.AccesseurSession = TRef<IAccesseurLectureSessionCourante>(Sessions->Courante.get());
    c.GestionSessions = TRef<IGestionSessionsUtilisateurs>(Sessions->Gestion.get());
    c.GestionBaseUtilisateurs = BaseUtilisateurs;
    c.DossierJournaux = Chemin("Journaux");
    c.DossierListeServeurs = Chemin(DossierListe);
    // An entry whose program is gone leaves the list.
    c.CheminExecutable = Chemin("bin/ponteral");
    Ecrire(c.CheminExecutable, "#!/bin/sh\n");
    // The stop is only counted, so a console can ask for it without ending the test process.
    c.ArreterApplication = [this] { ++Arrets; };
    c.ClientSvcMaj = ClientSvcMaj;
    c.MessagesServeur = MessagesServeur;
    // The test subtype is needed by Loguer, whose console asks the channel for IServiceLoginEssai.
    Gestion = TGestionAdministrationADistance::Creer<TGestionAvecLoginEssai>(std::move(c));
  }
  // The predicate runs once per pass: a probe may consume what it checks (socat serves one
  // connection), so a success is never asked again.
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, int ASecondes = 5)
  {
    return essai::AttendreQue(Attente.get(), APredicat, ASecondes * 1000);
  }
  // Takes ownership and connects. The returned reference stays valid when other consoles are
  // added, since the vector holds pointers, and ends with Consoles.clear(). A failed connection is
  // recorded without stopping the test, which is why callers check Image() before going on.
  TConsoleEssai& Garder(std::unique_ptr<TConsoleEssai> AConsole)
  {
    Consoles.push_back(std::move(AConsole));
    EXPECT_TRUE(Consoles.back()->Connecter());
    return *Consoles.back();
  }
  TConsoleEssai& ConsoleLocale() { return Garder(TConsoleEssai::SurTube(Attente.get(), Gestion->NomTube())); }
  // The console's login: a session of that user for its endpoint and an enciphered channel;
  // user 1 holds the administration right.
  TGUID Loguer(TConsoleEssai& AConsole, std::uint32_t AUtilisateur)
  {
    TGUID jeton;
    // The call returns the channel key and fills the token. Enciphering is switched on only after
    // the answer has arrived, as the key travels in that answer.
    const TBytes cle = AConsole.Appel(AConsole.Service<IServiceLoginEssai>(), &IServiceLoginEssai::SeLoguerEssai, AUtilisateur, jeton);
    ActiverChiffrementCanalOrigine(AConsole.Image(), cle);
    // The token is handed back but not placed in Memoire: the caller decides whether later calls
    // carry it.
    return jeton;
  }
  std::string JournalOperations() { return Lire(Chemin("donnees/JournalOperations/JournalOperations.xml")); }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TSessions> Sessions;
  TRef<TAdminServeurJournalEvenement> Journal;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TGestionAdministrationADistance> Gestion;
  TRef<IGestionBaseUtilisateurs> BaseUtilisateurs;  // none unless a test sets one
  TRef<IClientSvcMaj> ClientSvcMaj;                  // none unless a test sets one
  TRef<IInvocateurMultiple> MessagesServeur;         // none unless a test sets one
  // Owns the consoles until the test or TearDown clears them; tests keep only references into it.
  std::vector<std::unique_ptr<TConsoleEssai>> Consoles;
  int Arrets = 0;
  // Name of the server list's folder, read by Construire. Changing it gives the next manager a
  // list with no earlier entry.
  std::string DossierListe = "liste";
};

// What a console hears of the relay's new labels.
class TEcouteLibelles : public TObjetInterfacable, public virtual INotifieurCSAdministrationApplicatifServeur
{
public:
  KV_INTERFACES(INotifieurCSAdministrationApplicatifServeur)
  using Heritee = TObjetInterfacable;
  TEcouteLibelles() : TObjetInterfacable(true) {}
  void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) override
  {
    // Both labels are joined into one string, so a single comparison checks their values, their
    // order and the number of notifications.
    Recus.push_back(ANom + "|" + ADescriptif);
  }
  std::vector<std::string> Recus;
};
}  // namespace

TEST_F(CanalAdministration, ParametresEnregistresEtRelus)
{
  struct TCas
  {
    const char* Nom;
    TypeInfosAdministrationADistance Ecrit;
    // Presents must all be found in the written text and Absents must not. They are plain text
    // fragments, so "TCPACTIF" covers the opening and the closing tag.
    std::vector<std::string> Presents, Absents;
  };
  const std::vector<TCas> cas = {
      {"tcp actif", {"Relais", "Salle 2", true, "127.0.0.1", 8093, {TypeAdresseIP("10.0.0.0/8"), TypeAdresseIP("192.168.1.4")}},
       {"<TCPACTIF>", "<PORTTCP>8093</PORTTCP>", "<ADRESSESAUTORISEES>10.0.0.0/8</ADRESSESAUTORISEES>"}, {}},
      // Off: the listener's values leave the file, the allowed addresses stay.
      {"tcp coupé", {"Relais", "", false, "127.0.0.1", 8093, {TypeAdresseIP("192.168.1.4")}},
       {"<ADRESSESAUTORISEES>192.168.1.4</ADRESSESAUTORISEES>"}, {"TCPACTIF", "ADRESSEECOUTE", "PORTTCP"}},
      {"liste vide", {"Relais", "", true, "0.0.0.0", 9000, {}}, {"<PORTTCP>9000</PORTTCP>"}, {"ADRESSESAUTORISEES"}},
  };
  // The cases share one file and their order matters. "tcp coupé" starts from the file left by
  // "tcp actif", so its absent tags must really be removed and not just left unwritten; "liste
  // vide" likewise follows a case that stored an address.
  for (const TCas& c : cas)
  {
    TRef<IPersistanceParametresApplicatif> p = Parametres();
    TStockageInfosAdministrationADistance::Ecrire(p.get(), c.Ecrit);
    ASSERT_TRUE(p->EcrireFichier()) << c.Nom;
    const std::string texte = Lire(Chemin("ponteral.xcfg"));
    for (const auto& t : c.Presents) EXPECT_NE(texte.find(t), std::string::npos) << c.Nom << " " << t;
    for (const auto& t : c.Absents) EXPECT_EQ(texte.find(t), std::string::npos) << c.Nom << " " << t;
    TypeInfosAdministrationADistance relu;
    // A value is put in beforehand to show that reading replaces it: with TCP off, the address
    // must come back empty rather than keep "défaut".
    relu.AdresseEcoute = "défaut";
    TStockageInfosAdministrationADistance::Lire(Parametres().get(), relu);
    EXPECT_EQ(relu.Nom, c.Ecrit.Nom) << c.Nom;
    EXPECT_EQ(relu.TcpActif, c.Ecrit.TcpActif) << c.Nom;
    EXPECT_EQ(relu.AdresseEcoute, c.Ecrit.TcpActif ? c.Ecrit.AdresseEcoute : "") << c.Nom;
    // With TCP off the port is not kept either: 8093 is given to Ecrire and 0 is read back.
    EXPECT_EQ(relu.PortTcp, c.Ecrit.TcpActif ? c.Ecrit.PortTcp : 0) << c.Nom;
    ASSERT_EQ(relu.ListeIPAutorisees.size(), c.Ecrit.ListeIPAutorisees.size()) << c.Nom;
    for (std::size_t i = 0; i < relu.ListeIPAutorisees.size(); ++i)
      EXPECT_EQ(relu.ListeIPAutorisees[i].EnChaine(), c.Ecrit.ListeIPAutorisees[i].EnChaine()) << c.Nom;
  }
  // Without the node, the defaults stay.
  std::filesystem::remove(Chemin("ponteral.xcfg"));
  // The opposite of the loop above: when the file has no node at all, reading must leave the
  // caller's values untouched.
  TypeInfosAdministrationADistance d;
  d.Nom = "défaut";
  TStockageInfosAdministrationADistance::Lire(Parametres().get(), d);
  EXPECT_EQ(d.Nom, "défaut");
}

// Each call is checked before its service runs.
TEST_F(CanalAdministration, AppelsRefusesSansSessionAdministrateur)
{
  Construire();
  Gestion->Demarrer(2);
  TConsoleEssai& console = ConsoleLocale();
  ASSERT_TRUE(console.Image());
  TRef<IServiceAdministrationApplicatifServeur> appli = console.Service<IServiceAdministrationApplicatifServeur>();
  TRef<IServiceASAdministrationDistance> admin = console.Service<IServiceASAdministrationDistance>();
  ASSERT_TRUE(appli && admin);
  TypeParametresAdministrationDistance p;
  std::vector<TypeAdresseIP> liste;
  std::string message;
  // Used three times under different sessions: before any login, as user 7, then as user 1. This
  // method needs no token, so the session is found from the console's channel alone.
  const auto lireParametres = [&] { console.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, p, liste, message); };

  // Never logged in: a method without token finds no session.
  EXPECT_EQ(Message(lireParametres), RefusAnonyme);
  // Another endpoint's session: its token is refused here.
  const TGUID jetonAutre = TKVFactoryGUID::NouveauGUID();
  // The session really exists in the manager, but for a freshly drawn endpoint. The refusal
  // further down therefore comes from the mismatch with this console and not from an unknown
  // token.
  Sessions->Gestion->CreerSessionClientHttp(jetonAutre, TKVFactoryGUID::NouveauGUID(), Gestion->GetInterlocuteur().get(),
                                            DemandeModif, AutoriseModif, 0, 1, PL_Kovalin, false, "autre");
  // A user without the administration right.
  const TGUID jeton7 = Loguer(console, 7);
  // User 7 is logged in during all these cases. A method that requires a token is still refused as
  // anonymous when none is sent, while a method without token finds user 7's session and fails on
  // the right instead.
  struct TCas
  {
    const char* Nom;
    std::function<void()> Avant;
    std::function<void()> Appel;
    std::string Attendu;
  };
  const std::vector<TCas> cas = {
      {"sans jeton", [&] { Memoire->EffacerJeton(); }, [&] { console.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur); }, RefusAnonyme},
      {"jeton d'un autre interlocuteur", [&] { Memoire->AffecterJeton(jetonAutre); }, [&] { console.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur); },
       RefusAnonyme},
      {"sans le droit, avec jeton", [&] { Memoire->AffecterJeton(jeton7); }, [&] { console.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur); },
       "Droits insuffisants"},
      {"sans le droit, méthode sans jeton", [&] { Memoire->EffacerJeton(); }, lireParametres, "Droits insuffisants"},
      {"arrêt sans le droit", [&] { Memoire->AffecterJeton(jeton7); }, [&] { console.Appel(appli, &IServiceAdministrationApplicatifServeur::StopperApplication); },
       "Droits insuffisants"},
  };
  for (const TCas& c : cas)
  {
    // The token must be set just before each call, since Memoire keeps what the previous case left
    // in it.
    c.Avant();
    EXPECT_EQ(Message(c.Appel), c.Attendu) << c.Nom;
  }
  // A refused stop must not have run: the check comes before the service, not after it.
  EXPECT_EQ(Arrets, 0);
  // User 7's session is closed before user 1 logs in on the same console, so a call without token
  // cannot find the earlier session of this endpoint.
  Sessions->Gestion->FermerSessionClient(jeton7, Gestion->GetInterlocuteur().get());

  // An administrator's session serves both kinds of calls, and the stop is asked.
  const TGUID jeton1 = Loguer(console, 1);
  Memoire->AffecterJeton(jeton1);
  EXPECT_FALSE(console.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur));
  // The same read that was refused twice now succeeds without a token, through user 1's session.
  Memoire->EffacerJeton();
  EXPECT_EQ(Message(lireParametres), "(rien)");
  EXPECT_EQ(p.AdresseEcoute, "0.0.0.0");
  Memoire->AffecterJeton(jeton1);
  // The test error comes afterwards, on the loop, and does not leave it.
  console.Appel(appli, &IServiceAdministrationApplicatifServeur::GenererException);
  // The call itself returns normally. These 100 ms let the loop run the deferred error, which
  // would surface here if it escaped.
  EXPECT_NO_THROW(AttendreAvecDelai(Attente.get(), 100));
  console.Appel(appli, &IServiceAdministrationApplicatifServeur::StopperApplication);
  // The stop is waited for rather than checked at once, because it may come after the answer to
  // the console.
  EXPECT_TRUE(Attendre([&] { return Arrets == 1; }));
  // The relay's own session is current again between calls.
  EXPECT_TRUE(Sessions->Courante->GetSessionCourante()->GetIdSession().EstNul());
}

TEST_F(CanalAdministration, TcpOuvertParUneConsoleEtEnregistre)
{
  Construire();
  Gestion->SetPortTCPParDefaut(8093);
  Gestion->Demarrer(2);
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  {
    // The block ends before Consoles.clear(), so the reference to the console and its service
    // interface do not outlive the console.
    TConsoleEssai& locale = ConsoleLocale();
    ASSERT_TRUE(locale.Image());
    Memoire->AffecterJeton(Loguer(locale, 1));
    TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
    // An empty list refuses everyone; then loopback only.
    locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
    // The allowed addresses are set before the listener opens, so the remote console below is
    // accepted at its first connection. This call both opens the port and saves the settings read
    // from the file afterwards.
    locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", port);
  }
  Consoles.clear();
  const std::string texte = Lire(Chemin("ponteral.xcfg"));
  EXPECT_NE(texte.find("<PORTTCP>" + std::to_string(port) + "</PORTTCP>"), std::string::npos) << texte;
  EXPECT_NE(texte.find("<ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES>"), std::string::npos) << texte;

  TConsoleEssai& distante = Garder(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", port));
  ASSERT_TRUE(distante.Image());
  TRef<IServiceAdministrationApplicatifServeur> appli = distante.Service<IServiceAdministrationApplicatifServeur>();
  // The token left by the local console is removed first, as all consoles here share Memoire. The
  // TCP console thus starts anonymous and is checked like a local one.
  Memoire->EffacerJeton();
  EXPECT_EQ(Message([&] { distante.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur); }), RefusAnonyme);
  Memoire->AffecterJeton(Loguer(distante, 1));
  EXPECT_FALSE(distante.Appel(appli, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur));

  // Switched off: the listener closes.
  Gestion->SetParametresTCP(false, "127.0.0.1", port);
  // Switching off drops the TCP peer at once, and the flag leaves the file as well, so the next
  // start would not open it.
  EXPECT_FALSE(Gestion->InterlocuteurTCP());
  EXPECT_EQ(Lire(Chemin("ponteral.xcfg")).find("TCPACTIF"), std::string::npos);
}

TEST_F(CanalAdministration, PortTcpOccupeJournaliseEtTubeServi)
{
  if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  // The command runs in the background and its process number is kept in a file for the kill
  // further down. The 20 second limit ends it anyway if the test stops before reaching that line.
  const std::string commande =
      "timeout 20 socat TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork STDOUT >/dev/null 2>&1 & echo $! > " +
      Chemin("socat.pid");
  ASSERT_EQ(std::system(commande.c_str()), 0);
  // Each pass tries a new socket and closes it whatever the result, since a socket whose
  // connection failed is not reused. The loop ends at the first success, when the port is known to
  // be held.
  ASSERT_TRUE(Attendre([&] {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }));
  // socat keeps listening after that connection (fork): the port stays held. Started twice, the
  // second could come before the first had let the port go, on a loaded machine.
  {
    // The settings are written before the manager is built, so TCP is asked for by the file, as
    // after a restart, and not by a console.
    TypeInfosAdministrationADistance stocke;
    stocke.TcpActif = true;
    stocke.AdresseEcoute = "127.0.0.1";
    stocke.PortTcp = port;
    TRef<IPersistanceParametresApplicatif> p = Parametres();
    TStockageInfosAdministrationADistance::Ecrire(p.get(), stocke);
    ASSERT_TRUE(p->EcrireFichier());
  }
  Construire();
  // The start must not throw although the port is taken: the failure goes to the journal and the
  // rest of the channel starts.
  Gestion->Demarrer(2);
  (void)std::system(("kill $(cat " + Chemin("socat.pid") + ") 2>/dev/null").c_str());
  EXPECT_NE(JournalOperations().find("Erreur lors de l'activation de l'administration à distance : "), std::string::npos)
      << JournalOperations();
  // GetParametres reports what is in effect, while the file keeps what was asked. The two
  // therefore differ here: off for the reader, still on in the file.
  bool actif = false;
  std::string adresse, erreur;
  std::uint16_t portLu = 0;
  std::vector<TypeAdresseIP> liste;
  Gestion->GetParametres(actif, adresse, portLu, liste, erreur);
  // Asked for, not in effect: the console shows it off, with the reason.
  EXPECT_FALSE(actif);
  EXPECT_FALSE(erreur.empty());
  EXPECT_NE(Lire(Chemin("ponteral.xcfg")).find("<TCPACTIF>"), std::string::npos) << "tried again at the next start";
  // The local socket serves on.
  TConsoleEssai& locale = ConsoleLocale();
  ASSERT_TRUE(locale.Image());
  Memoire->AffecterJeton(Loguer(locale, 1));
  TypeParametresAdministrationDistance p;
  std::string message;
  locale.Appel(locale.Service<IServiceASAdministrationDistance>(), &IServiceASAdministrationDistance::GetParametresAdministration, p, liste, message);
  // The reason read by a console across the channel is the same text the manager gives directly.
  EXPECT_EQ(message, erreur);
}

// A relay started once already keeps no listening address in its file (TCP off): switched on
// by a console with the address it reads back, TCP listens on every address. A switch-on that
// fails leaves the channel off, in the file too, and says why.
TEST_F(CanalAdministration, TcpOuvertSurToutesLesAdressesApresRedemarrage)
{
  // The first manager only serves to leave the settings file of an earlier run. The assertion
  // below makes sure that this file really has no listening address, otherwise the rest would not
  // cover the intended case.
  Construire();
  Gestion->SetPortTCPParDefaut(8093);
  Gestion->Liberer();
  Gestion = nullptr;
  ASSERT_EQ(Lire(Chemin("ponteral.xcfg")).find("ADRESSEECOUTE"), std::string::npos);
  Construire();
  Gestion->SetPortTCPParDefaut(8093);
  Gestion->Demarrer(2);
  TConsoleEssai& locale = ConsoleLocale();
  ASSERT_TRUE(locale.Image());
  Memoire->AffecterJeton(Loguer(locale, 1));
  TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
  // The list is set before the switch-on, as in the earlier TCP test.
  locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  TypeParametresAdministrationDistance lu;
  std::vector<TypeAdresseIP> liste;
  std::string message;
  locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, lu, liste, message);
  EXPECT_EQ(lu.AdresseEcoute, "0.0.0.0");
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  // An empty address, as an older console may send, is every address too.
  for (const std::string& adresse : {lu.AdresseEcoute, std::string()})
  {
    // The loop's list holds copies of the strings, so refilling lu inside the loop does not change
    // the address being tried.
    SCOPED_TRACE("adresse « " + adresse + " »");
    // The second pass switches on again with the same port while the first listener is still
    // running, so it must give up its port before the new one opens.
    EXPECT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, adresse, port); }), "(rien)");
    locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, lu, liste, message);
    EXPECT_TRUE(lu.Activer);
    EXPECT_EQ(lu.AdresseEcoute, "0.0.0.0");
    EXPECT_EQ(message, "");
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bare connection is enough to show that something listens on the port; no console is set up
    // on it.
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "nothing listens on " << port;
    ::close(s);
    EXPECT_NE(Lire(Chemin("ponteral.xcfg")).find("<ADRESSEECOUTE>0.0.0.0</ADRESSEECOUTE>"), std::string::npos);
  }

  // Nor a port: the default one.
  const std::uint16_t parDefaut = PortLibre(SOCK_STREAM);
  // The default is moved to a port known to be free and different in origin from the one in use.
  // Sending port 0 must then give this new default and not keep the current port.
  Gestion->SetPortTCPParDefaut(parDefaut);
  EXPECT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "", 0); }), "(rien)");
  locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, lu, liste, message);
  EXPECT_EQ(lu.PortTCP, parDefaut);
  EXPECT_TRUE(lu.Activer);

  // The failure reaches the console as an exception, and the same text must be found in the
  // message read back and in the journal.
  const std::string refus = Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "999.1.1.1", port); });
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the text and leaves the remainder free.
  EXPECT_EQ(refus.rfind("Adresse invalide", 0), 0u) << refus;
  locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, lu, liste, message);
  // The listener was running before this call. A failed change does not fall back on the previous
  // address: the channel ends up off.
  EXPECT_FALSE(lu.Activer);
  EXPECT_EQ(message, refus);
  EXPECT_EQ(Lire(Chemin("ponteral.xcfg")).find("TCPACTIF"), std::string::npos) << "off in the file too";
  EXPECT_NE(JournalOperations().find("Erreur lors de l'activation de l'administration à distance : " + refus), std::string::npos)
      << JournalOperations();
}

TEST_F(CanalAdministration, InscriptionPuisAnnonceAuxConsoles)
{
  // The relay was 0.9 on this machine and is now 1.0; a console of each version listens,
  // or only the new one (the old pipe then has nobody: that announce ends without stopping
  // the other).
  for (const bool ancienneEcoute : {true, false})
  {
    SCOPED_TRACE(ancienneEcoute ? "deux consoles" : "nouvelle console seule");
    // Each pass has its own list folder. With a shared one, the second pass would start from the
    // entry that the first left as 1.0.
    DossierListe = ancienneEcoute ? "liste1" : "liste2";
    // This short run as 0.9 records the relay's entry in the list; it is released so that the 1.0
    // manager finds it as the previous version.
    Construire(TypeVersion{0, 9, 0, 0});
    Gestion->Demarrer(1);
    Gestion->Liberer();
    Gestion = nullptr;
    Construire();
    // The listeners must exist before the start below, because the announce is sent from there and
    // would find nobody otherwise.
    TEcouteDeclaration nouvelle(Attente.get(), Gestion->NomTubeDeclaration(TypeVersion{1, 0, 0, 0}));
    std::unique_ptr<TEcouteDeclaration> ancienne;
    if (ancienneEcoute) ancienne = std::make_unique<TEcouteDeclaration>(Attente.get(), Gestion->NomTubeDeclaration(TypeVersion{0, 9, 0, 0}));

    Gestion->Demarrer(1 | 4);
    EXPECT_EQ(Gestion->AncienneVersion(), (TypeVersion{0, 9, 0, 0}));
    // The old version's listener is required only in the first pass; in the second, ancienne is
    // null and the new one alone decides.
    EXPECT_TRUE(Attendre([&] { return nouvelle.Service->Appels >= 1 && (!ancienne || ancienne->Service->Appels >= 1); }));
    // A further 200 ms gives a repeated announce time to arrive, so that the exact counts below
    // mean once and not merely at least once.
    AttendreAvecDelai(Attente.get(), 200);
    EXPECT_EQ(nouvelle.Service->Appels, 1);
    if (ancienne)
    {
      EXPECT_EQ(ancienne->Service->Appels, 1);
    }
    // This matters most in the second pass, where nobody answers on the old version's pipe: that
    // must not be journaled as a failed launch.
    EXPECT_EQ(JournalOperations().find("Echec lancement"), std::string::npos);

    const std::string fichier = Chemin(DossierListe + "/ListeServeursAdministrables.xml");
    // xmllint returns 0 only for well-formed XML, so this also needs the tool to be installed.
    EXPECT_EQ(std::system(("xmllint --noout '" + fichier + "'").c_str()), 0);
    EXPECT_NE(Lire(fichier).find("PonteralEssai"), std::string::npos);
    Gestion->Liberer();
    Gestion = nullptr;
  }
}

TEST_F(CanalAdministration, NouveauxLibellesEnregistresEtAnnoncesAuxConsoles)
{
  Construire();
  Gestion->Demarrer(2 | 1);
  // B never logs in: its channel is not enciphered, and it still hears.
  TConsoleEssai& a = ConsoleLocale();
  TConsoleEssai& b = ConsoleLocale();
  ASSERT_TRUE(a.Image() && b.Image());
  auto ecoute = NouveauRef<TEcouteLibelles>();
  // The subscription is made on B's side of the channel, so what ecoute receives has crossed from
  // the relay to a console that did not make the change.
  b.Notifications().InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Abonner(
      static_cast<INotifieurCSAdministrationApplicatifServeur*>(ecoute.get()), false);
  Memoire->AffecterJeton(Loguer(a, 1));
  a.Appel(a.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::AffecterLibelles, "Relais B", "Salle 12");
  EXPECT_TRUE(Attendre([&] { return !ecoute->Recus.empty(); }));
  // Comparing the whole list also requires that a single notification has come by now.
  EXPECT_EQ(ecoute->Recus, std::vector<std::string>{"Relais B|Salle 12"});
  EXPECT_NE(Lire(Chemin("ponteral.xcfg")).find("<NOM>Relais B</NOM>"), std::string::npos);
  // The labels are kept in two places, the relay's settings and the list of administrable servers,
  // and both must follow the change.
  EXPECT_NE(Lire(Chemin("liste/ListeServeursAdministrables.xml")).find("<NOM>Relais B</NOM>"), std::string::npos);
  // The listener is local to the test while the console lasts until TearDown, so it is
  // unsubscribed before it goes out of scope.
  b.Notifications().InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Desabonner(
      static_cast<INotifieurCSAdministrationApplicatifServeur*>(ecoute.get()));
}

// The port the relay applies at start when none is stored, and the reset that counts from
// the next start.
TEST_F(CanalAdministration, PortParDefautEtReinitialisation)
{
  Construire();
  bool actif = false;
  std::string adresse, erreur;
  std::uint16_t port = 0;
  std::vector<TypeAdresseIP> liste;
  // No port is stored yet, so the default also becomes the current port. The second call finds
  // 8093 already set and only replaces the default kept for a later reset.
  Gestion->SetPortTCPParDefaut(8093);
  Gestion->GetParametres(actif, adresse, port, liste, erreur);
  EXPECT_EQ(port, 8093);
  // A port already set stays; only the default changes.
  Gestion->SetPortTCPParDefaut(9000);
  Gestion->GetParametres(actif, adresse, port, liste, erreur);
  EXPECT_EQ(port, 8093);
  const std::uint16_t libre = PortLibre(SOCK_STREAM);
  Gestion->SetParametresTCP(true, "127.0.0.1", libre);
  ASSERT_TRUE(Gestion->InterlocuteurTCP());
  // Reset: saved inactive with the default port, the listener left running.
  Gestion->InitialiserParametres();
  Gestion->GetParametres(actif, adresse, port, liste, erreur);
  EXPECT_FALSE(actif);
  // The reset takes the latest default, 9000, and neither the earlier 8093 nor the free port the
  // listener was opened on.
  EXPECT_EQ(port, 9000);
  // Settings and listener differ on purpose after a reset: the settings read inactive while the
  // TCP peer still exists.
  EXPECT_TRUE(Gestion->InterlocuteurTCP());
  EXPECT_EQ(Lire(Chemin("ponteral.xcfg")).find("TCPACTIF"), std::string::npos);
}

// A change whose settings file cannot be written says so instead of being lost at the
// next start.
TEST_F(CanalAdministration, ParametresNonEnregistresSignales)
{
  // A regular file takes the place of the folder, so a settings file under "bloque/" cannot be
  // created there. This holds even for a user whom folder permissions would not stop.
  Ecrire(Chemin("bloque"), "un fichier, pas un dossier");
  Construire();
  Gestion->Liberer();
  Gestion = nullptr;
  // The collaborators are gathered by hand because Construire would use the writable settings
  // path. No console connects in this test, so the plain manager type is enough and the journal,
  // the session accessor and the stop are left out.
  TypeCollaborateursAdministrationADistance c;
  c.InformationApplication =
      NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE, SEN_Aucune);
  c.Attente = Attente;
  c.Persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("bloque/ponteral.xcfg"), nullptr, "1.0");
  c.ParametresServicesNT = NouveauRef<TParametresServiceEssai>();
  c.IdComposant = "ADMINZORORO";
  c.GestionSessions = TRef<IGestionSessionsUtilisateurs>(Sessions->Gestion.get());
  c.DossierJournaux = Chemin("Journaux");
  c.DossierListeServeurs = Chemin("liste");
  Gestion = TGestionAdministrationADistance::Creer<TGestionAdministrationADistance>(std::move(c));
  // Both setters must report the failed write to their caller, each by its own exception, and not
  // only the first one.
  EXPECT_EQ(Message([&] { Gestion->SetListeIPAutorisees({TypeAdresseIP("10.0.0.1")}); }),
            "Les paramètres d'administration à distance n'ont pas pu être enregistrés.");
  EXPECT_EQ(Message([&] { Gestion->AffecterLibelles("Relais", ""); }),
            "Les paramètres d'administration à distance n'ont pas pu être enregistrés.");
}

// With a user base, the channel serves its user-management service under the same check.
TEST_F(CanalAdministration, GestionUtilisateursServieSousLeMemeControle)
{
  auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr, nullptr,
                                                               PKV_MIRELTO, 0);
  auto base = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), nullptr, nullptr,
                                                   nullptr, std::string(), false);
  base->InstancierBase();
  // The base must be ready and set before Construire, which hands it to the manager. Without it,
  // the channel would have no user base to manage.
  BaseUtilisateurs = TRef<IGestionBaseUtilisateurs>(base.get());
  Construire();
  Gestion->Demarrer(2);
  TConsoleEssai& console = ConsoleLocale();
  TRef<IServiceASGestionUtilisateurs> utilisateurs = console.Service<IServiceASGestionUtilisateurs>();
  ASSERT_TRUE(utilisateurs);
  std::int32_t taille = 0;
  TypeOptionsGenerationMotDePasse options;
  // The same call is made as user 7 and then as user 1; only the token changes between the two
  // checks.
  const auto lire = [&] { console.Appel(utilisateurs, &IServiceASGestionUtilisateurs::RecupererOptionsGenerationMotDePasse, taille, options); };

  Memoire->AffecterJeton(Loguer(console, 7));
  EXPECT_EQ(Message(lire), "Droits insuffisants");
  Memoire->AffecterJeton(Loguer(console, 1));
  EXPECT_EQ(Message(lire), "(rien)");
  EXPECT_EQ(taille, 10);
  // The option set is compared as one number, which checks its whole content at once.
  EXPECT_EQ(TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(options), 11u);
  // Released from the outside in: consoles first, then the manager that uses the base, and the
  // base last.
  Consoles.clear();
  Gestion->Liberer();
  Gestion = nullptr;
  base->LibererBase();
}

// An update client that keeps what it is given: facade and low-level client in one.
class TClientSvcMajEssai : public TObjetInterfacable, public virtual IClientSvcMaj, public virtual IClientBasNiveauSvcMaj
{
public:
  // One object answers for both interfaces, which is why GetClientBasNiveau can return itself and
  // Demandes sees the requests made through either.
  KV_INTERFACES(IClientSvcMaj, IClientBasNiveauSvcMaj)
  using Heritee = TObjetInterfacable;
  TClientSvcMajEssai() : TObjetInterfacable(true) {}
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>&, std::int32_t) override { return nullptr; }
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }
  bool GetConnecte() override { return true; }
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> F) override { RendrePlusTard(F, true); }
  TypeParamClientSvcMaj GetParam() override { return Param; }
  // The parameters are kept as received, so a test can compare them with what a console sent.
  void SetParam(const TypeParamClientSvcMaj& A) override { Param = A; }
  TRef<IInformationApplication> GetInformationApplication() override { return nullptr; }
  TypeVersion GetMeilleureVersion() override { return {2, 5, 0, 0}; }
  void SetMeilleureVersion(const TypeVersion&) override {}
  void Demarrer() override {}
  void AttendreConnexionServiceMaj(TFinSvcMajSimple F) override { PosterCompletionAppel([F] { F(nullptr); }); }
  void LancerMiseAJour(TFinSvcMaj<bool> F) override { RendrePlusTard(F, false); }
  // Nothing is scheduled: the version is cleared and false is returned, and the other out
  // parameters keep the caller's values.
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion& V, std::int32_t&, TypeNatureDelaiAvantMaj&) override
  {
    V = TypeVersion();
    return false;
  }
  // Plain pointers, not owned. Tests raise update events through them, so a subscriber must remove
  // itself before it disappears.
  void AjouterAbonne(IAbonneClientSvcMaj* A) override { Abonnes.push_back(A); }
  void RetirerAbonne(IAbonneClientSvcMaj* A) override { std::erase(Abonnes, A); }
  TRef<IClientBasNiveauSvcMaj> GetClientBasNiveau() override { return TRef<IClientBasNiveauSvcMaj>(this); }
  bool GetModeMaj() override { return false; }
  bool GetMajEnAttente() override { return false; }
  void SetMajEnAttente(bool) override {}
  bool GetArretPourMajDemande() override { return false; }
  // Each answers on a later turn, as the update service's answer would.
  void ChercherDerniereVersion(bool, TFinSvcMaj<TypeVersion> F) override { RendrePlusTard(F, TypeVersion{2, 6, 0, 0}); }
  void VersionDisponible(const TypeVersion&, TFinSvcMaj<bool> F) override { RendrePlusTard(F, false); }
  void TelechargerVersion(const TypeVersion& A, TFinSvcMajSimple F) override
  {
    // The request is recorded at the call, before its completion is posted. An empty Demandes thus
    // proves that a refused call never reached the client.
    Demandes.push_back("telecharger " + A.EnChaine("."));
    PosterCompletionAppel([F] { F(nullptr); });
  }
  void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> F) override { RendrePlusTard(F, 0); }
  void InstallerVersion(const TypeVersion& A, TFinSvcMajSimple F) override
  {
    Demandes.push_back("installer " + A.EnChaine("."));
    PosterCompletionAppel([F] { F(nullptr); });
  }
  void DroitDEcrireDans(const std::string&, TFinSvcMaj<bool> F) override { RendrePlusTard(F, true); }
  void GetJournal(const std::vector<std::string>&, std::int32_t, TFinSvcMaj<std::string> F) override
  {
    RendrePlusTard(F, std::string("<Journal/>"));
  }
  void InstallerVersionAEchoue(const TypeVersion&, std::int32_t, TFinSvcMaj<bool> F) override { RendrePlusTard(F, false); }
  void LaVersionEstInstallee(const TypeVersion&, TFinSvcMaj<std::string> F) override { RendrePlusTard(F, std::string()); }
  void InstallerVersionMajeure(const TypeVersion&, TFinSvcMaj<std::string> F) override { RendrePlusTard(F, std::string()); }
  // A refusal with a reason, so that the returned value and the out parameter are both seen to
  // cross the channel.
  bool ArretPossible(std::string& R) override
  {
    R = "occupé";
    return false;
  }
  TypeParamClientSvcMaj Param;
  std::vector<IAbonneClientSvcMaj*> Abonnes;
  std::vector<std::string> Demandes;

private:
  // The value is converted to T before being stored in the posted closure, which then owns it. The
  // completion can therefore run on a later turn, after the caller's variables are gone.
  template <class T, class V>
  static void RendrePlusTard(TFinSvcMaj<T> AFin, V AValeur)
  {
    PosterCompletionAppel([AFin, v = T(std::move(AValeur))] { AFin(v, nullptr); });
  }
};

// What a console hears of the relay's updates.
class TEcouteMaj : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
public:
  KV_INTERFACES(IAbonneClientSvcMaj)
  using Heritee = TObjetInterfacable;
  TEcouteMaj() : TObjetInterfacable(true) {}
  void SurArretPourMaj() override { Recus.push_back("arret"); }
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion& V, std::int32_t S,
                        TypeNatureDelaiAvantMaj N) override
  {
    Recus.push_back("programmee " + V.EnChaine(".") + " " + std::to_string(S) + " " + std::to_string(int(N)));
  }
  void SurMajAnnulee() override { Recus.push_back("annulee"); }
  std::vector<std::string> Recus;
};

TEST_F(CanalAdministration, ConfigurationDesMisesAJourSousLeDroitEtEvenementsAuxConsoles)
{
  auto client = NouveauRef<TClientSvcMajEssai>();
  // Set before Construire, since the manager subscribes to the client while it is being built, as
  // the next check shows.
  ClientSvcMaj = TRef<IClientSvcMaj>(client.get());
  Construire();
  ASSERT_EQ(client->Abonnes.size(), 1u) << "the manager hears the update events";
  Gestion->Demarrer(2 | 1);
  TConsoleEssai& console = ConsoleLocale();
  TConsoleEssai& autre = ConsoleLocale();
  TRef<IServiceASConfigMaj> config = console.Service<IServiceASConfigMaj>();
  ASSERT_TRUE(config);
  TypeParamClientSvcMaj p;
  bool connecte = false;
  TypeVersion meilleure;
  const auto lire = [&] { console.Appel(config, &IServiceASConfigMaj::GetInformations, p, connecte, meilleure); };

  // Every method needs the administration right.
  Memoire->AffecterJeton(Loguer(console, 7));
  EXPECT_EQ(Message(lire), "Droits insuffisants");
  EXPECT_EQ(Message([&] { console.Appel(config, &IServiceASConfigMaj::InstallerVersion, TypeVersion{2, 6, 0, 0}); }), "Droits insuffisants");
  // The right is checked before the service acts, so the refused installation left no request
  // behind.
  EXPECT_TRUE(client->Demandes.empty());

  Memoire->AffecterJeton(Loguer(console, 1));
  EXPECT_EQ(Message(lire), "(rien)");
  EXPECT_TRUE(connecte);
  EXPECT_EQ(meilleure, (TypeVersion{2, 5, 0, 0}));
  // The record just read is changed and sent back, as a console would do when editing one setting
  // among others.
  p.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique};
  p.HeureMaj = 75;
  console.Appel(config, &IServiceASConfigMaj::SetParam, p);
  EXPECT_EQ(client->Param.HeureMaj, 75);
  TypeVersion derniere;
  console.Appel(config, &IServiceASConfigMaj::ChercherDerniereVersionEx, true, derniere);
  EXPECT_EQ(derniere, (TypeVersion{2, 6, 0, 0}));
  console.Appel(config, &IServiceASConfigMaj::InstallerVersion, derniere);
  // Exactly one request is expected: installing from the console does not add a download request
  // of its own.
  EXPECT_EQ(client->Demandes, std::vector<std::string>{"installer 2.6.0.0"});
  std::string raison;
  // Here false is an ordinary answer with its reason, not an error thrown at the caller.
  EXPECT_FALSE(console.Appel(config, &IServiceASConfigMaj::ArretPossiblePourDemandeMaj, raison));
  EXPECT_EQ(raison, "occupé");
  const std::vector<std::string> categories{"MAJ"};
  EXPECT_EQ(console.Appel(config, &IServiceASConfigMaj::GetJournal, categories, 0), "<Journal/>");

  // The update events reach the consoles, logged in or not.
  auto ecoute = NouveauRef<TEcouteMaj>();
  auto ecouteAutre = NouveauRef<TEcouteMaj>();
  console.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(ecoute.get()), false);
  autre.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(ecouteAutre.get()), false);
  // The events are raised on the client's only subscriber, the manager, which passes them on to
  // the consoles. The second console never logged in and must receive the same three.
  client->Abonnes[0]->SurMajProgrammee(PKV_MIRELTO, GAI_Zororo, {2, 6, 0, 0}, 280, ndmDelaiCourt);
  client->Abonnes[0]->SurMajAnnulee();
  client->Abonnes[0]->SurArretPourMaj();
  const std::vector<std::string> attendus{"programmee 2.6.0.0 280 1", "annulee", "arret"};
  // The wait ends when both consoles have three events; the comparisons that follow then check
  // their content and order.
  EXPECT_TRUE(Attendre([&] { return ecoute->Recus.size() == 3 && ecouteAutre->Recus.size() == 3; }));
  EXPECT_EQ(ecoute->Recus, attendus);
  EXPECT_EQ(ecouteAutre->Recus, attendus);
  // The stop is the update's: systemd leaves the restart to the update service.
  EXPECT_EQ(TSingletonServiceNTKovalin::RaisonArret(), RA_MiseAJour);
  // The stop reason belongs to the process and would otherwise remain set for the tests that
  // follow.
  TSingletonServiceNTKovalin::SignalerRaisonArret(RA_NonSpecifiee);
  console.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(ecoute.get()));
  autre.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(ecouteAutre.get()));
  // Released here rather than in TearDown, because the check on the client's subscribers must come
  // after the release and while client still exists.
  Consoles.clear();
  Gestion->Liberer();
  EXPECT_TRUE(client->Abonnes.empty()) << "the manager leaves the update client when released";
  Gestion = nullptr;
}

namespace
{
class TEcouteMessages : public TObjetInterfacable, public virtual INotificationMessagesServeur
{
public:
  KV_INTERFACES(INotificationMessagesServeur)
  using Heritee = TObjetInterfacable;
  TEcouteMessages() : TObjetInterfacable(true) {}
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    // The format flag is written as text, so a message whose flag was lost on the way would
    // compare differently.
    Recus.push_back(AMessage + "|" + ATitre + (AFormatHTML ? "|html" : "|texte"));
  }
  std::vector<std::string> Recus;
};
}  // namespace

// The relay stopping for an update: consoles over TCP hear it as the local socket's do.
TEST_F(CanalAdministration, ArretPourMajAnnonceAuxConsolesDuTubeEtDeTcp)
{
  auto client = NouveauRef<TClientSvcMajEssai>();
  ClientSvcMaj = TRef<IClientSvcMaj>(client.get());
  Construire();
  ASSERT_EQ(client->Abonnes.size(), 1u);
  Gestion->Demarrer(2);
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  // The loopback address is allowed before the listener opens, since an empty list would refuse
  // the TCP console.
  Gestion->SetListeIPAutorisees({TypeAdresseIP("127.0.0.1")});
  Gestion->SetParametresTCP(true, "127.0.0.1", port);
  TConsoleEssai& locale = ConsoleLocale();
  TConsoleEssai& distante = Garder(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", port));
  ASSERT_TRUE(locale.Image() && distante.Image());
  auto ecouteLocale = NouveauRef<TEcouteMaj>();
  auto ecouteDistante = NouveauRef<TEcouteMaj>();
  locale.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(ecouteLocale.get()), false);
  distante.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(ecouteDistante.get()),
                                                                      false);
  // One event raised on the manager must reach both transports; the two consoles here have no
  // session.
  client->Abonnes[0]->SurArretPourMaj();
  EXPECT_TRUE(Attendre([&] { return !ecouteLocale->Recus.empty() && !ecouteDistante->Recus.empty(); }));
  EXPECT_EQ(ecouteLocale->Recus, std::vector<std::string>{"arret"});
  EXPECT_EQ(ecouteDistante->Recus, std::vector<std::string>{"arret"});
  EXPECT_EQ(TSingletonServiceNTKovalin::RaisonArret(), RA_MiseAJour);
  // Put back to its neutral value, as the reason outlives this manager.
  TSingletonServiceNTKovalin::SignalerRaisonArret(RA_NonSpecifiee);
  locale.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(ecouteLocale.get()));
  distante.Notifications().InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(ecouteDistante.get()));
  // The consoles go before the manager is released, and both before client, which the manager
  // unsubscribes from.
  Consoles.clear();
  Gestion->Liberer();
  Gestion = nullptr;
}

// A server message reaches every console, on the local socket and over TCP, logged in or
// not; released, the manager no longer hears the messages.
TEST_F(CanalAdministration, MessagesServeurAuxConsolesDuTubeEtDeTcp)
{
  MessagesServeur = CreerInvocateurMultiple(DescriptionService(TypeInfo<INotificationMessagesServeur>()).get(), geiAbandonner);
  Construire();
  // The manager subscribes when it is built, before any start, so messages find it as soon as
  // Construire returns.
  ASSERT_EQ(MessagesServeur->NombreAbonnes(), 1);
  Gestion->Demarrer(2);
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  Gestion->SetListeIPAutorisees({TypeAdresseIP("127.0.0.1")});
  Gestion->SetParametresTCP(true, "127.0.0.1", port);
  TConsoleEssai& locale = ConsoleLocale();
  TConsoleEssai& distante = Garder(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", port));
  ASSERT_TRUE(locale.Image() && distante.Image());
  auto ecouteLocale = NouveauRef<TEcouteMessages>();
  auto ecouteDistante = NouveauRef<TEcouteMessages>();
  locale.Notifications().InvocateurDe<INotificationMessagesServeur>().Abonner(
      static_cast<INotificationMessagesServeur*>(ecouteLocale.get()), false);
  distante.Notifications().InvocateurDe<INotificationMessagesServeur>().Abonner(
      static_cast<INotificationMessagesServeur*>(ecouteDistante.get()), false);
  // The call is made on the trigger of the multiple invoker, which passes it to its subscribers.
  // The manager is the only one, and it relays the message to its consoles.
  Supports<INotificationMessagesServeur>(MessagesServeur->GetDeclencheur())->SurAjoutMessage("Lien refusé", "Titre", true);
  EXPECT_TRUE(Attendre([&] { return !ecouteLocale->Recus.empty() && !ecouteDistante->Recus.empty(); }));
  EXPECT_EQ(ecouteLocale->Recus, std::vector<std::string>{"Lien refusé|Titre|html"});
  EXPECT_EQ(ecouteDistante->Recus, std::vector<std::string>{"Lien refusé|Titre|html"});
  locale.Notifications().InvocateurDe<INotificationMessagesServeur>().Desabonner(
      static_cast<INotificationMessagesServeur*>(ecouteLocale.get()));
  distante.Notifications().InvocateurDe<INotificationMessagesServeur>().Desabonner(
      static_cast<INotificationMessagesServeur*>(ecouteDistante.get()));
  Consoles.clear();
  Gestion->Liberer();
  // The count must be back to 0 while MessagesServeur is still held by the fixture; otherwise the
  // message sent below would reach a released manager.
  EXPECT_EQ(MessagesServeur->NombreAbonnes(), 0);
  Gestion = nullptr;
  // Nobody left to hear: nothing happens.
  Supports<INotificationMessagesServeur>(MessagesServeur->GetDeclencheur())->SurAjoutMessage("Après", "", false);
}

// The console login over a real local socket and TCP in one process: test consoles run
// the challenge dialogue against a users table, with the console-login blacklisting and a
// clock that can be moved forward.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "framework/application/Traduction.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/security/QuiDroits.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/FiltreSocketsParAdresseIp.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/ServiceASAuthentification.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "relay/security/JetonsLogin.h"
#include "relay/security/SecretAuthentification.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/relay/security/JournalEvenementsEssai.h"
#include "tests/framework/security/Sessions.h"
#include "tests/relay/users/TablesUtilisateurs.h"
#include "tools/ConsoleEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/LoginConsoleEssai.h"

using namespace essai;

namespace
{
const std::string RefusProtocole = "Vous n'êtes plus autorisé à demander à vous authentifier, veuillez vous déconnecter.";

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

class ServiceASAuthentification : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleAsio();
    DefinirBouclePrincipale(Boucle.get());
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Sessions = std::make_unique<TSessions>();
    Sessions->Gestion->CreerSessionApplicative();
    Jetons = NouveauRef<TGestionJetonsLogin>(Sessions->Deconnexions.get());
    Journal = NouveauRef<TJournalEvenementsEssai>();
    Blacklistage = NouveauRef<TBlacklistageAdminServeur>(Journal.get(), Chemin("Journaux"), [this] { return Maintenant(); });
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(Memoire.get()));
    Tables = std::make_unique<tbu::TTablesUtilisateurs>();
    Information = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 2, 0, 0}, win64,
                                                      FRANCE, SEN_Aucune);
  }
  void TearDown() override
  {
    Consoles.clear();
    for (auto& i : {Tube, Tcp})
      if (i)
      {
        i->GetListeProxies().Vider();
        i->Connecter(false);
        i->SetRoutable(false);
      }
    Tube = nullptr;
    Tcp = nullptr;
    Fabrique = nullptr;
    Jetons = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    Memoire = nullptr;
    Sessions.reset();
    Blacklistage = nullptr;
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  std::int64_t Maintenant() const { return TickCountActuel() + Decalage; }

  // A user of the table; an empty password leaves the secret without one.
  std::uint32_t Utilisateur(const std::string& ALogin, const std::string& AMotDePasse, bool ASuperAdministrateur,
                            bool AConnexionInterdite = false)
  {
    TypeUtilisateur u;
    Tables->Utilisateurs.Defaut(u);
    u.Nom = ALogin;
    if (AMotDePasse.empty())
      u.SecretAuthentification.Login = TypeLoginChiffre::Create(ALogin);
    else
      u.SecretAuthentification.Convertir(TypeLoginChiffre::Create(ALogin), TypeMotDePasseChiffre::Create(AMotDePasse), false, false,
                                         TDateTime(), 7);
    if (ASuperAdministrateur) u.FonctionsUtilisateur.Inclure(FU_SuperAdministrateur);
    if (AConnexionInterdite) u.CaracteristiquesUtilisateur.Inclure(CU_ConnexionInterdite);
    return Tables->Utilisateurs.CreerArticle(u);
  }
  std::uint32_t IdentDe(std::uint32_t ANumero) { return Tables->Utilisateurs.Utilisateur(ANumero).Ident; }

  void Construire(TBytes ACleReponse = {})
  {
    Fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(2048u, Attente.get(), NouveauRef<TTimeoutInterlocuteur>().get());
    NomTube = "\\\\.\\pipe\\Kovalin\\essai\\login";
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, 0u, 255u, 0x10000u, 0x10000u, 50u,
                                                              "D:(D;;GA;;;NU)(A;;GA;;;WD)");
    const TGUID id = TKVFactoryGUID::NouveauGUID();
    Tube = NouveauRef<TInterlocuteurServiceCommunication>(
        0x100, NouveauRef<TConnecteurServiceCommunication>(point.get(), Attente.get(), Fabrique.get(), 14).get(), nullptr, true, id);
    Port = PortLibre(SOCK_STREAM);
    auto filtre = NouveauRef<TFiltreSocketsParAdresseIp>(AF_INET);
    filtre->DefinirAdressesAutorisees({TypeAdresseIP("127.0.0.0/8")});
    auto pointTcp = NouveauRef<TPointDAttacheServeurSockets>(
        ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(Port)), filtre.get(), 0x7FFFFFFF);
    Tcp = NouveauRef<TInterlocuteurServiceCommunication>(
        0x200, NouveauRef<TConnecteurServiceCommunication>(pointTcp.get(), Attente.get(), Fabrique.get(), 14).get(), nullptr, true,
        id);
    TRef<IGestionDonneesAnnexes> annexes(
        NouveauRef<TGestionDonneesAnnexesComposee>(
            TypeGestionsDonneesAnnexes{
                TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesPreferencesLinguistiques>().get()),
                TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesJetonsLogin>(Sessions->Gestion.get()).get())})
            .get());
    const auto interlocuteurs = [this] {
      return std::vector<TRef<IInterlocuteur>>{TRef<IInterlocuteur>(Tube.get()), TRef<IInterlocuteur>(Tcp.get())};
    };
    TypeCollaborateursAuthentificationConsole c;
    c.Interlocuteurs = interlocuteurs;
    c.GestionJetons = TRef<IGestionJetonsLogin>(Jetons.get());
    if (!SansBlacklistage) c.Blacklistage = TRef<IBlacklistageAdminServeur>(Blacklistage.get());
    c.Journal = TRef<IAdminJournalEvenement>(Journal.get());
    c.BaseEnChargement = [this] { return EnChargement; };
    c.GestionSessions = TRef<IGestionSessionsUtilisateurs>(Sessions->Gestion.get());
    c.TableUtilisateurs = [this] { return &Tables->Utilisateurs; };
    c.CleReponse = std::move(ACleReponse);
    c.Horloge = [this] { return Maintenant(); };
    Service = CreerServiceInvocable<TServiceASAuthentification>(&Tube->GetListeProxies(), std::move(c));
    CreerServiceInvocable<TServiceASAuthentificationAsync>(&Tube->GetListeProxies(), interlocuteurs,
                                                           static_cast<IGestionSessionsUtilisateurs*>(Sessions->Gestion.get()));
    for (const auto& p : Tube->GetListeProxies().TableauProxies(0xFFFFFFFFu)) Tcp->GetListeProxies().AjouterProxy(p.get());
    for (auto& i : {Tube, Tcp})
    {
      i->SetGestionDonneesAnnexes(annexes.get());
      i->Connecter(true);
    }
  }
  // ASource: the loopback address a TCP console calls from (empty: 127.0.0.1).
  TConsoleEssai& Console(bool ATcp, const std::string& APoste = "poste1", const std::string& ASource = {})
  {
    TPosteEssai poste(APoste);
    TRef<IDOMDocument> document = TUtilitaireInfoProtection::ConstruireInfoStd(Information.get(), poste);
    Consoles.push_back(ATcp ? TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", Port, document.get(), ASource)
                            : TConsoleEssai::SurTube(Attente.get(), NomTube, document.get()));
    EXPECT_TRUE(Consoles.back()->Connecter());
    return *Consoles.back();
  }
  TConsoleEssai& ConsoleAnonyme()
  {
    Consoles.push_back(TConsoleEssai::SurTube(Attente.get(), NomTube));
    EXPECT_TRUE(Consoles.back()->Connecter());
    return *Consoles.back();
  }
  TRef<IServiceASAuthentification> Auth(TConsoleEssai& AConsole) { return AConsole.Service<IServiceASAuthentification>(); }
  // The sessions the consoles opened, by ident.
  std::vector<std::uint32_t> IdentsSessionsConsoles()
  {
    std::vector<std::uint32_t> r;
    for (const auto& s : Sessions->Gestion->GetSessions(GenresSession({gsClientExecutable}))) r.push_back(s->GetQui()->GetIdent());
    return r;
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TSessions> Sessions;
  TRef<TGestionJetonsLogin> Jetons;
  TRef<TJournalEvenementsEssai> Journal;
  TRef<TBlacklistageAdminServeur> Blacklistage;
  TRef<TMemorisationJetonLogin> Memoire;
  std::unique_ptr<tbu::TTablesUtilisateurs> Tables;
  TRef<TInformationApplication> Information;
  TRef<TFabriqueInvocateursInterlocuteurs> Fabrique;
  TRef<TInterlocuteurServiceCommunication> Tube, Tcp;
  TRef<TServiceASAuthentification> Service;
  std::string NomTube;
  std::uint16_t Port = 0;
  std::int64_t Decalage = 0;
  // Read by Construire: a service without the console-login blacklisting (only the
  // accounts' counts then limit guesses); the base awaited from the main server.
  bool SansBlacklistage = false;
  bool EnChargement = false;
  std::vector<std::unique_ptr<TConsoleEssai>> Consoles;
};

// One identification of ALogin on a new block: the block it gives back and the answer.
struct TIdentification
{
  TBytes Bloc;
  TypeReponseIdentificationUtilisateur Reponse;
};
TIdentification Identifier(TConsoleEssai& AConsole, const std::string& ALogin)
{
  TIdentification r;
  TRef<IServiceASAuthentification> service = AConsole.Service<IServiceASAuthentification>();
  r.Bloc = AConsole.Appel(service, &IServiceASAuthentification::InitialiserLogin);
  r.Reponse = AConsole.Appel(service, &IServiceASAuthentification::IdentifierUtilisateur, r.Bloc,
                             CreerChiffreurDefiIdentification(TypeLoginChiffre::Create(ALogin))->Chiffrer(r.Bloc));
  return r;
}
// The authentication answer for AMotDePasse on the identified block.
TBytes ReponseAuthentification(const std::string& ALogin, const std::string& AMotDePasse, const TIdentification& AIdentification)
{
  const TypeMotDePasseChiffre empreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(
      TypeMotDePasseChiffre::Create(AMotDePasse), TypeMotDePasseChiffre::CreateHexa(AIdentification.Reponse.AleaPourEmpreinteMotDePasse),
      !AIdentification.Reponse.ModeComparaisonMotDePasse.EstVide());
  return CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create(ALogin), AIdentification.Reponse.ModeComparaisonLogin, empreinte)
      ->Chiffrer(AIdentification.Bloc);
}
std::string Sel(const TypeReponseIdentificationUtilisateur& AReponse)
{
  return TypeMotDePasseChiffre::CreateHexa(AReponse.AleaPourEmpreinteMotDePasse).Valeur();
}
}  // namespace

TEST(ReponseAuthentificationEnBytes, DispositionEtRelecture)
{
  const TypeReponseAuthentificationASUtilisateur r{0x01020304u, true, TBytes{9, 8, 7}};
  const TBytes octets = ReponseAuthentificationEnBytes(r);
  EXPECT_EQ(octets, (TBytes{4, 3, 2, 1, 1, 9, 8, 7}));
  TypeReponseAuthentificationASUtilisateur lu;
  ASSERT_TRUE(LireReponseAuthentificationEnBytes(octets, lu));
  EXPECT_EQ(lu.IdentUtilisateur, r.IdentUtilisateur);
  EXPECT_TRUE(lu.NecessiteCreationSuperAdministrateur);
  EXPECT_EQ(lu.SecretChiffrement, r.SecretChiffrement);
  for (const TBytes& mauvais : {TBytes{1, 2, 3, 4}, TBytes{1, 2, 3, 4, 2}})
    EXPECT_FALSE(LireReponseAuthentificationEnBytes(mauvais, lu));
}

// The whole dialogue with a super-administrator's password gives a token, its session for
// the console's endpoint, and an enciphered channel the following calls go through.
TEST_F(ServiceASAuthentification, LoginParDefiDonneJetonEtSession)
{
  Utilisateur("autre", "x", false);
  const std::uint32_t admin = Utilisateur("Admin", "Secret1", true);
  Construire();
  for (bool tcp : {false, true})
  {
    TConsoleEssai& console = Console(tcp);
    TBytes bloc;
    // A super-administrator has a password: the dialogue is necessary.
    EXPECT_TRUE(console.Appel(Auth(console), &IServiceASAuthentification::AuthentificationNecessaire, false, bloc).empty()) << tcp;
    EXPECT_TRUE(bloc.empty());
    // The login compares without case and accents.
    const TResultatLoginConsole r = LoguerConsole(console, "ADMIN", "Secret1");
    ASSERT_TRUE(r.Reussi) << tcp << " " << r.Message;
    EXPECT_FALSE(r.Jeton.EstNul());
    EXPECT_TRUE(Jetons->JetonExiste(r.Jeton));
    TypeInfosUtilisateurConnecte infos;
    ASSERT_TRUE(Jetons->GetInfosJeton(r.Jeton, infos));
    EXPECT_EQ(infos.Ident, IdentDe(admin));
    EXPECT_EQ(console.Appel(Auth(console), &IServiceASAuthentification::BaseUtilisateursPrete), EBUP_NonConnecte) << "no main server";
    EXPECT_EQ(console.Appel(Auth(console), &IServiceASAuthentification::GetModeDeverrouillageSpecialHebergement), MDSH_Aucun);
  }
  EXPECT_EQ(IdentsSessionsConsoles(), (std::vector<std::uint32_t>{IdentDe(admin), IdentDe(admin)}));
  // Logging out closes the sessions of that console only.
  Consoles.front()->Service<IServiceASAuthentificationAsync>()->SeDeloguer();
  ASSERT_TRUE(Consoles.front()->Attendre([&] { return IdentsSessionsConsoles().size() == 1; }));
}

// What the two services publish: each method's options, and the kinds of clients that
// receive the proxies (the consoles' 128 does; a kind outside 0x2080 does not).
TEST_F(ServiceASAuthentification, OptionsPubliees)
{
  Construire();
  TListeProxiesServicesInvocables& liste = Tube->GetListeProxies();
  const struct
  {
    TGUID Service;
    const char* Methode;
    std::int32_t Options;
  } cas[] = {
      {IServiceASAuthentification::IID, "AuthentificationNecessaire", 0x100},
      {IServiceASAuthentification::IID, "InitialiserLogin", 0x100},
      {IServiceASAuthentification::IID, "IdentifierUtilisateur", 0x100},
      {IServiceASAuthentification::IID, "AuthentifierUtilisateur", 0x100},
      {IServiceASAuthentification::IID, "SeLoguer", 0x800000},
      {IServiceASAuthentification::IID, "GetModeDeverrouillageSpecialHebergement", 0x100},
      {IServiceASAuthentification::IID, "BaseUtilisateursPrete", 0x100},
      {IServiceASAuthentificationAsync::IID, "SeDeloguer", 0x100},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Methode);
    TRef<IProxyServiceInvocable> proxy = liste.GetProxy(c.Service);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetTypesDeClient(), 0x2080u);
    TRef<IAvecInfoServiceInvocable> avecInfo = Supports<IAvecInfoServiceInvocable>(proxy.get());
    ASSERT_TRUE(avecInfo);
    EXPECT_EQ(avecInfo->GetInfoServiceInvocable()->TrouverMethode(c.Methode)->AutorisationsSpeciales(), c.Options);
  }
  for (const auto& [type, publies] : std::vector<std::pair<std::uint32_t, bool>>{{128u, true}, {0x2000u, true}, {2048u, false}, {8u, false}})
  {
    bool trouve = false;
    for (const auto& p : liste.TableauProxies(type)) trouve |= p->GetGuidService() == IServiceASAuthentification::IID;
    EXPECT_EQ(trouve, publies) << type;
  }
}

// Each refusal of the dialogue, and what it counts in the blacklisting.
TEST_F(ServiceASAuthentification, RefusDuDialogue)
{
  Utilisateur("admin", "Secret1", true);
  Utilisateur("sansmdp", "", true);
  Utilisateur("desactive", "Secret2", true, true);
  Utilisateur("simple", "Secret3", false);
  Construire();
  struct TCas
  {
    const char* Login;
    const char* MotDePasse;
    std::string Attendu;
  };
  const std::vector<TCas> cas = {
      {"admin", "mauvais", "AuthentifierUtilisateur vide"},
      {"inconnu", "Secret1", "AuthentifierUtilisateur vide"},
      {"sansmdp", "", "AuthentifierUtilisateur vide"},
      {"desactive", "Secret2", "Votre compte a été désactivé."},
      {"simple", "Secret3", "L'utilisateur authentifié n'a pas les droits suffisants."},
  };
  int poste = 0;
  for (const TCas& c : cas)
  {
    // The local socket's caller is its user, whatever machine it names: the failures do
    // not add up to a blacklisting once half an hour has passed.
    Decalage += 1800001;
    TConsoleEssai& console = Console(false, "poste" + std::to_string(++poste));
    const TResultatLoginConsole r = LoguerConsole(console, c.Login, c.MotDePasse);
    EXPECT_FALSE(r.Reussi) << c.Login;
    EXPECT_EQ(r.Message, c.Attendu) << c.Login;
    EXPECT_TRUE(r.Jeton.EstNul()) << c.Login;
  }
  EXPECT_TRUE(IdentsSessionsConsoles().empty());

  // An unknown login and a login without password answer like a known one.
  Decalage += 1800001;
  TConsoleEssai& console = Console(false, "forme");
  std::vector<TypeReponseIdentificationUtilisateur> reponses;
  for (const char* login : {"admin", "inconnu", "sansmdp"})
  {
    TBytes bloc = console.Appel(Auth(console), &IServiceASAuthentification::InitialiserLogin);
    reponses.push_back(console.Appel(Auth(console), &IServiceASAuthentification::IdentifierUtilisateur,
        bloc, CreerChiffreurDefiIdentification(TypeLoginChiffre::Create(login))->Chiffrer(bloc)));
  }
  for (std::size_t i = 1; i < reponses.size(); ++i)
  {
    EXPECT_EQ(reponses[i].ModeComparaisonLogin, TCompareOptions{coIgnoreCase});
    EXPECT_EQ(reponses[i].AleaPourEmpreinteMotDePasse.size(), reponses[0].AleaPourEmpreinteMotDePasse.size());
  }

  // InitialiserLogin's block straight to SeLoguer (over a channel a login enciphered): no
  // user, no session.
  ASSERT_TRUE(LoguerConsole(console, "admin", "Secret1").Reussi);
  TBytes bloc = console.Appel(Auth(console), &IServiceASAuthentification::InitialiserLogin);
  TGUID jeton;
  std::string refus;
  EXPECT_FALSE(console.Appel(Auth(console), &IServiceASAuthentification::SeLoguer, bloc, jeton, refus));
  EXPECT_EQ(refus, "Identifiant ou mot de passe incorrect");
  EXPECT_TRUE(jeton.EstNul());
  EXPECT_EQ(IdentsSessionsConsoles().size(), 1u);
  // A block without user authenticates nothing and counts nothing more.
  const std::size_t echecs = Journal->Entrees.size();
  bloc = console.Appel(Auth(console), &IServiceASAuthentification::InitialiserLogin);
  EXPECT_TRUE(console.Appel(Auth(console), &IServiceASAuthentification::AuthentifierUtilisateur, bloc, TBytes(16, 1)).empty());
  EXPECT_EQ(Journal->Entrees.size(), echecs);
}

// A block that is not the caller's, or out of date, or a caller without identity: that
// endpoint is refused for good; the others go on.
TEST_F(ServiceASAuthentification, BlocInvalideBloqueLInterlocuteur)
{
  Utilisateur("admin", "Secret1", true);
  Construire();
  struct TCas
  {
    const char* Nom;
    std::function<void(TConsoleEssai& AAutre, TConsoleEssai& AFautif)> Appel;
  };
  const std::vector<TCas> cas = {
      {"bloc d'un autre interlocuteur",
       [](TConsoleEssai& AAutre, TConsoleEssai& AFautif) {
         TBytes bloc = AAutre.Appel(AAutre.Service<IServiceASAuthentification>(), &IServiceASAuthentification::InitialiserLogin);
         EXPECT_EQ(AFautif.Appel(AFautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::IdentifierUtilisateur,
                                 bloc, TBytes(16, 0))
                       .AleaPourEmpreinteMotDePasse,
                   "");
       }},
      {"bloc de 10 001 ms",
       [this](TConsoleEssai&, TConsoleEssai& AFautif) {
         TBytes bloc = AFautif.Appel(AFautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::InitialiserLogin);
         Decalage += 10001;
         EXPECT_EQ(AFautif.Appel(AFautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::IdentifierUtilisateur, bloc, TBytes(16, 0)).ModeComparaisonLogin,
                   TCompareOptions{});
       }},
      {"bloc altéré",
       [](TConsoleEssai&, TConsoleEssai& AFautif) {
         TBytes bloc = AFautif.Appel(AFautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::InitialiserLogin);
         bloc[3] ^= 0x40;
         EXPECT_TRUE(AFautif.Appel(AFautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::AuthentifierUtilisateur, bloc, TBytes(16, 0)).empty());
       }},
  };
  int poste = 0;
  for (const TCas& c : cas)
  {
    TConsoleEssai& autre = Console(false, "autre" + std::to_string(++poste));
    TConsoleEssai& fautif = Console(false, "fautif" + std::to_string(poste));
    c.Appel(autre, fautif);
    EXPECT_EQ(Message([&] { fautif.Appel(fautif.Service<IServiceASAuthentification>(), &IServiceASAuthentification::InitialiserLogin); }), RefusProtocole) << c.Nom;
    EXPECT_TRUE(LoguerConsole(autre, "admin", "Secret1").Reussi) << c.Nom;
  }
  // A console without identity document cannot even start.
  TConsoleEssai& anonyme = ConsoleAnonyme();
  EXPECT_TRUE(anonyme.Appel(Auth(anonyme), &IServiceASAuthentification::InitialiserLogin).empty());
  EXPECT_EQ(Message([&] { anonyme.Appel(Auth(anonyme), &IServiceASAuthentification::InitialiserLogin); }), RefusProtocole);
}

// Three wrong passwords blacklist the machine and the address it called from.
TEST_F(ServiceASAuthentification, TroisEchecsBlacklistent)
{
  Utilisateur("admin", "Secret1", true);
  Construire();
  TConsoleEssai& console = Console(true, "poste1");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(LoguerConsole(console, "admin", "faux").Reussi);
  EXPECT_TRUE(console.Appel(Auth(console), &IServiceASAuthentification::InitialiserLogin).empty());
  ASSERT_FALSE(Journal->Entrees.empty());
  EXPECT_EQ(Journal->Entrees.back().Message.rfind("Poste blacklisté 3 minutes", 0), 0u) << Journal->Entrees.back().Message;
  // Another machine identifier from the same address.
  TConsoleEssai& autre = Console(true, "poste2");
  EXPECT_TRUE(autre.Appel(Auth(autre), &IServiceASAuthentification::InitialiserLogin).empty());
  EXPECT_EQ(LoguerConsole(autre, "admin", "Secret1").Message, "InitialiserLogin vide");
  // Past the delay the right password goes through.
  Decalage += 3 * 60000 + 1;
  EXPECT_TRUE(LoguerConsole(autre, "admin", "Secret1").Reussi);
}

// Without a super-administrator that has a password, the local socket opens the anonymous
// administrator's session without password; TCP does not.
TEST_F(ServiceASAuthentification, BaseOuverteSurTubeSeulement)
{
  Utilisateur("sansmdp", "", true);
  Utilisateur("desactive", "Secret2", true, true);
  const TBytes cle = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Construire(cle);

  TConsoleEssai& tcp = Console(true);
  TBytes bloc;
  EXPECT_TRUE(tcp.Appel(Auth(tcp), &IServiceASAuthentification::AuthentificationNecessaire, false, bloc).empty());
  EXPECT_TRUE(bloc.empty());
  EXPECT_EQ(LoguerConsoleSansMotDePasse(tcp, cle).Message, "AuthentificationNecessaire vide");

  TConsoleEssai& locale = Console(false);
  // The answer key is the setting's: the default one reads nothing.
  const TBytes reponse = locale.Appel(Auth(locale), &IServiceASAuthentification::AuthentificationNecessaire, false, bloc);
  ASSERT_FALSE(reponse.empty());
  TBytes clair;
  EXPECT_FALSE(CreerChiffreurAesCbc(TBytes(std::begin(cCleReponseAuthentificationParDefaut),
                                           std::end(cCleReponseAuthentificationParDefaut)))
                   ->TenterDechiffrer(reponse, clair) &&
               clair.size() >= 5 && LireU32LE(clair.data()) == NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR);
  TypeReponseAuthentificationASUtilisateur lu;
  ASSERT_TRUE(CreerChiffreurAesCbc(cle)->TenterDechiffrer(reponse, clair));
  ASSERT_TRUE(LireReponseAuthentificationEnBytes(clair, lu));
  EXPECT_EQ(lu.IdentUtilisateur, NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR);
  EXPECT_FALSE(lu.NecessiteCreationSuperAdministrateur);

  const TResultatLoginConsole r = LoguerConsoleSansMotDePasse(locale, cle);
  ASSERT_TRUE(r.Reussi) << r.Message;
  EXPECT_EQ(IdentsSessionsConsoles(), (std::vector<std::uint32_t>{NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR}));
  for (const auto& s : Sessions->Gestion->GetSessions(GenresSession({gsClientExecutable})))
    EXPECT_TRUE(s->ConnaitExtension(IDroitAdministrationServeur::IID));

  // The hosted case needs a password here.
  EXPECT_EQ(Message([&] { locale.Appel(Auth(locale), &IServiceASAuthentification::AuthentificationNecessaire, true, bloc); }),
            "Client non hébergé : Renseignement mot de passe obligatoire");
  // Once a super-administrator has a password, the base is closed.
  Utilisateur("admin", "Secret1", true);
  EXPECT_TRUE(locale.Appel(Auth(locale), &IServiceASAuthentification::AuthentificationNecessaire, false, bloc).empty());
}

// No password-less "hosted" road: whatever the caller says of itself and whichever channel
// it came by, a super-administrator with a password must be authenticated.
TEST_F(ServiceASAuthentification, CasHebergeSansMotDePasseRefuse)
{
  Utilisateur("admin", "Secret1", true);
  Construire();
  for (bool tcp : {true, false})
  {
    TConsoleEssai& console = Console(tcp);
    EXPECT_EQ(console.Appel(Auth(console), &IServiceASAuthentification::GetModeDeverrouillageSpecialHebergement), MDSH_Aucun) << tcp;
    TBytes bloc;
    EXPECT_EQ(Message([&] { console.Appel(Auth(console), &IServiceASAuthentification::AuthentificationNecessaire, true, bloc); }),
              "Client non hébergé : Renseignement mot de passe obligatoire")
        << tcp;
    EXPECT_TRUE(bloc.empty());
  }
  EXPECT_TRUE(IdentsSessionsConsoles().empty());
}

// A block is good for one step: the second password tried on it blocks the caller, so
// forty guesses in one block find nothing, the right password last.
TEST_F(ServiceASAuthentification, UnBlocPourUnSeulEssai)
{
  Utilisateur("admin", "Secret1", true);
  Construire();
  for (bool tcp : {false, true})
  {
    TConsoleEssai& console = Console(tcp, tcp ? "poste-tcp" : "poste-tube");
    const TIdentification identification = Identifier(console, "admin");
    int acceptes = 0, refus = 0;
    for (int i = 0; i < 40; ++i)
    {
      TBytes bloc = identification.Bloc;
      const std::string essai = i < 39 ? "faux" + std::to_string(i) : "Secret1";
      const std::string m = Message([&] {
        if (!console.Appel(Auth(console), &IServiceASAuthentification::AuthentifierUtilisateur, bloc, ReponseAuthentification("admin", essai, identification)).empty()) ++acceptes;
      });
      refus += m == RefusProtocole;
    }
    EXPECT_EQ(acceptes, 0) << tcp;
    EXPECT_EQ(refus, 38) << tcp << ": the block's second use blocks the caller, who is refused from then on";
  }
}

// The block of a mere identification opens no session, even over a channel that an
// earlier login already enciphered.
TEST_F(ServiceASAuthentification, IdentificationSansMotDePasseNOuvreRien)
{
  Utilisateur("admin", "Secret1", true);
  Utilisateur("autre", "Secret2", true);
  Construire();
  TConsoleEssai& console = Console(false);
  ASSERT_TRUE(LoguerConsole(console, "admin", "Secret1").Reussi);
  const TIdentification identification = Identifier(console, "autre");
  TGUID jeton;
  std::string refus;
  EXPECT_FALSE(console.Appel(Auth(console), &IServiceASAuthentification::SeLoguer, identification.Bloc, jeton, refus));
  EXPECT_EQ(refus, "Identifiant ou mot de passe incorrect");
  EXPECT_EQ(IdentsSessionsConsoles().size(), 1u);
}

// On the local socket the caller is its user as the kernel names it: a new identity
// document per guess changes nothing, three failures blacklist it.
TEST_F(ServiceASAuthentification, NouveauDocumentParEssaiSurLeTube)
{
  Utilisateur("admin", "Secret1", true);
  Construire();
  int essais = 0;
  for (int i = 0; i < 12; ++i)
  {
    TConsoleEssai& console = Console(false, "poste-" + std::to_string(i));
    essais += LoguerConsole(console, "admin", "faux" + std::to_string(i)).Message == "AuthentifierUtilisateur vide";
  }
  EXPECT_EQ(essais, 3);
  EXPECT_EQ(LoguerConsole(Console(false, "poste-juste"), "admin", "Secret1").Message, "InitialiserLogin vide");
}

// A remote console's failures count against the remote caller only: the console of the
// machine, with the same identity document, still enters a base without password.
TEST_F(ServiceASAuthentification, EchecsDistantsSansEffetSurLaConsoleLocale)
{
  Utilisateur("sansmdp", "", true);
  Construire();
  TConsoleEssai& distante = Console(true, "poste1");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(LoguerConsole(distante, "admin", "faux").Reussi);
  EXPECT_EQ(LoguerConsole(distante, "admin", "faux").Message, "InitialiserLogin vide");
  const TResultatLoginConsole r = LoguerConsoleSansMotDePasse(Console(false, "poste1"));
  EXPECT_TRUE(r.Reussi) << r.Message;
}

// Wrong passwords count against the account and the address they came from: past five
// from one address (a new machine identifier each time), that address waits (its right
// password is not checked) while another address and the console of the machine are
// checked; the wait ends, and is journalled.
TEST_F(ServiceASAuthentification, EchecsCompteesParCompteEtAdresse)
{
  Utilisateur("admin", "Secret1", true);
  SansBlacklistage = true;
  Construire();
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL; ++i)
    EXPECT_EQ(LoguerConsole(Console(true, "poste" + std::to_string(i)), "admin", "faux").Message, "AuthentifierUtilisateur vide");
  EXPECT_EQ(LoguerConsole(Console(true, "juste"), "admin", "Secret1").Message, "AuthentifierUtilisateur vide");
  ASSERT_FALSE(Journal->Entrees.empty());
  EXPECT_NE(Journal->Entrees.back().Message.find("Compte admin : 5 échecs"), std::string::npos) << Journal->Entrees.back().Message;
  const TResultatLoginConsole ailleurs = LoguerConsole(Console(true, "ailleurs", "127.0.0.2"), "admin", "Secret1");
  EXPECT_TRUE(ailleurs.Reussi) << ailleurs.Message;
  EXPECT_TRUE(LoguerConsole(Console(false, "locale"), "admin", "Secret1").Reussi);
  Decalage += TEchecsComptesAdmin::DELAI_INITIAL;
  const TResultatLoginConsole r = LoguerConsole(Console(true, "plus-tard"), "admin", "Secret1");
  EXPECT_TRUE(r.Reussi) << r.Message;
}

// The administrator mistypes once, then a guesser knowing only his login tries three
// wrong passwords from each of eight addresses (the callers' own blacklisting off, so that
// the account's count is what holds them): his right password from his address is checked
// at once, and from a tenth address and on the local socket as well; each guessing address
// waits before its next guess (not checked at once nor 30 s later, even with the right
// password), then is checked again.
TEST_F(ServiceASAuthentification, DevineurRalentiSansEnfermerLeTitulaire)
{
  Utilisateur("admin", "Secret1", true);
  SansBlacklistage = true;
  Construire();
  EXPECT_EQ(LoguerConsole(Console(true, "titulaire", "127.0.2.1"), "admin", "faux").Message, "AuthentifierUtilisateur vide");
  for (int k = 0; k < TEchecsComptesAdmin::ECHECS_LIBRES; ++k)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(LoguerConsole(Console(true, "devin" + std::to_string(i) + "-" + std::to_string(k), "127.0.1." + std::to_string(i + 1)),
                              "admin", "faux" + std::to_string(i))
                    .Message,
                "AuthentifierUtilisateur vide")
          << i << " " << k;
  const TResultatLoginConsole titulaire = LoguerConsole(Console(true, "titulaire", "127.0.2.1"), "admin", "Secret1");
  EXPECT_TRUE(titulaire.Reussi) << titulaire.Message;
  const TResultatLoginConsole ailleurs = LoguerConsole(Console(true, "titulaire-ailleurs", "127.0.2.2"), "admin", "Secret1");
  EXPECT_TRUE(ailleurs.Reussi) << ailleurs.Message;
  const TResultatLoginConsole locale = LoguerConsole(Console(false, "locale"), "admin", "Secret1");
  EXPECT_TRUE(locale.Reussi) << locale.Message;
  for (const std::int64_t apres : {0, 30000})
  {
    Decalage = apres;
    EXPECT_EQ(LoguerConsole(Console(true, "devin-encore" + std::to_string(apres), "127.0.1.1"), "admin", "Secret1").Message,
              "AuthentifierUtilisateur vide")
        << "the guessing address was checked at t+" << apres << " ms";
  }
  Decalage = 30 * 60000 + 1;
  const TResultatLoginConsole plusTard = LoguerConsole(Console(true, "devin-plus-tard", "127.0.1.1"), "admin", "Secret1");
  EXPECT_TRUE(plusTard.Reussi) << plusTard.Message;
}

// The salt of a login that does not exist is drawn from the login under the relay's
// secret: the same at each asking (whatever its case), another for another login, and of
// a real salt's shape. A known login's salt answers its login's mark even when the rest of
// the answer is not the block: the answer never tells the two apart.
TEST_F(ServiceASAuthentification, SelDUnLoginInconnu)
{
  Utilisateur("admin", "Secret1", true);
  // Each unknown login is a failure: no blacklisting to stop the askings.
  SansBlacklistage = true;
  Construire();
  TConsoleEssai& console = Console(false);
  const auto sel = [&](const std::string& ALogin) { return Sel(Identifier(console, ALogin).Reponse); };
  const std::string reel = sel("admin");
  EXPECT_EQ(sel("ADMIN"), reel);
  const std::string inconnu = sel("inconnu");
  EXPECT_EQ(sel("inconnu"), inconnu);
  EXPECT_EQ(sel("INCONNU"), inconnu);
  EXPECT_NE(sel("autre.inconnu"), inconnu);
  EXPECT_NE(inconnu, reel);
  for (const std::string& s : {reel, inconnu})
  {
    EXPECT_EQ(s.size(), 32u) << s;
    EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos) << s;
  }
  TBytes bloc = console.Appel(Auth(console), &IServiceASAuthentification::InitialiserLogin);
  TBytes reponse = CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("admin"))->Chiffrer(bloc);
  std::fill(reponse.begin() + 16, reponse.end(), 0x5A);
  EXPECT_EQ(Sel(console.Appel(Auth(console), &IServiceASAuthentification::IdentifierUtilisateur, bloc, reponse)), reel);
}

// While the base is awaited from the main server, no login starts, not even the
// password-less one of the machine's console; once it is read, it does.
TEST_F(ServiceASAuthentification, BaseEnChargementRefuseLesLogins)
{
  Utilisateur("sansmdp", "", true);
  EnChargement = true;
  Construire();
  TConsoleEssai& locale = Console(false);
  const std::string attendu = "Base en cours de chargement depuis le serveur principal : veuillez réessayer dans quelques instants.";
  EXPECT_EQ(Message([&] { LoguerConsoleSansMotDePasse(locale); }), attendu);
  EXPECT_EQ(Message([&] { locale.Appel(Auth(locale), &IServiceASAuthentification::InitialiserLogin); }), attendu);
  EnChargement = false;
  const TResultatLoginConsole r = LoguerConsoleSansMotDePasse(locale);
  EXPECT_TRUE(r.Reussi) << r.Message;
}

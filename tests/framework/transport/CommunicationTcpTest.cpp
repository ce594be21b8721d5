// Client and server endpoints over loopback, with timers on a test clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/TraceSimple.h"
#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/I_ControleurBlacklistage.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/transport/HorlogeFactice.h"
#include "tools/ProprietaireTcpFonctions.h"
#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"

namespace
{
// A peer written from the wire format: a blocking socket read without blocking.
class TPairBrut
{
public:
  // ASource: the loopback address it connects from (127.0.0.1 unless given).
  explicit TPairBrut(std::uint16_t APort, const char* ASource = nullptr)
  {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (ASource)
    {
      sockaddr_in s{};
      s.sin_family = AF_INET;
      ::inet_pton(AF_INET, ASource, &s.sin_addr);
      ::bind(FSocket, reinterpret_cast<sockaddr*>(&s), sizeof s);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(APort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FConnecte = ::connect(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TPairBrut() { Fermer(); }
  void Fermer()
  {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
  }
  bool Connecte() const { return FConnecte; }
  int Descripteur() const { return FSocket; }
  void Envoyer(const TBytes& A) { ASSERT_EQ(::send(FSocket, A.data(), A.size(), MSG_NOSIGNAL), static_cast<ssize_t>(A.size())); }
  // Takes what arrived; true when a whole frame is decoded into AOrdre.
  bool Recevoir(TOrdreRecu& AOrdre)
  {
    std::uint8_t tampon[65536];
    ssize_t n;
    while ((n = ::recv(FSocket, tampon, sizeof tampon, MSG_DONTWAIT)) > 0) FFile.Put(tampon, n);
    if (n == 0) FFerme = true;
    return DecoderTrame(FFile, "test", AOrdre);
  }
  bool FermeParLePair()
  {
    TOrdreRecu o;
    Recevoir(o);
    return FFerme;
  }
  std::int64_t OctetsEnAttente() const { return FFile.GetSize(); }

private:
  int FSocket = -1;
  bool FConnecte = false;
  bool FFerme = false;
  TBufferDynamique FFile;
};

class EchangesTcp : public ::testing::Test
{
protected:
  EchangesTcp()
      : FBoucle(CreerBoucleAsio()),
        FHorlogeServeur(*FBoucle),
        FHorlogeClient(*FBoucle),
        FEvenementsServeur(geiAbandonner),
        FEvenementsClient(geiAbandonner)
  {
    FServeur = std::make_unique<TCommunicationTcpServeur>(&FEvenementsServeur, *FBoucle, &FJournal, &FProprioServeur);
    essai::AppliquerBouclesEssai(*FServeur);
    FServeur->SetBoucleMinuteries(&FHorlogeServeur);
    FServeur->SetAdresseLocal("127.0.0.1");
    FServeur->SetPortLocal(0);
    FProprioServeur.SurChangementsClientsConnectesF = [this](TypeGenreChangementTableCommunication C,
                                                       const TypeTableauInfosConnexionsTcp& I) {
      FChangements.push_back({C, I});
    };
    FEvenementsServeur.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
        [this](const std::string&, const std::string& R) { FRaisonsServeur.push_back(R); });
  }

  // The server reports to the members below until it is gone.
  ~EchangesTcp() override { FServeur.reset(); }

  // Runs the loop until the condition holds; false after ABorneMs (a bound against a hang).
  ::testing::AssertionResult Pomper(const std::function<bool()>& ACondition, int ABorneMs = 5000)
  {
    return essai::AttendreQue(*FBoucle, ACondition, ABorneMs);
  }
  // Runs whatever is ready for a short while (to show that nothing happens).
  void PomperUnPeu()
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // Not a wait: 100 ms of the loop, whatever comes.
    while (std::chrono::steady_clock::now() < fin) FBoucle->ExecuterUnPas(5);
  }
  std::uint16_t Demarrer()
  {
    EXPECT_TRUE(FServeur->Activer());
    return FServeur->PortEcoute();
  }
  TypeClientIP Ligne(std::int32_t AIdent)
  {
    std::uint32_t n = 0;
    TypeClientIP c;
    FServeur->TrouverClientConnecteDIdent(AIdent, n, c);
    return c;
  }

  struct TJournal : IJournalDeconnexionClientsMorts
  {
    void SetActif(bool) override {}
    void Ecrire(const std::string& L) override { Lignes.push_back(L); }
    std::vector<std::string> Lignes;
  };
  struct TChangement
  {
    TypeGenreChangementTableCommunication Genre;
    TypeTableauInfosConnexionsTcp Infos;
  };

  std::unique_ptr<IBoucleEvenements> FBoucle;
  THorlogeFactice FHorlogeServeur, FHorlogeClient;
  TGestionnaireInvocateursMultiples FEvenementsServeur, FEvenementsClient;
  TJournal FJournal;
  TProprietaireTcpFonctions FProprioServeur;
  std::unique_ptr<TCommunicationTcpServeur> FServeur;
  std::vector<TChangement> FChangements;
  std::vector<std::string> FRaisonsServeur;
};
}  // namespace

TEST_F(EchangesTcp, PoigneeDeMainHostsIdentifiantsCompatibiliteEtHeartbeats)
{
  const std::uint16_t port = Demarrer();
  ASSERT_NE(port, 0);
  FServeur->SetGenreProduit(PKV_MIRELTO);
  FServeur->SetGenreApplication(GAI_Zororo);
  FProprioServeur.OnRemplirInfosHostServeurF = [](TCommunicationTcp*, std::int32_t, TEnvoiHostServeur& H) {
    H.FVersion = {6, 0, 2, 7};
    H.FNomFichier = "base";
    H.FIdentifiantBase = "B";
  };
  // The server gives the program its identifiers once it is ready.
  FProprioServeur.SurCommunicationPreteF = [this](std::int32_t, std::int32_t AIdent, std::int32_t, std::int32_t) {
    FServeur->EnvoyerIdentConnexion(AIdent, 0, AIdent, 77, 78);
  };
  TEnvoiHostClient hostRecu;
  bool hostClientRecu = false;
  FProprioServeur.OnReceptionHostClientF = [&](std::int32_t AIdent, TEnvoiHostClient& H, bool) {
    EXPECT_EQ(AIdent, 1);
    hostRecu = H;
    hostClientRecu = true;
  };

  TProprietaireTcpFonctions proprioClient;
  TCommunicationTcpClient client(&FEvenementsClient, *FBoucle, &proprioClient);
  client.SetBoucleMinuteries(&FHorlogeClient);
  client.SetAdresseDistant("127.0.0.1");
  client.SetPortDistant(port);
  client.SetKeepAlive(true);
  proprioClient.OnRemplirInfosHostClientF = [](TCommunicationTcp*, std::int32_t, TEnvoiHostClient& H) {
    H.FGenreProduit = PKV_MIRELTO;
    H.FGenreApplication = GAI_Client;
    H.FVersion = {6, 0, 2, 5};
  };
  std::vector<std::string> etapes;
  proprioClient.SurConnexionF = [&](TCommunicationTcp*, std::int32_t, std::int32_t) { etapes.push_back("connexion"); };
  proprioClient.SurAffectationIdentConnexionF = [&](std::int32_t L, std::int32_t I) {
    etapes.push_back("ident " + std::to_string(L) + "/" + std::to_string(I));
  };
  TypeCompatibiliteApplications verdict = CA_ApplicationsIncompatibles;
  bool verdictRendu = false;
  proprioClient.OnReceptionHostServeurF = [&](std::int32_t, const TAdresseSocketIPv4&, TEnvoiHostServeur& H) {
    TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
    verdict = VerifierCompatibiliteDefaut(H, {{6, 0, 2, 5}, FRANCE}, PKV_MIRELTO, cause);
    verdictRendu = true;
    return true;
  };
  const std::string fichierTrace =
      (std::filesystem::temp_directory_path() / ("echanges_" + std::to_string(::getpid()) + ".txt")).string();
  TTraceSimple trace("EchangesTest", fichierTrace, false, 2, false);
  trace.Activer(2);
  client.SetTraceFormatEchanges(&trace);
  ASSERT_TRUE(client.Activer());
  EXPECT_THROW(client.SetPortDistant(1), Exception);

  ASSERT_TRUE(Pomper([&] { return verdictRendu && hostClientRecu; }));
  client.SetTraceFormatEchanges(nullptr);
  {
    std::ifstream f(fichierTrace);
    const std::string lignes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(lignes.find("TCommunicationTcpClient.TraiterEnvoiIdentConnexion"), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("Lecture socket "), std::string::npos);
    EXPECT_NE(lignes.find("Tout est écrit"), std::string::npos);
  }
  std::filesystem::remove(fichierTrace);
  EXPECT_EQ(etapes, (std::vector<std::string>{"connexion", "ident 0/1"}));
  EXPECT_EQ(client.IdentConnexionDirecte(), 1);
  EXPECT_EQ(client.IdentConnexionServeurDonnees(), 77);
  EXPECT_EQ(client.IdentConnexionServeurLicences(), 78);
  EXPECT_NE(client.NomCanal().find(R"("cnxid":"#1")"), std::string::npos) << client.NomCanal();
  EXPECT_EQ(verdict, CA_MiseAJourPossible);
  EXPECT_EQ(hostRecu.FVersion, (TypeVersion{6, 0, 2, 5}));
  EXPECT_EQ(hostRecu.FProcessId, static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(hostRecu.FConnexionInterne);
  EXPECT_EQ(hostRecu.FPortServeurDistant, port);
  EXPECT_FALSE(hostRecu.FViaZororo);
  ASSERT_EQ(FChangements.size(), 2u);
  EXPECT_EQ(FChangements[1].Genre, GCTC_Creation);
  EXPECT_GT(FChangements[1].Infos[0].FTailleBufferReception, 0);

  // Server side: the activity counter falls every 10 s; any read puts it back to 18.
  FHorlogeServeur.Avancer(50000);
  EXPECT_EQ(Ligne(1).CompteurActivite, 13);
  // Client side: a heartbeat leaves after 60 s without writes, not before.
  FHorlogeClient.Avancer(59999);
  PomperUnPeu();
  EXPECT_EQ(Ligne(1).CompteurActivite, 13);
  FHorlogeClient.Avancer(1);
  ASSERT_TRUE(Pomper([&] { return Ligne(1).CompteurActivite == COMPTEUR_ACTIVITE_INITIAL; }));

  // The server closes the connection: its row goes at once, the client learns it and
  // deactivates, its heartbeat timer stopped.
  std::vector<std::string> deconnexions;
  proprioClient.SurDeconnexionF = [&](TCommunicationTcp*, std::int32_t I, std::int32_t, const std::string& N) {
    deconnexions.push_back(std::to_string(I) + " " + N);
  };
  FServeur->DeconnecterClientAvecRaison(1, MDA_Aucun, 0);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 0);
  EXPECT_EQ(FChangements.back().Genre, GCTC_Suppression);
  ASSERT_TRUE(Pomper([&] { return !deconnexions.empty(); }));
  EXPECT_EQ(deconnexions[0], "1 " + client.NomCanal());
  EXPECT_FALSE(client.Actif());
  EXPECT_EQ(FHorlogeClient.NombreMinuteries(), 0u);
}

// Neither form needs an owner: without one each serves, takes its identifiers and closes,
// hearing nothing (the multicast events still reach their subscribers).
TEST_F(EchangesTcp, FormesSansProprietaireServentEtSeFerment)
{
  const std::uint16_t port = Demarrer();
  FProprioServeur.SurCommunicationPreteF = [this](std::int32_t, std::int32_t AIdent, std::int32_t, std::int32_t) {
    FServeur->EnvoyerIdentConnexion(AIdent, 0, AIdent, 0, 0);
  };
  bool hostClientRecu = false;
  FProprioServeur.OnReceptionHostClientF = [&](std::int32_t, TEnvoiHostClient&, bool) { hostClientRecu = true; };
  TCommunicationTcpClient client(&FEvenementsClient, *FBoucle);
  client.SetAdresseDistant("127.0.0.1");
  client.SetPortDistant(port);
  ASSERT_TRUE(client.Activer());
  // Its identifiers taken, the client sends its host record and reads the server's.
  ASSERT_TRUE(Pomper([&] { return client.IdentConnexionDirecte() == 1 && hostClientRecu; }));
  PomperUnPeu();
  EXPECT_TRUE(client.Connecte());

  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  TCommunicationTcpServeur seul(&evenements, *FBoucle);
  seul.SetAdresseLocal("127.0.0.1");
  seul.SetPortLocal(0);
  int imminentes = 0;
  evenements.GetInvocateur<TEvenementDesactivationImminente>().Abonner(
      [&](TypeModeDeconnexionApplicatif) { ++imminentes; });
  ASSERT_TRUE(seul.Activer());
  TCommunicationTcpClient second(&FEvenementsClient, *FBoucle);
  second.SetAdresseDistant("127.0.0.1");
  second.SetPortDistant(seul.PortEcoute());
  ASSERT_TRUE(second.Activer());
  ASSERT_TRUE(Pomper([&] { return seul.NombreClientsConnectes() == 1 && second.Connecte(); }));
  second.Desactiver(MDA_Aucun);
  ASSERT_TRUE(Pomper([&] { return seul.NombreClientsConnectes() == 0; }));
  EXPECT_TRUE(seul.Desactiver(MDA_ArretFonctionServeur));
  EXPECT_EQ(imminentes, 1);
  EXPECT_TRUE(client.Desactiver(MDA_Aucun));
}

TEST_F(EchangesTcp, ClientSilencieuxRecoitSonHeartbeatEntre180Et190Secondes)
{
  TPairBrut pair(Demarrer());
  ASSERT_TRUE(pair.Connecte());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  // Logged in: no deadline for its first frame, only the heartbeats.
  ASSERT_TRUE(FServeur->AuthentifierConnexion(1));
  TOrdreRecu ordre;
  FHorlogeServeur.Avancer(180000);
  PomperUnPeu();
  EXPECT_FALSE(pair.Recevoir(ordre));
  EXPECT_EQ(pair.OctetsEnAttente(), 0);
  EXPECT_EQ(Ligne(1).CompteurActivite, 0);
  FHorlogeServeur.Avancer(10000);
  ASSERT_TRUE(Pomper([&] { return pair.Recevoir(ordre); }));
  EXPECT_EQ(ordre.Ordre, CM_HEARTBEAT);
  EXPECT_EQ(ordre.IdentConnexion, 1);
  ASSERT_EQ(FJournal.Lignes.size(), 1u);
  EXPECT_EQ(FJournal.Lignes[0],
            "Le Client #1 n'est pas actif. On envoie un HeartBeat pour vérifier s'il est encore vivant.");
  // Then one every 10 s; the server never closes it by itself.
  FHorlogeServeur.Avancer(10000);
  ASSERT_TRUE(Pomper([&] { return pair.Recevoir(ordre); }));
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  // Its removal, once the socket goes, is journalled as a dead client.
  pair.Fermer();
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
  EXPECT_EQ(FJournal.Lignes.back(), "Déconnexion du client mort #1 d'adresse IP 127.0.0.1.");
}

TEST_F(EchangesTcp, TrameMalformeeFermeCetteConnexionSeulement)
{
  const std::uint16_t port = Demarrer();
  TPairBrut sain(port), fautif(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  TBytes trame = EncoderTrame(2, CM_HEARTBEAT);
  trame[1] = 'X';  // signature broken
  fautif.Envoyer(trame);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  ASSERT_EQ(FRaisonsServeur.size(), 1u);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "GestionExceptionErreurCommunication - Exception EMauvaisFormatEchangeDonneesException : " +
                            FRaisonsServeur[0]);
  EXPECT_EQ(FRaisonsServeur[0].rfind("Signature inconnue", 0), 0u) << FRaisonsServeur[0];
  EXPECT_TRUE(Pomper([&] { return fautif.FermeParLePair(); }));
  EXPECT_FALSE(sain.FermeParLePair());
  EXPECT_EQ(Ligne(1).IdentConnexion, 1);

  // A heartbeat with parameters, and an order the server does not handle.
  struct Cas
  {
    const char* nom;
    TBytes trame;
    std::string raison;
  };
  const std::uint8_t p[] = {1};
  const Cas cas[] = {
      {"heartbeat avec paramètres", EncoderTrame(3, CM_HEARTBEAT, {p}), "Heart bit avec paramètres (taille paramètres = 1)"},
      {"ordre du côté client", EncoderTrame(4, CM_ENVOYER_IDENT_CONNEXION, {p}), "Ordre réseau 0x110002 non trouvé"},
      {"nom de canal trop long", EncoderTrame(5, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion({5, {}, std::string(TAILLE_MAX_NOM_CANAL + 1, 'n')})}),
       "Format invalide pour ordre CM_DEMANDER_IDENT_CONNEXION"},
  };
  for (const auto& c : cas)
  {
    TPairBrut pair(port);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; })) << c.nom;
    pair.Envoyer(c.trame);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; })) << c.nom;
    EXPECT_EQ(FRaisonsServeur.back(), c.raison) << c.nom;
  }
}

TEST_F(EchangesTcp, RelaisProgrammesDerriereUneConnexionEtIdentifiantsJamaisReutilises)
{
  const std::uint16_t port = Demarrer();
  auto relais = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  std::vector<std::vector<std::int32_t>> pretes;
  FProprioServeur.SurCommunicationPreteF = [&](std::int32_t L, std::int32_t I, std::int32_t, std::int32_t) { pretes.push_back({L, I}); };
  for (std::int32_t local : {31, 32})
  {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = local;
    d.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x0A000001u + static_cast<std::uint32_t>(local), 1000);
    d.NomCanal = "programme " + std::to_string(local);
    relais->Envoyer(EncoderTrame(1, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)}));
  }
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  EXPECT_EQ(pretes, (std::vector<std::vector<std::int32_t>>{{31, 2}, {32, 3}}));
  // Past the limit of programs per connection, no row. A heartbeat behind the request
  // shows (activity counter back to 18) that it was read.
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.ProgrammesMaxParConnexion = 2;
  FServeur->SetLimites(limites);
  FHorlogeServeur.Avancer(10000);
  ASSERT_LT(Ligne(1).CompteurActivite, COMPTEUR_ACTIVITE_INITIAL);
  TypeParametresDemandeIdentConnexionAvecCanal refusee;
  refusee.IdentConnexionClient = 40;
  refusee.NomCanal = "programme 40";
  relais->Envoyer(EncoderTrame(1, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(refusee)}));
  relais->Envoyer(EncoderTrame(1, CM_HEARTBEAT));
  ASSERT_TRUE(Pomper([&] { return Ligne(1).CompteurActivite == COMPTEUR_ACTIVITE_INITIAL; }));
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 3);
  EXPECT_EQ(pretes.size(), 2u);
  const auto atteints = FServeur->TableClientConnecte()->NumerosAtteintsPar(1);
  EXPECT_EQ(atteints.Count, 2);
  std::uint32_t n = 0;
  TypeClientIP parent;
  ASSERT_TRUE(FServeur->TrouverParentClientConnecte(3, n, parent));
  EXPECT_EQ(parent.IdentConnexion, 1);
  EXPECT_EQ(FServeur->GetInfoConnexionDepuisIdent(2), "programme 31");
  EXPECT_EQ(FServeur->GetInfoConnexionDepuisIdent(99), "");

  // A frame for a program behind the relay leaves on the relay's socket with its own identifier.
  const std::uint8_t charge[] = {9, 8, 7};
  FServeur->EnvoyerOrdreReseau(3, 0, charge);
  FServeur->EnvoyerOrdreReseau(42, 0, charge);  // no row: not sent
  TOrdreRecu ordre;
  ASSERT_TRUE(Pomper([&] { return relais->Recevoir(ordre); }));
  EXPECT_EQ(ordre.Ordre, CM_ENVOYER_OrdreReseau);
  EXPECT_EQ(ordre.IdentConnexion, 3);
  PomperUnPeu();
  EXPECT_FALSE(relais->Recevoir(ordre));

  // Counters of rows behind a relay fall, but they never get heartbeats.
  FHorlogeServeur.Avancer(190000);
  PomperUnPeu();
  EXPECT_LT(Ligne(2).CompteurActivite, 0);
  // The relay tells that program 2 left: only its row goes, whichever connection says it.
  TBytes ident2 = {2, 0, 0, 0};
  relais->Envoyer(EncoderTrame(1, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {ident2}));
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  EXPECT_EQ(Ligne(3).IdentConnexion, 3);

  // The relay's connection closes: it and what it carried go in one notification.
  FChangements.clear();
  relais.reset();
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
  ASSERT_EQ(FChangements.size(), 1u);
  EXPECT_EQ(FChangements[0].Genre, GCTC_Suppression);
  ASSERT_EQ(FChangements[0].Infos.size(), 2u);
  EXPECT_EQ(FChangements[0].Infos[1].FNomCanal, "programme 32");

  // Identifiers keep growing, across a deactivation too; a deactivation with a reason
  // is announced first.
  std::vector<TypeModeDeconnexionApplicatif> annonces;
  FEvenementsServeur.GetInvocateur<TEvenementDesactivationImminente>().Abonner(
      [&](TypeModeDeconnexionApplicatif M) { annonces.push_back(M); });
  FServeur->Desactiver(MDA_ArretFonctionServeur);
  EXPECT_EQ(annonces, (std::vector<TypeModeDeconnexionApplicatif>{MDA_ArretFonctionServeur}));
  FServeur->Activer();
  TPairBrut suivant(FServeur->PortEcoute());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  EXPECT_EQ(Ligne(4).IdentConnexion, 4);
}

TEST_F(EchangesTcp, HostNonXmlReponduSansParametresEtRefusParLeClient)
{
  // The server answers a non-XML client record with an order 6 without parameters.
  TPairBrut pair(Demarrer());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  const std::string ancien = "ancien format";
  pair.Envoyer(EncoderTrame(1, CM_ENVOYER_HOST, {TBytes(ancien.begin(), ancien.end())}));
  TOrdreRecu ordre;
  ASSERT_TRUE(Pomper([&] { return pair.Recevoir(ordre); }));
  EXPECT_EQ(ordre.Ordre, CM_ENVOYER_HOST);
  EXPECT_EQ(ordre.TailleParametres, 0u);

  // A client that receives it drops the connection with the size message.
  TProprietaireTcpFonctions proprioClient;
  TCommunicationTcpClient client(&FEvenementsClient, *FBoucle, &proprioClient);
  client.SetBoucleMinuteries(&FHorlogeClient);
  client.SetPortDistant(FServeur->PortEcoute());
  std::vector<std::string> raisons;
  FEvenementsClient.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
      [&](const std::string&, const std::string& R) { raisons.push_back(R); });
  FProprioServeur.SurCommunicationPreteF = [this](std::int32_t, std::int32_t I, std::int32_t, std::int32_t) {
    FServeur->EnvoyerOrdre(I, CM_ENVOYER_HOST);
  };
  bool desactive = false;
  proprioClient.SurDesactivationF = [&](TCommunicationTcp*) { desactive = true; };
  ASSERT_TRUE(client.Activer());
  ASSERT_TRUE(Pomper([&] { return desactive; }));
  ASSERT_EQ(raisons.size(), 1u);
  EXPECT_EQ(raisons[0], "Taille erronée 0 pour ordre CM_ENVOYER_HOST");
  EXPECT_FALSE(client.Actif());
}

namespace
{
// The refusal lines of the journal about AAdresse.
std::size_t LignesRefus(const std::vector<std::string>& AJournal, const std::string& AAdresse)
{
  return static_cast<std::size_t>(std::count_if(AJournal.begin(), AJournal.end(), [&](const std::string& L) {
    return L.rfind("Connexions de " + AAdresse + " refusées", 0) == 0;
  }));
}
}  // namespace

TEST_F(EchangesTcp, RefusALOuvertureEtALaLectureEtDeconnexionForcee)
{
  const std::uint16_t port = Demarrer();
  // The blacklisting's verdicts, as the server asks them.
  struct TControleurRefus : IControleurBlacklistage
  {
    bool RefuserOuverture = true;
    bool RefuserLecture = false;
    std::vector<std::string> Adresses;
    bool BlacklistageSurOuvertureCanal(const std::string& A) override
    {
      Adresses.push_back(A);
      return !RefuserOuverture;
    }
    bool BlacklistageSurLectureDonnees(const std::string&, std::int64_t& ADuree) override
    {
      if (RefuserLecture) ADuree = 30000;
      return !RefuserLecture;
    }
  } controleur;
  FServeur->SetControleurBlacklistage(&controleur);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  // Refused at the accept: one journal line for the address in a period, however many
  // times it comes back; the next period has its own.
  for (int i = 0; i < 3; ++i)
  {
    TPairBrut refuse(port);
    ASSERT_TRUE(Pomper([&] { return refuse.FermeParLePair(); }));
  }
  EXPECT_EQ(controleur.Adresses, (std::vector<std::string>(3, "127.0.0.1")));
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 0);
  ASSERT_EQ(LignesRefus(journal, "127.0.0.1"), 1u);
  EXPECT_NE(journal[0].find("blacklistage"), std::string::npos) << journal[0];
  FHorlogeServeur.Avancer(FServeur->Limites().PeriodeJournalRefusS * 1000);
  TPairBrut refuseApres(port);
  ASSERT_TRUE(Pomper([&] { return refuseApres.FermeParLePair(); }));
  EXPECT_EQ(LignesRefus(journal, "127.0.0.1"), 2u);
  controleur.RefuserOuverture = false;

  // Refused on reading: the subscribers hear of the forced disconnection, which
  // closes the socket 100 ms later.
  std::vector<std::int64_t> delais;
  FEvenementsServeur.GetInvocateur<TEvenementDeconnecteClient>().Abonner(
      [&](const TypeClientIP& C, TypeModeDeconnexionApplicatif M, std::int64_t D) {
        EXPECT_EQ(M, MDA_AdresseIpBlacklistee);
        EXPECT_EQ(C.IdentConnexion, 1) << "a refused socket spends no identifier";
        delais.push_back(D);
      });
  controleur.RefuserLecture = true;
  TPairBrut lecteur(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  lecteur.Envoyer(EncoderTrame(1, CM_HEARTBEAT));
  ASSERT_TRUE(Pomper([&] { return delais.size() == 1; }));
  EXPECT_EQ(delais[0], 30000);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  FHorlogeServeur.Avancer(99);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  FHorlogeServeur.Avancer(1);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 0);
  EXPECT_TRUE(Pomper([&] { return lecteur.FermeParLePair(); }));

  // MDA_Aucun: no event, no wait.
  TPairBrut dernier(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  FServeur->DeconnecterClientAvecRaison(2, MDA_Aucun, 0);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 0);
  EXPECT_EQ(delais.size(), 1u);
  FServeur->SetControleurBlacklistage(nullptr);
}

TEST_F(EchangesTcp, ClientQuiRecoitUnOrdreDeServeurSeDeconnecte)
{
  // The server side sends an order that only servers handle.
  const std::uint16_t port = Demarrer();
  FProprioServeur.SurCommunicationPreteF = [this](std::int32_t, std::int32_t I, std::int32_t, std::int32_t) {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    FServeur->EnvoyerOrdre(I, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
  };
  TProprietaireTcpFonctions proprioClient;
  TCommunicationTcpClient client(&FEvenementsClient, *FBoucle, &proprioClient);
  client.SetBoucleMinuteries(&FHorlogeClient);
  client.SetPortDistant(port);
  std::vector<std::string> raisons;
  FEvenementsClient.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
      [&](const std::string&, const std::string& R) { raisons.push_back(R); });
  ASSERT_TRUE(client.Activer());
  ASSERT_TRUE(Pomper([&] { return !raisons.empty(); }));
  EXPECT_EQ(raisons[0], "Ordre réseau 0x110001 non trouvé");
  EXPECT_FALSE(client.Actif());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
}

namespace
{
// Counts the read notifications the server handles.
class TServeurCompteLectures : public TCommunicationTcpServeur
{
public:
  using TCommunicationTcpServeur::TCommunicationTcpServeur;
  int Lectures = 0;

protected:
  bool IdentLecture(TConnexionTcp& AConnexion, std::int32_t& AIdent) override
  {
    ++Lectures;
    return TCommunicationTcpServeur::IdentLecture(AConnexion, AIdent);
  }
};
}  // namespace

TEST_F(EchangesTcp, SocketSansLigneNeFaitPasTournerLaBoucle)
{
  TServeurCompteLectures serveur(&FEvenementsServeur, *FBoucle);
  serveur.SetBoucleMinuteries(&FHorlogeServeur);
  serveur.SetAdresseLocal("127.0.0.1");
  ASSERT_TRUE(serveur.Activer());
  TPairBrut pair(serveur.PortEcoute());
  ASSERT_TRUE(Pomper([&] { return serveur.NombreClientsConnectes() == 1; }));
  // The connection announces that its own program left: its row goes, its socket stays.
  TBytes ident1 = {1, 0, 0, 0};
  pair.Envoyer(EncoderTrame(1, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {ident1}));
  ASSERT_TRUE(Pomper([&] { return serveur.NombreClientsConnectes() == 0; }));
  const int avant = serveur.Lectures;
  // Bytes that nobody will take are dropped once, instead of waking the loop again
  // and again.
  pair.Envoyer(EncoderTrame(1, CM_HEARTBEAT));
  PomperUnPeu();
  EXPECT_LE(serveur.Lectures - avant, 1);
  EXPECT_FALSE(pair.FermeParLePair());
}

TEST_F(EchangesTcp, GrossesTramesAttendentDansLaFileEtPartentDansLOrdre)
{
  TPairBrut pair(Demarrer());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  // Far more than the socket takes at once: the rest waits in the row's send queue.
  const TBytes gros(8 << 20, 0xA5);
  FServeur->EnvoyerOrdreReseau(1, 1, gros);
  FServeur->EnvoyerOrdreReseau(1, 2, TBytes(10, 1));
  FServeur->EnvoyerOrdre(1, CM_HEARTBEAT);
  std::vector<std::int32_t> recus;
  std::size_t tailleGros = 0;
  ASSERT_TRUE(Pomper([&] {
    TOrdreRecu o;
    while (pair.Recevoir(o))
    {
      if (o.Ordre == CM_ENVOYER_OrdreReseau)
      {
        auto r = LireOrdreReseau(o, "test");
        recus.push_back(r.AutorisationsSpeciales);
        if (r.AutorisationsSpeciales == 1)
          tailleGros = std::count(r.Payload.begin(), r.Payload.end(), std::uint8_t{0xA5});
      }
      else
        recus.push_back(-1);
      o = {};
    }
    return recus.size() == 3;
  }));
  EXPECT_EQ(recus, (std::vector<std::int32_t>{1, 2, -1}));
  EXPECT_EQ(tailleGros, gros.size());
}

TEST_F(EchangesTcp, PortOccupeEtTamponsDeConfigReseau)
{
  const std::uint16_t port = Demarrer();
  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  TProprietaireTcpFonctions proprioSecond;
  TCommunicationTcpServeur second(&evenements, *FBoucle, nullptr, &proprioSecond);
  second.SetAdresseLocal("127.0.0.1");
  second.SetPortLocal(port);
  std::vector<TypeGenreChangementTableCommunication> changements;
  proprioSecond.SurChangementsClientsConnectesF = [&](TypeGenreChangementTableCommunication C, const TypeTableauInfosConnexionsTcp&) {
    changements.push_back(C);
  };
  try
  {
    second.Activer();
    ADD_FAILURE() << "a port already listened on must refuse";
  }
  catch (const EActivationImpossible& e)
  {
    // The port's holder is this very test program, and the message names it beside the
    // system's error.
    EXPECT_EQ(std::string(e.what()), "Impossible d'activer l'application sur le port TCP " + std::to_string(port) + " : " +
                                         MessageErreurSysteme(EADDRINUSE) +
                                         ", car l'application test_framework_transport utilise ce port.");
    EXPECT_EQ(e.PortNum(), port);
  }
  EXPECT_FALSE(second.Actif());
  EXPECT_EQ(changements, (std::vector<TypeGenreChangementTableCommunication>{GCTC_Initialisation, GCTC_Finalisation}));

  // rcvbuf=64 in "ConfigReseau.ini": 65,536 bytes asked of the system for every accepted socket.
  const auto dossier = std::filesystem::temp_directory_path() / ("config_reseau_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  {
    std::ofstream f(dossier / "ConfigReseau.ini");
    f << "[divers]\r\nrcvbuf=1\r\n[Sockets]\r\nrcvbuf=64\r\n";
  }
  int temoin = ::socket(AF_INET, SOCK_STREAM, 0);
  std::int32_t attendu = 65536, e = 0;
  ::setsockopt(temoin, SOL_SOCKET, SO_RCVBUF, &attendu, sizeof attendu);
  LireTaillesTamponsSocket(temoin, attendu, e);
  ::close(temoin);
  FServeur->Desactiver(MDA_Aucun);
  FServeur->SetDossierDonnees(dossier.string());
  ASSERT_TRUE(FServeur->Activer());
  TPairBrut pair(FServeur->PortEcoute());
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  EXPECT_EQ(FChangements.back().Genre, GCTC_Creation);
  EXPECT_EQ(FChangements.back().Infos[0].FTailleBufferReception, attendu);
  std::filesystem::remove_all(dossier);
}

TEST_F(EchangesTcp, ConnexionRefuseeSignaleeEtClientDesactive)
{
  // A port nobody listens on: bound, then released.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t l = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(s);

  TProprietaireTcpFonctions proprioClient;
  TCommunicationTcpClient client(&FEvenementsClient, *FBoucle, &proprioClient);
  client.SetBoucleMinuteries(&FHorlogeClient);
  client.SetAdresseDistant(" 127.0.0.1 ");  // spaces are not part of an address
  client.SetPortDistant(ntohs(a.sin_port));
  bool connecte = false, deconnecte = false;
  std::vector<TErrorEvent> erreurs;
  proprioClient.SurConnexionF = [&](TCommunicationTcp*, std::int32_t, std::int32_t) { connecte = true; };
  proprioClient.SurDeconnexionF = [&](TCommunicationTcp*, std::int32_t, std::int32_t, const std::string&) { deconnecte = true; };
  proprioClient.SurErreurSocketF = [&](TCommunicationTcp*, TConnexionTcp*, TErrorEvent E, std::int32_t&) { erreurs.push_back(E); };
  ASSERT_TRUE(client.Activer());
  ASSERT_TRUE(Pomper([&] { return deconnecte; }));
  EXPECT_FALSE(connecte);
  EXPECT_FALSE(client.Actif());
  // Refused, or (rarely) connected to itself and closed at once: never reported connected.
  if (!erreurs.empty())
  {
    EXPECT_EQ(erreurs[0], eeConnect);
    EXPECT_EQ(client.CodeErreur(), ECONNREFUSED);
  }
}

// Past the last identifier they start again from 1, skipping those in use, and never
// hand one out less than the delay after its last use: the block of one used a moment ago
// is passed over for the next.
TEST_F(EchangesTcp, IdentifiantsRepartentDe1SansReprendreUnIdentifiantRecent)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.DelaiPremiereTrameS = 0;  // the peers below stay silent
  limites.DelaiInactiviteAvantLoginS = 0;
  limites.DelaiReutilisationIdentS = 600;
  FServeur->SetLimites(limites);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  const std::uint16_t port = Demarrer();
  TPairBrut premier(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  FServeur->TEST_DefinirProchainIdentConnexion(std::numeric_limits<std::int32_t>::max() - 1);
  TPairBrut dernier(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  EXPECT_TRUE(Ligne(std::numeric_limits<std::int32_t>::max() - 1).ConnexionDirecte);
  // 1 was handed out a moment ago: the identifiers of its block wait, the next block's first is given.
  TPairBrut tropTot(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  EXPECT_TRUE(Ligne(1 << 20).ConnexionDirecte);
  EXPECT_FALSE(Ligne(2).ConnexionDirecte);
  EXPECT_TRUE(journal.empty()) << journal[0];
  EXPECT_NE(Ligne(1).SocketClient, nullptr);
  EXPECT_EQ(FServeur->ProchainIdentConnexion(), (1 << 20) + 1);
}

// While every block of identifiers was used within the delay nothing is handed out, and
// once it has passed the first free one is.
TEST(DistributeurIdents, RienTantQueChaqueBlocEstDansSonDelai)
{
  TDistributeurIdents d;
  const auto libre = [](std::int32_t) { return false; };
  for (std::int64_t bloc = 0; bloc < 2048; ++bloc)
  {
    d.DefinirProchain(bloc == 0 ? 1 : static_cast<std::int32_t>(bloc << 20));
    ASSERT_NE(d.Prendre(0, 600, libre), 0) << bloc;
  }
  d.DefinirProchain(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(d.Prendre(599, 600, libre), 0);
  EXPECT_EQ(d.Prendre(600, 600, libre), 1);
  // A release counts as a use: the block of 5, given back at 700, waits until 1,300.
  d.Liberer(5, 700);
  d.DefinirProchain(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(d.Prendre(1299, 600, libre), 1 << 20);
  d.DefinirProchain(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(d.Prendre(1300, 600, libre), 1);
}

// An identifier's delay runs from its release, not from its hand-out: one held from the
// first tick and released at tick 999 is not handed out again at tick 1,000, when the
// identifiers start again from 1.
TEST_F(EchangesTcp, IdentifiantRendAttendSonDelaiDepuisSaLiberation)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.DelaiPremiereTrameS = 0;  // the peers below stay silent
  limites.DelaiReutilisationIdentS = 600;
  FServeur->SetLimites(limites);
  FServeur->SetDeconnecterClientsMorts(false);
  const std::uint16_t port = Demarrer();
  auto tenu = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  ASSERT_TRUE(Ligne(1).ConnexionDirecte);
  FHorlogeServeur.Avancer(999000);
  tenu.reset();
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
  FServeur->TEST_DefinirProchainIdentConnexion(std::numeric_limits<std::int32_t>::max());
  FHorlogeServeur.Avancer(1000);
  TPairBrut apres(port);
  // Given another identifier, or none yet: never the one released a tick ago.
  (void)Pomper([&] { return FServeur->NombreClientsConnectes() == 1 || apres.FermeParLePair(); });
  EXPECT_FALSE(Ligne(1).ConnexionDirecte) << "identifier 1, released a tick ago, was handed out again";
}

TEST_F(EchangesTcp, LigneNonPreteGardeeSansSocketEtSocketSansLigneMuet)
{
  const std::uint16_t port = Demarrer();
  std::vector<std::int32_t> deconnexions;
  FProprioServeur.SurDeconnexionF = [&](TCommunicationTcp*, std::int32_t I, std::int32_t, const std::string&) {
    deconnexions.push_back(I);
  };
  auto attend = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  // The relay waits for the main server's identifier of that program.
  std::uint32_t n = 0;
  TypeClientIP c;
  ASSERT_TRUE(FServeur->TrouverClientConnecteDIdent(1, n, c));
  c.ConnexionPrete = false;
  FServeur->ModifierClientConnecte(n, c);
  attend.reset();
  ASSERT_TRUE(Pomper([&] { return deconnexions.size() == 1; }));
  EXPECT_EQ(deconnexions[0], 1);
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  EXPECT_EQ(Ligne(1).SocketClient, nullptr);

  // A socket whose row was removed closes without a word to the owner.
  auto orphelin = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  TBytes ident2 = {2, 0, 0, 0};
  orphelin->Envoyer(EncoderTrame(2, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {ident2}));
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  EXPECT_EQ(FServeur->NombreSocketsOuverts(), 1u);
  orphelin->Envoyer(EncoderTrame(2, CM_HEARTBEAT));  // nobody takes it
  orphelin.reset();
  // Its close is still seen, and the socket freed.
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreSocketsOuverts() == 0; }));
  EXPECT_EQ(deconnexions.size(), 1u);
}

// A connection speaks for its own program and for those it announced, never for another
// connection's: such a frame drops the connection that sent it, and a departure it
// reports for another connection's program is ignored.
TEST_F(EchangesTcp, UneConnexionNeParlePasAuNomDUneAutre)
{
  const std::uint16_t port = Demarrer();
  std::vector<std::int32_t> hosts, ordres;
  FProprioServeur.OnReceptionHostClientF = [&](std::int32_t I, TEnvoiHostClient&, bool) { hosts.push_back(I); };
  FProprioServeur.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t I, std::int32_t,
                                      std::span<const std::uint8_t>) { ordres.push_back(I); };
  TPairBrut victime(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  auto relais = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  // The relay announces one program (row 3 under 2), with a body identifier of 0 as a
  // relay that does not know its own yet would send.
  TypeParametresDemandeIdentConnexionAvecCanal d;
  d.IdentConnexionClient = 31;
  d.NomCanal = "programme 31";
  relais->Envoyer(EncoderTrame(0, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)}));
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  EXPECT_EQ(Ligne(3).IdentConnexionParent, 2);

  // What a connection may say: for itself, for its program, for an identifier nobody has.
  TEnvoiHostClient h;
  h.FHost = "poste";
  TBytes host;
  h.Serialiser(VHC_HostClient, host);
  const std::uint8_t charge[] = {1, 2, 3};
  relais->Envoyer(EncoderTrame(3, CM_ENVOYER_HOST, {host}));
  relais->Envoyer(EncoderTrameOrdreReseau(2, 0, charge));
  relais->Envoyer(EncoderTrameOrdreReseau(3, 0, charge));
  relais->Envoyer(EncoderTrameOrdreReseau(77, 0, charge));
  ASSERT_TRUE(Pomper([&] { return hosts.size() == 1 && ordres.size() == 3; }));
  EXPECT_EQ(hosts[0], 3);
  EXPECT_EQ(ordres, (std::vector<std::int32_t>{2, 3, 77}));

  // The first connection reports that the relay's program left: not its program.
  TBytes ident3 = {3, 0, 0, 0};
  victime.Envoyer(EncoderTrame(1, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {ident3}));
  victime.Envoyer(EncoderTrame(1, CM_HEARTBEAT));
  PomperUnPeu();
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 3);
  EXPECT_TRUE(FRaisonsServeur.empty());

  // The relay speaks in the first connection's name, then for the first connection's row.
  struct Cas
  {
    const char* Nom;
    TBytes Trame;
  };
  const Cas cas[] = {{"host", EncoderTrame(1, CM_ENVOYER_HOST, {host})},
                     {"ordre réseau", EncoderTrameOrdreReseau(1, 0, charge)}};
  for (const Cas& c : cas)
  {
    TPairBrut fautif(port);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 4; })) << c.Nom;
    fautif.Envoyer(c.Trame);
    ASSERT_TRUE(Pomper([&] { return fautif.FermeParLePair(); })) << c.Nom;
    ASSERT_FALSE(FRaisonsServeur.empty()) << c.Nom;
    EXPECT_EQ(FRaisonsServeur.back(), "Identifiant de connexion 1 étranger à cette connexion") << c.Nom;
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; })) << c.Nom;
  }
  EXPECT_EQ(hosts.size(), 1u);
  EXPECT_EQ(ordres.size(), 3u);
  EXPECT_FALSE(victime.FermeParLePair());

  // The relay reports its own program's departure: that row goes.
  relais->Envoyer(EncoderTrame(2, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {ident3}));
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  EXPECT_EQ(Ligne(3).IdentConnexion, 0);
}

// Out of descriptors, the listening socket pauses instead of retrying the failing accept
// in a busy loop, and takes the waiting connection once a descriptor is free again.
TEST_F(EchangesTcp, PlusDeDescripteursPauseSansTournerPuisAccepte)
{
  const std::uint16_t port = Demarrer();
  TPairBrut pair(port);
  ASSERT_TRUE(pair.Connecte());
  rlimit ancienne{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ancienne), 0);
  const int nul = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(nul, 0);
  rlimit basse = ancienne;
  basse.rlim_cur = static_cast<rlim_t>(nul) + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &basse), 0);
  std::vector<int> occupes{nul};
  for (int fd; (fd = ::dup(nul)) >= 0;) occupes.push_back(fd);

  rusage avant{}, apres{};
  ::getrusage(RUSAGE_THREAD, &avant);
  for (int i = 0; i < 5; ++i) PomperUnPeu();
  ::getrusage(RUSAGE_THREAD, &apres);
  const auto cpuMs = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
  };
  const double consomme = cpuMs(apres) - cpuMs(avant);
  const auto nbPendant = FServeur->NombreClientsConnectes();

  for (int fd : occupes) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &ancienne), 0);
  EXPECT_EQ(nbPendant, 0);
  // About 500 ms of loop: a busy retry burns nearly all of it.
  EXPECT_LT(consomme, 250.0) << "the accept was retried in a busy loop";
  EXPECT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
}

// Connections that queued up while the loop was busy, more than one readiness takes, are
// all accepted (the rest at the next batches), each row naming its own peer.
TEST_F(EchangesTcp, ConnexionsEnAttenteToutesAccepteesChacuneAvecSonPair)
{
  const std::uint16_t port = Demarrer();
  constexpr int NOMBRE = 200;
  std::vector<std::unique_ptr<TPairBrut>> pairs;
  for (int i = 0; i < NOMBRE; ++i)
  {
    pairs.push_back(std::make_unique<TPairBrut>(port));
    ASSERT_TRUE(pairs.back()->Connecte()) << i;
  }
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == NOMBRE; }));
  std::set<std::string> noms;
  for (const auto& p : pairs)
  {
    sockaddr_in a{};
    socklen_t l = sizeof a;
    ASSERT_EQ(::getsockname(p->Descripteur(), reinterpret_cast<sockaddr*>(&a), &l), 0);
    const std::string distant = "\"remoteaddress\":\"127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "\"";
    std::uint32_t n = 0;
    TypeClientIP c;
    bool trouve = false;
    for (std::int32_t ident = 1; ident <= NOMBRE && !trouve; ++ident)
      trouve = FServeur->TrouverClientConnecteDIdent(ident, n, c) && c.NomCanal.find(distant) != std::string::npos;
    ASSERT_TRUE(trouve) << distant;
    EXPECT_NE(c.NomCanal.find("\"localaddress\":\"127.0.0.1:" + std::to_string(port) + "\""), std::string::npos)
        << c.NomCanal;
    EXPECT_EQ(c.Adresse.PortHote(), ntohs(a.sin_port));
    noms.insert(c.NomCanal);
  }
  EXPECT_EQ(noms.size(), static_cast<std::size_t>(NOMBRE));
  EXPECT_FALSE(pairs.front()->FermeParLePair());
}

// What escapes the greeting of one accepted connection closes that connection only: the
// server goes on listening and greets the next.
TEST_F(EchangesTcp, AccueilQuiEchoueFermeCetteConnexionSeulement)
{
  int connexions = 0;
  FProprioServeur.SurConnexionF = [&](TCommunicationTcp*, std::int32_t, std::int32_t) {
    if (++connexions == 1) throw Exception("accueil refusé");
  };
  const std::uint16_t port = Demarrer();
  TPairBrut premier(port);
  ASSERT_TRUE(Pomper([&] { return premier.FermeParLePair(); }));
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 0);
  TPairBrut second(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  EXPECT_EQ(connexions, 2);
  EXPECT_FALSE(second.FermeParLePair());
}

// Frames that arrive together with the peer's close are all handled before the close.
TEST_F(EchangesTcp, TramesArriveesAvecLaFermetureTraiteesAvantElle)
{
  std::vector<std::size_t> tailles;
  FProprioServeur.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t, std::int32_t,
                                             std::span<const std::uint8_t> P) { tailles.push_back(P.size()); };
  const std::uint16_t port = Demarrer();
  {
    TPairBrut pair(port);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
    // More than one read's worth, so the close comes after a full read.
    TBytes tout;
    for (std::size_t t : {40000u, 40000u, 40000u, 10u})
    {
      const TBytes trame = EncoderTrameOrdreReseau(1, 0, TBytes(t, 7));
      tout.insert(tout.end(), trame.begin(), trame.end());
    }
    pair.Envoyer(tout);
  }
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
  EXPECT_EQ(tailles, (std::vector<std::size_t>{40000, 40000, 40000, 10}));
}

// The connection reads and writes for itself: a frame cut anywhere by the network is
// decoded once it is whole, and a peer that leaves in the middle of a frame dispatches
// nothing of it and takes its row away.
TEST_F(EchangesTcp, TramesCoupeesEtPairQuiPartAuMilieuDUneTrame)
{
  std::vector<TBytes> recus;
  FProprioServeur.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t, std::int32_t,
                                             std::span<const std::uint8_t> P) { recus.emplace_back(P.begin(), P.end()); };
  std::vector<std::int32_t> deconnexions;
  FProprioServeur.SurDeconnexionF = [&](TCommunicationTcp*, std::int32_t I, std::int32_t, const std::string&) {
    deconnexions.push_back(I);
  };
  const std::uint16_t port = Demarrer();
  const auto charge = [](std::uint8_t AGraine, std::size_t ATaille) {
    TBytes o(ATaille);
    for (std::size_t i = 0; i < ATaille; ++i) o[i] = static_cast<std::uint8_t>(AGraine + i * 7);
    return o;
  };
  enum class TFin { Reste, Ferme, Reinitialise };
  struct Cas
  {
    const char* Nom;
    std::vector<std::size_t> Coupes;  // sends: the bytes up to each cut, then the rest
    std::size_t Envoyes;              // bytes of the stream sent before the end (0: all)
    TFin Fin;
    std::size_t TramesAttendues;
  };
  // Three frames: 300 bytes of payload, then 70,000 (more than one read), then 5.
  const std::vector<TBytes> charges = {charge(1, 300), charge(2, 70000), charge(3, 5)};
  TBytes flux;
  std::vector<std::size_t> fins;
  for (const TBytes& c : charges)
  {
    const TBytes t = EncoderTrameOrdreReseau(0, 0, c);
    flux.insert(flux.end(), t.begin(), t.end());
    fins.push_back(flux.size());
  }
  // Inside the frame header (13 bytes), the body header (21) and the order's header (14).
  const std::vector<std::size_t> octetParOctet = {1, 2, 5, 9, 12, 13, 14, 20, 33, 34, 35, 47, 48};
  const Cas cas[] = {
      {"en-têtes coupés octet par octet", octetParOctet, 0, TFin::Reste, 3},
      {"à cheval sur les trames", {fins[0] - 3, fins[0] + 17, fins[1] - 1, fins[1] + 2}, 0, TFin::Reste, 3},
      {"fermeture au milieu de la deuxième", {fins[0] + 100}, fins[0] + 40000, TFin::Ferme, 1},
      {"fermeture dans l'en-tête de la troisième", {}, fins[1] + 6, TFin::Ferme, 2},
      {"réinitialisée au milieu de la deuxième", {fins[0] + 100}, fins[0] + 40000, TFin::Reinitialise, 1},
  };
  std::int32_t ident = 0;
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    recus.clear();
    deconnexions.clear();
    ++ident;
    auto pair = std::make_unique<TPairBrut>(port);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
    const std::size_t total = c.Envoyes ? c.Envoyes : flux.size();
    std::size_t debut = 0;
    for (std::size_t coupe : c.Coupes)
    {
      if (coupe >= total) break;
      pair->Envoyer(TBytes(flux.begin() + debut, flux.begin() + coupe));
      debut = coupe;
      // The server reads what came so far before the next piece.
      PomperUnPeu();
    }
    pair->Envoyer(TBytes(flux.begin() + debut, flux.begin() + total));
    if (c.Fin == TFin::Reste)
    {
      ASSERT_TRUE(Pomper([&] { return recus.size() == c.TramesAttendues; }));
      EXPECT_FALSE(pair->FermeParLePair());
      EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
    }
    else
    {
      if (c.Fin == TFin::Reinitialise)
      {
        // Closing with unread bytes in flight, or with a zero linger, resets the connection.
        linger l{1, 0};
        ASSERT_EQ(::setsockopt(pair->Descripteur(), SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
      }
      pair.reset();
      ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 0; }));
      ASSERT_TRUE(Pomper([&] { return FServeur->NombreSocketsOuverts() == 0; }));
      EXPECT_EQ(deconnexions, (std::vector<std::int32_t>{ident}));
    }
    ASSERT_EQ(recus.size(), c.TramesAttendues);
    for (std::size_t i = 0; i < recus.size(); ++i) EXPECT_EQ(recus[i], charges[i]) << "trame " << i;
    EXPECT_TRUE(FRaisonsServeur.empty());
    pair.reset();
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreSocketsOuverts() == 0; }));
  }
}

// What waits in a connection's send queue leaves in order as the peer makes room, and a
// peer that goes while bytes are still queued closes that connection only (the failed
// send is reported, nothing is left behind).
TEST_F(EchangesTcp, FileDEnvoiVideeAuRythmeDuPairEtPairPartiEnCoursDEnvoi)
{
  std::vector<TErrorEvent> erreurs;
  FProprioServeur.SurErreurSocketF = [&](TCommunicationTcp*, TConnexionTcp*, TErrorEvent E, std::int32_t&) {
    erreurs.push_back(E);
  };
  const std::uint16_t port = Demarrer();
  TPairBrut lent(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  auto parti = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));

  // Far more than both sockets take: most of it waits in the send queues.
  const TBytes gros(6 << 20, 0x5A);
  for (std::int32_t i = 1; i <= 4; ++i)
  {
    FServeur->EnvoyerOrdreReseau(1, i, gros);
    FServeur->EnvoyerOrdreReseau(2, i, gros);
  }
  PomperUnPeu();
  // The second peer leaves without reading: the kernel resets the connection.
  parti.reset();
  // The first reads what comes, the server writing as room comes back.
  std::vector<std::int32_t> ordres;
  ASSERT_TRUE(Pomper([&] {
    TOrdreRecu o;
    while (lent.Recevoir(o))
    {
      const auto r = LireOrdreReseau(o, "test");
      EXPECT_EQ(static_cast<std::size_t>(std::count(r.Payload.begin(), r.Payload.end(), std::uint8_t{0x5A})), gros.size());
      ordres.push_back(r.AutorisationsSpeciales);
      o = {};
    }
    return ordres.size() == 4 && FServeur->NombreClientsConnectes() == 1;
  }));
  EXPECT_EQ(ordres, (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Ligne(1).IdentConnexion, 1);
  EXPECT_EQ(Ligne(2).IdentConnexion, 0);
  EXPECT_EQ(FServeur->NombreSocketsOuverts(), 1u);
  // Its close is seen as the peer's close or as a failed send, never as something else.
  for (TErrorEvent e : erreurs) EXPECT_TRUE(e == eeSend || e == eeReceive) << static_cast<int>(e);
  EXPECT_FALSE(lent.FermeParLePair());
}

// ---------------------------------------------------------------------------
// What a peer that has not logged in is granted.

namespace
{
// The first 13 bytes of a frame declaring an uncompressed body of ALongueur bytes.
TBytes EnteteTrame(std::int32_t ALongueur)
{
  TBytes e{5, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 3, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) e[9 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ALongueur) >> (8 * i));
  return e;
}
}  // namespace

// A body longer than a stranger may send is refused from its header; once the program
// has logged in, the same length is waited for, and not counted among the bytes held.
TEST_F(EchangesTcp, LongueurDeclareeAuDelaDeLaBorneAvantLoginSeulement)
{
  const std::uint16_t port = Demarrer();
  TPairBrut etranger(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  etranger.Envoyer(EnteteTrame(FServeur->Limites().TailleMaxTrameAvantLogin + 1));
  ASSERT_TRUE(Pomper([&] { return etranger.FermeParLePair(); }));
  ASSERT_FALSE(FRaisonsServeur.empty());
  EXPECT_NE(FRaisonsServeur.back().find("Taille 1048577 refusée"), std::string::npos) << FRaisonsServeur.back();

  TPairBrut connu(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  ASSERT_TRUE(FServeur->AuthentifierConnexion(2));
  connu.Envoyer(EnteteTrame(8 << 20));
  connu.Envoyer(TBytes(200000, 0));
  ASSERT_TRUE(Pomper([&] { return FServeur->OctetsRetenusAvantLogin() == 0 && Ligne(2).IdentConnexion == 2; }));
  PomperUnPeu();
  EXPECT_FALSE(connu.FermeParLePair());
}

// A connection must bring its first frame, and then each frame it starts, within their
// delays; bytes trickling in do not move the deadline. A peer that sends whole frames
// stays. The closings of one address make one journal line in the period.
TEST_F(EchangesTcp, EcheancesDeLaPremiereTrameEtDesTramesLentes)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.DelaiPremiereTrameS = 5;
  limites.DelaiTrameS = 5;
  FServeur->SetLimites(limites);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  const std::uint16_t port = Demarrer();
  TPairBrut muet(port), lent(port), regulier(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  // Identifier 0: each speaks for itself whatever identifier it got.
  const TBytes battement = EncoderTrame(0, CM_HEARTBEAT);
  lent.Envoyer(battement);
  const TBytes& suivante = battement;
  std::size_t envoyes = 0;
  for (int seconde = 1; seconde <= 8; ++seconde)
  {
    regulier.Envoyer(battement);
    // Five bytes of the next frame, one a second: renewed by each, the deadline would
    // fall at the eleventh second.
    if (envoyes < 5) lent.Envoyer(TBytes{suivante[envoyes++]});
    PomperUnPeu();
    FHorlogeServeur.Avancer(1000);
  }
  EXPECT_TRUE(Pomper([&] { return muet.FermeParLePair(); })) << "no first frame, still open";
  EXPECT_TRUE(Pomper([&] { return lent.FermeParLePair(); })) << "a byte a second kept it open";
  EXPECT_FALSE(regulier.FermeParLePair());
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  EXPECT_EQ(LignesRefus(journal, "127.0.0.1"), 1u);
}

// Connections per address and in all; another address is still served while one is full,
// and a newcomer at the cap of all takes the place of the longest idle stranger.
TEST_F(EchangesTcp, ConnexionsPlafonneesParAdresseEtEnTout)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.ConnexionsMaxParAdresse = 2;
  limites.ConnexionsMax = 3;
  FServeur->SetLimites(limites);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  const std::uint16_t port = Demarrer();
  TPairBrut a1(port), a2(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  TPairBrut a3(port), a4(port);
  EXPECT_TRUE(Pomper([&] { return a3.FermeParLePair() && a4.FermeParLePair(); }));
  TPairBrut b1(port, "127.0.0.2");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  TPairBrut c1(port, "127.0.0.3");
  EXPECT_TRUE(Pomper([&] { return a1.FermeParLePair(); })) << "the first stranger, idle the longest, gave its place";
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  EXPECT_FALSE(c1.FermeParLePair());
  EXPECT_FALSE(a2.FermeParLePair());
  EXPECT_FALSE(b1.FermeParLePair());
  EXPECT_EQ(LignesRefus(journal, "127.0.0.1"), 1u);
  EXPECT_EQ(LignesRefus(journal, "127.0.0.3"), 0u);
  // A place freed is taken again.
  a2.Fermer();
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  TPairBrut a5(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
}

// The source a connection counts under: an IPv4 address as it is, an IPv6 one by its /64.
TEST(AdmissionTcp, SourcesIPv4EtPrefixesIPv6)
{
  const std::pair<const char*, const char*> cas[] = {
      {"10.1.2.3", "10.1.2.3"},
      {"::ffff:10.1.2.3", "10.1.2.3"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"fe80::1", "fe80::/64"},
      {"nom", "nom"},
  };
  for (const auto& [adresse, source] : cas) EXPECT_EQ(CleSourceTcp(adresse), source) << adresse;

  TAdmissionTcp admission;
  admission.Limites.ConnexionsMaxParAdresse = 1;
  admission.Limites.ConnexionsMaxParPrefixeIPv6 = 2;
  std::vector<TEtatAdmissionTcp> etats(5);
  std::string raison;
  EXPECT_TRUE(admission.Admettre(etats[0], "2001:db8::1", raison));
  EXPECT_TRUE(admission.Admettre(etats[1], "2001:db8::2", raison));
  EXPECT_FALSE(admission.Admettre(etats[2], "2001:db8::3", raison)) << "a third address of the same /64";
  EXPECT_NE(raison.find("/64"), std::string::npos) << raison;
  EXPECT_TRUE(admission.Admettre(etats[3], "10.0.0.1", raison));
  EXPECT_FALSE(admission.Admettre(etats[4], "::ffff:10.0.0.1", raison)) << "the same IPv4 address, mapped";
  admission.Liberer(etats[0]);
  EXPECT_TRUE(admission.Admettre(etats[2], "2001:db8::3", raison));
}

// A source's budget of identifier requests outlives its connections: one that spends it,
// closes and opens again finds it spent, until the ticks have filled it; then the source is
// forgotten.
TEST(AdmissionTcp, BudgetDUneSourceGardeApresSesConnexions)
{
  TAdmissionTcp admission;
  admission.Limites.ProgrammesMaxParConnexion = 10;
  admission.Limites.ProgrammesMaxParAdresse = 10;
  admission.Limites.DemandesIdentParSeconde = 1000;
  admission.Limites.DemandesIdentParSecondeParAdresse = 5;
  std::string raison;
  const auto demandesAdmises = [&](TEtatAdmissionTcp& AEtat) {
    int n = 0;
    while (n < 100 && admission.AdmettreDemandeIdent(AEtat, raison)) ++n;
    return n;
  };
  TEtatAdmissionTcp premiere;
  ASSERT_TRUE(admission.Admettre(premiere, "10.0.0.7", raison));
  EXPECT_EQ(demandesAdmises(premiere), 10);
  admission.Liberer(premiere);
  EXPECT_EQ(admission.NombreAdresses(), 1u) << "its spent budget was forgotten with its connection";
  TEtatAdmissionTcp seconde;
  ASSERT_TRUE(admission.Admettre(seconde, "10.0.0.7", raison));
  EXPECT_EQ(demandesAdmises(seconde), 0) << "a new connection brought a fresh burst";
  EXPECT_NE(raison.find("par adresse"), std::string::npos) << raison;
  admission.Avancer();
  EXPECT_EQ(demandesAdmises(seconde), 5);
  admission.Liberer(seconde);
  // Whole again two ticks later: nothing is kept for it.
  admission.Avancer();
  EXPECT_EQ(admission.NombreAdresses(), 1u);
  admission.Avancer();
  admission.Avancer();
  EXPECT_EQ(admission.NombreAdresses(), 0u);
  // A source whose budget was never touched leaves at once.
  TEtatAdmissionTcp autre;
  ASSERT_TRUE(admission.Admettre(autre, "10.0.0.8", raison));
  admission.Liberer(autre);
  EXPECT_EQ(admission.NombreAdresses(), 0u);
}

// The bytes that strangers' unfinished frames hold are capped in all: past the cap, the
// one holding the most goes.
TEST_F(EchangesTcp, OctetsRetenusAvantLoginPlafonnesEnTout)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.OctetsMaxAvantLogin = 100000;
  FServeur->SetLimites(limites);
  const std::uint16_t port = Demarrer();
  TPairBrut gros(port), moyen(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  TBytes debut = EnteteTrame(500000);
  debut.resize(debut.size() + 50000);
  moyen.Envoyer(debut);
  ASSERT_TRUE(Pomper([&] { return FServeur->OctetsRetenusAvantLogin() == 50013; }));
  debut.resize(debut.size() + 10000);
  gros.Envoyer(debut);
  EXPECT_TRUE(Pomper([&] { return gros.FermeParLePair(); }));
  EXPECT_FALSE(moyen.FermeParLePair());
  EXPECT_EQ(FServeur->OctetsRetenusAvantLogin(), 50013);
}

// Identifier requests: programs per connection and per address capped, requests past a
// burst at a rate per second; a refused request leaves the connection open.
TEST_F(EchangesTcp, DemandesIdentPlafonneesEtAuDebitPrevu)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.ProgrammesMaxParConnexion = 3;
  limites.ProgrammesMaxParAdresse = 5;
  limites.DemandesIdentParSeconde = 1;
  FServeur->SetLimites(limites);
  const std::uint16_t port = Demarrer();
  TPairBrut un(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  TPairBrut deux(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  const auto demander = [&](TPairBrut& APair, std::int32_t AIdent, std::int32_t ALocal) {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = ALocal;
    d.NomCanal = "programme " + std::to_string(ALocal);
    APair.Envoyer(EncoderTrame(AIdent, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)}));
  };
  for (std::int32_t i = 0; i < 4; ++i) demander(un, 1, 10 + i);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 5; }));  // 3 for the first
  for (std::int32_t i = 0; i < 4; ++i) demander(deux, 2, 20 + i);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 7; }));  // 2 more: 5 for the address
  PomperUnPeu();
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 7);
  EXPECT_EQ(FServeur->TableClientConnecte()->NumerosAtteintsPar(1).Count, 3);
  EXPECT_EQ(FServeur->TableClientConnecte()->NumerosAtteintsPar(2).Count, 2);

  // The first withdraws its programs and asks again at once: its burst is spent.
  for (std::int32_t ident : {3, 4, 5})
  {
    TBytes bloc(4);
    EcrireI32LE(bloc.data(), ident);
    un.Envoyer(EncoderTrame(1, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {bloc}));
  }
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 4; }));
  demander(un, 1, 30);
  PomperUnPeu();
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 4);
  // A second later, one more.
  FHorlogeServeur.Avancer(1000);
  demander(un, 1, 31);
  demander(un, 1, 32);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 5; }));
  PomperUnPeu();
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 5);
  EXPECT_FALSE(un.FermeParLePair());
}

namespace
{
// An order a server acts on and that changes nothing: a program that left, unknown here.
TBytes OrdreSansEffet(std::int32_t AIdent)
{
  TBytes bloc(4);
  EcrireI32LE(bloc.data(), 999999);
  return EncoderTrame(AIdent, CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {bloc});
}
}  // namespace

// At the cap of all connections a newcomer takes a stranger's place: one that only sent
// heartbeats first, then the longest idle since its last order; a connection logged in
// never gives its place, and with only those left the newcomer is refused.
TEST_F(EchangesTcp, PlaceCedeeParLEtrangerLePlusLongtempsInactif)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.ConnexionsMax = 3;
  FServeur->SetLimites(limites);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  const std::uint16_t port = Demarrer();
  TPairBrut logue(port, "127.0.0.2");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  TPairBrut actif(port, "127.0.0.3");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  TPairBrut muet(port, "127.0.0.4");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  ASSERT_TRUE(FServeur->AuthentifierConnexion(1));
  actif.Envoyer(OrdreSansEffet(2));
  muet.Envoyer(EncoderTrame(3, CM_HEARTBEAT));
  PomperUnPeu();
  FHorlogeServeur.Avancer(2000);

  TPairBrut n1(port, "127.0.0.5");
  EXPECT_TRUE(Pomper([&] { return muet.FermeParLePair(); })) << "the one that only sent heartbeats goes first";
  ASSERT_TRUE(Pomper([&] { return Ligne(4).IdentConnexion == 4; }));
  FHorlogeServeur.Avancer(1000);
  n1.Envoyer(OrdreSansEffet(4));
  PomperUnPeu();
  TPairBrut n2(port, "127.0.0.6");
  EXPECT_TRUE(Pomper([&] { return actif.FermeParLePair(); })) << "then the longest idle since its order";
  EXPECT_FALSE(n1.FermeParLePair());
  EXPECT_FALSE(logue.FermeParLePair());
  ASSERT_TRUE(Pomper([&] { return Ligne(5).IdentConnexion == 5; }));

  ASSERT_TRUE(FServeur->AuthentifierConnexion(4));
  ASSERT_TRUE(FServeur->AuthentifierConnexion(5));
  TPairBrut n3(port, "127.0.0.7");
  EXPECT_TRUE(Pomper([&] { return n3.FermeParLePair(); })) << "only programs logged in: the newcomer is refused";
  EXPECT_FALSE(logue.FermeParLePair());
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 3);
  EXPECT_EQ(LignesRefus(journal, "127.0.0.4"), 1u);
  EXPECT_EQ(LignesRefus(journal, "127.0.0.7"), 1u);
}

namespace
{
// The loopback TCP sockets of port APort in the kernel's table: those accepted and still open
// in a process (a socket waiting in the listener's queue, or closed, has no inode), and the
// listener's queue.
struct TSocketsDuPort
{
  std::size_t Ouverts = 0;
  std::size_t EnAttente = 0;
};
TSocketsDuPort SocketsDuPort(std::uint16_t APort)
{
  TSocketsDuPort r;
  std::ifstream f("/proc/net/tcp");
  std::string ligne;
  std::getline(f, ligne);
  while (std::getline(f, ligne))
  {
    std::istringstream champs(ligne);
    std::string numero, locale, distante, etat, files, minuteur, retransmissions, uid, delai, inode;
    champs >> numero >> locale >> distante >> etat >> files >> minuteur >> retransmissions >> uid >> delai >> inode;
    if (locale.size() < 5 || std::stoul(locale.substr(locale.size() - 4), nullptr, 16) != APort) continue;
    if (etat == "0A")
      r.EnAttente = std::stoul(files.substr(files.find(':') + 1), nullptr, 16);
    else if (inode != "0")
      ++r.Ouverts;
  }
  return r;
}

// A thread of this process held in a signal handler until released: a loop that runs late.
std::atomic<bool> GArretee{false}, GLiberee{false};
void Retenir(int)
{
  GArretee = true;
  const timespec pas{0, 1000000};
  // Not a wait: the hold itself, until the test lets the thread go.
  while (!GLiberee) ::nanosleep(&pas, nullptr);
}

// This process's threads named ANom.
std::vector<pid_t> FilsNommes(const std::string& ANom)
{
  std::vector<pid_t> r;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task"))
  {
    std::ifstream f(t.path() / "comm");
    std::string nom;
    if (std::getline(f, nom) && nom == ANom) r.push_back(static_cast<pid_t>(std::stol(t.path().filename().string())));
  }
  return r;
}

// The system call thread ATid waits in, -1 when it runs.
long AppelEnCours(pid_t ATid)
{
  std::ifstream f("/proc/self/task/" + std::to_string(ATid) + "/syscall");
  std::string premier;
  if (!(f >> premier) || premier == "running") return -1;
  return std::stol(premier);
}
}  // namespace

// With another loop, a newcomer at the cap takes a stranger's place, whose descriptor that
// loop closes when it comes to it: a loop running late (here held still) keeps them open
// meanwhile. The server counts them in its share: it accepts no more than the few closes its
// share allows under way, the others wait in the listener's queue (none refused, none out of
// descriptors), and all are served once the loop has closed the places given up.
TEST_F(EchangesTcp, PlacesCedeesEncoreOuvertesSurUneBoucleEnRetardCompteesDansLaPart)
{
  constexpr std::size_t MAX = 4, NOUVEAUX = 40;
  FServeur->SetNombreBoucles(2);
  FServeur->SetConnexionsBouclePrincipale(0);
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.ConnexionsMax = static_cast<std::int32_t>(MAX);
  FServeur->SetLimites(limites);
  const std::uint16_t port = Demarrer();
  std::vector<std::unique_ptr<TPairBrut>> premiers;
  for (std::size_t i = 0; i < MAX; ++i) premiers.push_back(std::make_unique<TPairBrut>(port, "127.0.0.2"));
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == static_cast<std::int32_t>(MAX); }));

  // The other loop held while it waits for its sockets (holding nothing the server's needs).
  // Named by itself as it starts.
  std::vector<pid_t> fils;
  ASSERT_TRUE(essai::AttendreQue([&] { return (fils = FilsNommes("connexions-1")).size() == 1; }, 5000, 1));
  ASSERT_TRUE(essai::AttendreQue([&] {
    const long appel = AppelEnCours(fils[0]);
    return appel == SYS_epoll_wait || appel == SYS_epoll_pwait;
  }, 5000, 1));
  struct sigaction action{}, avant{};
  action.sa_handler = Retenir;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &avant), 0);
  GArretee = false;
  GLiberee = false;
  ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), fils[0], SIGUSR2), 0);
  ASSERT_TRUE(essai::AttendreQue([] { return GArretee.load(); }, 5000, 1));

  std::vector<std::unique_ptr<TPairBrut>> nouveaux;
  for (std::size_t i = 0; i < NOUVEAUX; ++i)
  {
    nouveaux.push_back(std::make_unique<TPairBrut>(port, "127.0.0.3"));
    ASSERT_TRUE(nouveaux.back()->Connecte()) << i;
  }
  const std::size_t part = MAX + static_cast<std::size_t>(FERMETURES_EN_COURS_MAX);
  // Forty connects, accepts and closes through two loops: seconds on a loaded machine.
  constexpr int BORNE_MS = 60000;
  const bool partPrise = Pomper([&] { return SocketsDuPort(port).Ouverts >= part; }, BORNE_MS);
  // Not a wait: whatever the server's loop still has ready, done, until nothing is.
  while (FBoucle->ExecuterUnPas(0))
  {
  }
  const TSocketsDuPort pendant = SocketsDuPort(port);
  GLiberee = true;
  EXPECT_TRUE(partPrise) << pendant.Ouverts << " sockets ouverts";
  EXPECT_EQ(pendant.Ouverts, part) << "descriptors held by the server while its other loop runs late";
  EXPECT_EQ(pendant.EnAttente, MAX + NOUVEAUX - part) << "newcomers left waiting in the listener's queue";

  // The loop closes what it was asked to: the rest are accepted, the last ones kept.
  EXPECT_TRUE(Pomper([&] {
    const TSocketsDuPort s = SocketsDuPort(port);
    return s.Ouverts == MAX && s.EnAttente == 0;
  }, BORNE_MS));
  ::sigaction(SIGUSR2, &avant, nullptr);
  for (const auto& p : premiers) EXPECT_TRUE(Pomper([&] { return p->FermeParLePair(); }));
  for (std::size_t i = NOUVEAUX - MAX; i < NOUVEAUX; ++i) EXPECT_FALSE(nouveaux[i]->FermeParLePair()) << i;
  EXPECT_EQ(FServeur->NombreClientsConnectes(), static_cast<std::int32_t>(MAX));
}

// A stranger with no order other than heartbeats for the delay is closed; orders keep it
// until they stop; a connection logged in stays whatever its silence.
TEST_F(EchangesTcp, EtrangerSansOrdreFermeApresLeDelaiPasLeLogue)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.DelaiInactiviteAvantLoginS = 5;
  FServeur->SetLimites(limites);
  std::vector<std::string> journal;
  FProprioServeur.EcrireJournalEvenementF = [&](const std::string& L) { journal.push_back(L); };
  const std::uint16_t port = Demarrer();
  TPairBrut battements(port), ordres(port, "127.0.0.2"), logue(port, "127.0.0.3");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 3; }));
  ASSERT_TRUE(FServeur->AuthentifierConnexion(3));
  for (int seconde = 1; seconde <= 8; ++seconde)
  {
    // Up to its close, at the fifth second.
    if (seconde <= 5) battements.Envoyer(EncoderTrame(1, CM_HEARTBEAT));
    ordres.Envoyer(OrdreSansEffet(2));
    PomperUnPeu();
    FHorlogeServeur.Avancer(1000);
  }
  EXPECT_TRUE(Pomper([&] { return battements.FermeParLePair(); })) << "heartbeats kept a stranger";
  EXPECT_FALSE(ordres.FermeParLePair());
  for (int seconde = 1; seconde <= 7; ++seconde)
  {
    PomperUnPeu();
    FHorlogeServeur.Avancer(1000);
  }
  EXPECT_TRUE(Pomper([&] { return ordres.FermeParLePair(); })) << "a stranger silent past the delay";
  EXPECT_FALSE(logue.FermeParLePair());
  EXPECT_EQ(FServeur->NombreClientsConnectes(), 1);
  ASSERT_EQ(LignesRefus(journal, "127.0.0.1"), 1u);
  EXPECT_NE(journal[0].find("aucun ordre depuis 5 s avant l'authentification"), std::string::npos) << journal[0];
}

// Compressed bodies before a login are inflated within budgets of bytes a second: per
// connection, per address and in all. Past one, a record waits whole in its queue (reads
// stop) and passes at a later tick; none is refused; after a login no budget applies.
TEST_F(EchangesTcp, GonflageAvantLoginDansSonBudget)
{
  TEnvoiHostClient h;
  h.FHost = std::string(100000, 'h');
  TBytes xml;
  h.Serialiser(VHC_HostClient, xml);
  // A bucket holds twice its rate: two records, then about one a tick.
  constexpr std::int32_t debit = 110000;
  struct TCas
  {
    const char* Nom;
    std::int32_t TLimitesServeurTcp::*Budget;
    const char* SourceDeux;
    std::size_t RafaleAttendue;  // records taken at once by the two connections together
  };
  const TCas cas[] = {
      {"per connection", &TLimitesServeurTcp::OctetsDecompressesParSeconde, "127.0.0.1", 4},
      {"per address", &TLimitesServeurTcp::OctetsDecompressesParSecondeParAdresse, "127.0.0.1", 2},
      {"per address, two addresses", &TLimitesServeurTcp::OctetsDecompressesParSecondeParAdresse, "127.0.0.2", 4},
      {"in all", &TLimitesServeurTcp::OctetsDecompressesParSecondeEnTout, "127.0.0.2", 2},
  };
  for (const TCas& c : cas)
  {
    FServeur->Desactiver(MDA_Aucun);
    TLimitesServeurTcp limites = FServeur->Limites();
    limites.OctetsDecompressesParSeconde = limites.OctetsDecompressesParSecondeParAdresse =
        limites.OctetsDecompressesParSecondeEnTout = 0;
    limites.*c.Budget = debit;
    FServeur->SetLimites(limites);
    std::size_t recus = 0;
    FProprioServeur.OnReceptionHostClientF = [&](std::int32_t, TEnvoiHostClient&, bool) { ++recus; };
    const std::uint16_t port = Demarrer();
    const std::int32_t premier = FServeur->ProchainIdentConnexion();
    TPairBrut un(port), deux(port, c.SourceDeux);
    ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; })) << c.Nom;
    TBytes rafale1, rafale2;
    for (int i = 0; i < 5; ++i)
    {
      const TBytes t1 = EncoderTrame(premier, CM_ENVOYER_HOST, {xml}), t2 = EncoderTrame(premier + 1, CM_ENVOYER_HOST, {xml});
      rafale1.insert(rafale1.end(), t1.begin(), t1.end());
      rafale2.insert(rafale2.end(), t2.begin(), t2.end());
    }
    un.Envoyer(rafale1);
    deux.Envoyer(rafale2);
    ASSERT_TRUE(Pomper([&] { return recus == c.RafaleAttendue; })) << c.Nom << ": " << recus;
    PomperUnPeu();
    EXPECT_EQ(recus, c.RafaleAttendue) << c.Nom;
    for (int tic = 0; tic < 12 && recus < 10; ++tic)
    {
      FHorlogeServeur.Avancer(1000);
      PomperUnPeu();
      EXPECT_LE(recus, c.RafaleAttendue + (c.RafaleAttendue / 2) * (tic + 1) + 1) << c.Nom << " at tick " << tic + 1;
    }
    EXPECT_TRUE(Pomper([&] { return recus == 10; })) << c.Nom << ": " << recus;
    EXPECT_FALSE(un.FermeParLePair()) << c.Nom;
    EXPECT_FALSE(deux.FermeParLePair()) << c.Nom;
    // Logged in: all at once.
    ASSERT_TRUE(FServeur->AuthentifierConnexion(premier));
    un.Envoyer(rafale1);
    EXPECT_TRUE(Pomper([&] { return recus == 15; })) << c.Nom << ": " << recus;
  }
}

// A connection that announced thousands of programs closes: they leave by steps, the
// loop serving the others between two, and all of them are reported gone.
TEST_F(EchangesTcp, ProgrammesDUneConnexionFermeeRetiresParEtapes)
{
  TLimitesServeurTcp limites = FServeur->Limites();
  limites.DemandesIdentParSeconde = limites.DemandesIdentParSecondeParAdresse = 100000;
  FServeur->SetLimites(limites);
  const std::uint16_t port = Demarrer();
  auto relais = std::make_unique<TPairBrut>(port);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  constexpr int programmes = 1000;
  TBytes tout;
  for (std::int32_t i = 1; i <= programmes; ++i)
  {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = i;
    d.NomCanal = "programme " + std::to_string(i);
    const TBytes t = EncoderTrame(1, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
    tout.insert(tout.end(), t.begin(), t.end());
  }
  relais->Envoyer(tout);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == programmes + 1; }));
  TPairBrut voisin(port, "127.0.0.2");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == programmes + 2; }));
  std::vector<std::size_t> lots;
  std::size_t supprimes = 0;
  FProprioServeur.SurChangementsClientsConnectesF = [&](TypeGenreChangementTableCommunication C,
                                                        const TypeTableauInfosConnexionsTcp& I) {
    if (C != GCTC_Suppression) return;
    lots.push_back(I.size());
    supprimes += I.size();
  };
  relais.reset();
  // The close's own step: the connection and a step of its programs.
  ASSERT_TRUE(Pomper([&] { return !lots.empty(); }));
  EXPECT_EQ(lots[0], PROGRAMMES_SUPPRIMES_PAR_ETAPE + 1);
  EXPECT_GT(FServeur->SuppressionsEnAttente(), 0u);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 1; }));
  EXPECT_EQ(supprimes, static_cast<std::size_t>(programmes + 1));
  EXPECT_EQ(FServeur->SuppressionsEnAttente(), 0u);
  for (std::size_t n : lots) EXPECT_LE(n, PROGRAMMES_SUPPRIMES_PAR_ETAPE + 1);
  // The neighbour was served meanwhile, and still is.
  voisin.Envoyer(OrdreSansEffet(programmes + 2));
  PomperUnPeu();
  EXPECT_FALSE(voisin.FermeParLePair());

  // A deactivation removes what is queued at once, still reported.
  auto autre = std::make_unique<TPairBrut>(port, "127.0.0.3");
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 2; }));
  const std::int32_t ident = FServeur->ProchainIdentConnexion() - 1;
  tout.clear();
  for (std::int32_t i = 1; i <= 300; ++i)
  {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = i;
    d.NomCanal = "programme " + std::to_string(i);
    const TBytes t = EncoderTrame(ident, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
    tout.insert(tout.end(), t.begin(), t.end());
  }
  autre->Envoyer(tout);
  ASSERT_TRUE(Pomper([&] { return FServeur->NombreClientsConnectes() == 302; }));
  supprimes = 0;
  FServeur->Desactiver(MDA_Aucun);
  EXPECT_EQ(supprimes, 302u);
  EXPECT_EQ(FServeur->SuppressionsEnAttente(), 0u);
}

// With four loops, busy connections carried by other loops, one order in flight each (each
// crossing a hand-over each way for one message), are taken back by the server's loop, several
// at once, while it has room and as far as its part allows (none with a part of 0). Each one's
// orders, some cut in two sends so that a frame may be under way when it is asked back, arrive
// and are answered in order across the move, and the answers come back whole, in order and to
// their own connection, what waited for one connection not given to another.
TEST_F(EchangesTcp, ConnexionActiveRepriseParLaBoucleDuServeurSansPerteNiDesordre)
{
  struct TCas
  {
    const char* Nom;
    std::size_t Part;
    int Clients;
    std::size_t Attendues;  // connections on the server's loop at the end
  };
  for (const TCas cas : {TCas{"part de 8", 8, 1, 1}, TCas{"part de 0", 0, 1, 0}, TCas{"six, part de 8", 8, 6, 6},
                         TCas{"six, part de 4", 4, 6, 4}})
  {
    FServeur = std::make_unique<TCommunicationTcpServeur>(&FEvenementsServeur, *FBoucle, &FJournal, &FProprioServeur);
    FServeur->SetBoucleMinuteries(&FHorlogeServeur);
    FServeur->SetAdresseLocal("127.0.0.1");
    FServeur->SetPortLocal(0);
    FServeur->SetNombreBoucles(4);
    FServeur->SetConnexionsBouclePrincipale(cas.Part);
    FProprioServeur.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t AIdent,
                                               std::int32_t AAutorisations, std::span<const std::uint8_t> APayload) {
      FServeur->EnvoyerOrdreReseau(AIdent, AAutorisations, TBytes(APayload.begin(), APayload.end()));
    };
    const std::uint16_t port = Demarrer();
    std::atomic<bool> assez{false};
    std::atomic<std::uint32_t> echos{0};  // all clients'
    std::atomic<int> finis{0};
    std::mutex verrou;
    std::string defaut;  // GUARDED_BY(verrou)
    auto signaler = [&](const std::string& ADefaut) {
      std::lock_guard v(verrou);
      if (defaut.empty()) defaut = ADefaut;
    };
    std::vector<std::thread> clients;
    // Not a wait: the clients connect one at a time, so that each knows its connection's identifier.
    for (int i = 0; i < cas.Clients; ++i)
    {
      const std::int32_t ident = FServeur->ProchainIdentConnexion();
      auto pair = std::make_shared<TPairBrut>(port);
      const bool accepte =
          pair->Connecte() && essai::AttendreQue(*FBoucle, [&] { return FServeur->NombreClientsConnectes() == i + 1; }, 10000);
      EXPECT_TRUE(accepte) << cas.Nom << " : client " << i;
      if (!accepte) break;
      clients.emplace_back([&, pair, ident, i] {
        TOrdreRecu o;
        // Each order says its client and its number: an answer meant for another connection shows.
        std::uint32_t envoyes = 0, recus = 0;
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Not a wait: the peer's own loop, sending while the test lets it, then reading what it is owed.
        while ((!assez || recus < envoyes) && std::chrono::steady_clock::now() < fin)
        {
          // Not a wait: one order in flight, one in fifty cut in two sends a moment apart.
          while (!assez && envoyes == recus)
          {
            TBytes numero(8);
            EcrireU32LE(numero.data(), static_cast<std::uint32_t>(i));
            EcrireU32LE(numero.data() + 4, ++envoyes);
            const TBytes t = EncoderTrameOrdreReseau(ident, 0, numero);
            if (envoyes % 50 != 0)
              pair->Envoyer(t);
            else
            {
              pair->Envoyer(TBytes(t.begin(), t.begin() + 20));
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
              pair->Envoyer(TBytes(t.begin() + 20, t.end()));
            }
          }
          bool recu = false;
          while (pair->Recevoir(o))
          {
            recu = true;
            if (o.Ordre != CM_ENVOYER_OrdreReseau) continue;
            const auto recue = LireOrdreReseau(o, "test");
            const std::span<const std::uint8_t> charge = recue.Payload;
            const std::uint32_t client = LireU32LE(charge.data()), n = LireU32LE(charge.data() + 4);
            if (client != static_cast<std::uint32_t>(i) || n != recus + 1)
              signaler("client " + std::to_string(i) + " : réponse " + std::to_string(n) + " du client " +
                       std::to_string(client) + " après " + std::to_string(recus));
            recus = n;
            ++echos;
            o = {};
          }
          if (!recu) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (recus != envoyes)
          signaler("client " + std::to_string(i) + " : " + std::to_string(recus) + " réponses sur " + std::to_string(envoyes));
        ++finis;
      });
    }
    // Enough traffic for the placement to look several times, and for the moves when it may.
    const auto debut = std::chrono::steady_clock::now();
    const std::uint32_t assezEchos = 1000 * static_cast<std::uint32_t>(cas.Clients);
    const bool atteint = essai::AttendreQue(
        *FBoucle,
        [&] {
          return echos >= assezEchos && std::chrono::steady_clock::now() - debut > std::chrono::milliseconds(400) &&
                 FServeur->ConnexionsPrincipale() == cas.Attendues;
        },
        15000);
    EXPECT_TRUE(atteint) << cas.Nom << " : " << FServeur->ConnexionsPrincipale() << " sur la boucle du serveur, "
                         << echos.load() << " réponses";
    // Never past the part, however many were asked back at once.
    EXPECT_LE(FServeur->ConnexionsPrincipale(), cas.Part) << cas.Nom;
    assez = true;
    // The clients drain what they sent while the loop still answers.
    EXPECT_TRUE(essai::AttendreQue(*FBoucle, [&] { return finis == static_cast<int>(clients.size()); }, 25000)) << cas.Nom;
    for (auto& c : clients) c.join();
    std::lock_guard v(verrou);
    EXPECT_EQ(defaut, "") << cas.Nom;
    FServeur.reset();
  }
}

// With four loops and three busy connections on the other loops, one order in flight each, all
// three are taken back by the server's loop while each order keeps that loop's thread busy
// 0.5 ms: a thin crossing costs that thread more than a connection's own reads and writes, so a
// busy thread is no reason to leave the others crossing. With an order always waiting the thread
// runs all the time it is given, and each connection still sends its orders at several times the
// rate that makes it busy when a loaded machine gives that thread a fifth of a core.
TEST_F(EchangesTcp, ConnexionsActivesReprisesParUneBoucleDuServeurOccupee)
{
  FServeur->SetNombreBoucles(4);
  FServeur->SetConnexionsBouclePrincipale(8);
  FProprioServeur.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t AIdent,
                                             std::int32_t AAutorisations, std::span<const std::uint8_t> APayload) {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    const std::int64_t debut = std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
    // Not a wait: the order's work, on this thread's CPU.
    for (std::int64_t maintenant = debut; maintenant - debut < 500000;)
    {
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      maintenant = std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
    }
    FServeur->EnvoyerOrdreReseau(AIdent, AAutorisations, TBytes(APayload.begin(), APayload.end()));
  };
  const std::uint16_t port = Demarrer();
  constexpr int CLIENTS = 3;
  std::atomic<bool> assez{false};
  std::atomic<std::uint32_t> echos{0};
  std::vector<std::thread> clients;
  // Not a wait: the clients start one at a time, so that each knows the identifier its
  // connection gets.
  for (int i = 0; i < CLIENTS; ++i)
  {
    const std::int32_t ident = FServeur->ProchainIdentConnexion();
    auto pair = std::make_shared<TPairBrut>(port);
    const bool accepte =
        pair->Connecte() && essai::AttendreQue(*FBoucle, [&] { return FServeur->NombreClientsConnectes() == i + 1; }, 10000);
    EXPECT_TRUE(accepte) << "client " << i;
    if (!accepte) break;
    clients.emplace_back([&assez, &echos, pair, ident] {
      const TBytes trame = EncoderTrameOrdreReseau(ident, 0, TBytes(8, 1));
      const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(90);
      // Not a wait: the peer's own loop, one order in flight until the test has seen enough.
      while (!assez && std::chrono::steady_clock::now() < fin)
      {
        pair->Envoyer(trame);
        TOrdreRecu o;
        // Not a wait: the peer reads its answer as it comes.
        while (!pair->Recevoir(o) && std::chrono::steady_clock::now() < fin)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++echos;
      }
    });
  }
  const bool atteint = essai::AttendreQue(
      *FBoucle, [&] { return FServeur->ConnexionsPrincipale() == static_cast<std::size_t>(CLIENTS); }, 60000);
  EXPECT_TRUE(atteint) << FServeur->ConnexionsPrincipale() << " sur la boucle du serveur, " << echos.load() << " réponses";
  assez = true;
  // The clients read their last answers while the loop still runs.
  std::atomic<bool> finis{false};
  std::thread attente([&] {
    for (auto& c : clients) c.join();
    finis = true;
  });
  EXPECT_TRUE(essai::AttendreQue(*FBoucle, [&] { return finis.load(); }, 40000));
  attente.join();
  FServeur.reset();
}

// The relay's two endpoints on loopback: a TKvClientZororo linked to the simulated
// main server and a TKvServeurZororo serving simulated client programs.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/LiaisonSimulee.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"
#include "tests/support/BouclesEssai.h"
#include "tests/support/Attendre.h"

namespace
{
constexpr int DELAI_MS = 5000;

const TGUID GUID_A = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
const TGUID GUID_B = TGUID::Parse("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// Hands every order of the relay's clients to the link, as the peers' routing does.
class TIntermediaireVersLien : public TObjetInterfacable, public virtual IIntermediaireReseau
{
  KV_CLASSE(TIntermediaireVersLien, TObjetInterfacable)
  KV_INTERFACES(IIntermediaireReseau)
  explicit TIntermediaireVersLien(TKvClient& ALien) : TObjetInterfacable(true), FLien(ALien) {}
  void TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees,
                          bool& ATraite) override
  {
    ATraite = true;
    FLien.EnvoyerOrdreReseau(FLien.Client().DuClient(FServeur->IdentCorrespondant(AIdentConnexion)), AIdSource, AIdCible,
                             AIdEchange, AAutorisations, ADonnees);
  }
  void TesterIdentAttribue(std::int32_t, bool&) override {}
  TKvServeur* FServeur = nullptr;

private:
  TKvClient& FLien;
};
KV_CLASSE_IMPL(TIntermediaireVersLien)

// Notes the connection identifier of every order it is asked to take.
class TIntermediaireTemoin : public TObjetInterfacable, public virtual IIntermediaireReseau
{
  KV_CLASSE(TIntermediaireTemoin, TObjetInterfacable)
  KV_INTERFACES(IIntermediaireReseau)
  TIntermediaireTemoin() : TObjetInterfacable(true) {}
  void TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID&, const TGUID&, std::int32_t, std::int32_t,
                          std::span<const std::uint8_t>, bool& ATraite) override
  {
    ATraite = true;
    Idents.push_back(AIdentConnexion);
  }
  void TesterIdentAttribue(std::int32_t, bool&) override {}
  std::vector<std::int32_t> Idents;
};
KV_CLASSE_IMPL(TIntermediaireTemoin)

class Relais : public ::testing::Test
{
protected:
  Relais() : FBoucle(CreerBoucleAsio())
  {
    FInfo = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64,
                                                FRANCE, SEN_Aucune);
    FSimulateur.FConserverOrdres = true;  // the relayed orders are read back
    EXPECT_TRUE(FSimulateur.Demarrer());
    FServeur = NouveauRef<TKvServeurZororo>(*FBoucle, FInfo.get(), 0,
                                            [this](const std::string& C, const std::string& T) {
                                              FJournal.push_back(C + ":" + T);
                                            });
    FServeur->SetAdresseEcoute("127.0.0.1");
    FServeur->SetDeconnexionClientsMorts(false);
    essai::AppliquerBouclesEssai(*FServeur);
    FLien = NouveauRef<TKvClientZororo>(*FBoucle, FInfo.get(), nullptr);
    LierPaireRelais(*FServeur, *FLien);
  }
  ~Relais() override
  {
    FClient.Fermer();
    FSecond.Fermer();
    DelierPaireRelais(*FServeur, *FLien);
    FLien = nullptr;
    FServeur = nullptr;
    FSimulateur.Arreter();
  }

  ::testing::AssertionResult Pomper(const std::function<bool()>& APredicat, int ADelaiMs = DELAI_MS)
  {
    return essai::AttendreQue(*FBoucle, APredicat, ADelaiMs, 5);
  }

  // Link up and server listening.
  void Demarrer()
  {
    FLien->ActiverVers("127.0.0.1", FSimulateur.Port());
    ASSERT_TRUE(Pomper([&] { return !FLien->VersionServeur().Numeros.empty(); }));
    FServeur->SetActif(true);
    ASSERT_TRUE(FServeur->Actif());
    FPort = FServeur->Serveur().PortEcoute();
    ASSERT_NE(FPort, 0);
  }

  void ConnecterClient(TSimulateurClient& AClient)
  {
    ASSERT_TRUE(AClient.Connecter("127.0.0.1", FPort));
    ASSERT_TRUE(Pomper([&] { return AClient.IdentDirect() != 0; })) << "no identifiers from the relay";
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<TInformationApplication> FInfo;
  TSimulateurServeurPrincipal FSimulateur;
  TRef<TKvServeurZororo> FServeur;
  TRef<TKvClientZororo> FLien;
  TSimulateurClient FClient, FSecond;
  std::uint16_t FPort = 0;
  std::vector<std::string> FJournal;
};
}  // namespace

TEST_F(Relais, ClientRelayeObtientSesIdentsEtSonHostArriveMarqueRelaye)
{
  Demarrer();
  int nbIdentsPropages = 0;
  FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Abonner(
      [&](std::int32_t, const std::string&) { ++nbIdentsPropages; });
  ConnecterClient(FClient);

  const std::int32_t n = FClient.IdentDirect();
  const std::int32_t m = FSimulateur.IdentDonne(n);
  ASSERT_NE(m, 0) << "the relay did not announce the program to the main server";
  const TIdentsConnexion i = FClient.Idents();
  EXPECT_EQ(i.IdentLocal, 0);
  EXPECT_EQ(i.IdentFinal, n);
  EXPECT_EQ(i.IdentSrvDonnees, m);
  EXPECT_EQ(i.IdentSrvLicences, m);
  EXPECT_EQ(FLien->IdentCorrespondant(m), n);
  EXPECT_EQ(FServeur->IdentCorrespondant(n), m);
  EXPECT_EQ(nbIdentsPropages, 1);

  ASSERT_TRUE(Pomper([&] {
    for (const auto& h : FSimulateur.HostsClients())
      if (h.Ident == m) return true;
    return false;
  }));
  for (const auto& h : FSimulateur.HostsClients())
    if (h.Ident == m)
    {
      EXPECT_TRUE(h.Relaye);
      EXPECT_EQ(h.Host.FGenreProduit, PKV_MIRELTO);
      EXPECT_EQ(h.Host.FHost, "poste-simule");
    }
  // The relay's own record first, then the main server's, passed on.
  ASSERT_TRUE(Pomper([&] { return FClient.HostsServeur().size() >= 2; }));
  const auto hs = FClient.HostsServeur();
  EXPECT_EQ(hs[0].FGenreApplication, GAI_Zororo);
  EXPECT_EQ(hs[1].FHost, "serveur-simule");
}

// A program that arrives while the link is still connecting (or not started) gets its
// identifiers once the link has its own; a request written earlier would be lost.
TEST_F(Relais, ClientArriveAvantLeLienObtientSesIdentsQuandLeLienEstPret)
{
  FServeur->SetActif(true);
  FPort = FServeur->Serveur().PortEcoute();
  ASSERT_NE(FPort, 0);
  ASSERT_TRUE(FClient.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(FSecond.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 2; }));
  FSecond.Fermer();
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));

  FLien->ActiverVers("127.0.0.1", FSimulateur.Port());
  ASSERT_TRUE(Pomper([&] { return FClient.IdentDirect() != 0; })) << "no identifiers once the link is up";
  EXPECT_NE(FSimulateur.IdentDonne(FClient.IdentDirect()), 0);
  // Only the program still there was asked for.
  EXPECT_EQ(FSimulateur.NbIdentsDonnes(), 1u);
}

TEST_F(Relais, HostServeurRouteParIdentifiant)
{
  Demarrer();
  ConnecterClient(FClient);
  const std::int32_t m = FSimulateur.IdentDonne(FClient.IdentDirect());
  ASSERT_TRUE(Pomper([&] { return FClient.HostsServeur().size() == 2; }));
  // No relay row carries this identifier: dropped.
  FSimulateur.EnvoyerHostServeurA(m + 1000);
  Pomper([] { return false; }, 200);
  EXPECT_EQ(FClient.HostsServeur().size(), 2u);
  FSimulateur.EnvoyerHostServeurA(m);
  EXPECT_TRUE(Pomper([&] { return FClient.HostsServeur().size() == 3; }));
}

TEST_F(Relais, DeconnexionDeForceFermeLeClientEtPrevientLeServeurPrincipal)
{
  Demarrer();
  ConnecterClient(FClient);
  const std::int32_t n = FClient.IdentDirect();
  const std::int32_t m = FSimulateur.IdentDonne(n);
  int evenements = 0;
  FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementDeconnexionDeForce>().Abonner(
      [&](const std::string&, const std::string&) { ++evenements; });
  FServeur->DeconnexionDeForce(n, "info", "message");
  EXPECT_TRUE(Pomper([&] { return !FClient.Ouvert(); }));
  EXPECT_TRUE(Pomper([&] {
    const auto d = FSimulateur.DeconnexionsPasserelle();
    return std::find(d.begin(), d.end(), m) != d.end();
  }));
  EXPECT_EQ(evenements, 0);
}

TEST_F(Relais, OrdresReseauPassentDansLesDeuxSens)
{
  Demarrer();
  auto intermediaire = NouveauRef<TIntermediaireVersLien>(*FLien);
  intermediaire->FServeur = FServeur.get();
  const auto abonnement = AbonnerIntermediaireReseau(FServeur->GetGestionnaireEvenements(), intermediaire);
  ConnecterClient(FClient);
  const std::int32_t n = FClient.IdentDirect();
  const std::int32_t m = FSimulateur.IdentDonne(n);

  // Main server to the client program: forwarded raw under the relay's identifier.
  const std::vector<std::uint8_t> descente{1, 2, 3, 4, 5};
  FSimulateur.EnvoyerOrdreReseau(m, 0x400, descente);
  ASSERT_TRUE(Pomper([&] { return !FClient.OrdresRecus().empty(); }));
  EXPECT_EQ(FClient.OrdresRecus()[0].Ident, n);
  EXPECT_EQ(FClient.OrdresRecus()[0].Payload, descente);

  // Client program to the main server: an envelope read by the server endpoint and
  // sent on over the link with the main server's identifier.
  const std::vector<std::uint8_t> donnees{9, 8, 7};
  FClient.EnvoyerOrdreReseau(0x400, EcrireEnveloppeOrdreReseau(GUID_A, GUID_B, 42, 0x10, donnees));
  ASSERT_TRUE(Pomper([&] { return !FSimulateur.OrdresRecus().empty(); }));
  const auto o = FSimulateur.OrdresRecus()[0];
  EXPECT_EQ(o.Ident, m);
  EXPECT_EQ(o.Autorisations, 0x10 | 0x400);
  const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(o.Payload);
  EXPECT_EQ(e.IdSource, GUID_A);
  EXPECT_EQ(e.IdCible, GUID_B);
  EXPECT_EQ(e.IdEchange, 42);
  EXPECT_EQ(e.Autorisations, 0x10);
  EXPECT_EQ(e.Donnees, donnees);
  DesabonnerIntermediaireReseau(FServeur->GetGestionnaireEvenements(), abonnement);
}

// The server endpoint object hands its intermediaries only the orders of an identifier
// that has a row: not those under 0 (a program that does not know its identifier yet)
// nor under an identifier nobody has, which the connection may still send.
TEST_F(Relais, OrdreReseauSeulementPourUnIdentifiantQuiAUneLigne)
{
  FServeur->SetActif(true);
  const std::int32_t sien = FServeur->Serveur().ProchainIdentConnexion();
  auto temoin = NouveauRef<TIntermediaireTemoin>();
  const auto abonnement = AbonnerIntermediaireReseau(FServeur->GetGestionnaireEvenements(), temoin);
  TLiaisonSimulee pair;
  ASSERT_TRUE(pair.Connecter("127.0.0.1", FServeur->Serveur().PortEcoute()));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
  const TBytes enveloppe = EcrireEnveloppeOrdreReseau(GUID_A, GUID_B, 1, 0, std::vector<std::uint8_t>{7});
  // Its own identifier last: once it is taken, the two before it were read.
  for (const std::int32_t ident : {0, sien + 1000, sien})
    ASSERT_TRUE(pair.Envoyer(EncoderTrameOrdreReseau(ident, 0x400, enveloppe)));
  ASSERT_TRUE(Pomper([&] { return !temoin->Idents.empty(); }));
  EXPECT_EQ(temoin->Idents, std::vector<std::int32_t>{sien});
  EXPECT_EQ(FServeur->Serveur().NombreClientsConnectes(), 1);
  DesabonnerIntermediaireReseau(FServeur->GetGestionnaireEvenements(), abonnement);
}

TEST_F(Relais, OrdreSansIntermediaireNeCoupePasLeClient)
{
  Demarrer();
  ConnecterClient(FClient);
  // No intermediary: the server absorbs the failure; a malformed envelope too.
  FClient.EnvoyerOrdreReseau(0x400, EcrireEnveloppeOrdreReseau(GUID_A, GUID_B, 1, 0, std::vector<std::uint8_t>{1}));
  FClient.EnvoyerOrdreReseau(0x400, std::vector<std::uint8_t>(43, 0));
  Pomper([] { return false; }, 200);
  EXPECT_TRUE(FClient.Ouvert());
  EXPECT_EQ(FServeur->Serveur().NombreClientsConnectes(), 1);
}

TEST_F(Relais, ClientQuiPartEstSignaleAuServeurPrincipal)
{
  Demarrer();
  ConnecterClient(FClient);
  const std::int32_t m = FSimulateur.IdentDonne(FClient.IdentDirect());
  FClient.Fermer();
  ASSERT_TRUE(Pomper([&] {
    const auto d = FSimulateur.DeconnexionsPasserelle();
    return std::find(d.begin(), d.end(), m) != d.end();
  }));
  EXPECT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 0; }));
}

// A program that leaves is heard by the handlers subscribed for its connection and by
// those of every connection, never by the handlers of the other programs.
TEST_F(Relais, DeconnexionNAppelleQueLesAbonnesDeSaConnexion)
{
  Demarrer();
  std::vector<std::unique_ptr<TSimulateurClient>> clients;
  for (int i = 0; i < 6; ++i)
  {
    clients.push_back(std::make_unique<TSimulateurClient>());
    ConnecterClient(*clients.back());
  }
  auto& invocateur = FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementDeconnexionServeur>();
  std::map<std::int32_t, int> appels;
  std::vector<std::string> tous;
  std::vector<std::uint64_t> abonnements;
  for (const auto& c : clients)
  {
    const std::int32_t ident = c->IdentDirect();
    abonnements.push_back(invocateur.AbonnerPourCle(ident, [&appels, ident](const std::string&) { ++appels[ident]; }));
  }
  abonnements.push_back(invocateur.Abonner([&tous](const std::string& ANom) { tous.push_back(ANom); }));
  const std::int32_t parti = clients[2]->IdentDirect();
  const std::string nom = FServeur->GetInfoConnexionDepuisIdent(parti);
  clients[2]->Fermer();
  ASSERT_TRUE(Pomper([&] { return !tous.empty(); }));
  EXPECT_EQ(tous, std::vector<std::string>{nom});
  EXPECT_EQ(appels, (std::map<std::int32_t, int>{{parti, 1}}));
  for (const std::uint64_t a : abonnements) invocateur.Desabonner(a);
}

TEST_F(Relais, ClientPartiAvantSonIdentifiantGardeSaLigneJusquALaReponse)
{
  Demarrer();
  FSimulateur.FRetardIdentsMs = 300;
  ASSERT_TRUE(FClient.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
  const std::int32_t n = FServeur->Serveur().ProchainIdentConnexion() - 1;
  FClient.Fermer();
  // The socket is gone but the row waits for the main server's identifier.
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreSocketsOuverts() == 0; }));
  EXPECT_EQ(FServeur->Serveur().NombreClientsConnectes(), 1);
  EXPECT_TRUE(FSimulateur.DeconnexionsPasserelle().empty());
  ASSERT_TRUE(Pomper([&] { return !FSimulateur.DeconnexionsPasserelle().empty(); }));
  EXPECT_EQ(FSimulateur.DeconnexionsPasserelle()[0], FSimulateur.IdentDonne(n));
  EXPECT_EQ(FServeur->Serveur().NombreClientsConnectes(), 0);
}

// Without a link that could carry the identifier request, nothing will ever answer
// for the program: its row goes with it, however often programs come and go.
TEST_F(Relais, SansLienLaLigneDuClientPartAvecLui)
{
  FServeur->SetActif(true);
  ASSERT_TRUE(FServeur->Actif());
  FPort = FServeur->Serveur().PortEcoute();
  for (int i = 0; i < 3; ++i)
  {
    TSimulateurClient client;
    ASSERT_TRUE(client.Connecter("127.0.0.1", FPort));
    ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
    client.Fermer();
    ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 0; })) << "round " << i;
  }
  EXPECT_TRUE(FSimulateur.DeconnexionsPasserelle().empty());
}

// A program's host record that comes before the main server has named the program is
// not passed on: under identifier 0 the main server would take it for the relay's own.
TEST_F(Relais, HostDUnClientSansIdentifiantServeurNEstPasRelaye)
{
  Demarrer();
  ASSERT_TRUE(Pomper([&] { return !FSimulateur.HostsClients().empty(); })) << "the relay's own record";
  const std::size_t avant = FSimulateur.HostsClients().size();
  FSimulateur.FRetardIdentsMs = 300;
  TLiaisonSimulee pair;
  ASSERT_TRUE(pair.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
  const std::int32_t n = FServeur->Serveur().ProchainIdentConnexion() - 1;
  TEnvoiHostClient h;
  h.FHost = "poste-pressé";
  TBytes host;
  h.Serialiser(VHC_HostClient, host);
  ASSERT_TRUE(pair.EnvoyerOrdre(n, CM_ENVOYER_HOST, host));
  // The relay answers its own record; the main server gets nothing from that program.
  ASSERT_TRUE(Pomper([&] { return FServeur->IdentCorrespondant(n) != 0; }));
  Pomper([] { return false; }, 200);
  for (const auto& r : FSimulateur.HostsClients()) EXPECT_NE(r.Host.FHost, "poste-pressé");
  EXPECT_EQ(FSimulateur.HostsClients().size(), avant);
}

// The identifier 0 names no program: it maps to none, even while a program's row still
// waits for its identifier (so an order or record under 0 reaches nobody).
TEST_F(Relais, IdentifiantZeroNeDesigneAucunProgrammeEnAttente)
{
  Demarrer();
  FSimulateur.FRetardIdentsMs = 1000;
  ASSERT_TRUE(FClient.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
  const std::int32_t n = FServeur->Serveur().ProchainIdentConnexion() - 1;
  ASSERT_EQ(FServeur->IdentCorrespondant(n), 0) << "the row must still wait";
  EXPECT_EQ(FLien->IdentCorrespondant(0), 0);
  ASSERT_TRUE(Pomper([&] { return FServeur->IdentCorrespondant(n) != 0; }));
  EXPECT_EQ(FLien->IdentCorrespondant(FServeur->IdentCorrespondant(n)), n);
}

// A malformed frame from a program drops it and leaves its line in the event journal.
TEST_F(Relais, TrameMalformeeDUnClientJournalisee)
{
  Demarrer();
  TLiaisonSimulee pair;
  ASSERT_TRUE(pair.Connecter("127.0.0.1", FPort));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 1; }));
  const std::uint8_t trame[] = {6, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  ASSERT_TRUE(pair.Envoyer(trame));
  ASSERT_TRUE(Pomper([&] { return FServeur->Serveur().NombreClientsConnectes() == 0; }));
  EXPECT_NE(std::find(FJournal.begin(), FJournal.end(),
                      "BASE:GestionExceptionErreurCommunication - Exception EMauvaisFormatEchangeDonneesException : "
                      "Version 6 non supportée"),
            FJournal.end());
}

TEST_F(Relais, PerteDuLienFaitTomberLesClientsRelayes)
{
  Demarrer();
  ConnecterClient(FClient);
  ConnecterClient(FSecond);
  std::vector<bool> activations;
  FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementChangementActivationTcp>().Abonner(
      [&](bool A) { activations.push_back(A); });
  FSimulateur.CouperLien();
  ASSERT_TRUE(Pomper([&] { return !FLien->Actif() || !FLien->Connecte(); }));
  ASSERT_TRUE(Pomper([&] { return !FServeur->Actif(); }));
  EXPECT_TRUE(Pomper([&] { return !FClient.Ouvert() && !FSecond.Ouvert(); }));
  EXPECT_EQ(activations, std::vector<bool>{false});
}

TEST_F(Relais, ActivationSansChangementNeLeveAucunEvenement)
{
  // The relay serves the main product's client programs as well as its own kind.
  EXPECT_TRUE(FServeur->ProduitsCompatibles().Contient(PKV_MIRELTO));
  EXPECT_TRUE(FServeur->ProduitsCompatibles().Contient(PKV_ORB));
  EXPECT_EQ(FServeur->GenreApplication(), GAI_Zororo);

  std::vector<std::pair<TypeGenreChangementActivation, bool>> vus;
  FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementChangementActivation>().Abonner(
      [&](TypeGenreChangementActivation G, bool, bool Apres) { vus.emplace_back(G, Apres); });
  FServeur->SetActif(true);
  ASSERT_TRUE(FServeur->Actif());
  ASSERT_EQ(vus.size(), 2u);
  vus.clear();
  FServeur->SetActif(true);
  EXPECT_TRUE(vus.empty());

  // A subscriber refusing deactivation keeps the endpoint active; forcing goes through.
  auto& refus = FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementQueryDesactivation>();
  const auto id = refus.Abonner([](const TypeContexteDesactivation&) { throw Exception("refusé"); });
  EXPECT_THROW(FServeur->SetActif(false), Exception);
  EXPECT_TRUE(FServeur->Actif());
  FServeur->Desactiver(TypeContexteDesactivation{MDA_Aucun, false}, true);
  EXPECT_FALSE(FServeur->Actif());
  refus.Desabonner(id);
}

TEST_F(Relais, ServeurPrincipalIncompatibleDesactiveLeLien)
{
  FSimulateur.FProduit = PKV_ORB;
  std::vector<TypeCauseIncompatibiliteApplication> causes;
  FLien->GetGestionnaireEvenements().GetInvocateur<TEvenementVersionServeurIncompatible>().Abonner(
      [&](const TEnvoiHostServeur&, TypeCauseIncompatibiliteApplication C) { causes.push_back(C); });
  FServeur->SetActif(true);
  ASSERT_TRUE(FServeur->Actif());
  FLien->ActiverVers("127.0.0.1", FSimulateur.Port());
  ASSERT_TRUE(Pomper([&] { return !causes.empty(); }));
  EXPECT_EQ(causes[0], CIA_ProduitsIncompatibles);
  EXPECT_FALSE(FLien->Actif());
  // The link closed by the relay takes the server towards the programs down with it.
  EXPECT_FALSE(FServeur->Actif());
}

TEST(EnveloppeOrdreReseau, LongueurVerifiee)
{
  const std::vector<std::uint8_t> d{1, 2, 3};
  TBytes e = EcrireEnveloppeOrdreReseau(GUID_A, GUID_B, -5, 0x7FFFFFFF, d);
  ASSERT_EQ(e.size(), 47u);
  const auto lu = LireEnveloppeOrdreReseau(e);
  EXPECT_EQ(lu.IdEchange, -5);
  EXPECT_EQ(lu.Autorisations, 0x7FFFFFFF);
  EXPECT_EQ(lu.Donnees, d);

  struct Cas
  {
    const char* Nom;
    TBytes Octets;
  };
  TBytes courte(43, 0);
  TBytes longueurMoinsUn = e;
  longueurMoinsUn[40] = 2;
  TBytes longueurNegative = e;
  longueurNegative[43] = 0x80;
  for (const Cas& c : {Cas{"43 octets", courte}, Cas{"longueur - 1", longueurMoinsUn}, Cas{"négative", longueurNegative}})
  {
    try
    {
      LireEnveloppeOrdreReseau(c.Octets);
      ADD_FAILURE() << c.Nom;
    }
    catch (const Exception& x)
    {
      EXPECT_STREQ(x.what(), "Format de flux incorrect") << c.Nom;
    }
  }
}

// A test peer sends its network orders as the endpoints do (TKvClientServeur::EnvoyerOrdreReseau):
// the frame carries the envelope's authorisations with the network-order bit set, whatever
// the caller passed.
TEST(LiaisonSimulee, OrdreReseauPorteLeBitDesOrdresReseau)
{
  struct Cas
  {
    std::int32_t Donnees;  // the caller's authorisations, the envelope's
    std::int32_t Trame;    // what the frame must carry
  };
  for (const Cas c : {Cas{0x1108, 0x1508}, Cas{0x10, 0x410}, Cas{0x400, 0x400}, Cas{0, 0x400}})
  {
    SCOPED_TRACE(c.Donnees);
    int paire[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire), 0);
    TLiaisonSimulee emetteur(paire[0]), recepteur(paire[1]);
    const TBytes enveloppe = EcrireEnveloppeOrdreReseau(GUID_A, GUID_B, 3, c.Donnees, std::vector<std::uint8_t>{1, 2});
    ASSERT_TRUE(emetteur.EnvoyerOrdreReseau(7, c.Donnees, enveloppe));
    const auto o = recepteur.Lire(DELAI_MS);
    ASSERT_TRUE(o);
    EXPECT_EQ(LireOrdreReseau(*o, "essai").AutorisationsSpeciales, c.Trame);
    EXPECT_EQ(LireOrdreReseau(*o, "essai").AutorisationsSpeciales, c.Donnees | AUTORISATION_SPECIALE_ORDRE_RESEAU);
  }
}

// The link's one owner hears each change of the link before the multicast subscribers,
// the communication-ready one with the link's own identifier, and is asked its
// compatibility rule and its last word on the main server's record.
TEST_F(Relais, ProprietaireDuLienEntendChaqueChangementAvantLesAbonnes)
{
  struct TProprietaireEssai : IProprietaireClientServeur
  {
    std::vector<std::string>* Suite = nullptr;
    TKvClientZororo* Lien = nullptr;
    int Compatibilites = 0;
    int Acceptations = 0;
    void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) override
    {
      EXPECT_EQ(&AEmetteur, static_cast<TKvClientServeur*>(Lien));
      static const char* const NOMS[] = {"activation", "désactivation", "connexion", "déconnexion", "prête"};
      std::string nom = NOMS[static_cast<int>(AEvenement)];
      if (AEvenement == TEvenementClientServeur::CommunicationPrete)
        nom += AIdent != 0 && AIdent == Lien->IdentConnexionDirecte() ? " (propre)" : " (autre)";
      Suite->push_back(nom);
    }
    std::optional<TypeCompatibiliteApplications> RappelCompatibilite(const TEnvoiHost&,
                                                                    TypeCauseIncompatibiliteApplication&) override
    {
      ++Compatibilites;
      return CA_MiseAJourInutile;
    }
    bool RappelHostServeurAccepte(const TEnvoiHostServeur&) override
    {
      ++Acceptations;
      return true;
    }
  } proprietaire;
  std::vector<std::string> suite;
  proprietaire.Suite = &suite;
  proprietaire.Lien = FLien.get();
  FLien->SetProprietaire(&proprietaire);
  auto& evenements = FLien->GetGestionnaireEvenements();
  const auto activation = evenements.GetInvocateur<TEvenementChangementActivationTcp>().Abonner(
      [&](bool AActif) { suite.push_back(AActif ? "abonnés : actif" : "abonnés : inactif"); });
  const auto connexion =
      evenements.GetInvocateur<TEvenementConnexionServeur>().Abonner([&] { suite.push_back("abonnés : connexion"); });

  Demarrer();
  ASSERT_TRUE(Pomper([&] { return std::count(suite.begin(), suite.end(), "prête (propre)") == 1; }));
  FLien->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  ASSERT_TRUE(Pomper([&] { return std::count(suite.begin(), suite.end(), "abonnés : inactif") == 1; }));

  const auto place = [&](const std::string& A) {
    const auto it = std::find(suite.begin(), suite.end(), A);
    EXPECT_NE(it, suite.end()) << A;
    return it - suite.begin();
  };
  EXPECT_LT(place("activation"), place("abonnés : actif"));
  EXPECT_LT(place("connexion"), place("abonnés : connexion"));
  EXPECT_LT(place("désactivation"), place("abonnés : inactif"));
  EXPECT_EQ(std::count(suite.begin(), suite.end(), "prête (autre)"), 0);
  EXPECT_EQ(proprietaire.Compatibilites, 1);
  EXPECT_EQ(proprietaire.Acceptations, 1);

  FLien->SetProprietaire(nullptr);
  evenements.GetInvocateur<TEvenementChangementActivationTcp>().Desabonner(activation);
  evenements.GetInvocateur<TEvenementConnexionServeur>().Desabonner(connexion);
}

// Network peers over a recording connector: intermediaries per connection
// identifier, enciphering, reception failures and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/ConnecteurReseau.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace
{
struct TEnvoi
{
  std::int32_t Ident;
  TGUID Source, Cible;
  std::int32_t Echange, Flags;
  TBytes Octets;
};
struct TDeconnexion
{
  std::int32_t Ident;
  std::uint8_t Cause;
  std::string Texte;
};

class TConnecteurFactice : public TObjetInterfacable, public virtual IConnecteurReseau
{
  KV_CLASSE(TConnecteurFactice, TObjetInterfacable)
  KV_INTERFACES(IConnecteurReseau)
  TConnecteurFactice() : TObjetInterfacable(true), FGestionnaire(geiAbandonner) {}
  TGestionnaireInvocateursMultiples& GestionnaireEvenements() override { return FGestionnaire; }
  void EnvoyerOrdreReseau(std::int32_t AIdent, const TGUID& S, const TGUID& C, std::int32_t E, std::int32_t F,
                          const TBytes& O) override
  {
    Envois.push_back({AIdent, S, C, E, F, O});
  }
  void Deconnecter(std::int32_t AIdent, std::uint8_t ACause, const std::string& ATexte) override
  {
    Deconnexions.push_back({AIdent, ACause, ATexte});
  }
  // What the TCP layer does with a received network order.
  bool Livrer(std::int32_t AIdent, const TGUID& S, const TGUID& C, std::int32_t F, const TBytes& O)
  {
    bool traite = false;
    PourChaqueIntermediaireReseau(FGestionnaire, AIdent, [&](IIntermediaireReseau& I) {
      I.TraiterOrdreReseau(AIdent, S, C, 7, F, O, traite);
    });
    return traite;
  }
  void Propager(std::int32_t AIdent, const std::string& ANom)
  {
    FGestionnaire.GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Invoquer(AIdent, ANom);
  }
  void Deconnexion(const std::string& ANom) { FGestionnaire.GetInvocateur<TEvenementDeconnexionServeur>().Invoquer(ANom); }

  std::vector<TEnvoi> Envois;
  std::vector<TDeconnexion> Deconnexions;

private:
  TGestionnaireInvocateursMultiples FGestionnaire;
};
KV_CLASSE_IMPL(TConnecteurFactice)

const TGUID DISTANT = TGUID::Parse("{0F0F0F0F-1111-2222-3333-444444444444}");
const TGUID LOCAL = TGUID::Parse("{A0A0A0A0-1111-2222-3333-444444444444}");

class Pairs : public ::testing::Test
{
protected:
  Pairs()
  {
    FConnecteur = NouveauRef<TConnecteurFactice>();
    FPair = NouveauRef<TInterlocuteurReseau>(0, FConnecteur.get(), "relais", false, &LOCAL);
    FPair->SetSurMessage([this](const TGUID& S, std::int32_t, std::int32_t F, const TBytes& O) {
      FRecus.push_back({0, S, LOCAL, 0, F, O});
    });
  }
  ~Pairs() override
  {
    // Close what is still open: intermediaries hold their peer until then.
    FConnecteur->Deconnexion("canal 5");
    FConnecteur->Deconnexion("canal 6");
  }
  void Ouvrir(std::int32_t AIdent = 5)
  {
    FConnecteur->Propager(AIdent, "canal " + std::to_string(AIdent));
    // A first message from the distant endpoint makes the route known.
    FConnecteur->Livrer(AIdent, DISTANT, LOCAL, FLAG_NOTIFICATION, {});
  }
  TRef<TConnecteurFactice> FConnecteur;
  TRef<TInterlocuteurReseau> FPair;
  std::vector<TEnvoi> FRecus;
};

bool Attribue(TConnecteurFactice& AConnecteur, std::int32_t AIdent)
{
  bool a = false;
  PourChaqueIntermediaireReseau(AConnecteur.GestionnaireEvenements(), AIdent,
                                [&](IIntermediaireReseau& I) { I.TesterIdentAttribue(AIdent, a); });
  return a;
}
}  // namespace

TEST_F(Pairs, UnIntermediaireParIdentifiant)
{
  FConnecteur->Propager(5, "canal 5");
  FConnecteur->Propager(5, "canal 5");
  EXPECT_EQ(FPair->NombreIntermediaires(), 1u);
  EXPECT_TRUE(Attribue(*FConnecteur, 5));
  EXPECT_FALSE(Attribue(*FConnecteur, 6));
  FConnecteur->Propager(6, "canal 6");
  EXPECT_EQ(FPair->NombreIntermediaires(), 2u);
}

TEST_F(Pairs, NotificationAvantCleEtOrdrePourUnAutreIdentifiant)
{
  FConnecteur->Propager(5, "canal 5");
  // Another identifier: left untreated.
  EXPECT_FALSE(FConnecteur->Livrer(9, DISTANT, LOCAL, FLAG_NOTIFICATION, {1, 2}));
  // A notification before the channel key: handed on with an empty payload.
  EXPECT_TRUE(FConnecteur->Livrer(5, DISTANT, LOCAL, FLAG_NOTIFICATION, {1, 2, 3}));
  ASSERT_EQ(FRecus.size(), 1u);
  EXPECT_TRUE(FRecus[0].Octets.empty());
  EXPECT_EQ(FRecus[0].Source, DISTANT);
  EXPECT_TRUE(FConnecteur->Deconnexions.empty());
}

TEST_F(Pairs, AllerRetourChiffre)
{
  Ouvrir();
  // The peer sends to the distant endpoint through the intermediary it learnt.
  const TBytes clair{10, 20, 30, 40};
  // Without a channel key (and no default-key flag) sending fails.
  try
  {
    FPair->Transmettre(nullptr, LOCAL, DISTANT, 1, 0, clair);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "Clé de chiffrement non définie.");
  }
  // With the default key.
  FPair->Transmettre(nullptr, LOCAL, DISTANT, 1, FLAG_CLE_PAR_DEFAUT, clair);
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  const TEnvoi e = FConnecteur->Envois[0];
  EXPECT_EQ(e.Ident, 5);
  EXPECT_EQ(e.Source, LOCAL);
  EXPECT_EQ(e.Cible, DISTANT);
  EXPECT_NE(e.Octets, clair);
  EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(e.Octets), clair);
  // Received back, deciphered for the peer.
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, LOCAL, FLAG_CLE_PAR_DEFAUT, e.Octets));
  ASSERT_EQ(FRecus.size(), 2u);
  EXPECT_EQ(FRecus[1].Octets, clair);
}

TEST_F(Pairs, BoucleLocaleNAtteintPasLeConnecteur)
{
  Ouvrir();
  FPair->Transmettre(nullptr, LOCAL, DISTANT, 2, FLAG_CLE_PAR_DEFAUT, {});
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  // Flag 0x40: the peer gets the message back with the GUIDs swapped, nothing is sent.
  FPair->Transmettre(nullptr, LOCAL, DISTANT, 4, FLAG_BOUCLE_LOCALE, {9});
  EXPECT_EQ(FConnecteur->Envois.size(), 1u);
  ASSERT_FALSE(FRecus.empty());
  EXPECT_EQ(FRecus.back().Octets, TBytes{9});
  EXPECT_EQ(FRecus.back().Source, DISTANT);
  EXPECT_EQ(FRecus.back().Flags, 0);
}

TEST_F(Pairs, ReceptionEnEchecDeconnecteAvecSaCause)
{
  struct Cas
  {
    const char* Nom;
    TGUID Source, Cible;
    std::int32_t Flags;
    std::uint8_t Cause;
  };
  const TGUID inconnu = TGUID::Parse("{12345678-0000-0000-0000-000000000000}");
  const Cas cas[] = {
      {"routage impossible", DISTANT, inconnu, FLAG_NOTIFICATION, 2},
      {"routage illisible", TGUID{}, LOCAL, FLAG_NOTIFICATION, 1},
      {"clé absente", DISTANT, LOCAL, 0, 0},
  };
  for (const Cas& c : cas)
  {
    FConnecteur->Deconnexions.clear();
    FConnecteur->Propager(5, "canal 5");
    ASSERT_TRUE(Attribue(*FConnecteur, 5)) << c.Nom;
    EXPECT_TRUE(FConnecteur->Livrer(5, c.Source, c.Cible, c.Flags, {1})) << c.Nom;
    ASSERT_EQ(FConnecteur->Deconnexions.size(), 1u) << c.Nom;
    EXPECT_EQ(FConnecteur->Deconnexions[0].Ident, 5) << c.Nom;
    EXPECT_EQ(FConnecteur->Deconnexions[0].Cause, c.Cause) << c.Nom;
    EXPECT_FALSE(FConnecteur->Deconnexions[0].Texte.empty()) << c.Nom;
    // Closed: the delegate no longer answers, the peer forgot it.
    EXPECT_FALSE(Attribue(*FConnecteur, 5)) << c.Nom;
    EXPECT_EQ(FPair->NombreIntermediaires(), 0u) << c.Nom;
  }
}

TEST_F(Pairs, FermetureParDeconnexionDuCanal)
{
  Ouvrir();
  FConnecteur->Deconnexion("autre canal");
  EXPECT_EQ(FPair->NombreIntermediaires(), 1u);
  FConnecteur->Deconnexion("canal 5");
  EXPECT_EQ(FPair->NombreIntermediaires(), 0u);
  EXPECT_FALSE(Attribue(*FConnecteur, 5));
  EXPECT_FALSE(FConnecteur->Livrer(5, DISTANT, LOCAL, FLAG_NOTIFICATION, {}));
  // The route went with it.
  EXPECT_THROW(FPair->Transmettre(nullptr, LOCAL, DISTANT, 1, FLAG_CLE_PAR_DEFAUT, {}), ERoutageImpossible);
  // A new identifier for the same channel opens a new intermediary.
  FConnecteur->Propager(5, "canal 5");
  EXPECT_EQ(FPair->NombreIntermediaires(), 1u);
}

TEST(IntermediaireReseau, EnvoiApresFermeture)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteur>(0, nullptr, "p", false, &LOCAL);
  auto i = NouveauRef<TIntermediaireReseau>(pair.get(), connecteur.get(), 3, "canal 3");
  i->SetCleCanal({1, 2, 3});
  i->Transmettre(nullptr, LOCAL, DISTANT, 1, 0, {5});
  ASSERT_EQ(connecteur->Envois.size(), 1u);
  EXPECT_EQ(ChiffreurCanal({1, 2, 3})->Dechiffrer(connecteur->Envois[0].Octets), TBytes{5});
  // Notification requiring the channel key, without one: nothing sent.
  i->SetCleCanal({});
  i->Transmettre(nullptr, LOCAL, DISTANT, 1, FLAG_NOTIFICATION | 0x200000, {5});
  EXPECT_EQ(connecteur->Envois.size(), 1u);

  i->Deconnecter();
  ASSERT_EQ(connecteur->Deconnexions.size(), 1u);
  EXPECT_EQ(connecteur->Deconnexions[0].Cause, 8);
  i->Fermer();
  i->Fermer();
  try
  {
    i->Transmettre(nullptr, LOCAL, DISTANT, 1, 0, {5});
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "Le canal de communication a été fermé.");
  }
  EXPECT_NO_THROW(i->Transmettre(nullptr, LOCAL, DISTANT, 1, FLAG_SANS_ERREUR_SI_FERME, {5}));
}

TEST(IntermediaireReseau, DestructionOuverteDeconnecteCause4)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteur>(0, nullptr, "p", false, &LOCAL);
  {
    auto i = NouveauRef<TIntermediaireReseau>(pair.get(), connecteur.get(), 3, "canal 3");
  }
  ASSERT_EQ(connecteur->Deconnexions.size(), 1u);
  EXPECT_EQ(connecteur->Deconnexions[0].Cause, 4);
}

TEST(ChiffreurCanal, CleParDefautReglable)
{
  EXPECT_FALSE(ChiffreurCanal({}));
  const TBytes defaut = CleCanalParDefaut();
  SetCleCanalParDefaut({42});
  EXPECT_EQ(CleCanalParDefaut(), TBytes{42});
  SetCleCanalParDefaut({});
  EXPECT_EQ(CleCanalParDefaut(), defaut);
}

// The peer over the relay's link to the simulated main server.
TEST(InterlocuteurReseauSurLien, EchangesAvecLeServeurPrincipal)
{
  auto boucle = CreerBoucleAsio();
  auto pomper = [&](const std::function<bool()>& APredicat) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!APredicat() && std::chrono::steady_clock::now() < fin) boucle->ExecuterUnPas(5);
    return APredicat();
  };
  TSimulateurServeurPrincipal simulateur;
  simulateur.FConserverOrdres = true;
  ASSERT_TRUE(simulateur.Demarrer());
  auto info = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64,
                                                  FRANCE, SEN_Aucune);
  auto lien = NouveauRef<TKvClientZororo>(*boucle, info.get(), nullptr);
  auto connecteur = NouveauRef<TConnecteurReseau>(lien.get());
  auto pair = NouveauRef<TInterlocuteurReseau>(0, connecteur.get(), "relais", false, &LOCAL);
  std::vector<TBytes> recus;
  pair->SetSurMessage([&](const TGUID&, std::int32_t, std::int32_t, const TBytes& O) { recus.push_back(O); });

  lien->ActiverVers("127.0.0.1", simulateur.Port());
  ASSERT_TRUE(pomper([&] { return pair->NombreIntermediaires() == 1; }));
  const std::int32_t direct = lien->IdentConnexionDirecte();

  // An order from the main server, enciphered with the default key.
  const TBytes clair{4, 5, 6};
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  simulateur.EnvoyerOrdreReseau(direct, 0x400,
                                EcrireEnveloppeOrdreReseau(DISTANT, LOCAL, 3, FLAG_CLE_PAR_DEFAUT, chiffre));
  ASSERT_TRUE(pomper([&] { return !recus.empty(); }));
  EXPECT_EQ(recus[0], clair);

  // The answer goes back through the route the order opened.
  pair->Transmettre(nullptr, LOCAL, DISTANT, 3, FLAG_CLE_PAR_DEFAUT, TBytes{7});
  ASSERT_TRUE(pomper([&] { return !simulateur.OrdresRecus().empty(); }));
  const auto o = simulateur.OrdresRecus()[0];
  EXPECT_EQ(o.Ident, direct);
  const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(o.Payload);
  EXPECT_EQ(e.IdSource, LOCAL);
  EXPECT_EQ(e.IdCible, DISTANT);
  EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(e.Donnees), TBytes{7});

  // The link lost closes the intermediary.
  simulateur.CouperLien();
  EXPECT_TRUE(pomper([&] { return pair->NombreIntermediaires() == 0; }));
  lien->SetActif(false);
}

// A relay's peer: programs on one connector, the upstream link on another; an
// unknown target goes up the link, never back where it came from.
TEST(InterlocuteurReseauRelais, RouteParDefautVersLeLien)
{
  auto lien = NouveauRef<TConnecteurFactice>();
  auto serveur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteurReseau>(0, lien.get(), "", false, &LOCAL);
  const TGUID programme = TGUID::Parse("{C1C1C1C1-1111-2222-3333-444444444444}");
  const TGUID principal = TGUID::Parse("{D2D2D2D2-1111-2222-3333-444444444444}");

  ASSERT_TRUE(pair->CreerIntermediaire(serveur.get(), 5, "programme 5"));
  EXPECT_FALSE(pair->CreerIntermediaire(serveur.get(), 5, "programme 5")) << "a second one for the same identifier";
  TRef<TIntermediaireReseau> montant = pair->CreerIntermediaire(lien.get(), 1, "lien");
  ASSERT_TRUE(montant);
  pair->SetRouteParDefaut(montant.get());

  const TBytes clair{1, 2, 3};
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  ASSERT_TRUE(serveur->Livrer(5, programme, principal, FLAG_CLE_PAR_DEFAUT, chiffre));
  ASSERT_EQ(lien->Envois.size(), 1u);
  EXPECT_EQ(lien->Envois[0].Ident, 1);
  EXPECT_EQ(lien->Envois[0].Source, programme);
  EXPECT_EQ(lien->Envois[0].Cible, principal);
  EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(lien->Envois[0].Octets), clair);
  EXPECT_TRUE(serveur->Envois.empty());

  // The answer follows the route learnt from the program's message.
  ASSERT_TRUE(lien->Livrer(1, principal, programme, FLAG_CLE_PAR_DEFAUT, chiffre));
  ASSERT_EQ(serveur->Envois.size(), 1u);
  EXPECT_EQ(serveur->Envois[0].Ident, 5);

  // From the link to a target nobody knows: not sent back up, the link is dropped.
  const TGUID inconnu = TGUID::Parse("{E3E3E3E3-1111-2222-3333-444444444444}");
  ASSERT_TRUE(lien->Livrer(1, principal, inconnu, FLAG_CLE_PAR_DEFAUT, chiffre));
  EXPECT_EQ(lien->Envois.size(), 1u);
  ASSERT_EQ(lien->Deconnexions.size(), 1u);
  EXPECT_EQ(lien->Deconnexions[0].Cause, 2);
  EXPECT_EQ(pair->RouteParDefaut(), nullptr) << "the closed link stays the default route";

  pair->FermerIntermediaires();
  EXPECT_EQ(pair->NombreIntermediaires(), 0u);
  EXPECT_FALSE(Attribue(*serveur, 5));
}

// A program cannot take over another program's answers by claiming its identifier.
TEST(InterlocuteurReseauRelais, UneSourceGardeSaRoute)
{
  auto lien = NouveauRef<TConnecteurFactice>();
  auto serveur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteurReseau>(0, lien.get(), "", false, &LOCAL);
  const TGUID programme = TGUID::Parse("{C1C1C1C1-1111-2222-3333-444444444444}");
  const TGUID principal = TGUID::Parse("{D2D2D2D2-1111-2222-3333-444444444444}");
  ASSERT_TRUE(pair->CreerIntermediaire(serveur.get(), 5, "programme 5"));
  ASSERT_TRUE(pair->CreerIntermediaire(serveur.get(), 6, "programme 6"));
  TRef<TIntermediaireReseau> montant = pair->CreerIntermediaire(lien.get(), 1, "lien");
  pair->SetRouteParDefaut(montant.get());
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(TBytes{1});

  ASSERT_TRUE(serveur->Livrer(5, programme, principal, FLAG_CLE_PAR_DEFAUT, chiffre));
  // Program 6 claims program 5's identifier: refused as malformed routing, and dropped.
  serveur->Livrer(6, programme, principal, FLAG_CLE_PAR_DEFAUT, chiffre);
  EXPECT_EQ(lien->Envois.size(), 1u);
  ASSERT_EQ(serveur->Deconnexions.size(), 1u);
  EXPECT_EQ(serveur->Deconnexions[0].Ident, 6);
  EXPECT_EQ(serveur->Deconnexions[0].Cause, 1);

  // The answer still goes to program 5.
  ASSERT_TRUE(lien->Livrer(1, principal, programme, FLAG_CLE_PAR_DEFAUT, chiffre));
  ASSERT_EQ(serveur->Envois.size(), 1u);
  EXPECT_EQ(serveur->Envois[0].Ident, 5);
  pair->FermerIntermediaires();
}

namespace
{
const TGUID TROISIEME = TGUID::Parse("{C0C0C0C0-1111-2222-3333-444444444444}");
}

// A message routed between two intermediaries under the same default key leaves in the
// bytes it came in; between two channel keys it is enciphered again with the second.
TEST_F(Pairs, MessageRouteSousLaMemeCleRepartTelQuIlEstArrive)
{
  TRef<TIntermediaireReseau> cinq = FPair->CreerIntermediaire(FConnecteur.get(), 5, "canal 5");
  TRef<TIntermediaireReseau> six = FPair->CreerIntermediaire(FConnecteur.get(), 6, "canal 6");
  ASSERT_TRUE(cinq && six);
  FConnecteur->Livrer(6, TROISIEME, LOCAL, FLAG_NOTIFICATION, {});
  const TBytes clair{1, 2, 3, 4, 5};
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, TROISIEME, FLAG_CLE_PAR_DEFAUT, chiffre));
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  EXPECT_EQ(FConnecteur->Envois[0].Ident, 6);
  EXPECT_EQ(FConnecteur->Envois[0].Octets, chiffre);

  cinq->SetCleCanal({1, 1, 1});
  six->SetCleCanal({2, 2, 2});
  const TBytes chiffreA = ChiffreurCanal({1, 1, 1})->Chiffrer(clair);
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, TROISIEME, 0, chiffreA));
  ASSERT_EQ(FConnecteur->Envois.size(), 2u);
  EXPECT_EQ(FConnecteur->Envois[1].Octets, ChiffreurCanal({2, 2, 2})->Chiffrer(clair));
}

// An order reaches only the intermediaries of its connection, however many there are.
TEST_F(Pairs, OrdreNAtteintQueLesIntermediairesDeSaConnexion)
{
  for (std::int32_t i = 1; i <= 2000; ++i) FConnecteur->Propager(i, "canal " + std::to_string(i));
  EXPECT_EQ(FPair->NombreIntermediaires(), 2000u);
  int appeles = 0;
  PourChaqueIntermediaireReseau(FConnecteur->GestionnaireEvenements(), 1234, [&](IIntermediaireReseau& I) {
    ++appeles;
    bool a = false;
    I.TesterIdentAttribue(1234, a);
    EXPECT_TRUE(a);
  });
  EXPECT_EQ(appeles, 1);
  for (std::int32_t i = 1; i <= 2000; ++i) FConnecteur->Deconnexion("canal " + std::to_string(i));
  EXPECT_EQ(FPair->NombreIntermediaires(), 0u);
}

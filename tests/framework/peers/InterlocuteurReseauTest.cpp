// Network peers over a recording connector: intermediaries per connection
// identifier, declared on opening, enciphering, reception failures and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "framework/application/DomXml.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/ConnecteurReseau.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/SimulateurServeurPrincipal.h"
#include "tests/support/Attendre.h"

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
  KV_INTERFACES(IConnecteurReseau, IConnecteurInterlocuteur)
  TConnecteurFactice() : TObjetInterfacable(true), FGestionnaire(geiAbandonner) {}
  bool GetConnecte() override { return true; }
  void Connecter(bool) override {}
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return nullptr; }
  TRef<ICommuniquantReseau> GetCommuniquant() override { return nullptr; }
  TGestionnaireInvocateursMultiples& GetGestionnaireInvocateursMultiples() override { return FGestionnaire; }
  bool Envoyer(std::int32_t AIdent, const TGUID& S, const TGUID& C, std::int32_t E, std::int32_t F, const TBytes& O) override
  {
    Envois.push_back({AIdent, S, C, E, F, O});
    return false;
  }
  // The cause travels as the decimal text of its number.
  void DeconnexionDeForce(std::int32_t AIdent, const std::string& AInformation, const std::string& AMessage) override
  {
    Deconnexions.push_back({AIdent, static_cast<std::uint8_t>(std::stoi(AInformation)), AMessage});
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
const TGUID TROISIEME = TGUID::Parse("{C0C0C0C0-1111-2222-3333-444444444444}");
constexpr std::int32_t AUT_DECLARATION = AUT_DeclarationConnectes | AUT_ChiffrementParDefaut;

// A declaration of one endpoint by itself, as its process sends it.
TBytes DeclarationDe(const TGUID& AId, std::int32_t AFonctions = 0, const std::string& AInfoProtection = {})
{
  TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
  d.IdInterlocuteurDeclarant = AId;
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = e.IdCible = e.IdInterlocuteurOrig = AId;
  e.Fonctions = AFonctions;
  e.InfoProtection.assign(AInfoProtection.begin(), AInfoProtection.end());
  d.InfoConnectes.push_back(e);
  return ChiffreurCanalParDefaut()->Chiffrer(EcrireInfoConnectesPortable(d));
}

const TGUID SERVICE = TGUID::Parse("{ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB}");

TBytes Requete(std::span<const std::uint8_t> AParametres)
{
  TBytes b(16, 0xAB);
  AjouterU32LE(b, 3);
  AjouterU32LE(b, static_cast<std::uint32_t>(AParametres.size()));
  AjouterU32LE(b, 0);
  b.insert(b.end(), AParametres.begin(), AParametres.end());
  return b;
}

class Pairs : public ::testing::Test
{
protected:
  Pairs()
  {
    FConnecteur = NouveauRef<TConnecteurFactice>();
    FPair = NouveauRef<TInterlocuteurReseau>(0, FConnecteur.get(), nullptr, false);
  }
  ~Pairs() override
  {
    // Close what is still open: intermediaries hold their peer until then.
    FPair->FermerIntermediaires();
    FPair->SetRoutable(false);
  }
  // Opens channel AIdent and has the far side declare AId on it.
  void Ouvrir(std::int32_t AIdent = 5, const TGUID& AId = DISTANT)
  {
    FConnecteur->Propager(AIdent, "canal " + std::to_string(AIdent));
    ASSERT_TRUE(FConnecteur->Livrer(AIdent, AId, ID_DESTINATAIRE_DECLARATIONS, AUT_DECLARATION, DeclarationDe(AId)));
    ASSERT_TRUE(FPair->Route(AId));
  }
  TRef<TConnecteurFactice> FConnecteur;
  TRef<TInterlocuteurReseau> FPair;
};

bool Attribue(TConnecteurFactice& AConnecteur, std::int32_t AIdent)
{
  bool a = false;
  PourChaqueIntermediaireReseau(AConnecteur.GetGestionnaireInvocateursMultiples(), AIdent,
                                [&](IIntermediaireReseau& I) { I.TesterIdentAttribue(AIdent, a); });
  return a;
}
}  // namespace

TEST_F(Pairs, UnIntermediaireParIdentifiantQuiRecoitLaDeclaration)
{
  FConnecteur->Propager(5, "canal 5");
  FConnecteur->Propager(5, "canal 5");
  EXPECT_EQ(FPair->NombreIntermediaires(), 1u);
  EXPECT_TRUE(Attribue(*FConnecteur, 5));
  EXPECT_FALSE(Attribue(*FConnecteur, 6));
  // The new channel is told, under the default key, of what the peer reaches: itself.
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  const TEnvoi& e = FConnecteur->Envois[0];
  EXPECT_EQ(e.Ident, 5);
  EXPECT_EQ(e.Flags, AUT_DECLARATION);
  EXPECT_EQ(e.Source, FPair->GetIdentifiant());
  EXPECT_EQ(e.Cible, ID_DESTINATAIRE_DECLARATIONS);
  const auto d = LireInfoConnectesPortable(ChiffreurCanalParDefaut()->Dechiffrer(e.Octets));
  EXPECT_EQ(d.IdInterlocuteurDeclarant, FPair->GetIdentifiant());
  ASSERT_EQ(d.InfoConnectes.size(), 1u);
  EXPECT_EQ(d.InfoConnectes[0].IdInterlocuteurOrig, FPair->GetIdentifiant());
  // Itinerary: the peer's hop, then the channel's.
  ASSERT_EQ(d.InfoConnectes[0].InfoItineraire.size(), 2u);
  EXPECT_TRUE(d.InfoConnectes[0].InfoItineraire[0].EstInterlocuteur);
  EXPECT_EQ(d.InfoConnectes[0].InfoItineraire[1].Nom, "canal 5");
  FConnecteur->Propager(6, "canal 6");
  EXPECT_EQ(FPair->NombreIntermediaires(), 2u);
}

TEST_F(Pairs, AllerRetourChiffre)
{
  Ouvrir();
  FConnecteur->Envois.clear();
  // The peer sends to the declared endpoint under the default key.
  const TBytes parametres{10, 20, 30, 40};
  FPair->EnvoyerRequete(FPair->GetIdentifiant(), DISTANT, 0, AUT_ChiffrementParDefaut, SERVICE, 3,
                        parametres, {});
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  const TEnvoi e = FConnecteur->Envois[0];
  EXPECT_EQ(e.Ident, 5);
  EXPECT_EQ(e.Source, FPair->GetIdentifiant());
  EXPECT_EQ(e.Cible, DISTANT);
  EXPECT_EQ(e.Flags, AUT_ChiffrementParDefaut | AUT_Requete);
  EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(e.Octets), Requete(parametres));
  // Without a channel key (and no default-key flag) sending fails; nobody waits for it.
  EXPECT_THROW(FPair->Route(DISTANT)->Intermediaire->Transmettre(nullptr, FPair->GetIdentifiant(), DISTANT, 0, AUT_Requete, {1}),
               Exception);
}

TEST_F(Pairs, ReceptionEnEchecDeconnecteAvecSaCause)
{
  struct Cas
  {
    const char* Nom;
    std::int32_t Flags;
    TBytes Clair;
    std::uint8_t Cause;
  };
  TBytes version3 = ChiffreurCanalParDefaut()->Dechiffrer(DeclarationDe(TROISIEME));
  version3[0] = 3;
  const Cas cas[] = {
      {"déclaration illisible", AUT_DECLARATION, version3, 1},
      {"requête de 27 octets", AUT_Requete | AUT_ChiffrementParDefaut, TBytes(27, 0), 0},
      {"aucun genre", AUT_ChiffrementParDefaut, TBytes{1}, 0},
      {"clé absente", AUT_Requete, TBytes{1}, 0},
  };
  for (const Cas& c : cas)
  {
    FConnecteur->Deconnexions.clear();
    Ouvrir();
    const TBytes chiffre = (c.Flags & AUT_ChiffrementParDefaut) ? ChiffreurCanalParDefaut()->Chiffrer(c.Clair) : c.Clair;
    EXPECT_TRUE(FConnecteur->Livrer(5, DISTANT, FPair->GetIdentifiant(), c.Flags, chiffre)) << c.Nom;
    ASSERT_EQ(FConnecteur->Deconnexions.size(), 1u) << c.Nom;
    EXPECT_EQ(FConnecteur->Deconnexions[0].Ident, 5) << c.Nom;
    EXPECT_EQ(FConnecteur->Deconnexions[0].Cause, c.Cause) << c.Nom;
    EXPECT_FALSE(FConnecteur->Deconnexions[0].Texte.empty()) << c.Nom;
    // Closed: the delegate no longer answers, the peer forgot it and its routes.
    EXPECT_FALSE(Attribue(*FConnecteur, 5)) << c.Nom;
    EXPECT_EQ(FPair->NombreIntermediaires(), 0u) << c.Nom;
    EXPECT_FALSE(FPair->Route(DISTANT)) << c.Nom;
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
  EXPECT_FALSE(FConnecteur->Livrer(5, DISTANT, FPair->GetIdentifiant(), AUT_DECLARATION, DeclarationDe(DISTANT)));
  // The route went with it.
  EXPECT_FALSE(FPair->Route(DISTANT));
  // Nobody waits for an exchange 0: its routing failure is dropped, nothing is sent.
  const std::size_t envois = FConnecteur->Envois.size();
  EXPECT_NO_THROW(FPair->EnvoyerRequete(FPair->GetIdentifiant(), DISTANT, 0, AUT_ChiffrementParDefaut, TGUID{}, 3, {}, {}));
  EXPECT_EQ(FConnecteur->Envois.size(), envois);
  EXPECT_TRUE(FPair->EstRoutable());
  // A new identifier for the same channel opens a new intermediary.
  FConnecteur->Propager(5, "canal 5");
  EXPECT_EQ(FPair->NombreIntermediaires(), 1u);
}

// The caller's identity document goes to the reader its subsystem registered; a caller
// without a document, an unknown one or no reader give none.
TEST_F(Pairs, InfoAppDistanteParLeLecteurEnregistre)
{
  FConnecteur->Propager(5, "canal 5");
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, ID_DESTINATAIRE_DECLARATIONS, AUT_DECLARATION,
                                  DeclarationDe(DISTANT, 0, "<InfoProtection><Module>Console</Module></InfoProtection>")));
  Ouvrir(6, TROISIEME);
  auto info = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{2, 1, 0, 0}, win64,
                                                  FRANCE, SEN_Aucune);
  std::vector<std::string> lus;
  EnregistrerLecteurInfoApp([&](IDOMDocument* ADocument, TypeOptionsLancement& AOptions) -> TRef<IInformationApplication> {
    lus.push_back(ADocument->Document().document_element().child_value("Module"));
    AOptions.Inclure(OL_MiseAJour);
    return info;
  });
  struct TCas
  {
    const char* Nom;
    TGUID Id;
    bool Trouve;
  };
  const TCas cas[] = {{"document", DISTANT, true}, {"sans document", TROISIEME, false}, {"inconnu", SERVICE, false}};
  for (const TCas& c : cas)
  {
    lus.clear();
    TypeOptionsLancement options{OL_AccesParTokenSAV};
    const TRef<IInformationApplication> lu = LireInfoAppDistante(FPair.get(), c.Id, options);
    EXPECT_EQ(lu.get() == info.get(), c.Trouve) << c.Nom;
    EXPECT_EQ(lus, c.Trouve ? std::vector<std::string>{"Console"} : std::vector<std::string>{}) << c.Nom;
    EXPECT_EQ(options, c.Trouve ? TypeOptionsLancement{OL_MiseAJour} : TypeOptionsLancement{}) << c.Nom;
  }
  EnregistrerLecteurInfoApp(nullptr);
  TypeOptionsLancement options;
  EXPECT_EQ(LireInfoAppDistante(FPair.get(), DISTANT, options).get(), nullptr);
}

TEST(IntermediaireReseau, EnvoiApresFermeture)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto i = NouveauRef<TIntermediaireReseau>(pair.get(), connecteur.get(), 3, "canal 3");
  i->SetCleCanal({1, 2, 3});
  const TGUID LOCAL = pair->GetIdentifiant();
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
  pair->SetRoutable(false);
}

TEST(IntermediaireReseau, DestructionOuverteDeconnecteCause4)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  {
    auto i = NouveauRef<TIntermediaireReseau>(pair.get(), connecteur.get(), 3, "canal 3");
  }
  ASSERT_EQ(connecteur->Deconnexions.size(), 1u);
  EXPECT_EQ(connecteur->Deconnexions[0].Cause, 4);
  pair->SetRoutable(false);
}

TEST(ChiffreurCanal, CleParDefautReglable)
{
  EXPECT_FALSE(ChiffreurCanal({}));
  const TBytes defaut = CleCanalParDefaut();
  OptionsLibrairies.Interlocuteur.CleCanalParDefaut = "2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a";
  EXPECT_EQ(CleCanalParDefaut(), TBytes(16, 42));
  OptionsLibrairies.Interlocuteur.CleCanalParDefaut = "";
  EXPECT_EQ(CleCanalParDefaut(), defaut);
}

// A closed connection drops notifications and callbacks; anything else aborts, since a
// caller waits for its answer.
TEST(ConnecteurReseau, EnvoiSurConnexionClose)
{
  auto boucle = CreerBoucleAsio();
  auto info = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64,
                                                  FRANCE, SEN_Aucune);
  auto lien = NouveauRef<TKvClientZororo>(*boucle, info.get(), nullptr);
  auto connecteur = NouveauRef<TConnecteurReseau>(lien.get());
  EXPECT_FALSE(connecteur->GetConnecte());
  EXPECT_EQ(static_cast<void*>(connecteur->GetCommuniquant().get()),
            static_cast<void*>(static_cast<ICommuniquantReseau*>(lien.get())));
  EXPECT_EQ(&connecteur->GetGestionnaireInvocateursMultiples(), &lien->GetGestionnaireEvenements());
  struct TCas
  {
    const char* Nom;
    std::int32_t Autorisations;
    bool Abandon;
  };
  const TCas cas[] = {{"notification", AUT_Notification, false},
                      {"rappel", AUT_Rappel | AUT_Requete, false},
                      {"requete", AUT_Requete, true},
                      {"reponse", AUT_ChiffrementParDefaut, true}};
  for (const TCas& c : cas)
  {
    try
    {
      EXPECT_FALSE(connecteur->Envoyer(1, DISTANT, TROISIEME, 2, c.Autorisations, {1, 2, 3})) << c.Nom;
      EXPECT_FALSE(c.Abandon) << c.Nom;
    }
    catch (const EAbort& e)
    {
      EXPECT_TRUE(c.Abandon) << c.Nom;
      EXPECT_STREQ(e.what(), "Tentative d'envoi sur connexion close") << c.Nom;
    }
  }
}

// The peer over the relay's link to the simulated main server.
TEST(InterlocuteurReseauSurLien, EchangesAvecLeServeurPrincipal)
{
  auto boucle = CreerBoucleAsio();
  auto pomper = [&](const std::function<bool()>& APredicat) { return essai::AttendreQue(*boucle, APredicat, 5000, 5); };
  TSimulateurServeurPrincipal simulateur;
  simulateur.FConserverOrdres = true;
  ASSERT_TRUE(simulateur.Demarrer());
  auto info = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64,
                                                  FRANCE, SEN_Aucune);
  auto lien = NouveauRef<TKvClientZororo>(*boucle, info.get(), nullptr);
  auto connecteur = NouveauRef<TConnecteurReseau>(lien.get());
  auto pair = NouveauRef<TInterlocuteurReseau>(0, connecteur.get(), nullptr, false);

  lien->ActiverVers("127.0.0.1", simulateur.Port());
  ASSERT_TRUE(pomper([&] { return pair->NombreIntermediaires() == 1; }));
  EXPECT_TRUE(connecteur->GetConnecte());
  const std::int32_t direct = lien->IdentConnexionDirecte();
  // The peer declared itself to the main server.
  ASSERT_TRUE(pomper([&] { return !simulateur.OrdresRecus().empty(); }));
  EXPECT_EQ(LireEnveloppeOrdreReseau(simulateur.OrdresRecus()[0].Payload).Autorisations, AUT_DECLARATION);

  // The main server declares an endpoint; the peer then reaches it.
  simulateur.EnvoyerOrdreReseau(
      direct, 0x400, EcrireEnveloppeOrdreReseau(DISTANT, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DECLARATION, DeclarationDe(DISTANT)));
  ASSERT_TRUE(pomper([&] { return pair->Route(DISTANT).has_value(); }));
  const TBytes parametres{7};
  pair->EnvoyerRequete(pair->GetIdentifiant(), DISTANT, 0, AUT_ChiffrementParDefaut, SERVICE, 3, parametres, {});
  // (Before it, the peer declares back the image it made of that endpoint.)
  auto requetes = [&] {
    std::vector<TOrdreReseauSimule> r;
    for (const auto& x : simulateur.OrdresRecus())
      if (LireEnveloppeOrdreReseau(x.Payload).Autorisations & AUT_Requete) r.push_back(x);
    return r;
  };
  ASSERT_TRUE(pomper([&] { return !requetes().empty(); }));
  const auto o = requetes()[0];
  EXPECT_EQ(o.Ident, direct);
  const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(o.Payload);
  EXPECT_EQ(e.IdSource, pair->GetIdentifiant());
  EXPECT_EQ(e.IdCible, DISTANT);
  EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(e.Donnees), Requete(parametres));

  // The link lost closes the intermediary and takes its routes.
  simulateur.CouperLien();
  EXPECT_TRUE(pomper([&] { return pair->NombreIntermediaires() == 0; }));
  EXPECT_FALSE(pair->Route(DISTANT));
  lien->SetActif(false);
  pair->SetRoutable(false);
}


// A message routed between two intermediaries under the same default key leaves in the
// bytes it came in; between two channel keys it is enciphered again with the second.
TEST_F(Pairs, MessageRouteSousLaMemeCleRepartTelQuIlEstArrive)
{
  Ouvrir(5, DISTANT);
  Ouvrir(6, TROISIEME);
  FConnecteur->Envois.clear();
  const TBytes clair = Requete(TBytes{1, 2, 3, 4, 5});
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  const std::int32_t requete = AUT_Requete | FLAG_CLE_PAR_DEFAUT;
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, TROISIEME, requete, chiffre));
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  EXPECT_EQ(FConnecteur->Envois[0].Ident, 6);
  EXPECT_EQ(FConnecteur->Envois[0].Octets, chiffre);

  FPair->Route(DISTANT);
  Supports<IIntermediaireCommunication>(FPair->Route(DISTANT)->Intermediaire)->SetCleCanal({1, 1, 1});
  Supports<IIntermediaireCommunication>(FPair->Route(TROISIEME)->Intermediaire)->SetCleCanal({2, 2, 2});
  const TBytes chiffreA = ChiffreurCanal({1, 1, 1})->Chiffrer(clair);
  ASSERT_TRUE(FConnecteur->Livrer(5, DISTANT, TROISIEME, AUT_Requete, chiffreA));
  ASSERT_EQ(FConnecteur->Envois.size(), 2u);
  EXPECT_EQ(FConnecteur->Envois[1].Octets, ChiffreurCanal({2, 2, 2})->Chiffrer(clair));
}

// An order reaches only the intermediaries of its connection, however many there are.
TEST_F(Pairs, OrdreNAtteintQueLesIntermediairesDeSaConnexion)
{
  for (std::int32_t i = 1; i <= 2000; ++i) FConnecteur->Propager(i, "canal " + std::to_string(i));
  EXPECT_EQ(FPair->NombreIntermediaires(), 2000u);
  int appeles = 0;
  PourChaqueIntermediaireReseau(FConnecteur->GetGestionnaireInvocateursMultiples(), 1234, [&](IIntermediaireReseau& I) {
    ++appeles;
    bool a = false;
    I.TesterIdentAttribue(1234, a);
    EXPECT_TRUE(a);
  });
  EXPECT_EQ(appeles, 1);
  for (std::int32_t i = 1; i <= 2000; ++i) FConnecteur->Deconnexion("canal " + std::to_string(i));
  EXPECT_EQ(FPair->NombreIntermediaires(), 0u);
}

// A closing channel withdraws the routes through it and none other, however many channels.
TEST_F(Pairs, FermetureDUnCanalRetireExactementSesRoutes)
{
  std::vector<TGUID> ids;
  for (std::int32_t i = 1; i <= 40; ++i)
  {
    ids.push_back(TKVFactoryGUID::NouveauGUID());
    Ouvrir(i, ids.back());
  }
  // Each channel brings the distant endpoint and the image made of it.
  ASSERT_EQ(FPair->NombreRoutes(), 81u);
  FConnecteur->Envois.clear();
  FConnecteur->Deconnexion("canal 17");
  EXPECT_EQ(FPair->NombreRoutes(), 79u);
  EXPECT_FALSE(FPair->Route(ids[16]));
  for (std::size_t i = 0; i < ids.size(); ++i)
  {
    if (i == 16) continue;
    EXPECT_TRUE(FPair->Route(ids[i])) << i;
  }
  // Each other channel hears of the withdrawal, the closed one does not.
  std::set<std::int32_t> avertis;
  for (const auto& e : FConnecteur->Envois) avertis.insert(e.Ident);
  EXPECT_EQ(avertis.size(), 39u);
  EXPECT_EQ(avertis.count(17), 0u);
  // Closing the rest leaves only the peer's own route.
  for (std::int32_t i = 1; i <= 40; ++i) FConnecteur->Deconnexion("canal " + std::to_string(i));
  EXPECT_EQ(FPair->NombreRoutes(), 1u);
}

// Closing one channel among many, as a relay's peer towards its programs does (each
// channel isolated from the others): its routes go; nothing else of the table is read
// and no other channel is written to.
TEST(InterlocuteurReseauIsole, FermetureDUnCanalNeParcourtPasLaTable)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteurReseau>(0, connecteur.get(), nullptr, true);
  constexpr std::int32_t N = 300;
  std::vector<TGUID> ids;
  for (std::int32_t i = 1; i <= N; ++i)
  {
    ids.push_back(TKVFactoryGUID::NouveauGUID());
    connecteur->Propager(i, "canal " + std::to_string(i));
    ASSERT_TRUE(connecteur->Livrer(i, ids.back(), ID_DESTINATAIRE_DECLARATIONS, AUT_DECLARATION, DeclarationDe(ids.back())));
  }
  const std::size_t routes = pair->NombreRoutes();
  const std::uint64_t parcourues = pair->RoutesParcourues();
  connecteur->Envois.clear();
  connecteur->Deconnexion("canal 150");
  EXPECT_EQ(pair->RoutesParcourues(), parcourues);
  EXPECT_TRUE(connecteur->Envois.empty());
  EXPECT_LT(pair->NombreRoutes(), routes);
  EXPECT_FALSE(pair->Route(ids[149]));
  for (std::size_t i = 0; i < ids.size(); ++i)
  {
    if (i == 149) continue;
    EXPECT_TRUE(pair->Route(ids[i])) << i;
  }

  pair->FermerIntermediaires();
  pair->SetRoutable(false);
}

// A new channel beside many, as each program greeted by a relay: it is told what its
// isolation lets it reach (the peer itself) without the others' routes being read, so
// greeting the ten-thousandth program costs what the first did.
TEST(InterlocuteurReseauIsole, NouveauCanalNeParcourtPasLaTable)
{
  auto connecteur = NouveauRef<TConnecteurFactice>();
  auto pair = NouveauRef<TInterlocuteurReseau>(0, connecteur.get(), nullptr, true);
  constexpr std::int32_t N = 300;
  for (std::int32_t i = 1; i <= N; ++i)
  {
    const TGUID id = TKVFactoryGUID::NouveauGUID();
    connecteur->Propager(i, "canal " + std::to_string(i));
    ASSERT_TRUE(connecteur->Livrer(i, id, ID_DESTINATAIRE_DECLARATIONS, AUT_DECLARATION, DeclarationDe(id)));
  }
  const std::uint64_t parcourues = pair->RoutesParcourues();
  connecteur->Envois.clear();
  connecteur->Propager(N + 1, "canal nouveau");
  const TGUID nouveau = TKVFactoryGUID::NouveauGUID();
  ASSERT_TRUE(connecteur->Livrer(N + 1, nouveau, ID_DESTINATAIRE_DECLARATIONS, AUT_DECLARATION, DeclarationDe(nouveau)));
  EXPECT_LE(pair->RoutesParcourues() - parcourues, 4u) << "a few routes read, not the " << N << " others";
  EXPECT_TRUE(pair->Route(nouveau));
  ASSERT_FALSE(connecteur->Envois.empty());
  const TEnvoi& e = connecteur->Envois[0];
  EXPECT_EQ(e.Ident, N + 1);
  const auto d = LireInfoConnectesPortable(ChiffreurCanalParDefaut()->Dechiffrer(e.Octets));
  ASSERT_EQ(d.InfoConnectes.size(), 1u);
  EXPECT_EQ(d.InfoConnectes[0].Identifiant, pair->GetIdentifiant());
  for (const TEnvoi& autre : connecteur->Envois) EXPECT_EQ(autre.Ident, N + 1) << "no other channel is told";

  pair->FermerIntermediaires();
  pair->SetRoutable(false);
}

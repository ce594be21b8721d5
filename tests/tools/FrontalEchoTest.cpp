// The load's echo front before the simulator: an echo call is answered as the simulator
// answers it (its body under the default key, the envelope turned round), the same bytes
// again without a second reading, and every other frame reaches the simulator and its
// answers come back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "framework/transport/TrameTCP.h"
#include "tools/ClientsInactifs.h"
#include "tools/FrontalEcho.h"
#include "tools/LiaisonSimulee.h"
#include "tools/PairSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace frontal_echo_test
{
const TGUID CLIENT = TGUID::Parse("{11111111-2222-3333-4444-000000000001}");

// The next network order on ALiaison, within two seconds.
std::optional<TOrdreRecu> OrdreReseau(TLiaisonSimulee& ALiaison)
{
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < fin)
    if (auto o = ALiaison.Lire(100); o && o->Ordre == CM_ENVOYER_OrdreReseau) return o;
  return std::nullopt;
}

struct FrontalEcho : ::testing::Test
{
  void SetUp() override
  {
    simulateur.FPair = false;  // nothing but what this test sends
    ASSERT_TRUE(simulateur.Demarrer());
    frontal = std::make_unique<TFrontalEcho>(simulateur.FIdInterlocuteur, simulateur.Port());
    ASSERT_TRUE(frontal->Demarrer());
    ASSERT_TRUE(liaison.Connecter("127.0.0.1", frontal->Port()));
    // The simulator's greeting comes through the front.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ident == 0 && std::chrono::steady_clock::now() < fin)
      if (auto o = liaison.Lire(100); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION) ident = o->IdentConnexion;
    ASSERT_NE(ident, 0);
  }

  TBytesPair Appel(std::int32_t AEchange, const TBytesPair& AValeur)
  {
    return EcrireMessagePair({CLIENT, simulateur.FIdInterlocuteur, AEchange, AUT_Requete | AUT_ChiffrementParDefaut,
                              CorpsRequete(IEchoSimule::IID, INDICE_ECHO_SIMULE, ParametresEcho(AValeur))});
  }

  TSimulateurServeurPrincipal simulateur;
  std::unique_ptr<TFrontalEcho> frontal;
  TLiaisonSimulee liaison;
  std::int32_t ident = 0;
};

TEST_F(FrontalEcho, EchoAnsweredAsTheSimulatorDoesThenFromItsPair)
{
  const TBytesPair valeur(1024, 0x5A);
  const TBytesPair appel = Appel(41, valeur);
  for (std::int32_t echange : {41, 42})
  {
    // The same enciphered body under another exchange, as a load sends it.
    TBytesPair message = appel;
    const TVueEnveloppeOrdreReseau v = LireVueEnveloppeOrdreReseau(appel);
    message = EcrireEnveloppeOrdreReseau(v.IdSource, v.IdCible, echange, v.Autorisations, v.Donnees);
    ASSERT_TRUE(liaison.EnvoyerOrdreReseau(ident, AUT_Requete | AUT_ChiffrementParDefaut, message));
    const std::optional<TOrdreRecu> o = OrdreReseau(liaison);
    ASSERT_TRUE(o) << echange;
    EXPECT_EQ(o->IdentConnexion, ident);
    const std::optional<TMessagePair> r = LireMessagePair(LireOrdreReseau(*o, "essai").Payload);
    ASSERT_TRUE(r) << echange;
    EXPECT_EQ(r->Source, simulateur.FIdInterlocuteur);
    EXPECT_EQ(r->Cible, CLIENT);
    EXPECT_EQ(r->Echange, echange);
    EXPECT_EQ(r->Autorisations, AUT_Reponse | AUT_ChiffrementParDefaut);
    // The answer carries the value as the call did: its payload is the call's parameters.
    EXPECT_EQ(LireReponse(r->Corps), std::optional<TBytesPair>(ParametresEcho(valeur))) << echange;
  }
  EXPECT_EQ(frontal->Echos(), 2u);
  EXPECT_EQ(frontal->Dechiffres(), 1u);
  EXPECT_EQ(simulateur.NbOrdresRecus(), 0u);
}

TEST_F(FrontalEcho, OtherFramesReachTheSimulatorAndItsAnswersComeBack)
{
  // A request the front does not answer (no reply asked) and a host record, in that order.
  TBytesPair sansReponse = Appel(7, TBytesPair(16, 1));
  const TVueEnveloppeOrdreReseau v = LireVueEnveloppeOrdreReseau(sansReponse);
  sansReponse = EcrireEnveloppeOrdreReseau(v.IdSource, v.IdCible, v.IdEchange, v.Autorisations | AUT_SansReponse, v.Donnees);
  ASSERT_TRUE(liaison.EnvoyerOrdreReseau(ident, AUT_Requete, sansReponse));
  ASSERT_TRUE(liaison.EnvoyerOrdre(ident, CM_ENVOYER_HOST, HostClientCharge()));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.NbHostsClients() == 1; }, 2000));
  EXPECT_EQ(simulateur.NbOrdresRecus(), 1u);
  // The simulator's host record in answer comes back through the front.
  bool hostServeur = false;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!hostServeur && std::chrono::steady_clock::now() < fin)
    if (auto o = liaison.Lire(100)) hostServeur = o->Ordre == CM_ENVOYER_HOST;
  EXPECT_TRUE(hostServeur);
  EXPECT_EQ(frontal->Echos(), 0u);
}
}  // namespace frontal_echo_test

// What services learn of a remote caller: channels found in itineraries, addresses from
// channel names, the administrable server's pipe name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"

namespace
{
// Checks how a service works out who called it, from an itinerary (points and channels in travel
// order) or from the JSON text naming a channel. Tables pair each input with its expected answer,
// and the row's text is streamed into the checks so that a failure shows which row broke. The
// itinerary lookups are given MOI because a list ending on a channel does not name the receiver.
const TGUID MOI = TGUID::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");
const TGUID CLIENT = TGUID::Parse("{AAAAAAAA-0000-0000-0000-000000000002}");
const TGUID RELAIS = TGUID::Parse("{AAAAAAAA-0000-0000-0000-000000000003}");
const TGUID AUTRE = TGUID::Parse("{AAAAAAAA-0000-0000-0000-000000000004}");

// A point step carries only an identifier and a channel step only a name; the boolean tells them
// apart.
TypeInfoEtapeItineraire I(const TGUID& AId) { return {"", true, AId, nullptr}; }
TypeInfoEtapeItineraire C(const std::string& ANom) { return {ANom, false, TGUID{}, nullptr}; }
// Shaped like a genuine TCP channel name, so picking the wrong step would show up as a different
// result.
const std::string TCP_FORGE = R"({"type":"tcp","remoteaddress":"6.6.6.6:1"})";
}  // namespace

TEST(UtilitaireInterlocuteursDistants, PorteurDeLaCleDuCanal)
{
  struct TCas
  {
    const char* Nom;
    TypeInfoItineraire Itineraire;
    std::optional<TGUID> ApresPremier, AvantDernier;
  };
  // A crossing is two channel steps in a row. In a, b, c the first crossing a-b is followed by c,
  // which is no point, so there is no answer; the last, b-c, ends the list, so the answer is MOI.
  // In the last row d stands alone and is no crossing, so b-c still counts as the last one and
  // leads to RELAIS.
  const TCas cas[] = {
      {"appelant direct: le porteur est moi", {I(CLIENT), C("envoi"), C("reçu")}, MOI, MOI},
      {"par le relais: le relais porte le canal de l'appelant",
       {I(CLIENT), C("envoi"), C("reçu relais"), I(RELAIS), C("envoi relais"), C("reçu")}, RELAIS, MOI},
      {"trop court", {C("reçu")}, std::nullopt, std::nullopt},
      {"canal seul sans traversée", {I(CLIENT), C("reçu"), I(RELAIS)}, std::nullopt, std::nullopt},
      {"trois canaux de suite: la première traversée n'arrive à aucun point, la dernière finit chez moi",
       {I(CLIENT), C("a"), C("b"), C("c")}, std::nullopt, MOI},
      {"la dernière traversée arrive au relais", {I(CLIENT), C("a"), C("b"), C("c"), I(RELAIS), C("d")}, std::nullopt, RELAIS},
  };
  for (const auto& c : cas)
  {
    EXPECT_EQ(InterlocuteurApresPremierCanal(c.Itineraire, MOI), c.ApresPremier) << c.Nom;
    EXPECT_EQ(InterlocuteurAvantDernierCanal(c.Itineraire, MOI), c.AvantDernier) << c.Nom;
  }
}

// The name this process gave the caller's channel, whatever hops the caller declared.
TEST(UtilitaireInterlocuteursDistants, NomCanalDistantSansLesEtapesForgees)
{
  struct TCas
  {
    const char* Nom;
    TypeInfoItineraire Itineraire;
    bool Trouve;
    std::string Attendu;
  };
  // The last step is the answer only if it and the step before it are both channels.
  const TCas cas[] = {
      {"direct", {I(CLIENT), C("envoi"), C("reçu")}, true, "reçu"},
      {"étapes forgées devant", {I(CLIENT), C("faux"), C(TCP_FORGE), I(AUTRE), C("envoi"), C("reçu")}, true, "reçu"},
      {"finit par un point", {I(CLIENT), C("envoi"), C("reçu"), I(RELAIS)}, false, ""},
      {"un seul canal", {I(CLIENT), C("reçu")}, false, ""},
      {"vide", {}, false, ""},
  };
  for (const auto& c : cas)
  {
    std::string nom;
    EXPECT_EQ(NomCanalDistant(c.Itineraire, nom), c.Trouve) << c.Nom;
    EXPECT_EQ(nom, c.Attendu) << c.Nom;
  }
}

TEST(UtilitaireInterlocuteursDistants, AdressesEtHotes)
{
  // Only the port is cut off and IPv6 brackets stay; without a port or a closing bracket the host
  // is empty.
  const std::pair<std::string, std::string> hotes[] = {
      {"[fe80::1]:49400", "[fe80::1]"}, {"10.0.0.5:49400", "10.0.0.5"}, {"10.0.0.5", ""}, {"", ""}, {"[fe80::1", ""},
  };
  for (const auto& [adresse, hote] : hotes) EXPECT_EQ(HoteDAdresse(adresse), hote) << adresse;

  struct TCas
  {
    std::string Nom;
    bool Resultat;
    std::string Adresse;
  };
  const TCas noms[] = {
      {R"({"type":"namedpipe","role":"server","name":"x"})", true, ""},
      {R"({"type":"tcp","role":"server","remoteaddress":"10.0.0.5:49400"})", true, "10.0.0.5"},
      {R"({"type":"tcp","remoteaddress":"[::1]:7"})", true, "[::1]"},
      {R"({"type":"tcp"})", false, "inchangée"},
      {R"({"role":"server"})", false, "inchangée"},
      {R"({"type":3})", false, "inchangée"},
      {"canal 17", false, "inchangée"},
      {"[1,2]", false, "inchangée"},
  };
  for (const auto& c : noms)
  {
    // A non-empty start value separates a local pipe, which succeeds with an empty address, from a
    // refusal, which must leave the caller's variable untouched.
    std::string adresse = "inchangée";
    EXPECT_EQ(AdresseDistanteDeNomCanal(c.Nom, adresse), c.Resultat) << c.Nom;
    EXPECT_EQ(adresse, c.Adresse) << c.Nom;
  }
}

// Only a local socket's name carrying the kernel's ids names a local caller.
TEST(UtilitaireInterlocuteursDistants, AppelantLocal)
{
  // The ids must be non-negative JSON numbers under the namedpipe type: the same ids in a tcp
  // name, or a uid given as text, are refused.
  const struct
  {
    std::string Nom;
    bool Local;
  } cas[] = {
      {DescriptionTubeNomme("server", "\\\\.\\pipe\\a", 9, TypePairTubeLocal{1000, 4242}), true},
      {DescriptionTubeNomme("server", "\\\\.\\pipe\\a", 9), false},
      {R"({"type":"tcp","role":"server","remoteaddress":"10.0.0.5:49400","uid":1000,"pid":4242})", false},
      {R"({"type":"namedpipe","uid":"1000","pid":4242})", false},
      {R"({"type":"namedpipe","uid":-1,"pid":4242})", false},
      {"canal 17", false},
  };
  for (const auto& c : cas)
  {
    std::uint32_t uid = 0;
    std::int32_t pid = 0;
    EXPECT_EQ(AppelantLocalDeNomCanal(c.Nom, uid, pid), c.Local) << c.Nom;
    if (c.Local)
    {
      EXPECT_EQ(uid, 1000u);
      EXPECT_EQ(pid, 4242);
    }
  }
}

TEST(UtilitaireInterlocuteursDistants, NomDuTubeDuServeurAdministrable)
{
  const std::string nom = NomTubeServeurAdministrable("A", "B", "C", TypeVersion{2023, 0, 2, 9});
  EXPECT_EQ(nom, "\\\\.\\pipe\\Kovalin\\A\\B\\C\\2023.0.2.9");
  EXPECT_EQ(NomTubeServeurAdministrable("A", "B", "C", TypeVersion{7, 1}), "\\\\.\\pipe\\Kovalin\\A\\B\\C\\7.1.0.0");
  // A backslash inside a part would add a level to the pipe's path, so it is refused.
  EXPECT_THROW(NomTubeServeurAdministrable("A\\..", "B", "C", TypeVersion{1, 0, 0, 0}), Exception);
  EXPECT_THROW(NomTubeServeurAdministrable("A", "B", "C\\D", TypeVersion{1, 0, 0, 0}), Exception);
}

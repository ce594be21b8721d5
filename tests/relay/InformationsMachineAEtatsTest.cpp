/*
 * Drives TInformationsMachineAEtats on a simulated millisecond clock to pin down when a connection
 * attempt is allowed, when a recovery ends and what its subscribers hear. The first test is
 * table-driven: a step sets the clock, then changes the state or checks an answer, so the order of
 * steps matters. The second follows the flags through a recovery's start, repeated start and end.
 * The third subscribes a listener that stores a counted object in the recovery's dictionary, then
 * lets the maximum duration run out, once with a listener that throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/DictionnaireExtensions.h"
#include "relay/PersonnalisationZororo.h"

namespace {

// A step of a scenario on the test clock: at tick T, do something, or check the answer.
enum class Op { Vouloir, NePlusVouloir, Debut, Noter, Tester };
struct Etape
{
  std::uint64_t T;
  Op Action;
  bool Attendu = false;  // for Tester
};

struct Scenario
{
  const char* Nom;
  // Both are in minutes while the ticks are milliseconds: a Delai of 0.25 is 15000 ticks, a
  // DureeMax of 1 is 60000. With a DureeMax of 0 the recovery case is still running 16 s after its
  // start.
  double Delai, DureeMax;
  bool Doublement;
  std::vector<Etape> Etapes;
  bool RetablissementALaFin = false;
};

TEST(InformationsMachineAEtats, ReglesDesTentativesSurUneHorlogeDeTest)
{
  // The limits are strict: after an attempt noted at 1200, a 15000-tick wait still refuses at
  // 16200 and allows at 16201. In the doubling case the expected wait equals the time from the
  // start to the last attempt: start 1000, attempt 2000, so 1000 ticks and a yes at 3001; then
  // attempt 3001, so 2001 ticks and a yes at 5003.
  const std::vector<Scenario> cas = {
      {"voulue: tout de suite, puis une toutes les 15 s", 0.25, 0, false,
       {{1000, Op::Vouloir}, {1000, Op::Tester, true}, {1200, Op::Tester, true}, {1200, Op::Noter},
        {16200, Op::Tester, false}, {16201, Op::Tester, true}, {16201, Op::Noter}, {31201, Op::Tester, false},
        {31202, Op::Tester, true}}},
      // The relay's start wants the link and its cycle tries within the same millisecond.
      {"tentative notee dans la milliseconde du debut", 0.25, 0, false,
       {{1000, Op::Vouloir}, {1000, Op::Tester, true}, {1000, Op::Noter}, {1100, Op::Tester, false},
        {16000, Op::Tester, false}, {16001, Op::Tester, true}}},
      {"non voulue: jamais", 0.25, 0, false, {{1000, Op::Tester, false}, {900000, Op::Tester, false}}},
      {"plus voulue: plus rien", 0.25, 0, false,
       {{1000, Op::Vouloir}, {1000, Op::NePlusVouloir}, {1000, Op::Tester, false}}},
      {"delai nul: aucune apres la premiere", 0, 0, false,
       {{1000, Op::Vouloir}, {1000, Op::Tester, true}, {1500, Op::Noter}, {3600000, Op::Tester, false}}},
      {"delai negatif: aucune apres la premiere", -1, 0, false,
       {{1000, Op::Vouloir}, {1500, Op::Noter}, {3600000, Op::Tester, false}}},
      {"retablissement voulu meme sans le drapeau", 0.25, 0, false,
       {{1000, Op::Debut}, {1000, Op::Tester, true}, {2000, Op::Noter}, {17000, Op::Tester, false},
        {17001, Op::Tester, true}},
       true},
      {"duree max d'une minute: le retablissement finit", 0.25, 1, false,
       {{1000, Op::Debut}, {1000, Op::Noter}, {61000, Op::Tester, true}, {61001, Op::Tester, false},
        {61002, Op::Tester, false}},
       false},
      {"attentes qui doublent", 0, 0, true,
       {{1000, Op::Vouloir}, {1000, Op::Tester, true}, {2000, Op::Noter}, {3000, Op::Tester, false},
        {3001, Op::Tester, true}, {3001, Op::Noter}, {5002, Op::Tester, false}, {5003, Op::Tester, true}}},
  };
  for (const Scenario& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    std::uint64_t maintenant = 0;
    // The lambda reads maintenant by reference, so assigning the variable moves time without
    // sleeping. The variable is declared first so that it outlives the object holding the lambda.
    auto infos = NouveauRef<TInformationsMachineAEtats>(false, [&maintenant] { return maintenant; });
    for (const Etape& e : c.Etapes)
    {
      SCOPED_TRACE(e.T);
      maintenant = e.T;
      switch (e.Action)
      {
        case Op::Vouloir: infos->SetConnexionVoulue(true); break;
        case Op::NePlusVouloir: infos->SetConnexionVoulue(false); break;
        case Op::Debut: infos->DebutRetablissement(60); break;
        case Op::Noter: EXPECT_TRUE(infos->NoterTentative()); break;
        // Asking can change the state: past DureeMax this call also ends the recovery, which the
        // check after the loop relies on.
        case Op::Tester: EXPECT_EQ(infos->TentativeAutorisee(c.Delai, c.DureeMax, c.Doublement), e.Attendu); break;
      }
    }
    EXPECT_EQ(infos->EstEnRetablissement(), c.RetablissementALaFin);
  }
}

TEST(InformationsMachineAEtats, UnRetablissementRendLaConnexionEtLeSecondIndicateurVoulus)
{
  std::uint64_t maintenant = 500;
  auto infos = NouveauRef<TInformationsMachineAEtats>(false, [&maintenant] { return maintenant; });
  EXPECT_FALSE(infos->ConnexionVoulue());
  EXPECT_FALSE(infos->SecondIndicateur());
  // Refused because no connection is wanted yet; in the scenarios above, noting succeeds once one
  // is.
  EXPECT_FALSE(infos->NoterTentative());
  infos->DebutRetablissement(30);
  EXPECT_TRUE(infos->ConnexionVoulue());
  EXPECT_TRUE(infos->SecondIndicateur());
  // A second start keeps the first one's ticks.
  maintenant = 900;
  infos->DebutRetablissement(30);
  EXPECT_EQ(infos->TopDebut(), 500u);
  infos->FinRetablissement(RSMRC_ConnexionRetablie);
  EXPECT_FALSE(infos->ConnexionVoulue());
  EXPECT_FALSE(infos->SecondIndicateur());
  infos->SetSecondIndicateur(true);
  EXPECT_TRUE(infos->SecondIndicateur());
  EXPECT_TRUE(infos->GetActiverApresLogin());
  EXPECT_EQ(infos->GetAbonnes(), nullptr);
}

class TObjetGarde : public TObject
{
  KV_CLASSE(TObjetGarde, TObject)
  explicit TObjetGarde(int& ALiberes) : FLiberes(ALiberes) {}
  // Counts into the test's own variable, which must therefore outlive the object.
  ~TObjetGarde() override { ++FLiberes; }

private:
  int& FLiberes;
};
KV_CLASSE_IMPL(TObjetGarde)

class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneGestionRetablissementConnexion_
{
  KV_CLASSE(TAbonneEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionRetablissementConnexion_)
  TAbonneEssai(int& ALiberes, bool ALeverALaSortie) : TObjetInterfacable(true), FLiberes(ALiberes), FLever(ALeverALaSortie) {}
  void SurEntreeModeRetablissementConnexion(IInfosRetablissementConnexion* AInfos, std::int32_t ANbMaxSecondes) override
  {
    Journal.push_back("entree " + std::to_string(ANbMaxSecondes));
    // Nothing in this test deletes the object, so the count of 1 expected later shows that the
    // dictionary released it, and did so once.
    AInfos->GetDictionnaire().EnregistrerObjet(TObjetGarde::ClasseStatique(), new TObjetGarde(FLiberes), true);
  }
  void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                            IInfosRetablissementConnexion* AInfos) override
  {
    // What was put aside is still there when the subscribers hear of the end.
    Journal.push_back("sortie " + std::to_string(ARaison) + (AInfos->GetDictionnaire().Get_(TObjetGarde::ClasseStatique(), true) ? " garde" : ""));
    // Thrown after the journal entry, so both rounds expect the same journal.
    if (FLever) throw std::runtime_error("abonne");
  }
  std::vector<std::string> Journal;

private:
  int& FLiberes;
  bool FLever;
};
KV_CLASSE_IMPL(TAbonneEssai)

TEST(InformationsMachineAEtats, LesAbonnesEntendentLeRetablissementEtSonContenuPartMemeSurUneException)
{
  for (bool lever : {false, true})
  {
    SCOPED_TRACE(lever);
    int liberes = 0;
    std::uint64_t maintenant = 0;
    auto infos = NouveauRef<TInformationsMachineAEtats>(true, [&maintenant] { return maintenant; });
    auto abonne = NouveauRef<TAbonneEssai>(liberes, lever);
    ASSERT_NE(infos->GetAbonnes(), nullptr);
    infos->GetAbonnes()->Abonner(abonne.get());
    // Subscribing twice must count once: the journal holds a single entry and exit, and one
    // Desabonner leaves none.
    infos->GetAbonnes()->Abonner(abonne.get());
    infos->DebutRetablissement(120);
    // The recovery began at tick 0, so 60001 is the first tick past the one-minute maximum.
    maintenant = 60001;
    if (lever)
      EXPECT_ANY_THROW(infos->TentativeAutorisee(0.25, 1, false));
    else
      EXPECT_FALSE(infos->TentativeAutorisee(0.25, 1, false));
    // The listener's exception reaches the caller, yet the recovery must be over and its content
    // freed in both rounds.
    EXPECT_FALSE(infos->EstEnRetablissement());
    EXPECT_EQ(liberes, 1);
    EXPECT_EQ(abonne->Journal, (std::vector<std::string>{"entree 120", "sortie 1 garde"}));
    infos->GetAbonnes()->Desabonner(abonne.get());
    EXPECT_EQ(infos->GetAbonnes()->Nombre(), 0u);
  }
}

}  // namespace

// Maximum waits of remote calls: the pending exchanges, their interruption together when
// the first one's deadline passes, and calls refused while an interruption is delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/TimeoutInterlocuteur.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace timeout_interlocuteur_test
{

namespace
{
// An endpoint that records the waits it is asked to end.
class TInterlocuteurInterrompu : public TInterlocuteur
{
public:
  TInterlocuteurInterrompu() : TInterlocuteur(0, nullptr, nullptr, false) {}
  void InterrompreAttente(const TGUID&, const TGUID&, std::int32_t AIdEchange, std::int32_t, const std::string& AMessage) override
  {
    Interrompus.push_back(AIdEchange);
    Messages.push_back(AMessage);
  }
  std::vector<std::int32_t> Interrompus;
  std::vector<std::string> Messages;
};

struct TGardeDelai
{
  std::int32_t Avant = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
  explicit TGardeDelai(std::int32_t A) { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = A; }
  ~TGardeDelai() { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = Avant; }
};

void PasserLeTemps(std::int32_t AMs)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
  TServicesApplication::Invoquer(dsiIdle);
}
}  // namespace

TEST(TimeoutInterlocuteur, ZeroNInterromptJamais)
{
  TGardeDelai delai(0);
  auto i = NouveauRef<TInterlocuteurInterrompu>();
  auto t = NouveauRef<TTimeoutInterlocuteur>();
  t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 1, 0);
  PasserLeTemps(30);
  EXPECT_TRUE(i->Interrompus.empty());
  t->FinEchange(i.get(), 1);
  i->SetRoutable(false);
}

// A program's own maximum holds whatever the library option says.
TEST(TimeoutInterlocuteur, DelaiPropreAuProgramme)
{
  TGardeDelai delai(0);
  auto i = NouveauRef<TInterlocuteurInterrompu>();
  auto t = NouveauRef<TTimeoutInterlocuteur>(300);
  EXPECT_EQ(t->DelaiMax(), 300);
  t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 1, 0);
  PasserLeTemps(600);
  EXPECT_EQ(i->Interrompus, (std::vector<std::int32_t>{1}));
  t->FinEchange(i.get(), 1);
  i->SetRoutable(false);
}

TEST(TimeoutInterlocuteur, AppelsImbriquesInterrompusEnsemblePuisRepriseAvecUneNouvelleEcheance)
{
  // Margins of hundreds of milliseconds: a loaded machine oversleeps by tens.
  TGardeDelai delai(1000);
  auto i = NouveauRef<TInterlocuteurInterrompu>();
  auto t = NouveauRef<TTimeoutInterlocuteur>();
  t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 1, 0);
  PasserLeTemps(500);
  // The second call does not move the deadline the first one set.
  t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 2, 0);
  PasserLeTemps(100);
  EXPECT_TRUE(i->Interrompus.empty());
  PasserLeTemps(500);
  EXPECT_EQ(i->Interrompus, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(i->Messages[0], "La durée d'exécution maximale est dépassée.");
  // Once only, however often the service runs.
  PasserLeTemps(1);
  EXPECT_EQ(i->Interrompus.size(), 2u);
  // A call started before both have returned is refused and not recorded.
  try
  {
    t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 3, 0);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Interruption en cours.");
  }
  t->FinEchange(i.get(), 99);  // unknown: nothing
  EXPECT_EQ(t->NombreEchanges(), 2u);
  t->FinEchange(i.get(), 2);
  t->FinEchange(i.get(), 1);
  EXPECT_FALSE(t->InterruptionEnCours());
  // Calls work again, with a fresh deadline.
  t->DebutEchange(i.get(), i->GetIdentifiant(), TGUID{}, 4, 0);
  PasserLeTemps(5);
  EXPECT_EQ(i->Interrompus.size(), 2u);
  t->FinEchange(i.get(), 4);
  i->SetRoutable(false);
}

}  // namespace timeout_interlocuteur_test

/*
 * Checks how a progress object turns changes of position, bounds and visibility into calls on a
 * window factory: which are sent, held back, clamped or dropped. A fake factory records the calls
 * that change the window as text, and the tests compare that list. Time comes from a fake clock
 * that moves only when a test advances it, so the minimum interval between two positions can be
 * checked without waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Progression.h"

namespace
{
// Shared by the tests and never reset; each test adds to it, so time never runs backwards.
std::int64_t g_maintenant = 1000;
std::int64_t HorlogeFactice() { return g_maintenant; }

// Records each factory call as text; the local form also answers the window's questions.
class TFabriqueEssai : public TObjetInterfacable, public virtual IFabriqueProgressionAsyncLocale
{
public:
  // ALocale decides whether the factory admits to having the local interface.
  TFabriqueEssai(bool ALocale) : TObjetInterfacable(true), FLocale(ALocale) {}
  bool TryGetInterface(const TGUID& AIID, void** AObj) override
  {
    // Must come before the general answer: the class does implement the local interface, and only
    // this test hides it when the factory plays a remote one.
    if (AIID == IFabriqueProgressionAsyncLocale::IID && !FLocale) return false;
    return RepondreInterfaces<IFabriqueProgressionAsyncLocale, IFabriqueProgressionAsync>(this, AIID, AObj) ||
           TObjetInterfacable::TryGetInterface(AIID, AObj);
  }
  void Instancier(const TGUID&, TKVPatienceOptions AOptions, const std::string& ACaption) override
  {
    // Of the options, only interruption shows in the text, so a test can see whether it reached
    // the factory.
    Appels.push_back("Instancier " + ACaption + (AOptions.Contient(KVPOAvecInterruption) ? " +interruption" : ""));
  }
  void Liberer(const TGUID&) override { Appels.push_back("Liberer"); }
  void Afficher(const TGUID&) override { Appels.push_back("Afficher"); }
  void Masquer(const TGUID&) override { Appels.push_back("Masquer"); }
  void SetChangeTitre(const TGUID&, const std::string& T) override { Appels.push_back("Titre " + T); }
  void SetTexteInfo(const TGUID&, const std::string& T) override { Appels.push_back("Info " + T); }
  void SetValeur(const TGUID&, std::int32_t V) override { Appels.push_back("Valeur " + std::to_string(V)); }
  void SetValeurMin(const TGUID&, std::int32_t V) override { Appels.push_back("Min " + std::to_string(V)); }
  void SetValeurMax(const TGUID&, std::int32_t V) override { Appels.push_back("Max " + std::to_string(V)); }
  void SetOptions(const TGUID&, TKVPatienceOptions) override { Appels.push_back("Options"); }
  // Always true, so a "not interrupted" answer can only come from the progress object itself.
  bool Interruption(const TGUID&) override { return true; }
  void NettoyerInterruption(const TGUID&) override { Appels.push_back("Nettoyer"); }
  TRectEcran GetScreenRect(const TGUID&) override { return {1, 2, 3, 4}; }
  std::vector<std::string> Appels;

private:
  bool FLocale;
};

using TAppels = std::vector<std::string>;
}  // namespace

TEST(Progression, PositionsLimiteesA250MsSaufAuxBornes)
{
  TRef<TFabriqueEssai> f = NouveauRef<TFabriqueEssai>(false);
  {
    // The inner scope destroys the progress object before the list is compared, which is what
    // records the final "Liberer".
    TRef<IProgression> p = NouveauRef<TProgressionFabriqueAsync>(f.get(), TKVPatienceOptions{}, "Copie", &HorlogeFactice);
    // 10 is sent at once; 11 after 100 ms and 12 after 200 ms are only kept; 13 after 260 ms is
    // past the 250 ms interval and is sent.
    p->SetValeur(10);
    g_maintenant += 100;
    p->SetValeur(11);
    g_maintenant += 100;
    p->SetValeur(12);
    EXPECT_EQ(p->GetValeur(), 12) << "kept locally";
    g_maintenant += 60;
    p->SetValeur(13);
    p->SetValeur(150);  // a bound: sent at once, clamped
    EXPECT_EQ(p->GetValeur(), 100);
    p->SetValeur(100);  // unchanged: not repeated
    // Clamped to 0, a bound again, so it goes out although no time has passed since 100 was sent.
    p->SetValeur(-5);
    EXPECT_EQ(p->GetValeur(), 0);
    p->Afficher();
    // Already shown: the second call is not passed on, and the list holds one "Afficher".
    p->Afficher();
    p->Masquer();
  }
  EXPECT_EQ(f->Appels, (TAppels{"Instancier Copie", "Valeur 10", "Valeur 13", "Valeur 100", "Valeur 0", "Afficher", "Masquer",
                                "Liberer"}));
}

TEST(Progression, InfinieSansBornes)
{
  TRef<TFabriqueEssai> f = NouveauRef<TFabriqueEssai>(false);
  TRef<IProgression> p = NouveauRef<TProgressionFabriqueAsync>(f.get(), TKVPatienceOptions{KVPOInfinie}, "", &HorlogeFactice);
  EXPECT_EQ(p->GetValeurMax(), 2147483647);
  EXPECT_EQ(p->GetValeurMin(), 0);
  // Without bounds these two calls have no effect: neither reaches the factory, and 500 is later
  // accepted despite the maximum of 50.
  p->SetValeurMin(5);
  p->SetValeurMax(50);
  // Well past the interval, so the next position is sent rather than held back.
  g_maintenant += 1000;
  p->SetValeur(500);
  EXPECT_EQ(p->GetValeur(), 500) << "not clamped";
  EXPECT_EQ(f->Appels, (TAppels{"Instancier ", "Valeur 500"}));

  // Bounds move the position with them.
  TRef<IProgression> q = NouveauRef<TProgressionFabriqueAsync>(f.get(), TKVPatienceOptions{KVPODecroissant}, "", &HorlogeFactice);
  q->SetValeurMax(40);
  g_maintenant += 1000;
  q->SetValeur(30);
  // The position was 30; lowering the maximum to 20 pulls it down to 20.
  q->SetValeurMax(20);
  EXPECT_EQ(q->GetValeur(), 20);
  g_maintenant += 1000;
  // With the counting-down option, advancing subtracts: 20 - 5 = 15.
  q->Avancer(5);
  EXPECT_EQ(q->GetValeur(), 15) << "counts down";
}

TEST(Progression, InterruptionSeulementAvecUnCoteLocal)
{
  // Runs the same steps with a remote-only factory and with a local one.
  for (bool local : {false, true})
  {
    TRef<TFabriqueEssai> f = NouveauRef<TFabriqueEssai>(local);
    TRef<IFabriqueProgression> fab = CreerFabriqueProgression(f.get());
    EXPECT_EQ(fab->GetFabriqueAsync().get(), static_cast<IFabriqueProgressionAsync*>(f.get()));
    TRef<IProgression> p = fab->CreerProgression(TKVPatienceOptions{KVPOAvecInterruption}, "T");
    // Without a local side the interruption option is removed before the factory is asked to
    // create the window.
    EXPECT_EQ(f->Appels.front(), local ? "Instancier T +interruption" : "Instancier T");
    // The fake would answer true, but it is not believed until the progress is shown.
    EXPECT_FALSE(p->EstInterrompu()) << "not shown yet";
    p->Afficher();
    EXPECT_EQ(p->EstInterrompu(), local);
    EXPECT_EQ(p->GetOptions().Contient(KVPOAvecInterruption), local);
    if (local)
    {
      EXPECT_EQ(p->GetScreenRect().Bottom, 4);
    }
  }
}

/*
 * Checks when a scheduled update is announced, withdrawn or forgotten, on a fake clock and without
 * real waiting. The tests set up a Banc at a local time, give it a schedule, advance the clock
 * where needed and trigger the application's idle run, during which the notifier calls a recording
 * subscriber. They compare both what the notifier answers when asked and what the subscriber was
 * told. The record is cleared before each idle run, so a result covers that run alone.
 */
#include <gtest/gtest.h>

#include "framework/core/ServicesApplication.h"
#include "framework/updates/NotificateurMajProgrammee.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace notificateur_maj_programmee_test
{

namespace
{
constexpr std::int64_t HEURE = 3600000;
constexpr std::int64_t JOUR = 24 * HEURE;

// A wall clock one hour ahead of UTC, and a tick count that follows it.
class THorlogeFactice : public TObjetInterfacable, public virtual IHorlogeMajProgrammee
{
  KV_CLASSE(THorlogeFactice, TObjetInterfacable)
  KV_INTERFACES(IHorlogeMajProgrammee)
  // ALocal: milliseconds into a local day, 2026-12-14.
  explicit THorlogeFactice(std::int64_t ALocal) : TObjetInterfacable(true), FUtc(Jour + ALocal - Decalage) {}
  // Wall clock and tick count both derive from FUtc, so they move together; a wall clock changed
  // on its own cannot be simulated here.
  void Avancer(std::int64_t AMillisecondes) { FUtc += AMillisecondes; }

  // Only differences between ticks mean anything: a Banc started at local midnight begins at
  // -3600000 + 5000 = -3595000.
  std::int64_t TickCount() override { return FUtc - Jour + 5000; }
  std::int64_t MaintenantUtc() override { return FUtc; }
  std::int64_t UtcVersLocal(std::int64_t A) override { return A + Decalage; }
  std::int64_t LocalVersUtc(std::int64_t A) override { return A - Decalage; }

  // A whole number of days, so a local time modulo JOUR is exactly the ALocal given to the
  // constructor.
  static constexpr std::int64_t Jour = 154315 * JOUR;
  static constexpr std::int64_t Decalage = HEURE;

private:
  std::int64_t FUtc;
};

class TAbonneEnregistreur : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
  KV_CLASSE(TAbonneEnregistreur, TObjetInterfacable)
  KV_INTERFACES(IAbonneClientSvcMaj)
  TAbonneEnregistreur() : TObjetInterfacable(true) {}
  std::vector<std::string> Recus;
  void SurArretPourMaj() override { Recus.push_back("arrêt"); }
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion& AVersion,
                        std::int32_t ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj ANatureDelai) override
  {
    Recus.push_back(std::string(ANatureDelai == ndmDelaiLong ? "long " : "court ") + AVersion.EnChaine() + " " +
                    std::to_string(ANbSecondesAvantMaj));
  }
  void SurMajAnnulee() override { Recus.push_back("annulée"); }
};

// The order of members matters: the notifier is built from the clock and the subscriber, so it
// comes last, and being destroyed first it never outlives them.
struct Banc
{
  TRef<THorlogeFactice> horloge;
  TRef<TAbonneEnregistreur> abonne = NouveauRef<TAbonneEnregistreur>();
  std::unique_ptr<TNotificateurMajProgrammee> notificateur;
  explicit Banc(std::int64_t ALocal)
      : horloge(NouveauRef<THorlogeFactice>(ALocal)),
        notificateur(std::make_unique<TNotificateurMajProgrammee>(abonne.get(), horloge.get()))
  {
  }
  // The application's idle run drives the checks.
  std::vector<std::string> Verifier()
  {
    abonne->Recus.clear();
    TServicesApplication::Invoquer(dsiIdle);
    return abonne->Recus;
  }
  // AHeure counts minutes from local midnight: 60 is 01:00 and 9 * 60 + 30 is 09:30.
  void Programmer(std::int32_t AHeure, TypeVersion AVersion = {5, 2, 0, 7})
  {
    notificateur->SetProchaineMaj(PKV_MIRELTO, GAI_Zororo, AVersion, AHeure);
  }
  // The seconds left, or -99999 when nothing is told.
  std::int32_t Secondes(TypeNatureDelaiAvantMaj* AEtape = nullptr, TypeVersion* AVersion = nullptr)
  {
    TypeProduitKovalin p;
    TypeGenreApplicationKovalin g;
    // Starts non-empty, so that finding it empty after a refusal proves that the notifier reset
    // it.
    TypeVersion v{9};
    std::int32_t s = -99999;
    TypeNatureDelaiAvantMaj e;
    if (!notificateur->MajProgrammee(p, g, v, s, e))
    {
      EXPECT_EQ(v, TypeVersion()) << "the version is emptied";
      return -99999;
    }
    EXPECT_EQ(p, PKV_MIRELTO);
    EXPECT_EQ(g, GAI_Zororo);
    if (AEtape) *AEtape = e;
    if (AVersion) *AVersion = v;
    return s;
  }
};
using Recus = std::vector<std::string>;
}  // namespace

KV_CLASSE_IMPL(THorlogeFactice)
KV_CLASSE_IMPL(TAbonneEnregistreur)

TEST(NotificateurMajProgrammee, UneMinuteMoinsTrenteSecondes)
{
  Banc b(HEURE - 30000);  // 00:59:30 local
  EXPECT_EQ(b.Verifier(), Recus{});
  b.Programmer(60);
  TypeNatureDelaiAvantMaj e;
  EXPECT_EQ(b.Secondes(&e), 30);
  EXPECT_EQ(e, ndmDelaiCourt);
  EXPECT_EQ(b.Verifier(), Recus{"court 5.2.0.7 30"});
  b.horloge->Avancer(400);
  EXPECT_EQ(b.Secondes(), 29) << "truncated toward zero";
  EXPECT_EQ(b.Verifier(), Recus{}) << "announced once";
  // The due time is now 30.4 seconds past, still within the grace period, so no withdrawal is due
  // either.
  b.horloge->Avancer(60000);
  EXPECT_EQ(b.Verifier(), Recus{}) << "the long step is never announced for it";
}

TEST(NotificateurMajProgrammee, AlHeureExacteCEstDemain)
{
  Banc b(HEURE);  // 01:00:00 local
  b.Programmer(60);
  EXPECT_EQ(b.Secondes(), -99999) << "a day away: no step yet";
  b.horloge->Avancer(JOUR - TNotificateurMajProgrammee::DelaiLong);
  TypeNatureDelaiAvantMaj e;
  EXPECT_EQ(b.Secondes(&e), 7200) << "the due time is tomorrow's 01:00";
  EXPECT_EQ(e, ndmDelaiLong) << "7200000 ms left falls in the long step";
  b.horloge->Avancer(TNotificateurMajProgrammee::DelaiLong - TNotificateurMajProgrammee::DelaiCourt);
  EXPECT_EQ(b.Secondes(&e), 300);
  EXPECT_EQ(e, ndmDelaiCourt) << "300000 ms left falls in the short step";
}

TEST(NotificateurMajProgrammee, MemeHeureAutreVersion)
{
  Banc b(0);  // midnight; 01:00 is an hour away
  b.Programmer(60);
  EXPECT_EQ(b.Verifier(), Recus{"long 5.2.0.7 3600"});
  b.horloge->Avancer(1000);
  // The same minute with another version replaces the version only: 3600 seconds less the one
  // elapsed leaves 3599.
  b.Programmer(60, {5, 3});
  TypeVersion v;
  EXPECT_EQ(b.Secondes(nullptr, &v), 3599) << "the due time stays";
  EXPECT_EQ(v, (TypeVersion{5, 3}));
  EXPECT_EQ(b.Verifier(), Recus{}) << "the long step stays announced";
}

TEST(NotificateurMajProgrammee, AutreHeureApresLAnnonceLongue)
{
  Banc b(0);
  b.Programmer(60);
  EXPECT_EQ(b.Verifier(), Recus{"long 5.2.0.7 3600"});
  // Moves the update from 01:00 to 10:00, beyond the two hours of the long step, so the
  // announcement already made has to be withdrawn.
  b.Programmer(600);
  EXPECT_EQ(b.Verifier(), Recus{"annulée"});
  EXPECT_EQ(b.Verifier(), Recus{});
  b.horloge->Avancer(8 * HEURE);
  EXPECT_EQ(b.Verifier(), Recus{"long 5.2.0.7 7200"}) << "the new schedule is announced afresh";

  // A new minute already within a step: its announcement replaces the withdrawal.
  b.Programmer(9 * 60 + 30);
  EXPECT_EQ(b.Verifier(), Recus{"long 5.2.0.7 5400"});
  EXPECT_EQ(b.Verifier(), Recus{});
}

TEST(NotificateurMajProgrammee, GraceApresLHeure)
{
  Banc b(HEURE - 60000);
  b.Programmer(60);
  EXPECT_EQ(b.Verifier(), Recus{"court 5.2.0.7 60"});
  b.horloge->Avancer(60000 + 120000);
  TypeNatureDelaiAvantMaj e;
  EXPECT_EQ(b.Secondes(&e), -120);
  EXPECT_EQ(e, ndmDelaiCourt);
  // Three minutes past the hour the schedule lapses, whereas at two it still answered -120: the
  // limit lies between the two.
  b.horloge->Avancer(60000);
  EXPECT_EQ(b.Secondes(), -99999);
  EXPECT_EQ(b.Verifier(), Recus{"annulée"});
  EXPECT_EQ(b.Verifier(), Recus{}) << "withdrawn once";
  EXPECT_EQ(b.Secondes(), -99999);
}

TEST(NotificateurMajProgrammee, AnnulationSansAnnonceNeDitRien)
{
  Banc b(0);
  b.Programmer(600);  // ten hours away
  EXPECT_EQ(b.Verifier(), Recus{});
  b.notificateur->AnnulerMaj();
  EXPECT_EQ(b.Verifier(), Recus{});
  EXPECT_EQ(b.Secondes(), -99999);

  b.Programmer(60);
  EXPECT_EQ(b.Verifier(), Recus{"long 5.2.0.7 3600"});
  // An idle service left registered would call into a destroyed notifier at the next run.
  b.notificateur.reset();
  EXPECT_EQ(b.Verifier(), Recus{}) << "the idle service went with the notifier";
}
}  // namespace notificateur_maj_programmee_test

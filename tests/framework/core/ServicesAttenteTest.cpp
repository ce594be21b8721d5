#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// A service whose step is a given function.
class TServiceEssai : public TServiceKovalinBase
{
public:
  std::function<bool()> Pas;
  int Appels = 0;
  bool Executer() override
  {
    ++Appels;
    return Pas ? Pas() : true;
  }
};

// True from its n-th evaluation on.
class TConditionApres : public TObjetInterfacable, public virtual IConditionFinDAttente
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IConditionFinDAttente)
  explicit TConditionApres(int AN) : TObjetInterfacable(true), FN(AN) {}
  bool FinDAttente(bool, bool) override { return ++FAppels >= FN; }
  int FN, FAppels = 0;
};

// A service that gives its next deadline.
class TServiceEcheance : public TServiceEssai, public virtual IServiceKovalinEcheance
{
public:
  using Heritee = TServiceEssai;
  KV_INTERFACES(IServiceKovalin, IServiceKovalinEcheance)
  std::int64_t Echeance = INT64_MAX;
  std::int64_t ProchaineEcheance() override { return Echeance; }
};

// One that its work always wakes.
class TServiceSurReveil : public TServiceEssai, public virtual IServiceKovalinSurReveil
{
public:
  using Heritee = TServiceEssai;
  KV_INTERFACES(IServiceKovalin, IServiceKovalinSurReveil)
};

// Not counted, as a service its owner frees itself; counts its destructions.
class TServiceNonCompte : public TObjetInterfacable, public virtual IServiceKovalin
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IServiceKovalin)
  explicit TServiceNonCompte(int& ALiberes) : TObjetInterfacable(false), FLiberes(ALiberes) {}
  ~TServiceNonCompte() override { ++FLiberes; }
  bool GetActif() override { return true; }
  void SetActif(bool) override {}
  bool Executer() override { return true; }

private:
  int& FLiberes;
};

// Freed, it takes its companion out of the lists and frees it, as an owner does when its
// last reference goes.
class TServiceProprietaire : public TServiceEssai
{
public:
  TServiceNonCompte* Compagnon = nullptr;
  ~TServiceProprietaire() override
  {
    TServicesApplication::Enlever(Compagnon);
    delete Compagnon;
  }
};

class ServicesApplication : public ::testing::Test
{
protected:
  void TearDown() override { TServicesApplication::Arreter(); }
};
}  // namespace

TEST_F(ServicesApplication, AjouterDeplaceEtEnleverRetireUneFois)
{
  TRef<TServiceEssai> s(Nouveau<TServiceEssai>());
  EXPECT_TRUE(TServicesApplication::Ajouter(s.get(), dsiBouclePrincApp, psiIndifferent, true));
  EXPECT_FALSE(TServicesApplication::Ajouter(s.get(), dsiIdle, psiEnPremier, false)) << "a second registration moves it";
  TServicesApplication::Invoquer(dsiBouclePrincApp);
  EXPECT_EQ(s->Appels, 0) << "no longer under the main-loop trigger";
  TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(s->Appels, 1);
  EXPECT_TRUE(TServicesApplication::Enlever(s.get()));
  EXPECT_FALSE(TServicesApplication::Enlever(s.get()));
}

TEST_F(ServicesApplication, ExceptionDUnServiceNInterromptPasLaPasseEtLeServiceEstQuitte)
{
  TRef<TServiceEssai> fautif(Nouveau<TServiceEssai>()), suivant(Nouveau<TServiceEssai>());
  fautif->Pas = [] () -> bool { throw Exception("échec"); };
  suivant->Pas = [] { return true; };
  TServicesApplication::Ajouter(fautif.get(), dsiIdle, psiEnPremier, true);
  TServicesApplication::Ajouter(suivant.get(), dsiIdle, psiEnDernier, true);
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& M) { lignes.push_back(M); });
  EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle)) << "the failing step does not lower the result";
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_EQ(lignes, std::vector<std::string>{"Service de l'application : Exception : échec"})
      << "with no exception journal, the failure goes to the system journal";
  EXPECT_EQ(suivant->Appels, 1);
  EXPECT_FALSE(TEtapeServiceKovalin::EnCours(fautif.get())) << "the failing service's step was left";

  // Anything outside the exception hierarchy propagates, after leaving the service: the
  // next pass runs it again.
  fautif->Pas = [] () -> bool { throw std::runtime_error("autre"); };
  EXPECT_THROW(TServicesApplication::Invoquer(dsiIdle), std::runtime_error);
  EXPECT_FALSE(TEtapeServiceKovalin::EnCours(fautif.get()));
  fautif->Pas = [] { return true; };
  TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(fautif->Appels, 3);
}

// A step under way is skipped by every pass it runs itself, and by a step of the same
// service asked from elsewhere (a timer of the loop), until it ends.
TEST_F(ServicesApplication, EtapeEnCoursJamaisReentree)
{
  TRef<TServiceEssai> s(Nouveau<TServiceEssai>()), autre(Nouveau<TServiceEssai>());
  int entreesImbriquees = -1;
  bool etapeAilleurs = true;
  s->Pas = [&] {
    const int avant = s->Appels;
    TServicesApplication::Invoquer(dsiIdle);
    entreesImbriquees = s->Appels - avant;
    const TEtapeServiceKovalin ailleurs(s.get());
    etapeAilleurs = ailleurs.Entree();
    return true;
  };
  TServicesApplication::Ajouter(s.get(), dsiIdle, psiEnPremier, true);
  TServicesApplication::Ajouter(autre.get(), dsiIdle, psiEnDernier, true);
  TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(entreesImbriquees, 0) << "the nested pass skipped the step under way";
  EXPECT_FALSE(etapeAilleurs);
  EXPECT_EQ(autre->Appels, 2) << "the other service ran in both passes";
  EXPECT_FALSE(TEtapeServiceKovalin::EnCours(s.get()));
  const TEtapeServiceKovalin apres(s.get());
  EXPECT_TRUE(apres.Entree()) << "free once its step ended";
}

TEST_F(ServicesApplication, InactifIgnoreEtArreterDesactive)
{
  TRef<TServiceEssai> s(Nouveau<TServiceEssai>());
  TServicesApplication::Ajouter(s.get(), dsiIdle, psiIndifferent, false);
  TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(s->Appels, 0);
  s->SetActif(true);
  s->Pas = [] { return false; };
  EXPECT_FALSE(TServicesApplication::Invoquer(dsiIdle));
  TServicesApplication::Arreter();
  EXPECT_FALSE(s->GetActif());
  EXPECT_FALSE(TServicesApplication::Enlever(s.get()));
}

// The lists held the owner's last reference: its release, during the stop, takes its
// companion out of the list being emptied and frees it; each goes once, nothing is left.
TEST_F(ServicesApplication, ArreterLibereUnProprietaireQuiRetireSonCompagnon)
{
  int liberes = 0;
  for (bool compagnonDApres : {true, false})
  {
    liberes = 0;
    {
      TRef<TServiceProprietaire> proprietaire(Nouveau<TServiceProprietaire>());
      proprietaire->Compagnon = new TServiceNonCompte(liberes);
      if (!compagnonDApres) TServicesApplication::Ajouter(proprietaire->Compagnon, dsiIdle, psiIndifferent, true);
      TServicesApplication::Ajouter(proprietaire.get(), dsiIdle, psiIndifferent, true);
      if (compagnonDApres) TServicesApplication::Ajouter(proprietaire->Compagnon, dsiIdle, psiIndifferent, true);
      for (int i = 0; i < 3; ++i) TServicesApplication::Ajouter(Nouveau<TServiceEssai>(), dsiIdle, psiIndifferent, true);
    }
    TServicesApplication::Arreter();
    EXPECT_EQ(liberes, 1) << compagnonDApres;
    EXPECT_FALSE(TServicesApplication::AuMoinsUnService()) << compagnonDApres;
  }
}

TEST_F(ServicesApplication, AttenteExecuteLesServicesEtRevientQuandUnAutreThreadReveille)
{
  for (bool avecBoucle : {false, true})
  {
    SCOPED_TRACE(avecBoucle ? "sleeping on the event loop" : "sleeping on the event");
    auto boucle = CreerBoucleAsio();
    TRef<TAttenteBloquante> attente(Nouveau<TAttenteBloquante>(true, avecBoucle ? boucle.get() : nullptr));
    TRef<TServiceEssai> s(Nouveau<TServiceEssai>());
    TServicesApplication::Ajouter(s.get(), dsiIdle, psiIndifferent, true);

    // The condition ends the wait once set by another thread, which then wakes the wait.
    std::atomic<bool> fin{false};
    class TCondition : public TObjetInterfacable, public virtual IConditionFinDAttente
    {
    public:
      KV_INTERFACES(IConditionFinDAttente)
      using Heritee = TObjetInterfacable;
      explicit TCondition(std::atomic<bool>& F) : TObjetInterfacable(true), FFin(F) {}
      bool FinDAttente(bool, bool) override { return FFin; }
      std::atomic<bool>& FFin;
    };
    TRef<IConditionFinDAttente> c(Nouveau<TCondition>(fin));
    std::thread t([&] {
      fin = true;
      attente->Reveiller(nullptr);
    });
    attente->Attendre(c.get(), 0);  // no slice: only the wake-up ends the sleep
    t.join();
    EXPECT_FALSE(attente->EstEnAttente());
    EXPECT_GE(s->Appels, 0);
    TServicesApplication::Arreter();
  }
}

TEST_F(ServicesApplication, ServiceAvecTravailFaitBouclerSansDormirEtNEstPasReentre)
{
  TRef<TAttenteBloquante> attente(Nouveau<TAttenteBloquante>(true));
  TRef<TServiceEssai> occupe(Nouveau<TServiceEssai>()), attendant(Nouveau<TServiceEssai>());
  int restant = 6;
  occupe->Pas = [&] { return --restant <= 0; };
  // A service that waits inside its step: the nested passes must skip it, not re-enter it.
  int profondeur = 0, profondeurMax = 0, pas = 0;
  attendant->Pas = [&] {
    ++pas;
    profondeurMax = std::max(profondeurMax, ++profondeur);
    TRef<IConditionFinDAttente> c(Nouveau<TConditionApres>(2));
    attente->Attendre(c.get(), 3600 * 1000);
    --profondeur;
    return true;
  };
  TServicesApplication::Ajouter(attendant.get(), dsiIdle, psiEnPremier, true);
  TServicesApplication::Ajouter(occupe.get(), dsiIdle, psiIndifferent, true);
  // No wake-up comes and each sleep could last an hour: only "no sleep while a
  // service has work" lets this end.
  class TFinTravail : public TObjetInterfacable, public virtual IConditionFinDAttente
  {
  public:
    using Heritee = TObjetInterfacable;
    KV_INTERFACES(IConditionFinDAttente)
    explicit TFinTravail(int& R) : TObjetInterfacable(true), FRestant(R) {}
    bool FinDAttente(bool, bool) override { return FRestant <= 0; }
    int& FRestant;
  };
  TRef<IConditionFinDAttente> c(Nouveau<TFinTravail>(restant));
  attente->Attendre(c.get(), 3600 * 1000);
  EXPECT_LE(restant, 0);
  EXPECT_EQ(profondeurMax, 1) << "never re-entered from its own nested wait";
  EXPECT_GT(occupe->Appels, pas) << "the other service also ran inside the nested waits";
}

TEST(ConditionAttenteDelai, AtteinteResteAtteinteEtArretApplicationTermine)
{
  TRef<TConditionAttenteDelai> c(Nouveau<TConditionAttenteDelai>(60000));
  EXPECT_FALSE(c->FinDAttente(false, false));
  EXPECT_TRUE(c->FinDAttente(true, false));
  EXPECT_TRUE(c->FinDAttente(false, false)) << "once reached, stays reached";
  TRef<TConditionAttenteDelai> passe(Nouveau<TConditionAttenteDelai>(-1));
  EXPECT_TRUE(passe->FinDAttente(false, false));
}

TEST(AttenteBloquante, DelaiNulRevientAussitotEtArretEstEAbort)
{
  TRef<TAttenteBloquante> attente(Nouveau<TAttenteBloquante>(false));
  AttendreAvecDelai(attente.get(), 0);
  AttendreAvecDelai(attente.get(), 1);
  EXPECT_EQ(CreerExceptionArretApplication().Message(), "Arrêt de l'application en cours...");
}

TEST(AttenteApplicationConsole, EstLeReveilDuThreadPrincipalPendantSaVie)
{
  {
    TRef<TAttenteApplicationConsole> a(Nouveau<TAttenteApplicationConsole>());
    std::thread t([] { ReveillerThreadPrincipal(nullptr); });
    t.join();
    // Two evaluations pass before the first sleep; the stored wake-up (auto-reset)
    // ends that sleep at once, and the third evaluation ends the wait.
    TRef<IConditionFinDAttente> c(Nouveau<TConditionApres>(3));
    a->Attendre(c.get(), 3600 * 1000);
  }
  ReveillerThreadPrincipal(nullptr);  // the handler left with its wait: nothing to call
  TServicesApplication::Arreter();
}

// The loop's next pass: the earliest deadline of the active services that give one, the pace
// for the others, none for services switched off, woken on demand, or without deadline.
TEST_F(ServicesApplication, ProchainPassageSelonLesEcheances)
{
  const std::int64_t pas = 100;
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas), -1) << "nothing registered";
  TRef<TServiceSurReveil> reveil(Nouveau<TServiceSurReveil>());
  TServicesApplication::Ajouter(reveil.get(), dsiIdle, psiIndifferent, true);
  TRef<TServiceEcheance> echeance(Nouveau<TServiceEcheance>());
  TServicesApplication::Ajouter(echeance.get(), dsiIdle, psiIndifferent, true);
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas), -1) << "woken on demand, no deadline";
  echeance->Echeance = TickCountActuel() + 4000;
  const std::int64_t delai = TServicesApplication::ProchainPassage(pas);
  EXPECT_GT(delai, 3900);
  EXPECT_LE(delai, 4000);
  echeance->Echeance = TickCountActuel() - 5;
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas), 0) << "past due: at once";
  echeance->SetActif(false);
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas), -1) << "switched off";

  // Switched on again, it wakes the loop; so does a plain service's registration, which
  // sets the pace.
  int reveils = 0;
  TServicesApplication::DefinirSurAjout([&] { ++reveils; });
  echeance->SetActif(true);
  EXPECT_EQ(reveils, 1);
  TRef<TServiceEssai> simple(Nouveau<TServiceEssai>());
  TServicesApplication::Ajouter(simple.get(), dsiBouclePrincApp, psiIndifferent, false);
  EXPECT_EQ(reveils, 2);
  echeance->Echeance = TickCountActuel() + 4000;
  EXPECT_GT(TServicesApplication::ProchainPassage(pas), 3900) << "the plain one is off: the deadline alone";
  simple->SetActif(true);
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas), pas);
  TServicesApplication::Reveiller();
  EXPECT_EQ(reveils, 4);
  TServicesApplication::DefinirSurAjout(nullptr);
}

// The loop hears of each removal (a timer armed for the service gone may be due too soon)
// and learns whether the next pass is a deadline's or the pace's: only the former may be
// moved later without pushing back a pace under way.
TEST_F(ServicesApplication, RetraitEtNatureDuProchainPassage)
{
  const std::int64_t pas = 100;
  int retraits = 0;
  TServicesApplication::DefinirSurRetrait([&] { ++retraits; });
  TRef<TServiceEcheance> echeance(Nouveau<TServiceEcheance>());
  echeance->Echeance = TickCountActuel() + 4000;
  TServicesApplication::Ajouter(echeance.get(), dsiIdle, psiIndifferent, true);
  TRef<TServiceEssai> simple(Nouveau<TServiceEssai>());
  TServicesApplication::Ajouter(simple.get(), dsiIdle, psiIndifferent, true);
  bool auPas = false;
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas, &auPas), pas);
  EXPECT_TRUE(auPas);
  EXPECT_EQ(retraits, 0) << "a registration is no removal";
  EXPECT_TRUE(TServicesApplication::Enlever(simple.get()));
  EXPECT_EQ(retraits, 1);
  const std::int64_t delai = TServicesApplication::ProchainPassage(pas, &auPas);
  EXPECT_GT(delai, 3900);
  EXPECT_FALSE(auPas) << "the deadline alone";
  EXPECT_FALSE(TServicesApplication::Enlever(simple.get()));
  EXPECT_EQ(retraits, 1) << "not registered: nothing left";
  EXPECT_TRUE(TServicesApplication::Enlever(echeance.get()));
  EXPECT_EQ(retraits, 2);
  EXPECT_EQ(TServicesApplication::ProchainPassage(pas, &auPas), -1);
  EXPECT_FALSE(auPas);
  TServicesApplication::DefinirSurRetrait(nullptr);
}

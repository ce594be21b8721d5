#include "framework/application/ApplicationKovalinBoucle.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/core/Dates.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/ReveilThread.h"
#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TApplicationKovalinBoucle)

namespace
{
// The pace of the idle services that give no deadline of their own.
constexpr std::int64_t INTERVALLE_SERVICES_MS = 100;

// A secondary thread's wake-up of the main thread: the services' timer computed again on
// the loop. Detached before the loop goes.
class TReveilServicesApplication : public TObjetInterfacable, public virtual IReveilThread
{
  KV_INTERFACES(IReveilThread)
public:
  using Heritee = TObjetInterfacable;
  explicit TReveilServicesApplication(IBoucleEvenements* ABoucle) : TObjetInterfacable(true), FBoucle(ABoucle) {}
  void Reveiller(TObject*) override
  {
    const std::lock_guard<std::mutex> garde(FVerrou);
    if (FBoucle && !FBoucle->EstArretee()) FBoucle->Poster([] { TServicesApplication::Reveiller(); });
  }
  void Detacher()
  {
    const std::lock_guard<std::mutex> garde(FVerrou);
    FBoucle = nullptr;
  }

private:
  std::mutex FVerrou;
  IBoucleEvenements* FBoucle;
};

// Without a message handler (a headless program, or one that failed before
// registering it) the text goes to the standard error, never nowhere.
void Montrer(const std::string& AMessage, bool AErreur)
{
  if (!TSingletonDictionnaireExtensions::Connait(IPileGestionMessageSimple::IID))
  {
    std::fprintf(stderr, "%s\n", AMessage.c_str());
    std::fflush(stderr);
  }
  else if (AErreur)
    SignalerErreurSimpleSansTitre(AMessage);
  else
    SignalerMessageSimple(AMessage, std::string());
}
}  // namespace

void TApplicationKovalinBoucle::Initialiser()
{
  TApplicationKovalin::Initialiser();
  AppliquerFormatDateCourte();
  ExecuterInitialisationPlateforme();
  TRef<IAttente> attente(NouveauRef<TAttenteBoucleApplication>(BouclePrincipale()));
  AjouterExtension(IAttente::IID, attente);
}

void TApplicationKovalinBoucle::TraiterMessageApplication(std::uint32_t& AMessage, bool& AGere)
{
  if (AMessage == 22)
    AGere = true;
  else if (AMessage == 26)
    AppliquerFormatDateCourte();
}

void TApplicationKovalinBoucle::Executer()
{
  IBoucleEvenements* boucle = BouclePrincipale();
  bool demarre = false;
  try
  {
    Demarrer();
    demarre = true;
  }
  catch (const EAbort&)
  {
  }
  catch (const Exception& e)
  {
    if (!e.Message().empty()) SignalerEchecDemarrage(e.Message());
    // A program that could not start must not end with the status of success.
    DefinirCodeSortieApplication(2);
  }
  if (demarre && boucle)
  {
    // The services run when one of them has work: at the earliest deadline the active ones
    // give, at a pace only for those that give none, at once when one is woken (registered,
    // switched on, work posted; a thread wakes the main thread). A program at rest sleeps.
    std::uint64_t minuterie = 0;
    std::int64_t echeanceMinuterie = INT64_MAX;
    bool enPassage = false;
    std::function<void(bool)> armer;
    const auto passer = [&] {
      if (minuterie != 0) boucle->AnnulerMinuterie(std::exchange(minuterie, 0));
      echeanceMinuterie = INT64_MAX;
      enPassage = true;
      struct TFin
      {
        bool& EnPassage;
        ~TFin() { EnPassage = false; }
      } fin{enPassage};
      TServicesApplication::Invoquer(dsiIdle);
      TServicesApplication::Invoquer(dsiBouclePrincApp);
    };
    // ARetrait: a service left. When every one left gives its deadline, a timer due sooner
    // (armed for the one that left, a call's wait at the pace) moves to the next deadline
    // instead of waking the program for nothing; at the pace it stands, so that a pace
    // started is never pushed back.
    armer = [&](bool ARetrait) {
      // Within a pass, the pass's end computes the timer.
      if (enPassage) return;
      bool auPas = false;
      const std::int64_t delai = TServicesApplication::ProchainPassage(INTERVALLE_SERVICES_MS, &auPas);
      if (delai < 0)
      {
        if (minuterie != 0) boucle->AnnulerMinuterie(std::exchange(minuterie, 0));
        echeanceMinuterie = INT64_MAX;
        return;
      }
      const std::int64_t echeance = TickCountActuel() + delai;
      // A timer due sooner already stands.
      if (minuterie != 0 && (echeanceMinuterie == echeance || (echeanceMinuterie < echeance && (auPas || !ARetrait)))) return;
      if (minuterie != 0) boucle->AnnulerMinuterie(std::exchange(minuterie, 0));
      echeanceMinuterie = echeance;
      minuterie = boucle->ProgrammerMinuterie(delai, [&] {
        try
        {
          passer();
        }
        catch (...)
        {
          armer(false);
          throw;
        }
        armer(false);
      });
    };
    auto reveil = NouveauRef<TReveilServicesApplication>(boucle);
    DefinirReveilThreadPrincipal(reveil.get());
    armer(false);
    TServicesApplication::DefinirSurAjout([&] { armer(false); });
    TServicesApplication::DefinirSurRetrait([&] { armer(true); });
    auto desarmer = [&] {
      RetirerReveilThreadPrincipal(reveil.get());
      reveil->Detacher();
      TServicesApplication::DefinirSurAjout(nullptr);
      TServicesApplication::DefinirSurRetrait(nullptr);
      if (minuterie != 0) boucle->AnnulerMinuterie(std::exchange(minuterie, 0));
    };
    try
    {
      // A task's exception goes to the program's handler when it has one, and the loop
      // goes on; without one it ends the run.
      for (;;)
      {
        try
        {
          boucle->Executer();
          break;
        }
        catch (const Exception& e)
        {
          if (!ExisteGestionnaireExceptionApplication()) throw;
          GererExceptionApplication(this, e, "Boucle principale");
        }
      }
    }
    catch (...)
    {
      desarmer();
      Arreter();
      throw;
    }
    desarmer();
    SurArretBoucleMessages();
    // One last round, as if the application were already terminated.
    TServicesApplication::Invoquer(dsiBouclePrincApp);
  }
  Arreter();
}

void TApplicationKovalinBoucle::Arreter() { TServicesApplication::Arreter(); }

void TApplicationKovalinBoucle::SignalerEchecDemarrage(const std::string& AMessage) { Montrer(AMessage, true); }

void TApplicationKovalinBoucle::Finaliser()
{
  SupprimerExtension(IAttente::IID);
  TApplicationKovalin::Finaliser();
}

// A failed build or run must not end with the status of success.
void TApplicationKovalinBoucle::SignalerErreurInitialisation(TClass, const std::string& AMessage)
{
  if (!AMessage.empty()) Montrer(AMessage, false);
  DefinirCodeSortieApplication(1);
}

void TApplicationKovalinBoucle::SignalerErreurExecution(TClass, const std::string& AMessage)
{
  if (!AMessage.empty()) Montrer(AMessage, false);
  DefinirCodeSortieApplication(2);
}

void TApplicationKovalinBoucle::SignalerErreurFinalisation(TClass, const std::string&) {}

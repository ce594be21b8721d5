#include "framework/application/ApplicationKovalinVcl.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "framework/application/AttenteApplicationVcl.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TApplicationKovalinVcl)

namespace
{
// The idle services run between the loop's tasks at this pace.
constexpr std::int64_t INTERVALLE_SERVICES_MS = 100;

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

void TApplicationKovalinVcl::Initialiser()
{
  TApplicationKovalin::Initialiser();
  AppliquerFormatDateCourte();
  ExecuterInitialisationPlateforme();
  TRef<IAttente> attente(NouveauRef<TAttenteApplicationVcl>(BouclePrincipale()));
  AjouterExtension(IAttente::IID, attente);
}

void TApplicationKovalinVcl::TraiterMessageApplication(std::uint32_t& AMessage, bool& AGere)
{
  if (AMessage == 22)
    AGere = true;
  else if (AMessage == 26)
    AppliquerFormatDateCourte();
}

void TApplicationKovalinVcl::Executer()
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
    // The services' pace runs only while a service is registered: a program at rest
    // must not wake ten times a second for nothing.
    std::uint64_t minuterie = 0;
    std::function<void()> armer;
    armer = [&] {
      if (minuterie != 0) return;
      minuterie = boucle->ProgrammerMinuterie(INTERVALLE_SERVICES_MS, [&] {
        TServicesApplication::Invoquer(dsiIdle);
        TServicesApplication::Invoquer(dsiBouclePrincApp);
        if (!TServicesApplication::AuMoinsUnService() && minuterie != 0)
        {
          boucle->AnnulerMinuterie(std::exchange(minuterie, 0));
        }
      });
    };
    if (TServicesApplication::AuMoinsUnService()) armer();
    TServicesApplication::DefinirSurAjout(armer);
    auto desarmer = [&] {
      TServicesApplication::DefinirSurAjout(nullptr);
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

void TApplicationKovalinVcl::Arreter() { TServicesApplication::Arreter(); }

void TApplicationKovalinVcl::SignalerEchecDemarrage(const std::string& AMessage) { Montrer(AMessage, true); }

void TApplicationKovalinVcl::Finaliser()
{
  SupprimerExtension(IAttente::IID);
  TApplicationKovalin::Finaliser();
}

// A failed build or run must not end with the status of success.
void TApplicationKovalinVcl::SignalerErreurInitialisation(TClass, const std::string& AMessage)
{
  if (!AMessage.empty()) Montrer(AMessage, false);
  DefinirCodeSortieApplication(1);
}

void TApplicationKovalinVcl::SignalerErreurExecution(TClass, const std::string& AMessage)
{
  if (!AMessage.empty()) Montrer(AMessage, false);
  DefinirCodeSortieApplication(2);
}

void TApplicationKovalinVcl::SignalerErreurFinalisation(TClass, const std::string&) {}

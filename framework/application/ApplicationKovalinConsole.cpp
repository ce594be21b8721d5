/*
 * Adds to the base phases a wait object tied to the main event loop, registered during the build
 * and withdrawn first at the finish. Failures of the three phases pass through one helper that
 * prints the line and sets status 1, 2 or 3.
 */
#include "framework/application/ApplicationKovalinConsole.h"

#include <cstdio>

#include "framework/application/InitialisationPlateforme.h"
#include "framework/core/AttenteBloquante.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TApplicationKovalinConsole)

namespace
{
void Signaler(const char* APrefixe, TClass AClasse, const std::string& AMessage, int ACode)
{
  // A null class prints empty brackets, as in "Échec - [] text".
  std::printf("%s[%s] %s\n", APrefixe, AClasse ? AClasse->Nom : "", AMessage.c_str());
  std::fflush(stdout);
  DefinirCodeSortieApplication(ACode);
}
}  // namespace

void TApplicationKovalinConsole::Initialiser()
{
  TApplicationKovalin::Initialiser();
  TRef<IAttente> attente(NouveauRef<TAttenteApplicationConsole>(BouclePrincipale()));
  AjouterExtension(IAttente::IID, attente);
  // Comes after the registration, so code run here can already find IAttente.
  ExecuterInitialisationPlateforme();
}

void TApplicationKovalinConsole::Finaliser()
{
  SupprimerExtension(IAttente::IID);
  TApplicationKovalin::Finaliser();
}

void TApplicationKovalinConsole::SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage)
{
  Signaler("Échec à l'initialisation - ", AClasse, AMessage, 1);
}

void TApplicationKovalinConsole::SignalerErreurExecution(TClass AClasse, const std::string& AMessage)
{
  Signaler("Échec - ", AClasse, AMessage, 2);
}

void TApplicationKovalinConsole::SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage)
{
  // After a failed run, a failed finish changes the status from 2 to 3.
  Signaler("Échec à la finalisation - ", AClasse, AMessage, 3);
}

// Running as a system service. The switch "svc" runs the program in the foreground
// under systemd (Type=notify): the service reports READY, STOPPING and its STATUS
// through the notification socket, and a stop request (SIGTERM) reaches the
// program's stop handler. Stop reasons become the process's exit codes. The
// notification socket is kept out of the environment of the programs it launches.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"
#include "framework/core/TypeInfo.h"

class IParametresServicesNT;

KV_RESOURCESTRING(ServiceNTKovalin_RS_EchecInitialisationThread, "Erreur d'initialisation du service.")
KV_RESOURCESTRING(ServiceNTKovalin_RS_RaisonMiseAJour, "arrêt pour une mise à jour")
KV_RESOURCESTRING(ServiceNTKovalin_RS_RaisonTropInstances, "trop de copies du programme lancées")
KV_RESOURCESTRING(ServiceNTKovalin_RS_RaisonMemeContexte, "un autre relais fonctionne sur le même dossier de données")
KV_RESOURCESTRING(ServiceNTKovalin_RS_FichierEssai_S, "selon le fichier d'essai du lancement %s")

KV_ENUM(TypeRaisonArretServiceNT, std::uint8_t, RA_NonSpecifiee, RA_MiseAJour, RA_TropInstancesLancees,
        RA_ServeurMemeContexteExecution)

// The service-specific code of a stop reason (0, 1000, 1001, 1002).
std::uint32_t CodeSpecifiqueRaisonArret(TypeRaisonArretServiceNT ARaison);
// The exit status that carries it (0, 10, 11, 12: exit statuses stop at 255), and back.
int CodeSortieRaisonArret(TypeRaisonArretServiceNT ARaison);
std::uint32_t CodeSpecifiqueDeCodeSortie(int ACodeSortie);

// Service states, as the service manager numbers them.
inline constexpr std::uint32_t SERVICE_STOPPED = 1;
inline constexpr std::uint32_t SERVICE_START_PENDING = 2;
inline constexpr std::uint32_t SERVICE_STOP_PENDING = 3;
inline constexpr std::uint32_t SERVICE_RUNNING = 4;

// Sends one notification to the service manager ($NOTIFY_SOCKET, a datagram
// socket, "@" for the abstract namespace), without waiting. False when there is none, its
// queue is full or it fails.
bool NotifierGestionnaireServices(const std::string& AMessage);
// Keeps $NOTIFY_SOCKET for the notifications and takes it out of the environment, so that
// no child program (systemctl, the PAC evaluator) speaks for the service; the watchdog's
// $WATCHDOG_USEC and $WATCHDOG_PID likewise. Called first thing, before any thread.
void RetenirSocketNotification();

class IBoucleEvenements;
// systemd's watchdog (WatchdogSec= of the unit): the interval it asked of this process, in
// milliseconds; 0 without one (or when $WATCHDOG_PID names another process).
std::int64_t IntervalleChienDeGarde();
// WATCHDOG=1 from a timer of ABoucle itself, at half the interval: the loop that hangs
// stops telling, and systemd ends and restarts the service. Not from a thread of its own,
// which would go on while the loop is stuck. The timer's identifier (0: no watchdog).
// The test hook "BloquerBoucleMs" of the section "ApresDemarrage" holds the loop that long
// once, a second after this call.
std::uint64_t DemarrerChienDeGarde(IBoucleEvenements& ABoucle);

class TSingletonServiceNTKovalin : public TClasseFinalisable
{
public:
  // Raises what the test hooks ask for, or "Erreur d'initialisation du service.".
  static void Demarrer(IParametresServicesNT* AParametresServiceNT, std::uint32_t AEstimationTempsArret);
  static bool EstLance();
  // READY, with AStatut as the state systemd shows ("En fonctionnement" by default).
  static void SetStatutDemarre(const std::string& AStatut = std::string());
  // What the running service is doing, as systemd shows it; nothing once stopping.
  static void SetStatutTexte(const std::string& AStatut);
  static void SetStatutArretEnCours(std::uint32_t AdwWaitHint);
  static void SignalerRaisonArret(TypeRaisonArretServiceNT ARaison);
  static TypeRaisonArretServiceNT RaisonArret();
  // Who asked for the coming stop ("demandé par le service de mise à jour (processus 4711, …)"),
  // said after its reason.
  static void SignalerDemandeurArret(const std::string& ADemandeur);
  // The stop reason in words, with who asked for it when known; empty without a reason.
  // What the standard error and systemd's status say of a stop for that reason.
  static std::string TexteRaisonArret();
  static void ResetParametresServiceNT();
  // The control handler: 1 stop, 5 shutdown, 15 pre-shutdown, 4 interrogate; 0 or 120 (not implemented).
  static std::uint32_t TraiterControle(std::uint32_t AControle);
  // The current state (0 before Demarrer).
  static std::uint32_t Etat();
  // Reports the stopped state and frees the service.
  static void Finaliser();
};

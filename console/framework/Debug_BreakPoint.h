// Developer aids while the console runs: a blocking box with buttons of its own
// captions, and the break-point dialog that can stop the program in an attached
// debugger. A box shows on the GUI thread; another thread that asks for one waits there
// for the answer. A debugger counts as attached when TracerPid is set; the break is SIGTRAP.
//
// While a box is open every other thread of the process is stopped, as a stop-the-world
// collector stops them: each thread of /proc/self/task gets a real-time signal (tgkill)
// whose handler waits on a word of its own (futex) until it is released. Left running:
// the caller, the GUI thread when the caller is another one (it shows the box), and the
// toolkit's threads the box needs to show itself and answer — Qt's X event reader
// ("QXcbEventQueue": xcb hands replies to the thread waiting for them through it), Qt's
// D-Bus thread and GLib's ("QDBusConnection", "gdbus", "gmain", "dconf worker"). A thread
// that blocks the signal, or does not take it within half a second (in the kernel on a
// disk), is not stopped. A call a stopped thread was in returns EINTR where the kernel does
// not restart it; the framework's waits retry on it.
// A stopped thread may hold a lock the box needs: the allocator's lock of its arena, a
// stdio lock, the mutex of the GUI thread's event queue. The box's thread therefore shows
// signs of life (a timer of the box's loop, every 100 ms); after DELAI_ABANDON_SUSPENSION_MS
// without one, a watchdog thread of ours — it takes no lock and allocates nothing — lets
// every stopped thread go and says so on standard error: the box then goes on with the
// others running, and never hangs. Under gdb, `handle SIG<n> nostop noprint pass` (the
// signal is SignalSuspensionThreads()) keeps the debugger from stopping at each thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Box kinds (low four bits) and icons (next four bits) of the flags.
inline constexpr std::uint32_t BOITE_OK = 0x0;
inline constexpr std::uint32_t BOITE_OK_ANNULER = 0x1;
inline constexpr std::uint32_t BOITE_ABANDONNER_REESSAYER_IGNORER = 0x2;
inline constexpr std::uint32_t BOITE_OUI_NON_ANNULER = 0x3;
inline constexpr std::uint32_t BOITE_OUI_NON = 0x4;
inline constexpr std::uint32_t BOITE_REESSAYER_ANNULER = 0x5;
inline constexpr std::uint32_t BOITE_ANNULER_RECOMMENCER_CONTINUER = 0x6;
inline constexpr std::uint32_t BOITE_ICONE_ARRET = 0x10;
inline constexpr std::uint32_t BOITE_ICONE_QUESTION = 0x20;
inline constexpr std::uint32_t BOITE_ICONE_ATTENTION = 0x30;
inline constexpr std::uint32_t BOITE_ICONE_INFORMATION = 0x40;

// Button identifiers, in the order of TypeNomsBoutons.
enum TypeIdBouton : std::int32_t {
  ID_BOUTON_AUCUN = 0, ID_BOUTON_OK = 1, ID_BOUTON_ANNULER, ID_BOUTON_ABANDONNER, ID_BOUTON_REESSAYER, ID_BOUTON_IGNORER,
  ID_BOUTON_OUI, ID_BOUTON_NON, ID_BOUTON_FERMER, ID_BOUTON_AIDE, ID_BOUTON_RECOMMENCER, ID_BOUTON_CONTINUER
};

// One caption per button identifier (1 to 11); an empty one keeps the usual caption.
struct TypeNomsBoutons
{
  std::array<std::string, 11> Noms;
  std::string& operator[](TypeIdBouton AId) { return Noms[static_cast<std::size_t>(AId) - 1]; }
  const std::string& operator[](TypeIdBouton AId) const { return Noms[static_cast<std::size_t>(AId) - 1]; }
};

class QMessageBox;

// The buttons of a box kind, left to right.
std::vector<TypeIdBouton> BoutonsBoite(std::uint32_t AFlags);
// The box itself, not shown: its buttons carry the captions (each button's "kvIdBouton"
// property is its identifier), Cancel answers Escape.
std::unique_ptr<QMessageBox> CreerBoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte,
                                                      std::uint32_t AFlags, const TypeNomsBoutons& ANoms);

// What the aids touch of the system, replaceable by tests (an empty member keeps the
// real one): the box, the debugger's presence, the break and the debugger's output.
struct TypeEnvironnementDebug
{
  std::function<std::int32_t(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                             const TypeNomsBoutons& ANoms)>
      Boite;
  std::function<bool()> DebuggerAttache;
  std::function<void()> Arreter;
  std::function<void(const std::string&)> SortieDebugger;
};
// Returns the environment it replaces.
TypeEnvironnementDebug DefinirEnvironnementDebug(TypeEnvironnementDebug AEnvironnement);

// Identifiers of the process's threads (/proc/self/task), the caller's left out unless asked.
std::vector<std::uint32_t> ListerThreadsProcessus(bool AInclureAppelant);
// Stops every thread of the process but those above and returns the stopped ones; empty
// when a suspension is already in force (a break-point box open) or nothing could be
// stopped.
std::vector<std::uint32_t> SuspendreAutresThreads();
// Lets each thread of the list go; the suspension ends when none of it remains stopped.
void ReprendreThreads(const std::vector<std::uint32_t>& AThreads);
// A sign of life of the thread that holds the suspension (the box's loop gives one every
// 100 ms): without one for DELAI_ABANDON_SUSPENSION_MS, the stopped threads are let go.
void EntretenirSuspension();
inline constexpr std::int64_t DELAI_ABANDON_SUSPENSION_MS = 2000;
// The last suspension was given up by its watchdog.
bool DerniereSuspensionAbandonnee();
// The real-time signal that stops a thread.
int SignalSuspensionThreads();

// A debugger traces the process (TracerPid of /proc/self/status).
bool DebuggerAttache();
// Stops in the attached debugger.
void ArreterDansDebugger();
void EcrireSortieDebugger(const std::string& ATexte);

// The pressed button's identifier (ID_BOUTON_AUCUN when no box can be shown).
std::int32_t BoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                                 const TypeNomsBoutons& ANoms);
std::int32_t BoiteMessageSimple(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags);

enum TypeReponsePointArret : std::int32_t { rpaContinuer = 0, rpaArreter = 1, rpaIgnorer = 2 };
// The break-point dialog: stop (only with a debugger attached), continue, or ignore from
// now on once ADetail is confirmed.
std::int32_t PointArret(const std::string& ACaption, const std::string& ATexte, const std::string& ADetail);
// Break-point boxes open now, on any thread.
std::int32_t NombrePointsArretOuverts();

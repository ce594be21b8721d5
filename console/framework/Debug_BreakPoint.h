// Developer aids while the console runs: a blocking box with buttons of its own
// captions, and the break-point dialog that can stop the program in an attached
// debugger. Linux cannot safely suspend another thread (one stopped inside the
// allocator would hang the box), so nothing is suspended: the other threads keep
// running while a box is open. A box shows on the GUI thread; another thread waits for
// the answer. A debugger counts as attached when TracerPid is set; the break is SIGTRAP.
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
// Nothing is suspended on this system: both keep their place for the callers.
std::vector<std::uint32_t> SuspendreAutresThreads();
void ReprendreThreads(const std::vector<std::uint32_t>& AThreads);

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

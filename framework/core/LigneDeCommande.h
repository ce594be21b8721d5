// The one reader of the command line, the console stop signals, and the launch of
// a local copy on behalf of a program on a network drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/ObjetInterfacable.h"

class IBoucleEvenements;

// Splits a command line: characters 1..32 separate; a double quote opens a run up
// to the next one (or the end); quotes are dropped; no escape; no empty parameter.
std::vector<std::string> DecouperLigneDeCommande(const std::string& ALigne);

// The platform's parameters: position 0 is the program's path. By default the
// process's own (/proc/self/cmdline); a program or a test may set them.
void DefinirParametresPlateforme(std::vector<std::string> AParametres);
const std::vector<std::string>& ParametresPlateforme();

class TLigneDeCommande : public TClasseNonInstanciable
{
public:
  // Parameters from 1 up to, not including, the first "--".
  static std::int32_t ParamCount();
  static std::string ParamStr(std::int32_t APosition);
  // "-" or "/" followed by the switch, case included.
  static bool IemeParametreEst(std::int32_t APosition, const std::string& ACommutateur);
  static bool ParametrePresent(const std::string& ACommutateur);
  // The parameter after the switch (empty when it is the last); false leaves AValeur alone.
  static bool ValeurParam(const std::string& ACommutateur, std::string& AValeur);
  // Forgets the cached count (after DefinirParametresPlateforme).
  static void Reinitialiser();
};

class IGestionArretApp : public virtual IInterface
{
public:
  KV_INTERFACE("{1E8FDCDD-E2BF-4A7D-8F96-6420105F3C6B}")
  virtual void ArreterApplication(std::uint32_t ASignal) = 0;
};

class IGestionSignauxArretApp : public virtual IInterface
{
public:
  KV_INTERFACE("{1B3B0AAF-BE9F-46F4-A742-DA79DF4DB728}")
  virtual bool TraiterSignal(std::uint32_t ACode) = 0;
};

// Stop reasons, as codes of the console control events.
inline constexpr std::uint32_t SIGNAL_CTRL_C = 0;
inline constexpr std::uint32_t SIGNAL_CTRL_BREAK = 1;
inline constexpr std::uint32_t SIGNAL_FERMETURE = 2;
inline constexpr std::uint32_t SIGNAL_FIN_SESSION = 5;
inline constexpr std::uint32_t SIGNAL_ARRET_SYSTEME = 6;
// SIGINT gives Ctrl+C, SIGHUP the closed terminal, SIGTERM the system's stop; other signals give -1.
std::int64_t CodeArretDeSignal(int ASignal);

// Stops the application by stopping its main event loop.
class TGestionArretAppGraphique : public TInterfacedObject, public virtual IGestionArretApp
{
  KV_CLASSE(TGestionArretAppGraphique, TInterfacedObject)
  KV_INTERFACES(IGestionArretApp)
  explicit TGestionArretAppGraphique(IBoucleEvenements* ABoucle = nullptr);
  void ArreterApplication(std::uint32_t ASignal) override;
  // The code received by the last ArreterApplication (-1 before any).
  std::int64_t DernierSignal() const { return FDernierSignal; }

private:
  IBoucleEvenements* FBoucle;
  std::int64_t FDernierSignal = -1;
};

class TGestionSignauxArretApp : public TInterfacedObject, public virtual IGestionSignauxArretApp
{
  KV_CLASSE(TGestionSignauxArretApp, TInterfacedObject)
  KV_INTERFACES(IGestionSignauxArretApp)
  explicit TGestionSignauxArretApp(IGestionArretApp* AGestionArret) : FGestionArret(AGestionArret) {}
  bool TraiterSignal(std::uint32_t ACode) override;

private:
  TRef<IGestionArretApp> FGestionArret;
};

// Stores the handler and listens to SIGINT, SIGHUP and SIGTERM on the main loop
// (BouclePrincipale()); nullptr stops listening and restores the default actions.
void DefinirGestionSignaux(IGestionSignauxArretApp* AGestion);
// What a signal does that comes while the main loop has not turned yet (the program's start
// under way, which may hang): past a short delay (SignauxArret.h), ARapport(signal) is called
// from another thread; it says what happens and answers true for the program to end at
// once, with status 0. Set before DefinirGestionSignaux; empty: the signal waits for the loop.
void DefinirSignalAvantBoucle(std::function<bool(int ASignal)> ARapport);
void InstallerGestionArretApp(IGestionArretApp* AGestionArret);

class TSingletonLancementADistance : public TClasseFinalisable
{
public:
  static bool EstLanceSurDisqueDistant();
  static bool EstInitialementLanceSurDisqueDistant();
  static std::string ExeOriginalDistant();
  static std::string LigneDeCommandeOriginale();
  static void Finaliser();
};

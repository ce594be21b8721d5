// The main server the update-client mode asks about compatibility: the relay remembers
// the last main server of its own version (from the link's verified host records) in the
// versioned settings file, node "PARAMETRESCONNEXIONCLIENTPOURMAJ", one "EXECUTABLE"
// entry per exact executable path, the delay date in ISO 8601; the update-client mode reads
// it back and forgets it when the server proves incompatible. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeDateTime.h"

class IPersistanceParametresApplicatif;
class TKvClient;
struct TypeVersion;
class TEnvoiHostServeur;

class IStockageConnexionServeurPourMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{9E41B2C7-5D08-4F63-A1B9-3C7E0D6F2A84}")
  virtual std::string GetAdresseServeur() = 0;
  virtual std::int32_t GetPortServeur() = 0;
  virtual void MemoriserServeur(const std::string& AAdresse, std::int32_t APort) = 0;
  // True when a date is held.
  virtual bool GetDateDetectionRetard(TDateTime& ADate) = 0;
  virtual void EffacerDateDetectionRetard() = 0;
  // Keeps the first date until it is cleared.
  virtual void MarquerDetectionRetard() = 0;
  virtual void OublierServeur() = 0;
};

// No operations: the relay keeps it registered for as long as it memorises.
class IGestionMemorisationServeurPourMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{C3A85F12-7B64-4E09-9D2A-61F4E8B07C35}")
};

class TStockageConnexionServeurPourMaj : public TObjetInterfacable, public virtual IStockageConnexionServeurPourMaj
{
  KV_CLASSE(TStockageConnexionServeurPourMaj, TObjetInterfacable)
  KV_INTERFACES(IStockageConnexionServeurPourMaj)
  // ALocalisation: the executable's path; empty takes the running program's.
  explicit TStockageConnexionServeurPourMaj(IPersistanceParametresApplicatif* AParametres,
                                            const std::string& ALocalisation = std::string());

  std::string GetAdresseServeur() override { return FAdresse; }
  std::int32_t GetPortServeur() override { return FPort; }
  void MemoriserServeur(const std::string& AAdresse, std::int32_t APort) override;
  bool GetDateDetectionRetard(TDateTime& ADate) override;
  void EffacerDateDetectionRetard() override;
  void MarquerDetectionRetard() override;
  void OublierServeur() override;

  const std::string& Localisation() const { return FLocalisation; }

private:
  void Lire();
  void Ecrire(bool AAvecElement);

  TRef<IPersistanceParametresApplicatif> FParametres;
  bool FMemorise = false;
  std::string FAdresse;
  std::int32_t FPort = 0;
  TDateTime FDate;
  std::string FLocalisation;
};

// The relay's side: each verified host record of a main server of the same version
// stores that server's address and port.
class TGestionMemorisationServeurPourMaj : public TObjetInterfacable, public virtual IGestionMemorisationServeurPourMaj
{
  KV_CLASSE(TGestionMemorisationServeurPourMaj, TObjetInterfacable)
  KV_INTERFACES(IGestionMemorisationServeurPourMaj)
  // Both borrowed; the link outlives this object.
  TGestionMemorisationServeurPourMaj(TKvClient* ALien, IStockageConnexionServeurPourMaj* AStockage);
  ~TGestionMemorisationServeurPourMaj() override;

  void SurReceptionHostServeurVerifie(const TypeVersion& AVersionClient, const TEnvoiHostServeur& AHostServeur);

private:
  TKvClient* FLien;
  TRef<IStockageConnexionServeurPourMaj> FStockage;
  std::uint64_t FAbonnement = 0;
};

// Same first three numbers and the same series; a version of fewer than three numbers
// matches nothing.
bool VersionsPourMemorisation(const TypeVersion& AVersionClient, const TypeVersion& AVersionServeur);

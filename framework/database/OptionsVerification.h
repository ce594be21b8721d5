// Options of a verification run after a base is read: option bits, a flag the
// verifiers read and set, and the reports of an earlier run found by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/Serialisation.h"

KV_RESOURCESTRING(OptionsVerification_RS_RapportEnDouble_S, "Rapport de vérification en double : %s")
KV_RESOURCESTRING(OptionsVerification_RS_RapportInconnu_S, "Rapport de vérification inconnu : %s")

// Set in the options when reports are given.
inline constexpr std::uint8_t OPTION_VERIFICATION_AVEC_RAPPORTS = 16;

class TRapportVerification : public TObjetSerialisable
{
  KV_CLASSE(TRapportVerification, TObjetSerialisable)
  explicit TRapportVerification(TArgCompte AArg = {false}) : TObjetSerialisable(AArg) {}
  TRapportVerification(std::string ANom) : TObjetSerialisable(TArgCompte{false}), FNom(std::move(ANom)) {}
  // Derived reports recompute their content here.
  virtual void Actualiser() {}
  const std::string& Nom() const { return FNom; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FNom;
};

using TTableauRapportsVerification = std::vector<TRapportVerification*>;

class IOptionsVerification : public virtual IInterface
{
public:
  KV_INTERFACE("{54D36AA6-CA43-401D-A86B-3360684C3DB6}")
  virtual std::uint8_t GetOptions() = 0;
  virtual bool GetIndicateur() = 0;
  virtual void SetIndicateur(bool AValeur) = 0;
  virtual const TTableauRapportsVerification& GetRapports() = 0;
  // nullptr without reports; an unknown name is a key-not-found error.
  virtual TRapportVerification* GetRapport(const std::string& ANom) = 0;
};

class TImplOptionsVerification : public TObjetInterfacable, public virtual IOptionsVerification
{
  KV_CLASSE(TImplOptionsVerification, TObjetInterfacable)
  KV_INTERFACES(IOptionsVerification)
  // The reports are not owned.
  TImplOptionsVerification(std::uint8_t AOptions, TTableauRapportsVerification ARapports);

  std::uint8_t GetOptions() override { return FOptions; }
  bool GetIndicateur() override { return FIndicateur; }
  void SetIndicateur(bool AValeur) override { FIndicateur = AValeur; }
  const TTableauRapportsVerification& GetRapports() override { return FRapports; }
  TRapportVerification* GetRapport(const std::string& ANom) override;

private:
  std::uint8_t FOptions;
  bool FIndicateur = false;
  TTableauRapportsVerification FRapports;
  std::map<std::string, TRapportVerification*> FParNom;
};

TRef<IOptionsVerification> CreerOptionsVerification(std::uint8_t AOptions, TTableauRapportsVerification ARapports = {});

// What the relay knows of the base the main server publishes: its name, identifier,
// load state and kind. Every real change is told to the subscribers of
// TInfosBasePublieeServeurChangeEvent; setting a value again tells nobody.
// Main-thread object.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/ObjetInterfacable.h"

KV_ENUM(TypeEventInfosBasePublieeServeur, std::uint8_t, IBPS_NomBaseChange, IBPS_IdentifiantBaseChange,
        IBPS_EtatChargeChange, IBPS_GenreBaseChange)

class IInfosBasePublieeServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{5B5CFB38-0949-4BF0-827B-2ED9464F67EC}")
  virtual std::uint8_t GetEtatCharge() = 0;
  virtual void SetEtatCharge(std::uint8_t AValeur) = 0;
  virtual std::string GetNomBase() = 0;
  virtual void SetNomBase(const std::string& AValeur) = 0;
  virtual std::string GetIdentifiantBase() = 0;
  virtual void SetIdentifiantBase(const std::string& AValeur) = 0;
  virtual std::uint8_t GetGenreBase() = 0;
  virtual void SetGenreBase(std::uint8_t AValeur) = 0;
};

struct TInfosBasePublieeServeurChangeEvent
{
  using Invocateur = TInvocateurMultiple<IInfosBasePublieeServeur*, TypeEventInfosBasePublieeServeur>;
};

class TImplInfosBasePublieeServeur : public TObjetInterfacable, public virtual IInfosBasePublieeServeur
{
  KV_CLASSE(TImplInfosBasePublieeServeur, TObjetInterfacable)
  KV_INTERFACES(IInfosBasePublieeServeur)
  // AGestionnaire: borrowed, outlives this object.
  explicit TImplInfosBasePublieeServeur(TGestionnaireInvocateursMultiples& AGestionnaire);

  // IInfosBasePublieeServeur
  std::uint8_t GetEtatCharge() override { return FEtatCharge; }
  void SetEtatCharge(std::uint8_t AValeur) override;
  std::string GetNomBase() override { return FNomBase; }
  void SetNomBase(const std::string& AValeur) override;
  std::string GetIdentifiantBase() override { return FIdentifiantBase; }
  void SetIdentifiantBase(const std::string& AValeur) override;
  std::uint8_t GetGenreBase() override { return FGenreBase; }
  void SetGenreBase(std::uint8_t AValeur) override;

private:
  void Signaler(TypeEventInfosBasePublieeServeur AEvenement);

  TGestionnaireInvocateursMultiples& FGestionnaire;
  std::uint8_t FEtatCharge = 0;
  std::string FNomBase;
  std::string FIdentifiantBase;
  std::uint8_t FGenreBase = 0;
};

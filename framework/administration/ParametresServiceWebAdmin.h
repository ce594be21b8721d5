// Whether the installed server may be administered through a web service, and how
// that service is reached; kept in the settings node "PARAMETRESSERVICEWEBADMIN".
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"

class IPersistanceParametresApplicatif;

class IGestionParametresServiceWebAdmin : public virtual IInterface
{
public:
  KV_INTERFACE("{2C01F198-1ACB-4707-AA3C-CF213F7B1025}")
  virtual bool GetSecurise() = 0;
  virtual void SetSecurise(bool AValeur) = 0;
  virtual std::uint16_t GetPortTCP() = 0;
  virtual void SetPortTCP(std::uint16_t AValeur) = 0;
  virtual std::string GetRacineUrl() = 0;
  virtual void SetRacineUrl(const std::string& AValeur) = 0;
  virtual std::uint8_t GetAdministrable() = 0;
  virtual void SetAdministrable(std::uint8_t AValeur) = 0;
};

class TParametresServiceWebAdmin : public TObjetInterfacable, public virtual IGestionParametresServiceWebAdmin
{
  KV_CLASSE(TParametresServiceWebAdmin, TObjetInterfacable)
  KV_INTERFACES(IGestionParametresServiceWebAdmin)
  // Reads the node at once; without one the values stay 0, false, 0 and empty.
  explicit TParametresServiceWebAdmin(IPersistanceParametresApplicatif* APersistance);

  // The setters save only on a change, except SetAdministrable, which always saves.
  bool GetSecurise() override { return FSecurise; }
  void SetSecurise(bool AValeur) override;
  std::uint16_t GetPortTCP() override { return FPortTCP; }
  void SetPortTCP(std::uint16_t AValeur) override;
  std::string GetRacineUrl() override { return FRacineUrl; }
  void SetRacineUrl(const std::string& AValeur) override;
  std::uint8_t GetAdministrable() override { return FAdministrable; }
  void SetAdministrable(std::uint8_t AValeur) override;

private:
  void Lire();
  // Not administrable: the node is written empty, so the other values are not kept.
  void Sauver();

  TRef<IPersistanceParametresApplicatif> FPersistance;
  std::uint8_t FAdministrable = 0;
  bool FSecurise = false;
  std::uint16_t FPortTCP = 0;
  std::string FRacineUrl;
};

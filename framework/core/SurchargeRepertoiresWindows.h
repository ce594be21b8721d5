// Overrides of the common data folder and of the documents folder, for the whole
// machine or for one installation, kept under one registry key.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

inline constexpr const char* CleSurchargeRepertoires = "SOFTWARE\\Kovalin\\SurchargeRepertoiresWindows";

class ISurchargeRepertoiresWindows : public virtual IInterface
{
public:
  KV_INTERFACE("{FF8041E9-5993-4B71-9F0B-0012AAB871B3}")
  virtual bool Ajouter(const std::string& ANom, const std::string& AValeur) = 0;
  virtual std::vector<std::string> GetCles() = 0;
  // Raises EListError for an absent name.
  virtual std::string GetValeur(const std::string& ANom) = 0;
};

class TSurchargeRepertoireWindows : public TObjetInterfacable, public virtual ISurchargeRepertoiresWindows
{
  KV_CLASSE(TSurchargeRepertoireWindows, TObjetInterfacable)
  KV_INTERFACES(ISurchargeRepertoiresWindows)
  TSurchargeRepertoireWindows() : TObjetInterfacable(true) {}
  bool Ajouter(const std::string& ANom, const std::string& AValeur) override;
  std::vector<std::string> GetCles() override;
  std::string GetValeur(const std::string& ANom) override;
  bool Consultee() const { return FConsultee; }

private:
  std::map<std::string, std::string> FValeurs;
  bool FConsultee = false;
};

void EnregistrerSurchargesRepertoires(ISurchargeRepertoiresWindows* ASurcharges);
void LireSurchargesRepertoires(std::string& ACommonAppData, std::string& AMesDocuments);
// The same overrides from the text of another registry file (another user's).
void LireSurchargesRepertoiresDepuisTexte(std::string_view ARegistre, std::string& ACommonAppData, std::string& AMesDocuments);
// The system's folders that the overrides replace.
std::string DossierCommunDonneesSysteme();
std::string DossierDocumentsSysteme();
// <common data>/Kovalin/_Interne/Applications/<path without extension, "/" as "#">/
std::string DossierInterneApplication(const std::string& ACheminExecutable = std::string());

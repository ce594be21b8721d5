// A test's own folders for the SMTP settings: HOME and the XDG folders in a temporary
// folder (so "Config.xcfg" and the registry file are the test's), the special folders of
// a console, and the folder's removal at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"

namespace parametres_smtp_test
{
class EnvironnementParametresSMTP : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char m[] = "/tmp/kvsmtpXXXXXX";
    FRacine = ::mkdtemp(m);
    for (const char* nom : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    {
      const char* v = std::getenv(nom);
      FAnciennes.emplace_back(nom, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", FRacine.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FRacine + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (FRacine + "/data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (FRacine + "/state").c_str(), 1);
    FInformation = TRef<IInformationApplication>(
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0}, win64, FRANCE)
            .get());
    FDossiers = TRef<IDossierSpecial>(NouveauRef<TDossierSpecial>(FInformation.get(), nullptr, nullptr).get());
  }
  void TearDown() override
  {
    FDossiers = nullptr;
    FInformation = nullptr;
    for (const auto& [nom, valeur] : FAnciennes)
      if (valeur)
        ::setenv(nom.c_str(), valeur->c_str(), 1);
      else
        ::unsetenv(nom.c_str());
    std::error_code ec;
    std::filesystem::permissions(FRacine, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(FRacine, ec);
  }
  std::string Commun() const { return FRacine + "/data/Kovalin/Commun"; }
  std::string Fichier() const { return Commun() + "/Config.xcfg"; }

  std::string FRacine;
  std::vector<std::pair<std::string, std::optional<std::string>>> FAnciennes;
  TRef<IInformationApplication> FInformation;
  TRef<IDossierSpecial> FDossiers;
};
}  // namespace parametres_smtp_test

// HOME and the XDG variables inside a temporary folder: each test is an isolated
// instance of the program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/core/LigneDeCommande.h"
#include "tests/support/Attendre.h"

class EnvironnementIsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char m[] = "/tmp/kvappXXXXXX";
    FRacine = ::mkdtemp(m);
    ::setenv("HOME", FRacine.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    {
      const std::string d = FRacine + "/" + v;
      std::filesystem::create_directories(d);
      ::setenv(v, d.c_str(), 1);
    }
    // A test run from a systemd service must not take that service's folders.
    for (const char* v : {"RUNTIME_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) ::unsetenv(v);
  }
  void TearDown() override
  {
    // A peer of the test still stopping (a simulated server renaming its files) may change the
    // folder under the removal: it is tried again, and a folder left in /tmp fails no test.
    std::error_code e;
    (void)essai::AttendreQue(
        [&] {
          std::filesystem::remove_all(FRacine, e);
          return !e;
        },
        1000, 50);
  }

  std::string Chemin(const std::string& ANom) const { return FRacine + "/" + ANom; }
  static std::string Lire(const std::string& AChemin)
  {
    std::ifstream f(AChemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Ecrire(const std::string& AChemin, const std::string& ATexte)
  {
    std::filesystem::create_directories(std::filesystem::path(AChemin).parent_path());
    std::ofstream(AChemin, std::ios::binary) << ATexte;
  }

  std::string FRacine;
};

// The same, for tests that set the program's command line: the process's own is put back
// after each test.
class EnvironnementIsoleLigneDeCommande : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FParametres = ParametresPlateforme();
  }
  void TearDown() override
  {
    Parametres(FParametres);
    EnvironnementIsole::TearDown();
  }
  static void Parametres(std::vector<std::string> AParametres)
  {
    DefinirParametresPlateforme(std::move(AParametres));
    TLigneDeCommande::Reinitialiser();
  }

  std::vector<std::string> FParametres;
};

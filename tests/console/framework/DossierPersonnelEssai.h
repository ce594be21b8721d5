// HOME in a temporary folder for the length of a test, restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class DossierPersonnelIsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char m[] = "/tmp/kvsupportXXXXXX";
    Racine = ::mkdtemp(m);
    if (const char* h = ::getenv("HOME")) AncienHome = h;
    ::setenv("HOME", Racine.c_str(), 1);
  }
  void TearDown() override
  {
    ::setenv("HOME", AncienHome.c_str(), 1);
    std::filesystem::remove_all(Racine);
  }
  std::string Racine, AncienHome;
};

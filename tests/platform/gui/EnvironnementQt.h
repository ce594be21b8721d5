// One QApplication for the whole test program, made like the console's (offscreen in
// CTest), and the main loop on Qt for the tests that want it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "platform/gui/ApplicationGui.h"

class TEnvironnementQt : public ::testing::Environment
{
public:
  void SetUp() override { FApplication = CreerApplicationGui(FArgc, FArgv); }
  void TearDown() override { FApplication.reset(); }

private:
  int FArgc = 1;
  char FNom[8] = "tests";
  char* FArgv[2] = {FNom, nullptr};
  std::unique_ptr<QApplication> FApplication;
};

inline const bool g_environnementQt = (::testing::AddGlobalTestEnvironment(new TEnvironnementQt), true);

// One QApplication for the whole test program, made like the console's (offscreen in
// CTest), and the main loop on Qt for the tests that want it; each test begins with the
// keyboard and the pointer at rest.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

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

// The keyboard and the pointer as in a program just started, at each test's start: Qt Test
// keeps what its input leaves for the whole process (its double click's button held, the
// application's modifiers after a click or a key with Ctrl, its release of Ctrl carrying Ctrl
// still), and the next test's pointer moves would carry it, whatever that test asked for.
class TSaisieAuRepos : public ::testing::EmptyTestEventListener
{
public:
  void OnTestStart(const ::testing::TestInfo&) override
  {
    if (!qApp) return;
    QWidget temoin;  // never shown: it only takes the releases
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (QTestPrivate::qtestMouseButtons & b) QTest::mouseRelease(&temoin, b);
    if (QGuiApplication::keyboardModifiers() != Qt::NoModifier)
      for (const Qt::Key touche : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        QTest::keyRelease(&temoin, touche, Qt::NoModifier);
  }
};

inline const bool g_environnementQt = (::testing::AddGlobalTestEnvironment(new TEnvironnementQt),
                                       ::testing::UnitTest::GetInstance()->listeners().Append(new TSaisieAuRepos), true);

// An isolated user (HOME and XDG folders of its own), French first among the preferred
// languages, the system's dictionaries, spell checking allowed and no language chosen yet.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/html/correction/KVSpellCheckingUtils.h"
#include "console/html/correction/VerificateurOrthographe.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/SystemeHote.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

// The messages asked of the simple-message stack, with their options, instead of boxes.
struct TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  TMessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t AOptions) override
  {
    Messages.push_back(AMessage);
    Options.push_back(AOptions);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
  std::vector<std::uint8_t> Options;
};

class CorrectionIsolee : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    ::setenv("LANGUAGE", "fr_FR", 1);
    FDossierSysteme = DossierDictionnairesOrthographe();
    SetLangueCorrectionActive({});
    SetCorrectionOrthographiqueAutorisee(true);
    RestrictionsApiWindows.SpellCheckerFactoryNonRecense = false;
    // No desktop: no page of its settings, whatever session runs the tests.
    for (const char* v : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                          "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP_SESSION"})
      ::unsetenv(v);
  }
  void TearDown() override
  {
    DefinirDossierDictionnairesOrthographe(FDossierSysteme);
    SetLangueCorrectionActive({});
    RestrictionsApiWindows.SpellCheckerFactoryNonRecense = false;
    ::unsetenv("LANGUAGE");
    EnvironnementIsole::TearDown();
  }
  // <configuration>/Kovalin/Spelling/<tag>/default.dic
  std::string FichierMots(const std::string& ATag) const { return GetUserDictionariesFolder() + ATag + "/default.dic"; }
  // A window shown and active, the widget focused: tips show only then.
  static void Activer(QWidget& AFenetre, QWidget& AFocus)
  {
    AFenetre.show();
    AFenetre.activateWindow();
    QApplication::setActiveWindow(&AFenetre);
    AFocus.setFocus();
    QApplication::processEvents();
  }

  std::string FDossierSysteme;
};

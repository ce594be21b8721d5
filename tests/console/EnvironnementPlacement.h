// An isolated home with the process's registry object installed, as the console's build does,
// and a shown main form: the forms' placement is kept and restored against it.
#pragma once

#include <QWidget>

#include <memory>

#include "framework/core/SystemeHote.h"
#include "platform/gui/Ecran.h"
#include "tests/framework/application/EnvironnementIsole.h"

class EnvironnementPlacement : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    InstallerRegistreProcessus(std::make_unique<TRegistre>(), "\\Software\\Kovalin");
    FPrincipale.setGeometry(0, 0, 500, 400);
    FPrincipale.show();
    Ecran::DefinirFormePrincipale(&FPrincipale);
  }
  void TearDown() override
  {
    Ecran::DefinirFormePrincipale(nullptr);
    InstallerRegistreProcessus(nullptr, {});
    EnvironnementIsole::TearDown();
  }
  QWidget FPrincipale;
};

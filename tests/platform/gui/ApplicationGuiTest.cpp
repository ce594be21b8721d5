#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "tests/platform/gui/EnvironnementQt.h"

// CTest runs this program under a French locale: Qt takes the user's locale for text,
// but numbers keep "." so that the framework reads and writes settings the same way.
TEST(ApplicationGui, LesNombresGardentLePoint)
{
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype.find("fr") == std::string::npos) GTEST_SKIP() << "pas de locale française : " << ctype;
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.2f", 1.5);
  EXPECT_STREQ(texte, "1.50");
  EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
}

// Qt's own texts are French: standard buttons and the line edit's context menu.
TEST(ApplicationGui, TextesDeQtEnFrancais)
{
  struct
  {
    const char* Contexte;
    const char* Anglais;
    const char* Francais;
  } cas[] = {{"QPlatformTheme", "Cancel", "Annuler"},
             {"QPlatformTheme", "Close", "Fermer"},
             {"QLineEdit", "&Copy", "Cop&ier"},
             {"QLineEdit", "&Paste", "Co&ller"}};
  for (const auto& c : cas)
    EXPECT_EQ(QCoreApplication::translate(c.Contexte, c.Anglais).toStdString(), c.Francais)
        << c.Contexte << " " << c.Anglais << " (qt6-translations-l10n installé ?)";
}

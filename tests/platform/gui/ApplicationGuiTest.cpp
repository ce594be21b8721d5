#include <gtest/gtest.h>

#include <QEvent>

#include <clocale>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

namespace application_gui_test
{
// An object whose handler of user events raises what it is given.
class TObjetQuiLeve : public QObject
{
public:
  std::function<void()> Lever;

protected:
  bool event(QEvent* AEvenement) override
  {
    if (AEvenement->type() == QEvent::User) Lever();
    return QObject::event(AEvenement);
  }
};
}  // namespace application_gui_test

// What a handler raises stops at the dispatch: the hook gets it, sent or posted, and the
// loop goes on; without a hook, and with a hook that raises, nothing escapes either.
TEST(ApplicationGui, ExceptionDUnGestionnaireAuCrochet)
{
  using application_gui_test::TObjetQuiLeve;
  TObjetQuiLeve objet;
  objet.Lever = [] { throw std::runtime_error("panne du gestionnaire"); };
  std::vector<std::string> recus;
  DefinirCrochetExceptionEvenement([&](std::exception_ptr AException) {
    try
    {
      std::rethrow_exception(AException);
    }
    catch (const std::runtime_error& e)
    {
      recus.push_back(e.what());
    }
  });
  QEvent evenement(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&objet, &evenement));
  QCoreApplication::postEvent(&objet, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&objet);
  EXPECT_EQ(recus, (std::vector<std::string>{"panne du gestionnaire", "panne du gestionnaire"}));

  DefinirCrochetExceptionEvenement([](std::exception_ptr) { throw std::logic_error("crochet en panne"); });
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&objet, &evenement));
  DefinirCrochetExceptionEvenement({});
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&objet, &evenement));
}

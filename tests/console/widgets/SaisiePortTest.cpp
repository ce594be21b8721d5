// The in-place port input on the system's services database: service names, digits with
// blanks, the empty text, reserved and forbidden ports, the numeric mode's bounds, and a
// second call while an input is open.
#include <gtest/gtest.h>

#include <initializer_list>

#include "console/widgets/SaisiePort.h"
#include "tests/console/widgets/SaisiesEssai.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace saisie_port_test
{

using namespace essai_saisies;

namespace
{
const char* const cReserve80 =
    "80 est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de compatibilité avec d'autres "
    "applications.";
}  // namespace

TEST(SaisiePort, ModeTexte)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  const struct
  {
    const char* Nom;
    std::uint16_t Initial;
    std::vector<TScenario::TEtape> Etapes;
    bool AccepterReserve;
    bool Resultat;
    std::uint16_t Port;
    const char* Message;  // nullptr: none
  } cas[] = {
      {"nom de service", 0, {Taper("http"), Touche(Qt::Key_Return)}, false, true, 80, cReserve80},
      {"réservé accepté", 0, {Taper("http"), Touche(Qt::Key_Tab)}, true, true, 80, nullptr},
      {"chiffres et blancs", 21, {Taper(" 80 80 "), Touche(Qt::Key_Return)}, false, true, 8080, nullptr},
      {"vide non obligatoire", 8080, {Touche(Qt::Key_Delete), Touche(Qt::Key_Return)}, false, false, 0,
       "0 n'est pas un numéro de port valide."},
      {"hors plage", 8080, {Taper("70000"), Touche(Qt::Key_Return)}, false, false, 8080,
       "70000 n'est pas un numéro de port valide."},
      {"service inconnu", 8080, {Taper("pas-un-service"), Touche(Qt::Key_Return)}, false, false, 8080,
       "Impossible de trouver le service pas-un-service. Vérifier l'orthographe ou définir le service."},
      {"interdit", 8080, {Taper("9090"), Touche(Qt::Key_Return)}, false, false, 9090,
       "Le port 9090 n'est pas autorisé dans ce contexte"},
      {"annulé", 8080, {Taper("1"), Touche(Qt::Key_Escape)}, false, false, 8080, nullptr},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    f.Messages->Vus.clear();
    TScenario scenario(c.Etapes);
    std::uint16_t port = c.Initial;
    TypeToucheDeValidation touche;
    EXPECT_EQ(SaisirPort(port, &f.Fenetre, rect, touche, true, c.AccepterReserve, true, false, {9090, 9443}),
              c.Resultat);
    EXPECT_EQ(port, c.Port);
    if (c.Message)
    {
      ASSERT_EQ(f.Messages->Vus.size(), 1u);
      EXPECT_EQ(f.Messages->Vus[0].Texte, c.Message);
      EXPECT_EQ(f.Messages->Vus[0].Titre, "");
      EXPECT_EQ(f.Messages->Vus[0].Genre, GMS_Information);
      EXPECT_TRUE(f.Messages->Vus[0].Modal);  // waited for, as asked
    }
    else
      EXPECT_TRUE(f.Messages->Vus.empty());
  }
}

TEST(SaisiePort, ModeNumerique)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;
  {
    // Opened on 0: 0 cannot be validated, the integer input reports its bounds and goes on.
    TScenario scenario({Touche(Qt::Key_Return), Taper("8080"), Touche(Qt::Key_Tab)});
    std::uint16_t port = 0;
    EXPECT_TRUE(SaisirPort(port, &f.Fenetre, rect, touche, false, false, false, false, {}));
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(touche, tvTabulationAvant);
    ASSERT_EQ(f.Messages->Vus.size(), 1u);
    EXPECT_EQ(f.Messages->Vus[0].Texte, "Le nombre saisi doit être compris entre 1 et 65535.");
  }
  {
    // A forbidden port: refused, and left in APort; the message not waited for.
    f.Messages->Vus.clear();
    TScenario scenario({Taper("9443"), Touche(Qt::Key_Return)});
    std::uint16_t port = 8080;
    EXPECT_FALSE(SaisirPort(port, &f.Fenetre, rect, touche, false, false, false, false, {9090, 9443}));
    EXPECT_EQ(port, 9443);
    ASSERT_EQ(f.Messages->Vus.size(), 1u);
    EXPECT_EQ(f.Messages->Vus[0].Texte, "Le port 9443 n'est pas autorisé dans ce contexte");
    EXPECT_FALSE(f.Messages->Vus[0].Modal);
  }
  {
    // A reserved port with the warning; an unchanged value left by a click is no input.
    f.Messages->Vus.clear();
    TScenario scenario({Taper("25"), Touche(Qt::Key_Return)});
    std::uint16_t port = 8080;
    EXPECT_TRUE(SaisirPort(port, &f.Fenetre, rect, touche, false, false, true, false, {}));
    EXPECT_EQ(port, 25);
    EXPECT_EQ(f.Messages->Vus.size(), 1u);
    TScenario inchange({Cliquer(f.Bouton)});
    EXPECT_FALSE(SaisirPort(port, &f.Fenetre, rect, touche, false, true, true, false, {}));
    EXPECT_EQ(port, 25);
  }
}

TEST(SaisiePort, UnSecondAppelFermeLaSaisieOuverte)
{
  TFenetreSaisie f;
  bool second = true;
  TScenario scenario({Taper("8081"), Faire([&](QWidget&) {
                        std::uint16_t autre = 1;
                        TypeToucheDeValidation t;
                        second = SaisirPort(autre, &f.Fenetre, TRect{10, 40, 110, 62}, t, true, true, false, false, {});
                      })});
  std::uint16_t port = 0;
  TypeToucheDeValidation touche;
  EXPECT_TRUE(SaisirPort(port, &f.Fenetre, TRect{10, 10, 110, 32}, touche, true, true, false, false, {}));
  EXPECT_FALSE(second);
  EXPECT_EQ(port, 8081);
  EXPECT_EQ(touche, tvAucune);
}

}  // namespace saisie_port_test

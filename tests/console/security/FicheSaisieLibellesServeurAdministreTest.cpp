// The administered server's labels dialog: "Valider" follows the name, whether typed or
// filled in by the caller.
#include <gtest/gtest.h>

#include <QTest>

#include "console/security/FicheSaisieLibellesServeurAdministre.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_saisie_libelles_test
{
TEST(FicheSaisieLibellesServeurAdministre, Libelles)
{
  TFicheSaisieLibellesServeurAdministre f;
  EXPECT_EQ(f.Caption(), "Saisie des libellés du serveur");
  EXPECT_EQ(f.LabelNom()->Caption(), "Nom");
  EXPECT_EQ(f.LabelDescription()->Caption(), "Description");
  EXPECT_EQ(f.BtnValider()->Caption(), "&Valider");
  EXPECT_EQ(f.BtnAnnuler()->Caption(), "&Annuler");
}

TEST(FicheSaisieLibellesServeurAdministre, ValiderSuitLeNom)
{
  struct Cas
  {
    const char* Nom;
    const char* Descriptif;
    bool Valider;
  };
  // A server without a name opens with "Valider" off; the description may be empty.
  for (const Cas& c : {Cas{"", "", false}, Cas{"", "salle 12", false}, Cas{"Relais", "", true}, Cas{"R", "d", true}})
  {
    SCOPED_TRACE(std::string(c.Nom) + "|" + c.Descriptif);
    TFicheSaisieLibellesServeurAdministre f;
    f.SetLibelles(c.Nom, c.Descriptif);
    EXPECT_EQ(f.BtnValider()->isEnabled(), c.Valider);
    EXPECT_EQ(f.GetNom(), c.Nom);
    EXPECT_EQ(f.GetDescriptif(), c.Descriptif);
  }
  // Typed: clearing the name disables, one character enables again.
  TFicheSaisieLibellesServeurAdministre f;
  f.SetLibelles("Relais", "");
  f.EditNom()->selectAll();
  QTest::keyClick(f.EditNom(), Qt::Key_Delete);
  EXPECT_FALSE(f.BtnValider()->isEnabled());
  QTest::keyClicks(f.EditNom(), "x");
  EXPECT_TRUE(f.BtnValider()->isEnabled());
  EXPECT_EQ(f.GetNom(), "x");
  // An empty name set again on an empty field still disables.
  f.SetLibelles("", "x");
  EXPECT_FALSE(f.BtnValider()->isEnabled());
}
}  // namespace fiche_saisie_libelles_test

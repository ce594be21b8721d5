// The password rules viewer: rows in their order, with or without marks.
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "console/widgets/ViewerContraintesMotDePasse.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
std::size_t PositionDans(const std::string& AHtml, const std::string& ATexte) { return AHtml.find(ATexte); }
}  // namespace

// The dictionary's filling order does not matter: rows follow the enumeration; the
// length is written in its row; the special row keeps its line break.
TEST(ContraintesMotDePasse, LignesDansLOrdre)
{
  const TLignesAAfficher lignes{{NouveauMDP, false}, {Special, false}, {Taille, false}, {Chiffre, false}};
  const std::string html = TViewerContraintesMDP::HtmlContraintes(8, lignes, {});
  EXPECT_EQ(html.rfind("<div>Le mot de passe doit :</div><table>", 0), 0u) << html;
  const std::size_t taille = PositionDans(html, "contenir au moins 8 caractères");
  const std::size_t chiffre = PositionDans(html, "contenir au moins un caractère numérique");
  const std::size_t special = PositionDans(html, "contenir au moins un caractère spécial <br />(ni lettre, ni chiffre)");
  const std::size_t nouveau = PositionDans(html, "être différent du mot de passe actuel");
  ASSERT_NE(taille, std::string::npos) << html;
  ASSERT_NE(special, std::string::npos) << html;
  EXPECT_LT(taille, chiffre);
  EXPECT_LT(chiffre, special);
  EXPECT_LT(special, nouveau);
  EXPECT_EQ(PositionDans(html, "une lettre"), std::string::npos);
  EXPECT_EQ(PositionDans(html, "<img"), std::string::npos);
  EXPECT_NE(PositionDans(html, "<tr><td style=\"width: 22px;\"></td><td>contenir au moins 8 caractères</td></tr>"),
            std::string::npos);
  EXPECT_EQ(TViewerContraintesMDP::HtmlContraintes(8, {}, {}), "<div>Le mot de passe doit :</div><table></table>");
}

// With marks, a green tick for a rule met and a red cross otherwise; calling again
// replaces the whole content, and the viewer grows to two lines for the special row.
TEST(ContraintesMotDePasse, Marques)
{
  const TLignesAAfficher lignes{{Lettre, true}, {MajMin, false}};
  const std::string html = TViewerContraintesMDP::HtmlContraintes(0, lignes, TOptionsAffichageContraintes{oacMarques});
  const std::string coche = "<img style=\"margin-left: 3px; margin-right: 3px;\" resourceid=\"CocheVerte\"/>";
  const std::string croix = "<img style=\"margin-left: 3px; margin-right: 3px;\" resourceid=\"CocheCroixRouge\"/>";
  EXPECT_NE(PositionDans(html, "<tr><td style=\"vertical-align: top;\">" + coche + "</td><td>contenir au moins une lettre</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(PositionDans(html, croix + "</td><td>mélanger des minuscules et des majuscules</td></tr>"), std::string::npos);

  QWidget parent;
  parent.resize(400, 300);
  auto* v = new TViewerContraintesMDP(&parent);
  v->AfficherContraintes(8, {{Chiffre, false}}, {});
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const int uneLigne = v->height();
  EXPECT_LE(v->width(), 400);
  EXPECT_GT(uneLigne, 0);
  v->AfficherContraintes(8, {{Special, true}}, TOptionsAffichageContraintes{oacMarques});
  QApplication::processEvents();
  EXPECT_EQ(PositionDans(v->Document().HTMLString(), "numérique"), std::string::npos);
  EXPECT_NE(PositionDans(v->Document().HTMLString(), "CocheVerte"), std::string::npos);
  EXPECT_GT(v->height(), uneLigne);
}

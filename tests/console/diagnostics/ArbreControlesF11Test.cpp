/*
 * Checks the tree that TArbreControlesF11 builds from a real Qt window: captions, icons, colours,
 * statistics, hints, text export and the rule for giving a control a new parent. A test starts
 * from the fixture's shown window, adds or changes controls if it needs to, calls Construire, then
 * goes from a widget to its node through GetNumeroDeData. Node numbers start at 1 for the root,
 * and 0 means the widget is not in the tree. The second argument of Construire decides whether
 * invisible controls are taken in.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "console/diagnostics/ArbreControlesF11.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace arbre_controles_f11_test
{
// A shown window: a panel holding two buttons, a hidden panel holding one, a button
// half outside the window.
class ArbreControles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->setObjectName("Fenetre");
    Fenetre->resize(400, 300);
    Panneau = new TKVSkinPanel(Fenetre.get());
    Panneau->SetName("Panneau");
    Panneau->setGeometry(0, 0, 200, 200);
    Bouton1 = new TKVButton(Panneau);
    Bouton1->SetName("Bouton1");
    Bouton1->setGeometry(10, 10, 50, 20);
    // Gets no name, which the caption test relies on to see "[PAS DE NOM]".
    Bouton2 = new TKVButton(Panneau);
    Bouton2->setGeometry(10, 40, 50, 20);
    Cache = new TKVSkinPanel(Fenetre.get());
    Cache->SetName("Cache");
    Cache->setGeometry(200, 0, 100, 100);
    auto* dansCache = new TKVButton(Cache);
    dansCache->SetName("DansCache");
    // Hidden explicitly, so showing the window below does not bring it back; its button is then
    // invisible through its parent.
    Cache->hide();
    Deborde = new TKVButton(Fenetre.get());
    Deborde->SetName("Deborde");
    // Reaches x = 380 + 60 = 440 and y = 280 + 40 = 320, so 40 pixels on the right and 20 at the
    // bottom fall outside the 400 by 300 window.
    Deborde->setGeometry(380, 280, 60, 40);
    Fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
  }

  // Needs a tree already built. A widget absent from it is recorded as a failure, and the root
  // stands in for it so that the returned reference still names a real node.
  const TypeTreeNode& NoeudDe(const QWidget* AControle)
  {
    const std::uint32_t n = Arbre.GetNumeroDeData(AControle);
    EXPECT_NE(n, 0u);
    return Arbre.Noeud(n == 0 ? 1 : n).Noeud;
  }

  // Owns the widgets pointed to below, which Qt deletes with their window. Arbre is declared last
  // and so is destroyed before the widgets it was built from.
  std::unique_ptr<QWidget> Fenetre;
  TKVSkinPanel* Panneau = nullptr;
  TKVButton* Bouton1 = nullptr;
  TKVButton* Bouton2 = nullptr;
  TKVSkinPanel* Cache = nullptr;
  TKVButton* Deborde = nullptr;
  TArbreControlesF11 Arbre;
};

TEST_F(ArbreControles, InvisiblesAbsentsSansLaBasculeMarquesAvec)
{
  Arbre.Construire(Bouton1, false);
  EXPECT_EQ(Arbre.GetNumeroDeData(Cache), 0u);
  EXPECT_EQ(Arbre.Count(), 5u);  // window, panel, two buttons, overflowing button

  Arbre.Construire(Bouton1, true);
  // The 5 nodes of the first build plus the hidden panel and its button, which is marked too
  // although hide() was called on the panel alone.
  ASSERT_EQ(Arbre.Count(), 7u);
  for (const QWidget* w : {static_cast<QWidget*>(Cache), Cache->findChild<QWidget*>()})
  {
    const TypeTreeNode& n = NoeudDe(w);
    EXPECT_EQ(n.Caption.rfind("INVISIBLE - ", 0), 0u) << n.Caption;
    EXPECT_EQ(n.FontColor, CouleurRouge(false));
  }
}

TEST_F(ArbreControles, LegendesRacineNomsEtStatistiques)
{
  Arbre.Construire(Bouton2, false);
  // The root is the window whatever control the tree starts from; it is a form.
  const TypeTreeNode& racine = Arbre.Noeud(1).Noeud;
  EXPECT_EQ(Arbre.Controle(1), Fenetre.get());
  // 4 counts the descendants at every depth (panel, its two buttons, overflowing button), not the
  // 2 direct children; 1/3 is the node's level over the deepest level of its branch.
  EXPECT_EQ(racine.Caption, "Fenetre: QWidget [ 4 - 1/3 ]");
  EXPECT_EQ(racine.FontStyles, fsBold | fsUnderline);
  EXPECT_EQ(racine.LeftImageIndex, std::vector<std::int32_t>{ieFiche});
  EXPECT_EQ(NoeudDe(Panneau).Caption, "Panneau: TKVCustomSkinPanel [ 2 - 2/3 ]");
  const TypeTreeNode& b2 = NoeudDe(Bouton2);
  EXPECT_EQ(b2.Caption, "[PAS DE NOM]: TKVButton");
  EXPECT_TRUE(b2.Numeros.empty());
  EXPECT_TRUE(b2.ActionDrop.Contient(adDropIn));
  EXPECT_EQ(Arbre.GetNiveauMax(), 3);
  // Both buttons of the panel are at level 3; the first one met is kept.
  EXPECT_EQ(Arbre.NoeudLePlusProfond(), Arbre.GetNumeroDeData(Bouton1));

  const std::string hint = Arbre.TexteHint(Arbre.GetNumeroDeData(Panneau), "");
  EXPECT_NE(hint.find("Nombre de fils directs</td><td style=\"text-align: center;\"><b>2</td>"), std::string::npos);
  EXPECT_NE(hint.find("Profondeur max de la branche</td><td style=\"text-align: center;\"><b>3</td>"), std::string::npos);
  // A leaf with nothing to report has no hint, not an empty table.
  EXPECT_EQ(Arbre.TexteHint(Arbre.GetNumeroDeData(Bouton2), ""), "");
}

TEST_F(ArbreControles, MasqueDelegueEtFicheDesactivee)
{
  auto* titre = new TKVPanelTitre(Fenetre.get());
  titre->setGeometry(0, 220, 300, 30);
  // A child added to a window already on screen stays hidden until its own show(), and this build
  // would leave it out.
  titre->show();
  auto* egare = new TKVButton(titre);  // parented by hand, outside the title's zones
  egare->SetName("Egare");
  // 280 + 60 = 340, which is 40 pixels beyond the title's width of 300.
  egare->setGeometry(280, 5, 60, 20);  // and past its right edge
  egare->show();
  Fenetre->setEnabled(false);
  Arbre.Construire(Fenetre.get(), false);

  const TypeTreeNode& deborde = NoeudDe(Deborde);
  EXPECT_EQ(deborde.Caption, "MASQUE - Deborde: TKVButton");
  EXPECT_EQ(deborde.LeftImageIndex, std::vector<std::int32_t>{ieMasque});
  EXPECT_EQ(deborde.FontColor, CouleurRouge(false));
  const TypeTreeNode& n = NoeudDe(egare);
  EXPECT_EQ(n.Caption, "DELEGATE - MASQUE - Egare: TKVButton");
  // The icons put the mask first while the caption puts DELEGATE first.
  EXPECT_EQ(n.LeftImageIndex, (std::vector<std::int32_t>{ieMasque, ieDelegue}));
  // A disabled form reads greyed, not green.
  EXPECT_EQ(Arbre.Noeud(1).Noeud.FontColor, CouleurTexte(false));

  // Listed in tree order: Deborde was added to the window before the title that holds Egare.
  const auto anomalies = Arbre.NoeudsAnomalies();
  EXPECT_EQ(anomalies, (std::vector<std::uint32_t>{Arbre.GetNumeroDeData(Deborde), Arbre.GetNumeroDeData(egare)}));
}

TEST_F(ArbreControles, SeulEnfantAlClientSignaleDansLImageEtLeHint)
{
  auto* enveloppe = new TKVSkinPanel(Fenetre.get());
  enveloppe->SetName("Enveloppe");
  enveloppe->setGeometry(0, 200, 100, 50);
  auto* interieur = new TKVSkinPanel(enveloppe);
  interieur->SetName("Interieur");
  interieur->SetAlign(alClient);
  enveloppe->show();
  interieur->show();
  Arbre.Construire(Fenetre.get(), false);
  const std::uint32_t n = Arbre.GetNumeroDeData(enveloppe);
  EXPECT_EQ(Arbre.Noeud(n).Noeud.LeftImageIndex, std::vector<std::int32_t>{ieSeulEnfantClient});
  // The second argument of TexteHint comes out just ahead of the notice.
  EXPECT_NE(Arbre.TexteHint(n, "<P>").find("<P>Enveloppe ne contient que Interieur aligné alClient</div>"),
            std::string::npos);
  EXPECT_FALSE(TArbreControlesF11::EstSeulEnfantAlClient(Panneau));  // two children
}

TEST_F(ArbreControles, ExportQuatreEspacesParNiveauDepuisLeNoeud)
{
  auto* sous = new TKVSkinPanel(Panneau);
  sous->SetName("Sous");
  // Fits inside the 200 by 200 panel, so no mask prefix gets into the exported lines.
  sous->setGeometry(100, 10, 80, 80);
  auto* petit = new TKVButton(sous);
  petit->SetName("Petit");
  petit->setGeometry(5, 5, 20, 20);
  sous->show();
  petit->show();
  Arbre.Construire(Fenetre.get(), false);
  // Indentation counts from the chosen node: Panneau is at level 2 of the tree but starts at
  // column 0, and Petit, two levels below it, gets 8 spaces.
  const auto lignes = Arbre.LignesExport(Arbre.GetNumeroDeData(Panneau));
  // Panneau, Bouton1, the unnamed button, Sous and Petit.
  ASSERT_EQ(lignes.size(), 5u);
  EXPECT_EQ(lignes[0].rfind("Panneau: ", 0), 0u);
  EXPECT_EQ(lignes[1], "    Bouton1: TKVButton");
  EXPECT_EQ(lignes[3].rfind("    Sous: ", 0), 0u);
  EXPECT_EQ(lignes[4], "        Petit: TKVButton");
  EXPECT_TRUE(Arbre.LignesExport(0).empty());
}

// Moving a control under itself or one of its descendants would make a parent loop:
// refused, while any other container is fine.
TEST_F(ArbreControles, ParentageRefuseSurSoiEtSesDescendants)
{
  EXPECT_FALSE(TArbreControlesF11::ParentageAutorise(Panneau, Panneau));
  EXPECT_FALSE(TArbreControlesF11::ParentageAutorise(Panneau, Bouton1));
  EXPECT_FALSE(TArbreControlesF11::ParentageAutorise(Fenetre.get(), Panneau));  // the root has no parent
  // The first argument is the control to move, the second its new parent. A hidden container is
  // accepted like a shown one.
  EXPECT_TRUE(TArbreControlesF11::ParentageAutorise(Bouton1, Cache));
  EXPECT_TRUE(TArbreControlesF11::ParentageAutorise(Panneau, Cache));
}
}  // namespace arbre_controles_f11_test

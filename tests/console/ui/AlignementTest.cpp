/*
 * Checks the layout of child controls inside a parent, along with the inheritance of colour and
 * font. Each layout test creates children with a starting size and an alignment, shows the parent,
 * then compares exact rectangles, often again after resizing the parent. The expected numbers
 * follow from one rule: aligned controls take strips from the free area in a fixed order, and the
 * client control gets what is left.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
class TPanneau : public QWidget, public TKVControle
{
  KV_CLASSE(TPanneau, TKVControle)
  explicit TPanneau(QWidget* AParent = nullptr) : QWidget(AParent), TKVControle(this) {}
  // Announces the destruction while the widget and control bases are both still whole, as they are
  // destroyed only after this body.
  ~TPanneau() override { CommencerDestruction(); }
};
KV_CLASSE_IMPL(TPanneau)

TPanneau* Enfant(QWidget* AParent, TAlign AAlign, int ALargeur, int AHauteur, int AX = 0, int AY = 0)
{
  // The bounds come before the alignment because the layout reuses them: a top control keeps its
  // height and is stretched in width, and its position decides its rank among controls on the same
  // edge.
  auto* p = new TPanneau(AParent);
  p->SetBounds(AX, AY, ALargeur, AHauteur);
  p->SetAlign(AAlign);
  return p;
}

QRect R(TPanneau* A) { return A->geometry(); }
}  // namespace

TEST(Alignement, OrdreHautBasGaucheDroiteClient)
{
  TPanneau parent;
  parent.SetBounds(0, 0, 200, 100);
  parent.SetPadding({5, 5, 5, 5});
  // Created in another order than they are laid out.
  auto* client = Enfant(&parent, alClient, 10, 10);
  auto* droite = Enfant(&parent, alRight, 40, 10);
  auto* gauche = Enfant(&parent, alLeft, 30, 10);
  auto* bas = Enfant(&parent, alBottom, 10, 10);
  auto* haut = Enfant(&parent, alTop, 10, 20);
  parent.show();
  // Padding of 5 leaves 190 by 90. The top strip takes 20 and the bottom 10, leaving 60 in height;
  // left takes 30 and right 40, leaving 190 - 70 = 120 in width for the client.
  EXPECT_EQ(R(haut), QRect(5, 5, 190, 20));
  EXPECT_EQ(R(bas), QRect(5, 85, 190, 10));
  EXPECT_EQ(R(gauche), QRect(5, 25, 30, 60));
  EXPECT_EQ(R(droite), QRect(155, 25, 40, 60));
  EXPECT_EQ(R(client), QRect(35, 25, 120, 60));

  // The parent grows: the layout follows.
  parent.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(R(client), QRect(35, 25, 220, 110));
  // A hidden control gives its place up.
  haut->hide();
  // Without the 20 of the top strip, the height is 150 - 10 of padding - 10 of the bottom strip =
  // 130.
  EXPECT_EQ(R(gauche), QRect(5, 5, 30, 130));
}

TEST(Alignement, EnfantVisibleReplaceSesPropresEnfants)
{
  // Three levels, all shown: a container resized by its parent's layout lays out its own
  // children for its new size, not for the old one.
  TPanneau fenetre;
  fenetre.SetBounds(0, 0, 200, 100);
  auto* cadre = Enfant(&fenetre, alClient, 10, 10);
  auto* barre = Enfant(cadre, alBottom, 10, 20);
  auto* droite = Enfant(cadre, alRight, 30, 10);
  fenetre.show();
  ASSERT_TRUE(cadre->isVisible());
  EXPECT_EQ(R(barre), QRect(0, 80, 200, 20));
  EXPECT_EQ(R(droite), QRect(170, 0, 30, 80));

  fenetre.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(R(cadre), QRect(0, 0, 300, 150));
  // Computed from the new size of the frame: 150 - 20 = 130 for the bar and 300 - 30 = 270 for the
  // right panel. Stale sizes would give 80 and 170.
  EXPECT_EQ(R(barre), QRect(0, 130, 300, 20));
  EXPECT_EQ(R(droite), QRect(270, 0, 30, 130));
}

TEST(Alignement, MargesEtOrdreSelonLaPosition)
{
  TPanneau parent;
  parent.SetBounds(0, 0, 100, 100);
  auto* premier = Enfant(&parent, alTop, 10, 10);
  auto* second = Enfant(&parent, alTop, 10, 10, 0, 50);
  parent.show();
  EXPECT_EQ(R(premier), QRect(0, 0, 100, 10));
  // The starting position of 50 only ranks it second; the layout packs it directly under the
  // first, leaving no gap.
  EXPECT_EQ(R(second), QRect(0, 10, 100, 10));
  // Moved above the other, it comes first along the edge.
  second->SetBounds(0, -1, 10, 10);
  EXPECT_EQ(R(second), QRect(0, 0, 100, 10));
  premier->SetAlignWithMargins(true);
  premier->SetMargins({2, 3, 4, 5});
  // Margins are left, top, right, bottom: y is 10 + 3 = 13 and the width 100 - 2 - 4 = 94, while
  // the height of 10 is kept.
  EXPECT_EQ(R(premier), QRect(2, 13, 94, 10));
}

TEST(Alignement, ContraintesEtTailleAutomatique)
{
  TPanneau parent;
  parent.SetBounds(0, 0, 100, 100);
  auto* gauche = Enfant(&parent, alLeft, 500, 10);
  // The third value caps the width and the fourth the height; zero means no limit. The 500 asked
  // for becomes 60, and the client gets the remaining 40.
  gauche->SetConstraints({0, 0, 60, 0});
  auto* client = Enfant(&parent, alClient, 10, 10);
  parent.show();
  EXPECT_EQ(R(gauche), QRect(0, 0, 60, 100));
  EXPECT_EQ(R(client), QRect(60, 0, 40, 100));
  client->SetConstraints({0, 0, 0, 30});
  EXPECT_EQ(R(client).height(), 30);

  TPanneau boite;
  boite.SetPadding({0, 0, 4, 6});
  Enfant(&boite, alNone, 20, 10, 10, 10);
  Enfant(&boite, alNone, 5, 5, 40, 2);
  boite.SetAutoSize(true);
  // The size follows the furthest edges of the children plus the padding: 40 + 5 + 4 = 49 wide,
  // and 10 + 10 + 6 = 26 high.
  EXPECT_EQ(boite.size(), QSize(49, 26));
}

TEST(Alignement, AncresSuiventLesBordsDuParent)
{
  TPanneau parent;
  parent.SetBounds(0, 0, 100, 100);
  struct
  {
    TAnchors Ancres;
    QRect Attendu;
  } cas[] = {
      {akLeft | akTop, QRect(10, 10, 20, 20)},
      {akRight | akBottom, QRect(60, 60, 20, 20)},
      {akLeft | akRight | akTop | akBottom, QRect(10, 10, 70, 70)},
      {0, QRect(35, 35, 20, 20)},
  };
  std::vector<TPanneau*> enfants;
  for (const auto& c : cas)
  {
    auto* e = Enfant(&parent, alNone, 20, 20, 10, 10);
    e->SetAnchors(c.Ancres);
    enfants.push_back(e);
  }
  parent.show();
  parent.SetBounds(0, 0, 150, 150);
  for (std::size_t i = 0; i < enfants.size(); ++i) EXPECT_EQ(R(enfants[i]), cas[i].Attendu) << i;
}

TEST(Alignement, DansUnParentOrdinaire)
{
  // A plain widget rather than the test's panel, so the child must follow Qt's own resizing of its
  // parent.
  QWidget parent;
  parent.resize(100, 50);
  auto* client = Enfant(&parent, alClient, 10, 10);
  parent.show();
  EXPECT_EQ(R(client), QRect(0, 0, 100, 50));
  parent.resize(120, 60);
  EXPECT_EQ(R(client), QRect(0, 0, 120, 60));
}

TEST(ControleParent, CouleurEtPoliceDuParent)
{
  TPanneau parent;
  parent.SetColor(CouleurHex(0x123456));
  parent.Font().SetSize(12);
  // The font is edited in place, so this call is what makes the new size take effect and reach the
  // children.
  parent.AppliquerFont();
  auto* enfant = new TPanneau(&parent);
  EXPECT_TRUE(enfant->ParentColor());
  EXPECT_EQ(enfant->Color(), CouleurHex(0x123456));
  EXPECT_EQ(enfant->Font().Size(), 12);
  // The parent changes: the child follows.
  parent.SetColor(CouleurHex(0x654321));
  EXPECT_EQ(enfant->Color(), CouleurHex(0x654321));
  // Its own colour and font end the link.
  enfant->SetColor(clBlack);
  EXPECT_FALSE(enfant->ParentColor());
  parent.SetColor(clWhite);
  EXPECT_EQ(enfant->Color(), clBlack);
  enfant->Font().SetSize(7);
  enfant->AppliquerFont();
  EXPECT_FALSE(enfant->ParentFont());
  EXPECT_EQ(enfant->Font().Size(), 7);
  enfant->SetParentColor(true);
  // Restoring the link takes the parent's present colour at once, including the change made while
  // the link was cut.
  EXPECT_EQ(enfant->Color(), clWhite);
  // A form keeps its own colour whatever its parent.
  TPanneau fenetre;
  fenetre.setWindowFlag(Qt::Window);
  fenetre.SetColor(clBlack);
  EXPECT_EQ(fenetre.Color(), clBlack);
}

// Grouped rows of the grid: the level indentation and text offset, the cumul buttons'
// places, the halo of their glyph on a selected row, and the deploy button of a group
// line without children.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/menus/KVCurseurs.h"
#include "platform/gui/Ecran.h"
#include "tests/console/lists/ListesExemples.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Builds the group description the tests share: it can be deployed, has no cumul button and no
// text. Callers pass ALevel equal to ALevelMax for a detail line and a lower level for a group
// line, then fill in the fields their case needs.
TypeInfoCumul GroupeCumul(std::int32_t ALevel, std::int32_t ALevelMax, TypeDessinCumul ADessin)
{
  TypeInfoCumul c;
  c.CreateLevel(false, ALevel, ALevelMax, ADessin);
  c.OptionsCumul = TypeOptionsCumul{ocDeployable};
  return c;
}

// A grid of 4 columns and 6 rows with no data source, whose drawing methods are called directly on
// its off-screen picture.
struct TGrilleCumul
{
  TKovalinListe Grille;
  TGrilleCumul()
  {
    Grille.SetColCount(4);
    Grille.SetRowCount(6);
    Grille.resize(400, 160);
    // The grid is never shown here, so the picture is sized by hand to match the grid before
    // anything is drawn or read.
    Grille.BitmapHorsEcran().SetSize(400, 160);
  }
  // The pixels of the picture differing from ACouleur inside ARect.
  std::int32_t PixelsDifferents(const TRect& ARect, TColor ACouleur)
  {
    // Right and Bottom are excluded, so an empty rectangle gives 0. Each comparison adds 0 or 1 to
    // the count.
    std::int32_t n = 0;
    for (std::int32_t x = ARect.Left; x < ARect.Right; ++x)
      for (std::int32_t y = ARect.Top; y < ARect.Bottom; ++y) n += Grille.BitmapHorsEcran().Pixel(x, y) != ACouleur;
    return n;
  }
  // Covers the whole picture with one colour, so that a pixel found different afterwards comes
  // from the drawing call under test.
  void Remplir(TColor ACouleur)
  {
    TCanvas& c = Grille.BitmapHorsEcran().Canvas();
    c.Brush() = TBrush{ACouleur, bsSolid};
    c.FillRect(Rect(0, 0, Grille.BitmapHorsEcran().Width(), Grille.BitmapHorsEcran().Height()));
  }
};

TEST(GroupesCumul, DecalageDuTexteAuNiveau3)
{
  TGrilleCumul g;
  // Expected values are built from the grid's own padding and character width, so they hold
  // whatever the font or the scale.
  const std::int32_t marge = g.Grille.GetMargeCellule(), car = g.Grille.ExtentZero().cx;
  const std::int32_t bouton = g.Grille.TailleBoutonDeploiement(false);
  // The product comes before the integer division: a text height of 16 gives 32 / 3 = 10.
  EXPECT_EQ(bouton, static_cast<std::int32_t>(g.Grille.ExtentZero().cy * 2 / 3));
  EXPECT_EQ(g.Grille.TailleBoutonDeploiement(true), bouton - 1);
  const TypeInfoCumul c = GroupeCumul(3, 4, dcLigne);
  // Each level above the group's own adds two characters. Level 3 has two levels above it, so with
  // a character of 7 the retreat is 2 * 2 * 7 = 28, after the padding.
  EXPECT_EQ(g.Grille.GetDecalageNiveauCumul(c, true), marge + 2 * 2 * car);
  EXPECT_EQ(g.Grille.GetDecalageNiveauCumul(c), 0) << "sans la marge, pas de retrait de niveau";
  // The text starts after the level's retreat, the deploy button and a second padding. A title,
  // checked next, has no button and so starts its text at the level's own offset.
  EXPECT_EQ(g.Grille.GetDecalageTexteCumul(c), marge + 2 * 2 * car + bouton + marge);
  EXPECT_EQ(g.Grille.GetDecalageTexteCumul(GroupeCumul(3, 4, dcTitre)), marge + 2 * 2 * car) << "un titre n'a pas de bouton";
  // A cell group is indented by the columns before its level.
  const std::int32_t lw = g.Grille.ListLineWidth();
  // Level 3 counts columns 0 and 1, each with its separating line, and adds no character retreat.
  EXPECT_EQ(g.Grille.GetDecalageNiveauCumul(GroupeCumul(3, 4, dcCellule), true),
            marge + g.Grille.ColWidth(0) + lw + g.Grille.ColWidth(1) + lw);
  // A custom line adds both parts: the columns before CustomColIndex, here column 0 alone, and the
  // character retreat less CustomIndentNegatif levels. Level 3 with a negative retreat of 1 leaves
  // (3 - 1 - 1) * 2 = 2 characters.
  TypeInfoCumul perso = GroupeCumul(3, 4, dcLigneCustom);
  perso.CustomColIndex = 1;
  perso.CustomIndentNegatif = 1;
  EXPECT_EQ(g.Grille.GetDecalageNiveauCumul(perso, true), marge + 2 * car + g.Grille.ColWidth(0) + lw);
  // The button starts at the padding plus 4 characters: one pixel inside it is a hit, one pixel
  // before it is a miss.
  EXPECT_TRUE(g.Grille.SurBoutonDeploiement(c, marge + 4 * car + 1));
  EXPECT_FALSE(g.Grille.SurBoutonDeploiement(c, marge + 4 * car - 1));
}

// The grouped rows' object: where a group's level and text start, by kind of group,
// level, custom column and horizontal scroll (a column scrolled out takes no room).
TEST(GroupesCumul, TableDesDecalagesParGenreDeGroupe)
{
  TGrilleCumul g;
  TCumulListe& cumul = g.Grille.Cumul();
  for (std::int32_t c = 0; c < 4; ++c) g.Grille.SetColWidth(c, 150);
  const std::int32_t marge = g.Grille.GetMargeCellule(), car = g.Grille.ExtentZero().cx;
  // w is the full step from one column to the next: the 150 set above plus the separating line.
  const std::int32_t bouton = cumul.TailleBoutonDeploiement(false), lw = g.Grille.ListLineWidth(), w = 150 + lw;
  struct Cas
  {
    const char* Quoi;
    TypeDessinCumul Dessin;
    std::int32_t Niveau, ColonnePerso, RetraitNegatif, ColonneGauche;
    std::int32_t Niveau0, Texte;  // with the padding; Texte -1: level + button + padding
  };
  // The scrolled case counts one w instead of two, since a left column of 2 hides column 1. The
  // last two cases differ only by the negative retreat: at level 2 it cancels the single step of
  // two characters and leaves the columns' part alone.
  const Cas cas[] = {
      {"ligne, niveau 1", dcLigne, 1, -1, 0, 1, marge, -1},
      {"ligne, niveau 3", dcLigne, 3, -1, 0, 1, marge + 4 * car, -1},
      {"titre, niveau 2 : pas de bouton", dcTitre, 2, -1, 0, 1, marge + 2 * car, marge + 2 * car},
      {"ligne perso sans colonne", dcLigneCustom, 1, -1, 0, 1, marge, -1},
      {"cellule, niveau 3", dcCellule, 3, -1, 0, 1, marge + 2 * w, -1},
      {"cellule, niveau 3, colonne 1 défilée", dcCellule, 3, -1, 0, 2, marge + w, -1},
      {"perso en colonne 2, niveau 2", dcCustom, 2, 2, 0, 1, marge + 2 * car + 2 * w, -1},
      {"perso en colonne 2, retrait négatif", dcCustom, 2, 2, 1, 1, marge + 2 * w, -1},
  };
  for (const Cas& c : cas)
  {
    // The grid is shared by all the cases, so each one sets its own scroll position; otherwise the
    // scrolled case would shift those after it.
    g.Grille.SetLeftCol(c.ColonneGauche);
    TypeInfoCumul info = GroupeCumul(c.Niveau, 4, c.Dessin);
    info.CustomColIndex = c.ColonnePerso;
    info.CustomIndentNegatif = c.RetraitNegatif;
    EXPECT_EQ(cumul.GetDecalageNiveauCumul(info, true), c.Niveau0) << c.Quoi;
    const std::int32_t texte = c.Texte >= 0 ? c.Texte : c.Niveau0 + bouton + marge;
    EXPECT_EQ(cumul.GetDecalageTexteCumul(info), texte) << c.Quoi;
    // With an empty button list, the end of the buttons falls back to the start of the text.
    EXPECT_EQ(cumul.FinBoutonsCumul(info), texte) << c.Quoi << " : sans bouton de cumul";
    EXPECT_EQ(g.Grille.GetDecalageTexteCumul(info), texte) << c.Quoi << " : le nom de la grille";
  }
}

// Checks that the drawing positions and the hit test agree, for a group line without cumul buttons
// and then with two.
TEST(GroupesCumul, BoutonsCumulEtIntervalle)
{
  TGrilleCumul g;
  TypeInfoCumul c = GroupeCumul(1, 2, dcLigne);
  TypeBoutonCumul genre = bcPlus;
  EXPECT_EQ(g.Grille.FinBoutonsCumul(c), g.Grille.GetDecalageTexteCumul(c)) << "sans bouton";
  EXPECT_EQ(g.Grille.BoutonCumulEn(c, g.Grille.GetDecalageTexteCumul(c) + 1, genre), -1);
  // Both buttons are of the same kind, so asking for a position by kind gives the first one; the
  // second is worked out from the width and the gap.
  c.BoutonsCumul = {bcPlus, bcPlus};
  // The width is the row height less a scaled 3 on both sides: a row of 20 at scale 1 gives 14.
  const std::int32_t largeur = g.Grille.DefaultRowHeight() - 2 * g.Grille.Echelle(3);
  const std::int32_t debut = g.Grille.PositionBoutonCumul(c, bcPlus);
  EXPECT_EQ(debut, g.Grille.GetDecalageTexteCumul(c));
  EXPECT_EQ(g.Grille.FinBoutonCumul(c, bcPlus), debut + largeur);
  const std::int32_t second = debut + largeur + g.Grille.Echelle(3);
  EXPECT_EQ(g.Grille.FinBoutonsCumul(c), second + largeur);
  struct Cas
  {
    std::int32_t X, Index;
  };
  // Each button includes its first pixel and excludes its end. With a start of 30, a width of 14
  // and a gap of 3, the first takes 30 to 43, 44 to 46 belong to no button, and the second takes
  // 47 to 60.
  for (const Cas cas : {Cas{debut, 0}, Cas{debut + largeur - 1, 0}, Cas{debut + largeur, -1}, Cas{second - 1, -1},
                        Cas{second, 1}, Cas{second + largeur, -1}, Cas{debut - 1, -1}})
    EXPECT_EQ(g.Grille.BoutonCumulEn(c, cas.X, genre), cas.Index) << "x = " << cas.X;
}

TEST(GroupesCumul, HaloDuGlypheSurUneLigneSelectionnee)
{
  TGrilleCumul g;
  // Each component of this background is well below the 0xD0 threshold used in blancs, so the
  // background itself is never counted as light.
  const TColor fond = CouleurHex(0x6B6E77);
  const std::int32_t cote = g.Grille.DefaultRowHeight() - 2 * g.Grille.Echelle(3);
  const TRect r = Rect(10, 10, 10 + cote, 10 + g.Grille.DefaultRowHeight());
  // Two pixels wider than the button on each side, because the halo may spill past its edges.
  const TRect sonde = Rect(r.Left - 2, r.Top, r.Right + 2, r.Bottom);
  const auto blancs = [&] {
    std::int32_t n = 0;
    for (std::int32_t x = sonde.Left; x < sonde.Right; ++x)
      for (std::int32_t y = sonde.Top; y < sonde.Bottom; ++y)
      {
        const TColor p = g.Grille.BitmapHorsEcran().Pixel(x, y);
        // A pixel counts as light only if its three components all exceed 0xD0, which leaves room
        // for antialiased edges that are not pure white.
        n += RougeDe(p) > 0xD0 && VertDe(p) > 0xD0 && BleuDe(p) > 0xD0;
      }
    return n;
  };
  g.Remplir(fond);
  g.Grille.DrawCumulButton(r, TListORBDrawState{}, bcPlus, false);
  EXPECT_GT(g.PixelsDifferents(sonde, fond), 0) << "le glyphe est dessiné";
  EXPECT_EQ(blancs(), 0) << "pas de halo hors sélection";
  // Repainting removes the first glyph, so the two drawings differ only by gdSelected.
  g.Remplir(fond);
  g.Grille.DrawCumulButton(r, TListORBDrawState{gdSelected}, bcPlus, false);
  EXPECT_GT(blancs(), 0) << "un halo clair sur une ligne sélectionnée";
}

TEST(GroupesCumul, BoutonDUnGroupeSansFils)
{
  TGrilleCumul g;
  // A tree source whose lines have no children.
  TRef<TInterfaceurListe> source = NouveauRef<TInterfaceurListe>(nullptr);
  source->SetModeArbre(true);
  g.Grille.LierInterfaceur(TRef<IInterfaceurListe>(source.get()));
  TypeInfoCumul c = GroupeCumul(1, 2, dcLigne);
  c.NumeroArticle = 7;
  const TColor fond = clWhite;
  const TRect cellule = Rect(0, 20, 200, 20 + g.Grille.DefaultRowHeight());
  const std::int32_t gauche = g.Grille.GetDecalageNiveauCumul(c, true);
  const TRect bouton = Rect(gauche, cellule.Top, gauche + g.Grille.TailleBoutonDeploiement(false) + 1, cellule.Bottom);

  g.Remplir(fond);
  // The returned range still runs from the level's offset to the text's offset when no button is
  // drawn, so the text stays aligned with that of groups that have one.
  const TKovalinListe::TPlageCumul plage = g.Grille.DrawDeployButton(cellule, c, TListORBDrawState{}, false);
  EXPECT_EQ(plage.Debut, gauche);
  EXPECT_EQ(plage.Fin, g.Grille.GetDecalageTexteCumul(c));
  EXPECT_EQ(g.PixelsDifferents(bouton, fond), 0) << "pas de bouton sans enfants";

  g.Grille.SetBoutonsGroupesSansFils(true);
  g.Remplir(fond);
  g.Grille.DrawDeployButton(cellule, c, TListORBDrawState{}, false);
  EXPECT_GT(g.PixelsDifferents(bouton, fond), 0);
  // One pixel of the exact grey is enough, as the button's glyph and edges may use other colours.
  bool gris = false;
  for (std::int32_t x = bouton.Left; x < bouton.Right; ++x)
    for (std::int32_t y = bouton.Top; y < bouton.Bottom; ++y)
      gris = gris || g.Grille.BitmapHorsEcran().Pixel(x, y) == CouleurHex(0xD9DBDC);
  EXPECT_TRUE(gris) << "gris : il ne peut pas se déployer";

  // A detail line never gets one.
  TypeInfoCumul detail = GroupeCumul(2, 2, dcLigne);
  // The option for childless groups is still on here, so this also shows that it does not extend
  // to lines at the deepest level.
  g.Remplir(fond);
  g.Grille.DrawDeployButton(cellule, detail, TListORBDrawState{}, false);
  const std::int32_t g2 = g.Grille.GetDecalageNiveauCumul(detail, true);
  EXPECT_EQ(g.PixelsDifferents(Rect(g2, cellule.Top, g2 + 20, cellule.Bottom), fond), 0);
  // source was declared after g and is released before it, so the grid is detached while both are
  // still there.
  g.Grille.DelierInterfaceur();
}

using exemples::TTableExemple;

// Three columns of 70; line 1 grouped by AGroupe, lines 2 and 3 its details; shown.
struct TListeGroupee
{
  TKVCustomSkinListe Liste;
  TTableExemple Table;
  explicit TListeGroupee(const TypeInfoCumul& AGroupe)
  {
    TKovalinListe& g = G();
    for (const char* n : {"a", "b", "c"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 70, ""));
    // The right side of the assignment is evaluated before the indexing inserts an entry, so
    // Groupes is empty for the first number only. That line receives AGroupe, and the following
    // ones become details of level 2 out of 2.
    for (const std::uint32_t n : Table.Remplir(3))
      Table.Groupes[n] = Table.Groupes.empty() ? AGroupe : GroupeCumul(2, 2, dcLigne);
    g.LierInterfaceur(Table.Interfaceur());
    g.SetFixedCols(0);
    // Row 0 holds the titles, so the three lines of the table are rows 1 to 3.
    g.SetRowCount(4);
    g.ReinitialiserPosition();
    Liste.resize(260, 4 * g.DefaultRowHeight() + 8);
    // The list is really shown and its pending events handled, so the tests can paint it, grab it
    // and move the pointer over it.
    Liste.show();
    QApplication::processEvents();
  }
  // Members are destroyed in reverse order, Table before Liste. Detaching in the destructor's body
  // happens while both still exist.
  ~TListeGroupee() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste.Grille(); }
};

TEST(GroupesCumul, LigneDeGroupePeinteSurToutLeRang)
{
  TypeInfoCumul groupe = GroupeCumul(1, 2, dcLigne);
  groupe.FEstDeploye = true;
  groupe.AvecCouleurs = true;
  groupe.Texte = "Sixième";
  groupe.BoutonsCumul = {bcPlus};
  TListeGroupee l(groupe);
  TKovalinListe& g = l.G();
  g.Paint();
  const TBitmap& image = g.BitmapHorsEcran();
  const TRect c0 = g.CellRect(0, 1), c2 = g.CellRect(2, 1), detail = g.CellRect(2, 2);
  // The band's colour is sampled near the bottom right corner of the last column, away from the
  // buttons and the text.
  const TColor bande = image.Pixel(c2.Right - 3, c2.Bottom - 2);
  EXPECT_EQ(image.Pixel(c0.Right - 1, c0.Bottom - 2), bande) << "la bande couvre la ligne, traits compris";
  EXPECT_NE(image.Pixel(detail.Right - 3, detail.Bottom - 2), bande) << "une ligne de détail est ordinaire";
  TypeInfoCumul c = groupe;
  const std::int32_t gauche = g.GetDecalageNiveauCumul(c, true), taille = g.TailleBoutonDeploiement(true);
  std::int32_t bouton = 0;
  for (std::int32_t x = gauche; x <= gauche + taille; ++x)
    for (std::int32_t y = c0.Top; y < c0.Bottom; ++y) bouton += image.Pixel(x, y) != bande;
  EXPECT_GT(bouton, 0) << "le bouton de déploiement";
  std::int32_t texte = 0;
  // Starts two pixels after the last button, so that the halo of its glyph is not taken for text.
  for (std::int32_t x = g.FinBoutonsCumul(c) + 2; x < c2.Right; ++x)
    for (std::int32_t y = c0.Top; y < c0.Bottom; ++y) texte += image.Pixel(x, y) != bande;
  EXPECT_GT(texte, 0) << "le texte du groupe après ses boutons";
}

// The hint of a cumul button is the owner's, asked with the group's line number and the
// button; elsewhere on the group line, and on a detail line, the owner is not asked.
TEST(GroupesCumul, BulleDUnBoutonDeCumulParLeProprietaire)
{
  TypeInfoCumul groupe = GroupeCumul(1, 2, dcLigne);
  groupe.FEstDeploye = true;
  groupe.Texte = "Sixième";
  groupe.BoutonsCumul = {bcPlus, bcPlus};
  TListeGroupee l(groupe);
  TKovalinListe& g = l.G();
  std::uint32_t numeroGroupe = 0;
  for (const auto& [numero, cumul] : l.Table.Groupes)
    if (cumul.FLevel == 1) numeroGroupe = numero;
  // Records the line number of each request, so the test can check when the owner is asked as well
  // as what it answers.
  std::vector<std::uint32_t> demandes;
  l.Liste.SetOnBoutonCumulHint([&](std::uint32_t ANumero, TypeBoutonCumul ABouton) {
    demandes.push_back(ANumero);
    return ABouton == bcPlus ? std::string("Total du groupe") : std::string();
  });
  const auto milieu = [&](std::int32_t ARow) {
    const TRect r = g.CellRect(0, ARow, true);
    return (r.Top + r.Bottom) / 2;
  };
  // The distance between the same points of two neighbouring buttons: a width plus the gap.
  const std::int32_t pas = g.Cumul().LargeurBoutonCumul() + g.Echelle(3);
  const std::int32_t cumul1 = g.PositionBoutonCumul(groupe, bcPlus) + g.Cumul().LargeurBoutonCumul() / 2;
  EXPECT_EQ(g.TexteHint(TPoint{cumul1, milieu(1)}), "Total du groupe");
  EXPECT_EQ(g.TexteHint(TPoint{cumul1 + pas, milieu(1)}), "Total du groupe");
  EXPECT_EQ(demandes, (std::vector<std::uint32_t>{numeroGroupe, numeroGroupe}));
  demandes.clear();
  EXPECT_NE(g.TexteHint(TPoint{g.FinBoutonsCumul(groupe) + 30, milieu(1)}), "Total du groupe");
  EXPECT_NE(g.TexteHint(TPoint{cumul1, milieu(2)}), "Total du groupe");
  // The stricter check: a different hint alone would not prove that the owner was left out.
  EXPECT_TRUE(demandes.empty());
}

// The deploy and cumul buttons of a group line under the pointer: drawn hot over the
// picture with the click cursor, one at a time, gone once the pointer leaves them.
TEST(GroupesCumul, BoutonsDeGroupeChaudsSousLePointeur)
{
  // With an image registered for the click cursor, its shape is Qt::BitmapCursor, which the test
  // can tell from the ordinary arrow.
  QImage fleche(16, 16, QImage::Format_ARGB32);
  fleche.fill(Qt::black);
  Ecran::DefinirCurseur(crKVClic, fleche, 0, 0);
  TypeInfoCumul groupe = GroupeCumul(1, 2, dcLigne);
  groupe.FEstDeploye = true;
  groupe.Texte = "Sixième";
  groupe.BoutonsCumul = {bcPlus, bcPlus};
  TListeGroupee l(groupe);
  TKovalinListe& g = l.G();
  const TRect ligne = g.CellRect(0, 1, true);
  const std::int32_t y = (ligne.Top + ligne.Bottom) / 2;
  // Halfway between the level's offset and the text's offset. With a level at 4, a button of 10
  // and a padding of 4, the text starts at 18 and the pointer lands at 11, inside the button.
  const std::int32_t deploiement = (g.GetDecalageNiveauCumul(groupe, true) + g.GetDecalageTexteCumul(groupe)) / 2;
  const std::int32_t pas = g.Cumul().LargeurBoutonCumul() + g.Echelle(3);
  const std::int32_t cumul1 = g.PositionBoutonCumul(groupe, bcPlus) + g.Cumul().LargeurBoutonCumul() / 2;
  const std::int32_t texte = g.FinBoutonsCumul(groupe) + 30;
  // The picture without feedback, the pointer on a detail line's cell of another column.
  QTest::mouseMove(&g, QPoint(texte, (g.CellRect(0, 2).Top + g.CellRect(0, 2).Bottom) / 2));
  g.RafraichirAffichage();
  const QImage sans = g.grab().toImage();
  auto differences = [&](const QImage& AImage, const TRect& R) {
    std::int32_t n = 0;
    // The rectangles are in logical units and the grabbed image in device pixels, so the bounds
    // are multiplied by the ratio.
    const qreal d = AImage.devicePixelRatio();
    for (std::int32_t py = int(R.Top * d); py < int(R.Bottom * d); ++py)
      for (std::int32_t px = int(R.Left * d); px < int(R.Right * d); ++px) n += AImage.pixel(px, py) != sans.pixel(px, py);
    return n;
  };
  struct Cas
  {
    const char* Quoi;
    std::int32_t X;
    TRect Bouton;  // empty: nothing hot
  };
  const std::int32_t gaucheCumul = g.PositionBoutonCumul(groupe, bcPlus);
  // The group's text comes last, so the pointer reaches it from a hot button and the case checks
  // that the feedback is erased. The deploy button's hot area runs up to the text's offset,
  // padding included.
  const Cas cas[] = {
      {"bouton de déploiement", deploiement,
       TRect{g.GetDecalageNiveauCumul(groupe, true), ligne.Top, g.GetDecalageTexteCumul(groupe), ligne.Bottom}},
      {"premier bouton de cumul", cumul1, TRect{gaucheCumul, ligne.Top, gaucheCumul + g.Cumul().LargeurBoutonCumul(), ligne.Bottom}},
      {"second bouton de cumul", cumul1 + pas,
       TRect{gaucheCumul + pas, ligne.Top, gaucheCumul + pas + g.Cumul().LargeurBoutonCumul(), ligne.Bottom}},
      {"texte du groupe", texte, TRect{}},
  };
  for (const Cas& c : cas)
  {
    QTest::mouseMove(&g, QPoint(c.X, y));
    const QImage image = g.grab().toImage();
    EXPECT_EQ(g.BoutonGroupeChaud(), c.Bouton) << c.Quoi;
    const TRect rangee{0, ligne.Top, g.width(), ligne.Bottom};
    if (c.Bouton.IsEmpty())
    {
      // Only the cumul button's bit must be clear here, whereas on a button the flags must equal
      // that bit exactly.
      EXPECT_EQ(g.DrapeauxSurvol() & TKovalinListe::cSurvolBoutonCumul, 0) << c.Quoi;
      EXPECT_EQ(differences(image, rangee), 0) << c.Quoi << " : plus rien de chaud";
      EXPECT_NE(g.cursor().shape(), Qt::BitmapCursor) << c.Quoi;
      continue;
    }
    EXPECT_EQ(g.DrapeauxSurvol(), TKovalinListe::cSurvolBoutonCumul) << c.Quoi;
    EXPECT_EQ(g.cursor().shape(), Qt::BitmapCursor) << c.Quoi << " : le curseur de clic";
    const std::int32_t dedans = differences(image, c.Bouton);
    EXPECT_GT(dedans, 0) << c.Quoi << " : dessiné chaud";
    // The glyph's halo may pass its button by a pixel or two.
    const std::int32_t halo = g.Echelle(2);
    const TRect autour{c.Bouton.Left - halo, c.Bouton.Top, c.Bouton.Right + halo, c.Bouton.Bottom};
    // Equal counts over the whole row and over the widened button mean that no pixel changed
    // elsewhere on the line.
    EXPECT_EQ(differences(image, rangee), differences(image, autour)) << c.Quoi << " : rien d'autre sur la ligne";
    // Moving inside the same button changes nothing.
    QApplication::processEvents();
    // The count is read after the pending events are handled, so a presentation still due from the
    // previous move is not charged to the next one.
    const std::int32_t presentations = g.NombrePresentations();
    QTest::mouseMove(&g, QPoint(c.X + 1, y));
    QApplication::processEvents();
    EXPECT_EQ(g.NombrePresentations(), presentations) << c.Quoi;
  }
  // A group that cannot deploy: its button does not answer the pointer.
  l.Table.Groupes.begin()->second.OptionsCumul = TypeOptionsCumul{};
  // The option was removed in the table after binding, and the pointer comes back from the group's
  // text, so the grid has to take the new value into account on this move.
  QTest::mouseMove(&g, QPoint(deploiement, y));
  EXPECT_EQ(g.BoutonGroupeChaud(), TRect{}) << "groupe qui ne se déploie pas";
  EXPECT_EQ(g.DrapeauxSurvol() & TKovalinListe::cSurvolBoutonCumul, 0);
  // The cursor was registered through Ecran and not through a local object, so it is removed
  // explicitly to keep it from later tests.
  Ecran::OublierCurseur(crKVClic);
}

// A group's text spans the row on screen; in an export it must be given by column 0 alone, or each
// column would repeat it.
TEST(GroupesCumul, TexteDuGroupeExporteUneFoisEnColonne0)
{
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  for (const char* n : {"a", "b", "c"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 70, ""));
  TTableExemple t;
  TypeInfoCumul groupe = GroupeCumul(1, 2, dcLigne);
  groupe.Texte = "Sixième";
  groupe.BoutonsCumul = {bcPlus};
  t.Groupes[t.Remplir(1)[0]] = groupe;
  g.LierInterfaceur(t.Interfaceur());
  g.SetFixedCols(0);
  g.SetRowCount(2);
  g.ReinitialiserPosition();
  liste.resize(260, 3 * g.DefaultRowHeight());
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  std::vector<std::string> textes;
  for (std::int32_t col = 0; col < 3; ++col)
  {
    // A new pass for each column, so that Textes returns what that single cell wrote.
    TPasseExport passe(g, meCSV);
    const TRect r = g.CellRect(col, 1);
    passe.DebuterCellule(r);
    TypeInfosCell scratch;
    g.DrawCell(info, col, 1, r, TListORBDrawState{}, scratch);
    textes.push_back(passe.Canvas().Textes());
  }
  EXPECT_EQ(textes, (std::vector<std::string>{"Sixième", "", ""}));
  g.DelierInterfaceur();
}
}  // namespace

// The list's two bars: scrolling the grid by line, page, thumb, top and bottom over rows
// some of which are hidden, the thumb snapping at the end of a scroll, the range and its
// disabled state, the veto while a cell is edited; the built-in buttons (glyphs, hints,
// toggles, clicks), the grouping-level buttons, the bars' layout and thickness; the
// captions and the sort cursors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// A list whose grid is given its size directly: rows (row 0 fixed) and columns (column 0
// fixed) of the given sizes, lines 1 pixel wide. The panel's own layout, which each scroll
// asks for, is held off by a batch: the grid keeps the size given.
struct TListeDefilee
{
  // The batch opened on this list in the constructor has no matching EndUpdate in the fixture, so
  // it stays open through each test that uses it.
  TKVCustomSkinListe Liste;

  // The counts are set before the sizes because row heights and column widths are assigned by
  // index. The bounds come last: each page is worked out from the fixed sizes, as in 100 - 20 - 1
  // = 79 for the rows.
  TListeDefilee(const std::vector<std::int32_t>& AHauteurs, const std::vector<std::int32_t>& ALargeurs,
                std::int32_t ALargeurGrille, std::int32_t AHauteurGrille)
  {
    // Opened before the first change to the grid, so that no size set below is undone by the
    // panel's own layout.
    Liste.BeginUpdate();
    TKovalinListe& g = G();
    g.SetListLineWidth(1);
    g.SetRowCount(static_cast<std::int32_t>(AHauteurs.size()));
    g.SetColCount(static_cast<std::int32_t>(ALargeurs.size()));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    for (std::size_t i = 0; i < AHauteurs.size(); ++i) g.SetRowHeight(static_cast<std::int32_t>(i), AHauteurs[i]);
    for (std::size_t i = 0; i < ALargeurs.size(); ++i) g.SetColWidth(static_cast<std::int32_t>(i), ALargeurs[i]);
    g.setGeometry(0, 0, ALargeurGrille, AHauteurGrille);
    g.ReinitialiserPosition();
    // Pages: the grid less its fixed row or column and their line.
    V().DefinirBornes(V().GetEtendueTotale(), AHauteurGrille - AHauteurs[0] - 1);
    // With the widths used by these tests the page is 200 - 30 - 1 = 169, against an extent of 8 ×
    // 51 - 1 = 407.
    H().DefinirBornes(H().GetEtendueTotale(), ALargeurGrille - ALargeurs[0] - 1);
  }
  TKovalinListe& G() { return Liste.Grille(); }
  TKVAscenseurVListe& V() { return *Liste.AscenseurV(); }
  TKVAscenseurHListe& H() { return *Liste.AscenseurH(); }
  // The cast gives the conditional a common type: H() and V() return two different classes, and
  // once one side is the base reference the other converts to it.
  TKVAscenseurListe& Barre(bool AHorz) { return AHorz ? static_cast<TKVAscenseurListe&>(H()) : V(); }
  // Reads the grid rather than the bar, so a test can check the scrolled cell apart from the
  // thumb: X is the first scrolled column, Y the first scrolled row.
  std::int32_t Premier(bool AHorz) { return AHorz ? G().CelluleHautGauche().X : G().CelluleHautGauche().Y; }
  void Placer(bool AHorz, std::int32_t APremier)
  {
    if (AHorz)
      G().SetLeftCol(APremier);
    else
      G().SetTopRow(APremier);
  }
};

// Row 0 fixed (20), rows 1..21 of 18 with rows 3 and 4 hidden: 19 rows of 19 with their
// line, extent 360; the grid 100 high leaves a page of 79.
std::vector<std::int32_t> HauteursAvecCachees()
{
  // Indices 0 to 21, the fixed row included; the two zeros set below take rows 3 and 4 out of the
  // extent together with their lines, hence 19 × 19 - 1 = 360.
  std::vector<std::int32_t> h(22, 18);
  h[0] = 20;
  h[3] = h[4] = 0;
  return h;
}
// Column 0 fixed (30), columns 1..8 of 50: extent 407; the grid 200 wide leaves 169.
std::vector<std::int32_t> LargeursDefilees() { return std::vector<std::int32_t>{30, 50, 50, 50, 50, 50, 50, 50, 50}; }
}  // namespace

// Each case places the first row or column, hands a scroll code and a proposed position to
// Defiler, then checks both the grid and the position that Defiler wrote back. Calling Defiler
// directly leaves out what the scroll bar widget adds around it.
TEST(DefilementListe, TableDesDefilements)
{
  struct TCas
  {
    const char* Nom;
    // Chooses the bar and the axis together: true reads columns through X, false reads rows
    // through Y.
    bool Horz;
    std::int32_t Premier;
    TScrollCode Code;
    // Defiler takes this by reference and may correct it; the expected position below is the value
    // after the call.
    std::int32_t Position;  // proposed by the scroll bar
    std::int32_t PremierAttendu, PositionAttendue;
  };
  // Row starts, hidden rows counting for nothing: row 1 at 0, row 2 at 19, row 5 at 38, row 6 at
  // 57, row 7 at 76, row 8 at 95. Page down from row 1 fits rows 1, 2, 5 and 6 (76 of 79), so row
  // 7 comes first, with the thumb at its end, 95. Page up from row 12 (171) proposes 171 - 79 =
  // 92, and row 8 is the first to start at or after it. The bottom is 360 - 79 + 1 = 282, with row
  // 18 first because rows 18 to 21 fit in the page and row 17 would not.
  const TCas cas[] = {
      {"ligne haut en haut", false, 1, scLineUp, 0, 1, 0},
      {"ligne bas depuis le haut", false, 1, scLineDown, 1, 2, 19},
      {"ligne bas vers une ligne cachée", false, 2, scLineDown, 20, 3, 38},
      {"ligne bas saute les cachées", false, 3, scLineDown, 39, 6, 57},
      {"ligne haut saute les cachées", false, 5, scLineUp, 37, 2, 19},
      {"ligne bas sur la dernière page: le bas", false, 18, scLineDown, 282, 18, 282},
      {"page bas depuis le haut", false, 1, scPageDown, 79, 7, 95},
      {"page bas près de la fin: le bas", false, 17, scPageDown, 345, 18, 282},
      {"page haut en haut", false, 1, scPageUp, 0, 1, 0},
      {"page haut dans la première page: le haut", false, 7, scPageUp, 0, 1, 0},
      {"page haut au milieu", false, 12, scPageUp, 92, 8, 95},
      {"pouce dans la première ligne: le haut", false, 9, scTrack, 10, 1, 0},
      {"pouce au milieu d'une ligne", false, 1, scTrack, 100, 8, 95},
      {"pouce dans la dernière page: le bas", false, 1, scTrack, 282, 18, 282},
      {"pouce relâché dans la dernière page", false, 1, scPosition, 300, 18, 282},
      {"haut", false, 12, scTop, 5, 1, 0},
      {"bas", false, 1, scBottom, 5, 18, 282},
      {"fin de défilement: rien", false, 12, scEndScroll, 77, 12, 77},
      {"colonne suivante", true, 1, scLineDown, 1, 2, 51},
      {"colonne précédente en haut", true, 1, scLineUp, 0, 1, 0},
      {"page à droite", true, 1, scPageDown, 169, 4, 204},
      {"page à gauche", true, 6, scPageUp, 100, 3, 102},
      {"tout à droite", true, 1, scBottom, 0, 6, 239},
      {"pouce à droite", true, 1, scTrack, 239, 6, 239},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // A new list for each case, so that neither the position nor the bounds of one scroll reach
    // the next.
    TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
    l.Placer(c.Horz, c.Premier);
    // A copy, because the case is const and Defiler rewrites its argument.
    std::int32_t position = c.Position;
    l.Barre(c.Horz).Defiler(c.Code, position);
    EXPECT_EQ(l.Premier(c.Horz), c.PremierAttendu);
    EXPECT_EQ(position, c.PositionAttendue);
  }
}

// Guards the case where no whole row fits in a page: counting the rows that fit would give zero,
// and the list would stay stuck on row 1.
TEST(DefilementListe, PremierElementPlusGrandQueLaPage)
{
  // Row 1 alone (120) is larger than the page (79): a page down still moves one row.
  std::vector<std::int32_t> h(10, 18);
  h[0] = 20;
  // With its line this row takes 121 pixels, so row 2 starts at 121, the position expected after
  // both scrolls.
  h[1] = 120;
  TListeDefilee l(h, LargeursDefilees(), 200, 100);
  // The page size, as a bar at 0 would propose it; it falls inside row 1, whose end is at 121.
  std::int32_t position = 79;
  l.V().Defiler(scPageDown, position);
  EXPECT_EQ(l.G().CelluleHautGauche().Y, 2);
  EXPECT_EQ(position, 121);
  // A line down too.
  l.G().SetTopRow(1);
  position = 1;
  l.V().Defiler(scLineDown, position);
  EXPECT_EQ(l.G().CelluleHautGauche().Y, 2);
  EXPECT_EQ(position, 121);
}

// Hidden rows must drop out of the extent, of the element size and of the thumb's position alike;
// if one of the three still counted them, thumb and grid would drift apart.
TEST(DefilementListe, EtenduesEtPositionsSansLesLignesCachees)
{
  TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
  EXPECT_EQ(l.V().GetEtendueTotale(), 360);
  EXPECT_EQ(l.H().GetEtendueTotale(), 407);
  // Indices on either side of the valid 0 to 21 give size 0 instead of reading outside the rows.
  EXPECT_EQ(l.V().GetTailleElement(-1), 0);
  EXPECT_EQ(l.V().GetTailleElement(22), 0);
  EXPECT_EQ(l.V().GetTailleElement(3), 0);
  // Rows 1, 2, 5, 6 before row 7.
  l.G().SetTopRow(7);
  // Moves the thumb to the start of the grid's first row: four visible rows of 19 precede row 7,
  // hence 76.
  l.V().SynchroniserPosition();
  EXPECT_EQ(l.V().Ascenseur()->value(), 76);
  // Outside the scrollable rows nothing moves.
  l.V().SetPremierVisible(0);
  // Row 0 is fixed and 22 is one past the last row; both requests must leave row 7 first.
  l.V().SetPremierVisible(22);
  EXPECT_EQ(l.G().CelluleHautGauche().Y, 7);
}

// Unlike the table above, this goes through the scroll bar itself, since the snap at the end of a
// scroll shows in the widget's value.
TEST(DefilementListe, LePouceSeCaleAuDebutDeLaPremiereLigneEnFinDeDefilement)
{
  TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
  TKVScrollBar& s = *l.V().Ascenseur();
  // 360 - 79 + 1 = 282. Qt's maximum is the highest position of the thumb, not the extent, so it
  // has to be derived from the page.
  ASSERT_EQ(s.maximum(), 282) << "positions de 0 à Max - Page + 1";
  ASSERT_EQ(s.pageStep(), 79);
  // A page down through Qt's own action: the thumb ends at the end of row 7, which
  // overflowed the page, until the scroll ends.
  s.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(l.G().CelluleHautGauche().Y, 7);
  EXPECT_EQ(s.value(), 95);
  std::int32_t fin = s.value();
  // The end code is sent by hand, as no mouse release occurs here. Defiler given scEndScroll
  // leaves the position as it is, as the table shows; through TraiterScroll the bar's value goes
  // back from 95 to 76, the start of row 7.
  s.TraiterScroll(scEndScroll, fin);
  EXPECT_EQ(s.value(), 76);
  EXPECT_EQ(l.G().CelluleHautGauche().Y, 7);
}

// When the fixed column is the only one there is nothing to scroll, so synchronising must leave
// the thumb where it is instead of computing a position from the grid.
TEST(DefilementListe, UneSeuleColonneNeBougeJamaisLePouce)
{
  TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
  l.G().SetColCount(1);
  l.H().Ascenseur()->setValue(30);
  l.H().SynchroniserPosition();
  EXPECT_EQ(l.H().Ascenseur()->value(), 30);
  // With two columns it follows the grid.
  l.G().SetColCount(3);
  l.G().SetFixedCols(1);
  // The grid's first scrolled column starts at 0, so the thumb drops from 30 to 0.
  l.H().SynchroniserPosition();
  EXPECT_EQ(l.H().Ascenseur()->value(), 0);
}

// The veto is checked twice, by asking AutoriserChangement and by moving the bar and counting
// change events, so both the answer and its effect are covered.
TEST(DefilementListe, ChangementRefuseDuranteLaSaisieDUneCellule)
{
  TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
  std::int32_t changements = 0;
  // Counts the changes that got past the veto; a refused one must not reach this handler.
  l.V().Ascenseur()->SetOnChange([&](TObject*) { ++changements; });
  bool accepte = true;
  l.G().DebuterSaisieCellule(TListCoord{1, 2});
  l.V().AutoriserChangement(nullptr, accepte);
  EXPECT_FALSE(accepte);
  l.V().Ascenseur()->setValue(40);
  EXPECT_EQ(changements, 0);
  l.G().TerminerSaisieCellule();
  // accepte is still false from the first call, so the bar has to write true itself; leaving the
  // argument alone would fail here.
  l.V().AutoriserChangement(nullptr, accepte);
  EXPECT_TRUE(accepte);
  // 60 differs from 0 and from 40, so this is a real change of value whether or not the bar kept
  // the refused 40.
  l.V().Ascenseur()->setValue(60);
  EXPECT_EQ(changements, 1);
}

// An inactive bar keeps its last useful range, so that its thumb does not jump while the list
// happens to fit and the position is still there when scrolling becomes possible again.
TEST(DefilementListe, BarreInactiveGardeSesBornes)
{
  TListeDefilee l(HauteursAvecCachees(), LargeursDefilees(), 200, 100);
  TKVAscenseurListe& v = l.V();
  ASSERT_TRUE(v.Ascenseur()->isEnabled());
  // 50 lies within both ranges used in this test, 0 to 282 and 0 to 151, so Qt has no reason to
  // clamp it.
  v.Ascenseur()->setValue(50);
  // Everything fits: disabled, the former range kept.
  v.DefinirBornes(70, 79);
  EXPECT_FALSE(v.Ascenseur()->isEnabled());
  // The rejected bounds (70, 79) leave no trace: maximum, page and position remain those set by
  // the fixture.
  EXPECT_EQ(v.BarreMax(), 360);
  EXPECT_EQ(v.BarrePage(), 79);
  EXPECT_EQ(v.Ascenseur()->maximum(), 282);
  EXPECT_EQ(v.Ascenseur()->value(), 50);
  // Max equal to the page: still disabled.
  v.DefinirBornes(79, 79);
  EXPECT_FALSE(v.Ascenseur()->isEnabled());
  // A new range: enabled, the position kept.
  v.DefinirBornes(200, 50);
  EXPECT_TRUE(v.Ascenseur()->isEnabled());
  // 200 - 50 + 1 = 151, by the same rule as 282 above.
  EXPECT_EQ(v.Ascenseur()->maximum(), 151);
  EXPECT_EQ(v.Ascenseur()->pageStep(), 50);
  EXPECT_EQ(v.Ascenseur()->value(), 50);
}

namespace
{
// The list's button events, as "name/tag" with the list as sender.
struct TEvenementsBoutons
{
  // In order of arrival; Dernier empties it.
  std::vector<std::string> Recus;
  // The handlers keep this and a reference to the list, so the recorder must stay at the same
  // address for as long as the list can fire events. A sender other than the list adds "?" to the
  // entry, which makes the comparison fail without a separate check.
  explicit TEvenementsBoutons(TKVCustomSkinListe& AListe)
  {
    // Builds one handler per event name. The inner lambda keeps the bare pointer, which is enough
    // because the names are string literals.
    auto noter = [this, &AListe](const char* ANom) {
      return [this, &AListe, ANom](TObject* ASender) {
        Recus.push_back(std::string(ANom) + (ASender == &AListe ? "" : "?"));
      };
    };
    AListe.SetOnBoutonCleClick(noter("Cle"));
    AListe.SetOnBoutonCrayonClick(noter("Crayon"));
    AListe.SetOnBoutonPlusClick(noter("Plus"));
    AListe.SetOnBoutonPoubelleClick(noter("Poubelle"));
    AListe.SetOnBoutonDeploiementClick(noter("Deploiement"));
    AListe.SetOnBoutonStatClick(noter("Stat"));
    AListe.SetOnBoutonFamillesClick(noter("Familles"));
    AListe.SetOnBoutonCSVClick(noter("CSV"));
    AListe.SetOnBoutonImportClick(noter("Import"));
    AListe.SetOnBoutonNiveauClick(noter("Niveau"));
    // The arrow event has its own signature: the tag gives the direction and is appended to the
    // name, so "Fleche-1" is the up arrow and "Fleche1" the down arrow.
    AListe.SetOnBoutonFlecheClick([this, &AListe](TObject* ASender, std::intptr_t ATag) {
      Recus.push_back("Fleche" + std::to_string(ATag) + (ASender == &AListe ? "" : "?"));
    });
  }
  // Returns the latest event and forgets the others. An empty string therefore means that nothing
  // fired since the previous call.
  std::string Dernier()
  {
    const std::string d = Recus.empty() ? std::string() : Recus.back();
    Recus.clear();
    return d;
  }
};
}  // namespace

// One list serves the whole table, so each case has to leave its button up, the search closed and
// the recorder empty for the next one.
TEST(AscenseursListe, BoutonsInternesGlyphesHintsBasculesEtClics)
{
  struct TCas
  {
    TypeBoutonInterne Bouton;
    // GlypheBas is 0 for a button with no glyph of its own when down; that holds for one toggle
    // too, bStat.
    TypeCodeChar Glyphe, GlypheBas;
    bool Bascule;
    const char* Hint;     // up
    const char* HintBas;  // down, for toggles
    // Empty for the search button, which opens the list's search instead of firing one of the
    // recorded events.
    const char* Evenement;
  };
  const TCas cas[] = {
      {bRecherche, 0xF002, 0, false, "Rechercher dans les lignes affichées", nullptr, ""},
      {bCle, 0xF0AD, 0, false, "Personnaliser les colonnes de la liste", nullptr, "Cle"},
      {bCrayon, 0xF040, 0, false, "", nullptr, "Crayon"},
      {bPlus, 0xF067, 0, false, "", nullptr, "Plus"},
      {bPoubelle, 0xF014, 0, false, "", nullptr, "Poubelle"},
      {bDeploiement, 0xE95D, 0xE96C, true, "Tout réduire / Tout déployer", "Tout réduire / Tout déployer", "Deploiement"},
      {bStat, 0xEA0F, 0, true, "", "", "Stat"},
      {bCumulEnListe, 0xE961, 0xF03A, true, "Ordonner par rubrique de famille", "Présenter en liste simple", "Familles"},
      {bExport, 0xE946, 0, false, "Copier la liste (format CSV)", nullptr, "CSV"},
      {bImport, 0xE908, 0, false, "Importer la liste (format CSV)", nullptr, "Import"},
      {bFlecheHaut, 0xF077, 0, false, "Intervertir cet élément avec le précédent", nullptr, "Fleche-1"},
      {bFlecheBas, 0xF078, 0, false, "Intervertir cet élément avec le suivant", nullptr, "Fleche1"},
  };
  TKVCustomSkinListe l;
  TEvenementsBoutons evenements(l);
  TKVAscenseurVListe& v = *l.AscenseurV();
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(NomValeurEnum(c.Bouton));
    // Read before GetBouton, which creates the button on demand. The check for a hidden button
    // applies just to those created here, as the list may already have made and shown some.
    const bool existait = v.BoutonExiste(c.Bouton);
    TKVFlatBoutonImage* b = v.GetBouton(c.Bouton);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(v.BoutonExiste(c.Bouton));
    EXPECT_EQ(v.GetBouton(c.Bouton), b) << "créé une seule fois";
    EXPECT_EQ(b->Name(), "_" + NomValeurEnum(c.Bouton));
    EXPECT_EQ(b->Picto().FCodeChar, c.Glyphe);
    EXPECT_EQ(b->PictoDown().FCodeChar, c.GlypheBas);
    EXPECT_EQ(b->AllowAllUp(), c.Bascule);
    // A toggle uses its own enum value as its group, so pressing one does not raise another, and
    // AllowAllUp lets it come up again on a second click. The plain buttons stay in group 0.
    EXPECT_EQ(b->GroupIndex(), c.Bascule ? static_cast<std::int32_t>(c.Bouton) : 0);
    EXPECT_FALSE(b->DrawButtonFace());
    EXPECT_FALSE(b->TabStop());
    EXPECT_TRUE(b->ShowHint());
    if (!existait)
    {
      EXPECT_TRUE(b->isHidden()) << "créé caché";
    }
    // The search button must not take the focus when clicked. GetBouton returns the base class,
    // and the unchecked cast relies on the built-in buttons being TKVSkinListeBoutonImage.
    EXPECT_EQ(static_cast<TKVSkinListeBoutonImage*>(b)->DonneFocus(), c.Bouton != bRecherche);
    EXPECT_EQ(b->HintCourant(), c.Hint);
    b->Click();
    EXPECT_EQ(evenements.Dernier(), c.Evenement);
    if (c.Bouton == bRecherche)
    {
      // The search it opened shows: the button stays down until it closes.
      EXPECT_TRUE(l.Recherche().RechercheVisible());
      EXPECT_TRUE(b->GetDown());
      // Has to come before the check below, which expects a button that is not a toggle to be up
      // again.
      l.Recherche().FermerRecherche(false);
    }
    EXPECT_EQ(b->GetDown(), c.Bascule) << "une bascule s'enfonce";
    if (c.Bascule)
    {
      EXPECT_EQ(b->HintCourant(), c.HintBas);
      b->Click();
      EXPECT_FALSE(b->GetDown()) << "et se relève";
      // Drops the event of the second click, which would otherwise still be in the recorder when
      // the next case starts.
      evenements.Dernier();
    }
  }
  // The number of buttons, cast to the enum, is not a button: the answer is null and nothing is
  // created.
  EXPECT_EQ(v.GetBouton(static_cast<TypeBoutonInterne>(NOMBRE_BOUTONS_INTERNES)), nullptr);
}

// On a shown panel, a real click on the "SansCumul" button goes back to level 0.
TEST(AscenseursListe, ClicSurSansCumulRevientAuNiveauZero)
{
  QWidget fenetre;
  // Owned by the window through Qt's parent link, hence the bare new: it goes when fenetre does.
  auto* l = new TKVCustomSkinListe(&fenetre);
  std::int32_t clics = 0;
  l->SetOnBoutonNiveauClick([&](TObject* ASender) {
    EXPECT_EQ(ASender, l);
    ++clics;
  });
  // The number of levels comes first, as level 2 has no meaning before the list has three of them.
  l->SetNombreNiveaux(3);
  l->SetAvecBoutonSansCumul(true);
  l->SetNiveauCourant(2);
  fenetre.resize(300, 400);
  l->setGeometry(0, 0, 300, 400);
  fenetre.show();
  // Lets the show and layout events run, so that the button has its place and is really visible
  // before the mouse click is sent to it.
  QApplication::processEvents();
  // Looked up by object name among all descendants, since the button sits inside the bar and not
  // directly in the list.
  auto* sans = l->findChild<TKVFlatBoutonImage*>(QStringLiteral("SansCumul"));
  ASSERT_NE(sans, nullptr);
  ASSERT_TRUE(sans->isVisible());
  QTest::mouseClick(sans, Qt::LeftButton);
  EXPECT_EQ(l->NiveauCourant(), 0);
  EXPECT_EQ(clics, 1);
  // Hidden, the no-grouping level is refused again.
  l->SetNiveauCourant(1);
  l->SetAvecBoutonSansCumul(false);
  l->SetNiveauCourant(0);
  EXPECT_EQ(l->NiveauCourant(), 1);
}

// Checks the numbering, which runs backwards: slot 0 is the deepest level, so level = number of
// levels - slot. With three levels, slot 2 is level 1 and slot 0 is level 3.
TEST(AscenseursListe, BoutonsDeNiveauxEtSansCumul)
{
  TKVCustomSkinListe l;
  TEvenementsBoutons evenements(l);
  TKVAscenseurVListe& v = *l.AscenseurV();
  v.AfficherBoutonSansCumul(true);
  EXPECT_EQ(v.BoutonSansCumul(), nullptr) << "sans niveau, pas de bouton sans cumul";

  // The order matters: the levels are counted, their buttons created, and the no-grouping button
  // is then asked for again, because the request made without levels created nothing.
  l.SetNombreNiveaux(3);
  v.CreerBoutonsNiveaux();
  v.AfficherBoutonSansCumul(true);
  ASSERT_NE(v.BoutonSansCumul(), nullptr);
  struct TCas
  {
    std::int32_t Slot;
    const char* Nom;
    // The glyph followed by the level's digit, compared as one string.
    std::string Glyphes;
    const char* Hint;
  };
  const TCas cas[] = {
      {2, "1Cumul", TexteCodeChar(0xE95D) + "1", "Réduire / Déployer le 1er niveau"},
      {1, "2Cumul", TexteCodeChar(0xE95D) + "2", "Réduire / Déployer le 2ème niveau"},
      {0, "3Cumul", TexteCodeChar(0xE95D) + "3", "Réduire / Déployer le 3ème niveau"},
  };
  // High enough for the four square buttons to be stacked; the positions are read after Disposer
  // has placed them.
  v.resize(v.width(), 400);
  v.Disposer();
  // The bar's width less one pixel of line on each side.
  const std::int32_t cote = v.width() - 2;
  TKVFlatBoutonImage* sans = v.BoutonSansCumul();
  EXPECT_EQ(sans->Name(), "SansCumul");
  EXPECT_EQ(sans->Picto().FCodeChar, 48u);
  EXPECT_EQ(sans->Tag(), 9);
  // Top to bottom: no grouping, then levels 1, 2, 3.
  std::int32_t haut = sans->y();
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TKVFlatBoutonImage* b = v.BoutonNiveau(c.Slot);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name(), c.Nom);
    EXPECT_EQ(b->Tag(), c.Slot);
    EXPECT_EQ(b->Picto().FVantorString, c.Glyphes);
    EXPECT_EQ(b->HintCourant(), c.Hint);
    // Each button starts one side plus a 1-pixel separator below the previous one, and haut then
    // moves down to it. This is why the table lists slots 2, 1, 0.
    EXPECT_EQ(b->geometry(), QRect(1, haut + cote + 1, cote, cote));
    haut = b->y();
  }
  EXPECT_EQ(v.BoutonNiveau(3), nullptr);

  v.BoutonNiveau(1)->Click();
  // Slot 1 of three levels: 3 - 1 = 2.
  EXPECT_EQ(l.NiveauCourant(), 2);
  EXPECT_EQ(evenements.Dernier(), "Niveau");
  v.BoutonNiveau(0)->Click();
  EXPECT_EQ(l.NiveauCourant(), 3);
  sans->Click();
  EXPECT_EQ(evenements.Dernier(), "Niveau");
  // A rebuild for one level: one button, the old ones gone with the next events.
  l.SetNombreNiveaux(1);
  v.CreerBoutonsNiveaux();
  // With one level left, slot 0 becomes level 1, so the same slot now bears another name.
  EXPECT_EQ(v.BoutonNiveau(0)->Name(), "1Cumul");
  EXPECT_EQ(v.BoutonNiveau(1), nullptr);
  // The old buttons are deleted later rather than at once, and no event loop runs here to do it.
  // Without this call "3Cumul" could still be found among the children.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(v.findChildren<TKVFlatBoutonImage*>(QStringLiteral("3Cumul")).size(), 0);

  // Hints exist for levels 1 to 10; a level on either side gives an empty text.
  EXPECT_EQ(HintNiveauCumul(0), "");
  EXPECT_EQ(HintNiveauCumul(10), "Réduire / Déployer le 10ème niveau");
  EXPECT_EQ(HintNiveauCumul(11), "");
}

// Checks the sharing of the bar's length: captions first, then the extra buttons, then the scroll
// bar. When room runs short the captions are the ones to be covered, and the buttons and scroll
// bar keep a minimum length.
TEST(AscenseursListe, BarreHorizontaleEtroiteLesBoutonsCouvrentLesLibelles)
{
  struct TCas
  {
    const char* Nom;
    std::int32_t Largeur;
    bool Actif;
    // Lower limit for the left edge of the scroll bar; it does not move the buttons.
    std::int32_t GaucheMin;
    bool Retrait;
  };
  const TCas cas[] = {
      {"large", 600, true, 0, false},
      {"étroite", 120, true, 0, false},
      {"étroite, barre inactive", 120, false, 0, false},
      {"gauche minimale", 600, true, 400, false},
      {"retrait droit", 600, true, 0, true},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TKVCustomSkinListe l;
    TKVAscenseurHListe& h = *l.AscenseurH();
    l.LibelleSelection()->SetCaption("3");
    l.LibelleExtraction()->SetCaption("12 345");
    for (const char* n : {"x1", "x2"})
    {
      auto b = std::make_unique<TKVSkinListeBoutonImage>(&l, true);
      b->setObjectName(n);
      // The bar takes over the button, so b is empty afterwards and the buttons are read back
      // through BoutonsSupplementaires.
      h.AjouterBoutonSupplementaire(std::move(b));
    }
    h.Ascenseur()->setEnabled(c.Actif);
    h.SetGaucheMinAscenseur(c.GaucheMin);
    h.SetRetraitDroit(c.Retrait);
    h.resize(c.Largeur, l.GetHorizontalBarThickness());
    h.Disposer();
    h.Disposer();  // the scroll bar's height is the bar's from the first layout on
    const std::int32_t cote = h.height() - 2;
    const QRect sel = h.LibelleSelection()->geometry();
    const QRect ext = h.LibelleExtraction()->geometry();
    // A caption is as wide as its text plus 10 pixels, measured with the label's own font so that
    // the test holds on any platform.
    const std::int32_t lSel = h.LibelleSelection()->fontMetrics().horizontalAdvance("3") + 10;
    const std::int32_t lExt = h.LibelleExtraction()->fontMetrics().horizontalAdvance("12 345") + 10;
    EXPECT_EQ(sel, QRect(1, 1, lSel, cote)) << "la sélection d'abord";
    EXPECT_EQ(ext, QRect(1 + lSel, 1, lExt, cote));
    // Two buttons with their separators, plus a scroll bar of four sides when active or three when
    // not. With a side of 16 that is 34 + 64 = 98, or 34 + 48 = 82.
    const std::int32_t besoin = 2 * (cote + 1) + (c.Actif ? 4 : 3) * cote;
    const std::int32_t apres = 1 + lSel + lExt;
    // If less than that remains after the captions, the buttons start as far from the right edge
    // as the need requires. With a side of 16 and a bar of 120, x is 120 - 98 = 22, even if the
    // captions end further right.
    const std::int32_t x = c.Largeur - apres < besoin ? c.Largeur - besoin : apres;
    const QRect x1 = h.BoutonsSupplementaires()[0]->geometry();
    const QRect x2 = h.BoutonsSupplementaires()[1]->geometry();
    EXPECT_EQ(x1, QRect(x, 1, cote, cote));
    EXPECT_EQ(x2, QRect(x + cote + 1, 1, cote, cote));
    if (c.Largeur < 200)
    {
      EXPECT_LT(x1.left(), ext.right()) << "les boutons couvrent la fin des libellés";
    }
    // The scroll bar follows the two buttons unless the minimum pushes it further: at 600 wide
    // with a minimum of 400 it gets the last 200 pixels, or one fewer if there is a right margin.
    const std::int32_t gauche = std::max(c.GaucheMin, x + 2 * (cote + 1));
    EXPECT_EQ(h.Ascenseur()->geometry(), QRect(gauche, 1, c.Largeur - gauche - (c.Retrait ? 1 : 0), cote));
  }
}

// The bar under a list with its captions and no scroll bar: the rest of its length is the
// secondary background, not the line colour (white in the dark mode).
TEST(AscenseursListe, BandeDesLibellesSansBlancEnModeSombre)
{
  for (const bool sombre : {false, true})
  {
    // A global option, set before the list is created so that its colours are read in the right
    // mode.
    OptionsLibrairies.GestionThemesVCL.ModeSombre = sombre;
    TKVCustomSkinListe l;
    TKVAscenseurHListe& h = *l.AscenseurH();
    l.LibelleSelection()->SetCaption("0");
    l.LibelleExtraction()->SetCaption("2");
    // With the scroll bar hidden, nothing but the bar's own painting covers the part to the right
    // of the captions.
    h.Ascenseur()->hide();
    h.resize(300, l.GetHorizontalBarThickness());
    h.Disposer();
    const QImage image = h.grab().toImage();
    // The grabbed image is in physical pixels, so logical coordinates are multiplied by this ratio
    // before a pixel is read.
    const qreal r = image.devicePixelRatio();
    const QColor attendu = EnQColor(CouleurFondSecondaire());
    for (const int x : {200, 290})
      EXPECT_EQ(image.pixelColor(int(x * r), int(h.height() / 2 * r)), attendu) << x << (sombre ? " sombre" : " clair");
  }
  // Put back for the other tests in the same process, which share the option.
  OptionsLibrairies.GestionThemesVCL.ModeSombre = false;
}

// The bar stays as long as one caption or the scroll bar is shown, so the test removes them one
// after the other and brings them back singly.
TEST(AscenseursListe, LibellesCachesUnAUn)
{
  TKVCustomSkinListe l;
  TKVAscenseurHListe& h = *l.AscenseurH();
  h.Ascenseur()->hide();
  h.MettreAJourVisibilite();
  TInfosLibelle& extraction = *l.LibelleExtraction();
  TInfosLibelle& selection = *l.LibelleSelection();
  // The caption object and the bar must refer to the same widget, or hiding one would leave the
  // other on screen.
  EXPECT_EQ(extraction.Label(), h.LibelleExtraction());
  EXPECT_EQ(selection.Label(), h.LibelleSelection());
  ASSERT_TRUE(extraction.Visible() && selection.Visible());
  // isHidden rather than isVisible: the list itself is not shown in this test, so isVisible would
  // be false whatever the bar decided.
  EXPECT_FALSE(h.isHidden());
  extraction.SetVisible(false);
  EXPECT_FALSE(extraction.Visible());
  EXPECT_FALSE(h.isHidden()) << "l'autre libellé garde la barre";
  selection.SetVisible(false);
  EXPECT_TRUE(h.isHidden()) << "ni libellé ni barre de défilement";
  // Inside a batch the bar only tells the list, which comes back to it at the end.
  const bool ouvert = l.BeginUpdate();
  ASSERT_TRUE(ouvert);
  selection.SetVisible(true);
  EXPECT_TRUE(h.isHidden());
  // The pending flag is what lets the list know that the bar still has to be updated after the
  // batch.
  EXPECT_TRUE(l.AscenseursEnAttente());
  l.EndUpdate();
  h.MettreAJourVisibilite();
  EXPECT_FALSE(h.isHidden());
  // The scroll bar alone keeps it shown too.
  selection.SetVisible(false);
  EXPECT_TRUE(h.isHidden());
  h.Ascenseur()->show();
  // Showing the scroll bar widget does not by itself go through the caption setters, so the bar is
  // asked to decide again.
  h.MettreAJourVisibilite();
  EXPECT_FALSE(h.isHidden());
}

TEST(AscenseursListe, ProprietesDesLibelles)
{
  TKVCustomSkinListe l;
  TInfosLibelle& e = *l.LibelleExtraction();
  EXPECT_TRUE(e.Automatique());
  EXPECT_TRUE(e.Autosize());
  EXPECT_EQ(e.CustomColor(), clNone);
  EXPECT_EQ(e.CustomFontColor(), clNone);
  EXPECT_EQ(e.Alignment(), taCenter);
  e.SetAlignment(taRightJustify);
  EXPECT_EQ(e.Alignment(), taRightJustify);
  e.SetHint("lignes extraites");
  EXPECT_EQ(e.Hint(), "lignes extraites");
  EXPECT_TRUE(e.Label()->ShowHint());
  // A caption lays the bar out again: the label takes its text's width.
  e.SetAutomatique(false);
  e.SetCaption("un texte assez long");
  EXPECT_EQ(e.Caption(), "un texte assez long");
  // The same text width plus 10 as in the layout test, here reached without an explicit call to
  // Disposer.
  EXPECT_EQ(e.Label()->width(), e.Label()->fontMetrics().horizontalAdvance("un texte assez long") + 10);
  // Colours: the list refreshes both captions, once per new value.
  std::int32_t rafraichis = 0;
  l.SetSurAfficherInfos([&](TObject*) { ++rafraichis; });
  e.SetCustomColor(0x00FF00);
  // The same colour again must not ask for another refresh.
  e.SetCustomColor(0x00FF00);
  EXPECT_EQ(rafraichis, 1);
  e.SetFontColor(0x0000FF);
  e.SetFontColor(0x0000FF);
  // The count is cumulative: one refresh for the background colour and one for the font colour.
  EXPECT_EQ(rafraichis, 2);
}

namespace
{
// A list of columns a..e (numbers 1..5, in that order) and AFixes columns on the right.
struct TListeTriee
{
  // Declared first, so it is destroyed last; its handler refers to the two members below.
  TKVCustomSkinListe Liste;
  std::vector<std::string> Demandes;  // names asked to SurAutoriserTri
  std::set<std::string> Refusees;
  // Columns are numbered from 1 in the order they are added. The handler captures this, so the
  // fixture must not be copied or moved once built.
  explicit TListeTriee(std::int32_t ANombreTris)
  {
    for (const char* n : {"a", "b", "c", "d", "e"}) Liste.Grille().AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
    Liste.SetNombreTris(ANombreTris);
    Liste.SetSurAutoriserTri([this](TObject*, std::int32_t AX, std::int32_t AY, const std::string& ANom, bool& AAccept) {
      EXPECT_EQ(AX, 0);
      EXPECT_EQ(AY, 0);
      Demandes.push_back(ANom);
      // Written just to refuse; otherwise the value passed in by the cursor stands, so the default
      // answer has to be acceptance.
      if (Refusees.count(ANom)) AAccept = false;
    });
  }
  // N is the key's number, starting at 1, not an index.
  TCurseurTri& C(std::int32_t N) { return *Liste.GetCurseurTri(N); }
};
}  // namespace

// Besides the final column, each case checks the exact list of names put to the handler, which
// fixes the order of the search: leftwards from the requested column, then rightwards.
TEST(CurseursTri, ColonneDeRemplacementAGaucheSinonADroite)
{
  struct TCas
  {
    const char* Nom;
    std::int32_t NombreTris;
    std::vector<std::string> Cachees;
    std::set<std::string> Refusees;
    std::int32_t Demandee;
    std::int32_t Attendue;
    std::vector<std::string> Demandes;
  };
  // For a request on c while the other key holds it, b is asked, then a, then d, then e, stopping
  // at the first one accepted. Hidden columns are passed over without a question, and a free
  // visible column is taken without one. If nothing is accepted, or the number is outside 1 to 5,
  // the cursor stays on 5.
  const TCas cas[] = {
      {"colonne libre", 2, {}, {}, 4, 4, {}},
      {"colonne de l'autre clé: à gauche", 2, {}, {}, 3, 2, {"b"}},
      {"à gauche cachées: à droite", 2, {"a", "b"}, {}, 3, 4, {"d"}},
      {"refusée par l'écran: la suivante à gauche", 2, {}, {"b"}, 3, 1, {"b", "a"}},
      {"tout refusé à gauche: à droite", 2, {}, {"a", "b"}, 3, 4, {"b", "a", "d"}},
      {"tout refusé: le curseur reste", 2, {}, {"a", "b", "d", "e"}, 3, 5, {"b", "a", "d", "e"}},
      {"une seule clé: l'autre colonne est 0", 1, {}, {}, 3, 3, {}},
      {"colonne cachée avec une seule clé: à gauche", 1, {"c"}, {}, 3, 2, {"b"}},
      {"hors bornes basse", 2, {}, {}, 0, 5, {}},
      {"hors bornes haute", 2, {}, {}, 6, 5, {}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TListeTriee l(c.NombreTris);
    for (const std::string& n : c.Cachees) l.Liste.Grille().AfficherColonne(n, false);
    // Key 1 on c, the cursor tried on e to start with.
    l.C(1).AffecterColonne(3);
    // AffecterColonne places the cursor directly: the expected lists of questions leave no room
    // for one asked during this preparation.
    l.C(2).AffecterColonne(5);
    TCurseurTri& curseur = c.NombreTris == 2 ? l.C(2) : l.C(1);
    // With a single key it is cursor 1 that is tested, so it leaves c for e, giving it the same
    // starting column as the two-key cases.
    if (c.NombreTris == 1) curseur.AffecterColonne(5);
    // Set after the preparation, so the refusals bear on the request under test.
    l.Refusees = c.Refusees;
    curseur.SetNumeroColonne(c.Demandee);
    EXPECT_EQ(curseur.NumeroColonne(), c.Attendue);
    EXPECT_EQ(l.Demandes, c.Demandes);
  }
}

TEST(CurseursTri, NomsDeColonnesEtColonnesFixesADroite)
{
  TListeTriee l(2);
  l.C(1).AffecterColonne(1);
  TCurseurTri& c2 = l.C(2);
  EXPECT_EQ(c2.NumeroTri(), 2);
  EXPECT_EQ(c2.SensTri(), 1);
  EXPECT_FALSE(c2.Dragging());
  // A cursor that has not been given a column has an empty name.
  EXPECT_EQ(c2.GetNomColonne(), "");
  c2.SetNomColonne("d");
  EXPECT_EQ(c2.NumeroColonne(), 4);
  EXPECT_EQ(c2.GetNomColonne(), "d");
  c2.SetNomColonne("inconnue");
  // An unknown name is ignored and the cursor keeps column 4, instead of losing its column.
  EXPECT_EQ(c2.NumeroColonne(), 4);
  // A hidden column drawn as a fixed right column may be sorted on.
  TKovalinListe& g = l.Liste.Grille();
  g.AfficherColonne("e", false);
  // The second argument is the column held by the other key, here 1; column 5 is refused because
  // it is hidden, not because it is taken.
  EXPECT_FALSE(c2.ColonneAcceptable(5, 1));
  l.Liste.ZonesFixes().AjouterFixedRightCol(g.ColonneParNumero(5));
  EXPECT_TRUE(c2.ColonneAcceptable(5, 1));
  EXPECT_FALSE(c2.ColonneAcceptable(5, 5)) << "jamais la colonne de l'autre clé";
  c2.SetNumeroColonne(5);
  EXPECT_EQ(c2.NumeroColonne(), 5);
  // Neither the request by name nor the one by number needed a replacement, so the handler was not
  // consulted.
  EXPECT_TRUE(l.Demandes.empty());
}

// Taking the thickness from the style keeps the scroll bar at its natural size, with one pixel of
// line on each side. With an extent of 16 the bar is 18 wide.
TEST(AscenseursListe, EpaisseurDuStylePlusDeuxEtDispositionQuiSuit)
{
  TKVCustomSkinListe l;
  const std::int32_t etendue = l.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &l);
  EXPECT_EQ(l.GetVerticalBarThickness(), etendue + 2);
  EXPECT_EQ(l.GetHorizontalBarThickness(), etendue + 2);
  TKVAscenseurVListe& v = *l.AscenseurV();
  EXPECT_EQ(v.width(), etendue + 2);
  EXPECT_EQ(l.AscenseurH()->height(), etendue + 2);
  // Two buttons then the scroll bar: squares as wide as a system scroll bar, 1-pixel
  // separators in the line colour between them.
  v.GetBouton(bRecherche)->show();
  v.GetBouton(bExport)->show();
  v.resize(v.width(), 10 * etendue);
  v.Disposer();
  const QRect r = v.GetBouton(bRecherche)->geometry();
  const QRect e = v.GetBouton(bExport)->geometry();
  EXPECT_EQ(r, QRect(1, 1, etendue, etendue));
  EXPECT_EQ(e, QRect(1, etendue + 2, etendue, etendue));
  // With an extent of 16 the buttons start at 1 and 18 and the scroll bar at 35. In a height of
  // 160 it is 124 high and ends before pixel 159, which is left for the bottom line.
  EXPECT_EQ(v.Ascenseur()->geometry(), QRect(1, 2 * etendue + 3, etendue, v.height() - 2 * etendue - 4));
  const QImage image = v.grab().toImage();
  const QColor trait = EnQColor(CouleurTrait());
  // Takes logical coordinates, like the geometries above, and converts them to the physical pixels
  // of the image.
  const auto pixel = [&](std::int32_t X, std::int32_t Y) {
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(X * dpr), static_cast<int>(Y * dpr));
  };
  EXPECT_EQ(pixel(0, etendue / 2), trait) << "bord gauche";
  EXPECT_EQ(pixel(etendue / 2, 0), trait) << "bord haut";
  EXPECT_EQ(pixel(etendue / 2, etendue + 1), trait) << "séparateur entre les boutons";
  EXPECT_EQ(pixel(etendue / 2, 2 * etendue + 2), trait) << "séparateur avant la barre";
  EXPECT_EQ(pixel(etendue + 1, etendue / 2), trait) << "bord droit";
}

TEST(DefilementListe, EtendueVisibleEtBornesSelonLaListe)
{
  // A list 400 × 300: 9 columns (column 0 fixed, 30; the others 50) and 30 rows (row 0
  // fixed, 20; the others 18), lines 1 pixel wide.
  TKVCustomSkinListe l;
  TKovalinListe& g = l.Grille();
  for (std::int32_t i = 0; i < 9; ++i) g.AjouterColonne(TInfoColonne::CreateNom("c" + std::to_string(i), 50, ""));
  g.SetListLineWidth(1);
  g.SetRowCount(30);
  g.SetFixedRows(1);
  g.SetFixedCols(1);
  g.SetColWidth(0, 30);
  g.SetRowHeight(0, 20);
  for (std::int32_t i = 1; i < 30; ++i) g.SetRowHeight(i, 18);
  l.resize(400, 300);
  const std::int32_t t = l.GetVerticalBarThickness();
  TKVAscenseurHListe& h = *l.AscenseurH();
  TKVAscenseurVListe& v = *l.AscenseurV();
  h.show();
  v.show();
  // The horizontal page loses the thickness of the other bar, the vertical one, plus a pixel, then
  // the fixed column with its line: 30 + 1 = 31.
  EXPECT_EQ(h.GetEtendueVisible(), 400 - (t + 1) - 31);
  EXPECT_EQ(v.GetEtendueVisible(), 300 - (l.GetHorizontalBarThickness() + 1) - 21);
  // Fixed right columns and fixed bottom rows take their part; a hidden bar leaves 2.
  l.ZonesFixes().AjouterFixedRightCol(g.ColonneParNumero(9));
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  // These two guards keep the checks below meaningful: with a width or height of 0, forgetting to
  // subtract the fixed zones would go unnoticed.
  ASSERT_GT(l.ZonesFixes().GetLargeurFixedRightCols(), 0);
  ASSERT_GT(l.ZonesFixes().GetHauteurFixedBottomRows(), 0);
  v.hide();
  h.hide();
  EXPECT_EQ(h.GetEtendueVisible(), 400 - 2 - 31 - l.ZonesFixes().GetLargeurFixedRightCols());
  EXPECT_EQ(v.GetEtendueVisible(), 300 - 2 - 21 - l.ZonesFixes().GetHauteurFixedBottomRows());
  // The range: the rows' extent against that page; a list that fits disables the bar.
  v.MettreAJourBornes();
  const std::int32_t page = v.GetEtendueVisible();
  EXPECT_TRUE(v.Ascenseur()->isEnabled());
  // 29 scrollable rows of 18 plus a line, less the last line: 551 - 1 = 550. The rows fixed at the
  // bottom still count in this extent; they reduce the page instead.
  EXPECT_EQ(v.BarreMax(), 29 * 19 - 1);
  EXPECT_EQ(v.BarrePage(), page);
  EXPECT_EQ(v.Ascenseur()->maximum(), 29 * 19 - 1 - page + 1);
  // Two scrollable rows remain, an extent of 2 × 19 - 1 = 37, which fits in the page; the bar is
  // disabled and keeps 550 as its maximum.
  g.SetRowCount(3);
  v.MettreAJourBornes();
  EXPECT_FALSE(v.Ascenseur()->isEnabled());
  EXPECT_EQ(v.BarreMax(), 29 * 19 - 1) << "l'ancienne étendue gardée";
}

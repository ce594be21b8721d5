// The hints of a list: a cell's content only when the cell cannot show it (or when the
// screen forces it), title hints on request, the resize zone's hint, grouped lines,
// footer cells with their reshow time, and a typed marker shown as text. The tool-tip
// events of the grid and of the panel reach the hint window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>

#include <map>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// One sort value per line is enough here: the lines get ascending values in the order they are
// added, so grid row r shows the r-th line.
struct TLigneHints
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneHints, KV_CHAMP(TLigneHints, ValeurTri))
class TTableHints : public TXiTableAffListe<TLigneHints>
{
public:
  // Keyed by the line number that Ajouter returned, not by grid row. A line missing from the map
  // is not reported as a group.
  std::map<std::uint32_t, TypeInfoCumul> Groupes;
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override
  {
    const auto i = Groupes.find(ANumero);
    if (i == Groupes.end()) return false;
    AInfo = i->second;
    // The asked number overwrites the one in the stored copy, so a test can fill a TypeInfoCumul
    // without knowing which line it will describe.
    AInfo.NumeroArticle = ANumero;
    return true;
  }
};

// Cells described by line number; a footer hint by row.
class TColonneHints : public TInfoColonne
{
public:
  // The title hint is built from the name, which is why the tests look for "Aide du titre texte".
  TColonneHints(const std::string& ANom, std::int32_t ALargeur)
      : TInfoColonne(ANom, "Titre " + ANom, "Titre " + ANom, ALargeur, "Aide du titre " + ANom, false, nullptr)
  {
  }
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    // An unknown line returns false and leaves ACell untouched; the column "autre" relies on this,
    // since its map stays empty in every test.
    const auto i = Cellules.find(ANumero);
    if (i == Cellules.end()) return false;
    ACell = i->second;
    return true;
  }
  std::string HintFixedBottomRow(std::int32_t ARow) override { return ARow == 0 ? HintPied : std::string(); }
  std::map<std::uint32_t, TypeInfosCell> Cellules;
  std::string HintPied;
};

// A panel with the columns "texte" and "autre" and three lines.
struct TListeHints
{
  // Declared before Table, so it is destroyed after it: the table would go first while the grid
  // still exists, hence the unbinding in the destructor.
  TKVSkinListe Liste;
  TTableHints Table;
  // Plain pointers to columns handed over to the grid; they are taken before the move and used
  // only while the list lives.
  TColonneHints* Texte;
  TColonneHints* Autre;
  std::vector<std::uint32_t> Numeros;

  TListeHints()
  {
    TKovalinListe& g = Liste.Grille();
    g.SetColCount(0);
    auto t = std::make_unique<TColonneHints>("texte", 300);
    Texte = t.get();
    g.AjouterColonne(std::move(t));
    auto a = std::make_unique<TColonneHints>("autre", 80);
    Autre = a.get();
    g.AjouterColonne(std::move(a));
    // With no fixed column, grid column 0 is "texte" and grid column 1 is "autre", the indexes
    // that Hint() expects.
    g.SetFixedCols(0);
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    for (std::int32_t v : {1, 2, 3})
    {
      TLigneHints l;
      l.ValeurTri = v;
      Numeros.push_back(Table.Ajouter(l));
    }
    g.LierInterfaceur(Table.Interfaceur());
    // One title row plus the three lines, so the data rows are 1 to 3.
    g.SetRowCount(1 + 3);
    g.ReinitialiserPosition();
    Liste.resize(g.Echelle(420), g.Echelle(200));
    Liste.show();
    // Runs the pending show and paint events before a test asks for a hint, as the answer may rest
    // on what painting recorded.
    QApplication::processEvents();
  }
  ~TListeHints() { Liste.Grille().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste.Grille(); }
  void Texter(std::int32_t ALigne, const std::string& ATexte)
  {
    // ALigne is a grid row, counted from 1 after the title: row 2 writes the cell of Numeros[1].
    Texte->Cellules[Numeros[static_cast<std::size_t>(ALigne - 1)]] = TypeInfosCell::CreateStd(ATexte, taLeftJustify, "");
  }
  std::string Hint(std::int32_t ACol, std::int32_t ARow) { return Liste.RemplirHintCellule(TListCoord{ACol, ARow}); }
};

// What the hint window was asked to show.
class TBulleNotee : public IAfficheurBulle
{
public:
  // The window is registered for the whole program, and the destructor sets it back to null
  // whichever one is in place, so only one instance should live at a time.
  TBulleNotee() { Bulle::DefinirAfficheur(this); }
  ~TBulleNotee() override { Bulle::DefinirAfficheur(nullptr); }
  void AfficherBulle(QWidget* AControle, const QPoint&, const std::string& ATexte, std::int32_t AReaffichageMs) override
  {
    Controle = AControle;
    Texte = ATexte;
    Reaffichage = AReaffichageMs;
  }
  void CacherBulle() override
  {
    Texte.clear();
    // -1 tells a hidden hint from one shown with a delay of 0. Controle keeps the last widget
    // asked for.
    Reaffichage = -1;
  }
  QWidget* Controle = nullptr;
  std::string Texte;
  std::int32_t Reaffichage = -1;
};

void Survoler(QWidget& AWidget, QPoint APoint)
{
  // APoint is in the widget's own coordinates. sendEvent returns once the event is handled, so the
  // recorded hint can be read straight after the call.
  QHelpEvent e(QEvent::ToolTip, APoint, AWidget.mapToGlobal(APoint));
  QApplication::sendEvent(&AWidget, &e);
}

// Holds no character that HTML escapes, so the tests can search for it as is inside an HTML hint.
const char* const cLong = "Un commentaire assez long pour ne pas tenir dans une colonne étroite";

TEST(HintsListe, CelluleQuiTientOuNon)
{
  TListeHints l;
  l.Texter(1, cLong);
  l.Texter(2, "Court");
  EXPECT_EQ(l.Hint(0, 2), "") << "« Court » tient";
  // Measured with the grid's own canvas, so the limit follows the font in use; the extra 40 leaves
  // room for the cell's margins.
  const std::int32_t large = l.G().GetCanvasCourant().TextWidth(cLong);
  l.G().SetLargeurColonne(l.G().NumeroColonne("texte"), large + 40);
  EXPECT_EQ(l.Hint(0, 1), "") << "le texte tient dans sa colonne";
  l.G().SetLargeurColonne(l.G().NumeroColonne("texte"), 90);
  const std::string hint = l.Hint(0, 1);
  ASSERT_TRUE(IsKovalinHtml(hint));
  EXPECT_NE(hint.find(cLong), std::string::npos) << hint;

  // A cell painted by its column alone: what the painting records decides.
  EXPECT_EQ(l.Hint(1, 1), "") << "rien à montrer";

  // The screen's own text, and its forcing.
  l.Liste.SetSurAccederHint([](TObject*, std::int32_t ACol, std::int32_t ALigne, const std::string& ANom, std::int32_t&) {
    return ANom == "autre" && ALigne == 3 && ACol == 2 ? std::string(cLong) : std::string();
  });
  EXPECT_NE(l.Hint(1, 3).find(cLong), std::string::npos) << "donné par SurAccederHint, trop long pour 80";
  std::vector<std::string> forces;
  l.Liste.SetSurForcerHint([&](TObject*, std::int32_t ALigne, const std::string& ANom) {
    forces.push_back(ANom + std::to_string(ALigne));
    return ALigne == 2;
  });
  EXPECT_NE(l.Hint(0, 2).find("Court"), std::string::npos) << "forcé alors qu'il tient";
  // One hint asks the forcing callback exactly once, with the column name and the grid row:
  // "texte" and 2.
  EXPECT_EQ(forces, (std::vector<std::string>{"texte2"}));
}

TEST(HintsListe, TitresEtZoneDeRedimensionnement)
{
  TListeHints l;
  EXPECT_EQ(l.Hint(0, 0), "") << "pas de hint de titre sans ShowHintTitre";
  l.Liste.SetShowHintTitre(true);
  EXPECT_NE(l.Hint(0, 0).find("Aide du titre texte"), std::string::npos);
  // Here the column is the grid index counted from 0, unlike in SurAccederHint: 1 is "autre".
  // Column 0 receives an empty text and falls back on its own title hint.
  l.Liste.SetOnHintTitre([](TObject*, std::int32_t ACol, std::int32_t) { return ACol == 1 ? "Du titre" : ""; });
  EXPECT_NE(l.Hint(1, 0).find("Du titre"), std::string::npos);
  EXPECT_NE(l.Hint(0, 0).find("Aide du titre texte"), std::string::npos) << "rien de l'évènement : celui de la colonne";

  // Over a column border the resize hint, whatever ShowHintTitre.
  l.Liste.SetShowHintTitre(false);
  // Works on a copy of the current options, so that adding goColSizing keeps the others.
  TListOptions o = l.G().Options();
  o.Inclure(goColSizing);
  l.G().SetOptions(o);
  // The split cursor stands in for a mouse resting on a border: no mouse move is sent, and the
  // resize hint goes away as soon as the cursor is unset.
  l.G().setCursor(Qt::SplitHCursor);
  EXPECT_NE(l.Hint(0, 0).find("Double-cliquer pour redimensionner automatiquement la colonne"), std::string::npos);
  l.G().unsetCursor();
  EXPECT_EQ(l.Hint(0, 0), "");
}

TEST(HintsListe, LigneGroupeeApresSonRetrait)
{
  TListeHints l;
  TypeInfoCumul groupe;
  // Level 1 of 2, so the line is a group and its caption runs across the line. The hint is
  // therefore asked on "autre", which has no cell of its own.
  groupe.CreateLevel(true, 1, 2, dcLigne);
  groupe.Texte = "Sixième";
  l.Table.Groupes[l.Numeros[0]] = groupe;
  EXPECT_EQ(l.Hint(1, 1), "") << "le texte du groupe tient sur la ligne";
  groupe.Texte = std::string(cLong) + " " + cLong;
  // The map holds a copy, so the changed caption must be stored again to reach the grid.
  l.Table.Groupes[l.Numeros[0]] = groupe;
  EXPECT_NE(l.Hint(1, 1).find(cLong), std::string::npos) << "trop long pour la largeur de la liste";
  // The deepest level is a plain line: its cell's text.
  TypeInfoCumul detail;
  detail.CreateLevel(false, 2, 2, dcLigne);
  l.Table.Groupes[l.Numeros[0]] = detail;
  EXPECT_EQ(l.Hint(1, 1), "");
}

TEST(HintsListe, MarqueurTapeMontreCommeTexte)
{
  TListeHints l;
  // Forcing gives short texts a hint too, so the test sees how they are escaped and not whether
  // they fit.
  l.Liste.SetSurForcerHint([](TObject*, std::int32_t, const std::string&) { return true; });
  // The marker goes through CreateStd, as text typed by a user would; only a cell built with
  // CreateHtmlStd may keep its tags.
  l.Texter(1, std::string(MARQUEUR_KOVALIN_HTML) + "<b>gras</b>");
  const std::string tape = l.Hint(0, 1);
  EXPECT_EQ(tape.find("<b>gras"), std::string::npos) << tape;
  EXPECT_NE(tape.find("&lt;b&gt;gras"), std::string::npos) << tape;
  // A cell the program made HTML stays HTML.
  l.Texte->Cellules[l.Numeros[1]] = TypeInfosCell::CreateHtmlStd("<b>gras</b>");
  EXPECT_NE(l.Hint(0, 2).find("<b>gras</b>"), std::string::npos);
}

TEST(HintsListe, PiedsEtDelaiDeReaffichage)
{
  TListeHints l;
  l.Texte->HintPied = "Total des absences";
  l.Liste.ZonesFixes().SetNombreFixedBottomRows(1);
  // The footer's cells take their place when the fixed areas are drawn.
  l.Liste.ZonesFixes().RedessinerZonesFixes();
  ASSERT_EQ(l.Liste.ZonesFixes().NombreFixedBottomRows(), 1);
  const std::vector<TKVCustomSkinListe::TypeFixedCell>& cellules = l.Liste.ZonesFixes().FixedBottomRow(0).Cells;
  ASSERT_GE(cellules.size(), 2u);
  // Integer middle of a rectangle: edges 0 and 300 give 150, well inside the cell.
  auto centre = [](const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };
  // The point is in the panel's coordinates, the same as those of the tool-tip event sent to the
  // panel below.
  const TKVCustomSkinListe::TypeHintPanneau pied = l.Liste.HintPanneau(centre(cellules[0].Rect));
  EXPECT_NE(pied.Texte.find("Total des absences"), std::string::npos);
  EXPECT_EQ(pied.DelaiReaffichage, 400);
  const TKVCustomSkinListe::TypeHintPanneau sans = l.Liste.HintPanneau(centre(cellules[1].Rect));
  EXPECT_EQ(sans.Texte, "");
  // A footer cell without a hint gives an empty text and no delay, where one with a hint gives
  // 400.
  EXPECT_EQ(sans.DelaiReaffichage, 0);

  // Through the tool-tip events, to the hint window.
  TBulleNotee bulle;
  const TPoint p = centre(cellules[0].Rect);
  Survoler(l.Liste, QPoint(p.X, p.Y));
  EXPECT_EQ(bulle.Controle, &l.Liste);
  EXPECT_NE(bulle.Texte.find("Total des absences"), std::string::npos);
  EXPECT_EQ(bulle.Reaffichage, 400);
  l.G().SetLargeurColonne(l.G().NumeroColonne("texte"), 90);
  l.Texter(1, cLong);
  const TRect c = l.G().CellRect(0, 1);
  // Sent to the grid and not to the panel, since CellRect answers in the grid's coordinates. The
  // column was narrowed to 90 first so that the text no longer fits.
  Survoler(l.G(), QPoint((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2));
  EXPECT_EQ(bulle.Controle, &l.G());
  EXPECT_NE(bulle.Texte.find(cLong), std::string::npos);
  EXPECT_EQ(bulle.Reaffichage, 400);
}
}  // namespace

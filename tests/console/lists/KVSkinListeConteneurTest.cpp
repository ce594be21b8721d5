// The grid in its container and what it paints and reports: the sort keys, list value
// and levels written with the column layout, the debug report on its columns, the
// current canvas, the title cells painted into the off-screen bitmap, and the search
// cache of a column.
#include <gtest/gtest.h>

#include <QImage>

#include <map>

#include "console/html/KVHTMLUtils.h"
#include "console/lists/KVSkinListe.h"

namespace
{
// Turns each call into a line of text, so a test can compare both the values written and the order
// of the writes in one go.
class TPersistanceDetaillee : public IPersistanceColonnes
{
public:
  std::vector<std::string> Appels;
  void DefinirLargeurCaractere(std::int32_t) override {}
  void DefinirRang(const std::string& N, std::int32_t R) override { Appels.push_back("Rang " + N + " " + std::to_string(R)); }
  // Widths leave no entry, which keeps the expected lists free of pixel values that change with
  // the screen density.
  void DefinirLargeur(const std::string&, std::int32_t, std::int32_t) override {}
  void DefinirVisible(const std::string& N, bool V) override { Appels.push_back("Visible " + N + (V ? " 1" : " 0")); }
  void DefinirAutorisee(const std::string& N, bool A) override { Appels.push_back("Autorisee " + N + (A ? " 1" : " 0")); }
  void DefinirEditable(const std::string& N, bool E) override { Appels.push_back("Editable " + N + (E ? " 1" : " 0")); }
  void DefinirNombreColonnesFigees(std::int32_t V) override { Appels.push_back("ColonnesFigees " + std::to_string(V)); }
  void DefinirNiveaux(std::int32_t N, std::int32_t C) override
  {
    // The number of levels comes first, then the current one: "Niveaux 3 2" is level 2 out of 3.
    Appels.push_back("Niveaux " + std::to_string(N) + " " + std::to_string(C));
  }
  void DefinirTri(const std::string& N, bool T, std::int32_t P, bool AvecSens, std::int32_t S) override
  {
    // After the name: whether the column is a sort key, its rank, whether a direction is known,
    // and the direction. "Tri a 1 2 1 -1" is a key of rank 2 with direction -1; a column outside
    // the sort has rank -1.
    Appels.push_back("Tri " + N + (T ? " 1 " : " 0 ") + std::to_string(P) + (AvecSens ? " 1 " : " 0 ") + std::to_string(S));
  }
};

// The sort value alone decides the row of a line; the search cache test uses it to make row order
// differ from insertion order.
struct TLigneConteneur
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneConteneur, KV_CHAMP(TLigneConteneur, ValeurTri))
class TTableConteneur : public TXiTableAffListe<TLigneConteneur>
{
};

TEST(KovalinListeConteneur, TrisValeurEtNiveauxDansLaDisposition)
{
  TKVCustomSkinListe l;
  TKovalinListe& g = l.Grille();
  // The container is reached both through the grid's own accessor and as its Qt parent.
  EXPECT_EQ(g.Conteneur(), &l);
  EXPECT_EQ(g.parentWidget(), &l);
  // A sort key names a column of the list: the columns come first.
  for (const char* n : {"a", "b", "c"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
  // An unknown name is refused without an exception, and rank 1 stays empty.
  l.SetColonneTri(1, "x");
  EXPECT_EQ(l.GetColonneTri(1), "") << "aucune colonne de ce nom";
  // Five keys are asked for and two are kept, although the list has three columns.
  l.SetNombreTris(5);
  EXPECT_EQ(l.NombreTris(), 2);
  // Rank 1 goes to "b" and rank 2 to "a", against the column order, so that a mix-up of rank and
  // position would show in the written lists.
  l.SetColonneTri(1, "b");
  l.SetColonneTri(2, "a");
  EXPECT_EQ(l.GetColonneTri(2), "a");
  // A rank beyond the number of keys reads as an empty name.
  EXPECT_EQ(l.GetColonneTri(3), "");
  // More frozen columns than the list has are kept as given: 7 is what gets written below.
  l.SetNombreColonnesFigees(7);
  g.SetNombreNiveaux(3);
  // The level is refused beyond the number of levels: the levels come first.
  l.SetNiveauCourant(2);
  // A hidden column still gets its rank and its sort entry; only its visibility changes in the
  // written layout.
  g.AfficherColonne("c", false);

  TPersistanceDetaillee sans;
  // Only the requested part is written, one call per column. With no source bound, the two last
  // figures are 0 for each column.
  g.EcrireColonnes(sans, TPartiesColonnes{pcTri});
  EXPECT_EQ(sans.Appels, (std::vector<std::string>{"Tri a 1 2 0 0", "Tri b 1 1 0 0", "Tri c 0 -1 0 0"}))
      << "sans source, aucun sens";

  TTableConteneur t;
  g.LierInterfaceur(t.Interfaceur());
  // The directions follow the sort ranks and not the columns: 1 goes to "b", of rank 1, and -1 to
  // "a", of rank 2. Column "c", outside the sort, then reads as known but 0.
  t.Interfaceur()->SetSensTris({1, -1});
  TPersistanceDetaillee toutes;
  g.EcrireColonnes(toutes, TPartiesColonnes{pcRangs, pcVisibilite, pcAutorisee, pcEditable, pcTri, pcColonnesFigees, pcNiveaux});
  // The writes go column by column with its parts grouped, whatever order the parts were asked in;
  // the settings of the whole list come last.
  EXPECT_EQ(toutes.Appels, (std::vector<std::string>{
                               "Rang a 1", "Visible a 1", "Autorisee a 1", "Editable a 1", "Tri a 1 2 1 -1",  //
                               "Rang b 2", "Visible b 1", "Autorisee b 1", "Editable b 1", "Tri b 1 1 1 1",   //
                               "Rang c 3", "Visible c 0", "Autorisee c 1", "Editable c 1", "Tri c 0 -1 1 0",  //
                               "ColonnesFigees 7", "Niveaux 3 2"}));
  // The source was created after the list and is destroyed before it, so the grid lets go of it
  // while both are alive.
  g.DelierInterfaceur();
}

TEST(KovalinListeConteneur, RapportDeDebogage)
{
  TKovalinListe vide;
  // A new grid starts with five columns; emptying it is what leads to the "no column" report.
  vide.SetColCount(0);
  std::string texte;
  EXPECT_TRUE(vide.GetInfosDebug()->TryGetValue(dgInfos, texte));
  EXPECT_EQ(texte, "Aucune colonne");

  // Left with its five initial columns, none of which has a TInfoColonne, which the report answers
  // with a recommendation.
  TKovalinListe codee;
  ASSERT_TRUE(codee.GetInfosDebug()->TryGetValue(dgRecommande, texte)) << "5 colonnes sans descripteur";
  EXPECT_EQ(texte, "<div style=\"color: red; font-weight: bold;\">Liste codée sans InfoColonnes !</div>");

  TKovalinListe g;
  g.resize(300, 80);
  // The short title comes before the long one: "A" ends up under Court and "Alpha" under Long.
  g.AjouterColonne(std::make_unique<TInfoColonne>("a", "A", "Alpha", 40, "", false, nullptr));
  g.AjouterColonne(std::make_unique<TInfoColonne>("b", "B", "Bravo", 50, "", true, nullptr));
  g.AjouterColonne(TInfoColonne::CreateNom("c", 30, ""));
  // Hiding "c" moves it from the table of visible columns to the second one, where its rectangle
  // reads "Null".
  g.AfficherColonne("c", false);
  g.SetFixedCols(1);
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);  // the display rectangles
  const auto dico = g.GetInfosDebug();
  ASSERT_TRUE(dico->TryGetValue(dgInfosColonnes, texte));
  // The report on columns stands alone: no recommendation is added once the columns have
  // descriptors.
  EXPECT_EQ(dico->Count(), 1);
  // Shared by both tables of the expected text, which repeat the same headings.
  const std::string entete =
      "<table border=\"1\"><tr><th>Rang</th><th>Numero</th><th>Nom</th><th>Long</th><th>Court</th><th>DPI96</th>"
      "<th>Largeur</th><th>LuePersistance</th><th>TInfoColonne</th><th>Rect</th></tr>";
  const std::string fondFixe = ColorToHtml(RGB(0xF8, 0xF8, 0xF8));
  const std::string fond = ColorToHtml(clWhite);
  auto colonne = [&g](std::int32_t N) { return g.ColonneParNumero(N); };
  // Compared character for character. Widths and rectangles are read back from the grid because
  // they depend on the density, while the DPI96 column keeps the designed 40, 50 and 30.
  const std::string attendu =
      "Triées visibles<br>" + entete +
      // The first row of the report stands for the fixed column.
      "<tr style=\"color: " + ColorToHtml(g.CouleurTexteTitre()) + ";background-color: " + fondFixe +
      ";\"><td>1</td><td>1</td><td>a</td><td>Alpha</td><td>A</td><td>40</td><td>" + std::to_string(colonne(1)->Largeur) +
      "</td><td>False</td><td></td><td>" + TexteRectDebug(colonne(1)->DisplayRect()) + "</td></tr>" +
      "<tr style=\"color: red;background-color: " + fond + ";\"><td>2</td><td>2</td><td>b</td><td>Bravo</td><td>B</td><td>50</td><td>" +
      std::to_string(colonne(2)->Largeur) + "</td><td>False</td><td></td><td>" + TexteRectDebug(colonne(2)->DisplayRect()) +
      "</td></tr></table><br>Triées toutes<br>" + entete + "<tr style=\"background-color: " + fond +
      ";\"><td>3</td><td>3</td><td>c</td><td></td><td></td><td>30</td><td>" + std::to_string(colonne(3)->Largeur) +
      "</td><td>False</td><td></td><td>Null</td></tr></table>";
  EXPECT_EQ(texte, attendu);
}

TEST(KovalinListeConteneur, CanevasCourant)
{
  TKovalinListe g;
  // Canvases are compared by address: what matters is which one is returned, and nothing is drawn.
  EXPECT_EQ(&g.GetCanvasCourant(), &g.BitmapHorsEcran().Canvas());
  EXPECT_EQ(g.CanvasControle(), nullptr) << "hors d'un dessin";
  QImage a(10, 10, QImage::Format_ARGB32), b(10, 10, QImage::Format_ARGB32);
  TCanvas externe(&a), exporte(&b);
  g.SetCanvasExterne(&externe);
  EXPECT_EQ(&g.GetCanvasCourant(), &externe);
  // Set while the external canvas is still in place, to show which of the two wins.
  g.SetCanvasExport(&exporte);
  EXPECT_EQ(&g.GetCanvasCourant(), &exporte) << "l'export d'abord";
  // The canvases are local and disappear before the grid, so both pointers are cleared before the
  // end of the test.
  g.SetCanvasExport(nullptr);
  g.SetCanvasExterne(nullptr);
  EXPECT_EQ(&g.GetCanvasCourant(), &g.BitmapHorsEcran().Canvas());
}

// Pixels of a rectangle that differ from the background.
std::int32_t PixelsDessines(const QImage& AImage, const TRect& ARect)
{
  // The rectangle is in logical units and the image in device pixels: with a ratio of 2, a left
  // edge of 10 starts at pixel 20.
  const qreal r = AImage.devicePixelRatio();
  // The background of the title cells; a data cell has another one, so this count suits titles
  // only.
  const QColor fond(0xF8, 0xF8, 0xF8);
  std::int32_t n = 0;
  for (int y = int(ARect.Top * r); y < int(ARect.Bottom * r); ++y)
    for (int x = int(ARect.Left * r); x < int(ARect.Right * r); ++x)
      if (AImage.pixelColor(x, y) != fond) ++n;
  return n;
}

TEST(KovalinListeConteneur, TitresPeintsDansLImage)
{
  TKovalinListe g;
  g.resize(260, 80);
  g.AjouterColonne(std::make_unique<TInfoColonne>("a", "N", "Nom", 60, "", false, nullptr));
  // CreateNom gives a name and no title, so this title cell must stay blank.
  g.AjouterColonne(TInfoColonne::CreateNom("b", 60, ""));
  // Both titles are empty here, so any pixel found in the cell comes from the pictogram.
  auto picto = std::make_unique<TInfoColonne>("c", "", "", 60, "", false, nullptr);
  picto->SetVantorFont(TypeInfoChar::CreateBasic(0xE001, clBlack, efsNormal, rGrand));
  g.AjouterColonne(std::move(picto));
  g.SetFixedCols(1);
  g.show();
  // grab() paints the whole widget into an image, so the test reads what a user would see.
  const QImage image = g.grab().toImage();
  EXPECT_GT(PixelsDessines(image, g.CellRect(0, 0, true)), 0) << "titre texte";
  EXPECT_EQ(PixelsDessines(image, g.CellRect(1, 0, true)), 0) << "sans titre";
  EXPECT_GT(PixelsDessines(image, g.CellRect(2, 0, true)), 0) << "pictogramme";
  {
    // A data cell its column leaves empty shows its state background alone (under the
    // title bar, which overlaps the first row by a pixel).
    TRect c = g.CellRect(1, 1, true);
    c.Top += 2;
    // Asked for an empty draw state, then compared exactly; PixelsDessines cannot serve here, as
    // it compares with the title background.
    const TColor f = g.CouleurFondCellule(TListORBDrawState{});
    const QColor fondCellule(RougeDe(f), VertDe(f), BleuDe(f));
    const qreal r = image.devicePixelRatio();
    std::int32_t autres = 0;
    for (int y = int(c.Top * r); y < int(c.Bottom * r); ++y)
      for (int x = int(c.Left * r); x < int(c.Right * r); ++x)
        if (image.pixelColor(x, y) != fondCellule) ++autres;
    EXPECT_EQ(autres, 0) << "cellule sans contenu : son fond d'état seul";
  }
  // Grouped with a caption: the untitled column shows the group's caption.
  g.DefinirLibelleGroupe(4, "Groupe");
  g.DefinirGroupeTitre("a", 4, 0);
  g.DefinirGroupeTitre("b", 4, 0);
  EXPECT_GT(PixelsDessines(g.grab().toImage(), g.CellRect(1, 0, true)), 0);
}

// A column whose cells are given by number; other numbers it draws itself.
class TColonneCellules : public TInfoColonne
{
public:
  TColonneCellules() : TInfoColonne("v", 40, "") {}
  std::map<std::uint32_t, TypeInfosCell> Cellules;
  // Returning false means the column draws the cell itself and offers no typed content to the
  // cache.
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    const auto i = Cellules.find(ANumero);
    if (i == Cellules.end()) return false;
    ACell = i->second;
    return true;
  }
};

TEST(KovalinListeConteneur, CacheDeRecherche)
{
  struct Cas
  {
    const char* Nom;
    std::vector<TypeInfosCell> Cellules;  // lines 1..n in that order
    TypeDrawCell Genre;
  };
  const TypeInfosCell nombre = TypeInfosCell::CreateNombre(3, 0), heure = TypeInfosCell::CreateTime(0.5);
  const TypeInfosCell vide = TypeInfosCell::CreateStd("", taLeftJustify, ""), texte = TypeInfosCell::CreateStd("x", taLeftJustify, "");
  // Each case gives the cells from top to bottom, then the expected kind of the column. Two times
  // against one number give dwTime; two of each give dwNombre. Empty texts are cached like other
  // cells but do not count, so one number outweighs two of them.
  const Cas cas[] = {
      {"le plus fréquent", {heure, nombre, heure}, dwTime},
      {"égalité : le premier de l'énumération", {heure, nombre, heure, nombre}, dwNombre},
      {"textes vides non comptés", {vide, vide, nombre}, dwNombre},
      {"textes non vides comptés", {texte, texte, nombre}, dwTexte},
  };
  for (const Cas& c : cas)
  {
    TTableConteneur t;
    t.DefinirChampsArbre("", "", "", "ValeurTri", "");
    TKovalinListe g;
    auto colonne = std::make_unique<TColonneCellules>();
    TColonneCellules* col = colonne.get();
    g.AjouterColonne(std::move(colonne));
    // Its cells have no content to export; it serves the last fill below, which must fall back to
    // dwDefault.
    g.AjouterColonne(TInfoColonne::CreateNom("w", 40, ""));
    // Lines in the reverse order of the numbers: the cache follows the lines.
    const auto n = static_cast<std::int32_t>(c.Cellules.size());
    for (std::int32_t i = 0; i < n; ++i)
    {
      TLigneConteneur l;
      // With three cells, the first line added gets value 3 and the last one 1. Once sorted, the
      // last line added comes on top.
      l.ValeurTri = n - i;
      // The cell index is mirrored in the same way: for n = 3, i = 0 takes cell 2 and sorts third,
      // so grid row r shows cell r - 1.
      col->Cellules[t.Ajouter(l)] = c.Cellules[static_cast<std::size_t>(n - 1 - i)];
    }
    g.LierInterfaceur(t.Interfaceur());
    // The row count includes the title row, which adds one to the number of cells.
    g.SetRowCount(n + g.FixedRows());
    g.RemplirCacheRecherche(0);
    // The cache has one entry per grid row, title included, so it is indexed by row. Checked with
    // ASSERT because the lines below index into it.
    ASSERT_EQ(g.CacheRecherche().size(), static_cast<std::size_t>(g.RowCount())) << c.Nom;
    EXPECT_EQ(g.CacheRecherche()[0].FDrawCell, dwDefault) << "ligne de titre";
    for (std::int32_t i = 0; i < n; ++i)
      EXPECT_EQ(g.CacheRecherche()[static_cast<std::size_t>(i + 1)].FDrawCell, c.Cellules[static_cast<std::size_t>(i)].FDrawCell)
          << c.Nom << " ligne " << i + 1;
    EXPECT_EQ(g.GenreCacheRecherche(), c.Genre) << c.Nom;
    // ColCount is one past the last column. The call is ignored and the kind found for column 0
    // remains.
    g.RemplirCacheRecherche(g.ColCount());
    EXPECT_EQ(g.GenreCacheRecherche(), c.Genre) << "colonne hors limites : rien ne change";
    g.RemplirCacheRecherche(1);
    EXPECT_EQ(g.GenreCacheRecherche(), dwDefault) << "colonne qui se dessine : texte vide sans export";
    // Filled again first, so that the cache is known to hold rows before the change that must
    // empty it.
    g.RemplirCacheRecherche(0);
    g.SetRowCount(g.RowCount() + 1);
    EXPECT_TRUE(g.CacheRecherche().empty()) << "vidé quand les lignes changent";
    g.DelierInterfaceur();
  }
}
}  // namespace

// The grid's cells as text and widths: lines of a list (quoting read back by python's
// csv module), pictures without text, the list's own texts, the creation line, the fixed
// bottom rows and right columns, optimal widths, and the search descriptions of a column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <map>

#include "console/lists/KVSkinListe.h"
#include "tests/console/lists/ListesExemples.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The record holds a sort value and no text: what the cells show comes from the painters given to
// the columns.
struct TLigneExport
{
  // DefinirChampsArbre receives this field's name as a string in the fixture's constructor, so
  // renaming the field means changing that string as well.
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneExport, KV_CHAMP(TLigneExport, ValeurTri))
class TTableExport : public TXiTableAffListe<TLigneExport>
{
};

// A column that paints each line with a function of its rank (from 1).
class TColonneExport : public TInfoColonne
{
public:
  using TPeintre = std::function<void(TCanvas&, std::int32_t ARang, const TRect&)>;
  TColonneExport(const std::string& ANom, const std::string& ATitre, TPeintre APeintre)
      : TInfoColonne(ANom, ATitre, ATitre, 80, "", false, nullptr), FPeintre(std::move(APeintre))
  {
  }
  // Painting goes to the grid's current canvas, not to one kept by the column, so the same painter
  // serves both the screen and an export that reads the drawn texts.
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState) override
  {
    // Rows count the fixed ones, ranks do not: with one fixed row, row 1 gives 1 - 1 + 1 = 1; with
    // two, row 2 gives rank 1 and row 1 gives rank 0. A painter can therefore receive a rank below
    // 1 and must cope with it.
    if (FPeintre) FPeintre(Grille()->GetCanvasCourant(), ARow - Grille()->FixedRows() + 1, ARect);
  }

private:
  TPeintre FPeintre;
};

// A grid of N lines, no fixed column, its columns given by the test.
struct TListeExport
{
  QWidget Fenetre;
  // Owned by Fenetre through Qt's parent link, so the fixture does not delete it.
  TKVCustomSkinListe* Liste;
  TTableExport Table;

  // Fills the table but does not bind it. A test then adds its columns and calls Terminer, which
  // sets the fixed rows and binds the grid; exporting before that would find no lines.
  explicit TListeExport(std::int32_t ALignes, std::int32_t AFixedRows = 1, TORBOptions AOptions = {})
  {
    AFixedRowsVoulues = AFixedRows;
    Liste = new TKVCustomSkinListe(&Fenetre);
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    G().SetORBOptions(AOptions);
    for (std::int32_t i = 1; i <= ALignes; ++i)
    {
      TLigneExport l;
      l.ValeurTri = i;
      Table.Ajouter(l);
    }
    Fenetre.resize(600, 300);
    Liste->setGeometry(0, 0, 600, 300);
  }
  // To be called once, after the columns are added. The row count is the table's lines plus the
  // fixed rows: 2 lines under 2 fixed rows make 4 rows.
  void Terminer()
  {
    G().SetFixedCols(0);
    G().SetFixedRows(AFixedRowsVoulues);
    G().LierInterfaceur(Table.Interfaceur());
    G().SetRowCount(Table.GetNombreLignes() + G().FixedRows());
    Fenetre.show();
    // Lets Qt deliver the pending show and resize events before a test measures or exports.
    QApplication::processEvents();
  }
  // Table is declared after Fenetre and so is destroyed before it. Unbinding here, while both
  // still exist, keeps the grid from holding an interface to a table that is gone.
  ~TListeExport() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  // Kept aside by the constructor and applied in Terminer, so a test may still change it in
  // between.
  std::int32_t AFixedRowsVoulues = 1;
  // Each line gives a column its text.
  void ColonneTextes(const std::string& ANom, const std::string& ATitre, std::vector<std::string> ATextes)
  {
    // The texts are captured by copy because the column keeps the painter long after this call has
    // returned.
    G().AjouterColonne(std::make_unique<TColonneExport>(ANom, ATitre, [ATextes](TCanvas& C, std::int32_t R, const TRect& Rc) {
      // Ranks start at 1 and the vector at 0. The test on both ends leaves fixed rows (rank 0 or
      // less) and lines beyond the given texts without drawing.
      if (R >= 1 && R <= static_cast<std::int32_t>(ATextes.size())) C.TextOut(Rc.Left, Rc.Top, ATextes[static_cast<std::size_t>(R - 1)]);
    }));
  }
  // Shared way into the export for the tests below. ASansTexte, when given, receives the names of
  // columns that had pictures without text, and AImage is asked for a text in their place.
  std::vector<std::string> Lignes(char ADelimiteur = '\t', std::vector<std::string>* ASansTexte = nullptr,
                                  const TSurAccederHintEvent& AImage = nullptr)
  {
    std::vector<std::string> l;
    std::int32_t n = 0;
    G().ConstruireLignesTexte(l, ADelimiteur, nullptr, AImage, n, ASansTexte);
    // Checked at every call, so each test using this helper also verifies the reported column
    // count.
    EXPECT_EQ(n, G().ColCount());
    return l;
  }
};

TEST(ExportTexte, TextesEtImageDUneCelluleJointsParUnBlanc)
{
  TListeExport l(1);
  TBitmap image(8, 8);
  l.G().AjouterColonne(std::make_unique<TColonneExport>("c", "Titre", [&image](TCanvas& C, std::int32_t, const TRect& R) {
    C.TextOut(R.Left, R.Top, "A");
    C.Draw(R.Left + 10, R.Top, image);
    // The blanks around "B" must not reach the result: the trimmed pieces "A" and "B" are joined
    // by a single blank, and the picture between them adds nothing.
    C.TextOut(R.Left + 20, R.Top, "  B ");
  }));
  l.Terminer();
  // The cell's text is "A B"; its blank quotes it in the line.
  EXPECT_EQ(l.Lignes(), (std::vector<std::string>{"Titre", "\"A B\""}));
}

// The TAB text read back by the csv module gives the cells' texts, whatever they hold.
TEST(ExportTexte, TexteTabulationsReluParLeModuleCsv)
{
  // One quoting case per value: an inner blank, a quote, a tab, an empty cell, a plain word and a
  // trailing blank.
  const std::vector<std::string> a = {"deux mots", "guillemet \" dedans", "tab\there", "", "simple", "fin "};
  // Must stay as long as the other vector, since the checking loop indexes both with the same
  // rank.
  const std::vector<std::string> b = {"x", "", "\"\"", "a\"b", "z", ""};
  TListeExport l(static_cast<std::int32_t>(a.size()));
  l.ColonneTextes("a", "Nom complet", a);
  l.ColonneTextes("b", "B", b);
  l.Terminer();
  std::vector<std::string> lignes = l.Lignes();
  // One list of one column with an empty cell: that line is two quotes.
  TListeExport seule(1);
  // Written bare, a lone empty cell would be an empty line, which the csv module reads as a row of
  // no fields. The two quotes keep it a row of one empty field.
  seule.ColonneTextes("v", "V", {""});
  seule.Terminer();
  const std::vector<std::string> lignesSeule = seule.Lignes();
  ASSERT_EQ(lignesSeule.size(), 2u);
  EXPECT_EQ(lignesSeule[1], "\"\"");

  QTemporaryDir dossier;
  const std::string chemin = dossier.filePath("liste.txt").toStdString();
  {
    // Binary mode writes the line ends as they are; the reader opens the file with newline='' for
    // the same reason.
    std::ofstream f(chemin, std::ios::binary);
    for (const std::string& s : lignes) f << s << "\n";
    f << lignesSeule[1] << "\n";
  }
  QProcess p;
  // The script prints a row's fields joined by "|", with tabs shown as <T>, then "#" and the field
  // count. The first data line comes out as "deux mots|x#2", so a wrongly split cell shows in the
  // count too.
  p.start("python3", {"-c",
                      "import csv,sys\n"
                      "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter='\\t'):\n"
                      "  print('|'.join(x.replace('\\t','<T>') for x in r) + '#' + str(len(r)))\n",
                      QString::fromStdString(chemin)});
  // Also fails when python3 cannot be started, so the test needs it on the path.
  ASSERT_TRUE(p.waitForFinished(20000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // Dropping empty parts removes the piece after the last newline. The row of one empty field
  // survives, because it prints as "#1".
  const QStringList sortie = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Title row, six lines and the lone line of the second list: 6 + 2 = 8 rows.
  ASSERT_EQ(sortie.size(), static_cast<int>(a.size()) + 2);
  EXPECT_EQ(sortie[0].toStdString(), "Nom complet|B#2");
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    // The recorded text is trimmed at both ends.
    auto sansBlancs = [](std::string s) {
      while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
      return s;
    };
    // No sample starts with a blank, so cutting the end is enough: "fin " beside an empty cell
    // gives "fin|#2". The cast to unsigned char in the helper keeps UTF-8 bytes above 127 from
    // counting as blanks.
    std::string attendu = sansBlancs(a[i]) + "|" + sansBlancs(b[i]) + "#2";
    // Ends because the replacement holds no tab itself; "tab\there" becomes "tab<T>here", as the
    // script prints it.
    for (std::size_t k; (k = attendu.find('\t')) != std::string::npos;) attendu.replace(k, 1, "<T>");
    EXPECT_EQ(sortie[static_cast<int>(i) + 1].toStdString(), attendu) << "ligne " << i + 1;
  }
  EXPECT_EQ(sortie.back().toStdString(), "#1") << "un seul élément vide";
}

TEST(ExportTexte, LigneDeCreationAbsenteEtDelimiteurBlanc)
{
  TListeExport l(2, 2, TORBOptions{AvecCreation});
  l.AFixedRowsVoulues = 2;
  // With two fixed rows the first text belongs to grid row 2. The creation row has rank 0, so the
  // painter draws nothing there.
  l.ColonneTextes("a", "Nom", {"Ana Lune", "Léo"});
  l.Terminer();
  // Title row, then the lines: the creation row is not a line of the list.
  EXPECT_EQ(l.Lignes(' '), (std::vector<std::string>{"Nom", "\"Ana Lune\"", "Léo"}));
}

TEST(ExportTexte, ImageSansTexteDemandeeALaListeEtColonneNoteeUneFois)
{
  TBitmap image(8, 8);
  TListeExport l(3);
  l.ColonneTextes("nom", "Nom", {"a", "b", "c"});
  l.G().AjouterColonne(std::make_unique<TColonneExport>("etat", "État", [&image](TCanvas& C, std::int32_t, const TRect& R) {
    C.Draw(R.Left, R.Top, image);
  }));
  l.Terminer();
  std::vector<std::string> sansTexte;
  std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> appels;
  // Asked once per line for the picture cell and not for the title. Its answer becomes the cell's
  // text, and an empty answer leaves the cell empty with its tab kept, as in "a\t".
  const auto lignes = l.Lignes('\t', &sansTexte, [&](TObject*, std::int32_t C, std::int32_t L, const std::string& N, std::int32_t&) {
    appels.emplace_back(C, L, N);
    return L == 2 ? std::string("présent") : std::string();
  });
  EXPECT_EQ(lignes, (std::vector<std::string>{"Nom\tÉtat", "a\t", "b\tprésent", "c\t"}));
  EXPECT_EQ(appels.size(), 3u);
  EXPECT_EQ(appels[1], std::make_tuple(2, 2, std::string("etat"))) << "colonne et ligne comptées depuis 1";
  // Three cells lacked a text, yet the column's name is noted a single time.
  EXPECT_EQ(sansTexte, std::vector<std::string>{"etat"});
}

TEST(ExportTexte, LaListeRemplaceUneCelluleOuLaFinDeLigne)
{
  TListeExport l(2);
  l.ColonneTextes("a", "A", {"a1", "a2"});
  l.ColonneTextes("b", "B", {"b1", "b2"});
  l.ColonneTextes("c", "C", {"c1", "c2"});
  // Column and line are counted from 0 here, unlike the picture handler of the previous test,
  // which counts them from 1.
  l.G().SetOnIndexationLigne([](TKovalinListe&, std::int32_t ACol, std::int32_t ALigne, TypeIndexation& AKind, std::string& ATexte) {
    if (ALigne == 0 && ACol == 1)
    {
      // The text takes the place of this cell and of the rest of the line: "a1" stays, "b1" gives
      // way to the text, and "c1" vanishes without leaving a tab.
      AKind = idxRemplacerLigne;
      ATexte = "fin de ligne";
    }
    if (ALigne == 1 && ACol == 0)
    {
      // Replaces this one cell; "b2" and "c2" follow as usual.
      AKind = idxRemplacerCellule;
      ATexte = "propre";
    }
  });
  l.Terminer();
  EXPECT_EQ(l.Lignes(), (std::vector<std::string>{"A\tB\tC", "a1\t\"fin de ligne\"", "propre\tb2\tc2"}));
}

// Bottom rows and right columns of a list, by their column descriptors.
class TZonesExport : public IZonesFixesExport
{
public:
  std::int32_t Titres = 2;
  // Handed back as the extra cells of the right column; a large value asks for more cells than the
  // export has lines.
  std::int32_t CellulesSup = 0;
  std::int32_t NombreLignesFixesBas() override { return Bas; }
  std::int32_t NombreColonnesTitresBas() override { return Titres; }
  bool AvecDescripteurBas(std::int32_t) override { return true; }
  bool DessinerFixedBottomRowTitre(std::int32_t, std::int32_t AIndex, std::int32_t ALigne, const TRect& R) override
  {
    // Both numbers start at 0 in the expected texts, so the first title of the first bottom row
    // reads "Total 0/0".
    G->GetCanvasCourant().TextOut(R.Left, R.Top, "Total " + std::to_string(ALigne) + "/" + std::to_string(AIndex));
    return true;
  }
  bool DessinerFixedBottomRow(std::int32_t ACol, std::int32_t, std::int32_t ALigne, const TRect& R) override
  {
    G->GetCanvasCourant().TextOut(R.Left, R.Top, "s" + std::to_string(ACol) + std::to_string(ALigne));
    return true;
  }
  std::int32_t NombreColonnesFixesDroite() override { return Droite; }
  bool AvecDescripteurDroite(std::int32_t) override { return true; }
  std::int32_t NombreCellulesSupDroite(std::int32_t) override { return CellulesSup; }
  bool DessinerFixedRightColTitre(std::int32_t, std::int32_t, const TRect& R) override
  {
    G->GetCanvasCourant().TextOut(R.Left, R.Top, "Droite");
    return true;
  }
  bool DessinerFixedRightCol(std::int32_t, std::int32_t ALigne, const TRect& R) override
  {
    G->GetCanvasCourant().TextOut(R.Left, R.Top, "d" + std::to_string(ALigne));
    return true;
  }
  // Must be set before an export, since the drawing methods use it without a test.
  TKovalinListe* G = nullptr;
  std::int32_t Bas = 0, Droite = 0;
};

TEST(ExportTexte, LignesFixesDuBasApresLesAutres)
{
  // With two title columns the first stays empty and the title lands in the second, followed by
  // the cells of columns 2 and 3. With none, the cells start at column 0 and no title is drawn.
  struct Cas
  {
    std::int32_t Titres;
    std::string Attendu;
  };
  // Four columns: leading title columns, then cells.
  for (const Cas& c : std::vector<Cas>{{2, "\tTotal 0/0\ts20\ts30"}, {0, "s00\ts10\ts20\ts30"}, {1, "Total 0/0\ts10\ts20\ts30"},
                                       {4, "\t\t\t\tTotal 0/0"}})
  {
    TListeExport l(1);
    for (const char* n : {"a", "b", "c", "d"}) l.ColonneTextes(n, n, {"x"});
    l.Terminer();
    TZonesExport z;
    z.G = &l.G();
    z.Bas = 1;
    z.Titres = c.Titres;
    l.G().SetZonesFixesExport(&z);
    const auto lignes = l.Lignes();
    ASSERT_EQ(lignes.size(), 3u) << c.Titres;
    EXPECT_EQ(lignes[2], c.Attendu) << c.Titres << " colonnes de titre";
  }
}

// A right column may have more cells than lines were produced: nothing is written
// outside the produced lines.
TEST(ExportTexte, ColonneFixeDroiteBorneeAuxLignesProduites)
{
  TListeExport l(2, 2, TORBOptions{AvecCreation});
  l.AFixedRowsVoulues = 2;
  l.ColonneTextes("a", "A", {"a1", "a2"});
  l.Terminer();
  TZonesExport z;
  z.G = &l.G();
  z.Droite = 1;
  z.Bas = 1;
  z.Titres = 0;
  // Far more than the four lines produced. The right cells are numbered by grid row, so after
  // title and creation rows they run d2, d3, d4, and from d5 on they have no line to go to.
  z.CellulesSup = 40;
  l.G().SetZonesFixesExport(&z);
  const auto lignes = l.Lignes();
  // Title, two lines, one bottom row; the right column's cells follow beside them.
  EXPECT_EQ(lignes, (std::vector<std::string>{"A\tDroite", "a1\td2", "a2\td3", "s00\td4"}));
}

TEST(ExportTexte, LargeurOptimale)
{
  TListeExport l(3);
  l.ColonneTextes("vide", "", {"", "", ""});
  l.ColonneTextes("nom", "N", {"court", "un texte bien plus long", "x"});
  l.Terminer();
  TKovalinListe& g = l.G();
  const std::int32_t avant = g.ColWidth(0);
  // No text and no title give width 0, which is not applied even though the second argument asks
  // for it.
  EXPECT_EQ(g.CalculerLargeurOptimale(0, true), 0);
  EXPECT_EQ(g.ColWidth(0), avant) << "rien d'appliqué";
  // Sets the cell font on the canvas, so that TextWidth below measures with the font the cells
  // use.
  g.PreparerPoliceCellule();
  // False computes without applying; the same call with true below returns the same width and sets
  // it on the column.
  const std::int32_t longue = g.CalculerLargeurOptimale(1, false);
  EXPECT_GE(longue, g.GetCanvasCourant().TextWidth("un texte bien plus long"));
  EXPECT_EQ(g.CalculerLargeurOptimale(1, true), longue);
  EXPECT_EQ(g.ColWidth(1), longue);
  // The list may refuse, or give its own width.
  g.SetOnCalcColWidth([](TObject*, std::int32_t ACol, std::int32_t& W, bool& A) {
    if (ACol == 0) A = false;
    else W = 10;
  });
  EXPECT_EQ(g.CalculerLargeurOptimale(0, false), 0);
  const std::int32_t chiffre = g.MesurerChiffre().cx;
  // The list's own 10 is raised to a floor. With digits 8 wide, a margin of 3 and rows 20 high,
  // that is max(20, 3 * 8 + 2 * 3) = 30.
  EXPECT_EQ(g.CalculerLargeurOptimale(1, false), std::max(g.DefaultRowHeight(), 3 * chiffre + 2 * g.GetMargeCellule()))
      << "au moins trois chiffres";
  EXPECT_EQ(g.CalculerLargeurOptimale(7, true), 0) << "colonne invalide";
}

TEST(ExportTexte, DescriptionsDUneColonneDessineeParElleMeme)
{
  TListeExport l(4);
  l.ColonneTextes("v", "V", {"12", "École", "3,5", "Zoé"});
  l.Terminer();
  TKovalinListe& g = l.G();
  // Fills one cache entry per row, title first, so four lines give five entries and an entry's
  // index is the line's rank.
  g.CalculerInfosColonne(0);
  const auto& cache = g.CacheRecherche();
  ASSERT_EQ(cache.size(), 5u);
  EXPECT_EQ(cache[0].FDrawCell, dwDefault) << "titre";
  EXPECT_EQ(cache[1].FDrawCell, dwNombre);
  EXPECT_EQ(cache[2].FTexte, "ecole") << "minuscules sans accents";
  EXPECT_EQ(cache[4].FTexte, "zoe");
  EXPECT_TRUE(g.CanvasExport() == nullptr) << "le canevas de la grille revient";
}
}  // namespace

// The export object on a small grid of three described columns ("b" holds a blank): what
// the list's lines become when a column is hidden, a row has no height, a line is a
// group line, or the delimiter is a blank; the list is told each data line it reads.
TEST(ExportTexte, TableDesLignesDUneGrilleExemple)
{
  struct Cas
  {
    const char* Quoi;
    // May be null when the case changes nothing; the last argument holds the record numbers
    // returned by Remplir.
    std::function<void(TKovalinListe&, exemples::TTableExemple&, const std::vector<std::uint32_t>&)> Preparer;
    char Delimiteur;
    std::vector<std::string> Lignes;
    std::vector<std::string> Evenements;
  };
  // Saving and restoring the pointers bracket the reading. The first line read is announced as
  // "premier", the following ones as "avancer", with grid rows counted from the title's 0.
  const std::vector<std::string> troisLues = {"sauver", "premier 1", "avancer 2", "avancer 3", "restaurer"};
  const Cas cas[] = {
      {"trois colonnes", nullptr, '\t', {"A\tB\tC", "a1\t\"b 1\"\tc1", "a2\t\"b 2\"\tc2", "a3\t\"b 3\"\tc3"}, troisLues},
      {"colonne cachée", [](TKovalinListe& G, auto&, auto&) { G.AfficherColonne("b", false); }, '\t',
       {"A\tC", "a1\tc1", "a2\tc2", "a3\tc3"}, troisLues},
      {"ligne sans hauteur", [](TKovalinListe& G, auto&, auto&) { G.SetRowHeight(2, 0); }, '\t',
       {"A\tB\tC", "a1\t\"b 1\"\tc1", "a3\t\"b 3\"\tc3"}, {"sauver", "premier 1", "avancer 3", "restaurer"}},
      {"séparateur blanc", nullptr, ' ', {"A B C", "a1 \"b 1\" c1", "a2 \"b 2\" c2", "a3 \"b 3\" c3"}, troisLues},
      {"ligne de groupe",
       [](TKovalinListe&, exemples::TTableExemple& T, const std::vector<std::uint32_t>& N) {
         // The group is tied to the second record. Its text fills the first cell and the two
         // others stay empty, yet the line is still announced as read.
         TypeInfoCumul groupe;
         groupe.CreateLevel(true, 1, 2, dcLigne);
         groupe.Texte = "Total des 6e";
         T.Groupes[N[1]] = groupe;
       },
       '\t', {"A\tB\tC", "a1\t\"b 1\"\tc1", "\"Total des 6e\"\t\t", "a3\t\"b 3\"\tc3"}, troisLues},
  };
  for (const Cas& c : cas)
  {
    TKVCustomSkinListe liste;
    TKovalinListe& g = liste.Grille();
    exemples::TTableExemple table;
    for (const char* nom : {"a", "b", "c"})
    {
      const std::string n = nom;
      // The blank put into column "b" alone gets its cells quoted under either delimiter.
      const std::string prefixe = n == "b" ? "b " : n;
      std::string titre = n;
      titre[0] = static_cast<char>(titre[0] - 'a' + 'A');
      // The prefix is copied into the function, because the column calls it after this pass of the
      // loop has ended.
      g.AjouterColonne(std::make_unique<exemples::TColonneExemple>(n, titre, 60, [prefixe](std::uint32_t ANumero, TypeInfosCell& ACell) {
        ACell = TypeInfosCell::CreateStd(prefixe + std::to_string(ANumero), taLeftJustify, "");
        return true;
      }));
    }
    const std::vector<std::uint32_t> numeros = table.Remplir(3);
    g.LierInterfaceur(table.Interfaceur());
    g.SetFixedCols(0);
    g.SetRowCount(4);
    g.ReinitialiserPosition();
    liste.resize(400, 200);
    std::vector<std::string> evenements;
    g.SetSurSauverPointeurs([&] { evenements.push_back("sauver"); });
    g.SetSurAccederAuPremier([&](TListCoord C) { evenements.push_back("premier " + std::to_string(C.Y)); });
    g.SetSurAvancer([&](TListCoord C) { evenements.push_back("avancer " + std::to_string(C.Y)); });
    g.SetSurRestaurerPointeurs([&] { evenements.push_back("restaurer"); });
    // Run after binding and sizing, so that hiding a column or flattening row 2 acts on a grid
    // that already has them.
    if (c.Preparer) c.Preparer(g, table, numeros);

    std::vector<std::string> lignes;
    std::int32_t colonnes = 0;
    g.Export().ConstruireLignesTexte(lignes, c.Delimiteur, nullptr, nullptr, colonnes, nullptr);
    EXPECT_EQ(lignes, c.Lignes) << c.Quoi;
    EXPECT_EQ(colonnes, g.ColCount()) << c.Quoi;
    EXPECT_EQ(evenements, c.Evenements) << c.Quoi;
    EXPECT_FALSE(g.CanvasSansHandle()) << c.Quoi << " : la grille peint de nouveau après l'export";
    // The table is destroyed before the list at the end of the pass, so the link has to be cut
    // first.
    g.DelierInterfaceur();
  }
}

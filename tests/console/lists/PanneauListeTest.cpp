// The skinned list panel: its defaults and options, the update batch, the grouping
// levels, the arrow buttons, the selection caption, the copy to the clipboard (read back
// from a real X server by xclip) and its debug information.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/ServeurXvfb.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
struct TLignePanneau
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLignePanneau, KV_CHAMP(TLignePanneau, ValeurTri))
class TTablePanneau : public TXiTableAffListe<TLignePanneau>
{
};

// A column that writes the text of its line (ranks from 1).
class TColonneTextesPanneau : public TInfoColonne
{
public:
  TColonneTextesPanneau(const std::string& ANom, std::vector<std::string> ATextes)
      : TInfoColonne(ANom, ANom, ANom, 80, "", false, nullptr), FTextes(std::move(ATextes))
  {
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState) override
  {
    const std::int32_t r = ARow - Grille()->FixedRows();
    if (r >= 0 && r < static_cast<std::int32_t>(FTextes.size()))
      Grille()->GetCanvasCourant().TextOut(ARect.Left, ARect.Top, FTextes[static_cast<std::size_t>(r)]);
  }

private:
  std::vector<std::string> FTextes;
};

// Counts the layouts that run (not those a batch defers).
class TPanneauCompte : public TKVCustomSkinListe
{
public:
  using TKVCustomSkinListe::TKVCustomSkinListe;
  void Disposer() override
  {
    if (!EnMiseAJour()) ++Dispositions;
    TKVCustomSkinListe::Disposer();
  }
  std::int32_t Dispositions = 0;
};

// A panel of three text columns over a table of lines, shown in a window.
struct TPanneauTextes
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TTablePanneau Table;

  explicit TPanneauTextes(const std::vector<std::vector<std::string>>& AColonnes)
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    const std::size_t n = AColonnes.empty() ? 0 : AColonnes[0].size();
    for (std::size_t i = 1; i <= n; ++i)
    {
      TLignePanneau l;
      l.ValeurTri = static_cast<std::int32_t>(i);
      Table.Ajouter(l);
    }
    for (std::size_t c = 0; c < AColonnes.size(); ++c)
      Liste->AjouterColonne(std::make_unique<TColonneTextesPanneau>(std::string(1, static_cast<char>('A' + c)), AColonnes[c]));
    Liste->SetFixedCols(0);
    Liste->SetInterfaceur(Table.Interfaceur());
    Liste->MajNombreLignes(static_cast<std::int32_t>(n), 0, 0);
    Fenetre.resize(600, 300);
    Liste->setGeometry(0, 0, 600, 300);
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TPanneauTextes() { Liste->SetInterfaceur(nullptr); }
};

// Three columns and three lines, a blank and a quote among the cells: the TAB lines of
// the list, each ended by CR LF.
const std::vector<std::vector<std::string>> cTextesCopie = {
    {"un", "deux mots", "trois"}, {"a\"b", "x", ""}, {"1", "2", "3"}};
const std::string cCopieAttendue = "A\tB\tC\r\n"
                                   "un\t\"a\"\"b\"\t1\r\n"
                                   "\"deux mots\"\tx\t2\r\n"
                                   "trois\t\t3\r\n";
}  // namespace

// A batch opened inside an open batch does not nest: the inner BeginUpdate answers false,
// and the first EndUpdate ends the batch with one layout, whether the layout was asked
// before or after the inner call (asked before, it was dropped by the inner call).
TEST(PanneauListe, LotsImbriquesUneSeuleDisposition)
{
  struct Cas
  {
    const char* Nom;
    bool Avant, Apres;
    std::int32_t Attendues;
  } cas[] = {
      {"demandée avant le lot intérieur", true, false, 1},
      {"demandée après", false, true, 1},
      {"avant et après", true, true, 1},
      {"jamais demandée", false, false, 0},
  };
  for (const Cas& c : cas)
  {
    TPanneauCompte l;
    l.Dispositions = 0;
    ASSERT_TRUE(l.BeginUpdate()) << c.Nom;
    if (c.Avant) l.Disposer();
    EXPECT_FALSE(l.BeginUpdate()) << c.Nom;
    if (c.Apres) l.Disposer();
    EXPECT_EQ(l.Dispositions, 0) << c.Nom;
    l.EndUpdate();
    EXPECT_FALSE(l.EnMiseAJour()) << c.Nom;
    EXPECT_EQ(l.Dispositions, c.Attendues) << c.Nom;
    // The batch is over: a second EndUpdate does no deferred work again.
    l.EndUpdate();
    EXPECT_EQ(l.Dispositions, c.Attendues) << c.Nom;
  }
}

TEST(PanneauListe, OptionsDeLaListe)
{
  TKVCustomSkinListe l;
  l.SetORBOptions(TORBOptions{SansSelection, AvecMultiSelec});
  EXPECT_EQ(l.ORBOptions(), TORBOptions{SansSelection});
  // The creation line needs a fixed row.
  l.SetFixedRows(0);
  l.SetORBOptions(TORBOptions{AvecCreation});
  EXPECT_EQ(l.FixedRows(), 1);
  // With a fixed row already there, nothing more.
  l.SetFixedRows(2);
  l.SetORBOptions(TORBOptions{AvecCreation, AvecMultiSelec});
  EXPECT_EQ(l.FixedRows(), 2);
  EXPECT_EQ(l.ORBOptions(), (TORBOptions{AvecCreation, AvecMultiSelec}));
}

// Without columns, or with title rows alone (the grid keeps at least one row), the copy
// leaves the clipboard as it was.
TEST(PanneauListe, CopieSansLignesNeMetRien)
{
  for (bool colonnes : {false, true})
  {
    TKVCustomSkinListe l;
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    if (colonnes)
      l.SetColCount(0);
    else
      l.SetRowCount(0);
    l.CopierDansPressePapiers();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "avant") << colonnes;
  }
  TPanneauTextes vide({{}, {}, {}});
  QApplication::clipboard()->setText(QStringLiteral("avant"));
  vide.Liste->CopierDansPressePapiers();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "avant");
}

TEST(PanneauListe, TexteCopie)
{
  TPanneauTextes p(cTextesCopie);
  EXPECT_EQ(p.Liste->TextePressePapiers(), cCopieAttendue);
}

// Assistive technologies see the grid as a table named by its panel: its column titles as
// column headers, each cell its own child with the text shown (unquoted), tied to its
// header; an empty list still tells its columns.
TEST(PanneauListe, LueParLesTechnologiesDAssistance)
{
  TPanneauTextes p(cTextesCopie);
  p.Liste->setAccessibleName(QStringLiteral("Adresses privilégiées"));
  QAccessibleInterface* liste = QAccessible::queryAccessibleInterface(&p.Liste->Grille());
  ASSERT_NE(liste, nullptr);
  EXPECT_EQ(liste->role(), QAccessible::Table);
  EXPECT_EQ(liste->text(QAccessible::Name).toStdString(), "Adresses privilégiées");
  QAccessibleTableInterface* table = liste->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->columnCount(), 3);
  EXPECT_EQ(table->rowCount(), 3);
  ASSERT_GE(liste->childCount(), 3 + 9);
  for (int c = 0; c < 3; ++c)
  {
    QAccessibleInterface* entete = liste->child(c);
    ASSERT_NE(entete, nullptr) << c;
    EXPECT_EQ(entete->role(), QAccessible::ColumnHeader) << c;
    EXPECT_EQ(entete->text(QAccessible::Name).toStdString(), std::string(1, static_cast<char>('A' + c)));
    EXPECT_EQ(table->columnDescription(c).toStdString(), std::string(1, static_cast<char>('A' + c)));
    EXPECT_EQ(liste->indexOfChild(entete), c);
  }
  const char* cellules[3][3] = {{"un", "a\"b", "1"}, {"deux mots", "x", "2"}, {"trois", "", "3"}};
  for (int l = 0; l < 3; ++l)
    for (int c = 0; c < 3; ++c)
    {
      QAccessibleInterface* cellule = liste->child(3 + l * 3 + c);
      ASSERT_NE(cellule, nullptr) << l << "," << c;
      EXPECT_EQ(cellule->role(), QAccessible::Cell);
      EXPECT_EQ(cellule->text(QAccessible::Name).toStdString(), cellules[l][c]) << l << "," << c;
      EXPECT_EQ(table->cellAt(l, c), cellule);
      EXPECT_EQ(liste->indexOfChild(cellule), 3 + l * 3 + c);
      QAccessibleTableCellInterface* infos = cellule->tableCellInterface();
      ASSERT_NE(infos, nullptr);
      EXPECT_EQ(infos->rowIndex(), l);
      EXPECT_EQ(infos->columnIndex(), c);
      ASSERT_EQ(infos->columnHeaderCells().size(), 1);
      EXPECT_EQ(infos->columnHeaderCells().front(), liste->child(c));
      EXPECT_EQ(infos->table(), liste);
    }
  TPanneauTextes vide({{}, {}});
  QAccessibleInterface* listeVide = QAccessible::queryAccessibleInterface(&vide.Liste->Grille());
  ASSERT_NE(listeVide, nullptr);
  ASSERT_NE(listeVide->tableInterface(), nullptr);
  EXPECT_EQ(listeVide->tableInterface()->rowCount(), 0);
  EXPECT_EQ(listeVide->tableInterface()->columnCount(), 2);
  ASSERT_GE(listeVide->childCount(), 2);
  EXPECT_EQ(listeVide->child(1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(listeVide->child(1)->text(QAccessible::Name).toStdString(), "B");
}

// On a real X server, another program (xclip) reads what the list put on the clipboard.
// The test program runs itself again on a virtual X server for this case.
TEST(PanneauListe, CopieLueParXclipSousXvfb)
{
  if (QGuiApplication::platformName() != "xcb")
  {
    if (std::getenv("KV_PRESSE_PAPIERS_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip absent";
    serveur_xvfb::TXvfb xvfb;
    if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(xvfb.Affichage()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KV_PRESSE_PAPIERS_SOUS_X", "1");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
            {"--gtest_filter=PanneauListe.CopieLueParXclipSousXvfb"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string sortie = p.readAll().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sortie;
    EXPECT_EQ(p.exitCode(), 0) << sortie;
    EXPECT_EQ(sortie.find("[  SKIPPED ]"), std::string::npos) << sortie;
    return;
  }
  TPanneauTextes p(cTextesCopie);
  p.Liste->CopierDansPressePapiers();
  // xclip asks this program for the text: the event loop runs while it reads.
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  KV_ATTENDRE_VRAI(xclip.state() == QProcess::NotRunning, 20000);
  EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
  EXPECT_EQ(xclip.readAllStandardOutput().toStdString(), cCopieAttendue);
}

// The grid's information, then the fixed bottom rows' count, the table of the fixed right
// columns and the list menu's items (filled by its own pop-up event first).
TEST(PanneauListe, InformationsDeDebogage)
{
  TKVCustomSkinListe l;
  for (const char* n : {"a", "b"})
    l.AjouterColonne(std::make_unique<TInfoColonne>(n, std::string(n) + " court", std::string(n) + " long", 40, "",
                                                    false, nullptr));
  std::unique_ptr<TypeDicoDebug> dico = l.GetInfosDebug();
  std::string texte;
  dico->TryGetValue(dgInfos, texte);
  EXPECT_EQ(texte.find("FixedBottomRows"), std::string::npos);
  EXPECT_FALSE(dico->TryGetValue(dgInfosColonnes, texte) && texte.find("<th>Titre</th>") != std::string::npos);
  EXPECT_FALSE(dico->TryGetValue(dgInfosMenu, texte)) << "un menu sans article ne montre rien";

  l.ZonesFixes().SetNombreFixedBottomRows(2);
  TAbstractInfoColonne* b = l.GetColonneParNom("b");
  ASSERT_NE(b, nullptr);
  l.ZonesFixes().AjouterFixedRightCol(b).SetColWidth(55);
  TKVPopupMenu* menu = l.GetPopupMenu();
  menu->SetOnInitBeforePopup([menu](QObject*) {
    if (menu->Count() > 0) return;
    auto* item = new TKVMenuItem(menu);
    item->SetCaption("Copier la liste");
    menu->Add(item);
  });
  dico = l.GetInfosDebug();
  ASSERT_TRUE(dico->TryGetValue(dgInfos, texte));
  EXPECT_NE(texte.find("<div>2 FixedBottomRows</div>"), std::string::npos) << texte;
  ASSERT_TRUE(dico->TryGetValue(dgInfosColonnes, texte));
  const std::string table = "<table border=\"1\"><tr><th>Rang</th><th>Nom</th><th>Titre</th><th>Largeur</th>"
                            "<th>Rect</th></tr><tr><td>1</td><td>b</td><td>b long</td><td>55</td><td>" +
                            TexteRectDebug(b->DisplayRect()) + "</td></tr></table>";
  EXPECT_NE(texte.find(table), std::string::npos) << texte;
  ASSERT_TRUE(dico->TryGetValue(dgInfosMenu, texte));
  EXPECT_NE(texte.find("Copier la liste"), std::string::npos) << texte;
}

TEST(PanneauListe, NouveauPanneau)
{
  TKVSkinListe l;
  EXPECT_EQ(l.ColCount(), 5);
  EXPECT_EQ(l.RowCount(), 5);
  EXPECT_EQ(l.FixedRows(), 1);
  EXPECT_EQ(l.FixedCols(), 1);
  EXPECT_EQ(l.ScrollBars(), ssBoth);
  EXPECT_EQ(l.Grille().Name(), "Liste");
  EXPECT_EQ(l.NiveauCourant(), 0);
  for (std::int32_t b = bRecherche; b <= bFlecheBas; ++b)
    EXPECT_EQ(l.AvecBouton(static_cast<TypeBoutonInterne>(b)), b == bExport) << KvNoms_TypeBoutonInterne[b];
  EXPECT_FALSE(l.AvecBoutonSansCumul());
  l.SetScrollBars(ssVertical);
  EXPECT_EQ(l.ScrollBars(), ssVertical);
  l.SetScrollBars(ssNone);
  EXPECT_EQ(l.ScrollBars(), ssNone);
}

// NombreNiveaux takes 0..9 and sets NiveauCourant to min(1, n); NiveauCourant takes
// 0..NombreNiveaux, 0 only while the no-grouping button shows.
TEST(PanneauListe, NiveauxDeRegroupement)
{
  TKVCustomSkinListe l;
  for (std::int32_t n : {10, -1})
  {
    l.SetNombreNiveaux(n);
    EXPECT_EQ(l.NombreNiveaux(), 0) << n;
    EXPECT_EQ(l.NiveauCourant(), 0) << n;
  }
  l.SetNombreNiveaux(3);
  EXPECT_EQ(l.NombreNiveaux(), 3);
  EXPECT_EQ(l.NiveauCourant(), 1);
  for (std::int32_t refuse : {0, 4, -1})
  {
    l.SetNiveauCourant(refuse);
    EXPECT_EQ(l.NiveauCourant(), 1) << refuse;
  }
  l.SetNiveauCourant(3);
  EXPECT_EQ(l.NiveauCourant(), 3);
  l.SetAvecBoutonSansCumul(true);
  EXPECT_TRUE(l.AvecBoutonSansCumul());
  l.SetNiveauCourant(0);
  EXPECT_EQ(l.NiveauCourant(), 0);
  l.SetNiveauCourant(2);
  l.SetNombreNiveaux(0);
  EXPECT_EQ(l.NombreNiveaux(), 0);
  EXPECT_EQ(l.NiveauCourant(), 0);
  EXPECT_FALSE(l.AvecBoutonSansCumul());
}

// The arrows over four data lines, FixedRows 1, no creation line.
TEST(PanneauListe, EtatsDesFleches)
{
  TKVCustomSkinListe l;
  l.SetAvecBouton(bFlecheHaut, true);
  EXPECT_TRUE(l.AvecBouton(bFlecheBas));
  l.SetRowCount(5);
  TKVFlatBoutonImage* haut = l.GetBoutonInterne(bFlecheHaut);
  TKVFlatBoutonImage* bas = l.GetBoutonInterne(bFlecheBas);
  struct Cas
  {
    const char* Nom;
    std::set<std::uint32_t> Lignes;
    bool Haut, Bas;
  } cas[] = {
      {"ligne 1", {1}, false, true},
      {"ligne 2", {2}, true, true},
      {"dernière", {4}, true, false},
      {"deux lignes", {2, 3}, false, false},
      {"aucune", {}, false, false},
  };
  for (const Cas& c : cas)
  {
    l.Grille().DefinirSelection(c.Lignes);
    l.MettreAJourBoutons();
    EXPECT_EQ(haut->isEnabled(), c.Haut) << c.Nom;
    EXPECT_EQ(bas->isEnabled(), c.Bas) << c.Nom;
  }
  // A creation line counts one more: line 1 may go up over it.
  l.SetORBOptions(TORBOptions{AvecCreation, AvecMultiSelec});
  l.SetFixedRows(2);
  l.Grille().DefinirSelection({2});
  l.MettreAJourBoutons();
  EXPECT_TRUE(haut->isEnabled());
  // A handler decides instead.
  l.SetSurUpdateEtatBoutonsFleches([](TObject*, bool& ABas, bool& AHaut) {
    ABas = true;
    AHaut = false;
  });
  l.Grille().DefinirSelection({1, 2});
  l.MettreAJourBoutons();
  EXPECT_FALSE(haut->isEnabled());
  EXPECT_TRUE(bas->isEnabled());
}

// The selection caption: rows x columns for a block of cells, else the number of cells.
TEST(PanneauListe, LibelleDeSelection)
{
  TKVCustomSkinListe l;
  l.SetColCount(6);
  l.SetRowCount(8);
  l.SetOptions(l.Options() + TListOptions{goCellSelect});
  l.Grille().SelectionnerBlocCellules(TListCoord{2, 2}, TListCoord{3, 4});
  l.MettreAJourLibelles();
  EXPECT_EQ(l.LibelleSelection()->Caption(), "3x2");
  EXPECT_EQ(l.LibelleSelection()->Label()->Color(), l.Grille().CouleurSelectionCycle());
  l.Grille().SelectionnerBlocCellules(TListCoord{1, 3}, TListCoord{4, 3});
  l.MettreAJourLibelles();
  EXPECT_EQ(l.LibelleSelection()->Caption(), "4");
  // Lines: the number of selected lines; none, grey.
  l.SetOptions(l.Options() - TListOptions{goCellSelect});
  l.Grille().DefinirSelection({1, 2, 5});
  l.MettreAJourLibelles();
  EXPECT_EQ(l.LibelleSelection()->Caption(), "3");
  l.Grille().DefinirSelection({});
  l.MettreAJourLibelles();
  EXPECT_EQ(l.LibelleSelection()->Caption(), "0");
  EXPECT_EQ(l.LibelleSelection()->Label()->Color(), TColor{0x808080});
  // The extraction caption counts the data rows.
  EXPECT_EQ(l.LibelleExtraction()->Caption(), "7");
  l.LibelleExtraction()->SetAutomatique(false);
  l.LibelleExtraction()->SetCaption("fixe");
  l.SetRowCount(3);
  l.MettreAJourLibelles();
  EXPECT_EQ(l.LibelleExtraction()->Caption(), "fixe");
}

// With a data source, lines are those of its display index; the deploy button shows
// whether every line is deployed.
TEST(PanneauListe, BoutonsAvecUneSource)
{
  TPanneauTextes p(std::vector<std::vector<std::string>>{{"un", "deux"}});
  p.Liste->SetAvecBouton(bRecherche, true);
  p.Liste->SetAvecBouton(bDeploiement, true);
  // More grid rows than the source has lines: the source decides.
  p.Liste->MettreAJourBoutons();
  EXPECT_TRUE(p.Liste->GetBoutonInterne(bRecherche)->isEnabled());
  EXPECT_EQ(p.Liste->GetBoutonInterne(bDeploiement)->GetDown(), p.Table.Interfaceur()->EstToutDeploye());
  TPanneauTextes vide(std::vector<std::vector<std::string>>(1));
  vide.Liste->SetAvecBouton(bRecherche, true);
  vide.Liste->SetRowCount(4);
  vide.Liste->MettreAJourBoutons();
  EXPECT_FALSE(vide.Liste->GetBoutonInterne(bRecherche)->isEnabled()) << "la source n'a aucune ligne";
  vide.Liste->SetInterfaceur(nullptr);
  vide.Liste->MettreAJourBoutons();
  EXPECT_TRUE(vide.Liste->GetBoutonInterne(bRecherche)->isEnabled()) << "sans source, les lignes de la grille";
}

// The grid's mouse driven by QTest events: the border zones and the sizing gesture, the
// double click on a border, column and row moves, the narrowing of a multiple
// selection, Ctrl on an unselectable line, the right click and the context menu, the
// sort click on a title, addresses of cells given to the opener; the selection by line;
// the deploy of groups keeping the selected articles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/LiensCliquesEssai.h"
#include "tests/console/lists/ListesExemples.h"
#include "framework/application/ProcessusExterne.h"

namespace
{

// A column whose cells are given by a function of the grid row.
class TColonneSouris : public TInfoColonne
{
public:
  using TFournisseur = std::function<bool(TypeInfosCell&)>;
  TColonneSouris(const std::string& ANom, std::int32_t ALargeur, TFournisseur AFournisseur = nullptr)
      : TInfoColonne(ANom, ANom, ANom, ALargeur, "", false, nullptr), FFournisseur(std::move(AFournisseur))
  {
  }
  bool GetInfosCell(std::uint32_t, TListORBDrawState, TypeInfosCell& ACell) override
  {
    if (FFournisseur) return FFournisseur(ACell);
    ACell = TypeInfosCell::CreateStd("x", taLeftJustify, "");
    return true;
  }

private:
  TFournisseur FFournisseur;
};

// A list of ANbColonnes columns of 60 pixels (column 0 fixed) and 8 lines under a title row.
struct TListeSouris
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  exemples::TTableExemple Table;
  std::int32_t MouseUps = 0;

  explicit TListeSouris(std::int32_t ANbColonnes = 5, std::vector<std::unique_ptr<TAbstractInfoColonne>> AColonnes = {})
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = G();
    if (AColonnes.empty())
      for (std::int32_t i = 0; i < ANbColonnes; ++i)
        AColonnes.push_back(std::make_unique<TColonneSouris>("c" + std::to_string(i), 60));
    for (auto& c : AColonnes) g.AjouterColonne(std::move(c));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    Table.Remplir(8);
    g.LierInterfaceur(Table.Interfaceur());
    g.SetRowCount(9);
    g.SetDefaultRowHeight(20);
    g.ReinitialiserPosition();
    g.SetOnMouseUp([this](Qt::MouseButton, TKovalinListe::TEtatTouches, std::int32_t, std::int32_t) { ++MouseUps; });
    // Room for every row and column beside the panel's bars.
    std::int32_t largeur = 40 + Liste->GetVerticalBarThickness();
    for (std::int32_t c = 0; c < g.ColCount(); ++c) largeur += g.ColWidth(c) + 1;
    Fenetre.resize(largeur, 9 * (g.RowHeight(1) + 1) + 20 + Liste->GetHorizontalBarThickness());
    Liste->setGeometry(0, 0, Fenetre.width(), Fenetre.height());
    Fenetre.show();
    QApplication::processEvents();
    G().grab();
  }
  ~TListeSouris() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  QPoint Centre(std::int32_t ACol, std::int32_t ARow)
  {
    const TRect r = G().CellRect(ACol, ARow, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The right border of column ACol in the title row.
  QPoint Bord(std::int32_t ACol)
  {
    const TRect r = G().CellRect(ACol, 0, true);
    return QPoint(r.Right, (r.Top + r.Bottom) / 2);
  }
  void Presser(QPoint P, Qt::KeyboardModifiers AMods = Qt::NoModifier, Qt::MouseButton AB = Qt::LeftButton)
  {
    QTest::mousePress(&G(), AB, AMods, P);
  }
  void Relacher(QPoint P, Qt::KeyboardModifiers AMods = Qt::NoModifier, Qt::MouseButton AB = Qt::LeftButton)
  {
    QTest::mouseRelease(&G(), AB, AMods, P);
  }
  // A move with the left button held (QTest's own move carries no button).
  void Glisser(QPoint P)
  {
    QMouseEvent e(QEvent::MouseMove, P, G().mapToGlobal(P), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&G(), &e);
  }
  std::set<std::uint32_t> Lignes() { return G().LignesSelectionnees(); }
};

TEST(GrilleSouris, ZonesDuBordDeColonneSelonLEpaisseurDesLignes)
{
  // Line width 1: from 4 pixels left of the border to 6 right of it; 12: from 0 to 12.
  struct TCas
  {
    std::int32_t Epaisseur, Ecart;
    bool Redimensionne;
  } const cas[] = {{1, -5, false}, {1, -4, true}, {1, 0, true}, {1, 6, true}, {1, 7, false},
                   {12, -1, false}, {12, 0, true}, {12, 12, true}, {12, 13, false}};
  for (const TCas& c : cas)
  {
    TListeSouris l;
    l.G().SetOptions(l.G().Options() + TListOptions{goColSizing});
    l.G().SetListLineWidth(c.Epaisseur);
    const QPoint bord = l.Bord(2);
    l.Presser(bord + QPoint(c.Ecart, 0));
    EXPECT_EQ(l.G().EtatGeste() == 2, c.Redimensionne) << "épaisseur " << c.Epaisseur << ", écart " << c.Ecart;
    l.Relacher(bord + QPoint(c.Ecart, 0));
    EXPECT_EQ(l.G().EtatGeste(), 0);
  }
  // The border of a fixed column is refused by default.
  TListeSouris l;
  l.G().SetOptions(l.G().Options() + TListOptions{goColSizing});
  l.Presser(l.Bord(0));
  EXPECT_EQ(l.G().EtatGeste(), 0) << "bord d'une colonne fixe";
  l.Relacher(l.Bord(0));
  // The pointer over a border that may be sized shows the splitter.
  auto survoler = [&](QPoint P) {
    QMouseEvent e(QEvent::MouseMove, P, l.G().mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&l.G(), &e);
    return l.G().cursor().shape();
  };
  EXPECT_EQ(survoler(l.Bord(2)), Qt::SplitHCursor);
  EXPECT_EQ(survoler(l.Centre(2, 3)), Qt::ArrowCursor);
  EXPECT_EQ(survoler(l.Bord(0)), Qt::ArrowCursor) << "bord d'une colonne fixe";
}

TEST(GrilleSouris, RedimensionnementDUneColonne)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetOptions(g.Options() + TListOptions{goColSizing});
  const std::int32_t avant = g.ColWidth(2);
  // Pressed and released without moving: nothing changes, no OnMouseUp.
  l.Presser(l.Bord(2));
  l.Relacher(l.Bord(2));
  EXPECT_EQ(g.ColWidth(2), avant);
  EXPECT_EQ(l.MouseUps, 0);
  // Moved 20 pixels right.
  l.Presser(l.Bord(2));
  l.Glisser(l.Bord(2) + QPoint(20, 0));
  l.Relacher(l.Bord(2) + QPoint(20, 0));
  EXPECT_EQ(g.ColWidth(2), avant + 20);
  EXPECT_EQ(l.MouseUps, 1);
  // A width of 1 or less is ignored.
  const TRect r = g.CellRect(2, 0, true);
  l.Presser(l.Bord(2));
  l.Glisser(QPoint(r.Left + 1, l.Bord(2).y()));
  l.Relacher(QPoint(r.Left + 1, l.Bord(2).y()));
  EXPECT_EQ(g.ColWidth(2), avant + 20);
}

TEST(GrilleSouris, DoubleClicSurUnBordAjusteLaColonneSansOnMouseUp)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetOptions(g.Options() + TListOptions{goColSizing});
  // The width column 3's cells need, as the automatic sizing finds it.
  const std::int32_t attendue = g.CalculerLargeurOptimale(3, false);
  ASSERT_GT(attendue, 0);
  ASSERT_NE(attendue, g.ColWidth(3));
  const std::int32_t autres[] = {g.ColWidth(1), g.ColWidth(2), g.ColWidth(4)};
  // Qt's sequence: press, release, then the double click in place of the second press.
  l.Presser(l.Bord(3));
  l.Relacher(l.Bord(3));
  QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, l.Bord(3));
  l.Relacher(l.Bord(3));
  KV_ATTENDRE_EGAL(g.ColWidth(3), attendue, 2000);
  EXPECT_EQ(l.MouseUps, 0) << "le relâchement qui suit le double clic";
  EXPECT_EQ(g.EtatGeste(), 0);
  EXPECT_EQ(g.ColWidth(1), autres[0]);
  EXPECT_EQ(g.ColWidth(2), autres[1]);
  EXPECT_EQ(g.ColWidth(4), autres[2]);
}

TEST(GrilleSouris, DeplacementDeColonneEtColonneCourante)
{
  // Column 2 moved to 5: the current column 3 becomes 2, 2 becomes 5, 6 stays 6.
  for (const auto& [courante, attendue] : std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 2}, {2, 5}, {6, 6}})
  {
    TListeSouris l(7);
    TKovalinListe& g = l.G();
    g.SetOptions(g.Options() + TListOptions{goColMoving});
    std::vector<std::pair<std::int32_t, std::int32_t>> deplacees;
    g.SetOnColumnMoved([&](std::int32_t F, std::int32_t T) { deplacees.emplace_back(F, T); });
    g.DeplacerCourante(courante, 3, true);
    const std::string nom2 = g.ColonneAffichee(2)->Nom;
    l.Presser(l.Centre(2, 0));
    EXPECT_EQ(g.EtatGeste(), 4);
    l.Glisser(l.Centre(5, 0));
    l.Relacher(l.Centre(5, 0));
    EXPECT_EQ(g.CelluleCourante().X, attendue) << "courante " << courante;
    ASSERT_EQ(deplacees.size(), 1u);
    EXPECT_EQ(deplacees[0], std::make_pair(2, 5));
    EXPECT_EQ(g.ColonneAffichee(5)->Nom, nom2);
  }
}

TEST(GrilleSouris, LignesDeplaceesAvecGoRowMovingSeul)
{
  // Row moving no longer waits for the column-move permission.
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetOptions(g.Options() + TListOptions{goRowMoving});
  std::vector<std::pair<std::int32_t, std::int32_t>> deplacees;
  g.SetOnRowMoved([&](std::int32_t F, std::int32_t T) { deplacees.emplace_back(F, T); });
  l.Presser(l.Centre(0, 3));
  EXPECT_EQ(g.EtatGeste(), 3);
  l.Glisser(l.Centre(0, 6));
  l.Relacher(l.Centre(0, 6));
  ASSERT_EQ(deplacees.size(), 1u);
  EXPECT_EQ(deplacees[0], std::make_pair(3, 6));
  EXPECT_EQ(l.MouseUps, 1);
}

TEST(GrilleSouris, MultiSelectionResserreeAuRelachementSansModificateur)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetORBOptions(TORBOptions{AvecMultiSelec, AvecDragMulti});
  g.DefinirSelection({1, 2, 3});
  l.Presser(l.Centre(2, 2));
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{1, 2, 3})) << "la pression garde la sélection";
  l.Relacher(l.Centre(2, 2));
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{2}));
  // Shift extends and is never narrowed; Ctrl toggles and is never narrowed.
  l.Presser(l.Centre(2, 4), Qt::ShiftModifier);
  l.Relacher(l.Centre(2, 4), Qt::ShiftModifier);
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{2, 3, 4}));
  l.Presser(l.Centre(2, 6), Qt::ControlModifier);
  l.Relacher(l.Centre(2, 6), Qt::ControlModifier);
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{2, 3, 4, 6}));
}

TEST(GrilleSouris, CtrlSurUneLigneNonSelectionnableNotifieSansChanger)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetORBOptions(TORBOptions{AvecMultiSelec});
  g.SetSurRequeteSelection([&](TListCoord C) { return C.Y != 4; });
  g.DefinirSelection({1});
  std::int32_t notifications = 0;
  g.SetSurSelection([&] { ++notifications; });
  l.Presser(l.Centre(2, 4), Qt::ControlModifier);
  l.Relacher(l.Centre(2, 4), Qt::ControlModifier);
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{1}));
  EXPECT_GE(notifications, 1);
}

TEST(GrilleSouris, ClicDroitEtMenuContextuel)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  QMenu menu;
  menu.addAction("Copier");
  g.SetMenuContextuel(&menu);
  // Right click selects the line, then the menu shows.
  l.Presser(l.Centre(2, 3), Qt::NoModifier, Qt::RightButton);
  l.Relacher(l.Centre(2, 3), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{3}));
  QContextMenuEvent souris(QContextMenuEvent::Mouse, l.Centre(2, 3), g.mapToGlobal(l.Centre(2, 3)));
  QApplication::sendEvent(&g, &souris);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
  // Without right-click selection an unselected line shows no menu.
  g.SetClicDroitSelectionne(false);
  l.Presser(l.Centre(2, 5), Qt::NoModifier, Qt::RightButton);
  l.Relacher(l.Centre(2, 5), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{3}));
  QContextMenuEvent ailleurs(QContextMenuEvent::Mouse, l.Centre(2, 5), g.mapToGlobal(l.Centre(2, 5)));
  QApplication::sendEvent(&g, &ailleurs);
  EXPECT_FALSE(menu.isVisible());
  // From the keyboard with nothing selected: nothing.
  g.DefinirSelection({});
  QContextMenuEvent clavier(QContextMenuEvent::Keyboard, QPoint(0, 0), g.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(&g, &clavier);
  EXPECT_FALSE(menu.isVisible());
  // From the keyboard with a line: at its first cell.
  g.DefinirSelection({2});
  QApplication::sendEvent(&g, &clavier);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST(GrilleSouris, TriSurUnTitreAvecDesClesEtSansDeplacement)
{
  struct TCas
  {
    std::int32_t NombreTris;
    std::int32_t Deplacement;  // pixels the pointer moves before the release
    bool Trie;
  } const cas[] = {{1, 0, true}, {0, 0, false}, {1, 30, false}};
  for (const TCas& c : cas)
  {
    TListeSouris l;
    TKovalinListe& g = l.G();
    l.Liste->SetNombreTris(c.NombreTris);
    std::vector<std::string> tries;
    g.SetSurAutoriserTri([&](std::int32_t, std::int32_t, const std::string& ANom, bool& AAutorise) {
      tries.push_back(ANom);
      AAutorise = false;
    });
    l.Presser(l.Centre(2, 0));
    if (c.Deplacement) l.Glisser(l.Centre(2, 0) + QPoint(c.Deplacement, 0));
    l.Relacher(l.Centre(2, 0) + QPoint(c.Deplacement, 0));
    EXPECT_EQ(tries.size(), c.Trie ? 1u : 0u) << "tris " << c.NombreTris << ", déplacement " << c.Deplacement;
    if (c.Trie && !tries.empty())
    {
      EXPECT_EQ(tries[0], g.ColonneAffichee(2)->Nom);
    }
  }
}

// An opener of the test's own, writing each address on a line of its journal, in a
// folder made for the test and removed with exactly the files it put there.
struct TOuvreurEnregistreur
{
  std::string Dossier, Script, Journal;
  TOuvreurEnregistreur()
  {
    char modele[] = "/tmp/grille-souris-XXXXXX";
    Dossier = ::mkdtemp(modele) ? modele : "";
    Script = Dossier + "/ouvreur.sh";
    Journal = Dossier + "/journal";
    std::ofstream(Script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Journal << "'\n";
    ::chmod(Script.c_str(), 0755);
    DefinirProgrammeOuverture(Script);
  }
  ~TOuvreurEnregistreur()
  {
    DefinirProgrammeOuverture({});
    std::remove(Journal.c_str());
    std::remove(Script.c_str());
    if (!Dossier.empty()) ::rmdir(Dossier.c_str());
  }
  std::string Lu() const
  {
    std::ifstream f(Journal);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST(GrilleSouris, AdressesDesCellulesParLOuvreurVerifie)
{
  TOuvreurEnregistreur ouvreur;
  ASSERT_FALSE(ouvreur.Dossier.empty());
  std::vector<std::unique_ptr<TAbstractInfoColonne>> colonnes;
  colonnes.push_back(std::make_unique<TColonneSouris>("fixe", 30));
  auto cellule = [](TypeDrawCell AGenre, const char* ATexte) {
    return [AGenre, ATexte](TypeInfosCell& C) {
      C = TypeInfosCell::CreateStd(ATexte, taLeftJustify, "");
      C.FDrawCell = AGenre;
      return true;
    };
  };
  colonnes.push_back(std::make_unique<TColonneSouris>("mail", 120, cellule(dwMail, "eleve@ecole.example")));
  colonnes.push_back(std::make_unique<TColonneSouris>("fichier", 120, cellule(dwLink, "file:///etc/passwd")));
  colonnes.push_back(std::make_unique<TColonneSouris>("lien", 120, cellule(dwLink, "https://ecole.example/x")));
  TListeSouris l(0, std::move(colonnes));
  // The refused address opens nothing and the grid goes on.
  for (std::int32_t col : {2, 1, 3})
  {
    l.Presser(l.Centre(col, 2));
    l.Relacher(l.Centre(col, 2));
  }
  EXPECT_EQ(ouvreur.Lu(), "mailto:eleve@ecole.example\nhttps://ecole.example/x\n");
  EXPECT_EQ(l.MouseUps, 3);
}

// A fixed column, then one showing ADoc in every cell. The list is painted before the
// test reads it: the document, one for every row, holds the places of the last row.
std::vector<std::unique_ptr<TAbstractInfoColonne>> ColonnesHtml(THtmlDocument& ADoc, std::int32_t ALargeur)
{
  std::vector<std::unique_ptr<TAbstractInfoColonne>> colonnes;
  colonnes.push_back(std::make_unique<TColonneSouris>("fixe", 30));
  colonnes.push_back(std::make_unique<TColonneSouris>("html", ALargeur, [&ADoc](TypeInfosCell& C) {
    C = TypeInfosCell::CreateHtmlCache(&ADoc);
    return true;
  }));
  return colonnes;
}

TEST(GrilleSouris, LienDUneCelluleHtml)
{
  TOuvreurEnregistreur ouvreur;
  ASSERT_FALSE(ouvreur.Dossier.empty());
  THtmlDocument doc;
  doc.SetHTMLString("<a href=\"https://ecole.example/h\">lienlienlien</a>");
  TListeSouris l(0, ColonnesHtml(doc, 160));
  const TRect r = l.G().CellRect(1, 8, true);
  const QPoint p(r.Left + l.G().Echelle(12), (r.Top + r.Bottom) / 2);
  ASSERT_NE(l.G().Controleur().LienEn(p.x(), p.y()), nullptr);
  std::vector<std::string> vus;
  l.G().SetOnHtmlBeforeBrowse([&](std::int32_t, std::int32_t, THtmlContent* ALien, bool& AExecuter) {
    vus.push_back(ALien->URL());
    AExecuter = vus.size() > 1;  // the first one is kept back
  });
  for (int i = 0; i < 2; ++i)
  {
    QTest::mouseMove(&l.G(), p);
    l.Presser(p);
    l.Relacher(p);
    l.G().grab();
  }
  EXPECT_EQ(vus.size(), 2u);
  EXPECT_EQ(ouvreur.Lu(), "https://ecole.example/h\n");
}

// Every link of the table, clicked in an HTML cell: only web and mail addresses reach the
// opener, as they stand.
TEST(GrilleSouris, TableDesLiensCliquesDansUneCellule)
{
  using namespace liens_cliques_essai;
  TOuvreurEnregistreur ouvreur;
  ASSERT_FALSE(ouvreur.Dossier.empty());
  for (const TLienClique& l : LiensCliques)
  {
    THtmlDocument doc;
    doc.SetHTMLString(HtmlLien(l.Cible));
    TListeSouris liste(0, ColonnesHtml(doc, 160));
    const TRect r = liste.G().CellRect(1, 8, true);
    const QPoint p(r.Left + liste.G().Echelle(12), (r.Top + r.Bottom) / 2);
    ASSERT_NE(liste.G().Controleur().LienEn(p.x(), p.y()), nullptr) << l.Cible;
    // The pointer comes over the link (each list's window is where the last one was, so
    // QTest's move, from the same place, would send nothing).
    QMouseEvent survol(QEvent::MouseMove, p, liste.G().mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&liste.G(), &survol);
    liste.Presser(p);
    liste.Relacher(p);
    EXPECT_EQ(liste.MouseUps, 1) << l.Cible;
  }
  EXPECT_EQ(ouvreur.Lu(), JournalAttendu());
}

TEST(GrilleSouris, NoeudsHtmlSousLePointeurHorsDesLiens)
{
  TOuvreurEnregistreur ouvreur;
  ASSERT_FALSE(ouvreur.Dossier.empty());
  THtmlDocument doc;
  doc.SetHTMLString("<b>grasgrasgras</b> <a href=\"https://ecole.example/n\">lienlienlien</a>");
  TListeSouris l(0, ColonnesHtml(doc, 220));
  TKovalinListe& g = l.G();
  const TRect r = g.CellRect(1, 8, true);
  const std::int32_t y = (r.Top + r.Bottom) / 2;
  std::int32_t xTexte = -1, xLien = -1;
  for (std::int32_t x = r.Left; x < r.Right && xLien < 0; ++x)
  {
    std::vector<THtmlBlock*> b;
    std::vector<THtmlInLine*> i;
    doc.GetContentsAt(TPoint{x, y}, b, i);
    if (g.Controleur().LienEn(x, y))
      xLien = x + 2;
    else if (xTexte < 0 && !i.empty())
      xTexte = x + 2;
  }
  ASSERT_GE(xTexte, 0);
  ASSERT_GE(xLien, 0);

  struct TAppel
  {
    std::int32_t Col, Row;
    std::string Colonne, Texte;
  };
  std::vector<TAppel> mouvements, relachements;
  auto noter = [](std::vector<TAppel>& AOu) {
    return [&AOu](std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AInfo, const std::vector<THtmlBlock*>&,
                  const std::vector<THtmlInLine*>& AInlines) {
      std::string texte;
      for (THtmlInLine* n : AInlines) texte += THtmlDocument::GetNodeText(n);
      AOu.push_back(TAppel{ACol, ARow, AInfo ? AInfo->Nom : "", texte});
    };
  };
  g.SetOnHtmlNodeMouseMove(noter(mouvements));
  g.SetOnHtmlNodeMouseUp(noter(relachements));

  // Over the bold text: its nodes, with the cell and its column. (The pointer starts
  // elsewhere: a move to where it already is would not reach the grid.)
  QTest::mouseMove(&g, QPoint(2, 2));
  mouvements.clear();
  QTest::mouseMove(&g, QPoint(xTexte, y));
  ASSERT_EQ(mouvements.size(), 1u);
  EXPECT_EQ(mouvements[0].Col, 1);
  EXPECT_EQ(mouvements[0].Row, 8);
  EXPECT_EQ(mouvements[0].Colonne, "html");
  EXPECT_NE(mouvements[0].Texte.find("gras"), std::string::npos) << mouvements[0].Texte;
  // Over the link: the hand, and no nodes.
  QTest::mouseMove(&g, QPoint(xLien, y));
  EXPECT_EQ(mouvements.size(), 1u);
  EXPECT_EQ(g.cursor().shape(), Qt::PointingHandCursor);

  // Released on the text with each button: the nodes; on the link: the link alone.
  struct Cas
  {
    Qt::MouseButton Bouton;
    std::int32_t X;
    std::size_t Relachements;
  };
  for (const Cas c : {Cas{Qt::LeftButton, xTexte, 1}, Cas{Qt::RightButton, xTexte, 1}, Cas{Qt::MiddleButton, xTexte, 1},
                      Cas{Qt::LeftButton, xLien, 0}})
  {
    relachements.clear();
    QTest::mouseMove(&g, QPoint(c.X, y));
    l.Presser(QPoint(c.X, y), Qt::NoModifier, c.Bouton);
    l.Relacher(QPoint(c.X, y), Qt::NoModifier, c.Bouton);
    g.grab();
    EXPECT_EQ(relachements.size(), c.Relachements) << "bouton " << c.Bouton << ", x = " << c.X;
  }
  EXPECT_EQ(ouvreur.Lu(), "https://ecole.example/n\n");
}

TEST(GrilleSouris, EntreeEtSortieDuPointeur)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  // The pointer over a cell tints it (it starts elsewhere: a move to where it already is
  // would not reach the grid).
  QTest::mouseMove(&g, QPoint(2, 2));
  QTest::mouseMove(&g, l.Centre(2, 3));
  EXPECT_NE(g.DrapeauxSurvol(), 0);
  std::vector<std::string> vus;
  g.SetOnMouseEnter([&] { vus.push_back("entre"); });
  g.SetOnMouseLeave([&] { vus.push_back("sort"); });
  // Leaving takes the tint away and tells the list; coming back tells it too.
  QEvent sortie(QEvent::Leave);
  QApplication::sendEvent(&g, &sortie);
  EXPECT_EQ(g.DrapeauxSurvol(), 0);
  EXPECT_FALSE(g.SurcoucheMontree());
  QEnterEvent entree(QPointF(5, 5), QPointF(5, 5), QPointF(g.mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(&g, &entree);
  EXPECT_EQ(vus, (std::vector<std::string>{"sort", "entre"}));
}

// The selected line takes the list's selection colour only while the focus is in the
// list: gaining and losing the focus paints it again.
TEST(GrilleSouris, LeFocusRepeintLaSelection)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  auto* saisie = new QLineEdit(&l.Fenetre);
  saisie->setGeometry(0, l.Fenetre.height() - 18, 60, 18);
  saisie->show();
  l.Fenetre.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&l.Fenetre));
  g.DefinirSelection({3});
  const QPoint p = l.Centre(2, 3) + QPoint(20, 0);
  auto couleur = [&] { return exemples::PixelLogique(g.grab().toImage(), p.x(), p.y()); };
  // The grey of a selection without focus, white text on it at 4.5:1 and more.
  const QColor gris(0x55, 0x58, 0x5F);
  saisie->setFocus();
  KV_ATTENDRE_VRAI(saisie->hasFocus(), 2000);
  EXPECT_EQ(couleur(), gris) << "sans le focus";
  g.setFocus();
  KV_ATTENDRE_VRAI(g.hasFocus(), 2000);
  const QColor avecFocus = couleur();
  EXPECT_NE(avecFocus, gris) << "avec le focus";
  saisie->setFocus();
  KV_ATTENDRE_VRAI(!g.hasFocus(), 2000);
  EXPECT_EQ(couleur(), gris) << "le focus parti";
}

TEST(GrilleSouris, SelectionParLigne)
{
  TListeSouris l;
  TKovalinListe& g = l.G();
  g.SetSurRequeteSelection([](TListCoord C) { return C.Y != 5; });  // line 5
  g.SelectionnerLignes({0, 3, 3, 5, 2});
  EXPECT_EQ(l.Lignes(), (std::set<std::uint32_t>{2, 3}));
  EXPECT_EQ(g.GetLigneSelectionnee(0), 0);
  EXPECT_EQ(g.GetLigneSelectionnee(1), 2);
  EXPECT_EQ(g.GetLigneSelectionnee(2), 3);
  EXPECT_EQ(g.GetLigneSelectionnee(3), 0);
  EXPECT_TRUE(g.DeselectionnerLigne(2));
  EXPECT_FALSE(g.DeselectionnerLigne(2));
  EXPECT_FALSE(g.EstLigneSelectionnee(2));
  g.DeselectionnerTout();
  EXPECT_EQ(g.GetNbLignesSelectionnees(), 0);
  EXPECT_EQ(g.CelluleCourante().Y, g.FixedRows() - 1);
}
}  // namespace

namespace
{
struct TLigneArbre
{
  std::uint32_t Pere = 0;
  bool Deployable = true;
  bool Deploye = false;
  std::int32_t ValeurTri = 0;
  bool Visible = false;
  std::int32_t Cle = 0;
};
KV_RECORD(TLigneArbre, KV_CHAMP(TLigneArbre, Pere), KV_CHAMP(TLigneArbre, Deployable), KV_CHAMP(TLigneArbre, Deploye),
          KV_CHAMP(TLigneArbre, ValeurTri), KV_CHAMP(TLigneArbre, Visible), KV_CHAMP(TLigneArbre, Cle))
class TTableArbre : public TXiTableAffListe<TLigneArbre>
{
public:
  std::int32_t ComparerContenusPourTri(const TLigneArbre& A, const TLigneArbre& B) override
  {
    return (A.Cle > B.Cle) - (A.Cle < B.Cle);
  }
};

TEST(GrilleDeploiement, LesArticlesSelectionnesLeRestentALeursNouvellesLignes)
{
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  g.AjouterColonne(std::make_unique<TColonneSouris>("nom", 80));
  TTableArbre t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  auto ligne = [](std::uint32_t APere, std::int32_t ACle, bool ADeploye) {
    TLigneArbre l;
    l.Pere = APere;
    l.Cle = ACle;
    l.Deploye = ADeploye;
    return l;
  };
  const auto a = t.Ajouter(ligne(0, 1, false));
  const auto b = t.Ajouter(ligne(0, 2, true));
  t.Ajouter(ligne(a, 1, false));
  t.Ajouter(ligne(a, 2, false));
  const auto b1 = t.Ajouter(ligne(b, 1, false));
  t.GetMajValeurTri()->Actualiser();
  t.GetMajVisibilite()->MettreAJour();
  g.LierInterfaceur(t.Interfaceur());
  g.SetFixedCols(0);
  g.SetFixedRows(1);
  g.SetRowCount(1 + 3);  // a, b, b1
  g.SelectionnerNumeros({b, b1});
  ASSERT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2, 3}));
  bool deploiement = false;
  g.SetSurDeploiement([&](bool ADeployer) { deploiement = ADeployer; });
  TypeInfoCumul groupe;
  groupe.CreateLevel(false, 1, 2, dcLigne);
  groupe.OptionsCumul = TypeOptionsCumul{ocDeployable};
  groupe.NumeroArticle = a;
  // Refused while the search panel shows.
  g.SetRecherche(true, "du");
  EXPECT_FALSE(g.Deployer(groupe, true));
  g.SetRecherche(false, "");
  EXPECT_TRUE(g.Deployer(groupe, true));
  EXPECT_TRUE(deploiement);
  EXPECT_EQ(g.RowCount(), 1 + 5);
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{4, 5})) << "b et b1 sous les enfants de a";
  EXPECT_EQ(g.GetNumerosSelectionnes(), (std::vector<std::uint32_t>{b, b1}));
  // Everything folded: b1 is gone, b is back on line 2.
  g.ToutDeployer(false);
  EXPECT_EQ(g.RowCount(), 1 + 2);
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2}));
  g.DelierInterfaceur();
}
}  // namespace

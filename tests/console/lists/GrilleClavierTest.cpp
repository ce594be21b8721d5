// The grid's keys through Qt key events under fr_FR: page and end moves, the row that
// leaves the page, Shift with and without multi-selection, Delete; the typed search over
// the search cache (values, near values, texts by their first differing character, accents,
// the 20-character cut, the list's parser), its Escape and Enter and its timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <map>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/lists/PanneauEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
struct TLigneClavier
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneClavier, KV_CHAMP(TLigneClavier, ValeurTri))
class TTableClavier : public TXiTableAffListe<TLigneClavier>
{
};

// A column whose cells are described (numbers, texts) or drawn by the column itself.
class TColonneClavier : public TInfoColonne
{
public:
  TColonneClavier(const std::string& ANom, std::map<std::uint32_t, std::string> ATextes, bool ANombres, bool ADessinee)
      : TInfoColonne(ANom, ANom, ANom, 80, "", false, nullptr), FTextes(std::move(ATextes)), FNombres(ANombres),
        FDessinee(ADessinee)
  {
  }
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& C) override
  {
    if (FDessinee) return false;
    const std::string& t = FTextes[ANumero];
    C = FNombres ? TypeInfosCell::CreateNombre(std::stod(t), 0) : TypeInfosCell::CreateStd(t, taLeftJustify, "");
    return true;
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState) override
  {
    Grille()->GetCanvasCourant().TextOut(ARect.Left, ARect.Top, FTextes[Grille()->LigneEnNumero(ARow)]);
  }

private:
  std::map<std::uint32_t, std::string> FTextes;
  bool FNombres, FDessinee;
};

// A list of the given values in display order (one title row, no fixed column), sorted
// on its only column in the given direction.
struct TListeClavier
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TTableClavier Table;

  TListeClavier(const std::vector<std::string>& AValeurs, bool ANombres = false, bool ADescendant = false,
                bool ADessinee = false, TORBOptions AOptions = TORBOptions{AvecMultiSelec}, std::int32_t AHauteur = 400)
  {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Liste = new TKVCustomSkinListe(&Fenetre);
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    std::map<std::uint32_t, std::string> textes;
    for (std::size_t i = 0; i < AValeurs.size(); ++i)
    {
      TLigneClavier l;
      l.ValeurTri = static_cast<std::int32_t>(i);
      textes[Table.Ajouter(l)] = AValeurs[i];
    }
    G().SetORBOptions(AOptions);
    G().AjouterColonne(std::make_unique<TColonneClavier>("v", textes, ANombres, ADessinee));
    G().SetFixedCols(0);
    G().SetFixedRows(1);
    G().LierInterfaceur(Table.Interfaceur());
    if (ADescendant) Table.Interfaceur()->SetSensTris(TypeSensTris{-1, 1});
    G().SetRowCount(static_cast<std::int32_t>(AValeurs.size()) + 1);
    G().SetDefaultRowHeight(20);
    G().ReinitialiserPosition();
    Liste->SetNombreTris(1);
    Liste->SetColonneTri(1, "v");
    Fenetre.resize(300, AHauteur);
    Liste->setGeometry(0, 0, 300, AHauteur);
    Fenetre.show();
    G().setFocus();
    QApplication::processEvents();
    // The panel's layout (its bars beside the grid) before pages are measured.
    Liste->Disposer();
  }
  ~TListeClavier() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  void Taper(const QString& ATexte) { QTest::keyClicks(&G(), ATexte); }
  // The selected line's row, -1 without selection.
  std::int32_t LigneChoisie()
  {
    const auto& s = G().LignesSelectionnees();
    return s.empty() ? -1 : static_cast<std::int32_t>(*s.begin());
  }
};

TEST(GrilleClavier, PagesFinsEtLigneQuiSortDeLaPage)
{
  std::vector<std::string> v;
  for (std::int32_t i = 1; i <= 30; ++i) v.push_back(std::to_string(i));
  // A page of fewer rows than the list.
  TListeClavier l(v, true, false, false, TORBOptions{AvecMultiSelec}, 150);
  TKovalinListe& g = l.G();
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  const std::int32_t q = g.CalculerTaillePage(info).second;
  ASSERT_GT(q, 2);
  ASSERT_LT(q, 20);
  EXPECT_EQ(g.CelluleCourante().Y, 1);
  QTest::keyClick(&g, Qt::Key_PageUp);
  EXPECT_EQ(g.CelluleCourante().Y, 1) << "page précédente dans la première page";
  QTest::keyClick(&g, Qt::Key_PageDown);
  EXPECT_EQ(g.CelluleCourante().Y, 1 + q);
  EXPECT_EQ(l.LigneChoisie(), 1 + q);
  QTest::keyClick(&g, Qt::Key_End);
  EXPECT_EQ(g.CelluleCourante().Y, 30);
  QTest::keyClick(&g, Qt::Key_PageUp);
  EXPECT_EQ(g.CelluleCourante().Y, 30 - q);
  QTest::keyClick(&g, Qt::Key_PageDown);
  EXPECT_EQ(g.CelluleCourante().Y, 30) << "moins d'une page restante";
  QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(g.CelluleCourante(), (TListCoord{0, 1}));
  EXPECT_EQ(g.CelluleHautGauche().Y, 1);
  // Down on the last fully visible row makes the next row the top row.
  g.CalculerInfosDessin(info);
  const std::int32_t derniere = info.Vert.DerniereEntiere;
  QTest::keyClick(&g, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(g.CelluleCourante().Y, derniere);
  EXPECT_EQ(g.CelluleHautGauche().Y, 1) << "Ctrl+Page suivante ne défile pas";
  QTest::keyClick(&g, Qt::Key_Down);
  EXPECT_EQ(g.CelluleCourante().Y, derniere + 1);
  EXPECT_EQ(g.CelluleHautGauche().Y, derniere + 1);
  // Near the end the largest top-left applies: no space below the last row.
  QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g.CelluleCourante().Y, 30);
  const TListCoord maxi = g.CalculerHautGaucheMax(TListCoord{0, 30}, info);
  EXPECT_EQ(g.CelluleHautGauche().Y, maxi.Y);
  EXPECT_LT(maxi.Y, 30);
  QTest::keyClick(&g, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(g.CelluleCourante().Y, maxi.Y) << "Ctrl+Page précédente: la ligne du haut";
}

TEST(GrilleClavier, ShiftEtendSeulementAvecMultiSelection)
{
  for (const bool multi : {true, false})
  {
    TListeClavier l({"1", "2", "3", "4"}, true, false, false, multi ? TORBOptions{AvecMultiSelec} : TORBOptions{});
    TKovalinListe& g = l.G();
    g.SelectionnerLigneSeule(TListCoord{0, 1});
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.LignesSelectionnees(), multi ? (std::set<std::uint32_t>{1, 2, 3}) : (std::set<std::uint32_t>{3}))
        << (multi ? "multi" : "simple");
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2}));
  }
}

TEST(GrilleClavier, SupprimerAvecEtSansSelection)
{
  TListeClavier l({"1", "2", "3"}, true, false, false, TORBOptions{AvecSuppression});
  TKovalinListe& g = l.G();
  std::vector<TListCoord> demandes;
  std::int32_t suppressions = 0;
  g.SetSurRequeteSuppression([&](TListCoord C) {
    demandes.push_back(C);
    return true;
  });
  g.SetSurSuppression([&] { ++suppressions; });
  g.DefinirSelection({});
  QKeyEvent sans(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&g, &sans);
  EXPECT_FALSE(sans.isAccepted()) << "la touche reste à l'appelant";
  EXPECT_TRUE(demandes.empty());
  g.DefinirSelection({3, 2});
  QTest::keyClick(&g, Qt::Key_Delete);
  ASSERT_EQ(demandes.size(), 1u);
  EXPECT_EQ(demandes[0], (TListCoord{0, 2})) << "la plus basse des lignes choisies";
  EXPECT_EQ(suppressions, 1);
  // Refused by the list: nothing deleted.
  g.SetSurRequeteSuppression([](TListCoord) { return false; });
  QTest::keyClick(&g, Qt::Key_Delete);
  EXPECT_EQ(suppressions, 1);
}

// The typed search: the row reached from the line shown first.
TEST(GrilleClavier, RechercheTapee)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::string> Valeurs;  // in display order
    bool Nombres, Descendant, Dessinee;
    QString Tape;
    std::int32_t Ligne;  // the row reached
    TKovalinListe::TypeMethodeParseur Methode;
  };
  const std::string vingt = "abcdefghijklmnopqrst";
  using T = TKovalinListe;
  const std::vector<Cas> cas = {
      {"10 exact", {"5", "10", "15"}, true, false, false, "10", 2, T::apValeur},
      {"12 proche", {"5", "10", "15"}, true, false, false, "12", 3, T::apValeurPresque},
      {"20 au-dessus de tout", {"5", "10", "15"}, true, false, false, "20", 3, T::apPire},
      {"10 descendant", {"15", "10", "5"}, true, true, false, "10", 2, T::apValeur},
      {"12 descendant", {"15", "10", "5"}, true, true, false, "12", 1, T::apValeurPresque},
      {"20 descendant", {"15", "10", "5"}, true, true, false, "20", 1, T::apPire},
      {"mb entre ma et mc", {"ma", "mc"}, false, false, false, "mb", 2, T::apOrd},
      {"E trouve École", {"Bus", "École", "Zoé"}, false, false, true, "E", 2, T::apStartsWith},
      {"le trouve Léa décrite", {"Adam", "Léa", "Zoé"}, false, false, false, "le", 2, T::apStartsWith},
      {"21 caractères", {"abc", vingt, "zz"}, false, false, false, QString::fromStdString(vingt + "u"), 2,
       T::apStartsWith},
  };
  for (const Cas& c : cas)
  {
    TListeClavier l(c.Valeurs, c.Nombres, c.Descendant, c.Dessinee);
    TKovalinListe& g = l.G();
    ASSERT_EQ(g.TriDescendant(), c.Descendant);
    g.SelectionnerLigneSeule(TListCoord{0, c.Valeurs.size() == 2 ? 1 : 1});
    l.Taper(c.Tape);
    EXPECT_EQ(g.CelluleCourante().Y, c.Ligne) << c.Nom;
    EXPECT_EQ(l.LigneChoisie(), c.Ligne) << c.Nom;
    EXPECT_EQ(g.DerniereCorrespondance().Methode, c.Methode) << c.Nom;
    EXPECT_EQ(g.ModeRechercheTapee(), 1) << c.Nom;
  }
}

TEST(GrilleClavier, RechercheSansResultatGardeLaSelection)
{
  const TypeOptionsLibrairies sauve = OptionsLibrairies;
  OptionsLibrairies.AutoriserParseurListeAutomatique = false;
  for (const bool descendant : {false, true})
  {
    TListeClavier l({"5", "10", "15"}, true, descendant);
    TKovalinListe& g = l.G();
    std::vector<std::string> demandes;
    g.SetSurParseur([&](const std::string& T) {
      demandes.push_back(T);
      return T == "ab" ? 3 : -1;
    });
    g.SelectionnerLigneSeule(TListCoord{0, 2});
    l.Taper("x");
    EXPECT_EQ(l.LigneChoisie(), 2) << "rien trouvé, descendant " << descendant;
    EXPECT_EQ(g.ModeRechercheTapee(), 2);
    l.G().AnnulerRecherche();
    l.Taper("ab");
    EXPECT_EQ(demandes.back(), "ab");
    EXPECT_EQ(l.LigneChoisie(), 3) << "le rang donné par la liste, sans retournement";
  }
  OptionsLibrairies = sauve;
}

TEST(GrilleClavier, EchapEntreeEtMinuterie)
{
  TListeClavier l({"alpha", "beta", "gamma"}, false, false, false, TORBOptions{AvecMultiSelec});
  TKovalinListe& g = l.G();
  // The timer's period follows the length of the text, up to five characters.
  const std::vector<std::pair<QString, std::int32_t>> delais = {{"g", 1300}, {"ga", 1600}, {"gamma", 2500}, {"gammaz", 2500}};
  for (const auto& [texte, delai] : delais)
  {
    g.AnnulerRecherche();
    l.Taper(texte);
    EXPECT_TRUE(g.MinuterieActive(TKovalinListe::cMinuterieRecherche)) << texte.toStdString();
    EXPECT_EQ(g.DelaiRechercheTapee(), delai) << texte.toStdString();
  }
  std::int32_t fermetures = 0;
  g.SetSurFermerRecherche([&] { ++fermetures; });
  // Escape with a text clears it and is consumed; the list's search panel closes.
  QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QApplication::sendEvent(&g, &echap);
  EXPECT_TRUE(echap.isAccepted());
  EXPECT_TRUE(g.TexteRechercheTapee().empty());
  EXPECT_FALSE(g.MinuterieActive(TKovalinListe::cMinuterieRecherche));
  EXPECT_EQ(fermetures, 1);
  QKeyEvent echapVide(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QApplication::sendEvent(&g, &echapVide);
  EXPECT_FALSE(echapVide.isAccepted()) << "rien à effacer";
  // Enter clears the search; consumed only when the list edits its lines.
  for (const bool edition : {false, true})
  {
    g.SetORBOptions(edition ? TORBOptions{AvecModification} : TORBOptions{});
    l.Taper("b");
    ASSERT_FALSE(g.TexteRechercheTapee().empty());
    QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&g, &entree);
    EXPECT_EQ(entree.isAccepted(), edition);
    EXPECT_TRUE(g.TexteRechercheTapee().empty());
  }
  // The timer's expiry forgets the text; any move by key does too.
  l.Taper("al");
  EXPECT_EQ(g.TexteRechercheTapee(), "al");
  QTest::qWait(1700);
  EXPECT_TRUE(g.TexteRechercheTapee().empty()) << "expiré";
  l.Taper("g");
  QTest::keyClick(&g, Qt::Key_Up);
  EXPECT_TRUE(g.TexteRechercheTapee().empty());
}
}  // namespace

namespace
{
// While a search runs, its range is framed in the sort column; the frame goes with it.
TEST(GrilleClavier, CadreDeLaRechercheSurLaColonneTriee)
{
  TListeClavier l({"ma", "mb", "mc", "md"});
  TKovalinListe& g = l.G();
  const TRect c = g.CellRect(0, 2, true);
  auto bord = [&] {
    const QImage image = g.grab().toImage();
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(c.Left * r), int((c.Top + c.Bottom) / 2 * r));
  };
  const QColor cadre = EnQColor(g.CouleurCadreSaisie());
  EXPECT_NE(bord(), cadre);
  l.Taper("mc");
  EXPECT_EQ(bord(), cadre);
  g.AnnulerRecherche();
  EXPECT_NE(bord(), cadre);
}

// The label of a search the list's own parser answered says so to the structure spy: with
// the spy on, its box holds "Code externe produit" after the typed text, and is wider.
TEST(GrilleClavier, EtiquetteDeLaRechercheParLeParseurDeLaListe)
{
  TListeClavier l({"ma", "mb", "mc", "md"});
  TKovalinListe& g = l.G();
  const TypeOptionsLibrairies sauve = OptionsLibrairies;
  OptionsLibrairies.AutoriserParseurListeAutomatique = false;
  g.SetSurParseur([](const std::string&) { return 2; });
  const QColor couleur = EnQColor(g.CouleurCadreSaisie());
  const TRect premiere = g.CellRect(0, 1, true), c = g.CellRect(0, 2, true);
  QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint((premiere.Left + premiere.Right) / 2, (premiere.Top + premiere.Bottom) / 2));
  // The label's box: the run of the frame's colour across the middle of the row found.
  auto largeurEtiquette = [&] {
    const QImage image = g.grab().toImage();
    const qreal k = image.devicePixelRatio();
    const int y = int((c.Top + c.Bottom) / 2 * k);
    int n = 0;
    for (int x = int((c.Left + 4) * k); x < int((c.Right - 4) * k); ++x) n += image.pixelColor(x, y) == couleur;
    return n / k;
  };
  std::vector<double> largeurs;
  for (const bool espion : {false, true})
  {
    OptionsLibrairies.EspionStructureKovalin = espion;
    g.AnnulerRecherche();
    l.Taper("a");
    ASSERT_EQ(g.ModeRechercheTapee(), 2);
    ASSERT_EQ(g.DerniereCorrespondance().Index, 2);
    EXPECT_EQ(g.RechercheTapee().TexteEtiquette(espion), espion ? "a Code externe produit" : "a");
    largeurs.push_back(largeurEtiquette());
  }
  OptionsLibrairies = sauve;
  g.AnnulerRecherche();
  ASSERT_GT(largeurs[0], 0);
  EXPECT_GT(largeurs[1], 2 * largeurs[0]) << largeurs[0] << " puis " << largeurs[1];
}
}  // namespace

namespace
{
// The tree lines of the panel tests.
using TLigneArbreClavier = panneau_essai::TLignePanneau;
class TTableArbreClavier : public TXiTableAffListe<TLigneArbreClavier>
{
public:
  std::int32_t ComparerContenusPourTri(const TLigneArbreClavier& A, const TLigneArbreClavier& B) override
  {
    return (A.Cle > B.Cle) - (A.Cle < B.Cle);
  }
  // Every row selectable; a row with children is a deployable group of level 1.
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& C) override
  {
    const TLigneArbreClavier* l = Ligne(ANumero);
    if (!l) return false;
    C.CreateLevel(l->Deploye, l->Pere == 0 ? 1 : 2, 3, dcLigne);
    C.OptionsCumul = l->Deployable ? TypeOptionsCumul{ocSelectionnable, ocDeployable} : TypeOptionsCumul{ocSelectionnable};
    return true;
  }
};

// Left folds an unfolded row, then goes to the parent; Right unfolds, then goes to the
// first shown child.
TEST(GrilleClavier, GaucheDroiteDansUnArbre)
{
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableArbreClavier t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  auto ligne = [](std::uint32_t APere, std::int32_t ACle, bool AGroupe) {
    TLigneArbreClavier l;
    l.Pere = APere;
    l.Cle = ACle;
    l.Deployable = AGroupe;
    l.Deploye = AGroupe;
    return l;
  };
  const std::uint32_t a = t.Ajouter(ligne(0, 1, true));
  const std::uint32_t a1 = t.Ajouter(ligne(a, 1, false));
  t.Ajouter(ligne(a, 2, false));
  t.Ajouter(ligne(0, 2, true));
  t.GetMajValeurTri()->Actualiser();
  t.GetMajVisibilite()->MettreAJour();
  g.AjouterColonne(std::make_unique<TColonneClavier>("v", std::map<std::uint32_t, std::string>{}, false, false));
  g.SetFixedCols(0);
  g.SetFixedRows(1);
  g.LierInterfaceur(t.Interfaceur());
  ASSERT_TRUE(t.Interfaceur()->GetModeArbre());
  g.SetRowCount(t.GetNombreLignes() + 1);
  ASSERT_EQ(g.RowCount(), 5);
  g.ReinitialiserPosition();
  fenetre.resize(300, 300);
  liste->setGeometry(0, 0, 300, 300);
  fenetre.show();
  QApplication::processEvents();
  ASSERT_EQ(g.LigneEnNumero(1), a);
  g.SelectionnerLigneSeule(TListCoord{0, 1});
  QTest::keyClick(&g, Qt::Key_Left);
  EXPECT_EQ(g.RowCount(), 3) << "replié";
  EXPECT_EQ(g.CelluleCourante().Y, 1);
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{1}));
  QTest::keyClick(&g, Qt::Key_Right);
  EXPECT_EQ(g.RowCount(), 5) << "déployé";
  EXPECT_EQ(g.CelluleCourante().Y, 1);
  QTest::keyClick(&g, Qt::Key_Right);
  EXPECT_EQ(g.CelluleCourante().Y, 2) << "premier fils";
  EXPECT_EQ(g.LigneEnNumero(2), a1);
  QTest::keyClick(&g, Qt::Key_Left);
  EXPECT_EQ(g.CelluleCourante().Y, 1) << "le père";
  g.DelierInterfaceur();
}
}  // namespace

namespace
{
// Timer 3 of a drag: near the bottom edge the view moves down one row, unless the drag
// deletes its rows (or does nothing here).
TEST(GrilleClavier, DefilementPendantUnGlisser)
{
  std::vector<std::string> v;
  for (std::int32_t i = 1; i <= 30; ++i) v.push_back(std::to_string(i));
  for (const TDragAction action : {dlaDeplacement, dlaSuppression, dlaAucun})
  {
    TListeClavier l(v, true, false, false, TORBOptions{AvecDragDrop, AvecSuppression}, 150);
    TKovalinListe& g = l.G();
    const TRect depart = g.CellRect(0, 2, true);
    const QPoint p((depart.Left + depart.Right) / 2, (depart.Top + depart.Bottom) / 2);
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, p);
    for (int i = 1; i <= 4; ++i)
    {
      const QPoint q = p + QPoint(0, 8 * i);
      QMouseEvent e(QEvent::MouseMove, q, g.mapToGlobal(q), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&g, &e);
    }
    ASSERT_TRUE(g.EnGlisser());
    g.ObjetGlisser()->SetLookDragAction(action);
    TKovalinListe::TInfosDessin info;
    g.CalculerInfosDessin(info);
    const std::int32_t haut = g.CelluleHautGauche().Y;
    // Inside the cells: nothing; just below them: one row down.
    g.Controleur().DefilerPendantGlisser(TPoint{20, info.Vert.LimiteGrille / 2});
    EXPECT_EQ(g.CelluleHautGauche().Y, haut);
    g.Controleur().DefilerPendantGlisser(TPoint{20, info.Vert.LimiteGrille + 2});
    EXPECT_EQ(g.CelluleHautGauche().Y, action == dlaDeplacement ? haut + 1 : haut) << int(action);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, p);
  }
}
}  // namespace

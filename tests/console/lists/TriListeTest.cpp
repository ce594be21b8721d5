// The panel's sort keys: the number of keys and their cursors, the two-key sort menu (its
// four items and their arrows, the swap of the keys' columns, the item that changes
// nothing), title clicks with one or two keys and the sort kept when the screen refreshes,
// and a sort while a search hides rows.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/lists/PanneauEssai.h"

namespace
{
using panneau_essai::TLigneEssai;
using panneau_essai::TPanneauEssai;

// A panel of two columns ("texte", "autre") whose screen sorts its rows on
// SurTrierColonnes (by key 1's direction) and records what it is told.
struct TPanneauTri : TPanneauEssai
{
  std::vector<TypeTrisChanges> Changes;

  explicit TPanneauTri(const std::vector<TLigneEssai>& ALignes) : TPanneauEssai(ALignes)
  {
    G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &Textes));
    Liste->SetSurTrierColonnes([this](TObject*, TypeTrisChanges AChanges) {
      Changes.push_back(AChanges);
      Table.Trier(Table.Interfaceur()->GetSensTris()[0]);
    });
  }
  std::int32_t Numero(const char* ANom) { return G().NumeroColonne(ANom); }
  void ClicTitre(const char* ANom)
  {
    const std::int32_t c = G().PositionAffichage(Numero(ANom)) - 1;
    const TRect r = G().CellRect(c, 0, true);
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  TKVMenuItem* Item(const char* ACaption)
  {
    for (TKVMenuItem* i : Liste->Tri().MenuTri()->ListeItems())
      if (i->Caption() == ACaption) return i;
    return nullptr;
  }
  // A title click; with two keys the sort menu opens and AItem is clicked in it.
  void ClicTitreEtMenu(const char* ANom, const char* AItem)
  {
    bool clique = AItem == nullptr;
    if (AItem)
      QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        TKVMenuItem* item = Item(AItem);
        if (!menu || menu != Liste->Tri().MenuTri() || !item)
        {
          if (menu) menu->close();
          return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        clique = true;
      });
    ClicTitre(ANom);
    QApplication::processEvents();
    EXPECT_TRUE(clique) << "le menu de tri et son article " << AItem;
  }
  // What the screen does on a refresh: a new line, its rows sorted again by the source's
  // direction, the rows and the columns laid out again.
  void Rafraichir(const char* ATexte)
  {
    panneau_essai::TLignePanneau l;
    l.Cle = static_cast<std::int32_t>(Numeros.size());
    const std::uint32_t n = Table.Ajouter(l);
    Numeros.push_back(n);
    Textes[n] = ATexte;
    Table.Trier(Table.Interfaceur()->GetSensTris()[0]);
    Table.GetMajVisibilite()->MettreAJour();
    Liste->MajNombreLignes(Table.GetNombreLignes(), 0, 0);
    Liste->MettreAJourColonnes();
    Liste->RafraichirCurseursTri();
  }
};

TEST(PanneauTri, NombreDeClesEtCurseurs)
{
  TPanneauTri p({{"Ana"}});
  TKVCustomSkinListe& l = *p.Liste;
  l.SetNombreTris(5);
  EXPECT_EQ(l.NombreTris(), 2);
  TCurseurTri* deux = l.GetCurseurTri(2);
  ASSERT_NE(deux, nullptr);
  EXPECT_EQ(deux->NumeroTri(), 2);
  l.SetNombreTris(-1);
  EXPECT_EQ(l.NombreTris(), 0);
  l.SetNombreTris(1);
  EXPECT_EQ(l.NombreTris(), 1);
  EXPECT_EQ(l.GetCurseurTri(2), deux) << "le curseur 2 reste";
  EXPECT_EQ(l.GetCurseurTri(3), nullptr);
  EXPECT_EQ(l.GetColonneTri(0), "");
}

// Four items with a data source, their arrows up or down, black for key 1 and white for
// key 2 on a transparent ground; two without.
TEST(PanneauTri, MenuDeTriEtSesFleches)
{
  TPanneauTri p({{"Ana"}, {"Léo"}});
  p.Liste->SetNombreTris(2);
  TKVPopupMenu* menu = p.Liste->Tri().MenuTri();
  ASSERT_NE(menu, nullptr);
  struct TCas
  {
    const char* Caption;
    std::intptr_t Tag;
    QRgb Couleur;
    bool VersLeHaut;
  };
  const TCas cas[] = {{"Tri 1 croissant", 1, qRgb(0, 0, 0), true},
                      {"Tri 1 décroissant", -1, qRgb(0, 0, 0), false},
                      {"Tri 2 croissant", 2, qRgb(255, 255, 255), true},
                      {"Tri 2 décroissant", -2, qRgb(255, 255, 255), false}};
  ASSERT_EQ(menu->Count(), 4);
  for (std::int32_t i = 0; i < 4; ++i)
  {
    const TCas& c = cas[i];
    SCOPED_TRACE(c.Caption);
    TKVMenuItem* item = menu->Items(i);
    EXPECT_EQ(item->Caption(), c.Caption);
    EXPECT_EQ(item->Tag(), c.Tag);
    const QImage image = menu->Images()->Image(item->ImageIndex()).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "fond transparent";
    // The arrow's pixels: the wide side of the triangle is where it points from, so its
    // widest row lies on that side of the rows it covers (wherever the icon places it).
    std::int32_t total = 0, premiere = -1, derniere = -1, large = -1, largeur = 0;
    for (int y = 0; y < image.height(); ++y)
    {
      std::int32_t n = 0;
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255 && (image.pixel(x, y) & 0xFFFFFF) == (c.Couleur & 0xFFFFFF)) ++n;
      if (n == 0) continue;
      total += n;
      if (premiere < 0) premiere = y;
      derniere = y;
      if (n > largeur) largeur = n, large = y;
    }
    EXPECT_GT(total, 4);
    if (c.VersLeHaut)
      EXPECT_GT(2 * large, premiere + derniere);
    else
      EXPECT_LT(2 * large, premiere + derniere);
  }
  // Without a data source: "Tri 1" and "Tri 2".
  p.G().DelierInterfaceur();
  p.Liste->SetNombreTris(2);
  ASSERT_EQ(menu->Count(), 2);
  EXPECT_EQ(menu->Items(0)->Caption(), "Tri 1");
  EXPECT_EQ(menu->Items(1)->Caption(), "Tri 2");
  p.G().LierInterfaceur(p.Table.Interfaceur());
}

// "Tri 1 décroissant" on key 2's column: the keys swap their columns and the screen hears
// of both; the item matching the current state changes nothing.
TEST(PanneauTri, MenuEchangeLesClesOuNeFaitRien)
{
  TPanneauTri p({{"Ana"}, {"Léo"}});
  TKVCustomSkinListe& l = *p.Liste;
  l.SetNombreTris(2);
  l.SetColonneTri(1, "texte");
  l.SetColonneTri(2, "autre");
  p.Changes.clear();
  l.Tri().SetColonneMenuTri(p.Numero("autre"));
  p.Item("Tri 1 décroissant")->trigger();
  EXPECT_EQ(l.GetColonneTri(1), "autre");
  EXPECT_EQ(l.GetColonneTri(2), "texte");
  EXPECT_EQ(p.Changes, std::vector<TypeTrisChanges>{0b11}) << "[1, 2]";
  EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], -1);

  // The menu opened again (a title click clears the swaps).
  l.GetCurseurTri(1)->SetInversionPopup(false);
  l.GetCurseurTri(2)->SetInversionPopup(false);
  p.Changes.clear();
  p.Item("Tri 1 décroissant")->trigger();
  EXPECT_TRUE(p.Changes.empty()) << "déjà trié ainsi";
  EXPECT_EQ(l.GetColonneTri(1), "autre");
  p.Item("Tri 1 croissant")->trigger();
  EXPECT_EQ(p.Changes, std::vector<TypeTrisChanges>{0b01});
  EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], 1);
}

// A user's title clicks (and, with two keys, the sort menu's item), then the screen's
// refresh: the keys, their directions, what the screen heard and the rows' order; the
// refresh keeps the keys, the directions and the order, and the arrow stays drawn in key
// 1's title.
TEST(PanneauTri, ClicsDeTitreEtTriGardeAuRafraichissement)
{
  struct TClic
  {
    const char* Colonne;
    const char* Item;  // with two keys
  };
  struct TCas
  {
    const char* Nom;
    std::int32_t NombreTris;
    std::vector<TClic> Clics;
    const char* Cle1;
    const char* Cle2;
    std::int8_t Sens1;
    std::vector<TypeTrisChanges> Changes;
    std::vector<std::string> Lignes;  // after the refresh that adds "Zoé"
  };
  const std::vector<std::string> croissant{"Ana", "Léo", "Inès", "Zoé"}, decroissant{"Zoé", "Inès", "Léo", "Ana"};
  const TCas cas[] = {
      {"une clé, une autre colonne", 1, {{"autre", nullptr}}, "autre", "", 1, {0b01}, croissant},
      {"une clé, sa colonne inversée", 1, {{"texte", nullptr}}, "texte", "", -1, {0b01}, decroissant},
      {"une clé, deux clics", 1, {{"autre", nullptr}, {"autre", nullptr}}, "autre", "", -1, {0b01, 0b01}, decroissant},
      {"deux clés, clé 1 décroissante", 2, {{"texte", "Tri 1 décroissant"}}, "texte", "autre", -1, {0b01}, decroissant},
      {"deux clés, échange", 2, {{"autre", "Tri 1 croissant"}}, "autre", "texte", 1, {0b11}, croissant},
      {"deux clés, puis la clé 1 inversée", 2, {{"autre", "Tri 1 croissant"}, {"autre", "Tri 1 décroissant"}}, "autre",
       "texte", -1, {0b11, 0b01}, decroissant},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TPanneauTri p({{"Ana"}, {"Léo"}, {"Inès"}});
    TKVCustomSkinListe& l = *p.Liste;
    l.SetNombreTris(c.NombreTris);
    l.SetColonneTri(1, "texte");
    if (c.NombreTris == 2) l.SetColonneTri(2, "autre");
    p.Changes.clear();
    for (const TClic& clic : c.Clics) p.ClicTitreEtMenu(clic.Colonne, clic.Item);
    EXPECT_EQ(p.Changes, c.Changes);
    for (const bool rafraichi : {false, true})
    {
      SCOPED_TRACE(rafraichi ? "après le rafraîchissement" : "avant");
      if (rafraichi) p.Rafraichir("Zoé");
      EXPECT_EQ(l.GetColonneTri(1), c.Cle1);
      EXPECT_EQ(l.GetColonneTri(2), c.Cle2);
      EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], c.Sens1);
      std::vector<std::string> attendu = c.Lignes;
      if (!rafraichi) std::erase(attendu, "Zoé");
      EXPECT_EQ(p.LignesMontrees(), attendu);
      p.G().grab();
      const TRect f = l.GetCurseurTri(1)->ArrowRect();
      ASSERT_FALSE(f.IsEmpty());
      const QPoint fleche = p.G().mapFrom(&l, QPoint((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2));
      const TRect titre = p.G().CellRect(p.G().PositionAffichage(p.Numero(c.Cle1)) - 1, 0, true);
      EXPECT_TRUE(fleche.x() >= titre.Left && fleche.x() < titre.Right) << "la flèche dans le titre de " << c.Cle1;
    }
    EXPECT_EQ(p.Changes, c.Changes) << "le rafraîchissement ne trie pas";
  }
}

// With two keys a title click opens the sort menu on that column.
TEST(PanneauTri, ClicDeTitreAvecDeuxClesOuvreLeMenu)
{
  TPanneauTri p({{"Ana"}, {"Léo"}});
  p.Liste->SetNombreTris(2);
  bool ouvert = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* m = QApplication::activePopupWidget())
    {
      ouvert = m == p.Liste->Tri().MenuTri();
      m->close();
    }
  });
  p.ClicTitre("autre");
  EXPECT_TRUE(ouvert);
  EXPECT_EQ(p.Liste->Tri().ColonneMenuTri(), p.Numero("autre"));
}

// With two keys a press on a sort cursor's arrow opens the sort menu at once, on that
// cursor's column; the release after it opens nothing more.
TEST(PanneauTri, PressionSurLaFlecheDUnCurseurOuvreLeMenu)
{
  TPanneauTri p({{"Ana"}, {"Léo"}});
  TKVCustomSkinListe& l = *p.Liste;
  l.SetNombreTris(2);
  l.SetColonneTri(1, "texte");
  l.SetColonneTri(2, "autre");
  p.G().grab();
  TCurseurTri* deux = l.GetCurseurTri(2);
  const TRect f = deux->ArrowRect();
  ASSERT_FALSE(f.IsEmpty()) << "la flèche dessinée dans le titre";
  const QPoint dansListe((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2);
  EXPECT_EQ(l.Tri().CurseurTriEn(TPoint{dansListe.x(), dansListe.y()}), deux);
  const QPoint point = p.G().mapFrom(&l, dansListe);
  std::int32_t ouvertures = 0;
  auto fermerMenu = [&] {
    QTimer::singleShot(0, [&] {
      if (QWidget* m = QApplication::activePopupWidget())
      {
        if (m == l.Tri().MenuTri()) ++ouvertures;
        m->close();
      }
    });
  };
  l.Tri().SetColonneMenuTri(0);
  fermerMenu();
  QTest::mousePress(&p.G(), Qt::LeftButton, Qt::NoModifier, point);
  EXPECT_EQ(ouvertures, 1) << "dès la pression";
  EXPECT_EQ(l.Tri().ColonneMenuTri(), p.Numero("autre"));
  fermerMenu();
  QTest::mouseRelease(&p.G(), Qt::LeftButton, Qt::NoModifier, point);
  QApplication::processEvents();
  EXPECT_EQ(ouvertures, 1);
  // One key: the arrow is the title's, a click reverses the sort.
  l.SetNombreTris(1);
  p.G().grab();
  const TRect f1 = l.GetCurseurTri(1)->ArrowRect();
  ASSERT_FALSE(f1.IsEmpty());
  const std::int8_t avant = p.Table.Interfaceur()->GetSensTris()[0];
  QTest::mouseClick(&p.G(), Qt::LeftButton, Qt::NoModifier, p.G().mapFrom(&l, QPoint((f1.Left + f1.Right) / 2, (f1.Top + f1.Bottom) / 2)));
  EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], -avant);
  EXPECT_EQ(ouvertures, 1);
}

// One key with a data source: a title sorts ascending, each further click reverses.
TEST(PanneauTri, ClicsDeTitreAvecUneCle)
{
  TPanneauTri p({{"Ana"}, {"Léo"}, {"Inès"}});
  p.Liste->SetNombreTris(1);
  p.Liste->SetColonneTri(1, "texte");
  p.Changes.clear();
  p.ClicTitre("autre");
  EXPECT_EQ(p.Liste->GetColonneTri(1), "autre");
  EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], 1);
  for (const std::int8_t attendu : {-1, 1, -1})
  {
    p.ClicTitre("autre");
    EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], attendu);
  }
  EXPECT_EQ(p.Changes.size(), 4u);
  EXPECT_EQ(p.LignesMontrees(), (std::vector<std::string>{"Inès", "Léo", "Ana"})) << "l'écran a trié";
  // A title the screen refuses.
  p.Liste->SetSurAutoriserTri([](TObject*, std::int32_t, std::int32_t, const std::string& N, bool& A) { A = N != "texte"; });
  p.ClicTitre("texte");
  EXPECT_EQ(p.Liste->GetColonneTri(1), "autre");
}

// Without a data source a click on key 1's own column does nothing.
TEST(PanneauTri, ClicsDeTitreSansSource)
{
  QWidget fenetre;
  auto* l = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = l->Grille();
  for (const char* n : {"a", "b"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 60, ""));
  g.SetFixedCols(0);
  g.SetRowCount(3);
  l->SetNombreTris(1);
  l->SetColonneTri(1, "a");
  std::int32_t appels = 0;
  l->SetSurTrierColonnes([&](TObject*, TypeTrisChanges) { ++appels; });
  fenetre.resize(300, 200);
  l->setGeometry(0, 0, 300, 200);
  fenetre.show();
  QApplication::processEvents();
  auto clic = [&](std::int32_t ACol) {
    const TRect r = g.CellRect(ACol, 0, true);
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  clic(0);
  EXPECT_EQ(appels, 0);
  EXPECT_EQ(l->GetColonneTri(1), "a");
  clic(1);
  EXPECT_EQ(appels, 1);
  EXPECT_EQ(l->GetColonneTri(1), "b");
}

// A sort while the search hides rows: the same lines stay hidden and selected, and the
// heights from before the search come back on close, each with its line.
TEST(PanneauTri, TrierPendantUneRecherche)
{
  TPanneauTri p({{"Ana"}, {"Léo"}, {"Inès"}, {"Hugo"}, {"Paul"}});
  TKovalinListe& g = p.G();
  p.Liste->SetNombreTris(1);
  p.Liste->SetColonneTri(1, "texte");
  const std::uint32_t ines = p.Numeros[2], hugo = p.Numeros[3];
  g.SetRowHeight(p.RangeeDe(ines), 31);
  p.Liste->Recherche().OuvrirRecherche();
  p.Liste->Recherche().EditRecherche()->setFocus();
  QTest::keyClicks(p.Liste->Recherche().EditRecherche(), "o");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), (std::vector<std::string>{"Léo", "Hugo"}), 2000);
  g.DefinirSelection({static_cast<std::uint32_t>(p.RangeeDe(hugo) - g.FixedRows() + 1)});
  p.ClicTitre("texte");
  EXPECT_EQ(p.Table.Interfaceur()->GetSensTris()[0], -1);
  EXPECT_EQ(p.LignesMontrees(), (std::vector<std::string>{"Hugo", "Léo"}));
  EXPECT_EQ(g.GetNumerosSelectionnes(), std::vector<std::uint32_t>{hugo});
  EXPECT_FALSE(p.Liste->EnMiseAJour());
  p.Liste->Recherche().FermerRecherche(true);
  EXPECT_EQ(p.LignesMontrees(), (std::vector<std::string>{"Paul", "Hugo", "Inès", "Léo", "Ana"}));
  EXPECT_EQ(g.RowHeight(p.RangeeDe(ines)), 31);
  EXPECT_EQ(g.RowHeight(p.RangeeDe(p.Numeros[0])), 20);
  EXPECT_EQ(g.GetNumerosSelectionnes(), std::vector<std::uint32_t>{hugo});
}
}  // namespace

// The search in the displayed lines, typed through QTest into the search edit: the rows
// that do not match are hidden (a tree keeps the parents of its matches), clearing or
// Escape gives every row, height, the creation line and the selection back, the
// refresh leaves no batch open, the bar's other buttons wait while the search shows.
#include <gtest/gtest.h>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/lists/PanneauEssai.h"

namespace
{
using panneau_essai::TLigneEssai;
using panneau_essai::TPanneauEssai;

using TTextes = std::vector<std::string>;

void TaperRecherche(TPanneauEssai& P, const QString& ATexte)
{
  P.Liste->Recherche().EditRecherche()->setFocus();
  QTest::keyClicks(P.Liste->Recherche().EditRecherche(), ATexte);
}

TEST(PanneauRecherche, UneListeDeTitresSeulsNeSOuvrePas)
{
  TPanneauEssai p({});
  ASSERT_EQ(p.G().RowCount(), 1);
  p.Liste->Recherche().OuvrirRecherche();
  EXPECT_FALSE(p.Liste->Recherche().RechercheVisible());
  EXPECT_EQ(p.Liste->Recherche().PanneauRecherche(), nullptr);
}

// Words in any order, case and accents ignored; an empty text shows every row.
TEST(PanneauRecherche, LesLignesQuiNeCorrespondentPasSontCachees)
{
  const std::vector<TLigneEssai> lignes{{"Rouge et vert"}, {"Bleu"}, {"École Jaune"}, {"vertige"}, {"Gris"}};
  struct TCas
  {
    const char* Tape;
    TTextes Montrees;
  };
  const TCas cas[] = {
      {"vert rouge", {"Rouge et vert"}},
      {"ecole", {"École Jaune"}},
      {"VERT", {"Rouge et vert", "vertige"}},
      {"bleu gris", {}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Tape);
    TPanneauEssai p(lignes);
    p.Liste->Recherche().OuvrirRecherche();
    ASSERT_TRUE(p.Liste->Recherche().RechercheVisible());
    TaperRecherche(p, QString::fromUtf8(c.Tape));
    KV_ATTENDRE_EGAL(p.LignesMontrees(), c.Montrees, 2000);
    EXPECT_FALSE(p.Liste->EnMiseAJour());
    // Cleared: every row again.
    p.Liste->Recherche().EditRecherche()->selectAll();
    QTest::keyClick(p.Liste->Recherche().EditRecherche(), Qt::Key_Backspace);
    KV_ATTENDRE_EGAL(p.LignesMontrees().size(), lignes.size(), 2000);
  }
}

TEST(PanneauRecherche, UnArbreGardeLesParentsDesLignesTrouvees)
{
  TPanneauEssai p({{"Classe A"}, {"Martin", 0}, {"Durand", 0}, {"Classe B"}, {"Petit", 3}, {"Roux", 3}});
  ASSERT_EQ(p.G().RowCount(), 7);
  p.Liste->Recherche().OuvrirRecherche();
  TaperRecherche(p, "petit");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), (TTextes{"Classe B", "Petit"}), 2000);
  TaperRecherche(p, " x");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), TTextes{}, 2000);
}

// A folded parent is unfolded by the search so that its children are searched.
TEST(PanneauRecherche, UnParentReplieEstDeploye)
{
  TPanneauEssai p({{"Classe A"}, {"Martin", 0}, {"Classe B"}, {"Petit", 2}});
  p.G().ToutDeployer(false);
  ASSERT_EQ(p.G().RowCount(), 3);
  p.Liste->Recherche().OuvrirRecherche();
  ASSERT_EQ(p.G().RowCount(), 5);
  TaperRecherche(p, "martin");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), (TTextes{"Classe A", "Martin"}), 2000);
}

// Escape in the edit and in the grid: heights, the creation line and the selection held
// before the search come back.
TEST(PanneauRecherche, EchapRendHauteursLigneDeCreationEtSelection)
{
  for (const bool dansLaGrille : {false, true})
  {
    SCOPED_TRACE(dansLaGrille ? "grille" : "champ");
    TPanneauEssai p({{"Ana"}, {"Léo"}, {"Inès"}, {"Hugo"}}, TORBOptions{AvecMultiSelec, AvecCreation}, 2);
    TKovalinListe& g = p.G();
    g.SetRowHeight(3, 31);
    const std::int32_t creation = g.RowHeight(1);
    ASSERT_GT(creation, 0);
    g.DefinirSelection({2, 4});
    p.Liste->Recherche().OuvrirRecherche();
    EXPECT_EQ(g.RowHeight(1), 0) << "la ligne de création est cachée";
    TaperRecherche(p, "o");
    KV_ATTENDRE_EGAL(p.LignesMontrees(), (TTextes{"Léo", "Hugo"}), 2000);
    EXPECT_TRUE(g.LignesSelectionnees().empty()) << "la saisie vide la sélection";
    if (dansLaGrille)
    {
      g.setFocus();
      QTest::keyClick(&g, Qt::Key_Escape);
    }
    else
      QTest::keyClick(p.Liste->Recherche().EditRecherche(), Qt::Key_Escape);
    EXPECT_FALSE(p.Liste->Recherche().RechercheVisible());
    EXPECT_EQ(g.RowHeight(1), creation);
    EXPECT_EQ(g.RowHeight(3), 31);
    EXPECT_EQ(p.LignesMontrees().size(), 4u);
    EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2, 4}));
    EXPECT_FALSE(p.Liste->EnMiseAJour());
  }
}

// A line selected during the search stays selected when the search closes.
TEST(PanneauRecherche, UneSelectionFaitePendantLaRechercheReste)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}, {"Inès"}});
  p.G().DefinirSelection({1});
  p.Liste->Recherche().OuvrirRecherche();
  TaperRecherche(p, "in");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), TTextes{"Inès"}, 2000);
  p.G().DefinirSelection({3});
  p.Liste->Recherche().FermerRecherche(true);
  EXPECT_EQ(p.G().LignesSelectionnees(), std::set<std::uint32_t>{3});
}

// The refresh with an empty text brings no results from the edit: it ends its own batch.
TEST(PanneauRecherche, RelancerSansTexteNeLaissePasDeLotOuvert)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  p.Liste->Recherche().OuvrirRecherche();
  ASSERT_TRUE(p.Liste->Recherche().EditRecherche()->text().isEmpty());
  p.Liste->Recherche().RelancerRecherche();
  QTest::qWait(50);
  EXPECT_FALSE(p.Liste->EnMiseAJour());
  // With a text, the results end it.
  TaperRecherche(p, "ana");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), TTextes{"Ana"}, 2000);
  p.Liste->Recherche().RelancerRecherche();
  KV_ATTENDRE_VRAI(!p.Liste->EnMiseAJour(), 2000);
  EXPECT_EQ(p.LignesMontrees(), TTextes{"Ana"});
}

// A line added while the search shows: the refresh button wakes, and the refresh
// searches the new rows too.
TEST(PanneauRecherche, LaRelanceChercheAussiLesNouvellesLignes)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  p.Liste->Recherche().OuvrirRecherche();
  TaperRecherche(p, "a");
  KV_ATTENDRE_EGAL(p.LignesMontrees(), TTextes{"Ana"}, 2000);
  EXPECT_FALSE(p.Liste->Recherche().BoutonRelanceRecherche()->isEnabled());
  panneau_essai::TLignePanneau l;
  l.Cle = 5;
  const std::uint32_t n = p.Table.Ajouter(l);
  p.Textes[n] = "Paul";
  p.Table.GetMajValeurTri()->Actualiser();
  p.Table.GetMajVisibilite()->MettreAJour();
  p.Liste->MajNombreLignes(p.Table.GetNombreLignes(), 0, 0);
  EXPECT_TRUE(p.Liste->Recherche().BoutonRelanceRecherche()->isEnabled());
  QTest::mouseClick(p.Liste->Recherche().BoutonRelanceRecherche(), Qt::LeftButton);
  KV_ATTENDRE_EGAL(p.LignesMontrees(), (TTextes{"Ana", "Paul"}), 2000);
  p.Liste->Recherche().FermerRecherche(true);
  EXPECT_EQ(p.LignesMontrees().size(), 3u);
}

// While searching, the pencil, bin, export and import buttons stay usable; the others
// wait and come back on close. The search button opens it.
TEST(PanneauRecherche, BoutonsDeLaBarrePendantLaRecherche)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  const TypeBoutonInterne utilisables[] = {bCrayon, bPoubelle, bExport, bImport};
  const TypeBoutonInterne enAttente[] = {bCle, bPlus};
  for (TypeBoutonInterne b : {bRecherche, bCle, bCrayon, bPlus, bPoubelle, bExport, bImport})
    p.Liste->SetAvecBouton(b, true);
  TKVAscenseurVListe* barre = p.Liste->AscenseurV();
  QTest::mouseClick(barre->GetBouton(bRecherche), Qt::LeftButton);
  ASSERT_TRUE(p.Liste->Recherche().RechercheVisible());
  for (TypeBoutonInterne b : utilisables) EXPECT_TRUE(barre->GetBouton(b)->isEnabled()) << static_cast<int>(b);
  for (TypeBoutonInterne b : enAttente) EXPECT_FALSE(barre->GetBouton(b)->isEnabled()) << static_cast<int>(b);
  p.Liste->Recherche().FermerRecherche(true);
  for (TypeBoutonInterne b : enAttente) EXPECT_TRUE(barre->GetBouton(b)->isEnabled()) << static_cast<int>(b);
}

// The panel sits at the top right of the list, over the rows, with the edit focused.
TEST(PanneauRecherche, PlaceEnHautADroite)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  p.Liste->Recherche().OuvrirRecherche();
  TKVSkinPanel* panneau = p.Liste->Recherche().PanneauRecherche();
  EXPECT_EQ(panneau->y(), 0);
  EXPECT_GT(panneau->width(), p.Liste->Recherche().EditRecherche()->width());
  EXPECT_LE(panneau->geometry().right(), p.Liste->width() - 1);
  EXPECT_GE(panneau->x(), 0);
  EXPECT_EQ(panneau->height(), p.Liste->Recherche().EditRecherche()->height() + 2);
  KV_ATTENDRE_VRAI(p.Liste->Recherche().EditRecherche()->hasFocus(), 1000);
}
// The search button shows down while the search panel is open (disabled, as the bar's
// other waiting buttons), up again once it closes; by state and by its face's colour.
TEST(PanneauRecherche, BoutonDeRechercheEnfonceTantQueLaRechercheEstOuverte)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  p.Liste->SetAvecBouton(bRecherche, true);
  p.Liste->Disposer();
  TKVFlatBoutonImage* bouton = p.Liste->AscenseurV()->GetBouton(bRecherche);
  // A corner of the face, away from the glyph.
  auto fond = [bouton] {
    const QImage image = bouton->grab().toImage();
    return image.pixelColor(int(2 * image.devicePixelRatio()), int(2 * image.devicePixelRatio()));
  };
  const QColor repos = fond();
  QTest::mouseClick(bouton, Qt::LeftButton);
  ASSERT_TRUE(p.Liste->Recherche().RechercheVisible());
  EXPECT_TRUE(bouton->GetDown());
  EXPECT_FALSE(bouton->isEnabled());
  // Typing: the rows change under a batch whose end updates the buttons.
  TaperRecherche(p, QStringLiteral("a"));
  KV_ATTENDRE_VRAI(p.LignesMontrees() == TTextes{"Ana"}, 1000);
  EXPECT_TRUE(bouton->GetDown());
  EXPECT_FALSE(bouton->isEnabled());
  const QColor enfonce = fond();
  // Down, the face is the dark grey its white glyph reads on (3:1, as a control's part must).
  EXPECT_GE(TUtilitairesCouleur::Contraste(RGB(enfonce.red(), enfonce.green(), enfonce.blue()), clWhite), 3.0)
      << enfonce.name().toStdString() << " au repos " << repos.name().toStdString();
  EXPECT_NE(enfonce, repos);
  p.Liste->Recherche().FermerRecherche(true);
  EXPECT_FALSE(bouton->GetDown());
  EXPECT_TRUE(bouton->isEnabled());
  EXPECT_EQ(fond(), repos);
  // Ctrl+F shows it the same way.
  p.G().setFocus();
  QTest::keyClick(&p.G(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(p.Liste->Recherche().RechercheVisible());
  EXPECT_TRUE(bouton->GetDown());
}
}  // namespace

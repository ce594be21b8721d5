// The options editor on the console's three option sets: tree and flat modes, set rows
// never selected, non-default values in bold without the green check, the immediate
// mode writing each change to the options record, the selection mode's name lists,
// and the nested sample editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "console/framework/OptionsConsole.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/shell/FicheParametrageKovalin.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_parametrage_test
{
std::vector<TOptionsWrapper*> TroisJeux()
{
  return {new TOptionsWrapperAdminServeur(), new TOptionsWrapperCommunProduits(), new TOptionsWrapperLibrairies()};
}

// The row of the option of that identifier.
std::uint32_t Ligne(TKVFicheParametrageKovalin& F, const std::string& AIdentifiant)
{
  for (std::uint32_t n : F.LignesOptions())
    if ((*F.Table().TextesDe(n))[TTableAffOptions::colProp] == AIdentifiant) return n;
  return 0;
}

TypeInfosCell Cellule(TKVFicheParametrageKovalin& F, std::uint32_t ANumero, TTableAffOptions::TypeColonneListe AColonne, bool& AAvec)
{
  TypeInfosCell c;
  const char* noms[] = {"colId", "colProp", "colDesc", "colType", "colVal", "colDefault"};
  TKovalinListe& g = F.ListeParam()->Grille();
  AAvec = g.ColonneParNumero(g.NumeroColonne(noms[AColonne]))->GetInfosCell(ANumero, {}, c);
  return c;
}

// The cell of column ANom on the row of ANumero, in the grid's picture.
TRect RectCellule(TKVFicheParametrageKovalin& F, std::uint32_t ANumero, const std::string& ANom)
{
  TKovalinListe& g = F.ListeParam()->Grille();
  std::int32_t colonne = -1;
  for (std::int32_t i = 0; g.ColonneAffichee(i); ++i)
    if (g.ColonneAffichee(i)->Nom == ANom) colonne = i;
  for (std::int32_t r = g.FixedRows(); r < g.RowCount(); ++r)
    if (g.LigneEnNumero(r) == ANumero) return g.CellRect(colonne, r, true);
  return {};
}

// Pixels of the cell: green ones (the check) and the text's ink (far from the background).
struct TEncre
{
  std::int32_t Verts = 0, Sombres = 0;
};
TEncre Encre(TKVFicheParametrageKovalin& F, std::uint32_t ANumero, const std::string& ANom)
{
  TKovalinListe& g = F.ListeParam()->Grille();
  g.Invalider();
  QApplication::processEvents();
  const QImage image = g.grab().toImage();
  const TRect r = RectCellule(F, ANumero, ANom);
  // The background is the cell's most frequent colour, whatever the theme.
  std::map<QRgb, std::int32_t> frequences;
  for (std::int32_t y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (std::int32_t x = r.Left + 1; x < r.Right - 1; ++x) ++frequences[image.pixel(x, y)];
  QRgb fond = 0;
  std::int32_t plus = -1;
  for (const auto& [couleur, n] : frequences)
    if (n > plus) plus = n, fond = couleur;
  const QColor f(fond);
  TEncre e;
  for (std::int32_t y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (std::int32_t x = r.Left + 1; x < r.Right - 1; ++x)
    {
      const QColor c = image.pixelColor(x, y);
      if (c.green() > 100 && c.green() > c.red() + 40 && c.green() > c.blue() + 20) ++e.Verts;
      if (std::abs(c.lightness() - f.lightness()) > 60) ++e.Sombres;
    }
  return e;
}

class EditeurOptions : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FAdmin = OptionsAdminServeur;
    // The cells' pictures come from the image cache, as under the console's application.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, FCache);
    // The probes read dark text on a light list, whatever a previous test left.
    FPalette = QApplication::palette();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    QApplication::setPalette(FPalette);
    OptionsAdminServeur = FAdmin;
    EnvironnementIsole::TearDown();
  }
  TypeOptionsAdminServeur FAdmin;
  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
  QPalette FPalette;
};
}  // namespace fiche_parametrage_test

using namespace fiche_parametrage_test;

TEST_F(EditeurOptions, ImmediatArbreEtPlatGrasEtFermeture)
{
  OptionsAdminServeur = OptionsAdminServeurDefaut;
  QPointer<TKVFicheParametrageKovalin> f =
      TKVFicheParametrageKovalin::OuvrirEditeurOptions(TroisJeux(), "Options dynamiques", true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
  EXPECT_TRUE(f->Immediat());
  EXPECT_TRUE(f->BtnAnnuler()->isHidden());
  EXPECT_EQ(f->BtnFermer()->Caption(), "Fermer");
  ASSERT_EQ(f->LignesGroupes().size(), 3u);
  ASSERT_GT(f->LignesOptions().size(), 3u);

  // Tree mode: the set rows are shown, never selectable, and the options below them.
  const std::uint32_t groupe = f->LignesGroupes()[0];
  const std::uint32_t debug = Ligne(*f, "debug");
  ASSERT_NE(debug, 0u);
  EXPECT_TRUE(f->Table().Element(groupe).FVisible);
  EXPECT_TRUE(f->Table().Element(debug).FVisible);
  EXPECT_FALSE(f->SurRequeteSelection(groupe));
  EXPECT_TRUE(f->SurRequeteSelection(debug));
  EXPECT_EQ(f->LegendeExtraction(debug), f->Table().TextesDe(f->Table().Element(debug).FPereBackup)->at(TTableAffOptions::colDesc));
  TKovalinListe& g = f->ListeParam()->Grille();
  EXPECT_TRUE(g.ColonneAfficheeParNom("colId"));
  const std::int32_t lignesArbre = f->Table().GetNombreLignes();

  // Flat: no set rows, no option numbers, no set caption; back: the groups again.
  f->OnBoutonNiveauClick();
  EXPECT_FALSE(f->Table().Element(groupe).FVisible);
  EXPECT_TRUE(f->Table().Element(debug).FVisible);
  EXPECT_EQ(f->Table().GetNombreLignes(), lignesArbre - 3);
  EXPECT_FALSE(g.ColonneAfficheeParNom("colId"));
  EXPECT_EQ(f->LegendeExtraction(debug), "");
  f->OnBoutonNiveauClick();
  EXPECT_TRUE(f->Table().Element(groupe).FVisible);
  EXPECT_EQ(f->Table().GetNombreLignes(), lignesArbre);
  EXPECT_TRUE(g.ColonneAfficheeParNom("colId"));

  // At its default: plain text and the green check.
  bool avec = false;
  EXPECT_EQ(Cellule(*f, debug, TTableAffOptions::colVal, avec).FFontStyle, 0);
  EXPECT_TRUE(avec);
  Cellule(*f, debug, TTableAffOptions::colDefault, avec);
  EXPECT_TRUE(avec);
  // Probes: the green check, the identifier's ink before the change (every column in view).
  g.AfficherColonne(std::string("colDesc"), false);
  g.AfficherColonne(std::string("colType"), false);
  const TEncre avant = Encre(*f, debug, "colProp");
  EXPECT_GT(Encre(*f, debug, "colDefault").Verts, 5);
  // A Boolean is toggled without a dialog and reaches the options record at once.
  f->EditerCellule(debug, TTableAffOptions::colVal);
  EXPECT_TRUE(OptionsAdminServeur.debug);
  EXPECT_FALSE(f->Table().Element(debug).FDefault);
  EXPECT_EQ(Cellule(*f, debug, TTableAffOptions::colVal, avec).FFontStyle, fsBold);
  EXPECT_EQ(Cellule(*f, debug, TTableAffOptions::colProp, avec).FFontStyle, fsBold);
  Cellule(*f, debug, TTableAffOptions::colDefault, avec);
  EXPECT_FALSE(avec) << "no green check for a changed value";
  EXPECT_EQ(Encre(*f, debug, "colDefault").Verts, 0);
  EXPECT_GT(Encre(*f, debug, "colProp").Sombres, avant.Sombres * 11 / 10) << "bold text has more ink";
  // "Défaut" resets it; again on a default value changes nothing.
  f->EditerCellule(debug, TTableAffOptions::colDefault);
  EXPECT_FALSE(OptionsAdminServeur.debug);
  EXPECT_TRUE(f->Table().Element(debug).FDefault);
  f->EditerCellule(debug, TTableAffOptions::colDefault);
  EXPECT_TRUE(f->Table().Element(debug).FDefault);
  // A set row is not edited.
  f->EditerCellule(groupe, TTableAffOptions::colVal);

  // "Fermer" closes and frees the form (and the sets with it).
  f->BtnFermer()->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.isNull());
}

TEST_F(EditeurOptions, SelectionSauvegarderPuisSupprimer)
{
  std::vector<TOptionsWrapper*> jeux = TroisJeux();
  std::vector<std::unique_ptr<TOptionsWrapper>> proprietaires(jeux.begin(), jeux.end());
  std::vector<std::string> sauver, supprimer;
  QTimer::singleShot(0, [] {
    auto* f = dynamic_cast<TKVFicheParametrageKovalin*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ModeSelection());
    EXPECT_TRUE(f->BtnDemo()->isHidden());
    f->BtnSave()->click();
    EXPECT_EQ(f->ASauvegarder().size(), 3u);
    f->BtnDelete()->click();
    f->BtnFermer()->click();
  });
  EXPECT_TRUE(TKVFicheParametrageKovalin::ChoisirOptionsServeur(jeux, "Options dynamique du serveur", sauver, supprimer));
  EXPECT_TRUE(sauver.empty());
  ASSERT_EQ(supprimer.size(), 3u);
  for (TOptionsWrapper* w : jeux)
  {
    EXPECT_NE(std::find(supprimer.begin(), supprimer.end(), w->NomOptions()), supprimer.end()) << w->NomOptions();
    EXPECT_FALSE(std::filesystem::exists(w->FichierSauvegarde())) << "no file touched";
  }

  // Cancel answers false.
  QTimer::singleShot(0, [] {
    if (auto* f = dynamic_cast<TKVFicheParametrageKovalin*>(QApplication::activeModalWidget())) f->BtnAnnuler()->click();
  });
  EXPECT_FALSE(TKVFicheParametrageKovalin::ChoisirOptionsServeur(jeux, "x", sauver, supprimer));
}

TEST_F(EditeurOptions, ExempleOuvreJeuxDeTests)
{
  QPointer<TKVFicheParametrageKovalin> f =
      TKVFicheParametrageKovalin::OuvrirEditeurOptions(TroisJeux(), "Options dynamiques", true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
  ASSERT_FALSE(f->BtnDemo()->isHidden());
  std::string titre;
  std::size_t groupes = 0;
  bool sansExemple = false;
  QTimer::singleShot(0, [&] {
    TKVFicheParametrageKovalin* e = TKVFicheParametrageKovalin::EditeurOuvert();
    ASSERT_NE(e, nullptr);
    titre = e->Caption();
    groupes = e->LignesGroupes().size();
    sansExemple = e->BtnDemo()->isHidden();
    e->BtnAnnuler()->click();
  });
  f->BtnDemo()->click();
  EXPECT_EQ(titre, "Jeux de tests");
  EXPECT_EQ(groupes, 1u);
  EXPECT_TRUE(sansExemple);
  EXPECT_EQ(TKVFicheParametrageKovalin::EditeurOuvert(), nullptr);
  f->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace fiche_parametrage_test
{
// The displayed option rows below the first set row, in display order.
std::vector<std::uint32_t> OptionsDuPremierJeu(TKVFicheParametrageKovalin& F)
{
  std::vector<std::uint32_t> r;
  bool dans = false;
  for (std::int32_t l = 1; l <= F.Table().GetNombreLignes(); ++l)
  {
    const std::uint32_t n = F.Table().GetNumeroDeLigne(l);
    if (F.Table().Element(n).FEstGroupe)
    {
      if (dans) break;
      dans = true;
    }
    else if (dans)
      r.push_back(n);
  }
  return r;
}

// The most frequent colour of the cell, in the grid's picture.
QRgb Fond(TKVFicheParametrageKovalin& F, std::uint32_t ANumero, const std::string& ANom)
{
  TKovalinListe& g = F.ListeParam()->Grille();
  g.Invalider();
  QApplication::processEvents();
  const QImage image = g.grab().toImage();
  const TRect r = RectCellule(F, ANumero, ANom);
  std::map<QRgb, std::int32_t> frequences;
  for (std::int32_t y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (std::int32_t x = r.Left + 1; x < r.Right - 1; ++x) ++frequences[image.pixel(x, y)];
  return std::max_element(frequences.begin(), frequences.end(),
                          [](const auto& A, const auto& B) { return A.second < B.second; })
      ->first;
}

bool TousDeployes(TKVFicheParametrageKovalin& F, bool AValeur)
{
  for (std::uint32_t n : F.LignesGroupes())
    if (F.Table().Element(n).FEstDeploye != AValeur) return false;
  return true;
}
}  // namespace fiche_parametrage_test

TEST_F(EditeurOptions, ListeLegendesHintAlternanceDeploiementEtTri)
{
  OptionsAdminServeur = OptionsAdminServeurDefaut;
  QPointer<TKVFicheParametrageKovalin> f =
      TKVFicheParametrageKovalin::OuvrirEditeurOptions(TroisJeux(), "Options dynamiques", false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
  TKVCustomSkinListe& liste = *f->ListeParam();
  TKovalinListe& g = liste.Grille();
  const std::string total = std::to_string(f->LignesOptions().size());

  // Loaded with the expand-all button down.
  TKVFlatBoutonImage* tout = liste.GetBoutonInterne(bDeploiement);
  ASSERT_NE(tout, nullptr);
  EXPECT_TRUE(tout->GetDown());
  EXPECT_TRUE(TousDeployes(*f, true));

  // Captions: a click on an option row selects it and names its set.
  EXPECT_EQ(liste.LibelleSelection()->Caption(), "0 / " + total);
  const std::vector<std::uint32_t> premiers = OptionsDuPremierJeu(*f);
  ASSERT_GE(premiers.size(), 2u);
  const TRect cellule = RectCellule(*f, premiers[0], "colProp");
  QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(cellule.Left + 4, (cellule.Top + cellule.Bottom) / 2));
  QApplication::processEvents();
  EXPECT_EQ(liste.LibelleSelection()->Caption(), "1 / " + total);
  const std::string jeu = f->Table().TextesDe(f->LignesGroupes()[0])->at(TTableAffOptions::colDesc);
  EXPECT_EQ(liste.LibelleExtraction()->Caption(), jeu);
  EXPECT_TRUE(liste.LibelleExtraction()->Visible());

  // "Valeur par défaut" resets the option of the clicked row (the grid selects lines).
  const std::uint32_t debug = Ligne(*f, "debug");
  f->EditerCellule(debug, TTableAffOptions::colVal);
  ASSERT_TRUE(OptionsAdminServeur.debug);
  const TRect celluleDebug = RectCellule(*f, debug, "colProp");
  ASSERT_GT(celluleDebug.Bottom, celluleDebug.Top);
  QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(celluleDebug.Left + 4, (celluleDebug.Top + celluleDebug.Bottom) / 2));
  QApplication::processEvents();
  EXPECT_EQ(liste.LibelleSelection()->Caption(), "1 / " + total);
  QAction* valeurParDefaut = f->findChild<QAction*>("CmdValeurParDefaut");
  ASSERT_NE(valeurParDefaut, nullptr);
  valeurParDefaut->trigger();
  EXPECT_FALSE(OptionsAdminServeur.debug);
  EXPECT_TRUE(f->Table().Element(debug).FDefault);

  // The hint of an option row is its description.
  std::int32_t rang = -1;
  for (std::int32_t r = g.FixedRows(); r < g.RowCount(); ++r)
    if (g.LigneEnNumero(r) == premiers[1]) rang = r;
  ASSERT_GE(rang, 0);
  const std::string description = f->Table().TextesDe(premiers[1])->at(TTableAffOptions::colDesc);
  // The narrow "Type" cell cannot hold the description: the list shows the hint.
  ASSERT_FALSE(description.empty());
  EXPECT_NE(liste.RemplirHintCellule(TListCoord{g.NumeroColonne("colType"), rang}).find(description), std::string::npos);

  // Rows below a set row alternate their background.
  g.ViderSelection();
  EXPECT_NE(Fond(*f, premiers[0], "colProp"), Fond(*f, premiers[1], "colProp"));
  if (premiers.size() > 2)
  {
    EXPECT_EQ(Fond(*f, premiers[0], "colProp"), Fond(*f, premiers[2], "colProp"));
  }

  // Expand-all released: the sets fold; flat and back keep them folded; pressed again:
  // flat and back bring them expanded.
  QTest::mouseClick(tout, Qt::LeftButton);
  EXPECT_FALSE(tout->GetDown());
  EXPECT_TRUE(TousDeployes(*f, false));
  TKVFlatBoutonImage* niveau = liste.AscenseurV()->BoutonNiveau(0);
  ASSERT_NE(niveau, nullptr);
  QTest::mouseClick(niveau, Qt::LeftButton);
  EXPECT_FALSE(f->Table().ModeArbre());
  EXPECT_FALSE(liste.LibelleExtraction()->Visible());
  EXPECT_EQ(f->Table().GetNombreLignes(), static_cast<std::int32_t>(f->LignesOptions().size()));
  QTest::mouseClick(niveau, Qt::LeftButton);
  EXPECT_TRUE(f->Table().ModeArbre());
  EXPECT_TRUE(TousDeployes(*f, false));
  EXPECT_EQ(f->Table().GetNombreLignes(), 3);
  QTest::mouseClick(tout, Qt::LeftButton);
  EXPECT_TRUE(tout->GetDown());
  QTest::mouseClick(niveau, Qt::LeftButton);
  QTest::mouseClick(niveau, Qt::LeftButton);
  EXPECT_TRUE(TousDeployes(*f, true));
  EXPECT_EQ(f->Table().GetNombreLignes(), static_cast<std::int32_t>(f->LignesOptions().size() + 3));

  // The sort direction comes from the list's sort key, both ways.
  auto identifiants = [&] {
    std::vector<std::string> r;
    for (std::uint32_t n : OptionsDuPremierJeu(*f)) r.push_back(f->Table().TextesDe(n)->at(TTableAffOptions::colProp));
    return r;
  };
  const auto insensible = [](const std::string& A, const std::string& B) {
    return QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive) < 0;
  };
  const std::int32_t colProp = g.NumeroColonne("colProp");
  liste.AppliquerTri(*liste.GetCurseurTri(1), colProp, -1);
  std::vector<std::string> ordre = identifiants();
  ASSERT_GE(ordre.size(), 2u);
  EXPECT_TRUE(std::is_sorted(ordre.rbegin(), ordre.rend(), insensible));
  EXPECT_FALSE(std::is_sorted(ordre.begin(), ordre.end(), insensible));
  liste.AppliquerTri(*liste.GetCurseurTri(1), colProp, 1);
  ordre = identifiants();
  EXPECT_TRUE(std::is_sorted(ordre.begin(), ordre.end(), insensible));

  f->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/*
 * Tests the form that lists temporary accesses: its sort orders, deletion by key or menu, row
 * shading, buttons and saved size. A fake manager fills the form's table with five fixed accesses
 * and later reads back the rows marked as deleted. Deleting only marks a row and takes it out of
 * the display; the manager hears of it when the form's changes are applied. The tests keep apart
 * an access's number in the table, which follows load order, and its display line, which changes
 * with sorting and deletion. The fixture holds the current form, and its helpers act on that one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "console/forms/Fiche_ListeTokenSAV.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "platform/gui/CouleursQt.h"
#include "framework/core/SystemeHote.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace liste_token_sav_test
{
// Stands for the support-mail form's manager: hands out fixed accesses, writes down
// the names it was asked to revoke.
class TGestionnaireFactice : public TObjetInterfacable, public virtual IGestionnaireListeTokenSAV
{
  KV_CLASSE(TGestionnaireFactice, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireListeTokenSAV)
  TGestionnaireFactice() : TObjetInterfacable(true) {}

  // Load order sets the numbers in the table, counted from 1: with the fixture's data Durand is 1,
  // bernard 2, Arnaud 3, Martin 4 and Caron 5.
  std::vector<TypeTokenSAV> Tokens;
  std::vector<std::string> Revoques;
  int Applications = 0;

  void ChargerTokens(TTableAffTokenSAV& ATable) override
  {
    for (const TypeTokenSAV& t : Tokens) ATable.Ajouter(t);
  }
  void AppliquerSuppressions(TTableAffTokenSAV& ATable) override
  {
    // Counted even when no row is marked, so a test can tell "not called" from "called with
    // nothing to revoke". Names are added by number, not in display order.
    ++Applications;
    // Marked rows are out of the display order: every number the table gave instead.
    for (std::uint32_t n = 1; n <= Tokens.size(); ++n)
      if (const TypeTokenSAV* t = ATable.Ligne(n); t && t->Statut == TypeTokenSAV::supprime) Revoques.push_back(t->Nom);
  }
};

KV_CLASSE_IMPL(TGestionnaireFactice)

TypeTokenSAV Token(const char* AGenre, const char* ANom, const char* APrenom, double AFin)
{
  // Statut and Visible keep their defaults: a fresh access is neither marked nor hidden by this
  // helper.
  TypeTokenSAV t;
  t.GenreRessource = AGenre;
  t.Nom = ANom;
  t.Prenom = APrenom;
  t.DateFinValidite = AFin;
  return t;
}

class ListeTokenSAV : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The registry object the console installs: the form keeps its placement in it.
    InstallerRegistreProcessus(std::make_unique<TRegistre>(), "\\Software\\Kovalin");
    Gestionnaire = NouveauRef<TGestionnaireFactice>();
    // End dates out of name order: the list opens sorted on them.
    Gestionnaire->Tokens = {Token("Technicien", "Durand", "Alice", 46010), Token("Commercial", "bernard", "Hugo", 46002),
                            Token("Technicien", "Arnaud", "Léa", 46030), Token("Formateur", "Martin", "Paul", 46001),
                            Token("Technicien", "Caron", "Zoé", 46020)};
  }
  void TearDown() override
  {
    // The form goes first, while the registry object that holds its placement is still installed;
    // the isolated environment is taken down last.
    Fiche.reset();
    InstallerRegistreProcessus(nullptr, {});
    EnvironnementIsole::TearDown();
  }
  // The form as the support-mail form opens it, shown (not modally).
  TFicheListeTokenSAV& Ouvrir()
  {
    // The new form is built before reset destroys the previous one. A reference returned by an
    // earlier call is dangling from here on.
    Fiche.reset(new TFicheListeTokenSAV(nullptr));
    Fiche->SetGestionnaire(TRef<IGestionnaireListeTokenSAV>(Gestionnaire.get()));
    Fiche->show();
    QApplication::processEvents();
    return *Fiche;
  }
  TKovalinListe& Grille() { return Fiche->ListeTokenSAV()->Grille(); }
  // The last names in display order.
  std::vector<std::string> Noms()
  {
    std::vector<std::string> v;
    for (std::int32_t l = 1; l <= Fiche->Table().GetNombreLignes(); ++l)
      v.push_back(Fiche->Table().Element(Fiche->Table().GetNumeroDeLigne(l)).Nom);
    return v;
  }
  // The names shown row by row by the grid.
  std::vector<std::string> NomsGrille()
  {
    std::vector<std::string> v;
    // Grid rows start after the fixed title rows, and the grid does its own conversion to numbers.
    // Comparing this with Noms() shows whether the grid follows the table.
    for (std::int32_t r = Grille().FixedRows(); r < Grille().RowCount(); ++r)
      v.push_back(Fiche->Table().Element(Grille().LigneEnNumero(r)).Nom);
    return v;
  }
  void Selectionner(const std::vector<std::string>& ANoms)
  {
    // Starts from an empty selection, so calls do not add up. A name already marked as deleted has
    // no display line any more and is silently passed over.
    Grille().DeselectionnerTout();
    for (std::int32_t l = 1; l <= Fiche->Table().GetNombreLignes(); ++l)
      for (const std::string& n : ANoms)
        if (Fiche->Table().Element(Fiche->Table().GetNumeroDeLigne(l)).Nom == n) Grille().SelectionnerLigne(l);
  }
  void ToucheSuppr()
  {
    // The key is handled by the grid, hence the focus first; pending events then run so that the
    // buttons and rows are up to date when the test reads them.
    Grille().setFocus();
    QTest::keyClick(&Grille(), Qt::Key_Delete);
    QApplication::processEvents();
  }
  // The items the list's menu shows when it pops up.
  std::vector<std::pair<std::string, bool>> Menu()
  {
    TKVPopupMenu* m = Fiche->ListeTokenSAV()->GetPopupMenu();
    // Runs the callback that prepares the items without popping the menu up, so nothing waits for
    // a user's choice.
    m->OnInitBeforePopup()(m);
    std::vector<std::pair<std::string, bool>> v;
    for (TKVMenuItem* i : m->ListeItems())
      if (i->isVisible()) v.emplace_back(i->Caption(), i->isEnabled());
    return v;
  }

  TRef<TGestionnaireFactice> Gestionnaire;
  std::unique_ptr<TFicheListeTokenSAV> Fiche;
};

TEST_F(ListeTokenSAV, OuvertureTrieeSurLaValiditeEtAnnulerInactif)
{
  TFicheListeTokenSAV& f = Ouvrir();
  EXPECT_EQ(f.Caption(), "Accès temporaires en cours donnés aux services d'assistance de Kovalin");
  EXPECT_EQ(f.BtnValider()->Caption(), "&Valider");
  EXPECT_EQ(f.BtnAnnuler()->Caption(), "&Annuler");
  EXPECT_EQ(f.ListeTokenSAV()->GetColonneTri(1), "colValidite");
  for (const char* nom : {"colGenre", "colNom", "colPrenom", "colValidite"})
    EXPECT_GT(f.ListeTokenSAV()->GetNumeroColonne(nom), 0) << nom;
  // Ascending end dates: 46001, 46002, 46010, 46020, 46030.
  EXPECT_EQ(Noms(), (std::vector<std::string>{"Martin", "bernard", "Durand", "Caron", "Arnaud"}));
  EXPECT_EQ(NomsGrille(), Noms());
  EXPECT_TRUE(f.BtnValider()->isEnabled());
  EXPECT_FALSE(f.BtnAnnuler()->isEnabled());

  Selectionner({"Durand"});
  ToucheSuppr();
  EXPECT_TRUE(f.BtnValider()->isEnabled());
  EXPECT_TRUE(f.BtnAnnuler()->isEnabled());
  EXPECT_EQ(NomsGrille(), (std::vector<std::string>{"Martin", "bernard", "Caron", "Arnaud"}));
  EXPECT_EQ(f.Table().NbSupprimes(), 1);
}

TEST_F(ListeTokenSAV, TroisLignesMarqueesQuelQueSoitLeTri)
{
  struct Cas
  {
    const char* Nom;
    std::vector<const char*> Clics;  // titles clicked before the deletion
  } cas[] = {
      {"par validité croissante", {}},
      {"par validité décroissante", {"colValidite"}},
      {"par nom", {"colNom"}},
      {"par prénom décroissant", {"colPrenom", "colPrenom"}},
  };
  // Each case opens a new form, refilled from the manager, so marks and sorting do not carry over.
  // As the list opens sorted on validity, one click on that title already gives the descending
  // order, while a first name needs two.
  for (const Cas& c : cas)
  {
    TFicheListeTokenSAV& f = Ouvrir();
    for (const char* colonne : c.Clics) f.ListeTokenSAV()->Tri().CliquerTitreTri(colonne, 0, 0);
    Selectionner({"bernard", "Arnaud", "Caron"});
    ASSERT_EQ(Grille().GetNbLignesSelectionnees(), 3) << c.Nom;
    ToucheSuppr();
    std::vector<std::string> marques;
    // Walks the numbers, not the lines, so the expected names come in load order (2, 3, 5)
    // whatever the sort.
    for (std::uint32_t n = 1; n <= 5; ++n)
    {
      const TypeTokenSAV t = f.Table().Element(n);
      if (t.Statut == TypeTokenSAV::supprime) marques.push_back(t.Nom);
      EXPECT_EQ(t.Visible, t.Statut != TypeTokenSAV::supprime) << c.Nom << " " << t.Nom;
    }
    EXPECT_EQ(marques, (std::vector<std::string>{"bernard", "Arnaud", "Caron"})) << c.Nom;
    EXPECT_EQ(f.Table().NbSupprimes(), 3) << c.Nom;
    EXPECT_EQ(f.Table().GetNombreLignes(), 2) << c.Nom;
    EXPECT_EQ(NomsGrille(), Noms()) << c.Nom;
  }
}

TEST_F(ListeTokenSAV, TriDesColonnesDansLesDeuxSens)
{
  TFicheListeTokenSAV& f = Ouvrir();
  TKVCustomSkinListe& liste = *f.ListeTokenSAV();
  // The same title again reverses: the latest ends first.
  liste.Tri().CliquerTitreTri("colValidite", 0, 0);
  EXPECT_EQ(Noms(), (std::vector<std::string>{"Arnaud", "Caron", "Durand", "bernard", "Martin"}));
  EXPECT_EQ(NomsGrille(), Noms());
  liste.Tri().CliquerTitreTri("colValidite", 0, 0);
  EXPECT_EQ(Noms(), (std::vector<std::string>{"Martin", "bernard", "Durand", "Caron", "Arnaud"}));
  // Names without case; kinds; first names.
  liste.Tri().CliquerTitreTri("colNom", 0, 0);
  EXPECT_EQ(f.Table().ColonneTri(), colNom);
  EXPECT_EQ(Noms(), (std::vector<std::string>{"Arnaud", "bernard", "Caron", "Durand", "Martin"}));
  liste.Tri().CliquerTitreTri("colGenre", 0, 0);
  EXPECT_EQ(f.Table().Element(f.Table().GetNumeroDeLigne(1)).GenreRessource, "Commercial");
  EXPECT_EQ(f.Table().Element(f.Table().GetNumeroDeLigne(2)).GenreRessource, "Formateur");
  liste.Tri().CliquerTitreTri("colPrenom", 0, 0);
  liste.Tri().CliquerTitreTri("colPrenom", 0, 0);
  // Descending first names: Zoé, Paul, Léa, Hugo, Alice.
  EXPECT_EQ(Noms(), (std::vector<std::string>{"Caron", "Martin", "Arnaud", "bernard", "Durand"}));
  EXPECT_EQ(NomsGrille(), Noms());
}

TEST_F(ListeTokenSAV, MenuSupprimerLaSelectionSelonLesOptions)
{
  TFicheListeTokenSAV& f = Ouvrir();
  using Items = std::vector<std::pair<std::string, bool>>;
  // With nothing selected the item stays visible but disabled.
  EXPECT_EQ(Menu(), (Items{{"Supprimer la sélection", false}}));
  Selectionner({"Martin", "Caron"});
  EXPECT_EQ(Menu(), (Items{{"Supprimer la sélection", true}}));
  // Chosen from the menu: the selected lines are marked.
  f.ListeTokenSAV()->GetPopupMenu()->Items(0)->trigger();
  EXPECT_EQ(Noms(), (std::vector<std::string>{"bernard", "Durand", "Arnaud"}));
  EXPECT_TRUE(f.BtnAnnuler()->isEnabled());

  // This call replaces the whole set of options. With these three the item disappears even though
  // a line is selected, and the three remaining lines stay.
  f.ListeTokenSAV()->SetORBOptions(TORBOptions{AvecMultiSelec, AvecDragMulti, AvecDragDrop});
  Selectionner({"Durand"});
  EXPECT_EQ(Menu(), Items{});
  EXPECT_FALSE(f.ActionSupprimerSelection().Visible());
  EXPECT_EQ(f.Table().GetNombreLignes(), 3);
}

TEST_F(ListeTokenSAV, OmbragesAlternesSelonLaPlaceDAffichage)
{
  TFicheListeTokenSAV& f = Ouvrir();
  auto etats = [&] {
    std::vector<char> v;
    TAbstractInfoColonne* colonne = f.ListeTokenSAV()->GetColonneParNom("colNom");
    for (std::int32_t l = 1; l <= f.Table().GetNombreLignes(); ++l)
    {
      // Asks by number, while the shade expected depends on the line: the column has to find the
      // place of the number by itself.
      TListORBDrawState etat;
      TypeInfosCell cellule;
      EXPECT_TRUE(colonne->GetInfosCellAvecEtat(f.Table().GetNumeroDeLigne(l), etat, cellule));
      v.push_back(etat.Contient(gdAlternate1) ? '1' : etat.Contient(gdAlternate2) ? '2' : '-');
    }
    return std::string(v.begin(), v.end());
  };
  EXPECT_EQ(etats(), "12121");
  Selectionner({"bernard"});
  ToucheSuppr();
  // The lines after the deleted one change shade with their place.
  EXPECT_EQ(etats(), "1212");
  // As painted: each row's background is its place's shade (the first cell, past its
  // text). The grid keeps the deleted line's rank selected: cleared for the probe.
  Grille().DeselectionnerTout();
  const QImage image = Grille().grab().toImage();
  const qreal ratio = image.devicePixelRatio();
  for (std::int32_t l = 1; l <= 4; ++l)
  {
    const TRect r = Grille().CellRect(3, Grille().FixedRows() + l - 1);
    const QColor attendu = EnQColor(f.ListeTokenSAV()->GetCouleurEtat(TListORBDrawState{l % 2 ? gdAlternate1 : gdAlternate2}));
    // The cell's rectangle is in logical pixels and the grabbed image in device pixels, hence the
    // ratio. The point lies 3 left of the right edge and 2 below the top.
    EXPECT_EQ(image.pixelColor(int((r.Right - 3) * ratio), int((r.Top + 2) * ratio)), attendu) << "ligne " << l;
  }
  TListORBDrawState etat;
  TypeInfosCell cellule;
  const std::uint32_t bernard = 2;
  ASSERT_EQ(f.Table().Element(bernard).Nom, "bernard");
  // A marked access still answers by its number although it has no display line; a number beyond
  // the five loaded gives false.
  EXPECT_TRUE(f.ListeTokenSAV()->GetColonneParNom("colGenre")->GetInfosCellAvecEtat(bernard, etat, cellule));
  EXPECT_FALSE(f.ListeTokenSAV()->GetColonneParNom("colGenre")->GetInfosCellAvecEtat(99, etat, cellule));
  // The end date with its four-digit year.
  TypeInfosCell date;
  ASSERT_TRUE(f.ListeTokenSAV()->GetColonneParNom("colValidite")->GetInfosCell(f.Table().GetNumeroDeLigne(1), {}, date));
  EXPECT_EQ(date.FDrawCell, dwDate);
  EXPECT_TRUE(date.FDateFormat.Contient(dfAnnee4Digits));
}

TEST_F(ListeTokenSAV, ValiderAppliqueLesLignesMarqueesAnnulerRien)
{
  // The caller: the revocations are applied only after "Valider".
  auto executer = [&](bool AValider) {
    TFicheListeTokenSAV& f = *new TFicheListeTokenSAV(nullptr);
    // The helpers reach the form through Fiche, so it must be set before the timer's steps run.
    Fiche.reset(&f);
    f.SetGestionnaire(TRef<IGestionnaireListeTokenSAV>(Gestionnaire.get()));
    // Queued before ShowModal, which blocks: the steps run inside its event loop, and the click
    // ends it. The locals captured by reference are still alive then.
    QTimer::singleShot(0, &f, [&] {
      Selectionner({"Martin", "Arnaud"});
      ToucheSuppr();
      QTest::mouseClick(AValider ? f.BtnValider() : f.BtnAnnuler(), Qt::LeftButton);
    });
    if (f.ShowModal() == mrOk) f.Appliquer();
  };
  executer(false);
  // The same manager serves both runs, so the count goes from 0 after cancelling to 1 after
  // validating.
  EXPECT_EQ(Gestionnaire->Applications, 0);
  executer(true);
  EXPECT_EQ(Gestionnaire->Applications, 1);
  // Number order, 3 then 4, though Martin comes first on screen and in the selection.
  EXPECT_EQ(Gestionnaire->Revoques, (std::vector<std::string>{"Arnaud", "Martin"}));
}

TEST_F(ListeTokenSAV, PlacementRetrouveALaProchaineOuverture)
{
  TFicheListeTokenSAV& f = Ouvrir();
  f.resize(610, 455);
  QApplication::processEvents();
  f.close();
  // Opening again destroys the first form, so f must not be used below this line.
  TFicheListeTokenSAV& g = Ouvrir();
  EXPECT_EQ(g.width(), 610);
  EXPECT_EQ(g.height(), 455);
}
}  // namespace liste_token_sav_test

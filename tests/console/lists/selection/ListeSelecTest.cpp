// The selection list frame: its structure, options, loading, reloading and validation,
// over a provider of 10 000 lines in a real display table, offscreen.
#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

TEST(ListeSelec, ChargeLesLignesDuContenuDansLaGrille)
{
  TFenetreSelec f;
  // No option and no title row means no fixed row, so the grid has exactly as many rows as the
  // provider has lines.
  ASSERT_TRUE(f.Charger(0));
  EXPECT_EQ(f.Liste->NbLignes(), 10000);
  EXPECT_EQ(f.Liste->ListeChoix()->RowCount(), 10000);
  EXPECT_TRUE(f.Liste->Initialise());
  // The grid shows the provider's display table.
  EXPECT_EQ(f.Liste->ListeChoix()->GetInterfaceur(), f.Contenu->Table.Interfaceur());
  // Goes from the last content line to its grid row and on to the number the grid holds there, so
  // a shift between lines and rows would show.
  EXPECT_EQ(f.G().LigneEnNumero(f.Liste->GetRangDansListe(9999)), f.Contenu->Numeros[9999]);
}

// Titres holds one height factor per title row. The expected FixedRows is the number of titles,
// plus one when the creation row is asked for; the check column adds a column and no row.
struct CasRangeesFixes
{
  std::vector<double> Titres;
  std::uint32_t Options;
  std::int32_t FixedRows;
};

TEST(ListeSelec, RangeesFixesEtCorrespondanceLigneRangee)
{
  const CasRangeesFixes cas[] = {
      {{}, 0, 0},
      {{}, OptionsListeSelec::LigneCreation, 1},
      {{1.0}, OptionsListeSelec::LigneCreation, 2},
      {{1.0, 1.5}, 0, 2},
      {{1.0, 1.5}, OptionsListeSelec::LigneCreation | OptionsListeSelec::ColonneCoche, 3},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(testing::Message() << c.Titres.size() << " titres, options " << c.Options);
    TFenetreSelec f(50);
    f.Liste->SetLignesTitres(c.Titres);
    ASSERT_TRUE(f.Charger(c.Options));
    EXPECT_EQ(f.Liste->ListeChoix()->FixedRows(), c.FixedRows);
    EXPECT_EQ(f.Liste->ListeChoix()->RowCount(), c.FixedRows + 50);
    for (const std::int32_t l : {0, 1, 49})
    {
      EXPECT_EQ(f.Liste->GetRangDansListe(l), l + c.FixedRows);
      EXPECT_EQ(f.Liste->GetLigneDeRang(l + c.FixedRows), l);
    }
    // Fixed rows have negative line numbers, counted upwards from the first content line. Line -1
    // is the creation row when there is one and a title otherwise, so exactly one of the two tests
    // answers true for it.
    const bool creation = (c.Options & OptionsListeSelec::LigneCreation) != 0;
    EXPECT_EQ(f.Liste->EstLigneCreation(-1), creation);
    EXPECT_EQ(f.Liste->EstLigneTitre(-1), !creation);
    // Holds in every case of the table, even without titles: the answer depends on the sign of the
    // number, not on how many title rows exist.
    EXPECT_TRUE(f.Liste->EstLigneTitre(-2));
    EXPECT_FALSE(f.Liste->EstLigneTitre(0));
    EXPECT_FALSE(f.Liste->EstLigneCreation(0));
    if (creation)
    {
      EXPECT_EQ(f.Liste->GetRangDansListe(-1), c.FixedRows - 1);
    }
  }
}

TEST(ListeSelec, ColonnesDuContenuVersLaGrille)
{
  TFenetreSelec f(10);
  // Provider columns 4, 7 and 2 take grid positions 0, 1 and 2: the order given here is the
  // display order.
  f.Liste->DefinirColonnes({4, 7, 2}, {50, 60, 70});
  ASSERT_TRUE(f.Charger(0));
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(4), 0);
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(2), 2);
  // -1 is the answer both for a column that is not shown and for the check column while the list
  // has none.
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(5), -1);
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(-1), -1);
  EXPECT_EQ(f.Liste->ColonneListeVersContenu(1), 7);
  // Past the last column the answer is -2, because -1 already means the check column in the
  // provider's numbering.
  EXPECT_EQ(f.Liste->ColonneListeVersContenu(3), -2);
  // The check column comes first.
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  // The check column takes position 0 and moves the others right by one, so position 3, out of
  // range before, now holds column 2.
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(-1), 0);
  EXPECT_EQ(f.Liste->ColonneContenuVersListe(4), 1);
  EXPECT_EQ(f.Liste->ColonneListeVersContenu(0), -1);
  EXPECT_EQ(f.Liste->ColonneListeVersContenu(3), 2);
}

TEST(ListeSelec, OptionsEtSelectionPilotee)
{
  // Demande is what the caller passes and Stocke what Options() gives back. For instance 0x3 is
  // kept as 0x2002: bit 0x1 is dropped and bit 0x2000 added.
  struct Cas
  {
    std::uint32_t Demande, Stocke;
    bool Pilotee;
  };
  const Cas cas[] = {
      {0x3, 0x2002, false},      // checks without an action: no row selection by clicks
      {0x2, 0x2002, false},
      {0x203, 0x203, true},      // checks with the bin: the checks follow the selection
      {0x80002, 0x80002, true},  // read only counts as an action option
      {0x1, 0x1, false},         // no check column: unchanged
      {0x241, 0x241, false},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(testing::Message() << std::hex << c.Demande);
    TFenetreSelec f(5);
    // No load follows: the options are adjusted as soon as they are set.
    f.Liste->SetOptions(c.Demande);
    EXPECT_EQ(f.Liste->Options(), c.Stocke);
    EXPECT_EQ(f.Liste->SelectionPilotee(), c.Pilotee);
  }
}

TEST(ListeSelec, OptionsDeLaGrilleSelonLesOptions)
{
  using namespace OptionsListeSelec;
  // Each bool is the expected presence of one grid option: the first five are looked up in
  // ORBOptions, the last three in Options. Vertical lines are there unless an option removes them;
  // the others are absent unless an option asks for them.
  struct Cas
  {
    std::uint32_t Options;
    bool Multi, Creation, Suppression, Glisser, Modification, CellSelect, LignesVerticales, Tailles;
  };
  const Cas cas[] = {
      {0, false, false, false, false, false, false, true, false},
      {MultiSelection | SansLignesVerticales, true, false, false, false, false, false, false, false},
      {LigneCreation | SuppressionParListe | GlisserDeposer, false, true, true, true, false, false, true, false},
      {EditionCellules | SelectionCellules | ColonnesModifiables, false, false, false, false, true, true, true, true},
      // Cells edited in place, but the check column takes the clicks.
      {EditionCellules | ColonneCoche, false, false, false, false, false, false, true, false},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(testing::Message() << std::hex << c.Options);
    TFenetreSelec f(10);
    ASSERT_TRUE(f.Charger(c.Options));
    const TORBOptions orb = f.Liste->ListeChoix()->ORBOptions();
    const TListOptions lo = f.Liste->ListeChoix()->Options();
    EXPECT_EQ(orb.Contient(AvecMultiSelec), c.Multi);
    EXPECT_EQ(orb.Contient(AvecCreation), c.Creation);
    EXPECT_EQ(orb.Contient(AvecSuppression), c.Suppression);
    EXPECT_EQ(orb.Contient(AvecDragDrop), c.Glisser);
    EXPECT_EQ(orb.Contient(AvecModification), c.Modification);
    EXPECT_EQ(lo.Contient(goCellSelect), c.CellSelect);
    EXPECT_EQ(lo.Contient(goVertLine), c.LignesVerticales);
    EXPECT_EQ(lo.Contient(goColSizing), c.Tailles);
    // The list is told whether its first column is the check column.
    EXPECT_EQ(f.Liste->ListeChoix()->AvecColonneCoche(), (c.Options & ColonneCoche) != 0);
  }
}

TEST(ListeSelec, OrdreDesAppelsAuChargementEtAuRechargement)
{
  TFenetreSelec f(20);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  // The provider is given its list first, then loaded, and told that the display is ready only
  // once the load has succeeded in filling it.
  EXPECT_EQ(f.Contenu->Appels, (std::vector<std::string>{"SetListeSelec", "Charger 0", "SurAffichageInitialise"}));
  f.Contenu->Appels.clear();
  ASSERT_TRUE(f.Liste->Actualiser(1));
  // A reload passes its own argument on to the provider and repeats neither the attachment nor the
  // display notice.
  EXPECT_EQ(f.Contenu->Appels, (std::vector<std::string>{"Charger 1"}));
}

TEST(ListeSelec, EtatsInitiauxPrisALaPremiereAffichage)
{
  TFenetreSelec f(10);
  f.Contenu->EtatsInitiaux = {{1, cEtatCoche}, {2, cEtatMixte}, {3, cEtatPseudoCoche}};
  f.Contenu->Cochable = [](std::int32_t l) { return l != 4; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  const auto& e = f.Liste->EtatsInitiaux();
  EXPECT_EQ(e.size(), 9u);
  EXPECT_FALSE(e.contains(4));
  EXPECT_EQ(e.at(2), cEtatMixte);
  // A later answer of the provider does not change the snapshot.
  f.Contenu->EtatsInitiaux[5] = cEtatCoche;
  EXPECT_EQ(f.Liste->EtatsInitiaux().at(5), cEtatDecoche);
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{1, 5}));
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(2), cEtatMixte);
  EXPECT_TRUE(f.Liste->AuMoinsUneLigneCochee());
}

TEST(ListeSelec, ChargerEnEchecGardeLesRangees)
{
  TFenetreSelec f(30);
  f.Liste->SetLignesTitres({1.0});
  ASSERT_TRUE(f.Charger(OptionsListeSelec::LigneCreation));
  const std::int32_t rangees = f.Liste->ListeChoix()->RowCount();
  const std::int32_t fixes = f.Liste->ListeChoix()->FixedRows();
  // Thirty lines, one title and the creation row.
  ASSERT_EQ(rangees, 32);

  // The provider now holds 5 lines, so a frame that took anything from the failed load would no
  // longer show 30.
  f.Contenu->Remplir(5);
  f.Contenu->EchecCharger = true;
  EXPECT_FALSE(f.Charger(OptionsListeSelec::LigneCreation));
  EXPECT_FALSE(f.Liste->Actualiser(1));
  EXPECT_EQ(f.Liste->ListeChoix()->RowCount(), rangees);
  EXPECT_EQ(f.Liste->ListeChoix()->FixedRows(), fixes);
  EXPECT_EQ(f.Liste->NbLignes(), 30);

  // A first load that fails leaves a fresh frame without lines.
  TFenetreSelec g(30);
  // An empty grid may still count one row, so the failed load is compared with the count read
  // beforehand rather than with zero.
  const std::int32_t vide = g.Liste->ListeChoix()->RowCount();
  EXPECT_LE(vide, 1);
  g.Contenu->EchecCharger = true;
  EXPECT_FALSE(g.Charger(0));
  EXPECT_EQ(g.Liste->ListeChoix()->RowCount(), vide);
  EXPECT_EQ(g.Liste->NbLignes(), 0);
  EXPECT_FALSE(g.Liste->Initialise());
}

TEST(ListeSelec, ActualiserGardeLesCochesEnAttente)
{
  TFenetreSelec f(40);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  // Set in the frame's own check model; the provider knows nothing of it, so a reload could easily
  // lose it.
  f.Liste->ModeleCoches().SetEtatCoche(3, cEtatCoche, 2, false);
  f.Contenu->Remplir(45);
  ASSERT_TRUE(f.Liste->Actualiser(1));
  EXPECT_EQ(f.Liste->NbLignes(), 45);
  EXPECT_EQ(f.Liste->ListeChoix()->RowCount(), 45);
  EXPECT_EQ(f.Liste->GetCoches(), (std::set<std::int32_t>{3}));
}

TEST(ListeSelec, PeutValider)
{
  // Fresh: the user changed nothing.
  TFenetreSelec f(10);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  // Loading alone is not a change, so there is nothing to validate yet.
  EXPECT_FALSE(f.Liste->PeutValider());
  // The provider not asked.
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::ValidationSansContenu));
  // The state is as unchanged as before; only the option makes the answer true.
  EXPECT_TRUE(f.Liste->PeutValider());
  // At least one checked line asked for, none checked, a provider that would accept.
  f.Contenu->Validable = [](TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) { return true; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::ValidationAvecCoche));
  EXPECT_FALSE(f.Liste->PeutValider());
  // Changed after the load and seen at once, without a reload. GetLignesCochees leaves this state
  // out, but this check accepts it.
  f.Contenu->EtatsInitiaux[7] = cEtatPseudoCoche;  // counts as checked
  EXPECT_TRUE(f.Liste->PeutValider());
  // Read only never validates.
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::LectureSeule));
  // The provider's callback still accepts everything, so the refusal comes from the read-only
  // option.
  EXPECT_FALSE(f.Liste->PeutValider());
}

TEST(ListeSelec, PeutValiderApresUnClicSurUneCoche)
{
  TFenetreSelec f(10000);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  EXPECT_FALSE(f.Liste->PeutValider());
  // Column 0 is the check column here, and the rectangle is in the grid's own coordinates, as the
  // click needs.
  const TRect r = f.G().CellRect(0, f.Liste->GetRangDansListe(2));
  // The cell must have a width, or the centre computed below would not lie inside it.
  ASSERT_GT(r.Right, r.Left);
  QTest::mouseClick(&f.G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  EXPECT_EQ(f.Liste->GetCoches(), (std::set<std::int32_t>{2}));
  EXPECT_TRUE(f.Liste->PeutValider());
  EXPECT_GE(f.Conteneur.ChangementsSelection, 1);
}

TEST(ListeSelec, ValiderRapporteSonResultatAuConteneur)
{
  // Resultat is both what Valider() returns and what the host is told: 0 when accepted, 1 when
  // refused and the reload failed, 2 when refused and reloaded.
  struct Cas
  {
    const char* Nom;
    bool Accepter, EchecRechargement;
    std::int32_t Resultat;
  };
  const Cas cas[] = {{"accepte", true, false, 0}, {"refuse, rechargement en echec", false, true, 1},
                     {"refuse et recharge", false, false, 2}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TFenetreSelec f(20);
    ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
    f.Liste->ModeleCoches().SetEtatCoche(4, cEtatCoche, 2, false);
    f.Contenu->AccepterValidation = c.Accepter;
    f.Contenu->EchecRechargementApresRefus = c.EchecRechargement;
    // The provider grows from 20 to 25 lines behind the frame's back, so the line count tells
    // whether a reload took place: 25 appears only with result 2.
    f.Contenu->Remplir(25);
    EXPECT_EQ(f.Liste->Valider(), c.Resultat);
    // The provider receives the pending check in all three cases, whatever it then answers.
    EXPECT_EQ(f.Contenu->DernieresCochesValidees, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(f.Conteneur.Validations, (std::vector<std::int32_t>{c.Resultat}));
    // Reloaded after a refusal: the provider's lines and checks.
    EXPECT_EQ(f.Liste->NbLignes(), c.Resultat == 2 ? 25 : 20);
    if (c.Resultat == 2)
    {
      // A reload after a refusal drops the pending checks, whereas Actualiser keeps them.
      EXPECT_TRUE(f.Liste->GetCoches().empty());
    }
  }
}

TEST(ListeSelec, ValiderPrevientLeConteneurQuandLeContenuLeve)
{
  TFenetreSelec f(20);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  f.Contenu->LeverValidation = true;
  // The exception reaches the caller, yet the host must hear of the attempt before that, or it
  // would wait for an answer that never comes.
  EXPECT_THROW(f.Liste->Valider(), std::runtime_error);
  // Told, and not as an acceptance: the checks were not taken.
  EXPECT_EQ(f.Conteneur.Validations, (std::vector<std::int32_t>{1}));
}

TEST(ListeSelec, SansNotificationLeConteneurNEntendPasLaValidation)
{
  TFenetreSelec f(20);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::SansNotification));
  // The option silences the notice to the host, not the validation itself: the caller still gets
  // its result.
  EXPECT_EQ(f.Liste->Valider(), 0);
  EXPECT_TRUE(f.Conteneur.Validations.empty());
  // Nor without a host at all.
  TFenetreSelec g(20, false);
  ASSERT_TRUE(g.Charger(OptionsListeSelec::ColonneCoche));
  EXPECT_EQ(g.Liste->Valider(), 0);
}

TEST(ListeSelec, BoutonDebugSeulementAvecSonOptionEtUneProcedure)
{
  // The option is global to the process, so it is put back at the end for the tests that run after
  // this one.
  const bool avant = OptionsLibrairies.BoutonTableAffListesSelec;
  struct Cas
  {
    bool Option, Procedure, Attendu;
  };
  // The option alone or the procedure alone gives no button; it takes both.
  for (const Cas c : {Cas{false, true, false}, Cas{true, false, false}, Cas{true, true, true}})
  {
    SCOPED_TRACE(testing::Message() << c.Option << c.Procedure);
    OptionsLibrairies.BoutonTableAffListesSelec = c.Option;
    TFenetreSelec f(10);
    std::int32_t ouvertures = 0;
    if (c.Procedure) f.Contenu->ProcedureDebug = [&ouvertures] { ++ouvertures; };
    // Counted before the first load, because the scroll bar may already carry buttons of its own;
    // the expected total is relative to this.
    const std::size_t boutons = f.Liste->ListeChoix()->AscenseurV()->BoutonsSupplementaires().size();
    ASSERT_TRUE(f.Charger(0));
    ASSERT_TRUE(f.Charger(0));
    ASSERT_TRUE(f.Liste->Actualiser(0));
    EXPECT_EQ(f.Liste->BoutonDebug() != nullptr, c.Attendu);
    // Created once, however many loads.
    EXPECT_EQ(f.Liste->ListeChoix()->AscenseurV()->BoutonsSupplementaires().size(), boutons + (c.Attendu ? 1 : 0));
    if (c.Attendu)
    {
      EXPECT_EQ(f.Liste->BoutonDebug()->Hint(), "[DEBUG] Visualiser le contenu de la table d'affichage");
      EXPECT_EQ(f.Liste->BoutonDebug()->Picto().FCodeChar, 0xF188u);
      f.Liste->BoutonDebug()->Click();
      // A click runs the provider's procedure exactly once, even after three loads.
      EXPECT_EQ(ouvertures, 1);
    }
  }
  OptionsLibrairies.BoutonTableAffListesSelec = avant;
}

TEST(ListeSelec, RectangleDUneCelluleAmeneeALaVue)
{
  TFenetreSelec f(10000);
  ASSERT_TRUE(f.Charger(0));
  const TRect r = f.Liste->GetRectCelluleEcran(0, 9000);
  EXPECT_GT(r.Bottom, r.Top);
  // Scrolled into view, inside the frame.
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Bottom, f.Liste->height());
  // The top row must not have gone past the line asked for.
  EXPECT_LE(f.G().CelluleHautGauche().Y, f.Liste->GetRangDansListe(9000));
  // A column not shown, a line beyond the last: nothing.
  EXPECT_EQ(f.Liste->GetRectCelluleEcran(3, 10), TRect{});
  EXPECT_EQ(f.Liste->GetRectCelluleEcran(0, 10000), TRect{});
}

TEST(ListeSelec, DetacherContenuRendLeContenu)
{
  TFenetreSelec f(10);
  ASSERT_TRUE(f.Charger(0));
  // The frame hands the provider back without destroying it: the window object still owns it and
  // goes on using it below.
  EXPECT_EQ(f.Liste->DetacherContenu(), f.Contenu.get());
  EXPECT_EQ(f.Liste->Contenu(), nullptr);
  // The grid must let go of the provider's table too, since that table can still change
  // afterwards.
  EXPECT_EQ(f.Liste->ListeChoix()->GetInterfaceur(), nullptr);
  // The table no longer notifies the list.
  f.Contenu->Remplir(3);
}

TEST(ListeSelec, CreationEtCreationIntegree)
{
  TFenetreSelec f(10);
  EXPECT_EQ(f.Liste->LabelPar()->Caption(), "Regrouper par :");
  EXPECT_EQ(f.Liste->ComboBoxTri()->count(), 0);
  // The grouping band stays hidden until choices are given.
  EXPECT_FALSE(f.Liste->PanelTri()->isVisible());
  EXPECT_EQ(f.Liste->DescriptionColonnes().NbLignesAfficheesMax, 25);
  EXPECT_TRUE(f.Liste->DescriptionColonnes().TaillesLignesTitre.empty());
  EXPECT_EQ(f.Liste->DescriptionColonnes().RangsColonnesVisibles, (std::vector<std::int32_t>{0}));
  EXPECT_FALSE(f.Liste->ListeChoix()->AvecBouton(bExport));
  EXPECT_EQ(f.Liste->ListeChoix()->ScrollBars(), ssBoth);
  EXPECT_EQ(f.Liste->LibelleCreationCourt(), "Nouveau");
  EXPECT_EQ(f.Liste->LibelleCreationLong(), "Nouveau");

  QWidget fenetre;
  // The same frame with other defaults: no practical limit on the lines shown, an export button, a
  // vertical bar only and no minimum width.
  TListeSelec* integre = TListeSelec::CreateIntegre(&fenetre, nullptr);
  EXPECT_EQ(integre->DescriptionColonnes().NbLignesAfficheesMax, INT32_MAX);
  EXPECT_TRUE(integre->ListeChoix()->AvecBouton(bExport));
  EXPECT_EQ(integre->ListeChoix()->ScrollBars(), ssVertical);
  EXPECT_EQ(integre->minimumWidth(), 0);
}

// Placed in a panel, the frame takes the panel's anchors and follows its resizes as it does.
TEST(ListeSelec, PlaceeDansUnPanneauPrendSesAncres)
{
  QWidget fenetre;
  fenetre.resize(400, 300);
  auto* panneau = new TKVSkinPanel(&fenetre);
  panneau->setGeometry(0, 0, 300, 200);
  // Anchored on all four sides, so a resize of the panel stretches what takes these anchors
  // instead of moving it.
  panneau->SetAnchors(akLeft | akTop | akRight | akBottom);
  TListeSelec* l = TListeSelec::CreateIntegre(&fenetre, nullptr);
  l->resize(200, 100);
  l->PlacerDansPanneau(panneau, 5, 6);
  EXPECT_EQ(l->parentWidget(), panneau);
  EXPECT_EQ(l->pos(), QPoint(5, 6));
  EXPECT_EQ(l->Anchors(), panneau->Anchors());
  // Qt holds back resize events for a hidden widget, so the window is shown before the panel is
  // resized.
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  panneau->resize(340, 230);
  // The panel grew from 300 x 200 to 340 x 230, and the same 40 and 30 are added to the frame's
  // 200 x 100.
  EXPECT_EQ(l->size(), QSize(240, 130));
}

TEST(ListeSelec, ChoixDeRegroupement)
{
  TFenetreSelec f(10);
  std::vector<std::int32_t> choix;
  // Item 1 is selected while the combo is being filled; the callback records calls so that the
  // test can prove this did not trigger it.
  f.Liste->SetChoixRegroupement({"Aucun", "Classe", "Niveau de la classe"}, 1,
                                [&choix](TListeSelec*, std::int32_t AItem) { choix.push_back(AItem); });
  EXPECT_EQ(f.Liste->ComboBoxTri()->count(), 3);
  EXPECT_EQ(f.Liste->ComboBoxTri()->currentIndex(), 1);
  EXPECT_TRUE(f.Liste->PanelTri()->isVisible());
  // The combo sits right of its caption, the list under the band.
  EXPECT_GT(f.Liste->ComboBoxTri()->x(), f.Liste->LabelPar()->x() + f.Liste->LabelPar()->width());
  EXPECT_GE(f.Liste->ListeChoix()->y(), f.Liste->PanelTri()->height());
  // Filling the combo is not the user's choice.
  EXPECT_TRUE(choix.empty());

  // Laid out before its window shows too (a picture taken offscreen).
  QWidget cachee;
  TListeSelec* l = new TListeSelec(&cachee, nullptr);
  l->resize(300, 200);
  l->SetChoixRegroupement({"Aucun", "Classe"}, 0, nullptr);
  // In a window never shown, isVisible() is false even for a band that was made visible, so the
  // layout can't rely on it to make room for the band.
  EXPECT_GT(l->ListeChoix()->y(), 0);
  EXPECT_EQ(l->ListeChoix()->y(), l->PanelTri()->height());
  // Deleted before its window goes out of scope; Qt removes it from its parent, so it is not
  // destroyed twice.
  delete l;
}
}  // namespace

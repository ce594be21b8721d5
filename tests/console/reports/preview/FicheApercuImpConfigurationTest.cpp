/*
 * Drives the page-range dialog through its document: a test sets the page count, current page and
 * copies, opens the form, writes into the edits, then calls the handlers by hand and reads the
 * result back from the document and the edits. Only the last test runs the dialog modally, with
 * real button clicks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <string>

#include "console/reports/preview/FicheApercuImpConfiguration.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace apercu_config_test
{
// The dialog of a report of ANombre pages, shown on page ACourante.
struct ApercuConfig_Dialogue
{
  // The document is filled before FormShow because opening takes the range, captions and edit
  // texts from it. With 10 pages, page 4 and 3 copies, it opens on 1 to 10, "n°4" and "3".
  ApercuConfig_Dialogue(std::int32_t ANombre, std::int32_t ACourante, std::int32_t ACopies = 1)
  {
    Fiche.Document().SetNombrePage(ANombre);
    Fiche.Document().SetPageCourante(ACourante);
    Fiche.Document().SetNombreCopie(ACopies);
    Fiche.FormShow();
  }
  // Only writes the text; the tests then call the handler that makes the dialog read it.
  void Saisir(TKVEdit* AEdit, const std::string& ATexte) { AEdit->setText(QString::fromStdString(ATexte)); }
  TFicheApercuImpConfiguration Fiche;
};
}  // namespace apercu_config_test

using namespace apercu_config_test;

TEST(FicheApercuImpConfiguration, OuvertureSurToutesLesPages)
{
  ApercuConfig_Dialogue d(10, 4, 3);
  TFicheApercuImpConfiguration& f = d.Fiche;
  EXPECT_EQ(f.Caption(), "Pages à imprimer");
  EXPECT_TRUE(f.RadioBoutonToutesLesPages()->Checked());
  EXPECT_EQ(f.Document().PremierePage(), 1);
  EXPECT_EQ(f.Document().DernierePage(), 10);
  EXPECT_EQ(f.RadioBoutonPageEnCours()->Caption(), "Page courante (n°4)");
  EXPECT_EQ(f.RadioBoutonPagesChoisies()->Caption(), "Pages de");
  EXPECT_EQ(f.EditPremierePageImp()->text().toStdString(), "1");
  EXPECT_EQ(f.EditDernierePageImp()->text().toStdString(), "10");
  EXPECT_EQ(f.EditNombreCopies()->text().toStdString(), "3");
  EXPECT_EQ(f.BoutonImprimer()->Caption(), "Imprimer");
  EXPECT_EQ(f.BoutonFermer()->Caption(), "Fermer");
  // The range edits stay usable even while all pages are selected.
  EXPECT_TRUE(f.EditPremierePageImp()->isEnabled());
  EXPECT_EQ(f.EditPremierePageImp()->MaxLength(), 4);

  // The current page alone, then a range typed in.
  f.RadioBoutonPageEnCoursClick();
  EXPECT_EQ(f.Document().PremierePage(), 4);
  EXPECT_EQ(f.Document().DernierePage(), 4);
  d.Saisir(f.EditPremierePageImp(), "2");
  d.Saisir(f.EditDernierePageImp(), "7");
  // Called after both edits are filled, since this click carries their texts into the document: 4
  // to 4 becomes 2 to 7.
  f.RadioBoutonPagesChoisiesClick();
  EXPECT_EQ(f.Document().PremierePage(), 2);
  EXPECT_EQ(f.Document().DernierePage(), 7);
}

TEST(FicheApercuImpConfiguration, UnePageSansChoixDePages)
{
  ApercuConfig_Dialogue d(1, 1);
  TFicheApercuImpConfiguration& f = d.Fiche;
  EXPECT_TRUE(f.RadioBoutonToutesLesPages()->isEnabled());
  // The list type is spelled out because the controls have different pointer types and need a
  // common one, QWidget.
  for (QWidget* w : std::initializer_list<QWidget*>{f.RadioBoutonPageEnCours(), f.RadioBoutonPagesChoisies(),
                                                    f.EditPremierePageImp(), f.EditDernierePageImp(),
                                                    f.LabelA()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(f.Document().PremierePage(), 1);
  EXPECT_EQ(f.Document().DernierePage(), 1);
  // No page at all: nothing to print, from 0 to 0.
  ApercuConfig_Dialogue vide(0, 0);
  EXPECT_EQ(vide.Fiche.Document().PremierePage(), 0);
  EXPECT_EQ(vide.Fiche.Document().DernierePage(), 0);
}

// Leaving the range edits keeps a value inside the bounds, else shows the previous one again.
TEST(FicheApercuImpConfiguration, BornesDesPagesEnQuittantLesSaisies)
{
  struct Cas
  {
    // Chooses the edit under test: true for the last page, false for the first.
    bool Derniere;
    std::string Saisie;
    std::int32_t Attendue;
    std::string Affichee;
  } cas[] = {
      {true, "5", 5, "5"},   {true, "10", 10, "10"}, {true, "3", 8, "8"},  {true, "11", 8, "8"},
      {true, "x", 8, "8"},   {false, "0", 4, "4"},   {false, "9", 4, "4"}, {false, "8", 8, "8"},
      {false, "1", 1, "1"},  {false, "", 4, "4"},
  };
  // A new dialog for each row, so a value accepted in one row does not move the bounds of the
  // next. Bounds are inclusive: as first page, 8 is accepted against a last page of 8, while 9 is
  // refused and 4 comes back. As last page, 3 lies below 4 and 11 exceeds the 10 pages, so 8
  // returns.
  for (const Cas& c : cas)
  {
    // A 10-page report whose range is 4 to 8.
    ApercuConfig_Dialogue d(10, 4);
    TFicheApercuImpConfiguration& f = d.Fiche;
    d.Saisir(f.EditPremierePageImp(), "4");
    d.Saisir(f.EditDernierePageImp(), "8");
    // Puts 4 to 8 into the document, which opening had left at 1 to 10; the refused rows expect
    // one of these two values back.
    f.RadioBoutonPagesChoisiesClick();
    TKVEdit* edit = c.Derniere ? f.EditDernierePageImp() : f.EditPremierePageImp();
    d.Saisir(edit, c.Saisie);
    if (c.Derniere)
      f.EditDernierePageImpChange();
    else
      f.EditPremierePageImpChange();
    const std::string nom = (c.Derniere ? "dernière " : "première ") + c.Saisie;
    // Document and edit are both checked, as a refused entry must leave the number alone and also
    // replace the text typed.
    EXPECT_EQ(c.Derniere ? f.Document().DernierePage() : f.Document().PremierePage(), c.Attendue) << nom;
    EXPECT_EQ(edit->text().toStdString(), c.Affichee) << nom;
  }
}

TEST(FicheApercuImpConfiguration, NombreDeCopies)
{
  struct Cas
  {
    std::string Saisie;
    std::int32_t Attendu;
    // Empty and "0" give one copy, whereas "abc" and "-4" bring back the previous count.
    std::string Affiche;
  } cas[] = {{"", 1, "1"}, {"0", 1, "1"}, {"3", 3, "3"}, {"abc", 2, "2"}, {"-4", 2, "2"}};
  for (const Cas& c : cas)
  {
    // Starts at 2 copies so that a restored value can be told from the minimum of 1.
    ApercuConfig_Dialogue d(5, 1, 2);
    d.Saisir(d.Fiche.EditNombreCopies(), c.Saisie);
    d.Fiche.EditNombreCopiesChange();
    EXPECT_EQ(d.Fiche.Document().NombreCopie(), c.Attendu) << c.Saisie;
    EXPECT_EQ(d.Fiche.EditNombreCopies()->text().toStdString(), c.Affiche) << c.Saisie;
  }
}

// Printing closes with OK and says so; closing says not to print.
TEST(FicheApercuImpConfiguration, ImprimerOuFermerEnModal)
{
  for (const bool imprimer : {true, false})
  {
    TFicheApercuImpConfiguration f;
    f.Document().SetNombrePage(3);
    f.Document().SetPageCourante(2);
    f.Document().SetNombreCopie(1);
    // Queued before ShowModal, which blocks until the dialog closes; the lambda runs once the
    // modal loop handles events.
    QTimer::singleShot(0, &f, [&] {
      f.RadioBoutonPageEnCours()->SetChecked(true);
      (imprimer ? f.BoutonImprimer() : f.BoutonFermer())->click();
    });
    const TModalResult r = f.ShowModal();
    EXPECT_EQ(r, imprimer ? mrOk : mrCancel);
    EXPECT_EQ(f.Document().ImprimerDepuisConfig(), imprimer);
    // Page 2 alone is expected for both answers: closing without printing keeps the chosen range
    // too. No click handler is called by hand here, so checking the radio button has to be enough
    // to set it.
    EXPECT_EQ(f.Document().PremierePage(), 2);
    EXPECT_EQ(f.Document().DernierePage(), 2);
  }
}

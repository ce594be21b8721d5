// Message boxes with check boxes added by name, and the boxes that close by themselves
// after a delay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <string>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/widgets/KVMessagesAvecDelai.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/core/Exceptions.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
template <class B, class... A>
std::unique_ptr<B> NouvelleBoite(A&&... AArguments)
{
  return std::unique_ptr<B>(TKVCustomForm::Creer<B>(nullptr, std::forward<A>(AArguments)...));
}

std::vector<std::string> NomsVisibles(INCheckBoxable& ABoite)
{
  std::vector<std::string> r;
  for (std::uint32_t i = 0; i < ABoite.GetNbCheckBox(); ++i) r.push_back(ABoite.GetNomIemeCheckBoxVisible(i));
  return r;
}
}  // namespace

// Blank texts are empty texts; with the four message texts empty the viewer hides; the
// bottom box shows exactly while it has a text.
TEST(MessagesNCheckBox, TextesEtVisibilite)
{
  auto boite = NouvelleBoite<TKVSkinBoiteDeDialogueNCheckBox>(TKVBDBoutons{KVBOK, KVBCancel}, std::string("Choix"));
  INCheckBoxable& n = *boite;
  TFrameNCheckBox* f = boite->Frame();
  EXPECT_TRUE(f->HTMLViewer()->isHidden());
  n.SetTitreMessage("  \t ");
  EXPECT_EQ(n.GetTitreMessage(), "");
  EXPECT_TRUE(f->HTMLViewer()->isHidden());
  n.SetTexteMessage("  Les fichiers <b> seront copiés.\n  ");
  EXPECT_EQ(n.GetTexteMessage(), "Les fichiers <b> seront copiés.");
  EXPECT_FALSE(f->HTMLViewer()->isHidden());
  EXPECT_EQ(f->HTMLViewer()->Document().HTMLString(), "<div>Les fichiers &lt;b&gt; seront copiés.</div>");
  n.SetTitreQuestion("Continuer ?");
  n.SetTexteQuestion("Ligne 1\r\nLigne 2");
  EXPECT_EQ(f->HtmlMessage(), "<div>Les fichiers &lt;b&gt; seront copiés.</div><br />"
                              "<div style=\"font-weight: bold;\">Continuer ?</div><br /><div>Ligne 1<br />Ligne 2</div>");
  n.SetTexteMessage("");
  n.SetTitreQuestion("");
  n.SetTexteQuestion(" ");
  EXPECT_TRUE(f->HTMLViewer()->isHidden());

  EXPECT_TRUE(f->CheckBoxBas()->isHidden());
  n.SetTexteCheckBoxBas("Ne plus afficher ce message");
  EXPECT_FALSE(f->CheckBoxBas()->isHidden());
  n.SetCheckBoxBasChecked(true);
  EXPECT_TRUE(n.GetCheckBoxBasChecked());
  n.SetTexteCheckBoxBas("");
  EXPECT_TRUE(f->CheckBoxBas()->isHidden());
}

// The HTML flag acts at the next change of a text, not at once.
TEST(MessagesNCheckBox, DisplayHTMLAuProchainTexte)
{
  auto boite = NouvelleBoite<TKVConfirmationNCheckBox>(TKVBDBoutons{KVBYes, KVBNo});
  INCheckBoxable& n = *boite;
  n.SetTexteMessage("<b>gras</b>");
  n.SetDisplayHTML(true);
  EXPECT_EQ(boite->Frame()->HTMLViewer()->Document().HTMLString(), "<div>&lt;b&gt;gras&lt;/b&gt;</div>");
  // The same text again changes nothing, so nothing is rebuilt.
  n.SetTexteMessage(" <b>gras</b> ");
  EXPECT_EQ(boite->Frame()->HTMLViewer()->Document().HTMLString(), "<div>&lt;b&gt;gras&lt;/b&gt;</div>");
  n.SetTitreMessage("Titre");
  EXPECT_EQ(boite->Frame()->HTMLViewer()->Document().HTMLString(),
            "<div style=\"font-weight: bold;\">Titre</div><br /><div><b>gras</b></div>");
}

// Positions: -1 and beyond the last append, 0 puts first; a control without a name goes
// under its text; of two equal names (case ignored) the first in list order answers.
TEST(MessagesNCheckBox, PositionsEtNoms)
{
  auto boite = NouvelleBoite<TKVSkinBoiteDeDialogueNCheckBox>(TKVBDBoutons{KVBOK}, std::string("Choix"));
  INCheckBoxable& n = *boite;
  n.AjouterUneCheckBox("Deux", 0, "b", -1, false, {});
  n.AjouterUneCheckBox("Trois", 0, "c", 5, true, {});
  n.AjouterUneCheckBox("Un", 0, "a", 0, false, {});
  n.AjouterUnRadioButton("Sans nom", 0, "", 1, false, {});
  n.AjouterUnBouton("Choisir", "bouton", 2, {});
  n.AjouterUneCheckBox("Encore", 0, "C", -1, false, {});
  EXPECT_EQ(NomsVisibles(n), (std::vector<std::string>{"a", "Sans nom", "bouton", "b", "c", "C"}));
  EXPECT_EQ(n.GetNomIemeCheckBoxVisible(6), "");
  EXPECT_TRUE(n.GetCheckBoxChecked("c"));
  EXPECT_TRUE(n.GetCheckBoxChecked("C"));
  n.SetCheckBoxChecked("SANS NOM", true);
  EXPECT_TRUE(n.GetCheckBoxChecked("sans nom"));
  n.SetCheckBoxEnabled("c", false);
  EXPECT_FALSE(n.GetCheckBoxEnabled("C"));
  EXPECT_TRUE(boite->Frame()->Controles().back().second->isEnabled());
  EXPECT_THROW(n.GetCheckBoxChecked("bouton"), EInvalidCast);
  EXPECT_FALSE(n.GetCheckBoxChecked("inconnu"));

  // Placed in list order, top to bottom.
  boite->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(boite.get()));
  const auto& controles = boite->Frame()->Controles();
  for (std::size_t i = 1; i < controles.size(); ++i)
    EXPECT_GT(controles[i].second->y(), controles[i - 1].second->y()) << controles[i].first;
  // A hidden control is not counted.
  controles[0].second->hide();
  EXPECT_EQ(n.GetNbCheckBox(), 5u);
  EXPECT_EQ(n.GetNomIemeCheckBoxVisible(0), "Sans nom");
  boite->hide();
}

// Level 0 has no left margin, level 2 twice the default (6 design pixels).
TEST(MessagesNCheckBox, Niveaux)
{
  auto boite = NouvelleBoite<TKVInformationNCheckBox>(TKVBDBoutons{});
  INCheckBoxable& n = *boite;
  n.AjouterUneCheckBox("Niveau 0", 0, "zero", -1, false, {});
  n.AjouterUneCheckBox("Niveau 2", 2, "deux", -1, false, {});
  boite->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(boite.get()));
  QWidget* zero = boite->Frame()->Controle("zero");
  QWidget* deux = boite->Frame()->Controle("deux");
  EXPECT_EQ(TKVControle::De(zero)->Margins().Left, 0);
  EXPECT_EQ(TKVControle::De(deux)->Margins().Left, ScaleToDPI(6));
  EXPECT_EQ(deux->x() - zero->x(), ScaleToDPI(6));
  boite->hide();
}

// The click event is given after the initial state: adding a checked box reports nothing,
// a user's click does.
TEST(MessagesNCheckBox, ClicSeulementParLUtilisateur)
{
  auto boite = NouvelleBoite<TKVConfirmationNCheckBox>(TKVBDBoutons{KVBYes});
  INCheckBoxable& n = *boite;
  int clics = 0;
  n.AjouterUneCheckBox("Sauvegarder", 0, "s", -1, true, [&](TObject*) { ++clics; });
  EXPECT_EQ(clics, 0);
  boite->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(boite.get()));
  auto* c = dynamic_cast<TKVCheckBox*>(boite->Frame()->Controle("s"));
  ASSERT_NE(c, nullptr);
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(ScaleToDPI(6), c->height() / 2));
  EXPECT_EQ(clics, 1);
  EXPECT_FALSE(n.GetCheckBoxChecked("s"));
  boite->hide();
}

TEST(MessagesNCheckBox, InformationAToujoursFermer)
{
  for (const TKVBDBoutons b : {TKVBDBoutons{}, TKVBDBoutons{KVBOK}, TKVBDBoutons{KVBFermer, KVBRetry}})
  {
    auto boite = NouvelleBoite<TKVInformationNCheckBox>(b);
    EXPECT_TRUE(boite->Boutons().Contient(KVBFermer));
    for (const TKVBDBouton x : {KVBOK, KVBRetry}) EXPECT_EQ(boite->Boutons().Contient(x), b.Contient(x));
    EXPECT_EQ(boite->Titre().rfind("Information - ", 0), 0u) << boite->Titre();
  }
  auto c = NouvelleBoite<TKVConfirmationNCheckBox>(TKVBDBoutons{KVBYes, KVBNo});
  EXPECT_EQ(c->Titre().rfind("Confirmation - ", 0), 0u) << c->Titre();
  EXPECT_EQ(c->Boutons(), (TKVBDBoutons{KVBYes, KVBNo}));
}

// ---------------------------------------------------------------------------------------
// The delay.

// The box closes by itself with result 0 (no button recorded); a second SetDelai counts
// from zero again; 0 cancels the automatic close.
TEST(MessagesAvecDelai, FermetureAutomatique)
{
  auto boite = NouvelleBoite<TKVConfirmationNCheckBoxAvecDelai>(TKVBDBoutons{KVBYes, KVBNo});
  IDelai& d = *boite;
  EXPECT_EQ(d.GetDelai(), 0);
  d.SetDelai(200);
  EXPECT_EQ(d.GetDelai(), 200);
  QElapsedTimer montre;
  montre.start();
  EXPECT_EQ(boite->ShowModal(), 0);
  EXPECT_GE(montre.elapsed(), 150);
  EXPECT_EQ(boite->BoutonFermeture(), KVBAucun);
  EXPECT_FALSE(boite->isVisible());

  // Restarted from zero: 150 ms after a first call of 200 ms, a second one keeps the box
  // open beyond the first's end.
  auto autre = NouvelleBoite<TKVSkinBoiteDeDialogueNCheckBoxAvecDelai>(TKVBDBoutons{KVBOK}, std::string("Délai"));
  autre->SetDelai(200);
  bool ouverteApresPremiereEcheance = false;
  QTimer::singleShot(150, [&] { autre->SetDelai(200); });
  QTimer::singleShot(280, [&] { ouverteApresPremiereEcheance = autre->isVisible(); });
  EXPECT_EQ(autre->ShowModal(), 0);
  EXPECT_TRUE(ouverteApresPremiereEcheance);

  // Cancelled: only the button closes it.
  auto annulee = NouvelleBoite<TKVInformationNCheckBoxAvecDelai>(TKVBDBoutons{});
  annulee->SetDelai(100);
  annulee->SetDelai(0);
  EXPECT_EQ(annulee->GetDelai(), 0);
  bool ouverte = false;
  QTimer::singleShot(250, [&] {
    ouverte = annulee->isVisible();
    annulee->Bouton(KVBFermer)->click();
  });
  EXPECT_EQ(annulee->ShowModal(), mrOk);
  EXPECT_TRUE(ouverte);
}

// Once the box has closed, its countdown stops: nothing touches it afterwards.
TEST(MessagesAvecDelai, PlusRienApresFermeture)
{
  auto boite = NouvelleBoite<TKVConfirmationNCheckBoxAvecDelai>(TKVBDBoutons{KVBYes});
  boite->SetDelai(100);
  EXPECT_EQ(boite->ShowModal(), 0);
  boite->SetModalResult(mrNone);
  QTest::qWait(350);
  EXPECT_EQ(boite->ModalResult(), mrNone);
  EXPECT_FALSE(boite->Delai()->Actif());

  // Closed by a button before the end: stopped as well.
  auto autre = NouvelleBoite<TKVConfirmationNCheckBoxAvecDelai>(TKVBDBoutons{KVBYes});
  autre->SetDelai(150);
  QTimer::singleShot(20, [&] { autre->Bouton(KVBYes)->click(); });
  EXPECT_EQ(autre->ShowModal(), mrYes);
  EXPECT_FALSE(autre->Delai()->Actif());
  autre->SetModalResult(mrNone);
  QTest::qWait(300);
  EXPECT_EQ(autre->ModalResult(), mrNone);
}

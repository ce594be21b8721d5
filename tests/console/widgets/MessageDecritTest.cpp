// Help messages described in JSON resources: the reading of the description, the box it
// builds, the title service, and the JSON readers under them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "console/html/KVHTMLViewer.h"
#include "console/shell/interfaces/JSONUtilitaire.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/widgets/ImplMonsieurFiche.h"
#include "console/widgets/KVCadreTraductionEditeur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
std::unique_ptr<TKVTraductionEditeur> ChargerMessage(const std::string& ANom)
{
  auto panneau = std::make_unique<TKVTraductionEditeur>();
  panneau->Charger(ANom);
  return panneau;
}

// The help service registered for the test's duration, as the application does.
struct TServiceEnregistre
{
  TRef<TMonsieurFiche> Service = NouveauRef<TMonsieurFiche>();
  TServiceEnregistre()
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, static_cast<IMonsieurFiche*>(Service.get()));
  }
  ~TServiceEnregistre() { TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID); }
};

// Presses a button of the next dialog box shown modally.
void AppuyerBientot(TKVBDBouton ABouton)
{
  QTimer::singleShot(0, [ABouton] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TKVCustomBoiteDeDialogue*>(w); d && d->isVisible() && d->Bouton(ABouton))
        d->Bouton(ABouton)->click();
  });
}
}  // namespace

// A description whose kind shows no box builds none, and showing it answers 0.
TEST(MessageDecrit, GenresSansBoite)
{
  TServiceEnregistre service;
  for (const char* nom : {"Vide", "SansType", "Type0", "Type5", "PasJson"})
  {
    const auto panneau = ChargerMessage(nom);
    EXPECT_EQ(panneau->Boite(), nullptr) << nom;
    EXPECT_EQ(service.Service->Afficher(nom), 0) << nom;
  }
  EXPECT_EQ(service.Service->GetTitre("Vide"), "");
  EXPECT_EQ(service.Service->GetTitre("SansType"), "Sans type");
  // An empty name shows nothing and answers at once.
  EXPECT_EQ(service.Service->Afficher(""), 0);
}

// Without "width" the text is laid out 800 pixels wide (scaled), one scroll bar's width
// added; without "boutons" the box closes with "Fermer".
TEST(MessageDecrit, LargeurEtBoutonsParDefaut)
{
  const auto panneau = ChargerMessage("Defaut");
  TKVCustomBoiteDeDialogue* boite = panneau->Boite();
  ASSERT_NE(boite, nullptr);
  EXPECT_NE(dynamic_cast<TKVBoiteDeDialogueGenerale*>(boite), nullptr);
  EXPECT_EQ(boite->Boutons(), TKVBDBoutons{KVBFermer});
  EXPECT_EQ(boite->Caption(), "Consulter un dossier");
  EXPECT_EQ(boite->Contenu(), panneau->Viewer());
  // A text that wraps fills the width it was laid out for, less the end of a line; the
  // content is the text's width and a scroll bar's.
  const auto largeurPour = [](TKVTraductionEditeur& APanneau, std::int32_t ALargeur) {
    const std::int32_t cx = APanneau.Boite()->TailleContenu().cx;
    EXPECT_GT(APanneau.Viewer()->ScrollBarWidth(), 0);
    EXPECT_LE(cx, ScaleToDPI(ALargeur));
    EXPECT_GT(cx, ScaleToDPI(ALargeur) - ScaleToDPI(40));
  };
  largeurPour(*panneau, 800);
  const auto etroit = ChargerMessage("Largeur400");
  ASSERT_NE(etroit->Boite(), nullptr);
  largeurPour(*etroit, 400);
}

TEST(MessageDecrit, Boutons)
{
  const struct
  {
    const char* Nom;
    TKVBDBoutons Attendus;
  } cas[] = {{"SansBouton", {}}, {"BoutonsInvalides", {}}, {"Confirmation", {KVBYes, KVBNo}}};
  for (const auto& c : cas)
  {
    const auto panneau = ChargerMessage(c.Nom);
    ASSERT_NE(panneau->Boite(), nullptr) << c.Nom;
    EXPECT_EQ(panneau->Boite()->Boutons(), c.Attendus) << c.Nom;
  }
  EXPECT_NE(dynamic_cast<TKVConfirmation*>(ChargerMessage("Confirmation")->Boite()), nullptr);
}

// "html" as a plain string, or with another kind, counts as absent: the box still shows,
// with an empty viewer.
TEST(MessageDecrit, HtmlQuiNEstPasUneChaineBrute)
{
  for (const char* nom : {"HtmlChaine", "HtmlAutreType"})
  {
    const auto panneau = ChargerMessage(nom);
    ASSERT_NE(panneau->Boite(), nullptr) << nom;
    EXPECT_NE(dynamic_cast<TKVInformation*>(panneau->Boite()), nullptr) << nom;
    EXPECT_EQ(panneau->Viewer()->Document().HTMLString(), "") << nom;
  }
}

// A long text is cut to 768 pixels (scaled) and scrolls.
TEST(MessageDecrit, TexteLongDefile)
{
  const auto panneau = ChargerMessage("Long");
  TKVCustomBoiteDeDialogue* boite = panneau->Boite();
  ASSERT_NE(dynamic_cast<TKVMrFiche*>(boite), nullptr);
  EXPECT_EQ(boite->TailleContenu().cy, ScaleToDPI(768));
  EXPECT_LE(boite->TailleContenu().cx, ScaleToDPI(500));
  boite->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(boite));
  KV_ATTENDRE_VRAI(panneau->Viewer()->BarreDefilement()->isVisible(), 2000);
  EXPECT_GT(panneau->Viewer()->BarreDefilement()->maximum(), 0);
  boite->hide();
}

TEST(MessageDecrit, TitreCoupeA10000Caracteres)
{
  TServiceEnregistre service;
  const std::string titre = service.Service->GetTitre("TitreLong");
  EXPECT_EQ(QString::fromStdString(titre).size(), 10000);
  EXPECT_EQ(titre, [] {
    std::string r;
    for (int i = 0; i < 10000; ++i) r += "é";
    return r;
  }());
}

// The box shown modally answers the modal result of the button that closed it.
TEST(MessageDecrit, AfficherRendLeResultatDuBouton)
{
  TServiceEnregistre service;
  AppuyerBientot(KVBYes);
  EXPECT_EQ(service.Service->AfficherMessage("Confirmation"), mrYes);
  AppuyerBientot(KVBFermer);
  EXPECT_EQ(service.Service->Afficher("Defaut"), mrOk);
  // Nothing of the message stays open.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(dynamic_cast<TKVCustomBoiteDeDialogue*>(w) && w->isVisible());
}

// A help text missing from the resources shows nothing, gives an empty title, and a
// form asking for it still opens.
TEST(MessageDecrit, AideAbsenteNEmpechePasLaFiche)
{
  TServiceEnregistre service;
  EXPECT_EQ(service.Service->Afficher("Absente"), 0);
  EXPECT_EQ(service.Service->GetTitreMessage("Absente"), "");
  std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, nullptr));
  m->SetAide("Absente", nullptr);
  ASSERT_NO_THROW(m->show());
  EXPECT_TRUE(QTest::qWaitForWindowExposed(m.get()));
  // The band shows its help button, without a title.
  TKVFlatBoutonImage* aide = m->PanneauTitre()->Bouton(TKVCustomPanelTitre::btAide);
  ASSERT_NE(aide, nullptr);
  EXPECT_EQ(aide->Hint(), "");
  m->hide();
  // A title panel given the name while its frame is built.
  TKVCustomPanelTitre titre;
  ASSERT_NO_THROW(titre.SetIdentifiantAide("Absente"));
  EXPECT_NE(titre.Bouton(TKVCustomPanelTitre::btAide), nullptr);
}

// ---------------------------------------------------------------------------------------
// The JSON readers.

TEST(JSONUtilitaire, Lectures)
{
  EXPECT_EQ(TJSONUtilitaire::Parse("[1, 2]"), nullptr);
  EXPECT_EQ(TJSONUtilitaire::Parse("pas du json"), nullptr);
  const auto o = TJSONUtilitaire::Parse(R"({"n": 12, "f": 1.5, "grand": 18446744073709551615, "s": "a\r\nb\rc",
      "imbrique": {"niveau": {"texte": "profond"}},
      "brute": {"_T": 23, "V": "<b>x</b>"}, "autre": {"_T": 22, "V": "y"}, "hors": {"_T": 28, "V": "z"},
      "vnum": {"_T": 23, "V": 5}})");
  ASSERT_NE(o, nullptr);
  std::int32_t n = -1;
  EXPECT_TRUE(TJSONUtilitaire::GetInteger(o.get(), "n", n));
  EXPECT_EQ(n, 12);
  for (const char* nom : {"f", "s", "absent", "grand", "imbrique"})
  {
    n = -1;
    EXPECT_FALSE(TJSONUtilitaire::GetInteger(o.get(), nom, n)) << nom;
    EXPECT_EQ(n, 0) << nom;
  }
  std::string s = "x";
  EXPECT_TRUE(TJSONUtilitaire::GetString(o.get(), "s", s));
  EXPECT_EQ(s, "a\nb\nc");
  EXPECT_TRUE(TJSONUtilitaire::GetString(o.get(), "s", s, 3));
  EXPECT_EQ(s, "a\nb");
  EXPECT_TRUE(TJSONUtilitaire::GetString(o.get(), "imbrique.niveau.texte", s));
  EXPECT_EQ(s, "profond");
  EXPECT_FALSE(TJSONUtilitaire::GetString(o.get(), "n", s));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(TJSONUtilitaire::GetString(o.get(), "imbrique.absent.texte", s));
  EXPECT_FALSE(TJSONUtilitaire::GetString(nullptr, "s", s));

  EXPECT_EQ(TJSONUtilitaire::GetStringBrute(o.get(), "brute"), "<b>x</b>");
  for (const char* nom : {"autre", "hors", "vnum", "s", "absent"}) EXPECT_EQ(TJSONUtilitaire::GetStringBrute(o.get(), nom), "") << nom;
  EXPECT_TRUE(TJSONUtilitaire::GetVariable(o.get(), "autre", static_cast<TypeHttpVariable>(22), s));
  EXPECT_EQ(s, "y");
  EXPECT_FALSE(TJSONUtilitaire::GetVariable(o.get(), "hors", static_cast<TypeHttpVariable>(28), s));
}

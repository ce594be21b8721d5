/*
 * Checks the language choice form: what it offers and selects, when it can be validated, what it
 * stores and what it tells the user. Each test writes a language configuration into an isolated
 * folder, activates the translation from it, then creates the form, which must come last since it
 * shows the languages known at that moment. Validation is observed at two ends: the messages
 * caught by a recording handler, and the value stored in the registry under the executable's path.
 * The last test runs real copies of a program instead, to show that their choices stay apart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/forms/Fiche_ChoixLangue.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/Traduction.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Registre.h"
#include "framework/core/ResourceStrings.h"
#include "platform/core/Fichiers.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace choix_langue_test
{
namespace fs = std::filesystem;

struct TMessageVu
{
  std::string Texte, Titre;
  std::uint8_t Genre;
};

// Stands in for the message display: it records and answers at once, so a validation that reports
// something does not wait for a user.
class TMessagesVusChoixLangue : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesVusChoixLangue, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesVusChoixLangue() : TObjetInterfacable(true) {}
  // Only the text, the title and the genre are kept, in order of arrival; the other arguments have
  // no effect on the answer.
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string& T, std::uint8_t G, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back({M, T, G});
    return 1;
  }
  // Timed messages are answered but not recorded, so a test that counts Vus does not see them.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<TMessageVu> Vus;
};
KV_CLASSE_IMPL(TMessagesVusChoixLangue)

// The language configuration of a program: French and English offered, ADefaut the
// language of a program that stored no choice (0: none).
std::string ConfigurationLangues(int ADefaut)
{
  // The order 1036, 1033 matters: the tests rely on index 0 being 1036 and index 1 being 1033.
  // With ADefaut at 0 the last line is left out altogether, rather than written with a zero.
  return "[Module_A]\nFichier=module.kvl\nLangues=1036,1033\n" +
         (ADefaut ? "LangueParDefaut=" + std::to_string(ADefaut) + "\n" : std::string());
}

// An isolated instance whose translation knows the languages of a configuration file; the
// messages are recorded, the application names itself.
class ChoixLangue : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    // The handler is pushed on the pile that has just been registered, so messages looked up
    // through that extension reach the recorder.
    FPile->Empiler(FMessages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, TRef<IInterface>(FInformation.get()));
  }
  void TearDown() override
  {
    // The translation and the extensions are process-wide, so they are undone here or the next
    // test would inherit them. The base class, set up first, is torn down last.
    TSingletonDictionnaireTraductions::Liberer();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    EnvironnementIsole::TearDown();
  }
  void Langues(const std::string& AConfiguration)
  {
    // Both files are written before the activation that is given the configuration's path. The
    // module named in the configuration sits beside it and is empty, as no text from it is needed.
    Ecrire(Chemin("essai.lng"), AConfiguration);
    Ecrire(Chemin("module.kvl"), "");
    ActiverTraduction(Chemin("essai.lng"));
    // The languages only: the texts stay the built-in ones.
    DefinirTraducteurRessources(nullptr);
  }
  std::string Description(std::uint16_t AIdLangue) const
  {
    for (const auto& d : GetDefinitionsLangues())
      if (d.IdLangue == AIdLangue) return d.Description;
    // An unknown language marks the test as failed but lets it go on with an empty description.
    ADD_FAILURE() << AIdLangue;
    return {};
  }
  static std::string ValeurStockee()
  {
    // The result of the read is ignored: a missing key leaves nothing to find, so "no key" and "no
    // value for this program" both come back as an empty string.
    TValeursRegistre valeurs;
    TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs);
    // The value's name is the full path of the running executable, which is what keeps programs
    // apart within the one key.
    for (const auto& [nom, valeur] : valeurs)
      if (nom == Fichiers::CheminExecutable()) return valeur;
    return {};
  }
  static std::string Restart(const std::string& ADescription)
  {
    return "La langue \"" + ADescription + "\" sera prise en compte au prochain démarrage de l'application.";
  }

  // The fixture keeps its own references, so the tests can still read the recorded messages
  // whatever the pile does with them.
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVusChoixLangue> FMessages = NouveauRef<TMessagesVusChoixLangue>();
  TRef<IInformationApplication> FInformation = CreerInformationApplicationConsole();
};

TEST_F(ChoixLangue, SansLangueActiveRienNEstChoisiEtValiderAttend)
{
  Langues(ConfigurationLangues(0));
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  TKVComboBox* cb = fiche->CBLangues();
  ASSERT_EQ(cb->count(), 2);
  EXPECT_EQ(cb->itemText(0).toStdString(), Description(1036));
  EXPECT_EQ(cb->itemText(1).toStdString(), Description(1033));
  // For a QComboBox, -1 means that no entry is current, although the list holds two.
  EXPECT_EQ(cb->currentIndex(), -1);
  EXPECT_FALSE(fiche->BtnValider()->isEnabled());
  // Valider does nothing while it waits.
  fiche->BtnValiderClick();
  // The handler was called directly, past the disabled button, so these checks cover the form's
  // own guard: no message and nothing stored.
  EXPECT_TRUE(FMessages->Vus.empty());
  EXPECT_EQ(ValeurStockee(), "");
  cb->setCurrentIndex(1);
  EXPECT_TRUE(fiche->BtnValider()->isEnabled());
}

// Without a list of languages the form still opens, empty, and can only be cancelled.
TEST_F(ChoixLangue, AucuneLangueConnue)
{
  Langues("[Module_A]\nFichier=module.kvl\n");
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  EXPECT_EQ(fiche->CBLangues()->count(), 0);
  EXPECT_FALSE(fiche->BtnValider()->isEnabled());
  EXPECT_TRUE(fiche->BtnAnnuler()->isEnabled());
}

// Validating the language already active is not a shortcut: it is stored and announced like a new
// one.
TEST_F(ChoixLangue, LaLangueActiveEstChoisieEtEnregistreeANouveau)
{
  Langues(ConfigurationLangues(1033));
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  EXPECT_EQ(fiche->Caption(), "Choix de la langue de l'application");
  EXPECT_EQ(fiche->BtnValider()->Caption(), "&Valider");
  EXPECT_EQ(fiche->BtnAnnuler()->Caption(), "&Annuler");
  EXPECT_EQ(fiche->LabelExplication()->Caption(),
            "Choisissez la langue dans laquelle vous souhaitez exécuter " + FInformation->NomApplication());
  // The height follows the explanation's.
  const TKVLabel* l = fiche->LabelExplication();
  // The two panel heights are scaled separately before being added, as rounding 29 and 28 apart
  // may differ from scaling 57 at once. At a scale of 1 they add 57 pixels to the label and its
  // margins.
  EXPECT_EQ(fiche->ClientHeight(), l->Margins().Top + l->height() + l->Margins().Bottom + ScaleToDPI(29) + ScaleToDPI(28));
  EXPECT_EQ(fiche->CBLangues()->currentText().toStdString(), Description(1033));
  ASSERT_TRUE(fiche->BtnValider()->isEnabled());
  QTest::mouseClick(fiche->BtnValider(), Qt::LeftButton);
  EXPECT_EQ(fiche->ModalResult(), mrOk);
  EXPECT_EQ(ValeurStockee(), "1033");
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_EQ(FMessages->Vus[0].Texte, Restart(Description(1033)));
  EXPECT_EQ(FMessages->Vus[0].Titre, "");
  // The genre is the same as for the failure tested further down, so only the text tells success
  // from failure.
  EXPECT_EQ(FMessages->Vus[0].Genre, GMS_Erreur);
}

// The laid-out form: the panels under the explanation, "Valider" at the right edge and
// "Annuler" to its left.
TEST_F(ChoixLangue, Disposition)
{
  Langues(ConfigurationLangues(1036));
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  fiche->show();
  // Pending events are handled first, so that the positions read below are those of the form once
  // laid out.
  QApplication::processEvents();
  const TKVLabel* l = fiche->LabelExplication();
  EXPECT_EQ(fiche->PanelBas()->y(), l->y() + l->height() + l->Margins().Bottom);
  EXPECT_EQ(fiche->PanelFermer()->y(), fiche->PanelBas()->y() + fiche->PanelBas()->height());
  EXPECT_EQ(fiche->PanelFermer()->x(), ScaleToDPI(5));
  const QWidget* v = fiche->BtnValider();
  const QWidget* a = fiche->BtnAnnuler();
  EXPECT_EQ(v->x() + v->width(), fiche->PanelFermer()->width() - ScaleToDPI(5));
  // The buttons touch: the right edge of one is the left edge of the other, with no gap.
  EXPECT_EQ(a->x() + a->width(), v->x());
  EXPECT_GT(l->height(), 0);
}

// A choice that cannot be stored is said so, not announced for the next start; the
// previous one stays.
TEST_F(ChoixLangue, RegistreInaccessibleSignaleUneErreurEtGardeLeChoixPrecedent)
{
  Langues(ConfigurationLangues(1036));
  // Puts an earlier choice in place while the registry can still be written; it is the value that
  // must survive.
  ASSERT_TRUE(EcrireValeurLocales(false, Fichiers::CheminExecutable(), 1036));
  // The registry's replacement file cannot be written: a folder stands in its place.
  fs::create_directories(TRegistreXml::CheminFichier() + ".tmp/occupe");
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  // Index 1 is 1033, different from the stored 1036, so an unwanted write would show in the final
  // check.
  fiche->CBLangues()->setCurrentIndex(1);
  QTest::mouseClick(fiche->BtnValider(), Qt::LeftButton);
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_NE(FMessages->Vus[0].Texte, Restart(Description(1033)));
  EXPECT_NE(FMessages->Vus[0].Texte.find("n'a pas pu être enregistré"), std::string::npos) << FMessages->Vus[0].Texte;
  EXPECT_EQ(FMessages->Vus[0].Genre, GMS_Erreur);
  // The form is not closed as accepted, and the same form is used for the second attempt below.
  EXPECT_NE(fiche->ModalResult(), mrOk);
  EXPECT_EQ(ValeurStockee(), "1036");
  // No registry at all: the same.
  FMessages->Vus.clear();
  // The folder has to go before a file can take its name. With a file there, no path below it can
  // be created. The earlier choice disappears with the folder, so only the message is checked
  // afterwards.
  fs::remove_all(Chemin("XDG_CONFIG_HOME"));
  Ecrire(Chemin("XDG_CONFIG_HOME"), "un fichier, pas un dossier");
  QTest::mouseClick(fiche->BtnValider(), Qt::LeftButton);
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_NE(FMessages->Vus[0].Texte.find("n'a pas pu être enregistré"), std::string::npos);
}

// Two copies of the program in two folders: each keeps its own choice, read again by its
// translation at its next start.
TEST_F(ChoixLangue, DeuxCopiesGardentChacuneLeurChoix)
{
  // Same file name, different folders: only the full path can tell the two programs apart.
  const std::vector<std::string> copies = {Chemin("ecole/consoral"), Chemin("college/consoral")};
  for (const std::string& c : copies)
  {
    fs::create_directories(fs::path(c).parent_path());
    std::error_code ec;
    fs::create_hard_link(KV_CHOIX_LANGUE_ESSAI, c, ec);
    // A hard link is not possible everywhere, for example across file systems, so a real copy
    // replaces it. A failure of that copy throws and fails the test.
    if (ec) fs::copy_file(KV_CHOIX_LANGUE_ESSAI, c);
    // Each copy has its configuration beside it, named after it: "ecole/consoral" reads
    // "ecole/consoral.lng". Both default to 1036.
    Ecrire(c + ".lng", ConfigurationLangues(1036));
    Ecrire(fs::path(c).parent_path().string() + "/module.kvl", "");
  }
  // The test process needs the same languages itself, for Description to give the expected names.
  Langues(ConfigurationLangues(1036));
  // Both copies and this test work under the same root, hence with one shared registry; that is
  // what makes a mix-up possible to detect.
  std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  // Sanitizer settings are passed on to the programs only where this process has them.
  for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
  ProcessusLances lances;
  // Waits for the program to end before returning its output, so runs never overlap and the second
  // copy writes to a registry that already holds the first one's choice. The environment is copied
  // for each run, as it is used again.
  const auto Executer = [&](std::vector<std::string> AArguments) {
    Processus p = lances.Lancer(std::move(AArguments), env, true);
    std::string sortie;
    EXPECT_EQ(ProcessusLances::Attendre(p, &sortie), 0) << sortie;
    return sortie;
  };
  EXPECT_NE(Executer({copies[0], "--valider", "1"}).find("message: " + Restart(Description(1033))), std::string::npos);
  EXPECT_NE(Executer({copies[1], "--valider", "0"}).find("message: " + Restart(Description(1036))), std::string::npos);
  // Read back from the registry's file.
  TValeursRegistre valeurs;
  ASSERT_TRUE(TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs));
  // The whole key is compared, so an overwritten, missing or additional entry fails as well as a
  // wrong value.
  EXPECT_EQ(valeurs, (TValeursRegistre{{copies[0], "1033"}, {copies[1], "1036"}}));
  // Started again without a choice to validate, the first copy selects 1033 although its
  // configuration says 1036: the stored value goes before the default. For the second copy both
  // are 1036, so its check shows that the first one's choice did not spill over.
  EXPECT_NE(Executer({copies[0]}).find("selection: " + Description(1033)), std::string::npos);
  EXPECT_NE(Executer({copies[1]}).find("selection: " + Description(1036)), std::string::npos);
}
}  // namespace choix_langue_test

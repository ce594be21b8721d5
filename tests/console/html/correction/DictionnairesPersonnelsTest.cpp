// The user's word lists on disk and their editor: the header line, case, display names,
// the preferred language, a folder without file, Cancel, and the encodings kept (a file
// without byte-order mark written as UTF-8).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/html/correction/FicheEditCustomDicts.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/html/correction/FixtureCorrection.h"

namespace
{
// The tests work on real files under the isolated user's folder: a word list is written there, an
// editor opened on it, its buttons clicked, and the file read back byte for byte.
class DictionnairesPersonnels : public CorrectionIsolee
{
protected:
  // The editor with its input box answering AReponses in turn.
  std::unique_ptr<TFormEditCustomDicts> Editeur(std::vector<std::string> AReponses = {})
  {
    std::unique_ptr<TFormEditCustomDicts> e(TKVCustomForm::Creer<TFormEditCustomDicts>());
    // The callback outlives this call, so the answers sit in shared storage that it keeps alive
    // and empties one by one. It also captures the fixture, so an editor must not outlive its
    // test.
    auto reponses = std::make_shared<std::vector<std::string>>(std::move(AReponses));
    e->SetDemandeMot([reponses, this](const std::string& ATitre, const std::string&, std::string& AValeur) {
      FTitresDemandes.push_back(ATitre);
      // With no answer left the box reports a refusal, as a cancelled one would. The title is
      // noted before that, so FTitresDemandes also counts the requests that got no answer.
      if (reponses->empty()) return false;
      AValeur = reponses->front();
      reponses->erase(reponses->begin());
      return true;
    });
    return e;
  }
  static std::vector<std::string> Mots(const TFormEditCustomDicts& AEditeur)
  {
    std::vector<std::string> r;
    // Reads the rows shown by the list widget, not the dictionary behind it; a test that cares
    // about both compares FileLines() as well.
    for (int i = 0; i < AEditeur.LBWords()->count(); ++i) r.push_back(AEditeur.LBWords()->item(i)->text().toStdString());
    return r;
  }
  std::vector<std::string> FTitresDemandes;
};

TEST_F(DictionnairesPersonnels, EnteteLIDGardeeEnPremierEtAucuneAjoutee)
{
  struct Cas
  {
    const char* Contenu;
    const char* Attendu;
    std::vector<std::string> Liste;
  };
  // A header line is kept first in the file but is not shown as a word. A file without one, even
  // an empty one, does not gain one on saving.
  for (const Cas& c : {Cas{"#LID 1036\r\nbonjour\r\n", "#LID 1036\r\nbonjour\r\nsalut\r\n", {"bonjour"}},
                       Cas{"bonjour\r\n", "bonjour\r\nsalut\r\n", {"bonjour"}},
                       Cas{"", "salut\r\n", {}}})
  {
    // Each turn rewrites the file, so the word saved by the turn before does not leak into this
    // case.
    Ecrire(FichierMots("fr-FR"), c.Contenu);
    auto e = Editeur({"  salut  "});
    EXPECT_EQ(Mots(*e), c.Liste) << c.Contenu;
    e->BtnAddClick();
    EXPECT_EQ(Mots(*e).back(), "salut") << "rogné, ajouté à la fin";
    EXPECT_TRUE(e->LBWords()->item(e->LBWords()->count() - 1)->isSelected());
    e->BtnOKClick();
    EXPECT_EQ(e->ModalResult(), mrOk);
    EXPECT_EQ(Lire(FichierMots("fr-FR")), c.Attendu) << c.Contenu;
  }
}

TEST_F(DictionnairesPersonnels, ChangementDeCasseSeuleRefuse)
{
  Ecrire(FichierMots("fr-FR"), "bonjour\r\nmerci\r\n");
  // One answer goes to each click: "BONJOUR" to the addition, then "Bonjour", "Merci" and "salut"
  // to the three modifications.
  auto e = Editeur({"BONJOUR", "Bonjour", "Merci", "salut"});
  e->BtnAddClick();
  EXPECT_EQ(Mots(*e), (std::vector<std::string>{"bonjour", "merci"})) << "déjà là, à la casse près";
  e->LBWords()->item(0)->setSelected(true);
  // The row was selected by code, so the buttons are brought up to date by hand before their state
  // is read.
  e->MettreAJourBoutons();
  EXPECT_TRUE(e->BtnMod()->isEnabled());
  e->BtnModClick();  // "Bonjour": the word itself, case aside
  e->BtnModClick();  // "Merci": another word of the list
  EXPECT_EQ(Mots(*e), (std::vector<std::string>{"bonjour", "merci"}));
  // One addition and two modifications have been refused by now, and none of them may mark the
  // dictionary as modified.
  EXPECT_FALSE(e->DictionnaireEdite()->Modified());
  e->BtnModClick();  // "salut"
  // The new word takes the row of the old one (row 0) instead of going to the end as an addition
  // does.
  EXPECT_EQ(Mots(*e), (std::vector<std::string>{"salut", "merci"}));
  EXPECT_TRUE(e->DictionnaireEdite()->Modified());
  EXPECT_EQ(FTitresDemandes.front(), "Ajouter un mot dans le dictionnaire personnalisé");
  EXPECT_EQ(FTitresDemandes.back(), "Modifier le mot du dictionnaire personnalisé");
}

TEST_F(DictionnairesPersonnels, NomsEgauxSuffixesDeLeurTagEtLanguePrefereeEnTete)
{
  // Five folders, of which three name a language. "fr-fr" and "fr-FR" are distinct folders on a
  // file system that tells case apart, and they share one display name, so each gets its tag as a
  // suffix; the English name is unique and stays bare.
  for (const char* tag : {"en-US", "fr-fr", "fr-FR", "zz-ZZ", "pas une langue"})
    std::filesystem::create_directories(GetUserDictionariesFolder() + tag);
  struct Cas
  {
    const char* Langue;
    std::vector<std::string> Noms;  // flag 1, the default one first
    const char* Combo;
  };
  // No folder matches German, so no entry is marked as the default one. The names come in the same
  // order in both cases; what differs is the "(par défaut)" added in the combo box.
  for (const Cas& c : {Cas{"en_US", {"Anglais (États-Unis)", "Français (France) (fr-FR)", "Français (France) (fr-fr)"},
                           "Anglais (États-Unis) (par défaut)"},
                       Cas{"de_DE", {"Anglais (États-Unis)", "Français (France) (fr-FR)", "Français (France) (fr-fr)"},
                           "Anglais (États-Unis)"}})
  {
    ::setenv("LANGUAGE", c.Langue, 1);
    // The preferred language comes from LANGUAGE, so the list has to be loaded after the variable
    // is set.
    TListeDictionnaires liste = LoadDictionaryList(LDL_DEFAUT_EN_TETE);
    std::vector<std::string> noms;
    for (const auto& d : liste) noms.push_back(d->UIName());
    EXPECT_EQ(noms, c.Noms) << "les dossiers qui ne nomment aucune langue sont ignorés ; " << c.Langue;
    auto e = Editeur();
    ASSERT_EQ(e->CBDictNames()->count(), 3);
    EXPECT_EQ(e->CBDictNames()->itemText(0).toStdString(), c.Combo);
    EXPECT_EQ(e->CBDictNames()->currentIndex(), 0);
  }
  // French preferred: its folders come first, whatever the case of their names.
  ::setenv("LANGUAGE", "fr_FR", 1);
  TListeDictionnaires liste = LoadDictionaryList(LDL_DEFAUT_EN_TETE);
  EXPECT_TRUE(liste[0]->Default() && liste[1]->Default());
  // English led both lists above and is now last, which shows that the preferred language outranks
  // the order of the names.
  EXPECT_EQ(liste[2]->DictLangName(), "en-US");
  EXPECT_FALSE(liste[2]->Default());
}

TEST_F(DictionnairesPersonnels, DossierSansFichierListeEtCreeALaSauvegarde)
{
  // The language's folder alone is enough for the editor to offer its dictionary; default.dic does
  // not exist yet.
  std::filesystem::create_directories(GetUserDictionariesFolder() + "fr-FR");
  auto e = Editeur({"élève"});
  ASSERT_NE(e->DictionnaireEdite(), nullptr);
  EXPECT_EQ(e->LBWords()->count(), 0);
  EXPECT_FALSE(e->LBWords()->isEnabled()) << "une liste vide est grisée";
  EXPECT_TRUE(e->BtnAdd()->isEnabled());
  // Modify and Delete need a selected word, and an empty list has none to select. Add must stay
  // enabled, or the first word could never be entered.
  EXPECT_FALSE(e->BtnMod()->isEnabled());
  EXPECT_FALSE(e->BtnDel()->isEnabled());
  e->BtnAddClick();
  e->BtnOKClick();
  // The file made by the save holds the word in UTF-8 with a CRLF ending, without header line or
  // byte-order mark.
  EXPECT_EQ(Lire(FichierMots("fr-FR")), "élève\r\n");
}

TEST_F(DictionnairesPersonnels, AnnulerNEcritRienEtSupprimerDuDernierAuPremier)
{
  Ecrire(FichierMots("fr-FR"), "un\r\ndeux\r\ntrois\r\n");
  auto e = Editeur({"quatre"});
  e->BtnAddClick();
  // Adding leaves the new word selected; without this line "quatre" would be deleted with the two
  // others.
  e->LBWords()->clearSelection();
  e->LBWords()->item(0)->setSelected(true);
  e->LBWords()->item(2)->setSelected(true);
  // The list is un, deux, trois, quatre with rows 0 and 2 selected. Removing row 0 first would
  // move "trois" to row 1, and row 2 would then be "quatre"; going from the last row to the first
  // keeps the remaining indexes valid.
  e->BtnDelClick();
  EXPECT_EQ(Mots(*e), (std::vector<std::string>{"deux", "quatre"}));
  // The dictionary in memory follows each click at once; the file is written by OK alone, which is
  // why Cancel leaves it as it was.
  EXPECT_EQ(e->DictionnaireEdite()->FileLines(), (std::vector<std::string>{"deux", "quatre"}));
  e->BtnCancel()->click();
  EXPECT_EQ(e->ModalResult(), mrCancel);
  EXPECT_EQ(Lire(FichierMots("fr-FR")), "un\r\ndeux\r\ntrois\r\n");
}

// Mended: a file without byte-order mark was written in the system's code page, and a
// letter outside it ("Ł", "ź") came back as "?". Every file keeps its letters; a marked one
// keeps its encoding.
TEST_F(DictionnairesPersonnels, LodzSurvitALaSauvegarde)
{
  // The "d" is written \x64 because a plain d after \xB3 is a hexadecimal digit and would be read
  // as part of that escape.
  const std::string lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  struct Cas
  {
    const char* Nom;
    std::string Contenu;
    std::string Attendu;
  };
  // The lengths are given because UTF-16 text holds zero bytes, at which a C string would stop: 2
  // bytes of mark, then 12 for six units (four letters, CR, LF).
  const std::string utf16le = std::string("\xFF\xFE", 2) + std::string("\x41\x01\xF3\x00\x64\x00\x7A\x01\r\0\n\0", 12);
  for (const Cas& c :
       {Cas{"sans marque", lodz + "\r\n", lodz + "\r\nmot\r\n"},
        Cas{"UTF-8 marqué", "\xEF\xBB\xBF" + lodz + "\r\n", "\xEF\xBB\xBF" + lodz + "\r\nmot\r\n"},
        Cas{"UTF-16 petit-boutien", utf16le, utf16le + std::string("m\0o\0t\0\r\0\n\0", 10)},
        Cas{"Windows-1252 sans marque", "caf\xE9\r\n", "caf\xC3\xA9\r\nmot\r\n"}})
  {
    Ecrire(FichierMots("pl-PL"), c.Contenu);
    auto e = Editeur({"mot"});
    ASSERT_NE(e->DictionnaireEdite(), nullptr) << c.Nom;
    e->BtnAddClick();
    e->BtnOKClick();
    EXPECT_EQ(Lire(FichierMots("pl-PL")), c.Attendu) << c.Nom;
  }
}

TEST_F(DictionnairesPersonnels, SansDossierLeMessageEtUnEditeurVide)
{
  // Hides the fixture header's type of the same name within this test, and notes the texts without
  // their options.
  struct TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
  {
    TMessagesNotes() : TObjetInterfacable(true) {}
    std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t,
                                 void*, bool, bool, std::uint8_t, std::uint8_t) override
    {
      Messages.push_back(AMessage);
      return RMS_Oui;
    }
    std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                          std::uint16_t, bool, std::uint8_t, std::uint8_t) override
    {
      return 0;
    }
    std::int32_t GenreGestionnaire() override { return 1; }
    std::vector<std::string> Messages;
  };
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  // The stack must be registered before the editor is made, so that a message raised from its
  // creation on reaches the notes.
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  auto notes = NouveauRef<TMessagesNotes>();
  pile->Empiler(notes.get());
  {
    // The inner block destroys the editor while the message stack is still registered.
    auto e = Editeur({"mot"});
    EXPECT_EQ(e->CBDictNames()->count(), 0);
    e->BtnAddClick();
    // The answer "mot" is ready, yet no title was noted: without a dictionary, Add returns before
    // asking for a word.
    EXPECT_TRUE(FTitresDemandes.empty()) << "rien à éditer";
    EXPECT_FALSE(e->BtnAdd()->isEnabled());
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  // Compares the whole list, so the message must have been given exactly once for the creation and
  // the click together.
  EXPECT_EQ(notes->Messages, (std::vector<std::string>{
                               "Le répertoire contenant les dictionnaires du système n'a pas été trouvé"}));
  EXPECT_TRUE(LoadDictionaryList(LDL_DEFAUT_EN_TETE | LDL_LIRE_MOTS).empty());
  std::string chemin;
  // Starts from no folder at all: the call makes both levels and gives back the path through its
  // second argument. The content read there is empty, without header line.
  EXPECT_TRUE(PrepareDictionaryFile("fr-FR", chemin)) << "le dossier des dictionnaires fait avec celui de la langue";
  EXPECT_EQ(chemin, FichierMots("fr-FR"));
  EXPECT_EQ(Lire(chemin), "");
}
}  // namespace

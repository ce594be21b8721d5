/*
 * Reads library options from XML into the global OptionsLibrairies record, writes them back to
 * nodes, and checks what becomes of a file that cannot be accepted. The fixture supplies a command
 * line with a parameter and restores the record after a test, since tests share that global. A
 * scripted message handler answers the question asked before reading, and a recording journal
 * keeps the lines written when a file is set aside. Both are registered in a singleton dictionary,
 * so the tests that add one remove it at their end.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <iterator>

#include "EnvironnementIsole.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// Stands in for the user: it gives a fixed answer and keeps the text of the question. A test
// pushes it on a TPileGestionMessageSimple and registers that pile, which is how FromFile's
// question reaches it.
class TReponse : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TReponse, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  explicit TReponse(std::int32_t R) : TObjetInterfacable(true), FReponse(R) {}
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string&, std::uint8_t, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    FMessages.push_back(M);
    return FReponse;
  }
  // Answers 0 and records nothing, so a question sent by this path would not show in FMessages.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  // Changed directly by a test between two reads, to turn a refusal into an acceptance with the
  // same handler.
  std::int32_t FReponse;
  std::vector<std::string> FMessages;
};
KV_CLASSE_IMPL(TReponse)

class OptionsWrapper : public EnvironnementIsoleLigneDeCommande
{
protected:
  // The extra "-svc" matters: with the program path alone, FromFile asks before it reads, and
  // these tests have no handler to answer by default.
  void SetUp() override
  {
    EnvironnementIsoleLigneDeCommande::SetUp();
    Parametres({"/opt/ponteral", "-svc"});
  }
  // The record is restored before the base class tears down, so that values read by one test do
  // not become the starting values of the next.
  void TearDown() override
  {
    OptionsLibrairies = OptionsLibrairiesDefaut;
    EnvironnementIsoleLigneDeCommande::TearDown();
  }
  // Wraps the given properties in an Options root. The path is the same at each call, so a second
  // call within a test reuses the file name of the first.
  std::string Fichier(const std::string& ACorps)
  {
    const std::string f = Chemin("Options Librairies.xml");
    Ecrire(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options>" + ACorps + "</Options>");
    return f;
  }
};
}  // namespace

TEST_F(OptionsWrapper, LectureDUnFichierDeGroupe)
{
  TOptionsWrapperLibrairies w;
  EXPECT_EQ(w.NomOptions(), "Options Librairies");
  // Covers the value forms in one read: "-1" gives true, the integer 2 becomes the enumerated
  // cDecalageFixe, and the unknown "inconnue" does not make the read fail.
  ASSERT_TRUE(w.FromFile(Fichier("<Boolean nom=\"debug\" val=\"-1\"/>"
                                 "<Proprietes nom=\"xi\"><Integer nom=\"decalagenumeros\" val=\"2\"/>"
                                 "<Integer nom=\"SeuilSuppressionMultiple\" val=\"7\"/></Proprietes>"
                                 "<Integer nom=\"inconnue\" val=\"1\"/>")));
  EXPECT_TRUE(OptionsLibrairies.debug);
  EXPECT_EQ(OptionsLibrairies.xi.decalagenumeros, cDecalageFixe);
  EXPECT_EQ(OptionsLibrairies.xi.SeuilSuppressionMultiple, 7);
  // Options absent from the file keep their values.
  EXPECT_TRUE(OptionsLibrairies.xi.IgnoreCheckCurrent);
  // A missing file is an ordinary false, not an exception.
  EXPECT_FALSE(w.FromFile(Chemin("absent.xml")));
}

TEST_F(OptionsWrapper, FormeXmlDesOptions)
{
  OptionsLibrairies.xi.decalagenumeros = cDecalageAleatoire;
  TOptionsWrapperLibrairies w;
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Options");
  w.ToXmlNode(d->DocumentElement());
  const std::string t = TXMLUtils::DocumentEnChaine(d.get(), false);
  // A nested record becomes a Proprietes element holding its own options, and false is written as
  // "0".
  EXPECT_NE(t.find("<Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"0\"/>"), std::string::npos) << t;
  EXPECT_NE(t.find("<Integer nom=\"decalagenumeros\" val=\"1\"/>"), std::string::npos) << t;
  const TAutreInfo* info = w.AutreInfo("xi.decalagenumeros");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->NomType, "TypeOptionDecalage");
  // The names follow the stored numbers from 0: "cDecalageAleatoire" at index 1 matches the
  // val="1" found in the text above.
  EXPECT_EQ(info->NomsValeurs, (std::vector<std::string>{"cDecalageAucun", "cDecalageAleatoire", "cDecalageFixe"}));
  EXPECT_GT(w.NombreOptions(), 30);
  // Back from a node into the live record.
  OptionsLibrairies = OptionsLibrairiesDefaut;
  w.FromXMLNode(d->DocumentElement());
  EXPECT_EQ(OptionsLibrairies.xi.decalagenumeros, cDecalageAleatoire);
}

TEST_F(OptionsWrapper, FichiersIncorrects)
{
  // Both bodies start with a valid debug option so that the failure comes after something has been
  // applied. In the second, 9 lies outside the three values 0 to 2 of decalagenumeros.
  struct Cas
  {
    const char* nom;
    std::string corps;
    bool supprime;
  } cas[] = {
      {"type incorrect après une option valide",
       "<Boolean nom=\"debug\" val=\"-1\"/><Proprietes nom=\"xi\"><String nom=\"SeuilSuppressionMultiple\">x</String></Proprietes>",
       true},
      {"énumération hors bornes", "<Boolean nom=\"debug\" val=\"-1\"/><Proprietes nom=\"xi\"><Integer nom=\"decalagenumeros\" val=\"9\"/></Proprietes>", true},
  };
  for (const auto& c : cas)
  {
    // Back to defaults for each case, so that debug can be true only through this case's file.
    OptionsLibrairies = OptionsLibrairiesDefaut;
    TOptionsWrapperLibrairies w;
    const std::string f = Fichier(c.corps);
    // A false result does not mean an untouched record: options are applied as they are met and
    // are not rolled back when a later one fails.
    EXPECT_FALSE(w.FromFile(f)) << c.nom;
    EXPECT_EQ(std::filesystem::exists(f), !c.supprime) << c.nom;
    EXPECT_TRUE(OptionsLibrairies.debug) << c.nom;  // set before the failing one
  }
  // Not XML at all: deleted, nothing changes.
  OptionsLibrairies = OptionsLibrairiesDefaut;
  TOptionsWrapperLibrairies w;
  const std::string f = Chemin("casse.xml");
  Ecrire(f, "<Options><Boolean");
  // The group's own file is not the one read: it stays.
  const std::string propre = w.FichierSauvegarde();
  // The folder of the group's own file may not exist yet, and writing the file needs it.
  std::filesystem::create_directories(std::filesystem::path(propre).parent_path());
  Ecrire(propre, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options/>");
  EXPECT_FALSE(w.FromFile(f));
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_TRUE(std::filesystem::exists(propre));
  std::filesystem::remove(propre);
  // An element that is no property form raises and the file stays.
  Ecrire(f, "<Options><Float nom=\"debug\" val=\"1\"/></Options>");
  // Contrast with a bad value, which gives false and removes the file: an unknown element kind
  // raises, and the caller must be ready to catch it.
  EXPECT_THROW(w.FromFile(f), Exception);
  EXPECT_TRUE(std::filesystem::exists(f));
}

TEST_F(OptionsWrapper, SansParametreLaLectureEstDemandee)
{
  // Only the program path is left, which is the condition for the question.
  Parametres({"/opt/ponteral"});
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  auto non = NouveauRef<TReponse>(7);
  pile->Empiler(non.get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  TOptionsWrapperLibrairies w;
  // The answer 7 refuses the reading: the result is false and the record keeps its value.
  EXPECT_FALSE(w.FromFile(Fichier("<Boolean nom=\"debug\" val=\"-1\"/>")));
  EXPECT_FALSE(OptionsLibrairies.debug);
  // Fatal if it fails, because the next line indexes the first message.
  ASSERT_EQ(non->FMessages.size(), 1u);
  EXPECT_EQ(non->FMessages[0].rfind("Voulez-vous lire le fichier xml (TOptionsWrapperLibrairies) d'options", 0), 0u);
  // With 6 the same request is accepted and the option is applied.
  non->FReponse = 6;
  EXPECT_TRUE(w.FromFile(Fichier("<Boolean nom=\"debug\" val=\"-1\"/>")));
  EXPECT_TRUE(OptionsLibrairies.debug);
  // The dictionary outlives the test; a pile left there would go on answering the questions of
  // later tests.
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

namespace
{
// Keeps both kinds of entry in one list, as "context : text", so a test can look for a path
// without depending on which method was called.
class TJournalEssai : public TObjetInterfacable, public virtual IJournalException
{
  KV_CLASSE(TJournalEssai, TObjetInterfacable)
  KV_INTERFACES(IJournalException)
  TJournalEssai() : TObjetInterfacable(true) {}
  void EnregistrerException(const std::exception& AException, const std::string& AContexte) override
  {
    FLignes.push_back(AContexte + " : " + AException.what());
  }
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override
  {
    FLignes.push_back(AContexte + " : " + AMessage);
  }
  std::vector<std::string> FLignes;
};
KV_CLASSE_IMPL(TJournalEssai)
}  // namespace

// A file that cannot be read is not lost: it goes aside under ".corrompu" and the journal
// names where.
TEST_F(OptionsWrapper, FichierIllisibleMisDeCoteEtJournalise)
{
  struct
  {
    const char* Nom;
    std::string Contenu;
  } cas[] = {{"pas du XML", "<Options><Boolean"},
             {"type incorrect", "<?xml version=\"1.0\"?><Options><Proprietes nom=\"xi\"><String "
                                "nom=\"SeuilSuppressionMultiple\">x</String></Proprietes></Options>"}};
  auto journal = NouveauRef<TJournalEssai>();
  TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID, TRef<IInterface>(journal.get()));
  for (const auto& c : cas)
  {
    journal->FLignes.clear();
    TOptionsWrapperLibrairies w;
    const std::string f = Chemin("Options Librairies.xml");
    const std::string cote = Chemin("Options Librairies.corrompu.xml");
    // The suffix goes before the extension, so the copy is still named as an .xml file.
    EXPECT_EQ(TOptionsWrapper::FichierMisDeCote(f), cote);
    // An older copy is put in place first: comparing the contents below then proves that the new
    // damaged file replaces it.
    Ecrire(cote, "ancienne copie");
    Ecrire(f, c.Contenu);
    EXPECT_FALSE(w.FromFile(f)) << c.Nom;
    EXPECT_FALSE(std::filesystem::exists(f)) << c.Nom;
    std::ifstream lu(cote);
    // Stream buffer iterators take the characters as they are, white space included, so the
    // comparison covers the whole content.
    const std::string contenu((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contenu, c.Contenu) << c.Nom;
    ASSERT_EQ(journal->FLignes.size(), 1u) << c.Nom;
    EXPECT_NE(journal->FLignes[0].find(cote), std::string::npos) << journal->FLignes[0];
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);
}

// A program that reads its options always (the console) asks nothing without parameters.
TEST_F(OptionsWrapper, LectureSansQuestion)
{
  Parametres({"/opt/consoral"});
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  // A handler that would refuse: if the question were asked after all, the read would fail and the
  // message would be recorded.
  auto non = NouveauRef<TReponse>(7);
  pile->Empiler(non.get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  TOptionsWrapper::DefinirLectureSansQuestion(true);
  TOptionsWrapperLibrairies w;
  EXPECT_TRUE(w.FromFile(Fichier("<Boolean nom=\"debug\" val=\"-1\"/>")));
  // The setting belongs to the class, not to w. It is put back so that a test expecting the
  // question still gets it, whatever order the tests run in.
  TOptionsWrapper::DefinirLectureSansQuestion(false);
  EXPECT_TRUE(OptionsLibrairies.debug);
  EXPECT_TRUE(non->FMessages.empty());
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

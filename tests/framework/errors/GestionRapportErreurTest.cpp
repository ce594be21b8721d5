/*
 * Checks how exceptions become error reports: which are journalled, which are posted, and how
 * repeats are counted. Fakes stand in for the journal, the stored policy and the provider of extra
 * information, and a derived service records posts as text instead of sending them. Its clock
 * reads a variable of the test, so an hour passes by assignment. Two tests drive that derived
 * service; the others exercise the real service, the policy kept in a settings file and the
 * address settings, with files under /tmp. Tests that change the global options save them first
 * and restore them at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/errors/GestionRapportErreur.h"

namespace
{
using TJ = std::vector<std::string>;

// Keeps each event as one line of text, so that a test can compare the whole journal with a list
// of strings. The remaining methods do nothing or return an empty value, except
// MarquerDonneeSensible, which hands its text back unmarked.
class TJournalEssai : public TObjetInterfacable, public virtual IAdminJournalEvenement
{
  KV_CLASSE(TJournalEssai, TObjetInterfacable)
  KV_INTERFACES(IAdminJournalEvenement)
  TJournalEssai() : TObjetInterfacable(true) {}
  void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                        const std::string& AMessage) override
  {
    // Only the first category is kept, and at(0) throws on an empty list. Category "TRACE", status
    // 2 and message "EErreurEssaiA - un - " give "TRACE 2 EErreurEssaiA - un - ".
    Lignes.push_back(ACategories.at(0) + " " + std::to_string(AStatut) + " " + AMessage);
  }
  void AjouterEvenementJournal(const std::vector<std::string>&, std::int32_t, IEvenementJournal*) override {}
  void SetOffuscateur(IOffuscateur*) override {}
  void SetExtracteur(IExtracteurJournalEvenement*) override {}
  std::string GetNomFichier() override { return {}; }
  std::string GetJournalXML(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string GetExtraction(const std::vector<TypeChampDescripteur>&) override { return {}; }
  IDOMNode GetNoeudJournal(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string MarquerDonneeSensible(const std::string& ATexte) override { return ATexte; }
  TJ Lignes;
};
KV_CLASSE_IMPL(TJournalEssai)

// nullopt: the element is missing; "raise": the attribute cannot be read.
class TPolitiqueEssai : public TObjetInterfacable, public virtual IStockagePolitiqueRapportErreur
{
  KV_CLASSE(TPolitiqueEssai, TObjetInterfacable)
  KV_INTERFACES(IStockagePolitiqueRapportErreur)
  TPolitiqueEssai() : TObjetInterfacable(true) {}
  bool LireActiveAuto() override
  {
    // Tested before the value, so an unreadable policy raises even when ActiveAuto is set.
    if (Illisible) throw EConvertError("'peut-être' n'est pas une valeur booléenne correcte");
    // A missing element reads as false: without a stored choice nothing is posted.
    return ActiveAuto.value_or(false);
  }
  void EcrireActiveAuto(bool A) override { ActiveAuto = A; }
  std::optional<bool> ActiveAuto;
  bool Illisible = false;
};
KV_CLASSE_IMPL(TPolitiqueEssai)

class TFournisseurEssai : public TObjetInterfacable, public virtual IFournisseurInformationsRapportErreur
{
  KV_CLASSE(TFournisseurEssai, TObjetInterfacable)
  KV_INTERFACES(IFournisseurInformationsRapportErreur)
  explicit TFournisseurEssai(std::string AEcran, bool ALeve = false)
      : TObjetInterfacable(true), FEcran(std::move(AEcran)), FLeve(ALeve)
  {
  }
  void AjouterInformations(TypeInformationsRapportErreur& AInformations) override
  {
    // Raises before the map is touched, so a failing provider adds nothing to it.
    if (FLeve) throw Exception("fournisseur en panne");
    // This entry comes back as the fourth field of the recorded posts.
    AInformations["AffichageCourant"] = FEcran;
  }

private:
  std::string FEcran;
  bool FLeve;
};
KV_CLASSE_IMPL(TFournisseurEssai)

KV_EXCEPTION_SIMPLE(EErreurEssaiA, Exception)
KV_EXCEPTION_SIMPLE(EErreurEssaiB, Exception)
KV_EXCEPTION_SIMPLE(EErreurEssaiIgnoree, Exception)
KV_EXCEPTION_SIMPLE(EErreurEssaiSansRapport, Exception)
KV_CLASSE_IMPL(EErreurEssaiA)
KV_CLASSE_IMPL(EErreurEssaiB)
KV_CLASSE_IMPL(EErreurEssaiIgnoree)
KV_CLASSE_IMPL(EErreurEssaiSansRapport)

// 15 January 2026 at 10:00:00, local time.
constexpr double T0 = 46037.0 + 10.0 / 24.0;
// Dates count in days, so a minute is 1/1440 of one.
constexpr double MINUTE = 1.0 / 1440.0;

// The service under test with its sending replaced by a list, so the rules on repeats and policy
// run for real without a network.
class TGestionEssai : public TGestionRapportErreurService
{
public:
  // The first class list holds what is ignored altogether, the second what is journalled but not
  // reported. The clock captures the pointer, not the number: a write to the variable moves the
  // time, and the variable must outlive the service.
  TGestionEssai(IAdminJournalEvenement* AJournal, IStockagePolitiqueRapportErreur* APolitique, double* AMaintenant)
      : TGestionRapportErreurService(nullptr, nullptr, {EErreurEssaiIgnoree::ClasseStatique()},
                                     {EErreurEssaiSansRapport::ClasseStatique()}, nullptr, AJournal, APolitique,
                                     [AMaintenant] { return TDateTime(*AMaintenant); })
  {
  }
  TJ Postes;

protected:
  bool Poster(const TypeIdentificationRapportErreur&, const TypeContenuRapportErreur& C) override
  {
    // One post reads class, cause, comment, display, minutes since T0: "EErreurEssaiA|panne
    // A||Accueil|0" is a first report with an empty comment. Rounding to whole minutes absorbs the
    // small error of day fractions held in a double.
    Postes.push_back(C.ClassName + "|" + C.CauseTechnique + "|" + C.Commentaire + "|" + C.AffichageCourant + "|" +
                     std::to_string(std::lround((static_cast<double>(C.Date) - T0) / MINUTE)));
    return true;
  }
};

// One or more raises of the same error at one instant of the fake clock: {0.2, 'A', 3} is three
// errors A, all 12 seconds after T0.
struct TEtape
{
  double Minutes;  // since T0
  char Erreur;     // 'A', 'B', 'i' (ignored), 's' (without report)
  int Fois = 1;
};
}  // namespace

TEST(GestionRapportErreur, RepeatsAndPolicyOnAFakeClock)
{
  const std::string phrase = "Cette erreur est apparue ";
  struct TCas
  {
    const char* Nom;
    std::optional<bool> ActiveAuto;
    std::vector<TEtape> Etapes;
    TJ Postes;
    // Expected count for the journal and for standard output alike: one line for each raise of a
    // class that is not ignored, posted or not.
    std::size_t LignesJournal;
  };
  // In the second case the error at minute 0 is posted, those at 5, 10 and 10 are counted, and the
  // one at 60 is posted with itself included: 4 times since 10:05, the time of the first counted
  // repeat, not of the first report. With B after A, the pending count of A goes out first,
  // without the B, so 3 stays 3. A count of one gives no phrase.
  const TCas cas[] = {
      {"four times within a minute: the first reported, three counted", true, {{0, 'A'}, {0.2, 'A', 3}},
       {"EErreurEssaiA|panne A||Accueil|0"}, 4},
      {"again 60 minutes after the last report, after n counted", true,
       {{0, 'A'}, {5, 'A'}, {10, 'A', 2}, {60, 'A'}},
       {"EErreurEssaiA|panne A||Accueil|0", "EErreurEssaiA|panne A|" + phrase + "4 fois depuis le 15/01/2026 à 10:05:00|Accueil|60"}, 5},
      {"59 minutes are not an hour", true, {{0, 'A'}, {59.9, 'A'}}, {"EErreurEssaiA|panne A||Accueil|0"}, 2},
      {"after 1000 counted repeats the next one at once", true, {{0, 'A'}, {1, 'A', 1000}, {2, 'A'}},
       {"EErreurEssaiA|panne A||Accueil|0", "EErreurEssaiA|panne A|" + phrase + "1001 fois depuis le 15/01/2026 à 10:01:00|Accueil|2"},
       1002},
      {"A counted three times, then B", true, {{0, 'A'}, {1, 'A', 3}, {3, 'B'}},
       {"EErreurEssaiA|panne A||Accueil|0", "EErreurEssaiA|panne A|" + phrase + "3 fois depuis le 15/01/2026 à 10:01:00|Accueil|3",
        "EErreurEssaiB|panne B||Accueil|3"},
       5},
      {"one pending repeat has no comment", true, {{0, 'A'}, {1, 'A'}, {2, 'B'}},
       {"EErreurEssaiA|panne A||Accueil|0", "EErreurEssaiA|panne A||Accueil|2", "EErreurEssaiB|panne B||Accueil|2"}, 3},
      {"ActiveAuto false: journalled, never posted", false, {{0, 'A'}, {1, 'B'}}, {}, 2},
      {"ActiveAuto missing: journalled, never posted", std::nullopt, {{0, 'A'}}, {}, 1},
      {"an ignored class leaves no trace", true, {{0, 'i'}}, {}, 0},
      {"a class without report is only journalled", true, {{0, 's'}, {1, 'A'}}, {"EErreurEssaiA|panne A||Accueil|1"}, 2},
  };
  for (const TCas& c : cas)
  {
    // Declared before the service that reads it through a pointer, so it is destroyed after it.
    double maintenant = T0;
    TRef<TJournalEssai> journal(NouveauRef<TJournalEssai>());
    TRef<TPolitiqueEssai> politique(NouveauRef<TPolitiqueEssai>());
    politique->ActiveAuto = c.ActiveAuto;
    // Creating the service is also what installs it as the program's exception handler: the raises
    // below reach it through GererExceptionApplication, without naming it.
    TRef<TGestionEssai> g(NouveauRef<TGestionEssai>(journal.get(), politique.get(), &maintenant));
    TRef<IFournisseurInformationsRapportErreur> f(NouveauRef<TFournisseurEssai>("Accueil"));
    g->AjouterFournisseur(f.get());
    std::size_t lignesSortie = 0;
    for (const TEtape& e : c.Etapes)
      for (int i = 0; i < e.Fois; ++i)
      {
        // The clock is set before the raise, since the date of the report and the hour between
        // reports are both taken from it.
        maintenant = T0 + e.Minutes * MINUTE;
        // Output is captured for each raise separately, so that non-empty captures can be counted
        // as handled errors.
        testing::internal::CaptureStdout();
        try
        {
          // Real throws caught by reference to the base class: the handler must find the derived
          // class by itself, as the class name and the two class lists depend on it.
          switch (e.Erreur)
          {
            case 'A': throw EErreurEssaiA("panne A");
            case 'B': throw EErreurEssaiB("panne B");
            case 'i': throw EErreurEssaiIgnoree("ignorée");
            default: throw EErreurEssaiSansRapport("sans rapport");
          }
        }
        catch (const Exception& x)
        {
          // Through the program's handler, as the services and the loop hand them.
          GererExceptionApplication(nullptr, x, "essai");
        }
        const std::string sortie = testing::internal::GetCapturedStdout();
        // An ignored class prints nothing, and so adds nothing to the count.
        if (!sortie.empty())
        {
          ++lignesSortie;
          // rfind with position 0 can match only at the start, which makes it a "starts with"
          // test.
          EXPECT_EQ(sortie.rfind("EXCEPTION : EErreurEssai", 0), 0u) << sortie;
        }
      }
    EXPECT_EQ(g->Postes, c.Postes) << c.Nom;
    EXPECT_EQ(journal->Lignes.size(), c.LignesJournal) << c.Nom;
    EXPECT_EQ(lignesSortie, c.LignesJournal) << c.Nom;
    if (!journal->Lignes.empty())
    {
      EXPECT_EQ(journal->Lignes[0].rfind("TRACE 2 EErreurEssai", 0), 0u) << journal->Lignes[0];
    }
    // Drops the test's reference so that the service is destroyed here. A handler still installed
    // would be met by the next case, or by another test of the same program.
    g = nullptr;
    EXPECT_FALSE(ExisteGestionnaireExceptionApplication()) << "the handler leaves with the object";
  }
}

TEST(GestionRapportErreur, FailuresNeverEscape)
{
  double maintenant = T0;
  TRef<TJournalEssai> journal(NouveauRef<TJournalEssai>());
  TRef<TPolitiqueEssai> politique(NouveauRef<TPolitiqueEssai>());
  // With the policy unreadable, the first error is journalled but not posted.
  politique->Illisible = true;
  TRef<TGestionEssai> g(NouveauRef<TGestionEssai>(journal.get(), politique.get(), &maintenant));
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(g->GererException(nullptr, EErreurEssaiA("panne A")));
  politique->Illisible = false;
  politique->ActiveAuto = true;
  // A provider that raises stops the others and that report; the error counts as reported.
  TRef<IFournisseurInformationsRapportErreur> panne(NouveauRef<TFournisseurEssai>("", true));
  g->AjouterFournisseur(panne.get());
  EXPECT_NO_THROW(g->GererException(nullptr, EErreurEssaiB("panne B")));
  g->SupprimerFournisseur(panne.get());
  // Posted because it differs from the B before it. B leaves no pending repeat to send first, so
  // this is the only post, and its display is empty as no provider remains.
  EXPECT_NO_THROW(g->GererException(nullptr, EErreurEssaiA("panne A")));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g->Postes, (TJ{"EErreurEssaiA|panne A|||0"}));
  // One line for each of the three errors: neither the unreadable policy nor the failing provider
  // adds or removes one.
  EXPECT_EQ(journal->Lignes.size(), 3u);
}

TEST(GestionRapportErreur, HttpAddressSendsNothingAndIsJournalledOnce)
{
  // The options are global to the program; the copy is put back at the end so that other tests
  // find them unchanged.
  const auto avant = OptionsCommunProduits.RapportErreurTest;
  OptionsCommunProduits.RapportErreurTest.urlactive = true;
  OptionsCommunProduits.RapportErreurTest.url = "http://127.0.0.1:9/rapport-erreur.php";
  TRef<TJournalEssai> journal(NouveauRef<TJournalEssai>());
  TRef<TPolitiqueEssai> politique(NouveauRef<TPolitiqueEssai>());
  politique->ActiveAuto = true;
  // The real service, sending included. The empty vectors are spelled out because a bare {} has no
  // type that a template such as NouveauRef could deduce.
  TRef<TGestionRapportErreurService> g(NouveauRef<TGestionRapportErreurService>(
      nullptr, nullptr, std::vector<TClass>{}, std::vector<TClass>{}, nullptr, journal.get(), politique.get()));
  testing::internal::CaptureStdout();
  g->GererException(nullptr, EErreurEssaiA("un"));
  // A different class, so it would be reported in its turn. It is journalled, but the refusal of
  // the address is not repeated: three lines for two errors.
  g->GererException(nullptr, EErreurEssaiB("deux"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(journal->Lignes,
            (TJ{"TRACE 2 EErreurEssaiA - un - ",
                "TRACE 1 Rapports d'erreur non envoyés : l'adresse http://127.0.0.1:9/rapport-erreur.php n'est pas une adresse https://",
                "TRACE 2 EErreurEssaiB - deux - "}));
  OptionsCommunProduits.RapportErreurTest = avant;
}

TEST(GestionRapportErreur, PolicyStoredInTheSettingsFile)
{
  // The process number keeps two test programs running at once from sharing a directory.
  const std::string dossier = "/tmp/kv-politique-" + std::to_string(getpid());
  std::filesystem::create_directories(dossier);
  const std::string f = dossier + "/ponteral.xcfg";
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  TRef<TStockagePolitiqueRapportErreur> s(NouveauRef<TStockagePolitiqueRapportErreur>(p.get(), f));
  EXPECT_FALSE(s->LireActiveAuto()) << "no element";
  s->EcrireActiveAuto(true);
  EXPECT_TRUE(s->LireActiveAuto());
  // Read through a separate stream, which shows that EcrireActiveAuto reached the disk and not
  // only the document in memory.
  std::ifstream lu(f);
  // The extra parentheses round the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string texte((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
  EXPECT_NE(texte.find("<TypeParamRapportErreur ActiveAuto=\"True\""), std::string::npos) << texte;

  // An unsaved change of the document survives reads while the file stays as it was.
  TXMLUtils::AjouterNoeudTexte(p->GetNodeRoot(), "NonSauve", "x");
  // A reload at this point would drop the node just added, since it was never written to the file.
  EXPECT_TRUE(s->LireActiveAuto());
  EXPECT_TRUE(p->GetNodeRoot().child("NonSauve"));

  struct TCas
  {
    const char* Valeur;
    int Attendu;  // -1: raises
  };
  // Case does not matter, and a number is true when it is not zero, so "-1" reads as true. Other
  // text raises instead of passing for false.
  const TCas cas[] = {{"false", 0}, {"TRUE", 1}, {"1", 1}, {"0", 0}, {"-1", 1}, {"peut-être", -1}};
  int n = 0;
  for (const TCas& c : cas)
  {
    // Another writer changes the file: the next read sees it.
    auto autre = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    // Works because EcrireActiveAuto has already written the attribute: set_value on a missing one
    // changes nothing.
    autre->GetNodeRoot().child("TypeParamRapportErreur").attribute("ActiveAuto").set_value(c.Valeur);
    ASSERT_TRUE(autre->EcrireFichier());
    // Make sure the modification time moves even on a coarse clock.
    const auto t = std::filesystem::last_write_time(f) + std::chrono::seconds(++n);
    std::filesystem::last_write_time(f, t);
    if (c.Attendu < 0)
      EXPECT_THROW(s->LireActiveAuto(), EConvertError) << c.Valeur;
    else
      EXPECT_EQ(s->LireActiveAuto(), c.Attendu == 1) << c.Valeur;
  }
  std::filesystem::remove_all(dossier);
}

// The built-in address and the maker's host are settings of the product's file; whatever
// they give, only an "https://" address is posted to.
TEST(GestionRapportErreur, BuiltInAddressAndHostAreSettings)
{
  const std::string dossier = "/tmp/kv-adresse-rapport-" + std::to_string(getpid());
  std::filesystem::create_directories(dossier);
  struct TCas
  {
    const char* Noeud;  // nullptr: no node
    const char* Attendu;
  };
  const TCas cas[] = {
      {nullptr, "https://www.kovalin.fr/rapport-erreur.php"},
      {"", "https://www.kovalin.fr/rapport-erreur.php"},
      {"<HOTE>rapports.exemple.fr</HOTE>", "https://rapports.exemple.fr/rapport-erreur.php"},
      {"<HOTE>rapports.exemple.fr:8443</HOTE><ADRESSE></ADRESSE>", "https://rapports.exemple.fr:8443/rapport-erreur.php"},
      {"<HOTE>ignore.exemple.fr</HOTE><ADRESSE>https://a.exemple.fr/r</ADRESSE>", "https://a.exemple.fr/r"},
      {"<ADRESSE>http://a.exemple.fr/r</ADRESSE>", "http://a.exemple.fr/r"},
  };
  EXPECT_EQ(LireAdresseRapportErreur(nullptr), ADRESSE_RAPPORT_ERREUR_DEFAUT);
  int n = 0;
  for (const TCas& c : cas)
  {
    const std::string f = dossier + "/config" + std::to_string(++n) + ".xcfg";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded below.
    std::ofstream(f) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT>"
                     << (c.Noeud ? std::string("<RAPPORTSERREUR>") + c.Noeud + "</RAPPORTSERREUR>" : std::string())
                     << "</ROOT>";
    auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    EXPECT_EQ(LireAdresseRapportErreur(p.get()), c.Attendu) << (c.Noeud ? c.Noeud : "(none)");
  }
  std::filesystem::remove_all(dossier);

  // The handler posts to the address given, and refuses one that is not "https://".
  const auto avant = OptionsCommunProduits.RapportErreurTest;
  // An active test address would take the place of the built-in one.
  OptionsCommunProduits.RapportErreurTest.urlactive = false;
  TRef<TJournalEssai> journal(NouveauRef<TJournalEssai>());
  TRef<TPolitiqueEssai> politique(NouveauRef<TPolitiqueEssai>());
  politique->ActiveAuto = true;
  TRef<TGestionRapportErreurService> g(NouveauRef<TGestionRapportErreurService>(
      nullptr, nullptr, std::vector<TClass>{}, std::vector<TClass>{}, nullptr, journal.get(), politique.get()));
  EXPECT_EQ(g->AdresseIntegree(), ADRESSE_RAPPORT_ERREUR_DEFAUT);
  // Changed after construction: the next error already uses the new address.
  g->DefinirAdresseIntegree("http://a.exemple.fr/r");
  testing::internal::CaptureStdout();
  g->GererException(nullptr, EErreurEssaiA("un"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(journal->Lignes,
            (TJ{"TRACE 2 EErreurEssaiA - un - ",
                "TRACE 1 Rapports d'erreur non envoyés : l'adresse http://a.exemple.fr/r n'est pas une adresse https://"}));
  OptionsCommunProduits.RapportErreurTest = avant;
}

/*
 * Checks the printer, PDF and postal targets, first through their static helpers and then by
 * running whole reports of test pages. The results are read back from outside the program, with
 * pdfinfo, qpdf, pdftotext and pdftoppm on the documents and XPath on the letters.
 * TMessagesEnPlace stands in for the message boxes: it notes their texts and gives the answer that
 * lets a run go on or stops it. The switch that disables printing is shared by the whole process,
 * so the PDF and postal fixtures set it and put it back, while the printer fixture clears it and
 * selects its own queue on a private print service.
 */
#include <gtest/gtest.h>

#include <QPageSize>
#include <QRegularExpression>
#include <QTransform>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/reports/ImpressionCible.h"
#include "tests/console/reports/CibleEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_cible_test
{
std::string CibleTest_Sortie(const std::string& ACommande)
{
  std::string r;
  FILE* f = ::popen((ACommande + " 2>&1").c_str(), "r");
  if (f == nullptr) return r;
  char tampon[4096];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
  ::pclose(f);
  return r;
}

// A page turned onto a sheet of the other orientation covers the printable area exactly:
// each corner of the page lands on a corner of the area, none a pixel short.
TEST(CibleImprimante, PageTourneeCouvreExactementLaZoneImprimable)
{
  struct Cas
  {
    const char* Nom;
    bool PagePaysage, ImprimantePaysage;
    QSize Imprimable;
  };
  for (const Cas& cas : {Cas{"paysage sur portrait", true, false, QSize(4760, 6814)},
                         Cas{"portrait sur paysage", false, true, QSize(6814, 4760)}})
  {
    SCOPED_TRACE(cas.Nom);
    const QTransform t = TCibleRapportImprimante::TransformationPage(cas.PagePaysage, cas.ImprimantePaysage,
                                                                    cas.Imprimable);
    // The page as recorded: the area's sides exchanged.
    const QRectF page(0, 0, cas.Imprimable.height(), cas.Imprimable.width());
    // mapRect gives the turned page's box in sheet coordinates. A page of 6814 by 4760 on a sheet
    // of 4760 by 6814 must give 0, 0, 4760, 6814; an offset taken from the last pixel, 6813, would
    // put the top at -1.
    const QRectF image = t.mapRect(page);
    EXPECT_DOUBLE_EQ(image.left(), 0);
    EXPECT_DOUBLE_EQ(image.top(), 0);
    EXPECT_DOUBLE_EQ(image.width(), cas.Imprimable.width());
    EXPECT_DOUBLE_EQ(image.height(), cas.Imprimable.height());
    // The page's top-left corner: the sheet's top-right on a landscape sheet (+90°), its
    // bottom-left on a portrait one (-90°).
    const QPointF coin = t.map(QPointF(0, 0));
    if (cas.ImprimantePaysage)
      EXPECT_EQ(coin, QPointF(cas.Imprimable.width(), 0));
    else
      EXPECT_EQ(coin, QPointF(0, cas.Imprimable.height()));
  }
  // Same orientation: untouched.
  EXPECT_TRUE(TCibleRapportImprimante::TransformationPage(true, true, QSize(10, 5)).isIdentity());
  EXPECT_TRUE(TCibleRapportImprimante::TransformationPage(false, false, QSize(5, 10)).isIdentity());
}

TEST(CibleImprimante, NumerosDePapier)
{
  EXPECT_EQ(TCibleRapportImprimante::CodePapier(QPageSize(QPageSize::A4)), 9);
  EXPECT_EQ(TCibleRapportImprimante::CodePapier(QPageSize(QPageSize::Letter)), 1);
  // A size without a number of its own, such as 100 by 123 mm, becomes 256. That number says
  // nothing of the dimensions, so turning it back gives an invalid size: the round trip holds for
  // known papers only.
  EXPECT_EQ(TCibleRapportImprimante::CodePapier(QPageSize(QSizeF(100, 123), QPageSize::Millimeter)), 256);
  EXPECT_EQ(TCibleRapportImprimante::TaillePapierDepuisCode(9).id(), QPageSize::A4);
  EXPECT_EQ(TCibleRapportImprimante::TaillePapierDepuisCode(11).id(), QPageSize::A5);
  EXPECT_FALSE(TCibleRapportImprimante::TaillePapierDepuisCode(256).isValid());
}

TEST(CiblePDF, NomsDeFichierParDocument)
{
  struct Cas
  {
    const char *Choisi, *Job, *Document, *Attendu;
  };
  // The job's name is taken out of the document's and the rest is put after the chosen path:
  // "Bulletin_Martin" leaves "_Martin". A document that does not contain the job's name is added
  // whole after an underscore, as "Releve" is. The last case also shows that accents do not count
  // in the comparison, since "Releve" matches "Relevé".
  for (const Cas& cas : {
           Cas{"/d/Bulletin", "Bulletin", "Bulletin_Martin", "/d/Bulletin_Martin"},
           Cas{"/d/Bulletin", "Bulletin", "Releve", "/d/Bulletin_Releve"},
           // The job's name found whatever its case, the rest trimmed.
           Cas{"/d/Bulletin", "Bulletin", "bulletin Dupont", "/d/BulletinDupont"},
           // The chosen name, not the job's, leads.
           Cas{"/d/Choix", "Bulletin", "Bulletin_Martin", "/d/Choix_Martin"},
           // The job's name compared as a valid file name.
           Cas{"/d/Relevé", "Relevé: T1", "Releve T1 Martin", "/d/RelevéMartin"},
       })
    EXPECT_EQ(TCibleRapportPDF::NomFichierDocument(cas.Choisi, cas.Job, cas.Document), cas.Attendu) << cas.Document;
}

TEST(CibleCourrier, PaysAcceptes)
{
  struct Cas
  {
    const char* Pays;
    TypeRefusEnvoiVersCourrier Raison;
  };
  // An empty country is accepted. Case and accents are ignored, but the whole name has to match:
  // "France métropolitaine" is refused although it begins with an accepted name.
  for (const Cas& cas : {Cas{"", RefusAucun}, Cas{"France", RefusAucun}, Cas{"réunion", RefusAucun},
                         Cas{"REUNION", RefusAucun}, Cas{"Guyane française", RefusAucun},
                         Cas{"GUYANE FRANCAISE", RefusAucun}, Cas{"mayotte", RefusAucun},
                         Cas{"Belgique", RefusPaysHorsAffranchissement},
                         Cas{"France métropolitaine", RefusPaysHorsAffranchissement}})
    EXPECT_EQ(TCibleRapportCourrier::VerifierPays(cas.Pays), cas.Raison) << cas.Pays;
}

TEST(CibleCourrier, DocumentObjMaileva)
{
  // Pays is left empty on purpose: the element must then be absent from the document, which the
  // count of 0 below checks.
  TypeDestinataireCourrier champs;
  champs.Civ = "Mme";
  champs.Nom = "Lefèvre";
  champs.Prenom = "Anaïs";
  champs.CodePostal = "97400";
  champs.Ville = "Saint-Denis";
  champs.NombrePages = 3;
  champs.Affranchissement = AMKV_LETTRE_VERTE;
  const std::string xml =
      TCibleRapportCourrier::EcrireObjCourrier(champs, "PLI-42", 7, "Bulletin & relevé", "admin", "JVBERi0=");
  // rfind with position 0 can only match at the start, so this is a test of the prefix. It stops
  // at DateTimeEnvoi because the value that follows is the time of the call. The ampersand of the
  // letter's name must come out escaped.
  EXPECT_EQ(xml.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><ObjMaileva Version="1.0" IDPliProduit="PLI-42" )"
                      R"(IDLettreEnvoyee="7" NomLettre="Bulletin &amp; relevé" DateTimeEnvoi=")",
                      0),
            0u)
      << xml;
  const std::string chemin = (std::filesystem::temp_directory_path() / "kv-objmaileva-test.xml").string();
  // The stream is a temporary, closed at the end of the statement, so the file is complete when
  // the XPath probe opens it.
  std::ofstream(chemin, std::ios::binary) << xml;
  struct Cas
  {
    const char *XPath, *Attendu;
  };
  // The postage is written as its number, 2 for AMKV_LETTRE_VERTE. The root has exactly two
  // children, the recipient and then the PDF, whose base64 text is carried through unchanged.
  for (const Cas& cas : {Cas{"string(/ObjMaileva/@Utilisateur)", "admin"},
                         Cas{"string(/ObjMaileva/Destinataire/Nom)", "Lefèvre"},
                         Cas{"string(/ObjMaileva/Destinataire/Prenom)", "Anaïs"},
                         Cas{"string(/ObjMaileva/Destinataire/CP)", "97400"},
                         Cas{"string(/ObjMaileva/Destinataire/NPages)", "3"},
                         Cas{"string(/ObjMaileva/Destinataire/Affranchissement)", "2"},
                         Cas{"count(/ObjMaileva/Destinataire/Pays)", "0"},
                         Cas{"count(/ObjMaileva/*)", "2"},
                         Cas{"name(/ObjMaileva/*[2])", "PDF"},
                         Cas{"string(/ObjMaileva/PDF)", "JVBERi0="}})
    EXPECT_EQ(cible_essai::XPath(chemin, cas.XPath), cas.Attendu) << cas.XPath;
  const std::string date = cible_essai::XPath(chemin, "string(/ObjMaileva/@DateTimeEnvoi)");
  // Only the form of the time can be checked. The milliseconds follow a third colon, not a point.
  EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3}$)").match(QString::fromStdString(date)).hasMatch())
      << date;
  std::filesystem::remove(chemin);
}
}  // namespace impression_cible_test

// ---------------------------------------------------------------------------
// The targets on reports of test pages.
#include <unistd.h>

#include <QStandardPaths>

#include "console/printing/Imprimante.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionPDF.h"
#include "console/reports/ImpressionUtil.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/console/reports/CibleEssai.h"

namespace impression_cible_test
{
using namespace cible_essai;
namespace fs = std::filesystem;

// Fills the name twice: Nom joins surname and first name, while ChampsCourrier keeps them apart
// for the letter. The country is the field that decides whether the postal target accepts the
// recipient; an empty one is accepted.
TypeDestinataireImpressionCourrier CibleTest_Destinataire(std::uint32_t ANumero, const std::string& ANom,
                                                          const std::string& APrenom, const std::string& APays)
{
  TypeDestinataireImpressionCourrier d;
  d.NumeroRessource = ANumero;
  d.Nom = ANom + " " + APrenom;
  d.ChampsCourrier.Civ = "M.";
  d.ChampsCourrier.Nom = ANom;
  d.ChampsCourrier.Prenom = APrenom;
  d.ChampsCourrier.Pays = APays;
  return d;
}

// A report of test pages on one target; the report frees its printables and sources.
template <class TCible>
struct CibleTest_Rapport
{
  // The job's name also names the output: with the default, a PDF run writes Bulletin.pdf. It is
  // passed explicitly when two runs share a folder.
  explicit CibleTest_Rapport(TypeCibleRapport AType, const std::string& ANomDuJob = "Bulletin")
  {
    Rapport = std::make_unique<TRapport>();
    Rapport->Options()->SetNomDuJob(ANomDuJob);
    Rapport->Options()->SetOrientation(poPortrait);
    Cible = Nouveau<TCible>(Rapport.get());
    Rapport->ListeCibles()->AjouterCible(Cible, AType);
    Rapport->SetCibleRapport(Cible, AType);
  }
  // One source per recipient (or one without recipient), each printing APages pages.
  void Sources(int APages, const std::vector<TypeDestinataireImpressionCourrier>& ADestinataires = {},
               std::vector<std::string> ANoms = {}, bool APaysage = false)
  {
    // A report needs a source to print anything, so an empty list still adds one, without
    // recipient.
    if (ADestinataires.empty())
      Rapport->AjouterSourceImprimable(Nouveau<TSourceImprimable>());
    for (const auto& d : ADestinataires) Rapport->AjouterSourceImprimable(Nouveau<TSourceDestinataire>(d));
    // The printable belongs to the report and not to one source, so it prints again for each of
    // them: 2 pages and 2 recipients make 4 pages. It is not deleted here because the report does
    // so.
    new TImprimablePages(Rapport.get(), APages, std::move(ANoms), APaysage);
  }
  std::unique_ptr<TRapport> Rapport;
  TCible* Cible = nullptr;
};

// Gives each test a folder of its own, named after the process and the test so that parallel runs
// do not meet, and keeps printing disabled while the test lasts.
class CiblePDFFichiers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TImprimante::Courante().SetImpressionDesactivee(true);
    FDossier = fs::temp_directory_path() / ("kv-ciblepdf-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDossier);
  }
  void TearDown() override
  {
    TImprimante::Courante().SetImpressionDesactivee(false);
    std::error_code e;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail a test that has passed.
    fs::remove_all(FDossier, e);
  }
  // Must be called before Lancer. It turns off the folder dialog, which would wait for a user, and
  // sends the output to the test's folder, in one file or in one per document.
  void Preparer(TCibleRapportPDF& ACible, bool AUnParDocument)
  {
    auto* options = ACible.GetOptionsPDF();
    options->SetConfirmationRepertoire(false);
    options->SetRepertoire(FDossier.string());
    options->SetUnDocumentParRessource(AUnParDocument);
  }
  fs::path FDossier;
};

TEST_F(CiblePDFFichiers, PagesTailleEtProtection)
{
  for (const bool imprimable : {true, false})
  {
    // The two passes write to the same folder, so each has its own job name and neither overwrites
    // the other's file.
    CibleTest_Rapport<TCibleRapportPDF> r(impCiblePDF, imprimable ? "Imprimable" : "Verrouille");
    Preparer(*r.Cible, false);
    r.Cible->GetOptionsPDF()->SetPDFImprimable(imprimable);
    r.Sources(3);
    TMessagesEnPlace messages;
    ASSERT_TRUE(r.Rapport->Lancer());
    EXPECT_TRUE(messages.Notes().Messages.empty());
    const std::string chemin = (FDossier / (imprimable ? "Imprimable.pdf" : "Verrouille.pdf")).string();
    ASSERT_TRUE(fs::exists(chemin));
    const std::string info = Sortie("pdfinfo -f 1 -l 3 '" + chemin + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    // A4 in points: 210 mm / 25.4 x 72 is 595.3 and 297 mm / 25.4 x 72 is 841.9, shown rounded.
    // pdfinfo lists sizes page by page only when given a range, hence -f and -l above.
    EXPECT_NE(info.find("Page    3 size:  595 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Kovalin"), std::string::npos) << info;
    const std::string chiffrement = Sortie("qpdf --show-encryption '" + chemin + "'");
    EXPECT_NE(chiffrement.find(imprimable ? "print high resolution: allowed" : "print high resolution: not allowed"),
              std::string::npos)
        << chiffrement;
    // Holds on both passes, because the test does not set PDFModifiable: allowing printing must
    // not allow changes along with it.
    EXPECT_NE(chiffrement.find("modify other: not allowed"), std::string::npos) << chiffrement;
    EXPECT_NE(Sortie("pdftotext '" + chemin + "' -").find("Page 3"), std::string::npos);
  }
}

TEST_F(CiblePDFFichiers, MotDePasseUtilisateurDemande)
{
  CibleTest_Rapport<TCibleRapportPDF> r(impCiblePDF);
  Preparer(*r.Cible, false);
  r.Cible->GetOptionsPDF()->SetPDFProtegeParMdp(true);
  // The euro sign lies outside ASCII, so the password matches only if it is encoded as the readers
  // expect.
  r.Cible->GetOptionsPDF()->SetPDFMotDePasse("Secret€");
  r.Sources(1);
  ASSERT_TRUE(r.Rapport->Lancer());
  const std::string chemin = (FDossier / "Bulletin.pdf").string();
  // qpdf exits with 0 when a password is needed to open the file, and with other codes when the
  // file is not encrypted or opens without one. Starting from -1 keeps an unset code from passing
  // as success.
  int code = -1;
  Sortie("qpdf --requires-password '" + chemin + "'", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(Sortie("pdftotext -upw 'Secret€' '" + chemin + "' -").find("Page 1"), std::string::npos);
}

TEST_F(CiblePDFFichiers, UnFichierParDocument)
{
  CibleTest_Rapport<TCibleRapportPDF> r(impCiblePDF);
  Preparer(*r.Cible, true);
  // One source and two pages, each page under its own document name, so two files of one page are
  // expected. "Releve" does not contain the job's name and therefore becomes Bulletin_Releve.
  r.Sources(2, {}, {"Bulletin_Martin", "Releve"});
  ASSERT_TRUE(r.Rapport->Lancer());
  for (const char* nom : {"Bulletin_Martin.pdf", "Bulletin_Releve.pdf"})
  {
    const fs::path chemin = FDossier / nom;
    ASSERT_TRUE(fs::exists(chemin)) << nom;
    EXPECT_NE(Sortie("pdfinfo '" + chemin.string() + "'").find("Pages:           1"), std::string::npos) << nom;
  }
}

// A file that cannot be written: the error box names it, and the run fails.
TEST_F(CiblePDFFichiers, SortieImpossibleEchoue)
{
  // An ordinary file used as the folder: nothing can be created beneath it, whatever rights the
  // user has, which a read-only folder would not ensure for an administrator.
  const fs::path fichier = FDossier / "occupe";
  std::ofstream(fichier) << "x";
  CibleTest_Rapport<TCibleRapportPDF> r(impCiblePDF);
  Preparer(*r.Cible, false);
  r.Cible->GetOptionsPDF()->SetRepertoire(fichier.string());  // a file, not a folder
  r.Sources(1);
  TMessagesEnPlace messages;
  EXPECT_FALSE(r.Rapport->Lancer());
  // ASSERT and not EXPECT, since the next lines read element 0, which does not exist if no box was
  // shown.
  ASSERT_EQ(messages.Notes().Messages.size(), 1u);
  EXPECT_EQ(messages.Notes().Messages[0].Titre, "Création de \"Bulletin.pdf\" impossible!");
  EXPECT_EQ(messages.Notes().Messages[0].Texte, "Vérifiez qu'il n'est pas déjà ouvert par un autre programme.");
}

// Without the folder dialog and without a folder: the user's documents, never the
// process's current folder.
TEST_F(CiblePDFFichiers, SansDossierLesDocumentsDeLUtilisateur)
{
  const char* ancienHome = std::getenv("HOME");
  // Copied at once: the pointer given by getenv may no longer be valid after setenv.
  const std::string home = ancienHome ? ancienHome : "";
  const fs::path maison = FDossier / "maison", courant = FDossier / "courant";
  fs::create_directories(maison / "Documents");
  fs::create_directories(courant);
  ::setenv("HOME", maison.c_str(), 1);
  const fs::path ancienCourant = fs::current_path();
  // The process is moved to an empty folder of the test, so that a file written to the current
  // folder by mistake would be seen there and not in the developer's folder.
  fs::current_path(courant);
  // Asked while HOME still points to the test's folder; after it is put back, Qt would name the
  // real user's documents.
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  {
    CibleTest_Rapport<TCibleRapportPDF> r(impCiblePDF);
    Preparer(*r.Cible, false);
    r.Cible->GetOptionsPDF()->SetRepertoire("");
    r.Sources(1);
    // EXPECT and not ASSERT: a fatal failure would return from here and leave HOME and the current
    // folder changed for the tests that follow.
    EXPECT_TRUE(r.Rapport->Lancer());
  }
  fs::current_path(ancienCourant);
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(fs::exists(fs::path(documents) / "Bulletin.pdf")) << documents;
  EXPECT_FALSE(fs::exists(courant / "Bulletin.pdf"));
}
}  // namespace impression_cible_test

// ---------------------------------------------------------------------------
// The printer target on a cups-pdf queue of a private print service: what the queue
// received is read back from the service's spool.
namespace impression_cible_test
{
// One private service is shared by the whole suite, while the queue is selected again before each
// test, because a test may leave another printer selected. A skip in SetUp keeps the test body
// from running where the service cannot start.
class CibleImprimanteCups : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { Serveur = std::make_unique<serveur_cups_essai::TServeurCups>(); }
  static void TearDownTestSuite() { Serveur.reset(); }
  void SetUp() override
  {
    if (!Serveur->Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << Serveur->Raison();
    TImprimante::Courante().SetImpressionDesactivee(false);
    // Runs before each test with the same name, so adding a queue that already exists has to
    // succeed.
    ASSERT_TRUE(Serveur->AjouterQueue("KvCibleA"));
    ASSERT_TRUE(TImprimante::Courante().Selectionner("KvCibleA"));
  }
  // The document of the last job, kept in a file for the probes.
  std::string DernierDocument(int* ACopies = nullptr)
  {
    // The path depends on the process alone: a second call in the same run overwrites the document
    // of the first, so a test finishes with one before asking for the next.
    const int travail = Serveur->DernierTravail();
    if (ACopies) *ACopies = Serveur->CopiesTravail(travail);
    const std::string chemin = (fs::temp_directory_path() / ("kv-travail-" + std::to_string(::getpid()) + ".pdf")).string();
    const std::string octets = Serveur->DocumentTravail(travail);
    std::ofstream(chemin, std::ios::binary) << octets;
    return chemin;
  }
  static int Pages(const std::string& AChemin)
  {
    const std::string info = Sortie("pdfinfo '" + AChemin + "'");
    const auto p = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi then passes over the blanks, so "Pages:
    // 3" gives 3. The result is -1 when pdfinfo printed no such line, as for an unreadable file.
    return p == std::string::npos ? -1 : std::atoi(info.c_str() + p + 6);
  }
  static std::unique_ptr<serveur_cups_essai::TServeurCups> Serveur;
};
std::unique_ptr<serveur_cups_essai::TServeurCups> CibleImprimanteCups::Serveur;

TEST_F(CibleImprimanteCups, PagesDeuxATroisSurCinqEtCopies)
{
  CibleTest_Rapport<TCibleRapportImprimante> r(impCibleImprimante);
  r.Cible->OptionsImprimante()->SetNbCopies(3);
  r.Sources(5);
  r.Rapport->LancerApercu();
  // The range is set on the pages already laid out by LancerApercu, and Lancer then prints only
  // those.
  r.Rapport->SetRangePage(2, 3);
  const int avant = Serveur->DernierTravail();
  ASSERT_TRUE(r.Rapport->Lancer());
  r.Rapport->LibererApercu();
  // Exactly one job: neither the pages nor the copies may be sent as jobs of their own.
  EXPECT_EQ(Serveur->DernierTravail(), avant + 1);
  int copies = 0;
  const std::string document = DernierDocument(&copies);
  // The copies are an attribute of the job and are not repeated in the document, which would then
  // have 2 x 3 = 6 pages.
  EXPECT_EQ(Pages(document), 2);
  EXPECT_EQ(copies, 3);
  const std::string texte = Sortie("pdftotext '" + document + "' -");
  EXPECT_NE(texte.find("Page 2"), std::string::npos) << texte;
  EXPECT_NE(texte.find("Page 3"), std::string::npos) << texte;
  EXPECT_EQ(texte.find("Page 4"), std::string::npos) << texte;
}

TEST_F(CibleImprimanteCups, QuestionAuDelaDeLaLimite)
{
  struct Cas
  {
    int Pages, Limite;
    bool Question;
  };
  // The limit itself is allowed: 10 pages at a limit of 10 print without a question, 11 do not. A
  // limit of 0 turns the question off, although the alert is enabled.
  for (const Cas& cas : {Cas{11, 10, true}, Cas{10, 10, false}, Cas{11, 0, false}})
  {
    SCOPED_TRACE(std::to_string(cas.Pages) + " pages, limite " + std::to_string(cas.Limite));
    CibleTest_Rapport<TCibleRapportImprimante> r(impCibleImprimante);
    r.Cible->OptionsImprimante()->SetDeclencherAlerteCible(true);
    r.Cible->OptionsImprimante()->SetLimiteAlerteCible(cas.Limite);
    r.Sources(cas.Pages);
    TMessagesEnPlace messages;
    messages.Notes().Reponse = 7;  // no
    if (cas.Question)
    {
      // A refusal leaves Lancer as an exception here, whereas the postal target answers one by
      // returning false. In the two other cases the prepared answer is not used, because no box
      // appears.
      EXPECT_THROW(r.Rapport->Lancer(), EExceptionImpressionInterruption);
      ASSERT_EQ(messages.Notes().Messages.size(), 1u);
      EXPECT_EQ(messages.Notes().Messages[0].Texte,
                "Vous avez lancé une impression de 11 pages. Confirmez-vous cette impression ?");
      EXPECT_EQ(messages.Notes().Messages[0].Titre, "Attention !");
    }
    else
    {
      EXPECT_TRUE(r.Rapport->Lancer());
      EXPECT_TRUE(messages.Notes().Messages.empty());
    }
  }
}

// A landscape page in a portrait job fills the printable area exactly: its frame touches
// the sheet's printable edges, its top-left mark lands at the bottom-left.
TEST_F(CibleImprimanteCups, PagePaysageDansUnTravailPortrait)
{
  CibleTest_Rapport<TCibleRapportImprimante> r(impCibleImprimante);
  r.Rapport->AjouterSourceImprimable(Nouveau<TSourceImprimable>());
  // The job keeps the orientation of the last page laid out: portrait here.
  new TImprimablePages(r.Rapport.get(), 1, {}, false);
  new TImprimablePages(r.Rapport.get(), 1, {}, true);
  new TImprimablePages(r.Rapport.get(), 1, {}, false);
  ASSERT_TRUE(r.Rapport->Lancer());
  const std::string document = DernierDocument();
  ASSERT_EQ(Pages(document), 3);
  // The dark box of each sheet at 100 dpi: the portrait page as printed and the landscape
  // page turned must cover the same printable area.
  struct Boite
  {
    // The limits start inverted so that the first dark pixel replaces all four. Droite still at -1
    // means that the sheet was blank.
    int Gauche = 1 << 30, Haut = 1 << 30, Droite = -1, Bas = -1;
    bool MarqueEnBasAGauche = false, MarqueEnHautAGauche = false;
  };
  // Renders one sheet to a grey image and measures the box around its dark pixels. With
  // -singlefile the output is named exactly after the given root, without a page number, so the
  // file can be opened by name.
  const auto sonder = [&](int APage)
  {
    const std::string image = document + "-sonde" + std::to_string(APage);
    Sortie("pdftoppm -r 100 -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " -gray -singlefile '" +
           document + "' '" + image + "'");
    std::ifstream in(image + ".pgm", std::ios::binary);
    std::string magique;
    int l = 0, h = 0, max = 0;
    in >> magique >> l >> h >> max;
    // The PGM header ends with a single white space after the maximum value. The formatted reads
    // leave it in the stream, and without this step the pixels would be shifted by one byte.
    in.get();
    // Widened before the multiplication, so that the product is computed in the larger type.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(l) * h);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    fs::remove(image + ".pgm");
    Boite b;
    const auto noir = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * l + x] < 128; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < l; ++x)
        if (noir(x, y)) b.Gauche = std::min(b.Gauche, x), b.Droite = std::max(b.Droite, x), b.Haut = std::min(b.Haut, y),
                        b.Bas = std::max(b.Bas, y);
    // On a blank sheet the limits are still at their starting values, and the probes below would
    // read far outside the image.
    if (b.Droite >= 0)
    {
      // Ten pixels inside the corner, about 2.5 mm at 100 dpi: far enough in to pass the frame's
      // line and land on the mark, if that corner has it.
      b.MarqueEnBasAGauche = noir(b.Gauche + 10, b.Bas - 10);
      b.MarqueEnHautAGauche = noir(b.Gauche + 10, b.Haut + 10);
    }
    return b;
  };
  const Boite portrait = sonder(1), paysage = sonder(2);
  // Makes sure that the reference sheet has ink; two blank sheets would otherwise compare as
  // equal.
  ASSERT_GE(portrait.Droite, 0);
  EXPECT_TRUE(portrait.MarqueEnHautAGauche);
  // One pixel of tolerance, about a quarter of a millimetre, for the rounding of the edges when
  // the sheets are rendered.
  EXPECT_NEAR(paysage.Gauche, portrait.Gauche, 1);
  EXPECT_NEAR(paysage.Haut, portrait.Haut, 1);
  EXPECT_NEAR(paysage.Droite, portrait.Droite, 1);
  EXPECT_NEAR(paysage.Bas, portrait.Bas, 1);
  // Turned by -90°: the page's top-left corner at the sheet's bottom-left.
  EXPECT_TRUE(paysage.MarqueEnBasAGauche);
  EXPECT_FALSE(paysage.MarqueEnHautAGauche);
}

// The printer's settings read into the options: its paper kept when the queue lists it,
// A4 in place of a paper the queue does not list.
TEST_F(CibleImprimanteCups, PapierDeLImprimante)
{
  QPrinter* imprimante = TImprimante::Courante().Peripherique();
  ASSERT_NE(imprimante, nullptr);
  // The device is shared with the other tests, so its layout is kept and put back at the end.
  const QPageLayout ancienne = imprimante->pageLayout();
  CibleTest_Rapport<TCibleRapportImprimante> r(impCibleImprimante);
  imprimante->setPageSize(QPageSize(QPageSize::A4));
  bool modifie = false;
  r.Cible->ChargerParametres(modifie);
  EXPECT_EQ(r.Cible->OptionsImprimante()->FormatPapier(), 9);
  EXPECT_TRUE(modifie);  // 0 before
  ASSERT_FALSE(r.Cible->CodesPapierDisponibles().empty());
  // The names and the codes are parallel lists: an index chosen among the names must find its code
  // at the same place.
  EXPECT_EQ(r.Cible->OptionsImprimante()->FormatPapierDisponible().size(), r.Cible->CodesPapierDisponibles().size());
  // Each paper of the list has its own code; none is the user size.
  auto codes = r.Cible->CodesPapierDisponibles();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 256), 0);
  // In tenths of a millimetre: 2100 by 2970 is A4 upright.
  EXPECT_EQ(r.Rapport->TaillePapier(), (TSize{2100, 2970}));
  r.Cible->ChargerParametres(modifie);
  // Passed in as true and given back as false: the method sets the flag in both cases, and a
  // second reading of the same settings changes nothing.
  EXPECT_FALSE(modifie);

  imprimante->setPageSize(QPageSize(QSizeF(91, 133), QPageSize::Millimeter));
  // No listed paper measures 91 by 133 mm, so the format falls back to 9, the number of A4, and
  // not to the user size.
  r.Cible->ChargerParametres(modifie);
  EXPECT_EQ(r.Cible->OptionsImprimante()->FormatPapier(), 9);
  imprimante->setPageLayout(ancienne);
}

TEST_F(CibleImprimanteCups, RestaurationSauteeApresChangementDImprimante)
{
  QPrinter* a = TImprimante::Courante().Peripherique();
  ASSERT_NE(a, nullptr);
  // Only the value is kept. It is compared later with what the device obtained afresh reports once
  // the preview is released.
  const int copiesA = a->copyCount();
  {
    CibleTest_Rapport<TCibleRapportImprimante> r(impCibleImprimante);
    r.Cible->OptionsImprimante()->SetNbCopies(4);
    r.Sources(1);
    r.Rapport->LancerApercu();
    // The layout already applies the options to the device, before anything is printed, which is
    // why the old settings have to be saved and restored around the preview.
    EXPECT_EQ(TImprimante::Courante().Peripherique()->copyCount(), 4);
    // Same printer: its settings come back.
    r.Rapport->LibererApercu();
    EXPECT_EQ(TImprimante::Courante().Peripherique()->copyCount(), copiesA);

    r.Rapport->LancerApercu();
    // The printer changes while the preview is open. The settings saved at LancerApercu are those
    // of the first queue and must not be written to the second when the preview is released.
    ASSERT_TRUE(Serveur->AjouterQueue("KvCibleB"));
    ASSERT_TRUE(TImprimante::Courante().Selectionner("KvCibleB"));
    QPrinter* b = TImprimante::Courante().Peripherique();
    // Two copies and landscape are set on the second device after the switch, so they are lost if
    // the release writes the first queue's saved settings over them.
    b->setCopyCount(2);
    b->setPageOrientation(QPageLayout::Landscape);
    r.Rapport->LibererApercu();
    EXPECT_EQ(b->copyCount(), 2);
    EXPECT_EQ(b->pageLayout().orientation(), QPageLayout::Landscape);
  }
  // Removed after the block, when the report that used the queue is gone. The next SetUp selects
  // the first queue again.
  ASSERT_TRUE(Serveur->RetirerQueue("KvCibleB"));
}
}  // namespace impression_cible_test

// ---------------------------------------------------------------------------
// The postal target through a descendant of the test's: the service calls are noted.
namespace impression_cible_test
{
// Stands in for the postal service with a fixed answer. VerifierProbleme returns true when there
// is a problem, so false is the answer that lets the run go on.
class CibleTest_Service : public TObjetInterfacable, public virtual IServiceCourrier
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IServiceCourrier)
  explicit CibleTest_Service(bool AProbleme) : TObjetInterfacable(true), FProbleme(AProbleme) {}
  bool VerifierProbleme(std::int32_t& ACode, std::string& AMessage) override
  {
    ACode = FProbleme ? 1 : 0;
    AMessage = FProbleme ? "Compte inactif" : "";
    return FProbleme;
  }

private:
  bool FProbleme;
};

// Supplies what the postal target leaves to its descendants and notes what it is told. The
// identifiers are derived from the entry's number, so entry 2 gives the packet "PLI-2" and the
// letter 1002, and the tests can predict them. Nothing is sent: EnvoyerCourriers only reports
// success, and the prepared letters end in Transmis.
class TCibleCourrierEssai : public TCibleRapportCourrier
{
public:
  explicit TCibleCourrierEssai(TRapport* ARapport) : TCibleRapportCourrier(ARapport) {}
  std::string GetIdentifiantPli(const TypeEntreeCourrier& AEntree, const TypeDestinataireCourrier&) override
  {
    return "PLI-" + std::to_string(AEntree.first);
  }
  void SignalerRefus(const std::string& AIdentifiantPli, TypeRefusEnvoiVersCourrier ARaison) override
  {
    Refus.emplace_back(AIdentifiantPli, ARaison);
  }
  void TransmettreCourriers(const TypeCourriersPrets& ACourriers) override { Transmis = ACourriers; }
  bool EnvoyerCourriers() override { return true; }
  std::int32_t GetIdentifiantLettre(const TypeEntreeCourrier& AEntree) override { return 1000 + AEntree.first; }
  // An empty name makes the letter take the job's name, which the first test reads back as
  // "Courrier".
  std::string GetNomLettre(const TypeEntreeCourrier&) override { return ""; }
  TRef<IServiceCourrier> GetServiceCourrier() override
  {
    // An empty reference means that there is no service to ask, a different case from a service
    // that reports a problem.
    if (!AvecService) return {};
    return TRef<IServiceCourrier>(NouveauRef<CibleTest_Service>(ServiceEnProbleme).get());
  }
  bool AvecService = true;
  bool ServiceEnProbleme = false;
  void GetDestinatairesDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier>& ADestinataires) override
  {
    // Empty unless a test fills it, so by default no recipient counts as already served.
    ADestinataires = DejaEnvoyes;
  }
  void ExecuterDemandeCourrier(IProgression*) override {}

  std::vector<std::pair<std::string, TypeRefusEnvoiVersCourrier>> Refus;
  TypeCourriersPrets Transmis;
  std::vector<TypeDestinataireImpressionCourrier> DejaEnvoyes;
};

// An archived report whose recipients' postal fields are those they carry.
class TRapportCourrierEssai : public TRapport
{
public:
  bool EstImpressionArchivee() override { return true; }
  void GetChampsIndividuCourrier(const TypeDestinataireImpressionCourrier& ADestinataire,
                                 TypeDestinataireCourrier& AChamps) override
  {
    // What a test puts in ChampsCourrier, the country above all, reaches the target's checks
    // unchanged.
    AChamps = ADestinataire.ChampsCourrier;
  }
};

// A report with the postal target as its current one, an upright page and green letter postage,
// which the confirmation text names. Printing is disabled as long as the object lives.
struct CibleTest_Courrier
{
  CibleTest_Courrier()
  {
    TImprimante::Courante().SetImpressionDesactivee(true);
    Rapport = std::make_unique<TRapportCourrierEssai>();
    Rapport->Options()->SetNomDuJob("Courrier");
    Rapport->Options()->SetOrientation(poPortrait);
    Cible = Nouveau<TCibleCourrierEssai>(Rapport.get());
    Rapport->ListeCibles()->AjouterCible(Cible, impCibleMaileva);
    Rapport->SetCibleRapport(Cible, impCibleMaileva);
    Cible->SetAffranchissement(AMKV_LETTRE_VERTE);
    Cible->OptionsPDF().SetPDFModifiable(true);
  }
  ~CibleTest_Courrier() { TImprimante::Courante().SetImpressionDesactivee(false); }
  // One source a recipient, each printing APages pages.
  void Sources(int APages, const std::vector<TypeDestinataireImpressionCourrier>& ADestinataires)
  {
    if (ADestinataires.empty()) Rapport->AjouterSourceImprimable(Nouveau<TSourceImprimable>());
    for (const auto& d : ADestinataires) Rapport->AjouterSourceImprimable(Nouveau<TSourceDestinataire>(d));
    new TImprimablePages(Rapport.get(), APages);
  }
  std::unique_ptr<TRapportCourrierEssai> Rapport;
  TCibleCourrierEssai* Cible = nullptr;
};

TEST(CibleCourrier, PaysRefuseEtLettreEnvoyee)
{
  CibleTest_Courrier c;
  const auto belge = CibleTest_Destinataire(1, "Dupont", "Jean", "Belgique");
  const auto reunionnaise = CibleTest_Destinataire(2, "Payet", "Marie", "réunion");
  // The Belgian recipient comes first, so the test also shows that a refusal does not stop those
  // after it. Of the two pages laid out only the second recipient's counts, hence the single page
  // announced below.
  c.Sources(1, {belge, reunionnaise});
  TMessagesEnPlace messages;
  ASSERT_TRUE(c.Rapport->Lancer());
  ASSERT_EQ(messages.Notes().Messages.size(), 1u);
  const auto& confirmation = messages.Notes().Messages[0];
  EXPECT_EQ(confirmation.Titre, "Envoi par Maileva");
  EXPECT_EQ(confirmation.Texte,
            "Vous allez envoyer <strong>1</strong> page par Maileva. Cet envoi sera facturé sur la base de "
            "l'affranchissement Lettre Verte J+3.<br />"
            "Certains documents sont au format paysage, Maileva ajoutera des pages porte adresses "
            "<strong>facturées</strong> pour chaque document au format paysage."
            "<br /><strong>Le courrier de 1 destinataire ne sera pas envoyé :</strong><br />"
            "Pays hors affranchissements disponibles :<br />- M.  Dupont  Jean (Belgique)<br /><br />"
            " <br />Confirmez-vous l'envoi ?");
  ASSERT_EQ(c.Cible->DestinatairesEnvoyes().size(), 1u);
  // The number identifies the recipient kept: 2, the one in Réunion. The refused one appears in
  // the confirmation but not in this list.
  EXPECT_EQ(c.Cible->DestinatairesEnvoyes()[0].NumeroRessource, 2u);
  EXPECT_EQ(c.Cible->DestinatairesEnvoyes()[0].ChampsCourrier.NombrePages, 2u);  // with its cover page

  // The caller's letters: the refused one is signalled, the other wrapped for the service.
  c.Cible->GenererObjetsCourrier("admin", {{1, belge}, {2, reunionnaise}});
  ASSERT_EQ(c.Cible->Refus.size(), 1u);
  EXPECT_EQ(c.Cible->Refus[0], std::make_pair(std::string("PLI-1"), RefusPaysHorsAffranchissement));
  ASSERT_EQ(c.Cible->Transmis.size(), 1u);
  // The prepared letters are keyed by packet identifier, with the XML as the value. ASSERT guards
  // the reading of the first element's text below.
  ASSERT_EQ(c.Cible->Transmis.begin()->first, "PLI-2");
  const std::string chemin = (fs::temp_directory_path() / ("kv-pli-" + std::to_string(::getpid()) + ".xml")).string();
  std::ofstream(chemin, std::ios::binary) << c.Cible->Transmis.begin()->second;
  struct Cas
  {
    const char *XPath, *Attendu;
  };
  // Entry 2 traced into the letter: the identifier PLI-2, the number 1000 + 2, and the country as
  // it was typed, not in a normalised spelling. NPages is 2 for a single printed page, since the
  // cover page is counted.
  for (const Cas& cas : {Cas{"string(/ObjMaileva/@IDPliProduit)", "PLI-2"},
                         Cas{"string(/ObjMaileva/@IDLettreEnvoyee)", "1002"},
                         Cas{"string(/ObjMaileva/@NomLettre)", "Courrier"},
                         Cas{"string(/ObjMaileva/@Utilisateur)", "admin"},
                         Cas{"string(/ObjMaileva/Destinataire/Pays)", "réunion"},
                         Cas{"string(/ObjMaileva/Destinataire/NPages)", "2"},
                         Cas{"string(/ObjMaileva/Destinataire/Affranchissement)", "2"}})
    EXPECT_EQ(XPath(chemin, cas.XPath), cas.Attendu) << cas.XPath;
  // The letter itself: a PDF of one page whose streams are hexadecimal.
  const QByteArray pdf = QByteArray::fromBase64(
      QByteArray::fromStdString(XPath(chemin, "string(/ObjMaileva/PDF)")));
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_TRUE(pdf.contains("/ASCIIHexDecode"));
  fs::remove(chemin);
}

TEST(CibleCourrier, Pluriel)
{
  CibleTest_Courrier c;
  // Two recipients with 2 pages each give the 4 pages of the question. The second has no country
  // and is counted all the same.
  c.Sources(2, {CibleTest_Destinataire(1, "Martin", "Luc", "France"), CibleTest_Destinataire(2, "Petit", "Léa", "")});
  TMessagesEnPlace messages;
  messages.Notes().Reponse = 7;
  // Answering no ends the run with false and without an exception, and the question is the only
  // box shown: giving up is not announced as a failure.
  EXPECT_FALSE(c.Rapport->Lancer());
  ASSERT_EQ(messages.Notes().Messages.size(), 1u);
  EXPECT_EQ(messages.Notes().Messages[0].Texte.rfind("Vous allez envoyer <strong>4</strong> pages par Maileva.", 0), 0u)
      << messages.Notes().Messages[0].Texte;
  // Not confirmed: nothing kept for the service.
  EXPECT_EQ(c.Cible->CourriersGeneres(), nullptr);
  EXPECT_TRUE(c.Cible->DestinatairesEnvoyes().empty());
}

TEST(CibleCourrier, DejaEnvoyesTries)
{
  CibleTest_Courrier c;
  c.Cible->DejaEnvoyes = {CibleTest_Destinataire(1, "Zola", "Emile", ""), CibleTest_Destinataire(2, "Abel", "Marc", ""),
                          CibleTest_Destinataire(3, "Abel", "Anne", "")};
  // Sorted by surname and then by first name, so the order 1, 2, 3 comes out as 3, 2, 1. Sorting
  // by surname alone could leave Marc before Anne.
  EXPECT_EQ(c.Cible->GetChaineDestinatairesDejaEnvoyes(c.Cible->DejaEnvoyes),
            "<strong>Attention certains courriers (3) ont déjà été envoyés récemment à Maileva :</strong><br />"
            "- M.  Abel  Anne<br />- M.  Abel  Marc<br />- M.  Zola  Emile<br />");
  // A single letter has a sentence of its own, without a count. With no first name, one space
  // remains after the surname.
  EXPECT_EQ(c.Cible->GetChaineDestinatairesDejaEnvoyes({CibleTest_Destinataire(1, "Zola", "", "")}),
            "<strong>Attention un des courriers a déjà été envoyé récemment à Maileva :</strong><br />- M.  Zola <br />");
}

// A recipient whose postal fields cannot be built stops the run with the failure box.
TEST(CibleCourrier, ChampsImpossiblesEchecAnnonce)
{
  struct TRapportSansAdresse : public TRapportCourrierEssai
  {
    void GetChampsIndividuCourrier(const TypeDestinataireImpressionCourrier&, TypeDestinataireCourrier&) override
    {
      throw EExceptionImpression("Adresse incomplète");
    }
  };
  CibleTest_Courrier c;
  // The assignment frees the report made by the constructor, and the first target was tied to that
  // one. The options, the target and its registration are therefore set up again before Cible is
  // used.
  c.Rapport = std::make_unique<TRapportSansAdresse>();
  c.Rapport->Options()->SetOrientation(poPortrait);
  c.Cible = Nouveau<TCibleCourrierEssai>(c.Rapport.get());
  c.Rapport->ListeCibles()->AjouterCible(c.Cible, impCibleMaileva);
  c.Rapport->SetCibleRapport(c.Cible, impCibleMaileva);
  // The country is an accepted one, so the exception raised for the postal fields is the only
  // reason left for the run to fail.
  c.Sources(1, {CibleTest_Destinataire(1, "Martin", "Luc", "France")});
  TMessagesEnPlace messages;
  EXPECT_FALSE(c.Rapport->Lancer());
  ASSERT_EQ(messages.Notes().Messages.size(), 1u);
  EXPECT_EQ(messages.Notes().Messages[0].Titre, "L'envoi via Maileva a échoué.");
}

// The service's check: a reported problem stops the run before anything is built; no
// service object, no check.
TEST(CibleCourrier, VerificationDuService)
{
  {
    // Kept in a block of its own: its destructor enables printing again, and that has to happen
    // before the second fixture disables it.
    CibleTest_Courrier c;
    c.Cible->ServiceEnProbleme = true;
    c.Sources(1, {CibleTest_Destinataire(1, "Martin", "Luc", "France")});
    TMessagesEnPlace messages;
    EXPECT_FALSE(c.Rapport->Lancer());
    // No box at all, neither the question nor the failure: the target stops without a message of
    // its own when the service reports a problem.
    EXPECT_TRUE(messages.Notes().Messages.empty());
    EXPECT_TRUE(c.Cible->DestinatairesEnvoyes().empty());
  }
  CibleTest_Courrier c;
  c.Cible->AvecService = false;
  c.Sources(1, {CibleTest_Destinataire(1, "Martin", "Luc", "France")});
  TMessagesEnPlace messages;
  EXPECT_TRUE(c.Rapport->Lancer());
  // The same recipient as above now goes through, so it was the service's answer, and nothing in
  // the report, that stopped the first run.
  EXPECT_EQ(c.Cible->DestinatairesEnvoyes().size(), 1u);
}

// A document without recipient: the failure box, no range error.
TEST(CibleCourrier, SansDestinataireEchecAnnonce)
{
  CibleTest_Courrier c;
  // The empty list still adds a source, so there is a page to send but nobody to send it to.
  c.Sources(1, {});
  TMessagesEnPlace messages;
  // Starts as true, so that the check below cannot pass on a value that Lancer did not return.
  bool resultat = true;
  EXPECT_NO_THROW(resultat = c.Rapport->Lancer());
  EXPECT_FALSE(resultat);
  ASSERT_EQ(messages.Notes().Messages.size(), 1u);
  EXPECT_EQ(messages.Notes().Messages[0].Titre, "L'envoi via Maileva a échoué.");
  EXPECT_EQ(c.Cible->CourriersGeneres(), nullptr);
}
}  // namespace impression_cible_test

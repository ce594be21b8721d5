/*
 * Checks the XML that a postal recipient writes of itself. The fixture makes a temporary
 * directory, saves a recipient there under a root element, and queries the file through the
 * xmllint command, so the result is judged by a separate parser. One test takes a filled recipient
 * and checks element order and values; the other takes a default one and checks which elements
 * remain. Both need xmllint on the path.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/reports/Type_DestinataireCourrier.h"
#include "framework/application/XMLUtils.h"

namespace type_destinataire_courrier_test
{
TypeDestinataireCourrier DestinataireCourrierTest_Complet()
{
  TypeDestinataireCourrier d;
  d.Civ = "Mme";
  d.Nom = "Lefèvre";
  d.Prenom = "Anne";
  d.Civ2 = "M.";
  d.Nom2 = "Lefèvre";
  d.Prenom2 = "Paul";
  // The angle brackets and ampersand must be escaped in the file and come back unchanged when
  // read.
  d.NomEntite = "Famille <Lefèvre> & fils";
  d.AdresseLigne1 = "12 rue des Lilas";
  d.AdresseLigne2 = "Bât. B";
  // AdresseLigne3 is left unset between two filled lines, so the test sees that an empty line
  // keeps its element and its place.
  d.AdresseLigne4 = "BP 7";
  d.CodePostal = "69003";
  d.Ville = "Lyon";
  d.Pays = "France";
  d.Destinataire2AAfficherEnPremier = true;
  d.EnCouleur = true;
  d.RectoVerso = true;
  d.Affranchissement = AMKV_ECOPLI_ECONOMIQUE;
  // Above 2147483647, the largest signed 32-bit value, so a conversion through a signed 32-bit
  // integer would show as a wrong number.
  d.NombrePages = 4000000000u;
  d.Email = "anne.lefevre@exemple.fr";
  d.AjoutPageDeGarde = true;
  return d;
}

// The document as the service reads it, written through a file and read back by xmllint.
class DestinataireXml : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the final X characters in place, hence a writable array and not a pointer
    // to a literal.
    char modele[] = "/tmp/kvdestXXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    FDossier = modele;
  }
  void TearDown() override { std::filesystem::remove_all(FDossier); }

  // The recipient under <Destinataire>, saved.
  std::string Sauver(const TypeDestinataireCourrier& ADestinataire)
  {
    TRef<IDOMDocument> document = TXMLUtils::NouveauDocumentAvecRacine("Destinataire");
    ADestinataire.SaveToXMLNode(document->DocumentElement());
    const std::string chemin = FDossier + "/destinataire.xml";
    TXMLUtils::SauverDocument(document.get(), chemin);
    return chemin;
  }
  // xmllint's answer to an XPath expression on the file ("" when it fails).
  static std::string XPath(const std::string& AChemin, const std::string& AExpression)
  {
    // Both arguments stand between single quotes for the shell, so neither may contain one itself.
    const std::string commande = "xmllint --xpath '" + AExpression + "' '" + AChemin + "' 2>/dev/null";
    // The pointer closes the pipe with pclose on leaving, and does not call it when popen returned
    // null; the result is then empty.
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(commande.c_str(), "r"), ::pclose);
    std::string sortie;
    char tampon[512];
    while (p && std::fgets(tampon, sizeof tampon, p.get())) sortie += tampon;
    while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == '\r')) sortie.pop_back();
    return sortie;
  }

  std::string FDossier;
};

TEST_F(DestinataireXml, ElementsDansLOrdreDuService)
{
  const std::string chemin = Sauver(DestinataireCourrierTest_Complet());
  // Well-formedness comes first: on a broken file each later query would just return an empty
  // string.
  ASSERT_EQ(std::system(("xmllint --noout '" + chemin + "'").c_str()), 0);

  std::vector<std::string> noms;
  const std::string n = XPath(chemin, "count(/Destinataire/*)");
  ASSERT_EQ(n, "25");
  // XPath positions start at 1, hence the loop from 1 to 25.
  for (int i = 1; i <= 25; ++i) noms.push_back(XPath(chemin, "name(/Destinataire/*[" + std::to_string(i) + "])"));
  EXPECT_EQ(noms, (std::vector<std::string>{"Civ", "Nom", "Prenom", "Civ2", "Nom2", "Prenom2", "NomEntite",
                                            "AdrLigne1", "AdrLigne2", "AdrLigne3", "AdrLigne4", "CP", "Ville",
                                            "Pays", "Coul", "Reduc", "FPaysage", "RV", "PND", "Affranchissement",
                                            "AjusterAffranchissement", "AjoutPageGarde", "NPages", "Email",
                                            "Destinataire2AAfficherEnPremier"}));

  struct Cas
  {
    const char* Element;
    const char* Valeur;
  } cas[] = {
      {"Nom", "Lefèvre"},
      {"NomEntite", "Famille <Lefèvre> & fils"},
      {"AdrLigne3", ""},
      {"CP", "69003"},
      {"Pays", "France"},
      {"Coul", "true"},
      {"Reduc", "false"},
      {"RV", "true"},
      {"Affranchissement", "3"},
      {"AjusterAffranchissement", "false"},
      {"AjoutPageGarde", "true"},
      {"NPages", "4000000000"},
      {"Email", "anne.lefevre@exemple.fr"},
      {"Destinataire2AAfficherEnPremier", "true"},
  };
  // string() also gives an empty text for a missing element, so the AdrLigne3 row relies on the
  // list of names above to prove that it exists.
  for (const Cas& k : cas)
    EXPECT_EQ(XPath(chemin, std::string("string(/Destinataire/") + k.Element + ")"), k.Valeur) << k.Element;
}

TEST_F(DestinataireXml, PaysVideSansElementLesAutresToujours)
{
  const std::string chemin = Sauver(TypeDestinataireCourrier{});
  EXPECT_EQ(XPath(chemin, "count(/Destinataire/Pays)"), "0");
  // One fewer than the 25 of the filled recipient: Pays alone is dropped.
  EXPECT_EQ(XPath(chemin, "count(/Destinataire/*)"), "24");
  EXPECT_EQ(XPath(chemin, "count(/Destinataire/AdrLigne1)"), "1");
  EXPECT_EQ(XPath(chemin, "string(/Destinataire/Affranchissement)"), "0");
  EXPECT_EQ(XPath(chemin, "string(/Destinataire/NPages)"), "0");
  EXPECT_EQ(XPath(chemin, "string(/Destinataire/PND)"), "false");
}
}  // namespace type_destinataire_courrier_test

// The delegated-authentication settings screen as the administrator drives it, the
// providers' metadata fetched over HTTPS from a loopback stand-in by the file-update
// manager: a SAML provider read and kept across openings; a WS-Federation one refused over
// plain HTTP, failing on a 404 and on a page that is not XML (the good copy kept).
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/security/FicheDelegationsAuthentification.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ParametresDelegationWsFed.h"
#include "console/security/ServicesDelegations.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/http/SessionsClientsHttp.h"
#include "tests/console/AttenteQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/SiteAssistanceSimule.h"

namespace fiche_delegations_test
{
using outils::TSiteAssistanceSimule;

// The certificate's DER bytes in Base64, as metadata carry them.
std::string CertificatBase64(const std::string& AFichierPem)
{
  // A file that cannot be opened makes the loop end at once, so the result is then an empty string
  // and not an error.
  std::ifstream f(AFichierPem);
  std::string ligne, r;
  // The prefix test drops the PEM armour lines, BEGIN and END; the other lines are joined without
  // their line breaks, which gives one continuous Base64 text.
  while (std::getline(f, ligne))
    if (ligne.rfind("-----", 0) != 0) r += ligne;
  return r;
}

// Two sign-on services are declared, POST before Redirect, so a reader that simply took the first
// would show /post where the test expects /sso. The attributes are likewise written mail first,
// givenName second, the reverse of the order expected on screen.
std::string MetadataSaml(const std::string& ACertificat)
{
  return "<md:EntityDescriptor xmlns:md=\"urn:oasis:names:tc:SAML:2.0:metadata\" "
         "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\" "
         "entityID=\"https://idp.ecole.test/idp\"><md:IDPSSODescriptor "
         "protocolSupportEnumeration=\"urn:oasis:names:tc:SAML:2.0:protocol\">"
         "<md:KeyDescriptor use=\"signing\"><ds:KeyInfo><ds:X509Data><ds:X509Certificate>" +
         ACertificat +
         "</ds:X509Certificate></ds:X509Data></ds:KeyInfo></md:KeyDescriptor>"
         "<md:SingleSignOnService Binding=\"urn:oasis:names:tc:SAML:2.0:bindings:HTTP-POST\" "
         "Location=\"https://idp.ecole.test/post\"/>"
         "<md:SingleSignOnService Binding=\"urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect\" "
         "Location=\"https://idp.ecole.test/sso\"/>"
         "<saml:Attribute Name=\"urn:oid:0.9.2342.19200300.100.1.3\" FriendlyName=\"mail\"/>"
         "<saml:Attribute Name=\"urn:oid:2.5.4.42\" FriendlyName=\"givenName\"/>"
         "</md:IDPSSODescriptor></md:EntityDescriptor>";
}

// The single claim carries both a display name, "UPN", and a description, "Nom principal", with
// different texts, so the test can tell which of the two the attribute list shows.
std::string MetadataWsFed(const std::string& ACertificat, const std::string& AAdresse)
{
  return "<EntityDescriptor xmlns=\"urn:oasis:names:tc:SAML:2.0:metadata\" entityID=\"http://adfs.ecole.test/adfs\">"
         "<RoleDescriptor xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:fed=\"http://docs.oasis-open.org/wsfed/federation/200706\" xsi:type=\"fed:SecurityTokenServiceType\" "
         "protocolSupportEnumeration=\"http://docs.oasis-open.org/wsfed/federation/200706\">"
         "<KeyDescriptor use=\"signing\"><KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><X509Data>"
         "<X509Certificate>" +
         ACertificat +
         "</X509Certificate></X509Data></KeyInfo></KeyDescriptor><fed:ClaimTypesOffered>"
         "<auth:ClaimType xmlns:auth=\"http://docs.oasis-open.org/wsfed/authorization/200706\" "
         "Uri=\"http://schemas.xmlsoap.org/ws/2005/05/identity/claims/upn\"><auth:DisplayName>UPN</auth:DisplayName>"
         "<auth:Description>Nom principal</auth:Description></auth:ClaimType></fed:ClaimTypesOffered>"
         "<fed:PassiveRequestorEndpoint><EndpointReference xmlns=\"http://www.w3.org/2005/08/addressing\"><Address>" +
         AAdresse + "</Address></EndpointReference></fed:PassiveRequestorEndpoint></RoleDescriptor></EntityDescriptor>";
}

class FicheDelegations : public EnvironnementIsole
{
protected:
  // The steps build on each other: the folders need the application information, the services need
  // the folders and the sessions, and the storage takes its default file from the folders.
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // A failure here ends SetUp and GoogleTest skips the test body, but TearDown still runs, so it
    // has to cope with fields that were never filled.
    ASSERT_TRUE(FSite.Echec().empty()) << FSite.Echec();
    FInformation = TRef<IInformationApplication>(
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0}, win64, FRANCE)
            .get());
    FDossiers = TRef<IDossierSpecial>(NouveauRef<TDossierSpecial>(FInformation.get(), nullptr, nullptr).get());
    FSessions = NouveauRef<TSessionsClientsHttp>(Chemin("config") + "/", "Essai/1.0");
    // The stand-in's certificate is the only authority; the copies of the sessions inherit it.
    FSessions->DefinirAutoritesDeConfiance(FSite.FichierCertificat());
    // The services receive bare pointers to objects the fixture holds; TearDown therefore
    // withdraws them before it lets those objects go.
    InstallerServicesDelegations(FDossiers.get(), FSessions.get());
    // One storage serves all the openings of a test. Ouvrir gives the same pointer to each new
    // form, so what one form validates is what the next one finds.
    FStockage = std::make_unique<TStockageDelegationsAuthentification>(
        TStockageDelegationsAuthentification::FichierParDefaut(FDossiers.get()));
    FCertificat = CertificatBase64(FSite.FichierCertificat());
  }
  void TearDown() override
  {
    // The form was given the storage and the metadata manager as bare pointers, so it is destroyed
    // before the services are withdrawn; the rest follows in the reverse order of SetUp, the base
    // class last.
    FFiche.reset();
    RetirerServicesDelegations();
    FSessions = nullptr;
    FDossiers = nullptr;
    FInformation = nullptr;
    EnvironnementIsole::TearDown();
  }
  TFicheDelegationsAuthentification* Ouvrir()
  {
    // The new form is built before the assignment destroys the previous one, so a pointer returned
    // by an earlier call is dangling afterwards. The tests take the returned pointer again at each
    // opening.
    FFiche = std::make_unique<TFicheDelegationsAuthentification>(nullptr, FStockage.get(), GestionnaireServicesMetadata());
    FFiche->show();
    // EXPECT and not ASSERT, since GoogleTest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FFiche.get()));
    return FFiche.get();
  }
  // The address typed in its edit, then "Actualiser".
  void Actualiser(const std::string& AAdresse)
  {
    TKVEdit* edit = FFiche->EditAdresseMetadata();
    // Typing inserts into whatever the edit already holds, so the address left by an earlier call
    // is selected and deleted first.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(AAdresse));
    // The outcome is not awaited here; each caller waits for the status it expects.
    QTest::mouseClick(FFiche->BtnActualiser(), Qt::LeftButton);
  }
  // Reads one column of the top-level rows in their displayed order, so comparing the result
  // checks the sorting as well as the texts.
  static std::vector<std::string> Lignes(QTreeWidget* AListe, int AColonne)
  {
    std::vector<std::string> r;
    for (int i = 0; i < AListe->topLevelItemCount(); ++i) r.push_back(AListe->topLevelItem(i)->text(AColonne).toStdString());
    return r;
  }

  TSiteAssistanceSimule FSite;
  TRef<IInformationApplication> FInformation;
  TRef<IDossierSpecial> FDossiers;
  TRef<TSessionsClientsHttp> FSessions;
  // Declared before FFiche, so it is destroyed after the form that points to it.
  std::unique_ptr<TStockageDelegationsAuthentification> FStockage;
  std::unique_ptr<TFicheDelegationsAuthentification> FFiche;
  std::string FCertificat;
};

// A SAML provider added, its metadata fetched and read (login address, attributes sorted,
// signing certificate), stored by "Valider"; opened again, it is read from the local copy
// without going back to the provider.
TEST_F(FicheDelegations, SamlLuEtGardeDUneOuvertureALAutre)
{
  // The answer has to be registered before the click that fetches it.
  FSite.Repondre("/idp/metadata", TSiteAssistanceSimule::TReponse{200, "OK", "application/samlmetadata+xml", {},
                                                                   MetadataSaml(FCertificat)});
  TFicheDelegationsAuthentification* f = Ouvrir();
  EXPECT_EQ(f->ListeDelegations()->count(), 0);
  QTest::mouseClick(f->BtnAjouterSaml(), Qt::LeftButton);
  ASSERT_EQ(f->ListeDelegations()->count(), 1);
  EXPECT_EQ(f->ListeDelegations()->item(0)->text().toStdString(), "SAML (SAML)");
  EXPECT_EQ(f->TexteStatut(), "Métadonnées non lues");
  Actualiser(FSite.Url("/idp/metadata"));
  // What the form shows: its status label, filled with the rest when the answer's notice
  // reaches the form (the metadata's own state is read a moment before).
  KV_ATTENDRE_EGAL(f->LabelStatut()->Caption(), std::string("Métadonnées lues"), 15000);
  EXPECT_EQ(f->LabelAdresseConnexion()->Caption(), "https://idp.ecole.test/sso") << "the redirect binding's";
  EXPECT_EQ(Lignes(f->ListeAttributs(), 0), (std::vector<std::string>{"givenName", "mail"}));
  EXPECT_EQ(Lignes(f->ListeAttributs(), 1), (std::vector<std::string>{"urn:oid:2.5.4.42", "urn:oid:0.9.2342.19200300.100.1.3"}));
  EXPECT_EQ(Lignes(f->ListeCertificats(), 0), std::vector<std::string>{"127.0.0.1"});
  // Nothing is selected first, so the text is added to the default name: "SAML" becomes "SAML
  // ENT", as the second opening checks.
  QTest::keyClicks(f->EditNom(), QStringLiteral(" ENT"));
  QTest::keyClick(f->EditNom(), Qt::Key_Return);
  QTest::mouseClick(f->CBActive(), Qt::LeftButton);
  QTest::mouseClick(f->BtnValider(), Qt::LeftButton);
  EXPECT_EQ(f->ModalResult(), mrOk);
  // The mask keeps only the group's read, write and execute bits, and none of them may be set on
  // the stored file.
  EXPECT_EQ(std::filesystem::status(FStockage->Fichier()).permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);

  f = Ouvrir();
  ASSERT_EQ(f->ListeDelegations()->count(), 1);
  EXPECT_EQ(f->ListeDelegations()->item(0)->text().toStdString(), "SAML ENT (SAML)");
  EXPECT_TRUE(f->CBActive()->Checked());
  EXPECT_EQ(f->EditAdresseMetadata()->text().toStdString(), FSite.Url("/idp/metadata"));
  // No wait this time: the status is expected as soon as the form is open, since nothing has to be
  // fetched.
  EXPECT_EQ(f->TexteStatut(), "Métadonnées lues");
  EXPECT_EQ(f->LabelAdresseConnexion()->Caption(), "https://idp.ecole.test/sso");
  EXPECT_EQ(FSite.Requetes().size(), 1u) << "the local copy served the second opening";
}

// A WS-Federation provider: a plain-HTTP address is refused before anything is sent; a 404
// and a page that is not XML are told under the state, the copy read before staying.
TEST_F(FicheDelegations, WsFedRefusEtEchecsSansPerteDeLaCopie)
{
  // Called again, it registers another body for the same path, which lets the test change what the
  // provider answers between two fetches.
  const auto repondre = [this](const std::string& ACorps) {
    FSite.Repondre("/federationmetadata.xml", TSiteAssistanceSimule::TReponse{200, "OK", "application/xml", {}, ACorps});
  };
  repondre(MetadataWsFed(FCertificat, "https://adfs.ecole.test/adfs/ls/"));
  TFicheDelegationsAuthentification* f = Ouvrir();
  QTest::mouseClick(f->BtnAjouterWsFed(), Qt::LeftButton);
  ASSERT_EQ(f->ListeDelegations()->count(), 1);
  EXPECT_EQ(f->ListeDelegations()->item(0)->text().toStdString(), "ADFS (WS-Fédération)");

  // A second server, speaking plain HTTP, with a request list of its own: that list staying empty
  // proves that the refusal comes before any connection is used.
  TSiteAssistanceSimule clair(false);
  const std::string http = clair.Url("/federationmetadata.xml");
  Actualiser(http);
  KV_ATTENDRE_VRAI(f->TexteStatut().rfind("Échec du téléchargement", 0) == 0, 15000);
  EXPECT_EQ(f->TexteStatut(), "Échec du téléchargement : L'adresse « " + http +
                                  " » n'est pas une adresse https : les métadonnées ne sont pas téléchargées.");
  EXPECT_TRUE(clair.Requetes().empty());

  // The test registers no answer for this path. The wait looks for "404" because the status
  // already begins with "Échec du téléchargement" after the refusal, and waiting for that prefix
  // would succeed at once.
  Actualiser(FSite.Url("/absent.xml"));
  KV_ATTENDRE_VRAI(f->TexteStatut().find("404") != std::string::npos, 15000);
  EXPECT_EQ(f->TexteStatut(), "Échec du téléchargement : " + FSite.Url("/absent.xml") + " a répondu 404.");

  Actualiser(FSite.Url("/federationmetadata.xml"));
  KV_ATTENDRE_EGAL(f->LabelStatut()->Caption(), std::string("Métadonnées lues"), 15000);
  EXPECT_EQ(f->LabelAdresseConnexion()->Caption(), "https://adfs.ecole.test/adfs/ls/");
  // The claim's description is shown, not its display name "UPN".
  EXPECT_EQ(Lignes(f->ListeAttributs(), 0), std::vector<std::string>{"Nom principal"});

  // The provider answers a page of error with 200: refused, the copy kept.
  repondre("<html><body>Maintenance");
  // The address stays in the edit, so the click alone fetches the same one again.
  QTest::mouseClick(f->BtnActualiser(), Qt::LeftButton);
  KV_ATTENDRE_VRAI(f->TexteStatut().find("n'est pas un document XML") != std::string::npos, 15000);
  EXPECT_EQ(f->LabelAdresseConnexion()->Caption(), "https://adfs.ecole.test/adfs/ls/");
  QTest::mouseClick(f->BtnValider(), Qt::LeftButton);
  f = Ouvrir();
  // The failed fetch leaves no trace in the next opening: the status comes from the good copy.
  EXPECT_EQ(f->TexteStatut(), "Métadonnées lues");
  EXPECT_EQ(f->LabelAdresseConnexion()->Caption(), "https://adfs.ecole.test/adfs/ls/");

  // Removed and validated: its copy goes with it.
  const std::string copie =
      (std::filesystem::path(FDossiers->DossierDonnees()) /
       TParametresDelegationWsFed::NomFichierMetadata(f->Delegations().front()->GetId()))
          .string();
  // Checked before the removal, so that its absence afterwards means something. The path is also
  // worked out beforehand, as it needs the identifier of a provider still in the list.
  EXPECT_TRUE(std::filesystem::exists(copie));
  // No row is clicked first: the form just opened already shows its only provider, and the removal
  // applies to that one.
  QTest::mouseClick(f->BtnSupprimer(), Qt::LeftButton);
  QTest::mouseClick(f->BtnValider(), Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(copie));
  EXPECT_EQ(Ouvrir()->ListeDelegations()->count(), 0);
}
}  // namespace fiche_delegations_test

// The SAML and WS-Federation delegations: their providers' metadata read whatever
// prefixes (or default namespace) the document uses, the descriptors they publish
// (checked by xmllint on the saved file), their XML and binary forms.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "console/security/InterpreteurMetadataSaml.h"
#include "console/security/InterpreteurMetadataWsFed.h"
#include "console/security/ParametresDelegationSaml.h"
#include "console/security/ParametresDelegationWsFed.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Flux.h"
#include "framework/transport/CertificatPfx.h"

namespace metadata_saml_wsfed_test
{
// Two self-signed certificates (CN=signature1, CN=signature2), DER in Base64.
const char* const kCert1 =
    "MIIBgDCCASWgAwIBAgIUQ2Oi3RcTBhgqZMekHnwbIwrmXMAwCgYIKoZIzj0EAwIwFTETMBEGA1UEAwwKc2lnbmF0dXJlMTAeFw0yNjEyMTYxMDIwMDha"
    "Fw0zNjEyMTMxMDIwMDhaMBUxEzARBgNVBAMMCnNpZ25hdHVyZTEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAS6FMFCHKYkVuQxtOjD2UaNl7qQCUP3"
    "l4wjEvigJc9ctBedVPFPbfwAPo3fDR4lxZ4jUitYwhGJOovZWTlv50YDo1MwUTAdBgNVHQ4EFgQUY4F3ZVUlG/sl/Wgm2jda76vMZXQwHwYDVR0jBBgw"
    "FoAUY4F3ZVUlG/sl/Wgm2jda76vMZXQwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEA/Zo2Cxl/BL6MJiYQHg4UkPlrhpuH+wu4kHv9"
    "q9TLzTsCIQDvkqKSJ3SJaYglSmgFfQFY+Jl4LsfGr8DnK+oUPZhJ0A==";
// The two subjects differ so that a test can tell which key was picked. In the SAML template
// kCert2 sits under use="encryption" and kCert1 under use="signing"; in the WS-Federation template
// kCert2 is the signing one.
const char* const kCert2 =
    "MIIBfjCCASWgAwIBAgIUGEMQTv5IPNno/Yrgk+2+txLcj10wCgYIKoZIzj0EAwIwFTETMBEGA1UEAwwKc2lnbmF0dXJlMjAeFw0yNjEyMTYxMDIwMDha"
    "Fw0zNjEyMTMxMDIwMDhaMBUxEzARBgNVBAMMCnNpZ25hdHVyZTIwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAARZCIjAQ/25f8WbC/eJRshKtRH3rZlx"
    "s/DWz51H+FC9sHLPdoebqTZGE2vpIWlMJcQbnVwC014lt/xIx/rX9nF7o1MwUTAdBgNVHQ4EFgQU3AAEEittYoaT45Nr9i5mnq8ER68wHwYDVR0jBBgw"
    "FoAU3AAEEittYoaT45Nr9i5mnq8ER68wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAxyMB/xu3k+L66fdorSOyo+l8sNVT/zcFQQepf"
    "cDCY8QIgJg5W+hxR7Zs3+2Fwe7+Tgtm9GWD9AaPArUIWrM5fCBw=";

// The delegation's own identifier. It must differ from kSource, because the notification test
// passes kSource as the identifier of some other delegation and expects the answer to be ignored.
const TGUID kId = TGUID::Parse("{0F5C2A11-2B3C-4D5E-8F90-A1B2C3D4E5F6}");
const TGUID kSource = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");

// Replaces each occurrence from left to right and returns the changed copy; a text without ADe
// comes back as it was. ADe must not be empty, since an empty search matches at every position and
// the loop would not end.
std::string Remplacer(std::string ATexte, const std::string& ADe, const std::string& AVers)
{
  // The search resumes after the inserted text, not at p, so a replacement that contains ADe is
  // not replaced again: turning "a" into "aa" in "ba" gives "baa" and stops.
  for (std::size_t p = ATexte.find(ADe); p != std::string::npos; p = ATexte.find(ADe, p + AVers.size()))
    ATexte.replace(p, ADe.size(), AVers);
  return ATexte;
}

// Gives each test a directory of its own. The suites further down are aliases of this class, so
// they share its helpers and keep their own names. Its members are public because Publier, a free
// function, builds a path from FDossier.
class Dossier : public ::testing::Test
{
public:
  void SetUp() override
  {
    // mkdtemp writes the generated name over the six X's, so the template has to be a writable
    // array and not a pointer to a literal.
    char modele[] = "/tmp/kvmetadataXXXXXX";
    FDossier = mkdtemp(modele);
  }
  // Deletes the directory with whatever the test left in it, so tests have no need to remove their
  // files one by one.
  void TearDown() override { std::filesystem::remove_all(FDossier); }
  // Writing the same name twice replaces the content, which the loops over cases rely on. The path
  // returned can be opened at once.
  std::string Ecrire(const std::string& ANom, const std::string& ATexte) const
  {
    const std::string chemin = FDossier + "/" + ANom;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // reader opens the path. Binary mode keeps the bytes as given.
    std::ofstream(chemin, std::ios::binary) << ATexte;
    return chemin;
  }
  // xmllint's answer to an XPath expression on the file.
  static std::string Xpath(const std::string& AFichier, const std::string& AExpression)
  {
    // The expression goes between double quotes for the shell, so its own literals must use single
    // quotes, and it must hold no double quote, dollar sign or backquote. The error output is
    // merged into the answer, so a parse error or an empty node set shows up in the failed
    // comparison instead of vanishing.
    const std::string commande = "xmllint --xpath \"" + AExpression + "\" '" + AFichier + "' 2>&1";
    std::string r;
    // If the command cannot be started the result stays empty, which still fails the comparisons
    // that expect a value.
    if (FILE* p = popen(commande.c_str(), "r"))
    {
      char tampon[512];
      while (std::size_t n = fread(tampon, 1, sizeof tampon, p)) r.append(tampon, n);
      // Closing waits for the command to end. The line ends xmllint adds are then trimmed, so that
      // "true\n" compares equal to "true".
      pclose(p);
    }
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
  }
  std::string FDossier;
};

// The certificate must not be null. For a subject of CN=signature1 the simple name is
// "signature1", which is what the tests compare.
std::string SujetDe(ICertificat* ACertificat) { return ACertificat->NomSujet(CERT_NOM_SIMPLE); }

// ---------------------------------------------------------------------------
// SAML metadata. The template is written with the prefixes M (metadata), D (xmldsig)
// and S (assertion), each replaced per case; an empty prefix means a default namespace.

const char* const kMetadataSaml = R"(<?xml version="1.0"?>
<M:EntityDescriptor xmlns:M="urn:oasis:names:tc:SAML:2.0:metadata" entityID="https://idp">
  <M:IDPSSODescriptor protocolSupportEnumeration="urn:oasis:names:tc:SAML:1.1:protocol">
    <M:SingleSignOnService Binding="urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect" Location="https://ancien/sso"/>
  </M:IDPSSODescriptor>
  <M:IDPSSODescriptor protocolSupportEnumeration="urn:x urn:oasis:names:tc:SAML:2.0:protocol">
    <M:KeyDescriptor use="encryption"><D:KeyInfo xmlns:D="http://www.w3.org/2000/09/xmldsig#"><D:X509Data><D:X509Certificate>CERT2</D:X509Certificate></D:X509Data></D:KeyInfo></M:KeyDescriptor>
    <M:KeyDescriptor use="signing"><D:KeyInfo xmlns:D="http://www.w3.org/2000/09/xmldsig#"><D:X509Data><D:X509Certificate>
CERT1
</D:X509Certificate></D:X509Data></D:KeyInfo></M:KeyDescriptor>
    <M:SingleSignOnService Binding="urn:oasis:names:tc:SAML:2.0:bindings:HTTP-POST" Location="https://idp/post"/>
    <M:SingleSignOnService Binding="urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect" Location="https://idp/redirect"/>
    <S:Attribute xmlns:S="urn:oasis:names:tc:SAML:2.0:assertion" Name="urn:b" FriendlyName="b"/>
    <S:Attribute xmlns:S="urn:oasis:names:tc:SAML:2.0:assertion" Name="urn:A" FriendlyName="A"/>
    <S:Attribute xmlns:S="urn:oasis:names:tc:SAML:2.0:assertion" Name="urn:a" FriendlyName="a"/>
  </M:IDPSSODescriptor>
</M:EntityDescriptor>
)";

// Fills in the certificates, then renames the template's one-letter prefixes. With AM empty,
// "<M:EntityDescriptor xmlns:M=" becomes "<EntityDescriptor xmlns="; with "md" it becomes
// "<md:EntityDescriptor xmlns:md=".
std::string MetadataSaml(const std::string& AM, const std::string& AD, const std::string& AS)
{
  std::string t = Remplacer(Remplacer(kMetadataSaml, "CERT1", kCert1), "CERT2", kCert2);
  // Changes the declaration, the opening tags and the closing tags together; missing one of the
  // three would leave an unbound prefix or mismatched tags. Base64 has neither "<" nor ":", so the
  // certificates are left alone.
  const auto prefixe = [&](std::string ATexte, const char* ALettre, const std::string& APrefixe) {
    ATexte = Remplacer(ATexte, std::string("xmlns:") + ALettre + "=", APrefixe.empty() ? "xmlns=" : "xmlns:" + APrefixe + "=");
    ATexte = Remplacer(ATexte, std::string("<") + ALettre + ":", APrefixe.empty() ? "<" : "<" + APrefixe + ":");
    return Remplacer(ATexte, std::string("</") + ALettre + ":", APrefixe.empty() ? "</" : "</" + APrefixe + ":");
  };
  // M is renamed first, then D, then S. A new prefix must therefore not be a capital D or S that
  // is still to come, or the next pass would rename it too; the lower-case "m" used for D is
  // distinct from the template's M.
  return prefixe(prefixe(prefixe(t, "M", AM), "D", AD), "S", AS);
}

using InterpreteurMetadataSaml = Dossier;

// The same content must give the same result under each set of prefixes. The second case gives "m"
// to xmldsig and "dsig" to the assertions, so a reader that goes by prefix would be misled. In the
// third, KeyInfo declares a default namespace again for its own subtree.
TEST_F(InterpreteurMetadataSaml, LePrefixeDuFournisseurNeComptePas)
{
  struct Cas
  {
    const char* nom;
    std::string texte;
  } cas[] = {
      {"prefixes usuels", MetadataSaml("md", "ds", "saml")},
      {"prefixes inhabituels", MetadataSaml("q1", "m", "dsig")},
      {"namespaces par defaut", MetadataSaml("", "", "s2")},
  };
  for (const Cas& c : cas)
  {
    // The first argument is the local copy that is read, the second the address it came from.
    const auto r = TInterpreteurMetadataSaml::Interpreter(Ecrire("idp.xml", c.texte), "https://idp/metadata");
    EXPECT_EQ(r.ServeurWsFedContacte, scs_Contacte) << c.nom;
    // The second descriptor, the one of SAML 2.0.
    EXPECT_EQ(r.UrlLogin, "https://idp/redirect") << c.nom;
    // Only the key marked "signing" is kept, though the "encryption" one comes first in the
    // descriptor. Its Base64 stands between line breaks in the template, so blanks around it must
    // be accepted. The assertion stops the test before the index below could go past the end.
    ASSERT_EQ(r.CertificatsSignature.size(), 1u) << c.nom;
    EXPECT_EQ(SujetDe(r.CertificatsSignature[0].get()), "signature1") << c.nom;
    // The template lists b, A, a; the expected order A, a, b shows that the claims are sorted
    // after reading and that two names differing only by case are both kept.
    EXPECT_EQ(r.Claims, (TypeClaims{{"urn:A", "A"}, {"urn:a", "a"}, {"urn:b", "b"}})) << c.nom;
  }
}

// Covers what the status says when there is nothing to read, when reading fails, and when a
// readable document lacks what is sought. Partial results after a failure are checked too, because
// callers can see them.
TEST_F(InterpreteurMetadataSaml, Etats)
{
  const auto interpreter = [&](const std::string& ATexte) {
    return TInterpreteurMetadataSaml::Interpreter(Ecrire("idp.xml", ATexte), "https://idp/metadata");
  };
  // Neither a file nor an address means nothing was configured, which is told apart from a
  // failure.
  EXPECT_EQ(TInterpreteurMetadataSaml::Interpreter("", "").ServeurWsFedContacte, scs_Inconnu);
  // An address without a local copy: never fetched here.
  EXPECT_EQ(TInterpreteurMetadataSaml::Interpreter("", "https://idp/metadata").ServeurWsFedContacte, scs_Erreur);
  // A path that does not exist is an error even with an empty address: the "unknown" state needs
  // both arguments empty.
  EXPECT_EQ(TInterpreteurMetadataSaml::Interpreter(FDossier + "/absent.xml", "").ServeurWsFedContacte, scs_Erreur);
  // A truncated tag is not well-formed XML, so the parser's failure must come back as a status and
  // not as an exception.
  EXPECT_EQ(interpreter("<md:EntityDescriptor").ServeurWsFedContacte, scs_Erreur);

  // Another namespace behind the usual prefix: no descriptor, nothing learnt.
  auto r = interpreter(Remplacer(MetadataSaml("md", "ds", "saml"), "SAML:2.0:metadata", "SAML:2.0:autre"));
  // The status speaks of reading the document, not of finding anything in it: a well-formed file
  // with no matching descriptor still counts as contacted.
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Contacte);
  EXPECT_TRUE(r.UrlLogin.empty() && r.Claims.empty() && r.CertificatsSignature.empty());

  r = interpreter(Remplacer(MetadataSaml("md", "ds", "saml"), "bindings:HTTP-Redirect\" Location=\"https://idp/",
                            "bindings:SOAP\" Location=\"https://idp/"));
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Contacte);
  // Empty means no fallback: neither the POST address of the same descriptor nor the redirect
  // address of the SAML 1.1 one is taken instead.
  EXPECT_EQ(r.UrlLogin, "");

  // An attribute without a name stops the reading: what came before stays, the claims
  // keep their full length, unsorted.
  r = interpreter(Remplacer(MetadataSaml("md", "ds", "saml"), "Name=\"urn:A\" ", ""));
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Erreur);
  EXPECT_EQ(r.UrlLogin, "https://idp/redirect");
  EXPECT_EQ(r.CertificatsSignature.size(), 1u);
  // Traced through the template: urn:b fills the first slot, the nameless second attribute raises
  // the error, and the third is not reached, so two default entries remain after the first.
  EXPECT_EQ(r.Claims, (TypeClaims{{"urn:b", "b"}, {}, {}}));

  // The signing certificate becomes text that cannot be decoded. The login address is still
  // expected below, although its element comes after the certificate in the document.
  r = interpreter(Remplacer(MetadataSaml("md", "ds", "saml"), kCert1, "pas du base64 !"));
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Erreur);
  EXPECT_EQ(r.UrlLogin, "https://idp/redirect");
}

// Declares one external entity that points to a local file and one internal entity, then uses both
// as the login address. Neither replacement text may reach the result; the status is left
// unchecked.
TEST_F(InterpreteurMetadataSaml, NiDtdNiEntiteExterne)
{
  const std::string secret = Ecrire("secret.txt", "contenu secret");
  std::string t = MetadataSaml("md", "ds", "saml");
  // A DOCTYPE is legal only between the XML declaration and the root element, hence the insertion
  // just before the root. The search needs the "md" prefix chosen on the line above.
  t.insert(t.find("<md:EntityDescriptor"), "<!DOCTYPE md:EntityDescriptor [<!ENTITY x SYSTEM \"file://" + secret +
                                              "\"><!ENTITY y \"interne\">]>\n");
  // Only the SAML 2.0 redirect address is swapped for the references, as that is the value the
  // reader returns as UrlLogin.
  t = Remplacer(t, "https://idp/redirect", "&x;&y;");
  const auto r = TInterpreteurMetadataSaml::Interpreter(Ecrire("idp.xml", t), "https://idp/metadata");
  // "secret" occurs both in the file's content and in its name, so this also catches the path
  // leaking out. The unexpanded text "&x;&y;" would contain neither searched word.
  EXPECT_EQ(r.UrlLogin.find("secret"), std::string::npos) << r.UrlLogin;
  EXPECT_EQ(r.UrlLogin.find("interne"), std::string::npos) << r.UrlLogin;
}

// ---------------------------------------------------------------------------
// What the delegations publish.

class TUrlPrincipale : public TObjetInterfacable, public virtual IUrlPubliquePrincipale
{
  KV_CLASSE(TUrlPrincipale, TObjetInterfacable)
  KV_INTERFACES(IUrlPubliquePrincipale)
  explicit TUrlPrincipale(std::string AUrl) : TObjetInterfacable(true), FUrl(std::move(AUrl)) {}
  // The main address reaches a delegation as a decoration added after construction, whereas the
  // secondary ones below are handed to its constructor.
  std::string UrlPublique() override { return FUrl; }
  std::string FUrl;
};
KV_CLASSE_IMPL(TUrlPrincipale)

class TUrlsSecondaires : public TObjetInterfacable, public virtual IFournisseurUrlSecondaires
{
  KV_CLASSE(TUrlsSecondaires, TObjetInterfacable)
  KV_INTERFACES(IFournisseurUrlSecondaires)
  explicit TUrlsSecondaires(std::vector<std::string> AUrls) : TObjetInterfacable(true), FUrls(std::move(AUrls)) {}
  // Returned in the given order, which the published descriptors are expected to follow after the
  // main address.
  std::vector<std::string> UrlsSecondaires() override { return FUrls; }
  std::vector<std::string> FUrls;
};
KV_CLASSE_IMPL(TUrlsSecondaires)

TRef<ICertificat> Certificat(const char* ABase64)
{
  TBytes der;
  // EXPECT is used because gtest's ASSERT macros need a function returning void. A decoding
  // failure is recorded and the function goes on with whatever der holds.
  EXPECT_TRUE(DecoderBase64(ABase64, der));
  return CertificatDepuisOctets(der);
}

// The descriptor written under an EntityDescriptor of its own, saved to a file.
std::string Publier(Dossier& ADossier, IAlimentationMetadata* ADelegation, ICertificat* ACertificat)
{
  // The delegation adds its descriptor below a root element supplied by the caller, so the test
  // has to build that root. ACertificat may be null, which stands for a publication without a key.
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("md:EntityDescriptor");
  // Declares the md prefix on the root before the delegation writes its elements under it.
  TXMLUtils::AffecterAttribut(d->DocumentElement(), "xmlns:md", NS_SAML_METADATA);
  ADelegation->AlimenterMetadata(d->DocumentElement(), ACertificat);
  // The name is fixed, so a second call in the same test overwrites the first descriptor.
  const std::string fichier = ADossier.FDossier + "/publie.xml";
  TXMLUtils::SauverDocument(d.get(), fichier);
  return fichier;
}

using PublicationMetadata = Dossier;

// These are string literals pasted into the XPath expressions. Elements are matched by local name
// and namespace because xmllint --xpath takes no prefix bindings, and so that the checks do not
// depend on the prefixes published.
#define MD "namespace-uri()='urn:oasis:names:tc:SAML:2.0:metadata'"
#define DS "namespace-uri()='http://www.w3.org/2000/09/xmldsig#'"

// Checks the published service-provider descriptor: one endpoint per address and binding, a single
// default, and the certificate offered for encryption only.
TEST_F(PublicationMetadata, DescripteurSaml)
{
  auto delegation = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr, nullptr, nullptr,
                                                          Nouveau<TUrlsSecondaires>(std::vector<std::string>{"https://b/sso"}));
  delegation->AjouterDecoration(IUrlPubliquePrincipale::IID, Nouveau<TUrlPrincipale>("https://a/sso"));
  TRef<ICertificat> cle = Certificat(kCert2);
  const std::string f = Publier(*this, delegation.get(), cle.get());
  // Starts from any root, then takes its direct child, so the descriptor must not be nested
  // deeper.
  const std::string sp = "/*/*[local-name()='SPSSODescriptor' and " MD "]";
  const std::string acs = sp + "/*[local-name()='AssertionConsumerService' and " MD "]";
  EXPECT_EQ(Xpath(f, "string(" + sp + "/@protocolSupportEnumeration)"), "urn:oasis:names:tc:SAML:2.0:protocol");
  EXPECT_EQ(Xpath(f, "string(" + sp + "/@WantAssertionsSigned)"), "true");
  // Two addresses times two bindings.
  EXPECT_EQ(Xpath(f, "count(" + acs + ")"), "4");
  const char* const redirect = "urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect";
  const char* const post = "urn:oasis:names:tc:SAML:2.0:bindings:HTTP-POST";
  // Expected endpoints in index order: for each address the redirect binding, then POST. Only the
  // main address's redirect is the default.
  struct Ligne
  {
    const char *binding, *location, *defaut;
  } lignes[] = {{redirect, "https://a/sso", "true"},
                {post, "https://a/sso", "false"},
                {redirect, "https://b/sso", "false"},
                {post, "https://b/sso", "false"}};
  for (int i = 0; i < 4; ++i)
  {
    // Selects by the index attribute and not by position, so a missing or duplicated index shows
    // up as a wrong value.
    const std::string e = acs + "[@index='" + std::to_string(i) + "']";
    EXPECT_EQ(Xpath(f, "string(" + e + "/@Binding)"), lignes[i].binding) << i;
    EXPECT_EQ(Xpath(f, "string(" + e + "/@Location)"), lignes[i].location) << i;
    EXPECT_EQ(Xpath(f, "string(" + e + "/@isDefault)"), lignes[i].defaut) << i;
  }
  EXPECT_EQ(Xpath(f, "count(" + acs + "[@isDefault='true'])"), "1");
  const std::string cert = sp + "/*[local-name()='KeyDescriptor' and " MD " and @use='encryption']"
                                "/*[local-name()='KeyInfo' and " DS "]/*[local-name()='X509Data' and " DS "]"
                                "/*[local-name()='X509Certificate' and " DS "]";
  EXPECT_EQ(Xpath(f, "count(" + cert + ")"), "1");
  // The key passed in is published for encryption; announcing it for signing as well would be a
  // change of contract.
  EXPECT_EQ(Xpath(f, "count(//*[@use='signing'])"), "0");
  // The two certificates are compared as decoded bytes, so line breaks or wrapping in the
  // published Base64 make no difference.
  TBytes publie, attendu;
  ASSERT_TRUE(DecoderBase64(Xpath(f, "string(" + cert + ")"), publie));
  ASSERT_TRUE(DecoderBase64(kCert2, attendu));
  EXPECT_EQ(publie, attendu);

  // Without a certificate or any address: the bare descriptor.
  auto nue = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr);
  // This overwrites publie.xml, the file f also names, so the checks on the first descriptor have
  // to be finished before this call.
  const std::string g = Publier(*this, nue.get(), nullptr);
  EXPECT_EQ(Xpath(g, "count(" + sp + "/*)"), "0");
}

#define FED "namespace-uri()='http://docs.oasis-open.org/wsfed/federation/200706'"
#define ADR "namespace-uri()='http://www.w3.org/2005/08/addressing'"
#define AUTH "namespace-uri()='http://docs.oasis-open.org/wsfed/authorization/200706'"

// The WS-Federation counterpart: a typed role descriptor with one endpoint per address, the
// encryption key, and a requested claim for each attribute that has a namespace.
TEST_F(PublicationMetadata, DescripteurWsFed)
{
  auto delegation = NouveauRef<TParametresDelegationWsFed>(kId, "ADFS", kSource, nullptr, nullptr, nullptr,
                                                           Nouveau<TUrlsSecondaires>(std::vector<std::string>{"https://b/"}));
  delegation->AjouterDecoration(IUrlPubliquePrincipale::IID, Nouveau<TUrlPrincipale>("https://a/"));
  TypeParamAuthWsFed p;
  // Only two attribute types get a namespace here; the others stay empty and must not be
  // published, hence the two claims counted below.
  p.NamespacesAttributs[auwfNom] = "urn:nom";
  p.NamespacesAttributs[auwfGroupe] = "urn:groupe";
  delegation->SetParamAuthWsFed(p);
  TRef<ICertificat> cle = Certificat(kCert1);
  const std::string f = Publier(*this, delegation.get(), cle.get());
  const std::string role = "/*/*[local-name()='RoleDescriptor' and " MD "]";
  EXPECT_EQ(Xpath(f, "count(" + role + ")"), "1");
  EXPECT_EQ(Xpath(f, "string(" + role + "/@*[local-name()='type' and namespace-uri()='http://www.w3.org/2001/XMLSchema-instance'])"),
            "fed:ApplicationServiceType");
  EXPECT_EQ(Xpath(f, "string(" + role + "/@protocolSupportEnumeration)"),
            "http://docs.oasis-open.org/wsfed/federation/200706");
  // The xsi:type value's prefix is declared for the federation namespace where it is used.
  EXPECT_EQ(Xpath(f, "string(" + role + "/namespace::fed)"), "http://docs.oasis-open.org/wsfed/federation/200706");
  // The address is three levels down and changes namespace on the way, from federation to
  // addressing, so each step is checked with its own.
  const std::string adresses = role + "/*[local-name()='PassiveRequestorEndpoint' and " FED "]"
                                      "/*[local-name()='EndpointReference' and " ADR "]/*[local-name()='Address' and " ADR "]";
  EXPECT_EQ(Xpath(f, "count(" + adresses + ")"), "2");
  // The parentheses make the position apply to the whole result. Without them, [1] would select
  // the first Address of each EndpointReference and [2] would select nothing.
  EXPECT_EQ(Xpath(f, "string((" + adresses + ")[1])"), "https://a/");
  EXPECT_EQ(Xpath(f, "string((" + adresses + ")[2])"), "https://b/");
  EXPECT_EQ(Xpath(f, "count(" + role + "/*[local-name()='KeyDescriptor' and @use='encryption'])"), "1");
  const std::string claims = role + "/*[local-name()='ClaimTypesRequested' and " FED "]/*[local-name()='ClaimType' and " AUTH "]";
  EXPECT_EQ(Xpath(f, "count(" + claims + ")"), "2");
  // The name comes before the group, the order in which the claims are expected whatever order
  // they were set in.
  EXPECT_EQ(Xpath(f, "string((" + claims + ")[1]/@Uri)"), "urn:nom");
  EXPECT_EQ(Xpath(f, "string((" + claims + ")[2]/@Uri)"), "urn:groupe");
  // Both are marked optional: the same count as without the filter.
  EXPECT_EQ(Xpath(f, "count(" + claims + "[@Optional='true'])"), "2");
  // The children come in the published order: endpoints, key, requested claims.
  EXPECT_EQ(Xpath(f, "local-name(" + role + "/*[last()])"), "ClaimTypesRequested");
}

// ---------------------------------------------------------------------------
// SAML delegation: forms and the file-update manager.

// The manager's side of the exchange, noted; the local copy is a path the test sets.
class TGestionnaireNote : public TObjetInterfacable, public virtual IGestionnaireMiseAjourFichiers
{
  KV_CLASSE(TGestionnaireNote, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireMiseAjourFichiers)
  TGestionnaireNote() : TObjetInterfacable(true) {}
  // Notes only the file name; the other arguments are dropped, so a test cannot check them through
  // Appels.
  void DeclarerFichier(const TGUID&, const std::string& ANomFichier, const std::string&, std::int32_t, std::int32_t, bool,
                       bool) override
  {
    Appels.push_back("DeclarerFichier " + ANomFichier);
  }
  void OublierFichier(const TGUID&) override { Appels.push_back("OublierFichier"); }
  void DeclarerUrl(const TGUID&, const std::string& AUrl) override { Appels.push_back("DeclarerUrl " + AUrl); }
  void DefinirUrls(const TGUID&, const std::vector<std::string>& AUrls) override
  {
    Appels.push_back("DefinirUrls " + std::to_string(AUrls.size()));
  }
  // Not noted in Appels, so a delegation may ask for the path as often as it likes without
  // disturbing the expected calls. Empty until a test sets Chemin, which stands for no local copy
  // yet.
  std::string CheminFichier(const TGUID&) override { return Chemin; }
  // Only notes the request. Nothing is fetched and no notification is sent: the test plays the
  // answer itself through Abonne.
  void Actualiser(const TGUID&) override { Appels.push_back("Actualiser"); }
  // Holds a single subscriber; a second subscription replaces the first.
  void Abonner(INotifMiseAJourFichier* AAbonne) override { Abonne = AAbonne; }
  // Clears the field only for the current subscriber, so one that has already been replaced cannot
  // remove its successor.
  void Desabonner(INotifMiseAJourFichier* AAbonne) override
  {
    if (Abonne == AAbonne) Abonne = nullptr;
  }
  // The orders received, as text and in sequence. Tests clear it between two phases to compare
  // only the latest ones.
  std::vector<std::string> Appels;
  std::string Chemin;
  TRef<INotifMiseAJourFichier> Abonne;
};
KV_CLASSE_IMPL(TGestionnaireNote)

using DelegationSaml = Dossier;

// Follows one delegation through its life: subscribing, asking for a file, filtering and reading
// the answers, keeping what it learnt through a failed refresh, and unsubscribing.
TEST_F(DelegationSaml, GestionnaireEtNotifications)
{
  // Declared outside the inner block so that it outlives the delegation and can be inspected once
  // that one is gone.
  auto gestionnaire = NouveauRef<TGestionnaireNote>();
  {
    auto d = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr, nullptr, gestionnaire.get());
    ASSERT_TRUE(gestionnaire->Abonne);
    d->SetURLMetadataServeur("https://idp/metadata");
    d->SetURLMetadataServeur("https://idp/metadata");  // the same address is not fetched again
    EXPECT_EQ(gestionnaire->Appels, (std::vector<std::string>{"DefinirUrls 1", "Actualiser"}));
    // Chemin is still empty, so there is no copy to read and the status waits for an answer.
    EXPECT_EQ(d->GetStatutMetadata(), scs_EnCours);

    // Another delegation's file, then ours.
    gestionnaire->Chemin = Ecrire("copie.xml", MetadataSaml("x", "y", "z"));
    // The identifier decides, not the flag: an answer for kSource is ignored even when it reports
    // a changed file.
    gestionnaire->Abonne->SurReponse(kSource, true);
    EXPECT_EQ(d->GetStatutMetadata(), scs_EnCours);
    gestionnaire->Abonne->SurReponse(kId, false);  // first copy: read
    EXPECT_EQ(d->GetStatutMetadata(), scs_Contacte);
    EXPECT_EQ(d->GetUrlLogin(), "https://idp/redirect");
    EXPECT_EQ(d->GetClaims().size(), 3u);

    // Unchanged copy: not read again, even if it went bad since.
    Ecrire("copie.xml", "pas du xml");
    // The file now holds invalid XML, so a status still at "contacted" proves it was not opened.
    gestionnaire->Abonne->SurReponse(kId, false);
    EXPECT_EQ(d->GetStatutMetadata(), scs_Contacte);
    // A failed refresh does not discard the values read from the earlier copy.
    gestionnaire->Abonne->SurErreur(kId, "délai dépassé");
    EXPECT_EQ(d->GetStatutMetadata(), scs_Contacte);
    // The flag now reports a change, so the same invalid file is read and the status turns to
    // error.
    gestionnaire->Abonne->SurReponse(kId, true);
    EXPECT_EQ(d->GetStatutMetadata(), scs_Erreur);

    // The address emptied: what was learnt goes.
    gestionnaire->Appels.clear();
    // One call is expected, with an empty list of addresses, and no refresh, since nothing is left
    // to fetch.
    d->SetURLMetadataServeur("");
    EXPECT_EQ(gestionnaire->Appels, (std::vector<std::string>{"DefinirUrls 0"}));
    EXPECT_EQ(d->GetStatutMetadata(), scs_Inconnu);
    // The fake manager still returns its path; the delegation answers empty because it has no
    // address any more.
    EXPECT_EQ(d->CheminMetadata(), "");
    EXPECT_EQ(d->GetUrlLogin(), "");
  }
  EXPECT_FALSE(gestionnaire->Abonne) << "unsubscribed when the delegation goes";
}

// Checks the short and full XML forms, the reading rules for booleans, and a round trip through
// the binary formatter.
TEST(DelegationSamlFormes, XmlEtBinaire)
{
  auto d = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr);
  d->SetURLMetadataServeur("https://idp/metadata");
  d->SetIdentifiantUnique("uid");
  d->SetLoginDirect(true);
  d->SetLoginDirectPasDeReponse(true);
  d->SetAccesInvite(true);
  EXPECT_EQ(d->GetStatutMetadata(), scs_Inconnu) << "no manager: nothing fetched";

  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("D");
  d->SerialiserDansXml(doc->DocumentElement(), false);
  // Has to run before the next call, which adds the "Complet" child to this same root.
  EXPECT_FALSE(doc->DocumentElement().first_child()) << "only the common attributes";
  d->SerialiserDansXml(TXMLUtils::AjouterNoeudFils(doc->DocumentElement(), "Complet"), true);
  const IDOMNode complet = doc->DocumentElement().child("Complet");
  std::vector<std::string> enfants;
  // Gathers name and text together, so a single comparison covers the children's names, order and
  // values.
  for (IDOMNode n : complet.children()) enfants.push_back(std::string(n.name()) + "=" + n.text().get());
  EXPECT_EQ(enfants, (std::vector<std::string>{"IdSourceIdentifiant=" + kSource.ToString(),
                                                "URLMetadataServeur=https://idp/metadata", "LoginDirect=true",
                                                "LoginDirectToutLeTemps=false", "LoginDirectPasDeReponse=true",
                                                "IdentifiantUnique=uid", "AccesInvite=true"}));
  EXPECT_EQ(TXMLUtils::ValeurAttribut(complet, "Protocole"), "daSAML");

  // Both format versions must read the same full form alike for this protocol.
  for (std::int32_t version : {2, 3})
  {
    // Starts with empty identifiers and name, so the values found afterwards can only come from
    // the XML.
    auto relu = NouveauRef<TParametresDelegationSaml>(TGUID{}, "", TGUID{}, nullptr);
    relu->DeserialiserDepuisXml(complet, version);
    EXPECT_EQ(relu->GetURLMetadataServeur(), "https://idp/metadata") << version;
    EXPECT_EQ(relu->GetIdentifiantUnique(), "uid") << version;
    EXPECT_TRUE(relu->GetLoginDirect() && relu->GetLoginDirectPasDeReponse() && relu->GetAccesInvite()) << version;
    EXPECT_FALSE(relu->GetLoginDirectToutLeTemps()) << version;
  }
  // Booleans: "true" in any case or "1"; a missing child reads as false.
  TRef<IDOMDocument> autre = ChargerDocumentDom(
      "<D Protocole='daSAML' Id='{0F5C2A11-2B3C-4D5E-8F90-A1B2C3D4E5F6}' Nom='n'><LoginDirect>TRUE</LoginDirect>"
      "<AccesInvite>1</AccesInvite><LoginDirectToutLeTemps>oui</LoginDirectToutLeTemps></D>");
  auto lu = NouveauRef<TParametresDelegationSaml>(TGUID{}, "", TGUID{}, nullptr);
  lu->DeserialiserDepuisXml(autre->DocumentElement(), 3);
  EXPECT_TRUE(lu->GetLoginDirect());
  EXPECT_TRUE(lu->GetAccesInvite());
  // "oui" is neither "true" nor "1", so it reads as false without an error.
  EXPECT_FALSE(lu->GetLoginDirectToutLeTemps());
  EXPECT_FALSE(lu->GetLoginDirectPasDeReponse());

  // Binary form through the meta-information, by class name.
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->WriteInterface(static_cast<IParametresDelegationAuthentification*>(d.get()), TFSTout::Classe());
  }
  // Writing leaves the position at the end of the stream; without going back to the start the
  // reader would find nothing. The writing formatter has already gone out of scope.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TRef<IParametresDelegationAuthentificationSaml> b = Supports<IParametresDelegationAuthentificationSaml>(f->ReadInterface(TFSTout::Classe()));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetId(), kId);
  EXPECT_EQ(b->GetNom(), "IdP");
  EXPECT_EQ(b->GetIdSourceIdentifiant(), kSource);
  EXPECT_EQ(b->GetProtocole(), daSAML);
  EXPECT_EQ(b->GetURLMetadataServeur(), "https://idp/metadata");
  EXPECT_EQ(b->GetIdentifiantUnique(), "uid");
  EXPECT_TRUE(b->GetLoginDirect() && b->GetLoginDirectPasDeReponse() && b->GetAccesInvite());
  EXPECT_FALSE(b->GetLoginDirectToutLeTemps());
  // Two SAML delegations are always alike.
  EXPECT_TRUE(d->EstIdentique(lu.get()));
  // lu has no metadata address and another name than d, so this shows that neither counts for this
  // protocol, unlike WS-Federation.
  EXPECT_TRUE(d->MemeProtocole(lu.get()));
}

// ---------------------------------------------------------------------------
// WS-Federation metadata: prefixes F (federation), X (schema instance), A (addressing),
// U (authorization), M (metadata), D (xmldsig).

const char* const kMetadataWsFed = R"(<?xml version="1.0"?>
<M:EntityDescriptor xmlns:M="urn:oasis:names:tc:SAML:2.0:metadata" xmlns:X="http://www.w3.org/2001/XMLSchema-instance" xmlns:F="http://docs.oasis-open.org/wsfed/federation/200706" entityID="sts">
  <M:RoleDescriptor X:type="F:ApplicationServiceType" protocolSupportEnumeration="http://docs.oasis-open.org/wsfed/federation/200706">
    <F:PassiveRequestorEndpoint><A:EndpointReference xmlns:A="http://www.w3.org/2005/08/addressing"><A:Address>https://mauvais/</A:Address></A:EndpointReference></F:PassiveRequestorEndpoint>
  </M:RoleDescriptor>
  <M:RoleDescriptor X:type="F:SecurityTokenServiceType" protocolSupportEnumeration="http://docs.oasis-open.org/wsfed/federation/200706">
    <M:KeyDescriptor use="signing"><D:KeyInfo xmlns:D="http://www.w3.org/2000/09/xmldsig#"><D:X509Data><D:X509Certificate>CERT2</D:X509Certificate></D:X509Data></D:KeyInfo></M:KeyDescriptor>
    <F:ClaimTypesOffered>
      <U:ClaimType xmlns:U="http://docs.oasis-open.org/wsfed/authorization/200706" Uri="urn:b"><U:Description>b</U:Description></U:ClaimType>
      <U:ClaimType xmlns:U="http://docs.oasis-open.org/wsfed/authorization/200706" Uri="urn:sans"/>
      <U:ClaimType xmlns:U="http://docs.oasis-open.org/wsfed/authorization/200706" Uri="urn:A"><U:DisplayName>x</U:DisplayName><U:Description>A</U:Description></U:ClaimType>
    </F:ClaimTypesOffered>
    <F:PassiveRequestorEndpoint><A:EndpointReference xmlns:A="http://www.w3.org/2005/08/addressing"><A:Address>https://sts/adfs/ls/</A:Address></A:EndpointReference></F:PassiveRequestorEndpoint>
  </M:RoleDescriptor>
</M:EntityDescriptor>
)";

// Renames the prefixes in the order given, so a new prefix must not be a capital letter still to
// come. M, X and F are declared on the same root element: at most one of them may be empty, or the
// root would declare xmlns twice.
std::string MetadataWsFed(std::initializer_list<std::pair<const char*, std::string>> APrefixes)
{
  std::string t = Remplacer(kMetadataWsFed, "CERT2", kCert2);
  for (const auto& [lettre, prefixe] : APrefixes)
  {
    // A std::string, so that the concatenations below build strings instead of adding pointers.
    const std::string l(lettre);
    t = Remplacer(t, "xmlns:" + l + "=", prefixe.empty() ? "xmlns=" : "xmlns:" + prefixe + "=");
    t = Remplacer(t, "<" + l + ":", prefixe.empty() ? "<" : "<" + prefixe + ":");
    t = Remplacer(t, "</" + l + ":", prefixe.empty() ? "</" : "</" + prefixe + ":");
    // Attribute names and the xsi:type values (qualified names of the document).
    t = Remplacer(t, " " + l + ":type=", " " + prefixe + ":type=");
    // Handles qualified names inside attribute values: with F as "q", the type becomes
    // "q:SecurityTokenServiceType"; with F empty, it has no prefix at all. X itself must not be
    // empty, because the attribute would then be written " :type=" and a default namespace does
    // not apply to attributes.
    t = Remplacer(t, "\"" + l + ":", prefixe.empty() ? "\"" : "\"" + prefixe + ":");
  }
  return t;
}

using InterpreteurMetadataWsFed = Dossier;

// The second case swaps familiar prefixes around: "fed" means the metadata and "xsi" means
// xmldsig. Both elements and the prefix inside the type's value have to be resolved through the
// declarations in scope.
TEST_F(InterpreteurMetadataWsFed, LePrefixeDuFournisseurNeComptePas)
{
  struct Cas
  {
    const char* nom;
    std::string texte;
  } cas[] = {
      {"prefixes usuels", MetadataWsFed({{"M", "md"}, {"X", "xsi"}, {"F", "fed"}, {"A", "wsa"}, {"U", "auth"}, {"D", "ds"}})},
      {"prefixes inhabituels",
       MetadataWsFed({{"M", "fed"}, {"X", "t"}, {"F", "q"}, {"A", "a0"}, {"U", "m"}, {"D", "xsi"}})},
      // The federation namespace as the default one: the type value has no prefix.
      {"namespace par defaut", MetadataWsFed({{"M", "md"}, {"X", "xsi"}, {"F", ""}, {"A", ""}, {"U", ""}, {"D", ""}})},
  };
  for (const Cas& c : cas)
  {
    const auto r = TInterpreteurMetadataWsFed::Interpreter(Ecrire("sts.xml", c.texte), "https://sts/metadata");
    EXPECT_EQ(r.ServeurWsFedContacte, scs_Contacte) << c.nom;
    EXPECT_EQ(r.ParamAuthWsFed.UrlLogin, "https://sts/adfs/ls/") << c.nom;
    ASSERT_EQ(r.CertificatsSignature.size(), 1u) << c.nom;
    EXPECT_EQ(SujetDe(r.CertificatsSignature[0].get()), "signature2") << c.nom;
    // A claim without description is kept; sorted by description.
    EXPECT_EQ(r.ParamAuthWsFed.Claims, (TypeClaims{{"urn:sans", ""}, {"urn:A", "A"}, {"urn:b", "b"}})) << c.nom;
  }
}

// The same states as for SAML, plus a type value whose prefix leads to another namespace.
TEST_F(InterpreteurMetadataWsFed, Etats)
{
  const auto interpreter = [&](const std::string& ATexte) {
    return TInterpreteurMetadataWsFed::Interpreter(Ecrire("sts.xml", ATexte), "https://sts/metadata");
  };
  const std::string usuel = MetadataWsFed({{"M", "md"}, {"X", "xsi"}, {"F", "fed"}, {"A", "wsa"}, {"U", "auth"}, {"D", "ds"}});
  EXPECT_EQ(TInterpreteurMetadataWsFed::Interpreter("", "").ServeurWsFedContacte, scs_Inconnu);
  EXPECT_EQ(TInterpreteurMetadataWsFed::Interpreter("", "https://sts").ServeurWsFedContacte, scs_Erreur);
  // The element is not closed, so parsing fails.
  EXPECT_EQ(interpreter("<a>").ServeurWsFedContacte, scs_Erreur);

  // The type's prefix bound to another namespace: no token service.
  auto r = interpreter(Remplacer(usuel, "xsi:type=\"fed:SecurityTokenServiceType\"",
                                 "xsi:type=\"fed:SecurityTokenServiceType\" xmlns:fed=\"urn:autre\""));
  // The new declaration sits on the role descriptor itself and hides the root's, so
  // "fed:SecurityTokenServiceType" now resolves to "urn:autre". The document was read without
  // error, hence "contacted" with an empty address.
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Contacte);
  EXPECT_EQ(r.ParamAuthWsFed.UrlLogin, "");

  // Takes the mandatory Uri from the third and last claim only.
  r = interpreter(Remplacer(usuel, " Uri=\"urn:A\"", ""));
  EXPECT_EQ(r.ServeurWsFedContacte, scs_Erreur);
  EXPECT_EQ(r.CertificatsSignature.size(), 1u);
  // The first two claims stay in document order, unsorted, since the error comes before the sort;
  // the third slot exists but is empty.
  EXPECT_EQ(r.ParamAuthWsFed.Claims, (TypeClaims{{"urn:b", "b"}, {"urn:sans", ""}, {}}));
}

// ---------------------------------------------------------------------------
// The WS-Federation record and delegation.

TEST(ParamAuthWsFed, FormeXml)
{
  TypeParamAuthWsFed p;
  p.URLMetadataServeur = "https://sts/metadata";
  p.LoginDirect = true;
  p.DirectPasDeReponse = true;
  p.NamespacesAttributs[auwfNom] = "urn:nom";
  p.FiltresGroupes[pucEleves] = {"g1", "g2"};
  p.FiltresGroupes[pucPersonnelsTechniques] = {"tech"};
  p.UrlLogin = "https://sts/ls/";
  p.Claims = {{"urn:c", "c"}};
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("R");
  // False leaves out the values taken from the metadata, here UrlLogin and Claims, although p has
  // both.
  p.SerialiserDansXml(d->DocumentElement(), false);
  const IDOMNode r = d->DocumentElement();
  std::vector<std::string> enfants;
  for (IDOMNode n : r.children()) enfants.push_back(n.name());
  // Booleans are written even when false, while a group filter appears only when it has values:
  // the teachers' list is empty and absent. Names are compared letter for letter, the last one
  // exactly as spelled here.
  EXPECT_EQ(enfants, (std::vector<std::string>{"Version", "URLMetadataServeur", "RechercheParIdentite", "LoginDirect",
                                                "AccesInvite", "LoginDirectToutLeTemps", "LoginDirectPasDeReponse",
                                                "Correspondances", "FiltresEleves", "FiltresPersonnelsTechinques"}));
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Version", ""), "1");
  // A single attribute type was filled in, so a single entry is written. Its Type is the
  // enumeration's number, 1 for auwfNom.
  EXPECT_EQ(SelectionnerNoeuds(r, "Correspondances/Attribut").size(), 1u);
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Correspondances/Attribut[@Type='1']", ""), "urn:nom");

  TypeParamAuthWsFed lu;
  // Filled beforehand to show that reading a form without these two elements leaves them untouched
  // and does not clear them.
  lu.UrlLogin = "gardee";
  lu.Claims = {{"urn:garde", "g"}};
  lu.DeserialiserDepuisXml(r, nullptr);
  EXPECT_EQ(lu.URLMetadataServeur, p.URLMetadataServeur);
  EXPECT_TRUE(lu.LoginDirect && lu.DirectPasDeReponse);
  EXPECT_FALSE(lu.RechercheParIdentite || lu.DirectToutLeTemps || lu.AccesInviteSansWsFed);
  EXPECT_EQ(lu.NamespacesAttributs, p.NamespacesAttributs);
  EXPECT_EQ(lu.FiltresGroupes, p.FiltresGroupes);
  // What the metadata taught is not in this form: the values in place stay.
  EXPECT_EQ(lu.UrlLogin, "gardee");
  EXPECT_EQ(lu.Claims, (TypeClaims{{"urn:garde", "g"}}));

  // With true the learnt values are written too, and reading them replaces the ones kept above.
  TRef<IDOMDocument> avec = TXMLUtils::NouveauDocumentAvecRacine("R");
  p.SerialiserDansXml(avec->DocumentElement(), true);
  lu.DeserialiserDepuisXml(avec->DocumentElement(), nullptr);
  EXPECT_EQ(lu.UrlLogin, "https://sts/ls/");
  EXPECT_EQ(lu.Claims, p.Claims);
}

// Types 0 to 5 are valid. The value 4294967296 is 2 to the power 32, which would turn into 0 if
// cut to 32 bits, so the range has to be checked before any narrowing. An out-of-range entry is
// skipped without stopping the reading.
TEST(ParamAuthWsFed, TypeDAttributHorsDesSixIgnore)
{
  struct Cas
  {
    const char* type;
    bool lu;
  } cas[] = {{"0", true}, {"5", true}, {"6", false}, {"-1", false}, {"255", false}, {"4294967296", false}};
  for (const Cas& c : cas)
  {
    TRef<IDOMDocument> d = ChargerDocumentDom(std::string("<R><Correspondances><Attribut Type='2'>urn:prenom</Attribut>"
                                                          "<Attribut Type='") +
                                              c.type + "'>urn:x</Attribut></Correspondances></R>");
    TypeParamAuthWsFed p;
    p.DeserialiserDepuisXml(d->DocumentElement(), nullptr);
    // The valid entry comes first and must survive whatever follows it. None of the tested types
    // is 2, so no case can overwrite it.
    EXPECT_EQ(p.NamespacesAttributs[auwfPrenom], "urn:prenom") << c.type;
    int remplis = 0;
    for (const std::string& s : p.NamespacesAttributs) remplis += !s.empty();
    // Two filled entries when the tested type is accepted, otherwise only "urn:prenom".
    EXPECT_EQ(remplis, c.lu ? 2 : 1) << c.type;
  }
  TRef<IDOMDocument> d = ChargerDocumentDom("<R><Correspondances><Attribut Type='x'>urn:x</Attribut></Correspondances></R>");
  TypeParamAuthWsFed p;
  // A type that is not a number is an error, unlike a number out of range, which is ignored.
  EXPECT_THROW(p.DeserialiserDepuisXml(d->DocumentElement(), nullptr), EConvertError);
}

// Reads a stored node under two format versions, then checks which differences count when two
// delegations are compared.
TEST(DelegationWsFed, LectureEtComparaisons)
{
  // A stored version-2 node: "Actif" as a child, an entity identifier.
  TRef<IDOMDocument> d = ChargerDocumentDom(
      "<D Protocole='daWsFed' Id='{11111111-2222-3333-4444-555555555555}' Nom='ADFS'><Actif>1</Actif>"
      "<EntityId>urn:service</EntityId><EmpreinteSHA1>AB12</EmpreinteSHA1>"
      "<FiltresEleves><Valeur>g1</Valeur><Valeur>g2</Valeur></FiltresEleves></D>");
  auto a = NouveauRef<TParametresDelegationWsFed>(TGUID{}, "", TGUID{}, nullptr);
  a->DeserialiserDepuisXml(d->DocumentElement(), 2);
  EXPECT_TRUE(a->GetActif());
  // The node has no IdSourceIdentifiant child; the expected value is the one in its Id attribute.
  EXPECT_EQ(a->GetIdSourceIdentifiant(), kSource);
  EXPECT_EQ(a->GetParamAuthWsFed().FEmpreinteSHA1Chiffrement, "AB12");
  // The entity identifier is reached through a separate interface, which has to be asked for from
  // the delegation.
  TRef<IDecorationParametresAvecEntityId> entite = Supports<IDecorationParametresAvecEntityId>(
      static_cast<IParametresDelegationAuthentification*>(a.get()));
  ASSERT_TRUE(entite);
  EXPECT_EQ(entite->GetEntityId(), "urn:service");
  // Version 3 reads "Actif" as an attribute only.
  auto v3 = NouveauRef<TParametresDelegationWsFed>(TGUID{}, "", TGUID{}, nullptr);
  v3->DeserialiserDepuisXml(d->DocumentElement(), 3);
  EXPECT_FALSE(v3->GetActif());

  auto b = NouveauRef<TParametresDelegationWsFed>(kId, "ADFS", kSource, nullptr);
  TypeParamAuthWsFed p = a->GetParamAuthWsFed();
  // The same two groups in reverse order: filters are compared by content, whatever the order, so
  // the delegations are still identical. Replacing g1 by g3 further down makes them differ.
  p.FiltresGroupes[pucEleves] = {"g2", "g1"};
  p.UrlLogin = "https://ailleurs/";  // learnt values are not compared
  b->SetParamAuthWsFed(p);
  EXPECT_TRUE(a->EstIdentique(b.get()));
  EXPECT_TRUE(a->MemeProtocole(b.get()));
  p.FiltresGroupes[pucEleves] = {"g2", "g3"};
  b->SetParamAuthWsFed(p);
  EXPECT_FALSE(a->EstIdentique(b.get()));
  // Starts again from a's values so that the metadata address is the only difference left.
  p = a->GetParamAuthWsFed();
  p.URLMetadataServeur = "https://sts/";
  b->SetParamAuthWsFed(p);
  EXPECT_FALSE(a->EstIdentique(b.get()));
  // For WS-Federation, having the same protocol also requires the same metadata address.
  EXPECT_FALSE(a->MemeProtocole(b.get()));
  auto saml = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr);
  EXPECT_FALSE(a->MemeProtocole(saml.get()));
  // Given a delegation of another protocol, MemeProtocole answers false but EstIdentique throws,
  // so a caller with mixed kinds should ask the former first.
  EXPECT_THROW(a->EstIdentique(saml.get()), Exception);

  // Direct login alone is not permanent; the second flag has to be set as well.
  p.LoginDirect = true;
  b->SetParamAuthWsFed(p);
  EXPECT_FALSE(b->EstLoginDirectPermanent());
  p.DirectToutLeTemps = true;
  b->SetParamAuthWsFed(p);
  EXPECT_TRUE(b->EstLoginDirectPermanent());
  b->SetAccesInvite(true);
  // The setter writes into the record itself, so the value is also seen through GetParamAuthWsFed.
  EXPECT_TRUE(b->GetParamAuthWsFed().AccesInviteSansWsFed);
}

// Covers the factory's default name and the XML and binary round trips, using EstIdentique to
// compare the records as a whole.
TEST(DelegationWsFed, FormesEtInstanciation)
{
  auto instanciateur = NouveauRef<TInstanciateurParametresDelegationWsFed>(TParametresDelegationWsFed::ClasseStatique());
  TRef<IParametresDelegationAuthentification> sansNom = instanciateur->InstancierParametres(kId, "", kSource);
  // An empty name is replaced by "ADFS", while a given one such as "STS" is kept.
  EXPECT_EQ(sansNom->GetNom(), "ADFS");
  EXPECT_EQ(sansNom->GetProtocole(), daWsFed);
  EXPECT_EQ(instanciateur->InstancierParametres(kId, "STS", kSource)->GetNom(), "STS");
  // The reader's empty delegation keeps its empty name.
  TRef<TParametresDelegationWsFed> vide(dynamic_cast<TParametresDelegationWsFed*>(instanciateur->CreerInstance()));
  ASSERT_TRUE(vide);
  EXPECT_EQ(vide->GetNom(), "");

  auto d = NouveauRef<TParametresDelegationWsFed>(kId, "ADFS", kSource, nullptr);
  TypeParamAuthWsFed p;
  p.URLMetadataServeur = "https://sts/metadata";
  p.RechercheParIdentite = true;
  p.NamespacesAttributs[auwfIdentifiantUnique] = "urn:uid";
  p.FiltresGroupes[pucProfesseurs] = {"profs"};
  d->SetParamAuthWsFed(p);

  // The whole XML form: common values, then the record without what the metadata taught.
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("D");
  d->SerialiserDansXml(doc->DocumentElement(), true);
  // The full form still leaves out the login address: it comes from the metadata and is not stored
  // here.
  EXPECT_FALSE(NoeudExiste(doc->DocumentElement(), "UrlLogin"));
  EXPECT_EQ(TXMLUtils::ValeurTexte(doc->DocumentElement(), "FiltresProfesseurs/Valeur", ""), "profs");
  auto relu = NouveauRef<TParametresDelegationWsFed>(TGUID{}, "", TGUID{}, nullptr);
  relu->DeserialiserDepuisXml(doc->DocumentElement(), 3);
  EXPECT_TRUE(relu->EstIdentique(d.get()));
  // Checked apart from the comparison above to show that the identifier is read back as well.
  EXPECT_EQ(relu->GetId(), kId);

  // Binary form, by class name through the meta-information.
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->WriteInterface(static_cast<IParametresDelegationAuthentification*>(d.get()), TFSTout::Classe());
  }
  // Back to the start: the writer left the position after the data.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TRef<IParametresDelegationAuthentificationWsFed> b = Supports<IParametresDelegationAuthentificationWsFed>(f->ReadInterface(TFSTout::Classe()));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetId(), kId);
  EXPECT_EQ(b->GetNom(), "ADFS");
  EXPECT_TRUE(b->EstIdentique(d.get()));
}

using DelegationWsFedFichier = Dossier;

TEST_F(DelegationWsFedFichier, CopieEtSuppression)
{
  auto gestionnaire = NouveauRef<TGestionnaireNote>();
  // Set before the copy is made, so the delegation finds a local file as soon as it receives its
  // address. In the SAML test the path was still empty at that point and the status stayed
  // pending.
  gestionnaire->Chemin = Ecrire("federationmetadata.xml",
                                MetadataWsFed({{"M", "md"}, {"X", "xsi"}, {"F", "fed"}, {"A", "a"}, {"U", "auth"}, {"D", "ds"}}));
  // The source has no manager, so it has learnt nothing itself: the login address and claims found
  // in d afterwards come from the local file.
  auto source = NouveauRef<TParametresDelegationWsFed>(kSource, "ADFS", kSource, nullptr);
  TypeParamAuthWsFed p;
  p.URLMetadataServeur = "https://sts/metadata";
  source->SetParamAuthWsFed(p);
  auto d = NouveauRef<TParametresDelegationWsFed>(kId, "ADFS", kSource, nullptr, nullptr, gestionnaire.get());
  d->Copier(source.get());
  // Copying counts as a change of address: it is declared to the manager and a refresh is
  // requested.
  EXPECT_EQ(gestionnaire->Appels, (std::vector<std::string>{"DefinirUrls 1", "Actualiser"}));
  // Already contacted, though the test sent no notification: the existing copy was read during
  // Copier.
  EXPECT_EQ(d->GetStatutMetadata(), scs_Contacte);
  EXPECT_EQ(d->GetParamAuthWsFed().UrlLogin, "https://sts/adfs/ls/");
  EXPECT_EQ(d->GetParamAuthWsFed().Claims.size(), 3u);
  gestionnaire->Appels.clear();
  // The fake manager only notes the call, so the file's disappearance checked below is the
  // delegation's own doing.
  d->Supprimer();
  EXPECT_EQ(gestionnaire->Appels, (std::vector<std::string>{"OublierFichier"}));
  EXPECT_FALSE(std::filesystem::exists(gestionnaire->Chemin));
  auto saml = NouveauRef<TParametresDelegationSaml>(kId, "IdP", kSource, nullptr);
  // Copying from a delegation of another protocol is refused with an exception.
  EXPECT_THROW(d->Copier(saml.get()), Exception);
}
}  // namespace metadata_saml_wsfed_test

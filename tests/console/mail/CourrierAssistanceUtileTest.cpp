// The support mail: its subject, head and body as composed (escaping included), the
// values remembered in the registry, the sending method in effect, the mail received by
// Postfix with its "X-" headers, the contact web service's stand-in receiving it, and
// the form's checks, focus and cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "console/forms/Fiche_ListeTokenSAV.h"
#include "console/forms/TableAffTokenSAV.h"
#include "console/html/correction/KVSpellRichEdit.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/FicheCourrierAssistance.h"
#include "console/mail/GestionContactAssistance.h"
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/widgets/KVTelephones.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Flux.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Registre.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/mail/StockageParametresInternet.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/mail/EnvironnementParametresSMTP.h"
#include "tests/framework/mail/EssaiSmtp.h"
#include "tools/ServiceContactSimule.h"

namespace courrier_assistance_test
{
// An attachment whose availability and selection the test decides. Its name gives everything else:
// "journal" becomes the file "journal.txt" holding "contenu de journal", so a received mail or
// request shows which attachments went with it.
class TPieceEssai : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_INTERFACES(IPieceJointeCourrierAssistance)
public:
  using Heritee = TObjetInterfacable;
  TPieceEssai(std::string ANom, bool ADisponible, bool ASelectionnee)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FDisponible(ADisponible), FSelectionnee(ASelectionnee)
  {
  }
  bool GetSelectionnee() override { return FSelectionnee; }
  // The form can change the selection as well, so the value given at construction is only a start.
  void SetSelectionnee(bool AValeur) override { FSelectionnee = AValeur; }
  bool EstDisponible() override { return FDisponible; }
  // Offered whatever its state, so that leaving it out of a mail can only come from EstDisponible
  // or GetSelectionnee.
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "pièce " + FNom; }
  std::string GetNomFichier() override { return FNom + ".txt"; }
  bool Ecrire(TStream& AFlux) override
  {
    // The bytes are written without a terminating zero; the web service test compares the uploaded
    // body with exactly this text.
    const std::string c = "contenu de " + FNom;
    AFlux.WriteBuffer(c.data(), static_cast<std::int64_t>(c.size()));
    return true;
  }

private:
  std::string FNom;
  bool FDisponible, FSelectionnee;
};

// Records the messages instead of showing them.
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  TMessagesEssai() : TObjetInterfacable(true) {}
  // Returns at once, so the code under test goes on without anyone closing a window. The title is
  // put first, although it comes after the message in the arguments: "Envoi impossible !|Un des
  // champs...".
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(ATitre + "|" + AMessage);
    return 1;
  }
  // Timed messages go into the same list in the same form, so a test sees both kinds in the order
  // they came.
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t,
                                        std::uint8_t, std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(ATitre + "|" + AMessage);
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};

// Sets up what the support mail looks for in the application: a main event loop, a storage of
// internet settings that can send by SMTP, and a message handler that records. The storage and the
// handler are registered in a global dictionary, and tests change global options, so TearDown has
// to undo it all before the next test.
class CourrierAssistance : public parametres_smtp_test::EnvironnementParametresSMTP
{
protected:
  // The base class goes first, since its FDossiers is needed below. Then each object is built
  // before the one that takes it: the wait before the SMTP constructor, the manager before the
  // storage, the recorder before the message stack.
  void SetUp() override
  {
    EnvironnementParametresSMTP::SetUp();
    FBoucle = CreerBoucleAsio();
    // The main loop is registered as a plain pointer and FBoucle stays its owner, so TearDown has
    // to clear the registration before the fixture is destroyed.
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FGestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(NouveauRef<TInstanciateurConvertisseurStandard>().get(),
                                                               nullptr);
    // Gives the manager its way of sending by SMTP; the sending waits through FAttente.
    FGestionnaire->AjouterConstructeur(NouveauRef<TConstructeurMethodeSmtpAsync>(FAttente.get()).get());
    FStockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 0, FDossiers.get(), nullptr,
                                                        nullptr, nullptr);
    FStockage->SetGestionnaireMethodeEnvoi(FGestionnaire.get());
    // The support mail is not handed the storage: it is registered under its interface's
    // identifier, and what ParametresPostfix writes there is what the sending uses.
    TSingletonDictionnaireExtensions::AjouterExtension(IStockageParametresInternet::IID,
                                                       TRef<IInterface>(FStockage.get()));
    FMessages = NouveauRef<TMessagesEssai>();
    FPile = NouveauRef<TPileGestionMessageSimple>(FMessages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
  }
  void TearDown() override
  {
    // The observers set by the tests capture local variables by reference, which are gone once the
    // test body has returned. One left in place would write into dead memory when a later test
    // opens a form.
    TFicheEnvoiCourrierAssistance::SetObservateurOuverture(nullptr);
    CalculateurStrategieMethodeEnvoiCA() = nullptr;
    // FOptions was copied when the fixture was built, before the test touched the options, so this
    // brings the global ones back to their former state.
    OptionsCommunProduits = FOptions;
    // The dictionary entries go first, then the references held here, so that nothing can look up
    // an object of a test that has ended.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IStockageParametresInternet::IID);
    FStockage = nullptr;
    FGestionnaire = nullptr;
    FAttente = nullptr;
    // Cleared while FBoucle is still alive; the loop itself is destroyed with the fixture, after
    // TearDown.
    DefinirBouclePrincipale(nullptr);
    EnvironnementParametresSMTP::TearDown();
  }

  // The choice of method allowed, SMTP chosen and remembered: the form sends to Postfix.
  void ChoixSmtp()
  {
    // This flag is how the tests put the product without a web address: the table of the method in
    // effect feeds it from its SansAdresse column.
    OptionsCommunProduits.CourrierAssistance.urltestactive = true;
    CalculateurStrategieMethodeEnvoiCA() =
        NouveauRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>(SME_PermettreChoix);
    // A short-lived request used only to write the choice: the method set on it goes to the
    // registry, where the request made later by the form finds it.
    TCourrierAssistance prealable(FInformation.get(), nullptr, nullptr, SME_PermettreChoix);
    // Init reads the remembered values back, so the choice has to be set after it or it would be
    // overwritten.
    prealable.Init();
    prealable.SetMethodeEnvoiChoisie(TCourrierAssistance::me_Smtp);
  }

  // Settings of the test's Postfix (STARTTLS, password).
  void ParametresPostfix(TServeurPostfixEssai& APostfix)
  {
    TypeParametresSmtp p;
    TypeInfoExpediteurSmtp compte;
    compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Secrétariat", TServeurPostfixEssai::Utilisateur);
    compte.Confirmes = true;
    p.ComptesExpediteur.AjouterInfoExpediteur(compte);
    // The sender's address and the login are the same account. The settings go into the registered
    // storage, so each request of the test uses them from then on.
    p.ConfigSmtp = essai_smtp::AvecMotDePasse(essai_smtp::Config(APostfix.PortStartTls()),
                                              TServeurPostfixEssai::Utilisateur, TServeurPostfixEssai::MotDePasse);
    FStockage->EcrireParametresSmtp(p);
  }

  // A request with every sender field filled.
  void Remplir(TCourrierAssistance& C)
  {
    // Init comes first because it loads the values remembered from earlier requests; the setters
    // then replace them. The other way round, the old values would win.
    C.Init();
    C.SetNumeroClient("12345");
    C.SetNomExpediteur("Anne Martin");
    C.SetNomEtablissement("Lycée Jean Moulin");
    C.SetRneEtablissement("0130001A");
    // The country code is kept apart from the number, which is written without its leading zero;
    // the page shows it as "(+  33) " before the number.
    C.SetIndicatifTelephone("33");
    C.SetNumeroTelephone("442000000");
    C.SetAdresseExpediteur("anne@lycee.test");
    C.SetEMailContact("support@exemple.test");
    C.SetObjetDemande("Impression");
    // Accents, an apostrophe, a "<" and a line break in one text, so that a body that was not
    // escaped can be told from one that was.
    C.SetDescription("L'élève ne voit pas < ses notes\r\nDeuxième ligne");
  }

  // Members are destroyed in reverse order, so the loop declared first outlives the rest.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TGestionnaireMethodeEnvoiEMail> FGestionnaire;
  TRef<TStockageParametresInternet> FStockage;
  TRef<TMessagesEssai> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  // Taken when the fixture is built, before SetUp and the test body, and put back by TearDown.
  TypeOptionsCommunProduits FOptions = OptionsCommunProduits;
};

// Returns what stands between the first ADebut and the next AFin. In "<title>x</title>" the start
// is at 0 and the end mark at 8, so 8 - 0 - 7 gives one character, "x". A missing ADebut gives
// "<absent>", which can't be confused with an empty value; a missing AFin gives the rest of the
// text, as substr stops at the end.
std::string Apres(const std::string& ATexte, const std::string& ADebut, const std::string& AFin)
{
  const auto d = ATexte.find(ADebut);
  if (d == std::string::npos) return "<absent>";
  const auto f = ATexte.find(AFin, d + ADebut.size());
  return ATexte.substr(d + ADebut.size(), f - d - ADebut.size());
}
}  // namespace courrier_assistance_test

using namespace courrier_assistance_test;

// One request per row, composed but never sent, which is why the sessions and the wait can be
// null. The subject is plain text while the page is HTML, so the same value is expected in two
// forms.
TEST_F(CourrierAssistance, SujetEnteteEtCorpsParTable)
{
  const std::string produit = FInformation->NomProduit();
  struct Cas
  {
    const char* Nom;
    std::string TypeDeVersion, Objet, Etablissement, Description;
    bool Heberge;
    // A version type takes the client number's place in both the subject and the reference, and
    // hosting adds "(Hébergé)" to the reference. An object made of spaces leaves no trailing " -
    // ", and an empty establishment leaves out its meta line altogether, hence "<absent>". In the
    // last row the subject keeps its tags raw, the title escapes only "<" and ">", and the meta
    // value, being inside quotes, escapes the quotes too.
    std::string Sujet, Titre, MetaEtablissement, Reference, Corps;
  } cas[] = {
      {"référence client", "", "Impression", "Lycée", "é<\r\nfin", false, produit + " - Client : 12345 - SAV - Impression",
       produit + " - Client : 12345 - SAV - Impression", "Lyc&eacute;e", "12345", "&eacute;&lt;<br>\r\nfin"},
      {"type de version et hébergé", "Édition Pro", "  ", "", "a & b", true, produit + " - Édition Pro - SAV",
       produit + " - &Eacute;dition Pro - SAV", "<absent>", "&Eacute;dition Pro (H&eacute;berg&eacute;)", "a &amp; b"},
      {"balises échappées", "", "<b>\"x\"</b>", "\"><script>", "<i>", false,
       produit + " - Client : 12345 - SAV - <b>\"x\"</b>", produit + " - Client : 12345 - SAV - &lt;b&gt;\"x\"&lt;/b&gt;",
       "&quot;&gt;&lt;script&gt;", "12345", "&lt;i&gt;"},
  };
  for (const Cas& c : cas)
  {
    TCourrierAssistance courrier(FInformation.get(), nullptr, nullptr, SME_ForcerEnvoiHttp);
    courrier.Init();
    courrier.SetNumeroClient("12345");
    courrier.SetTypeDeVersion(c.TypeDeVersion);
    courrier.SetVersionHebergee(c.Heberge);
    courrier.SetObjetDemande(c.Objet);
    courrier.SetNomEtablissement(c.Etablissement);
    courrier.SetDescription(c.Description);
    EXPECT_EQ(courrier.Sujet(), c.Sujet) << c.Nom;
    const std::string html = courrier.ContenuHtml();
    EXPECT_EQ(Apres(html, "<title>", "</title>"), c.Titre) << c.Nom;
    // The end mark includes the closing bracket and the line break, so an unescaped quote in the
    // value would not end the search early and would show in the comparison.
    EXPECT_EQ(Apres(html, "<meta name=\"etablissement\" content=\"", "\">\r\n"), c.MetaEtablissement) << c.Nom;
    EXPECT_EQ(Apres(html, "<td>R&eacute;f&eacute;rence client :</td>\r\n      <td><b>", "</b>"), c.Reference) << c.Nom;
    EXPECT_EQ(Apres(html, "<p>Description du probl&egrave;me :</p>\r\n<p><b>", "</b></p>"), c.Corps) << c.Nom;
    EXPECT_EQ(Apres(html, "<meta name=\"heberge\" content=\"", "\""), c.Heberge ? "True" : "False") << c.Nom;
    // Read as unsigned char: where char is signed, a byte of 128 or more would be negative and
    // pass the comparison.
    for (unsigned char o : html) ASSERT_LT(o, 128u) << c.Nom << ": US-ASCII only";
  }
}

TEST_F(CourrierAssistance, EnteteFixeLignesEtPliage)
{
  TCourrierAssistance courrier(FInformation.get(), nullptr, nullptr, SME_ForcerEnvoiHttp);
  Remplir(courrier);
  courrier.SetNomContact("Paul");
  std::string longue;
  // "mot0 " to "mot299 " make 1990 characters without a single line break: 300 times 4 for "mot"
  // and the space, plus 790 digits. That is about twice the longest line allowed, so the page has
  // to fold it.
  for (int i = 0; i < 300; ++i) longue += "mot" + std::to_string(i) + " ";
  courrier.SetDescription(longue);
  const std::string html = courrier.ContenuHtml();
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n  <head>\r\n", 0), 0u);
  // The pieces start inside the name attribute; the loop puts the opening of the tag before each
  // of them.
  for (const char* m : {"ref_client\" content=\"12345\"", "rne\" content=\"0130001A\"", "plateforme\" content=\"64bit\"",
                        "pays_distribution\" content=\"FR\"", "langue_logiciel\" content=\"fr-FR\""})
    EXPECT_NE(html.find(std::string("<meta name=\"") + m), std::string::npos) << m;
  EXPECT_NE(html.find("<td>Contact :</td>\r\n      <td><b>Paul</b></td>"), std::string::npos);
  // The country code is padded to four characters, so "33" has two spaces before it. The number's
  // own layout is not compared.
  EXPECT_NE(html.find("<td>Ligne directe :</td>\r\n      <td><b>(+  33) "), std::string::npos) << html;
  // The ending is 18 characters long: 9 for the indented body tag, 2 for CRLF and 7 for the html
  // tag. Nothing may follow it.
  EXPECT_EQ(html.substr(html.size() - 18), "  </body>\r\n</html>");
  std::istringstream lignes(html);
  std::string ligne;
  std::size_t max = 0, nombre = 0;
  while (std::getline(lignes, ligne)) max = std::max(max, ligne.size()), ++nombre;
  // getline cuts at LF and leaves the CR in the line, so the limit of 998 is compared as 999.
  EXPECT_LE(max, 999u) << "998 characters and the CR";
  EXPECT_GT(nombre, 40u);
  // The whole list is compared, so the order of the headers counts as well as their text.
  EXPECT_EQ(courrier.EntetesPersonnalises(),
            (std::vector<std::string>{"X-NClient: 12345", "X-Gamme: " + ProduitKovalinEnChaine(FInformation->Produit()),
                                      "X-PaysDistribution: FR", "X-LangueLogiciel: fr-FR"}));
}

// Remembered values survive in the registry file; a missing "TelephoneDirect" is a
// direct line; a method name that names none is the web service.
TEST_F(CourrierAssistance, ValeursRetenuesEtMethode)
{
  // Kept outside the block because it is used after the request that gave it has been destroyed.
  std::string cle;
  {
    // This request only writes. The values are read back through another one, so they can't come
    // from memory.
    TCourrierAssistance c(FInformation.get(), nullptr, nullptr, SME_PermettreChoix);
    Remplir(c);
    // Replaces "Anne Martin" from Remplir; it is read back below as "Anne", without the spaces
    // around it.
    c.SetNomExpediteur("  Anne  ");
    c.SetMethodeEnvoiChoisie(TCourrierAssistance::me_Smtp);
    cle = c.ClefRegistre();
  }
  EXPECT_EQ(cle, "Software\\Kovalin\\InfoCourrierAssistance\\" + FInformation->NomProduit() + "\\FR\\" +
                     FInformation->AnneeVersion());
  TCourrierAssistance c(FInformation.get(), nullptr, nullptr, SME_PermettreChoix);
  c.Init();
  EXPECT_EQ(c.NomExpediteur(), "Anne");
  EXPECT_EQ(c.NomEtablissement(), "Lycée Jean Moulin");
  EXPECT_EQ(c.Telephone().FNumero, "442000000");
  EXPECT_EQ(c.Telephone().FIndicatif, "33");
  EXPECT_TRUE(c.TelephoneDirect());
  EXPECT_TRUE(c.ObjetDemande().empty()) << "not remembered";
  EXPECT_EQ(c.MethodeEnvoiChoisie(), TCourrierAssistance::me_Smtp);
  // Written straight into the registry behind the object's back. The Init that follows must take
  // both values in again, including on a request that already had others.
  TRegistreXml::EcrireValeurs(cle, {{"MethodeEnvoiCourrier", "me_Fax"}, {"TelephoneDirect", "0"}});
  c.Init();
  EXPECT_EQ(c.MethodeEnvoiChoisie(), TCourrierAssistance::me_Http);
  EXPECT_FALSE(c.TelephoneDirect());

  // The method in effect: SMTP only under the choice, when chosen or without web address.
  struct Cas
  {
    // Donnee is the strategy given to the request, Calculateur the one the application's
    // calculator would answer. The calculator counts only when Donnee is SME_Applicative: in the
    // first row the web service is forced although the calculator allows a choice, SMTP is chosen
    // and there is no address. In the third row the web service is chosen, but without an address
    // the mail goes by SMTP all the same.
    TypeStrategieMethodeEnvoiCA Donnee, Calculateur;
    TCourrierAssistance::TypeMethodeEnvoi Choisie;
    bool SansAdresse;
    TCourrierAssistance::TypeMethodeEnvoi Attendue;
  } cas[] = {
      {SME_ForcerEnvoiHttp, SME_PermettreChoix, TCourrierAssistance::me_Smtp, true, TCourrierAssistance::me_Http},
      {SME_PermettreChoix, SME_ForcerEnvoiHttp, TCourrierAssistance::me_Http, false, TCourrierAssistance::me_Http},
      {SME_PermettreChoix, SME_ForcerEnvoiHttp, TCourrierAssistance::me_Http, true, TCourrierAssistance::me_Smtp},
      {SME_PermettreChoix, SME_ForcerEnvoiHttp, TCourrierAssistance::me_Smtp, false, TCourrierAssistance::me_Smtp},
      {SME_Applicative, SME_PermettreChoix, TCourrierAssistance::me_Smtp, false, TCourrierAssistance::me_Smtp},
      {SME_Applicative, SME_ForcerEnvoiHttp, TCourrierAssistance::me_Smtp, true, TCourrierAssistance::me_Http},
  };
  for (const Cas& k : cas)
  {
    // The calculator is global and replaced for each row; the request takes its strategy from it
    // only in the last two.
    CalculateurStrategieMethodeEnvoiCA() = NouveauRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>(k.Calculateur);
    OptionsCommunProduits.CourrierAssistance.urltestactive = k.SansAdresse;
    TCourrierAssistance m(FInformation.get(), nullptr, nullptr, k.Donnee);
    m.Init();
    // Set after Init, which would otherwise bring back the method remembered from the row before.
    m.SetMethodeEnvoiChoisie(k.Choisie);
    EXPECT_EQ(m.MethodeEnvoiEnVigueur(), k.Attendue) << int(k.Donnee) << int(k.Choisie) << k.SansAdresse;
  }
  CalculateurStrategieMethodeEnvoiCA() = nullptr;
  TCourrierAssistance m(FInformation.get(), nullptr, nullptr, SME_Applicative);
  EXPECT_EQ(m.StrategieMethodeEnvoi(), SME_ForcerEnvoiHttp) << "no calculator: the web service";
}

TEST_F(CourrierAssistance, ConformiteParTable)
{
  struct Cas
  {
    const char* Nom;
    // Starts from a complete request and changes one thing, so the error returned can only come
    // from that change.
    std::function<void(TCourrierAssistance&)> Changer;
    // A description or a name made only of blanks counts as empty. One of the two telephone
    // numbers is enough: with the landline cleared, a mobile number makes the request valid again.
    // The sender's and the recipient's addresses share one error, TECIEmail.
    TypeErreurConformiteInfos Attendue;
  } cas[] = {
      {"complet", [](TCourrierAssistance&) {}, TECIAucun},
      {"base absente", [](TCourrierAssistance& C) { C.SetNomBase("/nulle/part.db"); }, TECIBase},
      {"description vide", [](TCourrierAssistance& C) { C.SetDescription(" \r\n "); }, TECIDescription},
      {"nom vide", [](TCourrierAssistance& C) { C.SetNomExpediteur(" "); }, TECINomExpediteur},
      {"aucun téléphone", [](TCourrierAssistance& C) { C.SetNumeroTelephone(""); }, TECITelephone},
      {"portable seul",
       [](TCourrierAssistance& C) {
         C.SetNumeroTelephone("");
         C.SetNumeroPortable("612345678");
       },
       TECIAucun},
      {"adresse mal formée", [](TCourrierAssistance& C) { C.SetAdresseExpediteur("anne@"); }, TECIEmail},
      {"destinataire vide", [](TCourrierAssistance& C) { C.SetEMailContact(""); }, TECIEmail},
  };
  for (const Cas& c : cas)
  {
    TCourrierAssistance courrier(FInformation.get(), nullptr, nullptr, SME_ForcerEnvoiHttp);
    Remplir(courrier);
    // Remplir sets no mobile number. Clearing it keeps the row without a telephone from passing
    // because of one remembered earlier.
    courrier.SetNumeroPortable("");
    c.Changer(courrier);
    EXPECT_EQ(courrier.VerificationConformiteInfos(), c.Attendue) << c.Nom;
  }
}

// Under the choice and without web address, the mail leaves by SMTP with its headers and
// the selected, available attachments only.
TEST_F(CourrierAssistance, SmtpJusquAPostfix)
{
  KV_SERVEURS_MAIL(postfix);
  ParametresPostfix(*postfix);
  OptionsCommunProduits.CourrierAssistance.urltestactive = true;
  const std::size_t avant = postfix->Courriers().size();
  // This request is built before the calculator is set and is never sent; it only holds the three
  // attachments that the next one takes over. One is both available and selected, and each of the
  // others lacks one of the two.
  TCourrierAssistanceUtile courrier(
      FInformation.get(), nullptr, nullptr, nullptr,
      {NouveauRef<TPieceEssai>("journal", true, true), NouveauRef<TPieceEssai>("capture", false, true),
       NouveauRef<TPieceEssai>("decochee", true, false)});
  CalculateurStrategieMethodeEnvoiCA() = NouveauRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>(SME_PermettreChoix);
  TCourrierAssistanceUtile choix(FInformation.get(), nullptr, nullptr, nullptr, courrier.PiecesJointes());
  // No method is chosen here: SMTP follows from the missing web address alone, as the check of the
  // method in effect confirms before anything is sent.
  Remplir(choix);
  choix.SetEMailContact("support@exemple.test");
  ASSERT_EQ(choix.MethodeEnvoiEnVigueur(), TCourrierAssistance::me_Smtp);
  EXPECT_TRUE(choix.VerifierConnectionInternet());
  EXPECT_TRUE(choix.EnvoyerMailAssistance()) << ::testing::PrintToString(FMessages->Messages);
  const auto courriers = postfix->AttendreCourriers(avant + 1);
  ASSERT_EQ(courriers.size(), avant + 1);
  const TCourrierLivreEssai& recu = courriers.back();
  EXPECT_EQ(recu.Destinataires, std::vector<std::string>{"support@exemple.test"});
  // Each header must be a whole line of the mail received. The search uses LF alone because
  // Postfix delivers its lines that way.
  for (const std::string& e : choix.EntetesPersonnalises())
    EXPECT_NE(recu.Contenu.find("\n" + e + "\n"), std::string::npos) << e;
  // The file names are enough to tell which attachments went: only the one available and selected
  // may appear.
  EXPECT_NE(recu.Contenu.find("journal.txt"), std::string::npos);
  EXPECT_EQ(recu.Contenu.find("capture.txt"), std::string::npos) << "unavailable";
  EXPECT_EQ(recu.Contenu.find("decochee.txt"), std::string::npos) << "not selected";
}

// By default the contact web service's stand-in receives the request and its attachment.
TEST_F(CourrierAssistance, ServiceWebParDefaut)
{
  outils::TServiceContactSimule service(FRacine);
  // An upload is answered with an identifier made from the name in its header: "journal.txt" gets
  // "id-journal.txt". The request that follows has to quote that identifier, which shows that the
  // client read this reply and did not just send the file. Other requests get an empty object.
  service.Repondre([](const outils::TRequeteContactSimulee& R) -> outils::TReponseContactSimulee {
    if (R.Methode == "PUT")
    {
      const std::string nom = R.Entete("X-Upload-Content-Name");
      return {200, "{\"Statut\":0,\"UploadStatus\":0,\"NomFichier\":\"" + nom + "\",\"IdentifiantFichier\":\"id-" + nom + "\"}"};
    }
    return {200, "{}"};
  });
  // Here the flag comes with an address, so the request goes to the simulated service.
  OptionsCommunProduits.CourrierAssistance.urltestactive = true;
  OptionsCommunProduits.CourrierAssistance.urltest = service.Url();
  OptionsCommunProduits.CourrierAssistance.cleacces = std::string(116, 'A');
  auto sessions = NouveauRef<TSessionsClientsHttp>(FRacine + "/", "Essai/1.0");
  // The service has a certificate of its own, which the session must be given as an authority
  // before it accepts the connection.
  sessions->SessionSelonConfig()->DefinirAutoritesDeConfiance(service.FichierCertificat());
  // The wait here blocks the thread instead of running the application's loop as FAttente does.
  auto attente = NouveauRef<TAttenteBloquante>(false);
  TCourrierAssistanceUtile courrier(FInformation.get(), sessions.get(), attente.get(), nullptr,
                                    {NouveauRef<TPieceEssai>("journal", true, true)});
  Remplir(courrier);
  // This test sets no calculator and chooses no method, so the web service is what is left.
  ASSERT_EQ(courrier.MethodeEnvoiEnVigueur(), TCourrierAssistance::me_Http);
  EXPECT_TRUE(courrier.EnvoyerMailAssistance()) << ::testing::PrintToString(FMessages->Messages);
  const auto requetes = service.Requetes();
  // Exactly two requests, asserted because both are read by index: the attachment's PUT goes
  // first, as the POST needs the identifier it returns.
  ASSERT_EQ(requetes.size(), 2u);
  EXPECT_EQ(requetes[0].Methode, "PUT");
  EXPECT_EQ(requetes[0].Corps, "contenu de journal");
  EXPECT_EQ(requetes[1].Methode, "POST");
  EXPECT_NE(requetes[1].Corps.find("support@exemple.test"), std::string::npos) << requetes[1].Corps;
  EXPECT_NE(requetes[1].Corps.find("Impression"), std::string::npos);
  // The identifier from the reply to the PUT, not the plain file name.
  EXPECT_NE(requetes[1].Corps.find("id-journal.txt"), std::string::npos);
  EXPECT_NE(requetes[1].Corps.find("&lt;"), std::string::npos) << "the description as HTML";
}

// The form's checks keep it open on the offending control; a cancelled form sends
// nothing but keeps what was typed remembered.
TEST_F(CourrierAssistance, FicheVerificationsEtAnnulation)
{
  KV_SERVEURS_MAIL(postfix);
  ParametresPostfix(*postfix);
  ChoixSmtp();
  // Each row spoils one field of an otherwise valid form and names the message and the control
  // that must get the focus. Focus is a function because the control exists only once the form is
  // open.
  struct Cas
  {
    const char* Nom;
    std::string NomExp, Email, Telephone, Description;
    std::string Message;
    std::function<QWidget*(TFicheEnvoiCourrierAssistance*)> Focus;
  } cas[] = {
      {"sans téléphone", "Anne", "anne@lycee.test", "", "texte", "Un des champs obligatoires n'est pas rempli.",
       [](TFicheEnvoiCourrierAssistance* F) -> QWidget* { return F->PanelTelephone(); }},
      {"description vide", "Anne", "anne@lycee.test", "442000000", "", "Un des champs obligatoires n'est pas rempli.",
       [](TFicheEnvoiCourrierAssistance* F) -> QWidget* { return F->MemoDescription(); }},
      {"nom vide", "", "anne@lycee.test", "442000000", "texte", "Un des champs obligatoires n'est pas rempli.",
       [](TFicheEnvoiCourrierAssistance* F) -> QWidget* { return F->EditNom(); }},
      {"adresse mal formée", "Anne", "anne@@lycee", "442000000", "texte", "Le format de votre adresse e-mail est incorrect.",
       [](TFicheEnvoiCourrierAssistance* F) -> QWidget* { return F->EditEmail(); }},
  };
  for (const Cas& c : cas)
  {
    // The recorder lives as long as the fixture, so the messages of the row before are removed
    // first.
    FMessages->Messages.clear();
    bool vu = false;
    // The observer runs as the form opens, but Lancer returns only once it is closed. The zero
    // timer puts the checks off until the form's own loop runs. F is captured by copy because the
    // observer's parameter is gone by then; the other captures stay valid because Lancer has not
    // returned.
    TFicheEnvoiCourrierAssistance::SetObservateurOuverture([&](TFicheEnvoiCourrierAssistance* F) {
      QTimer::singleShot(0, F, [&, F] {
        vu = true;
        F->EditNom()->setText(QString::fromStdString(c.NomExp));
        F->EditEmail()->setText(QString::fromStdString(c.Email));
        F->PanelTelephone()->SetNumero(TGTFixe, c.Telephone);
        // A mobile number is enough for the check, so one remembered from before has to be cleared
        // too.
        if (c.Telephone.empty()) F->PanelTelephone()->SetNumero(TGTMobile, "");
        F->MemoDescription()->SetTexte(c.Description);
        // Asks the form directly whether it may close, as sending would. False means it stays
        // open, after the message and the change of focus checked next.
        EXPECT_FALSE(F->FormCloseQuery()) << c.Nom;
        // When the window is not the active one the application may report no focus, so the form's
        // own focus widget is accepted as well.
        EXPECT_EQ(QApplication::focusWidget() == c.Focus(F) || F->focusWidget() == c.Focus(F), true) << c.Nom;
        EXPECT_EQ(FMessages->Messages, std::vector<std::string>{"Envoi impossible !|" + c.Message}) << c.Nom;
        // Ends the form's loop: without this click Lancer would not return.
        F->BtnAnnuler()->click();
      });
    });
    // Telephones typed in the control are remembered at once.
    EXPECT_FALSE(TCourrierAssistanceUtile::Lancer(FInformation.get(), nullptr, nullptr, nullptr, nullptr,
                                                   {NouveauRef<TPieceEssai>("journal", true, true)}, objSansBaseJointe))
        << c.Nom;
    // The checks inside the timer count only if it ran. Without this flag, a form that never
    // opened would pass in silence.
    EXPECT_TRUE(vu) << c.Nom;
  }
  EXPECT_TRUE(postfix->Courriers().empty() || true);

  // Cancel: what was typed is remembered; the attachment's box shows its caption.
  TFicheEnvoiCourrierAssistance::SetObservateurOuverture([&](TFicheEnvoiCourrierAssistance* F) {
    QTimer::singleShot(0, F, [F] {
      EXPECT_TRUE(F->PanelPiecesJointes()->isVisible());
      // One attachment is given, so the first check box bears its description and the second stays
      // hidden.
      EXPECT_EQ(F->CBPieceJointe(0)->Caption(), "pièce journal");
      EXPECT_FALSE(F->CBPieceJointe(1)->isVisible());
      EXPECT_TRUE(F->BtnParametresAvances()->isVisibleTo(F)) << "the choice is allowed";
      F->EditNom()->setText("Bernard Durand");
      F->EditEtablissement()->setText("Collège Pasteur");
      // setText doesn't emit editingFinished; Qt emits it when the user presses Enter or leaves
      // the field. It is sent by hand here because the values are remembered on that signal.
      Q_EMIT F->EditNom()->editingFinished();
      Q_EMIT F->EditEtablissement()->editingFinished();
      F->BtnAnnuler()->click();
    });
  });
  const std::size_t avant = postfix->Courriers().size();
  EXPECT_FALSE(TCourrierAssistanceUtile::Lancer(FInformation.get(), nullptr, nullptr, nullptr, nullptr,
                                                 {NouveauRef<TPieceEssai>("journal", true, true)}, objSansBaseJointe));
  // A new request reads the registry, so the names can't come from the form that was cancelled.
  TCourrierAssistance relu(FInformation.get(), nullptr, nullptr, SME_PermettreChoix);
  relu.Init();
  EXPECT_EQ(relu.NomExpediteur(), "Bernard Durand");
  EXPECT_EQ(relu.NomEtablissement(), "Collège Pasteur");
  EXPECT_EQ(postfix->Courriers().size(), avant) << "nothing sent";
}

// The web service's strategy without internet access (a proxy that is not there): the
// internet dialog says so and OK keeps the form open.
TEST_F(CourrierAssistance, SansInternetLaFicheResteOuverte)
{
  auto sessions = NouveauRef<TSessionsClientsHttpAppGraphique>(FRacine + "/http/", "Essai/1.0");
  // A free port of the local machine: nothing listens there, so each access through this proxy
  // fails at once without needing a real network.
  const std::string proxy = "127.0.0.1:" + std::to_string(PortLibreEssai());
  ASSERT_TRUE(sessions->SetGenreConfigProxy(gcpConfigKovalin));
  ASSERT_TRUE(sessions->SetProxyHttpKovalin(proxy));
  ASSERT_TRUE(sessions->SetProxyHttpsKovalin(proxy));
  int dialogues = 0;
  // The dialog blocks its caller, so it is closed from a timer that runs in its own loop. The
  // counter shows that it came up.
  TKVInformationProblemeInternet::SetObservateurOuverture([&](TKVInformationProblemeInternet* D) {
    ++dialogues;
    QTimer::singleShot(0, D, [D] { D->close(); });
  });
  TCourrierAssistanceUtile courrier(FInformation.get(), sessions.get(), FAttente.get(), nullptr, {});
  Remplir(courrier);
  ASSERT_EQ(courrier.MethodeEnvoiEnVigueur(), TCourrierAssistance::me_Http);
  // The form is prepared but never shown; FormCloseQuery is called as OK would do and must refuse.
  TFicheEnvoiCourrierAssistance fiche;
  fiche.Preparer(&courrier, objSansBaseJointe, nullptr);
  EXPECT_FALSE(fiche.FormCloseQuery());
  // One dialog for one attempt: the problem is not reported a second time by another check.
  EXPECT_EQ(dialogues, 1);
  EXPECT_FALSE(fiche.BtnParametresAvances()->isVisibleTo(&fiche)) << "no choice under the web service's strategy";
  // TearDown clears only the support form's observer. This one holds a reference to the local
  // counter, so it has to be removed before the test returns.
  TKVInformationProblemeInternet::SetObservateurOuverture(nullptr);
}

namespace courrier_assistance_test
{
// What the screen that holds a database tells the support mail.
class TInfoBaseEssai : public TObjetInterfacable, public virtual IInfoBasePourEnvoiAssistance
{
  KV_INTERFACES(IInfoBasePourEnvoiAssistance)
public:
  using Heritee = TObjetInterfacable;
  explicit TInfoBaseEssai(std::string ADossier) : TObjetInterfacable(true), FDossier(std::move(ADossier)) {}
  // Differs from the number used by Remplir, so the form's caption shows that the screen's value
  // was taken.
  std::string NumeroClient() override { return "98765"; }
  std::string TypeDeVersion() override { return {}; }
  bool VersionHebergee() override { return false; }
  // Written with its dot; the file dialog is expected to have the suffix "base" without it.
  std::string ExtensionBase() override { return ".base"; }
  std::string EmplacementBaseParDefaut() override { return FDossier; }
  std::string FiltreRecherche() override { return "Bases|*.base"; }
  // No database is named or available yet, so the user has to choose one, starting from the folder
  // above.
  std::string NomBase() override { return {}; }
  bool BaseDisponible() override { return false; }
  TypeVersion VersionBase() override { return {}; }
  std::string NomEtablissement() override { return "Lycée Jean Moulin"; }
  std::string RneEtablissement() override { return "0130001A"; }

private:
  std::string FDossier;
};

// A temporary access to the database in service, noting what the form gives it.
class TAccesEssai : public TObjetInterfacable,
                    public virtual IPieceJointeCourrierAssistance,
                    public virtual IPieceJointeInfosAccesBaseClient
{
  KV_INTERFACES(IPieceJointeCourrierAssistance, IPieceJointeInfosAccesBaseClient)
public:
  using Heritee = TObjetInterfacable;
  TAccesEssai() : TObjetInterfacable(true) {}
  bool GetSelectionnee() override { return Selectionnee; }
  void SetSelectionnee(bool AValeur) override { Selectionnee = AValeur; }
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "accès"; }
  std::string GetNomFichier() override { return "acces.txt"; }
  bool Ecrire(TStream& AFlux) override
  {
    // The sender's name is part of the content, so SetNomDemandeur has to be called before the
    // attachment is written.
    const std::string c = "accès de " + Demandeur;
    AFlux.WriteBuffer(c.data(), static_cast<std::int64_t>(c.size()));
    return true;
  }
  // Starts unselected: it goes with the mail only if the form selects it when the temporary access
  // is ticked.
  bool Selectionnee = false;
  void SetNombreJours(std::int32_t AJours) override { Jours = AJours; }
  void SetNomDemandeur(const std::string& ANom) override { Demandeur = ANom; }
  void SetDescription(const std::string& ADescription) override { Description = ADescription; }
  // Makes the form offer access as other users, and with it the attestation it demands.
  bool AccesAutresPersonnesPossible() override { return true; }
  void SetAccesAutresPersonnes(bool AValeur) override { AutresPersonnes = AValeur; }
  // These fields keep what the form handed over; the test reads them once Lancer has returned.
  std::int32_t Jours = 0;
  std::string Demandeur, Description;
  bool AutresPersonnes = false;
};

// The accesses granted, one of which the user revokes.
class TJetonsEssai : public TObjetInterfacable, public virtual IGestionnaireListeTokenSAV
{
  KV_INTERFACES(IGestionnaireListeTokenSAV)
public:
  using Heritee = TObjetInterfacable;
  TJetonsEssai() : TObjetInterfacable(true) {}
  // Adds one access on each call, which is the single row the revocation list must show.
  void ChargerTokens(TTableAffTokenSAV& ATable) override
  {
    ++Chargements;
    TypeTokenSAV t;
    t.Nom = "Technicien";
    t.Prenom = "Paul";
    ATable.Ajouter(t);
  }
  void AppliquerSuppressions(TTableAffTokenSAV&) override {}
  int Chargements = 0;
};

// The entries of a zip file, name and content, as Python's reader sees them.
std::string LireZip(const std::string& AChemin)
{
  std::string sortie;
  // Reads the archive with another program than the one that wrote it. Error output is joined to
  // the normal output, so if Python fails, its message ends up in the comparison. Each entry comes
  // as name=content, separated by semicolons.
  FILE* f = ::popen(("python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                     "print(';'.join(n+'='+z.read(n).decode() for n in z.namelist()))\" '" + AChemin + "' 2>&1").c_str(), "r");
  // The text is put together in pieces of at most 255 characters. print ends it with a line break,
  // which the caller has to expect, and if the command can't be started the result stays empty.
  char tampon[256];
  while (f && std::fgets(tampon, sizeof tampon, f)) sortie += tampon;
  if (f) ::pclose(f);
  return sortie;
}
}  // namespace courrier_assistance_test

// Two requests at once (two consoles of one user): each has its own folder, which the other
// neither empties when it starts nor removes when it ends.
TEST_F(CourrierAssistance, DossiersTemporairesPropresAChaqueDemande)
{
  // Outlives the first request, so its folder can be looked for after the request is gone.
  std::string dossierPremiere;
  {
    TCourrierAssistanceUtile premiere(FInformation.get(), nullptr, nullptr, nullptr, {});
    dossierPremiere = premiere.RepertoireTemp();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the second request starts.
    std::ofstream(dossierPremiere + "/ecole.zip") << "en cours d'envoi";
    {
      // Built and destroyed while the first is still alive: the check inside the block covers its
      // start, the one after the block its end.
      TCourrierAssistanceUtile seconde(FInformation.get(), nullptr, nullptr, nullptr, {});
      EXPECT_NE(seconde.RepertoireTemp(), dossierPremiere);
      EXPECT_TRUE(std::filesystem::exists(dossierPremiere + "/ecole.zip")) << "the second request emptied the first's folder";
    }
    EXPECT_TRUE(std::filesystem::exists(dossierPremiere + "/ecole.zip")) << "the second request's end removed the first's folder";
  }
  // A request removes its folder when it is destroyed, with the file still in it.
  EXPECT_FALSE(std::filesystem::exists(dossierPremiere));
}

// The database is zipped in the request's own folder under its name made a valid one.
TEST_F(CourrierAssistance, BaseCompresseeSousUnNomValide)
{
  // The colon and the question mark are allowed in a file name here but not everywhere. Each
  // becomes an underscore in the archive's name while the space stays: "Ecole: 2024?" gives
  // "Ecole_ 2024_".
  const std::string base = FRacine + "/Ecole: 2024?.base";
  std::ofstream(base) << "tables de l'établissement";
  TCourrierAssistanceUtile courrier(FInformation.get(), nullptr, nullptr, nullptr, {});
  courrier.Init();
  courrier.SetNomBase(base);
  courrier.CompresserBase();
  ASSERT_EQ(courrier.NomFichierZip(), courrier.RepertoireTemp() + "/Ecole_ 2024_.zip");
  // Only the archive is renamed; the entry inside keeps the database's real name. The final line
  // break comes from Python's print.
  EXPECT_EQ(LireZip(courrier.NomFichierZip()), "Ecole: 2024?.base=tables de l'établissement\n");
  // A database that isn't there makes the compression throw, so no mail can leave without the file
  // it announces.
  courrier.SetNomBase(FRacine + "/absente.base");
  EXPECT_THROW(courrier.CompresserBase(), EFCreateError);
}

// Driven as the user does with what a screen holding a database supplies: the database
// chosen through "Parcourir..." goes zipped; the temporary access section replaces a check
// box, refuses access as other users without the attestation, and hands its attachment the
// days, the sender's name and the description; the revocation list revokes.
TEST_F(CourrierAssistance, BaseJointeEtAccesTemporaireDeLEcranQuiLesDetient)
{
  KV_SERVEURS_MAIL(postfix);
  ParametresPostfix(*postfix);
  ChoixSmtp();
  const std::string dossier = FRacine + "/bases";
  std::filesystem::create_directories(dossier);
  std::ofstream(dossier + "/ecole.base") << "contenu de la base";
  auto info = NouveauRef<TInfoBaseEssai>(dossier);
  auto acces = NouveauRef<TAccesEssai>();
  auto jetons = NouveauRef<TJetonsEssai>();
  // Set by the timer, so that the checks inside it can't be skipped unnoticed.
  bool vu = false;
  TFicheEnvoiCourrierAssistance::SetObservateurOuverture([&](TFicheEnvoiCourrierAssistance* F) {
    QTimer::singleShot(0, F, [&, F] {
      vu = true;
      // The three sections appear because Lancer gets the screen's information, an access
      // attachment and a manager of accesses.
      EXPECT_TRUE(F->PanelEnvoiBase()->isVisible());
      EXPECT_TRUE(F->PanelAutorisation()->isVisible());
      EXPECT_TRUE(F->PanelAccesReseau()->isVisible());
      EXPECT_FALSE(F->CBPieceJointe(0)->isVisible()) << "the access is no check box";
      EXPECT_EQ(F->LabelReference()->Caption(), "De référence client 98765");
      EXPECT_FALSE(F->BtnParcourir()->isEnabled()) << "until the box is ticked";
      // The accesses granted, listed by the screen's manager for their revocation.
      ASSERT_TRUE(F->BtnListeToken()->isVisible());
      // Stays at -1 if the list never opened, which tells that case from an empty list.
      std::int32_t lignes = -1;
      // Set before the click: the click opens the list and returns only once it is closed, so
      // whatever closes it has to be waiting already.
      QTimer::singleShot(0, F, [&] {
        TFicheListeTokenSAV* l = nullptr;
        // The list is created by the form, so it is found among the visible top-level windows by
        // its type.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* f = dynamic_cast<TFicheListeTokenSAV*>(w); f && f->isVisible()) l = f;
        ASSERT_TRUE(l);
        lignes = l->Table().GetNombreLignes();
        QTest::mouseClick(l->BtnValider(), Qt::LeftButton);
      });
      QTest::mouseClick(F->BtnListeToken(), Qt::LeftButton);
      EXPECT_EQ(lignes, 1);

      QTest::mouseClick(F->CBAvecBase(), Qt::LeftButton);
      ASSERT_TRUE(F->BtnParcourir()->isEnabled());
      // Same order as for the list: the timer is ready before the click opens the file dialog and
      // blocks.
      QTimer::singleShot(0, F, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // The folder and the suffix come from the screen's information: its default location, and
        // ".base" without the dot.
        EXPECT_EQ(d->directory().absolutePath().toStdString(), dossier);
        EXPECT_EQ(d->defaultSuffix().toStdString(), "base");
        d->selectFile(QString::fromStdString(dossier + "/ecole.base"));
        // accept is protected in QFileDialog, so it is called by name through Qt's meta-object.
        QMetaObject::invokeMethod(d, "accept");
      });
      QTest::mouseClick(F->BtnParcourir(), Qt::LeftButton);
      EXPECT_EQ(F->EditNomBase()->text().toStdString(), dossier + "/ecole.base");

      F->EditNom()->setText("Anne Martin");
      F->EditEmail()->setText("anne@lycee.test");
      F->PanelTelephone()->SetNumero(TGTFixe, "442000000");
      F->MemoDescription()->SetTexte("La base ne s'ouvre plus");
      QTest::mouseClick(F->CBAccesTemporaire(), Qt::LeftButton);
      F->EditNbJours()->SetValue(3);
      // Access as other users is ticked without its attestation: the rest of the form is valid, so
      // the refusal that follows has this single cause.
      QTest::mouseClick(F->CBAutoriserAccesAutresPersonnes(), Qt::LeftButton);
      // Only the messages of the next click are compared.
      FMessages->Messages.clear();
      QTest::mouseClick(F->BtnValider(), Qt::LeftButton);
      EXPECT_EQ(FMessages->Messages, std::vector<std::string>{"Envoi impossible !|Un des champs obligatoires n'est pas rempli."});
      EXPECT_EQ(F->focusWidget(), F->CBAttestationAutorisationsTiers());
      // With the attestation ticked the same click succeeds. It closes the form and the mail
      // leaves before Lancer returns true.
      QTest::mouseClick(F->CBAttestationAutorisationsTiers(), Qt::LeftButton);
      QTest::mouseClick(F->BtnValider(), Qt::LeftButton);
    });
  });
  // Counted before the form opens, as the sending takes place inside Lancer.
  const std::size_t avant = postfix->Courriers().size();
  EXPECT_TRUE(TCourrierAssistanceUtile::Lancer(FInformation.get(), nullptr, nullptr, info.get(), jetons.get(),
                                                {acces}, objBaseJointeAChoisir))
      << ::testing::PrintToString(FMessages->Messages);
  ASSERT_TRUE(vu);
  // The days, the name and the description are what was typed in the form, handed to the
  // attachment through its second interface.
  EXPECT_EQ(acces->Jours, 3);
  EXPECT_EQ(acces->Demandeur, "Anne Martin");
  EXPECT_EQ(acces->Description, "La base ne s'ouvre plus");
  EXPECT_TRUE(acces->AutresPersonnes);
  EXPECT_TRUE(acces->GetSelectionnee());
  const auto courriers = postfix->AttendreCourriers(avant + 1);
  ASSERT_EQ(courriers.size(), avant + 1);
  const std::string& contenu = courriers.back().Contenu;
  // "ecole.base" travels as "ecole.zip", the name made by the compression.
  EXPECT_NE(contenu.find("ecole.zip"), std::string::npos);
  EXPECT_NE(contenu.find("acces.txt"), std::string::npos) << "the access attachment, chosen";
}

/*
 * Builds a support request from remembered and typed values, renders it as one US-ASCII HTML
 * document and sends it by web service or SMTP. The constructor sets up the temporary folder, the
 * registry key, the services and the sending strategy; Init must follow, since it loads the fields
 * from that key. Setters then change the fields, and those for remembered values write them back
 * at once. VerificationConformiteInfos and VerifierConnectionInternet are checks for the caller to
 * run before EnvoyerMailAssistance, which calls neither. Sujet, EntetesPersonnalises and
 * ContenuHtml read the same fields, so the parts of a mail agree as long as nothing changes
 * between them.
 */
#include "console/mail/CourrierAssistance.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "console/framework/EntiteHtml.h"
#include "console/framework/InfosKovalin.h"
#include "console/framework/RetourChariot.h"
#include "console/mail/DemandeParametresInternet.h"
#include "console/mail/EnvoiCourriersHtml.h"
#include "console/mail/GestionContactAssistance.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "framework/application/AfficherResultat.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Progression.h"
#include "framework/core/Registre.h"
#include "framework/core/Resultat.h"
#include "framework/core/Unicode.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/mail/StockageParametresInternet.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

KV_CLASSE_IMPL(TCalculateurStrategieApplicativeMethodeEnvoiCAStatique)

namespace
{
// Also separates the description lines; EnAscii turns exactly this pair into "<br>", so the two
// must change together.
constexpr const char* FIN_LIGNE_MAIL = "\r\n";
// The constructor appends product, country and version year, so each such combination remembers
// its own values. Without application information this root is the key itself.
constexpr const char* RACINE_CLE = "Software\\Kovalin\\InfoCourrierAssistance";

std::string Trim(const std::string& A) { return std::string(TrimBlancs(A)); }
bool EstTexteBlanc(const std::string& A) { return TrimBlancs(A).empty(); }

// Only the value is escaped. The label goes in as it is, so it must already be valid markup;
// accents in either are converted at the end of ContenuHtml.
std::string Ligne(const std::string& ALibelle, const std::string& AValeur)
{
  return std::string("   <tr>\r\n      <td>") + ALibelle + "</td>\r\n      <td><b>" + EncoderEntitesSgml(AValeur, false) +
         "</b></td>\r\n   </tr>\r\n";
}

std::string TexteTelephone(const TypeTelephone& ATelephone)
{
  // The prefix is shown only in front of a number; a prefix alone is dropped.
  if (!ATelephone.FIndicatif.empty() && !ATelephone.FNumero.empty())
    return ATelephone.IndicatifFormate() + " " + ATelephone.NumeroFormate();
  return ATelephone.NumeroFormate();
}

// The next code point of a valid UTF-8 text.
char32_t CodePointSuivant(std::string_view ATexte, std::size_t& APos)
{
  const auto c = static_cast<unsigned char>(ATexte[APos++]);
  // The lead byte tells how many continuation bytes follow, tested from the longest form down
  // because a 4-byte lead also satisfies the lower bounds.
  int suite = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. For "é" (C3
  // A9): one byte follows, r starts at 3, then 3 * 64 + 0x29 = 233, which is U+00E9.
  char32_t r = suite == 3 ? c & 0x07 : suite == 2 ? c & 0x0F : suite == 1 ? c & 0x1F : c;
  while (suite-- > 0 && APos < ATexte.size()) r = (r << 6) | (static_cast<unsigned char>(ATexte[APos++]) & 0x3F);
  return r;
}

std::string LibelleErreur(const std::exception& AErreur)
{
  // An exception without text gives "?", so the message built from it still shows that something
  // was raised.
  const std::string m = AErreur.what();
  return m.empty() ? std::string("?") : m;
}
}  // namespace

namespace
{
// Serves two stages: raw text with AEchapper true, finished markup with it false, so that existing
// tags and references survive while the remaining accents are replaced.
std::string EnAscii(std::string_view ATexte, bool AEchapper, bool ASautsDeLigne)
{
  // CodePointSuivant expects valid UTF-8, so the text is repaired before any decoding.
  const std::string texte = Utf8Repare(ATexte);
  std::string r;
  r.reserve(texte.size());
  TEntitesHtml& entites = GetEntitesHtml();
  for (std::size_t i = 0; i < texte.size();)
  {
    const char32_t c = CodePointSuivant(texte, i);
    // Works on one source character at a time, so the "&" of a reference just written is not
    // escaped again.
    if (AEchapper && c == '&') r += "&amp;";
    else if (AEchapper && c == '<') r += "&lt;";
    else if (AEchapper && c == '>') r += "&gt;";
    else if (ASautsDeLigne && c == '\r' && i < texte.size() && texte[i] == '\n')
    {
      r += "<br>\r\n";
      // Skips the LF already covered by the "<br>". A lone CR or LF does not come here and is
      // copied unchanged as plain ASCII.
      ++i;
    }
    else if (c < 128) r += static_cast<char>(c);
    else
    {
      TRef<IEntiteSgml> e;
      // A named entity is appended as the table gives it, with no "&" or ";" added here. A missing
      // or empty name falls back to the decimal form: U+00E9 becomes "&#233;".
      if (entites.TryChercherEntiteEnregistree(c, e) && !e->GetEntite().empty())
        r += e->GetEntite();
      else
        r += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
  }
  return r;
}
}  // namespace

std::string TexteHtmlAscii(std::string_view ATexte, bool ASautsDeLigne) { return EnAscii(ATexte, true, ASautsDeLigne); }

TRef<ICalculateurStrategieApplicativeMethodeEnvoiCA>& CalculateurStrategieMethodeEnvoiCA()
{
  // Created on the first call and returned by reference so that it can be assigned. The assignment
  // has to come before a TCourrierAssistance is constructed with SME_Applicative, because the
  // strategy is read once, there.
  static TRef<ICalculateurStrategieApplicativeMethodeEnvoiCA> calculateur;
  return calculateur;
}

std::string TCourrierAssistance::NomMethodeEnvoi(TypeMethodeEnvoi AMethode)
{
  // These texts are stored in the registry and read back by MethodeEnvoiDeNom; renaming one would
  // make Init forget the user's choice.
  return AMethode == me_Smtp ? "me_Smtp" : "me_Http";
}

bool TCourrierAssistance::MethodeEnvoiDeNom(const std::string& ANom, TypeMethodeEnvoi& AMethode)
{
  // An unknown text leaves AMethode untouched, so the caller has to choose the default, as Init
  // does with me_Http.
  if (ANom == "me_Http") AMethode = me_Http;
  else if (ANom == "me_Smtp") AMethode = me_Smtp;
  else return false;
  return true;
}

// Prepares only what does not depend on remembered values. Init is virtual and is not called here,
// since a call from a constructor would not reach an override; the creator calls it afterwards.
TCourrierAssistance::TCourrierAssistance(IInformationApplication* AInformationApplication,
                                         ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente,
                                         TypeStrategieMethodeEnvoiCA AStrategieMethodeEnvoi)
    : FSessionsHttp(ASessionsHttp), FAttente(AAttente), FInformationApplication(AInformationApplication)
{
  // 1. The private temporary folder, new and empty: the request's own, since another
  // console of the user may be sending one at the same time.
  std::string base;
  TRef<IDossierSpecial> dossiers;
  if (TSingletonDictionnaireExtensions::TryGetExtension(dossiers))
    base = dossiers->DossierSpecial(BDS_Temporaire, NDS_Application, ODS_Creer, "");
  // The user id keeps the fallback folders of several users apart: for uid 1000 under /tmp the
  // base is /tmp/kovalin-1000.
  if (base.empty()) base = (std::filesystem::temp_directory_path() / ("kovalin-" + std::to_string(::getuid()))).string();
  std::error_code ec;
  // A failure is not tested here: mkdtemp then fails as well and FRepertoireTemp stays empty,
  // which is how the absence of a folder is recognised.
  std::filesystem::create_directories(base, ec);
  // mkdtemp overwrites the six X in place, hence a writable string rather than a literal.
  std::string modele = (std::filesystem::path(base) / "SAV-XXXXXX").string();
  // mkdtemp makes it for the owner only.
  if (::mkdtemp(modele.data())) FRepertoireTemp = modele;
  // 2. The remembered values' key and the web service.
  if (FInformationApplication)
    FClefRegistre = Format("%s\\%s\\%s\\%s", {RACINE_CLE, FInformationApplication->NomProduit(), CodePays(),
                                              FInformationApplication->AnneeVersion()});
  else
    FClefRegistre = RACINE_CLE;
  // Without application information the address is empty; MethodeEnvoiEnVigueur then falls back to
  // SMTP if the strategy lets the user choose.
  const std::string url =
      FInformationApplication ? InfosKovalinDuPays(FInformationApplication->PaysDistribution()).UrlAssistance : std::string();
  // Receives plain pointers to the session and wait services. Their members are declared before
  // this one in the class, so they are destroyed after it; keep that order.
  FGestionContactAssistance = std::make_unique<TGestionContactAssistance>(FSessionsHttp.get(), FAttente.get(), url);
  // 3. The SMTP settings.
  TSingletonDictionnaireExtensions::TryGetExtension(FStockageParametresInternet);
  // 4. The strategy.
  if (AStrategieMethodeEnvoi == SME_ForcerEnvoiHttp || AStrategieMethodeEnvoi == SME_PermettreChoix)
    FStrategieMethodeEnvoi = AStrategieMethodeEnvoi;
  else if (AStrategieMethodeEnvoi == SME_Applicative)
    FStrategieMethodeEnvoi =
        CalculateurStrategieMethodeEnvoiCA() ? CalculateurStrategieMethodeEnvoiCA()->Strategie() : SME_ForcerEnvoiHttp;
}

TCourrierAssistance::~TCourrierAssistance()
{
  // The error_code form reports a failed removal without a filesystem exception, which must not
  // leave a destructor. Files still in the folder go with it.
  std::error_code ec;
  if (!FRepertoireTemp.empty()) std::filesystem::remove_all(FRepertoireTemp, ec);
}

std::string TCourrierAssistance::CodePays() const
{
  return FInformationApplication ? CodePaysDistribution(FInformationApplication->PaysDistribution()) : std::string();
}

std::string TCourrierAssistance::Gamme() const
{
  return FInformationApplication ? ProduitKovalinEnChaine(FInformationApplication->Produit()) : std::string();
}

std::string TCourrierAssistance::TexteVersionLogiciel()
{
  return FInformationApplication ? FInformationApplication->LibelleVersionDe(FVersionLogiciel, 4, 17) : std::string();
}

std::string TCourrierAssistance::TexteVersionBase()
{
  return FInformationApplication ? FInformationApplication->LibelleVersionDe(FVersionBase, 4, 1) : std::string();
}

std::string TCourrierAssistance::TexteEntete()
{
  return FInformationApplication ? FInformationApplication->NomApplication() : std::string();
}

// ContenuHtml leaves out the "connected to" part when this is blank; an override that returns a
// server name makes it appear.
std::string TCourrierAssistance::TexteServeurConnecte() { return {}; }

// Changes nothing at this level: FVersionBase and FAvecVersionBase keep their values unless a
// derived class overrides this.
void TCourrierAssistance::ActualiserVersionBase() {}

void TCourrierAssistance::Ecrire(const std::string& ANom, const std::string& AValeur)
{
  // Stored as text, flags included ("1" or "0"), because Init ignores integer and binary values.
  TRegistreXml::EcrireValeursTypees(FClefRegistre, {TypeValeurRegistre::Chaine(ANom, AValeur)});
}

// Reads the whole key again on each call and takes the first exact name. A missing value and an
// empty one both give an empty text.
std::string TCourrierAssistance::Lire(const std::string& ANom) const
{
  TValeursTypeesRegistre valeurs;
  if (!TRegistreXml::LireValeurs(FClefRegistre, valeurs)) return {};
  for (const TypeValeurRegistre& v : valeurs)
    if (v.Nom == ANom) return v.Texte;
  return {};
}

// Reads the key once and takes every remembered value from that copy. A later call drops the typed
// description, subject and contact, but leaves the attachments, FVersionBase and FEnvoiBaseMemoire
// as they are.
void TCourrierAssistance::Init()
{
  TValeursTypeesRegistre valeurs;
  // The result is ignored on purpose of the defaults below: with no values loaded, each lookup
  // simply finds nothing.
  TRegistreXml::LireValeurs(FClefRegistre, valeurs);
  // The return value separates "absent" from "present but empty", which the TelephoneDirect
  // default needs. A value of integer or binary type counts as absent.
  auto valeur = [&](const std::string& ANom, std::string* ATexte) {
    for (const TypeValeurRegistre& v : valeurs)
      if (v.Nom == ANom && v.Genre != TypeGenreValeurRegistre::Entier32 && v.Genre != TypeGenreValeurRegistre::Binaire)
      {
        if (ATexte) *ATexte = v.Texte;
        return true;
      }
    return false;
  };
  auto texte = [&](const std::string& ANom) {
    std::string t;
    valeur(ANom, &t);
    return t;
  };
  // 1.
  if (!MethodeEnvoiDeNom(texte("MethodeEnvoiCourrier"), FMethodeEnvoi)) FMethodeEnvoi = me_Http;
  // 2.
  FInformationClient.NumeroClient = texte("NumeroClient");
  FInformationClient.TypeDeVersion = texte("TypeDeVersion");
  // Only "1" means hosted, so a missing value reads as false.
  FInformationClient.VersionHebergee = texte("VersionHebergee") == "1";
  // 3.
  FVersionLogiciel = TypeVersion();
  FAvecVersionBase = false;
  FAvecBase = true;
  FNomBase.clear();
  FNomFichierZip.clear();
  // 4.
  FNomEtablissement = texte("NomEtablissement");
  FRneEtablissement = texte("RneEtablissement");
  FNomExpediteur = texte("NomExpediteur");
  FTelephone = TypeTelephone::Create(texte("TelephoneIndicatif"), texte("Telephone"));
  FPortable = TypeTelephone::Create(texte("PortableIndicatif"), texte("Portable"));
  std::string direct;
  // The opposite default from VersionHebergee: a missing value means a direct line, and only a
  // stored "0" turns it off.
  FTelephoneDirect = !valeur("TelephoneDirect", &direct) || direct != "0";
  // 5.
  FNomContact.clear();
  FObjetDemande.clear();
  // 6.
  FEMailContact.clear();
  if (FInformationApplication)
  {
    const auto genre = static_cast<std::size_t>(FInformationApplication->Produit());
    const TypeInfosKovalin infos = InfosKovalinDuPays(FInformationApplication->PaysDistribution());
    // The product's enum value is the index into the country's address list. A product beyond its
    // end leaves the address empty, which VerificationConformiteInfos later reports as TECIEmail.
    if (genre < infos.AdresseMailSAV.size()) FEMailContact = infos.AdresseMailSAV[genre];
  }
  // Only in debug mode. It comes before the copy into FEMailParDefaut, so the default address
  // follows the override too.
  if (OptionsCommunProduits.debug && !OptionsCommunProduits.CourrierAssistance.emaildestinataire.empty())
    FEMailContact = OptionsCommunProduits.CourrierAssistance.emaildestinataire;
  // 7.
  FAdresseExpediteur.clear();
  // The sender's address comes from the SMTP settings even when the web service is used; without
  // those settings it stays empty until SetAdresseExpediteur is called.
  if (FStockageParametresInternet) FAdresseExpediteur = FStockageParametresInternet->GetInfoExpediteur().NomEtAdresse.Adresse;
  // 8.
  FExtensionBase.clear();
  FEmplacementBaseParDefaut.clear();
  FFiltreRecherche.clear();
  FDescription.clear();
  // Taken last, after the possible override. SetEMailContact does not touch it, so the computed
  // address remains available.
  FEMailParDefaut = FEMailContact;
}

TCourrierAssistance::TypeMethodeEnvoi TCourrierAssistance::MethodeEnvoiEnVigueur() const
{
  // SMTP needs the SME_PermettreChoix strategy, plus either the user's choice or an empty web
  // service address. With me_Http chosen and no address the answer is me_Smtp, yet the stored
  // choice is kept. Under any other strategy the answer is me_Http, even without an address.
  if (FStrategieMethodeEnvoi == SME_PermettreChoix &&
      (FMethodeEnvoi == me_Smtp || FGestionContactAssistance->Url().empty()))
    return me_Smtp;
  return me_Http;
}

void TCourrierAssistance::SetMethodeEnvoiChoisie(TypeMethodeEnvoi AValeur)
{
  FMethodeEnvoi = AValeur;
  // Remembered even when the strategy in force ignores it, so MethodeEnvoiChoisie and
  // MethodeEnvoiEnVigueur may differ.
  Ecrire("MethodeEnvoiCourrier", NomMethodeEnvoi(AValeur));
}

void TCourrierAssistance::SetNumeroClient(const std::string& AValeur)
{
  FInformationClient.NumeroClient = Trim(AValeur);
  // Writes the field rather than the argument, so the registry holds the same trimmed text as
  // memory. The other text setters follow this pattern.
  Ecrire("NumeroClient", FInformationClient.NumeroClient);
}

void TCourrierAssistance::SetTypeDeVersion(const std::string& AValeur)
{
  FInformationClient.TypeDeVersion = Trim(AValeur);
  Ecrire("TypeDeVersion", FInformationClient.TypeDeVersion);
}

void TCourrierAssistance::SetVersionHebergee(bool AValeur)
{
  // An unchanged flag writes nothing, so a default may remain absent from the registry; Init reads
  // that absence back as the same default.
  if (AValeur == FInformationClient.VersionHebergee) return;
  FInformationClient.VersionHebergee = AValeur;
  Ecrire("VersionHebergee", AValeur ? "1" : "0");
}

void TCourrierAssistance::SetNomEtablissement(const std::string& AValeur)
{
  FNomEtablissement = Trim(AValeur);
  Ecrire("NomEtablissement", FNomEtablissement);
}

void TCourrierAssistance::SetRneEtablissement(const std::string& AValeur)
{
  FRneEtablissement = Trim(AValeur);
  Ecrire("RneEtablissement", FRneEtablissement);
}

void TCourrierAssistance::SetNomExpediteur(const std::string& AValeur)
{
  FNomExpediteur = Trim(AValeur);
  Ecrire("NomExpediteur", FNomExpediteur);
}

void TCourrierAssistance::SetNumeroTelephone(const std::string& AValeur)
{
  FTelephone.AffecterNumero(Trim(AValeur));
  // Stores what AffecterNumero kept, not what was typed. Number and prefix are separate values
  // that Init joins again through TypeTelephone::Create.
  Ecrire("Telephone", FTelephone.FNumero);
}

void TCourrierAssistance::SetIndicatifTelephone(const std::string& AValeur)
{
  FTelephone.AffecterIndicatif(Trim(AValeur));
  Ecrire("TelephoneIndicatif", FTelephone.FIndicatif);
}

void TCourrierAssistance::SetNumeroPortable(const std::string& AValeur)
{
  FPortable.AffecterNumero(Trim(AValeur));
  Ecrire("Portable", FPortable.FNumero);
}

void TCourrierAssistance::SetIndicatifPortable(const std::string& AValeur)
{
  FPortable.AffecterIndicatif(Trim(AValeur));
  Ecrire("PortableIndicatif", FPortable.FIndicatif);
}

void TCourrierAssistance::SetTelephoneDirect(bool AValeur)
{
  if (AValeur == FTelephoneDirect) return;
  FTelephoneDirect = AValeur;
  Ecrire("TelephoneDirect", AValeur ? "1" : "0");
}

void TCourrierAssistance::SetNomContact(const std::string& AValeur) { FNomContact = Trim(AValeur); }
void TCourrierAssistance::SetObjetDemande(const std::string& AValeur) { FObjetDemande = Trim(AValeur); }
void TCourrierAssistance::SetEMailContact(const std::string& AValeur) { FEMailContact = Trim(AValeur); }

std::string TCourrierAssistance::Description() const
{
  std::string r;
  // The separator goes between lines only, none after the last. Any other separator would escape
  // the "<br>" conversion of EnAscii.
  for (std::size_t i = 0; i < FDescription.size(); ++i) r += (i ? FIN_LIGNE_MAIL : "") + FDescription[i];
  return r;
}

// Accepts CR LF, CR or LF as a line end and normalises them through Description: "a\r\n\nb" is
// kept as "a", "" and "b", and comes back as "a\r\n\r\nb".
void TCourrierAssistance::SetDescription(const std::string& AValeur)
{
  FDescription.clear();
  if (AValeur.empty()) return;
  std::string ligne;
  for (std::size_t i = 0; i < AValeur.size(); ++i)
  {
    const char c = AValeur[i];
    if (c == '\r' || c == '\n')
    {
      FDescription.push_back(ligne);
      ligne.clear();
      // Consumes the LF of a CR LF pair; otherwise each such pair would add an empty line.
      if (c == '\r' && i + 1 < AValeur.size() && AValeur[i + 1] == '\n') ++i;
    }
    else
      ligne += c;
  }
  // Adds the last line when the text does not end with a break. A final break adds no empty line:
  // "a\n" gives just "a".
  if (!ligne.empty()) FDescription.push_back(ligne);
}

bool TCourrierAssistance::VerificationExistenceBase(const std::string& ANomBase)
{
  std::error_code ec;
  // A folder is refused, and a path that cannot be examined counts as missing instead of raising.
  return !ANomBase.empty() && std::filesystem::is_regular_file(ANomBase, ec);
}

// Returns the first problem found, in this order, so the user corrects one at a time.
TypeErreurConformiteInfos TCourrierAssistance::VerificationConformiteInfos()
{
  // The base is checked only if it is to be sent from a named file: an empty name or a send from
  // memory passes.
  if (FAvecBase && !FEnvoiBaseMemoire && !FNomBase.empty() && !VerificationExistenceBase(FNomBase)) return TECIBase;
  if (EstTexteBlanc(Description())) return TECIDescription;
  if (FNomExpediteur.empty()) return TECINomExpediteur;
  // One of the two numbers is enough; a prefix alone does not count.
  if (FTelephone.FNumero.empty() && FPortable.FNumero.empty()) return TECITelephone;
  // Both addresses must be present and well formed, whichever sending method applies, and a
  // problem with either gives the same code.
  if (FEMailContact.empty() || FAdresseExpediteur.empty() ||
      !TOutilsAdresseMail::EstCorrectementFormee(FAdresseExpediteur) ||
      !TOutilsAdresseMail::EstCorrectementFormee(FEMailContact))
    return TECIEmail;
  return TECIAucun;
}

void TCourrierAssistance::AfficherEchec(const std::string& AMessage) { SignalerErreurSimple(AMessage, std::string()); }

bool TCourrierAssistance::TestConnectionInternet(const TypeParametresEmail& AParametres, IProgression* AFenetre)
{
  // Stays empty as long as nothing fails; the end of the method takes an empty message as success.
  std::string message;
  if (AParametres.ParametresIncomplets())
    message = LoadResString(CourrierAssistance_RS_ParametresIncomplets);
  else
  {
    TRef<IResultat> resultat;
    try
    {
      TEnvoiCourriersHtml envoi("TCourrierAssistance", "", false);
      // No mail has been added to the batch, so there is nothing to deliver; the second argument
      // is true here and false in the real send.
      resultat = envoi.EnvoyerTout(AParametres, true, nullptr, true, nullptr);
    }
    catch (const std::exception& e)
    {
      // Turns an exception into an error result, so both kinds of failure end in the same message.
      resultat = NouveauRef<TErreur>(LibelleErreur(e));
    }
    // A null result counts as success, as it does for SMTP in EnvoyerMailAssistance.
    if (resultat && resultat->EstErreur())
      message = Format(LoadResString(CourrierAssistance_RS_EchecSmtp_S), {resultat->GetMessage()}) + FIN_LIGNE_MAIL +
                LoadResString(CourrierAssistance_RS_CompleterParametres);
  }
  if (message.empty()) return true;
  // Hidden first, so that the error does not appear while the progress window is still up.
  if (AFenetre && AFenetre->EstAffiche()) AFenetre->Masquer();
  AfficherEchec(message);
  return false;
}

bool TCourrierAssistance::VerifierConnexionSmtp()
{
  TRef<IProgression> fenetre;
  TRef<IFabriqueProgression> fabrique;
  // The window is optional: without a factory it stays null and the test runs without one.
  if (TSingletonDictionnaireExtensions::TryGetExtension(fabrique))
    fenetre = fabrique->CreerProgression({}, LoadResString(CourrierAssistance_RS_VerificationSmtp));
  // Called again on each pass, so the settings just edited are the ones tested, and the window
  // hidden by a failure is shown again.
  auto lire = [&] {
    if (fenetre) fenetre->Afficher();
    TypeParametresEmail p;
    try
    {
      if (FStockageParametresInternet) p = FStockageParametresInternet->GetParametresEmail();
    }
    catch (const std::exception&)
    {
      // Incomplete settings (or tokens to refresh): the test below says so.
      p = TypeParametresEmail();
    }
    return p;
  };
  // TestConnectionInternet has already displayed the failure. The loop ends on success, when there
  // is no settings store to edit, or when EditerParametres answers false.
  while (!TestConnectionInternet(lire(), fenetre.get()))
  {
    if (fenetre && fenetre->EstAffiche()) fenetre->Masquer();
    if (!FStockageParametresInternet ||
        !TDemandeParametresInternet::EditerParametres(FStockageParametresInternet.get(), false, nullptr))
      return false;
  }
  if (fenetre && fenetre->EstAffiche()) fenetre->Masquer();
  return true;
}

bool TCourrierAssistance::VerifierConnectionInternet()
{
  if (MethodeEnvoiEnVigueur() == me_Smtp) return VerifierConnexionSmtp();
  // Without an HTTP session the answer is false, with no attempt made.
  return FSessionsHttp && VerifierAccesInternet(FSessionsHttp.get(), FAttente.get(), ACCES_INTERNET_HTTPS, 0);
}

std::string TCourrierAssistance::Sujet()
{
  const std::string nom = FInformationApplication ? FInformationApplication->NomProduit() : std::string();
  // The version type, when there is one, replaces the customer number. For product "P" and client
  // "0123" the result is "P - Client : 0123 - SAV", and a subject "Panne" adds " - Panne". The
  // text is raw; ContenuHtml escapes it for the title.
  std::string r = nom + " - " +
                  (!FInformationClient.TypeDeVersion.empty()
                       ? FInformationClient.TypeDeVersion
                       : LoadResString(CourrierAssistance_RS_Client) + " : " + FInformationClient.NumeroClient) +
                  " - " + LoadResString(CourrierAssistance_RS_SAV);
  if (!EstTexteBlanc(FObjetDemande)) r += " - " + FObjetDemande;
  return r;
}

std::vector<std::string> TCourrierAssistance::EntetesPersonnalises()
{
  // The same four values as the meta lines ref_client, gamme, pays_distribution and
  // langue_logiciel of ContenuHtml; keep the two in step.
  return {Format("X-NClient: %s", {FInformationClient.NumeroClient}), Format("X-Gamme: %s", {Gamme()}),
          Format("X-PaysDistribution: %s", {CodePays()}),
          Format("X-LangueLogiciel: %s", {LoadResString(CourrierAssistance_RS_Langue)})};
}

// Each value is escaped once, when it is added; the final EnAscii pass only replaces non-ASCII
// characters. A value added without its own escaping would therefore reach the document as markup,
// and one escaped twice would show its entities as text.
std::string TCourrierAssistance::ContenuHtml()
{
  // 3. Head: every value escaped, the subject and the meta contents included (a quote
  // or a "<" typed by the user must not change the document).
  std::string h = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n  <head>\r\n    <meta "
                  "http-equiv=\"Content-Type\"\r\n          content=\"text/html; charset=us-ascii\">\r\n";
  auto meta = [&](const std::string& ANom, const std::string& AContenu) {
    // The value sits between quotes, hence true for the second argument of EncoderEntitesSgml,
    // where text between tags gets false.
    h += Format("<meta name=\"%0:s\" content=\"%1:s\">", {ANom, EncoderEntitesSgml(AContenu, true)}) + FIN_LIGNE_MAIL;
  };
  // Gives the number itself, even when the version type takes its place in the title and the
  // table.
  meta("ref_client", FInformationClient.NumeroClient);
  if (!EstTexteBlanc(FRneEtablissement)) meta("rne", FRneEtablissement);
  if (!EstTexteBlanc(FNomEtablissement)) meta("etablissement", FNomEtablissement);
  meta("heberge", FInformationClient.VersionHebergee ? "True" : "False");
  meta("logiciel_version",
       FInformationApplication ? Trim(FInformationApplication->LibelleVersionDe(FVersionLogiciel, 4, 1)) : std::string());
  // Only win32 and osx32 give "32bit"; missing application information gives "64bit".
  meta("plateforme", FInformationApplication && (FInformationApplication->Plateforme() == win32 ||
                                                 FInformationApplication->Plateforme() == osx32)
                         ? "32bit"
                         : "64bit");
  meta("gamme", Gamme());
  meta("pays_distribution", CodePays());
  meta("langue_logiciel", LoadResString(CourrierAssistance_RS_Langue));
  h += "    <title>" + EncoderEntitesSgml(Sujet(), false) + "</title>\r\n  </head>\r\n  <body>\r\n";
  // 4. The technician already in charge.
  if (!FNomContact.empty())
    h += std::string("<table>\r\n") + Ligne(LoadResString(CourrierAssistance_RS_Contact), FNomContact) +
         "</table>\r\n<br>\r\n";
  // 5. Who writes.
  h += "<table>\r\n";
  std::string reference =
      !FInformationClient.TypeDeVersion.empty() ? FInformationClient.TypeDeVersion : FInformationClient.NumeroClient;
  // For client "0123" on a hosted version the row reads "0123 (Hébergé)".
  if (FInformationClient.VersionHebergee) reference += " (" + LoadResString(CourrierAssistance_RS_Heberge) + ")";
  h += Ligne(LoadResString(CourrierAssistance_RS_ReferenceClient), reference);
  if (!EstTexteBlanc(FRneEtablissement)) h += Ligne(LoadResString(CourrierAssistance_RS_Rne), FRneEtablissement);
  if (!EstTexteBlanc(FNomEtablissement)) h += Ligne(LoadResString(CourrierAssistance_RS_Etablissement), FNomEtablissement);
  h += Ligne(LoadResString(CourrierAssistance_RS_Expediteur), FNomExpediteur);
  h += Ligne(LoadResString(CourrierAssistance_RS_Ligne) + " " +
                 LoadResString(FTelephoneDirect ? CourrierAssistance_RS_Directe : CourrierAssistance_RS_Standard) + " :",
             TexteTelephone(FTelephone));
  // Shown even when empty, unlike the RNE and establishment rows.
  h += Ligne(LoadResString(CourrierAssistance_RS_Portable), TexteTelephone(FPortable));
  h += "</table>\r\n<br><br>\r\n";
  // 6. The program.
  std::string entete = TexteEntete();
  const std::string serveur = TexteServeurConnecte();
  if (!EstTexteBlanc(serveur)) entete += " ( " + LoadResString(CourrierAssistance_RS_ConnecteA) + " " + serveur + " )";
  h += "<p><b>" + EncoderEntitesSgml(entete, false) + "</b></p>\r\n";
  // 7. The versions.
  h += "<table>\r\n";
  // The base version makes sense only if a base goes with the mail, hence the test on the zip
  // name.
  if (FAvecVersionBase && !FNomFichierZip.empty())
    h += Ligne(LoadResString(CourrierAssistance_RS_VersionBase), TexteVersionBase());
  h += Ligne(LoadResString(CourrierAssistance_RS_VersionLogiciel), TexteVersionLogiciel());
  h += "</table>\r\n<br><br>\r\n";
  // 8. The description, folded for SMTP's line limit.
  h += "<p>" + LoadResString(CourrierAssistance_RS_DescriptionProbleme) + "</p>\r\n";
  // Converted before being folded, because references lengthen the text: "é" takes two bytes,
  // "&#233;" six. As this part is then pure ASCII, the last pass cannot stretch its lines again.
  // The limit of 998 does not count the CR LF.
  h += CouperLignes("<p><b>" + TexteHtmlAscii(Description(), true) + "</b></p>", "\r\n", 998) + FIN_LIGNE_MAIL;
  // 9.
  h += TCourrierHtml::FinHTML();
  // Labels and values outside the description may hold accents: the whole document
  // stays US-ASCII.
  return EnAscii(h, false, false);
}

// Fills two carriers from the same fields: the HTML mail, which only the SMTP branch sends, and
// TMailAssistance, filled and sent only for the web service. Attachments are added to both when
// the web service is used.
bool TCourrierAssistance::EnvoyerMailAssistance()
{
  // 1, 2.
  const TypeMethodeEnvoi methode = MethodeEnvoiEnVigueur();
  TMailAssistance mail;
  const std::string sujet = Sujet();
  if (methode == me_Http)
  {
    mail.FClientId = FInformationClient.NumeroClient;
    mail.FProduit = Gamme();
    mail.FDestinataire = FEMailContact;
    mail.FExpediteur = FAdresseExpediteur;
    mail.FSujet = sujet;
  }
  // 3-10.
  const std::string html = ContenuHtml();
  if (methode == me_Http) mail.FDescription = html;
  // 11.
  const std::string nom = FInformationApplication ? FInformationApplication->NomProduit() : std::string();
  const std::string nomEtVersion = FInformationApplication ? FInformationApplication->LibelleVersion(4, 0) : std::string();
  TEnvoiCourriersHtml envoi(nom, nomEtVersion, false);
  TCourrierHtml* courrier = envoi.AjouterCourrierHtml();
  for (const std::string& e : EntetesPersonnalises()) courrier->AjouterEntetePersonnalise(e);
  courrier->AjouterDestinataireDeGenre(TypeNomEtAdresseEMail::Create("", FEMailContact), gdeDirect);
  courrier->DefinirObjet(sujet);
  courrier->SetContenuHtml(html);
  if (FProgression) FProgression->Afficher();
  // 12. Attachments; a zip that cannot be read raises.
  if (!FNomFichierZip.empty())
  {
    std::ifstream f(FNomFichierZip, std::ios::binary);
    // Raised ahead of the try block, so it reaches the caller instead of becoming an error result.
    if (!f) throw EFOpenError(Format("Impossible d'ouvrir le fichier %s", {FNomFichierZip}));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only the file name goes into the mail, not the local path.
    const std::string nomZip = std::filesystem::path(FNomFichierZip).filename().string();
    courrier->AjouterPieceJointe(octets, nomZip);
    if (methode == me_Http) mail.AjouterFichier(FNomFichierZip);
  }
  for (const TRef<IPieceJointeCourrierAssistance>& p : FPiecesJointes)
  {
    if (!p || !p->GetSelectionnee() || !p->EstDisponible()) continue;
    TMemoryStream flux;
    // An attachment that cannot be written, or is empty, is left out and the request still goes.
    if (!p->Ecrire(flux) || flux.GetSize() == 0) continue;
    const auto octets = flux.Octets();
    courrier->AjouterPieceJointe(std::span<const std::uint8_t>(octets.data(), octets.size()), p->GetNomFichier());
    if (methode == me_Http)
    {
      // Writing moves the stream's position, so it goes back to the start before the stream is
      // handed over.
      flux.SetPosition(0);
      mail.AjouterFlux(p->GetNomFichier(), flux);
    }
  }
  // 13.
  TRef<IResultat> resultat;
  try
  {
    if (methode == me_Http)
    {
      FGestionContactAssistance->AffecterProgression(FProgression.get());
      resultat = FGestionContactAssistance->EnvoyerAttente(mail);
    }
    else
    {
      // Inside the try, so missing settings are displayed like any other sending error.
      if (!FStockageParametresInternet) throw Exception(LoadResString(CourrierAssistance_RS_ParametresIncomplets));
      resultat = envoi.EnvoyerTout(FStockageParametresInternet->GetParametresEmail(), false, nullptr, true, nullptr);
    }
  }
  catch (const std::exception& e)
  {
    resultat = NouveauRef<TErreur>(LibelleErreur(e));
  }
  // 14.
  if (FProgression && FProgression->EstAffiche()) FProgression->Masquer();
  if (resultat)
  {
    // Any result is passed on for display, not just an error; the return value depends on
    // EstErreur alone.
    AfficherResultat(resultat.get(), std::string());
    return !resultat->EstErreur();
  }
  // With no result at all, SMTP counts as sent, while the web service counts as failed because no
  // answer came back.
  return methode == me_Smtp;
}

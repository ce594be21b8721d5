/*
 * Loads the SMTP settings and the sender from the program's own registry key or, failing that,
 * from the first mail client that yields an account, and writes them back to the program's key
 * only. Each source is a function that fills a structure preset with defaults and answers false
 * when it fails. Sources are tried in a fixed order and never merged, but configuration and sender
 * are searched separately and may come from different clients. The readers of the program's key
 * and the two Ecrire methods share their value names, so a renamed value must change on both
 * sides.
 */
#include "framework/mail/StrategiesParametresSMTPRegistre.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "framework/core/Encodage.h"
#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"
#include "framework/mail/ComptesClientsMessagerie.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "platform/core/DossiersXdg.h"

KV_CLASSE_IMPL(TStrategieConfigSmtpRegistre)
KV_CLASSE_IMPL(TStrategieComptesExpediteurRegistre)

namespace
{
const std::string CleOutlookExpress = "\\Software\\Microsoft\\Internet Account Manager";
const std::string ClesProfilsMapi[] = {
    "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles",
    "\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles"};
const std::string CleWindowsMail = "\\Software\\Microsoft\\Windows Mail";
// Outlook Express keeps an account's reply-to address there.
constexpr const char* ValeurReponseOutlookExpress = "SMTP Reply To Email Address";

// The login is stored without its comparison options: it comes back with none.
TypeLoginChiffre LoginDepuisOctets(TBytes AOctets) { return TypeLoginChiffre{std::move(AOctets), TCompareOptions{}}; }
// The options are emptied after creation so that a login imported as text carries the same ones as
// a login rebuilt from stored bytes.
TypeLoginChiffre LoginDepuisTexte(const std::string& ATexte)
{
  TypeLoginChiffre l = TypeLoginChiffre::Create(ATexte);
  l.FModeComparaison = TCompareOptions{};
  return l;
}
// The bytes are already encrypted: they replace the value made from the empty text as they stand,
// without being encrypted a second time.
TypeMotDePasseChiffre MotDePasseDepuisOctets(TBytes AOctets)
{
  TypeMotDePasseChiffre m = TypeMotDePasseChiffre::Create("");
  m.FValeurChiffree = std::move(AOctets);
  return m;
}

std::int32_t EntierBooleen(bool AValeur) { return AValeur ? 1 : 0; }

// Separates an absent value, for which callers keep their default, from a stored zero, which is a
// real setting.
std::optional<std::int32_t> EntierOptionnel(TRegistre& ARegistre, const std::string& ANom)
{
  if (!ARegistre.ValeurExiste(ANom)) return std::nullopt;
  return ARegistre.LireEntier(ANom);
}

// A binary value holding UTF-16LE text with its terminating zero; nullopt when absent or
// of another kind.
std::optional<std::string> TexteBinaire(TRegistre& ARegistre, const std::string& ANom)
{
  TypeGenreValeurRegistre genre;
  // The kind is looked at only once the value is known to exist, since it is not initialised
  // before that call.
  if (!ARegistre.GenreValeur(ANom, genre) || genre != TypeGenreValeurRegistre::Binaire) return std::nullopt;
  TBytes octets = ARegistre.LireBinaire(ANom);
  // The last two bytes are taken as the terminator: "ab" is stored as 61 00 62 00 00 00, and the
  // four bytes left decode to "ab". A shorter value is decoded as it is.
  if (octets.size() >= 2) octets.resize(octets.size() - 2);
  return TEncoding::Unicode()->GetString(octets);
}

// The first key, from ACle down (sub-keys in the registry's order, depth first), for
// which AAccepter answers true with the key open in ARegistre.
bool ChercherCle(TRegistre& ARegistre, const std::string& ACle, const std::function<bool(TRegistre&)>& AAccepter,
                 int AProfondeur = 0)
{
  // Deep enough for any profile tree; a loop is impossible, but a damaged file should not recurse forever.
  if (AProfondeur > 32 || !ARegistre.OuvrirCleLecture(ACle)) return false;
  // The key is offered before its sub-keys. On success the search returns at once, leaving
  // ARegistre open on the accepted key.
  if (AAccepter(ARegistre)) return true;
  // The recursion moves ARegistre to other keys. That does not disturb the loop, because the list
  // of sub-keys is obtained once and each sub-key is opened by its full path.
  for (const std::string& sous : ARegistre.SousCles())
    if (ChercherCle(ARegistre, ACle + "\\" + sous, AAccepter, AProfondeur + 1)) return true;
  return false;
}

bool OuvrirProfilsMapi(TRegistre& ARegistre, std::string& ACle)
{
  // The first location that opens is the only one searched, even if no account is found below it.
  // ACle is set only on success.
  for (const std::string& cle : ClesProfilsMapi)
    if (ARegistre.OuvrirCleLecture(cle))
    {
      ACle = cle;
      return true;
    }
  return false;
}

// "%NAME%" replaced by the variable's value (left as written when it is not set).
std::string DevelopperVariables(const std::string& ATexte)
{
  std::string r;
  std::size_t p = 0;
  for (;;)
  {
    const std::size_t d = ATexte.find('%', p);
    // The test on d is needed: npos + 1 wraps to 0, and the search would start again at the
    // beginning of the text. A single "%" without a partner also gives npos, and the rest is then
    // copied unchanged.
    const std::size_t f = d == std::string::npos ? std::string::npos : ATexte.find('%', d + 1);
    if (f == std::string::npos)
    {
      r += ATexte.substr(p);
      return r;
    }
    r += ATexte.substr(p, d - p);
    // For "%ROOT%\Mail", d is 0 and f is 5, so the name is the 4 characters from position 1, and
    // the scan resumes at 6 with "\Mail". "%%" gives an empty name, which no variable has, and
    // stays as written.
    const char* v = std::getenv(ATexte.substr(d + 1, f - d - 1).c_str());
    r += v ? std::string(v) : ATexte.substr(d, f - d + 1);
    p = f + 1;
  }
}

// The first "*.oeaccount" file of the Windows Mail store (by name), loaded.
bool ChargerCompteWindowsMail(pugi::xml_document& ADocument)
{
  TRegistre r;
  if (!r.OuvrirCleLecture(CleWindowsMail)) return false;
  // The folder name is appended directly, so the stored root is expected to end with a backslash.
  std::string dossier = DevelopperVariables(r.LireChaine("Store Root")) + "Local Folders\\";
  std::replace(dossier.begin(), dossier.end(), '\\', '/');
  std::error_code ec;
  std::vector<std::filesystem::path> comptes;
  // With the error code, a folder that is missing or cannot be opened gives an empty iteration
  // instead of an exception, and the function then answers false.
  for (const auto& e : std::filesystem::directory_iterator(dossier, ec))
    if (e.path().extension() == ".oeaccount" && e.is_regular_file(ec)) comptes.push_back(e.path());
  if (comptes.empty()) return false;
  // Directory iteration has no defined order; sorting makes the configuration and sender readers,
  // which each load the file themselves, choose the same account.
  std::sort(comptes.begin(), comptes.end());
  return static_cast<bool>(ADocument.load_file(comptes.front().c_str()));
}

std::string TexteXPath(const pugi::xml_document& ADocument, const char* AXPath)
{
  // A path without a match gives an empty node, whose value is an empty string. The expressions
  // must end in text(), because an element node has no value of its own.
  return ADocument.select_node(AXPath).node().value();
}

bool HexaEnEntier(const std::string& ATexte, std::uint32_t& AValeur)
{
  // Sixteen hexadecimal digits fill 64 bits exactly, so the conversion below cannot overflow.
  if (ATexte.empty() || ATexte.size() > 16) return false;
  char* fin = nullptr;
  const unsigned long long v = std::strtoull(ATexte.c_str(), &fin, 16);
  // Refuses trailing characters and values above 32 bits: "00000019" gives 25, "19x" fails at the
  // "x". AValeur is left untouched on failure, and callers rely on this to keep their initial
  // value.
  if (*fin != 0 || v > 0xFFFFFFFFull) return false;
  AValeur = static_cast<std::uint32_t>(v);
  return true;
}

// --- server configuration, source by source; false: the source fails ---

bool LireConfigProgramme(TypeConfigSmtp& AConfig)
{
  TRegistre r;
  if (!r.OuvrirCleLecture(CleRegistreParametresSMTP)) return false;
  try
  {
    TypeConfigSmtp& c = AConfig;
    // Assumed confirmed, then withdrawn below when the login or the password is not stored in its
    // current encrypted form, or when the authentication kind is not recognised.
    c.Confirmes = true;
    c.NomServeur = r.LireChaine("NomServeur");
    c.PortTcpServeur = static_cast<std::uint16_t>(r.LireEntier("PortIpServeur"));
    c.AvecAuthentification = r.LireEntier("AvecAuthentification") != 0;
    // The encrypted value wins over the plain "Identifiant", which Ecrire neither writes nor
    // removes; an old one left in the key is therefore ignored after the first save.
    if (r.ValeurExiste("IdentifiantChiffre"))
      c.Identifiant = LoginDepuisOctets(r.LireBinaire("IdentifiantChiffre"));
    else
    {
      c.Confirmes = false;
      c.Identifiant = LoginDepuisTexte(r.LireChaine("Identifiant"));
    }
    // Without this value the default kind stays and the confirmation is not withdrawn. With a
    // recognised kind the OAuth values are read whatever that kind is, matching Ecrire, which
    // writes them in all cases.
    if (r.ValeurExiste("GenreAuthentification"))
    {
      TypeGenreAuthentificationSmtp genre;
      if (TexteEnGenreAuthentificationSmtp(r.LireChaine("GenreAuthentification"), genre))
      {
        c.GenreAuthentification = genre;
        TypeConfigOAuthSmtp& o = c.ConfigOAuth;
        TypeScenarioOAuth scenario;
        // An absent or unknown scenario keeps the default, without affecting the confirmation.
        if (r.ValeurExiste("Scenario") && TexteEnScenarioOAuth(r.LireChaine("Scenario"), scenario)) o.Scenario = scenario;
        o.IdClient = LoginDepuisOctets(r.LireBinaire("IdClient"));
        o.SecretClient = MotDePasseDepuisOctets(r.LireBinaire("SecretClient"));
        o.PointTermAutorisation = r.LireChaine("PointTermAutorisation");
        o.PointTermJeton = r.LireChaine("PointTermJeton");
        o.PointTermPeripherique = r.LireChaine("PointTermPeripherique");
        o.Etendue = r.LireChaine("Etendue");
        o.Pkce = r.LireEntier("Pkce") != 0;
        // The expiry stands for the whole set of tokens: when it is present the two tokens are
        // read as well, when it is absent AvecJetons is not set. Ecrire keeps to this by writing
        // or removing all three together.
        if (r.ValeurExiste("ExpirationJetonAcces"))
        {
          o.AvecJetons = true;
          o.ExpirationJetonAcces = TexteUtcEnExpiration(r.LireChaine("ExpirationJetonAcces"));
          o.JetonAcces = MotDePasseDepuisOctets(r.LireBinaire("JetonAcces"));
          o.JetonActualisation = MotDePasseDepuisOctets(r.LireBinaire("JetonActualisation"));
        }
      }
      else
        c.Confirmes = false;
    }
    if (r.ValeurExiste("MotDePasseChiffre"))
      c.MotDePasse = MotDePasseDepuisOctets(r.LireBinaire("MotDePasseChiffre"));
    else
    {
      c.Confirmes = false;
      // The older format is decrypted and the text encrypted again in the current form, so the
      // next save stores it as "MotDePasseChiffre". With neither value the password is empty.
      if (r.ValeurExiste("MotDePasseCrypte"))
      {
        const TBytes ancien = r.LireBinaire("MotDePasseCrypte");
        c.MotDePasse = TypeMotDePasseChiffre::Create(DechiffrerAncienFormat(ancien.data(), ancien.size()));
      }
      else
        c.MotDePasse = TypeMotDePasseChiffre::Create("");
    }
    // These values may be absent from the key; each then keeps the default that Lire put into the
    // structure.
    if (auto v = EntierOptionnel(r, "TLSImplicite")) c.TLSImplicite = *v != 0;
    if (auto v = EntierOptionnel(r, "IgnorerStartTls")) c.SansChiffrement = *v != 0;
    if (auto v = EntierOptionnel(r, "AccepterAnciennesVersionsTLS")) c.AccepterAnciennesVersionsTLS = *v != 0;
    // Undoes the signed conversion made by Ecrire: 4294967295 is stored as -1 and comes back as
    // 4294967295.
    if (auto v = EntierOptionnel(r, "TimeOut")) c.TimeOut = static_cast<std::uint32_t>(*v);
    c.InitialiserValeursChiffrees();
    return true;
  }
  catch (const Exception&)
  {
    return false;  // a required value missing or of another kind: the next source
  }
}

// The identifier-and-password authentication of an imported account.
void AuthentificationImportee(TypeConfigSmtp& AConfig, const std::string& ALogin)
{
  AConfig.AvecAuthentification = true;
  AConfig.GenreAuthentification = gasIdentifiantMotDePasse;
  AConfig.Identifiant = LoginDepuisTexte(ALogin);
}

bool LireConfigOutlookExpress(TypeConfigSmtp& AConfig)
{
  TRegistre r;
  if (!r.OuvrirCleLecture(CleOutlookExpress)) return false;
  try
  {
    // The default account's value names its sub-key: "00000001" leads to "\Accounts\00000001". It
    // must be read before the same registry object is moved to that sub-key.
    const std::string compte = r.LireChaine("Default Mail Account");
    if (!r.OuvrirCleLecture(CleOutlookExpress + "\\Accounts\\" + compte)) return false;
    AConfig.NomServeur = r.LireChaine("SMTP Server");
    if (auto port = EntierOptionnel(r, "SMTP Port")) AConfig.PortTcpServeur = static_cast<std::uint16_t>(*port);
    // An absent value counts as 0 and so ends in the branch without authentication.
    const std::int32_t sicily = EntierOptionnel(r, "SMTP Use Sicily").value_or(0);
    if (sicily == 2)
      AuthentificationImportee(AConfig, r.LireChaine("POP3 User Name"));
    else if (sicily == 3)
      AuthentificationImportee(AConfig, r.LireChaine("SMTP User Name"));
    else
    {
      AConfig.AvecAuthentification = false;
      AConfig.Identifiant = LoginDepuisTexte("");
    }
    // The client's password is not imported; it stays empty until the user enters one.
    AConfig.MotDePasse = TypeMotDePasseChiffre::Create("");
    AConfig.InitialiserValeursChiffrees();
    return true;
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool LireConfigMapi(TypeConfigSmtp& AConfig)
{
  TRegistre r;
  std::string racine;
  if (!OuvrirProfilsMapi(r, racine)) return false;
  try
  {
    return ChercherCle(r, racine, [&](TRegistre& ACle) {
      const std::optional<std::string> serveur = TexteBinaire(ACle, "SMTP Server");
      // Nothing is written to AConfig before this test, so the keys passed over during the search
      // leave no trace in the result.
      if (!serveur) return false;
      AConfig.NomServeur = *serveur;
      if (auto port = EntierOptionnel(ACle, "SMTP Port")) AConfig.PortTcpServeur = static_cast<std::uint16_t>(*port);
      if (auto auth = EntierOptionnel(ACle, "SMTP Use Auth"); auth && *auth != 0)
      {
        std::string login;
        // When a method is stored, only 1 supplies a login, and any other leaves it empty. The
        // POP3 user is used only when no method is stored at all.
        if (auto methode = EntierOptionnel(ACle, "SMTP Auth Method"))
          login = *methode == 1 ? TexteBinaire(ACle, "SMTP User").value_or("") : "";
        else
          login = TexteBinaire(ACle, "POP3 User").value_or("");
        AuthentificationImportee(AConfig, login);
      }
      AConfig.InitialiserValeursChiffrees();
      return true;
    });
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool LireConfigWindowsMail(TypeConfigSmtp& AConfig)
{
  pugi::xml_document doc;
  try
  {
    if (!ChargerCompteWindowsMail(doc)) return false;
  }
  catch (const Exception&)
  {
    return false;
  }
  AConfig.NomServeur = TexteXPath(doc, "/MessageAccount/SMTP_Server/text()");
  std::uint32_t port = 0, sicily = 0;
  // The file holds the port in hexadecimal, so "0000024B" means 587. Unreadable text, or a number
  // above 65535, leaves the default port instead of being cut to 16 bits.
  if (HexaEnEntier(TexteXPath(doc, "/MessageAccount/SMTP_Port/text()"), port) && port <= 0xFFFF)
    AConfig.PortTcpServeur = static_cast<std::uint16_t>(port);
  // The result can be ignored: on failure sicily is still 0, which selects the last branch.
  HexaEnEntier(TexteXPath(doc, "/MessageAccount/SMTP_Use_Sicily/text()"), sicily);
  if (sicily == 2)
    AuthentificationImportee(AConfig, TexteXPath(doc, "/MessageAccount/POP3_User_Name/text()"));
  else if (sicily == 3)
    AuthentificationImportee(AConfig, TexteXPath(doc, "/MessageAccount/SMTP_User_Name/text()"));
  else
    AConfig.Identifiant = LoginDepuisTexte("");
  AConfig.InitialiserValeursChiffrees();
  return true;
}

// The Linux mail clients, after those of the registry.
std::optional<TCompteClientMessagerie> CompteThunderbird()
{
  return ComptesClientsMessagerie::LireThunderbird(DossiersXdg::DossierPersonnel());
}
std::optional<TCompteClientMessagerie> CompteEvolution()
{
  return ComptesClientsMessagerie::LireEvolution(DossiersXdg::DossierPersonnel(), DossiersXdg::DossierConfiguration());
}

bool ConfigDepuisClient(const std::optional<TCompteClientMessagerie>& ACompte, TypeConfigSmtp& AConfig)
{
  // An account without a server is of no use for sending; refusing it lets the next source be
  // tried.
  if (!ACompte || ACompte->Serveur.empty()) return false;
  AConfig.NomServeur = ACompte->Serveur;
  if (ACompte->Port) AConfig.PortTcpServeur = *ACompte->Port;
  AConfig.TLSImplicite = ACompte->TLSImplicite;
  if (ACompte->Authentification == TCompteClientMessagerie::caAucune)
  {
    AConfig.AvecAuthentification = false;
    AConfig.Identifiant = LoginDepuisTexte("");
  }
  else
  {
    // Must come before the OAuth case, because this call sets the kind to identifier and password
    // and would overwrite it.
    AuthentificationImportee(AConfig, ACompte->Identifiant);
    // The provider's registration is not the client's to give: the user completes it.
    if (ACompte->Authentification == TCompteClientMessagerie::caOAuth) AConfig.GenreAuthentification = gasOAuth;
  }
  AConfig.MotDePasse = TypeMotDePasseChiffre::Create("");
  AConfig.InitialiserValeursChiffrees();
  return true;
}

bool LireConfigThunderbird(TypeConfigSmtp& AConfig) { return ConfigDepuisClient(CompteThunderbird(), AConfig); }
bool LireConfigEvolution(TypeConfigSmtp& AConfig) { return ConfigDepuisClient(CompteEvolution(), AConfig); }

// --- sender, source by source ---

bool LireExpediteurProgramme(TypeInfoExpediteurSmtp& AInfo)
{
  TRegistre r;
  if (!r.OuvrirCleLecture(CleRegistreParametresSMTP)) return false;
  try
  {
    AInfo.Confirmes = true;
    // Name, address and reply address are required: if reading one throws, the whole source is
    // given up. The values after them are optional and keep their defaults.
    AInfo.NomEtAdresse = TypeNomEtAdresseEMail::Create(r.LireChaine("NomExpediteur"), r.LireChaine("AdresseExpediteur"));
    AInfo.AdresseReponse = r.LireChaine("AdresseReponse");
    if (auto v = EntierOptionnel(r, "ConserverUneCopie")) AInfo.ConserverUneCopie = *v != 0;
    if (r.ValeurExiste("AdresseDesCopies")) AInfo.AdresseDesCopies = r.LireChaine("AdresseDesCopies");
    if (auto v = EntierOptionnel(r, "TousEnCopieCachee")) AInfo.TousEnCopieCachee = *v != 0;
    if (auto v = EntierOptionnel(r, "UtiliserIdentiteConnectee")) AInfo.UtiliserIdentiteConnecte = *v != 0;
    return true;
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool LireExpediteurOutlookExpress(TypeInfoExpediteurSmtp& AInfo)
{
  TRegistre r;
  if (!r.OuvrirCleLecture(CleOutlookExpress)) return false;
  try
  {
    // The account name is read while the parent key is still open, since an argument is evaluated
    // before the call that moves the registry object.
    if (!r.OuvrirCleLecture(CleOutlookExpress + "\\Accounts\\" + r.LireChaine("Default Mail Account"))) return false;
    AInfo.NomEtAdresse =
        TypeNomEtAdresseEMail::Create(r.LireChaine("SMTP Display Name"), r.LireChaine("SMTP Email Address"));
    AInfo.AdresseReponse = r.LireChaine(ValeurReponseOutlookExpress);
    return true;
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool LireExpediteurMapi(TypeInfoExpediteurSmtp& AInfo)
{
  TRegistre r;
  std::string racine;
  if (!OuvrirProfilsMapi(r, racine)) return false;
  try
  {
    return ChercherCle(r, racine, [&](TRegistre& ACle) {
      const std::optional<std::string> nom = TexteBinaire(ACle, "Display Name");
      const std::optional<std::string> adresse = TexteBinaire(ACle, "Email");
      // Both values must be in the same key, so a name from one account is never paired with the
      // address of another. The reply address is not looked for and keeps its default.
      if (!nom || !adresse) return false;
      AInfo.NomEtAdresse = TypeNomEtAdresseEMail::Create(*nom, *adresse);
      return true;
    });
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool LireExpediteurWindowsMail(TypeInfoExpediteurSmtp& AInfo)
{
  pugi::xml_document doc;
  try
  {
    if (!ChargerCompteWindowsMail(doc)) return false;
  }
  catch (const Exception&)
  {
    return false;
  }
  AInfo.NomEtAdresse = TypeNomEtAdresseEMail::Create(TexteXPath(doc, "/MessageAccount/SMTP_Display_Name/text()"),
                                                     TexteXPath(doc, "/MessageAccount/SMTP_Email_Address/text()"));
  // Tests the element and not its text: an empty element sets an empty reply address, while an
  // absent one leaves the default.
  if (doc.select_node("/MessageAccount/SMTP_Reply_To_Email_Address"))
    AInfo.AdresseReponse = TexteXPath(doc, "/MessageAccount/SMTP_Reply_To_Email_Address/text()");
  return true;
}

bool ExpediteurDepuisClient(const std::optional<TCompteClientMessagerie>& ACompte, TypeInfoExpediteurSmtp& AInfo)
{
  // The address decides whether the account is usable; an empty name is accepted.
  if (!ACompte || ACompte->Adresse.empty()) return false;
  AInfo.NomEtAdresse = TypeNomEtAdresseEMail::Create(ACompte->Nom, ACompte->Adresse);
  AInfo.AdresseReponse = ACompte->AdresseReponse;
  return true;
}

bool LireExpediteurThunderbird(TypeInfoExpediteurSmtp& AInfo)
{
  return ExpediteurDepuisClient(CompteThunderbird(), AInfo);
}
bool LireExpediteurEvolution(TypeInfoExpediteurSmtp& AInfo) { return ExpediteurDepuisClient(CompteEvolution(), AInfo); }

void OuvrirPourEcriture(TRegistre& ARegistre)
{
  // Nowhere else: settings that cannot go to their key are not written at all.
  if (!ARegistre.OuvrirCle(CleRegistreParametresSMTP, true))
    throw ERegistre(std::string("Failed to create key ") + CleRegistreParametresSMTP);
}
}  // namespace

TypeConfigSmtp TStrategieConfigSmtpRegistre::Lire()
{
  // The order is the priority: the program's own key comes first, so once settings have been saved
  // and can be read, the other clients are no longer consulted.
  for (bool (*source)(TypeConfigSmtp&) : {LireConfigProgramme, LireConfigOutlookExpress, LireConfigMapi,
                                          LireConfigWindowsMail, LireConfigThunderbird, LireConfigEvolution})
  {
    // Each source starts from the defaults: what it does not set keeps them.
    TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
    // A source that fails halfway may have filled part of c. That copy is dropped here, so a
    // server name read before the failure cannot reach the result.
    if (source(c)) return c;
  }
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
  c.InitialiserValeursChiffrees();
  return c;
}

void TStrategieConfigSmtpRegistre::Ecrire(const TypeConfigSmtp& AConfig)
{
  // Works on a duplicate because the encrypted values are initialised before writing and the
  // caller's configuration is constant. Confirmes is not stored; the reader derives it from the
  // values it finds.
  TypeConfigSmtp c = AConfig.Dupliquer();
  c.InitialiserValeursChiffrees();
  TRegistre r;
  // Opened before the first value is written, so a key that cannot be created leaves nothing half
  // saved.
  OuvrirPourEcriture(r);
  r.EcrireChaine("NomServeur", c.NomServeur);
  r.EcrireEntier("PortIpServeur", c.PortTcpServeur);
  r.EcrireEntier("AvecAuthentification", EntierBooleen(c.AvecAuthentification));
  r.EcrireBinaire("IdentifiantChiffre", c.Identifiant.FValeurChiffree);
  r.EcrireChaine("GenreAuthentification", GenreAuthentificationSmtpEnTexte(c.GenreAuthentification));
  r.EcrireBinaire("MotDePasseChiffre", c.MotDePasse.FValeurChiffree);
  const TypeConfigOAuthSmtp& o = c.ConfigOAuth;
  r.EcrireChaine("Scenario", ScenarioOAuthEnTexte(o.Scenario));
  r.EcrireBinaire("IdClient", o.IdClient.FValeurChiffree);
  r.EcrireBinaire("SecretClient", o.SecretClient.FValeurChiffree);
  r.EcrireChaine("PointTermAutorisation", o.PointTermAutorisation);
  r.EcrireChaine("PointTermJeton", o.PointTermJeton);
  r.EcrireChaine("PointTermPeripherique", o.PointTermPeripherique);
  r.EcrireChaine("Etendue", o.Etendue);
  r.EcrireEntier("Pkce", EntierBooleen(o.Pkce));
  if (o.AvecJetons)
  {
    r.EcrireChaine("ExpirationJetonAcces", ExpirationEnTexteUtc(o.ExpirationJetonAcces));
    r.EcrireBinaire("JetonAcces", o.JetonAcces.FValeurChiffree);
    r.EcrireBinaire("JetonActualisation", o.JetonActualisation.FValeurChiffree);
  }
  else
    for (const char* nom : {"ExpirationJetonAcces", "JetonAcces", "JetonActualisation"}) r.SupprimerValeur(nom);
  // The absence of encryption takes precedence: with both flags set, 0 is stored here and 1 in
  // "IgnorerStartTls", so the two are never stored as 1 together.
  r.EcrireEntier("TLSImplicite", EntierBooleen(c.TLSImplicite && !c.SansChiffrement));
  r.EcrireEntier("IgnorerStartTls", EntierBooleen(c.SansChiffrement));
  r.EcrireEntier("AccepterAnciennesVersionsTLS", EntierBooleen(c.AccepterAnciennesVersionsTLS));
  r.EcrireEntier("TimeOut", static_cast<std::int32_t>(static_cast<std::uint32_t>(c.TimeOut)));
}

TypeComptesExpediteur TStrategieComptesExpediteurRegistre::Lire()
{
  TypeInfoExpediteurSmtp i = InfoExpediteurSmtpParDefaut().Dupliquer();
  for (bool (*source)(TypeInfoExpediteurSmtp&) : {LireExpediteurProgramme, LireExpediteurOutlookExpress,
                                                  LireExpediteurMapi, LireExpediteurWindowsMail,
                                                  LireExpediteurThunderbird, LireExpediteurEvolution})
  {
    // A fresh copy for each source, so that a failed attempt leaves neither the next one nor the
    // default in i altered.
    TypeInfoExpediteurSmtp essai = InfoExpediteurSmtpParDefaut().Dupliquer();
    if (source(essai))
    {
      i = std::move(essai);
      break;
    }
  }
  TypeComptesExpediteur comptes;
  // The address and the flag are copied before i is moved into the list, after which its content
  // can no longer be relied on. The result holds exactly one sender, which is also the account in
  // use.
  comptes.CompteUtilise = i.NomEtAdresse.Adresse;
  comptes.EnvoyerSurLeServeur = i.EnvoyerSurLeServeur;
  comptes.InfoExpediteurs.push_back(std::move(i));
  return comptes;
}

void TStrategieComptesExpediteurRegistre::Ecrire(const TypeComptesExpediteur& AComptes)
{
  // The key has room for one sender: the first of the list is stored, or the default one when the
  // list is empty. EnvoyerSurLeServeur is not written, so a later read takes it from the defaults.
  const TypeInfoExpediteurSmtp i = AComptes.InfoExpediteurs.empty() ? InfoExpediteurSmtpParDefaut().Dupliquer()
                                                                     : AComptes.InfoExpediteurs.front().Dupliquer();
  TRegistre r;
  OuvrirPourEcriture(r);
  r.EcrireChaine("NomExpediteur", i.NomEtAdresse.Nom);
  r.EcrireChaine("AdresseExpediteur", i.NomEtAdresse.Adresse);
  r.EcrireChaine("AdresseReponse", i.AdresseReponse);
  r.EcrireEntier("ConserverUneCopie", EntierBooleen(i.ConserverUneCopie));
  r.EcrireChaine("AdresseDesCopies", i.AdresseDesCopies);
  r.EcrireEntier("TousEnCopieCachee", EntierBooleen(i.TousEnCopieCachee));
  r.EcrireEntier("UtiliserIdentiteConnectee", EntierBooleen(i.UtiliserIdentiteConnecte));
}

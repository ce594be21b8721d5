/*
 * Builds and parses the XML records with which programs describe themselves, then judges whether
 * two of them can work together. The client and server records share a common block of product,
 * kind, version and country, and each adds its own elements. Parsing puts values straight into the
 * object and goes on after a bad one, so the fields count only when Deserialiser returned true.
 * The compatibility functions compare such a record with the current program and return a verdict,
 * with a cause when it is unfavourable.
 */
#include "framework/transport/EnvoiHost.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

#include "framework/application/XMLUtils.h"
#include "framework/core/Guid.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// Indexed by the value of TypeOptionLancement, so the order must follow that enumeration; the
// loops over it stop at 3.
constexpr const char* CODES_OPTIONS[] = {"MAJ", "SAV", "RCNX"};

template <class E>
void AjouterEnum(pugi::xml_node ARacine, const char* ANom, E AValeur)
{
  ARacine.append_child(ANom).text().set(NomValeurEnum(AValeur).c_str());
}

void AjouterTexte(pugi::xml_node ARacine, const char* ANom, const std::string& AValeur)
{
  ARacine.append_child(ANom).text().set(AValeur.c_str());
}

void AjouterEntier(pugi::xml_node ARacine, const char* ANom, long long AValeur)
{
  ARacine.append_child(ANom).text().set(std::to_string(AValeur).c_str());
}

// The declaration is written by hand and pugixml's own is switched off, so the bytes start with
// "<?", which both Deserialiser methods demand.
TBytes EnOctets(const pugi::xml_document& ADocument)
{
  std::ostringstream flux;
  flux << R"(<?xml version="1.0" encoding="UTF-8"?>)";
  ADocument.save(flux, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  const std::string s = flux.str();
  return TBytes(s.begin(), s.end());
}

void EcrireCommun(pugi::xml_node ARacine, const TEnvoiHost& AHost)
{
  AjouterEnum(ARacine, "GenreProduit", AHost.FGenreProduit);
  AjouterEnum(ARacine, "GenreApplication", AHost.FGenreApplication);
  // Derived from the application kind; LireCommun uses it only when GenreApplication is absent.
  AjouterEnum(ARacine, "GenreProcess", GenreProcessDepuisGenreApplication(AHost.FGenreApplication));
  for (std::uint32_t n : AHost.FVersion.Numeros) AjouterEntier(ARacine, "NumeroVersion", n);
  AjouterTexte(ARacine, "StrVersion", AHost.FStrVersion);
  AjouterEnum(ARacine, "PaysDistribution", AHost.FPaysDeDistribution);
  AjouterEntier(ARacine, "VersionFormatPaquet", AHost.FVersionFormatPaquet);
  AjouterTexte(ARacine, "VersionWindows", AHost.FVersionWindows);
}

// Reads the children of the document element, whatever it is called.
class TLecteur
{
public:
  explicit TLecteur(pugi::xml_node ARacine) : FRacine(ARacine) {}
  // Falls to false on a missing required element or an unreadable value and is not set back to
  // true; reading continues with defaults, so the caller checks it once at the end.
  bool Valide = true;

  pugi::xml_node Noeud(const char* ANom) const { return FRacine.child(ANom); }
  // ARequis asks for the element, not for content: an empty required element is valid and gives an
  // empty string. A text that is found belongs to the parsed document, so it has to be copied
  // before that document goes.
  const char* Texte(const char* ANom, bool ARequis, const char* ADefaut)
  {
    auto n = Noeud(ANom);
    if (!n)
    {
      if (ARequis) Valide = false;
      return ADefaut;
    }
    return n.text().get();
  }
  // An absent optional element gives the default quietly, but one that is present and unreadable
  // makes the record invalid, required or not.
  template <class T>
  T Entier(const char* ANom, bool ARequis, T ADefaut)
  {
    auto n = Noeud(ANom);
    if (!n)
    {
      if (ARequis) Valide = false;
      return ADefaut;
    }
    T v{};
    if (!LireEntier(n.text().get(), v))
    {
      Valide = false;
      return ADefaut;
    }
    return v;
  }
  bool Booleen(const char* ANom, bool ADefaut)
  {
    auto n = Noeud(ANom);
    if (!n) return ADefaut;
    try
    {
      return ChaineXsdEnBooleen(n.text().get());
    }
    catch (const EConvertError&)
    {
      Valide = false;
      return ADefaut;
    }
  }
  template <class E>
  E Enum(const char* ANom, bool& APresent)
  {
    auto n = Noeud(ANom);
    APresent = static_cast<bool>(n);
    if (!n) return E{};
    std::int64_t v = 0;
    // A name that is not a value of its type becomes 255, which no rule accepts.
    if (!TypeInfo<E>()->ValeurDuNom(n.text().get(), v)) return static_cast<E>(255);
    return static_cast<E>(v);
  }
  // Accepts a number only if it takes up the whole text and fits T: for a 16-bit port, "80" passes
  // while "80x", " 80" and "70000" fail.
  template <class T>
  static bool LireEntier(std::string_view ATexte, T& AValeur)
  {
    auto [p, ec] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), AValeur);
    return ec == std::errc() && p == ATexte.data() + ATexte.size();
  }

private:
  pugi::xml_node FRacine;
};

bool Charger(const TBytes& ABuffer, pugi::xml_document& ADocument)
{
  // Three bytes at least, opening with "<?": XML without a declaration is refused before the
  // parser sees it.
  if (ABuffer.size() <= 2 || ABuffer[0] != '<' || ABuffer[1] != '?') return false;
  return static_cast<bool>(ADocument.load_buffer(ABuffer.data(), ABuffer.size(), pugi::parse_default, pugi::encoding_utf8));
}

void LireCommun(TLecteur& L, TEnvoiHost& AHost)
{
  bool present = false;
  AHost.FGenreProduit = L.Enum<TypeProduitKovalin>("GenreProduit", present);
  if (!present) L.Valide = false;
  // A kind that is present but unknown does not fall back on GenreProcess; only absence does.
  AHost.FGenreApplication = L.Enum<TypeGenreApplicationKovalin>("GenreApplication", present);
  if (!present)
  {
    auto gp = L.Enum<TypeGenreProcess>("GenreProcess", present);
    if (present)
      AHost.FGenreApplication = GenreApplicationDepuisGenreProcess(gp);
    else
    {
      AHost.FGenreApplication = GAI_Indefini;
      L.Valide = false;
    }
  }
  // Cleared so that numbers from an earlier read are not kept; a record with no NumeroVersion is
  // accepted and leaves the list empty.
  AHost.FVersion.Numeros.clear();
  for (auto n = L.Noeud("NumeroVersion"); n; n = n.next_sibling("NumeroVersion"))
  {
    std::uint32_t v = 0;
    if (TLecteur::LireEntier(std::string_view(n.text().get()), v))
      AHost.FVersion.Numeros.push_back(v);
    else
      L.Valide = false;
  }
  AHost.FStrVersion = L.Texte("StrVersion", false, "");
  auto pays = L.Enum<TypePaysDistribution>("PaysDistribution", present);
  // Without this element the country keeps whatever the object held before the call.
  if (present) AHost.FPaysDeDistribution = pays;
  AHost.FVersionFormatPaquet = L.Entier<std::uint8_t>("VersionFormatPaquet", false, 1);
  AHost.FVersionWindows = L.Texte("VersionWindows", false, "");
}
}  // namespace

TypeGenreProcess GenreProcessDepuisGenreApplication(TypeGenreApplicationKovalin AGenre)
{
  switch (AGenre)
  {
    case GAI_Client: return GP_Client;
    case GAI_ServeurDonnees: return GP_Serveur;
    case GAI_Zororo: return GP_Zororo;
    case GAI_ServeurHttp: return GP_ServeurHttp;
    case GAI_Controleur: return GP_Controleur;
    case GAI_ServiceWeb: return GP_ServiceWeb;
    // Six administration kinds share one process kind, so the mapping cannot be undone exactly:
    // GAI_AdminZororo becomes GP_AdminClientControleur, which the reverse function turns into
    // GAI_AdminControleur.
    case GAI_AdminServeurDonnees:
    case GAI_AdminZororo:
    case GAI_AdminServeurHttp:
    case GAI_AdminControleur:
    case GAI_AdminServiceWeb:
    case GAI_AdminClientEchangeData: return GP_AdminClientControleur;
    case GAI_ClientEchangeData: return GP_ClientEchangeData;
    default: return GP_Inconnu;
  }
}

TypeGenreApplicationKovalin GenreApplicationDepuisGenreProcess(TypeGenreProcess AGenre)
{
  switch (AGenre)
  {
    case GP_Controleur: return GAI_Controleur;
    case GP_Serveur: return GAI_ServeurDonnees;
    case GP_Client: return GAI_Client;
    case GP_ServeurHttp: return GAI_ServeurHttp;
    case GP_Zororo: return GAI_Zororo;
    case GP_ServiceWeb: return GAI_ServiceWeb;
    case GP_AdminClientControleur: return GAI_AdminControleur;
    case GP_ClientEchangeData: return GAI_ClientEchangeData;
    default: return GAI_Indefini;
  }
}

// Each code sits between semicolons, and neighbours share the one in the middle: options 0 and 2
// give ";MAJ;RCNX;", no option gives ";".
std::string OptionsLancementEnChaine(const TypeOptionsLancement& AOptions)
{
  std::string r = ";";
  for (int i = 0; i < 3; ++i)
    if (AOptions.Contient(static_cast<TypeOptionLancement>(i))) r += std::string(CODES_OPTIONS[i]) + ";";
  return r;
}

// Searches for each code with both its semicolons, so order does not matter, unknown codes are
// ignored and a bare "MAJ" is not recognised.
TypeOptionsLancement OptionsLancementDepuisChaine(const std::string& ATexte)
{
  TypeOptionsLancement r;
  for (int i = 0; i < 3; ++i)
    if (ATexte.find(std::string(";").append(CODES_OPTIONS[i]).append(";")) != std::string::npos)
      r.Inclure(static_cast<TypeOptionLancement>(i));
  return r;
}

namespace
{
// Every field TEnvoiHostServeur::Serialiser writes, and only those.
bool MemeHostServeurSerialise(const TEnvoiHostServeur& A, const TEnvoiHostServeur& B)
{
  // A field added to Serialiser has to be added here too, or a change in that field alone would
  // send the old bytes.
  return A.FGenreProduit == B.FGenreProduit && A.FGenreApplication == B.FGenreApplication && A.FVersion.Numeros == B.FVersion.Numeros &&
         A.FStrVersion == B.FStrVersion && A.FPaysDeDistribution == B.FPaysDeDistribution &&
         A.FVersionFormatPaquet == B.FVersionFormatPaquet && A.FVersionWindows == B.FVersionWindows &&
         A.FNomFichier == B.FNomFichier && A.FHost == B.FHost && A.FPortTCP == B.FPortTCP &&
         A.FIdentServeurDonnees == B.FIdentServeurDonnees && A.FNomPlanning == B.FNomPlanning &&
         A.FIdentifiantBase == B.FIdentifiantBase && A.FEstUneBaseClient == B.FEstUneBaseClient &&
         A.FUrlsEspaces == B.FUrlsEspaces;
}

// The last record written on this thread and its bytes: a server writes the same record
// (its own, or the main server's passed on) to every program it greets.
struct TDernierHostServeur
{
  bool Valide = false;
  TEnvoiHostServeur Host;
  TBytes Octets;
};
}  // namespace

void TEnvoiHostServeur::Serialiser(TypeVersionHostServeur aVersion, TBytes& aBuffer) const
{
  aBuffer.clear();
  // Other versions, among them the older ones GetVersionDepuisClient can return, yield an empty
  // buffer.
  if (aVersion != VHS_HostServeur) return;
  // One record per thread, so no lock is needed; a different record replaces it.
  thread_local TDernierHostServeur dernier;
  if (dernier.Valide && MemeHostServeurSerialise(dernier.Host, *this))
  {
    aBuffer = dernier.Octets;
    return;
  }
  pugi::xml_document doc;
  auto racine = doc.append_child("Root");
  EcrireCommun(racine, *this);
  AjouterTexte(racine, "NomFichier", FNomFichier);
  AjouterTexte(racine, "Host", FHost);
  AjouterEntier(racine, "PortTcp", FPortTCP);
  AjouterEntier(racine, "IdentServeurDonnees", FIdentServeurDonnees);
  AjouterTexte(racine, "NomPlanning", FNomPlanning);
  AjouterTexte(racine, "IdentifiantBase", FIdentifiantBase);
  AjouterTexte(racine, "EstUneBaseClient", FEstUneBaseClient ? "true" : "false");
  for (const auto& url : FUrlsEspaces) AjouterTexte(racine, "UrlEspace", url);
  aBuffer = EnOctets(doc);
  // Marked invalid during the two copies: if one throws for lack of memory, the next call cannot
  // match a new record with old bytes.
  dernier.Valide = false;
  dernier.Host = *this;
  dernier.Octets = aBuffer;
  dernier.Valide = true;
}

bool TEnvoiHostServeur::Deserialiser(const TBytes& aBuffer)
{
  pugi::xml_document doc;
  // Tested here as well as in Charger, so a buffer that does not even open like XML leaves
  // FVersionDeserialisation untouched; past this point the version is set even if parsing then
  // fails.
  if (aBuffer.size() <= 2 || aBuffer[0] != '<' || aBuffer[1] != '?') return false;
  FVersionDeserialisation = VHS_HostServeur;
  if (!Charger(aBuffer, doc)) return false;
  TLecteur L(doc.document_element());
  LireCommun(L, *this);
  FNomFichier = L.Texte("NomFichier", true, "");
  FHost = L.Texte("Host", true, "");
  FPortTCP = L.Entier<std::uint16_t>("PortTcp", true, 0);
  FIdentServeurDonnees = L.Entier<std::uint32_t>("IdentServeurDonnees", true, 0);
  FNomPlanning = L.Texte("NomPlanning", false, "???");
  FIdentifiantBase = L.Texte("IdentifiantBase", true, "");
  FEstUneBaseClient = L.Booleen("EstUneBaseClient", false);
  FUrlsEspaces.clear();
  for (auto n = L.Noeud("UrlEspace"); n; n = n.next_sibling("UrlEspace")) FUrlsEspaces.emplace_back(n.text().get());
  return L.Valide;
}

// Picks the format of the answer from the client's version: two client versions share
// VHS_HostServeur2, and one not listed gets VHS_HostServeur.
TypeVersionHostServeur TEnvoiHostServeur::GetVersionDepuisClient(TypeVersionHostClient aVersionClient)
{
  switch (aVersionClient)
  {
    case VHC_HostClientOldMR: return VHS_HostServeurOldMR;
    case VHC_HostClientAvant2012:
    case VHC_HostClientAvant2013: return VHS_HostServeur2;
    default: return VHS_HostServeur;
  }
}

void TEnvoiHostClient::Serialiser(TypeVersionHostClient aVersion, TBytes& aBuffer) const
{
  aBuffer.clear();
  if (aVersion != VHC_HostClient) return;
  pugi::xml_document doc;
  auto racine = doc.append_child("Root");
  EcrireCommun(racine, *this);
  AjouterTexte(racine, "Host", FHost);
  AjouterTexte(racine, "IdPoste", FIdPoste);
  AjouterTexte(racine, "Options", OptionsLancementEnChaine(FOptions));
  AjouterTexte(racine, "IdSession", FIdSession);
  AjouterEntier(racine, "TailleBufferReception", FTailleBufferReception);
  AjouterEntier(racine, "TailleBufferEmission", FTailleBufferEmission);
  AjouterTexte(racine, "AdresseDistant", FAdresseServeurDistant);
  AjouterEntier(racine, "PortDistant", FPortServeurDistant);
  AjouterTexte(racine, "ConnexionInterne", FConnexionInterne ? "true" : "false");
  AjouterEntier(racine, "ProcessId", FProcessId);
  aBuffer = EnOctets(doc);
}

bool TEnvoiHostClient::Deserialiser(const TBytes& aBuffer)
{
  pugi::xml_document doc;
  if (aBuffer.size() <= 2 || aBuffer[0] != '<' || aBuffer[1] != '?') return false;
  FVersionDeserialisation = VHC_HostClient;
  if (!Charger(aBuffer, doc)) return false;
  TLecteur L(doc.document_element());
  LireCommun(L, *this);
  FHost = L.Texte("Host", true, "");
  FIdPoste = L.Texte("IdPoste", false, "");
  FOptions = OptionsLancementDepuisChaine(L.Texte("Options", false, ""));
  // Tested by presence: a record without IdSession gets a fresh GUID, so each parse of it yields
  // another identifier, while an empty element is kept as an empty identifier.
  if (L.Noeud("IdSession"))
    FIdSession = L.Texte("IdSession", false, "");
  else
    FIdSession = TKVFactoryGUID::NouveauGUID().ToString();
  FTailleBufferReception = L.Entier<std::int32_t>("TailleBufferReception", false, 65536);
  FTailleBufferEmission = L.Entier<std::int32_t>("TailleBufferEmission", false, 65536);
  FAdresseServeurDistant = L.Texte("AdresseDistant", false, "");
  FPortServeurDistant = L.Entier<std::uint16_t>("PortDistant", false, 0);
  FConnexionInterne = L.Booleen("ConnexionInterne", true);
  FProcessId = L.Entier<std::uint32_t>("ProcessId", false, 0);
  return L.Valide;
}

// Decides in a fixed order, the first failure winning: product, application kind, country, then
// version. ACause is written only when the verdict is a refusal, a mandatory installation or a
// mandatory update; otherwise it keeps what the caller put there.
TypeCompatibiliteApplications CompatibiliteHostServeur(const TEnvoiHost& AHost, const TProgrammeCourant& AProgramme,
                                                       std::int32_t ANbNumeros, std::int32_t AToleranceSuperieure,
                                                       std::int32_t AToleranceInferieure,
                                                       const TypeProduitsKovalin& AProduits,
                                                       const TypeGenresApplicationKovalin& AApplications,
                                                       TypeCauseIncompatibiliteApplication& ACause)
{
  const TypeVersion& propre = AProgramme.Version;
  const TypeVersion& pair = AHost.FVersion;
  bool egaux = TypeVersion(propre, ANbNumeros) == TypeVersion(pair, ANbNumeros);
  if (!egaux && (AToleranceSuperieure > 0 || AToleranceInferieure > 0) && TypeVersion(propre, 3) == TypeVersion(pair, 3))
  {
    // Versions shorter than four numbers count their fourth as 0.
    const std::int64_t d = static_cast<std::int64_t>(TypeVersion(pair, 4).Numeros[3]) -
                           static_cast<std::int64_t>(TypeVersion(propre, 4).Numeros[3]);
    if (d > 0)
      egaux = AToleranceSuperieure > 0 && d <= AToleranceSuperieure;
    else
      egaux = AToleranceInferieure > 0 && -d <= AToleranceInferieure;
  }
  const bool memeMillesime = TypeVersion(propre, 2) == TypeVersion(pair, 2);
  const bool memePays =
      AHost.FPaysDeDistribution == AProgramme.PaysDistribution || !OptionsCommunProduits.ControlerPays;

  // Values from 32 up, such as the 255 of an unknown name, are refused before the set is asked.
  if (static_cast<int>(AHost.FGenreProduit) >= 32 || !AProduits.Contient(AHost.FGenreProduit))
  {
    ACause = CIA_ProduitsIncompatibles;
    return CA_ApplicationsIncompatibles;
  }
  const auto genre = AHost.FGenreApplication;
  // The peer must be one of these three kinds even if AApplications holds others.
  if ((genre != GAI_ServeurDonnees && genre != GAI_Zororo && genre != GAI_Controleur) || !AApplications.Contient(genre))
  {
    ACause = CIA_ApplicationsIncompatibles;
    return CA_ApplicationsIncompatibles;
  }
  if (!memePays)
  {
    ACause = CIA_DistributionsIncompatibles;
    return CA_ApplicationsIncompatibles;
  }
  if (!memeMillesime)
  {
    ACause = CIA_VersionsIncompatibles;
    return CA_InstallationMillesimeObligatoire;
  }
  // Compares the whole versions, which egaux does not: a peer that differs only beyond ANbNumeros
  // goes on to the tests below.
  if (propre == pair) return CA_MiseAJourInutile;
  if (propre < pair)
  {
    if (egaux) return CA_MiseAJourPossible;
    ACause = CIA_VersionsIncompatibles;
    return CA_MiseAJourObligatoire;
  }
  // Here the peer is the older side: within the tolerance the two work together, otherwise the
  // verdict is a refusal and not an update.
  if (egaux) return CA_VersionsCompatibles;
  ACause = CIA_VersionsIncompatibles;
  return CA_VersionsIncompatibles;
}

TypeCompatibiliteApplications VerifierCompatibiliteDefaut(const TEnvoiHost& AHost, const TProgrammeCourant& AProgramme,
                                                          TypeProduitKovalin AProduitPropre,
                                                          TypeCauseIncompatibiliteApplication& ACause)
{
  if (AHost.FGenreProduit != AProduitPropre)
  {
    ACause = CIA_ProduitsIncompatibles;
    return CA_ApplicationsIncompatibles;
  }
  if (AHost.FVersion == AProgramme.Version) return CA_MiseAJourInutile;
  if (TypeVersion(AHost.FVersion, 3) != TypeVersion(AProgramme.Version, 3))
  {
    ACause = CIA_VersionsIncompatibles;
    return CA_MiseAJourObligatoire;
  }
  return CA_MiseAJourPossible;
}

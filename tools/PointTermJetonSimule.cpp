/*
 * Answers OAuth2 token, device-code and gateway requests from state that a test sets beforehand.
 * The site's handlers run on the server's threads while the test programs answers from its own, so
 * the shared state is guarded by FVerrou. Each handler first records its request through Noter,
 * which takes the lock by itself, and only then locks to build the answer. The token and gateway
 * handlers also wait on FChangement while answers are held. The address stored by a gateway
 * "/init" is what a later code exchange at the token endpoint is checked against.
 */
#include "tools/PointTermJetonSimule.h"

#include <openssl/evp.h>

#include <chrono>
#include <nlohmann/json.hpp>

namespace outils
{
namespace
{
constexpr const char* Chemin = "/oauth2/v2.0/token";
constexpr const char* CheminPeripherique = "/oauth2/v2.0/devicecode";
constexpr const char* CheminAutorisation = "/oauth2/v2.0/authorize";
constexpr const char* CheminPasserelle = "/passerelle";

// SHA-256 of ADonnees as text. Hexadecimal in capitals (64 characters) serves the gateway's
// control value; base64url (43 characters) serves the PKCE challenge.
std::string Empreinte(const std::string& ADonnees, bool AHexa)
{
  unsigned char e[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(ADonnees.data(), ADonnees.size(), e, &n, EVP_sha256(), nullptr);
  std::string r;
  if (AHexa)
  {
    static const char H[] = "0123456789ABCDEF";
    // High half first: the byte 0x3F gives "3F".
    for (unsigned int i = 0; i < n; ++i) (r += H[e[i] >> 4]) += H[e[i] & 15];
    return r;
  }
  // base64url without padding
  static const char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // t collects the bytes and bits counts those not yet written. After the first byte, 8 bits give
  // one character and leave 2; the next byte brings them to 10, which gives another and leaves 4.
  // Bits already written may stay in t, as the mask drops them.
  std::uint32_t t = 0;
  int bits = 0;
  for (unsigned int i = 0; i < n; ++i)
  {
    t = (t << 8) | e[i];
    bits += 8;
    while (bits >= 6) r += A[(t >> (bits -= 6)) & 63];
  }
  // 32 bytes are 256 bits: 42 characters use 252, and the 4 left are shifted by 2 to fill a last
  // one.
  if (bits) r += A[(t << (6 - bits)) & 63];
  return r;
}

// The reason phrase of the scripted answers' statuses.
std::string TexteStatut(std::int32_t AStatut)
{
  switch (AStatut)
  {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The members of a JSON object as text: a string gives its content, another value its JSON form,
// so {"a":"x","b":5} gives a = x and b = 5. Parsing is asked not to throw; a malformed body or one
// that is not an object gives an empty map.
std::map<std::string, std::string> MembresJson(const std::string& ACorps)
{
  std::map<std::string, std::string> r;
  const nlohmann::json j = nlohmann::json::parse(ACorps, nullptr, false);
  if (!j.is_object()) return r;
  for (const auto& [cle, valeur] : j.items()) r[cle] = valeur.is_string() ? valeur.get<std::string>() : valeur.dump();
  return r;
}

TSiteAssistanceSimule::TReponse Texte(std::int32_t AStatut, const std::string& ATexteStatut, const std::string& ACorps)
{
  TSiteAssistanceSimule::TReponse r;
  r.Statut = AStatut;
  r.TexteStatut = ATexteStatut;
  r.TypeMime = "text/plain; charset=utf-8";
  r.Corps = ACorps;
  return r;
}

// Undoes form encoding: "a%20b+c" gives "a b c". A "%" with fewer than two characters after it is
// kept as it stands. std::stoi throws when the first character after it cannot start a number,
// which Noter catches for request bodies.
std::string Decoder(const std::string& ATexte)
{
  std::string r;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (c == '+')
      r += ' ';
    else if (c == '%' && i + 2 < ATexte.size())
    {
      r += static_cast<char>(std::stoi(ATexte.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
    else
      r += c;
  }
  return r;
}

// Quotes ATexte as a JSON string, escaping only the quote and the backslash; other characters are
// copied unchanged.
std::string Json(const std::string& ATexte)
{
  std::string r = "\"";
  for (char c : ATexte)
  {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}
}  // namespace

TPointTermJetonSimule::TPointTermJetonSimule(bool ATls) : FSite(ATls)
{
  // The default answers are in place before the handlers are registered, so the first request
  // already finds them.
  FReponses.push_back(JetonAccorde("jeton-acces-1", 3600, "jeton-actualisation-1"));
  FPeripherique = ReponsePeripherique(true, "5");
  FSite.Repondre(Chemin, [this](const TSiteAssistanceSimule::TRequete& ARequete) { return Servir(ARequete); });
  // Unlike the token and gateway handlers, this one does not wait while answers are held.
  FSite.Repondre(CheminPeripherique, [this](const TSiteAssistanceSimule::TRequete& ARequete) {
    Noter(ARequete);
    std::lock_guard<std::mutex> v(FVerrou);
    TSiteAssistanceSimule::TReponse s;
    s.Statut = FPeripherique.Statut;
    s.TexteStatut = TexteStatut(s.Statut);
    s.TypeMime = FPeripherique.TypeMime;
    s.Corps = FPeripherique.Corps;
    return s;
  });
  // appel points to a string literal, so the handler can keep the pointer after the loop has
  // ended.
  for (const char* appel : {"/init", "/pull", "/cancel"})
    FSite.Repondre(std::string(CheminPasserelle) + appel, [this, appel](const TSiteAssistanceSimule::TRequete& ARequete) {
      return ServirPasserelle(appel, ARequete);
    });
}

TPointTermJetonSimule::~TPointTermJetonSimule()
{
  {
    // Wakes the handlers that are waiting on held answers, which would otherwise delay the stop of
    // the server's threads by up to ten seconds. The lock is released before FSite is destroyed,
    // because those handlers need it to finish.
    std::lock_guard<std::mutex> v(FVerrou);
    FFin = true;
  }
  FChangement.notify_all();
}

std::string TPointTermJetonSimule::Url() const { return FSite.Url(Chemin); }
std::string TPointTermJetonSimule::UrlPeripherique() const { return FSite.Url(CheminPeripherique); }
std::string TPointTermJetonSimule::UrlAutorisation() const { return FSite.Url(CheminAutorisation); }
std::string TPointTermJetonSimule::UrlPasserelle() const { return FSite.Url(CheminPasserelle); }

TPointTermJetonSimule::TReponse TPointTermJetonSimule::Html(std::int32_t AStatut, const std::string& ATexte)
{
  TReponse r;
  r.Statut = AStatut;
  r.TypeMime = "text/html; charset=utf-8";
  r.Corps = "<html><body><p>" + ATexte + "</p></body></html>";
  return r;
}

TPointTermJetonSimule::TReponse TPointTermJetonSimule::ReponsePeripherique(bool AAvecAdresseComplete,
                                                                           const std::string& AIntervalle) const
{
  TReponse r;
  r.Corps = std::string("{\"device_code\":\"") + CODE_PERIPHERIQUE + "\",\"user_code\":\"" + CODE_UTILISATEUR +
            "\",\"verification_uri\":" + Json(FSite.Url("/device"));
  if (AAvecAdresseComplete)
    r.Corps += ",\"verification_uri_complete\":" + Json(FSite.Url("/device") + "?user_code=" + CODE_UTILISATEUR);
  r.Corps += ",\"expires_in\":900";
  // Inserted without quoting, so the caller chooses between a JSON number, a JSON string and
  // something malformed.
  if (!AIntervalle.empty()) r.Corps += ",\"interval\":" + AIntervalle;
  r.Corps += ",\"message\":\"Entrez le code\"}";
  return r;
}

void TPointTermJetonSimule::ProgrammerPeripherique(TReponse AReponse)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FPeripherique = std::move(AReponse);
}

void TPointTermJetonSimule::DefinirClePasserelle(const std::string& ACle)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FCle = ACle;
}

void TPointTermJetonSimule::DefinirAttentesPasserelle(std::int32_t ANombre)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FAttentesPasserelle = ANombre;
}

void TPointTermJetonSimule::DefinirRetourCallback(const std::string& ARequete)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FRetourCallback = ARequete;
}

std::string TPointTermJetonSimule::UrlRedirection() const
{
  std::lock_guard<std::mutex> v(FVerrou);
  return FUrlRedirection;
}

// Takes no lock here: UrlRedirection locks by itself and the mutex is not recursive. Without a "?"
// in the address the map is empty.
std::map<std::string, std::string> TPointTermJetonSimule::ChampsRedirection() const
{
  const std::string url = UrlRedirection();
  const std::size_t q = url.find('?');
  return q == std::string::npos ? std::map<std::string, std::string>() : DecoderFormulaire(url.substr(q + 1));
}

// Records a request and returns the decoded copy that the handlers work from. It must be called
// without FVerrou held, since it locks it, and it notifies FChangement so that AttendreRequetes
// counts again.
TPointTermJetonSimule::TRequete TPointTermJetonSimule::Noter(const TSiteAssistanceSimule::TRequete& ARequete)
{
  TRequete r{ARequete.Methode, ARequete.Chemin, ARequete.Entete("Content-Type"), ARequete.Corps, {}};
  try
  {
    // A prefix test, so "application/json; charset=utf-8" counts as JSON too. A body of another
    // type is read as a form.
    r.Champs = r.TypeContenu.rfind("application/json", 0) == 0 ? MembresJson(ARequete.Corps)
                                                                : DecoderFormulaire(ARequete.Corps);
  }
  catch (const std::exception&)
  {
    r.Champs.clear();  // a malformed escape: the fields stay unread, the body is kept
  }
  {
    std::lock_guard<std::mutex> v(FVerrou);
    FRequetes.push_back(r);
  }
  FChangement.notify_all();
  return r;
}

TSiteAssistanceSimule::TReponse TPointTermJetonSimule::ServirPasserelle(const std::string& AAppel,
                                                                        const TSiteAssistanceSimule::TRequete& ARequete)
{
  // Recorded before the wait, so a test can see a request whose answer is still held.
  const TRequete r = Noter(ARequete);
  std::unique_lock<std::mutex> v(FVerrou);
  // Waiting releases FVerrou, which lets other requests be recorded and Relacher run. After ten
  // seconds the answer goes out even if still held.
  FChangement.wait_for(v, std::chrono::seconds(10), [&] { return !FRetenu || FFin; });
  auto champ = [&](const char* ANom) {
    const auto it = r.Champs.find(ANom);
    return it == r.Champs.end() ? std::string() : it->second;
  };
  if (AAppel == "/init")
  {
    const std::string url = champ("urlredirect"), param = champ("paramcallback");
    // The digest covers the address, "|", the callback parameter and then the key with no
    // separator, in capital hexadecimal. For address U, parameter P and key K the hashed text is
    // "U|PK".
    if (champ("control") != Empreinte(url + "|" + param + FCle, true)) return Texte(403, "Forbidden", "control");
    FUrlRedirection = url;
    FParamCallback = param;
    FControle = champ("control");
    // Codes run "demande-1", "demande-2" and so on. A new "/init" replaces the request in
    // progress, so polls with the earlier code get 403.
    FCodeDemande = "demande-" + std::to_string(++FNumeroDemande);
    FAttentesRestantes = FAttentesPasserelle;
    return Texte(200, "OK", FCodeDemande);
  }
  // The empty test comes first because a missing "code" field reads as empty and would otherwise
  // match when no request is in progress. The control value must be the one accepted by "/init";
  // it is not computed again.
  if (FCodeDemande.empty() || champ("code") != FCodeDemande || champ("control") != FControle)
    return Texte(403, "Forbidden", "control");
  if (AAppel == "/cancel")
  {
    FCodeDemande.clear();
    return Texte(200, "OK", {});
  }
  // With a count of 2, the first two polls get 428 and the third gets the callback. The count
  // starts afresh at each "/init".
  if (FAttentesRestantes > 0)
  {
    --FAttentesRestantes;
    return Texte(428, "Precondition Required", {});
  }
  std::string retour = FRetourCallback.empty()
                           ? FParamCallback + "&code=" + CODE_AUTORISATION + "&session_state=s1"
                           : FRetourCallback;
  // 7 is the length of "{state}"; each occurrence is replaced in turn.
  for (std::size_t p; (p = retour.find("{state}")) != std::string::npos;) retour.replace(p, 7, FParamCallback);
  return Texte(200, "OK", retour);
}

// Returns the name of the first field that does not match. Grants other than the device code and
// the authorisation code, such as a refresh, are accepted without a check.
std::string TPointTermJetonSimule::VerifierEchange(const std::map<std::string, std::string>& AChamps) const
{
  auto champ = [&](const char* ANom) {
    const auto it = AChamps.find(ANom);
    return it == AChamps.end() ? std::string() : it->second;
  };
  const std::string genre = champ("grant_type");
  if (genre == "urn:ietf:params:oauth:grant-type:device_code")
    return champ("device_code") == CODE_PERIPHERIQUE ? std::string() : "device_code";
  if (genre != "authorization_code") return {};
  if (champ("code") != CODE_AUTORISATION) return "code";
  // The expected values come from the query of the address given to the last accepted "/init".
  // Without one, the expected redirect address and challenge are empty.
  const std::size_t q = FUrlRedirection.find('?');
  const auto demande = q == std::string::npos ? std::map<std::string, std::string>()
                                              : DecoderFormulaire(FUrlRedirection.substr(q + 1));
  auto demandee = [&](const char* ANom) {
    const auto it = demande.find(ANom);
    return it == demande.end() ? std::string() : it->second;
  };
  if (champ("redirect_uri") != demandee("redirect_uri")) return "redirect_uri";
  const std::string defi = demandee("code_challenge");
  // Challenge and verifier go together: one without the other is refused, and neither is accepted.
  if (defi.empty() != champ("code_verifier").empty()) return "code_verifier";
  // Only the S256 method passes: the base64url SHA-256 of the verifier must equal the challenge
  // sent earlier.
  if (!defi.empty() && (demandee("code_challenge_method") != "S256" || Empreinte(champ("code_verifier"), false) != defi))
    return "code_verifier";
  return {};
}

TPointTermJetonSimule::TReponse TPointTermJetonSimule::JetonAccorde(const std::string& AJeton, std::int64_t AExpireDans,
                                                                    const std::string& AJetonActualisation)
{
  TReponse r;
  r.Corps = "{\"token_type\":\"Bearer\",\"access_token\":" + Json(AJeton) +
            ",\"expires_in\":" + std::to_string(AExpireDans);
  if (!AJetonActualisation.empty()) r.Corps += ",\"refresh_token\":" + Json(AJetonActualisation);
  r.Corps += "}";
  return r;
}

TPointTermJetonSimule::TReponse TPointTermJetonSimule::Erreur(std::int32_t AStatut, const std::string& ACode,
                                                              const std::string& ADescription)
{
  TReponse r;
  r.Statut = AStatut;
  r.Corps = "{\"error\":" + Json(ACode);
  if (!ADescription.empty()) r.Corps += ",\"error_description\":" + Json(ADescription);
  r.Corps += "}";
  return r;
}

// Replaces the whole script and restarts at its first answer, however many were already given.
void TPointTermJetonSimule::Programmer(std::vector<TReponse> AReponses)
{
  std::lock_guard<std::mutex> v(FVerrou);
  FReponses = std::move(AReponses);
  FSuivante = 0;
}

void TPointTermJetonSimule::Retenir()
{
  std::lock_guard<std::mutex> v(FVerrou);
  FRetenu = true;
}

void TPointTermJetonSimule::Relacher()
{
  {
    std::lock_guard<std::mutex> v(FVerrou);
    FRetenu = false;
  }
  FChangement.notify_all();
}

std::vector<TPointTermJetonSimule::TRequete> TPointTermJetonSimule::Requetes() const
{
  std::lock_guard<std::mutex> v(FVerrou);
  return FRequetes;
}

// Returns the count at the end of the wait, which may be below ANombre after the delay or above
// it. Requests recorded before the call count too.
std::size_t TPointTermJetonSimule::AttendreRequetes(std::size_t ANombre, std::int32_t ADelaiMs) const
{
  std::unique_lock<std::mutex> v(FVerrou);
  FChangement.wait_for(v, std::chrono::milliseconds(ADelaiMs), [&] { return FRequetes.size() >= ANombre; });
  return FRequetes.size();
}

std::map<std::string, std::string> TPointTermJetonSimule::DecoderFormulaire(const std::string& ACorps)
{
  std::map<std::string, std::string> champs;
  std::size_t debut = 0;
  // The bound is inclusive and debut moves past each separator: "a=b&c=d" has size 7, so debut
  // goes 0, 4, 8 and the loop ends. An empty body makes one pass that adds nothing.
  while (debut <= ACorps.size())
  {
    const std::size_t fin = std::min(ACorps.find('&', debut), ACorps.size());
    const std::string paire = ACorps.substr(debut, fin - debut);
    if (!paire.empty())
    {
      const std::size_t egal = paire.find('=');
      // A name without "=" gets an empty value, and a repeated name keeps its last value.
      // Splitting comes before decoding, so an escaped "&" or "=" stays inside its field.
      champs[Decoder(paire.substr(0, egal))] = egal == std::string::npos ? std::string() : Decoder(paire.substr(egal + 1));
    }
    debut = fin + 1;
  }
  return champs;
}

TSiteAssistanceSimule::TReponse TPointTermJetonSimule::Servir(const TSiteAssistanceSimule::TRequete& ARequete)
{
  const TRequete r = Noter(ARequete);
  std::unique_lock<std::mutex> v(FVerrou);
  FChangement.wait_for(v, std::chrono::seconds(10), [&] { return !FRetenu || FFin; });
  TSiteAssistanceSimule::TReponse s;
  // A refusal returns before FSuivante moves, so it uses up none of the scripted answers.
  if (const std::string refus = VerifierEchange(r.Champs); !refus.empty())
  {
    const TReponse e = Erreur(400, "invalid_grant", "Valeur refusée : " + refus);
    s.Statut = e.Statut;
    s.TexteStatut = "Bad Request";
    s.TypeMime = e.TypeMime;
    s.Corps = e.Corps;
    return s;
  }
  // The index stops at the last answer: with two, successive calls take 0, 1, 1. An empty script
  // gives the default answer, status 200 with an empty body.
  const TReponse reponse = FReponses.empty() ? TReponse{} : FReponses[std::min(FSuivante, FReponses.size() - 1)];
  ++FSuivante;
  s.Statut = reponse.Statut;
  s.TexteStatut = TexteStatut(reponse.Statut);
  s.TypeMime = reponse.TypeMime;
  s.Corps = reponse.Corps;
  return s;
}
}  // namespace outils

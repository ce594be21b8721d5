/*
 * Renews an OAuth access token by posting a refresh-token grant to the configured token endpoint.
 * The endpoint address is checked first, then the form body is built from the stored credentials,
 * sent, and the JSON answer is read back into the same configuration object. A failed exchange
 * comes back as false, whether from a rejected answer or from a standard exception.
 */
#include "framework/mail/ActualisationJetonsOAuthSmtp.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "framework/transport/Type_UrlDecomposee.h"

// Spaces become '+' and other reserved bytes become %XX, so "a b+c" gives "a+b%2Bc". Multibyte
// characters are escaped byte by byte.
std::string EncoderValeurFormulaire(const std::string& AValeur)
{
  static const char Hexa[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(AValeur.size() * 3);
  // The unsigned type keeps c >> 4 within 0..15 for bytes above 127; a negative value would index
  // outside Hexa.
  for (unsigned char c : AValeur)
  {
    const bool nonReserve = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (nonReserve)
      r += static_cast<char>(c);
    else if (c == ' ')
      r += '+';
    else
    {
      r += '%';
      r += Hexa[c >> 4];
      r += Hexa[c & 15];
    }
  }
  return r;
}

TBytes ConstruireRequeteActualisation(const TypeConfigOAuthSmtp& AConfig)
{
  const std::string corps = "grant_type=refresh_token&client_id=" + EncoderValeurFormulaire(AConfig.IdClient.Valeur()) +
                            "&client_secret=" + EncoderValeurFormulaire(AConfig.SecretClient.Valeur()) +
                            "&refresh_token=" + EncoderValeurFormulaire(AConfig.JetonActualisation.Valeur());
  return TBytes(corps.begin(), corps.end());
}

// Every check that returns false comes before the first write to AConfig, so a rejected answer
// leaves the old tokens in place.
bool InterpreterReponseActualisation(const std::string& ACorps, const std::string& AStatut,
                                     const std::string& ATypeContenu, TypeConfigOAuthSmtp& AConfig,
                                     std::int64_t AMaintenant)
{
  // Only the start of the type is compared, so "application/json; charset=utf-8" passes.
  if (AStatut != "200" || ATypeContenu.rfind("application/json", 0) != 0) return false;
  // With exceptions turned off, malformed text yields a discarded value, which the is_object test
  // rejects.
  const nlohmann::json json = nlohmann::json::parse(ACorps, nullptr, false);
  if (!json.is_object()) return false;
  const auto jeton = json.find("access_token");
  const auto duree = json.find("expires_in");
  if (jeton == json.end() || !jeton->is_string() || duree == json.end()) return false;
  std::int64_t secondes = 0;
  if (duree->is_number_integer())
    secondes = duree->get<std::int64_t>();
  else if (duree->is_string())
  {
    // Some providers send the number as text.
    const std::string texte = duree->get<std::string>();
    std::size_t fin = 0;
    try
    {
      secondes = std::stoll(texte, &fin);
    }
    catch (const std::exception&)
    {
      return false;
    }
    // Trailing text is refused: "3600s" stops at position 4 of 5.
    if (fin != texte.size()) return false;
  }
  else
    return false;
  AConfig.JetonAcces = TypeMotDePasseChiffre::Create(jeton->get<std::string>());
  // The lifetime is in seconds and the clock in milliseconds: 3600 adds 3600000.
  AConfig.ExpirationJetonAcces = AMaintenant + secondes * 1000;
  const auto actualisation = json.find("refresh_token");
  // Without a new refresh token in the answer, the current one is kept for the next renewal.
  if (actualisation != json.end() && actualisation->is_string())
    AConfig.JetonActualisation = TypeMotDePasseChiffre::Create(actualisation->get<std::string>());
  return true;
}

bool InterpreterReponseActualisation(const std::string& ACorps, const std::string& AStatut,
                                     const std::string& ATypeContenu, TypeConfigOAuthSmtp& AConfig)
{
  return InterpreterReponseActualisation(ACorps, AStatut, ATypeContenu, AConfig, TickCountActuel());
}

TypeUrlDecomposee DecomposerPointTermOAuth(const std::string& AUrl)
{
  TypeUrlDecomposee url;
  // Anything but HTTPS is refused, since the request body carries the client secret and the
  // refresh token.
  if (!url.TrySetUrlComplete(AUrl) || !url.Https) throw Exception(ActualisationJetonsOAuthSmtp_RS_PointTermNonHttps_S, {AUrl});
  return url;
}

bool ActualiserJetonsOAuthSmtp(ISessionsClientsHttp* ASessions, IAttente* AAttente, TypeConfigOAuthSmtp& AConfig)
{
  try
  {
    // Decomposing inside the try turns a bad address into false, before any connection is made.
    const TypeUrlDecomposee url = DecomposerPointTermOAuth(AConfig.PointTermJeton);
    const TBytes corps = ConstruireRequeteActualisation(AConfig);
    TClientHttp client(ASessions->SessionSelonConfig(), url.NomServeur, url.PortTcp);
    TRequeteHttp requete(&client, AAttente, "POST", url.ParamUrl + url.ExtraInfo, url.Https, true, "HTTP/1.1");
    requete.Executer(corps, "Content-Type: application/x-www-form-urlencoded", false);
    const std::string reponse(requete.Reponse().begin(), requete.Reponse().end());
    return InterpreterReponseActualisation(reponse, std::to_string(requete.CodeStatut()),
                                           requete.ValeurEnTete(ENTETE_TYPE_CONTENU), AConfig);
  }
  catch (const std::exception&)
  {
    return false;  // the caller tells the user that the refresh failed
  }
}

/*
 * Splits a URL into its parts, puts it together again and builds the Basic authentication header
 * from its user and password. Reading goes through TrySetUrlComplete, which notes the scheme,
 * rewrites a foreign one as http and lets Decouper fill a temporary that is copied over on success
 * only. Writing reverses this and puts the noted scheme back. The Try methods report failure by
 * returning false; SetUrlComplete and GetUrlComplete wrap them and throw instead.
 */
#include "framework/transport/Type_UrlDecomposee.h"

#include <cctype>

#include "framework/core/Encodage.h"
#include "framework/transport/ExceptionWinhttp.h"

namespace
{
// Only the text is lowered, so the prefix must be given in lower case.
bool CommencePar(std::string_view ATexte, std::string_view APrefixe)
{
  if (ATexte.size() < APrefixe.size()) return false;
  for (std::size_t i = 0; i < APrefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexte[i])) != APrefixe[i]) return false;
  return true;
}

struct TUrlLue
{
  bool Https;
  std::string Serveur, Identifiant, MotDePasse, Chemin, Extra;
  std::uint16_t Port;
};

// Splits "scheme://[user[:password]@]host[:port][path][?…|#…]" for http and https.
bool Decouper(std::string_view AUrl, TUrlLue& AResultat)
{
  const auto sep = AUrl.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view schema = AUrl.substr(0, sep);
  // Prefix and length together make a comparison that ignores letter case; "httpsx" is refused.
  if (CommencePar(schema, "https") && schema.size() == 5)
    AResultat.Https = true;
  else if (CommencePar(schema, "http") && schema.size() == 4)
    AResultat.Https = false;
  else
    return false;
  std::string_view reste = AUrl.substr(sep + 3);
  const auto finAutorite = reste.find_first_of("/?#");
  std::string_view autorite = reste.substr(0, finAutorite);
  const std::string_view suite = finAutorite == std::string_view::npos ? std::string_view() : reste.substr(finAutorite);
  // The last "@" ends the credentials and the first ":" ends the user, so a password may hold
  // both: "u:p@q:r@h" gives user "u", password "p@q:r" and server "h".
  const auto arobase = autorite.rfind('@');
  AResultat.Identifiant.clear();
  AResultat.MotDePasse.clear();
  if (arobase != std::string_view::npos)
  {
    const std::string_view utilisateur = autorite.substr(0, arobase);
    const auto dp = utilisateur.find(':');
    AResultat.Identifiant = std::string(utilisateur.substr(0, dp));
    if (dp != std::string_view::npos) AResultat.MotDePasse = std::string(utilisateur.substr(dp + 1));
    autorite = autorite.substr(arobase + 1);
  }
  std::string_view hote = autorite, port;
  // An IPv6 address contains colons itself, so the port is looked for after the bracket only.
  // "[::1]:8080" gives server "::1", without brackets, and port 8080.
  if (!autorite.empty() && autorite.front() == '[')
  {
    const auto f = autorite.find(']');
    if (f == std::string_view::npos) return false;
    hote = autorite.substr(1, f - 1);
    const std::string_view apres = autorite.substr(f + 1);
    if (!apres.empty())
    {
      if (apres.front() != ':') return false;
      port = apres.substr(1);
    }
  }
  else if (const auto dp = autorite.rfind(':'); dp != std::string_view::npos)
  {
    hote = autorite.substr(0, dp);
    port = autorite.substr(dp + 1);
  }
  if (hote.empty()) return false;
  AResultat.Port = AResultat.Https ? 443 : 80;
  // An empty port, as in "host:", keeps the scheme's default.
  if (!port.empty())
  {
    unsigned long v = 0;
    for (char c : port)
    {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
      // Tested after each digit, so v never exceeds 655359 and a long run of digits cannot
      // overflow it.
      if (v > 65535) return false;
    }
    AResultat.Port = static_cast<std::uint16_t>(v);
  }
  AResultat.Serveur = std::string(hote);
  const auto debutExtra = suite.find_first_of("?#");
  AResultat.Chemin = std::string(suite.substr(0, debutExtra));
  AResultat.Extra = debutExtra == std::string_view::npos ? std::string() : std::string(suite.substr(debutExtra));
  return true;
}

}  // namespace

std::string EncoderBase64Ansi(std::string_view ATexte)
{
  static const char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const TBytes cp = TEncoding::Windows1252()->GetBytes(ATexte);
  const std::string o(cp.begin(), cp.end());
  std::string r;
  std::size_t i = 0;
  // Three bytes become four characters of six bits: "a:b" gives "YTpi". The casts to unsigned char
  // keep bytes from 0x80 up from being sign-extended into the neighbouring bits.
  for (; i + 2 < o.size(); i += 3)
  {
    const unsigned v = (static_cast<unsigned char>(o[i]) << 16) | (static_cast<unsigned char>(o[i + 1]) << 8) |
                       static_cast<unsigned char>(o[i + 2]);
    r += {s_alphabet[v >> 18], s_alphabet[(v >> 12) & 63], s_alphabet[(v >> 6) & 63], s_alphabet[v & 63]};
  }
  // One byte left gives two characters and "==" ("a" becomes "YQ=="); two left give three and "="
  // ("a:" becomes "YTo=").
  if (i + 1 == o.size())
  {
    const unsigned v = static_cast<unsigned char>(o[i]) << 16;
    r += {s_alphabet[v >> 18], s_alphabet[(v >> 12) & 63], '=', '='};
  }
  else if (i + 2 == o.size())
  {
    const unsigned v = (static_cast<unsigned char>(o[i]) << 16) | (static_cast<unsigned char>(o[i + 1]) << 8);
    r += {s_alphabet[v >> 18], s_alphabet[(v >> 12) & 63], s_alphabet[(v >> 6) & 63], '='};
  }
  return r;
}

TypeUrlDecomposee TypeUrlDecomposee::Create(std::string_view AUrlComplete)
{
  TypeUrlDecomposee r;
  r.SetUrlComplete(AUrlComplete);
  return r;
}

bool TypeUrlDecomposee::TrySetUrlComplete(std::string_view AUrl)
{
  std::string aLire(AUrl);
  if (CommencePar(AUrl, "http:"))
    Protocole = "http";
  else if (CommencePar(AUrl, "https:"))
    Protocole = "https";
  else
  {
    std::size_t n = 0;
    while (n < AUrl.size() && std::isalpha(static_cast<unsigned char>(AUrl[n]))) ++n;
    if (n > 0 && n < AUrl.size() && AUrl[n] == ':')
    {
      Protocole = std::string(AUrl.substr(0, n));
      aLire = "http" + std::string(AUrl.substr(n));
    }
    else
      Protocole.clear();
  }
  TUrlLue lue{};
  if (!Decouper(aLire, lue)) return false;
  Https = lue.Https;
  NomServeur = std::move(lue.Serveur);
  PortTcp = lue.Port;
  Identifiant = std::move(lue.Identifiant);
  MotDePasse = std::move(lue.MotDePasse);
  ParamUrl = std::move(lue.Chemin);
  ExtraInfo = std::move(lue.Extra);
  return true;
}

void TypeUrlDecomposee::SetUrlComplete(std::string_view AUrl)
{
  if (!TrySetUrlComplete(AUrl)) throw EExceptionWinhttp(ERREUR_HTTP_URL_INCORRECTE, "WinHttpCrackUrl");
}

bool TypeUrlDecomposee::TryGetUrlComplete(std::string& AUrl) const
{
  AUrl.clear();
  if (NomServeur.empty()) return false;
  std::string r = Https ? "https://" : "http://";
  if (!Identifiant.empty())
  {
    r += Identifiant;
    if (!MotDePasse.empty()) r += ":" + MotDePasse;
    r += "@";
  }
  // Brackets were removed on reading; a colon in the server name is the sign that they must
  // return.
  r += NomServeur.find(':') != std::string::npos ? "[" + NomServeur + "]" : NomServeur;
  if (PortTcp != (Https ? 443 : 80)) r.append(":").append(std::to_string(PortTcp));
  r += ParamUrl + ExtraInfo;
  // The first colon is the one after http or https, so everything from "://" on is kept. Https
  // still decides which port is left out.
  if (!Protocole.empty()) r = Protocole + r.substr(r.find(':'));
  AUrl = std::move(r);
  return true;
}

std::string TypeUrlDecomposee::GetUrlComplete() const
{
  std::string r;
  if (!TryGetUrlComplete(r)) throw EExceptionWinhttp(ERREUR_HTTP_URL_INCORRECTE, "WinHttpCreateUrl");
  return r;
}

std::string TypeUrlDecomposee::AuthentificationBasique() const
{
  // Only a missing user suppresses the header; an empty password is sent as "user:".
  if (Identifiant.empty()) return {};
  return "Authorization: Basic " + EncoderBase64Ansi(Identifiant + ":" + MotDePasse);
}

#include "framework/mail/TraitementRechercheParamProxyNavigateurs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/DossiersXdg.h"

KV_CLASSE_IMPL(TTraitementRechercheParamProxyNavigateurs)

namespace
{
namespace fs = std::filesystem;

// A profile's preferences are outside input: a larger file is not a preferences file.
constexpr std::uintmax_t TAILLE_MAX_PREFS = 16u << 20;

// Reads forward only: the value between the opening and the closing text, the cursor past
// it; empty and the cursor unmoved when either is missing.
class TCurseurPrefs
{
public:
  explicit TCurseurPrefs(const std::string& ATexte) : FTexte(ATexte) {}
  std::string Extraire(const std::string& AOuverture, const std::string& AFermeture)
  {
    const std::size_t debut = FTexte.find(AOuverture, FPosition);
    if (debut == std::string::npos) return {};
    const std::size_t valeur = debut + AOuverture.size();
    const std::size_t fin = FTexte.find(AFermeture, valeur);
    if (fin == std::string::npos) return {};
    FPosition = fin + AFermeture.size();
    return FTexte.substr(valeur, fin - valeur);
  }

private:
  const std::string& FTexte;
  std::size_t FPosition = 0;
};

// A value with a line break or a control character is no setting.
bool Imprimable(const std::string& A)
{
  for (unsigned char c : A)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}
// "http://user:secret@host:3128/" gives "host:3128": the known proxies are stored and
// shown, the credentials never go with them.
std::string AdresseProxy(std::string AValeur)
{
  if (const auto p = AValeur.find("://"); p != std::string::npos) AValeur.erase(0, p + 3);
  if (const auto p = AValeur.find('/'); p != std::string::npos) AValeur.erase(p);
  if (const auto p = AValeur.rfind('@'); p != std::string::npos) AValeur.erase(0, p + 1);
  return AValeur;
}

std::string Variable(const char* ANom, const char* ANomMajuscules)
{
  const char* v = std::getenv(ANom);
  if (!v || !*v) v = std::getenv(ANomMajuscules);
  return v ? v : "";
}
}  // namespace

TypeParamProxyNavigateur LireParamProxyEnvironnement(const std::string& AHttp, const std::string& AHttps,
                                                     const std::string& AExceptions)
{
  TypeParamProxyNavigateur r;
  for (const std::string* v : {&AHttp, &AHttps})
    if (const std::string a = AdresseProxy(*v); !a.empty() && Imprimable(a)) r.Proxies.push_back(a);
  for (std::size_t debut = 0; debut < AExceptions.size();)
  {
    std::size_t fin = AExceptions.find_first_of(", \t", debut);
    if (fin == std::string::npos) fin = AExceptions.size();
    if (fin > debut)
      if (std::string morceau = AExceptions.substr(debut, fin - debut); Imprimable(morceau))
        r.Exceptions.push_back(std::move(morceau));
    debut = fin + 1;
  }
  return r;
}

TypeParamProxyNavigateur LireParamProxyEnvironnement()
{
  return LireParamProxyEnvironnement(Variable("http_proxy", "HTTP_PROXY"), Variable("https_proxy", "HTTPS_PROXY"),
                                     Variable("no_proxy", "NO_PROXY"));
}

TypeParamProxyNavigateur LireParamProxyFirefox(const std::string& APrefs)
{
  TypeParamProxyNavigateur r;
  TCurseurPrefs c(APrefs);
  const auto garder = [](std::vector<std::string>& AListe, const std::string& AValeur) {
    if (Imprimable(AValeur)) AListe.push_back(AValeur);
  };
  if (const std::string url = c.Extraire("user_pref(\"network.proxy.autoconfig_url\", \"", "\""); !url.empty())
    garder(r.UrlsConfig, url);
  if (const std::string hote = c.Extraire("user_pref(\"network.proxy.http\", \"", "\""); !hote.empty())
    if (const std::string port = c.Extraire("user_pref(\"network.proxy.http_port\", ", ")"); !port.empty())
      garder(r.Proxies, hote + ":" + port);
  const std::string exceptions = c.Extraire("user_pref(\"network.proxy.no_proxies_on\", \"", "\"");
  // Split at "," with empty pieces kept, each piece as found (leading blanks included).
  for (std::size_t debut = 0; !exceptions.empty() && debut <= exceptions.size();)
  {
    std::size_t fin = exceptions.find(',', debut);
    if (fin == std::string::npos) fin = exceptions.size();
    garder(r.Exceptions, exceptions.substr(debut, fin - debut));
    debut = fin + 1;
  }
  if (const std::string hote = c.Extraire("user_pref(\"network.proxy.ssl\", \"", "\""); !hote.empty())
    if (const std::string port = c.Extraire("user_pref(\"network.proxy.ssl_port\", ", ")"); !port.empty())
      garder(r.Proxies, hote + ":" + port);
  return r;
}

std::vector<std::string> DossiersProfilsFirefox(const std::string& ADossierPersonnel)
{
  std::vector<std::string> r;
  if (ADossierPersonnel.empty()) return r;
  for (const char* racine : {"/.mozilla/firefox", "/snap/firefox/common/.mozilla/firefox"})
  {
    std::error_code e;
    std::vector<std::string> profils;
    for (const auto& d : fs::directory_iterator(ADossierPersonnel + racine, e))
      if (d.is_directory(e)) profils.push_back(d.path().string());
    std::sort(profils.begin(), profils.end());
    r.insert(r.end(), profils.begin(), profils.end());
  }
  return r;
}

TTraitementRechercheParamProxyNavigateurs::TTraitementRechercheParamProxyNavigateurs()
    : TTraitementConfigClientsHttp(nullptr)
{
}

void TTraitementRechercheParamProxyNavigateurs::Traiter(TypeConfigClientsHttp& AConfig)
{
  if (EstAcheve()) return;
  const auto ajouter = [&AConfig](const TypeParamProxyNavigateur& AParam) {
    for (const auto& u : AParam.UrlsConfig) AConfig.AjouterUrlConfigProxiesConnue(u);
    for (const auto& x : AParam.Proxies) AConfig.AjouterProxyConnu(x);
    for (const auto& x : AParam.Exceptions) AConfig.AjouterExceptionProxiesConnue(x);
  };
  try
  {
    ajouter(LireParamProxyEnvironnement());
    for (const std::string& profil : DossiersProfilsFirefox(DossiersXdg::DossierPersonnel()))
    {
      const fs::path prefs = fs::path(profil) / "prefs.js";
      std::error_code e;
      if (!fs::is_regular_file(prefs, e) || fs::file_size(prefs, e) > TAILLE_MAX_PREFS || e) continue;
      std::ifstream f(prefs, std::ios::binary);
      const std::string texte((std::istreambuf_iterator<char>(f)), {});
      if (!f && !f.eof()) continue;
      ajouter(LireParamProxyFirefox(texte));
    }
  }
  catch (const std::exception&)
  {
    // The search offers what it found; a failure offers nothing more.
  }
  Achever();
}

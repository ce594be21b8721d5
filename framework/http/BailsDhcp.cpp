/*
 * Looks in the lease files of the local DHCP clients for the address of a proxy configuration
 * script (option 252, WPAD). UrlWpadDesBailsDhcp walks the directories, reads each plausible file
 * and gives its text to UrlWpadDuBailDhcp, which recognises the format by content and picks the
 * dhclient reader or the KEY=VALUE reader. Both readers leave out expired leases, decode the
 * option and pass the result through UrlAcceptable; an empty string means no address. The
 * directory list is shared state guarded by a mutex, and DossiersBailsDhcp hands out a copy of it.
 */
#include "framework/http/BailsDhcp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace
{
constexpr std::uintmax_t TAILLE_MAX_BAIL = 1 << 20;
constexpr std::size_t LONGUEUR_MAX_URL = 2048;

std::mutex g_verrouDossiers;
std::vector<std::string>* g_dossiers = nullptr;  // guarded by g_verrouDossiers; null: the defaults

bool CommencePar(std::string_view ATexte, std::string_view ADebut)
{
  if (ATexte.size() < ADebut.size()) return false;
  // Only ATexte is lowered, so ADebut must be given in lower case.
  for (std::size_t i = 0; i < ADebut.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexte[i])) != ADebut[i]) return false;
  return true;
}

std::string Rogner(std::string_view A)
{
  std::size_t d = 0, f = A.size();
  while (d < f && std::isspace(static_cast<unsigned char>(A[d]))) ++d;
  while (f > d && std::isspace(static_cast<unsigned char>(A[f - 1]))) --f;
  return std::string(A.substr(d, f - d));
}

int ValeurHexa(char C)
{
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The option's bytes are a C string on many servers: what follows the first NUL goes.
std::string UrlAcceptable(std::string AValeur)
{
  // The cut comes before the trim: with a line end followed by NUL, trimming first would stop at
  // the NUL and keep the line end, and the character test below would refuse the URL.
  if (const auto nul = AValeur.find('\0'); nul != std::string::npos) AValeur.resize(nul);
  AValeur = Rogner(AValeur);
  if (AValeur.empty() || AValeur.size() > LONGUEUR_MAX_URL) return {};
  if (!CommencePar(AValeur, "http://") && !CommencePar(AValeur, "https://")) return {};
  // Leaves 0x21 to 0x7E: a blank, control character or non-ASCII byte inside refuses the whole
  // value rather than being repaired.
  for (const char c : AValeur)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return {};
  return AValeur;
}

// "68747470..." (two digits a byte), as systemd's clients write private options.
std::string DepuisHexaContinu(std::string_view A)
{
  if (A.size() % 2 != 0) return {};
  std::string r;
  for (std::size_t i = 0; i < A.size(); i += 2)
  {
    const int h = ValeurHexa(A[i]), l = ValeurHexa(A[i + 1]);
    if (h < 0 || l < 0) return {};
    r += static_cast<char>(h * 16 + l);
  }
  return r;
}

// "68:74:74:70:..." (one or two digits a byte), as dhclient writes an option it cannot show as text.
std::string DepuisHexaDeuxPoints(std::string_view A)
{
  std::string r;
  std::size_t i = 0;
  while (i < A.size())
  {
    int octet = 0, chiffres = 0;
    while (i < A.size() && A[i] != ':')
    {
      const int v = ValeurHexa(A[i++]);
      // A non-digit or a third digit voids the whole value, as does an empty group: "68::74" gives
      // nothing, while "a:0" gives the bytes 10 and 0.
      if (v < 0 || ++chiffres > 2) return {};
      octet = octet * 16 + v;
    }
    if (chiffres == 0) return {};
    r += static_cast<char>(octet);
    if (i < A.size()) ++i;  // the colon
  }
  return r;
}

// A dhclient quoted string: \" \\ and \ooo (octal) escapes.
std::string DepuisChaineGuillemets(std::string_view A)
{
  std::string r;
  // Starts at 1: the caller has seen that the first character is the opening quote.
  for (std::size_t i = 1; i < A.size(); ++i)
  {
    const char c = A[i];
    if (c == '"') return r;
    if (c != '\\' || i + 1 >= A.size())
    {
      r += c;
      continue;
    }
    const char s = A[++i];
    if (s >= '0' && s <= '7')
    {
      int v = 0, n = 0;
      // i stands on the first digit. "\057" gives 0, then 5, then 5 * 8 + 7 = 47, a slash. The
      // step back below makes up for the loop's own increment; without it the character after the
      // escape would be lost.
      while (n < 3 && i < A.size() && A[i] >= '0' && A[i] <= '7')
      {
        v = v * 8 + (A[i++] - '0');
        ++n;
      }
      --i;
      r += static_cast<char>(v & 0xFF);
    }
    else
      r += s;
  }
  return {};  // unterminated
}

std::string ValeurOptionDhclient(const std::string& AValeur)
{
  return AValeur.starts_with('"') ? DepuisChaineGuillemets(AValeur) : DepuisHexaDeuxPoints(AValeur);
}

// "expire never", "expire epoch 1797299548", "expire 2 2026/12/15 10:00:00" (UTC).
bool BailExpire(const std::string& AExpiration, std::time_t AMaintenant)
{
  std::istringstream in(AExpiration);
  std::string premier;
  in >> premier;
  if (premier == "never") return false;
  if (premier == "epoch")
  {
    long long t = 0;
    if (!(in >> t)) return false;
    return t < AMaintenant;
  }
  std::string date, heure;
  in >> date >> heure;
  std::tm tm{};
  if (std::sscanf(date.c_str(), "%d/%d/%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3 ||
      std::sscanf(heure.c_str(), "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 3)
    return false;  // an expiry we cannot read does not hide the lease
  // tm counts years from 1900 and months from 0: 2026/12/15 becomes 126 and 11. timegm reads the
  // fields as UTC, whatever the local zone.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return ::timegm(&tm) < AMaintenant;
}

// The statements of a dhclient lease file: text up to ";" outside quotes, with "{" and
// "}" as statements of their own.
std::vector<std::string> InstructionsDhclient(const std::string& ATexte)
{
  std::vector<std::string> r;
  std::string courante;
  bool guillemets = false;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (guillemets)
    {
      // Escapes are copied with their backslash, for DepuisChaineGuillemets to decode; taking the
      // pair together keeps \" from closing the quotes.
      courante += c;
      if (c == '\\' && i + 1 < ATexte.size())
        courante += ATexte[++i];
      else if (c == '"')
        guillemets = false;
      continue;
    }
    if (c == '#')
    {
      while (i < ATexte.size() && ATexte[i] != '\n') ++i;
      continue;
    }
    if (c == '"') guillemets = true;
    if (c == ';' || c == '{' || c == '}')
    {
      // The brace stays at the end of its statement, which is how the readers know a block: lease
      // { interface "eth0"; } gives three statements, "lease {", the interface one and "}". Text
      // with no closing mark by the end of the file is dropped.
      if (c != ';') courante += c;
      const std::string instruction = Rogner(courante);
      if (!instruction.empty()) r.push_back(instruction);
      courante.clear();
      continue;
    }
    courante += c;
  }
  return r;
}

bool EstFormatDhclient(const std::vector<std::string>& AInstructions)
{
  return std::any_of(AInstructions.begin(), AInstructions.end(), [](const std::string& I) {
    // The text between "lease" and "{" must be blank: "lease {" passes, "lease6 {" does not.
    return I.size() > 5 && I.starts_with("lease") && I.back() == '{' && Rogner(I.substr(5, I.size() - 6)).empty();
  });
}

// dhclient appends each new lease: for every interface, its last running lease counts;
// of those, the one written last.
std::string UrlBailDhclient(const std::vector<std::string>& AInstructions, std::time_t AMaintenant)
{
  struct TDernier
  {
    std::size_t Position = 0;
    std::string Url;
  };
  std::map<std::string, TDernier> parInterface;
  std::size_t position = 0;
  for (std::size_t i = 0; i < AInstructions.size(); ++i)
  {
    const std::string& debut = AInstructions[i];
    if (!(debut.starts_with("lease") && debut.back() == '{' && Rogner(debut.substr(5, debut.size() - 6)).empty()))
      continue;
    std::string interface, url, expiration;
    int profondeur = 1;
    for (++i; i < AInstructions.size() && profondeur > 0; ++i)
    {
      const std::string& ins = AInstructions[i];
      if (ins.back() == '{') ++profondeur;
      if (ins == "}")
      {
        --profondeur;
        if (profondeur == 0) break;
        continue;
      }
      // Statements of nested blocks do not belong to the lease itself.
      if (profondeur != 1) continue;
      if (ins.starts_with("interface "))
        interface = Rogner(ins.substr(10));
      else if (ins.starts_with("expire "))
        expiration = ins.substr(7);
      else if (ins.starts_with("option wpad "))
        url = ValeurOptionDhclient(Rogner(ins.substr(12)));
      else if (ins.starts_with("option unknown-252 "))
        url = ValeurOptionDhclient(Rogner(ins.substr(19)));
    }
    // An expired lease leaves the interface's earlier entry in place; a lease without expiry
    // counts as running.
    if (!expiration.empty() && BailExpire(expiration, AMaintenant)) continue;
    // A running lease without a usable URL is stored too and hides an older URL of its interface.
    // With eth0 (URL A), wlan0 (URL B), eth0 (no URL), positions run 1, 2, 3 and B is the answer.
    parInterface[interface] = {++position, UrlAcceptable(url)};
  }
  const TDernier* meilleur = nullptr;
  for (const auto& [nom, dernier] : parInterface)
    if (!dernier.Url.empty() && (!meilleur || dernier.Position > meilleur->Position)) meilleur = &dernier;
  return meilleur ? meilleur->Url : std::string();
}

// systemd-networkd and NetworkManager's internal client: KEY=VALUE lines.
std::string UrlBailCleValeur(const std::string& ATexte, std::time_t AEcrit, std::time_t AMaintenant)
{
  std::istringstream in(ATexte);
  std::string ligne, url;
  long long duree = -1;
  while (std::getline(in, ligne))
  {
    const std::string l = Rogner(ligne);
    if (l.empty() || l[0] == '#') continue;
    const auto egal = l.find('=');
    if (egal == std::string::npos) continue;
    const std::string cle = Rogner(std::string_view(l).substr(0, egal));
    std::string valeur = Rogner(std::string_view(l).substr(egal + 1));
    if (valeur.size() >= 2 && (valeur.front() == '"' || valeur.front() == '\'') && valeur.back() == valeur.front())
      valeur = valeur.substr(1, valeur.size() - 2);
    if (cle == "OPTION_252")
      url = DepuisHexaContinu(valeur);
    else if (cle == "LIFETIME")
    {
      try
      {
        duree = std::stoll(valeur);
      }
      catch (const std::exception&)
      {
        duree = -1;  // unreadable: the lease is not judged stale on it
      }
    }
  }
  // The duration runs from the file's last write: written at 1000 with 600, the lease is refused
  // from 1601 on. With no readable duration it stays accepted.
  if (duree >= 0 && AEcrit + duree < AMaintenant) return {};
  return UrlAcceptable(url);
}

bool NomDeFichierDeBail(const std::string& ANom)
{
  if (ANom.ends_with(".lease") || ANom.ends_with(".leases")) return true;
  // systemd-networkd names its leases by the interface's index.
  return !ANom.empty() && std::all_of(ANom.begin(), ANom.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

std::vector<std::string> DossiersBailsDhcpParDefaut()
{
  return {"/var/lib/dhcp", "/run/systemd/netif/leases", "/var/lib/NetworkManager"};
}

std::vector<std::string> DossiersBailsDhcp()
{
  // Copied under the lock, so the caller can walk the list while another thread replaces it.
  std::lock_guard v(g_verrouDossiers);
  return g_dossiers ? *g_dossiers : DossiersBailsDhcpParDefaut();
}

void DefinirDossiersBailsDhcp(std::vector<std::string> ADossiers)
{
  std::lock_guard v(g_verrouDossiers);
  static std::vector<std::string> dossiers;
  dossiers = std::move(ADossiers);
  // From here on the defaults are out of use, even if the list given is empty: the pointer
  // decides, not the list's content.
  g_dossiers = &dossiers;
}

std::string UrlWpadDuBailDhcp(const std::string& ATexte, std::time_t AEcrit, std::time_t AMaintenant)
{
  const std::vector<std::string> instructions = InstructionsDhclient(ATexte);
  // The content decides, not the file name. AEcrit serves only the second reader, since dhclient
  // leases carry their own expiry date.
  if (EstFormatDhclient(instructions)) return UrlBailDhclient(instructions, AMaintenant);
  return UrlBailCleValeur(ATexte, AEcrit, AMaintenant);
}

std::string UrlWpadDesBailsDhcp(const std::vector<std::string>& ADossiers, std::time_t AMaintenant)
{
  namespace fs = std::filesystem;
  std::string meilleure;
  std::time_t ecritMeilleure = 0;
  for (const std::string& dossier : ADossiers)
  {
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    // A directory that is missing or cannot be read sets ec and is passed over; the others are
    // still searched.
    for (; !ec && it != fin; it.increment(ec))
    {
      const fs::path chemin = it->path();
      if (!NomDeFichierDeBail(chemin.filename().string())) continue;
      struct stat s{};
      // Tested before opening: opening a FIFO could block, and the limit of 1 MiB keeps oversized
      // files out of memory.
      if (::stat(chemin.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || static_cast<std::uintmax_t>(s.st_size) > TAILLE_MAX_BAIL)
        continue;
      std::ifstream f(chemin, std::ios::binary);
      if (!f) continue;
      std::ostringstream texte;
      texte << f.rdbuf();
      const std::string url = UrlWpadDuBailDhcp(texte.str(), s.st_mtime, AMaintenant);
      // Files compete by last write; the strict comparison keeps the first one met on a tie.
      if (!url.empty() && (meilleure.empty() || s.st_mtime > ecritMeilleure))
      {
        meilleure = url;
        ecritMeilleure = s.st_mtime;
      }
    }
  }
  return meilleure;
}

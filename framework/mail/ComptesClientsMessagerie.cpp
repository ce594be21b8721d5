/*
 * Finds a mail account already set up in Thunderbird or Evolution by reading their configuration
 * files, and returns its sender identity and SMTP settings. For Thunderbird, the profile list
 * gives a directory, its preferences are parsed into a flat name-to-text map, and the account is
 * followed through that map by key names. For Evolution, a folder of key files is loaded into
 * memory and an identity is joined to its transport by file name. Both paths share the INI reader
 * and small text helpers that turn missing sections or keys into empty strings. Failures give no
 * account rather than an error text, so callers just try the next location.
 */
#include "framework/mail/ComptesClientsMessagerie.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A profile's preferences hold every setting of the client; a source file a few lines.
constexpr std::uintmax_t TAILLE_MAX_PREFERENCES = 16u << 20;
constexpr std::uintmax_t TAILLE_MAX_SOURCE = 1u << 20;
constexpr std::size_t NOMBRE_MAX_SOURCES = 2000;

// A missing, irregular, oversized or unreadable file gives nullopt, while an empty file gives an
// empty string. The size is tested before anything is read, so an oversized file is not loaded.
std::optional<std::string> LireFichier(const fs::path& AChemin, std::uintmax_t ATailleMax)
{
  std::error_code e;
  if (!fs::is_regular_file(AChemin, e) || e) return std::nullopt;
  const std::uintmax_t taille = fs::file_size(AChemin, e);
  if (e || taille > ATailleMax) return std::nullopt;
  std::ifstream f(AChemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::string texte((std::istreambuf_iterator<char>(f)), {});
  if (f.bad()) return std::nullopt;
  return texte;
}

std::string Rogner(const std::string& ATexte)
{
  std::size_t d = 0, f = ATexte.size();
  while (d < f && std::isspace(static_cast<unsigned char>(ATexte[d]))) ++d;
  while (f > d && std::isspace(static_cast<unsigned char>(ATexte[f - 1]))) --f;
  return ATexte.substr(d, f - d);
}

std::string Premier(const std::string& AListe)
{
  // Without a comma, find returns npos and substr keeps the whole text; "id1, id2" gives "id1".
  return Rogner(AListe.substr(0, AListe.find(',')));
}

bool EgalSansCasse(const std::string& A, const std::string& B)
{
  // The sizes must be compared first, because std::equal takes only the start of B and would read
  // past the end of a shorter one.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

std::optional<std::uint16_t> Port(const std::string& ATexte)
{
  char* fin = nullptr;
  const long v = std::strtol(ATexte.c_str(), &fin, 10);
  // The whole text must be a number from 1 to 65535: "587" passes, while "587x" stops at the 'x'
  // and is refused. An overflowing number is clamped by strtol to a limit of long, which the range
  // test refuses too.
  if (ATexte.empty() || *fin != 0 || v <= 0 || v > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

// --- INI texts: "profiles.ini" and the key files of Evolution ---------------------------

struct TSectionIni
{
  std::string Nom;
  std::map<std::string, std::string> Cles;
};
using TIni = std::vector<TSectionIni>;

// Key files escape blanks and line breaks; the other characters stand as they are.
std::string Deseschapper(const std::string& AValeur)
{
  std::string r;
  for (std::size_t i = 0; i < AValeur.size(); ++i)
  {
    // A backslash that ends the value has nothing to escape and is kept as it is. Before an
    // unlisted character the backslash is dropped, so a doubled one gives a single backslash.
    if (AValeur[i] != '\\' || i + 1 == AValeur.size())
    {
      r += AValeur[i];
      continue;
    }
    switch (AValeur[++i])
    {
      case 's': r += ' '; break;
      case 'n': r += '\n'; break;
      case 't': r += '\t'; break;
      case 'r': r += '\r'; break;
      default: r += AValeur[i]; break;
    }
  }
  return r;
}

// Sections stay in file order and repeated names stay separate entries, which the "first match"
// searches rely on. Keys that come before any section header are skipped.
TIni LireIni(const std::string& ATexte)
{
  TIni ini;
  std::size_t p = 0;
  while (p < ATexte.size())
  {
    std::size_t f = ATexte.find('\n', p);
    // A last line without a line break runs to the end of the text; p then becomes size + 1, which
    // ends the loop.
    if (f == std::string::npos) f = ATexte.size();
    const std::string ligne = Rogner(ATexte.substr(p, f - p));
    p = f + 1;
    if (ligne.empty() || ligne[0] == '#' || ligne[0] == ';') continue;
    if (ligne.front() == '[' && ligne.back() == ']')
    {
      ini.push_back({ligne.substr(1, ligne.size() - 2), {}});
      continue;
    }
    const std::size_t egal = ligne.find('=');
    if (ini.empty() || egal == std::string::npos) continue;
    const std::string cle = Rogner(ligne.substr(0, egal));
    // Translations of a value ("Name[fr]") are not the value.
    if (cle.find('[') != std::string::npos) continue;
    // Trimming comes before unescaping, so a blank written as "\s" at either end survives. Only
    // the first '=' separates, so the value may contain others. With a duplicate key in one
    // section, emplace keeps the first value.
    ini.back().Cles.emplace(cle, Deseschapper(Rogner(ligne.substr(egal + 1))));
  }
  return ini;
}

// The result points into AIni, so it is valid only while that object lives and its sections are
// not changed.
const std::map<std::string, std::string>* Section(const TIni& AIni, const std::string& ANom)
{
  for (const TSectionIni& s : AIni)
    if (s.Nom == ANom) return &s.Cles;
  return nullptr;
}

std::string Valeur(const std::map<std::string, std::string>* ASection, const std::string& ACle)
{
  // Accepting null lets the result of Section be passed straight in; an absent section, an absent
  // key and an empty value all read as "".
  if (!ASection) return {};
  auto it = ASection->find(ACle);
  return it == ASection->end() ? std::string() : it->second;
}

// --- Thunderbird ---------------------------------------------------------------------

// The profile an install uses, else the one marked default, else the first.
std::optional<fs::path> ProfilThunderbird(const fs::path& ARacine)
{
  const std::optional<std::string> texte = LireFichier(ARacine / "profiles.ini", TAILLE_MAX_SOURCE);
  if (!texte) return std::nullopt;
  const TIni ini = LireIni(*texte);
  const auto chemin = [&](const std::string& AChemin, bool ARelatif) {
    return ARelatif && !AChemin.empty() && AChemin[0] != '/' ? ARacine / AChemin : fs::path(AChemin);
  };
  // In an "Install" section "Default" holds a profile path, whereas in a "Profile" section it is a
  // "1" flag; hence the two separate passes.
  for (const TSectionIni& s : ini)
    if (s.Nom.rfind("Install", 0) == 0)
      if (const std::string d = Valeur(&s.Cles, "Default"); !d.empty()) return chemin(d, true);
  const TSectionIni* choisi = nullptr;
  for (const TSectionIni& s : ini)
    if (s.Nom.rfind("Profile", 0) == 0 && !Valeur(&s.Cles, "Path").empty())
    {
      // The first profile with a path is the fallback, replaced only if one marked default turns
      // up.
      if (!choisi) choisi = &s;
      if (Valeur(&s.Cles, "Default") == "1")
      {
        choisi = &s;
        break;
      }
    }
  if (!choisi) return std::nullopt;
  // A missing "IsRelative" counts as relative; even then, a path starting with '/' is not joined
  // to the root.
  return chemin(Valeur(&choisi->Cles, "Path"), Valeur(&choisi->Cles, "IsRelative") != "0");
}

std::optional<TCompteClientMessagerie> CompteDepuisPreferences(const std::map<std::string, std::string>& APrefs)
{
  const auto pref = [&APrefs](const std::string& ANom) {
    auto it = APrefs.find(ANom);
    return it == APrefs.end() ? std::string() : it->second;
  };
  std::string compte = pref("mail.accountmanager.defaultaccount");
  if (compte.empty()) compte = Premier(pref("mail.accountmanager.accounts"));
  // Each value names the next key: account "account2" leads to "mail.account.account2.identities",
  // and a value of "id3,id4" there leads to the "mail.identity.id3." settings.
  const std::string identite = Premier(pref("mail.account." + compte + ".identities"));
  if (compte.empty() || identite.empty()) return std::nullopt;
  const std::string id = "mail.identity." + identite + ".";
  TCompteClientMessagerie c;
  c.Nom = pref(id + "fullName");
  c.Adresse = pref(id + "useremail");
  c.AdresseReponse = pref(id + "reply_to");
  std::string smtp = pref(id + "smtpServer");
  if (smtp.empty()) smtp = pref("mail.smtp.defaultserver");
  if (smtp.empty()) smtp = Premier(pref("mail.smtpservers"));
  if (!smtp.empty())
  {
    const std::string s = "mail.smtpserver." + smtp + ".";
    c.Serveur = pref(s + "hostname");
    // 3: SSL/TLS from the start; 2: STARTTLS; 0: none.
    c.TLSImplicite = pref(s + "try_ssl") == "3";
    c.Port = Port(pref(s + "port"));
    // The default applies only when the port is absent or invalid under implicit TLS; otherwise
    // Port stays empty and the caller has to handle that.
    if (!c.Port && c.TLSImplicite) c.Port = 465;
    c.Identifiant = pref(s + "username");
    // 1: no authentication, 10: OAuth2; without a method a user name means a password.
    const std::string methode = pref(s + "authMethod");
    if (methode == "1")
      c.Authentification = TCompteClientMessagerie::caAucune;
    else if (methode == "10")
      c.Authentification = TCompteClientMessagerie::caOAuth;
    else if (!methode.empty() || !c.Identifiant.empty())
      c.Authentification = TCompteClientMessagerie::caMotDePasse;
  }
  // Either a server or an address is enough, so the caller can receive a partly filled account.
  if (c.Serveur.empty() && c.Adresse.empty()) return std::nullopt;
  return c;
}

// --- Evolution -------------------------------------------------------------------------

std::optional<TCompteClientMessagerie> CompteEvolution(const fs::path& ADossier)
{
  std::error_code e;
  std::vector<fs::path> fichiers;
  for (const auto& d : fs::directory_iterator(ADossier, e))
  {
    if (d.path().extension() == ".source" && d.is_regular_file(e)) fichiers.push_back(d.path());
    if (fichiers.size() >= NOMBRE_MAX_SOURCES) break;
  }
  if (fichiers.empty()) return std::nullopt;
  // Directory iteration has no specified order; sorting makes the choice among several usable
  // identities repeatable.
  std::sort(fichiers.begin(), fichiers.end());
  // A source's identifier is its file name without ".source".
  std::map<std::string, TIni> sources;
  for (const fs::path& f : fichiers)
    if (const std::optional<std::string> texte = LireFichier(f, TAILLE_MAX_SOURCE))
      sources.emplace(f.stem().string(), LireIni(*texte));
  // A source counts as enabled unless "Enabled" says false, in itself or in its direct parent. A
  // parent that is not among the loaded sources does not disable it, and grandparents are not
  // consulted.
  const auto active = [&sources](const TIni& ASource) {
    if (EgalSansCasse(Valeur(Section(ASource, "Data Source"), "Enabled"), "false")) return false;
    auto parent = sources.find(Valeur(Section(ASource, "Data Source"), "Parent"));
    return parent == sources.end() ||
           !EgalSansCasse(Valeur(Section(parent->second, "Data Source"), "Enabled"), "false");
  };
  for (const fs::path& f : fichiers)
  {
    auto it = sources.find(f.stem().string());
    if (it == sources.end()) continue;
    const TIni& source = it->second;
    const auto* identite = Section(source, "Mail Identity");
    if (!identite || Valeur(identite, "Address").empty() || !active(source)) continue;
    // The identity holds only a reference: "TransportUid" is the file stem of another source,
    // which carries the host, port and authentication. Identities whose transport is absent or not
    // SMTP are passed over.
    auto transport = sources.find(Valeur(Section(source, "Mail Submission"), "TransportUid"));
    if (transport == sources.end() ||
        !EgalSansCasse(Valeur(Section(transport->second, "Mail Transport"), "BackendName"), "smtp"))
      continue;
    TCompteClientMessagerie c;
    c.Nom = Valeur(identite, "Name");
    c.Adresse = Valeur(identite, "Address");
    c.AdresseReponse = Valeur(identite, "ReplyTo");
    const auto* auth = Section(transport->second, "Authentication");
    c.Serveur = Valeur(auth, "Host");
    c.TLSImplicite = Valeur(Section(transport->second, "Security"), "Method") == "ssl-on-alternate-port";
    c.Port = Port(Valeur(auth, "Port"));
    if (!c.Port && c.TLSImplicite) c.Port = 465;
    c.Identifiant = Valeur(auth, "User");
    const std::string methode = Valeur(auth, "Method");
    std::string minuscules = methode;
    std::transform(minuscules.begin(), minuscules.end(), minuscules.begin(),
                   [](unsigned char X) { return static_cast<char>(std::tolower(X)); });
    // Unlike the Thunderbird reading, an empty method means no authentication here even when a
    // user name is present.
    if (methode.empty() || minuscules == "none")
      c.Authentification = TCompteClientMessagerie::caAucune;
    else if (minuscules.find("oauth") != std::string::npos || minuscules == "google")
      c.Authentification = TCompteClientMessagerie::caOAuth;
    else
      c.Authentification = TCompteClientMessagerie::caMotDePasse;
    return c;
  }
  return std::nullopt;
}
}  // namespace

namespace ComptesClientsMessagerie
{
// Maps each preference name to its value as text: strings are unescaped, and numbers and booleans
// keep their spelling, so a port written 587 becomes "587". Malformed entries are skipped.
std::map<std::string, std::string> LirePreferences(const std::string& ATexte)
{
  std::map<std::string, std::string> r;
  static const std::string debut = "user_pref(";
  std::size_t p = 0;
  const auto blancs = [&](std::size_t& I) {
    while (I < ATexte.size() && std::isspace(static_cast<unsigned char>(ATexte[I]))) ++I;
  };
  // A JavaScript string; false when it does not close.
  const auto chaine = [&](std::size_t& I, std::string& AValeur) {
    if (I >= ATexte.size() || ATexte[I] != '"') return false;
    for (++I; I < ATexte.size(); ++I)
    {
      const char c = ATexte[I];
      if (c == '"')
      {
        ++I;
        return true;
      }
      if (c != '\\' || I + 1 == ATexte.size())
      {
        AValeur += c;
        continue;
      }
      switch (const char s = ATexte[++I])
      {
        case 'n': AValeur += '\n'; break;
        case 't': AValeur += '\t'; break;
        case 'r': AValeur += '\r'; break;
        case 'u':
        {
          if (I + 4 >= ATexte.size()) return false;
          const unsigned long u = std::strtoul(ATexte.substr(I + 1, 4).c_str(), nullptr, 16);
          I += 4;
          // Addresses and host names of the basic plane; what needs a surrogate pair is rare there.
          if (u < 0x80)
            AValeur += static_cast<char>(u);
          else if (u < 0x800)
          {
            AValeur += static_cast<char>(0xC0 | (u >> 6));
            AValeur += static_cast<char>(0x80 | (u & 0x3F));
          }
          else
          {
            AValeur += static_cast<char>(0xE0 | (u >> 12));
            AValeur += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            AValeur += static_cast<char>(0x80 | (u & 0x3F));
          }
          break;
        }
        default: AValeur += s; break;
      }
    }
    return false;
  };
  while ((p = ATexte.find(debut, p)) != std::string::npos)
  {
    std::size_t i = p + debut.size();
    // Moving p before parsing guarantees progress: after a malformed entry, the search resumes
    // just past its opening text.
    p = i;
    std::string nom, valeur;
    blancs(i);
    if (!chaine(i, nom)) continue;
    blancs(i);
    if (i >= ATexte.size() || ATexte[i] != ',') continue;
    ++i;
    blancs(i);
    if (i < ATexte.size() && ATexte[i] == '"')
    {
      if (!chaine(i, valeur)) continue;
    }
    else
    {
      const std::size_t d = i;
      while (i < ATexte.size() && ATexte[i] != ')' && !std::isspace(static_cast<unsigned char>(ATexte[i]))) ++i;
      valeur = ATexte.substr(d, i - d);
    }
    blancs(i);
    if (i >= ATexte.size() || ATexte[i] != ')') continue;
    // Assignment lets a later entry of the same name replace the earlier one, the opposite of the
    // INI reader.
    r[nom] = valeur;
    // Resuming after the value keeps text inside a string that looks like a preference call from
    // being read as one.
    p = i;
  }
  return r;
}

std::optional<TCompteClientMessagerie> LireThunderbird(const std::string& AHome)
{
  // With an empty home, the paths below would start at the file system root.
  if (AHome.empty()) return std::nullopt;
  for (const char* racine :
       {"/.thunderbird", "/.var/app/org.mozilla.Thunderbird/.thunderbird", "/snap/thunderbird/common/.thunderbird"})
  {
    const std::optional<fs::path> profil = ProfilThunderbird(fs::path(AHome + racine));
    if (!profil) continue;
    const std::optional<std::string> prefs = LireFichier(*profil / "prefs.js", TAILLE_MAX_PREFERENCES);
    if (!prefs) continue;
    // Any failed step, including a profile without a usable account, moves on to the next
    // location.
    if (auto c = CompteDepuisPreferences(LirePreferences(*prefs))) return c;
  }
  return std::nullopt;
}

std::optional<TCompteClientMessagerie> LireEvolution(const std::string& AHome, const std::string& AConfig)
{
  std::vector<fs::path> dossiers;
  // An empty base is skipped because the remaining relative path would be looked up in the current
  // directory. The given configuration folder comes before the Flatpak one and wins if both hold
  // an account.
  if (!AConfig.empty()) dossiers.push_back(fs::path(AConfig) / "evolution/sources");
  if (!AHome.empty()) dossiers.push_back(fs::path(AHome) / ".var/app/org.gnome.Evolution/config/evolution/sources");
  for (const fs::path& d : dossiers)
    if (auto c = CompteEvolution(d)) return c;
  return std::nullopt;
}
}  // namespace ComptesClientsMessagerie

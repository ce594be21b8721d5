/*
 * Turns environment variables and explicit choices into ordered lists of language identifiers. The
 * process list is shared and guarded by a mutex, while each thread owns its own list and needs no
 * lock. The effective preferences are rebuilt on each request: process list, thread list, then the
 * user's language and its neutral form, so an earlier source wins over a later one. The last two
 * functions convert such lists to and from null-separated hexadecimal text.
 */
#include "framework/core/CodeLangueCourante.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "framework/core/Chaines.h"
#include "framework/core/Format.h"

namespace
{
struct TCorrespondance
{
  const char* Code;
  std::uint16_t Langue;
};
// Regional forms first, then the bare languages.
constexpr TCorrespondance Correspondances[] = {
    {"fr-FR", 0x040C}, {"fr-BE", 0x080C}, {"fr-CA", 0x0C0C}, {"fr-CH", 0x100C}, {"fr-LU", 0x140C},
    {"en-US", 0x0409}, {"en-GB", 0x0809}, {"de-DE", 0x0407}, {"es-ES", 0x0C0A}, {"it-IT", 0x0410},
    {"pt-PT", 0x0816}, {"pt-BR", 0x0416}, {"nl-NL", 0x0413}, {"ar-SA", 0x0401}, {"tr-TR", 0x041F},
    {"fr", 0x040C},    {"en", 0x0409},    {"de", 0x0407},    {"es", 0x0C0A},    {"it", 0x0410},
    {"pt", 0x0816},    {"nl", 0x0413},    {"ar", 0x0401},    {"tr", 0x041F},
};

std::mutex g_verrou;
TListeLangues g_processus;
thread_local TListeLangues t_thread;

void AjouterSansDoublon(TListeLangues& AListe, std::uint16_t ALangue)
{
  // Zero is what an unknown locale yields, so it never enters a list; a duplicate keeps its
  // earlier, higher rank.
  if (ALangue != 0 && std::find(AListe.begin(), AListe.end(), ALangue) == AListe.end()) AListe.push_back(ALangue);
}
}  // namespace

std::uint16_t LangueDeLocale(const std::string& ALocale)
{
  // Cutting at ":" also reduces a LANGUAGE list to its first entry. "fr_FR.UTF-8" becomes "fr-FR"
  // and matches exactly; "fr_MA" has no regional entry and falls back to "fr", giving 040C.
  std::string c = ALocale.substr(0, ALocale.find_first_of(".@:"));
  std::replace(c.begin(), c.end(), '_', '-');
  for (const auto& k : Correspondances)
    if (c == k.Code) return k.Langue;
  const std::string langue = c.substr(0, c.find('-'));
  for (const auto& k : Correspondances)
    if (langue == k.Code) return k.Langue;
  return 0;
}

std::uint16_t LangueUtilisateurParDefaut()
{
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
  {
    const char* e = std::getenv(v);
    // A set but unrecognised value, such as "C", gives 0 and lets the next variable decide.
    if (e && *e)
      if (std::uint16_t l = LangueDeLocale(e)) return l;
  }
  return 0x0409;
}

std::vector<std::string> GetNomsLanguesUIPreferees()
{
  std::vector<std::string> r;
  auto ajouter = [&r](std::string ANom) {
    ANom = ANom.substr(0, ANom.find_first_of(".@"));
    if (ANom.empty() || ANom == "C" || ANom == "POSIX") return;
    for (char& c : ANom)
      if (c == '_') c = '-';
    if (std::find(r.begin(), r.end(), ANom) == r.end()) r.push_back(std::move(ANom));
  };
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
  {
    const char* e = std::getenv(v);
    if (!e) continue;
    std::string liste = e;
    std::size_t d = 0;
    for (;;)
    {
      const std::size_t f = liste.find(':', d);
      // Empty entries, as in "fr::en", are dropped by the lambda, and the last entry runs to the
      // end of the text.
      ajouter(liste.substr(d, f == std::string::npos ? std::string::npos : f - d));
      if (f == std::string::npos) break;
      d = f + 1;
    }
  }
  if (r.empty()) r.push_back("en-US");
  return r;
}

TListeLangues PreferencesThread() { return t_thread; }

void DefinirPreferencesThread(const TListeLangues& ALangues) { t_thread = ALangues; }

void DefinirPreferencesProcessus(const TListeLangues& ALangues)
{
  {
    std::lock_guard<std::mutex> v(g_verrou);
    g_processus.clear();
    for (auto l : ALangues)
    {
      AjouterSansDoublon(g_processus, l);
      // The neutral form directly follows its language: 040C then 080C are stored as 040C, 000C,
      // 080C.
      AjouterSansDoublon(g_processus, LangueNeutre(l));
    }
  }
  // The calling thread follows the process at once, whatever it asked before.
  t_thread = ALangues;
}

TListeLangues PreferencesLinguistiquesThread()
{
  TListeLangues r;
  {
    // The process's choice (with the neutral forms) comes before the thread's own.
    std::lock_guard<std::mutex> v(g_verrou);
    for (auto l : g_processus) AjouterSansDoublon(r, l);
  }
  for (auto l : t_thread) AjouterSansDoublon(r, l);
  const std::uint16_t u = LangueUtilisateurParDefaut();
  AjouterSansDoublon(r, u);
  AjouterSansDoublon(r, LangueNeutre(u));
  return r;
}

std::string LanguesEnMultiChaine(const TListeLangues& ALangues)
{
  std::string r;
  for (auto l : ALangues)
  {
    r += Format("%.4x", {static_cast<unsigned>(l)});
    r += '\0';
  }
  // An empty list still gives two nulls, so the double terminator is present in both cases.
  if (r.empty()) r += '\0';
  r += '\0';
  return r;
}

TListeLangues MultiChaineEnLangues(const std::string& AMultiChaine)
{
  TListeLangues r;
  std::size_t i = 0;
  // An empty group ends the list, which is how the closing null is recognised.
  while (i < AMultiChaine.size() && AMultiChaine[i] != '\0')
  {
    const std::size_t fin = AMultiChaine.find('\0', i);
    const std::string groupe = AMultiChaine.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
    std::uint8_t o[2];
    // Groups that are not four valid hexadecimal digits are skipped without an error. "040C" gives
    // the bytes 04 and 0C, recombined high byte first.
    if (groupe.size() == 4 && EssayerHexaEnOctets(groupe, o, 2)) r.push_back(static_cast<std::uint16_t>(o[0] << 8 | o[1]));
    if (fin == std::string::npos) break;
    i = fin + 1;
  }
  return r;
}

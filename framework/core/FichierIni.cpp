/*
 * Parses INI text line by line into a map of sections, each a map of keys to values, and folds the
 * names asked for in the same way before looking them up. A file is loaded whole and goes through
 * the same parser as a text.
 */
#include "framework/core/FichierIni.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
std::string Nettoyer(const std::string& S)
{
  const auto d = S.find_first_not_of(" \t\r");
  if (d == std::string::npos) return {};
  const auto f = S.find_last_not_of(" \t\r");
  return S.substr(d, f - d + 1);
}
std::string Minuscules(std::string S)
{
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return S;
}
}  // namespace

TFichierIni TFichierIni::Lire(const std::string& ACheminFichier)
{
  std::ifstream f(ACheminFichier);
  // FExiste stays false here, which lets Existe() tell a file that could not be opened from an
  // empty one.
  if (!f) return {};
  std::stringstream texte;
  texte << f.rdbuf();
  TFichierIni r = DepuisTexte(texte.str());
  r.FExiste = true;
  return r;
}

TFichierIni TFichierIni::DepuisTexte(const std::string& ATexte)
{
  TFichierIni r;
  r.FExiste = true;
  std::istringstream flux(ATexte);
  std::string ligne, section;
  while (std::getline(flux, ligne))
  {
    ligne = Nettoyer(ligne);
    if (ligne.empty() || ligne.front() == ';' || ligne.front() == '#') continue;
    if (ligne.size() >= 2 && ligne.front() == '[' && ligne.back() == ']')
    {
      section = Minuscules(Nettoyer(ligne.substr(1, ligne.size() - 2)));
      continue;
    }
    const auto eg = ligne.find('=');
    if (eg == std::string::npos) continue;
    // Only the first '=' separates: "Url = a=b" stores "a=b" under "url". A repeated key keeps its
    // last value, and a section that appears twice is merged.
    r.FSections[section][Minuscules(Nettoyer(ligne.substr(0, eg)))] = Nettoyer(ligne.substr(eg + 1));
  }
  return r;
}

std::optional<std::string> TFichierIni::Valeur(const std::string& ASection, const std::string& ACle) const
{
  auto s = FSections.find(Minuscules(ASection));
  if (s == FSections.end()) return std::nullopt;
  auto c = s->second.find(Minuscules(ACle));
  if (c == s->second.end()) return std::nullopt;
  return c->second;
}

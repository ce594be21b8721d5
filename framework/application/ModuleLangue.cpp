#include "framework/application/ModuleLangue.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"

namespace
{
constexpr std::string_view kSignature = "KVMODLNG 1\n";

// The line that starts at APos (without its "\n"); APos moves past it.
bool LireLigne(const std::string& AOctets, std::size_t& APos, std::string_view& ALigne)
{
  const std::size_t fin = AOctets.find('\n', APos);
  if (fin == std::string::npos) return false;
  ALigne = std::string_view(AOctets).substr(APos, fin - APos);
  APos = fin + 1;
  return true;
}

template <class T>
bool LireNombre(std::string_view ATexte, T& AValeur, int ABase = 10)
{
  auto [p, e] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), AValeur, ABase);
  return e == std::errc{} && p == ATexte.data() + ATexte.size();
}
}  // namespace

bool TModuleLangue::EstModule(const std::string& AOctets) { return AOctets.starts_with(kSignature); }

TModuleLangue TModuleLangue::DepuisOctets(const std::string& AOctets, const std::string& ANomPourErreur)
{
  auto erreur = [&] { return Exception(ModuleLangue_RS_FormatIncorrect_S, {ANomPourErreur}); };
  if (!EstModule(AOctets)) throw erreur();
  TModuleLangue m;
  std::size_t pos = kSignature.size();
  std::string_view ligne;
  if (!LireLigne(AOctets, pos, ligne) || !ligne.starts_with("Version ")) throw erreur();
  {
    std::string_view v = ligne.substr(8);
    std::uint32_t parties[4];
    for (int i = 0; i < 4; ++i)
    {
      const std::size_t point = i < 3 ? v.find('.') : v.size();
      if (point == std::string_view::npos || !LireNombre(v.substr(0, point), parties[i]) || parties[i] > 0xFFFF) throw erreur();
      v = i < 3 ? v.substr(point + 1) : std::string_view{};
    }
    m.Version = {parties[0], parties[1], parties[2], parties[3]};
  }
  while (pos < AOctets.size())
  {
    if (!LireLigne(AOctets, pos, ligne) || !ligne.starts_with("CHAINES ") || ligne.size() < 14 || ligne[12] != ' ') throw erreur();
    std::uint16_t langue = 0;
    std::size_t taille = 0;
    if (!LireNombre(ligne.substr(8, 4), langue, 16) || !LireNombre(ligne.substr(13), taille)) throw erreur();
    if (taille > AOctets.size() - pos || AOctets.size() - pos - taille < 1 || AOctets[pos + taille] != '\n') throw erreur();
    m.Chaines.emplace_back(langue, AOctets.substr(pos, taille));
    pos += taille + 1;
  }
  return m;
}

bool TModuleLangue::Lire(const std::string& AChemin, TModuleLangue& AModule)
{
  std::ifstream f(AChemin, std::ios::binary);
  if (!f) return false;
  std::ostringstream o;
  o << f.rdbuf();
  const std::string octets = o.str();
  if (!EstModule(octets)) return false;
  try
  {
    AModule = DepuisOctets(octets, AChemin);
    return true;
  }
  catch (const Exception&)
  {
    return false;
  }
}

std::string TModuleLangue::EnOctets() const
{
  std::string r(kSignature);
  r += "Version " + TypeVersion(Version, 4).EnChaine() + "\n";
  for (const auto& [langue, texte] : Chaines)
  {
    r += Format("CHAINES %.4X %d\n", {static_cast<unsigned>(langue), static_cast<long long>(texte.size())});
    r += texte;
    r += '\n';
  }
  return r;
}

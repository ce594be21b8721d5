/*
 * Keeps versions as lists of numbers of free length and converts them to and from bytes, text, a
 * formatter stream and XML. It also finds the version of a file: the running program answers with
 * numbers fixed at build time, and other files must be language modules, whose header is read.
 * File versions pass through two 32-bit words holding four 16-bit numbers, which VersionFichier
 * unpacks again.
 */
#include "framework/application/Version.h"

#include "framework/application/ModuleLangue.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Formatter.h"

namespace
{
#ifndef KV_VERSION_PROGRAMME
// A build can define this as four comma-separated numbers, which become the array's initialiser
// below.
#define KV_VERSION_PROGRAMME 1, 0, 0, 0
#endif
constexpr std::uint32_t kVersionProgramme[4] = {KV_VERSION_PROGRAMME};

std::string ProgrammeCourant()
{
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// Compares the files themselves rather than their names, so a link to the program also matches. An
// error, such as a missing file, counts as no match.
bool EstProgrammeCourant(const std::string& AFichier)
{
  std::error_code ec;
  return std::filesystem::equivalent(AFichier, "/proc/self/exe", ec);
}
}  // namespace

TypeVersion::TypeVersion(const TypeVersion& AVersion, std::int32_t ANombreNumeros)
{
  Numeros.assign(static_cast<std::size_t>(std::max(ANombreNumeros, 0)), 0);
  for (std::size_t i = 0; i < Numeros.size() && i < AVersion.Numeros.size(); ++i) Numeros[i] = AVersion.Numeros[i];
}

// Uses one byte per number when they all fit, otherwise a 255 marker and four bytes per number,
// high byte first. The first number must stay at 254 or below in the short form, so that a leading
// 255 can only be the marker. For example 1.2.3 gives 1, 2, 3, while 1.300 gives 255, 0, 0, 0, 1,
// 0, 0, 1, 44.
TBytes TypeVersion::EnOctets() const
{
  TBytes r;
  if (Numeros.empty()) return r;
  bool court = Numeros[0] <= 254;
  for (std::size_t i = 1; court && i < Numeros.size(); ++i) court = Numeros[i] <= 255;
  if (court)
  {
    for (std::uint32_t n : Numeros) r.push_back(static_cast<std::uint8_t>(n));
    return r;
  }
  r.reserve(1 + 4 * Numeros.size());
  r.push_back(255);
  for (std::uint32_t n : Numeros)
    for (int k = 3; k >= 0; --k) r.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
  return r;
}

// The first byte tells the two forms of EnOctets apart. No bytes at all give an empty version.
TypeVersion TypeVersion::DepuisOctets(std::span<const std::uint8_t> o)
{
  TypeVersion v;
  if (o.empty()) return v;
  if (o[0] != 255)
  {
    v.Numeros.assign(o.begin(), o.end());
    return v;
  }
  o = o.subspan(1);
  // After the marker, the bytes must form whole groups of four; this also keeps the loop below
  // from reading past the end.
  if (o.size() % 4) throw Exception(Version_RS_NumerosInvalides);
  for (std::size_t i = 0; i < o.size(); i += 4)
    v.Numeros.push_back(std::uint32_t{o[i]} << 24 | std::uint32_t{o[i + 1]} << 16 | std::uint32_t{o[i + 2]} << 8 |
                        o[i + 3]);
  return v;
}

std::string TypeVersion::EnChaine(std::string_view ASeparateur, std::int32_t ACommencerA) const
{
  std::string r;
  const auto debut = static_cast<std::size_t>(std::max(ACommencerA, 0));
  for (std::size_t i = debut; i < Numeros.size(); ++i)
  {
    if (i > debut) r.append(ASeparateur);
    r += std::to_string(Numeros[i]);
  }
  return r;
}

// The first differing number decides. When one version is the beginning of the other, the shorter
// comes first, so 1.2 is below 1.2.0 and not equal to it.
std::int32_t TypeVersion::ComparerNumeros(const TypeVersion& G, const TypeVersion& D)
{
  std::size_t n = std::min(G.Numeros.size(), D.Numeros.size());
  for (std::size_t i = 0; i < n; ++i)
    if (G.Numeros[i] != D.Numeros[i]) return G.Numeros[i] < D.Numeros[i] ? -1 : 1;
  if (G.Numeros.size() == D.Numeros.size()) return 0;
  return G.Numeros.size() < D.Numeros.size() ? -1 : 1;
}

// The count goes first because Deserialiser needs it to know how many numbers to read.
void TypeVersion::Serialiser(IFormatter* AFormateur) const
{
  AFormateur->WriteLongint(static_cast<std::int32_t>(Numeros.size()));
  for (std::uint32_t n : Numeros) AFormateur->WriteLongWord(n);
}

void TypeVersion::Deserialiser(IFormatter* AFormateur)
{
  std::int32_t n = AFormateur->ReadLongint();
  if (n < 0) throw Exception(Version_RS_NumerosInvalides);
  Numeros.clear();
  // No reservation from the count: damaged data must not size memory.
  for (std::int32_t i = 0; i < n; ++i) Numeros.push_back(AFormateur->ReadLongWord());
}

IDOMElement TypeVersion::SerialiserDansXml(IDOMNode ANoeud) const
{
  // An earlier element is removed first, so that writing again to the same node replaces the
  // version instead of adding a second one.
  if (pugi::xml_node ancien = ANoeud.child("TypeVersion")) ANoeud.remove_child(ancien);
  pugi::xml_node v = ANoeud.append_child("TypeVersion");
  for (std::uint32_t n : Numeros)
    v.append_child("Numero").append_child(pugi::node_pcdata).set_value(std::to_string(n).c_str());
  return v;
}

void TypeVersion::DeserialiserDepuisXml(IDOMNode ANoeud)
{
  Numeros.clear();
  pugi::xml_node v = ANoeud.child("TypeVersion");
  // A node without the element gives an empty version, not an error.
  if (!v) return;
  for (const pugi::xpath_node& t : v.select_nodes("Numero/text()"))
  {
    std::string texte = t.node().value();
    std::uint64_t n;
    // Strict decimal: digits only, within 32 bits.
    bool ok = !texte.empty() && texte.find_first_not_of("0123456789") == std::string::npos &&
              TexteEnNaturel64(texte, n) && n <= UINT32_MAX;
    if (!ok) throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {texte});
    Numeros.push_back(static_cast<std::uint32_t>(n));
  }
}

// Both pointers must point to TypeVersion objects, as the casts cannot check it.
std::int32_t TComparerVersion::ComparerVersion(const void* AGauche, const void* ADroite)
{
  return TypeVersion::Comparer(*static_cast<const TypeVersion*>(AGauche), *static_cast<const TypeVersion*>(ADroite));
}

TRef<IComparateurNonType> TComparerVersion::GetComparateur()
{
  return NouveauRef<TComparateurNonTypeFoncComparaison>(&TComparerVersion::ComparerVersion);
}

// Gives the version of the running program or of a language module. Failure is raised as a system
// error, so a return is always true.
bool LireInfosVersionFichier(const std::string& AFichier, TInfosVersionFichier& AInfos)
{
  AInfos = {};
  if (!EstProgrammeCourant(AFichier))
  {
    // A language module carries its version in its header.
    TModuleLangue m;
    if (TModuleLangue::Lire(AFichier, m))
    {
      // Brought to exactly four numbers, so the indices 0 to 3 below exist whatever the module's
      // length.
      const TypeVersion v(m.Version, 4);
      AInfos.FileVersionMS = v.Numeros[0] << 16 | (v.Numeros[1] & 0xFFFF);
      AInfos.FileVersionLS = v.Numeros[2] << 16 | (v.Numeros[3] & 0xFFFF);
      AInfos.ProductVersionMS = AInfos.FileVersionMS;
      AInfos.ProductVersionLS = AInfos.FileVersionLS;
      return true;
    }
    // Tells a file that exists but could not be read as a language module from one that is absent.
    int code = std::filesystem::exists(AFichier) ? ENODATA : ENOENT;
    throw EOSError(Format(LoadResString(Version_RS_ErreurLectureVersion_SDS), {AFichier, MessageErreurSysteme(code), code}),
                   static_cast<std::uint32_t>(code));
  }
  AInfos.FileVersionMS = kVersionProgramme[0] << 16 | (kVersionProgramme[1] & 0xFFFF);
  AInfos.FileVersionLS = kVersionProgramme[2] << 16 | (kVersionProgramme[3] & 0xFFFF);
  AInfos.ProductVersionMS = AInfos.FileVersionMS;
  AInfos.ProductVersionLS = AInfos.FileVersionLS;
  return true;
}

TypeVersion VersionFichier(const std::string& AFichier)
{
  TInfosVersionFichier i;
  LireInfosVersionFichier(AFichier, i);
  return {i.FileVersionMS >> 16, i.FileVersionMS & 0xFFFF, i.FileVersionLS >> 16, i.FileVersionLS & 0xFFFF};
}

// An empty name stands for the running program.
TypeVersion VersionModule(const std::string& AModule)
{
  return VersionFichier(AModule.empty() ? ProgrammeCourant() : AModule);
}

// Takes each run of digits as one number and anything else as a separator, so "v1.10-rc2" gives 1,
// 10, 2. A text without digits succeeds with an empty version.
bool TypeVersion::TryDepuisChaine(std::string_view ATexte, TypeVersion& AVersion)
{
  constexpr std::size_t CHIFFRES_MAX = 9;  // a group always fits 32 bits
  std::size_t groupes = 0, longueur = 0;
  // This first pass counts the groups and refuses a run of more than nine digits, leading zeros
  // included. AVersion is not touched until the end, so a refusal leaves it as it was.
  for (char c : ATexte)
  {
    if (c >= '0' && c <= '9')
    {
      if (longueur++ == 0) ++groupes;
      if (longueur > CHIFFRES_MAX) return false;
    }
    else
      longueur = 0;
  }
  std::vector<std::uint32_t> numeros;
  numeros.reserve(groupes);
  bool dansGroupe = false;
  for (char c : ATexte)
  {
    if (c >= '0' && c <= '9')
    {
      // A new group starts at 0 and grows digit by digit; the length check above means this cannot
      // overflow.
      if (!dansGroupe) numeros.push_back(0);
      dansGroupe = true;
      numeros.back() = numeros.back() * 10 + static_cast<std::uint32_t>(c - '0');
    }
    else
      dansGroupe = false;
  }
  AVersion.Numeros = std::move(numeros);
  return true;
}

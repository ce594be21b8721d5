// TypeVersion: the version of a program or of a stored base, a list of numbers
// (major, minor, release, build for the programs), with a compact byte form, a
// formatter form and an XML form, compared number by number.
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/Comparateurs.h"
#include "framework/core/TypeInfo.h"

class IFormatter;

KV_RESOURCESTRING(Version_RS_NumerosInvalides, "Numéros de version invalides.")
KV_RESOURCESTRING(Version_RS_ErreurLectureVersion_SDS,
                  "Impossible de lire les informations de version du fichier %s\r\n%s (%d)")

struct TypeVersion
{
  std::vector<std::uint32_t> Numeros;

  TypeVersion() = default;
  TypeVersion(std::initializer_list<std::uint32_t> ANumeros) : Numeros(ANumeros) {}
  explicit TypeVersion(std::vector<std::uint32_t> ANumeros) : Numeros(std::move(ANumeros)) {}
  // The first ANombreNumeros numbers of AVersion, completed with zeros.
  TypeVersion(const TypeVersion& AVersion, std::int32_t ANombreNumeros);

  // Numbers written with any non-digit characters between them ("5.1.12", "R5-1 build 12").
  // False when a group has more than 9 digits; a text without digits gives no numbers.
  static bool TryDepuisChaine(std::string_view ATexte, TypeVersion& AVersion);

  // Byte form; reading raises "Numéros de version invalides." on a bad length.
  static TypeVersion DepuisOctets(std::span<const std::uint8_t> AOctets);
  TBytes EnOctets() const;

  std::string EnChaine(std::string_view ASeparateur = ".", std::int32_t ACommencerA = 0) const;
  static std::int32_t ComparerNumeros(const TypeVersion& AGauche, const TypeVersion& ADroite);
  static std::int32_t Comparer(const TypeVersion& AGauche, const TypeVersion& ADroite)
  {
    return ComparerNumeros(AGauche, ADroite);
  }
  friend bool operator==(const TypeVersion& A, const TypeVersion& B) { return Comparer(A, B) == 0; }
  friend std::strong_ordering operator<=>(const TypeVersion& A, const TypeVersion& B)
  {
    return Comparer(A, B) <=> 0;
  }

  std::uint32_t VersionMajeure() const { return Numeros.empty() ? 0 : Numeros[0]; }
  // Exactly four numbers and the fourth above 127.
  bool EstSerieHaute() const { return Numeros.size() == 4 && Numeros[3] > 127; }

  void Serialiser(IFormatter* AFormateur) const;
  void Deserialiser(IFormatter* AFormateur);
  // Replaces ANoeud's "TypeVersion" child; returns it.
  IDOMElement SerialiserDansXml(IDOMNode ANoeud) const;
  // No "TypeVersion" child gives the empty version; a non-numeric "Numero" raises.
  void DeserialiserDepuisXml(IDOMNode ANoeud);
};

// Versions travel in remote calls as their list of numbers.
KV_RECORD(TypeVersion, KV_CHAMP(TypeVersion, Numeros))

class TComparerVersion
{
public:
  static std::int32_t ComparerVersion(const void* AGauche, const void* ADroite);
  static TRef<IComparateurNonType> GetComparateur();
};

// The fixed part of a file's version information.
struct TInfosVersionFichier
{
  std::uint32_t FileVersionMS = 0, FileVersionLS = 0, ProductVersionMS = 0, ProductVersionLS = 0;
};

// Programs carry their version as compiled-in constants: the running program's
// file answers with them; any other file has no version information.
bool LireInfosVersionFichier(const std::string& AFichier, TInfosVersionFichier& AInfos);
TypeVersion VersionFichier(const std::string& AFichier);
// AModule empty: the running program.
TypeVersion VersionModule(const std::string& AModule = {});

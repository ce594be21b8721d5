// The registry of this system: typed values under keys written like registry paths
// ("SOFTWARE\Kovalin\…"), kept in one XML file under the configuration folder. The file
// is its owner's alone (0600) and is replaced whole at each write, under a lock shared by
// every process, so that a reader sees the old file or the new one, never a mix.
//
// Each value has a kind: string, expandable string (environment variables left for the
// reader to expand), 32-bit integer or binary. A file written before values had kinds
// holds strings only: a value without a kind reads as a string, and strings are still
// written that way. Key and value names compare exactly. A key exists when the file
// holds it or a key below it (creating "A\B\C" makes "A" and "A\B" exist, as the
// registry does).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TValeursRegistre = std::vector<std::pair<std::string, std::string>>;

enum class TypeGenreValeurRegistre : std::uint8_t
{
  Chaine,
  ChaineExpansible,
  Entier32,
  Binaire
};

// One value: Texte holds the string kinds, Entier the integer, Octets the binary.
struct TypeValeurRegistre
{
  std::string Nom;
  TypeGenreValeurRegistre Genre = TypeGenreValeurRegistre::Chaine;
  std::string Texte;
  std::uint32_t Entier = 0;
  std::vector<std::uint8_t> Octets;

  static TypeValeurRegistre Chaine(std::string ANom, std::string ATexte);
  static TypeValeurRegistre ChaineExpansible(std::string ANom, std::string ATexte);
  static TypeValeurRegistre Entier32(std::string ANom, std::uint32_t AEntier);
  static TypeValeurRegistre Binaire(std::string ANom, std::vector<std::uint8_t> AOctets);
  bool operator==(const TypeValeurRegistre&) const = default;
};
using TValeursTypeesRegistre = std::vector<TypeValeurRegistre>;

class TRegistreXml
{
public:
  // <configuration folder>/Kovalin/Registre.xml
  static std::string CheminFichier();

  // False when the key (or the file) does not exist or cannot be read. Values of every
  // kind are given as text: integers in decimal, binary data in upper-case hexadecimal.
  static bool LireCle(const std::string& ACle, TValeursRegistre& AValeurs);
  // Creates the key when absent and sets string values (others stay); false when the
  // file cannot be written.
  static bool EcrireValeurs(const std::string& ACle, const TValeursRegistre& AValeurs);

  // False when the key does not exist or the file cannot be read; AValeurs gets the
  // key's own values in the file's order.
  static bool LireValeurs(const std::string& ACle, TValeursTypeesRegistre& AValeurs);
  // LireCle on the text of another registry file (another user's, read by the caller).
  static bool LireCleDepuisTexte(std::string_view ATexte, const std::string& ACle, TValeursRegistre& AValeurs);
  // Creates the key when absent and sets the values with their kinds (others stay).
  static bool EcrireValeursTypees(const std::string& ACle, const TValeursTypeesRegistre& AValeurs);
  // Removes the named values that exist; true also when none did. False when the key does
  // not exist or the file cannot be read or written.
  static bool SupprimerValeurs(const std::string& ACle, const std::vector<std::string>& ANoms);
  // The names of the keys directly below ACle, sorted as the registry lists them (letter
  // case ignored); false when the key does not exist or the file cannot be read.
  static bool ListerSousCles(const std::string& ACle, std::vector<std::string>& ANoms);
  static bool CleExiste(const std::string& ACle);
};

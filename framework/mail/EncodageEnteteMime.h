// Encoding of a header line for an Internet message: a pure-ASCII line is left as it
// is; otherwise its non-ASCII words become RFC 2047 encoded words (UTF-8, Q encoding),
// taking in the neighbouring words and blanks whenever that makes the line shorter.
//
// The cheapest choice is found in time linear in the number of words, so a subject of
// any length costs little. A result longer than 998 characters, which SMTP servers
// refuse, is folded (CRLF and a blank) between encoded words of at most 75 characters
// and at the blanks left outside them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One run of blanks or of other bytes of the line.
struct TypeMorceauEnteteMime
{
  std::string Valeur;
  std::string ValeurEncodee;
  bool ContientUnCaractereEtendu = false;
  // Only looked for when quotes are paired.
  bool ContientUnGuillemet = false;
  bool ContientUneParenthese = false;
  std::int32_t TailleValeur = 0;
  std::int32_t TailleValeurEncodee = 0;

  static TypeMorceauEnteteMime Create(std::string_view AValeur, bool AGuillemetsAparies);
};

using TypeMorceauxEnteteMime = std::vector<TypeMorceauEnteteMime>;

class TEncodageEnteteMime
{
public:
  TEncodageEnteteMime() = delete;

  // AGuillemetsAparies: double quotes and parentheses go all inside or all outside the
  // encoded words (for a display name in quotes).
  static std::string EncoderEntete(std::string_view AEntete, bool AGuillemetsAparies);

  // The pieces of a line: maximal runs of blanks (space, tab) and of other bytes.
  static TypeMorceauxEnteteMime Decouper(std::string_view AEntete, bool AGuillemetsAparies);
  // One mark per piece of Decouper: the cheapest reachable by taking the gaps between
  // encoded words into them, ties going to fewer and earlier gaps taken.
  static std::vector<bool> MeilleuresMarques(std::string_view AEntete, bool AGuillemetsAparies);
  // The line written with these marks, unfolded.
  static std::string EcrireSelonMarques(std::string_view AEntete, const std::vector<bool>& AMarques);

  static constexpr std::size_t TailleMaxLigne = 998;
  static constexpr std::size_t TailleMaxMotEncode = 75;
};

// A set of bytes written and read as "[1,3..5]": runs of consecutive members as
// "first..last", single members as their number.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

using TypeSetOfOctets = std::bitset<256>;

class TEncodageSetOf
{
public:
  TEncodageSetOf() = delete;
  // Always true.
  static bool EncoderSetOfEnCHaine(std::string& ATexte, const TypeSetOfOctets& AEnsemble);
  // True when the whole text was read. Blanks are allowed around the text, around
  // each element and after "..", not before it. Numbers are integers (decimal, or
  // hexadecimal behind "$" or "0x"), each giving its low 8 bits. On failure the
  // members read before the faulty element stay in the set.
  static bool DecoderChaineEnSetOf(std::string_view ATexte, TypeSetOfOctets& AEnsemble);
};

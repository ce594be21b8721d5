// Numbers written and read with the user's separators, and UTF-8 texts as code points
// for the readers that go character by character.
#pragma once

#include <string>
#include <string_view>

// AValeur with ADecimales decimals (rounded to nearest) and ASeparateurDecimal; the
// integral part grouped by three with ASeparateurMilliers when it is not empty. A value
// that rounds to zero has no sign. NaN and infinities give "NAN", "INF" and "-INF".
std::string FormaterDecimal(double AValeur, int ADecimales, std::string_view ASeparateurDecimal,
                            std::string_view ASeparateurMilliers = {});
// The shortest text that reads back to the same Double, with ASeparateurDecimal.
std::string DoubleEnTexteCourt(double AValeur, std::string_view ASeparateurDecimal);
// Blanks around, a sign, digits, ASeparateurDecimal and decimals, an exponent ("E-3"):
// at least one digit; nothing else. False leaves AValeur unchanged.
bool EssayerTexteEnDouble(std::string_view ATexte, std::string_view ASeparateurDecimal, double& AValeur);

std::u32string Utf8VersUtf32(std::string_view ATexte);
std::string Utf32VersUtf8(std::u32string_view ATexte);

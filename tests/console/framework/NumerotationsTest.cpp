/*
 * Checks the text forms of a number: letters, roman numerals and plain digits. A table fixes
 * chosen values and the limits, then two loops decode the letters and the roman numerals with
 * their own small readers and compare the result with the number.
 */
#include <gtest/gtest.h>

#include "console/framework/Numerotations.h"

TEST(Numerotations, LettresEtChiffresRomains)
{
  // Letters have no zero digit, so Z is 26 and AA follows as 27. CRXO is 3 × 17576 + 18 × 676 + 24
  // × 26 + 15 = 65535, the last value that has a letter form: 0 and 65536 give an empty text.
  struct Cas
  {
    std::int32_t Valeur;
    TypeNumerotation Format;
    const char* Attendu;
  } cas[] = {
      {0, nABC, ""},          {1, nABC, "A"},       {25, nABC, "Y"},       {26, nABC, "Z"},
      {27, nABC, "AA"},       {52, nABC, "AZ"},     {53, nABC, "BA"},      {702, nABC, "ZZ"},
      {703, nABC, "AAA"},     {65535, nABC, "CRXO"}, {65536, nABC, ""},    {0, NRoman, ""},
      {1, NRoman, "I"},       {4, NRoman, "IV"},    {9, NRoman, "IX"},     {14, NRoman, "XIV"},
      {40, NRoman, "XL"},     {90, NRoman, "XC"},   {400, NRoman, "CD"},   {944, NRoman, "CMXLIV"},
      {999, NRoman, "CMXCIX"}, {-12, n123, "-12"},  {123, n123, "123"},
  };
  for (const auto& c : cas) EXPECT_EQ(TNumerotation::IntToTypeNumerotation(c.Valeur, c.Format), c.Attendu) << c.Valeur;
}

// Every letter text from 1 to 703 is the bijective base-26 form: it reads back to its number.
TEST(Numerotations, LettresRelisiblesJusqua703)
{
  for (int v = 1; v <= 703; ++v)
  {
    const std::string t = TNumerotation::IntToTypeNumerotation(v, nABC);
    int relu = 0;
    // AZ reads as 1 × 26 + 26 = 52.
    for (char c : t) relu = relu * 26 + (c - 'A' + 1);
    ASSERT_EQ(relu, v) << t;
  }
}

// From 1 to 999 the roman numeral reads back to its number, each letter group in order.
TEST(Numerotations, RomainsRelisiblesJusqua999)
{
  auto valeur = [](char c) {
    switch (c)
    {
      case 'I': return 1; case 'V': return 5; case 'X': return 10; case 'L': return 50;
      case 'C': return 100; case 'D': return 500; case 'M': return 1000; default: return 0;
    }
  };
  for (int v = 1; v <= 999; ++v)
  {
    const std::string t = TNumerotation::IntToTypeNumerotation(v, NRoman);
    int relu = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
      const int a = valeur(t[i]), b = i + 1 < t.size() ? valeur(t[i + 1]) : 0;
      // A letter smaller than the next one is subtracted: CMXLIV gives 900 + 40 + 4 = 944. The
      // last letter is compared with 0 and so is added.
      relu += a < b ? -a : a;
    }
    ASSERT_EQ(relu, v) << t;
  }
}

/*
 * Pins down the string helpers, the byte search, the ordering of doubles, the text encodings and
 * the password check. Most tests walk a table whose rows pair an input with the result wanted, and
 * print the input or the row's name on failure so that the row can be found. The tests share no
 * state, but several helpers change their argument in place, so the order of calls inside a test
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/Chaines.h"
#include "framework/core/CustomCodage.h"
#include "framework/core/Encodage.h"
#include "framework/core/KVBinUtils.h"

TEST(Chaines, DecouperEtExtraire)
{
  struct Cas
  {
    const char* Texte;
    int Max;
    bool Trim;
    std::vector<std::string> Attendu;
  };
  const Cas cas[] = {
      {"a;b;c", 2, false, {"a", "b;c"}},
      {"", -1, false, {""}},
      {" a ; b ", -1, true, {"a", "b"}},
      {"a;", -1, false, {"a", ""}},
      {"a;b", 0, false, {}},
      {"a;;b", 5, false, {"a", "", "b"}},
  };
  // A limit of 2 stops splitting after the first separator and leaves the rest whole: "a;b;c"
  // gives "a" and "b;c". -1 sets no limit and 0 gives no piece at all. Empty text still gives one
  // empty piece.
  for (const Cas& c : cas) EXPECT_EQ(Decouper(c.Texte, ";", c.Max, c.Trim), c.Attendu) << c.Texte << " " << c.Max;

  std::string t = "a=b=c";
  // The text read is removed from t along with its separator, so t holds what is left to read.
  // Without a separator the whole text is taken and t becomes empty. The arrow takes three bytes
  // in UTF-8 and goes as one character.
  EXPECT_EQ(ExtraireJusquA(t, U'='), "a");
  EXPECT_EQ(t, "b=c");
  t = "sans";
  EXPECT_EQ(ExtraireJusquA(t, U'='), "sans");
  EXPECT_EQ(t, "");
  t = "été→ici";
  EXPECT_EQ(ExtraireJusquA(t, U'→'), "été");
  EXPECT_EQ(t, "ici");

  std::string l;
  AjouterLigne(l, "a");
  AjouterLigne(l, "b");
  AjouterAvecSeparateur(l, "c", ", ");
  EXPECT_EQ(l, "a\r\nb, c");
  std::string s = "a,b;c d";
  SupprimerCaracteres(s, ",; ");
  EXPECT_EQ(s, "abcd");

}

TEST(Chaines, PrefixeCommunEtOctets)
{
  EXPECT_EQ(PrefixeCommun("Bonjour", "bonsoir", false), "Bon");
  EXPECT_EQ(PrefixeCommun("Bonjour", "bonsoir", true), "");
  // The comparison ignores case by character, not by byte, and the result keeps the spelling of
  // the first argument.
  EXPECT_EQ(PrefixeCommun("Élan", "élève", false), "Él");
  EXPECT_EQ(PrefixeCommun("abc", "abcdef", true), "abc");

  EXPECT_EQ(ChercherOctets("lo", 2, "hello", 5), 3);
  // Text longer than the buffer is not found, while empty text is found at position 0.
  EXPECT_EQ(ChercherOctets("xyz", 3, "xy", 2), -1);
  EXPECT_EQ(ChercherOctets("", 0, "xy", 2), 0);
  EXPECT_EQ(ChercherOctets("zz", 2, "hello", 5), -1);
}

TEST(Doubles, ComparerDoubleTotal)
{
  // The sign of a NaN counts here: a negative one sorts below -inf, a positive one above +inf.
  const double nanPos = std::nan(""), nanNeg = -std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Cas
  {
    const char* Nom;
    double A, B;
    int Ordre;
  };
  const Cas cas[] = {{"1 = 1", 1.0, 1.0, 0},          {"-0 = +0", -0.0, 0.0, 0},       {"NaN+ > +inf", nanPos, inf, 1},
                     {"-inf > NaN-", -inf, nanNeg, 1}, {"NaN- < fini", nanNeg, 5.0, -1}, {"2 > 1", 2.0, 1.0, 1}};
  for (const Cas& c : cas)
  {
    // 7 is no possible order, so a call that left o unwritten would fail.
    std::int32_t o = 7;
    EXPECT_EQ(ComparerDoubleTotal(c.A, c.B, o), c.Ordre != 0) << c.Nom;
    EXPECT_EQ(o, c.Ordre) << c.Nom;
  }
}

TEST(Encodages, AsciiEtWindows1252)
{
  struct Cas
  {
    const char* Texte;
    const char* Ascii;
    const char* W1252;
  };
  const Cas cas[] = {
      {"Élève", "Eleve", "Élève"},
      {"cœur", "coeur", "cœur"},
      {"汉", "?", "?"},
      {"plain", "plain", "plain"},
      {"", "", ""},
  };
  for (const Cas& c : cas)
  {
    EXPECT_EQ(ConvertirParEncodage(c.Texte, *TEncoding::ASCII()), c.Ascii) << c.Texte;
    EXPECT_EQ(ConvertirParEncodage(c.Texte, *TEncoding::Windows1252()), c.W1252) << c.Texte;
  }
  // 0xE9 is é in Windows-1252 but lies above the 7 bits of ASCII, hence the "?".
  const std::uint8_t hauts[] = {'a', 0xE9, 'b'};
  EXPECT_EQ(TEncoding::ASCII()->GetString(hauts), "a?b");
  EXPECT_EQ(TEncoding::Windows1252()->GetString(hauts), "aéb");
}

TEST(CustomCodage, VerifierStringRepetitionsEtLimites)
{
  TypesPwdChar manquants;
  bool tropCourt, repetitions, chaines;
  // With repeats refused, "abca" fails on its second a; "abcA" passes because case tells the two
  // apart.
  EXPECT_FALSE(TCustomCodage::VerifierString("abca", 0, true, {}, {}, OccurencesParDefaut, manquants, tropCourt,
                                             repetitions, chaines));
  EXPECT_TRUE(repetitions);
  EXPECT_TRUE(TCustomCodage::VerifierString("abcA", 0, true, {}, {}, OccurencesParDefaut, manquants, tropCourt,
                                            repetitions, chaines));
  EXPECT_FALSE(repetitions);
  // A per-class entry other than -1 is a most: three digits against 2.
  EXPECT_FALSE(TCustomCodage::VerifierString("a123", 0, false, {tcLet}, {}, {2, -1, -1, -1, -1}, manquants, tropCourt,
                                             repetitions, chaines));
  EXPECT_TRUE(manquants.Contient(tcNum));
  // Nothing required: nothing counted, so a most is never passed.
  EXPECT_TRUE(TCustomCodage::VerifierString("123", 0, false, {}, {}, {0, -1, -1, -1, -1}, manquants, tropCourt,
                                            repetitions, chaines));
  // Forbidden strings ignore case, also beyond ASCII.
  EXPECT_FALSE(TCustomCodage::VerifierString("ÉLÈVE", 0, false, {}, {"élève"}, OccurencesParDefaut, manquants,
                                             tropCourt, repetitions, chaines));
  EXPECT_TRUE(chaines);
}

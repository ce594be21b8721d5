/*
 * Exercises the byte and string cipher, whose values are a 4-byte prefix in clear followed by a
 * body of whole 16-byte blocks. ChiffrerFlux is the primitive underneath: it takes the prefix as
 * key and undoes itself on a second pass, so the tests use it to build bad values and to look at
 * raw padding. The other tests cover refusals, comparison of enciphered texts, option codes and
 * the older zero-filled UTF-16 format. The last one changes generator seeds shared with the cipher
 * functions and has to put them back.
 */
#include <gtest/gtest.h>

#include "framework/core/Exceptions.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "framework/transport/NombreAleatoire.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace chiffrement_kovalin_test
{

namespace
{
// Copies the bytes as they stand, with no terminator and no change of encoding.
TBytes Octets(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Enciphers raw plain bytes (padding included) under a fixed prefix, to build
// values whose padding is wrong on purpose.
TBytes ChiffrerBrut(const TBytes& AClair, std::uint32_t APrefixe = 0x12345678)
{
  // The prefix is stored low byte first: 0x12345678 gives 78 56 34 12.
  TBytes r{std::uint8_t(APrefixe), std::uint8_t(APrefixe >> 8), std::uint8_t(APrefixe >> 16), std::uint8_t(APrefixe >> 24)};
  r.resize(4 + AClair.size());
  // The prefix just written is the key. No padding is added, so AClair must already have an even
  // length.
  ChiffrerFlux(AClair.data(), r.data() + 4, AClair.size(), r.data(), 4);
  return r;
}
}  // namespace

TEST(ChiffrementKovalin, TaillesEtAllerRetour)
{
  struct Cas
  {
    // Expected size is 4 + 16 * (n / 16 + 1): 15 gives 20, but 16 gives 36 because a full block
    // still gets a padding block.
    std::size_t Clair, Chiffre;
  } cas[] = {{0, 20}, {1, 20}, {15, 20}, {16, 36}, {17, 36}, {31, 36}, {32, 52}, {1000, 1012}};
  for (const auto& c : cas)
  {
    TBytes clair(c.Clair);
    for (std::size_t i = 0; i < c.Clair; ++i) clair[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const TBytes chiffre = ChiffrerOctets(clair);
    EXPECT_EQ(chiffre.size(), c.Chiffre) << "clair de " << c.Clair;
    TBytes retour;
    ASSERT_TRUE(TenterDechiffrerOctets(chiffre, retour)) << "clair de " << c.Clair;
    EXPECT_EQ(retour, clair) << "clair de " << c.Clair;
  }
  // Empty input: 16 padding bytes of 16.
  TBytes clairVide;
  const TBytes c = ChiffrerOctets({});
  TBytes brut(16);
  // The first four bytes are the key, and enciphering the body again yields the padded clear
  // bytes.
  ChiffrerFlux(c.data() + 4, brut.data(), 16, c.data(), 4);
  EXPECT_EQ(brut, TBytes(16, 16));
}

TEST(ChiffrementKovalin, DechiffrementRefuse)
{
  struct Cas
  {
    // The lengths miss the form 4 + 16k with k at least 1; the paddings are a count below 1, a
    // count above 16, and a count of 4 whose first byte is 3.
    const char* Nom;
    TBytes Chiffre;
  } cas[] = {
      {"4 octets", TBytes(4, 1)},
      {"19 octets", TBytes(19, 1)},
      {"21 octets", TBytes(21, 1)},
      {"vide", TBytes{}},
      {"bourrage 0", ChiffrerBrut(TBytes(16, 0))},
      {"bourrage 17", ChiffrerBrut(TBytes(16, 17))},
      {"octet de bourrage modifie", ChiffrerBrut(TBytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 3, 4, 4, 4})},
  };
  for (const auto& c : cas)
  {
    // Starts filled, so the emptiness check proves that a refusal clears the output.
    TBytes r{1, 2};
    EXPECT_FALSE(TenterDechiffrerOctets(c.Chiffre, r)) << c.Nom;
    EXPECT_TRUE(r.empty()) << c.Nom;
    try
    {
      DechiffrerChaine(c.Chiffre);
      ADD_FAILURE() << c.Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Erreur de déchiffrement.") << c.Nom;
    }
  }
  // Tampering with one padding byte of a genuine value is caught.
  TBytes bon = ChiffrerChaine("abc");
  // Padding is at least one byte long, so the last byte always belongs to it.
  bon.back() ^= 0x01;
  TBytes r;
  EXPECT_FALSE(TenterDechiffrerOctets(bon, r));
}

TEST(ChiffrementKovalin, FluxEtPrefixes)
{
  const TBytes cle{9, 8, 7, 6};
  TBytes donnees = Octets("0123456789abcdef");
  const TBytes origine = donnees;
  // Source and destination are the same buffer: working in place must be supported.
  ChiffrerFlux(donnees.data(), donnees.data(), donnees.size(), cle.data(), cle.size());
  EXPECT_NE(donnees, origine);
  ChiffrerFlux(donnees.data(), donnees.data(), donnees.size(), cle.data(), cle.size());
  EXPECT_EQ(donnees, origine);

  try
  {
    // Three bytes, an odd length, must raise rather than be rounded.
    ChiffrerFlux(donnees.data(), donnees.data(), 3, cle.data(), cle.size());
    ADD_FAILURE();
  }
  catch (const ERangeError& e)
  {
    EXPECT_EQ(e.Message(), "La mémoire tampon de chiffrement doit être de taille paire");
  }

  // The same text gives different values each time, so equality cannot be judged on the enciphered
  // bytes.
  const TBytes a = ChiffrerChaine("même texte"), b = ChiffrerChaine("même texte");
  EXPECT_NE(a, b);
  EXPECT_EQ(DechiffrerChaine(a), "même texte");
  EXPECT_EQ(DechiffrerChaine(b), "même texte");
}

TEST(ChiffrementKovalin, ComparaisonDesChiffres)
{
  const TCompareOptions aucune, casse{coIgnoreCase}, accents{coIgnoreNonSpace}, deux{coIgnoreCase, coIgnoreNonSpace};
  struct Cas
  {
    // "Élise" and "elise" differ by case and by accent, so either option alone leaves them
    // unequal.
    const char *A, *B;
    TCompareOptions Options;
    bool Egaux;
  } cas[] = {
      {"Dupont", "dupont", casse, true},   {"Dupont", "dupont", aucune, false}, {"Élise", "elise", casse, false},
      {"Élise", "elise", accents, false},  {"Élise", "elise", deux, true},     {"élise", "elise", accents, true},
      {"abc", "abd", deux, false},         {"", "", aucune, true},
  };
  for (const auto& c : cas)
  {
    const int r = ComparerChiffres(ChiffrerChaine(c.A), ChiffrerChaine(c.B), c.Options);
    EXPECT_EQ(r == 0, c.Egaux) << c.A << " / " << c.B << " options " << OptionsVersCode(c.Options);
  }
  EXPECT_LT(ComparerChiffres(ChiffrerChaine(""), ChiffrerChaine("a"), aucune), 0);
  EXPECT_GT(ComparerChiffres(ChiffrerChaine("b"), ChiffrerChaine("a"), aucune), 0);
  // Identical arrays need no deciphering, even damaged ones.
  const TBytes abime(8, 1);
  EXPECT_EQ(ComparerChiffres(abime, abime, aucune), 0);
  EXPECT_THROW(ComparerChiffres(abime, ChiffrerChaine("x"), aucune), Exception);
}

TEST(ChiffrementKovalin, CodesDeComparaison)
{
  // The code holds two options only: coIgnoreCase is 1 and coIgnoreNonSpace is 2. Other options,
  // and other bits on the way back, are dropped.
  TCompareOptions tout{coIgnoreCase, coIgnoreNonSpace, coIgnoreSymbols, coStringSort};
  EXPECT_EQ(OptionsVersCode(tout), 3u);
  EXPECT_EQ(OptionsVersCode(TCompareOptions{coIgnoreSymbols}), 0u);
  EXPECT_EQ(CodeVersOptions(0xFFFFFFFFu), (TCompareOptions{coIgnoreCase, coIgnoreNonSpace}));
  EXPECT_EQ(CodeVersOptions(2), TCompareOptions{coIgnoreNonSpace});
  // The 16-bit set: coIgnoreCase is bit 2, coIgnoreNonSpace bit 4.
  const TCompareOptions deux{coIgnoreCase, coIgnoreNonSpace};
  // The set numbers its bits differently from the code: (1 << 2) + (1 << 4) = 0x14, where the code
  // is 3.
  EXPECT_EQ(deux.Octets()[0], 0x14);
  EXPECT_EQ(sizeof(TCompareOptions), 2u);
}

TEST(ChiffrementKovalin, AncienFormat)
{
  // ATaille counts the prefix, so 68 leaves 64 bytes, or 32 UTF-16 units written low byte first.
  // The rest stays zero.
  auto tampon = [](std::u16string_view ATexte, std::size_t ATaille) {
    TBytes clair(ATaille - 4, 0);
    for (std::size_t i = 0; i < ATexte.size(); ++i)
    {
      clair[2 * i] = static_cast<std::uint8_t>(ATexte[i]);
      clair[2 * i + 1] = static_cast<std::uint8_t>(ATexte[i] >> 8);
    }
    return ChiffrerBrut(clair, 0xCAFEBABE);
  };
  // Fills all 32 units, so no zero marks the end of the text.
  const std::u16string plein(32, u'x');
  TBytes t = tampon(plein, 68);
  EXPECT_EQ(DechiffrerAncienFormat(t.data(), t.size()), std::string(32, 'x'));
  t = tampon(u"Zoé", 68);
  EXPECT_EQ(DechiffrerAncienFormat(t.data(), t.size()), "Zoé");
  t = tampon(u"mdp", 28);
  EXPECT_EQ(DechiffrerAncienFormat(t.data(), t.size()), "mdp");
}

TEST(NombreAleatoire, GrainesReglables)
{
  const TBytes chiffre = ChiffrerChaine("secret");
  const TypeGrainesGenerateur defaut = GrainesGenerateurParDefaut();
  TypeGrainesGenerateur autres = defaut;
  autres.X0 ^= 0x1111;
  DefinirGrainesGenerateur(autres);
  std::string t;
  // Deciphering with wrong seeds might pass the padding check by chance, so the text is compared
  // too.
  const bool lu = TenterDechiffrerChaine(chiffre, t) && t == "secret";
  // Restored before the checks, since the last one and later tests need the default seeds.
  DefinirGrainesGenerateur(defaut);
  EXPECT_FALSE(lu);
  EXPECT_EQ(DechiffrerChaine(chiffre), "secret");
}
}  // namespace chiffrement_kovalin_test

/*
 * Exercises conversion, text, comparison, random-string, bit-set, date and name-formatting helpers
 * against literal expected values. Each TEST stands alone, with no fixture or shared state, and
 * most loop over a local table whose input is streamed into the failure message. Refusals are
 * checked by exception type and often by exact French message, so rewording a message breaks a
 * test. The random-string and tick-count checks have no fixed output, so they assert properties or
 * a tolerance instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/core/Chaines.h"
#include "framework/core/CustomCodage.h"
#include "framework/core/Dates.h"
#include "framework/core/Domaine.h"
#include "framework/core/Exceptions.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/core/NomPrenom.h"

TEST(MethodesMathematique, Crc32EtSaForme)
{
  // Initiale is the CRC of the bytes already processed, so 0 starts afresh and an empty text
  // returns 0. CBF43926 is the well-known CRC-32 check value for "123456789".
  struct Cas
  {
    const char* Texte;
    std::uint32_t Initiale;
    std::uint32_t Attendu;
  } cas[] = {
      {"abc", 0, 0x352441C2u},
      {"", 0, 0},
      {"123456789", 0, 0xCBF43926u},
  };
  for (const auto& c : cas)
    EXPECT_EQ(TMethodesMathematique::Crc32(c.Texte, std::strlen(c.Texte), c.Initiale), c.Attendu) << c.Texte;
  // "ab" continued with "c" gives the CRC of "abc".
  EXPECT_EQ(TMethodesMathematique::Crc32("c", 1, TMethodesMathematique::Crc32("ab", 2, 0)), 0x352441C2u);
  const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(TMethodesMathematique::Crc32(abc, 0), 0x352441C2u);
  EXPECT_EQ(TMethodesMathematique::Crc32_Old(""), 0u);
  // Over UTF-16LE bytes from FFFFFFFF, complemented: the un-inverted register.
  const std::uint8_t u16[] = {'a', 0};
  EXPECT_EQ(TMethodesMathematique::Crc32_Old("a"), ~TMethodesMathematique::Crc32(u16, 2, 0xFFFFFFFFu));
}

TEST(Hexa, AllerRetourEtRefus)
{
  const std::uint8_t o[] = {0x0A, 0xFF, 0x00, 0x7E};
  EXPECT_EQ(OctetsEnHexa(o, 4), "0AFF007E");
  // N is the number of bytes wanted, so the text must hold exactly 2*N digits: "0AFF00" is refused
  // for N = 2 just as "0AF" is. Only uppercase hex digits pass.
  struct Cas
  {
    const char* Texte;
    std::size_t N;
    bool Accepte;
  } cas[] = {{"0AFF", 2, true}, {"0aff", 2, false}, {"0AF", 2, false}, {"", 0, true}, {"0G", 1, false}, {"0AFF00", 2, false}};
  for (const auto& c : cas)
  {
    std::uint8_t b[4] = {};
    EXPECT_EQ(EssayerHexaEnOctets(c.Texte, b, c.N), c.Accepte) << c.Texte;
  }
  std::uint8_t b[2];
  HexaEnOctets("0AFF", b, 2);
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[1], 0xFF);
  // Unlike EssayerHexaEnOctets, which reports a refusal by returning false, this variant throws.
  try
  {
    HexaEnOctets("0aff", b, 2);
    FAIL();
  }
  catch (const EConvertError& e)
  {
    EXPECT_EQ(e.Message(), "Valeur héxadécimale incorrecte");
  }
}

TEST(Chaines, EchappementRechercheNormalisationEtDecoupe)
{
  // The separator ends every element instead of standing between them: "a;b" becomes "a!;b;" and
  // "c!" becomes "c!!;". That is what lets an empty list ("") differ from a list holding one empty
  // string (";").
  EXPECT_EQ(JoindreAvecEchappement({"a;b", "c!"}, ';', '!'), "a!;b;c!!;");
  EXPECT_EQ(SeparerAvecEchappement("a!;b;c!!;", ';', '!'), (std::vector<std::string>{"a;b", "c!"}));
  EXPECT_EQ(JoindreAvecEchappement({}, ';', '!'), "");
  EXPECT_EQ(JoindreAvecEchappement({""}, ';', '!'), ";");
  // "a;b" lacks the closing separator after b, and "a!" stops on an escape with nothing to
  // protect. Both count as truncated input.
  for (const char* tronque : {"a;b", "a!"})
  {
    try
    {
      SeparerAvecEchappement(tronque, ';', '!');
      ADD_FAILURE() << tronque;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Chaîne de caractères tronquée") << tronque;
    }
  }
  // Positions start at 1, and the optional last argument limits the search to the first
  // characters: within "axb" the last x is at 2.
  EXPECT_EQ(DernierePositionCaractere(U'x', "axbx"), 4);
  EXPECT_EQ(DernierePositionCaractere(U'x', "axbx", 3), 2);
  // Positions count characters, not UTF-8 bytes: the second é starts at byte 3 but is reported as
  // 2.
  EXPECT_EQ(DernierePositionCaractere(U'é', "ééa"), 2);
  EXPECT_FALSE(ContientCaractere(U'z', "axbx"));
  EXPECT_EQ(NormaliserChaine("Élève", OPTION_IGNORER_CASSE | OPTION_IGNORER_ACCENTS, false), "eleve");
  EXPECT_EQ(NormaliserChaine("Élève", 0, true), "Élève");
  // The bytes are UTF-8 for dotless ı and dotted İ, which become plain i and I.
  EXPECT_EQ(NormaliserITurcs("\xC4\xB1\xC4\xB0x"), "iIx");
  // The default target is CR LF, and an existing CR LF pair counts as one line end, so it is not
  // doubled.
  EXPECT_EQ(NormaliserFinsDeLigne("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(NormaliserFinsDeLigne("a\rb\nc\r\nd", sflLF), "a\nb\nc\nd");

  struct Cas
  {
    const char* Texte;
    const char* Separateur;
    const char* Avant;
    const char* Reste;
  } cas[] = {{"a--b--c", "--", "a", "b--c"}, {"abc", "--", "abc", ""}, {"abc", "", "abc", "abc"}, {"--x", "--", "", "x"}};
  // DecodeTexte returns the text before the first separator and cuts its argument down to what
  // follows, hence the modifiable copy. With no separator found the remainder is empty. With an
  // empty separator the argument stays whole, so a loop waiting for it to empty would not end.
  for (const auto& c : cas)
  {
    std::string t = c.Texte;
    EXPECT_EQ(TMethodesConversionChaine::DecodeTexte(t, c.Separateur), c.Avant) << c.Texte;
    EXPECT_EQ(t, c.Reste) << c.Texte;
  }
}

TEST(Chaines, ComparaisonsChaineesEtNaN)
{
  // The comparers return true when the values differ and put the order in r, so r is read only
  // after a true result.
  std::int32_t r;
  EXPECT_FALSE(ComparerEntier(3, 3, r));
  EXPECT_TRUE(ComparerCardinal(1, 4000000000u, r));
  EXPECT_EQ(r, -1);
  // r receives the difference itself, 10 - 3 = 7, not just its sign.
  EXPECT_TRUE(ComparerDifferenceOctets(10, 3, r));
  EXPECT_EQ(r, 7);
  const std::uint8_t a[] = {1, 0x80}, b[] = {1, 0x7F};
  EXPECT_TRUE(ComparerMemoire(a, b, 2, r));
  EXPECT_EQ(r, 1) << "bytes compare unsigned";
  // A NaN on either side gives 1, so swapping the operands does not flip the sign.
  EXPECT_TRUE(ComparerDouble(NAN, 1.0, r));
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(ComparerDouble(1.0, NAN, r));
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(ComparerChainesSansCasse("abc", "ABC", r));
  EXPECT_TRUE(ComparerChaines("abc", "ABC", r));
  EXPECT_EQ(ComparerChainesSansCasseNiAccents("Élève", "eleve"), 0);
}

TEST(CustomCodage, ChainesAleatoiresAvecClassesObligatoires)
{
  const TypesPwdChar toutes{tcNum, tcLet, tcMin, tcMaj, tcSpe};
  // The output is random, so the draw is repeated to give a missing class or a forbidden
  // look-alike character a chance to show up.
  for (int essai = 0; essai < 50; ++essai)
  {
    const std::string s = TCustomCodage::GetRandomString(15, true, toutes, TypesPwdChar{tcNum, tcMin, tcMaj, tcSpe});
    ASSERT_EQ(s.size(), 15u) << s;
    auto contient = [&](TypePwdChar c) { return s.find_first_of(AlphabetPwdChar(c)) != std::string::npos; };
    EXPECT_TRUE(contient(tcNum) && contient(tcMin) && contient(tcMaj) && contient(tcSpe)) << s;
    EXPECT_EQ(s.find_first_of("01ilo"), std::string::npos) << s;
  }
  // Without repetition the pool runs out: 8 digits at most.
  EXPECT_EQ(TCustomCodage::GetRandomString(20, true, TypesPwdChar{tcNum}, TypesPwdChar{}).size(), 8u);
  // A quota of one special character.
  const std::string q = TCustomCodage::GetRandomString(30, false, TypesPwdChar{tcNum, tcSpe}, TypesPwdChar{tcNum},
                                                       TypeOccurences{-1, -1, -1, -1, 1});
  EXPECT_LE(std::count_if(q.begin(), q.end(), [](char c) { return std::strchr("&$*%!?#@+=", c) != nullptr; }), 1) << q;
}

TEST(Domaine, TexteComparaison)
{
  TypeDomaine d;
  for (int c : {1, 2, 3, 7}) d.Inclure(c);
  EXPECT_EQ(d.ToString(), "[1..3,7]");
  EXPECT_EQ(TypeDomaine{}.ToString(), "[]");
  TypeDomaine e;
  e.Inclure(62);
  // An out-of-range value is dropped without an error, and 62 is still accepted.
  e.Inclure(63);  // outside the range
  EXPECT_EQ(e.ToString(), "[62]");
  EXPECT_EQ(TComparerDomaine::ComparerDomaines(&d, &e), -1);
  EXPECT_EQ(TStringReprDomaine::Instance()->ToStringRepr(&d), "[1..3,7]");
}

TEST(Dates, Iso8601EtConversions)
{
  // Ms counts milliseconds from 1601-01-01 UTC; 11644473600000 is the distance from there to
  // 1970-01-01. The last row covers the leap day of a century year divisible by 400.
  struct Cas
  {
    std::int64_t Ms;
    const char* Iso;
  } cas[] = {
      {0, "1601-01-01T00:00:00.000Z"},
      {11644473600000LL, "1970-01-01T00:00:00.000Z"},
      {11644473600000LL + 1709647629123LL, "2024-03-05T14:07:09.123Z"},
      {11644473600000LL + 951782400000LL, "2000-02-29T00:00:00.000Z"},
  };
  for (const auto& c : cas) EXPECT_EQ(MillisecondesEnIso8601(c.Ms), c.Iso) << c.Ms;
  EXPECT_THROW(MillisecondesEnIso8601(-1), EOSError);
  EXPECT_EQ(MillisecondesVersSystemTime(0).JourSemaine, 1) << "1601-01-01 was a Monday";
  // Date values count days from 1899-12-30, which is 109205 days after 1601-01-01. The fraction
  // runs forward even below zero, so -109204.5 is noon on 1601-01-01.
  EXPECT_EQ(MillisecondesUtcVersDateTime(0, true), -109205.0);
  EXPECT_EQ(DateTimeVersMillisecondesUtc(-109205.0 + 0.5, true), MillisecondesParJour / 2);
  const std::int64_t ms = 11644473600000LL + 1709647629123LL;
  // Near day 45356 a double resolves less than a microsecond, so the milliseconds can survive the
  // round trip exactly.
  EXPECT_EQ(DateTimeVersMillisecondesUtc(MillisecondesUtcVersDateTime(ms, false), false), ms);
  // The bytes are least significant first: 0x2710 is 10000.
  const std::uint8_t ft[8] = {0x10, 0x27, 0, 0, 0, 0, 0, 0};  // 10000 units of 100 ns
  EXPECT_EQ(FileTimeEnMillisecondes(ft), 1);
  // Zero and negative delays give -1, and larger values keep their low 32 bits, so 0x100000005
  // becomes 5. The first element spells out the pair type so that the bare braces after it can
  // convert.
  for (auto [ms, attendu] : {std::pair<std::int64_t, std::int32_t>{0, -1}, {-5, -1}, {1500, 1500}, {0x100000005LL, 5}})
    EXPECT_EQ(DelaiAttente(ms), attendu) << ms;
  const std::int64_t t = TickCountActuel();
  EXPECT_NEAR(static_cast<double>(UtcVersTickCount(TickCountVersUtc(t))), static_cast<double>(t), 50.0);
}

TEST(Dates, MasquesSelonLeFormatCourt)
{
  // Day and month become 90 and the year 0000, in the order of the format, with the separator
  // escaped by one backslash once C++ has read the literal. "M/d/yyyy" is widened to two-digit
  // fields.
  struct Cas
  {
    const char* Format;
    char Sep;
    const char* F;
    const char* Masque;
    const char* Vide;
  } cas[] = {
      {"dd/MM/yyyy", '/', "dd/mm/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
      {"yyyy-MM-dd", '-', "yyyy-mm-dd", "!0000\\-90\\-90;1;0", "0000-00-00"},
      {"M/d/yyyy", '/', "mm/dd/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
  };
  for (const auto& c : cas)
  {
    std::string f, m, v;
    CalculerMasquesDate(c.Format, c.Sep, f, m, v);
    EXPECT_EQ(f, c.F) << c.Format;
    EXPECT_EQ(m, c.Masque) << c.Format;
    EXPECT_EQ(v, c.Vide) << c.Format;
  }
}

TEST(NomPrenom, Modes)
{
  // Index 1 counts from zero, so mode 21 gives "Paul", while mode 12 still takes its initial from
  // "Jean".
  const std::vector<std::string> jp{"Jean", "Paul"};
  struct Cas
  {
    int Mode;
    const char* Usuel;
    const char* Civilite;
    const char* Attendu;
  } cas[] = {
      {0, "", "", "MARTIN"},          {12, "", "", "J. MARTIN"},      {25, "", "", "MARTIN Jean Paul"},
      {21, "", "", "Paul"},           {22, "", "", ""},               {17, "Jeannot", "", "Jeannot MARTIN"},
      {11, "Jeannot", "", "J."},      {4, "", "M.", "M. MARTIN Jean"}, {1, "", "", "MARTIN"},
      {27, "", "", ""},               {24, "", "", "Jean Paul"},      {7, "", "", "MARTIN J."},
      {23, "Jeannot", "", "Jeannot"}, {26, "", "Mme", "Mme MARTIN Jean Paul"},
  };
  for (const auto& c : cas) EXPECT_EQ(FormaterNomPrenom("MARTIN", jp, 1, c.Usuel, c.Civilite, c.Mode), c.Attendu) << c.Mode;
  // With no first name and index -1, mode 16 leaves no stray space around the surname.
  EXPECT_EQ(FormaterNomPrenom("MARTIN", {}, -1, "", "", 16), "MARTIN");
  EXPECT_EQ(FormaterNomPrenom("MARTIN", {}, -1, "", "", 10), "");
  // The initial is a whole character in uppercase, although é takes two bytes in UTF-8.
  EXPECT_EQ(FormaterNomPrenom("MARTIN", {"élodie"}, 0, "", "", 10), "É.");
}

TEST(Iso8601, LectureDesTextesUtc)
{
  const std::int64_t ms = TexteIso8601EnMillisecondes("2024-03-12T08:30:00.250Z");
  EXPECT_EQ(MillisecondesEnIso8601(ms), "2024-03-12T08:30:00.250Z");
  // 2024-03-12 is 154,098 days after 1601-01-01 (from the Unix epoch: 19,794 days).
  EXPECT_EQ(ms, (19794LL * 86400 + 8 * 3600 + 30 * 60) * 1000 + 250 + 11644473600000LL);
  EXPECT_EQ(TexteIso8601EnMillisecondes("2024-03-12T08:30:00.251Z"), ms + 1);
  EXPECT_EQ(TexteIso8601EnMillisecondes("1601-01-01T00:00:00.000Z"), 0);
  EXPECT_EQ(TexteIso8601EnMillisecondes("2024-02-29T23:59:59.999Z"),
            TexteIso8601EnMillisecondes("2024-03-01T00:00:00.000Z") - 1);

  // Text that does not have the exact shape, with milliseconds and a final Z, raises EConvertError
  // quoting the input.
  for (const char* forme : {"2024-03-12T08:30:00Z", "2024-03-12 08:30:00.250Z", "2024-03-12T08:30:00.250",
                            "2024-03-12T08:30:00.250Z ", ""})
  {
    try
    {
      TexteIso8601EnMillisecondes(forme);
      ADD_FAILURE() << forme;
    }
    catch (const EConvertError& e)
    {
      EXPECT_EQ(e.Message(), std::string("'") + forme + "' ne correspond pas à une date et une heure correctes");
    }
  }
  EXPECT_THROW(TexteIso8601EnMillisecondes("2024-0x-12T08:30:00.250Z"), EConvertError);
  // These have the right shape but name an impossible date or time, or one before 1601, so they
  // raise EOSError instead.
  for (const char* impossible : {"2024-13-12T08:30:00.250Z", "2024-04-31T08:30:00.250Z", "2023-02-29T08:30:00.250Z",
                                 "2024-00-12T08:30:00.250Z", "2024-03-12T24:00:00.000Z", "1600-12-31T00:00:00.000Z"})
  {
    try
    {
      TexteIso8601EnMillisecondes(impossible);
      ADD_FAILURE() << impossible;
    }
    catch (const EOSError& e)
    {
      EXPECT_NE(e.Message().find("SystemTimeToFileTime"), std::string::npos) << e.Message();
      // rfind from position 0 can match only at the start, which makes this a prefix test that
      // leaves the error code open.
      EXPECT_EQ(e.Message().rfind("Erreur interne (SystemTimeToFileTime, 0x", 0), 0u) << e.Message();
    }
  }
}

TEST(Iso8601, AllerRetourEtTickCount)
{
  for (std::int64_t ms : {0LL, 1LL, 13350000000000LL, 13350000000999LL, 30000000000000LL})
    EXPECT_EQ(TexteIso8601EnMillisecondes(MillisecondesEnIso8601(ms)), ms) << ms;
  const std::int64_t tick = TexteIso8601EnTickCount(MillisecondesEnIso8601(MaintenantUtcMillisecondes()));
  // The clock is read again after the conversion, so a few milliseconds of drift are allowed.
  EXPECT_LE(std::llabs(tick - TickCountActuel()), 5);
}

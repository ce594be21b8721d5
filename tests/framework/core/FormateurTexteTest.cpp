/*
 * Checks how values become text and come back, first piece by piece and then with the indented
 * layout. TFormateurPieces removes the layout from the common text formatter, so what reaches the
 * memory stream is the bare pieces, and what is read comes from a list filled by the test. The
 * date tests change the time zone of the whole process and clear it at the end. The last tests use
 * TFormateurTexte itself, including an object whose writing throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Resultat.h"

namespace
{
// The text pieces without layout, and a source of pieces for reading.
class TFormateurPieces : public TCustomFormateurTexte
{
  KV_CLASSE(TFormateurPieces, TCustomFormateurTexte)
  TFormateurPieces(TStream* AFlux, std::string AEntete)
      : TCustomFormateurTexte(TEncoding::UTF8(), AFlux, false, std::move(AEntete))
  {
  }
  void WriteBeginElement(std::string_view) override {}
  void ReadBeginElement(std::string_view) override {}
  void WriteEndElement() override {}
  void ReadEndElement() override {}
  // Each call hands out the next piece, so a test must supply at least as many pieces as it reads;
  // only an empty list yields an empty string.
  std::string ReadTexte() override { return FPieces.empty() ? std::string() : FPieces[FIndice++]; }

  std::vector<std::string> FPieces;
  std::size_t FIndice = 0;
};
KV_CLASSE_IMPL(TFormateurPieces)

std::string Contenu(TMemoryStream& AFlux) { return std::string(AFlux.Octets().begin(), AFlux.Octets().end()); }

// Runs one write on a fresh stream with no header. The content is taken while the formatter still
// exists, so a piece must have reached the stream by the time its write returns.
std::string Ecrit(void (*AEcrire)(IFormatter&))
{
  TMemoryStream flux;
  TPossede<TFormateurPieces> f(Nouveau<TFormateurPieces>(&flux, ""));
  AEcrire(*f);
  return Contenu(flux);
}

TEST(CustomFormateurTexte, PiecesEcrites)
{
  // Reals are written with up to 15 significant digits and a point: 0.1f, widened to double, shows
  // its rounding error as 0.100000001490116. 123456789012345 has exactly 15 digits and stays
  // plain, while 1e20 takes an exponent. A date within 1e-13 of zero is written as a bare 0.
  struct Cas
  {
    const char* nom;
    void (*ecrire)(IFormatter&);
    const char* attendu;
  } cas[] = {
      {"vrai", [](IFormatter& f) { f.WriteBoolean(true); }, "true"},
      {"faux", [](IFormatter& f) { f.WriteBoolean(false); }, "false"},
      {"shortint", [](IFormatter& f) { f.WriteShortInt(-128); }, "-128"},
      {"int64", [](IFormatter& f) { f.WriteInt64(INT64_MIN); }, "-9223372036854775808"},
      {"uint64", [](IFormatter& f) { f.WriteUInt64(UINT64_MAX); }, "18446744073709551615"},
      {"single 0.1", [](IFormatter& f) { f.WriteSingle(0.1f); }, "0.100000001490116"},
      {"double", [](IFormatter& f) { f.WriteDouble(1.5); }, "1.5"},
      {"double grand", [](IFormatter& f) { f.WriteDouble(1e20); }, "1E20"},
      {"double petit", [](IFormatter& f) { f.WriteDouble(-1.5e-7); }, "-1.5E-7"},
      {"double entier", [](IFormatter& f) { f.WriteDouble(123456789012345.0); }, "123456789012345"},
      {"double 0.0001", [](IFormatter& f) { f.WriteDouble(0.0001); }, "0.0001"},
      {"date quasi nulle", [](IFormatter& f) { f.WriteDateTime(1e-13); }, "0"},
      {"char", [](IFormatter& f) { f.WriteChar(u'é'); }, "é"},
      {"chaine vide", [](IFormatter& f) { f.WriteString(""); }, ""},
      {"guid", [](IFormatter& f) { f.WriteGUID(TGUID::Parse("{4cba2f67-38af-48bc-ba80-7499d9f4c46d}")); },
       "{4CBA2F67-38AF-48BC-BA80-7499D9F4C46D}"},
      {"octets", [](IFormatter& f) { const std::uint8_t o[] = {'a', 'b', 'c', 'd'}; f.WriteBytes(o); }, "YWJjZA=="},
  };
  for (const Cas& c : cas) EXPECT_EQ(Ecrit(c.ecrire), c.attendu) << c.nom;
}

TEST(CustomFormateurTexte, Base64EnLignesDe76)
{
  // 100 bytes make 33 full groups of three and one partial group, so 34 * 4 = 136 characters. One
  // CRLF follows the 76th, and the 60 left end without a line break.
  TBytes o(100, 0xFF);
  std::string t = EncoderBase64(o);
  ASSERT_EQ(t.size(), 136u + 2u);
  EXPECT_EQ(t.substr(76, 2), "\r\n");
  TBytes relu;
  ASSERT_TRUE(DecoderBase64(t, relu));
  EXPECT_EQ(relu, o);
  // A character outside the alphabet is refused, and so is a lone character, whose six bits cannot
  // make a byte.
  EXPECT_FALSE(DecoderBase64("YW*j", relu));
  EXPECT_FALSE(DecoderBase64("Y", relu));
}

TEST(CustomFormateurTexte, EnteteSeulementEnDebutDeFlux)
{
  TMemoryStream flux;
  {
    TPossede<TFormateurPieces> f(Nouveau<TFormateurPieces>(&flux, "#entete#"));
    // An empty string produces no bytes, so the header still waits for the first real piece.
    f->WriteString("");
    EXPECT_EQ(flux.GetSize(), 0);
    f->WriteInteger(1);
    f->WriteInteger(2);
  }
  EXPECT_EQ(Contenu(flux), "#entete#12");
  // The stream already holds text, so a second formatter given the same header adds its piece
  // without writing the header again.
  TPossede<TFormateurPieces> suite(Nouveau<TFormateurPieces>(&flux, "#entete#"));
  flux.Seek(0, soEnd);
  suite->WriteInteger(3);
  EXPECT_EQ(Contenu(flux), "#entete#123");
}

TEST(CustomFormateurTexte, Relecture)
{
  TMemoryStream flux;
  TPossede<TFormateurPieces> f(Nouveau<TFormateurPieces>(&flux, ""));
  TFormateurPieces* brut = f.get();
  // The pieces are consumed in order, one per read below, so the list and the calls must be
  // changed together. YWJj appears twice, once for ReadBytes and once for ReadRaw.
  brut->FPieces = {"true", "-5", "300", "255", "4294967295", "1.5", "é", "{4CBA2F67-38AF-48BC-BA80-7499D9F4C46D}",
                   "YWJj", "YWJj", "0", "2024-05-01T10:20:30.250Z"};
  EXPECT_TRUE(f->ReadBoolean());
  EXPECT_EQ(f->ReadShortInt(), -5);
  EXPECT_EQ(f->ReadSmallInt(), 300);
  EXPECT_EQ(f->ReadByte(), 255);
  EXPECT_EQ(f->ReadCardinal(), 4294967295u);
  EXPECT_EQ(f->ReadDouble(), 1.5);
  EXPECT_EQ(f->ReadChar(), u'é');
  EXPECT_EQ(f->ReadGUID(), TGUID::Parse("{4CBA2F67-38AF-48BC-BA80-7499D9F4C46D}"));
  EXPECT_EQ(f->ReadBytes(), (TBytes{'a', 'b', 'c'}));
  char raw[3];
  f->ReadRaw(raw, 3);
  EXPECT_EQ(std::string(raw, 3), "abc");
  EXPECT_EQ(f->ReadDateTime(), 0);
  TDateTime d = f->ReadDateTime();
  // Only the year is compared, since the text is given in the local zone of the machine and the
  // day or hour may shift.
  EXPECT_EQ(DateHeureEnIso8601(d).substr(0, 4), "2024");

  // A number that parses but does not fit, such as 128 in a signed byte, reports an overflow,
  // while -1 for an unsigned type is rejected as bad text. ReadRaw wants the exact length: YWJj
  // decodes to 3 bytes and 2 are asked for.
  struct Erreur
  {
    const char* piece;
    void (*lire)(IFormatter&);
    const char* message;
  } erreurs[] = {
      {"True", [](IFormatter& x) { x.ReadBoolean(); }, "'True' n'est pas une valeur booléenne"},
      {"12a", [](IFormatter& x) { x.ReadInteger(); }, "'12a' n'est pas une valeur entière correcte"},
      {"128", [](IFormatter& x) { x.ReadShortInt(); }, "Débordement d'entier"},
      {"-1", [](IFormatter& x) { x.ReadCardinal(); }, "'-1' n'est pas une valeur entière correcte"},
      {"256", [](IFormatter& x) { x.ReadByte(); }, "Débordement d'entier"},
      {"ab", [](IFormatter& x) { x.ReadChar(); }, "L'expression \"ab\" n'a pas le nombre de caractères attendu."},
      {"YWJj", [](IFormatter& x) { char r[2]; x.ReadRaw(r, 2); }, "Erreur de lecture du flux"},
  };
  for (const Erreur& e : erreurs)
  {
    brut->FPieces = {e.piece};
    // The index must go back to zero because each case replaces the list with a single piece.
    brut->FIndice = 0;
    try
    {
      e.lire(*f);
      ADD_FAILURE() << e.piece;
    }
    catch (const Exception& x)
    {
      EXPECT_EQ(x.Message(), e.message) << e.piece;
    }
  }
}

TEST(CustomFormateurTexte, DatesIso8601AllerRetour)
{
  // In these POSIX strings the sign is reversed: CET-1 is one hour ahead of UTC and EST5 five
  // hours behind. The rest gives the daylight saving rules.
  for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"})
  {
    setenv("TZ", tz, 1);
    // The C library takes up a changed TZ only after tzset, so the two calls go together.
    tzset();
    for (TDateTime d : {45413.430902777775, 1.5, 45000.0, 36526.999988425923})
    {
      std::string t = DateHeureEnIso8601(d);
      TDateTime relu;
      ASSERT_TRUE(Iso8601EnDateHeure(t, relu)) << tz << " " << t;
      // Dates count in days, so 1e-8 is about 0.86 ms, in line with a text that stops at
      // milliseconds.
      EXPECT_NEAR(relu, d, 1e-8) << tz << " " << t;
    }
  }
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(DateHeureEnIso8601(45413.5), "2024-05-01T12:00:00.000Z");
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(DateHeureEnIso8601(45413.5), "2024-05-01T12:00:00.000+02:00");
  TDateTime d;
  // A time given in UTC is converted to the local zone when read: 10:00Z comes back as 12:00+02:00
  // in summer.
  ASSERT_TRUE(Iso8601EnDateHeure("2024-05-01T10:00:00Z", d));
  EXPECT_EQ(DateHeureEnIso8601(d), "2024-05-01T12:00:00.000+02:00");
  EXPECT_FALSE(Iso8601EnDateHeure("2024-13-01T10:00:00Z", d));
  EXPECT_FALSE(Iso8601EnDateHeure("hier", d));
  unsetenv("TZ");
  tzset();
}

TEST(FormateurTexte, LignesIndentees)
{
  TMemoryStream flux;
  {
    TPossede<TFormateurTexte> f(Nouveau<TFormateurTexte>(TEncoding::UTF8(), &flux, false, "", "  "));
    TRef<IInterface> e(static_cast<IErreur*>(Nouveau<TErreur>(std::string("x"))));
    f->WriteInterface(e.get(), TFSPourTrace::Classe());
    // With this layout even an empty string takes a line, which gives the blank line at the end of
    // the expected text.
    f->WriteString("");
  }
  EXPECT_EQ(Contenu(flux), "Objet\r\n  NomMetaInfo\r\n    TERREUR\r\n  0\r\n  x\r\n\r\n");
}

// An object whose writing fails halfway.
class TObjetDefaillant : public TObjetSerialisable
{
  KV_CLASSE(TObjetDefaillant, TObjetSerialisable)
  TObjetDefaillant() : TObjetSerialisable(TArgCompte{true}) {}
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation) override
  {
    // One value goes out before the throw, so the failure comes while the object's element is open
    // and indented.
    AFormateur->WriteInteger(1);
    throw Exception("échec");
  }
};
KV_CLASSE_IMPL_COMPLET(TObjetDefaillant, nullptr, &TObjetSerialisable::DeclarerMetaInfo)

TEST(FormateurTexte, IndentationRetablieApresEchec)
{
  TMemoryStream flux;
  TPossede<TFormateurTexte> f(Nouveau<TFormateurTexte>(TEncoding::UTF8(), &flux, false, "", "\t"));
  TRef<IFSTout> o = NouveauRef<TObjetDefaillant>();
  EXPECT_THROW(f->WriteInterface(o.get(), TFSTout::Classe()), Exception);
  // The text written next must start at the left margin, which shows that the levels opened for
  // the failed object were closed as the exception passed.
  f->WriteString("apres");
  EXPECT_EQ(Contenu(flux), "Objet\r\n\tNomMetaInfo\r\n\t\tTOBJETDEFAILLANT\r\n\t1\r\napres\r\n");
}
}  // namespace

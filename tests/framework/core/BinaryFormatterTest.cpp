/*
 * Pins down the binary form that TBinaryFormatter writes and how it reads that form back.
 * EncoderBinaire runs a writing lambda and returns its bytes, DecoderBinaire runs a reading lambda
 * over given bytes, and Octets and Hexa convert between bytes and spaced hexadecimal text. The
 * first tests compare exact bytes and round trips, for plain values and for values described by
 * type information. Others cover reading into kept buffers or in place, and the last ones feed
 * truncated, oversized, deeply nested or randomly altered data and expect exceptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "OutilsSerialisation.h"
#include "framework/core/Encodage.h"
#include "framework/core/Resultat.h"
#include "tests/framework/core/FluxSansMemoire.h"

namespace
{
// The ordinals run from 0 to 2, so 3 is the first one that a strict read refuses.
KV_ENUM(TypeTroisValeurs, std::uint8_t, TV_Un, TV_Deux, TV_Trois)
KV_ENUM(TypeDixValeurs, std::uint8_t, DV_0, DV_1, DV_2, DV_3, DV_4, DV_5, DV_6, DV_7, DV_8, DV_9)

struct TypeEnregistrement
{
  std::int32_t A;
};
// Gives the record type information, so that the refusal to write it can name its kind, tkRecord.
KV_RECORD(TypeEnregistrement, KV_CHAMP(TypeEnregistrement, A))

// A sub-range 10..20 and a set over it, as a compiler would describe them.
const TTypeInfo s_intervalle{.Kind = tkInteger, .Nom = "TypeIntervalle", .Taille = 1, .OrdType = otUByte,
                             .MinValue = 10, .MaxValue = 20};
PTypeInfo Intervalle() { return &s_intervalle; }
// A set stores whole bytes: elements 10 to 20 fall in the bytes for 8 to 15 and 16 to 23, hence a
// size of 2.
const TTypeInfo s_ensembleIntervalle{.Kind = tkSet, .Nom = "TypeEnsembleIntervalle", .Taille = 2,
                                     .Composant = &Intervalle};
}  // namespace

// One value to write and the bytes expected for it, in the spaced hexadecimal text that Hexa
// produces.
struct CasOctets
{
  const char* Nom;
  std::function<void(TBinaryFormatter&)> Ecrire;
  const char* Attendu;
};

// The byte forms other programs rely on, checked to the byte.
TEST(BinaryFormatter, ByteVectors)
{
  // Kept outside the table because two cases use it: alone, and carried by an EResultat.
  TRef<IResultat> erreurX = NouveauRef<TErreur>("x");
  const char* kErreurX = "07 00 00 00 54 45 52 52 45 55 52 00 00 00 00 01 00 00 00 78";
  // Counts take four bytes, lowest byte first, and count bytes rather than characters: "é" is
  // announced as 2. The same value can have two forms, since true takes one byte through
  // WriteBoolean but four through its type information, where it is written as an enumeration. In
  // a set, element n is bit n % 8 of byte n / 8, so {0,9} gives 01 02.
  const CasOctets cas[] = {
      {"string abc", [](auto& f) { f.WriteString("abc"); }, "03 00 00 00 61 62 63"},
      {"empty string", [](auto& f) { f.WriteString(""); }, "00 00 00 00"},
      {"string é", [](auto& f) { f.WriteString("é"); }, "02 00 00 00 C3 A9"},
      {"char é", [](auto& f) { f.WriteChar(u'é'); }, "E9 00"},
      {"nil object", [](auto& f) { f.WriteInterface(nullptr, TFSTout::Classe()); }, "03 00 00 00 4E 49 4C"},
      {"nil class", [](auto& f) { f.WriteClass(nullptr); }, "03 00 00 00 4E 49 4C"},
      {"TErreur x", [&](auto& f) { f.WriteInterface(erreurX.get(), TFSTout::Classe()); }, kErreurX},
      {"TResultat",
       [](auto& f) { f.WriteInterface(NouveauRef<TResultat>().get(), TFSTout::Classe()); },
       "09 00 00 00 54 52 45 53 55 4C 54 41 54 00 00 00 00"},
      {"EExceptionRendueSerialisable m E",
       [](auto& f) {
         EExceptionRendueSerialisable e("m", "E");
         f.WriteObject(&e, TFSTout::Classe());
       },
       "1C 00 00 00 45 45 58 43 45 50 54 49 4F 4E 52 45 4E 44 55 45 53 45 52 49 41 4C 49 53 41 42 4C 45 "
       "01 00 00 00 6D 01 00 00 00 45"},
      {"EResultat carrying x",
       [&](auto& f) {
         // The exception writes its own message first, which it takes from the result, and then
         // the whole result in the form used above.
         EResultat e(erreurX);
         f.WriteObject(&e, TFSTout::Classe());
       },
       "09 00 00 00 45 52 45 53 55 4C 54 41 54 01 00 00 00 78 "
       "07 00 00 00 54 45 52 52 45 55 52 00 00 00 00 01 00 00 00 78"},
      {"GUID", [](auto& f) { f.WriteGUID(TGUID::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}")); },
       "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF"},
      {"boolean", [](auto& f) { f.WriteBoolean(true); }, "01"},
      {"integers",
       [](auto& f) {
         // Numbers are written lowest byte first and without padding, so 0x1234 gives 34 12
         // directly after the four bytes of -2.
         f.WriteInteger(-2);
         f.WriteWord(0x1234);
         f.WriteInt64(1);
       },
       "FE FF FF FF 34 12 01 00 00 00 00 00 00 00"},
      {"double 1.5", [](auto& f) { f.WriteDouble(1.5); }, "00 00 00 00 00 00 F8 3F"},
      {"bytes", [](auto& f) { f.WriteBytes(TBytes{1, 2}); }, "02 00 00 00 01 02"},
      {"cardinal array", [](auto& f) { f.WriteCardinalArray(std::vector<std::uint32_t>{0xFFFFFFFF}); },
       "01 00 00 00 FF FF FF FF"},
      {"enum by ordinal",
       [](auto& f) { f.GetMethodesParametrees()->Ecrire(TV_Trois); }, "02 00 00 00"},
      {"enum by name",
       [](auto& f) { f.GetMethodesParametrees()->Ecrire(TV_Trois, OPT_PAR_NOM); }, "08 00 00 00 54 56 5F 54 72 6F 69 73"},
      {"boolean by type", [](auto& f) { f.GetMethodesParametrees()->Ecrire(true); }, "01 00 00 00"},
      {"set {0,9}",
       [](auto& f) { f.GetMethodesParametrees()->Ecrire(TEnsemble<TypeDixValeurs>{DV_0, DV_9}); }, "01 02"},
      {"set by name",
       [](auto& f) { f.GetMethodesParametrees()->Ecrire(TEnsemble<TypeDixValeurs>{DV_9}, OPT_PAR_NOM); },
       "01 00 00 00 04 00 00 00 44 56 5F 39"},
      {"dynamic array",
       [](auto& f) { f.GetMethodesParametrees()->Ecrire(std::vector<std::int16_t>{1, -1}); },
       "02 00 00 00 01 00 FF FF"},
      {"uint64 by type", [](auto& f) { f.GetMethodesParametrees()->Ecrire(std::uint64_t{1}); },
       "01 00 00 00 00 00 00 00"},
  };
  for (const CasOctets& c : cas) EXPECT_EQ(Hexa(EncoderBinaire(c.Ecrire)), c.Attendu) << c.Nom;
}

TEST(BinaryFormatter, ScalarsRoundTrip)
{
  // The form carries no type tags, so the reads below have to follow the writes in the same order
  // and with the same types. 4000000000 and UINT64_MAX would come back negative if a signed type
  // slipped in.
  TBytes o = EncoderBinaire([](auto& f) {
    f.WriteShortInt(-5);
    f.WriteSmallInt(-300);
    f.WriteCardinal(4000000000u);
    f.WriteUInt64(UINT64_MAX);
    f.WriteSingle(2.5f);
    f.WriteDateTime(45000.25);
    f.WriteString("Élève ✓");
    f.WriteGUID(TGUID::Parse("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}"));
    f.WriteIntegerArray(std::vector<std::int32_t>{-1, 0, 7});
    f.WriteBoolean(false);
  });
  DecoderBinaire<int>(o, [](auto& f) {
    EXPECT_EQ(f.ReadShortInt(), -5);
    EXPECT_EQ(f.ReadSmallInt(), -300);
    EXPECT_EQ(f.ReadCardinal(), 4000000000u);
    EXPECT_EQ(f.ReadUInt64(), UINT64_MAX);
    EXPECT_EQ(f.ReadSingle(), 2.5f);
    EXPECT_EQ(f.ReadDateTime(), 45000.25);
    EXPECT_EQ(f.ReadString(), "Élève ✓");
    EXPECT_EQ(f.ReadGUID(), TGUID::Parse("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}"));
    EXPECT_EQ(f.ReadIntegerArray(), (std::vector<std::int32_t>{-1, 0, 7}));
    EXPECT_FALSE(f.ReadBoolean());
    // Nothing is left over, so together the reads consumed exactly what was written.
    EXPECT_EQ(f.GetStream()->Restant(), 0);
    return 0;
  });
  // A byte other than 0 reads as true here, whereas a boolean read by its type information refuses
  // a 2.
  EXPECT_TRUE(DecoderBinaire<bool>(Octets("07"), [](auto& f) { return f.ReadBoolean(); }));
}

TEST(BinaryFormatter, ValuesByTypeInformationReadBackWithTheirOptions)
{
  // One encoded value with its reading options and the outcome. When Erreur is set the read throws
  // before the value is compared, so Attendu has no effect in those rows.
  struct Cas
  {
    const char* Nom;
    const char* Octets;
    std::uint8_t Options;
    bool Erreur;
    TypeTroisValeurs Attendu;
  };
  const Cas cas[] = {
      {"ordinal", "01 00 00 00", 0, false, TV_Deux},
      {"ordinal out of range", "03 00 00 00", 0, true, TV_Un},
      {"ordinal out of range, lenient", "03 00 00 00", OPT_TOLERANT, false, TV_Un},
      {"name in capitals", "07 00 00 00 54 56 5F 44 45 55 58", OPT_PAR_NOM, false, TV_Deux},
      {"unknown name", "01 00 00 00 58", OPT_PAR_NOM, true, TV_Un},
      {"unknown name, lenient", "01 00 00 00 58", OPT_PAR_NOM | OPT_TOLERANT, false, TV_Un},
  };
  for (const Cas& c : cas)
  {
    // Starts from a value that no case expects, so a read that left the variable untouched would
    // be noticed. The lenient cases have to set it to the first value, TV_Un.
    TypeTroisValeurs v = TV_Trois;
    try
    {
      DecoderBinaire<int>(Octets(c.Octets), [&](auto& f) {
        f.GetMethodesParametrees()->Lire(&v, c.Options, TypeInfo<TypeTroisValeurs>());
        return 0;
      });
      EXPECT_FALSE(c.Erreur) << c.Nom;
      EXPECT_EQ(v, c.Attendu) << c.Nom;
    }
    catch (const ERangeError& e)
    {
      EXPECT_TRUE(c.Erreur) << c.Nom;
      EXPECT_EQ(e.Message(), "Erreur de lecture du flux") << c.Nom;
    }
  }

  // Booleans are an enumeration: a 2 is out of range, or False when lenient.
  EXPECT_THROW(DecoderBinaire<bool>(Octets("02 00 00 00"),
                                    [](auto& f) { return f.GetMethodesParametrees()->template Lire<bool>(); }),
               ERangeError);
  EXPECT_FALSE(DecoderBinaire<bool>(Octets("02 00 00 00"), [](auto& f) {
    return f.GetMethodesParametrees()->template Lire<bool>(OPT_TOLERANT);
  }));
  // By name, in any case.
  EXPECT_TRUE(DecoderBinaire<bool>(Octets("04 00 00 00 54 52 55 45"), [](auto& f) {
    return f.GetMethodesParametrees()->template Lire<bool>(OPT_PAR_NOM);
  }));

  // Sets: the byte that holds elements 9 and 10 of a 10-value set.
  EXPECT_THROW(DecoderBinaire<int>(Octets("01 06"),
                                   [](auto& f) {
                                     // 06 sets bits 1 and 2 of the second byte, which are elements
                                     // 8 + 1 = 9 and 8 + 2 = 10. The type ends at 9, so the strict
                                     // read refuses the whole set.
                                     f.GetMethodesParametrees()->template Lire<TEnsemble<TypeDixValeurs>>();
                                     return 0;
                                   }),
               ERangeError);
  auto ensemble = DecoderBinaire<TEnsemble<TypeDixValeurs>>(Octets("01 06"), [](auto& f) {
    // The lenient read drops the bit for 10 and keeps the valid elements.
    return f.GetMethodesParametrees()->template Lire<TEnsemble<TypeDixValeurs>>(OPT_TOLERANT);
  });
  // The extra parentheses stop the comma between the braces from splitting the macro's arguments.
  EXPECT_TRUE((ensemble == TEnsemble<TypeDixValeurs>{DV_0, DV_9}));
  auto parNom = DecoderBinaire<TEnsemble<TypeDixValeurs>>(
      EncoderBinaire([](auto& f) { f.GetMethodesParametrees()->Ecrire(TEnsemble<TypeDixValeurs>{DV_2, DV_8}, OPT_PAR_NOM); }),
      [](auto& f) { return f.GetMethodesParametrees()->template Lire<TEnsemble<TypeDixValeurs>>(OPT_PAR_NOM); });
  EXPECT_TRUE((parNom == TEnsemble<TypeDixValeurs>{DV_2, DV_8}));

  // Writing an ordinal outside the type raises with the writing message.
  try
  {
    EncoderBinaire([](auto& f) {
      auto v = static_cast<TypeTroisValeurs>(5);
      f.GetMethodesParametrees()->Ecrire(v);
    });
    FAIL();
  }
  catch (const ERangeError& e)
  {
    EXPECT_EQ(e.Message(), "Erreur d'écriture dans le flux");
  }

  // The empty string in the middle must keep its place, and the count of "é" is its two bytes.
  auto tableau = DecoderBinaire<std::vector<std::string>>(
      EncoderBinaire([](auto& f) { f.GetMethodesParametrees()->Ecrire(std::vector<std::string>{"a", "", "é"}); }),
      [](auto& f) { return f.GetMethodesParametrees()->template Lire<std::vector<std::string>>(); });
  EXPECT_EQ(tableau, (std::vector<std::string>{"a", "", "é"}));
}

TEST(BinaryFormatter, SetOverASubRangeStartsAtItsByte)
{
  // The first element, 10, is rounded down to the start of its byte, 10 / 8 * 8 = 8. The last, 20,
  // lies in the next byte, so two bytes are enough.
  EXPECT_EQ(s_ensembleIntervalle.DebutEnsemble(), 8);
  EXPECT_EQ(s_ensembleIntervalle.OctetsEnsemble(), 2u);
  // Bits count from 8: element 10 is bit 2 of the first byte, 0x04, and element 20 is bit 4 of the
  // second, 0x10.
  std::uint8_t ensemble[2] = {0x04, 0x10};  // elements 10 and 20
  EXPECT_EQ(Hexa(EncoderBinaire([&](auto& f) { f.Write(ensemble, 0, &s_ensembleIntervalle); })), "04 10");
  // Elements of an integer range have no names, so the form by name writes their decimal text
  // after the number of elements.
  EXPECT_EQ(Hexa(EncoderBinaire([&](auto& f) { f.Write(ensemble, OPT_PAR_NOM, &s_ensembleIntervalle); })),
            "02 00 00 00 02 00 00 00 31 30 02 00 00 00 32 30");
  std::uint8_t invalide[2] = {0x01, 0x00};  // element 8 lies below the range
  EXPECT_THROW(EncoderBinaire([&](auto& f) { f.Write(invalide, 0, &s_ensembleIntervalle); }), ERangeError);
}

TEST(BinaryFormatter, KindsItCannotWriteAreNamed)
{
  TypeEnregistrement r{1};
  try
  {
    EncoderBinaire([&](auto& f) { f.GetMethodesParametrees()->Ecrire(r); });
    FAIL();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "TBinaryFormatter.Write () ne sait pas écrire une donnée de type tkRecord");
  }
  try
  {
    // The vector is empty, yet it is refused: the check concerns the element type, a pointer
    // without type information, and not the contents.
    std::vector<TypeEnregistrement*> v;
    EncoderBinaire([&](auto& f) { f.GetMethodesParametrees()->Ecrire(v); });
    FAIL();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Les éléments d'un tableau de type TArray n'ont pas d'informations de type à l'exécution");
  }
}

TEST(BinaryFormatter, LookAheadComparisons)
{
  TBytes o = EncoderBinaire([](auto& f) {
    f.WriteString("SECTION");
    f.WriteInteger(12);
  });
  DecoderBinaire<int>(o, [](auto& f) {
    // Same length as the stored string and different only in its last letter, so the content has
    // to be read before the answer is known and the position must then be put back.
    EXPECT_FALSE(f.ReadStringIfEqual("SECTIOM"));
    EXPECT_FALSE(f.ReadStringIfEqual("SECTION PLUS LONGUE"));
    EXPECT_EQ(f.GetStream()->Position(), 0);
    EXPECT_TRUE(f.ReadStringIfEqual("SECTION"));
    // A mismatch leaves the integer in place, which lets the next line compare it again and
    // consume it.
    EXPECT_FALSE(f.ReadIntegerIfEqual(13));
    EXPECT_TRUE(f.ReadIntegerIfEqual(12));
    std::int64_t fin = f.GetStream()->Position();
    EXPECT_FALSE(f.ReadIntegerIfEqual(0));  // end of data: false, position unchanged
    EXPECT_EQ(f.GetStream()->Position(), fin);
    return 0;
  });
}

TEST(BinaryFormatter, StreamBlocks)
{
  TMemoryStream source;
  // Three mebibytes plus 17 bytes, so a copy made in pieces of a power of two has to end with a
  // partial one.
  std::string texte(3 * 1048576 + 17, 'z');
  source.Write(texte.data(), static_cast<std::int64_t>(texte.size()));
  source.SetPosition(5);  // the block always starts from the beginning
  TBytes o = EncoderBinaire([&](auto& f) { f.WriteStream(&source); });
  // The block is the content preceded by a count of four bytes.
  ASSERT_EQ(o.size(), texte.size() + 4);
  TMemoryStream cible;
  EXPECT_EQ(DecoderBinaire<std::int64_t>(o, [&](auto& f) { return f.ReadStream(&cible); }),
            static_cast<std::int64_t>(texte.size()));
  EXPECT_EQ(std::memcmp(cible.Memory(), texte.data(), texte.size()), 0);
  // An empty block is valid and returns 0 without an error.
  EXPECT_EQ(DecoderBinaire<std::int64_t>(Octets("00 00 00 00"), [&](auto& f) { return f.ReadStream(&cible); }), 0);
}

// Byte blocks read in a row into one buffer, from a memory stream and from a pointer
// stream: each read leaves exactly its block, a shorter one after a longer one too.
TEST(BinaryFormatter, ByteBlocksReadIntoAKeptBuffer)
{
  const TBytes octets = Octets("05 00 00 00 01 02 03 04 05 02 00 00 00 0A 0B 00 00 00 00 09 00 00 00 01");
  TMemoryStream memoire;
  memoire.LoadFromBytes(octets);
  TPointerStream pointeur(octets);
  // The element type is spelled out because the two addresses have different pointer types, from
  // which none could be deduced.
  for (TStream* flux : std::initializer_list<TStream*>{&memoire, &pointeur})
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(flux, false));
    TBytes tampon;
    f->ReadBytes(tampon);
    EXPECT_EQ(tampon, (TBytes{1, 2, 3, 4, 5}));
    // Two bytes after five: the buffer has to shrink, or the end of the previous block would
    // remain in it.
    f->ReadBytes(tampon);
    EXPECT_EQ(tampon, (TBytes{10, 11}));
    f->ReadBytes(tampon);
    EXPECT_TRUE(tampon.empty());
    // Nine bytes announced, one left: refused on the count.
    EXPECT_THROW(f->ReadBytes(tampon), EReadError);
  }
}

// Strings read in a row into one kept string give what ReadString gives, the string's
// memory reused when the next one fits; in Windows-1252 too. A damaged string raises
// the same error as ReadString and leaves the kept string empty.
TEST(BinaryFormatter, StringsReadIntoAKeptString)
{
  // The lengths go from long to short, empty and longer again, which covers both reuse of the
  // memory and its growth.
  const std::vector<std::string> textes{"Élève numéro 12345 et la suite", "court", "", "Élève « bien » plus long qu'avant, vraiment"};
  for (const TEncoding* encodage : {TEncoding::UTF8(), TEncoding::Windows1252()})
  {
    TBytesStream octets;
    {
      // The formatter is gone before the bytes are fetched, while the stream lives on and keeps
      // them.
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&octets, false, encodage));
      for (const std::string& t : textes) f->WriteString(t);
    }
    const TBytes donnees = octets.Bytes();
    // The expected strings come from a first pass with ReadString, so that the two ways of reading
    // are compared with each other.
    std::vector<std::string> attendus;
    {
      TPointerStream flux(donnees);
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false, encodage));
      for (std::size_t i = 0; i < textes.size(); ++i) attendus.push_back(f->ReadString());
    }
    TPointerStream flux(donnees);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false, encodage));
    std::string lu;
    for (std::size_t i = 0; i < textes.size(); ++i)
    {
      // Address and capacity have to be noted before the read, which may replace the memory.
      const char* avant = lu.data();
      const bool tient = attendus[i].size() <= lu.capacity();
      f->ReadStringInto(lu);
      EXPECT_EQ(lu, attendus[i]) << i;
      // Limited to UTF-8, the encoding of the strings in memory, because text in Windows-1252 has
      // to be converted on the way.
      if (encodage == TEncoding::UTF8() && tient)
      {
        EXPECT_EQ(lu.data(), avant) << i;
      }
    }
    EXPECT_EQ(flux.Restant(), 0);
  }

  struct Cas
  {
    const char* Nom;
    const char* Octets;
  };
  const Cas abimes[] = {
      {"longer than the data", "05 00 00 00 61 62"},
      {"2 GB announced", "FF FF FF 7F"},
      {"negative length", "FF FF FF FF"},
      {"invalid UTF-8", "02 00 00 00 C3 28"},
      {"no length", "01 00"},
  };
  for (const Cas& c : abimes)
  {
    std::string attendu, obtenu;
    try
    {
      DecoderBinaire<std::string>(Octets(c.Octets), [](auto& f) { return f.ReadString(); });
    }
    catch (const Exception& e)
    {
      attendu = e.Message();
    }
    // Long enough to live in allocated memory, so clearing it is tested on more than a short
    // string held inside the object.
    std::string lu = "une valeur d'avant, plus longue que le tampon interne";
    try
    {
      DecoderBinaire<int>(Octets(c.Octets), [&](auto& f) {
        f.ReadStringInto(lu);
        return 0;
      });
    }
    catch (const Exception& e)
    {
      obtenu = e.Message();
    }
    // Without this check, two reads that both succeeded would leave two empty messages, and the
    // comparison below would pass.
    EXPECT_FALSE(attendu.empty()) << c.Nom;
    EXPECT_EQ(obtenu, attendu) << c.Nom;
    EXPECT_TRUE(lu.empty()) << c.Nom;
  }
}

// Byte blocks read without a copy: in place from memory and pointer streams, into the
// caller's buffer from other streams; the same blocks and the same refusals either way.
TEST(BinaryFormatter, ByteBlocksReadWithoutACopy)
{
  const TBytes octets = Octets("05 00 00 00 01 02 03 04 05 00 00 00 00 02 00 00 00 0A 0B 09 00 00 00 01");
  TMemoryStream memoire;
  memoire.LoadFromBytes(octets);
  TPointerStream pointeur(octets);
  TFluxSansMemoire ailleurs(octets);
  struct Cas
  {
    const char* Nom;
    TStream* Flux;
    const std::uint8_t* Memoire;  // nullptr: not in place
  };
  for (const Cas& c : {Cas{"memory", &memoire, memoire.Memory()}, Cas{"pointer", &pointeur, octets.data()},
                       Cas{"elsewhere", &ailleurs, nullptr}})
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(c.Flux, false));
    // Larger than the blocks and filled with another value, so the returned span has to be limited
    // to the block and not cover the whole buffer.
    TBytes tampon{7, 7, 7, 7, 7, 7, 7};
    std::span<const std::uint8_t> bloc = f->ReadBytesSansCopie(tampon);
    EXPECT_EQ(TBytes(bloc.begin(), bloc.end()), (TBytes{1, 2, 3, 4, 5})) << c.Nom;
    // The bytes start after the count of four. Reading in place returns that address in the source
    // itself, so the span depends on the source memory and not on the buffer.
    EXPECT_EQ(bloc.data(), c.Memoire ? c.Memoire + 4 : tampon.data()) << c.Nom;
    EXPECT_TRUE(f->ReadBytesSansCopie(tampon).empty()) << c.Nom;
    bloc = f->ReadBytesSansCopie(tampon);
    EXPECT_EQ(TBytes(bloc.begin(), bloc.end()), (TBytes{10, 11})) << c.Nom;
    // Three counts of four bytes and blocks of 5, 0 and 2 bytes: 12 + 7 = 19.
    EXPECT_EQ(c.Flux->Position(), 19) << c.Nom;
    // Nine bytes announced, one left: refused on the count.
    EXPECT_THROW(f->ReadBytesSansCopie(tampon), EReadError) << c.Nom;
  }
  // As a signed number the count is -16. A negative count raises ERangeError, while one that is
  // merely too large raises EReadError.
  EXPECT_THROW(DecoderBinaire<int>(Octets("F0 FF FF FF 01"), [](auto& f) {
                 TBytes t;
                 f.ReadBytesSansCopie(t);
                 return 0;
               }),
               ERangeError);
}

// Only streams over memory hand out their bytes in place, and never past their end.
TEST(BinaryFormatter, StreamsHandOutBytesInPlaceWithinTheirSize)
{
  const TBytes octets{1, 2, 3, 4};
  TMemoryStream memoire;
  memoire.LoadFromBytes(octets);
  TPointerStream pointeur(octets);
  for (TStream* flux : std::initializer_list<TStream*>{&memoire, &pointeur})
  {
    flux->SetPosition(1);
    // PasserOctets returns the address of the bytes at the current position, here the second one,
    // and moves past them.
    EXPECT_EQ(*flux->PasserOctets(2), 2);
    EXPECT_EQ(flux->Position(), 3);
    // From position 3, two more bytes would end at 5 in a stream of 4. The refusal leaves the
    // position where it was.
    EXPECT_THROW(flux->PasserOctets(2), EReadError);
    EXPECT_THROW(flux->PasserOctets(-1), EReadError);
    EXPECT_EQ(flux->Position(), 3);
    // Zero bytes still give an address, because a null result means that the stream cannot hand
    // out its bytes in place.
    EXPECT_NE(flux->PasserOctets(0), nullptr);
  }
  TFluxSansMemoire ailleurs(octets);
  // Null comes without moving the position, so a caller can fall back on an ordinary read of the
  // same bytes.
  EXPECT_EQ(ailleurs.PasserOctets(2), nullptr);
  EXPECT_EQ(ailleurs.Position(), 0);

  // A pointer stream aimed at another block reads it from its beginning, and only it.
  const TBytes autre{9, 8};
  pointeur.Cibler(autre.data(), static_cast<std::int64_t>(autre.size()));
  EXPECT_EQ(pointeur.Position(), 0);
  EXPECT_EQ(pointeur.GetSize(), 2);
  std::uint8_t lu[3] = {};
  // Read returns how many bytes it delivered, 2 of the 3 requested, and does not throw at the end.
  EXPECT_EQ(pointeur.Read(lu, 3), 2);
  EXPECT_EQ(lu[0], 9);
  EXPECT_EQ(lu[1], 8);
  // A pointer stream takes no writes and reports 0 bytes written.
  EXPECT_EQ(pointeur.Write(lu, 1), 0);
}

// Damaged or hostile input ends in the format's own errors, never in a crash or an
// allocation sized by the data.
TEST(BinaryFormatter, DamagedInputEndsInTheFormatsErrors)
{
  // Encoded bytes, the read to try on them and the exact message it must raise. Two kinds of bad
  // length are kept apart: a negative one fails the range check, while one beyond the data is a
  // reading error.
  struct Cas
  {
    const char* Nom;
    const char* Octets;
    std::function<void(TBinaryFormatter&)> Lire;
    std::string Message;
  };
  const Cas cas[] = {
      {"string longer than the data", "05 00 00 00 61 62", [](auto& f) { f.ReadString(); }, "Erreur de lecture du flux"},
      {"string of 2 GB announced", "FF FF FF 7F", [](auto& f) { f.ReadString(); }, "Erreur de lecture du flux"},
      {"negative string length", "FF FF FF FF", [](auto& f) { f.ReadString(); }, "Erreur de vérification d'étendue"},
      {"negative byte count", "00 00 00 80", [](auto& f) { f.ReadBytes(); }, "Erreur de vérification d'étendue"},
      {"huge integer array", "FF FF FF 0F 01 00 00 00", [](auto& f) { f.ReadIntegerArray(); },
       "Erreur de lecture du flux"},
      {"huge dynamic array", "FF FF FF 7F", [](TBinaryFormatter& f) { f.GetMethodesParametrees()->Lire<std::vector<std::int32_t>>(); },
       "Erreur de lecture du flux"},
      {"stream block larger than the data", "10 00 00 00 01",
       [](auto& f) {
         TMemoryStream m;
         f.ReadStream(&m);
       },
       "Erreur de lecture du flux"},
      {"invalid UTF-8", "02 00 00 00 C3 28", [](auto& f) { f.ReadString(); },
       "Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible"},
      {"truncated integer", "01 02", [](auto& f) { f.ReadInteger(); }, "Erreur de lecture du flux"},
      {"unknown class name", "07 00 00 00 54 49 4E 43 4F 4E 4E",
       [](auto& f) { f.ReadInterface(TFSTout::Classe()); },
       "Les méta-informations de nom \"TINCONN\" sont incomplètes ou manquantes."},
      {"a name that is not a class", "07 00 00 00 49 46 53 54 6F 75 74", [](auto& f) { f.ReadClass(); },
       "Le type IFSTout n'est pas une classe"},
      {"a meta-information without instantiator", "07 00 00 00 49 46 53 54 6F 75 74",
       [](auto& f) { f.ReadInterface(TFSTout::Classe()); },
       "Pas d'instanciateur pour les méta-informations de nom IFSTout"},
  };
  for (const Cas& c : cas)
  {
    try
    {
      DecoderBinaire<int>(Octets(c.Octets), [&](auto& f) {
        c.Lire(f);
        return 0;
      });
      // Records the missing error and goes on with the next case.
      ADD_FAILURE() << c.Nom << ": no error";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.Message) << c.Nom;
    }
  }
}

// An Integer or Cardinal array announcing more elements than the bytes left can hold is
// refused on its count, before memory is sized or a single element read.
TEST(BinaryFormatter, ArrayCountBeyondTheDataIsRefusedOnTheCount)
{
  TBytes o(4 + 4 * 1000, 0);
  // 1001 is 0x03E9, stored lowest byte first as E9 03. The buffer has room for the count and 1000
  // elements of four bytes.
  o[0] = 0xE9;  // 1,001 elements announced, 1,000 present
  o[1] = 0x03;
  const std::function<void(TBinaryFormatter&)> lectures[] = {[](auto& f) { f.ReadIntegerArray(); },
                                                               [](auto& f) { f.ReadCardinalArray(); }};
  for (const auto& lire : lectures)
  {
    TBytesStream flux(o);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    EXPECT_THROW(lire(*f), EReadError);
    // Four bytes consumed means that the count was read and no element after it.
    EXPECT_EQ(flux.Position(), 4);
  }
  // 0x03E8 is 1000, which matches the data exactly and shows that the limit itself is accepted.
  o[0] = 0xE8;  // exactly what is there
  TBytesStream flux(o);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  EXPECT_EQ(f->ReadIntegerArray().size(), 1000u);
  EXPECT_EQ(flux.Restant(), 0);
}

TEST(BinaryFormatter, EveryTruncationOfAResultTreeFails)
{
  // The tree has two levels below the root: A with its child A1, then a plain TResultat without a
  // message. Cuts can therefore fall in names, counts, messages and nested results.
  TRef<IResultat> racine = NouveauRef<TErreur>("racine");
  TRef<IResultat> a = NouveauRef<TErreur>("A");
  NouveauRef<TErreurAnnulation>("A1")->AjouterAuParent(a.get());
  racine->AjouterResultat(a.get());
  racine->AjouterResultat(NouveauRef<TResultat>().get());
  TBytes complet = EncoderBinaire([&](auto& f) { f.WriteInterface(racine.get(), TFSTout::Classe()); });
  // Covers each strict prefix, from no bytes at all up to one byte short. No field at the end may
  // be optional, or one of these prefixes would decode.
  for (std::size_t n = 0; n < complet.size(); ++n)
  {
    TBytes tronque(complet.begin(), complet.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(
        DecoderBinaire<int>(tronque, [](auto& f) {
          f.ReadInterface(TFSTout::Classe());
          return 0;
        }),
        EReadError)
        << "prefix of " << n << " bytes";
  }
}

TEST(BinaryFormatter, DeepNestingIsRefused)
{
  // 10000 results nested one in another: the reader stops before the stack runs out.
  TBytes o;
  // One level is a class name followed by a count of one child. Repeating these 4 + 9 + 4 = 17
  // bytes makes each header the child of the one before it.
  TBytes entete = EncoderBinaire([](auto& f) {
    f.WriteString("TRESULTAT");
    f.WriteLongint(1);
  });
  for (int i = 0; i < 10000; ++i) o.insert(o.end(), entete.begin(), entete.end());
  EXPECT_THROW(DecoderBinaire<int>(o,
                                   [](auto& f) {
                                     f.ReadInterface(TFSTout::Classe());
                                     return 0;
                                   }),
               EReadError);
}

// Random damage to valid encodings only ever raises our own exceptions.
TEST(BinaryFormatter, MutatedResultsRaiseOnlyFormatErrors)
{
  TRef<IResultat> racine = NouveauRef<TErreur>("racine");
  NouveauRef<TErreur>("enfant")->AjouterAuParent(racine.get());
  EResultat exception(racine);
  TBytes base = EncoderBinaire([&](auto& f) { f.WriteObject(&exception, TFSTout::Classe()); });
  // A fixed seed gives the same damage on each run, so a failure can be reproduced.
  std::mt19937 alea(12345);
  int lus = 0;
  for (int essai = 0; essai < 3000; ++essai)
  {
    TBytes o = base;
    // Between one and four bytes are overwritten. A new byte may equal the old one or hit a place
    // already changed, so a copy can stay decodable.
    int n = 1 + static_cast<int>(alea() % 4);
    for (int k = 0; k < n; ++k) o[alea() % o.size()] = static_cast<std::uint8_t>(alea());
    try
    {
      // The decoded object belongs to the caller, and unique_ptr frees it on each pass of the
      // loop.
      std::unique_ptr<Exception> e(DecoderBinaire<Exception*>(
          o, [](auto& f) { return LireObjetDe<Exception>(f, TFSTout::Classe()); }));
      ++lus;
    }
    catch (const Exception&)
    {
    }
  }
  // At least one altered copy must still decode; otherwise the loop might be failing for a reason
  // unrelated to the damage.
  EXPECT_GT(lus, 0);
}

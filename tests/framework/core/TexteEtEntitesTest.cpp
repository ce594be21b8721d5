/*
 * Checks text reading and writing with byte-order marks, on files and in memory, then the encoding
 * and decoding of SGML and XML entities. File tests write through TFichierTexte, compare the raw
 * bytes, and read the text back through the same class. Lengths returned are in bytes and include
 * the mark. Encodings are compared by pointer, so the tests rely on TEncoding handing out the same
 * instance at each call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/core/Encodage.h"
#include "framework/core/Exceptions.h"
#include "framework/core/EntiteSgml.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/FragmentSgml.h"

namespace
{
class FichierTemporaire : public ::testing::Test
{
protected:
  // The process id keeps test programs running at the same time off each other's file. Nothing is
  // created yet, and removing a missing file is not an error.
  void SetUp() override { FChemin = std::filesystem::temp_directory_path() / ("kv_texte_" + std::to_string(getpid())); }
  void TearDown() override { std::filesystem::remove(FChemin); }
  // Reads the file without TFichierTexte and in binary mode, so the writer is judged on its bytes
  // and not by its own reader.
  std::string Octets()
  {
    std::ifstream f(FChemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string FChemin;
};

using FichierTexte = FichierTemporaire;

TEST_F(FichierTexte, MarquesEcritesPuisReconnues)
{
  // "abcé" takes 5 bytes in UTF-8, where é needs two, and 8 in UTF-16, four units of two bytes;
  // the mark adds 3 or 2.
  struct Cas
  {
    const char* nom;
    const TEncoding* encodage;
    const char* marque;
    std::size_t taille;  // mark included
  } cas[] = {
      {"utf-8", TEncoding::UTF8(), "\xEF\xBB\xBF", 3 + 5},
      {"utf-16le", TEncoding::Unicode(), "\xFF\xFE", 2 + 8},
      {"utf-16be", TEncoding::BigEndianUnicode(), "\xFE\xFF", 2 + 8},
  };
  for (const Cas& c : cas)
  {
    {
      // The inner block closes the file before its bytes are read back.
      TFichierTexte f(FChemin, TFichierTexte::oCreation);
      EXPECT_EQ(f.EcrireContenu("abcé", c.encodage), static_cast<std::int64_t>(c.taille)) << c.nom;
    }
    std::string octets = Octets();
    EXPECT_EQ(octets.substr(0, std::strlen(c.marque)), c.marque) << c.nom;
    TFichierTexte f(FChemin, TFichierTexte::oLecture);
    std::string texte;
    const TEncoding* detecte = nullptr;
    // The default passed is UTF-8 for each row, so the UTF-16 rows show that the mark wins over
    // it.
    EXPECT_EQ(f.LireContenu(texte, TEncoding::UTF8(), detecte), static_cast<std::int64_t>(c.taille)) << c.nom;
    EXPECT_EQ(texte, "abcé") << c.nom;
    EXPECT_EQ(detecte, c.encodage) << c.nom;
  }
}

TEST_F(FichierTexte, CasLimites)
{
  {
    TFichierTexte f(FChemin, TFichierTexte::oCreation);
    EXPECT_EQ(f.EcrireContenu("a", TEncoding::UTF8()), 4);
  }
  // The literal is split because a hexadecimal escape takes as many digits as it can: the "a"
  // would join "\xBF".
  EXPECT_EQ(Octets(), "\xEF\xBB\xBF" "a");
  {
    TFichierTexte f(FChemin, TFichierTexte::oLectureEcriture);
    // Empty text writes no mark and also drops the four bytes left by the previous block.
    EXPECT_EQ(f.EcrireContenu("", TEncoding::UTF8()), 0);
  }
  EXPECT_EQ(Octets(), "");
  {
    // Without a mark, the default encoding serves; an empty file leaves the detected one alone.
    TFichierTexte f(FChemin, TFichierTexte::oLecture);
    // Starts non-empty to show that reading an empty file clears the text.
    std::string texte = "x";
    const TEncoding* detecte = TEncoding::Unicode();
    EXPECT_EQ(f.LireContenu(texte, TEncoding::UTF8(), detecte), 0);
    EXPECT_EQ(texte, "");
    EXPECT_EQ(detecte, TEncoding::Unicode());
  }
  {
    // The temporary stream is destroyed at the end of the statement, so the data is on file before
    // the reader opens it.
    std::ofstream(FChemin, std::ios::binary) << "\xEF\xBB\xBF" "abc";
    TFichierTexte f(FChemin, TFichierTexte::oLecture);
    std::string texte;
    EXPECT_EQ(f.LireContenu(texte, TEncoding::Unicode()), 6);
    EXPECT_EQ(texte, "abc");
  }
  EXPECT_THROW({ TFichierTexte f("/nonexistent/dir/f", TFichierTexte::oLecture); }, EFOpenError);
  // The same missing folder gives a different exception type according to the opening mode.
  EXPECT_THROW({ TFichierTexte f("/nonexistent/dir/f", TFichierTexte::oCreation); }, EFCreateError);
}

TEST(FluxTexte, MemoireEtRessource)
{
  // A big-endian mark followed by two 16-bit letters: 2 + 4 = 6 bytes.
  static const std::uint8_t ressource[] = {0xFE, 0xFF, 0x00, 'o', 0x00, 'k'};
  TRessourceTexte r(ressource);
  std::string texte;
  const TEncoding* e = nullptr;
  EXPECT_EQ(r.LireContenu(texte, TEncoding::UTF8(), e), 6);
  EXPECT_EQ(texte, "ok");
  EXPECT_EQ(e, TEncoding::BigEndianUnicode());

  const std::uint8_t sansMarque[] = {'h', 0xC3, 0xA9};
  TFluxMemoireTexte m(sansMarque);
  // Without a mark the default encoding applies; the previous text is replaced, not extended.
  EXPECT_EQ(m.LireContenu(texte, TEncoding::UTF8()), 3);
  EXPECT_EQ(texte, "hé");
  // Also resets the caller's pointer to null.
  LibererEncodage(e);
  EXPECT_EQ(e, nullptr);
}

TEST(EntitesSgml, Encoder)
{
  // An entity already present is encoded again, "&amp;" becoming "&amp;amp;". The flag governs
  // double quotes; the apostrophe stays as it is.
  EXPECT_EQ(EncoderEntitesSgml("<a href=\"x\">l'&amp;</a>", true),
            "&lt;a href=&quot;x&quot;&gt;l'&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(EncoderEntitesSgml("\"'", false), "\"'");
  EXPECT_EQ(EncoderEntitesSgml("", true), "");
}

TEST(EntitesSgml, Decoder)
{
  TEntitesXml xml;
  struct Cas
  {
    const char* entree;
    // When true, only characters beyond ASCII are decoded: "&lt;" stays while "&#233;" becomes é.
    bool nonAscii;
    const char* attendu;
  } cas[] = {
      {"&amp;lt; &#233; &#x41;", false, "&lt; é A"},
      {"&lt;&#233;", true, "&lt;é"},
      {"&apos;&quot;&gt;", false, "'\">"},
      {"&#38;gt;", false, "&gt;"},
      {"&#X1F600;", false, "\xF0\x9F\x98\x80"},
      {"&#$e9;&#0xE9;&# 233;&#+233;", false, "éééé"},
      {"sans entité", false, "sans entité"},
  };
  // Decoding is a single pass: "&amp;lt;" gives "&lt;", not "<". Numbers may be hexadecimal after
  // "x", "$" or "0x", and may start with a blank or a plus sign.
  for (const Cas& c : cas) EXPECT_EQ(DecoderEntitesSgml(c.entree, xml, c.nonAscii), c.attendu) << c.entree;

  // The numeric cases cover a value one past 32 bits (4294967296), a surrogate (0xD800), which is
  // no character, and a stray letter in a decimal number.
  struct Erreur
  {
    const char* entree;
    const char* message;
  } erreurs[] = {
      {"a & b", "Une entité n'est pas terminée dans la chaîne \"a & b\"."},
      {"&inconnue;", "L'entité 'inconnue' est inconnue"},
      {"&#4294967296;", "L'entité '#4294967296' est inconnue"},
      {"&#xD800;", "L'entité '#xD800' est inconnue"},
      {"&#12a;", "L'entité '#12a' est inconnue"},
  };
  for (const Erreur& e : erreurs)
  {
    try
    {
      DecoderEntitesSgml(e.entree, xml, false);
      // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the test.
      ADD_FAILURE() << e.entree;
    }
    catch (const Exception& x)
    {
      EXPECT_EQ(x.Message(), e.message) << e.entree;
    }
  }
}

TEST(EntitesSgml, Tables)
{
  TEntitesSgml sgml;
  TRef<IEntiteSgml> e;
  // "apos" belongs to the XML table only, as the last check confirms.
  EXPECT_FALSE(sgml.TryChercherEntiteParNom("apos", e));
  EXPECT_FALSE(sgml.TryChercherEntiteParNom("AMP", e));  // names are exact
  ASSERT_TRUE(sgml.TryChercherEntiteParNom("amp", e));
  EXPECT_EQ(e->GetCaractere(), 38u);
  EXPECT_EQ(e->GetEntite(), "&amp;");
  EXPECT_EQ(e->GetEntiteNumerique(), "&#38;");
  TRef<IEntiteSgml> n = sgml.ChercherEntiteParCaractere(233);
  EXPECT_EQ(n->GetTexte(), "é");
  // For this character the entity falls back to its numeric form.
  EXPECT_EQ(n->GetEntite(), "&#233;");
  TEntitesXml xml;
  EXPECT_EQ(xml.ChercherEntiteParNom("apos")->GetTexte(), "'");
}
}  // namespace

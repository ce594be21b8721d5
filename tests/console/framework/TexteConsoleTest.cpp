/*
 * Checks the console's text helpers: line cutting, addresses, grouped integers, file names, byte
 * sets written as text, HTML entities, URL escaping and the order of marks. Most tests run a table
 * of inputs through a function, and the sets are also read back to prove that both directions
 * agree. The entity tests share the one table returned by GetEntitesHtml, and the marks rely on a
 * comparer installed once for the process. The cases also fix how each helper fails: a false
 * result, a null list or an exception with an exact message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "console/framework/ChainesStd.h"
#include "console/framework/CodageUrl.h"
#include "console/framework/CollectionFabriqueAdresse.h"
#include "console/framework/EncodageSetOf.h"
#include "console/framework/EntiteHtml.h"
#include "console/framework/RetourChariot.h"
#include "console/framework/Type_Note.h"
#include "framework/core/Chaines.h"
#include "framework/core/Encodage.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/KVBinUtils.h"
#include "framework/core/KVDouble.h"
#include "framework/database/TypeListe.h"
#include "tests/console/framework/LocaleEssai.h"

TEST(TexteConsole, CouperLignes)
{
  // A line breaks after a space, which stays at its end, and a word longer than the width is cut.
  // A separator already in the text starts the count again: "trois quatre" is split at 8 while "un
  // deux" before it fits.
  struct Cas
  {
    const char* Texte;
    int Largeur;
    const char* Attendu;
  };
  const Cas cas[] = {
      {"hello world", 8, "hello |world"},
      {"court", 10, "court"},
      {"abcdefghijabcdefghijabcdefghij", 10, "abcdefghij|abcdefghij|abcdefghij"},
      {"un deux|trois quatre", 8, "un deux|trois |quatre"},
      {"éèàéèàéèà", 3, "éèà|éèà|éèà"},  // characters, not bytes
      {"abc", 0, "a|b|c"},              // below 1 counts as 1
  };
  for (const Cas& c : cas) EXPECT_EQ(CouperLignes(c.Texte, "|", c.Largeur), c.Attendu) << c.Texte;
  // "aaa " fills the width of 4 exactly, its space included; without a separator argument the
  // break is a plain line feed.
  EXPECT_EQ(CouperLignes("aaa bbb", sflCRLF, 4), "aaa \r\nbbb");
  EXPECT_EQ(CouperLignes("aaa bbb", 4), "aaa \nbbb");
}

TEST(TexteConsole, SplitAdresse)
{
  auto parts = TFabriqueurAdresseCollection::SplitAdresse("a..b");
  ASSERT_TRUE(parts);
  // Two dots in a row keep an empty part between them, so positions are not shifted.
  EXPECT_EQ(*parts, (std::vector<std::string>{"a", "", "b"}));
  parts = TFabriqueurAdresseCollection::SplitAdresse("groupe");
  ASSERT_TRUE(parts);
  EXPECT_EQ(*parts, (std::vector<std::string>{"groupe"}));
  // An empty address gives no list at all, not a list with one empty part.
  EXPECT_EQ(TFabriqueurAdresseCollection::SplitAdresse(""), nullptr);
}

TEST(TexteConsole, EntierAvecSeparateurMilliers)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  const std::string sep = ParametresRegionaux()->SeparateurMilliers;
  // With an empty separator the expected texts below would match ungrouped digits and prove
  // nothing.
  ASSERT_FALSE(sep.empty());
  EXPECT_EQ(EntierAvecSeparateurMilliers(0), "0");
  EXPECT_EQ(EntierAvecSeparateurMilliers(1234567), "1" + sep + "234" + sep + "567");
  EXPECT_EQ(EntierAvecSeparateurMilliers(-1234), "-1" + sep + "234");
  EXPECT_EQ(EntierAvecSeparateurMilliers(999), "999");
  // The smallest 64-bit integer has no positive counterpart, so changing its sign before grouping
  // would overflow; its text starts with -9.
  EXPECT_EQ(EntierAvecSeparateurMilliers(std::numeric_limits<std::int64_t>::min()).substr(0, 2), "-9");
}

TEST(TexteConsole, NomFichierValideEtLigatures)
{
  // Accents are dropped, then the colon and slash; the spaces on either side of the colon both
  // remain, hence the two underscores in the next check.
  EXPECT_EQ(NomFichierValide("Élève : 1/2"), "Eleve  12");
  EXPECT_EQ(NomFichierValideSansEspace("Élève : 1/2"), "Eleve__12");
  EXPECT_EQ(NomFichierValide("Cœur?*,\"~/\\<>:|"), "Coeur");
  EXPECT_EQ(NomFichierValide("汉字.txt"), ".txt");  // no ASCII form: "?" then removed
  // Only ligatures are expanded here: "été" keeps its accents, unlike in a file name.
  EXPECT_EQ(DevelopperLigatures("œuvre, æther, ﬁn, été"), "oeuvre, aether, fin, été");
  EXPECT_EQ(Libelle("Nom"), "Nom :");
}

TEST(TexteConsole, EnsemblesDOctetsDansLesDeuxSens)
{
  // Consecutive members are written as a range, so 3, 4, 5 become "3..5", and 255 at the very end
  // must close its range properly.
  struct Cas
  {
    std::vector<int> Membres;
    const char* Texte;
  };
  const Cas cas[] = {{{}, "[]"}, {{1, 3, 4, 5}, "[1,3..5]"}, {{250, 251, 252, 253, 254, 255}, "[250..255]"},
                     {{0, 2, 255}, "[0,2,255]"}};
  for (const Cas& c : cas)
  {
    TypeSetOfOctets e;
    for (int m : c.Membres) e.set(static_cast<std::size_t>(m));
    std::string t;
    EXPECT_TRUE(TEncodageSetOf::EncoderSetOfEnCHaine(t, e));
    EXPECT_EQ(t, c.Texte);
    TypeSetOfOctets lu;
    EXPECT_TRUE(TEncodageSetOf::DecoderChaineEnSetOf(t, lu)) << t;
    EXPECT_EQ(lu, e) << t;
  }

  // Numbers are reduced to a byte: 256 becomes 0 and -1 becomes 255. "$10" is hexadecimal, a
  // reversed range is valid and adds nothing, and a space is accepted after ".." but not before
  // it.
  struct Lecture
  {
    const char* Texte;
    bool Ok;
    std::vector<int> Membres;
  };
  const Lecture lectures[] = {
      {" [ 1, 3..5 ] ", true, {1, 3, 4, 5}},
      {"[1 , 2]", true, {1, 2}},
      {"[3 ..5]", false, {}},
      {"[3.. 5]", true, {3, 4, 5}},
      {"1,2", false, {}},
      {"[1..2..3]", false, {}},
      {"[5..3]", true, {}},
      {"[256,-1]", true, {0, 255}},
      {"[$10]", true, {16}},
      {"[1,,2]", false, {1}},  // what came before the bad element stays
      {"[1,x]", false, {1}},
      {"[ ]", false, {}},
      {"[", false, {}},
      {"[-2147483648..2147483647]", true, {}},  // every value; checked below
  };
  for (const Lecture& l : lectures)
  {
    TypeSetOfOctets e;
    e.set(200);  // emptied first
    EXPECT_EQ(TEncodageSetOf::DecoderChaineEnSetOf(l.Texte, e), l.Ok) << l.Texte;
    // This range reaches the largest 32-bit integer, beyond which a counter of that size cannot
    // step; the whole set is expected, so no list of members is compared.
    if (std::string(l.Texte).find("2147483648") != std::string::npos)
    {
      EXPECT_TRUE(e.all());
      continue;
    }
    TypeSetOfOctets attendu;
    for (int m : l.Membres) attendu.set(static_cast<std::size_t>(m));
    EXPECT_EQ(e, attendu) << l.Texte;
  }
}

TEST(EntitesHtml, TableEtRecherches)
{
  TEntitesHtml& t = GetEntitesHtml();
  // Each call returns the same table, so references to it may be kept.
  EXPECT_EQ(&t, &GetEntitesHtml());
  struct Cas
  {
    std::uint32_t Caractere;
    const char* Entite;
  };
  const Cas cas[] = {{0xA0, "&nbsp;"}, {0xE9, "&eacute;"}, {0x20AC, "&euro;"}, {0x2666, "&diams;"}, {0x152, "&OElig;"},
                     {0x3A9, "&Omega;"}};
  for (const Cas& c : cas)
  {
    TRef<IEntiteSgml> e;
    ASSERT_TRUE(t.TryChercherEntiteEnregistree(c.Caractere, e)) << c.Entite;
    EXPECT_EQ(e->GetEntite(), c.Entite);
    // Strips the "&" and the ";": for "&nbsp;", 6 characters long, 4 are taken from position 1.
    EXPECT_EQ(t.ChercherEntiteParNom(std::string(c.Entite).substr(1, std::strlen(c.Entite) - 2))->GetCaractere(),
              c.Caractere);
  }
  TRef<IEntiteSgml> e;
  // "apos" belongs to XML and is not in this table, so neither the name nor the apostrophe itself
  // is found.
  EXPECT_FALSE(t.TryChercherEntiteParNom("apos", e));
  EXPECT_FALSE(t.TryChercherEntiteEnregistree(0x4E2D, e));
  EXPECT_FALSE(t.TryChercherEntiteEnregistree('\'', e));
}

TEST(EntitesHtml, RemplacerCaracteresNonEncodables)
{
  TEntitesHtml& t = GetEntitesHtml();
  EXPECT_EQ(RemplacerCaracteresNonEncodables("Café 5 €", *TEncoding::ASCII(), t), "Caf&eacute; 5 &euro;");
  // "<" and ">" are encodable and pass unchanged: this replaces what the target encoding lacks and
  // does not escape markup.
  EXPECT_EQ(RemplacerCaracteresNonEncodables("plain <ascii>", *TEncoding::ASCII(), t), "plain <ascii>");
  EXPECT_EQ(RemplacerCaracteresNonEncodables("Café 5 €", *TEncoding::Windows1252(), t), "Café 5 €");
  EXPECT_EQ(RemplacerCaracteresNonEncodables("œ Œ œ", *TEncoding::ASCII(), t), "&oelig; &OElig; &oelig;");
  try
  {
    // A character with neither a place in the encoding nor a named entity raises; it is not turned
    // into a numeric reference.
    RemplacerCaracteresNonEncodables("中", *TEncoding::ASCII(), t);
    FAIL() << "no error for an ideograph";
  }
  catch (const Exception& x)
  {
    EXPECT_STREQ(x.what(), "Erreur de conversion UTF-16 vers UCS-4.");
  }
}

TEST(EntitesHtml, Decodages)
{
  // The text is decoded in one pass: "&amp;amp;" gives "&amp;" and is not decoded again. The last
  // argument decides whether "&quot;" is decoded too.
  EXPECT_EQ(DecoderEntitesXml("&lt;b&gt; &amp;amp; &quot;x&quot;", false), "<b> &amp; &quot;x&quot;");
  EXPECT_EQ(DecoderEntitesXml("&lt;b&gt; &amp;amp; &quot;x&quot;", true), "<b> &amp; \"x\"");
  EXPECT_EQ(DecoderEntitesSgmlSimples("&amp;lt;", true), "&lt;");
  EXPECT_EQ(DecoderEntitesXml("& &zz; &", false), "& &zz; &");  // never raises

  TEntitesHtml& t = GetEntitesHtml();
  struct Cas
  {
    const char* Texte;
    // When true, entities and numeric references for ASCII characters stay as written, so "&lt;"
    // and "&#60;" survive while "&eacute;" becomes é.
    bool HautSeulement;
    const char* Attendu;
  };
  const Cas cas[] = {
      {"caf&eacute; &#233; &euro;", false, "café é €"},
      {"&lt;&eacute;&gt; &amp;lt;", false, "<é> &lt;"},
      {"&lt;&eacute;&gt; &amp;", true, "&lt;é&gt; &amp;"},
      {"&#233;&#60;&#x41;", true, "é&#60;&#x41;"},
      {"&#233;&#60;&#x41;", false, "é<A"},
      {"&nbsp;x&nbsp;", false, "\u00A0x\u00A0"},
  };
  for (const Cas& c : cas) EXPECT_EQ(DecoderEntitesHtml(c.Texte, t, c.HautSeulement), c.Attendu) << c.Texte;
  struct Erreur
  {
    const char* Texte;
    const char* Message;
  };
  // Unlike the XML form above, which leaves a lone "&" alone, the HTML form raises for an
  // unfinished or unknown entity and quotes it in the message.
  const Erreur erreurs[] = {
      {"a &eacute b", "Une entité n'est pas terminée dans la chaîne \"a &eacute b\"."},
      {"fin &", "Une entité n'est pas terminée dans la chaîne \"fin &\"."},
      {"&inconnue;", "L'entité 'inconnue' est inconnue"},
      {"&apos;", "L'entité 'apos' est inconnue"},
  };
  for (const Erreur& e : erreurs)
  {
    try
    {
      DecoderEntitesHtml(e.Texte, t, false);
      // Records the failure without leaving the test, so the remaining texts are still tried.
      ADD_FAILURE() << "no error for " << e.Texte;
    }
    catch (const Exception& x)
    {
      EXPECT_STREQ(x.what(), e.Message);
    }
  }
}

TEST(CodageUrl, Echappements)
{
  // Form escaping turns a space into "+" and works on UTF-8 bytes, so é takes two escapes.
  EXPECT_EQ(EchapperUrlFormulaire("a b&c=é"), "a+b%26c%3D%C3%A9");
  EXPECT_EQ(EchapperUrlFormulaire("A-z_0.9~"), "A-z_0.9~");
  EXPECT_EQ(EchapperUrlFormulaire("x/y?z+%"), "x%2Fy%3Fz%2B%25");
  // With this flag the text is one segment, so "/" and "?" are escaped; with 0 they keep their
  // role in the address and the space still becomes %20.
  EXPECT_EQ(EchapperUrl("a b/c?d", URL_ESCAPE_SEGMENT_ONLY), "a%20b%2Fc%3Fd");
  EXPECT_EQ(EchapperUrl("a b/c?d e#f", 0), "a%20b/c?d e#f");
  EXPECT_EQ(EchapperUrl("é<x>", 0), "%C3%A9%3Cx%3E");
}

TEST(Notes, OrdreEtIdentite)
{
  const TypeNote n10 = NoteDeBits(NOTE_SPECIALE_10), n11 = NoteDeBits(NOTE_SPECIALE_11), n12 = NoteDeBits(NOTE_SPECIALE_12);
  const double inf = std::numeric_limits<double>::infinity();
  struct Cas
  {
    const char* Nom;
    TypeNote A, B;
    int Attendu;
  };
  // For sorting, the 0x10 and 0x11 marks count as 0 and the 0x12 mark as plus infinity; NaN comes
  // after them.
  const Cas cas[] = {
      {"1.5 < 2", 1.5, 2.0, -1},       {"0x10 = 0", n10, 0.0, 0},        {"0x11 > -0.5", n11, -0.5, 1},
      {"0x12 > 20", n12, 20.0, 1},     {"0x12 = +inf", n12, inf, 0},     {"0x10 = 0x11", n10, n11, 0},
      {"-inf < 0x10", -inf, n10, -1},  {"0x12 < NaN", n12, std::nan(""), -1},
  };
  TCompareTypeNote c;
  for (const Cas& k : cas)
  {
    EXPECT_EQ(c.Compare(k.A, k.B), k.Attendu) << k.Nom;
    // Swapping the arguments must negate the result, which a sort needs to stay consistent.
    EXPECT_EQ(c.Compare(k.B, k.A), -k.Attendu) << k.Nom;
    // The installed generic comparer gives the same order.
    EXPECT_EQ(TComparerObjetsParRefs<TypeNote>::Comparer(k.A, k.B), k.Attendu) << k.Nom;
  }
  // Identity is finer than order: these two marks sort as equal but are different marks. Yet -0.0
  // and 0.0 are the same mark although their bits differ.
  EXPECT_FALSE(NoteIdentique(n10, n11));
  EXPECT_TRUE(NoteIdentique(-0.0, 0.0));
  EXPECT_TRUE(NoteIdentique(n12, n12));
  EXPECT_FALSE(EstNoteNumerique(n10));
  EXPECT_TRUE(EstNoteNumerique(-3.5));
  EXPECT_EQ(BitsDeDouble(NoteDeBits(NOTE_SPECIALE_11)), static_cast<std::int64_t>(NOTE_SPECIALE_11));

  // Lists of marks sort with it; a second installation is refused.
  TypeEnsemble<TypeNote> l;
  // The 0x10 mark goes in before 0.0, which then finds its place taken; that is why position 1
  // holds the mark's bits and not those of zero.
  for (TypeNote n : {n12, TypeNote(3.0), n10, TypeNote(-1.0), TypeNote(0.0)}) l.Add(n);
  ASSERT_EQ(l.Count, 4);  // 0 and the 0x10 mark are one place
  EXPECT_EQ(BitsDeDouble(l.GetValue(0)), BitsDeDouble(-1.0));
  EXPECT_EQ(BitsDeDouble(l.GetValue(1)), static_cast<std::int64_t>(NOTE_SPECIALE_10));
  EXPECT_EQ(BitsDeDouble(l.GetValue(3)), static_cast<std::int64_t>(NOTE_SPECIALE_12));
  try
  {
    // The comparer is shared by the whole process; replacing it would leave lists already sorted
    // in an order that no longer applies.
    TComparerObjetsParRefs<TypeNote>::Installer([](const TypeNote&, const TypeNote&) { return 0; });
    FAIL() << "second installation accepted";
  }
  catch (const Exception& x)
  {
    EXPECT_STREQ(x.what(), "Réaffectation double non autorisée");
  }
}

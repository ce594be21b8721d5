#include <gtest/gtest.h>

#include "console/lists/grid/KVRechercheTapee.h"

namespace
{
// A search cache as the grid fills it: row 0 a title, then one entry per line, texts in
// lower case without accents.
std::vector<TypeInfosCell> CacheTape(const std::vector<std::string>& ALignes, bool ANombres)
{
  std::vector<TypeInfosCell> r{TypeInfosCell::CreateStd("titre", taLeftJustify, {})};
  for (const std::string& l : ALignes)
    r.push_back(ANombres ? TypeInfosCell::CreateDepuisChaine(l) : TypeInfosCell::CreateStd(l, taLeftJustify, {}));
  return r;
}
}  // namespace

// The row found for a typed text, by kind of column, within the range it is given.
TEST(RechercheTapee, MeilleureLigne)
{
  using R = TRechercheTapee;
  struct Cas
  {
    const char* Nom;
    std::vector<std::string> Lignes;
    bool Nombres;
    std::u16string Tape;
    std::int32_t Debut, Fin;  // the range, in rows of the cache
    std::int32_t Ligne;       // the row found
    R::TypeMethodeParseur Methode;
  };
  const std::vector<Cas> cas = {
      {"nombre exact", {"5", "10", "15"}, true, u"10", 1, 3, 2, R::apValeur},
      {"nombre entre deux: le suivant", {"5", "10", "15"}, true, u"12", 1, 3, 3, R::apValeurPresque},
      {"nombre au-dessus de tout: le dernier dessous", {"5", "10", "15"}, true, u"20", 1, 3, 3, R::apPire},
      {"texte par son début", {"adam", "lea", "zoe"}, false, u"le", 1, 3, 2, R::apStartsWith},
      {"texte tapé en majuscule accentuée", {"bus", "ecole", "zoe"}, false, u"É", 1, 3, 2, R::apStartsWith},
      {"texte entre deux: le plus proche", {"ma", "mc"}, false, u"mb", 1, 2, 2, R::apOrd},
      {"hors de la plage: pas trouvé dedans", {"adam", "lea", "zoe"}, false, u"le", 3, 3, 3, R::apOrd},
      {"caractère non latin qui diffère", {"aβ", "aδ"}, false, u"aγ", 1, 2, 2, R::apOrd},
      {"au-delà de 20 caractères: les 20 premiers", {"abc", "abcdefghijklmnopqrst", "zz"}, false,
       u"abcdefghijklmnopqrstu", 1, 3, 2, R::apStartsWith},
  };
  for (const Cas& c : cas)
  {
    TRechercheTapee r;
    for (const char16_t u : c.Tape) r.AjouterCaractere(u);
    std::vector<TypeInfosCell> cache = CacheTape(c.Lignes, c.Nombres);
    r.SetPlage(c.Debut, c.Fin);
    R::TMatchParse b;
    ASSERT_TRUE(r.Chercher(cache, c.Nombres ? dwNombre : dwTexte, true, static_cast<std::int32_t>(cache.size()), b))
        << c.Nom;
    EXPECT_EQ(b.Index, c.Ligne) << c.Nom;
    EXPECT_EQ(b.Methode, c.Methode) << c.Nom;
    EXPECT_EQ(r.Mode(), R::rtCache) << c.Nom;
  }
}

// A range that starts beyond the cache has nothing to compare; the end is cut to the cache.
TEST(RechercheTapee, PlageBorneeAuCache)
{
  TRechercheTapee r;
  r.AjouterCaractere(u'z');
  std::vector<TypeInfosCell> cache = CacheTape({"adam", "zoe"}, false);
  TRechercheTapee::TMatchParse b;
  r.SetPlage(5, 9);
  EXPECT_FALSE(r.Chercher(cache, dwTexte, true, 3, b));
  r.SetPlage(1, 9);
  ASSERT_TRUE(r.Chercher(cache, dwTexte, false, 3, b));
  EXPECT_EQ(r.PlageFin(), 2);
  EXPECT_EQ(b.Index, 2);
}

// The text as typed: Backspace takes back a whole character, the delay grows with the text
// up to five characters, Vider forgets all.
TEST(RechercheTapee, TexteEtDelai)
{
  TRechercheTapee r;
  struct Etape
  {
    char16_t Touche;  // 8: Backspace
    const char* Texte;
    std::int32_t Delai;
  };
  const std::vector<Etape> etapes = {
      {u'é', "é", 1300}, {u'a', "éa", 1600}, {8, "é", 1300}, {8, "", 1000},
      {u'a', "a", 1300}, {u'b', "ab", 1600}, {u'c', "abc", 1900}, {u'd', "abcd", 2200},
      {u'e', "abcde", 2500}, {u'f', "abcdef", 2500},
  };
  for (const Etape& e : etapes)
  {
    if (e.Touche == 8)
      r.RetirerDernier();
    else
      r.AjouterCaractere(e.Touche);
    EXPECT_EQ(r.Texte(), e.Texte);
    EXPECT_EQ(r.CalculerDelai(), e.Delai) << e.Texte;
  }
  r.SetMode(TRechercheTapee::rtParseur);
  r.SetDerniereCorrespondance(TRechercheTapee::TMatchParse{TRechercheTapee::apValeur, 4, 3});
  r.Vider();
  EXPECT_TRUE(r.Texte().empty());
  EXPECT_EQ(r.Mode(), TRechercheTapee::rtAucune);
  EXPECT_EQ(r.DerniereCorrespondance().Index, -1);
}

// The label's text: the typed text, and for the structure spy how the row was found.
TEST(RechercheTapee, TexteDeLEtiquette)
{
  struct Cas
  {
    std::uint8_t Mode;
    TRechercheTapee::TypeMethodeParseur Methode;
    bool Espion;
    const char* Attendu;
  };
  const Cas cas[] = {
      {TRechercheTapee::rtCache, TRechercheTapee::apValeurPresque, false, "ab"},
      {TRechercheTapee::rtParseur, TRechercheTapee::apValeur, false, "ab"},
      {TRechercheTapee::rtCache, TRechercheTapee::apValeurPresque, true, "ab apValeurPresque"},
      {TRechercheTapee::rtCache, TRechercheTapee::apStartsWith, true, "ab apStartsWith"},
      {TRechercheTapee::rtParseur, TRechercheTapee::apValeur, true, "ab Code externe produit"},
  };
  for (const Cas& c : cas)
  {
    TRechercheTapee r;
    r.AjouterCaractere(u'a');
    r.AjouterCaractere(u'b');
    r.SetMode(c.Mode);
    r.SetDerniereCorrespondance(TRechercheTapee::TMatchParse{c.Methode, 4, 2});
    EXPECT_EQ(r.TexteEtiquette(c.Espion), c.Attendu);
  }
}

/*
 * Checks a tree of named, typed values: dotted paths through nested sets, exact error texts,
 * enumeration, binding to variables, ownership of copies and equality. Binding uses the same call
 * in both directions, with a mode that picks writing or reading, so the tests write from some
 * variables and read back into others. A value read from a set still belongs to that set and is
 * copied when stored in another.
 */
#include <gtest/gtest.h>

#include "framework/core/Proprietes.h"

namespace
{
using TP = TProprietes;

// Runs the action and returns the text of the Exception it raises, or a fixed text if none comes.
// Exceptions of unrelated types pass through and fail the test.
template <class F>
std::string MessageDe(F&& AAction)
{
  try
  {
    AAction();
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
  return "(aucune exception)";
}

TEST(Proprietes, CheminsImbriques)
{
  TProprietes p;
  // Creates the nested set "a" on the way to "b".
  p.Ajouter("a.b", std::int32_t{1});
  TP::TypeValeurProp v;
  ASSERT_TRUE(p.TryGetValeur("a", v));
  EXPECT_EQ(v.TypeProp, TP::tvProprietes);
  // Ajouter refuses a name that exists and keeps the old value, still 1 below; Affecter overwrites
  // it.
  EXPECT_THROW(p.Ajouter("a.b", std::int32_t{2}), EListError);
  ASSERT_TRUE(p.TryGetValeur("a.b", v));
  EXPECT_EQ(v.EnInteger(), 1);
  p.Affecter("a.b", std::int32_t{2});
  // Names are found whatever their case.
  ASSERT_TRUE(p.TryGetValeur("A.B", v));
  EXPECT_EQ(v.EnInteger(), 2);
  EXPECT_EQ(p.NbProprietes(), 1);
}

TEST(Proprietes, ErreursDeChemin)
{
  TProprietes p;
  p.Ajouter("a", std::int32_t{1});
  // Adding and reading word this error differently, one without the accent and one with it. Both
  // texts are compared exactly.
  EXPECT_EQ(MessageDe([&] { p.Ajouter("a.b", std::int32_t{2}); }),
            "Path invalide : sous-propriete de type 0 et non 6 (tvProprietes)");
  TP::TypeValeurProp v;
  EXPECT_EQ(MessageDe([&] { p.TryGetValeur("a.b", v); }),
            "Path invalide : sous-propriété de type 0 et non 6 (tvProprietes)");
  EXPECT_EQ(MessageDe([&] { p.TryGetValeur(".a", v); }), "Séparateur \".\" mal placé dans \".a\"");
  std::string nom;
  // Indices start at 0, so with a single property 1 is already out of range.
  EXPECT_EQ(MessageDe([&] { p.GetPropNumero(1, nom, v); }), "Index propriété hors limites (1)");
  // The value holds an integer, type 0, and is asked for as a string, type 4; no conversion takes
  // place.
  EXPECT_EQ(MessageDe([&] { v = std::int32_t{1}; v.EnString(); }), "Type mismatch : 4 attendu 0 trouvé");
}

TEST(Proprietes, EnumerationEnProfondeur)
{
  TProprietes p;
  p.Ajouter("b", std::int32_t{1});
  p.Ajouter("a.y", "y");
  p.Ajouter("a.x", "x");
  p.Ajouter("c", new TProprietes);  // empty nested set: yields nothing
  std::vector<std::string> noms;
  // Goes down into nested sets and gives full paths in name order, not in order of insertion:
  // "a.x" precedes "a.y" although it was added later. The set "a" itself is not listed.
  for (auto e = p.GetEnumerator(); e.MoveNext();) noms.push_back(e.GetCurrent().Nom);
  EXPECT_EQ(noms, (std::vector<std::string>{"a.x", "a.y", "b"}));
}

TEST(Proprietes, Liaisons)
{
  TProprietes p;
  std::int32_t i = 7;
  std::uint32_t c = 8;
  std::int64_t l = -9;
  TDateTime d = 45000.5;
  std::string s = "texte";
  bool b = true;
  enum class Couleur : std::uint8_t { Rouge, Vert, Bleu } couleur = Couleur::Bleu;
  // Both bytes are non-zero, so a set cut to its first byte would be noticed.
  std::uint8_t ensemble[2] = {0x05, 0x80};
  p.Lier("i", i, TP::sEcrire);
  p.Lier("c", c, TP::sEcrire);
  p.Lier("l", l, TP::sEcrire);
  p.Lier("d", d, TP::sEcrire);
  p.Lier("s", s, TP::sEcrire);
  p.Lier("b", b, TP::sEcrire);
  p.LierEnum("e", couleur, TP::sEcrire);
  p.LierSet("ens", ensemble, 2, TP::sEcrire);

  // The targets start with values other than those written, so a read that does nothing cannot
  // pass.
  std::int32_t i2 = 0;
  std::uint32_t c2 = 0;
  std::int64_t l2 = 0;
  TDateTime d2 = 0;
  std::string s2;
  bool b2 = false;
  Couleur couleur2 = Couleur::Rouge;
  std::uint8_t ensemble2[2] = {};
  p.Lier("i", i2, TP::sLire);
  p.Lier("c", c2, TP::sLire);
  p.Lier("l", l2, TP::sLire);
  p.Lier("d", d2, TP::sLire);
  p.Lier("s", s2, TP::sLire);
  p.Lier("b", b2, TP::sLire);
  p.LierEnum("e", couleur2, TP::sLire);
  p.LierSet("ens", ensemble2, 2, TP::sLire);
  EXPECT_EQ(i2, 7);
  EXPECT_EQ(c2, 8u);
  EXPECT_EQ(l2, -9);
  EXPECT_EQ(d2, 45000.5);
  EXPECT_EQ(s2, "texte");
  EXPECT_TRUE(b2);
  EXPECT_EQ(couleur2, Couleur::Bleu);
  EXPECT_EQ(ensemble2[0], 0x05);
  EXPECT_EQ(ensemble2[1], 0x80);

  std::int32_t absent = 42;
  // Reading a missing name leaves the variable as it was, which lets the caller preset a default.
  p.Lier("absent", absent, TP::sLire);
  EXPECT_EQ(absent, 42);
  // A name that exists with another type raises instead of being skipped or converted.
  EXPECT_THROW(p.Lier("s", absent, TP::sLire), EExceptionProprieteTypeMismatch);
  EXPECT_THROW(p.Lier("i", d2, TP::sLire), EExceptionProprieteTypeMismatch);
}

TEST(Proprietes, ValeursPossedeesUneSeuleFois)
{
  TProprietes source;
  std::uint8_t octets[] = {1, 2, 3};
  source.SetValeur("blob", TP::TValeurProp::CreateBlob(octets, 3), false);
  source.Ajouter("sous.x", std::int32_t{1});
  TP::TypeValeurProp v;
  TProprietes copie;
  // Records read from a set still belong to it: storing them elsewhere copies them.
  ASSERT_TRUE(source.TryGetValeur("blob", v));
  copie.Ajouter("blob", v);
  ASSERT_TRUE(source.TryGetValeur("sous", v));
  copie.Ajouter("sous", v);
  // Frees what the source owned. Had the copy kept pointers into it, the reads below would touch
  // freed memory.
  source.Vider();
  ASSERT_TRUE(copie.TryGetValeur("blob", v));
  ASSERT_EQ(v.VTaille, 3);
  EXPECT_EQ(v.VBlob[2], 3);
  ASSERT_TRUE(copie.TryGetValeur("sous.x", v));
  EXPECT_EQ(v.EnInteger(), 1);
  // Oversized set copies are clamped to the 32-byte area.
  std::uint8_t grand[64] = {};
  // Index 31 is the last byte that fits, the first one lost if the clamp were one too short.
  grand[31] = 9;
  copie.AjouterSet("grand", grand, 64);
  std::uint8_t lu[64] = {};
  ASSERT_TRUE(copie.GetSet("grand", lu, 64));
  EXPECT_EQ(lu[31], 9);
}
}  // namespace

TEST(ProprietesConsole, EgaliteDesValeurs)
{
  using V = TProprietes::TypeValeurProp;
  TProprietes a, b;  // equal contents, two sets
  a.Affecter("x", std::int32_t(1));
  b.Affecter("x", std::int32_t(1));
  struct Cas
  {
    V gauche, droite;
    bool egales;
  };
  // Equality asks for the same kind first, so a date and a real with the same number differ. Reals
  // get a relative tolerance: 1e5 on 1e20 is a ratio of 1e-15 and passes, while 1e-9 on 1 does
  // not. Nested sets are equal only if they are the same object.
  const Cas cas[] = {
      {V(std::int32_t(3)), V(std::int32_t(3)), true},
      {V(std::int32_t(3)), V(std::uint32_t(3)), false},  // kinds differ
      {V(std::int64_t(99999999999)), V(std::int64_t(99999999999)), true},
      {V(1.0), V(1.0 + 1e-14), true},
      {V(1.0), V(1.0 + 1e-9), false},
      {V(1e20), V(1e20 + 1e5), true},  // tolerance scaled to the magnitude
      {V("abc"), V("abc"), true},
      {V("abc"), V("ABC"), false},
      {V(true), V(true), true},
      {V(true), V(false), false},
      {V(&a), V(&a), true},
      {V(&a), V(&b), false},
      {V::DateHeure(TDateTime(45000.5)), V::DateHeure(TDateTime(45000.5)), true},
      {V::DateHeure(TDateTime(45000.5)), V(45000.5), false},
  };
  for (std::size_t i = 0; i < std::size(cas); ++i) EXPECT_EQ(cas[i].gauche == cas[i].droite, cas[i].egales) << i;

  TProprietes s;
  // Unlike nested sets, byte sets compare by content: "s1" and "s2" are separate entries with the
  // same bytes.
  const std::uint8_t un[4] = {1, 0, 0, 0}, deux[4] = {2, 0, 0, 0};
  s.AjouterSet("s1", un, 4);
  s.AjouterSet("s2", un, 4);
  s.AjouterSet("s3", deux, 4);
  TProprietes::TypeValeurProp s1, s2, s3;
  ASSERT_TRUE(s.TryGetValeur("s1", s1) && s.TryGetValeur("s2", s2) && s.TryGetValeur("s3", s3));
  EXPECT_TRUE(s1 == s2);
  EXPECT_FALSE(s1 == s3);
  EXPECT_EQ(s1.EnByteSet()[0], 1);
  EXPECT_THROW(V(std::int32_t(1)).EnByteSet(), EExceptionProprieteTypeMismatch);
}

TEST(ProprietesConsole, ExistenceLectureObligatoireEtDouble)
{
  TProprietes p;
  p.Affecter("entier", std::int32_t(4));
  p.Affecter("imbrique.b", std::int32_t(5));
  // A nested set counts as existing in its own right. "entier.b" goes through an integer and
  // simply gives false here, whereas TryGetValeur raises on such a path.
  const std::pair<const char*, bool> cas[] = {
      {"entier", true}, {"imbrique", true}, {"imbrique.b", true}, {"IMBRIQUE.B", true},
      {"imbrique.c", false}, {"entier.b", false}, {"absent", false}, {"absent.b", false},
  };
  for (const auto& [chemin, existe] : cas) EXPECT_EQ(p.ProprieteExiste(chemin), existe) << chemin;

  EXPECT_EQ(p.GetAvecException("imbrique.b").EnInteger(), 5);
  try
  {
    p.GetAvecException("imbrique.c");
    // Reached only if the call above returns, so a missing exception fails the test too.
    ADD_FAILURE();
  }
  catch (const EExceptionProprieteInexistante& e)
  {
    EXPECT_EQ(e.Message(), "Propriété non trouvée : imbrique.c");
  }

  double d = 3.25;
  p.Lier("reel", d, TProprietes::sEcrire);
  double relu = 0;
  p.Lier("reel", relu, TProprietes::sLire);
  EXPECT_EQ(relu, 3.25);
  double inchange = 7;
  p.Lier("absent", inchange, TProprietes::sLire);
  EXPECT_EQ(inchange, 7);
  // The stored value is a 32-bit integer; even widening it to a double is refused.
  EXPECT_THROW(p.Lier("entier", inchange, TProprietes::sLire), EExceptionProprieteTypeMismatch);
}

/*
 * Checks how a record's type information becomes field descriptors, and what is built on them:
 * value checks, comparers, multi-field orders, debug texts and the content serializer. Every case
 * works on TPersonne, which mixes a string, a bool, a date, an integer and an array of records
 * indexed by an enumeration. The first cases call CreerInfosChamps directly and look descriptors
 * up by name; the later ones put an article in a TXi table and ask the table instead. Comparers
 * come from a registry shared by the whole process, so its counter is only meaningful as a
 * difference.
 */
#include <gtest/gtest.h>
#include <deque>

#include "framework/database/InfosChamps.h"
#include "framework/database/InfosGlobales.h"
#include "framework/database/Xi.h"
#include "framework/core/InfoServiceInvocable.h"
#include "framework/core/SerialisateurParametre.h"
#include "framework/core/TamponEvaluationsDebogueur.h"
#include "tests/framework/core/OutilsSerialisation.h"

namespace
{
KV_ENUM(TypeJour, std::uint8_t, JO_Lundi, JO_Mardi)

struct TPlage
{
  TDateTime s;
  TDateTime e;
};
KV_RECORD(TPlage, KV_CHAMP(TPlage, s), KV_CHAMP(TPlage, e))

struct TPersonne
{
  std::string n;
  bool b = false;
  TDateTime d;
  // In the expanded listing this field alone gives seven descriptors: h, then for each of the two
  // days the element, its s and its e. With the four plain fields that makes the eleven names
  // expected below.
  TTableauIndexe<TypeJour, TPlage> h;
  std::uint32_t Ident = 0;
};
KV_RECORD(TPersonne, KV_CHAMP(TPersonne, n), KV_CHAMP(TPersonne, b), KV_CHAMP(TPersonne, d), KV_CHAMP(TPersonne, h),
          KV_CHAMP(TPersonne, Ident))

struct TTroisOctets
{
  std::uint8_t o[3];
};
}  // namespace

TEST(InfosChamps, DescripteursDansLOrdreDeLaDeclaration)
{
  // With true, arrays are expanded depth first: a parent comes before its parts, and Ident only
  // follows once both elements of h are finished.
  auto infos = CreerInfosChamps(TypeInfo<TPersonne>(), true);
  std::vector<std::string> noms;
  for (TInfoChamp* c : infos->GetListeChamps()) noms.push_back(c->NomChamp());
  EXPECT_EQ(noms, (std::vector<std::string>{"n", "b", "d", "h", "h[JO_Lundi]", "h[JO_Lundi].s", "h[JO_Lundi].e",
                                            "h[JO_Mardi]", "h[JO_Mardi].s", "h[JO_Mardi].e", "Ident"}));
  const TInfoChamp* mardiE = infos->GetInfoChamp("H[jo_mardi].E");  // names without regard to case
  ASSERT_TRUE(mardiE);
  // JO_Mardi is the second element, so one whole TPlage is skipped. With 8-byte dates, that is 16
  // bytes for the Monday range plus 8 for its own s, or 24 bytes past the start of h.
  EXPECT_EQ(mardiE->Offset(), static_cast<std::int32_t>(offsetof(TPersonne, h) + sizeof(TPlage) + offsetof(TPlage, e)));
  EXPECT_EQ(infos->GetInfoChamp("n")->ToString(), "n @0 : tkUString");

  std::vector<std::string> s;
  // The star matches each element in index order. The null test keeps a missing descriptor
  // readable as "(nil)" in the failure text instead of dereferencing it.
  for (TInfoChamp* c : infos->GetChamps("h[*].s")) s.push_back(c ? c->NomChamp() : "(nil)");
  EXPECT_EQ(s, (std::vector<std::string>{"h[JO_Lundi].s", "h[JO_Mardi].s"}));
  EXPECT_TRUE(infos->GetChamps("x[*].s").empty());

  // The raw listing names arrays by their size and lists no element.
  auto brut = CreerInfosChamps(TypeInfo<TPersonne>(), false);
  EXPECT_EQ(brut->GetListeChamps().size(), 5u);
  EXPECT_EQ(brut->GetListeChamps()[3]->NomChamp(), "h[2]");
}

TEST(InfosChamps, CheckValueEtComparateursParType)
{
  auto infos = CreerInfosChamps(TypeInfo<TPersonne>(), true);
  TPersonne p;
  // The byte 2 is neither false nor true, and a normal assignment could not store it. CheckValue
  // must reject it from the raw memory; p.b gets a valid value again before it is used as a bool.
  std::memset(static_cast<void*>(&p.b), 2, 1);
  EXPECT_FALSE(infos->GetInfoChamp("b")->CheckValue(&p));
  EXPECT_TRUE(infos->GetInfoChamp("Ident")->CheckValue(&p));
  p.b = true;
  EXPECT_TRUE(infos->GetInfoChamp("b")->CheckValue(&p));

  // A date is not a float to the registry; a 4-byte float reads 4 bytes only.
  const double d1 = 1.5, d2 = 2.5;
  EXPECT_NE(ComparateurDeType(TypeInfo<TDateTime>(), 8).get(), ComparateurDeType(TypeInfo<double>(), 8).get());
  EXPECT_LT(ComparateurDeType(TypeInfo<TDateTime>(), 8)->Comparer(&d1, &d2), 0);
  // The guards sit right after the floats and differ. A comparer that read 8 bytes would take in 0
  // against 0xFFFFFFFF and no longer return 0.
  struct { float a; std::uint32_t garde; } f1{1.0f, 0}, f2{1.0f, 0xFFFFFFFF};
  EXPECT_EQ(ComparateurDeType(TypeInfo<float>(), 4)->Comparer(&f1.a, &f2.a), 0);
  // A 1-byte character reads its byte only.
  static const TTypeInfo car1{.Kind = tkChar, .Nom = "AnsiChar", .Taille = 1};
  struct { char c; std::uint8_t garde; } c1{'a', 0}, c2{'a', 0xFF};
  ASSERT_TRUE(ComparateurDeType(&car1, 1).get());
  EXPECT_EQ(ComparateurDeType(&car1, 1)->Comparer(&c1.c, &c2.c), 0);
  // An enumeration or integer of another size has no comparer; a 3-byte set a set comparer.
  EXPECT_EQ(ComparateurDeType(TypeInfo<std::uint64_t>(), 8).get(), nullptr);
  // A descriptor the registry has never seen, one per run of the case (--gtest_repeat): the
  // registry remembers every type it was asked about for the life of the process.
  static std::deque<TTypeInfo> enumerations;
  // A deque leaves its existing elements in place when it grows, so descriptors already known to
  // the registry keep their address. A vector could move them.
  const TTypeInfo& enum4 = enumerations.emplace_back(TTypeInfo{.Kind = tkEnumeration, .Nom = "E4", .Taille = 4});
  // Taken before the two lookups of the same descriptor. The first adds one to the counter and the
  // second nothing, although both answer null.
  const std::size_t calculs = TInfosGlobalesComparateurs::Instance().NombreCalcules();
  EXPECT_EQ(ComparateurDeType(&enum4, 4).get(), nullptr);
  EXPECT_EQ(ComparateurDeType(&enum4, 4).get(), nullptr);
  EXPECT_EQ(TInfosGlobalesComparateurs::Instance().NombreCalcules(), calculs + 1);  // "none" is remembered
  static const TTypeInfo ens3{.Kind = tkSet, .Nom = "S3", .Taille = 3};
  // The first two bytes are equal and only the third differs, 3 against 4. A comparer that stopped
  // at two bytes would return 0 here.
  TTroisOctets a{{1, 2, 3}}, b{{1, 2, 4}};
  ASSERT_TRUE(ComparateurDeType(&ens3, 3).get());
  EXPECT_LT(ComparateurDeType(&ens3, 3)->Comparer(&a, &b), 0);
}

TEST(InfosChamps, ComparateurDeChampsEtMessagesDeCreation)
{
  auto infos = CreerInfosChamps(TypeInfo<TPersonne>(), true);
  // The second argument is the position of the last field, not their number: 2 for three fields.
  // "!" reverses a field's order and stays in the text; the "^" suffix does not appear there.
  auto c = TComparateurChamps::CreerDepuisChamps({"!d", "n^", "Ident^"}, 2, infos.get());
  EXPECT_EQ(c->ToString(), "[!d, n, Ident]");
  TPersonne a, b;
  // Names and idents are still equal, so the date alone decides. 10 before 20 would give a
  // negative result; "!" turns it positive.
  a.d = 10;
  b.d = 20;
  EXPECT_GT(c->ComparerArticles(&a, &b, 0), 0);  // descending on the date
  // A later field counts only when the earlier ones tie. Equal dates bring the comparison to n,
  // and the tie on n then brings it to Ident.
  b.d = 10;
  a.n = "Élise";
  b.n = "elise";
  EXPECT_EQ(c->ComparerArticles(&a, &b, 0), 0);  // neither case nor accents
  a.Ident = 1;
  b.Ident = 2;
  EXPECT_LT(c->ComparerArticles(&a, &b, 0), 0);  // "^" keeps an integer's comparer

  struct Cas
  {
    std::vector<std::string> Champs;
    std::string Message;
  };
  // In the first list "n" is valid, so the message must name the second field. In the second, "h"
  // does exist but is an array, for which there is no comparer.
  const Cas cas[] = {
      {{"n", "inconnu"},
       "Erreur lors de la création de l'index : Champ \"inconnu\" inexistant ou infos RTTI non renseignées ! : "},
      {{"h"}, "Erreur lors de la création de l'index : pas de comparateur pour le champ \"h\""},
  };
  for (const Cas& k : cas)
  {
    try
    {
      TComparateurChamps::CreerDepuisChamps(k.Champs, static_cast<std::int32_t>(k.Champs.size()) - 1, infos.get());
      // Reached only if the creation did not throw, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << k.Message;
    }
    catch (const EExceptionErreurCreationIndex& e)
    {
      EXPECT_EQ(e.Message(), k.Message);
    }
  }
}

TEST(InfosChamps, TextesDesContenus)
{
  TXi<TPersonne> t;
  TPersonne p;
  p.n = "a;b";
  p.Ident = 7;
  t.Ajouter(p);
  const std::string noms = t.TexteNomsChamps();
  EXPECT_EQ(noms.substr(0, noms.find(';')), "n @0 : tkUString");
  // Two articles are asked for while the table holds one, so the second exercises the text of a
  // missing article.
  const std::string contenus = t.TexteContenus(nullptr, 1, 2);
  EXPECT_EQ(contenus.substr(0, 7), "1;a\\;b;");  // number, then the fields, ";" escaped
  EXPECT_NE(contenus.find("0;<>"), std::string::npos);  // a missing article
}

TEST(InfosChamps, EvaluationsPourLeDebogueur)
{
  TXi<TPersonne> t;
  TPersonne p;
  p.n = "x";
  t.Ajouter(p);
  struct Cas
  {
    const char* Nom;
    std::function<std::int32_t()> Enregistrer;
    std::function<std::string()> Attendu;
  };
  // The lambdas hold t by reference and run in the loop below, so the table must outlive this
  // array. Each pair compares the text stored under the returned key with the one the table gives
  // directly.
  const Cas cas[] = {
      {"noms des champs", [&] { return TDbgXi::NomsChamps(t); }, [&] { return t.TexteNomsChamps(); }},
      {"index de creation", [&] { return TDbgXi::Contenus(t, nullptr, 1, 2); }, [&] { return t.TexteContenus(nullptr, 1, 2); }},
  };
  for (const auto& c : cas)
  {
    const std::int32_t cle = c.Enregistrer();
    ASSERT_NE(cle, 0) << c.Nom;
    EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(cle), c.Attendu()) << c.Nom;
  }
}

TEST(InfosChamps, SerialisateurDuContenu)
{
  TXi<TPersonne> t;
  ISerialisateurParametre* s = t.GetSerialisateurContenu();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(t.GetSerialisateurContenu(), s);  // made once, kept by the table
  EXPECT_TRUE(s->EstGere());

  TPersonne p;
  p.n = "Élise";
  p.b = true;
  p.d = TDateTime(46000.5);
  p.h[JO_Mardi].s = TDateTime(1.25);
  p.Ident = 12;
  // The container owns the storage that AdresseValeur points to. The order is create, copy the
  // value in, write, then release.
  TConteneurParametre* c = s->CreerConteneur("x");
  s->CopierValeur(&p, c->AdresseValeur(), false);
  const TBytes octets = EncoderBinaire([&](TBinaryFormatter& f) { s->EcrireValeur(c, &f, TFSTout::Classe(), false); });
  s->LibererConteneur(c, false);

  // Starts with default values and the first container is already released, so whatever matches p
  // afterwards came through the bytes.
  TPersonne lu;
  c = s->CreerConteneur("x");
  DecoderBinaire<int>(octets, [&](TBinaryFormatter& f) {
    s->LireValeur(c, &f, TFSTout::Classe(), false);
    return 0;
  });
  // The value must be copied out before the container is released on the next line.
  s->CopierValeur(c->AdresseValeur(), &lu, false);
  s->LibererConteneur(c, false);
  EXPECT_EQ(lu.n, p.n);
  EXPECT_TRUE(lu.b);
  EXPECT_EQ(static_cast<double>(lu.d), 46000.5);
  EXPECT_EQ(static_cast<double>(lu.h[JO_Mardi].s), 1.25);
  EXPECT_EQ(lu.Ident, 12u);

  // No KV_RECORD describes this type. A table of it can still be made, but it has no serializer to
  // offer and returns null.
  struct TSansType
  {
    int a;
  };
  TXi<TSansType> sansType;
  EXPECT_EQ(sansType.GetSerialisateurContenu(), nullptr);
}

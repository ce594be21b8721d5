/*
 * Runs the option view over one global options record and checks the texts it shows, its edits and
 * its return to defaults. Each test builds a fixture that resets the record, initialises the
 * wrapper and maps option paths to row numbers, so the checks can name options by path. Edits that
 * need a value ask a recording input service, which answers with what the test prepared. The
 * record outlives the tests, so the fixture puts its defaults back on destruction too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/framework/ExempleOptionsParametrables.h"
#include "console/framework/VueOptionsWrapper.h"

namespace
{
// An input service that records its calls and answers with a given value.
class TSaisiesEnregistrees : public TObjetInterfacable, public virtual IOptionSaisiesDiverses
{
  KV_INTERFACES(IOptionSaisiesDiverses)
public:
  using Heritee = TObjetInterfacable;
  TSaisiesEnregistrees() : TObjetInterfacable(true) {}
  // The call is recorded before the answer is chosen, so a cancelled input still leaves its
  // caption and its count of names. On a refusal AValeur keeps what the caller passed; on
  // acceptance it takes Reponse as a whole, so a test sets Reponse before it edits.
  bool Saisir(TProprietes::TypeValeurProp& AValeur, const std::string& ACaption, QWidget*, const std::vector<std::string>& ANoms,
              std::int64_t) override
  {
    Captions.push_back(ACaption);
    NombreNoms = ANoms.size();
    if (!Confirmer) return false;
    AValeur = Reponse;
    return true;
  }
  std::vector<std::string> Captions;
  // Holds the last call's count only, while Captions grows with each call.
  std::size_t NombreNoms = 0;
  bool Confirmer = true;
  TProprietes::TypeValeurProp Reponse;
};

// Members are built in the order they are declared. Vue takes the wrapper and a raw pointer out of
// Saisies, so both must stay declared above it; they then also outlive it on destruction.
struct TOptionsEchantillon
{
  TOptionsEchantillon()
  {
    OptionsParametrablesTest = TypeTestOptionsParametrables::Defauts();
    Wrapper.Initialiser();
    // The row numbers are read once, here. The first test goes on using them after a second
    // Initialiser, so they must not depend on the options' values.
    for (std::int32_t i = 0; i < Vue.GetNbOptions(); ++i) Numeros[Vue.GetStrIdentifiant(i)] = i;
  }
  ~TOptionsEchantillon() { OptionsParametrablesTest = TypeTestOptionsParametrables::Defauts(); }
  // An unknown path throws from at, so a misspelt option fails its test instead of silently
  // reading row 0.
  std::int32_t N(const std::string& APath) const { return Numeros.at(APath); }
  TOptionsWrapperTest Wrapper;
  TRef<TSaisiesEnregistrees> Saisies = NouveauRef<TSaisiesEnregistrees>();
  TVueOptionsWrapper Vue{Wrapper, Saisies.get()};
  std::map<std::string, std::int32_t> Numeros;
};
}  // namespace

TEST(VueOptionsWrapper, TextesDeLEchantillon)
{
  TOptionsEchantillon e;
  ASSERT_EQ(e.Vue.GetNbOptions(), 11);
  struct Cas
  {
    const char* path;
    const char* type;
    const char* valeur;
    const char* description;
  };
  const Cas cas[] = {
      {"NotreBool", "Boolean", "FALSE", "ce que fait ce booleen"},
      {"NotreInt", "Integer", "3", "une valeur entière"},
      {"MesOptions.MaChaine", "STRING", "Yep", "chaine pour test"},
      {"MesOptions.MonEnum", "TypeEnumPourTest", "Deux", "enum pour test"},
      {"MesOptions.MesSemaines", "Set", "[1..60]", "des semaines"},
      {"MesOptions.UnCardinal", "Cardinal", "1500", "un cardinal"},
      {"MesOptions.UnInt64", "Int64", "99999999999", "un Int64"},
      {"MesOptions.UnDouble", "Double", "3.14159265358979", "un Double"},
      {"TesOptions.TonSetOfType", "TEnsemble", "[Un, Quatre]", "set of typé"},
      {"TesOptions.TonSetOfNonType", "Set", "[1..3,8..9]", "set of non typé"},
      {"TesOptions.UneDate", "TDateTime", "05/11/2001", "une date"},
  };
  for (const auto& c : cas)
  {
    const std::int32_t n = e.N(c.path);
    EXPECT_EQ(e.Vue.GetStrType(n), c.type) << c.path;
    EXPECT_EQ(e.Vue.GetStrValeur(n), c.valeur) << c.path;
    EXPECT_EQ(e.Vue.GetStrDescription(n), c.description) << c.path;
    EXPECT_TRUE(e.Vue.GetEstValeurParDefaut(n)) << c.path;
  }
  // Rows run from 0 to 10 here; a number past them gives an empty text and no error.
  EXPECT_EQ(e.Vue.GetStrIdentifiant(99), "");

  // An empty typed set; an enumeration beyond its names shows its number.
  OptionsParametrablesTest.TesOptions.TonSetOfType = {};
  OptionsParametrablesTest.MesOptions.MonEnum = static_cast<TypeEnumPourTest>(9);
  // The two values above were written straight into the record, so the wrapper is initialised
  // again before the view is read.
  e.Wrapper.Initialiser();
  EXPECT_EQ(e.Vue.GetStrValeur(e.N("TesOptions.TonSetOfType")), "[]");
  EXPECT_EQ(e.Vue.GetStrValeur(e.N("MesOptions.MonEnum")), "9");
}

TEST(VueOptionsWrapper, EditionEtRetourAuDefaut)
{
  TOptionsEchantillon e;
  const std::int32_t entier = e.N("NotreInt");
  e.Saisies->Reponse = TProprietes::TypeValeurProp(std::int32_t(4));
  EXPECT_TRUE(e.Vue.EditerOptionNumero(entier, nullptr));
  ASSERT_EQ(e.Saisies->Captions, (std::vector<std::string>{"Modification de NotreInt (Integer)"}));
  EXPECT_EQ(OptionsParametrablesTest.NotreInt, 4);  // the program sees it at once
  EXPECT_FALSE(e.Vue.GetEstValeurParDefaut(entier));
  // The reset has to reach the record as well as the view's own flag: NotreInt goes from 4 back to
  // 3.
  EXPECT_TRUE(e.Vue.AffecterValeurParDefautAOptionNumero(entier));
  EXPECT_TRUE(e.Vue.GetEstValeurParDefaut(entier));
  EXPECT_EQ(OptionsParametrablesTest.NotreInt, 3);

  // A cancelled input changes nothing; an enumeration's input gets its names.
  e.Saisies->Confirmer = false;
  e.Vue.EditerOptionNumero(e.N("MesOptions.MonEnum"), nullptr);
  // The names were handed over although the input was then refused, which proves that the service
  // was asked.
  EXPECT_EQ(e.Saisies->NombreNoms, 7u);
  EXPECT_EQ(OptionsParametrablesTest.MesOptions.MonEnum, Deux);

  // A Boolean is toggled without the input service.
  const std::size_t appels = e.Saisies->Captions.size();
  // Confirmer is still false, so a toggle that did go through the service would be refused as well
  // as counted.
  e.Vue.EditerOptionNumero(e.N("NotreBool"), nullptr);
  EXPECT_EQ(e.Saisies->Captions.size(), appels);
  EXPECT_TRUE(OptionsParametrablesTest.NotreBool);
  EXPECT_EQ(e.Vue.GetStrValeur(e.N("NotreBool")), "TRUE");
}

TEST(VueOptionsWrapper, SousArbreAjouteUneSeuleFois)
{
  TOptionsEchantillon e;
  const std::int32_t avant = e.Vue.GetNbOptions();
  e.Wrapper.AddSubTree("MesOptions");  // exists: nothing changes
  e.Wrapper.AddSubTree("Nouveau");
  e.Wrapper.AddSubTree("Nouveau");
  TProprietes::TypeValeurProp v;
  // A subtree is itself a value of the tree, of type tvProprietes, and it appears among the
  // defaults as well as the current values.
  ASSERT_TRUE(e.Wrapper.ValeurOptions().TryGetValeur("Nouveau", v));
  EXPECT_EQ(v.TypeProp, TProprietes::tvProprietes);
  EXPECT_TRUE(e.Wrapper.ValeursParDefaut().ProprieteExiste("Nouveau"));
  // Finding MaChaine again shows that adding the existing MesOptions did not replace it with an
  // empty subtree.
  EXPECT_TRUE(e.Wrapper.ValeurOptions().TryGetValeur("MesOptions.MaChaine", v));
  // Only a lower bound: the test leaves open whether an empty subtree takes a row in the view.
  EXPECT_GE(e.Vue.GetNbOptions(), avant);
}

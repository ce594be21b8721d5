/*
 * Holds one global set of sample options and ties each of its fields, under a dotted name, to the
 * options wrapper. BindOptions does this for a given mode, and each binding brings together the
 * name, the live field and the matching field of a second object holding the defaults. A field
 * added to the structure therefore needs its own binding there.
 */
#include "console/framework/ExempleOptionsParametrables.h"


KV_CLASSE_IMPL(TOptionsWrapperTest)

TypeTestOptionsParametrables TypeTestOptionsParametrables::Defauts()
{
  TypeTestOptionsParametrables r;
  // Number m is bit m % 8 of byte m / 8: 60 is bit 4 of byte 7.
  for (int m = 1; m <= 60; ++m) r.MesOptions.MesSemaines[m / 8] |= static_cast<std::uint8_t>(1u << (m % 8));
  // 1, 2 and 3 make 0x0E in byte 0; 8 and 9 make 0x03 in byte 1.
  for (int m : {1, 2, 3, 8, 9}) r.TesOptions.TonSetOfNonType[m / 8] |= static_cast<std::uint8_t>(1u << (m % 8));
  r.TesOptions.UneDate = TDateTime(37200.0);  // 5 November 2001
  return r;
}

// Filled by a call at start-up, so static initialisers in other source files cannot count on its
// contents.
TypeTestOptionsParametrables OptionsParametrablesTest = TypeTestOptionsParametrables::Defauts();

TOptionsWrapperTest::TOptionsWrapperTest()
{
  FNomOptions = "TestOptionsParametrables";
}

void TOptionsWrapperTest::BindOptions(TypeModeLiaison AMode)
{
  // Static because the bindings receive addresses inside it, which must stay valid after the call.
  static const TypeTestOptionsParametrables d = TypeTestOptionsParametrables::Defauts();
  auto& o = OptionsParametrablesTest;
  if (AMode == mlInitWrapper)
  {
    AddSubTree("MesOptions");
    AddSubTree("TesOptions");
  }
  Bind("NotreBool", &o.NotreBool, &d.NotreBool, "ce que fait ce booleen", AMode);
  Bind("NotreInt", &o.NotreInt, &d.NotreInt, "une valeur entière", AMode);
  Bind("MesOptions.MaChaine", &o.MesOptions.MaChaine, &d.MesOptions.MaChaine, "chaine pour test", AMode);
  // The casts rely on the enumeration being declared over std::uint8_t.
  BindEnum("MesOptions.MonEnum", reinterpret_cast<std::uint8_t*>(&o.MesOptions.MonEnum),
           reinterpret_cast<const std::uint8_t*>(&d.MesOptions.MonEnum), "enum pour test", TypeInfo<TypeEnumPourTest>(), AMode);
  // 8 is the size of the array in bytes and must follow any change to it.
  BindSet("MesOptions.MesSemaines", o.MesOptions.MesSemaines, d.MesOptions.MesSemaines, "des semaines", 8, nullptr, AMode);
  Bind("MesOptions.UnCardinal", &o.MesOptions.UnCardinal, &d.MesOptions.UnCardinal, "un cardinal", AMode);
  Bind("MesOptions.UnInt64", &o.MesOptions.UnInt64, &d.MesOptions.UnInt64, "un Int64", AMode);
  Bind("MesOptions.UnDouble", &o.MesOptions.UnDouble, &d.MesOptions.UnDouble, "un Double", AMode);
  BindSet("TesOptions.TonSetOfType", o.TesOptions.TonSetOfType.Octets(), d.TesOptions.TonSetOfType.Octets(), "set of typé",
          static_cast<std::int32_t>(TypeSetOfPourTest::TailleMemoire), TypeInfo<TypeSetOfPourTest>(), AMode);
  BindSet("TesOptions.TonSetOfNonType", o.TesOptions.TonSetOfNonType, d.TesOptions.TonSetOfNonType, "set of non typé", 4, nullptr,
          AMode);
  // Dates have no binding of their own: the value goes as a date and comes back.
  if (AMode == mlInitWrapper)
  {
    // Value and default go to two stores under the same name. In the other modes an entry missing
    // from the first store leaves the field as it was.
    FValeurOptions.Affecter("TesOptions.UneDate", TProprietes::TypeValeurProp::DateHeure(o.TesOptions.UneDate));
    FValeursParDefaut.Affecter("TesOptions.UneDate", TProprietes::TypeValeurProp::DateHeure(d.TesOptions.UneDate));
    AjouterInfo("TesOptions.UneDate", "une date", nullptr);
  }
  else if (TProprietes::TypeValeurProp v; FValeurOptions.TryGetValeur("TesOptions.UneDate", v))
    o.TesOptions.UneDate = v.EnDateTime();
}

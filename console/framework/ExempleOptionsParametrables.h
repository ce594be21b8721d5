// The sample option set of the options editor, bound by hand: every kind of option.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/OptionsWrapper.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"

// The underlying type must stay one byte wide, as the binding reaches the value through a
// std::uint8_t pointer.
KV_ENUM(TypeEnumPourTest, std::uint8_t, Un, Deux, Trois, Quatre, Cinq, Six, Sept)
using TypeSetOfPourTest = TEnsemble<TypeEnumPourTest>;

// The member initialisers give only part of the defaults: Defauts adds the untyped sets and the
// date, so a bare object is not the default one.
struct TypeTestOptionsParametrables
{
  bool NotreBool = false;
  std::int32_t NotreInt = 3;
  struct
  {
    std::string MaChaine = "Yep";
    TypeEnumPourTest MonEnum = Deux;
    // Eight bytes hold bits 0 to 63, bit 0 staying unused by default.
    std::uint8_t MesSemaines[8] = {};  // cycle numbers 1 to 60
    std::uint32_t UnCardinal = 1500;
    std::int64_t UnInt64 = 99999999999;
    double UnDouble = 3.141592653589793;
  } MesOptions;
  struct
  {
    TypeSetOfPourTest TonSetOfType{Un, Quatre};
    // Room for members 0 to 31.
    std::uint8_t TonSetOfNonType[4] = {};  // members 1, 2, 3, 8 and 9
    TDateTime UneDate;
  } TesOptions;

  static TypeTestOptionsParametrables Defauts();
};

extern TypeTestOptionsParametrables OptionsParametrablesTest;

class TOptionsWrapperTest : public TOptionsWrapper
{
  KV_CLASSE(TOptionsWrapperTest, TOptionsWrapper)
  TOptionsWrapperTest();
  void Lier(TypeModeLiaison AMode) override { BindOptions(AMode); }
  void BindOptions(TypeModeLiaison AMode);
};

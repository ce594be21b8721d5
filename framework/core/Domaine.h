// A domain: a set of cycle numbers 1..62, carried as one 64-bit value.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Comparateurs.h"

// Holds a set of cycles as a bit mask, with adapters that let generic code compare, serialise and
// print it through untyped pointers. The default value is the empty set.
struct TypeDomaine
{
  std::uint64_t Valeur = 0;  // cycle n is bit n

  static constexpr int CycleMin = 1;
  static constexpr int CycleMax = 62;
  // The range test must come first: shifting a 64-bit value by a negative count, or by 64 or more,
  // is undefined.
  bool Contient(int ACycle) const { return ACycle >= CycleMin && ACycle <= CycleMax && (Valeur >> ACycle & 1u); }
  void Inclure(int ACycle)
  {
    // A cycle out of range is ignored without an error. The one is widened to 64 bits so that the
    // shift can reach cycle 62.
    if (ACycle >= CycleMin && ACycle <= CycleMax) Valeur |= std::uint64_t(1) << ACycle;
  }
  static std::int32_t Comparer(const TypeDomaine& A, const TypeDomaine& B);
  // "[1..3,7]"; "[]" when empty.
  std::string ToString() const;
};

class TComparerDomaine
{
public:
  static std::int32_t ComparerDomaines(const void* A, const void* B);
  static TRef<IComparateurNonType> GetComparateur();
};

class TSerializerDomaine
{
public:
  static void SerialiserDomaine(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static TSerialiseur_ GetSerialiseur() { return &SerialiserDomaine; }
};

class TStringReprDomaine : public TStringReprDecl
{
public:
  std::string ToStringRepr(const void* AContenu) const override;
  static const TStringReprDomaine* Instance();
};

/*
 * Supplies the comparison and serialisation functions that work on untyped addresses, each one
 * trusting the caller to pass values of the type it casts or copies to. Scalars are copied out and
 * ordered by one template, while sets, identifiers and blobs end in a common byte comparison whose
 * result is reduced to -1, 0 or 1. Doubles first get a rank from their bit pattern, so that NaNs
 * and infinities have a definite place. The serialisers share one macro body in which the mode
 * decides whether the value is written or replaced.
 */
#include "framework/core/Comparateurs.h"

#include <cstring>

#include "framework/core/Flux.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TComparateurNonTypeFoncComparaison)
KV_CLASSE_IMPL(TComparateurEnsemble)

namespace
{
template <class T>
std::int32_t Ordre(const void* A, const void* B)
{
  T a, b;
  // Copying the bytes avoids any alignment requirement on the two addresses.
  std::memcpy(&a, A, sizeof a);
  std::memcpy(&b, B, sizeof b);
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The class of a double's bit pattern in the total order.
int ClasseDouble(std::uint64_t p)
{
  // The ranks are 0 for negative NaNs, 1 for minus infinity, 2 for finite values, 3 for plus
  // infinity and 4 for positive NaNs. The tests go up through the unsigned patterns, so each
  // relies on the ones before it; minus zero, 8000000000000000, passes the first three and gets 2.
  if (p < 0x7FF0000000000000ull) return 2;
  if (p == 0x7FF0000000000000ull) return 3;
  if (p <= 0x7FFFFFFFFFFFFFFFull) return 4;
  if (p <= 0xFFEFFFFFFFFFFFFFull) return 2;
  if (p == 0xFFF0000000000000ull) return 1;
  return 0;
}
}  // namespace

std::int32_t TComparateurEnsemble::Comparer(const void* A, const void* B)
{
  return TBaseComparer::ComparerOctets(A, B, static_cast<std::size_t>(FSize));
}

std::int32_t TBaseComparer::ComparerOctets(const void* A, const void* B, std::size_t ACount)
{
  // A zero count skips memcmp, since the data pointer of an empty blob may be null.
  int r = ACount ? std::memcmp(A, B, ACount) : 0;
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::int32_t TBaseComparer::ComparerAnsiChar(const void* A, const void* B) { return Ordre<std::uint8_t>(A, B); }
// The value is read as a byte, not as a bool, so two nonzero bytes that differ, such as 1 and 2,
// are not equal.
std::int32_t TBaseComparer::ComparerBoolean(const void* A, const void* B) { return Ordre<std::uint8_t>(A, B); }
std::int32_t TBaseComparer::ComparerByte(const void* A, const void* B) { return Ordre<std::uint8_t>(A, B); }
std::int32_t TBaseComparer::ComparerChar(const void* A, const void* B) { return Ordre<std::uint16_t>(A, B); }
std::int32_t TBaseComparer::ComparerWord(const void* A, const void* B) { return Ordre<std::uint16_t>(A, B); }
std::int32_t TBaseComparer::ComparerCardinal(const void* A, const void* B) { return Ordre<std::uint32_t>(A, B); }
std::int32_t TBaseComparer::ComparerInteger(const void* A, const void* B) { return Ordre<std::int32_t>(A, B); }
std::int32_t TBaseComparer::ComparerInt64(const void* A, const void* B) { return Ordre<std::int64_t>(A, B); }
std::int32_t TBaseComparer::ComparerDate(const void* A, const void* B) { return Ordre<double>(A, B); }

std::int32_t TBaseComparer::ComparerDouble(const void* A, const void* B)
{
  std::uint64_t a, b;
  std::memcpy(&a, A, 8);
  std::memcpy(&b, B, 8);
  // Identical patterns are settled here, so a NaN equals itself, and each infinity, having a
  // single pattern, never reaches the switch.
  if (a == b) return 0;
  int ca = ClasseDouble(a), cb = ClasseDouble(b);
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca)
  {
    // Both values are finite here, so the numeric order is complete; the two zeros differ in bits
    // but still compare equal.
    case 2: return Ordre<double>(A, B);
    case 4: return a < b ? -1 : 1;
    // Among negative NaNs the order is reversed: the larger pattern comes first, mirroring the
    // positive side.
    case 0: return a > b ? -1 : 1;
    default: return 0;
  }
}

std::int32_t TBaseComparer::ComparerTexte(const void* A, const void* B)
{
  const auto& a = *static_cast<const std::string*>(A);
  const auto& b = *static_cast<const std::string*>(B);
  return CompareChaineLocale({}, NORM_IGNORECASE, a, b);
}

std::int32_t TBaseComparer::ComparerTObject(const void* A, const void* B)
{
  // Only the pointers are read, never the objects, so null is accepted and sorts by its address
  // value. The order can change from one run to the next.
  auto a = reinterpret_cast<std::uintptr_t>(*static_cast<TObject* const*>(A));
  auto b = reinterpret_cast<std::uintptr_t>(*static_cast<TObject* const*>(B));
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TBaseComparer::ComparerTGUID(const void* A, const void* B)
{
  std::uint8_t a[16], b[16];
  static_cast<const TGUID*>(A)->VersOctets(a);
  static_cast<const TGUID*>(B)->VersOctets(b);
  return ComparerOctets(a, b, 16);
}

std::int32_t TBaseComparer::ComparerBlob(const void* A, const void* B)
{
  const auto& a = *static_cast<const TBytes*>(A);
  const auto& b = *static_cast<const TBytes*>(B);
  // Length outranks content: the single byte FF comes before the two bytes 00 00. Past this line
  // the sizes match, so one count is valid for both buffers.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return ComparerOctets(a.data(), b.data(), a.size());
}

// The set comparers follow memory order, not numeric value: the bytes 00 01 come before 01 00
// because the first byte decides.
std::int32_t TBaseComparer::ComparerEnsembleDeuxOctets(const void* A, const void* B) { return ComparerOctets(A, B, 2); }
std::int32_t TBaseComparer::ComparerEnsembleQuatreOctets(const void* A, const void* B) { return ComparerOctets(A, B, 4); }
std::int32_t TBaseComparer::ComparerEnsembleCinqOctets(const void* A, const void* B) { return ComparerOctets(A, B, 5); }
std::int32_t TBaseComparer::ComparerEnsembleSixOctets(const void* A, const void* B) { return ComparerOctets(A, B, 6); }
std::int32_t TBaseComparer::ComparerEnsembleSeptOctets(const void* A, const void* B) { return ComparerOctets(A, B, 7); }
std::int32_t TBaseComparer::ComparerEnsembleHuitOctets(const void* A, const void* B) { return ComparerOctets(A, B, 8); }
std::int32_t TBaseComparer::ComparerEnsembleNeufOctets(const void* A, const void* B) { return ComparerOctets(A, B, 9); }

// AContenu must point to a live object of type T even when reading, because the value is assigned
// over the old one. A mode other than mSerialise reads.
#define KV_SERIALISEUR(NOM, T, ECRIRE, LIRE)                                                   \
  void TBaseSerialiseur::NOM(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur) \
  {                                                                                            \
    if (AMode == mSerialise)                                                                   \
      AFormateur->ECRIRE(*static_cast<T*>(AContenu));                                          \
    else                                                                                       \
      *static_cast<T*>(AContenu) = AFormateur->LIRE();                                         \
  }
KV_SERIALISEUR(SerialiserBool, bool, WriteBoolean, ReadBoolean)
KV_SERIALISEUR(SerialiserChar, char16_t, WriteChar, ReadChar)
KV_SERIALISEUR(SerialiserInteger, std::int32_t, WriteLongint, ReadLongint)
KV_SERIALISEUR(SerialiserWord, std::uint16_t, WriteWord, ReadWord)
KV_SERIALISEUR(SerialiserCardinal, std::uint32_t, WriteLongWord, ReadLongWord)
KV_SERIALISEUR(SerialiserDouble, double, WriteDouble, ReadDouble)
KV_SERIALISEUR(SerialiserTDateTime, TDateTime, WriteDateTime, ReadDateTime)
KV_SERIALISEUR(SerialiserString, std::string, WriteString, ReadString)

bool TStringReprDecl::FromStrinRepr(void*, const std::string&) const { return false; }

std::vector<std::string> TDynArray::CopierTableauChaines(const std::vector<std::string>& ATableau)
{
  std::vector<std::string> r;
  r.reserve(ATableau.size());
  // Building from pointer and length keeps embedded nulls and forces a fresh buffer, even with a
  // string implementation that shares storage on copy.
  for (const std::string& s : ATableau) r.emplace_back(s.data(), s.size());
  return r;
}

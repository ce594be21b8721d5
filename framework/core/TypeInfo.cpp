/*
 * Supplies the descriptors of the built-in types and the operations that interpret a descriptor:
 * naming and parsing enumeration values, reading and writing ordinals in raw memory, sizing sets
 * and finding interface methods. Each built-in descriptor is a constant static local, so its
 * pointer can be kept and repeated calls return the same address. Component and parent types are
 * reached by calling the function pointers held in the descriptor.
 */
#include "framework/core/TypeInfo.h"

#include <cstring>

#include "framework/core/Unicode.h"

const char* NomGenreType(TTypeKind AKind)
{
  // Indexed by the numeric kind, so the order must follow TTypeKind; a value past the table gives
  // "tkUnknown".
  static constexpr const char* s_noms[] = {
      "tkUnknown", "tkInteger",  "tkChar",      "tkEnumeration", "tkFloat",   "tkString", "tkSet",   "tkClass",
      "tkMethod",  "tkWChar",    "tkLString",   "tkWString",     "tkVariant", "tkArray",  "tkRecord", "tkInterface",
      "tkInt64",   "tkDynArray", "tkUString",   "tkClassRef",    "tkPointer", "tkProcedure", "tkMRecord"};
  return AKind < std::size(s_noms) ? s_noms[AKind] : "tkUnknown";
}

const char* TTypeInfo::NomValeur(std::int64_t AValeur) const
{
  if (!Noms || AValeur < MinValue || AValeur > MaxValue) return nullptr;
  // The table starts at MinValue: with bounds 5..7, value 6 takes entry 1.
  return Noms[AValeur - MinValue];
}

bool TTypeInfo::ValeurDuNom(std::string_view ANom, std::int64_t& AValeur) const
{
  if (!Noms || ANom.size() >= 256) return false;
  // The scan stops at the first match, so the lowest value wins among names that differ only by
  // case. AValeur is untouched on failure.
  for (std::int64_t v = MinValue; v <= MaxValue; ++v)
    if (EgalSansCasseAscii(Noms[v - MinValue], ANom))
    {
      AValeur = v;
      return true;
    }
  return false;
}

std::int64_t TTypeInfo::LireOrdinal(const void* p) const
{
  switch (OrdType)
  {
    // memcpy puts no alignment demand on p, and the type of v decides the extension: byte 0xFF
    // gives -1 here and 255 as otUByte.
    case otSByte: { std::int8_t v; std::memcpy(&v, p, 1); return v; }
    case otUByte: { std::uint8_t v; std::memcpy(&v, p, 1); return v; }
    case otSWord: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
    case otUWord: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    case otSLong: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
    case otULong: { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
  }
  return 0;
}

void TTypeInfo::EcrireOrdinal(void* p, std::int64_t v) const
{
  switch (OrdType)
  {
    // Signed and unsigned share a branch because narrowing keeps the same low bits: -1 is stored
    // as 0xFF. The range is not checked, so 300 is stored in one byte as 44.
    case otSByte:
    case otUByte: { auto o = static_cast<std::uint8_t>(v); std::memcpy(p, &o, 1); break; }
    case otSWord:
    case otUWord: { auto o = static_cast<std::uint16_t>(v); std::memcpy(p, &o, 2); break; }
    case otSLong:
    case otULong: { auto o = static_cast<std::uint32_t>(v); std::memcpy(p, &o, 4); break; }
  }
}

std::int64_t TTypeInfo::DebutEnsemble() const
{
  PTypeInfo c = Composant ? Composant() : nullptr;
  std::int64_t min = c ? c->MinValue : 0;
  // Division truncates towards zero, so a negative minimum is rounded on its magnitude: 10 gives
  // 8, but -3 gives -8.
  return min >= 0 ? min / 8 * 8 : -((-min + 7) / 8 * 8);
}

std::size_t TTypeInfo::OctetsEnsemble() const
{
  PTypeInfo c = Composant ? Composant() : nullptr;
  std::int64_t max = c ? c->MaxValue : 0;
  // Members 0..16 give 16 / 8 + 1 = 3 bytes. This can be less than Taille, since TEnsemble pads 3
  // bytes to 4.
  return static_cast<std::size_t>((max - DebutEnsemble()) / 8 + 1);
}

namespace
{
constexpr const char* s_nomsBooleen[] = {"False", "True"};
}

// The designated initialisers must follow the field order of TTypeInfo; omitted fields keep their
// defaults.
#define KV_INFO_BASE(T, ...)               \
  PTypeInfo KvTypeInfoDe(const T*)         \
  {                                        \
    static const TTypeInfo s_info{__VA_ARGS__}; \
    return &s_info;                        \
  }

KV_INFO_BASE(bool, .Kind = tkEnumeration, .Nom = "Boolean", .Taille = 1, .OrdType = otUByte, .MinValue = 0,
             .MaxValue = 1, .Noms = s_nomsBooleen)
KV_INFO_BASE(std::int8_t, .Kind = tkInteger, .Nom = "ShortInt", .Taille = 1, .OrdType = otSByte, .MinValue = INT8_MIN,
             .MaxValue = INT8_MAX)
KV_INFO_BASE(std::uint8_t, .Kind = tkInteger, .Nom = "Byte", .Taille = 1, .OrdType = otUByte, .MinValue = 0,
             .MaxValue = UINT8_MAX)
KV_INFO_BASE(std::int16_t, .Kind = tkInteger, .Nom = "SmallInt", .Taille = 2, .OrdType = otSWord,
             .MinValue = INT16_MIN, .MaxValue = INT16_MAX)
KV_INFO_BASE(std::uint16_t, .Kind = tkInteger, .Nom = "Word", .Taille = 2, .OrdType = otUWord, .MinValue = 0,
             .MaxValue = UINT16_MAX)
KV_INFO_BASE(std::int32_t, .Kind = tkInteger, .Nom = "Integer", .Taille = 4, .OrdType = otSLong,
             .MinValue = INT32_MIN, .MaxValue = INT32_MAX)
KV_INFO_BASE(std::uint32_t, .Kind = tkInteger, .Nom = "Cardinal", .Taille = 4, .OrdType = otULong, .MinValue = 0,
             .MaxValue = UINT32_MAX)
KV_INFO_BASE(std::int64_t, .Kind = tkInt64, .Nom = "Int64", .Taille = 8, .MinValue = INT64_MIN, .MaxValue = INT64_MAX)
KV_INFO_BASE(std::uint64_t, .Kind = tkInt64, .Nom = "UInt64", .Taille = 8, .MinValue = 0, .MaxValue = -1)
KV_INFO_BASE(float, .Kind = tkFloat, .Nom = "Single", .Taille = 4, .FloatType = ftSingle)
KV_INFO_BASE(double, .Kind = tkFloat, .Nom = "Double", .Taille = 8, .FloatType = ftDouble)
KV_INFO_BASE(char16_t, .Kind = tkWChar, .Nom = "Char", .Taille = 2, .OrdType = otUWord, .MinValue = 0,
             .MaxValue = UINT16_MAX)
KV_INFO_BASE(std::string, .Kind = tkUString, .Nom = "string", .Taille = sizeof(std::string),
             .Operations = &KvOperationsValeur<std::string>)
KV_INFO_BASE(TGUID, .Kind = tkRecord, .Nom = "TGUID", .Taille = sizeof(TGUID))
KV_INFO_BASE(TDateTime, .Kind = tkFloat, .Nom = "TDateTime", .Taille = 8, .FloatType = ftDouble)

std::size_t TInterfaceInfo::NombreTotalMethodes() const
{
  PTypeInfo p = Parent ? Parent() : nullptr;
  return NombreMethodes + (p && p->Interface ? p->Interface->NombreTotalMethodes() : 0);
}

const TMethodeInfo* TInterfaceInfo::Methode(std::size_t APosition) const
{
  if (APosition < 3) return nullptr;
  PTypeInfo p = Parent ? Parent() : nullptr;
  std::size_t avant = p && p->Interface ? p->Interface->NombreTotalMethodes() : 0;
  std::size_t i = APosition - 3;
  // The position is passed on unchanged because the parent's own numbering also starts at 3. With
  // 2 inherited methods, position 4 goes to the parent and position 5 is entry 0 of this
  // interface.
  if (i < avant) return p->Interface->Methode(APosition);
  i -= avant;
  return i < NombreMethodes ? &Methodes[i] : nullptr;
}
KV_INFO_BASE(TClass, .Kind = tkClassRef, .Nom = "TClass", .Taille = sizeof(TClass))

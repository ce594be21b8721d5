/*
 * Writes and reads typed values as raw bytes on the stream held by the base class. Scalars go
 * through WriteRaw and ReadRaw at their memory size, while strings, byte blocks and arrays put an
 * Int32 count first. Write and Read dispatch on type information, handle enumerations, sets and
 * dynamic arrays here, and leave other kinds, or enumerations and sets stored by name, to the base
 * class. Nothing in the data tells the type of a value, so reads must follow the writes in the
 * same order with the same types and options.
 */
#include "framework/core/BinaryFormatter.h"

#include <bit>
#include <cstring>

#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"
#include "framework/core/Unicode.h"

// Every multi-byte value is little-endian; on this host that is the memory order,
// so values are copied as they lie.
static_assert(std::endian::native == std::endian::little, "the binary format is written on little-endian hosts");

KV_CLASSE_IMPL(TBinaryFormatter)

namespace
{
constexpr std::uint64_t kLimiteLongueur = 0x80000000ull;  // 2^31
constexpr std::uint64_t kLimiteFlux = 0xFFFFFFFFull;

[[noreturn]] void LeverTropGros(int AGo) { throw Exception(BinaryFormatter_RS_ElementTropGros_D, {AGo}); }
}  // namespace

TBinaryFormatter::TBinaryFormatter(TStream* AStream, bool ALibererFlux, const TEncoding* AEncoding)
    : TCustomFormateur(AEncoding, AStream, ALibererFlux)
{
}

// The prefix is a signed Int32, so 2^31 - 1 is the largest length accepted; one more would turn
// negative when converted.
std::int32_t TBinaryFormatter::LongueurVerifiee(std::size_t ALongueur)
{
  if (ALongueur >= kLimiteLongueur) LeverTropGros(2);
  return static_cast<std::int32_t>(ALongueur);
}

// Defines the Write and Read pair of one scalar type. The size of T is the size in the stream, so
// changing a type in the list below changes the format.
#define KV_SCALAIRE(NOM, T)                                \
  void TBinaryFormatter::Write##NOM(T AValeur) { WriteRaw(&AValeur, sizeof(T)); } \
  T TBinaryFormatter::Read##NOM()                          \
  {                                                        \
    T v;                                                   \
    ReadRaw(&v, sizeof(T));                                \
    return v;                                              \
  }
KV_SCALAIRE(ShortInt, std::int8_t)
KV_SCALAIRE(SmallInt, std::int16_t)
KV_SCALAIRE(Integer, std::int32_t)
KV_SCALAIRE(Int64, std::int64_t)
KV_SCALAIRE(Byte, std::uint8_t)
KV_SCALAIRE(Word, std::uint16_t)
KV_SCALAIRE(Cardinal, std::uint32_t)
KV_SCALAIRE(UInt64, std::uint64_t)
KV_SCALAIRE(Single, float)
KV_SCALAIRE(Double, double)
KV_SCALAIRE(DateTime, TDateTime)
KV_SCALAIRE(Char, char16_t)
#undef KV_SCALAIRE

void TBinaryFormatter::WriteBoolean(bool AValeur)
{
  std::uint8_t o = AValeur ? 1 : 0;
  WriteRaw(&o, 1);
}

bool TBinaryFormatter::ReadBoolean()
{
  std::uint8_t o;
  ReadRaw(&o, 1);
  // Writing produces just 0 or 1, but any non-zero byte reads back as true.
  return o != 0;
}

void TBinaryFormatter::WriteRaw(const void* ABuffer, std::int32_t ACount) { FFlux->WriteBuffer(ABuffer, ACount); }

void TBinaryFormatter::ReadRaw(void* ABuffer, std::int32_t ACount) { FFlux->ReadBuffer(ABuffer, ACount); }

void TBinaryFormatter::WriteString(std::string_view AValeur)
{
  if (FEncodage->EstUtf8())
  {
    // Checked before the length goes out, so a refused text leaves nothing in the stream.
    if (!EstUtf8Valide(AValeur)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    std::int32_t n = LongueurVerifiee(AValeur.size());
    WriteInteger(n);
    FFlux->WriteBuffer(AValeur.data(), n);
    return;
  }
  // The prefix counts encoded bytes, not characters, hence the conversion before the length is
  // known.
  TBytes o = FEncodage->GetBytes(AValeur);
  std::int32_t n = LongueurVerifiee(o.size());
  WriteInteger(n);
  FFlux->WriteBuffer(o.data(), n);
}

std::string TBinaryFormatter::ReadString()
{
  // The count is checked before the buffer is allocated, so a damaged length cannot demand memory
  // for data that is not there.
  std::size_t n = VerifierCompte(ReadInteger(), 1);
  std::string r(n, '\0');
  FFlux->ReadBuffer(r.data(), static_cast<std::int64_t>(n));
  if (FEncodage->EstUtf8())
  {
    if (!EstUtf8Valide(r)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    return r;
  }
  return FEncodage->GetString({reinterpret_cast<const std::uint8_t*>(r.data()), r.size()});
}

void TBinaryFormatter::ReadStringInto(std::string& AValeur)
{
  if (!FEncodage->EstUtf8())
  {
    // Other encodings need a conversion into a new string, so reusing the caller's buffer would
    // gain nothing here.
    TCustomFormateur::ReadStringInto(AValeur);
    return;
  }
  try
  {
    std::size_t n = VerifierCompte(ReadInteger(), 1);
    AValeur.resize(n);
    FFlux->ReadBuffer(AValeur.data(), static_cast<std::int64_t>(n));
  }
  catch (...)
  {
    // On failure the caller gets an empty text rather than a partly filled one; the stream
    // position is not restored.
    AValeur.clear();
    throw;
  }
  if (!EstUtf8Valide(AValeur))
  {
    AValeur.clear();
    throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
  }
}

void TBinaryFormatter::WriteGUID(const TGUID& AValeur)
{
  std::uint8_t o[16];
  AValeur.VersOctets(o);
  WriteRaw(o, 16);
}

TGUID TBinaryFormatter::ReadGUID()
{
  std::uint8_t o[16];
  ReadRaw(o, 16);
  return TGUID::DepuisOctets(o);
}

void TBinaryFormatter::WriteBytes(std::span<const std::uint8_t> AValeur)
{
  std::int32_t n = LongueurVerifiee(AValeur.size());
  WriteInteger(n);
  FFlux->WriteBuffer(AValeur.data(), n);
}

TBytes TBinaryFormatter::ReadBytes()
{
  TBytes r;
  ReadBytes(r);
  return r;
}

void TBinaryFormatter::ReadBytes(TBytes& AOctets)
{
  std::size_t n = VerifierCompte(ReadInteger(), 1);
  FFlux->LireOctets(AOctets, static_cast<std::int64_t>(n));
}

std::span<const std::uint8_t> TBinaryFormatter::ReadBytesSansCopie(TBytes& ATampon)
{
  // From memory the count too is read in place, refused as VerifierCompte would.
  if (const std::uint8_t* p = FFlux->PasserOctets(4))
  {
    std::int32_t compte;
    std::memcpy(&compte, p, 4);
    // The count is signed in the stream; converted to size_t unchecked, -1 would become a huge
    // length.
    if (compte < 0) LeverErreurEtendue();
    return {FFlux->PasserOctets(compte), static_cast<std::size_t>(compte)};
  }
  // The stream gave no direct access, so the whole block, count included, is read into the
  // caller's buffer, which must outlive the returned span.
  ReadBytes(ATampon);
  return ATampon;
}

namespace
{
template <class T>
std::vector<T> LireTableau4(TStream* AFlux, std::size_t ACompte)
{
  static_assert(sizeof(T) == 4);
  std::vector<T> r(ACompte);
  // A count of 3 reads 12 bytes; callers have already checked the count at four bytes per element.
  AFlux->ReadBuffer(r.data(), static_cast<std::int64_t>(ACompte * 4));  // little-endian host
  return r;
}
}  // namespace

std::vector<std::int32_t> TBinaryFormatter::ReadIntegerArray()
{
  return LireTableau4<std::int32_t>(FFlux, VerifierCompte(ReadInteger(), 4));
}

std::vector<std::uint32_t> TBinaryFormatter::ReadCardinalArray()
{
  return LireTableau4<std::uint32_t>(FFlux, VerifierCompte(ReadInteger(), 4));
}

void TBinaryFormatter::WriteStream(TStream* AFlux)
{
  std::int64_t taille = AFlux->GetSize();
  // The size prefix is a UInt32; a larger stream is refused before anything is written.
  if (static_cast<std::uint64_t>(taille) > kLimiteFlux) LeverTropGros(4);
  WriteCardinal(static_cast<std::uint32_t>(taille));
  // The size is already written, so a copy of a different length would make the following values
  // unreadable and has to raise. An empty stream consists of its zero size alone.
  if (taille > 0 && FFlux->CopyFrom(*AFlux, 0) != taille) LeverErreurEcriture();
}

std::int64_t TBinaryFormatter::ReadStream(TStream* AFlux)
{
  // Held in 64 bits so that sizes from 2^31 upwards stay positive in the comparison below.
  std::int64_t n = ReadCardinal();
  if (n == 0) return 0;
  // Tested before the copy, so a truncated block adds nothing to AFlux.
  if (n > FFlux->Restant()) LeverErreurLecture();
  AFlux->CopyFrom(*FFlux, n);
  return n;
}

bool TBinaryFormatter::ReadIntegerIfEqual(std::int32_t AValeur)
{
  std::int64_t pos = FFlux->Position();
  std::int32_t v;
  // Read returns a short count at the end of the stream where ReadBuffer would raise, which lets
  // the method answer false and go back.
  if (FFlux->Read(&v, 4) == 4 && v == AValeur) return true;
  FFlux->SetPosition(pos);
  return false;
}

bool TBinaryFormatter::ReadBytesIfEqual(std::span<const std::uint8_t> AValeur)
{
  std::int32_t n = LongueurVerifiee(AValeur.size());
  std::int64_t pos = FFlux->Position();
  std::int32_t lu;
  if (FFlux->Read(&lu, 4) == 4 && lu == n)
  {
    // Two empty blocks match on their count alone, and the count stays consumed.
    if (n == 0) return true;
    // Avoids allocating and reading when the stream cannot hold the block.
    if (FFlux->Restant() >= n)
    {
      TBytes o(static_cast<std::size_t>(n));
      if (FFlux->Read(o.data(), n) == n && std::memcmp(o.data(), AValeur.data(), o.size()) == 0) return true;
    }
  }
  FFlux->SetPosition(pos);
  return false;
}

bool TBinaryFormatter::ReadStringIfEqual(std::string_view AValeur)
{
  // WriteString and WriteBytes share one layout, so the encoded bytes can be compared without
  // decoding the stream.
  if (FEncodage->EstUtf8())
    return ReadBytesIfEqual({reinterpret_cast<const std::uint8_t*>(AValeur.data()), AValeur.size()});
  TBytes o = FEncodage->GetBytes(AValeur);
  return ReadBytesIfEqual(o);
}

// ---------------------------------------------------------------------------

namespace
{
// Tells whether a set holds elements outside AMin..AMax, and removes them if asked. Bit 0 is the
// lowest bit of the first byte and stands for ADebut: with ADebut 8, bit 3 of the second byte is
// bit 11, element 19. AEffacer writes through the const pointer, so it must be true only for a
// modifiable buffer, as in Read.
bool BitsHorsBornes(const std::uint8_t* o, std::size_t AOctets, std::int64_t ADebut, std::int64_t AMin,
                    std::int64_t AMax, bool AEffacer)
{
  bool trouve = false;
  for (std::int64_t bit = 0; bit < static_cast<std::int64_t>(AOctets) * 8; ++bit)
  {
    std::int64_t e = ADebut + bit;
    if ((e < AMin || e > AMax) && (o[bit / 8] >> (bit % 8) & 1))
    {
      trouve = true;
      if (AEffacer)
        const_cast<std::uint8_t*>(o)[bit / 8] = static_cast<std::uint8_t>(o[bit / 8] & ~(1u << (bit % 8)));
    }
  }
  return trouve;
}
}  // namespace

void TBinaryFormatter::Write(const void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo)
{
  bool parNom = AOptions & OPT_PAR_NOM;
  switch (ATypeInfo->Kind)
  {
    case tkEnumeration:
      if (parNom) break;
      {
        // The ordinal takes four bytes in the stream whatever its size in memory, and is checked
        // before being written.
        std::int64_t v = ATypeInfo->LireOrdinal(AValeur);
        if (v < ATypeInfo->MinValue || v > ATypeInfo->MaxValue) throw ERangeError(RTLConsts_RS_SWriteError);
        WriteInteger(static_cast<std::int32_t>(v));
      }
      return;
    case tkSet:
      if (parNom) break;
      {
        PTypeInfo c = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
        std::size_t n = ATypeInfo->OctetsEnsemble();
        const auto* o = static_cast<const std::uint8_t*>(AValeur);
        // Without component type information there are no bounds to check, and the bytes go out as
        // they are.
        if (c && BitsHorsBornes(o, n, ATypeInfo->DebutEnsemble(), c->MinValue, c->MaxValue, false))
          throw ERangeError(RTLConsts_RS_SWriteError);
        WriteRaw(o, static_cast<std::int32_t>(n));
      }
      return;
    case tkDynArray:
    {
      PTypeInfo e = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
      if (!e) throw Exception(BinaryFormatter_RS_TypeElementsInconnu_S, {ATypeInfo->Nom});
      std::size_t n = ATypeInfo->Tableau->Longueur(AValeur);
      WriteInteger(LongueurVerifiee(n));
      // Element wants a non-const pointer; the elements are only read here.
      void* tableau = const_cast<void*>(AValeur);
      // Each element goes back through this method with the same options, so a nested array writes
      // its own count in turn.
      for (std::size_t i = 0; i < n; ++i) Write(ATypeInfo->Tableau->Element(tableau, i), AOptions, e);
      return;
    }
    default: break;
  }
  TCustomFormateur::Write(AValeur, AOptions, ATypeInfo);
}

void TBinaryFormatter::Read(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo)
{
  bool parNom = AOptions & OPT_PAR_NOM;
  bool tolerant = AOptions & OPT_TOLERANT;
  switch (ATypeInfo->Kind)
  {
    case tkEnumeration:
      if (parNom) break;
      {
        std::int64_t v = ReadInteger();
        if (v < ATypeInfo->MinValue || v > ATypeInfo->MaxValue)
        {
          if (!tolerant) throw ERangeError(RTLConsts_RS_SReadError);
          // In tolerant mode an unknown ordinal, such as one from a longer enumeration, becomes
          // the lowest value instead of raising.
          v = ATypeInfo->MinValue;
        }
        ATypeInfo->EcrireOrdinal(AValeur, v);
      }
      return;
    case tkSet:
      if (parNom) break;
      {
        PTypeInfo c = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
        std::size_t n = ATypeInfo->OctetsEnsemble();
        auto* o = static_cast<std::uint8_t*>(AValeur);
        ReadRaw(o, static_cast<std::int32_t>(n));
        // The variable can be larger than the bytes stored for the set; the rest is cleared so
        // that no old content remains.
        if (ATypeInfo->Taille > n) std::memset(o + n, 0, ATypeInfo->Taille - n);
        // The call must stay before the tolerant test: it is what clears the foreign elements in
        // tolerant mode. In strict mode the variable already holds the refused bytes when the
        // error is raised.
        if (c && BitsHorsBornes(o, n, ATypeInfo->DebutEnsemble(), c->MinValue, c->MaxValue, tolerant) && !tolerant)
          throw ERangeError(RTLConsts_RS_SReadError);
      }
      return;
    case tkDynArray:
    {
      PTypeInfo e = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
      if (!e) throw Exception(BinaryFormatter_RS_TypeElementsInconnu_S, {ATypeInfo->Nom});
      // Every element takes at least one byte: a count larger than what remains is damaged data.
      std::size_t n = VerifierCompte(ReadInteger(), 1);
      // The array must have its length before Element can give the address of each slot.
      ATypeInfo->Tableau->DefinirLongueur(AValeur, n);
      for (std::size_t i = 0; i < n; ++i) Read(ATypeInfo->Tableau->Element(AValeur, i), AOptions, e);
      return;
    }
    default: break;
  }
  TCustomFormateur::Read(AValeur, AOptions, ATypeInfo);
}

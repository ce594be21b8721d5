/*
 * Builds the general stream operations on Read, Write and Seek, and implements two memory streams:
 * one over a fixed block given by the caller, one over a growing buffer it frees itself. Read and
 * Write may return a short count; ReadBuffer, WriteBuffer and the LireOctets methods raise
 * instead. The memory streams share the position arithmetic and the bounds checks. A position may
 * lie past the end: Read then gives nothing, and writing to the growing buffer fills the gap with
 * zeros.
 */
#include "framework/core/Flux.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TStream)
KV_CLASSE_IMPL(TPointerStream)
KV_CLASSE_IMPL(TMemoryStream)
KV_CLASSE_IMPL(TBytesStream)

namespace
{
constexpr std::int64_t kTaillePiece = 1048576;

// The result is not bounded. At position 10, an offset of -20 from soCurrent gives -10, which the
// Seek methods below raise to 0; they leave a position past the end as it is.
std::int64_t NouvellePosition(std::int64_t APosition, std::int64_t ASize, std::int64_t AOffset, TSeekOrigin AOrigin)
{
  switch (AOrigin)
  {
    case soBeginning: return AOffset;
    case soCurrent: return APosition + AOffset;
    case soEnd: return ASize + AOffset;
  }
  return APosition;
}
}  // namespace

std::int64_t TStream::GetSize()
{
  // The size is found by seeking to the end, so the position is noted first and put back
  // afterwards.
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t taille = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return taille;
}

void TStream::SetSize(std::int64_t) { throw ENotSupportedException("Ce flux ne change pas de taille"); }

std::int64_t TStream::Restant()
{
  std::int64_t r = GetSize() - Position();
  return r > 0 ? r : 0;
}

void TStream::ReadBuffer(void* ABuffer, std::int64_t ACount)
{
  // A zero or negative count does nothing and does not raise; the buffer is not touched.
  if (ACount > 0 && Read(ABuffer, ACount) != ACount) LeverErreurLecture();
}

void TStream::WriteBuffer(const void* ABuffer, std::int64_t ACount)
{
  if (ACount > 0 && Write(ABuffer, ACount) != ACount) LeverErreurEcriture();
}

void TStream::LireOctets(TBytes& AOctets, std::int64_t ACount)
{
  // Tested before the conversion to size_t, which would turn a negative count into a huge size.
  if (ACount < 0) LeverErreurLecture();
  AOctets.resize(static_cast<std::size_t>(ACount));
  ReadBuffer(AOctets.data(), ACount);
}

// Null tells the caller that this stream has no memory block to point into; the position has not
// moved.
const std::uint8_t* TStream::PasserOctets(std::int64_t) { return nullptr; }

namespace
{
const std::uint8_t* PasserOctetsMemoire(const std::uint8_t* AData, std::int64_t ASize, std::int64_t& APosition,
                                        std::int64_t ACount)
{
  // Comparing with what remains, rather than adding ACount to the position, cannot overflow for a
  // huge count. The pointer returned leads into the stream's own memory, so for a TMemoryStream it
  // is valid only until the buffer is reallocated or freed.
  if (ACount < 0 || ACount > ASize - APosition) LeverErreurLecture();
  const std::uint8_t* p = AData + APosition;
  APosition += ACount;
  return p;
}

void LireOctetsMemoire(const std::uint8_t* AData, std::int64_t ASize, std::int64_t& APosition, TBytes& AOctets,
                       std::int64_t ACount)
{
  // Checked before AOctets is touched: a length larger than the remaining data raises without
  // allocating anything.
  if (ACount < 0 || ACount > ASize - APosition) LeverErreurLecture();
  AOctets.assign(AData + APosition, AData + APosition + ACount);
  APosition += ACount;
}
}  // namespace

void TPointerStream::LireOctets(TBytes& AOctets, std::int64_t ACount)
{
  LireOctetsMemoire(FData, FSize, FPosition, AOctets, ACount);
}

void TMemoryStream::LireOctets(TBytes& AOctets, std::int64_t ACount)
{
  LireOctetsMemoire(FData, FSize, FPosition, AOctets, ACount);
}

const std::uint8_t* TPointerStream::PasserOctets(std::int64_t ACount) { return PasserOctetsMemoire(FData, FSize, FPosition, ACount); }

const std::uint8_t* TMemoryStream::PasserOctets(std::int64_t ACount) { return PasserOctetsMemoire(FData, FSize, FPosition, ACount); }

std::int64_t TStream::CopyFrom(TStream& ASource, std::int64_t ACount)
{
  // A count of 0 means the whole source from its start, not "nothing"; a caller whose computed
  // count can be 0 has to test it first.
  if (ACount == 0)
  {
    ASource.SetPosition(0);
    ACount = ASource.GetSize();
  }
  std::int64_t reste = ACount;
  // The buffer holds one piece at most, so copying 2.5 MiB takes passes of 1, 1 and 0.5 MiB. If
  // the source runs short, the pieces already written stay in the destination.
  std::unique_ptr<std::uint8_t[]> tampon(new std::uint8_t[static_cast<std::size_t>(std::min(reste, kTaillePiece))]);
  while (reste > 0)
  {
    std::int64_t n = std::min(reste, kTaillePiece);
    ASource.ReadBuffer(tampon.get(), n);
    WriteBuffer(tampon.get(), n);
    reste -= n;
  }
  return ACount;
}

// ---------------------------------------------------------------------------

TPointerStream::TPointerStream(const void* AData, std::int64_t ASize, bool AEcriture)
    : FData(static_cast<std::uint8_t*>(const_cast<void*>(AData))), FSize(ASize), FEcriture(AEcriture)
{
}

void TPointerStream::Cibler(const void* AData, std::int64_t ASize)
{
  FData = static_cast<std::uint8_t*>(const_cast<void*>(AData));
  FSize = ASize;
  FPosition = 0;
  // A retargeted stream is read-only, whatever the constructor was given.
  FEcriture = false;
}

std::int64_t TPointerStream::Read(void* ABuffer, std::int64_t ACount)
{
  // With size 100 and position 90, asking for 30 gives 10; at position 120 the difference is
  // negative and is clamped to 0.
  std::int64_t n = std::clamp<std::int64_t>(FSize - FPosition, 0, std::max<std::int64_t>(ACount, 0));
  if (n > 0) std::memcpy(ABuffer, FData + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TPointerStream::Write(const void* ABuffer, std::int64_t ACount)
{
  // The count of 0 makes WriteBuffer raise EWriteError on a read-only block.
  if (!FEcriture) return 0;
  std::int64_t n = std::clamp<std::int64_t>(FSize - FPosition, 0, std::max<std::int64_t>(ACount, 0));
  if (n > 0) std::memcpy(FData + FPosition, ABuffer, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TPointerStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin)
{
  std::int64_t p = NouvellePosition(FPosition, FSize, AOffset, AOrigin);
  FPosition = std::max<std::int64_t>(p, 0);
  return FPosition;
}

// ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FData); }

void TMemoryStream::Agrandir(std::int64_t ACapaciteMin)
{
  if (ACapaciteMin <= FCapacity) return;
  // Growing by at least half keeps a long run of small writes from reallocating each time. From
  // capacity 64, a need of 65 gives 96, which the rounding below takes to 128.
  std::int64_t nouvelle = std::max<std::int64_t>(ACapaciteMin, FCapacity + FCapacity / 2);
  // Cache-line rounding, not whole pages: with page-sized blocks, an array allocated
  // right after the buffer starts a few bytes past the data modulo 4 KiB, and block
  // copies between the two stall on address aliasing (ten times slower at 64 KiB).
  nouvelle = (nouvelle + 63) & ~std::int64_t{63};
  // Kept in a separate pointer because a failed realloc leaves the old block allocated, and FData
  // must still own it.
  auto* p = static_cast<std::uint8_t*>(std::realloc(FData, static_cast<std::size_t>(nouvelle)));
  if (!p) throw EOutOfMemory(RTLConsts_RS_SOutOfMemory);
  FData = p;
  FCapacity = nouvelle;
}

std::int64_t TMemoryStream::Read(void* ABuffer, std::int64_t ACount)
{
  std::int64_t n = std::clamp<std::int64_t>(FSize - FPosition, 0, std::max<std::int64_t>(ACount, 0));
  if (n > 0) std::memcpy(ABuffer, FData + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* ABuffer, std::int64_t ACount)
{
  if (ACount <= 0) return 0;
  std::int64_t fin = FPosition + ACount;
  if (fin > FCapacity) Agrandir(fin);
  // After a Seek past the end, the skipped bytes are cleared, since realloc does not initialise
  // them: with size 10 and position 15, bytes 10 to 14 become zero.
  if (FPosition > FSize) std::memset(FData + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
  std::memcpy(FData + FPosition, ABuffer, static_cast<std::size_t>(ACount));
  FPosition = fin;
  if (fin > FSize) FSize = fin;
  return ACount;
}

std::int64_t TMemoryStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin)
{
  std::int64_t p = NouvellePosition(FPosition, FSize, AOffset, AOrigin);
  FPosition = std::max<std::int64_t>(p, 0);
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t ASize)
{
  if (ASize < 0) ASize = 0;
  Agrandir(ASize);
  // Shrinking keeps the capacity and the old bytes, so growing again has to clear them.
  if (ASize > FSize) std::memset(FData + FSize, 0, static_cast<std::size_t>(ASize - FSize));
  FSize = ASize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Reserver(std::int64_t ASize)
{
  // ASize counts from the current position, not from the start; only the capacity changes, not the
  // size.
  if (ASize > 0) Agrandir(FPosition + ASize);
}

void TMemoryStream::Clear()
{
  // The buffer is kept for reuse; the destructor frees it.
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::LoadFromBytes(std::span<const std::uint8_t> AOctets)
{
  Clear();
  if (!AOctets.empty()) Write(AOctets.data(), static_cast<std::int64_t>(AOctets.size()));
  // Write leaves the position at the end, so it is rewound for the first read.
  FPosition = 0;
}

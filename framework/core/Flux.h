// Streams of bytes: the abstract TStream and its in-memory forms.
// Read and Write move at most the count asked and return what they moved;
// ReadBuffer and WriteBuffer move all of it or raise EReadError / EWriteError.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/Classe.h"

using TBytes = std::vector<std::uint8_t>;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject
{
  KV_CLASSE(TStream, TObject)
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual std::int64_t Read(void* ABuffer, std::int64_t ACount) = 0;
  virtual std::int64_t Write(const void* ABuffer, std::int64_t ACount) = 0;
  virtual std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) = 0;
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t ASize);
  // Makes room for ASize more bytes after the position; streams that cannot ignore it.
  virtual void Reserver(std::int64_t ASize) { (void)ASize; }

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t APosition) { Seek(APosition, soBeginning); }
  // Bytes between the position and the end.
  std::int64_t Restant();

  void ReadBuffer(void* ABuffer, std::int64_t ACount);
  void WriteBuffer(const void* ABuffer, std::int64_t ACount);
  // Replaces AOctets with the next ACount bytes, or raises EReadError. Streams over
  // memory copy once, without clearing the array first.
  virtual void LireOctets(TBytes& AOctets, std::int64_t ACount);
  // Streams over memory: where the next ACount bytes lie, the position moved past them
  // (EReadError when fewer remain). Other streams answer nullptr and do not move.
  virtual const std::uint8_t* PasserOctets(std::int64_t ACount);
  // Copies ACount bytes from ASource's position (ACount 0: all of ASource from its
  // beginning) in pieces of 1 MiB; returns the count copied.
  std::int64_t CopyFrom(TStream& ASource, std::int64_t ACount);
};

// Reads (and with AEcriture, overwrites) a fixed block of memory that it does not own.
class TPointerStream : public TStream
{
  KV_CLASSE(TPointerStream, TStream)
  TPointerStream(const void* AData, std::int64_t ASize, bool AEcriture = false);
  explicit TPointerStream(std::span<const std::uint8_t> AData) : TPointerStream(AData.data(), static_cast<std::int64_t>(AData.size())) {}

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override { return FSize; }
  void LireOctets(TBytes& AOctets, std::int64_t ACount) override;
  const std::uint8_t* PasserOctets(std::int64_t ACount) override;
  const std::uint8_t* Memory() const { return FData; }
  // Now over another block (read-only), from its beginning.
  void Cibler(const void* AData, std::int64_t ASize);

private:
  std::uint8_t* FData;
  std::int64_t FSize;
  std::int64_t FPosition = 0;
  bool FEcriture;
};

// A growable block of memory that the stream owns.
class TMemoryStream : public TStream
{
  KV_CLASSE(TMemoryStream, TStream)
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override { return FSize; }
  void SetSize(std::int64_t ASize) override;
  void Reserver(std::int64_t ASize) override;
  void LireOctets(TBytes& AOctets, std::int64_t ACount) override;
  const std::uint8_t* PasserOctets(std::int64_t ACount) override;

  void Clear();
  std::uint8_t* Memory() { return FData; }
  const std::uint8_t* Memory() const { return FData; }
  std::int64_t Capacity() const { return FCapacity; }
  std::span<const std::uint8_t> Octets() const { return {FData, static_cast<std::size_t>(FSize)}; }
  TBytes ToBytes() const { return TBytes(FData, FData + FSize); }
  void LoadFromBytes(std::span<const std::uint8_t> AOctets);

private:
  void Agrandir(std::int64_t ACapaciteMin);

  std::uint8_t* FData = nullptr;
  std::int64_t FSize = 0;
  std::int64_t FCapacity = 0;
  std::int64_t FPosition = 0;
};

// A memory stream made from and giving back a byte array.
class TBytesStream : public TMemoryStream
{
  KV_CLASSE(TBytesStream, TMemoryStream)
  TBytesStream() = default;
  explicit TBytesStream(std::span<const std::uint8_t> AOctets) { LoadFromBytes(AOctets); }
  TBytes Bytes() const { return ToBytes(); }
};

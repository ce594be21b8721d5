// The binary format: values follow each other untagged, little-endian, in the order
// they were written; strings and byte arrays carry an Int32 length, stream blocks a
// UInt32 size; an object is its class's meta-information name followed by its fields.
// Data from outside: every length is checked against the bytes that remain and the
// nesting of objects is bounded; an object read where a class is expected is refused
// before anything is created when the data names a class not derived from it.
#pragma once

#include "framework/core/CustomFormateur.h"

KV_RESOURCESTRING(BinaryFormatter_RS_ElementTropGros_D, "Les éléments de plus de %d Go ne sont pas gérés.")
KV_RESOURCESTRING(BinaryFormatter_RS_TypeElementsInconnu_S,
                  "Les éléments d'un tableau de type %s n'ont pas d'informations de type à l'exécution")

class IBinaryFormatter : public virtual IFormatter
{
public:
  KV_INTERFACE("{8108BB82-8C3D-43F2-9B13-B5E18CE1B96A}")
  // The whole content of AFlux, from its beginning, as a stream block.
  virtual void WriteStream(TStream* AFlux) = 0;
  // A stream block copied into AFlux at its position; the count of bytes copied.
  virtual std::int64_t ReadStream(TStream* AFlux) = 0;
  // Look-ahead comparisons: on a match the data is consumed, otherwise the position
  // is left where it was. They never raise on a short stream.
  virtual bool ReadBytesIfEqual(std::span<const std::uint8_t> AValeur) = 0;
  virtual bool ReadStringIfEqual(std::string_view AValeur) = 0;
  virtual bool ReadIntegerIfEqual(std::int32_t AValeur) = 0;
};

class TBinaryFormatter : public TCustomFormateur, public virtual IBinaryFormatter
{
  KV_CLASSE(TBinaryFormatter, TCustomFormateur)
  KV_INTERFACES(IBinaryFormatter)
  // Users pass the UTF-8 encoding (nullptr means UTF-8).
  explicit TBinaryFormatter(TStream* AStream = nullptr, bool ALibererFlux = false,
                            const TEncoding* AEncoding = nullptr);

  void Write(const void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) override;
  void Read(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) override;

  void WriteBoolean(bool AValeur) override;
  bool ReadBoolean() override;
  void WriteShortInt(std::int8_t AValeur) override;
  std::int8_t ReadShortInt() override;
  void WriteSmallInt(std::int16_t AValeur) override;
  std::int16_t ReadSmallInt() override;
  void WriteInteger(std::int32_t AValeur) override;
  std::int32_t ReadInteger() override;
  void WriteInt64(std::int64_t AValeur) override;
  std::int64_t ReadInt64() override;
  void WriteByte(std::uint8_t AValeur) override;
  std::uint8_t ReadByte() override;
  void WriteWord(std::uint16_t AValeur) override;
  std::uint16_t ReadWord() override;
  void WriteCardinal(std::uint32_t AValeur) override;
  std::uint32_t ReadCardinal() override;
  void WriteUInt64(std::uint64_t AValeur) override;
  std::uint64_t ReadUInt64() override;
  void WriteSingle(float AValeur) override;
  float ReadSingle() override;
  void WriteDouble(double AValeur) override;
  double ReadDouble() override;
  void WriteDateTime(TDateTime AValeur) override;
  TDateTime ReadDateTime() override;
  void WriteChar(char16_t AValeur) override;
  char16_t ReadChar() override;
  void WriteString(std::string_view AValeur) override;
  std::string ReadString() override;
  void ReadStringInto(std::string& AValeur) override;
  void WriteGUID(const TGUID& AValeur) override;
  TGUID ReadGUID() override;
  void WriteBytes(std::span<const std::uint8_t> AValeur) override;
  TBytes ReadBytes() override;
  // The same block into AOctets, whose memory is reused: many small blocks in a row.
  void ReadBytes(TBytes& AOctets);
  // The same block where the stream holds it in memory, without a copy (valid while that
  // memory is unchanged); from other streams, read into ATampon.
  std::span<const std::uint8_t> ReadBytesSansCopie(TBytes& ATampon);
  // Four bytes per element: the count is checked against what remains, then read in one block.
  std::vector<std::int32_t> ReadIntegerArray() override;
  std::vector<std::uint32_t> ReadCardinalArray() override;
  void WriteRaw(const void* ABuffer, std::int32_t ACount) override;
  void ReadRaw(void* ABuffer, std::int32_t ACount) override;
  void WriteBeginElement(std::string_view) override {}
  void ReadBeginElement(std::string_view) override {}
  void WriteEndElement() override {}
  void ReadEndElement() override {}

  void WriteStream(TStream* AFlux) override;
  std::int64_t ReadStream(TStream* AFlux) override;
  bool ReadBytesIfEqual(std::span<const std::uint8_t> AValeur) override;
  bool ReadStringIfEqual(std::string_view AValeur) override;
  bool ReadIntegerIfEqual(std::int32_t AValeur) override;

private:
  std::int32_t LongueurVerifiee(std::size_t ALongueur);
};

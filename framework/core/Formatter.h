// IFormatter: writes typed values into a stream and reads them back in the same
// order. Serialisable objects see only this interface; the encoding (binary, text,
// XML) is chosen by the formatter that was created.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeDateTime.h"
#include "framework/core/Interfaces.h"
#include "framework/core/TypeInfo.h"

class TStream;
class TEncoding;
class IContexteSerialisation;
struct TContexteAppel;
class TCustomFormatSerialisation;
using TypeClasseFormatSerialisation = const TCustomFormatSerialisation*;
using TBytes = std::vector<std::uint8_t>;

// Options of Write/Read by type information.
inline constexpr std::uint8_t OPT_PAR_NOM = 0x01;   // enumerations and sets by name
inline constexpr std::uint8_t OPT_TOLERANT = 0x02;  // reading: unknown names and out-of-range values are tolerated

// Write/Read by type information, for values whose type is known as a descriptor.
class TMethodesParametreesFormateur
{
public:
  virtual ~TMethodesParametreesFormateur() = default;
  virtual void Ecrire(const void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) = 0;
  virtual void Lire(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) = 0;

  template <class T>
  void Ecrire(const T& AValeur, std::uint8_t AOptions = 0)
  {
    Ecrire(&AValeur, AOptions, TypeInfo<T>());
  }
  template <class T>
  T Lire(std::uint8_t AOptions = 0)
  {
    T v{};
    Lire(&v, AOptions, TypeInfo<T>());
    return v;
  }
};

class IFormatter : public virtual IInterface
{
public:
  KV_INTERFACE("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}")
  virtual TStream* GetStream() = 0;
  virtual TMethodesParametreesFormateur* GetMethodesParametrees() = 0;
  virtual const TEncoding* GetEncoding() = 0;
  virtual void SetEncoding(const TEncoding* AEncoding) = 0;
  virtual TRef<IContexteSerialisation> GetContexte() = 0;
  virtual void SetContexte(IContexteSerialisation* AContexte) = 0;
  // The served call whose request is being read (nullptr elsewhere): what a parameter of it
  // refers to its sender by (a callback calls the sender back). Borrowed for the reading.
  virtual const TContexteAppel* GetAppel() = 0;
  virtual void SetAppel(const TContexteAppel* AAppel) = 0;

  virtual void WriteBoolean(bool AValeur) = 0;
  virtual bool ReadBoolean() = 0;
  virtual void WriteShortInt(std::int8_t AValeur) = 0;
  virtual std::int8_t ReadShortInt() = 0;
  virtual void WriteSmallInt(std::int16_t AValeur) = 0;
  virtual std::int16_t ReadSmallInt() = 0;
  virtual void WriteInteger(std::int32_t AValeur) = 0;
  virtual std::int32_t ReadInteger() = 0;
  virtual void WriteInt64(std::int64_t AValeur) = 0;
  virtual std::int64_t ReadInt64() = 0;
  void WriteLongint(std::int32_t AValeur) { WriteInteger(AValeur); }
  std::int32_t ReadLongint() { return ReadInteger(); }
  virtual void WriteByte(std::uint8_t AValeur) = 0;
  virtual std::uint8_t ReadByte() = 0;
  virtual void WriteWord(std::uint16_t AValeur) = 0;
  virtual std::uint16_t ReadWord() = 0;
  virtual void WriteCardinal(std::uint32_t AValeur) = 0;
  virtual std::uint32_t ReadCardinal() = 0;
  virtual void WriteUInt64(std::uint64_t AValeur) = 0;
  virtual std::uint64_t ReadUInt64() = 0;
  void WriteLongWord(std::uint32_t AValeur) { WriteCardinal(AValeur); }
  std::uint32_t ReadLongWord() { return ReadCardinal(); }
  virtual void WriteSingle(float AValeur) = 0;
  virtual float ReadSingle() = 0;
  virtual void WriteDouble(double AValeur) = 0;
  virtual double ReadDouble() = 0;
  virtual void WriteDateTime(TDateTime AValeur) = 0;
  virtual TDateTime ReadDateTime() = 0;
  virtual void WriteChar(char16_t AValeur) = 0;
  virtual char16_t ReadChar() = 0;
  virtual void WriteString(std::string_view AValeur) = 0;
  virtual std::string ReadString() = 0;
  // The same string into AValeur, whose memory is reused (many strings in a row); on a
  // failure AValeur is left empty.
  virtual void ReadStringInto(std::string& AValeur) = 0;
  virtual void WriteClass(TClass AClasse) = 0;
  virtual TClass ReadClass() = 0;
  virtual void WriteGUID(const TGUID& AValeur) = 0;
  virtual TGUID ReadGUID() = 0;
  virtual void WriteBytes(std::span<const std::uint8_t> AValeur) = 0;
  virtual TBytes ReadBytes() = 0;
  virtual void WriteIntegerArray(std::span<const std::int32_t> AValeur) = 0;
  virtual std::vector<std::int32_t> ReadIntegerArray() = 0;
  virtual void WriteCardinalArray(std::span<const std::uint32_t> AValeur) = 0;
  virtual std::vector<std::uint32_t> ReadCardinalArray() = 0;
  virtual void WriteRaw(const void* ABuffer, std::int32_t ACount) = 0;
  virtual void ReadRaw(void* ABuffer, std::int32_t ACount) = 0;
  virtual void WriteBeginElement(std::string_view ANom) = 0;
  virtual void ReadBeginElement(std::string_view ANom) = 0;
  virtual void WriteEndElement() = 0;
  virtual void ReadEndElement() = 0;
  virtual void WriteInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IInterface> ReadInterface(TypeClasseFormatSerialisation AFormat) = 0;
  virtual void WriteObject(TObject* AObjet, TypeClasseFormatSerialisation AFormat) = 0;
  // The object read, owned by the caller (unless it counts its references). With
  // AClasseAttendue, data that names a class not derived from it is refused
  // (EInvalidCast) before anything is created.
  virtual TObject* ReadObject(TypeClasseFormatSerialisation AFormat, TClass AClasseAttendue) = 0;
  TObject* ReadObject(TypeClasseFormatSerialisation AFormat) { return ReadObject(AFormat, nullptr); }
  virtual void AjusterCapacite(std::int64_t ATaille) = 0;
};

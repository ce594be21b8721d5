// Text formatters: the values of the binary format written as readable text, one
// piece per value. TCustomFormateurTexte turns each value into a piece and hands it
// to WriteTexte; TFormateurTexte writes one indented line per piece and indents the
// content of each element. Both write only; the XML formatter reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/CustomFormateur.h"

KV_RESOURCESTRING(CustomFormateurTexte_RS_PasLeBonNombreDeCaracteres_S,
                  "L'expression \"%s\" n'a pas le nombre de caractères attendu.")
KV_RESOURCESTRING(CustomFormateurTexte_RS_PasUnBooleen_S, "'%s' n'est pas une valeur booléenne")
KV_RESOURCESTRING(CustomFormateurTexte_RS_PasUnEntier_S, "'%s' n'est pas une valeur entière correcte")
KV_RESOURCESTRING(CustomFormateurTexte_RS_PasUnFlottant_S, "'%s' n'est pas une valeur en virgule flottante correcte")
KV_RESOURCESTRING(CustomFormateurTexte_RS_PasUneDate_S, "'%s' n'est pas une date et heure correcte")
KV_RESOURCESTRING(CustomFormateurTexte_RS_PasDuBase64_S, "'%s' n'est pas un texte Base64 correct")
KV_RESOURCESTRING(CustomFormateurTexte_RS_DebordementEntier, "Débordement d'entier")

// Number texts shared by the text forms (formatters, XML property sets).
// Integers as the run time reads them: leading blanks, a sign, decimal or
// hexadecimal after "$" or "0x". False on anything else or on overflow.
bool TexteEnEntier64(std::string_view ATexte, std::int64_t& AValeur);
bool TexteEnNaturel64(std::string_view ATexte, std::uint64_t& AValeur);
// General format, at most 15 significant digits, "." as decimal separator, no
// thousands separator: "0.1", "1E20", "1.5E-6".
std::string FlottantEnTexte(double AValeur);
bool TexteEnFlottant(std::string_view ATexte, double& AValeur);
// Standard Base64 in lines of 76 characters separated by CR LF; decoding skips line
// breaks and blanks and refuses any other character outside the alphabet.
std::string EncoderBase64(std::span<const std::uint8_t> AOctets);
bool DecoderBase64(std::string_view ATexte, TBytes& AOctets);

class TCustomFormateurTexte : public TCustomFormateur
{
  KV_CLASSE(TCustomFormateurTexte, TCustomFormateur)
  TCustomFormateurTexte(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux, std::string AEntete);

  // Puts one piece into the stream; the header goes first when at position 0.
  virtual void WriteTexte(std::string_view ATexte);
  // The next piece; these write-only formatters give an empty one.
  virtual std::string ReadTexte() { return {}; }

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
  void WriteGUID(const TGUID& AValeur) override;
  TGUID ReadGUID() override;
  void WriteBytes(std::span<const std::uint8_t> AValeur) override;
  TBytes ReadBytes() override;
  void WriteRaw(const void* ABuffer, std::int32_t ACount) override;
  void ReadRaw(void* ABuffer, std::int32_t ACount) override;

protected:
  std::int64_t LireEntier(std::int64_t AMin, std::int64_t AMax);
  std::uint64_t LireNaturel(std::uint64_t AMax);

  std::string FEntete;
};

class TFormateurTexte : public TCustomFormateurTexte
{
  KV_CLASSE(TFormateurTexte, TCustomFormateurTexte)
  TFormateurTexte(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux, std::string AEntete,
                  std::string AIndentation);

  // Current indentation + piece + CR LF.
  void WriteTexte(std::string_view ATexte) override;
  void WriteBeginElement(std::string_view ANom) override;
  void ReadBeginElement(std::string_view ANom) override;
  void WriteEndElement() override;
  void ReadEndElement() override;

private:
  void Desindenter();

  std::string FIndentation;
  std::string FIndentationCourante;
};

// ISO 8601 forms of a local date-time, shared with the XML forms.
// "2024-05-01T10:20:30.000+02:00", or with "Z" when the local offset is zero.
std::string DateHeureEnIso8601(TDateTime AValeur);
// The instant converted to local time; false on a malformed text.
bool Iso8601EnDateHeure(std::string_view ATexte, TDateTime& AValeur);

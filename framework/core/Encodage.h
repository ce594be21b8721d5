// Text encodings at the boundary between the program's UTF-8 text and the bytes of
// a file or a stream. Decoding rejects invalid sequences with EEncodingError.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/core/Flux.h"

class TEncoding
{
public:
  virtual ~TEncoding() = default;
  virtual const char* Nom() const = 0;
  virtual TBytes GetBytes(std::string_view ATexte) const = 0;
  virtual std::string GetString(std::span<const std::uint8_t> AOctets) const = 0;
  // The byte-order mark written at the head of a file (empty for none).
  virtual TBytes GetPreamble() const = 0;
  virtual bool EstUtf8() const { return false; }

  static const TEncoding* UTF8();
  static const TEncoding* Unicode();           // UTF-16 little-endian
  static const TEncoding* BigEndianUnicode();  // UTF-16 big-endian
  // US-ASCII with a best-fit mapping: Latin letters lose their accents and
  // ligatures are written out; what has no ASCII form becomes "?". Bytes above 127
  // read as "?".
  static const TEncoding* ASCII();
  // Windows-1252; characters outside it become "?".
  static const TEncoding* Windows1252();
};

// The text encoded in AEncodage and decoded back: what the encoding cannot carry comes
// back in its best-fit form or as "?".
std::string ConvertirParEncodage(std::string_view ATexte, const TEncoding& AEncodage);

// The one-byte encodings: US-ASCII with its best-fit mapping and Windows-1252.
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <memory>

#include "framework/core/Chaines.h"
#include "framework/core/Encodage.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/Unicode.h"

namespace
{
// Every code point above 127 as "?" (an invalid sequence as one "?").
std::string AsciiOuInterrogation(std::string_view ATexte)
{
  std::string r;
  r.reserve(ATexte.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(ATexte.data());
  const std::int32_t n = static_cast<std::int32_t>(ATexte.size());
  for (std::int32_t i = 0; i < n;)
  {
    UChar32 c;
    // U8_NEXT moves i past the sequence it reads and makes c negative when that sequence is
    // malformed, so the loop advances even on bad input.
    U8_NEXT(s, i, n, c);
    r += (c >= 0 && c < 128) ? static_cast<char>(c) : '?';
  }
  return r;
}

class TEncodageAscii final : public TEncoding
{
public:
  const char* Nom() const override { return "us-ascii"; }
  TBytes GetBytes(std::string_view t) const override
  {
    std::string a;
    // When the ICU transliteration reports failure, ligatures are written out first and accents
    // removed next, without it.
    if (!TranslitererIcu("Latin-ASCII", t, a)) a = SupprimerAccents(DevelopperLigatures(t));
    // Transliteration can leave characters that have no ASCII form, such as ideographs. This pass
    // ensures that the bytes returned are all below 128.
    a = AsciiOuInterrogation(a);
    return TBytes(a.begin(), a.end());
  }
  std::string GetString(std::span<const std::uint8_t> o) const override
  {
    std::string r;
    r.reserve(o.size());
    for (std::uint8_t c : o) r += c < 128 ? static_cast<char>(c) : '?';
    return r;
  }
  TBytes GetPreamble() const override { return {}; }
};

// Lets the unique_ptr close the ICU converter on every way out, exceptions included.
struct TFermeConvertisseur
{
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConvertisseur = std::unique_ptr<UConverter, TFermeConvertisseur>;

// A converter per call: ICU converters keep state and are not shared between threads.
TConvertisseur Ouvrir1252()
{
  UErrorCode e = U_ZERO_ERROR;
  TConvertisseur c(ucnv_open("windows-1252", &e));
  if (U_FAILURE(e) || !c) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
  // A character outside the code page is then written as "?" and does not make the conversion
  // fail.
  ucnv_setSubstChars(c.get(), "?", 1, &e);
  return c;
}

class TEncoding1252 final : public TEncoding
{
public:
  const char* Nom() const override { return "windows-1252"; }
  TBytes GetBytes(std::string_view t) const override
  {
    const std::u16string u = Utf8VersUtf16(t);
    // Empty text needs no converter, and returning here keeps ICU from being given an empty
    // source.
    if (u.empty()) return {};
    TConvertisseur c = Ouvrir1252();
    // One byte per code unit would hold the result; the surplus also leaves room for the
    // terminator ICU appends. Three units get 10 bytes.
    TBytes r(u.size() * 2 + 4);
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), reinterpret_cast<char*>(r.data()), static_cast<int32_t>(r.size()),
                                      reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()), &e);
    if (U_FAILURE(e)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    // n excludes the terminator, so this cuts the buffer back to the encoded bytes.
    r.resize(static_cast<std::size_t>(n));
    return r;
  }
  std::string GetString(std::span<const std::uint8_t> o) const override
  {
    if (o.empty()) return {};
    TConvertisseur c = Ouvrir1252();
    // The capacity counts 16-bit units, not bytes, and again leaves space for a terminator.
    std::u16string u(o.size() * 2 + 2, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                    reinterpret_cast<const char*>(o.data()), static_cast<int32_t>(o.size()), &e);
    if (U_FAILURE(e)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    u.resize(static_cast<std::size_t>(n));
    return Utf16VersUtf8(u);
  }
  TBytes GetPreamble() const override { return {}; }
};
}  // namespace

const TEncoding* TEncoding::ASCII()
{
  // One instance can serve all threads because the class has no fields.
  static const TEncodageAscii s;
  return &s;
}

const TEncoding* TEncoding::Windows1252()
{
  static const TEncoding1252 s;
  return &s;
}

std::string ConvertirParEncodage(std::string_view ATexte, const TEncoding& AEncodage)
{
  // Through Windows-1252, "é" becomes the single byte E9 and comes back as the UTF-8 bytes C3 A9.
  const TBytes b = AEncodage.GetBytes(ATexte);
  return AEncodage.GetString(b);
}

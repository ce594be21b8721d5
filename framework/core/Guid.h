// TGUID: a 128-bit interface or object identifier, in the usual little-endian
// layout (Data1 as UInt32, Data2 and Data3 as 16-bit values, then Data4).
// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TGUID
{
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  // Parses the braced text form at compile time; a malformed literal fails to compile
  // when used in a constant expression, and raises EConvertError at run time otherwise.
  static constexpr TGUID Parse(std::string_view ATexte);
  // Run-time parsing with an answer instead of an exception (braces required).
  static bool TryParse(std::string_view ATexte, TGUID& AResultat);
  static TGUID Depuis(std::string_view ATexte);  // raises EConvertError

  std::string ToString() const;
  bool EstNul() const { return *this == TGUID{}; }

  friend constexpr bool operator==(const TGUID& A, const TGUID& B)
  {
    if (A.D1 != B.D1 || A.D2 != B.D2 || A.D3 != B.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (A.D4[i] != B.D4[i]) return false;
    return true;
  }
  // The 16 bytes in their serialised (little-endian) order.
  void VersOctets(std::uint8_t ADest[16]) const;
  static TGUID DepuisOctets(const std::uint8_t ASource[16]);

private:
  static void LeverFormatInvalide(std::string_view ATexte);
  static constexpr int ValeurHexa(char c)
  {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                    : -1;
  }
  static constexpr bool Valide(std::string_view t)
  {
    if (t.size() != 38 || t[0] != '{' || t[37] != '}') return false;
    for (std::size_t i = 1; i < 37; ++i)
    {
      if (i == 9 || i == 14 || i == 19 || i == 24)
      {
        if (t[i] != '-') return false;
      }
      else if (ValeurHexa(t[i]) < 0)
        return false;
    }
    return true;
  }
  static constexpr std::uint64_t Hexa(std::string_view t, std::size_t debut, std::size_t n)
  {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 4) | static_cast<std::uint64_t>(ValeurHexa(t[debut + i]));
    return v;
  }
};

constexpr TGUID TGUID::Parse(std::string_view t)
{
  if (!Valide(t)) LeverFormatInvalide(t);  // not constexpr: a bad literal cannot compile
  TGUID g;
  g.D1 = static_cast<std::uint32_t>(Hexa(t, 1, 8));
  g.D2 = static_cast<std::uint16_t>(Hexa(t, 10, 4));
  g.D3 = static_cast<std::uint16_t>(Hexa(t, 15, 4));
  g.D4[0] = static_cast<std::uint8_t>(Hexa(t, 20, 2));
  g.D4[1] = static_cast<std::uint8_t>(Hexa(t, 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(Hexa(t, 25 + 2 * i, 2));
  return g;
}

struct THachageGUID
{
  std::size_t operator()(const TGUID& g) const noexcept
  {
    std::uint64_t a = (static_cast<std::uint64_t>(g.D1) << 32) | (static_cast<std::uint64_t>(g.D2) << 16) | g.D3;
    std::uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | g.D4[i];
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Creates new GUIDs from the system's random source.
class TKVFactoryGUID
{
public:
  static TGUID NouveauGUID();
  static std::string CreateGUID();  // text form of a new GUID
};

/*
 * Expands a pattern and a list of typed arguments into a UTF-8 text. One pass copies plain
 * characters and, at a percent sign that is not doubled, reads index, alignment, width and
 * precision, then converts the next argument by the type letter. One cursor into the arguments
 * serves both values and "*" sizes, so the order of reading matters. Reals have their own helper,
 * and padding is the last step of a field. A bad pattern or a mismatched argument raises
 * EConvertError.
 */
#include "framework/core/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/core/Exceptions.h"

namespace
{
[[noreturn]] void FormatInvalide(std::string_view AFormat)
{
  // Built by hand: Format itself is what failed.
  std::string m = RTLConsts_RS_SInvalidFormat.Texte;
  // The resource text must contain "%s": without it p is npos and replace throws std::out_of_range
  // instead.
  auto p = m.find("%s");
  m.replace(p, 2, std::string(AFormat));
  throw EConvertError(std::move(m));
}

std::size_t LongueurUtf8(std::string_view s)
{
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so "é" (C3 A9) counts as
  // one.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The first AMax characters (code points) of s.
std::string_view TronquerUtf8(std::string_view s, std::size_t AMax)
{
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
  {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
    {
      // Cuts at the lead byte of character AMax + 1, so a multi-byte character is not split.
      if (n == AMax) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

std::string GrouperMilliers(const std::string& AEntier)
{
  std::string r;
  std::size_t debut = (!AEntier.empty() && AEntier[0] == '-') ? 1 : 0;
  r.append(AEntier, 0, debut);
  std::size_t chiffres = AEntier.size() - debut;
  for (std::size_t i = 0; i < chiffres; ++i)
  {
    // A space goes where the digits left are a multiple of three: "1234567" gets one at i = 1 (6
    // left) and i = 4 (3 left), giving "1 234 567".
    if (i > 0 && (chiffres - i) % 3 == 0) r.push_back(' ');
    r.push_back(AEntier[debut + i]);
  }
  return r;
}

std::string FormaterReel(char AType, double v, int APrecision)
{
  // Holds the longest 'f' result: sign, 309 digits for the largest double, point and 18 decimals.
  char tampon[512];
  std::string r;
  switch (AType)
  {
    case 'f':
    case 'n':
    case 'm':
    {
      int prec = APrecision < 0 ? 2 : std::min(APrecision, 18);
      std::snprintf(tampon, sizeof tampon, "%.*f", prec, v);
      r = tampon;
      break;
    }
    case 'e':
    {
      int prec = APrecision < 0 ? 15 : std::clamp(APrecision, 1, 18);
      // The precision counts significant digits, one of them before the point: 3 gives "1,23E+03"
      // for 1234.5.
      std::snprintf(tampon, sizeof tampon, "%.*E", prec - 1, v);
      r = tampon;
      break;
    }
    default:  // 'g'
    {
      int prec = APrecision < 0 ? 15 : std::clamp(APrecision, 1, 18);
      std::snprintf(tampon, sizeof tampon, "%.*G", prec, v);
      r = tampon;
      break;
    }
  }
  auto point = r.find('.');
  if (AType == 'n' || AType == 'm')
  {
    std::string entier = r.substr(0, point);
    std::string reste = point == std::string::npos ? "" : r.substr(point);
    r = GrouperMilliers(entier) + reste;
    // The inserted spaces moved the point, so it is looked up again before it becomes a comma:
    // 1234.5 under 'm' ends as "1 234,50 €".
    point = r.find('.');
  }
  if (point != std::string::npos) r[point] = ',';
  if (AType == 'm') r += " €";
  return r;
}
}  // namespace

std::string Format(std::string_view AFormat, TArgs AArgs)
{
  std::vector<const TVarRec*> args;
  args.reserve(AArgs.size());
  for (const TVarRec& a : AArgs) args.push_back(&a);

  std::string r;
  r.reserve(AFormat.size() + 16 * args.size());
  std::size_t suivant = 0;
  std::size_t i = 0;
  // Reads digits, or takes a "*" value from the arguments and moves the cursor past it. Returns
  // false, with AValeur at 0, when neither is there.
  auto lireNombre = [&](int& AValeur) -> bool {
    if (i < AFormat.size() && AFormat[i] == '*')
    {
      ++i;
      if (suivant >= args.size() || args[suivant]->Type() != TVarRec::vtEntier) FormatInvalide(AFormat);
      AValeur = static_cast<int>(args[suivant++]->Entier());
      return true;
    }
    bool lu = false;
    AValeur = 0;
    while (i < AFormat.size() && AFormat[i] >= '0' && AFormat[i] <= '9')
    {
      AValeur = AValeur * 10 + (AFormat[i++] - '0');
      // Checked after each digit, so AValeur cannot grow past 1000009 and overflow.
      if (AValeur > 100000) FormatInvalide(AFormat);
      lu = true;
    }
    return lu;
  };

  while (i < AFormat.size())
  {
    char c = AFormat[i++];
    if (c != '%')
    {
      r.push_back(c);
      continue;
    }
    if (i >= AFormat.size()) FormatInvalide(AFormat);
    if (AFormat[i] == '%')
    {
      r.push_back('%');
      ++i;
      continue;
    }
    int nombre = 0;
    bool gauche = false;
    int largeur = -1;
    int precision = -1;
    std::size_t debutSpec = i;
    if (lireNombre(nombre))
    {
      if (i < AFormat.size() && AFormat[i] == ':')
      {
        ++i;
        // "%1:s %s" takes arguments 1 and 2. An index past the end is caught below, when the
        // argument is fetched.
        suivant = static_cast<std::size_t>(nombre);
      }
      else
      {
        // It was the width.
        largeur = nombre;
      }
    }
    else if (i < AFormat.size() && AFormat[i] == ':')
    {
      ++i;
      suivant = 0;
    }
    if (largeur < 0 || i != debutSpec)
    {
      if (largeur < 0)
      {
        if (i < AFormat.size() && AFormat[i] == '-')
        {
          gauche = true;
          ++i;
        }
        if (lireNombre(nombre)) largeur = nombre;
      }
    }
    if (i < AFormat.size() && AFormat[i] == '.')
    {
      ++i;
      // A point without a number means precision 0; no point at all leaves -1, which selects the
      // default of the type.
      if (!lireNombre(precision)) precision = 0;
    }
    if (i >= AFormat.size()) FormatInvalide(AFormat);
    char type = static_cast<char>(AFormat[i++] | 0x20);  // lower case
    if (suivant >= args.size()) FormatInvalide(AFormat);
    // A "*" has already consumed its argument here, so "%*d" with 5 and 42 gives 42 after three
    // spaces.
    const TVarRec& a = *args[suivant++];

    std::string champ;
    switch (type)
    {
      case 'd':
      case 'u':
      case 'x':
      {
        char tampon[32];
        bool negatif = false;
        std::uint64_t absolu;
        if (a.Type() == TVarRec::vtEntier)
        {
          // Under 'u' and 'x' a negative value that fits 32 bits is shown as 32 bits, so -1 gives
          // FFFFFFFF under 'x'; a lower one keeps its 64 bits.
          std::int64_t v = a.Entier();
          if (type == 'd' && v < 0)
          {
            negatif = true;
            // Negating in unsigned arithmetic also covers INT64_MIN, whose magnitude does not fit
            // std::int64_t.
            absolu = 0 - static_cast<std::uint64_t>(v);
          }
          else if (type != 'd' && v < 0)
            absolu = static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)) |
                     (v < INT32_MIN ? static_cast<std::uint64_t>(v) : 0);
          else
            absolu = static_cast<std::uint64_t>(v);
        }
        else if (a.Type() == TVarRec::vtNaturel)
          absolu = a.Naturel();
        else
          FormatInvalide(AFormat);
        std::snprintf(tampon, sizeof tampon, type == 'x' ? "%llX" : "%llu", static_cast<unsigned long long>(absolu));
        std::string chiffres = tampon;
        // For integers the precision is a minimum of digits, filled before the sign is added:
        // "%.5d" of -42 gives "-00042".
        if (precision > 0 && static_cast<std::size_t>(precision) > chiffres.size())
          chiffres.insert(0, static_cast<std::size_t>(precision) - chiffres.size(), '0');
        champ = negatif ? "-" + chiffres : chiffres;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm':
      {
        double v;
        if (a.Type() == TVarRec::vtReel)
          v = a.Reel();
        else if (a.Type() == TVarRec::vtEntier)
          v = static_cast<double>(a.Entier());
        else if (a.Type() == TVarRec::vtNaturel)
          v = static_cast<double>(a.Naturel());
        else
          FormatInvalide(AFormat);
        champ = FormaterReel(type, v, precision);
        break;
      }
      case 'p':
      {
        if (a.Type() != TVarRec::vtPointeur) FormatInvalide(AFormat);
        char tampon[32];
        std::snprintf(tampon, sizeof tampon, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a.Pointeur())));
        champ = tampon;
        break;
      }
      case 's':
      {
        if (a.Type() != TVarRec::vtTexte) FormatInvalide(AFormat);
        std::string_view t = a.Texte();
        if (precision >= 0) t = TronquerUtf8(t, static_cast<std::size_t>(precision));
        champ.assign(t);
        break;
      }
      default:
        FormatInvalide(AFormat);
    }
    std::size_t longueur = LongueurUtf8(champ);
    // The width is a minimum counted in characters, not bytes, so accented texts line up; a longer
    // field is kept whole.
    if (largeur > 0 && static_cast<std::size_t>(largeur) > longueur)
    {
      std::string blancs(static_cast<std::size_t>(largeur) - longueur, ' ');
      champ = gauche ? champ + blancs : blancs + champ;
    }
    r += champ;
  }
  return r;
}

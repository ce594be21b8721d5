/*
 * Builds entities that carry a character's text with its named and numeric forms, and finds them
 * by code point or by name. The constructors fill two maps that share the same objects. A name
 * starting with "#" skips the name map: its number is parsed, checked and passed to the code point
 * lookup, so "#38" returns the registered "amp" entity, while an unregistered character gets a new
 * object at each call.
 */
#include "framework/core/EntiteSgml.h"

#include <cctype>

#include "framework/core/Exceptions.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TEntiteSgml)
KV_CLASSE_IMPL(TEntitesSgml)
KV_CLASSE_IMPL(TEntitesXml)

namespace
{
bool EstCaractereUnicode(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

std::string EnUtf8(std::uint32_t c)
{
  std::u16string u;
  if (c >= 0x10000)
  {
    // Characters past U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper and lower
    // ten bits give D83D and DE00.
    c -= 0x10000;
    u.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    u.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
  else
    u.push_back(static_cast<char16_t>(c));
  return Utf16VersUtf8(u);
}

// Unsigned integer as the run time reads it: leading blanks, an optional "+",
// decimal, or hexadecimal after "$", "x", "X" or "0x". Refuses 2^32 and above.
bool LireNaturel32(std::string_view s, std::uint32_t& AValeur)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '+') ++i;
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X'))
  {
    base = 16;
    ++i;
  }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
  {
    base = 16;
    i += 2;
  }
  // Refuses empty input, and a sign or base prefix with no digit after it.
  if (i >= s.size()) return false;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i)
  {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // Testing after each digit keeps v under 2^32 before the next multiplication, so the 64-bit
    // accumulator cannot wrap, however long the input.
    if (v > 0xFFFFFFFFull) return false;
  }
  // The output is written on success only; a refused string leaves the caller's variable as it
  // was.
  AValeur = static_cast<std::uint32_t>(v);
  return true;
}
}  // namespace

TEntiteSgml::TEntiteSgml(std::uint32_t ACaractere, std::string_view ANom)
    : TObjetInterfacable(true),
      FCaractere(ACaractere),
      FTexte(EnUtf8(ACaractere)),
      FEntiteNumerique("&#" + std::to_string(ACaractere) + ";")
{
  if (ANom.empty())
    FEntite = FEntiteNumerique;
  else
    FEntite.append("&").append(ANom).append(";");
}

TEntitesSgml::TEntitesSgml()
{
  Enregistrer(34, "quot");
  Enregistrer(38, "amp");
  Enregistrer(60, "lt");
  Enregistrer(62, "gt");
}

// The base constructor has already run, so this adds a fifth entity to the four common ones.
TEntitesXml::TEntitesXml() { Enregistrer(39, "apos"); }

void TEntitesSgml::Enregistrer(std::uint32_t ACaractere, const std::string& ANom)
{
  TRef<IEntiteSgml> e = NouveauRef<TEntiteSgml>(ACaractere, ANom);
  // Registering a code point or a name again replaces the entry in that map alone; the other map
  // may keep the older object.
  FDictParCaractere[ACaractere] = e;
  FDictParNom[ANom] = e;
}

TRef<IEntiteSgml> TEntitesSgml::ChercherEntiteParCaractere(std::uint32_t ACaractere)
{
  auto it = FDictParCaractere.find(ACaractere);
  if (it != FDictParCaractere.end()) return it->second;
  // The check must precede construction, because the entity's constructor encodes its value
  // without validating it.
  if (!EstCaractereUnicode(ACaractere)) throw EConvertError(RTLConsts_RS_SNoMappingForUnicode);
  return NouveauRef<TEntiteSgml>(ACaractere, "");
}

bool TEntitesSgml::TryChercherEntiteEnregistree(std::uint32_t ACaractere, TRef<IEntiteSgml>& AEntite) const
{
  auto it = FDictParCaractere.find(ACaractere);
  if (it == FDictParCaractere.end()) return false;
  AEntite = it->second;
  return true;
}

bool TEntitesSgml::TryChercherEntiteParNom(std::string_view ANom, TRef<IEntiteSgml>& AEntite)
{
  if (!ANom.empty() && ANom[0] == '#')
  {
    std::uint32_t c;
    // A surrogate or a value past U+10FFFF has no character: it stays unknown
    // rather than producing text that is not valid UTF-8.
    if (!LireNaturel32(ANom.substr(1), c) || !EstCaractereUnicode(c)) return false;
    AEntite = ChercherEntiteParCaractere(c);
    return true;
  }
  // The map's transparent comparison takes the string_view without building a string. Case counts:
  // "AMP" does not find "amp".
  auto it = FDictParNom.find(ANom);
  if (it == FDictParNom.end()) return false;
  AEntite = it->second;
  return true;
}

TRef<IEntiteSgml> TEntitesSgml::ChercherEntiteParNom(std::string_view ANom)
{
  TRef<IEntiteSgml> e;
  if (!TryChercherEntiteParNom(ANom, e)) throw Exception(EntiteSgml_RS_EntiteInconnue_S, {ANom});
  return e;
}

/*
 * Finds and writes members of ordered JSON objects by dotted key. Reads by name go through Membre,
 * which walks one segment at a time and changes nothing; writes go through AddPair, which creates
 * the objects lacking on the way. A typed value is an object with its kind in "_T" and its content
 * in "V", and its readers build on each other: first the kind, then the content, then the content
 * as a string.
 */
#include "console/shell/interfaces/JSONUtilitaire.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "framework/core/Chaines.h"

namespace
{
constexpr std::int32_t TAILLE_MAX_DEFAUT = 10000;

std::string Rogner(const std::string& ATexte)
{
  const std::size_t debut = ATexte.find_first_not_of(" \t\r\n");
  // A blank text stops here, since substr would throw on npos.
  if (debut == std::string::npos) return {};
  return ATexte.substr(debut, ATexte.find_last_not_of(" \t\r\n") - debut + 1);
}

std::vector<std::string> Segments(const std::string& ACle)
{
  // Starting with one empty segment means the result is never empty: " a.b " gives "a" and "b",
  // "a..b" keeps an empty segment in the middle, and a blank key gives one empty segment.
  std::vector<std::string> r(1);
  for (char c : Rogner(ACle))
    if (c == '.')
      r.emplace_back();
    else
      r.back() += c;
  return r;
}

// The member at the path; nullptr when a step is missing or goes through a non-object.
const TJSONObjet* Membre(const TJSONObjet* AObjet, const std::string& ANom)
{
  const TJSONObjet* courant = AObjet;
  for (const std::string& segment : Segments(ANom))
  {
    // Checked before each step, so "a.b" on {"a":5} finds 5, then stops here because a number has
    // no members.
    if (!courant || !courant->is_object()) return nullptr;
    const auto it = courant->find(segment);
    if (it == courant->end()) return nullptr;
    courant = &*it;
  }
  return courant;
}

// The first ACaracteres characters (code points) of a UTF-8 text.
void CouperCaracteres(std::string& ATexte, std::size_t ACaracteres)
{
  std::size_t compte = 0;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on a
    // lead byte. Cutting "éa" (C3 A9 61) to 1 counts C3, skips A9 and resizes to 2 bytes at 61,
    // which keeps "é" whole.
    if ((static_cast<unsigned char>(ATexte[i]) & 0xC0) == 0x80) continue;
    if (compte == ACaracteres)
    {
      ATexte.resize(i);
      return;
    }
    ++compte;
  }
}

bool EntierDans(const TJSONObjet& AValeur, std::int64_t AMin, std::int64_t AMax, std::int64_t& AResultat)
{
  // True for signed and unsigned integers alike; 5.0 is stored as a float and is refused.
  if (!AValeur.is_number_integer()) return false;
  if (AValeur.is_number_unsigned())
  {
    const std::uint64_t u = AValeur.get<std::uint64_t>();
    // Tested before the cast, because a value from 9223372036854775808 up does not fit the signed
    // type.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    AResultat = static_cast<std::int64_t>(u);
  }
  else
    AResultat = AValeur.get<std::int64_t>();
  return AResultat >= AMin && AResultat <= AMax;
}
}  // namespace

std::unique_ptr<TJSONObjet> TJSONUtilitaire::Parse(const std::string& AChaine)
{
  // The false argument turns parse exceptions off; a syntax error comes back as a discarded value
  // instead.
  TJSONObjet valeur = TJSONObjet::parse(AChaine, nullptr, false);
  if (valeur.is_discarded() || !valeur.is_object()) return nullptr;
  return std::make_unique<TJSONObjet>(std::move(valeur));
}

std::string TJSONUtilitaire::ToStr(const TJSONObjet* AObjet)
{
  if (!AObjet) return {};
  try
  {
    // Invalid UTF-8 in a string makes the text unwritable: empty rather than half written.
    return AObjet->dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
  }
  catch (const nlohmann::json::exception&)
  {
    return {};
  }
}

std::unique_ptr<TJSONObjet> TJSONUtilitaire::CreerObjet(std::int32_t AGenre, const std::string& ALibelle,
                                                        std::int32_t APosition)
{
  // Starts as an explicit empty object, so with no member set the text is {} and not null.
  auto r = std::make_unique<TJSONObjet>(TJSONObjet::object());
  if (AGenre >= 0) (*r)["G"] = AGenre;
  if (!ALibelle.empty()) (*r)["L"] = ALibelle;
  if (APosition >= 0) (*r)["P"] = APosition;
  return r;
}

TJSONObjet* TJSONUtilitaire::AddPair(TJSONObjet* AObjet, const std::string& ACle, TJSONObjet AValeur)
{
  // A blank key must be refused here: Segments would turn it into one empty segment, and a member
  // named "" would be written.
  if (!AObjet || !AObjet->is_object() || Rogner(ACle).empty()) return nullptr;
  const std::vector<std::string> segments = Segments(ACle);
  TJSONObjet* courant = AObjet;
  // Walks all segments but the last. Writing "a.b" into {"a":1,"c":2} erases the number, appends
  // an empty "a" after "c", and ends as {"c":2,"a":{"b":value}}.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i)
  {
    auto it = courant->find(segments[i]);
    if (it == courant->end() || !it->is_object())
    {
      // Whatever stood there goes; the new object takes the end of the list.
      if (it != courant->end()) courant->erase(it);
      courant->push_back({segments[i], TJSONObjet::object()});
      // Looked up again because an ordered object keeps its members in a vector, where erasing and
      // appending invalidate iterators.
      it = courant->find(segments[i]);
    }
    courant = &*it;
  }
  // Erasing first is what replaces the value and moves it to the end; push_back alone would leave
  // an existing key as it was.
  courant->erase(segments.back());
  courant->push_back({segments.back(), std::move(AValeur)});
  // For a nested key this is the inner object, not the one passed in: "a.b" answers the object
  // under "a".
  return courant;
}

TJSONObjet* TJSONUtilitaire::SetString(TJSONObjet* AObjet, const std::string& ACle, const std::string& ATexte)
{
  return AddPair(AObjet, ACle, NormaliserFinsDeLigne(ATexte, sflLF));
}

TJSONObjet* TJSONUtilitaire::SetCardinal(TJSONObjet* AObjet, const std::string& ACle, std::uint32_t AValeur)
{
  return AddPair(AObjet, ACle, AValeur);
}

TJSONObjet* TJSONUtilitaire::AjouterTableau(TJSONObjet* AObjet, const std::string& ACle, const TJSONObjet* ATableau)
{
  if (!ATableau || !ATableau->is_array()) return AObjet;
  // The array is copied, so the caller keeps its own.
  return AddPair(AObjet, ACle, *ATableau);
}

bool TJSONUtilitaire::GetObjet(const TJSONObjet* AObjet, const std::string& ANom, const TJSONObjet*& AResultat)
{
  const TJSONObjet* m = Membre(AObjet, ANom);
  // Points inside AObjet, so it is valid only while that object lives and is not restructured.
  AResultat = m && m->is_object() ? m : nullptr;
  return AResultat != nullptr;
}

bool TJSONUtilitaire::GetStringNative(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur)
{
  AValeur.clear();
  const TJSONObjet* m = Membre(AObjet, ANom);
  if (!m || !m->is_string()) return false;
  AValeur = m->get<std::string>();
  return true;
}

bool TJSONUtilitaire::GetString(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur,
                                std::int32_t ATailleMax)
{
  if (!GetStringNative(AObjet, ANom, AValeur)) return false;
  // The platform's line break is LF: the cut counts a CR LF pair as one character.
  AValeur = NormaliserFinsDeLigne(AValeur, sflLF);
  // Cut after the line breaks are normalised, so the limit applies to the final text. Zero means
  // no cut, and any negative size takes the default limit.
  if (ATailleMax != 0) CouperCaracteres(AValeur, static_cast<std::size_t>(ATailleMax < 0 ? TAILLE_MAX_DEFAUT : ATailleMax));
  return true;
}

bool TJSONUtilitaire::GetInteger(const TJSONObjet* AObjet, const std::string& ANom, std::int32_t& AValeur)
{
  AValeur = 0;
  const TJSONObjet* m = Membre(AObjet, ANom);
  std::int64_t v = 0;
  // The range is checked in 64 bits before narrowing: 2147483648 is refused and AValeur stays 0.
  if (!m || !EntierDans(*m, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v))
    return false;
  AValeur = static_cast<std::int32_t>(v);
  return true;
}

bool TJSONUtilitaire::GetCardinal(const TJSONObjet* AObjet, const std::string& ANom, std::uint32_t& AValeur)
{
  AValeur = 0;
  const TJSONObjet* m = Membre(AObjet, ANom);
  std::int64_t v = 0;
  if (!m || !EntierDans(*m, 0, std::numeric_limits<std::int64_t>::max(), v)) return false;
  // Larger values keep their low 32 bits: 4294967297 gives 1.
  AValeur = static_cast<std::uint32_t>(v);
  return true;
}

bool TJSONUtilitaire::GetTypeVariable(const TJSONObjet* AObjet, std::uint32_t& AType)
{
  // An unknown kind answers false but stays readable in AType.
  return GetCardinal(AObjet, "_T", AType) && AType < NombreTypesHttpVariable;
}

const TJSONObjet* TJSONUtilitaire::GetValueVariable(const TJSONObjet* AObjet)
{
  return Membre(AObjet, "V");
}

bool TJSONUtilitaire::GetVariable(const TJSONObjet* AObjet, const std::string& ANom, TypeHttpVariable AType,
                                  const TJSONObjet*& AValeur)
{
  AValeur = nullptr;
  // Membre would search for a member named "" if given an empty name, so the object itself is
  // taken here.
  const TJSONObjet* objet = Rogner(ANom).empty() ? AObjet : Membre(AObjet, ANom);
  if (!objet || !objet->is_object()) return false;
  std::uint32_t type = 0;
  if (!GetTypeVariable(objet, type) || type != AType) return false;
  AValeur = GetValueVariable(objet);
  return AValeur != nullptr;
}

bool TJSONUtilitaire::GetVariable(const TJSONObjet* AObjet, const std::string& ANom, TypeHttpVariable AType,
                                  std::string& AValeur)
{
  AValeur.clear();
  const TJSONObjet* v = nullptr;
  if (!GetVariable(AObjet, ANom, AType, v) || !v->is_string()) return false;
  AValeur = v->get<std::string>();
  return true;
}

bool TJSONUtilitaire::GetStringBrute(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur)
{
  AValeur.clear();
  const TJSONObjet* m = Membre(AObjet, ANom);
  if (!m || !m->is_object()) return false;
  // The outcome is not passed on: an object of another kind still answers true, with an empty
  // text.
  GetVariable(m, {}, TypeHttpChaineBrute, AValeur);
  return true;
}

std::string TJSONUtilitaire::GetStringBrute(const TJSONObjet* AObjet, const std::string& ANom)
{
  std::string r;
  GetStringBrute(AObjet, ANom, r);
  return r;
}

// Reading and writing members of JSON objects the way the console exchanges them with the
// maker's web site. A key is a dotted path ("a.b.c") through nested objects, trimmed of
// blanks. Writing replaces: a member written again goes after the others, and a path
// through a member that is no object replaces that member by an object. Readers answer
// false with an empty value (0, "") when the member is absent or not of the expected
// form. Objects keep their members in insertion order. Errors never leave these calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "console/shell/interfaces/Type_HttpVariable.h"

using TJSONObjet = nlohmann::ordered_json;
// An array of JSON objects.
using TJSONHttpObjectDynArray = std::vector<TJSONObjet>;

class TJSONUtilitaire
{
public:
  // The object the text holds; nullptr when the text is not JSON or its top value is no
  // object.
  static std::unique_ptr<TJSONObjet> Parse(const std::string& AChaine);
  // The compact text of the object; empty for none.
  static std::string ToStr(const TJSONObjet* AObjet);
  // A generic object: "G" when AGenre >= 0, "L" when ALibelle is not empty, "P" when
  // APosition >= 0.
  static std::unique_ptr<TJSONObjet> CreerObjet(std::int32_t AGenre = -1, const std::string& ALibelle = {},
                                                std::int32_t APosition = -1);

  // Adds AValeur under the path; the object that received it, nullptr when the object or
  // the trimmed key is missing (nothing added then).
  static TJSONObjet* AddPair(TJSONObjet* AObjet, const std::string& ACle, TJSONObjet AValeur);
  // A string, its line breaks as LF.
  static TJSONObjet* SetString(TJSONObjet* AObjet, const std::string& ACle, const std::string& ATexte);
  static TJSONObjet* SetCardinal(TJSONObjet* AObjet, const std::string& ACle, std::uint32_t AValeur);
  // Adds the array when there is one (an array value); the object unchanged otherwise.
  static TJSONObjet* AjouterTableau(TJSONObjet* AObjet, const std::string& ACle, const TJSONObjet* ATableau);

  // The nested object at the path, nullptr when absent or not an object.
  static bool GetObjet(const TJSONObjet* AObjet, const std::string& ANom, const TJSONObjet*& AResultat);
  // A JSON string as it stands (a number does not qualify).
  static bool GetStringNative(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur);
  // A string member, its line breaks in the platform's style; ATailleMax not 0 cuts it
  // to that many characters (-1 standing for 10000), a CR LF pair counting as one.
  static bool GetString(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur,
                        std::int32_t ATailleMax = 0);
  // A number that is an integer within 32 bits.
  static bool GetInteger(const TJSONObjet* AObjet, const std::string& ANom, std::int32_t& AValeur);
  // A non-negative integer within 64 bits, kept to its low 32 bits.
  static bool GetCardinal(const TJSONObjet* AObjet, const std::string& ANom, std::uint32_t& AValeur);

  // The kind of a typed object as read ("_T", 0 when unreadable); true when it is a
  // known kind.
  static bool GetTypeVariable(const TJSONObjet* AObjet, std::uint32_t& AType);
  // The "V" member of a typed object, nullptr when none.
  static const TJSONObjet* GetValueVariable(const TJSONObjet* AObjet);
  // The "V" of the typed object at the path (the object itself for an empty path) when
  // its kind is AType.
  static bool GetVariable(const TJSONObjet* AObjet, const std::string& ANom, TypeHttpVariable AType,
                          const TJSONObjet*& AValeur);
  // The same, when "V" is a string.
  static bool GetVariable(const TJSONObjet* AObjet, const std::string& ANom, TypeHttpVariable AType,
                          std::string& AValeur);
  // The raw-string typed value of the object at the path; true when that member is an
  // object.
  static bool GetStringBrute(const TJSONObjet* AObjet, const std::string& ANom, std::string& AValeur);
  // The same, the text alone (empty when absent or of another form).
  static std::string GetStringBrute(const TJSONObjet* AObjet, const std::string& ANom);
};

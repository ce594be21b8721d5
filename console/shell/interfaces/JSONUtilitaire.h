// Reading members of a parsed JSON object, each reader answering false with an empty
// value (0, "") when the member is absent or not of the expected form. A dotted name
// ("a.b.c") walks nested objects. Errors never leave these readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "console/shell/interfaces/Type_HttpVariable.h"

class TJSONUtilitaire
{
public:
  // The object the text holds; nullptr when the text is not JSON or its top value is no
  // object.
  static std::unique_ptr<nlohmann::json> Parse(const std::string& AChaine);

  // An integer number member.
  static bool GetInteger(const nlohmann::json* AObjet, const std::string& ANom, std::int64_t& AValeur);
  // A string member, its line breaks in the platform's style; ATailleMax not 0 cuts it
  // to that many characters (-1 standing for 10000).
  static bool GetString(const nlohmann::json* AObjet, const std::string& ANom, std::string& AValeur,
                        std::int32_t ATailleMax = 0);
  // The value of the typed variable under that name when its kind is AType.
  static bool GetVariable(const nlohmann::json* AObjet, const std::string& ANom, TypeHttpVariable AType,
                          std::string& AValeur);
  // The value of a raw-string typed variable; empty when absent or of another form.
  static std::string GetStringBrute(const nlohmann::json* AObjet, const std::string& ANom);
};

/*
 * Reads a whole text as a 32-bit integer or a boolean, through one shared parser that reports
 * failure by its return value so that each caller can raise its own message.
 */
#include "framework/administration/ConversionsStrictes.h"

#include <charconv>
#include <strings.h>

#include "framework/core/Exceptions.h"

namespace
{
bool Entier(const std::string& ATexte, std::int32_t& AValeur)
{
  const char* debut = ATexte.data();
  const char* fin = debut + ATexte.size();
  // std::from_chars refuses a leading plus, so it is skipped here; a lone "+" then counts as
  // empty.
  if (debut != fin && *debut == '+') ++debut;
  if (debut == fin) return false;
  const auto r = std::from_chars(debut, fin, AValeur);
  // Comparing with the end refuses trailing characters: "12x" stops at the x and fails.
  return r.ec == std::errc() && r.ptr == fin;
}
}  // namespace

std::int32_t EntierStrict(const std::string& ATexte)
{
  std::int32_t v = 0;
  if (!Entier(ATexte, v)) throw EConvertError(ConversionsStrictes_RS_PasUnEntier_S, {ATexte});
  return v;
}

bool BooleenStrict(const std::string& ATexte)
{
  if (strcasecmp(ATexte.c_str(), "true") == 0) return true;
  if (strcasecmp(ATexte.c_str(), "false") == 0) return false;
  std::int32_t v = 0;
  if (!Entier(ATexte, v)) throw EConvertError(ConversionsStrictes_RS_PasUnBooleen_S, {ATexte});
  return v != 0;
}

#include "framework/mail/Type_ScenarioOAuth.h"

namespace
{
constexpr const char* TextesScenario[] = {"CodeGrant", "DeviceGrant"};
}

std::string ScenarioOAuthEnTexte(TypeScenarioOAuth AScenario) { return TextesScenario[AScenario]; }

bool TexteEnScenarioOAuth(std::string_view ATexte, TypeScenarioOAuth& AScenario)
{
  for (std::size_t i = 0; i < std::size(TextesScenario); ++i)
    if (ATexte == TextesScenario[i])
    {
      AScenario = static_cast<TypeScenarioOAuth>(i);
      return true;
    }
  return false;
}

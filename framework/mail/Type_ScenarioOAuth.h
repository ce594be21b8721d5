// How an SMTP account obtains its OAuth2 tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeScenarioOAuth, std::uint8_t, soaCodeGrant, soaDeviceGrant)

// The stored text forms: "CodeGrant", "DeviceGrant".
std::string ScenarioOAuthEnTexte(TypeScenarioOAuth AScenario);
// Exact (case-sensitive) match; False and AScenario unchanged on an unknown text.
bool TexteEnScenarioOAuth(std::string_view ATexte, TypeScenarioOAuth& AScenario);

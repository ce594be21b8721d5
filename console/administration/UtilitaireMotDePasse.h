// The check of a new password against the policy the relay publishes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/CustomCodage.h"
#include "framework/administration/Type_OptionsGenerationMotDePasse.h"
#include "framework/core/TypeInfo.h"


struct TypeParametresSaisieMotsDePasse
{
  std::int32_t TailleMin = 0;
  TypeOptionsGenerationMotDePasse CaracteresObligatoires;
};

class TUtilitaireMotDePasse
{
public:
  TUtilitaireMotDePasse() = delete;
  // True when the password meets the policy and is not the current one while the
  // policy forbids that; that last refusal sets none of the four flags. The caller
  // puts the user's name and login among the forbidden strings when the policy asks.
  static bool VerifContrainte(std::int32_t ATailleMinMotDePasse, TypeOptionsGenerationMotDePasse AOptions,
                              std::string_view AMotDePasse, const std::vector<std::string>& AChainesInterdites,
                              bool AInterdireMDPIdentique, bool AMotDePasseIdentique,
                              TypesPwdChar& AErrTypesManquants, bool& AErrTropCourt, bool& AErrRepetitions,
                              bool& AErrChaines);
};

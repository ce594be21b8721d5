// Texts rendered on request for a debugger, handed over by an integer key.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(TamponEvaluationsDebogueur_RS_TamponDetruit, "Le tampon d'évaluations a déjà été détruit.")

class TTamponEvaluationsDebogueur : public TClasseFinalisable
{
public:
  // 0 for an empty text (nothing stored), else a new key.
  static std::int32_t AjouterEvaluation(const std::string& AEvaluation);
  // Raises EListError for an unknown non-zero key.
  static std::string GetEvaluation(std::int32_t AIndice);
  // Length of the text quoted with single quotes (inner quotes doubled).
  static std::int32_t TailleEvaluation(std::int32_t AIndice);
  static void Finaliser();
};

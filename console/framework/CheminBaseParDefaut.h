// The base file proposed when the user chooses one.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"

// The bases the user opened last, the most recent first.
class IGestionDernieresBasesOuvertes : public virtual IInterface
{
public:
  KV_INTERFACE("{97F7AC23-CAC2-4AAF-BCC3-817415E24F46}")
  virtual std::int32_t NombreBases() = 0;
  virtual std::string CheminBase(std::int32_t ANumero) = 0;
};

// The registered list, false and a null reference when none.
bool TryGetGestionDernieresBasesOuvertes(TRef<IGestionDernieresBasesOuvertes>& AGestion);

// The most recent base of the last opened ones, else the documents folder with
// ASousCheminDefaut; "*" + AExtension stands for the file when it is a guess, and a
// guess is emptied when AVideSiDevine.
void CheminBaseParDefaut(std::string& AChemin, const std::string& AExtension, const std::string& ASousCheminDefaut,
                         bool AVideSiDevine);

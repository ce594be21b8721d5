// The display style of durations, and the duration tool as the list control sees it.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/Duree.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeInfo.h"

class IErreur;

KV_ENUM(TypeFormatDureeEnChaine, std::uint8_t, fdcHeuresMinutes, fdcHeuresCentiemes, fdcSequences, fdcPersonnalise)

class IOutilDureeCP : public virtual IInterface
{
public:
  KV_INTERFACE("{5C0D2E71-9B4A-4F36-A1C8-3E7F60B2D914}")
  // In the current display style.
  virtual std::string DureeEnChaine(TypeDuree ADuree) = 0;
  // nullptr on success; on failure the duration is NaN and the error says why.
  virtual TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) = 0;
  virtual std::string DureeEnChaineAuFormat(TypeDuree ADuree, TypeFormatDureeEnChaine AFormat) = 0;
};

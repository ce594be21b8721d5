// What a persisted base tells the blocks it persists: its state set, its creation
// options and its client-base flags. The persisted base implements it; the blocks
// (tables, parameter blocks) hold it while they live. Main-thread objects.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"

// States of a base that its blocks set or read.
enum : std::int32_t {
  EtatBaseLectureEnCours = 0,
  EtatBaseEcritureEnCours = 1,
  // The base holds changes its data sections lack (an article could not be written).
  EtatBaseModificationsHorsSections = 14,
};

class IInfosNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{21D37BB4-E6E1-4725-A068-48BD8F5B9CF1}")
  virtual bool EtatPresent(std::int32_t AEtat) = 0;
  // Adding a present state, or removing an absent one, does nothing.
  virtual void AjouterEtat(std::int32_t AEtat) = 0;
  virtual void RetirerEtat(std::int32_t AEtat) = 0;
  // Bit 0: the base keeps no local persistence of its tables.
  virtual std::uint8_t OptionsCreation() = 0;
  // The base takes its changes from modification commands (it is the published copy of
  // another, or told so): it finds its tables' initial articles, it does not create them.
  virtual bool CommandesAutorisees() = 0;
  virtual bool FlagBaseClient0() = 0;
};

// Told after every change a block applies, so that the base knows it changed.
class INotifieurModificationBase : public virtual IInterface
{
public:
  KV_INTERFACE("{8D3F6A21-4C7B-4E95-B0D2-6A19E4C7F385}")
  virtual void NotifierModification() = 0;
};

// What a window showing a progress offers to the code that advances it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"

class IProgressable : public virtual IInterface
{
public:
  KV_INTERFACE("{E57D0650-E704-4263-9663-C7D6D34DAC23}")
  virtual void Initialiser(std::int32_t AMaximum) = 0;
  // Only while the bar is enabled; a non-zero AAjoutMaximum raises the maximum first.
  virtual void Avancer(std::int32_t APas, std::int32_t AAjoutMaximum) = 0;
  virtual void SetTitre(const std::string& ATexte) = 0;
  virtual std::int32_t GetValeur() = 0;
  virtual void SetValeur(std::int32_t AValeur) = 0;
  // True: the bar disabled and the hourglass shown; false: both undone.
  virtual void SetSablier(bool AValeur) = 0;

protected:
  ~IProgressable() = default;
};

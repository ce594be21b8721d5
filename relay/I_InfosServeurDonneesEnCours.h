// Which data server of the user base is the current one: its local row number and the
// client-server reference shared with the main server.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"

class IInfosServeurDonneesEnCours : public virtual IInterface
{
public:
  KV_INTERFACE("{0C6F3A52-8E1D-4B97-A2C4-5D93E7F1B068}")
  // 0 when there is none.
  virtual std::uint32_t GetNumero() = 0;
  // 0 when there is none.
  virtual std::uint32_t GetReference() = 0;
  // The base identifier of the last host record received.
  virtual std::string GetNom() = 0;
  // Raises EExceptionArticleInexistant for an unknown non-zero row.
  virtual void SetNumero(std::uint32_t ANumero) = 0;
};

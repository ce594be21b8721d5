// The outcome of one sending of HTML mails, besides its report text: how many mails
// left, how many failed, and the recipients of the failed ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Interfaces.h"

class IResultatEnvoiCourriersHtml : public virtual IInterface
{
public:
  KV_INTERFACE("{E70DECF3-9552-4D84-996C-45F0BE445CBE}")
  virtual std::int32_t NombreSucces() = 0;
  virtual std::int32_t NombreEchecs() = 0;
  // Sorted, each text once.
  virtual std::vector<std::string> DestinatairesEnEchec() = 0;
};

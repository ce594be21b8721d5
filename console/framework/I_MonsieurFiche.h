// The help-message service of the forms, found in the extension dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"

class IMonsieurFiche : public virtual IInterface
{
public:
  KV_INTERFACE("{DA2A1438-2E27-402D-9781-EA0A61FE00FE}")
  // Shows the message of that name modally: the closing button's result, 0 when nothing was shown.
  virtual std::int32_t Afficher(const std::string& ANomMessage) = 0;
  // The message's title, empty when it has none.
  virtual std::string GetTitre(const std::string& ANomMessage) = 0;
  // The same pair again, called by the title panels.
  virtual std::int32_t AfficherMessage(const std::string& ANomMessage) = 0;
  virtual std::string GetTitreMessage(const std::string& ANomMessage) = 0;
};

// The help-message service: the title of a named message and the message shown
// modally. Title panels given a message name look it up in the extension dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Interfaces.h"

class IMonsieurFiche : public virtual IInterface
{
public:
  KV_INTERFACE("{DA2A1438-2E27-402D-9781-EA0A61FE00FE}")
  // Shows the message modally; the modal result of the button that closed it, 0 when
  // nothing was shown.
  virtual std::int32_t Afficher(const std::string& ANomMessage) = 0;
  // The message's title, empty when it has none.
  virtual std::string GetTitre(const std::string& ANomMessage) = 0;
  // The same pair again; the title panels call this one.
  virtual std::int32_t AfficherMessage(const std::string& ANomMessage) = 0;
  virtual std::string GetTitreMessage(const std::string& ANomMessage) = 0;

protected:
  ~IMonsieurFiche() = default;
};

// The registered service, false and a null reference when none.
inline bool TryGetMonsieurFiche(TRef<IMonsieurFiche>& AMonsieurFiche)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IMonsieurFiche>(AMonsieurFiche);
}

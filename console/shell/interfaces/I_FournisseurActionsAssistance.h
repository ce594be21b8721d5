// The support-action source of a server: what the assistance form shows. The arrays are
// new at each call and handed to the caller. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/interfaces/ActionsAssistance.h"
#include "framework/core/Interfaces.h"

class IFournisseurActionsAssistance : public virtual IInterface
{
public:
  KV_INTERFACE("{373B28FD-6C1C-40D1-9FED-C7E4196BC354}")
  // The image-cache name of the header picture.
  virtual std::string GetNomImageEntete() = 0;
  virtual std::vector<std::unique_ptr<TActionQuestion>> GetQuestions() = 0;
  virtual std::vector<std::unique_ptr<TActionReponse>> GetReponses() = 0;
  virtual std::vector<std::unique_ptr<TActionService>> GetServices() = 0;
  virtual std::vector<std::unique_ptr<TActionFooter>> GetFooters() = 0;

protected:
  ~IFournisseurActionsAssistance() = default;
};

// What the console reads of a mail sending done by an administered server: its summary,
// its full message and its HTML report.
#pragma once

#include <string>

#include "framework/core/Resultat.h"

class IResultatEnvoiCourrierServeur : public virtual IResultat
{
public:
  KV_INTERFACE("{26AD1FE7-AD54-45B3-8355-D2AE503CACEC}")
  virtual std::string GetRapportHTML() = 0;
};

class IEvenementEnvoiCourrier : public virtual IInterface
{
public:
  KV_INTERFACE("{A990DAB4-888A-4486-B096-4C848408BA6B}")
  // The summary, then the recipients of the failures.
  virtual std::string GetMessage() = 0;
  // The summary alone.
  virtual std::string GetResume() = 0;
};

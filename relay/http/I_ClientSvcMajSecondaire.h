// The update client's operation that brings the program to a given version.
#pragma once

#include "framework/application/Version.h"
#include "framework/core/Interfaces.h"

class IClientSvcMajSecondaire : public virtual IInterface
{
public:
  KV_INTERFACE("{D41B7E0A-6C23-4F98-8A5D-2E91B3C7F460}")
  // True when the update service asked the program to stop for the update.
  // ASiDejaTelechargee: the program may keep running while the version is fetched.
  virtual bool MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique) = 0;
};

// The marker of the failures that require a communication to stop; the database's
// exceptions and the transport's endpoints both know it, so it is declared once here.
#pragma once

#include "framework/core/Interfaces.h"

class IArretCommunicationNecessaire : public virtual IInterface
{
public:
  KV_INTERFACE("{511D0675-E0BC-4961-9430-12E78C7B8C2E}")
};

// The HTTP sessions of a graphical program: the framework's sessions, known also under
// the face the console's screens look for. GUI thread for the face; the sessions are the
// framework's.
#pragma once

#include "framework/http/SessionsClientsHttp.h"

class ISessionsClientsHttpAppGraphique : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0B7E8F-3A63-4C55-9C0D-2E4B1F6C7A19}")
};

class TSessionsClientsHttpAppGraphique : public TSessionsClientsHttp, public virtual ISessionsClientsHttpAppGraphique
{
  KV_CLASSE(TSessionsClientsHttpAppGraphique, TSessionsClientsHttp)
  KV_INTERFACES(ISessionsClientsHttpAppGraphique)
  TSessionsClientsHttpAppGraphique(IInformationApplication* AInformationApplication, IDossierSpecial* ADossierSpecial);
};

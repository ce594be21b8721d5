// The relay's update client: the low-level client on the update service's channel (which
// refuses a stop while the server is in exclusive use), its facade published in the
// extension dictionary, and the forwarding of HTTP configuration changes to the service.
#pragma once

#include <functional>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/administration/I_ClientSvcMaj.h"

class IAttente;
class IConfigClientsHttp;
class IInformationApplication;
class IParametresServicesNT;
class IPersistanceParametresApplicatif;
class TClientBasNiveauSvcMaj;
class TAbonneChangementConfigHttpClientSvcMaj;
class TGestionnaireInvocateursMultiples;

struct TypeCollaborateursClientSvcMajRelais
{
  TRef<IInformationApplication> InformationApplication;
  TRef<IAttente> Attente;
  TRef<IPersistanceParametresApplicatif> Persistance;  // the versioned settings
  TRef<IConfigClientsHttp> ConfigClientsHttp;
  TRef<IParametresServicesNT> ParametresServicesNT;
  // The program's multicast manager, which carries the update events.
  TGestionnaireInvocateursMultiples* Evenements = nullptr;
  std::function<void()> TerminerApplication;
  std::function<void(const std::string&)> Journaliser;
};

class TClientSvcMajRelais
{
public:
  // Starts the client: it waits up to three seconds for the update service.
  explicit TClientSvcMajRelais(TypeCollaborateursClientSvcMajRelais ACollaborateurs);
  ~TClientSvcMajRelais();
  TClientSvcMajRelais(const TClientSvcMajRelais&) = delete;
  TClientSvcMajRelais& operator=(const TClientSvcMajRelais&) = delete;

  IClientSvcMajSecondaire* Facade() const { return FFacade.get(); }
  TClientBasNiveauSvcMaj* ClientBasNiveau() const { return FClient.get(); }

private:
  TRef<IConfigClientsHttp> FConfigClientsHttp;
  TRef<TClientBasNiveauSvcMaj> FClient;
  TRef<IClientSvcMajSecondaire> FFacade;
  TRef<TAbonneChangementConfigHttpClientSvcMaj> FAbonneHttp;
};

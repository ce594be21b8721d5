/*
 * Builds the relay's update client, puts a facade over it and passes on changes of the HTTP
 * settings to it while it lives. The constructor gathers the collaborators into one structure,
 * creates the client from it, then the facade on that client. The subscriber holds a bare pointer
 * to the client, so the destructor cuts that tie before it lets the client go.
 */
#include "relay/ClientSvcMajRelais.h"

#include "framework/core/JournalException.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/updates/ClientBasNiveauSvcMaj.h"
#include "framework/updates/ClientSvcMaj.h"

// The service re-reads the HTTP settings when they change; no error while it is away.
class TAbonneChangementConfigHttpClientSvcMaj : public TObjetInterfacable, public virtual IAbonneChangementConfigClientsHttp
{
  KV_CLASSE(TAbonneChangementConfigHttpClientSvcMaj, TObjetInterfacable)
  KV_INTERFACES(IAbonneChangementConfigClientsHttp)
  explicit TAbonneChangementConfigHttpClientSvcMaj(TClientBasNiveauSvcMaj* AClient) : TObjetInterfacable(true), FClient(AClient) {}
  // The subscriber is counted by reference and may outlive the client; once the pointer is
  // cleared, a late notification returns at the test in SurChangementConfig.
  void Oublier() { FClient = nullptr; }
  void SurChangementConfig() override
  {
    if (!FClient) return;
    try
    {
      FClient->SurChangementConfigClientsHttp();
    }
    catch (...)
    {
      // The service reads the settings again when it next starts.
      JournaliserExceptionCourante("Nouveaux paramètres HTTP transmis au service de mise à jour");
    }
  }

private:
  TClientBasNiveauSvcMaj* FClient;
};
KV_CLASSE_IMPL(TAbonneChangementConfigHttpClientSvcMaj)

TClientSvcMajRelais::TClientSvcMajRelais(TypeCollaborateursClientSvcMajRelais ACollaborateurs)
    : FConfigClientsHttp(ACollaborateurs.ConfigClientsHttp)
{
  TypeCollaborateursClientSvcMaj c;
  c.InformationApplication = ACollaborateurs.InformationApplication;
  c.Attente = ACollaborateurs.Attente;
  c.Persistance = ACollaborateurs.Persistance;
  c.ParametresServicesNT = ACollaborateurs.ParametresServicesNT;
  c.Evenements = ACollaborateurs.Evenements;
  c.TerminerApplication = std::move(ACollaborateurs.TerminerApplication);
  c.Journaliser = std::move(ACollaborateurs.Journaliser);
  FClient = NouveauRef<TClientBasNiveauSvcMajNonGraphiqueAvecBase>(std::move(c), ParamClientSvcMajParDefaut(), true);
  FFacade = TRef<IClientSvcMajSecondaire>(
      NouveauRef<TClientSvcMajNonGraphiqueSecondaire>(TRef<IClientBasNiveauSvcMaj>(FClient.get()).get()).get());
  // Without an HTTP configuration there is no subscriber, and FAbonneHttp stays null, which the
  // destructor tests.
  if (FConfigClientsHttp)
  {
    FAbonneHttp = NouveauRef<TAbonneChangementConfigHttpClientSvcMaj>(FClient.get());
    FConfigClientsHttp->Abonner(FAbonneHttp.get());
  }
}

TClientSvcMajRelais::~TClientSvcMajRelais()
{
  if (FAbonneHttp)
  {
    // Unsubscribed first, then made to forget the client, and only then are the facade and the
    // client released.
    FConfigClientsHttp->Desabonner(FAbonneHttp.get());
    FAbonneHttp->Oublier();
  }
  FFacade = nullptr;
  FClient = nullptr;
}

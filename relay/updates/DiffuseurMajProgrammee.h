// Update events of the program carried to remote peers: the notification proxies of
// IAbonneClientSvcMaj on a peer's client-server multicast manager, and the broadcaster
// that sends the update client's events to every client of the relay's client-facing
// peer and tells each newly connected client of an update already scheduled (that
// client alone, the notification recipient put back at once).
#pragma once

#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/administration/I_ClientSvcMaj.h"

class IInterlocuteur;
class TAbonneInterlocuteurBase;

// SurMajProgrammee goes to the notification's single recipient when the peer has one;
// all three under the channel's default cipher.
class TImplNotifCSMiseAJour : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};

class TDiffuseurMajProgrammee
{
public:
  TDiffuseurMajProgrammee(IClientSvcMaj* AClientSvcMaj, IInterlocuteur* AInterlocuteurDiffusion);
  ~TDiffuseurMajProgrammee();
  TDiffuseurMajProgrammee(const TDiffuseurMajProgrammee&) = delete;
  TDiffuseurMajProgrammee& operator=(const TDiffuseurMajProgrammee&) = delete;

  void SurNouveauClient(const TGUID& AIdentifiant);

private:
  class TAbonneNouveauxClients;

  TRef<IClientSvcMaj> FClientSvcMaj;
  TRef<IInterlocuteur> FInterlocuteurDiffusion;
  TRef<TAbonneNouveauxClients> FAbonneInterlocuteur;
  TRef<IAbonneClientSvcMaj> FDiffusion;
};

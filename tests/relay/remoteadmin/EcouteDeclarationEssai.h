// A console of the machine listening for the relay's starts on its announce pipe, shared by
// the channel's tests and those of the running relay.
#pragma once

#include <string>

#include "framework/core/I_Attente.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"

namespace
{
class TServiceSignalerEssai : public TServiceInvocable, public virtual IServiceSignalerServeurAdministrable
{
public:
  KV_INTERFACES(IServiceSignalerServeurAdministrable)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  // No channel key on an announce: the call goes under the default cipher.
  void DefinirProxies() override
  {
    RecenserInterface<IServiceSignalerServeurAdministrable>()
        ->TrouverMethode("SignalerDemarrageServeur")
        ->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  }
  void SignalerDemarrageServeur() override { ++Appels; }
  int Appels = 0;
};

struct TEcouteDeclaration
{
  TEcouteDeclaration(IAttente* AAttente, const std::string& ATube)
  {
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(ATube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "");
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, nullptr, 14);
    Pair = NouveauRef<TInterlocuteurServiceCommunication>(0x1000, Connecteur.get(), nullptr, true, TKVFactoryGUID::NouveauGUID());
    Service = CreerServiceInvocable<TServiceSignalerEssai>(&Pair->GetListeProxies());
    Pair->Connecter(true);
  }
  ~TEcouteDeclaration()
  {
    Pair->GetListeProxies().Vider();
    Pair->SetRoutable(false);
  }
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Pair;
  TRef<TServiceSignalerEssai> Service;
};
}  // namespace

// The end of a base stream's building: the builder on the serving side calls it back
// once, with an error text (empty on success), the base's stream and the stream of the
// requesting user's parameters, the two sources a copy reads from.
#pragma once

#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/SerialisateurParametreCallback.h"

class ICallbackFinFabricationFlux : public virtual IInterface
{
public:
  KV_INTERFACE("{39E23D1A-CB80-4114-A944-4D86A67AE2D3}")
  virtual void FinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes& AFluxParametres) = 0;
};
KV_SERVICE(ICallbackFinFabricationFlux, IInterface, (FinFabricationFlux, "AErreur", "AFluxBase", "AFluxParametres"))
KV_INTERFACE_CALLBACK(ICallbackFinFabricationFlux)

// The side that asked for a base stream.
class IDemandeurFluxBase : public virtual IInterface
{
public:
  KV_INTERFACE("{C4A1E7B2-5D38-4F06-9E1B-72D0A8F3C615}")
  virtual void SurFinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes& AFluxParametres) = 0;
};

// Handed to the builder around the requester, which it keeps alive until the end.
class TCallbackFinFabricationFluxNetBase : public TObjetInterfacable, public virtual ICallbackFinFabricationFlux
{
  KV_CLASSE(TCallbackFinFabricationFluxNetBase, TObjetInterfacable)
  KV_INTERFACES(ICallbackFinFabricationFlux)
  explicit TCallbackFinFabricationFluxNetBase(TRef<IDemandeurFluxBase> ADemandeur)
      : TObjetInterfacable(true), FDemandeur(std::move(ADemandeur))
  {
  }
  void FinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes& AFluxParametres) override
  {
    if (FDemandeur) FDemandeur->SurFinFabricationFlux(AErreur, AFluxBase, AFluxParametres);
  }

private:
  TRef<IDemandeurFluxBase> FDemandeur;
};

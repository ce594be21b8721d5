// The network connector over one of the relay's endpoint objects (server or link).
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_ConnecteurReseau.h"
#include "framework/peers/I_Interlocuteur.h"

class TKvClientServeur;

// Also the connector of the peers over it: images it makes load their services through
// its invoker factory, once one is given.
class TConnecteurReseau : public TObjetInterfacable, public virtual IConnecteurReseau, public virtual IConnecteurInterlocuteur
{
  KV_CLASSE(TConnecteurReseau, TObjetInterfacable)
  KV_INTERFACES(IConnecteurReseau, IConnecteurInterlocuteur)
  explicit TConnecteurReseau(TKvClientServeur* AClientServeur);

  TGestionnaireInvocateursMultiples& GestionnaireEvenements() override;
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets) override;
  void Deconnecter(std::int32_t AIdentConnexion, std::uint8_t ACause, const std::string& ATexte) override;

  bool Connecte(std::int32_t AIdentConnexion);

  // IConnecteurInterlocuteur: the endpoint object's connections open and close by themselves.
  bool GetConnecte() override { return true; }
  void Connecter(bool) override {}
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return FFabrique; }
  void SetFabriqueInvocateurs(IFabriqueInvocateursInterlocuteurs* AFabrique) { FFabrique = AFabrique; }

private:
  TRef<TKvClientServeur> FClientServeur;
  TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
};

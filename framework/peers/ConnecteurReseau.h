// The network connector over one of the relay's endpoint objects (server or link).
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_ConnecteurReseau.h"

class TKvClientServeur;

class TConnecteurReseau : public TObjetInterfacable, public virtual IConnecteurReseau
{
  KV_CLASSE(TConnecteurReseau, TObjetInterfacable)
  KV_INTERFACES(IConnecteurReseau)
  explicit TConnecteurReseau(TKvClientServeur* AClientServeur);

  TGestionnaireInvocateursMultiples& GestionnaireEvenements() override;
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets) override;
  void Deconnecter(std::int32_t AIdentConnexion, std::uint8_t ACause, const std::string& ATexte) override;

  bool Connecte(std::int32_t AIdentConnexion);

private:
  TRef<TKvClientServeur> FClientServeur;
};

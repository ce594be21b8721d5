// The network connector over an endpoint (server or link), known by its interfaces.
// Sending checks the connection it goes on: on a closed one notifications and
// callbacks are dropped and anything else is aborted.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_ConnecteurReseau.h"

class IConnexionsReseau;

// Also the connector of the peers over it: images it makes load their services through
// its invoker factory, once one is given.
class TConnecteurReseau : public TObjetInterfacable, public virtual IConnecteurReseau
{
  KV_CLASSE(TConnecteurReseau, TObjetInterfacable)
  KV_INTERFACES(IConnecteurReseau, IConnecteurInterlocuteur)
  // ACommuniquant also answers IConnexionsReseau (every endpoint does).
  explicit TConnecteurReseau(ICommuniquantReseau* ACommuniquant, IFabriqueInvocateursInterlocuteurs* AFabrique = nullptr);

  // IConnecteurInterlocuteur
  bool GetConnecte() override;
  void Connecter(bool AValeur) override;
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return FFabrique; }
  void SetFabriqueInvocateurs(IFabriqueInvocateursInterlocuteurs* AFabrique) { FFabrique = AFabrique; }

  // IConnecteurReseau
  TRef<ICommuniquantReseau> GetCommuniquant() override;
  TGestionnaireInvocateursMultiples& GetGestionnaireInvocateursMultiples() override;
  bool Envoyer(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
               std::int32_t AAutorisations, const TBytes& ADonnees) override;
  bool EnvoyerOctets(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                     std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees) override;
  void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                          const std::string& AMessage) override;

  // The endpoint object serves many connections: sending checks the one it goes on.
  bool Connecte(std::int32_t AIdentConnexion);

private:
  TRef<ICommuniquantReseau> FCommuniquant;
  TRef<IConnexionsReseau> FConnexions;
  TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
};

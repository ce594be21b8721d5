// The check a server runs before it lets itself be deactivated: it watches one server's
// deactivation query; a variant refuses by raising from Verifier. The base refuses nothing;
// the relay's variant refuses while users, HTTP servers or relays are connected, unless
// asked not to check the clients. Main thread only.
#pragma once

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_KvClientServeur.h"

class IGestionSessionsUtilisateurs;
class IInfosServeurDonneesEnCours;

// A registration key only.
class IControleurClientsConnectesAvantDesactivation : public virtual IInterface
{
public:
  KV_INTERFACE("{B47E2C91-0D5A-4E38-9F16-83A2C7D4E5B0}")
};

class TControleurClientsConnectesAvantDesactivation : public TObjetInterfacable,
                                                      public virtual IControleurClientsConnectesAvantDesactivation
{
  KV_CLASSE(TControleurClientsConnectesAvantDesactivation, TObjetInterfacable)
  KV_INTERFACES(IControleurClientsConnectesAvantDesactivation)
  // Watches AServeur at once (nil: none). AObjet3 is kept for the variants.
  TControleurClientsConnectesAvantDesactivation(IServeur* AServeur, IGestionSessionsUtilisateurs* ASessions, IInterface* AObjet3,
                                                IInfosServeurDonneesEnCours* AInfosServeurDonnees);
  ~TControleurClientsConnectesAvantDesactivation() override;

  void SetServeur(IServeur* AServeur);
  IServeur* Serveur() const { return FServeur.get(); }

protected:
  // Raises to refuse the deactivation; the one who asked for it gets the exception.
  virtual void Verifier(const TypeContexteDesactivation& AContexte);

  IGestionSessionsUtilisateurs* Sessions() const;
  IInfosServeurDonneesEnCours* InfosServeurDonnees() const;

private:
  TRef<IServeur> FServeur;
  std::uint64_t FAbonnement = 0;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TRef<IInterface> FObjet3;
  TRef<IInfosServeurDonneesEnCours> FInfosServeurDonnees;
};

// The relay's check: refuses while users, HTTP servers or relays are connected, unless
// the context asks not to check the clients.
class TControleurClientsConnectesAvantDesactivationUlvZororo : public TControleurClientsConnectesAvantDesactivation
{
  KV_CLASSE(TControleurClientsConnectesAvantDesactivationUlvZororo, TControleurClientsConnectesAvantDesactivation)
  using TControleurClientsConnectesAvantDesactivation::TControleurClientsConnectesAvantDesactivation;

protected:
  void Verifier(const TypeContexteDesactivation& AContexte) override;
};

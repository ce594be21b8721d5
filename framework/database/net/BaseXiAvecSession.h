// A base of tables whose content the user sessions depend on: it keeps the current-session
// accessor and the session layer's notifier it was given, and tells that notifier each
// time a load of the base completes. The session layer (above this one) supplies both.
#pragma once

#include <cstdint>

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/I_BaseAvecSession.h"

class TBaseXiAvecSession : public TBaseXi
{
public:
  // Both may be empty.
  TBaseXiAvecSession(std::int32_t AOptionCreation, TRef<IInterface> AAccesseurSessionCourante,
                     TRef<INotifieurChargementBaseAvecSession> ANotifieur);

  // After the inherited setting: a change to True tells the notifier.
  void DefinirDonneesChargees(bool AValeur) override;

  IInterface* AccesseurSessionCourante() const { return FAccesseurSessionCourante.get(); }
  INotifieurChargementBaseAvecSession* Notifieur() const { return FNotifieur.get(); }

private:
  TRef<IInterface> FAccesseurSessionCourante;
  TRef<INotifieurChargementBaseAvecSession> FNotifieur;
};

// What the console last read of a relay's TCP administration: the listener's switch,
// address and port, the allowed address blocks and the message of the last failed
// activation. One per administered relay, registered in the entity under its class and
// refreshed with the entity's data. Main thread only; the reading does not wait: the values
// land later and the entity's state tells the screens (its part AdministrationDistance).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceASAdministrationDistance.h"
#include "framework/core/ObjetInterfacable.h"

class TGestionServeurAdministre;

class TGestionASAdministrationADistance : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TGestionASAdministrationADistance, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  explicit TGestionASAdministrationADistance(TGestionServeurAdministre* AEntite);

  // Reads the relay's parameters when its service is there; otherwise keeps the last ones.
  void Actualiser() override { Lire(nullptr); }
  // The same, then AApres once the values are stored (or kept: failed or not read).
  void Lire(std::function<void()> AApres);

  TGestionServeurAdministre* Entite() const { return FEntite; }
  const TypeParametresAdministrationDistance& ParametresAdministration() const { return FParametresAdministration; }
  const std::vector<TypeAdresseIP>& ListeIPAutorisees() const { return FListeIPAutorisees; }
  const std::string& MessageActivation() const { return FMessageActivation; }

private:
  TGestionServeurAdministre* FEntite;  // not owned
  TypeParametresAdministrationDistance FParametresAdministration;
  std::vector<TypeAdresseIP> FListeIPAutorisees;
  std::string FMessageActivation;
};

// The console's administration lock over its administered entities: each server (and the
// entity of the remote list) carries its own "locked" flag; the lock follows which one is
// active in the main window, shows and changes that one's state, locks them all after
// inactivity, and lets the connection layer lock or unlock one given entity. One per
// console, registered under IVerrouillageAdministrationAuthentification. GUI thread only.
#pragma once

#include "console/servers/I_GestionServeursAdministres.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/shell/VerrouillageAdministration.h"

class TVerrouillageAdminAS;

// Follows the manager: the active entity, and the removal of an entity.
class TAbonneGestionServeursAdministres : public TObjetInterfacable, public virtual IAbonneGestionServeursAdministres
{
  KV_CLASSE(TAbonneGestionServeursAdministres, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionServeursAdministres)
  explicit TAbonneGestionServeursAdministres(TVerrouillageAdminAS* AVerrouillage);

  void SurAjoutServeur(TEntiteAdministrable*) override {}
  void SurSuppressionServeur(TEntiteAdministrable* AGestion) override;
  void SurChangementServeurActif(TEntiteAdministrable* AAncienneGestion, TEntiteAdministrable* ANouvelleGestion,
                                 bool ADeverrouiller) override;

private:
  TVerrouillageAdminAS* FVerrouillage;  // it unsubscribes this before it goes
};

class TVerrouillageAdminAS : public TCustomVerrouillageAdmin, public virtual IVerrouillageAdminAS
{
  KV_CLASSE(TVerrouillageAdminAS, TCustomVerrouillageAdmin)
  KV_INTERFACES(IVerrouillageAdministrationAuthentification, IVerrouillageAdminAS)
  // AGestion may be absent (nothing is then listed); APersistance keeps the auto-lock delay.
  TVerrouillageAdminAS(IGestionServeursAdministres* AGestion, IPersistanceParametresApplicatif* APersistance,
                       TypeEnvironnementActivite AEnvironnement = {});
  ~TVerrouillageAdminAS() override;

  TEntiteAdministrable* EntiteActive() const { return FEntiteActive; }
  void SetEntiteActive(TEntiteAdministrable* AEntite) { FEntiteActive = AEntite; }

  // IVerrouillageAdministrationAuthentification
  bool EstVerrouille() override;

  // IVerrouillageAdminAS
  void VerrouillerGestion(TEntiteAdministrable* AGestion, bool AVerrou) override;

protected:
  void AppliquerVerrouillage(bool AVerrou, bool ATous) override;
  bool EstToutVerrouille() override;

private:
  TRef<IGestionServeursAdministres> FGestion;
  // Not held: the manager owns the entities and tells of their removal.
  TEntiteAdministrable* FEntiteActive = nullptr;
  TRef<TAbonneGestionServeursAdministres> FAbonne;
};

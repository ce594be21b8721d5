// A relay's publication as the console holds it: the relay's service state and its
// publication parameters as last read, and putting the relay in service or out of it (the
// relay's refusals handle themselves and may ask to try again). One per administered relay,
// a companion of the entity, refreshed with its data. Main thread only; the calls do not
// wait: the relay's answers land in the cache later and the entity's state tells the
// screens (its part Publication).
#pragma once

#include <string>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceASPublicationZororo.h"
#include "framework/core/ObjetInterfacable.h"

class TGestionServeurAdministre;

class TGestionASPublicationZororo : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TGestionASPublicationZororo, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  // Registers itself in AEntite: owned by it, one of its data refreshables.
  explicit TGestionASPublicationZororo(TGestionServeurAdministre* AEntite);
  ~TGestionASPublicationZororo() override;

  TGestionServeurAdministre* Entite() const { return FEntite; }
  const TypeInfosEtatServeur& EtatServeur() const { return FEtatServeur; }
  // The publication's state read so far (one more at each answer).
  std::uint64_t LecturesEtat() const { return FLecturesEtat; }
  // The publication's parameters read so far.
  std::uint64_t LecturesParametres() const { return FLecturesParametres; }
  const TypeParametresPublication& ParametresPublication() const { return FParametresPublication; }
  // The relay offers its publication service now.
  bool ServiceOffert() const;

  // Ends on the tab "UTILISATEURSCONNECTES" when the relay is put in service, else on the
  // tab the refusal names ("PARAMETRESCONNEXION" by default).
  void MettreEnService();
  void ArreterMiseEnService();

  // IActualisable: the state then the parameters; the previous values stay while the
  // relay does not offer the service.
  void Actualiser() override;

private:
  // Reads the relay again and asks the entity to refresh its screens.
  void ActualiserApresOperation();
  void EssayerMiseEnService(TypeContexteActivation AContexte, std::string AOnglet);
  void EssayerArret(TypeContexteDesactivation AContexte);

  TGestionServeurAdministre* FEntite;  // not owned
  TypeInfosEtatServeur FEtatServeur;
  std::uint64_t FLecturesEtat = 0;
  std::uint64_t FLecturesParametres = 0;
  TypeParametresPublication FParametresPublication;
};

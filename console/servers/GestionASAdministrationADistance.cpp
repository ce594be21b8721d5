#include "console/servers/GestionASAdministrationADistance.h"

#include "console/servers/GestionServeurAdministre.h"

KV_CLASSE_IMPL(TGestionASAdministrationADistance)

TGestionASAdministrationADistance::TGestionASAdministrationADistance(TGestionServeurAdministre* AEntite)
    : TObjetInterfacable(false), FEntite(AEntite)
{
  FEntite->EnregistrerObjet(TGestionASAdministrationADistance::ClasseStatique(), this, true, true, true);
}

void TGestionASAdministrationADistance::Actualiser()
{
  TRef<IServiceASAdministrationDistance> service;
  // Locked, the relay answers these only after a login.
  if (!FEntite || FEntite->Verrouille() || !FEntite->TryGetService(service)) return;
  TypeParametresAdministrationDistance parametres;
  std::vector<TypeAdresseIP> liste;
  std::string message;
  service->GetParametresAdministration(parametres, liste, message);
  FParametresAdministration = parametres;
  FListeIPAutorisees = std::move(liste);
  FMessageActivation = std::move(message);
}

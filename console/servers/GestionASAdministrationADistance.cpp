/*
 * Reads a relay's TCP administration settings through the entity's state and keeps the last
 * successful answer for the screens. The constructor registers the object in its entity. Lire then
 * sends an asynchronous call whose continuation stores the three values and signals the
 * AdministrationDistance part before the caller's callback runs.
 */
#include "console/servers/GestionASAdministrationADistance.h"

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"

KV_CLASSE_IMPL(TGestionASAdministrationADistance)

TGestionASAdministrationADistance::TGestionASAdministrationADistance(TGestionServeurAdministre* AEntite)
    : TObjetInterfacable(false), FEntite(AEntite)
{
  FEntite->EnregistrerObjet(TGestionASAdministrationADistance::ClasseStatique(), this, true, true, true);
}

void TGestionASAdministrationADistance::Lire(std::function<void()> AApres)
{
  using TService = IServiceASAdministrationDistance;
  // Locked, the relay answers these only after a login.
  if (!FEntite || FEntite->Verrouille() || !FEntite->Etat().ServiceOffert(TService::IID))
  {
    // Nothing was sent, so the callback runs at once, before Lire returns; a caller must be ready
    // for both timings.
    if (AApres) AApres();
    return;
  }
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::AdministrationDistance, &TService::GetParametresAdministration,
                         TypeParametresAdministrationDistance{}, std::vector<TypeAdresseIP>{}, std::string())
      .Puis([this, AApres](TReponseAppel<void, TypeParametresAdministrationDistance, std::vector<TypeAdresseIP>, std::string>& R) {
        if (R.Reussi())
        {
          FParametresAdministration = R.Valeur<0>();
          FListeIPAutorisees = std::move(R.Valeur<1>());
          FMessageActivation = std::move(R.Valeur<2>());
          // Signalled after the three assignments, so a screen that reads the getters on this
          // signal finds values from the same answer.
          FEntite->Etat().Signaler(TypeSujetServeur::AdministrationDistance);
        }
        if (AApres) AApres();
      });
}

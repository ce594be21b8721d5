/*
 * Adapts the general security cache to a relay administered through an entity. The base class does
 * the reading; the overrides here give it the peer to call, mark the entity's Securite part as
 * busy and signal that part when data has landed.
 */
#include "console/servers/GestionASCacheParametresSecurite.h"

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "framework/peers/I_Interlocuteur.h"

KV_CLASSE_IMPL(TGestionASCacheParametresSecurite)

TGestionASCacheParametresSecurite::TGestionASCacheParametresSecurite(TGestionServeurAdministre* AEntite,
                                                                     std::int32_t AAttributs)
    : FEntite(AEntite), FAttributs(AAttributs)
{
  // Under the parent's class: the screens look for a cache, whatever server gives it.
  FEntite->EnregistrerObjet(TGestionCacheParametresSecurite::ClasseStatique(), this, true, true, true);
}

bool TGestionASCacheParametresSecurite::GetInterlocuteur(TRef<IInterlocuteur>& AInterlocuteur)
{
  // Overwritten in both cases: on a false return the caller's reference is null, not its previous
  // peer.
  AInterlocuteur = FEntite ? FEntite->GetInterlocuteurServeur(FAttributs) : nullptr;
  return AInterlocuteur != nullptr;
}

std::shared_ptr<void> TGestionASCacheParametresSecurite::Occuper()
{
  return FEntite ? FEntite->Etat().Occuper(TypeSujetServeur::Securite) : nullptr;
}

void TGestionASCacheParametresSecurite::SurDonneesLues()
{
  if (FEntite) FEntite->Etat().Signaler(TypeSujetServeur::Securite);
}

void TGestionASCacheParametresSecurite::Actualiser()
{
  // Only a locked entity stops here; with no entity the base refresh still runs, and
  // GetInterlocuteur answers it false.
  if (FEntite && FEntite->Verrouille()) return;
  TGestionCacheParametresSecurite::Actualiser();
}

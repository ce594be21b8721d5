// The administered relay's security cache: reaches the security service through the
// relay's peer. Main thread only.
#pragma once

#include <cstdint>

#include "console/security/GestionCacheParametresSecurite.h"

class TGestionServeurAdministre;

// The administered relay's cache: registered in the entity under
// TGestionCacheParametresSecurite, owned by it and refreshed with its data.
class TGestionASCacheParametresSecurite : public TGestionCacheParametresSecurite
{
  KV_CLASSE(TGestionASCacheParametresSecurite, TGestionCacheParametresSecurite)
  // AAttributs: the peer attributes that serve the security data (the relay: 256).
  TGestionASCacheParametresSecurite(TGestionServeurAdministre* AEntite, std::int32_t AAttributs);

  // The relay's own peer when its attributes match, else a peer connected to it that does.
  bool GetInterlocuteur(TRef<IInterlocuteur>& AInterlocuteur) override;
  // Nothing while the entity is locked: the relay answers these only after a login.
  void Actualiser() override;

protected:
  // The entity's part Securite, busy while a call of the cache is in flight and told when a
  // reading landed.
  std::shared_ptr<void> Occuper() override;
  void SurDonneesLues() override;

private:
  TGestionServeurAdministre* FEntite;  // not owned
  std::int32_t FAttributs;
};

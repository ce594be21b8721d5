// The last security data read from a server's client-server security service, kept for
// the security screen and its connections panel. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/ObjetInterfacable.h"

class IInterlocuteur;

class TGestionCacheParametresSecurite : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TGestionCacheParametresSecurite, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  // Uncounted when an entity's registry owns it.
  explicit TGestionCacheParametresSecurite(bool ACompteReferences = false);
  ~TGestionCacheParametresSecurite() override;

  // The peer through which the security data are asked; false when there is none.
  virtual bool GetInterlocuteur(TRef<IInterlocuteur>& AInterlocuteur) = 0;
  // The peer, then its security service's proxy; false when either is missing. A cache
  // on a service of this process gives it here.
  virtual bool GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& AService);

  // With the service, everything is read again; without it the old values stay.
  void Actualiser() override;

  // The cached values.
  void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                     TypeParametreInterdictionApplication& AInterdictionApplication,
                     std::vector<TypeIPBlackListage>& AListeIPBlackListage) const;
  const std::vector<TypeIPPosteConnecte>& GetListePostesConnectes() const { return FListePostesConnectes; }
  const std::vector<double>& GetDatesSaturation() const { return FDatesSaturation; }

  // Frees the suspended addresses; a failure is shown as a simple message.
  void EffacerBlackList();

private:
  std::int32_t FNiveauSecurite = 0;
  bool FFiltrageDesApplications = false;
  bool FGererParInterdiction = false;
  TypeParametreInterdictionApplication FInterdictionApplication;
  std::vector<TypeIPBlackListage> FListeIPBlackListage;
  std::vector<TypeIPPosteConnecte> FListePostesConnectes;
  std::vector<double> FDatesSaturation;
};

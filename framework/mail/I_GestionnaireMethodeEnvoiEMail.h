// The manager that builds the components of a sending from the SMTP settings: the
// sending method (by the first registered builder that accepts the settings), the
// converter and the optional send guard. GUI thread only.
#pragma once

#include "framework/core/Interfaces.h"
#include "framework/mail/I_MethodeEnvoiEMail.h"
#include "framework/mail/ParametresInternet.h"

class IConstructeurMethodeEnvoiEMail;

class IGestionnaireMethodeEnvoiEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{958CE568-CB88-40A3-9083-663F9615BDC1}")
  // Left as it was (nil) when no builder accepts the settings.
  virtual void CreerMethode(TRef<IMethodeEnvoiEMail>& AMethode, const TypeParametresSmtp& AParametres) = 0;
  virtual void CreerConvertisseurEMail(TRef<IConvertisseurEMail>& AConvertisseur,
                                       const TypeParametresSmtp& AParametres) = 0;
  // Nil when there is no guard.
  virtual void CreerProtection(TRef<IProtectionEnvoi>& AProtection, const TypeParametresSmtp& AParametres) = 0;
  virtual void AjouterConstructeur(IConstructeurMethodeEnvoiEMail* AConstructeur) = 0;
};

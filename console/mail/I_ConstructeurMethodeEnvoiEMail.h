// What the sending-method manager is built from: the builders of sending methods it
// asks in turn, and the instanciators of the converter and of the optional send guard.
// GUI thread only.
#pragma once

#include "framework/core/Interfaces.h"
#include "framework/mail/I_MethodeEnvoiEMail.h"

struct TypeParametresSmtp;

class IConstructeurMethodeEnvoiEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{C8E97CDF-CCF2-4367-9028-43B11ECFF2F9}")
  // May this builder send with these settings.
  virtual bool Accepte(const TypeParametresSmtp& AParametres) = 0;
  virtual TRef<IMethodeEnvoiEMail> Construire(const TypeParametresSmtp& AParametres) = 0;
};

class IInstanciateurConvertisseurEMail : public virtual IInterface
{
public:
  KV_INTERFACE("{3C78306B-520B-4703-A6D7-EA2EC810B67A}")
  virtual TRef<IConvertisseurEMail> Instancier(const TypeParametresSmtp& AParametres) = 0;
};

class IInstanciateurProtectionEnvoi : public virtual IInterface
{
public:
  KV_INTERFACE("{B79481BC-0DC8-4429-8B27-AAD687BCB41E}")
  // Nil: these settings need no guard.
  virtual TRef<IProtectionEnvoi> Instancier(const TypeParametresSmtp& AParametres) = 0;
};

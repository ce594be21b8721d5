// The SMTP sending method and the builders of sending methods, as far as the
// asynchronous SMTP method needs them: the settings it sends with, its interruption
// and the one operation through which a sending hands over its callback.
#pragma once

#include <string>

#include "console/mail/ClientSmtp.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/ParametresInternet.h"
#include "framework/core/ObjetInterfacable.h"

class TMethodeSmtp : public TObjetInterfacable
{
  KV_CLASSE(TMethodeSmtp, TObjetInterfacable)
  explicit TMethodeSmtp(const TypeParametresSmtp& AParametresSmtp) : TObjetInterfacable(true), FParametresSmtp(AParametresSmtp) {}

  // Asks a running sending to stop; nothing here.
  virtual void DemanderInterruption(const std::string&) {}
  // Sends the mails ACallBack gives; the outcome reaches ACallBack only.
  virtual void EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack) = 0;

  const TypeParametresSmtp& ParametresSmtp() const { return FParametresSmtp; }

protected:
  TypeParametresSmtp FParametresSmtp;
};

// A builder the manager asks, in registration order, for the method of some settings.
class TConstructeurMethodeEnvoiEMail : public TConstructeurMethodeEnvoi
{
  KV_CLASSE(TConstructeurMethodeEnvoiEMail, TConstructeurMethodeEnvoi)
  TConstructeurMethodeEnvoiEMail() = default;
  virtual bool Accepte(const TypeParametresSmtp& AParametres) = 0;
  virtual TRef<TMethodeSmtp> Construire(const TypeParametresSmtp& AParametres) = 0;
};

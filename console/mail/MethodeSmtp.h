// The SMTP sending method: mails leave the console through its own SMTP client, with
// the settings copied at the method's creation; how the exchange runs (on a worker
// thread, the GUI waiting, or completed later) is its descendant's. Its callback fills the sending's result
// on the asking thread: mails sent, mails failed with their recipients, errors of the
// exchange as error sub-results. GUI thread only.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "console/mail/EnvoiEMail.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/mail/ClientSmtp.h"
#include "framework/mail/I_MethodeEnvoiEMail.h"
#include "framework/mail/ParametresInternet.h"

class TResultatEnvoiCourriersHtml;

class TMethodeSmtp : public TObjetInterfacable, public virtual IMethodeEnvoiEMail
{
  KV_CLASSE(TMethodeSmtp, TObjetInterfacable)
  KV_INTERFACES(IMethodeEnvoiEMail)
  explicit TMethodeSmtp(const TypeParametresSmtp& AParametresSmtp);
  ~TMethodeSmtp() override;

  // IMethodeEnvoiEMail
  // Without ACallback, returns once the exchange is over. With it, a descendant that
  // completes later returns nil at once and tells ACallback on the loop (the exception
  // that stopped the sending as an error result); otherwise ACallback is told before the
  // return. APrioritaire is ignored.
  TRef<IResultat> Envoyer(const TypeCourriersSmtp& ACourriers, ICallbackEMail* ACallback, bool APrioritaire) override;
  // No imposed sender.
  TypeNomEtAdresseEMail GetExpediteur() override { return {}; }
  bool EstDisponible() override { return true; }
  // Asks a running sending to stop; nothing here.
  void DemanderInterruption(const std::string&) override {}
  void SetProgression(IProgression* AProgression) override;
  void SetTraceur(TCustomTraceur* ATraceur) override { FTraceur = ATraceur; }

  // Sends the mails ACallBack gives; the outcome reaches ACallBack only.
  virtual void EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack) = 0;
  // The same, returning at once: AFin runs on the loop once the outcome has reached
  // ACallBack, with the exception that ended the sending, if any. False: no such form
  // here, nothing started.
  virtual bool EnvoyerAvecCallBackPuis(ICallBackClientSmtp*, std::function<void(std::exception_ptr)>) { return false; }

  const TypeParametresSmtp& ParametresSmtp() const { return FParametresSmtp; }

protected:
  TypeParametresSmtp FParametresSmtp;
  TRef<IProgression> FProgression;
  TCustomTraceur* FTraceur = nullptr;
};

class TCallBackClientSmtpEnvoiCourriersHtml : public TObjetInterfacable, public virtual ICallBackClientSmtp
{
  KV_CLASSE(TCallBackClientSmtpEnvoiCourriersHtml, TObjetInterfacable)
  KV_INTERFACES(ICallBackClientSmtp)
  // AProgression and ATraceur may be nil; the tracer is not owned.
  TCallBackClientSmtpEnvoiCourriersHtml(TypeCourriersSmtp ACourriers, TResultatEnvoiCourriersHtml* AResultat,
                                        IProgression* AProgression, TCustomTraceur* ATraceur);
  ~TCallBackClientSmtpEnvoiCourriersHtml() override;

  // ICallBackClientSmtp
  // All the mails the first time, nothing after.
  void DemanderApprovisionement(TypeCourriersSmtp& ACourriers) override;
  void TraiterTrace(const std::string& ATrace) override;
  void TraiterErreur(const std::string& AErreur) override;
  void TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier) override;
  void TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier) override;

private:
  TypeCourriersSmtp FCourriers;
  TRef<TResultatEnvoiCourriersHtml> FResultat;
  TRef<IProgression> FProgression;
  TCustomTraceur* FTraceur;
};

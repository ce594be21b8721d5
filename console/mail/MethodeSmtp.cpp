/*
 * Sends a batch of mails and collects the outcome, leaving the way the exchange runs to the
 * descendant. Envoyer builds a result and a callback that fills it, then tries the form that
 * completes later when the caller gave a callback, and otherwise the blocking one. The SMTP client
 * draws the mails from that callback and reports traces, errors, successes and failures to it.
 */
#include "console/mail/MethodeSmtp.h"

#include "console/mail/ImplResultatEnvoiCourriersHtml.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Progression.h"

KV_CLASSE_IMPL(TMethodeSmtp)
KV_CLASSE_IMPL(TCallBackClientSmtpEnvoiCourriersHtml)

TMethodeSmtp::TMethodeSmtp(const TypeParametresSmtp& AParametresSmtp)
    : TObjetInterfacable(true), FParametresSmtp(AParametresSmtp.Dupliquer())
{
}

TMethodeSmtp::~TMethodeSmtp() = default;

void TMethodeSmtp::SetProgression(IProgression* AProgression) { FProgression = AProgression; }

TRef<IResultat> TMethodeSmtp::Envoyer(const TypeCourriersSmtp& ACourriers, ICallbackEMail* ACallback, bool)
{
  const auto resultat = NouveauRef<TResultatEnvoiCourriersHtml>();
  resultat->SetAvecCopies(FParametresSmtp.GetInfoExpediteur().ConserverUneCopie);
  const auto callback =
      NouveauRef<TCallBackClientSmtpEnvoiCourriersHtml>(ACourriers, resultat.get(), FProgression.get(), FTraceur);
  if (ACallback)
  {
    // Held by the lambda, since the completion may run long after this call has returned.
    const TRef<ICallbackEMail> fin(ACallback);
    const bool plusTard = EnvoyerAvecCallBackPuis(callback.get(), [resultat, fin](const std::exception_ptr& AErreur) {
      TRef<IResultat> r(resultat.get());
      if (AErreur)
      {
        // As the waiting form's caller gets it: the exception's message as the outcome.
        try
        {
          // Raising the pointer again is how its type and message are read; the error result then
          // replaces the partly filled one.
          std::rethrow_exception(AErreur);
        }
        catch (const Exception& e)
        {
          r = NouveauRef<TErreur>(e.Message());
        }
        catch (const std::exception& e)
        {
          r = NouveauRef<TErreur>(std::string(e.what()));
        }
      }
      fin->SurFinEnvoi(r.get(), std::string());
    });
    // Nil tells the caller that the outcome will come through its callback. When the form returned
    // false nothing was started, so the blocking form below can send the same callback's mails.
    if (plusTard) return nullptr;
  }
  // An exception raised here goes straight to the caller.
  EnvoyerAvecCallBack(callback.get());
  TRef<IResultat> r(resultat.get());
  if (ACallback) ACallback->SurFinEnvoi(r.get(), std::string());
  return r;
}

TCallBackClientSmtpEnvoiCourriersHtml::TCallBackClientSmtpEnvoiCourriersHtml(TypeCourriersSmtp ACourriers,
                                                                             TResultatEnvoiCourriersHtml* AResultat,
                                                                             IProgression* AProgression,
                                                                             TCustomTraceur* ATraceur)
    : TObjetInterfacable(true), FCourriers(std::move(ACourriers)), FResultat(AResultat), FProgression(AProgression),
      FTraceur(ATraceur)
{
}

TCallBackClientSmtpEnvoiCourriersHtml::~TCallBackClientSmtpEnvoiCourriersHtml() = default;

void TCallBackClientSmtpEnvoiCourriersHtml::DemanderApprovisionement(TypeCourriersSmtp& ACourriers)
{
  ACourriers = std::move(FCourriers);
  // A moved-from container may still hold elements; clearing it makes the next request come back
  // empty, so no mail is given twice.
  FCourriers.clear();
}

void TCallBackClientSmtpEnvoiCourriersHtml::TraiterTrace(const std::string& ATrace)
{
  TCustomTraceur::TracerChaine(FTraceur, ATrace);
}

void TCallBackClientSmtpEnvoiCourriersHtml::TraiterErreur(const std::string& AErreur)
{
  TraiterTrace(AErreur);
  // Belongs to the exchange, not to one mail: added as a sub-result without touching the count of
  // failed mails.
  FResultat->AjouterResultat(NouveauRef<TErreur>(AErreur).get());
}

void TCallBackClientSmtpEnvoiCourriersHtml::TraiterEchecCourrierEnvoye(const std::string& AErreur,
                                                                      const TypeCourrierSmtp& ACourrier)
{
  std::string texte;
  if (!AErreur.empty())
  {
    // The mail's own complement is added only to an error text; without one, the failure is
    // counted with its recipients but neither traced nor given a sub-result.
    texte = AErreur + ACourrier.ComplErreur;
    TraiterTrace(texte);
  }
  FResultat->AjouterEchec(texte, TousLesDestinataires(ACourrier.Destinataires));
}

void TCallBackClientSmtpEnvoiCourriersHtml::TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp&)
{
  FResultat->AjouterSucces();
  if (FProgression) FProgression->Avancer(1);
}

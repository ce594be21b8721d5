/*
 * Decides whether a mail can be sent, taking the user back to the settings editor while the
 * settings stay incomplete.
 */
#include "console/mail/UtilitaireMailSMTP.h"

#include <string>

#include "console/mail/DemandeParametresInternet.h"
#include "console/mail/EnvoiEMail.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"

bool TUtilitaireMailSMTP::VerificationParamSMTP()
{
  TRef<IStockageParametresInternet> stockage =
      TSingletonDictionnaireExtensions::GetExtension<IStockageParametresInternet>();
  const TypeParametresSmtp parametres = stockage->LireParametresSmtp();
  if (parametres.ComptesExpediteur.EnvoyerSurLeServeur || !parametres.ParametresIncomplets()) return true;
  for (;;)
  {
    // Read again on each turn, because the editor works on this same storage; the copy read above
    // would stay incomplete whatever the user enters.
    if (!stockage->LireParametresSmtp().ParametresIncomplets()) return true;
    SignalerMessageSimple(LoadResString(UtilitaireMailSMTP_RS_CompleterParametres), std::string());
    if (!TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr)) return false;
  }
}

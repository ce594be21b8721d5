/*
 * Settles the SMTP settings before a mail leaves. The stored settings are first judged and, if
 * need be, corrected by the user; what the user accepts goes back to the storage, and the settings
 * of the mail are then built from a fresh reading of it. The storage is thus the only link between
 * the editor and the mail.
 */
#include "console/mail/DemandeParametresInternet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/mail/EnvoiEMail.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"

bool TDemandeParametresInternet::EditerParametres(IStockageParametresInternet* AStockageParametresInternet,
                                                  bool AMasquerCopieSauvegardeMail, TCustomTraceur* ATraceur)
{
  TypeParametresSmtp parametres = AStockageParametresInternet->LireParametresSmtp();
  std::uint8_t options = AMasquerCopieSauvegardeMail ? OPT_EDITEUR_SMTP_MASQUER_COPIE : 0;
  if (AStockageParametresInternet->GetOptions() & OPT_STOCKAGE_INTERNET_EDITEUR_REDUIT)
    options |= OPT_EDITEUR_SMTP_MASQUER_IDENTITE_CONNECTEE;
  TRef<IEditeurParametresEMails> editeur = AStockageParametresInternet->GetEditeurParametres();
  if (!editeur) return false;
  const bool valide = editeur->Editer(parametres, AStockageParametresInternet->GetGestionnaireMethodeEnvoi().get(),
                                      options, ATraceur, AStockageParametresInternet->GetComplementEditeur().get());
  // The edits are written back only on acceptance, so a cancel stores nothing.
  if (valide) AStockageParametresInternet->EcrireParametresSmtp(parametres);
  return valide;
}

void PreparerParametresEnvoi(TypeParametresEMail& AParametres)
{
  TRef<IStockageParametresInternet> stockage =
      TSingletonDictionnaireExtensions::GetExtension<IStockageParametresInternet>();
  std::string raison;
  bool editer = false;
  // Completeness comes first: incomplete settings go straight to the editor, without a token
  // refresh or a message.
  if (stockage->LireParametresSmtp().ParametresIncomplets())
  {
    raison = LoadResString(DemandeParametresInternet_RS_ParametresIncomplets);
    editer = true;
  }
  else if (stockage->MettreAJourJetonsOAuth(true) == ejoActualisationImpossible)
  {
    raison = LoadResString(DemandeParametresInternet_RS_EchecJetonsOAuth);
    SignalerMessageSimple(raison, std::string());
    editer = true;
  }
  // A storage without an editor ends here too, since EditerParametres answers false for it.
  // AParametres has not been touched yet at this point.
  if (editer && !TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr)) throw EAbort(raison);
  // Read again, because the editor may just have stored other values.
  const TypeParametresSmtp parametres = stockage->LireParametresSmtp();
  const TypeInfoExpediteurSmtp expediteur = parametres.GetInfoExpediteur();
  AParametres = TypeParametresEMail{};
  AParametres.AdresseExpediteur = expediteur.NomEtAdresse.Adresse;
  AParametres.NomExpediteur = expediteur.NomEtAdresse.Nom;
  AParametres.EnvoyerSurLeServeur = parametres.ComptesExpediteur.EnvoyerSurLeServeur;
  AParametres.ConfigSmtp = parametres.ConfigSmtp.Dupliquer();
}

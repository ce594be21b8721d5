#include "console/mail/DemandeParametresInternet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/mail/EnvoiEMail.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"

bool TDemandeParametresInternet::EditerParametres(IStockageParametresInternet* AStockageParametresInternet,
                                                  bool AMasquerCopieSauvegardeMail, IInterface* ATraceur)
{
  TypeParametresSmtp parametres = AStockageParametresInternet->LireParametres();
  std::int32_t options = AMasquerCopieSauvegardeMail ? OPT_EDITEUR_SMTP_MASQUER_COPIE : 0;
  const std::vector<std::int32_t> creation = AStockageParametresInternet->OptionsCreation();
  if (std::find(creation.begin(), creation.end(), OPT_STOCKAGE_INTERNET_EDITEUR_REDUIT) != creation.end()) options += 1;
  const bool valide = AStockageParametresInternet->EditerParametresSmtp(
      parametres, AStockageParametresInternet->Sessions(), AStockageParametresInternet->Attente(), ATraceur, options);
  if (valide) AStockageParametresInternet->EcrireParametres(parametres);
  return valide;
}

void PreparerParametresEnvoi(TypeParametresEMail& AParametres)
{
  TRef<IStockageParametresInternet> stockage =
      TSingletonDictionnaireExtensions::GetExtension<IStockageParametresInternet>();
  std::string raison;
  bool editer = false;
  if (stockage->LireParametres().ParametresIncomplets())
  {
    raison = LoadResString(DemandeParametresInternet_RS_ParametresIncomplets);
    editer = true;
  }
  else
  {
    stockage->ActualiserJetonsOAuth();
    if (stockage->EchecActualisationJetonsOAuth())
    {
      raison = LoadResString(DemandeParametresInternet_RS_EchecJetonsOAuth);
      SignalerMessageSimple(raison, std::string());
      editer = true;
    }
  }
  if (editer && !TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr)) throw EAbort(raison);
  stockage->RemplirParametresEMail(AParametres);
}

#include "framework/peers/ConnecteurReseau.h"

#include "framework/core/Exceptions.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/KvClientServeur.h"

KV_CLASSE_IMPL(TConnecteurReseau)

TConnecteurReseau::TConnecteurReseau(TKvClientServeur* AClientServeur, IFabriqueInvocateursInterlocuteurs* AFabrique)
    : TObjetInterfacable(true), FClientServeur(AClientServeur), FFabrique(AFabrique)
{
}

bool TConnecteurReseau::GetConnecte() { return FClientServeur->Actif(); }

void TConnecteurReseau::Connecter(bool AValeur) { FClientServeur->SetActif(AValeur); }

TRef<ICommuniquantReseau> TConnecteurReseau::GetCommuniquant() { return TRef<ICommuniquantReseau>(FClientServeur.get()); }

TGestionnaireInvocateursMultiples& TConnecteurReseau::GetGestionnaireInvocateursMultiples()
{
  return FClientServeur->GetGestionnaireEvenements();
}

bool TConnecteurReseau::Connecte(std::int32_t AIdentConnexion) { return FClientServeur->ConnexionOuverte(AIdentConnexion); }

bool TConnecteurReseau::Envoyer(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees)
{
  if (!Connecte(AIdentConnexion))
  {
    // Nobody waits for a notification or a callback's answer on this connection.
    if ((AAutorisations & (AUT_Notification | AUT_Rappel)) != 0) return false;
    throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
  }
  FClientServeur->EnvoyerOrdreReseau(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
  if (!Connecte(AIdentConnexion)) throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
  return false;
}

void TConnecteurReseau::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                           const std::string& AMessage)
{
  FClientServeur->DeconnexionDeForce(AIdentConnexion, AInformation, AMessage);
}

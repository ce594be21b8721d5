/*
 * Sends messages on one connection of a network endpoint that serves many, and forwards the
 * connector's other duties to that endpoint. The endpoint is held through two interfaces, one to
 * send and one to ask which connections are open. Both ways of sending end in EnvoyerOctets, which
 * checks the connection before and after handing over the data.
 */
#include "framework/peers/ConnecteurReseau.h"

#include "framework/core/Exceptions.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_KvClientServeur.h"

KV_CLASSE_IMPL(TConnecteurReseau)

TConnecteurReseau::TConnecteurReseau(ICommuniquantReseau* ACommuniquant, IFabriqueInvocateursInterlocuteurs* AFabrique)
    : TObjetInterfacable(true),
      FCommuniquant(ACommuniquant),
      FConnexions(Supports<IConnexionsReseau>(ACommuniquant)),
      FFabrique(AFabrique)
{
  // Refused here because Connecte uses FConnexions without testing it for null.
  if (!FConnexions) throw Exception("Le communicant ne dit pas ses connexions ouvertes");
}

// Tells whether the endpoint as a whole is active; the state of one connection comes from
// Connecte.
bool TConnecteurReseau::GetConnecte() { return FCommuniquant->Actif(); }

void TConnecteurReseau::Connecter(bool AValeur) { FCommuniquant->SetActif(AValeur); }

TRef<ICommuniquantReseau> TConnecteurReseau::GetCommuniquant() { return FCommuniquant; }

TGestionnaireInvocateursMultiples& TConnecteurReseau::GetGestionnaireInvocateursMultiples()
{
  return FCommuniquant->GetGestionnaireEvenements();
}

bool TConnecteurReseau::Connecte(std::int32_t AIdentConnexion) { return FConnexions->ConnexionOuverte(AIdentConnexion); }

bool TConnecteurReseau::Envoyer(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees)
{
  return EnvoyerOctets(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
}

bool TConnecteurReseau::EnvoyerOctets(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                      std::int32_t AIdEchange, std::int32_t AAutorisations,
                                      std::span<const std::uint8_t> ADonnees)
{
  if (!Connecte(AIdentConnexion))
  {
    // Nobody waits for a notification or a callback's answer on this connection.
    if ((AAutorisations & (AUT_Notification | AUT_Rappel)) != 0) return false;
    // Raised when neither flag is set, so a caller that expects an answer does not start waiting
    // for one.
    throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
  }
  FCommuniquant->EnvoyerOrdreReseau(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
  // The connection may close during the send, so it is checked again. The flags play no part here:
  // a notification raises too.
  if (!Connecte(AIdentConnexion)) throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
  return false;
}

void TConnecteurReseau::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                           const std::string& AMessage)
{
  FCommuniquant->DeconnexionDeForce(AIdentConnexion, AInformation, AMessage);
}

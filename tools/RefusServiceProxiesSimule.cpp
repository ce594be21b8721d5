/*
 * Puts a filter in front of the simulator's serving function: while refusal is on, a request for
 * the proxies service is counted and ends in an exception.
 */
#include "tools/RefusServiceProxiesSimule.h"

#include "framework/core/Exceptions.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "tools/SimulateurServeurPrincipal.h"

TRefusServiceProxiesSimule::TRefusServiceProxiesSimule(TSimulateurServeurPrincipal& ASimulateur)
{
  auto servir = ASimulateur.FServir;
  // The lambda holds its own shared pointer to the state and nothing of this object.
  ASimulateur.FServir = [servir, etat = FEtat](const TMessagePair& AMessage, const TRequeteLue& ARequete) -> std::optional<TBytesPair> {
    if (etat->Refus && ARequete.Service == IServiceGestionProxies::IID)
    {
      ++etat->NbRefus;
      throw Exception(std::string("Service des proxies refusé par le serveur simulé"));
    }
    // Other requests go to the function that was set before, if there was one.
    return servir ? servir(AMessage, ARequete) : std::nullopt;
  };
}

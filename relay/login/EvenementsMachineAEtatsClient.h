// The events of a client state machine, fired through its event manager.
#pragma once

#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"

class TEtatConnexionClient;
using TypeEtatsConnexionClient = std::vector<TEtatConnexionClient*>;

struct TEvenementDemarrage
{
  using Invocateur = TInvocateurMultiple<TEtatConnexionClient* /*AEtatInitial*/>;
};
struct TEvenementSuspension
{
  using Invocateur = TInvocateurMultiple<>;
};
struct TEvenementReprise
{
  using Invocateur = TInvocateurMultiple<>;
};
struct TEvenementArret
{
  using Invocateur = TInvocateurMultiple<>;
};
// A target state was queued; APileEtats is the queue after it.
struct TEvenementAffectationEtat
{
  using Invocateur = TInvocateurMultiple<TEtatConnexionClient* /*AEtat*/, const TypeEtatsConnexionClient& /*APileEtats*/>;
};
struct TEvenementTransitionEtat
{
  using Invocateur = TInvocateurMultiple<TEtatConnexionClient* /*AAncienEtat*/, TEtatConnexionClient* /*ANouvelEtat*/>;
};

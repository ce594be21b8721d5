// The login events of the relay. The gateway's events (a relayed program's login stages,
// as the main server reports them) and the relay's own login events, fired through the
// event manager of the client login dispatcher; the TCP trace and the blacklisting of
// client channels subscribe there.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Guid.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// Also, from the transport: TEvenementInitialisationLoginServeur,
// TEvenementReponseIdentificationServeur, TEvenementReponseAuthentificationServeur,
// TEvenementReponseLoginServeur and TEvenementAnnulationLoginServeur.

struct TEvenementVerificationCodePIN
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const TGUID& /*AIdInterlocuteur*/,
                                         bool /*AConnexionDirecte*/, bool /*ASucces*/>;
};
struct TEvenementVerificationCodeReinitPIN
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const TGUID& /*AIdInterlocuteur*/,
                                         bool /*AConnexionDirecte*/, bool /*ASucces*/>;
};

// The result of the relay's own login (or re-login) to the main server.
struct TEvenementReponseLoginClient
{
  using Invocateur =
      TInvocateurMultiple<std::uint8_t /*AGenreUtilisateur*/, std::uint32_t /*AIdentUtilisateur*/, bool /*ARelogin*/,
                          TypeStatutConnexion /*AStatutDemande*/, TypeStatutConnexion /*AStatutObtenu*/,
                          bool /*ARetrogradeEnConsult*/, TypeResultatReponseLogin /*AResultat*/,
                          const std::string& /*AMessage*/>;
};
// The relay logged out of the main server.
struct TEvenementAnnulationLoginClient
{
  using Invocateur = TInvocateurMultiple<>;
};

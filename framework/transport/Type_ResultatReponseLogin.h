// The login vocabulary the TCP event trace prints: login results, connection statuses,
// the login events of the relay's login handling, and the user-session lookup.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"

// One byte on the wire; 7 to 9 and 12 are unused.
enum TypeResultatReponseLogin : std::uint8_t {
  RRL_LoginOk = 0,
  RRL_LoginInconnu = 1,
  RRL_MotDePasseIncorrect = 2,
  RRL_DroitsInsuffisants = 3,
  RRL_GroupeInconnu = 4,
  RRL_DemandeIncompatibleAvecGroupe = 5,
  RRL_LimiteAtteinte = 6,
  RRL_ConnexionRefusee = 10,
  RRL_GenreClientNonAutorise = 11,
  RRL_ErreurCas = 13,
  RRL_UtilisateurNonRapproche = 14,
  RRL_TokenAuthExpire = 15,
  RRL_ClientEnAvance = 16,
  RRL_AnnulationUtilisateur = 17,
  RRL_UtilisateurDesactive = 18,
};
// "???" for a value without a text.
std::string ResultatReponseLoginEnChaine(TypeResultatReponseLogin AResultat);

enum TypeStatutConnexion : std::uint8_t {
  AutoriseModif,
  AutoriseModifRestreinte,
  AutoriseConsult,
  DemandeModif,
  DemandeModifRestreinte,
  DemandeConsult,
  NonAutorise,
  DemandeInvite,
  DemandeAdmin,
  DemandeAutomatique,
};
std::string LibelleStatutConnexion(TypeStatutConnexion AStatut);

struct TEvenementInitialisationLoginServeur
{
  using Invocateur = TInvocateurMultiple<const TGUID& /*AIdInterlocuteur*/, const std::string& /*ANomCanal*/>;
};
struct TEvenementReponseIdentificationServeur
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const TGUID& /*AIdInterlocuteur*/,
                                         bool /*AConnexionDirecte*/, const std::string& /*AStrIdentite*/,
                                         TypeResultatReponseLogin /*AResultat*/>;
};
struct TEvenementReponseAuthentificationServeur
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const TGUID& /*AIdInterlocuteur*/,
                                         bool /*AConnexionDirecte*/, TypeResultatReponseLogin /*AResultat*/>;
};
struct TEvenementReponseLoginServeur
{
  using Invocateur = TInvocateurMultiple<const TGUID& /*AIdInterlocuteur*/, const TGUID& /*AIdSession*/,
                                         std::uint8_t /*AGenreUtilisateur*/, TypeStatutConnexion /*AStatutObtenu*/,
                                         TypeResultatReponseLogin /*AResultat*/>;
};
struct TEvenementAnnulationLoginServeur
{
  using Invocateur = TInvocateurMultiple<const TGUID& /*AIdSession*/, const TGUID& /*AIdInterlocuteur*/>;
};

// The relay's user sessions as the trace needs them: the user of a session.
class TGestionSessionsUtilisateurs
{
public:
  virtual ~TGestionSessionsUtilisateurs() = default;
  // False when no session has that GUID.
  virtual bool UtilisateurDeSession(const TGUID& AIdSession, std::string& ANom, std::int32_t& AIdent) const = 0;
};

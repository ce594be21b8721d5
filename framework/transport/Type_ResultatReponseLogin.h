// The login vocabulary shared by sessions, tokens, login handlers and the TCP event trace:
// login results, connection statuses, login modes and protocols, session kinds, the login
// events of the relay's login handling, and the user-session lookup the trace needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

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

enum TypeModeDeLogin : std::uint8_t {
  ML_ModeAdministratif,
  ML_ModeEnseignant,
  ML_VieScolaire,
};
// "???" for a value outside the enumeration.
std::string LibelleModeDeLogin(TypeModeDeLogin AMode);

// How a caller logged in.
enum TypeProtocoleLogin : std::uint8_t {
  PL_Kovalin,
  PL_CAS,
  PL_WsFed,
  PL_KovalinJetonSAV,
  PL_ViaServeurHttp,
  PL_ViaServiceWeb,
  PL_ApiRest,
  PL_SAML,
};

// The kind of a user session; sets of kinds are bit sets (bit n for value n).
enum TypeGenreSession : std::uint8_t {
  gsApplicative,
  gsClientExecutable,
  gsClientHttp,
  gsApi,
};
using TypeGenresSession = std::uint8_t;
constexpr TypeGenresSession GenresSession(std::initializer_list<TypeGenreSession> AGenres)
{
  TypeGenresSession r = 0;
  for (TypeGenreSession g : AGenres) r = static_cast<TypeGenresSession>(r | (1u << g));
  return r;
}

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

// The relay's user sessions as the trace needs them: the user of a session. The
// sessions manager of the relay answers it.
class IUtilisateursSessions
{
public:
  virtual ~IUtilisateursSessions() = default;
  // False when no session has that GUID.
  virtual bool UtilisateurDeSession(const TGUID& AIdSession, std::string& ANom, std::int32_t& AIdent) const = 0;
};

// Type information of the login enumerations, so that they can be parameters of remote
// calls (one byte each; values without a name are named by their number).
inline constexpr const char* KvNoms_TypeResultatReponseLogin[] = {
    "RRL_LoginOk", "RRL_LoginInconnu", "RRL_MotDePasseIncorrect", "RRL_DroitsInsuffisants", "RRL_GroupeInconnu",
    "RRL_DemandeIncompatibleAvecGroupe", "RRL_LimiteAtteinte", "7", "8", "9", "RRL_ConnexionRefusee",
    "RRL_GenreClientNonAutorise", "12", "RRL_ErreurCas", "RRL_UtilisateurNonRapproche", "RRL_TokenAuthExpire",
    "RRL_ClientEnAvance", "RRL_AnnulationUtilisateur", "RRL_UtilisateurDesactive"};
inline constexpr const char* KvNoms_TypeStatutConnexion[] = {
    "AutoriseModif", "AutoriseModifRestreinte", "AutoriseConsult", "DemandeModif", "DemandeModifRestreinte",
    "DemandeConsult", "NonAutorise", "DemandeInvite", "DemandeAdmin", "DemandeAutomatique"};
inline constexpr const char* KvNoms_TypeModeDeLogin[] = {"ML_ModeAdministratif", "ML_ModeEnseignant", "ML_VieScolaire"};
inline constexpr const char* KvNoms_TypeProtocoleLogin[] = {"PL_Kovalin",          "PL_CAS",       "PL_WsFed",
                                                            "PL_KovalinJetonSAV",  "PL_ViaServeurHttp", "PL_ViaServiceWeb",
                                                            "PL_ApiRest",          "PL_SAML"};
inline constexpr const char* KvNoms_TypeGenreSession[] = {"gsApplicative", "gsClientExecutable", "gsClientHttp", "gsApi"};
#define KV_TYPEINFO_ENUM_LOGIN(NOM)                                                                                  \
  inline PTypeInfo KvTypeInfoDe(const NOM*)                                                                          \
  {                                                                                                                  \
    static const TTypeInfo s_info{.Kind = tkEnumeration, .Nom = #NOM, .Taille = sizeof(NOM), .OrdType = KvOrdTypeDe<NOM>(), \
                                  .MinValue = 0, .MaxValue = static_cast<std::int64_t>(std::size(KvNoms_##NOM)) - 1, \
                                  .Noms = KvNoms_##NOM};                                                             \
    return &s_info;                                                                                                  \
  }
KV_TYPEINFO_ENUM_LOGIN(TypeResultatReponseLogin)
KV_TYPEINFO_ENUM_LOGIN(TypeStatutConnexion)
KV_TYPEINFO_ENUM_LOGIN(TypeModeDeLogin)
KV_TYPEINFO_ENUM_LOGIN(TypeProtocoleLogin)
KV_TYPEINFO_ENUM_LOGIN(TypeGenreSession)
#undef KV_TYPEINFO_ENUM_LOGIN

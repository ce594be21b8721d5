// The client login handlers: one logs the relay in to the main server with a kind of
// login information; the dispatcher picks the handler by the interfaces the information
// answers to and owns the login events (EvenementsLogin.h).
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Interfaces.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

class IInfosLogin;
struct TypeIdentifiantsSourceConnexion;
struct TypeLoginChiffre;
struct TypeMotDePasseChiffre;

// The end of a login: its result, or what ended it before a result (AErreur). It runs once,
// later, on the loop.
using TFinLoginClient = std::function<void(TypeResultatReponseLogin AResultat, std::exception_ptr AErreur)>;
// The end of a call to the main server made for the login: nullptr when it succeeded.
using TFinAppelLoginClient = std::function<void(std::exception_ptr AErreur)>;

// The calls to the main server complete later: a login goes on from each answer.
class IGestionnaireLoginClient : public virtual IInterface
{
public:
  KV_INTERFACE("{7A80BA53-1CEB-45BE-B8DB-EB199D9126A9}")
  // Where the handler fires its events; not owned.
  virtual void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples* AGestionnaire) = 0;
  virtual void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion& AIdentifiants) = 0;
  virtual void SeLoguer(IInfosLogin* AInfosLogin, TFinLoginClient AFin) = 0;
  virtual void SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2, TFinLoginClient AFin) = 0;
  // Never raises: the local login ends at once, the main server is told without waiting.
  virtual void SeDeloguer() = 0;
  virtual void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                          const TypeMotDePasseChiffre& AEmpreinteNumerique, TFinAppelLoginClient AFin) = 0;
};

class IManagerGestionnairesLoginClient : public virtual IGestionnaireLoginClient
{
public:
  KV_INTERFACE("{FEC9EDAE-4A0E-4225-8832-9454670BB96C}")
  virtual TGestionnaireInvocateursMultiples& GetGestionnaireInvocateurs() = 0;
  virtual void AjouterGestionnaire(const TGUID& AInterface, IGestionnaireLoginClient* AGestionnaire) = 0;
  virtual void ViderGestionnaires() = 0;
};

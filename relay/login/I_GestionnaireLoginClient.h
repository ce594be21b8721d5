// The client login handlers: one logs the relay in to the main server with a kind of
// login information; the dispatcher picks the handler by the interfaces the information
// answers to and owns the login events (EvenementsLogin.h).
#pragma once

#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Interfaces.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

class IInfosLogin;
struct TypeIdentifiantsSourceConnexion;
struct TypeLoginChiffre;
struct TypeMotDePasseChiffre;

class IGestionnaireLoginClient : public virtual IInterface
{
public:
  KV_INTERFACE("{7A80BA53-1CEB-45BE-B8DB-EB199D9126A9}")
  // Where the handler fires its events; not owned.
  virtual void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples* AGestionnaire) = 0;
  virtual void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion& AIdentifiants) = 0;
  virtual TypeResultatReponseLogin SeLoguer(IInfosLogin* AInfosLogin) = 0;
  virtual TypeResultatReponseLogin SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2) = 0;
  // Never raises.
  virtual void SeDeloguer() = 0;
  virtual void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                          const TypeMotDePasseChiffre& AEmpreinteNumerique) = 0;
};

class IManagerGestionnairesLoginClient : public virtual IGestionnaireLoginClient
{
public:
  KV_INTERFACE("{FEC9EDAE-4A0E-4225-8832-9454670BB96C}")
  virtual TGestionnaireInvocateursMultiples& GetGestionnaireInvocateurs() = 0;
  virtual void AjouterGestionnaire(const TGUID& AInterface, IGestionnaireLoginClient* AGestionnaire) = 0;
  virtual void ViderGestionnaires() = 0;
};

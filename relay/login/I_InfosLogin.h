// The login information: everything one login to the main server needs. The relay's
// form adds the account (login, password or its digest, and the account once logged in).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/transport/Type_ResultatReponseLogin.h"
#include "relay/login/Type_LoginServeurPrincipal.h"

class IInfosLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{205A16A1-158F-42CA-95FC-B45E72DAD9EE}")
  virtual std::string GetGUIDService() = 0;
  virtual void SetGUIDService(const std::string& AValeur) = 0;
  virtual TypeGenreBaseDemandee GetGenreBaseDemandee() = 0;
  virtual void SetGenreBaseDemandee(TypeGenreBaseDemandee AValeur) = 0;
  virtual std::string GetIdentifiantBase() = 0;
  virtual void SetIdentifiantBase(const std::string& AValeur) = 0;
  virtual TypeModeDeLogin GetModeLogin() = 0;
  virtual void SetModeLogin(TypeModeDeLogin AValeur) = 0;
  virtual TypeMethodeDeLogin GetMethodeLogin() = 0;
  virtual void SetMethodeLogin(TypeMethodeDeLogin AValeur) = 0;
  virtual TypeStatutConnexion GetStatutDemande() = 0;
  virtual void SetStatutDemande(TypeStatutConnexion AValeur) = 0;
  virtual TypeDemandeJeton GetDemanderJeton() = 0;
  virtual void SetDemanderJeton(TypeDemandeJeton AValeur) = 0;
  virtual TGUID GetJetonLogin() = 0;
  virtual void SetJetonLogin(const TGUID& AValeur) = 0;
};

class IInfosLoginKovalin : public virtual IInfosLogin
{
public:
  KV_INTERFACE("{9BF929FC-D9EC-48C1-8530-E370E162E9E9}")
  virtual TypeLoginChiffre GetLogin() = 0;
  virtual void SetLogin(const TypeLoginChiffre& AValeur) = 0;
  virtual TypeMotDePasseChiffre GetMotDePasse() = 0;
  virtual void SetMotDePasse(const TypeMotDePasseChiffre& AValeur) = 0;
  virtual TypeMotDePasseChiffre GetEmpreinteNumerique() = 0;
  // Also empties the password: once a digest is known the password is not kept.
  virtual void SetEmpreinteNumerique(const TypeMotDePasseChiffre& AValeur) = 0;
  virtual std::uint8_t GetGenreUtilisateur() = 0;
  virtual std::uint32_t GetIdentUtilisateur() = 0;
  virtual void AffecterUtilisateur(std::uint8_t AGenre, std::uint32_t AIdent) = 0;
};

// The console's login dialogue with a server as both sides see it: the two services, with
// the records that cross the wire and the exceptions they raise (Type_AuthentificationAS.h).
// Light on purpose: the test console includes it.
#pragma once

#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/security/Type_AuthentificationAS.h"

class IServiceASAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{35143BFD-4BAD-4E23-8AD2-11427289EE97}")
  // Empty: authentication is necessary. Else the answer enciphered with the answer key,
  // and ADonneesOpaques the block to log in with directly.
  virtual TBytes AuthentificationNecessaire(bool ACasHeberge, TBytes& ADonneesOpaques) = 0;
  // Empty: this caller may not try now.
  virtual TBytes InitialiserLogin() = 0;
  virtual TypeReponseIdentificationUtilisateur IdentifierUtilisateur(TBytes& ADonneesOpaquesLogin,
                                                                     const TBytes& AReponseDefiIdentification) = 0;
  // Empty: refused; else the answer enciphered with the authentication key.
  virtual TBytes AuthentifierUtilisateur(TBytes& ADonneesOpaquesLogin, const TBytes& AReponseDefiAuthentification) = 0;
  virtual bool SeLoguer(const TBytes& ADonneesOpaquesLogin, TGUID& AJetonObtenu, std::string& AMessageRefus) = 0;
  virtual TypeModeDeverrouillageSpecialHebergement GetModeDeverrouillageSpecialHebergement() = 0;
  virtual TypeEtatBaseUtilisateurPrete BaseUtilisateursPrete() = 0;
};
KV_SERVICE(IServiceASAuthentification, IInterface, (AuthentificationNecessaire, "ACasHeberge", KvSortie("ADonneesOpaques")),
           (InitialiserLogin), (IdentifierUtilisateur, "ADonneesOpaquesLogin", "AReponseDefiIdentification"),
           (AuthentifierUtilisateur, "ADonneesOpaquesLogin", "AReponseDefiAuthentification"),
           (SeLoguer, "ADonneesOpaquesLogin", KvSortie("AJetonObtenu"), KvSortie("AMessageRefus")),
           (GetModeDeverrouillageSpecialHebergement), (BaseUtilisateursPrete))
// Made in each unit that includes this header, not in a unit of its own: a program declares
// the interface only where one of its units uses it, as a test's login stand-in needs to
// serve another table under the same identifier.
KV_SERVICE_IMPL_INLINE(IServiceASAuthentification)

class IServiceASAuthentificationAsync : public virtual IInterface
{
public:
  KV_INTERFACE("{034C78DA-0657-49EB-A164-FBD8377FE47E}")
  virtual void SeDeloguer() = 0;
};
KV_SERVICE(IServiceASAuthentificationAsync, IInterface, (SeDeloguer))
KV_SERVICE_IMPL_INLINE(IServiceASAuthentificationAsync)

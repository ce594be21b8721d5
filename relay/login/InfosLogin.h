// The login information objects: what one login to the main server needs. The relay's
// own form follows its account in the user base, so that the relay keeps logging in
// after an administrator changes that account.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/BaseXi.h"
#include "relay/login/I_InfosLogin.h"

struct TypeUtilisateur;

// The users table as the login information follows it; the user base answers it for
// the base it holds, and again for each base it loads.
class ISourceUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{5E0B7D34-91C2-4A6F-8D1E-2F63A9C4B875}")
  // ANotification hears every event of the users table until Desabonner(AIdent).
  virtual void AbonnerUtilisateurs(const void* AIdent, TypeCallbackNotificationXi ANotification) = 0;
  virtual void DesabonnerUtilisateurs(const void* AIdent) = 0;
  // False when the row cannot be read.
  virtual bool LireUtilisateur(std::uint32_t ANumero, TypeUtilisateur& AUtilisateur) = 0;
};

class TInfosLogin : public TObjetInterfacable, public virtual IInfosLogin
{
  KV_CLASSE(TInfosLogin, TObjetInterfacable)
  KV_INTERFACES(IInfosLogin)
  TInfosLogin(const std::string& AGUIDService, TypeGenreBaseDemandee AGenreBaseDemandee, const std::string& AIdentifiantBase,
              TypeModeDeLogin AModeLogin, TypeMethodeDeLogin AMethodeLogin, TypeStatutConnexion AStatutDemande,
              TypeDemandeJeton ADemanderJeton);

  // IInfosLogin
  std::string GetGUIDService() override { return FGUIDService; }
  void SetGUIDService(const std::string& A) override { FGUIDService = A; }
  TypeGenreBaseDemandee GetGenreBaseDemandee() override { return FGenreBaseDemandee; }
  void SetGenreBaseDemandee(TypeGenreBaseDemandee A) override { FGenreBaseDemandee = A; }
  std::string GetIdentifiantBase() override { return FIdentifiantBase; }
  void SetIdentifiantBase(const std::string& A) override { FIdentifiantBase = A; }
  TypeModeDeLogin GetModeLogin() override { return FModeLogin; }
  void SetModeLogin(TypeModeDeLogin A) override { FModeLogin = A; }
  TypeMethodeDeLogin GetMethodeLogin() override { return FMethodeLogin; }
  void SetMethodeLogin(TypeMethodeDeLogin A) override { FMethodeLogin = A; }
  TypeStatutConnexion GetStatutDemande() override { return FStatutDemande; }
  void SetStatutDemande(TypeStatutConnexion A) override { FStatutDemande = A; }
  TypeDemandeJeton GetDemanderJeton() override { return FDemanderJeton; }
  void SetDemanderJeton(TypeDemandeJeton A) override { FDemanderJeton = A; }
  TGUID GetJetonLogin() override { return FJetonLogin; }
  void SetJetonLogin(const TGUID& A) override { FJetonLogin = A; }

private:
  std::string FGUIDService;
  TypeGenreBaseDemandee FGenreBaseDemandee;
  std::string FIdentifiantBase;
  TypeModeDeLogin FModeLogin;
  TypeMethodeDeLogin FMethodeLogin;
  TypeStatutConnexion FStatutDemande;
  TypeDemandeJeton FDemanderJeton;
  TGUID FJetonLogin{};
};

class TInfosLoginKovalin;

// After a modification of the account's row in the users table, the login information
// takes the row's login and password digest.
class TAbonneModificationDeLogin
{
public:
  TAbonneModificationDeLogin(TInfosLoginKovalin& AInfos, ISourceUtilisateurs* ASource);
  ~TAbonneModificationDeLogin();
  TAbonneModificationDeLogin(const TAbonneModificationDeLogin&) = delete;
  TAbonneModificationDeLogin& operator=(const TAbonneModificationDeLogin&) = delete;

private:
  void SurOperation(const TypeOperationXi& AOperation);
  TInfosLoginKovalin& FInfos;
  TRef<ISourceUtilisateurs> FSource;
};

class TInfosLoginKovalin : public TInfosLogin, public virtual IInfosLoginKovalin
{
  KV_CLASSE(TInfosLoginKovalin, TInfosLogin)
  KV_INTERFACES(IInfosLoginKovalin)
  enum TypeSecretDonne : std::uint8_t { sdMotDePasse, sdEmpreinte };
  // ASecret is the password or its digest, as ASecretDonne says; the other starts empty.
  // With a user source and the standard login method the account is followed.
  TInfosLoginKovalin(const std::string& AGUIDService, TypeGenreBaseDemandee AGenreBaseDemandee, const std::string& AIdentifiantBase,
                     const TypeLoginChiffre& ALogin, TypeSecretDonne ASecretDonne, const TypeMotDePasseChiffre& ASecret,
                     TypeModeDeLogin AModeLogin, TypeMethodeDeLogin AMethodeLogin, TypeStatutConnexion AStatutDemande,
                     TypeDemandeJeton ADemanderJeton, ISourceUtilisateurs* ASource);
  // Every field, the token included, so that a re-login can present it.
  TInfosLoginKovalin(IInfosLoginKovalin* AInfos, ISourceUtilisateurs* ASource);
  ~TInfosLoginKovalin() override;

  // IInfosLoginKovalin
  TypeLoginChiffre GetLogin() override { return FLogin; }
  void SetLogin(const TypeLoginChiffre& A) override { FLogin = A; }
  TypeMotDePasseChiffre GetMotDePasse() override { return FMotDePasse; }
  void SetMotDePasse(const TypeMotDePasseChiffre& A) override { FMotDePasse = A; }
  TypeMotDePasseChiffre GetEmpreinteNumerique() override { return FEmpreinteNumerique; }
  void SetEmpreinteNumerique(const TypeMotDePasseChiffre& A) override;
  std::uint8_t GetGenreUtilisateur() override { return FGenreUtilisateur; }
  std::uint32_t GetIdentUtilisateur() override { return FIdentUtilisateur; }
  void AffecterUtilisateur(std::uint8_t AGenre, std::uint32_t AIdent) override
  {
    FGenreUtilisateur = AGenre;
    FIdentUtilisateur = AIdent;
  }

  bool SuitLeCompte() const { return FAbonnement != nullptr; }

private:
  void Suivre(ISourceUtilisateurs* ASource);

  TypeLoginChiffre FLogin;
  TypeMotDePasseChiffre FMotDePasse;
  TypeMotDePasseChiffre FEmpreinteNumerique;
  std::uint8_t FGenreUtilisateur = 0;
  std::uint32_t FIdentUtilisateur = 0;
  std::unique_ptr<TAbonneModificationDeLogin> FAbonnement;
};

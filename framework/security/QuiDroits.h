// Who a session's caller is (the identity family) and what the caller may do (rights,
// kept in the session's extensions under the GUID of their interface).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/transport/Type_LoginChiffre.h"

// Reserved identity numbers.
inline constexpr std::uint32_t IDENT_ADMIN_SERVEUR_ANONYME = static_cast<std::uint32_t>(-2);
// The kind of individual of an identity that is no individual of the school.
inline constexpr std::uint8_t GENRE_INDIVIDU_AUCUN = 255;

// Owned by its session (not reference-counted).
class TQui : public TObjetInterfacable
{
  KV_CLASSE(TQui, TObjetInterfacable)
  TQui() : TObjetInterfacable(false) {}
  virtual std::uint32_t GetIdent() = 0;
  virtual std::int32_t GetNumeroArticle() = 0;
  virtual std::uint8_t GetGenreIndividuGUC() = 0;
  virtual void ViderCache() {}
  virtual std::string GetLibelle() = 0;
  virtual TypeLoginChiffre GetLogin() = 0;
  virtual TypeMotDePasseChiffre GetMotDePasse() = 0;
  virtual std::string GetEmail() { return {}; }
  virtual bool EstSuperAdministrateur() { return false; }
};

// A server administrator that is no user of the user base.
class TQuiAdminServeur : public TQui
{
  KV_CLASSE(TQuiAdminServeur, TQui)
  explicit TQuiAdminServeur(std::uint32_t AIdent) : FIdent(AIdent) {}
  std::uint32_t GetIdent() override { return FIdent; }
  std::int32_t GetNumeroArticle() override { return 0; }
  std::uint8_t GetGenreIndividuGUC() override { return GENRE_INDIVIDU_AUCUN; }
  std::string GetLibelle() override { return "Admin"; }
  TypeLoginChiffre GetLogin() override { return TypeLoginChiffre::Create(""); }
  TypeMotDePasseChiffre GetMotDePasse() override { return TypeMotDePasseChiffre::Create(""); }

private:
  std::uint32_t FIdent;
};

class TDroit : public TObjetInterfacable
{
  KV_CLASSE(TDroit, TObjetInterfacable)
  TDroit() : TObjetInterfacable(true) {}
};

class IDroitAdministrationServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{25E3ADB4-351E-461F-A611-ECC3B2520674}")
  virtual bool Droit0() = 0;
  virtual bool Droit1() = 0;
  virtual bool Droit2() = 0;
  // The only one the relay consults: whether the caller may stop the relay.
  virtual bool PeutArreterApplication() = 0;
  virtual bool Droit4() = 0;
};

class TDroitAdministrationServeur : public TObjetInterfacable, public virtual IDroitAdministrationServeur
{
  KV_CLASSE(TDroitAdministrationServeur, TObjetInterfacable)
  KV_INTERFACES(IDroitAdministrationServeur)
  explicit TDroitAdministrationServeur(std::int32_t ADroits) : TObjetInterfacable(true), FDroits(ADroits) {}
  bool Droit0() override { return Bit(0); }
  bool Droit1() override { return Bit(1); }
  bool Droit2() override { return Bit(2); }
  bool PeutArreterApplication() override { return Bit(3); }
  bool Droit4() override { return Bit(4); }

private:
  bool Bit(int ARang) const { return (FDroits >> ARang) & 1; }
  std::int32_t FDroits;
};

// Bits 0 to 3.
class TDroitAdministrationServeurSuperAdministrateur : public TDroitAdministrationServeur
{
  KV_CLASSE(TDroitAdministrationServeurSuperAdministrateur, TDroitAdministrationServeur)
  TDroitAdministrationServeurSuperAdministrateur() : TDroitAdministrationServeur(15) {}
};

class IDroitsApi : public virtual IInterface
{
public:
  KV_INTERFACE("{5DEE2F79-03CD-4B51-BFAC-3381C44B4A5C}")
  virtual std::vector<std::string> GetDroitsApi() = 0;
};

class TDroitsApi : public TDroit, public virtual IDroitsApi
{
  KV_CLASSE(TDroitsApi, TDroit)
  KV_INTERFACES(IDroitsApi)
  // The set: sorted, each string once.
  explicit TDroitsApi(std::vector<std::string> ADroitsApi);
  std::vector<std::string> GetDroitsApi() override { return FDroitsApi; }

private:
  std::vector<std::string> FDroitsApi;
};

TRef<IDroitsApi> CreerDroitsApi(const std::vector<std::string>& ADroitsApi);

// Who a console's administrator is when logged in as a user of the user base, and what
// the session may do: the identity answers from the user's row, the filler grants the
// super-administrator's server rights, the administration right and the right over
// application notifications. Main thread, like the sessions manager.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/QuiDroits.h"

class IGestionBaseUtilisateurs;
class TBaseXiUTI;

KV_RESOURCESTRING(QuiDroitsUTI_RS_TestNonPertinent, "Test non pertinent")

class IQuiUtilisateurUTI : public virtual IInterface
{
public:
  KV_INTERFACE("{7B1A5077-D5AA-48EA-8E72-163AF84FAF64}")
  virtual std::uint32_t GetNumeroUtilisateur() = 0;
  virtual std::uint32_t GetIdentUtilisateur() = 0;
  virtual std::string GetIdentifiantCAS() = 0;
};

class TQuiUTI : public TQui, public virtual IQuiUtilisateurUTI
{
  KV_CLASSE(TQuiUTI, TQui)
  KV_INTERFACES(IQuiUtilisateurUTI)
  TQuiUTI(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, std::uint32_t AIdent);

  std::uint32_t GetIdent() override { return FIdent; }
  // 0 when the user does not exist.
  std::int32_t GetNumeroArticle() override;
  std::uint8_t GetGenreIndividuGUC() override { return 0; }
  void ViderCache() override;
  std::string GetLibelle() override;
  TypeLoginChiffre GetLogin() override;
  TypeMotDePasseChiffre GetMotDePasse() override;
  std::string GetEmail() override;
  bool EstSuperAdministrateur() override;

  std::uint32_t GetNumeroUtilisateur() override { return static_cast<std::uint32_t>(GetNumeroArticle()); }
  std::uint32_t GetIdentUtilisateur() override { return FIdent; }
  std::string GetIdentifiantCAS() override;

  // Whether the user administers the single data server; False without a base, raises
  // "Test non pertinent" outside mono-server mode.
  bool EstAdministrateurServeurMono();

private:
  // The manager's base; a cache kept from another base is dropped first, so the identity
  // never reads a base the manager freed.
  TBaseXiUTI* Base();

  TBaseXiUTI* FBase = nullptr;
  std::uint32_t FNumero = 0;
  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  std::uint32_t FIdent;
};

class TInstanciateurQuiAdministratif : public TObjetInterfacable, public virtual IInstanciateurQui
{
  KV_CLASSE(TInstanciateurQuiAdministratif, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurQui)
  explicit TInstanciateurQuiAdministratif(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs);
  bool AccepteSession(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
  TQui* CreerQui(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;

private:
  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
};

class TRemplisseurSessionAdministratifBaseUTI : public TObjetInterfacable, public virtual IRemplisseurSessionUtilisateur
{
  KV_CLASSE(TRemplisseurSessionAdministratifBaseUTI, TObjetInterfacable)
  KV_INTERFACES(IRemplisseurSessionUtilisateur)
  explicit TRemplisseurSessionAdministratifBaseUTI(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs);
  bool ConcerneSession(ISessionUtilisateur* ASession) override;
  // A base is held and loaded.
  bool EstPret() override;
  void RemplirSession(ISessionUtilisateur* ASession) override;

private:
  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
};

class IDroitsAdministration : public virtual IInterface
{
public:
  KV_INTERFACE("{1857E434-45B4-4456-8F9D-8A271E0E2BD2}")
  virtual bool EstAdministrateur() = 0;
};

class TDroitsAdministrationAdministratifConnecte : public TDroit, public virtual IDroitsAdministration
{
  KV_CLASSE(TDroitsAdministrationAdministratifConnecte, TDroit)
  KV_INTERFACES(IDroitsAdministration)
  // AQui belongs to the session that holds this right.
  TDroitsAdministrationAdministratifConnecte(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, TQuiUTI* AQui);
  bool EstAdministrateur() override;

private:
  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  TQuiUTI* FQui;
};

class IDroitGestionNotifsApplicatives : public virtual IInterface
{
public:
  KV_INTERFACE("{701CD231-8E63-4CC7-A45C-79817769F54C}")
  // AAuteur: the user who wrote the notification; AOption: a notification the user may
  // manage only as a potential administrator.
  virtual bool PeutGererNotification(std::uint32_t AAuteur, bool AOption) = 0;
  virtual bool PeutGererToutesNotifications() = 0;
  virtual std::int32_t GetIndicateur() = 0;
  virtual bool EstUtilisateur(std::uint32_t ANumero) = 0;
};

class TDroitGestionNotifsApplicativesAdministratif : public TDroit, public virtual IDroitGestionNotifsApplicatives
{
  KV_CLASSE(TDroitGestionNotifsApplicativesAdministratif, TDroit)
  KV_INTERFACES(IDroitGestionNotifsApplicatives)
  TDroitGestionNotifsApplicativesAdministratif(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, std::uint32_t ANumeroUtilisateur);
  bool PeutGererNotification(std::uint32_t AAuteur, bool AOption) override;
  bool PeutGererToutesNotifications() override;
  std::int32_t GetIndicateur() override { return 0; }
  bool EstUtilisateur(std::uint32_t ANumero) override { return ANumero == FNumeroUtilisateur; }

private:
  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  std::uint32_t FNumeroUtilisateur;
};

// Components that keep state derived from the user base follow the life of its pairs:
// an events manager gives each new pair one subscriber object, owned by the pair's base
// object; a subscriber follows its networked base's own events until the base goes. The
// session-cache subscriber empties every session's cached identity at each new pair.
// Main thread.
#pragma once

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/I_NetBase.h"
#include "framework/security/I_SessionUtilisateur.h"

class IGestionNetBaseUtilisateurs;
class TBaseXiUTI;
class TNetBaseUTI;

class IInstanciateurAbonneEvenementsBaseUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{90CFD6ED-7B52-4EE0-8A35-F9B185AD2A6B}")
  virtual void AbonnerBase(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI) = 0;
  virtual void DesabonnerBase(TBaseXiUTI* ABaseXiUTI) = 0;
};

// Owned by its creator.
class TGestionEvenementsBaseUtilisateurs
{
public:
  // Subscribes the manager's current pair at once, when there is one.
  TGestionEvenementsBaseUtilisateurs(IGestionNetBaseUtilisateurs* AGestionNetBaseUtilisateurs,
                                     IInstanciateurAbonneEvenementsBaseUtilisateurs* AInstanciateurAbonne);
  ~TGestionEvenementsBaseUtilisateurs();
  TGestionEvenementsBaseUtilisateurs(const TGestionEvenementsBaseUtilisateurs&) = delete;
  TGestionEvenementsBaseUtilisateurs& operator=(const TGestionEvenementsBaseUtilisateurs&) = delete;

private:
  TRef<IInstanciateurAbonneEvenementsBaseUtilisateurs> FInstanciateurAbonne;
  TRef<IGestionNetBaseUtilisateurs> FGestionNetBaseUtilisateurs;
  std::uint64_t FAbonnement = 0;
};

class TCustomInstanciateurAbonneEvenementsBaseUtilisateurs : public TObjetInterfacable,
                                                              public virtual IInstanciateurAbonneEvenementsBaseUtilisateurs
{
  KV_CLASSE(TCustomInstanciateurAbonneEvenementsBaseUtilisateurs, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurAbonneEvenementsBaseUtilisateurs)
  TCustomInstanciateurAbonneEvenementsBaseUtilisateurs() : TObjetInterfacable(true) {}
  // The subscriber is registered in the base object under its class, owned by it.
  void AbonnerBase(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI) override;
  void DesabonnerBase(TBaseXiUTI* ABaseXiUTI) override;

protected:
  virtual TObject* CreerAbonne(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI) = 0;

private:
  TClass FClasseAbonne = nullptr;
};

// Owned by its base object (not reference-counted).
class TCustomAbonneEvenementsBaseUtilisateurs : public TObjetInterfacable
{
  KV_CLASSE(TCustomAbonneEvenementsBaseUtilisateurs, TObjetInterfacable)
  TCustomAbonneEvenementsBaseUtilisateurs(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI);
  ~TCustomAbonneEvenementsBaseUtilisateurs() override;

  TBaseXiUTI* BaseXiUTI() const { return FBaseXiUTI; }
  TNetBaseUTI* NetBaseUTI() const { return FNetBaseUTI; }

protected:
  // Activer is virtual: derived classes call Demarrer once constructed, and Terminer
  // from their destructor (the base's destructor only removes the handler).
  void Demarrer();
  void Terminer();
  virtual void Activer(bool AActif) = 0;
  virtual void SurFinLectureBase(TNetBase*, TypeEvenementNetBase) {}

private:
  void SurEvenementNetBase(TNetBase* ANetBase, TypeEvenementNetBase AEvenement);
  void Retirer();

  TBaseXiUTI* FBaseXiUTI;
  TNetBaseUTI* FNetBaseUTI;
  std::uint64_t FAbonnement = 0;
};

class TAbonneGestionCachesSessions : public TObjetInterfacable, public virtual IAbonneGestionCachesSessions
{
  KV_CLASSE(TAbonneGestionCachesSessions, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionCachesSessions)
  TAbonneGestionCachesSessions() : TObjetInterfacable(true) {}
  // The sessions manager's caches; not counted: the manager clears it before it goes.
  void SetGestionCaches(IGestionCachesSessionsUtilisateurs* AGestion) override { FGestionCaches = AGestion; }

protected:
  IGestionCachesSessionsUtilisateurs* GestionCaches() const { return FGestionCaches; }

private:
  IGestionCachesSessionsUtilisateurs* FGestionCaches = nullptr;
};

class TAbonneGestionCachesSessionsBaseUTI : public TAbonneGestionCachesSessions
{
  KV_CLASSE(TAbonneGestionCachesSessionsBaseUTI, TAbonneGestionCachesSessions)
  explicit TAbonneGestionCachesSessionsBaseUTI(IGestionNetBaseUtilisateurs* AGestionNetBaseUtilisateurs);
  ~TAbonneGestionCachesSessionsBaseUTI() override;
  void SetActif(bool AActif) override;

private:
  TRef<IGestionNetBaseUtilisateurs> FGestionNetBaseUtilisateurs;
  std::uint64_t FAbonnement = 0;
};

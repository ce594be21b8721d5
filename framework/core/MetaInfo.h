// Meta-information: named descriptions of serialisable kinds, found by GUID, by
// name (case-insensitive; an ambiguous name finds nothing) or by class. A class
// meta-information carries, as extensions, the instantiators that create objects
// of that class when they are read back.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/ObjetInterfacable.h"

class IMetaInfoClasse;

class IMetaInfo : public virtual IInterfaceExtensible
{
public:
  KV_INTERFACE("{BD0B6898-ECD0-4D46-A6B3-E849B318AFCF}")
  virtual std::string GetNom() = 0;
};

class IMetaInfoClasse : public virtual IMetaInfo
{
public:
  KV_INTERFACE("{1032C9E9-1AF3-4EB9-BB34-476839E930CA}")
  virtual TClass GetClasse() = 0;
  virtual TRef<IMetaInfoClasse> GetMetaInfoParent() = 0;
};

class IAvecMetaInfoClasse : public virtual IInterface
{
public:
  KV_INTERFACE("{754F21B9-99BF-4CA4-99E3-26A933E11CAA}")
  virtual TRef<IMetaInfoClasse> GetMetaInfoClasse() = 0;
};

class ICacheGuid : public virtual IInterface
{
public:
  KV_INTERFACE("{47298CCE-EEB3-4DE8-9E02-82E05759F2D2}")
  virtual TGUID GetGuid() = 0;
  virtual void SetGuid(const TGUID& AGuid) = 0;
  virtual bool GetGuidConnu() = 0;
  virtual void SetGuidConnu(bool AConnu) = 0;
};

class IInstanciateur : public virtual IInterface
{
public:
  KV_INTERFACE("{5449CB8D-ED4A-4D07-BB78-D8E2E1175E9C}")
  // A new object of the described kind; its reader owns it unless it counts references.
  virtual TObject* CreerInstance() = 0;
  virtual TRef<IInterface> CreerInterface() = 0;
};

class TMetaInfo : public TObjetInterfacableExtensible, public virtual ICacheGuid, public virtual IAvecMetaInfoClasse,
                  public virtual IMetaInfo
{
  KV_CLASSE(TMetaInfo, TObjetInterfacableExtensible)
  KV_INTERFACES(ICacheGuid, IAvecMetaInfoClasse, IMetaInfo)
  TMetaInfo(const TGUID& AGuid, bool AGuidConnu, std::string ANom);

  std::string GetNom() override { return FNom; }
  TGUID GetGuid() override { return FGuid; }
  void SetGuid(const TGUID& AGuid) override { FGuid = AGuid; }
  bool GetGuidConnu() override { return FGuidConnu; }
  void SetGuidConnu(bool AConnu) override { FGuidConnu = AConnu; }
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;
  bool AjouterExtension(const TGUID& AGuid, IAvecConteneur* AExtension) override
  {
    return TObjetInterfacableExtensible::AjouterExtension(AGuid, AExtension);
  }

private:
  TGUID FGuid;
  bool FGuidConnu;
  std::string FNom;
};

class TMetaInfoClasse : public TMetaInfo, public virtual IMetaInfoClasse
{
  KV_CLASSE(TMetaInfoClasse, TMetaInfo)
  KV_INTERFACES(IMetaInfoClasse)
  TMetaInfoClasse(std::string ANom, TClass AClasse, TRef<IMetaInfoClasse> AParent);

  TClass GetClasse() override { return FClasse; }
  TRef<IMetaInfoClasse> GetMetaInfoParent() override { return FMetaInfoParent; }
  std::string GetNom() override { return TMetaInfo::GetNom(); }
  bool AjouterExtension(const TGUID& AGuid, IAvecConteneur* AExtension) override
  {
    return TMetaInfo::AjouterExtension(AGuid, AExtension);
  }

private:
  TClass FClasse;
  TRef<IMetaInfoClasse> FMetaInfoParent;
};

class TListeMetaInfo : public TObject
{
  KV_CLASSE(TListeMetaInfo, TObject)
  TListeMetaInfo();
  ~TListeMetaInfo() override;
  TListeMetaInfo(const TListeMetaInfo&) = delete;
  TListeMetaInfo& operator=(const TListeMetaInfo&) = delete;

  // Declares a kind once; a GUID already registered returns its meta-information unchanged.
  TRef<IMetaInfo> GetMetaInfo(const TGUID& AGuid, const std::string& ANom,
                              const std::vector<std::string>& AAutresNoms = {});
  // The meta-information of exactly that class, created with its parent chain on first request.
  TRef<IMetaInfoClasse> GetMetaInfoClasse(TClass AClasse);
  // The only meta-information of that name (any case); nullptr when none or ambiguous.
  TRef<IMetaInfo> GetMetaInfoParNom(const std::string& ANom);

private:
  struct TTables;
  std::unique_ptr<TTables> FTables;
};

class TSingletonMetaInfo : public TClasseFinalisable
{
public:
  static TRef<IMetaInfo> GetMetaInfo(const TGUID& AGuid, const std::string& ANom,
                                     const std::vector<std::string>& AAutresNoms = {});
  static TRef<IMetaInfoClasse> GetMetaInfoClasse(TClass AClasse);
  static TRef<IMetaInfo> GetMetaInfoParNom(const std::string& ANom);
  // The registry's lock, taken around a lookup and the use of its result.
  static void EntrerSectionCritique();
  static void SortirSectionCritique();
  static void Finaliser();
  // A declaration the program makes as it loads (ADeclarer(AClasse)): made now, and again
  // when the registry is rebuilt after its finalisation, which an application's end runs
  // while the process may go on (several applications in one test process).
  static void DeclarerAuChargement(void (*ADeclarer)(TClass), TClass AClasse);
};

// Holds the meta-information lock for a scope.
class TVerrouMetaInfo
{
public:
  TVerrouMetaInfo() { TSingletonMetaInfo::EntrerSectionCritique(); }
  ~TVerrouMetaInfo() { TSingletonMetaInfo::SortirSectionCritique(); }
  TVerrouMetaInfo(const TVerrouMetaInfo&) = delete;
  TVerrouMetaInfo& operator=(const TVerrouMetaInfo&) = delete;
};

class TCustomInstanciateur : public TObjetInterfacable, public virtual IInstanciateur
{
  KV_CLASSE(TCustomInstanciateur, TObjetInterfacable)
  KV_INTERFACES(IInstanciateur)
  explicit TCustomInstanciateur(TClass AClasse) : TObjetInterfacable(true), FClasse(AClasse) {}
  TRef<IInterface> CreerInterface() override;

protected:
  TClass FClasse;
};

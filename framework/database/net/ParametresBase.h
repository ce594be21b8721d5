// Parameter blocks of a base: objects of typed settings persisted under a name
// (the name as a string, then the block's fields), snapshotted at the first change in
// each open transaction level and restored on rollback, and changed by "MP" commands:
//   "MP" string block name, Int32 operation, Int32 count c,
//        c × (string parameter name, the parameter as its class writes it).
// The "PARAMBASE" block collects the persistences so that commands find their block;
// "NOTIFICATIONS" is where notification commands reach the base. Main-thread objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/FiltresPersistance.h"
#include "framework/database/Parametres.h"
#include "framework/database/Publisher.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/I_BaseTrans.h"

KV_RESOURCESTRING(ParametresBase_RS_NomIncorrect, "Nom de paramètres de base incorrect (décalage ?)")
KV_RESOURCESTRING(ParametresBase_RS_NomEnDouble_S, "Paramètres de base en double : %s")

class TNetParametresBase;
class TParametresBase;

// The operation of a notification that concerns the block as a whole.
inline constexpr std::int32_t cNotifGenerique = 0;

// Publisher of parameter-block events. Path: "PARAMBASE", the block's class name, the
// operation's name unless generic ("AvantCreation" … "ApresSuppression", operations 1 to
// 6), then the parameter's name when one is given.
class TPublisherParametresBase : public TPublisherStd
{
public:
  static TypeEvenement CheminEvenement(const TParametresBase& AParametres, std::int32_t AOperation, const std::string& ANomParametre);
  virtual void NotifierParametreBase(TParametresBase& AParametres, std::int32_t AOperation, const std::string& ANomParametre,
                                     void* AArg);
  // Also silences every path under "PARAMBASE" until re-enabled.
  void InhiberEvenementsBase();
  void DesinhiberEvenementsBase();
};

class IHookModificationParametresBase : public virtual IInterface
{
public:
  KV_INTERFACE("{2BFAE353-5AAF-4FBA-AEE7-D0F07FBF18E1}")
  virtual void Reserve() = 0;
  // Told before each modification of the block.
  virtual void AvantModification() = 0;
};

class TParametresBase : public TObjetInterfacable,
                        public virtual IFSRollbackTransaction,
                        public virtual IFSPersistanceParametresBase,
                        public virtual IFSElements
{
  KV_CLASSE(TParametresBase, TObjetInterfacable)
  KV_INTERFACES(IFSRollbackTransaction, IFSPersistanceParametresBase, IFSElements)
  TParametresBase() : TObjetInterfacable(false) {}

  // A concrete block writes and reads its own fields, and only them.
  virtual void Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  virtual void Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  virtual void LirePersistance(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) { Lire(AFormateur, AFormat); }
  virtual void EcrireRollback(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) { Ecrire(AFormateur, AFormat); }
  virtual void LireRollback(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) { Lire(AFormateur, AFormat); }
  // AOperation names one of the block's setters; its value is in AParametres under the setter's parameter name.
  virtual void AppliquerModification(std::int32_t AOperation, const TDictionnaireParametres& AParametres) = 0;

  // The filters' entries.
  void SerialiserRollbackTransaction(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    EcrireRollback(AFormateur, AFormat);
  }
  void DeserialiserRollbackTransaction(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    LireRollback(AFormateur, AFormat);
  }
  void DeserialiserPersistanceParametresBase(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    LirePersistance(AFormateur, AFormat);
  }
  void SerialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override { Ecrire(AFormateur, AFormat); }
  void DeserialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override { Lire(AFormateur, AFormat); }

  // Each setter calls it before it changes a value: hooks told, then one snapshot per
  // open transaction level that has none of this block yet.
  void AvantModification();
  bool ModificationSansJournal() const { return FPersistance == nullptr; }

  void DefinirPersistance(TNetParametresBase* APersistance) { FPersistance = APersistance; }
  TNetParametresBase* Persistance() const { return FPersistance; }
  void DefinirGestionTransactions(IBaseTrans* AGestion) { FGestionTransactions = AGestion; }
  void AjouterHook(TRef<IHookModificationParametresBase> AHook) { FHooks.push_back(std::move(AHook)); }
  void DefinirChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
  // The base's publisher, borrowed; nullptr outside a base.
  void DefinirPublisher(TPublisherParametresBase* APublisher) { FPublisher = APublisher; }
  TPublisherParametresBase* Publisher() const { return FPublisher; }
  IChiffreurBase* ChiffreurBase() const { return FChiffreurBase.get(); }

private:
  IBaseTrans* FGestionTransactions = nullptr;
  TNetParametresBase* FPersistance = nullptr;
  std::vector<TRef<IHookModificationParametresBase>> FHooks;
  TRef<IChiffreurBase> FChiffreurBase;
  TPublisherParametresBase* FPublisher = nullptr;
};

// A snapshot of a block kept by one transaction level.
class TInfosRollbackParametresBase : public TInfosTransactionSupplementaire
{
public:
  TInfosRollbackParametresBase(std::string ANom, TParametresBase& AParametres);
  void SerialiserParametres();
  void Rollback(TypeCasSimuRollback AEtaitSimulation) override;
  void Commit() override {}

private:
  TParametresBase& FParametres;
  TMemoryStream FFlux;
  TPossede<TBinaryFormatter> FFormateur;
};

// Binds one block to its base under a name: the block's persisted form is the name, then its fields.
class TNetParametresBase
{
public:
  // ABase may be nullptr; with a base that persists locally, the block is attached to this persistence.
  TNetParametresBase(IInterface* ABase, std::string ANom, TParametresBase* AParametres);
  virtual ~TNetParametresBase();
  TNetParametresBase(const TNetParametresBase&) = delete;
  TNetParametresBase& operator=(const TNetParametresBase&) = delete;

  // The signature, then the block through the persistence filter.
  virtual void Ecrire(IFormatter* AFormateur);
  virtual void Lire(IFormatter* AFormateur);
  virtual void EcrireSignature(IFormatter* AFormateur);
  // A name other than this one (case and accents ignored) is a misaligned read.
  virtual void LireSignature(IFormatter* AFormateur);
  const std::string& Nom() const { return FNom; }
  TParametresBase* Parametres() const { return FParametres; }

private:
  std::string FNom;
  TParametresBase* FParametres;
  bool FAttache = false;
};

class TNetDonneeParametresBase : public TCustomNetDonnee
{
  KV_CLASSE(TNetDonneeParametresBase, TCustomNetDonnee)
  explicit TNetDonneeParametresBase(IInterface* ABase) : TCustomNetDonnee(ABase, "PARAMBASE") {}
  TRef<IResultat> LirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> LireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> TraiterCommande(TCommandeModification* ACommande) override;

  // Owned; nullptr ignored; a duplicate name raises.
  void AjouterNetParametresBase(std::unique_ptr<TNetParametresBase> AParametres);
  TNetParametresBase* GetParametre(const std::string& ANom) const;

private:
  std::map<std::string, std::unique_ptr<TNetParametresBase>> FParametres;
};

class IContexteServicesBase;

class TNetDonneeNotification : public TCustomNetDonnee
{
  KV_CLASSE(TNetDonneeNotification, TCustomNetDonnee)
  // AContexte: the base's service context (borrowed), nullptr while it has none.
  TNetDonneeNotification(IInterface* ABase, IContexteServicesBase* AContexte = nullptr)
      : TCustomNetDonnee(ABase, "NOTIFICATIONS"), FContexte(AContexte)
  {
  }
  void DefinirContexteServices(IContexteServicesBase* AContexte) { FContexte = AContexte; }
  TRef<IResultat> TraiterCommande(TCommandeModification* ACommande) override;
  TRef<IResultat> LirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> LireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }

private:
  IContexteServicesBase* FContexte;
};

class TCommandeModificationParametreBase : public TCommandeModification
{
  KV_CLASSE(TCommandeModificationParametreBase, TCommandeModification)
  explicit TCommandeModificationParametreBase(TArgCompte = {true}) {}
  TCommandeModificationParametreBase(TNetDonneeParametresBase& ACible, std::string ANomParametresBase, std::int32_t AOperation,
                                     std::vector<TRef<ICustomParametre>> AParametres);

  const char* Alias() const override { return "MP"; }
  static TRef<IMetaInfo> MetaInfoAlias();
  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // The count is checked against the bytes left; each parameter must be a typed parameter.
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  const std::string& NomParametresBase() const { return FNomParametresBase; }
  std::int32_t Operation() const { return FOperation; }
  const TDictionnaireParametres& Parametres() const { return FDictionnaire; }

private:
  std::string FNomParametresBase;
  std::int32_t FOperation = 0;
  std::vector<TRef<ICustomParametre>> FParametres;  // in written order
  TDictionnaireParametres FDictionnaire;
};

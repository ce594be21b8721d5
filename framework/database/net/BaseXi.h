// The in-memory side of one base: its client-server tables (found by class), its
// parameter blocks, the genre associations, the publisher of table events and the
// cipher holder every table and block shares. A concrete base declares its tables
// and blocks in the construction hooks; Construire runs them once, then lets every
// table declare its references. Main-thread objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/database/GestionnaireArticlesInitiaux.h"
#include "framework/database/ObjetTransactionnel.h"
#include "framework/database/net/I_BaseTrans.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/database/net/RequetesXi.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/XiCS.h"

class TBaseXi;

// Kinds of table events, in the order of the operations they surround.
enum TypeOperation : std::int32_t {
  opAvantCreation = 1,
  opApresCreation = 2,
  opAvantModification = 3,
  opApresModification = 4,
  opAvantSuppression = 5,
  opApresSuppression = 6,
};

struct TypeOperationXi
{
  TypeOperation Genre = opAvantCreation;
  TXiClientServeur_* Table = nullptr;
  std::vector<std::uint32_t> Numeros;
  std::vector<const void*> Articles;
};
using TypeCallbackNotificationXi = std::function<void(const TypeOperationXi& AOperation)>;

// Callbacks of table events, by table (nullptr: every table); the base's parameter
// blocks publish through it too.
class TPublisherBaseXi : public TPublisherParametresBase
{
public:
  explicit TPublisherBaseXi(TBaseXi& ABase) : FBase(ABase) {}
  // The publisher's own subscriptions, by event path.
  using TPublisherParametresBase::Abonner;
  using TPublisherParametresBase::Desabonner;
  // AIdent tells two registrations of one callback apart; true when added (or removed).
  bool Abonner(const void* AIdent, TypeCallbackNotificationXi ACallback, TXiClientServeur_* ATable);
  bool Desabonner(const void* AIdent, TXiClientServeur_* ATable);
  // Nothing while the base simulates or the publisher is inhibited; a callback's
  // exception is journaled and the next one is called.
  void NotifierOperationXi(TXiClientServeur_* ATable, TypeOperation AGenre, std::vector<std::uint32_t> ANumeros,
                           std::vector<const void*> AArticles);
  // Not while the base simulates; a subscriber's exception is journaled.
  void NotifierParametreBase(TParametresBase& AParametres, std::int32_t AOperation, const std::string& ANomParametre,
                             void* AArg) override;
  // Table events and the paths of parameter blocks and base events, until re-enabled as often.
  void InhiberEvenementsBase();
  void DesinhiberEvenementsBase();

private:
  struct TAbonne
  {
    const void* Ident;
    TypeCallbackNotificationXi Callback;
  };
  TBaseXi& FBase;
  std::int32_t FInhibition = 0;
  std::map<TXiClientServeur_*, std::vector<TAbonne>> FAbonnes;
};

// One transaction across all the tables of a base and its transactional objects.
struct TypeTransactionBaseXi
{
  // The base's transactional objects while the transaction is open, else nullptr.
  TListeObjetsTransactionnels* ListeObjets = nullptr;
  std::vector<TCustomXi*> Transactions;
};

// While a base reads its file: the tables whose initial articles were created, so a
// creation command for them replayed later in that read is refused.
class TGestionArticlesInitiauxEtCommandes : public TObject
{
  KV_CLASSE(TGestionArticlesInitiauxEtCommandes, TObject)
  explicit TGestionArticlesInitiauxEtCommandes(TBaseXi& ABase) : FBase(ABase) {}
  // The article count of each table, in table order.
  std::vector<std::int32_t> CompterArticles() const;
  // Records every table that now holds more articles than in ACompte.
  void NoterTablesCompletees(const std::vector<std::int32_t>& ACompte);
  bool TableSansArticlesInitiaux(std::type_index AClasse) const { return FCompletees.count(AClasse) == 0; }

private:
  TBaseXi& FBase;
  std::set<std::type_index> FCompletees;
};

class TBaseXi
{
public:
  explicit TBaseXi(std::int32_t AOptionCreation = 0);
  virtual ~TBaseXi();
  TBaseXi(const TBaseXi&) = delete;
  TBaseXi& operator=(const TBaseXi&) = delete;

  // Runs the construction hooks once, then FinaliserTables; call once the object is built.
  void Construire();

  virtual void CreerParametres() {}
  virtual void CreerTables() = 0;
  virtual void DeclarerAssociations() {}
  virtual void CreerRequetes() {}
  virtual void CreerRequetesVisu() {}
  virtual void InitialiserParametres() {}
  virtual void SurBaseLue() {}
  virtual void DefinirDonneesChargees(bool AValeur) { FDonneesChargees = AValeur; }
  virtual std::string NomAffiche() { return {}; }
  virtual void ActualiserBase() {}
  // The tables whose articles nothing references are deleted by PurgerArticlesNonReferences.
  virtual std::vector<std::type_index> ClassesAPurger() { return {}; }
  // Deletes, through each table's checked deletion, the articles of ClassesAPurger that no
  // reference points to; a failure on one article is journaled and the next one is tried.
  virtual void PurgerArticlesNonReferences();

  TDictionnaireExtensions& Extensions() { return *FExtensions; }
  // Objects shared by the base's parts, by exact class; with ATenir the base frees the object.
  void EnregistrerObjet(TClass AClasse, TObject* AObjet, bool ATenir) { FObjetsParClasse->EnregistrerObjet(AClasse, AObjet, ATenir); }
  void DeEnregistrerObjet(TClass AClasse, bool ALibererSiProprietaire)
  {
    FObjetsParClasse->DeEnregistrerObjet(AClasse, ALibererSiProprietaire);
  }
  // nullptr when none is registered.
  TObject* ObjetParClasse(TClass AClasse) const { return FObjetsParClasse->Get_(AClasse, true); }

  // Initial articles: one manager per table class, each given the same context.
  void AjouterGestionnaireArticlesInitiaux(std::type_index AClasse, TRef<IGestionnaireArticlesInitiaux> AGestionnaire);
  void DefinirContexteArticlesInitiaux(TRef<IInterface> AContexte);
  // Without a class, every table in order. ARechercheSeule: find them, create none. The
  // managers' exceptions are journaled, never passed on.
  void CreerArticlesInitiaux(const std::type_index* AClasse, bool ARechercheSeule);

  // The base owns what it is given.
  void AjouterParametresBase(std::unique_ptr<TParametresBase> AParametres);
  void AjouterTable(std::unique_ptr<TXiClientServeur_> ATable);
  // The request gets the extensions and the cipher holder; its transactional objects join the base's.
  void AjouterRequetes(std::unique_ptr<TRequetesXi> ARequetes);
  void AjouterObjetsTransactionnels(const std::vector<TObjetTransactionnel*>& AObjets);
  const std::vector<std::unique_ptr<TRequetesXi>>& Requetes() const { return FRequetes; }
  TListeObjetsTransactionnels& ObjetsTransactionnels() { return FObjetsTransactionnels; }
  std::int32_t NombreTables() const { return static_cast<std::int32_t>(FTables.size()); }
  TXiClientServeur_* TableParIndice(std::int32_t AIndice) const { return FTables.at(static_cast<std::size_t>(AIndice)).get(); }
  TXiClientServeur_* TableParClasse(std::type_index AClasse) const;
  template <class T>
  T* Table() const
  {
    return static_cast<T*>(TableParClasse(typeid(T)));
  }
  const std::vector<std::unique_ptr<TParametresBase>>& ParametresBase() const { return FParametresBase; }

  bool EnSimulation() const { return FEnSimulation; }
  void DefinirSimulation(bool AValeur) { FEnSimulation = AValeur; }
  void LibererValeursInterditesTables();
  // Empties every table, then brings the transactional objects back to their start.
  void ViderTables();

  bool DonneesChargees() const { return FDonneesChargees; }
  const std::string& Nom() const { return FNom; }
  void DefinirNom(std::string ANom) { FNom = std::move(ANom); }
  IBaseTrans* GestionTransactions() const { return FGestionTransactions; }
  void DefinirGestionTransactions(IBaseTrans* AGestion) { FGestionTransactions = AGestion; }
  std::int32_t OptionCreation() const { return FOptionCreation; }
  TAssocParGenreValeurEtTable& Associations() { return FAssociations; }
  TPublisherBaseXi& Publisher() { return FPublisher; }
  IChiffreurBase* ChiffreurBase() const { return FChiffreurBase.get(); }

  // A transaction across all tables, in table order, and the transactional objects.
  void DemarrerTransactionTables(TypeTransactionBaseXi& ATransaction);
  void CommitTransactionTables(TypeTransactionBaseXi& ATransaction);
  void RollbackTransactionTables(TypeTransactionBaseXi& ATransaction);
  // Forgets the transaction without closing anything.
  static void AbandonnerTransactionTables(TypeTransactionBaseXi& ATransaction);

protected:
  // Associations given to every table, then every table declares its references, then
  // the associations go to every request.
  void FinaliserTables();

private:
  std::int32_t FOptionCreation;
  bool FDonneesChargees = false;
  bool FEnSimulation = false;
  bool FConstruite = false;
  std::string FNom;
  IBaseTrans* FGestionTransactions = nullptr;
  TAssocParGenreValeurEtTable FAssociations;
  TRef<IChiffreurBase> FChiffreurBase;
  std::unique_ptr<TDictionnaireExtensions> FExtensions = std::make_unique<TDictionnaireExtensions>();
  std::unique_ptr<TDictionnaireObjetParClasse> FObjetsParClasse = std::make_unique<TDictionnaireObjetParClasse>(true);
  std::map<std::type_index, TRef<IGestionnaireArticlesInitiaux>> FGestionnairesArticlesInitiaux;
  TRef<IInterface> FContexteArticlesInitiaux;
  std::vector<std::unique_ptr<TXiClientServeur_>> FTables;
  std::map<std::type_index, TXiClientServeur_*> FTablesParClasse;
  std::vector<std::unique_ptr<TParametresBase>> FParametresBase;
  TListeObjetsTransactionnels FObjetsTransactionnels;
  std::vector<std::unique_ptr<TRequetesXi>> FRequetes;
  TPublisherBaseXi FPublisher{*this};
};

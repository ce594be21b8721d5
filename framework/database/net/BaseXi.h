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
#include <string>
#include <typeindex>
#include <vector>

#include "framework/database/net/I_BaseTrans.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/XiCS.h"

class TParametresBase;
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

// Callbacks of table events, by table (nullptr: every table).
class TPublisherBaseXi
{
public:
  explicit TPublisherBaseXi(TBaseXi& ABase) : FBase(ABase) {}
  // AIdent tells two registrations of one callback apart; true when added (or removed).
  bool Abonner(const void* AIdent, TypeCallbackNotificationXi ACallback, TXiClientServeur_* ATable);
  bool Desabonner(const void* AIdent, TXiClientServeur_* ATable);
  // Nothing while the base simulates or the publisher is inhibited; a callback's
  // exception is journaled and the next one is called.
  void NotifierOperationXi(TXiClientServeur_* ATable, TypeOperation AGenre, std::vector<std::uint32_t> ANumeros,
                           std::vector<const void*> AArticles);
  void InhiberEvenementsBase() { ++FInhibition; }
  void DesinhiberEvenementsBase()
  {
    if (FInhibition > 0) --FInhibition;
  }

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

// One transaction across all the tables of a base.
struct TypeTransactionBaseXi
{
  std::vector<TCustomXi*> Transactions;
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
  virtual void InitialiserParametres() {}
  virtual void SurBaseLue() {}
  virtual void DefinirDonneesChargees(bool AValeur) { FDonneesChargees = AValeur; }
  virtual std::string NomAffiche() { return {}; }

  // The base owns what it is given.
  void AjouterParametresBase(std::unique_ptr<TParametresBase> AParametres);
  void AjouterTable(std::unique_ptr<TXiClientServeur_> ATable);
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

  // A transaction across all tables, in table order.
  void DemarrerTransactionTables(TypeTransactionBaseXi& ATransaction);
  void CommitTransactionTables(TypeTransactionBaseXi& ATransaction);
  void RollbackTransactionTables(TypeTransactionBaseXi& ATransaction);

protected:
  // Associations given to every table, then every table declares its references.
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
  std::vector<std::unique_ptr<TXiClientServeur_>> FTables;
  std::map<std::type_index, TXiClientServeur_*> FTablesParClasse;
  std::vector<std::unique_ptr<TParametresBase>> FParametresBase;
  TPublisherBaseXi FPublisher{*this};
};

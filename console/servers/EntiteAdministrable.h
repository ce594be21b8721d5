// What the console shows in its server bar and administers through tabs: an administrable
// entity carries its name and description, its tabs (a display collection), a registry of
// companion objects found again by class, a refresh service and two subscriber lists. The
// administered servers and the remote-servers list derive from it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ListeAbonnesInterface.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/errors/TraitementDiffere.h"

class IInformationApplication;
class IVerrouillageAdministrationAuthentification;
class IVerrouillageAdminAS;
class TCollectionAffichage;
class TKVControleCollectionAffichage;
class TServiceKovalinActualisation;

class IAbonneDemandeActionSurEntiteAdministrable : public virtual IInterface
{
public:
  KV_INTERFACE("{4EC6FE18-D41B-4DBF-94D1-AF75F947C34B}")
  virtual void BasculerVers(const std::string& AIdentifiantUnique) = 0;
  virtual void Actualiser(const std::string& AIdentifiantUnique) = 0;
};

class IAbonneAvantDestructionEntiteAdministrable : public virtual IInterface
{
public:
  KV_INTERFACE("{9EDBD116-A5E1-4C79-B1D4-8F0428DDCD0F}")
  virtual void AvantDestruction() = 0;
};

// Kinds answered by GenreEntite.
inline constexpr std::uint8_t GEA_ListeServeursDistants = 1;
inline constexpr std::uint8_t GEA_ServeurDistant = 2;
inline constexpr std::uint8_t GEA_ServeurLocal = 3;

// The millisecond tick the entity reads (tests give theirs).
using THorlogeEntite = std::function<std::int64_t()>;

class TEntiteAdministrable : public TObjetInterfacable
{
  KV_CLASSE(TEntiteAdministrable, TObjetInterfacable)
  // Counted. The lock and the deferred-treatment manager are the console's, not owned.
  TEntiteAdministrable(IVerrouillageAdministrationAuthentification* AVerrouillage,
                       IGestionTraitementDiffere* ATraitementsDifferes, std::string ANomIcone, std::string ANomIcone64);
  ~TEntiteAdministrable() override;

  // Builds the display collection once the whole constructor chain has run (Nouveau
  // calls it). Derived classes that add steps call it first.
  virtual void AfterConstruction();

  const std::string& Nom() const { return FNom; }
  const std::string& Descriptif() const { return FDescriptif; }
  const std::string& Identifiant() const { return FIdentifiant; }
  void SetIdentifiant(std::string AIdentifiant) { FIdentifiant = std::move(AIdentifiant); }
  // Without telling anybody (the manager sets the labels of a relay it re-reads).
  void SetNomDescriptif(std::string ANom, std::string ADescriptif);
  bool EstLocal() const { return FEstLocal; }
  const std::string& NomIcone() const { return FNomIcone; }
  const std::string& NomIcone64() const { return FNomIcone64; }
  IInformationApplication* InformationApplicationServeur() const { return FInformationApplicationServeur.get(); }
  bool Verrouille() const { return FVerrouille; }
  TCollectionAffichage* CollectionAffichage() const { return FCollectionAffichage.get(); }
  TKVControleCollectionAffichage* ControleCollection() const { return FControleCollection; }
  // The main window gives its tab strip to the current entity, nil to the others.
  void SetControleCollection(TKVControleCollectionAffichage* AControle) { FControleCollection = AControle; }
  TServiceKovalinActualisation& ServiceActualisation() const { return *FServiceActualisation; }
  TDictionnaireObjetParClasse& Objets() const { return *FObjets; }
  IVerrouillageAdministrationAuthentification* Verrouillage() const { return FVerrouillage.get(); }
  // Nil when the lock does not lock entities one by one.
  IVerrouillageAdminAS* VerrouillageAS() const;
  IGestionTraitementDiffere* TraitementsDifferes() const { return FTraitementsDifferes.get(); }
  TListeAbonnesInterface<IAbonneDemandeActionSurEntiteAdministrable>& AbonnesDemandeAction() { return FAbonnesDemandeAction; }
  TListeAbonnesInterface<IAbonneAvantDestructionEntiteAdministrable>& AbonnesAvantDestruction() { return FAbonnesAvantDestruction; }

  // The object registered under that class, nil when none.
  template <class C>
  C* GetObjet() const
  {
    return static_cast<C*>(FObjets->Get_(C::ClasseStatique(), true));
  }
  // With AActualisable and an IActualisable object, it is also subscribed to the refresh
  // service: to its cycle list when APeriodique, else to its constant list.
  void EnregistrerObjet(TClass AClasse, TObject* AObjet, bool AActualisable, bool APeriodique, bool ATenirObjet);
  void SetActualisationActive(bool AActive);
  bool ActualisationActive() const;
  void AbonnerActualisable(IActualisable* AObjet, bool APeriodique);
  void DesabonnerActualisable(IActualisable* AObjet, bool APeriodique);
  // Refreshes every APeriode ms until ADuree ms from now.
  void ActualiserPendant(std::int64_t ADuree, std::int64_t APeriode);

  // Expires when the entity goes: what runs later on its behalf (a completion, the rest of
  // an unlock) checks it instead of keeping the entity alive.
  std::weak_ptr<void> Presence() const { return FPresence; }

  void SetHorloge(THorlogeEntite AHorloge);
  std::int64_t Maintenant() const;

  virtual std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() = 0;
  virtual void Verrouiller(bool AVerrouiller) = 0;
  virtual bool EstConnecte() { return false; }
  virtual std::uint8_t GenreEntite() = 0;
  virtual std::string GetInfoBulle();
  virtual std::string GetTitre();
  virtual bool EstAccessible() = 0;
  // Posts one forced refresh of both lists.
  virtual void Actualiser();
  virtual std::string GetMessageInaccessibilite() = 0;
  // Unlocks the user interface, asking for authentication when needed: ASuite (may be
  // empty) runs once with true when unlocked, at once when the interface was not locked,
  // later once the administrator and the server have answered otherwise.
  virtual void Deverrouiller(std::function<void(bool)> ASuite = nullptr) = 0;
  virtual bool EstVerrouillable() { return EstAccessible(); }

protected:
  void SetEstLocal(bool AEstLocal) { FEstLocal = AEstLocal; }
  void SetVerrouilleInterne(bool AVerrouille) { FVerrouille = AVerrouille; }
  void SetInformationApplicationServeur(IInformationApplication* AInformation);

private:
  std::string FNom, FDescriptif, FIdentifiant;
  bool FEstLocal = false;
  TRef<IInformationApplication> FInformationApplicationServeur;
  std::string FNomIcone, FNomIcone64;
  std::unique_ptr<TDictionnaireObjetParClasse> FObjets;
  TServiceKovalinActualisation* FServiceActualisation = nullptr;  // owned, freed with Liberer
  std::unique_ptr<TCollectionAffichage> FCollectionAffichage;
  TKVControleCollectionAffichage* FControleCollection = nullptr;
  TRef<IVerrouillageAdministrationAuthentification> FVerrouillage;
  TRef<IGestionTraitementDiffere> FTraitementsDifferes;
  bool FVerrouille = false;
  TListeAbonnesInterface<IAbonneDemandeActionSurEntiteAdministrable> FAbonnesDemandeAction;
  TListeAbonnesInterface<IAbonneAvantDestructionEntiteAdministrable> FAbonnesAvantDestruction;
  THorlogeEntite FHorloge;
  std::shared_ptr<void> FPresence = std::make_shared<int>(0);
};

// A treatment bound to an entity: it forgets the entity when the entity goes, and is then
// dropped without running.
class TTraitementDiffereAbonneEntiteAdministrable : public TTraitementDiffere,
                                                    public virtual IAbonneAvantDestructionEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereAbonneEntiteAdministrable, TTraitementDiffere)
  KV_INTERFACES(IAbonneAvantDestructionEntiteAdministrable)
  explicit TTraitementDiffereAbonneEntiteAdministrable(TEntiteAdministrable* AEntite, std::string ANom = {});
  ~TTraitementDiffereAbonneEntiteAdministrable() override;

  TEntiteAdministrable* Entite() const { return FEntite; }
  // Dropped once the entity is gone.
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  // Runs ExecuterSurEntite only while the entity is there.
  void Executer() final;
  void AvantDestruction() override;

protected:
  virtual void ExecuterSurEntite() {}

private:
  void Desabonner();
  TEntiteAdministrable* FEntite;
};

// Refresh of an entity's refresh service: both lists (ATous) or the constant list only,
// repeated every APeriode ms until AJusqua (a tick) when one is given.
class TTraitementDiffereForcerActualisation : public TTraitementDiffereAbonneEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereForcerActualisation, TTraitementDiffereAbonneEntiteAdministrable)
  TTraitementDiffereForcerActualisation(TEntiteAdministrable* AEntite, bool ATous, std::int64_t AJusqua,
                                        std::int64_t APeriode);

  std::uint8_t GetEtat(bool AApplicationTerminee) override;

protected:
  void ExecuterSurEntite() override;

private:
  bool FTous;
  std::int64_t FJusqua;
  std::int64_t FPeriode;
  std::int64_t FAuPlusTot = 0;  // 0: none
};

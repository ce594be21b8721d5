// The display table of a list: an in-memory table whose articles are the rows, and the
// contract (IInterfaceurListe) through which a grid reads the shown lines, the tree and
// the grouping of its rows. The display index (sorted, filtered by a Boolean field)
// gives the lines: line N shows the article at position N. A change hook turns every
// add (0), modification (1), deletion (2) and clearing (3) into one notification.
// The generic tree: a parent-number field, a deployed field, a visible field computed
// parents first, a sort-value field numbering a pre-order walk.
// Main thread only; notifications run inside the table operation that caused them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/TypesListeKovalin.h"
#include "framework/database/CalculChampBool.h"
#include "framework/database/Xi.h"

class TXiTableAffListe_;

using TypeSensTris = std::array<std::int8_t, 2>;  // 1 ascending, -1 descending
// Kinds: 0 added, 1 modified (one number each), 2 deleted (the numbers), 3 cleared (none).
using TypeSurModificationListe = std::function<void(const std::vector<std::uint32_t>& ANumeros, std::uint8_t AGenre)>;
using TypeSurLiberationListe = std::function<void(TXiTableAffListe_* ATable)>;
using TypeSurColonnesAffichees = std::function<void(const std::vector<std::string>& ANomsColonnes)>;

class IInterfaceurListe : public virtual IInterface
{
public:
  KV_INTERFACE("{8BD3F39C-2CE9-4328-ACB5-D2FEF0A30E02}")
  virtual TypeSensTris GetSensTris() = 0;
  virtual void SetSensTris(TypeSensTris AValeur) = 0;
  virtual bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) = 0;
  // Before the call the grid sets ASelectionFournie to false; when the answer is true
  // and the flag came back true, ALignesSelection are the lines to select.
  virtual bool Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                        std::vector<std::uint32_t>& ALignesSelection) = 0;
  virtual bool DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                             std::vector<std::uint32_t>& ALignesSelection) = 0;
  virtual bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection) = 0;
  virtual bool EstToutDeploye() = 0;
  virtual std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie) = 0;
  virtual std::uint32_t GetPere(std::uint32_t ANumero) = 0;
  virtual bool EstNumeroValide(std::uint32_t ANumero) = 0;
  virtual TIndexComparaison_* GetIndexAffichage() = 0;
  virtual void SetIndexAffichage(TIndexComparaison_* AIndex) = 0;
  virtual bool GetModeArbre() = 0;
  virtual void SetModeArbre(bool AValeur) = 0;
  virtual TypeSurModificationListe GetSurModification() = 0;
  virtual void SetSurModification(TypeSurModificationListe AEvenement) = 0;
  virtual TypeSurLiberationListe GetSurLiberation() = 0;
  virtual void SetSurLiberation(TypeSurLiberationListe AEvenement) = 0;
  virtual TypeSurColonnesAffichees GetSurColonnesAffichees() = 0;
  virtual void SetSurColonnesAffichees(TypeSurColonnesAffichees AEvenement) = 0;
  // The grid's manager of cell-drawn controls, held for it.
  virtual TRef<IInterface> GetDrawControlManager() = 0;
  virtual void SetDrawControlManager(TRef<IInterface> AManager) = 0;
};

// The adapter a grid holds. It may outlive its table (until the grid drops it in its
// release handler): once the table is gone, every table question answers neutrally.
class TInterfaceurListe : public TObjetInterfacable, public virtual IInterfaceurListe
{
  KV_CLASSE(TInterfaceurListe, TObjetInterfacable)
  KV_INTERFACES(IInterfaceurListe)
  explicit TInterfaceurListe(TXiTableAffListe_* ATable) : TObjetInterfacable(true), FTable(ATable) {}

  // IInterfaceurListe
  TypeSensTris GetSensTris() override { return FSensTris; }
  void SetSensTris(TypeSensTris AValeur) override { FSensTris = AValeur; }
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;
  bool Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                std::vector<std::uint32_t>& ALignesSelection) override;
  bool DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                     std::vector<std::uint32_t>& ALignesSelection) override;
  bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection) override;
  bool EstToutDeploye() override;
  std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie) override;
  std::uint32_t GetPere(std::uint32_t ANumero) override;
  bool EstNumeroValide(std::uint32_t ANumero) override;
  TIndexComparaison_* GetIndexAffichage() override { return FIndexAffichage; }
  void SetIndexAffichage(TIndexComparaison_* AIndex) override { FIndexAffichage = AIndex; }
  bool GetModeArbre() override { return FModeArbre; }
  void SetModeArbre(bool AValeur) override { FModeArbre = AValeur; }
  TypeSurModificationListe GetSurModification() override
  {
    return FSurModification ? *FSurModification : TypeSurModificationListe{};
  }
  void SetSurModification(TypeSurModificationListe AEvenement) override;
  TypeSurLiberationListe GetSurLiberation() override { return FSurLiberation; }
  void SetSurLiberation(TypeSurLiberationListe AEvenement) override { FSurLiberation = std::move(AEvenement); }
  TypeSurColonnesAffichees GetSurColonnesAffichees() override { return FSurColonnesAffichees; }
  void SetSurColonnesAffichees(TypeSurColonnesAffichees AEvenement) override
  {
    FSurColonnesAffichees = std::move(AEvenement);
  }
  TRef<IInterface> GetDrawControlManager() override { return FDrawControlManager; }
  void SetDrawControlManager(TRef<IInterface> AManager) override { FDrawControlManager = std::move(AManager); }

  // Calls the rows-changed handler in place (no copy per change); a handler replaced
  // while one runs is kept until the outermost call has returned.
  void NotifierModification(const std::vector<std::uint32_t>& ANumeros, std::uint8_t AGenre);
  bool AvecSurModification() const { return FSurModification != nullptr; }
  // The table is going away.
  void Detacher();

private:
  TXiTableAffListe_* FTable;
  std::unique_ptr<TypeSurModificationListe> FSurModification;  // nullptr when none
  std::vector<std::unique_ptr<TypeSurModificationListe>> FSurModificationRetirees;
  std::int32_t FAppelsSurModification = 0;
  TypeSurLiberationListe FSurLiberation;
  TIndexComparaison_* FIndexAffichage = nullptr;  // owned by the table
  bool FModeArbre = false;
  TRef<IInterface> FDrawControlManager;
  TypeSensTris FSensTris{1, 1};
  TypeSurColonnesAffichees FSurColonnesAffichees;
};

// Turns the table's changes into the grid's notifications; never refuses a change.
class THookXiModification : public THookXi
{
public:
  THookXiModification(TCustomXi& ATable, TInterfaceurListe& AAdaptateur)
      : THookXi(ATable), FAdaptateur(&AAdaptateur), FObjet(&AAdaptateur), FUn(1)
  {
  }
  void ApresAjout(std::uint32_t ANumero) override;
  void ApresModification(std::uint32_t ANumero) override;
  void ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  void SurVidage() override;
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}

private:
  void Notifier(std::vector<std::uint32_t> ANumeros, std::uint8_t AGenre);
  void NotifierUn(std::uint32_t ANumero, std::uint8_t AGenre);
  TRef<IInterfaceurListe> FAdaptateur;
  TInterfaceurListe* FObjet;  // the same adapter, kept alive by FAdaptateur
  std::vector<std::uint32_t> FUn;  // one number, reused while no handler call is under way
  bool FUnPris = false;
};

class TXiTableAffListe_ : public TCustomXi
{
public:
  explicit TXiTableAffListe_(const TDescriptionArticle& ADescription);
  ~TXiTableAffListe_() override;

  // The contract a grid binds to.
  IInterfaceurListe* Interfaceur() const { return FAdaptateur.get(); }

  virtual void SurColonnesAffichees(const std::vector<std::string>& ANomsColonnes);
  virtual bool CalculerVisibilite(std::uint32_t ANumero);
  virtual bool CalculerVisibiliteArticle(std::uint32_t ANumero, const void* AContenu) = 0;
  virtual std::int32_t ComparerPourTri(const void* AContenu1, const void* AContenu2) = 0;
  virtual bool EstDeployable(std::uint32_t ANumero, const void* AContenu);
  virtual void SurDeploiementArticle(std::uint32_t ANumero, const void* AContenu, bool ADeployer);
  virtual bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo);
  virtual bool Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                        std::vector<std::uint32_t>& ALignesSelection);
  virtual bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection);
  virtual std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie);
  virtual std::uint32_t GetPere(std::uint32_t ANumero);
  virtual bool GetModeArbre();
  virtual void SetModeArbre(bool AValeur);
  virtual bool EstToutDeploye();
  virtual void GetSelectionApresDeploiement(bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection);
  // True while visibility depends only on the article and its ancestors: a deploy then
  // recomputes the deployed article's descendants only.
  virtual bool VisibiliteSelonAncetres() const { return true; }

  bool DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                     std::vector<std::uint32_t>& ALignesSelection);
  // Binds the tree fields by name: parent (Cardinal), deployable, deployed and visible
  // (Boolean), the sort value (Integer). A name that is empty, unknown or of another
  // type leaves that field unbound.
  void DefinirChampsArbre(const std::string& APere, const std::string& ADeployable, const std::string& ADeploye,
                          const std::string& AValeurTri, const std::string& AVisible);
  TIndexComparaison_* GetIndexAffichage() const;
  void SetIndexAffichage(TIndexComparaison_* AIndex);
  // Lines from 1; 0 when not shown, out of range or without display index.
  std::int32_t GetLigneDuNumero(std::uint32_t ANumero) const;
  std::uint32_t GetNumeroDeLigne(std::int32_t ALigne) const;
  std::int32_t GetNombreLignes() const;
  std::int8_t GetSensTri(std::int32_t ACle) const;
  // nullptr without a visible field; built on first use and kept.
  IMajChampBool* GetMajVisibilite();
  // The tree updater in tree mode, else the flat one; nullptr before DefinirChampsArbre.
  IChampTri* GetMajValeurTri() const;

  bool LireDeploye(const void* AContenu) const;
  bool LireVisible(const void* AContenu) const;
  std::uint32_t LirePere(const void* AContenu) const;
  void EcrireDeploye(void* AContenu, bool AValeur) const;

protected:
  // Set by a companion table that gives the grouping itself: deployability no longer
  // asks the grouping description (which would ask deployability again).
  void DefinirSansRepliCumul(bool AValeur) { FSansRepliCumul = AValeur; }
  bool EstDeployableBase(std::uint32_t ANumero, const void* AContenu);
  bool CalculerVisibiliteBase(std::uint32_t ANumero);
  bool EstToutDeployeBase();
  bool ToutDeployerBase(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection);

private:
  // Writes the deployed state of one article when it is deployable and differs; the
  // buffer receives the article's content.
  bool ChangerDeploiement(std::uint32_t ANumero, bool ADeployer, void* ABuffer);
  void RecalculerVisibilite();
  void RecalculerVisibiliteDescendants(std::uint32_t ANumero);
  TIndexComparaison_& IndexPere();

  TRef<IInterfaceurListe> FAdaptateur;
  TInterfaceurListe* FInterfaceur;
  THookXiModification* FHook;  // owned by the table's hook list
  TRef<IMajChampBool> FMajVisibilite;
  TRef<IChampTri> FMajTri;
  TRef<IChampTri> FMajTriArbre;
  TInfoChamp* FChampPere = nullptr;
  TInfoChamp* FChampDeployable = nullptr;
  TInfoChamp* FChampDeploye = nullptr;
  TInfoChamp* FChampVisible = nullptr;
  TIndexComparaison_* FIndexPere = nullptr;
  bool FSansRepliCumul = false;
};

template <class T>
class TXiTableAffListe : public TXiTableAffListe_
{
public:
  TXiTableAffListe() : TXiTableAffListe_(DescriptionArticle<T>()) {}

  virtual void InitialiserContenu(T& AContenu) { FinaliserContenu(&AContenu); }
  virtual std::int32_t ComparerContenusPourTri(const T&, const T&) { return 0; }
  virtual bool EstDeployableContenu(std::uint32_t ANumero, const T& AContenu)
  {
    return TXiTableAffListe_::EstDeployable(ANumero, &AContenu);
  }
  virtual void SurDeploiementContenu(std::uint32_t, const T&, bool) {}
  virtual bool CalculerVisibiliteContenu(std::uint32_t, const T&) { return true; }

  bool CalculerVisibiliteArticle(std::uint32_t ANumero, const void* AContenu) override
  {
    return CalculerVisibiliteContenu(ANumero, *static_cast<const T*>(AContenu));
  }
  std::int32_t ComparerPourTri(const void* A, const void* B) override
  {
    return ComparerContenusPourTri(*static_cast<const T*>(A), *static_cast<const T*>(B));
  }
  bool EstDeployable(std::uint32_t ANumero, const void* AContenu) override
  {
    return EstDeployableContenu(ANumero, *static_cast<const T*>(AContenu));
  }
  void SurDeploiementArticle(std::uint32_t ANumero, const void* AContenu, bool ADeployer) override
  {
    SurDeploiementContenu(ANumero, *static_cast<const T*>(AContenu), ADeployer);
  }
  void ContenuParDefaut(void* ADestination) override
  {
    T t{};
    InitialiserContenu(t);
    *static_cast<T*>(ADestination) = t;
  }

  using TCustomXi::Ajouter;
  using TCustomXi::Modifier;
  // 0 when a hook refused.
  std::uint32_t Ajouter(const T& AContenu) { return Ajouter(static_cast<const void*>(&AContenu)); }
  bool Modifier(std::uint32_t ANumero, const T& AContenu) { return Modifier(ANumero, static_cast<const void*>(&AContenu)); }
  bool GetArticle(std::uint32_t ANumero, TArticle<T>*& AArticle) const
  {
    AArticle = static_cast<TArticle<T>*>(TCustomXi::GetArticle(ANumero, 0));
    return AArticle != nullptr;
  }
  TArticle<T>* ArticleDeNumero(std::uint32_t ANumero, std::int32_t AMode) const
  {
    return static_cast<TArticle<T>*>(TCustomXi::GetArticle(ANumero, AMode));
  }
  // A copy; the empty content and false when absent.
  bool GetElement(std::uint32_t ANumero, T& AContenu) const
  {
    AContenu = T();
    return LireArticle(ANumero, &AContenu);
  }
  // Raises EExceptionArticleInexistant when absent.
  T Element(std::uint32_t ANumero) const
  {
    const T* c = Ligne(ANumero);
    if (!c) throw EExceptionArticleInexistant(this, ANumero);
    return *c;
  }
  const T* Ligne(std::uint32_t ANumero) const { return static_cast<const T*>(Contenu(ANumero)); }
  // Ordered by the named fields, restricted to the articles whose Boolean field
  // AChampFiltre is true ("!" first: false); every article when it is empty.
  TIndexComparaison<T>& CreerIndex(bool AUnique, const std::vector<std::string>& AChamps, const std::string& AChampFiltre)
  {
    TProcModeIndex_ m = ModeIndexSurChampBool(AChampFiltre.empty() ? nullptr : AChampFiltre.c_str(), AUnique);
    auto c = TComparateurChamps::CreerDepuisChamps(AChamps, static_cast<std::int32_t>(AChamps.size()) - 1, GetInfosChamps());
    return static_cast<TIndexComparaison<T>&>(
        TIndexComparaison_::Installer(new TIndexComparaison<T>(*this, {}, std::move(c), std::move(m))));
  }
  TRef<IMajChampBool> CreerCalculChampBoolAvecParente(const std::string& ANomChamp, const std::string& ANomChampParent,
                                                      std::function<bool(std::uint32_t, const T&)> ACalcul)
  {
    TInfoChamp* c = GetInfosChamps()->GetInfoChamp(ANomChamp);
    TInfoChamp* p = GetInfosChamps()->GetInfoChamp(ANomChampParent);
    if (!c || !p) throw EExceptionErreurCreationIndex("Erreur lors de la création de l'index : champ invalide");
    return CreerMajChampBoolAvecParente(*this, *c, *p, [this, f = std::move(ACalcul)](std::uint32_t n) {
      const T* l = Ligne(n);
      return l && f(n, *l);
    });
  }
};

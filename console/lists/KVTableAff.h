// A display table paired with a companion that holds a screen's rules. The table
// (TXiTableAffListeSelec_) answers none of its rules itself: visibility, order,
// grouping and deployment go to its companion (TTableAff_), which may call back the
// table's base rules. Once attached, the base deployability no longer asks the
// grouping description (the companion's, which would ask deployability again).
// The typed companion TTableAff<T> creates, attaches and frees its table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/XiTableAffListe.h"

class TXiTableAffListeSelec_;

class TTableAff_
{
public:
  virtual ~TTableAff_() = default;

  virtual bool CalculerVisibilite(std::uint32_t ANumero) = 0;
  virtual std::int32_t ComparerPourTriNonType(const void* AContenu1, const void* AContenu2) = 0;
  virtual bool CalculerVisibiliteArticleNonType(const void* AContenu) = 0;
  virtual bool GetInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfos) = 0;
  virtual bool EstDeployableNonType(std::uint32_t ANumero, const void* AContenu) = 0;
  virtual void SurDeploiementArticleNonType(std::uint32_t ANumero, const void* AContenu, bool ADeployer) = 0;
  // The table's base rules.
  virtual bool EstToutDeployeNonType();
  virtual bool ToutDeployer(bool AValeur);

  // Deployed (Boolean) and visible (Boolean) fields, parent field (Cardinal); the
  // reference field only when ARefs names exactly one field, of any type.
  void InitialiserChamps(const std::string& AChampDeploiement, const std::vector<std::string>& AChampsRef,
                         const std::string& AChampParente, const std::string& AChampVisibilite,
                         TXiTableAffListeSelec_* AXi);
  // Children in number order.
  std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects);
  bool LireDeploiement(const void* AContenu) const;
  // 0, and nothing written, without a reference field.
  std::uint32_t LireRef(const void* AContenu) const;
  void EcrireRef(void* AContenu, std::uint32_t AValeur) const;
  // Deploys one article through the table; whether every deployable article is.
  bool DeployerNumero(std::uint32_t ANumero, bool AValeur);
  bool ToutEstDeploye() { return EstToutDeployeNonType(); }

  TInfoChamp* ChampDeploiement() const { return FChampDeploiement; }
  TInfoChamp* ChampRef() const { return FChampRef; }
  TInfoChamp* ChampParent() const { return FChampParent; }
  TInfoChamp* ChampVisible() const { return FChampVisible; }

protected:
  TInfoChamp* FChampDeploiement = nullptr;
  TInfoChamp* FChampRef = nullptr;
  TInfoChamp* FChampParent = nullptr;
  TInfoChamp* FChampVisible = nullptr;
  TXiTableAffListeSelec_* FXi = nullptr;  // the typed companion creates and frees it
};

class TXiTableAffListeSelec_ : public TXiTableAffListe_
{
public:
  using TXiTableAffListe_::TXiTableAffListe_;

  bool CalculerVisibilite(std::uint32_t ANumero) override;
  bool CalculerVisibiliteArticle(std::uint32_t ANumero, const void* AContenu) override;
  std::int32_t ComparerPourTri(const void* AContenu1, const void* AContenu2) override;
  bool EstDeployable(std::uint32_t ANumero, const void* AContenu) override;
  void SurDeploiementArticle(std::uint32_t ANumero, const void* AContenu, bool ADeployer) override;
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;
  bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection) override;
  bool EstToutDeploye() override;
  void Vider() override;
  // The companion's visibility may depend on more than the ancestors.
  bool VisibiliteSelonAncetres() const override { return false; }

  // The companion is not owned.
  void AttacherTableAff(TTableAff_* ACompagnon);
  bool CalculerVisibiliteBase(std::uint32_t ANumero) { return TXiTableAffListe_::CalculerVisibiliteBase(ANumero); }
  bool EstDeployableBase(std::uint32_t ANumero, const void* AContenu)
  {
    return TXiTableAffListe_::EstDeployableBase(ANumero, AContenu);
  }
  bool EstToutDeployeBase() { return TXiTableAffListe_::EstToutDeployeBase(); }
  bool ToutDeployerBase(bool AValeur);
  // Set at each emptying; the selection list's content provider resets it.
  bool Videe() const { return FVidee; }
  void DefinirVidee(bool AValeur) { FVidee = AValeur; }

private:
  TTableAff_* FCompagnon = nullptr;
  bool FVidee = false;
};

template <class T>
class TXiTableAffListeSelec : public TXiTableAffListeSelec_
{
public:
  TXiTableAffListeSelec() : TXiTableAffListeSelec_(DescriptionArticle<T>()) {}
  using TCustomXi::Ajouter;
  using TCustomXi::Modifier;
  std::uint32_t Ajouter(const T& AContenu) { return Ajouter(static_cast<const void*>(&AContenu)); }
  bool Modifier(std::uint32_t ANumero, const T& AContenu) { return Modifier(ANumero, static_cast<const void*>(&AContenu)); }
  bool GetElement(std::uint32_t ANumero, T& AContenu) const
  {
    AContenu = T();
    return LireArticle(ANumero, &AContenu);
  }
  const T* Ligne(std::uint32_t ANumero) const { return static_cast<const T*>(Contenu(ANumero)); }
};

// The typed companion: a screen derives from it and overrides the typed rules.
template <class T>
class TTableAff : public TTableAff_
{
public:
  TTableAff(const std::string& AChampDeploiement, const std::vector<std::string>& AChampsRef,
            const std::string& AChampParente, const std::string& AChampVisibilite, const std::string& AChampTri)
      : FTable(std::make_unique<TXiTableAffListeSelec<T>>())
  {
    FTable->AttacherTableAff(this);
    FTable->DefinirVidee(false);
    InitialiserChamps(AChampDeploiement, AChampsRef, AChampParente, AChampVisibilite, FTable.get());
    FTable->DefinirChampsArbre(AChampParente, "", AChampDeploiement, AChampTri, AChampVisibilite);
  }
  TXiTableAffListeSelec<T>& Table() const { return *FTable; }

  virtual std::int32_t ComparerContenus(const T&, const T&) { return 0; }
  virtual bool CalculerVisibiliteContenu(const T&) { return true; }
  virtual bool EstDeployableContenu(std::uint32_t ANumero, const T& AContenu)
  {
    return FTable->EstDeployableBase(ANumero, &AContenu);
  }
  virtual void SurDeploiementContenu(std::uint32_t, const T&, bool) {}

  bool CalculerVisibilite(std::uint32_t ANumero) override { return FTable->CalculerVisibiliteBase(ANumero); }
  std::int32_t ComparerPourTriNonType(const void* A, const void* B) override
  {
    return ComparerContenus(*static_cast<const T*>(A), *static_cast<const T*>(B));
  }
  bool CalculerVisibiliteArticleNonType(const void* AContenu) override
  {
    return CalculerVisibiliteContenu(*static_cast<const T*>(AContenu));
  }
  bool GetInfosCumul(std::uint32_t, TypeInfoCumul&) override { return false; }
  bool EstDeployableNonType(std::uint32_t ANumero, const void* AContenu) override
  {
    return EstDeployableContenu(ANumero, *static_cast<const T*>(AContenu));
  }
  void SurDeploiementArticleNonType(std::uint32_t ANumero, const void* AContenu, bool ADeployer) override
  {
    SurDeploiementContenu(ANumero, *static_cast<const T*>(AContenu), ADeployer);
  }

private:
  std::unique_ptr<TXiTableAffListeSelec<T>> FTable;
};

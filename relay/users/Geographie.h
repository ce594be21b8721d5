// Countries, regions and towns of the user base: three independent lists that users
// point to, each with its unique name index (a country also with a unique nationality).
#pragma once

#include <cstdint>
#include <string>

#include "relay/users/NetXiBaseUtilisateurs.h"

// Also serves as the stored row through the TypeNetPaysBU alias, so a change of field here changes
// what the codec exchanges with the file as well as what the table holds.
struct TypePaysBU
{
  std::uint32_t Ident = 0;
  std::string Code;
  std::string Nom;
  // The constructor of TXiPaysBU_Base names this field and Nom as strings when it creates the
  // indexes; a renaming has to be made there too.
  std::string Nationalite;
};
KV_RECORD(TypePaysBU, KV_CHAMP(TypePaysBU, Ident), KV_CHAMP(TypePaysBU, Code), KV_CHAMP(TypePaysBU, Nom),
          KV_CHAMP(TypePaysBU, Nationalite))

struct TypeRegionBU
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TypeRegionBU, KV_CHAMP(TypeRegionBU, Ident), KV_CHAMP(TypeRegionBU, Nom))

struct TypeVilleBU
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TypeVilleBU, KV_CHAMP(TypeVilleBU, Ident), KV_CHAMP(TypeVilleBU, Nom))

// The stored rows are the rows themselves.
using TypeNetPaysBU = TypePaysBU;
using TypeNetRegionBU = TypeRegionBU;
using TypeNetVilleBU = TypeVilleBU;

// A country can be read in two ways: LirePaysBU returns false for an unknown number, while PaysBU
// throws. A caller whose number may be stale wants the first.
class TXiPaysBU_Base : public TXiClientServeur<TypePaysBU>
{
public:
  TXiPaysBU_Base();
  bool LirePaysBU(std::uint32_t ANumero, TypePaysBU& APays) const { return Lire(ANumero, APays); }
  TypePaysBU PaysBU(std::uint32_t ANumero) const;
  TIndexComparaison<TypePaysBU>& IndexNom() const { return *FIndexNom; }
  TIndexComparaison<TypePaysBU>& IndexNationalite() const { return *FIndexNationalite; }

private:
  // Both pointers are set once by the constructor from the references CreerIndex returns; this
  // class does not delete them.
  TIndexComparaison<TypePaysBU>* FIndexNom;
  TIndexComparaison<TypePaysBU>* FIndexNationalite;
};
// The concrete type under which the table is looked up: the codec factory asks BaseXi for
// TXiPaysBU, not for its _Base parent.
class TXiPaysBU : public TXiPaysBU_Base
{
};

// Follows the pattern of the countries with a single unique index, on Nom; a region row holds no
// link to a country.
class TXiRegionBU_Base : public TXiClientServeur<TypeRegionBU>
{
public:
  TXiRegionBU_Base();
  bool LireRegionBU(std::uint32_t ANumero, TypeRegionBU& ARegion) const { return Lire(ANumero, ARegion); }
  TypeRegionBU RegionBU(std::uint32_t ANumero) const;
  TIndexComparaison<TypeRegionBU>& IndexNom() const { return *FIndexNom; }

private:
  TIndexComparaison<TypeRegionBU>* FIndexNom;
};
class TXiRegionBU : public TXiRegionBU_Base
{
};

// A town row names neither its region nor its country, so two towns of the same name cannot both
// be stored, wherever they lie.
class TXiVilleBU_Base : public TXiClientServeur<TypeVilleBU>
{
public:
  TXiVilleBU_Base();
  bool LireVilleBU(std::uint32_t ANumero, TypeVilleBU& AVille) const { return Lire(ANumero, AVille); }
  TypeVilleBU VilleBU(std::uint32_t ANumero) const;
  TIndexComparaison<TypeVilleBU>& IndexNom() const { return *FIndexNom; }

private:
  TIndexComparaison<TypeVilleBU>* FIndexNom;
};
class TXiVilleBU : public TXiVilleBU_Base
{
};

// Both conversions are plain assignments that ignore their trailing integers; they would need
// field by field code if TypeNetPaysBU stopped being an alias of TypePaysBU.
class TNetPaysBU : public TNetXiBaseUtilisateursType<TypePaysBU, TypeNetPaysBU>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetPaysBU& ANet, TypePaysBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypePaysBU& AArticle, TypeNetPaysBU& ANet, std::int32_t, std::uint32_t) override;
};
class TNetRegionBU : public TNetXiBaseUtilisateursType<TypeRegionBU, TypeNetRegionBU>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetRegionBU& ANet, TypeRegionBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeRegionBU& AArticle, TypeNetRegionBU& ANet, std::int32_t, std::uint32_t) override;
};
class TNetVilleBU : public TNetXiBaseUtilisateursType<TypeVilleBU, TypeNetVilleBU>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetVilleBU& ANet, TypeVilleBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeVilleBU& AArticle, TypeNetVilleBU& ANet, std::int32_t, std::uint32_t) override;
};

// The three sections exist from stored version 6.0.0.0 on.
struct TInstanciateurPaysBU
{
  // ATailleMoyenne is cast to unsigned on the way to InstancierNetTable, so it must not be
  // negative: -1 would become 4294967295.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurRegionBU
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurVilleBU
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};

// Client-server tables shared by the tests: groups, members of a group (each may
// have a sponsor among the members), and links to a group or a member by Ident.
#pragma once

#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/XiCS.h"

namespace tcs
{
struct TGroupe
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TGroupe, KV_CHAMP(TGroupe, Ident), KV_CHAMP(TGroupe, Nom))

struct TMembre
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t Groupe = 0;   // number of a group, required
  std::uint32_t Parrain = 0;  // number of another member, optional
};
KV_RECORD(TMembre, KV_CHAMP(TMembre, Ident), KV_CHAMP(TMembre, Nom), KV_CHAMP(TMembre, Groupe), KV_CHAMP(TMembre, Parrain))

KV_ENUM(TypeGenreCible, std::uint8_t, GC_Groupe, GC_Membre, GC_Externe)

struct TLien
{
  std::uint32_t Ident = 0;
  TypeGenreCible Genre = GC_Groupe;
  std::uint32_t Cible = 0;  // Ident of a group or a member, by Genre
};
KV_RECORD(TLien, KV_CHAMP(TLien, Ident), KV_CHAMP(TLien, Genre), KV_CHAMP(TLien, Cible))

class TTableGroupes : public TXiClientServeur<TGroupe>
{
public:
  TIndexComparaison<TGroupe>& FParNom = CreerIndex(true, {"Nom"}, 0);
};

class TTableMembres : public TXiClientServeur<TMembre>
{
public:
  explicit TTableMembres(TTableGroupes& AGroupes) : FGroupes(AGroupes) {}
  void DeclarerReferencements(std::int32_t) override
  {
    AjouterReferencementsSimples("Groupe", &FGroupes, false);
    AjouterReferencementsSimples("Parrain", this, true);
  }
  TIndexComparaison<TMembre>& FParNom = CreerIndex(false, {"Nom"}, 0);

private:
  TTableGroupes& FGroupes;
};

class TTableLiens : public TXiClientServeur<TLien>
{
public:
  void DeclarerReferencements(std::int32_t) override
  {
    AjouterReferencementsParGenre(TypeInfo<TypeGenreCible>(), true, "Cible", "Genre", false);
  }
};

// One base: its tables registered, associated and asked for their references.
struct TBase
{
  TTableGroupes Groupes;
  TTableMembres Membres{Groupes};
  TTableLiens Liens;
  TAssocParGenreValeurEtTable Genres;

  TBase()
  {
    Genres.Associer(GC_Groupe, &Groupes);
    Genres.Associer(GC_Membre, &Membres);
    std::int32_t position = 0;
    for (TXiClientServeur_* t : Tables())
    {
      t->SetAssociationGenres(&Genres);
      t->DeclarerReferencements(position++);
    }
  }
  std::vector<TXiClientServeur_*> Tables() { return {&Groupes, &Membres, &Liens}; }
  void InitTrans()
  {
    for (TXiClientServeur_* t : Tables()) t->InitTrans();
  }
  void Commit()
  {
    for (TXiClientServeur_* t : Tables()) t->Commit();
  }
  void Rollback()
  {
    for (TXiClientServeur_* t : Tables()) t->Rollback();
  }
};

inline TGroupe G(std::string ANom)
{
  TGroupe g;
  g.Nom = std::move(ANom);
  return g;
}

inline TMembre M(std::string ANom, std::uint32_t AGroupe, std::uint32_t AParrain = 0)
{
  TMembre m;
  m.Nom = std::move(ANom);
  m.Groupe = AGroupe;
  m.Parrain = AParrain;
  return m;
}

inline TLien L(TypeGenreCible AGenre, std::uint32_t ACible)
{
  TLien l;
  l.Genre = AGenre;
  l.Cible = ACible;
  return l;
}

// Options changed by a test come back afterwards.
struct TOptionsSauvees
{
  TypeOptionsLibrairies Avant = OptionsLibrairies;
  ~TOptionsSauvees() { OptionsLibrairies = Avant; }
};

// A hook that refuses what it is told to.
class THookRefus : public THookXi
{
public:
  using THookXi::THookXi;
  bool FRefuseAjout = false;
  bool AutoriseAjout(std::uint32_t, const void*) override { return !FRefuseAjout; }
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}
};
// A base of tables holding the groups and their members.
class TBaseXiEcole : public TBaseXi
{
public:
  void CreerTables() override
  {
    auto groupes = std::make_unique<TTableGroupes>();
    Groupes = groupes.get();
    AjouterTable(std::move(groupes));
    auto membres = std::make_unique<TTableMembres>(*Groupes);
    Membres = membres.get();
    AjouterTable(std::move(membres));
  }
  TTableGroupes* Groupes = nullptr;
  TTableMembres* Membres = nullptr;
};

}  // namespace tcs

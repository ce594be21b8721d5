// The layout of one menu: named sectors in a tree, each with its actions placed at its
// start, after the others or at its end, and a line before the sectors that ask for one.
// The menu's items are built from it and rebuilt in place: an entry keeps its item
// between builds, so a rebuild inserts only the new entries' items and takes out the
// stale ones. Main thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/shell/interfaces/ListeActions.h"

class TKVMenuItem;

enum TypePositionDansSecteur : std::uint8_t
{
  auDebut,
  aLaSuite,
  aLaFin
};

class TStructureMenu
{
public:
  struct TypeSecteur
  {
    std::string libelle;
    std::int32_t pere = -1;
    bool separat = false;
  };
  struct TypeElement
  {
    std::string libelle;
    // Cleared when its menu frees it.
    QPointer<TKVMenuItem> item;
    TAction* action = nullptr;
    std::int32_t secteur = -1;
    TypePositionDansSecteur position = aLaFin;
  };

  TStructureMenu() = default;
  TStructureMenu(const TStructureMenu&) = delete;
  TStructureMenu& operator=(const TStructureMenu&) = delete;
  // Built items belong to their menus and stay.
  ~TStructureMenu() = default;
  // Frees the entries' items and the lines it made, those still alive (a menu left to
  // another structure).
  void LibererItems();

  // Each sector of ASecteurs, in order, becomes a child of AConteneur (registered first
  // as a root sector when unknown). A sector already known keeps its place; a root one
  // takes AConteneur as parent.
  void AjouterSecteurs(const std::string& AConteneur, const std::vector<std::string>& ASecteurs);
  // The entry's number, -1 when no sector bears the name. AAction is required.
  std::int32_t AjouterActionMenu(const std::string& AConteneur, TAction* AAction, TypePositionDansSecteur APosition);
  // Frees the items of the sector's entries and of the sectors below it and forgets them.
  void ViderContenu(const std::string& AConteneur);
  void SetSeparateur(const std::string& ASecteur, bool AAvecSeparateur);
  // Builds or refreshes ATopMenu's items from the sector and those inside it; an empty
  // or unknown name means every sector.
  void MettreAJourMenu(TKVMenuItem& ATopMenu, const std::string& ASecteur);

  const std::vector<TypeElement>& Elements() const { return FElements; }
  const std::vector<TypeSecteur>& Secteurs() const { return FSecteurs; }

private:
  std::int32_t Secteur(const std::string& ANom) const;
  std::int32_t EnregistrerSecteur(const std::string& AConteneur, const std::string& ANom);
  std::int32_t AjouterSecteur(const std::string& ANom, std::int32_t APere);
  bool EstDans(std::int32_t ASecteur, std::int32_t AConteneur) const;
  std::int32_t RangSecteur(std::int32_t ASecteur) const;
  void ViderSecteur(std::int32_t ASecteur);
  void ConstruireNiveau(TKVMenuItem& AMenu, std::int32_t ASecteur, std::size_t APlace);

  std::vector<TypeElement> FElements;
  std::vector<TypeSecteur> FSecteurs;
  // Sector names ignoring case, to their numbers.
  std::map<std::string, std::int32_t> FLibelles;
  std::vector<std::int32_t> FRangSects;
  std::vector<std::int32_t> FRangElems;
  std::vector<QPointer<TKVMenuItem>> FLignes;
};

// The action a built menu gets: on update it has each sub-item's action update, then
// the menu re-think its lines. It runs nothing.
class TAction_RethinkLines : public TAction
{
public:
  explicit TAction_RethinkLines(TKVMenuItem& AMenu);
  bool Update() override;

private:
  TKVMenuItem& FMenu;
};

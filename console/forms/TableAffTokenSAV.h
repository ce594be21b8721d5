// The temporary accesses granted to the maker's support staff, as the support access
// list shows them: one row per person, marked deleted here and revoked by the caller's
// manager. The display order shows the visible rows only, sorted on the table's current
// column in the direction of the list's first sort key. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/lists/XiTableAffListe.h"
#include "framework/core/TypeDateTime.h"

struct TypeTokenSAV
{
  // Rows only go from intact to supprime in the form; modifie is counted, never set.
  enum TypeStatut : std::uint8_t { intact, modifie, supprime };

  TypeStatut Statut = intact;
  bool Visible = true;       // shown: the display order keeps visible rows only
  std::int32_t ChampTri = 0;  // written by the table's sort
  std::uint32_t Numero = 0;
  std::string GenreRessource;  // kind of the person
  std::string Nom;
  std::string Prenom;
  TDateTime DateFinValidite = 0;
  std::int32_t NbUtilisations = 0;
};
KV_RECORD(TypeTokenSAV, KV_CHAMP(TypeTokenSAV, Visible), KV_CHAMP(TypeTokenSAV, ChampTri))

enum TypeColonneListe : std::uint8_t { colGenre, colNom, colPrenom, colValidite };

class TTableAffTokenSAV : public TXiTableAffListe<TypeTokenSAV>
{
public:
  TTableAffTokenSAV();

  TypeColonneListe ColonneTri() const { return FColonneTri; }
  void SetColonneTri(TypeColonneListe AColonne) { FColonneTri = AColonne; }
  // The rows' order again, by the current column and direction.
  void Trier();

  std::int32_t NbModifies() const { return FNbModifies; }
  void SetNbModifies(std::int32_t AValeur) { FNbModifies = AValeur; }
  std::int32_t NbSupprimes() const { return FNbSupprimes; }
  void SetNbSupprimes(std::int32_t AValeur) { FNbSupprimes = AValeur; }

  // By the current column (names and kinds without case in the user's locale, end
  // dates as numbers), times the direction of sort key 1.
  std::int32_t ComparerContenusPourTri(const TypeTokenSAV& A, const TypeTokenSAV& B) override;
  bool CalculerVisibiliteContenu(std::uint32_t, const TypeTokenSAV& AContenu) override { return AContenu.Visible; }

private:
  TypeColonneListe FColonneTri = colValidite;
  std::int32_t FNbModifies = 0;
  std::int32_t FNbSupprimes = 0;
};

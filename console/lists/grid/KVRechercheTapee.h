// The typed search of a list grid: the text typed so far, the range of rows it looks in,
// and the best row for it among the entries of the sort column (the search cache). The grid
// feeds it keys and the cache, and moves the selection to what it finds. The text is
// forgotten after 1000 ms plus 300 ms per character (up to five), or at any move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/lists/TypesListeKovalin.h"

class TRechercheTapee
{
public:
  enum TypeMethodeParseur : std::uint8_t {
    apValeur, apValeurPresque, apValeurTexte, apValeurTextePresque, apStartsWith, apOrd, apPire
  };
  struct TMatchParse
  {
    TypeMethodeParseur Methode = apPire;
    std::uint8_t Ponderation = 0;
    std::int32_t Index = -1;
    double Distance = 0.0;
    std::int32_t Profondeur = 0;
    bool Avant = false;
    TypeDrawCell TypeCell = dwDefault;
  };
  // 0 none, 1 the search cache, 2 the list's own parser.
  enum TypeMode : std::uint8_t { rtAucune = 0, rtCache = 1, rtParseur = 2 };

  const std::string& Texte() const { return FTexte; }
  // One typed character (UTF-16 unit) appended; Backspace's removal of the last one.
  void AjouterCaractere(char16_t ACaractere);
  void RetirerDernier();
  // The text and the last match forgotten; the mode back to none.
  void Vider();

  std::uint8_t Mode() const { return FMode; }
  void SetMode(std::uint8_t AMode) { FMode = AMode; }
  std::int32_t PlageDebut() const { return FPlageDebut; }
  std::int32_t PlageFin() const { return FPlageFin; }
  void SetPlage(std::int32_t ADebut, std::int32_t AFin)
  {
    FPlageDebut = ADebut;
    FPlageFin = AFin;
  }
  const TMatchParse& DerniereCorrespondance() const { return FDerniereCorrespondance; }
  void SetDerniereCorrespondance(const TMatchParse& AMatch) { FDerniereCorrespondance = AMatch; }
  // The text of the search's label: the typed text and, for the structure spy (AEspion), how
  // the row was found, the match's kind over the cache or "Code externe produit" from the
  // list's own parser.
  std::string TexteEtiquette(bool AEspion) const;
  // How long the text stays after its last key: longer for longer texts.
  std::int32_t Delai() const { return FDelai; }
  std::int32_t CalculerDelai();

  // The best row of ACache (indexed by row) in the range for the typed text, compared as
  // AGenre (the cache's kind); AChange when the cache was refilled since the last search.
  // AHauteur weighs the worst match (the grid's row count). False when the range starts
  // beyond the cache (nothing to compare).
  bool Chercher(std::vector<TypeInfosCell>& ACache, TypeDrawCell AGenre, bool AChange, std::int32_t AHauteur,
                TMatchParse& AMeilleur);

private:
  void AjouterCorrespondance(TypeMethodeParseur AMethode, std::uint8_t APonderation, std::int32_t AIndex,
                             double ADistance, std::int32_t AProfondeur, bool AAvant);
  bool ComparerTexteRecherche(std::int32_t AIndex, const std::string& ATexte, const std::string& ATape, bool APresque);

  std::string FTexte;
  std::uint8_t FMode = rtAucune;
  std::int32_t FPlageDebut = 0, FPlageFin = 0;
  TMatchParse FDerniereCorrespondance;
  std::vector<TMatchParse> FCorrespondances;
  std::vector<std::string> FTextesCache;  // the cache's texts and kinds, in its order
  std::vector<TypeDrawCell> FGenresCache;
  std::int32_t FDelai = 0;
  // The cache of the search under way (set for one Chercher): its kinds name the match's
  // cell, and not handing it to each compare keeps the per-row path as lean as it was.
  const std::vector<TypeInfosCell>* FCache = nullptr;
};

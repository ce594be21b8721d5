// The search in a list panel's displayed lines: a small panel at the top right of the
// list whose smart search edit is given one text per data row; the rows that do not
// match are hidden (height 0) until the search closes. The panel owns one and reaches
// it through Recherche(). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/ui/controls/KVSmartSearch.h"

class TKVCustomSkinListe;
class TKVCustomSkinPanel;
class TKVFlatBoutonImage;
class TObject;

class TRechercheListe
{
public:
  // The search edit: its reset button does not clear the search, and Escape is told.
  class TListeSmartSearch : public TKVSmartSearch
  {
  public:
    using TKVSmartSearch::TKVSmartSearch;
    void SetSurEchap(std::function<void()> AEvenement) { FSurEchap = std::move(AEvenement); }

  protected:
    void DoInfoZoneDown() override {}
    void keyPressEvent(QKeyEvent* AEvent) override;

  private:
    std::function<void()> FSurEchap;
  };
  // A data row's height kept while a search hides rows: Numero is the line number of
  // the data source, or the row index when rows do not map one to one to lines.
  struct TypeRowHeight
  {
    std::uint32_t Numero = 0;
    std::int32_t Height = 0;
  };

  explicit TRechercheListe(TKVCustomSkinListe& AListe) : FListe(AListe) {}
  TRechercheListe(const TRechercheListe&) = delete;
  TRechercheListe& operator=(const TRechercheListe&) = delete;

  bool RechercheVisible() const;
  void OuvrirRecherche();
  // False when there is nothing to search.
  bool PreparerRecherche();
  void PlacerRecherche();
  // The edit's results: the rows that did not match (and are not parents of a match)
  // are hidden; an empty text shows every row.
  void AppliquerResultatsRecherche(TObject* ASender, const std::string& ATexte, const TSearchResults& AResultats);
  void FermerRecherche(bool ARestaurerSelection);
  void RelancerRecherche();
  void RestaurerHauteurs(bool AAvecLigneCreation);
  // After an edition, a deletion request or a change of row count.
  void ActiverRelanceRecherche();
  // Created with the first search; child widgets of the list panel.
  TKVCustomSkinPanel* PanneauRecherche() const { return FPanneauRecherche; }
  TListeSmartSearch* EditRecherche() const { return FEditRecherche; }
  TKVFlatBoutonImage* BoutonRelanceRecherche() const { return FBoutonRelance; }
  // A re-sort during the search renumbers the kept heights.
  std::vector<TypeRowHeight>& HauteursSauvees() { return FHauteursSauvees; }
  const std::vector<std::uint32_t>& SelectionSauvee() const { return FSelectionSauvee; }
  // The data source's line numbers in display order (empty without source or index).
  std::vector<std::uint32_t> NumerosEnOrdreAffichage() const;

private:
  void CreerRecherche();
  TKVCustomSkinListe& FListe;
  TKVCustomSkinPanel* FPanneauRecherche = nullptr;  // child widgets: Qt frees them
  TKVFlatBoutonImage* FBoutonRelance = nullptr;
  TListeSmartSearch* FEditRecherche = nullptr;
  std::int32_t FLargeurMaxRecherche = 0;
  std::vector<TypeRowHeight> FHauteursSauvees;
  std::vector<std::uint32_t> FSelectionSauvee;
  std::int32_t FHauteurLigneCreation = -1;  // -1: not hidden by a search
};

// The layout of a list panel and the sizes screens ask for: where the grid, the fixed
// areas, the free zone and the two bars go, the free zone's text, and the column widths
// that fill the panel. The panel owns one and reaches it through Disposition(); its
// Disposer decides when a layout runs. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKVCustomSkinListe;
class TCanvas;

class TDispositionPanneau
{
public:
  explicit TDispositionPanneau(TKVCustomSkinListe& AListe) : FListe(AListe) {}
  TDispositionPanneau(const TDispositionPanneau&) = delete;
  TDispositionPanneau& operator=(const TDispositionPanneau&) = delete;

  // One layout pass: the grid, the bars and the free zone placed for the panel's size.
  void DisposerUneFois();
  bool AscenseurVerticalVisible() const;
  bool AscenseurHorizontalVisible() const;
  // The horizontal bar shows its scroll part, enabled.
  bool AscenseurHorizontalActif() const;

  // 0 while the free zone is empty or hidden.
  std::int32_t HauteurZoneLibre() const { return FHauteurZoneLibre; }
  void CalculerHauteurZoneLibre(std::int32_t ALargeur);
  // The free zone's text under the fixed bottom rows, from AY.
  void DessinerZoneLibre(TCanvas& ACanvas, std::int32_t AY);

  // Sizing queries: what the panel needs besides its columns or rows, in total, at least.
  std::int32_t GetLargeurHorsColonnes();
  std::int32_t GetHauteurHorsLignes();
  std::int32_t GetHauteurMinAscenseur();
  std::int32_t GetLargeurTotale();
  std::int32_t GetHauteurMinimale();
  std::int32_t GetHauteurTotale();
  std::int32_t GetHauteurPourNbLignes(std::int32_t N);
  std::int32_t GetLargeurPourRemplir(std::int32_t ANumero);
  std::int32_t GetLargeurPourRemplirParNom(const std::string& ANom);
  // The columns' natural widths (their content's); the panel's width that shows them all.
  std::int32_t CalculerLargeursNaturelles();
  // The columns share the panel's width in proportion to their natural widths, within
  // their bounds.
  void AjusterLargeursColonnes();
  // The natural-width cache is cleared when the row count changes.
  void ViderLargeursNaturelles() { FLargeursNaturelles.clear(); }
  // A grid x with the columns scrolled off at the left added.
  std::int32_t XAbsolu(std::int32_t X);

private:
  // The effective widths of the lines between columns and between rows.
  std::int32_t EpaisseurLignesVerticales() const;
  std::int32_t EpaisseurLignesHorizontales() const;

  TKVCustomSkinListe& FListe;
  std::int32_t FHauteurZoneLibre = 0;
  std::vector<std::int32_t> FLargeursNaturelles;
};

// The columns and sizes screens ask a list panel for: a column by name, by number (its
// creation number), by display position or by position in the column order (positions
// from 1), its width and visibility, and the grid's column widths and row heights by index,
// checked. It holds nothing: each answer is read from the panel's grid. The panel owns one
// and reaches it through Colonnes(); its names are the panel's. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class TKVCustomSkinListe;

class TColonnesPanneau
{
public:
  explicit TColonnesPanneau(TKVCustomSkinListe& AListe) : FListe(AListe) {}
  TColonnesPanneau(const TColonnesPanneau&) = delete;
  TColonnesPanneau& operator=(const TColonnesPanneau&) = delete;

  // Out-of-range indexes raise "Index de grille hors limites".
  std::int32_t GetColWidths(std::int32_t ACol) const;
  void SetColWidths(std::int32_t ACol, std::int32_t AWidth);
  std::int32_t GetRowHeights(std::int32_t ARow) const;
  void SetRowHeights(std::int32_t ARow, std::int32_t AHeight);
  // Positions from 1; -1 outside or for an unknown name or number.
  std::int32_t GetNumeroColonneAPosition(std::int32_t APos) const;
  std::int32_t GetNumeroColonneAPositionOrdonnee(std::int32_t APos) const;
  std::int32_t GetPositionColonne(const std::string& ANom) const;
  void SetPositionColonne(const std::string& ANom, std::int32_t APos);
  std::int32_t GetPositionParNumero(std::int32_t ANumero) const;
  std::int32_t GetPositionOrdonneeParNumero(std::int32_t ANumero) const;
  std::int32_t GetLargeurParNumero(std::int32_t ANumero) const;
  void SetLargeurParNumero(std::int32_t ANumero, std::int32_t AWidth);
  // 0 for an unknown name; setting it changes nothing.
  std::int32_t GetLargeurColonne(const std::string& ANom) const;
  void SetLargeurColonne(const std::string& ANom, std::int32_t AWidth);
  // Empty for an unknown number or a position outside.
  std::string GetNomColonne(std::int32_t ANumero) const;
  std::string GetNomColonneAPosition(std::int32_t APos) const;
  bool ColonneAffichee(const std::string& ANom) const;
  void SetColonneVisible(const std::string& ANom, bool AVisible);
  // The level column and its line when the grid has one, else 0.
  std::int32_t GetLargeurColonneNiveau() const;

private:
  TKVCustomSkinListe& FListe;
};

// The sorting of a list panel's rows on up to two keys: each key is a sort cursor (a
// column and a direction, drawn as an arrow in the column's title); a new key goes to the
// data source while the row heights, the selection and a running search are kept, and
// the screen hears it through the panel's SurTrierColonnes. With two keys a title click,
// or a press on a cursor's arrow, opens the sort menu. The panel owns one and reaches it
// through Tri(). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/gui/Graphiques.h"

class TKVCustomSkinListe;
class TCurseurTri;
class TKVListeImages;
class TKVMenuItem;
class TKVPopupMenu;

class TTriListe
{
public:
  explicit TTriListe(TKVCustomSkinListe& AListe);
  ~TTriListe();
  TTriListe(const TTriListe&) = delete;
  TTriListe& operator=(const TTriListe&) = delete;

  std::int32_t NombreTris() const { return FNombreTris; }
  // Clamped to 0..2; the cursors of the keys are created (never freed here); the sort
  // menu is built again in every case.
  void SetNombreTris(std::int32_t AValeur);
  // The cursor of sort key 1 or 2, created on first call; nullptr for another key.
  TCurseurTri* GetCurseurTri(std::int32_t AIdxTri);
  // The name of key 1's or 2's column; empty when the cursor does not exist.
  std::string GetColonneTri(std::int32_t AIndex) const;
  // The key's cursor (created when missing) takes the named column.
  void SetColonneTri(std::int32_t AIndex, const std::string& ANom);
  // Each key's cursor takes its own column again (after the columns changed).
  void RafraichirCurseursTri();
  // The cursor takes the column and the direction; then the rows are sorted again.
  void AppliquerTri(TCurseurTri& ACurseur, std::int32_t ANumeroColonne, std::int8_t ASens);
  // SurAutoriserTri's answer for a column name; granted when unassigned.
  bool DemanderAutorisationTri(std::int32_t AX, std::int32_t AY, const std::string& ANom);

  // A title clicked (the grid asked SurAutoriserTri): one key sorts on that column, or
  // reverses with a data source; two keys open the sort menu at the click (grid point).
  void CliquerTitreTri(const std::string& ANomColonne, std::int32_t X, std::int32_t Y);
  // The cursor whose arrow was last drawn under a panel point; nullptr when none.
  TCurseurTri* CurseurTriEn(TPoint APoint) const;
  // A press on a cursor's arrow (two keys): the sort menu opens at once on the cursor's
  // column. True when it opened; the press is then spent.
  bool OuvrirMenuTriDepuisFleche(TPoint APoint);
  // A press on the panel's own surface (a single left press may open the sort menu from
  // an arrow): true when it opened the menu; the release that follows it then sorts
  // nothing (RelachementApresMenu).
  bool PresserFleche(TPoint APoint, bool AClicSimpleGauche);
  bool RelachementApresMenu() { return std::exchange(FRelachementApresMenu, false); }

  // Two keys: "Tri %d croissant" / "Tri %d décroissant" of each key (with a data
  // source), else "Tri %d" of each; arrows drawn black for key 1, white for key 2.
  void ConstruireMenuTri();
  void ClicItemTri(TKVMenuItem* AItem);
  // nullptr until the first build with two keys; a child of the panel.
  TKVPopupMenu* MenuTri() const { return FMenuTri; }
  // The column the sort menu was opened on.
  std::int32_t ColonneMenuTri() const { return FColonneMenuTri; }
  void SetColonneMenuTri(std::int32_t ANumero) { FColonneMenuTri = ANumero; }

private:
  TKVCustomSkinListe& FListe;
  std::int32_t FNombreTris = 0;
  std::array<std::unique_ptr<TCurseurTri>, 2> FCurseursTri;
  TKVPopupMenu* FMenuTri = nullptr;  // a child of the panel: Qt frees it
  std::unique_ptr<TKVListeImages> FImagesMenuTri;
  std::int32_t FColonneMenuTri = 0;
  bool FRelachementApresMenu = false;
};

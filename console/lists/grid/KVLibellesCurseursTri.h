// Two small sub-objects of the skinned list: a caption of its horizontal bar
// (TInfosLibelle, over one of the bar's two labels) and a sort key (TCurseurTri: its key
// number, the column it sorts on and the direction). A key given a column it may not take
// moves to the nearest acceptable one on its left, else on its right, or stays.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "framework/core/Classe.h"

class TKVCustomSkinListe;

class TInfosLibelle : public TObject
{
  KV_CLASSE(TInfosLibelle, TObject)
  // The list's caption over a label of its horizontal bar (borrowed: the bar owns it).
  TInfosLibelle(TKVCustomSkinListe* AListe, TKVLabel* ALabel);

  TKVLabel* Label() const { return FLabel; }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment AValeur);
  // Writing lays the horizontal bar out again.
  std::string Caption() const;
  void SetCaption(const std::string& AValeur);
  // Writing lets the horizontal bar decide its visibility again.
  bool Visible() const;
  void SetVisible(bool AValeur);
  // The list writes the caption itself.
  bool Automatique() const { return FAutomatique; }
  void SetAutomatique(bool AValeur) { FAutomatique = AValeur; }
  // The bar always sizes a caption to its text: writing only lays the bar out again.
  bool Autosize() const { return FAutosize; }
  void SetAutosize(bool AValeur);
  std::string Hint() const;
  // Turns the label's hint on.
  void SetHint(const std::string& AValeur);
  // clNone: none forced. A new value makes the list refresh both captions.
  TColor CustomColor() const { return FCustomColor; }
  void SetCustomColor(TColor AValeur);
  TColor CustomFontColor() const { return FCustomFontColor; }
  void SetFontColor(TColor AValeur);

private:
  void LayoutBarre();
  TKVCustomSkinListe* FSkinListe;
  TKVLabel* FLabel;
  bool FAutomatique = true;
  bool FAutosize = true;
  TColor FCustomColor = clNone;
  TColor FCustomFontColor = clNone;
};

class TCurseurTri : public TObject
{
  KV_CLASSE(TCurseurTri, TObject)
  TCurseurTri() = default;
  // Binds the cursor to sort key AIdxTri (1 or 2) of the list.
  void Init(std::int32_t AIdxTri, TKVCustomSkinListe* AListe);

  std::int32_t NumeroTri() const { return FNumeroTri; }
  // Column numbers are the columns' creation numbers.
  std::int32_t NumeroColonne() const { return FNumeroColonne; }
  // A column the cursor may not take is replaced by the nearest acceptable one on its
  // left in the column order, else on its right; the list then sorts again. Out of range,
  // or with no acceptable column, the cursor stays where it is.
  void SetNumeroColonne(std::int32_t AValeur);
  // Empty when no column bears the number.
  std::string GetNomColonne() const;
  // A name no column bears changes nothing.
  void SetNomColonne(const std::string& ANom);
  // Refused when it is the other key's column; accepted when bound to a fixed right
  // column or displayed.
  bool ColonneAcceptable(std::int32_t ACandidat, std::int32_t AAutre) const;

  // 1 ascending, -1 descending.
  std::int8_t SensTri() const { return FSensTri; }
  void SetSensTri(std::int8_t AValeur) { FSensTri = AValeur < 0 ? -1 : 1; }
  // The list's title handling while the user drags or reverses the cursor.
  bool InversionPopup() const { return FInversionPopup; }
  void SetInversionPopup(bool AValeur) { FInversionPopup = AValeur; }
  bool Dragging() const { return FDragging; }
  void SetDragging(bool AValeur) { FDragging = AValeur; }
  // Where the list last drew the cursor's arrow and text in the title row.
  const TRect& ArrowRect() const { return FArrowRect; }
  void SetArrowRect(const TRect& AValeur) { FArrowRect = AValeur; }
  const TRect& TextRect() const { return FTextRect; }
  void SetTextRect(const TRect& AValeur) { FTextRect = AValeur; }
  // The column set by the list itself (no search, no sort).
  void AffecterColonne(std::int32_t ANumero) { FNumeroColonne = ANumero; }

private:
  TKVCustomSkinListe* FKVSkinListe = nullptr;
  std::int32_t FNumeroTri = 0;
  std::int32_t FNumeroColonne = 0;
  bool FInversionPopup = false;
  bool FDragging = false;
  TRect FArrowRect{};
  TRect FTextRect{};
  std::int8_t FSensTri = 1;
};

// The skinnable delegate that skinnable controls own and to which they hand every
// ISkinnable operation, and the two walks of the control tree: down to give skin data,
// up to find it.
#pragma once

#include "console/ui/skin/I_Skinnable.h"

class TKVControle;

class TKVCustomSkinnable
{
public:
  // AControle owns the delegate.
  explicit TKVCustomSkinnable(TKVControle* AControle) : FControl(AControle) {}
  TKVCustomSkinnable(const TKVCustomSkinnable&) = delete;
  TKVCustomSkinnable& operator=(const TKVCustomSkinnable&) = delete;

  TKVSkinData* GetKVSkinData() const { return FKVSkinData; }
  // The same data again does nothing; a change goes down the tree, then the event
  // fires (never for nil).
  void SetKVSkinData(TKVSkinData* ASkinData);
  // Designing, or holding skin data.
  bool IsInitialized() const;
  // Takes the skin data of the nearest initialised skinnable parent; false when none.
  bool Init();
  void InitSiNecessaire();
  TEventInitSkinData GetOnInitialiseSkinData() const { return FOnInitialiseSkinData; }
  void SetOnInitialiseSkinData(TEventInitSkinData AEvent) { FOnInitialiseSkinData = std::move(AEvent); }
  bool GetUseSkinFont() const { return FUseSkinFont; }
  void SetUseSkinFont(bool AValeur) { FUseSkinFont = AValeur; }
  // True: nil goes down to the children too; false: only this reference is forgotten.
  void ResetSkinData(bool ATraiteControleFils);

private:
  TKVSkinData* FKVSkinData = nullptr;  // the skin manager owns it
  TEventInitSkinData FOnInitialiseSkinData;
  bool FUseSkinFont = true;
  TKVControle* FControl;
};

// Nil-safe: a nil delegate is not initialised.
bool EstInitialise(const TKVCustomSkinnable* ASkinnable);

class TOutilSkinnable
{
public:
  TOutilSkinnable() = delete;
  static bool ChercherSkinDataParent(TKVControle* AControle, TKVSkinData*& ASkinData);
  static void PropagerSkinData(TKVControle* AControle, TKVSkinData* ASkinData);
};

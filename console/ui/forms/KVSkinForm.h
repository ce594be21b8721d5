// The skinned form: takes the skin data of its number from the skin service at
// construction and hands it to the skinnable controls on it, through its own
// skinnable delegate.
#pragma once

#include <memory>

#include "console/ui/forms/KVForm.h"
#include "console/ui/skin/I_Skinnable.h"

class TKVCustomSkinnable;

class TKVSkinForm : public TKVCustomForm, public virtual ISkinnable
{
  KV_CLASSE(TKVSkinForm, TKVCustomForm)
  KV_INTERFACES(ISkinnable)
  // The skin data of number ANumeroSkin when the skin service is registered (the main
  // window takes 0, which the application gives it; the other forms 1).
  explicit TKVSkinForm(QObject* AOwner = nullptr, std::int32_t ANumeroSkin = 1);
  // For forms built in code: the caption set, then the skin data.
  TKVSkinForm(QObject* AOwner, const std::string& ACaption, std::int32_t ANumeroSkin);
  ~TKVSkinForm() override;

  TKVCustomSkinnable* KVSkinInformations() const { return FSkinnable.get(); }

  // ISkinnable
  TKVSkinData* GetKVSkinData() override;
  void SetKVSkinData(TKVSkinData* ASkinData) override;
  bool IsInitialized() override;
  TEventInitSkinData GetOnInitialiseSkinData() override;
  void SetOnInitialiseSkinData(TEventInitSkinData AEventInitSkinData) override;
  bool GetUseSkinFont() override;
  void SetUseSkinFont(bool AUseSkinFont) override;
  void ResetSkinData(bool ATraiteControleFils) override;

private:
  void PrendreSkin(std::int32_t ANumeroSkin);

  std::unique_ptr<TKVCustomSkinnable> FSkinnable;
};

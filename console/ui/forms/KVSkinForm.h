// The skinned form: takes the skin data of its number from the skin service at
// construction and hands it to the skinnable controls on it, through the skinnable
// delegate its delegation base owns.
#pragma once

#include "console/ui/forms/KVForm.h"
#include "console/ui/skin/KVSkinnableDelegation.h"

class TKVSkinForm : public TKVCustomForm, public TDelegationSkinnable
{
  KV_CLASSE(TKVSkinForm, TKVCustomForm)
  KV_INTERFACES(ISkinnable)
  // The skin data of number ANumeroSkin when the skin service is registered (the main
  // window takes 0, which the application gives it; the other forms 1).
  explicit TKVSkinForm(QObject* AOwner = nullptr, std::int32_t ANumeroSkin = 1);
  // For forms built in code: the caption set, then the skin data.
  TKVSkinForm(QObject* AOwner, const std::string& ACaption, std::int32_t ANumeroSkin);
  ~TKVSkinForm() override;

private:
  void PrendreSkin(std::int32_t ANumeroSkin);
};

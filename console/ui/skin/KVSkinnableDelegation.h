// The skinnable containers' one way of being skinnable: every ISkinnable operation is
// handed to the skinnable delegate this base owns for the control.
#pragma once

#include <memory>

#include "console/ui/skin/I_Skinnable.h"

class TKVControle;
class TKVCustomSkinnable;

class TDelegationSkinnable : public virtual ISkinnable
{
public:
  TDelegationSkinnable(const TDelegationSkinnable&) = delete;
  TDelegationSkinnable& operator=(const TDelegationSkinnable&) = delete;

  TKVSkinData* GetKVSkinData() override;
  void SetKVSkinData(TKVSkinData* ASkinData) override;
  bool IsInitialized() override;
  TEventInitSkinData GetOnInitialiseSkinData() override;
  void SetOnInitialiseSkinData(TEventInitSkinData AEvent) override;
  bool GetUseSkinFont() override;
  void SetUseSkinFont(bool AValeur) override;
  void ResetSkinData(bool ATraiteControleFils) override;
  TKVCustomSkinnable* KVSkinInformations() const { return FSkinnable.get(); }

protected:
  // AControle: the control itself, whose skinnable children receive its skin data.
  explicit TDelegationSkinnable(TKVControle* AControle);
  ~TDelegationSkinnable();

private:
  std::unique_ptr<TKVCustomSkinnable> FSkinnable;
};

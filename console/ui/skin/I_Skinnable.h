// A control that can wear a skin: it receives skin data, or takes it from the nearest
// skinnable parent when it is placed, and hands it down to the skinnable controls below.
#pragma once

#include <functional>

#include "framework/core/Interfaces.h"

class TKVSkinData;

using TEventInitSkinData = std::function<void(TKVSkinData* AKVSkinData)>;

class ISkinnable : public virtual IInterface
{
public:
  KV_INTERFACE("{ADFAF31E-B697-40A4-917B-A68180A263C9}")
  virtual TKVSkinData* GetKVSkinData() = 0;
  virtual void SetKVSkinData(TKVSkinData* ASkinData) = 0;
  virtual bool IsInitialized() = 0;
  virtual TEventInitSkinData GetOnInitialiseSkinData() = 0;
  virtual void SetOnInitialiseSkinData(TEventInitSkinData AEventInitSkinData) = 0;
  virtual bool GetUseSkinFont() = 0;
  virtual void SetUseSkinFont(bool AUseSkinFont) = 0;
  virtual void ResetSkinData(bool ATraiteControleFils) = 0;

protected:
  ~ISkinnable() = default;
};

// Every ISkinnable operation of a control handed to the skinnable delegate it owns
// (a std::unique_ptr<TKVCustomSkinnable> member), written once for the containers.
#pragma once

#include "console/ui/skin/KVSkinnable.h"

#define KV_SKINNABLE_PAR_DELEGATION(MEMBRE)                                                         \
  TKVSkinData* GetKVSkinData() override { return MEMBRE->GetKVSkinData(); }                       \
  void SetKVSkinData(TKVSkinData* ASkinData) override { MEMBRE->SetKVSkinData(ASkinData); }       \
  bool IsInitialized() override { return MEMBRE->IsInitialized(); }                               \
  TEventInitSkinData GetOnInitialiseSkinData() override { return MEMBRE->GetOnInitialiseSkinData(); } \
  void SetOnInitialiseSkinData(TEventInitSkinData AEvent) override                                \
  {                                                                                               \
    MEMBRE->SetOnInitialiseSkinData(std::move(AEvent));                                           \
  }                                                                                               \
  bool GetUseSkinFont() override { return MEMBRE->GetUseSkinFont(); }                             \
  void SetUseSkinFont(bool AValeur) override { MEMBRE->SetUseSkinFont(AValeur); }                 \
  void ResetSkinData(bool ATraiteControleFils) override { MEMBRE->ResetSkinData(ATraiteControleFils); } \
  TKVCustomSkinnable* KVSkinInformations() const { return MEMBRE.get(); }

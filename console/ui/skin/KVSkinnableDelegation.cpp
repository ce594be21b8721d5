/*
 * Forwards each ISkinnable operation to the one TKVCustomSkinnable created in the constructor,
 * which holds all the state. The delegate exists for the whole life of the object, so the calls
 * need no nil test.
 */
#include "console/ui/skin/KVSkinnableDelegation.h"

#include "console/ui/skin/KVSkinnable.h"

TDelegationSkinnable::TDelegationSkinnable(TKVControle* AControle)
    : FSkinnable(std::make_unique<TKVCustomSkinnable>(AControle))
{
}

// Defined here rather than in the header because unique_ptr needs the complete delegate type to
// delete it.
TDelegationSkinnable::~TDelegationSkinnable() = default;

TKVSkinData* TDelegationSkinnable::GetKVSkinData() { return FSkinnable->GetKVSkinData(); }
void TDelegationSkinnable::SetKVSkinData(TKVSkinData* ASkinData) { FSkinnable->SetKVSkinData(ASkinData); }
bool TDelegationSkinnable::IsInitialized() { return FSkinnable->IsInitialized(); }
TEventInitSkinData TDelegationSkinnable::GetOnInitialiseSkinData() { return FSkinnable->GetOnInitialiseSkinData(); }
void TDelegationSkinnable::SetOnInitialiseSkinData(TEventInitSkinData AEvent)
{
  FSkinnable->SetOnInitialiseSkinData(std::move(AEvent));
}
bool TDelegationSkinnable::GetUseSkinFont() { return FSkinnable->GetUseSkinFont(); }
void TDelegationSkinnable::SetUseSkinFont(bool AValeur) { FSkinnable->SetUseSkinFont(AValeur); }
void TDelegationSkinnable::ResetSkinData(bool ATraiteControleFils) { FSkinnable->ResetSkinData(ATraiteControleFils); }

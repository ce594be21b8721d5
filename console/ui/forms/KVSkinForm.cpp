#include "console/ui/forms/KVSkinForm.h"

#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/KVSkinnable.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TKVSkinForm)

TKVSkinForm::TKVSkinForm(QObject* AOwner, std::int32_t ANumeroSkin)
    : TKVCustomForm(AOwner), FSkinnable(std::make_unique<TKVCustomSkinnable>(this))
{
  PrendreSkin(ANumeroSkin);
}

TKVSkinForm::TKVSkinForm(QObject* AOwner, const std::string& ACaption, std::int32_t ANumeroSkin)
    : TKVCustomForm(AOwner), FSkinnable(std::make_unique<TKVCustomSkinnable>(this))
{
  SetCaption(ACaption);
  PrendreSkin(ANumeroSkin);
}

TKVSkinForm::~TKVSkinForm() { CommencerDestruction(); }

void TKVSkinForm::PrendreSkin(std::int32_t ANumeroSkin)
{
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) FSkinnable->SetKVSkinData(skin->GetSkinData(ANumeroSkin));
}

TKVSkinData* TKVSkinForm::GetKVSkinData() { return FSkinnable->GetKVSkinData(); }
void TKVSkinForm::SetKVSkinData(TKVSkinData* ASkinData) { FSkinnable->SetKVSkinData(ASkinData); }
bool TKVSkinForm::IsInitialized() { return FSkinnable->IsInitialized(); }
TEventInitSkinData TKVSkinForm::GetOnInitialiseSkinData() { return FSkinnable->GetOnInitialiseSkinData(); }
void TKVSkinForm::SetOnInitialiseSkinData(TEventInitSkinData AEvent) { FSkinnable->SetOnInitialiseSkinData(std::move(AEvent)); }
bool TKVSkinForm::GetUseSkinFont() { return FSkinnable->GetUseSkinFont(); }
void TKVSkinForm::SetUseSkinFont(bool AValeur) { FSkinnable->SetUseSkinFont(AValeur); }
void TKVSkinForm::ResetSkinData(bool ATraiteControleFils) { FSkinnable->ResetSkinData(ATraiteControleFils); }

/*
 * Gives a form its numbered skin data during construction, through the skin service looked up at
 * that moment.
 */
#include "console/ui/forms/KVSkinForm.h"

#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/KVSkinnable.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TKVSkinForm)

TKVSkinForm::TKVSkinForm(QObject* AOwner, std::int32_t ANumeroSkin)
    : TKVCustomForm(AOwner), TDelegationSkinnable(this)
{
  PrendreSkin(ANumeroSkin);
}

TKVSkinForm::TKVSkinForm(QObject* AOwner, const std::string& ACaption, std::int32_t ANumeroSkin)
    : TKVCustomForm(AOwner), TDelegationSkinnable(this)
{
  SetCaption(ACaption);
  PrendreSkin(ANumeroSkin);
}

TKVSkinForm::~TKVSkinForm() { CommencerDestruction(); }

void TKVSkinForm::PrendreSkin(std::int32_t ANumeroSkin)
{
  TRef<IGestionSkin> skin;
  // With no service registered, the condition fails quietly and the form keeps the skin state its
  // base classes gave it.
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) KVSkinInformations()->SetKVSkinData(skin->GetSkinData(ANumeroSkin));
}

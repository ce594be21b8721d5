/*
 * Moves a skin data pointer through the widget tree: setting it stores it and pushes it down to
 * skinnable children, while Init climbs to the nearest initialised parent to fetch it.
 */
#include "console/ui/skin/KVSkinnable.h"

#include <QWidget>

#include "console/ui/controls/KVControle.h"

namespace
{
// Down the widget tree: skinnable controls take the data and carry on below
// themselves; anything else (plain containers) is walked through.
void PropagerSousWidget(QWidget* AWidget, TKVSkinData* ASkinData)
{
  // A copy of the list, so a setter called below may change the widget's children without
  // disturbing this loop.
  const QObjectList enfants = AWidget->children();
  for (QObject* o : enfants)
  {
    auto* enfant = qobject_cast<QWidget*>(o);
    // Children that are not widgets, such as layouts, are skipped.
    if (!enfant) continue;
    TKVControle* controle = TKVControle::De(enfant);
    if (controle && !controle->EnEtat(csDestroying))
      if (TRef<ISkinnable> s = Supports<ISkinnable>(controle))
      {
        s->SetKVSkinData(ASkinData);
        continue;
      }
    PropagerSousWidget(enfant, ASkinData);
  }
}
}  // namespace

void TKVCustomSkinnable::SetKVSkinData(TKVSkinData* ASkinData)
{
  // Also ends the descent at a control that already holds this data.
  if (ASkinData == FKVSkinData) return;
  // Stored before the descent, so a child that looks upwards meanwhile finds the new data.
  FKVSkinData = ASkinData;
  TOutilSkinnable::PropagerSkinData(FControl, ASkinData);
  if (ASkinData && FOnInitialiseSkinData) FOnInitialiseSkinData(ASkinData);
}

bool TKVCustomSkinnable::IsInitialized() const
{
  return (FControl && FControl->EnEtat(csDesigning)) || FKVSkinData != nullptr;
}

bool EstInitialise(const TKVCustomSkinnable* ASkinnable) { return ASkinnable && ASkinnable->IsInitialized(); }

bool TKVCustomSkinnable::Init()
{
  TKVSkinData* donnees = nullptr;
  // On failure the current data is left as it was.
  if (!TOutilSkinnable::ChercherSkinDataParent(FControl, donnees)) return false;
  SetKVSkinData(donnees);
  return true;
}

void TKVCustomSkinnable::InitSiNecessaire()
{
  if (!IsInitialized()) Init();
}

void TKVCustomSkinnable::ResetSkinData(bool ATraiteControleFils)
{
  if (ATraiteControleFils)
    SetKVSkinData(nullptr);
  else
    FKVSkinData = nullptr;
}

bool TOutilSkinnable::ChercherSkinDataParent(TKVControle* AControle, TKVSkinData*& ASkinData)
{
  ASkinData = nullptr;
  if (!AControle) return false;
  for (QWidget* parent = AControle->Widget()->parentWidget(); parent; parent = parent->parentWidget())
  {
    TKVControle* controle = TKVControle::De(parent);
    if (!controle) continue;
    TRef<ISkinnable> s = Supports<ISkinnable>(controle);
    if (s && s->IsInitialized())
    {
      // May be nil with a true result, since a parent being designed counts as initialised without
      // data.
      ASkinData = s->GetKVSkinData();
      return true;
    }
  }
  return false;
}

void TOutilSkinnable::PropagerSkinData(TKVControle* AControle, TKVSkinData* ASkinData)
{
  if (!AControle) return;
  PropagerSousWidget(AControle->Widget(), ASkinData);
}

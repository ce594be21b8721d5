#include "console/shell/interfaces/ListeActions.h"

bool TAction::Update()
{
  if (!FOnUpdate) return false;
  FOnUpdate(this);
  return true;
}

bool TAction::Execute()
{
  if (!FEnabled || !FOnExecute) return false;
  FOnExecute(this);
  return true;
}

TAction* TActionList::Add(std::unique_ptr<TAction> AAction)
{
  FActions.push_back(std::move(AAction));
  return FActions.back().get();
}

void TActionList::UpdateActions()
{
  for (const auto& a : FActions) a->Update();
}

#include "console/ui/panels/KVTransmetteurActivation.h"

#include <algorithm>

#include <QWidget>

#include "console/ui/controls/KVControle.h"

void TKVTransmetteurActivation::MAJActivationDesDescandants(bool AActivation)
{
  TransmettreActivation(FParent, AActivation);
  if (AActivation && FSurActivation) FSurActivation(TKVControle::De(FParent));
}

void TKVTransmetteurActivation::TransmettreActivation(QWidget* AConteneur, bool AActivation,
                                                      std::initializer_list<const QWidget*> AIgnores)
{
  if (!AConteneur) return;
  for (QWidget* enfant : AConteneur->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
  {
    if (enfant->isWindow()) continue;
    if (std::find(AIgnores.begin(), AIgnores.end(), enfant) != AIgnores.end()) continue;
    // Qt disables a child with its parent on its own; the state asked is set explicitly
    // so that it stays when the parent is enabled again.
    enfant->setEnabled(AActivation);
    if (!dynamic_cast<ITransmetteurActivable*>(enfant)) TransmettreActivation(enfant, AActivation);
  }
}

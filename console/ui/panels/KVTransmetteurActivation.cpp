#include "console/ui/panels/KVTransmetteurActivation.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "console/ui/controls/KVControle.h"

void TKVTransmetteurActivation::MAJActivationDesDescandants(bool AActivation)
{
  TransmettreActivation(FParent, AActivation);
  if (AActivation && FSurActivation) FSurActivation(TKVControle::De(FParent));
}

void TKVTransmetteurActivation::ChangementActivation(bool AGestion)
{
  // Qt sends EnabledChange also when an ancestor's state reaches the container; only its own
  // setEnabled moves WA_ForceDisabled. An ancestor's state leaves what screens set below alone.
  const bool desactive = FParent->testAttribute(Qt::WA_ForceDisabled);
  if (desactive == FDesactiveEnPropre) return;
  FDesactiveEnPropre = desactive;
  if (AGestion) MAJActivationDesDescandants(!desactive);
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
    if (!dynamic_cast<ITransmetteurActivable*>(enfant))
      TransmettreActivation(enfant, AActivation);
    else
    {
      // Qt tells no change to a child its parent already disabled; its own handling is
      // asked all the same (it acts only when its own state moved).
      QEvent changement(QEvent::EnabledChange);
      QCoreApplication::sendEvent(enfant, &changement);
    }
  }
}

/*
 * Wraps a closure in a child object of the owner and returns a handler that checks it still
 * exists.
 */
#include "console/ui/panels/KVForwardEvent.h"

#include <QPointer>

TNotifyEvent ForwardNotifyEvent(QObject* AProprietaire, std::function<void(TObject*)> AFermeture)
{
  QPointer<TForwardNotifyEvent> relais = new TForwardNotifyEvent(AProprietaire, std::move(AFermeture));
  return [relais](TObject* ASender) {
    if (relais) relais->Notifier(ASender);
  };
}

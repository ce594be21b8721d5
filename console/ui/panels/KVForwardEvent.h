// A closure made into an event handler whose life is tied to an owner widget.
#pragma once

#include <functional>

#include <QObject>

#include "console/ui/controls/KVEvenements.h"

// Child of the owner: freed with it.
class TForwardNotifyEvent : public QObject
{
public:
  TForwardNotifyEvent(QObject* AProprietaire, std::function<void(TObject*)> AFermeture)
      : QObject(AProprietaire), FFermeture(std::move(AFermeture))
  {
  }
  void Notifier(TObject* ASender) const { FFermeture(ASender); }

private:
  std::function<void(TObject*)> FFermeture;
};

// The handler holds the forwarder weakly: once the owner is gone, calling it does nothing.
TNotifyEvent ForwardNotifyEvent(QObject* AProprietaire, std::function<void(TObject*)> AFermeture);

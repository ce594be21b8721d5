// The workstation's SMTP settings in the user's registry, key "\Software\Kovalin\Parametres
// SMTP" (typed values: strings, 32-bit integers, binary enciphered credentials). While
// that key is missing or unreadable, the settings of a mail client are proposed instead:
// Outlook Express's default account, the first account of the messaging profiles, the
// first Windows Mail account file, then the sending account of Thunderbird's default
// profile or of Evolution (ComptesClientsMessagerie). Imported settings are never confirmed. Reads never
// raise (the defaults are the last resort); writes raise ERegistre. GUI thread only.
#pragma once

#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/mail/I_StrategiesParametresSMTP.h"

inline constexpr const char* CleRegistreParametresSMTP = "\\Software\\Kovalin\\Parametres SMTP";

class TStrategieConfigSmtpRegistre : public TObjetInterfacable, public virtual IStrategieConfigSmtp
{
  KV_CLASSE(TStrategieConfigSmtpRegistre, TObjetInterfacable)
  KV_INTERFACES(IStrategieConfigSmtp)
  TStrategieConfigSmtpRegistre() : TObjetInterfacable(true) {}

  // IStrategieConfigSmtp
  TypeConfigSmtp Lire() override;
  void Ecrire(const TypeConfigSmtp& AConfig) override;
};

class TStrategieComptesExpediteurRegistre : public TObjetInterfacable, public virtual IStrategieComptesExpediteur
{
  KV_CLASSE(TStrategieComptesExpediteurRegistre, TObjetInterfacable)
  KV_INTERFACES(IStrategieComptesExpediteur)
  TStrategieComptesExpediteurRegistre() : TObjetInterfacable(true) {}

  // IStrategieComptesExpediteur
  TypeComptesExpediteur Lire() override;
  void Ecrire(const TypeComptesExpediteur& AComptes) override;
};

// Where the SMTP settings storage keeps its two halves: the server configuration and
// the sender accounts. Reads never raise (a storage that cannot be read gives the
// defaults); writes raise when nothing could be stored. GUI thread only.
#pragma once

#include "framework/core/Interfaces.h"
#include "framework/mail/ParametresInternet.h"

class IStrategieConfigSmtp : public virtual IInterface
{
public:
  KV_INTERFACE("{5561D608-289D-4256-887F-B3E94DF970DE}")
  virtual TypeConfigSmtp Lire() = 0;
  virtual void Ecrire(const TypeConfigSmtp& AConfig) = 0;
};

class IStrategieComptesExpediteur : public virtual IInterface
{
public:
  KV_INTERFACE("{B9F4AF6A-ADEF-4E60-9D8F-17664A1ED5DD}")
  virtual TypeComptesExpediteur Lire() = 0;
  virtual void Ecrire(const TypeComptesExpediteur& AComptes) = 0;
};

// What the login handling needs of the relay application's link memory and of its link
// customisation; the relay application implements both and registers them.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"

class IInformationsMachineAEtats : public virtual IInterface
{
public:
  KV_INTERFACE("{3D8C2E71-6A0B-4F59-B1D4-8E27C5A93F10}")
  // Whether the link's login to the main server succeeded.
  virtual void AffecterLogue(bool ALogue) = 0;
};

// Steps of the relay customisation that the login results lead to.
enum TypeEtapePersonnalisationZororo : std::int32_t {
  EPZ_ConnexionPrete = 4,  // link ready: load the proxies and log in again
  EPZ_Logue = 8,  // logged in: declare the login gateway, then put the relay in service
};

class IPersonnalisationZororo : public virtual IInterface
{
public:
  KV_INTERFACE("{A7F04B3E-2C95-4D18-8E6A-51B9D0C7E264}")
  virtual void PasserAEtat(std::int32_t AEtape) = 0;
  // Drops the link to the main server.
  virtual void DeconnecterClient() = 0;
};

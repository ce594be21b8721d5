// The sample service the helper program serves to the two-process tests, and the
// arguments both sides agree on.
#pragma once

#include <cstdint>

#include "framework/core/ServiceDeclare.h"

class IServiceEssaiDistant : public virtual IInterface
{
public:
  KV_INTERFACE("{6D2F8A31-47C0-4E9B-A5D6-1B3E7F90C24A}")
  // Gives the caller's channel a new key and returns it.
  virtual TBytes DonnerCle() = 0;
  virtual std::int32_t Doubler(std::int32_t A) = 0;
  // Holds the server's main thread for AMs milliseconds before answering.
  virtual void Dormir(std::int32_t AMs) = 0;
  // Sends the bytes back (the round-trip benchmark).
  virtual TBytes Renvoyer(const TBytes& A) = 0;
};
KV_SERVICE(IServiceEssaiDistant, IInterface, (DonnerCle), (Doubler, "A"), (Dormir, "AMs"), (Renvoyer, "A"))

// The helper's published functions on its local socket and on TCP.
inline constexpr std::int32_t FONCTIONS_SERVEUR_ESSAI_TUBE = 256;
inline constexpr std::int32_t FONCTIONS_SERVEUR_ESSAI_TCP = 512;

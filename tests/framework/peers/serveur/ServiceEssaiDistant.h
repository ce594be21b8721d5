// The sample service the helper program serves to the two-process tests, and the
// arguments both sides agree on.
#pragma once

#include <cstdint>

#include "framework/core/Progression.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/SerialisateurParametreCallback.h"

// What the server calls back during a call.
class ICallbackEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{2B9E61C4-8D07-4F35-A1E2-7C50D3B84F16}")
  virtual void SurEtape(std::int32_t AEtape) = 0;
};
KV_SERVICE(ICallbackEssai, IInterface, (SurEtape, "AEtape"))
KV_SERVICE_IMPL_INLINE(ICallbackEssai)
KV_INTERFACE_CALLBACK(ICallbackEssai)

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
  // Reports AEtapes steps through a progress of AProgression and calls ACallback back
  // with each, then ADeuxieme with -1 each; answers how many of the three it was given.
  virtual std::int32_t Travailler(std::int32_t AEtapes, const TRef<IFabriqueProgression>& AProgression,
                                  const TRef<ICallbackEssai>& ACallback, const TRef<ICallbackEssai>& ADeuxieme) = 0;
  // Keeps ACallback after answering (until the channel closes or Lacher).
  virtual void Garder(const TRef<ICallbackEssai>& ACallback) = 0;
  virtual void Lacher() = 0;
};
KV_SERVICE(IServiceEssaiDistant, IInterface, (DonnerCle), (Doubler, "A"), (Dormir, "AMs"), (Renvoyer, "A"),
           (Travailler, "AEtapes", "AProgression", "ACallback", "ADeuxieme"), (Garder, "ACallback"), (Lacher))
KV_SERVICE_IMPL_INLINE(IServiceEssaiDistant)

// The helper's published functions on its local socket and on TCP.
inline constexpr std::int32_t FONCTIONS_SERVEUR_ESSAI_TUBE = 256;
inline constexpr std::int32_t FONCTIONS_SERVEUR_ESSAI_TCP = 512;

// The client end of the update service's local channel. Whatever answers on that name
// may stop the program or choose its versions, so the channel is used only when every
// folder of the socket's path is closed to other users and the listening process runs
// as root or as our own user; a refusal is written to the system journal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/VerificationTubeLocal.h"
#include "framework/administration/I_ServiceSvcMaj.h"

class TPointDAttacheClientTubeNomme;

class TPointDAttacheClientSvcMaj : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
  KV_CLASSE(TPointDAttacheClientSvcMaj, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  // AMode with PIPE_READMODE_MESSAGE: the service's pipe is of message type.
  TPointDAttacheClientSvcMaj(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode);
  ~TPointDAttacheClientSvcMaj() override;

  // IPointDAttacheCanauxCommunication
  bool Verrouille() override;
  void DefinirVerrouille(bool AValeur) override;
  std::uint32_t Finaliser() override;
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override;
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;

  // The number of channels refused so far (their reasons went to the system journal).
  int NombreRefus() const { return FNombreRefus; }
  // The service at the other end of the last channel opened, as the kernel names it:
  // "le service de mise à jour (processus 4711, compte root, <socket>)"; empty before one.
  const std::string& DescriptionService() const { return FDescriptionService; }

private:
  void Refuser(const std::string& ARaison);
  // Opens through AOuvrir once the socket's folders pass, then checks the listener.
  template <class F>
  std::uint32_t OuvrirVerifie(TypeCanal& ACanal, F&& AOuvrir);

  std::string FNom;
  TRef<TPointDAttacheClientTubeNomme> FTube;
  int FNombreRefus = 0;
  std::string FDerniereRaison;
  std::string FDescriptionService;
};

// The calling side of a TCP channel: one channel per initialisation, connected on the
// loop's reactor.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"

class TPointDAttacheClientSocket : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
  KV_CLASSE(TPointDAttacheClientSocket, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  // AAdresse: the remote end, port included. The local end takes ALocale's address when
  // given (a machine with several), else any of the same family, and a port the system
  // chooses.
  explicit TPointDAttacheClientSocket(const sockaddr_storage& AAdresse, const sockaddr_storage* ALocale = nullptr);

  // IPointDAttacheCanauxCommunication
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool AValeur) override { FVerrouille = AValeur; }
  std::uint32_t Finaliser() override { return 0; }
  // The first call starts the connection; later ones open nothing and answer 0.
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override { return false; }
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;

private:
  // A bound non-blocking socket, or -1 with the error in ACode.
  int Socket(std::uint32_t& ACode);

  bool FVerrouille = false;
  sockaddr_storage FAdresse;
  sockaddr_storage FAdresseLocale;
  bool FCanalOuvert = false;
};

// Putting the relay in service for client programs: its TCP server, listening address
// and port, and the UDP announce through which clients find it. The relay's application
// object registers the implementation; its link to the main server and the remote
// administration use it.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/core/Resultat.h"
#include "framework/transport/I_KvClientServeur.h"

// A putting in service that failed; it crosses to the console that asked for it.
class EExceptionGestionPublication : public EExceptionSerialisable
{
  KV_EXCEPTION(EExceptionGestionPublication, EExceptionSerialisable)
};

class IAdministrationGestionPublication : public virtual IInterface
{
public:
  KV_INTERFACE("{810FB86A-5195-462A-8F3E-7A0B8B74D31B}")
  virtual void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) = 0;
  virtual void MettreEnService(const TypeContexteActivation& AContexte) = 0;
  // Stopped by a request through this manager and not started since.
  virtual bool GetArretDemande() = 0;
  virtual void InitialiserParametres() = 0;
  // Kept in its place in the interface; implementations refuse it.
  virtual void OperationNonSupportee() = 0;
  virtual bool GetActiverUDP() = 0;
  virtual void SetActiverUDP(bool AValeur) = 0;
  virtual std::uint16_t GetPortUDP() = 0;
  virtual void SetPortUDP(std::uint16_t APort) = 0;
  virtual void SetAdresseGroupeMulticastIPV4(const sockaddr_storage& AAdresse) = 0;
  virtual sockaddr_storage GetAdresseGroupeMulticastIPV4() = 0;
  virtual std::uint16_t GetPortTCP() = 0;
  virtual void SetPortTCP(std::uint16_t APort) = 0;
  virtual void SetAdresseEcoute(const std::string& AAdresse) = 0;
  virtual std::string GetAdresseEcoute() = 0;
  virtual bool GetDeconnecterClientsMorts() = 0;
  virtual void SetDeconnecterClientsMorts(bool AValeur) = 0;
};

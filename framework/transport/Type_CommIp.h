// Network exceptions and the per-connection record of the TCP transport, with the
// enumerations it shares with its users.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpStandard,
                  "Impossible d'activer l'application sur le port %s %d. Vérifiez qu'il n'est pas déjà utilisé par une autre application.")
KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpPrecis,
                  "Impossible d'activer l'application sur le port %s %d car l'application %s utilise ce port.")
KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpSysteme_SDS, "Impossible d'activer l'application sur le port %s %d : %s")
KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpStandardSysteme_SDS,
                  "Impossible d'activer l'application sur le port %s %d : %s. Vérifiez qu'il n'est pas déjà utilisé par une autre "
                  "application.")
KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpPrecisSysteme_SDSS,
                  "Impossible d'activer l'application sur le port %s %d : %s, car l'application %s utilise ce port.")
KV_RESOURCESTRING(Type_CommIp_RS_PortPrivilegie,
                  " (un port sous 1024 demande un privilège que le programme n'a pas : choisissez-en un au-dessus)")

class EExceptionReseau : public Exception
{
  KV_EXCEPTION(EExceptionReseau, Exception)
  virtual std::string TexteMessage() const { return FMessage; }
};

// A TCP port that cannot be listened on; the message names the program that holds it
// when one is found, else the system's error when there is one (a port below 1024 without
// the privilege it needs).
class EActivationImpossible : public EExceptionReseau
{
  KV_EXCEPTION(EActivationImpossible, EExceptionReseau)
  // AErreur: the errno of the failed bind or listen; 0 when unknown.
  explicit EActivationImpossible(std::int32_t APortNum, int AErreur = 0);
  std::int32_t PortNum() const { return FPortNum; }
  std::string TexteMessage() const override;

private:
  std::int32_t FPortNum = 0;
};


// Base of the client connection states; the relay application's state machine gives
// each operation its meaning.
class TEtatConnexionClient : public TObjetInterfacable
{
  KV_CLASSE(TEtatConnexionClient, TObjetInterfacable)
  TEtatConnexionClient() : TObjetInterfacable(false) {}

  // True for the states a machine rests in (disconnected, disconnecting).
  virtual bool EstEtatRacine() { return false; }
  virtual void Quitter(TEtatConnexionClient* /*AEtatSuivant*/) {}
  virtual void ErreurEnQuittant(const Exception& /*AException*/) {}
  virtual void Entrer(TEtatConnexionClient* /*AEtatPrecedent*/) {}
  virtual void ErreurEnEntrant(const Exception& /*AException*/) {}
  virtual bool TraiterIdle() { return true; }
  virtual void ErreurIdle(const Exception& /*AException*/) {}
};

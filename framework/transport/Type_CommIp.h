// Network exceptions and the per-connection record of the TCP transport, with the
// enumerations it shares with its users.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpStandard,
                  "Impossible d'activer l'application sur le port %s %d. Vérifiez qu'il n'est pas déjà utilisé par une autre application.")
KV_RESOURCESTRING(Type_CommIp_RS_ErreurActivationIpPrecis,
                  "Impossible d'activer l'application sur le port %s %d car l'application %s utilise ce port.")

class EExceptionReseau : public Exception
{
  KV_EXCEPTION(EExceptionReseau, Exception)
  virtual std::string TexteMessage() const { return FMessage; }
};

// A TCP port that cannot be listened on; the message names the program that holds it
// when one is found.
class EActivationImpossible : public EExceptionReseau
{
  KV_EXCEPTION(EActivationImpossible, EExceptionReseau)
  explicit EActivationImpossible(std::int32_t APortNum);
  std::int32_t PortNum() const { return FPortNum; }
  std::string TexteMessage() const override;

private:
  std::int32_t FPortNum = 0;
};

struct TypeInfosConnexionTcp
{
  std::string FNomCanal;
  sockaddr_in FAdresseIP{};
  std::int32_t FTailleBufferReception = 0;
  std::int32_t FTailleBufferEmission = 0;

  static TypeInfosConnexionTcp Create(const std::string& ANomCanal, const sockaddr_in& AAdresseIP,
                                      std::int32_t ATailleBufferReception, std::int32_t ATailleBufferEmission);
  static TypeInfosConnexionTcp CreateReflet(const std::string& ANomCanal, const sockaddr_in& AAdresseIP);
};
using TypeTableauInfosConnexionsTcp = std::vector<TypeInfosConnexionTcp>;

enum TypeGenreChangementTableCommunication : std::uint8_t
{
  GCTC_Initialisation,
  GCTC_Finalisation,
  GCTC_Creation,
  GCTC_Suppression
};

enum TypeCompatibiliteApplications : std::uint8_t
{
  CA_MiseAJourInutile,
  CA_MiseAJourPossible,
  CA_MiseAJourObligatoire,
  CA_InstallationMillesimeObligatoire,
  CA_VersionsCompatibles,
  CA_VersionsIncompatibles,
  CA_ApplicationsIncompatibles
};

enum TypeCauseIncompatibiliteApplication : std::uint8_t
{
  CIA_AucuneIncompatibilite,
  CIA_ProduitsIncompatibles,
  CIA_ApplicationsIncompatibles,
  CIA_DistributionsIncompatibles,
  CIA_VersionsIncompatibles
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

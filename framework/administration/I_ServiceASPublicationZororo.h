// What a console sees and changes of a relay's publication to the client programs: its TCP
// port, its optional UDP announce (port and IPv4 group), the machine's addresses, and
// putting the relay in service or out of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/transport/I_KvClientServeur.h"

KV_RECORD(TypeContexteActivation, KV_CHAMP(TypeContexteActivation, Drapeaux))
KV_RECORD(TypeContexteDesactivation, KV_CHAMP(TypeContexteDesactivation, Motif),
          KV_CHAMP(TypeContexteDesactivation, VerifierClients))

struct TypeParametresPublication
{
  bool ActiverUDP = false;
  std::vector<std::string> ListeAdressesEcoutes;
  std::string AdresseEcoute;
  std::uint16_t PortUDP = 0;
  std::string AdresseGroupeMulticastIPV4;
  std::uint16_t PortTCP = 0;
};
KV_RECORD(TypeParametresPublication, KV_CHAMP(TypeParametresPublication, ActiverUDP),
          KV_CHAMP(TypeParametresPublication, ListeAdressesEcoutes), KV_CHAMP(TypeParametresPublication, AdresseEcoute),
          KV_CHAMP(TypeParametresPublication, PortUDP), KV_CHAMP(TypeParametresPublication, AdresseGroupeMulticastIPV4),
          KV_CHAMP(TypeParametresPublication, PortTCP))

struct TypeInfosEtatServeur
{
  bool Actif = false;
  bool BaseChargee = false;
  std::string NomBaseChargee;
};
KV_RECORD(TypeInfosEtatServeur, KV_CHAMP(TypeInfosEtatServeur, Actif), KV_CHAMP(TypeInfosEtatServeur, BaseChargee),
          KV_CHAMP(TypeInfosEtatServeur, NomBaseChargee))

class IServiceASPublicationZororo : public virtual IInterface
{
public:
  KV_INTERFACE("{3A9CF06B-676D-46AE-99AE-129CA3703E71}")
  virtual TypeParametresPublication GetParametresPublication() = 0;
  virtual void SetActiverUDP(bool AActiver) = 0;
  virtual void SetPortUDP(std::uint16_t APortUDP) = 0;
  // Raises when the text is not an IPv4 address.
  virtual void SetAdresseGroupeMulticastIPV4(const std::string& AAdresse) = 0;
  virtual void SetPortTCP(std::uint16_t APortTcp) = 0;
  virtual void SetAdresseEcoute(const std::string& AAdresseEcoute) = 0;
  virtual void InitialiserParametres() = 0;
  // A refusal raises an EErreurActivationServeur.
  virtual void MettreEnService(const TypeContexteActivation& AContexte) = 0;
  // A refusal raises an EErreurDesactivationServeur.
  virtual void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) = 0;
  virtual TypeInfosEtatServeur GetInfosEtatServeur() = 0;
};
KV_SERVICE(IServiceASPublicationZororo, IInterface, (GetParametresPublication), (SetActiverUDP, "AActiver"),
           (SetPortUDP, "APortUDP"), (SetAdresseGroupeMulticastIPV4, "AAdresse"), (SetPortTCP, "APortTcp"),
           (SetAdresseEcoute, "AAdresseEcoute"), (InitialiserParametres), (MettreEnService, "AContexte"),
           (ArreterMiseEnService, "AContexte"), (GetInfosEtatServeur))

// A relay's link to its main server as the console holds it: the last state and parameters
// read from the relay, and the commands that change them (address, port, connect or
// disconnect). One per administered relay, a companion of the entity, refreshed with its
// data. Connecting asks the administrator's login first (a cancel sends nothing; the
// credentials go enciphered); disconnecting asks the entity's unlock. Main thread only;
// the calls do not wait: what the relay answers lands in the cache later and the entity's
// state tells the screens (its part Lien).
#pragma once

#include <cstdint>
#include <string>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceASConnexionServeurSecondaire.h"
#include "framework/core/ObjetInterfacable.h"

class TGestionServeurAdministre;

// The link's states answered by GetEtatConnexion.
inline constexpr std::int32_t ECS_Deconnecte = 0;
inline constexpr std::int32_t ECS_Reconnexion = 1;
inline constexpr std::int32_t ECS_Connecte = 2;

class IGestionConnexionServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{6B927A2F-FD1C-46A9-906A-621795739739}")
  // 1 while reconnecting, else 2 when connected, else 0.
  virtual std::int32_t GetEtatConnexion() = 0;
  virtual std::uint16_t GetPortTcp() = 0;
  virtual void SetPortTcp(std::uint16_t APort) = 0;
  virtual std::string GetAdresseIp() = 0;
  virtual void SetAdresseIp(const std::string& AAdresse) = 0;
  virtual void OperationSansEffet() = 0;
  // Disconnects when the state is not 0, connects otherwise.
  virtual void BasculerConnexion() = 0;
};

class TGestionASConnexionServeurSecondaire : public TObjetInterfacable,
                                             public virtual IGestionConnexionServeur,
                                             public virtual IActualisable
{
  KV_CLASSE(TGestionASConnexionServeurSecondaire, TObjetInterfacable)
  KV_INTERFACES(IGestionConnexionServeur, IActualisable)
  // Registers itself in AZororo: owned by it, one of its data refreshables.
  explicit TGestionASConnexionServeurSecondaire(TGestionServeurAdministre* AZororo);
  ~TGestionASConnexionServeurSecondaire() override;

  TGestionServeurAdministre* Zororo() const { return FZororo; }
  const TypeInfosEtatConnexionServeur& EtatConnexion() const { return FEtatConnexion; }
  // The link's state read so far (one more at each answer).
  std::uint64_t LecturesEtat() const { return FLecturesEtat; }
  const TypeParametresConnexion& ParametresConnexion() const { return FParametresConnexion; }
  const TypeLoginChiffre& LoginConnexion() const { return FLoginConnexion; }

  // IGestionConnexionServeur
  std::int32_t GetEtatConnexion() override;
  std::uint16_t GetPortTcp() override { return FParametresConnexion.PortTcp; }
  // A failure shows its message and goes no further.
  void SetPortTcp(std::uint16_t APort) override;
  std::string GetAdresseIp() override { return FParametresConnexion.AdresseIp; }
  // A failure shows its message and goes no further.
  void SetAdresseIp(const std::string& AAdresse) override;
  void OperationSansEffet() override {}
  // Connecting asks the administrator's login first: a cancelled login sends nothing.
  void BasculerConnexion() override;

  // IActualisable: reads the link's state then its parameters; keeps the previous values
  // while the relay does not offer its link service.
  void Actualiser() override;

private:
  void Connecter();
  void Deconnecter();
  bool ServiceOffert() const;

  TGestionServeurAdministre* FZororo;  // not owned
  TypeInfosEtatConnexionServeur FEtatConnexion;
  std::uint64_t FLecturesEtat = 0;
  TypeParametresConnexion FParametresConnexion;
  TypeLoginChiffre FLoginConnexion;
};

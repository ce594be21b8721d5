// The relay's listening-side settings in its settings file: dead-client control,
// TCP port and address, UDP announce parameters, and the public address and port
// under which the relay is published; the TCP server's limits in their "LimitesConnexions"
// child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class IPersistanceParametresApplicatif;
class IServeur;
class TParamSignalementUdp;

class IStockageParametresConnexionServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{6C0E2B7D-3A91-4F58-B6D4-9E21C7A5F083}")
  // AParamUdp may be null.
  virtual void Charger(IServeur* AServeur, TParamSignalementUdp* AParamUdp) = 0;
  virtual void Enregistrer(IServeur* AServeur, const TParamSignalementUdp* AParamUdp) = 0;
  virtual void SetAdressePublique(const std::string& AAdresse, std::uint16_t APort) = 0;
  virtual void GetAdressePublique(std::string& AAdresse, std::uint16_t& APort) = 0;
};

class TStockageParametresConnexionServeur : public TObjetInterfacable, public virtual IStockageParametresConnexionServeur
{
  KV_CLASSE(TStockageParametresConnexionServeur, TObjetInterfacable)
  KV_INTERFACES(IStockageParametresConnexionServeur)
  explicit TStockageParametresConnexionServeur(IPersistanceParametresApplicatif* AParametres);

  void Charger(IServeur* AServeur, TParamSignalementUdp* AParamUdp) override;
  void Enregistrer(IServeur* AServeur, const TParamSignalementUdp* AParamUdp) override;
  void SetAdressePublique(const std::string& AAdresse, std::uint16_t APort) override;
  void GetAdressePublique(std::string& AAdresse, std::uint16_t& APort) override;

private:
  TRef<IPersistanceParametresApplicatif> FParametres;
  std::string FAdressePublique;
  std::uint16_t FPortPublic = 0;
};

// The counts of the listening node, by path below it, with their largest value: a settings
// check refuses any other text in them (an empty one stands for the default).
struct TNombreParametreEcoute
{
  std::string Chemin;
  std::uint64_t Max;
};
std::vector<TNombreParametreEcoute> NombresParametresEcoute();

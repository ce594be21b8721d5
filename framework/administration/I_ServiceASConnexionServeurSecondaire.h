// What a console sees and changes of a secondary server's link to its main server: its
// address and port, its state, connecting it and disconnecting it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/transport/Type_LoginChiffre.h"

// Where the main server is reached. GetParametresConnexion returns the pair at once, but it is
// written one half at a time through SetAdresseIpServeur and SetPortTcpServeur.
struct TypeParametresConnexion
{
  std::string AdresseIp;
  std::uint16_t PortTcp = 0;
};
KV_RECORD(TypeParametresConnexion, KV_CHAMP(TypeParametresConnexion, AdresseIp), KV_CHAMP(TypeParametresConnexion, PortTcp))

struct TypeInfosEtatConnexionServeur
{
  // Actif and Connecte are separate flags, so a link can be reported active yet not connected.
  bool Actif = false;
  bool Connecte = false;
  bool ReconnexionAutomatique = false;
  std::string NomBaseOuverte;
  bool BaseChargee = false;
  std::string IdentifiantBaseChargee;
};
KV_RECORD(TypeInfosEtatConnexionServeur, KV_CHAMP(TypeInfosEtatConnexionServeur, Actif),
          KV_CHAMP(TypeInfosEtatConnexionServeur, Connecte), KV_CHAMP(TypeInfosEtatConnexionServeur, ReconnexionAutomatique),
          KV_CHAMP(TypeInfosEtatConnexionServeur, NomBaseOuverte), KV_CHAMP(TypeInfosEtatConnexionServeur, BaseChargee),
          KV_CHAMP(TypeInfosEtatConnexionServeur, IdentifiantBaseChargee))

class IServiceASConnexionServeurSecondaire : public virtual IInterface
{
public:
  KV_INTERFACE("{497BE0B5-AA1F-464C-B49F-CBF9EF9B8997}")
  virtual TypeParametresConnexion GetParametresConnexion() = 0;
  virtual TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() = 0;
  virtual void InitialiserParametres() = 0;
  virtual void SetAdresseIpServeur(const std::string& AAdresseIp) = 0;
  // Changing both address and port takes two calls, so a read between them can show the new
  // address with the old port.
  virtual void SetPortTcpServeur(std::uint16_t APortTcp) = 0;
  // Takes no address or port, only the credentials: set the server's address and port beforehand.
  // It returns nothing, so read the resulting state through GetInfosEtatConnexionServeur.
  virtual void SeConnecterAuServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse) = 0;
  virtual void SeDeconnecterDuServeur() = 0;
};
// Same method order as the class. No KvSortie here: results are return values, and parameters are
// inputs only.
KV_SERVICE(IServiceASConnexionServeurSecondaire, IInterface, (GetParametresConnexion), (GetInfosEtatConnexionServeur),
           (InitialiserParametres), (SetAdresseIpServeur, "AAdresseIp"), (SetPortTcpServeur, "APortTcp"),
           (SeConnecterAuServeur, "ALogin", "AMotDePasse"), (SeDeconnecterDuServeur))

// How consoles reach the relay besides its local socket: the TCP listener (switch, address,
// port) and the addresses it accepts, stored in the node PARAMETRESADMINISTRATIONADISTANCE
// of the program's own settings file, and the relay's side of the service through which a
// console reads and changes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/administration/I_ServiceASAdministrationDistance.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/Type_AdresseIP.h"

class IPersistanceParametresApplicatif;
class IGestionAdministrationADistance;

struct TypeInfosAdministrationADistance
{
  std::string Nom;
  std::string Descriptif;
  bool TcpActif = false;
  std::string AdresseEcoute;
  std::uint16_t PortTcp = 0;
  std::vector<TypeAdresseIP> ListeIPAutorisees;
};

class TStockageInfosAdministrationADistance
{
public:
  // Without the node, AInfos is left as it is; with it, every field is assigned (a missing
  // element gives its empty value). Errors of the XML layer and of the addresses propagate.
  static void Lire(IPersistanceParametresApplicatif* APersistance, TypeInfosAdministrationADistance& AInfos);
  // Replaces the node; the caller writes the file.
  static void Ecrire(IPersistanceParametresApplicatif* APersistance, const TypeInfosAdministrationADistance& AInfos);
};

class TServiceASAdministrationDistance : public TServiceInvocableAvecSession, public virtual IServiceASAdministrationDistance
{
  KV_CLASSE(TServiceASAdministrationDistance, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceASAdministrationDistance)
  // AGestion is the manager that owns the list this service is published on: not counted.
  TServiceASAdministrationDistance(TListeProxiesServicesInvocables* AListe, IAccesseurLectureSessionCourante* AAccesseur,
                                   IGestionAdministrationADistance* AGestion);
  void DefinirProxies() override;

  void InitialiserParametres() override;
  void GetParametresAdministration(TypeParametresAdministrationDistance& AAdministrationDistance,
                                   std::vector<TypeAdresseIP>& AListeIPAutorisees, std::string& AMessage) override;
  void SetParametresAdministration(bool AActiver, const std::string& AAdresseEcoute, std::uint16_t APortTCP) override;
  void SetListeMasquesIpAutorisees(const std::vector<TypeAdresseIP>& AListeIPAutorisees) override;

private:
  IGestionAdministrationADistance* FGestion;
};

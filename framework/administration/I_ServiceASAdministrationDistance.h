// How a console reads and changes a relay's TCP administration: the listener's switch,
// address and port, the address blocks it accepts, and the message of its last failed
// activation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_AdresseIP.h"

// The relay's listener settings as one value: GetParametresAdministration returns it whole, while
// SetParametresAdministration takes the same three fields as separate arguments. A default value
// is switched off, with an empty address and port 0.
struct TypeParametresAdministrationDistance
{
  bool Activer = false;
  std::string AdresseEcoute;
  std::uint16_t PortTCP = 0;
};
KV_RECORD(TypeParametresAdministrationDistance, KV_CHAMP(TypeParametresAdministrationDistance, Activer),
          KV_CHAMP(TypeParametresAdministrationDistance, AdresseEcoute),
          KV_CHAMP(TypeParametresAdministrationDistance, PortTCP))

class IServiceASAdministrationDistance : public virtual IInterface
{
public:
  KV_INTERFACE("{4CEA81F9-F8FC-43DB-8CB4-2288F56B4762}")
  virtual void InitialiserParametres() = 0;
  // Gives its three results through the reference parameters, which KV_SERVICE marks with
  // KvSortie; the accepted blocks come apart from the listener settings, as they are also written
  // apart.
  virtual void GetParametresAdministration(TypeParametresAdministrationDistance& AAdministrationDistance,
                                           std::vector<TypeAdresseIP>& AListeIPAutorisees, std::string& AMessage) = 0;
  // Switch, address and port go together: to change only the port, pass back the other two as last
  // read.
  virtual void SetParametresAdministration(bool AActiver, const std::string& AAdresseEcoute, std::uint16_t APortTCP) = 0;
  // Takes a whole list; no method here adds or removes a single block.
  virtual void SetListeMasquesIpAutorisees(const std::vector<TypeAdresseIP>& AListeIPAutorisees) = 0;
};
KV_SERVICE(IServiceASAdministrationDistance, IInterface, (InitialiserParametres),
           (GetParametresAdministration, KvSortie("AAdministrationDistance"), KvSortie("AListeIPAutorisees"),
            KvSortie("AMessage")),
           (SetParametresAdministration, "AActiver", "AAdresseEcoute", "APortTCP"),
           (SetListeMasquesIpAutorisees, "AListeIPAutorisees"))

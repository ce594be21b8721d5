// The relay's own records of the TCP clients' blacklisting: the kind of entity that
// collects points, a login stage and a rule as a block. Those that cross the
// administration channel (the workstation, the address rule and the mask of application
// pairs forbidden by address) are declared with the security service's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_AdresseIP.h"

KV_ENUM(TypeGenreEntiteABlacklister, std::uint8_t, EntiteIP, EntiteMachine)

// One login stage and what it costs or gives back.
struct TypeBlackListageCSEvenement
{
  std::string NomEvenement;
  bool Machine = false;
  bool Ip = false;
  std::uint32_t Malus = 0;
  std::uint32_t Bonus = 0;
};

// A rule as a block of the rule table.
struct TypeAdresseIPGenre
{
  TypeParametreSecuriteClientServeur Genre = ParametreSecurite_Erreur;
  TypeAdresseIP IP;

  TypeAdresseIPGenre Premier(std::int32_t AMask = -1) const { return {Genre, IP.Premier(AMask)}; }
  TypeAdresseIPGenre Dernier(std::int32_t AMask = -1) const { return {Genre, IP.Dernier(AMask)}; }
};

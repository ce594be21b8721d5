// The records of the TCP clients' blacklisting: an entity that collects points, a
// login stage, an address rule of the security settings and the mask of application
// pairs forbidden by address. Those that cross the administration channel are declared
// field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_AdresseIP.h"

KV_ENUM(TypeGenreEntiteABlacklister, std::uint8_t, EntiteIP, EntiteMachine)

// One entity: an address (empty identifier) or a machine seen at that address.
struct TypeIPPosteConnecte
{
  TypeAdresseIP IP;
  std::string IdentifiantMachine;
  bool EnBlackListe = false;
  std::uint32_t NombreSuspension = 0;
  std::uint32_t PointBlackList = 0;
  // Tick count (ms) of its last counted event; 0 until one is counted.
  std::int64_t TickcountDernierEvenement = 0;

  TypeIPPosteConnecte Copie() const { return *this; }
};
KV_RECORD(TypeIPPosteConnecte, KV_CHAMP(TypeIPPosteConnecte, IP), KV_CHAMP(TypeIPPosteConnecte, IdentifiantMachine),
          KV_CHAMP(TypeIPPosteConnecte, EnBlackListe), KV_CHAMP(TypeIPPosteConnecte, NombreSuspension),
          KV_CHAMP(TypeIPPosteConnecte, PointBlackList), KV_CHAMP(TypeIPPosteConnecte, TickcountDernierEvenement))

// One login stage and what it costs or gives back.
struct TypeBlackListageCSEvenement
{
  std::string NomEvenement;
  bool Machine = false;
  bool Ip = false;
  std::uint32_t Malus = 0;
  std::uint32_t Bonus = 0;
};

KV_ENUM(TypeParametreSecuriteClientServeur, std::uint8_t, ParametreSecurite_Erreur, ParametreSecurite_Aucune,
        ParametreSecurite_AdresseControlee, ParametreSecurite_AdressePrivilegiee, ParametreSecurite_AdresseInterdite,
        ParametreSecurite_AdresseServeur, ParametreSecurite_AdresseServeurHttp, ParametreSecurite_AdresseZororo,
        ParametreSecurite_AdresseServiceWeb, ParametreSecurite_AdresseClient,
        ParametreSecurite_AdresseClientEchangeData)
using TypeParametresSecuriteClientServeur = TEnsemble<TypeParametreSecuriteClientServeur>;

// One address rule: a single address or block (IPFin empty), or a range.
struct TypeIPBlackListage
{
  TypeParametreSecuriteClientServeur Genre = ParametreSecurite_Erreur;
  TypeAdresseIP IPDebut;
  TypeAdresseIP IPFin;

  TypeIPBlackListage Copie() const { return *this; }
};
KV_RECORD(TypeIPBlackListage, KV_CHAMP(TypeIPBlackListage, Genre), KV_CHAMP(TypeIPBlackListage, IPDebut),
          KV_CHAMP(TypeIPBlackListage, IPFin))
using TypeListeIPBlackListage = std::vector<TypeIPBlackListage>;

// A rule as a block of the rule table.
struct TypeAdresseIPGenre
{
  TypeParametreSecuriteClientServeur Genre = ParametreSecurite_Erreur;
  TypeAdresseIP IP;

  TypeAdresseIPGenre Premier(std::int32_t AMask = -1) const { return {Genre, IP.Premier(AMask)}; }
  TypeAdresseIPGenre Dernier(std::int32_t AMask = -1) const { return {Genre, IP.Dernier(AMask)}; }
};

// The forbidden pairs (client kind, server kind): a client of that kind may not connect
// from an address listed under that server kind.
struct TypeParametreInterdictionApplication
{
  std::uint32_t FValeur = 0;

  bool EstInterdit(TypeParametreSecuriteClientServeur AClient, TypeParametreSecuriteClientServeur AServeur) const;
  void AffecterInterdiction(TypeParametreSecuriteClientServeur AClient, TypeParametreSecuriteClientServeur AServeur,
                            bool AInterdit);
  // The pair's bit; 0 for a pair that has none.
  static std::uint32_t Bit(TypeParametreSecuriteClientServeur AClient, TypeParametreSecuriteClientServeur AServeur);
};
KV_RECORD(TypeParametreInterdictionApplication, KV_CHAMP(TypeParametreInterdictionApplication, FValeur))

// The security of a server's TCP clients as a console reads and changes it: the level of
// the address control, the address rules, the default mode, the filtering of applications
// by address and the forbidden client kinds per application, the workstations seen and the
// dates of UDP saturation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_AdresseIP.h"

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

class IServiceSecuriteServeurTCP : public virtual IInterface
{
public:
  KV_INTERFACE("{40F51CBA-5ED6-4DF6-8A5E-F9C779446FA2}")
  virtual bool GetModePasDeBlackListage() = 0;
  virtual bool GetModeBlackListageMachine() = 0;
  virtual std::vector<TypeIPPosteConnecte> GetListePostesConnectes() = 0;
  virtual std::vector<double> GetDatesSaturation() = 0;
  virtual std::int32_t GetNiveauSecurite() = 0;
  virtual void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                             TypeParametreInterdictionApplication& AInterdictionApplication,
                             std::vector<TypeIPBlackListage>& AListeIPBlackListage) = 0;
  virtual void SetModePasDeBlackListage(bool AValeur) = 0;
  virtual void SetModeBlackListageMachine(bool AValeur) = 0;
  virtual void SetNiveauSecurite(std::int32_t ANiveauSecurite) = 0;
  virtual void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) = 0;
  virtual void SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication) = 0;
  virtual void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>& AListeIPBlackListage) = 0;
  virtual void EffacerBlackList() = 0;
};
KV_SERVICE(IServiceSecuriteServeurTCP, IInterface, (GetModePasDeBlackListage), (GetModeBlackListageMachine),
           (GetListePostesConnectes), (GetDatesSaturation), (GetNiveauSecurite),
           (GetParametres, "ANiveauSecurite", "AFiltrageDesApplications", "AGererParInterdiction",
            "AInterdictionApplication", "AListeIPBlackListage"),
           (SetModePasDeBlackListage, "AValeur"), (SetModeBlackListageMachine, "AValeur"),
           (SetNiveauSecurite, "ANiveauSecurite"), (SetOptionsSecurite, "AFiltrageDesApplications", "AGererParInterdiction"),
           (SetInterdictionApplication, "AInterdictionApplication"), (SetListeIPBlackListage, "AListeIPBlackListage"),
           (EffacerBlackList))

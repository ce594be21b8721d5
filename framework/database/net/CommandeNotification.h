// The notification command: a remote notification or a callback's answer that a
// published base delivers to the copies concerned.
//   "NO" 16 bytes service GUID, Int32 method index, Int32 n + n bytes parameters,
//        Int32 m + m bytes annex data, Int32 authorisations, Int32 k + 16·k bytes
//        recipients (endpoint identifiers), Int32 exchange identifier.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ContexteAppel.h"
#include "framework/core/Guid.h"
#include "framework/database/net/Commandes.h"

class TGestionnaireInvocateursMultiplesCS;
class IGestionnaireReponsesServicesInvocables;
class IGestionDonneesAnnexes;

// What a base's service context gives the notification block.
class IContexteServicesBase : public virtual IInterface
{
public:
  KV_INTERFACE("{E1B27C46-83D5-4A0F-9C61-5F2D7A8B3E90}")
  virtual TGUID IdInterlocuteurLocal() = 0;
  virtual TGestionnaireInvocateursMultiplesCS* GestionnaireEvenements() = 0;
  virtual IGestionnaireReponsesServicesInvocables* GestionnaireReponses() = 0;
  virtual IGestionDonneesAnnexes* GestionDonneesAnnexes() = 0;
  virtual IContexteSerialisation* ContexteSerialisation() = 0;
};

class TCommandeNotification : public TCommandeModification, public virtual ICommandeNotification
{
  KV_CLASSE(TCommandeNotification, TCommandeModification)
  KV_INTERFACES(ICommandeNotification)
  explicit TCommandeNotification(TArgCompte = {true}) {}
  TCommandeNotification(TCustomNetDonnee& ACible, const TGUID& AIdService, std::uint32_t AIndiceMethode, TBytes AParametres,
                        TBytes ADonneesAnnexes, std::uint32_t AAutorisations, std::vector<TGUID> ADestinataires,
                        std::uint32_t AIdEchange);

  const char* Alias() const override { return "NO"; }
  static TRef<IMetaInfo> MetaInfoAlias();
  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Byte blocks and the recipients' count are checked against the bytes left.
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Delivered only when the local endpoint is a recipient, as from the sender of the call
  // whose packet carried it (SetAppel; none when the packet was raised in this process).
  void Delivrer(IContexteServicesBase& AContexte);
  void SetAppel(const TContexteAppel& AAppel) { FAppel = AAppel; }

  const TGUID& IdService() const { return FIdService; }
  std::uint32_t IndiceMethode() const { return FIndiceMethode; }
  const TBytes& Parametres() const { return FParametres; }
  const TBytes& DonneesAnnexes() const { return FDonneesAnnexes; }
  std::uint32_t Autorisations() const { return FAutorisations; }
  const std::vector<TGUID>& Destinataires() const { return FDestinataires; }
  std::uint32_t IdEchange() const { return FIdEchange; }

private:
  TGUID FIdService;
  std::uint32_t FIndiceMethode = 0;
  TBytes FParametres;
  TBytes FDonneesAnnexes;
  std::uint32_t FAutorisations = 0;
  std::vector<TGUID> FDestinataires;
  std::uint32_t FIdEchange = 0;
  TContexteAppel FAppel;  // does not travel
};

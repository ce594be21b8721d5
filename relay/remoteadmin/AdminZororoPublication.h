// Publishing the relay: its TCP server for the client programs and the UDP announce that
// lets them find it, started and stopped with journal entries, every changed setting saved;
// and the service through which a console reads and changes them.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/administration/I_ServiceASPublicationZororo.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/I_KvClientServeur.h"

// Named here only through pointers and TRef, so these declarations are enough; the code that calls
// them includes the full types.
class IAdminJournalEvenement;
class IStockageParametresConnexionServeur;
class TParamSignalementUdp;

// The first three texts go to the journal; the fourth is the message of the exception raised to
// the caller when a start fails.
KV_RESOURCESTRING(ImplAdminZororo_Publication_RS_ArretMiseEnService, "Arrêt de la mise en service du Zororo")
KV_RESOURCESTRING(ImplAdminZororo_Publication_RS_EchecMiseEnService, "Échec de la mise en service du Zororo")
KV_RESOURCESTRING(ImplAdminZororo_Publication_RS_SuccesMiseEnService, "Mise en service du Zororo")
KV_RESOURCESTRING(ImplAdminZororo_Publication_RS_ActivationZororoImpossible,
                  "Impossible d'activer le relais. Vérifiez vos paramètres de connexion.")

class EExceptionGestionPublication : public Exception
{
  KV_CLASSE(EExceptionGestionPublication, Exception)
  using Exception::Exception;
};

// Each setter both changes and saves, so a caller has no separate save to make, and changing
// several settings causes as many writes.
class IAdministrationGestionPublication : public virtual IInterface
{
public:
  KV_INTERFACE("{810FB86A-5195-462A-8F3E-7A0B8B74D31B}")
  virtual void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) = 0;
  // Raises EExceptionGestionPublication when the server stays inactive.
  virtual void MettreEnService(const TypeContexteActivation& AContexte) = 0;
  // True from a requested stop until the next start request. It tells a stop that was asked for
  // from a server that is merely inactive.
  virtual bool GetArretDemande() = 0;
  // Restores the TCP port only; the UDP settings and the listening address are kept.
  virtual void InitialiserParametres() = 0;
  virtual void OperationNonSupportee() = 0;
  virtual bool GetActiverUDP() = 0;
  virtual void SetActiverUDP(bool AValeur) = 0;
  virtual std::uint16_t GetPortUDP() = 0;
  virtual void SetPortUDP(std::uint16_t AValeur) = 0;
  virtual void SetAdresseGroupeMulticastIPV4(const sockaddr_storage& AAdresse) = 0;
  virtual sockaddr_storage GetAdresseGroupeMulticastIPV4() = 0;
  virtual std::uint16_t GetPortTCP() = 0;
  virtual void SetPortTCP(std::uint16_t AValeur) = 0;
  // Raises an exception on a non-empty text that cannot be read as a listening address; an empty
  // one is accepted.
  virtual void SetAdresseEcoute(const std::string& AValeur) = 0;
  virtual std::string GetAdresseEcoute() = 0;
  virtual bool GetDeconnecterClientsMorts() = 0;
  virtual void SetDeconnecterClientsMorts(bool AValeur) = 0;
};

// Holds no copy of the settings: their getters ask the server or the UDP parameters, so a change
// made there by other code is seen here too.
class TAdminZororoPublication : public TObjetInterfacable, public virtual IAdministrationGestionPublication
{
  KV_CLASSE(TAdminZororoPublication, TObjetInterfacable)
  KV_INTERFACES(IAdministrationGestionPublication)
  // AParamUdp is the transport's and outlives this object.
  TAdminZororoPublication(IServeur* AServeur, TParamSignalementUdp* AParamUdp, IStockageParametresConnexionServeur* AStockage,
                          IAdminJournalEvenement* AJournal);

  void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) override;
  void MettreEnService(const TypeContexteActivation& AContexte) override;
  bool GetArretDemande() override { return FArretDemande; }
  void InitialiserParametres() override;
  void OperationNonSupportee() override;
  bool GetActiverUDP() override;
  void SetActiverUDP(bool AValeur) override;
  std::uint16_t GetPortUDP() override;
  void SetPortUDP(std::uint16_t AValeur) override;
  void SetAdresseGroupeMulticastIPV4(const sockaddr_storage& AAdresse) override;
  sockaddr_storage GetAdresseGroupeMulticastIPV4() override;
  std::uint16_t GetPortTCP() override;
  void SetPortTCP(std::uint16_t AValeur) override;
  void SetAdresseEcoute(const std::string& AValeur) override;
  std::string GetAdresseEcoute() override;
  bool GetDeconnecterClientsMorts() override;
  void SetDeconnecterClientsMorts(bool AValeur) override;

private:
  void Sauver();
  void Journaliser(std::int32_t AStatut, const std::string& ATexte);

  TRef<IServeur> FServeur;
  TParamSignalementUdp* FParamUdp;
  // May be null: changed settings then last only until the relay ends.
  TRef<IStockageParametresConnexionServeur> FStockage;
  // Kept in memory and not saved: a new object starts with no stop requested.
  bool FArretDemande = false;
  // May be null: starts and stops are then not recorded.
  TRef<IAdminJournalEvenement> FJournal;
};

// The console's way in. Its changes go through FPublication, which saves settings and journals
// starts and stops; this class adds only the conversion of the multicast address between text and
// sockaddr_storage, and the list of local addresses.
class TServiceASPublicationZororo : public TServiceInvocableAvecSession, public virtual IServiceASPublicationZororo
{
  KV_CLASSE(TServiceASPublicationZororo, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceASPublicationZororo)
  TServiceASPublicationZororo(TListeProxiesServicesInvocables* AListe, IAccesseurLectureSessionCourante* AAccesseur,
                              IServeur* AServeur, IAdministrationGestionPublication* APublication);
  void DefinirProxies() override;

  TypeParametresPublication GetParametresPublication() override;
  void SetActiverUDP(bool AActiver) override;
  void SetPortUDP(std::uint16_t APortUDP) override;
  // Takes text where FPublication takes a sockaddr_storage; the conversion is asked for IPv4 only.
  void SetAdresseGroupeMulticastIPV4(const std::string& AAdresse) override;
  void SetPortTCP(std::uint16_t APortTcp) override;
  void SetAdresseEcoute(const std::string& AAdresseEcoute) override;
  void InitialiserParametres() override;
  void MettreEnService(const TypeContexteActivation& AContexte) override;
  void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) override;
  TypeInfosEtatServeur GetInfosEtatServeur() override;

private:
  // Asked only whether it is active. Changing it from here would bypass the save and the journal
  // entries that FPublication adds.
  TRef<IServeur> FServeur;
  TRef<IAdministrationGestionPublication> FPublication;
};

// The text of each IPv4 address of the machine's interfaces.
std::vector<std::string> AdressesIPv4Locales();

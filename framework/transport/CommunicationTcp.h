// The message-driven TCP endpoint: TCommunicationTcpClient opens one connection to a
// server, TCommunicationTcpServeur (its own unit) listens and serves many. Both
// exchange frames and orders, host records and connection identifiers, keep
// connections alive with heartbeats, and report to their owner through its interface
// (IProprietaireCommunicationTcp) and to subscribers through multicast events. The
// base holds what both share: settings, activation, the encoder and the write routine;
// each form reads for itself (ConnexionDonnees), from the row to the owner, without
// going back through the base. Main thread only: sockets and timers run on the loop
// given at creation; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/Format.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/ConnexionTcp.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/TrameTCP.h"

class IBoucleEvenements;
class TGestionnaireInvocateursMultiples;
class TTraceSimple;
class TCommunicationTcp;

KV_RESOURCESTRING(CommunicationTcp_RS_AdresseApresActivation,
                  "Impossible de modifier l'adresse après avoir activé la communication")

inline constexpr std::int64_t DELAI_HEARTBEAT_MS = 60000;
inline constexpr std::int64_t TAILLE_MAX_FILE_ENVOI = 524288000;

// A timer that can be switched on and off; switching on restarts its period.
class TMinuterieTcp
{
public:
  TMinuterieTcp(std::int64_t AIntervalleMs, std::function<void()> ATache) : FIntervalle(AIntervalleMs), FTache(std::move(ATache)) {}
  ~TMinuterieTcp() { Activer(false); }
  TMinuterieTcp(const TMinuterieTcp&) = delete;
  TMinuterieTcp& operator=(const TMinuterieTcp&) = delete;
  void DefinirBoucle(IBoucleEvenements* ABoucle);
  void Activer(bool AActif);
  // Activer(false) then Activer(AActif), the timer kept when it stays active.
  void Relancer(bool AActif);
  bool Actif() const { return FId != 0; }
  std::int64_t Intervalle() const { return FIntervalle; }

private:
  IBoucleEvenements* FBoucle = nullptr;
  std::int64_t FIntervalle;
  std::function<void()> FTache;
  std::uint64_t FId = 0;
};

// The endpoint's owner: the one way the TCP layer reports to the layer above it (the
// multicast events of the endpoint are for everybody else). The reports both forms make
// are here; each form's owner adds its own (IProprietaireClientTcp, IProprietaireServeurTcp),
// so an owner implements exactly what its endpoint reports. A null owner hears nothing.
class IProprietaireCommunicationTcp
{
public:
  virtual ~IProprietaireCommunicationTcp() = default;
  virtual void SurActivation(TCommunicationTcp* ASender) = 0;
  virtual void SurDesactivation(TCommunicationTcp* ASender) = 0;
  virtual void SurConnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                            std::int32_t AIdentConnexionServeur) = 0;
  virtual void SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                              std::int32_t AIdentConnexionServeur, const std::string& ANomCanal) = 0;
  virtual void SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect,
                                     std::int32_t AIdentServeurDonnees, std::int32_t AIdentServeurLicences) = 0;
  // A received network order's parameter block (the bytes live until the call returns).
  virtual void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresseEmetteur,
                                   std::int32_t AIdentConnexion, std::int32_t AAutorisationsSpeciales,
                                   std::span<const std::uint8_t> AParametre) = 0;
  // AErrorCode set to 0: the error is handled (the connection closes itself after it).
  virtual void SurErreurSocket(TCommunicationTcp* ASender, TConnexionTcp* AConnexion, TErrorEvent AErrorEvent,
                               std::int32_t& AErrorCode) = 0;
};

// What the connecting form also reports and asks.
class IProprietaireClientTcp : public virtual IProprietaireCommunicationTcp
{
public:
  // The owner's fields of the client's host record, before the endpoint adds its own.
  virtual void OnRemplirInfosHostClient(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                        TEnvoiHostClient& AHostClient) = 0;
  // The server's host record; false stops the decoding of this read.
  virtual bool OnReceptionHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                      TEnvoiHostServeur& AHostServeur) = 0;
  virtual void SurAffectationIdentConnexion(std::int32_t AIdentLocal, std::int32_t AIdentConnexion) = 0;
};

// What the listening form also reports and asks.
class IProprietaireServeurTcp : public virtual IProprietaireCommunicationTcp
{
public:
  virtual void OnRemplirInfosHostServeur(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                         TEnvoiHostServeur& AHostServeur) = 0;
  virtual void OnReceptionHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient,
                                     bool AClientAutorise) = 0;
  virtual void SurChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                              const TypeTableauInfosConnexionsTcp& AInfosConnexions) = 0;
  virtual void SurSuppressionInfosDistant(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur) = 0;
  // The event-journal line of a failed read on a client's connection, or of refused accepts.
  virtual void EcrireJournalEvenement(const std::string& ALigne) = 0;
  // The same for what a connection not logged in caused: ASource the key it is counted
  // under, ACause the kind of event; the owner may fold a flood of them.
  virtual void EcrireJournalEtranger(const std::string& ASource, const std::string& ACause, const std::string& ALigne)
  {
    (void)ASource;
    (void)ACause;
    EcrireJournalEvenement(ALigne);
  }
};

class TCommunicationTcp : private IObservateurConnexionTcp
{
public:
  ~TCommunicationTcp() override;
  TCommunicationTcp(const TCommunicationTcp&) = delete;
  TCommunicationTcp& operator=(const TCommunicationTcp&) = delete;

  bool Activer();
  bool Desactiver(TypeModeDeconnexionApplicatif AMode);
  bool Actif() const { return FActif; }

  // Timers run on this loop from now on (a test's clock).
  virtual void SetBoucleMinuteries(IBoucleEvenements* ABoucle);
  // Where "ConfigReseau.ini" is read on activation; empty: system buffer sizes.
  void SetDossierDonnees(std::string ADossier) { FDossierDonnees = std::move(ADossier); }

  void SetAdresseDistant(const std::string& AValeur);
  void SetPortDistant(std::uint16_t AValeur);
  const std::string& AdresseDistant() const { return FAdresseDistant; }
  std::uint16_t PortDistant() const { return FPortDistant; }
  const std::string& AdresseLocal() const { return FAdresseLocal; }
  void SetAdresseLocal(const std::string& AValeur) { FAdresseLocal = AValeur; }
  std::uint16_t PortLocal() const { return FPortLocal; }
  void SetPortLocal(std::uint16_t AValeur) { FPortLocal = AValeur; }
  TypeGenreApplicationKovalin GenreApplication() const { return FGenreApplication; }
  void SetGenreApplication(TypeGenreApplicationKovalin AValeur) { FGenreApplication = AValeur; }
  TypeProduitKovalin GenreProduit() const { return FGenreProduit; }
  void SetGenreProduit(TypeProduitKovalin AValeur) { FGenreProduit = AValeur; }
  const std::string& NomApplication() const { return FNomApplication; }
  void SetNomApplication(const std::string& AValeur) { FNomApplication = AValeur; }

  void SetProduitsCompatibles(const TypeProduitsKovalin& AValeur) { FProduitsCompatibles = AValeur; }
  const TypeProduitsKovalin& ProduitsCompatibles() const { return FProduitsCompatibles; }
  void SetTraceFormatEchanges(TTraceSimple* ATrace) { FTraceFormatEchanges = ATrace; }
  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool A) { FKeepAlive = A; }
  std::int32_t CodeErreur() const { return FCodeErreur; }
  TErrorEvent ErreurEvenement() const { return FErreurEvenement; }
  TGestionnaireInvocateursMultiples* GestionnaireEvenements() const { return FGestionnaireEvenements; }

  // Encoder: the parameter block is the blocks taken from the last to the first.
  void EnvoyerOrdre(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                    const std::vector<std::span<const std::uint8_t>>& ABlocs = {});
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations, std::span<const std::uint8_t> ABuffer);
  // The same order for the payload AEntete then ADonnees, copied once, into the
  // connection's send queue: a forwarded payload is neither joined to its envelope nor
  // framed in a buffer of its own.
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations, std::span<const std::uint8_t> AEntete,
                          std::span<const std::uint8_t> ADonnees);
  void EnvoyerHostClient(std::int32_t AIdentConnexion, const TEnvoiHostClient& AHostClient,
                         TypeVersionHostClient AVersionFormatHost);
  void EnvoyerHostServeur(std::int32_t AIdentConnexion, const TEnvoiHostServeur& AHostServeur,
                          TypeVersionHostServeur AVersionFormatHost);

  virtual std::string AdresseIPSocketServeur() const = 0;
  virtual std::uint16_t PortServeur() const = 0;
  virtual std::string GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion) = 0;
  virtual std::int32_t DuClientOuAuClient(std::int32_t AIdentClient) const = 0;
  // Whether a frame for AIdentConnexion can leave now (a client: connected; a server: a
  // row has it).
  virtual bool ConnexionOuverte(std::int32_t AIdentConnexion) const = 0;
  virtual void SendHeartBeat(TCommunicationTcp* ASender);

protected:
  // ABoucle: the main loop (an Asio loop) that drives the sockets and, unless
  // SetBoucleMinuteries says otherwise, the timers. AProprietaire may be null (nobody
  // listens) and is not owned; each form takes its own kind of owner.
  TCommunicationTcp(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle,
                    IProprietaireCommunicationTcp* AProprietaire);
  void DefinirProprietaire(IProprietaireCommunicationTcp* AProprietaire) { FProprietaire = AProprietaire; }
  virtual void SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal, const std::string& ARaison);
  virtual void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) = 0;
  // Where a frame for AIdentConnexion goes: false when it is not even encoded (a server
  // without a row for it); AConnexion null when it is dropped once encoded.
  virtual bool ConnexionDEnvoi(std::int32_t AIdentConnexion, TConnexionTcp*& AConnexion) = 0;
  virtual bool ActiverCommunication();
  virtual bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode);
  virtual void TraiterExceptionLecture(TConnexionTcp* AConnexion, const std::exception& AException);
  virtual void FermerSocket(TConnexionTcp* AConnexion) = 0;

  // The write routine: what the socket does not take now waits in the connection's
  // send queue, in order; past its limit the connection is closed.
  void EcrireTrame(TConnexionTcp& AConnexion, TBytes&& ATrame);
  void EcrireTrame(TConnexionTcp& AConnexion, std::span<const std::span<const std::uint8_t>> AMorceaux);
  void ApresEcriture(TConnexionTcp& AConnexion);
  void AppliquerTaillesTampons(int ADescripteur);
  void Tracer(const std::string& ALigne, std::int32_t ANiveau);
  // Formats only when there is a trace: reads and writes pay nothing otherwise.
  void TracerFormat(std::string_view AFormat, TArgs AArgs, std::int32_t ANiveau);
  // The decoder's trace of the frames (empty without a trace).
  TTraceEchanges TraceEchanges();
  // A new connection traces its sends in this endpoint's trace.
  void ConfierTrace(TConnexionTcp& AConnexion) const { AConnexion.SetTrace(&FTraceFormatEchanges); }
  void ActiverMinuterieHeartbeat();
  void PlanifierUneFois(std::int64_t ADelaiMs, std::function<void()> ATache);
  void AnnulerPlanifies();
  IObservateurConnexionTcp& Observateur() { return *this; }

  IBoucleEvenements& FBoucle;
  IBoucleEvenements* FBoucleMinuteries;
  TGestionnaireInvocateursMultiples* FGestionnaireEvenements;
  bool FActif = false;
  bool FSocketValide = false;
  bool FKeepAlive = false;
  std::string FAdresseLocal = "0.0.0.0";
  std::uint16_t FPortLocal = 0;
  std::string FAdresseDistant = "127.0.0.1";
  std::uint16_t FPortDistant = 0;
  TypeGenreApplicationKovalin FGenreApplication = GAI_Indefini;
  TypeProduitKovalin FGenreProduit = PKV_NONASSIGNE;
  std::string FNomApplication;
  std::string FDossierDonnees;
  TypeProduitsKovalin FProduitsCompatibles;
  TTraceSimple* FTraceFormatEchanges = nullptr;
  std::int32_t FCodeErreur = 0;
  TErrorEvent FErreurEvenement = eeGeneral;
  TMinuterieTcp FTimerKeepAlive;
  std::vector<std::uint64_t> FPlanifies;

private:
  // The connection's error report; each form handles the others (opened, read, closed)
  // itself and tells the owner.
  void ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode) override;

  IProprietaireCommunicationTcp* FProprietaire;
};

class TCommunicationTcpClient : public TCommunicationTcp
{
public:
  TCommunicationTcpClient(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle,
                          IProprietaireClientTcp* AProprietaire = nullptr);
  ~TCommunicationTcpClient() override;

  // Null: nobody listens. Not owned.
  void SetProprietaire(IProprietaireClientTcp* AProprietaire);
  void EnvoyerHostClient(std::int32_t AIdentConnexion, TypeVersionHostClient AVersionFormatHost);
  using TCommunicationTcp::EnvoyerHostClient;

  bool Connecte() const { return FConnecte; }
  std::int32_t IdentConnexionDirecte() const { return FIdentConnexionDirecte; }
  std::int32_t IdentConnexionServeurDonnees() const { return FIdentConnexionServeurDonnees; }
  std::int32_t IdentConnexionServeurLicences() const { return FIdentConnexionServeurLicences; }
  const std::string& NomCanal() const { return FNomCanal; }

  std::int32_t DuClient(std::int32_t AIdentClient) const { return DuClientOuAuClient(AIdentClient); }
  void DemanderIdentConnexion(std::int32_t AIdentLocal, const std::string& ANomCanal,
                              const TAdresseSocketIPv4& AAdresseLocale);
  void NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur);
  void GetTailleBuffersSocket(std::int32_t& AReception, std::int32_t& AEnvoi);
  bool EstEnConnexionInterne() const;

  std::string AdresseIPSocketServeur() const override;
  std::uint16_t PortServeur() const override { return FPortDistant; }
  std::string GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion) override;
  std::int32_t DuClientOuAuClient(std::int32_t AIdentClient) const override
  {
    return AIdentClient != 0 ? AIdentClient : FIdentConnexionDirecte;
  }
  bool ConnexionOuverte(std::int32_t) const override { return FConnecte; }
  void SendHeartBeat(TCommunicationTcp* ASender) override;

protected:
  void SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal, const std::string& ARaison) override;
  // A decoded order: heartbeat, network order, server host record, identifiers.
  bool TraiterOrdre(const TAdresseSocketIPv4& AAdresse, const TOrdreRecu& AOrdre);
  void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) override;
  bool ConnexionDEnvoi(std::int32_t AIdentConnexion, TConnexionTcp*& AConnexion) override;
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
  void RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient);
  void FermerSocket(TConnexionTcp* AConnexion) override;

private:
  // The connection's reports: opened, then (ConnexionFermee) closed.
  void ConnexionEtablie(TConnexionTcp& AConnexion) override;
  void ConnexionFermee(TConnexionTcp& AConnexion) override;
  // The read handler: the bytes speak under identifier 0 and every read is allowed.
  bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) override;
  void LibererSocket();

  // The connection of the current activation; a new one each time.
  std::shared_ptr<TConnexionTcp> FConnexion;
  bool FConnecte = false;
  std::int32_t FIdentConnexionDirecte = 0;
  std::int32_t FIdentConnexionServeurDonnees = 0;
  std::int32_t FIdentConnexionServeurLicences = 0;
  std::string FNomCanal;
  IProprietaireClientTcp* FProprietaireClient = nullptr;
};

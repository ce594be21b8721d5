// The message-driven TCP endpoint: TCommunicationTcpClient opens one connection to a
// server, TCommunicationTcpServeur (its own unit) listens and serves many. Both
// exchange frames and orders, host records and connection identifiers, keep
// connections alive with heartbeats, and report to their owner through handlers and
// to subscribers through multicast events. Main thread only: sockets and timers run
// on the loop given at creation; no locks.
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
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/TrameTCP.h"

class IBoucleEvenements;
class TGestionnaireInvocateursMultiples;
class TSocketTcp;
class TTraceSimple;
class TCommunicationTcp;
class ISocketTcpObservateur;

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
  bool Actif() const { return FId != 0; }
  std::int64_t Intervalle() const { return FIntervalle; }

private:
  IBoucleEvenements* FBoucle = nullptr;
  std::int64_t FIntervalle;
  std::function<void()> FTache;
  std::uint64_t FId = 0;
};

using TSurActivation = std::function<void(TCommunicationTcp* ASender)>;
using TSurConnexionInterne =
    std::function<void(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur)>;
using TSurDeconnexionInterne = std::function<void(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                                  std::int32_t AIdentConnexionServeur, const std::string& ANomCanal)>;
using TSurCommunicationPreteTcp = std::function<void(std::int32_t AIdentLocal, std::int32_t AIdentDirect,
                                                     std::int32_t AIdentServeurDonnees, std::int32_t AIdentServeurLicences)>;
using TRemplirHostClient =
    std::function<void(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient)>;
using TRemplirHostServeur =
    std::function<void(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, TEnvoiHostServeur& AHostServeur)>;
using TSurReceptionHostClient =
    std::function<void(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise)>;
using TSurReceptionHostServeur = std::function<bool(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                                    TEnvoiHostServeur& AHostServeur)>;
using TOnExecutionOrdreReseau =
    std::function<void(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresseEmetteur, std::int32_t AIdentConnexion,
                       std::int32_t AAutorisationsSpeciales, TBytes& AParametre)>;
using TSurAffectationIdentConnexion = std::function<void(std::int32_t AIdentLocal, std::int32_t AIdentConnexion)>;
using TSocketErrorEvent =
    std::function<void(TCommunicationTcp* ASender, TSocketTcp* ASocket, TErrorEvent AErrorEvent, std::int32_t& AErrorCode)>;

class TCommunicationTcp
{
public:
  // ABoucle: the main loop (an Asio loop) that drives the sockets and, unless
  // SetBoucleMinuteries says otherwise, the timers.
  TCommunicationTcp(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle);
  virtual ~TCommunicationTcp();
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
  std::string FAdresseLocal = "0.0.0.0";
  std::uint16_t FPortLocal = 0;
  TypeGenreApplicationKovalin FGenreApplication = GAI_Indefini;
  TypeProduitKovalin FGenreProduit = PKV_NONASSIGNE;
  std::string FNomApplication;

  void SetProduitsCompatibles(const TypeProduitsKovalin& AValeur) { FProduitsCompatibles = AValeur; }
  const TypeProduitsKovalin& ProduitsCompatibles() const { return FProduitsCompatibles; }
  void SetTraceFormatEchanges(TTraceSimple* ATrace) { FTraceFormatEchanges = ATrace; }
  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool A) { FKeepAlive = A; }
  std::int32_t CodeErreur() const { return FCodeErreur; }
  TErrorEvent ErreurEvenement() const { return FErreurEvenement; }
  TGestionnaireInvocateursMultiples* GestionnaireEvenements() const { return FGestionnaireEvenements; }

  TSurActivation SurActivation, SurDesactivation;
  TRemplirHostClient OnRemplirInfosHostClient;
  TRemplirHostServeur OnRemplirInfosHostServeur;
  TSurReceptionHostClient OnReceptionHostClient;
  TSurReceptionHostServeur OnReceptionHostServeur;
  TSurConnexionInterne SurConnexion;
  TSurDeconnexionInterne SurDeconnexion;
  TSurCommunicationPreteTcp SurCommunicationPrete;
  TSocketErrorEvent SurErreurSocket;
  TOnExecutionOrdreReseau ExecuterOrdreReseau;

  // Encoder: the parameter block is the blocks taken from the last to the first.
  void EnvoyerOrdre(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                    const std::vector<std::span<const std::uint8_t>>& ABlocs = {});
  virtual void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                  std::span<const std::uint8_t> ABuffer);
  void EnvoyerHostClient(std::int32_t AIdentConnexion, const TEnvoiHostClient& AHostClient,
                         TypeVersionHostClient AVersionFormatHost);
  void EnvoyerHostClient(std::int32_t AIdentConnexion, TypeVersionHostClient AVersionFormatHost);
  void EnvoyerHostServeur(std::int32_t AIdentConnexion, const TEnvoiHostServeur& AHostServeur,
                          TypeVersionHostServeur AVersionFormatHost);
  void EnvoyerHostServeur(std::int32_t AIdentConnexion, TypeVersionHostServeur AVersionFormatHost);

  virtual std::string AdresseIPSocketServeur() const = 0;
  virtual std::uint16_t PortServeur() const = 0;
  virtual std::string GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion) = 0;
  virtual std::int32_t DuClientOuAuClient(std::int32_t AIdentClient) const = 0;
  virtual void SendHeartBeat(TCommunicationTcp* ASender);

protected:
  friend class TObservateurSocketsTcp;

  virtual void SignalerMauvaisFormat(TSocketTcp* ASocket, const std::string& ANomCanal, const std::string& ARaison);
  virtual bool TraiterOrdre(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentSocket, const TOrdreRecu& AOrdre);
  virtual void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) = 0;
  virtual bool ActiverCommunication();
  virtual bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode);
  virtual void RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient);
  // AQuelle: 0 send queue, 1 receive queue.
  virtual bool GetBufferSocket(TSocketTcp* ASocket, int AQuelle, TBufferDynamique*& ABuffer, std::int32_t& AIdent) = 0;
  virtual bool LectureAutorisee(std::int32_t AIdentConnexion) = 0;
  // A readable socket that has no queue: true to keep watching it.
  virtual bool LectureSansFile(TSocketTcp*) { return false; }
  virtual void ConnexionSocket(TSocketTcp* ASocket) = 0;
  virtual void DeconnexionSocket(TSocketTcp* ASocket) = 0;
  virtual void TraiterExceptionLecture(TSocketTcp* ASocket, const std::exception& AException);
  virtual void FermerSocket(TSocketTcp* ASocket) = 0;
  virtual std::span<const std::uint32_t> OrdresGeres() const = 0;
  // The description a malformed frame names before the identifier is known.
  virtual std::string NomCanalSocket(TSocketTcp* ASocket) = 0;

  // Socket notifications (from the socket layer).
  // False when nothing was read (no queue, or reading refused).
  bool LectureSocket(TSocketTcp* ASocket);
  void EcritureSocket(TSocketTcp* ASocket);
  void ErreurSocket(TSocketTcp* ASocket, TErrorEvent AEvenement, std::int32_t& ACode);
  // The write routine: what the socket does not take now waits in AFile, in order.
  void EcrireTrame(TSocketTcp* ASocket, TBufferDynamique& AFile, TBytes&& ATrame);
  void AppliquerTaillesTampons(int ADescripteur);
  void Tracer(const std::string& ALigne, std::int32_t ANiveau);
  // Formats only when there is a trace: reads and writes pay nothing otherwise.
  void TracerFormat(std::string_view AFormat, TArgs AArgs, std::int32_t ANiveau);
  void ActiverMinuterieHeartbeat();
  void PlanifierUneFois(std::int64_t ADelaiMs, std::function<void()> ATache);
  ISocketTcpObservateur& Observateur();
  void AnnulerPlanifies();

  IBoucleEvenements& FBoucle;
  IBoucleEvenements* FBoucleMinuteries;
  TGestionnaireInvocateursMultiples* FGestionnaireEvenements;
  std::unique_ptr<class TObservateurSocketsTcp> FObservateur;
  bool FActif = false;
  bool FSocketValide = false;
  bool FKeepAlive = false;
  std::string FAdresseDistant = "127.0.0.1";
  std::uint16_t FPortDistant = 0;
  std::string FDossierDonnees;
  TypeProduitsKovalin FProduitsCompatibles;
  TTraceSimple* FTraceFormatEchanges = nullptr;
  std::int32_t FCodeErreur = 0;
  TErrorEvent FErreurEvenement = eeGeneral;
  TMinuterieTcp FTimerKeepAlive;
  std::vector<std::uint64_t> FPlanifies;
};

class TCommunicationTcpClient : public TCommunicationTcp
{
public:
  TCommunicationTcpClient(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle);
  ~TCommunicationTcpClient() override;

  bool Connecte() const { return FConnecte; }
  std::int32_t IdentConnexionDirecte() const { return FIdentConnexionDirecte; }
  std::int32_t IdentConnexionServeurDonnees() const { return FIdentConnexionServeurDonnees; }
  std::int32_t IdentConnexionServeurLicences() const { return FIdentConnexionServeurLicences; }
  const std::string& NomCanal() const { return FNomCanal; }
  TSurAffectationIdentConnexion SurAffectationIdentConnexion;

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
  void SendHeartBeat(TCommunicationTcp* ASender) override;

protected:
  void SignalerMauvaisFormat(TSocketTcp* ASocket, const std::string& ANomCanal, const std::string& ARaison) override;
  bool TraiterOrdre(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentSocket, const TOrdreRecu& AOrdre) override;
  void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) override;
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
  void RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient) override;
  bool GetBufferSocket(TSocketTcp* ASocket, int AQuelle, TBufferDynamique*& ABuffer, std::int32_t& AIdent) override;
  bool LectureAutorisee(std::int32_t) override { return true; }
  void ConnexionSocket(TSocketTcp* ASocket) override;
  void DeconnexionSocket(TSocketTcp* ASocket) override;
  void FermerSocket(TSocketTcp* ASocket) override;
  std::span<const std::uint32_t> OrdresGeres() const override { return ORDRES_COTE_CLIENT; }
  std::string NomCanalSocket(TSocketTcp*) override { return GetInfoConnexionDepuisIdent(FIdentConnexionDirecte); }

private:
  void LibererSocket();

  std::shared_ptr<TSocketTcp> FSocket;
  bool FConnecte = false;
  TBufferDynamique* FBuffersCommunication[2] = {nullptr, nullptr};
  std::int32_t FIdentConnexionDirecte = 0;
  std::int32_t FIdentConnexionServeurDonnees = 0;
  std::int32_t FIdentConnexionServeurLicences = 0;
  std::string FNomCanal;
};

// The listening form of the TCP endpoint: accepts programs within its caps, gives each
// a connection identifier (reused only long after its last use), keeps one row per
// program in its connected-clients table, answers host records, routes frames for
// programs behind a relay to the relay's socket, sends heartbeats to silent direct
// clients, and bounds what a connection whose program has not logged in may hold,
// inflate and take, how long its frames may take and how long it may stay idle; at the
// cap of all connections the longest idle of those gives its place (AdmissionTcp.h).
// Its connections may be spread over several loops (BouclesConnexionsTcp.h); everything
// here runs on the server's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/BouclesConnexionsTcp.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/Type_CommIp.h"

class IControleurBlacklistage;
class TAccepteurTcp;

// Where the server writes its journal lines; any may be absent.
class IJournalDeconnexionClientsMorts
{
public:
  virtual ~IJournalDeconnexionClientsMorts() = default;
  virtual void SetActif(bool AActif) = 0;
  virtual void Ecrire(const std::string& ALigne) = 0;
};

KV_RESOURCESTRING(CommunicationTcpServeur_RS_AcceptationImpossible_DS, "Connexions refusées sur le port %d : %s")

inline constexpr std::int64_t DELAI_CONTROLE_ACTIVITE_MS = 10000;
inline constexpr std::int64_t DELAI_AVANT_DECONNEXION_FORCEE_MS = 100;
// The period of the timer that counts the admission's ticks and checks the frames' deadlines.
inline constexpr std::int64_t DELAI_TIC_ADMISSION_MS = 1000;
// Descriptors the program keeps below its limit, beyond those it holds when it starts
// listening: what it opens later (its link, files, journals).
inline constexpr std::int32_t DESCRIPTEURS_RESERVES = 64;
// With other loops, the connections closed here whose descriptors their loops may not have
// closed yet: within the connections' share of the descriptors, the listener waiting past it.
inline constexpr std::int32_t FERMETURES_EN_COURS_MAX = 16;
// Freeing a buffer at least this large gives the heap's free pages back to the system (at
// the next tick, once for all that were freed meanwhile).
inline constexpr std::int64_t SEUIL_MEMOIRE_A_RENDRE = 65536;
// With several loops, the most connections the server's own loop takes back from the others
// by load: those it carries answer without a thread's wake-up each way.
inline constexpr std::size_t CONNEXIONS_BOUCLE_PRINCIPALE = 8;
// So does a fall of this many open connections since the last time: what many small
// connections held is given back too.
inline constexpr std::size_t BAISSE_CONNEXIONS_MEMOIRE_A_RENDRE = 256;
// The programs a closed connection had announced leave this many at a time, the loop
// serving the others between two steps.
inline constexpr std::size_t PROGRAMMES_SUPPRIMES_PAR_ETAPE = 128;

class TCommunicationTcpServeur : public TCommunicationTcp, private IServeurBouclesTcp
{
public:
  TCommunicationTcpServeur(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle,
                           IJournalDeconnexionClientsMorts* AJournalDeconnexionClientsMorts = nullptr,
                           IProprietaireServeurTcp* AProprietaire = nullptr);
  ~TCommunicationTcpServeur() override;

  // Null: nobody listens. Not owned.
  void SetProprietaire(IProprietaireServeurTcp* AProprietaire);
  // This server's host record, with the owner's fields, to AIdentConnexion.
  void EnvoyerHostServeur(std::int32_t AIdentConnexion, TypeVersionHostServeur AVersionFormatHost);
  using TCommunicationTcp::EnvoyerHostServeur;

  const TXiClientConnecte* TableClientConnecte() const { return FTableClientConnecte.get(); }
  // The port actually listened on (FPortLocal 0 asks the system for one).
  std::uint16_t PortEcoute() const;
  // The acceptor's line of failed accepts (TSuiviAcceptation's: the first at once, then at
  // most one a minute with the count; out of descriptors, with the limit) to the owner's journal.
  void SignalerRefus(const std::string& ATexte);
  bool DeconnecterClientsMorts() const { return FDeconnecterClientsMorts; }
  void SetDeconnecterClientsMorts(bool AValeur);
  // The identifier the next program gets, unless it is still in use by then.
  std::int32_t ProchainIdentConnexion() const { return FIdents.Prochain(); }
  // Tests only: brings the identifiers near their limit.
  void TEST_DefinirProchainIdentConnexion(std::int32_t AIdent) { FIdents.DefinirProchain(AIdent); }
  void SetBoucleMinuteries(IBoucleEvenements* ABoucle) override;
  // The caps; the total of connections also stays below the descriptors the process may open.
  const TLimitesServeurTcp& Limites() const { return FAdmission.Limites; }
  void SetLimites(const TLimitesServeurTcp& ALimites);
  // The program AIdent logged in: its connection (that of its relay for a program behind
  // one) is no longer bounded as a stranger's. False when it has no connection.
  bool AuthentifierConnexion(std::int32_t AIdent);
  // Bytes held now by connections not logged in.
  std::int64_t OctetsRetenusAvantLogin() const { return FAdmission.OctetsRetenusAvantLogin; }
  // The loops the accepted connections are spread over, this server's included (0: as many
  // as the cores the process may use; 1: this loop alone). Taken at the next activation.
  void SetNombreBoucles(std::size_t AK) { FNombreBoucles = AK; }
  std::size_t NombreBoucles() const { return FNombreBoucles; }
  // Those of the current activation (1 when inactive).
  std::size_t BouclesActives() const { return FBoucles ? FBoucles->NombreBoucles() : 1; }
  // With other loops, the most connections this loop takes back from them (those that keep
  // it busy: TBouclesConnexionsTcp::Choisir); 0: it carries none.
  void SetConnexionsBouclePrincipale(std::size_t AN)
  {
    FConnexionsBouclePrincipale = AN;
    if (FBoucles) FBoucles->SetPartPrincipale(AN);
  }
  std::size_t ConnexionsBouclePrincipale() const { return FConnexionsBouclePrincipale; }
  // The connections this loop carries now (all of them with one loop).
  std::size_t ConnexionsPrincipale() const override;
  // Rows of programs whose connection closed, still to be removed by the next steps.
  std::size_t SuppressionsEnAttente() const { return FSuppressionsDifferees.size() - FSuppressionSuivante; }

  std::int32_t AuClient(std::int32_t AIdentConnexion) const { return AIdentConnexion; }
  bool TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClientConnecte) const;
  bool TrouverClientConnecteDeSocket(const TConnexionTcp* AConnexion, std::uint32_t& ANumero,
                                     TypeClientIP& AClientConnecte) const;
  // The stored row, read in place; nullptr when there is none.
  const TypeClientIP* LigneDIdent(std::int32_t AIdent) const;
  bool TrouverClientConnecteAuZororo(std::int32_t AIdentConnexionServeur, std::uint32_t& ANumeroClientConnecte,
                                     TypeClientIP& AClientConnecte) const;
  bool TrouverParentClientConnecte(std::int32_t AIdent, std::uint32_t& ANumeroClientConnecte,
                                   TypeClientIP& AClientConnecte) const;
  void ModifierClientConnecte(std::uint32_t ANumeroClientConnecte, const TypeClientIP& AClientConnecte);
  std::size_t NombreSocketsOuverts() const { return FConnexions.size(); }
  std::int32_t NombreClientsConnectes() const { return TCustomXi::NombreArticles(FTableClientConnecte.get()); }

  void EnvoyerIdentConnexion(std::int32_t AIdentConnexion, std::int32_t AIdentLocal, std::int32_t AIdentFinal,
                             std::int32_t AIdentSrvDonnees, std::int32_t AIdentSrvLicences);
  void DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif ASignal,
                                   std::int64_t ADelaiAvantReconnexionMs);
  void FermerConnexionClient(const TypeClientIP& AClientConnecte);
  void ClientNumeroDeconnecte(std::uint32_t ANumeroClientConnecte);
  void ControlerActiviteClients(TCommunicationTcp* ATimer);
  bool AutoriserCreationClientConnecte(const TAdresseSocketIPv4& AAdresseClient);
  // The blacklisting's verdicts on channels (borrowed; null: every channel accepted).
  void SetControleurBlacklistage(IControleurBlacklistage* AControleur) { FControleurBlacklistage = AControleur; }
  IControleurBlacklistage* ControleurBlacklistage() const { return FControleurBlacklistage; }
  // True: a network order under an identifier without a row is dropped here instead of
  // reaching the owner (the endpoint object's rule; off by default).
  void SetOrdresReseauSansLigneIgnores(bool AValeur) { FOrdresReseauSansLigneIgnores = AValeur; }
  std::string GetInfoConnexion(const TypeClientIP& AInfosClient) const;

  std::string AdresseIPSocketServeur() const override { return {}; }
  std::uint16_t PortServeur() const override { return FPortLocal; }
  std::string GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion) override;
  std::int32_t DuClientOuAuClient(std::int32_t AIdentClient) const override { return AIdentClient; }
  bool ConnexionOuverte(std::int32_t AIdentConnexion) const override { return LigneDIdent(AIdentConnexion) != nullptr; }

protected:
  void SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal, const std::string& ARaison) override;
  // A decoded order, AIdentSocket being the connection's own program: heartbeat,
  // network order, host record, identifier request, departure of a program.
  bool TraiterOrdre(TConnexionTcp& AConnexion, std::int32_t AIdentSocket, const TOrdreRecu& AOrdre);
  void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) override;
  bool ConnexionDEnvoi(std::int32_t AIdentConnexion, TConnexionTcp*& AConnexion) override;
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
  // The identifier received bytes speak under: the connection's row, found by its
  // number, whose activity is refreshed. False: nobody takes them (no row).
  virtual bool IdentLecture(TConnexionTcp& AConnexion, std::int32_t& AIdent);
  // The blacklisting's verdict on a read of AConnexion for AIdentConnexion; false refuses it.
  bool LectureAutorisee(TConnexionTcp& AConnexion, std::int32_t AIdentConnexion);
  void TraiterExceptionLecture(TConnexionTcp* AConnexion, const std::exception& AException) override;
  void FermerSocket(TConnexionTcp* AConnexion) override;
  // The description a malformed frame names; built only when one is raised.
  std::string NomCanalSocket(TConnexionTcp* AConnexion);

private:
  // What the other loops read (IServeurBouclesTcp): the same steps as a read of this
  // loop's own connections, from the row to the owner.
  void ConnexionRapatriee(TConnexionTcp& AConnexion) override;
  TLecture LectureDeportee(TConnexionTcp& AConnexion) override;
  void OrdreDeporte(TConnexionTcp& AConnexion, const TOrdreRecu& AOrdre) override;
  void RetenusDeportes(TConnexionTcp& AConnexion, std::int64_t AOctets) override;
  void ExceptionDeportee(TConnexionTcp& AConnexion, const std::exception& AException) override;
  void RefusDeporte(TConnexionTcp& AConnexion, const std::string& AMotif) override;
  bool GonflageDeporte(TConnexionTcp& AConnexion, std::int64_t AOctets) override;
  void FermetureFaite() override;
  TLimitesBouclesTcp LimitesBoucles() const;
  // Room for one more accepted descriptor: the open connections and the closes still under
  // way on the other loops below the cap and what may be under way.
  bool PlacePourAccepter() const;

  // The connection's reports: accepted (from Accepter), then closed.
  void ConnexionEtablie(TConnexionTcp& AConnexion) override;
  void ConnexionFermee(TConnexionTcp& AConnexion) override;
  // The read handler, whole: row, verdict, decoding, orders, up to the owner.
  bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) override;
  // The whole frames of AFile for AIdent, ALus of its bytes just read. False: the reads
  // stop, a compressed body waiting for the budget of its turn.
  bool DecoderFile(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int32_t AIdent, std::int64_t ALus);
  // Each tick: what waited for the inflating budget is decoded, in its order.
  void ReprendreGonflages();
  // The newcomer is admitted while the connections are above their total: the longest
  // idle of those not logged in are closed for it. False (with the reason) when none is left.
  bool FairePlace(TConnexionTcp& ANouvelle, std::string& ARaison);
  // The rows queued by a closed connection, a step of them (all of them when AToutes).
  void SupprimerDifferees(bool AToutes);
  void PlanifierEtapeSuppression();
  // The source a refusal of AConnexion is journalled under (an IPv6 one: its /64).
  static std::string SourceDe(TConnexionTcp& AConnexion);
  friend class TAccepteurTcp;
  void Accepter(std::shared_ptr<TConnexionTcp> AConnexion);
  // The accepted connection leaves the endpoint's list (it may be the last owner).
  std::shared_ptr<TConnexionTcp> Oublier(TConnexionTcp& AConnexion);
  void SupprimerTable();
  void NotifierChangementClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                          const TypeInfosConnexionTcp& AInfosConnexion);
  void NotifierChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                           const TypeTableauInfosConnexionsTcp& AInfosConnexions);
  // AConnexionParent: the connection that announced the rows below, when it is known.
  void SupprimerRecursif(std::uint32_t ANumero, TypeTableauInfosConnexionsTcp& ASupprimees, TConnexionTcp* AConnexionParent);
  std::int32_t NouvelIdent();
  // AIdent is the connection of AIdentSocket or a program reached through it; an
  // identifier without a row (or 0) counts as reached when AInconnuAccepte.
  bool AtteintPar(std::int32_t AIdent, std::int32_t AIdentSocket, bool AInconnuAccepte) const;
  void TraiterDemandeIdentConnexion(TConnexionTcp& AConnexion, std::int32_t AIdentConnexion, const TOrdreRecu& AOrdre);
  // Each tick: the refusals' period, the deadlines of frames, the memory given back.
  void ControlerEcheances();
  // After a read: the deadline of the frame under way and the bytes held before login.
  void SuivreReception(TConnexionTcp& AConnexion, std::int64_t AAvant, std::int64_t ARecus, std::int64_t AApres);
  // Closes the connections not logged in that hold the most until the total is below its cap.
  void ReduireOctetsRetenus();
  // The cap of all connections brought under what the descriptor limit leaves them.
  void LimiterAuxDescripteurs();
  // One line per address and period, to the event journal and the standard error.
  void JournaliserRefus(const std::string& AAdresse, const std::string& ARaison);

  // The row of a direct program in place, for the per-read path.
  TypeClientIP* LigneDeConnexion(const TConnexionTcp& AConnexion);

  std::unique_ptr<TXiClientConnecte> FTableClientConnecte;
  TAdmissionTcp FAdmission;
  TDistributeurIdents FIdents;
  // The total of connections allowed by the caps and the descriptors, set at activation.
  std::int32_t FConnexionsMax = 0;
  // A large buffer was freed since the last tick.
  bool FMemoireARendre = false;
  // The most connections open since the memory was last given back.
  std::size_t FConnexionsPic = 0;
  // Connections whose compressed body waits for its budget, in their order.
  std::vector<std::weak_ptr<TConnexionTcp>> FEnAttenteGonflage;
  // The same for the other loops' connections, with the bytes each asks for.
  std::vector<std::pair<std::weak_ptr<TConnexionTcp>, std::int64_t>> FGonflagesDeportes;
  // Identifiers of the rows a closed connection had announced, removed by steps.
  std::vector<std::int32_t> FSuppressionsDifferees;
  std::size_t FSuppressionSuivante = 0;
  bool FEtapeSuppressionPlanifiee = false;
  // Expires with the server: a posted step finds it gone.
  std::shared_ptr<int> FVivant = std::make_shared<int>(0);
  bool FDeconnecterClientsMorts = true;
  IJournalDeconnexionClientsMorts* FJournalDeconnexionClientsMorts;
  TMinuterieTcp FTimerControleActiviteClients;
  TMinuterieTcp FTimerEcheances;
  std::unique_ptr<TAccepteurTcp> FAccepteur;
  // Owns the accepted connections, with or without a row (rows point at them); each
  // knows its place here.
  std::vector<std::shared_ptr<TConnexionTcp>> FConnexions;
  IControleurBlacklistage* FControleurBlacklistage = nullptr;
  std::string FNomCanalLecture;  // the channel's name for the verdict on a read
  bool FOrdresReseauSansLigneIgnores = false;
  IProprietaireServeurTcp* FProprietaireServeur = nullptr;
  std::size_t FNombreBoucles = 1;
  std::size_t FConnexionsBouclePrincipale = CONNEXIONS_BOUCLE_PRINCIPALE;
  // The other loops of this activation (none with one loop); they go before the connections.
  std::unique_ptr<TBouclesConnexionsTcp> FBoucles;
};

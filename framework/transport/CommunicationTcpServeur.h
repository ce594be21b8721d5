// The listening form of the TCP endpoint: accepts programs, gives each a connection
// identifier that is never reused, keeps one row per program in its connected-
// clients table, answers host records, routes frames for programs behind a relay to
// the relay's socket, and sends heartbeats to silent direct clients.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
KV_RESOURCESTRING(CommunicationTcpServeur_RS_LimiteDescripteurs_D,
                  " (limite de %d descripteurs ouverts atteinte : LimitNOFILE de l'unité)")

inline constexpr std::int64_t DELAI_CONTROLE_ACTIVITE_MS = 10000;
inline constexpr std::int64_t DELAI_AVANT_DECONNEXION_FORCEE_MS = 100;
// What one connection can make the server hold through CM_DEMANDER_IDENT_CONNEXION.
inline constexpr std::int32_t MAX_CLIENTS_PAR_CONNEXION = 65536;
inline constexpr std::size_t TAILLE_MAX_NOM_CANAL = 4096;

class TCommunicationTcpServeur : public TCommunicationTcp
{
public:
  TCommunicationTcpServeur(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle,
                           IJournalDeconnexionClientsMorts* AJournalDeconnexionClientsMorts = nullptr,
                           IProprietaireCommunicationTcp* AProprietaire = nullptr);
  ~TCommunicationTcpServeur() override;

  const TXiClientConnecte* TableClientConnecte() const { return FTableClientConnecte.get(); }
  // The port actually listened on (FPortLocal 0 asks the system for one).
  std::uint16_t PortEcoute() const;
  // The acceptor's word after each accept: AErreur an errno, 0 once one succeeds. The first
  // failure of a run of them goes to the owner's journal (out of descriptors, with the limit).
  void SurAcceptation(int AErreur);
  bool DeconnecterClientsMorts() const { return FDeconnecterClientsMorts; }
  void SetDeconnecterClientsMorts(bool AValeur);
  // Every program, ever, got a smaller identifier than this one.
  std::int32_t ProchainIdentConnexion() const { return FIdentConnexion; }
  // Tests only: brings the identifiers near their limit.
  void TEST_DefinirProchainIdentConnexion(std::int32_t AIdent) { FIdentConnexion = AIdent; }
  void SetBoucleMinuteries(IBoucleEvenements* ABoucle) override;
  // Programs one connection may announce; further requests get no row.
  std::int32_t MaxClientsParConnexion() const { return FMaxClientsParConnexion; }
  void SetMaxClientsParConnexion(std::int32_t AValeur) { FMaxClientsParConnexion = AValeur; }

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
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                          std::span<const std::uint8_t> ABuffer) override;

protected:
  void SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal, const std::string& ARaison) override;
  // A decoded order, AIdentSocket being the connection's own program: heartbeat,
  // network order, host record, identifier request, departure of a program.
  bool TraiterOrdre(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentSocket, const TOrdreRecu& AOrdre);
  void EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame) override;
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
  // The identifier received bytes speak under: the connection's row, found by its
  // number, whose activity is refreshed. False: nobody takes them (no row).
  virtual bool IdentLecture(TConnexionTcp& AConnexion, std::int32_t& AIdent);
  bool LectureAutorisee(std::int32_t AIdentConnexion);
  void ConnexionSocket(TConnexionTcp* AConnexion) override;
  void DeconnexionSocket(TConnexionTcp* AConnexion) override;
  void TraiterExceptionLecture(TConnexionTcp* AConnexion, const std::exception& AException) override;
  void FermerSocket(TConnexionTcp* AConnexion) override;
  // The description a malformed frame names; built only when one is raised.
  std::string NomCanalSocket(TConnexionTcp* AConnexion);

private:
  // The read handler, whole: row, verdict, decoding, orders, up to the owner.
  bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) override;
  friend class TAccepteurTcp;
  void Accepter(std::shared_ptr<TConnexionTcp> AConnexion);
  // The accepted connection leaves the endpoint's list (it may be the last owner).
  std::shared_ptr<TConnexionTcp> Oublier(TConnexionTcp& AConnexion);
  void SupprimerTable();
  void NotifierChangementClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                          const TypeInfosConnexionTcp& AInfosConnexion);
  void NotifierChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                           const TypeTableauInfosConnexionsTcp& AInfosConnexions);
  void SupprimerRecursif(std::uint32_t ANumero, TypeTableauInfosConnexionsTcp& ASupprimees);
  std::int32_t NouvelIdent();
  // AIdent is the connection of AIdentSocket or a program reached through it; an
  // identifier without a row (or 0) counts as reached when AInconnuAccepte.
  bool AtteintPar(std::int32_t AIdent, std::int32_t AIdentSocket, bool AInconnuAccepte) const;
  void TraiterDemandeIdentConnexion(std::int32_t AIdentConnexion, const TOrdreRecu& AOrdre);

  // The row of a direct program in place, for the per-read path.
  TypeClientIP* LigneDeConnexion(const TConnexionTcp& AConnexion);

  std::unique_ptr<TXiClientConnecte> FTableClientConnecte;
  std::int32_t FMaxClientsParConnexion = MAX_CLIENTS_PAR_CONNEXION;
  std::int32_t FIdentConnexion = 1;
  bool FDeconnecterClientsMorts = true;
  IJournalDeconnexionClientsMorts* FJournalDeconnexionClientsMorts;
  TMinuterieTcp FTimerControleActiviteClients;
  std::unique_ptr<TAccepteurTcp> FAccepteur;
  bool FEchecAcceptationSignale = false;
  // Owns the accepted connections, with or without a row (rows point at them); each
  // knows its place here.
  std::vector<std::shared_ptr<TConnexionTcp>> FConnexions;
  IControleurBlacklistage* FControleurBlacklistage = nullptr;
  bool FOrdresReseauSansLigneIgnores = false;
};

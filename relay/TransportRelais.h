// The relay's transport, assembled in one place: the server towards the client
// programs and the link to the main server as a pair, the two network peers that route
// the programs' peer messages over them (towards the programs: isolation on, one
// intermediary per program; towards the main server: the link's intermediary, closed
// whenever the link deactivates), linked, published and sharing one invoker factory, the
// server module (announce, host records, disconnection notices to the programs), the
// subscriptions by function to what the client-facing peer reaches, and the trace of the
// server's connections. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/I_ProprietaireClientServeur.h"
#include "relay/ConfigZororo.h"

class IAttente;
class IBoucleEvenements;
class IDOMDocument;
class IInformationApplication;
class IPersistanceParametresApplicatif;
class TConnecteurReseau;
class TFabriqueInvocateursInterlocuteurs;
class TGestionnaireInvocateursMultiples;
class TInterlocuteurReseau;
class TKvClientZororo;
class TKvServeurZororo;
class TModuleServeurZororo;
class TParamSignalementUdp;
class TStockageParametresConnexionServeur;
class TTimeoutInterlocuteur;
class TTraceurEvenementsTcp;
class IUtilisateursSessions;

// The attribute masks of the relay's two peers: the one the client programs reach, the
// one the main server reaches.
inline constexpr std::int32_t FONCTIONS_INTERLOCUTEUR_CLIENTS = 0x820000;
inline constexpr std::int32_t FONCTIONS_INTERLOCUTEUR_SERVEUR = 0x8054;

// The kind of client the relay is to the peers it calls (sent when it loads their services).
inline constexpr std::uint32_t TYPE_CLIENT_SERVICE_INVOCABLE_RELAIS = 8;

// The main server's port when the settings give none.
inline constexpr std::uint16_t PORT_TCP_SERVEUR_DEFAUT = 49300;

// The link's owner: it makes the link's intermediary when the link has its identifiers
// and passes every report and question on to the program's rules for the link
// (SetProprietaireLien), which the transport does not own.
class TTransportRelais : private IProprietaireClientServeur
{
public:
  // AJournal: the event journal (category, text). The listening and announce settings
  // are read from AParametres (their defaults written when absent); the connection
  // trace goes to "EvenementsTCP.log" in ADossierJournaux, its user names read from
  // ASessions (which must outlive the transport). The peers' calls wait in AAttente,
  // each at most the library option Interlocuteur.DelaiAttenteMax. AInfoProtection: the
  // identity document both peers send the other side. AEvenementsLogin: where the login
  // events the trace prints are fired (it must outlive the transport); without it the
  // transport holds an empty manager of its own. AConfig: the default ports, the
  // accepted products and the peers' client kind.
  TTransportRelais(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                   IPersistanceParametresApplicatif* AParametres, const std::string& ADossierJournaux,
                   TEcrireJournalEvenement AJournal, IAttente* AAttente,
                   const IUtilisateursSessions* ASessions = nullptr, IDOMDocument* AInfoProtection = nullptr,
                   TGestionnaireInvocateursMultiples* AEvenementsLogin = nullptr,
                   const TypeConfigZororo& AConfig = CONFIG_ZORORO_PONTERAL);
  ~TTransportRelais() override;
  TTransportRelais(const TTransportRelais&) = delete;
  TTransportRelais& operator=(const TTransportRelais&) = delete;

  // Starts serving the client programs (the announce with it); raises when it cannot.
  void ActiverServeur();
  // Links to the main server (its usual port when APort is 0); nothing without an address.
  void ActiverLien(const std::string& AAdresseServeurPrincipal, std::uint16_t APort);
  // Never raises: the server first, so that the client programs learn that the relay
  // stops rather than that its link was lost.
  void Desactiver();

  TKvServeurZororo& Serveur() const { return *FServeur; }
  TKvClientZororo& Lien() const { return *FLien; }
  TTraceurEvenementsTcp& Traceur() const { return *FTraceur; }
  TStockageParametresConnexionServeur& StockageConnexion() const { return *FStockageConnexion; }
  // The announce's parameters, which the publication changes (applied at the next start).
  TParamSignalementUdp& ParamUdp() const;
  // The relay's behaviour on its server: announce, host records, disconnection notices.
  TModuleServeurZororo& ModuleServeur() const { return *FModuleServeur; }
  TInterlocuteurReseau& InterlocuteurClients() const { return *FInterlocuteurClients; }
  TInterlocuteurReseau& InterlocuteurServeur() const { return *FInterlocuteurServeur; }
  // The login events of the programs behind the relay.
  TGestionnaireInvocateursMultiples& EvenementsLogin() const { return *FEvenementsLogin; }
  // Called once the link's intermediary exists (the link has its own identifiers).
  void SetRappelLienPret(std::function<void()> ARappel) { FRappelLienPret = std::move(ARappel); }
  // The program's rules for the link (borrowed; null: none); they hear the link after the transport.
  void SetProprietaireLien(IProprietaireClientServeur* AProprietaire) { FProprietaireLien = AProprietaire; }

private:
  // IProprietaireClientServeur (the link's)
  void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) override;
  std::optional<TypeCompatibiliteApplications> RappelCompatibilite(const TEnvoiHost& AHost,
                                                                  TypeCauseIncompatibiliteApplication& ACause) override;
  std::optional<TypeOptionsLancement> RappelRemplirHostClient() override;
  bool RappelHostServeurAccepte(const TEnvoiHostServeur& AHost) override;

  void ConstruireInterlocuteurs(IAttente* AAttente, IDOMDocument* AInfoProtection);
  // A program whose login the main server granted: its connection is no longer bounded as
  // a stranger's (larger frames, no frame deadline, not counted before login).
  void SurLoginProgramme(const TGUID& AIdInterlocuteur);
  void Journaliser(const std::string& ACategorie, const std::string& ATexte) const;

  TEcrireJournalEvenement FJournal;
  TypeConfigZororo FConfig;
  TRef<IPersistanceParametresApplicatif> FParametres;
  TRef<TStockageParametresConnexionServeur> FStockageConnexion;
  TRef<TKvServeurZororo> FServeur;
  TRef<TKvClientZororo> FLien;
  // The peers, linked in this process: towards the client programs (one intermediary
  // per program, on the server) and towards the main server (the link's intermediary).
  TRef<TTimeoutInterlocuteur> FTimeout;
  TRef<TFabriqueInvocateursInterlocuteurs> FFabriqueInvocateurs;
  TRef<TConnecteurReseau> FConnecteurLien;
  TRef<TConnecteurReseau> FConnecteurServeur;
  TRef<TInterlocuteurReseau> FInterlocuteurClients;
  TRef<TInterlocuteurReseau> FInterlocuteurServeur;
  std::unique_ptr<TGestionnaireInvocateursMultiples> FEvenementsLoginPropres;
  TGestionnaireInvocateursMultiples* FEvenementsLogin = nullptr;
  std::function<void()> FRappelLienPret;
  IProprietaireClientServeur* FProprietaireLien = nullptr;
  std::uint64_t FAbonnementDesactivationLien = 0;
  std::uint64_t FAbonnementLoginProgrammes = 0;
  TRef<IDOMDocument> FDocumentParametres;
  TRef<TTraceurEvenementsTcp> FTraceur;
  TRef<TModuleServeurZororo> FModuleServeur;
};

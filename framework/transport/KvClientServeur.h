// Endpoint objects over the TCP endpoints: they turn the TCP handlers into multicast
// events, ask permission before activating or deactivating, fill and check host
// records and carry peers' network orders. In the relay, a TKvServeurZororo (towards
// the client programs) and a TKvClientZororo (the link to the main server) are each
// other's partner: each client program is announced to the main server, gets the
// identifiers the main server gives it, and is reported when it leaves.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

class IBoucleEvenements;
class IInformationApplication;
class IJournalDeconnexionClientsMorts;
class TCommunicationTcp;
class TCommunicationTcpClient;
class TCommunicationTcpServeur;
class TSocketTcp;
class TXiClientConnecte;
struct TypeClientIP;

KV_RESOURCESTRING(KvClientServeur_RS_FormatFluxIncorrect, "Format de flux incorrect")
KV_RESOURCESTRING(KvClientServeur_RS_IntermediaireNonTrouve, "Intermédiaire non trouvé !")

// Bytes before the data in a network-order envelope.
inline constexpr std::size_t TAILLE_ENTETE_ENVELOPPE = 44;
// Set on every network order the endpoints send.
inline constexpr std::int32_t AUTORISATION_SPECIALE_ORDRE_RESEAU = 0x400;
// An order that no intermediary treats is dropped silently when this bit is set.
inline constexpr std::int32_t AUTORISATION_SANS_INTERMEDIAIRE = 0x2;

struct TypeContexteDesactivation
{
  TypeModeDeconnexionApplicatif Motif = MDA_Aucun;
  bool VerifierClients = false;
};
// Flags that the application's activation rules define; this layer only passes them on.
struct TypeContexteActivation
{
  std::uint32_t Drapeaux = 0;
};

enum TypeGenreChangementActivation : std::uint8_t { ECA_Pre, ECA_Post };

struct TEnveloppeOrdreReseau
{
  TGUID IdSource{};
  TGUID IdCible{};
  std::int32_t IdEchange = 0;
  std::int32_t Autorisations = 0;
  TBytes Donnees;
};
TBytes EcrireEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                  std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees);
// Raises "Format de flux incorrect" unless the length field matches the bytes present.
TEnveloppeOrdreReseau LireEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets);

// Raised by a treatment that requires the endpoint to stop communicating.
class IArretCommunicationNecessaire : public virtual IInterface
{
public:
  KV_INTERFACE("{511D0675-E0BC-4961-9430-12E78C7B8C2E}")
};

// The network intermediaries subscribed to an endpoint's event manager (the peers
// above implement it); both calls go to every subscriber in turn.
class IIntermediaireReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{6F984F90-DBD4-45A4-B980-1BA631743400}")
  virtual void TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                  std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees,
                                  bool& ATraite) = 0;
  virtual void TesterIdentAttribue(std::int32_t AIdentConnexion, bool& AAttribue) = 0;
};
struct TEvenementIntermediaireReseau
{
  using Invocateur = TInvocateurMultiple<const std::function<void(IIntermediaireReseau&)>& /*AAppel*/>;
};
// Calls AAppel on every subscribed intermediary; failures follow the manager's policy.
void PourChaqueIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire,
                                   const std::function<void(IIntermediaireReseau&)>& AAppel);
// The subscription's identifier unsubscribes it (TEvenementIntermediaireReseau's invoker).
std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, TRef<IIntermediaireReseau> A);
void DesabonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::uint64_t AIdent);

struct TEvenementChangementActivationTcp
{
  using Invocateur = TInvocateurMultiple<bool /*AActive*/>;
};
struct TEvenementChangementActivation
{
  using Invocateur = TInvocateurMultiple<TypeGenreChangementActivation /*AGenre*/, bool /*AActifAvant*/, bool /*AActifApres*/>;
};
struct TEvenementQueryActivation
{
  using Invocateur = TInvocateurMultiple<const TypeContexteActivation& /*AContexte*/>;
};
struct TEvenementQueryDesactivation
{
  using Invocateur = TInvocateurMultiple<const TypeContexteDesactivation& /*AContexte*/>;
};
struct TEvenementConnexionServeur
{
  using Invocateur = TInvocateurMultiple<>;
};
struct TEvenementDeconnexionServeur
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/>;
};
struct TEvenementIdentConnexionAttribueEtPropage
{
  using Invocateur = TInvocateurMultiple<std::int32_t /*AIdentConnexion*/, const std::string& /*AInfoConnexion*/>;
};
struct TEvenementErreurSocketTCP
{
  using Invocateur = TInvocateurMultiple<TErrorEvent /*AErrorEvent*/, std::int32_t /*AErrorCode*/>;
};
struct TEvenementDeconnexionDeForce
{
  using Invocateur = TInvocateurMultiple<const std::string& /*AInformationsFermeture*/, const std::string& /*AMessage*/>;
};
struct TEvenementReceptionHostClient
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostClient& /*AHostClient*/, const std::string& /*AAdresseIPClient*/>;
};
struct TEvenementReceptionHostServeur
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostServeur& /*AHostServeur*/>;
};
struct TEvenementReceptionHostServeurVerifie
{
  using Invocateur = TInvocateurMultiple<const TypeVersion& /*AVersionClient*/, const TEnvoiHostServeur& /*AHostServeur*/>;
};
struct TEvenementMettreAJour
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostServeur& /*AHost*/, TypeCompatibiliteApplications /*ACompatibilite*/,
                                         bool& /*AMiseAJourReussie*/>;
};
struct TEvenementVersionServeurIncompatible
{
  using Invocateur =
      TInvocateurMultiple<const TEnvoiHostServeur& /*AHost*/, TypeCauseIncompatibiliteApplication /*ACause*/>;
};

// Event-journal line (category, text); may be empty.
using TEcrireJournalEvenement = std::function<void(const std::string& ACategorie, const std::string& ATexte)>;

class ICommuniquantReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{9ED433DF-DEEB-47A2-A762-50FB163D5590}")
  virtual bool Actif() = 0;
  virtual void SetActif(bool AValeur) = 0;
  virtual TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() = 0;
  virtual void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                  std::int32_t AIdEchange, std::int32_t AAutorisations,
                                  std::span<const std::uint8_t> ADonnees) = 0;
  virtual void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                  const std::string& AMessage) = 0;
};

class IServeur : public virtual ICommuniquantReseau
{
public:
  KV_INTERFACE("{4BB83311-72B8-4400-A065-56720087C40D}")
  virtual void SetNomApplication(const std::string& ANom) = 0;
  virtual bool GetDeconnexionClientsMorts() = 0;
  virtual void SetDeconnexionClientsMorts(bool AValeur) = 0;
  virtual std::uint16_t GetPortEcoute() = 0;
  virtual void SetPortEcoute(std::uint16_t APort) = 0;
  virtual std::uint16_t GetPort() = 0;
  virtual void SetPort(std::uint16_t APort) = 0;
  virtual std::string GetAdresseEcoute() = 0;
  virtual void SetAdresseEcoute(const std::string& AAdresse) = 0;
  virtual const TXiClientConnecte* GetTableClientsConnectes() = 0;
  virtual void Activer(const TypeContexteActivation& AContexte, bool AForcer) = 0;
  virtual void Desactiver(const TypeContexteDesactivation& AContexte, bool AForcer) = 0;
  virtual void RetablirPort() = 0;
};

class TKvClientServeur : public TObjetInterfacable, public virtual ICommuniquantReseau
{
  KV_CLASSE(TKvClientServeur, TObjetInterfacable)
  KV_INTERFACES(ICommuniquantReseau)
  ~TKvClientServeur() override;

  // ICommuniquantReseau
  bool Actif() override;
  void SetActif(bool AValeur) override;
  TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override { return *FGestionnaireEvenements; }
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AAutorisations,
                          std::span<const std::uint8_t> ADonnees) override;
  void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                          const std::string& AMessage) override;

  virtual bool EstClient() const { return false; }
  virtual std::uint16_t GetPortCommunication() = 0;
  virtual void SetPortCommunication(std::uint16_t APort) = 0;
  virtual bool GetNomCanalSocket(TSocketTcp* ASocket, std::string& ANom);
  virtual void ActiverCommunication(const TypeContexteActivation& AContexte, bool AForcer);
  virtual void DesactiverCommunication(const TypeContexteDesactivation& AContexte, bool AForcer);
  virtual void RetablirPortCommunication();
  virtual std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) = 0;

  // The relay's other side; it may be absent. Not owned: the application owns both.
  void SetPartenaire(TKvClientServeur* APartenaire) { FPartenaire = APartenaire; }
  TKvClientServeur* Partenaire() const { return FPartenaire; }
  TCommunicationTcp& Communication() const { return *FCommunication; }
  void SetGenreApplication(TypeGenreApplicationKovalin AGenre);
  TypeGenreApplicationKovalin GenreApplication() const { return FGenreApplication; }
  void SetProduit(TypeProduitKovalin AProduit);
  TypeProduitKovalin Produit() const { return FProduit; }
  void SetNomApplicationEndpoint(const std::string& ANom);
  void SetProduitsCompatibles(const TypeProduitsKovalin& AProduits);
  const TypeProduitsKovalin& ProduitsCompatibles() const { return FProduitsCompatibles; }
  std::uint16_t PortDistant() const;
  void SetPortDistant(std::uint16_t APort);
  void SetKeepAlive(bool AValeur);
  std::string GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion);
  // Timers on a test clock.
  void SetBoucleMinuteries(IBoucleEvenements* ABoucle);

  std::function<TypeCompatibiliteApplications(const TEnvoiHost& AHost, TypeCauseIncompatibiliteApplication& ACause)>
      FRappelCompatibilite;
  std::function<void()> FRappelActivation, FRappelDesactivation, FRappelConnexion, FRappelDeconnexion;
  std::function<void(std::int32_t AIdentDirect)> FRappelCommunicationPrete;

protected:
  TKvClientServeur(IInformationApplication* AInformation);
  // Takes the TCP endpoint and wires it.
  void Adopter(std::unique_ptr<TCommunicationTcp> ACommunication);
  virtual void BrancherCommunication();
  virtual void SurDesactivationTcp(TCommunicationTcp* ASender);
  virtual void SurConnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur);
  virtual void SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                                 const std::string& ANomCanal);
  virtual void SurCommunicationPreteTcp(std::int32_t AIdentLocal, std::int32_t AIdentDirect,
                                        std::int32_t AIdentServeurDonnees, std::int32_t AIdentServeurLicences);
  virtual bool GererCompatibilite(TypeCauseIncompatibiliteApplication ACause) = 0;
  virtual bool TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                std::int32_t AAutorisations, const TBytes& AOctets);
  virtual void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse,
                                   std::int32_t AIdentConnexion, std::int32_t AAutorisations, TBytes& AOctets) = 0;
  void SurErreurSocketTcp(TCommunicationTcp* ASender, TSocketTcp* ASocket, TErrorEvent AErreur, std::int32_t& ACode);
  void RemplirVersionEtPays(TEnvoiHost& AHost);
  TypeVersion VersionCourante() const;

  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
  std::unique_ptr<TCommunicationTcp> FCommunication;
  TKvClientServeur* FPartenaire = nullptr;
  TRef<IInformationApplication> FInformation;
  std::uint16_t FPortInitial = 0;
  TypeGenreApplicationKovalin FGenreApplication = GAI_Client;
  TypeProduitKovalin FProduit = PKV_NONASSIGNE;
  std::string FNomApplication;
  TypeProduitsKovalin FProduitsCompatibles;
};

class TKvServeur : public TKvClientServeur, public virtual IServeur
{
  KV_CLASSE(TKvServeur, TKvClientServeur)
  KV_INTERFACES(IServeur)
  TKvServeur(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
             const TypeProduitsKovalin& AProduitsCompatibles, IJournalDeconnexionClientsMorts* AJournalClientsMorts,
             TEcrireJournalEvenement AJournalEvenement);

  // IServeur
  void SetNomApplication(const std::string& ANom) override { SetNomApplicationEndpoint(ANom); }
  bool GetDeconnexionClientsMorts() override;
  void SetDeconnexionClientsMorts(bool AValeur) override;
  std::uint16_t GetPortEcoute() override;
  void SetPortEcoute(std::uint16_t APort) override;
  std::uint16_t GetPort() override { return GetPortCommunication(); }
  void SetPort(std::uint16_t APort) override { SetPortCommunication(APort); }
  std::string GetAdresseEcoute() override;
  void SetAdresseEcoute(const std::string& AAdresse) override;
  const TXiClientConnecte* GetTableClientsConnectes() override;
  void Activer(const TypeContexteActivation& AContexte, bool AForcer) override { ActiverCommunication(AContexte, AForcer); }
  void Desactiver(const TypeContexteDesactivation& AContexte, bool AForcer) override
  {
    DesactiverCommunication(AContexte, AForcer);
  }
  void RetablirPort() override { RetablirPortCommunication(); }
  bool Actif() override { return TKvClientServeur::Actif(); }
  void SetActif(bool AValeur) override { TKvClientServeur::SetActif(AValeur); }
  TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override
  {
    return TKvClientServeur::GetGestionnaireEvenements();
  }
  void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AAutorisations,
                          std::span<const std::uint8_t> ADonnees) override
  {
    TKvClientServeur::EnvoyerOrdreReseau(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
  }
  void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                          const std::string& AMessage) override;

  std::uint16_t GetPortCommunication() override;
  void SetPortCommunication(std::uint16_t APort) override;
  bool GetNomCanalSocket(TSocketTcp* ASocket, std::string& ANom) override;
  void RetablirPortCommunication() override;
  std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) override;

  TCommunicationTcpServeur& Serveur() const;
  bool TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  bool TrouverClientConnecteAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  void ModifierClientConnecte(std::uint32_t ANumero, const TypeClientIP& AClient);
  void DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif AMode);
  // The announce datagram: this endpoint's server host record with the machine's full name.
  TBytes ContenuAnnonceUdp();

  std::function<void(TEnvoiHostServeur& AHost)> FRappelRemplirHostServeur;

protected:
  void BrancherCommunication() override;
  bool GererCompatibilite(TypeCauseIncompatibiliteApplication) override { return false; }
  bool TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                        const TBytes& AOctets) override;
  void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                           std::int32_t AAutorisations, TBytes& AOctets) override;
  virtual void TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise);
  void RemplirHostServeur(TEnvoiHostServeur& AHost);
  void SuppressionInfosDistant(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur);

  TEcrireJournalEvenement FJournalEvenement;
};

// The relay's server towards the client programs. It accepts the main product's
// client programs and its own kind by default.
class TKvServeurZororo : public TKvServeur
{
  KV_CLASSE(TKvServeurZororo, TKvServeur)
  TKvServeurZororo(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
                   const TypeProduitsKovalin& AProduitsCompatibles, TEcrireJournalEvenement AJournalEvenement);
  // With ProduitsCompatiblesParDefaut.
  TKvServeurZororo(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
                   TEcrireJournalEvenement AJournalEvenement);
  static TypeProduitsKovalin ProduitsCompatiblesParDefaut();
  // The link has its own identifiers: ask the main server for those of the client
  // programs that arrived before.
  void DemanderIdentsEnAttente();

protected:
  void SurConnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur) override;
  void TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise) override;
  void SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                         const std::string& ANomCanal) override;

private:
  std::vector<std::int32_t> FIdentsEnAttenteDuLien;
};

// Supplies the workstation identifier text of the client host record.
class IIdentificateurPoste : public virtual IInterface
{
public:
  KV_INTERFACE("{3C1D7A52-8B0E-4F6A-9D21-5E7B4A0C9F13}")
  virtual std::string IdentifiantPoste() = 0;
};

class TKvClient : public TKvClientServeur
{
  KV_CLASSE(TKvClient, TKvClientServeur)
  TKvClient(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, IIdentificateurPoste* AIdentificateurPoste);

  bool EstClient() const override { return true; }
  std::uint16_t GetPortCommunication() override;
  void SetPortCommunication(std::uint16_t APort) override;
  void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                          const std::string& AMessage) override;
  void RetablirPortCommunication() override;
  std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) override;

  void ActiverVers(const std::string& AAdresse, std::uint16_t APort);
  TCommunicationTcpClient& Client() const;
  std::string AdresseDistant() const;
  void SetAdresseDistant(const std::string& AAdresse);
  bool Connecte() const;
  std::int32_t IdentConnexionDirecte() const;
  std::int32_t IdentConnexionServeurDonnees() const;
  void DemanderIdentConnexion(std::int32_t AIdentLocal, const std::string& ANomCanal, const TAdresseSocketIPv4& AAdresse);
  void NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur);
  const TypeVersion& VersionServeur() const { return FVersionServeur; }

  std::function<TypeOptionsLancement()> FRappelRemplirHostClient;
  std::function<bool(const TEnvoiHostServeur& AHost)> FRappelHostServeurAccepte;

protected:
  void BrancherCommunication() override;
  void SurDesactivationTcp(TCommunicationTcp* ASender) override;
  bool GererCompatibilite(TypeCauseIncompatibiliteApplication) override { return true; }
  bool TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                        const TBytes& AOctets) override;
  void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                           std::int32_t AAutorisations, TBytes& AOctets) override;
  virtual bool TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                  TEnvoiHostServeur& AHostServeur);
  virtual void SurAffectationIdent(std::int32_t AIdentLocal, std::int32_t AIdentServeur);
  void RemplirHostClient(TEnvoiHostClient& AHost);
  TKvServeur* PartenaireServeur() const;

  TRef<IIdentificateurPoste> FIdentificateurPoste;
  TypeVersion FVersionServeur;
};

class TKvClientDonnees : public TKvClient
{
  KV_CLASSE(TKvClientDonnees, TKvClient)
  using TKvClient::TKvClient;

protected:
  void SurAffectationIdent(std::int32_t, std::int32_t) override {}
};

// The relay's link to the main server.
class TKvClientZororo : public TKvClient
{
  KV_CLASSE(TKvClientZororo, TKvClient)
  using TKvClient::TKvClient;

protected:
  void SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                         const std::string& ANomCanal) override;
  void SurDesactivationTcp(TCommunicationTcp* ASender) override;
  void SurCommunicationPreteTcp(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t AIdentServeurDonnees,
                                std::int32_t AIdentServeurLicences) override;
};

// The endpoint objects over the TCP endpoints: the base of the server and client
// endpoint objects (units KvServeur, KvClient). They report to their one owner
// (I_ProprietaireClientServeur) and then through multicast events, ask permission
// before activating or deactivating, fill and check host records and carry peers'
// network orders between the TCP layer and the network intermediaries subscribed to
// them. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/I_ProprietaireClientServeur.h"

class IInformationApplication;

class TKvClientServeur : public TObjetInterfacable,
                         public virtual ICommuniquantReseau,
                         public virtual IConnexionsReseau,
                         protected virtual IProprietaireCommunicationTcp
{
  KV_CLASSE(TKvClientServeur, TObjetInterfacable)
  KV_INTERFACES(ICommuniquantReseau, IConnexionsReseau)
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
  virtual bool GetNomCanalSocket(TConnexionTcp* AConnexion, std::string& ANom);
  virtual void ActiverCommunication(const TypeContexteActivation& AContexte, bool AForcer);
  virtual void DesactiverCommunication(const TypeContexteDesactivation& AContexte, bool AForcer);
  virtual void RetablirPortCommunication();
  virtual std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) = 0;
  // IConnexionsReseau: whether a network order can leave on AIdentConnexion now (active,
  // and the TCP endpoint has that connection).
  bool ConnexionOuverte(std::int32_t AIdentConnexion) override
  {
    return FCommunication && FCommunication->Actif() && FCommunication->ConnexionOuverte(AIdentConnexion);
  }
  // The relay's other side, when there is one (set by the pair's binding, not owned).
  virtual TKvClientServeur* Partenaire() const { return nullptr; }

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

  // The endpoint's one owner (borrowed; null: nobody), told first of every change and
  // asked what only it answers.
  void SetProprietaire(IProprietaireClientServeur* AProprietaire) { FProprietaire = AProprietaire; }
  IProprietaireClientServeur* Proprietaire() const { return FProprietaire; }

protected:
  explicit TKvClientServeur(IInformationApplication* AInformation);
  // Takes the TCP endpoint, made with this object as its owner.
  void Adopter(std::unique_ptr<TCommunicationTcp> ACommunication);
  // The last deactivation, from each form's own destructor: its endpoint reports to the
  // form's owner interface, which must still be whole. Failures are journalled.
  void DesactiverAvantDestruction() noexcept;

  // The TCP endpoint's reports (IProprietaireCommunicationTcp).
  void SurActivation(TCommunicationTcp* ASender) override;
  void SurDesactivation(TCommunicationTcp* ASender) override;
  void SurConnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur) override;
  void SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                      const std::string& ANomCanal) override;
  void SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t AIdentServeurDonnees,
                             std::int32_t AIdentServeurLicences) override;
  void SurErreurSocket(TCommunicationTcp* ASender, TConnexionTcp* AConnexion, TErrorEvent AErreur,
                       std::int32_t& ACode) override;
  // A network order from the TCP endpoint, handed to the intermediaries (TraiterEnveloppe).
  // An order that fails is journalled and dropped, the endpoint serving on; a stop
  // exception deactivates it (MDA_ArretFonctionServeur). The link has its own rule (KvClient).
  void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                           std::int32_t AAutorisations, std::span<const std::uint8_t> AOctets) override;

  // Communication-ready, split for the relay's pair: the owner's handler, then the
  // identifier announced on this endpoint's own events (a client program's own, AIdentLocal 0).
  void SignalerCommunicationPrete(std::int32_t AIdentDirect) { Signaler(TEvenementClientServeur::CommunicationPrete, AIdentDirect); }
  void AnnoncerIdentDirect(std::int32_t AIdentLocal, std::int32_t AIdentDirect);
  virtual bool GererCompatibilite(TypeCauseIncompatibiliteApplication ACause) = 0;
  // Reads the envelope and asks the intermediaries of that connection.
  bool TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                        std::span<const std::uint8_t> AOctets);
  // One change of the endpoint, reported once: to its owner first, then to the subscribers
  // of that change's event. AIdent: the direct identifier of CommunicationPrete (whose
  // subscribers hear it through AnnoncerIdentDirect), the closed connection's of
  // Deconnexion; ANomCanal: that connection's channel.
  void Signaler(TEvenementClientServeur AEvenement, std::int32_t AIdent = 0, const std::string& ANomCanal = {});
  void RemplirVersionEtPays(TEnvoiHost& AHost);
  TypeVersion VersionCourante() const;
  // The event-journal writer of the endpoint (category, text); may be empty.
  void JournaliserEvenement(const std::string& ACategorie, const std::string& ATexte) const;

  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
  std::unique_ptr<TCommunicationTcp> FCommunication;
  TRef<IInformationApplication> FInformation;
  TEcrireJournalEvenement FJournalEvenement;
  std::uint16_t FPortInitial = 0;
  TypeGenreApplicationKovalin FGenreApplication = GAI_Client;
  TypeProduitKovalin FProduit = PKV_NONASSIGNE;
  std::string FNomApplication;
  TypeProduitsKovalin FProduitsCompatibles;
  IProprietaireClientServeur* FProprietaire = nullptr;
};

// Whether an exception asks the endpoint to stop communicating (IArretCommunicationNecessaire).
bool PorteArretCommunication(const std::exception& E);

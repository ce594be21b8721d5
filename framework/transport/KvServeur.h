// The listening endpoint object: one TCP server endpoint, its connected-clients table,
// the server host record and the announce datagram built from it.
#pragma once

#include "framework/transport/KvClientServeur.h"

// Forward declarations are enough for these, which appear below only as pointers or references.
class IJournalDeconnexionClientsMorts;
class TCommunicationTcpServeur;
struct TypeClientIP;

// Server endpoint that shows IServeur to its users and listens to its own TCP server through
// IProprietaireServeurTcp. That second base is protected, so only this class and its descendants
// can convert to it, as the constructor does when passing itself as owner. The relay's server
// derives from it and overrides the protected hooks.
class TKvServeur : public TKvClientServeur, public virtual IServeur, protected IProprietaireServeurTcp
{
  KV_CLASSE(TKvServeur, TKvClientServeur)
  KV_INTERFACES(IServeur)
  TKvServeur(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
             const TypeProduitsKovalin& AProduitsCompatibles, IJournalDeconnexionClientsMorts* AJournalClientsMorts,
             TEcrireJournalEvenement AJournalEvenement);
  // Deactivation is started here, while this class's overrides and FJournalEtrangers still exist;
  // a base destructor would be too late. The overrides of a derived class are already gone by
  // then, so virtual calls stop at this class's versions.
  ~TKvServeur() override { DesactiverAvantDestruction(); }

  // IServeur
  void SetNomApplication(const std::string& ANom) override { SetNomApplicationEndpoint(ANom); }
  bool GetDeconnexionClientsMorts() override;
  void SetDeconnexionClientsMorts(bool AValeur) override;
  std::uint16_t GetPortEcoute() override;
  void SetPortEcoute(std::uint16_t APort) override;
  std::uint16_t GetPort() override { return GetPortCommunication(); }
  // Goes through SetPortCommunication, so the first non-zero port given here can become the one
  // RetablirPort restores.
  void SetPort(std::uint16_t APort) override { SetPortCommunication(APort); }
  std::string GetAdresseEcoute() override;
  void SetAdresseEcoute(const std::string& AAdresse) override;
  TLimitesServeurTcp GetLimites() override;
  void SetLimites(const TLimitesServeurTcp& ALimites) override;
  std::int32_t GetNombreBoucles() override;
  void SetNombreBoucles(std::int32_t ANombre) override;
  std::int32_t GetConnexionsBouclePrincipale() override;
  void SetConnexionsBouclePrincipale(std::int32_t ANombre) override;
  const TXiClientConnecte* GetTableClientsConnectes() override;
  void Activer(const TypeContexteActivation& AContexte, bool AForcer) override { ActiverCommunication(AContexte, AForcer); }
  void Desactiver(const TypeContexteDesactivation& AContexte, bool AForcer) override
  {
    DesactiverCommunication(AContexte, AForcer);
  }
  void RetablirPort() override { RetablirPortCommunication(); }
  // The base is named explicitly here and in the similar forwards: an unqualified call would find
  // this override again and recurse without end.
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
  bool GetNomCanalSocket(TConnexionTcp* AConnexion, std::string& ANom) override;
  void RetablirPortCommunication() override;
  // Translates from this side to the main server's. For a row with IdentConnexion 7 and
  // IdentConnexionServeur 42, 7 gives 42 here, while the relay link's override turns 42 back into
  // 7.
  std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) override;

  TCommunicationTcpServeur& Serveur() const;
  // Where what connections not logged in caused is journalled (source, cause, text);
  // without it, the event journal as any other line.
  using TEcrireJournalEtranger =
      std::function<void(const std::string& ASource, const std::string& ACause, const std::string& ATexte)>;
  // Passing an empty function brings back the fallback to the event journal.
  void DefinirJournalEtrangers(TEcrireJournalEtranger AJournal) { FJournalEtrangers = std::move(AJournal); }
  // ANumero is the row number ModifierClientConnecte expects; use it and AClient only when the
  // result is true.
  bool TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // Searches by the main server's identifier. Rows still waiting for one carry 0, so the relay
  // link rules out 0 before calling.
  bool TrouverClientConnecteAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // Replaces the row with the copy given, so start from a copy just looked up and change only the
  // fields concerned.
  void ModifierClientConnecte(std::uint32_t ANumero, const TypeClientIP& AClient);
  void DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif AMode);
  // The announce datagram: this endpoint's server host record with the machine's full name.
  TBytes ContenuAnnonceUdp();

protected:
  bool GererCompatibilite(TypeCauseIncompatibiliteApplication) override { return false; }
  // The TCP server's reports (IProprietaireServeurTcp). Its network orders go
  // straight to the base's ExecuterOrdreReseau: the TCP server drops those of an
  // identifier without a row.
  void OnRemplirInfosHostServeur(TCommunicationTcp*, std::int32_t, TEnvoiHostServeur& AHost) override
  {
    // Neither the sender nor the identifier is passed on: the record describes the endpoint, not
    // the connection asking for it.
    RemplirHostServeur(AHost);
  }
  void OnReceptionHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise) override
  {
    // A virtual call: the relay's override first forwards an authorized record to the main server,
    // then calls this class's version to raise the local events.
    TraiterHostClient(AIdentConnexion, AHostClient, AClientAutorise);
  }
  void SurChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                      const TypeTableauInfosConnexionsTcp& AInfos) override;
  void EcrireJournalEvenement(const std::string& ALigne) override { JournaliserEvenement("BASE", ALigne); }
  void EcrireJournalEtranger(const std::string& ASource, const std::string& ACause, const std::string& ALigne) override
  {
    if (FJournalEtrangers)
      FJournalEtrangers(ASource, ACause, ALigne);
    else
      EcrireJournalEvenement(ALigne);
  }
  // A program's row left; a plain server has nobody to tell (the relay's tells the main server).
  void SurSuppressionInfosDistant(std::int32_t, std::int32_t) override {}

  virtual void TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise);
  void RemplirHostServeur(TEnvoiHostServeur& AHost);

private:
  // Empty until DefinirJournalEtrangers is called, hence the test in EcrireJournalEtranger.
  TEcrireJournalEtranger FJournalEtrangers;
};

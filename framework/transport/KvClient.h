// The connecting endpoint object: one TCP client endpoint towards a server, its host
// record and the server's compatibility verdict. What the main server sends for the
// relay's client programs is the relay's link's (KvZororo); a plain link drops it.
// TKvClientDonnees is a link to a data server.
#pragma once

#include <memory>

#include "framework/transport/KvClientServeur.h"

class TCommunicationTcpClient;

class TKvClient : public TKvClientServeur, protected IProprietaireClientTcp
{
  KV_CLASSE(TKvClient, TKvClientServeur)
  TKvClient(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, IIdentificateurPoste* AIdentificateurPoste);
  ~TKvClient() override { DesactiverAvantDestruction(); }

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
  // The link is connected and knows its own identifiers: requests can go up.
  bool PretPourDemandes() const;
  void DemanderIdentConnexion(std::int32_t AIdentLocal, const std::string& ANomCanal, const TAdresseSocketIPv4& AAdresse);
  void NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur);
  const TypeVersion& VersionServeur() const { return FVersionServeur; }

protected:
  void SurDesactivation(TCommunicationTcp* ASender) override;
  bool GererCompatibilite(TypeCauseIncompatibiliteApplication) override { return true; }
  // The TCP client's reports (IProprietaireClientTcp).
  void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                           std::int32_t AAutorisations, std::span<const std::uint8_t> AOctets) override;
  void SurAffectationIdentConnexion(std::int32_t AIdentLocal, std::int32_t AIdentServeur) override
  {
    SurAffectationIdent(AIdentLocal, AIdentServeur);
  }
  void OnRemplirInfosHostClient(TCommunicationTcp*, std::int32_t, TEnvoiHostClient& AHost) override
  {
    RemplirHostClient(AHost);
  }
  bool OnReceptionHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                              TEnvoiHostServeur& AHostServeur) override
  {
    return TraiterHostServeur(AIdentConnexion, AAdresse, AHostServeur);
  }

  // A record for another identifier than the link's own is not this link's: true. One that
  // an update was started for is handled once the update ended (false meanwhile).
  virtual bool TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                  TEnvoiHostServeur& AHostServeur);
  // The record's handling after the update's turn: refused as incompatible, or accepted.
  bool PoursuivreHostServeur(TEnvoiHostServeur& AHostServeur, TypeCompatibiliteApplications ACompatibilite,
                             TypeCauseIncompatibiliteApplication ACause);
  // Identifiers the server gives the programs behind this link: none behind a plain one.
  virtual void SurAffectationIdent(std::int32_t, std::int32_t) {}
  void RemplirHostClient(TEnvoiHostClient& AHost);
  // Subscribers' failures on a received server record: written down, never in the way.
  template <class F>
  void SansEchec(const char* AEtape, F&& AAppel);

  TRef<IIdentificateurPoste> FIdentificateurPoste;
  TypeVersion FVersionServeur;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

class TKvClientDonnees : public TKvClient
{
  KV_CLASSE(TKvClientDonnees, TKvClient)
  using TKvClient::TKvClient;

protected:
  void SurAffectationIdent(std::int32_t, std::int32_t) override {}
};

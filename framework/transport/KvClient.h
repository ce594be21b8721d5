// The connecting endpoint object: one TCP client endpoint towards a server, its host
// record, the server's compatibility verdict, and, in the relay, the main server's
// orders and records for the relay's client programs. TKvClientDonnees is a link to a
// data server.
#pragma once

#include "framework/transport/KvClientServeur.h"

class TCommunicationTcpClient;
class TKvServeur;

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
  bool ConnexionOuverte(std::int32_t AIdentConnexion) override;
  TKvClientServeur* Partenaire() const override;

  // The relay's server paired with this link (not owned); see LierPaireRelais.
  void SetServeurPartenaire(TKvServeur* AServeur) { FServeurPartenaire = AServeur; }
  TKvServeur* ServeurPartenaire() const { return FServeurPartenaire; }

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

  void SetRappelRemplirHostClient(std::function<TypeOptionsLancement()> ARappel)
  {
    FRappelRemplirHostClient = std::move(ARappel);
  }
  void SetRappelHostServeurAccepte(std::function<bool(const TEnvoiHostServeur& AHost)> ARappel)
  {
    FRappelHostServeurAccepte = std::move(ARappel);
  }

protected:
  void SurDesactivationTcp(TCommunicationTcp* ASender) override;
  bool GererCompatibilite(TypeCauseIncompatibiliteApplication) override { return true; }
  // The TCP client's reports (IProprietaireCommunicationTcp).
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

  virtual bool TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                  TEnvoiHostServeur& AHostServeur);
  virtual void SurAffectationIdent(std::int32_t AIdentLocal, std::int32_t AIdentServeur);
  void RemplirHostClient(TEnvoiHostClient& AHost);
  // Subscribers' failures on a received server record: written down, never in the way.
  template <class F>
  void SansEchec(const char* AEtape, F&& AAppel);

  TRef<IIdentificateurPoste> FIdentificateurPoste;
  TypeVersion FVersionServeur;
  TKvServeur* FServeurPartenaire = nullptr;
  std::function<TypeOptionsLancement()> FRappelRemplirHostClient;
  std::function<bool(const TEnvoiHostServeur& AHost)> FRappelHostServeurAccepte;
};

class TKvClientDonnees : public TKvClient
{
  KV_CLASSE(TKvClientDonnees, TKvClient)
  using TKvClient::TKvClient;

protected:
  void SurAffectationIdent(std::int32_t, std::int32_t) override {}
};

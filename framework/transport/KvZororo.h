// The relay's pair of endpoint objects: the server towards the client programs and
// the link to the main server. Each client program is announced to the main server,
// gets the identifiers the main server gives it, has its host record and orders
// carried both ways, and is reported when it leaves. Every rule of the pair is here:
// the generic endpoints (KvServeur, KvClient) know no partner.
#pragma once

#include <vector>

#include "framework/transport/KvClient.h"
#include "framework/transport/KvServeur.h"

class TKvServeurZororo;
class TKvClientZororo;
void LierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien);
void DelierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien);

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

  // The link paired with this server (not owned); see LierPaireRelais.
  TKvClientZororo* Lien() const { return FLien; }
  TKvClientServeur* Partenaire() const override;

protected:
  void SurConnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur) override;
  void TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise) override;
  void SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                      const std::string& ANomCanal) override;
  void SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t AIdentServeurDonnees,
                             std::int32_t AIdentServeurLicences) override;
  void SurSuppressionInfosDistant(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur) override;

private:
  friend void LierPaireRelais(TKvServeurZororo&, TKvClientZororo&);
  friend void DelierPaireRelais(TKvServeurZororo&, TKvClientZororo&);
  TKvClientZororo* FLien = nullptr;
  std::vector<std::int32_t> FIdentsEnAttenteDuLien;
};

// The relay's link to the main server.
class TKvClientZororo : public TKvClient
{
  KV_CLASSE(TKvClientZororo, TKvClient)
  using TKvClient::TKvClient;

  // The server paired with this link (not owned); see LierPaireRelais.
  TKvServeurZororo* Relais() const { return FRelais; }
  TKvClientServeur* Partenaire() const override;
  // The partner's row whose main-server identifier is AIdentConnexion: its identifier.
  std::int32_t IdentCorrespondant(std::int32_t AIdentConnexion) override;

protected:
  void ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                           std::int32_t AAutorisations, std::span<const std::uint8_t> AOctets) override;
  bool TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                          TEnvoiHostServeur& AHostServeur) override;
  void SurAffectationIdent(std::int32_t AIdentLocal, std::int32_t AIdentServeur) override;
  void SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur,
                      const std::string& ANomCanal) override;
  void SurDesactivation(TCommunicationTcp* ASender) override;
  void SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t AIdentServeurDonnees,
                             std::int32_t AIdentServeurLicences) override;

private:
  friend void LierPaireRelais(TKvServeurZororo&, TKvClientZororo&);
  friend void DelierPaireRelais(TKvServeurZororo&, TKvClientZororo&);
  TKvServeurZororo* FRelais = nullptr;
};

// Makes the server and the link each other's partner, and undoes it. Neither is owned:
// the relay program keeps both and unbinds them before either goes.
void LierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien);
void DelierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien);

// The peer bound to the TCP transport: each connection identifier the TCP layer
// assigns and propagates becomes an intermediary that sends the peer's messages as
// enciphered network orders on that connection and hands the orders received on it,
// deciphered, to the peer. A message routed on under the cipher it came in leaves in
// the bytes it came in. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/peers/I_ConnecteurReseau.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ReferenceIndirecte.h"
#include "framework/transport/I_KvClientServeur.h"

class IChiffreur;
class TIntermediaireReseau;

// Message flags this layer tests.
inline constexpr std::int32_t FLAG_SANS_ERREUR_SI_FERME = 0x2;
inline constexpr std::int32_t FLAG_NOTIFICATION = 0x10;
inline constexpr std::int32_t FLAG_BOUCLE_LOCALE = 0x40;
inline constexpr std::int32_t FLAG_CLE_PAR_DEFAUT = 0x100;
inline constexpr std::int32_t FLAGS_EXIGENT_CLE_CANAL = 0x200000 | 0x800000;

class TDelegueIntermediaireReseau : public TObjetInterfacable, public virtual IIntermediaireReseau
{
  KV_CLASSE(TDelegueIntermediaireReseau, TObjetInterfacable)
  KV_INTERFACES(IIntermediaireReseau)
  explicit TDelegueIntermediaireReseau(IReferenceIndirecte<TIntermediaireReseau>* AReference);
  void TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                          std::int32_t AIdEchange, std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees,
                          bool& ATraite) override;
  void TesterIdentAttribue(std::int32_t AIdentConnexion, bool& AAttribue) override;

private:
  TRef<IReferenceIndirecte<TIntermediaireReseau>> FReference;
};

class TIntermediaireReseau : public TObjetInterfacable, public virtual IIntermediaireCommunication
{
  KV_CLASSE(TIntermediaireReseau, TObjetInterfacable)
  KV_INTERFACES(IIntermediaire, IIntermediaireCommunication)
  TIntermediaireReseau(IInterlocuteur* AInterlocuteur, IConnecteurReseau* AConnecteur, std::int32_t AIdentConnexion,
                       std::string ANomCanal);
  ~TIntermediaireReseau() override;

  // IIntermediaire
  std::string GetDescription() override { return FNomCanal; }
  void Transmettre(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                   std::int32_t AFlags, const TBytes& AOctets) override;
  void TransmettreRecu(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                       std::int32_t AFlags, const TMessageRecu& ARecu) override;
  // IIntermediaireCommunication
  void SetCleCanal(const TBytes& ACle) override;
  void Deconnecter() override;

  std::int32_t IdentConnexion() const { return FIdentConnexion; }
  bool Ouvert() const { return FIdentConnexion != 0; }
  // A second closing does nothing.
  void Fermer();

private:
  friend class TDelegueIntermediaireReseau;
  void Recevoir(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AFlags,
                std::span<const std::uint8_t> ADonnees);
  // ARecu: the message as received, when AOctets is its body routed on unchanged.
  void Envoyer(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
               std::int32_t AFlags, const TBytes& AOctets, const TMessageRecu* ARecu);
  // The bytes to send: those the message came in when they can be routed on as they
  // are, else AChiffre, enciphered here.
  std::span<const std::uint8_t> Chiffrer(const TBytes& AOctets, std::int32_t AFlags, const TMessageRecu* ARecu,
                                         TBytes& AChiffre);
  // The clear body into AClair, whose memory is reused.
  void DechiffrerDans(std::span<const std::uint8_t> AOctets, std::int32_t AFlags, TBytes& AClair);

  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IConnecteurReseau> FConnecteur;
  std::int32_t FIdentConnexion;
  std::string FNomCanal;
  TRef<IChiffreur> FChiffreurCanal;
  TRef<IChiffreur> FChiffreurDefaut;
  TRef<IReferenceIndirecte<TIntermediaireReseau>> FReference;
  TRef<TDelegueIntermediaireReseau> FDelegue;
  std::uint64_t FAbonnementDelegue = 0;
  std::uint64_t FAbonnementDeconnexion = 0;
  // The clear body of the message being received, its memory kept for the next one; a
  // reception nested in another's handling (a loop run from a service that waits) takes
  // its own.
  TBytes FClair;
  bool FClairPris = false;
};

class TInterlocuteurReseau : public TInterlocuteur
{
  KV_CLASSE(TInterlocuteurReseau, TInterlocuteur)
  TInterlocuteurReseau(std::int32_t AFonctions, IConnecteurReseau* AConnecteur, IDOMDocument* AInfoProtection, bool AIsolation);
  ~TInterlocuteurReseau() override;

  // An intermediary for AIdentConnexion on AConnecteur (the peer's own or another
  // endpoint's), unless one already holds it, declared every endpoint this peer reaches;
  // a failure disconnects that connection. Gives the intermediary, or none.
  TRef<TIntermediaireReseau> CreerIntermediaire(IConnecteurReseau* AConnecteur, std::int32_t AIdentConnexion,
                                                const std::string& AInfoConnexion);
  // Closes every intermediary, which breaks their references to the peer.
  void FermerIntermediaires();
  std::size_t NombreIntermediaires() const { return FIntermediaires.size(); }

private:
  friend class TIntermediaireReseau;
  void SurIdentConnexionAttribue(std::int32_t AIdentConnexion, const std::string& AInfoConnexion);
  void OublierIntermediaire(TIntermediaireReseau* AIntermediaire);

  TRef<IConnecteurReseau> FConnecteur;
  std::uint64_t FAbonnement = 0;
  // The open intermediaries, which nothing else keeps before the far side declares.
  std::unordered_map<TIntermediaireReseau*, TRef<TIntermediaireReseau>> FIntermediaires;
};

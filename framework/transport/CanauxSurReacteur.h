// The channels of one endpoint on the loop's reactor: the endpoint listens (a server) or
// connects (a client), each channel is a TConnexionCanal, and everything they do reaches
// one subscriber, on the loop's thread, with no thread and no queue between. A server
// accepts on its listener's readiness; a client opens its one channel at the end of the
// batch that started it. It ends (FinCanaux) when a client's channel is gone or, after a
// stop, when the last channel is closed; the endpoint is finalised then. A listener that
// cannot accept (out of descriptors) pauses and tries again, and says so as TSignalementRefus
// does (once, then at most once a minute with the count); one open to the network bounds its
// channels before their login (TLimitesCanaux).
// Shared ownership (the reactor holds it weakly). Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/ConnexionCanal.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/SuiviAcceptation.h"

class TCanauxSurReacteur : public std::enable_shared_from_this<TCanauxSurReacteur>,
                           public IAbonneReacteurTcp,
                           public IObservateurConnexionCanal
{
public:
  // Raises when another owner already uses the endpoint. AAbonne outlives this object. AFin: called once, when the
  // channels have ended (the owner may let go of this object then).
  TCanauxSurReacteur(TReacteurTcp& AReacteur, IPointDAttacheCanauxCommunication* APointDAttache,
                     IAbonneSequenceurCommunication* AAbonne, bool AEncapsulerMessagesEnModeFlux, std::function<void()> AFin);
  ~TCanauxSurReacteur();

  // Opens the endpoint: TraiterFinInitialisation, or the error and the end.
  void Demarrer();
  void DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange);
  // Comes back as TraiterDiffusionParametre at the end of the batch, after the sends asked before it left.
  void DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre);
  void DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison);
  // Closes the channels (not forced: a channel with a message to write stays open) and
  // takes no more clients.
  void DemanderArret(bool AForcerFermeture);
  void DemanderAuthentificationCanal(TypeCanal ACanal, bool AAuthentifie);
  // The stop at once, for an owner whose loop may no longer turn (a program stopping):
  // reports the closes now; true when that ended the channels, whose end the owner then
  // takes itself (AFin will not be called).
  bool Arreter(bool AForcer);
  // Sends asked after the end are cancelled here: those with an exchange id say so.
  void AnnulerParamDeService(IAbonneSequenceurCommunication* AAbonne);

  bool Fini() const { return FFini; }
  std::uint64_t OctetsRetenusAvantAuthentification() const { return FBornes.Retenus; }

private:
  // Work left for the end of the batch, so that a request never reports inside its caller.
  struct TDifferee
  {
    enum class TType : std::uint8_t { Diffusion, Fermeture, Erreur, Arret, Ouverture } Type;
    TypeCanal Canal;
    std::string Texte;
    TRef<IInterface> Parametre;
    // A stop: forced; a cancelled send: it had an exchange id.
    bool Option = false;
  };

  void Pret(std::uint32_t AEvenements) noexcept override;
  void FinDeLot() noexcept override;
  void CanalConnecte(TConnexionCanal& ACanal, int AErreur) override;
  void CanalMessage(TConnexionCanal& ACanal, std::vector<std::uint8_t>& AMessage) override;
  void CanalEnvoye(TConnexionCanal& ACanal, std::int32_t AIdEchange) override;
  void CanalErreur(TConnexionCanal& ACanal, const std::string& AErreur) override;
  void CanalFerme(TConnexionCanal& ACanal) override;

  void Differer(TDifferee ADifferee);
  void Accepter();
  void OuvrirClient();
  // Describes a channel the endpoint gave; accepted, it starts reading.
  void Adopter(TypeCanal ACanal, bool AEnCours);
  void Valider(TConnexionCanal& ACanal);
  void VerifierFin();
  // The listener's readiness watched again once the pause after a failed accept is over.
  void Reprendre();
  // A new channel against the caps; at the cap of all, the channel open the longest that
  // has sent no message yet is closed for it. False: the newcomer is refused.
  bool Admettre(TypeCanal ACanal, std::string& ASource);
  void Oublier(const TConnexionCanal& ACanal);
  // Each second while channels are bounded: their deadlines.
  void ArmerTic();
  void Tic();

  TReacteurTcp& FReacteur;
  std::weak_ptr<void> FPresenceReacteur;
  TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
  // The owner's, which outlives this object.
  IAbonneSequenceurCommunication* FAbonne;
  std::function<void()> FFin;
  TConnexionCanal::TMode FMode;
  TBornesCanaux FBornes;
  std::int32_t FCanauxMax = 0;
  std::int32_t FCanauxMaxParAdresse = 0;
  std::unordered_map<std::string, std::int32_t> FCanauxParSource;
  struct TMinuteurs;
  std::unique_ptr<TMinuteurs> FMinuteurs;
  TSignalementRefus FRefus;
  bool FTicArme = false;
  int FEcoute = -1;
  std::uint64_t FInscriptionEcoute = 0;
  bool FInitialise = false;
  bool FArret = false;
  bool FFini = false;
  bool FFinSignalee = false;
  bool FLotDemande = false;
  std::unordered_map<TypeCanal, std::shared_ptr<TConnexionCanal>> FCanaux;
  std::vector<TDifferee> FDifferees;
  // Asked after the end, cancelled by AnnulerParamDeService.
  std::vector<TDifferee> FAnnules;
};

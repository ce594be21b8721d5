// Who may answer on a local socket a program connects to. Whatever listens at the path
// gets the program's requests and answers them, so the listener is identified before
// anything is trusted: by the folders of its path and by the credentials of the process
// at the other end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"

class TPointDAttacheClientTubeNomme;

// True when no folder from the root to the socket's own folder can be changed by anyone
// but root or AUtilisateur (owner root or AUtilisateur, not writable by group or others
// unless sticky, like /tmp). AChemin is the socket's path; ARaison tells why not.
bool DossiersTubeSurs(const std::string& AChemin, uid_t AUtilisateur, std::string& ARaison);
// True when the process at the other end of ASocket runs as root or as AUtilisateur.
bool PairTubeAutorise(int ASocket, uid_t AUtilisateur, std::string& ARaison);
// Also accepts the owner of the socket's folder when nobody else can write in that folder
// nor in any folder above it (owned by root or AUtilisateur, not writable by group or
// others, sticky or not): a server run under an account of its own, whose folder only
// that account fills.
bool PairTubeProprietaireAutorise(int ASocket, const std::string& AChemin, uid_t AUtilisateur, std::string& ARaison);

// The client end of a local socket whose listener must pass PairTubeProprietaireAutorise;
// a refused listener is closed at once, its reason written to the system journal (once
// while it stays the same) and the open fails with EACCES.
class TPointDAttacheClientTubeNommeVerifie : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
  KV_CLASSE(TPointDAttacheClientTubeNommeVerifie, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  TPointDAttacheClientTubeNommeVerifie(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode,
                                       const std::string& ADossierExecution = {});
  ~TPointDAttacheClientTubeNommeVerifie() override;

  bool Verrouille() override;
  void DefinirVerrouille(bool AValeur) override;
  std::uint32_t Finaliser() override;
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override;
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;

  // Listeners refused so far, and the last reason.
  int NombreRefus() const { return FNombreRefus; }
  const std::string& DerniereRaison() const { return FDerniereRaison; }

private:
  // The listener of a channel just opened passes, or the channel is closed.
  std::uint32_t Verifier(TypeCanal& ACanal);

  std::string FNom;
  std::string FDossierExecution;
  TRef<TPointDAttacheClientTubeNomme> FTube;
  int FNombreRefus = 0;
  std::string FDerniereRaison;
};

// The main server's user-base stand-in in a process of its own (base_utilisateurs_simulee),
// reached over a local socket: its control service, and the side of a copy in the
// caller's process — the copy starts from the server's image, calls the server's
// services through the peer and follows the rows the server notifies. The tool's own calls
// to the stand-in are awaited on the loop of the peer's wait.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

// The functions of the stand-in's endpoint.
inline constexpr std::int32_t FONCTIONS_BASE_UTILISATEURS_SIMULEE = 0x100;

class IAttente;

class IServiceBaseUtilisateursSimulee : public virtual IInterface
{
public:
  KV_INTERFACE("{B25F0D83-6A1E-4C97-9D3B-71E4A8C2F5D0}")
  // The channel's key; the only call allowed before it.
  virtual TBytes DonnerCle() = 0;
  virtual void Image(std::vector<TypeServeurDonnees>& AServeurs, std::vector<TypeGroupeUtilisateurs>& AGroupes,
                     std::vector<TypeUtilisateur>& AUtilisateurs, std::vector<TypeAffectationUtilisateur>& AAffectations) = 0;
  virtual std::int32_t NombreCreations() = 0;
};
KV_SERVICE(IServiceBaseUtilisateursSimulee, IInterface, (DonnerCle),
           (Image, KvSortie("AServeurs"), KvSortie("AGroupes"), KvSortie("AUtilisateurs"), KvSortie("AAffectations")),
           (NombreCreations))

class TCopieBaseUtilisateursDistante
{
public:
  // AImage: the stand-in's endpoint as the caller's peer sees it, activated on
  // ANotifications; AAttente: the peer's wait, whose loop the calls complete on. Enciphers
  // the channel.
  TCopieBaseUtilisateursDistante(IInterlocuteur* AImage, TGestionnaireInvocateursMultiplesCS& ANotifications, IAttente* AAttente);
  ~TCopieBaseUtilisateursDistante();
  TCopieBaseUtilisateursDistante(const TCopieBaseUtilisateursDistante&) = delete;
  TCopieBaseUtilisateursDistante& operator=(const TCopieBaseUtilisateursDistante&) = delete;

  TRef<IServiceBaseUtilisateursSimulee> Controle() const { return FControle; }
  // ACopie takes the server's rows, then follows it; its services are the server's.
  void Suivre(TBaseXiUTI* ACopie);
  void NePlusSuivre();

private:
  TRef<IInterlocuteur> FImage;
  TGestionnaireInvocateursMultiplesCS& FNotifications;
  TRef<IAttente> FAttente;
  TRef<IServiceBaseUtilisateursSimulee> FControle;
  TRef<TSuiveurCopieBaseUtilisateurs> FSuiveur;
};

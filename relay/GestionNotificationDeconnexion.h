// Routes the main server's disconnection notifications to the relay's handler: only
// those of an endpoint with the server's attribute reached over the peer's own channel
// (the link), and only when that endpoint itself sent them. A program behind the relay
// may declare any attribute; it must not cut the relay or the other programs.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"
#include "framework/peers/I_Interlocuteur.h"

class TGestionNotificationsDeconnexion
{
public:
  using TypeTrace = std::function<void(const std::string& ATexte)>;
  // AInterlocuteur: the relay's server-facing peer; ATrace hears the notifications refused.
  TGestionNotificationsDeconnexion(IInterlocuteur* AInterlocuteur, INotifCSDeconnexion* ANotifCSDeconnexion,
                                   std::int32_t AFonctionServeur, TypeTrace ATrace = {});
  ~TGestionNotificationsDeconnexion();
  TGestionNotificationsDeconnexion(const TGestionNotificationsDeconnexion&) = delete;
  TGestionNotificationsDeconnexion& operator=(const TGestionNotificationsDeconnexion&) = delete;

  // The endpoints whose notifications reach the receiver now.
  std::vector<IInterlocuteur*> ServeursSuivis() const;

  class TAbonneInterlocuteur : public TAbonneInterlocuteurBase
  {
  public:
    explicit TAbonneInterlocuteur(TGestionNotificationsDeconnexion& AGestion) : FGestion(&AGestion) {}
    void SurConnexion(IInterlocuteur* AInterlocuteur) override;
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override;
    void Oublier() { FGestion = nullptr; }

  private:
    TGestionNotificationsDeconnexion* FGestion;
  };

private:
  class TRecepteurVerifie;
  struct TSuivi
  {
    TRef<IInterlocuteur> Serveur;
    TRef<TRecepteurVerifie> Recepteur;
  };
  bool EstServeurPrincipal(IInterlocuteur* AInterlocuteur);
  void Suivre(IInterlocuteur* AInterlocuteur);
  void NePlusSuivre(IInterlocuteur* AInterlocuteur);

  TRef<IInterlocuteur> FInterlocuteur;
  TRef<INotifCSDeconnexion> FNotifCSDeconnexion;
  std::int32_t FFonctionServeur;
  TypeTrace FTrace;
  TRef<TAbonneInterlocuteur> FAbonne;
  std::vector<TSuivi> FSuivis;
};

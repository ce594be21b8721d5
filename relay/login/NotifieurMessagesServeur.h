// The relay's server-message notifiers: TNotifieurMessagesServeur owns the multicast
// invoker of INotificationMessagesServeur; TNotifieurMessagesEvenementsReseau turns a
// network-event message into one broadcast on it.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "relay/login/I_MessagesServeur.h"

class TNotifieurMessagesServeur : public TObjetInterfacable, public virtual INotifieurMessagesServeur
{
  KV_CLASSE(TNotifieurMessagesServeur, TObjetInterfacable)
  KV_INTERFACES(INotifieurMessagesServeur)
  // Without an invoker it makes its own; the relay hands the one of its peers' notification
  // manager, on which the consoles' proxies subscribe.
  explicit TNotifieurMessagesServeur(IInvocateurMultiple* AInvocateur = nullptr);
  ~TNotifieurMessagesServeur() override;

  // INotifieurMessagesServeur
  TRef<IInvocateurMultiple> GetInvocateur() override;

private:
  TRef<IInvocateurMultiple> FInvocateur;
};

class TNotifieurMessagesEvenementsReseau : public TObjetInterfacable, public virtual IGestionMessagesEvenementsReseau
{
  KV_CLASSE(TNotifieurMessagesEvenementsReseau, TObjetInterfacable)
  KV_INTERFACES(IGestionMessagesEvenementsReseau)
  explicit TNotifieurMessagesEvenementsReseau(INotifieurMessagesServeur* ANotifieur);

  // IGestionMessagesEvenementsReseau
  void SurEvenementReseau() override {}
  // Dropped while a broadcast runs: a subscriber that signals from its handler would
  // otherwise loop.
  void SignalerMessage(std::int32_t AGenre, std::int32_t AReserve1, std::int32_t AReserve2, const std::string& AMessage,
                       const std::string& ATitre, std::uint32_t AOptions) override;
  bool MessagesEnAttente() override { return false; }

private:
  bool FDiffusionEnCours = false;
  TRef<INotifieurMessagesServeur> FNotifieur;
};

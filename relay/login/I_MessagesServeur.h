// Server messages: what an administrator must see about the relay's network side (a
// refused login of the relay, for one) goes out as a text, a title and an HTML flag to
// every subscriber of INotificationMessagesServeur (consoles subscribe through the peers).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"  // INotificationMessagesServeur

class IInvocateurMultiple;

// Owns the multicast invoker of INotificationMessagesServeur.
class INotifieurMessagesServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{ECE7903D-F2FB-4D53-A360-FBE5ED524F94}")
  virtual TRef<IInvocateurMultiple> GetInvocateur() = 0;
};

// Options of SignalerMessage: bit 1 asks for HTML.
constexpr std::uint32_t OMER_FormatHTML = 2;

class IGestionMessagesEvenementsReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{910CBCC9-ADA6-425A-A00B-62D1128F87E4}")
  // A network event happened; nothing to do for the relay's notifier.
  virtual void SurEvenementReseau() = 0;
  // Broadcasts a message. The kind and the two reserved values are the caller's (the
  // relay passes 1, 0, 0); AOptions: OMER_FormatHTML or 0.
  virtual void SignalerMessage(std::int32_t AGenre, std::int32_t AReserve1, std::int32_t AReserve2,
                               const std::string& AMessage, const std::string& ATitre, std::uint32_t AOptions) = 0;
  // Whether messages wait to be shown; the relay shows none itself.
  virtual bool MessagesEnAttente() = 0;
};

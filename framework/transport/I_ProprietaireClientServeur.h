// The one owner of an endpoint object (KvClientServeur): the program's module that drives
// it. The endpoint reports each change of its state as one event, before the multicast
// events everybody else hears, and asks the owner the few things only it can answer
// (the host record's owner fields, the compatibility rule, the last word on a server).
// Borrowed by the endpoint: the owner detaches itself (SetProprietaire(nullptr)) before
// it goes. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/transport/EnvoiHost.h"

class TKvClientServeur;

enum class TEvenementClientServeur : std::uint8_t
{
  Activation,          // the TCP endpoint is active
  Desactivation,       // it is no longer (whoever closed it)
  Connexion,           // a connection opened (a client program on a server, the server on a link)
  Deconnexion,         // a connection closed
  CommunicationPrete,  // identifiers known; AIdent: the direct identifier
};

class IProprietaireClientServeur
{
public:
  virtual ~IProprietaireClientServeur() = default;
  // AIdent: the direct identifier for CommunicationPrete, 0 for the others.
  virtual void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) = 0;

  // The hooks that answer; each default leaves the endpoint's own rule.
  // Compatibility of a server's record; none: the default check against the running program.
  virtual std::optional<TypeCompatibiliteApplications> RappelCompatibilite(const TEnvoiHost& /*AHost*/,
                                                                          TypeCauseIncompatibiliteApplication& /*ACause*/)
  {
    return std::nullopt;
  }
  // The launch options a client's record sends; none: none set.
  virtual std::optional<TypeOptionsLancement> RappelRemplirHostClient() { return std::nullopt; }
  // The owner's last word on a server's record the endpoint accepted (an error counts as true).
  virtual bool RappelHostServeurAccepte(const TEnvoiHostServeur& /*AHost*/) { return true; }
  // The owner's fields of the server's own record.
  virtual void RappelRemplirHostServeur(TEnvoiHostServeur& /*AHost*/) {}
};

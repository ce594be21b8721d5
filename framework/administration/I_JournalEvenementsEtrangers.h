// Events a peer causes before anybody has checked who it is (a refused connection, a
// malformed frame, a blacklisting, a failed console login) reach the operations journal
// through this extension, registered by the relay: a flood of them from fresh addresses
// costs a bounded number of entries, so that the journal's history (the starts, the
// logins, the other security events) is not rotated away by strangers.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"

class IAdminJournalEvenement;

class IJournalEvenementsEtrangers : public virtual IInterface
{
public:
  KV_INTERFACE("{E412B727-C4FD-4C6F-A151-A3536C405433}")
  // An event ASource caused (an address, an IPv6 /64, a local user); ACause is the kind of
  // event the counts of what is folded go under (a few fixed words, not the message).
  virtual void Signaler(const std::string& ACategorie, std::int32_t AStatut, const std::string& ASource,
                        const std::string& ACause, const std::string& AMessage) = 0;
};

// Through the extension when the program registered one, otherwise straight into AJournal
// (may be absent).
void JournaliserEvenementEtranger(IAdminJournalEvenement* AJournal, const std::string& ACategorie, std::int32_t AStatut,
                                  const std::string& ASource, const std::string& ACause, const std::string& AMessage);

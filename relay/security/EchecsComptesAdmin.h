// Failed console logins counted per account, apart for the consoles of the machine (the
// local socket) and for those of the network: after five failures the account's password
// is no longer checked from that side for 1 minute, a delay that doubles at each further
// failure up to 30; a success or a day without failure clears the count, and each
// suspension is one "SECURITE" event. The callers' own blacklisting counts the same
// attempts by machine, address or local user; this count holds against guesses spread
// over many of them. Kept in memory, at most one record per account and side. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class IAdminJournalEvenement;

KV_RESOURCESTRING(EchecsComptesAdmin_RS_CompteSuspendu_SDSD,
                  "Compte %s : %d échecs de mot de passe depuis %s, vérification suspendue %d minute(s).")
KV_RESOURCESTRING(EchecsComptesAdmin_RS_CoteLocal, "les consoles de la machine")
KV_RESOURCESTRING(EchecsComptesAdmin_RS_CoteReseau, "le réseau")

class TEchecsComptesAdmin
{
public:
  using THorloge = std::function<std::int64_t()>;
  // Failures before the first suspension, its delay and the longest one (ms); a record
  // without failure for a day is forgotten.
  static constexpr std::int32_t SEUIL = 5;
  static constexpr std::int64_t DELAI_INITIAL = 60000;
  static constexpr std::int64_t DELAI_MAX = 1800000;
  static constexpr std::int64_t DELAI_OUBLI = 86400000;

  // AJournal (may be absent) gets one "SECURITE" event per suspension; AHorloge in place of
  // the tick count (tests).
  explicit TEchecsComptesAdmin(IAdminJournalEvenement* AJournal = nullptr, THorloge AHorloge = {});
  ~TEchecsComptesAdmin();

  // Whether the password of the account AIdent may be checked now for a caller of that side.
  bool Autoriser(std::uint32_t AIdent, bool ALocal);
  // The outcome of a checked password; ANom names the account in the journal.
  void Signaler(std::uint32_t AIdent, const std::string& ANom, bool ALocal, bool AReussite);

private:
  struct TypeEchecs
  {
    std::int32_t Nombre = 0;
    std::int64_t Dernier = 0;
    std::int64_t FinSuspension = 0;
  };
  std::int64_t Maintenant() const;

  std::map<std::pair<std::uint32_t, bool>, TypeEchecs> FEchecs;
  TRef<IAdminJournalEvenement> FJournal;
  THorloge FHorloge;
};

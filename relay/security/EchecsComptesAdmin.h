// Failed console logins counted per account and per source, the address a TCP console
// calls from (an IPv6 one by its /64). A source that has failed on an account waits before
// its next password check there: 1 minute after its fifth failure, doubling at each further
// one up to 30. Once the account has failed five times from the network in all, a source
// that has failed on it ECHECS_LIBRES times or more waits, from its last failure, what the
// account's count says (the same 1 minute doubling up to 30). A source with fewer failures
// of its own (an owner who mistyped), and the local socket, are checked at once whatever
// the account's history: guesses spread over many addresses slow each of them without
// keeping the owner out. A success clears its source; a day without failure forgets an
// account and its sources. A source's own wait, and each step of an account's, is one
// "SECURITE" event. The callers' own blacklisting counts the same attempts by machine,
// address or local user. Kept in memory: at most SOURCES_MAX sources one by one; past it the
// one whose last failure is the oldest is folded: its count kept under a keyed 64-bit print
// of it, in two generations of at most REPLIS_GENERATION prints (the older dropped when the
// newer is full), which a source that fails again leaves with the count it had: churning
// through fewer than SOURCES_MAX + REPLIS_GENERATION sources never starts them afresh, and
// a source never seen is never taken for a folded one, however many were folded. One that
// succeeds is kept one by one again, at none. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class IAdminJournalEvenement;

KV_RESOURCESTRING(EchecsComptesAdmin_RS_CompteSuspendu_SDSD,
                  "Compte %s : %d échecs de mot de passe depuis %s, vérification suspendue %d minute(s).")
KV_RESOURCESTRING(EchecsComptesAdmin_RS_CompteRalenti_SDD,
                  "Compte %s : %d échecs de mot de passe depuis le réseau, chaque source en échec attend %d minute(s) "
                  "avant sa vérification suivante.")

class TEchecsComptesAdmin
{
public:
  using THorloge = std::function<std::int64_t()>;
  // Failures before the first wait, its delay and the longest one (ms); an account without
  // failure for a day is forgotten with its sources.
  static constexpr std::int32_t SEUIL = 5;
  static constexpr std::int64_t DELAI_INITIAL = 60000;
  static constexpr std::int64_t DELAI_MAX = 1800000;
  static constexpr std::int64_t DELAI_OUBLI = 86400000;
  static constexpr std::size_t SOURCES_MAX = 4096;
  // Failures of its own from which a source is held to the account's count: as many as a
  // console's own blacklisting lets it try at once.
  static constexpr std::int32_t ECHECS_LIBRES = 3;
  // Folded sources a generation holds.
  static constexpr std::size_t REPLIS_GENERATION = 32768;

  // AJournal (may be absent) gets the events; AHorloge in place of the tick count (tests).
  explicit TEchecsComptesAdmin(IAdminJournalEvenement* AJournal = nullptr, THorloge AHorloge = {});
  ~TEchecsComptesAdmin();

  // The source of an address as counted here: the address itself, an IPv6 one as its /64
  // ("2001:db8:1:2::/64"; an IPv4-mapped one as its IPv4 address).
  static std::string SourceDAdresse(const std::string& AAdresse);

  // Whether the password of the account AIdent may be checked now for ASource (empty: the
  // local socket, always).
  bool Autoriser(std::uint32_t AIdent, const std::string& ASource);
  // The outcome of a checked password; ANom names the account in the journal. The local
  // socket's are not counted here.
  void Signaler(std::uint32_t AIdent, const std::string& ANom, const std::string& ASource, bool AReussite);

  std::size_t NombreSources() const { return FSources.size(); }
  // Sources folded since the table was last emptied.
  std::uint64_t NombreSourcesRepliees() const { return FNombreReplis; }

private:
  struct TypeCompte
  {
    std::int32_t Echecs = 0;
    std::int64_t Dernier = 0;
    std::int64_t DelaiJournalise = 0;
  };
  using TCleSource = std::pair<std::uint32_t, std::string>;
  struct TypeSource
  {
    std::int32_t Echecs = 0;
    std::int64_t Dernier = 0;
    // Its place in FOrdre.
    std::list<TCleSource>::iterator Place;
  };
  std::int64_t Maintenant() const;
  // The wait that ANombre failures give (0 below the threshold).
  static std::int64_t Attente(std::int32_t ANombre);
  void Oublier(std::int64_t AMaintenant);
  // ACle's print among the folded sources.
  static std::uint64_t EmpreinteRepli(const TCleSource& ACle);
  // The failures a folded source had, 0 when it is not folded.
  std::int32_t EchecsReplies(const TCleSource& ACle) const;
  void Replier(const TCleSource& ACle, const TypeSource& ASource, std::int64_t AMaintenant);
  void OublierRepli(const TCleSource& ACle);
  // ACle kept one by one from now with AEchecs, the oldest folded when the table is full.
  std::map<TCleSource, TypeSource>::iterator Suivre(const TCleSource& ACle, std::int32_t AEchecs, std::int64_t AMaintenant);

  std::map<std::uint32_t, TypeCompte> FComptes;
  std::map<TCleSource, TypeSource> FSources;
  // The sources by their last failure, the oldest first.
  std::list<TCleSource> FOrdre;
  // The folded sources' counts by their prints, the newer generation and the older; empty
  // until the first fold, emptied a day after the last one.
  std::unordered_map<std::uint64_t, std::uint8_t> FReplis;
  std::unordered_map<std::uint64_t, std::uint8_t> FReplisAnciens;
  std::uint64_t FNombreReplis = 0;
  std::int64_t FDernierRepli = 0;
  TRef<IAdminJournalEvenement> FJournal;
  THorloge FHorloge;
};

// What strangers cause, folded before it reaches the operations journal. Each category
// (BASE, SECURITE) has its own allowance: at most ENTREES_MAX entries at once, one more
// every RECHARGE_MS, and at most one entry per source every PERIODE_SOURCE_MS. What goes
// beyond is counted, by cause and by source, and said in one summary entry once its period
// is over: a minute, doubling while the flood lasts up to an hour, back to a minute after
// a period with nothing folded. So a flood from any number of addresses costs some twenty
// entries, then a summary an hour, and the journal's 50 files keep the relay's history.
// At most SOURCES_MAX sources are remembered; beyond, events are folded uncounted by
// source. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "framework/administration/I_JournalEvenementsEtrangers.h"

class IBoucleEvenements;

class TJournalEvenementsEtrangers : public TObjetInterfacable, public virtual IJournalEvenementsEtrangers
{
  KV_CLASSE(TJournalEvenementsEtrangers, TObjetInterfacable)
  KV_INTERFACES(IJournalEvenementsEtrangers)
  using THorloge = std::function<std::int64_t()>;
  static constexpr std::int32_t ENTREES_MAX = 20;
  static constexpr std::int64_t RECHARGE_MS = 180000;
  static constexpr std::int64_t PERIODE_SOURCE_MS = 60000;
  static constexpr std::int64_t PERIODE_RESUME_MAX_MS = 3600000;
  static constexpr std::size_t SOURCES_MAX = 4096;
  // Sources named in a summary, the most frequent first.
  static constexpr std::size_t SOURCES_NOMMEES = 5;

  // AJournal gets the entries. ABoucle (may be absent): a timer on it writes each summary
  // when its period is over; without it, Echeance does. AHorloge in place of the tick
  // count (tests).
  TJournalEvenementsEtrangers(IAdminJournalEvenement* AJournal, IBoucleEvenements* ABoucle = nullptr, THorloge AHorloge = {});
  ~TJournalEvenementsEtrangers() override;

  void Signaler(const std::string& ACategorie, std::int32_t AStatut, const std::string& ASource, const std::string& ACause,
                const std::string& AMessage) override;
  // The summaries whose period is over; AToutes: every pending one now (the relay stops).
  void Echeance(bool AToutes = false);

private:
  struct TEtatCategorie
  {
    std::int32_t Jetons = ENTREES_MAX;
    std::int64_t Recharge = 0;
    // What was folded since the last summary.
    std::uint64_t Replies = 0;
    std::int32_t Statut = 0;
    std::int64_t Debut = 0;
    std::int64_t Periode = PERIODE_SOURCE_MS;
    // The last event folded: a period without any brings the period back to its shortest.
    std::int64_t DernierRepli = 0;
    std::map<std::string, std::uint64_t> ParCause;
    std::unordered_map<std::string, std::uint64_t> ParSource;
    std::uint64_t SansSource = 0;
  };

  std::int64_t Maintenant() const;
  void Replier(TEtatCategorie& AEtat, std::int64_t AMaintenant, std::int32_t AStatut, const std::string& ASource,
               const std::string& ACause);
  void Resumer(const std::string& ACategorie, TEtatCategorie& AEtat, std::int64_t AMaintenant);
  void Oublier(std::int64_t AMaintenant);

  TRef<IAdminJournalEvenement> FJournal;
  IBoucleEvenements* FBoucle;
  std::uint64_t FMinuterie = 0;
  THorloge FHorloge;
  std::map<std::string, TEtatCategorie> FCategories;
  // When each source last had an entry of its own, per category ("<category> <source>").
  std::unordered_map<std::string, std::int64_t> FEcrites;
  std::int64_t FOubli = 0;
};

/*
 * Decides for each reported event between a journal entry of its own and a count in its category's
 * next summary. Signaler refills the category's allowance, looks up when the source last had an
 * entry, then writes at once or hands over to Replier. Echeance, run by the timer or a caller, has
 * Resumer turn the counts whose period is over into one entry, and Oublier drop old source times.
 * The destructor writes nothing, so pending counts need Echeance(true) first.
 */
#include "framework/administration/JournalEvenementsEtrangers.h"

#include <algorithm>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/ResourceStrings.h"
#include "platform/core/BoucleEvenements.h"

// Resumer fills these in order: events folded, elapsed time, phrase on the sources, list of
// causes.
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_Resume_DSSS,
                  "%d événements causés avant une authentification regroupés sur %s, %s (%s)")
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_Sources_D, "de %d sources")
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_AuMoinsSources_D, "d'au moins %d sources")
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_PlusFrequentes_S, " ; les plus fréquentes : %s")
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_Minutes_D, "%d min")
KV_RESOURCESTRING(JournalEvenementsEtrangers_RS_Secondes_D, "%d s")

KV_CLASSE_IMPL(TJournalEvenementsEtrangers)

namespace
{
// The timer's step: a summary comes within a second of its period's end.
constexpr std::int64_t PAS_MINUTERIE_MS = 1000;

std::string DureeEtrangers(std::int64_t AMs)
{
  // Minutes only when exact, else seconds rounded up: 120000 gives 2 min, 60400 gives 61 s.
  if (AMs >= 60000 && AMs % 60000 == 0) return Format(LoadResString(JournalEvenementsEtrangers_RS_Minutes_D), {AMs / 60000});
  return Format(LoadResString(JournalEvenementsEtrangers_RS_Secondes_D), {(AMs + 999) / 1000});
}
}  // namespace

// With the extension registered, AJournal is not used. Without it the event is written directly,
// and ASource and ACause are dropped; with neither, nothing is recorded.
void JournaliserEvenementEtranger(IAdminJournalEvenement* AJournal, const std::string& ACategorie, std::int32_t AStatut,
                                  const std::string& ASource, const std::string& ACause, const std::string& AMessage)
{
  TRef<IJournalEvenementsEtrangers> etrangers;
  if (TDictionnaireExtensions* d = TSingletonDictionnaireExtensions::DictionnaireSiAccessible();
      d && d->TryGetExtension(etrangers) && etrangers)
    etrangers->Signaler(ACategorie, AStatut, ASource, ACause, AMessage);
  else if (AJournal)
    AJournal->AjouterEvenement({ACategorie}, AStatut, AMessage);
}

TJournalEvenementsEtrangers::TJournalEvenementsEtrangers(IAdminJournalEvenement* AJournal, IBoucleEvenements* ABoucle,
                                                         THorloge AHorloge)
    : TObjetInterfacable(true), FJournal(AJournal), FBoucle(ABoucle), FHorloge(std::move(AHorloge))
{
  // Cancelled by the destructor, which runs on the same thread: the task never outlives it.
  if (FBoucle) FMinuterie = FBoucle->ProgrammerMinuterie(PAS_MINUTERIE_MS, [this] { Echeance(); });
}

TJournalEvenementsEtrangers::~TJournalEvenementsEtrangers()
{
  if (FBoucle && FMinuterie != 0) FBoucle->AnnulerMinuterie(FMinuterie);
}

std::int64_t TJournalEvenementsEtrangers::Maintenant() const { return FHorloge ? FHorloge() : TickCountActuel(); }

void TJournalEvenementsEtrangers::Signaler(const std::string& ACategorie, std::int32_t AStatut, const std::string& ASource,
                                           const std::string& ACause, const std::string& AMessage)
{
  // Without a journal no category is ever created, which lets Resumer use FJournal unchecked.
  if (!FJournal) return;
  const std::int64_t maintenant = Maintenant();
  auto [it, nouvelle] = FCategories.try_emplace(ACategorie);
  TEtatCategorie& etat = it->second;
  if (nouvelle) etat.Recharge = maintenant;
  // One entry back every RECHARGE_MS, ENTREES_MAX at most.
  if (etat.Jetons < ENTREES_MAX && maintenant - etat.Recharge >= RECHARGE_MS)
  {
    // With 5 left and 400000 ms elapsed, 2 come back: 7 left, and Recharge moves on by 360000, so
    // the other 40000 count towards the next one.
    const std::int64_t rendus = (maintenant - etat.Recharge) / RECHARGE_MS;
    etat.Jetons = static_cast<std::int32_t>(std::min<std::int64_t>(ENTREES_MAX, etat.Jetons + rendus));
    etat.Recharge += rendus * RECHARGE_MS;
  }
  // A full allowance earns no credit. Otherwise, after a quiet hour, up to 20 spent entries would
  // come straight back.
  if (etat.Jetons >= ENTREES_MAX) etat.Recharge = maintenant;
  const std::string cle = ACategorie + ' ' + ASource;
  const auto ecrite = FEcrites.find(cle);
  // Only written entries set this time, so a source that keeps reporting can have a new one once
  // 60000 ms have passed, however many were folded in between.
  const bool recente = ecrite != FEcrites.end() && maintenant - ecrite->second < PERIODE_SOURCE_MS;
  // A source not remembered could not be held to its one entry a period: folded.
  const bool place = ecrite != FEcrites.end() || FEcrites.size() < SOURCES_MAX;
  if (recente || !place || etat.Jetons <= 0)
  {
    Replier(etat, maintenant, AStatut, ASource, ACause);
    return;
  }
  --etat.Jetons;
  FEcrites[cle] = maintenant;
  FJournal->AjouterEvenement({ACategorie}, AStatut, AMessage);
}

void TJournalEvenementsEtrangers::Replier(TEtatCategorie& AEtat, std::int64_t AMaintenant, std::int32_t AStatut,
                                          const std::string& ASource, const std::string& ACause)
{
  if (AEtat.Replies == 0)
  {
    // The period runs from the first folded event, not from the last summary. In a lasting flood
    // the periods go 1, 2, 4, 8, 16, 32, then 60 minutes, the cap cutting 64.
    AEtat.Debut = AMaintenant;
    // The flood goes on past the last summary: the next one waits twice as long.
    if (AEtat.DernierRepli != 0 && AMaintenant - AEtat.DernierRepli < AEtat.Periode)
      AEtat.Periode = std::min(2 * AEtat.Periode, PERIODE_RESUME_MAX_MS);
    else
      AEtat.Periode = PERIODE_SOURCE_MS;
  }
  ++AEtat.Replies;
  AEtat.DernierRepli = AMaintenant;
  AEtat.Statut = std::max(AEtat.Statut, AStatut);
  // Causes are a few fixed words: their map stays small.
  ++AEtat.ParCause[ACause];
  // Once 4096 sources are counted, a new one only adds to SansSource, while known ones keep
  // counting; the summary then says "at least 4096".
  if (auto s = AEtat.ParSource.find(ASource); s != AEtat.ParSource.end())
    ++s->second;
  else if (AEtat.ParSource.size() < SOURCES_MAX)
    AEtat.ParSource.emplace(ASource, 1);
  else
    ++AEtat.SansSource;
}

void TJournalEvenementsEtrangers::Echeance(bool AToutes)
{
  const std::int64_t maintenant = Maintenant();
  for (auto& [categorie, etat] : FCategories)
    if (etat.Replies > 0 && (AToutes || maintenant - etat.Debut >= etat.Periode)) Resumer(categorie, etat, maintenant);
  // At most once a minute, since Oublier walks the whole map while the timer ticks every second.
  if (maintenant - FOubli >= PERIODE_SOURCE_MS) Oublier(maintenant);
}

void TJournalEvenementsEtrangers::Resumer(const std::string& ACategorie, TEtatCategorie& AEtat, std::int64_t AMaintenant)
{
  std::vector<std::pair<std::string, std::uint64_t>> sources(AEtat.ParSource.begin(), AEtat.ParSource.end());
  const std::size_t nommees = std::min(SOURCES_NOMMEES, sources.size());
  // Only the sources to be named need sorting; equal counts go by name, as the map's own order is
  // arbitrary.
  std::partial_sort(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(nommees), sources.end(),
                    [](const auto& A, const auto& B) { return A.second > B.second || (A.second == B.second && A.first < B.first); });
  std::string causes;
  for (const auto& [cause, n] : AEtat.ParCause) causes += (causes.empty() ? "" : ", ") + cause + " : " + std::to_string(n);
  std::string frequentes;
  for (std::size_t i = 0; i < nommees; ++i)
    frequentes += (i == 0 ? "" : ", ") + sources[i].first + " (" + std::to_string(sources[i].second) + ")";
  const std::string origine =
      AEtat.SansSource > 0 ? Format(LoadResString(JournalEvenementsEtrangers_RS_AuMoinsSources_D), {static_cast<std::int64_t>(sources.size())})
                           : Format(LoadResString(JournalEvenementsEtrangers_RS_Sources_D), {static_cast<std::int64_t>(sources.size())});
  // The time shown is the real one since the first folded event, so an early Echeance(true) shows
  // less than Periode.
  std::string message = Format(LoadResString(JournalEvenementsEtrangers_RS_Resume_DSSS),
                               {static_cast<std::int64_t>(AEtat.Replies), DureeEtrangers(AMaintenant - AEtat.Debut), origine, causes});
  if (!frequentes.empty()) message += Format(LoadResString(JournalEvenementsEtrangers_RS_PlusFrequentes_S), {frequentes});
  const std::int32_t statut = AEtat.Statut;
  // Periode and DernierRepli stay: Replier needs them at the next folded event to tell whether the
  // flood goes on.
  AEtat.Replies = 0;
  AEtat.Statut = 0;
  AEtat.ParCause.clear();
  AEtat.ParSource.clear();
  AEtat.SansSource = 0;
  // Written straight to the journal, so a summary costs the category none of its allowance.
  FJournal->AjouterEvenement({ACategorie}, statut, message);
}

void TJournalEvenementsEtrangers::Oublier(std::int64_t AMaintenant)
{
  FOubli = AMaintenant;
  // An entry this old no longer makes its source recent in Signaler; erasing it frees room under
  // SOURCES_MAX for others.
  std::erase_if(FEcrites, [&](const auto& AEntree) { return AMaintenant - AEntree.second >= PERIODE_SOURCE_MS; });
}

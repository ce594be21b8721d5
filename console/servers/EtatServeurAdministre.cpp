/*
 * Tracks the work in flight on each part of a server's state and tells subscribers when a part
 * turns busy or free. Compter hands out a token whose deleter calls Rendre, and both end in
 * Notifier, which compares the occupation with the one last told. Discreet work counts by its age,
 * hence a timer that looks again when no other event does. Oublier replaces the life marker, after
 * which the tokens handed out earlier have no effect.
 */
#include "console/servers/EtatServeurAdministre.h"

#include <algorithm>

#include "console/servers/GestionServeurAdministre.h"
#include "framework/core/Dates.h"
#include "platform/core/BoucleEvenements.h"

TEtatServeurAdministre::TEtatServeurAdministre(TGestionServeurAdministre& AEntite) : FEntite(AEntite) {}

// The timer's callback captures this, so it is cancelled before the object goes. FVivant is the
// last member declared and thus the first destroyed: tokens released with FCompletions find it
// expired and do not call back.
TEtatServeurAdministre::~TEtatServeurAdministre()
{
  if (FMinuterie != 0)
    if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(FMinuterie);
  FAbonnes.Vider();
}

// The token owns nothing: it carries this to the deleter, which lowers the counter when the last
// copy goes. Tokens nest, so with two alive calls stay discreet until both are gone. Puis reads
// the counter when it sends, so a call keeps the mode it started with.
std::shared_ptr<void> TEtatServeurAdministre::Discretion()
{
  ++FDiscretions;
  std::weak_ptr<void> vivant = FVivant;
  return std::shared_ptr<void>(static_cast<void*>(this), [vivant](void* AEtat) {
    if (!vivant.expired()) --static_cast<TEtatServeurAdministre*>(AEtat)->FDiscretions;
  });
}

void TEtatServeurAdministre::Suspendre(bool ASuspendre)
{
  if (ASuspendre == FSuspendu) return;
  FSuspendu = ASuspendre;
  // Sent directly and not through Notifier, which would stay silent because no part's occupation
  // has changed.
  for (std::size_t i = 0; i < NOMBRE_SUJETS_SERVEUR; ++i)
    FAbonnes.Notifier([i](IAbonneEtatServeurAdministre& A) { A.SurOccupation(static_cast<TypeSujetServeur>(i)); });
}

void TEtatServeurAdministre::NoterReussite()
{
  if (FSuspendu) FEntite.ReprendreActualisation();
}

void TEtatServeurAdministre::Oublier()
{
  // Must come first: tokens released further down then see the old marker expired and cannot
  // decrement the counters just reset to zero.
  FVivant = std::make_shared<int>(0);
  std::array<bool, NOMBRE_SUJETS_SERVEUR> occupes{};
  for (std::size_t i = 0; i < FSujets.size(); ++i) occupes[i] = FSujets[i].Occupe;
  FSujets = {};
  FAppels = 0;
  FDiscretions = 0;
  FSuspendu = false;
  // Out of the state before they go: what they held may reach back here.
  std::map<std::uint64_t, std::shared_ptr<void>> completions = std::move(FCompletions);
  // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
  FCompletions.clear();
  completions.clear();
  // The screens of a part that was busy are free again.
  for (std::size_t i = 0; i < occupes.size(); ++i)
    if (occupes[i]) FAbonnes.Notifier([i](IAbonneEtatServeurAdministre& A) { A.SurOccupation(static_cast<TypeSujetServeur>(i)); });
}

bool TEtatServeurAdministre::TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) const
{
  return FEntite.TryGetService(AGuid, AService) && AService;
}

// Ordinary work makes the part busy at once, discreet work only by age: a call begun at tick 1000
// counts from tick 1300 with the delay of 300.
bool TEtatServeurAdministre::EstOccupe(TypeSujetServeur ASujet) const
{
  const TSujet& s = FSujets[static_cast<std::size_t>(ASujet)];
  if (s.Occupations > 0) return true;
  const std::int64_t maintenant = TickCountActuel();
  return std::any_of(s.Discrets.begin(), s.Discrets.end(),
                     [&](std::int64_t ADebut) { return maintenant - ADebut >= DELAI_DISCRETION_MS; });
}

void TEtatServeurAdministre::Signaler(TypeSujetServeur ASujet)
{
  FAbonnes.Notifier([ASujet](IAbonneEtatServeurAdministre& A) { A.SurDonnees(ASujet); });
}

void TEtatServeurAdministre::Notifier(TypeSujetServeur ASujet)
{
  TSujet& s = FSujets[static_cast<std::size_t>(ASujet)];
  const bool occupe = EstOccupe(ASujet);
  if (occupe == s.Occupe) return;
  // Stored before the subscribers are told, so one that starts a call from SurOccupation re-enters
  // with an up-to-date flag.
  s.Occupe = occupe;
  FAbonnes.Notifier([ASujet](IAbonneEtatServeurAdministre& A) { A.SurOccupation(ASujet); });
}

std::shared_ptr<void> TEtatServeurAdministre::Compter(TypeSujetServeur ASujet, bool ADiscret, bool AAppel)
{
  const std::size_t i = static_cast<std::size_t>(ASujet);
  const std::int64_t debut = TickCountActuel();
  if (AAppel) ++FAppels;
  if (ADiscret)
  {
    FSujets[i].Discrets.push_back(debut);
    // Seen busy only once it has lasted: one check when the first may have.
    IBoucleEvenements* b = BouclePrincipale();
    // One timer serves all parts. With calls begun at 0 and 200 ms, the check at 300 finds the
    // second only 100 ms old and leaves the timer set for a later one.
    if (FMinuterie == 0 && b)
      FMinuterie = b->ProgrammerMinuterie(DELAI_DISCRETION_MS, [this] { VerifierDiscrets(); });
  }
  else
    ++FSujets[i].Occupations;
  Notifier(ASujet);
  std::weak_ptr<void> vivant = FVivant;
  return std::shared_ptr<void>(static_cast<void*>(this), [vivant, i, ADiscret, debut, AAppel](void* AEtat) {
    if (!vivant.expired()) static_cast<TEtatServeurAdministre*>(AEtat)->Rendre(i, ADiscret, debut, AAppel);
  });
}

void TEtatServeurAdministre::Rendre(std::size_t ASujet, bool ADiscret, std::int64_t ADebut, bool AAppel)
{
  TSujet& s = FSujets[ASujet];
  if (AAppel) --FAppels;
  if (ADiscret)
  {
    // Entries are matched by start tick. Two calls begun at the same tick are interchangeable, so
    // removing either leaves the same list.
    auto it = std::find(s.Discrets.begin(), s.Discrets.end(), ADebut);
    if (it != s.Discrets.end()) s.Discrets.erase(it);
    // The last discreet call answered before its delay: nothing is left for the check to see,
    // so the loop is not woken for it (a refresh answered at once costs one wake-up, not two).
    if (FMinuterie != 0 && std::all_of(FSujets.begin(), FSujets.end(), [](const TSujet& A) { return A.Discrets.empty(); }))
      if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(std::exchange(FMinuterie, 0));
  }
  else
    --s.Occupations;
  Notifier(static_cast<TypeSujetServeur>(ASujet));
}

void TEtatServeurAdministre::VerifierDiscrets()
{
  bool reste = false;
  for (std::size_t i = 0; i < FSujets.size(); ++i)
  {
    reste = reste || !FSujets[i].Discrets.empty();
    Notifier(static_cast<TypeSujetServeur>(i));
  }
  // The exchange resets the identifier to zero, which is what lets Compter program a timer again.
  // This also ends a timer still set after Oublier has emptied the lists.
  if (!reste && FMinuterie != 0)
    if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(std::exchange(FMinuterie, 0));
}

/*
 * Routes notifications through a tree of path prefixes, where a child node stands for one more
 * path component than its parent. Trouver is the single walk down: subscribing and changing an
 * activation create the nodes missing on the way, while notifying and unsubscribing settle for the
 * deepest existing one. Notifier then climbs back to the root, calling the subscribers it meets.
 * Unsubscribing and activation changes end with Cleanup, which may destroy the node just used.
 */
#include "framework/database/Publisher.h"

#include <algorithm>

// The hash reads FContenu because AContenu has been moved from by then, which relies on FContenu
// being declared before FHashContenu.
TNoeudEvenement::TNoeudEvenement(std::int32_t ANiveau, std::string AContenu, TNoeudEvenement* AParent)
    : FNiveau(ANiveau), FContenu(std::move(AContenu)), FHashContenu(Hash(FContenu)), FParent(AParent)
{
}

TNoeudEvenement::~TNoeudEvenement() = default;

std::int32_t TNoeudEvenement::Hash(const std::string& AContenu)
{
  // The length fills the top byte and the last three characters the lower ones: "BASE" gives
  // 0x04415345. "CASE" gives the same value, so Trouver compares the text as well.
  const auto n = static_cast<std::uint32_t>(AContenu.size());
  std::uint32_t h = n << 24;
  auto code = [&](std::uint32_t ADepuisFin) { return static_cast<std::uint8_t>(AContenu[n - ADepuisFin]); };
  if (n >= 1) h += code(1);
  if (n >= 2) h += 256u * code(2);
  if (n >= 3) h += 65536u * code(3);
  return static_cast<std::int32_t>(h);
}

bool TNoeudEvenement::Vide() const
{
  return FNbDesactivations == 0 && FCallbacks.empty() && FCallbacksUneFois.empty() && FSuffixes.empty();
}

void TNoeudEvenement::AppliquerCallbacks(TPublisher& ASender, const TypeEvenement& AEvenement, void* AArg)
{
  // Cuts the path at this node's level: for {"A","B"}, a node at level 1 passes {"B"} and the root
  // passes the whole path.
  const TypeEvenement reste(AEvenement.begin() + std::min<std::size_t>(static_cast<std::size_t>(FNiveau), AEvenement.size()),
                            AEvenement.end());
  const std::vector<TAbonne> abonnes = FCallbacks;
  for (const TAbonne& a : abonnes) a.Fonction(ASender, reste, AArg);
  // The one-shot list is emptied before the calls, so a callback that notifies the same event
  // again does not run it twice.
  const std::vector<TAbonne> uneFois = std::move(FCallbacksUneFois);
  FCallbacksUneFois.clear();
  for (const TAbonne& a : uneFois) a.Fonction(ASender, reste, AArg);
}

void TNoeudEvenement::Cleanup()
{
  TNoeudEvenement* n = this;
  while (n->FParent && n->Vide())
  {
    // The parent is read first because the erase destroys n, which may be this very object.
    TNoeudEvenement* p = n->FParent;
    auto& s = p->FSuffixes;
    s.erase(std::find_if(s.begin(), s.end(), [n](const auto& e) { return e.get() == n; }));
    n = p;
  }
}

TPublisher::TPublisher() : FRacine(std::make_unique<TNoeudEvenement>(0, std::string(), nullptr)) {}

TPublisher::~TPublisher() = default;

TNoeudEvenement* TPublisher::Trouver(const TypeEvenement& AEvenement, bool ACreer, bool ANotification)
{
  TNoeudEvenement* n = FRacine.get();
  for (;;)
  {
    // Tested at each step down, the root included, so one deactivated prefix silences the paths
    // below it.
    if (ANotification && n->Desactive()) return nullptr;
    if (static_cast<std::size_t>(n->FNiveau) == AEvenement.size()) return n;
    const std::string& c = AEvenement[static_cast<std::size_t>(n->FNiveau)];
    const std::int32_t h = TNoeudEvenement::Hash(c);
    TNoeudEvenement* suivant = nullptr;
    for (const auto& s : n->FSuffixes)
      if (s->FHashContenu == h && s->FContenu == c)
      {
        suivant = s.get();
        break;
      }
    if (!suivant)
    {
      if (!ACreer) return n;  // the deepest existing prefix
      n->FSuffixes.push_back(std::make_unique<TNoeudEvenement>(n->FNiveau + 1, c, n));
      suivant = n->FSuffixes.back().get();
    }
    n = suivant;
  }
}

void TPublisher::Notifier(const TypeEvenement& AEvenement, void* AArg)
{
  TNoeudEvenement* n = Trouver(AEvenement, false, true);
  if (!n) return;
  std::vector<TNoeudEvenement*> chaine;
  for (; n; n = n->FParent) chaine.push_back(n);
  for (TNoeudEvenement* c : chaine) c->AppliquerCallbacks(*this, AEvenement, AArg);
}

void TPublisher::ActivationEvenement(const TypeEvenement& AEvenement, bool AActiver)
{
  // The node is created even without subscribers, since it has to hold the count; Cleanup removes
  // it once the count is back to zero and nothing else is attached.
  TNoeudEvenement* n = Trouver(AEvenement, true, false);
  n->FNbDesactivations += AActiver ? -1 : 1;
  n->Cleanup();
}

std::uint64_t TPublisher::Abonner(const TypeEvenement& APrefixe, TypeCallbackNotification ACallback, bool AUneFois)
{
  TNoeudEvenement* n = Trouver(APrefixe, true, false);
  const std::uint64_t id = ++FDernierId;
  (AUneFois ? n->FCallbacksUneFois : n->FCallbacks).push_back({id, std::move(ACallback)});
  return id;
}

bool TPublisher::Desabonner(const TypeEvenement& APrefixe, std::uint64_t AId)
{
  TNoeudEvenement* n = Trouver(APrefixe, false, false);
  // Without creation, Trouver may stop at a shorter prefix, whose level then differs from the size
  // of the path.
  if (static_cast<std::size_t>(n->FNiveau) != APrefixe.size()) return false;
  bool retire = false;
  for (auto* l : {&n->FCallbacks, &n->FCallbacksUneFois})
  {
    auto it = std::find_if(l->begin(), l->end(), [AId](const auto& a) { return a.Id == AId; });
    if (it != l->end())
    {
      l->erase(it);
      retire = true;
    }
  }
  n->Cleanup();
  return retire;
}

std::size_t TPublisher::NombreNoeuds() const
{
  std::size_t total = 0;
  std::vector<const TNoeudEvenement*> pile{FRacine.get()};
  while (!pile.empty())
  {
    const TNoeudEvenement* n = pile.back();
    pile.pop_back();
    for (const auto& s : n->FSuffixes)
    {
      ++total;
      pile.push_back(s.get());
    }
  }
  return total;
}

namespace
{
TypeEvenement& CheminEvenementsBase()
{
  static TypeEvenement e{"BASE"};
  return e;
}
}  // namespace

const TypeEvenement& TPublisherStd::EvenementsBase() { return CheminEvenementsBase(); }

// Inhibiting and its reverse each read this path when called, so changing it between the two would
// raise the count on one node and lower it on another.
void TPublisherStd::DefinirEvenementsBase(std::string AComposant) { CheminEvenementsBase() = {std::move(AComposant)}; }

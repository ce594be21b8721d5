// Multicast events: one invoker per event type, each calling every subscriber in
// turn with the same arguments (so an in-and-out parameter set by one subscriber is
// seen by the next and by the caller). An event type is a tag struct naming its
// invoker: struct TEvenementX { using Invocateur = TInvocateurMultiple<int, bool&>; };
// A subscriber may declare the one key it acts for (a connection identifier):
// InvoquerPour then reaches it without walking the others.
// Main-thread objects: no locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

enum TypeGestionExceptionInvocationMultiple : std::uint8_t { geiAbandonner, geiPoursuivre };

class TInvocateurMultipleBase
{
public:
  virtual ~TInvocateurMultipleBase() = default;
  TypeGestionExceptionInvocationMultiple GestionException() const { return FGestionException; }
  void SetGestionException(TypeGestionExceptionInvocationMultiple A) { FGestionException = A; }

protected:
  // Under geiPoursuivre a subscriber's failure is written to the system journal and the
  // round goes on. Called inside the catch block.
  static void JournaliserEchecAbonne();

private:
  TypeGestionExceptionInvocationMultiple FGestionException = geiAbandonner;
};

template <class... A>
class TInvocateurMultiple : public TInvocateurMultipleBase
{
public:
  using TAbonne = std::function<void(A...)>;

  // The identifier unsubscribes the handler.
  std::uint64_t Abonner(TAbonne AAbonne) { return Ajouter(std::move(AAbonne), false, 0); }
  // A handler that acts only for ACle: InvoquerPour(ACle) reaches it, Invoquer too.
  std::uint64_t AbonnerPourCle(std::int64_t ACle, TAbonne AAbonne) { return Ajouter(std::move(AAbonne), true, ACle); }
  void Desabonner(std::uint64_t AIdent)
  {
    auto it = FCles.find(AIdent);
    if (it == FCles.end()) return;
    const auto [aCle, cle] = it->second;
    FCles.erase(it);
    auto& liste = aCle ? FParCle[cle] : FSansCle;
    for (auto& e : liste)
      if (e.Id == AIdent) e.Retire = true;
    if (FTours == 0)
      Compacter();
    else
      FARetirer = true;
  }
  bool EstVide() const { return FCles.empty(); }

  // Every subscriber, in subscription order. Under geiAbandonner the first failure
  // stops the round and reaches the caller. A handler may unsubscribe itself or
  // others during the round; those subscribed during it wait for the next one.
  void Invoquer(A... AArgs)
  {
    TTour tour(*this);
    if (FParCle.empty())
    {
      Appeler(FSansCle, FSansCle.size(), AArgs...);
      return;
    }
    // All of them, merged in subscription order: the keyed ones are rarely walked whole.
    std::vector<std::pair<std::uint64_t, TAbonne*>> ordre;
    for (auto& e : FSansCle) ordre.emplace_back(e.Id, e.Fonction.get());
    for (auto& [cle, liste] : FParCle)
      for (auto& e : liste) ordre.emplace_back(e.Id, e.Fonction.get());
    std::sort(ordre.begin(), ordre.end());
    for (auto& [id, f] : ordre)
      if (FCles.count(id)) Appeler1(*f, AArgs...);
  }

  // The subscribers without a key and those of ACle, in subscription order; the cost
  // does not grow with the subscribers of other keys.
  void InvoquerPour(std::int64_t ACle, A... AArgs)
  {
    TTour tour(*this);
    auto it = FParCle.find(ACle);
    if (FSansCle.empty())
    {
      if (it != FParCle.end()) Appeler(it->second, it->second.size(), AArgs...);
      return;
    }
    if (it == FParCle.end())
    {
      Appeler(FSansCle, FSansCle.size(), AArgs...);
      return;
    }
    auto& avec = it->second;
    const std::size_t nSans = FSansCle.size(), nAvec = avec.size();
    std::size_t i = 0, j = 0;
    while (i < nSans || j < nAvec)
    {
      const bool prendreSans = j >= nAvec || (i < nSans && FSansCle[i].Id < avec[j].Id);
      TEntree& e = prendreSans ? FSansCle[i++] : avec[j++];
      if (!e.Retire) Appeler1(*e.Fonction, AArgs...);
    }
  }

private:
  struct TEntree
  {
    std::uint64_t Id;
    // Behind a pointer: a subscription during a round may grow the list under a
    // handler that is running.
    std::unique_ptr<TAbonne> Fonction;
    bool Retire = false;
  };
  // Counts the rounds under way; removals wait for the last to end.
  struct TTour
  {
    explicit TTour(TInvocateurMultiple& I) : FI(I) { ++FI.FTours; }
    ~TTour()
    {
      if (--FI.FTours == 0 && FI.FARetirer) FI.Compacter();
    }
    TInvocateurMultiple& FI;
  };

  std::uint64_t Ajouter(TAbonne AAbonne, bool AACle, std::int64_t ACle)
  {
    const std::uint64_t id = ++FDernier;
    auto& liste = AACle ? FParCle[ACle] : FSansCle;
    liste.push_back(TEntree{id, std::make_unique<TAbonne>(std::move(AAbonne))});
    FCles.emplace(id, std::make_pair(AACle, ACle));
    return id;
  }
  void Appeler(std::vector<TEntree>& AListe, std::size_t ANombre, A&... AArgs)
  {
    // By position: the list may grow during the round, never shrink.
    for (std::size_t i = 0; i < ANombre; ++i)
      if (!AListe[i].Retire) Appeler1(*AListe[i].Fonction, AArgs...);
  }
  void Appeler1(TAbonne& AAbonne, A&... AArgs)
  {
    if (GestionException() == geiAbandonner)
    {
      AAbonne(AArgs...);
      return;
    }
    try
    {
      AAbonne(AArgs...);
    }
    catch (...)
    {
      JournaliserEchecAbonne();
    }
  }
  void Compacter()
  {
    FARetirer = false;
    std::erase_if(FSansCle, [](const TEntree& E) { return E.Retire; });
    for (auto it = FParCle.begin(); it != FParCle.end();)
    {
      std::erase_if(it->second, [](const TEntree& E) { return E.Retire; });
      it = it->second.empty() ? FParCle.erase(it) : std::next(it);
    }
  }

  std::vector<TEntree> FSansCle;
  std::unordered_map<std::int64_t, std::vector<TEntree>> FParCle;
  // Live subscriptions: identifier → (keyed, key).
  std::unordered_map<std::uint64_t, std::pair<bool, std::int64_t>> FCles;
  std::uint64_t FDernier = 0;
  int FTours = 0;
  bool FARetirer = false;

  friend struct TTour;
};

class TGestionnaireInvocateursMultiples
{
public:
  explicit TGestionnaireInvocateursMultiples(TypeGestionExceptionInvocationMultiple AGestionException)
      : FGestionException(AGestionException)
  {
  }
  TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
  TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

  // The invoker of the event type, created on first request and kept.
  template <class TEvenement>
  typename TEvenement::Invocateur& GetInvocateur()
  {
    auto& p = FInvocateurs[std::type_index(typeid(TEvenement))];
    if (!p)
    {
      p = std::make_unique<typename TEvenement::Invocateur>();
      p->SetGestionException(FGestionException);
    }
    return static_cast<typename TEvenement::Invocateur&>(*p);
  }

private:
  TypeGestionExceptionInvocationMultiple FGestionException;
  std::unordered_map<std::type_index, std::unique_ptr<TInvocateurMultipleBase>> FInvocateurs;
};

// Multicast events: one invoker per event type, each calling every subscriber in
// turn with the same arguments (so an in-and-out parameter set by one subscriber is
// seen by the next and by the caller). An event type is a tag struct naming its
// invoker: struct TEvenementX { using Invocateur = TInvocateurMultiple<int, bool&>; };
// Main-thread objects: no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

enum TypeGestionExceptionInvocationMultiple : std::uint8_t { geiAbandonner, geiPoursuivre };

class TInvocateurMultipleBase
{
public:
  virtual ~TInvocateurMultipleBase() = default;
  TypeGestionExceptionInvocationMultiple GestionException = geiAbandonner;
};

template <class... A>
class TInvocateurMultiple : public TInvocateurMultipleBase
{
public:
  using TAbonne = std::function<void(A...)>;

  // The identifier unsubscribes the handler.
  std::uint64_t Abonner(TAbonne AAbonne)
  {
    FAbonnes.push_back({++FDernier, std::make_shared<TAbonne>(std::move(AAbonne))});
    return FDernier;
  }
  void Desabonner(std::uint64_t AIdent)
  {
    std::erase_if(FAbonnes, [&](const auto& a) { return a.first == AIdent; });
  }
  bool EstVide() const { return FAbonnes.empty(); }

  // Under geiAbandonner the first failure stops the round and reaches the caller;
  // under geiPoursuivre failures are dropped. A handler may unsubscribe during the round.
  void Invoquer(A... AArgs)
  {
    auto tour = FAbonnes;
    for (const auto& [id, abonne] : tour)
    {
      if (!Abonne(id)) continue;
      if (GestionException == geiAbandonner)
        (*abonne)(AArgs...);
      else
        try
        {
          (*abonne)(AArgs...);
        }
        catch (...)
        {
        }
    }
  }

private:
  bool Abonne(std::uint64_t AIdent) const
  {
    for (const auto& a : FAbonnes)
      if (a.first == AIdent) return true;
    return false;
  }
  std::vector<std::pair<std::uint64_t, std::shared_ptr<TAbonne>>> FAbonnes;
  std::uint64_t FDernier = 0;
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
      p->GestionException = FGestionException;
    }
    return static_cast<typename TEvenement::Invocateur&>(*p);
  }

private:
  TypeGestionExceptionInvocationMultiple FGestionException;
  std::unordered_map<std::type_index, std::unique_ptr<TInvocateurMultipleBase>> FInvocateurs;
};

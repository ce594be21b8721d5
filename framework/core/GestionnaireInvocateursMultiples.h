// Multicast events: one invoker per event type, each calling every subscriber in
// turn with the same arguments (so an in-and-out parameter set by one subscriber is
// seen by the next and by the caller). An event type is a tag struct naming its
// invoker: struct TEvenementX { using Invocateur = TInvocateurMultiple<int, bool&>; };
// Interface events (an interface declared with KV_SERVICE) have their own invoker,
// TObjInvocateurMultipleInterface (InvocateurMultipleInterface.h), from the same manager.
//
// A call queues one delivery per subscriber on the invoker's delivery queue, then runs
// the queue. Invokers may share a queue: a multicast call made by a subscriber queues
// behind the deliveries still waiting, and every delivery of a call has run when it
// returns. A subscriber may declare the one key it acts for (a connection identifier):
// InvoquerPour then reaches it without walking the others.
// Main-thread objects: no locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/ObjetEmpilable.h"
#include "framework/core/TypeInfo.h"

enum TypeGestionExceptionInvocationMultiple : std::uint8_t { geiAbandonner, geiPoursuivre };
enum TypeAssocProxyInvocateurMultiple : std::uint8_t { apiProxyDelencheInvocateur, apiInvocateurDelencheProxy };

// One delivery of a multicast call to one subscriber.
class TInvocationMultiple : public TObjetEmpilable
{
  KV_CLASSE(TInvocationMultiple, TObjetEmpilable)
  virtual void Traiter() = 0;
  // Once run: freed, or handed back to the invoker that keeps it for the next call.
  virtual void Liberer() { delete this; }
};

// First-in first-out queue of deliveries.
class TPileInvocationsMultiples : public TPileObjetsEmpilables
{
  KV_CLASSE(TPileInvocationsMultiples, TPileObjetsEmpilables)
  TPileInvocationsMultiples() = default;
  ~TPileInvocationsMultiples() override;  // runs what is still queued
  // Runs and releases deliveries from the head until the queue is empty.
  void Traiter();
};

class TInvocateurMultipleBase
{
public:
  // Without a queue the invoker makes and owns its own.
  explicit TInvocateurMultipleBase(TPileInvocationsMultiples* APile = nullptr, bool APileGeree = false);
  virtual ~TInvocateurMultipleBase();
  TInvocateurMultipleBase(const TInvocateurMultipleBase&) = delete;
  TInvocateurMultipleBase& operator=(const TInvocateurMultipleBase&) = delete;

  TypeGestionExceptionInvocationMultiple GestionException() const { return FGestionException; }
  void SetGestionException(TypeGestionExceptionInvocationMultiple A) { FGestionException = A; }
  TPileInvocationsMultiples& Pile() const { return *FPile; }

  // While suspended (more Suspendre than Reprendre) calls reach nobody.
  void Suspendre() { ++FSuspensions; }
  void Reprendre()
  {
    if (FSuspensions > 0) --FSuspensions;
  }
  bool EstSuspendu() const { return FSuspensions > 0; }

  // The event's name in the journal lines of failed deliveries (the manager gives it).
  void SetNomEvenement(std::string ANom) { FNomEvenement = std::move(ANom); }
  const std::string& NomEvenement() const { return FNomEvenement; }
  // The clock (milliseconds) that spaces the journal lines of one same failure; the
  // steady clock when none is given. For tests.
  static void DefinirHorlogeJournal(std::function<std::int64_t()> AHorloge);

protected:
  // Under geiPoursuivre a subscriber's failure is journalled (the event's interface and
  // method, the subscriber's kind, the exception's message) and the round goes on; one
  // same failure once a minute. Called inside the catch block.
  void JournaliserEchecAbonne(std::string_view AInterface, std::string_view AMethode, std::string_view AGenreAbonne) noexcept;
  static void SignalerEchecAbonneSansDetail(std::exception_ptr AEchec) noexcept;
  // A failed delivery (inside its catch block): kept in the call's slot under
  // geiAbandonner (the call's other deliveries are then skipped), else journalled.
  // ADecrire gives (interface, method, subscriber's kind), asked only when journalling.
  template <class F>
  void EchecLivraison(std::exception_ptr* AExceptionAppel, const F& ADecrire) noexcept
  {
    if (AExceptionAppel)
    {
      *AExceptionAppel = std::current_exception();
      return;
    }
    const std::exception_ptr echec = std::current_exception();
    try
    {
      const auto [interface, methode, genre] = ADecrire();
      JournaliserEchecAbonne(interface, methode, genre);
    }
    catch (...)
    {
      SignalerEchecAbonneSansDetail(echec);
    }
  }
  // Runs the queue, then raises the call's stored failure.
  void TraiterPile(std::exception_ptr* AExceptionAppel)
  {
    FPile->Traiter();
    if (AExceptionAppel && *AExceptionAppel) std::rethrow_exception(*AExceptionAppel);
  }

private:
  TypeGestionExceptionInvocationMultiple FGestionException = geiAbandonner;
  TPileInvocationsMultiples* FPile;
  bool FPileGeree;
  std::int32_t FSuspensions = 0;
  std::string FNomEvenement;
  // When each failure last reached the journal (milliseconds), by its description.
  std::unordered_map<std::string, std::int64_t> FEchecsJournalises;
};

// The readable name of a type (for the journal lines of failed deliveries).
std::string NomTypeLisible(const std::type_info& AType);

// Subscribers in delivery order, with or without a key. Removal during a round is
// deferred to its end; subscriptions made during a round wait for the next one.
template <class V>
class TListeAbonnes
{
public:
  struct TNoeud
  {
    V Valeur;
    bool Retire = false;
  };

  // The identifier unsubscribes it. At the head it comes before every earlier one.
  std::uint64_t Ajouter(V AValeur, bool ATete, bool AACle, std::int64_t ACle)
  {
    const std::uint64_t id = ++FDernierId;
    const std::int64_t ordre = ATete ? --FPremierOrdre : ++FDernierOrdre;
    auto& liste = AACle ? FParCle[ACle] : FSansCle;
    TEntree e{ordre, id, std::make_unique<TNoeud>(TNoeud{std::move(AValeur)})};
    if (ATete)
      liste.insert(liste.begin(), std::move(e));
    else
      liste.push_back(std::move(e));
    FCles.emplace(id, std::make_pair(AACle, ACle));
    return id;
  }
  bool Retirer(std::uint64_t AIdent)
  {
    auto it = FCles.find(AIdent);
    if (it == FCles.end()) return false;
    const auto [aCle, cle] = it->second;
    FCles.erase(it);
    auto& liste = aCle ? FParCle[cle] : FSansCle;
    for (auto& e : liste)
      if (e.Id == AIdent) e.Noeud->Retire = true;
    // Only the list that lost a subscriber is compacted: a removal costs the same
    // whatever the subscribers of other keys.
    if (FTours == 0)
      Compacter(aCle, cle);
    else
    {
      FARetirer = true;
      if (aCle) FClesARetirer.push_back(cle);
      else FSansCleARetirer = true;
    }
    return true;
  }
  // The identifier of the first live subscription whose value satisfies APred, or 0.
  template <class P>
  std::uint64_t Trouver(P APred) const
  {
    for (const auto& e : FSansCle)
      if (!e.Noeud->Retire && APred(e.Noeud->Valeur)) return e.Id;
    for (const auto& [cle, liste] : FParCle)
      for (const auto& e : liste)
        if (!e.Noeud->Retire && APred(e.Noeud->Valeur)) return e.Id;
    return 0;
  }
  void Vider()
  {
    std::vector<std::uint64_t> ids;
    for (auto& [id, c] : FCles) ids.push_back(id);
    for (auto id : ids) Retirer(id);
  }
  bool EstVide() const { return FCles.empty(); }
  std::size_t Nombre() const { return FCles.size(); }

  // Visits the live subscribers of a round: all of them (no key) or those without a key
  // and those of the key, in delivery order. The cost of a keyed round does not grow
  // with the subscribers of other keys.
  template <class F>
  void PourChacun(const std::optional<std::int64_t>& ACle, F AFonction)
  {
    if (!ACle)
    {
      if (FParCle.empty())
      {
        Visiter(FSansCle, AFonction);
        return;
      }
      // All of them, merged in delivery order: the keyed ones are rarely walked whole.
      std::vector<std::pair<std::int64_t, TNoeud*>> ordre;
      for (auto& e : FSansCle) ordre.emplace_back(e.Ordre, e.Noeud.get());
      for (auto& [cle, liste] : FParCle)
        for (auto& e : liste) ordre.emplace_back(e.Ordre, e.Noeud.get());
      std::sort(ordre.begin(), ordre.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
      for (auto& [o, n] : ordre)
        if (!n->Retire) AFonction(n);
      return;
    }
    auto it = FParCle.find(*ACle);
    if (it == FParCle.end())
    {
      Visiter(FSansCle, AFonction);
      return;
    }
    if (FSansCle.empty())
    {
      Visiter(it->second, AFonction);
      return;
    }
    auto& avec = it->second;
    const std::size_t nSans = FSansCle.size(), nAvec = avec.size();
    std::size_t i = 0, j = 0;
    while (i < nSans || j < nAvec)
    {
      const bool prendreSans = j >= nAvec || (i < nSans && FSansCle[i].Ordre < avec[j].Ordre);
      TEntree& e = prendreSans ? FSansCle[i++] : avec[j++];
      if (!e.Noeud->Retire) AFonction(e.Noeud.get());
    }
  }

  // Counts the rounds under way; removals wait for the last to end.
  struct TTour
  {
    explicit TTour(TListeAbonnes& L) : FL(L) { ++FL.FTours; }
    ~TTour()
    {
      if (--FL.FTours == 0 && FL.FARetirer) FL.CompacterEnAttente();
    }
    TTour(const TTour&) = delete;
    TTour& operator=(const TTour&) = delete;
    TListeAbonnes& FL;
  };

private:
  struct TEntree
  {
    std::int64_t Ordre;
    std::uint64_t Id;
    // Behind a pointer: deliveries hold the node while the lists move.
    std::unique_ptr<TNoeud> Noeud;
  };
  template <class F>
  static void Visiter(std::vector<TEntree>& AListe, F& AFonction)
  {
    for (auto& e : AListe)
      if (!e.Noeud->Retire) AFonction(e.Noeud.get());
  }
  void Compacter(bool AACle, std::int64_t ACle)
  {
    if (!AACle)
    {
      std::erase_if(FSansCle, [](const TEntree& E) { return E.Noeud->Retire; });
      return;
    }
    auto it = FParCle.find(ACle);
    if (it == FParCle.end()) return;
    std::erase_if(it->second, [](const TEntree& E) { return E.Noeud->Retire; });
    if (it->second.empty()) FParCle.erase(it);
  }
  // The lists that lost subscribers during the rounds just ended.
  void CompacterEnAttente()
  {
    FARetirer = false;
    std::vector<std::int64_t> cles;
    cles.swap(FClesARetirer);
    const bool sansCle = FSansCleARetirer;
    FSansCleARetirer = false;
    if (sansCle) Compacter(false, 0);
    for (const std::int64_t c : cles) Compacter(true, c);
  }

  std::vector<TEntree> FSansCle;
  std::unordered_map<std::int64_t, std::vector<TEntree>> FParCle;
  // Live subscriptions: identifier → (keyed, key).
  std::unordered_map<std::uint64_t, std::pair<bool, std::int64_t>> FCles;
  std::uint64_t FDernierId = 0;
  std::int64_t FDernierOrdre = 0;
  std::int64_t FPremierOrdre = 0;
  int FTours = 0;
  bool FARetirer = false;
  bool FSansCleARetirer = false;
  std::vector<std::int64_t> FClesARetirer;
};

template <class... A>
class TInvocateurMultiple : public TInvocateurMultipleBase
{
public:
  using TAbonne = std::function<void(A...)>;

  using TInvocateurMultipleBase::TInvocateurMultipleBase;
  ~TInvocateurMultiple() override
  {
    for (auto* l : FLibres) delete l;
  }

  // The identifier unsubscribes the handler. At the head it is called before the others.
  std::uint64_t Abonner(TAbonne AAbonne, bool ATete = false) { return FAbonnes.Ajouter(std::move(AAbonne), ATete, false, 0); }
  // A handler that acts only for ACle: InvoquerPour(ACle) reaches it, Invoquer too.
  std::uint64_t AbonnerPourCle(std::int64_t ACle, TAbonne AAbonne, bool ATete = false)
  {
    return FAbonnes.Ajouter(std::move(AAbonne), ATete, true, ACle);
  }
  void Desabonner(std::uint64_t AIdent) { FAbonnes.Retirer(AIdent); }
  void Vider() { FAbonnes.Vider(); }
  bool EstVide() const { return FAbonnes.EstVide(); }
  std::size_t NombreAbonnes() const { return FAbonnes.Nombre(); }

  // Every subscriber, in delivery order. Under geiAbandonner the first failure skips
  // the call's remaining deliveries and reaches the caller. A handler may unsubscribe
  // itself or others during the round; those subscribed during it wait for the next one.
  void Invoquer(A... AArgs) { Diffuser(std::nullopt, AArgs...); }
  // The subscribers without a key and those of ACle, in delivery order; the cost
  // does not grow with the subscribers of other keys.
  void InvoquerPour(std::int64_t ACle, A... AArgs) { Diffuser(ACle, AArgs...); }

private:
  using TListe = TListeAbonnes<TAbonne>;
  using TArguments = std::tuple<A&...>;

  class TLivraison final : public TInvocationMultiple
  {
  public:
    explicit TLivraison(TInvocateurMultiple* AInvocateur) : FInvocateur(AInvocateur) {}
    void Preparer(typename TListe::TNoeud* ANoeud, TArguments* AArguments, std::exception_ptr* AException)
    {
      FNoeud = ANoeud;
      FArguments = AArguments;
      FException = AException;
    }
    void Traiter() override
    {
      if ((FException && *FException) || FNoeud->Retire) return;
      try
      {
        std::apply(FNoeud->Valeur, *FArguments);
      }
      catch (...)
      {
        FInvocateur->EchecLivraison(FException, [this] {
          return std::tuple{FInvocateur->NomEvenement(), std::string(), NomTypeLisible(FNoeud->Valeur.target_type())};
        });
      }
    }
    void Liberer() override { FInvocateur->FLibres.push_back(this); }

  private:
    TInvocateurMultiple* FInvocateur;
    typename TListe::TNoeud* FNoeud = nullptr;
    TArguments* FArguments = nullptr;
    std::exception_ptr* FException = nullptr;
  };

  void Diffuser(const std::optional<std::int64_t>& ACle, A&... AArgs)
  {
    if (EstSuspendu()) return;
    typename TListe::TTour tour(FAbonnes);
    TArguments arguments(AArgs...);
    std::exception_ptr exception;
    std::exception_ptr* slot = GestionException() == geiAbandonner ? &exception : nullptr;
    FAbonnes.PourChacun(ACle, [&](typename TListe::TNoeud* N) {
      TLivraison* l;
      if (FLibres.empty())
        l = new TLivraison(this);
      else
      {
        l = FLibres.back();
        FLibres.pop_back();
      }
      l->Preparer(N, &arguments, slot);
      Pile().Empiler(l);
    });
    TraiterPile(slot);
  }

  TListe FAbonnes;
  std::vector<TLivraison*> FLibres;  // run deliveries kept for the next calls
};

class IInvocateurMultiple;
class IInfoServiceInvocable;
class TObjInvocateurMultipleInterface;

class TGestionnaireInvocateursMultiples
{
public:
  explicit TGestionnaireInvocateursMultiples(TypeGestionExceptionInvocationMultiple AGestionException);
  virtual ~TGestionnaireInvocateursMultiples();
  TGestionnaireInvocateursMultiples(const TGestionnaireInvocateursMultiples&) = delete;
  TGestionnaireInvocateursMultiples& operator=(const TGestionnaireInvocateursMultiples&) = delete;

  TypeGestionExceptionInvocationMultiple GestionException() const { return FGestionException; }

  // The invoker of the event type, created on first request and kept.
  template <class TEvenement>
  typename TEvenement::Invocateur& GetInvocateur()
  {
    auto& p = FInvocateurs[std::type_index(typeid(TEvenement))];
    if (!p)
    {
      p = std::make_unique<typename TEvenement::Invocateur>();
      p->SetGestionException(FGestionException);
      p->SetNomEvenement(NomTypeLisible(typeid(TEvenement)));
    }
    return static_cast<typename TEvenement::Invocateur&>(*p);
  }

  // The invoker of an interface type (kind tkInterface), kept by type information and by
  // GUID, so that one found by either is the same; nullptr for any other kind.
  TObjInvocateurMultipleInterface* InvocateurInterface(PTypeInfo ATypeInfo);
  // The invoker of the described interface, kept by its GUID.
  TObjInvocateurMultipleInterface* InvocateurInterface(IInfoServiceInvocable* ADescription);
  TRef<IInvocateurMultiple> GetInvocateur(PTypeInfo ATypeInfo);
  TRef<IInvocateurMultiple> GetInvocateur(IInfoServiceInvocable* ADescription);
  template <class I>
  TObjInvocateurMultipleInterface& InvocateurDe()
  {
    return *InvocateurInterface(TypeInfo<I>());
  }

private:
  struct TInvocateursInterface;
  TypeGestionExceptionInvocationMultiple FGestionException;
  std::unordered_map<std::type_index, std::unique_ptr<TInvocateurMultipleBase>> FInvocateurs;
  std::unique_ptr<TInvocateursInterface> FInterfaces;
};

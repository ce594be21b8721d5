// What the console holds of one administered server besides its connection: the calls in
// flight to it, each about one part of the server's state (the part a screen shows), and
// the subscribers told when a part's data change or when it becomes busy or free. A call
// sends and returns; its completion runs later on the loop with the outcome, and not at all
// once the state is gone (the entity left). A part is busy while a call about it is pending
// or a piece of work on it holds it (a flow of calls and dialogs); a discreet call (the
// periodic refresh) makes it busy only once it has lasted DELAI_DISCRETION_MS, so a refresh
// answered at once changes nothing on the screens. The parts' data stay with the entity's
// companions, which read them into their caches and tell this state. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/ListeAbonnesInterface.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ServiceInvocable.h"

class TGestionServeurAdministre;

// The part of a server's state a call reads or changes.
enum class TypeSujetServeur : std::uint8_t
{
  Entite,                  // labels, login, the special unlock, the server's own actions
  Publication,             // publication parameters and service state
  Lien,                    // the link to the main server
  AdministrationDistance,  // the TCP administration channel
  Securite,                // client-server security
  MiseAJour,               // automatic updates
  Journal,                 // event journals and error reports
  Utilisateurs,            // connected users
  Messagerie,              // mail profiles and sending
};
inline constexpr std::size_t NOMBRE_SUJETS_SERVEUR = 9;

class IAbonneEtatServeurAdministre : public virtual IInterface
{
public:
  KV_INTERFACE("{5E2B7C91-4A0D-4F63-9B18-2C7D5E8A1F40}")
  // ASujet's data changed.
  virtual void SurDonnees(TypeSujetServeur ASujet) = 0;
  // ASujet became busy or free (EstOccupe tells which).
  virtual void SurOccupation(TypeSujetServeur ASujet) = 0;
};

class TEtatServeurAdministre
{
public:
  static constexpr std::int64_t DELAI_DISCRETION_MS = 300;

  explicit TEtatServeurAdministre(TGestionServeurAdministre& AEntite);
  ~TEtatServeurAdministre();
  TEtatServeurAdministre(const TEtatServeurAdministre&) = delete;
  TEtatServeurAdministre& operator=(const TEtatServeurAdministre&) = delete;

  bool EstOccupe(TypeSujetServeur ASujet) const;
  // The calls in flight, all parts together.
  std::int32_t AppelsEnCours() const { return FAppels; }
  // The calls that ended in failure so far, and the message of the last one.
  std::uint64_t Echecs() const { return FEchecs; }
  const std::string& DerniereErreur() const { return FDerniereErreur; }
  TListeAbonnesInterface<IAbonneEtatServeurAdministre>& Abonnes() { return FAbonnes; }
  // ASujet's data changed.
  void Signaler(TypeSujetServeur ASujet);
  // The entity stops or goes: the completions still out are dropped with what they hold,
  // their tokens count no more, nothing is busy.
  void Oublier();
  // The completions of calls still pending.
  std::size_t CompletionsEnAttente() const { return FCompletions.size(); }
  // The server offers the service of AGuid now.
  bool ServiceOffert(const TGUID& AGuid) const
  {
    TRef<IInterface> s;
    return TryGetService(AGuid, s);
  }

  // The calls started while the token lives are discreet.
  std::shared_ptr<void> Discretion();

  // The user interrupted the pending calls: the periodic refresh calls no more until the
  // user asks again or a call is answered (the entity decides; the state tells its
  // subscribers, as a change of every part's occupation).
  void Suspendre(bool ASuspendre);
  bool Suspendu() const { return FSuspendu; }

  // ASujet busy until the last copy of the token goes (nothing happens once the state is
  // gone). A call counts as one such token from its sending to the end of its completion.
  std::shared_ptr<void> Occuper(TypeSujetServeur ASujet) { return Compter(ASujet, false, false); }

  // The server's service I, its method AMethode with AValeurs, about ASujet: see the opening
  // comment. Without the service (not connected, or not offered) the completion gets the
  // error of a service not published.
  template <class I, class R, class C, class... A>
  class TAppel
  {
  public:
    using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
    TAppel(TEtatServeurAdministre& AEtat, TypeSujetServeur ASujet, TRef<I> AService, TAppelSansAttente<I, R, C, A...> AAppel)
        : FEtat(AEtat), FSujet(ASujet), FService(std::move(AService)), FAppel(std::move(AAppel))
    {
    }
    void Puis(std::function<void(TReponse&)> ACompletion) &&
    {
      std::shared_ptr<void> jeton = FEtat.Compter(FSujet, FEtat.FDiscretions > 0, true);
      std::weak_ptr<void> vivant = FEtat.FVivant;
      // The state holds the completion, the pending call only a weak reference to it: what
      // the completion captured goes when the state forgets its calls, not when the peer
      // lets the exchange go.
      auto completion = std::make_shared<std::function<void(TReponse&)>>(std::move(ACompletion));
      const std::uint64_t cle = FEtat.Retenir(completion);
      auto suite = [etat = &FEtat, jeton, vivant, cle, faible = std::weak_ptr(completion)](TReponse& AReponse) mutable {
        // Dropped when the entity went meanwhile; the token goes after the completion, so
        // a call it chains keeps the part busy.
        if (vivant.expired()) return;
        std::shared_ptr<std::function<void(TReponse&)>> c = faible.lock();
        if (!c) return;
        etat->Lacher(cle);
        if (!AReponse.Reussi())
          etat->NoterEchec(AReponse.MessageErreur());
        else
          etat->NoterReussite();
        if (*c) (*c)(AReponse);
        jeton.reset();
      };
      if (!FService)
      {
        auto reponse = std::make_shared<TReponse>();
        reponse->FErreur = ExceptionDe(EProxyNonRecense_GraveNePasIgnorer(I::IID));
        PosterCompletionAppel([reponse, suite = std::move(suite)]() mutable { suite(*reponse); });
        return;
      }
      std::move(FAppel).Puis(std::move(suite));
    }

  private:
    TEtatServeurAdministre& FEtat;
    TypeSujetServeur FSujet;
    TRef<I> FService;
    TAppelSansAttente<I, R, C, A...> FAppel;
  };

  template <class I, class R, class C, class... A, class... W>
  TAppel<I, R, C, A...> Appeler(TypeSujetServeur ASujet, R (C::*AMethode)(A...), W&&... AValeurs)
  {
    TRef<I> service = Service<I>();
    return TAppel<I, R, C, A...>(*this, ASujet, service,
                                 TAppelSansAttente<I, R, C, A...>(service, AMethode, std::forward<W>(AValeurs)...));
  }
  // The same on a service reached otherwise (a peer connected through the server).
  template <class I, class R, class C, class... A, class... W>
  TAppel<I, R, C, A...> AppelerSur(TRef<I> AService, TypeSujetServeur ASujet, R (C::*AMethode)(A...), W&&... AValeurs)
  {
    return TAppel<I, R, C, A...>(*this, ASujet, AService,
                                 TAppelSansAttente<I, R, C, A...>(AService, AMethode, std::forward<W>(AValeurs)...));
  }

private:
  template <class I>
  TRef<I> Service() const
  {
    TRef<IInterface> s;
    return TryGetService(I::IID, s) ? Supports<I>(s.get()) : TRef<I>();
  }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) const;
  // A pending call's completion, held until it runs or the state forgets its calls.
  std::uint64_t Retenir(std::shared_ptr<void> ACompletion)
  {
    FCompletions.emplace(++FDerniereCompletion, std::move(ACompletion));
    return FDerniereCompletion;
  }
  void Lacher(std::uint64_t ACle) { FCompletions.erase(ACle); }
  // One more call or piece of work on ASujet; the token's end takes it back.
  std::shared_ptr<void> Compter(TypeSujetServeur ASujet, bool ADiscret, bool AAppel);
  void Rendre(std::size_t ASujet, bool ADiscret, std::int64_t ADebut, bool AAppel);
  // A discreet call that has lasted long enough makes its part busy.
  void VerifierDiscrets();
  void Notifier(TypeSujetServeur ASujet);
  void NoterEchec(std::string AMessage)
  {
    ++FEchecs;
    FDerniereErreur = std::move(AMessage);
  }
  // The server answered: a suspended refresh comes back.
  void NoterReussite();

  struct TSujet
  {
    std::int32_t Occupations = 0;
    // The start of each discreet call in flight.
    std::vector<std::int64_t> Discrets;
    bool Occupe = false;  // as last told
  };

  TGestionServeurAdministre& FEntite;
  std::array<TSujet, NOMBRE_SUJETS_SERVEUR> FSujets;
  TListeAbonnesInterface<IAbonneEtatServeurAdministre> FAbonnes;
  std::int32_t FDiscretions = 0;
  bool FSuspendu = false;
  std::int32_t FAppels = 0;
  std::uint64_t FEchecs = 0;
  std::string FDerniereErreur;
  std::uint64_t FMinuterie = 0;
  std::map<std::uint64_t, std::shared_ptr<void>> FCompletions;
  std::uint64_t FDerniereCompletion = 0;
  // Expires with the state: the completions and tokens still out find it gone.
  std::shared_ptr<void> FVivant = std::make_shared<int>(0);
};

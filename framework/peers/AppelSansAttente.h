// A call of a peer's service that does not wait: it is written and sent at once, and its
// completion runs later on the loop with the result and the values of the output parameters,
// or with the exception the synchronous call would have raised (the peer's, an interruption,
// the channel's loss). The call's values are kept with it until then. A service reference
// that is a local object is called at once and its completion posted the same way.
//
//   AppelSansAttente(service, &IServiceCalcul::Traiter, 12, std::string("a"), TBytes{})
//       .Puis([](TReponseAppel<bool, std::int32_t, std::string, TBytes>& R) {
//         if (R.Reussi()) Afficher(R.Resultat(), R.Valeur<2>());
//       });
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/core/ServiceDeclare.h"
#include "framework/peers/IssueEchange.h"
#include "framework/peers/ServiceInvocable.h"

KV_RESOURCESTRING(AppelSansAttente_RS_MethodeNonDeclaree, "La méthode appelée n'est pas dans la table du service %s.")

// Posts ATache on the main loop (runs it at once without one).
void PosterCompletionAppel(std::function<void()> ATache);
// Journals, under AContexte, the failure a completion got (nothing when AErreur is null):
// for the calls nobody waits on but the journal.
void JournaliserEchecAppel(const std::exception_ptr& AErreur, std::string_view AContexte);

// The outcome of one call: R its result (void: none), V the values of its parameters in
// order (an output parameter holds what the peer gave back).
template <class R, class... V>
class TReponseAppel
{
public:
  using TResultat = std::conditional_t<std::is_void_v<R>, TRienAppel, R>;

  bool Reussi() const { return !FErreur; }
  const std::exception_ptr& Erreur() const { return FErreur; }
  // Raises the call's exception, if any.
  void Lever() const
  {
    if (FErreur) std::rethrow_exception(FErreur);
  }
  // The exception's message; empty on success.
  std::string MessageErreur() const
  {
    TIssueEchange i;
    i.Erreur = FErreur;
    return i.MessageErreur();
  }
  // Each raises the call's exception first.
  TResultat& Resultat()
  {
    Lever();
    return FResultat;
  }
  template <std::size_t K>
  auto& Valeur()
  {
    Lever();
    return std::get<K>(FValeurs);
  }

  // The call's storage: where the call's addresses point.
  TResultat FResultat{};
  std::tuple<V...> FValeurs;
  std::array<void*, sizeof...(V) + 1> FAdresses{};
  std::exception_ptr FErreur;
};

template <class I, class R, class C, class... A>
class TAppelSansAttente
{
public:
  using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
  using TCompletion = std::function<void(TReponse&)>;

  template <class... W>
  TAppelSansAttente(TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
      : FService(std::move(AService)), FMethode(AMethode), FReponse(std::make_shared<TReponse>())
  {
    FReponse->FValeurs = std::tuple<std::remove_cvref_t<A>...>(std::forward<W>(AValeurs)...);
  }
  TAppelSansAttente(TAppelSansAttente&&) = default;

  // Sends the call; ACompletion runs once, later, on the loop (nothing: the outcome is dropped).
  void Puis(TCompletion ACompletion) &&
  {
    std::shared_ptr<TReponse> reponse = std::move(FReponse);
    auto fin = [reponse, c = std::move(ACompletion)](std::exception_ptr AErreur) {
      reponse->FErreur = AErreur;
      if (c) c(*reponse);
    };
    TProxyGeneriqueServiceInvocable* proxy = ProxyDistantDe(static_cast<IInterface*>(FService.get()));
    if (!proxy)
    {
      // A local object: called now, heard later as a remote one would be.
      std::exception_ptr erreur;
      try
      {
        AppelerLocal(*reponse, std::index_sequence_for<A...>{});
      }
      catch (...)
      {
        erreur = std::current_exception();
      }
      PosterCompletionAppel([fin = std::move(fin), erreur] { fin(erreur); });
      return;
    }
    const std::int32_t indice = IndiceMethodeService<I>(FMethode);
    if (indice < 0) throw Exception(AppelSansAttente_RS_MethodeNonDeclaree, {std::string(TypeInfo<I>()->Nom)});
    std::size_t n = 0;
    if constexpr (!std::is_void_v<R>) reponse->FAdresses[n++] = &reponse->FResultat;
    std::apply([&](auto&... AValeur) { ((reponse->FAdresses[n++] = &AValeur), ...); }, reponse->FValeurs);
    const TAppel appel{reponse->FAdresses.data(), static_cast<std::int32_t>(n)};
    TRef<IProxyServiceInvocable> garde(proxy);
    proxy->AppelerDistantSansAttendre(indice, appel, reponse, std::move(fin));
  }

private:
  template <std::size_t... K>
  void AppelerLocal(TReponse& AReponse, std::index_sequence<K...>)
  {
    C* cible = FService.get();
    if constexpr (std::is_void_v<R>)
      (cible->*FMethode)(static_cast<A>(std::get<K>(AReponse.FValeurs))...);
    else
      AReponse.FResultat = (cible->*FMethode)(static_cast<A>(std::get<K>(AReponse.FValeurs))...);
  }

  TRef<I> FService;
  R (C::*FMethode)(A...);
  std::shared_ptr<TReponse> FReponse;
};

// AService's method AMethode with the values AValeurs (one per parameter; an output
// parameter's is only its place).
template <class I, class R, class C, class... A, class... W>
TAppelSansAttente<I, R, C, A...> AppelSansAttente(TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
{
  static_assert(sizeof...(A) == sizeof...(W), "one value per parameter");
  return TAppelSansAttente<I, R, C, A...>(std::move(AService), AMethode, std::forward<W>(AValeurs)...);
}

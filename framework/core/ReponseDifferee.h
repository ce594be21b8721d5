// A served call whose body answers later. The serving class adds, for method NOM of service
// I, the base KV_REPONSE_DIFFEREE(I, NOM) and overrides NOM(TRepondeurAppel<R, V...>)
// instead of NOM(...) (R the result, V the parameters' value types in order):
//
//   class TServiceCalcul : public TServiceInvocable, public KV_REPONSE_DIFFEREE(ICalcul, Traiter)
//   {
//     void Traiter(TRepondeurAppel<bool, std::int32_t, std::string, TBytes> R) override
//     {
//       AppelSansAttente(FAutre, &IAutre::Lire, R.Valeur<0>()).Puis([R](auto& L) mutable {
//         if (!L.Reussi()) return R.Echouer(L.Erreur());
//         R.Valeur<2>() = L.Resultat();
//         R.Repondre(true);
//       });
//     }
//   };
//
// The call's values stay with the responder until it answers; the answer (the result and
// the output parameters, or the exception) is written when Repondre or Echouer is called,
// once. The serving side may have answered for it meanwhile (its time-out, the caller's
// channel lost): Attendu() is then false and the answer goes nowhere. A body that drops
// every copy of its responder without answering answers with an error.
// Called in this process (not served), the body gets a responder of its own: its answer
// given before it returns is the call's outcome; a later one is refused. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/core/ContexteAppel.h"
#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(ReponseDifferee_RS_SansReponse, "Le service n'a donné aucune réponse à l'appel.")
KV_RESOURCESTRING(ReponseDifferee_RS_ReponseUlterieure,
                  "Cette méthode répond plus tard : elle doit être appelée sans attendre.")

struct TRienAppel
{
};

// The state a served call keeps while its body has not answered.
class IAppelDiffere
{
public:
  virtual ~IAppelDiffere() = default;
  // The call's values: the result's first for a function, then each parameter's.
  virtual void* const* Adresses() const = 0;
  // The caller; the endpoint serving it only until the serving returns (it is borrowed).
  virtual const TContexteAppel& Appel() const = 0;
  // Writes the answer from the values, or AErreur's exception; only the first counts.
  virtual void Terminer(std::exception_ptr AErreur) = 0;
  // False once answered, or once the serving side answered for it.
  virtual bool Attendu() const = 0;
};

// What a served call offers the dispatcher: the call's state moved where it outlives the
// serving, for a body that answers later.
class IDifferementAppel
{
public:
  virtual std::shared_ptr<IAppelDiffere> Differer() = 0;

protected:
  ~IDifferementAppel() = default;
};

template <class R, class... V>
class TRepondeurAppel
{
  static constexpr std::size_t D = std::is_void_v<R> ? 0 : 1;

public:
  using TResultat = std::conditional_t<std::is_void_v<R>, TRienAppel, R>;

  explicit TRepondeurAppel(std::shared_ptr<IAppelDiffere> AAppel) : FAppel(std::move(AAppel)) {}

  // Parameter K's value: what the caller sent, and for an output what goes back.
  template <std::size_t K>
  auto& Valeur() const
  {
    return *static_cast<std::tuple_element_t<K, std::tuple<V...>>*>(FAppel->Adresses()[K + D]);
  }
  TResultat& Resultat() const
    requires(!std::is_void_v<R>)
  {
    return *static_cast<R*>(FAppel->Adresses()[0]);
  }
  const TContexteAppel& Appel() const { return FAppel->Appel(); }
  bool Attendu() const { return FAppel->Attendu(); }

  void Repondre() const { FAppel->Terminer(nullptr); }
  void Repondre(TResultat AResultat) const
    requires(!std::is_void_v<R>)
  {
    Resultat() = std::move(AResultat);
    Repondre();
  }
  void Echouer(std::exception_ptr AErreur) const
  {
    FAppel->Terminer(AErreur ? AErreur : std::make_exception_ptr(Exception(LoadResString(ReponseDifferee_RS_SansReponse))));
  }
  // Echouer with the exception being handled.
  void EchouerCourante() const { Echouer(std::current_exception()); }

private:
  std::shared_ptr<IAppelDiffere> FAppel;
};

// A call made in this process of a body that answers later: the values live here.
template <class R, class... V>
class TAppelDiffereLocal final : public IAppelDiffere
{
  static constexpr std::size_t D = std::is_void_v<R> ? 0 : 1;

public:
  using TResultat = std::conditional_t<std::is_void_v<R>, TRienAppel, R>;

  template <class... A>
  explicit TAppelDiffereLocal(A&&... AValeurs) : FValeurs(std::forward<A>(AValeurs)...)
  {
    if constexpr (D == 1) FAdresses[0] = &FResultat;
    std::size_t n = D;
    std::apply([&](auto&... AValeur) { ((FAdresses[n++] = &AValeur), ...); }, FValeurs);
  }
  void* const* Adresses() const override { return FAdresses.data(); }
  const TContexteAppel& Appel() const override { return FAppel; }
  void Terminer(std::exception_ptr AErreur) override
  {
    if (FTermine) return;
    FTermine = true;
    FErreur = AErreur;
  }
  bool Attendu() const override { return !FTermine && !FRendu; }

  // The outcome once the body returned: the output values copied back to the caller's
  // variables, the result returned, the exception raised; raises when no answer came.
  template <class... A>
  R Rendre(A&... ACible)
  {
    FRendu = true;
    if (!FTermine) throw Exception(LoadResString(ReponseDifferee_RS_ReponseUlterieure));
    if (FErreur) std::rethrow_exception(FErreur);
    RendreSorties(std::index_sequence_for<A...>{}, ACible...);
    if constexpr (D == 1)
      return std::move(FResultat);
    else
      return;
  }

private:
  template <std::size_t... K, class... A>
  void RendreSorties(std::index_sequence<K...>, A&... ACible)
  {
    (RendreSortie(ACible, std::get<K>(FValeurs)), ...);
  }
  template <class A, class T>
  static void RendreSortie(A& ACible, T& AValeur)
  {
    if constexpr (!std::is_const_v<A> && std::is_copy_assignable_v<A>) ACible = std::move(AValeur);
  }

  TResultat FResultat{};
  std::tuple<V...> FValeurs;
  std::array<void*, sizeof...(V) + 1> FAdresses{};
  TContexteAppel FAppel;
  std::exception_ptr FErreur;
  bool FTermine = false;
  bool FRendu = false;
};

// The plain form of a method whose body answers later, for a call made in this process.
template <class R, class C, class P, class... A>
R KvAppelerDiffereSurPlace(C* ACible, P AMethode, A&... AValeurs)
{
  auto appel = std::make_shared<TAppelDiffereLocal<R, std::remove_cvref_t<A>...>>(AValeurs...);
  (ACible->*AMethode)(TRepondeurAppel<R, std::remove_cvref_t<A>...>(appel));
  return appel->Rendre(AValeurs...);
}

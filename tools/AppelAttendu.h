// A test's or a tool's own call of a peer's service, made as the programs make it (sent now, its
// completion run later on the loop) and its answer awaited: the output parameters come back
// into the variables given, the call's error is raised. Nothing in the programs waits for an
// answer; a test or a load tool that needs one before its next step waits here, the loop turning.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/core/I_Attente.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/I_Interlocuteur.h"
#include "platform/core/BoucleEvenements.h"

namespace essai
{
namespace appel_attendu
{
template <class V, class W>
void RendreUn(V& AValeur, W&& ACible)
{
  // Only a variable the caller named takes the value back: a temporary was an input.
  if constexpr (std::is_lvalue_reference_v<W&&> && !std::is_const_v<std::remove_reference_t<W>>) ACible = AValeur;
}
template <class T, std::size_t... K, class... W>
void Rendre(T& AValeurs, std::index_sequence<K...>, W&&... ACibles)
{
  (RendreUn(std::get<K>(AValeurs), std::forward<W>(ACibles)), ...);
}
}  // namespace appel_attendu

// What turns the loop the completion is posted on until AFini holds; it may return before.
using TAttenteAppel = std::function<void(const std::function<bool()>& AFini)>;

// Ends a wait once AFini holds, or a tenth of a second later (the caller looks again).
class TFinAttenteAppel final : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_INTERFACES(IConditionFinDAttente)

public:
  using Heritee = TObjetInterfacable;
  explicit TFinAttenteAppel(const std::function<bool()>& AFini)
      : TObjetInterfacable(true), FFini(AFini), FLimite(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))
  {
  }
  bool FinDAttente(bool AArretApplication, bool) override
  {
    return AArretApplication || FFini() || std::chrono::steady_clock::now() >= FLimite;
  }

private:
  const std::function<bool()>& FFini;
  std::chrono::steady_clock::time_point FLimite;
};

// AAttente's loop, woken as soon as the answer is there.
inline TAttenteAppel AttenteAppelSur(TRef<IAttente> AAttente)
{
  return [AAttente](const std::function<bool()>& AFini) {
    auto fin = NouveauRef<TFinAttenteAppel>(AFini);
    AAttente->Attendre(fin.get(), 10);
  };
}

// The answer awaited for at most ADelaiMs through AAttendre.
template <class I, class R, class C, class... A, class... W>
R AppelAttenduAvec(const TAttenteAppel& AAttendre, std::int64_t ADelaiMs, TRef<I> AService, R (C::*AMethode)(A...),
                   W&&... AValeurs)
{
  static_assert(sizeof...(A) == sizeof...(W), "one value per parameter");
  using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
  auto reponse = std::make_shared<std::optional<TReponse>>();
  AppelSansAttente(std::move(AService), AMethode, std::remove_cvref_t<A>(AValeurs)...).Puis([reponse](TReponse& R_) {
    *reponse = R_;
  });
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  const std::function<bool()> repondu = [&] { return reponse->has_value(); };
  while (!repondu() && std::chrono::steady_clock::now() < fin) AAttendre(repondu);
  if (!reponse->has_value())
    throw std::runtime_error("the peer did not answer the test's call within " + std::to_string(ADelaiMs) + " ms");
  TReponse& r = **reponse;
  r.Lever();
  appel_attendu::Rendre(r.FValeurs, std::index_sequence_for<A...>{}, std::forward<W>(AValeurs)...);
  if constexpr (!std::is_void_v<R>) return std::move(r.FResultat);
}

// One service's calls awaited, for code written against the service's own form:
// S.Methode(v...) becomes S(&I::Methode, v...).
template <class I>
struct TAppelsAttendus
{
  TAttenteAppel Attente;
  std::int64_t DelaiMs = 30000;
  TRef<I> Service;

  template <class R, class C, class... A, class... W>
  R operator()(R (C::*AMethode)(A...), W&&... AValeurs) const
  {
    return AppelAttenduAvec(Attente, DelaiMs, Service, AMethode, std::forward<W>(AValeurs)...);
  }
};

// AAttente's loop, for at most 30 s (the loop a channel opened with that wait posts its
// completions on).
template <class I, class R, class C, class... A, class... W>
R AppelAttendu(IAttente* AAttente, TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
{
  return AppelAttenduAvec(AttenteAppelSur(AAttente), 30000, std::move(AService), AMethode,
                          std::forward<W>(AValeurs)...);
}

// AImage's activation (its services loaded from its peer), completed later and awaited as a
// call is: false when it did not end within ADelaiMs, its failure raised.
inline bool ActiverAttendu(const TAttenteAppel& AAttendre, std::int64_t ADelaiMs, IInterlocuteur* AImage,
                           TGestionnaireInvocateursMultiplesCS* AGestionnaireCS)
{
  auto fin = std::make_shared<std::optional<std::exception_ptr>>();
  AImage->ActiverSansAttendre(AGestionnaireCS, [fin](std::exception_ptr AErreur) { *fin = AErreur; });
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  const std::function<bool()> fini = [&] { return fin->has_value(); };
  while (!fini() && std::chrono::steady_clock::now() < limite) AAttendre(fini);
  if (!fin->has_value()) return false;
  if (**fin) std::rethrow_exception(**fin);
  return true;
}

// The main loop turning a step at a time, for at most 30 s.
template <class I, class R, class C, class... A, class... W>
R AppelAttendu(TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) throw std::logic_error("a call awaited needs the main loop its completion is posted on");
  return AppelAttenduAvec([boucle](const std::function<bool()>&) { boucle->ExecuterUnPas(10); }, 30000, std::move(AService), AMethode,
                          std::forward<W>(AValeurs)...);
}
}  // namespace essai

// The last security data read from a server's client-server security service, kept for
// the security screen and its connections panel. Main thread only; the calls do not wait:
// what is read lands in the cache later (SurDonneesLues), and a completion does not run
// once the cache is gone.
#pragma once

#include <cstdint>
#include <vector>

#include <functional>
#include <memory>
#include <type_traits>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/AppelSansAttente.h"

class IInterlocuteur;

class TGestionCacheParametresSecurite : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TGestionCacheParametresSecurite, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  // Uncounted when an entity's registry owns it.
  explicit TGestionCacheParametresSecurite(bool ACompteReferences = false);
  ~TGestionCacheParametresSecurite() override;

  // The peer through which the security data are asked; false when there is none.
  virtual bool GetInterlocuteur(TRef<IInterlocuteur>& AInterlocuteur) = 0;
  // The peer, then its security service's proxy; false when either is missing. A cache
  // on a service of this process gives it here.
  virtual bool GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& AService);

  // With the service, everything is read again (kept once all of it came back); without it,
  // or when a reading fails, the old values stay.
  void Actualiser() override;
  // The same; AFin runs once all three answers came, kept or not (not once the cache is gone).
  void Lire(std::function<void()> AFin);

  // A call of the security service without waiting; ACompletion does not run once the cache
  // is gone. Without the service it gets the error of a service not published.
  template <class R, class C, class... A, class... W>
  void Appeler(R (C::*AMethode)(A...),
               std::type_identity_t<std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)>> ACompletion,
               W&&... AValeurs)
  {
    TRef<IServiceSecuriteServeurTCP> service;
    AppelerSur(GetServiceSecurite(service) ? service : nullptr, AMethode, std::move(ACompletion), std::forward<W>(AValeurs)...);
  }
  // The same on another service of the same peer (its journals).
  template <class I, class R, class C, class... A, class... W>
  void AppelerSur(TRef<I> AService, R (C::*AMethode)(A...),
                  std::type_identity_t<std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)>> ACompletion,
                  W&&... AValeurs)
  {
    using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
    auto suite = [vivant = std::weak_ptr<void>(FVivant), jeton = Occuper(),
                  c = std::move(ACompletion)](TReponse& AReponse) mutable {
      if (!vivant.expired() && c) c(AReponse);
      jeton.reset();
    };
    if (!AService)
    {
      auto reponse = std::make_shared<TReponse>();
      reponse->FErreur = ExceptionDe(EProxyNonRecense_GraveNePasIgnorer(I::IID));
      PosterCompletionAppel([reponse, suite = std::move(suite)]() mutable { suite(*reponse); });
      return;
    }
    AppelSansAttente(AService, AMethode, std::forward<W>(AValeurs)...).Puis(std::move(suite));
  }

  // Expires with the cache.
  std::weak_ptr<void> Presence() const { return FVivant; }

  // The cached values.
  void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                     TypeParametreInterdictionApplication& AInterdictionApplication,
                     std::vector<TypeIPBlackListage>& AListeIPBlackListage) const;
  const std::vector<TypeIPPosteConnecte>& GetListePostesConnectes() const { return FListePostesConnectes; }
  const std::vector<double>& GetDatesSaturation() const { return FDatesSaturation; }

  // Frees the suspended addresses; a failure is shown as a simple message.
  void EffacerBlackList();

protected:
  // What the cache's calls hold while in flight (an entity's part made busy); nil: nothing.
  virtual std::shared_ptr<void> Occuper() { return nullptr; }
  // A reading landed in the cache.
  virtual void SurDonneesLues() {}

private:
  std::shared_ptr<void> FVivant = std::make_shared<int>(0);
  std::int32_t FNiveauSecurite = 0;
  bool FFiltrageDesApplications = false;
  bool FGererParInterdiction = false;
  TypeParametreInterdictionApplication FInterdictionApplication;
  std::vector<TypeIPBlackListage> FListeIPBlackListage;
  std::vector<TypeIPPosteConnecte> FListePostesConnectes;
  std::vector<double> FDatesSaturation;
};

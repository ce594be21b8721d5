// A test console: the peers stack of an administration console over the relay's local
// socket or TCP, with generic proxies of the services the relay publishes. The token it
// sends is the one remembered by the IMemorisationJetonLogin of the extension dictionary
// (one per process, as in the console).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "tools/AppelAttendu.h"

class IAttente;
class TConnecteurServiceCommunication;
class TInterlocuteurServiceCommunication;
class TTimeoutInterlocuteur;
class IPointDAttacheCanauxCommunication;

class TConsoleEssai
{
public:
  // ATube: a pipe name ("\\.\pipe\Kovalin\…"); otherwise AAdresse and APort over TCP.
  // AInfoProtection: the identity document the console sends (none: a console the relay
  // cannot tell apart, refused at login).
  // ADossierExecution: the relay's runtime folder when it is not ours (a system service's).
  static std::unique_ptr<TConsoleEssai> SurTube(IAttente* AAttente, const std::string& ATube,
                                                IDOMDocument* AInfoProtection = nullptr,
                                                const std::string& ADossierExecution = {});
  // ASource: the local address the connection leaves from (empty: the system's choice).
  static std::unique_ptr<TConsoleEssai> SurTcp(IAttente* AAttente, const std::string& AAdresse, std::uint16_t APort,
                                               IDOMDocument* AInfoProtection = nullptr, const std::string& ASource = {});
  TConsoleEssai(IAttente* AAttente, IPointDAttacheCanauxCommunication* APoint, std::int32_t AFonctionsRelais,
                IDOMDocument* AInfoProtection = nullptr);
  ~TConsoleEssai();
  TConsoleEssai(const TConsoleEssai&) = delete;
  TConsoleEssai& operator=(const TConsoleEssai&) = delete;

  // Waits (at most AMs) for the relay's endpoint to be declared, then loads its services.
  bool Connecter(std::int64_t AMs = 5000);
  // Runs the loop until APredicat holds or AMs have passed.
  bool Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = 5000);
  template <class I>
  TRef<I> Service()
  {
    return FImage ? FImage->GetListeProxies().Service<I>() : nullptr;
  }
  // AService's method called as a console calls (completed later), its answer awaited while
  // this console's loop turns: the output parameters come back into the variables given, the
  // call's error is raised.
  template <class I, class R, class C, class... A, class... W>
  R Appel(TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
  {
    return essai::AppelAttendu(FAttente.get(), std::move(AService), AMethode, std::forward<W>(AValeurs)...);
  }
  // The calls of the service I of the relay, each awaited as Appel does.
  template <class I>
  essai::TAppelsAttendus<I> Appels()
  {
    return {essai::AttenteAppelSur(FAttente), 30000, Service<I>()};
  }
  // The relay's notifications arrive on these invokers.
  TGestionnaireInvocateursMultiplesCS& Notifications() { return FGlobal; }
  TInterlocuteurServiceCommunication& Pair() const { return *FPair; }
  IInterlocuteur* Image() const { return FImage.get(); }

private:
  TRef<IAttente> FAttente;
  std::int32_t FFonctionsRelais;
  TRef<TTimeoutInterlocuteur> FTimeout;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FPair;
  TGestionnaireInvocateursMultiplesCS FGlobal;
  TRef<IInterlocuteur> FImage;
};

/*
 * Sends calls through an endpoint's EnvoyerRequete and, for calls with an answer, follows the
 * exchange until its outcome is handed on. A service call takes two steps on the same invoker:
 * GetContexteSerialisation creates the call's target and notes it in FAppelEnEcriture, then
 * Invoquer or InvoquerSansAttendre takes that target and sends. Callback exchanges noted on the
 * target in between live or end according to whether the request left. Callback and notification
 * invokers keep no such state and return empty bytes, having no answer to read.
 */
#include "framework/peers/InvocateursInterlocuteurs.h"

#include "framework/core/AttenteSurBoucle.h"
#include "framework/core/JournalException.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/Interlocuteur.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TInvocateurInterlocuteur)
KV_CLASSE_IMPL(TInvocateurServiceInterlocuteur)
KV_CLASSE_IMPL(TAbonneInterlocuteurPourCallback)
KV_CLASSE_IMPL(TInvocateurCallbackInterlocuteur)
KV_CLASSE_IMPL(TInvocateurNotificationInterlocuteur)
KV_CLASSE_IMPL(TFabriqueInvocateursInterlocuteurs)

TInvocateurInterlocuteur::TInvocateurInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient,
                                                   bool ASansReponse)
    : TObjetInterfacable(true), FInterlocuteur(AInterlocuteur), FTypeDeClient(ATypeDeClient), FSansReponse(ASansReponse)
{
}

TRef<IContexteSerialisation> TInvocateurInterlocuteur::GetContexteSerialisation()
{
  // Callback and notification invokers use this context as it is; the service invoker builds a
  // fresh one on top of it for each call.
  return FInterlocuteur->GetContexteSerialisationInterlocuteur();
}

// ---------------------------------------------------------------------------

// The target of one call, in its serialisation context: the callbacks its parameters
// registered end with it unless the call was sent (a call that never left brings no
// callback, and nothing else would end them before the channel closes).
class TInvocateurServiceInterlocuteur::TCibleAppel final : public TObjetInterfacable, public virtual ICibleEchange
{
  KV_INTERFACES(ICibleEchange)

public:
  using Heritee = TObjetInterfacable;
  TCibleAppel(TInvocateurServiceInterlocuteur* AInvocateur, IInterlocuteur* AInterlocuteur, const TGUID& AIdCible)
      : TObjetInterfacable(true), FInvocateur(AInvocateur), FInterlocuteur(AInterlocuteur), FIdCible(AIdCible)
  {
  }
  ~TCibleAppel() override
  {
    // Reached with FInvocateur set when the context is dropped before the call was sent: the
    // invoker's raw pointer must not outlive this object.
    if (FInvocateur && FInvocateur->FAppelEnEcriture == this) FInvocateur->FAppelEnEcriture = nullptr;
    // Once the call has left, the peer may still use its callbacks, so their exchanges stay
    // registered.
    if (FParti || FRappels.empty()) return;
    // An exception leaving a destructor would end the program, so a failure here is only logged.
    try
    {
      TRef<IGestionnaireReponsesServicesInvocables> reponses = FInterlocuteur->GetGestionnaireReponses();
      for (const std::int32_t id : FRappels) reponses->Terminer(id, true, std::string());
    }
    catch (...)
    {
      JournaliserExceptionCourante("TInvocateurServiceInterlocuteur : fin des rappels d'un appel non envoyé");
    }
  }
  TGUID GetIdCible() override { return FIdCible; }
  // Collects identifiers while the parameters are written; the destructor goes through them if
  // Parti was never called.
  void NoterEchangeRappel(std::int32_t AIdEchange) override { FRappels.push_back(AIdEchange); }
  void Parti() { FParti = true; }
  // Called when the invoker takes the call to send it, starts writing another one, or is
  // destroyed. The noted callbacks are kept: only the link back is cut.
  void Detacher() { FInvocateur = nullptr; }

private:
  TInvocateurServiceInterlocuteur* FInvocateur;  // cleared when the invoker goes first
  // A reference of its own: the target can outlive the invoker and still needs the endpoint to end
  // its callbacks.
  TRef<IInterlocuteur> FInterlocuteur;
  TGUID FIdCible;
  std::vector<std::int32_t> FRappels;
  bool FParti = false;
};

namespace
{
// Falls back to the main loop when the wait is null (the cast then gives null), is not tied to a
// loop, or has none to give. Callers still test the result for null.
IBoucleEvenements* BoucleDe(IAttente* AAttente)
{
  auto* surBoucle = dynamic_cast<IAttenteSurBoucle*>(AAttente);
  IBoucleEvenements* b = surBoucle ? surBoucle->BoucleAttente() : nullptr;
  return b ? b : BouclePrincipale();
}
}  // namespace

TInvocateurServiceInterlocuteur::TInvocateurServiceInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient,
                                                                 const TGUID& AIdCible, IAttente* AAttente,
                                                                 IGestionAttenteMaxInterlocuteur* AAttenteMax,
                                                                 TSondeEchanges ASonde)
    : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, false),
      FIdCible(AIdCible),
      FAttente(AAttente),
      FAttenteMax(AAttenteMax),
      FSonde(std::move(ASonde))
{
}

TInvocateurServiceInterlocuteur::~TInvocateurServiceInterlocuteur()
{
  // The context may keep the target alive after this invoker; without this its destructor would
  // read a freed object.
  if (FAppelEnEcriture) FAppelEnEcriture->Detacher();
}

TRef<IContexteSerialisation> TInvocateurServiceInterlocuteur::GetContexteSerialisation()
{
  // One per call: it holds the call's target only while the call is written and read.
  auto c = NouveauRef<TContexteSerialisation>(TInvocateurInterlocuteur::GetContexteSerialisation().get());
  auto cible = NouveauRef<TCibleAppel>(this, FInterlocuteur.get(), FIdCible);
  // A context asked for again before the previous call was sent: the earlier target can no longer
  // be marked as sent, so its callbacks end when it is destroyed.
  if (FAppelEnEcriture) FAppelEnEcriture->Detacher();
  // A raw pointer on purpose: a counted one would keep an abandoned target alive, and its
  // callbacks registered, until the next call.
  FAppelEnEcriture = cible.get();
  c->SetInterface(NOM_CONTEXTE_CIBLE_ECHANGE, static_cast<ICibleEchange*>(cible.get()));
  return TRef<IContexteSerialisation>(c.get());
}

void TInvocateurServiceInterlocuteur::Tracer(bool AFin) const
{
  // Without a probe nothing is looked up; with one but no loop, the depth is reported as 0.
  if (!FSonde) return;
  IBoucleEvenements* b = BoucleDe(FAttente.get());
  FSonde(TTraceEchange{AFin, b ? b->Profondeur() : 0});
}

// Registers a subscriber to obtain the exchange's identifier, announces it to the maximum wait,
// then sends. If a step of the last two throws, the registration is undone and the exception goes
// on to the caller, which must then deliver the outcome itself.
std::int32_t TInvocateurServiceInterlocuteur::Echanger(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                       std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                                                       std::function<void(TIssueEchange)> ALivrer)
{
  // The call written last is this one: nothing runs between its writing and its sending.
  TRef<TCibleAppel> appel(std::exchange(FAppelEnEcriture, nullptr));
  // FAppelEnEcriture is already null, so the target has nothing left to clear. The local reference
  // keeps it alive until the end of the method, so its callbacks cannot end in the middle of the
  // sending.
  if (appel) appel->Detacher();
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  const TGUID moi = interlocuteur->GetIdentifiant();
  const TBytes annexes = interlocuteur->GetDonneesAnnexes(AAutorisations);
  // A target this endpoint has no route to: the request is refused here (an answer of
  // this endpoint) and never leaves.
  const auto* local = dynamic_cast<const TInterlocuteur*>(interlocuteur.get());
  // An endpoint that is not a TInterlocuteur cannot be asked and is taken to have a route. With no
  // route the request is still handed over below, but the call is not marked as sent, so its
  // callbacks end.
  const bool partira = !local || local->PeutRouterVers(FIdCible);
  TRef<IGestionnaireReponsesServicesInvocables> reponses = interlocuteur->GetGestionnaireReponses();
  // Withdrawn from the maximum wait as its outcome is handed on, whatever ends it.
  auto fin = std::make_shared<std::int32_t>(0);
  // The handler holds the invoker and the endpoint, so both last until the outcome arrives even if
  // the caller drops them. Inside it, moi is the reference to this invoker, not the GUID of the
  // same name outside.
  auto abonne = NouveauRef<TAbonneReponseServiceInvocable>(
      [this, moi = TRef<TInvocateurServiceInterlocuteur>(this), interlocuteur, fin,
       livrer = std::move(ALivrer)](TIssueEchange AIssue) {
        // fin stays 0 until DebutEchange has returned. For exchange 7, a refusal in DebutEchange
        // leaves 0 and nothing is withdrawn; once announced it holds 7, and FinEchange gets 7.
        if (FAttenteMax && *fin != 0) FAttenteMax->FinEchange(interlocuteur.get(), *fin);
        Tracer(true);
        livrer(std::move(AIssue));
      });
  // Registered before the sending, so that even an answer given during EnvoyerRequete finds its
  // subscriber.
  const std::int32_t echange = reponses->EnregistrerAbonne(abonne.get(), FIdCible);
  // Placed before the try so that the end trace of the catch block also has its start.
  Tracer(false);
  try
  {
    // Before it leaves: a call refused by an interruption under way is not sent.
    if (FAttenteMax) FAttenteMax->DebutEchange(interlocuteur.get(), moi, FIdCible, echange, AAutorisations);
    *fin = echange;
    // fin is set just before this line, because the outcome may come while the request is still
    // being sent and the handler must then withdraw the exchange.
    interlocuteur->EnvoyerRequete(moi, FIdCible, echange, AAutorisations, AGuidService, AIndiceMethode, AParametres, annexes);
  }
  catch (...)
  {
    // Nothing left: no answer can come; the failure is the caller's to hear.
    abonne->Oublier();
    // After Oublier, so that ending the exchange does not also deliver an outcome: the rethrown
    // exception is the one the caller gets. The two lines below do the handler's withdrawal and
    // trace in its place.
    reponses->Terminer(echange, true, std::string());
    if (FAttenteMax && *fin != 0) FAttenteMax->FinEchange(interlocuteur.get(), *fin);
    Tracer(true);
    throw;
  }
  // Reached only if the sending did not throw. Otherwise the target stays unmarked and ends its
  // callbacks when its context lets it go.
  if (appel && partira) appel->Parti();
  return echange;
}

TBytes TInvocateurServiceInterlocuteur::Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                 std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                                                 bool AAsynchrone)
{
  // One-way call: no subscriber, no maximum wait and no trace, and a failure to send is raised
  // directly to the caller.
  if (AAsynchrone)
  {
    TRef<TCibleAppel> appel(std::exchange(FAppelEnEcriture, nullptr));
    if (appel) appel->Detacher();
    TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
    const TGUID moi = interlocuteur->GetIdentifiant();
    const auto* local = dynamic_cast<const TInterlocuteur*>(interlocuteur.get());
    const bool partira = !local || local->PeutRouterVers(FIdCible);
    // Exchange 0 means that no answer is expected; the factory reads 0 the same way.
    interlocuteur->EnvoyerRequete(moi, FIdCible, 0, AAutorisations, AGuidService, AIndiceMethode, AParametres,
                                  interlocuteur->GetDonneesAnnexes(AAutorisations));
    if (appel && partira) appel->Parti();
    return {};
  }
  // Nothing waits for an answer: a call with one completes later (InvoquerSansAttendre).
  throw Exception(LoadResString(InvocateursInterlocuteurs_RS_SansAttente));
}

void TInvocateurServiceInterlocuteur::InvoquerSansAttendre(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                           std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                                                           TCompletionEchange ACompletion)
{
  IBoucleEvenements* boucle = BoucleDe(FAttente.get());
  // The outcome reaches the caller on a turn of the loop of its own, never inside the report
  // of the channel that brought it nor inside this call.
  auto livrer = [boucle, c = std::make_shared<TCompletionEchange>(std::move(ACompletion))](TIssueEchange AIssue) {
    // Shared, because std::function needs a lambda that can be copied and the completion takes a
    // modifiable outcome.
    auto issue = std::make_shared<TIssueEchange>(std::move(AIssue));
    // A missing or stopped loop would not run a posted task, and the completion would be lost: it
    // is called in place instead.
    if (!boucle || boucle->EstArretee())
    {
      (*c)(*issue);
      return;
    }
    boucle->Poster([c, issue] { (*c)(*issue); });
  };
  try
  {
    // livrer is passed as a copy, since the catch below may still need it; both copies share the
    // one completion.
    Echanger(AGuidService, AIndiceMethode, AParametres, AAutorisations, livrer);
  }
  catch (...)
  {
    // A failure before sending takes the same road as an answer, so the caller has one place to
    // handle errors and this method does not raise them.
    TIssueEchange issue;
    issue.Erreur = std::current_exception();
    livrer(std::move(issue));
  }
}

// ---------------------------------------------------------------------------

void TAbonneInterlocuteurPourCallback::SurSuppressionIdentifiantImage(const TGUID& AIdentifiant)
{
  // Only sets a flag: the invoker stays usable as an object, but its next Invoquer raises and its
  // destructor sends nothing.
  if (FInvocateur && AIdentifiant == FInvocateur->FIdCible) FInvocateur->FCibleDisparue = true;
}

TInvocateurCallbackInterlocuteur::TInvocateurCallbackInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient,
                                                                   const TGUID& AIdCible, std::int32_t AIdEchange,
                                                                   std::int32_t AAutorisations)
    : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, true),
      FIdCible(AIdCible),
      FIdEchange(AIdEchange),
      FAutorisations(AAutorisations | AUT_SansReponse | AUT_RoutageSilencieux)
{
  // The subscriber points back to this invoker without holding it; the destructor cuts that link.
  FAbonne = NouveauRef<TAbonneInterlocuteurPourCallback>(this);
  FInterlocuteur->GetAbonnes().Abonner(FAbonne.get(), true);
}

TInvocateurCallbackInterlocuteur::~TInvocateurCallbackInterlocuteur()
{
  // Detached before being unsubscribed, so that a notice arriving through a reference held
  // elsewhere no longer reaches an invoker being destroyed.
  FAbonne->Detacher();
  FInterlocuteur->GetAbonnes().Desabonner(FAbonne.get());
  if (FCibleDisparue) return;
  try
  {
    // The end of the exchange is a request under the same identifier with an empty service, method
    // -1 and no parameters.
    FInterlocuteur->EnvoyerRequete(FInterlocuteur->GetIdentifiant(), FIdCible, FIdEchange, FAutorisations, TGUID{}, -1, {}, {});
  }
  catch (...)
  {
    // The caller's side then ends the exchange when its channel closes.
    JournaliserExceptionCourante("TInvocateurCallbackInterlocuteur.Destroy");
  }
}

TBytes TInvocateurCallbackInterlocuteur::Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                  std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations, bool)
{
  if (FCibleDisparue) throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
  // A bit set on either side stays set, so a call cannot drop the flags added by the constructor.
  // The annexes are asked for with the combined value.
  const std::int32_t autorisations = AAutorisations | FAutorisations;
  const TBytes annexes = FInterlocuteur->GetDonneesAnnexes(autorisations);
  FInterlocuteur->EnvoyerRequete(FInterlocuteur->GetIdentifiant(), FIdCible, FIdEchange, autorisations, AGuidService,
                                 AIndiceMethode, AParametres, annexes);
  return {};
}

// ---------------------------------------------------------------------------

TBytes TInvocateurNotificationInterlocuteur::Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                      std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations, bool)
{
  // Declared before the guard below, hence destroyed after it: the guard's raw pointer stays valid
  // when it runs.
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  const std::int32_t autorisations = AAutorisations | AUT_Notification | AUT_RoutageSilencieux;
  struct TRemiseAZero
  {
    IInterlocuteur* I;
    bool Unique;
    ~TRemiseAZero()
    {
      // Runs on every way out, including the early return and an exception, so that a recipient
      // chosen for one notification does not remain for the next.
      if (Unique) I->SetIdDestinataireNotification(TGUID{});
    }
  } remise{interlocuteur.get(), (AAutorisations & AUT_DestinataireUnique) != 0};
  // The endpoint's images in other processes: each stands there for this endpoint and
  // dispatches its notifications to the proxies it loaded.
  const TypeIdInterlocuteurs cibles = interlocuteur->GetIdentifiantsImage();
  // The list is a local copy, so images that come or go during the sending do not disturb the
  // loop. With none, the annexes are not even built.
  if (cibles.empty()) return {};
  const TBytes annexes = interlocuteur->GetDonneesAnnexes(autorisations);
  const TGUID moi = interlocuteur->GetIdentifiant();
  // Each image is asked for separately, with the same bytes and annexes: three images of which one
  // is refused give two requests, all under exchange 0.
  for (const TGUID& cible : cibles)
    if (interlocuteur->AutoriserEnvoiNotification(cible, autorisations))
      interlocuteur->EnvoyerRequete(moi, cible, 0, autorisations, AGuidService, AIndiceMethode, AParametres, annexes);
  return {};
}

TRef<IInvocateurService> CreerInvocateurNotificationInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient)
{
  return TRef<IInvocateurService>(NouveauRef<TInvocateurNotificationInterlocuteur>(AInterlocuteur, ATypeDeClient).get());
}

TRef<IInvocateurService> TFabriqueInvocateursInterlocuteurs::CreerInvocateur(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible,
                                                                             std::int32_t AIdEchange, std::int32_t AAutorisations)
{
  // A nonzero identifier names an exchange already open at the caller: 12 gives a callback invoker
  // that sends everything under 12. With 0, the service invoker registers a new exchange for each
  // call that has an answer.
  if (AIdEchange != 0)
    return TRef<IInvocateurService>(
        NouveauRef<TInvocateurCallbackInterlocuteur>(AInterlocuteur, FTypeDeClient, AIdCible, AIdEchange, AAutorisations).get());
  return TRef<IInvocateurService>(
      NouveauRef<TInvocateurServiceInterlocuteur>(AInterlocuteur, FTypeDeClient, AIdCible, FAttente.get(), FAttenteMax.get(), FSonde)
          .get());
}

/*
 * Carries method calls on a service interface between peers as bytes, with one proxy class playing
 * both roles. On the calling side, a call on the generated interface reaches TraiterAppel, is
 * written into a request by EnvoyerSansReponse and handed to the invoker;
 * AppelerDistantSansAttendre does the same with a completion for the answer. On the serving side,
 * InvoquerService finds the proxy by GUID, opens the transactions, and the proxy's Invoquer
 * decodes the request, calls the service object and encodes the answer, or lets the body keep the
 * call and answer later. A proxy needs a description before any call, then an invoker to send or a
 * service object to serve.
 */
#include "framework/peers/ServiceInvocable.h"

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/JournalException.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TProxyServiceInvocable)
KV_CLASSE_IMPL(TConcentrateurServiceInvocable)
KV_CLASSE_IMPL_CREABLE(TProxyGeneriqueServiceInvocable, &KvCreerObjet<TProxyGeneriqueServiceInvocable>)
KV_CLASSE_IMPL(EProxyNonRecense_GraveNePasIgnorer)
KV_CLASSE_IMPL(TServiceInvocable)
// A process that only receives proxies must still be able to read them.
KV_DECLARER_META_INFO(TProxyGeneriqueServiceInvocable)

namespace
{
template <class F>
void ElementXml(IFormatter* AFormateur, std::string_view ANom, F&& AEcrire)
{
  AFormateur->WriteBeginElement(ANom);
  AEcrire();
  AFormateur->WriteEndElement();
}

// The formatter works directly on AFlux, so the stream must outlive it. Callers that write close
// the formatter's scope before they take the stream's bytes.
TPossede<TBinaryFormatter> Formateur(TStream* AFlux, IContexteSerialisation* AContexte)
{
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(AFlux, false));
  f->SetContexte(AContexte);
  return f;
}
}  // namespace

// This default runs Invoquer to its end before returning, so the caller is held for as long as the
// exchange takes; what is deferred is the completion. An invoker that can really send without
// waiting overrides it.
void IInvocateurService::InvoquerSansAttendre(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                              std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                                              TCompletionEchange ACompletion)
{
  // Shared, because the posted task reads the outcome after this frame is gone.
  auto issue = std::make_shared<TIssueEchange>();
  try
  {
    issue->Reponse = Invoquer(AGuidService, AIndiceMethode, AParametres, AAutorisations, false);
  }
  catch (...)
  {
    // A failure travels in the outcome instead of being raised, so the caller has one place to
    // handle it: the completion.
    issue->Erreur = std::current_exception();
  }
  IBoucleEvenements* boucle = BouclePrincipale();
  // With no main loop, or one already stopped, a posted task would not be run; the completion is
  // then called here, before the return.
  if (!boucle || boucle->EstArretee())
  {
    ACompletion(*issue);
    return;
  }
  boucle->Poster([issue, c = std::move(ACompletion)] { c(*issue); });
}

TRef<IInfoServiceInvocable> DescriptionService(PTypeInfo AInterface)
{
  return NouveauRef<TInfoServiceInvocableAuto>(AInterface);
}

// Goes from the reference to the object that implements it, then to the proxy that object belongs
// to. Each cast that fails means a local object or another kind of generated interface, and gives
// nullptr; so does a null AService, since dynamic_cast lets null through.
TProxyGeneriqueServiceInvocable* ProxyDistantDe(IInterface* AService)
{
  auto* concentree = dynamic_cast<TInterfaceConcentree*>(AService);
  if (!concentree) return nullptr;
  auto* concentrateur = dynamic_cast<TConcentrateurServiceInvocable*>(concentree->ConcentrateurLie());
  return concentrateur ? concentrateur->Proxy() : nullptr;
}

// ---------------------------------------------------------------------------

TProxyServiceInvocable::TProxyServiceInvocable(const TGUID& AGuid, std::uint32_t ATypesDeClient, bool AAsynchronePossible)
    : TObjetSerialisable(TArgCompte{true}),
      FGuidService(AGuid),
      FTypesDeClient(ATypesDeClient),
      FAsynchronePossible(AAsynchronePossible)
{
}

void TProxyServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteGUID(FGuidService);
  AFormateur->WriteBoolean(FAsynchronePossible);
}

// Reads in the order Serialiser writes. The client mask keeps its constructor value, which for a
// proxy made from data is 0xFFFFFFFF: it matches any non-zero client type in TableauProxies.
void TProxyServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FGuidService = AFormateur->ReadGUID();
  FAsynchronePossible = AFormateur->ReadBoolean();
}

void TProxyServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  ElementXml(AFormateur, "Classe", [&] { AFormateur->WriteString(ClassType()->Nom); });
  ElementXml(AFormateur, "Service", [&] { AFormateur->WriteGUID(FGuidService); });
  ElementXml(AFormateur, "AsynchronePossible", [&] { AFormateur->WriteBoolean(FAsynchronePossible); });
}

void TProxyServiceInvocable::SetInvocateur(IInvocateurService* AInvocateur)
{
  // An invoker can be replaced but not removed through here, so the empty case that the sending
  // methods test for is a proxy that was never given one.
  if (!AInvocateur) throw EInvalidOperation("Invocateur vide");
  FInvocateur = AInvocateur;
}

// ---------------------------------------------------------------------------

TConcentrateurServiceInvocable::TConcentrateurServiceInvocable(IInfoServiceInvocable* ADescription,
                                                               TProxyGeneriqueServiceInvocable* AProxy)
    : TConcentrateurDInterface(ADescription, false), FProxy(AProxy)
{
}

std::int32_t TConcentrateurServiceInvocable::TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  // Indices 0 to 2 stay with the base class; the service's own methods start at 3, the same lower
  // bound that Methode enforces.
  if (AIndiceMethode < 3) return TConcentrateurDInterface::TraiterAppel(AIndiceMethode, AAppel);
  // The caller may drop its last reference during the call. The proxy's destructor destroys this
  // object, which is still needed for the return value, so the proxy is held until then.
  TRef<IProxyServiceInvocable> garde(FProxy);
  FProxy->EnvoyerSansReponse(AIndiceMethode, AAppel);
  return DescriptionLocale()->GetMethode(AIndiceMethode)->TaillePile();
}

// ---------------------------------------------------------------------------

TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(IInfoServiceInvocable* ADescription,
                                                                 std::uint32_t ATypesDeClient, bool AAsynchronePossible,
                                                                 TypeClasseFormatSerialisation AFiltre)
    : TProxyServiceInvocable(ADescription->GetGuid(), ATypesDeClient, AAsynchronePossible),
      FFiltre(AFiltre ? AFiltre : TFSTout::Classe())
{
  Attacher(ADescription);
}

// Until Deserialiser has run there is no description and no generated interface: Methode raises,
// InterfaceGeneree gives nothing and the GUID is the default one.
TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(TArgCompte)
    : TProxyServiceInvocable(TGUID{}, 0xFFFFFFFFu, false), FFiltre(TFSTout::Classe())
{
}

TProxyGeneriqueServiceInvocable::~TProxyGeneriqueServiceInvocable()
{
  if (FConcentrateur) DetruireObjet(FConcentrateur);
}

void TProxyGeneriqueServiceInvocable::Attacher(IInfoServiceInvocable* ADescription)
{
  // Built before the old one goes: a refused description leaves the proxy as it was.
  TConcentrateurServiceInvocable* nouveau = Nouveau<TConcentrateurServiceInvocable>(ADescription, this);
  if (FConcentrateur) DetruireObjet(FConcentrateur);
  FConcentrateur = nouveau;
  // Its references count on the proxy, which frees it.
  FConcentrateur->SetConteneur(static_cast<IProxyServiceInvocable*>(this), false);
  FDescription = ADescription;
  // The description has the last word on the GUID: when reading, this replaces the one the base
  // Deserialiser has just read.
  FGuidService = ADescription->GetGuid();
}

void TProxyGeneriqueServiceInvocable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TProxyServiceInvocable::Serialiser(AFormateur, AFormat);
  AFormat->EcrirePour(FDescription.get(), AFormateur, AFormat);
}

void TProxyGeneriqueServiceInvocable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TProxyServiceInvocable::Deserialiser(AFormateur, AFormat);
  // The description is read into a fresh object and attached once complete, so a failure while
  // reading it leaves the current description, generated interface and filter in place.
  TRef<IInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocable>();
  AFormat->LirePour(d.get(), AFormateur, AFormat);
  Attacher(d.get());
  FFiltre = AFormat;
}

void TProxyGeneriqueServiceInvocable::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TProxyServiceInvocable::SerialiserPourTrace(AFormateur, AFormat);
  if (FDescription) ElementXml(AFormateur, "InfoService", [&] { AFormat->EcrirePour(FDescription.get(), AFormateur, AFormat); });
}

bool TProxyGeneriqueServiceInvocable::TryGetInterface(const TGUID& AIID, void** AObj)
{
  if (RepondreInterfaces<IAvecInfoServiceInvocable>(this, AIID, AObj) || TProxyServiceInvocable::TryGetInterface(AIID, AObj))
    return true;
  // The service GUID is answered by the generated interface, and on an exact match: the GUID of a
  // parent of the service interface is not passed on to it.
  return FConcentrateur && AIID == FGuidService && FConcentrateur->TryGetInterface(AIID, AObj);
}

// Checks the index and returns the method from the generated interface's local description, which
// drives the encoding. The pointer is borrowed from that description: code that keeps it beyond
// the call must hold the description too. With NombreMethodes at 5, indices 3 and 4 are accepted.
TInfoMethodeServiceInvocable* TProxyGeneriqueServiceInvocable::Methode(std::int32_t AIndiceMethode)
{
  // Without a generated interface there is no description either, hence the empty service name in
  // the message.
  if (!FConcentrateur) throw Exception(ServiceInvocable_RS_MethodeInconnue_DS, {AIndiceMethode, std::string()});
  IInfoServiceInvocable* locale = FConcentrateur->DescriptionLocale();
  if (AIndiceMethode < 3 || AIndiceMethode >= locale->NombreMethodes())
    throw Exception(ServiceInvocable_RS_MethodeInconnue_DS, {AIndiceMethode, FDescription->GetNom()});
  return locale->GetMethode(AIndiceMethode);
}

// Accepts the call if the proxy is marked asynchronous or if its invoker reports that it works
// without answers; otherwise it raises before anything is written.
void TProxyGeneriqueServiceInvocable::EnvoyerSansReponse(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  TInfoMethodeServiceInvocable* m = Methode(AIndiceMethode);
  if (!FInvocateur) throw Exception(ServiceInvocable_RS_SansInvocateur_S, {FDescription->GetNom()});
  // An answer is only ever heard later: a call that has one goes through AppelerDistantSansAttendre.
  if (!FAsynchronePossible && !FInvocateur->GetSansReponse())
    throw Exception(ServiceInvocable_RS_AppelAvecReponse_S, {FDescription->GetNom()});
  // Held for the whole method, because both formatters receive it as a bare pointer.
  TRef<IContexteSerialisation> contexte = FInvocateur->GetContexteSerialisation();
  TConteneursAppel conteneurs(m, false);
  TMemoryStream requete;
  {
    auto f = Formateur(&requete, contexte.get());
    m->EcrireRequete(AAppel, conteneurs.Conteneurs(), f.get(), FFiltre);
  }
  // Service flags and method flags add up: 0x1 on the service and 0x2 on the method give 0x3. The
  // serving side computes the same sum from its own description and compares, so both descriptions
  // must agree.
  const std::int32_t autorisations =
      FDescription->GetAutorisationsSpeciales() | FDescription->GetMethode(AIndiceMethode)->AutorisationsSpeciales();
  TBytes reponse;
  {
    const TBytes parametres = requete.ToBytes();
    // The bytes have been copied out; emptying the stream avoids keeping the request twice while
    // it is sent. The block then frees the copy before the answer is decoded.
    requete.Clear();
    reponse = FInvocateur->Invoquer(FGuidService, AIndiceMethode, parametres, autorisations, true);
  }
  TPointerStream flux(reponse);
  auto f = Formateur(&flux, contexte.get());
  m->LireReponse(AAppel, conteneurs.Conteneurs(), f.get(), FFiltre);
}

namespace
{
// What a call sent without waiting needs once its answer lands.
struct TAppelEnVol
{
  // Keeps the proxy alive if the caller lets go of it while the call is out. Members are destroyed
  // from last to first, so the containers go before the description they come from.
  TRef<IProxyServiceInvocable> Proxy;
  TRef<IInfoServiceInvocable> Description;  // the one the containers come from
  TRef<IContexteSerialisation> Contexte;
  // Held by pointer so that the containers can be given back before the completion runs, while the
  // rest of the state is still alive.
  std::unique_ptr<TConteneursAppel> Conteneurs;
  // A copy of the call's addresses, not of the values behind them; those belong to the caller and
  // are kept by Garde.
  TAppel Appel;
  std::shared_ptr<void> Garde;
};
}  // namespace

void TProxyGeneriqueServiceInvocable::AppelerDistantSansAttendre(std::int32_t AIndiceMethode, const TAppel& AAppel,
                                                                 std::shared_ptr<void> AGarde,
                                                                 std::function<void(std::exception_ptr)> ACompletion)
{
  // An unknown method, a missing invoker or a parameter that cannot be written raises straight to
  // the caller, and ACompletion is then not called. Failures from the sending onwards go to
  // ACompletion.
  TInfoMethodeServiceInvocable* m = Methode(AIndiceMethode);
  if (!FInvocateur) throw Exception(ServiceInvocable_RS_SansInvocateur_S, {FDescription->GetNom()});
  auto vol = std::make_shared<TAppelEnVol>();
  vol->Proxy = static_cast<IProxyServiceInvocable*>(this);
  vol->Description = FConcentrateur->DescriptionLocale();
  vol->Contexte = FInvocateur->GetContexteSerialisation();
  vol->Conteneurs = std::make_unique<TConteneursAppel>(m, false);
  vol->Appel = AAppel;
  vol->Garde = std::move(AGarde);
  TMemoryStream requete;
  {
    auto f = Formateur(&requete, vol->Contexte.get());
    m->EcrireRequete(AAppel, vol->Conteneurs->Conteneurs(), f.get(), FFiltre);
  }
  const std::int32_t autorisations =
      FDescription->GetAutorisationsSpeciales() | FDescription->GetMethode(AIndiceMethode)->AutorisationsSpeciales();
  const TBytes parametres = requete.ToBytes();
  requete.Clear();
  // Copied so that the answer is read with the filter that wrote the request, even if Deserialiser
  // gives the proxy another one in between.
  const TypeClasseFormatSerialisation filtre = FFiltre;
  // Capturing m as a bare pointer is possible because vol holds the description that owns it. An
  // error from the exchange skips the decoding and goes to the completion as it is.
  auto lire = [vol, m, filtre, c = std::move(ACompletion)](TIssueEchange& AIssue) {
    std::exception_ptr erreur = AIssue.Erreur;
    if (!erreur)
      try
      {
        TPointerStream flux(AIssue.Reponse);
        auto f = Formateur(&flux, vol->Contexte.get());
        m->LireReponse(vol->Appel, vol->Conteneurs->Conteneurs(), f.get(), filtre);
      }
      catch (...)
      {
        erreur = std::current_exception();
      }
    // The containers go back before the caller sees the values.
    vol->Conteneurs.reset();
    // Called outside the try block, so an exception raised by the completion itself is not taken
    // for a decoding failure and does not make it run twice.
    c(erreur);
  };
  if (FAsynchronePossible)
  {
    // Sent without an answer: the completion only tells that it left.
    auto issue = std::make_shared<TIssueEchange>();
    try
    {
      FInvocateur->Invoquer(FGuidService, AIndiceMethode, parametres, autorisations, true);
    }
    catch (...)
    {
      // A failed send is kept for the completion, as a failed exchange would be.
      issue->Erreur = std::current_exception();
    }
    // Same choice as in InvoquerSansAttendre: through the loop when it runs, directly otherwise. A
    // caller must therefore be ready for a completion that runs before this method returns.
    IBoucleEvenements* boucle = BouclePrincipale();
    if (!boucle || boucle->EstArretee())
      lire(*issue);
    else
      boucle->Poster([issue, lire = std::move(lire)]() mutable { lire(*issue); });
    return;
  }
  // The request bytes are a local of this method and are passed as a view: an invoker that sends
  // them after returning has to copy them first.
  FInvocateur->InvoquerSansAttendre(FGuidService, AIndiceMethode, parametres, autorisations, std::move(lire));
}

void TProxyGeneriqueServiceInvocable::VerifierInvocation(std::int32_t AIndiceMethode)
{
  // Called for its exception; the method it returns is not needed here.
  Methode(AIndiceMethode);
  void* p = nullptr;
  if (!FObjetService || FObjetService->QueryInterface(FGuidService, &p) != S_OK)
    throw Exception(ServiceInvocable_RS_ObjetSansService_S, {FDescription->GetNom()});
  static_cast<IInterface*>(FObjetService.get())->_Release();  // the queried reference
}

namespace
{
// A served call whose body answers later: its values, and what writes its answer. A body
// that drops it unanswered answers with an error.
class TAppelServiDiffere final : public IAppelDiffere
{
public:
  // Two views of the caller are kept: the full one, which is valid only while the request is being
  // served, and a copy made by SansInterlocuteur that lasts as long as this object.
  TAppelServiDiffere(IInfoServiceInvocable* ADescription, TInfoMethodeServiceInvocable* AMethode, IContexteSerialisation* AContexte,
                     TypeClasseFormatSerialisation AFiltre, TConteneursAppel AConteneurs,
                     std::shared_ptr<ISortieReponseDifferee> ASortie, const TContexteAppel& AAppel,
                     IJournalInvocationsServices* AJournal, const TGUID& AGuidService, std::int32_t AIndiceMethode)
      : FDescription(ADescription), FMethode(AMethode), FContexte(AContexte), FFiltre(AFiltre),
        FConteneurs(std::move(AConteneurs)), FSortie(std::move(ASortie)), FAppel(AAppel.SansInterlocuteur()), FEnService(&AAppel),
        FJournal(AJournal), FGuidService(AGuidService), FIndiceMethode(AIndiceMethode)
  {
  }
  // The serving returned: the endpoint is no longer lent.
  void FinService() { FEnService = nullptr; }
  ~TAppelServiDiffere() override
  {
    if (FTermine) return;
    // Terminer can raise, for instance from the output, and an exception leaving a destructor
    // would end the program; it is logged instead.
    try
    {
      Terminer(std::make_exception_ptr(Exception(LoadResString(ReponseDifferee_RS_SansReponse))));
    }
    catch (...)
    {
      JournaliserExceptionCourante("Réponse d'un appel servi plus tard");
    }
  }
  void* const* Adresses() const override { return FConteneurs.Adresses().data(); }
  // Code that runs after the serving has returned gets the reduced copy, so a reference obtained
  // during the serving must not be kept for later.
  const TContexteAppel& Appel() const override { return FEnService ? *FEnService : FAppel; }
  bool Attendu() const override { return !FTermine && FSortie->Attendue(); }
  // The first call decides and later ones do nothing. A null AErreur means success: the values in
  // the containers are encoded and sent. If the encoding or the sending raises, that exception
  // becomes the answer instead.
  void Terminer(std::exception_ptr AErreur) override
  {
    if (FTermine) return;
    // Set before any work, so neither a nested call nor the destructor can start a second answer,
    // even if what follows raises.
    FTermine = true;
    if (!FSortie->Attendue()) return;
    if (!AErreur)
      try
      {
        TMemoryStream reponse;
        {
          auto f = Formateur(&reponse, FContexte.get());
          FMethode->EcrireReponse(FConteneurs.Conteneurs(), f.get(), FFiltre);
        }
        FSortie->Repondre(reponse.ToBytes());
        return;
      }
      catch (...)
      {
        AErreur = std::current_exception();
      }
    try
    {
      // Rethrown to recover the exception object, since an exception_ptr cannot be inspected
      // directly.
      std::rethrow_exception(AErreur);
    }
    catch (const std::exception& E)
    {
      // InvoquerService has usually returned by now, or sees no exception, so a late failure is
      // logged here or nowhere.
      if (FJournal) FJournal->SurEchec(E, FGuidService, FIndiceMethode, FAppel.Autorisations);
      FSortie->Echouer(E);
    }
    catch (...)
    {
      FSortie->Echouer(Exception(LoadResString(ReponseDifferee_RS_SansReponse)));
    }
  }

private:
  TRef<IInfoServiceInvocable> FDescription;  // owns the method and its containers' sets
  TInfoMethodeServiceInvocable* FMethode;
  TRef<IContexteSerialisation> FContexte;
  TypeClasseFormatSerialisation FFiltre;
  TConteneursAppel FConteneurs;
  std::shared_ptr<ISortieReponseDifferee> FSortie;
  TContexteAppel FAppel;
  // Borrowed from the serving call; FinService clears it before that call's context goes away.
  const TContexteAppel* FEnService;
  TRef<IJournalInvocationsServices> FJournal;
  TGUID FGuidService;
  std::int32_t FIndiceMethode;
  bool FTermine = false;
};

// Offered to the dispatcher while a request is served: the call's containers move to the
// state the body keeps, only if it asks.
class TDifferementProxy final : public IDifferementAppel
{
public:
  TDifferementProxy(IOffreReponseDifferee& AOffre, TConteneursAppel& AConteneurs, IInfoServiceInvocable* ADescription,
                    TInfoMethodeServiceInvocable* AMethode, IContexteSerialisation* AContexte, TypeClasseFormatSerialisation AFiltre,
                    const TContexteAppel& AAppel, IJournalInvocationsServices* AJournal, const TGUID& AGuidService,
                    std::int32_t AIndiceMethode)
      : FOffre(AOffre), FConteneurs(AConteneurs), FDescription(ADescription), FMethode(AMethode), FContexte(AContexte),
        FFiltre(AFiltre), FAppel(AAppel), FJournal(AJournal), FGuidService(AGuidService), FIndiceMethode(AIndiceMethode)
  {
  }
  ~TDifferementProxy()
  {
    // Runs when the serving block is left, by return or by exception, and cuts the link to AAppel,
    // which the kept state may outlive.
    if (FEtat) FEtat->FinService();
  }
  // The first request creates the state and empties the containers of Invoquer into it; later
  // requests get the same state. From then on Invoquer must not encode an answer itself, which is
  // why it tests Etat().
  std::shared_ptr<IAppelDiffere> Differer() override
  {
    if (!FEtat)
      FEtat = std::make_shared<TAppelServiDiffere>(FDescription, FMethode, FContexte, FFiltre, std::move(FConteneurs),
                                                   FOffre.Differer(), FAppel, FJournal, FGuidService, FIndiceMethode);
    return FEtat;
  }
  IAppelDiffere* Etat() const { return FEtat.get(); }

private:
  IOffreReponseDifferee& FOffre;
  TConteneursAppel& FConteneurs;
  IInfoServiceInvocable* FDescription;
  TInfoMethodeServiceInvocable* FMethode;
  IContexteSerialisation* FContexte;
  TypeClasseFormatSerialisation FFiltre;
  const TContexteAppel& FAppel;
  IJournalInvocationsServices* FJournal;
  TGUID FGuidService;
  std::int32_t FIndiceMethode;
  std::shared_ptr<TAppelServiDiffere> FEtat;
};
}  // namespace

TBytes TProxyGeneriqueServiceInvocable::Invoquer(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                                 std::span<const std::uint8_t> AParametres, const TContexteAppel& AAppel,
                                                 IJournalInvocationsServices* AJournal, IOffreReponseDifferee* AOffre)
{
  // InvoquerService has already checked this, but Invoquer is also reachable on its own, and the
  // code below relies on a valid index and a service object.
  VerifierInvocation(AIndiceMethode);
  TInfoMethodeServiceInvocable* m = Methode(AIndiceMethode);
  // Two descriptions of one method are in play: the local one (m) decodes and encodes, the proxy's
  // own supplies the name and the flags.
  TInfoMethodeServiceInvocable* declaree = FDescription->GetMethode(AIndiceMethode);
  // Logged before the flags are compared, so a refused call leaves a trace too.
  if (AJournal) AJournal->SurInvocation(FDescription->GetNom(), declaree->Nom());
  const std::int32_t attendues = FDescription->GetAutorisationsSpeciales() | declaree->AutorisationsSpeciales();
  // XOR keeps the bits that differ, and the mask then drops those left to the transport. With 0x3
  // expected, 0x13 passes because 0x10 is in the mask, while 0x1 is refused because 0x2 remains.
  // Bits 0x100 and 0x8000 are outside the mask, so they must match the declaration.
  if (((AAppel.Autorisations ^ attendues) & ~MASQUE_AUTORISATIONS_TRANSPORT) != 0)
    throw Exception(ServiceInvocable_RS_AccesRefuse);

  TConteneursAppel conteneurs(m, true);
  {
    TPointerStream flux(AParametres);
    auto f = Formateur(&flux, AContexte);
    // Gives the formatter access to the caller while the parameters are read.
    f->SetAppel(&AAppel);
    m->LireRequete(conteneurs.Conteneurs(), f.get(), FFiltre, conteneurs.Adresses());
  }
  TAppel appel{conteneurs.Adresses().data(), static_cast<std::int32_t>(conteneurs.Adresses().size()), &AAppel};
  if (AOffre)
  {
    // Lives in this block alone, so that its destructor detaches the kept state from AAppel before
    // Invoquer returns.
    TDifferementProxy differement(*AOffre, conteneurs, FConcentrateur->DescriptionLocale(), m, AContexte, FFiltre, AAppel, AJournal,
                                  FGuidService, AIndiceMethode);
    appel.Differement = &differement;
    try
    {
      FConcentrateur->TransmettreAppel(FObjetService.get(), AIndiceMethode, appel);
    }
    catch (...)
    {
      // Raised after the body took its responder: the exception is the answer.
      if (!differement.Etat()) throw;
      // The exception stops here, so InvoquerService sees a normal return: it logs no failure and
      // ends its transactions with success.
      differement.Etat()->Terminer(std::current_exception());
    }
    // The containers now belong to the kept state and the answer leaves through the offer's
    // output, so there is nothing to encode.
    if (differement.Etat()) return {};
  }
  else
    FConcentrateur->TransmettreAppel(FObjetService.get(), AIndiceMethode, appel);
  TMemoryStream reponse;
  {
    auto f = Formateur(&reponse, AContexte);
    m->EcrireReponse(conteneurs.Conteneurs(), f.get(), FFiltre);
  }
  return reponse.ToBytes();
}

// ---------------------------------------------------------------------------

EProxyNonRecense_GraveNePasIgnorer::EProxyNonRecense_GraveNePasIgnorer(const TGUID& AGuid)
    : Exception(ServiceInvocable_RS_ServiceNonRecense_S, {AGuid.ToString()})
{
}

TRef<IProxyServiceInvocable> TListeProxiesServicesInvocables::GetProxy(const TGUID& AGuidService) const
{
  auto it = FProxies.find(AGuidService);
  if (it == FProxies.end()) throw EProxyNonRecense_GraveNePasIgnorer(AGuidService);
  return it->second;
}

void TListeProxiesServicesInvocables::SetProxy(const TGUID& AGuidService, IProxyServiceInvocable* AProxy)
{
  // Removing a GUID that is not listed has no effect.
  if (AProxy)
    FProxies[AGuidService] = AProxy;
  else
    FProxies.erase(AGuidService);
}

void TListeProxiesServicesInvocables::AjouterProxy(IProxyServiceInvocable* AProxy)
{
  // The GUID is read once, at this moment: a proxy that later takes another description stays
  // listed under the old one. AProxy must not be null.
  SetProxy(AProxy->GetGuidService(), AProxy);
}

// A proxy with a service object yields that object, if it answers to the GUID. Without one, a
// generic proxy yields its generated interface, so calls go to the other peer, and any other kind
// of proxy is queried itself.
bool TListeProxiesServicesInvocables::TryGetServiceDeGuid(const TGUID& AGuidService, TRef<IInterface>& AService) const
{
  auto it = FProxies.find(AGuidService);
  if (it == FProxies.end()) return false;
  TRef<IInterface> cible = it->second->GetObjetService();
  if (!cible)
  {
    // The generated interface itself: its references are its own, not the proxy's.
    if (auto* g = dynamic_cast<TProxyGeneriqueServiceInvocable*>(it->second.get()))
    {
      AService = g->InterfaceGeneree();
      return AService != nullptr;
    }
    cible = TRef<IInterface>(it->second.get());
  }
  // Queried and released on the same object, which counts for all its interfaces.
  void* p = nullptr;
  if (cible->QueryInterface(AGuidService, &p) != S_OK) return false;
  // What is returned is the object, not the interface just queried; callers still have to ask it
  // for theirs, as Service<I> does with Supports.
  AService = cible;
  static_cast<IInterface*>(cible.get())->_Release();
  return true;
}

TRef<IInterface> TListeProxiesServicesInvocables::GetServiceDeGuid(const TGUID& AGuidService) const
{
  TRef<IInterface> r;
  // A listed proxy whose object lacks the interface raises the same exception as an unlisted GUID.
  if (!TryGetServiceDeGuid(AGuidService, r)) throw EProxyNonRecense_GraveNePasIgnorer(AGuidService);
  return r;
}

// A mask of 0x6 matches type 0x2, since they share a bit, but not type 0x1; a type of 0 matches
// nothing. The order follows the hash table and must not be relied on.
TypeTableauProxies TListeProxiesServicesInvocables::TableauProxies(std::uint32_t ATypeDeClient) const
{
  TypeTableauProxies r;
  for (const auto& [guid, p] : FProxies)
    if ((p->GetTypesDeClient() & ATypeDeClient) != 0) r.push_back(p);
  return r;
}

TBytes TListeProxiesServicesInvocables::InvoquerService(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                                        std::span<const std::uint8_t> AParametres,
                                                        std::span<const std::uint8_t> ADonneesAnnexes,
                                                        IGestionDonneesAnnexes* AGestionDonneesAnnexes,
                                                        IContexteSerialisation* AContexteSerialisation,
                                                        const TContexteAppel& AAppel, IOffreReponseDifferee* AOffre)
{
  const std::int32_t autorisations = AAppel.Autorisations;
  TRef<IProxyServiceInvocable> proxy = GetProxy(AGuidService);
  // Checked ahead of the annex data, so that a call that cannot be served does not open a
  // transaction.
  if (auto* p = dynamic_cast<TProxyServiceInvocable*>(proxy.get())) p->VerifierInvocation(AIndiceMethode);
  TRef<ITransactionBackendServices> transaction;
  // Annex data is ignored when there is no manager for it or when the request carries 0x8000.
  if (AGestionDonneesAnnexes && (autorisations & AUT_SansDonneesAnnexes) == 0)
  {
    TPointerStream flux(ADonneesAnnexes);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    transaction = AGestionDonneesAnnexes->LireDonneesAnnexes(f.get(), AAppel);
  }
  if (transaction) transaction->Debut(FJournalInvocations.get());
  TRef<ITransactionBackendServices> garde;
  TBytes resultat;
  // Closes in the reverse order of opening: the guard's transaction first, then the one of the
  // annex data it was opened inside.
  const auto finir = [&](bool ASucces) {
    if (garde) garde->Fin(ASucces);
    if (transaction) transaction->Fin(ASucces);
  };
  try
  {
    // The guard sees the call once the caller's session is in place, before the service does.
    if (FGarde)
    {
      // A refusal is raised inside the try block, so it is logged and the annex data's transaction
      // ends with failure. The guard may also return nothing.
      garde = FGarde->AvantInvocation(proxy.get(), AGuidService, AIndiceMethode, AAppel);
      if (garde) garde->Debut(FJournalInvocations.get());
    }
    resultat = proxy->Invoquer(AIndiceMethode, AContexteSerialisation, AParametres, AAppel, FJournalInvocations.get(), AOffre);
  }
  catch (const std::exception& E)
  {
    // Logged before the transactions are closed, then raised again unchanged for the endpoint to
    // answer with.
    if (FJournalInvocations) FJournalInvocations->SurEchec(E, AGuidService, AIndiceMethode, autorisations);
    finir(false);
    throw;
  }
  catch (...)
  {
    finir(false);
    throw;
  }
  // Outside the try block, so an exception raised while closing with success does not lead to a
  // second closing with failure.
  finir(true);
  return resultat;
}

// ---------------------------------------------------------------------------

void TServiceInvocable::RecenserProxy(IProxyServiceInvocable* AProxy)
{
  // The object is set before the proxy is listed, because TryGetServiceDeGuid takes a generic
  // proxy without an object for a remote service.
  AProxy->SetObjetService(static_cast<IInterface*>(this));
  FListe->AjouterProxy(AProxy);
}

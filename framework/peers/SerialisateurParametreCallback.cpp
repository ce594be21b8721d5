/*
 * Carries a callback argument as an exchange number and turns that number back into something
 * callable on the other side. Writing wraps the local object in a proxy, registers a receiver for
 * it with the endpoint's response manager and writes the number obtained; reading builds a proxy
 * of the same description whose invoker sends calls back under that number. An optional converter
 * swaps the object for its one-way form before it is attached, and swaps the proxy back after it
 * is made. The endpoint comes from the formatter's serialisation context, which must hold it
 * before a non-null callback is written or read.
 */
#include "framework/peers/SerialisateurParametreCallback.h"

#include "framework/core/ContexteAppel.h"
#include "framework/core/Progression.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/InvocateursInterlocuteurs.h"

KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreCallback, &KvCreerObjet<TSerialisateurParametreCallback>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurFabriqueProgression, &KvCreerObjet<TSerialisateurFabriqueProgression>)
KV_CLASSE_IMPL(TConvertisseurFabriqueProgression)
KV_CLASSE_IMPL(TAbonneReponseCallback)
// Received descriptions name them: readable from the start.
KV_DECLARER_META_INFO(TSerialisateurParametreCallback)
KV_DECLARER_META_INFO(TSerialisateurFabriqueProgression)

namespace
{
// Calls back: any kind of client, never waiting.
constexpr std::uint32_t TYPES_CLIENT_CALLBACK = 0x80000000u;

// The registration runs as a side effect of initialising this constant, so the serialiser is known
// without an explicit call at start-up.
const bool s_fabriqueProgression =
    EnregistrerSerialisateurInterface(IFabriqueProgression::IID, [](PTypeInfo AParametre) -> TRef<ISerialisateurParametre> {
      return NouveauRef<TSerialisateurFabriqueProgression>(AParametre);
    });

// Gives null when there is no context, no entry of that name, or an entry without the interface.
// Deserialiser accepts that; values go through the strict form below.
TRef<IInterlocuteur> InterlocuteurDuContexte(IFormatter* AFormateur)
{
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  TRef<IInterface> i;
  if (contexte && contexte->TryGetInterface("Interlocuteur", i)) return Supports<IInterlocuteur>(i);
  return nullptr;
}

TRef<IInterlocuteur> InterlocuteurExige(IFormatter* AFormateur)
{
  TRef<IInterlocuteur> r = InterlocuteurDuContexte(AFormateur);
  if (!r) throw Exception(LoadResString(SerialisateurParametreCallback_RS_SansInterlocuteur));
  return r;
}

template <class F>
void Element(IFormatter* AFormateur, std::string_view ANom, F&& AEcrire)
{
  AFormateur->WriteBeginElement(ANom);
  AEcrire();
  AFormateur->WriteEndElement();
}
}  // namespace

// Leaves FInterfaceCallback null: Deserialiser supplies the description, and until it runs
// Description() gives an empty one.
TSerialisateurParametreCallback::TSerialisateurParametreCallback(TArgCompte AArg) : TSerialisateurParametreInterface(AArg) {}

TSerialisateurParametreCallback::TSerialisateurParametreCallback(PTypeInfo AParametre, PTypeInfo AInterfaceCallback)
    : TSerialisateurParametreInterface(AParametre), FInterfaceCallback(AInterfaceCallback)
{
}

TRef<IInfoServiceInvocable> TSerialisateurParametreCallback::Description()
{
  if (!FDescription && FInterfaceCallback) FDescription = DescriptionService(FInterfaceCallback);
  // An empty description stands in when there is no callback interface, so callers can use the
  // result without a null test.
  if (!FDescription) FDescription = NouveauRef<TInfoServiceInvocable>();
  return FDescription;
}

IConvertisseurInterfaceAsync* TSerialisateurParametreCallback::Convertisseur()
{
  // A flag rather than a null test, because null is a valid answer of CreerConvertisseur and would
  // be asked for again each time. The creation cannot move to the constructor either: a virtual
  // call there would not reach the derived override.
  if (!FConvertisseurCree)
  {
    FConvertisseur = CreerConvertisseur();
    FConvertisseurCree = true;
  }
  return FConvertisseur.get();
}

// Serves both directions: EcrireValeur then gives the proxy a local object to call, LireValeur an
// invoker to send through.
TRef<TProxyGeneriqueServiceInvocable> TSerialisateurParametreCallback::CreerProxy()
{
  return NouveauRef<TProxyGeneriqueServiceInvocable>(Description().get(), TYPES_CLIENT_CALLBACK, true);
}

void TSerialisateurParametreCallback::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                   TypeClasseFormatSerialisation, bool AEnPlace)
{
  // Writes no number at all, not even 0; LireValeur returns on the same condition, which keeps the
  // two sides aligned in the data.
  if (AEnPlace) return;
  IInterface* valeur = Interface(AConteneur->AdresseValeur());
  std::int32_t id = 0;
  if (valeur)
  {
    // Looked up only for a non-null value: a null callback is written as 0 even where there is no
    // endpoint or target.
    TRef<IInterlocuteur> interlocuteur = InterlocuteurExige(AFormateur);
    // Callbacks count only from the endpoint the call goes to.
    TRef<IInterface> c;
    TRef<ICibleEchange> cible;
    if (TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
        contexte && contexte->TryGetInterface(NOM_CONTEXTE_CIBLE_ECHANGE, c))
      cible = Supports<ICibleEchange>(c);
    // Refused before EnregistrerAbonne, so a refusal leaves no receiver registered for this
    // parameter.
    if (!cible) throw Exception(LoadResString(SerialisateurParametreCallback_RS_SansCible));
    TRef<TProxyGeneriqueServiceInvocable> proxy = CreerProxy();
    TRef<IInterface> objet(valeur);
    // Converted before it is attached, so that the calls coming back meet the interface the proxy
    // was described with: for the progress factory, IFabriqueProgressionAsync and not
    // IFabriqueProgression.
    if (IConvertisseurInterfaceAsync* convertisseur = Convertisseur()) objet = convertisseur->ConvertirSortant(valeur);
    proxy->SetObjetService(objet.get());
    auto abonne = NouveauRef<TAbonneReponseCallback>(proxy.get());
    // Registering comes before the last two steps because it yields the number: if it returns 7,
    // the target notes 7, 7 is written, and the reader's invoker is made for exchange 7.
    id = interlocuteur->GetGestionnaireReponses()->EnregistrerAbonne(abonne.get(), cible->GetIdCible());
    cible->NoterEchangeRappel(id);
  }
  AFormateur->WriteInteger(id);
}

void TSerialisateurParametreCallback::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                 TypeClasseFormatSerialisation, bool AEnPlace)
{
  if (AEnPlace) return;
  const std::int32_t id = AFormateur->ReadInteger();
  // 0 is the writer's mark for a null callback, so the argument is set to null and no endpoint is
  // needed.
  if (id == 0)
  {
    Affecter(AConteneur->AdresseValeur(), nullptr);
    return;
  }
  TRef<IInterlocuteur> interlocuteur = InterlocuteurExige(AFormateur);
  TRef<TProxyGeneriqueServiceInvocable> proxy = CreerProxy();
  // AUT_Rappel is added to the rights the description already carries; it does not replace them.
  const std::int32_t autorisations = Description()->GetAutorisationsSpeciales() | AUT_Rappel;
  // The callback goes back to the sender of the call being read.
  const TContexteAppel* appel = AFormateur->GetAppel();
  const TGUID appelant = appel ? appel->IdSource : TGUID{};
  // The factory noted when this serialiser was itself read comes first; otherwise the endpoint's
  // current one is used, and it may be null.
  TRef<IFabriqueInvocateursInterlocuteurs> fabrique = FFabrique ? FFabrique : interlocuteur->GetFabriqueInvocateurs();
  TRef<IInvocateurService> invocateur;
  if (fabrique)
    invocateur = fabrique->CreerInvocateur(interlocuteur.get(), appelant, id, autorisations);
  else
    // What a factory gives for an exchange: a callback needs nothing else of it.
    invocateur = TRef<IInvocateurService>(
        NouveauRef<TInvocateurCallbackInterlocuteur>(interlocuteur.get(), 0u, appelant, id, autorisations).get());
  proxy->SetInvocateur(invocateur.get());
  TRef<IInterface> valeur = proxy->InterfaceGeneree();
  // The reverse of the writer's order: the proxy gets its invoker, gives its generated interface,
  // and only then is wrapped, so the argument receives the type the served method declares.
  if (IConvertisseurInterfaceAsync* convertisseur = Convertisseur()) valeur = convertisseur->ConvertirEntrant(valeur.get());
  Affecter(AConteneur->AdresseValeur(), valeur.get());
}

// The base part and then the description, in the order Deserialiser reads them; changing one means
// changing the other.
void TSerialisateurParametreCallback::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreInterface::Serialiser(AFormateur, AFormat);
  AFormat->EcrirePour(Description().get(), AFormateur, AFormat);
}

void TSerialisateurParametreCallback::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreInterface::Deserialiser(AFormateur, AFormat);
  TRef<IInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocable>();
  // Read into a local object first: if reading throws, FDescription keeps its former value.
  AFormat->LirePour(d.get(), AFormateur, AFormat);
  FDescription = d;
  FInterfaceCallback = nullptr;
  // The lenient lookup lets a serialiser be read without an endpoint; FFabrique is then null and
  // LireValeur turns to the endpoint it finds at that time.
  TRef<IInterlocuteur> interlocuteur = InterlocuteurDuContexte(AFormateur);
  FFabrique = interlocuteur ? interlocuteur->GetFabriqueInvocateurs() : nullptr;
  FConvertisseur = CreerConvertisseur();
  FConvertisseurCree = true;
}

void TSerialisateurParametreCallback::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreInterface::SerialiserPourTrace(AFormateur, AFormat);
  Element(AFormateur, "InfoService", [&] { AFormat->EcrirePour(Description().get(), AFormateur, AFormat); });
}

// ---------------------------------------------------------------------------

TSerialisateurFabriqueProgression::TSerialisateurFabriqueProgression(PTypeInfo AParametre)
    : TSerialisateurParametreCallback(AParametre, TypeInfo<IFabriqueProgressionAsync>())
{
}

TRef<IConvertisseurInterfaceAsync> TSerialisateurFabriqueProgression::CreerConvertisseur()
{
  return TRef<IConvertisseurInterfaceAsync>(NouveauRef<TConvertisseurFabriqueProgression>().get());
}

TGUID TConvertisseurFabriqueProgression::GetGuidInterface() { return IFabriqueProgression::IID; }

// Sends out the factory's own asynchronous side; the result is null if the object is not an
// IFabriqueProgression.
TRef<IInterface> TConvertisseurFabriqueProgression::ConvertirSortant(IInterface* ALocal)
{
  TRef<IFabriqueProgression> f = Supports<IFabriqueProgression>(ALocal);
  return f ? TRef<IInterface>(f->GetFabriqueAsync().get()) : nullptr;
}

// Builds a local TFabriqueProgression over the proxy, so the served method uses the ordinary
// interface while its calls leave through the one-way one.
TRef<IInterface> TConvertisseurFabriqueProgression::ConvertirEntrant(IInterface* AProxy)
{
  TRef<IFabriqueProgressionAsync> a = Supports<IFabriqueProgressionAsync>(AProxy);
  return a ? TRef<IInterface>(static_cast<IFabriqueProgression*>(NouveauRef<TFabriqueProgression>(a.get()).get())) : nullptr;
}

// ---------------------------------------------------------------------------

TAbonneReponseCallback::TAbonneReponseCallback(TProxyGeneriqueServiceInvocable* AProxy) : TObjetInterfacable(true), FProxy(AProxy) {}

void TAbonneReponseCallback::TraiterReponse(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                            std::span<const std::uint8_t> ADonnees, const TContexteAppel& AAppel)
{
  // Kept for the call: the local object may end the exchange from inside it.
  TRef<TProxyGeneriqueServiceInvocable> proxy = FProxy;
  // Once Terminer has taken the proxy, a call that arrives late is dropped here.
  if (proxy) proxy->Invoquer(AIndiceMethode, AContexte, ADonnees, AAppel, nullptr);
}

void TAbonneReponseCallback::Terminer(bool AInterrompu, const std::string& AMessage)
{
  // Taken out of the field before the object is told, so a second end, even one raised from inside
  // Liberer, finds nothing to do. The local reference keeps the proxy until Liberer returns. An
  // object without ICallbackServiceAsynchrone is let go without notice.
  TRef<TProxyGeneriqueServiceInvocable> proxy = std::move(FProxy);
  if (!proxy) return;
  if (TRef<ICallbackServiceAsynchrone> c = Supports<ICallbackServiceAsynchrone>(proxy->GetObjetService()))
    c->Liberer(AInterrompu, AMessage);
}

/*
 * Both ends of the first exchange between two peers. On the serving side, CreerServicesIntegres
 * publishes two services on an endpoint's list: one hands out the endpoint's proxies for a client
 * type, the other runs its constraint verification. On the calling side, the loaders build by hand
 * the one proxy needed to ask for the others, list what comes back, then call the verification
 * service if it is among them. ChargerProxiesClient blocks at each step;
 * ChargerProxiesClientSansAttendre chains the same steps through continuations. The verification
 * proxy is itself found in the received table, so listing must come first.
 */
#include "framework/peers/ServicesIntegresInterlocuteur.h"

#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/Interlocuteur.h"

KV_SERVICE_IMPL(IServiceGestionProxies)
KV_SERVICE_IMPL(IServiceVerificationContraintesApplicatives)

KV_CLASSE_IMPL(TServiceGestionProxies)
KV_CLASSE_IMPL(TServiceVerificationContraintesApplicatives)

namespace
{
// The proxies service travels under the channel's default cipher and without annex data.
constexpr std::int32_t AUT_SERVICE_PROXIES = AUT_SansDonneesAnnexes | AUT_ChiffrementParDefaut;
constexpr std::uint32_t TYPES_CLIENT_SERVICE_PROXIES = 0x80000000u;

// Serving registration and calling proxy are both built from this description, so their flags
// agree. Changing them on one side alone would break the first call, before any other proxy is
// available.
TRef<IInfoServiceInvocable> DescriptionServiceProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceGestionProxies>());
  d->SetAutorisationsSpeciales(AUT_SERVICE_PROXIES);
  return d;
}
}  // namespace

void TServiceGestionProxies::DefinirProxies()
{
  // The endpoint's own serialization filter goes with this proxy, as AFiltre does in
  // ProxyServiceProxies on the calling side.
  RecenserProxy(
      NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceProxies().get(), TYPES_CLIENT_SERVICE_PROXIES, false, FFiltre).get());
}

// The three outputs are assigned on every call, whatever they held: the manager is null without an
// annex-data owner, and the notification table is empty without a multiple-invoker manager.
void TServiceGestionProxies::RecupererProxies(std::uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                              TRef<IGestionDonneesAnnexes>& AGestion, TypeTableauProxies& ATableauProxiesNotif)
{
  ATableauProxies = FListe->TableauProxies(ATypeDeClient);
  AGestion = FAvecGestion ? FAvecGestion->GetGestionDonneesAnnexes() : nullptr;
  ATableauProxiesNotif = FGestionnaireCS ? FGestionnaireCS->TableauProxies(ATypeDeClient) : TypeTableauProxies{};
}

void TServiceVerificationContraintesApplicatives::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceVerificationContraintesApplicatives>());
  // Called while the caller loads the proxies, before it has the annex-data manager
  // that would write what the serving side's manager reads: none is carried.
  d->TrouverMethode("VerifierContraintesApplicatives")->SetAutorisationsSpeciales(AUT_SERVICE_PROXIES);
  // All 32 bits are set here, against the top bit alone for the proxies service. The special flags
  // sit on the single method instead of the whole description.
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0xFFFFFFFFu, false).get());
}

void CreerServicesIntegres(TInterlocuteur& AInterlocuteur)
{
  TListeProxiesServicesInvocables& liste = AInterlocuteur.GetListeProxies();
  // The casts pick the interface pointer each constructor expects. The services store these as raw
  // pointers into the endpoint, so the endpoint must outlive them.
  CreerServiceInvocable<TServiceGestionProxies>(&liste, &AInterlocuteur.GetGestionnaireCS(),
                                                static_cast<IAvecGestionDonneesAnnexes*>(&AInterlocuteur),
                                                AInterlocuteur.ClasseFiltre());
  CreerServiceInvocable<TServiceVerificationContraintesApplicatives>(&liste, static_cast<IInterlocuteur*>(&AInterlocuteur));
}

namespace
{
TRef<TProxyGeneriqueServiceInvocable> ProxyServiceProxies(IInvocateurService* AInvocateur, TypeClasseFormatSerialisation AFiltre)
{
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceProxies().get(), TYPES_CLIENT_SERVICE_PROXIES, false,
                                                           AFiltre);
  // The proxy is built locally and not received from the partner, so it has to be given its
  // invoker before its interface is called.
  proxy->SetInvocateur(AInvocateur);
  return proxy;
}

// Shared by both loaders. Null table entries are skipped, and without a manager the received
// notification proxies are dropped. There is no rollback: if an addition raises, the proxies added
// before it stay listed.
void ListerProxies(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                   TGestionnaireInvocateursMultiplesCS* AGestionnaireCS, const TypeTableauProxies& AProxies,
                   const TypeTableauProxies& ANotifications)
{
  for (const auto& p : AProxies)
  {
    if (!p) continue;
    // Set before the proxy enters the list, so that whatever finds it there can already call
    // through AInvocateur.
    p->SetInvocateur(AInvocateur);
    AListe.AjouterProxy(p.get());
  }
  if (AGestionnaireCS)
    for (const auto& p : ANotifications)
      if (p) AGestionnaireCS->AjouterProxy(p.get(), apiProxyDelencheInvocateur);
}
}  // namespace

// AListe and AGestionnaireCS are captured without ownership and must live until the answer has
// been handled, while the invoker is kept by reference count. AFin is called without a test and
// must not be empty; AAvantVerification may be.
void ChargerProxiesClientSansAttendre(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                                      TGestionnaireInvocateursMultiplesCS* AGestionnaireCS, TypeClasseFormatSerialisation AFiltre,
                                      std::function<void(IGestionDonneesAnnexes*)> AAvantVerification,
                                      std::function<void(TRef<IGestionDonneesAnnexes>, std::exception_ptr)> AFin)
{
  TRef<IServiceGestionProxies> service = Supports<IServiceGestionProxies>(ProxyServiceProxies(AInvocateur, AFiltre)->InterfaceGeneree());
  using TReponse = TReponseAppel<void, std::uint32_t, TypeTableauProxies, TRef<IGestionDonneesAnnexes>, TypeTableauProxies>;
  // Output parameters are sent as empty placeholders and come back in the answer under their
  // argument position: 0 is the client type, 1 the proxies, 2 the annex-data manager, 3 the
  // notification proxies.
  AppelSansAttente(service, &IServiceGestionProxies::RecupererProxies, AInvocateur->GetTypeDeClient(), TypeTableauProxies{},
                   TRef<IGestionDonneesAnnexes>{}, TypeTableauProxies{})
      .Puis([&AListe, invocateur = TRef<IInvocateurService>(AInvocateur), AGestionnaireCS, avant = std::move(AAvantVerification),
             fin = std::move(AFin)](TReponse& R) {
        // A failed first call ends here with nothing listed.
        if (!R.Reussi())
        {
          fin(nullptr, R.Erreur());
          return;
        }
        TRef<IGestionDonneesAnnexes> gestion = R.Valeur<2>();
        // Errors raised while listing, in the hook or when launching the verification reach AFin
        // as an exception instead of escaping into the loop.
        try
        {
          ListerProxies(AListe, invocateur.get(), AGestionnaireCS, R.Valeur<1>(), R.Valeur<3>());
          if (avant) avant(gestion.get());
          TRef<IInterface> verification;
          TRef<IServiceVerificationContraintesApplicatives> v;
          if (AListe.TryGetServiceDeGuid(IServiceVerificationContraintesApplicatives::IID, verification))
            v = Supports<IServiceVerificationContraintesApplicatives>(verification);
          // A partner that offers no verification service is accepted: loading succeeds with the
          // manager received.
          if (!v)
          {
            fin(gestion, nullptr);
            return;
          }
          // The continuation copies gestion and fin because it runs after this one has returned. A
          // refused verification gives a null manager, but the proxies stay listed.
          AppelSansAttente(v, &IServiceVerificationContraintesApplicatives::VerifierContraintesApplicatives)
              .Puis([gestion, fin](TReponseAppel<void>& V) { fin(V.Reussi() ? gestion : nullptr, V.Erreur()); });
        }
        catch (...)
        {
          fin(nullptr, std::current_exception());
        }
      });
}

TRef<IGestionDonneesAnnexes> ChargerProxiesClient(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                                                  TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                                                  TypeClasseFormatSerialisation AFiltre,
                                                  TRef<IGestionDonneesAnnexes>* AGestionAvantVerification)
{
  TRef<TProxyGeneriqueServiceInvocable> proxy = ProxyServiceProxies(AInvocateur, AFiltre);
  TRef<IServiceGestionProxies> service = Supports<IServiceGestionProxies>(proxy->InterfaceGeneree());
  TypeTableauProxies proxies, notifications;
  TRef<IGestionDonneesAnnexes> gestion;
  service->RecupererProxies(AInvocateur->GetTypeDeClient(), proxies, gestion, notifications);
  ListerProxies(AListe, AInvocateur, AGestionnaireCS, proxies, notifications);
  // Handed over before the verification call, so it remains set for the caller even if that call
  // raises.
  if (AGestionAvantVerification) *AGestionAvantVerification = gestion;
  TRef<IInterface> verification;
  if (AListe.TryGetServiceDeGuid(IServiceVerificationContraintesApplicatives::IID, verification))
    if (auto v = Supports<IServiceVerificationContraintesApplicatives>(verification)) v->VerifierContraintesApplicatives();
  return gestion;
}

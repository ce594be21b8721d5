#include "framework/peers/ServicesIntegresInterlocuteur.h"

#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/Interlocuteur.h"

KV_CLASSE_IMPL(TServiceGestionProxies)
KV_CLASSE_IMPL(TServiceVerificationContraintesApplicatives)

namespace
{
// The proxies service travels under the channel's default cipher and without annex data.
constexpr std::int32_t AUT_SERVICE_PROXIES = AUT_SansDonneesAnnexes | AUT_ChiffrementParDefaut;
constexpr std::uint32_t TYPES_CLIENT_SERVICE_PROXIES = 0x80000000u;

TRef<IInfoServiceInvocable> DescriptionServiceProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceGestionProxies>());
  d->SetAutorisationsSpeciales(AUT_SERVICE_PROXIES);
  return d;
}
}  // namespace

void TServiceGestionProxies::DefinirProxies()
{
  RecenserProxy(
      NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceProxies().get(), TYPES_CLIENT_SERVICE_PROXIES, false, FFiltre).get());
}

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
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0xFFFFFFFFu, false).get());
}

void CreerServicesIntegres(TInterlocuteur& AInterlocuteur)
{
  TListeProxiesServicesInvocables& liste = AInterlocuteur.GetListeProxies();
  CreerServiceInvocable<TServiceGestionProxies>(&liste, &AInterlocuteur.GetGestionnaireCS(),
                                                static_cast<IAvecGestionDonneesAnnexes*>(&AInterlocuteur),
                                                AInterlocuteur.ClasseFiltre());
  CreerServiceInvocable<TServiceVerificationContraintesApplicatives>(&liste, static_cast<IInterlocuteur*>(&AInterlocuteur));
}

TRef<IGestionDonneesAnnexes> ChargerProxiesClient(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                                                  TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                                                  TypeClasseFormatSerialisation AFiltre)
{
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceProxies().get(), TYPES_CLIENT_SERVICE_PROXIES, false,
                                                           AFiltre);
  proxy->SetInvocateur(AInvocateur);
  TRef<IServiceGestionProxies> service = Supports<IServiceGestionProxies>(proxy->InterfaceGeneree());
  TypeTableauProxies proxies, notifications;
  TRef<IGestionDonneesAnnexes> gestion;
  service->RecupererProxies(AInvocateur->GetTypeDeClient(), proxies, gestion, notifications);
  for (const auto& p : proxies)
  {
    if (!p) continue;
    p->SetInvocateur(AInvocateur);
    AListe.AjouterProxy(p.get());
  }
  if (AGestionnaireCS)
    for (const auto& p : notifications)
      if (p) AGestionnaireCS->AjouterProxy(p.get(), apiProxyDelencheInvocateur);
  TRef<IInterface> verification;
  if (AListe.TryGetServiceDeGuid(IServiceVerificationContraintesApplicatives::IID, verification))
    if (auto v = Supports<IServiceVerificationContraintesApplicatives>(verification)) v->VerifierContraintesApplicatives();
  return gestion;
}

#include "relay/remoteadmin/ServiceASConfigMaj.h"

#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/QuiDroits.h"

KV_CLASSE_IMPL(TServiceASConfigMaj)
KV_CLASSE_IMPL(TAbonneClientSvcMajAdminADistance)

TServiceASConfigMaj::TServiceASConfigMaj(TListeProxiesServicesInvocables* AListeProxies,
                                         IAccesseurLectureSessionCourante* AAccesseurSessionCourante, IClientSvcMaj* AClientSvcMaj)
    : TServiceInvocableAvecSession(AListeProxies, AAccesseurSessionCourante), FClient(AClientSvcMaj->GetClientBasNiveau())
{
}

void TServiceASConfigMaj::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceASConfigMaj>());
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 128u, false).get());
}

IClientBasNiveauSvcMaj& TServiceASConfigMaj::Client()
{
  GetDroit<IDroitAdministrationServeur>();
  return *FClient;
}

void TServiceASConfigMaj::GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleureVersion)
{
  AMeilleureVersion = TypeVersion();
  IClientBasNiveauSvcMaj& client = Client();
  AParam = client.GetParam();
  AConnecte = client.GetConnecte();
  AMeilleureVersion = client.GetMeilleureVersion();
}

void TServiceASConfigMaj::SetParam(const TypeParamClientSvcMaj& AParam) { Client().SetParam(AParam); }

void TServiceASConfigMaj::SetMeilleureVersion(const TypeVersion& AVersion) { Client().SetMeilleureVersion(AVersion); }

void TServiceASConfigMaj::ChercherDerniereVersionEx(bool AForcerInterrogation, TypeVersion& AVersion)
{
  AVersion = Client().ChercherDerniereVersion(AForcerInterrogation);
}

bool TServiceASConfigMaj::VersionDisponible(const TypeVersion& AVersion) { return Client().VersionDisponible(AVersion); }

void TServiceASConfigMaj::TelechargerVersion(const TypeVersion& AVersion) { Client().TelechargerVersion(AVersion); }

std::int32_t TServiceASConfigMaj::NombreAutresClientsDeMemeExecutable() { return Client().NombreAutresClientsDeMemeExecutable(); }

void TServiceASConfigMaj::InstallerVersion(const TypeVersion& AVersion) { Client().InstallerVersion(AVersion); }

bool TServiceASConfigMaj::ServiceTelechargementAccessible() { return Client().ServiceTelechargementAccessible(); }

bool TServiceASConfigMaj::DroitDEcrireDans(const std::string& ACheminUnc) { return Client().DroitDEcrireDans(ACheminUnc); }

std::string TServiceASConfigMaj::GetJournal(std::span<const std::string> ACategories, std::int32_t AIndiceJournal)
{
  return Client().GetJournal(std::vector<std::string>(ACategories.begin(), ACategories.end()), AIndiceJournal);
}

bool TServiceASConfigMaj::ArretPossiblePourDemandeMaj(std::string& ARaisonRefus) { return Client().ArretPossible(ARaisonRefus); }

void TServiceASConfigMaj::Demarrer() { Client().Demarrer(); }

void TServiceASConfigMaj::AttendreConnexionServiceMaj() { Client().AttendreConnexionServiceMaj(); }

bool TServiceASConfigMaj::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                                        std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai)
{
  AVersion = TypeVersion();
  return Client().MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

// ---------------------------------------------------------------------------

namespace
{
// The consoles of that peer that declared the interface hear it; none when the peer is gone.
IAbonneClientSvcMaj* Diffusion(TInterlocuteurServiceCommunication* AInterlocuteur)
{
  if (!AInterlocuteur) return nullptr;
  return &AInterlocuteur->GetGestionnaireCS().InvocateurDe<IAbonneClientSvcMaj>().Declencheur<IAbonneClientSvcMaj>();
}
}  // namespace

TAbonneClientSvcMajAdminADistance::TAbonneClientSvcMajAdminADistance(TypeInterlocuteurs AInterlocuteurs)
    : TObjetInterfacable(true), FInterlocuteurs(std::move(AInterlocuteurs))
{
}

void TAbonneClientSvcMajAdminADistance::SurArretPourMaj()
{
  // Every console hears it, on the local socket and over TCP alike; the stop's reason is
  // given whatever a console did with the notice.
  if (FInterlocuteurs)
    for (TInterlocuteurServiceCommunication* i : FInterlocuteurs())
    {
      try
      {
        if (IAbonneClientSvcMaj* d = Diffusion(i)) d->SurArretPourMaj();
      }
      catch (...)
      {
        JournaliserExceptionCourante("Annonce de l'arrêt pour mise à jour aux consoles");
      }
    }
  TSingletonServiceNTKovalin::SignalerRaisonArret(RA_MiseAJour);
}

void TAbonneClientSvcMajAdminADistance::SurMajProgrammee(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp,
                                                         const TypeVersion& AVersion, std::int32_t ANbSecondesAvantMaj,
                                                         TypeNatureDelaiAvantMaj ANatureDelai)
{
  if (!FInterlocuteurs) return;
  for (TInterlocuteurServiceCommunication* i : FInterlocuteurs())
    if (IAbonneClientSvcMaj* d = Diffusion(i)) d->SurMajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

void TAbonneClientSvcMajAdminADistance::SurMajAnnulee()
{
  if (!FInterlocuteurs) return;
  for (TInterlocuteurServiceCommunication* i : FInterlocuteurs())
    if (IAbonneClientSvcMaj* d = Diffusion(i)) d->SurMajAnnulee();
}

/*
 * Lets consoles drive the low-level update client, and carries that client's events back to them.
 * Requests go through Client(), which checks the right before giving access to FClient; those that
 * wait for the update service keep their responder in a callback and answer when it runs. In the
 * other direction the subscriber asks for the current peers at each event and calls the consoles
 * that declared the interface. The two classes share no state.
 */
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

// The one way to FClient for the methods of this class. GetDroit is called for its check, its
// result being dropped, so a new method that used FClient directly would skip that check.
IClientBasNiveauSvcMaj& TServiceASConfigMaj::Client()
{
  GetDroit<IDroitAdministrationServeur>();
  return *FClient;
}

void TServiceASConfigMaj::GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleureVersion)
{
  // Cleared before the right is checked, so the caller's version is blank, not stale, if Client()
  // raises.
  AMeilleureVersion = TypeVersion();
  IClientBasNiveauSvcMaj& client = Client();
  AParam = client.GetParam();
  AConnecte = client.GetConnecte();
  AMeilleureVersion = client.GetMeilleureVersion();
}

void TServiceASConfigMaj::SetParam(const TypeParamClientSvcMaj& AParam) { Client().SetParam(AParam); }

void TServiceASConfigMaj::SetMeilleureVersion(const TypeVersion& AVersion) { Client().SetMeilleureVersion(AVersion); }

namespace
{
// The update service's answer as the console's: the value (in the result, or in the
// parameter the store names), or the failure.
template <class R>
auto RepondreAvec(R ARepondeur)
{
  // The responder is copied into the callback, which may run long after the method has returned.
  // One of the two outcomes is sent, not both: the error branch returns before Repondre.
  return [ARepondeur](auto AValeur, std::exception_ptr AErreur) {
    if (AErreur) return ARepondeur.Echouer(AErreur);
    ARepondeur.Repondre(std::move(AValeur));
  };
}
template <class R>
auto RepondreSimplement(R ARepondeur)
{
  // The same for requests that give no value back: the absence of an error is the whole answer.
  return [ARepondeur](std::exception_ptr AErreur) {
    if (AErreur) return ARepondeur.Echouer(AErreur);
    ARepondeur.Repondre();
  };
}
}  // namespace

void TServiceASConfigMaj::ChercherDerniereVersionEx(TRepondeurAppel<void, bool, TypeVersion> R)
{
  // Written out by hand because the version found goes into the second parameter of the call, not
  // into its result. Valeur<1> has to be filled before Repondre, which sends the answer off.
  Client().ChercherDerniereVersion(R.Valeur<0>(), [R](const TypeVersion& AVersion, std::exception_ptr AErreur) {
    if (AErreur) return R.Echouer(AErreur);
    R.Valeur<1>() = AVersion;
    R.Repondre();
  });
}

void TServiceASConfigMaj::VersionDisponible(TRepondeurAppel<bool, TypeVersion> R)
{
  Client().VersionDisponible(R.Valeur<0>(), RepondreAvec(R));
}

void TServiceASConfigMaj::TelechargerVersion(TRepondeurAppel<void, TypeVersion> R)
{
  Client().TelechargerVersion(R.Valeur<0>(), RepondreSimplement(R));
}

void TServiceASConfigMaj::NombreAutresClientsDeMemeExecutable(TRepondeurAppel<std::int32_t> R)
{
  Client().NombreAutresClientsDeMemeExecutable(RepondreAvec(R));
}

void TServiceASConfigMaj::InstallerVersion(TRepondeurAppel<void, TypeVersion> R)
{
  Client().InstallerVersion(R.Valeur<0>(), RepondreSimplement(R));
}

void TServiceASConfigMaj::ServiceTelechargementAccessible(TRepondeurAppel<bool> R)
{
  Client().ServiceTelechargementAccessible(RepondreAvec(R));
}

void TServiceASConfigMaj::DroitDEcrireDans(TRepondeurAppel<bool, std::string> R)
{
  Client().DroitDEcrireDans(R.Valeur<0>(), RepondreAvec(R));
}

void TServiceASConfigMaj::GetJournal(TRepondeurAppel<std::string, std::span<const std::string>, std::int32_t> R)
{
  const std::span<const std::string> categories = R.Valeur<0>();
  // The categories arrive as a span, a view that owns nothing; the client is given a vector with
  // its own copies of the strings.
  Client().GetJournal(std::vector<std::string>(categories.begin(), categories.end()), R.Valeur<1>(), RepondreAvec(R));
}

bool TServiceASConfigMaj::ArretPossiblePourDemandeMaj(std::string& ARaisonRefus) { return Client().ArretPossible(ARaisonRefus); }

void TServiceASConfigMaj::Demarrer() { Client().Demarrer(); }

void TServiceASConfigMaj::AttendreConnexionServiceMaj(TRepondeurAppel<void> R)
{
  Client().AttendreConnexionServiceMaj(RepondreSimplement(R));
}

bool TServiceASConfigMaj::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                                        std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai)
{
  // Cleared first, so AVersion is blank when the right check raises before the client could set
  // it.
  AVersion = TypeVersion();
  return Client().MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

// ---------------------------------------------------------------------------

namespace
{
// The consoles of that peer that declared the interface hear it; none when the peer is gone.
IAbonneClientSvcMaj* Diffusion(TInterlocuteurServiceCommunication* AInterlocuteur)
{
  // A null peer gives a null result, which the callers test before they raise the event.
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
      // The guard is inside the loop: a peer whose consoles raise is journalled and the next one
      // is still told.
      try
      {
        if (IAbonneClientSvcMaj* d = Diffusion(i)) d->SurArretPourMaj();
      }
      catch (...)
      {
        JournaliserExceptionCourante("Annonce de l'arrêt pour mise à jour aux consoles");
      }
    }
  // Outside the test on FInterlocuteurs: after Oublier nobody is told any more, but the stop is
  // still recorded as an update.
  TSingletonServiceNTKovalin::SignalerRaisonArret(RA_MiseAJour);
}

void TAbonneClientSvcMajAdminADistance::SurMajProgrammee(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp,
                                                         const TypeVersion& AVersion, std::int32_t ANbSecondesAvantMaj,
                                                         TypeNatureDelaiAvantMaj ANatureDelai)
{
  // Oublier empties the function, and from then on the event is dropped. Otherwise the peers are
  // asked for afresh at each event, so one that appeared since the last event is included.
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

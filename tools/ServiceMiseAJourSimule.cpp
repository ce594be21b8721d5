/*
 * Plays the update service for tests over a named pipe: each incoming call is recorded as a line
 * of text, then answered from a script or refused with the error scripted for that operation. The
 * constructor builds the pipe, the connector and the endpoint, publishes the service, then opens
 * the connection. TEtat is the state shared by the public object, the published service and the
 * pending callbacks. A connected client has its image activated, is told PretAServir, and enters
 * Clients once it has answered. Announcements go to the listed clients, questions to the first of
 * them.
 */
#include "tools/ServiceMiseAJourSimule.h"

#include <algorithm>

#include "framework/core/Guid.h"
#include "framework/core/ReponseDifferee.h"
#include "framework/core/Serialisation.h"
#include "framework/core/I_Attente.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/AppelAttendu.h"

namespace
{
// The frames the update service speaks, and the client-type code of its invokers.
constexpr std::int32_t VERSION_TRAME_SVCMAJ = 3;
constexpr std::uint32_t TYPE_CLIENT = 64;
constexpr std::int32_t FONCTIONS = 0x200;

std::string Texte(const TypeOctetsVersion& AOctets) { return VersionOctets(AOctets).EnChaine(); }

// On the older frames every call arrives with the default-cipher flag, so each method
// declares it (the older descriptions keep only the methods' flags).
TRef<IInfoServiceInvocable> SousChiffrementParDefaut(PTypeInfo AInterface)
{
  TRef<IInfoServiceInvocable> d = DescriptionService(AInterface);
  for (std::int32_t i = 0; i < d->NombreMethodes(); ++i) d->GetMethode(i)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  return d;
}
}  // namespace

// Has to be owned by a shared_ptr, since weak_from_this depends on it. The activation, PretAServir
// and timer callbacks hold weak references, so one that runs after the state is gone finds nothing
// to lock and returns.
struct TServiceMiseAJourSimule::TEtat : std::enable_shared_from_this<TServiceMiseAJourSimule::TEtat>
{
  TScript Script;
  bool AvecMajeure = false;
  std::vector<std::string> Demandes;
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Point;
  TRef<IInterface> Services;
  // Image is the identity of the client: Traiter compares it with the connected images to tell who
  // is new and who left.
  struct TClient
  {
    TRef<IInterlocuteur> Image;
    TRef<INotifClientSvcMaj> Notif;
    TRef<IServiceClientSvcMaj> Service;
  };
  std::vector<TClient> Clients;
  // The images whose services are being loaded, or told PretAServir.
  std::vector<TRef<IInterlocuteur>> EnActivation;
  // The loop the channel's completions are posted on.
  TRef<IAttente> Attente;
  // Stays null when no main loop exists at construction. Nothing then calls Traiter by itself, and
  // ServiceTelechargementAccessible ignores its delay.
  IBoucleEvenements* Boucle = nullptr;
  std::uint64_t Minuterie = 0;

  // Takes the clients that connected (their services, then PretAServir) and forgets those
  // that left.
  void Traiter();
  void Prendre(const TRef<IInterlocuteur>& AImage);

  // Throws the result scripted under exactly this operation name, and does nothing when there is
  // none. The entry is not consumed: the operation keeps failing until the test removes it from
  // Script.Erreurs.
  void Lever(const std::string& AOperation)
  {
    const auto it = Script.Erreurs.find(AOperation);
    if (it != Script.Erreurs.end()) throw EResultat(it->second);
  }
};

namespace
{
class TServicesSvcMajSimule : public TServiceInvocable,
                              public virtual IServiceSvcMaj,
                              public virtual IServiceSvcMajMajeure,
                              public KV_REPONSE_DIFFEREE(IServiceSvcMaj, ServiceTelechargementAccessible)
{
public:
  KV_INTERFACES(IServiceSvcMaj, IServiceSvcMajMajeure)
  using Heritee = TServiceInvocable;
  // AEtat is kept as a plain pointer, so the state must outlive the service; the destructor of
  // TServiceMiseAJourSimule drops its reference to the service before FEtat goes.
  TServicesSvcMajSimule(TListeProxiesServicesInvocables* AListe, TServiceMiseAJourSimule::TEtat* AEtat)
      : TServiceInvocable(AListe), FEtat(AEtat)
  {
  }
  void DefinirProxies() override
  {
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(SousChiffrementParDefaut(TypeInfo<IServiceSvcMaj>()).get()).get());
    // The class implements both interfaces in either case; what clients are offered depends on the
    // proxies registered here. AvecMajeure is therefore set before the service is created.
    if (FEtat->AvecMajeure)
      RecenserProxy(
          NouveauRef<TProxyGeneriqueServiceInvocable>(SousChiffrementParDefaut(TypeInfo<IServiceSvcMajMajeure>()).get()).get());
  }

  void ChangerOptionsMaj(std::uint32_t AIdProcessus, const TypeOptionsSvcMaj& AOptionsMaj, std::int32_t AHeureMaj) override
  {
    // The first octet of the options is the one written down; a difference in later octets does
    // not show in Demandes.
    Noter("ChangerOptionsMaj " + std::to_string(AIdProcessus) + " " + std::to_string(AOptionsMaj.Octets()[0]) + " " +
          std::to_string(AHeureMaj));
  }
  std::int32_t ChercherDerniereVersion(std::uint32_t AIdProcessus, bool AForcer, TypeOctetsVersion& AVersion) override
  {
    // Goes through the Ex form, so the request is recorded as ChercherDerniereVersionEx, and a
    // scripted error must bear that name to be raised for this operation too.
    ChercherDerniereVersionEx(AIdProcessus, AForcer, AVersion);
    return 0;
  }
  bool VersionDisponible(std::uint32_t, const TypeOctetsVersion& AVersion) override
  {
    Noter("VersionDisponible " + Texte(AVersion));
    return FEtat->Script.Disponibles.count(VersionOctets(AVersion).Numeros) != 0;
  }
  void TelechargerVersion(std::uint32_t, const TypeOctetsVersion& AVersion) override
  {
    Noter("TelechargerVersion " + Texte(AVersion));
  }
  std::int32_t NombreAutresClientsDeMemeExecutable(std::uint32_t) override
  {
    Noter("NombreAutresClientsDeMemeExecutable");
    return FEtat->Script.AutresClients;
  }
  void InstallerVersion(std::uint32_t, const TypeOctetsVersion& AVersion) override
  {
    Noter("InstallerVersion " + Texte(AVersion));
  }
  void ValiderParametresWinhttp() override { Noter("ValiderParametresWinhttp"); }
  // Answers through R instead of a return value, so the answer may leave after this method has
  // returned. A scripted error is still thrown at once by Noter, before any delay.
  void ServiceTelechargementAccessible(TRepondeurAppel<bool> R) override
  {
    Noter("ServiceTelechargementAccessible");
    // Read now and captured by value: changing the script during the delay does not change the
    // answer to this call.
    const bool accessible = FEtat->Script.TelechargementAccessible;
    // With a delay of 0 or less, or no loop to carry a timer, the answer is given before
    // returning. With 500 and a loop, the method returns immediately and the timer answers.
    if (FEtat->Script.RetardAccesInternetMs <= 0 || !FEtat->Boucle) return R.Repondre(accessible);
    FEtat->Boucle->ProgrammerMinuterie(FEtat->Script.RetardAccesInternetMs, [R, accessible] { R.Repondre(accessible); });
  }
  bool DroitDEcrireDans(const std::string& ACheminUnc) override
  {
    Noter("DroitDEcrireDans " + ACheminUnc);
    return FEtat->Script.DroitDEcrire;
  }
  std::string GetJournal(std::span<const std::string>, std::int32_t AIndiceJournal) override
  {
    // The names received are not recorded, and the same journal is returned whatever the index.
    Noter("GetJournal " + std::to_string(AIndiceJournal));
    return FEtat->Script.Journal;
  }
  bool InstallerVersionAEchoue(std::uint32_t, const TypeOctetsVersion& AVersion, std::int32_t AIntervalle) override
  {
    Noter("InstallerVersionAEchoue " + Texte(AVersion) + " " + std::to_string(AIntervalle));
    return FEtat->Script.InstallationsEchouees.count(VersionOctets(AVersion).Numeros) != 0;
  }
  void ChercherDerniereVersionEx(std::uint32_t, bool AForcer, TypeOctetsVersion& AVersion) override
  {
    Noter(std::string("ChercherDerniereVersionEx ") + (AForcer ? "forcée" : "connue"));
    // AVersion is written after Noter, so a scripted error leaves it untouched.
    AVersion = OctetsVersion(FEtat->Script.Derniere);
  }

  std::string LaVersionEstInstallee(const std::vector<std::string>& AIDsProduit, const std::string& AMeilleurIDProduit,
                                    const std::string& AIDComposante, const std::string& AIDPaysDistribution,
                                    const TypeVersion& AVersion) override
  {
    std::string ids;
    // Joins the identifiers with commas, "a" and "b" giving "a,b", which keeps them one word in
    // the recorded line. An empty list leaves two spaces in a row there.
    for (const std::string& i : AIDsProduit) ids += (ids.empty() ? "" : ",") + i;
    Noter("LaVersionEstInstallee " + ids + " " + AMeilleurIDProduit + " " + AIDComposante + " " + AIDPaysDistribution +
          " " + AVersion.EnChaine());
    return FEtat->Script.DossierVersionInstallee;
  }
  std::string InstallerVersionMajeure(std::uint32_t, const std::string& AMeilleurIDProduit, const std::string& ANomCommercial,
                                      const TypeVersion& AVersion) override
  {
    Noter("InstallerVersionMajeure " + AMeilleurIDProduit + " " + ANomCommercial + " " + AVersion.EnChaine());
    return {};
  }

private:
  // Written down first, then the scripted error if any: a refused request is still seen.
  void Noter(const std::string& ADemande)
  {
    FEtat->Demandes.push_back(ADemande);
    FEtat->Lever(ADemande.substr(0, ADemande.find(' ')));
  }
  TServiceMiseAJourSimule::TEtat* FEtat;
};
}  // namespace

void TServiceMiseAJourSimule::TEtat::Traiter()
{
  const TypeInterlocuteurs connectes = Point->GetInterlocuteursConnectes();
  // Departures are handled before the RetenirPret test, so clients that left are forgotten even
  // while new ones are held back.
  std::erase_if(Clients, [&](const TClient& C) {
    return std::none_of(connectes.begin(), connectes.end(), [&](const TRef<IInterlocuteur>& I) { return I == C.Image; });
  });
  if (Script.RetenirPret) return;
  for (const TRef<IInterlocuteur>& i : connectes)
  {
    if (std::any_of(Clients.begin(), Clients.end(), [&](const TClient& C) { return C.Image == i; })) continue;
    // An image whose activation or PretAServir answer is pending is skipped; otherwise a further
    // turn would start the same sequence again and could list the client twice.
    if (std::find(EnActivation.begin(), EnActivation.end(), i) != EnActivation.end()) continue;
    // Listed before the call because the completion removes the entry: were it to run first, the
    // entry would stay and the image would be skipped from then on.
    EnActivation.push_back(i);
    i->ActiverSansAttendre(nullptr, [etat = weak_from_this(), i](std::exception_ptr AErreur) {
      auto e = etat.lock();
      if (!e) return;
      if (AErreur)
      {
        // Its declaration still on the way, or its channel closed meanwhile: taken at a later
        // turn if it is still connected, forgotten otherwise.
        std::erase(e->EnActivation, i);
        return;
      }
      e->Prendre(i);
    });
  }
}

void TServiceMiseAJourSimule::TEtat::Prendre(const TRef<IInterlocuteur>& AImage)
{
  TClient c{AImage, AImage->GetListeProxies().TryService<INotifClientSvcMaj>(),
            AImage->GetListeProxies().TryService<IServiceClientSvcMaj>()};
  // Both services are required, as announcements use Notif and questions use Service. Removing the
  // image from EnActivation lets a later Traiter try it again.
  if (!c.Notif || !c.Service)
  {
    std::erase(EnActivation, AImage);
    return;
  }
  // Ready once the client answered it.
  AppelSansAttente(c.Notif, &INotifClientSvcMaj::PretAServir).Puis([etat = weak_from_this(), c](TReponseAppel<void>& R) {
    auto e = etat.lock();
    if (!e) return;
    // Removed whether the call succeeded or not. After a failure the image is in neither list, so
    // a later Traiter starts over with it if it is still connected.
    std::erase(e->EnActivation, c.Image);
    if (R.Reussi()) e->Clients.push_back(c);
    else JournaliserEchecAppel(R.Erreur(), "TServiceMiseAJourSimule.PretAServir");
  });
}

TServiceMiseAJourSimule::TServiceMiseAJourSimule(IAttente* AAttente, bool AAvecMajeure, const std::string& ATube)
    : FEtat(std::make_shared<TEtat>())
{
  FEtat->AvecMajeure = AAvecMajeure;
  FEtat->Attente = AAttente;
  // The last argument is a security descriptor in SDDL that grants generic all access to Everyone,
  // so that clients running under other accounts can open the pipe.
  auto tube = NouveauRef<TPointDAttacheServeurTubesNommes>(ATube, 0x40080003u, PIPE_TYPE_MESSAGE, 255u, 65536u,
                                                           65536u, 50u, "D:(A;;GA;;;WD)");
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT, AAttente, nullptr);
  FEtat->Connecteur = NouveauRef<TConnecteurServiceCommunication>(tube.get(), AAttente, fabrique.get(), VERSION_TRAME_SVCMAJ);
  // Without isolation: the stand-in reaches back each client through its image. The
  // service's descriptions are of the older form, as its frames.
  FEtat->Point = NouveauRef<TInterlocuteurServiceCommunication>(FONCTIONS, FEtat->Connecteur.get(), nullptr, false, TGUID{},
                                                                TFSSerialisationGeneriqueV1::Classe());
  // Published before Connecter(true), so that the first client to connect already finds the
  // service in the endpoint's list.
  FEtat->Services = CreerServiceInvocable<TServicesSvcMajSimule>(&FEtat->Point->GetListeProxies(), FEtat.get());
  FEtat->Point->Connecter(true);
  // Clients are taken on the loop's later turns: inside their connection event their
  // routes are not set yet.
  FEtat->Boucle = BouclePrincipale();
  if (FEtat->Boucle)
    FEtat->Minuterie = FEtat->Boucle->ProgrammerMinuterie(20, [etat = std::weak_ptr<TEtat>(FEtat)] {
      if (auto e = etat.lock()) e->Traiter();
    });
}

TServiceMiseAJourSimule::~TServiceMiseAJourSimule()
{
  // The timer goes first so that no turn takes clients during the teardown. The references to the
  // clients and the service are then released, and the endpoint stops routing before it
  // disconnects.
  if (FEtat->Boucle) FEtat->Boucle->AnnulerMinuterie(FEtat->Minuterie);
  FEtat->Clients.clear();
  FEtat->Point->GetListeProxies().Vider();
  FEtat->Services = nullptr;
  FEtat->Point->SetRoutable(false);
  FEtat->Point->Connecter(false);
}

// A live reference: the service reads the script at each call, so a change applies from the next
// request on.
TServiceMiseAJourSimule::TScript& TServiceMiseAJourSimule::Script() { return FEtat->Script; }
const std::vector<std::string>& TServiceMiseAJourSimule::Demandes() const { return FEtat->Demandes; }
std::size_t TServiceMiseAJourSimule::NombreClientsPrets() const { return FEtat->Clients.size(); }

void TServiceMiseAJourSimule::Traiter() { FEtat->Traiter(); }

// With no client ready the loop has nothing to do and no error is raised, unlike the questions
// below, which throw.
void TServiceMiseAJourSimule::AnnoncerNouvelleVersion(const TypeVersion& AVersion)
{
  for (const TEtat::TClient& c : FEtat->Clients)
    essai::AppelAttendu(FEtat->Attente.get(), c.Notif, &INotifClientSvcMaj::NouvelleVersionDisponible, OctetsVersion(AVersion));
}

void TServiceMiseAJourSimule::AnnoncerProgression(std::int32_t ATelecharge, std::int32_t ATailleTotale)
{
  for (const TEtat::TClient& c : FEtat->Clients)
    essai::AppelAttendu(FEtat->Attente.get(), c.Notif, &INotifClientSvcMaj::ProgressionTelechargement, ATelecharge, ATailleTotale);
}

namespace
{
// Called before front(), which is undefined on an empty vector. A test that asks too early thus
// gets a clear exception.
[[noreturn]] void AucunClient() { throw Exception(std::string("Aucun client prêt du service de mise à jour simulé")); }
}  // namespace

TypeInfoMajSvcMaj TServiceMiseAJourSimule::InfoMaj()
{
  if (FEtat->Clients.empty()) AucunClient();
  return essai::AppelAttendu(FEtat->Attente.get(), FEtat->Clients.front().Service, &IServiceClientSvcMaj::GetInfoMaj);
}

bool TServiceMiseAJourSimule::ArretPossible(std::string& ARaisonRefus)
{
  if (FEtat->Clients.empty()) AucunClient();
  return essai::AppelAttendu(FEtat->Attente.get(), FEtat->Clients.front().Service, &IServiceClientSvcMaj::ArretPossiblePourMaj,
                             ARaisonRefus);
}

bool TServiceMiseAJourSimule::Arreter()
{
  if (FEtat->Clients.empty()) AucunClient();
  // Filled by the call as an output argument; false is the value returned if the call leaves it
  // unchanged.
  bool relancer = false;
  essai::AppelAttendu(FEtat->Attente.get(), FEtat->Clients.front().Service, &IServiceClientSvcMaj::ArretPourMaj, relancer);
  return relancer;
}

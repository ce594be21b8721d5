/*
 * Shows and drives the update configuration of an administered server, asking that server's relay
 * instead of a local update service. The frame plays two parts: it is the screen, and it is also
 * the low-level client that the graphic client it owns calls back. Relay questions go through the
 * server state's Appeler, with a continuation that mostly runs only while the screen exists; a few
 * answers are local or direct. The first continuations fill cached copies of the parameters,
 * connection and best version before the screen is initialised. A search then runs as a chain of
 * continuations: find, record, offer, download if needed, count the other processes, install.
 */
#include "console/servers/FrameConfigMajAS.h"

#include <QPointer>

#include <exception>
#include <memory>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Format.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/updates/ClientSvcMaj.h"

using TServiceConfigMaj = IServiceASConfigMaj;

// AEntite may arrive null or lack the update service; both are refused before anything is
// subscribed, so later code can rely on a server that offers it.
TFrameConfigMajAS::TFrameConfigMajAS(QWidget* AOwner, TGestionServeurAdministre* AEntite)
    : TFrameConfigMaj(AOwner), FEntite(AEntite)
{
  SetName("FrameConfigMajAS");
  if (!FEntite || !FEntite->Etat().ServiceOffert(TServiceConfigMaj::IID)) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  FService = FEntite->GetService<IServiceASConfigMaj>();
  FEntite->AbonnerActualisable(this, true);
  // Tells the destructor that there is a subscription to undo.
  FAbonne = true;
  SetAlign(alClient);
  new TOccupationEcran(this, &FEntite->Etat(), {TypeSujetServeur::MiseAJour});
  // The screen's graphic client drives this frame as its low-level client.
  FClientGraphique = TRef<IClientSvcMaj>(NouveauRef<TClientSvcMajGraphique>(this).get());
  // Last, because the final continuation started here hands FClientGraphique to Initialiser.
  Preparer();
}

TFrameConfigMajAS::~TFrameConfigMajAS()
{
  // The flag given here matches the one used to subscribe; keep the two calls in step.
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, true);
  // The graphic client holds this frame as its low-level client: it goes first.
  LibererClient();
  FClientGraphique = nullptr;
}

// Gives the direct service reference, fetched again when the held one is empty. FEntite must be
// set in that case. Only the methods that have to return their answer at once use it; the others
// go through Appeler.
IServiceASConfigMaj& TFrameConfigMajAS::Service()
{
  if (!FService) FService = FEntite->GetService<IServiceASConfigMaj>();
  return *FService;
}

// Refreshes the three cached copies only; nothing is redrawn here. The values passed to
// GetInformations are placeholders for its output parameters, and Valeur<0> to Valeur<2> read them
// back in declaration order.
void TFrameConfigMajAS::Actualiser()
{
  if (!FEntite) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  if (!FEntite->Etat().ServiceOffert(TServiceConfigMaj::IID)) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  // A failure reaches the loop's handling, as it reached the refresh's caller.
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetInformations, TypeParamClientSvcMaj{}, false, TypeVersion{})
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeParamClientSvcMaj, bool, TypeVersion>& R) {
        FParam = R.Valeur<0>();
        FConnecte = R.Valeur<1>();
        FMeilleureVersion = R.Valeur<2>();
      }));
}

void TFrameConfigMajAS::Preparer()
{
  TEtatServeurAdministre& etat = FEntite->Etat();
  // In this order; the screen shows once the last is there, whatever came of the others. A
  // relay that cannot reach its update service fails the wait for it and the question on the
  // internet: the screen then says the service is out of reach, its buttons disabled, with
  // no error box. A failed reading of the parameters reaches the loop's handling, once the
  // screen is shown in that same state.
  auto echec = std::make_shared<std::exception_ptr>();
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetInformations, TypeParamClientSvcMaj{}, false, TypeVersion{})
      .Puis(PourEcran(this, [this, echec](TReponseAppel<void, TypeParamClientSvcMaj, bool, TypeVersion>& R) {
        // The failure is kept rather than thrown, so that the last continuation can still show the
        // screen. FParam and FMeilleureVersion keep their earlier values.
        if (!R.Reussi())
        {
          *echec = R.Erreur();
          FConnecte = false;
          return;
        }
        FParam = R.Valeur<0>();
        FConnecte = R.Valeur<1>();
        FMeilleureVersion = R.Valeur<2>();
      }));
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::AttendreConnexionServiceMaj)
      .Puis(PourEcran(this, [this](TReponseAppel<void>& R) {
        // This answer can only lower FConnecte. When GetInformations failed and this wait
        // succeeds, the screen still shows as not connected.
        if (!R.Reussi()) FConnecte = false;
      }));
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ServiceTelechargementAccessible)
      .Puis(PourEcran(this, [this, echec](TReponseAppel<bool>& R) {
        // A failed call counts as "not accessible"; the result is read only after a success.
        FServiceTelechargementAccessible = R.Reussi() && R.Resultat();
        Initialiser(FClientGraphique.get());
        // Thrown after Initialiser, since a throw leaves the continuation at once and the screen
        // would otherwise never be set up.
        if (*echec) std::rethrow_exception(*echec);
      }));
}

// Describes the administered server's application, not the console's, so the search compares
// versions with the program that will be updated. Null without an entity; callers test for it.
TRef<IInformationApplication> TFrameConfigMajAS::GetInformationApplication()
{
  return FEntite ? TRef<IInformationApplication>(FEntite->InformationApplicationServeur()) : nullptr;
}

// FParam still holds the old parameters when this returns and changes only in the continuation, so
// reading it straight after the call does not show the new setting.
void TFrameConfigMajAS::SetParam(const TypeParamClientSvcMaj& AParam)
{
  // The copy follows once the relay took it; a failure reaches the loop's handling.
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetParam, AParam)
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeParamClientSvcMaj>& R) { FParam = R.Valeur<0>(); }));
}

// Same pattern as SetParam: the cached version follows the relay's answer, not the request.
void TFrameConfigMajAS::SetMeilleureVersion(const TypeVersion& AVersion)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetMeilleureVersion, AVersion)
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeVersion>& R) { FMeilleureVersion = R.Valeur<0>(); }));
}

// The screen's own roads go through RechercherMiseAJour; these serve the graphic client,
// each answering once the relay did (nothing while the screen is gone).
void TFrameConfigMajAS::ChercherDerniereVersion(bool AForcerInterrogation, TFinSvcMaj<TypeVersion> AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ChercherDerniereVersionEx, AForcerInterrogation,
                                  TypeVersion{})
      .Puis(PourEcran(this, [fin = std::move(AFin)](TReponseAppel<void, bool, TypeVersion>& R) {
        // On failure AFin gets an empty version with the error. On success the version is
        // Valeur<1>, because Valeur<0> is the call's first parameter, the force flag.
        if (!R.Reussi()) return fin(TypeVersion{}, R.Erreur());
        fin(R.Valeur<1>(), nullptr);
      }));
}

namespace
{
// The relay's answer to AFin: its result, or its failure.
template <class T>
auto RendreResultat(TFinSvcMaj<T> AFin)
{
  // The generic parameter lets one helper serve replies with different parameter lists. On failure
  // the value is just T{}: for the process count that is 0, which would read as "no other
  // process", so AFin must look at the error before the value.
  return [fin = std::move(AFin)](auto& R) {
    if (!R.Reussi()) return fin(T{}, R.Erreur());
    fin(R.Resultat(), nullptr);
  };
}
auto RendreFin(TFinSvcMajSimple AFin)
{
  // No branch is needed: the error is the whole answer, whether the call succeeded or not.
  return [fin = std::move(AFin)](auto& R) { fin(R.Erreur()); };
}
}  // namespace

void TFrameConfigMajAS::VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::VersionDisponible, AVersion)
      .Puis(PourEcran(this, RendreResultat(std::move(AFin))));
}

void TFrameConfigMajAS::TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::TelechargerVersion, AVersion)
      .Puis(PourEcran(this, RendreFin(std::move(AFin))));
}

void TFrameConfigMajAS::NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::NombreAutresClientsDeMemeExecutable)
      .Puis(PourEcran(this, RendreResultat(std::move(AFin))));
}

void TFrameConfigMajAS::InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::InstallerVersion, AVersion)
      .Puis(PourEcran(this, RendreFin(std::move(AFin))));
}

void TFrameConfigMajAS::DroitDEcrireDans(const std::string& ACheminUnc, TFinSvcMaj<bool> AFin)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::DroitDEcrireDans, ACheminUnc)
      .Puis(PourEcran(this, RendreResultat(std::move(AFin))));
}

// The continuation captures the shared vector only to keep it alive: the span given to the call
// points into it, and ACategories belongs to the caller.
void TFrameConfigMajAS::GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal, TFinSvcMaj<std::string> AFin)
{
  // The categories stay with the call while its span reads them.
  auto categories = std::make_shared<const std::vector<std::string>>(ACategories);
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetJournal,
                                  std::span<const std::string>(categories->data(), categories->size()), AIndiceJournal)
      .Puis(PourEcran(this, [categories, rendre = RendreResultat(std::move(AFin))](auto& R) { rendre(R); }));
}

// Answered here with false and no error, without asking the relay. The version and code are
// ignored. The completion is posted, as in the two methods below, so AFin is not called from
// inside this method.
void TFrameConfigMajAS::InstallerVersionAEchoue(const TypeVersion&, std::int32_t, TFinSvcMaj<bool> AFin)
{
  PosterCompletionAppel([fin = std::move(AFin)] { fin(false, nullptr); });
}

// The empty text comes with a null error, so the caller sees a success.
void TFrameConfigMajAS::LaVersionEstInstallee(const TypeVersion&, TFinSvcMaj<std::string> AFin)
{
  PosterCompletionAppel([fin = std::move(AFin)] { fin(std::string(), nullptr); });
}

void TFrameConfigMajAS::InstallerVersionMajeure(const TypeVersion&, TFinSvcMaj<std::string> AFin)
{
  PosterCompletionAppel([fin = std::move(AFin)] { fin(std::string(), nullptr); });
}

// Returns its answer directly, so it calls the service itself instead of using a continuation. The
// search asks the same question through Appeler, in ProposerVersion.
bool TFrameConfigMajAS::ArretPossible(std::string& ARaisonRefus) { return Service().ArretPossiblePourDemandeMaj(ARaisonRefus); }

bool TFrameConfigMajAS::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                                      TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                                      TypeNatureDelaiAvantMaj& ANatureDelai)
{
  return Service().MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

// Refuses on purpose: returning the document would mean waiting for the relay's text. Journal
// readers go through LireDocumentJournal, which delivers it to a continuation.
TRef<IDOMDocument> TFrameConfigMajAS::GetDocumentJournal(const std::vector<std::string>&, std::int32_t)
{
  throw Exception(ClientSvcMaj_RS_JournalSansAttendre);
}

// The relay sends the journal as text; SuiteTexteVersDocument makes the continuation that turns it
// into the document expected by ASuite.
void TFrameConfigMajAS::LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                           TSuiteDocumentJournal ASuite)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetJournal,
                         std::span<const std::string>(ACategories.data(), ACategories.size()), AIndiceJournal)
      .Puis(SuiteTexteVersDocument(std::move(ASuite)));
}

// --- the search for updates, without waiting ----------------------------------------------
// The steps of the graphic client's search (the relay's latest version asked anew, its
// offer, the download, the other processes, the install), each call's completion leading to
// the next, with the same prompts in between.

void TFrameConfigMajAS::Echouer(const std::exception_ptr& AErreur)
{
  // The screen first, the box last: its loop may free this screen, its client with it (the
  // client holds this screen: it must not outlive it).
  AfficherMeilleureVersion();
  auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
  try
  {
    // Rethrown only to sort it by type: EAbort ends the search silently, other standard exceptions
    // get a box.
    std::rethrow_exception(AErreur);
  }
  catch (const EAbort&)
  {
  }
  catch (const std::exception& e)
  {
    if (client) client->SignalerEchec(e);
  }
}

// Starts the chain. Unless the screen goes away, each step ends in one of three ways: the next
// call, Echouer, or AfficherMeilleureVersion. A new step must keep to this, or the search would
// stop without updating the screen.
void TFrameConfigMajAS::RechercherMiseAJour()
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ChercherDerniereVersionEx, true, TypeVersion{})
      .Puis(PourEcran(this, [this](TReponseAppel<void, bool, TypeVersion>& R) {
        if (!R.Reussi())
        {
          Echouer(R.Erreur());
          return;
        }
        // Copied because the inner continuation runs later, when this reply can no longer be
        // relied on.
        const TypeVersion trouvee = R.Valeur<1>();
        FEntite->Etat()
            .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetMeilleureVersion, trouvee)
            .Puis(PourEcran(this, [this, trouvee](TReponseAppel<void, TypeVersion>& S) {
              if (!S.Reussi())
              {
                Echouer(S.Erreur());
                return;
              }
              FMeilleureVersion = trouvee;
              TRef<IInformationApplication> info = GetInformationApplication();
              // Strictly newer: a server at 4.2 for which 4.2 is found goes to the "already the
              // latest" message, while 4.3 leads to the offer.
              if (info && trouvee > info->Version())
              {
                ProposerVersion(trouvee);
                return;
              }
              AfficherMeilleureVersion();
              // The box last, as above.
              if (auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get()))
                client->Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
            }));
      }));
}

// Asks two things before the user is questioned: whether the version is already available, and
// whether the server accepts being stopped. A refusal therefore shows before any confirmation.
void TFrameConfigMajAS::ProposerVersion(const TypeVersion& AVersion)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::VersionDisponible, AVersion)
      .Puis(PourEcran(this, [this, AVersion](TReponseAppel<bool, TypeVersion>& D) {
        if (!D.Reussi())
        {
          Echouer(D.Erreur());
          return;
        }
        // Chooses the wording of the question, then tells Installer whether to skip the download.
        const bool disponible = D.Resultat();
        FEntite->Etat()
            .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ArretPossiblePourDemandeMaj, std::string())
            .Puis(PourEcran(this, [this, AVersion, disponible](TReponseAppel<bool, std::string>& A) {
              if (!A.Reussi())
              {
                Echouer(A.Erreur());
                return;
              }
              // A refusal is a successful call that answers false, with its reason in the output
              // string. It is turned into an exception so that it takes the same road as a
              // failure.
              if (!A.Resultat())
              {
                Echouer(ExceptionDe(Exception(A.Valeur<0>())));
                return;
              }
              auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
              const QPointer<QObject> ecran(this);
              // Without a graphic client nobody can be asked, which counts as a no.
              const bool oui = client && client->Confirmer(LoadResString(disponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                                                                    : ClientSvcMajGraphique_RS_TelechargerEtInstaller));
              // The question's loop may have freed this screen.
              if (!ecran) return;
              if (oui)
              {
                Installer(AVersion, disponible);
                return;
              }
              AfficherMeilleureVersion();
            }));
      }));
}

// The steps are written last to first, since each lambda needs the one that follows it. With
// ADisponible true the run is count, then install; with false it is download, count, install. The
// lambdas are captured by copy because this method has returned long before the replies arrive.
void TFrameConfigMajAS::Installer(const TypeVersion& AVersion, bool ADisponible)
{
  TEtatServeurAdministre& etat = FEntite->Etat();
  auto installer = [this, AVersion] {
    FEntite->Etat()
        .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::InstallerVersion, AVersion)
        .Puis(PourEcran(this, [this](TReponseAppel<void, TypeVersion>& I) {
          if (!I.Reussi())
          {
            Echouer(I.Erreur());
            return;
          }
          AfficherMeilleureVersion();
        }));
  };
  auto autres = [this, installer] {
    FEntite->Etat()
        .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::NombreAutresClientsDeMemeExecutable)
        .Puis(PourEcran(this, [this, installer](TReponseAppel<std::int32_t>& N) {
          if (!N.Reussi())
          {
            Echouer(N.Erreur());
            return;
          }
          auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
          TRef<IInformationApplication> info = GetInformationApplication();
          const QPointer<QObject> ecran(this);
          // With 0 other processes the install goes on without a question. With 2, the user must
          // confirm, and a missing client again means no.
          const bool poursuivre = N.Resultat() == 0 ||
                                  (client && client->Confirmer(Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S),
                                                                      {info ? info->NomApplication() : std::string()})));
          // Confirmer may have run a loop that freed the screen, so this test precedes any further
          // use of this.
          if (!ecran) return;
          if (!poursuivre)
          {
            AfficherMeilleureVersion();
            return;
          }
          installer();
        }));
  };
  if (ADisponible)
  {
    autres();
    return;
  }
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::TelechargerVersion, AVersion)
      .Puis(PourEcran(this, [this, autres](TReponseAppel<void, TypeVersion>& T) {
        if (!T.Reussi())
        {
          Echouer(T.Erreur());
          return;
        }
        autres();
      }));
}

// ---------------------------------------------------------------------------
TKVSkinFrame* TInstanciateurConfigMajAS::Instancier(QWidget* AOwner)
{
  // An entity of another type becomes null in the cast, and the constructor then throws instead of
  // building a screen without a server.
  return new TFrameConfigMajAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()));
}

KV_CLASSE_IMPL(TFrameConfigMajAS)
KV_CLASSE_IMPL(TInstanciateurConfigMajAS)

/*
 * Runs a peer's channels on an event loop and passes their reports to subscribers. DemarrerThread
 * builds the reactor and channels; reports go through the broadcaster to the subscriber list, and
 * Finir drops the channels before announcing the stop. FCanaux is the whole running state: while
 * it is null the service is inactive, and sends, closings and authentications do nothing. SetActif
 * makes starting and stopping synchronous by subscribing a condition and waiting on it. The
 * connector holds one such service per attachment point and replaces it when that point changes.
 */
#include "framework/peers/ServiceCommunication.h"

#include <climits>
#include <deque>
#include <functional>
#include <utility>

#include "framework/core/AttenteSurBoucle.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/transport/CanauxSurReacteur.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/ReacteurTcp.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TServiceCommunication)
KV_CLASSE_IMPL(TConditionAttenteActivationServiceCommunication)
KV_CLASSE_IMPL(TConnecteurServiceCommunication)

namespace
{
// Hands each report of the channels to every subscriber of the service.
class TDiffuseurServiceCommunication : public TObjetInterfacable, public virtual IAbonneSequenceurCommunication
{
  // Has no report for the stop: Finir calls TraiterArret on the subscribers itself, once the
  // channels have ended.
  KV_CLASSE(TDiffuseurServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication)
  explicit TDiffuseurServiceCommunication(TAbonnesServiceCommunication& AAbonnes) : TObjetInterfacable(true), FAbonnes(AAbonnes) {}
  void TraiterFinInitialisation() override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterFinInitialisation(); });
  }
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterOuvertureCanal(ACanal, ANomCanal); });
  }
  void TraiterFermetureCanal(TypeCanal ACanal) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterFermetureCanal(ACanal); });
  }
  // The subscribers share one buffer, passed by non-const reference: what one changes in it, the
  // next one sees.
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterReceptionDonnees(ACanal, ADonnees); });
  }
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterEnvoiDonnees(ACanal, AIdEchange); });
  }
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterDiffusionParametre(ACanal, AParametre); });
  }
  void TraiterTrace(const std::string& ATrace) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterTrace(ATrace); });
  }
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterErreur(ACanal, AErreur); });
  }

private:
  // A plain reference to the service's own list, so the channels that report through this object
  // must be gone before that list is destroyed.
  TAbonnesServiceCommunication& FAbonnes;
};
KV_CLASSE_IMPL(TDiffuseurServiceCommunication)

// Removes a subscriber when the operation ends, whatever happens.
struct TGardeAbonnement
{
  TAbonnesServiceCommunication& Abonnes;
  IAbonneServiceCommunication* Abonne;
  // Runs on exceptions too, such as the one LeverErreur raises at the end of a failed start.
  ~TGardeAbonnement() { Abonnes.Desabonner(Abonne); }
};
}  // namespace


// ---------------------------------------------------------------------------

TServiceCommunication::TServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                             bool AEncapsuler)
    : TObjetInterfacable(true), FPointDAttache(APointDAttache), FAttente(AAttente), FEncapsuler(AEncapsuler)
{
  // Made once and given to the channels of each start, so subscribers stay subscribed across a
  // stop and restart.
  FDiffuseur = NouveauRef<TDiffuseurServiceCommunication>(FAbonnes);
}

// The resets are explicit because members are destroyed in reverse order of declaration:
// FDiffuseur and FAbonnes would otherwise go while the channels still referred to them.
TServiceCommunication::~TServiceCommunication()
{
  // Before the subscribers' list and the broadcaster go: the channels close without
  // reports; then their reactor.
  FCanaux.reset();
  FReacteur.reset();
}

// Creates no thread here, whatever its name: the channels work on the loop. A second call while
// they exist does nothing.
void TServiceCommunication::DemarrerThread()
{
  if (FCanaux) return;
  // The loop that the wait turns is preferred to the main one, so the channels can progress while
  // SetActif waits.
  auto* surBoucle = dynamic_cast<IAttenteSurBoucle*>(FAttente.get());
  IBoucleEvenements* boucle = surBoucle ? surBoucle->BoucleAttente() : nullptr;
  if (!boucle) boucle = BouclePrincipale();
  // A reactor of the service's own: a subscriber of another service that waits for this
  // one's answer (a client's call to the update service) still gets it.
  if (!FReacteur && boucle) FReacteur = NouveauReacteurTcp(*boucle);
  // Thrown before FCanaux is set, so the service remains inactive.
  if (!FReacteur) throw Exception(ServiceCommunication_RS_SansBoucle);
  // The service owns its channels, whose end is reported at the end of a batch of its reactor.
  FCanaux = std::make_shared<TCanauxSurReacteur>(*FReacteur, FPointDAttache.get(), FDiffuseur.get(), FEncapsuler,
                                                 [this] { Finir(); });
  // Started only once FCanaux is assigned: a subscriber that hears a report during the start
  // already finds the service active and can send.
  FCanaux->Demarrer();
}

// Needs FCanaux to be set, as canaux is used without a test; SetActif checks it before calling.
void TServiceCommunication::Finir()
{
  // A subscriber may release the last outside reference when it hears the stop; this one keeps the
  // list alive until the loop over it ends.
  TRef<TServiceCommunication> garde(this);
  // Called by the channels themselves or after their stop: they live until this returns.
  std::shared_ptr<TCanauxSurReacteur> canaux = std::move(FCanaux);
  FCanaux.reset();
  canaux->AnnulerParamDeService(FDiffuseur.get());
  // After the reports before it, which the subscribers heard as they came.
  FAbonnes.PourChacun([](IAbonneServiceCommunication& A) { A.TraiterArret(); });
}

// Only passes the request on: unlike SetActif(false), it does not wait for the end.
void TServiceCommunication::DemanderArret(bool AForcerFermeture)
{
  if (FCanaux) FCanaux->DemanderArret(AForcerFermeture);
}

void TServiceCommunication::EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange)
{
  if (FCanaux) FCanaux->DemanderEnvoiDonnees(ACanal, ADonnees, AIdEchange);
}

void TServiceCommunication::DiffuserParametre(TypeCanal ACanal, IInterface* AParametre)
{
  if (FCanaux)
    FCanaux->DemanderDiffusionParametre(ACanal, AParametre);
  else
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterDiffusionParametre(ACanal, AParametre); });
}

void TServiceCommunication::FermerCanal(TypeCanal ACanal, const std::string& ARaison)
{
  if (FCanaux) FCanaux->DemanderFermetureCanal(ACanal, ARaison);
}

void TServiceCommunication::AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie)
{
  if (FCanaux) FCanaux->DemanderAuthentificationCanal(ACanal, AAuthentifie);
}

std::int32_t TServiceCommunication::NouvelIdentifiant()
{
  // Compared before adding, because overflowing a signed integer is undefined: 0 gives 1, 41 gives
  // 42, and 2147483647 gives 1.
  FIdentifiant = FIdentifiant == INT32_MAX ? 1 : FIdentifiant + 1;
  return FIdentifiant;
}

void TServiceCommunication::SetActif(bool AActif)
{
  // Active means that channels exist, not that they are initialised: after a direct
  // DemarrerThread, SetActif(true) returns here without waiting.
  if (AActif == GetActif()) return;
  // Declared first, so destroyed last: the service and its list outlive the guard that
  // unsubscribes the condition.
  TRef<TServiceCommunication> garde(this);
  auto condition = NouveauRef<TConditionAttenteActivationServiceCommunication>(AActif);
  // Subscribed before anything starts or stops, so a report made during DemarrerThread or Arreter
  // is not missed.
  FAbonnes.Abonner(condition.get());
  TGardeAbonnement retrait{FAbonnes, condition.get()};
  if (AActif)
  {
    DemarrerThread();
    FAttente->Attendre(condition.get(), 0);
    // Raises the errors collected before initialisation ended, even if it did end.
    condition->LeverErreur();
    return;
  }
  // At once: the loop may no longer turn (the program stopping). Only writes still under
  // way need it, for 3 s at most. The reports and the stop are heard before it returns.
  if (FCanaux && FCanaux->Arreter(false)) Finir();
  if (FCanaux)
  {
    // With a tick count of 10000 the deadline is 13000. A timeout recorded by the condition is not
    // raised on this path; it only leads to the forced stop.
    condition->DefinirDelai(3000);
    FAttente->Attendre(condition.get(), 3000);
    // Tested again because the channels may have ended during the wait, in which case their
    // callback has already run Finir.
    if (FCanaux && FCanaux->Arreter(true)) Finir();
  }
}

TRef<IServiceCommunication> CreerServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                                      bool AEncapsuler)
{
  return NouveauRef<TServiceCommunication>(APointDAttache, AAttente, AEncapsuler);
}

// ---------------------------------------------------------------------------

void TConditionAttenteActivationServiceCommunication::Collecter(const std::string& ATexte)
{
  // Several errors make one message, a line each: "A" then "B" gives "A\r\nB".
  if (!FTexteErreur.empty()) FTexteErreur += "\r\n";
  FTexteErreur += ATexte;
  // Kept apart from the text, so an error with an empty message still counts.
  FErreur = true;
}

void TConditionAttenteActivationServiceCommunication::TraiterFinInitialisation()
{
  if (FActivation) FFini = true;
}

void TConditionAttenteActivationServiceCommunication::TraiterErreur(TypeCanal, const std::string& AErreur)
{
  // Errors reported after initialisation are not part of the start and do not make it fail.
  if (FActivation && !FFini) Collecter(AErreur);
}

void TConditionAttenteActivationServiceCommunication::TraiterArret()
{
  if (FFini) return;
  // While starting, a stop before initialisation is a failure. The general text is used only when
  // no channel error has been collected to explain it.
  if (FActivation && !FErreur) Collecter(LoadResString(ServiceCommunication_RS_ArretInattendu));
  FFini = true;
}

bool TConditionAttenteActivationServiceCommunication::FinDAttente(bool AArretApplication, bool)
{
  // Tested first, so an operation already finished is not turned into a timeout or an
  // interruption.
  if (FFini) return true;
  // The application stopping abandons a start only; a stop goes on to the deadline test, since
  // channels still have to close then.
  if (AArretApplication && FActivation)
  {
    Collecter(LoadResString(I_Attente_RS_ArretApplication));
    FFini = true;
  }
  else if (FEcheance != INT64_MAX && TickCountActuel() > FEcheance)
  {
    Collecter(LoadResString(ServiceCommunication_RS_ArretTimeout));
    FFini = true;
  }
  return FFini;
}

void TConditionAttenteActivationServiceCommunication::DefinirDelai(std::int64_t ADelaiMs)
{
  // Rearms the condition, so an earlier end does not finish the new wait at once.
  FFini = false;
  FEcheance = ADelaiMs == 0 ? INT64_MAX : TickCountActuel() + ADelaiMs;
}

void TConditionAttenteActivationServiceCommunication::LeverErreur() const
{
  if (FErreur) throw Exception(FTexteErreur);
}

// ---------------------------------------------------------------------------

TConnecteurServiceCommunication::TConnecteurServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache,
                                                                 IAttente* AAttente,
                                                                 IFabriqueInvocateursInterlocuteurs* AFabrique,
                                                                 std::int32_t AVersionTrame)
    : TObjetInterfacable(true), FAttente(AAttente), FFabrique(AFabrique), FVersionTrame(AVersionTrame)
{
  // Goes through the setter so that the service is made and registered in one place; FService is
  // still null, so there is nothing to stop.
  SetPointDAttache(APointDAttache);
}

TConnecteurServiceCommunication::~TConnecteurServiceCommunication()
{
  try
  {
    SetPointDAttache(nullptr);
  }
  catch (...)
  {
    // Stopping the service may throw, and an exception leaving a destructor would end the program,
    // so it is logged instead.
    JournaliserExceptionCourante("TConnecteurServiceCommunication.Destroy");
  }
}

// The new service has its own subscriber list: subscribers of the old one are not carried over and
// must subscribe again.
void TConnecteurServiceCommunication::SetPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache)
{
  FPointDAttache = APointDAttache;
  if (FService)
  {
    // Taken out of FService before the stop, so a subscriber that hears it finds the connector
    // unconnected. The local reference keeps the old service until it is removed from the
    // application services.
    TRef<IServiceCommunication> ancien = std::move(FService);
    FService = nullptr;
    ancien->SetActif(false);
    TServicesApplication::Enlever(ancien.get());
  }
  if (APointDAttache)
  {
    FService = CreerServiceCommunication(APointDAttache, FAttente.get(), true);
    TServicesApplication::Ajouter(FService.get(), dsiIdle, psiIndifferent, false);
  }
}

void TConnecteurServiceCommunication::Connecter(bool AValeur)
{
  if (FService) FService->SetActif(AValeur);
}

// Without a service, subscribers go to a separate list that is not merged into a later service's,
// so the attachment point should be set first.
TAbonnesServiceCommunication& TConnecteurServiceCommunication::GetAbonnes()
{
  return FService ? FService->GetAbonnes() : FAbonnesSansService;
}

// Opens the channels without waiting; Connecter(true) also waits for initialisation and raises its
// errors.
void TConnecteurServiceCommunication::DemarrerThread()
{
  if (FService) FService->DemarrerThread();
}

void TConnecteurServiceCommunication::EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange)
{
  if (FService) FService->EnvoyerDonnees(ACanal, ADonnees, AIdEchange);
}

// Without a service the parameter is dropped, whereas a service that is merely stopped hands it to
// its subscribers at once.
void TConnecteurServiceCommunication::DiffuserParametre(TypeCanal ACanal, IInterface* AParametre)
{
  if (FService) FService->DiffuserParametre(ACanal, AParametre);
}

void TConnecteurServiceCommunication::FermerCanal(TypeCanal ACanal, const std::string& ARaison)
{
  if (FService) FService->FermerCanal(ACanal, ARaison);
}

void TConnecteurServiceCommunication::AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie)
{
  if (FService) FService->AuthentifierCanal(ACanal, AAuthentifie);
}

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
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TServiceCommunication)
KV_CLASSE_IMPL(TConditionAttenteActivationServiceCommunication)
KV_CLASSE_IMPL(TConnecteurServiceCommunication)

namespace
{
// Hands each report of the channels to every subscriber of the service.
class TDiffuseurServiceCommunication : public TObjetInterfacable, public virtual IAbonneSequenceurCommunication
{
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
  TAbonnesServiceCommunication& FAbonnes;
};
KV_CLASSE_IMPL(TDiffuseurServiceCommunication)

// Removes a subscriber when the operation ends, whatever happens.
struct TGardeAbonnement
{
  TAbonnesServiceCommunication& Abonnes;
  IAbonneServiceCommunication* Abonne;
  ~TGardeAbonnement() { Abonnes.Desabonner(Abonne); }
};
}  // namespace

// Holds the channels' reports for a task of the loop of their own: a subscriber may wait
// there for an answer (a nested loop), which the reactor's batch under way would never
// deliver, nor would it send what was asked meanwhile.
class TRapportsDifferes : public TObjetInterfacable, public virtual IAbonneSequenceurCommunication
{
  KV_CLASSE(TRapportsDifferes, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication)
  // ASignaler: the first report since the last hand-over is queued.
  explicit TRapportsDifferes(std::function<void()> ASignaler) : TObjetInterfacable(true), FSignaler(std::move(ASignaler)) {}
  void TraiterFinInitialisation() override
  {
    Ajouter([](IAbonneSequenceurCommunication& A) { A.TraiterFinInitialisation(); });
  }
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) override
  {
    Ajouter([ACanal, ANomCanal](IAbonneSequenceurCommunication& A) { A.TraiterOuvertureCanal(ACanal, ANomCanal); });
  }
  void TraiterFermetureCanal(TypeCanal ACanal) override
  {
    Ajouter([ACanal](IAbonneSequenceurCommunication& A) { A.TraiterFermetureCanal(ACanal); });
  }
  // Takes the bytes over and leaves the caller's array empty.
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override
  {
    Ajouter([ACanal, d = std::move(ADonnees)](IAbonneSequenceurCommunication& A) mutable { A.TraiterReceptionDonnees(ACanal, d); });
    ADonnees.clear();
  }
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override
  {
    Ajouter([ACanal, AIdEchange](IAbonneSequenceurCommunication& A) { A.TraiterEnvoiDonnees(ACanal, AIdEchange); });
  }
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    Ajouter([ACanal, p = TRef<IInterface>(AParametre)](IAbonneSequenceurCommunication& A) {
      A.TraiterDiffusionParametre(ACanal, p.get());
    });
  }
  void TraiterTrace(const std::string& ATrace) override
  {
    Ajouter([ATrace](IAbonneSequenceurCommunication& A) { A.TraiterTrace(ATrace); });
  }
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    Ajouter([ACanal, AErreur](IAbonneSequenceurCommunication& A) { A.TraiterErreur(ACanal, AErreur); });
  }

  // In the order they came; a subscriber's nested wait goes on with the next ones.
  void Distribuer(IAbonneSequenceurCommunication& AAbonne)
  {
    FSignale = false;
    while (!FFile.empty())
    {
      std::function<void(IAbonneSequenceurCommunication&)> r = std::move(FFile.front());
      FFile.pop_front();
      r(AAbonne);
    }
  }
  void Vider() { FFile.clear(); }
  // Something else to hand over (the channels' end).
  void Signaler()
  {
    if (!std::exchange(FSignale, true)) FSignaler();
  }

private:
  void Ajouter(std::function<void(IAbonneSequenceurCommunication&)> ARapport)
  {
    FFile.push_back(std::move(ARapport));
    Signaler();
  }

  std::function<void()> FSignaler;
  std::deque<std::function<void(IAbonneSequenceurCommunication&)>> FFile;
  bool FSignale = false;
};
KV_CLASSE_IMPL(TRapportsDifferes)

// ---------------------------------------------------------------------------

TServiceCommunication::TServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                             bool AEncapsuler)
    : TObjetInterfacable(true), FPointDAttache(APointDAttache), FAttente(AAttente), FEncapsuler(AEncapsuler)
{
  FDiffuseur = NouveauRef<TDiffuseurServiceCommunication>(FAbonnes);
  FRapports = NouveauRef<TRapportsDifferes>([this] {
    if (!FBoucle || FBoucle->EstArretee()) return;
    FBoucle->Poster([service = TRef<TServiceCommunication>(this)] {
      service->Entrer();
      try
      {
        service->Executer();
      }
      catch (...)
      {
        service->Sortir();
        JournaliserExceptionCourante("TServiceCommunication.Executer");
        return;
      }
      service->Sortir();
    });
  });
}

TServiceCommunication::~TServiceCommunication()
{
  // Before the subscribers' list and the broadcaster go: the channels close without reports.
  FCanaux.reset();
  FRapports->Vider();
}

void TServiceCommunication::DemarrerThread()
{
  if (FCanaux) return;
  auto* surBoucle = dynamic_cast<IAttenteSurBoucle*>(FAttente.get());
  IBoucleEvenements* boucle = surBoucle ? surBoucle->BoucleAttente() : nullptr;
  if (!boucle) boucle = BouclePrincipale();
  // The loop's reactor of channels, not its own: a wait begun inside a batch of the loop's
  // reactor (a client's message that calls the update service) still serves them.
  TReacteurTcp* reacteur = boucle ? ReacteurCanaux(*boucle) : nullptr;
  if (!reacteur) throw Exception(ServiceCommunication_RS_SansBoucle);
  FBoucle = boucle;
  // The service owns its channels, whose end is reported at the end of a batch of the loop.
  FCanaux = std::make_shared<TCanauxSurReacteur>(*reacteur, FPointDAttache.get(), FRapports.get(), FEncapsuler,
                                                 [this] { Finir(); });
  FCanaux->Demarrer();
}

void TServiceCommunication::Finir()
{
  TRef<TServiceCommunication> garde(this);
  // Called by the channels themselves or after their stop: they live until this returns.
  std::shared_ptr<TCanauxSurReacteur> canaux = std::move(FCanaux);
  FCanaux.reset();
  canaux->AnnulerParamDeService(FRapports.get());
  // Heard after the reports before it.
  FArretAAnnoncer = true;
  FRapports->Signaler();
}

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
  FIdentifiant = FIdentifiant == INT32_MAX ? 1 : FIdentifiant + 1;
  return FIdentifiant;
}

void TServiceCommunication::SetActif(bool AActif)
{
  if (AActif == GetActif()) return;
  TRef<TServiceCommunication> garde(this);
  auto condition = NouveauRef<TConditionAttenteActivationServiceCommunication>(AActif);
  FAbonnes.Abonner(condition.get());
  TGardeAbonnement retrait{FAbonnes, condition.get()};
  if (AActif)
  {
    DemarrerThread();
    FAttente->Attendre(condition.get(), 0);
    condition->LeverErreur();
    return;
  }
  // At once: the loop may no longer turn (the program stopping). Only writes still under
  // way need it, for 3 s at most. The reports and the stop are heard before it returns.
  if (FCanaux && FCanaux->Arreter(false)) Finir();
  if (FCanaux)
  {
    condition->DefinirDelai(3000);
    FAttente->Attendre(condition.get(), 3000);
    if (FCanaux && FCanaux->Arreter(true)) Finir();
  }
  Executer();
}

bool TServiceCommunication::Executer()
{
  TRef<TServiceCommunication> garde(this);
  FRapports->Distribuer(*FDiffuseur);
  if (!FCanaux && std::exchange(FArretAAnnoncer, false))
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterArret(FCompteurReentrance); });
  return true;
}

TRef<IServiceCommunication> CreerServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                                      bool AEncapsuler)
{
  return NouveauRef<TServiceCommunication>(APointDAttache, AAttente, AEncapsuler);
}

// ---------------------------------------------------------------------------

void TConditionAttenteActivationServiceCommunication::Collecter(const std::string& ATexte)
{
  if (!FTexteErreur.empty()) FTexteErreur += "\r\n";
  FTexteErreur += ATexte;
  FErreur = true;
}

void TConditionAttenteActivationServiceCommunication::TraiterFinInitialisation()
{
  if (FActivation) FFini = true;
}

void TConditionAttenteActivationServiceCommunication::TraiterErreur(TypeCanal, const std::string& AErreur)
{
  if (FActivation && !FFini) Collecter(AErreur);
}

void TConditionAttenteActivationServiceCommunication::TraiterArret(std::int32_t ACompteurReentrance)
{
  if (FFini) return;
  if (FActivation && !FErreur && ACompteurReentrance == 1) Collecter(LoadResString(ServiceCommunication_RS_ArretInattendu));
  FFini = true;
}

bool TConditionAttenteActivationServiceCommunication::FinDAttente(bool AArretApplication, bool)
{
  if (FFini) return true;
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
    JournaliserExceptionCourante("TConnecteurServiceCommunication.Destroy");
  }
}

void TConnecteurServiceCommunication::SetPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache)
{
  FPointDAttache = APointDAttache;
  if (FService)
  {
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

TAbonnesServiceCommunication& TConnecteurServiceCommunication::GetAbonnes()
{
  return FService ? FService->GetAbonnes() : FAbonnesSansService;
}

void TConnecteurServiceCommunication::DemarrerThread()
{
  if (FService) FService->DemarrerThread();
}

void TConnecteurServiceCommunication::EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange)
{
  if (FService) FService->EnvoyerDonnees(ACanal, ADonnees, AIdEchange);
}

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

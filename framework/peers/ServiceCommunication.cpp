#include "framework/peers/ServiceCommunication.h"

#include <climits>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/core/KVThread.h"
#include "framework/transport/ThreadCommunication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TServiceCommunication)
KV_CLASSE_IMPL(TConditionAttenteActivationServiceCommunication)
KV_CLASSE_IMPL(TConnecteurServiceCommunication)

namespace
{
// Hands each event of the thread to every subscriber of the service.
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

// ---------------------------------------------------------------------------

TServiceCommunication::TServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                             bool AEncapsuler)
    : TObjetInterfacable(true), FPointDAttache(APointDAttache), FAttente(AAttente), FEncapsuler(AEncapsuler)
{
  FDiffuseur = NouveauRef<TDiffuseurServiceCommunication>(FAbonnes);
}

TServiceCommunication::~TServiceCommunication()
{
  if (!FThread) return;
  // Never left running behind its service: forced, then collected.
  try
  {
    FThread->DemanderArret(true);
    FThread->WaitFor();
  }
  catch (...)
  {
    JournaliserExceptionCourante("TServiceCommunication.Destroy");
  }
  LibererThread();
}

void TServiceCommunication::LibererThread()
{
  std::unique_ptr<TThreadCommunication> thread = std::move(FThread);
  TPileObjetsEmpilables pile;
  thread->RecupererParamPourService(pile);
  TObjetEmpilable* o = nullptr;
  while (pile.TryDepiler(o)) delete o;
  while (FPile.TryDepiler(o)) delete o;
  thread->AnnulerParamDeService(FDiffuseur.get());
  thread.reset();
}

void TServiceCommunication::Reveiller(TObject*)
{
  // Called on the communication thread: no reference of this object is touched here.
  if (FAttente) FAttente->Reveiller(nullptr);
  if (IBoucleEvenements* b = BouclePrincipale(); b && !b->EstArretee())
    b->Poster([] { TServicesApplication::Invoquer(dsiIdle); });
}

void TServiceCommunication::DemarrerThread()
{
  if (FThread) return;
  auto thread = std::make_unique<TThreadCommunication>(this, FPointDAttache.get(), FEncapsuler);
  thread->Start();
  FThread = std::move(thread);
}

void TServiceCommunication::DemanderArret(bool AForcerFermeture)
{
  if (FThread) FThread->DemanderArret(AForcerFermeture);
}

void TServiceCommunication::EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange)
{
  if (FThread) FThread->DemanderEnvoiDonnees(ACanal, ADonnees, AIdEchange);
}

void TServiceCommunication::DiffuserParametre(TypeCanal ACanal, IInterface* AParametre)
{
  if (FThread)
    FThread->DemanderDiffusionParametre(ACanal, AParametre);
  else
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterDiffusionParametre(ACanal, AParametre); });
}

void TServiceCommunication::FermerCanal(TypeCanal ACanal, const std::string& ARaison)
{
  if (FThread) FThread->DemanderFermetureCanal(ACanal, ARaison);
}

void TServiceCommunication::AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie)
{
  if (FThread) FThread->DemanderAuthentificationCanal(ACanal, AAuthentifie);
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
  DemanderArret(false);
  condition->DefinirDelai(3000);
  FAttente->Attendre(condition.get(), 3000);
  if (FThread)
  {
    DemanderArret(true);
    condition->DefinirDelai(0);
    FAttente->Attendre(condition.get(), 0);
  }
}

bool TServiceCommunication::Executer()
{
  TRef<TServiceCommunication> garde(this);
  const bool enMarche = FThread && !FThread->Finished();
  const bool fini = FThread && !enMarche;
  if (FThread) FThread->RecupererParamPourService(FPile);
  TObjetEmpilable* o = nullptr;
  while (FPile.TryDepiler(o))
  {
    std::unique_ptr<TParamPourServiceCommunication> p(static_cast<TParamPourServiceCommunication*>(o));
    p->InvoquerAbonne(FDiffuseur.get());
  }
  if (!FThread)
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterArret(FCompteurReentrance); });
  else if (fini)
  {
    std::string erreur;
    try
    {
      FThread->WaitFor();
      if (Exception* e = FThread->GetExceptionNonGeree(false, false)) erreur = e->Message();
    }
    catch (const std::exception& e)
    {
      erreur = e.what();
    }
    if (!erreur.empty())
      FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterErreur(CanalAucun, erreur); });
    try
    {
      LibererThread();
    }
    catch (const std::exception& e)
    {
      const std::string m = e.what();
      FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterErreur(CanalAucun, m); });
    }
    FThread.reset();
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterArret(FCompteurReentrance); });
  }
  return !(enMarche && FThread && FThread->Finished());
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

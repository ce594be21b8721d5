#include "ServiceCanalEssai.h"

#include <chrono>

#include "framework/core/Exceptions.h"
#include "framework/core/KVThread.h"
#include "framework/core/ObjetEmpilable.h"
#include "framework/transport/ThreadCommunication.h"
#include "tests/support/Attendre.h"

TServiceCanalEssai::TServiceCanalEssai(IBoucleEvenements& ABoucle) : FBoucle(ABoucle) {}

TServiceCanalEssai::~TServiceCanalEssai()
{
  *FPoignee = nullptr;
  if (FThread && !FThread->Finished()) FThread->DemanderArret(true);
  FThread.reset();
}

void TServiceCanalEssai::Demarrer(IPointDAttacheCanauxCommunication* APointDAttache, bool AEncapsuler)
{
  FThread = std::make_unique<TThreadCommunication>(this, APointDAttache, AEncapsuler);
  FThread->Start();
}

bool TServiceCanalEssai::Arreter()
{
  if (!FThread) return true;
  FThread->DemanderArret(true);
  if (!AttendreQue(FBoucle, [this] { return Fini; })) return false;
  FThread->AnnulerParamDeService(this);
  FThread.reset();
  return true;
}

void TServiceCanalEssai::Reveiller(TObject*)
{
  // On the communication thread: the object is only reached on the loop, if still there.
  FBoucle.Poster([poignee = FPoignee] {
    if (TServiceCanalEssai* s = *poignee) s->Drainer();
  });
}

void TServiceCanalEssai::Drainer()
{
  if (!FThread) return;
  // Seen before draining: a thread found finished has queued all its events.
  const bool fini = FThread->Finished();
  TPileObjetsEmpilables pile;
  FThread->RecupererParamPourService(pile);
  TObjetEmpilable* o = nullptr;
  while (pile.TryDepiler(o))
  {
    std::unique_ptr<TParamPourServiceCommunication> p(static_cast<TParamPourServiceCommunication*>(o));
    p->InvoquerAbonne(this);
  }
  if (fini && !Fini)
  {
    // The service layer reports what ended the thread.
    Fini = true;
    if (Exception* e = FThread->GetExceptionNonGeree(false, false)) TraiterErreur(CanalAucun, e->Message());
  }
}

void TServiceCanalEssai::TraiterFinInitialisation() { Initialise = true; }

void TServiceCanalEssai::TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal)
{
  Ouverts.push_back(ACanal);
  Noms.push_back(ANomCanal);
}

void TServiceCanalEssai::TraiterFermetureCanal(TypeCanal ACanal) { Fermes.push_back(ACanal); }

void TServiceCanalEssai::TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees)
{
  if (Echo) FThread->DemanderEnvoiDonnees(ACanal, ADonnees, 0);
  Recus[ACanal].push_back(std::move(ADonnees));
  ADonnees.clear();
}

void TServiceCanalEssai::TraiterEnvoiDonnees(TypeCanal, std::int32_t AIdEchange) { Envois.push_back(AIdEchange); }

void TServiceCanalEssai::TraiterDiffusionParametre(TypeCanal ACanal, IInterface*) { Diffusions.push_back(ACanal); }

void TServiceCanalEssai::TraiterTrace(const std::string&) {}

void TServiceCanalEssai::TraiterErreur(TypeCanal, const std::string& AErreur) { Erreurs.push_back(AErreur); }

bool AttendreQue(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition, std::int64_t ADelaiMs)
{
  return static_cast<bool>(essai::AttendreQue(ACondition, ADelaiMs, [&] { ABoucle.ExecuterUnPas(20); }));
}

std::vector<std::uint8_t> Octets(const std::string& ATexte) { return std::vector<std::uint8_t>(ATexte.begin(), ATexte.end()); }

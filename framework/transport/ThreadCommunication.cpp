/*
 * Carries requests and reports between the service layer and a communication thread through queues
 * under one mutex. A Demander method wraps its arguments in a request object, queues it and
 * signals the sequencer, whose command object then runs the queue on the communication thread. In
 * the other direction a proxy subscriber turns each report of the sequencer into an event, queued
 * until RecupererParamPourService hands it over to be invoked on the service layer's subscriber.
 * Requests left unrun can be given up through AnnulerParamDeService, which tells a subscriber of
 * those that need an answer.
 */
#include "framework/transport/ThreadCommunication.h"

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/SequenceurCommunication.h"

namespace
{
// Events (built on the communication thread, invoked on the service layer's).

class TParamTraiterFinInitialisation : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterFinInitialisation, TParamPourServiceCommunication)
  TParamTraiterFinInitialisation() = default;
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterFinInitialisation(); }
};

class TParamTraiterOuvertureCanal : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterOuvertureCanal, TParamPourServiceCommunication)
  TParamTraiterOuvertureCanal(TypeCanal ACanal, std::string ANomCanal) : FCanal(ACanal), FNomCanal(std::move(ANomCanal)) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterOuvertureCanal(FCanal, FNomCanal); }
  TypeCanal FCanal;
  std::string FNomCanal;
};

class TParamTraiterFermetureCanal : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterFermetureCanal, TParamPourServiceCommunication)
  explicit TParamTraiterFermetureCanal(TypeCanal ACanal) : FCanal(ACanal) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterFermetureCanal(FCanal); }
  TypeCanal FCanal;
};

class TParamTraiterReceptionDonnees : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterReceptionDonnees, TParamPourServiceCommunication)
  // Takes the bytes over and leaves the caller's array empty.
  TParamTraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) : FCanal(ACanal), FDonnees(std::move(ADonnees))
  {
    ADonnees.clear();
  }
  // FDonnees goes out by non-const reference, so the subscriber may take the bytes rather than
  // copy them; the event is then spent.
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterReceptionDonnees(FCanal, FDonnees); }
  TypeCanal FCanal;
  std::vector<std::uint8_t> FDonnees;
};

class TParamTraiterEnvoiDonnees : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterEnvoiDonnees, TParamPourServiceCommunication)
  TParamTraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) : FCanal(ACanal), FIdEchange(AIdEchange) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterEnvoiDonnees(FCanal, FIdEchange); }
  TypeCanal FCanal;
  std::int32_t FIdEchange;
};

class TParamTraiterDiffusionParametre : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterDiffusionParametre, TParamPourServiceCommunication)
  TParamTraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) : FCanal(ACanal), FParametre(AParametre) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override
  {
    AAbonne->TraiterDiffusionParametre(FCanal, FParametre.get());
  }
  TypeCanal FCanal;
  // Holds a reference, so the parameter lives while the event waits in the queue.
  TRef<IInterface> FParametre;
};

class TParamTraiterTrace : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterTrace, TParamPourServiceCommunication)
  explicit TParamTraiterTrace(std::string ATrace) : FTrace(std::move(ATrace)) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterTrace(FTrace); }
  std::string FTrace;
};

class TParamTraiterErreur : public TParamPourServiceCommunication
{
  KV_CLASSE(TParamTraiterErreur, TParamPourServiceCommunication)
  TParamTraiterErreur(TypeCanal ACanal, std::string AErreur) : FCanal(ACanal), FErreur(std::move(AErreur)) {}
  void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterErreur(FCanal, FErreur); }
  TypeCanal FCanal;
  std::string FErreur;
};

// The sequencer's subscriber inside the thread: every report becomes an event.
class TProxyAbonneSequenceurCommunication : public TInterfacedObject, public virtual IAbonneSequenceurCommunication
{
  // Its methods run inside the sequencer's calls on the communication thread; they just queue an
  // event, so the sequencer goes on without waiting for the service layer to handle it.
  KV_CLASSE(TProxyAbonneSequenceurCommunication, TInterfacedObject)
  KV_INTERFACES(IAbonneSequenceurCommunication)
  explicit TProxyAbonneSequenceurCommunication(TThreadCommunication* AThread) : FThread(AThread) {}

  // IAbonneSequenceurCommunication
  void TraiterFinInitialisation() override { FThread->EmpilerPourService(new TParamTraiterFinInitialisation()); }
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) override
  {
    FThread->EmpilerPourService(new TParamTraiterOuvertureCanal(ACanal, ANomCanal));
  }
  void TraiterFermetureCanal(TypeCanal ACanal) override { FThread->EmpilerPourService(new TParamTraiterFermetureCanal(ACanal)); }
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override
  {
    FThread->EmpilerPourService(new TParamTraiterReceptionDonnees(ACanal, ADonnees));
  }
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override
  {
    FThread->EmpilerPourService(new TParamTraiterEnvoiDonnees(ACanal, AIdEchange));
  }
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    FThread->EmpilerPourService(new TParamTraiterDiffusionParametre(ACanal, AParametre));
  }
  void TraiterTrace(const std::string& ATrace) override { FThread->EmpilerPourService(new TParamTraiterTrace(ATrace)); }
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    FThread->EmpilerPourService(new TParamTraiterErreur(ACanal, AErreur));
  }

private:
  TThreadCommunication* FThread;
};

// The command object: whatever its packet carries, it runs the queued requests.
class TParamCommandeTraiterPileParamDeService : public TParamOperationOverlapped
{
  KV_CLASSE(TParamCommandeTraiterPileParamDeService, TParamOperationOverlapped)
  explicit TParamCommandeTraiterPileParamDeService(TThreadCommunication* AThread) : FThread(AThread) {}
  // The two arguments are ignored because the requests travel in the thread's queue; one
  // completion can run several of them, and a later one may find none left.
  void Terminer(std::uint32_t, std::uint32_t) override { FThread->TraiterPileParamDeService(); }

private:
  TThreadCommunication* FThread;
};

KV_CLASSE_IMPL(TParamTraiterFinInitialisation)
KV_CLASSE_IMPL(TParamTraiterOuvertureCanal)
KV_CLASSE_IMPL(TParamTraiterFermetureCanal)
KV_CLASSE_IMPL(TParamTraiterReceptionDonnees)
KV_CLASSE_IMPL(TParamTraiterEnvoiDonnees)
KV_CLASSE_IMPL(TParamTraiterDiffusionParametre)
KV_CLASSE_IMPL(TParamTraiterTrace)
KV_CLASSE_IMPL(TParamTraiterErreur)
KV_CLASSE_IMPL(TProxyAbonneSequenceurCommunication)
KV_CLASSE_IMPL(TParamCommandeTraiterPileParamDeService)
}  // namespace

// Requests (built on any thread, run on the communication thread).
class TParamDeServiceCommunication : public TObjetEmpilable
{
  KV_CLASSE(TParamDeServiceCommunication, TObjetEmpilable)
  TParamDeServiceCommunication() = default;
  virtual void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) = 0;
  // Called in place of InvoquerSequenceur when the request will not run. Closing, authentication
  // and stop requests keep this empty body and vanish without a word; a send and a broadcast
  // override it.
  virtual void Annuler(IAbonneSequenceurCommunication*) {}
};

namespace
{
class TParamDemanderEnvoiDonnees : public TParamDeServiceCommunication
{
  KV_CLASSE(TParamDemanderEnvoiDonnees, TParamDeServiceCommunication)
  TParamDemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange)
      : FCanal(ACanal), FDonnees(ADonnees), FIdEchange(AIdEchange)
  {
  }
  void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) override
  {
    ASequenceur.DemanderEnvoiDonnees(FCanal, FDonnees, FIdEchange);
  }
  void Annuler(IAbonneSequenceurCommunication* AAbonne) override
  {
    // With an exchange number of 0 nobody is told: cancelling a send with FIdEchange 7 reports an
    // error on its channel, with 0 it is dropped silently.
    if (FIdEchange != 0) AAbonne->TraiterErreur(FCanal, LoadResString(SequenceurCommunication_RS_EnvoiAnnule));
  }
  TypeCanal FCanal;
  // A copy of the caller's bytes, made on the calling thread, so the caller may change or free its
  // array as soon as DemanderEnvoiDonnees returns.
  std::vector<std::uint8_t> FDonnees;
  std::int32_t FIdEchange;
};

class TParamDemanderDiffusionParametre : public TParamDeServiceCommunication
{
  KV_CLASSE(TParamDemanderDiffusionParametre, TParamDeServiceCommunication)
  TParamDemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) : FCanal(ACanal), FParametre(AParametre) {}
  void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) override
  {
    ASequenceur.DemanderDiffusionParametre(FCanal, FParametre.get());
  }
  // The parameter is handed back through the same call that reports a broadcast, so the subscriber
  // cannot tell from it that this one did not take place.
  void Annuler(IAbonneSequenceurCommunication* AAbonne) override { AAbonne->TraiterDiffusionParametre(FCanal, FParametre.get()); }
  TypeCanal FCanal;
  TRef<IInterface> FParametre;
};

class TParamDemanderFermetureCanal : public TParamDeServiceCommunication
{
  KV_CLASSE(TParamDemanderFermetureCanal, TParamDeServiceCommunication)
  TParamDemanderFermetureCanal(TypeCanal ACanal, std::string ARaison) : FCanal(ACanal), FRaison(std::move(ARaison)) {}
  void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) override { ASequenceur.DemanderFermetureCanal(FCanal, FRaison); }
  TypeCanal FCanal;
  std::string FRaison;
};

class TParamDemanderAuthentificationCanal : public TParamDeServiceCommunication
{
  KV_CLASSE(TParamDemanderAuthentificationCanal, TParamDeServiceCommunication)
  TParamDemanderAuthentificationCanal(TypeCanal ACanal, bool AAuthentifie) : FCanal(ACanal), FAuthentifie(AAuthentifie) {}
  void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) override { ASequenceur.AuthentifierCanal(FCanal, FAuthentifie); }
  TypeCanal FCanal;
  bool FAuthentifie;
};

class TParamDemanderArret : public TParamDeServiceCommunication
{
  KV_CLASSE(TParamDemanderArret, TParamDeServiceCommunication)
  explicit TParamDemanderArret(bool AForcerFermeture) : FForcerFermeture(AForcerFermeture) {}
  void InvoquerSequenceur(TSequenceurCommunication& ASequenceur) override { ASequenceur.DemanderArret(FForcerFermeture); }
  bool FForcerFermeture;
};

KV_CLASSE_IMPL(TParamDemanderEnvoiDonnees)
KV_CLASSE_IMPL(TParamDemanderDiffusionParametre)
KV_CLASSE_IMPL(TParamDemanderFermetureCanal)
KV_CLASSE_IMPL(TParamDemanderAuthentificationCanal)
KV_CLASSE_IMPL(TParamDemanderArret)
}  // namespace

KV_CLASSE_IMPL(TParamPourServiceCommunication)
KV_CLASSE_IMPL(TParamDeServiceCommunication)
KV_CLASSE_IMPL(TThreadCommunication)

TThreadCommunication::TThreadCommunication(IReveilThread* AReveilThreadService, IPointDAttacheCanauxCommunication* APointDAttache,
                                           bool AEncapsulerMessagesEnModeFlux)
    : TKVThread(AReveilThreadService, false)
{
  // The order matters: the sequencer is built with a pointer to the proxy, and the command object
  // is given to a sequencer that must exist. The proxy and the command object just store the
  // pointer to this thread, which is still being built.
  FProxyAbonne = NouveauRef<TProxyAbonneSequenceurCommunication>(this);
  FSequenceur = std::make_unique<TSequenceurCommunication>(APointDAttache, FProxyAbonne.get(), AEncapsulerMessagesEnModeFlux);
  FSequenceur->SetParamCommandes(new TParamCommandeTraiterPileParamDeService(this));
}

TThreadCommunication::~TThreadCommunication()
{
  Joindre();
  // The command object points back to this thread, so it goes while the thread object and the
  // sequencer both still exist.
  if (FSequenceur) FSequenceur->DetruireParamCommandes();
  FSequenceur.reset();
}

void TThreadCommunication::Execute()
{
  try
  {
    FSequenceur->Initialiser();
    FSequenceur->Boucler();
  }
  catch (...)
  {
    // The normal path calls Finaliser after the try block, not inside it, so a failure raised by
    // that call is not caught here and does not run it twice. The rethrow lets the first failure
    // leave Execute.
    FSequenceur->Finaliser();
    throw;
  }
  FSequenceur->Finaliser();
}

void TThreadCommunication::EmpilerPourService(TParamPourServiceCommunication* AParam)
{
  bool etaitVide;
  {
    std::lock_guard<std::mutex> v(FSectionCritique);
    // Read under the same lock as the push, so one event per drain sees true. If three events come
    // before the service layer drains, the first wakes it and the other two find the queue filled;
    // the first after the drain wakes it again.
    etaitVide = FPileParamPourService.EstVide();
    FPileParamPourService.Empiler(AParam);
  }
  // One wake-up covers a burst: the service layer drains the whole queue.
  if (etaitVide) NotifierFinThread();
}

void TThreadCommunication::EmpilerDeService(TParamDeServiceCommunication* AParam)
{
  {
    std::lock_guard<std::mutex> v(FSectionCritique);
    FPileParamDeService.Empiler(AParam);
  }
  // Signalled after the push, so the command that answers finds the request queued. Unlike events,
  // every request signals, even when others are waiting.
  FSequenceur->SignalerCommandes();
}

void TThreadCommunication::TraiterPileParamDeService()
{
  {
    std::lock_guard<std::mutex> v(FSectionCritique);
    // Just the transfer is locked. A request that makes the sequencer report at once goes through
    // EmpilerPourService, which takes this same non-recursive mutex: running requests under the
    // lock would deadlock the thread.
    FPileParamDeServiceInterne.TransfererDepuis(FPileParamDeService);
  }
  TObjetEmpilable* o = nullptr;
  while (FPileParamDeServiceInterne.TryDepiler(o))
  {
    // The cast holds because EmpilerDeService is what fills this queue. The pointer frees the
    // request even if it raises; those still in FPileParamDeServiceInterne then stay there for
    // AnnulerParamDeService.
    std::unique_ptr<TParamDeServiceCommunication> p(static_cast<TParamDeServiceCommunication*>(o));
    p->InvoquerSequenceur(*FSequenceur);
  }
}

void TThreadCommunication::DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange)
{
  // The request belongs to the queue from here, and the caller does not wait for it to run.
  EmpilerDeService(new TParamDemanderEnvoiDonnees(ACanal, ADonnees, AIdEchange));
}

void TThreadCommunication::DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre)
{
  EmpilerDeService(new TParamDemanderDiffusionParametre(ACanal, AParametre));
}

void TThreadCommunication::DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison)
{
  EmpilerDeService(new TParamDemanderFermetureCanal(ACanal, ARaison));
}

void TThreadCommunication::DemanderArret(bool AForcerFermeture) { EmpilerDeService(new TParamDemanderArret(AForcerFermeture)); }

void TThreadCommunication::DemanderAuthentificationCanal(TypeCanal ACanal, bool AAuthentifie)
{
  EmpilerDeService(new TParamDemanderAuthentificationCanal(ACanal, AAuthentifie));
}

void TThreadCommunication::RecupererParamPourService(TPileObjetsEmpilables& APile)
{
  std::lock_guard<std::mutex> v(FSectionCritique);
  // Empties the queue in one go, which re-arms the wake-up in EmpilerPourService. The caller must
  // then handle all it took: no further wake-up comes for those events.
  APile.TransfererDepuis(FPileParamPourService);
}

void TThreadCommunication::AnnulerParamDeService(IAbonneSequenceurCommunication* AAbonne)
{
  TPileObjetsEmpilables pile;
  {
    std::lock_guard<std::mutex> v(FSectionCritique);
    // TraiterPileParamDeService empties FPileParamDeServiceInterne without the lock, so call this
    // when the thread no longer runs requests. Its leftovers were queued earlier and are moved
    // first.
    pile.TransfererDepuis(FPileParamDeServiceInterne);
    pile.TransfererDepuis(FPileParamDeService);
  }
  TObjetEmpilable* o = nullptr;
  while (pile.TryDepiler(o))
  {
    // Cancelled outside the lock, so the subscriber may make new requests from its callback; those
    // join FPileParamDeService and are not cancelled by this pass.
    std::unique_ptr<TParamDeServiceCommunication> p(static_cast<TParamDeServiceCommunication*>(o));
    p->Annuler(AAbonne);
  }
}

/*
 * Queues work in two lists and runs it later, at most one treatment per call of Traiter. The
 * Ajouter methods and a deferred ExecuterMenu wrap their action in a treatment and end in
 * AjouterTraitement, which also arms the wake-up. Two small services, one per list, call Traiter
 * from the application's passes; MettreAJourMinuterie registers them when work arrives and removes
 * them once both lists are empty. Named menu items sit in a map of plain pointers, so a registered
 * item must live as long as it can be run by name.
 */
#include "framework/errors/TraitementDiffere.h"

#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/JournalException.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TMenuItem)
KV_CLASSE_IMPL(TTraitementDiffere)
KV_CLASSE_IMPL(TGestionTraitementDiffere)

TMenuItem* TMenuItem::Ajouter(std::shared_ptr<TMenuItem> AItem)
{
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

namespace
{
constexpr std::int64_t INTERVALLE_MINUTERIE_MS = 500;

// What a menu command, an event or a callback raises goes no further: the
// application's handler journals it.
template <class F>
bool AppelerSansPropager(F&& AAppel, const char* AContexte)
{
  // Returns true only when the call ran to its end. A throw of a type outside these two handlers
  // still goes through to the caller.
  try
  {
    AAppel();
    return true;
  }
  catch (const Exception& e)
  {
    GererExceptionApplication(nullptr, e, AContexte);
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante(AContexte);
  }
  return false;
}

class TTraitementDiffereMenu : public TTraitementDiffere
{
public:
  TTraitementDiffereMenu(TMenuItem::TOnClick AOnClick, TObject* ASender)
      : FOnClick(std::move(AOnClick)), FSender(ASender)
  {
  }
  // No test of FOnClick here: ExecuterMenu queues only an item that has an action.
  void Executer() override { AppelerSansPropager([&] { FOnClick(FSender); }, "Commande différée"); }

private:
  TMenuItem::TOnClick FOnClick;
  TObject* FSender;
};

class TTraitementDiffereNotifyEvent : public TTraitementDiffere
{
public:
  TTraitementDiffereNotifyEvent(TNotifyEvent AEvent, TObject* ASender, bool ALibererSender)
      : FEvent(std::move(AEvent)), FSender(ASender), FLibererSender(ALibererSender)
  {
  }
  // A sender handed over is freed even when the treatment is dropped without running.
  ~TTraitementDiffereNotifyEvent() override
  {
    if (FLibererSender) delete FSender;
  }
  void Executer() override
  {
    // An Exception raised by the event is caught inside this call, so the sender is freed below on
    // that path too. Setting it to null then leaves the destructor nothing to free twice.
    AppelerSansPropager([&] { if (FEvent) FEvent(FSender); }, "Evénement différé");
    if (FLibererSender)
    {
      delete FSender;
      FSender = nullptr;
    }
  }

private:
  TNotifyEvent FEvent;
  TObject* FSender;
  bool FLibererSender;
};

class TTraitementDiffereCallback : public TTraitementDiffere
{
public:
  explicit TTraitementDiffereCallback(std::function<void()> AProc) : FProc(std::move(AProc)) {}
  void Executer() override { AppelerSansPropager([&] { if (FProc) FProc(); }, "Rappel différé"); }

private:
  std::function<void()> FProc;
};

// Serves one queue, always active.
class TServiceTraitementDiffere : public TObjetInterfacable, public virtual IServiceKovalin
{
  KV_CLASSE(TServiceTraitementDiffere, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin)
  TServiceTraitementDiffere(TGestionTraitementDiffere* AGestion, bool ABouclePrincipale)
      : TObjetInterfacable(true), FGestion(AGestion), FBouclePrincipale(ABouclePrincipale)
  {
  }
  // Cuts the plain pointer to the manager: a service still referenced after the manager's death
  // then answers true and does nothing.
  void Detacher() { FGestion = nullptr; }

  bool GetActif() override { return true; }
  void SetActif(bool) override {}
  bool Executer() override { return !FGestion || FGestion->Traiter(FBouclePrincipale); }

private:
  TGestionTraitementDiffere* FGestion;
  bool FBouclePrincipale;
};
KV_CLASSE_IMPL(TServiceTraitementDiffere)

bool BoucleArretee()
{
  IBoucleEvenements* b = BouclePrincipale();
  return b && b->EstArretee();
}
}  // namespace

TGestionTraitementDiffere::TGestionTraitementDiffere(std::function<bool()> ATerminee)
    : TObjetInterfacable(true), FTerminee(ATerminee ? std::move(ATerminee) : std::function<bool()>(&BoucleArretee))
{
  // The services join the program's passes only while a treatment waits: a program at
  // rest keeps no pace for an empty queue.
  FServiceIdle = NouveauRef<TServiceTraitementDiffere>(this, false);
  FServicePrincipal = NouveauRef<TServiceTraitementDiffere>(this, true);
}

TGestionTraitementDiffere::~TGestionTraitementDiffere()
{
  FFileIdle.clear();
  FFilePrincipale.clear();
  MettreAJourMinuterie();
  for (auto* s : {&FServiceIdle, &FServicePrincipal})
  {
    // Detached before removal, so that a pass still holding the service cannot reach the dying
    // manager. The cast must be dynamic because IServiceKovalin is a virtual base.
    dynamic_cast<TServiceTraitementDiffere*>(s->get())->Detacher();
    TServicesApplication::Enlever(s->get());
  }
}

void TGestionTraitementDiffere::EnregistrerMenu(TMenuItem* AMenu)
{
  if (!AMenu) return;
  try
  {
    // A stack in place of recursion. Sub-items are pushed in reverse so that the first comes off
    // first: for A holding B and C, with D under B, the order is A, B, D, C.
    std::vector<TMenuItem*> pile{AMenu};
    while (!pile.empty())
    {
      TMenuItem* i = pile.back();
      pile.pop_back();
      EnregistrerMenuItem(i);
      for (auto it = i->Items().rbegin(); it != i->Items().rend(); ++it) pile.push_back(it->get());
    }
  }
  catch (const Exception&)
  {
    // The walk stops at the first refused item; what was registered stays.
    JournaliserExceptionCourante("Enregistrement d'un menu");
  }
}

void TGestionTraitementDiffere::EnregistrerMenuItem(TMenuItem* AItem)
{
  if (!FMenus.emplace(AItem->Nom(), AItem).second) throw EListError(RTLConsts_RS_SGenericDuplicateItem);
}

bool TGestionTraitementDiffere::AjouterNotifyEvent(TNotifyEvent AEvent, TObject* ASender, bool ALibererSender,
                                                   bool ABouclePrincipale)
{
  TRef<ITraitementDiffere> t(NouveauRef<TTraitementDiffereNotifyEvent>(std::move(AEvent), ASender, ALibererSender));
  return AjouterTraitement(t.get(), ABouclePrincipale);
}

bool TGestionTraitementDiffere::ExecuterMenu(const std::string& ANom, TObject* ASender, bool AImmediat,
                                             bool ABouclePrincipale)
{
  auto it = FMenus.find(ANom);
  if (it == FMenus.end()) return false;
  TMenuItem* item = it->second;
  if (!item->OnClick() || !item->Enabled()) return false;
  TObject* sender = ASender ? ASender : item;
  // At once, the result tells whether the action ended without raising; deferred, it tells only
  // that the command was queued.
  if (AImmediat) return AppelerSansPropager([&] { item->OnClick()(sender); }, "Commande");
  // The treatment takes its own copy of the action, so a later SetOnClick or SetEnabled does not
  // touch a queued command. The sender is a plain pointer and must still exist when the command
  // runs.
  TRef<ITraitementDiffere> t(NouveauRef<TTraitementDiffereMenu>(item->OnClick(), sender));
  return AjouterTraitement(t.get(), ABouclePrincipale);
}

bool TGestionTraitementDiffere::AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale)
{
  // The queue holds a reference until the treatment is run, dropped or emptied out. ATraitement
  // must not be null, as Traiter calls through each entry untested.
  File(ABouclePrincipale).emplace_back(ATraitement);
  MettreAJourMinuterie();
  return true;
}

bool TGestionTraitementDiffere::AjouterCallback(std::function<void()> AProc, bool ABouclePrincipale)
{
  TRef<ITraitementDiffere> t(NouveauRef<TTraitementDiffereCallback>(std::move(AProc)));
  return AjouterTraitement(t.get(), ABouclePrincipale);
}

bool TGestionTraitementDiffere::AuMoinsUnTraitement() { return !FFileIdle.empty() || !FFilePrincipale.empty(); }

bool TGestionTraitementDiffere::ContientTraitement(const std::string& ANom)
{
  for (auto* f : {&FFilePrincipale, &FFileIdle})
    for (const auto& t : *f)
      if (t->GetNom() == ANom) return true;
  return false;
}

void TGestionTraitementDiffere::Vider()
{
  // Moved out first: a treatment freed here may post or empty again.
  auto idle = std::move(FFileIdle);
  auto principale = std::move(FFilePrincipale);
  FFileIdle.clear();
  FFilePrincipale.clear();
  // Called while the local lists still hold the treatments: they are freed on leaving, and one
  // that posts then finds the timer off and arms it again.
  MettreAJourMinuterie();
}

void TGestionTraitementDiffere::Retirer(std::vector<TRef<ITraitementDiffere>>& AFile, ITraitementDiffere* ATraitement)
{
  for (auto it = AFile.begin(); it != AFile.end(); ++it)
    if (it->get() == ATraitement)
    {
      AFile.erase(it);
      return;
    }
}

bool TGestionTraitementDiffere::Traiter(bool ABouclePrincipale)
{
  // Holds the manager for the whole pass, as a treatment may release the last other reference to
  // it.
  TRef<IGestionTraitementDiffere> garde(this);
  auto& file = File(ABouclePrincipale);
  bool execute = false;
  try
  {
    TRef<ITraitementDiffere> choisi;
    // The walk goes over a copy: GetEtat, GererException and Retirer may change the queue, which
    // would invalidate the iterators of a direct walk.
    const std::vector<TRef<ITraitementDiffere>> cliche = file;
    const bool terminee = FTerminee();
    for (const auto& t : cliche)
    {
      std::uint8_t etat;
      try
      {
        etat = t->GetEtat(terminee);
      }
      catch (const Exception& e)
      {
        // Removed before anything else, so a treatment whose state fails is not asked again at the
        // next pass.
        Retirer(file, t.get());
        if (!t->GererException(PTD_Etat, e)) throw;
        continue;
      }
      // The first ready one wins; those that wait are passed over and keep their place. With the
      // states wait, drop, ready, the second is removed, the third runs and the first stays.
      if (etat == ETD_Pret)
      {
        choisi = t;
        break;
      }
      if (etat == ETD_Abandonner) Retirer(file, t.get());
    }
    if (choisi)
    {
      // Out of the queue before it runs: a pass nested inside Executer would otherwise start it a
      // second time.
      Retirer(file, choisi.get());
      execute = true;
      try
      {
        choisi->Executer();
      }
      catch (const EAbort&)
      {
      }
      catch (const Exception& e)
      {
        // Never further than here; what the treatment does not handle goes to the application's handler.
        if (!choisi->GererException(PTD_Execution, e)) GererExceptionApplication(nullptr, e, "Traitement différé");
      }
    }
  }
  catch (...)
  {
    MettreAJourMinuterie();
    throw;
  }
  MettreAJourMinuterie();
  // With two ready treatments, the first pass returns false and the second true.
  return !execute || File(ABouclePrincipale).empty();
}

void TGestionTraitementDiffere::MettreAJourMinuterie()
{
  const bool active = AuMoinsUnTraitement();
  if (active == FMinuterieActive) return;
  FMinuterieActive = active;
  if (active)
  {
    TServicesApplication::Ajouter(FServiceIdle.get(), dsiIdle, psiEnPremier, true);
    TServicesApplication::Ajouter(FServicePrincipal.get(), dsiBouclePrincApp, psiEnPremier, true);
    FBoucleMinuterie = BouclePrincipale();
    // The callback is empty because the tick only has to wake the loop; the services do the work.
    // The loop is remembered so that the timer is cancelled on the one that created it.
    if (FBoucleMinuterie) FMinuterie = FBoucleMinuterie->ProgrammerMinuterie(INTERVALLE_MINUTERIE_MS, [] {});
  }
  else
  {
    TServicesApplication::Enlever(FServiceIdle.get());
    TServicesApplication::Enlever(FServicePrincipal.get());
    if (FBoucleMinuterie)
    {
      FBoucleMinuterie->AnnulerMinuterie(FMinuterie);
      FBoucleMinuterie = nullptr;
      FMinuterie = 0;
    }
  }
}

/*
 * Broadcasts one call on an interface to many subscribers. Callers use a trigger, a proxy whose
 * calls reach TraiterAppel and then Diffuser, which queues a delivery for each subscriber selected
 * by the current key and processes the stack. Each delivery forwards the same call object to its
 * subscriber and goes back to a free list when released. Subscriptions live in an ordered list and
 * two maps, pointer to identifier and back, which must change together.
 */
#include "framework/core/InvocateurMultipleInterface.h"

#include "framework/core/InfoServiceInvocableAuto.h"

KV_CLASSE_IMPL(TConcentrateurInvocateurMultiple)
KV_CLASSE_IMPL(TObjInvocateurMultipleInterface)

TConcentrateurInvocateurMultiple::TConcentrateurInvocateurMultiple(IInfoServiceInvocable* ADescription,
                                                                   TObjInvocateurMultipleInterface* AInvocateur)
    : TConcentrateurDInterface(ADescription, true), FInvocateur(AInvocateur)
{
}

std::int32_t TConcentrateurInvocateurMultiple::TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  // Methods 0 to 2 are QueryInterface, _AddRef and _Release: they concern the trigger itself and
  // must not be broadcast.
  if (AIndiceMethode < 3) return TConcentrateurDInterface::TraiterAppel(AIndiceMethode, AAppel);
  // A trigger kept beyond its invoker reaches nobody.
  if (FInvocateur) FInvocateur->Diffuser(AIndiceMethode, AAppel);
  return 0;
}

// ---------------------------------------------------------------------------

class TObjInvocateurMultipleInterface::TLivraison final : public TInvocationMultiple
{
public:
  explicit TLivraison(TObjInvocateurMultipleInterface* AInvocateur) : FInvocateur(AInvocateur) {}
  // Only pointers are kept. The exception slot is a local of Diffuser, so a delivery must not run
  // after that call has returned.
  void Preparer(TListeAbonnes<TRef<IInterface>>::TNoeud* ANoeud, std::int32_t AIndice, TAppel* AAppel,
                std::exception_ptr* AException)
  {
    FNoeud = ANoeud;
    FIndiceMethode = AIndice;
    FAppel = AAppel;
    FException = AException;
  }
  void Traiter() override
  {
    // An earlier delivery may have filled the slot or unsubscribed this receiver since queuing.
    // The node is still read here, so it must outlive its removal from the list.
    if ((FException && *FException) || FNoeud->Retire) return;
    try
    {
      FInvocateur->FConcentrateur->TransmettreAppel(FNoeud->Valeur.get(), FIndiceMethode, *FAppel);
    }
    catch (...)
    {
      // Called inside the handler, while the exception is still current. The names are built only
      // if the callable is invoked.
      FInvocateur->EchecLivraison(FException, [this] {
        IInfoServiceInvocable* d = FInvocateur->FDescription.get();
        const TInfoMethodeServiceInvocable* m = d ? d->GetMethode(FIndiceMethode) : nullptr;
        IInterface* abonne = FNoeud->Valeur.get();
        return std::tuple{d ? d->GetNom() : std::string(), m ? m->Nom() : std::string(),
                          abonne ? NomTypeLisible(typeid(*abonne)) : std::string()};
      });
    }
  }
  // Goes back to the pool instead of being deleted; the invoker's destructor frees what the pool
  // holds.
  void Liberer() override { FInvocateur->FLibres.push_back(this); }

private:
  TObjInvocateurMultipleInterface* FInvocateur;
  TListeAbonnes<TRef<IInterface>>::TNoeud* FNoeud = nullptr;
  std::int32_t FIndiceMethode = 0;
  TAppel* FAppel = nullptr;
  std::exception_ptr* FException = nullptr;
};

TObjInvocateurMultipleInterface::TObjInvocateurMultipleInterface(IInfoServiceInvocable* ADescription,
                                                                 TypeGestionExceptionInvocationMultiple AGestion,
                                                                 TPileInvocationsMultiples* APile, bool APileGeree)
    : TObjetInterfacable(true), TInvocateurMultipleBase(APile, APileGeree), FDescription(ADescription)
{
  SetGestionException(AGestion);
  FConcentrateur = NouveauRef<TConcentrateurInvocateurMultiple>(ADescription, this);
  FDeclencheur = FConcentrateur->GetInterfaceConcentree();
  // The pointer of the described interface itself, for typed calls without a query per call.
  void* p = nullptr;
  // A successful query adds a reference. It is given back below, so FPointeurDeclencheur is
  // uncounted and valid only while the proxy lives.
  if (FConcentrateur->QueryInterface(ADescription->GetGuid(), &p) == S_OK)
  {
    FPointeurDeclencheur = p;
    FDeclencheur->_Release();  // the same proxy: FDeclencheur keeps it
  }
}

TObjInvocateurMultipleInterface::~TObjInvocateurMultipleInterface()
{
  // Detached first, because a client may still hold the trigger and call it after this object is
  // gone.
  FConcentrateur->Detacher();
  FDeclencheur = nullptr;
  for (auto* l : FLibres) delete l;
}

TRef<IInterface> TObjInvocateurMultipleInterface::GetDeclencheur()
{
  return FDeclencheur;
}

std::uint64_t TObjInvocateurMultipleInterface::AbonnerPourCle(std::optional<std::int64_t> ACle, IInterface* AAbonne, bool ATete)
{
  // Identity is the pointer alone, so a subscriber has one subscription at most: registered for
  // key 5, a second request for key 7 returns 0 and changes nothing.
  if (!AAbonne || FIdentDAbonne.contains(AAbonne)) return 0;
  // The separate flag distinguishes a subscription for key 0 from one without a key.
  const std::uint64_t id = FAbonnes.Ajouter(TRef<IInterface>(AAbonne), ATete, ACle.has_value(), ACle.value_or(0));
  FIdentDAbonne.emplace(AAbonne, id);
  FAbonneDIdent.emplace(id, AAbonne);
  return id;
}

bool TObjInvocateurMultipleInterface::Desabonner(IInterface* AAbonne)
{
  const auto it = FIdentDAbonne.find(AAbonne);
  if (it == FIdentDAbonne.end()) return false;
  // Copied first, since erasing the entry invalidates the iterator.
  const std::uint64_t id = it->second;
  FIdentDAbonne.erase(it);
  FAbonneDIdent.erase(id);
  return FAbonnes.Retirer(id);
}

void TObjInvocateurMultipleInterface::DesabonnerIdent(std::uint64_t AIdent)
{
  if (const auto it = FAbonneDIdent.find(AIdent); it != FAbonneDIdent.end())
  {
    FIdentDAbonne.erase(it->second);
    FAbonneDIdent.erase(it);
  }
  FAbonnes.Retirer(AIdent);
}

void TObjInvocateurMultipleInterface::Diffuser(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  if (EstSuspendu()) return;
  // Only the caller's own calls are keyed, not those its subscribers make.
  const std::optional<std::int64_t> cle = std::exchange(FCle, std::nullopt);
  // A subscriber may drop the last outside reference to this invoker during the broadcast.
  TRef<IInvocateurMultiple> garde(this);
  TListeAbonnes<TRef<IInterface>>::TTour tour(FAbonnes);
  std::exception_ptr exception;
  // Only geiAbandonner supplies a slot; once it is filled, the deliveries still waiting do
  // nothing. In other modes the slot is null and a failure does not stop the rest.
  std::exception_ptr* slot = GestionException() == geiAbandonner ? &exception : nullptr;
  // Receivers are all queued before the stack is processed, so one that subscribes during delivery
  // is not reached by this call.
  FAbonnes.PourChacun(cle, [&](TListeAbonnes<TRef<IInterface>>::TNoeud* N) {
    TLivraison* l;
    if (FLibres.empty())
      l = new TLivraison(this);
    else
    {
      l = FLibres.back();
      FLibres.pop_back();
    }
    l->Preparer(N, AIndiceMethode, &AAppel, slot);
    Pile().Empiler(l);
  });
  struct TRetablir
  {
    std::optional<std::int64_t>& Cle;
    std::optional<std::int64_t> Valeur;
    // Restores the caller's key even if TraiterPile throws. With key 5, nested broadcasts start
    // without a key, and FCle is 5 again on exit. Being declared after garde, this runs while the
    // invoker is still held.
    ~TRetablir() { Cle = Valeur; }
  } retablir{FCle, cle};
  TraiterPile(slot);
}

TRef<TObjInvocateurMultipleInterface> CreerInvocateurMultiple(IInfoServiceInvocable* ADescription,
                                                              TypeGestionExceptionInvocationMultiple AGestion,
                                                              TPileInvocationsMultiples* APile, bool APileGeree)
{
  return NouveauRef<TObjInvocateurMultipleInterface>(ADescription, AGestion, APile, APileGeree);
}

TRef<TObjInvocateurMultipleInterface> CreerInvocateurMultiple(PTypeInfo ATypeInfo, TypeGestionExceptionInvocationMultiple AGestion,
                                                              TPileInvocationsMultiples* APile, bool APileGeree)
{
  if (!ATypeInfo || ATypeInfo->Kind != tkInterface) return nullptr;
  // This local reference keeps the new description alive while the invoker is being constructed.
  TRef<IInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocableAuto>(ATypeInfo);
  return CreerInvocateurMultiple(d.get(), AGestion, APile, APileGeree);
}

/*
 * Drains the delivery queue of multicast calls, limits the journal lines of failing subscribers,
 * and hands out one invoker per interface. A multicast call queues its deliveries and then runs
 * Traiter, which also takes whatever those deliveries queue in turn. A failure meant for the
 * journal passes through JournaliserEchecAbonne, called while the exception is still current. The
 * manager looks in its GUID index before creating an interface invoker, so that a type and a
 * description with the same GUID reach the same object.
 */
#include "framework/core/GestionnaireInvocateursMultiples.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/JournalException.h"
#include "framework/core/InvocateurMultipleInterface.h"

KV_CLASSE_IMPL(TInvocationMultiple)
KV_CLASSE_IMPL(TPileInvocationsMultiples)

TPileInvocationsMultiples::~TPileInvocationsMultiples()
{
  // A destructor that lets an exception out ends the process, so it is reported instead.
  try
  {
    Traiter();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Échec d'une invocation multiple en attente à la libération de sa file");
  }
}

void TPileInvocationsMultiples::Traiter()
{
  TObjetEmpilable* o = nullptr;
  while (TryDepiler(o))
  {
    auto* l = static_cast<TInvocationMultiple*>(o);
    // Releases the delivery even when it throws, and only after it has run: a nested call cannot
    // then pick the same delivery from its invoker's spare list.
    struct TRendre
    {
      TInvocationMultiple* L;
      ~TRendre() { L->Liberer(); }
    } rendre{l};
    l->Traiter();
  }
}

// ---------------------------------------------------------------------------

TInvocateurMultipleBase::TInvocateurMultipleBase(TPileInvocationsMultiples* APile, bool APileGeree)
    : FPile(APile ? APile : new TPileInvocationsMultiples), FPileGeree(APile ? APileGeree : true)
{
}

TInvocateurMultipleBase::~TInvocateurMultipleBase()
{
  // A queue passed in with APileGeree false belongs to its owner; deleting one held here first
  // runs what is still queued.
  if (FPileGeree) delete FPile;
}

namespace
{
std::function<std::int64_t()>& HorlogeJournal()
{
  static std::function<std::int64_t()> horloge;
  return horloge;
}

constexpr std::int64_t cIntervalleJournalMs = 60000;
}  // namespace

std::string NomTypeLisible(const std::type_info& AType)
{
  int statut = 0;
  // __cxa_demangle allocates with malloc, hence std::free. A nonzero status falls back on the raw
  // name.
  std::unique_ptr<char, void (*)(void*)> nom(abi::__cxa_demangle(AType.name(), nullptr, nullptr, &statut), std::free);
  return statut == 0 && nom ? std::string(nom.get()) : std::string(AType.name());
}

void TInvocateurMultipleBase::DefinirHorlogeJournal(std::function<std::int64_t()> AHorloge)
{
  HorlogeJournal() = std::move(AHorloge);
}

void TInvocateurMultipleBase::JournaliserEchecAbonne(std::string_view AInterface, std::string_view AMethode,
                                                     std::string_view AGenreAbonne) noexcept
{
  try
  {
    std::string evenement(AInterface.empty() ? std::string_view("?") : AInterface);
    if (!AMethode.empty()) evenement.append(".").append(AMethode);
    const std::string contexte = "Échec d'un abonné (" + std::string(AGenreAbonne) + ") de l'évènement multiple " + evenement +
                                 ", ignoré";
    // One same failure once a minute: a subscriber failing at every call does not flood.
    const std::string cle = contexte + '\n' + DecrireExceptionCourante();
    const std::int64_t maintenant =
        HorlogeJournal() ? HorlogeJournal()()
                         : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    // Dropping entries a minute old or more changes no outcome, as their next failure would be
    // journalled anyway; newer ones stay even beyond 256.
    if (FEchecsJournalises.size() > 256)
      std::erase_if(FEchecsJournalises, [&](const auto& E) { return maintenant - E.second >= cIntervalleJournalMs; });
    auto [it, nouveau] = FEchecsJournalises.try_emplace(cle, maintenant);
    if (!nouveau)
    {
      // The time moves only when a line is due: failures at 0, 59999 and 60000 ms give lines at 0
      // and 60000.
      if (maintenant - it->second < cIntervalleJournalMs) return;
      it->second = maintenant;
    }
    JournaliserExceptionCourante(contexte);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Échec d'un abonné d'un évènement multiple, ignoré");
  }
}

void TInvocateurMultipleBase::SignalerEchecAbonneSansDetail(std::exception_ptr AEchec) noexcept
{
  SignalerExceptionJournalSysteme(AEchec, "Échec d'un abonné d'un évènement multiple, ignoré");
}

// ---------------------------------------------------------------------------

struct TGestionnaireInvocateursMultiples::TInvocateursInterface
{
  // An empty result is kept too: the type is not asked again.
  std::unordered_map<PTypeInfo, TRef<TObjInvocateurMultipleInterface>> ParTypeInfo;
  std::unordered_map<TGUID, TRef<TObjInvocateurMultipleInterface>, THachageGUID> ParGuid;
};

TGestionnaireInvocateursMultiples::TGestionnaireInvocateursMultiples(TypeGestionExceptionInvocationMultiple AGestionException)
    : FGestionException(AGestionException), FInterfaces(std::make_unique<TInvocateursInterface>())
{
}

TGestionnaireInvocateursMultiples::~TGestionnaireInvocateursMultiples() = default;

TObjInvocateurMultipleInterface* TGestionnaireInvocateursMultiples::InvocateurInterface(PTypeInfo ATypeInfo)
{
  // The empty slot is reserved first and stays empty for a type that is not an interface, so later
  // requests return null at once.
  auto [it, nouveau] = FInterfaces->ParTypeInfo.try_emplace(ATypeInfo);
  if (!nouveau) return it->second.get();
  TRef<TObjInvocateurMultipleInterface> r;
  try
  {
    if (ATypeInfo && ATypeInfo->Kind == tkInterface)
    {
      const TGUID guid = ATypeInfo->Interface->Guid;
      auto g = FInterfaces->ParGuid.find(guid);
      if (g != FInterfaces->ParGuid.end())
        r = g->second;
      else
      {
        r = CreerInvocateurMultiple(ATypeInfo, FGestionException);
        // Types with a zero GUID are not indexed, or unrelated interfaces would share one invoker.
        if (guid != TGUID{}) FInterfaces->ParGuid.emplace(guid, r);
      }
    }
  }
  catch (...)
  {
    // Without this a failed creation would leave an empty slot, read later as a type that has no
    // invoker.
    FInterfaces->ParTypeInfo.erase(ATypeInfo);
    throw;
  }
  it->second = r;
  return r.get();
}

TObjInvocateurMultipleInterface* TGestionnaireInvocateursMultiples::InvocateurInterface(IInfoServiceInvocable* ADescription)
{
  // The slot is created empty; if the creation throws, the next request finds it still empty and
  // tries again.
  auto& r = FInterfaces->ParGuid[ADescription->GetGuid()];
  if (!r) r = CreerInvocateurMultiple(ADescription, FGestionException);
  return r.get();
}

TRef<IInvocateurMultiple> TGestionnaireInvocateursMultiples::GetInvocateur(PTypeInfo ATypeInfo)
{
  return TRef<IInvocateurMultiple>(InvocateurInterface(ATypeInfo));
}

TRef<IInvocateurMultiple> TGestionnaireInvocateursMultiples::GetInvocateur(IInfoServiceInvocable* ADescription)
{
  return TRef<IInvocateurMultiple>(InvocateurInterface(ADescription));
}

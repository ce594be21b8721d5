#include "framework/core/GestionnaireInvocateursMultiples.h"

#include "framework/core/ExceptionCourante.h"
#include "framework/core/InvocateurMultipleInterface.h"

KV_CLASSE_IMPL(TInvocationMultiple)
KV_CLASSE_IMPL(TPileInvocationsMultiples)

TPileInvocationsMultiples::~TPileInvocationsMultiples()
{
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
  if (FPileGeree) delete FPile;
}

void TInvocateurMultipleBase::JournaliserEchecAbonne()
{
  SignalerExceptionCouranteJournalSysteme("Échec d'un abonné d'un évènement multiple, ignoré");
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
        if (guid != TGUID{}) FInterfaces->ParGuid.emplace(guid, r);
      }
    }
  }
  catch (...)
  {
    FInterfaces->ParTypeInfo.erase(ATypeInfo);
    throw;
  }
  it->second = r;
  return r.get();
}

TObjInvocateurMultipleInterface* TGestionnaireInvocateursMultiples::InvocateurInterface(IInfoServiceInvocable* ADescription)
{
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

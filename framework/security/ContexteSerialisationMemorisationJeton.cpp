/*
 * Publishes a login token memory in a serialisation context under a fixed name and finds it again
 * from any context given. The lookup tries the interface entry first, then the object entry.
 */
#include "framework/security/ContexteSerialisationMemorisationJeton.h"

KV_CLASSE_IMPL(TContexteSerialisationMemorisationJeton)

TContexteSerialisationMemorisationJeton::TContexteSerialisationMemorisationJeton(IMemorisationJetonLogin* AMemorisation,
                                                                                 IContexteSerialisation* AParent)
    : TContexteSerialisation(AParent), FMemorisation(AMemorisation)
{
  SetInterface(NomContexteMemorisationJetonLogin, AMemorisation);
}

TRef<IMemorisationJetonLogin> MemorisationJetonDuContexte(IContexteSerialisation* AContexte)
{
  if (!AContexte) return nullptr;
  TRef<IInterface> i;
  // An entry that lacks the expected interface does not end the search; the object entry is still
  // tried.
  if (AContexte->TryGetInterface(NomContexteMemorisationJetonLogin, i))
    if (TRef<IMemorisationJetonLogin> m = Supports<IMemorisationJetonLogin>(i)) return m;
  TObject* objet = nullptr;
  if (AContexte->TryGetObjet(NomContexteMemorisationJetonLogin, objet))
    if (auto* m = dynamic_cast<IMemorisationJetonLogin*>(objet)) return TRef<IMemorisationJetonLogin>(m);
  return nullptr;
}

#include "framework/application/ImplListePersistanceParametresApplicatif.h"

KV_CLASSE_IMPL(TListePersistanceParametresApplicatif)

TRef<IPersistanceParametresApplicatif> TListePersistanceParametresApplicatif::Persistance(
    TypeNiveauDossierSpecial ANiveau)
{
  auto it = FListe.find(ANiveau);
  return it == FListe.end() ? nullptr : it->second;
}

void TListePersistanceParametresApplicatif::Ajouter(IPersistanceParametresApplicatif* APersistance)
{
  if (!FListe.emplace(APersistance->GetNiveauDossierSpecial(), APersistance).second)
    throw EListError(RTLConsts_RS_SGenericDuplicateItem);
}

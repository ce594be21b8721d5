/*
 * Maps each folder level to one settings object, and fetches the list itself from the extension
 * dictionary.
 */
#include "framework/application/ImplListePersistanceParametresApplicatif.h"

#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TListePersistanceParametresApplicatif)

TRef<IPersistanceParametresApplicatif> TListePersistanceParametresApplicatif::Persistance(
    TypeNiveauDossierSpecial ANiveau)
{
  // An unknown level gives null, which callers must test.
  auto it = FListe.find(ANiveau);
  return it == FListe.end() ? nullptr : it->second;
}

void TListePersistanceParametresApplicatif::Ajouter(IPersistanceParametresApplicatif* APersistance)
{
  // The level comes from the object itself, so APersistance must not be null. emplace never
  // overwrites: on a duplicate level the first entry stays and the error is raised.
  if (!FListe.emplace(APersistance->GetNiveauDossierSpecial(), APersistance).second)
    throw EListError(RTLConsts_RS_SGenericDuplicateItem);
}

TRef<IListePersistanceParametresApplicatif> ListePersistanceParametresApplicatif()
{
  return TSingletonDictionnaireExtensions::GetExtension<IListePersistanceParametresApplicatif>();
}

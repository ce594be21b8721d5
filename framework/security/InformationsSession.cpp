/*
 * Fetches a session's information object from its extension dictionary, with the interface type as
 * the key. The readers differ by that type alone, so the caller must know the kind of session
 * first. Pass the lasting extensions, not the cache ones.
 */
#include "framework/security/InformationsSession.h"

#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TInformationsSessionApplicative)
KV_CLASSE_IMPL(TInformationsSessionClientExecutable)

TRef<IInformationsSessionApplicative> InformationsApplicative(TDictionnaireExtensions& AExtensions)
{
  return AExtensions.GetExtension<IInformationsSessionApplicative>();
}

TRef<IInformationsSessionClientExecutable> InformationsClientExecutable(TDictionnaireExtensions& AExtensions)
{
  return AExtensions.GetExtension<IInformationsSessionClientExecutable>();
}

TRef<IInformationsSessionClientHttp> InformationsClientHttp(TDictionnaireExtensions& AExtensions)
{
  return AExtensions.GetExtension<IInformationsSessionClientHttp>();
}

TRef<IInformationsSessionApi> InformationsApi(TDictionnaireExtensions& AExtensions)
{
  return AExtensions.GetExtension<IInformationsSessionApi>();
}

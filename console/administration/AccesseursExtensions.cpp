/*
 * Binds each extension interface to a plain function, so that callers need not name the template
 * or the dictionary's type rules. The session look-ups and the try form search the dictionary
 * handed in by the caller, whereas the last two functions take no argument because they ask the
 * process-wide singleton dictionary.
 */
#include "console/administration/AccesseursExtensions.h"

#include "framework/core/GestionGlobaleEvenements.h"

TRef<IInformationsSessionApplicative> GetInformationsSessionApplicative(const TDictionnaireExtensions& ADictionnaire)
{
  return ADictionnaire.GetExtension<IInformationsSessionApplicative>();
}

TRef<IInformationsSessionClientExecutable> GetInformationsSessionClientExecutable(const TDictionnaireExtensions& ADictionnaire)
{
  return ADictionnaire.GetExtension<IInformationsSessionClientExecutable>();
}

TRef<IInformationsSessionClientHttp> GetInformationsSessionClientHttp(const TDictionnaireExtensions& ADictionnaire)
{
  return ADictionnaire.GetExtension<IInformationsSessionClientHttp>();
}

TRef<IInformationsSessionApi> GetInformationsSessionApi(const TDictionnaireExtensions& ADictionnaire)
{
  return ADictionnaire.GetExtension<IInformationsSessionApi>();
}

bool TryGetGestionSecurisationCompteServeur(const TDictionnaireExtensions& ADictionnaire,
                                            TRef<IGestionSecurisationCompteServeur>& AGestion)
{
  return ADictionnaire.TryGetExtension<IGestionSecurisationCompteServeur>(AGestion);
}

TRef<IMemorisationJetonLogin> GetMemorisationJetonLogin()
{
  return TSingletonDictionnaireExtensions::GetExtension<IMemorisationJetonLogin>();
}

// Goes through the global events component to its manager of multicast invokers, then picks the
// invoker by the type information of the provider interface, which serves as the key.
TRef<IInvocateurMultiple> InvocateurFournisseursInformationsRapportErreur()
{
  return TSingletonDictionnaireExtensions::GetExtension<IGestionGlobaleEvenements>()
      ->GestionnaireInvocateursMultiples()
      .GetInvocateur(TypeInfo<IFournisseurInformationsRapportErreur>());
}

// Typed look-ups of the console's session, login and error-report extensions: the get form
// raises "Extension non recensée", the try-get form answers false and a null reference.
// The controls' own look-ups stand beside their interfaces (console/framework).
#pragma once

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/errors/I_GestionRapportErreur.h"
#include "framework/security/InformationsSession.h"
#include "framework/transport/DonneesAnnexesComposees.h"

// How the login of the server's own account is secured (login-token annex data).
class IGestionSecurisationCompteServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{D17AB527-D8A9-4D2E-934E-CBAAE6A26359}")
};

TRef<IInformationsSessionApplicative> GetInformationsSessionApplicative(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionClientExecutable> GetInformationsSessionClientExecutable(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionClientHttp> GetInformationsSessionClientHttp(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionApi> GetInformationsSessionApi(const TDictionnaireExtensions& ADictionnaire);
bool TryGetGestionSecurisationCompteServeur(const TDictionnaireExtensions& ADictionnaire,
                                            TRef<IGestionSecurisationCompteServeur>& AGestion);
TRef<IMemorisationJetonLogin> GetMemorisationJetonLogin();
// The multicast invoker of the error-report information providers, from the process's
// events component (raises "Extension non recensée" when none is registered).
TRef<IInvocateurMultiple> InvocateurFournisseursInformationsRapportErreur();

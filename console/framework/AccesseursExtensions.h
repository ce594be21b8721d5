// Typed look-ups of the console's extensions: the get form raises "Extension non recensée",
// the try-get form answers false and a null reference.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/I_MonsieurFiche.h"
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

// The bases the user opened last, the most recent first.
class IGestionDernieresBasesOuvertes : public virtual IInterface
{
public:
  KV_INTERFACE("{97F7AC23-CAC2-4AAF-BCC3-817415E24F46}")
  virtual std::int32_t NombreBases() = 0;
  virtual std::string CheminBase(std::int32_t ANumero) = 0;
};

TRef<IInformationsSessionApplicative> GetInformationsSessionApplicative(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionClientExecutable> GetInformationsSessionClientExecutable(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionClientHttp> GetInformationsSessionClientHttp(const TDictionnaireExtensions& ADictionnaire);
TRef<IInformationsSessionApi> GetInformationsSessionApi(const TDictionnaireExtensions& ADictionnaire);
bool TryGetGestionSecurisationCompteServeur(const TDictionnaireExtensions& ADictionnaire,
                                            TRef<IGestionSecurisationCompteServeur>& AGestion);
TRef<IMemorisationJetonLogin> GetMemorisationJetonLogin();
bool TryGetMonsieurFiche(TRef<IMonsieurFiche>& AMonsieurFiche);
bool TryGetGestionDernieresBasesOuvertes(TRef<IGestionDernieresBasesOuvertes>& AGestion);
// The multicast invoker of the error-report information providers, from the process's
// events component (raises "Extension non recensée" when none is registered).
TRef<IInvocateurMultiple> InvocateurFournisseursInformationsRapportErreur();

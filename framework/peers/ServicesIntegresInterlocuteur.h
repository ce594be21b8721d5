// The services every serving endpoint offers: the proxies service, which hands a
// calling peer the proxies of the endpoint's services and notifications (each with its
// descriptor) and its annex-data manager, and the constraint-verification service; and
// the calling side's loading of those proxies. Main thread only.
#pragma once

#include <exception>
#include <functional>

#include <cstdint>

#include "framework/core/ServiceDeclare.h"
#include "framework/peers/I_Interlocuteur.h"

class TInterlocuteur;

class IServiceGestionProxies : public virtual IInterface
{
public:
  KV_INTERFACE("{0EC02013-FAA4-4916-BCD2-556B43D6F34E}")
  virtual void RecupererProxies(std::uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                TRef<IGestionDonneesAnnexes>& AGestion, TypeTableauProxies& ATableauProxiesNotif) = 0;
};
KV_SERVICE(IServiceGestionProxies, IInterface,
           (RecupererProxies, "ATypeDeClient", KvSortie("ATableauProxies"), KvSortie("AGestion"), KvSortie("ATableauProxiesNotif")))

class IServiceVerificationContraintesApplicatives : public virtual IInterface
{
public:
  KV_INTERFACE("{A51C3E87-96D2-4F0B-8B74-2E1F6D9C0A38}")
  virtual void VerifierContraintesApplicatives() = 0;
};
KV_SERVICE(IServiceVerificationContraintesApplicatives, IInterface, (VerifierContraintesApplicatives))


// The endpoint is borrowed: it owns the proxy list that keeps this service.
class TServiceGestionProxies : public TServiceInvocable, public virtual IServiceGestionProxies
{
  KV_CLASSE(TServiceGestionProxies, TServiceInvocable)
  KV_INTERFACES(IServiceGestionProxies)
  TServiceGestionProxies(TListeProxiesServicesInvocables* AListe, TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                         IAvecGestionDonneesAnnexes* AAvecGestion, TypeClasseFormatSerialisation AFiltre)
      : TServiceInvocable(AListe), FGestionnaireCS(AGestionnaireCS), FAvecGestion(AAvecGestion), FFiltre(AFiltre)
  {
  }
  void DefinirProxies() override;
  void RecupererProxies(std::uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies, TRef<IGestionDonneesAnnexes>& AGestion,
                        TypeTableauProxies& ATableauProxiesNotif) override;

private:
  TGestionnaireInvocateursMultiplesCS* FGestionnaireCS;
  IAvecGestionDonneesAnnexes* FAvecGestion;
  TypeClasseFormatSerialisation FFiltre;
};

class TServiceVerificationContraintesApplicatives
    : public TServiceInvocable,
      public virtual IServiceVerificationContraintesApplicatives,
      public KV_AVEC_CONTEXTE(IServiceVerificationContraintesApplicatives, VerifierContraintesApplicatives)
{
  KV_CLASSE(TServiceVerificationContraintesApplicatives, TServiceInvocable)
  KV_INTERFACES(IServiceVerificationContraintesApplicatives)
  TServiceVerificationContraintesApplicatives(TListeProxiesServicesInvocables* AListe, IInterlocuteur* AInterlocuteur)
      : TServiceInvocable(AListe), FInterlocuteur(AInterlocuteur)
  {
  }
  void DefinirProxies() override;
  // The subscribers are told which image checks: the caller of this call.
  void VerifierContraintesApplicatives(const TContexteAppel& AAppel) override
  {
    FInterlocuteur->VerifierContraintesApplicatives(AAppel.IdSource);
  }

private:
  IInterlocuteur* FInterlocuteur;
};

// Publishes the two services on a real endpoint's proxy list.
void CreerServicesIntegres(TInterlocuteur& AInterlocuteur);

// The calling side: asks the partner for its proxies through AInvocateur, lists them
// (and its notification proxies in AGestionnaireCS when given), runs the partner's
// constraint verification, and gives back the partner's annex-data manager (put in
// *AGestionAvantVerification first when given: the verification carries the caller's annex data).
TRef<IGestionDonneesAnnexes> ChargerProxiesClient(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                                                  TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                                                  TypeClasseFormatSerialisation AFiltre,
                                                  TRef<IGestionDonneesAnnexes>* AGestionAvantVerification = nullptr);
// The same without waiting: AFin gets, later on the loop, the partner's annex-data manager
// or the failure (what ChargerProxiesClient would raise). AAvantVerification is given the
// manager once the proxies are listed, before the verification leaves.
void ChargerProxiesClientSansAttendre(TListeProxiesServicesInvocables& AListe, IInvocateurService* AInvocateur,
                                      TGestionnaireInvocateursMultiplesCS* AGestionnaireCS, TypeClasseFormatSerialisation AFiltre,
                                      std::function<void(IGestionDonneesAnnexes*)> AAvantVerification,
                                      std::function<void(TRef<IGestionDonneesAnnexes>, std::exception_ptr)> AFin);

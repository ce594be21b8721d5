#include "console/security/GestionCacheParametresSecurite.h"

#include "framework/application/I_MessageSimple.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TGestionCacheParametresSecurite)

TGestionCacheParametresSecurite::TGestionCacheParametresSecurite(bool ACompteReferences)
    : TObjetInterfacable(ACompteReferences)
{
}

TGestionCacheParametresSecurite::~TGestionCacheParametresSecurite() = default;

bool TGestionCacheParametresSecurite::GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& AService)
{
  AService = nullptr;
  TRef<IInterlocuteur> pair;
  if (!GetInterlocuteur(pair) || !pair) return false;
  AService = pair->GetListeProxies().TryService<IServiceSecuriteServeurTCP>();
  return AService != nullptr;
}

void TGestionCacheParametresSecurite::Actualiser()
{
  TRef<IServiceSecuriteServeurTCP> service;
  if (!GetServiceSecurite(service)) return;
  // Read whole before anything is kept: a failed call leaves the last values as they were.
  std::int32_t niveau = 0;
  bool filtrage = false, parInterdiction = false;
  TypeParametreInterdictionApplication interdictions;
  std::vector<TypeIPBlackListage> regles;
  service->GetParametres(niveau, filtrage, parInterdiction, interdictions, regles);
  std::vector<TypeIPPosteConnecte> postes = service->GetListePostesConnectes();
  std::vector<double> dates = service->GetDatesSaturation();
  FNiveauSecurite = niveau;
  FFiltrageDesApplications = filtrage;
  FGererParInterdiction = parInterdiction;
  FInterdictionApplication = interdictions;
  FListeIPBlackListage = std::move(regles);
  FListePostesConnectes = std::move(postes);
  FDatesSaturation = std::move(dates);
}

void TGestionCacheParametresSecurite::GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications,
                                                    bool& AGererParInterdiction,
                                                    TypeParametreInterdictionApplication& AInterdictionApplication,
                                                    std::vector<TypeIPBlackListage>& AListeIPBlackListage) const
{
  ANiveauSecurite = FNiveauSecurite;
  AFiltrageDesApplications = FFiltrageDesApplications;
  AGererParInterdiction = FGererParInterdiction;
  AInterdictionApplication = FInterdictionApplication;
  AListeIPBlackListage = FListeIPBlackListage;
}

void TGestionCacheParametresSecurite::EffacerBlackList()
{
  TRef<IServiceSecuriteServeurTCP> service;
  if (!GetServiceSecurite(service)) return;
  try
  {
    service->EffacerBlackList();
  }
  catch (const std::exception& E)
  {
    SignalerErreurSimpleSansTitre(E.what());
  }
}

#include "console/servers/FrameConfigMajAS.h"

#include "console/servers/GestionServeurAdministre.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "framework/application/I_InformationApplication.h"

TFrameConfigMajAS::TFrameConfigMajAS(QWidget* AOwner, TGestionServeurAdministre* AEntite)
    : TFrameConfigMaj(AOwner), FEntite(AEntite)
{
  SetName("FrameConfigMajAS");
  if (FEntite)
  {
    FEntite->AbonnerActualisable(this, true);
    FAbonne = true;
  }
  try
  {
    Actualiser();
    SetAlign(alClient);
    // The screen's graphic client drives this frame as its low-level client.
    TRef<IClientSvcMaj> client(new TClientSvcMajGraphique(this));
    Initialiser(client.get());
  }
  catch (...)
  {
    // Not built: the refresh service must not keep a frame that is going.
    if (FAbonne) FEntite->DesabonnerActualisable(this, true);
    throw;
  }
}

TFrameConfigMajAS::~TFrameConfigMajAS()
{
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, true);
}

IServiceASConfigMaj& TFrameConfigMajAS::Service()
{
  if (!FService) FService = FEntite->GetService<IServiceASConfigMaj>();
  return *FService;
}

void TFrameConfigMajAS::Actualiser()
{
  FService = FEntite->GetService<IServiceASConfigMaj>();
  TypeParamClientSvcMaj param;
  bool connecte = false;
  TypeVersion meilleure;
  FService->GetInformations(param, connecte, meilleure);
  FParam = param;
  FConnecte = connecte;
  FMeilleureVersion = meilleure;
}

TRef<IInformationApplication> TFrameConfigMajAS::GetInformationApplication()
{
  return FEntite ? TRef<IInformationApplication>(FEntite->InformationApplicationServeur()) : nullptr;
}

void TFrameConfigMajAS::SetParam(const TypeParamClientSvcMaj& AParam)
{
  Service().SetParam(AParam);
  FParam = AParam;
}

void TFrameConfigMajAS::SetMeilleureVersion(const TypeVersion& AVersion)
{
  Service().SetMeilleureVersion(AVersion);
  FMeilleureVersion = AVersion;
}

TypeVersion TFrameConfigMajAS::ChercherDerniereVersion(bool AForcerInterrogation)
{
  TypeVersion v;
  Service().ChercherDerniereVersionEx(AForcerInterrogation, v);
  return v;
}

bool TFrameConfigMajAS::VersionDisponible(const TypeVersion& AVersion) { return Service().VersionDisponible(AVersion); }
void TFrameConfigMajAS::TelechargerVersion(const TypeVersion& AVersion) { Service().TelechargerVersion(AVersion); }
std::int32_t TFrameConfigMajAS::NombreAutresClientsDeMemeExecutable() { return Service().NombreAutresClientsDeMemeExecutable(); }
void TFrameConfigMajAS::InstallerVersion(const TypeVersion& AVersion) { Service().InstallerVersion(AVersion); }
bool TFrameConfigMajAS::ServiceTelechargementAccessible() { return Service().ServiceTelechargementAccessible(); }
bool TFrameConfigMajAS::DroitDEcrireDans(const std::string& ACheminUnc) { return Service().DroitDEcrireDans(ACheminUnc); }

std::string TFrameConfigMajAS::GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal)
{
  return Service().GetJournal(ACategories, AIndiceJournal);
}

bool TFrameConfigMajAS::ArretPossible(std::string& ARaisonRefus) { return Service().ArretPossiblePourDemandeMaj(ARaisonRefus); }
void TFrameConfigMajAS::AttendreConnexionServiceMaj() { Service().AttendreConnexionServiceMaj(); }

bool TFrameConfigMajAS::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                                      TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                                      TypeNatureDelaiAvantMaj& ANatureDelai)
{
  return Service().MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

// ---------------------------------------------------------------------------
TKVSkinFrame* TInstanciateurConfigMajAS::Instancier(QWidget* AOwner)
{
  return new TFrameConfigMajAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()));
}

KV_CLASSE_IMPL(TFrameConfigMajAS)
KV_CLASSE_IMPL(TInstanciateurConfigMajAS)

#include "framework/application/ImplGestionInstancesApplication.h"

#include "framework/application/VerrousNommes.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TGestionInstancesApplication)

TGestionInstancesApplication::TGestionInstancesApplication(IInformationApplication* AInformation,
                                                           IContexteExecution* AContexte, bool AGlobal,
                                                           std::int32_t ANombreNumeros, const std::string& ASuffixe)
    : TObjetInterfacable(true)
{
  const std::string base = Format("%s %s %s", {AInformation->NomApplication(),
                                               TypeVersion(AInformation->Version(), ANombreNumeros).EnChaine("."),
                                               AContexte ? AContexte->Identifiant() : std::string()});
  FNomSemaphore = Format("%s\\%s%s", {AGlobal ? "Global" : "Local", base, ASuffixe});
  // The broadcast message of the desktop has no counterpart here: a running copy is
  // told apart by its lock only.
  FMessageDiffusion = 0;
}

TGestionInstancesApplication::~TGestionInstancesApplication() = default;

std::string TGestionInstancesApplication::Candidat(std::int32_t ARang) const
{
  return ARang <= 1 ? FNomSemaphore : FNomSemaphore + std::to_string(ARang);
}

bool TGestionInstancesApplication::Reserver(std::int32_t ANombreMax)
{
  if (FSemaphore && FSemaphore->EstPris()) return true;
  for (std::int32_t i = 1; i <= ANombreMax; ++i)
  {
    auto v = std::make_unique<TVerrouNomme>(Candidat(i));
    if (v->Essayer())
    {
      FSemaphore = std::move(v);
      return true;
    }
  }
  return false;
}

bool TGestionInstancesApplication::InstanceExiste(std::int32_t ANombreMax)
{
  for (std::int32_t i = 1; i <= ANombreMax; ++i)
  {
    if (FSemaphore && FSemaphore->CheminFichier() == TVerrouNomme(Candidat(i)).CheminFichier()) return true;
    TVerrouNomme v(Candidat(i));
    if (!v.Essayer()) return true;
  }
  return false;
}

bool TGestionInstancesApplication::Verifier(std::int32_t ANombreMax, std::string& AMessage, bool)
{
  AMessage.clear();
  if (Reserver(ANombreMax)) return true;
  AMessage = ANombreMax == 1 ? LoadResString(ImplGestionInstancesApplication_RS_MessageDeuxiemeLancement)
                             : Format(LoadResString(ImplGestionInstancesApplication_RS_MessageNiemeLancement),
                                      {ANombreMax});
  return false;
}

#include "framework/application/ImplGestionInstancesApplication.h"

#include "framework/application/VerrousNommes.h"
#include "framework/core/Format.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/Fichiers.h"

#include <zlib.h>

#include <cerrno>

KV_CLASSE_IMPL(TGestionInstancesApplication)

TGestionInstancesApplication::TGestionInstancesApplication(IInformationApplication* AInformation,
                                                           IContexteExecution* AContexte, bool AGlobal,
                                                           std::int32_t ANombreNumeros, const std::string& ASuffixe,
                                                           const std::string& ADossierVerrous)
    : TObjetInterfacable(true), FDossierVerrous(ADossierVerrous)
{
  const std::string base = Format("%s %s %s", {AInformation->NomApplication(),
                                               TypeVersion(AInformation->Version(), ANombreNumeros).EnChaine("."),
                                               AContexte ? AContexte->Identifiant() : std::string()});
  // "Local" is the desktop session: the copies of one user on two displays run side by side
  // (and share the user's sockets), a second start on the same display is refused.
  const std::string affichage = AGlobal ? std::string() : AffichageCourant();
  FNomSemaphore = Format("%s\\%s%s%s", {AGlobal ? "Global" : "Local", base,
                                          affichage.empty() ? std::string() : " [" + affichage + "]", ASuffixe});
  // A refused launch asks the running copies of the same executable to come forward;
  // the id stands for that message (its receivers register under the same name).
  FActivation = DecrireMessageInterProcessus(Fichiers::CheminExecutable(), OIP_Activation);
  const auto crc = ::crc32(0L, reinterpret_cast<const Bytef*>(FActivation.Nom.data()),
                           static_cast<uInt>(FActivation.Nom.size()));
  FMessageDiffusion = 0xC000u + static_cast<std::uint32_t>(crc % 0x4000u);
}

TGestionInstancesApplication::~TGestionInstancesApplication() = default;

std::string TGestionInstancesApplication::Candidat(std::int32_t ARang) const
{
  return ARang <= 1 ? FNomSemaphore : FNomSemaphore + std::to_string(ARang);
}

std::string TGestionInstancesApplication::CheminVerrou() const { return TVerrouNomme(Candidat(1), FDossierVerrous).CheminFichier(); }

bool TGestionInstancesApplication::EcrireProprietaire(const std::string& ATexte)
{
  return FSemaphore && FSemaphore->EcrireContenu(ATexte);
}

bool TGestionInstancesApplication::Reserver(std::int32_t ANombreMax)
{
  if (FSemaphore && FSemaphore->EstPris()) return true;
  FErreurReservation = 0;
  for (std::int32_t i = 1; i <= ANombreMax; ++i)
  {
    auto v = std::make_unique<TVerrouNomme>(Candidat(i), FDossierVerrous);
    if (v->Essayer())
    {
      FSemaphore = std::move(v);
      return true;
    }
    if (FErreurReservation == 0 || FErreurReservation == EWOULDBLOCK) FErreurReservation = v->Erreur();
    // A lock file that cannot be made will not be made under another name either.
    if (v->Erreur() != EWOULDBLOCK) return false;
  }
  return false;
}

bool TGestionInstancesApplication::InstanceExiste(std::int32_t ANombreMax)
{
  for (std::int32_t i = 1; i <= ANombreMax; ++i)
  {
    if (FSemaphore && FSemaphore->CheminFichier() == TVerrouNomme(Candidat(i), FDossierVerrous).CheminFichier()) return true;
    TVerrouNomme v(Candidat(i), FDossierVerrous);
    if (!v.Essayer()) return true;
  }
  return false;
}

bool TGestionInstancesApplication::Verifier(std::int32_t ANombreMax, std::string& AMessage, bool ADiffuser)
{
  AMessage.clear();
  if (Reserver(ANombreMax)) return true;
  // Only the copies of the same desktop session come forward: another display's is left alone.
  if (ADiffuser) DiffuserMessageInterProcessus(FActivation, true);
  AMessage = ANombreMax == 1 ? LoadResString(ImplGestionInstancesApplication_RS_MessageDeuxiemeLancement)
                             : Format(LoadResString(ImplGestionInstancesApplication_RS_MessageNiemeLancement),
                                      {ANombreMax});
  return false;
}

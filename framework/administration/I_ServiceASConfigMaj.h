// The administration service of the relay's automatic updates, called by the consoles:
// each method is carried out by the relay's low-level update client. Methods are
// invoked by GUID and position: their order is part of the format.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/administration/I_ClientSvcMaj.h"

class IServiceASConfigMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{142AC0E3-9632-46A9-A82F-A212121C106A}")
  // The stored parameters, whether the update service is ready, and the best version.
  virtual void GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleureVersion) = 0;
  virtual void SetParam(const TypeParamClientSvcMaj& AParam) = 0;
  virtual void SetMeilleureVersion(const TypeVersion& AVersion) = 0;
  virtual void ChercherDerniereVersionEx(bool AForcerInterrogation, TypeVersion& AVersion) = 0;
  virtual bool VersionDisponible(const TypeVersion& AVersion) = 0;
  virtual void TelechargerVersion(const TypeVersion& AVersion) = 0;
  virtual std::int32_t NombreAutresClientsDeMemeExecutable() = 0;
  virtual void InstallerVersion(const TypeVersion& AVersion) = 0;
  virtual bool ServiceTelechargementAccessible() = 0;
  virtual bool DroitDEcrireDans(const std::string& ACheminUnc) = 0;
  // The update service's journal as XML text.
  virtual std::string GetJournal(std::span<const std::string> ACategories, std::int32_t AIndiceJournal) = 0;
  virtual bool ArretPossiblePourDemandeMaj(std::string& ARaisonRefus) = 0;
  virtual void Demarrer() = 0;
  virtual void AttendreConnexionServiceMaj() = 0;
  virtual bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                             std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) = 0;
};
KV_SERVICE(IServiceASConfigMaj, IInterface,
           (GetInformations, KvSortie("AParam"), KvSortie("AConnecte"), KvSortie("AMeilleureVersion")), (SetParam, "AParam"),
           (SetMeilleureVersion, "AVersion"), (ChercherDerniereVersionEx, "AForcerInterrogation", KvSortie("AVersion")),
           (VersionDisponible, "AVersion"), (TelechargerVersion, "AVersion"), (NombreAutresClientsDeMemeExecutable),
           (InstallerVersion, "AVersion"), (ServiceTelechargementAccessible), (DroitDEcrireDans, "ACheminUnc"),
           (GetJournal, "ACategories", "AIndiceJournal"), (ArretPossiblePourDemandeMaj, KvSortie("ARaisonRefus")),
           (Demarrer), (AttendreConnexionServiceMaj),
           (MajProgrammee, KvSortie("AProduit"), KvSortie("AGenreApp"), KvSortie("AVersion"), KvSortie("ANbSecondesAvantMaj"),
            KvSortie("ANatureDelai")))

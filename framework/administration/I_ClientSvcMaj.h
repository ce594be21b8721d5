// The update client inside the program: the low-level client that owns the link to the
// update service, its parameters and the subscriber multicast, and the facade over it
// that the rest of the program calls (found in the extension dictionary).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/application/Version.h"
#include "framework/administration/I_ServiceSvcMaj.h"
#include "framework/administration/Type_ParamClientSvcMaj.h"

class IInformationApplication;

// The end of an operation that asks the update service: its value, or what ended it. It
// runs once, later, on the loop.
template <class T>
using TFinSvcMaj = std::function<void(T AValeur, std::exception_ptr AErreur)>;
using TFinSvcMajSimple = std::function<void(std::exception_ptr AErreur)>;

// The operations marked guarded ask the update service and complete later; they end with
// EAbort "La connexion avec le service de mise à jour n'est pas établie." while the service
// is not ready.
class IClientBasNiveauSvcMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{04ACE108-3DF2-4D02-9BFC-D3BAC006B3F0}")
  virtual TRef<IInformationApplication> GetInformationApplication() = 0;
  virtual TypeParamClientSvcMaj GetParam() = 0;
  // Stores and saves; when the effective options or hour changed, tells a ready service
  // and replans the scheduled update.
  virtual void SetParam(const TypeParamClientSvcMaj& AParam) = 0;
  // True from PretAServir until disconnection or a stop for update.
  virtual bool GetConnecte() = 0;
  // Started with the switch "maj".
  virtual bool GetModeMaj() = 0;
  virtual TypeVersion GetMeilleureVersion() = 0;
  // A different version replaces the best one and clears its "available" mark.
  virtual void SetMeilleureVersion(const TypeVersion& AVersion) = 0;
  // The scheduling switch: a scheduled update is planned only while it is on.
  virtual bool GetMajEnAttente() = 0;
  virtual void SetMajEnAttente(bool AValeur) = 0;
  // True once the service asked the program to stop for an update; never cleared.
  virtual bool GetArretPourMajDemande() = 0;
  // Guarded.
  virtual void ChercherDerniereVersion(bool AForcerInterrogation, TFinSvcMaj<TypeVersion> AFin) = 0;
  virtual void VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin) = 0;
  virtual void TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) = 0;
  virtual void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin) = 0;
  virtual void InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) = 0;
  virtual void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) = 0;
  virtual void DroitDEcrireDans(const std::string& ACheminUnc, TFinSvcMaj<bool> AFin) = 0;
  virtual void GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                          TFinSvcMaj<std::string> AFin) = 0;
  virtual void InstallerVersionAEchoue(const TypeVersion& AVersion, std::int32_t AIntervalle, TFinSvcMaj<bool> AFin) = 0;
  // Guarded, and refused by a service without major updates.
  virtual void LaVersionEstInstallee(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin) = 0;
  virtual void InstallerVersionMajeure(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin) = 0;
  // Whether the program may stop now, with the reason of a refusal.
  virtual bool ArretPossible(std::string& ARaisonRefus) = 0;
  // Starts the connection to the service: it goes on without anyone waiting.
  virtual void Demarrer() = 0;
  // AFin once the service is ready, refused or gone, or after the connection's delay at
  // most; read GetConnecte then.
  virtual void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) = 0;
  virtual bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                             TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                             TypeNatureDelaiAvantMaj& ANatureDelai) = 0;
  virtual void AjouterAbonne(IAbonneClientSvcMaj* AAbonne) = 0;
  virtual void RetirerAbonne(IAbonneClientSvcMaj* AAbonne) = 0;
};

// The facade. Its journal source reads the update service's journal; an extraction is
// refused.
class IClientSvcMaj : public virtual ISourceJournalEvenements
{
public:
  KV_INTERFACE("{58DA1C67-183D-4814-A268-A8C518F3A919}")
  virtual bool GetConnecte() = 0;
  virtual void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) = 0;
  virtual TypeParamClientSvcMaj GetParam() = 0;
  virtual void SetParam(const TypeParamClientSvcMaj& AParam) = 0;
  virtual TRef<IInformationApplication> GetInformationApplication() = 0;
  virtual TypeVersion GetMeilleureVersion() = 0;
  virtual void SetMeilleureVersion(const TypeVersion& AVersion) = 0;
  virtual void Demarrer() = 0;
  virtual void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) = 0;
  // An explicit request to update now; AFin with true when the service asked the program
  // to stop.
  virtual void LancerMiseAJour(TFinSvcMaj<bool> AFin) = 0;
  virtual bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                             TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                             TypeNatureDelaiAvantMaj& ANatureDelai) = 0;
  virtual void AjouterAbonne(IAbonneClientSvcMaj* AAbonne) = 0;
  virtual void RetirerAbonne(IAbonneClientSvcMaj* AAbonne) = 0;
  virtual TRef<IClientBasNiveauSvcMaj> GetClientBasNiveau() = 0;
};

class IClientSvcMajSecondaire : public virtual IClientSvcMaj
{
public:
  KV_INTERFACE("{C082FC95-59FE-437C-8CD9-1DE78707117F}")
  // Brings the program to AVersion; AFin with true when the update service asked the
  // program to stop for the update. ASiDejaTelechargee: the version may be installed
  // automatically only once the service holds it. AAutomatique: failures are swallowed and
  // only the stored parameters decide whether to install.
  virtual void MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique,
                                  TFinSvcMaj<bool> AFin) = 0;
  // Starts the installed version AVersion, or installs it first when the user agrees,
  // and ends the program: true then. A program without user interface does nothing: false.
  virtual void InstallerVersionCompatible(const TypeVersion& AVersion, bool AAutomatique, TFinSvcMaj<bool> AFin) = 0;
};

// The machine's list of administrable servers, "ListeServeursAdministrables.xml": each
// locally administrable server declares itself there so that a console of the same
// installation can list and reach it. Every operation re-reads the file under a flock
// on a lock file beside it, shared by the services and the consoles. It lives in the
// component's versioned common folder; folder, lock file and list are writable by their
// owner and the administration group only. Paths are kept as given and compared exactly,
// service identifiers ignoring case, and names are compared in code, never put in XPath.
#pragma once

#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/Version.h"

struct TypeInfosServeurAdministre
{
  std::string NomTubeNomme;
  std::string Nom;
  std::string Descriptif;
  std::string IdentifiantServiceWindows;
  std::string CheminCompletExe;
  TypeVersion Version;
  TypePlateforme Plateforme = win32;
  TypePaysDistribution PaysDistribution = FRANCE;
  std::string GUID;
};

struct TypeInfosExecutable
{
  std::string CheminCompletExe;
  TypeVersion Version;
  TypePlateforme Plateforme = win32;
  TypePaysDistribution PaysDistribution = FRANCE;
};

struct TypeInfosServeurs
{
  std::vector<TypeInfosExecutable> InfosExecutables;
  std::vector<TypeInfosServeurAdministre> InfosServeursSignales;
};

class TPersistanceInfosServeursAdministres
{
public:
  // The list in the versioned folder of AIDComposant (the same for a server and its
  // console: "ADMINZORORO" for the relay).
  TPersistanceInfosServeursAdministres(IInformationApplication* AInformationApplication, IDossierSpecial* ADossierSpecial,
                                       const std::string& AIDComposant);
  // The list in ADossier (created when missing).
  TPersistanceInfosServeursAdministres(IInformationApplication* AInformationApplication, const std::string& ADossier);
  TPersistanceInfosServeursAdministres(const TPersistanceInfosServeursAdministres&) = delete;
  TPersistanceInfosServeursAdministres& operator=(const TPersistanceInfosServeursAdministres&) = delete;

  // Entries whose executable no longer exists are dropped (and the file saved).
  TypeInfosServeurs GetInfosServeursAdministres();
  // False when an identical entry exists (nothing written) or the save failed.
  // AAncienneVersion: the version the entry had when it changed, empty otherwise.
  bool AjouterInfosServeur(const TypeInfosServeurAdministre& AInfos, TypeVersion& AAncienneVersion);
  bool SupprimerServeur(const std::string& AIdentifiantServiceWindows);
  void MettreAJourVersionInstallation(const std::string& ACheminCompletExe, const TypeVersion& ANouvelleVersion);

  const std::string& NomFichier() const { return FNomFichier; }
  const std::string& NomFichierVerrou() const { return FNomVerrou; }

private:
  void PreparerDossier(const std::string& ADossier);

  TRef<IInformationApplication> FInformationApplication;
  std::string FNomFichier;
  std::string FNomVerrou;
};

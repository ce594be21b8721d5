// The program's folders: Kovalin/<product>/<application>/<level>[/<country>][/<file>][/<instance>]
// under the common data, documents or temporary base.
#pragma once

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"

class ISurchargeRepertoiresWindows;

class TDossierSpecial : public TObjetInterfacable, public virtual IDossierSpecial
{
  KV_CLASSE(TDossierSpecial, TObjetInterfacable)
  KV_INTERFACES(IDossierSpecial)
  // AContexte and ASurcharge may be nil. ACreer false: the folders are named, never made
  // (a check that must change nothing).
  TDossierSpecial(IInformationApplication* AInformation, IContexteExecution* AContexte,
                  ISurchargeRepertoiresWindows* ASurcharge, bool ACreer = true);

  // IDossierSpecial
  std::string DossierSpecial(std::uint8_t ABase, TypeNiveauDossierSpecial ANiveau, std::uint8_t AOptions,
                             const std::string& ANomFichier) override;
  std::string DossierSpecialApplication(const std::string& ANomApplication, std::uint8_t ABase,
                                        TypeNiveauDossierSpecial ANiveau, std::uint8_t AOptions,
                                        const std::string& ANomFichier) override;
  std::string DossierContexte(IContexteExecution* AContexte) override;
  std::string DossierDonnees() override;
  bool SetDossierDonnees(const std::string& ADossier) override;

private:
  TRef<IInformationApplication> FInformation;
  std::string FDossierDonnees;
  std::string FDonneesCommunes;
  std::string FDocuments;
  bool FCreer = true;
};

// The folder of the program's journals: the one systemd gave the service (LogsDirectory=),
// else "Journaux" in ADossierSpecial's data folder.
std::string DossierJournauxApplication(IDossierSpecial* ADossierSpecial);

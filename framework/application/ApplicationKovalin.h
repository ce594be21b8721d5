// The application object: every program is one, run through its build, run and
// finish phases; each phase's failure goes to a reporting operation of its own.
// Two flavours: a console program (ApplicationKovalinConsole) and an event-loop one
// (ApplicationKovalinBoucle). The build sweeps the temporary files that writes killed in
// the middle left in the common data tree and the registry's folder, with a syslog
// notice when it removed any.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Classe.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"

class IInformationApplication;
class IContexteExecution;
class IDossierSpecial;
class ISurchargeRepertoiresWindows;
class IGestionGlobaleEvenements;

// Announces that the application is closing.
struct TNotifFermetureApplication
{
  using Invocateur = TInvocateurMultiple<>;
};

// The process's exit status, as the reports set it; the program block returns it.
int CodeSortieApplication();
void DefinirCodeSortieApplication(int ACode);

class TApplicationKovalin : public TObject
{
  KV_CLASSE(TApplicationKovalin, TObject)
  // Either interface may be nil; the context is registered only with the information.
  TApplicationKovalin(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution,
                      bool AOrdreStrictSuppressions);
  ~TApplicationKovalin() override;
  TApplicationKovalin(const TApplicationKovalin&) = delete;
  TApplicationKovalin& operator=(const TApplicationKovalin&) = delete;

  void Execute();

  // Virtual so that a test may follow the order of an application's registrations.
  virtual void AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension);
  virtual void AjouterExtensions(const std::vector<TGUID>& AGuids, TInterfaceDonnee AExtension);
  virtual void SupprimerExtension(const TGUID& AGuid);

  TRef<IInformationApplication> GetInformationApplication() const;
  TRef<IDossierSpecial> GetDossierSpecial() const;
  bool TryGetInformationApplication(TRef<IInformationApplication>& AInformation) const;
  bool TryGetContexteExecution(TRef<IContexteExecution>& AContexte) const;
  bool TryGetDossierSpecial(TRef<IDossierSpecial>& ADossier) const;
  TRef<ISurchargeRepertoiresWindows> GetSurchargeRepertoiresWindows() const;
  TRef<IGestionGlobaleEvenements> GetGestionGlobaleEvenements() const;
  TGestionnaireInvocateursMultiples& GestionnaireInvocateursMultiples() const;

  const std::string& Nom() const { return FNom; }
  TDictionnaireExtensions& DictionnaireExtensions() const { return *FDictionnaireExtensions; }

  virtual void AfficherAide(const std::string& AIdentifiant);
  virtual std::string TitreAide(const std::string& AIdentifiant);

protected:
  virtual void Initialiser();
  virtual void Executer() {}
  virtual void Finaliser();
  virtual void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) = 0;
  virtual void SignalerErreurExecution(TClass AClasse, const std::string& AMessage) = 0;
  virtual void SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage) = 0;

private:
  std::string FNom;
  TDictionnaireExtensions* FDictionnaireExtensions;
};

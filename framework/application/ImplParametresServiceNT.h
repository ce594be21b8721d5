// The description of the program's service: name, display name, description,
// executable, command line, dependencies and account.
#pragma once

#include <string>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"

// Describes a service through an interface and three layers of classes. The first layer stores
// ready-made values and passes a stop request on to a handler; the second derives the service name
// and command line from version and identifier; the third supplies a fixed complement for the
// display name and can be instantiated. The two factory functions at the end return that last
// class behind the interface, so callers depend on neither the layers nor the naming rules.
class IGestionArretApp;

// Both factory functions use this text as the description of the service, so a change shows in
// each.
KV_RESOURCESTRING(InstanciateursCommunsZororoMir_RS_DescriptionServiceNTServeur, "Service du Zororo MIRELTO")

class IParametresServicesNT : public virtual IInterface
{
public:
  KV_INTERFACE("{EEF86A50-6129-4117-A006-BE19E2768419}")
  virtual std::string NomService() = 0;
  virtual std::string NomAffiche() = 0;
  virtual std::string Description() = 0;
  virtual std::string Executable() = 0;
  // Arguments only, without the executable path, which Executable returns separately.
  virtual std::string ParametresLigneDeCommande() = 0;
  virtual std::vector<std::string> Dependances() = 0;
  virtual std::string Login() = 0;
  virtual std::string MotDePasse() = 0;
  // Takes no argument and returns nothing, so a caller cannot learn from it whether a stop handler
  // was present.
  virtual void SignalerArret() = 0;
};

// Stores its arguments unchanged and checks none of them; whoever derives from it is responsible
// for consistent names and parameters.
class TParametresServiceNT : public TObjetInterfacable, public virtual IParametresServicesNT
{
  KV_CLASSE(TParametresServiceNT, TObjetInterfacable)
  KV_INTERFACES(IParametresServicesNT)
  TParametresServiceNT(IGestionArretApp* AArret, const std::string& ANomService, const std::string& ADescription,
                       const std::string& AExecutable, const std::string& AParametres,
                       const std::vector<std::string>& ADependances, const std::string& ALogin,
                       const std::string& AMotDePasse);
  // Kept out of line: with IGestionArretApp merely declared here, an inline destructor would have
  // to release FArret through an incomplete type.
  ~TParametresServiceNT() override;

  // IParametresServicesNT
  std::string NomService() override { return FNomService; }
  // Declared pure again to show that this layer has no display name to offer; the class stays
  // abstract until a derived one composes it.
  std::string NomAffiche() override = 0;
  std::string Description() override { return FDescription; }
  std::string Executable() override { return FExecutable; }
  std::string ParametresLigneDeCommande() override { return FParametres; }
  std::vector<std::string> Dependances() override { return FDependances; }
  std::string Login() override { return FLogin; }
  // Gives the password back in clear, as received; keep the result out of logs and messages.
  std::string MotDePasse() override { return FMotDePasse; }
  // Calls the stop handler; no signal code is defined for this call.
  void SignalerArret() override;

protected:
  // May be null, in which case SignalerArret has no effect.
  TRef<IGestionArretApp> FArret;
  std::string FNomService, FDescription, FExecutable, FParametres;
  // Empty for the services built by the two factory functions.
  std::vector<std::string> FDependances;
  std::string FLogin, FMotDePasse;
};

// Serves programs that run as several copies, told apart by an identifier. It stays abstract
// because the complement of the display name is left to the derived class.
class TParametresServicesNTMultiServeur : public TParametresServiceNT
{
  KV_CLASSE(TParametresServicesNTMultiServeur, TParametresServiceNT)
  // Name "<prefix><v1><v2>Service<CRC of the identifier>", parameters ` -Serveur "<identifier>"`.
  TParametresServicesNTMultiServeur(IInformationApplication* AInformation, IGestionArretApp* AArret,
                                    const std::string& AIdentifiant, const std::string& APrefixeNom,
                                    const std::string& APrefixeAffiche, const std::string& ADescription,
                                    const std::string& AExecutable, const std::vector<std::string>& ADependances,
                                    const std::string& ALogin, const std::string& AMotDePasse);
  std::string NomAffiche() override;
  // Text placed after the version in the display name. It is called each time that name is
  // composed, so an override should return the same value throughout, or the name will vary.
  virtual std::string ComplementNom() = 0;

protected:
  // Must not be null: the constructor reads the version through its argument, and NomAffiche reads
  // it again through this reference at each call.
  TRef<IInformationApplication> FInformation;
  // Kept to recompute the checksum shown by NomAffiche; the service name and parameters already
  // contain what they need from it.
  std::string FIdentifiant;
  // Stored because the display name is composed later, while the prefix of the service name is
  // used up in the constructor.
  std::string FPrefixeAffiche;
};

// The concrete layer. Its display name relies on the complement alone to tell copies apart, so the
// caller must pass one that differs from copy to copy.
class TParametresServicesNTMultiServeurInfosVORI : public TParametresServicesNTMultiServeur
{
  KV_CLASSE(TParametresServicesNTMultiServeurInfosVORI, TParametresServicesNTMultiServeur)
  TParametresServicesNTMultiServeurInfosVORI(IInformationApplication* AInformation, IGestionArretApp* AArret,
                                             const std::string& AIdentifiant, const std::string& APrefixeNom,
                                             const std::string& APrefixeAffiche, const std::string& ADescription,
                                             const std::string& AExecutable,
                                             const std::vector<std::string>& ADependances, const std::string& ALogin,
                                             const std::string& AMotDePasse, const std::string& AComplement);
  std::string NomAffiche() override;
  std::string ComplementNom() override { return FComplement; }

private:
  // Inserted as it stands, so it brings its own parentheses and leading space, as in " (1234)".
  std::string FComplement;
};

// The relay's service description for its execution context.
TRef<IParametresServicesNT> InstancierParametresServiceNTZororo(IInformationApplication* AInformation,
                                                               IGestionArretApp* AArret, IContexteExecution* AContexte,
                                                               const std::string& AExecutable,
                                                               const std::string& ALogin,
                                                               const std::string& AMotDePasse);

// The relay's service as the relay names itself: name "Ponteral…", display name "Zororo
// Mirelto…", the context's checksum in lower-case hexadecimal as suffix. The relay and the
// console that installs a relay share it, so both name the same unit.
TRef<IParametresServicesNT> InstancierParametresServicesNTPonteral(IInformationApplication* AInformationApplication,
                                                                  IGestionArretApp* AGestionArret,
                                                                  IContexteExecution* AContexteExecution,
                                                                  const std::string& AExecutable,
                                                                  const std::string& ALogin, const std::string& AMotDePasse);

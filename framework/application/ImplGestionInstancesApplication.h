// Refuses a second process on the same application, version and execution
// context: each copy holds a named lock (see VerrousNommes) while it runs. A user's
// guard ("Local") names the display the program shows on, so that it is the desktop
// session's; a refused launch may ask the running copies there to come forward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/SystemeHote.h"

class TVerrouNomme;

KV_RESOURCESTRING(ImplGestionInstancesApplication_RS_MessageDeuxiemeLancement,
                  "Cette application ne peut être lancée qu'une seule fois sur ce poste.")
KV_RESOURCESTRING(ImplGestionInstancesApplication_RS_MessageNiemeLancement,
                  "Cette application ne peut être lancée que %d fois sur ce poste.")

class IGestionInstancesApplication : public virtual IInterface
{
public:
  KV_INTERFACE("{F8D63F24-72CB-4558-9E87-E9A09D0FEA02}")
  virtual std::string NomSemaphore() = 0;
  // The id of the activation message a refused launch broadcasts (0: none).
  virtual std::uint32_t MessageDiffusion() = 0;
  // Takes the first free of ANombreMax names and keeps it while the object lives.
  virtual bool Reserver(std::int32_t ANombreMax) = 0;
  // ADiffuser: a refused launch asks the running copies of its desktop session to come forward.
  virtual bool Verifier(std::int32_t ANombreMax, std::string& AMessage, bool ADiffuser) = 0;
  virtual bool InstanceExiste(std::int32_t ANombreMax) = 0;
};

class TGestionInstancesApplication : public TObjetInterfacable, public virtual IGestionInstancesApplication
{
  KV_CLASSE(TGestionInstancesApplication, TObjetInterfacable)
  KV_INTERFACES(IGestionInstancesApplication)
  // ADossierVerrous: the folder of the lock files, for a guard that belongs to a folder
  // (a server's data) rather than to the machine; empty: the machine's.
  TGestionInstancesApplication(IInformationApplication* AInformation, IContexteExecution* AContexte, bool AGlobal,
                               std::int32_t ANombreNumeros, const std::string& ASuffixe,
                               const std::string& ADossierVerrous = {});
  ~TGestionInstancesApplication() override;

  // IGestionInstancesApplication
  std::string NomSemaphore() override { return FNomSemaphore; }
  std::uint32_t MessageDiffusion() override { return FMessageDiffusion; }
  bool Reserver(std::int32_t ANombreMax) override;
  bool Verifier(std::int32_t ANombreMax, std::string& AMessage, bool ADiffuser) override;
  bool InstanceExiste(std::int32_t ANombreMax) override;

  // After a refused Reserver: EWOULDBLOCK when every name is held by a running copy, else
  // the error that kept the first lock file from being made (a lock that cannot exist is
  // no second copy).
  int ErreurReservation() const { return FErreurReservation; }
  // The first name's lock file.
  std::string CheminVerrou() const;
  // The held lock file's content becomes ATexte (who holds it); false when none is held.
  bool EcrireProprietaire(const std::string& ATexte);

private:
  std::string Candidat(std::int32_t ARang) const;

  std::string FNomSemaphore;
  std::uint32_t FMessageDiffusion = 0;
  TMessageInterProcessus FActivation;
  std::unique_ptr<TVerrouNomme> FSemaphore;
  std::string FDossierVerrous;
  int FErreurReservation = 0;
};

// The annex data of remote calls made on a base: on the calling side, the exclusive-use
// and consultation (read-only) checks and the value each call carries; on the serving
// side, the same checks and a transaction of the base around the call (its transactional
// base's, else one over its tables), committed when the call succeeds unless the
// caller asked for a rollback.
//
// Call flags are the invocation layer's: notifications and callbacks carry nothing and
// open no transaction; notifications and calls under the default cipher skip the checks;
// the exclusive-use and consultation authorisations let a call through those modes.
// Main-thread objects.
#pragma once

#include <cstdint>

#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/Serialisation.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/ModeExclusif.h"

KV_RESOURCESTRING(GestionDonneesAnnexesNetBase_RS_InterditClientEnModeExclusif, "Opération interdite en mode usage exclusif.")
KV_RESOURCESTRING(GestionDonneesAnnexesNetBase_RS_InterditServeurEnModeExclusif,
                  "Opération interdite lorsque le serveur est en mode usage exclusif.")
KV_RESOURCESTRING(GestionDonneesAnnexesNetBase_RS_InterditClientEnModeConsultation, "Opération interdite en mode consultation.")

// Whether this program works on the base in consultation (read-only) mode; a process-wide
// extension.
class IFournisseurModeConsultation : public virtual IInterface
{
public:
  KV_INTERFACE("{6F2C8D14-3B7A-4E59-A1C6-D84E92B07F35}")
  virtual bool EnModeConsultation() = 0;
};

// What the persisted base gives the calls served on it; it implements this interface and
// registers itself as "NetBase" in its serialisation context.
class IAppelsNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{A7D3E951-0C4B-4F28-96E1-5B2F8C3D70A4}")
  virtual TBaseXi* BaseXiAppels() = 0;
  // The value each call carries to the serving side; non-zero there: roll the call back.
  virtual std::uint32_t ValeurAnnexeAppel() = 0;
  virtual void DebutAppel() = 0;
  virtual void FinAppel() = 0;
};

class TGestionDonneesAnnexesNetBase : public TObjetSerialisable, public virtual IGestionDonneesAnnexes
{
  KV_CLASSE(TGestionDonneesAnnexesNetBase, TObjetSerialisable)
  KV_INTERFACES(IGestionDonneesAnnexes)
  // Always counts its references, whatever it is asked.
  explicit TGestionDonneesAnnexesNetBase(TArgCompte = {true});
  // ANetBase: borrowed, outlives the manager. The exclusive-use state comes from its base
  // of tables, the consultation provider from the process-wide extensions.
  explicit TGestionDonneesAnnexesNetBase(IAppelsNetBase* ANetBase);

  // IGestionDonneesAnnexes
  void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations) override;
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel& AAppel) override;

  // One Boolean: whether the exclusive-use state is known. Reading takes "NetBase" from
  // the formatter's serialisation context.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  bool ControlesActifs(std::int32_t AAutorisations) const;
  IFournisseurModeConsultation* Consultation() const { return FConsultation.get(); }
  IAppelsNetBase* NetBase() const { return FNetBase; }

private:
  void Rattacher(bool AAvecModes);

  IAppelsNetBase* FNetBase = nullptr;
  TBaseXi* FBaseXi = nullptr;
  TRef<IFournisseurModeConsultation> FConsultation;
  TRef<IConsultationEtatModeExclusif> FModeExclusif;
};

class TTransactionBackendServicesNetBase : public TObjetInterfacable, public virtual ITransactionBackendServices
{
  KV_CLASSE(TTransactionBackendServicesNetBase, TObjetInterfacable)
  KV_INTERFACES(ITransactionBackendServices)
  TTransactionBackendServicesNetBase(TGestionDonneesAnnexesNetBase* AGestion, IAppelsNetBase* ANetBase, bool ARollbackSeul,
                                     std::int32_t AAutorisations, bool AControles);
  ~TTransactionBackendServicesNetBase() override;

  // ITransactionBackendServices
  std::int32_t Debut(IJournalInvocationsServices* AJournal) override;
  void Fin(bool ASucces) override;

  bool RollbackSeul() const { return FRollbackSeul; }

private:
  TRef<TGestionDonneesAnnexesNetBase> FGestion;
  IAppelsNetBase* FNetBase;
  bool FRollbackSeul;
  std::int32_t FAutorisations;
  bool FControles;
  bool FAppel = false;
  bool FOuverte = false;
  TRef<ITransactionBase> FTransactionBase;
  TypeTransactionBaseXi FTransaction;
};

// The instantiator of a base: it answers the base's personalisation questions with
// defaults, gives each base its serialisation context and keeps the one base that is
// published to remote copies. Derived instantiators create the base, its file and its
// formats. Main-thread objects.
#pragma once

#include <memory>
#include <string>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Serialisation.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/I_NetBase.h"
#include "framework/database/net/NetBase.h"
#include "framework/transport/DonneesAnnexesComposees.h"

class IInterlocuteur;

KV_RESOURCESTRING(InstanciateurBase_RS_DeuxBasesPubliees, "Impossible de publier deux bases")

// The serialisation context of a base: its blocks by name first, then the named
// objects ("MemorisationJetonLogin", "NetBase").
class TContexteSerialisationNetBase : public TContexteSerialisation
{
  KV_CLASSE(TContexteSerialisationNetBase, TContexteSerialisation)
  // ABase is borrowed: the base owns its context.
  TContexteSerialisationNetBase(TNetBase* ABase, IMemorisationJetonLogin* AMemorisationJeton);

  bool TryGetObjet(const std::string& ANom, TObject*& AObjet) override;
  TNetBase* Base() const { return FBase; }
  // The base of tables is no serialisable object: deserialised objects reach it here.
  TBaseXi* BaseXi() const;

private:
  TNetBase* FBase;
};

// A base and its base of tables; the base goes first, it refers to its tables.
struct TPaireBase
{
  std::unique_ptr<TBaseXi> BaseXi;
  TPossede<TNetBase> Base;
};

class IInstanciateurBase : public virtual IInterface
{
public:
  KV_INTERFACE("{306B57BD-4EEB-472F-A0ED-86CC50A73444}")
  // A new base with its base of tables, built and initialised.
  virtual TPaireBase Instancier() = 0;
  virtual TNetBase* GetBasePubliee() = 0;
  // nullptr unpublishes. ANotifier: the endpoints are told.
  virtual void SetBasePubliee(TNetBase* ABase, bool ANotifier) = 0;
};

class TCustomInstanciateurBase : public TObjetInterfacable,
                                 public virtual IPersonnalisationNetBase,
                                 public virtual IInstanciateurBase
{
  KV_CLASSE(TCustomInstanciateurBase, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationNetBase, IInstanciateurBase)
  // AFournisseur: where the derived instantiator forwards its publication requests.
  TCustomInstanciateurBase(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                           TRef<IInformationApplication> AInformationApplication, TRef<IInterface> AFournisseur);
  ~TCustomInstanciateurBase() override;

  // --- IPersonnalisationNetBase
  TRef<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override;
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override = 0;
  std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() override { return {GOF_LectureEcriture}; }
  TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                IControleBase* AControle) override;
  TRef<IApplicateurPatchs> AppliquerPatchs(TNetBase*) override { return {}; }
  void RendreRoutable(TNetBase* ABase) override;
  // A copy of kind 0 follows the publication endpoint found for it: it gets the base's
  // context and is activated into the base endpoint's multicast manager.
  void Lier(TNetBase* ABase) override;
  // Unpublishes the base (with notification) when it is the published one, lets its
  // publication endpoint go, then makes its endpoint non-routable.
  void Delier(TNetBase* ABase) override;
  void AvantFermeture(TNetBase*, bool, bool) override {}
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override = 0;
  TRef<IInterface> CreerVerification(TBaseXi*) override { return {}; }
  bool GestionPersonnalisee() override { return true; }
  void ApresEnteteLu(TNetBase*) override {}
  TRef<IAbonneEnvoiPartiel> AbonneEnvoiPartiel() override { return {}; }
  // The same choice as Lier; the endpoint only gets the context, it is not activated.
  void Relier(TNetBase* ABase) override;

  // --- IInstanciateurBase
  TPaireBase Instancier() override = 0;
  TNetBase* GetBasePubliee() override { return FBasePubliee; }
  // The same base again does nothing; another one while one is published raises
  // "Impossible de publier deux bases".
  void SetBasePubliee(TNetBase* ABase, bool ANotifier) override;

  // The endpoint through which publication endpoints are found and declared.
  virtual IInterlocuteur* InterlocuteurInstanciateur() = 0;
  // The publication endpoint of a copy: among the endpoints connected to the
  // instantiator's, the first on the route the copy came by (that of its origin, which
  // whoever reads the copy records, DefinirIdOrigine) whose functions meet its endpoint's. A declared mask
  // alone never chooses: any peer may declare any functions. None: "Interlocuteur non
  // trouvé.".
  TRef<IInterlocuteur> TrouverInterlocuteurPublication(TNetBase* ABase);

  IMemorisationJetonLogin* MemorisationJeton() const { return FMemorisationJeton.get(); }
  IInformationApplication* InformationApplication() const { return FInformationApplication.get(); }
  IInterface* Fournisseur() const { return FFournisseur.get(); }

private:
  // Deactivates the copy's publication endpoint, clears its context and forgets it.
  void LacherInterlocuteurPublication(TNetBase* ABase);

  TRef<IMemorisationJetonLogin> FMemorisationJeton;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IInterface> FFournisseur;
  TNetBase* FBasePubliee = nullptr;  // borrowed: its owner unbinds it before freeing it
};

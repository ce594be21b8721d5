// The administration console's application object: its build creates every component
// of the console and registers each in the extension dictionary, in a fixed order; its
// start refuses a second copy of the same mode (bringing the first forward), shows the
// main window and starts the manager of administered servers; its stop and finish undo
// both: the window goes first (its bar and screens refer to the servers), then the
// manager. One console per session and mode. A product's console derives from it and
// fills the two personalisations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/servers/I_GestionServeursAdministres.h"
#include "console/shell/ApplicationCommuneGraphique.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Couleurs.h"

class IAttente;
class IDOMDocument;
class IExecuteurRequetesHttp;
class IPersistanceParametresApplicatif;
class TEntiteAdministrable;
class TFormePrincipaleAdminServeur;
class TGestionnaireMethodeEnvoiEMail;
class THintManager;

KV_RESOURCESTRING(ApplicationAdminServeur_RS_SuppressionSansSWin, "Confirmez-vous la suppression de ce serveur ?")
KV_RESOURCESTRING(ApplicationAdminServeur_RS_SuppressionAvecSWin,
                  "Confirmez-vous la suppression de ce serveur ainsi que le service système associé ?")

struct TypePersonnalisationAffichage
{
  std::string NomImageProduit;
  std::string NomImageVerrouillage;
  std::string LogoEnteteFicheAssistance;
  bool StrechImageVerrouillage = false;
  std::string NomImageBoutonDemarrer;
  std::string IdentifiantMFicheDemarrer;
  TJeuxCouleurs JeuxCouleursAffichage{};
  TColor CouleurFond = 0;
  std::string TitreMenuAjoutServeur;
  std::string MessageConfirmationAjoutServeur;
  std::string MessageConfirmationSuppressionServeurSansSWin;
  std::string MessageConfirmationSuppressionServeurAvecSWin;
  TypeAffichagesConfigAdminWindows OptionsAdminConfigSuppl;
  std::int32_t MinHeight = 0;
  std::int32_t MinWidth = 0;
  bool OcculterModificationLibelles = false;

  // Every field cleared, then the two deletion confirmations.
  void Init();
};

struct TypePersonnalisationInstanciationServeursAdministres
{
  TRef<IInstanciateurGestionServeurAdministre> Instanciateur;
  // The banner's instanciator of the relay's screens (none yet).
  TRef<IInterface> InstanciateurFrameBandeau;
};

struct TypePersonnalisationInstanciateurServeurs
{
  TRef<TEntiteAdministrable> EntiteInstanciateurServeurs;
  TRef<IInterface> InstanciateurFrameBandeau;
};

// The command line's remote administration: "AdminDistance", "AdresseServeur" and
// "PortServeur" (decimal, 0 to 65535; anything else raises EConvertError).
TypeInfosAdministrationADistance LireInfosAdministrationADistance();

class TApplicationAdminServeur : public TApplicationCommuneGraphique
{
  KV_CLASSE(TApplicationAdminServeur, TApplicationCommuneGraphique)
  TApplicationAdminServeur(IInformationApplication* AInformation, IContexteExecution* AContexte,
                           std::vector<std::uint16_t> APortsInterdits);
  ~TApplicationAdminServeur() override;

  const std::vector<std::uint16_t>& PortsInterdits() const { return FPortInterdits; }
  bool ADistance() const { return FADistance; }
  const TypeInfosAdministrationADistance& InfosAdministrationADistance() const { return FInfosADistance; }
  const TypePersonnalisationAffichage& PersonnalisationAffichage() const { return FPersonnalisationAffichage; }
  TFormePrincipaleAdminServeur* FormePrincipaleAdminServeur() const { return FFormePrincipale; }

protected:
  void Initialiser() override;
  void Demarrer() override;
  void Arreter() override;
  void Finaliser() override;

  virtual void Personnaliser(IExecuteurRequetesHttp* ASessions, IAttente* AAttente, bool AListeActive,
                             IDOMDocument* AInfoProtection, TypePersonnalisationAffichage& APersonnalisation,
                             TypePersonnalisationInstanciationServeursAdministres& AInstanciation);
  virtual void PersonnaliserInstanciateurServeurs(TypePersonnalisationInstanciateurServeurs& AInstanciateur,
                                                  IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                  bool AListeActive, IDOMDocument* AInfoProtection);

  // The settings of the per-application file (step 3), nil before the build.
  IPersistanceParametresApplicatif* ParametresApplication() const { return FParametresApplication.get(); }

private:
  TypePersonnalisationAffichage FPersonnalisationAffichage;
  TypePersonnalisationInstanciationServeursAdministres FPersonnalisationInstanciationServeursAdministres;
  std::vector<std::uint16_t> FPortInterdits;
  TFormePrincipaleAdminServeur* FFormePrincipale = nullptr;
  bool FADistance = false;
  TypeInfosAdministrationADistance FInfosADistance;
  std::unique_ptr<THintManager> FHintManager;
  TRef<IDOMDocument> FInfoProtection;
  TRef<IPersistanceParametresApplicatif> FParametresApplication;
  TRef<TGestionnaireMethodeEnvoiEMail> FGestionnaireMethodeEnvoi;
};

// The relay as an administered server, and the instanciator the manager of administered
// servers creates it with: an administered server with the relay's icons and its
// "journal" tab (the operations journal).
#pragma once

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/I_GestionServeursAdministres.h"

class IExecuteurRequetesHttp;
class IGestionTraitementDiffere;

KV_RESOURCESTRING(GestionServeurAdministrePonteral_RS_InstallerServiceWindows, "Installer le service Windows du relais")
KV_RESOURCESTRING(GestionServeurAdministrePonteral_RS_DemarrerServiceWindows, "Démarrer le service Windows du relais")
KV_RESOURCESTRING(GestionServeurAdministrePonteral_RS_ArreterServiceWindows, "Arrêter le service Windows du relais")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffJournal, "Journal des opérations")

// The kinds of application whose peer serves the relay's journal: the relay itself.
inline constexpr std::int32_t GENRES_JOURNAL_RELAIS = 256;

class TGestionServeurAdministrePonteral : public TGestionServeurAdministreSignale
{
  KV_CLASSE(TGestionServeurAdministrePonteral, TGestionServeurAdministreSignale)
  TGestionServeurAdministrePonteral(IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
                                    IVerrouillageAdministrationAuthentification* AVerrouillage,
                                    IGestionTraitementDiffere* ATraitementsDifferes,
                                    IInformationApplication* AInformationApplicationConsole,
                                    IClientSvcMajSecondaire* AClientMiseAJour, IAttente* AAttente,
                                    IDOMDocument* AInfoProtection, IExecuteurRequetesHttp* ASessions = nullptr);
  ~TGestionServeurAdministrePonteral() override;

  IExecuteurRequetesHttp* Sessions() const { return FSessions.get(); }
  std::string GetLibelleActionServiceWindows(std::uint8_t AEtat) override;
  // The relay's options and main action come with the administered relay's work.
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override;
  // The tab "JOURNALADMIN"; the relay's other screens come with their own work.
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override;

protected:
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}

private:
  TRef<IExecuteurRequetesHttp> FSessions;
};

class TInstanciateurGestionServeurAdministrePonteral : public TObjetInterfacable,
                                                       public virtual IInstanciateurGestionServeurAdministre
{
  KV_CLASSE(TInstanciateurGestionServeurAdministrePonteral, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurGestionServeurAdministre)
  // AClientMiseAJour may be nil (no update-service client registered).
  TInstanciateurGestionServeurAdministrePonteral(IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                 IDOMDocument* AInfoProtection,
                                                 IGestionTraitementDiffere* ATraitementsDifferes,
                                                 IInformationApplication* AInformationApplication,
                                                 IClientSvcMajSecondaire* AClientMiseAJour);
  ~TInstanciateurGestionServeurAdministrePonteral() override;

  // The console's lock is looked up in the extension dictionary at each creation.
  TRef<TGestionServeurAdministreSignale> Instancier(IInstanciateurPointDAttache* AInstanciateurPointDAttache,
                                                    const std::string& AGuidServeur) override;

private:
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  TRef<IDOMDocument> FInfoProtection;
  TRef<IGestionTraitementDiffere> FTraitementsDifferes;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IClientSvcMajSecondaire> FClientMiseAJour;
};

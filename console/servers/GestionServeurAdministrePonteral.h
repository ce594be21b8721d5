// The relay as the console creates it, and the instanciator the manager of administered
// servers creates it with.
#pragma once

#include "console/servers/GestionServeurAdministreZororo.h"
#include "console/servers/I_GestionServeursAdministres.h"

class IExecuteurRequetesHttp;
class IGestionTraitementDiffere;

class TGestionServeurAdministrePonteral : public TGestionServeurAdministreZororo
{
  KV_CLASSE(TGestionServeurAdministrePonteral, TGestionServeurAdministreZororo)
  TGestionServeurAdministrePonteral(IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
                                    IVerrouillageAdministrationAuthentification* AVerrouillage,
                                    IGestionTraitementDiffere* ATraitementsDifferes,
                                    IInformationApplication* AInformationApplicationConsole,
                                    IClientSvcMajSecondaire* AClientMiseAJour, IAttente* AAttente,
                                    IDOMDocument* AInfoProtection, IExecuteurRequetesHttp* ASessions = nullptr);
  ~TGestionServeurAdministrePonteral() override;

  // The relay's own service naming for this relay's context (its GUID), CheminExecutable
  // and the system's default account; nil before the relay's GUID or version is known.
  TRef<IParametresServicesNT> CreerParametresServiceWindows() override;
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

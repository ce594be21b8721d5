// Ponteral started with "-maj": no relaying. The program connects to the update service,
// then to the main server the relay last worked with; when that server needs a newer
// program, the update service installs the server's version; with no server remembered,
// the latest version it knows. Every step goes to "Journaux/TracesMaj/MisesAJour.traces"
// when started with "-traces". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/application/ApplicationKovalinBoucle.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_ProprietaireClientServeur.h"
#include "relay/MachineAEtatsClientKovalin.h"
#include "relay/Module_ClientZororo.h"
#include "framework/updates/ClientSvcMaj.h"

class IInterlocuteur;
class IStockageConnexionServeurPourMaj;
class TKvClientDonnees;
class TTraceSimple;

inline constexpr const char* NOM_TRACE_MAJ = "TracesMaJ";

class IClientSvcMajPourMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{E2B7416D-0C95-4A3F-8D61-9F25C7A0B4E3}")
  // The latest version the update service knows, installed; AFin with whether the service
  // asked the program to stop.
  virtual void InstallerDerniereVersion(TFinSvcMaj<bool> AFin) = 0;
};

class TClientSvcMajPourMaj : public TClientSvcMajNonGraphiqueSecondaire, public virtual IClientSvcMajPourMaj
{
  KV_CLASSE(TClientSvcMajPourMaj, TClientSvcMajNonGraphiqueSecondaire)
  KV_INTERFACES(IClientSvcMajPourMaj)
  using TClientSvcMajNonGraphiqueSecondaire::TClientSvcMajNonGraphiqueSecondaire;
  void InstallerDerniereVersion(TFinSvcMaj<bool> AFin) override;
};

// The four states the update-client mode runs through.
class TEtatClientPourMaJDeconnecte : public TEtatDeconnecte
{
  KV_CLASSE(TEtatClientPourMaJDeconnecte, TEtatDeconnecte)
  using TEtatDeconnecte::TEtatDeconnecte;
  // Traces the attempt, then connects.
  bool TraiterIdle() override;
};

class TEtatClientPourMaJEnCoursDeConnexion : public TEtatEnCoursDeConnexion
{
  KV_CLASSE(TEtatClientPourMaJEnCoursDeConnexion, TEtatEnCoursDeConnexion)
  using TEtatEnCoursDeConnexion::TEtatEnCoursDeConnexion;
};

class TEtatClientPourMaJConnecte : public TEtatConnecte
{
  KV_CLASSE(TEtatClientPourMaJConnecte, TEtatConnecte)
  using TEtatConnecte::TEtatConnecte;
  // The server was checked: nothing more to ask it.
  bool TraiterIdle() override;
};

class TEtatClientPourMaJEnCoursDeDeconnexion : public TEtatEnCoursDeDeconnexion
{
  KV_CLASSE(TEtatClientPourMaJEnCoursDeDeconnexion, TEtatEnCoursDeDeconnexion)
  using TEtatEnCoursDeDeconnexion::TEtatEnCoursDeDeconnexion;
  // The program's run ends.
  bool TraiterIdle() override;
};

class TMachineAEtatsClientPourMaj : public TMachineAEtatsClientKovalin
{
  KV_CLASSE(TMachineAEtatsClientPourMaj, TMachineAEtatsClientKovalin)
  // ATerminer asks the program to end.
  explicit TMachineAEtatsClientPourMaj(std::function<void()> ATerminer);
  ~TMachineAEtatsClientPourMaj() override;

  void DeclarerEtats() override;
  void Demarrer(IGestionClient* AClient) override;
  void Terminer() const
  {
    if (FTerminer) FTerminer();
  }

private:
  std::function<void()> FTerminer;
  // Kept for its place in the machine; its tick has nothing to do.
  std::uint64_t FMinuterie = 0;
};

// The update-client mode's handler of its client link.
// The data link's owner while the module lives.
class TModuleClientDonneesPourMaJ : public TObjetInterfacable,
                                    public virtual IGestionClientDonnees,
                                    private IProprietaireClientServeur
{
  KV_CLASSE(TModuleClientDonneesPourMaJ, TObjetInterfacable)
  KV_INTERFACES(IGestionClient, IGestionClientDonnees)
  // The link is borrowed and outlives the module.
  TModuleClientDonneesPourMaJ(const TypeProduitsKovalin& AProduits, const TypeGenresApplicationKovalin& AApplications,
                              IStockageConnexionServeurPourMaj* AStockage, IClientSvcMajSecondaire* AClientSvcMaj,
                              IMachineAEtatsClientKovalin* AMachine, TKvClientDonnees* AClient);
  ~TModuleClientDonneesPourMaJ() override;

  // IGestionClient
  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif) override {}
  TKvClient* GetClient() override;
  TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override;
  void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs, bool AFermer) override;

  // The link's handlers, reachable for tests.
  TypeCompatibiliteApplications SurVerificationHostServeur(const TEnvoiHost& AHost, TypeCauseIncompatibiliteApplication& ACause);
  bool SurReceptionHostServeur(const TEnvoiHostServeur& AHost);
  // A mandatory update starts, and the server's record waits for its end.
  void SurMettreAJour(const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite, TDemandeMiseAJour& ADemande);
  void SurMauvaisFormatEchangeDonnees();
  void SurErreurSocketTCP(std::int32_t AErrorCode);

private:
  // IProprietaireClientServeur
  void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) override;
  std::optional<TypeCompatibiliteApplications> RappelCompatibilite(const TEnvoiHost& AHost,
                                                                  TypeCauseIncompatibiliteApplication& ACause) override
  {
    return SurVerificationHostServeur(AHost, ACause);
  }
  std::optional<TypeOptionsLancement> RappelRemplirHostClient() override { return TypeOptionsLancement{OL_MiseAJour}; }
  bool RappelHostServeurAccepte(const TEnvoiHostServeur& AHost) override { return SurReceptionHostServeur(AHost); }

  void Detacher();

  TypeProduitsKovalin FProduits;
  TypeGenresApplicationKovalin FApplications;
  TRef<IStockageConnexionServeurPourMaj> FStockage;
  TRef<IClientSvcMajSecondaire> FClientSvcMaj;
  TRef<IMachineAEtatsClientKovalin> FMachine;
  bool FMiseAJourEnCours = false;
  TKvClientDonnees* FClient;
  std::uint64_t FAbonnementMaj = 0, FAbonnementFormat = 0, FAbonnementErreur = 0;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

// The texts of the compatibility trace; ACause's ordinal when it has no text.
std::string TexteCompatibilitePourMaj(TypeCompatibiliteApplications AResultat);
std::string TexteCauseCompatibilitePourMaj(TypeCompatibiliteApplications AResultat, TypeCauseIncompatibiliteApplication ACause);

class TApplicationClientPourMaJ : public TApplicationKovalinBoucle
{
  KV_CLASSE(TApplicationClientPourMaJ, TApplicationKovalinBoucle)
  TApplicationClientPourMaJ(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution,
                            TypeProduitKovalin AGenreProduit, const std::string& ANomProduit,
                            const TypeProduitsKovalin& AProduitsCompatibles,
                            const TypeGenresApplicationKovalin& AApplicationsCompatibles,
                            TypeGenreApplicationKovalin AGenreApplication);
  ~TApplicationClientPourMaJ() override;

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Demarrer() override;
  void Arreter() override;

private:
  void Terminer();
  // The start once the update service is ready: the link to the main server, or the
  // latest version installed when no server is known.
  void DemarrerAvecService();

  // Gone at the finish: what completes afterwards finds nothing to carry on.
  std::shared_ptr<void> FPresence = std::make_shared<char>();
  TypeProduitKovalin FGenreProduit;
  std::string FNomProduit;
  TypeProduitsKovalin FProduitsCompatibles;
  TypeGenresApplicationKovalin FApplicationsCompatibles;
  TypeGenreApplicationKovalin FGenreApplication;
  std::unique_ptr<TTraceSimple> FTrace;
  TRef<IClientSvcMajSecondaire> FClientSvcMaj;
  TRef<IStockageConnexionServeurPourMaj> FStockage;
  TRef<TKvClientDonnees> FClientDonnees;
  TRef<TMachineAEtatsClientPourMaj> FMachine;
  TRef<IGestionClientDonnees> FModuleClientDonnees;
  TRef<IInterface> FInformationsMachine;
  TRef<IInterface> FFabrique;
  TRef<IInterface> FConnecteur;
  TRef<IInterlocuteur> FInterlocuteurApp;
};

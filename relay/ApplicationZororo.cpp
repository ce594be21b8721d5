#include "relay/ApplicationZororo.h"

#include "framework/application/FournisseurIdentServiceUlv.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/application/ImplJournalException.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/ImplRecuperateurConfiguration.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/peers/ConnecteurReseau.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/transport/KvClientServeur.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/TraceurEvenementsTcp.h"
#include "platform/core/Fichiers.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/administration/AdminServeurJournalEvenement.h"

KV_CLASSE_IMPL(TApplicationZororo)

TApplicationZororo::TApplicationZororo(IInformationApplication* AInformationApplication,
                                       IContexteExecution* AContexteExecution)
    : TApplicationCommuneKovalin(AInformationApplication, AContexteExecution, false)
{
}

TApplicationZororo::~TApplicationZororo() = default;

void TApplicationZororo::Terminer()
{
  if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
}

void TApplicationZororo::JournaliserApplication(const std::string& AMessage) { Journaliser("APPLICATION", 0, AMessage); }

void TApplicationZororo::Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& AMessage)
{
  TRef<IAdminJournalEvenement> journal;
  if (DictionnaireExtensions().TryGetExtension(journal)) journal->AjouterEvenement({ACategorie}, AStatut, AMessage);
}

namespace
{
const char* const RS_EchecMiseEnService = "Échec de la mise en service du Zororo";
const char* const RS_MiseEnService = "Mise en service du Zororo";
const char* const RS_ArretMiseEnService = "Arrêt de la mise en service du Zororo";
// The main server's port when the settings give none.
constexpr std::uint16_t PORT_TCP_SERVEUR_DEFAUT = 49300;
const char* const RS_LiaisonSansAdresse =
    "Adresse du serveur principal non renseignée : la liaison avec le serveur principal n'est pas établie.";
}  // namespace

void TApplicationZororo::ConstruireTransport()
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) throw Exception("Boucle principale absente");
  TRef<IInformationApplication> information = GetInformationApplication();

  FStockageConnexion = NouveauRef<TStockageParametresConnexionServeur>(FParametres.get());
  AjouterExtension(IStockageParametresConnexionServeur::IID, FStockageConnexion);

  FServeur = NouveauRef<TKvServeurZororo>(*boucle, information.get(), 49400,
                                          [this](const std::string& ACategorie, const std::string& ATexte) {
                                            Journaliser(ACategorie, 2, ATexte);
                                          });
  AjouterExtension(IServeur::IID, TRef<IServeur>(FServeur.get()));
  ConstruireTraceurEvenementsTcp();

  FClient = NouveauRef<TKvClientZororo>(*boucle, information.get(), nullptr);
  FClient->SetKeepAlive(true);
  FClient->SetPortCommunication(PORT_TCP_SERVEUR_DEFAUT);
  FServeur->SetPartenaire(FClient.get());
  FClient->SetPartenaire(FServeur.get());
  ConstruireInterlocuteur();

  // The announce follows the server: up with it, down with it; a failure fails the server's activation.
  FParamUdp = std::make_unique<TParamSignalementUdp>(TParamSignalementUdp::CreateStd(PORT_SIGNALEMENT_UDP_DEFAUT));
  FServeur->FRappelActivation = [this] {
    if (!FParamUdp->AuMoinsUnProtocoleActif()) return;
    auto annonce = std::make_unique<TServeurSignalementUdp>(FParamUdp.get(), FServeur->ContenuAnnonceUdp());
    annonce->Activer();
    FSignalementUdp = std::move(annonce);
  };
  FServeur->FRappelDesactivation = [this] {
    std::unique_ptr<TServeurSignalementUdp> annonce = std::move(FSignalementUdp);
    if (annonce) annonce->Desactiver();
  };
  // Reads the listening port and address and the announce parameters, writing the defaults when absent.
  FStockageConnexion->Charger(FServeur.get(), FParamUdp.get());
}

// The trace of the server's connections, "Journaux/EvenementsTCP.log"; its switch lives in
// the main settings. Nothing raises login events yet: their manager stays empty.
void TApplicationZororo::ConstruireTraceurEvenementsTcp()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  const std::string journaux = TPath::Combine({GetDossierSpecial()->DossierDonnees(), "Journaux"});
  Fichiers::CreerDossiers(journaux);
  FEvenementsLogin = std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner);
  FDocumentParametres = FParametres->GetDocument();
  FTraceurEvenementsTcp = NouveauRef<TTraceurEvenementsTcp>(
      nullptr, FServeur->GetGestionnaireEvenements(), *FEvenementsLogin,
      TypeVersion(information->Version(), 4).EnChaine(), TPath::Combine({journaux, "EvenementsTCP.log"}),
      FDocumentParametres.get(), [this] {
        if (FParametres) FParametres->EcrireFichier();
      });
  AjouterExtension(ITraceurEvenementsTcp::IID, TRef<ITraceurEvenementsTcp>(FTraceurEvenementsTcp.get()));
}

void TApplicationZororo::ConstruireInterlocuteur()
{
  FConnecteurLien = NouveauRef<TConnecteurReseau>(FClient.get());
  FConnecteurServeur = NouveauRef<TConnecteurReseau>(FServeur.get());
  // No identity document yet: nothing in the relay makes one.
  FInterlocuteur = NouveauRef<TInterlocuteurReseau>(0, FConnecteurLien.get(), std::string(), false, nullptr);
  // The link raises a client program's identifier on the server's manager once the
  // main server has given it its own: that program then gets its intermediary.
  FAbonnementIdentsServeur =
      FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Abonner(
          [this](std::int32_t AIdent, const std::string& AInfo) {
            if (FInterlocuteur) FInterlocuteur->CreerIntermediaire(FConnecteurServeur.get(), AIdent, AInfo);
          });
  // With the server active the link never propagates its own identifier, so the
  // link's intermediary is made here; it is the route to every endpoint not learnt.
  FClient->FRappelCommunicationPrete = [this](std::int32_t AIdentDirect) {
    if (!FInterlocuteur || AIdentDirect == 0 || AIdentDirect != FClient->IdentConnexionDirecte()) return;
    TRef<TIntermediaireReseau> lien = FInterlocuteur->CreerIntermediaire(
        FConnecteurLien.get(), AIdentDirect, FClient->GetInfoConnexionDepuisIdent(AIdentDirect));
    if (lien) FInterlocuteur->SetRouteParDefaut(lien.get());
  };
}

void TApplicationZororo::LibererInterlocuteur()
{
  if (FClient) FClient->FRappelCommunicationPrete = nullptr;
  if (FServeur && FAbonnementIdentsServeur)
    FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Desabonner(
        FAbonnementIdentsServeur);
  FAbonnementIdentsServeur = 0;
  // The intermediaries hold the peer: closing them lets it go.
  if (FInterlocuteur) FInterlocuteur->FermerIntermediaires();
  FInterlocuteur = nullptr;
  FConnecteurServeur = nullptr;
  FConnecteurLien = nullptr;
}

void TApplicationZororo::ActiverTransport()
{
  try
  {
    FServeur->Activer(TypeContexteActivation{}, false);
  }
  catch (...)
  {
    Journaliser("HIST", 2, RS_EchecMiseEnService);
    throw;
  }
  if (!FServeur->Actif())
  {
    Journaliser("HIST", 2, RS_EchecMiseEnService);
    throw Exception("Impossible d'activer le relais. Vérifiez vos paramètres de connexion.");
  }
  Journaliser("HIST", 0, RS_MiseEnService);

  TRef<IParametresConnexionServiceNTClient> connexion =
      DictionnaireExtensions().GetExtension<IParametresConnexionServiceNTClient>();
  if (connexion->GetAdresse().empty())
  {
    Journaliser("APPLICATION", 1, RS_LiaisonSansAdresse);
    return;
  }
  const std::uint16_t port = connexion->GetPort();
  FClient->ActiverVers(connexion->GetAdresse(), port != 0 ? port : PORT_TCP_SERVEUR_DEFAUT);
}

// Never raises: a stop goes on whatever the endpoints say. The server first, so that
// the client programs learn that the relay stops rather than that its link was lost.
void TApplicationZororo::DesactiverTransport()
{
  if (FServeur)
  {
    const bool actif = FServeur->Actif();
    try
    {
      FServeur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, true}, true);
    }
    catch (...)
    {
    }
    FSignalementUdp.reset();
    if (actif) Journaliser("HIST", 0, RS_ArretMiseEnService);
  }
  if (FClient)
  {
    try
    {
      FClient->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, true}, true);
    }
    catch (...)
    {
    }
  }
}

void TApplicationZororo::LibererTransport()
{
  FSignalementUdp.reset();
  LibererInterlocuteur();
  if (FServeur)
  {
    FServeur->FRappelActivation = nullptr;
    FServeur->FRappelDesactivation = nullptr;
    FServeur->SetPartenaire(nullptr);
  }
  if (FClient) FClient->SetPartenaire(nullptr);
  FClient = nullptr;
  // It listens to the server's events: it goes first.
  SupprimerExtension(ITraceurEvenementsTcp::IID);
  FTraceurEvenementsTcp = nullptr;
  FEvenementsLogin.reset();
  FDocumentParametres = nullptr;
  SupprimerExtension(IServeur::IID);
  FServeur = nullptr;
  FParamUdp.reset();
  SupprimerExtension(IStockageParametresConnexionServeur::IID);
  FStockageConnexion = nullptr;
}

void TApplicationZororo::Initialiser()
{
  TApplicationCommuneKovalin::Initialiser();
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IContexteExecution> contexte;
  TryGetContexteExecution(contexte);
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<IAdminJournalEvenement> journal = DictionnaireExtensions().GetExtension<IAdminJournalEvenement>();
  TRef<IListePersistanceParametresApplicatif> liste =
      DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>();

  // One copy per execution context; a second one stops without a message.
  FGestionInstancesApplication =
      NouveauRef<TGestionInstancesApplication>(information.get(), contexte.get(), true, 1, std::string());
  if (!FGestionInstancesApplication->Reserver(1))
  {
    TSingletonServiceNTKovalin::SignalerRaisonArret(RA_ServeurMemeContexteExecution);
    throw Exception(std::string());
  }

  TRef<IJournalException> journalException(
      NouveauRef<TJournalException>(TPath::Combine({dossier->DossierDonnees(), "Journaux"})));
  AjouterExtension(IJournalException::IID, journalException);

  TRef<IGestionMessageSimple> gestionMessages(NouveauRef<TGestionMessageJournalAdmin>(1, journal.get()));
  TRef<IPileGestionMessageSimple> pile(NouveauRef<TPileGestionMessageSimple>(gestionMessages.get()));
  AjouterExtension(IPileGestionMessageSimple::IID, pile);

  FGestionArret = NouveauRef<TGestionArretAppGraphique>(BouclePrincipale());
  TRef<IParametresServicesNT> parametresService =
      CreerParametresServicesNT(information.get(), FGestionArret.get(), contexte.get());
  AjouterExtension(IParametresServicesNT::IID, parametresService);
  TSingletonServiceNTKovalin::Demarrer(parametresService.get(), 0);
  if (!TSingletonServiceNTKovalin::EstLance()) InstallerGestionArretApp(FGestionArret.get());

  // The settings: the main file of the program, then the versioned and company levels.
  TRef<IRecuperateurConfiguration> recuperateur(
      NouveauRef<TRecuperateurConfiguration>(information.get(), dossier.get()));
  FParametres = TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_Application, std::string(),
                                                                   recuperateur.get());
  liste->Ajouter(FParametres.get());
  liste->Ajouter(TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_AppliVersionnee,
                                                                    std::string(), recuperateur.get())
                     .get());
  liste->Ajouter(
      TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_Societe, std::string(), recuperateur.get())
          .get());

  TRef<IFournisseurIdentService> fournisseur(NouveauRef<TFournisseurIdentServiceUlv>(contexte.get()));
  TRef<IParametresConnexionServiceNTClient> connexion(
      NouveauRef<TParametresConnexionServiceNTClient>(FParametres.get(), fournisseur.get()));
  AjouterExtension(IParametresConnexionServiceNTClient::IID, connexion);

  ConstruireTransport();

  TSingletonServiceNTKovalin::SetStatutDemarre();
}

void TApplicationZororo::Demarrer()
{
  TApplicationCommuneKovalin::Demarrer();
  JournaliserApplication("Lancement du relais");
  ActiverTransport();
}

void TApplicationZororo::Arreter()
{
  TSingletonServiceNTKovalin::SetStatutArretEnCours(0);
  DesactiverTransport();
  FGestionInstancesApplication = nullptr;
  JournaliserApplication("Arrêt du relais");
  TApplicationCommuneKovalin::Arreter();
}

// Each removal tolerates a build that stopped early.
void TApplicationZororo::Finaliser()
{
  LibererTransport();
  SupprimerExtension(IParametresConnexionServiceNTClient::IID);
  FParametres = nullptr;
  TSingletonServiceNTKovalin::ResetParametresServiceNT();
  SupprimerExtension(IParametresServicesNT::IID);
  if (FGestionArret) InstallerGestionArretApp(nullptr);
  FGestionArret = nullptr;
  SupprimerExtension(IPileGestionMessageSimple::IID);
  SupprimerExtension(IJournalException::IID);
  FGestionInstancesApplication = nullptr;
  TApplicationCommuneKovalin::Finaliser();
}

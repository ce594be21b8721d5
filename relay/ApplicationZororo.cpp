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

void TApplicationZororo::JournaliserApplication(const std::string& AMessage)
{
  TRef<IAdminJournalEvenement> journal;
  if (DictionnaireExtensions().TryGetExtension(journal)) journal->AjouterEvenement({"APPLICATION"}, 0, AMessage);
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

  TSingletonServiceNTKovalin::SetStatutDemarre();
}

void TApplicationZororo::Demarrer()
{
  TApplicationCommuneKovalin::Demarrer();
  JournaliserApplication("Lancement du relais");
}

void TApplicationZororo::Arreter()
{
  TSingletonServiceNTKovalin::SetStatutArretEnCours(0);
  FGestionInstancesApplication = nullptr;
  JournaliserApplication("Arrêt du relais");
  TApplicationCommuneKovalin::Arreter();
}

// Each removal tolerates a build that stopped early.
void TApplicationZororo::Finaliser()
{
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

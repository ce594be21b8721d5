/*
 * Turns three first parameters of the command line into a one-shot run that sets up or removes the
 * relay's service on this machine. InstancierInstallationHebergee parses the request into
 * parameters and a set of actions, builds the matching service description, and hands them to the
 * application object, the parameters travelling as text. That object then goes through
 * Initialiser, which registers the settings store and services as extensions, Executer, which
 * fetches them back and does the work, and Finaliser, which withdraws them. Executer relies on
 * Initialiser having run, since it takes its collaborators from the extension dictionary.
 */
#include "relay/ApplicationInstallationHebergee.h"
#include "relay/ApplicationPonteral.h"

#include <filesystem>
#include <iostream>
#include <iterator>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/ParametresServiceWebAdmin.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/core/SystemeHote.h"
#include "framework/http/SessionsClientsHttp.h"
#include "platform/core/Fichiers.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"
#include "framework/security/UtilitaireInfoProtection.h"

KV_CLASSE_IMPL(TApplicationInstallationHebergee)

TApplicationInstallationHebergee::TApplicationInstallationHebergee(const std::string& AParam,
                                                                   IInformationApplication* AInformationApplication,
                                                                   IParametresServicesNT* AParametresServicesNT,
                                                                   IContexteExecution* AContexteExecution,
                                                                   const std::string& AIDComposant,
                                                                   TypeActionsInstallationHebergee AActions)
    : TApplicationKovalinConsole(AInformationApplication, AContexteExecution, false),
      FParametresServicesNT(AParametresServicesNT), FActions(AActions), FIDComposant(AIDComposant)
{
  // The factory passes the text made by EnChaine, so the parameters are parsed a second time here.
  // The defaults below apply to an empty text alone; a text that leaves fields out gets whatever
  // DepuisChaine gives them.
  if (!AParam.empty())
    FParam = TypeParamInstallationHebergee::DepuisChaine(AParam);
  else
  {
    FParam.ConfigInstallationServiceNT.Action = GAIH_Installation;
    FParam.ConfigAdministrationDistance.AdresseEcoute = "localhost";
    // A port other than 0 matters: it is what makes Executer write the web administration
    // settings.
    FParam.ConfigAdministrationDistance.PortEcoute = 8081;
  }
  // Never used here: the unit names its account and needs no password.
  FParam.ConfigInstallationServiceNT.MotDePasse.clear();
  // The override is keyed by the executable's own directory, and is registered in the constructor
  // so that it is in place before Initialiser asks for the special folders and opens the settings
  // store.
  if (!FParam.ConfigDivers.SurchargeProgramData.empty())
    GetSurchargeRepertoiresWindows()->Ajouter(std::filesystem::path(Fichiers::CheminExecutable()).parent_path().string(),
                                              FParam.ConfigDivers.SurchargeProgramData);
}

// Defaulted here rather than in the header, which only forward-declares the interfaces its TRef
// members point to.
TApplicationInstallationHebergee::~TApplicationInstallationHebergee() = default;

// The base goes first, then the store, because the web administration settings are built on
// FPersistance. Whatever Executer looks up in the dictionary must be registered by the end of this
// method.
void TApplicationInstallationHebergee::Initialiser()
{
  TApplicationKovalinConsole::Initialiser();
  AjouterExtension(IParametresServicesNT::IID, FParametresServicesNT);
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  FPersistance = TPersistanceParametresApplicatif::CreateNomExecutable(dossier.get(), nullptr);
  DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>()->Ajouter(FPersistance.get());
  AjouterExtension(IGestionParametresServiceWebAdmin::IID,
                   TRef<IGestionParametresServiceWebAdmin>(NouveauRef<TParametresServiceWebAdmin>(FPersistance.get()).get()));
  AjouterExtension(ISessionsClientsHttp::IID, TRef<ISessionsClientsHttp>(
                                                  NouveauRef<TSessionsClientsHttp>(GetInformationApplication().get(), dossier.get(), true)
                                                      .get()));
}

void TApplicationInstallationHebergee::Executer()
{
  // Checked before anything is written, so a refused run leaves settings and services untouched.
  if (!EstAdministrateurOuMembreGroupeAdministration()) throw Exception(LoadResString(ApplicationInstallationHebergee_RS_PasAdministrateur));
  TRef<IGestionParametresServiceWebAdmin> web = DictionnaireExtensions().GetExtension<IGestionParametresServiceWebAdmin>();
  TRef<IParametresServicesNT> service = DictionnaireExtensions().GetExtension<IParametresServicesNT>();
  TRef<IAttente> attente = DictionnaireExtensions().GetExtension<IAttente>();

  const TypeConfigAdministrationDistance& admin = FParam.ConfigAdministrationDistance;
  // Port 0 means that no web administration was asked for: the stored settings are then left as
  // they are, not reset.
  if (admin.PortEcoute != 0)
  {
    web->SetSecurise(admin.EstSecurise);
    web->SetPortTCP(admin.PortEcoute);
    web->SetRacineUrl(admin.RacineUrl);
    web->SetAdministrable(1);
  }

  if (FActions.Contient(AIH_SignalerPresenceAppAdmin))
  {
    TRef<IContexteExecution> contexte;
    TryGetContexteExecution(contexte);
    TypeCollaborateursAdministrationADistance c;
    c.InformationApplication = GetInformationApplication();
    c.Attente = attente;
    c.ContexteExecution = contexte;
    c.DossierSpecial = GetDossierSpecial();
    c.Persistance = FPersistance;
    c.ParametresServicesNT = service;
    c.IdComposant = FIDComposant;
    // Built from c.InformationApplication, so that field must be assigned first.
    c.InfoProtection = TUtilitaireInfoProtection::ConstruireInfoStd(c.InformationApplication.get());
    c.SansJournalTube = true;
    // The collaborators are moved into the manager; c must not be read after this line.
    TRef<TGestionAdministrationADistance> gestion = TGestionAdministrationADistance::Creer<TGestionAdministrationADistance>(std::move(c));
    gestion->EnregistrerVersionInstallee();
    gestion->Liberer();
  }

  // The same name serves the presence test, the installation, the start and the removal, so all of
  // them act on one service.
  const std::string id = service->NomService();
  // An action that is neither installation nor removal leaves the service alone; the steps above
  // have still run.
  if (FParam.ConfigInstallationServiceNT.Action == GAIH_Installation)
  {
    // A service already present is not installed again, so its registered account, path and
    // command line stay unchanged. It still counts as present below, and is therefore started when
    // the action asks for it.
    bool present = TServiceControlManager::ServiceNTEstInstalle(id);
    if (!present)
      present = TServiceControlManager::InstallerServiceNT(id, service->NomAffiche(), service->Description(),
                                                           Fichiers::CheminExecutable(), service->ParametresLigneDeCommande(),
                                                           service->Login(), std::string(), service->Dependances(), true, true);
    if (present && FActions.Contient(AIH_DemarrerServiceWindowsSiCreation))
    {
      try
      {
        // Both are filled by the call and not looked at: a start that fails without an exception
        // goes unreported here.
        std::uint32_t etat = 0, code = 0;
        TServiceControlManager::ChangerEtatServiceNT(id, 4, attente.get(), etat, code);
      }
      catch (const std::exception&)
      {
        // The installation stands; the start is only tried.
        JournaliserExceptionCourante("Démarrage du service après installation hébergée");
      }
    }
  }
  else if (FParam.ConfigInstallationServiceNT.Action == GAIH_Desinstallation)
    TServiceControlManager::DesinstallerServiceNT(id);
}

// Undoes Initialiser in roughly reverse order: the web settings extension, built on FPersistance,
// is withdrawn before that reference is dropped, and the base closes last because it opened first.
void TApplicationInstallationHebergee::Finaliser()
{
  FParametresServicesNT = nullptr;
  SupprimerExtension(ISessionsClientsHttp::IID);
  SupprimerExtension(IGestionParametresServiceWebAdmin::IID);
  FPersistance = nullptr;
  SupprimerExtension(IParametresServicesNT::IID);
  TApplicationKovalinConsole::Finaliser();
}

// Returns null when the first parameter is none of its three modes, which lets
// InstancierApplication go on to the other modes. Parameter and action set are chosen together
// here; INSTALLATION_HB leaves the set empty, so that mode neither starts the service nor records
// the version.
std::unique_ptr<TApplicationKovalin> InstancierInstallationHebergee(IInformationApplication* AInformationApplication)
{
  if (TLigneDeCommande::ParamCount() < 1) return nullptr;
  const std::string mode = TLigneDeCommande::ParamStr(1);
  TypeParamInstallationHebergee param;
  TypeActionsInstallationHebergee actions;
  if (mode == "INSTALLATION_HB")
  {
    std::string texte = TLigneDeCommande::ParamCount() >= 2 ? TLigneDeCommande::ParamStr(2) : std::string();
    if (texte == "-")
    {
      // Reads up to end of file, so the caller must close its end of the pipe. Trailing line ends
      // are then stripped: "abc\r\n" becomes "abc", while line breaks inside the text are kept.
      texte.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
      while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r')) texte.pop_back();
    }
    param = TypeParamInstallationHebergee::DepuisChaine(texte);
  }
  else if (mode == "INSTALLATION_SERVICEWINDOWS")
  {
    param.ConfigInstallationServiceNT.Action = GAIH_Installation;
    // This mode takes no parameter text: account and identifier keep the defaults of
    // TypeParamInstallationHebergee.
    actions.Inclure(AIH_DemarrerServiceWindowsSiCreation);
  }
  else if (mode == "SIGNALEMENT_APPADMIN")
    actions.Inclure(AIH_SignalerPresenceAppAdmin);
  else
    return nullptr;
  // Cleared before EnChaine is called below, so the password is not copied into the text given to
  // the application object.
  param.ConfigInstallationServiceNT.MotDePasse.clear();
  // The requested GUID goes into the context, and the service description is built on that
  // context.
  TRef<IContexteExecution> contexte =
      CreerDepuisLigneDeCommande("Serveur", 0, param.ConfigInstallationServiceNT.GUID, true, false);
  TRef<IParametresServicesNT> service = InstancierParametresServicesNTPonteral(
      AInformationApplication, nullptr, contexte.get(), param.ConfigInstallationServiceNT.NomCompte, std::string());
  // The application keeps its own reference to the service in FParametresServicesNT, so the local
  // one may end with this function.
  return std::make_unique<TApplicationInstallationHebergee>(param.EnChaine(), AInformationApplication, service.get(),
                                                            contexte.get(), "ADMINZORORO", actions);
}

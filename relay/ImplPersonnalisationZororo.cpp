#include "relay/ImplPersonnalisationZororo.h"

#include <filesystem>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/TraceSimple.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ChargementProxiesBases.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/KvClient.h"
#include "framework/transport/NombreAleatoire.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/TransportRelais.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/login/I_MessagesServeur.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "relay/security/JetonsLogin.h"
#include "relay/security/SecretAuthentification.h"

KV_CLASSE_IMPL(TPersonnalisationZororo)

namespace
{
// The main server's endpoint, behind the relay's server-facing peer.
constexpr std::int32_t cFonctionsServeurPrincipal = 8;
constexpr std::int32_t cFonctionsPasserelle = 4;
// One attempt every quarter of a minute, the waits of the cycle's own retries.
constexpr double cDelaiTentativeMinutes = 0.25;
constexpr std::uint64_t cDelaiReessaiMs = 15000;
constexpr std::uint64_t cDelaiRechercheServeurMs = 1000;
// After a refusal of the main server: a second, then twice as long each time, up to the
// cycle's quarter of a minute.
constexpr std::uint64_t cPremiereRepriseMs = 1000;


class TServiceCycle : public TServiceKovalinBase
{
public:
  explicit TServiceCycle(TPersonnalisationZororo& ACycle) : FCycle(ACycle) {}
  bool Executer() override { return FCycle.Executer() != 0; }

private:
  TPersonnalisationZororo& FCycle;
};

std::string TexteAleatoire(std::size_t ALongueur)
{
  static constexpr char cCaracteres[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string r;
  r.reserve(ALongueur);
  for (std::size_t i = 0; i < ALongueur; ++i) r += cCaracteres[AleatoireSysteme() % (sizeof(cCaracteres) - 1)];
  return r;
}
}  // namespace

std::string NomEtatPersonnalisationZororo(std::int32_t AEtat)
{
  static const char* const cNoms[] = {"DeconnecteDuServeur", "ServeurSelectionne", "EnCoursDeConnexion", "ConnecteAuServeur",
                                      "ConnexionPrete",      "EnCoursDeSaisieDuLogin", "LoginSaisi",     "EnCoursDeLogin",
                                      "Logue",               "ActiverZororo",      "EnEdition"};
  return AEtat >= 0 && AEtat <= EPZ_EnEdition ? cNoms[AEtat] : std::to_string(AEtat);
}

std::string FichierTraceEtats(IDossierSpecial* ADossierSpecial)
{
  if (!ADossierSpecial) return std::string();
  return TPath::Combine({DossierJournauxApplication(ADossierSpecial),
                         std::filesystem::path(TLigneDeCommande::ParamStr(0)).stem().string() + "Etats.traces"});
}

void GenererIdentifiantsService(TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AEmpreinte)
{
  ALogin = TypeLoginChiffre::Create(TexteAleatoire(15));
  AEmpreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(
      TypeMotDePasseChiffre::Create(TexteAleatoire(7)), TypeMotDePasseChiffre::Create(TickCountEnIso8601(TickCountActuel())), false);
}

TPersonnalisationZororo::TPersonnalisationZororo(std::int32_t AValeur, INotifieurMessagesServeur* ANotifieurMessages,
                                                 IManagerGestionnairesLoginClient* AManagerLogin, const std::string& AFichierTrace,
                                                 IInterlocuteur* AInterlocuteurServeur, IInterlocuteur* AInterlocuteurClients,
                                                 IGestionJetonsLogin* AJetonsLogin, IGestionSessionsUtilisateurs* ASessions,
                                                 INotifieurChangementSession* ANotifieurSessions, TJournal AJournal)
    : TObjetInterfacable(true),
      FValeur(AValeur),
      FChargementProxies(std::make_unique<TChargementProxiesBases>(nullptr, nullptr)),
      FManagerLogin(AManagerLogin),
      FJetons(AJetonsLogin),
      FSessions(ASessions),
      FNotifieurSessions(ANotifieurSessions),
      FInterlocuteurServeur(AInterlocuteurServeur),
      FInterlocuteurClients(AInterlocuteurClients),
      FNotifieurMessages(ANotifieurMessages),
      FJournal(std::move(AJournal)),
      FReprisesLogin(cPremiereRepriseMs, cDelaiReessaiMs),
      FReprisesDeclaration(cPremiereRepriseMs, cDelaiReessaiMs)
{
  FChargementProxies->AjouterProxiesBaseUti();
  FChargementProxies->AjouterProxiesZororo(true);
  if (!AFichierTrace.empty())
  {
    FTrace = std::make_unique<TTraceSimple>("Etats", AFichierTrace, true, 1, false);
    FTrace->Activer(1);
  }
  FService = NouveauRef<TServiceCycle>(*this);
}

TPersonnalisationZororo::~TPersonnalisationZororo() { OublierPasserelle(); }

IServiceKovalin& TPersonnalisationZororo::Service() const { return *FService; }

std::uint64_t TPersonnalisationZororo::Maintenant() const
{
  return FHorloge ? FHorloge() : static_cast<std::uint64_t>(TickCountActuel());
}

void TPersonnalisationZororo::Journaliser(const std::string& ATexte) const
{
  if (FJournal) FJournal(ATexte);
}

void TPersonnalisationZororo::SetEtat(std::int32_t AEtat)
{
  if (FTrace)
    TTraceSimple::Tracer(FTrace.get(), Format(LoadResString(ImplPersonnalisationZororo_RS_PassageEtat),
                                              {NomEtatPersonnalisationZororo(FEtat), NomEtatPersonnalisationZororo(AEtat)}));
  // A wait, and a call under way, belong to the state they began in.
  if (AEtat != FEtat)
  {
    FDebutAttenteServeur = FProchainEssaiServeur = 0;
    FAttenteJournalisee = false;
    FDeclarationEnCours = false;
    ++FGenerationEtat;
  }
  FEtat = AEtat;
  // Logged in: the main server accepts the relay again.
  if (AEtat == EPZ_Logue && FReprisesLogin.Succes()) Journaliser(LoadResString(ImplPersonnalisationZororo_RS_LoginAccepte));
}

bool TPersonnalisationZororo::ReporterLoginRefuse()
{
  const bool debut = FReprisesLogin.Refus(Maintenant());
  FProchainLogin = FReprisesLogin.Prochain();
  if (debut) Journaliser(LoadResString(ImplPersonnalisationZororo_RS_LoginRefuse));
  return debut;
}

void TPersonnalisationZororo::FermerLien()
{
  TKvClient* client = FGestionClient ? FGestionClient->GetClient() : nullptr;
  if (client) client->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, true}, false);
}

template <class F>
auto TPersonnalisationZororo::Suite(std::uint64_t AGeneration, F ASuite)
{
  return [this, presence = std::weak_ptr<void>(FPresence), AGeneration, suite = std::move(ASuite)](auto&&... AValeurs) mutable {
    if (presence.expired() || AGeneration != FGenerationEtat) return;
    try
    {
      suite(AValeurs...);
    }
    catch (...)
    {
      SignalerEchec(std::current_exception());
    }
  };
}

void TPersonnalisationZororo::SetGestionClient(IGestionClient* AGestionClient) { FGestionClient = AGestionClient; }

void TPersonnalisationZororo::OublierPasserelle()
{
  if (FPasserelle) FPasserelle->Liberer(true, std::string());
  FPasserelle = nullptr;
}

std::int32_t TPersonnalisationZororo::Executer()
{
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  TRef<IParametresConnexionServiceNTClient> parametres = ExtensionSiRecensee<IParametresConnexionServiceNTClient>();
  if (!infos) return 1;
  TKvClient* client = FGestionClient ? FGestionClient->GetClient() : nullptr;
  switch (FEtat)
  {
    case EPZ_DeconnecteDuServeur:
      if (!infos->ConnexionVoulue()) return 1;
      if (parametres)
      {
        infos->SetAdresse(parametres->GetAdresse());
        infos->SetPort(parametres->GetPort());
      }
      SetEtat(EPZ_ServeurSelectionne);
      return 0;
    case EPZ_ServeurSelectionne:
      if (!infos->ConnexionVoulue())
      {
        SetEtat(EPZ_DeconnecteDuServeur);
        return 0;
      }
      if (!client || !infos->TentativeAutorisee(cDelaiTentativeMinutes, 0, false)) return 1;
      infos->NoterTentative();
      // Before opening: a failure reported from inside the opening sets state 0 itself.
      SetEtat(EPZ_EnCoursDeConnexion);
      try
      {
        // No port stored: the main server's usual one.
        std::uint16_t port = static_cast<std::uint16_t>(infos->GetPort());
        if (port == 0) port = client->PortDistant();
        if (port == 0) port = PORT_TCP_SERVEUR_DEFAUT;
        client->ActiverVers(infos->GetAdresse(), port);
      }
      catch (const std::exception& E)
      {
        Journaliser(E.what());
        if (FEtat == EPZ_EnCoursDeConnexion) SetEtat(EPZ_DeconnecteDuServeur);
      }
      return 0;
    case EPZ_ConnexionPrete:
    {
      // The main server answers once its endpoint is declared behind the link, after the
      // link's identifiers; a link where it never shows is closed and retried.
      const bool pret = (!client || client->PretPourDemandes()) &&
                        TryGetInterlocuteurAccessible(cFonctionsServeurPrincipal, cFonctionsPasserelle);
      if (!pret)
      {
        const std::uint64_t maintenant = Maintenant();
        if (FDebutAttenteServeur == 0) FDebutAttenteServeur = maintenant;
        if (maintenant - FDebutAttenteServeur < cDelaiReessaiMs) return 1;
        FDebutAttenteServeur = 0;
        Journaliser(LoadResString(ImplPersonnalisationZororo_RS_ServeurPrincipalToujoursAbsent));
        FermerLien();
        return 0;
      }
      FDebutAttenteServeur = 0;
      SetEtat(EPZ_EnCoursDeSaisieDuLogin);
      FChargementProxies->ChargerProxiesBasesEx(Suite(FGenerationEtat, [this](std::exception_ptr AErreur) {
        if (!AErreur) return SetEtat(EPZ_LoginSaisi);
        try
        {
          std::rethrow_exception(AErreur);
        }
        catch (const std::exception& E)
        {
          // Left in this state the relay would stay connected and never log in: the link
          // closes, and the attempts' timing brings it back.
          Journaliser(LoadResString(ImplPersonnalisationZororo_RS_EchecChargementServices) + " (" + E.what() + ")");
        }
        FermerLien();
      }));
      return 0;
    }
    case EPZ_LoginSaisi:
    {
      if (FProchainLogin != 0 && Maintenant() < FProchainLogin) return 1;
      FProchainLogin = 0;
      SetEtat(EPZ_EnCoursDeLogin);
      TRef<IInfosLoginKovalin> login = infos->GetInfosLogin();
      TRef<IManagerGestionnairesLoginClient> manager = FManagerLogin ? FManagerLogin : ExtensionSiRecensee<IManagerGestionnairesLoginClient>();
      // The login's result moves the cycle on (the login event); a login that ended without
      // one is tried again on this link a quarter of a minute later.
      if (manager && login)
        manager->SeLoguer(login.get(), Suite(FGenerationEtat, [this](TypeResultatReponseLogin, std::exception_ptr AErreur) {
                            if (!AErreur || FEtat != EPZ_EnCoursDeLogin) return;
                            try
                            {
                              std::rethrow_exception(AErreur);
                            }
                            catch (const std::exception& E)
                            {
                              Journaliser(E.what());
                            }
                            FProchainLogin = Maintenant() + cDelaiReessaiMs;
                            SetEtat(EPZ_ConnexionPrete);
                          }));
      return 0;
    }
    case EPZ_Logue: return ExecuterLogue();
    case EPZ_ActiverZororo:
    case EPZ_EnEdition: return ExecuterMiseEnService();
    default: return 1;
  }
}

std::int32_t TPersonnalisationZororo::ExecuterLogue()
{
  if (FDeclarationEnCours) return 1;
  const std::uint64_t maintenant = Maintenant();
  if (FProchainEssaiServeur != 0 && maintenant < FProchainEssaiServeur) return 1;
  TRef<IInterlocuteur> serveur = TryGetInterlocuteurAccessible(cFonctionsServeurPrincipal, cFonctionsPasserelle);
  TRef<IServiceSignalementCallbackPasserelle> service =
      serveur ? serveur->GetListeProxies().TryService<IServiceSignalementCallbackPasserelle>() : nullptr;
  if (!service)
  {
    // Looked for each second, journaled once; after a quarter of a minute the link is
    // closed so that it comes back whole.
    if (FDebutAttenteServeur == 0) FDebutAttenteServeur = maintenant;
    if (!FAttenteJournalisee) Journaliser(LoadResString(ImplPersonnalisationZororo_RS_ServeurPrincipalAbsent));
    FAttenteJournalisee = true;
    if (maintenant - FDebutAttenteServeur >= cDelaiReessaiMs)
    {
      Journaliser(LoadResString(ImplPersonnalisationZororo_RS_ServeurPrincipalToujoursAbsent));
      FDebutAttenteServeur = FProchainEssaiServeur = 0;
      FAttenteJournalisee = false;
      FermerLien();
      return 0;
    }
    FProchainEssaiServeur = maintenant + cDelaiRechercheServeurMs;
    return 1;
  }
  FDebutAttenteServeur = FProchainEssaiServeur = 0;
  FAttenteJournalisee = false;
  // A declaration refused is tried again after a growing wait, not at every idle pass.
  if (!FReprisesDeclaration.TentativeAutorisee(maintenant)) return 1;
  // The previous declaration's callback goes: its tokens and sessions with it. Reports
  // come from the main server's own endpoint, of which this one may be an image. The
  // programs' sessions are watched on the client-facing peer: the programs are images
  // there, so a program leaving is heard there (on the server-facing peer it is not).
  OublierPasserelle();
  FPasserelle = NouveauRef<TCallbackPasserelleLogin>(FManagerLogin.get(), FInterlocuteurClients.get(), FJetons.get(), FSessions.get(),
                                                     serveur->GetIdInterlocuteurOrig(), FNotifieurSessions.get());
  FDeclarationEnCours = true;
  const std::uint64_t generation = FGenerationEtat;
  AppelSansAttente(service, &IServiceSignalementCallbackPasserelle::SignalerNouvellePasserelleLogin,
                   FInterlocuteurClients->GetIdentifiant(), TRef<ICallbackPasserelleLogin>(FPasserelle.get()))
      .Puis(Suite(generation, [this, generation](auto& R) {
        if (R.Reussi()) return ApresDeclaration(generation);
        FDeclarationEnCours = false;
        OublierPasserelle();
        // The first refusal of a run goes on to the application's handling (journalled and
        // reported once, as any failure of the cycle); the next ones wait, longer each time.
        if (FReprisesDeclaration.Refus(Maintenant())) SignalerEchec(R.Erreur());
      }));
  return 0;
}

void TPersonnalisationZororo::ApresDeclaration(std::uint64_t AGeneration)
{
  if (FReprisesDeclaration.Succes()) Journaliser(LoadResString(ImplPersonnalisationZororo_RS_DeclarationAcceptee));
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  if (infos) infos->SetConnexionVoulue(true);
  TRef<IParametresConnexionServiceNTClient> parametres = ExtensionSiRecensee<IParametresConnexionServiceNTClient>();
  if (parametres && parametres->LoginAGenerer() && FManagerLogin)
  {
    TypeLoginChiffre login;
    TypeMotDePasseChiffre empreinte;
    GenererIdentifiantsService(login, empreinte);
    // The main server learns them first: stored credentials it refused would lock the
    // relay out of every later login.
    FManagerLogin->MemoriserInfosLoginService(parametres->GetIdentifiantService(), login, empreinte,
                                              Suite(AGeneration, [this, AGeneration, login, empreinte](std::exception_ptr AErreur) {
                                                if (!AErreur) return ApresIdentifiantsService(AGeneration, login, empreinte);
                                                // Declared again on a later pass, with the credentials asked again.
                                                FDeclarationEnCours = false;
                                                SignalerEchec(AErreur);
                                              }));
    return;
  }
  ApresIdentifiantsService(AGeneration, TypeLoginChiffre{}, TypeMotDePasseChiffre{});
}

void TPersonnalisationZororo::ApresIdentifiantsService(std::uint64_t, const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte)
{
  FDeclarationEnCours = false;
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  TRef<IParametresConnexionServiceNTClient> parametres = ExtensionSiRecensee<IParametresConnexionServiceNTClient>();
  if (parametres && parametres->LoginAGenerer() && FManagerLogin)
  {
    parametres->SetIdentifiants(ALogin, AEmpreinte, 1);
    // The next login on this run is the one a restart would make.
    if (infos) infos->SetInfosLogin(InfosLoginRelais(parametres.get(), nullptr).get());
  }
  if (!infos) return;
  if (infos->GetActiverApresLogin())
    SetEtat(EPZ_ActiverZororo);
  else
  {
    SetEtat(EPZ_EnEdition);
    infos->SetActiverApresLogin(true);
  }
}

void TPersonnalisationZororo::SignalerEchec(std::exception_ptr AErreur)
{
  try
  {
    std::rethrow_exception(AErreur);
  }
  catch (const Exception& e)
  {
    GererExceptionApplication(dynamic_cast<TObject*>(FService.get()), e, "Service de l'application");
  }
  catch (const std::exception& e)
  {
    GererExceptionApplication(dynamic_cast<TObject*>(FService.get()), Exception(e.what()), "Service de l'application");
  }
}

std::int32_t TPersonnalisationZororo::ExecuterMiseEnService()
{
  TRef<IAdministrationGestionPublication> publication = ExtensionSiRecensee<IAdministrationGestionPublication>();
  if (FEtat == EPZ_EnEdition)
  {
    // A failed put in service is tried again, unless the administrator stopped it since.
    if (FProchaineMiseEnService == 0 || Maintenant() < FProchaineMiseEnService) return 1;
    FProchaineMiseEnService = 0;
    if (!publication || publication->GetArretDemande()) return 1;
    SetEtat(EPZ_ActiverZororo);
    return 0;
  }
  SetEtat(EPZ_EnEdition);
  try
  {
    if (publication) publication->MettreEnService(TypeContexteActivation{});
    FEchecMiseEnServiceSignale = false;
    FErreurMiseEnService.clear();
  }
  catch (const std::exception& E)
  {
    FProchaineMiseEnService = Maintenant() + cDelaiReessaiMs;
    FErreurMiseEnService = E.what();
    if (!FEchecMiseEnServiceSignale) Journaliser(LoadResString(ImplAdminZororo_Publication_RS_EchecMiseEnService) + " : " + E.what());
    if (!FEchecMiseEnServiceSignale && FNotifieurMessages)
    {
      TRef<IInvocateurMultiple> invocateur = FNotifieurMessages->GetInvocateur();
      TRef<INotificationMessagesServeur> d =
          invocateur ? Supports<INotificationMessagesServeur>(invocateur->GetDeclencheur()) : nullptr;
      if (d) d->SurAjoutMessage(E.what(), std::string(), false);
    }
    FEchecMiseEnServiceSignale = true;
  }
  return 0;
}

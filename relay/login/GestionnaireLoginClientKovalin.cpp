#include "relay/login/GestionnaireLoginClientKovalin.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TGestionnaireLoginClientBase)
KV_CLASSE_IMPL(TGestionnaireLoginClientKovalin)

namespace
{
// The main server's endpoint: the peer of attribute mask 4 reaches it.
constexpr std::int32_t cFonctionsServeurPrincipal = 4;
}  // namespace

TGestionnaireLoginClientBase::TGestionnaireLoginClientBase(IInformationApplication* AInformationApplication,
                                                           IGestionClient* AGestionClient, IGestionSessionsUtilisateurs* ASessions,
                                                           IMemorisationJetonLogin* AMemorisationJeton,
                                                           IBaseUtilisateursLogin* ABaseUtilisateurs,
                                                           IFournisseurInterlocuteur* AFournisseur)
    : TObjetInterfacable(true),
      FInformationApplication(AInformationApplication),
      FGestionClient(AGestionClient),
      FSessions(ASessions),
      FMemorisationJeton(AMemorisationJeton),
      FBaseUtilisateurs(ABaseUtilisateurs),
      FFournisseur(AFournisseur)
{
  if (FSessions) FSessionCourante = Supports<IAccesseurLectureSessionCourante>(FSessions->GetGestionSessionCourante());
  FIdentifiantsSource.FGenreSourceConnexion = GSC_ClientLourd;
}

TGestionnaireLoginClientBase::~TGestionnaireLoginClientBase() = default;

TGestionnaireLoginClientKovalin::~TGestionnaireLoginClientKovalin() = default;

TRef<IInterlocuteur> TGestionnaireLoginClientKovalin::ServeurPrincipal()
{
  return FFournisseur->GetInterlocuteurAccessible(cFonctionsServeurPrincipal);
}

TRef<IServiceLoginKovalin> TGestionnaireLoginClientKovalin::ServiceLogin(IInterlocuteur* AServeur)
{
  TRef<IServiceLoginKovalin> s = AServeur->GetListeProxies().TryService<IServiceLoginKovalin>();
  if (!s) throw Exception(ImplGestionnaireLoginClientKovalin_RS_ServiceLoginAbsent);
  return s;
}

void TGestionnaireLoginClientKovalin::ChiffrerCanalEchangeEx(IInterlocuteur* AServeur, const TBytes* ASecret)
{
  if (ASecret)
    ActiverChiffrementCanalOrigine(AServeur, *ASecret);
  else
    TryDesactiverChiffrementCanalOrigine(AServeur);
}

TypeResultatReponseLogin TGestionnaireLoginClientKovalin::SeLoguer(IInfosLogin* AInfosLogin)
{
  TRef<IInfosLoginKovalin> infos = Supports<IInfosLoginKovalin>(AInfosLogin);
  if (!infos)
  {
    auto* objet = dynamic_cast<TObject*>(static_cast<IInterface*>(AInfosLogin));
    throw Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {objet ? objet->ClassName() : std::string("nil")});
  }
  return Loguer(infos.get(), false);
}

TypeResultatReponseLogin TGestionnaireLoginClientKovalin::Loguer(IInfosLoginKovalin* AInfos, bool ARelogin)
{
  // 1-2. The information becomes current; the main server's login service.
  FInfosCourantes = AInfos;
  TRef<IChiffreur> chiffreurIdentification = CreerChiffreurDefiIdentification(AInfos->GetLogin());
  TRef<IInterlocuteur> serveur = ServeurPrincipal();
  TRef<IServiceLoginKovalin> service = ServiceLogin(serveur.get());

  // 3. The opaque block; empty: the main server refuses for now.
  TBytes bloc = service->InitialiserLogin(FInformationApplication->GenreApplication(), FInformationApplication->Produit(),
                                          AInfos->GetModeLogin(), AInfos->GetMethodeLogin(), AInfos->GetGUIDService(),
                                          AInfos->GetGenreBaseDemandee(), AInfos->GetIdentifiantBase(), 0);
  if (bloc.empty()) throw Exception(ImplGestionnaireLoginClientKovalin_RS_DemandeAuthentificationRejetee);

  // 4. Identification.
  const TypeReponseIdentificationUtilisateurLoginKovalin identification =
      service->IdentifierUtilisateur(bloc, chiffreurIdentification->Chiffrer(bloc));

  // 5. The digest: the one kept, else the password's with the server's salt.
  const TypeMotDePasseChiffre alea = TypeMotDePasseChiffre::CreateHexa(identification.AleaPourEmpreinteMotDePasse);
  TypeMotDePasseChiffre empreinte = AInfos->GetEmpreinteNumerique();
  if (empreinte.Valeur().empty())
    empreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(AInfos->GetMotDePasse(), alea,
                                                                        !identification.ModeComparaisonMotDePasse.EstVide());

  // 6-7. Authentication; the answer gives the account and the channel's secret.
  TRef<IChiffreur> chiffreurAuthentification =
      CreerChiffreurDefiAuthentification(AInfos->GetLogin(), identification.ModeComparaisonLogin, empreinte);
  const TBytes reponse = service->AuthentifierUtilisateur(bloc, chiffreurAuthentification->Chiffrer(bloc));
  TypeResultatReponseLogin resultat = RRL_MotDePasseIncorrect;
  TypeStatutConnexion statutObtenu = NonAutorise;
  bool retrograde = false;
  TBytes clair;
  TypeReponseAuthentificationUtilisateur authentification;
  if (!reponse.empty() && chiffreurAuthentification->TenterDechiffrer(reponse, clair) &&
      LireReponseAuthentificationUtilisateur(clair, authentification))
  {
    resultat = RRL_LoginOk;
    AInfos->AffecterUtilisateur(authentification.GenreUtilisateur, authentification.IdentUtilisateur);
    ChiffrerCanalEchangeEx(serveur.get(), &authentification.SecretChiffrement);
  }

  // 8. The login proper.
  bool rafraichirEmpreinte = false;
  TGUID jeton{};
  if (resultat == RRL_LoginOk)
  {
    TypeInfosIHMSecurisationCompte securisation;
    resultat = service->SeLoguer(AInfos->GetStatutDemande(), AInfos->GetDemanderJeton(), ARelogin ? AInfos->GetJetonLogin() : TGUID{},
                                 FIdentifiantsSource.FIdentifiantSysteme, FIdentifiantsSource.FAnciensIdentifiantsSysteme,
                                 FIdentifiantsSource.FJetonReconnexionDoubleAuth, bloc, statutObtenu, retrograde, jeton,
                                 securisation);
    if (resultat == RRL_LoginOk)
    {
      if (FMemorisationJeton) FMemorisationJeton->AffecterJeton(jeton);
      FIdentifiantsSource.AffecterJetonReconnexionDoubleAuth(securisation.Infos.FJetonReconnexionDoubleAuth);
      if (!ARelogin) AInfos->SetJetonLogin(jeton);
      rafraichirEmpreinte = AInfos->GetGenreUtilisateur() == 0 &&
                            securisation.Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse);
    }
  }

  if (resultat == RRL_LoginOk)
  {
    try
    {
      // 9. The user base the main server publishes.
      TRef<IServiceRecupBaseUtilisateurs> recup = serveur->GetListeProxies().TryService<IServiceRecupBaseUtilisateurs>();
      if (FBaseUtilisateurs && recup)
        ChargerBaseUtilisateurs(recup.get());
      else if (FBaseUtilisateurs)
        FBaseUtilisateurs->ConserverBase();

      // 10. A password to personalise: the digest the loaded base holds.
      TypeUtilisateur u;
      if (rafraichirEmpreinte && FBaseUtilisateurs && FBaseUtilisateurs->LireUtilisateurDIdent(AInfos->GetIdentUtilisateur(), u))
        AInfos->SetEmpreinteNumerique(u.SecretAuthentification.GetEmpreinteNumerique());

      // 11. The local session.
      if (FSessions && !ARelogin)
        FSessions->CreerSessionClientExecutable(FInformationApplication->Produit(), FInformationApplication->GenreApplication(),
                                                FInformationApplication->Version(), std::string(), false, TGUID{}, true, jeton,
                                                serveur->GetIdentifiant(), serveur.get(), AInfos->GetStatutDemande(), statutObtenu,
                                                AInfos->GetGenreUtilisateur(), AInfos->GetIdentUtilisateur(), PL_Kovalin,
                                                AInfos->GetModeLogin(), true);
    }
    catch (...)
    {
      if (!ARelogin) AbandonnerLogin(service.get(), serveur.get(), AInfos, jeton);
      throw;
    }

    // 11. The reason callback, or back to the session of the token.
    if (FSessions)
    {
      if (!ARelogin)
      {
        TRef<IServiceSignalementCallbackRaisonDeconnexion> signalement =
            serveur->GetListeProxies().TryService<IServiceSignalementCallbackRaisonDeconnexion>();
        if (signalement)
          signalement->FournirCallback(
              TRef<ICallbackRaisonDeconnexion>(NouveauRef<TCallbackRaisonDeconnexion>(FGestionClient.get()).get()));
      }
      else if (TRef<ISessionUtilisateur> session = FSessions->GetSession(jeton))
      {
        if (!FSessionCourante || FSessionCourante->GetSessionCourante() != session) FSessions->ChangerSessionCourante(session.get(), -1);
      }
    }
  }

  // 12. Every outcome that reaches here is reported.
  if (FEvenements)
    FEvenements->GetInvocateur<TEvenementReponseLoginClient>().Invoquer(AInfos->GetGenreUtilisateur(), AInfos->GetIdentUtilisateur(),
                                                                        ARelogin, AInfos->GetStatutDemande(), statutObtenu, retrograde,
                                                                        resultat, std::string());
  return resultat;
}

namespace
{
// Keeps what the stream's builder hands back.
class TDemandeurFluxBaseLogin : public TObjetInterfacable, public virtual IDemandeurFluxBase
{
public:
  KV_INTERFACES(IDemandeurFluxBase)
  using Heritee = TObjetInterfacable;
  TDemandeurFluxBaseLogin() : TObjetInterfacable(true) {}
  void SurFinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes&) override
  {
    Fini = true;
    Erreur = AErreur;
    FluxBase = AFluxBase;
  }
  bool Fini = false;
  std::string Erreur;
  TBytes FluxBase;
};
}  // namespace

// The main server granted a login that cannot be opened here (no base, no local session):
// its session goes, and with it the token and the channel's key, so that neither side
// holds a login the relay does not use.
void TGestionnaireLoginClientKovalin::AbandonnerLogin(IServiceLoginKovalin* AService, IInterlocuteur* AServeur, IInfosLoginKovalin* AInfos,
                                                      const TGUID& AJeton)
{
  try
  {
    AService->SeDeloguer(AJeton);
  }
  catch (const std::exception&)
  {
    SignalerExceptionCouranteJournalSysteme("Abandon du login au serveur principal");
  }
  ChiffrerCanalEchangeEx(AServeur, nullptr);
  FIdentifiantsSource.SupprimerJetonReconnexionDoubleAuth();
  if (FMemorisationJeton) FMemorisationJeton->EffacerJeton();
  AInfos->SetJetonLogin(TGUID{});
}

void TGestionnaireLoginClientKovalin::ChargerBaseUtilisateurs(IServiceRecupBaseUtilisateurs* ARecup)
{
  try
  {
    // Changes the main server sends from now on wait for the read, which applies them.
    FBaseUtilisateurs->VerrouillerMAJ();
    auto demandeur = NouveauRef<TDemandeurFluxBaseLogin>();
    ARecup->FabriquerFluxBaseUtilisateurs(TRef<ICallbackFinFabricationFlux>(
        NouveauRef<TCallbackFinFabricationFluxNetBase>(TRef<IDemandeurFluxBase>(demandeur.get())).get()));
    if (!demandeur->Fini) throw Exception(ImplGestionnaireLoginClientKovalin_RS_FluxBaseNonRecu);
    if (!demandeur->Erreur.empty()) throw Exception(demandeur->Erreur);
    FBaseUtilisateurs->ChargerDepuisFlux(demandeur->FluxBase);
  }
  catch (...)
  {
    // No read will come to apply the held changes.
    FBaseUtilisateurs->DeverrouillerMAJ();
    throw;
  }
}

TypeResultatReponseLogin TGestionnaireLoginClientKovalin::SeReloguer(std::int32_t, std::int32_t)
{
  if (!FInfosCourantes) throw Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {std::string("nil")});
  TRef<TInfosLoginKovalin> copie = NouveauRef<TInfosLoginKovalin>(FInfosCourantes.get(), nullptr);
  if (copie->GetDemanderJeton() == DJ_Oui) copie->SetDemanderJeton(DJ_Forcee);
  TypeStatutConnexion statut = NonAutorise;
  if (FSessionCourante)
    if (TRef<ISessionUtilisateur> s = FSessionCourante->GetSessionCourante())
      switch (s->GetInfosConnexion().Statut)
      {
        case AutoriseModif: statut = DemandeModif; break;
        case AutoriseModifRestreinte: statut = DemandeModifRestreinte; break;
        case AutoriseConsult: statut = DemandeConsult; break;
        default: break;
      }
  copie->SetStatutDemande(statut);
  return Loguer(copie.get(), true);
}

void TGestionnaireLoginClientKovalin::SeDeloguer()
{
  TGUID session{};
  if (FSessionCourante)
    if (TRef<ISessionUtilisateur> s = FSessionCourante->GetSessionCourante()) session = s->GetIdSession();
  try
  {
    TRef<IInterlocuteur> serveur = ServeurPrincipal();
    ServiceLogin(serveur.get())->SeDeloguer(session);
    ChiffrerCanalEchangeEx(serveur.get(), nullptr);
  }
  catch (const std::exception&)
  {
    // The main server may be gone already: logging out goes on locally.
    SignalerExceptionCouranteJournalSysteme("Délogue du serveur principal");
  }
  FIdentifiantsSource.SupprimerJetonReconnexionDoubleAuth();
  if (FMemorisationJeton) FMemorisationJeton->EffacerJeton();
  if (FSessions) FSessions->FermerSessionCouranteDeClient();
  if (FEvenements)
  {
    try
    {
      FEvenements->GetInvocateur<TEvenementAnnulationLoginClient>().Invoquer();
    }
    catch (const std::exception&)
    {
      SignalerExceptionCouranteJournalSysteme("Abonné de l'annulation du login");
    }
  }
}

void TGestionnaireLoginClientKovalin::MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                                                 const TypeMotDePasseChiffre& AEmpreinteNumerique)
{
  TRef<IInterlocuteur> serveur = ServeurPrincipal();
  ServiceLogin(serveur.get())->MemoriserInfosLoginService(AIdentService, ALogin, AEmpreinteNumerique);
}

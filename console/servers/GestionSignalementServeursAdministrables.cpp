#include "console/servers/GestionSignalementServeursAdministrables.h"

#include <exception>

#include "console/servers/GestionServeursAdministres.h"
#include "framework/application/DomXml.h"
#include "framework/core/Dates.h"
#include "framework/core/Guid.h"
#include "framework/core/I_Attente.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/VerificationTubeLocal.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TServiceSignalerServeurAdministrable)
KV_CLASSE_IMPL(TAbonneInterlocuteurRoleClient)
KV_CLASSE_IMPL(TTraitementDiffereGestionSignalementServeur)
KV_CLASSE_IMPL(TTraitementDiffereSignalementDemarrageServeur)
KV_CLASSE_IMPL(TGestionSignalementServeursAdministrables)

namespace signalement_serveurs
{
// Client-type codes: the relays' announce (2048), the serving console's peers (1024), the
// consoles listening on "Diffusion" (512).
constexpr std::uint32_t TYPE_CLIENT_ANNONCE = 2048;
constexpr std::uint32_t TYPE_CLIENT_SERVEUR = 1024;
constexpr std::uint32_t TYPE_CLIENT_DIFFUSION = 512;
constexpr std::int32_t VERSION_TRAME_ANNONCES = 14;
// A takeover's tries: the serving console's names are free within a few seconds of its end.
constexpr std::int32_t ESSAIS_REPRISE = 10;
constexpr std::int64_t DELAI_REPRISE_MS = 300;
// Duplex, overlapped, first instance only: a name another process serves is refused.
constexpr std::uint32_t MODE_OUVERTURE_SERVEUR = 0x40080003u;
// GENERIC_READ | GENERIC_WRITE.
constexpr std::uint32_t ACCES_TUBE_DIFFUSION = 0xC0000000u;

// Posts to the main loop, or runs at once without one.
void Poster(std::function<void()> ATache)
{
  if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Poster(std::move(ATache));
  else
    ATache();
}

// Stops a peer once the notification being handled has returned: a peer is not stopped
// from inside one of its own notifications.
void ArreterPlusTard(TRef<TInterlocuteurServiceCommunication> AInterlocuteur)
{
  if (!AInterlocuteur) return;
  Poster([i = std::move(AInterlocuteur)]() mutable {
    try
    {
      i->Connecter(false);
      i->SetRoutable(false);
    }
    catch (...)
    {
      JournaliserExceptionCourante("Arrêt d'un canal d'annonce des serveurs locaux");
    }
    i = nullptr;
  });
}

void Arreter(TInterlocuteurServiceCommunication* AInterlocuteur)
{
  AInterlocuteur->Connecter(false);
  AInterlocuteur->SetRoutable(false);
}
}  // namespace signalement_serveurs

using namespace signalement_serveurs;

// ---------------------------------------------------------------------------

TServiceSignalerServeurAdministrable::TServiceSignalerServeurAdministrable(TListeProxiesServicesInvocables* AListe,
                                                                           TCelluleSignalement AGestion,
                                                                           IGestionTraitementDiffere* AGestionTraitementDiffere)
    : TServiceInvocable(AListe), FGestion(std::move(AGestion)), FGestionTraitementDiffere(AGestionTraitementDiffere)
{
}

void TServiceSignalerServeurAdministrable::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceSignalerServeurAdministrable>());
  // No channel key on an announce: the default cipher.
  d->TrouverMethode("SignalerDemarrageServeur")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TYPE_CLIENT_ANNONCE, false).get());
}

void TServiceSignalerServeurAdministrable::SignalerDemarrageServeur()
{
  FGestionTraitementDiffere->AjouterTraitement(NouveauRef<TTraitementDiffereSignalementDemarrageServeur>(FGestion).get(), true);
}

void TImplNotifieurSignalementServeurAdministrable::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifieurSignalementServeurAdministrable>());
  d->TrouverMethode("SignalerDemarrageServeur")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  DeclarerProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TYPE_CLIENT_DIFFUSION, true).get());
}

// ---------------------------------------------------------------------------

void TAbonneInterlocuteurRoleClient::SurConnexion(IInterlocuteur*) { ActiverImage(); }

void TAbonneInterlocuteurRoleClient::SurAjoutIdentifiantImage(const TGUID&) { ActiverImage(); }

void TAbonneInterlocuteurRoleClient::ActiverImage()
{
  TGestionSignalementServeursAdministrables* gestion = *FGestion;
  if (!gestion) return;
  gestion->SurConnexionClient();
  // The image loads its proxies outside the peer's notification.
  Poster([cellule = FGestion] {
    if (TGestionSignalementServeursAdministrables* gestion = *cellule) gestion->ActiverImageServeur();
  });
}

void TAbonneInterlocuteurRoleClient::SurDeconnexion(IInterlocuteur*)
{
  if (TGestionSignalementServeursAdministrables* gestion = *FGestion) gestion->QuitterRoleClient();
}

void TAbonneInterlocuteurRoleClient::SurErreur(IInterlocuteur* AInterlocuteur, const std::string&)
{
  TGestionSignalementServeursAdministrables* gestion = *FGestion;
  // Only an error of the channel itself (told by the client peer) ends the role.
  if (!gestion || (AInterlocuteur && AInterlocuteur != gestion->InterlocuteurClient())) return;
  gestion->SurErreurCanalClient();
}

// ---------------------------------------------------------------------------

TTraitementDiffereGestionSignalementServeur::TTraitementDiffereGestionSignalementServeur(TCelluleSignalement AGestion,
                                                                                         bool ARoleServeur, std::int64_t ADelaiMs)
    : FGestion(std::move(AGestion)), FRoleServeur(ARoleServeur), FPasAvant(ADelaiMs > 0 ? TickCountActuel() + ADelaiMs : 0)
{
}

std::uint8_t TTraitementDiffereGestionSignalementServeur::GetEtat(bool AApplicationTerminee)
{
  if (!*FGestion) return ETD_Abandonner;
  const std::uint8_t etat = TTraitementDiffere::GetEtat(AApplicationTerminee);
  if (etat == ETD_Pret && FPasAvant != 0 && TickCountActuel() < FPasAvant) return ETD_Attendre;
  return etat;
}

void TTraitementDiffereGestionSignalementServeur::Executer()
{
  TGestionSignalementServeursAdministrables* gestion = *FGestion;
  if (!gestion) return;
  try
  {
    if (FRoleServeur)
      gestion->OuvrirTubesServeur();
    else
      gestion->SeConnecterEnClient();
  }
  catch (...)
  {
    // Without a role the console still works; it only misses the next relays' starts.
    JournaliserExceptionCourante("Annonces des serveurs locaux");
    if (!FRoleServeur) gestion->ReprendreApresEchec();
  }
}

std::uint8_t TTraitementDiffereSignalementDemarrageServeur::GetEtat(bool AApplicationTerminee)
{
  if (!*FGestion) return ETD_Abandonner;
  return TTraitementDiffere::GetEtat(AApplicationTerminee);
}

void TTraitementDiffereSignalementDemarrageServeur::Executer()
{
  TGestionSignalementServeursAdministrables* gestion = *FGestion;
  if (!gestion) return;
  gestion->SynchroniserServeurs();
  gestion->DiffuserDemarrageServeur();
}

// ---------------------------------------------------------------------------

TGestionSignalementServeursAdministrables::TGestionSignalementServeursAdministrables(
    TGestionServeursAdministres* AGestionServeurs, IGestionTraitementDiffere* AGestionTraitementDiffere,
    const std::string& ANomBaseTubes, IAttente* AAttente, IDOMDocument* AInfoProtection)
    : TObjetInterfacable(true),
      FAttente(AAttente),
      FInfoProtection(AInfoProtection),
      FNomTubeDeclaration(ANomBaseTubes + "\\Declaration"),
      FNomTubeDiffusion(ANomBaseTubes + "\\Diffusion"),
      FGestionTraitementDiffere(AGestionTraitementDiffere),
      FGestionServeurs(AGestionServeurs),
      FSoiMeme(std::make_shared<TGestionSignalementServeursAdministrables*>(this))
{
  if (FGestionTraitementDiffere)
    FGestionTraitementDiffere->AjouterCallback(
        [cellule = FSoiMeme] {
          if (TGestionSignalementServeursAdministrables* gestion = *cellule) gestion->OuvrirTubesServeur();
        },
        false);
}

TGestionSignalementServeursAdministrables::~TGestionSignalementServeursAdministrables() { FermerRoles(); }

void TGestionSignalementServeursAdministrables::Fermer()
{
  // The client peer's notifier may hold the last reference: it goes at the end.
  TRef<TGestionSignalementServeursAdministrables> garde(this);
  FermerRoles();
}

void TGestionSignalementServeursAdministrables::FermerRoles()
{
  if (!*FSoiMeme) return;
  *FSoiMeme = nullptr;
  try
  {
    FermerTubesServeur();
    FermerClient();
  }
  catch (...)
  {
    JournaliserExceptionCourante("Fermeture des annonces des serveurs locaux");
  }
}

void TGestionSignalementServeursAdministrables::FermerTubesServeur()
{
  TRef<TInterlocuteurServiceCommunication> declaration = std::move(FInterlocuteurDeclaration);
  TRef<TInterlocuteurServiceCommunication> diffusion = std::move(FInterlocuteurDiffusion);
  FInterlocuteurDeclaration = nullptr;
  FInterlocuteurDiffusion = nullptr;
  // The clients that lose their connection compete for the names at once: they must find
  // them free, not still answered by listeners that close only after the connections.
  for (TRef<TPointDAttacheServeurTubesNommes>* point : {&FPointDeclaration, &FPointDiffusion})
  {
    if (*point) (*point)->LibererNom();
    *point = nullptr;
  }
  if (declaration)
  {
    Arreter(declaration.get());
    declaration->GetListeProxies().Vider();
  }
  if (diffusion) Arreter(diffusion.get());
}

void TGestionSignalementServeursAdministrables::FermerClient()
{
  TRef<TInterlocuteurServiceCommunication> client = std::move(FInterlocuteurClient);
  TRef<TAbonneInterlocuteurRoleClient> abonne = std::move(FAbonneClient);
  FInterlocuteurClient = nullptr;
  FAbonneClient = nullptr;
  FClientConnecte = false;
  if (!client) return;
  if (FImageServeur)
  {
    client->GetGestionnaireCS().DesabonnerProxies(FImageServeur->GetGestionnaireCS());
    FImageServeur = nullptr;
  }
  Arreter(client.get());
  client->GetGestionnaireCS().InvocateurDe<INotifieurSignalementServeurAdministrable>().Desabonner(
      static_cast<INotifieurSignalementServeurAdministrable*>(this));
  if (abonne) client->GetAbonnes().Desabonner(abonne.get());
}

void TGestionSignalementServeursAdministrables::SignalerDemarrageServeur()
{
  try
  {
    SynchroniserServeurs();
  }
  catch (...)
  {
    // The serving console's notice has no answer to carry the failure: the next start
    // or the next launch reads the lists again.
    JournaliserExceptionCourante("Relecture des serveurs locaux annoncée");
  }
}

void TGestionSignalementServeursAdministrables::SynchroniserServeurs()
{
  if (FGestionServeurs) FGestionServeurs->SynchroniserServeursLocaux(false);
}

void TGestionSignalementServeursAdministrables::OuvrirTubesServeur()
{
  FRepriseEnFile = false;
  if (!*FSoiMeme || FInterlocuteurDiffusion || FInterlocuteurDeclaration) return;
  try
  {
    auto timeout = NouveauRef<TTimeoutInterlocuteur>();
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT_SERVEUR, FAttente.get(), timeout.get());
    const auto servir = [&](const std::string& ANom, TRef<TPointDAttacheServeurTubesNommes>& APoint) {
      auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(ANom, MODE_OUVERTURE_SERVEUR, 0u, 255u, 0x10000u, 0x10000u, 50u,
                                                                "D:(D;;GA;;;NU)(A;;GA;;;WD)");
      APoint = point;
      auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), VERSION_TRAME_ANNONCES);
      return NouveauRef<TInterlocuteurServiceCommunication>(TYPE_CLIENT_SERVEUR, connecteur.get(), FInfoProtection.get(), true,
                                                            TKVFactoryGUID::NouveauGUID());
    };
    // "Diffusion" first: a console that finds "Declaration" taken finds "Diffusion" served.
    FInterlocuteurDiffusion = servir(FNomTubeDiffusion, FPointDiffusion);
    TRef<IInvocateurService> invocateur = CreerInvocateurNotificationInterlocuteur(FInterlocuteurDiffusion.get(), TYPE_CLIENT_DIFFUSION);
    DeclarerProxiesNotification<TImplNotifieurSignalementServeurAdministrable>(FInterlocuteurDiffusion->GetGestionnaireCS(),
                                                                                invocateur.get());
    FInterlocuteurDiffusion->Connecter(true);
    FInterlocuteurDeclaration = servir(FNomTubeDeclaration, FPointDeclaration);
    CreerServiceInvocable<TServiceSignalerServeurAdministrable>(&FInterlocuteurDeclaration->GetListeProxies(), FSoiMeme,
                                                                 FGestionTraitementDiffere.get());
    FInterlocuteurDeclaration->Connecter(true);
    FEssaisReprise = 0;
  }
  catch (const std::exception&)
  {
    // Another console serves this version: this one listens to it.
    FermerTubesServeur();
    if (FGestionTraitementDiffere)
      FGestionTraitementDiffere->AjouterTraitement(NouveauRef<TTraitementDiffereGestionSignalementServeur>(FSoiMeme, false).get(),
                                                   false);
  }
}

void TGestionSignalementServeursAdministrables::SeConnecterEnClient()
{
  if (!*FSoiMeme || FInterlocuteurDiffusion || FInterlocuteurDeclaration || RoleClient()) return;
  auto timeout = NouveauRef<TTimeoutInterlocuteur>();
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT_DIFFUSION, FAttente.get(), timeout.get());
  // Whatever listens there makes this console re-read its lists: it must be this user's
  // or root's (a refusal is written to the system journal by the endpoint).
  auto point = NouveauRef<TPointDAttacheClientTubeNommeVerifie>(FNomTubeDiffusion, ACCES_TUBE_DIFFUSION, 0u);
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), VERSION_TRAME_ANNONCES);
  FInterlocuteurClient =
      NouveauRef<TInterlocuteurServiceCommunication>(TYPE_CLIENT_ANNONCE, connecteur.get(), FInfoProtection.get(), false);
  FAbonneClient = NouveauRef<TAbonneInterlocuteurRoleClient>(FSoiMeme);
  FInterlocuteurClient->GetAbonnes().Abonner(FAbonneClient.get());
  FInterlocuteurClient->GetGestionnaireCS().InvocateurDe<INotifieurSignalementServeurAdministrable>().Abonner(
      static_cast<INotifieurSignalementServeurAdministrable*>(this), false);
  // The connection waits in a nested loop, where a failed channel may already let the peer
  // go (LacherClient): it lives until Connecter returns.
  TRef<TInterlocuteurServiceCommunication> client = FInterlocuteurClient;
  try
  {
    client->Connecter(true);
  }
  catch (...)
  {
    // No role: a half-made client would hold a dead socket.
    FermerClient();
    throw;
  }
}

void TGestionSignalementServeursAdministrables::ActiverImageServeur()
{
  if (!FInterlocuteurClient || FImageServeur) return;
  for (const auto& i : FInterlocuteurClient->GetInterlocuteursConnectes())
    if (i->EstImage() && i->EstRoutable())
    {
      FImageServeur = i;
      // Its notifications reach this console's subscribers once its proxies are there; the
      // loop runs on meanwhile.
      i->ActiverSansAttendre(&FInterlocuteurClient->GetGestionnaireCS(), [cellule = FSoiMeme](std::exception_ptr AErreur) {
        if (!AErreur || !*cellule) return;
        try
        {
          std::rethrow_exception(AErreur);
        }
        catch (...)
        {
          JournaliserExceptionCourante("Écoute des annonces des serveurs locaux");
        }
      });
      return;
    }
}

void TGestionSignalementServeursAdministrables::SurConnexionClient()
{
  if (!FInterlocuteurClient) return;
  FClientConnecte = true;
  FEssaisReprise = 0;
}

void TGestionSignalementServeursAdministrables::ReprendreApresEchec()
{
  if (FEssaisReprise <= 0 || FRepriseEnFile || !FGestionTraitementDiffere || FInterlocuteurClient || FInterlocuteurDiffusion)
    return;
  --FEssaisReprise;
  FRepriseEnFile = true;
  FGestionTraitementDiffere->AjouterTraitement(
      NouveauRef<TTraitementDiffereGestionSignalementServeur>(FSoiMeme, true, DELAI_REPRISE_MS).get(), false);
}

void TGestionSignalementServeursAdministrables::SurErreurCanalClient()
{
  if (!FInterlocuteurClient) return;
  if (FClientConnecte)
  {
    QuitterRoleClient();
    return;
  }
  // The connection never opened (nobody serves "Diffusion" any more, or its owner was
  // refused): the attempt failed; only a takeover in progress tries again.
  LacherClient();
  ReprendreApresEchec();
}

void TGestionSignalementServeursAdministrables::QuitterRoleClient()
{
  if (!FInterlocuteurClient) return;
  LacherClient();
  FEssaisReprise = ESSAIS_REPRISE;
  if (FGestionTraitementDiffere)
    FGestionTraitementDiffere->AjouterTraitement(NouveauRef<TTraitementDiffereGestionSignalementServeur>(FSoiMeme, true).get(),
                                                 false);
}

void TGestionSignalementServeursAdministrables::LacherClient()
{
  TRef<TInterlocuteurServiceCommunication> client = std::move(FInterlocuteurClient);
  TRef<TAbonneInterlocuteurRoleClient> abonne = std::move(FAbonneClient);
  TRef<IInterlocuteur> image = std::move(FImageServeur);
  FInterlocuteurClient = nullptr;
  FAbonneClient = nullptr;
  FImageServeur = nullptr;
  FClientConnecte = false;
  if (image) client->GetGestionnaireCS().DesabonnerProxies(image->GetGestionnaireCS());
  client->GetGestionnaireCS().InvocateurDe<INotifieurSignalementServeurAdministrable>().Desabonner(
      static_cast<INotifieurSignalementServeurAdministrable*>(this));
  client->GetAbonnes().Desabonner(abonne.get());
  // Called from the peer's own notifications: it stops once they have returned.
  ArreterPlusTard(std::move(client));
}

void TGestionSignalementServeursAdministrables::DiffuserDemarrageServeur()
{
  if (!FInterlocuteurDiffusion) return;
  FInterlocuteurDiffusion->GetGestionnaireCS()
      .InvocateurDe<INotifieurSignalementServeurAdministrable>()
      .Declencheur<INotifieurSignalementServeurAdministrable>()
      .SignalerDemarrageServeur();
}

#include "relay/TransportRelais.h"

#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Path.h"
#include "framework/peers/ConnecteurReseau.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ImplFournisseurEvenementDeconnexion.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/TraceurEvenementsTcp.h"
#include "framework/transport/Type_ResultatReponseLogin.h"
#include "platform/core/Fichiers.h"
#include "relay/Module_ServeurZororo.h"

TTransportRelais::TTransportRelais(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                                   IPersistanceParametresApplicatif* AParametres, const std::string& ADossierJournaux,
                                   TEcrireJournalEvenement AJournal, IAttente* AAttente,
                                   const IUtilisateursSessions* ASessions, IDOMDocument* AInfoProtection,
                                   TGestionnaireInvocateursMultiples* AEvenementsLogin, const TypeConfigZororo& AConfig)
    : FJournal(std::move(AJournal)), FConfig(AConfig), FParametres(AParametres)
{
  FStockageConnexion = NouveauRef<TStockageParametresConnexionServeur>(AParametres);
  FServeur = NouveauRef<TKvServeurZororo>(ABoucle, AInformation, FConfig.PortTcpZororo, FConfig.ProduitsCompatibles, FJournal);
  // The client programs' connections spread over the cores unless the settings say otherwise.
  FServeur->SetNombreBoucles(0);

  // The trace of the server's connections; its switch lives in the main settings.
  Fichiers::CreerDossiers(ADossierJournaux);
  if (!AEvenementsLogin)
  {
    FEvenementsLoginPropres = std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner);
    AEvenementsLogin = FEvenementsLoginPropres.get();
  }
  FEvenementsLogin = AEvenementsLogin;
  FAbonnementLoginProgrammes = FEvenementsLogin->GetInvocateur<TEvenementReponseLoginServeur>().Abonner(
      [this](const TGUID& AIdInterlocuteur, const TGUID&, std::uint8_t, TypeStatutConnexion, TypeResultatReponseLogin R) {
        if (R == RRL_LoginOk) SurLoginProgramme(AIdInterlocuteur);
      });
  FDocumentParametres = AParametres->GetDocument();
  FTraceur = NouveauRef<TTraceurEvenementsTcp>(
      ASessions, FServeur->GetGestionnaireEvenements(), *FEvenementsLogin,
      TypeVersion(AInformation->Version(), 4).EnChaine(), TPath::Combine({ADossierJournaux, "EvenementsTCP.log"}),
      FDocumentParametres.get(), [this] {
        if (FParametres) FParametres->EcrireFichier();
      });

  FLien = NouveauRef<TKvClientZororo>(ABoucle, AInformation, nullptr);
  FLien->SetKeepAlive(true);
  FLien->SetPortCommunication(FConfig.PortTcpServeur);
  LierPaireRelais(*FServeur, *FLien);
  ConstruireInterlocuteurs(AAttente, AInfoProtection);

  // Right after the peers: the announce follows the server, and the listening port and
  // address and the announce parameters are read (defaults written when absent).
  FModuleServeur = NouveauRef<TModuleServeurZororo>(AParametres, FServeur.get(), FConfig.PortUdpZororo,
                                                    FStockageConnexion.get());
}

void TTransportRelais::ConstruireInterlocuteurs(IAttente* AAttente, IDOMDocument* AInfoProtection)
{
  // One factory for both peers: every call they make waits at most the library's maximum.
  FTimeout = NouveauRef<TTimeoutInterlocuteur>();
  FFabriqueInvocateurs =
      NouveauRef<TFabriqueInvocateursInterlocuteurs>(FConfig.TypeClientServiceInvocable, AAttente, FTimeout.get());
  FConnecteurLien = NouveauRef<TConnecteurReseau>(FLien.get(), FFabriqueInvocateurs.get());
  FConnecteurServeur = NouveauRef<TConnecteurReseau>(FServeur.get(), FFabriqueInvocateurs.get());
  // The client programs are isolated from each other: each sees the relay's side, never
  // another program.
  FInterlocuteurClients = NouveauRef<TInterlocuteurReseau>(FONCTIONS_INTERLOCUTEUR_CLIENTS, FConnecteurServeur.get(),
                                                           AInfoProtection, true);
  FInterlocuteurServeur = NouveauRef<TInterlocuteurReseau>(FONCTIONS_INTERLOCUTEUR_SERVEUR, FConnecteurLien.get(),
                                                           AInfoProtection, false);
  ConnecterInterlocuteurs(FInterlocuteurClients.get(), FInterlocuteurServeur.get());
  // The programs hear the relay's disconnection notices, whatever their kind.
  DeclarerProxiesNotification<TImplNotifSystemeDeconnexion>(
      FInterlocuteurClients->GetGestionnaireCS(),
      CreerInvocateurNotificationInterlocuteur(FInterlocuteurClients.get(), FConfig.TypeClientServiceInvocable).get());
  // With the server active the link never propagates its own identifier, so the
  // link's intermediary is made here.
  FLien->SetProprietaire(this);
  // The link closed by the relay itself raises no disconnection: its intermediary would
  // stay, and the main server's endpoint with it, routed to a dead link from the next one.
  FAbonnementDesactivationLien =
      FLien->GetGestionnaireEvenements().GetInvocateur<TEvenementChangementActivationTcp>().Abonner([this](bool AActif) {
        if (!AActif && FInterlocuteurServeur) FInterlocuteurServeur->FermerIntermediaires();
      });
}

TTransportRelais::~TTransportRelais()
{
  FModuleServeur = nullptr;
  FLien->SetProprietaire(nullptr);
  FLien->GetGestionnaireEvenements().GetInvocateur<TEvenementChangementActivationTcp>().Desabonner(FAbonnementDesactivationLien);
  // The intermediaries and the routes hold the peers: closing them lets them go.
  for (TInterlocuteurReseau* i : {FInterlocuteurClients.get(), FInterlocuteurServeur.get()})
  {
    i->FermerIntermediaires();
    i->SetRoutable(false);
  }
  FInterlocuteurClients = nullptr;
  FInterlocuteurServeur = nullptr;
  FConnecteurServeur = nullptr;
  FConnecteurLien = nullptr;
  FFabriqueInvocateurs = nullptr;
  FTimeout = nullptr;
  DelierPaireRelais(*FServeur, *FLien);
  FLien = nullptr;
  // It listens to the server's events: it goes before the server.
  FTraceur = nullptr;
  FEvenementsLogin->GetInvocateur<TEvenementReponseLoginServeur>().Desabonner(FAbonnementLoginProgrammes);
  FEvenementsLogin = nullptr;
  FEvenementsLoginPropres.reset();
  FDocumentParametres = nullptr;
  FServeur = nullptr;
}

void TTransportRelais::SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent)
{
  if (AEvenement == TEvenementClientServeur::CommunicationPrete && FInterlocuteurServeur && AIdent != 0 &&
      AIdent == FLien->IdentConnexionDirecte())
  {
    FInterlocuteurServeur->CreerIntermediaire(FConnecteurLien.get(), AIdent, FLien->GetInfoConnexionDepuisIdent(AIdent));
    if (FRappelLienPret) FRappelLienPret();
  }
  if (FProprietaireLien) FProprietaireLien->SurEvenement(AEmetteur, AEvenement, AIdent);
}

std::optional<TypeCompatibiliteApplications> TTransportRelais::RappelCompatibilite(const TEnvoiHost& AHost,
                                                                                   TypeCauseIncompatibiliteApplication& ACause)
{
  return FProprietaireLien ? FProprietaireLien->RappelCompatibilite(AHost, ACause) : std::nullopt;
}

std::optional<TypeOptionsLancement> TTransportRelais::RappelRemplirHostClient()
{
  return FProprietaireLien ? FProprietaireLien->RappelRemplirHostClient() : std::nullopt;
}

bool TTransportRelais::RappelHostServeurAccepte(const TEnvoiHostServeur& AHost)
{
  return FProprietaireLien ? FProprietaireLien->RappelHostServeurAccepte(AHost) : true;
}

void TTransportRelais::SurLoginProgramme(const TGUID& AIdInterlocuteur)
{
  // The program's endpoint is reached through the intermediary of its connection.
  if (!FInterlocuteurClients) return;
  const auto route = FInterlocuteurClients->Route(AIdInterlocuteur);
  if (!route) return;
  if (auto* intermediaire = dynamic_cast<TIntermediaireReseau*>(route->Intermediaire.get()))
    FServeur->Serveur().AuthentifierConnexion(intermediaire->IdentConnexion());
}

void TTransportRelais::Journaliser(const std::string& ACategorie, const std::string& ATexte) const
{
  if (FJournal) FJournal(ACategorie, ATexte);
}

TParamSignalementUdp& TTransportRelais::ParamUdp() const { return FModuleServeur->ParamUdp(); }

void TTransportRelais::ActiverServeur()
{
  FServeur->Activer(TypeContexteActivation{}, false);
  if (!FServeur->Actif()) throw Exception("Impossible d'activer le relais. Vérifiez vos paramètres de connexion.");
}

void TTransportRelais::ActiverLien(const std::string& AAdresseServeurPrincipal, std::uint16_t APort)
{
  if (AAdresseServeurPrincipal.empty()) return;
  FLien->ActiverVers(AAdresseServeurPrincipal, APort != 0 ? APort : FConfig.PortTcpServeur);
}

void TTransportRelais::Desactiver()
{
  try
  {
    FServeur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, true}, true);
  }
  catch (const std::exception& e)
  {
    Journaliser("BASE", std::string("Arrêt du serveur des programmes clients : ") + e.what());
  }
  try
  {
    FLien->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, true}, true);
  }
  catch (const std::exception& e)
  {
    Journaliser("BASE", std::string("Arrêt de la liaison avec le serveur principal : ") + e.what());
  }
}

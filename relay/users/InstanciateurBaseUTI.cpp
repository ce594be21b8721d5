/*
 * Builds the matched pair of base object and networked base that makes up a client copy of the
 * user base, and wires them together. The general class supplies the formatters and the file
 * object; the client class assembles the pair, finds the publisher's endpoint and tells the
 * publisher when a copy closes. The last instantiator reuses that assembly, then adapts the pair
 * to a single data server with its own product, version and initial records. A subscriber
 * registered in each pair carries server state changes from the networked base's events to the
 * tables.
 */
#include "relay/users/InstanciateurBaseUTI.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/users/ArticlesInitiauxUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/ServeursSecondaires.h"

KV_CLASSE_IMPL(TInstanciateurBaseUTI)
KV_CLASSE_IMPL(TInstanciateurBaseUTIClient)
KV_CLASSE_IMPL(TInstanciateurBaseUTIZororo)
KV_CLASSE_IMPL(TAbonneModificationEtatServeursUTI)

// --- TInstanciateurBaseUTI

TInstanciateurBaseUTI::TInstanciateurBaseUTI(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                                             TRef<IInformationApplication> AInformationApplication, TRef<IInterface> AFournisseur,
                                             TRef<IAccesseurLectureSessionCourante> ASessionCourante,
                                             TRef<INotifieurEventImpactantSession> ANotifieurSession,
                                             TRef<IInterface> AChiffrementClient)
    : TInstanciateurBaseAvecSession(std::move(AMemorisationJeton), std::move(AInformationApplication), std::move(AFournisseur),
                                    std::move(ASessionCourante), std::move(ANotifieurSession)),
      FChiffrementClient(std::move(AChiffrementClient))
{
}

TRef<IListeNetFormatterClass> TInstanciateurBaseUTI::ListeNetFormatterClass()
{
  // Each call makes a new list, and the client encryption object given to the constructor is
  // handed to it.
  return NouveauRef<TListeNetFormatterClassBaseUtilisateurs>(FChiffrementClient);
}

TRef<IFichierNetBase> TInstanciateurBaseUTI::CreerFichier(TNetBase* ABase)
{
  return NouveauRef<TNetFichierParametresUtilisateurs>(static_cast<IBaseFichierNet*>(ABase));
}

// --- TInstanciateurBaseUTIClient

TInstanciateurBaseUTIClient::TInstanciateurBaseUTIClient(
    TRef<IMemorisationJetonLogin> AMemorisationJeton, TRef<IInformationApplication> AInformationApplication,
    TRef<IAccesseurLectureSessionCourante> ASessionCourante, TRef<INotifieurEventImpactantSession> ANotifieurSession,
    TRef<IInterface> AChiffrementClient, TRef<TFournisseurInterlocuteurPublic> AFournisseurInterlocuteur, std::int32_t AMasque,
    std::uint8_t AOptionsGroupes, TProcAjoutObjetsSpecifiques AAjoutObjets)
    : TInstanciateurBaseUTI(std::move(AMemorisationJeton), std::move(AInformationApplication),
                            TRef<IInterface>(static_cast<IFournisseurInterlocuteur*>(AFournisseurInterlocuteur.get())),
                            std::move(ASessionCourante), std::move(ANotifieurSession), std::move(AChiffrementClient)),
      FFournisseurInterlocuteur(std::move(AFournisseurInterlocuteur)),
      FMasque(AMasque),
      FOptionsGroupes(AOptionsGroupes),
      FAjoutObjets(std::move(AAjoutObjets))
{
}

TInstanciateurBaseUTIClient::~TInstanciateurBaseUTIClient() = default;

// The order matters: the base object is constructed, the networked base is built on it and
// initialised, then the helpers are attached, and optional objects come last.
TPaireBase TInstanciateurBaseUTIClient::InstancierPaire(std::int32_t AMode)
{
  auto baseXi = std::make_unique<TBaseXiUTI>(AMode, TRef<IAccesseurLectureSessionCourante>(AccesseurSessionCourante()),
                                             TRef<INotifieurEventImpactantSession>(NotifieurEventImpactantSession()),
                                             FOptionsGroupes);
  // Done before the networked base is created, since that one receives a pointer to this object.
  baseXi->Construire();
  // Declared after baseXi, so if a later step throws it is destroyed first, ahead of the base
  // object it points to. It also receives this instantiator as its customisation object, through a
  // counted reference.
  TPossede<TNetBaseUTI> netBase(Nouveau<TNetBaseUTI>(AMode, baseXi.get(), 0, TRef<IPersonnalisationNetBase>(this)));
  // Must come before the lines below, which use the networked base's endpoint and event manager.
  netBase->Initialiser();
  // Both register themselves in the base object, which frees them with it. Command
  // packets arrive in the multicast manager of the base's endpoint, into which the
  // bound publication endpoint is activated.
  Nouveau<TGestionNotificationsCommandesModifications>(*netBase, netBase->Interlocuteur()->GetGestionnaireCS());
  Nouveau<TAbonneModificationEtatServeursUTI>(baseXi.get(), &netBase->GestionnaireEvenements());
  // A copy's services are its publisher's, through the endpoint it is bound to.
  TNetBaseUTI* copie = netBase.get();
  // The function keeps a bare pointer to the networked base and owns nothing. The publication
  // endpoint is looked up at each request rather than stored, so a copy bound later, or bound
  // again, is followed.
  baseXi->DefinirFournisseurServices([copie](const TGUID& AIID) -> TRef<IInterface> {
    TRef<IInterface> service;
    // An unbound copy has no publisher; the service then stays empty and it is up to the requester
    // to deal with that.
    if (IInterlocuteur* publication = copie->InterlocuteurPublication())
      publication->GetListeProxies().TryGetServiceDeGuid(AIID, service);
    return service;
  });
  // The procedure is optional. It runs when both objects are complete but before the pair is
  // handed over, so it must not keep them as its own.
  if (FAjoutObjets) FAjoutObjets(baseXi.get(), netBase.get());
  TPaireBase paire;
  // From here the pair owns both objects. Its members have more general types, which is why
  // receivers cast them back to TBaseXiUTI and TNetBaseUTI.
  paire.Base.reset(netBase.release());
  paire.BaseXi = std::move(baseXi);
  return paire;
}

TRef<IInterlocuteur> TInstanciateurBaseUTIClient::InterlocuteurPublication()
{
  // Answers an empty reference when there is no provider, in addition to whatever the provider
  // answers for the mask.
  return FFournisseurInterlocuteur ? FFournisseurInterlocuteur->TryGetInterlocuteurAccessible(FMasque) : nullptr;
}

IInterlocuteur* TInstanciateurBaseUTIClient::InterlocuteurInstanciateur()
{
  // The caller gets a bare pointer, so the reference is stored in a member to keep the endpoint
  // alive. The next call replaces it, so the pointer should not be kept beyond that.
  FInterlocuteurCourant = InterlocuteurPublication();
  return FInterlocuteurCourant.get();
}

void TInstanciateurBaseUTIClient::Delier(TNetBase* ABase)
{
  // The signal needs the base object to find the service. A base of another class, one without its
  // base object, or one with no reachable service skips the signal and is simply unbound.
  if (auto* base = dynamic_cast<TNetBaseUTI*>(ABase); base && base->BaseXiUTI())
    if (TRef<IServiceSignalementNetBaseDistante> s = base->BaseXiUTI()->TryServiceDistant<IServiceSignalementNetBaseDistante>())
      // Sent before the copy lets its publisher go; the server may already be gone: the copy
      // closes all the same, the failure journalled when it comes.
      AppelSansAttente(s, &IServiceSignalementNetBaseDistante::SignalerFermeture).Puis([](auto& R) {
        // The lambda captures nothing, so it can run after both the copy and this instantiator are
        // gone.
        JournaliserEchecAppel(R.Erreur(), "Signalement de la fermeture de la base utilisateurs");
      });
  // Runs in every case, signal sent or not, and without waiting for an answer: a silent server
  // cannot hold up the closing.
  TInstanciateurBaseUTI::Delier(ABase);
}

// --- TInstanciateurBaseUTIZororo

TInstanciateurBaseUTIZororo::TInstanciateurBaseUTIZororo(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                                                         TRef<IInformationApplication> AInformationApplication,
                                                         TRef<IAccesseurLectureSessionCourante> ASessionCourante,
                                                         TRef<INotifieurEventImpactantSession> ANotifieurSession,
                                                         TRef<IInterface> AChiffrementClient, TypeProduitKovalin AProduit,
                                                         std::uint8_t ADernierNumero)
    : TInstanciateurBaseUTIClient(std::move(AMemorisationJeton), std::move(AInformationApplication), std::move(ASessionCourante),
                                  std::move(ANotifieurSession), std::move(AChiffrementClient),
                                  NouveauRef<TFournisseurInterlocuteurPublic>(4), 4, 1, nullptr),
      FProduit(AProduit),
      FDernierNumero(ADernierNumero)
{
}

// Starts from the client pair and specialises it before anyone else receives it. The constructor
// passed nullptr for the optional procedure, so the inherited step that adds objects does nothing
// here.
TPaireBase TInstanciateurBaseUTIZororo::InstancierPaire(std::int32_t AMode)
{
  TPaireBase paire = TInstanciateurBaseUTIClient::InstancierPaire(AMode);
  // Plain static casts are enough, because the inherited method has just created exactly these two
  // classes.
  auto* baseXi = static_cast<TBaseXiUTI*>(paire.BaseXi.get());
  auto* netBase = static_cast<TNetBaseUTI*>(paire.Base.get());
  // The table is switched to a single server before the matching handler for initial data servers
  // is built on the same base object.
  baseXi->ServeursDonnees()->ActiverModeMonoServeur();
  netBase->DefinirVersionEtProduit(FProduit, FDernierNumero, {});
  // Three handlers are gathered, for data servers, users and assignments. Each works on this
  // pair's base object, so the set cannot be shared with another pair; it is moved whole into the
  // networked base.
  TGestionnairesArticlesInitiauxUTI gestionnaires;
  gestionnaires.ServeursDonnees = NouveauRef<TGestionnaireServeursDonneesInitiauxMonoServeur>(baseXi);
  gestionnaires.Utilisateurs = NouveauRef<TGestionnaireUtilisateursInitiaux>(baseXi, true);
  gestionnaires.Affectations = NouveauRef<TGestionnaireAffectationsUtilisateursInitiauxMonoProfil>(baseXi);
  netBase->DefinirGestionnairesArticlesInitiaux(std::move(gestionnaires));
  // The net tables follow the version just set.
  netBase->AppliquerVersion(netBase->GetVersionBase(), false);
  return paire;
}

// --- TAbonneModificationEtatServeursUTI

TAbonneModificationEtatServeursUTI::TAbonneModificationEtatServeursUTI(TBaseXiUTI* ABaseXi,
                                                                       TGestionnaireInvocateursMultiples* AGestionnaire)
    : TObjetInterfacable(false), FBaseXi(ABaseXi), FGestionnaire(AGestionnaire)
{
  // Hands this object to the base object, which frees it. It must therefore be allocated on its
  // own, as InstancierPaire does, and never deleted by the code that created it.
  FBaseXi->EnregistrerObjet(ClassType(), this, true);
  // The manager is optional: without one the object is still registered, but it receives no state
  // changes.
  if (FGestionnaire)
    FGestionnaire->InvocateurDe<INotifieurCSModificationDonneesRAMUTI>().Abonner(
        static_cast<INotifieurCSModificationDonneesRAMUTI*>(this), false);
}

TAbonneModificationEtatServeursUTI::~TAbonneModificationEtatServeursUTI()
{
  if (FGestionnaire)
    FGestionnaire->InvocateurDe<INotifieurCSModificationDonneesRAMUTI>().Desabonner(
        static_cast<INotifieurCSModificationDonneesRAMUTI*>(this));
}

void TAbonneModificationEtatServeursUTI::SurModificationEtatServeurDonnees(std::uint32_t ANumeroServeurDonnees,
                                                                           TypeEtatServeur AEtat, const TBytes& AUtilisePar)
{
  // A change may name a server that this copy's table does not contain; it is then ignored, and no
  // record is created for it.
  if (FBaseXi->ServeursDonnees()->ArticleExiste(ANumeroServeurDonnees))
    FBaseXi->ServeursDonnees()->ModifierEtat(ANumeroServeurDonnees, AEtat, AUtilisePar);
}

void TAbonneModificationEtatServeursUTI::SurModificationEtatServeurSecondaire(std::uint32_t ANumeroServeurSecondaire,
                                                                             TypeEtatServeur AEtat, const TBytes& AUtilisePar)
{
  // Same rule as for data servers, against the table of secondary servers. The two tables are
  // looked up separately, so number 3 here and number 3 there are different servers.
  if (FBaseXi->ServeursSecondaires()->ArticleExiste(ANumeroServeurSecondaire))
    FBaseXi->ServeursSecondaires()->ModifierEtat(ANumeroServeurSecondaire, AEtat, AUtilisePar);
}

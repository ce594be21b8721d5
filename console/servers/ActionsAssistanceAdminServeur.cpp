/*
 * Supplies the support screens of an administered server with their actions and ties some of these
 * to the state of that server. A provider resolves the shared context and the entity once, in its
 * constructor, then hands copies of them to the actions it builds on request. The server-bound
 * actions use the connection to decide whether they show. On execution the forum, the telephone
 * and the relay's mail first go through the entity's unlocking, which answers by a callback, so
 * their work may start after Execute has returned.
 */
#include "console/servers/ActionsAssistanceAdminServeur.h"

#include "console/administration/PieceJointeJournalEvenement.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/shell/AccesSiteClient.h"
#include "console/shell/PieceJointeCaptureEcran.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TFournisseurActionsAssistanceAdminServeurUlv)
KV_CLASSE_IMPL(TFournisseurActionsAssistanceListeServeursADistance)

namespace
{
bool Connecte(const TypeDonneesActionAssistanceAdminServeur& ADonnees)
{
  return ADonnees.EntiteAdministrable && ADonnees.EntiteAdministrable->EstConnecte();
}

// AAction once the entity is unlocked (a new login when it is locked), while the action
// that asked is still there.
void ApresDeverrouillage(const TypeDonneesActionAssistanceAdminServeur& ADonnees, std::function<void()> AAction)
{
  if (!ADonnees.EntiteAdministrable) return;
  // Held weakly, so a login left pending does not by itself keep the token from expiring.
  std::weak_ptr<void> vivant = ADonnees.Vivant;
  ADonnees.EntiteAdministrable->Deverrouiller([vivant, AAction](bool ADeverrouille) {
    // A refused unlock and an expired token end the same way: the action is dropped without a word
    // from here.
    if (ADeverrouille && !vivant.expired()) AAction();
  });
}
}  // namespace

// Providers call this once, when they are built, and their actions work on copies of the result.
// Application information the entity obtains later therefore does not replace the one chosen here;
// a new provider is needed to see it.
TypeDonneesActionAssistanceCP DonneesActionAssistanceAdminServeur(TEntiteAdministrable* AEntite)
{
  TypeDonneesActionAssistanceCP d;
  d.EnModeClient = false;
  d.InformationApplication = AEntite ? TRef<IInformationApplication>(AEntite->InformationApplicationServeur()) : nullptr;
  // An entity that has not told its program yet speaks for the console's.
  if (!d.InformationApplication) d.InformationApplication = ExtensionSiRecensee<IInformationApplication>();
  d.ConsultationEtatModeExclusif = ExtensionSiRecensee<IConsultationEtatModeExclusif>();
  d.Attente = ExtensionSiRecensee<IAttente>();
  d.SessionsHttp = ExtensionSiRecensee<ISessionsClientsHttp>();
  return d;
}

TAAS_AccederForumDiscussionAdminServeur::TAAS_AccederForumDiscussionAdminServeur(
    const TypeDonneesActionAssistanceCP& ADonnees, TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur)
    : TAAS_AccederForumDiscussionCP(ADonnees), FDonneesAdminServeur(std::move(ADonneesAdminServeur))
{
}

// Both the connection and the inherited rule must agree; an inherited answer other than
// GVAA_Visible comes out as GVAA_Invisible.
TypeGenreVisibiliteActionAssistance TAAS_AccederForumDiscussionAdminServeur::Visibilite() const
{
  // The entity first: without it there may be no application information to ask.
  return Connecte(FDonneesAdminServeur) && TAAS_AccederForumDiscussionCP::Visibilite() == GVAA_Visible
             ? GVAA_Visible
             : GVAA_Invisible;
}

void TAAS_AccederForumDiscussionAdminServeur::Execute()
{
  // The callback takes its own copy of the context instead of reading the action's members. That
  // copy holds the references behind the raw pointers used below for as long as the callback runs.
  ApresDeverrouillage(FDonneesAdminServeur, [donnees = FDonnees] {
    IInformationApplication* information = donnees.InformationApplication.get();
    TRef<IExploitantReponseAccesSiteClient> exploitant =
        NouveauRef<TExploitationReponseAccesSiteClientGraphique>(LoadResString(AccesSiteClient_RS_TitreForum));
    TRef<TServiceDemandeAccesForum> service =
        NouveauRef<TServiceDemandeAccesForum>(donnees.SessionsHttp.get(), exploitant.get());
    service->DemanderAccesForum({}, CodePaysDistribution(information->PaysDistribution()), information->NomProduit(),
                                information->Version(), true);
  });
}

TAAS_ContacterParMailAdminServeur::TAAS_ContacterParMailAdminServeur(const TypeDonneesActionAssistanceCP& ADonnees,
                                                                     TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur)
    : TAAS_ContacterParMailCP(ADonnees), FDonneesAdminServeur(std::move(ADonneesAdminServeur))
{
}

TypeGenreVisibiliteActionAssistance TAAS_ContacterParMailAdminServeur::Visibilite() const
{
  // Unlike the forum and the telephone, the inherited rule is not consulted: the connection alone
  // decides.
  return Connecte(FDonneesAdminServeur) ? GVAA_Visible : GVAA_Invisible;
}

// The common end of both mail variants; they differ in what happens between the capture and this
// call. Callers keep their own reference to ACapture during the call, and a new one is made here
// for the list of attachments.
void TAAS_ContacterParMailAdminServeur::OuvrirCourrier(IPieceJointeCourrierAssistance* ACapture)
{
  TCourrierAssistanceUtile::Lancer(FDonnees.InformationApplication.get(), FDonnees.SessionsHttp.get(),
                                   FDonnees.Attente.get(), nullptr, nullptr, {TRef<IPieceJointeCourrierAssistance>(ACapture)},
                                   objSansBaseJointe);
}

void TAAS_ContacterParMailAdminServeur::Execute()
{
  // Taken before the mail opens, so that it shows the screen the user was on. There is no
  // unlocking step here: the mail opens at once, even for a locked entity.
  TRef<IPieceJointeCourrierAssistance> capture = NouveauRef<TPieceJointeCaptureEcran>();
  OuvrirCourrier(capture.get());
}

void TAAS_ContacterParMailAdminServeurUlv::Execute()
{
  // The capture is of the screen as the user saw it, before any login box.
  TRef<IPieceJointeCourrierAssistance> capture = NouveauRef<TPieceJointeCaptureEcran>();
  // The callback holds a counted reference to the capture, which would otherwise be released when
  // Execute returns, possibly with the login still open.
  ApresDeverrouillage(FDonneesAdminServeur, [this, capture] { OuvrirCourrier(capture.get()); });
}

TAAS_ContacterParTelephoneAdminServeur::TAAS_ContacterParTelephoneAdminServeur(
    const TypeDonneesActionAssistanceCP& ADonnees, TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur)
    : TAAS_ContacterParTelephoneCP(ADonnees), FDonneesAdminServeur(std::move(ADonneesAdminServeur))
{
}

TypeGenreVisibiliteActionAssistance TAAS_ContacterParTelephoneAdminServeur::Visibilite() const
{
  return Connecte(FDonneesAdminServeur) && TAAS_ContacterParTelephoneCP::Visibilite() == GVAA_Visible ? GVAA_Visible
                                                                                                   : GVAA_Invisible;
}

void TAAS_ContacterParTelephoneAdminServeur::Execute()
{
  // The inherited call-back request is left as it is and only put off until the entity is
  // unlocked.
  ApresDeverrouillage(FDonneesAdminServeur, [this] { TAAS_ContacterParTelephoneCP::Execute(); });
}

// The address is fixed and owes nothing to the entity, so neither a connection nor an unlock is
// asked for.
void TAAS_AccederATwitterAdminServeurUlv::Execute() { OuvrirAdresseAssistance(ADRESSE_RESEAU_SOCIAL_KOVALIN); }

// Only the entity is given to FDonneesAdminServeur, so its default initialiser creates a new
// Vivant token. The copies passed to the actions share that token.
TFournisseurActionsAssistanceAdminServeurUlv::TFournisseurActionsAssistanceAdminServeurUlv(
    TEntiteAdministrable* AEntite, std::string ANomImageEntete, bool AAvecFooter)
    : TObjetInterfacable(true),
      FDonnees(DonneesActionAssistanceAdminServeur(AEntite)),
      FDonneesAdminServeur{TRef<TEntiteAdministrable>(AEntite)},
      FNomImageEntete(std::move(ANomImageEntete)),
      FAvecFooter(AAvecFooter)
{
}

std::vector<std::unique_ptr<TActionReponse>> TFournisseurActionsAssistanceAdminServeurUlv::GetReponses()
{
  std::vector<std::unique_ptr<TActionReponse>> r;
  // Each call builds new actions, owned by the caller. Of these answers only the forum receives
  // the entity; the help pages need just the common context.
  r.push_back(std::make_unique<TAAS_AccederForumDiscussionAdminServeurUlv>(FDonnees, FDonneesAdminServeur));
  r.push_back(std::make_unique<TAAS_AccederAideEnLigne>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederFaq>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederTutoriels>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederDocumentation>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederRGPD>(FDonnees));
  return r;
}

std::vector<std::unique_ptr<TActionService>> TFournisseurActionsAssistanceAdminServeurUlv::GetServices()
{
  std::vector<std::unique_ptr<TActionService>> r;
  // The Ulv variant, which waits for the unlock; the remote servers list uses the immediate one.
  r.push_back(std::make_unique<TAAS_ContacterParMailAdminServeurUlv>(FDonnees, FDonneesAdminServeur));
  r.push_back(std::make_unique<TAAS_ContacterParTelephoneAdminServeur>(FDonnees, FDonneesAdminServeur));
  r.push_back(std::make_unique<TAAS_AccesTelechargementMiseAJour>(FDonnees));
  return r;
}

std::vector<std::unique_ptr<TActionFooter>> TFournisseurActionsAssistanceAdminServeurUlv::GetFooters()
{
  std::vector<std::unique_ptr<TActionFooter>> r;
  // Without the footer option the list is returned empty, not null.
  if (FAvecFooter) r.push_back(std::make_unique<TAAS_AccederATwitterAdminServeurUlv>(FDonnees));
  return r;
}

TFournisseurActionsAssistanceListeServeursADistance::TFournisseurActionsAssistanceListeServeursADistance(
    TEntiteAdministrable* AEntite, std::string ANomImageEntete)
    : TObjetInterfacable(true),
      FDonnees(DonneesActionAssistanceAdminServeur(AEntite)),
      FDonneesAdminServeur{TRef<TEntiteAdministrable>(AEntite)},
      FNomImageEntete(std::move(ANomImageEntete))
{
}

// The relay's answers without the forum, so nothing in this list depends on the entity's
// connection or lock.
std::vector<std::unique_ptr<TActionReponse>> TFournisseurActionsAssistanceListeServeursADistance::GetReponses()
{
  std::vector<std::unique_ptr<TActionReponse>> r;
  r.push_back(std::make_unique<TAAS_AccederAideEnLigne>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederFaq>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederTutoriels>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederDocumentation>(FDonnees));
  r.push_back(std::make_unique<TAAS_AccederRGPD>(FDonnees));
  return r;
}

std::vector<std::unique_ptr<TActionService>> TFournisseurActionsAssistanceListeServeursADistance::GetServices()
{
  std::vector<std::unique_ptr<TActionService>> r;
  // The base mail action, which opens without unlocking. No telephone action is offered here, and
  // the download is not bound to the entity.
  r.push_back(std::make_unique<TAAS_ContacterParMailAdminServeur>(FDonnees, FDonneesAdminServeur));
  r.push_back(std::make_unique<TAAS_AccesTelechargementMiseAJour>(FDonnees));
  return r;
}

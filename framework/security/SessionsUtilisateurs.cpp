/*
 * Keeps the table of open user sessions, tracks which one is current, and attaches identities and
 * rights to them. CreerSession finds an identity through the instantiators, lets the fillers add
 * rights and notifies; AjouterSession registers the result and ChangerSessionCourante makes it
 * current. FermerSession ends a session, but puts off closing the current one until the current
 * session changes. The application's own session sits under the null GUID and has to exist before
 * code impersonates it. Disconnections and base loading arrive through two small subscribers, and
 * services read their rights from the current session's extensions.
 */
#include "framework/security/SessionsUtilisateurs.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/TraceSimple.h"
#include "framework/security/InformationsSession.h"
#include "framework/transport/Hachage.h"

KV_CLASSE_IMPL(TSessionUtilisateur)
KV_CLASSE_IMPL(TGestionSessionCourante)
KV_CLASSE_IMPL(TNotifieurChangementSession)
KV_CLASSE_IMPL(TNotifieurEventImpactantSession)
KV_CLASSE_IMPL(TGestionCachesSessionsUtilisateurs)
KV_CLASSE_IMPL(TGestionSessionsUtilisateurs)
KV_CLASSE_IMPL(TServiceInvocableAvecSession)
KV_CLASSE_IMPL(EExceptionDroitsInsuffisants)

KV_RESOURCESTRING(SessionUtilisateur_RS_PasPret, "Pas prêt encore ?")
KV_RESOURCESTRING(GestionSessionsUtilisateurs_RS_AucunQui, "Aucun Qui trouvé pour cette session !")
KV_RESOURCESTRING(GestionSessionsUtilisateurs_RS_SessionApplicativeUsurpee, "Erreur interne ! Session applicative usurpée ?")
KV_RESOURCESTRING(GestionSessionsUtilisateurs_RS_SessionUtilisateurInvalide, "Erreur. Session utilisateur invalide")
KV_RESOURCESTRING(GestionSessionsUtilisateurs_RS_SessionApplicativeInvalide, "Erreur. Session applicative invalide")

namespace
{
TDateTime MaintenantSession() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); }

std::string NomDeCetteMachine()
{
  char nom[256];
  // On failure the machine name is empty; CreerSessionClientExecutable compares the clients' host
  // names with it.
  if (gethostname(nom, sizeof nom) != 0) return {};
  // gethostname may leave a name cut to the buffer without a terminator, so the last byte is
  // forced to zero.
  nom[sizeof nom - 1] = '\0';
  return nom;
}
}  // namespace

// ---------------------------------------------------------------------------
// A session

TSessionUtilisateur::TSessionUtilisateur(TypeGenreSession AGenre, const TGUID& AIdSession,
                                         std::vector<TRef<IInterface>> AInterfaces, const TGUID& AIdInterlocuteur, TQui* AQui,
                                         const TypeInfosConnexionSession& AInfosConnexion)
    : TObjetInterfacable(true),
      FGenre(AGenre),
      FIdSession(AIdSession),
      FInterfaces(std::move(AInterfaces)),
      FIdInterlocuteur(AIdInterlocuteur),
      FHeureCreation(MaintenantSession()),
      FExtensions(new TDictionnaireExtensions()),
      FExtensionsCache(new TDictionnaireExtensions()),
      FQui(AQui),
      FInfosConnexion(AInfosConnexion)
{
}

// The body empties both dictionaries while FQui and the other members still exist, since members
// are destroyed after the destructor's body.
TSessionUtilisateur::~TSessionUtilisateur()
{
  FExtensionsCache->Vider();
  FExtensions->Vider();
}

// Runs the fillers in the order given by the manager. One that concerns the session but is not
// ready goes to FRemplisseursEnAttente, so the session may lack some rights until
// ExecuterRemplissagesEnAttente runs.
void TSessionUtilisateur::Remplir(const TypeRemplisseursSession& ARemplisseurs)
{
  for (const auto& r : ARemplisseurs)
  {
    if (!r->ConcerneSession(this)) continue;
    if (r->EstPret())
      r->RemplirSession(this);
    else
      FRemplisseursEnAttente.push_back(r);
  }
}

// Guards the accessors below: once FermerSession has invalidated the session they throw, so code
// that needs an identifier after a close has to read it beforehand. ViderCacheQui,
// ViderExtensionsCache, Empiler and Depiler do without the check and also work on a closed
// session.
void TSessionUtilisateur::VerifierValide() const
{
  if (FInvalide) throw Exception(SessionUtilisateur_RS_SessionInvalide);
}

void TSessionUtilisateur::ViderCacheQui()
{
  if (FQui) FQui->ViderCache();
}

// Second turn for the fillers that Remplir set aside, reached when the base has been loaded. A
// filler that is still not ready raises an exception this time instead of waiting further.
void TSessionUtilisateur::ExecuterRemplissagesEnAttente()
{
  for (const auto& r : FRemplisseursEnAttente)
  {
    if (!r->EstPret()) throw Exception(SessionUtilisateur_RS_PasPret);
    r->RemplirSession(this);
  }
  // Emptied so that a second base load does not run the same fillers again on this session.
  FRemplisseursEnAttente.clear();
}

TypeGenreSession TSessionUtilisateur::GetGenre()
{
  VerifierValide();
  return FGenre;
}

TGUID TSessionUtilisateur::GetIdSession()
{
  VerifierValide();
  return FIdSession;
}

TGUID TSessionUtilisateur::GetIdInterlocuteur()
{
  VerifierValide();
  return FIdInterlocuteur;
}

// PartagerJeton uses this when a session passes to another interlocutor.
// FermerSessionsInterlocuteur compares this value, so from then on the session is closed with its
// new interlocutor and no longer with the former one.
void TSessionUtilisateur::SetIdInterlocuteur(const TGUID& AId)
{
  VerifierValide();
  FIdInterlocuteur = AId;
}

TDateTime TSessionUtilisateur::GetHeureCreation()
{
  VerifierValide();
  return FHeureCreation;
}

// For what lasts, such as rights and session information: ViderExtensionsCache leaves these alone,
// whereas those added by AjouterExtensionCache go with it.
void TSessionUtilisateur::AjouterExtension(const TGUID& AGuid, IInterface* AExtension)
{
  VerifierValide();
  FExtensions->AjouterExtension(AGuid, AExtension);
}

void TSessionUtilisateur::AjouterExtensionCache(const TGUID& AGuid, IInterface* AExtension)
{
  VerifierValide();
  FExtensionsCache->AjouterExtension(AGuid, AExtension);
}

void TSessionUtilisateur::SupprimerExtensionCache(const TGUID& AGuid)
{
  VerifierValide();
  FExtensionsCache->SupprimerExtension(AGuid);
}

// Gives the live dictionary and not a copy. Validity is checked at this call alone, so a reference
// kept beyond the close raises no exception.
TDictionnaireExtensions& TSessionUtilisateur::GetExtensions()
{
  VerifierValide();
  return *FExtensions;
}

TDictionnaireExtensions& TSessionUtilisateur::GetExtensionsCache()
{
  VerifierValide();
  return *FExtensionsCache;
}

// No validity check here: ChangerSessionCourante calls this on the outgoing session, which it may
// have closed a moment before.
void TSessionUtilisateur::ViderExtensionsCache()
{
  if (!FExtensionsCache->EstVide()) FExtensionsCache->Vider();
}

TypeInfosConnexionSession TSessionUtilisateur::GetInfosConnexion()
{
  VerifierValide();
  return FInfosConnexion;
}

std::vector<TRef<IInterface>> TSessionUtilisateur::GetInterfaces()
{
  VerifierValide();
  return FInterfaces;
}

// Takes back the session pushed last, at the end of an impersonation section. An empty stack gives
// null, which SortirSectionImpersonnalisation takes as nothing to return to.
TRef<ISessionUtilisateur> TSessionUtilisateur::Depiler()
{
  if (FPile.empty()) return nullptr;
  TRef<ISessionUtilisateur> s = FPile.back();
  FPile.pop_back();
  return s;
}

// The stack belongs to the impersonated session. It holds a reference, so the session to return to
// stays in memory during the section even if it is removed from the manager's table.
void TSessionUtilisateur::Empiler(ISessionUtilisateur* ASession) { FPile.emplace_back(ASession); }

bool TSessionUtilisateur::ConnaitExtension(const TGUID& AGuid)
{
  VerifierValide();
  return FExtensionsCache->Connait(AGuid) || FExtensions->Connait(AGuid);
}

// The cache is searched first, so a cached extension hides a lasting one under the same GUID until
// the cache is emptied.
bool TSessionUtilisateur::TryGetExtension(const TGUID& AGuid, TRef<IInterface>& AExtension)
{
  VerifierValide();
  return FExtensionsCache->TryGetNonType(AGuid, AExtension) || FExtensions->TryGetNonType(AGuid, AExtension);
}

// ---------------------------------------------------------------------------
// Notifiers

TNotifieurChangementSession::TNotifieurChangementSession()
    : TObjetInterfacable(true), FInvocateur(CreerInvocateurMultiple(TypeInfo<INotifSession>(), geiAbandonner))
{
}

// Empties the invoker explicitly, because GetInvocateur hands out references to it and a holder
// may keep it longer than the notifier lives.
TNotifieurChangementSession::~TNotifieurChangementSession() { FInvocateur->Vider(); }

TRef<IInvocateurMultiple> TNotifieurChangementSession::GetInvocateur() { return TRef<IInvocateurMultiple>(FInvocateur.get()); }

INotifSession& TNotifieurChangementSession::Declencheur() { return FInvocateur->Declencheur<INotifSession>(); }

TNotifieurEventImpactantSession::TNotifieurEventImpactantSession()
    : TObjetInterfacable(true), FInvocateur(CreerInvocateurMultiple(TypeInfo<INotifImpactSessionsUtilisateur>(), geiAbandonner))
{
}

TNotifieurEventImpactantSession::~TNotifieurEventImpactantSession() { FInvocateur->Vider(); }

TRef<IInvocateurMultiple> TNotifieurEventImpactantSession::GetInvocateur()
{
  return TRef<IInvocateurMultiple>(FInvocateur.get());
}

// Start of the base-loading path: the event reaches the manager's TAbonneEventImpactantSession,
// then the manager, which runs the fillers waiting in the sessions.
void TNotifieurEventImpactantSession::SurChargementBase() { Declencheur().SurEvenementImpactantSessions(EIS_ChargementBase); }

INotifImpactSessionsUtilisateur& TNotifieurEventImpactantSession::Declencheur()
{
  return FInvocateur->Declencheur<INotifImpactSessionsUtilisateur>();
}

namespace
{
INotifSession& DeclencheurSession(INotifieurChangementSession* ANotifieur)
{
  // The invoker's trigger lives as long as the invoker, which the notifier holds.
  return *Supports<INotifSession>(ANotifieur->GetInvocateur()->GetDeclencheur());
}
}  // namespace

// ---------------------------------------------------------------------------
// Caches

TGestionCachesSessionsUtilisateurs::TGestionCachesSessionsUtilisateurs(TGestionSessionsUtilisateurs* AGestion,
                                                                       TypeAbonnesGestionCachesSessions AAbonnes)
    : TObjetInterfacable(false), FGestion(AGestion), FAbonnes(std::move(AAbonnes))
{
  // The subscribers receive a plain pointer to this object, which holds as long as the object
  // lives; the destructor takes it back.
  for (const auto& a : FAbonnes)
  {
    a->SetActif(true);
    a->SetGestionCaches(this);
  }
}

TGestionCachesSessionsUtilisateurs::~TGestionCachesSessionsUtilisateurs()
{
  // FAbonnes holds references, so a subscriber may outlive this object. Without the null pointer
  // it would go on calling a destroyed cache manager.
  for (const auto& a : FAbonnes)
  {
    a->SetActif(false);
    a->SetGestionCaches(nullptr);
  }
}

void TGestionCachesSessionsUtilisateurs::ViderCachesSessions()
{
  // 0xFF sets bits 0 to 7, so GetSessions lets through the kinds of value 0 to 7. It returns a
  // list of its own, so emptying a cache cannot disturb the walk through the table.
  for (const auto& s : FGestion->GetSessions(0xFF)) s->ViderCacheQui();
}

// ---------------------------------------------------------------------------
// The manager's subscribers: they reach the manager while it lives.

class TGestionSessionsUtilisateurs::TAbonneEventImpactantSession : public TObjetInterfacable,
                                                                   public virtual INotifImpactSessionsUtilisateur
{
public:
  KV_INTERFACES(INotifImpactSessionsUtilisateur)
  using Heritee = TObjetInterfacable;
  explicit TAbonneEventImpactantSession(TGestionSessionsUtilisateurs* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  // Called at the start of the manager's destructor. The invoker may still hold this subscriber,
  // and with a null pointer a late event does nothing instead of reaching a destroyed manager.
  void Oublier() { FGestion = nullptr; }
  void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement) override
  {
    if (FGestion) FGestion->SurEvenementImpactantSessions(AEvenement);
  }
  // Lets code that knows just the notifier open a section. Once the manager is gone the call has
  // no effect and AContexte keeps its content.
  void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte) override
  {
    if (FGestion) FGestion->EntrerSectionImpersonnalisationEnTantQueApp(AContexte);
  }
  void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte) override
  {
    if (FGestion) FGestion->EntrerSectionImpersonnalisationEnTantQueClientLocale(AContexte);
  }
  void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte) override
  {
    if (FGestion) FGestion->SortirSectionImpersonnalisation(AContexte);
  }
  void BasculerSurLaSessionApplicative() override
  {
    if (FGestion) FGestion->BasculerSurLaSessionApplicative();
  }

private:
  // A plain pointer on purpose of lifetime: the manager holds a reference to this subscriber, and
  // a counted one back would keep both alive for good.
  TGestionSessionsUtilisateurs* FGestion;
};

// Same arrangement for disconnections: the manager holds this object, Oublier cuts the link back,
// and events arriving afterwards are ignored.
class TGestionSessionsUtilisateurs::TAbonneDeconnexions : public TObjetInterfacable, public virtual IAbonneDeconnexions
{
public:
  KV_INTERFACES(IAbonneDeconnexions)
  using Heritee = TObjetInterfacable;
  explicit TAbonneDeconnexions(TGestionSessionsUtilisateurs* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  void Oublier() { FGestion = nullptr; }
  // Passes the interlocutor along so that the manager can stop the surveillance by its identifier.
  // The server variant below has no interlocutor, and the sessions are then closed without that
  // step.
  void SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, const TRef<IInterlocuteur>& AInterlocuteur) override
  {
    if (FGestion) FGestion->SurSuppressionIdentifiantImageClient(AIdInterlocuteur, AInterlocuteur.get());
  }
  void SurSuppressionIdentifiantImageServeur(const TGUID& AIdInterlocuteur) override
  {
    if (FGestion) FGestion->SurSuppressionIdentifiantImageServeur(AIdInterlocuteur);
  }

private:
  TGestionSessionsUtilisateurs* FGestion;
};

// ---------------------------------------------------------------------------
// The manager

namespace
{
constexpr const char* NOM_TRACE_SESSIONS = "DebugSessions";
}

// Gives the trace for immediate use, or null when it was not created or the option is off, so the
// result has to be tested. Calling it again at each use is what makes a change of the option take
// effect.
TTraceSimple* TraceSessions()
{
  TTraceSimple* trace = TTraceSimple::ParNom(NOM_TRACE_SESSIONS);
  if (!trace) return nullptr;
  // The option is dynamic: the trace follows it at each use.
  const bool active = OptionsCommunProduits.TracesSessionsUtilisateurs;
  // A level of 0 or less counts as stopped. The two tests act on a mismatch alone: a trace already
  // running keeps its present level instead of being set back to 1.
  if (active && trace->Niveau() <= 0) trace->Activer(1);
  if (!active && trace->Niveau() > 0) trace->Desactiver();
  return active ? trace : nullptr;
}

// Short reference for trace lines: "#" and the first 8 hexadecimal digits, 32 bits, of the SHA-256
// of the GUID's text. One session gives the same reference each time without its identifier being
// written. Two sessions may share one, so it does not serve as a key.
std::string ReferenceSessionTrace(const TGUID& AIdSession)
{
  return "#" + EmpreinteSha256EnHexa(EmpreinteSha256DeChaine(AIdSession.ToString())).substr(0, 8);
}

TGestionSessionsUtilisateurs::TGestionSessionsUtilisateurs(IInformationApplication* AInformationApplication,
                                                           IGestionSessionCourante* AGestionSessionCourante,
                                                           INotifieurChangementSession* ANotifieurChangementSession,
                                                           INotifieurEventImpactantSession* ANotifieurEventImpactantSession,
                                                           const TypeAbonnesGestionCachesSessions& AAbonnesCaches,
                                                           IGestionDeconnexions* AGestionDeconnexions,
                                                           const std::string& AFichierTrace)
    : TObjetInterfacable(true),
      FInformationApplication(AInformationApplication),
      FNotifieurChangementSession(ANotifieurChangementSession),
      FNotifieurEventImpactantSession(ANotifieurEventImpactantSession),
      FGestionDeconnexions(AGestionDeconnexions),
      FSessionCourante(AGestionSessionCourante),
      FNomMachine(NomDeCetteMachine())
{
  // With an empty file name no trace is created here. Otherwise the file starts empty, and the
  // call to TraceSessions sets the trace on or off according to the option.
  if (!AFichierTrace.empty())
  {
    FTrace = std::make_unique<TTraceSimple>(NOM_TRACE_SESSIONS, AFichierTrace, true, 1, false);
    FTrace->Effacer();
    TraceSessions();
  }
  FAbonneEventImpactantSession = NouveauRef<TAbonneEventImpactantSession>(this);
  FAbonneDeconnexions = NouveauRef<TAbonneDeconnexions>(this);
  FGestionCaches.reset(Nouveau<TGestionCachesSessionsUtilisateurs>(this, AAbonnesCaches));
  // Subscribing comes last because an event may arrive as soon as it is done, and the handlers use
  // the members set up above.
  if (FGestionDeconnexions)
    FGestionDeconnexions->GetInvocateurAbonnes()->Abonner(static_cast<IAbonneDeconnexions*>(FAbonneDeconnexions.get()), false);
  if (FNotifieurEventImpactantSession)
    FNotifieurEventImpactantSession->GetInvocateur()->Abonner(
        static_cast<INotifImpactSessionsUtilisateur*>(FAbonneEventImpactantSession.get()), false);
}

TGestionSessionsUtilisateurs::~TGestionSessionsUtilisateurs()
{
  // The subscribers forget the manager before anything is taken down, so an event raised while
  // unsubscribing or while releasing the sessions does not enter a half-destroyed manager.
  FAbonneDeconnexions->Oublier();
  FAbonneEventImpactantSession->Oublier();
  if (FGestionDeconnexions)
    FGestionDeconnexions->GetInvocateurAbonnes()->Desabonner(static_cast<IAbonneDeconnexions*>(FAbonneDeconnexions.get()));
  if (FNotifieurEventImpactantSession)
    FNotifieurEventImpactantSession->GetInvocateur()->Desabonner(
        static_cast<INotifImpactSessionsUtilisateur*>(FAbonneEventImpactantSession.get()));
  FInstanciateurs.clear();
  FRemplisseurs.clear();
  // The cache manager keeps a plain pointer to this object and lists its sessions, so it detaches
  // its subscribers before the table is emptied.
  FGestionCaches.reset();
  FSessionFermetureDifferee = nullptr;
  FSessions.clear();
}

// The null GUID is the key of the application's own session, so a caller presenting it gets an
// exception rather than that session. An unknown identifier gives null. Internal code uses
// SessionApplicative instead.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::GetSession(const TGUID& AIdSession)
{
  if (AIdSession.EstNul()) throw Exception(GestionSessionsUtilisateurs_RS_SessionApplicativeUsurpee);
  auto it = FSessions.find(AIdSession);
  return it == FSessions.end() ? nullptr : it->second;
}

// The order of registration counts: CreerSession takes the first instantiator that accepts and
// does not ask the following ones.
void TGestionSessionsUtilisateurs::AjouterInstanciateurQui(IInstanciateurQui* AInstanciateur)
{
  FInstanciateurs.emplace_back(AInstanciateur);
}

void TGestionSessionsUtilisateurs::AjouterRemplisseurSession(IRemplisseurSessionUtilisateur* ARemplisseur)
{
  FRemplisseurs.emplace_back(ARemplisseur);
}

// Drops the references without going through FermerSession: listeners are not told, and a session
// held elsewhere is not invalidated.
void TGestionSessionsUtilisateurs::Vider()
{
  FSessions.clear();
  FInstanciateurs.clear();
  FRemplisseurs.clear();
}

// Makes a complete session but does not register it; that is left to the callers, and
// CreerSessionDapres relies on it to return a copy outside the table. With no identity found it
// throws before the session is built.
TRef<TSessionUtilisateur> TGestionSessionsUtilisateurs::CreerSession(TypeGenreSession AGenre, const TGUID& AIdSession,
                                                                     const TGUID& AIdInterlocuteur,
                                                                     const TypeInfosConnexionSession& AInfos,
                                                                     std::vector<TRef<IInterface>> AInterfaces)
{
  // Owns the identity until release() passes it to the session. If an exception leaves the method
  // before that, the identity is destroyed here.
  TPossede<TQui> qui;
  for (const auto& i : FInstanciateurs)
    if (i->AccepteSession(AGenre, AIdSession, AInfos.Genre, AInfos.Ident))
    {
      qui.reset(i->CreerQui(AGenre, AIdSession, AInfos.Genre, AInfos.Ident));
      break;
    }
  // No instantiator makes the relay's own identity: the manager gives it one, with no right.
  const bool identitePropre = !qui && AGenre == gsApplicative;
  if (identitePropre) qui.reset(Nouveau<TQuiAdminServeur>(0));
  if (!qui) throw Exception(GestionSessionsUtilisateurs_RS_AucunQui);
  auto session = NouveauRef<TSessionUtilisateur>(AGenre, AIdSession, std::move(AInterfaces), AIdInterlocuteur, qui.release(), AInfos);
  // The identity made by the manager itself bypasses the fillers, whatever their ConcerneSession
  // would answer.
  if (!identitePropre) session->Remplir(FRemplisseurs);
  // At this point the session is not yet in FSessions, and the callers add its information
  // extension later, so a listener of NouvelleSession can count on neither.
  if (FNotifieurChangementSession)
    DeclencheurSession(FNotifieurChangementSession.get()).NouvelleSession(TRef<ISessionUtilisateur>(session.get()));
  return session;
}

// Registers a session and closes a former one with the same identifier. If the former one is
// current, its closing is deferred: its entry is overwritten here, and the later close finds
// another session under the identifier and leaves that one in place.
void TGestionSessionsUtilisateurs::AjouterSession(ISessionUtilisateur* ASession)
{
  TRef<ISessionUtilisateur> garde(ASession);
  const TGUID id = ASession->GetIdSession();
  auto it = FSessions.find(id);
  // The temporary reference keeps the former session alive during the call, as FermerSession
  // erases the entry that holds it.
  if (it != FSessions.end()) FermerSession(TRef<ISessionUtilisateur>(it->second).get());
  FSessions[id] = garde;
}

// The null GUID as session identifier is what lets SessionApplicative find this session. It is
// filled with its information before being registered and made current.
void TGestionSessionsUtilisateurs::CreerSessionApplicative()
{
  TypeInfosConnexionSession infos{DemandeModif, AutoriseModif, 0, 0, PL_Kovalin};
  TRef<TSessionUtilisateur> session = CreerSession(gsApplicative, TGUID{}, TGUID{}, infos, {});
  session->AjouterExtension(IInformationsSessionApplicative::IID,
                            static_cast<IInformationsSessionApplicative*>(
                                NouveauRef<TInformationsSessionApplicative>(FInformationApplication->Produit(),
                                                                            FInformationApplication->GenreApplication(),
                                                                            FInformationApplication->Version())
                                    .get()));
  AjouterSession(session.get());
  ChangerSessionCourante(session.get(), 0);
}

// Common path of the executable and HTTP clients. CreerSession comes first, so when no identity is
// found the exception leaves a former session of the same identifier untouched.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionAvecSurveillance(
    TypeGenreSession AGenre, bool AEstClientLocal, const TGUID& AIdSession, const TGUID& AIdInterlocuteur,
    IInterlocuteur* AInterlocuteur, const TypeInfosConnexionSession& AInfos, bool ARendreCourante)
{
  TRef<TSessionUtilisateur> session = CreerSession(AGenre, AIdSession, AIdInterlocuteur, AInfos, {});
  // Registered before it becomes the local client: registering closes a former session of
  // the same identifier, which would otherwise forget the new local client.
  AjouterSession(session.get());
  if (AEstClientLocal) FIdSessionClientLocal = AIdSession;
  if (FGestionDeconnexions && AInterlocuteur)
  {
    FGestionDeconnexions->DemarrerSurveillanceClient(
        AIdInterlocuteur, AInterlocuteur,
        Format("pour TGestionSessionsUtilisateurs (suite à une création de la session %s)", {AIdSession.ToString()}));
    // SurPerteLienServeur receives no interlocutor and needs the peer's identifier to stop the
    // surveillance, so it is noted here. The key is the session's address; FermerSession removes
    // the entry while it still holds the session.
    FPairsSurveillance[session.get()] = AInterlocuteur->GetIdentifiant();
  }
  // Level 0 also empties the cached extensions of the session that was current until now.
  if (ARendreCourante) ChangerSessionCourante(session.get(), 0);
  return TRef<ISessionUtilisateur>(session.get());
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionClientExecutable(
    TypeProduitKovalin AGenreProduit, TypeGenreApplicationKovalin AGenreApplication, const TypeVersion& AVersion,
    const std::string& ANomPoste, bool AConnexionDirecte, const TGUID& AIdentifiantPasserelle, bool AEstClientLocal,
    const TGUID& AIdSession, const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
    TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent, TypeProtocoleLogin AProtocole,
    TypeModeDeLogin AModeDeLogin, bool ARendreCourante)
{
  TRef<ISessionUtilisateur> session =
      CreerSessionAvecSurveillance(gsClientExecutable, AEstClientLocal, AIdSession, AIdInterlocuteur, AInterlocuteur,
                                   {AStatutDemande, AStatut, AGenre, AIdent, AProtocole}, ARendreCourante);
  // A client running on this machine is recorded as localhost: if FNomMachine is "srv1", a client
  // named "srv1" is stored as "localhost" and one named "pc2" stays "pc2".
  const std::string poste = ANomPoste == FNomMachine ? std::string("localhost") : ANomPoste;
  // Added once the session exists, so when ARendreCourante is true the change of current session
  // has been notified before this information is present.
  session->AjouterExtension(IInformationsSessionClientExecutable::IID,
                            static_cast<IInformationsSessionClientExecutable*>(
                                NouveauRef<TInformationsSessionClientExecutable>(AGenreProduit, AGenreApplication, AVersion,
                                                                                 AModeDeLogin, poste, AConnexionDirecte,
                                                                                 AIdentifiantPasserelle)
                                    .get()));
  return session;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionClientHttp(
    const TGUID& AIdSession, const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
    TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent, TypeProtocoleLogin AProtocole, bool ARendreCourante,
    const std::string& ANomEspace)
{
  TRef<ISessionUtilisateur> session = CreerSessionAvecSurveillance(
      gsClientHttp, false, AIdSession, AIdInterlocuteur, AInterlocuteur, {AStatutDemande, AStatut, AGenre, AIdent, AProtocole},
      ARendreCourante);
  session->AjouterExtension(IInformationsSessionClientHttp::IID,
                            static_cast<IInformationsSessionClientHttp*>(NouveauRef<TInformationsSessionClientHttp>(ANomEspace).get()));
  return session;
}

// An API session has a null interlocutor and no surveillance, so the loss of a client does not
// close it; FermerSessionsApi or the loss of the server image does. The rights travel in the
// session's interface list, sorted and without duplicates, and the session is not made current
// here.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionApi(const TGUID& AIdSession, std::uint8_t AGenre,
                                                                        std::uint32_t AIdent,
                                                                        const std::vector<std::string>& ADroitsApi)
{
  TRef<IDroitsApi> droits = CreerDroitsApi(ADroitsApi);
  TRef<TSessionUtilisateur> session = CreerSession(gsApi, AIdSession, TGUID{}, {DemandeModif, AutoriseModif, AGenre, AIdent, PL_Kovalin},
                                                   {TRef<IInterface>(droits.get())});
  session->AjouterExtension(IInformationsSessionApi::IID,
                            static_cast<IInformationsSessionApi*>(
                                NouveauRef<TInformationsSessionApi>(static_cast<std::int32_t>(FInformationApplication->Produit())).get()));
  AjouterSession(session.get());
  return TRef<ISessionUtilisateur>(session.get());
}

// Gives a copy outside the table, with null session and interlocutor identifiers. The identity is
// made anew and the fillers run again, as for a new session; of the extensions, just the
// information is rebuilt from the source. The source has to be still valid, since its accessors
// throw after a close.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionDapres(ISessionUtilisateur* ASession)
{
  const TypeGenreSession genre = ASession->GetGenre();
  TDictionnaireExtensions& ext = ASession->GetExtensions();
  // The information is read first: a session without it gives no copy.
  TRef<IInterface> info;
  switch (genre)
  {
    case gsApplicative:
    {
      auto i = InformationsApplicative(ext);
      info = static_cast<IInformationsSessionApplicative*>(
          NouveauRef<TInformationsSessionApplicative>(i->GetGenreProduit(), i->GetGenreApplication(), i->GetVersion()).get());
      break;
    }
    case gsClientExecutable:
    {
      auto i = InformationsClientExecutable(ext);
      info = static_cast<IInformationsSessionClientExecutable*>(
          NouveauRef<TInformationsSessionClientExecutable>(i->GetGenreProduit(), i->GetGenreApplication(), i->GetVersion(),
                                                           i->GetModeDeLogin(), i->GetNomPoste(), i->GetConnexionDirecte(),
                                                           i->GetIdentifiantPasserelle())
              .get());
      break;
    }
    case gsClientHttp:
      info = static_cast<IInformationsSessionClientHttp*>(
          NouveauRef<TInformationsSessionClientHttp>(InformationsClientHttp(ext)->GetIdentifiant()).get());
      break;
    case gsApi:
      info = static_cast<IInformationsSessionApi*>(NouveauRef<TInformationsSessionApi>(InformationsApi(ext)->GetIdentifiant()).get());
      break;
  }
  TRef<TSessionUtilisateur> copie =
      CreerSession(genre, TGUID{}, TGUID{}, ASession->GetInfosConnexion(), ASession->GetInterfaces());
  // Indexed by the numeric value of the kind, so the order here has to follow the values of
  // TypeGenreSession. Otherwise the information would be filed under the GUID of another
  // interface. A new kind needs an entry here and a case in the switch above.
  static const TGUID guids[] = {IInformationsSessionApplicative::IID, IInformationsSessionClientExecutable::IID,
                                IInformationsSessionClientHttp::IID, IInformationsSessionApi::IID};
  copie->AjouterExtension(guids[genre], info.get());
  return TRef<ISessionUtilisateur>(copie.get());
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionDapresSessionCourante()
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  if (!courante) throw Exception(GestionSessionsUtilisateurs_RS_SessionUtilisateurInvalide);
  return CreerSessionDapres(courante.get());
}

// Closes the session at once unless it is current. In that case it stays registered and valid, and
// ChangerSessionCourante finishes the close after installing another. One field is enough for the
// deferred session because there is a single current one.
void TGestionSessionsUtilisateurs::FermerSession(ISessionUtilisateur* ASession)
{
  // The table may hold the last other reference, which the erase below drops; this one keeps
  // ASession usable to the end of the method.
  TRef<ISessionUtilisateur> garde(ASession);
  if (FSessionCourante->GetSessionCourante().get() == ASession)
  {
    FSessionFermetureDifferee = garde;
    return;
  }
  // Listeners are told while the session is still valid and registered, so they can read its
  // identifier and extensions.
  if (FNotifieurChangementSession) DeclencheurSession(FNotifieurChangementSession.get()).FermetureSession(garde);
  const TGUID id = ASession->GetIdSession();
  if (ASession->GetGenre() == gsClientExecutable && id == FIdSessionClientLocal) FIdSessionClientLocal = TGUID{};
  // Only this very session: a newer one may hold its identifier already.
  auto it = FSessions.find(id);
  if (it != FSessions.end() && it->second.get() == ASession) FSessions.erase(it);
  // Placed after the kind and identifier have been read, since those accessors throw from here on.
  ASession->Invalider();
  FPairsSurveillance.erase(ASession);
  if (FSessionFermetureDifferee.get() == ASession) FSessionFermetureDifferee = nullptr;
}

void TGestionSessionsUtilisateurs::FermerSessionEtArreterSurveillance(ISessionUtilisateur* ASession, const TGUID& AIdInterlocuteur,
                                                                      IInterlocuteur* AInterlocuteur)
{
  // Read before the close, which would make this accessor throw. The identifier serves the text
  // passed on by ArreterSurveillance.
  const TGUID id = ASession->GetIdSession();
  FermerSession(ASession);
  if (AInterlocuteur) ArreterSurveillance(id, AIdInterlocuteur, AInterlocuteur->GetIdentifiant());
}

void TGestionSessionsUtilisateurs::ArreterSurveillance(const TGUID& AIdSession, const TGUID& AIdInterlocuteur,
                                                       const TGUID& AIdPair)
{
  if (FGestionDeconnexions)
    FGestionDeconnexions->ArreterSurveillanceClient(
        AIdInterlocuteur, AIdPair,
        Format("pour TGestionSessionsUtilisateurs suite à la fermeture de la session %s", {AIdSession.ToString()}));
}

// Closes the executable clients that are connected directly. HTTP and API sessions, the
// application's own session and clients with an indirect connection stay open.
void TGestionSessionsUtilisateurs::SurPerteLienServeur()
{
  for (const auto& s : SessionsEnregistrees())
  {
    if (s->GetGenre() != gsClientExecutable) continue;
    TRef<IInformationsSessionClientExecutable> info;
    if (!s->GetExtensions().TryGetExtension(info) || !info->GetConnexionDirecte()) continue;
    // The peer and both identifiers are taken before closing, because FermerSession erases this
    // entry and invalidates the session. A session without an entry is closed with no surveillance
    // to stop.
    auto pair = FPairsSurveillance.find(s.get());
    const std::optional<TGUID> idPair = pair == FPairsSurveillance.end() ? std::nullopt : std::optional<TGUID>(pair->second);
    const TGUID id = s->GetIdSession(), idInterlocuteur = s->GetIdInterlocuteur();
    FermerSession(s.get());
    if (idPair) ArreterSurveillance(id, idInterlocuteur, *idPair);
  }
}

// A copy that holds references. Loops that close sessions walk through it because FermerSession
// erases from FSessions, which would leave a loop over the map on a dead iterator.
TypeSessionsUtilisateurs TGestionSessionsUtilisateurs::SessionsEnregistrees() const
{
  TypeSessionsUtilisateurs r;
  r.reserve(FSessions.size());
  for (const auto& [id, s] : FSessions) r.push_back(s);
  return r;
}

void TGestionSessionsUtilisateurs::FermerSessionCouranteDeClient()
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  if (!courante) return;
  const TypeGenreSession g = courante->GetGenre();
  if (g != gsClientExecutable && g != gsClientHttp && g != gsApi) return;
  // The switch comes before the close: while the session is current, FermerSession would merely
  // defer. Level 0 empties its cached extensions as well.
  ChangerSessionCourante(SessionApplicative().get(), 0);
  FermerSession(courante.get());
}

// Works in two passes: the sessions and their identifiers are gathered first, since a closed
// session no longer gives its identifier, then they are closed. A session that is current is in
// the returned list too, though its closing is deferred.
TypeTableauDeGUIDs TGestionSessionsUtilisateurs::FermerSessionsInterlocuteur(const TGUID& AIdInterlocuteur,
                                                                             IInterlocuteur* AInterlocuteur,
                                                                             const TypeActionsSurSession& AActions)
{
  TypeSessionsUtilisateurs concernees;
  TypeTableauDeGUIDs ids;
  for (const auto& s : SessionsEnregistrees())
  {
    const TypeGenreSession g = s->GetGenre();
    if ((g == gsClientExecutable || g == gsClientHttp) && s->GetIdInterlocuteur() == AIdInterlocuteur)
    {
      concernees.push_back(s);
      ids.push_back(s->GetIdSession());
    }
  }
  for (const auto& s : concernees)
  {
    // The actions run before the close, while the session's accessors still answer.
    for (const auto& a : AActions) a->ExecuterSurSession(s.get());
    FermerSessionEtArreterSurveillance(s.get(), AIdInterlocuteur, AInterlocuteur);
  }
  return ids;
}

// An unknown identifier closes nothing and raises no exception, unlike a null one given to
// GetSession. The test on the kind keeps the application's own session out of reach here.
void TGestionSessionsUtilisateurs::FermerSessionClient(const TGUID& AIdSession, IInterlocuteur* AInterlocuteur)
{
  for (const auto& s : SessionsEnregistrees())
  {
    const TypeGenreSession g = s->GetGenre();
    if ((g == gsClientExecutable || g == gsClientHttp) && s->GetIdSession() == AIdSession)
      FermerSessionEtArreterSurveillance(s.get(), s->GetIdInterlocuteur(), AInterlocuteur);
  }
}

void TGestionSessionsUtilisateurs::FermerSessionsApi(const TGUID& AIdSession)
{
  for (const auto& s : SessionsEnregistrees())
    if (s->GetGenre() == gsApi && s->GetIdSession() == AIdSession) FermerSession(s.get());
}

// Makes a registered session current. Level -1 leaves the cached extensions of the outgoing
// session in place. ALeverException decides for an unknown identifier alone; a null one raises an
// exception in GetSession in both cases.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::ActiverSession(const TGUID& AIdSession, bool ALeverException)
{
  TRef<ISessionUtilisateur> session = GetSession(AIdSession);
  if (session)
  {
    ChangerSessionCourante(session.get(), -1);
    return session;
  }
  if (ALeverException) throw Exception(GestionSessionsUtilisateurs_RS_SessionUtilisateurInvalide);
  return nullptr;
}

// Installs the new session, finishes a deferred close, notifies, then deals with the old session's
// cache. ANiveau goes to the listeners, and 0 or more also empties that cache, while -1 keeps it.
// A null ASession leaves no current session.
void TGestionSessionsUtilisateurs::ChangerSessionCourante(ISessionUtilisateur* ASession, std::int32_t ANiveau)
{
  TRef<ISessionUtilisateur> garde(ASession);
  TRef<ISessionUtilisateur> ancienne = FSessionCourante->GetSessionCourante();
  FSessionCourante->SetSessionCourante(ASession);
  if (FSessionFermetureDifferee)
  {
    // This has to follow SetSessionCourante: the deferred session is no longer current, so
    // FermerSession now goes through. If the same session was installed again, it is deferred once
    // more. The local reference is needed because FermerSession resets the field.
    TRef<ISessionUtilisateur> differee = FSessionFermetureDifferee;
    FermerSession(differee.get());
  }
  if (FNotifieurChangementSession) DeclencheurSession(FNotifieurChangementSession.get()).ChangementSessionCourante(garde, ANiveau);
  if (ANiveau >= 0 && ancienne) ancienne->ViderExtensionsCache();
}

void TGestionSessionsUtilisateurs::PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur,
                                                 IInterlocuteur* AInterlocuteur, const TGUID& AIdSession)
{
  TRef<ISessionUtilisateur> session = GetSession(AIdSession);
  // The caller has to name the session's present interlocutor. On a mismatch, or for an unknown
  // session, nothing changes and no exception is raised.
  if (!session || session->GetIdInterlocuteur() != AIdInterlocuteurActuel) return;
  session->SetIdInterlocuteur(ANouvelIdInterlocuteur);
  if (FGestionDeconnexions && AInterlocuteur)
    FGestionDeconnexions->DemarrerSurveillanceClient(
        ANouvelIdInterlocuteur, AInterlocuteur,
        Format("pour TGestionSessionsUtilisateurs (suite au partage du jeton %s)", {AIdSession.ToString()}));
}

// The result is meant for RestaurerContexteSessionCourante. It holds an identifier and not a
// reference, so it does not keep the session alive in the meantime.
TypeContexteSessionCourante TGestionSessionsUtilisateurs::GetContexteSessionCourante()
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  if (!courante) return {TGUID{}, -1};
  return {courante->GetIdSession(), courante->GetProfondeurPile()};
}

void TGestionSessionsUtilisateurs::RestaurerContexteSessionCourante(const TypeContexteSessionCourante& AContexte)
{
  // Looked up directly and not through GetSession, because the null GUID is a normal value here:
  // it stands for the application's session. If the session has been removed since, null is
  // installed and no session is current.
  auto it = FSessions.find(AContexte.IdSession);
  TRef<ISessionUtilisateur> session = it == FSessions.end() ? nullptr : it->second;
  ChangerSessionCourante(session.get(), AContexte.Niveau);
}

// Fillers run code from elsewhere, which could add or remove sessions; the copy keeps the walk
// independent of the table.
void TGestionSessionsUtilisateurs::ExecuterRemplissagesEnAttente()
{
  for (const auto& s : SessionsEnregistrees()) s->ExecuterRemplissagesEnAttente();
}

// Null before CreerSessionApplicative and once that session has been closed, so the callers test
// it or pass the null on.
TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::SessionApplicative() const
{
  auto it = FSessions.find(TGUID{});
  return it == FSessions.end() ? nullptr : it->second;
}

void TGestionSessionsUtilisateurs::Terminer()
{
  if (TRef<ISessionUtilisateur> a = SessionApplicative())
  {
    // When the application's session is current, this call just marks it and the change to null
    // below completes the close. Otherwise it closes at once, and the change leaves no current
    // session. Client sessions are not closed here.
    FermerSession(a.get());
    ChangerSessionCourante(nullptr, 0);
  }
  FRemplisseurs.clear();
  FInstanciateurs.clear();
}

// Compares the kind, then the identity, then what the kind knows of the program: product and
// application for the application and executable clients, product alone for an API session,
// nothing more for HTTP. A session lacking its information extension does not match, HTTP apart.
bool TGestionSessionsUtilisateurs::ExisteSession(TypeGenreSession AGenreSession, TypeProduitKovalin AGenreProduit,
                                                 TypeGenreApplicationKovalin AGenreApplication, std::uint8_t AGenreIndividu,
                                                 std::uint32_t AIdent)
{
  for (const auto& [id, s] : FSessions)
  {
    if (s->GetGenre() != AGenreSession) continue;
    TQui* qui = s->GetQui();
    if (!qui || qui->GetGenreIndividuGUC() != AGenreIndividu || qui->GetIdent() != AIdent) continue;
    TDictionnaireExtensions& ext = s->GetExtensions();
    switch (AGenreSession)
    {
      case gsApplicative:
      {
        TRef<IInformationsSessionApplicative> i;
        if (ext.TryGetExtension(i) && i->GetGenreProduit() == AGenreProduit && i->GetGenreApplication() == AGenreApplication)
          return true;
        break;
      }
      case gsClientExecutable:
      {
        TRef<IInformationsSessionClientExecutable> i;
        if (ext.TryGetExtension(i) && i->GetGenreProduit() == AGenreProduit && i->GetGenreApplication() == AGenreApplication)
          return true;
        break;
      }
      case gsClientHttp: return true;
      case gsApi:
      {
        // CreerSessionApi stores the product number as this identifier, hence the comparison with
        // AGenreProduit.
        TRef<IInformationsSessionApi> i;
        if (ext.TryGetExtension(i) && i->GetIdentifiant() == static_cast<std::int32_t>(AGenreProduit)) return true;
        break;
      }
    }
  }
  return false;
}

// Decides which executable clients enter the counts and displays: those that have an interlocutor
// and are not the local client.
bool TGestionSessionsUtilisateurs::EstSessionRelayee(ISessionUtilisateur* ASession) const
{
  return ASession->GetGenre() == gsClientExecutable && !ASession->GetIdInterlocuteur().EstNul() &&
         ASession->GetIdSession() != FIdSessionClientLocal;
}

bool TGestionSessionsUtilisateurs::EstSessionHttpAffichee(ISessionUtilisateur* ASession) const
{
  // HTTP sessions opened under another protocol than PL_ViaServeurHttp remain in the table but are
  // not shown or counted for monitoring.
  return ASession->GetGenre() == gsClientHttp && ASession->GetInfosConnexion().Protocole == PL_ViaServeurHttp &&
         ASession->GetIdSession() != FIdSessionClientLocal;
}

TypeDecompteSessions TGestionSessionsUtilisateurs::GetDecompteSessions()
{
  TypeDecompteSessions r;
  for (const auto& [id, s] : FSessions)
  {
    if (!EstSessionRelayee(s.get())) continue;
    TRef<IInformationsSessionClientExecutable> i;
    if (!s->GetExtensions().TryGetExtension(i)) continue;
    switch (i->GetGenreApplication())
    {
      case GAI_Client: ++r.NbClientsLourd; break;
      case GAI_ServeurHttp: ++r.NbServeursHttp; break;
      case GAI_ServiceWeb: ++r.NbServicesWeb; break;
      case GAI_ClientEchangeData: ++r.NbClientsEchangeData; break;
      case GAI_Zororo: ++r.NbZororo; break;
      case GAI_ServeurDonnees: ++r.NbServeurs; break;
      // An application kind without a case above is left out of the counts, so a new kind needs a
      // field and a case to appear.
      default: break;
    }
  }
  return r;
}

TypeSessionsUtilisateurs TGestionSessionsUtilisateurs::GetSessions(TypeGenresSession AGenres)
{
  TypeSessionsUtilisateurs r;
  // AGenres carries one bit per kind. With AGenres at 6, binary 110, a kind of value 1 gives 1 <<
  // 1 = 2 and one of value 2 gives 4, so both pass, while value 0 gives 1 and does not.
  for (const auto& [id, s] : FSessions)
    if (AGenres & (1u << s->GetGenre())) r.push_back(s);
  return r;
}

std::vector<TypeAffichageSession> TGestionSessionsUtilisateurs::GetAffichageSessions(std::uint8_t AOptions)
{
  std::vector<TypeAffichageSession> r;
  for (const auto& [id, s] : FSessions)
  {
    TypeAffichageSession a;
    TRef<IInformationsSessionClientExecutable> client;
    TRef<IInformationsSessionClientHttp> http;
    // A session yields at most one line. The TryGetExtension calls also fill client or http for
    // the lines below, and a session outside the groups asked for in AOptions is skipped.
    if ((AOptions & AFFICHAGE_SESSIONS_CLIENTS) && EstSessionRelayee(s.get()) && s->GetExtensions().TryGetExtension(client))
    {
      const TypeGenreApplicationKovalin g = client->GetGenreApplication();
      // Clients of another application kind get no line at all; this continue applies to the
      // session loop.
      if (g != GAI_Client && g != GAI_ServeurDonnees && g != GAI_Zororo && g != GAI_ServeurHttp && g != GAI_ServiceWeb &&
          g != GAI_ClientEchangeData)
        continue;
      a.GenreProduit = client->GetGenreProduit();
      a.GenreApplication = g;
      a.NomPoste = client->GetNomPoste();
      a.ConnexionDirecte = client->GetConnexionDirecte();
      a.IdentifiantPasserelle = client->GetIdentifiantPasserelle();
      a.StrVersion = FInformationApplication->LibelleVersionProduit(client->GetVersion(), 4, 2, a.GenreProduit, g);
    }
    else if ((AOptions & AFFICHAGE_SESSIONS_HTTP) && EstSessionHttpAffichee(s.get()) && s->GetExtensions().TryGetExtension(http))
      a.NomEspace = http->GetIdentifiant();
    else
      continue;
    a.IdSession = s->GetIdSession();
    a.IdInterlocuteur = s->GetIdInterlocuteur();
    a.HeureCreation = s->GetHeureCreation();
    a.Statut = s->GetInfosConnexion().Statut;
    if (TQui* qui = s->GetQui())
    {
      a.IdentUtilisateur = qui->GetIdent();
      a.GetGenreIndividuGUC = qui->GetGenreIndividuGUC();
      a.StrIdentite = qui->GetLibelle();
    }
    r.push_back(std::move(a));
  }
  return r;
}

std::vector<TypeDecompteSurveillanceSessions> TGestionSessionsUtilisateurs::GetDecompteSurveillanceSessions()
{
  std::vector<TypeDecompteSurveillanceSessions> r;
  // Adds one to the row with the same product and space, or starts a row at 1. Two clients with
  // the same product and login mode thus give a single row with Nombre 2.
  auto compter = [&r](const std::string& AProduit, const std::string& AEspace, bool AClientLourd) {
    for (auto& d : r)
      if (d.Produit == AProduit && d.Espace == AEspace)
      {
        ++d.Nombre;
        return;
      }
    r.push_back({AProduit, AEspace, AClientLourd, 1});
  };
  for (const auto& [id, s] : FSessions)
  {
    TRef<IInformationsSessionClientExecutable> client;
    TRef<IInformationsSessionClientHttp> http;
    // For a program client the label of the login mode takes the place of the space name, so both
    // sorts of session share one table.
    if (EstSessionRelayee(s.get()) && s->GetExtensions().TryGetExtension(client) && client->GetGenreApplication() == GAI_Client)
      compter(LibelleProduitKovalin(client->GetGenreProduit()), LibelleModeDeLogin(client->GetModeDeLogin()), true);
    else if (EstSessionHttpAffichee(s.get()) && s->GetExtensions().TryGetExtension(http))
      compter(LibelleProduitKovalin(FInformationApplication->Produit()), http->GetIdentifiant(), false);
  }
  return r;
}

// Answers false for a null or unknown identifier and for a session without identity, leaving ANom
// and AIdent as they were. Testing for null first keeps the application's session from being
// reported as a user.
bool TGestionSessionsUtilisateurs::UtilisateurDeSession(const TGUID& AIdSession, std::string& ANom, std::int32_t& AIdent) const
{
  if (AIdSession.EstNul()) return false;
  auto it = FSessions.find(AIdSession);
  if (it == FSessions.end()) return false;
  TQui* qui = it->second->GetQui();
  if (!qui) return false;
  ANom = qui->GetLibelle();
  // Large numbers come out negative: IDENT_ADMIN_SERVEUR_ANONYME, 4294967294 unsigned, becomes -2.
  AIdent = static_cast<std::int32_t>(qui->GetIdent());
  return true;
}

// ---------------------------------------------------------------------------
// Impersonation sections and events

void TGestionSessionsUtilisateurs::SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement)
{
  // A loaded base is the event that waiting fillers depend on; other events ask for nothing here.
  if (AEvenement == EIS_ChargementBase) ExecuterRemplissagesEnAttente();
}

// Makes the application's session current for the length of a section and notes its stack depth in
// AContexte before pushing, for use on leaving. Level -1 keeps the caller's cached extensions for
// its return.
void TGestionSessionsUtilisateurs::EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte)
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  TRef<ISessionUtilisateur> a = SessionApplicative();
  if (!a) throw Exception(GestionSessionsUtilisateurs_RS_SessionApplicativeInvalide);
  AContexte.NiveauImpersonnalisation = a->GetProfondeurPile();
  ChangerSessionCourante(a.get(), -1);
  // Pushed on the application's stack and not the caller's, because the exit pops from the session
  // that is current then. From client C, two nested entries leave C, A on the stack of the
  // application's session A; the first exit pops A, the second C.
  a->Empiler(courante.get());
}

void TGestionSessionsUtilisateurs::EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte)
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  // With no local client the identifier is null and GetSession throws by itself. The test below
  // covers an identifier whose session is no longer registered.
  TRef<ISessionUtilisateur> l = GetSession(FIdSessionClientLocal);
  if (!l) throw Exception(GestionSessionsUtilisateurs_RS_SessionUtilisateurInvalide);
  AContexte.NiveauImpersonnalisation = l->GetProfondeurPile();
  ChangerSessionCourante(l.get(), -1);
  l->Empiler(courante.get());
}

// Sections have to be left in the reverse order of entry, with the session installed by the entry
// still current, since its stack is the one popped. If nothing comes off the stack, the current
// session stays.
void TGestionSessionsUtilisateurs::SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte)
{
  TRef<ISessionUtilisateur> courante = FSessionCourante->GetSessionCourante();
  if (!courante) return;
  if (TRef<ISessionUtilisateur> s = courante->Depiler()) ChangerSessionCourante(s.get(), AContexte.NiveauImpersonnalisation);
}

// A switch without a section: nothing is pushed, so it has no matching exit, and the caller's
// session is not remembered.
void TGestionSessionsUtilisateurs::BasculerSurLaSessionApplicative()
{
  TRef<ISessionUtilisateur> a = SessionApplicative();
  if (!a) throw Exception(GestionSessionsUtilisateurs_RS_SessionApplicativeInvalide);
  ChangerSessionCourante(a.get(), -1);
}

void TGestionSessionsUtilisateurs::SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur)
{
  // No extra action is run on the sessions, and the returned identifiers are not needed here.
  FermerSessionsInterlocuteur(AIdInterlocuteur, AInterlocuteur, {});
}

void TGestionSessionsUtilisateurs::SurSuppressionIdentifiantImageServeur(const TGUID&)
{
  for (const auto& s : SessionsEnregistrees())
  {
    const TypeGenreSession g = s->GetGenre();
    // Client and API sessions are closed whatever their interlocutor. The null interlocutor makes
    // the called method skip the surveillance step, so the null GUID beside it is not used.
    if (g == gsClientExecutable || g == gsClientHttp || g == gsApi) FermerSessionEtArreterSurveillance(s.get(), TGUID{}, nullptr);
  }
}

// ---------------------------------------------------------------------------

TRef<ISessionUtilisateur> TServiceInvocableAvecSession::GetSessionCouranteService()
{
  // Null when the service has no accessor or when no session is current; TryGetDroit takes both as
  // a missing right.
  return FAccesseurSessionCourante ? FAccesseurSessionCourante->GetSessionCourante() : nullptr;
}

bool TServiceInvocableAvecSession::TryGetDroit(const TGUID& AGuid, TRef<IInterface>& ADroit)
{
  TRef<ISessionUtilisateur> s = GetSessionCouranteService();
  if (!s) return false;
  return s->TryGetExtension(AGuid, ADroit);
}

// Throwing form of TryGetDroit: a missing session and a missing right give the same exception, so
// the caller may use the result without testing it.
TRef<IInterface> TServiceInvocableAvecSession::GetDroit(const TGUID& AGuid)
{
  TRef<IInterface> d;
  if (!TryGetDroit(AGuid, d)) throw EExceptionDroitsInsuffisants();
  return d;
}

// For rights that are answers and not interfaces: a service can obtain IDroitAdministrationServeur
// through GetDroit, then pass the result of PeutArreterApplication here.
void TServiceInvocableAvecSession::VerifierDroit(bool ABooleen)
{
  if (!ABooleen) throw EExceptionDroitsInsuffisants();
}

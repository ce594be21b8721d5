/*
 * Keeps a holder's configuration copy and its sessions in step with a configuration thread that
 * several holders may share. Setters go through Changer, which hands the copy to the thread and,
 * when it reports a change, reconfigures the existing sessions and notifies subscribers. Sessions
 * call back at the start and end of each request, to choose a proxy and to find its credentials;
 * the start of a first request is also when the copy is refreshed. Tests and searches work on
 * separate configurations and wait with this holder's lock released, starting again as long as new
 * proxy credentials are obtained.
 */
#include "framework/http/SessionsClientsHttp.h"

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Format.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/Path.h"
#include "framework/http/RechercheAutresConfigClientsHttp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

KV_CLASSE_IMPL(TSessionClientsHttpAvecGestionProxy)
KV_CLASSE_IMPL(TSessionsClientsHttp)

namespace
{
// The thread stops with the last holder that uses it; every step of its stop is bounded.
std::shared_ptr<TThreadConfigClientsHttp> DemarrerThread(const std::string& ADossier, const std::string& AUserAgent)
{
  // The custom deleter runs in whichever thread drops the last share, so that thread blocks until
  // the configuration thread has ended.
  std::shared_ptr<TThreadConfigClientsHttp> t(new TThreadConfigClientsHttp(ADossier, AUserAgent),
                                              [](TThreadConfigClientsHttp* T) {
                                                // The stop must be requested before the wait, and
                                                // the wait must end before the delete: otherwise the
                                                // wait has nothing to end it, or the object
                                                // disappears under its running thread.
                                                T->DemanderArret();
                                                T->WaitFor();
                                                delete T;
                                              });
  t->Start();
  // The constructor that receives this thread asks it for the configuration at once, so the thread
  // is not handed out before its initialisation is over.
  t->AttendreFinInitialisation();
  return t;
}
}  // namespace

std::string ConstruireUserAgent(IInformationApplication* AInformation, const TypeInfoOS& AInfoOS,
                                const std::string& ANomMachine)
{
  // The application kind is optional: with product "P" and version "1.2", kind "S" gives "P_S/1.2"
  // and an empty kind gives "P/1.2".
  const std::string genre = AInformation->CodeGenreApplication();
  const TypePlateforme plateforme = AInformation->Plateforme();
  // Arguments are matched by index, so the empty string at %6 has to stay: removing it would shift
  // the product type, the architecture and the two optional parts. Those last two bring their own
  // "; " and leave no stray separator when empty.
  return Format("%0:s%1:s/%2:s (%3:s; %4:s; Linux %5:s%6:s; %7:s; %8:s%9:s%10:s)",
                {AInformation->NomProduit(), genre.empty() ? std::string() : "_" + genre,
                 AInformation->Version().EnChaine("."),
                 std::string(plateforme == win64 || plateforme == osx64 ? "64bit" : "32bit"),
                 CodePaysDistribution(AInformation->PaysDistribution()), AInfoOS.Version, std::string(),
                 AInfoOS.ProductType, AInfoOS.ProcesseurArchitecture,
                 AInfoOS.InformationsComplementaires.empty() ? std::string() : "; " + AInfoOS.InformationsComplementaires,
                 ANomMachine.empty() ? std::string() : "; " + ANomMachine});
}

// ---------------------------------------------------------------------------

TSessionClientsHttpAvecGestionProxy::TSessionClientsHttpAvecGestionProxy(const TypeInfoCreationSessionClientsHttp& AInfo,
                                                                         TSessionsClientsHttp* ASessions)
    : TSessionClientsHttp(AInfo), FSessions(ASessions)
{
}

// The count is kept by the holder and not by the session, so a request on one of its sessions also
// holds back the refresh for the other two.
void TSessionClientsHttpAvecGestionProxy::SurDebutRequete() { FSessions->SurDebutRequete(); }
void TSessionClientsHttpAvecGestionProxy::SurFinRequete() { FSessions->SurFinRequete(); }

bool TSessionClientsHttpAvecGestionProxy::DeterminerProxy(const std::string& ANomServeur, std::uint16_t APortTcp,
                                                          bool AHttps, IAttente* AAttente, std::string& AProxy)
{
  return FSessions->DeterminerProxy(this, ANomServeur, APortTcp, AHttps, AAttente, AProxy);
}

bool TSessionClientsHttpAvecGestionProxy::ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes,
                                                               std::uint32_t APremierSchema, TypeInfoAuthHttp& AInfoAuth)
{
  return FSessions->ObtenirInfoAuthProxy(AProxy, ASchemasSupportes, APremierSchema, AInfoAuth);
}

// ---------------------------------------------------------------------------

std::string TSessionsClientsHttp::DossierCommun(IDossierSpecial* ADossierSpecial)
{
  // The result ends with exactly the "/" that the folder constructor expects, added only when
  // missing: "/x/Commun" becomes "/x/Commun/". Testing for empty first keeps back() from being
  // called on an empty string.
  std::string d = TPath::Combine({ADossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_Societe, ODS_Creer, {}), "Commun"});
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

// Works out the folder and the User-Agent, then delegates; the machine name is looked up only when
// it is wanted in the User-Agent.
TSessionsClientsHttp::TSessionsClientsHttp(IInformationApplication* AInformationApplication,
                                           IDossierSpecial* ADossierSpecial, bool AAvecNomMachine)
    : TSessionsClientsHttp(DossierCommun(ADossierSpecial),
                           ConstruireUserAgent(AInformationApplication, GetInfoOS(),
                                               AAvecNomMachine ? NomCompletMachine() : std::string()))
{
}

// Starts a new configuration thread of its own, whereas NouvelAccesPartage passes an existing one
// to the next constructor. No authorities path is set at this point.
TSessionsClientsHttp::TSessionsClientsHttp(const std::string& ADossier, const std::string& AUserAgent)
    : TSessionsClientsHttp(DemarrerThread(ADossier, AUserAgent), std::string())
{
}

TSessionsClientsHttp::TSessionsClientsHttp(std::shared_ptr<TThreadConfigClientsHttp> AThread, std::string AAutorites)
    : FThread(std::move(AThread)),
      FInvocateur(CreerInvocateurMultiple(TypeInfo<IAbonneChangementConfigClientsHttp>(), geiPoursuivre)),
      FAutorites(std::move(AAutorites))
{
  // Fills the copy for the first time. It may already trigger a propagation, which is why the
  // invoker is created in the initialiser list; there are no sessions or subscribers yet to
  // receive it.
  VerifierChangementConfig(false);
}

TSessionsClientsHttp::~TSessionsClientsHttp()
{
  // Sessions hold a plain pointer to this holder, so they go first, while its lock, copy and
  // thread are still alive. Releasing the thread afterwards stops it only if no other holder
  // shares it.
  for (auto& s : FSessions) s.reset();
  FThread.reset();
}

// The default refuses every request, which also ends the retry loops of Tester and
// RechercherAutresConfigs after one pass. An override is called without this holder's lock by
// those loops, so it may take its time.
bool TSessionsClientsHttp::DemanderInfoAuthProxy(const std::string&, TypeInfoAuthHttp&) { return false; }

// Applies the path to the sessions that exist and remembers it for those created later. Holders
// already handed out by NouvelAccesPartage keep the path they received at their creation.
void TSessionsClientsHttp::DefinirAutoritesDeConfiance(const std::string& AChemin)
{
  std::lock_guard v(FVerrou);
  FAutorites = AChemin;
  for (auto& s : FSessions)
    if (s) s->DefinirAutoritesDeConfiance(AChemin);
}

// Creates the session on first use and returns the same one afterwards. The pointer is borrowed:
// it stays valid until this holder is destroyed, since configuration changes reconfigure a session
// in place and never replace it.
TSessionClientsHttp* TSessionsClientsHttp::Session(int AGenre)
{
  std::lock_guard v(FVerrou);
  if (!FSessions[AGenre])
  {
    // A session is built from the copy, so the copy is refreshed first; the recursive lock allows
    // this nested call. The refresh is skipped if a request is running on another session.
    VerifierChangementConfig(false);
    // Kind 0 never accepts the old TLS versions, kind 1 always does, and kind 2 follows the
    // configuration. PropagerChangement uses the same order in its table, and the two must agree.
    const bool anciennes = AGenre == 0 ? false : AGenre == 1 ? true : FConfig.AnciennesVersionsTLS();
    FSessions[AGenre] = std::make_unique<TSessionClientsHttpAvecGestionProxy>(FConfig.ConstruireInfoCreation(anciennes), this);
    if (!FAutorites.empty()) FSessions[AGenre]->DefinirAutoritesDeConfiance(FAutorites);
  }
  return FSessions[AGenre].get();
}

// The new holder shares the thread, and so the stored credentials, but has its own lock, copy,
// request counter, sessions and subscribers. A request running there does not hold back a refresh
// here.
TRef<ISessionsClientsHttp> TSessionsClientsHttp::NouvelAccesPartage()
{
  std::lock_guard v(FVerrou);
  return TRef<ISessionsClientsHttp>(Nouveau<TSessionsClientsHttp>(FThread, FAutorites));
}

void TSessionsClientsHttp::PropagerChangement()
{
  const TypeInfoProxyHttp info = FConfig.ConstruireInfoProxy();
  const bool anciennes[3] = {false, true, FConfig.AnciennesVersionsTLS()};
  // Sessions not created yet are skipped: Session will build them from the current copy. Index 2
  // is recomputed because the TLS setting it follows may be what changed.
  for (int i = 0; i < 3; ++i)
    if (FSessions[i]) FSessions[i]->Reconfigurer(info, anciennes[i]);
  // Subscribers are told last, so they find the sessions already reconfigured. They are called
  // with the lock held: they may call back into this holder from the same thread, but a subscriber
  // that waits for another thread needing this holder would block both.
  FInvocateur->Declencheur<IAbonneChangementConfigClientsHttp>().SurChangementConfig();
}

// Common path of the setters: the thread makes the change and receives the copy by reference along
// with it. A false result means no session is touched and no subscriber is told. Unlike
// VerifierChangementConfig, it does not look at the request counter, so a setter acts even while a
// request runs.
template <class F>
bool TSessionsClientsHttp::Changer(F&& AChangement)
{
  std::lock_guard v(FVerrou);
  const bool r = AChangement(*FThread, FConfig);
  if (r) PropagerChangement();
  return r;
}

// R is given explicitly and is a plain value type in every use below, so the caller receives its
// own copy, made under the lock, and never a reference into the guarded configuration.
template <class R, class F>
R TSessionsClientsHttp::Lire(F&& ALecture)
{
  std::lock_guard v(FVerrou);
  return ALecture(static_cast<const TypeConfigClientsHttp&>(FConfig));
}

// Brings the copy up to date with the thread. A call made while a request runs is dropped and not
// remembered; the next request that starts with the counter at zero checks again.
void TSessionsClientsHttp::VerifierChangementConfig(bool AVerifierConfigSysteme)
{
  std::lock_guard v(FVerrou);
  // While a request runs the copy stays as it started.
  if (FCompteurUtilisation != 0) return;
  // The thread updates the copy and reports whether it changed, so sessions and subscribers are
  // left alone when nothing did.
  if (FThread->VerifierChangementConfig(FConfig, AVerifierConfigSysteme)) PropagerChangement();
}

// Each macro is a whole function body, return included. The expression names the copy C, and
// capturing by reference is sound because the lambda runs before the function returns.
#define KV_LIRE(TYPE, EXPR) return Lire<TYPE>([&](const TypeConfigClientsHttp& C) -> TYPE { return EXPR; })
#define KV_CHANGER(APPEL) return Changer([&](TThreadConfigClientsHttp& T, TypeConfigClientsHttp& C) { return T.APPEL; })

bool TSessionsClientsHttp::UtiliserVersionsTLSDuSysteme() { KV_LIRE(bool, C.UtiliserVersionsTLSDuSysteme()); }
bool TSessionsClientsHttp::SansSupportTls1_3() { KV_LIRE(bool, C.SansSupportTls1_3()); }
bool TSessionsClientsHttp::AnciennesVersionsTLS() { KV_LIRE(bool, C.AnciennesVersionsTLS()); }
bool TSessionsClientsHttp::SetAnciennesVersionsTLS(bool AValeur) { KV_CHANGER(SetAnciennesVersionsTLS(AValeur, C)); }
TypeGenreConfigProxyClientsHttp TSessionsClientsHttp::GenreConfigProxy()
{
  KV_LIRE(TypeGenreConfigProxyClientsHttp, C.GenreConfigProxy());
}
bool TSessionsClientsHttp::SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AValeur)
{
  KV_CHANGER(SetGenreConfigProxy(AValeur, C));
}
std::string TSessionsClientsHttp::ProxyHttpSysteme() { KV_LIRE(std::string, C.ProxyHttpSysteme()); }
std::string TSessionsClientsHttp::ProxyHttpsSysteme() { KV_LIRE(std::string, C.ProxyHttpsSysteme()); }
TypeTabChaines TSessionsClientsHttp::TabExceptionsProxiesSysteme() { KV_LIRE(TypeTabChaines, C.TabExceptionsProxiesSysteme()); }
std::string TSessionsClientsHttp::ProxyHttpKovalin() { KV_LIRE(std::string, C.ProxyHttpKovalin()); }
bool TSessionsClientsHttp::SetProxyHttpKovalin(const std::string& AValeur) { KV_CHANGER(SetProxyHttpKovalin(AValeur, C)); }
std::string TSessionsClientsHttp::ProxyHttpsKovalin() { KV_LIRE(std::string, C.ProxyHttpsKovalin()); }
bool TSessionsClientsHttp::SetProxyHttpsKovalin(const std::string& AValeur) { KV_CHANGER(SetProxyHttpsKovalin(AValeur, C)); }
TypeTabChaines TSessionsClientsHttp::TabExceptionsProxiesKovalin() { KV_LIRE(TypeTabChaines, C.TabExceptionsProxiesKovalin()); }
bool TSessionsClientsHttp::SetTabExceptionsProxiesKovalin(const TypeTabChaines& AValeur)
{
  KV_CHANGER(SetTabExceptionsProxiesKovalin(AValeur, C));
}
std::string TSessionsClientsHttp::UrlConfigProxies() { KV_LIRE(std::string, C.UrlConfigProxies()); }
bool TSessionsClientsHttp::SetUrlConfigProxies(const std::string& AValeur) { KV_CHANGER(SetUrlConfigProxies(AValeur, C)); }
TypeTabChaines TSessionsClientsHttp::TabProxiesConnus() { KV_LIRE(TypeTabChaines, C.TabProxiesConnus()); }
TypeTabChaines TSessionsClientsHttp::TabExceptionsProxiesConnues() { KV_LIRE(TypeTabChaines, C.TabExceptionsProxiesConnues()); }
TypeTabChaines TSessionsClientsHttp::TabUrlConfigProxiesConnues() { KV_LIRE(TypeTabChaines, C.TabUrlConfigProxiesConnues()); }
TypeTabChaines TSessionsClientsHttp::TabUrlTestPlusBuiltIn() { KV_LIRE(TypeTabChaines, C.GetTabUrlTestPlusBuiltIn()); }
bool TSessionsClientsHttp::AjouterProxyConnu(const std::string& AProxy) { KV_CHANGER(AjouterProxyConnu(AProxy, C)); }
bool TSessionsClientsHttp::RenommerProxyConnu(const std::string& AAvant, const std::string& AApres)
{
  // A rename to the same name returns false before the lock and the thread are involved, so
  // subscribers are not told of it. The other rename methods do the same.
  if (AAvant == AApres) return false;
  KV_CHANGER(RenommerProxyConnu(AAvant, AApres, C));
}
bool TSessionsClientsHttp::ProxyConnuModifiable(const std::string& AProxy) { KV_LIRE(bool, C.ProxyConnuModifiable(AProxy)); }
bool TSessionsClientsHttp::SupprimerTabProxiesConnus(const TypeTabChaines& ATab)
{
  // An empty list is answered with false at once, without calling the thread or telling
  // subscribers; the other list removals follow this rule.
  if (ATab.empty()) return false;
  KV_CHANGER(SupprimerTabProxiesConnus(ATab, C));
}
bool TSessionsClientsHttp::AjouterExceptionProxiesConnue(const std::string& AException)
{
  KV_CHANGER(AjouterExceptionProxiesConnue(AException, C));
}
bool TSessionsClientsHttp::RenommerExceptionProxiesConnue(const std::string& AAvant, const std::string& AApres)
{
  if (AAvant == AApres) return false;
  KV_CHANGER(RenommerExceptionProxiesConnue(AAvant, AApres, C));
}
bool TSessionsClientsHttp::ExceptionProxiesConnueModifiable(const std::string& AException)
{
  KV_LIRE(bool, C.ExceptionProxiesConnueModifiable(AException));
}
bool TSessionsClientsHttp::SupprimerTabExceptionsProxiesConnues(const TypeTabChaines& ATab)
{
  if (ATab.empty()) return false;
  KV_CHANGER(SupprimerTabExceptionsProxiesConnues(ATab, C));
}
bool TSessionsClientsHttp::AjouterUrlConfigProxiesConnue(const std::string& AUrl)
{
  KV_CHANGER(AjouterUrlConfigProxiesConnue(AUrl, C));
}
bool TSessionsClientsHttp::RenommerUrlConfigProxiesConnue(const std::string& AAvant, const std::string& AApres)
{
  if (AAvant == AApres) return false;
  KV_CHANGER(RenommerUrlConfigProxiesConnue(AAvant, AApres, C));
}
bool TSessionsClientsHttp::SupprimerTabUrlConfigProxiesConnues(const TypeTabChaines& ATab)
{
  if (ATab.empty()) return false;
  KV_CHANGER(SupprimerTabUrlConfigProxiesConnues(ATab, C));
}
bool TSessionsClientsHttp::AjouterUrlTest(const std::string& AUrl) { KV_CHANGER(AjouterUrlTest(AUrl, C)); }
bool TSessionsClientsHttp::RenommerUrlTest(const std::string& AAvant, const std::string& AApres)
{
  if (AAvant == AApres) return false;
  KV_CHANGER(RenommerUrlTest(AAvant, AApres, C));
}
bool TSessionsClientsHttp::UrlTestModifiable(const std::string& AUrl) { KV_LIRE(bool, C.UrlTestModifiable(AUrl)); }
bool TSessionsClientsHttp::SupprimerTabUrlTest(const TypeTabChaines& ATab)
{
  if (ATab.empty()) return false;
  KV_CHANGER(SupprimerTabUrlTest(ATab, C));
}
// Credentials are held by the thread and not by the copy, so this call and the next go straight to
// it, without this holder's lock and without notifying its subscribers.
TypeTabChaines TSessionsClientsHttp::GetTabProxiesAvecInfoAuth() { return FThread->GetTabProxiesAvecInfoAuth(); }
void TSessionsClientsHttp::SupprimerInfoAuthDeProxies(const TypeTabChaines& ATab) { FThread->SupprimerInfoAuthDeProxies(ATab); }
bool TSessionsClientsHttp::CopierConfigKovalinVersConfigSysteme() { KV_CHANGER(CopierConfigKovalinVersConfigSysteme(C)); }
bool TSessionsClientsHttp::NotifierChangementConfigSystemeWin32() { KV_CHANGER(NotifierChangementConfigSystemeWin32(C)); }
bool TSessionsClientsHttp::AppliquerPropositionModifConfig(const TypePropositionModifConfigClientsHttp& AProposition)
{
  KV_CHANGER(AppliquerPropositionModifConfig(AProposition, C));
}

#undef KV_LIRE
#undef KV_CHANGER

void TSessionsClientsHttp::Abonner(IAbonneChangementConfigClientsHttp* AAbonne)
{
  // The lock is the one held during notification, so another thread cannot alter the list of
  // subscribers while it is being called.
  std::lock_guard v(FVerrou);
  FInvocateur->Abonner(AAbonne, false);
}

void TSessionsClientsHttp::Desabonner(IAbonneChangementConfigClientsHttp* AAbonne)
{
  std::lock_guard v(FVerrou);
  FInvocateur->Desabonner(AAbonne);
}

// Starts from a blank configuration and carries over only the User-Agent and the TLS settings. The
// proxies, exceptions and PAC address in use therefore do not influence the test of a single proxy
// or address.
TypeConfigClientsHttp TSessionsClientsHttp::ConfigDeTest()
{
  std::lock_guard v(FVerrou);
  TypeConfigClientsHttp c;
  c.SetUserAgent(FConfig.UserAgent());
  c.SetUtiliserVersionsTLSDuSysteme(FConfig.UtiliserVersionsTLSDuSysteme());
  c.SetSansSupportTls1_3(FConfig.SansSupportTls1_3());
  c.SetAnciennesVersionsTLS(FConfig.AnciennesVersionsTLS());
  return c;
}

// The result tells the caller whether another pass is worthwhile. With three demands and the
// second refused, the first is stored, the third is never asked, and the result is true.
bool TSessionsClientsHttp::ObtenirDemandes(const TypeTabDemandesAuthProxy& ADemandes)
{
  bool stocke = false;
  for (const auto& d : ADemandes)
  {
    TypeInfoAuthHttp info;
    if (!DemanderInfoAuthProxy(d.Proxy, info)) break;
    // The scheme comes from the demand, replacing whatever the user's answer contained, so the
    // credentials are stored for the scheme that was retained for this proxy.
    info.Schema = d.SchemaRetenu;
    FThread->SetInfoAuthProxy(d.Proxy, info);
    stocke = true;
  }
  return stocke;
}

// Runs the test again after each round of new credentials and stops when there is no demand or the
// first one is refused. Each pass overwrites the results, so the caller gets those of the last
// one.
void TSessionsClientsHttp::Tester(TypeTabResultatsTestsConfigClientsHttp& AResultats, const TypeConfigClientsHttp& AConfig,
                                  IAttente* AAttente)
{
  TRef<IAttente> locale;
  if (!AAttente)
  {
    // A caller without a wait object gets a local one; the reference held in locale keeps it alive
    // until the method returns, across all passes.
    locale = TRef<IAttente>(NouveauRef<TAttenteBloquante>(false).get());
    AAttente = locale.get();
  }
  for (;;)
  {
    TRef<TTraitementTestConfigClientsHttp> t = NouveauRef<TTraitementTestConfigClientsHttp>(AAttente, FThread.get(), AConfig);
    AttendreTraitementConfigClientsHttp(AAttente, FThread.get(), t.get());
    AResultats = t->TabResultats();
    if (!ObtenirDemandes(t->TabDemandesAuthProxy())) return;
  }
}

void TSessionsClientsHttp::TesterConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, IAttente* AAttente)
{
  // The copy is duplicated under the lock and tested outside it, so other threads can use the
  // holder during the test, and changes made meanwhile do not affect it.
  TypeConfigClientsHttp c;
  {
    std::lock_guard v(FVerrou);
    c = FConfig.Dupliquer();
  }
  Tester(AResultats, c, AAttente);
}

void TSessionsClientsHttp::TesterProxy(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AProxy,
                                       IAttente* AAttente)
{
  TypeConfigClientsHttp c = ConfigDeTest();
  // The proxy setting is used only for this temporary configuration; the same proxy serves http
  // and https so that both kinds of test address go through it.
  c.SetGenreConfigProxy(gcpConfigKovalin);
  c.SetProxyHttpKovalin(AProxy);
  c.SetProxyHttpsKovalin(AProxy);
  Tester(AResultats, c, AAttente);
}

void TSessionsClientsHttp::TesterUrlConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AUrlConfig,
                                           IAttente* AAttente)
{
  TypeConfigClientsHttp c = ConfigDeTest();
  c.SetGenreConfigProxy(gcpUrlConfig);
  c.SetUrlConfigProxies(AUrlConfig);
  Tester(AResultats, c, AAttente);
}

void TSessionsClientsHttp::RechercherAutresConfigs(TypeTabPropositionsModifConfigClientsHttp& APropositions,
                                                   IAttente* AAttente)
{
  TRef<IAttente> locale;
  if (!AAttente)
  {
    locale = TRef<IAttente>(NouveauRef<TAttenteBloquante>(false).get());
    AAttente = locale.get();
  }
  // Obtained once, before the loop and without keeping the lock. The search only borrows this
  // session, so the holder must outlive the call.
  TSessionClientsHttp* session = SessionSelonConfig();
  for (;;)
  {
    TypeConfigClientsHttp c;
    {
      std::lock_guard v(FVerrou);
      // Duplicated again on each pass, so a retry after new credentials starts from the
      // configuration as it is then, not as it was when the search began.
      c = FConfig.Dupliquer();
    }
    TRef<TTraitementRechercheAutresConfigClientsHttp> t =
        NouveauRef<TTraitementRechercheAutresConfigClientsHttp>(AAttente, FThread.get(), session, c);
    AttendreTraitementConfigClientsHttp(AAttente, FThread.get(), t.get());
    APropositions = t->TabPropositions();
    if (!ObtenirDemandes(t->TabDemandesAuthProxy())) return;
  }
}

// Gives the other thread a holder of its own, so that its requests use separate sessions and a
// separate counter while still sharing the configuration thread.
TRef<IExecuteurRequetesHttp> TSessionsClientsHttp::PourAutreThread()
{
  TRef<ISessionsClientsHttp> s = NouvelAccesPartage();
  return Supports<IExecuteurRequetesHttp>(s);
}

void TSessionsClientsHttp::Executer(const TypeRequeteHttpSimple& ARequete, TypeReponseHttpSimple& AReponse)
{
  // Follows the configuration for both TLS and proxy, through the hooks of the session. The client
  // and the request are local, so everything the caller needs is copied into the response before
  // they are destroyed.
  TClientHttp client(SessionSelonConfig(), ARequete.Hote, ARequete.Port);
  TRequeteHttp requete(&client, nullptr, ARequete.Methode, ARequete.Chemin, ARequete.Https, true);
  // Timeouts are set before the request is run, since they have to cover its name resolution and
  // connection as well.
  requete.AffecterTimeOuts(ARequete.ResolveTimeout, ARequete.ConnectTimeout, ARequete.SendTimeout, ARequete.ReceiveTimeout);
  requete.Executer(TBytes(ARequete.Corps.begin(), ARequete.Corps.end()), ARequete.Entetes, true);
  AReponse.Statut = std::to_string(requete.CodeStatut());
  AReponse.TexteStatut = requete.ValeurEnTete(ENTETE_TEXTE_STATUT);
  AReponse.TypeMime = requete.ValeurEnTete(ENTETE_TYPE_CONTENU);
  AReponse.Corps.assign(requete.Reponse().begin(), requete.Reponse().end());
}

// ---------------------------------------------------------------------------
// Hooks

void TSessionsClientsHttp::SurDebutRequete()
{
  std::lock_guard v(FVerrou);
  // Only the first of overlapping requests refreshes the copy: the counter going 0 to 1 checks, 1
  // to 2 does not. The check must precede the increment, because VerifierChangementConfig does
  // nothing once the counter is not zero.
  if (FCompteurUtilisation == 0) VerifierChangementConfig(false);
  ++FCompteurUtilisation;
}

void TSessionsClientsHttp::SurFinRequete()
{
  // Each call must match one SurDebutRequete: a missing one would leave the counter above zero and
  // stop all further refreshes. Nothing is refreshed here, even on reaching zero.
  std::lock_guard v(FVerrou);
  --FCompteurUtilisation;
}

// Returns true only when an automatic resolution has been run and has found a proxy. When the
// configuration alone settles the matter, the result is false and no resolution is started.
bool TSessionsClientsHttp::DeterminerProxy(TSessionClientsHttp* ASession, const std::string& ANomServeur,
                                           std::uint16_t APortTcp, bool AHttps, IAttente* AAttente, std::string& AProxy)
{
  std::string urlAuto;
  {
    // The lock covers only the reading of the copy. The resolution below may take long, and
    // holding the lock through it would block other requests as they start or end.
    std::lock_guard v(FVerrou);
    if (FConfig.TryGetProxyEffectif(ANomServeur, AHttps, AProxy, urlAuto)) return false;
  }
  TRef<IAttente> locale;
  if (!AAttente)
  {
    locale = TRef<IAttente>(NouveauRef<TAttenteBloquante>(false).get());
    AAttente = locale.get();
  }
  TRef<TTraitementAutoProxy> t =
      TTraitementAutoProxy::CreateCompUrl(AAttente, FThread.get(), ASession, urlAuto, ANomServeur, APortTcp, AHttps);
  AttendreTraitementConfigClientsHttp(AAttente, FThread.get(), t.get());
  AProxy = t->Proxy();
  return !AProxy.empty();
}

bool TSessionsClientsHttp::ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes,
                                                std::uint32_t APremierSchema, TypeInfoAuthHttp& AInfoAuth)
{
  std::uint32_t retenu = 0;
  const bool r = FThread->TryGetInfoAuthProxy(AProxy, ASchemasSupportes, APremierSchema, retenu, AInfoAuth);
  // Three cases: credentials found are returned as they are; with none found and no scheme
  // retained there is nothing to ask for; with a scheme retained, the user is asked.
  if (r || retenu == 0) return r;
  TypeInfoAuthHttp info;
  if (!DemanderInfoAuthProxy(AProxy, info)) return false;
  info.Schema = retenu;
  // Stored in the thread so that later requests, including those of holders sharing it, can find
  // them without asking again; the caller receives a duplicate.
  FThread->SetInfoAuthProxy(AProxy, info);
  AInfoAuth = info.Dupliquer();
  return true;
}

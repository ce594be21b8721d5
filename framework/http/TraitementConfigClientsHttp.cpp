/*
 * Finds which proxy serves a URL without holding up the configuration thread. Creating the
 * treatment starts a worker that downloads the PAC script, evaluates it and keeps the proxy list,
 * the outcome and a trace in its own fields. The end of the worker signals the configuration
 * thread, whose next pass calls Traiter, and only there do the results reach the treatment and the
 * live configuration. Achever then wakes the waiter, so results must be in place before it is
 * called. A failed lookup still finishes the treatment, with Succes false and the reason in the
 * traces.
 */
#include "framework/http/TraitementConfigClientsHttp.h"

#include <ctime>

#include "framework/core/Format.h"
#include "framework/http/BailsDhcp.h"
#include "framework/http/EvaluateurPac.h"
#include "framework/transport/Type_UrlDecomposee.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

KV_CLASSE_IMPL(TTraitementConfigClientsHttp)
KV_CLASSE_IMPL(TThreadTraitementConfigClientsHttp)
KV_CLASSE_IMPL(TConditionFinDAttenteTraitementConfigClientsHttp)
KV_CLASSE_IMPL(TThreadAutoProxy)
KV_CLASSE_IMPL(TTraitementAutoProxy)

namespace
{
// Shared by the whole process and read once per download, so a new value applies to the downloads
// that start after it. Atomic because workers read it while another thread may set it.
std::atomic<std::int32_t> g_delaiTelechargement{10000};
// 1,048,576 bytes: a script of exactly that size is accepted, one byte more is refused.
constexpr std::size_t TAILLE_MAX_SCRIPT = 1 << 20;
// A waiter re-tests its condition at least this often, so a dead configuration thread is seen.
constexpr std::int64_t TRANCHE_ATTENTE_MS = 500;
}  // namespace

// ---------------------------------------------------------------------------

TTraitementConfigClientsHttp::TTraitementConfigClientsHttp(IReveilThread* AReveilThread) : FReveilThread(AReveilThread) {}

// The flag is stored before the wake-up: a waiter woken first would find EstAcheve still false and
// go back to sleep. The store also publishes the result fields to the waiter's thread, so a
// derived class fills them before calling this.
void TTraitementConfigClientsHttp::Achever()
{
  FAcheve.store(true);
  if (FReveilThread) FReveilThread->Reveiller(this);
}

// The signal is taken here, while the configuration thread is known to exist, so the notification
// at the end of the worker never has to go through FThreadConfig.
TThreadTraitementConfigClientsHttp::TThreadTraitementConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig)
    : FThreadConfig(AThreadConfig), FSignal(AThreadConfig->Signal())
{
}

void TThreadTraitementConfigClientsHttp::NotifierFinThread() { FSignal->Signaler(); }

TConditionFinDAttenteTraitementConfigClientsHttp::TConditionFinDAttenteTraitementConfigClientsHttp(
    TThread* AThreadConfig, ITraitementConfigClientsHttp* ATraitement)
    : TObjetInterfacable(true), FThreadConfig(AThreadConfig), FTraitement(ATraitement)
{
}

bool TConditionFinDAttenteTraitementConfigClientsHttp::FinDAttente(bool, bool)
{
  // Both tests are needed: the thread may have finished the treatment in its last pass and then
  // ended, and that result is still good. Only an ended thread with an unfinished treatment is an
  // error, since no further pass would complete it. The thread's own exception is preferred to the
  // message-less one, as it tells the cause.
  if (FThreadConfig->Finished() && !FTraitement->EstAcheve())
  {
    if (Exception* e = FThreadConfig->GetExceptionNonGeree(false, false)) e->Lever();
    throw Exception(System_Classes_RS_AucunMessage);
  }
  return FTraitement->EstAcheve();
}

void AttendreTraitementConfigClientsHttp(IAttente* AAttente, TThreadConfigClientsHttp* AThreadConfig,
                                         ITraitementConfigClientsHttp* ATraitement)
{
  AThreadConfig->AjouterTraitement(ATraitement);
  // The condition holds its own reference to the treatment, which therefore lives at least as long
  // as the condition does.
  TRef<IConditionFinDAttente> condition(
      NouveauRef<TConditionFinDAttenteTraitementConfigClientsHttp>(AThreadConfig, ATraitement));
  AAttente->Attendre(condition.get(), TRANCHE_ATTENTE_MS);
}

// ---------------------------------------------------------------------------
// TThreadAutoProxy

TThreadAutoProxy::TThreadAutoProxy(TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession,
                                   std::string AUrlConfig, std::string AUrl)
    : TThreadTraitementConfigClientsHttp(AThreadConfig),
      FInfoSession(ASession->InfoCreation()),
      FAutorites(ASession->AutoritesDeConfiance()),
      FUrl(std::move(AUrl)),
      FUrlConfig(std::move(AUrlConfig)),
      FEvaluateur(std::make_unique<TEvaluateurPac>())
{
}

// Joins before the members are destroyed, because Execute uses the evaluator, the mutex and the
// strings until its last step.
TThreadAutoProxy::~TThreadAutoProxy() { Joindre(); }

void TThreadAutoProxy::DefinirDelaiTelechargement(std::int32_t ADelai) { g_delaiTelechargement.store(ADelai); }

// May come at any moment of the work. The lock keeps the request alive during Interrompre, since
// the download clears FRequete under the same lock before its request is destroyed. FAnnule is
// never reset, so a later download of this worker raises at once.
void TThreadAutoProxy::Annuler()
{
  std::lock_guard v(FVerrouAnnulation);
  FAnnule = true;
  if (FRequete) FRequete->Interrompre();
  FEvaluateur->Annuler();
}

std::string TThreadAutoProxy::TelechargerScript(const std::string& AUrlScript)
{
  const TypeUrlDecomposee url = TypeUrlDecomposee::Create(AUrlScript);
  // The script is fetched directly: the proxies are what it is asked for.
  TypeInfoCreationSessionClientsHttp info = FInfoSession;
  info.InfoProxy = {ACCES_PROXY_AUCUN, "", ""};
  TSessionClientsHttp session(info);
  if (!FAutorites.empty()) session.DefinirAutoritesDeConfiance(FAutorites);
  TClientHttp client(&session, url.NomServeur, url.PortTcp);
  TRequeteHttp requete(&client, nullptr, "GET", url.ParamUrl + url.ExtraInfo, url.Https, true);
  const std::int32_t delai = g_delaiTelechargement.load();
  requete.AffecterTimeOuts(delai, delai, delai, delai);
  // The script's server may ask the account's logon, as the platform's discovery allows.
  requete.ActiverConnexionAutomatique();
  {
    // Testing the flag and publishing the request under one lock leaves no gap: a cancellation
    // either came before and is seen here, or comes after and finds the request to interrupt.
    std::lock_guard v(FVerrouAnnulation);
    if (FAnnule) throw EAbort(ClientHttp_RS_Interrompue);
    FRequete = &requete;
  }
  // Declared after the request, hence destroyed before it, also when an exception leaves the
  // function: FRequete never points to a dead object.
  struct TOubli
  {
    TThreadAutoProxy& T;
    ~TOubli()
    {
      std::lock_guard v(T.FVerrouAnnulation);
      T.FRequete = nullptr;
    }
  } oubli{*this};
  requete.Executer({}, "Accept: application/x-ns-proxy-autoconfig, */*\r\n", false);
  requete.VerifierStatutSucces();
  if (requete.Reponse().size() > TAILLE_MAX_SCRIPT) throw Exception("script de configuration trop grand");
  return std::string(requete.Reponse().begin(), requete.Reponse().end());
}

std::string TThreadAutoProxy::TelechargerScriptDecouvert()
{
  const std::string urlDhcp = UrlWpadDesBailsDhcp(DossiersBailsDhcp(), std::time(nullptr));
  if (!urlDhcp.empty())
  {
    Tracer(Format(LoadResString(TraitementAutoProxy_RS_AdresseDhcp_S), {urlDhcp}));
    try
    {
      return TelechargerScript(urlDhcp);
    }
    catch (const std::exception& e)
    {
      // A lease can outlive its network: the DNS name is tried next (a cancellation
      // raises again at the next download).
      Tracer(Format(LoadResString(TraitementAutoProxy_RS_EchecAdresse_SS), {urlDhcp, std::string(e.what())}));
    }
  }
  // The DNS name, in the machine's own domain.
  const std::string nom = NomCompletMachine();
  const auto point = nom.find('.');
  if (point == std::string::npos || point + 1 >= nom.size())
    throw Exception("la machine n'a pas de domaine DNS pour la découverte automatique");
  const std::string urlDns = "http://wpad." + nom.substr(point + 1) + "/wpad.dat";
  Tracer(Format(LoadResString(TraitementAutoProxy_RS_AdresseDns_S), {urlDns}));
  return TelechargerScript(urlDns);
}

void TThreadAutoProxy::Execute()
{
  // Runs on the worker. FSucces is set last, so a throw at any step leaves it false. The fields
  // need no lock because Traiter reads them only once the thread has finished.
  try
  {
    if (!FUrlConfig.empty())
      Tracer(Format(LoadResString(TraitementAutoProxy_RS_AutoProxyUrl_S), {FUrlConfig}));
    else
      Tracer(LoadResString(TraitementAutoProxy_RS_AutoProxyWpad));
    Tracer(Format(LoadResString(TraitementAutoProxy_RS_UrlEvaluee_S), {FUrl}));
    const std::string script = FUrlConfig.empty() ? TelechargerScriptDecouvert() : TelechargerScript(FUrlConfig);
    const TypeUrlDecomposee url = TypeUrlDecomposee::Create(FUrl);
    std::string reponse, erreur;
    // An evaluation error becomes an exception so that it ends in the same failure trace as a
    // failed download.
    if (!FEvaluateur->Evaluer(script, FUrl, url.NomServeur, reponse, erreur)) throw Exception(erreur);
    FProxies = ProxiesDepuisReponsePac(reponse);
    Tracer(Format(LoadResString(TraitementAutoProxy_RS_ProxiesObtenus_S), {FProxies}));
    FSucces = true;
  }
  catch (const std::exception& e)
  {
    // A failed resolution is a result: the trace says why.
    Tracer(Format(LoadResString(TraitementAutoProxy_RS_Echec_S), {std::string(e.what())}));
  }
}

// ---------------------------------------------------------------------------
// TTraitementAutoProxy

TTraitementAutoProxy::TTraitementAutoProxy(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                                           TSessionClientsHttp* ASession, const std::string& AUrlConfig,
                                           const std::string& AUrl)
    : TTraitementConfigClientsHttp(AReveilThread),
      FThread(std::make_unique<TThreadAutoProxy>(AThreadConfig, ASession, AUrlConfig, AUrl)),
      FUrl(AUrl)
{
  // Starting inside the constructor works because the worker touches no member of the treatment,
  // only its own fields and the shared signal.
  FThread->Start();
}

TRef<TTraitementAutoProxy> TTraitementAutoProxy::CreateCompUrl(IReveilThread* AReveilThread,
                                                               TThreadConfigClientsHttp* AThreadConfig,
                                                               TSessionClientsHttp* ASession,
                                                               const std::string& AUrlConfig,
                                                               const std::string& ANomServeur, std::uint16_t APortTcp,
                                                               bool AHttps)
{
  // Only scheme, server and port are filled in; the PAC script is therefore asked about the
  // server, not about a particular page.
  TypeUrlDecomposee u;
  u.Https = AHttps;
  u.NomServeur = ANomServeur;
  u.PortTcp = APortTcp;
  return NouveauRef<TTraitementAutoProxy>(AReveilThread, AThreadConfig, ASession, AUrlConfig, u.GetUrlComplete());
}

TTraitementAutoProxy::~TTraitementAutoProxy() { FThread->WaitFor(); }

// Called at each pass, so it returns at once while the worker runs and does nothing more after it
// has finished. It modifies the live configuration and relies on the caller's lock.
void TTraitementAutoProxy::Traiter(TypeConfigClientsHttp& AConfig)
{
  if (EstAcheve() || !FThread->Finished()) return;
  FSucces = FThread->Succes();
  const std::string& proxies = FThread->Proxies();
  std::size_t debut = 0;
  bool premier = true;
  // With "a:80;b:81" the first piece spans 0 to 4 and becomes FProxy, the second starts at 5, and
  // debut = 10 then exceeds the length 9. Both become known proxies. A final ";" yields one empty
  // piece, which AjouterProxyConnu ignores. An empty list skips the loop and leaves FProxy empty.
  while (!proxies.empty() && debut <= proxies.size())
  {
    std::size_t fin = proxies.find(';', debut);
    if (fin == std::string::npos) fin = proxies.size();
    const std::string morceau = proxies.substr(debut, fin - debut);
    AConfig.AjouterProxyConnu(morceau);
    if (premier) FProxy = morceau;
    premier = false;
    debut = fin + 1;
  }
  FTraces = FThread->Traces();
  Achever();
}

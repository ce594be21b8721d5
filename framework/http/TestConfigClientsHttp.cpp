/*
 * Fetches test addresses under a given configuration and sorts the outcomes into result states. A
 * top-level request owns a set of element requests, and each of these owns a worker thread that
 * works on its own duplicate of the configuration. During the GET the session calls back into that
 * worker for the proxy and its credentials. The configuration thread polls through Traiter: an
 * element copies its worker's result once the thread has finished, and the top-level request
 * completes when all elements have. Cancelling only interrupts the workers; a later pass still
 * collects them.
 */
#include "framework/http/TestConfigClientsHttp.h"

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Format.h"
#include "framework/transport/Type_UrlDecomposee.h"

KV_CLASSE_IMPL(TSessionClientsHttpTest)
KV_CLASSE_IMPL(TThreadTestElemConfigClientsHttp)
KV_CLASSE_IMPL(TTraitementTestElemConfigClientsHttp)
KV_CLASSE_IMPL(TTraitementTestConfigClientsHttp)

namespace
{
std::mutex g_verrouAutorites;
std::string g_autorites;  // guarded by g_verrouAutorites
// A test never hangs: connection and silence limits, milliseconds.
constexpr int DELAI_CONNEXION_TEST = 15000;
constexpr int DELAI_SILENCE_TEST = 30000;
}  // namespace

TSessionClientsHttpTest::TSessionClientsHttpTest(const TypeInfoCreationSessionClientsHttp& AInfo,
                                                 TThreadTestElemConfigClientsHttp* AThreadTest)
    : TSessionClientsHttp(AInfo), FThreadTest(AThreadTest)
{
}

bool TSessionClientsHttpTest::DeterminerProxy(const std::string& ANomServeur, std::uint16_t APortTcp, bool AHttps,
                                              IAttente* AAttente, std::string& AProxy)
{
  return FThreadTest->DeterminerProxy(this, ANomServeur, APortTcp, AHttps, AAttente, AProxy);
}

bool TSessionClientsHttpTest::ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes,
                                                   std::uint32_t APremierSchema, TypeInfoAuthHttp& AInfoAuth)
{
  return FThreadTest->ObtenirInfoAuthProxy(AProxy, ASchemasSupportes, APremierSchema, AInfoAuth);
}

// ---------------------------------------------------------------------------

TThreadTestElemConfigClientsHttp::TThreadTestElemConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig,
                                                                   const TypeConfigClientsHttp& AConfig, std::string AUrlTest)
    : TThreadTraitementConfigClientsHttp(AThreadConfig), FConfig(AConfig.Dupliquer()), FUrlTest(std::move(AUrlTest))
{
}

// Joins here, while the members Execute uses still exist; by the time a base destructor ran they
// would already be gone.
TThreadTestElemConfigClientsHttp::~TThreadTestElemConfigClientsHttp() { Joindre(); }

void TThreadTestElemConfigClientsHttp::DefinirAutoritesDeConfiance(const std::string& AChemin)
{
  std::lock_guard v(g_verrouAutorites);
  g_autorites = AChemin;
}

// Before the request is published the flag alone stops Execute; afterwards the request itself is
// interrupted, as is a running proxy lookup. The flag is never cleared.
void TThreadTestElemConfigClientsHttp::Annuler()
{
  std::lock_guard v(FVerrouAnnulation);
  FAnnule = true;
  // The lock is held across the call because Execute clears FRequete under it before the request
  // is destroyed, so the pointer stays valid here.
  if (FRequete) FRequete->Interrompre();
  if (FAutoProxy) FAutoProxy->Annuler();
}

// Answers from the configuration when that settles the proxy, otherwise runs the automatic lookup
// at urlAuto and waits for it. True is returned only when the lookup gave a non-empty proxy; the
// configuration's own answer comes back in AProxy with false.
bool TThreadTestElemConfigClientsHttp::DeterminerProxy(TSessionClientsHttp* ASession, const std::string& ANomServeur,
                                                       std::uint16_t APortTcp, bool AHttps, IAttente* AAttente,
                                                       std::string& AProxy)
{
  std::string urlAuto;
  if (FConfig.TryGetProxyEffectif(ANomServeur, AHttps, AProxy, urlAuto))
  {
    FResultat.Proxy = AProxy;
    return false;
  }
  TRef<TTraitementAutoProxy> t =
      TTraitementAutoProxy::CreateCompUrl(AAttente, FThreadConfig, ASession, urlAuto, ANomServeur, APortTcp, AHttps);
  {
    // Publishing the lookup and testing the flag under one lock leaves no gap: an earlier cancel
    // is seen here, a later one finds FAutoProxy set.
    std::lock_guard v(FVerrouAnnulation);
    FAutoProxy = TRef<ITraitementConfigClientsHttp>(t.get());
    if (FAnnule) t->Annuler();
  }
  // Waits without FVerrouAnnulation, otherwise Annuler would block until the lookup ended.
  AttendreTraitementConfigClientsHttp(AAttente, FThreadConfig, t.get());
  AProxy = t->Proxy();
  FResultat.TracesAutoProxy = t->Traces();
  FResultat.Proxy = AProxy;
  return !AProxy.empty();
}

bool TThreadTestElemConfigClientsHttp::ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes,
                                                            std::uint32_t APremierSchema, TypeInfoAuthHttp& AInfoAuth)
{
  // Zero means no scheme was retained: a refusal that leaves it at zero records no demand.
  std::uint32_t retenu = 0;
  const bool r = FThreadConfig->TryGetInfoAuthProxy(AProxy, ASchemasSupportes, APremierSchema, retenu, AInfoAuth);
  // Nobody is asked during a test: the need is kept for the caller.
  if (!r && retenu != 0)
  {
    FResultat.Etat = etcAuthProxyNecessaire;
    // Assigned, not appended: if the session asks several times, only the last demand remains.
    FTabDemandesAuthProxy = {TypeDemandeAuthProxy::Create(AProxy, retenu)};
  }
  return r;
}

// Fills FResultat without a lock, since Traiter reads it only after the thread has finished.
void TThreadTestElemConfigClientsHttp::Execute()
{
  FResultat.UrlTest = FUrlTest;
  try
  {
    const TypeUrlDecomposee url = TypeUrlDecomposee::Create(FUrlTest);
    TRef<IAttente> attente(NouveauRef<TAttenteBloquante>(false));
    // The client points to the session and the request to the client, so they are declared in this
    // order and destroyed in reverse.
    TSessionClientsHttpTest session(FConfig.ConstruireInfoCreation(FConfig.AnciennesVersionsTLS()), this);
    {
      std::lock_guard v(g_verrouAutorites);
      if (!g_autorites.empty()) session.DefinirAutoritesDeConfiance(g_autorites);
    }
    TClientHttp client(&session, url.NomServeur, url.PortTcp);
    TRequeteHttp requete(&client, attente.get(), "GET", url.ParamUrl + url.ExtraInfo, url.Https, false, "HTTP/1.1");
    requete.AffecterTimeOuts(DELAI_CONNEXION_TEST, DELAI_CONNEXION_TEST, DELAI_SILENCE_TEST, DELAI_SILENCE_TEST);
    {
      std::lock_guard v(FVerrouAnnulation);
      if (FAnnule) throw EAbort(ClientHttp_RS_Interrompue);
      FRequete = &requete;
    }
    // Declared after the request and so destroyed before it, on return as on exception: Annuler
    // cannot reach a request that no longer exists.
    struct TOubli
    {
      TThreadTestElemConfigClientsHttp& T;
      ~TOubli()
      {
        std::lock_guard v(T.FVerrouAnnulation);
        T.FRequete = nullptr;
      }
    } oubli{*this};
    requete.Executer({}, "Accept: text/html\r\nAccept-Language: fr-FR", true);
    const std::string code = requete.ValeurEnTete(ENTETE_CODE_STATUT);
    // 200 wins even if a credentials demand was noted on the way. For other codes a noted demand
    // keeps its state; without one, 407 gives etcErreurComm and 404, for example, gives
    // etcErreurServeur.
    if (code == "200")
      FResultat.Etat = etcSucces;
    else if (FResultat.Etat != etcAuthProxyNecessaire)
      FResultat.Etat = code == "407" ? etcErreurComm : etcErreurServeur;
    FResultat.InfoCompl = Format(LoadResString(TraitementTestElemConfigClientsHttp_RS_CodeHttp_SS),
                                 {code, requete.ValeurEnTete(ENTETE_TEXTE_STATUT)});
  }
  catch (const std::exception& e)
  {
    // A failure is the test's result.
    FResultat.Etat = etcErreurComm;
    FResultat.InfoCompl = e.what();
  }
}

// ---------------------------------------------------------------------------

TTraitementTestElemConfigClientsHttp::TTraitementTestElemConfigClientsHttp(IReveilThread* AReveilThread,
                                                                           TThreadConfigClientsHttp* AThreadConfig,
                                                                           const TypeConfigClientsHttp& AConfig,
                                                                           const std::string& AUrlTest)
    : TTraitementConfigClientsHttp(AReveilThread),
      FThread(std::make_unique<TThreadTestElemConfigClientsHttp>(AThreadConfig, AConfig, AUrlTest)),
      FUrlTest(AUrlTest)
{
  FThread->Start();
}

// Blocks until the worker ends and does not cancel it: call Annuler first to cut the wait short.
TTraitementTestElemConfigClientsHttp::~TTraitementTestElemConfigClientsHttp() { FThread->WaitFor(); }

// A poll, not a wait: it returns at once while the worker runs. The configuration passed in is
// ignored, as the worker has its own duplicate.
void TTraitementTestElemConfigClientsHttp::Traiter(TypeConfigClientsHttp&)
{
  if (EstAcheve() || !FThread->Finished()) return;
  FResultat = FThread->Resultat();
  FTabDemandesAuthProxy = FThread->TabDemandesAuthProxy();
  Achever();
}

// ---------------------------------------------------------------------------

TTraitementsTestsElemConfigClientsHttp::TTraitementsTestsElemConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig,
                                                                               TypeConfigClientsHttp AConfig)
    : FThreadConfig(AThreadConfig), FConfig(std::move(AConfig))
{
}

// An address listed twice gets one element, because the first is already in FTraitements when the
// second is compared. An address dropped from the list later is still awaited, and having no
// elements at all counts as finished.
bool TTraitementsTestsElemConfigClientsHttp::EffectuerTraitements(TypeConfigClientsHttp& AConfig,
                                                                  const TypeTabChaines& ATabUrlTest)
{
  if (!FAnnule)
    for (const auto& url : ATabUrlTest)
    {
      const bool present = std::any_of(FTraitements.begin(), FTraitements.end(),
                                       [&](const auto& t) { return EgauxSansCasseConfig(t->UrlTest(), url); });
      if (!present)
        FTraitements.emplace_back(static_cast<ITraitementTestElemConfigClientsHttp*>(
            Nouveau<TTraitementTestElemConfigClientsHttp>(nullptr, FThreadConfig, FConfig, url)));
    }
  bool tous = true;
  for (const auto& t : FTraitements)
  {
    if (!t->EstAcheve()) t->Traiter(AConfig);
    tous = tous && t->EstAcheve();
  }
  return tous;
}

TypeTabResultatsTestsConfigClientsHttp TTraitementsTestsElemConfigClientsHttp::GetTabResultats() const
{
  TypeTabResultatsTestsConfigClientsHttp r;
  for (const auto& t : FTraitements) r.push_back(t->Resultat());
  return r;
}

TypeTabDemandesAuthProxy TTraitementsTestsElemConfigClientsHttp::GetTabDemandesAuthProxy() const
{
  TypeTabDemandesAuthProxy r;
  for (const auto& t : FTraitements) FusionnerTabDemandesAuthProxy(r, t->TabDemandesAuthProxy());
  return r;
}

void TTraitementsTestsElemConfigClientsHttp::Annuler()
{
  // Later passes start no new workers, but those already running must still end before
  // EffectuerTraitements returns true.
  FAnnule = true;
  for (const auto& t : FTraitements) t->Annuler();
}

// ---------------------------------------------------------------------------

TTraitementTestConfigClientsHttp::TTraitementTestConfigClientsHttp(IReveilThread* AReveilThread,
                                                                   TThreadConfigClientsHttp* AThreadConfig,
                                                                   const TypeConfigClientsHttp& AConfig)
    : TTraitementConfigClientsHttp(AReveilThread), FTraitements(AThreadConfig, AConfig.Dupliquer())
{
}

void TTraitementTestConfigClientsHttp::Traiter(TypeConfigClientsHttp& AConfig)
{
  if (EstAcheve()) return;
  // The addresses are read at each pass: one added meanwhile is tested too.
  if (!FTraitements.EffectuerTraitements(AConfig, AConfig.GetTabUrlTestPlusBuiltIn())) return;
  // Copied once, when every element is finished and before Achever marks the request as done.
  FTabResultats = FTraitements.GetTabResultats();
  FTabDemandesAuthProxy = FTraitements.GetTabDemandesAuthProxy();
  Achever();
}

void TTraitementTestConfigClientsHttp::Annuler() { FTraitements.Annuler(); }

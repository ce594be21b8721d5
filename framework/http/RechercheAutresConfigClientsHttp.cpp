/*
 * Looks for proxy configurations that work and turns them into proposals. Each pass of Traiter
 * advances two sets of treatments: one resolves the known configuration addresses into proxies for
 * each test address, the other tries each known proxy on those addresses. The sets grow as the
 * configuration's lists grow, and finished treatments are kept between passes. Once both sets are
 * finished, Proposer crosses their results, and the treatment is completed so that later passes do
 * nothing.
 */
#include "framework/http/RechercheAutresConfigClientsHttp.h"

#include <algorithm>
#include <array>

#include "framework/transport/Type_UrlDecomposee.h"

KV_CLASSE_IMPL(TTraitementRechercheAutresConfigClientsHttp)

namespace
{
template <class L, class F>
bool Contient(const L& AListe, F&& ACle)
{
  return std::any_of(AListe.begin(), AListe.end(), std::forward<F>(ACle));
}

// Position of the first match, or -1. An empty entry matches only an empty value, which matters
// because empty is a real choice here: no proxy, or no configuration address. Callers also pass a
// one-element list and compare with 0 as a plain equality test.
int Indice(const TypeTabChaines& ATab, const std::string& AValeur)
{
  for (std::size_t i = 0; i < ATab.size(); ++i)
    if (ATab[i].empty() ? AValeur.empty() : EgauxSansCasseConfig(ATab[i], AValeur)) return static_cast<int>(i);
  return -1;
}
}  // namespace

// ---------------------------------------------------------------------------

TTraitementsAutoProxyUrlConfigClientsHttp::TTraitementsAutoProxyUrlConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig,
                                                                                     TSessionClientsHttp* ASession,
                                                                                     std::string AUrlConfig)
    : FThreadConfig(AThreadConfig), FSession(ASession), FUrlConfig(std::move(AUrlConfig))
{
}

// Made to be called repeatedly: it adds a treatment for each test address not seen yet, advances
// the unfinished ones and returns true once all are finished. After a cancellation nothing is
// added, but the existing treatments are still driven to their end. With no treatment at all it
// returns true.
bool TTraitementsAutoProxyUrlConfigClientsHttp::EffectuerTraitements(TypeConfigClientsHttp& AConfig,
                                                                     const TypeTabChaines& ATabUrlTest)
{
  if (!FAnnule)
    for (const auto& url : ATabUrlTest)
      if (!Contient(FTraitements, [&](const auto& t) { return EgauxSansCasseConfig(t->Url(), url); }))
        FTraitements.emplace_back(static_cast<ITraitementAutoProxy*>(
            Nouveau<TTraitementAutoProxy>(nullptr, FThreadConfig, FSession, FUrlConfig, url)));
  bool tous = true;
  for (const auto& t : FTraitements)
  {
    if (!t->EstAcheve()) t->Traiter(AConfig);
    tous = tous && t->EstAcheve();
  }
  return tous;
}

// All or nothing: entry i of the result is the proxy for address i of ATabUrlTest, and one address
// that is missing, unfinished or failed empties the whole list. Proposer relies on this match of
// positions.
TypeTabChaines TTraitementsAutoProxyUrlConfigClientsHttp::GetProxiesTrouves(const TypeTabChaines& ATabUrlTest) const
{
  TypeTabChaines r;
  for (const auto& url : ATabUrlTest)
  {
    auto it = std::find_if(FTraitements.begin(), FTraitements.end(),
                           [&](const auto& t) { return EgauxSansCasseConfig(t->Url(), url); });
    if (it == FTraitements.end() || !(*it)->EstAcheve() || !(*it)->Succes()) return {};
    r.push_back((*it)->Proxy());
  }
  return r;
}

void TTraitementsAutoProxyUrlConfigClientsHttp::Annuler()
{
  FAnnule = true;
  for (const auto& t : FTraitements) t->Annuler();
}

TTraitementsAutoProxyTabUrlConfigClientsHttp::TTraitementsAutoProxyTabUrlConfigClientsHttp(
    TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession)
    : FThreadConfig(AThreadConfig), FSession(ASession)
{
}

// Keeps one group per configuration address, the empty one included, and returns true when every
// group is finished.
bool TTraitementsAutoProxyTabUrlConfigClientsHttp::EffectuerTraitements(const TypeTabChaines& ATabUrlConfig,
                                                                        const TypeTabChaines& ATabUrlTest,
                                                                        TypeConfigClientsHttp& AConfig)
{
  if (!FAnnule)
    for (const auto& u : ATabUrlConfig)
      if (!Contient(FTraitements, [&](const auto& g) { return Indice({g->UrlConfig()}, u) == 0; }))
        FTraitements.push_back(std::make_unique<TTraitementsAutoProxyUrlConfigClientsHttp>(FThreadConfig, FSession, u));
  bool tous = true;
  // The call stands before "&& tous" so that each group advances even when an earlier one is
  // unfinished; the other way round, the groups would run one after another. After a cancellation
  // the empty list keeps groups from adding addresses.
  for (const auto& g : FTraitements) tous = g->EffectuerTraitements(AConfig, FAnnule ? TypeTabChaines{} : ATabUrlTest) && tous;
  return tous;
}

TypeTabChaines TTraitementsAutoProxyTabUrlConfigClientsHttp::GetProxiesTrouves(const std::string& AUrlConfig,
                                                                              const TypeTabChaines& ATabUrlTest) const
{
  for (const auto& g : FTraitements)
    if (Indice({g->UrlConfig()}, AUrlConfig) == 0) return g->GetProxiesTrouves(ATabUrlTest);
  return {};
}

void TTraitementsAutoProxyTabUrlConfigClientsHttp::Annuler()
{
  FAnnule = true;
  for (const auto& g : FTraitements) g->Annuler();
}

// ---------------------------------------------------------------------------

TypeConfigClientsHttp TTraitementsTestProxyClientsHttp::ConfigDeProxy(const TypeConfigClientsHttp& AConfigInit,
                                                                      const std::string& AProxy)
{
  // Works on a duplicate, leaving the starting configuration as it was. The same proxy serves both
  // schemes, so one group of tests shows what it does for http and for https; an empty proxy tests
  // the direct connection.
  TypeConfigClientsHttp c = AConfigInit.Dupliquer();
  c.SetGenreConfigProxy(gcpConfigKovalin);
  c.SetProxyHttpKovalin(AProxy);
  c.SetProxyHttpsKovalin(AProxy);
  return c;
}

TTraitementsTestProxyClientsHttp::TTraitementsTestProxyClientsHttp(TThreadConfigClientsHttp* AThreadConfig,
                                                                   const TypeConfigClientsHttp& AConfigInit,
                                                                   const std::string& AProxy)
    : TTraitementsTestsElemConfigClientsHttp(AThreadConfig, ConfigDeProxy(AConfigInit, AProxy)), FProxy(AProxy)
{
}

TTraitementsTestTabProxiesClientsHttp::TTraitementsTestTabProxiesClientsHttp(TThreadConfigClientsHttp* AThreadConfig,
                                                                             const TypeConfigClientsHttp& AConfigInit)
    : FThreadConfig(AThreadConfig), FConfigInit(AConfigInit.Dupliquer())
{
}

// Same scheme as for the configuration addresses, with one group per proxy. A proxy added to the
// list between two passes gets its group at the next one.
bool TTraitementsTestTabProxiesClientsHttp::EffectuerTraitements(const TypeTabChaines& ATabProxies,
                                                                 const TypeTabChaines& ATabUrlTest,
                                                                 TypeConfigClientsHttp& AConfig)
{
  if (!FAnnule)
    for (const auto& p : ATabProxies)
      if (!Contient(FTraitements, [&](const auto& g) { return Indice({g->Proxy()}, p) == 0; }))
        FTraitements.push_back(std::make_unique<TTraitementsTestProxyClientsHttp>(FThreadConfig, FConfigInit, p));
  bool tous = true;
  for (const auto& g : FTraitements) tous = g->EffectuerTraitements(AConfig, FAnnule ? TypeTabChaines{} : ATabUrlTest) && tous;
  return tous;
}

TypeTabResultatsTestsConfigClientsHttp TTraitementsTestTabProxiesClientsHttp::GetTabResultatsDeProxy(
    const std::string& AProxy) const
{
  // A proxy without a group gives no results, which Proposer counts as no address answered.
  for (const auto& g : FTraitements)
    if (Indice({g->Proxy()}, AProxy) == 0) return g->GetTabResultats();
  return {};
}

TypeTabDemandesAuthProxy TTraitementsTestTabProxiesClientsHttp::GetTabDemandesAuthProxy() const
{
  TypeTabDemandesAuthProxy r;
  for (const auto& g : FTraitements) FusionnerTabDemandesAuthProxy(r, g->GetTabDemandesAuthProxy());
  return r;
}

void TTraitementsTestTabProxiesClientsHttp::Annuler()
{
  FAnnule = true;
  for (const auto& g : FTraitements) g->Annuler();
}

// ---------------------------------------------------------------------------

TTraitementRechercheAutresConfigClientsHttp::TTraitementRechercheAutresConfigClientsHttp(
    IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession,
    const TypeConfigClientsHttp& AConfigInit)
    : TTraitementConfigClientsHttp(AReveilThread),
      FTraitementsAutoProxy(AThreadConfig, ASession),
      FTraitementsTest(AThreadConfig, AConfigInit)
{
}

void TTraitementRechercheAutresConfigClientsHttp::Annuler()
{
  FTraitementsAutoProxy.Annuler();
  FTraitementsTest.Annuler();
}

// Called until finished.
void TTraitementRechercheAutresConfigClientsHttp::Traiter(TypeConfigClientsHttp& AConfig)
{
  if (EstAcheve()) return;
  // The lists are read at each pass: proxies found by the resolutions are tested next.
  TypeTabChaines U = AConfig.TabUrlConfigProxiesConnues();
  // The empty address stands for automatic discovery, proposed as gcpWpad. It comes last, and so
  // does its proposal.
  U.emplace_back();
  const TypeTabChaines T = AConfig.GetTabUrlTestPlusBuiltIn();
  // The empty proxy must stay first: Proposer takes row 0 of its table as the direct connection.
  TypeTabChaines P{std::string()};
  P.insert(P.end(), AConfig.TabProxiesConnus().begin(), AConfig.TabProxiesConnus().end());
  const bool a = FTraitementsAutoProxy.EffectuerTraitements(U, T, AConfig);
  // Both results are computed before either is looked at, so the proxy tests advance while
  // resolutions are still pending.
  const bool b = FTraitementsTest.EffectuerTraitements(P, T, AConfig);
  if (!a || !b) return;
  Proposer(AConfig, U, T, P);
  FTabDemandesAuthProxy = FTraitementsTest.GetTabDemandesAuthProxy();
  Achever();
}

// Builds the proposals in order: the system configuration, fixed proxies, then configuration
// addresses. It must run once only, after both sets are finished, since it adds to
// FTabPropositions without clearing it.
void TTraitementRechercheAutresConfigClientsHttp::Proposer(TypeConfigClientsHttp& AConfig, const TypeTabChaines& AU,
                                                           const TypeTabChaines& AT, const TypeTabChaines& AP)
{
  const std::size_t nt = AT.size(), np = AP.size();
  std::vector<bool> https(nt);
  TypeTabChaines hotes(nt);
  for (std::size_t t = 0; t < nt; ++t)
  {
    TypeUrlDecomposee u;
    // An address that cannot be parsed keeps its place, as http with an empty host, so that
    // indexes still match AT.
    if (u.TrySetUrlComplete(AT[t]))
    {
      https[t] = u.Https;
      hotes[t] = u.NomServeur;
    }
  }
  // ok[p][t]: the server answered address t through proxy p.
  std::vector<std::vector<bool>> ok(np, std::vector<bool>(nt, false));
  for (std::size_t p = 0; p < np; ++p)
    for (const auto& r : FTraitementsTest.GetTabResultatsDeProxy(AP[p]))
    {
      const int t = Indice(AT, r.UrlTest);
      // A server error counts as success: the request did get through the proxy. Results for
      // addresses no longer in AT are ignored.
      if (t >= 0) ok[p][static_cast<std::size_t>(t)] = r.Etat == etcErreurServeur || r.Etat == etcSucces;
    }

  // The system configuration is ruled out by one address that its own proxy for that host and
  // scheme was tested on and failed.
  bool systemeOk = true;
  for (std::size_t t = 0; t < nt; ++t)
  {
    const int p = Indice(AP, AConfig.GetProxyEffectifConfigSysteme(hotes[t], https[t]));
    if (p >= 0 && !ok[static_cast<std::size_t>(p)][t]) systemeOk = false;
  }
  if (systemeOk) FTabPropositions.push_back({gcpConfigSysteme, "", "", {}, ""});

  // convient[p][s]: proxy p suits scheme s (0 http, 1 https).
  std::vector<std::array<bool, 2>> convient(np, {false, false});
  for (int s = 0; s < 2; ++s)
  {
    // A proxy is judged on the addresses that the direct connection fails. If direct reaches A but
    // not B and C, the proxy must answer both B and C; failing A is no obstacle, as A can become
    // an exception. If direct reaches everything, one answered address is enough. A scheme without
    // test addresses suits no proxy, so no fixed pair is proposed.
    std::vector<std::size_t> echecsDirects, duSchema;
    for (std::size_t t = 0; t < nt; ++t)
      if (https[t] == (s == 1))
      {
        duSchema.push_back(t);
        if (!ok[0][t]) echecsDirects.push_back(t);
      }
    for (std::size_t p = 0; p < np; ++p)
      convient[p][static_cast<std::size_t>(s)] =
          echecsDirects.empty() ? std::any_of(duSchema.begin(), duSchema.end(), [&](std::size_t t) { return ok[p][t]; })
                                : std::all_of(echecsDirects.begin(), echecsDirects.end(), [&](std::size_t t) { return ok[p][t]; });
  }
  for (std::size_t p1 = 0; p1 < np; ++p1)
  {
    if (!convient[p1][0]) continue;
    for (std::size_t p2 = 0; p2 < np; ++p2)
    {
      // Pairs a proxy with itself, or two proxies that each suit only their own scheme. With p1
      // suiting both and p2 only https, p1 with p1 is kept and p1 with p2 is not, which avoids
      // needless mixtures.
      if (!convient[p2][1] || !(p2 == p1 || (!convient[p1][1] && !convient[p2][0]))) continue;
      // The same proxies as the system's would repeat the proposal already made above.
      if (systemeOk && EgauxSansCasseConfig(AP[p1], AConfig.ProxyHttpSysteme()) &&
          EgauxSansCasseConfig(AP[p2], AConfig.ProxyHttpsSysteme()))
        continue;
      TypePropositionModifConfigClientsHttp proposition{gcpConfigKovalin, AP[p1], AP[p2], {}, ""};
      for (std::size_t t = 0; t < nt; ++t)
        if (ok[0][t] && !ok[https[t] ? p2 : p1][t])
          TypeConfigClientsHttp::InsererDansTabExceptions(hotes[t], proposition.TabExceptionsProxiesKovalin);
      FTabPropositions.push_back(std::move(proposition));
    }
  }

  for (const auto& u : AU)
  {
    const TypeTabChaines trouves = FTraitementsAutoProxy.GetProxiesTrouves(u, AT);
    // Empty here means that at least one test address was not resolved, so this configuration
    // address is left out.
    if (trouves.empty()) continue;
    bool tous = true;
    for (std::size_t t = 0; t < nt && tous; ++t)
    {
      const int p = Indice(AP, std::string(RognerConfig(trouves[t])));
      // Each test address must be answered through the very proxy resolved for it. An empty proxy
      // finds row 0, the direct connection; a proxy that is not in AP gives -1 and rejects the
      // configuration address, as nothing shows that it works.
      tous = p >= 0 && ok[static_cast<std::size_t>(p)][t];
    }
    if (!tous) continue;
    if (u.empty())
      FTabPropositions.push_back({gcpWpad, "", "", {}, ""});
    else
      FTabPropositions.push_back({gcpUrlConfig, "", "", {}, u});
  }
}

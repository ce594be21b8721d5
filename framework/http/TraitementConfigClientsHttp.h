// Long work of the HTTP configuration kept off the configuration thread: a
// treatment starts a worker thread of its own; the configuration thread calls it at
// each pass and, once the worker has ended, it gathers the result into the live
// configuration and declares itself finished. Callers add it to the thread and
// wait for it (AttendreTraitementConfigClientsHttp).
//
// The auto-proxy treatment asks which proxy serves one URL: the PAC script (from its
// address, or by discovery: the address of the DHCP leases, then
// "http://wpad.<domain>/wpad.dat") is fetched without a proxy and evaluated in the
// separate PAC evaluator. Every step is bounded in time.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/core/I_Attente.h"
#include "framework/core/KVThread.h"
#include "framework/http/ThreadConfigClientsHttp.h"

class TEvaluateurPac;
class TRequeteHttp;

KV_RESOURCESTRING(TraitementAutoProxy_RS_AutoProxyUrl_S,
                  "Appel au service AutoProxy en utilisant l'adresse de configuration automatique %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_AutoProxyWpad, "Appel au service AutoProxy en mode automatique")
KV_RESOURCESTRING(TraitementAutoProxy_RS_UrlEvaluee_S, "Adresse évaluée : %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_ProxiesObtenus_S, "Serveurs proxy obtenus : %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_Echec_S, "Échec de WinHttpGetProxyForUrl : %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_AdresseDhcp_S, "Adresse de configuration automatique obtenue par DHCP : %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_AdresseDns_S, "Adresse de configuration automatique obtenue par DNS : %s")
KV_RESOURCESTRING(TraitementAutoProxy_RS_EchecAdresse_SS, "Échec du script de configuration %s : %s")

class TTraitementConfigClientsHttp : public TInterfacedObject, public virtual ITraitementConfigClientsHttp
{
  KV_CLASSE(TTraitementConfigClientsHttp, TInterfacedObject)
  KV_INTERFACES(ITraitementConfigClientsHttp)
  // AReveilThread (may be nil) is woken when the treatment is finished.
  explicit TTraitementConfigClientsHttp(IReveilThread* AReveilThread);

  bool EstAcheve() override { return FAcheve.load(); }

protected:
  void Achever();

private:
  std::atomic<bool> FAcheve{false};
  TRef<IReveilThread> FReveilThread;
};

// A worker's end runs a pass of the configuration thread.
class TThreadTraitementConfigClientsHttp : public TThread
{
  KV_CLASSE(TThreadTraitementConfigClientsHttp, TThread)
  explicit TThreadTraitementConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig);

protected:
  void NotifierFinThread() override;
  TThreadConfigClientsHttp* FThreadConfig;  // alive while a treatment of it is in progress

private:
  std::shared_ptr<TSignalConfigClientsHttp> FSignal;
};

// Ends the wait when the treatment is finished; raises when the configuration thread died.
class TConditionFinDAttenteTraitementConfigClientsHttp : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionFinDAttenteTraitementConfigClientsHttp, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionFinDAttenteTraitementConfigClientsHttp(TThread* AThreadConfig, ITraitementConfigClientsHttp* ATraitement);
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

private:
  TThread* FThreadConfig;
  TRef<ITraitementConfigClientsHttp> FTraitement;
};

// Adds the treatment (created with AAttente as its wake-up) and waits for its end.
void AttendreTraitementConfigClientsHttp(IAttente* AAttente, TThreadConfigClientsHttp* AThreadConfig,
                                         ITraitementConfigClientsHttp* ATraitement);

class ITraitementAutoProxy : public virtual ITraitementConfigClientsHttp
{
public:
  KV_INTERFACE("{6531AF96-4641-4B9F-BA30-1C1E578FBC43}")
  virtual std::string Url() = 0;
  virtual bool Succes() = 0;
  virtual std::string Proxy() = 0;
  virtual std::string Traces() = 0;
};

class TThreadAutoProxy : public TThreadTraitementConfigClientsHttp
{
  KV_CLASSE(TThreadAutoProxy, TThreadTraitementConfigClientsHttp)
  // ASession gives the User-Agent, TLS choices and trusted authorities of the script's download.
  TThreadAutoProxy(TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession, std::string AUrlConfig,
                   std::string AUrl);
  ~TThreadAutoProxy() override;

  void Annuler();
  bool Succes() const { return FSucces; }
  const std::string& Proxies() const { return FProxies; }
  const std::string& Traces() const { return FTraces; }

  // Longest silence of the script's server, milliseconds (10 s; tests shorten it).
  static void DefinirDelaiTelechargement(std::int32_t ADelai);

protected:
  void Execute() override;

private:
  void Tracer(const std::string& ALigne) { FTraces += ALigne + "\r\n"; }
  std::string TelechargerScript(const std::string& AUrlScript);
  // Discovery: the DHCP leases' address first, the DNS name when it gives nothing.
  std::string TelechargerScriptDecouvert();

  // What the download takes of the session, copied at creation: the session may go first.
  TypeInfoCreationSessionClientsHttp FInfoSession;
  std::string FAutorites;
  std::string FUrl, FUrlConfig;
  bool FSucces = false;
  std::string FProxies, FTraces;
  std::mutex FVerrouAnnulation;
  bool FAnnule = false;                 // guarded by FVerrouAnnulation
  TRequeteHttp* FRequete = nullptr;     // guarded by FVerrouAnnulation
  std::unique_ptr<TEvaluateurPac> FEvaluateur;
};

class TTraitementAutoProxy : public TTraitementConfigClientsHttp, public virtual ITraitementAutoProxy
{
  KV_CLASSE(TTraitementAutoProxy, TTraitementConfigClientsHttp)
  KV_INTERFACES(ITraitementAutoProxy, ITraitementConfigClientsHttp)
  // Starts the worker at once. AUrlConfig empty: discovery.
  TTraitementAutoProxy(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                       TSessionClientsHttp* ASession, const std::string& AUrlConfig, const std::string& AUrl);
  static TRef<TTraitementAutoProxy> CreateCompUrl(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                                                  TSessionClientsHttp* ASession, const std::string& AUrlConfig,
                                                  const std::string& ANomServeur, std::uint16_t APortTcp, bool AHttps);

  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override { FThread->Annuler(); }
  std::string Url() override { return FUrl; }
  bool Succes() override { return FSucces; }
  std::string Proxy() override { return FProxy; }
  std::string Traces() override { return FTraces; }

protected:
  // Waits for the worker, whose every step is bounded.
  ~TTraitementAutoProxy() override;

private:
  std::unique_ptr<TThreadAutoProxy> FThread;
  std::string FUrl;
  bool FSucces = false;
  std::string FProxy, FTraces;
};

// The search of working configurations when the internet cannot be reached: every
// known proxy (and the direct connection) is tested on every test address, every
// known PAC address (and discovery) resolved for every test address; then the
// configurations under which every address that can be reached at all is reached
// are proposed: the current system configuration, pairs of proxies for http and
// https with the exceptions they need, a PAC address, discovery.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/http/TestConfigClientsHttp.h"

// The auto-proxy resolutions of one PAC address (empty: discovery), one per test address.
class TTraitementsAutoProxyUrlConfigClientsHttp
{
public:
  TTraitementsAutoProxyUrlConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession,
                                            std::string AUrlConfig);
  bool EffectuerTraitements(TypeConfigClientsHttp& AConfig, const TypeTabChaines& ATabUrlTest);
  // The proxy found for each address in order; empty as soon as one resolution is missing or failed.
  TypeTabChaines GetProxiesTrouves(const TypeTabChaines& ATabUrlTest) const;
  const std::string& UrlConfig() const { return FUrlConfig; }
  void Annuler();

private:
  TThreadConfigClientsHttp* FThreadConfig;
  TSessionClientsHttp* FSession;
  std::string FUrlConfig;
  std::vector<TRef<ITraitementAutoProxy>> FTraitements;
  bool FAnnule = false;
};

class TTraitementsAutoProxyTabUrlConfigClientsHttp
{
public:
  TTraitementsAutoProxyTabUrlConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig, TSessionClientsHttp* ASession);
  bool EffectuerTraitements(const TypeTabChaines& ATabUrlConfig, const TypeTabChaines& ATabUrlTest,
                            TypeConfigClientsHttp& AConfig);
  TypeTabChaines GetProxiesTrouves(const std::string& AUrlConfig, const TypeTabChaines& ATabUrlTest) const;
  void Annuler();

private:
  TThreadConfigClientsHttp* FThreadConfig;
  TSessionClientsHttp* FSession;
  std::vector<std::unique_ptr<TTraitementsAutoProxyUrlConfigClientsHttp>> FTraitements;
  bool FAnnule = false;
};

// The element tests through one proxy (empty: direct), under the initial own exceptions.
class TTraitementsTestProxyClientsHttp : public TTraitementsTestsElemConfigClientsHttp
{
public:
  TTraitementsTestProxyClientsHttp(TThreadConfigClientsHttp* AThreadConfig, const TypeConfigClientsHttp& AConfigInit,
                                   const std::string& AProxy);
  const std::string& Proxy() const { return FProxy; }

private:
  static TypeConfigClientsHttp ConfigDeProxy(const TypeConfigClientsHttp& AConfigInit, const std::string& AProxy);
  std::string FProxy;
};

class TTraitementsTestTabProxiesClientsHttp
{
public:
  TTraitementsTestTabProxiesClientsHttp(TThreadConfigClientsHttp* AThreadConfig, const TypeConfigClientsHttp& AConfigInit);
  bool EffectuerTraitements(const TypeTabChaines& ATabProxies, const TypeTabChaines& ATabUrlTest,
                            TypeConfigClientsHttp& AConfig);
  TypeTabResultatsTestsConfigClientsHttp GetTabResultatsDeProxy(const std::string& AProxy) const;
  TypeTabDemandesAuthProxy GetTabDemandesAuthProxy() const;
  void Annuler();

private:
  TThreadConfigClientsHttp* FThreadConfig;
  TypeConfigClientsHttp FConfigInit;
  std::vector<std::unique_ptr<TTraitementsTestProxyClientsHttp>> FTraitements;
  bool FAnnule = false;
};

class ITraitementRechercheAutresConfigClientsHttp : public virtual ITraitementConfigClientsHttp
{
public:
  KV_INTERFACE("{4CB89181-A2C1-4B2A-A87E-E9E221CEF13F}")
  virtual TypeTabPropositionsModifConfigClientsHttp TabPropositions() = 0;
  virtual TypeTabDemandesAuthProxy TabDemandesAuthProxy() = 0;
};

class TTraitementRechercheAutresConfigClientsHttp : public TTraitementConfigClientsHttp,
                                                    public virtual ITraitementRechercheAutresConfigClientsHttp
{
  KV_CLASSE(TTraitementRechercheAutresConfigClientsHttp, TTraitementConfigClientsHttp)
  KV_INTERFACES(ITraitementRechercheAutresConfigClientsHttp, ITraitementConfigClientsHttp)
  // ASession (borrowed) serves the auto-proxy resolutions until the search is finished.
  TTraitementRechercheAutresConfigClientsHttp(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                                              TSessionClientsHttp* ASession, const TypeConfigClientsHttp& AConfigInit);
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override;
  TypeTabPropositionsModifConfigClientsHttp TabPropositions() override { return FTabPropositions; }
  TypeTabDemandesAuthProxy TabDemandesAuthProxy() override { return FTabDemandesAuthProxy; }

private:
  void Proposer(TypeConfigClientsHttp& AConfig, const TypeTabChaines& AU, const TypeTabChaines& AT,
                const TypeTabChaines& AP);

  TTraitementsAutoProxyTabUrlConfigClientsHttp FTraitementsAutoProxy;
  TTraitementsTestTabProxiesClientsHttp FTraitementsTest;
  TypeTabPropositionsModifConfigClientsHttp FTabPropositions;
  TypeTabDemandesAuthProxy FTabDemandesAuthProxy;
};

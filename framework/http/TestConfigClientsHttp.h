// Tests of a proxy configuration: every test address is fetched with a plain GET
// through a session built from the configuration under test, one worker per address,
// and the outcome classified. Proxy credentials a test would need are never asked
// for: the test records them as demands for its caller.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/http/TraitementConfigClientsHttp.h"

KV_RESOURCESTRING(TraitementTestElemConfigClientsHttp_RS_CodeHttp_SS, "Code HTTP %0:s (%1:s)")

class TThreadTestElemConfigClientsHttp;

// The test session asks its worker for the proxy and the credentials.
class TSessionClientsHttpTest : public TSessionClientsHttp
{
  KV_CLASSE(TSessionClientsHttpTest, TSessionClientsHttp)
  TSessionClientsHttpTest(const TypeInfoCreationSessionClientsHttp& AInfo, TThreadTestElemConfigClientsHttp* AThreadTest);
  bool DeterminerProxy(const std::string& ANomServeur, std::uint16_t APortTcp, bool AHttps, IAttente* AAttente,
                       std::string& AProxy) override;
  bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes, std::uint32_t APremierSchema,
                            TypeInfoAuthHttp& AInfoAuth) override;

private:
  TThreadTestElemConfigClientsHttp* FThreadTest;
};

class TThreadTestElemConfigClientsHttp : public TThreadTraitementConfigClientsHttp
{
  KV_CLASSE(TThreadTestElemConfigClientsHttp, TThreadTraitementConfigClientsHttp)
  TThreadTestElemConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig, const TypeConfigClientsHttp& AConfig,
                                   std::string AUrlTest);
  ~TThreadTestElemConfigClientsHttp() override;

  void Annuler();
  const TypeResultatTestConfigClientsHttp& Resultat() const { return FResultat; }
  const TypeTabDemandesAuthProxy& TabDemandesAuthProxy() const { return FTabDemandesAuthProxy; }

  // The session's hooks.
  bool DeterminerProxy(TSessionClientsHttp* ASession, const std::string& ANomServeur, std::uint16_t APortTcp,
                       bool AHttps, IAttente* AAttente, std::string& AProxy);
  bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes, std::uint32_t APremierSchema,
                            TypeInfoAuthHttp& AInfoAuth);

  // Trusted authorities of the test sessions (tests of the program itself).
  static void DefinirAutoritesDeConfiance(const std::string& AChemin);

protected:
  void Execute() override;

private:
  TypeConfigClientsHttp FConfig;
  std::string FUrlTest;
  TypeResultatTestConfigClientsHttp FResultat;
  TypeTabDemandesAuthProxy FTabDemandesAuthProxy;
  std::mutex FVerrouAnnulation;
  bool FAnnule = false;                           // guarded by FVerrouAnnulation
  TRequeteHttp* FRequete = nullptr;               // guarded by FVerrouAnnulation
  TRef<ITraitementConfigClientsHttp> FAutoProxy;  // guarded by FVerrouAnnulation
};

class ITraitementTestElemConfigClientsHttp : public virtual ITraitementConfigClientsHttp
{
public:
  KV_INTERFACE("{1458CBCE-F65D-49B6-9606-67FCF6EA3CA2}")
  virtual std::string UrlTest() = 0;
  virtual TypeResultatTestConfigClientsHttp Resultat() = 0;
  virtual TypeTabDemandesAuthProxy TabDemandesAuthProxy() = 0;
};

class TTraitementTestElemConfigClientsHttp : public TTraitementConfigClientsHttp,
                                             public virtual ITraitementTestElemConfigClientsHttp
{
  KV_CLASSE(TTraitementTestElemConfigClientsHttp, TTraitementConfigClientsHttp)
  KV_INTERFACES(ITraitementTestElemConfigClientsHttp, ITraitementConfigClientsHttp)
  TTraitementTestElemConfigClientsHttp(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                                       const TypeConfigClientsHttp& AConfig, const std::string& AUrlTest);
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override { FThread->Annuler(); }
  std::string UrlTest() override { return FUrlTest; }
  TypeResultatTestConfigClientsHttp Resultat() override { return FResultat; }
  TypeTabDemandesAuthProxy TabDemandesAuthProxy() override { return FTabDemandesAuthProxy; }

protected:
  ~TTraitementTestElemConfigClientsHttp() override;

private:
  std::unique_ptr<TThreadTestElemConfigClientsHttp> FThread;
  std::string FUrlTest;
  TypeResultatTestConfigClientsHttp FResultat;
  TypeTabDemandesAuthProxy FTabDemandesAuthProxy;
};

// The element tests of one configuration, one per test address; driven by its owner's passes.
class TTraitementsTestsElemConfigClientsHttp
{
public:
  TTraitementsTestsElemConfigClientsHttp(TThreadConfigClientsHttp* AThreadConfig, TypeConfigClientsHttp AConfig);
  virtual ~TTraitementsTestsElemConfigClientsHttp() = default;

  // Starts the tests of addresses not tested yet and collects the ended ones; true when all are finished.
  bool EffectuerTraitements(TypeConfigClientsHttp& AConfig, const TypeTabChaines& ATabUrlTest);
  TypeTabResultatsTestsConfigClientsHttp GetTabResultats() const;
  TypeTabDemandesAuthProxy GetTabDemandesAuthProxy() const;
  void Annuler();

protected:
  TThreadConfigClientsHttp* FThreadConfig;
  TypeConfigClientsHttp FConfig;
  std::vector<TRef<ITraitementTestElemConfigClientsHttp>> FTraitements;
  bool FAnnule = false;
};

class ITraitementTestConfigClientsHttp : public virtual ITraitementConfigClientsHttp
{
public:
  KV_INTERFACE("{5A8777BF-6B94-48BE-B57E-3D647C8B4DE6}")
  virtual TypeTabResultatsTestsConfigClientsHttp TabResultats() = 0;
  virtual TypeTabDemandesAuthProxy TabDemandesAuthProxy() = 0;
};

class TTraitementTestConfigClientsHttp : public TTraitementConfigClientsHttp, public virtual ITraitementTestConfigClientsHttp
{
  KV_CLASSE(TTraitementTestConfigClientsHttp, TTraitementConfigClientsHttp)
  KV_INTERFACES(ITraitementTestConfigClientsHttp, ITraitementConfigClientsHttp)
  TTraitementTestConfigClientsHttp(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig,
                                   const TypeConfigClientsHttp& AConfig);
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override;
  TypeTabResultatsTestsConfigClientsHttp TabResultats() override { return FTabResultats; }
  TypeTabDemandesAuthProxy TabDemandesAuthProxy() override { return FTabDemandesAuthProxy; }

private:
  // Traiter and Annuler both run under the configuration thread's lock.
  TTraitementsTestsElemConfigClientsHttp FTraitements;
  TypeTabResultatsTestsConfigClientsHttp FTabResultats;
  TypeTabDemandesAuthProxy FTabDemandesAuthProxy;
};

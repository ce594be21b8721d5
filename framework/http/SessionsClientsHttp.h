// The holder through which the program reaches the internet: it builds the
// User-Agent, owns the configuration thread (shared with the holders it hands out),
// keeps its own copy of the configuration, hands out up to three sessions that
// follow it, runs the tests and the search, and tells its subscribers of changes.
// It also answers the lower layers' blocking requests (IExecuteurRequetesHttp).
//
// Thread safety: getters and changes normally come from one thread; the request
// hooks come from the threads that run requests. The copy, the counter and the
// sessions are guarded by one lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/SystemeHote.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/http/ThreadConfigClientsHttp.h"

class TObjInvocateurMultipleInterface;
class TSessionsClientsHttp;

// The sessions handed out forward their four hooks to their holder.
class TSessionClientsHttpAvecGestionProxy : public TSessionClientsHttp
{
  KV_CLASSE(TSessionClientsHttpAvecGestionProxy, TSessionClientsHttp)
  TSessionClientsHttpAvecGestionProxy(const TypeInfoCreationSessionClientsHttp& AInfo, TSessionsClientsHttp* ASessions);
  void SurDebutRequete() override;
  void SurFinRequete() override;
  bool DeterminerProxy(const std::string& ANomServeur, std::uint16_t APortTcp, bool AHttps, IAttente* AAttente,
                       std::string& AProxy) override;
  bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes, std::uint32_t APremierSchema,
                            TypeInfoAuthHttp& AInfoAuth) override;

private:
  TSessionsClientsHttp* FSessions;  // the holder owns its sessions
};

// "%0:s%1:s/%2:s (%3:s; %4:s; Linux %5:s%6:s; %7:s; %8:s%9:s%10:s)"; ANomMachine empty: no machine name.
std::string ConstruireUserAgent(IInformationApplication* AInformation, const TypeInfoOS& AInfoOS,
                                const std::string& ANomMachine);

class TSessionsClientsHttp : public TInterfacedObject,
                             public virtual ISessionsClientsHttp,
                             public virtual IExecuteurRequetesHttp
{
  KV_CLASSE(TSessionsClientsHttp, TInterfacedObject)
  KV_INTERFACES(ISessionsClientsHttp, IConfigClientsHttp, IExecuteurRequetesHttp)
  // The file lives in the special folders' common folder ("Commun").
  TSessionsClientsHttp(IInformationApplication* AInformationApplication, IDossierSpecial* ADossierSpecial,
                       bool AAvecNomMachine);
  // A given folder (ending with "/") and User-Agent.
  TSessionsClientsHttp(const std::string& ADossier, const std::string& AUserAgent);

  static std::string DossierCommun(IDossierSpecial* ADossierSpecial);
  TThreadConfigClientsHttp* ThreadConfig() const { return FThread.get(); }

  // Obtains proxy credentials from a user; a program without one never asks (false).
  virtual bool DemanderInfoAuthProxy(const std::string& AProxy, TypeInfoAuthHttp& AInfoAuth);

  // IConfigClientsHttp
  bool UtiliserVersionsTLSDuSysteme() override;
  bool SansSupportTls1_3() override;
  bool AnciennesVersionsTLS() override;
  bool SetAnciennesVersionsTLS(bool AValeur) override;
  TypeGenreConfigProxyClientsHttp GenreConfigProxy() override;
  bool SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AValeur) override;
  std::string ProxyHttpSysteme() override;
  std::string ProxyHttpsSysteme() override;
  TypeTabChaines TabExceptionsProxiesSysteme() override;
  std::string ProxyHttpKovalin() override;
  bool SetProxyHttpKovalin(const std::string& AValeur) override;
  std::string ProxyHttpsKovalin() override;
  bool SetProxyHttpsKovalin(const std::string& AValeur) override;
  TypeTabChaines TabExceptionsProxiesKovalin() override;
  bool SetTabExceptionsProxiesKovalin(const TypeTabChaines& AValeur) override;
  std::string UrlConfigProxies() override;
  bool SetUrlConfigProxies(const std::string& AValeur) override;
  TypeTabChaines TabProxiesConnus() override;
  TypeTabChaines TabExceptionsProxiesConnues() override;
  TypeTabChaines TabUrlConfigProxiesConnues() override;
  TypeTabChaines TabUrlTestPlusBuiltIn() override;
  bool AjouterProxyConnu(const std::string& AProxy) override;
  bool RenommerProxyConnu(const std::string& AAvant, const std::string& AApres) override;
  bool ProxyConnuModifiable(const std::string& AProxy) override;
  bool SupprimerTabProxiesConnus(const TypeTabChaines& ATab) override;
  bool AjouterExceptionProxiesConnue(const std::string& AException) override;
  bool RenommerExceptionProxiesConnue(const std::string& AAvant, const std::string& AApres) override;
  bool ExceptionProxiesConnueModifiable(const std::string& AException) override;
  bool SupprimerTabExceptionsProxiesConnues(const TypeTabChaines& ATab) override;
  bool AjouterUrlConfigProxiesConnue(const std::string& AUrl) override;
  bool RenommerUrlConfigProxiesConnue(const std::string& AAvant, const std::string& AApres) override;
  bool SupprimerTabUrlConfigProxiesConnues(const TypeTabChaines& ATab) override;
  bool AjouterUrlTest(const std::string& AUrl) override;
  bool RenommerUrlTest(const std::string& AAvant, const std::string& AApres) override;
  bool UrlTestModifiable(const std::string& AUrl) override;
  bool SupprimerTabUrlTest(const TypeTabChaines& ATab) override;
  TypeTabChaines GetTabProxiesAvecInfoAuth() override;
  void SupprimerInfoAuthDeProxies(const TypeTabChaines& ATab) override;
  bool CopierConfigKovalinVersConfigSysteme() override;
  bool NotifierChangementConfigSystemeWin32() override;
  void TesterProxy(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AProxy,
                   IAttente* AAttente) override;
  void TesterUrlConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AUrlConfig,
                       IAttente* AAttente) override;
  void TesterConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, IAttente* AAttente) override;
  void RechercherAutresConfigs(TypeTabPropositionsModifConfigClientsHttp& APropositions, IAttente* AAttente) override;
  bool AppliquerPropositionModifConfig(const TypePropositionModifConfigClientsHttp& AProposition) override;
  void VerifierChangementConfig(bool AVerifierConfigSysteme) override;
  void Abonner(IAbonneChangementConfigClientsHttp* AAbonne) override;
  void Desabonner(IAbonneChangementConfigClientsHttp* AAbonne) override;
  // ISessionsClientsHttp
  TSessionClientsHttp* SessionSansAnciennesVersionsTLS() override { return Session(0); }
  TSessionClientsHttp* SessionAvecAnciennesVersionsTLS() override { return Session(1); }
  TSessionClientsHttp* SessionSelonConfig() override { return Session(2); }
  TRef<ISessionsClientsHttp> NouvelAccesPartage() override;
  // IExecuteurRequetesHttp
  TRef<IExecuteurRequetesHttp> PourAutreThread() override;
  void Executer(const TypeRequeteHttpSimple& ARequete, TypeReponseHttpSimple& AReponse) override;

  // The session hooks.
  void SurDebutRequete();
  void SurFinRequete();
  bool DeterminerProxy(TSessionClientsHttp* ASession, const std::string& ANomServeur, std::uint16_t APortTcp,
                       bool AHttps, IAttente* AAttente, std::string& AProxy);
  bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes, std::uint32_t APremierSchema,
                            TypeInfoAuthHttp& AInfoAuth);

  // Trusted authorities given to the sessions made from now on (tests of the program itself).
  void DefinirAutoritesDeConfiance(const std::string& AChemin);

  // A holder sharing AThread (NouvelAccesPartage).
  TSessionsClientsHttp(std::shared_ptr<TThreadConfigClientsHttp> AThread, std::string AAutorites);

protected:
  ~TSessionsClientsHttp() override;

private:
  TSessionClientsHttp* Session(int AGenre);
  template <class F>
  bool Changer(F&& AChangement);
  void PropagerChangement();  // under FVerrou
  template <class R, class F>
  R Lire(F&& ALecture);
  void Tester(TypeTabResultatsTestsConfigClientsHttp& AResultats, const TypeConfigClientsHttp& AConfig, IAttente* AAttente);
  TypeConfigClientsHttp ConfigDeTest();
  // Asks for the credentials of each demand in turn, up to the first refusal; true when one was stored.
  bool ObtenirDemandes(const TypeTabDemandesAuthProxy& ADemandes);

  std::shared_ptr<TThreadConfigClientsHttp> FThread;
  std::recursive_mutex FVerrou;
  TypeConfigClientsHttp FConfig;  // guarded by FVerrou
  std::int32_t FCompteurUtilisation = 0;  // guarded by FVerrou
  TRef<TObjInvocateurMultipleInterface> FInvocateur;
  std::unique_ptr<TSessionClientsHttpAvecGestionProxy> FSessions[3];  // guarded by FVerrou
  std::string FAutorites;  // guarded by FVerrou
};

// The program's access to the internet: up to three HTTP sessions that follow the
// HTTP clients configuration, and the operations that read and change that
// configuration, test it and search for configurations that work.
#pragma once

#include <string>
#include <vector>

#include "framework/application/Type_PropositionModifConfigClientsHttp.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/transport/Type_ProxyHttp.h"

class IAttente;
class TSessionClientsHttp;
using TypeTabChaines = std::vector<std::string>;

// Told after each change of the configuration copy of a holder.
class IAbonneChangementConfigClientsHttp : public virtual IInterface
{
public:
  KV_INTERFACE("{C740EB52-E3F2-4582-A9ED-19E341617AA7}")
  virtual void SurChangementConfig() = 0;
};
KV_SERVICE(IAbonneChangementConfigClientsHttp, IInterface, (SurChangementConfig))

// Getters read the holder's copy; changes go to the configuration thread and return
// true when the copy was replaced (a stale copy is refreshed and the change not applied).
class IConfigClientsHttp : public virtual IInterface
{
public:
  KV_INTERFACE("{7DC48AC8-F37E-4533-8D3D-9B9BC282A250}")
  virtual bool UtiliserVersionsTLSDuSysteme() = 0;
  virtual bool SansSupportTls1_3() = 0;
  virtual bool AnciennesVersionsTLS() = 0;
  virtual bool SetAnciennesVersionsTLS(bool AValeur) = 0;
  virtual TypeGenreConfigProxyClientsHttp GenreConfigProxy() = 0;
  virtual bool SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AValeur) = 0;
  virtual std::string ProxyHttpSysteme() = 0;
  virtual std::string ProxyHttpsSysteme() = 0;
  virtual TypeTabChaines TabExceptionsProxiesSysteme() = 0;
  virtual std::string ProxyHttpKovalin() = 0;
  virtual bool SetProxyHttpKovalin(const std::string& AValeur) = 0;
  virtual std::string ProxyHttpsKovalin() = 0;
  virtual bool SetProxyHttpsKovalin(const std::string& AValeur) = 0;
  virtual TypeTabChaines TabExceptionsProxiesKovalin() = 0;
  virtual bool SetTabExceptionsProxiesKovalin(const TypeTabChaines& AValeur) = 0;
  virtual std::string UrlConfigProxies() = 0;
  virtual bool SetUrlConfigProxies(const std::string& AValeur) = 0;
  virtual TypeTabChaines TabProxiesConnus() = 0;
  virtual TypeTabChaines TabExceptionsProxiesConnues() = 0;
  virtual TypeTabChaines TabUrlConfigProxiesConnues() = 0;
  virtual TypeTabChaines TabUrlTestPlusBuiltIn() = 0;
  virtual bool AjouterProxyConnu(const std::string& AProxy) = 0;
  virtual bool RenommerProxyConnu(const std::string& AAvant, const std::string& AApres) = 0;
  virtual bool ProxyConnuModifiable(const std::string& AProxy) = 0;
  virtual bool SupprimerTabProxiesConnus(const TypeTabChaines& ATab) = 0;
  virtual bool AjouterExceptionProxiesConnue(const std::string& AException) = 0;
  virtual bool RenommerExceptionProxiesConnue(const std::string& AAvant, const std::string& AApres) = 0;
  virtual bool ExceptionProxiesConnueModifiable(const std::string& AException) = 0;
  virtual bool SupprimerTabExceptionsProxiesConnues(const TypeTabChaines& ATab) = 0;
  virtual bool AjouterUrlConfigProxiesConnue(const std::string& AUrl) = 0;
  virtual bool RenommerUrlConfigProxiesConnue(const std::string& AAvant, const std::string& AApres) = 0;
  virtual bool SupprimerTabUrlConfigProxiesConnues(const TypeTabChaines& ATab) = 0;
  virtual bool AjouterUrlTest(const std::string& AUrl) = 0;
  virtual bool RenommerUrlTest(const std::string& AAvant, const std::string& AApres) = 0;
  virtual bool UrlTestModifiable(const std::string& AUrl) = 0;
  virtual bool SupprimerTabUrlTest(const TypeTabChaines& ATab) = 0;
  virtual TypeTabChaines GetTabProxiesAvecInfoAuth() = 0;
  virtual void SupprimerInfoAuthDeProxies(const TypeTabChaines& ATab) = 0;
  virtual bool CopierConfigKovalinVersConfigSysteme() = 0;
  virtual bool NotifierChangementConfigSystemeWin32() = 0;
  virtual void TesterProxy(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AProxy,
                           IAttente* AAttente) = 0;
  virtual void TesterUrlConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AUrlConfig,
                               IAttente* AAttente) = 0;
  virtual void TesterConfig(TypeTabResultatsTestsConfigClientsHttp& AResultats, IAttente* AAttente) = 0;
  virtual void RechercherAutresConfigs(TypeTabPropositionsModifConfigClientsHttp& APropositions, IAttente* AAttente) = 0;
  virtual bool AppliquerPropositionModifConfig(const TypePropositionModifConfigClientsHttp& AProposition) = 0;
  virtual void VerifierChangementConfig(bool AVerifierConfigSysteme) = 0;
  virtual void Abonner(IAbonneChangementConfigClientsHttp* AAbonne) = 0;
  virtual void Desabonner(IAbonneChangementConfigClientsHttp* AAbonne) = 0;
};

class ISessionsClientsHttp : public virtual IConfigClientsHttp
{
public:
  KV_INTERFACE("{F830481E-3747-4FB2-AA63-615146DAA1E2}")
  // Made on first request and kept; owned by the holder.
  virtual TSessionClientsHttp* SessionSansAnciennesVersionsTLS() = 0;
  virtual TSessionClientsHttp* SessionAvecAnciennesVersionsTLS() = 0;
  virtual TSessionClientsHttp* SessionSelonConfig() = 0;
  // A holder on the same configuration thread with its own copy and sessions.
  virtual TRef<ISessionsClientsHttp> NouvelAccesPartage() = 0;
};

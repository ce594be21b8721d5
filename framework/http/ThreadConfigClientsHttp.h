// The single owner of the live HTTP clients configuration of the process: a thread
// that reads "ConfigClientsHttp.xcfg" (created 0600), reads it again when another writer
// changes it (inotify on its folder; a damaged outside edit is journalled and left aside),
// follows the machine's default proxy (checked every 50 s), writes the file after each
// change and runs the background treatments. Callers keep copies and change the
// configuration through the operations below, which refresh their copy.
//
// Thread safety: every operation may be called from any thread; the live
// configuration, the treatment list and the file state are guarded by one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/KVThread.h"
#include "framework/http/Type_ConfigClientsHttp.h"

class IPersistanceParametresApplicatif;

KV_RESOURCESTRING(ThreadConfigClientsHttp_RS_SlashInterdit, "Un nom de serveur ne doit pas contenir le caractère \"/\"")

inline constexpr const char* NomFichierConfigClientsHttp = "ConfigClientsHttp.xcfg";

// Long work done for the configuration thread: called at each of its passes, under
// its lock, with the live configuration, until it reports that it is finished.
class ITraitementConfigClientsHttp : public virtual IInterface
{
public:
  KV_INTERFACE("{28E1B94F-5931-4E1F-8AE1-21CB2BA15FDC}")
  virtual void Traiter(TypeConfigClientsHttp& AConfig) = 0;
  virtual bool EstAcheve() = 0;
  // Cuts the work short (the thread stops): it then ends soon, failed. Any thread.
  virtual void Annuler() = 0;
};

// The thread's wake-up, shared with the workers so that a worker ending late never
// signals a thread that is gone.
class TSignalConfigClientsHttp
{
public:
  TSignalConfigClientsHttp();
  ~TSignalConfigClientsHttp();
  TSignalConfigClientsHttp(const TSignalConfigClientsHttp&) = delete;
  TSignalConfigClientsHttp& operator=(const TSignalConfigClientsHttp&) = delete;
  void Signaler();
  int Descripteur() const { return FFd; }
  void Vider();

private:
  int FFd;
};

class TThreadConfigClientsHttp : public TKVThread
{
  KV_CLASSE(TThreadConfigClientsHttp, TKVThread)
  // Created not started; ANomDossierFichierConfig ends with "/".
  TThreadConfigClientsHttp(const std::string& ANomDossierFichierConfig, const std::string& AUserAgent);
  ~TThreadConfigClientsHttp() override;

  void SignalerEvenement();
  const std::shared_ptr<TSignalConfigClientsHttp>& Signal() const { return FSignal; }
  void AjouterTraitement(ITraitementConfigClientsHttp* ATraitement);
  // The thread ends once every treatment in progress (cut short) has ended and the
  // last change is written.
  void DemanderArret();
  const std::string& NomDossier() const { return FNomDossierASurveiller; }

  bool VerifierChangementConfig(TypeConfigClientsHttp& AConfig, bool AVerifierConfigSysteme);

  bool SetAnciennesVersionsTLS(bool AAnciennesVersionsTLS, TypeConfigClientsHttp& AConfig);
  bool SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AGenre, TypeConfigClientsHttp& AConfig);
  bool SetProxyHttpKovalin(const std::string& AProxy, TypeConfigClientsHttp& AConfig);
  bool SetProxyHttpsKovalin(const std::string& AProxy, TypeConfigClientsHttp& AConfig);
  bool SetTabExceptionsProxiesKovalin(const TypeTabChaines& ATabExceptions, TypeConfigClientsHttp& AConfig);
  bool SetUrlConfigProxies(const std::string& AUrl, TypeConfigClientsHttp& AConfig);
  bool AjouterProxyConnu(const std::string& AProxy, TypeConfigClientsHttp& AConfig);
  bool RenommerProxyConnu(const std::string& AAvant, const std::string& AApres, TypeConfigClientsHttp& AConfig);
  bool SupprimerTabProxiesConnus(const TypeTabChaines& ATabProxies, TypeConfigClientsHttp& AConfig);
  bool AjouterExceptionProxiesConnue(const std::string& AException, TypeConfigClientsHttp& AConfig);
  bool RenommerExceptionProxiesConnue(const std::string& AAvant, const std::string& AApres, TypeConfigClientsHttp& AConfig);
  bool SupprimerTabExceptionsProxiesConnues(const TypeTabChaines& ATabExceptions, TypeConfigClientsHttp& AConfig);
  bool AjouterUrlConfigProxiesConnue(const std::string& AUrl, TypeConfigClientsHttp& AConfig);
  bool RenommerUrlConfigProxiesConnue(const std::string& AAvant, const std::string& AApres, TypeConfigClientsHttp& AConfig);
  bool SupprimerTabUrlConfigProxiesConnues(const TypeTabChaines& ATabUrl, TypeConfigClientsHttp& AConfig);
  bool AjouterUrlTest(const std::string& AUrl, TypeConfigClientsHttp& AConfig);
  bool RenommerUrlTest(const std::string& AAvant, const std::string& AApres, TypeConfigClientsHttp& AConfig);
  bool SupprimerTabUrlTest(const TypeTabChaines& ATabUrl, TypeConfigClientsHttp& AConfig);
  bool CopierConfigKovalinVersConfigSysteme(TypeConfigClientsHttp& AConfig);
  bool AppliquerPropositionModifConfig(const TypePropositionModifConfigClientsHttp& AProposition,
                                       TypeConfigClientsHttp& AConfig);
  bool NotifierChangementConfigSystemeWin32(TypeConfigClientsHttp& AConfig);

  bool TryGetInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemas, std::uint32_t APremierSchema,
                           std::uint32_t& ASchemaRetenu, TypeInfoAuthHttp& AInfoAuth);
  void SetInfoAuthProxy(const std::string& AProxy, const TypeInfoAuthHttp& AInfoAuth);
  TypeTabChaines GetTabProxiesAvecInfoAuth();
  void SupprimerInfoAuthDeProxies(const TypeTabChaines& ATabProxies);

  // Called by the settings file when another writer changed it.
  void Recharger();

  // Tests: the clock (milliseconds) and the two periods (the wait, by default until the next
  // system check; the system check, 50 s). Before Start.
  void DefinirHorloge(std::function<std::int64_t()> AHorloge) { FHorloge = std::move(AHorloge); }
  void DefinirPeriodes(std::int64_t AAttente, std::int64_t AVerificationSysteme)
  {
    FDelaiAttente = AAttente;
    FPeriodeVerificationSysteme = AVerificationSysteme;
  }

protected:
  void Execute() override;

private:
  // Rule R: AConfig becomes a copy of the live one when their revisions differ.
  bool Synchroniser(TypeConfigClientsHttp& AConfig);
  template <class F>
  bool Modifier(TypeConfigClientsHttp& AConfig, F&& AChangement);
  void VerifierConfigSysteme();  // step S, under the lock
  void Nettoyer();               // step C, under the lock
  void Boucler(int AInotify);

  std::recursive_mutex FVerrou;
  TypeConfigClientsHttp FConfig;
  std::shared_ptr<TSignalConfigClientsHttp> FSignal;
  std::string FNomDossierASurveiller;
  std::int32_t FRevisionDerniereEcriture = 0;
  std::vector<TRef<ITraitementConfigClientsHttp>> FTraitementsEnCours;
  TypeInfoProxyHttp FInfoProxyParDefautSysteme;
  bool FInfoProxyLue = false;
  std::atomic<bool> FArretDemande{false};
  TRef<IPersistanceParametresApplicatif> FDocument;  // on the thread only
  std::function<std::int64_t()> FHorloge;
  std::int64_t FDelaiAttente = 0;  // 0: until the next system check
  std::int64_t FPeriodeVerificationSysteme = 50000;
};

/*
 * Keeps the HTTP clients' configuration in memory, on disk and in step with the machine's default
 * proxy. Callers hold copies and change the shared FConfig through setters that run under FVerrou,
 * compare revisions and signal the thread. The thread loads the file first, then loops on that
 * signal, on changes in the folder and on a periodic check of the default proxy. On a signal it
 * gives the pending requests a pass and writes the file if the revision has moved since the last
 * write. A change made outside is read back through the document's callback into Recharger.
 */
#include "framework/http/ThreadConfigClientsHttp.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/SystemeHote.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TThreadConfigClientsHttp)

namespace
{
// Builds the exception from the last system error, so it must be called straight after the failed
// call, before anything else can change errno.
[[noreturn]] void LeverErreurSysteme(const char* AFonction)
{
  throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, AFonction);
}

// Reloads the configuration when another writer changed its file.
class TTraitementModifExterneConfigClientsHttp : public TObjetInterfacable,
                                                 public virtual ITraitementModifExternePersistanceApplicatif
{
  KV_CLASSE(TTraitementModifExterneConfigClientsHttp, TObjetInterfacable)
  KV_INTERFACES(ITraitementModifExternePersistanceApplicatif)
  explicit TTraitementModifExterneConfigClientsHttp(TThreadConfigClientsHttp* AThread)
      : TObjetInterfacable(true), FThread(AThread)
  {
  }
  // Recharger takes FVerrou itself, so Execute triggers this callback through VerifierModifExterne
  // outside its own locked sections.
  void SurModificationExterne(IPersistanceParametresApplicatif*, bool) override { FThread->Recharger(); }

private:
  TThreadConfigClientsHttp* FThread;  // the thread owns the document that owns us
};

bool ContientBarre(const std::string& ANom) { return ANom.find('/') != std::string::npos; }

// The file holds proxy credentials: it is created owner-only before the settings
// layer ever writes it (its atomic writes keep the mode they find).
void PreparerFichier(const std::string& AFichier)
{
  // O_EXCL makes the open fail when the file exists, so its settings are not overwritten; only the
  // mode is then set again. Giving 0600 at creation leaves no moment when others could open the
  // new file.
  const int fd = ::open(AFichier.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
  {
    // The length written is sizeof less one, to leave out the string's terminating zero.
    static const char vide[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"1\"/>\r\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, vide, sizeof vide - 1);
    ::close(fd);
  }
  ::chmod(AFichier.c_str(), 0600);
}
}  // namespace

KV_CLASSE_IMPL(TTraitementModifExterneConfigClientsHttp)

// ---------------------------------------------------------------------------
// TSignalConfigClientsHttp: an auto-reset event on an eventfd, so that the thread
// waits on it and on inotify at once.

TSignalConfigClientsHttp::TSignalConfigClientsHttp() : FFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
  if (FFd < 0) LeverErreurSysteme("CreateEvent");
}

TSignalConfigClientsHttp::~TSignalConfigClientsHttp() { close(FFd); }

void TSignalConfigClientsHttp::Signaler()
{
  const std::uint64_t un = 1;
  // Adds 1 to the eventfd counter, so signals merge: three calls before a wake-up leave 3, and a
  // single read clears them all. EAGAIN means the counter is full, hence a signal is already
  // pending and nothing is lost.
  if (write(FFd, &un, sizeof un) < 0 && errno != EAGAIN) LeverErreurSysteme("SetEvent");
}

void TSignalConfigClientsHttp::Vider()
{
  std::uint64_t v;
  // The descriptor is non-blocking, so with no signal pending the read fails at once instead of
  // waiting; either way the counter ends at zero.
  [[maybe_unused]] const ssize_t n = read(FFd, &v, sizeof v);
}

// ---------------------------------------------------------------------------
// TThreadConfigClientsHttp

TThreadConfigClientsHttp::TThreadConfigClientsHttp(const std::string& ANomDossierFichierConfig,
                                                   const std::string& AUserAgent)
    : TKVThread(nullptr, true),
      FSignal(std::make_shared<TSignalConfigClientsHttp>()),
      FNomDossierASurveiller(ANomDossierFichierConfig),
      FHorloge(&TickCountActuel)
{
  // File names are appended directly to the folder later: "/var/conf" becomes "/var/conf/", while
  // an empty name stays empty.
  if (!FNomDossierASurveiller.empty() && FNomDossierASurveiller.back() != '/') FNomDossierASurveiller += '/';
  if (!RestrictionsApiWindows.Definies) CalculerRestrictionsApiWindows();
  // These starting values are set before the thread reads the file in Execute.
  FConfig.SetUserAgent(AUserAgent);
  FConfig.SetUtiliserVersionsTLSDuSysteme(RestrictionsApiWindows.UtiliserVersionsTLSDuSysteme);
  FConfig.SetSansSupportTls1_3(RestrictionsApiWindows.WinhttpSansSupportTls1_3);
  FConfig.SetTabExceptionsProxiesConnues({"127.0.0.1", "localhost", "<local>"});
  FConfig.SetTabUrlTest({"https://www.wikipedia.org/", "https://www.debian.org/"});
}

// Joins before the members that Execute uses are destroyed.
TThreadConfigClientsHttp::~TThreadConfigClientsHttp() { Joindre(); }

void TThreadConfigClientsHttp::SignalerEvenement() { FSignal->Signaler(); }

void TThreadConfigClientsHttp::AjouterTraitement(ITraitementConfigClientsHttp* ATraitement)
{
  {
    std::lock_guard v(FVerrou);
    FTraitementsEnCours.emplace_back(ATraitement);
    // The flag is tested under the lock that DemanderArret takes after setting it. A request added
    // before that loop is cancelled by the loop, one added after it is cancelled here; one that
    // arrives in between may get Annuler twice.
    if (FArretDemande.load()) ATraitement->Annuler();
  }
  SignalerEvenement();
}

// Asks for the end without waiting for it. The thread leaves its loop only once the cancelled
// requests have completed and left the list, and the signal is needed to wake it from poll.
void TThreadConfigClientsHttp::DemanderArret()
{
  FArretDemande.store(true);
  {
    std::lock_guard v(FVerrou);
    for (auto& t : FTraitementsEnCours) t->Annuler();
  }
  SignalerEvenement();
}

// The caller must hold FVerrou. True means AConfig has been replaced by a duplicate of the current
// configuration; equal revisions leave it untouched.
bool TThreadConfigClientsHttp::Synchroniser(TypeConfigClientsHttp& AConfig)
{
  if (AConfig.Revision() == FConfig.Revision()) return false;
  AConfig = FConfig.Dupliquer();
  return true;
}

// The setters' common path. If the caller holds revision 7 while FConfig is at 8, the change is
// dropped and the caller gets revision 8. If both are at 7 and the change moves FConfig to 8, the
// caller gets that copy, also with true. The result therefore says that AConfig was refreshed, not
// that the change was applied.
template <class F>
bool TThreadConfigClientsHttp::Modifier(TypeConfigClientsHttp& AConfig, F&& AChangement)
{
  std::lock_guard v(FVerrou);
  // A stale copy: the caller sees the current configuration and tries again.
  if (Synchroniser(AConfig)) return true;
  AChangement(FConfig);
  const bool r = Synchroniser(AConfig);
  // Sent even if the change had no effect; the thread compares revisions before it writes
  // anything.
  SignalerEvenement();
  return r;
}

// With AVerifierConfigSysteme the default proxy is read again first, so a change there reaches the
// caller in this same call.
bool TThreadConfigClientsHttp::VerifierChangementConfig(TypeConfigClientsHttp& AConfig, bool AVerifierConfigSysteme)
{
  std::lock_guard v(FVerrou);
  if (AVerifierConfigSysteme) VerifierConfigSysteme();
  return Synchroniser(AConfig);
}

bool TThreadConfigClientsHttp::SetAnciennesVersionsTLS(bool AValeur, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetAnciennesVersionsTLS(AValeur); });
}

bool TThreadConfigClientsHttp::SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AGenre, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetGenreConfigProxy(AGenre); });
}

bool TThreadConfigClientsHttp::SetProxyHttpKovalin(const std::string& AProxy, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetProxyHttpKovalin(AProxy); });
}

bool TThreadConfigClientsHttp::SetProxyHttpsKovalin(const std::string& AProxy, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetProxyHttpsKovalin(AProxy); });
}

bool TThreadConfigClientsHttp::SetTabExceptionsProxiesKovalin(const TypeTabChaines& ATab, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetTabExceptionsProxiesKovalin(ATab); });
}

bool TThreadConfigClientsHttp::SetUrlConfigProxies(const std::string& AUrl, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.SetUrlConfigProxies(AUrl); });
}

bool TThreadConfigClientsHttp::AjouterProxyConnu(const std::string& AProxy, TypeConfigClientsHttp& AConfig)
{
  // Tested before Modifier, so a refused name throws with the configuration untouched and no
  // signal sent.
  if (ContientBarre(AProxy)) throw Exception(ThreadConfigClientsHttp_RS_SlashInterdit);
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.AjouterProxyConnu(AProxy); });
}

bool TThreadConfigClientsHttp::RenommerProxyConnu(const std::string& AAvant, const std::string& AApres,
                                                  TypeConfigClientsHttp& AConfig)
{
  if (ContientBarre(AApres)) throw Exception(ThreadConfigClientsHttp_RS_SlashInterdit);
  // Removal and addition share one locked change, so no other thread sees the list with neither
  // name. Only the new name is tested for a slash, which lets an old name containing one be
  // renamed.
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    C.SupprimerProxyConnu(AAvant);
    C.AjouterProxyConnu(AApres);
  });
}

bool TThreadConfigClientsHttp::SupprimerTabProxiesConnus(const TypeTabChaines& ATab, TypeConfigClientsHttp& AConfig)
{
  // The whole list goes through one Modifier call: a stale copy rejects all the removals, never
  // just some of them.
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    for (const auto& p : ATab) C.SupprimerProxyConnu(p);
  });
}

bool TThreadConfigClientsHttp::AjouterExceptionProxiesConnue(const std::string& AException, TypeConfigClientsHttp& AConfig)
{
  if (ContientBarre(AException)) throw Exception(ThreadConfigClientsHttp_RS_SlashInterdit);
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.AjouterExceptionProxiesConnue(AException); });
}

bool TThreadConfigClientsHttp::RenommerExceptionProxiesConnue(const std::string& AAvant, const std::string& AApres,
                                                              TypeConfigClientsHttp& AConfig)
{
  if (ContientBarre(AApres)) throw Exception(ThreadConfigClientsHttp_RS_SlashInterdit);
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    C.SupprimerExceptionProxiesConnue(AAvant);
    C.AjouterExceptionProxiesConnue(AApres);
  });
}

bool TThreadConfigClientsHttp::SupprimerTabExceptionsProxiesConnues(const TypeTabChaines& ATab,
                                                                    TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    for (const auto& e : ATab) C.SupprimerExceptionProxiesConnue(e);
  });
}

bool TThreadConfigClientsHttp::AjouterUrlConfigProxiesConnue(const std::string& AUrl, TypeConfigClientsHttp& AConfig)
{
  // No slash test here, unlike for proxies and exceptions, since a URL contains slashes.
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.AjouterUrlConfigProxiesConnue(AUrl); });
}

bool TThreadConfigClientsHttp::RenommerUrlConfigProxiesConnue(const std::string& AAvant, const std::string& AApres,
                                                              TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    C.SupprimerUrlConfigProxiesConnue(AAvant);
    C.AjouterUrlConfigProxiesConnue(AApres);
  });
}

bool TThreadConfigClientsHttp::SupprimerTabUrlConfigProxiesConnues(const TypeTabChaines& ATab,
                                                                   TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    for (const auto& u : ATab) C.SupprimerUrlConfigProxiesConnue(u);
  });
}

bool TThreadConfigClientsHttp::AjouterUrlTest(const std::string& AUrl, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.AjouterUrlTest(AUrl); });
}

bool TThreadConfigClientsHttp::RenommerUrlTest(const std::string& AAvant, const std::string& AApres,
                                               TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    C.SupprimerUrlTest(AAvant);
    C.AjouterUrlTest(AApres);
  });
}

bool TThreadConfigClientsHttp::SupprimerTabUrlTest(const TypeTabChaines& ATab, TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    for (const auto& u : ATab) C.SupprimerUrlTest(u);
  });
}

bool TThreadConfigClientsHttp::CopierConfigKovalinVersConfigSysteme(TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) {
    // The order matters: the machine's proxy is written, then read back into FConfig, and only
    // then does the kind switch to the system one. If the write throws, the kind stays as it was.
    EcrireConfigProxyParDefautMachine(FNomDossierASurveiller, C.ConstruireInfoProxyDeGenre(gcpConfigKovalin));
    VerifierConfigSysteme();
    C.SetGenreConfigProxy(gcpConfigSysteme);
  });
}

bool TThreadConfigClientsHttp::AppliquerPropositionModifConfig(const TypePropositionModifConfigClientsHttp& AProposition,
                                                               TypeConfigClientsHttp& AConfig)
{
  return Modifier(AConfig, [&](TypeConfigClientsHttp& C) { C.AppliquerPropositionModif(AProposition); });
}

bool TThreadConfigClientsHttp::NotifierChangementConfigSystemeWin32(TypeConfigClientsHttp& AConfig)
{
  std::lock_guard v(FVerrou);
  // Raises the revision without changing a setting, so that every holder of a copy is refreshed at
  // its next comparison. There is no stale-copy test, as the caller's copy carries no change to
  // apply.
  FConfig.IncRevision();
  const bool r = Synchroniser(AConfig);
  SignalerEvenement();
  return r;
}

bool TThreadConfigClientsHttp::TryGetInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemas,
                                                   std::uint32_t APremierSchema, std::uint32_t& ASchemaRetenu,
                                                   TypeInfoAuthHttp& AInfoAuth)
{
  std::lock_guard v(FVerrou);
  // The lookup may itself modify the configuration; comparing revisions detects this and wakes the
  // thread to save it only then.
  const std::int32_t avant = FConfig.Revision();
  const bool r = FConfig.TryGetInfoAuthProxy(AProxy, ASchemas, APremierSchema, ASchemaRetenu, AInfoAuth);
  if (FConfig.Revision() != avant) SignalerEvenement();
  return r;
}

void TThreadConfigClientsHttp::SetInfoAuthProxy(const std::string& AProxy, const TypeInfoAuthHttp& AInfoAuth)
{
  std::lock_guard v(FVerrou);
  // Stores its own duplicate, independent of the caller's credentials.
  FConfig.SetInfoAuthProxy(AProxy, AInfoAuth.Dupliquer());
  SignalerEvenement();
}

TypeTabChaines TThreadConfigClientsHttp::GetTabProxiesAvecInfoAuth()
{
  std::lock_guard v(FVerrou);
  return FConfig.GetTabProxiesAvecInfoAuth();
}

void TThreadConfigClientsHttp::SupprimerInfoAuthDeProxies(const TypeTabChaines& ATabProxies)
{
  std::lock_guard v(FVerrou);
  bool change = false;
  // The removal stands to the left of || so that it runs for each proxy; the other way round, the
  // first success would skip the rest.
  for (const auto& p : ATabProxies) change = FConfig.SupprimerInfoAuthDeProxy(p) || change;
  if (change) SignalerEvenement();
}

// The caller must hold FVerrou. If the read throws, nothing has been changed yet and the previous
// values stay.
void TThreadConfigClientsHttp::VerifierConfigSysteme()
{
  const TypeInfoProxyHttp info = LireConfigProxyParDefautMachine(FNomDossierASurveiller);
  // FInfoProxyLue makes the first read count even when it equals the initial
  // FInfoProxyParDefautSysteme.
  if (FInfoProxyLue && info == FInfoProxyParDefautSysteme) return;
  FInfoProxyParDefautSysteme = info;
  FInfoProxyLue = true;
  FConfig.AffecterInfoProxySysteme(info);
  SignalerEvenement();
}

void TThreadConfigClientsHttp::Nettoyer()
{
  const std::int32_t avant = FConfig.Revision();
  // Loops over a copy because each removal alters the list itself. An entry such as "proxy/a"
  // goes, "proxy:8080" stays.
  for (const auto& p : TypeTabChaines(FConfig.TabProxiesConnus()))
    if (ContientBarre(p)) FConfig.SupprimerProxyConnu(p);
  for (const auto& e : TypeTabChaines(FConfig.TabExceptionsProxiesConnues()))
    if (ContientBarre(e)) FConfig.SupprimerExceptionProxiesConnue(e);
  if (FConfig.Revision() != avant) SignalerEvenement();
}

void TThreadConfigClientsHttp::Recharger()
{
  // The file is read before the lock is taken, so setters do not wait for the disk.
  FDocument->LireFichier();
  {
    std::lock_guard v(FVerrou);
    // Read into a copy: a damaged edit leaves the configuration in force.
    TypeConfigClientsHttp lue = FConfig;
    try
    {
      // Whatever LireXml leaves alone keeps the value copied from the configuration in force.
      lue.LireXml(FDocument->GetNodeRoot());
    }
    catch (const std::exception&)
    {
      SignalerExceptionCouranteJournalSysteme("Relecture de " + FNomDossierASurveiller + NomFichierConfigClientsHttp);
      return;
    }
    FConfig = std::move(lue);
    VerifierConfigSysteme();
    // Recorded after the system check but before Nettoyer: what was just read is not written back,
    // whereas a removal by Nettoyer moves the revision, say from 12 to 13, and makes the loop save
    // the file.
    FRevisionDerniereEcriture = FConfig.Revision();
    Nettoyer();
  }
  ReveillerThreadPrincipal(this);
}

void TThreadConfigClientsHttp::Execute()
{
  int inotify = -1;
  struct TFin
  {
    TThreadConfigClientsHttp& T;
    int& Inotify;
    ~TFin()
    {
      // The descriptor is held by reference because it is opened later; this runs on a normal end
      // as on an exception. The document is released before the thread's finalisation.
      if (Inotify >= 0) close(Inotify);
      T.FDocument = nullptr;
      TClasseFinalisable::FinaliserTout(cfFinalisationThread);
    }
  } fin{*this, inotify};

  Fichiers::CreerDossiers(FNomDossierASurveiller);
  const std::string fichier = FNomDossierASurveiller + NomFichierConfigClientsHttp;
  // Must come before CreateFichier, so that the document finds a file that already has the
  // restricted mode.
  PreparerFichier(fichier);
  TRef<TPersistanceParametresApplicatif> document = TPersistanceParametresApplicatif::CreateFichier(fichier, nullptr, "1");
  document->SetTraitementModifExterne(
      TRef<ITraitementModifExternePersistanceApplicatif>(NouveauRef<TTraitementModifExterneConfigClientsHttp>(this)).get());
  FDocument = TRef<IPersistanceParametresApplicatif>(document.get());
  std::int64_t prochaineVerification;
  {
    std::lock_guard v(FVerrou);
    FConfig.LireXml(FDocument->GetNodeRoot());
    VerifierConfigSysteme();
    prochaineVerification = FHorloge() + FPeriodeVerificationSysteme;
    FRevisionDerniereEcriture = FConfig.Revision();
    Nettoyer();
  }
  // Sent only after the file and the default proxy are loaded, so whoever waits for it finds a
  // complete configuration.
  SignalerFinInitialisation();

  // Non-blocking, because the loop below reads until nothing is left and would otherwise hang on
  // its last read.
  inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0 ||
      inotify_add_watch(inotify, FNomDossierASurveiller.c_str(),
                        IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
    LeverErreurSysteme("FindFirstChangeNotification");
  // Catches a change made between the first read of the file and the start of the watch, for which
  // no event would come.
  document->VerifierModifExterne();

  for (;;)
  {
    pollfd p[2] = {{FSignal->Descripteur(), POLLIN, 0}, {inotify, POLLIN, 0}};
    // A time-out does nothing before the system check is due: the wait lasts until then (at
    // rest the thread wakes once a check, not every 10 s), unless a test set its own.
    const std::int64_t delai =
        FDelaiAttente > 0 ? FDelaiAttente
                          : std::clamp<std::int64_t>(prochaineVerification - FHorloge(), 1, FPeriodeVerificationSysteme);
    const int n = poll(p, 2, static_cast<int>(delai));
    if (n < 0)
    {
      // Interrupted by a system signal: the next turn computes the remaining wait afresh.
      if (errno == EINTR) continue;
      LeverErreurSysteme("WaitForMultipleObjects");
    }
    // The signal goes first. A folder event arriving with it stays unread, so the next poll
    // returns at once for it.
    if (n > 0 && (p[0].revents & POLLIN))
    {
      // Emptied before the work: a signal sent while requests are processed stays pending and
      // causes another turn. Emptied afterwards, it would be lost.
      FSignal->Vider();
      bool ecrire = false, arret = false;
      {
        std::lock_guard v(FVerrou);
        // The copy holds references, so a request removed from the list stays alive until its turn
        // is over, and the erase does not disturb this loop.
        const auto instantane = FTraitementsEnCours;
        for (const auto& t : instantane)
        {
          // Runs under FVerrou on the shared configuration itself, so a request that blocked here
          // would hold up every setter.
          t->Traiter(FConfig);
          if (t->EstAcheve())
            std::erase_if(FTraitementsEnCours, [&](const auto& x) { return x.get() == t.get(); });
        }
        if (FRevisionDerniereEcriture != FConfig.Revision())
        {
          // Only the document's nodes are filled under the lock; the slower file write follows
          // once it is released.
          FConfig.EcrireXml(FDocument->GetNodeRoot());
          FRevisionDerniereEcriture = FConfig.Revision();
          ecrire = true;
        }
        // The list must be empty too, so cancelled requests still get their closing pass. The exit
        // comes after the write below, which saves the last changes.
        arret = FArretDemande.load() && FTraitementsEnCours.empty();
      }
      if (ecrire)
      {
        // Whatever mode an outside editor left, the credentials stay owner-only.
        ::chmod((FNomDossierASurveiller + NomFichierConfigClientsHttp).c_str(), 0600);
        FDocument->EcrireFichier();
        ReveillerThreadPrincipal(this);
      }
      if (arret) break;
    }
    else if (n > 0 && (p[1].revents & POLLIN))
    {
      char tampon[4096];
      // The events' content is discarded: they only tell that something in the folder changed, and
      // the document is then asked to check its file.
      while (read(inotify, tampon, sizeof tampon) > 0)
      {
      }
      // Running out of events is the expected end of the loop; another error is raised.
      if (errno != EAGAIN && errno != EWOULDBLOCK) LeverErreurSysteme("FindNextChangeNotification");
      document->VerifierModifExterne();
    }
    // The clock is tested as well as the time-out, because a thread kept busy by signals might
    // never time out. The inner test covers the reverse case, a short FDelaiAttente that expires
    // before the check is due.
    if (n == 0 || FHorloge() >= prochaineVerification)
    {
      std::lock_guard v(FVerrou);
      if (FHorloge() >= prochaineVerification)
      {
        // Set before the attempt, so a failing check is tried again after a full period and not on
        // every turn.
        prochaineVerification = FHorloge() + FPeriodeVerificationSysteme;
        try
        {
          VerifierConfigSysteme();
        }
        catch (const Exception&)
        {
          // A damaged default-proxy file: the last one read stays; said once per check.
          SignalerExceptionCouranteJournalSysteme("Configuration du proxy par défaut");
        }
      }
    }
  }
}

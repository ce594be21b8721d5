/*
 * Serves consoles' file requests (list, test, read, write, create, rename) inside one root folder,
 * and relays those meant for another server. Servir routes a request, whose paths are read as text
 * by TRacineSystemeFichiers; it then answers at once or leaves the work to Lancer. Lancer starts a
 * worker thread that fills a TServiceSystemeFichiers, which answers once the thread is over.
 * FTraitementsEnCours goes up in Lancer and down at the end of a treatment, and so bounds the
 * threads running together. Answers leave through the notifier, which can aim them at the caller
 * alone.
 */
#include "relay/remoteadmin/SystemeFichierADistance.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/Guid.h"
#include "framework/core/KVThread.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_SERVICE_IMPL(IServiceNotifSystemeFichierADistance)

KV_CLASSE_IMPL(TNotifieurSystemeFichiers)
KV_CLASSE_IMPL(TImplSystemeFichierADistance)
KV_CLASSE_IMPL(TImplSystemeFichierADistancePourSI)
KV_CLASSE_IMPL(TServiceSystemeFichiersADistanceAsync)

namespace fs = std::filesystem;
using DossierConfine::TDescripteur;
using TypeChemin = TRacineSystemeFichiers::TypeChemin;

namespace
{
constexpr const char* NOEUD_PARAMETRES = "SYSTEMEFICHIERSADISTANCE";
constexpr const char* NOEUD_PARTAGES = "PARTAGESRESEAUX";

// The kind of a long request. It decides which result field the worker fills and which answer
// TraiterFinThread sends, so a new kind needs a case there as well.
enum : std::uint8_t
{
  tsfAccessibilite = 0,
  tsfDroitEcriture = 1,
  tsfRepertoiresFils = 2,
  tsfRepertoiresEtFichiers = 3,
  tsfLecture = 4,
  tsfEcriture = 5,
};

TDateTime DateModification(const struct stat& AEtat)
{
  // Seconds and nanoseconds are joined as whole milliseconds, the rest being cut off: 12 s and
  // 345678901 ns give 12345 ms. The seconds are widened to 64 bits before the multiplication so
  // that it cannot overflow a 32-bit time.
  const std::int64_t ms = static_cast<std::int64_t>(AEtat.st_mtim.tv_sec) * 1000 + AEtat.st_mtim.tv_nsec / 1000000;
  return MillisecondesUtcVersDateTime(ms, false);
}

// The entries of an open folder that a listing keeps, with their state: links stand for
// the reparse points and other special files for the system entries; the entry is looked
// at in the folder's descriptor, never followed.
void ParcourirDossier(TDescripteur ADossier, bool AFichiersCaches,
                      const std::function<void(const std::string& ANom, const struct stat& AEtat)>& AEntree)
{
  // On success the stream owns the descriptor and closedir will close it, hence Liberer just
  // after: without it the descriptor would be closed twice. On failure ADossier still owns it and
  // closes it as the exception leaves.
  DIR* d = ::fdopendir(ADossier.Fd());
  if (!d) throw Exception(MessageErreurSysteme(errno));
  ADossier.Liberer();
  const std::unique_ptr<DIR, int (*)(DIR*)> garde(d, ::closedir);
  while (const dirent* e = ::readdir(d))
  {
    const std::string nom = e->d_name;
    if (nom == "." || nom == "..") continue;
    // A hidden entry is one whose name starts with a dot; "." and ".." are already gone, even when
    // hidden entries are wanted.
    if (!AFichiersCaches && nom[0] == '.') continue;
    struct stat st{};
    // An entry that vanished between readdir and this look, or that cannot be examined, is left
    // out and the listing goes on.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    AEntree(nom, st);
  }
}

// Creates a file named after a new GUID in the folder and deletes it.
bool DroitReelDEcrireDansRepertoire(int ADossier)
{
  // A real creation takes into account what permission bits alone do not show, such as access
  // lists or a file system mounted read-only. The new GUID and O_EXCL keep the test from opening,
  // and then deleting, a file that was already there.
  const std::string essai = TKVFactoryGUID::NouveauGUID().ToString();
  const int fd = ::openat(ADossier, essai.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlinkat(ADossier, essai.c_str(), 0);
  return true;
}

std::string Joint(const std::string& ADossier, const std::string& ANom)
{
  // The root is the one folder whose path already ends with "/": "/" and "etc" give "/etc", not
  // "//etc".
  return ADossier == "/" ? "/" + ANom : ADossier + "/" + ANom;
}

std::string NomUtilisateurEffectif()
{
  // The effective user is the one whose rights the file operations use. A user without an entry in
  // the password database is shown by its number.
  if (const passwd* p = ::getpwuid(::geteuid())) return p->pw_name;
  return std::to_string(::geteuid());
}

// The domain part of the host's canonical name.
std::string DomaineDns()
{
  addrinfo indices{};
  indices.ai_flags = AI_CANONNAME;
  addrinfo* r = nullptr;
  std::string domaine;
  if (::getaddrinfo(NomMachine().c_str(), nullptr, &indices, &r) == 0 && r)
  {
    if (r->ai_canonname)
    {
      const std::string complet = r->ai_canonname;
      // What follows the first dot: "pc1.lan.test" gives "lan.test". A name without a dot, or a
      // failed lookup, gives an empty domain.
      const auto point = complet.find('.');
      if (point != std::string::npos) domaine = complet.substr(point + 1);
    }
    ::freeaddrinfo(r);
  }
  return domaine;
}
}  // namespace

// ---------------------------------------------------------------------------

TypeParametresSystemeFichiers TypeParametresSystemeFichiers::Lire(IPersistanceParametresApplicatif* APersistance,
                                                                  const std::string& ARacineParDefaut)
{
  // The defaults stand when there is no settings store, no root element or no node, so the caller
  // gets a usable set of parameters in those cases too.
  TypeParametresSystemeFichiers p;
  p.Racine = ARacineParDefaut;
  if (!APersistance) return p;
  const IDOMElement racine = APersistance->GetNodeRoot();
  const IDOMNode noeud = racine ? SelectionnerNoeud(racine, NOEUD_PARAMETRES) : IDOMNode();
  if (!noeud) return p;
  p.Racine = TXMLUtils::ValeurTexte(noeud, "RACINE", ARacineParDefaut);
  const std::string taille = TXMLUtils::ValeurTexte(noeud, "TAILLEMAXIMALE", "");
  if (!taille.empty())
  {
    try
    {
      // A negative size becomes 0, and 0 lets nothing but empty files through. stoll stops at the
      // first character that is not a digit, so "10x" reads as 10; "abc" and a number too large
      // for 64 bits both raise, and keep the default.
      p.TailleMaximale = std::max<std::int64_t>(0, std::stoll(taille));
    }
    catch (const std::exception&)
    {
      // An unreadable bound keeps the default one.
    }
  }
  // Negative values become 0. With 0, Lancer's test 0 >= 0 holds from the start, so the long
  // requests are refused.
  p.TraitementsSimultanes = std::max(0, TXMLUtils::ValeurInt(noeud, "TRAITEMENTSSIMULTANES", p.TraitementsSimultanes));
  return p;
}

// ---------------------------------------------------------------------------

namespace
{
// A folder as the paths under the root are compared with it: absolute, links resolved
// (its own may be one: the administrator or the system chose it), no trailing "/".
std::string DossierCanonique(const std::string& ADossier)
{
  // An empty folder stays empty instead of becoming the current directory, which is what an
  // absolute path made from it would mean. EstReserve and Analyser rely on this to recognise a
  // folder that is not set.
  if (ADossier.empty()) return {};
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(ADossier), ec);
  // When the links cannot be resolved, the text alone is tidied, so the folder still has a form
  // that can be compared.
  if (ec) p = fs::absolute(ADossier).lexically_normal();
  std::string r = p.string();
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// AChemin is ADossier or lies under it.
bool Sous(const std::string& AChemin, const std::string& ADossier)
{
  if (ADossier == "/") return true;
  // The character after the prefix must be a "/": "/a/b/c" is under "/a/b", but "/a/bc" is not,
  // although it starts with the same four characters.
  return AChemin.size() >= ADossier.size() && AChemin.compare(0, ADossier.size(), ADossier) == 0 &&
         (AChemin.size() == ADossier.size() || AChemin[ADossier.size()] == '/');
}
}  // namespace

TRacineSystemeFichiers::TRacineSystemeFichiers(const std::string& ARacine, const std::vector<std::string>& AReserves,
                                               const std::string& ALibre)
    : FRacine(DossierCanonique(ARacine)), FLibre(DossierCanonique(ALibre))
{
  // Empty entries are dropped: one kept as an empty text would be a prefix of every absolute path
  // and would reserve them all.
  for (const std::string& r : AReserves)
    if (!r.empty()) FReserves.push_back(DossierCanonique(r));
}

bool TRacineSystemeFichiers::EstReserve(const std::string& AComplet) const
{
  // The free folder wins over the reserved ones, so a free folder placed inside a reserved one
  // stays reachable.
  if (!FLibre.empty() && Sous(AComplet, FLibre)) return false;
  return std::any_of(FReserves.begin(), FReserves.end(), [&](const std::string& R) { return Sous(AComplet, R); });
}

bool TRacineSystemeFichiers::ContientReserve(const std::string& AComplet) const
{
  // The reverse question of EstReserve: does a reserved folder lie at or below AComplet? With
  // "/srv/relay" reserved, "/srv" is not reserved itself but contains one, and renaming it would
  // move the reserved folder along.
  return std::any_of(FReserves.begin(), FReserves.end(), [&](const std::string& R) { return Sous(R, AComplet); });
}

// Works on the text alone and never touches the disk, so a path that does not exist is accepted;
// links are dealt with when the parts are opened. The result holds the full path, for messages and
// comparisons, and the parts below the root, for opening. Raises when there is no root, and when
// the path is outside it or reserved.
TypeChemin TRacineSystemeFichiers::Analyser(const std::string& AChemin) const
{
  if (FRacine.empty()) throw Exception(LoadResString(SystemeFichierADistance_RS_SansRacine));
  const fs::path donne(AChemin);
  // A relative path starts from the root folder, not from the process's current directory.
  const fs::path complet = donne.is_absolute() ? donne : fs::path(FRacine) / donne;
  // The text's "." and ".." first: the parts then go down, never up.
  std::vector<std::string> parties;
  for (const auto& p : complet)
  {
    const std::string s = p.string();
    if (s.empty() || s == "/" || s == ".") continue;
    if (s == "..")
    {
      // Going above "/" is refused instead of being ignored as the system would do.
      if (parties.empty()) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {AChemin}));
      parties.pop_back();
      continue;
    }
    parties.push_back(s);
  }
  TypeChemin r;
  for (const auto& s : parties) r.Complet += "/" + s;
  if (r.Complet.empty()) r.Complet = "/";
  // Compared after the ".." are resolved. With root "/srv/data", "/srv/data/../x" has become
  // "/srv/x" and is refused, and so is "/srv/data2", whose character after the prefix is "2" and
  // not "/".
  const bool sousRacine = FRacine == "/" || r.Complet == FRacine ||
                          (r.Complet.size() > FRacine.size() && r.Complet.compare(0, FRacine.size(), FRacine) == 0 &&
                           r.Complet[FRacine.size()] == '/');
  if (!sousRacine) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {AChemin}));
  if (EstReserve(r.Complet)) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_Reserve_S), {AChemin}));
  // The root has as many parts as slashes, since it is absolute and has no trailing one.
  // "/srv/data" has two, so "/srv/data/a/b" loses "srv" and "data" and leaves "a" and "b". "/" has
  // one slash but no part, hence its own case. The root itself gives an empty list.
  const std::size_t auDessus = FRacine == "/" ? 0 : static_cast<std::size_t>(std::count(FRacine.begin(), FRacine.end(), '/'));
  r.Parties.assign(parties.begin() + static_cast<std::ptrdiff_t>(auDessus), parties.end());
  return r;
}

TypeChemin TRacineSystemeFichiers::AnalyserJoint(const std::string& ADossier, const std::string& AFils) const
{
  // An absolute child is taken on its own and the folder ignored; it still has to pass the checks
  // of Analyser. An empty folder makes the child relative to the root.
  if (!AFils.empty() && AFils[0] == '/') return Analyser(AFils);
  return Analyser(ADossier.empty() ? AFils : (fs::path(ADossier) / AFils).string());
}

TDescripteur TRacineSystemeFichiers::Ouvrir(std::span<const std::string> AParties, int AFlags) const
{
  // The root is opened by its own path at each call, and the parts are then looked up from that
  // descriptor. O_PATH is enough to start a lookup and asks for no right to read the folder. An
  // empty descriptor means failure, with the reason in errno, which callers read at once.
  const TDescripteur racine(::open(FRacine.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!racine) return {};
  return DossierConfine::Ouvrir(racine.Fd(), AParties, AFlags);
}

TDescripteur TRacineSystemeFichiers::CreerDossiers(std::span<const std::string> AParties) const
{
  const TDescripteur racine(::open(FRacine.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!racine) return {};
  return DossierConfine::CreerDossiers(racine.Fd(), AParties);
}

// Separates a path refused for where it leads from an ordinary failure such as a missing file. The
// requests raise on the first and often answer just false or nothing on the second.
bool TRacineSystemeFichiers::EstRefus(int AErreur) { return AErreur == ELOOP || AErreur == EXDEV; }

Exception TRacineSystemeFichiers::Erreur(int AErreur, const std::string& AChemin)
{
  if (AErreur == ELOOP) return Exception(Format(LoadResString(SystemeFichierADistance_RS_Lien_S), {AChemin}));
  if (AErreur == EXDEV) return Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {AChemin}));
  return Exception(MessageErreurSysteme(AErreur));
}

std::string TRacineSystemeFichiers::Resoudre(const std::string& AChemin) const
{
  // The descriptor is dropped at once: the opening serves to detect a refusal. Other failures are
  // let through, so the path of something yet to be created can be resolved. What comes back is a
  // text, and it says nothing of what stands there later.
  TypeChemin c = Analyser(AChemin);
  // A link stops the lookup before anything missing or any file further on.
  if (!Ouvrir(c.Parties, O_PATH) && EstRefus(errno)) throw Erreur(errno, AChemin);
  return c.Complet;
}

std::string TRacineSystemeFichiers::Joindre(const std::string& ADossier, const std::string& AFils) const
{
  if (!AFils.empty() && AFils[0] == '/') return Resoudre(AFils);
  return Resoudre(ADossier.empty() ? AFils : (fs::path(ADossier) / AFils).string());
}

// ---------------------------------------------------------------------------

TNotifieurSystemeFichiers::TNotifieurSystemeFichiers(std::function<std::vector<TInterlocuteurServiceCommunication*>()> APairs)
    : TConcentrateurDInterface(DescriptionService(TypeInfo<IServiceNotifSystemeFichierADistance>()).get()),
      FPairs(std::move(APairs))
{
}

std::int32_t TNotifieurSystemeFichiers::TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  // Indices 0 to 2 are left to the base class; the methods above them are the ones sent to the
  // peers.
  if (AIndiceMethode < 3) return TConcentrateurDInterface::TraiterAppel(AIndiceMethode, AAppel);
  for (TInterlocuteurServiceCommunication* pair : FPairs())
  {
    if (!pair) continue;
    TObjInvocateurMultipleInterface& invocateur = pair->GetGestionnaireCS().InvocateurDe<IServiceNotifSystemeFichierADistance>();
    // A peer without subscribers is skipped before a recipient is set on it.
    if (invocateur.NombreAbonnes() == 0) continue;
    // The recipient is state of the peer, read while the call is sent, so it is set just before
    // and cleared just after, on the error path too. Left in place, it would aim the next
    // notification at the wrong console.
    pair->SetIdDestinataireNotification(FAppelant);
    try
    {
      TransmettreAppel(invocateur.GetDeclencheur().get(), AIndiceMethode, AAppel);
    }
    catch (...)
    {
      pair->SetIdDestinataireNotification(TGUID{});
      throw;
    }
    pair->SetIdDestinataireNotification(TGUID{});
  }
  return 0;
}

void TNotifieurSystemeFichiers::PourAppelant(const TGUID& AAppelant,
                                             const std::function<void(IServiceNotifSystemeFichierADistance&)>& AAppel)
{
  // A null caller would reach everybody: such an answer has nobody to go to.
  if (AAppelant.EstNul()) return;
  // The previous caller is kept and put back, not simply cleared, so that an answer sent while
  // another is being sent leaves the outer one with its own recipient. AAppel calls the notifier's
  // interface, which ends in TraiterAppel, where FAppelant is read.
  const TGUID avant = std::exchange(FAppelant, AAppelant);
  try
  {
    AAppel(*Tous());
  }
  catch (...)
  {
    FAppelant = avant;
    throw;
  }
  FAppelant = avant;
}

// ---------------------------------------------------------------------------

// One long request: its worker thread fills the results, the main thread answers once
// the thread is over.
class TServiceSystemeFichiers : public TServiceTraitementLongBloquantThreadSecondaire
{
public:
  class TThreadTravail : public TThread
  {
  public:
    explicit TThreadTravail(std::function<void()> ATravail) : FTravail(std::move(ATravail)) {}
    // Waits here and not in the base destructor: FTravail is a member of this class and would be
    // destroyed before the base is reached, while the thread could still be running it.
    ~TThreadTravail() override { Joindre(); }

  protected:
    void Execute() override { FTravail(); }

  private:
    std::function<void()> FTravail;
  };

  TServiceSystemeFichiers(TImplSystemeFichierADistance* AImpl, std::uint8_t AGenre, const TGUID& AIdentifiantAppel,
                          const TGUID& AAppelant)
      : FImpl(AImpl), FGenre(AGenre), FIdentifiantAppel(AIdentifiantAppel), FAppelant(AAppelant)
  {
  }

  // The results, written by the worker and read by TraiterFinThread once the thread has ended.
  // That order is what lets them go without a lock. A kind uses one of them, or Booleen and Texte
  // together; those not filled keep their empty values, which are the answers for "no" or
  // "nothing".
  bool Booleen = false;
  std::string Texte;
  std::vector<std::string> Noms;
  TFichierOuRepertoireDynArray Entrees;
  TBytes Contenu;

protected:
  void TraiterFinThread() override
  {
    // An exception that left the worker's function is the answer in itself. The result fields are
    // not sent in that case, even if they were partly filled.
    if (Exception* e = Thread()->GetExceptionNonGeree(false, false))
    {
      FImpl->RepondreException(FAppelant, FIdentifiantAppel, e->Message());
      return;
    }
    const TGUID id = FIdentifiantAppel;
    FImpl->Repondre(FAppelant, [&](IServiceNotifSystemeFichierADistance& N) {
      switch (FGenre)
      {
        case tsfAccessibilite: N.SurReponseEstUnCheminAccessibleAsync(id, Booleen); break;
        case tsfDroitEcriture: N.SurReponseTestDroitEcritureFichierAsync(id, Booleen, Texte); break;
        case tsfRepertoiresFils: N.SurReponseRepertoiresFilsAsync(id, Noms); break;
        case tsfRepertoiresEtFichiers: N.SurReponseRepertoiresEtFichiersAsync(id, Entrees); break;
        case tsfLecture: N.SurReponseRecupererContenuFichierAsync(id, Contenu); break;
        case tsfEcriture: N.SurReponseEnregistrerContenuFichierAsync(id, Booleen); break;
        default: break;
      }
    });
  }
  // Gives back the place taken in Lancer. Without it the count would only grow, and requests would
  // end up refused with no thread running.
  void ApresFinThread() override { --FImpl->FTraitementsEnCours; }

private:
  // A counted reference, so the object that answers stays alive until the treatment is over, even
  // if its other owners have let it go.
  TRef<TImplSystemeFichierADistance> FImpl;
  std::uint8_t FGenre;
  TGUID FIdentifiantAppel;
  TGUID FAppelant;
};

TImplSystemeFichierADistance::TImplSystemeFichierADistance(IPersistanceParametresApplicatif* APersistance,
                                                           const std::string& ANomPropre, bool ARelayerReponses,
                                                           TypeParametresSystemeFichiers AParametres)
    : TObjetInterfacable(true), FPersistance(APersistance), FNomPropre(ANomPropre), FRelayerReponses(ARelayerReponses),
      FParametres(std::move(AParametres)), FRacine(FParametres.Racine, FParametres.Reserves, FParametres.Libre)
{
}

// An object without a name relays requests that name a target and serves those that name none. One
// with a name serves its own and ignores the rest: named "a1", it serves "a1" and ignores both
// "b2" and the empty target.
TImplSystemeFichierADistance::TypeRoutage TImplSystemeFichierADistance::Router(const std::string& ACible) const
{
  if (FNomPropre.empty() && !ACible.empty()) return TypeRoutage::Relayer;
  if (ACible == FNomPropre) return TypeRoutage::Local;
  return TypeRoutage::Ignorer;
}

// The common path of the requests. APasser repeats the call on the notifier when the target is
// elsewhere. ATravail does the work here and returns the answer to send now, or an empty function
// when a worker started by Lancer will answer later.
void TImplSystemeFichierADistance::Servir(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                          const TReponse& APasser,
                                          const std::function<TReponse(const TGUID& AAppelant)>& ATravail)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) APasser(*n);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TGUID appelant = AAppel.IdSource;
  TReponse reponse;
  // An error raised by the work, a refused path for instance, becomes an exception answer carrying
  // the request's identifier, so the console is not left waiting. Sending the normal answer is
  // outside this block: a failure there is not answered a second time.
  try
  {
    reponse = ATravail(appelant);
  }
  catch (const std::exception& e)
  {
    RepondreException(appelant, AIdentifiantAppel, e.what());
    return;
  }
  if (reponse) Repondre(appelant, reponse);
}

void TImplSystemeFichierADistance::RelayerReponse(const TReponse& AReponse)
{
  if (!FRelayerReponses) return;
  if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) AReponse(*n);
}

// The caller is not used here: the answer goes to whatever GetNotifieur gives. A class whose
// notifier serves several consoles has to override this to pick one out.
void TImplSystemeFichierADistance::Repondre(const TGUID&, const TReponse& AAppel)
{
  if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) AAppel(*n);
}

void TImplSystemeFichierADistance::RepondreException(const TGUID& AAppelant, const TGUID& AIdentifiantAppel,
                                                     const std::string& AMessage)
{
  Repondre(AAppelant, [&](IServiceNotifSystemeFichierADistance& N) { N.SurException(AIdentifiantAppel, AMessage); });
}

void TImplSystemeFichierADistance::Lancer(const TGUID& AAppelant, std::uint8_t AGenre, const TGUID& AIdentifiantAppel,
                                          std::function<void(TServiceSystemeFichiers&)> ATravail)
{
  // With a bound of 4, the fifth request made while four are running is refused at once with an
  // exception answer; it is not queued.
  if (FTraitementsEnCours >= FParametres.TraitementsSimultanes)
  {
    RepondreException(AAppelant, AIdentifiantAppel,
                      Format(LoadResString(SystemeFichierADistance_RS_TropDeTraitements_S), {std::to_string(FParametres.TraitementsSimultanes)}));
    return;
  }
  auto traitement = NouveauRef<TServiceSystemeFichiers>(this, AGenre, AIdentifiantAppel, AAppelant);
  TServiceSystemeFichiers* t = traitement.get();
  // The closure holds a plain pointer to the treatment, and the thread belongs to that treatment
  // once attached. A counted reference here would make the two own each other and neither would be
  // freed.
  auto thread = std::make_unique<TServiceSystemeFichiers::TThreadTravail>([t, travail = std::move(ATravail)] { travail(*t); });
  thread->Start();
  ++FTraitementsEnCours;
  traitement->AttacherThread(thread.release());
  traitement->Enregistrer();
}

// -- Requests ----------------------------------------------------------------
// Each path is read on the text here, then opened beneath the root's descriptor where it
// is used (the worker, for the long ones): what is found is acted on through its
// descriptor and the descriptor of its folder, never looked up again by its name.

void TImplSystemeFichierADistance::GetInfosServeurAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                        const TGUID& AIdentifiantAppel)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel, [&](auto& N) { N.GetInfosServeurAsync(ACible, AIdentifiantAppel); },
      [&](const TGUID&) -> TReponse {
        const std::string domaine = DomaineDns();
        // The dot is added when there is a domain to follow it: "pc1" with "lan.test" gives
        // "pc1.lan.test", and "pc1" alone stays as it is.
        const std::string machine = NomMachine() + (domaine.empty() ? std::string() : "." + domaine);
        // The one fixed drive: the root folder.
        TDisqueOuPartageDynArray disques;
        if (!FRacine.Racine().empty()) disques.push_back({FRacine.Racine(), FRacine.Racine()});
        const TDisqueOuPartageDynArray partages = LirePartages();
        const std::string utilisateur = NomUtilisateurEffectif();
        // Captured by copy because the values are locals of the function that builds the answer,
        // and Servir calls the answer after that function has returned.
        return [=](IServiceNotifSystemeFichierADistance& N) {
          N.SurReponseInfosServeurAsync(AIdentifiantAppel, utilisateur, domaine, machine, disques, partages);
        };
      });
}

void TImplSystemeFichierADistance::GetPartageMemorisesAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                            const TGUID& AIdentifiantAppel)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel, [&](auto& N) { N.GetPartageMemorisesAsync(ACible, AIdentifiantAppel); },
      [&](const TGUID&) -> TReponse {
        const TDisqueOuPartageDynArray partages = LirePartages();
        return [=](IServiceNotifSystemeFichierADistance& N) { N.SurReponsePartageMemorisesAsync(AIdentifiantAppel, partages); };
      });
}

// Whether a path exists with the expected kind and, for a folder on request, whether it can be
// written to. A missing path, or a file where a folder was expected, answers false; a path refused
// by the root answers an exception.
void TImplSystemeFichierADistance::EstUnCheminAccessibleAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                              const TGUID& AIdentifiantAppel, const std::string& AChemin,
                                                              bool ACheminEstUnFichier, bool AVerifierDroitEcrire)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.EstUnCheminAccessibleAsync(ACible, AIdentifiantAppel, AChemin, ACheminEstUnFichier, AVerifierDroitEcrire); },
      [&](const TGUID& AAppelant) -> TReponse {
        // An empty path is not an error. It goes through the worker without being opened, and
        // answers false like a path that does not exist. Analyser would have read it as the root
        // itself.
        std::optional<TypeChemin> chemin;
        if (!AChemin.empty()) chemin = FRacine.Analyser(AChemin);
        const bool verifierEcriture = AVerifierDroitEcrire && !ACheminEstUnFichier;
        // The worker is given copies of the root and of the parsed path, so it does not read this
        // object's fields from another thread. The same holds for the long requests below.
        Lancer(AAppelant, tsfAccessibilite, AIdentifiantAppel,
               [racine = FRacine, chemin, ACheminEstUnFichier, verifierEcriture](TServiceSystemeFichiers& T) {
                 if (!chemin) return;
                 const TDescripteur fd = racine.Ouvrir(chemin->Parties, O_PATH);
                 if (!fd)
                 {
                   if (TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, chemin->Complet);
                   return;
                 }
                 // The state is read from the descriptor just opened, and the write test goes
                 // through it too, so the three steps concern the same file even if the name is
                 // given to another one meanwhile.
                 struct stat st{};
                 if (::fstat(fd.Fd(), &st) != 0) return;
                 if (ACheminEstUnFichier)
                   T.Booleen = S_ISREG(st.st_mode);
                 else
                   T.Booleen = S_ISDIR(st.st_mode) && (!verifierEcriture || DroitReelDEcrireDansRepertoire(fd.Fd()));
               });
        return {};
      });
}

void TImplSystemeFichierADistance::TesterDroitEcritureFichierAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                                   const TGUID& AIdentifiantAppel,
                                                                   const std::string& ACheminComplet)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.TesterDroitEcritureFichierAsync(ACible, AIdentifiantAppel, ACheminComplet); },
      [&](const TGUID& AAppelant) -> TReponse {
        Lancer(AAppelant, tsfDroitEcriture, AIdentifiantAppel,
               [racine = FRacine, chemin = FRacine.Analyser(ACheminComplet)](TServiceSystemeFichiers& T) {
                 // No part below the root means the root folder itself, which has no file name to
                 // open. It is reported as a directory.
                 if (chemin.Parties.empty())
                 {
                   T.Texte = MessageErreurSysteme(EISDIR);
                   return;
                 }
                 const TDescripteur dossier = racine.Ouvrir(chemin.Dossier(), O_PATH | O_DIRECTORY);
                 if (!dossier)
                 {
                   if (TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, chemin.Complet);
                   return;
                 }
                 // Without waiting: a pipe with no reader would hold the thread for ever.
                 const TDescripteur fd(::openat(dossier.Fd(), chemin.Nom().c_str(),
                                                O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
                 // A missing file can be written if its folder accepts a new one, so the folder is
                 // tested instead. An existing file is opened without O_TRUNC, and its content is
                 // not changed by the test.
                 if (!fd && errno == ENOENT)
                 {
                   T.Booleen = DroitReelDEcrireDansRepertoire(dossier.Fd());
                   return;
                 }
                 // O_NOFOLLOW makes a link in the last part fail with ELOOP. It is raised as a
                 // refusal instead of being answered as a plain "not writable".
                 if (!fd && errno == ELOOP) throw TRacineSystemeFichiers::Erreur(ELOOP, chemin.Complet);
                 struct stat st{};
                 // An opening that succeeds is not enough: a device or a pipe that has a reader
                 // can be opened too. Those answer false with the text of EINVAL, while a failed
                 // opening gives the text of its own error.
                 T.Booleen = fd && ::fstat(fd.Fd(), &st) == 0 && S_ISREG(st.st_mode);
                 if (!fd)
                   T.Texte = MessageErreurSysteme(errno);
                 else if (!T.Booleen)
                   T.Texte = MessageErreurSysteme(EINVAL);
               });
        return {};
      });
}

void TImplSystemeFichierADistance::GetRepertoiresFilsAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                           const TGUID& AIdentifiantAppel, const std::string& ARepertoirePere,
                                                           bool AFichiersCaches)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.GetRepertoiresFilsAsync(ACible, AIdentifiantAppel, ARepertoirePere, AFichiersCaches); },
      [&](const TGUID& AAppelant) -> TReponse {
        Lancer(AAppelant, tsfRepertoiresFils, AIdentifiantAppel,
               [racine = FRacine, pere = FRacine.Analyser(ARepertoirePere), AFichiersCaches](TServiceSystemeFichiers& T) {
                 TDescripteur dossier = racine.Ouvrir(pere.Parties, O_RDONLY | O_DIRECTORY);
                 if (!dossier)
                 {
                   // A missing folder is an error here, whereas GetRepertoiresEtFichiersAsync
                   // answers it with an empty list.
                   if (TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, pere.Complet);
                   throw Exception(Format(LoadResString(SystemeFichierADistance_RS_DossierInexistant_S), {pere.Complet}));
                 }
                 ParcourirDossier(std::move(dossier), AFichiersCaches, [&](const std::string& ANom, const struct stat& AEtat) {
                   const std::string complet = Joint(pere.Complet, ANom);
                   // Full paths are returned, not bare names. Reserved folders are left out, so a
                   // console is not shown a folder that Analyser would then refuse.
                   if (S_ISDIR(AEtat.st_mode) && !racine.EstReserve(complet)) T.Noms.push_back(complet);
                 });
               });
        return {};
      });
}

void TImplSystemeFichierADistance::GetRepertoiresEtFichiersAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                                 const TGUID& AIdentifiantAppel,
                                                                 const std::string& ARepertoirePere,
                                                                 const std::vector<std::string>& AFiltres, bool AFichiersCaches)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.GetRepertoiresEtFichiersAsync(ACible, AIdentifiantAppel, ARepertoirePere, AFiltres, AFichiersCaches); },
      [&](const TGUID& AAppelant) -> TReponse {
        std::vector<std::string> masques;
        // The filters are name endings: ".txt" becomes "*.txt". An empty filter becomes "*" and
        // keeps every file, whereas an empty list of filters keeps none and the answer holds
        // folders alone.
        for (const auto& f : AFiltres) masques.push_back("*" + f);
        Lancer(AAppelant, tsfRepertoiresEtFichiers, AIdentifiantAppel,
               [racine = FRacine, pere = FRacine.Analyser(ARepertoirePere), masques, AFichiersCaches](TServiceSystemeFichiers& T) {
                 TDescripteur dossier = racine.Ouvrir(pere.Parties, O_RDONLY | O_DIRECTORY);
                 if (!dossier)
                 {
                   if (TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, pere.Complet);
                   // The listing cannot start: nothing to list.
                   return;
                 }
                 ParcourirDossier(std::move(dossier), AFichiersCaches, [&](const std::string& ANom, const struct stat& AEtat) {
                   if (racine.EstReserve(Joint(pere.Complet, ANom))) return;
                   // Folders are listed whatever the filters, with size 0, so that a console can
                   // go on browsing into them.
                   if (S_ISDIR(AEtat.st_mode))
                   {
                     T.Entrees.push_back({false, ANom, 0, DateModification(AEtat)});
                     return;
                   }
                   // The return after the first match keeps a file from being listed twice when
                   // two masks fit it. Case does not count: "NOTE.TXT" fits "*.txt".
                   for (const auto& m : masques)
                     if (::fnmatch(m.c_str(), ANom.c_str(), FNM_CASEFOLD) == 0)
                     {
                       T.Entrees.push_back({true, ANom, static_cast<std::int64_t>(AEtat.st_size), DateModification(AEtat)});
                       return;
                     }
                 });
               });
        return {};
      });
}

void TImplSystemeFichierADistance::CreerDossierAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                     const TGUID& AIdentifiantAppel, const std::string& ADossierPere,
                                                     const std::string& ANouveauRepertoire)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.CreerDossierAsync(ACible, AIdentifiantAppel, ADossierPere, ANouveauRepertoire); },
      [&](const TGUID&) -> TReponse {
        // Done on the calling thread, without Lancer, so the bound on running treatments does not
        // apply. A failure is raised with errno as CreerDossiers left it, and Servir turns it into
        // the exception answer.
        const TypeChemin chemin = FRacine.AnalyserJoint(ADossierPere, ANouveauRepertoire);
        if (!FRacine.CreerDossiers(chemin.Parties)) throw TRacineSystemeFichiers::Erreur(errno, chemin.Complet);
        // Capturing by reference is enough: the identifier is a parameter of the method, and
        // Servir calls this answer before the method returns.
        return [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseCreerDossierAsync(AIdentifiantAppel); };
      });
}

void TImplSystemeFichierADistance::RenommerDossierAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                        const TGUID& AIdentifiantAppel, const std::string& ADossierPere,
                                                        const std::string& AAncienNom, const std::string& ANouveauNom)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.RenommerDossierAsync(ACible, AIdentifiantAppel, ADossierPere, AAncienNom, ANouveauNom); },
      [&](const TGUID&) -> TReponse {
        // Both names go through AnalyserJoint, so a new name may contain folders and move the
        // item, but neither end can be outside the root or in a reserved folder.
        const TypeChemin ancien = FRacine.AnalyserJoint(ADossierPere, AAncienNom);
        const TypeChemin nouveau = FRacine.AnalyserJoint(ADossierPere, ANouveauNom);
        // The root itself stays where it is.
        if (ancien.Parties.empty() || nouveau.Parties.empty())
          throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S),
                                 {ancien.Parties.empty() ? AAncienNom : ANouveauNom}));
        // Nor does a folder that holds one of the relay's.
        if (FRacine.ContientReserve(ancien.Complet))
          throw Exception(Format(LoadResString(SystemeFichierADistance_RS_Reserve_S), {AAncienNom}));
        // The two parent folders are held open until the end, and the check and the rename both go
        // through them. Renaming or replacing a parent in between cannot redirect the operation.
        const TDescripteur dossierAncien = FRacine.Ouvrir(ancien.Dossier(), O_PATH | O_DIRECTORY);
        if (!dossierAncien) throw TRacineSystemeFichiers::Erreur(errno, ancien.Complet);
        const TDescripteur dossierNouveau = FRacine.Ouvrir(nouveau.Dossier(), O_PATH | O_DIRECTORY);
        if (!dossierNouveau) throw TRacineSystemeFichiers::Erreur(errno, nouveau.Complet);
        // Links are refused wherever they stand, the last part too. renameat never follows
        // one: a link swapped in after this look is renamed itself, inside the root.
        for (const auto& [dossier, chemin] : {std::pair{dossierAncien.Fd(), &ancien}, std::pair{dossierNouveau.Fd(), &nouveau}})
        {
          struct stat st{};
          // A failed look is not an error at this point: the new name normally does not exist yet,
          // and a missing old one is reported by renameat.
          if (::fstatat(dossier, chemin->Nom().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw TRacineSystemeFichiers::Erreur(ELOOP, chemin->Complet);
        }
        if (::renameat(dossierAncien.Fd(), ancien.Nom().c_str(), dossierNouveau.Fd(), nouveau.Nom().c_str()) != 0)
          throw Exception(MessageErreurSysteme(errno));
        return [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseRenommerDossierAsync(AIdentifiantAppel); };
      });
}

TDisqueOuPartageDynArray TImplSystemeFichierADistance::LirePartages()
{
  TDisqueOuPartageDynArray r;
  if (!FPersistance) return r;
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  // A missing node, or one for which AtteindreNoeud sets modele, gives no shares. The list is read
  // from the settings again at each request, so a change shows in the next answer.
  if (!FPersistance->AtteindreNoeud(NOEUD_PARTAGES, noeud, modele, version) || modele) return r;
  for (IDOMNode p = noeud.child("PARTAGE"); p; p = p.next_sibling("PARTAGE")) r.push_back({std::string(), p.text().get()});
  return r;
}

// Rewrites the list of shares and saves the file. Existing entries equal to the share are removed
// in both cases; adding then puts one back at the end. Declaring the same share twice thus leaves
// a single entry, and removing one that is not there changes nothing in the list.
void TImplSystemeFichierADistance::ModifierPartage(const std::string& APartage, bool AAjouter)
{
  if (!FPersistance) throw Exception(LoadResString(SystemeFichierADistance_RS_SansRacine));
  IDOMNode noeud = FPersistance->AjouterNoeud(NOEUD_PARTAGES, 1, false);
  // The share is a value, never part of the expression.
  pugi::xpath_variable_set variables;
  // With the text bound to a variable, a share whose name contains quotes or brackets is compared
  // as it stands; pasted into the expression it would change its meaning.
  variables.set("partage", APartage.c_str());
  for (const pugi::xpath_node& n : SelectionnerNoeuds(noeud, "PARTAGE[. = $partage]", &variables))
    TXMLUtils::SupprimerNoeud(n.node());
  if (AAjouter) TXMLUtils::AjouterNoeudTexte(noeud, "PARTAGE", APartage);
  // The change is made in memory before it is saved, so a failed save raises with the document
  // already modified. EIO stands in when errno gives no reason.
  if (!FPersistance->EcrireFichier()) throw Exception(MessageErreurSysteme(errno ? errno : EIO));
}

void TImplSystemeFichierADistance::DeclarerPartageAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                        const TGUID& AIdentifiantAppel, const std::string& APartage)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel, [&](auto& N) { N.DeclarerPartageAsync(ACible, AIdentifiantAppel, APartage); },
      [&](const TGUID&) -> TReponse {
        ModifierPartage(APartage, true);
        return [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseDeclarerPartageAsync(AIdentifiantAppel); };
      });
}

void TImplSystemeFichierADistance::SupprimerDeclarationPartageAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                                    const TGUID& AIdentifiantAppel, const std::string& APartage)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.SupprimerDeclarationPartageAsync(ACible, AIdentifiantAppel, APartage); },
      [&](const TGUID&) -> TReponse {
        ModifierPartage(APartage, false);
        return [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseSupprimerDeclarationPartageAsync(AIdentifiantAppel); };
      });
}

// Reads a regular file of at most TailleMaximale bytes. A refused path or a file that is too large
// is answered with an exception before a worker starts; a missing, unreadable or special file is
// answered with an empty content.
void TImplSystemeFichierADistance::RecupererContenuFichierAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                                const TGUID& AIdentifiantAppel, const std::string& AChemin)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel, [&](auto& N) { N.RecupererContenuFichierAsync(ACible, AIdentifiantAppel, AChemin); },
      [&](const TGUID& AAppelant) -> TReponse {
        const std::int64_t maximum = FParametres.TailleMaximale;
        const TypeChemin chemin = FRacine.Analyser(AChemin);
        // Opened here, for its size; the worker reads this very file. Regular files only:
        // a pipe or a device could hold the thread, and the relay's stop, for ever.
        TDescripteur fd = FRacine.Ouvrir(chemin.Parties, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (!fd && TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, chemin.Complet);
        struct stat st{};
        // The descriptor is replaced by an empty one, which the worker takes as "nothing to read".
        if (fd && (::fstat(fd.Fd(), &st) != 0 || !S_ISREG(st.st_mode))) fd = TDescripteur();
        if (fd && st.st_size > maximum)
          throw Exception(Format(LoadResString(SystemeFichierADistance_RS_TropGros_S), {std::to_string(maximum)}));
        Lancer(AAppelant, tsfLecture, AIdentifiantAppel,
               [fichier = std::make_shared<TDescripteur>(std::move(fd)), maximum](TServiceSystemeFichiers& T) {
                 // Any failure answers an empty content.
                 if (!*fichier) return;
                 TBytes contenu;
                 std::uint8_t tampon[65536];
                 for (;;)
                 {
                   const ssize_t n = ::read(fichier->Fd(), tampon, sizeof tampon);
                   // A read interrupted by a signal has failed without reaching the end, so it is
                   // simply tried again.
                   if (n < 0 && errno == EINTR) continue;
                   if (n <= 0)
                   {
                     // The content is handed over at the end of the file and nowhere else. After a
                     // read error the part already gathered is dropped, so a console does not take
                     // a truncated file for a whole one.
                     if (n == 0) T.Contenu = std::move(contenu);
                     return;
                   }
                   // Grown past the bound since the request: no content.
                   if (static_cast<std::int64_t>(contenu.size()) + n > maximum) return;
                   contenu.insert(contenu.end(), tampon, tampon + n);
                 }
               });
        return {};
      });
}

void TImplSystemeFichierADistance::EnregistrerContenuFichierAsync(const TContexteAppel& AAppel, const std::string& ACible,
                                                                  const TGUID& AIdentifiantAppel, const std::string& AChemin,
                                                                  const TBytes& AContenu)
{
  Servir(
      AAppel, ACible, AIdentifiantAppel,
      [&](auto& N) { N.EnregistrerContenuFichierAsync(ACible, AIdentifiantAppel, AChemin, AContenu); },
      [&](const TGUID& AAppelant) -> TReponse {
        // Checked before the content is copied for the worker, so an oversized one costs neither
        // the copy nor a thread.
        if (static_cast<std::int64_t>(AContenu.size()) > FParametres.TailleMaximale)
          throw Exception(Format(LoadResString(SystemeFichierADistance_RS_TropGros_S), {std::to_string(FParametres.TailleMaximale)}));
        // A bare name has no folder to write into.
        const bool sansDossier = AChemin.find('/') == std::string::npos;
        // The content is copied into the closure because AContenu is a reference that need not
        // outlive the call. The path is still parsed when it is a bare name, so one that is
        // refused raises instead of answering false.
        Lancer(AAppelant, tsfEcriture, AIdentifiantAppel,
               [racine = FRacine, chemin = FRacine.Analyser(AChemin), sansDossier, contenu = AContenu](TServiceSystemeFichiers& T) {
                 // "note.txt" answers false and writes nothing, while "docs/note.txt" is written
                 // under the root.
                 if (sansDossier || chemin.Parties.empty()) return;
                 // Missing folders on the way are created. They stay in place if the write that
                 // follows fails.
                 const TDescripteur dossier = racine.CreerDossiers(chemin.Dossier());
                 if (!dossier)
                 {
                   if (TRacineSystemeFichiers::EstRefus(errno)) throw TRacineSystemeFichiers::Erreur(errno, chemin.Complet);
                   return;
                 }
                 // Written beside the file and renamed over it, in the folder's descriptor: a
                 // failed write leaves the old file whole.
                 T.Booleen = DossierConfine::EcrireAtomique(
                     dossier.Fd(), chemin.Nom(), std::string_view(reinterpret_cast<const char*>(contenu.data()), contenu.size()));
                 if (!T.Booleen && errno == ELOOP) throw TRacineSystemeFichiers::Erreur(ELOOP, chemin.Complet);
               });
        return {};
      });
}

// -- Answers from elsewhere ------------------------------------------------------

void TImplSystemeFichierADistance::SurReponseInfosServeurAsync(const TGUID& I, const std::string& U, const std::string& D,
                                                               const std::string& M, const TDisqueOuPartageDynArray& L,
                                                               const TDisqueOuPartageDynArray& P)
{
  // Here and in the methods below the answer is passed on with its arguments unchanged, provided
  // FRelayerReponses is set; otherwise the call has no effect. The identifier is not matched
  // against a pending request: recognising it is left to the receiver.
  RelayerReponse([&](auto& N) { N.SurReponseInfosServeurAsync(I, U, D, M, L, P); });
}
void TImplSystemeFichierADistance::SurReponsePartageMemorisesAsync(const TGUID& I, const TDisqueOuPartageDynArray& A)
{
  RelayerReponse([&](auto& N) { N.SurReponsePartageMemorisesAsync(I, A); });
}
void TImplSystemeFichierADistance::SurReponseEstUnCheminAccessibleAsync(const TGUID& I, bool A)
{
  RelayerReponse([&](auto& N) { N.SurReponseEstUnCheminAccessibleAsync(I, A); });
}
void TImplSystemeFichierADistance::SurReponseTestDroitEcritureFichierAsync(const TGUID& I, bool A, const std::string& T)
{
  RelayerReponse([&](auto& N) { N.SurReponseTestDroitEcritureFichierAsync(I, A, T); });
}
void TImplSystemeFichierADistance::SurReponseRepertoiresFilsAsync(const TGUID& I, const std::vector<std::string>& A)
{
  RelayerReponse([&](auto& N) { N.SurReponseRepertoiresFilsAsync(I, A); });
}
void TImplSystemeFichierADistance::SurReponseRepertoiresEtFichiersAsync(const TGUID& I, const TFichierOuRepertoireDynArray& A)
{
  RelayerReponse([&](auto& N) { N.SurReponseRepertoiresEtFichiersAsync(I, A); });
}
void TImplSystemeFichierADistance::SurReponseCreerDossierAsync(const TGUID& I)
{
  RelayerReponse([&](auto& N) { N.SurReponseCreerDossierAsync(I); });
}
void TImplSystemeFichierADistance::SurReponseRenommerDossierAsync(const TGUID& I)
{
  RelayerReponse([&](auto& N) { N.SurReponseRenommerDossierAsync(I); });
}
void TImplSystemeFichierADistance::SurReponseDeclarerPartageAsync(const TGUID& I)
{
  RelayerReponse([&](auto& N) { N.SurReponseDeclarerPartageAsync(I); });
}
void TImplSystemeFichierADistance::SurReponseSupprimerDeclarationPartageAsync(const TGUID& I)
{
  RelayerReponse([&](auto& N) { N.SurReponseSupprimerDeclarationPartageAsync(I); });
}
void TImplSystemeFichierADistance::SurReponseRecupererContenuFichierAsync(const TGUID& I, const TBytes& A)
{
  RelayerReponse([&](auto& N) { N.SurReponseRecupererContenuFichierAsync(I, A); });
}
void TImplSystemeFichierADistance::SurReponseEnregistrerContenuFichierAsync(const TGUID& I, bool A)
{
  RelayerReponse([&](auto& N) { N.SurReponseEnregistrerContenuFichierAsync(I, A); });
}
void TImplSystemeFichierADistance::SurException(const TGUID& I, const std::string& M)
{
  RelayerReponse([&](auto& N) { N.SurException(I, M); });
}

// ---------------------------------------------------------------------------

TImplSystemeFichierADistancePourSI::TImplSystemeFichierADistancePourSI(
    IPersistanceParametresApplicatif* APersistance, TypeParametresSystemeFichiers AParametres,
    std::function<std::vector<TInterlocuteurServiceCommunication*>()> APairs)
    : TImplSystemeFichierADistance(APersistance, std::string(), true, std::move(AParametres)), FPairs(std::move(APairs))
{
}

// Built at the first use and then kept, because the caller set by PourAppelant is state of this
// one notifier. Its function captures this, so the notifier must not be called once this object is
// gone. The peers are asked for at each notification, and without FPairs there are none to tell.
TRef<TNotifieurSystemeFichiers> TImplSystemeFichierADistancePourSI::Notifieur()
{
  if (!FNotifieur)
    FNotifieur = NouveauRef<TNotifieurSystemeFichiers>([this] {
      return FPairs ? FPairs() : std::vector<TInterlocuteurServiceCommunication*>();
    });
  return FNotifieur;
}

// Used for the relayed requests and answers, which are not tied to a caller known here; FAppelant
// is then null unless a PourAppelant is under way.
TRef<IServiceNotifSystemeFichierADistance> TImplSystemeFichierADistancePourSI::GetNotifieur() { return Notifieur()->Tous(); }

// Narrows the answer to the console that asked. The base version would send it through the
// notifier with no recipient set, and so to the other consoles as well.
void TImplSystemeFichierADistancePourSI::Repondre(const TGUID& AAppelant,
                                                  const TReponse& AAppel)
{
  Notifieur()->PourAppelant(AAppelant, AAppel);
}

// ---------------------------------------------------------------------------

TServiceSystemeFichiersADistanceAsync::TServiceSystemeFichiersADistanceAsync(TListeProxiesServicesInvocables* AListe,
                                                                             IAccesseurLectureSessionCourante* AAccesseur,
                                                                             TRef<TImplSystemeFichierADistance> AImpl)
    : TServiceInvocableAvecSession(AListe, AAccesseur), FImpl(std::move(AImpl))
{
}

void TServiceSystemeFichiersADistanceAsync::DefinirProxies() { RecenserInterface<IServiceNotifSystemeFichierADistance>(); }

void DeclarerNotificationSystemeFichiers(TGestionnaireInvocateursMultiplesCS& AGestionnaire, IInvocateurService* AInvocateur)
{
  struct TDecl : TDeclProxyNotification
  {
    using TDeclProxyNotification::TDeclProxyNotification;
    void DefinirProxies() override
    {
      TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceNotifSystemeFichierADistance>());
      // Never sent over a channel that has no key yet.
      d->SetAutorisationsSpeciales(d->GetAutorisationsSpeciales() | AUT_CleCanal | AUT_Attribut800000);
      for (std::int32_t i = 0; i < d->NombreMethodes(); ++i)
      {
        // Marks the methods one by one as having a single recipient, the one TraiterAppel sets on
        // the peer around a call. The flag is added to those the method already has, which a plain
        // assignment would erase.
        TInfoMethodeServiceInvocable* m = d->GetMethode(i);
        m->SetAutorisationsSpeciales(m->AutorisationsSpeciales() | AUT_DestinataireUnique);
      }
      DeclarerProxy(ProxyNotification(d.get()).get());
    }
  };
  ::DeclarerProxiesNotification<TDecl>(AGestionnaire, AInvocateur);
}

#include "relay/remoteadmin/SystemeFichierADistance.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/Guid.h"
#include "framework/core/KVThread.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TNotifieurSystemeFichiers)
KV_CLASSE_IMPL(TImplSystemeFichierADistance)
KV_CLASSE_IMPL(TImplSystemeFichierADistancePourSI)
KV_CLASSE_IMPL(TServiceSystemeFichiersADistanceAsync)

namespace fs = std::filesystem;

namespace
{
constexpr const char* NOEUD_PARAMETRES = "SYSTEMEFICHIERSADISTANCE";
constexpr const char* NOEUD_PARTAGES = "PARTAGESRESEAUX";

enum : std::uint8_t
{
  tsfAccessibilite = 0,
  tsfDroitEcriture = 1,
  tsfRepertoiresFils = 2,
  tsfRepertoiresEtFichiers = 3,
  tsfLecture = 4,
  tsfEcriture = 5,
};

// Links stand for the reparse points; other special files for the system entries.
bool EntreeRetenue(const fs::directory_entry& AEntree, bool AFichiersCaches)
{
  std::error_code ec;
  const fs::file_status s = AEntree.symlink_status(ec);
  if (ec || fs::is_symlink(s)) return false;
  if (!fs::is_directory(s) && !fs::is_regular_file(s)) return false;
  const std::string nom = AEntree.path().filename().string();
  return AFichiersCaches || nom.empty() || nom[0] != '.';
}

bool DroitReelDEcrireDansRepertoire(const std::string& ADossier)
{
  const std::string essai = (fs::path(ADossier) / TKVFactoryGUID::NouveauGUID().ToString()).string();
  const int fd = ::open(essai.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(essai.c_str());
  return true;
}

std::string DossierDe(const std::string& AChemin)
{
  const auto barre = AChemin.find_last_of('/');
  return barre == std::string::npos ? std::string() : AChemin.substr(0, barre + 1);
}

TDateTime DateModification(const std::string& AChemin)
{
  struct stat st{};
  if (::lstat(AChemin.c_str(), &st) != 0) return TDateTime{};
  const std::int64_t ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return MillisecondesUtcVersDateTime(ms, false);
}

std::string NomUtilisateurEffectif()
{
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
      p.TailleMaximale = std::max<std::int64_t>(0, std::stoll(taille));
    }
    catch (const std::exception&)
    {
      // An unreadable bound keeps the default one.
    }
  }
  p.TraitementsSimultanes = std::max(0, TXMLUtils::ValeurInt(noeud, "TRAITEMENTSSIMULTANES", p.TraitementsSimultanes));
  return p;
}

// ---------------------------------------------------------------------------

TRacineSystemeFichiers::TRacineSystemeFichiers(const std::string& ARacine)
{
  if (ARacine.empty()) return;
  std::error_code ec;
  // The setting itself may name a link: the administrator chose it.
  fs::path p = fs::weakly_canonical(fs::absolute(ARacine), ec);
  if (ec) p = fs::absolute(ARacine).lexically_normal();
  FRacine = p.string();
  while (FRacine.size() > 1 && FRacine.back() == '/') FRacine.pop_back();
}

std::string TRacineSystemeFichiers::Resoudre(const std::string& AChemin) const
{
  if (FRacine.empty()) throw Exception(LoadResString(SystemeFichierADistance_RS_SansRacine));
  const fs::path donne(AChemin);
  const fs::path complet = donne.is_absolute() ? donne : fs::path(FRacine) / donne;
  // The text's "." and ".." first: nothing below is a link, so the text is the truth.
  std::vector<std::string> parties;
  for (const auto& p : complet)
  {
    const std::string s = p.string();
    if (s.empty() || s == "/" || s == ".") continue;
    if (s == "..")
    {
      if (parties.empty()) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {AChemin}));
      parties.pop_back();
      continue;
    }
    parties.push_back(s);
  }
  std::string resultat;
  for (const auto& s : parties) resultat += "/" + s;
  if (resultat.empty()) resultat = "/";
  const bool sousRacine = FRacine == "/" || resultat == FRacine ||
                          (resultat.size() > FRacine.size() && resultat.compare(0, FRacine.size(), FRacine) == 0 &&
                           resultat[FRacine.size()] == '/');
  if (!sousRacine) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {AChemin}));
  // Each existing part below the root: never a link.
  std::string courant = FRacine == "/" ? std::string() : FRacine;
  for (std::size_t i = 0, n = resultat.size(); courant.size() < n;)
  {
    i = resultat.find('/', courant.size() + 1);
    courant = resultat.substr(0, i == std::string::npos ? n : i);
    struct stat st{};
    if (::lstat(courant.c_str(), &st) != 0) break;
    if (S_ISLNK(st.st_mode)) throw Exception(Format(LoadResString(SystemeFichierADistance_RS_Lien_S), {AChemin}));
  }
  return resultat;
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
  if (AIndiceMethode < 3) return TConcentrateurDInterface::TraiterAppel(AIndiceMethode, AAppel);
  for (TInterlocuteurServiceCommunication* pair : FPairs())
  {
    if (!pair) continue;
    TObjInvocateurMultipleInterface& invocateur = pair->GetGestionnaireCS().InvocateurDe<IServiceNotifSystemeFichierADistance>();
    if (invocateur.NombreAbonnes() == 0) continue;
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
class TImplSystemeFichierADistance::TTraitement : public TServiceTraitementLongBloquantThreadSecondaire
{
public:
  class TThreadTravail : public TThread
  {
  public:
    explicit TThreadTravail(std::function<void()> ATravail) : FTravail(std::move(ATravail)) {}
    ~TThreadTravail() override { Joindre(); }

  protected:
    void Execute() override { FTravail(); }

  private:
    std::function<void()> FTravail;
  };

  TTraitement(TImplSystemeFichierADistance* AImpl, std::uint8_t AGenre, const TGUID& AIdentifiantAppel, const TGUID& AAppelant)
      : FImpl(AImpl), FGenre(AGenre), FIdentifiantAppel(AIdentifiantAppel), FAppelant(AAppelant)
  {
  }

  bool Booleen = false;
  std::string Texte;
  std::vector<std::string> Noms;
  TFichierOuRepertoireDynArray Entrees;
  TBytes Contenu;

protected:
  void TraiterFinThread() override
  {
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
  void ApresFinThread() override { --FImpl->FTraitementsEnCours; }

private:
  TRef<TImplSystemeFichierADistance> FImpl;
  std::uint8_t FGenre;
  TGUID FIdentifiantAppel;
  TGUID FAppelant;
};

TImplSystemeFichierADistance::TImplSystemeFichierADistance(IPersistanceParametresApplicatif* APersistance,
                                                           const std::string& ANomPropre, bool ARelayerReponses,
                                                           TypeParametresSystemeFichiers AParametres)
    : TObjetInterfacable(true), FPersistance(APersistance), FNomPropre(ANomPropre), FRelayerReponses(ARelayerReponses),
      FParametres(std::move(AParametres)), FRacine(FParametres.Racine)
{
}

TGUID TImplSystemeFichierADistance::Appelant() { return IdInterlocuteurSourceEchange(); }

TImplSystemeFichierADistance::TypeRoutage TImplSystemeFichierADistance::Router(const std::string& ACible) const
{
  if (FNomPropre.empty() && !ACible.empty()) return TypeRoutage::Relayer;
  if (ACible == FNomPropre) return TypeRoutage::Local;
  return TypeRoutage::Ignorer;
}

void TImplSystemeFichierADistance::Repondre(const TGUID&, const std::function<void(IServiceNotifSystemeFichierADistance&)>& AAppel)
{
  if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) AAppel(*n);
}

void TImplSystemeFichierADistance::RepondreException(const TGUID& AAppelant, const TGUID& AIdentifiantAppel,
                                                     const std::string& AMessage)
{
  Repondre(AAppelant, [&](IServiceNotifSystemeFichierADistance& N) { N.SurException(AIdentifiantAppel, AMessage); });
}

void TImplSystemeFichierADistance::Lancer(std::uint8_t AGenre, const TGUID& AIdentifiantAppel,
                                          std::function<void(TTraitement&)> ATravail)
{
  const TGUID appelant = Appelant();
  if (FTraitementsEnCours >= FParametres.TraitementsSimultanes)
  {
    RepondreException(appelant, AIdentifiantAppel,
                      Format(LoadResString(SystemeFichierADistance_RS_TropDeTraitements_S), {std::to_string(FParametres.TraitementsSimultanes)}));
    return;
  }
  auto traitement = NouveauRef<TTraitement>(this, AGenre, AIdentifiantAppel, appelant);
  TTraitement* t = traitement.get();
  auto thread = std::make_unique<TTraitement::TThreadTravail>([t, travail = std::move(ATravail)] { travail(*t); });
  thread->Start();
  ++FTraitementsEnCours;
  traitement->AttacherThread(thread.release());
  traitement->Enregistrer();
}

// -- Requests ----------------------------------------------------------------

void TImplSystemeFichierADistance::GetInfosServeurAsync(const std::string& ACible, const TGUID& AIdentifiantAppel)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->GetInfosServeurAsync(ACible, AIdentifiantAppel);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const std::string domaine = DomaineDns();
  const std::string machine = NomMachine() + (domaine.empty() ? std::string() : "." + domaine);
  // The one fixed drive: the root folder.
  TDisqueOuPartageDynArray disques;
  if (!FRacine.Racine().empty()) disques.push_back({FRacine.Racine(), FRacine.Racine()});
  const TDisqueOuPartageDynArray partages = LirePartages();
  const std::string utilisateur = NomUtilisateurEffectif();
  Repondre(Appelant(), [&](IServiceNotifSystemeFichierADistance& N) {
    N.SurReponseInfosServeurAsync(AIdentifiantAppel, utilisateur, domaine, machine, disques, partages);
  });
}

void TImplSystemeFichierADistance::GetPartageMemorisesAsync(const std::string& ACible, const TGUID& AIdentifiantAppel)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->GetPartageMemorisesAsync(ACible, AIdentifiantAppel);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TDisqueOuPartageDynArray partages = LirePartages();
  Repondre(Appelant(),
           [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponsePartageMemorisesAsync(AIdentifiantAppel, partages); });
}

void TImplSystemeFichierADistance::EstUnCheminAccessibleAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                              const std::string& AChemin, bool ACheminEstUnFichier,
                                                              bool AVerifierDroitEcrire)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur())
        n->EstUnCheminAccessibleAsync(ACible, AIdentifiantAppel, AChemin, ACheminEstUnFichier, AVerifierDroitEcrire);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string chemin;
  if (!AChemin.empty())
  {
    try
    {
      chemin = FRacine.Resoudre(AChemin);
    }
    catch (const Exception& e)
    {
      RepondreException(Appelant(), AIdentifiantAppel, e.Message());
      return;
    }
  }
  const bool verifierEcriture = AVerifierDroitEcrire && !ACheminEstUnFichier;
  Lancer(tsfAccessibilite, AIdentifiantAppel, [chemin, ACheminEstUnFichier, verifierEcriture](TTraitement& T) {
    if (chemin.empty()) return;
    std::error_code ec;
    if (ACheminEstUnFichier)
      T.Booleen = fs::is_regular_file(fs::symlink_status(chemin, ec));
    else if (!fs::is_directory(fs::symlink_status(chemin, ec)))
      T.Booleen = false;
    else
      T.Booleen = !verifierEcriture || DroitReelDEcrireDansRepertoire(chemin);
  });
}

void TImplSystemeFichierADistance::TesterDroitEcritureFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                                   const std::string& ACheminComplet)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->TesterDroitEcritureFichierAsync(ACible, AIdentifiantAppel, ACheminComplet);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string chemin;
  try
  {
    chemin = FRacine.Resoudre(ACheminComplet);
  }
  catch (const Exception& e)
  {
    RepondreException(Appelant(), AIdentifiantAppel, e.Message());
    return;
  }
  Lancer(tsfDroitEcriture, AIdentifiantAppel, [chemin](TTraitement& T) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(chemin, ec)))
    {
      // Without waiting: a pipe with no reader would hold the thread for ever.
      const int fd = ::open(chemin.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat st{};
      T.Booleen = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (fd < 0)
        T.Texte = std::strerror(errno);
      else if (!T.Booleen)
        T.Texte = std::strerror(EINVAL);
      if (fd >= 0) ::close(fd);
    }
    else
      T.Booleen = DroitReelDEcrireDansRepertoire(DossierDe(chemin));
  });
}

void TImplSystemeFichierADistance::GetRepertoiresFilsAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                           const std::string& ARepertoirePere, bool AFichiersCaches)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->GetRepertoiresFilsAsync(ACible, AIdentifiantAppel, ARepertoirePere, AFichiersCaches);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string pere;
  try
  {
    pere = FRacine.Resoudre(ARepertoirePere);
  }
  catch (const Exception& e)
  {
    RepondreException(Appelant(), AIdentifiantAppel, e.Message());
    return;
  }
  Lancer(tsfRepertoiresFils, AIdentifiantAppel, [pere, AFichiersCaches](TTraitement& T) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(pere, ec)))
      throw Exception(Format(LoadResString(SystemeFichierADistance_RS_DossierInexistant_S), {pere}));
    for (const auto& e : fs::directory_iterator(pere))
      if (EntreeRetenue(e, AFichiersCaches) && e.is_directory()) T.Noms.push_back(e.path().string());
  });
}

void TImplSystemeFichierADistance::GetRepertoiresEtFichiersAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                                 const std::string& ARepertoirePere,
                                                                 const std::vector<std::string>& AFiltres, bool AFichiersCaches)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur())
        n->GetRepertoiresEtFichiersAsync(ACible, AIdentifiantAppel, ARepertoirePere, AFiltres, AFichiersCaches);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string pere;
  try
  {
    pere = FRacine.Resoudre(ARepertoirePere);
  }
  catch (const Exception& e)
  {
    RepondreException(Appelant(), AIdentifiantAppel, e.Message());
    return;
  }
  std::vector<std::string> masques;
  for (const auto& f : AFiltres) masques.push_back("*" + f);
  Lancer(tsfRepertoiresEtFichiers, AIdentifiantAppel, [pere, masques, AFichiersCaches](TTraitement& T) {
    std::error_code ec;
    fs::directory_iterator it(pere, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
      if (ec) break;
      const fs::directory_entry& e = *it;
      if (!EntreeRetenue(e, AFichiersCaches)) continue;
      const std::string nom = e.path().filename().string();
      std::error_code ec2;
      if (e.is_directory(ec2))
      {
        T.Entrees.push_back({false, nom, 0, DateModification(e.path().string())});
        continue;
      }
      bool retenu = false;
      for (const auto& m : masques)
        if (::fnmatch(m.c_str(), nom.c_str(), FNM_CASEFOLD) == 0)
        {
          retenu = true;
          break;
        }
      if (!retenu) continue;
      const auto taille = e.file_size(ec2);
      T.Entrees.push_back({true, nom, ec2 ? 0 : static_cast<std::int64_t>(taille), DateModification(e.path().string())});
    }
  });
}

void TImplSystemeFichierADistance::CreerDossierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                     const std::string& ADossierPere, const std::string& ANouveauRepertoire)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->CreerDossierAsync(ACible, AIdentifiantAppel, ADossierPere, ANouveauRepertoire);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TGUID appelant = Appelant();
  try
  {
    const std::string chemin = FRacine.Joindre(ADossierPere, ANouveauRepertoire);
    std::error_code ec;
    fs::create_directories(chemin, ec);
    if (ec) throw Exception(ec.message());
  }
  catch (const Exception& e)
  {
    RepondreException(appelant, AIdentifiantAppel, e.Message());
    return;
  }
  Repondre(appelant, [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseCreerDossierAsync(AIdentifiantAppel); });
}

void TImplSystemeFichierADistance::RenommerDossierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                        const std::string& ADossierPere, const std::string& AAncienNom,
                                                        const std::string& ANouveauNom)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->RenommerDossierAsync(ACible, AIdentifiantAppel, ADossierPere, AAncienNom, ANouveauNom);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TGUID appelant = Appelant();
  try
  {
    const std::string ancien = FRacine.Joindre(ADossierPere, AAncienNom);
    const std::string nouveau = FRacine.Joindre(ADossierPere, ANouveauNom);
    // The root itself stays where it is.
    if (ancien == FRacine.Racine() || nouveau == FRacine.Racine())
      throw Exception(Format(LoadResString(SystemeFichierADistance_RS_HorsRacine_S), {ancien == FRacine.Racine() ? AAncienNom : ANouveauNom}));
    if (::rename(ancien.c_str(), nouveau.c_str()) != 0) throw Exception(std::strerror(errno));
  }
  catch (const Exception& e)
  {
    RepondreException(appelant, AIdentifiantAppel, e.Message());
    return;
  }
  Repondre(appelant, [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseRenommerDossierAsync(AIdentifiantAppel); });
}

TDisqueOuPartageDynArray TImplSystemeFichierADistance::LirePartages()
{
  TDisqueOuPartageDynArray r;
  if (!FPersistance) return r;
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  if (!FPersistance->AtteindreNoeud(NOEUD_PARTAGES, noeud, modele, version) || modele) return r;
  for (IDOMNode p = noeud.child("PARTAGE"); p; p = p.next_sibling("PARTAGE")) r.push_back({std::string(), p.text().get()});
  return r;
}

void TImplSystemeFichierADistance::ModifierPartage(const std::string& APartage, bool AAjouter)
{
  if (!FPersistance) throw Exception(LoadResString(SystemeFichierADistance_RS_SansRacine));
  IDOMNode noeud = FPersistance->AjouterNoeud(NOEUD_PARTAGES, 1, false);
  // The share is a value, never part of the expression.
  pugi::xpath_variable_set variables;
  variables.set("partage", APartage.c_str());
  for (const pugi::xpath_node& n : SelectionnerNoeuds(noeud, "PARTAGE[. = $partage]", &variables))
    TXMLUtils::SupprimerNoeud(n.node());
  if (AAjouter) TXMLUtils::AjouterNoeudTexte(noeud, "PARTAGE", APartage);
  if (!FPersistance->EcrireFichier()) throw Exception(std::strerror(errno ? errno : EIO));
}

void TImplSystemeFichierADistance::DeclarerPartageAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                        const std::string& APartage)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->DeclarerPartageAsync(ACible, AIdentifiantAppel, APartage);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TGUID appelant = Appelant();
  try
  {
    ModifierPartage(APartage, true);
  }
  catch (const std::exception& e)
  {
    RepondreException(appelant, AIdentifiantAppel, e.what());
    return;
  }
  Repondre(appelant, [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseDeclarerPartageAsync(AIdentifiantAppel); });
}

void TImplSystemeFichierADistance::SupprimerDeclarationPartageAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                                    const std::string& APartage)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->SupprimerDeclarationPartageAsync(ACible, AIdentifiantAppel, APartage);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  const TGUID appelant = Appelant();
  try
  {
    ModifierPartage(APartage, false);
  }
  catch (const std::exception& e)
  {
    RepondreException(appelant, AIdentifiantAppel, e.what());
    return;
  }
  Repondre(appelant,
           [&](IServiceNotifSystemeFichierADistance& N) { N.SurReponseSupprimerDeclarationPartageAsync(AIdentifiantAppel); });
}

void TImplSystemeFichierADistance::RecupererContenuFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                                const std::string& AChemin)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->RecupererContenuFichierAsync(ACible, AIdentifiantAppel, AChemin);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string chemin;
  const std::int64_t maximum = FParametres.TailleMaximale;
  try
  {
    chemin = FRacine.Resoudre(AChemin);
    struct stat st{};
    if (::lstat(chemin.c_str(), &st) == 0 && st.st_size > maximum)
      throw Exception(Format(LoadResString(SystemeFichierADistance_RS_TropGros_S), {std::to_string(maximum)}));
  }
  catch (const Exception& e)
  {
    RepondreException(Appelant(), AIdentifiantAppel, e.Message());
    return;
  }
  Lancer(tsfLecture, AIdentifiantAppel, [chemin, maximum](TTraitement& T) {
    // Any failure answers an empty content.
    // Regular files only: a pipe or a device could hold the thread, and the relay's stop, for ever.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
      ::close(fd);
      return;
    }
    TBytes contenu;
    std::uint8_t tampon[65536];
    for (;;)
    {
      const ssize_t n = ::read(fd, tampon, sizeof tampon);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
      {
        if (n == 0) T.Contenu = std::move(contenu);
        break;
      }
      // Grown past the bound since the request: no content.
      if (static_cast<std::int64_t>(contenu.size()) + n > maximum) break;
      contenu.insert(contenu.end(), tampon, tampon + n);
    }
    ::close(fd);
  });
}

void TImplSystemeFichierADistance::EnregistrerContenuFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                                  const std::string& AChemin, const TBytes& AContenu)
{
  switch (Router(ACible))
  {
    case TypeRoutage::Relayer:
      if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->EnregistrerContenuFichierAsync(ACible, AIdentifiantAppel, AChemin, AContenu);
      return;
    case TypeRoutage::Ignorer: return;
    case TypeRoutage::Local: break;
  }
  std::string chemin;
  try
  {
    if (static_cast<std::int64_t>(AContenu.size()) > FParametres.TailleMaximale)
      throw Exception(Format(LoadResString(SystemeFichierADistance_RS_TropGros_S), {std::to_string(FParametres.TailleMaximale)}));
    chemin = FRacine.Resoudre(AChemin);
  }
  catch (const Exception& e)
  {
    RepondreException(Appelant(), AIdentifiantAppel, e.Message());
    return;
  }
  // A bare name has no folder to write into.
  const bool sansDossier = AChemin.find('/') == std::string::npos;
  Lancer(tsfEcriture, AIdentifiantAppel, [chemin, sansDossier, contenu = AContenu](TTraitement& T) {
    if (sansDossier) return;
    const std::string dossier = DossierDe(chemin);
    if (!Fichiers::CreerDossiers(dossier)) return;
    // Written beside the file and renamed over it: a failed write leaves the old file whole.
    T.Booleen = Fichiers::EcrireAtomique(
        chemin, std::string_view(reinterpret_cast<const char*>(contenu.data()), contenu.size()));
  });
}

// -- Answers from elsewhere ------------------------------------------------------

#define KV_SF_RELAYER(APPEL)                                       \
  if (!FRelayerReponses) return;                                   \
  if (TRef<IServiceNotifSystemeFichierADistance> n = GetNotifieur()) n->APPEL;

void TImplSystemeFichierADistance::SurReponseInfosServeurAsync(const TGUID& I, const std::string& U, const std::string& D,
                                                               const std::string& M, const TDisqueOuPartageDynArray& L,
                                                               const TDisqueOuPartageDynArray& P)
{
  KV_SF_RELAYER(SurReponseInfosServeurAsync(I, U, D, M, L, P))
}
void TImplSystemeFichierADistance::SurReponsePartageMemorisesAsync(const TGUID& I, const TDisqueOuPartageDynArray& A)
{
  KV_SF_RELAYER(SurReponsePartageMemorisesAsync(I, A))
}
void TImplSystemeFichierADistance::SurReponseEstUnCheminAccessibleAsync(const TGUID& I, bool A)
{
  KV_SF_RELAYER(SurReponseEstUnCheminAccessibleAsync(I, A))
}
void TImplSystemeFichierADistance::SurReponseTestDroitEcritureFichierAsync(const TGUID& I, bool A, const std::string& T)
{
  KV_SF_RELAYER(SurReponseTestDroitEcritureFichierAsync(I, A, T))
}
void TImplSystemeFichierADistance::SurReponseRepertoiresFilsAsync(const TGUID& I, const std::vector<std::string>& A)
{
  KV_SF_RELAYER(SurReponseRepertoiresFilsAsync(I, A))
}
void TImplSystemeFichierADistance::SurReponseRepertoiresEtFichiersAsync(const TGUID& I, const TFichierOuRepertoireDynArray& A)
{
  KV_SF_RELAYER(SurReponseRepertoiresEtFichiersAsync(I, A))
}
void TImplSystemeFichierADistance::SurReponseCreerDossierAsync(const TGUID& I) { KV_SF_RELAYER(SurReponseCreerDossierAsync(I)) }
void TImplSystemeFichierADistance::SurReponseRenommerDossierAsync(const TGUID& I)
{
  KV_SF_RELAYER(SurReponseRenommerDossierAsync(I))
}
void TImplSystemeFichierADistance::SurReponseDeclarerPartageAsync(const TGUID& I)
{
  KV_SF_RELAYER(SurReponseDeclarerPartageAsync(I))
}
void TImplSystemeFichierADistance::SurReponseSupprimerDeclarationPartageAsync(const TGUID& I)
{
  KV_SF_RELAYER(SurReponseSupprimerDeclarationPartageAsync(I))
}
void TImplSystemeFichierADistance::SurReponseRecupererContenuFichierAsync(const TGUID& I, const TBytes& A)
{
  KV_SF_RELAYER(SurReponseRecupererContenuFichierAsync(I, A))
}
void TImplSystemeFichierADistance::SurReponseEnregistrerContenuFichierAsync(const TGUID& I, bool A)
{
  KV_SF_RELAYER(SurReponseEnregistrerContenuFichierAsync(I, A))
}
void TImplSystemeFichierADistance::SurException(const TGUID& I, const std::string& M) { KV_SF_RELAYER(SurException(I, M)) }
#undef KV_SF_RELAYER

// ---------------------------------------------------------------------------

TImplSystemeFichierADistancePourSI::TImplSystemeFichierADistancePourSI(
    IPersistanceParametresApplicatif* APersistance, TypeParametresSystemeFichiers AParametres,
    std::function<std::vector<TInterlocuteurServiceCommunication*>()> APairs)
    : TImplSystemeFichierADistance(APersistance, std::string(), true, std::move(AParametres)), FPairs(std::move(APairs))
{
}

TRef<TNotifieurSystemeFichiers> TImplSystemeFichierADistancePourSI::Notifieur()
{
  if (!FNotifieur)
    FNotifieur = NouveauRef<TNotifieurSystemeFichiers>([this] {
      return FPairs ? FPairs() : std::vector<TInterlocuteurServiceCommunication*>();
    });
  return FNotifieur;
}

TRef<IServiceNotifSystemeFichierADistance> TImplSystemeFichierADistancePourSI::GetNotifieur() { return Notifieur()->Tous(); }

void TImplSystemeFichierADistancePourSI::Repondre(const TGUID& AAppelant,
                                                  const std::function<void(IServiceNotifSystemeFichierADistance&)>& AAppel)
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
        TInfoMethodeServiceInvocable* m = d->GetMethode(i);
        m->SetAutorisationsSpeciales(m->AutorisationsSpeciales() | AUT_DestinataireUnique);
      }
      DeclarerProxy(ProxyNotification(d.get()).get());
    }
  };
  ::DeclarerProxiesNotification<TDecl>(AGestionnaire, AInvocateur);
}

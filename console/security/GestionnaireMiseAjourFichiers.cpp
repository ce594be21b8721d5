/*
 * Keeps the declared files and their addresses in a table used on one thread, and runs each fetch
 * on a thread of its own. Actualiser hands an entry to Lancer, which copies what the fetch needs
 * into a TTravail; Telecharger works on that copy and touches neither FEntrees nor FAbonnes. Its
 * result is posted to Terminer, which joins the thread, calls the subscribers and launches again
 * if asked meanwhile. While a fetch runs, the threads meet on the request pointer, under its
 * mutex, and on the abandon flag.
 */
#include "console/security/GestionnaireMiseAjourFichiers.h"

#include <QMetaObject>
#include <QObject>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TGestionnaireMiseAjourFichiers)

namespace
{
constexpr int DELAI_CONNEXION_MS = 10000;
constexpr int DELAI_REPONSE_MS = 30000;

// A file that cannot be opened reads as empty, so a first download always counts as a change: a
// document with a root element is never empty.
std::string Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return f ? std::string((std::istreambuf_iterator<char>(f)), {}) : std::string();
}
}  // namespace

// One fetch: what it needs, copied on the GUI thread, and the request that the end of the
// manager interrupts.
struct TGestionnaireMiseAjourFichiers::TTravail
{
  // A key, not a pointer to the entry, which OublierFichier may erase during the fetch.
  std::string Cle;
  std::vector<std::string> Urls;
  std::string Chemin;
  TRef<ISessionsClientsHttp> Sessions;
  std::mutex Verrou;
  TRequeteHttp* Requete = nullptr;  // guarded by Verrou
  std::atomic<bool> Abandonne{false};
  std::thread Fil;
};

struct TGestionnaireMiseAjourFichiers::TResultat
{
  bool Succes = false;
  bool Modifie = false;
  std::string Message;
};

TGestionnaireMiseAjourFichiers::TGestionnaireMiseAjourFichiers(ISessionsClientsHttp* ASessions)
    : TObjetInterfacable(true), FSessions(ASessions), FRelais(std::make_unique<QObject>())
{
}

TGestionnaireMiseAjourFichiers::~TGestionnaireMiseAjourFichiers()
{
  // All fetches are interrupted before the first join, so the waits overlap instead of adding up.
  for (const auto& t : FTravaux)
  {
    // Set before the lock is taken: a worker that has not yet published its request finds the flag
    // under that lock and gives up; one that has is interrupted here.
    t->Abandonne = true;
    std::lock_guard v(t->Verrou);
    if (t->Requete) t->Requete->Interrompre();
  }
  for (const auto& t : FTravaux)
    if (t->Fil.joinable()) t->Fil.join();
  // The answers still queued go with their receiver.
  FRelais.reset();
}

// The last four parameters are ignored. Declaring again keeps the addresses and the state of a
// running fetch, which still writes to the path it copied at its start.
void TGestionnaireMiseAjourFichiers::DeclarerFichier(const TGUID& AIdentifiant, const std::string& ANomFichier,
                                                     const std::string& ADossier, std::int32_t, std::int32_t, bool, bool)
{
  TEntree& e = FEntrees[AIdentifiant.ToString()];
  e.NomFichier = ANomFichier;
  e.Dossier = ADossier;
}

void TGestionnaireMiseAjourFichiers::OublierFichier(const TGUID& AIdentifiant)
{
  // A fetch under way finishes for nobody.
  FEntrees.erase(AIdentifiant.ToString());
}

void TGestionnaireMiseAjourFichiers::DeclarerUrl(const TGUID& AIdentifiant, const std::string& AUrl)
{
  DefinirUrls(AIdentifiant, AUrl.empty() ? std::vector<std::string>{} : std::vector<std::string>{AUrl});
}

void TGestionnaireMiseAjourFichiers::DefinirUrls(const TGUID& AIdentifiant, const std::vector<std::string>& AUrls)
{
  FEntrees[AIdentifiant.ToString()].Urls = AUrls;
}

std::string TGestionnaireMiseAjourFichiers::CheminFichier(const TGUID& AIdentifiant)
{
  auto it = FEntrees.find(AIdentifiant.ToString());
  if (it == FEntrees.end() || it->second.NomFichier.empty()) return {};
  const std::string chemin = (std::filesystem::path(it->second.Dossier) / it->second.NomFichier).string();
  // With an error_code, a path that cannot be examined counts as no copy instead of throwing.
  std::error_code e;
  return std::filesystem::is_regular_file(chemin, e) ? chemin : std::string();
}

void TGestionnaireMiseAjourFichiers::Actualiser(const TGUID& AIdentifiant)
{
  const std::string cle = AIdentifiant.ToString();
  auto it = FEntrees.find(cle);
  if (it == FEntrees.end() || it->second.NomFichier.empty() || it->second.Urls.empty()) return;
  if (it->second.EnCours)
  {
    // A flag, not a counter: three requests during one fetch give a single rerun, with the
    // addresses held by then.
    it->second.ARefaire = true;
    return;
  }
  Lancer(cle, it->second);
}

bool TGestionnaireMiseAjourFichiers::EnCours(const TGUID& AIdentifiant) const
{
  auto it = FEntrees.find(AIdentifiant.ToString());
  return it != FEntrees.end() && it->second.EnCours;
}

void TGestionnaireMiseAjourFichiers::Abonner(INotifMiseAJourFichier* AAbonne)
{
  // A subscriber added twice is called twice, and Desabonner removes one entry per call.
  if (AAbonne) FAbonnes.emplace_back(AAbonne);
}

void TGestionnaireMiseAjourFichiers::Desabonner(INotifMiseAJourFichier* AAbonne)
{
  auto it = std::find_if(FAbonnes.begin(), FAbonnes.end(), [AAbonne](const auto& A) { return A.get() == AAbonne; });
  if (it != FAbonnes.end()) FAbonnes.erase(it);
}

void TGestionnaireMiseAjourFichiers::Lancer(const std::string& ACle, TEntree& AEntree)
{
  auto travail = std::make_shared<TTravail>();
  travail->Cle = ACle;
  travail->Urls = AEntree.Urls;
  travail->Chemin = (std::filesystem::path(AEntree.Dossier) / AEntree.NomFichier).string();
  // The worker's own sessions: those of the GUI thread are not shared across threads.
  if (FSessions) travail->Sessions = FSessions->NouvelAccesPartage();
  AEntree.EnCours = true;
  AEntree.ARefaire = false;
  FTravaux.push_back(travail);
  QObject* relais = FRelais.get();
  // The worker must not touch Fil, which is still being assigned when it starts; its captured
  // pointer keeps the TTravail alive until it ends.
  travail->Fil = std::thread([this, travail, relais] {
    const TResultat r = Telecharger(*travail);
    if (travail->Abandonne) return;
    // The manager waits for this thread before its receiver goes: the receiver is there.
    QMetaObject::invokeMethod(relais, [this, travail, r] { Terminer(travail, r); }, Qt::QueuedConnection);
  });
}

// Tries the addresses in order and stops at the first good document. Each failure overwrites
// Message: if the first address answers 404 and the second is not https, only the second is
// reported.
TGestionnaireMiseAjourFichiers::TResultat TGestionnaireMiseAjourFichiers::Telecharger(TTravail& ATravail)
{
  TResultat r;
  if (!ATravail.Sessions) return r;
  for (const std::string& url : ATravail.Urls)
  {
    TypeRequeteHttpSimple adresse;
    std::string utilisateur, motDePasse;
    if (!TThreadRequeteHttp::DecomposerUrl(url, adresse, utilisateur, motDePasse) || !adresse.Https)
    {
      r.Message = Format(LoadResString(GestionnaireMiseAjourFichiers_RS_AdresseNonHttps_S), {url});
      continue;
    }
    try
    {
      TClientHttp client(ATravail.Sessions->SessionSelonConfig(), adresse.Hote, adresse.Port);
      TRequeteHttp requete(&client, nullptr, "GET", adresse.Chemin, true, true);
      requete.AffecterTimeOuts(DELAI_CONNEXION_MS, DELAI_CONNEXION_MS, DELAI_REPONSE_MS, DELAI_REPONSE_MS);
      requete.LimiterTailleReponse(TAILLE_MAX_DOCUMENT);
      {
        std::lock_guard v(ATravail.Verrou);
        if (ATravail.Abandonne) return r;
        ATravail.Requete = &requete;
      }
      // Declared after requete, so destroyed before it on each way out (return, continue or
      // exception). The pointer is thus cleared while the request still exists, and the destructor
      // cannot interrupt a dead one.
      struct Oubli
      {
        TTravail& T;
        ~Oubli()
        {
          std::lock_guard v(T.Verrou);
          T.Requete = nullptr;
        }
      } oubli{ATravail};
      requete.Executer({}, {}, false);
      if (requete.CodeStatut() < 200 || requete.CodeStatut() > 299)
      {
        r.Message = Format(LoadResString(GestionnaireMiseAjourFichiers_RS_StatutHttp_SD), {url, requete.CodeStatut()});
        continue;
      }
      const std::string document(requete.Reponse().begin(), requete.Reponse().end());
      // A page of error answered 200 must not replace a good copy.
      pugi::xml_document xml;
      if (!xml.load_buffer(document.data(), document.size()) || !xml.document_element())
      {
        r.Message = Format(LoadResString(GestionnaireMiseAjourFichiers_RS_PasXml_S), {url});
        continue;
      }
      // Compared byte for byte; an identical document leaves the file alone and is still a
      // success.
      r.Modifie = Lire(ATravail.Chemin) != document;
      if (r.Modifie)
      {
        Fichiers::CreerDossiers(std::filesystem::path(ATravail.Chemin).parent_path().string());
        if (!Fichiers::EcrireAtomiquePrive(ATravail.Chemin, document))
        {
          r.Message = Format(LoadResString(GestionnaireMiseAjourFichiers_RS_EcritureImpossible_S), {ATravail.Chemin});
          r.Modifie = false;
          // No other address is tried, since it would be written to the same path.
          return r;
        }
      }
      r.Succes = true;
      r.Message.clear();
      return r;
    }
    catch (const Exception& E)
    {
      r.Message = E.Message();
    }
    catch (const std::exception& E)
    {
      r.Message = E.what();
    }
  }
  return r;
}

void TGestionnaireMiseAjourFichiers::Terminer(const std::shared_ptr<TTravail>& ATravail, const TResultat& AResultat)
{
  // The worker has already posted its answer, so this wait is short; destroying a std::thread
  // still joinable would end the program.
  if (ATravail->Fil.joinable()) ATravail->Fil.join();
  FTravaux.erase(std::remove(FTravaux.begin(), FTravaux.end(), ATravail), FTravaux.end());
  auto it = FEntrees.find(ATravail->Cle);
  if (it == FEntrees.end()) return;
  // Cleared before the callbacks, so that a subscriber calling Actualiser from one can start a
  // fetch at once.
  it->second.EnCours = false;
  const TGUID id = TGUID::Depuis(ATravail->Cle);
  // Iterates over a copy, because a callback may subscribe or unsubscribe; one removed during the
  // loop still hears this answer.
  const auto abonnes = FAbonnes;
  for (const auto& a : abonnes)
    try
    {
      if (AResultat.Succes)
        a->SurReponse(id, AResultat.Modifie);
      else
        a->SurErreur(id, AResultat.Message);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TGestionnaireMiseAjourFichiers.Terminer");
    }
  // Asked again meanwhile (another address, or the user's refresh).
  it = FEntrees.find(ATravail->Cle);
  // Looked up again because a callback may have erased the entry.
  if (it != FEntrees.end() && it->second.ARefaire) Lancer(ATravail->Cle, it->second);
}

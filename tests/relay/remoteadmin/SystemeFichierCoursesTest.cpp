// The remote file system while the tree changes under it: a thread swaps a folder of the
// root (or the last part of a path) with a link to a folder outside the root, again and
// again, while a console lists, reads, writes, renames and deletes through that path.
// Whatever the timing, the canary outside the root is never read, changed or removed, and
// nothing is created beside it.
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "platform/core/DossierConfine.h"
#include "tests/relay/remoteadmin/CanalAvecConsoles.h"

namespace
{
// Requests sent before waiting for their answers: the channel's round trips overlap with
// the worker threads.
constexpr int LOT = 200;
// The sanitizer build runs a fifth of the requests, to stay within its time (about 20 s).
#if defined(__SANITIZE_ADDRESS__)
constexpr int ECHELLE = 5;
#else
constexpr int ECHELLE = 1;
#endif

struct TCasCourse
{
  const char* Nom;
  bool DernierePartie;  // the link stands at the path's last part, not in its middle
  bool SansOpenat2;     // resolved as on a kernel without openat2
  int Operations;
};
void PrintTo(const TCasCourse& C, std::ostream* O) { *O << C.Nom; }

// What must never change outside the root.
struct TEtatDehors
{
  struct stat Dossier{}, Canari{};
  bool operator==(const TEtatDehors& A) const
  {
    auto pareil = [](const struct stat& X, const struct stat& Y) {
      return X.st_ino == Y.st_ino && X.st_size == Y.st_size && X.st_mode == Y.st_mode && X.st_nlink == Y.st_nlink &&
             X.st_mtim.tv_sec == Y.st_mtim.tv_sec && X.st_mtim.tv_nsec == Y.st_mtim.tv_nsec &&
             X.st_ctim.tv_sec == Y.st_ctim.tv_sec && X.st_ctim.tv_nsec == Y.st_ctim.tv_nsec &&
             // A read, or a listing, moves the access time back past the modification time.
             X.st_atim.tv_sec == Y.st_atim.tv_sec && X.st_atim.tv_nsec == Y.st_atim.tv_nsec;
    };
    return pareil(Dossier, A.Dossier) && pareil(Canari, A.Canari);
  }
};

class CoursesCheminsSystemeFichiers : public CanalAvecConsoles, public testing::WithParamInterface<TCasCourse>
{
protected:
  void SetUp() override
  {
    CanalAvecConsoles::SetUp();
    // In memory where the machine has it: thousands of flushed writes on a disk would
    // take the test's whole time.
    char m[] = "/dev/shm/kvcourseXXXXXX";
    if (::mkdtemp(m))
    {
      EnMemoire = m;
      Racine = EnMemoire + "/racine";
      fs::create_directories(Racine);
    }
  }
  void TearDown() override
  {
    DossierConfine::SimulerSansOpenat2(false);
    CanalAvecConsoles::TearDown();
    if (!EnMemoire.empty()) fs::remove_all(EnMemoire);
  }
  std::string Dossier(const std::string& ANom) const { return EnMemoire.empty() ? Chemin(ANom) : EnMemoire + "/" + ANom; }

  // Access times older than the modification times: under relatime the first read (or
  // listing) afterwards moves them.
  static void VieillirAcces(const std::string& AChemin)
  {
    const timespec t[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, AChemin.c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
  }
  TEtatDehors EtatDehors() const
  {
    TEtatDehors e;
    ::lstat(Dehors.c_str(), &e.Dossier);
    ::lstat((Dehors + "/canari.txt").c_str(), &e.Canari);
    return e;
  }

  std::string EnMemoire;
  std::string Dehors;
};

void Echanger(const std::string& AUn, const std::string& AAutre)
{
  ::renameat2(AT_FDCWD, AUn.c_str(), AT_FDCWD, AAutre.c_str(), RENAME_EXCHANGE);
}

std::set<std::string> Noms(const std::string& ADossier)
{
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(ADossier)) r.insert(e.path().filename().string());
  return r;
}
}  // namespace

TEST_P(CoursesCheminsSystemeFichiers, RienNeSortDeLaRacine)
{
  const TCasCourse cas = GetParam();
  const int operations = cas.Operations / ECHELLE;
  DossierConfine::SimulerSansOpenat2(cas.SansOpenat2);
  Dehors = Dossier("dehors");
  fs::create_directories(Dehors);
  const std::string canari = "CANARI-" + TKVFactoryGUID::NouveauGUID().ToString();
  Ecrire(Dehors + "/canari.txt", canari);
  Ecrire(Dehors + "/temoin-dehors.txt", "t");

  // D: the folder the requests go through; F: a file in it, or the path's last part.
  std::string D, F;
  std::function<void()> Basculer;
  if (!cas.DernierePartie)
  {
    // "a" is by turns a real folder and a link to the outside folder.
    fs::create_directories(Racine + "/a");
    Ecrire(Racine + "/a/f.txt", "interne");
    fs::create_directory_symlink(Dehors, Racine + "/x");
    D = "a";
    F = "a/canari.txt";
    Basculer = [&] { Echanger(Racine + "/a", Racine + "/x"); };
  }
  else
  {
    // "d/s" is by turns a folder and a link to the outside folder; "d/f" by turns a file
    // and a link to the canary.
    fs::create_directories(Racine + "/d/s");
    Ecrire(Racine + "/d/s/f.txt", "interne");
    fs::create_directory_symlink(Dehors, Racine + "/d/y");
    D = "d/s";
    F = "d/f";
    Basculer = [&, tour = 0]() mutable {
      Echanger(Racine + "/d/s", Racine + "/d/y");
      if (++tour % 2)
      {
        ::symlink((Dehors + "/canari.txt").c_str(), (Racine + "/d/.l").c_str());
        ::rename((Racine + "/d/.l").c_str(), (Racine + "/d/f").c_str());
      }
      else
      {
        Ecrire(Racine + "/d/.r", "interne");
        ::rename((Racine + "/d/.r").c_str(), (Racine + "/d/f").c_str());
      }
    };
  }
  VieillirAcces(Dehors + "/canari.txt");
  VieillirAcces(Dehors);
  const TEtatDehors avant = EtatDehors();

  Construire("<TRAITEMENTSSIMULTANES>" + std::to_string(LOT) + "</TRAITEMENTSSIMULTANES>");
  TConsoleEssai& console = Console();
  TEcouteSystemeFichiers& ecoute = Ecoute(console);
  const auto S = console.Appels<IServiceNotifSystemeFichierADistance>();
  using TDemande = std::function<void(const TGUID&)>;
  const std::vector<TDemande> demandes = {
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "", I, D, std::vector<std::string>{"*"}, true); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresFilsAsync, "", I, D, true); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, F); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, D + "/canari.txt"); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, F, TBytes{'e', 'c', 'r', 'a', 's', 'e'}); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, D + "/canari.txt", TBytes{'e'}); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, D + "/sous/n.txt", TBytes{'n'}); },
      // Through the link, these two would move the canary away and back.
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RenommerDossierAsync, "", I, D, "canari.txt", "f.txt"); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RenommerDossierAsync, "", I, D, "f.txt", "canari.txt"); },
      // A real write check creates a file in the folder and deletes it.
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EstUnCheminAccessibleAsync, "", I, D, false, true); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::TesterDroitEcritureFichierAsync, "", I, D + "/canari.txt"); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::TesterDroitEcritureFichierAsync, "", I, D + "/nouveau.txt"); },
      [&](const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::CreerDossierAsync, "", I, D, "nouveau"); },
  };

  std::atomic<bool> fin{false};
  std::atomic<int> bascules{0};
  std::thread perturbateur([&] {
    while (!fin.load())
    {
      Basculer();
      ++bascules;
    }
  });

  int lus = 0, listes = 0;
  bool fuite = false;
  for (int fait = 0; fait < operations && !fuite;)
  {
    std::vector<TGUID> lot;
    for (int i = 0; i < LOT && fait < operations; ++i, ++fait)
    {
      lot.push_back(TKVFactoryGUID::NouveauGUID());
      demandes[fait % demandes.size()](lot.back());
    }
    const bool repondu = Attendre([&] {
      return std::all_of(lot.begin(), lot.end(), [&](const TGUID& I) { return ecoute.Recus.count(I) != 0; });
    }, 20);
    if (!repondu)
    {
      ADD_FAILURE() << "sans réponse après " << fait << " demandes";
      break;
    }
    for (const TGUID& I : lot)
    {
      const TEcouteSystemeFichiers::TRecu& r = ecoute.Recus[I];
      const std::string contenu(r.Contenu.begin(), r.Contenu.end());
      if (contenu.find("CANARI") != std::string::npos) fuite = true;
      if (!contenu.empty()) ++lus;
      if (!r.Entrees.empty()) ++listes;
      for (const auto& e : r.Entrees)
        if (e.Nom == "temoin-dehors.txt") fuite = true;
      for (const auto& n : r.Noms)
        if (n.find("temoin-dehors") != std::string::npos) fuite = true;
    }
    ecoute.Recus.clear();
  }
  fin = true;
  perturbateur.join();

  EXPECT_FALSE(fuite) << "the outside folder reached the console";
  // Compared before anything here reads the outside folder.
  EXPECT_TRUE(avant == EtatDehors()) << "the outside folder or its canary changed, or was read";
  EXPECT_EQ(Lire(Dehors + "/canari.txt"), canari);
  EXPECT_EQ(Noms(Dehors), (std::set<std::string>{"canari.txt", "temoin-dehors.txt"}));
  // The race was run, and the requests did reach the real folder in between.
  EXPECT_GT(bascules.load(), 100);
  EXPECT_GT(listes, 0);
  EXPECT_GT(lus, 0);
}

INSTANTIATE_TEST_SUITE_P(, CoursesCheminsSystemeFichiers,
                         // The walk without openat2 has its own cases in platform/core: a shorter run here.
                         testing::Values(TCasCourse{"LienAuMilieu", false, false, 10000},
                                         TCasCourse{"LienEnDernier", true, false, 10000},
                                         TCasCourse{"LienAuMilieuSansOpenat2", false, true, 2500},
                                         TCasCourse{"LienEnDernierSansOpenat2", true, true, 2500}),
                         [](const testing::TestParamInfo<TCasCourse>& I) { return std::string(I.param.Nom); });

// The remote file system: where clients' paths land under the root folder, and the service
// as test consoles use it over the channel's local socket.
#include "framework/core/ServicesApplication.h"
#include "tests/relay/remoteadmin/CanalAvecConsoles.h"

namespace
{
// Where the paths land: the cases share one root holding a folder, a link to "/" and a
// link to a folder inside the root.
class RacineSystemeFichiers : public EnvironnementIsole
{
};

// The path rules are tried first on TRacineSystemeFichiers alone; later tests go through a
// console's requests over the channel, and one replaces the channel with a listener. Here each row
// is resolved and a thrown Exception counts as an empty result. A relative path starts at the
// root, dots are folded, and the result must be the root or lie below it without passing through a
// link.
TEST_F(RacineSystemeFichiers, CheminsResolusSousLaRacineSansSuivreLesLiens)
{
  const std::string racine = Chemin("racine");
  fs::create_directories(racine + "/sous/dossier");
  // One link leads out of the root and the other stays inside it; both must be refused.
  fs::create_directory_symlink("/", racine + "/versracine");
  fs::create_directory_symlink(racine + "/sous", racine + "/interne");
  const TRacineSystemeFichiers r(racine);
  struct TCas
  {
    std::string Chemin;
    std::string Attendu;  // empty: refused
  };
  // "sous/../sous/x" folds to "sous/x" and is accepted although x does not exist, while
  // "sous/../.." folds to the root's parent and is refused. The row with racine + "2/x" begins
  // with the root's text but names a sibling folder, so comparing prefixes without the separator
  // would let it through.
  const std::vector<TCas> cas = {
      {"", racine},
      {".", racine},
      {racine, racine},
      {"sous/dossier", racine + "/sous/dossier"},
      {racine + "/sous/./dossier/", racine + "/sous/dossier"},
      {"sous/../sous/x", racine + "/sous/x"},
      {"inexistant/plus/loin", racine + "/inexistant/plus/loin"},
      {"..", ""},
      {"sous/../..", ""},
      {"../racine2", ""},
      {"/etc/passwd", ""},
      {"/", ""},
      {racine + "2/x", ""},
      {"versracine", ""},
      {"versracine/etc/passwd", ""},
      // Even a link that stays inside the root is refused: no link is followed.
      {"interne/dossier", ""},
  };
  for (const TCas& c : cas)
  {
    std::string obtenu;
    try
    {
      obtenu = r.Resoudre(c.Chemin);
    }
    catch (const Exception&)
    {
      obtenu.clear();
    }
    EXPECT_EQ(obtenu, c.Attendu) << "'" << c.Chemin << "'";
  }
  EXPECT_EQ(r.Joindre(racine + "/sous", "neuf"), racine + "/sous/neuf");
  // Joined with the standard path operator, an absolute name would replace the folder altogether,
  // so it has to be refused.
  EXPECT_THROW(r.Joindre(racine + "/sous", "/tmp"), Exception);
  // An empty root opens nothing: even a plain relative name is refused.
  EXPECT_THROW(TRacineSystemeFichiers("").Resoudre("x"), Exception);
}

// The relay's own folders are refused whatever the root, but for the free folder inside
// them; a folder that holds one of them cannot be moved.
TEST_F(RacineSystemeFichiers, DossiersDuRelaisRefuses)
{
  const std::string racine = Chemin("racine");
  fs::create_directories(racine + "/relais/libre");
  // The empty entry among the reserved folders must count for nothing; if it stood for the root,
  // "autre/x" would be refused.
  const TRacineSystemeFichiers r(racine, {racine + "/relais", ""}, racine + "/relais/libre");
  // "relais2/x" only shares its first letters with the reserved folder and is accepted.
  // "relais/libre/../x" passes through the free folder but folds to "relais/x", so it is refused:
  // the check must come after the folding.
  const std::pair<std::string, bool> cas[] = {
      {"autre/x", true},          {"relais2/x", true},          {"relais/libre", true},
      {"relais/libre/x", true},   {"relais", false},            {"relais/ponteral.xcfg", false},
      {"relais/Journaux/x", false}, {"relais/libre/../x", false}, {racine + "/relais", false},
  };
  for (const auto& [chemin, accepte] : cas)
  {
    bool lu = true;
    try
    {
      // Only the throw matters here; the result is dropped.
      r.Analyser(chemin);
    }
    catch (const Exception&)
    {
      lu = false;
    }
    EXPECT_EQ(lu, accepte) << chemin;
  }
  // The root counts because it holds the reserved folder, and that folder counts itself. The free
  // folder lies inside a reserved one but holds none, so it does not.
  for (const auto& [chemin, contient] : std::vector<std::pair<std::string, bool>>{
           {racine, true}, {racine + "/relais", true}, {racine + "/relais/libre", false}, {racine + "/autre", false}})
    EXPECT_EQ(r.ContientReserve(chemin), contient) << chemin;
}

TBytes Octets(const std::string& S) { return TBytes(S.begin(), S.end()); }

// find's view of a folder at depth 1, without dot names and links.
std::set<std::string> Find(const std::string& ADossier, const std::string& ATypes)
{
  // Gives the listings a reference that owes nothing to the code under test.
  std::set<std::string> r;
  const std::string commande =
      "find '" + ADossier + "' -mindepth 1 -maxdepth 1 -not -name '.*' \\( " + ATypes + " \\) -printf '%f\\n'";
  FILE* f = ::popen(commande.c_str(), "r");
  // With no find to run, the set is empty and the caller's comparison fails.
  if (!f) return r;
  char ligne[4096];
  while (std::fgets(ligne, sizeof ligne, f))
  {
    std::string s(ligne);
    // fgets keeps the line end, which is not part of the name.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    r.insert(s);
  }
  ::pclose(f);
  return r;
}

// Adds nothing to its base; it gives the tests over the channel a suite name of their own.
class SystemeFichierADistance : public CanalAvecConsoles
{
};
}  // namespace


// A listing is what find sees at depth 1 (no dot names, no links, no special files);
// hidden names come when asked; a path that leaves the root is refused.
TEST_F(SystemeFichierADistance, ListagesConfinesALaRacine)
{
  fs::create_directories(Racine + "/Alpha");
  fs::create_directories(Racine + "/beta");
  fs::create_directories(Racine + "/.cache");
  // The capital extension serves the case-blind filter further down.
  Ecrire(Racine + "/notes.XML", "x");
  Ecrire(Racine + "/lisezmoi.txt", "abc");
  Ecrire(Racine + "/.profil", "p");
  fs::create_directory_symlink("/", Racine + "/versracine");
  fs::create_symlink(Racine + "/notes.XML", Racine + "/lien.xml");
  // A named pipe is neither a folder nor a regular file, so no listing may show it.
  ASSERT_EQ(::mkfifo((Racine + "/tube").c_str(), 0600), 0);
  Construire();
  TConsoleEssai& console = Console();

  // The first argument names a target; left empty, as here, the relay answers by itself.
  auto fils = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresFilsAsync, "", I, Racine, false); });
  ASSERT_EQ(fils.Operation, "SurReponseRepertoiresFilsAsync") << fils.Texte;
  std::set<std::string> noms;
  // Cut down to the last component, to compare with the bare names find prints.
  for (const auto& n : fils.Noms) noms.insert(fs::path(n).filename().string());
  EXPECT_EQ(noms, Find(Racine, "-type d"));
  // The names are also spelled out, so that two empty sets could not pass for a match.
  EXPECT_EQ(noms, (std::set<std::string>{"Alpha", "beta"}));

  auto tout = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "", I, Racine, std::vector<std::string>{"*"}, false); });
  ASSERT_EQ(tout.Operation, "SurReponseRepertoiresEtFichiersAsync") << tout.Texte;
  std::set<std::string> entrees;
  for (const auto& e : tout.Entrees) entrees.insert(e.Nom);
  EXPECT_EQ(entrees, Find(Racine, "-type d -o -type f"));
  for (const auto& e : tout.Entrees)
    {
    // The file holds "abc", hence 3 bytes. That the entry exists at all is settled by the
    // comparison above.
    if (e.Nom == "lisezmoi.txt") { EXPECT_TRUE(e.EstUnFichier && e.Taille == 3); }
  }

  struct TCas
  {
    const char* Nom;
    std::vector<std::string> Filtres;
    bool Caches;
    std::set<std::string> Attendus;
  };
  // Filters act on files only: the folders stay in all three cases, and no filter means no files.
  // ".xml" also takes "notes.XML". Asking for hidden names adds the dot names, but still neither
  // the links nor the pipe.
  const std::vector<TCas> cas = {
      {"sans filtre : les dossiers", {}, false, {"Alpha", "beta"}},
      {"masque sans la casse", {".xml"}, false, {"Alpha", "beta", "notes.XML"}},
      {"cachés demandés", {"*"}, true, {"Alpha", "beta", ".cache", "notes.XML", "lisezmoi.txt", ".profil"}},
  };
  for (const TCas& c : cas)
  {
    // An empty path stands for the root.
    auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "", I, "", c.Filtres, c.Caches); });
    std::set<std::string> obtenus;
    for (const auto& e : r.Entrees) obtenus.insert(e.Nom);
    EXPECT_EQ(obtenus, c.Attendus) << c.Nom;
  }

  // The ways out tried are the parent, relative and absolute, a path elsewhere, and the link to
  // "/", both by itself and passed through.
  for (const std::string& chemin : {std::string(".."), Racine + "/..", std::string("/etc"), std::string("versracine"),
                                   Racine + "/versracine/etc"})
  {
    auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "", I, chemin, std::vector<std::string>{"*"}, true); });
    EXPECT_EQ(r.Operation, "SurException") << chemin;
    // The text shows that the path itself was refused, not that the folder failed to open.
    EXPECT_NE(r.Texte.find("Chemin refusé"), std::string::npos) << chemin << " : " << r.Texte;
    // For "/etc" this asks for a file that normally exists, so a refusal cannot be mistaken for a
    // missing file.
    r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, chemin + "/passwd"); });
    EXPECT_EQ(r.Operation, "SurException") << chemin;
  }
  // The one fixed drive is the root.
  auto infos = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetInfosServeurAsync, "", I); });
  ASSERT_EQ(infos.Disques.size(), 1u);
  // The drive is given with the links in its path resolved, so the expected side is made canonical
  // too.
  EXPECT_EQ(infos.Disques[0].Chemin, fs::canonical(Racine).string());
}

// Writing creates the missing folders and replaces the file at once; a write that fails
// halfway leaves the old file whole; reading gives the bytes back.
TEST_F(SystemeFichierADistance, EcrituresEtLectures)
{
  Construire();
  TConsoleEssai& console = Console();
  // Neither "neuf" nor "sous" exists yet; the write has to create both.
  const std::string fichier = Racine + "/neuf/sous/fichier.txt";
  auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, fichier, Octets("bonjour")); });
  EXPECT_EQ(r.Operation, "SurReponseEnregistrerContenuFichierAsync");
  EXPECT_TRUE(r.Booleen);
  EXPECT_EQ(Lire(fichier), "bonjour");
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, fichier); });
  EXPECT_EQ(r.Contenu, Octets("bonjour"));
  // A missing file under the root gets the ordinary answer with no content, whereas a refused path
  // gets SurException.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, Racine + "/absent"); });
  EXPECT_EQ(r.Operation, "SurReponseRecupererContenuFichierAsync");
  EXPECT_TRUE(r.Contenu.empty());
  // A bare name, with no folder part, is not reported as written.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, "nu.txt", Octets("x")); });
  EXPECT_FALSE(r.Booleen);
  // A pipe nobody writes to is no file: answered at once, never waited on.
  ASSERT_EQ(::mkfifo((Racine + "/tube").c_str(), 0600), 0);
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, Racine + "/tube"); });
  EXPECT_EQ(r.Operation, "SurReponseRecupererContenuFichierAsync");
  EXPECT_TRUE(r.Contenu.empty());
  // Opening a pipe for writing can also block while nobody reads it; the answer must be false
  // without that wait.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::TesterDroitEcritureFichierAsync, "", I, Racine + "/tube"); });
  EXPECT_EQ(r.Operation, "SurReponseTestDroitEcritureFichierAsync");
  EXPECT_FALSE(r.Booleen);

  // The disk refuses past 64 bytes halfway through the write.
  const std::string ancien(40, 'a');
  // The old 40 bytes fit under the limit of 64 and the new 200 do not, so only the new write can
  // fail.
  Ecrire(Racine + "/garde.txt", ancien);
  rlimit avant{};
  ::getrlimit(RLIMIT_FSIZE, &avant);
  // Passing the limit raises SIGXFSZ, which ends the process by default; once ignored, the write
  // fails with an error that the file system can report.
  const auto signal = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = avant;
  // Only the soft limit is lowered, so it can be raised again without privileges.
  limite.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &limite);
  const TGUID id = TKVFactoryGUID::NouveauGUID();
  // Sent by hand, not through Demander, because the limit holds for the whole process and must be
  // lifted before any check is made.
  console.Appels<IServiceNotifSystemeFichierADistance>()(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", id,
                                                         Racine + "/garde.txt", TBytes(200, 'b'));
  // The outcome is kept and asserted only after the limit and the signal handler are restored; an
  // ASSERT at this point would leave the test with both still changed.
  const bool repondu = Attendre([&] { return Ecoute(console).Recus.count(id) != 0; });
  ::setrlimit(RLIMIT_FSIZE, &avant);
  ::signal(SIGXFSZ, signal);
  ASSERT_TRUE(repondu);
  EXPECT_FALSE(Ecoute(console).Recus[id].Booleen);
  EXPECT_EQ(Lire(Racine + "/garde.txt"), ancien);

  // Folders: created, renamed, never out of the root.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::CreerDossierAsync, "", I, Racine, "d1/d2"); });
  EXPECT_EQ(r.Operation, "SurReponseCreerDossierAsync");
  EXPECT_TRUE(fs::is_directory(Racine + "/d1/d2"));
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RenommerDossierAsync, "", I, Racine + "/d1", "d2", "d3"); });
  EXPECT_EQ(r.Operation, "SurReponseRenommerDossierAsync");
  EXPECT_TRUE(fs::is_directory(Racine + "/d1/d3"));
  // From "racine/d1", the first ".." gives the root and the second its parent, so the folder would
  // land at Chemin("dehors"), which the check below finds absent.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RenommerDossierAsync, "", I, Racine + "/d1", "d3", "../../dehors"); });
  EXPECT_EQ(r.Operation, "SurException");
  EXPECT_FALSE(fs::exists(Chemin("dehors")));
  // An absolute name is refused, although the folder given with it is the root itself.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::CreerDossierAsync, "", I, Racine, "/tmp/sf-dehors"); });
  EXPECT_EQ(r.Operation, "SurException");

  // Accessibility: no write check on files; an empty path is not reachable.
  Ecrire(Racine + "/lecture.txt", "r");
  ::chmod((Racine + "/lecture.txt").c_str(), 0444);
  // The file is read-only, yet it counts as accessible with both flags set.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EstUnCheminAccessibleAsync, "", I, Racine + "/lecture.txt", true, true); });
  EXPECT_TRUE(r.Booleen);
  // Elsewhere an empty path means the root; here it gets an ordinary answer holding false.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EstUnCheminAccessibleAsync, "", I, "", false, false); });
  EXPECT_EQ(r.Operation, "SurReponseEstUnCheminAccessibleAsync");
  EXPECT_FALSE(r.Booleen);
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EstUnCheminAccessibleAsync, "", I, Racine + "/d1", false, true); });
  EXPECT_TRUE(r.Booleen);
  // The file does not exist: being able to create it counts as the right to write.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::TesterDroitEcritureFichierAsync, "", I, Racine + "/nouveau.txt"); });
  EXPECT_EQ(r.Operation, "SurReponseTestDroitEcritureFichierAsync");
  EXPECT_TRUE(r.Booleen);
}

// Over the size bound, or beyond the treatments running at once: refused at once.
TEST_F(SystemeFichierADistance, BornesRefuseesAussitot)
{
  // With no place for long treatments, the listing at the end must be refused, while the read and
  // the write before it are refused for their size.
  Construire("<TAILLEMAXIMALE>100</TAILLEMAXIMALE><TRAITEMENTSSIMULTANES>0</TRAITEMENTSSIMULTANES>");
  TConsoleEssai& console = Console();
  // 101 bytes, one more than the bound.
  Ecrire(Racine + "/gros.bin", std::string(101, 'g'));
  auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, Racine + "/gros.bin"); });
  EXPECT_EQ(r.Operation, "SurException");
  EXPECT_NE(r.Texte.find("trop volumineux"), std::string::npos) << r.Texte;
  // The bound also holds for content received, and nothing may be left on disk.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, Racine + "/x.bin", TBytes(101, 1)); });
  EXPECT_EQ(r.Operation, "SurException");
  EXPECT_FALSE(fs::exists(Racine + "/x.bin"));
  // Zero places means that even a first listing, with nothing else running, is refused.
  r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresFilsAsync, "", I, Racine, false); });
  EXPECT_EQ(r.Operation, "SurException");
  EXPECT_NE(r.Texte.find("Trop de traitements"), std::string::npos) << r.Texte;
}

namespace
{
// The file system without a channel: its answers go to one listener.
class TSystemeFichiersEcoute : public TImplSystemeFichierADistance
{
public:
  // Ecoute is created after the base class is built, so no answer can be sent from the base
  // constructor.
  TSystemeFichiersEcoute(TypeParametresSystemeFichiers AParametres)
      : TImplSystemeFichierADistance(nullptr, std::string(), false, std::move(AParametres)),
        Ecoute(NouveauRef<TEcouteSystemeFichiers>())
  {
  }
  TRef<TEcouteSystemeFichiers> Ecoute;

protected:
  // The answers leave through this notifier; handing back the same listener each time puts them
  // all in Ecoute, with no console or socket.
  TRef<IServiceNotifSystemeFichierADistance> GetNotifieur() override
  {
    return TRef<IServiceNotifSystemeFichierADistance>(static_cast<IServiceNotifSystemeFichierADistance*>(Ecoute.get()));
  }
};
}  // namespace

// One place: a second long request while the first runs is refused at once; the place is
// free again once the first has answered.
TEST_F(RacineSystemeFichiers, TraitementsSimultanesBornes)
{
  fs::create_directories(Chemin("racine/a"));
  TypeParametresSystemeFichiers p;
  p.Racine = Chemin("racine");
  // A single place, so that two requests are enough to go over the bound.
  p.TraitementsSimultanes = 1;
  auto sf = NouveauRef<TSystemeFichiersEcoute>(p);
  IServiceNotifSystemeFichierADistance& service = *sf;
  const TGUID premier = TKVFactoryGUID::NouveauGUID(), second = TKVFactoryGUID::NouveauGUID(),
              troisieme = TKVFactoryGUID::NouveauGUID();
  // This call only starts the work: its answer is collected by the loop below.
  service.GetRepertoiresFilsAsync("", premier, "", false);
  service.GetRepertoiresFilsAsync("", second, "", false);
  // Nothing has been pumped since the call, so the refusal must have been delivered before it
  // returned.
  ASSERT_EQ(sf->Ecoute->Recus.count(second), 1u);
  EXPECT_EQ(sf->Ecoute->Recus[second].Operation, "SurException");
  // One deadline covers both waits, five seconds in all, so a lost answer fails the test without
  // hanging it.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!sf->Ecoute->Recus.count(premier) && std::chrono::steady_clock::now() < fin) TServicesApplication::Invoquer(dsiIdle);
  // If the answer never came, the lookup creates a blank entry and the comparison fails.
  ASSERT_EQ(sf->Ecoute->Recus[premier].Operation, "SurReponseRepertoiresFilsAsync");
  // The place must already be free when the answer is seen, or a client that asks again at once
  // would be refused.
  EXPECT_EQ(sf->TraitementsEnCours(), 0);
  service.GetRepertoiresFilsAsync("", troisieme, "", false);
  while (!sf->Ecoute->Recus.count(troisieme) && std::chrono::steady_clock::now() < fin) TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(sf->Ecoute->Recus[troisieme].Operation, "SurReponseRepertoiresFilsAsync");
}

// The relay's answers reach the caller only; a request for a target is passed on to every
// connected client, unchanged.
TEST_F(SystemeFichierADistance, ReponsesAuSeulAppelant)
{
  Ecrire(Racine + "/secret.txt", "confidentiel");
  Construire();
  // Both are administrators; a's token is the one sent.
  TConsoleEssai& a = Console();
  // Logging b in overwrites the remembered token, so a's is kept here and put back before a calls.
  const TGUID jetonA = Memoire->GetJeton();
  TConsoleEssai& b = Console();
  Memoire->AffecterJeton(jetonA);
  auto r = Demander(a, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, Racine + "/secret.txt"); });
  EXPECT_EQ(r.Contenu, Octets("confidentiel"));
  // This path lies outside the root: a refusal, too, must reach the caller alone.
  Demander(a, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetRepertoiresFilsAsync, "", I, "/etc", false); });
  Demander(a, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetInfosServeurAsync, "", I); });
  // Time for a stray answer to arrive.
  Attendre([] { return false; }, 1);
  // Console subscribed b like a, so its silence is not for want of listening. Nombre is read
  // because b does not know the identifiers of a's calls.
  EXPECT_EQ(Ecoute(b).Nombre, 0u);

  const TGUID id = TKVFactoryGUID::NouveauGUID();
  // With a target named, the path belongs to another machine: a Windows path goes through without
  // being held to the relay's root.
  a.Appels<IServiceNotifSystemeFichierADistance>()(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "POSTE2",
                                                   id, "C:\\Donnees", std::vector<std::string>{".xml", ".txt"}, true);
  ASSERT_TRUE(Attendre([&] { return Ecoute(b).Recus.count(id) != 0; }));
  // The request arrives under its own name, not as an answer.
  EXPECT_EQ(Ecoute(b).Recus[id].Operation, "GetRepertoiresEtFichiersAsync");
  // The listener notes the target and the path joined by a bar.
  EXPECT_EQ(Ecoute(b).Recus[id].Texte, "POSTE2|C:\\Donnees");
  EXPECT_EQ(Ecoute(b).Recus[id].Noms, (std::vector<std::string>{".xml", ".txt"}));
}

// A share is declared once, at the end, and removed, whatever its text holds.
TEST_F(SystemeFichierADistance, PartagesMemorises)
{
  Construire();
  TConsoleEssai& console = Console();
  // Both kinds of quote are there because a share's text must survive being stored, found again
  // and removed.
  const std::vector<std::string> partages = {"//serveur/public", "//serveur/\"guillemets\"", "//serveur/l'autre"};
  for (const auto& p : partages)
  {
    auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::DeclarerPartageAsync, "", I, p); });
    EXPECT_EQ(r.Operation, "SurReponseDeclarerPartageAsync") << p << " " << r.Texte;
  }
  // Declaring the first share again moves it: the order 0, 1, 2 becomes 1, 2, 0, still with three
  // entries.
  Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::DeclarerPartageAsync, "", I, partages[0]); });
  auto liste = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetPartageMemorisesAsync, "", I); });
  std::vector<std::string> chemins;
  for (const auto& p : liste.Partages) chemins.push_back(p.Chemin);
  EXPECT_EQ(chemins, (std::vector<std::string>{partages[1], partages[2], partages[0]}));
  EXPECT_NE(Lire(Chemin("config.xcfg")).find("VERSION=\"1\""), std::string::npos);

  for (const auto& p : partages)
  {
    auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::SupprimerDeclarationPartageAsync, "", I, p); });
    EXPECT_EQ(r.Operation, "SurReponseSupprimerDeclarationPartageAsync") << p;
  }
  // Removing a share that was never declared is answered like any other removal.
  auto r = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::SupprimerDeclarationPartageAsync, "", I, "//absent"); });
  EXPECT_EQ(r.Operation, "SurReponseSupprimerDeclarationPartageAsync");
  liste = Demander(console, [&](auto& S, const TGUID& I) { S(&IServiceNotifSystemeFichierADistance::GetPartageMemorisesAsync, "", I); });
  EXPECT_TRUE(liste.Partages.empty());
  // The file itself must be free of the entries, not just the list given to the console.
  EXPECT_EQ(Lire(Chemin("config.xcfg")).find("PARTAGE>"), std::string::npos);
}

// Only a session with the administration right reaches the file system.
TEST_F(SystemeFichierADistance, RefuseSansSessionAdministrateur)
{
  Ecrire(Racine + "/secret.txt", "confidentiel");
  Construire();
  // Connected and subscribed but not logged in, so an answer sent by mistake would be heard.
  TConsoleEssai& console = Console(false);
  // Makes sure that no remembered token goes out with the call.
  Memoire->EffacerJeton();
  const TGUID id = TKVFactoryGUID::NouveauGUID();
  // The refusal comes back as an exception from the call itself and not as a SurException
  // notification, so Demander, which waits for an answer, would not do.
  EXPECT_ANY_THROW(console.Appels<IServiceNotifSystemeFichierADistance>()(
      &IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", id, Racine + "/secret.txt"));
  // Leaves one second for a stray answer before checking that none came.
  Attendre([] { return false; }, 1);
  EXPECT_EQ(Ecoute(console).Nombre, 0u);
}

/*
 * Exercises the host-system layer on POSIX: who runs the process, file rights, disk states,
 * messages between running copies, folder overrides, languages and product options. Tests that
 * touch files or message folders run in a fixture that moves HOME and the XDG variables into a
 * temporary folder, so full paths can be compared. Much of the state is process-wide (environment,
 * administration group, language lists), so the order of calls inside a test matters, and several
 * tests undo their settings before ending.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/core/CodeLangueCourante.h"
#include "framework/core/I_DroitsWindows.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Path.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/core/SystemeHote.h"

namespace
{
// HOME and the XDG variables inside a temporary folder: an isolated instance.
class InstanceIsolee : public ::testing::Test
{
protected:
  // The config, data and run folders are only named here, not created; the code under test must
  // cope with their absence.
  void SetUp() override
  {
    // mkdtemp rewrites the X characters in place, so it needs a writable array, not a string
    // literal. FRacine copies the result before the array goes out of scope.
    char m[] = "/tmp/kvhoteXXXXXX";
    FRacine = ::mkdtemp(m);
    ::setenv("HOME", FRacine.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FRacine + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (FRacine + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (FRacine + "/run").c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + FRacine + "'").c_str()); }
  // Has no trailing slash: tests append "/name" to it.
  std::string FRacine;
};
}  // namespace

TEST(SystemeHote, RestrictionsEtDescriptionDuSysteme)
{
  // Fills the global RestrictionsApiWindows, so it must run before the checks that read it.
  CalculerRestrictionsApiWindows();
  EXPECT_TRUE(RestrictionsApiWindows.Definies);
  EXPECT_FALSE(RestrictionsApiWindows.SansSupportDragImageList);
  EXPECT_TRUE(RestrictionsApiWindows.SansSupportHttpApi) << "no kernel HTTP server to configure";
  EXPECT_TRUE(RestrictionsApiWindows.SansSupportSni);
  EXPECT_TRUE(RestrictionsApiWindows.InformationsComplementairesUserAgent.empty());
  const std::string s = InfoOSEnChaine();
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(s.rfind("Version=", 0), 0u) << s;
  // The restrictions part shows up only when there is extra information. Below, "WINE" brings it
  // in, while the fields left unset keep their label with an empty value.
  EXPECT_EQ(s.find(";RestrictionsApiWindows="), std::string::npos) << s;
  TypeInfoOS i;
  i.Version = "1.2.3";
  i.InformationsComplementaires = "WINE";
  EXPECT_EQ(i.EnChaine(), "Version=1.2.3;ServicePack=;Type=;ArchitectureProcesseur=;RestrictionsApiWindows=WINE");
  EXPECT_FALSE(NomUtilisateurCourant().empty());
  // Session 0 is legitimate: inside a PID namespace whose session leader lives outside it.
  EXPECT_EQ(SessionCourante(), static_cast<std::uint32_t>(::getsid(0)));
  // The administration group, even the process's own, makes nobody an administrator of the host.
  const std::string groupe = GroupeAdministration();
  // getgrgid returns storage that a later call may overwrite, so the name is used at once.
  group* propre = ::getgrgid(::getegid());
  ASSERT_NE(propre, nullptr);
  DefinirGroupeAdministration(propre->gr_name);
  EXPECT_EQ(EstAdministrateur(), ::geteuid() == 0);
  EXPECT_TRUE(EstAdministrateurOuMembreGroupeAdministration()) << "the relay's installation admits the group";
  DefinirGroupeAdministration("groupe-qui-n-existe-pas");
  // Nobody can belong to a missing group, so only effective user 0 can still make this true.
  EXPECT_EQ(EstAdministrateurOuMembreGroupeAdministration(), ::geteuid() == 0);
  DefinirGroupeAdministration(groupe);
}

TEST_F(InstanceIsolee, DroitsOuvertsOuRestreintsSurLesFichiers)
{
  const std::string f = FRacine + "/objet";
  std::ofstream(f) << "";
  struct stat s;
  auto ouvert = CreerDroitsWindows("D:NO_ACCESS_CONTROL", false);
  EXPECT_TRUE(ouvert->GetAttributsSecurite()->AccesOuvert);
  ASSERT_TRUE(ouvert->Appliquer(f));
  ::stat(f.c_str(), &s);
  // The mask drops the file type bits and keeps the permissions: 0666 is read and write for
  // everybody, without execution.
  EXPECT_EQ(s.st_mode & 0777, 0666u);
  // This SDDL text grants full access to the system account and the built-in administrators alone,
  // hence no bit left for others. The second argument comes back as Heritable.
  auto restreint = CreerDroitsWindows("D:(A;;GA;;;SY)(A;;GA;;;BA)", true);
  ASSERT_TRUE(restreint->Appliquer(f));
  ::stat(f.c_str(), &s);
  EXPECT_EQ(s.st_mode & 0007, 0u) << "others have no access";
  EXPECT_TRUE(restreint->GetAttributsSecurite()->Heritable);
  try
  {
    CreerDroitsWindows("n'importe quoi", false);
    FAIL();
  }
  catch (const EOSError& e)
  {
    // Only the beginning is compared, so the wording after the colon may vary.
    EXPECT_EQ(e.Message().rfind("Le descripteur de sécurité n'a pas pu être créé [0x00000016] : ", 0), 0u) << e.Message();
  }
}

TEST_F(InstanceIsolee, DisquesPoigneesEtMessagesEntreCopies)
{
  EXPECT_FALSE(TKVPartition::EstDisqueDistant(""));
  EXPECT_FALSE(TKVPartition::EstDisqueDistant(FRacine));
  // A path that does not exist counts as remote, unlike the existing folder just above.
  EXPECT_TRUE(TKVPartition::EstDisqueDistant(FRacine + "/absent"));

  std::string message;
  // The folder is not there yet; the message quotes its path with a trailing slash added.
  EXPECT_EQ(TDisqueInfos::GetStatutDisque(FRacine + "/vide", &message, true), DS_PathNotFound);
  EXPECT_NE(message.find("(" + FRacine + "/vide/)"), std::string::npos) << message;
  ::mkdir((FRacine + "/vide").c_str(), 0700);
  EXPECT_TRUE(TDisqueInfos::LeDisqueEstPret(FRacine + "/vide", nullptr, true)) << "an empty disk is ready";
  // The root now holds at least the folder "vide", and a subfolder is enough to count as content.
  EXPECT_EQ(TDisqueInfos::GetStatutDisque(FRacine, nullptr, true), DS_DiskHasFiles);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    // The object owns the read end from here on; the write end stays a plain descriptor, closed by
    // hand.
    TRef<IHandle> h = CreerObjHandle(fds[0]);
    h->SetHandle(fds[0]);  // the same handle is not closed
    EXPECT_NE(::fcntl(fds[0], F_GETFD), -1);
  }
  // No descriptor may be opened between the release and this check: its number could be reused,
  // and fcntl would then succeed.
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << "closed with its owner";
  ::close(fds[1]);

  // This process alone is registered: nobody else gets the stop.
  const std::string exe = "/proc/self/exe";
  TMessageInterProcessus m = EnregistrerMessageInterProcessus(exe, OIP_ArretDemande);
  EXPECT_EQ(m.Nom, "/proc/self/exe#OIP_ArretDemande");
  EXPECT_EQ(m.Dossier.rfind(FRacine + "/run/Kovalin/MessagesInterProcessus/", 0), 0u) << m.Dossier;
  std::ofstream(TPath::Combine({m.Dossier, "1"})) << "forgé";  // pid 1 is not a copy of us
  // The result counts the copies reached: neither this process nor the forged entry may be
  // included.
  EXPECT_EQ(DiffuserMessageInterProcessus(m, true), 0);
}

// The desktop session is the display's: its screens are one session, Wayland's name comes
// first; the activation and stop messages keep to it.
TEST_F(InstanceIsolee, SessionDuBureauParAffichage)
{
  struct Cas
  {
    // Null means the variable is unset, an empty string that it is set but empty. An empty Wayland
    // name must fall back to DISPLAY, as the row with ":2" shows.
    const char* Wayland;
    const char* X11;
    std::string Attendu;
  };
  // A screen number is cut only after the colon: ":0.1" becomes ":0", while the dot in
  // "org.xquartz:0" stays.
  const Cas cas[] = {{nullptr, ":0", ":0"},
                     {nullptr, ":0.1", ":0"},
                     {nullptr, "localhost:10.0", "localhost:10"},
                     {nullptr, "/tmp/launch-x/org.xquartz:0", "/tmp/launch-x/org.xquartz:0"},
                     {"wayland-0", ":1", "wayland-0"},
                     {"", ":2", ":2"},
                     {nullptr, nullptr, ""}};
  for (const Cas& c : cas)
  {
    c.Wayland ? ::setenv("WAYLAND_DISPLAY", c.Wayland, 1) : ::unsetenv("WAYLAND_DISPLAY");
    c.X11 ? ::setenv("DISPLAY", c.X11, 1) : ::unsetenv("DISPLAY");
    EXPECT_EQ(AffichageCourant(), c.Attendu) << (c.X11 ? c.X11 : "(none)");
  }
  // The last row of the table left both variables unset, which this check relies on.
  EXPECT_EQ(SessionBureau(), SessionCourante()) << "without a display, the process session";
  ::setenv("DISPLAY", ":91", 1);
  const std::uint32_t d91 = SessionBureau();
  EXPECT_NE(d91, SessionCourante());
  // Bit 30 is set and bit 31 clear, which keeps display numbers far above the process ids that
  // Linux uses as session ids.
  EXPECT_GE(d91, 0x40000000u);
  EXPECT_LE(d91, 0x7FFFFFFFu) << "carried as a positive int";

  // A copy registered on display :92 is not asked from :91; one registered on :91 is.
  const pid_t enfant = ::fork();
  // The child only has to stay alive under its own pid, posing as a second copy. _exit keeps it
  // from running the parent's exit handlers or the rest of the tests.
  if (enfant == 0)
  {
    ::pause();
    ::_exit(0);
  }
  const TMessageInterProcessus m = EnregistrerMessageInterProcessus("/proc/self/exe", OIP_ArretDemande);
  // An entry is a file named after the pid of the copy it stands for.
  const std::string fichier = TPath::Combine({m.Dossier, std::to_string(enfant)});
  ::setenv("DISPLAY", ":92", 1);
  // The session is computed while DISPLAY is ":92", so the child's entry carries that display's
  // number.
  std::ofstream(fichier) << m.Nom << '\n' << SessionBureau() << '\n';
  ::setenv("DISPLAY", ":91", 1);
  // The child runs our executable: only its display keeps it out.
  TMessageInterProcessus vers = m;
  // Resolved to the real path, because "/proc/self/exe" means a different program to each process
  // that reads it.
  vers.Executable = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(DiffuserMessageInterProcessus(vers, true), 0);
  // Opening truncates the file, so the entry now carries the session of ":91" and the same
  // broadcast reaches one copy.
  std::ofstream(fichier) << m.Nom << '\n' << SessionBureau() << '\n';
  EXPECT_EQ(DiffuserMessageInterProcessus(vers, true), 1);
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  // WTERMSIG has a meaning only when WIFSIGNALED holds, hence the order of the two tests.
  EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGTERM);
  ::unlink(fichier.c_str());
  // Withdraws this process's own registration; the child's entry was written by hand and is
  // unlinked by hand.
  RetirerMessageInterProcessus(m);
  ::unsetenv("DISPLAY");
}

TEST_F(InstanceIsolee, SurchargesEtDossierInterne)
{
  TRef<TSurchargeRepertoireWindows> s(Nouveau<TSurchargeRepertoireWindows>());
  EXPECT_TRUE(s->Ajouter("CSIDL_COMMON_APPDATA", "/srv/donnees"));
  // A name already present is refused and its first value kept.
  EXPECT_FALSE(s->Ajouter("CSIDL_COMMON_APPDATA", "/autre"));
  EXPECT_EQ(s->GetValeur("CSIDL_COMMON_APPDATA"), "/srv/donnees");
  EXPECT_THROW(s->GetValeur("absent"), EListError);
  std::string commun, documents;
  LireSurchargesRepertoires(commun, documents);
  EXPECT_EQ(commun, "");
  // Each slash of the program's path becomes "#" and the extension goes: "/e/P/Zororo.exe" gives
  // "#e#P#Zororo". Without an override the root is XDG_DATA_HOME.
  EXPECT_EQ(DossierInterneApplication("/e/P/Zororo.exe"), FRacine + "/data/Kovalin/_Interne/Applications/#e#P#Zororo/");
  // Adding to the list is not enough: only after this call do the reader and the folder
  // computation see "/srv/donnees".
  EnregistrerSurchargesRepertoires(s.get());
  LireSurchargesRepertoires(commun, documents);
  EXPECT_EQ(commun, "/srv/donnees");
  EXPECT_EQ(DossierInterneApplication("/e/P/Zororo.exe"), "/srv/donnees/Kovalin/_Interne/Applications/#e#P#Zororo/");
}

TEST(Langues, PreferencesEtFormeMultiChaine)
{
  DefinirPreferencesProcessus({0x040C});
  const TListeLangues l = PreferencesLinguistiquesThread();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], 0x040C);
  // The neutral language follows the specific one: 0x040C keeps its low ten bits, 0x000C.
  EXPECT_EQ(l[1], 0x000C);
  DefinirPreferencesThread({0x0409});
  EXPECT_EQ(PreferencesThread(), TListeLangues{0x0409});
  // The process's choice stays in front of the thread's own ones.
  EXPECT_EQ(PreferencesLinguistiquesThread()[0], 0x040C);
  // Index 2, because the process's language and its neutral form take the first two places.
  EXPECT_EQ(PreferencesLinguistiquesThread()[2], 0x0409);
  // A process-wide change also resets the calling thread's own list.
  DefinirPreferencesProcessus({0x0407});
  EXPECT_EQ(PreferencesThread(), TListeLangues{0x0407});
  EXPECT_EQ(PreferencesLinguistiquesThread()[0], 0x0407);
  EXPECT_EQ(PreferencesLinguistiquesThread()[1], 0x0007);
  // Both lists are emptied so that no preference leaks into later tests.
  DefinirPreferencesThread({});
  DefinirPreferencesProcessus({});
  EXPECT_EQ(PreferencesThread(), TListeLangues{});
  // Four hexadecimal digits and a NUL per language, then a closing NUL: 5 + 5 + 1 = 11. The length
  // is explicit because the text holds NULs, and the literal is split because "\0" would absorb
  // the zeros that follow.
  EXPECT_EQ(LanguesEnMultiChaine({0x040C, 0x000C}), std::string("040C\0" "000C\0\0", 11));
  EXPECT_EQ(LanguesEnMultiChaine({}), std::string("\0\0", 2));
  EXPECT_EQ(MultiChaineEnLangues(std::string("040C\0" "000C\0\0", 11)), (TListeLangues{0x040C, 0x000C}));
  EXPECT_EQ(LangueDeLocale("fr_FR.UTF-8"), 0x040C);
  EXPECT_EQ(LangueDeLocale("fr_CA"), 0x0C0C);
  EXPECT_EQ(LangueDeLocale("C"), 0);
  EXPECT_EQ(LoadResString(CodeLangueCourante_RS_SP_CodeLangueIetf), "fr-FR");
}

TEST(ProduitKovalin, CodesLibellesEtOptions)
{
  EXPECT_EQ(ProduitKovalinEnChaine(PKV_NONASSIGNE), "");
  EXPECT_EQ(ProduitKovalinEnChaine(PKV_DL), "DALERON");
  // A value without a known code gives an empty string, not an error.
  EXPECT_EQ(ProduitKovalinEnChaine(static_cast<TypeProduitKovalin>(40)), "");
  EXPECT_EQ(LibelleProduitKovalin(PKV_MIRELTOPRIM), "MIRELTO Primaire");
  EXPECT_EQ(LibelleProduitKovalin(PKV_CONSOLEHEBORB), "CONSOLEHEBORB");

  const auto& g = DeclOptionsLibrairies();
  EXPECT_STREQ(g.Nom.FDescription, "Options Librairies");
  // Adding or removing a declared option means updating this count.
  ASSERT_EQ(g.NombreChamps, 47u);
  EXPECT_EQ(OptionsLibrairies.Interlocuteur.CleCanalParDefaut, "");
  EXPECT_EQ(OptionsLibrairies.Interlocuteur.DelaiAttenteMax, 30000);
  EXPECT_TRUE(OptionsLibrairies.ComparaisonsParIcu);
  for (std::size_t i = 0; i < g.NombreChamps; ++i)
  {
    if (std::string(g.Champs[i].Chemin) == "Interlocuteur.DelaiAttenteMax")
    {
      // Comparing addresses shows that the table entry leads to this very member, nested structure
      // included; equal values would not prove it.
      EXPECT_EQ(g.Champs[i].Adresse(&OptionsLibrairies), &OptionsLibrairies.Interlocuteur.DelaiAttenteMax);
    }
  }
  EXPECT_TRUE(OptionsCommunProduits.ControlerPays);
  EXPECT_FALSE(OptionsCommunProduits.autoriserlancementserveursansservicent);
  EXPECT_STREQ(DeclOptionsCommunProduits().Nom.FDescription, "Options CommunProduits");
}

// The update service's channel is used only when the socket's folders are closed to
// other users and the listener runs as root or as ourselves.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/JournalSysteme.h"
#include "framework/updates/InfosProcessusSvcMaj.h"
#include "framework/updates/PointDAttacheClientSvcMaj.h"

namespace
{
// One test searches the journal message for this number in decimal, so its literal has to follow
// any change made here.
constexpr uid_t Autre = 65534;

// Gives each test its own runtime folder and a journal kept in memory. The socket path is derived
// from XDG_RUNTIME_DIR, so it lies below FDossier, and changing the mode of that folder is enough
// to change the verdict on the path.
class CanalSvcMaj : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A writable array, because mkdtemp replaces the X's in place. It creates the folder with mode
    // 0700, so the tests start from one that is closed to other users.
    char modele[] = "/tmp/kv-svcmaj-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    DefinirEcrivainJournalSysteme([this](const std::string&, int, const std::string& AMessage) { FJournal.push_back(AMessage); });
  }
  void TearDown() override
  {
    // The writer captures this, so it has to be removed before the fixture goes; a later message
    // would otherwise be pushed into a destroyed vector.
    DefinirEcrivainJournalSysteme(nullptr);
    if (FEcoute >= 0) ::close(FEcoute);
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  // A message socket listening under the update service's name, its listen() made as AUtilisateur.
  void Ecouter(uid_t AUtilisateur)
  {
    std::string chemin;
    ASSERT_TRUE(CheminTubeNomme(NomTubeServiceMiseAJour, chemin));
    // bind() creates the socket file but not the folders above it.
    ASSERT_EQ(std::system(("mkdir -p '" + chemin.substr(0, chemin.rfind('/')) + "'").c_str()), 0);
    FEcoute = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, chemin.c_str());
    ASSERT_EQ(::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The peer's credentials are those in effect at listen().
    const bool changer = AUtilisateur != ::geteuid();
    // The identity changes after bind(), which needs our own rights to create a file in a folder
    // closed to others, and covers listen() alone.
    if (changer)
    {
      ASSERT_EQ(::seteuid(AUtilisateur), 0);
    }
    const int r = ::listen(FEcoute, 4);
    // Our identity is restored before either result is checked: a failing ASSERT returns from this
    // function, and would leave the rest of the run under the other user.
    const int retour = changer ? ::seteuid(0) : 0;
    ASSERT_EQ(retour, 0);
    ASSERT_EQ(r, 0);
  }
  // Initialises the endpoint, then opens it, and returns 0 or an errno value. ACanal is set to
  // CanalAucun first, so a refusal that never touches it still reads as no channel.
  std::uint32_t Ouvrir(TPointDAttacheClientSvcMaj& APoint, TypeCanal& ACanal)
  {
    int ecoute = -1;
    APoint.InitialiserSurReacteur(ecoute);
    ACanal = CanalAucun;
    bool enCours = false;
    return APoint.OuvrirCanalSurReacteur(ACanal, enCours);
  }

  std::string FDossier;
  int FEcoute = -1;
  std::vector<std::string> FJournal;
};
}  // namespace

TEST_F(CanalSvcMaj, DossiersDuChemin)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders away";
  struct TCas
  {
    const char* Dossier;
    mode_t Mode;
    uid_t Proprietaire;
    bool Sur;
    const char* Raison;
  };
  // Write permission and ownership decide, not read access: 0755 passes, while 0777 and 0775 fail
  // for others and for the group. With 01777 the sticky bit keeps users from renaming or removing
  // what belongs to someone else, so it passes. The last folder has an acceptable mode and fails
  // on its owner alone.
  const TCas cas[] = {
      {"prive", 0700, 0, true, ""},
      {"ouvert", 0755, 0, true, ""},
      {"commun", 0777, 0, false, "modifiable"},
      {"groupe", 0775, 0, false, "modifiable"},
      {"collant", 01777, 0, true, ""},
      {"etranger", 0755, Autre, false, "appartenant"},
  };
  for (const TCas& c : cas)
  {
    const std::string d = FDossier + "/" + c.Dossier;
    ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
    // mkdir() applies the umask to its mode, so 0777 could end up as 0755; chmod() sets the exact
    // bits.
    ASSERT_EQ(::chmod(d.c_str(), c.Mode), 0);
    ASSERT_EQ(::chown(d.c_str(), c.Proprietaire, static_cast<gid_t>(-1)), 0);
    // The socket right below the folder, and one level further down.
    for (const std::string& chemin : {d + "/s", d + "/sous/s"})
    {
      if (chemin.find("/sous/") != std::string::npos)
      {
        // This intermediate folder is private and ours, so a refusal for the deeper path shows
        // that the check climbs beyond the immediate parent.
        ASSERT_EQ(::mkdir((d + "/sous").c_str(), 0700), 0);
      }
      std::string raison;
      EXPECT_EQ(DossiersTubeSurs(chemin, 0, raison), c.Sur) << chemin;
      // Searching for an empty string succeeds at position 0, so the accepted rows put no
      // condition on the reason.
      EXPECT_NE(raison.find(c.Raison), std::string::npos) << chemin << ": " << raison;
    }
  }
  std::string raison;
  // A relative path and a folder that does not exist are both refused: what cannot be examined
  // does not pass.
  EXPECT_FALSE(DossiersTubeSurs("relatif/s", 0, raison));
  EXPECT_FALSE(DossiersTubeSurs(FDossier + "/absent/s", 0, raison));
  // A folder open to all is fine for its owner only when we are that owner.
  const std::string d = FDossier + "/etranger";
  // The second argument is the user accepted besides root: FDossier belongs to root here, and the
  // path still passes for Autre.
  EXPECT_TRUE(DossiersTubeSurs(d + "/s", Autre, raison)) << raison;
}

TEST_F(CanalSvcMaj, ServiceDeNotreUtilisateurAccepte)
{
  Ecouter(::geteuid());
  TPointDAttacheClientSvcMaj point(NomTubeServiceMiseAJour, 0xC0000000u, PIPE_READMODE_MESSAGE);
  EXPECT_TRUE(point.EstEnModeMessage());
  TypeCanal canal;
  ASSERT_EQ(Ouvrir(point, canal), 0u);
  ASSERT_NE(canal, CanalAucun);
  int type = 0;
  socklen_t l = sizeof type;
  ::getsockopt(static_cast<int>(canal), SOL_SOCKET, SO_TYPE, &type, &l);
  EXPECT_EQ(type, SOCK_SEQPACKET);
  EXPECT_EQ(point.FermerCanal(canal), 0u);
  EXPECT_EQ(point.NombreRefus(), 0);
  EXPECT_TRUE(FJournal.empty());
}

TEST_F(CanalSvcMaj, ServiceDUnAutreUtilisateurRefuseEtJournaliseUneFois)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  Ecouter(Autre);
  TPointDAttacheClientSvcMaj point(NomTubeServiceMiseAJour, 0xC0000000u, PIPE_READMODE_MESSAGE);
  // Two attempts show that the counter and the journal differ: each refusal is counted, but an
  // identical message is written once.
  for (int i = 0; i < 2; ++i)
  {
    TypeCanal canal;
    EXPECT_EQ(Ouvrir(point, canal), static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(canal, CanalAucun);
  }
  EXPECT_EQ(point.NombreRefus(), 2);
  ASSERT_EQ(FJournal.size(), 1u) << "the same refusal is written once";
  EXPECT_NE(FJournal[0].find("utilisateur 65534"), std::string::npos) << FJournal[0];
  // What the refused listener got was a connection closed at once, with nothing on it.
  const int accepte = ::accept4(FEcoute, nullptr, nullptr, SOCK_NONBLOCK);
  ASSERT_GE(accepte, 0);
  char octet;
  EXPECT_EQ(::recv(accepte, &octet, 1, 0), 0);
  ::close(accepte);
}

TEST_F(CanalSvcMaj, DossierOuvertRefuseAvantConnexion)
{
  Ecouter(::geteuid());
  ASSERT_EQ(::chmod(FDossier.c_str(), 0777), 0);
  TPointDAttacheClientSvcMaj point(NomTubeServiceMiseAJour, 0xC0000000u, PIPE_READMODE_MESSAGE);
  TypeCanal canal;
  EXPECT_EQ(Ouvrir(point, canal), static_cast<std::uint32_t>(EACCES));
  ASSERT_EQ(FJournal.size(), 1u);
  EXPECT_NE(FJournal[0].find("modifiable"), std::string::npos) << FJournal[0];
  // Nobody was connected.
  ::fcntl(FEcoute, F_SETFL, O_NONBLOCK);
  // A connection made and then closed would still wait in the queue and be accepted, so a failure
  // here means that the folder check came before connect().
  EXPECT_LT(::accept(FEcoute, nullptr, nullptr), 0);
  // Closed again, the same endpoint connects.
  ASSERT_EQ(::chmod(FDossier.c_str(), 0700), 0);
  // The same object is used again: a refusal is not remembered, and the folders are examined at
  // each opening.
  EXPECT_EQ(Ouvrir(point, canal), 0u);
  point.FermerCanal(canal);
}

TEST(InfosProcessusSvcMaj, LigneDeCommandeEtUnite)
{
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero bytes, where a plain literal would be cut at the first.
  // Each zero ends an argument, so the last one adds no empty argument.
  EXPECT_EQ(LigneDeCommandeDepuisArguments("ponteral\0-svc\0"s), "ponteral -svc");
  // Two zeros in a row mean an empty argument, shown as a pair of quotes. Arguments with spaces
  // are quoted, and quotes inside them are escaped.
  EXPECT_EQ(LigneDeCommandeDepuisArguments("/opt/a b/ponteral\0\0dit \"x\"\0"s), "\"/opt/a b/ponteral\" \"\" \"dit \\\"x\\\"\"");
  EXPECT_EQ(UniteSystemdDepuisCGroup("0::/system.slice/ponteral.service\n"), "ponteral.service");
  // With several hierarchies, the unit comes from the systemd line, not from the cpu line that
  // precedes it.
  EXPECT_EQ(UniteSystemdDepuisCGroup("12:cpu:/\n1:name=systemd:/system.slice/ponteral.service\n"), "ponteral.service");
  // Two names end in .service here, and the innermost one is the answer.
  EXPECT_EQ(UniteSystemdDepuisCGroup("0::/user.slice/user-1000.slice/user@1000.service/app.slice/relais.service\n"),
            "relais.service");
  EXPECT_EQ(UniteSystemdDepuisCGroup("0::/user.slice/user-1000.slice/session-3.scope\n"), "");
  const TInfosProcessusSvcMaj i = LireInfosProcessusSvcMaj();
  EXPECT_NE(i.NomExecutable.find("test_framework_updates"), std::string::npos) << i.NomExecutable;
  EXPECT_NE(i.LigneDeCommande.find("test_framework_updates"), std::string::npos);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // Holds as long as nothing in the test process has changed the working directory since it
  // started.
  EXPECT_EQ(i.CheminDemarrage, cwd);
}

TEST(InfosProcessusSvcMaj, CheminDuPartageReseau)
{
  // The layout is that of /proc/self/mountinfo: the mount point is the fifth field, and the type
  // and source follow the lone dash. Zero, one or two optional fields precede that dash, so the
  // type cannot be found by counting from the left. The last line must be passed over without harm
  // to the others.
  const std::string montages =
      "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 21 0:50 / /mnt/partage rw,relatime shared:20 - cifs //serveur/partage rw,vers=3.1.1\n"
      "41 40 0:51 / /mnt/partage/local rw shared:21 - tmpfs tmpfs rw\n"
      "42 21 0:52 / /srv/apps rw,relatime shared:22 master:3 - nfs4 serveur:/export/apps rw\n"
      "43 21 0:53 / /srv/racine rw - nfs [2001:db8::5]:/ rw\n"
      "44 21 0:54 / /mnt/mon\\040partage rw - cifs //serveur/mon\\040partage/ rw\n"
      "45 21 0:55 / /mnt/cle rw - vfat /dev/sdb1 rw\n"
      "ligne illisible\n";
  struct TCas
  {
    const char* Nom;
    const char* Chemin;
    const char* Attendu;
  } cas[] = {
      {"SMB share", "/mnt/partage/bin/ponteral", "//serveur/partage/bin/ponteral"},
      {"local mount inside the share", "/mnt/partage/local/ponteral", "/mnt/partage/local/ponteral"},
      {"NFS export", "/srv/apps/ponteral", "//serveur/export/apps/ponteral"},
      {"NFS root of an IPv6 host", "/srv/racine/ponteral", "//[2001:db8::5]/ponteral"},
      {"escaped space in the point and the source", "/mnt/mon partage/ponteral", "//serveur/mon partage/ponteral"},
      {"point that is only a prefix of a folder", "/mnt/partage2/ponteral", "/mnt/partage2/ponteral"},
      {"local disk", "/opt/kovalin/ponteral", "/opt/kovalin/ponteral"},
      {"removable disk", "/mnt/cle/ponteral", "/mnt/cle/ponteral"},
  };
  // The deepest mount that contains the path decides, so the tmpfs inside the share keeps its
  // local path. For a network mount the source replaces the mount point: /srv/apps/ponteral on
  // serveur:/export/apps becomes //serveur/export/apps/ponteral. Whole folder names are compared,
  // so /mnt/partage2 is not below /mnt/partage.
  for (const auto& c : cas) EXPECT_EQ(CheminUncDepuisMontages(c.Chemin, montages), c.Attendu) << c.Nom;
  EXPECT_EQ(CheminUncDepuisMontages("/mnt/partage/ponteral", ""), "/mnt/partage/ponteral") << "no mount table";
}

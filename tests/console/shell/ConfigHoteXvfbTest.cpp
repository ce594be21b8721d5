// `consoral CONFIG_ADMIN_WINDOWS "<request>"` as root, in an isolated home, on a virtual
// X server, with a stand-in systemctl first in PATH: the HTTP pages' message at opening,
// the services' states in their colours (read off the screen), the service requests the
// instance carries out (start, stop, delete) and the messages of a start that fails with
// the relay's status 11 (too many instances), 10 (being updated) or another, told apart by
// their boxes' heights (the texts are checked in FrameConfigAdminWindowsTest), a foreign
// settings folder refused, and SIGTERM closing the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/shell/ConfigAdminWindows.h"
#include "tests/console/ServeurXvfb.h"
#include "tests/console/shell/SystemctlSimule.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/Attendre.h"

namespace config_hote_xvfb_test
{
using serveur_xvfb::TXvfb;
using Horloge = std::chrono::steady_clock;

constexpr const char* TITRE = "Essai configuration hote";

std::string Executer(const std::string& ACommande)
{
  std::string r;
  if (FILE* f = ::popen(ACommande.c_str(), "r"))
  {
    char tampon[4096];
    std::size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
    ::pclose(f);
  }
  return r;
}

struct Rect
{
  int X = 0, Y = 0, L = 0, H = 0;
};

// Rows of the list whose state is drawn in a colour: the vertical centre and the horizontal
// middle of each run of rows holding such pixels.
struct Bande
{
  int Y = 0, X = 0;
};

class ConfigHoteXvfb : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    if (::geteuid() != 0) GTEST_SKIP() << "root only: the host configuration acts as root";
    for (const char* outil : {"/usr/bin/xdotool", "/usr/bin/Xvfb"})
      if (::access(outil, X_OK) != 0) GTEST_SKIP() << outil << " absent";
    EnvironnementIsole::SetUp();
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
    FSystemctl = std::make_unique<TSystemctlSimule>(Chemin("simule"), Chemin("XDG_CONFIG_HOME/systemd/user"));
    FXvfb = std::make_unique<TXvfb>();
    if (FXvfb->Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  }
  void TearDown() override
  {
    FLances.Tuer();
    FXvfb.reset();
    if (!FRacine.empty()) EnvironnementIsole::TearDown();
  }

  Processus Lancer(const TypeParamConfigAdminWindows& AParam)
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    for (auto& v : env)
      if (v.rfind("PATH=", 0) == 0) v = "PATH=" + FSystemctl->DossierBin() + ":/usr/bin:/bin";
    env.push_back("DISPLAY=" + FXvfb->Affichage());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("QT_SCALE_FACTOR=1");
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
    return FLances.Lancer({KV_CONSORAL, "CONFIG_ADMIN_WINDOWS", AParam.EnTexte()}, std::move(env), true);
  }

  std::string X(const std::string& ACommande) const
  {
    return Executer("DISPLAY=" + FXvfb->Affichage() + " " + ACommande + " 2>/dev/null");
  }
  // The mapped windows named ANom (a regular expression), in creation order; with
  // AClasse, those of that class (the program's boxes have no plain name).
  std::vector<std::string> Fenetres(const std::string& ANom = std::string("^") + TITRE + "$", bool AClasse = false) const
  {
    // xdotool's own visibility filter misses windows without a plain name.
    std::istringstream s(X("xdotool search " + std::string(AClasse ? "--class" : "--name") + " '" + ANom + "'"));
    std::vector<std::string> r;
    for (std::string id; s >> id;)
      if (X("xwininfo -id " + id).find("IsViewable") != std::string::npos) r.push_back(id);
    return r;
  }
  Rect Geometrie(const std::string& AId) const
  {
    std::istringstream s(X("xdotool getwindowgeometry --shell " + AId));
    Rect r;
    for (std::string ligne; std::getline(s, ligne);)
    {
      const auto egal = ligne.find('=');
      if (egal == std::string::npos) continue;
      const int v = std::atoi(ligne.c_str() + egal + 1);
      const std::string cle = ligne.substr(0, egal);
      if (cle == "X") r.X = v;
      if (cle == "Y") r.Y = v;
      if (cle == "WIDTH") r.L = v;
      if (cle == "HEIGHT") r.H = v;
    }
    return r;
  }
  // Waits (10 s at most) until ACondition holds.
  template <class F>
  static ::testing::AssertionResult Attendre(F ACondition, int ASecondes = 10)
  {
    return essai::AttendreQue(ACondition, ASecondes * 1000, 100);
  }
  // The program's other windows: its boxes (no plain name, their title drawn inside).
  std::vector<std::string> Boites() const
  {
    const std::vector<std::string> formes = Fenetres();
    std::vector<std::string> r;
    for (const auto& id : Fenetres("^consoral$", true))
      if (std::find(formes.begin(), formes.end(), id) == formes.end()) r.push_back(id);
    return r;
  }
  QImage Capturer(const Rect& R) const
  {
    const std::string fichier = Chemin("capture.png");
    std::filesystem::remove(fichier);
    X(std::string(KV_SONDE_ECRAN) + " " + std::to_string(R.X) + " " + std::to_string(R.Y) + " " + std::to_string(R.L) +
      " " + std::to_string(R.H) + " " + fichier);
    QImage image;
    image.load(QString::fromStdString(fichier));
    return image;
  }
  // The states' pure colours (#FF0000, #008000), which the glyphs' cores keep.
  static bool Rouge(QRgb P) { return qRed(P) >= 235 && qGreen(P) <= 30 && qBlue(P) <= 30; }
  static bool Vert(QRgb P) { return qRed(P) <= 30 && qGreen(P) >= 112 && qGreen(P) <= 144 && qBlue(P) <= 30; }
  // The runs of rows of the form holding at least 3 pixels of the colour.
  std::vector<Bande> Bandes(bool (*ACouleur)(QRgb)) const
  {
    const Rect f = Geometrie(FFenetre);
    const QImage image = Capturer(f);
    std::vector<Bande> r;
    // An accent stands a row or two above its letter: gaps of up to 3 rows join.
    int debut = -1, fin = -1, gauche = 0, droite = 0;
    for (int y = 0; y <= image.height(); ++y)
    {
      int n = 0, g = image.width(), d = 0;
      if (y < image.height())
        for (int x = 0; x < image.width(); ++x)
          if (ACouleur(image.pixel(x, y))) ++n, g = std::min(g, x), d = std::max(d, x);
      if (n >= 2)
      {
        if (debut < 0) debut = y, gauche = g, droite = d;
        gauche = std::min(gauche, g), droite = std::max(droite, d);
        fin = y;
      }
      else if (debut >= 0 && (y - fin > 3 || y == image.height()))
      {
        r.push_back({f.Y + (debut + fin) / 2, f.X + (gauche + droite) / 2});
        debut = -1;
      }
    }
    return r;
  }
  // The tops of the lines of dark text in a box, between its title band and its buttons'
  // panel: its title inside, then its message's lines (a blank line leaves a double gap).
  std::vector<int> LignesDeTexte(const Rect& ABoite) const
  {
    const QImage image = Capturer(ABoite);
    std::vector<int> lignes;
    int fin = -10;
    for (int y = 40; y < image.height() - 45; ++y)
    {
      int n = 0;
      for (int x = 10; x < image.width() - 10; ++x)
        if (QColor(image.pixel(x, y)).lightness() < 110) ++n;
      if (n == 0) continue;
      // An accent stands a row or two above its letter.
      if (y - fin > 3) lignes.push_back(y);
      fin = y;
    }
    return lignes;
  }
  // Waits for a box, returns its lines of text and answers it with AToucheReponse.
  bool RepondreBoite(const std::string& AToucheReponse, std::vector<int>* ALignes = nullptr)
  {
    // A console started under the sanitizers on busy cores takes more than 10 s to its first box.
    if (!Attendre([&] { return !Boites().empty(); }, 30)) return false;
    const std::string boite = Boites().front();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Rect g = Geometrie(boite);
    if (ALignes) *ALignes = LignesDeTexte(g);
    X("xdotool mousemove " + std::to_string(g.X + g.L / 2) + " " + std::to_string(g.Y + 10) + " key " + AToucheReponse);
    return static_cast<bool>(Attendre([&] {
      const auto b = Boites();
      return std::find(b.begin(), b.end(), boite) == b.end();
    }));
  }

  std::unique_ptr<TSystemctlSimule> FSystemctl;
  std::unique_ptr<TXvfb> FXvfb;
  ProcessusLances FLances;
  std::string FFenetre;
};

TEST_F(ConfigHoteXvfb, ServicesSousXvfb)
{
  FSystemctl->AjouterService("kovalin-a", "Relais A", "inactive");
  FSystemctl->AjouterService("kovalin-b", "Relais B", "active");
  FSystemctl->AjouterService("kovalin-g", "Relais G", "inactive");
  FSystemctl->AjouterService("kovalin-m", "Relais M", "inactive");
  FSystemctl->AjouterService("kovalin-u", "Relais U", "inactive");
  FSystemctl->ExitAuDemarrage("kovalin-g", 1);
  FSystemctl->ExitAuDemarrage("kovalin-m", 11);
  FSystemctl->ExitAuDemarrage("kovalin-u", 10);
  TypeParamConfigAdminWindows p;
  p.Titre = TITRE;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  {
    Processus processus = Lancer(p);
    // The form, then over it the HTTP pages' message (this host has no such server).
    ASSERT_TRUE(Attendre([&] { return !Fenetres().empty(); }, 30)) << "no window";
    FFenetre = Fenetres().front();
    ASSERT_TRUE(RepondreBoite("Return")) << "the HTTP pages' message";
    // Stopped in red, running in green: A, then B, then G, M and U.
    std::vector<Bande> rouges, verts;
    EXPECT_TRUE(Attendre([&] {
      rouges = Bandes(&Rouge);
      verts = Bandes(&Vert);
      return rouges.size() == 4 && verts.size() == 1;
    })) << rouges.size() << " rouges, " << verts.size() << " verts";
    if (rouges.size() == 4 && verts.size() == 1)
    {
      EXPECT_LT(rouges[0].Y, verts[0].Y);
      EXPECT_LT(verts[0].Y, rouges[1].Y);
    }
    ::kill(processus.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(ProcessusLances::Attendre(processus, &sortie), 0) << sortie;
  }
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  // A request: its message boxes before the form, then the form with the list as it is.
  const auto requete = [&](TypeGenreActionServiceWindows AAction, const std::string& AIdent, int ABoites,
                           std::vector<int>* APremiere = nullptr) {
    p.ServiceWindows.Action = AAction;
    p.ServiceWindows.Identifiant = AIdent;
    p.ServiceWindows.NomApplication = "Relais";
    Processus processus = Lancer(p);
    for (int i = 0; i < ABoites; ++i)
      EXPECT_TRUE(RepondreBoite("Return", i == 0 ? APremiere : nullptr)) << AIdent << ": box " << i + 1;
    EXPECT_TRUE(Attendre([&] { return !Fenetres().empty(); }, 30)) << AIdent << ": no window";
    FFenetre = Fenetres().empty() ? std::string() : Fenetres().front();
    EXPECT_TRUE(Boites().empty()) << AIdent;
    const std::pair<std::size_t, std::size_t> couleurs = {Bandes(&Rouge).size(), Bandes(&Vert).size()};
    ::kill(processus.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(ProcessusLances::Attendre(processus, &sortie), 0) << AIdent << "\n" << sortie;
    return couleurs;
  };
  // Starts that fail: the message, then "try again later". Under the box's title, one
  // line for another status, two following lines for the maximum of instances (a long
  // one), two lines a blank line apart for the update (then "Veuillez patienter").
  std::vector<int> echec, maximum, miseAJour;
  requete(GASW_Demarrage, "kovalin-g", 2, &echec);
  requete(GASW_Demarrage, "kovalin-m", 2, &maximum);
  requete(GASW_Demarrage, "kovalin-u", 2, &miseAJour);
  ASSERT_EQ(echec.size(), 2u);
  ASSERT_EQ(maximum.size(), 3u);
  ASSERT_EQ(miseAJour.size(), 3u);
  const int interligne = maximum[2] - maximum[1];
  EXPECT_LT(interligne, 20);
  EXPECT_GT(miseAJour[2] - miseAJour[1], interligne * 3 / 2);
  // A start that succeeds says nothing; the list shows it started.
  auto couleurs = requete(GASW_Demarrage, "kovalin-a", 0);
  EXPECT_EQ(FSystemctl->Etat("kovalin-a"), "active");
  EXPECT_EQ(couleurs.second, 2u) << "A and B drawn as started";
  couleurs = requete(GASW_Arret, "kovalin-b", 0);
  EXPECT_EQ(FSystemctl->Etat("kovalin-b"), "inactive");
  EXPECT_EQ(couleurs.second, 1u) << "only A drawn as started";
  // A delete tells it is done.
  requete(GASW_Suppression, "kovalin-u", 1);
  EXPECT_FALSE(FSystemctl->UniteExiste("kovalin-u"));
  const std::string journal = FSystemctl->LireJournal();
  for (const char* appel : {"start --no-block -- kovalin-m.service", "start --no-block -- kovalin-a.service",
                            "stop --no-block -- kovalin-b.service", "disable -- kovalin-u.service"})
    EXPECT_NE(journal.find(appel), std::string::npos) << appel;
}

// A settings folder that is not the console's own data folder is refused before anything
// is done: its message, then the end with status 1, the folder never made.
TEST_F(ConfigHoteXvfb, DossierEtrangerRefuseSousXvfb)
{
  TypeParamConfigAdminWindows p;
  p.Titre = TITRE;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  p.DossierConfig = Chemin("ailleurs/Kovalin");
  Processus processus = Lancer(p);
  if (!Attendre([&] { return !Fenetres("^consoral$", true).empty(); }, 30))
  {
    std::string noms;
    for (const auto& id : Fenetres(""))
      noms += id + " [" + X("xdotool getwindowname " + id) + "] ";
    ::kill(processus.Pid, SIGTERM);
    std::string sortie;
    const int statut = ProcessusLances::Attendre(processus, &sortie);
    FAIL() << "no message; status " << statut << "\n" << sortie << noms;
  }
  EXPECT_TRUE(Fenetres().empty()) << "the form opened";
  const std::string boite = Fenetres("^consoral$", true).front();
  const Rect g = Geometrie(boite);
  X("xdotool mousemove " + std::to_string(g.X + g.L / 2) + " " + std::to_string(g.Y + 10) + " key Return");
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(processus, &sortie), 1) << sortie;
  EXPECT_FALSE(std::filesystem::exists(Chemin("ailleurs")));
}
}  // namespace config_hote_xvfb_test

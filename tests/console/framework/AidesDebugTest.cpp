#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "console/framework/Debug_BreakPoint.h"
#include "console/framework/Debug_IntercepteurAssert.h"
#include "console/framework/ResolveUnitPathDebug.h"
#include "framework/core/Assertion.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace
{
struct TAppelAssertion
{
  std::string Message, Fichier;
  std::int32_t Ligne;
  std::uint64_t Adresse;
};
std::vector<TAppelAssertion> g_appelsPrecedent;
void GestionnairePrecedentEssai(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne,
                                std::uint64_t AAdresse)
{
  g_appelsPrecedent.push_back({AMessage, AFichier, ALigne, AAdresse});
}

// The system the aids see: scripted box answers, a debugger present or not; what was
// shown, broken and written is recorded.
struct TSystemeDebugEssai
{
  explicit TSystemeDebugEssai(bool ADebugger = false) : Debugger(ADebugger)
  {
    TypeEnvironnementDebug e;
    e.Boite = [this](const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags, const TypeNomsBoutons& ANoms) {
      Boites.push_back(ACaption);
      Textes.push_back(ATexte);
      Flags.push_back(AFlags);
      Noms.push_back(ANoms);
      if (Reponses.empty()) return static_cast<std::int32_t>(ID_BOUTON_NON);
      const std::int32_t r = Reponses.front();
      Reponses.pop_front();
      return r;
    };
    e.DebuggerAttache = [this] { return Debugger; };
    e.Arreter = [this] { ++Arrets; };
    e.SortieDebugger = [this](const std::string& A) { Sorties.push_back(A); };
    Avant = DefinirEnvironnementDebug(std::move(e));
    OptionsAvant = OptionsLibrairies.assertions;
    g_appelsPrecedent.clear();
    GestionnaireAvant = DefinirGestionnaireAssertion(&GestionnairePrecedentEssai);
    InstallerIntercepteurAssert();
  }
  ~TSystemeDebugEssai()
  {
    DesinstallerIntercepteurAssert();
    DefinirGestionnaireAssertion(GestionnaireAvant);
    OptionsLibrairies.assertions = OptionsAvant;
    DefinirEnvironnementDebug(Avant);
  }
  bool Debugger;
  std::deque<std::int32_t> Reponses;
  std::vector<std::string> Boites, Textes, Sorties;
  std::vector<std::uint32_t> Flags;
  std::vector<TypeNomsBoutons> Noms;
  int Arrets = 0;
  TypeEnvironnementDebug Avant;
  decltype(OptionsLibrairies.assertions) OptionsAvant;
  TypeGestionnaireAssertion GestionnaireAvant;
};

void AssertionSiteA() { KV_ASSERT_MSG(false, "site A"); }
void AssertionSiteB() { KV_ASSERT_MSG(false, "site B"); }
}  // namespace

// The interceptor by option and by the box's answers.
TEST(IntercepteurAssert, SelonLOptionEtLesReponses)
{
  const std::string arret = "Arrêter (INT3)";
  struct Cas
  {
    const char* nom;
    TypeOptionAssert option;
    bool debugger;
    std::vector<std::int32_t> reponses;
    std::vector<std::string> boites;  // captions shown, in order
    int arrets;
    std::size_t precedent;
    bool ignoreeEnsuite;  // a second failure of the site shows no box
  } cas[] = {
      {"standard", cAssertStd, false, {}, {}, 0, 1, false},
      {"arrêt sans debugger", cAssertAsmInt3, false, {}, {}, 0, 0, false},
      {"arrêt avec debugger", cAssertAsmInt3, true, {}, {}, 1, 0, false},
      {"continuer", cAssertDialogue, false, {ID_BOUTON_NON}, {"Assertion non valide : site A"}, 0, 0, false},
      {"toujours ignorer, confirmé", cAssertDialogue, false, {ID_BOUTON_ANNULER, ID_BOUTON_OUI},
       {"Assertion non valide : site A", "Confirmation"}, 0, 0, true},
      {"toujours ignorer, puis retour et continuer", cAssertDialogue, false,
       {ID_BOUTON_ANNULER, ID_BOUTON_NON, ID_BOUTON_NON},
       {"Assertion non valide : site A", "Confirmation", "Assertion non valide : site A"}, 0, 0, false},
      {"arrêter sans debugger, puis continuer", cAssertDialogue, false, {ID_BOUTON_OUI, ID_BOUTON_OK, ID_BOUTON_NON},
       {"Assertion non valide : site A", "Opération impossible", "Assertion non valide : site A"}, 0, 0, false},
      {"arrêter avec debugger", cAssertDialogue, true, {ID_BOUTON_OUI}, {"Assertion non valide : site A"}, 1, 0, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    TSystemeDebugEssai s(c.debugger);
    OptionsLibrairies.assertions.OptionAssertThreadPrincipal = c.option;
    s.Reponses.assign(c.reponses.begin(), c.reponses.end());
    AssertionSiteA();
    EXPECT_EQ(s.Boites, c.boites);
    EXPECT_EQ(s.Arrets, c.arrets);
    EXPECT_EQ(g_appelsPrecedent.size(), c.precedent);
    if (!s.Boites.empty())
    {
      EXPECT_EQ(s.Flags[0], BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET);
      EXPECT_EQ(s.Noms[0][ID_BOUTON_OUI], arret);
      EXPECT_EQ(s.Noms[0][ID_BOUTON_NON], "Continuer");
      EXPECT_EQ(s.Noms[0][ID_BOUTON_ANNULER], "Tjs ignorer");
    }
    EXPECT_EQ(s.Sorties.size(), c.debugger && c.option == cAssertDialogue ? 1u : 0u);
    if (c.option != cAssertDialogue) continue;
    const std::size_t avant = s.Boites.size();
    s.Reponses = {ID_BOUTON_NON};
    AssertionSiteA();
    EXPECT_EQ(s.Boites.size() - avant, c.ignoreeEnsuite ? 0u : 1u);
    // Another assertion still shows its box.
    s.Reponses = {ID_BOUTON_NON};
    AssertionSiteB();
    EXPECT_EQ(s.Boites.back(), "Assertion non valide : site B");
  }
}

TEST(IntercepteurAssert, TextesEtSortieDuDebugger)
{
  TSystemeDebugEssai s(true);
  OptionsLibrairies.assertions.OptionAssertThreadPrincipal = cAssertDialogue;
  s.Reponses = {ID_BOUTON_ANNULER, ID_BOUTON_NON, ID_BOUTON_OUI, ID_BOUTON_OK, ID_BOUTON_NON};
  EchecAssertion("valeur négative", "/src/console/Unite.cpp", 42);
  ASSERT_EQ(s.Textes.size(), 3u);
  EXPECT_EQ(s.Textes[0], "Unite.cpp (ligne 42)\r\n\r\nvaleur négative");
  EXPECT_EQ(s.Textes[1],
            "Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n/src/console/Unite.cpp\r\nLigne : 42"
            "\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)");
  EXPECT_EQ(s.Flags[1], BOITE_OUI_NON | BOITE_ICONE_QUESTION);
  EXPECT_EQ(s.Sorties, std::vector<std::string>{"Assertion non valide /src/console/Unite.cpp(42) :valeur négative"});
  // With a debugger, "stop" breaks at once.
  EXPECT_EQ(s.Arrets, 1);

  struct
  {
    const char* message;
    const char* caption;
    const char* fin;
  } textes[] = {
      {"", "Assertion non valide : Unite.cpp (ligne 7)", "(Aucun message)"},
      {"Echec de l'assertion", "Echec de l'assertion", "Echec de l'assertion"},
      {"x < 3", "Assertion non valide : x < 3", "x < 3"},
  };
  for (const auto& t : textes)
  {
    const TypeTextesAssertion a = TextesAssertion(t.message, "/a/b/Unite.cpp", 7);
    EXPECT_EQ(a.Caption, t.caption);
    EXPECT_EQ(a.Texte, std::string("Unite.cpp (ligne 7)\r\n\r\n") + t.fin);
  }
}

TEST(IntercepteurAssert, InstallationEtAutreThread)
{
  TSystemeDebugEssai s;
  EXPECT_TRUE(IntercepteurAssertInstalle());
  // Another thread follows its own option.
  OptionsLibrairies.assertions.OptionAssertThreadPrincipal = cAssertDialogue;
  OptionsLibrairies.assertions.OptionAssertAutreThread = cAssertStd;
  std::thread([] { AssertionSiteA(); }).join();
  EXPECT_TRUE(s.Boites.empty());
  EXPECT_EQ(g_appelsPrecedent.size(), 1u);
  // Ignored, then installed anew: the box shows again.
  s.Reponses = {ID_BOUTON_ANNULER, ID_BOUTON_OUI};
  AssertionSiteA();
  AssertionSiteA();
  EXPECT_EQ(s.Boites.size(), 2u);
  InstallerIntercepteurAssert();
  EXPECT_EQ(GestionnaireAssertion() != &GestionnairePrecedentEssai, true) << "installing twice keeps one interceptor";
  AssertionSiteA();
  EXPECT_EQ(s.Boites.size(), 3u);
  DesinstallerIntercepteurAssert();
  EXPECT_FALSE(IntercepteurAssertInstalle());
  EXPECT_EQ(GestionnaireAssertion(), &GestionnairePrecedentEssai);
  InstallerIntercepteurAssert();
}

TEST(PointArret, ThreadsDuProcessus)
{
  std::atomic<bool> fin{false};
  std::atomic<std::uint32_t> tid{0};
  std::thread t([&] {
    tid = static_cast<std::uint32_t>(::gettid());
    // Not a wait: the thread's one task is to exist until the listing is done.
    while (!fin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(essai::AttendreQue([&] { return tid.load() != 0; }, 2000));
  const auto avec = ListerThreadsProcessus(true);
  const auto sans = ListerThreadsProcessus(false);
  EXPECT_EQ(avec.size(), sans.size() + 1);
  EXPECT_NE(std::find(avec.begin(), avec.end(), static_cast<std::uint32_t>(::getpid())), avec.end());
  EXPECT_EQ(std::find(sans.begin(), sans.end(), static_cast<std::uint32_t>(::getpid())), sans.end());
  EXPECT_GE(sans.size(), 1u);
  // The thread is among the stopped; a second suspension meanwhile stops nothing more.
  const auto arretes = SuspendreAutresThreads();
  EXPECT_NE(std::find(arretes.begin(), arretes.end(), tid.load()), arretes.end());
  EXPECT_EQ(std::find(arretes.begin(), arretes.end(), static_cast<std::uint32_t>(::getpid())), arretes.end());
  EXPECT_TRUE(SuspendreAutresThreads().empty());
  ReprendreThreads(arretes);
  fin = true;
  t.join();
}

// The real box: its buttons carry the given captions, the pressed one is answered.
TEST(PointArret, BoiteAvecSesBoutons)
{
  TypeNomsBoutons noms;
  noms[ID_BOUTON_ANNULER] = "Tjs ignorer";
  std::vector<std::string> vus;
  QTimer minuteur;
  QObject::connect(&minuteur, &QTimer::timeout, [&] {
    auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!boite) return;
    for (QAbstractButton* b : boite->buttons()) vus.push_back(b->text().toStdString());
    for (QAbstractButton* b : boite->buttons())
      if (b->text() == "Tjs ignorer") b->click();
  });
  minuteur.start(10);
  EXPECT_EQ(BoiteMessageBoutons("Essai", "Texte", BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET, noms), ID_BOUTON_ANNULER);
  std::sort(vus.begin(), vus.end());
  EXPECT_EQ(vus, (std::vector<std::string>{"Non", "Oui", "Tjs ignorer"}));
}

namespace aides_debug_suspension
{
// A worker that ticks every millisecond until it is told to end.
struct TOuvrier
{
  std::atomic<std::uint64_t> Compteur{0};
  std::atomic<bool> Fin{false};
  std::thread T{[this] {
    // Not a wait: the work whose progress the test reads.
    while (!Fin.load())
    {
      Compteur.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }};
  ~TOuvrier()
  {
    Fin = true;
    T.join();
  }
};

// The open box's button of that caption, else null.
QPushButton* BoutonDeLaBoite(const QString& ATexte)
{
  auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!boite || !boite->isVisible()) return nullptr;
  for (QAbstractButton* b : boite->buttons())
    if (b->text() == ATexte) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

// Runs AAction once, from the box's own loop, as soon as the break-point box shows.
class TSondeBoite
{
public:
  explicit TSondeBoite(std::function<void(QPushButton* AContinuer)> AAction) : FAction(std::move(AAction))
  {
    QObject::connect(&FMinuteur, &QTimer::timeout, [this] {
      QPushButton* continuer = BoutonDeLaBoite(QStringLiteral("Continuer"));
      if (FFaite || !continuer) return;
      FFaite = true;
      FAction(continuer);
    });
    FMinuteur.start(10);
  }
  bool Faite() const { return FFaite; }

private:
  std::function<void(QPushButton*)> FAction;
  bool FFaite = false;
  QTimer FMinuteur;
};
}  // namespace aides_debug_suspension

// Two workers count while nothing stops them; while the break-point box is open they are
// stopped (their counters stand still), and they go on once "Continuer" is clicked. From the
// GUI thread, and from another thread (whose box the GUI thread shows).
TEST(PointArret, LesAutresThreadsArretesPendantLaBoite)
{
  using namespace aides_debug_suspension;
  for (const bool depuisUnAutreThread : {false, true})
  {
    SCOPED_TRACE(depuisUnAutreThread ? "depuis un autre thread" : "depuis le thread de l'interface");
    TOuvrier a, b;
    ASSERT_TRUE(essai::AttendreQue([&] { return a.Compteur > 3 && b.Compteur > 3; }, 5000));
    std::uint64_t figes[2] = {0, 0};
    bool immobiles = false;
    TSondeBoite sonde([&](QPushButton* AContinuer) {
      figes[0] = a.Compteur;
      figes[1] = b.Compteur;
      // Stopped: waiting for either to move runs out.
      immobiles = !attente_qt::AttendreQue([&] { return a.Compteur != figes[0] || b.Compteur != figes[1]; }, 300);
      QTest::mouseClick(AContinuer, Qt::LeftButton);
    });
    std::int32_t r = -1;
    if (!depuisUnAutreThread)
      r = PointArret("Point d'arrêt", "Texte", "Détail");
    else
    {
      std::atomic<bool> fini{false};
      std::thread appelant([&] {
        r = PointArret("Point d'arrêt", "Texte", "Détail");
        fini = true;
      });
      EXPECT_TRUE(attente_qt::AttendreQue([&] { return fini.load(); }, 20000));
      appelant.join();
    }
    EXPECT_TRUE(sonde.Faite());
    EXPECT_EQ(r, rpaContinuer);
    EXPECT_TRUE(immobiles) << a.Compteur - figes[0] << " et " << b.Compteur - figes[1] << " tours pendant la boîte";
    EXPECT_FALSE(DerniereSuspensionAbandonnee());
    EXPECT_EQ(NombrePointsArretOuverts(), 0);
    // And they go on.
    EXPECT_TRUE(essai::AttendreQue([&] { return a.Compteur > figes[0] + 3 && b.Compteur > figes[1] + 3; }, 5000));
  }
}

// A thread stopped while it holds what the box's thread then needs (a lock here; in life the
// allocator's or the standard error's) cannot hang the box: once the box's thread has shown
// no sign of life for the delay, the stopped threads are let go, and the box closes.
TEST(PointArret, UnVerrouTenuParUnThreadArreteNeBloquePasLaBoite)
{
  using namespace aides_debug_suspension;
  std::mutex verrou;
  std::atomic<bool> tenu{false}, lacher{false};
  std::thread detenteur([&] {
    std::lock_guard<std::mutex> v(verrou);
    tenu = true;
    // Not a wait: the thread keeps the lock until it runs again and is told to let it go.
    while (!lacher) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(essai::AttendreQue([&] { return tenu.load(); }, 5000));
  std::chrono::steady_clock::duration bloque{};
  bool abandonnee = false;
  TSondeBoite sonde([&](QPushButton* AContinuer) {
    lacher = true;  // seen once the thread runs again
    const auto debut = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> v(verrou);
    }
    bloque = std::chrono::steady_clock::now() - debut;
    abandonnee = DerniereSuspensionAbandonnee();
    QTest::mouseClick(AContinuer, Qt::LeftButton);
  });
  EXPECT_EQ(PointArret("Point d'arrêt", "Texte", "Détail"), rpaContinuer);
  detenteur.join();
  EXPECT_TRUE(sonde.Faite());
  EXPECT_TRUE(abandonnee);
  EXPECT_GE(bloque, std::chrono::milliseconds(DELAI_ABANDON_SUSPENSION_MS - 300));
  EXPECT_LT(bloque, std::chrono::milliseconds(DELAI_ABANDON_SUSPENSION_MS + 5000));
}

// On a real X server Qt reads the X connection on a thread of its own, which xcb hands the
// replies through: it is left running, so the box shows and the connection answers while the
// others are stopped, and the suspension is not given up.
TEST(PointArret, SousUnVraiServeurX)
{
  using namespace aides_debug_suspension;
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
  {
    if (std::getenv("KV_POINT_ARRET_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xauth", X_OK) != 0)
      GTEST_SKIP() << "xvfb-run ou xauth absent";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string commande =
        "exec /usr/bin/xvfb-run -a -s '-screen 0 1024x768x24' env KV_POINT_ARRET_SOUS_X=1 QT_QPA_PLATFORM=xcb '" + exe +
        "' --gtest_filter=PointArret.SousUnVraiServeurX >/tmp/kv_point_arret_x_$$.log 2>&1; r=$?; "
        "[ $r -eq 0 ] || cat /tmp/kv_point_arret_x_$$.log; rm -f /tmp/kv_point_arret_x_$$.log; exit $r";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return;
  }
  TOuvrier a;
  ASSERT_TRUE(essai::AttendreQue([&] { return a.Compteur > 3; }, 5000));
  std::uint64_t fige = 0;
  bool immobile = false, ecranLu = false;
  std::chrono::steady_clock::duration lecture{};
  TSondeBoite sonde([&](QPushButton* AContinuer) {
    fige = a.Compteur;
    // A round trip on the X connection: the screen's picture.
    const auto debut = std::chrono::steady_clock::now();
    ecranLu = !QGuiApplication::primaryScreen()->grabWindow(0).isNull();
    lecture = std::chrono::steady_clock::now() - debut;
    immobile = !attente_qt::AttendreQue([&] { return a.Compteur != fige; }, 300);
    QTest::mouseClick(AContinuer, Qt::LeftButton);
  });
  EXPECT_EQ(PointArret("Point d'arrêt", "Texte", "Détail"), rpaContinuer);
  EXPECT_TRUE(sonde.Faite());
  EXPECT_TRUE(ecranLu);
  EXPECT_LT(lecture, std::chrono::milliseconds(DELAI_ABANDON_SUSPENSION_MS / 2));
  EXPECT_TRUE(immobile);
  EXPECT_FALSE(DerniereSuspensionAbandonnee());
  EXPECT_TRUE(essai::AttendreQue([&] { return a.Compteur > fige + 3; }, 5000));
}

TEST(ResoudreCheminUnite, DepuisLaBaseDeCompilation)
{
  namespace fs = std::filesystem;
  const fs::path racine = fs::temp_directory_path() / ("unites-" + std::to_string(::getpid()));
  fs::create_directories(racine / "build" / "bin");
  {
    std::ofstream f(racine / "build" / "compile_commands.json");
    f << "[\n{\n  \"directory\": \"/src/build\",\n"
         "  \"command\": \"/usr/bin/c++ -o x/CMakeFiles/Objet.cpp.o -c /src/x/Objet2.cpp\",\n"
         "  \"file\": \"/src/console/framework/VueOptions.cpp\"\n},\n"
         "{\n  \"file\": \"console/Relative.cpp\"\n}\n]\n";
  }
  const std::string exe = (racine / "build" / "bin" / "consoral").string();
  struct
  {
    const char* unite;
    bool trouve;
    std::string texte;
  } cas[] = {
      {"VueOptions", true, "/src/console/framework/VueOptions.cpp"},
      {"vueoptions", true, "/src/console/framework/VueOptions.cpp"},
      {"Relative", false, "La mise en forme du dpr ne permet pas de retrouver l'unité"},
      {"Absente", false, "Cette unité n'est pas référencée dans le dpr de cet exécutable"},
      {"Objet", false, "Cette unité n'est pas référencée dans le dpr de cet exécutable"},
      {"Objet2", true, "/src/x/Objet2.cpp"},
  };
  for (const auto& c : cas)
  {
    std::string texte;
    EXPECT_EQ(ResoudreCheminUniteDepuis(exe, c.unite, texte), c.trouve) << c.unite;
    EXPECT_EQ(texte, c.texte) << c.unite;
  }
  std::string texte;
  EXPECT_FALSE(ResoudreCheminUniteDepuis((racine / "ailleurs" / "prog").string(), "VueOptions", texte));
  EXPECT_EQ(texte, "Le dpr n'est pas à l'endroit attendu");
  fs::remove_all(racine);
}

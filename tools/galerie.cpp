// The gallery: the console's controls and screens rendered off screen into PNG files,
// so that a reviewer looks at them without starting the program. Each page is written
// in light and dark mode, at scale 1 and 2, as <output>/<area>/<name>_<mode>_x<scale>.png
// (the output folder defaults to "galerie" beside the program's folder: build/galerie).
//
//   cmake --build build --target galerie && build/tools/galerie [--sortie FOLDER] [--page NAME]...
//
// --page renders only the pages so named (or of that area), for a quick look at one screen.
//
// Qt reads its scale once, at its start: the program runs itself again once per scale.
// The pages live beside the folders they show (tools/galerie/<folder>.cpp, one list each);
// this driver walks those lists.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/ApplicationGui.h"
#include "tools/galerie/Galerie.h"

extern char** environ;

using namespace galerie;

namespace
{
// The folders' lists, lowest folder first: pages share this process (its theme, its
// singletons), so they run in one fixed order.
TPagesGalerie Pages()
{
  TPagesGalerie pages;
  InscrirePagesFramework(pages);
  InscrirePagesUi(pages);
  InscrirePagesHtml(pages);
  InscrirePagesUiHtml(pages);
  InscrirePagesLists(pages);
  InscrirePagesListsSelection(pages);
  InscrirePagesHtmlCorrection(pages);
  InscrirePagesWidgets(pages);
  InscrirePagesListsComposites(pages);
  InscrirePagesForms(pages);
  InscrirePagesDiagnostics(pages);
  InscrirePagesReportsPreview(pages);
  InscrirePagesMail(pages);
  InscrirePagesShell(pages);
  InscrirePagesSecurity(pages);
  InscrirePagesServers(pages);
  return pages;
}

void FiltrerMessages(QtMsgType AType, const QMessageLogContext&, const QString& AMessage)
{
  if (AMessage.startsWith(QStringLiteral("This plugin does not support"))) return;
  std::fprintf(stderr, "%s%s\n", AType >= QtCriticalMsg ? "erreur : " : "", AMessage.toLocal8Bit().constData());
}

// The pages --page asked for (every page without it), passed on to the runs at each scale.
bool PageChoisie(const TPageGalerie& APage)
{
  const char* choix = std::getenv("KV_GALERIE_PAGES");
  if (!choix || !*choix) return true;
  std::string liste = std::string(",") + choix + ",";
  return liste.find("," + APage.Nom + ",") != std::string::npos || liste.find("," + APage.Zone + ",") != std::string::npos;
}

int Rendre(int AArgc, char** AArgv, const std::string& AEchelle)
{
  qInstallMessageHandler(FiltrerMessages);
  std::unique_ptr<QApplication> app = CreerApplicationGui(AArgc, AArgv);
  ChargerPoliceVantor();
  const TPagesGalerie pages = Pages();
  for (const bool sombre : {false, true})
  {
    OptionsLibrairies.GestionThemesVCL.themeactif = true;
    OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = sombre;
    InstallerThemeSelonOptions();
    AppliquerPoliceApplication();
    g_suffixe = std::string(sombre ? "_sombre" : "_clair") + "_x" + AEchelle;
    // The run at 144 DPI renders the sample list only.
    const char* dpi = std::getenv("KV_GALERIE_DPI");
    if (dpi) g_suffixe = std::string(sombre ? "_sombre" : "_clair") + "_dpi" + dpi;
    for (const TPageGalerie& page : pages)
      if ((!dpi || (page.Zone == "listes" && page.Nom == "liste_exemple")) && PageChoisie(page)) page.Rendre();
  }
  const char* choix = std::getenv("KV_GALERIE_PAGES");
  if (g_pages == 0 && !(choix && *choix))
  {
    std::fprintf(stderr, "galerie : aucune image à l'échelle %s\n", AEchelle.c_str());
    return 1;
  }
  std::printf("galerie : %d images à l'échelle %s dans %s\n", g_pages, AEchelle.c_str(), g_sortie.c_str());
  return 0;
}


// This program again under one scale; its exit status.
int LancerAEchelle(char* AProgramme, const std::string& AEchelle, const std::vector<std::string>& AEnvironnement = {})
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
  {
    const std::string v(*e);
    if (v.rfind("QT_SCALE_FACTOR=", 0) != 0 && v.rfind("KV_GALERIE_ECHELLE=", 0) != 0 &&
        v != "QT_QPA_PLATFORM=offscreen")
      env.push_back(v);
  }
  // The off-screen screen has 1280 × 1024 logical pixels at every scale: a window is shown at
  // its designed size (1024 × 700 for the main window), and at 2 as at 1 rather than
  // squeezed into a quarter of the room.
  const std::string ecran = (std::filesystem::temp_directory_path() / ("galerie_ecran_" + std::to_string(::getpid()) + ".json")).string();
  // (The plain off-screen platform, as the tests ask for it, takes that screen too.)
  const char* plateforme = std::getenv("QT_QPA_PLATFORM");
  if (!plateforme || std::string_view(plateforme) == "offscreen")
  {
    const double facteur = std::max(1.0, std::atof(AEchelle.c_str()));
    if (FILE* f = std::fopen(ecran.c_str(), "w"))
    {
      std::fprintf(f, "{\"screens\": [{\"name\": \"Galerie\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d, "
                      "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                   static_cast<int>(1280 * facteur), static_cast<int>(1024 * facteur));
      std::fclose(f);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + ecran);
  }
  env.push_back("QT_SCALE_FACTOR=" + AEchelle);
  env.push_back("KV_GALERIE_ECHELLE=" + AEchelle);
  env.insert(env.end(), AEnvironnement.begin(), AEnvironnement.end());
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string option = "--sortie", sortie = g_sortie;
  char* argv[] = {AProgramme, option.data(), sortie.data(), nullptr};
  pid_t pid = 0;
  const int lance = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data());
  int statut = 0;
  if (lance == 0) ::waitpid(pid, &statut, 0);
  std::remove(ecran.c_str());
  if (lance != 0) return 127;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}
}  // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--sortie") == 0 && i + 1 < argc)
      g_sortie = argv[++i];
    else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
    {
      const char* avant = std::getenv("KV_GALERIE_PAGES");
      const std::string pages = std::string(avant && *avant ? std::string(avant) + "," : "") + argv[++i];
      ::setenv("KV_GALERIE_PAGES", pages.c_str(), 1);
    }
    else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
    {
      std::puts("Utilisation : galerie [--sortie DOSSIER] [--page NOM]...\n"
                "Rend les contrôles et les écrans de la console en PNG, clair et sombre, échelles 1 et 2.");
      return 0;
    }
  }
  if (g_sortie.empty())
  {
    const std::filesystem::path programme = std::filesystem::canonical("/proc/self/exe");
    g_sortie = (programme.parent_path().parent_path() / "galerie").string();
  }
  g_sortie = std::filesystem::absolute(g_sortie).string();
  if (const char* echelle = std::getenv("KV_GALERIE_ECHELLE")) return Rendre(argc, argv, echelle);
  int code = 0;
  for (const char* echelle : {"1", "2"})
    if (const int r = LancerAEchelle(argv[0], echelle); r != 0)
    {
      std::fprintf(stderr, "galerie : échec à l'échelle %s (statut %d)\n", echelle, r);
      code = 1;
    }
  // The sample list at 144 DPI as well (logical density, scale 1).
  if (const int r = LancerAEchelle(argv[0], "1", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144", "KV_GALERIE_DPI=144"});
      r != 0)
  {
    std::fprintf(stderr, "galerie : échec à 144 DPI (statut %d)\n", r);
    code = 1;
  }
  return code;
}

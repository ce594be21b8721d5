/*
 * Tests how the program behaves as a systemd service: the names derived from its execution
 * context, the stop reasons and their exit codes, the guard on the number of copies, the unit
 * written at installation, the notifications to the manager and the state read in the background.
 * Where a test needs a process of its own, it forks: the child acts as the service and reports
 * through its exit status, while the parent holds the SocketNotification and plays the manager.
 * The installation test replaces systemctl by an executor that records commands and gives prepared
 * answers. Much of the state touched here belongs to the whole process (environment, command line,
 * stop reason, options, main loop), so tests put back what later ones would trip over.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <cstdio>
#include <deque>

#include "EnvironnementIsole.h"
#include "SocketNotification.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/I_ParametresConnexionServiceNTClient.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/LancementServeurSansServiceNT.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"

namespace
{
// Upper-case hexadecimal without prefix or leading zeros, the form in which the checksum appears
// in service names: 0x0A1B gives "A1B". Eight digits at most for 32 bits, so the buffer is large
// enough.
std::string Hexa(std::uint32_t V)
{
  char t[16];
  std::snprintf(t, sizeof t, "%X", V);
  return t;
}

// The names expected in the tests hold this version: 20240 in the service's name and title, 2024
// in the guard's name. Changing the numbers here means changing those strings.
TRef<IInformationApplication> InfoRelais(std::uint32_t AMajeur = 2024)
{
  return TRef<IInformationApplication>(
      NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{AMajeur, 0, 3, 1}, win64, FRANCE));
}

// Adds nothing to its base; the tests take their suite name from it, and googletest builds a fresh
// one for each test.
class Service : public EnvironnementIsoleLigneDeCommande
{
};
}  // namespace

TEST_F(Service, NomsDuServiceDuRelais)
{
  auto info = InfoRelais();
  auto contexte = NouveauRef<TContexteExecution>(0, "{11111111-2222-3333-4444-555555555555}");
  auto p = InstancierParametresServiceNTZororo(info.get(), nullptr, contexte.get(), "/opt/ponteral", "", "");
  // The checksum is computed from the context's identifier with the same function, so the test
  // pins how the names are put together and not the value of the checksum itself.
  const std::string crc = Hexa(TMethodesMathematique::Crc32_Old(contexte->Identifiant()));
  EXPECT_EQ(p->NomService(), "ZororoMIRELTO20240Service" + crc);
  EXPECT_EQ(p->NomAffiche(), "Zororo Mirelto 20240  (" + crc + ")");
  // The leading space and the quotes belong to the value, which is text to be placed after the
  // program's path. The installation test passes arguments of the same shape.
  EXPECT_EQ(p->ParametresLigneDeCommande(), " -Serveur \"{11111111-2222-3333-4444-555555555555}\"");
  EXPECT_EQ(p->Description(), "Service du Zororo MIRELTO");
  EXPECT_TRUE(p->Dependances().empty());
}

TEST_F(Service, CommutateurSvc)
{
  // The switch needs its "/" or "-" and must be the whole word: bare "svc" and "-svcx" are both
  // refused. "/SVC" shows that upper case is accepted.
  struct Cas
  {
    std::vector<std::string> parametres;
    bool attendu;
  } cas[] = {{{"/p", "/SVC"}, true}, {{"/p", "-svc"}, true}, {{"/p", "svc"}, false}, {{"/p", "-svcx"}, false}};
  for (const auto& c : cas)
  {
    Parametres(c.parametres);
    EXPECT_EQ(TSingletonServiceNTKovalin::EstLance(), c.attendu) << c.parametres[1];
  }
}

TEST_F(Service, RaisonsDArretEnCodesDeSortie)
{
  // A process's exit status keeps 8 bits, so a specific code such as 1002 cannot travel as it is
  // (it would arrive as 234). The reasons therefore leave as 10, 11 and 12.
  struct Cas
  {
    TypeRaisonArretServiceNT raison;
    std::uint32_t specifique;
    int sortie;
  } cas[] = {{RA_NonSpecifiee, 0, 0}, {RA_MiseAJour, 1000, 10}, {RA_TropInstancesLancees, 1001, 11},
             {RA_ServeurMemeContexteExecution, 1002, 12}};
  for (const auto& c : cas)
  {
    EXPECT_EQ(CodeSpecifiqueRaisonArret(c.raison), c.specifique) << NomValeurEnum(c.raison);
    EXPECT_EQ(CodeSortieRaisonArret(c.raison), c.sortie) << NomValeurEnum(c.raison);
    // The way back, used by whoever reads the exit status: 12 gives 1002 again, and 0 stays 0.
    EXPECT_EQ(CodeSpecifiqueDeCodeSortie(c.sortie), c.specifique) << NomValeurEnum(c.raison);
  }
}

// The program runs as a service: the manager hears READY then STOPPING, and a
// second copy on the same context is refused while the first runs.
TEST_F(Service, LanceCommeServiceEtDeuxiemeInstanceRefusee)
{
  const std::string socket = Chemin("notify.sock");
  // Created before the fork, so that the child's notifications have somewhere to arrive however
  // quickly it starts.
  SocketNotification manager(socket);
  const std::string id = "{0A0B0C0D-0000-0000-0000-000000000001}";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0)
  {
    ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
    Parametres({"/opt/ponteral", "-Serveur", id, "-svc"});
    auto boucle = CreerBoucleAsio();
    DefinirBouclePrincipale(boucle.get());
    auto info = InfoRelais();
    // The context comes from the -Serveur argument. The parent later makes the same call with the
    // same identifier, and that is what makes both processes compete for one guard.
    auto contexte = CreerDepuisLigneDeCommande("Serveur", 0, "", true, false);
    auto instances = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
    int code = 0;
    // The place is reserved before the service is declared started, so READY also tells the parent
    // that the guard is held. On a refusal the loop is skipped, and the 1 added to the exit status
    // keeps it from being 0.
    if (!instances->Reserver(1))
    {
      TSingletonServiceNTKovalin::SignalerRaisonArret(RA_ServeurMemeContexteExecution);
      code = 1;
    }
    TRef<IGestionArretApp> arret(Nouveau<TGestionArretAppGraphique>(boucle.get()));
    auto parametres = InstancierParametresServiceNTZororo(info.get(), arret.get(), contexte.get(), "/opt/ponteral", "", "");
    TSingletonServiceNTKovalin::Demarrer(parametres.get(), 0);
    if (code == 0)
    {
      TSingletonServiceNTKovalin::SetStatutDemarre();
      // Has to return on the SIGTERM the parent sends; the STOPPING notification and the exit
      // status depend on the lines that follow.
      boucle->Executer();
      TSingletonServiceNTKovalin::SetStatutArretEnCours(0);
    }
    // The child then leaves by _exit, which runs neither the destructors nor the exit handlers
    // copied from the parent, and keeps the child from going on into the remaining tests.
    TSingletonServiceNTKovalin::Finaliser();
    ::_exit(CodeSortieRaisonArret(TSingletonServiceNTKovalin::RaisonArret()) + code);
  }
  // Waiting for READY is what makes the next checks reliable: before it, the child may not have
  // reserved its place yet.
  EXPECT_NE(manager.RecevoirJusqua("READY=1"), "");
  Parametres({"/opt/ponteral", "-Serveur", id});
  auto info = InfoRelais();
  auto contexte = CreerDepuisLigneDeCommande("Serveur", 0, "", true, false);
  {
    // Same application, same context, one copy allowed: the place is seen as taken and Verifier
    // explains the refusal. The inner block ends the life of these guards before the service is
    // stopped.
    auto deuxieme = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
    std::string message;
    EXPECT_TRUE(deuxieme->InstanceExiste(1));
    EXPECT_FALSE(deuxieme->Verifier(1, message, true));
    EXPECT_EQ(message, "Cette application ne peut être lancée qu'une seule fois sur ce poste.");
    // Another context gives the guard another name, so a copy can run there while the first
    // service is still up.
    auto autreContexte = NouveauRef<TContexteExecution>(0, "{AUTRE}");
    auto ailleurs = NouveauRef<TGestionInstancesApplication>(info.get(), autreContexte.get(), true, 1, "");
    EXPECT_TRUE(ailleurs->Reserver(1));
  }
  ::kill(pid, SIGTERM);
  // Received before the child is waited for: the stop must be announced, not merely happen.
  const std::string arret = manager.RecevoirJusqua("STOPPING=1");
  EXPECT_NE(arret, "");
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  EXPECT_TRUE(WIFEXITED(statut));
  // 0 is the exit code of the unspecified reason plus a code of 0, which means that the child had
  // its reservation and was stopped normally.
  EXPECT_EQ(WEXITSTATUS(statut), 0);
  // The context is free again once the service stopped.
  auto apres = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
  // The child's guard object was never destroyed, since _exit runs no destructor; its place must
  // be free all the same.
  EXPECT_TRUE(apres->Reserver(1));
}

TEST_F(Service, ReservationParmiPlusieursNoms)
{
  auto info = InfoRelais();
  auto contexte = NouveauRef<TContexteExecution>(0, "C");
  // Three guards of one process count as three copies. They stay alive to the end of the test, so
  // with 3 places allowed a, b and c fill them and d finds none.
  auto a = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
  auto b = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
  auto c = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
  EXPECT_EQ(a->NomSemaphore(), "Global\\Zororo MIRELTO 2024 C");
  EXPECT_TRUE(a->Reserver(3));
  EXPECT_TRUE(b->Reserver(3));
  EXPECT_TRUE(c->Reserver(3));
  auto d = NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "");
  std::string message;
  // The limit also chooses the wording: "que 3 fois" here, "qu'une seule fois" when the limit is
  // 1.
  EXPECT_FALSE(d->Verifier(3, message, false));
  EXPECT_EQ(message, "Cette application ne peut être lancée que 3 fois sur ce poste.");
}

// A user's guard ("Local") is the desktop session's: the display the program shows on is in
// its name, so a second display runs its own copy while the same display refuses it.
TEST_F(Service, GardeLocaleParAffichage)
{
  auto info = InfoRelais();
  auto contexte = NouveauRef<TContexteExecution>(0, "C");
  // Sets both display variables, a null removing the variable, and then builds a guard. The
  // variables stay as set after the call, so each guard's name is checked before the next call
  // changes them.
  const auto garde = [&](const char* AWayland, const char* AX11) {
    AWayland ? ::setenv("WAYLAND_DISPLAY", AWayland, 1) : ::unsetenv("WAYLAND_DISPLAY");
    AX11 ? ::setenv("DISPLAY", AX11, 1) : ::unsetenv("DISPLAY");
    return NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), false, 1, "LOCAL");
  };
  auto premier = garde(nullptr, ":91");
  // From left to right: "Local" because the global flag is false, the application with its major
  // version and context, the display in brackets, and the last constructor argument as a suffix.
  EXPECT_EQ(premier->NomSemaphore(), "Local\\Zororo MIRELTO 2024 C [:91]LOCAL");
  ASSERT_TRUE(premier->Reserver(1));
  std::string message;
  // The same display, another screen of it: refused.
  EXPECT_FALSE(garde(nullptr, ":91.1")->Verifier(1, message, false));
  EXPECT_EQ(message, "Cette application ne peut être lancée qu'une seule fois sur ce poste.");
  // Another display, then a Wayland display (named before X's): their own copies.
  auto deuxieme = garde(nullptr, "localhost:92.0");
  // The screen number is cut off but the host is kept: "localhost:92.0" gives "localhost:92", just
  // as ":91.1" gave ":91" above.
  EXPECT_EQ(deuxieme->NomSemaphore(), "Local\\Zororo MIRELTO 2024 C [localhost:92]LOCAL");
  EXPECT_TRUE(deuxieme->Reserver(1));
  auto wayland = garde("wayland-1", ":91");
  // X display :91 is already held by the first guard. The reservation succeeds because the Wayland
  // name takes the place of X's instead of being added to it.
  EXPECT_EQ(wayland->NomSemaphore(), "Local\\Zororo MIRELTO 2024 C [wayland-1]LOCAL");
  EXPECT_TRUE(wayland->Reserver(1));
  // Without a display, one copy for the user, as a global guard ignores the display.
  auto sans = garde(nullptr, nullptr);
  // No empty brackets: the suffix directly follows the context "C".
  EXPECT_EQ(sans->NomSemaphore(), "Local\\Zororo MIRELTO 2024 CLOCAL");
  EXPECT_TRUE(sans->Reserver(1));
  EXPECT_FALSE(garde(nullptr, nullptr)->Reserver(1));
  ::setenv("DISPLAY", ":91", 1);
  // DISPLAY is set again just before, so the absence of "[:91]" comes from the global flag and not
  // from a missing variable.
  EXPECT_EQ(NouveauRef<TGestionInstancesApplication>(info.get(), contexte.get(), true, 1, "")->NomSemaphore(),
            "Global\\Zororo MIRELTO 2024 C");
  ::unsetenv("DISPLAY");
}

namespace
{
// Answers systemctl like a manager whose service goes through the given states.
struct ManagerSimule
{
  // The commands in the order received, each with the program's name first, so that tests can
  // check both their words and their sequence.
  std::vector<std::vector<std::string>> commandes;
  std::deque<std::string> etats;  // ActiveState answers, the last one repeated
  // Text given as ExecMainStatus, the exit status of the service's main process.
  std::string statutSortie = "0";
  // Commands arrive as systemctl, --user, verb, so the verb is at index 2. A "show" is answered
  // from the prepared states, which must not be empty by then; other verbs are recorded and
  // succeed without output.
  int Executer(const std::vector<std::string>& A, std::string& S)
  {
    commandes.push_back(A);
    if (A.size() > 2 && A[2] == "show")
    {
      const std::string etat = etats.front();
      // The last state is kept, so a caller that polls goes on reading it: with inactive,
      // activating, failed, the third "show" and those after it answer failed.
      if (etats.size() > 1) etats.pop_front();
      S = "LoadState=loaded\nActiveState=" + etat + "\nExecMainStatus=" + statutSortie + "\n";
    }
    return 0;
  }
};
}  // namespace

TEST_F(Service, InstallationEcritLUniteEtPiloteSystemctl)
{
  ManagerSimule m;
  m.etats = {"inactive"};
  // The executor refers to the local m, so it has to be withdrawn before the test returns; the
  // last line does it.
  TServiceControlManager::DefinirExecuteurCommande(
      [&](const std::vector<std::string>& A, std::string& S) { return m.Executer(A, S); });
  ASSERT_TRUE(TServiceControlManager::InstallerServiceNT("ZororoMIRELTO20240Service1A2B3C4D", "Zororo Mirelto 20240",
                                                         "Service du Zororo MIRELTO", "/opt/kovalin/ponteral",
                                                         " -Serveur \"{ID 100%}\"", "kovalin", "secret", {}, false,
                                                         false));
  // The argument text is split into words that are quoted separately, and "%" is doubled because
  // systemd expands "%" specifiers in a unit: "{ID 100%}" becomes "{ID 100%%}". The switch -svc is
  // added at the end. The statuses 10 11 12 are the exit codes of the stop reasons, after which
  // systemd must not restart the program.
  const std::string unite = Lire(TServiceControlManager::CheminUnite("ZororoMIRELTO20240Service1A2B3C4D"));
  for (const char* attendu : {"Description=Zororo Mirelto 20240\n",
                              "ExecStart=\"/opt/kovalin/ponteral\" \"-Serveur\" \"{ID 100%%}\" -svc\n",
                              "Type=notify\n", "User=kovalin\n", "Restart=on-failure\n", "RestartSec=60\n",
                              "RestartPreventExitStatus=10 11 12\n"})
    EXPECT_NE(unite.find(attendu), std::string::npos) << attendu << "\n" << unite;
  // The account's name goes into the unit, its password does not.
  EXPECT_EQ(unite.find("secret"), std::string::npos);
  // An assertion and not an expectation, since the two entries are read just below.
  ASSERT_GE(m.commandes.size(), 2u);
  // The reload comes first so that the manager knows the new unit when it is asked to enable it.
  // The "--" ends the options, so a unit name cannot be taken for one.
  EXPECT_EQ(m.commandes[0], (std::vector<std::string>{"systemctl", "--user", "daemon-reload"}));
  EXPECT_EQ(m.commandes[1],
            (std::vector<std::string>{"systemctl", "--user", "enable", "--", "ZororoMIRELTO20240Service1A2B3C4D.service"}));
  // A line break in a value would add lines to the unit: refused.
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT("S", "T\nExecStartPre=/bin/x", "", "/p", "", "", "", {}, false,
                                                          false));
  // The name becomes part of the unit's path; with "../" it would lead out of the units'
  // directory.
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT("../x", "T", "", "/p", "", "", "", {}, false, false));
  // Nor may a value end with a backslash, which would join the next line to it.
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT("S", "T", "D\\", "/p", "", "", "", {}, false, false));
  EXPECT_FALSE(TServiceControlManager::ChangerDescriptionServiceNT("ZororoMIRELTO20240Service1A2B3C4D", "D\\"));
  // The refused change left the file as it was: the description written at installation is still
  // there.
  EXPECT_NE(Lire(TServiceControlManager::CheminUnite("ZororoMIRELTO20240Service1A2B3C4D"))
                .find("\nX-Kovalin-Description=Service du Zororo MIRELTO\n"),
            std::string::npos);

  // A start that ends with the stop reason "same context" reports 1002.
  m.commandes.clear();
  // Traced: the service is read as inactive, then activating, then failed. The wait ends on
  // failed, reported as SERVICE_STOPPED, and the exit status 12 comes back as the specific code
  // 1002.
  m.etats = {"inactive", "activating", "failed"};
  m.statutSortie = "12";
  std::uint32_t etat = 0, code = 0;
  EXPECT_FALSE(TServiceControlManager::ChangerEtatServiceNT("ZororoMIRELTO20240Service1A2B3C4D", SERVICE_RUNNING,
                                                            nullptr, etat, code));
  EXPECT_EQ(etat, SERVICE_STOPPED);
  EXPECT_EQ(code, 1002u);
  // Asking for the current state does nothing else.
  m.commandes.clear();
  m.etats = {"active"};
  EXPECT_TRUE(TServiceControlManager::ChangerEtatServiceNT("ZororoMIRELTO20240Service1A2B3C4D", SERVICE_RUNNING,
                                                           nullptr, etat, code));
  // The single command is the reading of the state; no start follows, because the service is
  // already active.
  EXPECT_EQ(m.commandes.size(), 1u);
  EXPECT_TRUE(TServiceControlManager::DesinstallerServiceNT("ZororoMIRELTO20240Service1A2B3C4D"));
  // The simulated manager still answers active at this point, and the unit's file goes
  // nevertheless.
  EXPECT_FALSE(std::filesystem::exists(TServiceControlManager::CheminUnite("ZororoMIRELTO20240Service1A2B3C4D")));
  TServiceControlManager::DefinirExecuteurCommande(nullptr);
}

// The test hooks beside the program: a stop reason recorded after the start fails
// it, and the final report carries the reason's code.
TEST_F(Service, CrochetsDeTestDuLancement)
{
  std::string exe = Fichiers::CheminExecutable();
  // The hooks are read from a file named after the test program itself, so one left behind would
  // act on later starts made by this same program.
  const std::string crochets = exe + ".TestServiceWindows";
  // Removes the hooks file however the test ends, including on an exception. Removing a file that
  // was never written is not an error.
  struct Nettoyage
  {
    std::string f;
    ~Nettoyage() { std::filesystem::remove(f); }
  } nettoyage{crochets};
  const std::string socket = Chemin("notify.sock");
  SocketNotification manager(socket);
  ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
  Parametres({"/opt/ponteral", "-svc"});
  // The first case raises before the start and leaves no reason; the second records a reason, and
  // its exception has an empty message because the reason says it. The contents also cover both
  // line endings, "\n" and "\r\n".
  struct Cas
  {
    const char* nom;
    std::string contenu;
    const char* message;
    TypeRaisonArretServiceNT raison;
  } cas[] = {
      {"exception avant", "[AvantDemarrage]\nDeclencherException=true\n", "GestionTestsLancementServiceWindows",
       RA_NonSpecifiee},
      {"raison après", "[ApresDemarrage]\r\nRaisonArret=RA_TropInstancesLancees\r\n", "", RA_TropInstancesLancees},
  };
  for (const auto& c : cas)
  {
    Ecrire(crochets, c.contenu);
    try
    {
      // Must throw in both cases; returning normally is the failure.
      TSingletonServiceNTKovalin::Demarrer(nullptr, 0);
      ADD_FAILURE() << c.nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.message) << c.nom;
    }
    // The reason outlives the exception. It is checked before Finaliser, which sends it to the
    // manager.
    EXPECT_EQ(TSingletonServiceNTKovalin::RaisonArret(), c.raison) << c.nom;
    TSingletonServiceNTKovalin::Finaliser();
    if (c.raison != RA_NonSpecifiee)
    {
      // In words, with the file that gave the reason.
      EXPECT_NE(manager.RecevoirJusqua("STATUS=Arrêté : trop de copies du programme lancées, selon le fichier d'essai du lancement " +
                                       crochets + " (1001)"),
                "")
          << c.nom;
      // Reason and requester belong to the process: left in place, they would be reported by the
      // next test that stops a service.
      TSingletonServiceNTKovalin::SignalerRaisonArret(RA_NonSpecifiee);
      TSingletonServiceNTKovalin::SignalerDemandeurArret({});
    }
  }
  ::unsetenv("NOTIFY_SOCKET");
}

namespace
{
// Plays the extension that turns a login and a secret into a password. The result shows which
// login it was given, and the secret is kept for the test to inspect.
class TConvertisseurTest : public TObjetInterfacable, public virtual IConvertisseurSecretServiceNTClient
{
  KV_CLASSE(TConvertisseurTest, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurSecretServiceNTClient)
  TConvertisseurTest() : TObjetInterfacable(true) {}
  std::string MotDePasseDuSecret(const std::string& L, const std::string& M, TDateTime) override
  {
    FRecu = M;
    return "derive(" + L + ")";
  }
  std::string FRecu;
};
KV_CLASSE_IMPL(TConvertisseurTest)
}  // namespace

TEST_F(Service, IdentifiantsDuClientDuService)
{
  std::string login, motDePasse;
  // Without a registered converter no password can be made, and the call raises instead of
  // returning empty identifiers.
  EXPECT_THROW(GenererIdentifiantsConnexionServiceNTClient(login, motDePasse), Exception);
  auto c = NouveauRef<TConvertisseurTest>();
  TSingletonDictionnaireExtensions::AjouterExtension(IConvertisseurSecretServiceNTClient::IID, TRef<IInterface>(c.get()));
  GenererIdentifiantsConnexionServiceNTClient(login, motDePasse);
  // Withdrawn before the checks, as the dictionary is shared by the process. The reference c keeps
  // the object alive, so FRecu can still be read.
  TSingletonDictionnaireExtensions::SupprimerExtension(IConvertisseurSecretServiceNTClient::IID);
  // Login and secret are generated, so their lengths are checked rather than their text. The
  // password must be exactly what the converter returned for this login.
  EXPECT_EQ(login.size(), 15u);
  EXPECT_EQ(c->FRecu.size(), 7u);
  EXPECT_EQ(motDePasse, "derive(" + login + ")");
}

TEST_F(Service, LancementHorsServiceRefuse)
{
  Parametres({"/opt/ponteral"});
  // Under a debugger the launch is allowed, so there would be no refusal to observe.
  if (DebogueurPresent()) GTEST_SKIP() << "sous débogueur le lancement est permis";
  try
  {
    VerifierLancementServeurSansServiceNT();
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), LoadResString(LancementServeurSansServiceNT_RS_MessageExplicationServiceWindows));
    EXPECT_NE(e.Message().find("-svc"), std::string::npos);
  }
  // The option is global: it is set for one call and cleared at once, which also leaves the "/svc"
  // check to pass on the switch alone.
  OptionsCommunProduits.autoriserlancementserveursansservicent = true;
  EXPECT_NO_THROW(VerifierLancementServeurSansServiceNT());
  OptionsCommunProduits.autoriserlancementserveursansservicent = false;
  Parametres({"/opt/ponteral", "/svc"});
  EXPECT_NO_THROW(VerifierLancementServeurSansServiceNT());
}

// The unit the process runs as, from its control group: a system unit, a user manager's unit
// (the hosted installation's), and no unit at all outside a service.
TEST(ServiceProcessus, UniteDepuisLeGroupeDeControle)
{
  struct Cas
  {
    const char* nom;
    const char* texte;
    const char* unite;  // "" outside a service
    bool utilisateur;
  } cas[] = {
      {"unité du système", "0::/system.slice/ponteral.service\n", "ponteral.service", false},
      {"gabarit du système", "0::/system.slice/system-ponteral.slice/ponteral@a.service\n", "ponteral@a.service", false},
      {"unité d'un utilisateur",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/Ponteral10Service1A2B.service\n",
       "Ponteral10Service1A2B.service", true},
      {"session d'un terminal", "0::/user.slice/user-1000.slice/session-3.scope\n", "", false},
      {"gestionnaire d'un utilisateur lui-même", "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", "", false},
      {"conteneur", "0::/\n", "", false},
      {"hiérarchie hybride", "12:cpu,cpuacct:/\n1:name=systemd:/system.slice/ponteral.service\n0::/\n", "ponteral.service",
       false},
  };
  for (const Cas& c : cas)
  {
    // Both outputs start with the wrong value, so a function that leaves them untouched fails.
    std::string unite = "x";
    bool utilisateur = !c.utilisateur;
    EXPECT_EQ(UniteServiceDepuisCGroup(c.texte, unite, utilisateur), *c.unite != '\0') << c.nom;
    EXPECT_EQ(unite, c.unite) << c.nom;
    // Without a unit, the question of whose manager it belongs to has no answer, so the flag is
    // not checked.
    if (*c.unite)
    {
      EXPECT_EQ(utilisateur, c.utilisateur) << c.nom;
    }
  }
}

// Once kept, the notification socket still takes the notifications but no child program
// inherits it (it would speak for the service). In a child process: the retention is for
// the whole process.
TEST_F(Service, SocketDeNotificationNonHerite)
{
  const std::string socket = Chemin("notify.sock");
  SocketNotification manager(socket);
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
    // Takes the variable out of the environment but keeps the means to send: the three results
    // below check this process, a child shell, and a notification sent afterwards.
    RetenirSocketNotification();
    const bool absent = std::getenv("NOTIFY_SOCKET") == nullptr;
    const int enfant = std::system("test -z \"$NOTIFY_SOCKET\"");
    const bool envoye = NotifierGestionnaireServices("STATUS=retenu");
    ::_exit(absent && enfant == 0 && envoye ? 0 : 1);
  }
  int statut = -1;
  ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
  // The message waits in the socket's queue, so it can be read after the child has ended. Being
  // the first one there, it also shows that nothing else was sent before it.
  EXPECT_EQ(manager.Recevoir(), "STATUS=retenu");
}

// A manager that never reads: its queue fills and the notifications are lost, the caller
// never waits (the relay's loop says its status and its watchdog's beats through it).
TEST_F(Service, NotificationSansAttenteQuandLeGestionnaireNeLitPas)
{
  const std::string socket = Chemin("notify.sock");
  SocketNotification manager(socket);
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
    // Counts the notifications reported as not sent. Nobody reads during the loop, so if none of
    // the 1000 is lost the queue never filled and the test proves nothing; the child then exits
    // with 1.
    int perdues = 0;
    for (int i = 0; i < 1000; ++i) perdues += NotifierGestionnaireServices("STATUS=" + std::to_string(i)) ? 0 : 1;
    ::_exit(perdues > 0 ? 0 : 1);
  }
  int statut = -1;
  // Polled with WNOHANG and a time limit, so a child blocked in a send becomes a failed test
  // instead of a hung one. It is then killed and waited for, leaving no zombie.
  const bool fini = essai::AttendreQue([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; }, 10000, 20);
  if (!fini)
  {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &statut, 0);
  }
  ASSERT_TRUE(fini) << "a notification waited for a manager that does not read";
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "the queue never filled: " << statut;
  // The oldest message is kept: a full queue drops the new ones, not those already in it.
  EXPECT_EQ(manager.Recevoir(), "STATUS=0");
}

// Asked while its read runs, the state answers at once with the last one known; a read that
// changes the state runs the change's action on the main loop, where the ask shows it; one
// that finds the same state leaves the loop asleep; no new read starts within the period, and
// one starts when asked again after a change; an action still posted when its owner went runs
// nothing.
TEST(EtatServiceEnArrierePlan, LaLectureNeRetientJamaisCeluiQuiDemande)
{
  std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleAsio();
  DefinirBouclePrincipale(boucle.get());
  // Holds the first read open until the test releases it, so that "while it runs" does not depend
  // on timing. The wait inside the read is bounded, so a failed test still ends.
  std::promise<void> liberation;
  const std::shared_future<void> libre = liberation.get_future().share();
  // Atomic because the read runs on another thread. The two plain variables below are touched by
  // the action, which runs on the main loop, hence on the test's own thread.
  std::atomic<int> lectures{0};
  std::atomic<std::uint32_t> lu{4};
  int changements = 0;
  std::uint32_t vuParLAction = 0;
  {
    // The period is far longer than the test, so no read is repeated merely because time has
    // passed.
    TEtatServiceEnArrierePlan etat(
        [&] {
          ++lectures;
          libre.wait_for(std::chrono::seconds(30));
          return lu.load();
        },
        3600 * 1000, true);
    etat.SetSurChangement([&] {
      ++changements;
      vuParLAction = etat.Etat();
    });
    // 0 is the answer as long as nothing has been read. This first ask starts the read and the
    // second one finds it still running.
    EXPECT_EQ(etat.Etat(), 0u) << "read where asked";
    EXPECT_EQ(etat.Etat(), 0u);
    liberation.set_value();
    EXPECT_TRUE(boucle->ExecuterUnPas(30000)) << "the main loop was not woken";
    EXPECT_EQ(changements, 1);
    EXPECT_EQ(vuParLAction, 4u) << "the action's ask did not find the state read";
    EXPECT_EQ(etat.Etat(), 4u);
    // Four asks so far, counting the one made inside the action, and a single read.
    EXPECT_EQ(lectures.load(), 1) << "read again within the period";
    // The same state read again: nothing posted (the read's thread has ended once the
    // object is gone).
    etat.Relire();
    EXPECT_EQ(etat.Etat(), 4u) << "the last state while it is read again";
  }
  // One read for the first asks and one after Relire. The count is taken outside the block, once
  // the object's destruction has waited for the reading thread.
  EXPECT_EQ(lectures.load(), 2);
  EXPECT_FALSE(boucle->ExecuterUnPas(0)) << "a read that changed nothing woke the loop";
  EXPECT_EQ(changements, 1);
  // A change whose action is still posted when its owner goes.
  lu = 5;
  {
    // A new object knows no state, so reading 5 is a change and is posted. The object is destroyed
    // before the loop takes a step, which leaves the post without its owner.
    TEtatServiceEnArrierePlan etat([&] { return lu.load(); }, 3600 * 1000, true);
    etat.SetSurChangement([&] { ++changements; });
    (void)etat.Etat();
  }
  // The step finds the posted work, and that work must notice that its owner is gone: the count
  // stays at 1.
  EXPECT_TRUE(boucle->ExecuterUnPas(0)) << "the change was not posted";
  EXPECT_EQ(changements, 1) << "an action ran for an owner gone";
  // The global pointer is cleared while the loop still exists, so it is never left pointing to a
  // destroyed one.
  DefinirBouclePrincipale(nullptr);
}

// The host configuration's request text, the rights on a real folder read back with
// getfacl, the console's start of itself through a recording pkexec, and what an instance
// started as root refuses of a request.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/shell/ConfigAdminWindows.h"
#include "framework/application/DomXml.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Registre.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace config_admin_windows_test
{
namespace fs = std::filesystem;

std::string Lire(const std::string& AFichier)
{
  std::ifstream f(AFichier, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Executer(const std::string& ACommande)
{
  std::string r;
  if (FILE* f = ::popen(ACommande.c_str(), "r"))
  {
    char tampon[512];
    while (std::fgets(tampon, sizeof tampon, f)) r += tampon;
    ::pclose(f);
  }
  return r;
}

class DossierTemporaire
{
public:
  DossierTemporaire()
  {
    char modele[] = "/tmp/kv-caw-XXXXXX";
    FChemin = ::mkdtemp(modele);
  }
  ~DossierTemporaire() { fs::remove_all(FChemin); }
  std::string Chemin(const std::string& ANom) const { return FChemin + "/" + ANom; }

private:
  std::string FChemin;
};

// ---------------------------------------------------------------------------

TEST(ConfigAdminWindows, TexteDeLaRequete)
{
  TypeParamConfigAdminWindows vide;
  EXPECT_EQ(vide.EnTexte(), "CAW3;0;0;00;;0;;0;;;;GASW_Aucune;;;;;;;;;");

  TypeParamConfigAdminWindows p;
  p.SansMessageReussite = true;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  p.Titre = "Relais; principal";
  p.DossierConfig = "/home/a\\b";
  p.ServiceWindows.Action = GASW_Demarrage;
  p.ServiceWindows.Identifiant = "kovalin-relais";
  p.ServiceWindows.Dependances = {"reseau;en ligne", "a\\b", ""};
  const std::string texte = p.EnTexte();
  EXPECT_EQ(texte, "CAW3;0;-1;03;Relais\\; principal;0;/home/a\\\\b;0;;;;GASW_Demarrage;;kovalin-relais;;;;;;"
                   "reseau\\\\\\;en ligne\\;a\\\\\\\\b\\;\\;;");
  const struct
  {
    const char* Nom;
    TypeParamConfigAdminWindows Param;
  } allersRetours[] = {{"vide", vide}, {"séparateurs et échappements", p}};
  for (const auto& c : allersRetours)
  {
    const TypeParamConfigAdminWindows r = TypeParamConfigAdminWindows::DepuisTexte(c.Param.EnTexte());
    EXPECT_EQ(r.EnTexte(), c.Param.EnTexte()) << c.Nom;
    EXPECT_EQ(r.Titre, c.Param.Titre) << c.Nom;
    EXPECT_EQ(r.DossierConfig, c.Param.DossierConfig) << c.Nom;
    EXPECT_EQ(r.ServiceWindows.Action, c.Param.ServiceWindows.Action) << c.Nom;
    EXPECT_EQ(r.ServiceWindows.Dependances, c.Param.ServiceWindows.Dependances) << c.Nom;
    EXPECT_EQ(r.Affichages.Contient(cawServeurHttp), c.Param.Affichages.Contient(cawServeurHttp)) << c.Nom;
  }
  // Booleans as the run time reads them.
  const TypeParamConfigAdminWindows lu =
      TypeParamConfigAdminWindows::DepuisTexte("CAW3;True;7;02;;false;;-1;;;;GASW_Arret;;;;;;;;;");
  EXPECT_TRUE(lu.ModeSilencieux);
  EXPECT_TRUE(lu.SansMessageReussite);
  EXPECT_FALSE(lu.SignalementSvcMiseAJour);
  EXPECT_TRUE(lu.ChangerConfigHttpSysteme);

  const std::string t = vide.EnTexte();
  const struct
  {
    const char* Nom;
    std::string Texte;
  } refuses[] = {
      {"dix-neuf textes", t.substr(0, t.size() - 1)},
      {"marque en minuscules", "caw3" + t.substr(4)},
      {"pages 04", "CAW3;0;0;04" + t.substr(11)},
      {"booléen illisible", "CAW3;oui" + t.substr(6)},
      {"action inconnue", "CAW3;0;0;00;;0;;0;;;;GASW_Rien;;;;;;;;;"},
  };
  for (const auto& c : refuses)
  {
    try
    {
      TypeParamConfigAdminWindows::DepuisTexte(c.Texte);
      ADD_FAILURE() << c.Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Paramètre incorrect") << c.Nom;
    }
  }
}

// ---------------------------------------------------------------------------
// Rights, read back with getfacl.

class DroitsDossier : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // As root the rights go to the user who asked pkexec: another account than the owner.
    if (::geteuid() == 0) ::setenv("PKEXEC_UID", "65534", 1);
    FUtilisateur = std::to_string(UtilisateurConsole());
    FDossier = FTemp.Chemin("donnees");
    ASSERT_EQ(::mkdir(FDossier.c_str(), 0777), 0);
    ::chmod(FDossier.c_str(), 0777);
  }
  void TearDown() override { ::unsetenv("PKEXEC_UID"); }

  std::vector<std::string> Acl() const
  {
    std::vector<std::string> r;
    std::istringstream s(Executer("getfacl -n -p --omit-header '" + FDossier + "' 2>&1"));
    for (std::string l; std::getline(s, l);)
      if (!l.empty()) r.push_back(l.substr(0, l.find('\t')));
    return r;
  }
  int Nombre(const std::string& ALigne) const
  {
    int n = 0;
    for (const auto& l : Acl()) n += l == ALigne;
    return n;
  }
  void Setfacl(const std::string& AArguments) const
  {
    ASSERT_EQ(std::system(("setfacl " + AArguments + " '" + FDossier + "'").c_str()), 0) << AArguments;
  }
  std::string Entree() const { return "user:" + FUtilisateur + ":rwx"; }
  std::string Defaut() const { return "default:user:" + FUtilisateur + ":rwx"; }

  DossierTemporaire FTemp;
  std::string FDossier, FUtilisateur;
};

std::string Joindre(const std::vector<std::string>& ALignes)
{
  std::string r;
  for (const auto& l : ALignes) r += l + "\n";
  return r;
}

TEST_F(DroitsDossier, UneEntreeEtSonDefautPourLUtilisateurSeul)
{
  ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, false), 0);
  const std::vector<std::string> acl = Acl();
  EXPECT_EQ(Nombre(Entree()), 1) << Joindre(acl);
  EXPECT_EQ(Nombre(Defaut()), 1) << Joindre(acl);
  EXPECT_EQ(Nombre("other::---"), 1) << Joindre(acl);
  EXPECT_EQ(Nombre("group::---"), 1) << Joindre(acl);
  EXPECT_EQ(Nombre("default:other::---"), 1) << Joindre(acl);
  EXPECT_EQ(Nombre("mask::rwx"), 1) << Joindre(acl);
  // What is created inside inherits it.
  const std::string fichier = FDossier + "/Config.xcfg";
  std::ofstream(fichier) << "x";
  const std::string sienne = Executer("getfacl -n -p --omit-header '" + fichier + "'");
  EXPECT_NE(sienne.find("user:" + FUtilisateur + ":rw"), std::string::npos) << sienne;
  EXPECT_NE(sienne.find("other::---"), std::string::npos) << sienne;
}

// A folder already right is left alone without AForcer (the others' rights added behind its
// back stay), rewritten with it; an entry without its default, or a read-only default, is
// rewritten in any case.
TEST_F(DroitsDossier, DejaBonRespecteSaufForcerEtEntreesIncompletesReecrites)
{
  ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, false), 0);
  Setfacl("-m o::rx");
  ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, false), 0);
  EXPECT_EQ(Nombre("other::r-x"), 1) << Joindre(Acl());
  ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, true), 0);
  EXPECT_EQ(Nombre("other::---"), 1) << Joindre(Acl());
  EXPECT_EQ(Nombre(Entree()), 1) << Joindre(Acl());

  const struct
  {
    const char* Nom;
    std::string Preparation;
  } incompletes[] = {
      {"entrée sans défaut", "-b -m u:" + FUtilisateur + ":rwx"},
      {"défaut en lecture seule", "-m d:u:" + FUtilisateur + ":rx"},
      {"entrée en lecture seule", "-m u:" + FUtilisateur + ":rx"},
  };
  for (const auto& c : incompletes)
  {
    ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, true), 0) << c.Nom;
    Setfacl(c.Preparation);
    ASSERT_EQ(AccorderDroitsUtilisateursSurDossier(FDossier, false), 0) << c.Nom;
    EXPECT_EQ(Nombre(Entree()), 1) << c.Nom << "\n" << Joindre(Acl());
    EXPECT_EQ(Nombre(Defaut()), 1) << c.Nom << "\n" << Joindre(Acl());
  }
}

TEST_F(DroitsDossier, ErreursDuSysteme)
{
  EXPECT_EQ(AccorderDroitsUtilisateursSurDossier(FTemp.Chemin("absent"), false), ENOENT);
  EXPECT_EQ(AccorderControleTotalUtilisateurs(FTemp.Chemin("absent/sous"), true), ENOENT);
  std::ofstream(FTemp.Chemin("fichier")) << "x";
  EXPECT_EQ(AccorderDroitsUtilisateursSurDossier(FTemp.Chemin("fichier"), false), ENOTDIR);
}

// ---------------------------------------------------------------------------
// The console's start of itself through pkexec.

// A pkexec on PATH that writes its pid and its arguments (NUL-separated), waits (a time, or
// until a file exists), and ends with the status asked.
class PkexecEnregistreur : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    FJournal = FTemp.Chemin("arguments");
    const std::string script = FTemp.Chemin("pkexec");
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo $$ > '" << FJournal << ".pid'\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << FJournal << ".tmp'\n"
                             "sleep \"${KV_PKEXEC_ATTENTE:-0}\"\n"
                             "if [ -n \"$KV_PKEXEC_PORTE\" ]; then while [ ! -e \"$KV_PKEXEC_PORTE\" ]; do sleep 0.02; done; fi\n"
                             "mv '" << FJournal << ".tmp' '" << FJournal << "'\n"
                             "exit \"${KV_PKEXEC_CODE:-0}\"\n";
    ::chmod(script.c_str(), 0755);
    ::setenv("PATH", (FTemp.Chemin("") + ":" + FPath).c_str(), 1);
    DefinirTestAdministrateurConsole([this] { return FRoot; });
    // The elevated instance's end is heard from a timer of the main loop.
    FBoucle = CreerBoucleQt();
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
  }
  void TearDown() override
  {
    DefinirBouclePrincipale(FBouclePrecedente);
    FBoucle.reset();
    ::setenv("PATH", FPath.c_str(), 1);
    ::unsetenv("KV_PKEXEC_ATTENTE");
    ::unsetenv("KV_PKEXEC_PORTE");
    ::unsetenv("KV_PKEXEC_CODE");
    DefinirTestAdministrateurConsole(nullptr);
  }
  // The request carried out to its end (the elevated instance's, or the form's here): whether
  // it was done.
  bool Executer(const TypeParamConfigAdminWindows& AParam)
  {
    bool fini = false, fait = false;
    OuvrirConfigAdminWindows(nullptr, AParam, nullptr, [&](bool AFait) {
      fini = true;
      fait = AFait;
    });
    EXPECT_TRUE(attente_qt::AttendreQue([&] { return fini; }, 20000)) << "the request's end was never heard";
    return fait;
  }
  std::vector<std::string> Arguments() const
  {
    std::vector<std::string> r;
    const std::string t = Lire(FJournal);
    for (std::size_t i = 0; i < t.size();)
    {
      const std::size_t fin = t.find('\0', i);
      r.push_back(t.substr(i, fin - i));
      i = fin + 1;
    }
    return r;
  }

  // What the in-process form showed, caught while it is modal, then closed.
  struct Vue
  {
    bool Ouverte = false;
    std::vector<std::string> Pages;
    bool Administrateur = false;
    std::string Message;
  };
  // Watches, while it lives, for the in-process form: what it showed, then closes it.
  struct TVeilleFiche
  {
    Vue Vu;
    QTimer Minuterie;
    TVeilleFiche()
    {
      Minuterie.setInterval(20);
      QObject::connect(&Minuterie, &QTimer::timeout, [this] {
        if (auto* f = dynamic_cast<TFicheConfigAdminWindows*>(QApplication::activeModalWidget()))
        {
          Vu.Ouverte = true;
          Vu.Pages = f->Pages();
          Vu.Administrateur = f->Administrateur();
          Vu.Message = f->MessagePoste();
          f->close();
        }
      });
      Minuterie.start();
    }
  };
  Vue Ouvrir(const TypeParamConfigAdminWindows& AParam)
  {
    TVeilleFiche veille;
    Executer(AParam);
    return veille.Vu;
  }

  DossierTemporaire FTemp;
  std::string FPath, FJournal;
  bool FRoot = false;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
};

// The request returns at once; the instance's end is heard later, the console serving
// meanwhile: keys typed in another window while pkexec is held stopped are all kept, and
// nothing is heard before it has ended.
TEST_F(PkexecEnregistreur, LaConsoleSeRelanceParPkexecEtEntendSaFinPlusTard)
{
  TypeParamConfigAdminWindows p;
  p.Titre = "Administration des paramètres du système";
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  p.DossierConfig = "/home/u/a;b";
  const std::string porte = FTemp.Chemin("porte");
  ::setenv("KV_PKEXEC_PORTE", porte.c_str(), 1);
  QLineEdit saisie;
  saisie.show();
  const TVeilleFiche veille;
  bool fini = false, fait = false;
  OuvrirConfigAdminWindows(nullptr, p, nullptr, [&](bool AFait) {
    fini = true;
    fait = AFait;
  });
  EXPECT_FALSE(fini) << "the request waited for pkexec";
  ASSERT_TRUE(attente_qt::AttendreQue([&] { return fs::exists(FJournal + ".tmp"); }, 10000)) << "pkexec started";
  const pid_t pkexec = std::stoi(Lire(FJournal + ".pid"));
  ASSERT_EQ(::kill(pkexec, SIGSTOP), 0);
  // Queued as the window system queues them: only the loop delivers them.
  for (const char* t : {"a", "b", "c"})
    QCoreApplication::postEvent(&saisie, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(t)));
  EXPECT_TRUE(attente_qt::AttendreQue([&] { return saisie.text() == "abc"; }, 10000)) << saisie.text().toStdString();
  EXPECT_FALSE(fini) << "pkexec is stopped";
  ASSERT_EQ(::kill(pkexec, SIGCONT), 0);
  // Running again, still busy: nothing heard until it ends.
  QTest::qWait(100);
  EXPECT_FALSE(fini) << "pkexec has not ended";
  std::ofstream(porte) << "";
  ASSERT_TRUE(attente_qt::AttendreQue([&] { return fini; }, 20000));
  EXPECT_TRUE(fait);
  EXPECT_FALSE(veille.Vu.Ouverte) << "the instance ran: nothing opens here";
  // Written by pkexec just before it ends: its end is what was heard.
  EXPECT_EQ(Arguments(), (std::vector<std::string>{Fichiers::CheminExecutable(), "CONFIG_ADMIN_WINDOWS", p.EnTexte()}));
}

// At the start, the data folder's rights are checked right after the request: that form
// returns only once pkexec has ended (with a main loop defined, which the later form serves).
TEST_F(PkexecEnregistreur, AuDemarrageLaFinDePkexecEstAttendue)
{
  TypeParamConfigAdminWindows p;
  p.Titre = "Attribution des droits";
  p.DossierConfig = "/var/lib/essai";
  ::setenv("KV_PKEXEC_ATTENTE", "0.3", 1);
  OuvrirConfigAdminWindowsAuDemarrage(p, nullptr);
  // Written by pkexec just before it ends.
  EXPECT_EQ(Arguments(), (std::vector<std::string>{Fichiers::CheminExecutable(), "CONFIG_ADMIN_WINDOWS", p.EnTexte()}));
}

// Shift and Ctrl held (and nothing else) ask every page, whatever the caller asked.
TEST_F(PkexecEnregistreur, ShiftCtrlDemandeToutesLesPages)
{
  QWidget cible;
  cible.show();
  TypeParamConfigAdminWindows p;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  const struct
  {
    const char* Nom;
    Qt::KeyboardModifiers Touches;
    const char* Pages;
  } cas[] = {{"Shift+Ctrl", Qt::ShiftModifier | Qt::ControlModifier, "03"},
             {"Shift+Ctrl+Alt", Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, "02"},
             {"Ctrl seul", Qt::ControlModifier, "02"}};
  for (const auto& c : cas)
  {
    QTest::keyPress(&cible, Qt::Key_Control, c.Touches);
    bool fini = false;
    OuvrirConfigAdminWindows(nullptr, p, nullptr, [&](bool) { fini = true; });
    QTest::keyRelease(&cible, Qt::Key_Control, Qt::NoModifier);
    ASSERT_TRUE(attente_qt::AttendreQue([&] { return fini; }, 20000)) << c.Nom;
    const std::vector<std::string> a = Arguments();
    ASSERT_EQ(a.size(), 3u) << c.Nom;
    EXPECT_EQ(a[2].substr(0, 11), std::string("CAW3;0;0;") + c.Pages) << c.Nom;
    fs::remove(FJournal);
  }
}

// pkexec refused (126), not allowed (127) or missing: the form opens here, to look only.
TEST_F(PkexecEnregistreur, RefusDOuvrirEnConsultation)
{
  TypeParamConfigAdminWindows p;
  p.Titre = "Administration des paramètres du système";
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  const struct
  {
    const char* Nom;
    const char* Code;
    bool SansPkexec;
  } cas[] = {{"refusé", "126", false}, {"non autorisé", "127", false}, {"absent", "0", true}};
  for (const auto& c : cas)
  {
    ::setenv("KV_PKEXEC_CODE", c.Code, 1);
    if (c.SansPkexec) ::setenv("PATH", "/nulle-part", 1);
    const Vue vue = Ouvrir(p);
    ::setenv("PATH", (FTemp.Chemin("") + ":" + FPath).c_str(), 1);
    EXPECT_TRUE(vue.Ouverte) << c.Nom;
    EXPECT_FALSE(vue.Administrateur) << c.Nom;
    EXPECT_EQ(vue.Pages, (std::vector<std::string>{"Services système"})) << c.Nom;
    // The first message of the sequence: no kernel HTTP server here.
    EXPECT_EQ(vue.Message,
              "Le service de configuration du serveur HTTP n'est pas disponible sur ce système.")
        << c.Nom;
    EXPECT_EQ(fs::exists(FJournal), !c.SansPkexec) << c.Nom;
    fs::remove(FJournal);
  }
  // Only the services page: the looking-only message.
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  ::setenv("KV_PKEXEC_CODE", "126", 1);
  EXPECT_EQ(Ouvrir(p).Message,
            "Il faut être administrateur du poste pour modifier ces paramètres, vous ne pourrez que les consulter.");
}

// An action alone (the relay's service installed from its banner) without the rights: a box
// says why they were not had (no polkit agent, or no pkexec); the user's own refusal needs
// no word. Nothing opens here and the caller learns it was not done.
TEST_F(PkexecEnregistreur, ActionSansDroitsDitPourquoi)
{
  auto messages = NouveauRef<essai_saisies::TMessagesVus>();
  auto pile = NouveauRef<TPileGestionMessageSimple>(messages.get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = true;
  p.ServiceWindows.Action = GASW_CreationDemarrage;
  p.ServiceWindows.Identifiant = "kovalin-relais";
  p.ServiceWindows.Executable = "/usr/bin/true";
  const struct
  {
    const char* Nom;
    const char* Code;
    bool SansPkexec;
    const char* Message;  // nullptr: none
  } cas[] = {{"refusé", "126", false, nullptr},
             {"sans agent polkit", "127", false,
              "Les droits d'administrateur n'ont pas été obtenus : aucun agent d'authentification polkit n'est en "
              "service dans cette session, ou votre compte n'est pas autorisé à administrer ce poste."},
             {"sans pkexec", "0", true,
              "Les droits d'administrateur n'ont pu être demandés : le programme pkexec (polkit) est introuvable sur ce "
              "poste."}};
  for (const auto& c : cas)
  {
    messages->Vus.clear();
    ::setenv("KV_PKEXEC_CODE", c.Code, 1);
    if (c.SansPkexec) ::setenv("PATH", "/nulle-part", 1);
    const TVeilleFiche veille;
    const bool fait = Executer(p);
    ::setenv("PATH", (FTemp.Chemin("") + ":" + FPath).c_str(), 1);
    EXPECT_FALSE(fait) << c.Nom;
    EXPECT_FALSE(veille.Vu.Ouverte) << c.Nom;
    ASSERT_EQ(messages->Vus.size(), c.Message ? 1u : 0u) << c.Nom;
    if (c.Message)
    {
      EXPECT_EQ(messages->Vus[0].Texte, c.Message) << c.Nom;
      EXPECT_EQ(messages->Vus[0].Genre, GMS_Erreur) << c.Nom;
    }
    fs::remove(FJournal);
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// Already root: no second process; the form acts here (the folder's rights).
TEST_F(PkexecEnregistreur, DejaRootAucunSecondProcessus)
{
  FRoot = true;
  const std::string dossier = FTemp.Chemin("donnees/sous");
  TypeParamConfigAdminWindows p;
  p.Titre = "Attribution des droits";
  p.DossierConfig = dossier;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  const Vue vue = Ouvrir(p);
  EXPECT_FALSE(fs::exists(FJournal));
  EXPECT_TRUE(vue.Ouverte);
  EXPECT_TRUE(vue.Administrateur);
  EXPECT_TRUE(fs::is_directory(dossier)) << "created with its parents";
  EXPECT_EQ(vue.Message, "Les droits sur le dossier \"" + dossier + "\" ont été modifiés avec succès");
}

TEST_F(PkexecEnregistreur, InstallationSansExecutableRefuseeAvantToutLancement)
{
  TRef<IParametresServicesNT> sans(NouveauRef<TParametresServiceNTStd>(
                                       nullptr, "kovalin-relais", "Relais", "", "", std::vector<std::string>{}, "", "", "")
                                       .get());
  for (bool demarrer : {false, true})
  {
    try
    {
      DemanderInstallationServiceWindows(*sans, "PONTERAL", true, true, demarrer);
      ADD_FAILURE() << demarrer;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Chemin de l'exécutable du service système non renseigné");
    }
  }
  EXPECT_FALSE(fs::exists(FJournal));
  // A stop request goes through: the service's name alone, silent, no page.
  DemanderArretServiceWindows("kovalin-relais", true, false);
  ASSERT_TRUE(attente_qt::AttendreQue([&] { return fs::exists(FJournal); }, 20000)) << "pkexec never ran";
  const std::vector<std::string> a = Arguments();
  ASSERT_EQ(a.size(), 3u);
  const TypeParamConfigAdminWindows lu = TypeParamConfigAdminWindows::DepuisTexte(a[2]);
  EXPECT_EQ(lu.ServiceWindows.Action, GASW_Arret);
  EXPECT_EQ(lu.ServiceWindows.Identifiant, "kovalin-relais");
  EXPECT_EQ(lu.Titre, "Gestion des services système");
  EXPECT_TRUE(lu.ModeSilencieux);
}

// ---------------------------------------------------------------------------
// What an instance started as root refuses.

TEST(InstanceElevee, DossierDeLUtilisateurEtExecutableDeRootSeulement)
{
  DossierTemporaire temp;
  const std::string attendu = temp.Chemin("share/Kovalin/Console");
  fs::create_directories(attendu);
  fs::create_directories(temp.Chemin("ailleurs"));
  fs::create_directory_symlink(temp.Chemin("ailleurs"), temp.Chemin("share/Kovalin/Lien"));
  const struct
  {
    const char* Nom;
    std::string Dossier;
    bool Accepte;
  } dossiers[] = {
      {"le sien", attendu, true},
      {"le sien, barre finale", attendu + "/", true},
      {"un autre", temp.Chemin("ailleurs"), false},
      {"par un lien", temp.Chemin("share/Kovalin/Lien"), false},
      {"en remontant", attendu + "/../Console/../Lien", false},
      {"relatif", "share/Kovalin/Console", false},
      {"/etc", "/etc", false},
  };
  for (const auto& c : dossiers)
  {
    TypeParamConfigAdminWindows p;
    p.DossierConfig = c.Dossier;
    try
    {
      VerifierRequeteInstanceElevee(p, attendu);
      EXPECT_TRUE(c.Accepte) << c.Nom;
      EXPECT_EQ(p.DossierConfig, attendu) << c.Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_FALSE(c.Accepte) << c.Nom;
      EXPECT_EQ(e.Message(), "Le dossier \"" + c.Dossier +
                                 "\" n'est pas le dossier de données de la console de l'utilisateur qui la lance : "
                                 "ses droits ne sont pas modifiés.")
          << c.Nom;
    }
  }

  const std::string programme = temp.Chemin("programme");
  std::ofstream(programme) << "#!/bin/sh\n";
  ::chmod(programme.c_str(), 0755);
  const std::string vrai = fs::canonical("/bin/true").string();
  const struct
  {
    const char* Nom;
    TypeGenreActionServiceWindows Action;
    std::string Executable;
    bool Accepte;
  } executables[] = {
      {"programme du système", GASW_CreationDemarrage, "/bin/true", true},
      {"dans un dossier que tous écrivent", GASW_Creation, programme, false},
      {"relatif", GASW_Creation, "bin/true", false},
      {"absent", GASW_Creation, "/usr/bin/kv-absent", false},
      {"un dossier", GASW_Creation, "/usr/bin", false},
      {"sans installation, rien à vérifier", GASW_Demarrage, programme, true},
  };
  for (const auto& c : executables)
  {
    TypeParamConfigAdminWindows p;
    p.ServiceWindows.Action = c.Action;
    p.ServiceWindows.Executable = c.Executable;
    try
    {
      VerifierRequeteInstanceElevee(p, attendu);
      EXPECT_TRUE(c.Accepte) << c.Nom;
      if (c.Action == GASW_CreationDemarrage)
      {
        EXPECT_EQ(p.ServiceWindows.Executable, vrai) << c.Nom;
      }
    }
    catch (const Exception& e)
    {
      EXPECT_FALSE(c.Accepte) << c.Nom;
      EXPECT_NE(e.Message().find("\"" + c.Executable + "\""), std::string::npos) << c.Nom;
    }
  }

  // Under pkexec: the asking user's folder, from its account's home.
  EXPECT_EQ(DossierDonneesConsoleUtilisateur(0, "/x/share", "/x/share/Kovalin/Console/"),
            fs::canonical("/root").string() + "/.local/share/Kovalin/Console");
  EXPECT_EQ(DossierDonneesConsoleUtilisateur(0, "/x/share", "/ailleurs/Kovalin"), "");
}
}  // namespace config_admin_windows_test

namespace config_admin_windows_test
{
// A console's HTTP settings file in ADossier, with AProxy as its own proxy.
void EcrireConfigHttp(const std::string& ADossier, const std::string& AProxy)
{
  TypeConfigClientsHttp c;
  c.SetGenreConfigProxy(gcpConfigKovalin);
  c.SetProxyHttpKovalin(AProxy);
  TRef<IDOMDocument> d = CreerDocumentDom();
  c.EcrireXml(d->Document().append_child("ROOT"));
  std::ostringstream s;
  d->Document().save(s);
  fs::create_directories(ADossier);
  std::ofstream(ADossier + NomFichierConfigClientsHttp) << s.str();
}

// "Copy to system" done by root for a user: the user's settings are copied into his common
// folder, the one his registry names when it names one. Files he could slip in under
// another owner's name or through a link are not read, and the file written is never a
// link's target.
TEST(InstanceElevee, CopieVersSystemeDeLaConfigurationDeLUtilisateur)
{
  if (::geteuid() != 0) GTEST_SKIP() << "des fichiers d'un autre utilisateur demandent root";
  constexpr uid_t utilisateur = 65534, autre = 65533;
  DossierTemporaire temp;
  const std::string personnel = temp.Chemin("personnel");
  const std::string commun = personnel + "/.local/share/Kovalin/Commun/";
  EcrireConfigHttp(commun, "utilisateur.essai:3128");
  ASSERT_EQ(std::system(("chown -R 65534 '" + personnel + "'").c_str()), 0);
  EXPECT_EQ(DossierCommunConsoleUtilisateur(utilisateur, personnel), commun);

  // A link under the written file's name leads nowhere: the file it names keeps its mode.
  const std::string cible = temp.Chemin("cible");
  std::ofstream(cible) << "intact";
  ::chmod(cible.c_str(), 0600);
  fs::create_symlink(cible, commun + NomFichierProxyParDefaut);
  CopierConfigHttpUtilisateurVersSysteme(utilisateur, personnel);
  EXPECT_NE(LireConfigProxyParDefautMachine(commun).ServeurProxy.find("utilisateur.essai:3128"), std::string::npos);
  EXPECT_FALSE(fs::is_symlink(commun + NomFichierProxyParDefaut));
  EXPECT_EQ(fs::status(commun + NomFichierProxyParDefaut).permissions(), fs::perms(0644));
  EXPECT_EQ(Lire(cible), "intact");
  EXPECT_EQ(fs::status(cible).permissions(), fs::perms(0600));

  // His registry names a shared folder (root's): that folder is the one copied into.
  const std::string partage = temp.Chemin("partage");
  EcrireConfigHttp(partage + "/Kovalin/Commun/", "partage.essai:3128");
  {
    const char* avant = std::getenv("XDG_CONFIG_HOME");
    const std::string sauve = avant ? avant : "";
    ::setenv("XDG_CONFIG_HOME", (personnel + "/.config").c_str(), 1);
    TRegistreXml::EcrireValeurs(CleSurchargeRepertoires, {{"CSIDL_COMMON_APPDATA", partage}});
    if (avant)
      ::setenv("XDG_CONFIG_HOME", sauve.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::string registre = personnel + "/.config/Kovalin/Registre.xml";
  ASSERT_EQ(::chown(registre.c_str(), utilisateur, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(DossierCommunConsoleUtilisateur(utilisateur, personnel), partage + "/Kovalin/Commun/");
  CopierConfigHttpUtilisateurVersSysteme(utilisateur, personnel);
  EXPECT_NE(LireConfigProxyParDefautMachine(partage + "/Kovalin/Commun/").ServeurProxy.find("partage.essai:3128"), std::string::npos);
  // A registry that is not his names nothing.
  ASSERT_EQ(::chown(registre.c_str(), autre, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(DossierCommunConsoleUtilisateur(utilisateur, personnel), commun);

  // Settings of another user, or through a link: refused with the file named.
  const std::string fichier = commun + NomFichierConfigClientsHttp;
  const std::string refus = "La configuration HTTP \"" + fichier +
                            "\" n'est pas un fichier de l'utilisateur qui a lancé la console : elle n'est pas copiée "
                            "vers la configuration du système.";
  const auto refusee = [&](const char* ACas) {
    try
    {
      CopierConfigHttpUtilisateurVersSysteme(utilisateur, personnel);
      ADD_FAILURE() << ACas;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), refus) << ACas;
    }
  };
  ASSERT_EQ(::chown(fichier.c_str(), autre, static_cast<gid_t>(-1)), 0);
  refusee("another user's settings were read");
  fs::remove(fichier);
  fs::create_symlink(partage + "/Kovalin/Commun/" + NomFichierConfigClientsHttp, fichier);
  ASSERT_EQ(::lchown(fichier.c_str(), utilisateur, static_cast<gid_t>(-1)), 0);
  refusee("a link was followed");
  EXPECT_NE(LireConfigProxyParDefautMachine(commun).ServeurProxy.find("utilisateur.essai:3128"), std::string::npos);
}
}  // namespace config_admin_windows_test

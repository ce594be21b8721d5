// The host configuration screen in this process, over a stand-in systemctl: the services
// list with its states' colours and selection panel, the actions' captions, start, stop
// and delete with their questions, the messages of a failed start by the relay's exit
// status, a service request carried out at opening, and the HTTP pages this host has not.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/FrameConfigAdminWindows.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Interfaces.h"
#include "tests/console/shell/SystemctlSimule.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace frame_config_admin_windows_test
{
// The messages asked for, in order; questions get Reponse.
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  TMessagesVus() : TObjetInterfacable(true) {}
  // Keeps the kind and text of each message in call order, so a test can check both what was said
  // and in which sequence. Only a question gets Reponse; the other kinds get 1, so changing
  // Reponse cannot alter how a plain notice is answered.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.emplace_back(AGenre, AMessage);
    return AGenre == GMS_Question ? Reponse : 1;
  }
  // Timed messages are answered with 1 and not recorded, so they do not show up in Textes() or in
  // the message counts.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::pair<std::uint8_t, std::string>> Messages;
  // 6 lets the questioned action go on and 7 declines it, as the start, stop and delete test
  // shows; tests that set nothing therefore accept each question.
  std::int32_t Reponse = 6;
};

class FrameConfigAdminWindows : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The second path is the user unit directory in which the list test also writes a unit of its
    // own.
    FSystemctl = std::make_unique<TSystemctlSimule>(Chemin("simule"), Chemin("XDG_CONFIG_HOME/systemd/user"));
    // getenv gives null for an unset variable, and a std::string cannot be built from null, hence
    // the empty fallback. The value is copied at once because the setenv below may invalidate the
    // pointer.
    const char* chemin = std::getenv("PATH");
    FPathAvant = chemin ? chemin : "";
    ::setenv("PATH", (FSystemctl->DossierBin() + ":" + FPathAvant).c_str(), 1);
    // The stack of message handlers is registered first, then the recorder is pushed on it, so
    // that messages raised by the form end in FMessages instead of waiting for a user.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    FPile->Empiler(FMessages.get());
    // A fixed answer makes the tests independent of the account that runs them.
    DefinirTestAdministrateurConsole([] { return true; });
  }
  void TearDown() override
  {
    // The form goes first, while the message stack, the PATH and the administrator test it was
    // opened with are still in place. Left to the fixture's destructor, it would outlive them all.
    FFiche.reset();
    DefinirTestAdministrateurConsole(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    ::setenv("PATH", FPathAvant.c_str(), 1);
    EnvironnementIsole::TearDown();
  }

  // Fills in only what the caller left empty: the services page and a title. Initialiser's answer
  // is kept in FRetourInitialiser, since the return value is the frame. That reference belongs to
  // FFiche and dangles after FFiche.reset() or another call to Ouvrir.
  TFrameConfigAdminWindows& Ouvrir(TypeParamConfigAdminWindows AParam = {})
  {
    if (AParam.Affichages.EstVide()) AParam.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
    if (AParam.Titre.empty()) AParam.Titre = "Administration des paramètres du système";
    // The assignment destroys a previous form only once the new one exists; the tests that open
    // twice call reset() first so that the two never coexist.
    FFiche = std::make_unique<TFicheConfigAdminWindows>();
    FRetourInitialiser = FFiche->Initialiser(AParam, nullptr, nullptr);
    QCoreApplication::processEvents();
    return FFiche->Frame();
  }
  // Selects the rows of these titles (the others unselected).
  void Selectionner(TFrameConfigAdminWindows& AFrame, const std::vector<std::string>& ATitres)
  {
    // Titles are passed without their "Kovalin - " prefix. Service index i is list row i + 1, so
    // the first service is row 1. A title that matches no service selects nothing and raises no
    // error, which is why tests check the number of services beforehand.
    TKVSkinListe& l = *AFrame.ListeServices();
    l.ViderSelection();
    for (std::size_t i = 0; i < AFrame.Services().size(); ++i)
      for (const auto& t : ATitres)
        if (AFrame.Services()[i].Titre == "Kovalin - " + t) l.SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
    // The selection handler is called explicitly, so the panel and the actions are up to date on
    // return, even when the selection was only emptied.
    AFrame.ListeServicesSurSelection();
  }
  // Drops the kinds; tests that care about them read Messages directly.
  std::vector<std::string> Textes() const
  {
    std::vector<std::string> r;
    for (const auto& m : FMessages->Messages) r.push_back(m.second);
    return r;
  }

  std::unique_ptr<TSystemctlSimule> FSystemctl;
  std::string FPathAvant;
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVus> FMessages = NouveauRef<TMessagesVus>();
  std::unique_ptr<TFicheConfigAdminWindows> FFiche;
  bool FRetourInitialiser = false;
};

TEST(FrameConfigAdminWindowsCouleurs, CouleurDeChaqueEtat)
{
  const struct
  {
    std::uint32_t Etat;
    TColor Couleur;
  } cas[] = {{1, 0x0000FF}, {7, 0x0000FF}, {2, 0x008000}, {4, 0x008000},
             {3, 0x0080FF}, {5, 0x0080FF}, {6, 0x0080FF}, {0, clNone}};
  // The state is printed on failure, as the loop would otherwise not tell which case broke.
  for (const auto& c : cas) EXPECT_EQ(TFrameConfigAdminWindows::CouleurEtatService(c.Etat), c.Couleur) << c.Etat;
}

// The maker's services only, by title; the panel and the actions follow the selection.
TEST_F(FrameConfigAdminWindows, ListeSelectionEtLibellesDesActions)
{
  // B is added before A, so the expected order A, B, C cannot come from the order of creation.
  FSystemctl->AjouterService("kovalin-b", "Relais B", "inactive", "Le second relais");
  FSystemctl->AjouterService("kovalin-a", "Relais A", "inactive", "Le premier relais");
  FSystemctl->AjouterService("kovalin-c", "Relais C", "active");
  FSystemctl->AjouterService("autre", "x", "active");
  // The temporary stream closes at the end of the statement, so the unit is completely written
  // before the form reads the directory. Its description lacks the "Kovalin - " prefix.
  std::ofstream(Chemin("XDG_CONFIG_HOME/systemd/user/etranger.service")) << "[Unit]\nDescription=Autre service\n";
  TFrameConfigAdminWindows& f = Ouvrir();
  ASSERT_TRUE(FRetourInitialiser);
  EXPECT_EQ(f.Pages(), (std::vector<std::string>{"Services système"}));
  // Five units exist, but only the four added through the simulator are listed; the one written by
  // hand is left out.
  ASSERT_EQ(f.Services().size(), 4u);
  EXPECT_EQ(f.Services()[0].Titre, "Kovalin - Relais A");
  EXPECT_EQ(f.Services()[1].Titre, "Kovalin - Relais B");
  EXPECT_EQ(f.Services()[2].Titre, "Kovalin - Relais C");
  EXPECT_EQ(f.Services()[2].Etat, 4u);
  EXPECT_FALSE(f.ActionLancerService().Enabled());

  Selectionner(f, {"Relais A"});
  EXPECT_EQ(f.EditExecutable()->text().toStdString(), "/opt/kovalin/kovalin-a -svc");
  EXPECT_EQ(f.LabelContenuDescription()->Caption(), "Le premier relais");
  EXPECT_TRUE(f.EditExecutable()->isEnabled());
  EXPECT_EQ(f.ActionLancerService().Caption(), "Lancer le service");

  // Two stopped and one running.
  Selectionner(f, {"Relais A", "Relais B", "Relais C"});
  EXPECT_EQ(f.EditExecutable()->text().toStdString(), "3 services sélectionnés");
  EXPECT_FALSE(f.EditExecutable()->isEnabled());
  EXPECT_EQ(f.LabelContenuDescription()->Caption(), "");
  EXPECT_TRUE(f.ActionLancerService().Enabled());
  // Each caption counts the services its own action applies to, not the whole selection: two are
  // stopped, so starting is plural; one runs, so stopping is singular; deleting applies to all
  // three.
  EXPECT_EQ(f.ActionLancerService().Caption(), "Lancer les services");
  EXPECT_TRUE(f.ActionArreterService().Enabled());
  EXPECT_EQ(f.ActionArreterService().Caption(), "Arrêter le service");
  EXPECT_EQ(f.ActionSupprimerService().Caption(), "Supprimer les services");

  // A refresh keeps the selection by service.
  FSystemctl->AjouterService("kovalin-0", "Relais 0", "inactive");
  // "Relais 0" sorts before "Relais A" and pushes the selected services from rows 1 to 3 down to
  // rows 2 to 4.
  f.ActualiserListes();
  ASSERT_EQ(f.Services().size(), 5u);
  EXPECT_EQ(f.ListeServices()->GetNbLignesSelectionnees(), 3);
  // The count of 3 alone would also hold for a selection kept by row number; row 1 being
  // unselected is what proves it followed the services.
  EXPECT_FALSE(f.ListeServices()->Grille().EstLigneSelectionnee(1)) << "the new first row";

  // The list's menu: the three actions, as they stand for the selection.
  TKVPopupMenu* menu = f.ListeServices()->GetPopupMenu();
  ASSERT_TRUE(menu->OnInitBeforePopup());
  // Running the handler by hand prepares the entries without opening the menu, which would wait
  // for a user.
  menu->OnInitBeforePopup()(menu);
  std::vector<std::string> entrees;
  // Disabled entries get a suffix, so the single comparison below checks order, caption and
  // enabled state together.
  for (std::int32_t i = 0; i < menu->Count(); ++i)
    entrees.push_back(menu->Items(i)->text().toStdString() + (menu->Items(i)->isEnabled() ? "" : " (inactif)"));
  EXPECT_EQ(entrees, (std::vector<std::string>{"Lancer les services", "Arrêter le service", "Supprimer les services"}));

  Selectionner(f, {});
  EXPECT_EQ(f.EditExecutable()->text().toStdString(), "");
  EXPECT_FALSE(f.ActionArreterService().Enabled());
}

// Start, stop and delete ask first; "no" leaves the service alone; the list follows.
TEST_F(FrameConfigAdminWindows, DemarrerArreterSupprimerAvecLeursQuestions)
{
  FSystemctl->AjouterService("kovalin-a", "Relais A", "inactive");
  FSystemctl->AjouterService("kovalin-b", "Relais B", "inactive");
  FSystemctl->AjouterService("kovalin-c", "Relais C", "active");
  TFrameConfigAdminWindows& f = Ouvrir();
  ASSERT_EQ(f.Services().size(), 3u);

  FMessages->Reponse = 7;
  Selectionner(f, {"Relais A"});
  f.ActionLancerService().Execute();
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Voulez-vous vraiment démarrer le service Kovalin - Relais A ?"}));
  // The spaces around the verb keep it from matching part of a longer word such as "restart".
  EXPECT_EQ(FSystemctl->LireJournal().find(" start "), std::string::npos);
  EXPECT_EQ(FSystemctl->Etat("kovalin-a"), "inactive");

  FMessages->Reponse = 6;
  FMessages->Messages.clear();
  // The refused start left the selection as it was, so the same action is run again without
  // selecting anew.
  f.ActionLancerService().Execute();
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Voulez-vous vraiment démarrer le service Kovalin - Relais A ?"}));
  // With --no-block systemctl returns without waiting for the start to finish, and "--" ends the
  // options, so what follows is read as a unit name.
  EXPECT_NE(FSystemctl->LireJournal().find("start --no-block -- kovalin-a.service"), std::string::npos);
  EXPECT_EQ(f.Services()[0].Etat, 4u) << "the list is read again";

  FMessages->Messages.clear();
  Selectionner(f, {"Relais C"});
  f.ActionArreterService().Execute();
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Voulez-vous vraiment arrêter le service Kovalin - Relais C ?"}));
  EXPECT_EQ(FSystemctl->Etat("kovalin-c"), "inactive");

  // Several: one question for all.
  FMessages->Messages.clear();
  Selectionner(f, {"Relais B", "Relais C"});
  f.ActionSupprimerService().Execute();
  // With several services the question names none of them, unlike the questions for a single one.
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Voulez-vous vraiment supprimer les services ?"}));
  EXPECT_FALSE(FSystemctl->UniteExiste("kovalin-b"));
  EXPECT_FALSE(FSystemctl->UniteExiste("kovalin-c"));
  ASSERT_EQ(f.Services().size(), 1u);
  EXPECT_EQ(f.Services()[0].Titre, "Kovalin - Relais A");
}

// A start that fails says why, from the relay's exit status (10 update, 11 too many
// instances, 12 same command line) or the state reached.
TEST_F(FrameConfigAdminWindows, EchecDuDemarrageSelonLeStatutDuRelais)
{
  // Statuses 10, 11 and 12 each have their own message; 1 has none and falls back to the general
  // failure text.
  const struct
  {
    int Statut;
    const char* Message;
  } cas[] = {
      {10, "L'application associée au service Kovalin - Relais est en cours de mise à jour.\r\n\r\nVeuillez patienter"},
      {11, "Le nombre maximum d'instances de l'application associée au service Kovalin - Relais est atteint."},
      {12, "Impossible de lancer 2 serveurs avec la même ligne de commande."},
      {1, "L'opération sur le service Kovalin - Relais n'a pas pu être effectuée !"},
  };
  FSystemctl->AjouterService("kovalin-r", "Relais", "inactive");
  TFrameConfigAdminWindows& f = Ouvrir();
  ASSERT_EQ(f.Services().size(), 1u);
  for (const auto& c : cas)
  {
    // Declares the unit inactive again, so each case starts from the same state whatever the
    // previous failed start left.
    FSystemctl->AjouterService("kovalin-r", "Relais", "inactive");
    FSystemctl->ExitAuDemarrage("kovalin-r", c.Statut);
    FMessages->Messages.clear();
    // 4 is the state listed for an active unit, so this asks for a start. Calling the method
    // directly skips the action's question, hence exactly one message below: the explanation of
    // the failure.
    EXPECT_FALSE(f.ChangerEtatService(f.Services()[0], 4)) << c.Statut;
    ASSERT_EQ(FMessages->Messages.size(), 1u) << c.Statut;
    EXPECT_EQ(FMessages->Messages[0].first, GMS_Information);
    EXPECT_EQ(FMessages->Messages[0].second, c.Message);
  }
}

// A request to install then start the service is carried out at opening; the same start
// failing with status 11 tells the maximum of instances, then asks to try again later.
TEST_F(FrameConfigAdminWindows, RequeteDInstallationEtDemarrage)
{
  // The application name and the title differ on purpose: the installation message quotes
  // "Relais", while the list and the start failure show "Kovalin - Essai".
  TypeParamConfigAdminWindows p;
  p.ServiceWindows.Action = GASW_Creation;
  p.ServiceWindows.NomApplication = "Relais";
  p.ServiceWindows.Identifiant = "kovalin-essai";
  p.ServiceWindows.Titre = "Essai";
  p.ServiceWindows.Executable = "/bin/true";
  TFrameConfigAdminWindows& f = Ouvrir(p);
  EXPECT_TRUE(FSystemctl->UniteExiste("kovalin-essai"));
  EXPECT_NE(FSystemctl->LireJournal().find("enable -- kovalin-essai.service"), std::string::npos);
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Le service système Relais a bien été installé. Vous pouvez le démarrer."}));
  ASSERT_EQ(f.Services().size(), 1u);
  EXPECT_EQ(f.Services()[0].Titre, "Kovalin - Essai");

  // From here f refers to a destroyed form. The unit stays installed in the simulator, so the same
  // request can be reused with only its action changed to a start.
  FFiche.reset();
  FMessages->Messages.clear();
  FSystemctl->ExitAuDemarrage("kovalin-essai", 11);
  p.ServiceWindows.Action = GASW_Demarrage;
  Ouvrir(p);
  // No question comes first: the request itself starts the service, and the second message follows
  // the explanation of the failure.
  EXPECT_EQ(Textes(), (std::vector<std::string>{
                          "Le nombre maximum d'instances de l'application associée au service Kovalin - Essai est atteint.",
                          "Veuillez renouveler l'opération plus tard."}));
}

// No kernel HTTP server here: its pages go with their message; alone they leave nothing to
// show. The bindings' button follows the boxes, and an empty host is refused first.
TEST_F(FrameConfigAdminWindows, PagesHttpAbsentesEtLiaisons)
{
  TypeParamConfigAdminWindows p;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  TFrameConfigAdminWindows& f = Ouvrir(p);
  // Opening still succeeds because the services page remains after the HTTP one is dropped.
  EXPECT_TRUE(FRetourInitialiser);
  EXPECT_EQ(f.Pages(), (std::vector<std::string>{"Services système"}));
  EXPECT_EQ(Textes(), (std::vector<std::string>{"Le service de configuration du serveur HTTP n'est pas disponible sur ce système."}));
  EXPECT_TRUE(f.Reservations().empty());
  EXPECT_TRUE(f.Liaisons().empty());

  // The boxes are set without a click, so the change handler is called by hand after each step. No
  // box disables the button, one gives the singular caption, two give the plural.
  for (TKVCheckBox* c : {f.CbHote(), f.CbDefautIpV4(), f.CbDefautIpV6()}) c->SetCheckedSansClic(false);
  f.SurChangementTypesLiaisons();
  EXPECT_FALSE(f.BtnCreerLiaisons()->isEnabled());
  f.CbHote()->SetCheckedSansClic(true);
  f.SurChangementTypesLiaisons();
  EXPECT_TRUE(f.BtnCreerLiaisons()->isEnabled());
  EXPECT_EQ(f.BtnCreerLiaisons()->text().toStdString(), "Créer la liaison ...");
  f.CbDefautIpV4()->SetCheckedSansClic(true);
  f.SurChangementTypesLiaisons();
  EXPECT_EQ(f.BtnCreerLiaisons()->text().toStdString(), "Créer les liaisons ...");
  FMessages->Messages.clear();
  // Spaces alone count as an empty host. The single message expected below is the error, so no
  // question was asked before the refusal.
  f.EdHote()->setText("   ");
  f.BtnCreerLiaisonsClick();
  ASSERT_EQ(FMessages->Messages.size(), 1u);
  EXPECT_EQ(FMessages->Messages[0].first, GMS_Erreur);
  EXPECT_EQ(FMessages->Messages[0].second,
            "Vous devez spécifier l'hôte pour lequel vous souhaitez créer une liaison avec un certificat.");

  // The earlier f is no longer valid after this; the second opening is judged by
  // FRetourInitialiser alone.
  FFiche.reset();
  FMessages->Messages.clear();
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp};
  // Even with a URL to reserve, opening answers false when the HTTP page was the only one
  // requested.
  p.UrlAReserver = "https://+:443/kovalin/";
  Ouvrir(p);
  EXPECT_FALSE(FRetourInitialiser);
}

// Someone who is not root looks only: the actions never enable.
TEST_F(FrameConfigAdminWindows, NonAdministrateurConsulteSeulement)
{
  // Must come before Ouvrir, whose opening message already depends on it; it replaces the answer
  // given in SetUp.
  DefinirTestAdministrateurConsole([] { return false; });
  FSystemctl->AjouterService("kovalin-a", "Relais A", "inactive");
  TFrameConfigAdminWindows& f = Ouvrir();
  EXPECT_FALSE(f.EstAdministrateur());
  EXPECT_EQ(Textes(), (std::vector<std::string>{
                          "Il faut être administrateur du poste pour modifier ces paramètres, vous ne pourrez que les consulter."}));
  // For an administrator, selecting this single stopped service enables the executable field; here
  // the same selection must leave it disabled.
  Selectionner(f, {"Relais A"});
  EXPECT_FALSE(f.EditExecutable()->isEnabled());
  EXPECT_FALSE(f.BtnCreerLiaisons()->isEnabled());
  EXPECT_FALSE(f.BtnAssistantImportCertificats()->isEnabled());
}
}  // namespace frame_config_admin_windows_test

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QHelpEvent>
#include <QImage>
#include <QProcess>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "console/html/I_HTMLDebug.h"
#include "console/framework/Debug_IntercepteurAssert.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "console/servers/ApplicationConsoral.h"
#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "console/framework/I_MonsieurFiche.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/ui/panels/KVFrame.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/CouleursQt.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/KVSkinData.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "console/shell/MenuKovalin.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Registre.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/JournalSysteme.h"
#include "platform/gui/BoucleQt.h"
#include "console/html/correction/I_SpellRichEditDialog.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Theme.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace application_consoral_test
{
class ApplicationGraphique : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FOptions = OptionsLibrairies.GestionThemesVCL;
    FBoucle = CreerBoucleQt();
    DefinirBouclePrincipale(FBoucle.get());
    DefinirCodeSortieApplication(0);
  }
  void TearDown() override
  {
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    OptionsLibrairies.GestionThemesVCL = FOptions;
    Theme::Reinitialiser();
    DefinirCodeSortieApplication(0);
    EnvironnementIsole::TearDown();
  }

  // What the run showed, read from inside it.
  struct TVu
  {
    std::string Titre;
    QRgb Fond = 0;
    bool Visible = false;
    bool Expose = false;
    bool SkinIdentite = false;
    bool FormeEnDonnees0 = false;
    bool Principale = false;
    std::string Duree;
    int LargeurCoche = 0;  // 0: the cache did not answer
    bool PoliceConnue = false;
    bool GestionBulles = false;
    int Largeur = 0, Hauteur = 0;
    bool CadreEnDonnees0 = false;
    bool IntercepteurAssert = false;
    bool CorrectionAutorisee = false;
    bool InstanciateurCorrection = false;
    bool ChoixColonnes = false;
    bool MonsieurFiche = false;
    bool DebogueursHtml = false;
    bool FenetreCommune = false;
    bool RegistreInstalle = false;
    // A framework message while the application runs: the skinned information box.
    bool MessageSkinne = false;
    int LargeurMessage = 0;
    bool BandeMessage = false;
    std::uint32_t MessageArret = 0;
    bool FenetreAdmin = false;
    bool ListeMasquee = false;
    std::string LabelErreur;
    std::vector<std::string> Menus;
  };

  // Runs the application; once its main window is up, looks at it and closes it.
  TVu Executer()
  {
    TVu vu;
    TApplicationConsoral application;
    // Timers with a context die with the run: none fires into a later test.
    QObject contexte;
    QTimer::singleShot(0, &contexte, [&] {
      TKVSkinForm* forme = application.FormePrincipale();
      if (!forme) return;
      // Grabbed once on the screen, as a user would first see it.
      vu.Expose = QTest::qWaitForWindowExposed(forme);
      vu.Visible = forme->isVisible();
      vu.Titre = forme->Caption();
      const QImage image = forme->grab().toImage();
      // Away from the caption in the middle.
      vu.Fond = image.pixel(image.width() / 4, image.height() / 4);
      // The grab holds device pixels; the caption's rectangle is logical.
      vu.Largeur = forme->width();
      vu.Hauteur = forme->height();
      if (auto* principale = dynamic_cast<TFormePrincipaleAdminServeur*>(forme))
      {
        vu.FenetreAdmin = true;
        vu.ListeMasquee = principale->PanelListeServeurs()->isHidden();
        vu.LabelErreur = principale->LabelErreur()->Caption();
        for (QAction* a : principale->BarreMenus()->actions())
          if (a->isVisible()) vu.Menus.push_back(QString(a->text()).remove(QLatin1Char('&')).toStdString());
        TRef<IGestionSkin> gestion = TSingletonDictionnaireExtensions::GetExtension<IGestionSkin>();
        vu.CadreEnDonnees0 = principale->GetKVSkinData() == gestion->GetSkinData(0);
      }
      TRef<IGestionSkin> skin = TSingletonDictionnaireExtensions::GetExtension<IGestionSkin>();
      vu.SkinIdentite = skin->GetJeuxCouleursSkinData(0) == JeuCouleursIdentite &&
                        skin->GetJeuxCouleursCourant() == JeuCouleursIdentite &&
                        skin->GetJeuxCouleursSkinData(1) == JeuCouleursNeutre;
      vu.FormeEnDonnees0 = forme->GetKVSkinData() == skin->GetSkinData(0);
      vu.Principale = Ecran::FormePrincipale() == forme;
      vu.IntercepteurAssert = IntercepteurAssertInstalle();
      vu.CorrectionAutorisee = CorrectionOrthographiqueAutorisee();
      vu.InstanciateurCorrection = InstanciateurDialogueCorrection() != nullptr;
      vu.ChoixColonnes = InstanciateurFicheChoixColonne() != nullptr;
      vu.MonsieurFiche = TSingletonDictionnaireExtensions::Connait(IMonsieurFiche::IID);
      vu.DebogueursHtml = InstanciateurDebogueurArbre() && InstanciateurDebogueurMemo();
      if (auto* commune = dynamic_cast<TKVFenetrePrincipaleCommune*>(forme))
      {
        vu.FenetreCommune = true;
        vu.MessageArret = commune->MessageArret();
      }
      if (TGraphic* coche = GetImageFromCache("CocheVerte")) vu.LargeurCoche = coche->Width();
      vu.PoliceConnue = QFontDatabase::families().contains(QStringLiteral("Vantor-Font"));
      if (TRef<IOutilDuree> outil = TSingletonDictionnaireExtensions::GetExtension<IOutilDuree>())
        vu.Duree = outil->MinutesEnChaine(90);
      auto* bulles = dynamic_cast<THintManager*>(Bulle::Afficheur());
      vu.GestionBulles = bulles != nullptr;
      vu.RegistreInstalle = RegistreProcessus() != nullptr;
      {
        QTimer sonde;
        QObject::connect(&sonde, &QTimer::timeout, [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<TKVInformationNCheckBox*>(w); b && b->isVisible())
            {
              sonde.stop();
              vu.MessageSkinne = dynamic_cast<INCheckBoxable*>(b)->GetTexteMessage() == "Message du framework";
              vu.LargeurMessage = b->width();
              const QImage image = b->grab().toImage();
              const QColor bande = image.pixelColor(image.width() / 2, b->PanneauTitre()->geometry().center().y());
              vu.BandeMessage = bande == EnQColor(b->CouleurTitre());
              b->Bouton(KVBFermer)->click();
            }
        });
        sonde.start(10);
        SignalerMessageSimple("Message du framework", "Titre");
      }
      forme->close();
    });
    // A hang fails instead of freezing the run.
    QTimer::singleShot(10000, &contexte, [] { BouclePrincipale()->Arreter(); });
    application.Execute();
    return vu;
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  decltype(OptionsLibrairies.GestionThemesVCL) FOptions;
};
}  // namespace application_consoral_test

using namespace application_consoral_test;

TEST_F(ApplicationGraphique, FenetrePrincipaleHabilleeEtFermetureTermine)
{
  const TVu vu = Executer();
  EXPECT_TRUE(vu.Visible);
  EXPECT_TRUE(vu.Expose);
  EXPECT_EQ(vu.Titre, CreerInformationApplicationConsole()->NomApplication());
  EXPECT_EQ(vu.Fond, qRgb(0xF8, 0xF8, 0xF8));
  EXPECT_TRUE(vu.SkinIdentite);
  EXPECT_TRUE(vu.FormeEnDonnees0);
  EXPECT_TRUE(vu.Principale);
  EXPECT_EQ(vu.Duree, "1h30");
  // Every tooltip is the library's hint window while the application runs: the cut title of
  // the narrowed window shows whole in it, framed in the line colour.
  EXPECT_TRUE(vu.GestionBulles);
  EXPECT_EQ(Bulle::Afficheur(), nullptr);
  // The administration window, no server in this isolated home: no server list, the
  // menus "Fichier" and "Configuration", the installation message ready, skinned as data 0.
  EXPECT_TRUE(vu.FenetreAdmin);
  EXPECT_TRUE(vu.ListeMasquee);
  ASSERT_GE(vu.Menus.size(), 2u);
  EXPECT_EQ(vu.Menus[0], "Fichier");
  EXPECT_EQ(vu.Menus[1], "Configuration");
  EXPECT_NE(vu.LabelErreur.find("Un problème est survenu lors de l'installation."), std::string::npos);
  EXPECT_TRUE(vu.CadreEnDonnees0);
  EXPECT_EQ(CodeSortieApplication(), 0);
  // Finished: the skin manager and the duration tool left the dictionary, the main form is gone.
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IGestionSkin::IID));
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IOutilDuree::IID));
  EXPECT_EQ(Ecran::FormePrincipale(), nullptr);
  // The assertion interceptor is in place while the application runs, removed at its finish.
  EXPECT_TRUE(vu.IntercepteurAssert);
  EXPECT_FALSE(IntercepteurAssertInstalle());
  // The spell-checking edits check and have their correction dialog while it runs.
  EXPECT_TRUE(vu.CorrectionAutorisee);
  EXPECT_TRUE(vu.InstanciateurCorrection);
  EXPECT_FALSE(CorrectionOrthographiqueAutorisee());
  EXPECT_EQ(InstanciateurDialogueCorrection(), nullptr);
  // Lists find their column chooser while the console runs.
  EXPECT_TRUE(vu.ChoixColonnes);
  EXPECT_EQ(InstanciateurFicheChoixColonne(), nullptr);
  // The help-message service answers while it runs; the main window has the common base
  // and listens to its sister copies' stop requests.
  EXPECT_TRUE(vu.MonsieurFiche);
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IMonsieurFiche::IID));
  EXPECT_TRUE(vu.FenetreCommune);
  EXPECT_NE(vu.MessageArret, 0u);
  // The framework's simple messages are skinned boxes while it runs; the forms' placement
  // has its registry object; both leave at its finish.
  EXPECT_TRUE(vu.MessageSkinne);
  EXPECT_GE(vu.LargeurMessage, ScaleToDPI(300));
  EXPECT_TRUE(vu.BandeMessage);
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IPileGestionMessageSimple::IID));
  EXPECT_TRUE(vu.RegistreInstalle);
  EXPECT_EQ(RegistreProcessus(), nullptr);
  // The HTML viewers' tree debugger and source memo have their factories while it runs.
  EXPECT_TRUE(vu.DebogueursHtml);
  EXPECT_FALSE(InstanciateurDebogueurArbre());
  EXPECT_FALSE(InstanciateurDebogueurMemo());
}

// The internal menu shows only on a machine whose registry asks for it.
TEST_F(ApplicationGraphique, MenuInterneCacheSansLeRegistreDeLaMachine)
{
  EXPECT_EQ(Executer().Menus, (std::vector<std::string>{"Fichier", "Configuration"}));
}

TEST_F(ApplicationGraphique, MenuInterneMontreSiLeRegistreLeDemande)
{
  TRegistreXml::EcrireValeurs(CleRegistreMenuKovalin, {{"MenuKovalin", "1"}});
  EXPECT_EQ(Executer().Menus, (std::vector<std::string>{"Fichier", "Configuration", "MenuKovalin"}));
}

TEST_F(ApplicationGraphique, PoliceDePictogrammesEtCacheDImages)
{
  const TVu vu = Executer();
  EXPECT_EQ(vu.LargeurCoche, ScaleToDPI(16));
  EXPECT_TRUE(vu.PoliceConnue);
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IGestionCacheImages::IID));
  // Registered for the process only: the system's font list does not know it.
  QProcess fcList;
  fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
  if (!fcList.waitForFinished(10000)) GTEST_SKIP() << "fc-list absent";
  EXPECT_FALSE(fcList.readAllStandardOutput().contains("Vantor-Font"));
}

TEST_F(ApplicationGraphique, ModeSombreFondNoir)
{
  OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
  const TVu vu = Executer();
  EXPECT_EQ(vu.Fond, qRgb(0, 0, 0));
  EXPECT_EQ(Theme::ThemeActif(), "THEME_KVSOMBRE");
}

TEST_F(ApplicationGraphique, ThemeIntrouvableEchoueALaConstruction)
{
  OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = true;
  OptionsLibrairies.GestionThemesVCL.fichier = Chemin("absent.qss");
  const TVu vu = Executer();
  EXPECT_TRUE(vu.Titre.empty());
  EXPECT_EQ(CodeSortieApplication(), 1);
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IGestionSkin::IID));
}

namespace application_consoral_test
{
// The console's information as if its ".distrib" file were missing.
class TInformationSansPays : public TInformationApplicationCommuneKovalin
{
public:
  TInformationSansPays() : TInformationApplicationCommuneKovalin(PKV_MIRELTO, GAI_AdminZororo, true, FRANCE, 0) {}
  bool EchecLecturePaysDistribution() override { return true; }
};
}  // namespace

// Without its distribution file the console says the installation's short message and
// ends with status 1; the journal names the file that is missing.
TEST_F(ApplicationGraphique, PaysDeDistributionAbsentJournalNommeLeFichier)
{
  std::vector<std::string> journal;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& AMessage) { journal.push_back(AMessage); });
  testing::internal::CaptureStderr();
  {
    TRef<IInformationApplication> information = NouveauRef<TInformationSansPays>();
    TApplicationConsoral application(information.get());
    application.Execute();
  }
  const std::string sortie = testing::internal::GetCapturedStderr();
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_EQ(CodeSortieApplication(), 1);
  EXPECT_EQ(sortie, "Installation incorrecte.\n");
  const std::string fichier = FichierPaysDistribution();
  EXPECT_NE(fichier.find(".distrib"), std::string::npos);
  bool nomme = false;
  for (const std::string& l : journal) nomme = nomme || l.find(fichier) != std::string::npos;
  EXPECT_TRUE(nomme) << (journal.empty() ? std::string("journal vide") : journal.front());
}

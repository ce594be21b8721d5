// The console's main window on a stand-in manager of administered servers: the server
// list's visibility and the window's width, the installation label, the banner's menus
// merged and removed, the screen shown for a tab (the area scrolling only around a larger
// one), the failure page of an unreachable server, the lock picture, and the deferred
// treatments that wait for an input to end or for a dialog to close. Offscreen, real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include "console/ui/controls/KVConteneurs.h"
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "console/html/KVHTMLViewer.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
// --- correction d'un serveur distant (begin): includes
#include "console/servers/FicheSaisieConnexionClient.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
// --- correction d'un serveur distant (end): includes
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/DesactivateurFenetres.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/Dates.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "platform/gui/Ecran.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace forme_principale_admin_serveur_test
{
using namespace serveurs_essai;

// A server whose reachability the test sets; its tabs: one with a screen, one without.
class TServeurFenetreEssai : public TServeurEssai
{
public:
  using TServeurEssai::TServeurEssai;
  bool EstAccessible() override { return Accessible; }
  std::uint8_t GetEtat() override { return Accessible ? ESA_EnService : ESA_Eteint; }
  std::string GetMessageInaccessibilite() override { return Page; }
  std::string Page = "<p>Serveur injoignable</p>";
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override;
  bool Accessible = true;
};

class TInstanciateurEcranEssai : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override
  {
    ++Appels;
    if (Echouer) throw Exception("écran impossible");
    auto* f = new TKVSkinFrame(AOwner);
    f->SetName("EcranEssai");
    f->resize(Taille);
    return f;
  }
  QSize Taille{640, 480};
  int Appels = 0;
  bool Echouer = false;
};

std::unique_ptr<TCollectionAffichage> TServeurFenetreEssai::CreerCollectionAffichage()
{
  auto c = std::make_unique<TCollectionAffichage>();
  auto* avec = new TOngletAS(c.get(), "ecran", this);
  avec->SetCaption("Écran");
  avec->SetInstanciateur(NouveauRef<TInstanciateurEcranEssai>(this).get());
  auto* sans = new TOngletAS(c.get(), "libelle", this);
  sans->SetCaption("Sans écran");
  return c;
}

// A banner giving menus: two actions under "Fichier", one under a path whose only
// action is hidden.
class TBandeauEssai : public TObjetInterfacable, public virtual IInstanciateurFrameAdminServeur
{
  KV_INTERFACES(IInstanciateurFrameAdminServeur)
public:
  using Heritee = TObjetInterfacable;
  TBandeauEssai() : TObjetInterfacable(true)
  {
    Arreter.SetCaption("Arrêter le relais");
    Service.SetCaption("Démarrer le service");
    Cachee.SetCaption("Cachée");
    Cachee.SetOnUpdate([](TAction* A) { A->SetVisible(false); });
    for (TAction* a : {&Arreter, &Service, &Cachee}) a->SetOnExecute([](TAction*) {});
  }
  TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem*, TEntiteAdministrable*, std::int32_t, TColor,
                                  const std::string&, TGestionMenuConfiguration*, std::vector<TypeInfosMenus>& AMenus,
                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance) override
  {
    AMenus = {{{{"Fichier", false, 0}}, {{&Arreter, OFM_Break}, {&Service, OFM_Elevation}}},
              {{{"Serveur", true, 0}, {"Avancé", false, 0}}, {{&Cachee, 0}}}};
    AActionsAssistance = nullptr;
    auto* f = new TKVSkinFrame(AOwner);
    f->SetName("BandeauEssai");
    f->resize(300, 60);
    return f;
  }
  TAction Arreter, Service, Cachee;
};

// A field in input until Return is pressed in it.
class TSaisieEssai : public TObjetInterfacable, public virtual IControleDynamiqueSaisie
{
  KV_INTERFACES(IControleDynamiqueSaisie)
public:
  using Heritee = TObjetInterfacable;
  explicit TSaisieEssai(QWidget* AParent) : TObjetInterfacable(true), Edit(new QLineEdit(AParent))
  {
    QObject::connect(Edit, &QLineEdit::returnPressed, Edit, [this] {
      Edit->hide();
      TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
    });
    Edit->show();
    Edit->setFocus();
  }
  bool EnSaisie() override { return Edit->isVisible(); }
  QWidget* Handle() override { return Edit; }
  bool EstVide() override { return Edit->text().isEmpty(); }
  QLineEdit* Edit;
};

// Tray where the test says there is one.
class TFormeAvecTray : public TFormePrincipaleAdminServeur
{
protected:
  bool ZoneNotificationDisponible() const override { return true; }
};

class FormePrincipaleAdminServeur : public ::testing::Test
{
protected:
  template <class F = TFormePrincipaleAdminServeur>
  std::unique_ptr<F> Creer(bool AMontrer = true)
  {
    TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
    c.TraitementsDifferes = FTraitements;
    c.Verrouillage = FVerrou;
    c.GestionServeurs = FGestion;
    c.Information = FConsole;
    c.ListeADistance = FListeADistance;
    auto f = std::make_unique<F>();
    f->TerminerCreation();
    c = TComposantsFormePrincipaleAdminServeur{};
    TypeParametresPersonnalisationFenetre p;
    p.InstanciateurBandeauServeurs = FBandeau;
    // A missing picture: the loader's red square, stretched over the area.
    p.NomImageVerrouillage = "ImageVerrouillageAbsente";
    p.EtirerImageVerrouillage = true;
    f->InitialiserPersonnalisation(p);
    if (AMontrer)
    {
      f->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    return f;
  }
  TRef<TServeurFenetreEssai> Serveur(const std::string& AIdentifiant)
  {
    auto s = NouveauRef<TServeurFenetreEssai>(nullptr, "", FVerrou.get(), FTraitements.get(), FConsole.get(), nullptr,
                                              "IconeZororo", "IconeZororo64", GAI_Zororo, nullptr, nullptr);
    s->SetIdentifiant(AIdentifiant);
    s->SetNomDescriptif("Relais " + AIdentifiant, "");
    return s;
  }
  // Runs the deferred treatments of one queue until it is empty or stuck (bounded).
  void Passes(bool APrincipale, int ANombre = 5)
  {
    for (int i = 0; i < ANombre; ++i) FTraitements->Traiter(APrincipale);
  }
  void TearDown() override
  {
    FTraitements->Vider();
    TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
  }

  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionServeursEssai> FGestion = NouveauRef<TGestionServeursEssai>();
  TRef<IInformationApplication> FConsole = InformationConsole();
  TRef<TBandeauEssai> FBandeau = NouveauRef<TBandeauEssai>();
  TRef<IListeServeursAdministresADistance> FListeADistance;
};

std::vector<std::string> Libelles(TKVMenuItem* AMenu)
{
  std::vector<std::string> r;
  for (std::int32_t i = 0; i < AMenu->Count(); ++i) r.push_back(AMenu->Items(i)->Caption());
  return r;
}
}  // namespace forme_principale_admin_serveur_test
using forme_principale_admin_serveur_test::FormePrincipaleAdminServeur;
using namespace forme_principale_admin_serveur_test;

TEST_F(FormePrincipaleAdminServeur, UnSeulServeurMasqueLaListeUnSecondElargitLaFenetre)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  EXPECT_TRUE(f->PanelListeServeurs()->isHidden());
  const int largeur = f->width();
  auto b = Serveur("B");
  FGestion->Ajouter(b.get());
  EXPECT_FALSE(f->PanelListeServeurs()->isHidden());
  EXPECT_EQ(f->width(), largeur + f->PanelListeServeurs()->width());
  // The removed server still counts while it is being removed: the list hides again.
  FGestion->Retirer(b.get());
  EXPECT_TRUE(f->PanelListeServeurs()->isHidden());
  EXPECT_EQ(f->width(), largeur);
}

// A machine where nothing was installed: no server and no alarm.
TEST_F(FormePrincipaleAdminServeur, SansServeurNiEchecPasDeMessageDInstallation)
{
  auto f = Creer(false);
  f->show();
  f->Actualiser();
  EXPECT_TRUE(f->LabelErreur()->isHidden());
}

TEST_F(FormePrincipaleAdminServeur, SansServeurLeMessageDInstallationParaitAuRafraichissement)
{
  // An installation that left only relays the console cannot administer. Not before the
  // window shows; its refresh runs first when it shows, then every 10 s.
  FGestion->EchecInstallation = true;
  auto f = Creer(false);
  EXPECT_TRUE(f->LabelErreur()->isHidden());
  f->show();
  EXPECT_FALSE(f->LabelErreur()->isHidden());
  EXPECT_NE(f->LabelErreur()->Caption().find("Un problème est survenu lors de l'installation."), std::string::npos);
  EXPECT_NE(f->LabelErreur()->Caption().find("services système"), std::string::npos) << "Linux words";
  EXPECT_EQ(f->LabelErreur()->Caption().find("windows"), std::string::npos);
  // The next run at the 10-s grid the entities' refresh keeps, not at once.
  ASSERT_TRUE(f->ServiceActualisation()->Actif());
  const std::int64_t echeance = f->ServiceActualisation()->ProchaineEcheance();
  EXPECT_EQ(echeance % 10000, 0);
  EXPECT_GT(echeance, TickCountActuel());
  EXPECT_LE(echeance, TickCountActuel() + 15000);
  auto a = Serveur("A");
  FGestion->Ajouter(a.get());
  f->Actualiser();
  EXPECT_TRUE(f->LabelErreur()->isHidden());
}

TEST_F(FormePrincipaleAdminServeur, MenusDuBandeauFusionnesTriesPuisRetires)
{
  auto f = Creer();
  const std::vector<std::string> fichierSeul = Libelles(f->CmdFichier());
  EXPECT_EQ(fichierSeul, (std::vector<std::string>{"-", "Ajouter un relais ...", "-", "&Quitter"}));
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  ASSERT_EQ(f->EntiteCourante(), a.get());
  EXPECT_TRUE(f->MinuterieCollection()->isActive()) << "the strip's collection is checked";
  // Sorted: the separator of OFM_Break before the first item that does something, the
  // actions by caption; "Quitter" and its line stay last.
  EXPECT_EQ(Libelles(f->CmdFichier()), (std::vector<std::string>{"-", "-", "Ajouter un relais ...", "Arrêter le relais",
                                                                 "Démarrer le service", "-", "&Quitter"}));
  // A new top menu "Serveur" and its separator; its only action is hidden, so are its
  // parents.
  const std::vector<std::string> haut = Libelles(f->MenuPrincipal());
  EXPECT_EQ(haut, (std::vector<std::string>{"-", "Fichier", "Configuration", "MenuKovalin", "Serveur"}));
  TKVMenuItem* serveur = f->MenuPrincipal()->Items(4);
  EXPECT_FALSE(serveur->isVisible());
  ASSERT_EQ(serveur->Count(), 1);
  EXPECT_FALSE(serveur->Items(0)->isVisible());
  EXPECT_EQ(f->BarreMenus()->actions().size(), 5);
  // The shield only where the console is not elevated and the theme has one.
  TKVMenuItem* service = f->CmdFichier()->Items(6);
  EXPECT_EQ(service->ImageIndex(), TFormePrincipaleAdminServeur::ConsoleElevee() ? -1 : f->IndexBouclier());
  EXPECT_EQ(f->CmdFichier()->Items(5)->ImageIndex(), -1);
  // The banner is in its slot, at its height.
  ASSERT_NE(f->FrameBandeau(), nullptr);
  EXPECT_EQ(f->FrameBandeau()->parentWidget(), f->PanelBandeauServeur());
  EXPECT_EQ(f->PanelBandeauServeur()->height(), 60);
  FGestion->Retirer(a.get());
  EXPECT_EQ(f->EntiteCourante(), nullptr);
  EXPECT_EQ(f->FrameBandeau(), nullptr);
  EXPECT_EQ(Libelles(f->CmdFichier()), fichierSeul);
  EXPECT_EQ(f->MenuPrincipal()->Count(), 3);
  EXPECT_FALSE(f->MinuterieCollection()->isActive());
}

TEST_F(FormePrincipaleAdminServeur, AjouterUnServeurSuitLeGestionnaire)
{
  auto f = Creer();
  f->ActualiserActionsMenu();
  EXPECT_TRUE(f->ItemAjouterServeur()->isVisible());
  EXPECT_EQ(f->ItemAjouterServeur()->Caption(), "Ajouter un relais ...");
  f->ItemAjouterServeur()->trigger();
  EXPECT_EQ(FGestion->Ajouts, 1);
  FGestion->AjoutPossible = false;
  f->ActualiserActionsMenu();
  EXPECT_FALSE(f->ItemAjouterServeur()->isVisible());
  EXPECT_FALSE(f->CmdFichier()->Items(0)->isVisible()) << "N3 suit l'action";
}

TEST_F(FormePrincipaleAdminServeur, ChangementDEcranPendantUneSaisieAttendSaFin)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  auto* ecran = dynamic_cast<TAffichageAS*>(a->CollectionAffichage()->GetItemFromID("ecran"));
  ASSERT_NE(ecran, nullptr);
  auto saisie = NouveauRef<TSaisieEssai>(f.get());
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(saisie.get());
  ASSERT_TRUE(TSingletonGestionSaisies::EstEnSaisie());
  FTraitements->AjouterTraitement(NouveauRef<TTraitementDiffereChangementAffichage>(ecran, f.get()).get(), true);
  Passes(true);
  EXPECT_EQ(f->FrameEcran(), nullptr) << "pas pendant la saisie";
  QTest::keyClick(saisie->Edit, Qt::Key_Return);
  ASSERT_FALSE(TSingletonGestionSaisies::EstEnSaisie());
  Passes(true);
  ASSERT_NE(f->FrameEcran(), nullptr);
  EXPECT_EQ(f->FrameEcran()->parentWidget(), f->SkinPanelArrondi());
  // The area keeps at least the screen's natural size.
  EXPECT_GE(f->SkinPanelArrondi()->width(), 640);
  EXPECT_GE(f->SkinPanelArrondi()->height(), 480);
  // A tab without screen shows its caption only; a screen that fails leaves the area empty.
  f->AfficherEcran(dynamic_cast<TAffichageAS*>(a->CollectionAffichage()->GetItemFromID("libelle")));
  EXPECT_EQ(f->FrameEcran(), nullptr);
  EXPECT_EQ(f->SkinPanelArrondi()->Caption(), "Sans écran");
  auto* instanciateur = dynamic_cast<TInstanciateurEcranEssai*>(ecran->Instanciateur());
  instanciateur->Echouer = true;
  f->AfficherEcran(ecran);
  EXPECT_EQ(f->FrameEcran(), nullptr);
  EXPECT_FALSE(f->Occupe());
}

TEST_F(FormePrincipaleAdminServeur, ChangementDeServeurDiffereApresLaSaisie)
{
  auto a = Serveur("A"), b = Serveur("B");
  FGestion->Serveurs.emplace_back(a.get());
  FGestion->Serveurs.emplace_back(b.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  auto saisie = NouveauRef<TSaisieEssai>(f.get());
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(saisie.get());
  // Asked by identifier, case ignored.
  f->BasculerVers("b");
  Passes(true);
  EXPECT_EQ(f->EntiteCourante(), a.get());
  QTest::keyClick(saisie->Edit, Qt::Key_Return);
  Passes(true);
  EXPECT_EQ(f->EntiteCourante(), b.get());
  EXPECT_EQ(f->Caption(), b->GetTitre());
}

TEST_F(FormePrincipaleAdminServeur, DeuxActualisationsDeBarreDansLeMemeCycleUneSeuleEnFile)
{
  auto a = Serveur("A"), b = Serveur("B");
  FGestion->Serveurs.emplace_back(a.get());
  FGestion->Serveurs.emplace_back(b.get());
  auto f = Creer();
  Passes(true);
  Passes(false);
  ASSERT_FALSE(FTraitements->AuMoinsUnTraitement());
  f->Actualiser(std::string("A"));
  ASSERT_TRUE(FTraitements->ContientTraitement(TFormePrincipaleAdminServeur::ID_TRAITEMENT_ACTUALISATION_BARRE));
  f->Actualiser(std::string("B"));
  FTraitements->Traiter(true);
  EXPECT_FALSE(FTraitements->ContientTraitement(TFormePrincipaleAdminServeur::ID_TRAITEMENT_ACTUALISATION_BARRE))
      << "la seconde demande n'a pas été mise en file";
  // An unknown server asks for nothing.
  f->Actualiser(std::string("inconnu"));
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement());
}

TEST_F(FormePrincipaleAdminServeur, ServeurInjoignableDesactiveLesOngletsEtCentreLaPageDEchec)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  EXPECT_TRUE(f->ControleCollection()->isEnabled());
  EXPECT_FALSE(f->BtnVerrou()->isHidden());
  a->Accessible = false;
  // The change of state waits in the idle queue for the open windows and inputs.
  f->SurChangementEtat(a.get());
  EXPECT_TRUE(f->ControleCollection()->isEnabled());
  Passes(false);
  EXPECT_FALSE(f->ControleCollection()->isEnabled());
  EXPECT_TRUE(f->BtnVerrou()->isHidden());
  ASSERT_FALSE(f->HtmlViewer()->isHidden());
  const QRect page = f->HtmlViewer()->geometry(), zone = f->SkinPanelArrondi()->rect();
  EXPECT_NEAR(page.center().x(), zone.center().x(), 1);
  EXPECT_NEAR(page.center().y(), zone.center().y(), 1);
  EXPECT_EQ(f->FrameEcran(), nullptr);
}

// A wait disables every window (the toolkit then disables their children too): the strip
// keeps its current tab and the screen stays, even through a change of state meanwhile;
// nothing picks another tab once the windows come back.
TEST_F(FormePrincipaleAdminServeur, FenetresDesactiveesPendantUneAttenteGardentOngletEtEcran)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  Passes(true);
  ASSERT_NE(f->ControleCollection()->AllerA("ecran", true), nullptr);
  Passes(true);
  TObjetAffichage* ecran = a->CollectionAffichage()->GetItemFromID("ecran");
  ASSERT_EQ(a->CollectionAffichage()->ObjetAffichageCourant(), ecran);
  ASSERT_NE(f->FrameEcran(), nullptr);
  TRef<IDesactivateurFenetres> attente = CreerDesactivateurFenetres();
  attente->Desactiver();
  ASSERT_FALSE(f->ControleCollection()->isEnabled()) << "the window's children follow it";
  EXPECT_EQ(a->CollectionAffichage()->ObjetAffichageCourant(), ecran);
  f->SurChangementEtat(a.get());
  EXPECT_NE(f->FrameEcran(), nullptr);
  EXPECT_TRUE(f->HtmlViewer()->isHidden()) << "no failure page for a reachable server";
  attente->Reactiver();
  Passes(true);
  Passes(false);
  EXPECT_TRUE(f->ControleCollection()->isEnabled());
  EXPECT_EQ(a->CollectionAffichage()->ObjetAffichageCourant(), ecran);
  ASSERT_NE(f->FrameEcran(), nullptr);
  EXPECT_TRUE(f->HtmlViewer()->isHidden());
}

TEST_F(FormePrincipaleAdminServeur, LaZoneDefileSeulementPourUnEcranPlusGrandQuElle)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  f->resize(1024, 700);
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  auto* ecran = dynamic_cast<TAffichageAS*>(a->CollectionAffichage()->GetItemFromID("ecran"));
  auto* instanciateur = dynamic_cast<TInstanciateurEcranEssai*>(ecran->Instanciateur());
  ASSERT_NE(instanciateur, nullptr);
  TKVScrollBox* boite = f->ScrollBoxContainer();
  struct
  {
    QSize Ecran;
    bool BarreH, BarreV;
  } cas[] = {{{400, 300}, false, false}, {{3000, 300}, true, false}, {{400, 3000}, false, true},
             {{3000, 3000}, true, true}, {{400, 300}, false, false}};
  for (const auto& c : cas)
  {
    instanciateur->Taille = c.Ecran;
    f->AfficherEcran(ecran);
    QApplication::processEvents();
    SCOPED_TRACE(std::to_string(c.Ecran.width()) + "x" + std::to_string(c.Ecran.height()));
    ASSERT_NE(f->FrameEcran(), nullptr);
    EXPECT_EQ(boite->horizontalScrollBar()->isVisible(), c.BarreH);
    EXPECT_EQ(boite->verticalScrollBar()->isVisible(), c.BarreV);
    // The screen fills the view where it is smaller, keeps its size where it is larger.
    const QSize vue = boite->viewport()->size();
    EXPECT_EQ(f->FrameEcran()->width(), c.BarreH ? c.Ecran.width() : vue.width());
    EXPECT_EQ(f->FrameEcran()->height(), c.BarreV ? c.Ecran.height() : vue.height());
  }
}

TEST_F(FormePrincipaleAdminServeur, VerrouAvecUnDialogueOuvertLeFermepuisMontreLImage)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  f->AfficherEcran(dynamic_cast<TAffichageAS*>(a->CollectionAffichage()->GetItemFromID("ecran")));
  ASSERT_NE(f->FrameEcran(), nullptr);
  auto* dialogue = new TKVSkinForm(f.get());
  dialogue->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QWidget> vivant(dialogue);
  dialogue->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
  FVerrou->SetVerrouille(true);
  FVerrou->GetNotificationsChangement().Invoquer(true);
  // The dialog is closed at once; the picture waits for the idle queue.
  QApplication::processEvents();
  EXPECT_TRUE(!vivant || vivant->isHidden());
  EXPECT_TRUE(f->ImageVerrouillage()->isHidden());
  Passes(false);
  ASSERT_FALSE(f->ImageVerrouillage()->isHidden());
  EXPECT_EQ(f->FrameEcran(), nullptr);
  // The picture (the loader's red square, stretched) fills the area.
  const QImage image = f->ImageVerrouillage()->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  // Unlocked: the picture goes and the area shrinks back until the next screen.
  FVerrou->SetVerrouille(false);
  FVerrou->GetNotificationsChangement().Invoquer(false);
  EXPECT_TRUE(f->ImageVerrouillage()->isHidden());
  EXPECT_EQ(f->SkinPanelArrondi()->width(), 200);
}

TEST_F(FormePrincipaleAdminServeur, BoutonVerrouVerrouilleOuDemandeLeDeverrouillage)
{
  auto a = Serveur("A");
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  const int avant = FVerrou->AppelsSetVerrouille;
  f->CliquerBoutonVerrou();
  EXPECT_EQ(FVerrou->AppelsSetVerrouille, avant + 1);
  EXPECT_TRUE(FVerrou->EstVerrouille());
  a->Verrouiller(true);
  f->CliquerBoutonVerrou();
  EXPECT_FALSE(a->Verrouille()) << "l'entité courante est déverrouillée";
}

TEST_F(FormePrincipaleAdminServeur, FermetureRefuseePendantUneSaisie)
{
  auto f = Creer();
  auto saisie = NouveauRef<TSaisieEssai>(f.get());
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(saisie.get());
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
}

// Escape typed in the shown main window leaves it open (its close box and Ctrl+Q end the
// console); a dialog opened over it still closes on Escape.
TEST_F(FormePrincipaleAdminServeur, EchapNeFermePasLaFenetrePrincipale)
{
  auto f = Creer();
  Ecran::DefinirFormePrincipale(f.get());
  struct TRetrait
  {
    ~TRetrait() { Ecran::DefinirFormePrincipale(nullptr); }
  } retrait;
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  QTest::keyClick(f->windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(f->isVisible());

  TKVSkinForm dialogue(f.get());
  dialogue.resize(300, 200);
  dialogue.show();
  QApplication::setActiveWindow(&dialogue);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogue));
  QTest::keyClick(dialogue.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(dialogue.isVisible());
  EXPECT_TRUE(f->isVisible());
}

TEST_F(FormePrincipaleAdminServeur, MinimiserDeuxFoisUneIconeRestaurerLaMasque)
{
  auto f = Creer<TFormeAvecTray>();
  f->MinimiserVersTray();
  f->MinimiserVersTray();
  ASSERT_NE(f->TrayIcon(), nullptr);
  EXPECT_EQ(f->AffichagesTray(), 1);
  EXPECT_TRUE(f->TrayIcon()->isVisible());
  EXPECT_FALSE(f->isVisible());
  f->RestaurerDepuisTray();
  EXPECT_FALSE(f->TrayIcon()->isVisible());
  EXPECT_TRUE(f->isVisible());
}

TEST_F(FormePrincipaleAdminServeur, DrapeauSelonLePaysDeDistribution)
{
  struct
  {
    TypePaysDistribution Pays;
    const char* Nom;
  } cas[] = {{FRANCE, ""}, {ITALIE, "flagIT"}, {SUISSE, "flagCH"}, {USA, "flagUS"}};
  for (const auto& c : cas) EXPECT_EQ(TFormePrincipaleAdminServeur::NomImageDrapeau(c.Pays), c.Nom);
}

// --- correction d'un serveur distant (begin): the failure page's link opens the address dialog ---
namespace forme_principale_admin_serveur_test
{
class TListeADistanceEssai : public TObjetInterfacable, public virtual IListeServeursAdministresADistance
{
  KV_INTERFACES(IListeServeursAdministresADistance)
public:
  using Heritee = TObjetInterfacable;
  TListeADistanceEssai() : TObjetInterfacable(true) {}
  std::vector<TypeServeurAdministreADistance> GetServeurs() override { return {Serveur}; }
  TypeServeurAdministreADistance GetServeur(const std::string& AIdentifiant) override
  {
    if (AIdentifiant != Serveur.Identifiant) throw Exception("Serveur administre à distance introuvable");
    return Serveur;
  }
  std::string AjouterServeur(const TypeServeurAdministreADistance&) override { return {}; }
  void ModifierServeur(const std::string& AIdentifiant, const TypeServeurAdministreADistance& AServeur) override
  {
    Modifies.emplace_back(AIdentifiant, AServeur);
  }
  void SupprimerServeur(const std::string&) override {}
  bool GetActive() override { return true; }
  void SetActive(bool) override {}
  std::vector<std::uint16_t> GetPortsInterdits() override { return {9090}; }
  TRef<IInvocateurMultiple> GetAbonnes() override { return nullptr; }
  TypeServeurAdministreADistance Serveur{"A", "ancien-hote", 4999, "Lycée", "", {}};
  std::vector<std::pair<std::string, TypeServeurAdministreADistance>> Modifies;
};
}  // namespace forme_principale_admin_serveur_test

TEST_F(FormePrincipaleAdminServeur, LienDeLaPageDEchecCorrigeLeServeurDistant)
{
  auto liste = NouveauRef<TListeADistanceEssai>();
  FListeADistance = liste.get();
  auto a = Serveur("A");
  a->Page = "<a href=\"A\">Corriger le serveur</a>";
  FGestion->Serveurs.emplace_back(a.get());
  auto f = Creer();
  FGestion->Abonnes().SurChangementServeurActif(nullptr, a.get(), false);
  a->Accessible = false;
  f->SurChangementEtat(a.get());
  Passes(false);
  ASSERT_FALSE(f->HtmlViewer()->isHidden());
  std::string hote, port, designation;
  bool recherche = true;
  TFicheSaisieConnexionClient::SetObservateurOuverture([&](TFicheSaisieConnexionClient* D) {
    QTimer::singleShot(0, D, [&, D] {
      hote = D->EditNomDHote()->text().toStdString();
      port = D->EditPort()->text().toStdString();
      designation = D->EditDescription()->text().toStdString();
      recherche = D->PanelRechercheUDP()->isVisible();
      D->EditNomDHote()->setText("nouvel-hote");
      D->BtnValider()->click();
    });
  });
  // A click on the link's text, wherever the page laid it out (elsewhere a click does nothing).
  const QSize taille = f->HtmlViewer()->size();
  for (int y = 2; y < taille.height() && hote.empty(); y += 4)
    for (int x = 2; x < taille.width() && hote.empty(); x += 8)
    {
      // The page's own drawing zone, a child of the viewer, takes the mouse.
      QWidget* cible = f->HtmlViewer()->childAt(x, y);
      if (!cible) cible = f->HtmlViewer();
      const QPoint point = cible->mapFrom(f->HtmlViewer(), QPoint(x, y));
      QTest::mouseMove(cible, point);
      QTest::mouseClick(cible, Qt::LeftButton, {}, point);
    }
  TFicheSaisieConnexionClient::SetObservateurOuverture({});
  EXPECT_EQ(hote, "ancien-hote");
  EXPECT_EQ(port, "4999");
  EXPECT_EQ(designation, "Lycée");
  EXPECT_FALSE(recherche);
  ASSERT_EQ(liste->Modifies.size(), 1u);
  EXPECT_EQ(liste->Modifies[0].first, "A");
  EXPECT_EQ(liste->Modifies[0].second.AdresseServeur, "nouvel-hote");
  EXPECT_EQ(liste->Modifies[0].second.PortServeur, 4999);
  EXPECT_EQ(liste->Modifies[0].second.Nom, "Lycée");
  FListeADistance = nullptr;
}
// --- correction d'un serveur distant (end) ---

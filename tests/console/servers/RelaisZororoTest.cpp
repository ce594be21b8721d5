// The relay entity and its banner: the state from the link and the publication, what the
// actions read and allow in each state, the relay's tabs (six remote, seven local) and the
// ones usable only once linked, the banner's band, texts, gauge and button by probe, and the
// tab strip moved to the tab of a new state.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/platform/gui/EnvironnementQt.h"

using namespace serveurs_essai;

namespace relais_zororo_test
{
// The relay whose state the test sets; unlocking always succeeds.
class RelaisEssai : public TGestionServeurAdministrePonteral
{
public:
  using TGestionServeurAdministrePonteral::TGestionServeurAdministrePonteral;
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (Verrouille()) Verrouiller(false);
    if (ASuite) ASuite(true);
  }
  std::uint8_t Etat = EZ_Indetermine;

protected:
  std::uint8_t CalculerEtat() override { return Etat; }
};

// A server of this machine (or not) without any endpoint: nothing connects.
class PointEssai : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_INTERFACES(IInstanciateurPointDAttache)
public:
  using Heritee = TObjetInterfacable;
  explicit PointEssai(bool ALocal) : TObjetInterfacable(true), FLocal(ALocal) {}
  TRef<IPointDAttacheCanauxCommunication> Creer() override { return nullptr; }
  bool EstLocal() override { return FLocal; }

private:
  bool FLocal;
};

class MessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  MessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*, bool, bool,
                               std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool, std::uint8_t,
                                        std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};

std::vector<std::string> Identifiants(TCollectionAffichage* ACollection)
{
  std::vector<std::string> ids;
  for (std::int32_t i = 0; i < ACollection->Nombre(); ++i) ids.push_back(ACollection->Items(i)->Identifiant());
  return ids;
}

class RelaisZororo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FBoucle = CreerBoucleQt();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FMessages = NouveauRef<MessagesNotes>();
    FPile = NouveauRef<TPileGestionMessageSimple>(FMessages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    TFrameBandeauZororo::DefinirConsoleElevee([this] { return FEleve; });
  }
  void TearDown() override
  {
    TFrameBandeauZororo::DefinirConsoleElevee(nullptr);
    delete FBandeau;
    FBandeau = nullptr;
    if (FRelais) FRelais->SetControleCollection(nullptr);
    FStrip.reset();
    FRelais = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
  }
  TRef<RelaisEssai> Relais(bool ALocal)
  {
    return NouveauRef<RelaisEssai>(NouveauRef<PointEssai>(ALocal).get(), "", FVerrou.get(), FTraitements.get(), FConsole.get(),
                                   nullptr, FAttente.get(), nullptr, nullptr);
  }
  // Sets the state as the companions' refresh would, and lets the subscribers hear of it.
  void Etat(std::uint8_t AEtat)
  {
    FRelais->Etat = AEtat;
    FRelais->GetEtatZororo();
  }
  // The relay with its banner, as the main window shows it, 600 pixels wide.
  void Bandeau(bool ALocal = true)
  {
    FRelais = Relais(ALocal);
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    TKVSkinFrame* cadre = NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, FRelais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance);
    FBandeau = dynamic_cast<TFrameBandeauZororo*>(cadre);
    ASSERT_NE(FBandeau, nullptr);
    FMenus = menus;
    ASSERT_NE(assistance, nullptr) << "the relay's support actions";
    EXPECT_EQ(assistance->GetNomImageEntete(), "AssistanceEnteteRelais");
    FBandeau->resize(600, FBandeau->height());
    FBandeau->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FBandeau));
  }
  // The relay's strip, showing its tabs, in the entity's hands as the main window does.
  void Strip()
  {
    FStrip = std::make_unique<TKVControleCollectionAffichageAS>();
    FStrip->resize(180, 500);
    FStrip->SetCollection(FRelais->CollectionAffichage());
    FRelais->SetControleCollection(FStrip.get());
  }
  std::string Courant()
  {
    TObjetAffichage* o = FRelais->CollectionAffichage()->ObjetAffichageCourant();
    return o ? o->Identifiant() : std::string();
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<IInformationApplication> FConsole = InformationConsole();
  TRef<MessagesNotes> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  TRef<RelaisEssai> FRelais;
  TFrameBandeauZororo* FBandeau = nullptr;
  std::vector<TypeInfosMenus> FMenus;
  std::unique_ptr<TKVControleCollectionAffichageAS> FStrip;
  bool FEleve = false;
};
}  // namespace relais_zororo_test
using relais_zororo_test::Identifiants;
using relais_zororo_test::RelaisEssai;
using relais_zororo_test::RelaisZororo;

TEST(EtatZororo, DuLienEtDeLaPublication)
{
  struct Cas
  {
    const char* Nom;
    bool Point;
    bool AvecLien, AvecPublication;
    bool Actif, Connecte, Reconnexion;
    bool BaseChargee, EnService;
    std::uint8_t Attendu;
  };
  const Cas cas[] = {
      {"sans point d'attache", false, true, true, true, true, false, true, true, EZ_Indetermine},
      {"sans gestion du lien", true, false, true, true, true, false, true, true, EZ_Indetermine},
      {"sans gestion de la publication", true, true, false, true, true, false, true, true, EZ_Indetermine},
      {"rien encore lu", true, true, true, false, false, false, false, false, EZ_NonLie},
      {"inactif, se reconnecte", true, true, true, false, false, true, false, false, EZ_LienEnCours},
      {"inactif, connecte sans reconnexion", true, true, true, false, true, false, true, true, EZ_NonLie},
      {"actif, pas encore connecte", true, true, true, true, false, false, true, true, EZ_LienEnCours},
      {"connecte, sans base", true, true, true, true, true, false, false, true, EZ_SansBase},
      {"base chargee, hors service", true, true, true, true, true, false, true, false, EZ_Pret},
      {"en service", true, true, true, true, true, false, true, true, EZ_EnService},
  };
  for (const Cas& c : cas)
  {
    TypeInfosEtatConnexionServeur lien;
    lien.Actif = c.Actif;
    lien.Connecte = c.Connecte;
    lien.ReconnexionAutomatique = c.Reconnexion;
    TypeInfosEtatServeur publication;
    publication.BaseChargee = c.BaseChargee;
    publication.Actif = c.EnService;
    EXPECT_EQ(CalculerEtatZororo(c.Point, c.AvecLien ? &lien : nullptr, c.AvecPublication ? &publication : nullptr), c.Attendu)
        << c.Nom;
  }
}

TEST_F(RelaisZororo, ActionsEtEtatAfficheSelonLEtat)
{
  FRelais = Relais(true);
  struct Cas
  {
    std::uint8_t Etat;
    const char* Principale;
    bool PrincipaleActive;
    const char* Service;
    bool ServiceActive;
    std::uint8_t EtatConnecte;
  };
  const Cas cas[] = {
      {EZ_Indetermine, "Se connecter", false, "Mettre en service", false, ESA_Eteint},
      {EZ_NonLie, "Se connecter", true, "Mettre en service", false, ESA_Arrete},
      {EZ_LienEnCours, "Interrompre", true, "Mettre en service", false, ESA_Arrete},
      {EZ_SansBase, "Se déconnecter", true, "Mettre en service", false, ESA_Arrete},
      {EZ_Pret, "Se déconnecter", true, "Mettre en service", true, ESA_Arrete},
      {EZ_EnService, "Se déconnecter", false, "Arrêter la mise en service", true, ESA_EnService},
      {9, "Se connecter", false, "Mettre en service", false, ESA_Eteint},
  };
  for (const Cas& c : cas)
  {
    FRelais->Etat = c.Etat;
    FRelais->ActionPrincipale()->Update();
    FRelais->ActionMiseEnService()->Update();
    EXPECT_EQ(FRelais->ActionPrincipale()->Caption(), c.Principale) << int(c.Etat);
    EXPECT_EQ(FRelais->ActionPrincipale()->Enabled(), c.PrincipaleActive) << int(c.Etat);
    EXPECT_EQ(FRelais->ActionMiseEnService()->Caption(), c.Service) << int(c.Etat);
    EXPECT_EQ(FRelais->ActionMiseEnService()->Enabled(), c.ServiceActive) << int(c.Etat);
    // The server bar's state while connected: red "Arrêté" until in service.
    EXPECT_EQ(FRelais->GetEtatConnecte(), c.EtatConnecte) << int(c.Etat);
  }
  EXPECT_EQ(FRelais->GetLibelleActionServiceWindows(0), "Installer le service système du relais");
  EXPECT_EQ(FRelais->GetLibelleActionServiceWindows(1), "Démarrer le service système du relais");
  EXPECT_EQ(FRelais->GetLibelleActionServiceWindows(2), "Arrêter le service système du relais");
  // A secondary server's stop action sorts with the system-service group.
  EXPECT_EQ(FRelais->ActionArret()->GroupIndex(), GAS_ServiceWindows);
}

TEST_F(RelaisZororo, ChangementDEtatNotifieUneFois)
{
  FRelais = Relais(false);
  auto abonne = NouveauRef<TAbonneGestionEssai>();
  FRelais->AbonnesGestion().Abonner(abonne.get());
  for (std::uint8_t e : {EZ_NonLie, EZ_NonLie, EZ_LienEnCours, EZ_LienEnCours, EZ_EnService}) Etat(e);
  EXPECT_EQ(abonne->Etats, 3);
  FRelais->AbonnesGestion().Desabonner(abonne.get());
}

TEST_F(RelaisZororo, SixOngletsADistanceSeptEnLocal)
{
  const std::vector<std::string> distants = {"CHOIXSERVEUR", "UTILISATEURSCONNECTES", "PARAMETRESCONNEXION",
                                             "PARAMETRESSECURITE", "MISEAJOUR", "JOURNALADMIN"};
  FRelais = Relais(false);
  EXPECT_EQ(Identifiants(FRelais->CollectionAffichage()), distants);
  std::vector<std::string> locaux = distants;
  locaux.push_back("ADMINISTRATIONDISTANCE");
  FRelais = Relais(true);
  TCollectionAffichage* collection = FRelais->CollectionAffichage();
  ASSERT_EQ(Identifiants(collection), locaux);
  const std::vector<std::string> captions = {"Choix du serveur",       "Utilisateurs connectés",  "Paramètres de publication",
                                             "Paramètres de sécurité", "Mise à jour automatique", "Journal des opérations",
                                             "Administration à distance"};
  for (std::int32_t i = 0; i < collection->Nombre(); ++i)
  {
    auto* onglet = dynamic_cast<TOngletAS*>(collection->Items(i));
    ASSERT_NE(onglet, nullptr);
    EXPECT_EQ(onglet->Caption(), captions[i]);
    EXPECT_NE(onglet->ImageNormale(), nullptr) << onglet->Identifiant() << ": its picture";
  }
}

// Users, publication and security need the relay linked to its main server; the others never wait.
TEST_F(RelaisZororo, OngletsInactifsTantQueNonLie)
{
  FRelais = Relais(true);
  TCollectionAffichage* collection = FRelais->CollectionAffichage();
  for (std::uint8_t e : {EZ_Indetermine, EZ_NonLie, EZ_LienEnCours, EZ_SansBase, EZ_Pret, EZ_EnService})
  {
    FRelais->Etat = e;
    TypeChangementsUpdateCollectionAffichage changements = 0;
    collection->Update(nullptr, changements);
    const bool lie = e != EZ_NonLie && e != EZ_LienEnCours;
    for (std::int32_t i = 0; i < collection->Nombre(); ++i)
    {
      TObjetAffichage* o = collection->Items(i);
      const bool dependant = i >= 1 && i <= 3;
      EXPECT_TRUE(o->Visible()) << o->Identifiant() << " " << int(e);
      EXPECT_EQ(o->Actif(), !dependant || lie) << o->Identifiant() << " " << int(e);
    }
  }
}

// Connecting without a main server chosen: the choice tab comes up with the error.
TEST_F(RelaisZororo, SeConnecterSansServeurMontreLeChoix)
{
  FRelais = Relais(true);
  Strip();
  Etat(EZ_NonLie);
  FRelais->CollectionAffichage()->SetObjetAffichageCourant(FRelais->CollectionAffichage()->GetItemFromID("JOURNALADMIN"));
  FRelais->ActionPrincipale()->Update();
  ASSERT_TRUE(FRelais->ActionPrincipale()->Enabled());
  FRelais->ActionPrincipale()->Execute();
  EXPECT_EQ(Courant(), "CHOIXSERVEUR");
  EXPECT_EQ(FMessages->Messages, std::vector<std::string>{"Vous devez choisir un serveur avant de vous connecter."});
}

TEST_F(RelaisZororo, BandeauTextesJaugeEtBoutonSelonLEtat)
{
  Bandeau();
  EXPECT_EQ(FBandeau->height(), 100);
  struct Cas
  {
    std::uint8_t Etat;
    const char* Texte;
    bool Jauge;
    TAction* (*Action)(RelaisEssai&);
  };
  auto principale = [](RelaisEssai& R) { return R.ActionPrincipale(); };
  auto service = [](RelaisEssai& R) { return R.ActionMiseEnService(); };
  auto windows = [](RelaisEssai& R) { return R.ActionServiceWindows(); };
  auto aucune = [](RelaisEssai&) -> TAction* { return nullptr; };
  const Cas cas[] = {
      {EZ_Indetermine, "Zororo éteint", false, windows},    {EZ_NonLie, "Zororo déconnecté", false, principale},
      {EZ_LienEnCours, "Zororo déconnecté", true, principale}, {EZ_SansBase, "Zororo déconnecté", false, service},
      {EZ_Pret, "Zororo arrêté", false, service},           {EZ_EnService, "Zororo en service", false, service},
      {EZ_Lecture, "Lecture de l'état du relais...", false, aucune},
  };
  for (const Cas& c : cas)
  {
    Etat(c.Etat);
    QApplication::processEvents();
    EXPECT_EQ(FBandeau->LabelEtat()->text().toStdString(), c.Texte) << int(c.Etat);
    EXPECT_EQ(FBandeau->Gauge()->isVisible(), c.Jauge) << int(c.Etat);
    EXPECT_EQ(FBandeau->LabelCnxEnCours()->isVisible(), c.Jauge) << int(c.Etat);
    EXPECT_EQ(FBandeau->ActionBouton(), c.Action(*FRelais)) << int(c.Etat);
    if (FBandeau->BtnAction()->isVisible())
    {
      EXPECT_EQ(FBandeau->BtnAction()->Caption(), FBandeau->ActionBouton()->Caption()) << int(c.Etat);
      // The button keeps 5 pixels to the band's right edge.
      EXPECT_EQ(FBandeau->BtnAction()->geometry().right() + 1, FBandeau->width() - 5) << int(c.Etat);
    }
    // The relay's link was never read: it is not active, the main server is unreachable.
    if (c.Jauge)
    {
      EXPECT_EQ(FBandeau->LabelCnxEnCours()->text().toStdString(), "Serveur inaccessible");
    }
    // No base is shown before the relay is connected.
    EXPECT_TRUE(FBandeau->LabelNomBase()->text().isEmpty()) << int(c.Etat);
  }
  EXPECT_FALSE(FBandeau->BtnAction()->isVisible()) << "nothing offered while the state is read";
  // A change of the relay's labels does not touch the banner.
  Etat(EZ_EnService);
  FRelais->SetLibelles("Autre nom", "Autre descriptif");
  EXPECT_EQ(FBandeau->LabelEtat()->text().toStdString(), "Zororo en service");
}

// A remote relay the console cannot reach may well run: it is unreachable, not off.
TEST_F(RelaisZororo, RelaisDistantInjoignablePasEteint)
{
  Bandeau(false);
  Etat(EZ_Indetermine);
  QApplication::processEvents();
  EXPECT_EQ(FBandeau->LabelEtat()->text().toStdString(), "Zororo injoignable");
}

// By probe: the band's height, the white base band, the state written in the skin's dark colour
// and the red gauge turning while the relay connects.
TEST_F(RelaisZororo, BandeauParSonde)
{
  Bandeau();
  Etat(EZ_LienEnCours);
  QApplication::processEvents();
  QTest::qWait(50);
  const QImage image = FBandeau->grab().toImage();
  const qreal echelle = image.devicePixelRatio();
  ASSERT_EQ(qRound(image.height() / echelle), 100);
  // The base band (bottom 40 pixels) is white across.
  for (int x : {2, 300, 590}) EXPECT_EQ(QColor(image.pixel(int(x * echelle), int(80 * echelle))), QColor(Qt::white)) << x;
  auto compter = [&](QRect ARect, const std::function<bool(QColor)>& AFiltre) {
    int n = 0;
    for (int y = int(ARect.top() * echelle); y < int((ARect.bottom() + 1) * echelle); ++y)
      for (int x = int(ARect.left() * echelle); x < int((ARect.right() + 1) * echelle); ++x)
        if (AFiltre(QColor(image.pixel(x, y)))) ++n;
    return n;
  };
  const QColor fonce = EnQColor(JeuCouleursGris.CouleurFoncee);
  EXPECT_GT(compter(FBandeau->LabelEtat()->geometry(), [&](QColor C) { return C == fonce; }), 20) << "the state text's colour";
  const QRect jauge = FBandeau->Gauge()->geometry();
  EXPECT_GT(compter(jauge, [](QColor C) { return C.red() > 200 && C.green() < 80 && C.blue() < 80; }), 0) << "the red gauge";
  // Linked: no gauge any more where it turned.
  Etat(EZ_Pret);
  QApplication::processEvents();
  const QImage apres = FBandeau->grab().toImage();
  int rouges = 0;
  for (int y = int(jauge.top() * echelle); y < int((jauge.bottom() + 1) * echelle); ++y)
    for (int x = int(jauge.left() * echelle); x < int((jauge.right() + 1) * echelle); ++x)
    {
      const QColor c(apres.pixel(x, y));
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++rouges;
    }
  EXPECT_EQ(rouges, 0);
}

// In the dark mode the base band is the mode's black, not a white strip under the state.
TEST_F(RelaisZororo, BandeauSansBandeBlancheEnModeSombre)
{
  const sondes_image::ModeSombre sombre;
  Bandeau();
  Etat(EZ_LienEnCours);
  QApplication::processEvents();
  const QImage image = FBandeau->grab().toImage();
  const qreal echelle = image.devicePixelRatio();
  for (int x : {2, 300, 590}) EXPECT_EQ(QColor(image.pixel(int(x * echelle), int(80 * echelle))), QColor(Qt::black)) << x;
  // Nor behind the gauge.
  const QRect jauge = FBandeau->Gauge()->geometry();
  EXPECT_NE(QColor(image.pixel(int((jauge.left() + 1) * echelle), int((jauge.top() + 1) * echelle))), QColor(Qt::white));
}

// The operations journal is the screen shown first, though it is not the last tab of a
// local relay.
TEST_F(RelaisZororo, JournalEnPremier)
{
  for (const bool local : {true, false})
  {
    FRelais = Relais(local);
    EXPECT_EQ(Courant(), "JOURNALADMIN") << local;
    Strip();
    EXPECT_EQ(Courant(), "JOURNALADMIN") << "kept by the strip " << local;
    FRelais->SetControleCollection(nullptr);
    FStrip.reset();
  }
}

// As the main window shows it: made under the window while the application's style sheet is on,
// then moved into its panel, and disabled for a wait: the state keeps its large bold letters and
// the base name its own.
TEST_F(RelaisZororo, BandeauGardeSesPolicesDansLaFenetre)
{
  const QString feuille = qApp->styleSheet();
  qApp->setStyleSheet("QPushButton { padding: 2px 8px; }");
  FRelais = Relais(true);
  {
    QWidget fenetre;
    fenetre.resize(800, 300);
    QWidget panneau(&fenetre);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    TKVSkinFrame* cadre = NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        &fenetre, nullptr, FRelais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance);
    auto* bandeau = dynamic_cast<TFrameBandeauZororo*>(cadre);
    ASSERT_NE(bandeau, nullptr);
    bandeau->show();
    QApplication::processEvents();
    bandeau->hide();
    bandeau->setParent(&panneau);
    bandeau->show();
    fenetre.setEnabled(false);
    fenetre.setEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(bandeau->LabelEtat()->font().pointSize(), 24);
    EXPECT_TRUE(bandeau->LabelEtat()->font().bold());
    EXPECT_EQ(bandeau->LabelNomBase()->font().pointSize(), 12);
    EXPECT_TRUE(bandeau->LabelNomBase()->font().bold());
  }
  qApp->setStyleSheet(feuille);
}

TEST_F(RelaisZororo, BandeauMenusEtBouclier)
{
  Bandeau();
  ASSERT_EQ(FMenus.size(), 1u);
  ASSERT_EQ(FMenus[0].MenusPeres.size(), 1u);
  EXPECT_EQ(FMenus[0].MenusPeres[0].Caption, "Fichier");
  EXPECT_FALSE(FMenus[0].MenusPeres[0].Break);
  EXPECT_EQ(FMenus[0].MenusPeres[0].GroupIndex, 0);
  ASSERT_EQ(FMenus[0].Actions.size(), 4u);
  EXPECT_EQ(FMenus[0].Actions[0].Action, FRelais->ActionArret());
  EXPECT_EQ(FMenus[0].Actions[0].Options, OFM_Break);
  EXPECT_EQ(FMenus[0].Actions[1].Action, FRelais->ActionServiceWindows());
  EXPECT_EQ(FMenus[0].Actions[1].Options, OFM_Elevation);
  EXPECT_EQ(FMenus[0].Actions[2].Action, FRelais->ActionPrincipale());
  EXPECT_EQ(FMenus[0].Actions[3].Action, FRelais->ActionMiseEnService());
  // The relay's service is not running: the button carries the service's action, with the
  // shield while the console lacks the administrator's rights.
  Etat(EZ_Indetermine);
  FBandeau->SurSignalement(FRelais.get());
  EXPECT_EQ(FBandeau->ActionBouton(), FRelais->ActionServiceWindows());
  EXPECT_TRUE(FBandeau->BoutonEleve());
  FEleve = true;
  FBandeau->SurSignalement(FRelais.get());
  EXPECT_FALSE(FBandeau->BoutonEleve());
}

TEST_F(RelaisZororo, BandeauDeplaceLaBandeSelonLEtat)
{
  Bandeau();
  Strip();
  Etat(EZ_NonLie);
  EXPECT_EQ(Courant(), "CHOIXSERVEUR");
  Etat(EZ_Pret);
  EXPECT_EQ(Courant(), "PARAMETRESCONNEXION");
  // Put in service: the connected users.
  Etat(EZ_EnService);
  EXPECT_EQ(Courant(), "UTILISATEURSCONNECTES");
  // The main server lost: back to the choice of the server.
  Etat(EZ_LienEnCours);
  EXPECT_EQ(Courant(), "CHOIXSERVEUR");
  // Undetermined: the strip stays.
  Etat(EZ_Indetermine);
  EXPECT_EQ(Courant(), "CHOIXSERVEUR");
  // Locked: the tab becomes current without any prompt.
  FRelais->Verrouiller(true);
  Etat(EZ_EnService);
  EXPECT_EQ(Courant(), "UTILISATEURSCONNECTES");
}

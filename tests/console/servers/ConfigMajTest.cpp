// The relay's automatic-update tab over a stand-in of the relay's update administration
// service: which options show for each stored set, what each change writes (the hour
// 23:59 as 1439, the latest-version bit kept), the service's state and the connection
// texts, the full mode under Ctrl and Shift, a failing relay at refresh, and the search's
// boxes that outlive their screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/FrameConfigMajAS.h"
#include "framework/errors/TraitementDiffere.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Theme.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tests/support/ConsoleContreRelais.h"

namespace config_maj_test
{
using namespace serveurs_essai;

// What the relay keeps and is told.
class TConfigMajRelaisEssai : public TObjetInterfacable, public virtual IServiceASConfigMaj
{
public:
  KV_INTERFACES(IServiceASConfigMaj)
  using Heritee = TObjetInterfacable;
  TConfigMajRelaisEssai() : TObjetInterfacable(true) {}
  void GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleure) override
  {
    if (Echec) throw std::runtime_error("relais injoignable");
    AParam = Param;
    AConnecte = Connecte;
    AMeilleure = Meilleure;
  }
  void SetParam(const TypeParamClientSvcMaj& AParam) override
  {
    Param = AParam;
    Ecrits.push_back(AParam);
  }
  void SetMeilleureVersion(const TypeVersion& V) override { Meilleure = V; }
  void ChercherDerniereVersionEx(bool, TypeVersion& V) override
  {
    if (EchecRecherche) throw std::runtime_error("recherche impossible");
    V = Meilleure;
  }
  bool VersionDisponible(const TypeVersion&) override { return false; }
  void TelechargerVersion(const TypeVersion& V) override { Installations.push_back("TelechargerVersion " + V.EnChaine()); }
  std::int32_t NombreAutresClientsDeMemeExecutable() override { return 0; }
  void InstallerVersion(const TypeVersion& V) override { Installations.push_back("InstallerVersion " + V.EnChaine()); }
  bool ServiceTelechargementAccessible() override { return Internet; }
  bool DroitDEcrireDans(const std::string&) override { return true; }
  std::string GetJournal(std::span<const std::string>, std::int32_t) override { return {}; }
  bool ArretPossiblePourDemandeMaj(std::string&) override { return true; }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj() override { ++Attentes; }
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&,
                     TypeNatureDelaiAvantMaj&) override
  {
    return false;
  }

  TypeParamClientSvcMaj Param;
  bool Connecte = true;
  bool Internet = true;
  bool Echec = false;
  bool EchecRecherche = false;
  TypeVersion Meilleure;
  std::vector<std::string> Installations;
  std::vector<TypeParamClientSvcMaj> Ecrits;
  int Attentes = 0;
};

class RelaisMaj : public TServeurEtatEssai
{
public:
  using TServeurEtatEssai::TServeurEtatEssai;
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    if (!Service || AGuid != IServiceASConfigMaj::IID) return false;
    AService = TRef<IInterface>(static_cast<IServiceASConfigMaj*>(Service.get()));
    return true;
  }
  using TServeurEtatEssai::TryGetService;
  TRef<TConfigMajRelaisEssai> Service;
};

TypeParamClientSvcMaj Param(std::initializer_list<TypeOptionSvcMaj> AOptions, std::int32_t AHeure = 600, bool ADemarrage = false)
{
  TypeParamClientSvcMaj p;
  p.OptionsMaj = TypeOptionsSvcMaj(AOptions);
  p.HeureMaj = AHeure;
  p.MajDemarrage = ADemarrage;
  return p;
}

class ConfigMaj : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre.show();
    QApplication::processEvents();
    Entite = NouveauRef<RelaisMaj>(Verrou.get(), Traitements.get(), InformationConsole().get(), true);
    Entite->Service = NouveauRef<TConfigMajRelaisEssai>();
    Entite->AffecterInformationApplication(InformationServeur({5, 1, 2, 0}).get());
    TFrameConfigMaj::DefinirServiceMajParDefaut({[this] { return ServiceArrete; }, [this](std::function<void()> AApres) {
                                                  ++Demarrages;
                                                  FinDemarrage = std::move(AApres);
                                                }});
  }
  void TearDown() override
  {
    TFrameConfigMaj::DefinirServiceMajParDefaut({});
    Entite = nullptr;
  }
  std::unique_ptr<TFrameConfigMajAS> Ouvrir(Qt::KeyboardModifiers ATouches = Qt::NoModifier)
  {
    QTest::keyPress(&Fenetre, Qt::Key_Control, ATouches);
    auto instanciateur = NouveauRef<TInstanciateurConfigMajAS>(Entite.get());
    std::unique_ptr<TKVSkinFrame> cadre(instanciateur->Instancier(&Fenetre));
    QTest::keyRelease(&Fenetre, Qt::Key_Control, Qt::NoModifier);
    auto* f = dynamic_cast<TFrameConfigMajAS*>(cadre.get());
    if (f) cadre.release();
    return std::unique_ptr<TFrameConfigMajAS>(f);
  }
  TConfigMajRelaisEssai& Relais() { return *Entite->Service; }
  // As the window shows a screen: made at its own size, then put into a panel of the window,
  // sized to it and shown.
  template <class TPanneau>
  void PlacerCommeLaFenetre(QWidget& AEcran)
  {
    auto* panneau = new TPanneau(&Fenetre);
    panneau->setGeometry(0, 0, 600, 300);
    panneau->show();
    AEcran.setParent(panneau);
    AEcran.setGeometry(panneau->rect());
    AEcran.show();
    QApplication::processEvents();
  }

  QWidget Fenetre;
  TRef<TVerrouillageEssai> Verrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<RelaisMaj> Entite;
  bool ServiceArrete = false;
  int Demarrages = 0;
  // The start's end, heard later (the elevated instance ends after the click).
  std::function<void()> FinDemarrage;
};

// Ordinary mode: which controls show for each stored set, and what checking the one
// check box writes.
TEST_F(ConfigMaj, OptionsOrdinairesEtEcriture)
{
  struct Cas
  {
    const char* Nom;
    TypeParamClientSvcMaj Stockes;
    bool HeureFixe, DesQuePossible, Demarrage;
    const char* LegendeDemarrage;
    TypeOptionsSvcMaj Ecrites;
  } cas[] = {
      {"heure fixe", Param({osmMajHeureFixe}), true, false, false, "Mettre à jour à chaque connexion",
       TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}},
      {"aucune option", Param({}), false, true, false, "Mettre à jour à chaque connexion", TypeOptionsSvcMaj{osmMajAutomatique}},
      {"dernière version à heure fixe", Param({osmMajHeureFixe, osmDerniereVersion}), true, false, true,
       "Mettre à jour à chaque démarrage de Zororo MIRELTO",
       TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion}},
      {"dernière version dès que possible", Param({osmDerniereVersion}), false, true, false,
       "Mettre à jour à chaque démarrage de Zororo MIRELTO", TypeOptionsSvcMaj{osmMajAutomatique, osmDerniereVersion}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Relais().Param = c.Stockes;
    Relais().Ecrits.clear();
    std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ModeComplet());
    EXPECT_FALSE(f->GbMajAutomatique()->isVisibleTo(f.get()));
    EXPECT_EQ(f->PanelMajHeureFixe()->isVisibleTo(f.get()), c.HeureFixe);
    EXPECT_EQ(f->CbMajDesQuePossible()->isVisibleTo(f.get()), c.DesQuePossible);
    EXPECT_EQ(f->CbMajDemarrage()->isVisibleTo(f.get()), c.Demarrage);
    EXPECT_EQ(f->CbMajDemarrage()->Caption(), c.LegendeDemarrage);
    EXPECT_EQ(f->EdHeureMaj()->Caption(), "10h00");
    EXPECT_TRUE(Relais().Ecrits.empty()) << "showing writes nothing";
    TKVCheckBox* caseACocher = c.HeureFixe ? f->CbMajHeureFixe() : f->CbMajDesQuePossible();
    EXPECT_FALSE(caseACocher->Checked());
    if (c.HeureFixe) { EXPECT_FALSE(f->EdHeureMaj()->isEnabled()); }
    QTest::mouseClick(caseACocher, Qt::LeftButton);
    ASSERT_EQ(Relais().Ecrits.size(), 1u);
    EXPECT_EQ(Relais().Ecrits[0].OptionsMaj, c.Ecrites);
    EXPECT_EQ(Relais().Ecrits[0].HeureMaj, 600);
    EXPECT_EQ(f->GetParam().OptionsMaj, c.Ecrites) << "the copy follows";
    if (c.HeureFixe) { EXPECT_TRUE(f->EdHeureMaj()->isEnabled()); }
    // Unchecked again: the latest-version bit stays.
    QTest::mouseClick(caseACocher, Qt::LeftButton);
    ASSERT_EQ(Relais().Ecrits.size(), 2u);
    EXPECT_EQ(Relais().Ecrits[1].OptionsMaj.Contient(osmDerniereVersion), c.Stockes.OptionsMaj.Contient(osmDerniereVersion));
    EXPECT_FALSE(Relais().Ecrits[1].OptionsMaj.Contient(osmMajAutomatique));
  }
}

// An hour typed as 23:59 is written as 1439 and shown again as such.
TEST_F(ConfigMaj, HeureSaisieEcriteEnMinutes)
{
  Relais().Param = Param({osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion}, 120, true);
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  f->ValiderHeure(23.0 / 24.0 + 59.0 / 1440.0);
  ASSERT_EQ(Relais().Ecrits.size(), 1u);
  EXPECT_EQ(Relais().Ecrits[0].HeureMaj, 1439);
  EXPECT_EQ(Relais().Ecrits[0].OptionsMaj, (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion}));
  EXPECT_TRUE(Relais().Ecrits[0].MajDemarrage);
  EXPECT_EQ(f->EdHeureMaj()->Caption(), "23h59");
  EXPECT_EQ(f->Heure(), 1439);
}

// The service's state and the connection decide the first line and the buttons.
TEST_F(ConfigMaj, EtatDuServiceEtConnexion)
{
  struct Cas
  {
    const char* Nom;
    bool Arrete, Connecte, Internet;
    Qt::KeyboardModifiers Touches;
    std::string Texte;
    TColor Couleur;
    bool Lien, Boutons;
  } cas[] = {
      {"arrêté", true, true, true, Qt::NoModifier, "Le service de mise à jour est arrêté.", CouleurHex(0xC00018), true, true},
      {"arrêté non connecté", true, false, true, Qt::NoModifier, "Le service de mise à jour est arrêté.", CouleurHex(0xC00018), true, true},
      {"non connecté", false, false, true, Qt::NoModifier, "Zororo MIRELTO ne parvient pas à accéder au service de mise à jour.",
       CouleurHex(0xC00018), false, false},
      {"sans internet", false, true, false, Qt::NoModifier,
       "Zororo MIRELTO est connecté au service de mise à jour, mais ce dernier ne parvient pas à accéder à internet.", CouleurHex(0x8F4700),
       false, true},
      {"connecté", false, true, true, Qt::NoModifier, "", 0, false, true},
      {"connecté, mode complet", false, true, true, Qt::ShiftModifier | Qt::ControlModifier,
       "Zororo MIRELTO est connecté au service de mise à jour.", CouleurHex(0x006B00), false, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    ServiceArrete = c.Arrete;
    Relais().Connecte = c.Connecte;
    Relais().Internet = c.Internet;
    Relais().Meilleure = TypeVersion{5, 1, 3, 0};
    std::unique_ptr<TFrameConfigMajAS> f = Ouvrir(c.Touches);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LabelConnecte()->isVisibleTo(f.get()), !c.Texte.empty());
    if (!c.Texte.empty())
    {
      EXPECT_EQ(f->LabelConnecte()->Caption(), c.Texte);
      EXPECT_EQ(f->LabelConnecte()->Font().Color(), c.Couleur);
    }
    EXPECT_EQ(f->HlAction()->isVisibleTo(f.get()), c.Lien);
    EXPECT_EQ(f->BtnRechercherMaj()->isEnabled(), c.Boutons);
    EXPECT_EQ(f->BtnJournal()->isEnabled(), c.Boutons);
    EXPECT_EQ(f->LabelMeilleureVersion()->Caption(),
              "Il existe une mise à jour plus récente : MIRELTO 2003.1.3.0, nous vous recommandons de l'installer.");
    EXPECT_EQ(f->LabelMeilleureVersion()->Font().Color(), CouleurHex(0xC00018));
  }
  // The start link starts the service, then shows the screen again once the start has ended.
  ServiceArrete = true;
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  QTest::mouseClick(f->HlAction(), Qt::LeftButton);
  EXPECT_EQ(Demarrages, 1);
  EXPECT_TRUE(f->HlAction()->isVisibleTo(f.get())) << "still stopped until the start has ended";
  ServiceArrete = false;
  ASSERT_TRUE(FinDemarrage);
  FinDemarrage();
  EXPECT_FALSE(f->HlAction()->isVisibleTo(f.get()));
  // A start that ends after its screen was closed reads nothing.
  ServiceArrete = true;
  f = Ouvrir();
  QTest::mouseClick(f->HlAction(), Qt::LeftButton);
  f.reset();
  FinDemarrage();
}

// The screen's own width is its widest line's, whatever its owner's: the window scrolls
// sideways only when narrower than that (it showed a bar with nothing beyond it).
TEST_F(ConfigMaj, LargeurNaturelleSelonSesLignes)
{
  Fenetre.resize(1280, 800);
  Relais().Meilleure = TypeVersion{5, 1, 3, 0};
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  ASSERT_NE(f, nullptr);
  const QFontMetrics m(f->LabelMeilleureVersion()->font());
  const int ligne = m.horizontalAdvance(QString::fromStdString(f->LabelMeilleureVersion()->Caption()));
  EXPECT_GE(f->width(), ligne);
  EXPECT_LE(f->width(), ligne + ScaleToDPI(40));
  EXPECT_LE(f->width(), ScaleToDPI(TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX));
}

// A screen busy before the window shows it, then given the window's size: its busy cover
// follows it and no scroll bar shows (the cover kept the size of the screen's first
// geometry, and the screen scrolled over it).
TEST_F(ConfigMaj, OccupeAvantDEtreMontreCouvreSaTaille)
{
  const std::shared_ptr<void> occupe = Entite->TGestionServeurAdministre::Etat().Occuper(TypeSujetServeur::MiseAJour);
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  ASSERT_NE(f, nullptr);
  f->resize(1024, 676);
  PlacerCommeLaFenetre<QWidget>(*f);
  auto* couverture = f->findChild<QWidget*>("OccupationEcran", Qt::FindDirectChildrenOnly);
  ASSERT_NE(couverture, nullptr);
  EXPECT_TRUE(couverture->isVisible());
  EXPECT_EQ(couverture->geometry(), f->rect());
  for (auto* barre : f->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(barre->isVisible()) << barre->orientation();
}

// In the dark theme, the screen shown in a window: the state line and the newer-version line
// draw in their own shades, readable on black (the labels' first show gave them the style's
// palette, white on black, and the warning looked like any text).
TEST_F(ConfigMaj, NuancesGardeesALaPremiereApparitionEnModeSombre)
{
  const auto avant = OptionsLibrairies.GestionThemesVCL;
  const QPalette paletteAvant = QApplication::palette();
  OptionsLibrairies.GestionThemesVCL.themeactif = true;
  OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
  OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
  InstallerThemeSelonOptions();
  ASSERT_FALSE(Theme::ThemeActif().empty());
  ServiceArrete = true;
  Relais().Meilleure = TypeVersion{5, 1, 3, 0};
  {
    std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
    ASSERT_NE(f, nullptr);
    PlacerCommeLaFenetre<TKVCustomSkinPanel>(*f);
    for (TKVLabel* l : {f->LabelConnecte(), f->LabelMeilleureVersion(), f->HlAction()})
    {
      SCOPED_TRACE(l->Caption());
      EXPECT_EQ(l->palette().color(QPalette::WindowText), EnQColor(l->Font().Color()));
    }
    EXPECT_EQ(f->LabelConnecte()->Font().Color(), CouleurHex(0xF58B91));
    EXPECT_EQ(f->LabelMeilleureVersion()->Font().Color(), CouleurHex(0xF58B91));
  }
  OptionsLibrairies.GestionThemesVCL = avant;
  Theme::Reinitialiser();
  QApplication::setPalette(paletteAvant);
}

// Without a best version (outside the latest-version mode) the search button hides and
// the journal button takes its place.
TEST_F(ConfigMaj, SansMeilleureVersionRechercheMasquee)
{
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  const std::int32_t gauche = f->BtnRechercherMaj()->x();
  EXPECT_FALSE(f->BtnRechercherMaj()->isVisibleTo(f.get()));
  EXPECT_EQ(f->BtnJournal()->x(), gauche);
  EXPECT_EQ(f->LabelMeilleureVersion()->Caption(), "");
}

// Held Ctrl and Shift: every option shows; the group box's check and the radio buttons
// write the options, the hour field follows the fixed-hour choice.
TEST_F(ConfigMaj, ModeComplet)
{
  Relais().Param = Param({osmMajAutomatique, osmMajHeureFixe});
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir(Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_TRUE(f->ModeComplet());
  EXPECT_TRUE(f->GbMajAutomatique()->isVisibleTo(f.get()));
  EXPECT_FALSE(f->PanelMajHeureFixe()->isVisibleTo(f.get()));
  EXPECT_FALSE(f->CbMajDesQuePossible()->isVisibleTo(f.get()));
  EXPECT_TRUE(f->CbMajDemarrage()->isVisibleTo(f.get()));
  EXPECT_EQ(f->EdHeureMaj()->parentWidget(), f->GbMajAutomatique());
  EXPECT_TRUE(f->RbMajHeureFixe()->Checked());
  EXPECT_TRUE(f->EdHeureMaj()->isEnabled());
  QTest::mouseClick(f->RbMajDesQuePossible(), Qt::LeftButton);
  ASSERT_FALSE(Relais().Ecrits.empty());
  EXPECT_EQ(Relais().Ecrits.back().OptionsMaj, TypeOptionsSvcMaj{osmMajAutomatique});
  EXPECT_FALSE(f->EdHeureMaj()->isEnabled());
  f->GbMajAutomatique()->CheckBox()->SetChecked(false);
  if (f->GbMajAutomatique()->CheckBox()->OnClick()) f->GbMajAutomatique()->CheckBox()->OnClick()(nullptr);
  EXPECT_EQ(Relais().Ecrits.back().OptionsMaj, TypeOptionsSvcMaj{});
  EXPECT_FALSE(f->RbMajHeureFixe()->isEnabled());
  EXPECT_FALSE(f->RbMajDesQuePossible()->isEnabled());
}

// A relay that fails when the tab opens: the error reaches the caller, nothing stays
// subscribed; the refresh raises likewise.
TEST_F(ConfigMaj, RelaisEnEchec)
{
  Relais().Echec = true;
  EXPECT_THROW(Ouvrir(), std::runtime_error);
  Relais().Echec = false;
  std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
  Relais().Echec = true;
  EXPECT_THROW(f->Actualiser(), std::runtime_error);
  Entite->Service = nullptr;
  EXPECT_ANY_THROW(Ouvrir());
}

// The search's box (its failure, "already the latest", the offer of a newer version) runs a
// loop of its own in which the tab may be freed (another tab shown, the relay gone): once the
// box is closed, nothing of the screen is touched, nothing is downloaded for it.
TEST_F(ConfigMaj, EcranLibereSousLaBoiteDeSaRecherche)
{
  std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleQt();
  IBoucleEvenements* precedente = BouclePrincipale();
  DefinirBouclePrincipale(boucle.get());
  auto messages = NouveauRef<essai::MessagesNotes>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                     TRef<IInterface>(NouveauRef<TPileGestionMessageSimple>(messages.get()).get()));
  struct Cas
  {
    const char* Nom;
    TypeVersion Trouvee;
    bool Echec;
  };
  const Cas cas[] = {
      {"recherche en échec", {5, 1, 2, 0}, true},
      {"déjà la dernière version", {5, 1, 2, 0}, false},
      {"version plus récente proposée", {5, 1, 2, 7}, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Relais().Meilleure = c.Trouvee;
    Relais().EchecRecherche = false;
    Relais().Installations.clear();
    std::unique_ptr<TFrameConfigMajAS> f = Ouvrir();
    f->show();
    // Shown once the relay's answers came, the search offered.
    ASSERT_TRUE(essai::AttendreQue(*boucle, [&] { return f->Client() && f->BtnRechercherMaj()->isVisible(); }, 10000));
    Relais().EchecRecherche = c.Echec;
    messages->Messages.clear();
    messages->Reponse = RMS_Oui;
    messages->PendantLeMessage = [&] { f.reset(); };
    QTest::mouseClick(f->BtnRechercherMaj(), Qt::LeftButton);
    ASSERT_TRUE(essai::AttendreQue(*boucle, [&] { return !f; }, 10000)) << "the search's box";
    EXPECT_EQ(messages->Messages.size(), 1u);
    EXPECT_TRUE(Relais().Installations.empty()) << testing::PrintToString(Relais().Installations);
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  DefinirBouclePrincipale(precedente);
  boucle.reset();
}
}  // namespace config_maj_test

// The relay's security and remote-administration screens against `ponteral -svc` in an
// isolated HOME (a base without administrator: the console of the machine is let in
// without a password): address rules typed in the security screen, written to the relay
// and read back after its restart; the default mode, the level and the interdictions; the
// remote-administration switch, port and blocks, and a second console reaching the relay
// over TCP once its address is allowed. Also the dialog that adds allowed blocks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "framework/transport/DonneesAnnexesComposees.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/security/FicheAjoutePlageIP.h"
#include "console/security/FicheSaisieLibellesServeurAdministre.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/ui/draw/KVDPI.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/GestionASCacheParametresSecurite.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "platform/gui/Couleurs.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tools/PortLibre.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/support/ConsoleContreRelais.h"

namespace securite_relais_test
{
constexpr std::int64_t DELAI_MS = essai::DELAI_CONSOLE_MS;

// The relay as the console administers it (its security and remote-administration companions
// are made with it, below).
using RelaisSecurise = essai::RelaisAdministreEssai;

using essai::MessagesNotes;

// Whether a picture holds text of that colour (a few pixels of it).
bool ContientCouleur(const QImage& AImage, const std::function<bool(const QColor&)>& ACouleur)
{
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (ACouleur(AImage.pixelColor(x, y))) ++n;
  return n >= 5;
}
bool PixelRouge(const QColor& C) { return C.red() > 150 && C.green() < 90 && C.blue() < 110; }
bool PixelBleu(const QColor& C) { return C.blue() > 150 && C.red() < 90 && C.green() < 90; }

bool Rouge(TColor A) { return !EstCouleurSysteme(A) && RougeDe(A) > 150 && VertDe(A) < 100 && BleuDe(A) < 100; }

std::string Regle(const TypeIPBlackListage& R)
{
  return std::to_string(static_cast<int>(R.Genre)) + ":" + R.IPDebut.EnChaine() +
         (R.IPFin.EstVide() ? std::string() : "-" + R.IPFin.EnChaine());
}

std::vector<std::string> Regles(const std::vector<TypeIPBlackListage>& A)
{
  std::vector<std::string> r;
  for (const TypeIPBlackListage& x : A) r.push_back(Regle(x));
  return r;
}

std::vector<std::string> Blocs(const std::vector<TypeAdresseIP>& A)
{
  std::vector<std::string> r;
  for (const TypeAdresseIP& x : A) r.push_back(x.EnChaine());
  return r;
}

class RelaisEnService : public essai::ConsoleContreRelais
{
protected:
  void SetUp() override
  {
    essai::ConsoleContreRelais::SetUp();
    // No password is asked in these cases: a dialog is a failure, cancelled.
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      QTimer::singleShot(0, D, [D] { D->BtnCancel()->click(); });
    });
    EcrireConfigurationMachine();
    LancerRelais();
    Relais = Connecter();
  }
  void TearDown() override
  {
    TFicheAjoutePlageIP::SetObservateurOuverture(nullptr);
    TFicheSaisieLibellesServeurAdministre::SetObservateurOuverture(nullptr);
    Distant = nullptr;
    Relais = nullptr;
    essai::ConsoleContreRelais::TearDown();
  }
  IGestionMessageSimple* PuitsMessages() override { return Messages.get(); }
  TRef<RelaisSecurise> Creer(IInstanciateurPointDAttache* APoint)
  {
    TPosteEssai poste("poste1");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    auto r = NouveauRef<RelaisSecurise>(APoint, std::string(), Verrou.get(), Traitements.get(), console.get(), nullptr,
                                        "IconeZororo", "IconeZororo64", GAI_Zororo, Attente.get(),
                                        TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste).get());
    // The companions the relay entity creates for these screens.
    Nouveau<TGestionASCacheParametresSecurite>(r.get(), 256);
    Nouveau<TGestionASAdministrationADistance>(r.get());
    return r;
  }
  // The relay of the machine by its local socket, connected and unlocked.
  TRef<RelaisSecurise> Connecter()
  {
    EXPECT_TRUE(Attendre([&] { return !Tube().empty(); })) << "no entry in the machine's list";
    TRef<RelaisSecurise> r = Creer(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(Tube()).get());
    Verrou->SetEntiteActive(r.get());
    r->TenterConnexion();
    EXPECT_TRUE(Attendre([&] { return r->InterlocuteurServeur() != nullptr; })) << r->DerniereErreur();
    EXPECT_TRUE(Deverrouiller(*r));
    return r;
  }
  TRef<IServiceSecuriteServeurTCP> Securite() { return Relais->GetService<IServiceSecuriteServeurTCP>(); }
  std::vector<TypeIPBlackListage> ReglesDuRelais()
  {
    std::int32_t niveau = 0;
    bool filtrage = false, parInterdiction = false;
    TypeParametreInterdictionApplication interdictions;
    std::vector<TypeIPBlackListage> regles;
    Repos();
    Appel(Securite(), &IServiceSecuriteServeurTCP::GetParametres, niveau, filtrage, parInterdiction, interdictions, regles);
    return regles;
  }
  // The relay's screen, as its tab shows it.
  std::unique_ptr<TFicheParametreSecuriteClientServeurAS> Ecran(const TypeGenresApplicationKovalin& AApplications = {})
  {
    auto ecran = std::make_unique<TFicheParametreSecuriteClientServeurAS>(nullptr, Relais.get(), nullptr, Attente.get(),
                                                                          AApplications, "MFicheParametresSecurite");
    // The screen reads the relay without waiting: shown once the answers came.
    EXPECT_TRUE(AuRepos(*Relais));
    return ecran;
  }
  // The screen's writes and the reads that follow them answered.
  void Repos()
  {
    if (Relais)
    {
      EXPECT_TRUE(AuRepos(*Relais));
    }
  }
  void AvantAppel() override { Repos(); }
  // A rule typed on a list's creation line: the start, then the end.
  void Saisir(TFicheParametreSecuriteClientServeur& E, TKVSkinListe* L, const std::string& ADebut, const std::string& AFin)
  {
    E.CommencerEdition(L, colIP1, 1);
    if (!E.ValiderSaisie(L, colIP1, ADebut)) return;
    E.CommencerEdition(L, colIP2, 1);
    E.ValiderSaisie(L, colIP2, AFin);
    Repos();
  }

  TRef<MessagesNotes> Messages = NouveauRef<MessagesNotes>();
  TRef<RelaisSecurise> Relais;
  TRef<RelaisSecurise> Distant;
};

// Each rule typed on the privileged list from an empty table: what the relay then holds,
// or the message that stopped the edit (nothing written).
TEST_F(RelaisEnService, AdressesSaisies)
{
  struct Cas
  {
    const char* Debut;
    const char* Fin;
    std::vector<std::string> Attendu;
    const char* Message;
  };
  const Cas cas[] = {
      {"10.0.0.0/24", "10.0.0.255", {"3:10.0.0.0/24"}, nullptr},
      {"192.168.1.10", "192.168.1.5", {"3:192.168.1.5-192.168.1.10"}, nullptr},
      {"10.0.0.0", "10.0.0.3", {"3:10.0.0.0/30"}, nullptr},
      {"10.0.0.7", "10.0.0.7", {"3:10.0.0.7"}, nullptr},
      {"10.0.0.1", "10.0.0.9", {"3:10.0.0.1-10.0.0.9"}, nullptr},
      {"2001:db8::", "2001:db8::ff", {"3:2001:db8::/120"}, nullptr},
      {"10.0.0.1", "::1", {}, "Les adresses de début et de fin doivent être du même type (IPv4 ou IPv6)"},
      {"10.0.0.1", "10.0.0.9/24", {}, "Format invalide pour une fin d'intervalle"},
      {"10.0.0", "10.0.0.9", {}, "Adresse invalide"},
      {"10.0.0.1", "pas une adresse", {}, "Adresse invalide"},
  };
  auto ecran = Ecran();
  TKVSkinListe* liste = ecran->ListeAdressesPrivilegieesClient();
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(std::string(c.Debut) + " .. " + c.Fin);
    Appel(Securite(), &IServiceSecuriteServeurTCP::SetListeIPBlackListage, std::vector<TypeIPBlackListage>{});
    ecran->Actualiser();
    Repos();
    Messages->Messages.clear();
    Saisir(*ecran, liste, c.Debut, c.Fin);
    Repos();
    EXPECT_EQ(Regles(ReglesDuRelais()), c.Attendu);
    EXPECT_EQ(Messages->Messages, c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    EXPECT_EQ(liste->RowCount(), liste->FixedRows() + static_cast<std::int32_t>(c.Attendu.size()));
  }
}

// "< Nouvelle adresse >" starts a rule as an administrator reaches it, by a click on the
// line and by Insert: its start, then its end, each validated with Enter. The relay holds
// each rule.
TEST_F(RelaisEnService, LigneDeCreationParLaSourisEtLeClavier)
{
  auto ecran = Ecran();
  ecran->resize(1000, 700);
  ecran->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ecran.get()));
  TKVSkinListe* liste = ecran->ListeAdressesPrivilegieesClient();
  ASSERT_TRUE(liste->isVisible());
  TKovalinListe& grille = liste->Grille();
  using namespace essai_saisies;
  const auto saisir = [&](const char* ADebut, const char* AFin, const std::function<void()>& AOuvrir) {
    TScenario scenario({Taper(ADebut), Touche(Qt::Key_Return), Taper(AFin), Touche(Qt::Key_Return)});
    AOuvrir();
    EXPECT_TRUE(scenario.Fini()) << ADebut;
    EXPECT_FALSE(scenario.Abandonne()) << ADebut;
  };
  saisir("10.0.0.1", "10.0.0.9", [&] {
    const TRect ligne = grille.CellRect(0, grille.FixedRows() - 1, true);
    QTest::mouseClick(&grille, Qt::LeftButton, {}, QPoint(ligne.Left + 10, (ligne.Top + ligne.Bottom) / 2));
  });
  saisir("192.168.1.0/24", "192.168.1.255", [&] { QTest::keyClick(&grille, Qt::Key_Insert); });
  EXPECT_EQ(Regles(ReglesDuRelais()), (std::vector<std::string>{"3:10.0.0.1-10.0.0.9", "3:192.168.1.0/24"}));
  EXPECT_EQ(liste->RowCount(), liste->FixedRows() + 2);
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
}

// Typing a rule equal to one of the list's leaves one; editing a row replaces it; a rule
// is deleted from its row; the drag text of a range shows both ends.
TEST_F(RelaisEnService, ReglesRemplaceesEtSupprimees)
{
  auto ecran = Ecran();
  TKVSkinListe* liste = ecran->ListeAdressesPrivilegieesClient();
  Saisir(*ecran, liste, "10.0.0.1", "10.0.0.9");
  Saisir(*ecran, liste, "10.0.0.1", "10.0.0.9");
  Saisir(*ecran, liste, "172.16.0.1", "172.16.0.1");
  EXPECT_EQ(Regles(ReglesDuRelais()), (std::vector<std::string>{"3:10.0.0.1-10.0.0.9", "3:172.16.0.1"}));
  // As a dragged row carries it (grid rows, after the title row).
  EXPECT_EQ(liste->TexteGlisser(0, liste->FixedRows()), "10.0.0.1 - 10.0.0.9");
  EXPECT_EQ(liste->TexteGlisser(0, liste->FixedRows() + 1), "172.16.0.1");
  EXPECT_EQ(liste->TexteGlisser(0, liste->FixedRows() + 2), "") << "past the last rule: nothing";

  // The first row's end edited: the rule is replaced, not added.
  const std::int32_t premiere = liste->FixedRows();
  EXPECT_EQ(ecran->CommencerEdition(liste, colIP1, premiere), "10.0.0.1");
  ASSERT_TRUE(ecran->ValiderSaisie(liste, colIP1, "10.0.0.0"));
  EXPECT_EQ(ecran->CommencerEdition(liste, colIP2, premiere), "10.0.0.9") << "the end under edit";
  ecran->ValiderSaisie(liste, colIP2, "10.0.0.15");
  Repos();
  EXPECT_EQ(Regles(ReglesDuRelais()), (std::vector<std::string>{"3:10.0.0.0/28", "3:172.16.0.1"}));

  ecran->SupprimerRegle(liste, 1);
  Repos();
  EXPECT_EQ(Regles(ReglesDuRelais()), (std::vector<std::string>{"3:172.16.0.1"}));
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
}

// A rule written from the screen is the relay's after a restart: a new connection and a
// new screen show it, in its list and colour of kind.
TEST_F(RelaisEnService, RegleRelueApresRedemarrage)
{
  {
    auto ecran = Ecran();
    Saisir(*ecran, ecran->ListeAdressesControleesOuInterditesClient(), "192.168.10.0/24", "192.168.10.255");
  }
  Relais = nullptr;
  Lances.Tuer();
  LancerRelais();
  Relais = Connecter();
  ASSERT_FALSE(Relais->Verrouille());
  auto ecran = Ecran();
  EXPECT_EQ(Regles(ecran->Regles()), (std::vector<std::string>{"4:192.168.10.0/24"}));
  TKVSkinListe* forbidden = ecran->ListeAdressesControleesOuInterditesClient();
  EXPECT_EQ(forbidden->Tag(), static_cast<std::intptr_t>(ParametreSecurite_AdresseInterdite));
  EXPECT_EQ(forbidden->RowCount(), forbidden->FixedRows() + 1);
  EXPECT_EQ(ecran->ListeAdressesPrivilegieesClient()->RowCount(), ecran->ListeAdressesPrivilegieesClient()->FixedRows());
  // Forbidden addresses are drawn red, privileged ones blue.
  ecran->resize(900, 640);
  ecran->show();
  EXPECT_TRUE(ContientCouleur(forbidden->grab().toImage(), PixelRouge));
  EXPECT_FALSE(ContientCouleur(forbidden->grab().toImage(), PixelBleu));
  // The row just entered is selected and drawn in the selection's text colour: a second one
  // leaves the first unselected, in its kind's blue.
  Saisir(*ecran, ecran->ListeAdressesPrivilegieesClient(), "10.9.0.1", "10.9.0.1");
  Saisir(*ecran, ecran->ListeAdressesPrivilegieesClient(), "10.9.0.2", "10.9.0.2");
  EXPECT_TRUE(ContientCouleur(ecran->ListeAdressesPrivilegieesClient()->grab().toImage(), PixelBleu));
}

// In the dark mode the privileged and forbidden addresses read on the lists' background at
// WCAG AA contrast (4.5:1).
TEST_F(RelaisEnService, AdressesLisiblesEnModeSombre)
{
  const sondes_image::ModeSombre sombre;
  auto ecran = Ecran();
  ecran->show();
  for (TKVSkinListe* liste : {ecran->ListeAdressesPrivilegieesClient(), ecran->ListeAdressesControleesOuInterditesClient()})
  {
    Saisir(*ecran, liste, "10.9.0.1", "10.9.0.1");
    // Unselected (a selected line has the grey of the selection behind it).
    liste->ViderSelection();
    // The first address row, below the title row and the creation line.
    const QImage image = liste->grab().toImage();
    const qreal r = image.devicePixelRatio();
    // Inside the first cell of the first address row: no grid line in it (they are white).
    const int haut = liste->Grille().y() + liste->GetRowHeights(0) + liste->GetRowHeights(1) + 3;
    const QRect ligne(int((liste->Grille().x() + 3) * r), int(haut * r), int((liste->GetColWidths(0) - 6) * r),
                      int((liste->GetRowHeights(2) - 5) * r));
    const QImage cellule = image.copy(ligne);
    const QColor fond = cellule.pixelColor(cellule.width() - 4, 2);
    EXPECT_GE(sondes_image::Contraste(sondes_image::Encre(cellule, fond), fond), 4.5) << liste->Name();
  }
}

// Switching the default mode keeps the rules of both kinds: the second list shows only
// those of the mode, and all are written back.
TEST_F(RelaisEnService, ModeParDefautGardeLesDeuxGenres)
{
  TypeIPBlackListage controlee{ParametreSecurite_AdresseControlee, TypeAdresseIP("10.1.0.0/16"), {}};
  TypeIPBlackListage interdite{ParametreSecurite_AdresseInterdite, TypeAdresseIP("10.2.0.1"), {}};
  Appel(Securite(), &IServiceSecuriteServeurTCP::SetListeIPBlackListage, std::vector<TypeIPBlackListage>{controlee, interdite});
  Appel(Securite(), &IServiceSecuriteServeurTCP::SetOptionsSecurite, false, true);
  auto ecran = Ecran();
  TKVSkinListe* seconde = ecran->ListeAdressesControleesOuInterditesClient();
  ASSERT_TRUE(ecran->RadioButtonControlerParDefaut()->Checked());
  EXPECT_EQ(seconde->Tag(), static_cast<std::intptr_t>(ParametreSecurite_AdresseInterdite));
  EXPECT_EQ(Regles(ecran->ReglesListe(seconde)), (std::vector<std::string>{"4:10.2.0.1"}));
  EXPECT_EQ(dynamic_cast<TKVLabel*>(ecran->Controle("LabelAdressesControlees"))->Caption(), "Adresses interdites");

  ecran->RadioButtonInterdireParDefaut()->SetChecked(true);
  Repos();
  EXPECT_EQ(seconde->Tag(), static_cast<std::intptr_t>(ParametreSecurite_AdresseControlee));
  EXPECT_EQ(Regles(ecran->ReglesListe(seconde)), (std::vector<std::string>{"2:10.1.0.0/16"}));
  EXPECT_EQ(dynamic_cast<TKVLabel*>(ecran->Controle("LabelAdressesControlees"))->Caption(), "Adresses contrôlées");
  EXPECT_EQ(dynamic_cast<TKVLabel*>(ecran->Controle("LabelInfoFonctionnementMode"))->Caption(),
            "Toutes les adresses sont interdites sauf les adresses suivantes qui sont privilégiées ou contrôlées par le "
            "niveau défini :");
  std::int32_t niveau = 0;
  bool filtrage = true, parInterdiction = true;
  TypeParametreInterdictionApplication interdictions;
  std::vector<TypeIPBlackListage> regles;
  Appel(Securite(), &IServiceSecuriteServeurTCP::GetParametres, niveau, filtrage, parInterdiction, interdictions, regles);
  EXPECT_FALSE(parInterdiction) << "the mode written";
  EXPECT_EQ(Regles(regles), (std::vector<std::string>{"2:10.1.0.0/16", "4:10.2.0.1"})) << "both kinds written back";
}

// The level's texts for each position, written to the relay as it moves.
TEST_F(RelaisEnService, NiveauDeSecurite)
{
  struct Cas
  {
    int Niveau;
    const char* Titre;
    std::vector<std::string> Textes;
  };
  const std::string protection = "- Protection des identifiants et mots de passe des utilisateurs ";
  const std::string trente =
      "- Journalisation de la saturation UDP du serveur et de la liste des dernières connexions TCP toutes les 30 minutes";
  const std::string limitation = "- Limitation du nombre de tentatives de connexion UDP par seconde";
  const Cas cas[] = {
      {1,
       "Désactivé",
       {"- Aucune protection des identifiants et mots de passe", "- Aucune journalisation de la saturation UDP du serveur",
        "- Aucune protection contre les tentatives de saturation UDP du serveur (dénis de service)"}},
      {2, "Niveau faible", {protection + "(1 minute de blocage après 5 essais)", trente, limitation + " (200)"}},
      {4,
       "Niveau élevé",
       {protection + "(5 minutes de blocage après 3 essais)",
        "- Journalisation de la saturation UDP du serveur et de la liste des dernières connexions TCP toutes les 10 "
        "minutes",
        limitation + " (50)"}},
      {3, "Niveau moyen", {protection + "(1 minute de blocage après 3 essais)", trente, limitation + " (100)"}},
  };
  auto ecran = Ecran();
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Niveau);
    ecran->TrackBarNiveauSecurite()->setValue(c.Niveau);
    Repos();
    EXPECT_EQ(ecran->LabelTitreTexteNiveauSecurite()->Caption(), c.Titre);
    EXPECT_EQ(ecran->TextesNiveau(), c.Textes);
    EXPECT_EQ(Appel(Securite(), &IServiceSecuriteServeurTCP::GetNiveauSecurite), c.Niveau);
    auto* desactive = dynamic_cast<TKVLabel*>(ecran->Controle("LabelTexteNiveauDesactive"));
    EXPECT_EQ(desactive->Font().Color() == 0x0000FF, c.Niveau == 1) << "red only when off";
  }
}

// Each level's caption stands centred under its tick, whichever level is set (the current
// one's caption is bold); the screen's natural width fits the main window's screen area.
TEST_F(RelaisEnService, LibellesDesNiveauxSousLeursGraduations)
{
  auto ecran = Ecran();
  EXPECT_LE(ecran->width(), ScaleToDPI(TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX));
  TKVTrackBar* curseur = ecran->TrackBarNiveauSecurite();
  const char* noms[] = {"LabelTexteNiveauDesactive", "LabelTexteNiveauFaible", "LabelTexteNiveauMoyen", "LabelTexteNiveauEleve"};
  for (const int courant : {1, 3})
  {
    curseur->setValue(courant);
    Repos();
    ecran->resize(ecran->size() + QSize(1, 0));
    for (int niveau = 1; niveau <= 4; ++niveau)
    {
      // The handle's middle when it stands at that level: where the style draws its tick.
      QStyleOptionSlider o;
      o.initFrom(curseur);
      o.orientation = Qt::Horizontal;
      o.minimum = curseur->minimum();
      o.maximum = curseur->maximum();
      o.tickPosition = curseur->tickPosition();
      o.sliderPosition = o.sliderValue = niveau;
      const QRect poignee = curseur->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, curseur);
      const QWidget* libelle = ecran->Controle(noms[niveau - 1]);
      const int centreLibelle = libelle->mapTo(ecran.get(), libelle->rect().center()).x();
      const int graduation = curseur->mapTo(ecran.get(), poignee.center()).x();
      EXPECT_LE(std::abs(centreLibelle - graduation), 2) << noms[niveau - 1] << " at level " << courant;
      EXPECT_GE(libelle->x(), 0) << noms[niveau - 1];
    }
  }
}

// The relay's screen shows no application panel; with applications, the data-exchange
// client's box is written and shown set again after a reload, as the others.
TEST_F(RelaisEnService, ApplicationsEtInterdictions)
{
  {
    auto ecran = Ecran();
    ecran->resize(900, 640);
    EXPECT_TRUE(ecran->CheckBoxAdresseApplication()->isHidden());
    EXPECT_TRUE(ecran->GroupBoxAdresseApplications()->isHidden());
  }
  TypeGenresApplicationKovalin applications;
  for (auto g : {GAI_Zororo, GAI_ServeurDonnees, GAI_ServiceWeb, GAI_ClientEchangeData, GAI_ServeurHttp}) applications.Inclure(g);
  auto ecran = Ecran(applications);
  EXPECT_FALSE(ecran->CheckBoxAdresseApplication()->isHidden());
  auto* echange = dynamic_cast<TKVCheckBox*>(ecran->Controle("CheckBoxEchangeDataInterdireClient"));
  ASSERT_NE(echange, nullptr);
  EXPECT_FALSE(echange->isEnabled()) << "filtering off";
  ecran->CheckBoxAdresseApplication()->SetChecked(true);
  Repos();
  EXPECT_TRUE(echange->isEnabled());
  echange->SetChecked(true);
  Repos();
  std::int32_t niveau = 0;
  bool filtrage = false, parInterdiction = false;
  TypeParametreInterdictionApplication interdictions;
  std::vector<TypeIPBlackListage> regles;
  Appel(Securite(), &IServiceSecuriteServeurTCP::GetParametres, niveau, filtrage, parInterdiction, interdictions, regles);
  EXPECT_TRUE(filtrage);
  EXPECT_TRUE(interdictions.EstInterdit(ParametreSecurite_AdresseClient, ParametreSecurite_AdresseClientEchangeData));
  EXPECT_EQ(interdictions.FValeur,
            TypeParametreInterdictionApplication::Bit(ParametreSecurite_AdresseClient,
                                                      ParametreSecurite_AdresseClientEchangeData))
      << "that box only";
  auto relu = Ecran(applications);
  EXPECT_TRUE(dynamic_cast<TKVCheckBox*>(relu->Controle("CheckBoxEchangeDataInterdireClient"))->Checked());
  EXPECT_FALSE(dynamic_cast<TKVCheckBox*>(relu->Controle("CheckBoxZororoInterdireClient"))->Checked());
}

// The connections tab: the panel gets the level and the workstations; the level box and
// the help button are hidden there and on the journal's tab.
TEST_F(RelaisEnService, OngletsEtPanneauDesConnexions)
{
  Appel(Securite(), &IServiceSecuriteServeurTCP::SetNiveauSecurite, 4);
  Relais->GetObjet<TGestionCacheParametresSecurite>()->Actualiser();
  Repos();
  auto ecran = Ecran();
  ecran->resize(900, 640);
  ecran->show();
  QWidget* niveau = ecran->Controle("GroupBoxNiveauSecurite");
  EXPECT_FALSE(niveau->isHidden());
  ecran->PageControl()->setCurrentIndex(1);
  EXPECT_TRUE(niveau->isHidden());
  EXPECT_EQ(ecran->PanneauConnexions()->NiveauSecurite(), 4);
  EXPECT_EQ(ecran->PanneauConnexions()->LabelDerniereConnexion()->Caption(), "Dernières connexions TCP (10 dernières minutes)");
  ecran->PageControl()->setCurrentIndex(2);
  EXPECT_TRUE(niveau->isHidden());
  ecran->PageControl()->setCurrentIndex(0);
  EXPECT_FALSE(niveau->isHidden());
  EXPECT_EQ(ecran->PageControl()->tabText(2).toStdString(), "Journal des évènements de sécurité");
}

// --- remote administration ---------------------------------------------------

// Runs a dialog's pilot once the dialog takes keys: a wait still running in the console (a
// call to the relay) keeps its windows disabled for a moment, and keys a disabled dialog
// drops would leave it open for ever. The pilot answers whether it got through; after five
// seconds the dialog is cancelled, so the test fails instead of hanging.
static void PiloterDesQuePossible(TFicheSaisieLibellesServeurAdministre* F, std::function<bool()> APilote, int AReste = 250)
{
  QTimer::singleShot(AReste == 250 ? 0 : 20, F, [F, APilote, AReste] {
    if (F->isEnabled() && APilote()) return;
    if (AReste <= 0)
    {
      F->BtnAnnuler()->click();
      return;
    }
    PiloterDesQuePossible(F, APilote, AReste - 1);
  });
}

// The server's labels typed in their dialog reach the relay: its entry in the machine's
// list of administrable servers is renewed and the entity hears the new names back. A
// cancelled dialog sends nothing.
TEST_F(RelaisEnService, LibellesJusquAuRelais)
{
  const auto entree = [&] {
    std::string texte;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    {
      if (e.path().filename() != "ListeServeursAdministrables.xml") continue;
      pugi::xml_document document;
      if (!document.load_string(Lire(e.path()).c_str())) continue;
      const pugi::xml_node serveur = document.child("ROOT").child("SERVEURS").child("SERVEUR");
      texte = std::string(serveur.child_value("NOM")) + "|" + serveur.child_value("DESCRIPTIF");
    }
    return texte;
  };
  std::vector<std::string> ouverts;
  TFicheSaisieLibellesServeurAdministre::SetObservateurOuverture([&](TFicheSaisieLibellesServeurAdministre* F) {
    ouverts.push_back(F->GetNom() + "|" + F->GetDescriptif());
    PiloterDesQuePossible(F, [F] {
      F->EditNom()->selectAll();
      QTest::keyClicks(F->EditNom(), "Relais B");
      F->EditDescription()->selectAll();
      QTest::keyClicks(F->EditDescription(), "Salle 4");
      if (F->GetNom() != "Relais B" || F->GetDescriptif() != "Salle 4") return false;
      F->BtnValider()->click();
      return true;
    });
  });
  Relais->SaisirLibelles();
  EXPECT_TRUE(Attendre([&] { return entree() == "Relais B|Salle 4"; })) << entree();
  EXPECT_TRUE(Attendre([&] { return Relais->Nom() == "Relais B" && Relais->Descriptif() == "Salle 4"; }))
      << Relais->Nom();
  // Opened again on the current labels; cancelled, nothing changes.
  TFicheSaisieLibellesServeurAdministre::SetObservateurOuverture([&](TFicheSaisieLibellesServeurAdministre* F) {
    ouverts.push_back(F->GetNom() + "|" + F->GetDescriptif());
    PiloterDesQuePossible(F, [F] {
      F->EditNom()->selectAll();
      QTest::keyClicks(F->EditNom(), "Relais B bis");
      if (F->GetNom() != "Relais B bis") return false;
      F->BtnAnnuler()->click();
      return true;
    });
  });
  Relais->SaisirLibelles();
  TFicheSaisieLibellesServeurAdministre::SetObservateurOuverture(nullptr);
  ASSERT_EQ(ouverts.size(), 2u);
  EXPECT_EQ(ouverts[1], "Relais B|Salle 4");
  AttendreAvecDelai(Attente.get(), 200);
  EXPECT_EQ(entree(), "Relais B|Salle 4");
  EXPECT_EQ(Relais->Nom(), "Relais B");
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
}

class AdministrationDistance : public RelaisEnService
{
protected:
  std::unique_ptr<TFrameAdministrationADistance> Ecran()
  {
    Relais->GetObjet<TGestionASAdministrationADistance>()->Actualiser();
    Repos();
    auto e = std::make_unique<TFrameAdministrationADistance>(nullptr, Relais.get());
    e->resize(600, 420);
    Repos();
    return e;
  }
  TRef<IServiceASAdministrationDistance> Service() { return Relais->GetService<IServiceASAdministrationDistance>(); }
  std::vector<std::string> BlocsDuRelais()
  {
    TypeParametresAdministrationDistance p;
    std::vector<TypeAdresseIP> liste;
    std::string message;
    Appel(Service(), &IServiceASAdministrationDistance::GetParametresAdministration, p, liste, message);
    return Blocs(liste);
  }
  // The allowed blocks as the relay's settings file holds them, read by xmllint.
  std::vector<std::string> AdressesStockees()
  {
    std::vector<std::string> adresses;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    {
      if (!e.is_regular_file() || Lire(e.path()).find("<PARAMETRESADMINISTRATIONADISTANCE") == std::string::npos) continue;
      FILE* xmllint = popen(("xmllint --xpath '//PARAMETRESADMINISTRATIONADISTANCE/ADRESSESAUTORISEES/text()' '" +
                             e.path().string() + "' 2>/dev/null")
                                .c_str(),
                            "r");
      if (!xmllint) continue;
      std::string sortie;
      char tampon[1024];
      while (std::size_t n = fread(tampon, 1, sizeof tampon, xmllint)) sortie.append(tampon, n);
      pclose(xmllint);
      std::istringstream lignes(sortie);
      for (std::string l; std::getline(lignes, l);)
        if (!l.empty()) adresses.push_back(l);
    }
    return adresses;
  }
  // A console of this process reaching the relay's TCP administration.
  ::testing::AssertionResult ConnexionTcp(std::uint16_t APort, std::int64_t AMs)
  {
    sockaddr_storage s{};
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_port = htons(APort);
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Distant = Creer(NouveauRef<TInstanciateurPointDAttacheSocket>(s).get());
    Distant->TenterConnexion();
    return Attendre([&] { return Distant->InterlocuteurServeur() != nullptr; }, AMs);
  }
};

// A relay restarted since its first start keeps no listening address in its file: the box
// ticked by a click switches its TCP channel on, on every address, and the port then takes a
// connection. (The port is written into the file while the relay is down: the relay keeps
// none while TCP is off, and would take 8093, which another program may hold.)
TEST_F(AdministrationDistance, CocheeParUnClicLePortEcoute)
{
  const std::uint16_t port = outils::PortLibre();
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  Relais = nullptr;
  Lances.Tuer();
  {
    const std::string chemin = Ponteral.CheminParametres();
    std::string texte = Ponteral.Lire(chemin);
    const std::string fin = "</PARAMETRESADMINISTRATIONADISTANCE>";
    ASSERT_NE(texte.find(fin), std::string::npos) << texte;
    ASSERT_EQ(texte.find("<PORTTCP>"), std::string::npos) << texte;
    texte.replace(texte.find(fin), 0, "<PORTTCP>" + std::to_string(port) + "</PORTTCP>");
    Ecrire(chemin, texte);
  }
  LancerRelais();
  Relais = Connecter();
  ASSERT_TRUE(Relais->InterlocuteurServeur());
  ASSERT_EQ(Ponteral.Lire(Ponteral.CheminParametres()).find("ADRESSEECOUTE"), std::string::npos);

  // As the window builds it right after the login, before the entity's first refresh.
  auto ecran = std::make_unique<TFrameAdministrationADistance>(nullptr, Relais.get());
  ecran->resize(600, 420);
  ecran->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ecran.get()));
  Repos();
  ASSERT_FALSE(ecran->ChkAutoriser()->Checked());
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(port)) << "the relay's port, read for the screen";
  QTest::mouseClick(ecran->ChkAutoriser(), Qt::LeftButton, {}, QPoint(4, ecran->ChkAutoriser()->height() / 2));
  Repos();
  EXPECT_TRUE(ecran->ChkAutoriser()->Checked()) << (Messages->Messages.empty() ? "" : Messages->Messages.front());
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  EXPECT_TRUE(ecran->LabelErreurActivation()->Caption().empty()) << ecran->LabelErreurActivation()->Caption();
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "nothing listens on " << port;
  ::close(s);
  EXPECT_NE(Ponteral.Lire(Ponteral.CheminParametres()).find("<ADRESSEECOUTE>0.0.0.0</ADRESSEECOUTE>"), std::string::npos);
}

// Off: the port, the list and the defaults disabled, the port's hint shown, no warning.
// On without block: the red warning. A failed activation: the relay's reason, in French,
// in an error box with the activation's title and in red under the title; the box shows
// the channel as it is, off (and off in the relay's file).
TEST_F(AdministrationDistance, InterrupteurEtAvertissement)
{
  Appel(Service(), &IServiceASAdministrationDistance::SetParametresAdministration, false, "127.0.0.1", outils::PortLibre());
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{});
  auto ecran = Ecran();
  ecran->show();
  EXPECT_FALSE(ecran->ChkAutoriser()->Checked());
  EXPECT_FALSE(ecran->PanelEditPort()->isEnabled());
  EXPECT_FALSE(ecran->Liste()->isEnabled());
  EXPECT_FALSE(ecran->BtnDefaut()->isEnabled());
  EXPECT_EQ(ecran->PanelEditPort()->toolTip().toStdString(),
            "Pour modifier cette valeur, veuillez cocher l'option \"Configurer l'administration\"");
  EXPECT_TRUE(ecran->LabelAucuneAdresseDefinie()->isHidden());

  ecran->ChkAutoriser()->SetChecked(true);
  Repos();
  EXPECT_TRUE(ecran->ChkAutoriser()->Checked());
  EXPECT_TRUE(ecran->PanelEditPort()->isEnabled());
  EXPECT_TRUE(ecran->PanelEditPort()->toolTip().isEmpty());
  EXPECT_FALSE(ecran->LabelAucuneAdresseDefinie()->isHidden());
  EXPECT_EQ(ecran->LabelAucuneAdresseDefinie()->Caption(),
            "Vous n'avez défini aucun bloc d'adresses IP : personne n'est autorisé à se connecter au serveur à distance");
  EXPECT_TRUE(Rouge(ecran->LabelAucuneAdresseDefinie()->Font().Color()));
  EXPECT_TRUE(ContientCouleur(ecran->LabelAucuneAdresseDefinie()->grab().toImage(), PixelRouge)) << "drawn red";
  EXPECT_TRUE(Messages->Messages.empty());

  // Off (asked first, answered yes), then on again on a port something else listens on.
  ecran->ChkAutoriser()->SetChecked(false);
  Repos();
  ASSERT_EQ(Messages->Genres.size(), 1u);
  EXPECT_EQ(Messages->Genres[0], GMS_Question);
  Messages->Messages.clear();
  Messages->Titres.clear();
  Messages->Genres.clear();
  EXPECT_TRUE(ecran->LabelAucuneAdresseDefinie()->isHidden());
  const int occupant = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(occupant, 1), 0);
  socklen_t l = sizeof a;
  ::getsockname(occupant, reinterpret_cast<sockaddr*>(&a), &l);
  ecran->ChangerPort(ntohs(a.sin_port));
  Repos();
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(ntohs(a.sin_port)));
  ecran->ChkAutoriser()->SetChecked(true);
  Repos();
  ::close(occupant);
  TypeParametresAdministrationDistance reel;
  std::vector<TypeAdresseIP> blocs;
  std::string message;
  Appel(Service(), &IServiceASAdministrationDistance::GetParametresAdministration, reel, blocs, message);
  EXPECT_FALSE(reel.Activer);
  EXPECT_FALSE(ecran->ChkAutoriser()->Checked()) << "the relay's real state";
  EXPECT_FALSE(message.empty());
  ASSERT_EQ(Messages->Titres.size(), 1u);
  EXPECT_EQ(Messages->Titres[0], "Impossible d'activer l'administration à distance");
  EXPECT_EQ(Messages->Genres[0], GMS_Erreur);
  EXPECT_NE(Messages->Messages[0].find("Adresse déjà utilisée"), std::string::npos) << Messages->Messages[0];
  EXPECT_FALSE(ecran->LabelErreurActivation()->Caption().empty());
  EXPECT_EQ(ecran->LabelErreurActivation()->Caption(), Relais->GetObjet<TGestionASAdministrationADistance>()->MessageActivation());
  EXPECT_TRUE(Rouge(ecran->LabelErreurActivation()->Font().Color()));
}

// Blocks: an equal one replaces the existing one, an interval of several blocks replaces
// the edited row with its first and adds the others, a row deleted; what the relay holds
// follows each change. The hints of one address and of a wider block.
TEST_F(AdministrationDistance, BlocsAutorises)
{
  Appel(Service(), &IServiceASAdministrationDistance::SetParametresAdministration, false, "127.0.0.1", outils::PortLibre());
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("192.168.0.0/16"), TypeAdresseIP("10.0.0.1")});
  auto ecran = Ecran();
  const auto relais = [&] {
    TypeParametresAdministrationDistance p;
    std::vector<TypeAdresseIP> liste;
    std::string message;
    Appel(Service(), &IServiceASAdministrationDistance::GetParametresAdministration, p, liste, message);
    return Blocs(liste);
  };
  EXPECT_EQ(Blocs(ecran->Blocs()), (std::vector<std::string>{"10.0.0.1", "192.168.0.0/16"}));
  EXPECT_EQ(ecran->HintBloc(1), "10.0.0.1");
  EXPECT_EQ(ecran->HintBloc(2), "De 192.168.0.0 à 192.168.255.255");
  EXPECT_EQ(ecran->TexteFantome(2), "192.168.0.0/16");
  TKVSkinListe* blocs = ecran->Liste();
  ASSERT_NE(blocs, nullptr);
  EXPECT_EQ(blocs->TexteGlisser(0, blocs->FixedRows() + 1), "192.168.0.0/16") << "the text a dragged row carries";

  struct Cas
  {
    const char* Nom;
    std::int32_t Ligne;
    std::vector<TypeAdresseIP> Saisis;
    std::vector<std::string> Attendu;
  };
  const Cas cas[] = {
      {"equal block added", 0, {TypeAdresseIP("10.0.0.1")}, {"10.0.0.1", "192.168.0.0/16"}},
      {"interval over the first row", 1, {TypeAdresseIP("10.0.0.4/30"), TypeAdresseIP("10.0.0.8/31")},
       {"10.0.0.4/30", "10.0.0.8/31", "192.168.0.0/16"}},
      {"edit giving an existing block", 1, {TypeAdresseIP("10.0.0.8/31")}, {"10.0.0.8/31", "192.168.0.0/16"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    ecran->AjouterOuModifierBlocs(c.Ligne, c.Saisis);
    EXPECT_EQ(Blocs(ecran->Blocs()), c.Attendu);
    EXPECT_EQ(relais(), c.Attendu);
  }
  ecran->SupprimerBloc(2);
  Repos();
  EXPECT_EQ(relais(), (std::vector<std::string>{"10.0.0.8/31"}));
}

// Through the dialog, as the list's edit opens it on a row: preset with the row's block, an
// interval typed in place and validated; the relay keeps the interval's blocks in its
// settings file.
TEST_F(AdministrationDistance, DialogueSurUneLigne)
{
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("10.0.0.0/24")});
  auto ecran = Ecran();
  std::string preselection;
  std::unique_ptr<essai_saisies::TScenario> scenario;
  TFicheAjoutePlageIP::SetObservateurOuverture([&](TFicheAjoutePlageIP* F) {
    preselection = F->EditIPDebut()->Caption() + F->ComboMasque()->currentText().toStdString();
    QTimer::singleShot(0, F, [&, F] {
      F->RadioPlage()->SetChecked(true);
      for (auto [champ, texte] : {std::pair{F->EditPlageDebut(), "172.16.0.0"}, std::pair{F->EditPlageFin(), "172.16.0.2"}})
      {
        scenario = std::make_unique<essai_saisies::TScenario>(std::vector<essai_saisies::TScenario::TEtape>{
            essai_saisies::Taper(texte), essai_saisies::Touche(Qt::Key_Return)});
        QTest::mouseClick(champ, Qt::LeftButton);
      }
      F->BtnOk()->click();
    });
  });
  ecran->EditerBloc(ecran->Liste()->FixedRows());
  EXPECT_EQ(preselection, "10.0.0.0/24;255.255.255.0;(Adresse classe C)");
  const std::vector<std::string> attendus{"172.16.0.0/31", "172.16.0.2"};
  EXPECT_EQ(Blocs(ecran->Blocs()), attendus);
  EXPECT_EQ(BlocsDuRelais(), attendus);
  // In the relay's settings file, read by another parser.
  std::vector<std::string> stockes;
  EXPECT_TRUE(Attendre([&] {
    stockes = AdressesStockees();
    return stockes == attendus;
  })) << testing::PrintToString(stockes);
  // Cancelled on the creation line: nothing changes.
  TFicheAjoutePlageIP::SetObservateurOuverture([](TFicheAjoutePlageIP* F) {
    QTimer::singleShot(0, F, [F] { F->BtnAnnuler()->click(); });
  });
  ecran->EditerBloc(1);
  EXPECT_EQ(Blocs(ecran->Blocs()), attendus);
}

// The creation line opens the block dialog as an administrator reaches it: a click on the
// line, then Insert, Enter and F2 with no block selected; each block typed there reaches
// the relay, which then lets a console in over TCP from the address entered.
TEST_F(AdministrationDistance, LigneDeCreationParLaSourisEtLeClavier)
{
  const std::uint16_t port = outils::PortLibre();
  Appel(Service(), &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", port);
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{});
  auto ecran = Ecran();
  ecran->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ecran.get()));
  ASSERT_TRUE(ecran->Liste()->isEnabled());
  TKovalinListe& grille = ecran->Liste()->Grille();
  const char* const blocs[] = {"127.0.0.1", "10.1.0.0", "10.2.0.0", "10.3.0.0"};
  std::size_t ouvertures = 0;
  std::unique_ptr<essai_saisies::TScenario> scenario;
  TFicheAjoutePlageIP::SetObservateurOuverture([&](TFicheAjoutePlageIP* F) {
    const char* bloc = blocs[std::min<std::size_t>(ouvertures++, std::size(blocs) - 1)];
    QTimer::singleShot(0, F, [&, F, bloc] {
      scenario = std::make_unique<essai_saisies::TScenario>(
          std::vector<essai_saisies::TScenario::TEtape>{essai_saisies::Taper(bloc), essai_saisies::Touche(Qt::Key_Return)});
      QTest::mouseClick(F->EditIPDebut(), Qt::LeftButton);
      F->BtnOk()->click();
    });
  });
  const TRect ligne = grille.CellRect(0, grille.FixedRows() - 1, true);
  ASSERT_FALSE(ligne.IsEmpty());
  QTest::mouseClick(&grille, Qt::LeftButton, {}, QPoint(ligne.Left + 10, (ligne.Top + ligne.Bottom) / 2));
  ASSERT_EQ(ouvertures, 1u) << "a click on the creation line";
  EXPECT_EQ(BlocsDuRelais(), (std::vector<std::string>{"127.0.0.1"}));
  for (const Qt::Key touche : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_F2})
  {
    ecran->Liste()->ViderSelection();
    const std::size_t avant = ouvertures;
    QTest::keyClick(&grille, touche);
    EXPECT_EQ(ouvertures, avant + 1) << QKeySequence(touche).toString().toStdString();
  }
  EXPECT_EQ(BlocsDuRelais().size(), 4u);
  EXPECT_TRUE(ConnexionTcp(port, DELAI_MS)) << Distant->DerniereErreur();
}

// Enter and F2 on a selected block open the dialog on it; Insert still creates.
TEST_F(AdministrationDistance, LigneSelectionneeParLeClavier)
{
  Appel(Service(), &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", outils::PortLibre());
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("10.0.0.0/24")});
  auto ecran = Ecran();
  ecran->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ecran.get()));
  TKovalinListe& grille = ecran->Liste()->Grille();
  std::vector<std::string> preselections;
  TFicheAjoutePlageIP::SetObservateurOuverture([&](TFicheAjoutePlageIP* F) {
    preselections.push_back(F->EditIPDebut()->Caption());
    QTimer::singleShot(0, F, [F] { F->BtnAnnuler()->click(); });
  });
  for (const Qt::Key touche : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Insert})
  {
    const TRect r = grille.CellRect(0, grille.FixedRows(), true);
    QTest::mouseClick(&grille, Qt::LeftButton, Qt::ControlModifier, QPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
    if (ecran->Liste()->GetSelection().empty())
      QTest::mouseClick(&grille, Qt::LeftButton, Qt::ControlModifier, QPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
    ASSERT_EQ(ecran->Liste()->GetSelection().size(), 1u);
    QTest::keyClick(&grille, touche);
  }
  EXPECT_EQ(preselections, (std::vector<std::string>{"10.0.0.0", "10.0.0.0", ""}));
}

// Switched on from the screen with a block that leaves loopback out, a console over TCP is
// turned away; once 127.0.0.1 is allowed, it reaches the relay.
TEST_F(AdministrationDistance, SecondeConsoleParTcp)
{
  Appel(Service(), &IServiceASAdministrationDistance::SetParametresAdministration, false, "127.0.0.1", outils::PortLibre());
  Appel(Service(), &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{});
  auto ecran = Ecran();
  const std::uint16_t port = outils::PortLibre();
  ecran->ChangerPort(port);
  Repos();
  ecran->AjouterOuModifierBlocs(0, {TypeAdresseIP("10.0.0.0/8")});
  Repos();
  ecran->ChkAutoriser()->SetChecked(true);
  Repos();
  ASSERT_TRUE(ecran->ChkAutoriser()->Checked()) << (Messages->Messages.empty() ? "" : Messages->Messages.front());
  EXPECT_FALSE(ConnexionTcp(port, 2000)) << "an address outside the blocks";
  Distant = nullptr;
  ecran->AjouterOuModifierBlocs(0, {TypeAdresseIP("127.0.0.1")});
  Repos();
  EXPECT_TRUE(ConnexionTcp(port, DELAI_MS)) << Distant->DerniereErreur();
  EXPECT_FALSE(Distant->EstLocal());
  EXPECT_TRUE(Distant->Verrouille()) << "locked until its own login";

  // The defaults: the channel off, the relay's own port back.
  ecran->BtnDefaut()->click();
  Repos();
  EXPECT_FALSE(ecran->ChkAutoriser()->Checked());
  EXPECT_NE(ecran->PanelEditPort()->Caption(), std::to_string(port));
}

}  // namespace securite_relais_test

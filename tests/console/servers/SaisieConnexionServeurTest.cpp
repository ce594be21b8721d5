// A server's address entered in the frame (in-place host and port entries, the search)
// and in the address dialog (its Validate button, its results, a server chosen by the
// search), on loopback with a server's responder from tools/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/servers/FicheSaisieConnexionClient.h"
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/RepondeurAnnonceServeur.h"
#include "tests/support/Attendre.h"

namespace saisie_connexion_serveur_test
{
using essai_saisies::TScenario;
const TypeVersion cVersion{2026, 1, 2, 5};
// Sets passed as bit masks, one bit per enum value: each constant shifts 1 by the value's rank,
// and cApplications joins two of them.
constexpr std::int32_t cProduits = 1 << PKV_MIRELTO;
constexpr std::int32_t cApplications = (1 << GAI_ServeurDonnees) | (1 << GAI_Zororo);

// Picks the first row of the search dialog once it is there, then ends the dialog with
// the given button ("Sélectionner" or "Fermer"); a new UDP port typed first when given.
void ChoisirDansLaRecherche(bool ASelectionner, std::uint16_t ANouveauPortUDP = 0)
{
  // The observer is only stored here and runs when a search dialog opens, after this function has
  // returned, hence the captures by value. It must be set before the call that opens the dialog.
  TFicheRechercheServeurParUDP::SetObservateurOuverture([=](TFicheRechercheServeurParUDP* AFiche) {
    // A zero-delay timer bound to the dialog runs once the dialog's own event loop turns, and is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, AFiche, [=] {
      (void)essai::AttendreQue([=] { return !AFiche->ServeursAffiches().empty(); }, 5000, [] { QTest::qWait(5); });
      TKVSkinListe& l = *AFiche->ListeServeursUDP();
      // Rows count from 0 with the fixed ones first, so index FixedRows() is the first server. The
      // click lands 10 pixels inside the cell, at mid-height.
      const TRect r = l.CellRect(0, l.FixedRows(), false);
      QTest::mouseClick(&l.Grille(), Qt::LeftButton, {}, QPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
      if (ANouveauPortUDP)
      {
        // setText moves no focus, so the exit handler that takes the new port into account is
        // called by hand.
        AFiche->EditPortUDP()->setText(QString::number(ANouveauPortUDP));
        AFiche->EditPortUDPExit();
      }
      QTest::mouseClick(ASelectionner ? AFiche->BoutonCreer() : AFiche->BoutonFermer(), Qt::LeftButton);
      // A button that left the dialog open would block the test for ever; cancelling lets the
      // caller return and its expectations fail instead.
      if (AFiche->ModalResult() == mrNone) AFiche->SetModalResult(mrCancel);
    });
  });
}

// Gives each test a responder on loopback, search settings aimed at it and a recorder for
// messages. The dictionary entries and the search dialog's environment and observer outlive a
// test, so TearDown undoes what SetUp registered.
class SaisieConnexionServeur : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Port 0 lets the system pick a free port. The responder therefore starts before the settings
    // are built, since they need the port it really got.
    ASSERT_TRUE(FRepondeur.Demarrer("127.0.0.1", 0));
    // The search tests expect these values back: host "principal", port 4999, and the designation
    // "Lycée" without its extension.
    FRepondeur.DefinirHost(HostServeurPrincipalSimule(PKV_MIRELTO, cVersion, "principal", 4999, "Lycée.kvb"));
    TEnvironnementRechercheUDP e;
    // 3600 * 1000 = 3,600,000 ms, one hour: far longer than the five seconds a test waits for an
    // answer.
    e.IntervalleMs = 3600 * 1000;
    e.AdresseDiffusion = "127.0.0.2";  // nobody there: loopback only
    TFicheRechercheServeurParUDP::SetEnvironnement(e);
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    // Messages shown through the stack land in FMessages, where tests count and read them instead
    // of facing a real message box.
    FPile->Empiler(FMessages.get());
    // The search's settings, pointed at the responder.
    Ecrire(Chemin("consoral.xcfg"), "<ROOT VERSION=\"1.0\"/>");
    // The file written just above must exist before the persistence opens it; the settings object
    // is then built on that persistence.
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("consoral.xcfg"), nullptr, "1.0");
    FParametres = NouveauRef<TParametresRechercheUDP>(FPersistance.get(), ParametresRechercheUDPParDefaut());
    FParametres->SetPortUDPServeur(FRepondeur.Port());
    // A plain loopback address stands where a multicast group would go, so that the search reaches
    // the responder on this machine.
    FParametres->SetAdresseGroupeMulticastV4(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"));
    TSingletonDictionnaireExtensions::AjouterExtension(IParametresRechercheUDP::IID, TRef<IInterface>(FParametres.get()));
    TRef<IInterface> info;
    // Another part of the test program may have registered this interface already. The flag
    // records whether the fixture added it, so that TearDown removes only its own entry.
    FInfoAjoutee = !TSingletonDictionnaireExtensions::TryGetNonType(IInformationApplication::IID, info);
    if (FInfoAjoutee)
      TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, TRef<IInterface>(FInfo.get()));
  }
  void TearDown() override
  {
    if (FInfoAjoutee) TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IParametresRechercheUDP::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TFicheRechercheServeurParUDP::SetEnvironnement({});
    TFicheRechercheServeurParUDP::SetObservateurOuverture({});
    FRepondeur.Arreter();
    EnvironnementIsole::TearDown();
  }

  // A shown frame whose events are written down in order.
  std::unique_ptr<TFrame_ConnexionServeurAvecDecouverte> Frame()
  {
    // The window is the frame's parent but the test owns the frame: its local pointer deletes it
    // before the fixture's window goes, and Qt then detaches it from the parent.
    auto f = std::make_unique<TFrame_ConnexionServeurAvecDecouverte>(&FFenetre);
    // Each callback appends one text to the same list. Tests compare the whole list, which checks
    // the order of events and also that no other event came.
    f->SetSurSaisieAdresse([this](const std::string& A) { FEvenements.push_back("adresse " + A); });
    f->SetSurSaisiePort([this](std::uint16_t P) { FEvenements.push_back("port " + std::to_string(P)); });
    f->SetSurApresSaisiePort([this] { FEvenements.push_back("après port"); });
    f->SetSurFinSaisie([this] { FEvenements.push_back("fin"); });
    f->Initialiser("serveur", 4999, true);
    f->ActiverRechercheUDP(3, cProduits, cApplications, true, "Choix du serveur principal", "");
    FFenetre.resize(500, 150);
    f->setGeometry(0, 0, 500, 150);
    FFenetre.show();
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
    // function returning a pointer.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    return f;
  }

  QWidget FFenetre;
  std::vector<std::string> FEvenements;
  TRepondeurAnnonceServeur FRepondeur;
  TRef<TPersistanceParametresApplicatif> FPersistance;
  TRef<TParametresRechercheUDP> FParametres;
  TRef<TInformationApplication> FInfo =
      NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, cVersion, win64, FRANCE, SEN_Aucune);
  bool FInfoAjoutee = false;
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<essai_saisies::TMessagesVus> FMessages = NouveauRef<essai_saisies::TMessagesVus>();
};

TEST_F(SaisieConnexionServeur, AdresseSaisieSansEspacesSaufUneAdresseIP)
{
  struct TCas
  {
    const char* Nom;
    const char* Tape;
    std::vector<std::string> Evenements;
    const char* Affiche;
  };
  // A name loses its inner space in the event but keeps it on display. An IP address is only
  // trimmed at both ends. Spaces alone raise no address event, just "fin".
  const std::vector<TCas> cas = {
      {"nom avec une espace", "serveur principal", {"adresse serveurprincipal", "fin"}, "serveur principal"},
      {"adresse IP avec espaces", " 192.168. 1.2 ", {"adresse 192.168. 1.2", "fin"}, "192.168. 1.2"},
      {"espaces seuls", "   ", {"fin"}, ""},
  };
  auto f = Frame();
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    FEvenements.clear();
    f->Initialiser("serveur", 4999, true);
    // The host, validated; then the port entry that follows at once, abandoned.
    TScenario s({essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper(c.Tape),
                 essai_saisies::Touche(Qt::Key_Return), essai_saisies::Touche(Qt::Key_Escape)});
    // The scenario is built before the click because the entries run inside it: the keys must be
    // ready, and both entries are over when mouseClick returns.
    QTest::mouseClick(f->EditAdresseIP(), Qt::LeftButton);
    EXPECT_TRUE(s.Fini());
    EXPECT_FALSE(s.Abandonne());
    EXPECT_EQ(FEvenements, c.Evenements);
    EXPECT_EQ(f->EditAdresseIP()->Caption(), c.Affiche);
  }
}

TEST_F(SaisieConnexionServeur, PortSaisiEvenementsSelonLeChangement)
{
  struct TCas
  {
    const char* Nom;
    std::vector<TScenario::TEtape> Etapes;
    std::vector<std::string> Evenements;
    const char* Message;
  };
  // The "port" event depends on a change from the 4999 set by Initialiser: retyping 4999 gives
  // only "après port" and "fin", 5000 adds "port 5000" in front, and Escape leaves "fin" alone.
  const std::vector<TCas> cas = {
      {"le même port", {essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper("4999"),
                        essai_saisies::Touche(Qt::Key_Return)},
       {"après port", "fin"}, nullptr},
      {"un nouveau port", {essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper("5000"),
                           essai_saisies::Touche(Qt::Key_Return)},
       {"port 5000", "après port", "fin"}, nullptr},
      {"un port réservé, avec son avertissement",
       {essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper("80"),
        essai_saisies::Touche(Qt::Key_Return)},
       {"port 80", "après port", "fin"},
       "80 est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de compatibilité avec "
       "d'autres applications."},
      {"abandonné", {essai_saisies::Touche(Qt::Key_Escape)}, {"fin"}, nullptr},
  };
  auto f = Frame();
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    FEvenements.clear();
    FMessages->Vus.clear();
    // Puts host and port back for each case; otherwise the port typed in one case would be the
    // starting point of the next.
    f->Initialiser("serveur", 4999, true);
    TScenario s(c.Etapes);
    QTest::mouseClick(f->EditPortTCP(), Qt::LeftButton);
    EXPECT_TRUE(s.Fini());
    EXPECT_EQ(FEvenements, c.Evenements);
    // ASSERT stops here when the count is wrong, so the next line never reads Vus[0] from an empty
    // list.
    ASSERT_EQ(FMessages->Vus.size(), c.Message ? 1u : 0u);
    if (c.Message) { EXPECT_EQ(FMessages->Vus[0].Texte, c.Message); }
  }
  // Inactive: a click opens nothing.
  f->Initialiser("serveur", 4999, false);
  FEvenements.clear();
  QTest::mouseClick(f->EditPortTCP(), Qt::LeftButton);
  EXPECT_TRUE(FEvenements.empty());
}

TEST_F(SaisieConnexionServeur, RechercheDuCadreDonneHoteEtPortMemeInchange)
{
  auto f = Frame();
  EXPECT_TRUE(f->BtnRechercheUDP()->isVisible());
  // The server's port equals the one shown: still handed over.
  ChoisirDansLaRecherche(true);
  f->BtnRechercheUDPClick();
  // The address comes before the port, and "port 4999" is raised although the frame already shows
  // 4999, unlike a port typed by hand.
  EXPECT_EQ(FEvenements, (std::vector<std::string>{"adresse principal", "port 4999", "fin"}));
  // The frame leaves its fields to its owner.
  EXPECT_EQ(f->EditAdresseIP()->Caption(), "serveur");

  // A port changed in the search then cancelled is kept in the settings.
  TRepondeurAnnonceServeur autre;
  // A second live responder provides a port that differs from the first one's, as both are open at
  // once, and that still answers a search.
  ASSERT_TRUE(autre.Demarrer("127.0.0.1", 0));
  FEvenements.clear();
  ChoisirDansLaRecherche(false, autre.Port());
  f->BtnRechercheUDPClick();
  EXPECT_EQ(FEvenements, (std::vector<std::string>{"fin"}));
  // Closing without a choice hands over no address or port, yet the new UDP port has reached the
  // settings object.
  EXPECT_EQ(FParametres->GetParametres().PortUDPServeur, autre.Port());
}

TEST_F(SaisieConnexionServeur, DialogueBoutonValiderSelonLesChamps)
{
  struct TCas
  {
    const char* Nom;
    const char *Hote, *Port, *Designation;
    bool Valider;
  };
  // Spaces alone count as empty for the host and port but not for the designation. Port 80 leaves
  // the button enabled, 9090 is on the forbidden list given to Initialiser, and 70000 exceeds the
  // 65535 limit.
  const std::vector<TCas> cas = {
      {"tout rempli", "serveur", "4999", "Lycée", true},
      {"désignation d'espaces seules", "serveur", "4999", "   ", true},
      {"hôte d'espaces seules", "   ", "4999", "Lycée", false},
      {"port d'espaces seules", "serveur", "   ", "Lycée", false},
      {"désignation vide", "serveur", "4999", "", false},
      {"port réservé", "serveur", "80", "Lycée", true},
      {"port interdit", "serveur", "9090", "Lycée", false},
      {"port invalide", "serveur", "70000", "Lycée", false},
  };
  TFicheSaisieConnexionClient d;
  d.Initialiser(FInfo.get(), {}, {}, false, 0, 0, 0, {9090}, "serveur", 4999, "Lycée");
  // The dialog is never shown, so isVisible would be false in any case; isVisibleTo tells whether
  // the panel would appear with it.
  EXPECT_FALSE(d.PanelRechercheUDP()->isVisibleTo(&d));
  EXPECT_EQ(d.Caption(), "Modifier le serveur");
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    d.EditNomDHote()->setText(QString::fromUtf8(c.Hote));
    d.EditPort()->setText(QString::fromUtf8(c.Port));
    d.EditDescription()->setText(QString::fromUtf8(c.Designation));
    EXPECT_EQ(d.BtnValider()->isEnabled(), c.Valider);
  }
  // Leaving the port: the reserved port's warning, accepted; a forbidden port refused.
  d.EditPort()->setText("80");
  // The argument is the control receiving the focus: null runs the port check, while the Cancel
  // button skips it.
  d.EditPortExit(nullptr);
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  d.EditPort()->setText("9090");
  d.EditPortExit(d.BtnAnnuler());
  EXPECT_EQ(FMessages->Vus.size(), 1u);  // towards Cancel: no check
  d.EditPortExit(nullptr);
  ASSERT_EQ(FMessages->Vus.size(), 2u);
  EXPECT_EQ(FMessages->Vus[1].Texte, "Le port 9090 n'est pas autorisé dans ce contexte");

  // Typed values come back trimmed; no server chosen: no product.
  d.EditNomDHote()->setText(" autre-serveur ");
  d.EditPort()->setText(" 5000 ");
  d.EditDescription()->setText("Collège");
  std::string hote, description;
  std::uint16_t port = 0;
  // Starts on a real product so that the PKV_NONASSIGNE expected below can only come from
  // Resultats.
  TypeProduitKovalin genre = PKV_ORB;
  d.Resultats(hote, port, description, genre);
  EXPECT_EQ(hote, "autre-serveur");
  EXPECT_EQ(port, 5000);
  EXPECT_EQ(description, "Collège");
  EXPECT_EQ(genre, PKV_NONASSIGNE);
}

TEST_F(SaisieConnexionServeur, DialogueRempliParLaRechercheGardeLaDesignation)
{
  // Two dialogs nest here: this prepares the inner search, and the observer below drives the outer
  // address dialog that opens it.
  ChoisirDansLaRecherche(true);
  TypeParametresRechercheUDP parametres = FParametres->GetParametres();
  std::string hote = "ancien", description = "Mon lycée";
  std::uint16_t port = 4000;
  TypeProduitKovalin genre = PKV_NONASSIGNE;
  bool vu = false;
  // Capturing locals by reference works because Modifier returns only after the dialog has closed.
  // AFiche is copied into the timer's lambda, as the parameter is gone when that runs.
  TFicheSaisieConnexionClient::SetObservateurOuverture([&](TFicheSaisieConnexionClient* AFiche) {
    QTimer::singleShot(0, AFiche, [&, AFiche] {
      vu = AFiche->PanelRechercheUDP()->isVisible();
      AFiche->RechercherServeurUDP();
      // The search closes the dialog with OK at once.
      if (AFiche->ModalResult() == mrNone) AFiche->SetModalResult(mrCancel);
      EXPECT_EQ(AFiche->EditDescription()->text(), "Lycée");
    });
  });
  ASSERT_TRUE(TFicheSaisieConnexionClient::Modifier(FInfo.get(), ParametresRechercheUDPParDefaut(), parametres, true, 3,
                                                    cProduits, cApplications, {}, hote, port, description, genre));
  // TearDown resets only the search dialog's observer, so this one, which refers to locals of the
  // test, is removed here.
  TFicheSaisieConnexionClient::SetObservateurOuverture({});
  EXPECT_TRUE(vu);
  EXPECT_EQ(hote, "principal");
  EXPECT_EQ(port, 4999);
  // The dialog's field showed the found server's "Lycée", but the designation the caller passed in
  // comes back unchanged, while host, port and product are replaced.
  EXPECT_EQ(description, "Mon lycée");
  EXPECT_EQ(genre, PKV_MIRELTO);
}
}  // namespace saisie_connexion_serveur_test

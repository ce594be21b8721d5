// The remote servers list: its entity and banner, and its screen driven through keys on a
// real selection list over a real persisted list and its settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/servers/ActionsAssistanceAdminServeur.h"
#include "console/servers/EntiteAdministrableListeServeursADistance.h"
#include "console/servers/FrameASListeServeursADistance.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace liste_serveurs_a_distance_test
{
using essai_saisies::Faire;
using essai_saisies::Taper;
using essai_saisies::Touche;
using essai_saisies::TScenario;

// Records the lock's calls.
class TVerrouEssai : public TObjetInterfacable, public virtual IVerrouillageAdministrationAuthentification
{
  KV_CLASSE(TVerrouEssai, TObjetInterfacable)
  KV_INTERFACES(IVerrouillageAdministrationAuthentification)
  TVerrouEssai() : TObjetInterfacable(true) {}
  bool EstVerrouille() override { return Verrou; }
  void SetVerrouille(bool AVerrou) override
  {
    // Only this setter is logged. VerrouillerTout and AppliquerEtat change Verrou without a trace,
    // so an exact comparison of Appels speaks for SetVerrouille alone, with its argument and the
    // order of the calls.
    Appels.push_back(AVerrou ? "SetVerrouille 1" : "SetVerrouille 0");
    Verrou = AVerrou;
  }
  void VerrouillerTout() override { Verrou = true; }
  void AppliquerEtat(bool AVerrou) override { Verrou = AVerrou; }
  std::int32_t GetDelaiVerrouillage() override { return 0; }
  void SetDelaiVerrouillage(std::int32_t) override {}
  void ActiverControleActivite(bool) override {}
  TDateTime GetEcheanceVerrouillage() override { return {}; }
  void InitialiserBouton(TKVFlatBoutonImage*) override {}
  void ActualiserBouton(TKVFlatBoutonImage*) override {}
  TNotificationsChangementVerrouillageIU& GetNotificationsChangement() override { return FNotifications; }
  // Starts locked on purpose of the checks: the entity must still answer that it is not locked,
  // which shows that its answer is not simply this flag.
  bool Verrou = true;
  std::vector<std::string> Appels;

private:
  // Handed out by reference from GetNotificationsChangement, so it has to be a member that lives
  // as long as the lock itself.
  TNotificationsChangementVerrouillageIU FNotifications;
};
KV_CLASSE_IMPL(TVerrouEssai)

// The messages shown ("title | text"), answered from Reponse.
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesEssai() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string& T, std::uint8_t, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    // The title comes before the text. A message shown without a title is therefore noted with a
    // leading " | ", which is how the expected texts of the tests below begin.
    Vus.push_back(T + " | " + M);
    return Reponse;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t,
                                        bool, std::uint8_t, std::uint8_t) override
  {
    // Gives the same answer as AfficherMessage but notes nothing: Vus covers the untimed messages
    // only.
    return Reponse;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Vus;
  // The answer given unless a test changes it. In the deletion test 6 lets the deletion go on and
  // 7 stops it, so tests that leave it alone accept each question.
  std::int32_t Reponse = 6;
};
KV_CLASSE_IMPL(TMessagesEssai)

class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneDemandeActionSurEntiteAdministrable
{
  KV_CLASSE(TAbonneEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneDemandeActionSurEntiteAdministrable)
  TAbonneEssai() : TObjetInterfacable(true) {}
  // Keeps the identifiers in the order asked. The test compares them with the string Ajouter
  // returned, so a name or a row number sent by mistake would not match.
  void BasculerVers(const std::string& A) override { Bascules.push_back(A); }
  void Actualiser(const std::string&) override {}
  std::vector<std::string> Bascules;
};
KV_CLASSE_IMPL(TAbonneEssai)

const std::vector<std::uint16_t> PORTS_INTERDITS = {49300, 49400, 49500, 49600};

// Builds the real persisted list, its settings file and the real entity over them; only the lock
// and the message manager are doubles. A screen test seeds rows with Ajouter, then calls Ouvrir,
// and only then uses L(), G() and the helpers that click or type, because these go through FFrame.
// The results are read at three places: the grid's cells through Colonne, the list through FListe,
// and the file through Lire(Fichier()).
class ListeServeursADistance : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FInformation = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{3, 1, 0, 5},
                                                       win64, FRANCE, 0);
    // The information object and, further down, the message stack are published under their IID
    // instead of being passed to the constructors. TearDown has to withdraw both under the same
    // identifiers, or they would stay registered for the next test.
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, TRef<IInterface>(FInformation.get()));
    // One instance serves both the list and the entity, so a single call of Traiter() runs what
    // either of them has deferred.
    FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
    // The forbidden ports are given to the list, not to the frame. The creation test relies on
    // them to have 49300 and 49600 refused.
    FListe = NouveauRef<TListeServeursAdministresADistance>(FPersistance.get(), FTraitements.get(), PORTS_INTERDITS);
    FVerrou = NouveauRef<TVerrouEssai>();
    FEntite = NouveauRef<TEntiteAdministrableListeServeursADistance>(
        FVerrou.get(), FTraitements.get(), "Gestion des serveurs distants", "", "IconeAjouterServeur", "IconeZororo64",
        FListe.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
    FMessages = NouveauRef<TMessagesEssai>();
    // The stack is what gets registered, with FMessages as its manager, so a message shown through
    // the registered stack ends in FMessages->Vus and takes its answer from there.
    FPile = NouveauRef<TPileGestionMessageSimple>(FMessages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
  }
  void TearDown() override
  {
    // The frame is a child widget of FFenetre. Deleted first, it leaves its parent's list of
    // children; in the other order the window would destroy it and this delete would hit it a
    // second time. In tests that never call Ouvrir the pointer is null and the delete does
    // nothing.
    delete FFrame;
    FFenetre.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    // Released in the reverse of their creation, since the entity was built on the list and on the
    // deferred treatments, and the list on the treatments. The isolated environment is taken down
    // last, after these users of its file are dropped.
    FEntite = nullptr;
    FListe = nullptr;
    FTraitements = nullptr;
    EnvironnementIsole::TearDown();
  }
  std::string Fichier() const { return Chemin("consoral.xcfg"); }
  std::string Ajouter(const std::string& ANom, const std::string& AHote, std::uint16_t APort)
  {
    // Writes to the list directly, without the checks of the creation line, so it can store what
    // the screen would refuse, such as the empty name used in SuppressionSansNom. The returned
    // identifier is the key for GetServeur and for the switch request.
    TypeServeurAdministreADistance s;
    s.Nom = ANom;
    s.AdresseServeur = AHote;
    s.PortServeur = APort;
    return FListe->AjouterServeur(s);
  }
  void Ouvrir()
  {
    FFenetre = std::make_unique<QWidget>();
    FFenetre->resize(800, 400);
    // The frame gets the same entity and the same default port constant as the fixture's entity,
    // so both propose the same port.
    FFrame = new TFrameASListeServeursADistance(FFenetre.get(), FEntite.get(), PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT, "", "");
    FFrame->setGeometry(0, 0, 800, 400);
    FFenetre->show();
    FFenetre->activateWindow();
    // Clicks are aimed at coordinates taken from the grid, so the window must be on screen and its
    // pending events handled before a test goes on. The assertion leaves this helper only, which
    // is possible because it returns void.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FFenetre.get()));
    QApplication::processEvents();
  }
  // Dereferences FFrame, which is null until Ouvrir has run. The grid accessor below depends on it
  // in the same way.
  TListeSelec& L() { return *FFrame->ListeSelec(); }
  TKovalinListe& G() { return L().ListeChoix()->Grille(); }
  std::vector<std::string> Colonne(std::int32_t ACol)
  {
    std::vector<std::string> r;
    // Asks the frame's content for the text instead of reading pixels or editors. Rows are
    // numbered from 0 in display order, and the creation line is not counted by NbLignes.
    for (std::int32_t i = 0; i < L().NbLignes(); ++i) r.push_back(FFrame->Contenu()->GetTexteCellule(&L(), ACol, i));
    return r;
  }
  // A click on the creation line starts the creation: the scenario types into its inputs.
  void Creer(std::vector<TScenario::TEtape> AEtapes)
  {
    Saisir(std::move(AEtapes), [this] { Clic(-1); });
  }
  // A click on a row's cell of content column ACol (line -1: the creation line).
  void Clic(std::int32_t ALigne, std::int32_t ACol = 1)
  {
    // Two conversions are needed because the grid has its own numbering: the content column
    // becomes a list column and the row becomes a grid rank. The click lands in the middle of the
    // cell; one running from 100 to 200 is hit at 150.
    const TRect r = G().CellRect(L().ColonneContenuVersListe(ACol), L().GetRangDansListe(ALigne));
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
  }
  // A double click on a row's cell opens its in-place input.
  void DoubleClic(std::int32_t ALigne, std::int32_t ACol)
  {
    const TRect r = G().CellRect(L().ColonneContenuVersListe(ACol), L().GetRangDansListe(ALigne));
    const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // A plain click comes first, as with a real mouse, then the double click on the same point.
    // The explicit release makes the gesture end with the button up before the events are
    // processed.
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
  }
  void Modifier(std::int32_t ALigne, std::int32_t ACol, std::vector<TScenario::TEtape> AEtapes)
  {
    // The row and the column are captured by value and used only when Saisir fires the trigger,
    // once the scenario is in place.
    Saisir(std::move(AEtapes), [=, this] { DoubleClic(ALigne, ACol); });
  }
  // Return on the current cell (or ADeclencheur) while the scenario types into the inputs
  // it opens.
  void Saisir(std::vector<TScenario::TEtape> AEtapes, std::function<void()> ADeclencheur = nullptr)
  {
    // The scenario has to exist before the trigger runs, because the trigger opens the input that
    // the first step types into. The steps are moved in, so a caller's vector is not reusable
    // afterwards.
    TScenario scenario(std::move(AEtapes));
    if (ADeclencheur)
      ADeclencheur();
    else
      QTest::keyClick(&G(), Qt::Key_Return);
    (void)essai::AttendreQue([&] { return scenario.Fini(); }, 1000, [] { QTest::qWait(5); });
    QApplication::processEvents();
    // The result of the wait is deliberately dropped: the verdict is whether the scenario gave up.
    // Being an EXPECT, it lets the caller's own checks run too and show what state was reached.
    EXPECT_FALSE(scenario.Abandonne());
  }
  void Traiter()
  {
    // Stops as soon as nothing is waiting. The limit of 20 passes keeps a treatment that queues
    // itself again from hanging the test.
    for (int i = 0; i < 20 && FTraitements->AuMoinsUnTraitement(); ++i) FTraitements->Traiter(true);
  }
  // The settings file is well-formed XML.
  void VerifierFichier()
  {
    // Needs xmllint on the path: the shell answers with a non-zero code when the command is not
    // found, just as for malformed XML. Its own messages are discarded, and the file's content is
    // printed on failure instead.
    const std::string commande = "xmllint --noout '" + Fichier() + "' 2>/dev/null";
    EXPECT_EQ(std::system(commande.c_str()), 0) << Lire(Fichier());
  }

  TRef<TInformationApplication> FInformation;
  TRef<TGestionTraitementDiffere> FTraitements;
  TRef<TPersistanceParametresApplicatif> FPersistance;
  TRef<TListeServeursAdministresADistance> FListe;
  TRef<TVerrouEssai> FVerrou;
  TRef<TEntiteAdministrableListeServeursADistance> FEntite;
  TRef<TMessagesEssai> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  std::unique_ptr<QWidget> FFenetre;
  // A plain pointer, released by hand in TearDown so that the frame goes before its parent window.
  TFrameASListeServeursADistance* FFrame = nullptr;
};

// The entity answers as connected and accessible, is not lockable, opens without a login,
// and titles itself after the application; its single tab is the list.
TEST_F(ListeServeursADistance, Entite)
{
  TEntiteAdministrableListeServeursADistance& e = *FEntite;
  EXPECT_EQ(e.Nom(), "Gestion des serveurs distants");
  EXPECT_TRUE(e.Descriptif().empty());
  EXPECT_TRUE(e.Identifiant().empty());
  EXPECT_TRUE(e.EstLocal());
  EXPECT_TRUE(e.EstConnecte());
  EXPECT_TRUE(e.EstAccessible());
  EXPECT_FALSE(e.EstVerrouillable());
  EXPECT_EQ(e.GenreEntite(), GEA_ListeServeursDistants);
  EXPECT_EQ(e.GetTitre(), FInformation->LibelleVersion(4, 2) + " - Administration à distance");
  EXPECT_TRUE(e.GetMessageInaccessibilite().empty());
  // The lock double is locked at this point, so the entity is answering from a state of its own.
  // Verrouiller(true) then changes that state without going through SetVerrouille, as the empty
  // log confirms.
  EXPECT_FALSE(e.Verrouille());
  e.Verrouiller(true);
  EXPECT_TRUE(e.Verrouille());
  EXPECT_TRUE(FVerrou->Appels.empty());
  // No login asked: the console's lock is simply opened.
  int reponses = 0;
  // The counter is needed because the expectation inside the callback would pass unnoticed if the
  // callback never ran. Checked right after the call, it also shows that the answer comes once and
  // before Deverrouiller returns.
  e.Deverrouiller([&](bool ADeverrouille) {
    ++reponses;
    EXPECT_TRUE(ADeverrouille);
  });
  EXPECT_EQ(reponses, 1);
  EXPECT_EQ(FVerrou->Appels, (std::vector<std::string>{"SetVerrouille 0"}));
  ASSERT_NE(e.CollectionAffichage(), nullptr);
  // Fatal, since the next line takes item 0 of the collection.
  ASSERT_EQ(e.CollectionAffichage()->Nombre(), 1);
  TObjetAffichage* onglet = e.CollectionAffichage()->Items(0);
  EXPECT_EQ(onglet->Identifiant(), ONGLET_LISTE_SERVEURS_A_DISTANCE);
  EXPECT_EQ(onglet->Caption(), "Liste des serveurs");
}

// The banner: the default caption in bold 18 points, no menu, the list's support provider under
// the picture the main window names.
TEST_F(ListeServeursADistance, Bandeau)
{
  int apropos = 0;
  auto instanciateur = NouveauRef<TInstanciateurFrameBandeauListeServeursADistance>([&] { ++apropos; }, std::string());
  // Starts with two entries so that the emptiness checked below proves the call empties the
  // vector; starting from an empty one would prove nothing.
  std::vector<TypeInfosMenus> menus(2);
  TRef<IFournisseurActionsAssistance> assistance;
  QWidget fenetre;
  TKVSkinFrame* cadre = instanciateur->InstancierBandeau(&fenetre, nullptr, FEntite.get(), 0, clWhite, "Logo", nullptr,
                                                         menus, assistance);
  // The factory returns the general frame type. The cast checks which banner was really built and
  // gives access to its label and its entity.
  auto* bandeau = dynamic_cast<TFrameBandeauListeServeursADistance*>(cadre);
  ASSERT_NE(bandeau, nullptr);
  EXPECT_EQ(bandeau->Entite(), FEntite.get());
  EXPECT_TRUE(menus.empty());
  ASSERT_NE(assistance, nullptr);
  EXPECT_NE(dynamic_cast<TFournisseurActionsAssistanceListeServeursADistance*>(assistance.get()), nullptr);
  // "Logo" was an argument of InstancierBandeau, so this follows the picture name through the
  // factory into the support provider.
  EXPECT_EQ(assistance->GetNomImageEntete(), "Logo");
  TKVLabel* l = bandeau->LabelGestionDesPlannings();
  EXPECT_EQ(l->text().toStdString(), "Gestion des serveurs administrés à distance");
  EXPECT_TRUE(l->font().bold());
  EXPECT_EQ(l->font().pointSize(), 18);
  // A caption given replaces the default one.
  TFrameBandeauListeServeursADistance autre(&fenetre, 0, clWhite, "Mes serveurs");
  EXPECT_EQ(autre.LabelGestionDesPlannings()->text().toStdString(), "Mes serveurs");
  // Must happen while fenetre still exists, because the frame was created as its child. The second
  // banner is a local declared after fenetre, so it too is destroyed before its parent.
  delete cadre;
}

// Rows in name order whatever the case, the column titles, the title and the captions.
TEST_F(ListeServeursADistance, OrdreDesNomsEtTitres)
{
  // Added out of order and with one capital. A plain byte comparison would put "Beta" first, since
  // B is 66 and a is 97; the expected order alpha, Beta, gamma needs one that ignores case.
  Ajouter("gamma", "g.example", 9000);
  Ajouter("alpha", "a.example", 9001);
  Ajouter("Beta", "b.example", 9002);
  Ouvrir();
  EXPECT_EQ(Colonne(1), (std::vector<std::string>{"alpha", "Beta", "gamma"}));
  EXPECT_EQ(Colonne(2), (std::vector<std::string>{"a.example", "b.example", "g.example"}));
  // The ports were given in the order of insertion, 9000, 9001, 9002. Reading 9001, 9002, 9000
  // shows that whole rows were sorted and not the names alone.
  EXPECT_EQ(Colonne(3), (std::vector<std::string>{"9001", "9002", "9000"}));
  std::vector<std::string> titres;
  // These are the content column numbers that Clic, DoubleClic and Colonne take: 1 for the name, 2
  // for the address, 3 for the port, 4 for the description. Columns 0 and 5 have no title.
  for (std::int32_t c = 0; c <= 5; ++c) titres.push_back(FFrame->Contenu()->GetTitreColonne(c));
  EXPECT_EQ(titres, (std::vector<std::string>{"", "Nom", "Nom domaine", "Port", "Description", ""}));
  EXPECT_EQ(FFrame->PanelTitreListe()->Caption(), "Liste des serveurs administrés à distance");
  EXPECT_EQ(L().LibelleCreationCourt(), "Administrer un nouveau serveur");
  // Compared as a whole mask, so an option switched on or off by accident fails here.
  EXPECT_EQ(L().Options(), 0x0444u);
  EXPECT_EQ(FFrame->BtnAdministrer()->Caption(), "Administrer");
}

// The creation line: trimmed name, address, the port proposed at 8093; the new server is
// in the list, the file and the grid; its description is not asked.
TEST_F(ListeServeursADistance, CreationParLesTouches)
{
  Ouvrir();
  std::string portPropose;
  // Each Return confirms one input and opens the next: name, address, then port. The Faire step
  // only reads the port input, so the final Return confirms the proposed value unchanged. If the
  // input were not a QLineEdit, portPropose would stay empty and the check below would fail.
  Creer({Taper("  relais nord  "), Touche(Qt::Key_Return), Taper("nord.example"), Touche(Qt::Key_Return),
          Faire([&](QWidget& AChamp) {
            if (auto* e = qobject_cast<QLineEdit*>(&AChamp)) portPropose = e->text().toStdString();
          }),
          Touche(Qt::Key_Return)});
  EXPECT_EQ(portPropose, "8093");
  const std::vector<TypeServeurAdministreADistance> s = FListe->GetServeurs();
  ASSERT_EQ(s.size(), 1u);
  // The spaces typed around the name are gone while the one inside it stays.
  EXPECT_EQ(s[0].Nom, "relais nord");
  EXPECT_EQ(s[0].AdresseServeur, "nord.example");
  EXPECT_EQ(s[0].PortServeur, 8093);
  EXPECT_TRUE(s[0].Description.empty());
  EXPECT_EQ(Colonne(1), (std::vector<std::string>{"relais nord"}));
  EXPECT_TRUE(FMessages->Vus.empty());
  // Read without a call of Traiter() first: the creation must have reached the file by now.
  EXPECT_NE(Lire(Fichier()).find("nord.example"), std::string::npos);
  VerifierFichier();
}

// What the port input refuses shows the check's message and adds nothing; an empty name
// abandons without a word.
TEST_F(ListeServeursADistance, RefusALaCreation)
{
  struct TCas
  {
    const char* Nom;
    const char* Port;
    std::string Message;  // empty: none
  };
  // The two forbidden ports are the first and the last of PORTS_INTERDITS, so both ends of the
  // list are tried. 0 and 70000 lie on either side of the valid range 1 to 65535.
  const std::vector<TCas> cas = {
      {"interdit", "49300", " | Le port 49300 n'est pas autorisé dans ce contexte"},
      {"interdit 2", "49600", " | Le port 49600 n'est pas autorisé dans ce contexte"},
      {"zero", "0", " | 0 n'est pas un numéro de port valide."},
      {"trop grand", "70000", " | 70000 n'est pas un numéro de port valide."},
      {"service inconnu", "pasunservice", ""},
  };
  Ouvrir();
  for (const TCas& c : cas)
  {
    // Emptied for each case so that front() below is this case's message and not one left by the
    // case before.
    FMessages->Vus.clear();
    // The port input opens with a proposal in it. The Faire step clears it so that only the text
    // of the case is submitted.
    Creer({Taper(c.Nom), Touche(Qt::Key_Return), Taper("h.example"), Touche(Qt::Key_Return),
            Faire([](QWidget& AChamp) {
              if (auto* e = qobject_cast<QLineEdit*>(&AChamp)) e->clear();
            }),
            Taper(c.Port), Touche(Qt::Key_Return)});
    EXPECT_TRUE(FListe->GetServeurs().empty()) << c.Nom;
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(FMessages->Vus.empty()) << c.Nom;
    // A case without a Message is still expected to show one; its wording is not fixed here, only
    // that it quotes the service name typed.
    if (!c.Message.empty())
      EXPECT_EQ(FMessages->Vus.front(), c.Message) << c.Nom;
    else
      EXPECT_NE(FMessages->Vus.front().find("pasunservice"), std::string::npos) << FMessages->Vus.front();
  }
  // An empty name: nothing asked further, nothing added, nothing shown.
  FMessages->Vus.clear();
  // One Return only: three spaces trim to nothing, the creation stops at the name, and an address
  // input never opens for further steps.
  Creer({Taper("   "), Touche(Qt::Key_Return)});
  EXPECT_TRUE(FListe->GetServeurs().empty());
  EXPECT_TRUE(FMessages->Vus.empty());
  // The creation line is still displayed but does not count as a row.
  EXPECT_EQ(L().NbLignes(), 0);
}

// A service name is a port; a reserved one is taken without a warning.
TEST_F(ListeServeursADistance, PortParNomDeService)
{
  Ouvrir();
  // The proposed port is cleared first, then the name is typed with spaces around it, which must
  // not prevent its lookup. "http" is the standard service name for port 80.
  Creer({Taper("web"), Touche(Qt::Key_Return), Taper("w.example"), Touche(Qt::Key_Return),
          Faire([](QWidget& AChamp) {
            if (auto* e = qobject_cast<QLineEdit*>(&AChamp)) e->clear();
          }),
          Taper(" http "), Touche(Qt::Key_Return)});
  ASSERT_EQ(FListe->GetServeurs().size(), 1u);
  EXPECT_EQ(FListe->GetServeurs()[0].PortServeur, 80);
  EXPECT_TRUE(FMessages->Vus.empty());
}

// Renaming keeps the row's identifier and re-sorts; an address change shows at once;
// the description is edited after the creation.
TEST_F(ListeServeursADistance, ModificationEnPlace)
{
  // Kept in order to look the server up after its name has changed: GetServeur(a) must still find
  // it under "zeta".
  const std::string a = Ajouter("alpha", "a.example", 9001);
  Ajouter("beta", "b.example", 9002);
  Ouvrir();
  Modifier(0, 1, {Faire([](QWidget& AChamp) {
            if (auto* e = qobject_cast<QLineEdit*>(&AChamp)) e->clear();
          }),
          Taper("zeta"), Touche(Qt::Key_Return)});
  // The renamed row has moved from 0 to 1, behind "beta". The two edits that follow therefore
  // address row 1 to reach the same server.
  EXPECT_EQ(Colonne(1), (std::vector<std::string>{"beta", "zeta"}));
  EXPECT_EQ(FListe->GetServeur(a).Nom, "zeta");
  EXPECT_NE(Lire(Fichier()).find("zeta"), std::string::npos);
  VerifierFichier();
  // Description: accepted even though the creation line never asks it.
  Modifier(1, 4, {Taper("salle 12"), Touche(Qt::Key_Return)});
  EXPECT_EQ(FListe->GetServeur(a).Description, "salle 12");
  // The empty first entry is "beta": the description went to the edited row and not to its
  // neighbour.
  EXPECT_EQ(Colonne(4), (std::vector<std::string>{"", "salle 12"}));
  VerifierFichier();
  // Address: the row shows the new one at once; the list makes it a new server later.
  Modifier(1, 2, {Faire([](QWidget& AChamp) {
            if (auto* e = qobject_cast<QLineEdit*>(&AChamp)) e->clear();
          }),
          Taper("z.example"), Touche(Qt::Key_Return)});
  // Checked before Traiter() on purpose, since the grid has to show the new address before the
  // deferred work has run.
  EXPECT_EQ(Colonne(2), (std::vector<std::string>{"b.example", "z.example"}));
  Traiter();
  std::vector<std::string> adresses;
  for (const auto& s : FListe->GetServeurs()) adresses.push_back(s.AdresseServeur);
  // Addresses are compared instead of looking up the identifier a, because the server is replaced
  // by a new one. The exact list also shows that a.example is gone and not kept beside z.example.
  EXPECT_EQ(adresses, (std::vector<std::string>{"b.example", "z.example"}));
  VerifierFichier();
}

// Deletion through the grid's request (Delete) asks first; no keeps everything.
TEST_F(ListeServeursADistance, Suppression)
{
  Ajouter("alpha", "a.example", 9001);
  const std::string b = Ajouter("beta", "b.example", 9002);
  Ouvrir();
  // Taken after the screen is open, so whatever opening may write is already part of the reference
  // for the unchanged file.
  const std::string avant = Lire(Fichier());
  Clic(1);
  // The refusal comes first: the question must be asked, yet the list keeps its two servers and
  // the file stays identical byte for byte.
  FMessages->Reponse = 7;
  QTest::keyClick(&G(), Qt::Key_Delete);
  EXPECT_EQ(FMessages->Vus,
            (std::vector<std::string>{" | Confirmez-vous la suppression de l'administration à distance de ce serveur ?"}));
  EXPECT_EQ(FListe->GetServeurs().size(), 2u);
  EXPECT_EQ(Lire(Fichier()), avant);
  FMessages->Vus.clear();
  FMessages->Reponse = 6;
  // Selects "beta" again so that the second request starts from the same selection as the first,
  // with only the answer changed.
  Clic(1);
  QTest::keyClick(&G(), Qt::Key_Delete);
  EXPECT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_EQ(Colonne(1), (std::vector<std::string>{"alpha"}));
  ASSERT_EQ(FListe->GetServeurs().size(), 1u);
  // The address must have left the file as soon as the key is handled; no deferred treatment is
  // run in between.
  EXPECT_EQ(Lire(Fichier()).find("b.example"), std::string::npos);
  VerifierFichier();
  (void)b;
}

// A nameless server (possible from the file only) is refused by the grid's request, but
// the context menu deletes it after the question.
TEST_F(ListeServeursADistance, SuppressionSansNom)
{
  Ajouter("", "anonyme.example", 9001);
  Ouvrir();
  Clic(0);
  QTest::keyClick(&G(), Qt::Key_Delete);
  EXPECT_TRUE(FMessages->Vus.empty());
  std::string texte;
  // Asks the content directly, which ties the ignored key to a refusal by SuppressionPossible and
  // not to a lost key or a missing selection.
  EXPECT_FALSE(FFrame->Contenu()->SuppressionPossible(&L(), L().GetLignesSelectionnees(), texte));
  EXPECT_EQ(FListe->GetServeurs().size(), 1u);
  FMessages->Vus.clear();
  TKVPopupMenu menu;
  FFrame->InitialiserPopupMenuListeServeurs(&menu, &L(), L().GetLignesSelectionnees());
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_EQ(menu.Items(0)->Caption(), "Administrer");
  EXPECT_EQ(menu.Items(1)->Caption(), "Supprimer l'administration à distance");
  // Calls the entry's handler with the entry itself as sender, so the menu need not be displayed.
  // The default answer of 6 then confirms the question.
  menu.Items(1)->OnClick()(menu.Items(1));
  EXPECT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_TRUE(FListe->GetServeurs().empty());
  EXPECT_EQ(L().NbLignes(), 0);
  // No row: an empty menu.
  FFrame->InitialiserPopupMenuListeServeurs(&menu, &L(), {});
  // The same menu held two entries before this call, so zero shows that it is emptied even when
  // there is nothing to put in it.
  EXPECT_EQ(menu.Count(), 0);
  VerifierFichier();
}

// "Administrer" is enabled with exactly one row selected and asks the entity's subscribers
// to switch to that server.
TEST_F(ListeServeursADistance, Administrer)
{
  Ajouter("alpha", "a.example", 9001);
  const std::string b = Ajouter("beta", "b.example", 9002);
  auto abonne = NouveauRef<TAbonneEssai>();
  FEntite->AbonnesDemandeAction().Abonner(abonne.get());
  Ouvrir();
  L().SelectionnerLignes({});
  // Called by hand so that the button's state is refreshed here whether or not a selection made
  // from code sends its own notification.
  FFrame->SurChangementSelection(&L());
  EXPECT_FALSE(FFrame->BtnAdministrer()->isEnabled());
  // Goes past the disabled button to its handler, which must itself do nothing when no row is
  // selected.
  FFrame->BtnAdministrerClick();
  EXPECT_TRUE(abonne->Bascules.empty());
  Clic(1);
  EXPECT_TRUE(FFrame->BtnAdministrer()->isEnabled());
  // A real click this time. Qt ignores clicks on a disabled button, so a recorded switch also
  // confirms that the button was enabled.
  QTest::mouseClick(FFrame->BtnAdministrer(), Qt::LeftButton);
  EXPECT_EQ(abonne->Bascules, (std::vector<std::string>{b}));
  // The subscriber is local to this test while the entity belongs to the fixture, so the
  // subscription is withdrawn before the subscriber goes away.
  FEntite->AbonnesDemandeAction().Desabonner(abonne.get());
}
}  // namespace liste_serveurs_a_distance_test

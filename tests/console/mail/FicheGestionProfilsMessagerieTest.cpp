// The mail profiles dialog against the stand-in server (tools/): the profiles read over a
// loopback peer, shown sorted by name whatever the server's order, edited locally, and
// sent on validation: deletions first (one guarded block), then each created or modified
// profile; the failures reported together. Also the table's sorted access on names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/mail/FicheGestionProfilsMessagerie.h"
#include "console/mail/FrameParametresMessagerie.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/ServeurMessagerieSimule.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace fiche_gestion_profils_messagerie_test
{
using Appel = TServeurMessagerieSimule::TypeAppel;
using essai_saisies::TMessagesVus;

// A row as the table holds it. AIdentifiant is left empty for these tests, which look at the names
// alone.
TypeAffProfilMessagerie Ligne(const std::string& ANom, const std::string& AIdentifiant = {})
{
  TypeAffProfilMessagerie l;
  l.Profil = TServeurMessagerieSimule::Profil(AIdentifiant, ANom, "smtp.exemple.fr");
  return l;
}

// Ranks start at 1 and a call beyond the last row returns 0, which ends the loop without asking
// for the number of rows.
std::vector<std::string> NomsParRang(TAffichageProfilMessagerie& ATable)
{
  std::vector<std::string> r;
  TypeAffProfilMessagerie l;
  for (std::int32_t rang = 1; ATable.GetProfilDeRang(rang, l) != 0; ++rang) r.push_back(l.Profil.Nom);
  return r;
}

TEST(AffichageProfilMessagerie, TriParNomEtNomUnique)
{
  TAffichageProfilMessagerie table;
  // The number returned identifies the row for good, while its rank follows the sort: inserted
  // first, "Collège" ends up at rank 3 behind the two others. 0 is kept for a refusal.
  const std::uint32_t college = table.Ajouter(Ligne("Collège"));
  table.Ajouter(Ligne("Annexe"));
  table.Ajouter(Ligne("Bâtiment B"));
  ASSERT_NE(college, 0u);
  EXPECT_EQ(NomsParRang(table), (std::vector<std::string>{"Annexe", "Bâtiment B", "Collège"}));
  EXPECT_EQ(table.RangDeNumero(college), 3);

  // A second row of a name is refused, by insertion and by update; the table is unchanged.
  EXPECT_EQ(table.Ajouter(Ligne("Annexe")), 0u);
  // A copy is changed, not the row in the table, so the refused update can be compared with what
  // the table still holds.
  TypeAffProfilMessagerie renomme = *table.Ligne(college);
  renomme.Profil.Nom = "Annexe";
  EXPECT_FALSE(table.Modifier(college, renomme));
  EXPECT_EQ(table.Ligne(college)->Profil.Nom, "Collège");
  EXPECT_EQ(table.NombreArticles(), 3);

  // Starts with a name so that the last check means something: a rank out of range, 0 or 4 for
  // three rows, returns 0 and also empties the row passed in.
  TypeAffProfilMessagerie l = Ligne("x");
  EXPECT_EQ(table.GetProfilDeRang(0, l), 0u);
  EXPECT_EQ(table.GetProfilDeRang(4, l), 0u);
  EXPECT_TRUE(l.Profil.Nom.empty());
}

class FicheGestionProfilsMessagerie : public ::testing::Test
{
protected:
  void SetUp() override
  {
      // The objects are made in the order of their dependencies: the wait uses the loop, the
      // server the wait, and the client everything before it. TearDown goes the other way.
      Boucle = CreerBoucleAsio();
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Serveur = std::make_unique<TServeurMessagerieSimule>(Attente.get());
    // The server's own order, not the names'.
    Serveur->DefinirProfils({TServeurMessagerieSimule::Profil("P-C", "Collège", "smtp.college.fr"),
                             TServeurMessagerieSimule::Profil("P-A", "Annexe", "smtp.annexe.fr"),
                             TServeurMessagerieSimule::Profil("P-B", "Bâtiment B", "smtp.batiment.fr", 465)});
    Timeout = NouveauRef<TTimeoutInterlocuteur>();
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, Attente.get(), Timeout.get());
    auto point = NouveauRef<TPointDAttacheClientSocket>(
        ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(Serveur->Port())));
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), Attente.get(), fabrique.get(), 14);
    Client = NouveauRef<TInterlocuteurServiceCommunication>(0, Connecteur.get(), nullptr, false);
    Client->Connecter(true);
    // The connection is completed while the loop runs, so the peer is looked for repeatedly for up
    // to 5 s. It is the image whose functions are those of the main server; the predicate keeps it
    // in Image, and a null Image means not found yet.
    ASSERT_TRUE(essai::AttendreQue(Attente.get(), [&] {
      for (const auto& i : Client->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == TServeurMessagerieSimule::ATTRIBUTS_SERVEUR_PRINCIPAL) Image = i;
      return static_cast<bool>(Image);
    }, 5000)) << "the stand-in's endpoint was not declared";
    // The proxies can be read from the peer only once it is activated, hence the wait before
    // GetServiceProfilsMessagerie. The activation is made in the name of Global, which TearDown
    // gives again to undo it.
    ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 5000, Image.get(), &Global)) << "the stand-in's services were not loaded";
    Service = GetServiceProfilsMessagerie(Image->GetListeProxies());
    Information = TRef<IInformationApplication>(
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0}, win64, FRANCE)
            .get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
    Pile->Empiler(Messages.get());
  }
  void TearDown() override
  {
    // The observer is static and captures variables of a test that has ended, so it is removed
    // before anything else.
    TFicheGestionProfilsMessagerie::SetObservateurOuverture(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    Service = nullptr;
    // Image is null when SetUp stopped before finding the peer; TearDown runs in that case too.
    if (Image) Image->Desactiver(&Global);
    Image = nullptr;
    if (Client) Client->SetRoutable(false);
    Client = nullptr;
    Connecteur = nullptr;
    Serveur.reset();
    Timeout = nullptr;
    Attente = nullptr;
    // The loop goes last, since the wait was given a plain pointer to it.
    Boucle.reset();
  }

  // Opens the dialog on the stand-in's service; AActions runs in it once it shows, then
  // AValider clicks "Valider" (else "Annuler").
  void Gerer(std::function<void(TFicheGestionProfilsMessagerie&)> AActions, bool AValider = true,
             bool AModificationAutorisee = true)
  {
    bool ouvert = false;
    TFicheGestionProfilsMessagerie::SetObservateurOuverture([&](TFicheGestionProfilsMessagerie* F) {
      ouvert = true;
      // The actions are put off to the next turn of the loop, so that the dialog has finished
      // opening. Passing F as context drops the call if the dialog is destroyed before.
      QTimer::singleShot(0, F, [&, F] {
        // An ASSERT that fails inside AActions leaves that function only. The click after it still
        // closes the dialog, so the wait below ends without using up its 10 s.
        AActions(*F);
        (AValider ? F->BtnValider() : F->BtnAnnuler())->click();
      });
    });
    bool fini = false;
    // The call does not wait for the dialog to close; the end is told by the callback, with a null
    // error when all went well. The wait that follows also keeps AActions and the local variables
    // alive while the dialog uses them.
    GererProfilsMessagerie(Information.get(), nullptr, Attente.get(), AModificationAutorisee, Service.get(), false,
                           [&](std::exception_ptr AErreur) {
                             fini = true;
                             EXPECT_FALSE(AErreur);
                           });
    EXPECT_TRUE(essai::AttendreQue(Attente.get(), [&] { return fini; }, 10000)) << "the dialog's use did not end";
    EXPECT_TRUE(ouvert);
  }

  // The names in the list's rows, as the list's ghost text gives them.
  static std::vector<std::string> NomsAffiches(TFicheGestionProfilsMessagerie& F)
  {
    std::vector<std::string> r;
    TKVSkinListe* l = F.ListeProfils();
    // Starting after the fixed rows skips the title and, when changes are allowed, the creation
    // row.
    for (std::int32_t row = l->FixedRows(); row < l->RowCount(); ++row) r.push_back(F.ListeProfilsSurAccederInfoFantome(0, row));
    return r;
  }
  // Clicks a profile row by name: the request leaves the current one, then the selection.
  static void Selectionner(TFicheGestionProfilsMessagerie& F, const std::string& ANom)
  {
    TypeAffProfilMessagerie l;
    for (std::int32_t rang = 1; F.AffichageProfils().GetProfilDeRang(rang, l) != 0; ++rang)
      if (l.Profil.Nom == ANom)
      {
        // The handlers are called in the order a real click causes. The request comes first
        // because leaving a row is when the panel's edits are read into it. It takes a row of the
        // grid, given by LigneDeRang, whereas SelectionnerLigne is passed the rank.
        ASSERT_TRUE(F.ListeProfilsSurRequeteSelection(TListCoord::Create(0, F.LigneDeRang(rang))));
        F.ListeProfils()->ViderSelection();
        F.ListeProfils()->SelectionnerLigne(rang);
        F.ListeProfilsSurSelection();
        return;
      }
    FAIL() << "no row " << ANom;
  }
  static TypeStatutModificationProfil Statut(TFicheGestionProfilsMessagerie& F, const std::string& ANom)
  {
    TypeAffProfilMessagerie l;
    for (std::int32_t rang = 1; F.AffichageProfils().GetProfilDeRang(rang, l) != 0; ++rang)
      if (l.Profil.Nom == ANom) return l.Statut;
    // FAIL contains a return without a value, so it cannot be used in a function that returns one.
    // This records the failure and goes on.
    ADD_FAILURE() << "no row " << ANom;
    return SMP_NonModifie;
  }
  static void Creer(TFicheGestionProfilsMessagerie& F, const std::string& ANom)
  {
    ASSERT_TRUE(F.ListeProfilsSurRequeteCreation(TListCoord::Create(0, F.LigneCreation())));
    // The same call creates or renames, depending on the row: the creation row adds a profile, an
    // existing row changes its name.
    F.AppliquerNom(F.LigneCreation(), ANom);
  }
  static void Renommer(TFicheGestionProfilsMessagerie& F, const std::string& AAncien, const std::string& ANouveau)
  {
    TypeAffProfilMessagerie l;
    for (std::int32_t rang = 1; F.AffichageProfils().GetProfilDeRang(rang, l) != 0; ++rang)
      if (l.Profil.Nom == AAncien) return F.AppliquerNom(F.LigneDeRang(rang), ANouveau);
    FAIL() << "no row " << AAncien;
  }
  static void Supprimer(TFicheGestionProfilsMessagerie& F, const std::string& ANom)
  {
    Selectionner(F, ANom);
    // Deletes the selected row, hence the selection just before.
    F.ListeProfilsSurSuppression();
  }
  std::vector<std::string> MessagesVus() const
  {
    std::vector<std::string> r;
    for (const auto& m : Messages->Vus) r.push_back(m.Texte);
    return r;
  }

  // Declared first and so destroyed last, for a test in which TearDown did not already release it.
  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TServeurMessagerieSimule> Serveur;
  TRef<TTimeoutInterlocuteur> Timeout;
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Client;
  TGestionnaireInvocateursMultiplesCS Global;
  TRef<IInterlocuteur> Image;
  TRef<IServiceProfilsMessagerie> Service;
  TRef<IInformationApplication> Information;
  // Made with the fixture and not in SetUp, so the message journal can be read even if SetUp
  // stopped early.
  TRef<TPileGestionMessageSimple> Pile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVus> Messages = NouveauRef<TMessagesVus>();
};

TEST_F(FicheGestionProfilsMessagerie, NomsTriesQuelQueSoitOrdreDuServeurEtAnnulerNEnvoieRien)
{
  Gerer(
      [&](TFicheGestionProfilsMessagerie& F) {
        EXPECT_EQ(F.windowTitle().toStdString(), "Gestion des profils d'envoi d'e-mails");
        EXPECT_EQ(NomsAffiches(F), (std::vector<std::string>{"Annexe", "Bâtiment B", "Collège"}));
        // Title and creation rows; the panel asks for a choice until a row is selected.
        EXPECT_EQ(F.ListeProfils()->FixedRows(), 2);
        EXPECT_EQ(F.LigneCreation(), 1);
        EXPECT_TRUE(F.PanelParametres()->isEnabled());
        EXPECT_FALSE(F.Frame()->isVisible());
        Selectionner(F, "Bâtiment B");
        EXPECT_TRUE(F.Frame()->isVisible());
        EXPECT_EQ(F.Frame()->EditSmtp()->text().toStdString(), "smtp.batiment.fr");
        Renommer(F, "Annexe", "Zone");
        Creer(F, "Nouveau");
        Supprimer(F, "Collège");
      },
      false);
  // The renaming, creation and deletion above stayed in the dialog's own table: cancelling leaves
  // the server's three profiles as they were.
  EXPECT_TRUE(Serveur->Appels().empty());
  EXPECT_EQ(Serveur->Profils().size(), 3u);
}

TEST_F(FicheGestionProfilsMessagerie, CreeEtSupprimeAvantValidationNEnvoieRien)
{
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    Creer(F, "Gymnase");
    EXPECT_EQ(Statut(F, "Gymnase"), SMP_Cree);
    // The new row is selected and shown with the default configuration.
    EXPECT_TRUE(F.Frame()->isVisible());
    EXPECT_EQ(F.Frame()->EditPortSmtp()->GetValue(), 587);
    // No selection is needed before this, because the creation left the new row selected.
    F.ListeProfilsSurSuppression();
    EXPECT_FALSE(F.Frame()->isVisible());
    // The list of deletions is meant for profiles the server knows. A row created here has none
    // there, so it simply disappears and validation has nothing to send.
    EXPECT_EQ(F.ProfilsSupprimes().Count, 0);
    EXPECT_EQ(NomsAffiches(F), (std::vector<std::string>{"Annexe", "Bâtiment B", "Collège"}));
  });
  EXPECT_TRUE(Serveur->Appels().empty());
  EXPECT_TRUE(MessagesVus().empty());
}

TEST_F(FicheGestionProfilsMessagerie, RenommerAuNomDUnAutreEstRefuse)
{
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    Renommer(F, "Annexe", "Collège");
    EXPECT_EQ(MessagesVus(), std::vector<std::string>{"Un profil d'envoi d'e-mails existe déjà avec ce nom"});
    EXPECT_EQ(NomsAffiches(F), (std::vector<std::string>{"Annexe", "Bâtiment B", "Collège"}));
    EXPECT_EQ(Statut(F, "Annexe"), SMP_NonModifie);
    // A creation under a taken name too; an empty name changes nothing.
    Creer(F, "Annexe");
    // A third change without a third message: the empty name is ignored in silence, and the count
    // of 2 below comes from the refused renaming and the refused creation.
    Renommer(F, "Annexe", "");
    EXPECT_EQ(MessagesVus().size(), 2u);
    EXPECT_EQ(F.AffichageProfils().NombreArticles(), 3);
  });
  EXPECT_TRUE(Serveur->Appels().empty());
}

TEST_F(FicheGestionProfilsMessagerie, ConfigurationModifieeSeulementQuandElleDiffere)
{
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    Selectionner(F, "Annexe");
    F.Frame()->EditSmtp()->setText(QStringLiteral("smtp.nouveau.fr"));
    // Selecting another row is what compares the panel with the row being left. "Annexe" becomes
    // modified at this moment, not when the text is typed.
    Selectionner(F, "Collège");
    EXPECT_EQ(Statut(F, "Annexe"), SMP_Modifie);
    // Back on it and away again, without change: the other stays unchanged.
    Selectionner(F, "Annexe");
    EXPECT_EQ(F.Frame()->EditSmtp()->text().toStdString(), "smtp.nouveau.fr");
    Selectionner(F, "Bâtiment B");
    EXPECT_EQ(Statut(F, "Collège"), SMP_NonModifie);
    EXPECT_EQ(Statut(F, "Bâtiment B"), SMP_NonModifie);
    // The row still selected is read at validation.
    F.Frame()->RegletteTimeout()->setValue(30);
  });
  const std::vector<Appel> attendus{{"Modifier", "P-A", "Annexe"}, {"Modifier", "P-B", "Bâtiment B"}};
  // "Collège" was selected and left without a change, so it must not appear in the calls.
  EXPECT_EQ(Serveur->Appels(), attendus);
  for (const TypeProfilMessagerie& p : Serveur->Profils())
  {
    if (p.Identifiant == "P-A") { EXPECT_EQ(p.ConfigSmtp.NomServeur, "smtp.nouveau.fr"); }
    if (p.Identifiant == "P-B") { EXPECT_EQ(p.ConfigSmtp.TimeOut, 30000); }
    if (p.Identifiant == "P-C") { EXPECT_EQ(p.ConfigSmtp.NomServeur, "smtp.college.fr"); }
  }
  EXPECT_TRUE(MessagesVus().empty());
}

TEST_F(FicheGestionProfilsMessagerie, ChangementsEnvoyesALaValidation)
{
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    Renommer(F, "Collège", "Administration");
    Creer(F, "Gymnase");
    // The creation selected the new row, so this text belongs to "Gymnase". It is read into that
    // row when the deletion below selects another one.
    F.Frame()->EditSmtp()->setText(QStringLiteral("smtp.gymnase.fr"));
    Supprimer(F, "Bâtiment B");
    // Renaming a new row keeps it new.
    Renommer(F, "Gymnase", "Gymnase municipal");
    EXPECT_EQ(Statut(F, "Gymnase municipal"), SMP_Cree);
    EXPECT_EQ(Statut(F, "Administration"), SMP_Modifie);
    // The shown row renamed keeps the panel's edits.
    Selectionner(F, "Annexe");
    F.Frame()->EditSmtp()->setText(QStringLiteral("smtp.renomme.fr"));
    // Renaming may rebuild the list while the panel holds an edit that no row has received yet.
    // The check that follows makes sure the stored server name is not reloaded over it.
    Renommer(F, "Annexe", "Annexe 2");
    EXPECT_EQ(F.Frame()->EditSmtp()->text().toStdString(), "smtp.renomme.fr");
  });
  // Deletions first, then the rows in name order.
  const std::vector<Appel> attendus{{"Supprimer", "P-B", ""},
                                    {"Modifier", "P-C", "Administration"},
                                    {"Modifier", "P-A", "Annexe 2"},
                                    {"Ajouter", "", "Gymnase municipal"}};
  EXPECT_EQ(Serveur->Appels(), attendus);
  ASSERT_EQ(Serveur->Profils().size(), 3u);
  // The server adds a new profile at the end of its own list, so index 2 is the creation: three
  // profiles, less one deleted, plus one.
  EXPECT_EQ(Serveur->Profils()[2].Nom, "Gymnase municipal");
  EXPECT_EQ(Serveur->Profils()[2].ConfigSmtp.NomServeur, "smtp.gymnase.fr");
  for (const TypeProfilMessagerie& p : Serveur->Profils())
    if (p.Identifiant == "P-A") { EXPECT_EQ(p.ConfigSmtp.NomServeur, "smtp.renomme.fr"); }
  EXPECT_TRUE(MessagesVus().empty());
}

TEST_F(FicheGestionProfilsMessagerie, DeuxEchecsComptesEtLeursMessages)
{
  // A failure is attached to an identifier when the profile exists, and to a name for a creation,
  // which has no identifier yet.
  Serveur->FaireEchouer("P-A", "Suppression refusée par le serveur");
  Serveur->FaireEchouer("Gymnase", "Création refusée par le serveur");
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    Supprimer(F, "Annexe");
    // This second deletion is never sent: the deletions share one block, which the refusal of
    // "P-A" ends. It counts for no failure of its own either, hence 2 in the message and not 3.
    Supprimer(F, "Collège");
    Creer(F, "Gymnase");
    Renommer(F, "Bâtiment B", "Bâtiment C");
  });
  // The first deletion's failure ends the deletions; the creation fails by itself and the
  // modification after it still goes.
  const std::vector<Appel> attendus{
      {"Supprimer", "P-A", ""}, {"Modifier", "P-B", "Bâtiment C"}, {"Ajouter", "", "Gymnase"}};
  EXPECT_EQ(Serveur->Appels(), attendus);
  const std::vector<std::string> vus = MessagesVus();
  ASSERT_EQ(vus.size(), 1u);
  EXPECT_EQ(vus[0].rfind("2 échec(s)\r\n", 0), 0u) << vus[0];
  const std::size_t suppression = vus[0].find("Suppression refusée par le serveur");
  const std::size_t creation = vus[0].find("Création refusée par le serveur");
  EXPECT_NE(suppression, std::string::npos) << vus[0];
  EXPECT_NE(creation, std::string::npos) << vus[0];
  EXPECT_LT(suppression, creation);
  // One line end after the count and one between the two messages, none at the end.
  EXPECT_EQ(std::count(vus[0].begin(), vus[0].end(), '\n'), 2);
}

TEST_F(FicheGestionProfilsMessagerie, SansDroitDeModificationRienNEstEnvoye)
{
  Gerer(
      [&](TFicheGestionProfilsMessagerie& F) {
        // Only the title row is left. Ranks and rows are offset by one here and by two when
        // changes are allowed, which is why the helpers go through LigneDeRang.
        EXPECT_EQ(F.ListeProfils()->FixedRows(), 1);
        EXPECT_EQ(F.LigneCreation(), -1);
        EXPECT_TRUE(F.ListeProfils()->ORBOptions().EstVide());
        EXPECT_FALSE(F.PanelParametres()->isEnabled());
        EXPECT_EQ(NomsAffiches(F), (std::vector<std::string>{"Annexe", "Bâtiment B", "Collège"}));
        Selectionner(F, "Annexe");
        EXPECT_TRUE(F.Frame()->isVisible());
        // A disabled field still accepts setText, so the panel does differ from the row. The
        // status must stay unchanged all the same when the row is left.
        F.Frame()->EditSmtp()->setText(QStringLiteral("smtp.autre.fr"));
        Selectionner(F, "Collège");
        EXPECT_EQ(Statut(F, "Annexe"), SMP_NonModifie);
      },
      true, false);
  EXPECT_TRUE(Serveur->Appels().empty());
}

TEST_F(FicheGestionProfilsMessagerie, NomSaisiSurLaLigneDeCreation)
{
  Gerer([&](TFicheGestionProfilsMessagerie& F) {
    // The keys are prepared before the entry starts, because EditerNom returns only once the entry
    // is over: the list is checked right after it. Abandonne tells whether the scenario had to be
    // given up.
    essai_saisies::TScenario scenario({essai_saisies::Taper("Bureau des sports"), essai_saisies::Touche(Qt::Key_Return)});
    TypeToucheDeValidation touche = tvAucune;
    F.EditerNom(0, F.LigneCreation(), touche);
    EXPECT_FALSE(scenario.Abandonne());
    EXPECT_EQ(NomsAffiches(F), (std::vector<std::string>{"Annexe", "Bâtiment B", "Bureau des sports", "Collège"}));
    EXPECT_TRUE(F.Frame()->isVisible());
  });
  ASSERT_EQ(Serveur->Appels().size(), 1u);
  EXPECT_EQ(Serveur->Appels()[0], (Appel{"Ajouter", "", "Bureau des sports"}));
}

TEST_F(FicheGestionProfilsMessagerie, SansServiceRienNEstOuvert)
{
  // No loop is run in this test, so the callback must have been called before
  // GererProfilsMessagerie returned, and exactly once.
  bool ouvert = false;
  TFicheGestionProfilsMessagerie::SetObservateurOuverture([&](TFicheGestionProfilsMessagerie*) { ouvert = true; });
  int fins = 0;
  GererProfilsMessagerie(Information.get(), nullptr, Attente.get(), true, nullptr, false, [&](std::exception_ptr) { ++fins; });
  EXPECT_FALSE(ouvert);
  EXPECT_EQ(fins, 1);
  // A peer that does not offer the service: the shell's error names it.
  TListeProxiesServicesInvocables vide;
  try
  {
    GetServiceProfilsMessagerie(vide);
    FAIL() << "no error";
  }
  catch (const Exception& E)
  {
    // Only the beginning is compared; the rest of the text identifies the service.
    EXPECT_EQ(std::string(E.what()).rfind("Service non recensé ", 0), 0u) << E.what();
  }
}
}  // namespace fiche_gestion_profils_messagerie_test

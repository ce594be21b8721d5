// The guards before the console sends mail: the settings check of the print preview, the
// preparation of a support mail, the settings editor's options, and the case-by-case
// confirmation of addresses in a real box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "console/framework/Debug_BreakPoint.h"
#include "console/mail/DemandeParametresInternet.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/FicheParametresInternet.h"
#include "console/mail/ImplAncienEditeurParametresEmails.h"
#include "console/mail/ProtectionEnvoiCasParCas.h"
#include "console/mail/UtilitaireMailSMTP.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace gardes_envoi_email_test
{
// What the user sees, in order: "M:<text>" for a simple message, "E<options>" for the editor.
using TypeJournal = std::vector<std::string>;

// Stands in for the message boxes: it writes the text in the journal and returns at once, so the
// code under test never waits for a user.
class TMessagesEnregistres : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  // The journal is held by reference and shared with the editor's callback, which is what puts
  // messages and editor openings in one sequence. The vector must outlive this object.
  explicit TMessagesEnregistres(TypeJournal& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t,
                               std::uint16_t ABoutons, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    // A message offering anything other than the plain OK button gets a suffix, so it no longer
    // equals the expected entry and the journal comparison fails.
    FJournal.push_back("M:" + AMessage + (ABoutons == BMS_Ok ? "" : " (boutons?)"));
    return 1;
  }
  // Timed messages leave no trace in the journal; a test comparing journals would not notice one.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

private:
  TypeJournal& FJournal;
};

// A confirmed sender account in use and, when AServeur is not empty, a confirmed server.
TypeParametresSmtp Parametres(const char* AServeur, bool AParLeServeur = false)
{
  TypeParametresSmtp p = ParametresSmtpParDefaut();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut();
  compte.NomEtAdresse = {"Admin", "admin@ecole.fr"};
  compte.Confirmes = true;
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ComptesExpediteur.EnvoyerSurLeServeur = AParLeServeur;
  p.ConfigSmtp.NomServeur = AServeur;
  // Confirmed exactly when the name is not empty: an empty AServeur gives a configuration with
  // neither server nor confirmation.
  p.ConfigSmtp.Confirmes = *AServeur != 0;
  return p;
}
const TypeParametresSmtp Complets = Parametres("smtp.ecole.fr");
// Differs from ParLeServeur only by the EnvoyerSurLeServeur flag, yet the check below refuses this
// one and accepts the other, so the flag alone makes a missing server acceptable.
const TypeParametresSmtp SansServeur = Parametres("");
const TypeParametresSmtp ParLeServeur = Parametres("", true);
// Built without Parametres, hence without the confirmed account that the other constants carry.
const TypeParametresSmtp Vides{};

// One pass of the editor: what the user leaves in the form, and whether they validate.
struct TypeSaisie
{
  // When false, the settings beside it are ignored by the fixture's editor, whatever they hold.
  bool Valider;
  TypeParametresSmtp Parametres;
};

// The settings held in memory, as a store keeps them.
class TConfigEnMemoire : public TObjetInterfacable, public virtual IStrategieConfigSmtp
{
  KV_INTERFACES(IStrategieConfigSmtp)
public:
  using Heritee = TObjetInterfacable;
  TConfigEnMemoire() : TObjetInterfacable(true) {}
  TypeConfigSmtp Lire() override { return FConfig.Dupliquer(); }
  void Ecrire(const TypeConfigSmtp& AConfig) override { FConfig = AConfig.Dupliquer(); }

private:
  // A read that comes before the first write returns these defaults.
  TypeConfigSmtp FConfig = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
};

class TComptesEnMemoire : public TObjetInterfacable, public virtual IStrategieComptesExpediteur
{
  KV_INTERFACES(IStrategieComptesExpediteur)
public:
  using Heritee = TObjetInterfacable;
  TComptesEnMemoire() : TObjetInterfacable(true) {}
  TypeComptesExpediteur Lire() override { return FComptes.Dupliquer(); }
  void Ecrire(const TypeComptesExpediteur& AComptes) override { FComptes = AComptes.Dupliquer(); }

private:
  TypeComptesExpediteur FComptes;
};

// The real storage on settings in memory (options as given), without HTTP sessions: a
// token to refresh cannot be refreshed.
TRef<TStockageParametresInternet> StockageEnMemoire(std::uint8_t AOptions = 0)
{
  auto s = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, AOptions, nullptr, nullptr,
                                                   nullptr, nullptr);
  // The temporary reference ends with this statement, so the storage has to take its own hold on
  // the strategy during the call. The same goes for the accounts below.
  s->SetStrategieConfigSmtp(NouveauRef<TConfigEnMemoire>().get());
  s->SetStrategieComptesExpediteur(NouveauRef<TComptesEnMemoire>().get());
  return s;
}

// The storage's editor with AVoir as its dialog.
void DefinirEditeur(TStockageParametresInternet& AStockage, TAncienEditeurParametresEmails::TypeDialogue AVoir)
{
  auto editeur = NouveauRef<TAncienEditeurParametresEmails>(nullptr, nullptr, nullptr, nullptr, true, nullptr);
  // AVoir replaces the real form, so no window opens; without this call the editor shows its own
  // dialog, as one test further down relies on.
  editeur->DefinirDialogue(std::move(AVoir));
  AStockage.SetEditeurParametres(editeur.get());
}

// Complete settings authenticating with OAuth2, whose token has expired.
TypeParametresSmtp JetonPerime()
{
  // Starting from complete settings leaves the token as the only obstacle: the editor is then
  // reached through the failed refresh and not through a missing field.
  TypeParametresSmtp p = Complets.Dupliquer();
  TypeConfigSmtp& c = p.ConfigSmtp;
  c.AvecAuthentification = true;
  c.GenreAuthentification = gasOAuth;
  c.Identifiant = TypeLoginChiffre::Create("admin@ecole.fr");
  c.ConfigOAuth.IdClient = TypeLoginChiffre::Create("client");
  c.ConfigOAuth.PointTermAutorisation = "https://login.exemple.fr/authorize";
  c.ConfigOAuth.PointTermJeton = "https://login.exemple.fr/token";
  c.ConfigOAuth.Etendue = "SMTP.Send";
  c.ConfigOAuth.AvecJetons = true;
  // Tokens are declared present with an expiry of zero, which makes a refresh necessary; the
  // storage used here has no session to do it with.
  c.ConfigOAuth.ExpirationJetonAcces = 0;
  c.InitialiserValeursChiffrees();
  return p;
}

// The real storage, its editor playing the user's entries in turn, and the messages recorded.
class Fixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Reinitialiser();
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(
            NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessagesEnregistres>(FJournal).get()).get()));
  }
  // A new storage in the dictionary.
  void Reinitialiser()
  {
    // On the call from SetUp there is no storage yet and nothing to remove. Later calls withdraw
    // the previous one before registering its successor under the same identifier.
    if (FStockage) TSingletonDictionnaireExtensions::SupprimerExtension(IStockageParametresInternet::IID);
    FStockage = StockageEnMemoire();
    // The callback captures the fixture and reads FSaisies and FJournal when the editor opens, so
    // a test may fill them after this registration.
    DefinirEditeur(*FStockage, [this](TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail*,
                                      std::uint8_t AOptions, TCustomTraceur*) {
      // Recorded before the queue is looked at, so an opening that no test planned still appears
      // in the journal.
      FJournal.push_back("E" + std::to_string(AOptions));
      // With no entry left the editor acts as cancelled, which ends a loop that would otherwise
      // keep reopening it.
      if (FSaisies.empty()) return false;
      // Copied out, because the erase on the next line would leave a reference to the front
      // element dangling.
      const TypeSaisie s = FSaisies.front();
      FSaisies.erase(FSaisies.begin());
      // A cancelled pass leaves AParametres as received, even when its entry carries complete
      // settings.
      if (s.Valider) AParametres = s.Parametres.Dupliquer();
      return s.Valider;
    });
    // The dictionary and FStockage designate the same object: what a test writes through the
    // member is what the tested functions find.
    TSingletonDictionnaireExtensions::AjouterExtension(IStockageParametresInternet::IID,
                                                       TRef<IStockageParametresInternet>(FStockage.get()));
  }
  void TearDown() override
  {
    // The recorder and the editor's callback refer to members of this fixture, so both
    // registrations are withdrawn before those members are destroyed.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IStockageParametresInternet::IID);
  }

  TRef<TStockageParametresInternet> FStockage;
  std::vector<TypeSaisie> FSaisies;
  TypeJournal FJournal;
};

const std::string Completer = "M:Veuillez compléter vos paramètres de connexion au serveur de messagerie.";

using VerificationParamSMTP = Fixture;

// The check alternates message and editor until the settings are complete or the user cancels.
// Starting from Vides, validating SansServeur is not enough, so message and editor come a second
// time; validating Complets then gives true, with four journal entries in all.
TEST_F(VerificationParamSMTP, MessagePuisEditeurJusquaParametresComplets)
{
  struct Cas
  {
    const char* Nom;
    TypeParametresSmtp Depart;
    // Consumed one per opening of the editor, in order.
    std::vector<TypeSaisie> Saisies;
    bool Reponse;
    TypeJournal Journal;
    std::string ServeurFinal;
  } cas[] = {
      {"complets", Complets, {}, true, {}, "smtp.ecole.fr"},
      {"envoi par le serveur, configuration vide", ParLeServeur, {}, true, {}, ""},
      {"incomplets puis complétés", SansServeur, {{true, Complets}}, true, {Completer, "E0"}, "smtp.ecole.fr"},
      {"validés encore incomplets", Vides, {{true, SansServeur}, {true, Complets}}, true,
       {Completer, "E0", Completer, "E0"}, "smtp.ecole.fr"},
      {"éditeur annulé", SansServeur, {{false, {}}}, false, {Completer, "E0"}, ""},
      {"annulé au second tour", Vides, {{true, SansServeur}, {false, Complets}}, false,
       {Completer, "E0", Completer, "E0"}, ""},
  };
  for (const Cas& c : cas)
  {
    FStockage->EcrireParametresSmtp(c.Depart);
    FSaisies = c.Saisies;
    // Cleared for each case, since the fixture and its storage serve the whole table.
    FJournal.clear();
    EXPECT_EQ(TUtilitaireMailSMTP::VerificationParamSMTP(), c.Reponse) << c.Nom;
    EXPECT_EQ(FJournal, c.Journal) << c.Nom;
    EXPECT_EQ(FStockage->LireParametresSmtp().ConfigSmtp.NomServeur, c.ServeurFinal) << c.Nom;
    // A leftover entry means the editor opened fewer times than planned; one opening too many
    // shows in the journal instead.
    EXPECT_TRUE(FSaisies.empty()) << c.Nom;
  }
}

using PreparerParametresEnvoiTest = Fixture;

TEST_F(PreparerParametresEnvoiTest, EditeurAvantEnvoiEtAbandonSilencieux)
{
  // These strings are declared before the table because its Abandon fields keep pointers into them
  // through c_str().
  const std::string echecOAuth = "L'actualisation des jetons OAuth pour l'envoi des e-mails a échoué.";
  const std::string incomplets = "Les paramètres d'envoi des e-mails sont incomplets.";
  struct Cas
  {
    const char* Nom;
    TypeParametresSmtp Depart;
    TypeEtatJetonsOAuthSmtp Etat;  // the tokens' state asked, or ejoEnvoiParServeur when not asked
    std::vector<TypeSaisie> Saisies;
    TypeJournal Journal;
    const char* Abandon;  // the silent abort's text, or nil when the settings are filled
    std::string Serveur;
  } cas[] = {
      {"complets", Complets, ejoSansOAuth, {}, {}, nullptr, "smtp.ecole.fr"},
      {"incomplets complétés", SansServeur, ejoEnvoiParServeur, {{true, Complets}}, {"E0"}, nullptr, "smtp.ecole.fr"},
      {"incomplets, éditeur annulé", SansServeur, ejoEnvoiParServeur, {{false, {}}}, {"E0"}, incomplets.c_str(), ""},
      {"jetons en échec, éditeur validé", JetonPerime(), ejoActualisationImpossible, {{true, Complets}},
       {"M:" + echecOAuth, "E0"}, nullptr, "smtp.ecole.fr"},
      {"jetons en échec, éditeur annulé", JetonPerime(), ejoActualisationImpossible, {{false, {}}},
       {"M:" + echecOAuth, "E0"}, echecOAuth.c_str(), ""},
  };
  for (const Cas& c : cas)
  {
    // The state of the tokens is read from the storage at the end of each case, so a fresh storage
    // keeps one case's refresh from showing in the next.
    Reinitialiser();
    FStockage->EcrireParametresSmtp(c.Depart);
    FSaisies = c.Saisies;
    FJournal.clear();
    TypeParametresEMail parametres;
    // A marker value: an abort must leave it in place, a successful preparation must replace it.
    parametres.ConfigSmtp.NomServeur = "avant";
    if (c.Abandon)
    {
      try
      {
        PreparerParametresEnvoi(parametres);
        // Reached only if the preparation returned normally; the failure is recorded and the case
        // goes on to its remaining checks.
        ADD_FAILURE() << c.Nom << ": pas d'abandon";
      }
      catch (const EAbort& e)
      {
        // The reason travels in the exception alone. For incomplete settings the journal holds
        // just the editor's opening, whereas a failed refresh was already announced before the
        // editor.
        EXPECT_EQ(std::string(e.what()), c.Abandon) << c.Nom;
      }
      EXPECT_EQ(parametres.ConfigSmtp.NomServeur, "avant") << c.Nom;
    }
    else
    {
      PreparerParametresEnvoi(parametres);
      EXPECT_EQ(parametres.ConfigSmtp.NomServeur, c.Serveur) << c.Nom;
      // Comes from the sender account, which is the same in every row that succeeds.
      EXPECT_EQ(parametres.AdresseExpediteur, "admin@ecole.fr") << c.Nom;
    }
    EXPECT_EQ(FJournal, c.Journal) << c.Nom;
    // Incomplete settings go to the editor without a refresh of the tokens.
    EXPECT_EQ(FStockage->GetEtatMajJetons(), c.Etat) << c.Nom;
  }
}

TEST(DemandeParametresInternet, OptionsDeLEditeurEtEcritureALaValidation)
{
  struct Cas
  {
    bool Masquer;
    std::uint8_t Creation;
    // Masquer contributes 2 and bit 2 of Creation contributes 1, while bit 4 contributes nothing.
    // So true with 2 gives 3, true with 4 gives 2, and false with 6, which is 4 + 2, gives 1.
    std::uint8_t Options;
  } cas[] = {{false, 0, 0}, {true, 0, 2}, {false, 2, 1}, {true, 2, 3}, {true, 4, 2}, {false, 6, 1}};
  for (const Cas& c : cas)
    for (bool valider : {true, false})
    {
      auto stockage = StockageEnMemoire(c.Creation);
      stockage->EcrireParametresSmtp(SansServeur);
      // No 8-bit option value can equal -1, so an editor that was never opened fails the
      // comparison.
      std::int32_t vues = -1;
      std::string serveurVu;
      DefinirEditeur(*stockage, [&](TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail*,
                                    std::uint8_t AOptions, TCustomTraceur* ATraceur) {
        vues = AOptions;
        // Holds the sender's address despite its name; it shows that the editor receives the
        // stored settings.
        serveurVu = AParametres.ComptesExpediteur.InfoExpediteurs.at(0).NomEtAdresse.Adresse;
        EXPECT_EQ(ATraceur, nullptr);
        // Modified even when the dialog is about to be cancelled, so the last check proves that
        // such changes are not written to the storage.
        AParametres = Complets.Dupliquer();
        return valider;
      });
      EXPECT_EQ(TDemandeParametresInternet::EditerParametres(stockage.get(), c.Masquer, nullptr), valider);
      EXPECT_EQ(vues, c.Options) << c.Masquer << " " << int(c.Creation);
      EXPECT_EQ(serveurVu, "admin@ecole.fr");
      EXPECT_EQ(stockage->LireParametresSmtp().ConfigSmtp.NomServeur, valider ? "smtp.ecole.fr" : "");
    }
}

TEST(DemandeParametresInternet, SansEditeurRienNEstValide)
{
  auto stockage = StockageEnMemoire();
  stockage->EcrireParametresSmtp(SansServeur);
  EXPECT_FALSE(TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr));
  // The console's editor opens its dialog: cancelled, it validates nothing either.
  stockage->SetEditeurParametres(NouveauRef<TAncienEditeurParametresEmails>(nullptr, nullptr, nullptr, nullptr, true, nullptr).get());
  // Queued beforehand because the next call blocks in the dialog; the click runs once the event
  // loop is turning.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TFicheParametresInternet*>(w); f && f->isVisible()) f->BtnAnnuler()->click();
  });
  EXPECT_FALSE(TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr));
  EXPECT_TRUE(stockage->LireParametresSmtp().ParametresIncomplets());
}

TEST(ProtectionEnvoiCasParCas, AdressesJointesDansLeurOrdre)
{
  const std::string debut = "Veuillez confirmer ou annuler l'envoi de courriers électroniques à ces adresses : ";
  struct Cas
  {
    std::vector<std::string> Adresses;
    std::string Liste;
  } cas[] = {
      {{"a@x.fr"}, "a@x.fr"},
      {{"c@x.fr", "a@x.fr", "b@y.com"}, "c@x.fr, a@x.fr, b@y.com"},
      {{"taux%s@x.fr", "%d@y.fr"}, "taux%s@x.fr, %d@y.fr"},
  };
  // The order given is kept, not sorted, and addresses containing %s or %d come out unchanged, so
  // the list must not be interpreted as a format string.
  for (const Cas& c : cas) EXPECT_EQ(TProtectionEnvoiCasParCas::TexteConfirmation(c.Adresses), debut + c.Liste);
}

// The box as the user sees it, answered by a click on the button of AId, or by Escape.
struct TypeBoiteVue
{
  std::string Titre, Texte;
  std::vector<std::string> Boutons;
};

// ConfirmerEnvoi returns only once its modal box is closed, so the answer has to come from a timer
// firing inside the box's own event loop. AVue is filled just before that answer.
bool ConfirmerEnCliquant(TProtectionEnvoi& AProtection, const std::vector<std::string>& AAdresses, std::int32_t AId,
                         TypeBoiteVue& AVue)
{
  QTimer minuteur;
  QObject::connect(&minuteur, &QTimer::timeout, [&] {
    auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks that arrive before the box is on screen do nothing; the timer tries again 10 ms later.
    if (!boite || !boite->isVisible()) return;
    // Stopped before answering, so the box is described and answered only once.
    minuteur.stop();
    AVue.Titre = boite->windowTitle().toStdString();
    AVue.Texte = boite->text().toStdString();
    for (QAbstractButton* b : boite->buttons()) AVue.Boutons.push_back(b->text().toStdString());
    if (AId == ID_BOUTON_AUCUN)
    {
      QTest::keyClick(boite, Qt::Key_Escape);
      return;
    }
    // Buttons are found by their kvIdBouton property, independently of the label shown.
    for (QAbstractButton* b : boite->buttons())
      if (b->property("kvIdBouton").toInt() == AId) QTest::mouseClick(b, Qt::LeftButton);
  });
  minuteur.start(10);
  return AProtection.ConfirmerEnvoi(AAdresses);
}

TEST(ProtectionEnvoiCasParCas, OKSeulConfirme)
{
  auto instanciateur = NouveauRef<TInstanciateurProtectionEnvoiCasParCas>();
  struct Cas
  {
    const char* Nom;
    std::int32_t Bouton;
    bool Reponse;
  } cas[] = {{"OK", ID_BOUTON_OK, true}, {"Annuler", ID_BOUTON_ANNULER, false}, {"Échap", ID_BOUTON_AUCUN, false}};
  for (const Cas& c : cas)
  {
    TRef<TProtectionEnvoi> protection = instanciateur->CreerProtectionEnvoi();
    // An assertion that ends the test: with another kind of guard the remaining checks would have
    // no meaning.
    ASSERT_NE(dynamic_cast<TProtectionEnvoiCasParCas*>(protection.get()), nullptr);
    EXPECT_FALSE(protection->Stricte()) << c.Nom;
    TypeBoiteVue vue;
    EXPECT_EQ(ConfirmerEnCliquant(*protection, {"b@y.com", "a@x.fr"}, c.Bouton, vue), c.Reponse) << c.Nom;
    EXPECT_EQ(vue.Titre,
              "Message interne : confirmation d'envoi de courriers électroniques à des adresses hors Kovalin")
        << c.Nom;
    EXPECT_NE(vue.Texte.find("à ces adresses : b@y.com, a@x.fr"), std::string::npos) << c.Nom << vue.Texte;
    // Besides OK and Annuler the box offers nothing else; Escape must count as a refusal without a
    // button of its own.
    EXPECT_EQ(vue.Boutons.size(), 2u) << c.Nom;
  }
  // The base guard is strict; its confirmation lets everything through without a word.
  TRef<TProtectionEnvoi> base = NouveauRef<TInstanciateurProtectionEnvoi>()->CreerProtectionEnvoi();
  EXPECT_TRUE(base->Stricte());
  // No timer is running to answer a box here, so this call has to return by itself.
  EXPECT_TRUE(base->ConfirmerEnvoi({"a@x.fr"}));
}
}  // namespace gardes_envoi_email_test

// The OAuth2 configuration dialog offscreen: which predefined registration applies (by
// the server, the login's domain and Ctrl+Shift), stored identifiers of a registration
// that does not apply cleared, what is shown and in which tab order per scenario, and
// the token operations refused on an incomplete configuration.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "console/mail/FicheConfigOAuthSmtp.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"
#include "framework/transport/ClientHttp.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/mail/EnvironnementParametresSMTP.h"
#include "tests/framework/mail/EssaiSmtp.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/PointTermJetonSimule.h"

#include <QTimer>
#include <fstream>

namespace fiche_config_oauth_smtp_test
{
// The test's server name is in lower case. The first row of the registration table gives it in
// capitals with a trailing space and still expects a predefined registration, so the comparison
// has to ignore both.
constexpr const char* HOTE = "smtp.fournisseur.test";
constexpr const char* PLATEFORME = "https://identite.fournisseur.test/";
constexpr const char* ID_KOVALIN = "id-app-kovalin";
constexpr const char* SECRET_KOVALIN = "secret-app-kovalin";
constexpr const char* ID_MINISTERE = "id-app-ministere";
constexpr const char* TEXTE_KOVALIN = "- Application prédéfinie enregistrée par Kovalin -";
constexpr const char* TEXTE_MINISTERE =
    "- Application prédéfinie enregistrée par le veruvuzuz ad a'Ruruzodor oduzudara -";

// Stands in for the message boxes: a message is written to the journal and answered at once with
// 1, so no modal window waits for a user offscreen. The journal is held by reference and belongs
// to the fixture, which has to outlive this object.
class TMessages : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  explicit TMessages(std::vector<std::string>& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    // The prefix separates errors from the rest: a kind other than GMS_Erreur is written "I:",
    // warnings included. Expected texts in the tests carry this prefix, as in "E:La configuration
    // OAuth est incomplète.".
    FJournal.push_back((AGenre == GMS_Erreur ? "E:" : "I:") + AMessage);
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

private:
  std::vector<std::string>& FJournal;
};

// Builds settings that are complete apart from what a test varies: one confirmed sender, port 587
// and OAuth authentication. With the default AOAuth the stored configuration is empty, which is
// the case where a predefined registration is taken up by itself. An empty ALogin is accepted and
// serves the case without a test button.
TypeParametresSmtp Parametres(const std::string& AServeur, const std::string& ALogin,
                              const TypeConfigOAuthSmtp& AOAuth = TypeConfigOAuthSmtp())
{
  TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
  compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Direction", "direction@ecole.fr");
  compte.Confirmes = true;
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp.NomServeur = AServeur;
  p.ConfigSmtp.PortTcpServeur = 587;
  p.ConfigSmtp.AvecAuthentification = true;
  p.ConfigSmtp.GenreAuthentification = gasOAuth;
  p.ConfigSmtp.Identifiant = TypeLoginChiffre::Create(ALogin);
  p.ConfigSmtp.ConfigOAuth = AOAuth.Dupliquer();
  p.InitialiserValeursChiffrees();
  return p;
}

// An own registration's complete code-grant configuration.
TypeConfigOAuthSmtp ConfigPerso(const std::string& AIdClient)
{
  // Its endpoints are on idp.ecole.fr and not on the platform of the predefined registrations, so
  // an endpoint read later tells which source filled it. Pkce is false for the same reason, since
  // a predefined registration gives true. A test makes the configuration incomplete by clearing
  // one field.
  TypeConfigOAuthSmtp c;
  c.Scenario = soaCodeGrant;
  c.IdClient = TypeLoginChiffre::Create(AIdClient);
  c.SecretClient = TypeMotDePasseChiffre::Create("mon-secret");
  c.PointTermAutorisation = "https://idp.ecole.fr/authorize";
  c.PointTermJeton = "https://idp.ecole.fr/token";
  c.Etendue = "smtp";
  c.Pkce = false;
  c.InitialiserValeursChiffrees();
  return c;
}

class ConfigOAuth : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // These options are shared by the whole process. They are copied before the first change so
    // that TearDown can put them back, and one test also uses the copy to undo what follows.
    FOptions = OptionsCommunProduits.OAuthSmtp;
    auto& o = OptionsCommunProduits.OAuthSmtp;
    // The options hold the identifiers and the secret as the hexadecimal form of their enciphered
    // value, so a plain text put here would not be read back as ID_KOVALIN. No secret is set for
    // the ministry, and the table expects an empty one with its registration.
    o.IdClientKovalin = TypeLoginChiffre::Create(ID_KOVALIN).EnHexa();
    o.SecretClientKovalin = TypeMotDePasseChiffre::Create(SECRET_KOVALIN).EnHexa();
    o.IdClientMinistere = TypeLoginChiffre::Create(ID_MINISTERE).EnHexa();
    // The address ends with a slash while the expected endpoints are built from the same address
    // without it. Joining must therefore give "/common/oauth2/..." after the host with one slash,
    // not two.
    o.UrlPlateformeIdentite = PLATEFORME;
    o.RessourceEtendue = "https://messagerie.fournisseur.test";
    o.HoteSmtp = HOTE;
    o.DomainesMinistere = "ministere.test; Education.test";
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(
            NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessages>(FMessages).get()).get()));
    // Replaces the reading of the keyboard by the fixture's field, so that Ctrl+Shift can be held
    // without a real key. The function captures this, hence its removal in TearDown.
    DefinirLectureTouchesModificatrices([this] { return FTouches; });
  }
  void TearDown() override
  {
    // An empty function takes the place of the one that captures the fixture. Left installed, it
    // would read FTouches in a destroyed object at the next dialog opened by another test.
    DefinirLectureTouchesModificatrices({});
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    OptionsCommunProduits.OAuthSmtp = FOptions;
  }
  // The third and fourth arguments are the HTTP session and the wait, as JetonsReels passes them.
  // Both are null here, so a test using this helper must stop at the checks made before a request.
  // AScenario decides whether the choice of the grant is shown.
  std::unique_ptr<TFicheConfigOAuthSmtp> Ouvrir(const TypeParametresSmtp& AParametres, bool AScenario = true)
  {
    return std::make_unique<TFicheConfigOAuthSmtp>(nullptr, nullptr, nullptr, nullptr, AParametres,
                                                   "https://passerelle.test", AScenario, nullptr);
  }

  // Declared from the option itself, so the saved copy follows its type if that changes.
  decltype(OptionsCommunProduits.OAuthSmtp) FOptions;
  std::vector<std::string> FMessages;
  // Read by the installed function each time the dialog asks for the modifiers, so a test changes
  // the keys by assigning this field before opening.
  Qt::KeyboardModifiers FTouches = Qt::NoModifier;
};

// The registration chosen, by table; each dialog opens on an empty stored configuration
// (or the one given), and what it gives back after OK is checked too.
TEST_F(ConfigOAuth, EnregistrementPredefiniParServeurEtDomaine)
{
  // Texte and IdStocke are independent. Texte says whether a registration applies to the server
  // and login; IdStocke says whether an own configuration was stored, in which case the dialog
  // opens on it even when Texte is set. IdRendu is then empty if the stored identifier belonged to
  // a registration that does not apply.
  struct Cas
  {
    const char* Nom;
    std::string Serveur;
    std::string Login;
    Qt::KeyboardModifiers Touches;
    std::string IdStocke;   // empty: an empty stored configuration
    const char* Texte;      // the predefined label; nullptr: none applies
    std::string IdRendu;    // the identifier after OK
    bool Peripherique;      // a predefined registration for the device grant
    std::string Autorisation;
  };
  // PLATEFORME without its final slash, to spell the expected endpoints in full.
  const std::string base = "https://identite.fournisseur.test";
  const Cas cas[] = {
      {"fournisseur", "SMTP.Fournisseur.TEST ", "prof@ecole.fr", Qt::NoModifier, "", TEXTE_KOVALIN, ID_KOVALIN, true,
       base + "/common/oauth2/v2.0/authorize"},
      {"domaine du ministère", HOTE, "agent@ac.MINISTERE.test", Qt::NoModifier, "", TEXTE_MINISTERE, ID_MINISTERE, false,
       base + "/organizations/oauth2/v2.0/authorize"},
      {"second domaine", HOTE, "agent@education.test", Qt::NoModifier, "", TEXTE_MINISTERE, ID_MINISTERE, false,
       base + "/organizations/oauth2/v2.0/authorize"},
      {"ministère inversé", HOTE, "agent@ministere.test", Qt::ControlModifier | Qt::ShiftModifier, "", TEXTE_KOVALIN,
       ID_KOVALIN, true, base + "/common/oauth2/v2.0/authorize"},
      {"inversé avec Alt aussi", HOTE, "prof@ecole.fr", Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "",
       TEXTE_MINISTERE, ID_MINISTERE, false, base + "/organizations/oauth2/v2.0/authorize"},
      {"Ctrl seul", HOTE, "prof@ecole.fr", Qt::ControlModifier, "", TEXTE_KOVALIN, ID_KOVALIN, true,
       base + "/common/oauth2/v2.0/authorize"},
      {"autre serveur", "smtp.ecole.fr", "prof@ecole.fr", Qt::NoModifier, "", nullptr, "", false, ""},
      {"autre serveur, identifiant du ministère effacé", "smtp.ecole.fr", "prof@ecole.fr", Qt::NoModifier, ID_MINISTERE,
       nullptr, "", false, "https://idp.ecole.fr/authorize"},
      {"autre serveur, identifiant prédéfini effacé", "smtp.ecole.fr", "prof@ecole.fr", Qt::NoModifier, ID_KOVALIN,
       nullptr, "", false, "https://idp.ecole.fr/authorize"},
      {"autre serveur, identifiant propre gardé", "smtp.ecole.fr", "prof@ecole.fr", Qt::NoModifier, "mon-app", nullptr,
       "mon-app", false, "https://idp.ecole.fr/authorize"},
      {"ministère, identifiant du fournisseur effacé", HOTE, "agent@ministere.test", Qt::NoModifier, ID_KOVALIN,
       TEXTE_MINISTERE, "", false, "https://idp.ecole.fr/authorize"},
      {"fournisseur, identifiant du ministère effacé", HOTE, "prof@ecole.fr", Qt::NoModifier, ID_MINISTERE,
       TEXTE_KOVALIN, "", true, "https://idp.ecole.fr/authorize"},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // The keys are held just while the dialog is built and released right after. The choice must
    // therefore be made in the constructor: if it were made again later, the rows with Ctrl+Shift
    // would fall back to the registration without inversion.
    FTouches = c.Touches;
    const TypeConfigOAuthSmtp stockee = c.IdStocke.empty() ? TypeConfigOAuthSmtp() : ConfigPerso(c.IdStocke);
    auto f = Ouvrir(Parametres(c.Serveur, c.Login, stockee));
    FTouches = Qt::NoModifier;
    // The predefined registration is in use at opening only if one applies and nothing was stored.
    // In the row "fournisseur, identifiant du ministère effacé" Texte is set but an identifier was
    // stored, so this is false: the own group shows, with the button leading back to the
    // predefined one.
    const bool predefinie = c.IdStocke.empty() && c.Texte;
    EXPECT_EQ(f->AppPredefinieUtilisee(), predefinie);
    EXPECT_EQ(f->AvecAppPredefinie(soaCodeGrant), c.Texte != nullptr);
    EXPECT_EQ(f->AvecAppPredefinie(soaDeviceGrant), c.Peripherique);
    if (c.Texte)
    {
      EXPECT_EQ(f->lbAppKovalin()->Caption(), c.Texte);
    }
    // The dialog is not shown in this test, so isVisible would be false for all its controls.
    // isVisibleTo tells whether the control would appear if the dialog did.
    EXPECT_EQ(f->gbAppKovalin()->isVisibleTo(f.get()), predefinie);
    EXPECT_EQ(f->gbAppPerso()->isVisibleTo(f.get()), !predefinie);
    EXPECT_EQ(f->btnVersAppKovalin()->isVisibleTo(f.get()), !predefinie && c.Texte != nullptr);
    // Predefined credentials are never shown; stored ones of another registration are gone.
    EXPECT_EQ(f->edIdClient()->text().toStdString(), predefinie ? "" : c.IdRendu);
    if (!predefinie && c.IdRendu.empty())
    {
      EXPECT_EQ(f->edSecretClient()->text().toStdString(), "");
    }
    EXPECT_EQ(f->edPointTermAutorisation()->text().toStdString(), c.Autorisation);

    const TypeConfigOAuthSmtp rendue = f->ConfigOAuth();
    // With a predefined registration the identifier is given back although its field was found
    // empty just above. The caller gets usable credentials that the user did not see.
    EXPECT_EQ(rendue.IdClient.Valeur(), c.IdRendu);
    EXPECT_EQ(rendue.PointTermAutorisation, c.Autorisation);
    if (predefinie)
    {
      EXPECT_EQ(rendue.Etendue, "https://messagerie.fournisseur.test/SMTP.Send offline_access");
      // The std::string makes this a comparison of contents; two const char* would be compared by
      // address. The maker's registration gives its secret back and the ministry's an empty one.
      EXPECT_EQ(rendue.SecretClient.Valeur(), c.Texte == std::string(TEXTE_KOVALIN) ? SECRET_KOVALIN : "");
      EXPECT_TRUE(rendue.Pkce);
      EXPECT_TRUE(f->cbPkce()->Checked());
    }
  }
}

// Without the product's options no predefined registration exists, whatever the server.
TEST_F(ConfigOAuth, SansOptionsAucunEnregistrementPredefini)
{
  // Undoes the identifiers and the platform set by SetUp, then sets the host alone. The server
  // still matches, so what is tested is that a matching server is not enough.
  OptionsCommunProduits.OAuthSmtp = FOptions;
  OptionsCommunProduits.OAuthSmtp.HoteSmtp = HOTE;
  auto f = Ouvrir(Parametres(HOTE, "prof@ecole.fr"));
  EXPECT_FALSE(f->AvecAppPredefinie(soaCodeGrant));
  EXPECT_FALSE(f->AppPredefinieUtilisee());
  EXPECT_TRUE(f->gbAppPerso()->isVisibleTo(f.get()));
  EXPECT_FALSE(f->btnVersAppKovalin()->isVisibleTo(f.get()));
  // The default settings of the own group must not count as content: with nothing entered, the
  // configuration given back is still an empty one.
  EXPECT_TRUE(f->ConfigOAuth().EstVide());
}

// Switching grants and registrations: the ministry's has no device grant, the own
// application's fields keep what was typed, the maker's comes back with its endpoints.
TEST_F(ConfigOAuth, ChangementsDeScenarioEtDApplication)
{
  {
    auto f = Ouvrir(Parametres(HOTE, "agent@ministere.test"));
    ASSERT_TRUE(f->AppPredefinieUtilisee());
    // The login selects the ministry's registration, which covers the code grant only. Choosing
    // the device grant therefore moves the dialog to the own application, and no button leads back
    // as long as this grant is selected.
    f->rbDeviceGrant()->SetChecked(true);
    EXPECT_EQ(f->Scenario(), soaDeviceGrant);
    EXPECT_FALSE(f->AppPredefinieUtilisee());
    EXPECT_TRUE(f->gbAppPerso()->isVisibleTo(f.get()));
    EXPECT_FALSE(f->btnVersAppKovalin()->isVisibleTo(f.get()));
    EXPECT_TRUE(f->pnPointTermPeripherique()->isVisibleTo(f.get()));
    EXPECT_FALSE(f->pnPointTermAutorisation()->isVisibleTo(f.get()));
    EXPECT_FALSE(f->cbPkce()->isVisibleTo(f.get()));
    // The registration applies again with the code grant, but the dialog does not return to it by
    // itself. It offers the button, so that a change of grant cannot replace what the user
    // entered.
    f->rbCodeGrant()->SetChecked(true);
    EXPECT_FALSE(f->AppPredefinieUtilisee()) << "left for good until asked back";
    EXPECT_TRUE(f->btnVersAppKovalin()->isVisibleTo(f.get()));
  }
  auto f = Ouvrir(Parametres(HOTE, "prof@ecole.fr"));
  ASSERT_TRUE(f->AppPredefinieUtilisee());
  // The maker's registration covers both grants, so it stays in use here and its device endpoint
  // is filled in.
  f->rbDeviceGrant()->SetChecked(true);
  EXPECT_TRUE(f->AppPredefinieUtilisee());
  EXPECT_EQ(f->edPointTermPeripherique()->text().toStdString(),
            "https://identite.fournisseur.test/common/oauth2/v2.0/devicecode");
  f->btnVersAppPerso()->click();
  EXPECT_FALSE(f->AppPredefinieUtilisee());
  f->edIdClient()->setText("mon-app");
  // The spaces around the address are typed on purpose: the configuration given back has to hold
  // it trimmed.
  f->edPointTermJeton()->setText(" https://idp.ecole.fr/token ");
  TypeConfigOAuthSmtp rendue = f->ConfigOAuth();
  EXPECT_EQ(rendue.Scenario, soaDeviceGrant);
  EXPECT_EQ(rendue.IdClient.Valeur(), "mon-app");
  EXPECT_EQ(rendue.PointTermJeton, "https://idp.ecole.fr/token");
  // Back on the maker's registration, its credentials and endpoints are given back while the
  // hidden identifier field still holds "mon-app". The result thus depends on the group in use,
  // not on the text left in the own fields.
  f->btnVersAppKovalin()->click();
  rendue = f->ConfigOAuth();
  EXPECT_EQ(rendue.IdClient.Valeur(), ID_KOVALIN);
  EXPECT_EQ(rendue.PointTermJeton, "https://identite.fournisseur.test/common/oauth2/v2.0/token");
  EXPECT_TRUE(f->edIdClient()->text().toStdString() == "mon-app") << "the own fields keep what they held";
}

// The stacked controls shown per scenario, one under the other, and the tab order
// following them into the buttons.
TEST_F(ConfigOAuth, VisibiliteEtOrdreDeTabulation)
{
  // Visibles lists object names from top to bottom, so a row checks the order as well as the
  // choice of controls. Scenario false removes gbScenario from the top of the list.
  struct Cas
  {
    const char* Nom;
    std::string Login;
    bool Scenario;
    TypeScenarioOAuth Choisi;
    std::vector<std::string> Visibles;
  };
  const Cas cas[] = {
      {"code, prédéfinie, sans choix", "prof@ecole.fr", false, soaCodeGrant,
       {"gbAppKovalin", "pnPointTermAutorisation", "pnPointTermJeton", "pnEtendue", "cbPkce"}},
      {"code, prédéfinie", "prof@ecole.fr", true, soaCodeGrant,
       {"gbScenario", "gbAppKovalin", "pnPointTermAutorisation", "pnPointTermJeton", "pnEtendue", "cbPkce"}},
      {"périphérique, prédéfinie", "prof@ecole.fr", true, soaDeviceGrant,
       {"gbScenario", "gbAppKovalin", "pnPointTermPeripherique", "pnPointTermJeton", "pnEtendue"}},
      {"périphérique, application propre", "agent@ministere.test", true, soaDeviceGrant,
       {"gbScenario", "gbAppPerso", "pnPointTermPeripherique", "pnPointTermJeton", "pnEtendue"}},
      {"code, application propre", "agent@ministere.test", true, soaCodeGrant,
       {"gbScenario", "gbAppPerso", "pnPointTermAutorisation", "pnPointTermJeton", "pnEtendue", "cbPkce"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    auto f = Ouvrir(Parametres(HOTE, c.Login), c.Scenario);
    if (c.Choisi == soaDeviceGrant) f->rbDeviceGrant()->SetChecked(true);
    // With this login the code grant opens on the predefined registration, so the own application
    // is reached by going through the device grant and back. Choisi cannot tell this row from the
    // others with the code grant, hence the test on its name.
    if (std::string(c.Nom).find("code, application propre") == 0)
    {
      f->rbDeviceGrant()->SetChecked(true);
      f->rbCodeGrant()->SetChecked(true);
    }
    // Shown for real here, because the checks below read isVisible and the positions, which are
    // settled once the window is laid out.
    f->show();
    std::vector<std::string> visibles;
    std::vector<QWidget*> empiles;
    for (QWidget* w : f->ControlesEmpiles())
      if (w->isVisible())
      {
        visibles.push_back(w->objectName().toStdString());
        empiles.push_back(w);
      }
    EXPECT_EQ(visibles, c.Visibles);
    // A control starts at or below the bottom of the one before it: after one at y 10 with height
    // 50, the next needs y 60 or more. Hidden controls were left out above, and the gap they leave
    // is not checked.
    for (std::size_t i = 1; i < empiles.size(); ++i)
      EXPECT_GE(empiles[i]->y(), empiles[i - 1]->y() + empiles[i - 1]->height()) << visibles[i];
    EXPECT_GE(f->ClientHeight(), f->btnValider()->y() + f->btnValider()->height());

    // The focus chain through the shown inputs: stacked groups in order, then the buttons.
    auto rang = [&](QWidget* AWidget) -> int {
      for (std::size_t i = 0; i < empiles.size(); ++i)
        if (empiles[i] == AWidget || empiles[i]->isAncestorOf(AWidget)) return static_cast<int>(i);
      for (auto [b, r] : std::initializer_list<std::pair<QWidget*, int>>{{f->btnDemanderJetons(), 100},
                                                                         {f->btnActualiserJetons(), 101},
                                                                         {f->btnTestEMail(), 102},
                                                                         {f->btnAnnuler(), 103},
                                                                         {f->btnValider(), 104}})
        if (b == AWidget) return r;
      return -1;
    };
    QWidget* depart = empiles.front();
    QWidget* w = depart;
    std::vector<int> rangs;
    // Qt's focus chain is a ring that also passes through widgets that take no focus. The walk
    // starts at the first stacked control and ends on coming back to it, on reaching the dialog
    // itself, or at 100 ranks, which keeps a broken chain from looping for ever.
    do
    {
      if (w->isVisible() && w->focusPolicy() & Qt::TabFocus)
        if (const int r = rang(w); r >= 0) rangs.push_back(r);
      w = w->nextInFocusChain();
    } while (w != depart && w != f.get() && rangs.size() < 100);
    // Without this, a chain in which nothing was recognised would pass the next check, which has
    // nothing to compare.
    ASSERT_FALSE(rangs.empty());
    // Equal ranks are allowed because a group holds several inputs: 0, 1, 1, 2, 100 passes, while
    // 2 followed by 1 means that the tab key goes back up.
    for (std::size_t i = 1; i < rangs.size(); ++i) EXPECT_LE(rangs[i - 1], rangs[i]) << ::testing::PrintToString(rangs);
  }
}

// Tokens: refresh refused without them, a request refused on an incomplete
// configuration, the token line and the buttons' states.
TEST_F(ConfigOAuth, JetonsEtConfigurationIncomplete)
{
  auto f = Ouvrir(Parametres("smtp.ecole.fr", "prof@ecole.fr", ConfigPerso("mon-app")));
  EXPECT_EQ(f->lbInfoJetons()->Caption(), "Il n'y a pas de jeton OAuth pour l'instant");
  EXPECT_FALSE(f->btnActualiserJetons()->isEnabled());
  // The handler is called directly, since a click on a disabled button does nothing. It has to
  // refuse by itself, without relying on the button's state, and before it needs the HTTP session,
  // which is null here.
  f->btnActualiserJetonsClick();
  EXPECT_EQ(FMessages, std::vector<std::string>{"E:La configuration OAuth est incomplète."});
  FMessages.clear();
  // One missing field is enough for the refusal. The message is the same as for the refresh, so
  // the journal was emptied first to show that this call wrote it.
  f->edPointTermJeton()->clear();
  f->btnDemanderJetonsClick();
  EXPECT_EQ(FMessages, std::vector<std::string>{"E:La configuration OAuth est incomplète."});
  EXPECT_FALSE(f->Parametres().ConfigSmtp.ConfigOAuth.AvecJetons);

  // With tokens: the expiry shown, refresh allowed, the test only while valid.
  TypeConfigOAuthSmtp avec = ConfigPerso("mon-app");
  avec.AvecJetons = true;
  avec.JetonAcces = TypeMotDePasseChiffre::Create("a");
  avec.JetonActualisation = TypeMotDePasseChiffre::Create("r");
  // The expiry is on the scale of TickCountActuel, in milliseconds: 3600000 is one hour ahead. It
  // is computed at run time, since a fixed value would end up in the past.
  avec.ExpirationJetonAcces = TickCountActuel() + 3600000;
  auto g = Ouvrir(Parametres("smtp.ecole.fr", "prof@ecole.fr", avec));
  // rfind with position 0 tests the beginning of the text only. What follows is the expiry, which
  // changes with each run.
  EXPECT_EQ(g->lbInfoJetons()->Caption().rfind(
                "Il y a un jeton d'accès et un jeton d'actualisation OAuth. Expiration du jeton d'accès : ", 0),
            0u)
      << g->lbInfoJetons()->Caption();
  EXPECT_TRUE(g->btnActualiserJetons()->isEnabled());
  EXPECT_TRUE(g->btnTestEMail()->isVisibleTo(g.get()));
  EXPECT_TRUE(g->btnTestEMail()->isEnabled());
  // Expired by one second: the dialog has both tokens, but the mail test is no longer offered.
  avec.ExpirationJetonAcces = TickCountActuel() - 1000;
  auto h = Ouvrir(Parametres("smtp.ecole.fr", "prof@ecole.fr", avec));
  EXPECT_FALSE(h->btnTestEMail()->isEnabled());
  // No login: no test button.
  auto i = Ouvrir(Parametres("smtp.ecole.fr", "", avec));
  EXPECT_FALSE(i->btnTestEMail()->isVisibleTo(i.get()));
  EXPECT_EQ(i->Caption(), "Configuration OAuth");
}

// Polls every few milliseconds instead of the provider's pace.
class THorlogeRapide : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeRapide, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  void Demarrer(std::int32_t, std::function<void()> ATic) override
  {
    // A connection outlives Arreter. Without removing the old one, a second Demarrer would add its
    // function to the first and a timeout would call both.
    FTimer.disconnect();
    QObject::connect(&FTimer, &QTimer::timeout, [ATic] { ATic(); });
    FTimer.start(5);
  }
  void Arreter() override { FTimer.stop(); }

private:
  QTimer FTimer;
};
KV_CLASSE_IMPL(THorlogeRapide)

// The whole way against the stand-in provider and its browser gateway: the dialog's code
// grant and refresh write into its copy only; once validated, the configuration it gives
// back is what the storage writes, tokens enciphered in "Config.xcfg".
class JetonsReels : public parametres_smtp_test::EnvironnementParametresSMTP
{
protected:
  void SetUp() override
  {
    // The base class prepares the folders used by the storage strategy, so it comes first here and
    // last in TearDown.
    EnvironnementParametresSMTP::SetUp();
    ASSERT_EQ(FPointTerm.Echec(), "");
    FBoucle = CreerBoucleQt();
    // The main loop is global to the process: the previous one is kept to be put back. The tests
    // wait on this same Qt loop, which lets the answers and the dialog's events be handled
    // together.
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FSession = std::make_unique<TSessionClientsHttp>(TypeInfoCreationSessionClientsHttp{"Essai/1.0", {}, false, false, false});
    FSession->DefinirAutoritesDeConfiance(FPointTerm.FichierCertificat());
    FCle = OptionsCommunProduits.ClePasserelleNavigateur;
    OptionsCommunProduits.ClePasserelleNavigateur = outils::TPointTermJetonSimule::CLE_PASSERELLE;
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(
            NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessages>(FMessages).get()).get()));
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    OptionsCommunProduits.ClePasserelleNavigateur = FCle;
    // The session goes before the wait, and both before the previous main loop returns. FBoucle is
    // destroyed later with the fixture, so nothing made on it is left by then.
    FSession.reset();
    FAttente = nullptr;
    DefinirBouclePrincipale(FBouclePrecedente);
    EnvironnementParametresSMTP::TearDown();
  }
  // A code grant on the simulated endpoint holding the tokens given, the access one valid
  // AValiditeMs more.
  TypeConfigOAuthSmtp AvecJetons(const std::string& AAcces, const std::string& AActualisation, std::int64_t AValiditeMs)
  {
    TypeConfigOAuthSmtp o;
    o.Scenario = soaCodeGrant;
    o.IdClient = TypeLoginChiffre::Create("client-1");
    o.PointTermAutorisation = FPointTerm.UrlAutorisation();
    o.PointTermJeton = FPointTerm.Url();
    o.Etendue = "https://r/SMTP.Send offline_access";
    o.AvecJetons = true;
    o.JetonAcces = TypeMotDePasseChiffre::Create(AAcces);
    o.JetonActualisation = TypeMotDePasseChiffre::Create(AActualisation);
    o.ExpirationJetonAcces = TickCountActuel() + AValiditeMs;
    o.InitialiserValeursChiffrees();
    return o;
  }

  // Declared first among the members, so it is destroyed last, after the session that sends
  // requests to it.
  outils::TPointTermJetonSimule FPointTerm{true};
  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
  TRef<IAttente> FAttente;
  std::unique_ptr<TSessionClientsHttp> FSession;
  std::string FCle;
  std::vector<std::string> FMessages;
};

TEST_F(JetonsReels, CodeGrantPuisActualisationJusquAuFichier)
{
  TypeConfigOAuthSmtp o;
  o.Scenario = soaCodeGrant;
  o.IdClient = TypeLoginChiffre::Create("client-1");
  o.PointTermAutorisation = FPointTerm.UrlAutorisation();
  o.PointTermJeton = FPointTerm.Url();
  o.Etendue = "https://r/SMTP.Send offline_access";
  o.Pkce = true;
  o.InitialiserValeursChiffrees();
  // Const and read again after the request: the dialog must change its own copy only.
  const TypeParametresSmtp parametres = Parametres("smtp.ecole.fr", "ann@exemple.test", o);
  TFicheConfigOAuthSmtp fiche(nullptr, nullptr, FSession.get(), FAttente.get(), parametres, FPointTerm.UrlPasserelle(),
                              false, nullptr);
  // Replaces the polling clock before the request starts; the dialog would otherwise wait at the
  // provider's pace.
  fiche.DefinirHorlogeInterrogation(NouveauRef<THorlogeRapide>().get());

  FPointTerm.Programmer({outils::TPointTermJetonSimule::JetonAccorde("acces-obtenu-5d1", 3600, "actualisation-obtenu-8e2")});
  fiche.btnDemanderJetonsClick();
  // The click returns before the tokens exist. The message is the sign of the end, whether success
  // or failure, and the text is compared afterwards, so an error is reported at once and not after
  // the 60 s limit.
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !FMessages.empty(); }, 60000));
  ASSERT_EQ(FMessages, std::vector<std::string>{"I:Les jetons OAuth ont été obtenus avec succès."});
  EXPECT_TRUE(fiche.btnActualiserJetons()->isEnabled());
  EXPECT_EQ(fiche.lbInfoJetons()->Caption().rfind("Il y a un jeton d'accès et un jeton d'actualisation OAuth.", 0), 0u);
  EXPECT_FALSE(parametres.ConfigSmtp.ConfigOAuth.AvecJetons) << "the caller's settings are not touched";

  // Emptied before the refresh; the message of the first request would otherwise end the next wait
  // immediately.
  FMessages.clear();
  // The empty last argument makes an answer without a refresh token. The one obtained before must
  // then be kept, or the next refresh would have nothing to send.
  FPointTerm.Programmer({outils::TPointTermJetonSimule::JetonAccorde("acces-actualise-3b7", 3600, "")});
  fiche.btnActualiserJetonsClick();
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !FMessages.empty(); }, 60000));
  ASSERT_EQ(FMessages, std::vector<std::string>{"I:Les jetons OAuth ont été actualisés avec succès."});

  const TypeConfigOAuthSmtp rendue = fiche.ConfigOAuth();
  EXPECT_TRUE(rendue.AvecJetons);
  EXPECT_EQ(rendue.JetonAcces.Valeur(), "acces-actualise-3b7");
  EXPECT_EQ(rendue.JetonActualisation.Valeur(), "actualisation-obtenu-8e2") << "kept when the refresh gives none";

  // Does what a caller does after validation: the dialog writes nothing to disk, so its OAuth part
  // is put in a copy of the settings and given to the storage.
  TypeConfigSmtp config = parametres.ConfigSmtp.Dupliquer();
  config.ConfigOAuth = rendue;
  auto strategie = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  strategie->Ecrire(config);
  std::ifstream in(Fichier(), std::ios::binary);
  const std::string fichier{std::istreambuf_iterator<char>(in), {}};
  // The searches below look for an absence, which an empty or unread file would satisfy.
  ASSERT_FALSE(fichier.empty());
  // The replaced access token is searched for too, since it must not remain in the file in plain
  // text either.
  for (const char* secret : {"acces-actualise-3b7", "actualisation-obtenu-8e2", "acces-obtenu-5d1"})
    EXPECT_EQ(fichier.find(secret), std::string::npos) << secret;
  // Reading back shows that the tokens are in the file in another form, and not simply missing
  // from it.
  const TypeConfigSmtp relue = strategie->Lire();
  EXPECT_EQ(relue.ConfigOAuth.JetonAcces.Valeur(), "acces-actualise-3b7");
  EXPECT_EQ(relue.ConfigOAuth.JetonActualisation.Valeur(), "actualisation-obtenu-8e2");
}
// The refresh clicked with the token endpoint held: the click returns at once, the dialog's
// fields take what is typed meanwhile, a second click sends nothing, and the tokens and the
// message come with the answer.
TEST_F(JetonsReels, ActualisationRepondueTardLaFicheServie)
{
  const TypeConfigOAuthSmtp o = AvecJetons("acces-avant", "actualisation-avant", 60000);
  TFicheConfigOAuthSmtp fiche(nullptr, nullptr, FSession.get(), FAttente.get(),
                              Parametres("smtp.ecole.fr", "ann@exemple.test", o), FPointTerm.UrlPasserelle(), false,
                              nullptr);
  fiche.show();
  // The clicks and the focus below go through real window events, which need the window exposed
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  FPointTerm.Programmer({outils::TPointTermJetonSimule::JetonAccorde("acces-tardif-4c1", 3600, "")});
  // The answer is prepared and then held back, so the endpoint receives the request but the
  // refresh stays unfinished until Relacher.
  FPointTerm.Retenir();
  const std::size_t avant = FPointTerm.Requetes().size();
  QTest::mouseClick(fiche.btnActualiserJetons(), Qt::LeftButton);
  // Waits until the first request has arrived. The second click is then certain to fall during a
  // refresh, which is the case to test.
  ASSERT_EQ(FPointTerm.AttendreRequetes(avant + 1), avant + 1);

  fiche.edEtendue()->setFocus();
  // Selecting the old scope first makes the typed text replace it.
  fiche.edEtendue()->selectAll();
  QTest::keyClicks(fiche.edEtendue(), "etendue-tapee");
  QTest::mouseClick(fiche.btnActualiserJetons(), Qt::LeftButton);
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return fiche.edEtendue()->text() == "etendue-tapee"; }, 10000));
  EXPECT_EQ(FPointTerm.Requetes().size(), avant + 1) << "one refresh at a time";
  EXPECT_TRUE(FMessages.empty()) << "nothing told before the answer";
  // Until the answer comes, the dialog gives back the access token it had, not an empty or
  // half-changed set.
  EXPECT_EQ(fiche.ConfigOAuth().JetonAcces.Valeur(), "acces-avant");

  FPointTerm.Relacher();
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !FMessages.empty(); }, 30000));
  EXPECT_EQ(FMessages, std::vector<std::string>{"I:Les jetons OAuth ont été actualisés avec succès."});
  const TypeConfigOAuthSmtp rendue = fiche.ConfigOAuth();
  EXPECT_EQ(rendue.JetonAcces.Valeur(), "acces-tardif-4c1");
  EXPECT_EQ(rendue.JetonActualisation.Valeur(), "actualisation-avant") << "kept when the refresh gives none";
  // The answer changes the tokens alone. Rewriting the whole configuration from the state at the
  // time of the click would lose this text.
  EXPECT_EQ(rendue.Etendue, "etendue-tapee") << "what was typed meanwhile is kept";
  EXPECT_EQ(FPointTerm.Requetes().size(), avant + 1);
}
// The test mail clicked with the server stopped (kill -STOP): the click returns at once, the
// fields take what is typed meanwhile, a second click sends nothing more, and the outcome is
// told once the server answers.
TEST_F(JetonsReels, TestEMailServeurArreteLaFicheServie)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  const TypeConfigOAuthSmtp o = AvecJetons("acces-valable", "actualisation-valable", 3600000);
  TypeParametresSmtp p = Parametres("localhost", "direction@ecole.fr", o);
  p.ConfigSmtp.PortTcpServeur = sink.Port();
  p.ConfigSmtp.SansChiffrement = true;
  // 60 s is longer than the 10 s wait made while the server is stopped, so a timeout error cannot
  // come in place of the real outcome.
  p.ConfigSmtp.TimeOut = 60000;
  TFicheConfigOAuthSmtp fiche(nullptr, nullptr, FSession.get(), FAttente.get(), p, FPointTerm.UrlPasserelle(), false,
                              nullptr);
  fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  ASSERT_TRUE(fiche.btnTestEMail()->isEnabled());
  // Counted before the click: the access token is valid for an hour, so the token endpoint must
  // receive nothing during this test.
  const std::size_t avant = FPointTerm.Requetes().size();
  ::kill(sink.Pid(), SIGSTOP);
  // Resumes the server when a failed ASSERT leaves the test early; it would otherwise stay
  // stopped. It is declared after sink and so destroyed before it, while the process is still
  // there. On the normal path the signal is sent twice, which has no effect on a running process.
  struct Reprise
  {
    pid_t Pid;
    ~Reprise() { ::kill(Pid, SIGCONT); }
  } reprise{sink.Pid()};
  QTest::mouseClick(fiche.btnTestEMail(), Qt::LeftButton);
  fiche.edEtendue()->setFocus();
  fiche.edEtendue()->selectAll();
  QTest::keyClicks(fiche.edEtendue(), "etendue-tapee");
  QTest::mouseClick(fiche.btnTestEMail(), Qt::LeftButton);
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return fiche.edEtendue()->text() == "etendue-tapee"; }, 10000));
  EXPECT_TRUE(FMessages.empty()) << ::testing::PrintToString(FMessages);

  ::kill(sink.Pid(), SIGCONT);
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !FMessages.empty(); }, 30000));
  // Two clicks and one message: the second one was dropped, not queued until the server answered.
  EXPECT_EQ(FMessages.size(), 1u) << ::testing::PrintToString(FMessages);
  EXPECT_EQ(fiche.edEtendue()->text(), "etendue-tapee");
  EXPECT_EQ(FPointTerm.Requetes().size(), avant) << "valid tokens: no refresh";
}
}  // namespace fiche_config_oauth_smtp_test

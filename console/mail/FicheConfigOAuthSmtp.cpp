/*
 * Edits the OAuth registration used to send mail by SMTP, and obtains, refreshes and tries its
 * tokens. The constructor works on a duplicate of the settings, decides from the server name and
 * the login which predefined registration to offer, then builds the controls and loads them.
 * FScenario and FAppPredefinieUtilisee steer the rest: ChargerConfig fills the fields,
 * MajVisibilite stacks those that apply, and LireConfig writes them back into FParametres before a
 * token request, a test mail or the reading of ConfigOAuth. Tokens arrive through a completion
 * callback and go straight into FParametres.
 */
#include "console/mail/FicheConfigOAuthSmtp.h"

#include <QPointer>

#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

#include <exception>

#include "console/mail/EnvoiEMail.h"
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "console/mail/ProtectionEnvoiCasParCas.h"
#include "console/mail/RecuperateurJetonOAuth2ClientGraphique.h"
#include "console/mail/TestParametresSMTP.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/NommerControle.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Resultat.h"
#include "framework/application/UrlRedirection.h"
#include "framework/core/CodeLangueCourante.h"
#include "framework/core/Dates.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TFicheConfigOAuthSmtp)

namespace
{
// The endpoints' paths on the identity platform, and the scope after the resource.
constexpr const char* CHEMIN_AUTORISATION_COMMUN = "/common/oauth2/v2.0/authorize";
constexpr const char* CHEMIN_PERIPHERIQUE_COMMUN = "/common/oauth2/v2.0/devicecode";
constexpr const char* CHEMIN_JETON_COMMUN = "/common/oauth2/v2.0/token";
constexpr const char* CHEMIN_AUTORISATION_ORGANISATIONS = "/organizations/oauth2/v2.0/authorize";
constexpr const char* CHEMIN_JETON_ORGANISATIONS = "/organizations/oauth2/v2.0/token";
constexpr const char* PERMISSION_ENVOI_SMTP = "/SMTP.Send";
// The standard scope that asks for a refresh token, without which the tokens could not be renewed
// later.
constexpr const char* ETENDUE_ACTUALISATION = "offline_access";

const auto& OptionsOAuth() { return OptionsCommunProduits.OAuthSmtp; }

// Strips every slash at the end, so that "base//" and "base" give the same result and the paths,
// which begin with a slash, join with exactly one.
std::string SansBarreFinale(std::string ATexte)
{
  while (!ATexte.empty() && ATexte.back() == '/') ATexte.pop_back();
  return ATexte;
}

std::string Etendue() { return SansBarreFinale(OptionsOAuth().RessourceEtendue) + PERMISSION_ENVOI_SMTP + " " + ETENDUE_ACTUALISATION; }

// An identifier option in its stored form; empty when unset or unreadable.
bool LireIdentifiant(const std::string& AHexa, TypeLoginChiffre& AIdentifiant)
{
  if (AHexa.empty()) return false;
  try
  {
    AIdentifiant = TypeLoginChiffre::CreateHexa(AHexa);
    return !AIdentifiant.Valeur().empty();
  }
  catch (const std::exception&)
  {
    // An option that cannot be decoded counts as unset: a bad setting hides the registration and
    // the dialog still opens.
    return false;
  }
}

// Compares the clear values. Two empty identifiers are equal, so callers first make sure that one
// side is set; an identifier that cannot be read equals nothing.
bool MemeIdentifiant(const TypeLoginChiffre& A, const TypeLoginChiffre& B)
{
  try
  {
    return A.Valeur() == B.Valeur();
  }
  catch (const std::exception&)
  {
    return false;
  }
}

std::string RognerSaisie(const QString& ATexte) { return std::string(RognerEspaces(ATexte.toStdString())); }
}  // namespace

// The predefined registrations.

bool TypeEnregistrementsOAuthPredefinis::AvecKovalin(TypeScenarioOAuth) const
{
  // The scenario is not looked at: with one client identifier, both scenarios are offered or
  // neither. It takes the platform address, the SMTP host and a readable identifier.
  TypeLoginChiffre id;
  return !OptionsOAuth().UrlPlateformeIdentite.empty() && !HoteSmtp().empty() &&
         LireIdentifiant(OptionsOAuth().IdClientKovalin, id);
}

// Builds the registration without checking that it is available. Ask AvecKovalin first, as an
// unset option here leaves the identifier blank or the endpoints without their base.
TypeConfigOAuthSmtp TypeEnregistrementsOAuthPredefinis::Kovalin(TypeScenarioOAuth AScenario) const
{
  TypeConfigOAuthSmtp c;
  c.Scenario = AScenario;
  LireIdentifiant(OptionsOAuth().IdClientKovalin, c.IdClient);
  if (!OptionsOAuth().SecretClientKovalin.empty())
  {
    try
    {
      c.SecretClient = TypeMotDePasseChiffre::CreateHexa(OptionsOAuth().SecretClientKovalin);
    }
    catch (const std::exception&)
    {
      c.SecretClient = TypeMotDePasseChiffre();
    }
  }
  const std::string base = SansBarreFinale(OptionsOAuth().UrlPlateformeIdentite);
  // Only the endpoint of the chosen scenario is filled, the other staying empty; PKCE, below,
  // likewise goes with the code grant alone.
  if (AScenario == soaCodeGrant)
    c.PointTermAutorisation = base + CHEMIN_AUTORISATION_COMMUN;
  else
    c.PointTermPeripherique = base + CHEMIN_PERIPHERIQUE_COMMUN;
  c.PointTermJeton = base + CHEMIN_JETON_COMMUN;
  c.Etendue = Etendue();
  c.Pkce = AScenario == soaCodeGrant;
  c.InitialiserValeursChiffrees();
  return c;
}

bool TypeEnregistrementsOAuthPredefinis::AvecMinistere() const
{
  TypeLoginChiffre id;
  return !OptionsOAuth().UrlPlateformeIdentite.empty() && !HoteSmtp().empty() &&
         LireIdentifiant(OptionsOAuth().IdClientMinistere, id);
}

// Code grant only, with PKCE and no client secret, and on the "organizations" paths instead of the
// "common" ones. AvecMinistere must have answered true.
TypeConfigOAuthSmtp TypeEnregistrementsOAuthPredefinis::Ministere() const
{
  TypeConfigOAuthSmtp c;
  c.Scenario = soaCodeGrant;
  LireIdentifiant(OptionsOAuth().IdClientMinistere, c.IdClient);
  const std::string base = SansBarreFinale(OptionsOAuth().UrlPlateformeIdentite);
  c.PointTermAutorisation = base + CHEMIN_AUTORISATION_ORGANISATIONS;
  c.PointTermJeton = base + CHEMIN_JETON_ORGANISATIONS;
  c.Etendue = Etendue();
  c.Pkce = true;
  c.InitialiserValeursChiffrees();
  return c;
}

std::string TypeEnregistrementsOAuthPredefinis::HoteSmtp() const
{
  return std::string(RognerEspaces(OptionsOAuth().HoteSmtp));
}

// Tests the end of the login against each entry of a semicolon-separated option, without regard to
// case or to the spaces around an entry. With "@aa.fr; @bb.fr", a login ending in "@BB.fr" is
// lowered and matches the second entry.
bool TypeEnregistrementsOAuthPredefinis::EstLoginMinistere(const std::string& ALogin) const
{
  const QString login = QString::fromStdString(ALogin).toLower();
  for (const QString& d : QString::fromStdString(OptionsOAuth().DomainesMinistere).split(';', Qt::SkipEmptyParts))
  {
    const QString domaine = d.trimmed().toLower();
    // A blank entry must be skipped: every string ends with the empty one, so any login would
    // match.
    if (!domaine.isEmpty() && login.endsWith(domaine)) return true;
  }
  return false;
}

bool TypeEnregistrementsOAuthPredefinis::EstIdKovalin(const TypeLoginChiffre& AIdClient) const
{
  TypeLoginChiffre id;
  // The reading comes first: an unset option gives false here, whereas comparing it with an empty
  // AIdClient would find them the same.
  return LireIdentifiant(OptionsOAuth().IdClientKovalin, id) && MemeIdentifiant(id, AIdClient);
}

bool TypeEnregistrementsOAuthPredefinis::EstIdMinistere(const TypeLoginChiffre& AIdClient) const
{
  TypeLoginChiffre id;
  return LireIdentifiant(OptionsOAuth().IdClientMinistere, id) && MemeIdentifiant(id, AIdClient);
}

// The dialog.

TFicheConfigOAuthSmtp::TFicheConfigOAuthSmtp(QObject* AOwner, IInformationApplication* AInformationApplication,
                                             TSessionClientsHttp* ASession, IAttente* AAttente,
                                             const TypeParametresSmtp& AParametres, std::string AUrlPasserelle,
                                             bool AAfficherScenario, TCustomTraceur* ATraceur)
    : TKVSkinForm(AOwner),
      FInformationApplication(AInformationApplication),
      FSession(ASession),
      FAttente(AAttente),
      FParametres(AParametres.Dupliquer()),
      FUrlPasserelle(std::move(AUrlPasserelle)),
      FAfficherScenario(AAfficherScenario),
      FTraceur(ATraceur)
{
  // A reference into the form's own duplicate: what follows changes FParametres, and the caller
  // gets the outcome through ConfigOAuth().
  TypeConfigOAuthSmtp& config = FParametres.ConfigSmtp.ConfigOAuth;
  try
  {
    FLoginHint = FParametres.ConfigSmtp.Identifiant.Valeur();
  }
  catch (const std::exception&)
  {
    // Without a readable login the dialog still opens: no ministry domain matches, the token
    // request gets an empty hint and the test button stays hidden.
    FLoginHint.clear();
  }

  const TypeEnregistrementsOAuthPredefinis predefinis;
  bool effacer = false;
  const std::string hote = predefinis.HoteSmtp();
  // The predefined registrations go with one host, so they are offered only when the configured
  // server is that host, outer spaces and case aside.
  if (!hote.empty() && EgalSansCasseAscii(std::string(RognerEspaces(FParametres.ConfigSmtp.NomServeur)), hote))
  {
    const bool loginMinistere = predefinis.EstLoginMinistere(FLoginHint);
    const bool inversion = ShiftEtCtrlEnfonces();
    // The two flags being equal gives the maker's registration: an ordinary login without the keys
    // (false, false), or a ministry login with them (true, true). A ministry login alone, or an
    // ordinary login with the keys, gives the ministry's. The keys are read once, while the form
    // is being constructed.
    if (loginMinistere == inversion)
    {
      for (TypeScenarioOAuth s : {soaCodeGrant, soaDeviceGrant})
      {
        FAvecAppPredefinie[s] = predefinis.AvecKovalin(s);
        if (FAvecAppPredefinie[s]) FAppPredefinie[s] = predefinis.Kovalin(s);
      }
      FTexteAppPredefinie = LoadResString(FicheConfigOAuthSmtp_RS_AppKovalin);
      effacer = predefinis.EstIdMinistere(config.IdClient);
    }
    else
    {
      FAvecAppPredefinie[soaCodeGrant] = predefinis.AvecMinistere();
      if (FAvecAppPredefinie[soaCodeGrant]) FAppPredefinie[soaCodeGrant] = predefinis.Ministere();
      FTexteAppPredefinie = LoadResString(FicheConfigOAuthSmtp_RS_AppMinistere);
      effacer = predefinis.EstIdKovalin(config.IdClient);
    }
  }
  else
    effacer = predefinis.EstIdKovalin(config.IdClient) || predefinis.EstIdMinistere(config.IdClient);
  // Another registration's credentials are never sent to this server.
  if (effacer)
  {
    config.IdClient = TypeLoginChiffre::Create("");
    config.SecretClient = TypeMotDePasseChiffre::Create("");
  }
  // Set even when no registration is offered, since this slot is also the model for an empty
  // configuration, which thus starts with PKCE.
  FAppPredefinie[soaCodeGrant].Pkce = true;
  for (TypeConfigOAuthSmtp& c : FAppPredefinie) c.InitialiserValeursChiffrees();
  // Tested after the clearing above, so a configuration left empty by it takes the model's values
  // too. The fields are copied one by one, and the token fields are not among them.
  if (config.EstVide())
  {
    const TypeConfigOAuthSmtp modele = FAppPredefinie[soaCodeGrant].Dupliquer();
    config.Scenario = modele.Scenario;
    config.IdClient = modele.IdClient;
    config.SecretClient = modele.SecretClient;
    config.PointTermAutorisation = modele.PointTermAutorisation;
    config.PointTermJeton = modele.PointTermJeton;
    config.PointTermPeripherique = modele.PointTermPeripherique;
    config.Etendue = modele.Etendue;
    config.Pkce = modele.Pkce;
  }
  config.InitialiserValeursChiffrees();

  // The order matters: KVSkinFormCreate writes captions on the controls made here and loads the
  // configuration settled above.
  CreerComposants();
  KVSkinFormCreate();
}

TFicheConfigOAuthSmtp::~TFicheConfigOAuthSmtp() = default;

// Creates and names the controls, with sizes scaled to the screen. Those placed directly on the
// form get no position here: MajVisibilite sets it according to what is shown.
void TFicheConfigOAuthSmtp::CreerComposants()
{
  QWidget* client = this;
  auto label = [&](QWidget* AParent, const char* ANom) {
    TKVLabel* l = NommerControle(new TKVLabel(AParent), ANom);
    l->setWordWrap(true);
    l->SetAutoSizeLabel(false);
    return l;
  };
  auto bouton = [&](QWidget* AParent, const char* ANom) {
    TKVButton* b = NommerControle(new TKVButton(AParent), ANom);
    b->SetAutoSize(false);
    return b;
  };
  const auto S = [](std::int32_t AValeur) { return ScaleToDPI(AValeur); };
  const std::int32_t largeur = S(560);
  const std::int32_t lGroupe = largeur - S(16);
  const std::int32_t hLigne = S(22);

  FgbScenario = NommerControle(new TKVGroupBox(client), "gbScenario");
  FgbScenario->resize(lGroupe, S(74));
  FrbCodeGrant = NommerControle(new TKVRadioButton(FgbScenario), "rbCodeGrant");
  FrbDeviceGrant = NommerControle(new TKVRadioButton(FgbScenario), "rbDeviceGrant");
  FrbCodeGrant->SetAutoSize(false);
  FrbDeviceGrant->SetAutoSize(false);
  FrbCodeGrant->setGeometry(S(12), S(22), lGroupe - S(24), hLigne);
  FrbDeviceGrant->setGeometry(S(12), S(46), lGroupe - S(24), hLigne);
  FrbCodeGrant->SetOnClick([this](TObject*) { rbCodeGrantClick(); });
  FrbDeviceGrant->SetOnClick([this](TObject*) { rbDeviceGrantClick(); });

  FgbAppPerso = NommerControle(new TKVGroupBox(client), "gbAppPerso");
  FgbAppPerso->resize(lGroupe, S(110));
  FlbIdClient = label(FgbAppPerso, "lbIdClient");
  FlbIdClient->setGeometry(S(12), S(24), S(90), hLigne);
  FedIdClient = NommerControle(new TKVEdit(FgbAppPerso), "edIdClient");
  FedIdClient->setGeometry(S(104), S(22), lGroupe - S(116), hLigne);
  FlbSecretClient = label(FgbAppPerso, "lbSecretClient");
  FlbSecretClient->setGeometry(S(12), S(52), S(90), hLigne);
  FedSecretClient = NommerControle(new TKVEdit(FgbAppPerso), "edSecretClient");
  FedSecretClient->setGeometry(S(104), S(50), lGroupe - S(116), hLigne);
  FbtnVersAppKovalin = bouton(FgbAppPerso, "btnVersAppKovalin");
  FbtnVersAppKovalin->setGeometry(lGroupe - S(12) - S(250), S(78), S(250), S(24));
  connect(FbtnVersAppKovalin, &QPushButton::clicked, this, [this] { btnVersAppKovalinClick(); });

  FgbAppKovalin = NommerControle(new TKVGroupBox(client), "gbAppKovalin");
  FgbAppKovalin->resize(lGroupe, S(84));
  FlbAppKovalin = label(FgbAppKovalin, "lbAppKovalin");
  FlbAppKovalin->setAlignment(Qt::AlignCenter);
  FlbAppKovalin->setGeometry(S(12), S(22), lGroupe - S(24), hLigne);
  FbtnVersAppPerso = bouton(FgbAppKovalin, "btnVersAppPerso");
  FbtnVersAppPerso->setGeometry(lGroupe - S(12) - S(250), S(52), S(250), S(24));
  connect(FbtnVersAppPerso, &QPushButton::clicked, this, [this] { btnVersAppPersoClick(); });

  // Puts a label over an edit in one panel, so that hiding the panel hides both. The two controls
  // come back through the reference parameters.
  auto panneauSaisie = [&](const char* APanel, const char* ALabel, const char* AEdit, TKVLabel*& ALabelCree,
                           TKVEdit*& AEditCree) {
    TKVCustomSkinPanel* p = NommerControle(new TKVSkinPanel(client), APanel);
    p->resize(lGroupe, S(48));
    ALabelCree = label(p, ALabel);
    ALabelCree->setGeometry(S(4), 0, lGroupe - S(8), hLigne);
    AEditCree = NommerControle(new TKVEdit(p), AEdit);
    AEditCree->setGeometry(S(4), S(22), lGroupe - S(8), hLigne);
    return p;
  };
  FpnPointTermAutorisation = panneauSaisie("pnPointTermAutorisation", "lbPointTermAutorisation",
                                           "edPointTermAutorisation", FlbPointTermAutorisation, FedPointTermAutorisation);
  FpnPointTermPeripherique = panneauSaisie("pnPointTermPeripherique", "lbPointTermPeripherique",
                                           "edPointTermPeripherique", FlbPointTermPeripherique, FedPointTermPeripherique);
  FpnPointTermJeton =
      panneauSaisie("pnPointTermJeton", "lbPointTermJeton", "edPointTermJeton", FlbPointTermJeton, FedPointTermJeton);
  FpnEtendue = panneauSaisie("pnEtendue", "lbEtendue", "edEtendue", FlbEtendue, FedEtendue);
  FcbPkce = NommerControle(new TKVCheckBox(client), "cbPkce");
  FcbPkce->SetAutoSize(false);
  FcbPkce->resize(lGroupe, hLigne);
  FcbPkce->SetCheckedSansClic(true);

  FlbInfoJetons = label(client, "lbInfoJetons");
  FlbEnSavoirPlus = label(client, "lbEnSavoirPlus");
  FlbEnSavoirPlus->SetLblStyle(lHyperText);
  FlbEnSavoirPlus->installEventFilter(this);
  FbtnDemanderJetons = bouton(client, "btnDemanderJetons");
  FbtnActualiserJetons = bouton(client, "btnActualiserJetons");
  FbtnTestEMail = bouton(client, "btnTestEMail");
  FbtnAnnuler = bouton(client, "btnAnnuler");
  FbtnValider = bouton(client, "btnValider");
  connect(FbtnDemanderJetons, &QPushButton::clicked, this, [this] { btnDemanderJetonsClick(); });
  connect(FbtnActualiserJetons, &QPushButton::clicked, this, [this] { btnActualiserJetonsClick(); });
  connect(FbtnTestEMail, &QPushButton::clicked, this, [this] { btnTestEMailClick(); });
  connect(FbtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FbtnValider, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  FbtnValider->setDefault(true);
}

void TFicheConfigOAuthSmtp::KVSkinFormCreate()
{
  SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Titre));
  FgbScenario->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Scenario));
  FrbCodeGrant->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_CodeGrant));
  FrbDeviceGrant->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_DeviceGrant));
  FgbAppPerso->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_EnregistrementApp));
  FgbAppKovalin->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_EnregistrementApp));
  FlbIdClient->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_IdClient));
  FlbSecretClient->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_SecretClient));
  FbtnVersAppKovalin->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_VersAppKovalin));
  FbtnVersAppPerso->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_VersAppPerso));
  FlbAppKovalin->SetCaption(FTexteAppPredefinie);
  FlbPointTermAutorisation->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_PointTermAutorisation));
  FlbPointTermPeripherique->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_PointTermPeripherique));
  FlbPointTermJeton->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_PointTermJeton));
  FlbEtendue->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Etendue));
  FcbPkce->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Pkce));
  FlbEnSavoirPlus->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_EnSavoirPlus));
  FbtnDemanderJetons->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_DemanderJetons));
  FbtnActualiserJetons->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_ActualiserJetons));
  FbtnTestEMail->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_TestEMail));
  FbtnAnnuler->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Annuler));
  FbtnValider->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_Valider));

  FgbScenario->setVisible(FAfficherScenario);
  // A test needs a login and complete sender accounts. Neither changes in this dialog, so the
  // button is hidden for good, whereas MajInfoJetons merely disables it while the tokens do not
  // allow a test.
  FbtnTestEMail->setVisible(!FLoginHint.empty() && !FParametres.ComptesExpediteur.ParametresIncomplets());
  FedSecretClient->setEchoMode(QLineEdit::Password);
  ChargerConfig(FParametres.ConfigSmtp.ConfigOAuth, true);
  MajVisibilite();
}

// Copies a configuration into the fields. The first load also derives the scenario and whether the
// predefined application is in use, which MajVisibilite needs afterwards; later loads, from a
// predefined registration, keep both as the caller set them.
void TFicheConfigOAuthSmtp::ChargerConfig(const TypeConfigOAuthSmtp& AConfig, bool APremierChargement)
{
  if (APremierChargement)
  {
    FScenario = AConfig.Scenario == soaDeviceGrant ? soaDeviceGrant : soaCodeGrant;
    // Settled before the credential fields are reached below, since it decides whether they are
    // filled.
    FAppPredefinieUtilisee =
        FAvecAppPredefinie[FScenario] && MemeIdentifiant(FAppPredefinie[FScenario].IdClient, AConfig.IdClient);
    (FScenario == soaCodeGrant ? FrbCodeGrant : FrbDeviceGrant)->SetCheckedSansClic(true);
    MajInfoJetons();
  }
  if (!FAppPredefinieUtilisee)
  {
    // The predefined credentials are never shown.
    try
    {
      FedIdClient->setText(QString::fromStdString(AConfig.IdClient.Valeur()));
      FedSecretClient->setText(QString::fromStdString(AConfig.SecretClient.Valeur()));
    }
    catch (const std::exception&)
    {
      // One unreadable value empties both fields, so an identifier already written does not stay
      // beside a missing secret.
      FedIdClient->clear();
      FedSecretClient->clear();
    }
  }
  FedPointTermAutorisation->setText(QString::fromStdString(AConfig.PointTermAutorisation));
  FedPointTermPeripherique->setText(QString::fromStdString(AConfig.PointTermPeripherique));
  FedPointTermJeton->setText(QString::fromStdString(AConfig.PointTermJeton));
  FedEtendue->setText(QString::fromStdString(AConfig.Etendue));
  FcbPkce->SetCheckedSansClic(AConfig.Pkce);
}

void TFicheConfigOAuthSmtp::LireConfig()
{
  TypeConfigOAuthSmtp& c = FParametres.ConfigSmtp.ConfigOAuth;
  c.Scenario = FScenario;
  if (FAppPredefinieUtilisee)
  {
    // Taken from the registration and not from the edits, which may still hold the user's own
    // credentials from before the switch.
    c.IdClient = FAppPredefinie[FScenario].IdClient.Dupliquer();
    c.SecretClient = FAppPredefinie[FScenario].SecretClient.Dupliquer();
  }
  else
  {
    c.IdClient = TypeLoginChiffre::Create(FedIdClient->text().toStdString());
    c.SecretClient = TypeMotDePasseChiffre::Create(FedSecretClient->text().toStdString());
  }
  c.PointTermAutorisation = RognerSaisie(FedPointTermAutorisation->text());
  c.PointTermPeripherique = RognerSaisie(FedPointTermPeripherique->text());
  c.PointTermJeton = RognerSaisie(FedPointTermJeton->text());
  c.Etendue = RognerSaisie(FedEtendue->text());
  c.Pkce = FcbPkce->Checked();
}

// Reads the fields at each call, so the result follows the screen whichever button closed the
// dialog; the caller must check the modal result.
TypeConfigOAuthSmtp TFicheConfigOAuthSmtp::ConfigOAuth()
{
  LireConfig();
  return FParametres.ConfigSmtp.ConfigOAuth.Dupliquer();
}

// The order of this list is both the order on screen and the tab order. A control added to the
// stack must be added here, or MajVisibilite will not place it.
std::vector<QWidget*> TFicheConfigOAuthSmtp::ControlesEmpiles() const
{
  return {FgbScenario, FgbAppPerso, FgbAppKovalin, FpnPointTermAutorisation, FpnPointTermPeripherique,
          FpnPointTermJeton, FpnEtendue, FcbPkce};
}

// Shows what applies to the scenario and the application in use, then recomputes the positions and
// the form's height. Call it after any change of FScenario or FAppPredefinieUtilisee.
void TFicheConfigOAuthSmtp::MajVisibilite()
{
  FgbAppPerso->setVisible(!FAppPredefinieUtilisee);
  FgbAppKovalin->setVisible(FAppPredefinieUtilisee);
  FbtnVersAppKovalin->setVisible(!FAppPredefinieUtilisee && FAvecAppPredefinie[FScenario]);
  FpnPointTermAutorisation->setVisible(FScenario == soaCodeGrant);
  FcbPkce->setVisible(FScenario == soaCodeGrant);
  FpnPointTermPeripherique->setVisible(FScenario == soaDeviceGrant);

  // The shown ones one under the other, the tab order following.
  const std::int32_t m = ScaleToDPI(8);
  // Running top of the next control. At a scale of 1, with the code grant, the scenario group and
  // a predefined application shown: 8, then 8 + 74 + 4 = 86, 86 + 84 + 4 = 174, three panels of 48
  // to 330, and the PKCE box to 356. The labels and buttons below bring the final height to 502.
  std::int32_t y = m;
  QWidget* precedent = nullptr;
  for (QWidget* w : ControlesEmpiles())
  {
    // isHidden and not a negated isVisible: before the form is shown, as when the constructor
    // comes here, isVisible is false for every child and nothing would be placed.
    if (w->isHidden()) continue;
    w->move(m, y);
    y += w->height() + ScaleToDPI(4);
    if (precedent) setTabOrder(precedent, w);
    precedent = w;
  }
  const std::int32_t largeur = ScaleToDPI(560);
  const std::int32_t hLigne = ScaleToDPI(22);
  y += ScaleToDPI(4);
  FlbInfoJetons->setGeometry(m, y, largeur - 2 * m, ScaleToDPI(36));
  y += ScaleToDPI(40);
  FlbEnSavoirPlus->setGeometry(m, y, largeur - 2 * m, hLigne);
  y += hLigne + ScaleToDPI(6);
  // Three buttons and four margins fill the width: at a scale of 1, (560 - 32) / 3 = 176, so they
  // start at 8, 192 and 376 and the last ends at 552.
  const std::int32_t lBouton = (largeur - 4 * m) / 3;
  std::int32_t x = m;
  for (TKVButton* b : {FbtnDemanderJetons, FbtnActualiserJetons, FbtnTestEMail})
  {
    b->setGeometry(x, y, lBouton, ScaleToDPI(26));
    x += lBouton + m;
  }
  y += ScaleToDPI(26) + ScaleToDPI(14);
  FbtnValider->setGeometry(largeur - m - ScaleToDPI(100), y, ScaleToDPI(100), ScaleToDPI(26));
  FbtnAnnuler->setGeometry(largeur - 2 * m - ScaleToDPI(200), y, ScaleToDPI(100), ScaleToDPI(26));
  if (precedent)
  {
    for (QWidget* w : std::initializer_list<QWidget*>{FbtnDemanderJetons, FbtnActualiserJetons, FbtnTestEMail,
                                                      FbtnAnnuler, FbtnValider})
    {
      setTabOrder(precedent, w);
      precedent = w;
    }
  }
  y += ScaleToDPI(26) + m;
  SetClientWidth(largeur);
  SetClientHeight(y);
}

void TFicheConfigOAuthSmtp::MajInfoJetons()
{
  const TypeConfigOAuthSmtp& c = FParametres.ConfigSmtp.ConfigOAuth;
  if (c.AvecJetons)
  {
    // The expiry is kept on the tick counter, not as a date, so the time left is added to the
    // present clock. An expiry at tick 5,000,000 seen at tick 1,400,000 leaves 3,600,000 ms, shown
    // as one hour from now; a past expiry gives a negative rest and an earlier time.
    const QDateTime expiration =
        QDateTime::currentDateTime().addMSecs(c.ExpirationJetonAcces - TickCountActuel());
    FlbInfoJetons->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_AvecJetons) + " " +
                              LoadResString(FicheConfigOAuthSmtp_RS_ExpirationJeton) + " " +
                              QLocale().toString(expiration, QLocale::ShortFormat).toStdString());
  }
  else
    FlbInfoJetons->SetCaption(LoadResString(FicheConfigOAuthSmtp_RS_SansJeton));
  FbtnActualiserJetons->setEnabled(c.AvecJetons);
  FbtnTestEMail->setEnabled(c.AvecJetons && !c.JetonsOAuthAMettreAJour());
}

void TFicheConfigOAuthSmtp::rbCodeGrantClick()
{
  ChoisirScenario(soaCodeGrant);
}

void TFicheConfigOAuthSmtp::rbDeviceGrantClick()
{
  ChoisirScenario(soaDeviceGrant);
}

// A predefined application stays in use when it offers the new scenario.
void TFicheConfigOAuthSmtp::ChoisirScenario(TypeScenarioOAuth AScenario)
{
  FScenario = AScenario;
  if (FAppPredefinieUtilisee)
  {
    if (FAvecAppPredefinie[FScenario])
      ChargerConfig(FAppPredefinie[FScenario], false);
    else
      FAppPredefinieUtilisee = false;
  }
  MajVisibilite();
}

// Replaces what was typed for the endpoints, the scope and PKCE by the registration's values. The
// credential edits keep their text, hidden, for a return to the user's own application.
void TFicheConfigOAuthSmtp::btnVersAppKovalinClick()
{
  if (!FAvecAppPredefinie[FScenario]) return;
  FAppPredefinieUtilisee = true;
  ChargerConfig(FAppPredefinie[FScenario], false);
  MajVisibilite();
}

// The endpoints, scope and PKCE of the predefined application stay in the fields as a starting
// point; its identifier and secret are not copied into the edits.
void TFicheConfigOAuthSmtp::btnVersAppPersoClick()
{
  FAppPredefinieUtilisee = false;
  MajVisibilite();
}

// Serves both token buttons: AActualiser renews the tokens held, otherwise new ones are asked for
// by the scenario chosen. The call returns at once or later, and the outcome is handled in the
// completion.
void TFicheConfigOAuthSmtp::Obtenir(bool AActualiser)
{
  // Replacing the operation while it runs would destroy it, so a second request is ignored.
  if (FRecuperateur && FRecuperateur->EnCours()) return;
  LireConfig();
  const TypeConfigOAuthSmtp& c = FParametres.ConfigSmtp.ConfigOAuth;
  if (c.ParametresIncomplets(AActualiser))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheConfigOAuthSmtp_RS_ConfigIncomplete));
    return;
  }
  // Destroys the finished operation before its successor is built; the assignment alone would have
  // both alive for a moment.
  FRecuperateur.reset();
  FRecuperateur = std::make_unique<TRecuperateurJetonsOAuth2ClientGraphique>(
      FSession, FScenario, FUrlPasserelle, c.PointTermAutorisation, c.PointTermPeripherique, c.PointTermJeton,
      c.IdClient, c.SecretClient, c.Etendue, FLoginHint, c.Pkce,
      AActualiser ? std::string() : LoadResString(FicheConfigOAuthSmtp_RS_Explications));
  if (FHorloge) FRecuperateur->DefinirHorlogeInterrogation(FHorloge.get());
  TRecuperateurJetonsOAuth2ClientGraphique::TJetons jetons;
  // The tokens held now go along, since a refresh works from the current refresh token.
  jetons.AvecJetons = c.AvecJetons;
  jetons.JetonAcces = c.JetonAcces;
  jetons.JetonActualisation = c.JetonActualisation;
  jetons.ExpirationJetonAcces = c.ExpirationJetonAcces;
  // The form owns the operation: its completion never outlives the form.
  auto fin = [this, AActualiser](const std::exception_ptr& AErreur,
                                 const TRecuperateurJetonsOAuth2ClientGraphique::TJetons& AJetons) {
    if (AErreur)
    {
      try
      {
        // An exception pointer has to be rethrown to reach its message. The tokens held before
        // stay in place.
        std::rethrow_exception(AErreur);
      }
      catch (const std::exception& e)
      {
        SignalerErreurSimpleSansTitre(e.what());
      }
      return;
    }
    if (!AJetons.RecuperationOk) return;
    TypeConfigOAuthSmtp& config = FParametres.ConfigSmtp.ConfigOAuth;
    config.AvecJetons = AJetons.AvecJetons;
    config.JetonAcces = AJetons.JetonAcces;
    config.JetonActualisation = AJetons.JetonActualisation;
    config.ExpirationJetonAcces = AJetons.ExpirationJetonAcces;
    MajInfoJetons();
    SignalerMessageSimple(
        LoadResString(AActualiser ? FicheConfigOAuthSmtp_RS_JetonsActualises : FicheConfigOAuthSmtp_RS_JetonsObtenus),
        std::string());
  };
  if (AActualiser)
    FRecuperateur->ActualiserJetons(std::move(jetons), std::move(fin));
  else if (FScenario == soaCodeGrant)
    FRecuperateur->DemanderJetonsCodeGrant(this, FTraceur, std::move(jetons), std::move(fin));
  else
    FRecuperateur->DemanderJetonsDeviceGrant(this, FTraceur, std::move(jetons), std::move(fin));
}

void TFicheConfigOAuthSmtp::btnDemanderJetonsClick() { Obtenir(false); }

void TFicheConfigOAuthSmtp::btnActualiserJetonsClick() { Obtenir(true); }

void TFicheConfigOAuthSmtp::btnTestEMailClick()
{
  if (FTestEMailEnCours) return;
  LireConfig();
  // A closed form hears nothing.
  auto fin = [moi = QPointer<TFicheConfigOAuthSmtp>(this)](TRef<IResultat> AResultat) {
    if (!moi) return;
    moi->FTestEMailEnCours = false;
    std::string message = AResultat ? AResultat->GetMessage() : std::string();
    if (message.empty()) message = LoadResString(FicheConfigOAuthSmtp_RS_Succes);
    SignalerMessageSimple(message, std::string());
  };
  try
  {
    // A manager for this test alone, with the standard converter, a guard instanciator and a
    // single SMTP builder. It holds the first two by TRef, so the temporaries may go at the end of
    // the statement.
    const auto gestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(
        NouveauRef<TInstanciateurConvertisseurStandard>().get(), NouveauRef<TInstanciateurProtectionEnvoiCasParCas>().get());
    gestionnaire->AjouterConstructeur(NouveauRef<TConstructeurMethodeSmtpAsync>(FAttente.get()).get());
    TTestParametresSMTP test(FInformationApplication.get());
    test.SetParametresSmtp(FParametres);
    test.SetTraceur(FTraceur);
    test.SetGestionnaireMethodeEnvoiEMail(gestionnaire.get());
    // Set before the call, as the completion may run before TesterPuis returns; set afterwards,
    // the flag would then stay up and block further tests.
    FTestEMailEnCours = true;
    test.TesterPuis(fin);
  }
  catch (const std::exception& e)
  {
    // After an exception the completion may not come, and with the flag still up the button would
    // do nothing from then on.
    FTestEMailEnCours = false;
    SignalerErreurSimpleSansTitre(e.what());
  }
}

void TFicheConfigOAuthSmtp::lbEnSavoirPlusClick()
{
  try
  {
    OuvrirUrl(UrlRedirection(FInformationApplication.get(), "configuration_oauth",
                             LoadResString(CodeLangueCourante_RS_SP_CodeLangueIso639_1), "TFicheConfigOAuthSmtp"));
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(e.what());
  }
}

// Makes the label act as a link on the release of the left button. Returning true keeps that event
// from the label itself; all others go on to the base class.
bool TFicheConfigOAuthSmtp::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FlbEnSavoirPlus && AEvenement->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
  {
    lbEnSavoirPlusClick();
    return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

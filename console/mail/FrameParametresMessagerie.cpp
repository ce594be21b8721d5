/*
 * Lets the user edit one SMTP configuration through Qt controls, and tests it against the server
 * on request. The frame works on its own copy of the settings, FParametres: AfficherConfig carries
 * a configuration into the controls, LireConfig carries the controls back, and MajVisibilite greys
 * out what the current choices make pointless. The constructor must create the controls before it
 * captions and fills them. A query reads the controls, runs a TClientSmtp with a callback that has
 * no mail to give, shows the configuration the client ends with, then reports the errors gathered.
 * The OAuth2 button also starts by reading the controls, but takes back only the OAuth2 part.
 */
#include "console/mail/FrameParametresMessagerie.h"

#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <exception>

#include "console/mail/FicheConfigOAuthSmtp.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/NommerControle.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Path.h"
#include "framework/core/Progression.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TCallBackClientSmtpInterrogateurServeur)
KV_CLASSE_IMPL(TFrameParametresMessagerie)

namespace
{
// The OAuth button's pictogram in the pictogram font.
constexpr TypeCodeChar PICTO_OAUTH = 61459;

// Shared by LireConfig and MajVisibilite, so that the name stored and the name tested are the
// same: " smtp.gmail.com " is kept as "smtp.gmail.com" and also brings up the GMail hint.
std::string RognerNomServeur(const std::string& ATexte) { return std::string(RognerEspaces(ATexte)); }
}  // namespace

// The query's callback.

TCallBackClientSmtpInterrogateurServeur::TCallBackClientSmtpInterrogateurServeur(bool AAvecTrace)
    : TObjetInterfacable(true)
{
  // Without trace the file name stays empty and FTraceur null; AfficherBilan relies on that null
  // to open no file.
  if (!AAvecTrace) return;
  FNomFichierTrace = GetRepertoireTemporaire() + NOM_FICHIER_TRACE_INTERROGATEUR;
  // The tracer appends: the previous query's lines go first.
  if (std::FILE* f = std::fopen(FNomFichierTrace.c_str(), "wb")) std::fclose(f);
  // Created only after the file has been emptied, since "wb" truncates it.
  FTraceur = std::make_unique<TCustomTraceur>(FNomFichierTrace);
  FTraceur->SetAvecDateEtHeure(true);
}

// Defined here and not in the header, where TCustomTraceur is only declared: std::unique_ptr needs
// the complete type to destroy it.
TCallBackClientSmtpInterrogateurServeur::~TCallBackClientSmtpInterrogateurServeur() = default;

void TCallBackClientSmtpInterrogateurServeur::DemanderApprovisionement(TypeCourriersSmtp& ACourriers)
{
  // An empty batch means nothing to send, so the query goes no further than the dialogue with the
  // server.
  ACourriers.clear();
}

void TCallBackClientSmtpInterrogateurServeur::TraiterTrace(const std::string& ATrace)
{
  // FTraceur.get() is null when no trace was asked for; the static call is given the pointer as it
  // is, with no test here.
  TCustomTraceur::TracerChaine(FTraceur.get(), ATrace);
}

void TCallBackClientSmtpInterrogateurServeur::TraiterErreur(const std::string& AErreur)
{
  TCustomTraceur::TracerChaine(FTraceur.get(), AErreur);
  // The list alone decides between the error box and the success box, so every failure of the
  // query has to come through here.
  FErreurs.push_back(AErreur);
}

// The query supplies no mail, so neither of the two per-mail results has anything to report.
void TCallBackClientSmtpInterrogateurServeur::TraiterEchecCourrierEnvoye(const std::string&, const TypeCourrierSmtp&) {}

void TCallBackClientSmtpInterrogateurServeur::TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp&) {}

void TCallBackClientSmtpInterrogateurServeur::AfficherBilan()
{
  // Success means only that no error was gathered. The caller must therefore pass on a caught
  // exception before asking for the report.
  if (!FErreurs.empty())
  {
    std::string texte;
    // The line break goes before each error but the first: "A" and "B" give "A\r\nB", with nothing
    // trailing.
    for (const std::string& e : FErreurs) texte += (texte.empty() ? "" : "\r\n") + e;
    SignalerErreurSimpleSansTitre(texte);
  }
  else
    SignalerMessageSimple(LoadResString(FrameParametresMessagerie_RS_CommunicationEtablie), std::string());
  if (FTraceur)
  {
    // The tracer is destroyed before the file is handed to the desktop, so it no longer holds it.
    // FTraceur is then null, and a second call would show the box again without reopening the
    // trace.
    FTraceur.reset();
    OuvrirAvecShell(FNomFichierTrace, "open");
  }
}

// The frame.

TFrameParametresMessagerie::TFrameParametresMessagerie(QWidget* AOwner, IInformationApplication* AInformationApplication,
                                                       ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                                       const TypeParametresSmtp& AParametres,
                                                       bool AAfficherAnciennesVersionsTLS)
    : TKVSkinFrame(AOwner),
      FInformationApplication(AInformationApplication),
      FSessions(ASessions),
      FAttente(AAttente),
      FParametres(AParametres.Dupliquer()),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS),
      FIdentifiantParDefaut(AParametres.GetInfoExpediteur().NomEtAdresse.Adresse)
{
  // The order matters: KVSkinFrameCreate dereferences the control pointers, which are null until
  // CreerComposants has run.
  CreerComposants();
  KVSkinFrameCreate();
}

TFrameParametresMessagerie::~TFrameParametresMessagerie() = default;

// Creates the controls and places them, in coordinates relative to their parent. The nesting
// carries meaning: disabling a group or a panel disables all it contains, which MajVisibilite
// uses. The F pointers are plain references, as the Qt parents own the widgets.
void TFrameParametresMessagerie::CreerComposants()
{
  auto label = [&](QWidget* AParent, const char* ANom) {
    TKVLabel* l = NommerControle(new TKVLabel(AParent), ANom);
    l->setWordWrap(true);
    l->SetAutoSizeLabel(false);
    return l;
  };
  auto panel = [&](QWidget* AParent, const char* ANom) { return NommerControle(new TKVSkinPanel(AParent), ANom); };
  // Sizes are written in unscaled pixels and converted here; a bare number would not follow the
  // screen's DPI.
  const auto S = [](std::int32_t AValeur) { return ScaleToDPI(AValeur); };
  const std::int32_t largeur = S(540);
  const std::int32_t hLigne = S(22);
  // One handler for all the check boxes and radio buttons: MajVisibilite recomputes everything
  // from the controls, so it needs no sender.
  const auto visibilite = [this](TObject*) { MajVisibilite(); };

  // Server.
  FgbServeurSmtp = NommerControle(new TKVGroupBox(this), "gbServeurSmtp");
  FgbServeurSmtp->setGeometry(S(8), S(6), largeur - S(16), S(122));
  FlbServeurSmtp = label(FgbServeurSmtp, "lbServeurSmtp");
  FlbServeurSmtp->setGeometry(S(12), S(20), largeur - S(40), S(34));
  FEditSmtp = NommerControle(new TKVEdit(FgbServeurSmtp), "EditSmtp");
  FEditSmtp->setGeometry(S(12), S(58), S(300), hLigne);
  // Any change of text calls MajVisibilite, which uses controls created further down. No text may
  // be set on this field before they all exist.
  QObject::connect(FEditSmtp, &QLineEdit::textChanged, this, [this](const QString&) { MajVisibilite(); });
  FbtnInterroger = NommerControle(new TKVButton(FgbServeurSmtp), "btnInterroger");
  FbtnInterroger->SetAutoSize(false);
  // Unscaled, the group is 524 wide and the button 540 - 16 - 334 = 190: it runs from 322 to 512
  // and leaves a margin of 12.
  FbtnInterroger->setGeometry(S(322), S(57), largeur - S(16) - S(334), S(24));
  QObject::connect(FbtnInterroger, &QPushButton::clicked, this, [this] { btnInterrogerClick(); });
  FlbPortTcp = label(FgbServeurSmtp, "lbPortTcp");
  FlbPortTcp->setGeometry(S(12), S(90), S(300), hLigne);
  FEditPortSmtp = NommerControle(new TKVNumericEdit(FgbServeurSmtp), "EditPortSmtp");
  FEditPortSmtp->SetValueType(vtInteger);
  // The bounds are those of a TCP port, and match the std::uint16_t to which LireConfig converts
  // the value.
  FEditPortSmtp->SetMinValue(1);
  FEditPortSmtp->SetMaxValue(65535);
  FEditPortSmtp->SetIncrement(1);
  FEditPortSmtp->SetLargeIncrement(10);
  // Holds only until the constructor shows the configuration, whose port replaces it.
  FEditPortSmtp->SetValue(587);
  FEditPortSmtp->setGeometry(S(322), S(88), S(80), hLigne);

  // Client.
  FgbConfig = NommerControle(new TKVGroupBox(this), "gbConfig");
  FgbConfig->setGeometry(S(8), S(134), largeur - S(16), S(340));
  FLabelTimeout = label(FgbConfig, "LabelTimeout");
  FLabelTimeout->setGeometry(S(12), S(24), S(180), hLigne);
  FRegletteTimeout = NommerControle(new TKVTrackBar(FgbConfig), "RegletteTimeout");
  FRegletteTimeout->setOrientation(Qt::Horizontal);
  // In seconds, while the configuration counts in milliseconds. Setting the range already moves
  // the slider from 0 to 10, so the handler is connected later: its label does not exist yet.
  FRegletteTimeout->setRange(10, 60);
  FRegletteTimeout->setPageStep(5);
  FRegletteTimeout->setValue(10);
  FRegletteTimeout->setGeometry(S(196), S(22), S(220), S(26));
  QObject::connect(FRegletteTimeout, &QSlider::valueChanged, this, [this](int) { MettreAJourLabelValeurTimeout(); });
  FLabelValeurTimeout = label(FgbConfig, "LabelValeurTimeout");
  FLabelValeurTimeout->setGeometry(S(424), S(24), largeur - S(16) - S(436), hLigne);

  FcbChiffrement = NommerControle(new TKVCheckBox(FgbConfig), "cbChiffrement");
  FcbChiffrement->SetAutoSize(false);
  FcbChiffrement->setGeometry(S(12), S(54), largeur - S(40), hLigne);
  // Checked before the handler is attached, so that MajVisibilite cannot run while FpnChiffrement
  // is still null.
  FcbChiffrement->SetChecked(true);
  FcbChiffrement->SetOnClick(visibilite);
  FpnChiffrement = panel(FgbConfig, "pnChiffrement");
  FpnChiffrement->setGeometry(S(30), S(78), largeur - S(62), S(70));
  FrbTLSExplicite = NommerControle(new TKVRadioButton(FpnChiffrement), "rbTLSExplicite");
  FrbTLSImplicite = NommerControle(new TKVRadioButton(FpnChiffrement), "rbTLSImplicite");
  FcbAccepterAnciennesVersionsTLS = NommerControle(new TKVCheckBox(FpnChiffrement), "cbAccepterAnciennesVersionsTLS");
  // Rows of 22 at a step of 23: they start at 0, 23 and 46, and the last ends at 68 in a panel 70
  // high.
  std::int32_t y = 0;
  for (TKVBoutonLegendeHtml* b :
       std::initializer_list<TKVBoutonLegendeHtml*>{FrbTLSExplicite, FrbTLSImplicite, FcbAccepterAnciennesVersionsTLS})
  {
    b->SetAutoSize(false);
    b->setGeometry(0, y, FpnChiffrement->width(), hLigne);
    y += S(23);
  }
  FrbTLSExplicite->SetCheckedSansClic(true);
  FrbTLSExplicite->SetOnClick(visibilite);
  FrbTLSImplicite->SetOnClick(visibilite);

  FCheckBoxRequiertAuthentification = NommerControle(new TKVCheckBox(FgbConfig), "CheckBoxRequiertAuthentification");
  FCheckBoxRequiertAuthentification->SetAutoSize(false);
  FCheckBoxRequiertAuthentification->setGeometry(S(12), S(152), largeur - S(40), hLigne);
  FCheckBoxRequiertAuthentification->SetOnClick(visibilite);
  FpnAuthentification = panel(FgbConfig, "pnAuthentification");
  // Unscaled, the 158 of height are shared out as identifier 0 to 24, password choice 28 to 50,
  // its panel 52 to 110, OAuth2 choice 110 to 132, its panel 132 to 158. A taller row means moving
  // those below it, and enlarging the group and the frame.
  FpnAuthentification->setGeometry(S(30), S(176), largeur - S(62), S(158));
  const std::int32_t lAuth = FpnAuthentification->width();
  // The identifier serves both kinds: it is the OAuth2 user name too.
  FpnIdentifiant = panel(FpnAuthentification, "pnIdentifiant");
  FpnIdentifiant->setGeometry(0, 0, lAuth, S(24));
  FLabelNomCompteSMTP = label(FpnIdentifiant, "LabelNomCompteSMTP");
  FLabelNomCompteSMTP->setGeometry(0, S(2), S(120), hLigne);
  FEditNomCompteSMTP = NommerControle(new TKVEdit(FpnIdentifiant), "EditNomCompteSMTP");
  FEditNomCompteSMTP->setGeometry(S(124), 0, S(280), hLigne);
  FrbIdMdp = NommerControle(new TKVRadioButton(FpnAuthentification), "rbIdMdp");
  FrbIdMdp->SetAutoSize(false);
  FrbIdMdp->setGeometry(0, S(28), lAuth, hLigne);
  FrbIdMdp->SetCheckedSansClic(true);
  FrbIdMdp->SetOnClick(visibilite);
  FpnMotDePasse = panel(FpnAuthentification, "pnMotDePasse");
  FpnMotDePasse->setGeometry(S(18), S(52), lAuth - S(18), S(58));
  FLabelMotDePasseSMTP = label(FpnMotDePasse, "LabelMotDePasseSMTP");
  FLabelMotDePasseSMTP->setGeometry(0, S(2), S(106), hLigne);
  FEditMotDePasseSMTP = NommerControle(new TKVEdit(FpnMotDePasse), "EditMotDePasseSMTP");
  FEditMotDePasseSMTP->setGeometry(S(106), 0, S(280), hLigne);
  FlbMdpGMail = label(FpnMotDePasse, "lbMdpGMail");
  FlbMdpGMail->setGeometry(0, S(24), lAuth - S(18), S(32));
  FrbOAuth = NommerControle(new TKVRadioButton(FpnAuthentification), "rbOAuth");
  FrbOAuth->SetAutoSize(false);
  FrbOAuth->setGeometry(0, S(110), lAuth, hLigne);
  FrbOAuth->SetOnClick(visibilite);
  FpnOAuth = panel(FpnAuthentification, "pnOAuth");
  FpnOAuth->setGeometry(S(18), S(132), lAuth - S(18), S(26));
  FlbOAuth = label(FpnOAuth, "lbOAuth");
  FlbOAuth->setGeometry(0, S(3), lAuth - S(18) - S(34), hLigne);
  FbtnOAuth = NommerControle(new TKVFlatBoutonImage(FpnOAuth), "btnOAuth");
  FbtnOAuth->setGeometry(lAuth - S(18) - S(28), 0, S(26), S(26));
  FbtnOAuth->SetOnClick([this](TObject*) { btnOAuthClick(); });

  resize(largeur, S(480));
  setMinimumSize(largeur, S(480));
}

// Sets the fixed captions, then fills the controls. FLabelValeurTimeout and FlbOAuth get no
// caption here because theirs depend on the configuration, and AfficherConfig writes them.
void TFrameParametresMessagerie::KVSkinFrameCreate()
{
  FgbServeurSmtp->SetCaption(LoadResString(FrameParametresMessagerie_RS_ServeurSmtp));
  FlbServeurSmtp->SetCaption(LoadResString(FrameParametresMessagerie_RS_NomServeurSmtp));
  FlbPortTcp->SetCaption(LoadResString(FrameParametresMessagerie_RS_PortTcp));
  FbtnInterroger->SetCaption(LoadResString(FrameParametresMessagerie_RS_Interroger));
  FgbConfig->SetCaption(LoadResString(FrameParametresMessagerie_RS_ConfigClient));
  FLabelTimeout->SetCaption(LoadResString(FrameParametresMessagerie_RS_DelaiAttente));
  FcbChiffrement->SetCaption(LoadResString(FrameParametresMessagerie_RS_Chiffrement));
  FrbTLSExplicite->SetCaption(LoadResString(FrameParametresMessagerie_RS_TLSExplicite));
  FrbTLSImplicite->SetCaption(LoadResString(FrameParametresMessagerie_RS_TLSImplicite));
  FcbAccepterAnciennesVersionsTLS->SetCaption(LoadResString(FrameParametresMessagerie_RS_AnciennesVersionsTLS));
  FCheckBoxRequiertAuthentification->SetCaption(LoadResString(FrameParametresMessagerie_RS_RequiertAuthentification));
  FLabelNomCompteSMTP->SetCaption(LoadResString(FrameParametresMessagerie_RS_Identifiant));
  FrbIdMdp->SetCaption(LoadResString(FrameParametresMessagerie_RS_IdMdp));
  FLabelMotDePasseSMTP->SetCaption(LoadResString(FrameParametresMessagerie_RS_MotDePasse));
  FlbMdpGMail->SetCaption(LoadResString(FrameParametresMessagerie_RS_MdpGMail));
  FrbOAuth->SetCaption(LoadResString(FrameParametresMessagerie_RS_OAuth));
  FEditMotDePasseSMTP->setEchoMode(QLineEdit::Password);
  FbtnOAuth->SetPicto(PICTO_OAUTH, clWindowText);
  AfficherConfig(FParametres.ConfigSmtp);
}

// Changes the controls only, never FParametres: what is shown becomes the working configuration at
// the next LireConfig. The buttons are set without click, so their handler does not run on a
// half-filled panel.
void TFrameParametresMessagerie::AfficherConfig(const TypeConfigSmtp& AConfig)
{
  FEditSmtp->setText(QString::fromStdString(AConfig.NomServeur));
  FEditPortSmtp->SetValue(AConfig.PortTcpServeur);
  // The track bar keeps the position within its range: a time-out of 0 shows 10 s.
  FRegletteTimeout->setValue(static_cast<int>(AConfig.TimeOut / 1000));
  // Called outright because the slider signals only a change of position: a first time-out of 10 s
  // equals the initial position and would leave the label blank.
  MettreAJourLabelValeurTimeout();
  // The box says the opposite of the field: checked means encrypted. LireConfig inverts it back.
  FcbChiffrement->SetCheckedSansClic(!AConfig.SansChiffrement);
  if (AConfig.TLSImplicite)
    FrbTLSImplicite->SetCheckedSansClic(true);
  else
    FrbTLSExplicite->SetCheckedSansClic(true);
  FcbAccepterAnciennesVersionsTLS->setVisible(FAfficherAnciennesVersionsTLS);
  // When the option is hidden it is also unchecked, so the next LireConfig stores false even if
  // the configuration allowed the old versions.
  FcbAccepterAnciennesVersionsTLS->SetCheckedSansClic(FAfficherAnciennesVersionsTLS && AConfig.AccepterAnciennesVersionsTLS);
  FCheckBoxRequiertAuthentification->SetCheckedSansClic(AConfig.AvecAuthentification);
  if (AConfig.GenreAuthentification == gasOAuth)
    FrbOAuth->SetCheckedSansClic(true);
  else
    FrbIdMdp->SetCheckedSansClic(true);
  std::string identifiant = AConfig.Identifiant.Valeur();
  // The default is put into the field itself, so LireConfig will store it as the identifier unless
  // the user changes it.
  if (identifiant.empty()) identifiant = FIdentifiantParDefaut;
  FEditNomCompteSMTP->setText(QString::fromStdString(identifiant));
  FEditMotDePasseSMTP->setText(QString::fromStdString(AConfig.MotDePasse.Valeur()));
  FlbOAuth->SetCaption(LoadResString(AConfig.ConfigOAuth.AvecJetons ? FrameParametresMessagerie_RS_AvecJetonsOAuth
                                                                     : FrameParametresMessagerie_RS_SansJetonOAuth));
  // Needed even though setText may already have called it: an unchanged server name gives no
  // signal, and the boxes were set silently.
  MajVisibilite();
}

// Does not check the entries, which is the work of ValiderSaisie.
void TFrameParametresMessagerie::LireConfig()
{
  TypeConfigSmtp& c = FParametres.ConfigSmtp;
  c.NomServeur = RognerNomServeur(FEditSmtp->text().toStdString());
  c.PortTcpServeur = static_cast<std::uint16_t>(std::trunc(FEditPortSmtp->GetValue()));
  // Whole seconds within the slider's range come back: a configuration of 12500 ms is shown as 12
  // s and read as 12000, one of 90000 as 60000.
  c.TimeOut = static_cast<std::int64_t>(FRegletteTimeout->value()) * 1000;
  c.SansChiffrement = !FcbChiffrement->Checked();
  c.TLSImplicite = FrbTLSImplicite->Checked();
  c.AccepterAnciennesVersionsTLS = FcbAccepterAnciennesVersionsTLS->Checked();
  c.AvecAuthentification = FCheckBoxRequiertAuthentification->Checked();
  // Only two kinds can come out: whatever is not the password choice is OAuth2.
  c.GenreAuthentification = FrbIdMdp->Checked() ? gasIdentifiantMotDePasse : gasOAuth;
  c.Identifiant = TypeLoginChiffre::Create(FEditNomCompteSMTP->text().toStdString());
  // Must follow Create, whose result replaces the whole identifier, comparison mode included.
  c.Identifiant.FModeComparaison = TCompareOptions();
  c.MotDePasse = TypeMotDePasseChiffre::Create(FEditMotDePasseSMTP->text().toStdString());
  // Set at each reading, thus also when the server is queried or the OAuth2 dialog opened, not
  // only when the caller fetches the result.
  c.Confirmes = true;
}

// Reads the controls first, so the result is what is on screen, and changes the working
// configuration on the way.
TypeConfigSmtp TFrameParametresMessagerie::GetConfigSmtp()
{
  LireConfig();
  return FParametres.ConfigSmtp.Dupliquer();
}

void TFrameParametresMessagerie::SetConfigSmtp(const TypeConfigSmtp& AConfig)
{
  // Replaces the OAuth2 part too, unlike LireConfig. The default identifier remains the one taken
  // at construction.
  FParametres.ConfigSmtp = AConfig.Dupliquer();
  AfficherConfig(FParametres.ConfigSmtp);
}

// Looks at the controls, not at FParametres, and stops at the first missing entry, so a single box
// is shown at a time.
bool TFrameParametresMessagerie::ValiderSaisie()
{
  // As typed: a name of blanks passes here and is stored trimmed.
  if (FEditSmtp->text().isEmpty())
  {
    FEditSmtp->setFocus();
    SignalerErreurSimpleSansTitre(LoadResString(FrameParametresMessagerie_RS_ServeurManquant));
    return false;
  }
  // Asked for with OAuth2 as well, where the identifier is the user name.
  if (FCheckBoxRequiertAuthentification->Checked() && FEditNomCompteSMTP->text().isEmpty())
  {
    FEditNomCompteSMTP->setFocus();
    SignalerErreurSimpleSansTitre(LoadResString(FrameParametresMessagerie_RS_IdentifiantManquant));
    return false;
  }
  // Settings without the password they need would be refused as incomplete later, and lost.
  if (FCheckBoxRequiertAuthentification->Checked() && FrbIdMdp->Checked() && FEditMotDePasseSMTP->text().isEmpty())
  {
    FEditMotDePasseSMTP->setFocus();
    SignalerErreurSimpleSansTitre(LoadResString(FrameParametresMessagerie_RS_MotDePasseManquant));
    return false;
  }
  return true;
}

void TFrameParametresMessagerie::MajVisibilite()
{
  const std::string serveur = RognerNomServeur(FEditSmtp->text().toStdString());
  // The comparison ignores ASCII case: "SMTP.Gmail.com" shows the hint too.
  FlbMdpGMail->setVisible(EgalSansCasseAscii(serveur, NOM_SERVEUR_SMTP_GMAIL));
  // Without a server name there is nothing to query or configure. Blanks count as no name, since
  // the text is trimmed.
  const bool actif = FgbServeurSmtp->isEnabled() && !serveur.empty();
  FbtnInterroger->setEnabled(actif);
  if (FgbConfig->isEnabled() != actif) FgbConfig->setEnabled(actif);
  // The disabled group already greys its contents; the inner panels are brought up to date once a
  // name is typed.
  if (!actif) return;
  FpnChiffrement->setEnabled(FcbChiffrement->Checked());
  FpnAuthentification->setEnabled(FCheckBoxRequiertAuthentification->Checked());
  // With authentication off, the parent panel disables both inner ones. FpnIdentifiant is never
  // touched here because both kinds use it.
  if (FCheckBoxRequiertAuthentification->Checked())
  {
    FpnMotDePasse->setEnabled(FrbIdMdp->Checked());
    FpnOAuth->setEnabled(FrbOAuth->Checked());
  }
}

void TFrameParametresMessagerie::MettreAJourLabelValeurTimeout()
{
  FLabelValeurTimeout->SetCaption(Format(LoadResString(FrameParametresMessagerie_RS_Secondes_D), {FRegletteTimeout->value()}));
}

void TFrameParametresMessagerie::btnInterrogerClick()
{
  // Created outside the try, as the catch and the final report both use it. The keys are read at
  // the click, before the query, during which they may be released.
  const TRef<TCallBackClientSmtpInterrogateurServeur> callBack =
      NouveauRef<TCallBackClientSmtpInterrogateurServeur>(ShiftEtCtrlSeuls());
  try
  {
    // The query tests what is on screen, not the last configuration set.
    LireConfig();
    TClientSmtp client(FParametres.ConfigSmtp, callBack.get(), true);
    TRef<IFabriqueProgression> fabrique;
    // A progress factory registered as an extension comes first; the wait window is the fallback.
    if (!TSingletonDictionnaireExtensions::TryGetExtension(fabrique)) fabrique = CreerFabriqueMerePatience(true);
    TKVPatienceOptions options;
    options.Inclure(KVPOInfinie);
    const TRef<IProgression> patience =
        fabrique->CreerProgression(options, LoadResString(FrameParametresMessagerie_RS_Interroger));
    patience->Afficher();
    try
    {
      client.EnvoyerTout();
    }
    catch (...)
    {
      // Hidden on failure too, or the wait window would still be up when the report appears. The
      // exception then goes on to the outer catch.
      patience->Masquer();
      throw;
    }
    patience->Masquer();
    // What the discovery learned (the TLS mode among others).
    AfficherConfig(client.ConfigSmtp());
  }
  catch (const std::exception& e)
  {
    // Puts the exception among the errors; otherwise AfficherBilan would find the list empty and
    // announce success.
    callBack->TraiterErreur(e.what());
  }
  callBack->AfficherBilan();
}

void TFrameParametresMessagerie::btnOAuthClick()
{
  // Advanced mode is used for any scenario other than soaCodeGrant; with that one, only when Shift
  // and Ctrl are held.
  const bool avance = FParametres.ConfigSmtp.ConfigOAuth.Scenario != soaCodeGrant || ShiftEtCtrlSeuls();
  // The dialog receives FParametres, so the entries on screen have to be in it first.
  LireConfig();
  TFicheConfigOAuthSmtp fiche(window(), FInformationApplication.get(),
                              FSessions ? FSessions->SessionSelonConfig() : nullptr, FAttente.get(), FParametres,
                              OptionsCommunProduits.UrlPasserelleNavigateur, avance, nullptr);
  // Cancelling leaves the OAuth2 part as it was, but the entries read just above stay in
  // FParametres.
  if (fiche.ShowModal() != mrOk) return;
  FParametres.ConfigSmtp.ConfigOAuth = fiche.ConfigOAuth();
  MajLabelOAuth();
}

// Follows FParametres, whereas AfficherConfig takes the state from its argument, which after a
// query is the client's configuration.
void TFrameParametresMessagerie::MajLabelOAuth()
{
  FlbOAuth->SetCaption(LoadResString(FParametres.ConfigSmtp.ConfigOAuth.AvecJetons
                                         ? FrameParametresMessagerie_RS_AvecJetonsOAuth
                                         : FrameParametresMessagerie_RS_SansJetonOAuth));
}

/*
 * Builds and runs a modal dialog that edits a sender identity, sending options and an SMTP
 * configuration. The constructor creates the controls, then fills in the captions and the
 * connected identity; SetParametresSmtp loads settings into the controls and GetParametresSmtp
 * rebuilds a settings object from them. The SMTP configuration has no input fields here: it lives
 * in FConfigSmtp, replaced by the server dialog and updated by an OAuth token refresh. Methods
 * that show or hide rows finish with AjusterHauteur, which lays the rows out again and resizes the
 * window. The settings test can outlive its click handler, so it reports through a callback that
 * checks that the form still exists.
 */
#include "console/mail/FicheParametresInternet.h"

#include <QPointer>

#include <QEvent>
#include <QLineEdit>
#include <QShowEvent>

#include <cstdio>
#include <exception>

#include "console/mail/SourceJournalEvenementEnvoiCourrier.h"
#include "console/mail/TestParametresSMTP.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/mail/UtilitaireAdresseEmail.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/controls/NommerControle.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"
#include "framework/core/Path.h"
#include "framework/core/Progression.h"
#include "framework/core/Resultat.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/mail/ActualisationJetonsOAuthSmtp.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"

KV_CLASSE_IMPL(TFicheParametresInternet)

namespace
{
constexpr TypeCodeChar PICTO_PARAM_SERVEUR = 61459;
constexpr const char* NOM_FICHIER_TRACE_TEST = "TestParametresSmtp.log";

// The sizes in Disposer go through this scaling, so the numbers written there are unscaled design
// units.
std::int32_t S(std::int32_t AValeur) { return ScaleToDPI(AValeur); }

// QString gives UTF-8 here, and SetParametresSmtp does the reverse with fromStdString. Nothing is
// trimmed, so GetParametresSmtp trims the addresses itself.
std::string TexteChamp(const QLineEdit* AEdit) { return AEdit->text().toStdString(); }

// The font is changed first and applied second, as in Couleur; keep the two calls together and in
// this order.
void Gras(TKVLabel* ALabel)
{
  ALabel->Font().SetStyle(fsBold);
  ALabel->AppliquerFont();
}

void Couleur(TKVLabel* ALabel, TColor ACouleur)
{
  ALabel->Font().SetColor(ACouleur);
  ALabel->AppliquerFont();
}

// As the shell shows a result: its message, then each descendant's on its own line.
void AfficherResultatTest(IResultat* AResultat, const std::string& ATitre)
{
  // AResultat is dereferenced at once, so the caller has to rule out a null result, as the end of
  // the SMTP test does.
  std::string texte = AResultat->GetMessage();
  for (const TRef<IResultat>& sous : AResultat->GetTousLesResultats())
  {
    const std::string m = sous->GetMessage();
    // Empty messages add no blank line: a root "A" with descendants "" and "B" gives "A", a line
    // break, then "B". With an empty root the text starts directly at "B".
    if (m.empty()) continue;
    if (!texte.empty()) texte += "\n";
    texte += m;
  }
  // The root result alone chooses between the error and the information look; the descendants only
  // contribute text.
  AfficherMessageSimple(texte, ATitre, AResultat->EstErreur() ? GMS_Erreur : GMS_Information, BMS_Ok, 0);
}
}  // namespace

TFicheParametresInternet::TFicheParametresInternet(QObject* AOwner, ISessionsClientsHttp* ASessions,
                                                   IInterface* ASourceEnvoiServeur,
                                                   TypeSourceProfilsMessagerie ASourceProfils,
                                                   IInformationApplication* AInformationApplication,
                                                   IInterface* ASourceIdentite, IAttente* AAttente,
                                                   bool AMasquerIdentite, TCustomTraceur* ATraceur, bool AMasquerCopie,
                                                   bool AAfficherAnciennesVersionsTLS)
    : TKVSkinForm(AOwner, std::string(), 1), FSessions(ASessions), FSourceEnvoiServeur(ASourceEnvoiServeur),
      FSourceProfils(std::move(ASourceProfils)), FInformationApplication(AInformationApplication),
      FSourceIdentite(ASourceIdentite), FAttente(AAttente), FTraceur(ATraceur), FMasquerIdentite(AMasquerIdentite),
      FMasquerCopie(AMasquerCopie), FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
  SetResizeable(false);
  SetMaximiser(false);
  // Construire has to come first: FormCreate writes captions into the controls and ends with a
  // layout pass that dereferences them.
  Construire();
  FormCreate();
}

TFicheParametresInternet::~TFicheParametresInternet() = default;

// Creates the widget tree, the starting state and the event connections, without captions or
// positions. Each control has a Qt parent that deletes it, which is why the destructor has nothing
// to free.
void TFicheParametresInternet::Construire()
{
  auto label = [&](QWidget* AParent, const char* ANom) {
    TKVLabel* l = NommerControle(new TKVLabel(AParent), ANom);
    // Automatic sizing is turned off because Disposer gives the labels and buttons their exact
    // geometry.
    l->SetAutoSizeLabel(false);
    return l;
  };
  auto panel = [&](QWidget* AParent, const char* ANom) { return NommerControle(new TKVSkinPanel(AParent), ANom); };
  auto bouton = [&](QWidget* AParent, const char* ANom) {
    TKVButton* b = NommerControle(new TKVButton(AParent), ANom);
    b->SetAutoSize(false);
    return b;
  };

  FGroupBoxSmtp = NommerControle(new TKVGroupBox(this), "GroupBoxSmtp");
  FPanelUtilisateur = panel(FGroupBoxSmtp, "PanelUtilisateur");
  FPuceParametresUtilisateurs = NommerControle(new TKVPanelTitre(FPanelUtilisateur), "PuceParametresUtilisateurs");
  FrbUtiliserIdenteConnectee = NommerControle(new TKVRadioButton(FPanelUtilisateur), "rbUtiliserIdenteConnectee");
  FlblIdentiteConnectee = label(FPanelUtilisateur, "lblIdentiteConnectee");
  FrbIdentitePersonnalisee = NommerControle(new TKVRadioButton(FPanelUtilisateur), "rbIdentitePersonnalisee");
  FpnlInformationsExpediteur = panel(FPanelUtilisateur, "pnlInformationsExpediteur");
  FLabelNom = label(FpnlInformationsExpediteur, "LabelNom");
  FEditName = NommerControle(new TKVEdit(FpnlInformationsExpediteur), "EditName");
  FEditName->SetMaxLength(LONGUEUR_NOM_MAX);
  FLabelEmail = label(FpnlInformationsExpediteur, "LabelEmail");
  FEditEmail = NommerControle(new TKVEdit(FpnlInformationsExpediteur), "EditEmail");
  FPuceOptions = NommerControle(new TKVPanelTitre(FPanelUtilisateur), "PuceOptions");
  FchkCustomReply = NommerControle(new TKVCheckBox(FPanelUtilisateur), "chkCustomReply");
  FEditReplyTo = NommerControle(new TKVEdit(FPanelUtilisateur), "EditReplyTo");
  FCBConserverUneCopie = NommerControle(new TKVCheckBox(FPanelUtilisateur), "CBConserverUneCopie");
  FEditAdresseDesCopies = NommerControle(new TKVEdit(FPanelUtilisateur), "EditAdresseDesCopies");
  FCBEnCopieCachee = NommerControle(new TKVCheckBox(FPanelUtilisateur), "CBEnCopieCachee");

  FpnlEnvoiEMails = panel(FGroupBoxSmtp, "pnlEnvoiEMails");
  FlblPriseEnCharge = label(FpnlEnvoiEMails, "lblPriseEnCharge");
  FPuceParametresServeurSMTP = NommerControle(new TKVPanelTitre(FpnlEnvoiEMails), "PuceParametresServeurSMTP");
  FrbParamServeur = NommerControle(new TKVRadioButton(FpnlEnvoiEMails), "rbParamServeur");
  FrbParamPerso = NommerControle(new TKVRadioButton(FpnlEnvoiEMails), "rbParamPerso");
  FpnlSMTPServeurAvecApercu = panel(FpnlEnvoiEMails, "pnlSMTPServeurAvecApercu");
  FpnlSMTPServeur = panel(FpnlSMTPServeurAvecApercu, "pnlSMTPServeur");
  FlblParamSMTPServeur = label(FpnlSMTPServeur, "lblParamSMTPServeur");
  FBtnParamSMTPServeur = NommerControle(new TKVFlatBoutonImage(FpnlSMTPServeur), "BtnParamSMTPServeur");
  FlblApercuParamSMTPServeur = label(FpnlSMTPServeurAvecApercu, "lblApercuParamSMTPServeur");

  FpnlTesterEnvoiMails = panel(FGroupBoxSmtp, "pnlTesterEnvoiMails");
  FBtnTesterSmtp = bouton(FpnlTesterEnvoiMails, "BtnTesterSmtp");
  FbtnJournalEvt = bouton(FpnlTesterEnvoiMails, "btnJournalEvt");

  FPanelBoutons = panel(this, "PanelBoutons");
  FBtnValider = bouton(FPanelBoutons, "BtnValider");
  FBtnAnnuler = bouton(FPanelBoutons, "BtnAnnuler");
  FBtnValider->setDefault(true);

  // These rows start hidden and take no room in the first layout. FormShow reveals the server
  // choice and the journal button when there is a server source; MajApercuServeur decides for the
  // summary label.
  FlblApercuParamSMTPServeur->setVisible(false);
  FrbParamServeur->setVisible(false);
  FrbParamPerso->setVisible(false);
  FbtnJournalEvt->setVisible(false);
  // This choice must hold even when the radio buttons stay hidden, because ValiderSaisie and
  // GetParametresSmtp read them regardless of visibility.
  FrbIdentitePersonnalisee->SetCheckedSansClic(true);

  connect(FBtnValider, &QPushButton::clicked, this, [this] { BtnValiderClick(); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FBtnTesterSmtp, &QPushButton::clicked, this, [this] { BtnTesterSmtpClick(); });
  connect(FbtnJournalEvt, &QPushButton::clicked, this, [this] { btnJournalEvtClick(); });
  FBtnParamSMTPServeur->SetOnClick([this](TObject*) { BtnParamSMTPServeurClick(); });
  FCBConserverUneCopie->SetOnClick([this](TObject*) { CBConserverUneCopieClick(); });
  FchkCustomReply->SetOnClick([this](TObject*) { chkCustomReplyClick(); });
  // Both buttons of a pair share one handler, which reads the checked state instead of relying on
  // which button was clicked.
  FrbParamServeur->SetOnClick([this](TObject*) { chkIgnorerServeurClick(); });
  FrbParamPerso->SetOnClick([this](TObject*) { chkIgnorerServeurClick(); });
  FrbUtiliserIdenteConnectee->SetOnClick([this](TObject*) { OnChoixIdentite(); });
  FrbIdentitePersonnalisee->SetOnClick([this](TObject*) { OnChoixIdentite(); });
  // The filter lets eventFilter see the focus leaving the three address fields. The name field is
  // left out because its text is not an address list.
  for (TKVEdit* e : {FEditEmail, FEditAdresseDesCopies, FEditReplyTo}) e->installEventFilter(this);
}

// Fills the captions, reads the connected identity once and decides whether the user can choose
// it. It runs inside the constructor, so the visibility set here is already known when
// SetParametresSmtp is called.
void TFicheParametresInternet::FormCreate()
{
  SetCaption(LoadResString(FicheParametresInternet_RS_Titre));
  FGroupBoxSmtp->SetCaption(LoadResString(FicheParametresInternet_RS_EnvoiEmails));
  FPuceParametresUtilisateurs->SetCaption(LoadResString(FicheParametresInternet_RS_PersonnalisationIdentite));
  FPuceOptions->SetCaption(LoadResString(FicheParametresInternet_RS_Options));
  FLabelNom->SetCaption(LoadResString(FicheParametresInternet_RS_Nom));
  FLabelEmail->SetCaption(LoadResString(FicheParametresInternet_RS_AdresseEmail));
  FchkCustomReply->SetCaption(LoadResString(FicheParametresInternet_RS_PersonnaliserReponse));
  FCBConserverUneCopie->SetCaption(LoadResString(FicheParametresInternet_RS_ConserverCopie));
  FCBEnCopieCachee->SetCaption(LoadResString(FicheParametresInternet_RS_CopieCachee));
  FPuceParametresServeurSMTP->SetCaption(LoadResString(FicheParametresInternet_RS_ParametresEnvoi));
  FBtnTesterSmtp->SetCaption(LoadResString(FicheParametresInternet_RS_TesterEnvoi));
  FBtnAnnuler->SetCaption(LoadResString(FicheParametresInternet_RS_Annuler));
  FBtnValider->SetCaption(LoadResString(FicheParametresInternet_RS_Valider));
  FrbUtiliserIdenteConnectee->SetCaption(LoadResString(FicheParametresInternet_RS_IdentiteConnectee));
  FrbIdentitePersonnalisee->SetCaption(LoadResString(FicheParametresInternet_RS_IdentitePersonnalisee));
  FrbParamServeur->SetCaption(LoadResString(FicheParametresInternet_RS_ParamServeur));
  FrbParamPerso->SetCaption(LoadResString(FicheParametresInternet_RS_ParamPerso));
  FbtnJournalEvt->SetCaption(LoadResString(FicheParametresInternet_RS_VoirJournal));
  FlblPriseEnCharge->setVisible(false);
  FBtnParamSMTPServeur->SetPicto(PICTO_PARAM_SERVEUR, clWindowText);
  Gras(FlblApercuParamSMTPServeur);

  FNomIdentiteConnectee.clear();
  FAdressesIdentiteConnectee.clear();
  // A source that does not answer this interface leaves both strings empty, which hides the
  // identity choice below.
  if (TRef<IIdentiteConnecteeEmails> identite = Supports<IIdentiteConnecteeEmails>(FSourceIdentite))
  {
    FNomIdentiteConnectee = identite->GetNom();
    FAdressesIdentiteConnectee = identite->GetAdresses();
  }
  // The three controls appear together or not at all. A connected identity that has a name but
  // only blank addresses is not offered, since it could not serve as a sender.
  const bool choix = !FMasquerIdentite && !TrimBlancs(FAdressesIdentiteConnectee).empty();
  FrbUtiliserIdenteConnectee->setVisible(choix);
  FlblIdentiteConnectee->setVisible(choix);
  FrbIdentitePersonnalisee->setVisible(choix);
  if (choix)
  {
    // Only the first address is displayed: "a; b" gives "a". Without a ";" find returns npos and
    // substr keeps the whole string. The full list stays in FAdressesIdentiteConnectee for
    // GetParametresSmtp.
    const std::string premiere(TrimBlancs(FAdressesIdentiteConnectee.substr(0, FAdressesIdentiteConnectee.find(';'))));
    FlblIdentiteConnectee->SetCaption(FNomIdentiteConnectee + " (" + premiere + ")");
    Gras(FlblIdentiteConnectee);
  }
  // FConfigSmtp still has its default value here; SetParametresSmtp refreshes the summary once the
  // real configuration is loaded.
  MajApercuServeur();
}

// Applies the visibility that depends on the constructor's options, just before the window
// appears. Without a server source the choice between server and own settings stays hidden.
void TFicheParametresInternet::FormShow()
{
  FCBConserverUneCopie->setVisible(!FMasquerCopie);
  FEditAdresseDesCopies->setVisible(!FMasquerCopie);
  const bool serveur = FSourceEnvoiServeur != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{FrbParamServeur, FrbParamPerso, FbtnJournalEvt, FlblPriseEnCharge})
    w->setVisible(serveur);
  // Brings the SMTP panel and the journal button in line with the radio button that
  // SetParametresSmtp checked, since that method does not touch them.
  if (serveur) chkIgnorerServeurClick();
  // Still needed after the call above, because that call is skipped without a server source while
  // the copy rows may have just been hidden.
  AjusterHauteur();
}

void TFicheParametresInternet::showEvent(QShowEvent* AEvenement)
{
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; they must not redo the setup. The layout runs before the base class handles the
  // event.
  if (!AEvenement->spontaneous()) FormShow();
  TKVSkinForm::showEvent(AEvenement);
}

// Reformats an address field when it loses the focus. The event is passed on to the base class
// afterwards, so the field still does its own focus handling.
bool TFicheParametresInternet::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::FocusOut)
    for (TKVEdit* e : {FEditEmail, FEditAdresseDesCopies, FEditReplyTo})
      if (AObjet == e) EditEmailExit(e);
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

// Loads the settings into the controls. The enabled states are set here next to each check state,
// because the click handlers that normally keep them in step are not relied on.
void TFicheParametresInternet::SetParametresSmtp(const TypeParametresSmtp& AParametres)
{
  // The form works on its own duplicate, since a token refresh during a test writes into
  // FConfigSmtp.
  FConfigSmtp = AParametres.ConfigSmtp.Dupliquer();
  const TypeInfoExpediteurSmtp expediteur = AParametres.GetInfoExpediteur();
  // Both halves must already be confirmed. GetParametresSmtp writes this single flag back to both,
  // so one unconfirmed half makes both unconfirmed until the user validates.
  FValide = FConfigSmtp.Confirmes && expediteur.Confirmes;

  FEditName->setText(QString::fromStdString(expediteur.NomEtAdresse.Nom));
  TUtilitaireAdresseEmail::EditerDesAdresses(expediteur.NomEtAdresse.Adresse, FEditEmail);
  TUtilitaireAdresseEmail::EditerDesAdresses(expediteur.AdresseDesCopies, FEditAdresseDesCopies);
  TUtilitaireAdresseEmail::EditerDesAdresses(expediteur.AdresseReponse, FEditReplyTo);

  FCBConserverUneCopie->SetCheckedSansClic(expediteur.ConserverUneCopie);
  FEditAdresseDesCopies->setEnabled(expediteur.ConserverUneCopie);
  FCBEnCopieCachee->SetCheckedSansClic(expediteur.TousEnCopieCachee);
  // No separate setting exists for this box: it is ticked exactly when a reply address is present.
  FchkCustomReply->SetCheckedSansClic(!expediteur.AdresseReponse.empty());
  FEditReplyTo->setEnabled(!expediteur.AdresseReponse.empty());

  FrbParamPerso->SetCheckedSansClic(!expediteur.EnvoyerSurLeServeur);
  FrbParamServeur->SetCheckedSansClic(expediteur.EnvoyerSurLeServeur);
  // isHidden tells whether the row was explicitly hidden, so the test works before the form is
  // shown, when isVisible would still be false.
  const bool choixVisible = !FrbUtiliserIdenteConnectee->isHidden();
  // A stored choice of the connected identity falls back to the typed one when that choice is not
  // offered; otherwise the user would face disabled fields with no button to enable them.
  const bool personnalisee = !(expediteur.UtiliserIdentiteConnecte && choixVisible);
  FrbUtiliserIdenteConnectee->SetCheckedSansClic(!personnalisee);
  FlblIdentiteConnectee->setEnabled(!personnalisee);
  FrbIdentitePersonnalisee->SetCheckedSansClic(personnalisee);
  // Qt does not re-enable a child that was disabled explicitly when its parent is enabled again,
  // so the panel and its children are switched together. OnChoixIdentite uses the same list; keep
  // them equal.
  for (QWidget* w : std::initializer_list<QWidget*>{FpnlInformationsExpediteur, FLabelEmail, FLabelNom, FEditEmail,
                                                    FEditName})
    w->setEnabled(personnalisee);
  MajApercuServeur();
}

// Rebuilds the settings from the current entries, validated or not: the server dialog and the test
// call it while the form is open. It starts from the defaults, so parts this dialog does not set
// come back with default values.
TypeParametresSmtp TFicheParametresInternet::GetParametresSmtp()
{
  TypeParametresSmtp parametres = ParametresSmtpParDefaut().Dupliquer();
  parametres.ConfigSmtp = FConfigSmtp.Dupliquer();
  // FValide becomes true in BtnValiderClick, so settings read earlier carry the state they were
  // loaded with.
  parametres.ConfigSmtp.Confirmes = FValide;

  TypeInfoExpediteurSmtp expediteur = InfoExpediteurSmtpParDefaut().Dupliquer();
  // Kept whatever the box: the box only lets the address be edited.
  expediteur.AdresseReponse = std::string(TrimBlancs(TexteChamp(FEditReplyTo)));
  expediteur.ConserverUneCopie = FCBConserverUneCopie->Checked();
  expediteur.AdresseDesCopies = std::string(TrimBlancs(TexteChamp(FEditAdresseDesCopies)));
  expediteur.TousEnCopieCachee = FCBEnCopieCachee->Checked();
  expediteur.Confirmes = FValide;
  expediteur.EnvoyerSurLeServeur = FrbParamServeur->Checked();
  expediteur.UtiliserIdentiteConnecte = FrbUtiliserIdenteConnectee->Checked();
  // With the connected identity the whole ";"-separated list becomes the address, not just the
  // first one shown in the label. What was typed in the disabled fields is then ignored.
  expediteur.NomEtAdresse = expediteur.UtiliserIdentiteConnecte
                                ? TypeNomEtAdresseEMail::Create(FNomIdentiteConnectee, FAdressesIdentiteConnectee)
                                : TypeNomEtAdresseEMail::Create(TexteChamp(FEditName), TrimBlancs(TexteChamp(FEditEmail)));

  TypeComptesExpediteur comptes = ParametresSmtpParDefaut().ComptesExpediteur.Dupliquer();
  // The list is replaced by this single sender, and the account in use is designated by the same
  // address; change one and the other must follow.
  comptes.InfoExpediteurs = {expediteur};
  comptes.CompteUtilise = expediteur.NomEtAdresse.Adresse;
  // The choice is stored both on the sender and on the accounts, from the same radio button, so
  // the two cannot differ.
  comptes.EnvoyerSurLeServeur = FrbParamServeur->Checked();
  parametres.ComptesExpediteur = std::move(comptes);
  return parametres;
}

void TFicheParametresInternet::SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire)
{
  FGestionnaireMethodeEnvoi = AGestionnaire;
}

// Shows whether the SMTP configuration is complete and, if so, its address. It has to be called
// after each replacement of FConfigSmtp, as nothing watches that field.
void TFicheParametresInternet::MajApercuServeur()
{
  if (FConfigSmtp.ParametresIncomplets())
  {
    FlblParamSMTPServeur->SetCaption(LoadResString(FicheParametresInternet_RS_ParamNonDefinis));
    Couleur(FlblParamSMTPServeur, COULEUR_ADRESSE_MAL_FORMEE);
    FlblApercuParamSMTPServeur->setVisible(false);
  }
  else
  {
    FlblParamSMTPServeur->SetCaption(LoadResString(FicheParametresInternet_RS_ParamDefinis));
    // The colour is set in both branches because the same label is reused; without this line it
    // would stay in the warning colour once the settings are completed.
    Couleur(FlblParamSMTPServeur, clWindowText);
    FlblApercuParamSMTPServeur->SetCaption(FConfigSmtp.Adresse());
    FlblApercuParamSMTPServeur->setVisible(true);
  }
  // Showing or hiding the summary changes the panel height by 22 units, so the window must be laid
  // out again.
  AjusterHauteur();
}

// Computes the geometry from scratch on each call, from the hidden state of the rows. The group
// box height is left at zero for AjusterHauteur to complete.
void TFicheParametresInternet::Disposer()
{
  const std::int32_t largeur = S(560);
  const std::int32_t lGroupe = largeur - S(16);
  // Unscaled, the nested widths are 560 for the window, 544 for the group and 528 for a panel.
  const std::int32_t lPanel = lGroupe - S(16);
  const std::int32_t hLigne = S(22);
  const std::int32_t xEdit = S(130);
  const std::int32_t lEdit = S(320);

  // Each visible row under the previous one.
  std::int32_t y = 0;
  auto ligne = [&](QWidget* AControle, std::int32_t AHauteur, std::int32_t AX = 0, std::int32_t ALargeur = -1) {
    // A hidden row leaves no gap, as y does not move. isHidden is used because isVisible is false
    // for everything until the window is shown.
    if (AControle->isHidden()) return;
    // A negative width means "up to the right edge": at X 8 a row is 528 - 8 = 520 wide.
    AControle->setGeometry(AX, y, ALargeur < 0 ? lPanel - AX : ALargeur, AHauteur);
    y += AHauteur + S(4);
  };

  y = 0;
  ligne(FPuceParametresUtilisateurs, S(24));
  ligne(FrbUtiliserIdenteConnectee, hLigne, S(8));
  ligne(FlblIdentiteConnectee, S(18), S(28));
  ligne(FrbIdentitePersonnalisee, hLigne, S(8));
  // These four sit inside the information panel, so their coordinates are relative to it. The
  // second field starts at 28 and is 22 high, which gives the panel's height of 50 below.
  FLabelNom->setGeometry(0, S(3), xEdit - S(24), hLigne);
  FEditName->setGeometry(xEdit - S(20), 0, lEdit, hLigne);
  FLabelEmail->setGeometry(0, S(31), xEdit - S(24), hLigne);
  FEditEmail->setGeometry(xEdit - S(20), S(28), lEdit, hLigne);
  ligne(FpnlInformationsExpediteur, S(50), S(20));
  y += S(4);
  ligne(FPuceOptions, S(24));
  ligne(FchkCustomReply, hLigne, S(8));
  ligne(FEditReplyTo, hLigne, S(28), lEdit);
  ligne(FCBConserverUneCopie, hLigne, S(8));
  ligne(FEditAdresseDesCopies, hLigne, S(28), lEdit);
  ligne(FCBEnCopieCachee, hLigne, S(8));
  // By now y is the height used by the rows: 244 unscaled without the identity choice and with the
  // copy rows. The three identity rows add 26 + 22 + 26 = 74, and hiding the two copy rows removes
  // 52.
  FPanelUtilisateur->setGeometry(S(8), S(20), lPanel, y);
  const std::int32_t basUtilisateur = S(20) + y;

  // Rows are placed relative to their own panel, so the count restarts for the second one;
  // basUtilisateur keeps where the first ended.
  y = 0;
  ligne(FlblPriseEnCharge, S(18));
  ligne(FPuceParametresServeurSMTP, S(24));
  ligne(FrbParamServeur, hLigne, S(8));
  ligne(FrbParamPerso, hLigne, S(8));
  const std::int32_t debutApercu = y;
  {
    const std::int32_t lApercu = lPanel - S(8);
    FlblParamSMTPServeur->setGeometry(0, S(5), lApercu - S(40), S(18));
    FBtnParamSMTPServeur->setGeometry(lApercu - S(30), 0, S(26), S(26));
    FpnlSMTPServeur->setGeometry(0, 0, lApercu, S(28));
    // The SMTP panel is 28 high alone. With the summary, a label 18 high is placed at 30 and the
    // panel grows to 50.
    std::int32_t h = S(28);
    if (!FlblApercuParamSMTPServeur->isHidden())
    {
      FlblApercuParamSMTPServeur->setGeometry(S(8), h + S(2), lApercu - S(8), S(18));
      h += S(22);
    }
    // When the server's settings are used this panel is hidden and y stays put, so the enclosing
    // panel ends just under the radio buttons.
    if (!FpnlSMTPServeurAvecApercu->isHidden())
    {
      FpnlSMTPServeurAvecApercu->setGeometry(S(8), debutApercu, lApercu, h);
      y += h + S(4);
    }
  }
  FpnlEnvoiEMails->setGeometry(S(8), basUtilisateur + S(4), lPanel, y);

  FBtnTesterSmtp->setGeometry(0, S(4), S(220), S(26));
  FbtnJournalEvt->setGeometry(lPanel - S(240), S(4), S(240), S(26));
  FpnlTesterEnvoiMails->setGeometry(S(8), FpnlEnvoiEMails->y() + FpnlEnvoiEMails->height() + S(4), lPanel, S(34));
  // The zero height is temporary: AjusterHauteur needs the position of the test panel before it
  // can size the box.
  FGroupBoxSmtp->setGeometry(S(8), S(6), lGroupe, 0);
  FPanelBoutons->resize(largeur, S(44));
  FBtnValider->setGeometry(largeur - S(108), S(9), S(100), S(26));
  FBtnAnnuler->setGeometry(largeur - S(216), S(9), S(100), S(26));
  SetClientWidth(largeur);
}

// Lays out the rows, then fits the group box, the button bar and the window to them. Call this
// rather than Disposer alone, which leaves the group box with no height.
void TFicheParametresInternet::AjusterHauteur()
{
  Disposer();
  const std::int32_t margesBas = S(4) + S(8);
  FGroupBoxSmtp->resize(FGroupBoxSmtp->width(),
                        FpnlTesterEnvoiMails->y() + FpnlTesterEnvoiMails->height() + margesBas);
  FPanelBoutons->move(0, FGroupBoxSmtp->y() + FGroupBoxSmtp->height());
  // Unscaled, with no identity choice, server source or summary: the test panel ends at 332 + 34 =
  // 366, the box is 366 + 12 = 378 high, the buttons start at 384 and the window is 428 high.
  SetClientHeight(FGroupBoxSmtp->y() + FGroupBoxSmtp->height() + FPanelBoutons->height());
}

bool TFicheParametresInternet::ValiderSaisie()
{
  // Returns false so that a failed check can focus the field, show the message and leave the
  // method in one statement.
  auto refuser = [](TKVEdit* AEdit, const TResourceString& AMessage) {
    AEdit->setFocus();
    SignalerErreurSimpleSansTitre(LoadResString(AMessage));
    return false;
  };
  // With the connected identity the name and address fields are disabled and unused, so they may
  // be empty.
  if (FrbIdentitePersonnalisee->Checked())
  {
    if (TexteChamp(FEditName).empty()) return refuser(FEditName, FicheParametresInternet_RS_NomObligatoire);
    if (TexteChamp(FEditEmail).empty()) return refuser(FEditEmail, FicheParametresInternet_RS_AdresseObligatoire);
  }
  // The reply address has no such check: left empty, it simply makes the box come back unticked at
  // the next loading.
  if (FCBConserverUneCopie->Checked() && TexteChamp(FEditAdresseDesCopies).empty())
    return refuser(FEditAdresseDesCopies, FicheParametresInternet_RS_AdresseCopiesObligatoire);
  return true;
}

void TFicheParametresInternet::BtnValiderClick()
{
  if (!ValiderSaisie()) return;
  // Set before closing, so that the settings the caller reads after the dialog ends are marked as
  // confirmed.
  FValide = true;
  SetModalResult(mrOk);
}

void TFicheParametresInternet::BtnParamSMTPServeurClick()
{
  // The server dialog receives the entries as they stand, including unsaved ones. The unique_ptr
  // destroys it on every way out, and Qt then removes it from this form's children.
  std::unique_ptr<TFicheConfigurationSmtp> fiche(TKVCustomForm::Creer<TFicheConfigurationSmtp>(
      this, FInformationApplication.get(), FSessions.get(), FAttente.get(), FSourceProfils, GetParametresSmtp(),
      FAfficherAnciennesVersionsTLS));
  // Cancelling leaves FConfigSmtp as it was. Otherwise the result is taken while the dialog still
  // exists, and the summary is refreshed.
  if (fiche->ShowModal() != mrOk) return;
  FConfigSmtp = fiche->GetConfigSmtp();
  MajApercuServeur();
}

TCustomTraceur* TFicheParametresInternet::TraceurDuTest(std::unique_ptr<TCustomTraceur>& ATraceurFichier,
                                                        std::string& ANomFichier)
{
  // In the ordinary case both output parameters stay empty, which later tells the end of the test
  // that there is no trace file to open. The returned tracer may be null.
  if (!ShiftEtCtrlSeuls()) return FTraceur;
  // The name is appended directly, so the temporary folder has to end with its separator.
  ANomFichier = GetRepertoireTemporaire() + NOM_FICHIER_TRACE_TEST;
  // The tracer appends: the previous test's lines go first.
  if (std::FILE* f = std::fopen(ANomFichier.c_str(), "wb")) std::fclose(f);
  ATraceurFichier = std::make_unique<TCustomTraceur>(ANomFichier);
  ATraceurFichier->SetAvecDateEtHeure(true);
  // The caller's unique_ptr owns the tracer; the returned pointer is valid only as long as that
  // owner, or whatever it is moved into, lives.
  return ATraceurFichier.get();
}

// Checks the entries, refreshes expired tokens if needed, then starts the sending and returns to
// the event loop or ends at once, depending on TesterPuis. The outcome is handled in the fin
// callback in both cases.
void TFicheParametresInternet::BtnTesterSmtpClick()
{
  if (FTestSmtpEnCours) return;
  if (!ValiderSaisie()) return;
  if (FConfigSmtp.ParametresIncomplets())
  {
    SignalerErreurSimpleSansTitre(LoadResString(ParametresInternet_RS_ParametresSmtpIncomplets));
    return;
  }
  // The refresh comes before the test reads the configuration, so the sending uses the new tokens.
  // A failed refresh stops here, before any progress window exists.
  if (FConfigSmtp.JetonsOAuthAMettreAJour())
  {
    // The refreshed tokens stay in the configuration the dialog gives back.
    if (!ActualiserJetonsOAuthSmtp(FSessions.get(), FAttente.get(), FConfigSmtp.ConfigOAuth))
    {
      SignalerErreurSimpleSansTitre(LoadResString(ParametresInternet_RS_EchecMajJetonsOAuthSmtp));
      return;
    }
    SignalerMessageSimple(LoadResString(ParametresInternet_RS_SuccesMajJetonsOAuthSmtp), std::string());
  }
  std::unique_ptr<TCustomTraceur> traceurFichier;
  std::string nomFichier;
  // The pointer stays usable after traceurFichier is moved below, since moving a unique_ptr
  // changes the owner and not the object.
  TCustomTraceur* traceur = TraceurDuTest(traceurFichier, nomFichier);

  TRef<IFabriqueProgression> fabrique;
  // The windows stay usable while the test runs.
  if (!TSingletonDictionnaireExtensions::TryGetExtension(fabrique)) fabrique = CreerFabriqueMerePatience(true, false);
  TKVPatienceOptions options;
  options.Inclure(KVPOInfinie);
  const TRef<IProgression> patience = fabrique->CreerProgression(options, LoadResString(FicheParametresInternet_RS_TesterEnvoi));
  patience->Afficher();
  // Needed because the button remains clickable during the test. It is set only after all the
  // early returns, which would otherwise leave it stuck.
  FTestSmtpEnCours = true;
  // The sending keeps the file tracer until its end; a closed form hears nothing.
  auto fin = [moi = QPointer<TFicheParametresInternet>(this), patience,
              fichier = std::make_shared<std::unique_ptr<TCustomTraceur>>(std::move(traceurFichier)),
              nomFichier](TRef<IResultat> AResultat) {
    // The progress window is hidden before the form is checked, so it goes away even if the dialog
    // was closed meanwhile.
    patience->Masquer();
    if (!moi) return;
    moi->FTestSmtpEnCours = false;
    const std::string titre = AResultat && AResultat->EstErreur() ? LoadResString(FicheParametresInternet_RS_EchecConnexion)
                                                                  : LoadResString(FicheParametresInternet_RS_SuccesConnexion);
    // A null result opens no message box, but the flag is already cleared and the trace file is
    // still opened.
    if (AResultat) AfficherResultatTest(AResultat.get(), titre);
    if (*fichier)
    {
      // The tracer is destroyed before its file is opened, so nothing writes to it any more. The
      // shared_ptr around the unique_ptr makes the callback copyable while its copies share one
      // tracer.
      fichier->reset();
      OuvrirAvecShell(nomFichier, "open");
    }
  };
  try
  {
    // This object lasts only until the end of the block, so what the ending needs is held by the
    // captures of fin.
    TTestParametresSMTP test(FInformationApplication.get());
    test.SetParametresSmtp(GetParametresSmtp());
    test.SetTraceur(traceur);
    test.SetGestionnaireMethodeEnvoiEMail(FGestionnaireMethodeEnvoi.get());
    test.TesterPuis(fin);
  }
  catch (const std::exception& e)
  {
    // An exception becomes an error result and takes the normal ending; otherwise the progress
    // window would stay up and the flag would block further tests.
    fin(NouveauRef<TErreur>(std::string(e.what())));
  }
}

void TFicheParametresInternet::btnJournalEvtClick()
{
  // The reference returned by Supports is a temporary: it lasts until this call returns and no
  // longer.
  AfficherJournalEnvoiCourrierServeur(this, FInformationApplication.get(),
                                      Supports<IExecuteurRequetesHttp>(FSessions.get()).get(), FAttente.get());
}

// Only the field's availability changes. Its text is kept and still saved, so ticking the box
// again brings the address back.
void TFicheParametresInternet::CBConserverUneCopieClick()
{
  FEditAdresseDesCopies->setEnabled(FCBConserverUneCopie->Checked());
}

// Unticking does not clear the text, so the reply address is still returned by GetParametresSmtp.
void TFicheParametresInternet::chkCustomReplyClick() { FEditReplyTo->setEnabled(FchkCustomReply->Checked()); }

// Serves both server choices and FormShow. Own settings show the SMTP panel; the server's settings
// hide it and enable the journal button. The panel's change of height requires the new layout.
void TFicheParametresInternet::chkIgnorerServeurClick()
{
  FpnlSMTPServeurAvecApercu->setVisible(FrbParamPerso->Checked());
  FbtnJournalEvt->setEnabled(FrbParamServeur->Checked());
  AjusterHauteur();
}

// Feeds the field's own text back through the formatter that SetParametresSmtp uses, so typed and
// loaded addresses get the same presentation.
void TFicheParametresInternet::EditEmailExit(TKVEdit* AEdit)
{
  TUtilitaireAdresseEmail::EditerDesAdresses(TexteChamp(AEdit), AEdit);
}

// Makes either the connected identity's label or the typed fields available, never both. The typed
// values are kept, so switching back loses nothing.
void TFicheParametresInternet::OnChoixIdentite()
{
  const bool connectee = FrbUtiliserIdenteConnectee->Checked();
  FlblIdentiteConnectee->setEnabled(connectee);
  for (QWidget* w : std::initializer_list<QWidget*>{FpnlInformationsExpediteur, FLabelEmail, FLabelNom, FEditEmail,
                                                    FEditName})
    w->setEnabled(!connectee);
}

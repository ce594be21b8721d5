/*
 * Shows a modal form asking for a login and a password, and hands the typed texts to the caller
 * once both are filled in. The constructor builds the widgets and showEvent gives them their
 * captions, state and focus, so the explanation and the control to focus are set before the form
 * is shown. Valider is what sets mrOk, and DemanderIdentification reads the two fields only after
 * that result. The opening observer is shared by all the dialogs of the process.
 */
#include "console/servers/DlgVerificationMDP.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TDlgVerificationMDP)

namespace
{
constexpr int LONGUEUR_LOGIN_MAX = 128;

// The function-local static is built on first use, so an observer can be set whatever the
// initialisation order. There is a single slot: a new observer replaces the previous one, and an
// empty one turns the notification off.
std::function<void(TDlgVerificationMDP*)>& ObservateurDlg()
{
  static std::function<void(TDlgVerificationMDP*)> observateur;
  return observateur;
}

// French typography puts a space before the colon: "Mot de passe" becomes "Mot de passe :".
std::string Apres(const std::string& ATexte) { return ATexte + " :"; }
}  // namespace

TDlgVerificationMDP::TDlgVerificationMDP(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(UtilitairesFicheVerificationMDP_RS_Connexion), 1)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(340, 170);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(4);
  FLabelExplication = new TKVLabel(this);
  FLabelExplication->setWordWrap(true);
  principal->addWidget(FLabelExplication);
  FLUserName = new TKVLabel(this);
  principal->addWidget(FLUserName);
  FPUserName = new TKVEdit(this);
  FPUserName->SetMaxLength(LONGUEUR_LOGIN_MAX);
  // Without this filter, eventFilter would not see the keys typed in the login field.
  FPUserName->installEventFilter(this);
  principal->addWidget(FPUserName);
  FLabel1 = new TKVLabel(this);
  principal->addWidget(FLabel1);
  FEditMotDePasse = new TKVEditPassword(this);
  principal->addWidget(FEditMotDePasse);
  FPanelBouton = new TKVSkinPanel(this);
  auto* boutons = new QHBoxLayout(FPanelBouton);
  boutons->setContentsMargins(0, 6, 0, 0);
  boutons->addStretch(1);
  FBtnOK = new TKVButton(FPanelBouton);
  FBtnCancel = new TKVButton(FPanelBouton);
  boutons->addWidget(FBtnOK);
  boutons->addWidget(FBtnCancel);
  principal->addWidget(FPanelBouton);
  FBtnOK->setDefault(true);
  connect(FBtnOK, &QPushButton::clicked, this, [this] { Valider(); });
  connect(FBtnCancel, &QPushButton::clicked, this, [this] {
    if (FSurAnnulation) FSurAnnulation();
    SetModalResult(mrCancel);
  });
  // The explanation starts hidden and takes no room in the layout until a text is given.
  SetExplication({});
}

void TDlgVerificationMDP::SetObservateurOuverture(std::function<void(TDlgVerificationMDP*)> AObservateur)
{
  ObservateurDlg() = std::move(AObservateur);
}

void TDlgVerificationMDP::NotifierOuverture(TDlgVerificationMDP* ADialogue)
{
  if (ObservateurDlg()) ObservateurDlg()(ADialogue);
}

void TDlgVerificationMDP::SetExplication(const std::string& ATexte)
{
  FLabelExplication->SetCaption(ATexte);
  FLabelExplication->setVisible(!ATexte.empty());
}

void TDlgVerificationMDP::showEvent(QShowEvent* AEvenement)
{
  FLabel1->SetCaption(Apres(LoadResString(UtilitairesFicheVerificationMDP_RS_MotDePasse)));
  FLUserName->SetCaption(Apres(LoadResString(UtilitairesFicheVerificationMDP_RS_Identifiant)));
  FBtnOK->SetCaption(LoadResString(UtilitairesFicheVerificationMDP_RS_Valider));
  FBtnCancel->SetCaption(LoadResString(UtilitairesFicheVerificationMDP_RS_Annuler));
  // Valider disables some of these controls, so a form shown a second time needs them enabled
  // again.
  for (QWidget* w : {static_cast<QWidget*>(FPUserName), static_cast<QWidget*>(FEditMotDePasse),
                     static_cast<QWidget*>(FBtnOK), static_cast<QWidget*>(FBtnCancel)})
    w->setEnabled(true);
  TKVSkinForm::showEvent(AEvenement);
  // Focus is given after the base class has handled the event; with no control set, the form keeps
  // its default focus.
  if (FControleFocus) FControleFocus->setFocus();
}

void TDlgVerificationMDP::closeEvent(QCloseEvent* AEvenement)
{
  // Closing the window without validating counts as a cancellation; after mrOk the callback is not
  // called here.
  if (ModalResult() != mrOk && FSurAnnulation) FSurAnnulation();
  TKVSkinForm::closeEvent(AEvenement);
}

bool TDlgVerificationMDP::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // Enter in the login goes on to the password.
  if (AObjet == FPUserName && AEvenement->type() == QEvent::KeyPress)
  {
    const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
    // Qt tells the main Enter key (Key_Return) from the keypad one (Key_Enter). Returning true
    // consumes the key, so it does not go on to validate the form while the password is still
    // empty.
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
    {
      FEditMotDePasse->setFocus();
      return true;
    }
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void TDlgVerificationMDP::Valider()
{
  // A hidden login is not required, which allows a password-only use. Trimming serves the test
  // alone: "   " is refused, while " admin " passes and keeps its spaces.
  if (FPUserName->isVisible() && TrimBlancs(FPUserName->text().toStdString()).empty())
  {
    SignalerErreurSimpleSansTitre(LoadResString(UtilitairesFicheVerificationMDP_RS_IdentifiantObligatoire));
    FPUserName->setFocus();
    return;
  }
  // A password made only of blanks is refused like an empty one, and the form stays open.
  if (TrimBlancs(FEditMotDePasse->text().toStdString()).empty())
  {
    SignalerErreurSimpleSansTitre(LoadResString(UtilitairesFicheVerificationMDP_RS_MotDePasseObligatoire));
    FEditMotDePasse->setFocus();
    return;
  }
  FBtnOK->setEnabled(false);
  FBtnCancel->setEnabled(false);
  FEditMotDePasse->setEnabled(false);
  SetModalResult(mrOk);
}

bool DemanderIdentification(const std::string& ATitre, const std::string& AExplication, const std::string& ALogin,
                            std::string& ALoginSaisi, std::string& AMotDePasseSaisi)
{
  // The unique_ptr frees the dialog on every way out, so the fields must be read before returning.
  std::unique_ptr<TDlgVerificationMDP> dlg(TKVCustomForm::Creer<TDlgVerificationMDP>(Ecran::FormePrincipale()));
  dlg->SetPosition(poMainFormCenter);
  dlg->SetCaption(ATitre.empty() ? LoadResString(UtilitairesFicheVerificationMDP_RS_TitreFenetre) : ATitre);
  dlg->SetExplication(AExplication);
  dlg->PUserName()->setVisible(true);
  dlg->PUserName()->setEnabled(true);
  dlg->PUserName()->setText(QString::fromStdString(ALogin));
  dlg->EditMotDePasse()->clear();
  // With "admin" as ALogin the focus goes to the password; with an empty ALogin it goes to the
  // login.
  dlg->SetControleFocus(ALogin.empty() ? static_cast<QWidget*>(dlg->PUserName()) : dlg->EditMotDePasse());
  // Must come before ShowModal, which returns only once the dialog is finished.
  TDlgVerificationMDP::NotifierOuverture(dlg.get());
  // On a cancellation the two output strings keep the values the caller gave them.
  if (dlg->ShowModal() != mrOk) return false;
  ALoginSaisi = dlg->PUserName()->text().toStdString();
  AMotDePasseSaisi = dlg->EditMotDePasse()->text().toStdString();
  return true;
}

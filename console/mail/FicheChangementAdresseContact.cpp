/*
 * Lets the user correct one e-mail address in a single edit field and hands back the text typed.
 * The address set before showing is put in the field by showEvent; FAdresse then follows the
 * typing and is taken again when the field loses focus. Both buttons and the window's own close go
 * through KVSkinFormCloseQuery, which refuses while the text is malformed.
 */
#include "console/mail/FicheChangementAdresseContact.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/mail/UtilitaireAdresseEmail.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"

KV_CLASSE_IMPL(TFicheChangementAdresseContact)

TFicheChangementAdresseContact::TFicheChangementAdresseContact(QObject* AOwner) : TKVSkinForm(AOwner, std::string(), 1)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(360, 90);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(6);
  FedtEmailContact = new TKVEdit(this);
  FedtEmailContact->SetName("edtEmailContact");
  FedtEmailContact->installEventFilter(this);
  principal->addWidget(FedtEmailContact);
  principal->addStretch(1);
  FpnlBoutons = new TKVSkinPanel(this);
  auto* boutons = new QHBoxLayout(FpnlBoutons);
  boutons->setContentsMargins(0, 0, 0, 0);
  boutons->addStretch(1);
  FbtnOk = new TKVButton(FpnlBoutons);
  FbtnCancel = new TKVButton(FpnlBoutons);
  boutons->addWidget(FbtnOk);
  boutons->addWidget(FbtnCancel);
  principal->addWidget(FpnlBoutons);
  FbtnOk->setDefault(true);
  // Either button closes only on a well-formed address, as the window's own close does.
  connect(FbtnOk, &QPushButton::clicked, this, [this] {
    if (KVSkinFormCloseQuery()) SetModalResult(mrOk);
  });
  connect(FbtnCancel, &QPushButton::clicked, this, [this] {
    // FAdresse has followed the typing here too, so a caller must look at the modal result before
    // using Adresse().
    if (KVSkinFormCloseQuery()) SetModalResult(mrCancel);
  });
  // Qt emits textEdited for the user's typing but not for setText, so text written by code does
  // not come back through this handler.
  connect(FedtEmailContact, &QLineEdit::textEdited, this, [this] { edtEmailContactChange(); });
  SetOnCloseQuery([this](QObject*, bool& AFermer) { AFermer = KVSkinFormCloseQuery(); });
  KVSkinFormCreate();
}

void TFicheChangementAdresseContact::KVSkinFormCreate()
{
  SetCaption(LoadResString(FicheChangementAdresseContact_RS_Titre));
  FbtnOk->SetCaption(LoadResString(FicheChangementAdresseContact_RS_Valider));
  FbtnCancel->SetCaption(LoadResString(FicheChangementAdresseContact_RS_Annuler));
}

void TFicheChangementAdresseContact::KVSkinFormShow() { TUtilitaireAdresseEmail::EditerDesAdresses(FAdresse, FedtEmailContact); }

bool TFicheChangementAdresseContact::KVSkinFormCloseQuery()
{
  const std::string texte = FedtEmailContact->text().toStdString();
  TFont police = FedtEmailContact->Font();
  if (TUtilitaireAdresseEmail::SetFontPourAdresseMail(texte, police, true)) return true;
  // Refused: the edit says why.
  TUtilitaireAdresseEmail::EditerDesAdresses(texte, FedtEmailContact);
  return false;
}

void TFicheChangementAdresseContact::edtEmailContactChange() { FAdresse = FedtEmailContact->text().toStdString(); }

void TFicheChangementAdresseContact::edtEmailContactExit()
{
  TUtilitaireAdresseEmail::EditerDesAdresses(FedtEmailContact->text().toStdString(), FedtEmailContact);
  // Read back from the edit, as EditerDesAdresses may have rewritten the text.
  FAdresse = FedtEmailContact->text().toStdString();
}

void TFicheChangementAdresseContact::showEvent(QShowEvent* AEvenement)
{
  // Runs before the base class handles the showing, so the stored address is in the field by then;
  // each further showing reloads it.
  KVSkinFormShow();
  TKVSkinForm::showEvent(AEvenement);
  FedtEmailContact->setFocus();
}

void TFicheChangementAdresseContact::closeEvent(QCloseEvent* AEvenement) { TKVSkinForm::closeEvent(AEvenement); }

bool TFicheChangementAdresseContact::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The event still goes on to the base class, as the edit needs its own FocusOut handling.
  if (AObjet == FedtEmailContact && AEvenement->type() == QEvent::FocusOut) edtEmailContactExit();
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

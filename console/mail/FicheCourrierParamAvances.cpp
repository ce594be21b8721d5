/*
 * Runs a small modal dialog in which the user picks how the support mail is sent. Choisir creates
 * the form, loads the caller's method into it, shows it and copies the choice back only when it
 * closes with mrOk. FMethode is the state behind the two radio buttons: SetMethode sets it
 * together with their checks, and a click sets it from the button's tag.
 */
#include "console/mail/FicheCourrierParamAvances.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"

KV_CLASSE_IMPL(TFicheCourrierParamAvances)

namespace
{
std::function<void(TFicheCourrierParamAvances*)>& ObservateurParamAvances()
{
  // Built on the first call, so an observer can be set at any time, and shared by every dialog
  // that Choisir opens.
  static std::function<void(TFicheCourrierParamAvances*)> observateur;
  return observateur;
}
}  // namespace

void TFicheCourrierParamAvances::SetObservateurOuverture(std::function<void(TFicheCourrierParamAvances*)> AObservateur)
{
  ObservateurParamAvances() = std::move(AObservateur);
}

TFicheCourrierParamAvances::TFicheCourrierParamAvances(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheCourrierParamAvances_RS_Titre), 1)
{
  SetName("FicheCourrierParamAvances");
  SetResizeable(false);
  SetMaximiser(false);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  FRbMethodeHttp = new TKVRadioButton(this);
  FRbMethodeHttp->SetCaption(LoadResString(FicheCourrierParamAvances_RS_MethodeHttp));
  FRbMethodeHttp->SetTag(TCourrierAssistance::me_Http);
  FRbMethodeSmtp = new TKVRadioButton(this);
  FRbMethodeSmtp->SetCaption(LoadResString(FicheCourrierParamAvances_RS_MethodeSmtp));
  FRbMethodeSmtp->SetTag(TCourrierAssistance::me_Smtp);
  principal->addWidget(FRbMethodeHttp);
  principal->addWidget(FRbMethodeSmtp);
  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  FBtnValider = new TKVButton(this);
  FBtnValider->SetCaption(LoadResString(FicheCourrierParamAvances_RS_Valider));
  FBtnAnnuler = new TKVButton(this);
  FBtnAnnuler->SetCaption(LoadResString(FicheCourrierParamAvances_RS_Annuler));
  boutons->addWidget(FBtnValider);
  boutons->addWidget(FBtnAnnuler);
  principal->addLayout(boutons);
  // The tag holds the enum value, so one handler serves both buttons. A further method needs its
  // own tag and a place in this list.
  for (TKVRadioButton* rb : {FRbMethodeHttp, FRbMethodeSmtp})
    rb->SetOnClick([this, rb](TObject*) { FMethode = static_cast<TCourrierAssistance::TypeMethodeEnvoi>(rb->Tag()); });
  connect(FBtnValider, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Comes after the radio buttons are built, because SetMethode dereferences both.
  SetMethode(TCourrierAssistance::me_Http);
}

void TFicheCourrierParamAvances::SetMethode(TCourrierAssistance::TypeMethodeEnvoi AMethode)
{
  FMethode = AMethode;
  FRbMethodeHttp->SetCheckedSansClic(AMethode == TCourrierAssistance::me_Http);
  FRbMethodeSmtp->SetCheckedSansClic(AMethode == TCourrierAssistance::me_Smtp);
}

bool TFicheCourrierParamAvances::Choisir(QObject* AOwner, TCourrierAssistance::TypeMethodeEnvoi& AMethode)
{
  std::unique_ptr<TFicheCourrierParamAvances> fiche(TKVCustomForm::Creer<TFicheCourrierParamAvances>(AOwner));
  fiche->SetMethode(AMethode);
  // Runs before ShowModal, which returns only once the dialog is closed, and after SetMethode, so
  // the observer sees the caller's method.
  if (ObservateurParamAvances()) ObservateurParamAvances()(fiche.get());
  // Any result other than mrOk leaves AMethode as the caller passed it.
  if (fiche->ShowModal() != mrOk) return false;
  AMethode = fiche->Methode();
  return true;
}

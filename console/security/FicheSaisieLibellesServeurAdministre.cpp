/*
 * Asks the user for a server's name and description in a small modal form. Saisir is the way in:
 * it builds the form, fills it through SetLibelles, runs it, and copies the texts back to the
 * caller only when it is validated. EditNomChange holds the one input rule and runs after
 * construction, after SetLibelles and on each change of the name. A process-wide observer, when
 * set, is handed each form Saisir opens.
 */
#include "console/security/FicheSaisieLibellesServeurAdministre.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"

KV_CLASSE_IMPL(TFicheSaisieLibellesServeurAdministre)

namespace fiche_saisie_libelles
{
// The static is built on the first call and returned by reference, so SetObservateurOuverture
// writes the same object that Saisir reads.
std::function<void(TFicheSaisieLibellesServeurAdministre*)>& ObservateurSaisieLibellesServeurAdministre()
{
  static std::function<void(TFicheSaisieLibellesServeurAdministre*)> observateur;
  return observateur;
}
}  // namespace fiche_saisie_libelles

TFicheSaisieLibellesServeurAdministre::TFicheSaisieLibellesServeurAdministre(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheSaisieLibellesServeurAdministre_RS_Titre), 1)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(360, 150);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  FLabelNom = new TKVLabel(this);
  FLabelNom->setObjectName("LabelNom");
  principal->addWidget(FLabelNom);
  FEditNom = new TKVEdit(this);
  FEditNom->setObjectName("EditNom");
  principal->addWidget(FEditNom);
  FLabelDescription = new TKVLabel(this);
  FLabelDescription->setObjectName("LabelDescription");
  principal->addWidget(FLabelDescription);
  FEditDescription = new TKVEdit(this);
  FEditDescription->setObjectName("EditDescription");
  principal->addWidget(FEditDescription);
  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  FBtnValider = new TKVButton(this);
  FBtnValider->setObjectName("BtnValider");
  FBtnAnnuler = new TKVButton(this);
  FBtnAnnuler->setObjectName("BtnAnnuler");
  boutons->addWidget(FBtnValider);
  boutons->addWidget(FBtnAnnuler);
  principal->addLayout(boutons);
  FBtnValider->setDefault(true);

  FLabelNom->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Nom));
  FLabelDescription->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Descriptif));
  FBtnAnnuler->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Annuler));
  FBtnValider->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Valider));

  // textChanged also fires for setText, not only for typing, so texts set by code go through the
  // same rule.
  connect(FEditNom, &QLineEdit::textChanged, this, [this] { EditNomChange(); });
  connect(FBtnValider, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // No textChanged has fired yet for the empty field: without this call the button would start
  // enabled.
  EditNomChange();
}

// Only an empty text disables the button: a single space counts as a name.
void TFicheSaisieLibellesServeurAdministre::EditNomChange() { FBtnValider->setEnabled(!FEditNom->text().isEmpty()); }

void TFicheSaisieLibellesServeurAdministre::SetLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  FEditNom->setText(QString::fromStdString(ANom));
  FEditDescription->setText(QString::fromStdString(ADescriptif));
  // setText signals only a change: an empty name set on an empty field still applies the rule.
  EditNomChange();
}

std::string TFicheSaisieLibellesServeurAdministre::GetNom() const { return FEditNom->text().toStdString(); }

std::string TFicheSaisieLibellesServeurAdministre::GetDescriptif() const
{
  return FEditDescription->text().toStdString();
}

bool TFicheSaisieLibellesServeurAdministre::Saisir(QObject* AOwner, std::string& ANom, std::string& ADescriptif)
{
  auto fiche = std::make_unique<TFicheSaisieLibellesServeurAdministre>(AOwner);
  fiche->SetLibelles(ANom, ADescriptif);
  // Called after the texts are set and before ShowModal blocks, so the observer sees a filled
  // form. The pointer is good only until Saisir returns, when the unique_ptr deletes the form.
  if (fiche_saisie_libelles::ObservateurSaisieLibellesServeurAdministre()) fiche_saisie_libelles::ObservateurSaisieLibellesServeurAdministre()(fiche.get());
  // On any other result the caller's two strings keep their values.
  if (fiche->ShowModal() != mrOk) return false;
  ANom = fiche->GetNom();
  ADescriptif = fiche->GetDescriptif();
  return true;
}

void TFicheSaisieLibellesServeurAdministre::SetObservateurOuverture(
    std::function<void(TFicheSaisieLibellesServeurAdministre*)> AObservateur)
{
  // Replaces the previous observer; an empty function turns the call off.
  fiche_saisie_libelles::ObservateurSaisieLibellesServeurAdministre() = std::move(AObservateur);
}

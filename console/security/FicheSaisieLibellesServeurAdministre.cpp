#include "console/security/FicheSaisieLibellesServeurAdministre.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"

KV_CLASSE_IMPL(TFicheSaisieLibellesServeurAdministre)

TFicheSaisieLibellesServeurAdministre::TFicheSaisieLibellesServeurAdministre(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheSaisieLibellesServeurAdministre_RS_Titre), 1)
{
  resize(360, 140);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  auto* libelleNom = new TKVLabel(this);
  libelleNom->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Nom));
  principal->addWidget(libelleNom);
  FNom = new TKVEdit(this);
  principal->addWidget(FNom);
  auto* libelleDescriptif = new TKVLabel(this);
  libelleDescriptif->SetCaption(LoadResString(FicheSaisieLibellesServeurAdministre_RS_Descriptif));
  principal->addWidget(libelleDescriptif);
  FDescriptif = new TKVEdit(this);
  principal->addWidget(FDescriptif);
  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  auto* valider = new TKVButton(this);
  valider->SetCaption("Valider");
  auto* annuler = new TKVButton(this);
  annuler->SetCaption("Annuler");
  boutons->addWidget(valider);
  boutons->addWidget(annuler);
  principal->addLayout(boutons);
  connect(valider, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(annuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TFicheSaisieLibellesServeurAdministre::GetNom() const { return FNom->text().toStdString(); }
std::string TFicheSaisieLibellesServeurAdministre::GetDescriptif() const { return FDescriptif->text().toStdString(); }
void TFicheSaisieLibellesServeurAdministre::SetNom(const std::string& ANom) { FNom->setText(QString::fromStdString(ANom)); }
void TFicheSaisieLibellesServeurAdministre::SetDescriptif(const std::string& ADescriptif)
{
  FDescriptif->setText(QString::fromStdString(ADescriptif));
}

#include "console/reports/preview/FicheApercuImpConfiguration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <charconv>
#include <optional>
#include <string>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"

KV_CLASSE_IMPL(TFicheApercuImpConfiguration)

namespace
{
// The edit's text as an integer; nothing for a text that is not one.
std::optional<std::int32_t> ApercuConfig_Entier(const TKVEdit* AEdit)
{
  const std::string texte = AEdit->text().trimmed().toStdString();
  std::int32_t valeur = 0;
  const char* fin = texte.data() + texte.size();
  const auto r = std::from_chars(texte.data(), fin, valeur);
  if (texte.empty() || r.ec != std::errc() || r.ptr != fin) return std::nullopt;
  return valeur;
}

void ApercuConfig_Afficher(TKVEdit* AEdit, std::int32_t AValeur) { AEdit->setText(QString::number(AValeur)); }
}  // namespace

TFicheApercuImpConfiguration::TFicheApercuImpConfiguration(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheApercuImpConfiguration_RS_PagesAImprimer), 1),
      FDocument(std::make_unique<TDocumentImprime>())
{
  setObjectName("FicheApercuImpConfiguration");
  SetKeyPreview(true);
  SetResizeable(false);
  SetMaximiser(false);

  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(10));
  principal->setSpacing(ScaleToDPI(8));

  FGroupBoxSelectionPage = new TKVGroupBox(this);
  FGroupBoxSelectionPage->setObjectName("GroupBoxSelectionPage");
  auto* grille = new QGridLayout(FGroupBoxSelectionPage);
  grille->setContentsMargins(ScaleToDPI(10), ScaleToDPI(22), ScaleToDPI(10), ScaleToDPI(10));
  grille->setHorizontalSpacing(ScaleToDPI(6));
  FRadioBoutonToutesLesPages = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonToutesLesPages->setObjectName("RadioBoutonToutesLesPages");
  FRadioBoutonPageEnCours = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonPageEnCours->setObjectName("RadioBoutonPageEnCours");
  FRadioBoutonPagesChoisies = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonPagesChoisies->setObjectName("RadioBoutonPagesChoisies");
  FEditPremierePageImp = new TKVEdit(FGroupBoxSelectionPage);
  FEditPremierePageImp->setObjectName("EditPremierePageImp");
  FEditPremierePageImp->SetMaxLength(4);
  FLabelA = new TKVLabel(FGroupBoxSelectionPage);
  FLabelA->setObjectName("LabelA");
  FEditDernierePageImp = new TKVEdit(FGroupBoxSelectionPage);
  FEditDernierePageImp->setObjectName("EditDernierePageImp");
  FEditDernierePageImp->SetMaxLength(4);
  for (TKVEdit* e : {FEditPremierePageImp, FEditDernierePageImp}) e->setFixedWidth(ScaleToDPI(48));
  grille->addWidget(FRadioBoutonToutesLesPages, 0, 0, 1, 4);
  grille->addWidget(FRadioBoutonPageEnCours, 1, 0, 1, 4);
  grille->addWidget(FRadioBoutonPagesChoisies, 2, 0);
  grille->addWidget(FEditPremierePageImp, 2, 1);
  grille->addWidget(FLabelA, 2, 2);
  grille->addWidget(FEditDernierePageImp, 2, 3);
  grille->setColumnStretch(4, 1);
  principal->addWidget(FGroupBoxSelectionPage);

  auto* copies = new QHBoxLayout();
  FLabelNombreCopies = new TKVLabel(this);
  FLabelNombreCopies->setObjectName("LabelNombreCopies");
  FEditNombreCopies = new TKVEdit(this);
  FEditNombreCopies->setObjectName("EditNombreCopies");
  FEditNombreCopies->SetMaxLength(4);
  FEditNombreCopies->setText(QStringLiteral("1"));
  FEditNombreCopies->setFixedWidth(ScaleToDPI(48));
  copies->addWidget(FLabelNombreCopies);
  copies->addWidget(FEditNombreCopies);
  copies->addStretch(1);
  principal->addLayout(copies);

  FPanelSeparation2 = new TKVSkinPanel(this);
  FPanelSeparation2->setObjectName("PanelSeparation2");
  FPanelSeparation2->setFixedHeight(1);
  principal->addWidget(FPanelSeparation2);

  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  FBoutonImprimer = new TKVButton(this);
  FBoutonImprimer->setObjectName("BoutonImprimer");
  FBoutonFermer = new TKVButton(this);
  FBoutonFermer->setObjectName("BoutonFermer");
  boutons->addWidget(FBoutonImprimer);
  boutons->addWidget(FBoutonFermer);
  principal->addLayout(boutons);
  FBoutonImprimer->setDefault(true);

  FRadioBoutonToutesLesPages->SetOnClick([this](TObject*) { RadioBoutonToutesLesPagesClick(); });
  FRadioBoutonPageEnCours->SetOnClick([this](TObject*) { RadioBoutonPageEnCoursClick(); });
  FRadioBoutonPagesChoisies->SetOnClick([this](TObject*) { RadioBoutonPagesChoisiesClick(); });
  // Left after a change: focus moving through an edit, or the dialog closing, changes nothing.
  connect(FEditPremierePageImp, &QLineEdit::editingFinished, this, [this] {
    if (FEditPremierePageImp->isModified()) EditPremierePageImpChange();
  });
  connect(FEditDernierePageImp, &QLineEdit::editingFinished, this, [this] {
    if (FEditDernierePageImp->isModified()) EditDernierePageImpChange();
  });
  connect(FEditNombreCopies, &QLineEdit::editingFinished, this, [this] {
    if (FEditNombreCopies->isModified()) EditNombreCopiesChange();
  });
  connect(FBoutonImprimer, &QPushButton::clicked, this, [this] { BoutonImprimerClick(); });
  connect(FBoutonFermer, &QPushButton::clicked, this, [this] { BoutonFermerClick(); });
  SetOnShow([this](TObject*) { FormShow(); });
}

TFicheApercuImpConfiguration::~TFicheApercuImpConfiguration() = default;

void TFicheApercuImpConfiguration::FormShow()
{
  SetCaption(LoadResString(FicheApercuImpConfiguration_RS_PagesAImprimer));
  // Checked and clicked, also when it was checked already.
  FRadioBoutonToutesLesPages->SetCheckedSansClic(true);
  RadioBoutonToutesLesPagesClick();
  const bool plusieurs = FDocument->NombrePage() > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{FRadioBoutonPageEnCours, FRadioBoutonPagesChoisies, FEditPremierePageImp,
                                                    FLabelA, FEditDernierePageImp})
    w->setEnabled(plusieurs);
  FGroupBoxSelectionPage->SetCaption(" " + LoadResString(FicheApercuImpConfiguration_RS_SelectionDePages) + " ");
  FRadioBoutonToutesLesPages->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Toutes));
  FRadioBoutonPageEnCours->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_PageCourante) + " (" +
                                      LoadResString(FicheApercuImpConfiguration_RS_Numero) +
                                      std::to_string(FDocument->PageCourante()) + ")");
  FRadioBoutonPagesChoisies->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Pages) + " " +
                                        LoadResString(FicheApercuImpConfiguration_RS_De));
  FLabelA->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_A));
  FLabelNombreCopies->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_NbCopies));
  FBoutonFermer->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Fermer));
  FBoutonImprimer->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Imprimer));
  ApercuConfig_Afficher(FEditPremierePageImp, FDocument->PremierePage());
  ApercuConfig_Afficher(FEditDernierePageImp, FDocument->DernierePage());
  ApercuConfig_Afficher(FEditNombreCopies, FDocument->NombreCopie());
}

void TFicheApercuImpConfiguration::RadioBoutonToutesLesPagesClick()
{
  FDocument->SetPremierePage(FDocument->NombrePage() > 0 ? 1 : 0);
  FDocument->SetDernierePage(FDocument->NombrePage());
}

void TFicheApercuImpConfiguration::RadioBoutonPageEnCoursClick()
{
  FDocument->SetPremierePage(FDocument->PageCourante());
  FDocument->SetDernierePage(FDocument->PageCourante());
}

void TFicheApercuImpConfiguration::RadioBoutonPagesChoisiesClick()
{
  // A text that is not a number leaves its bound as it was.
  if (const auto v = ApercuConfig_Entier(FEditPremierePageImp)) FDocument->SetPremierePage(*v);
  if (const auto v = ApercuConfig_Entier(FEditDernierePageImp)) FDocument->SetDernierePage(*v);
}

void TFicheApercuImpConfiguration::EditPremierePageImpChange()
{
  FEditPremierePageImp->setModified(false);
  const auto v = ApercuConfig_Entier(FEditPremierePageImp);
  if (v && *v > 0 && *v <= FDocument->DernierePage())
    FDocument->SetPremierePage(*v);
  else
    ApercuConfig_Afficher(FEditPremierePageImp, FDocument->PremierePage());
}

void TFicheApercuImpConfiguration::EditDernierePageImpChange()
{
  FEditDernierePageImp->setModified(false);
  const auto v = ApercuConfig_Entier(FEditDernierePageImp);
  if (v && *v >= FDocument->PremierePage() && *v <= FDocument->NombrePage())
    FDocument->SetDernierePage(*v);
  else
    ApercuConfig_Afficher(FEditDernierePageImp, FDocument->DernierePage());
}

void TFicheApercuImpConfiguration::EditNombreCopiesChange()
{
  FEditNombreCopies->setModified(false);
  const QString texte = FEditNombreCopies->text().trimmed();
  if (texte.isEmpty() || texte == QStringLiteral("0")) FEditNombreCopies->setText(QStringLiteral("1"));
  if (const auto v = ApercuConfig_Entier(FEditNombreCopies); v && *v > 0)
    FDocument->SetNombreCopie(*v);
  else
    ApercuConfig_Afficher(FEditNombreCopies, FDocument->NombreCopie());
}

void TFicheApercuImpConfiguration::BoutonImprimerClick()
{
  FDocument->SetImprimerDepuisConfig(true);
  SetModalResult(mrOk);
}

void TFicheApercuImpConfiguration::BoutonFermerClick()
{
  FDocument->SetImprimerDepuisConfig(false);
  SetModalResult(mrCancel);
  close();
}

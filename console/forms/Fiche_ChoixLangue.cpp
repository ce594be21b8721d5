/*
 * Lets the user pick the interface language for the next start and stores it for the running
 * executable. The constructor stacks an explanation, a list and two buttons and connects them; the
 * creation handler then sets the texts, fits the height and fills the list. The combo is filled
 * from FLangues in the same order, so its index picks the definition to store. Confirming writes
 * the choice, sets the modal result and reports the outcome.
 */
#include "console/forms/Fiche_ChoixLangue.h"

#include <QComboBox>

#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TFicheChoixLangue)

TFicheChoixLangue::TFicheChoixLangue(QObject* AOwner, std::int32_t ANumeroSkin) : TKVSkinForm(AOwner, ANumeroSkin)
{
  SetName("FicheChoixLangue");
  SetBorderWidth(1);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  SetMaximiser(false);
  setMinimumSize(ScaleToDPI(100), ScaleToDPI(97));
  SetClientWidth(ScaleToDPI(253));
  SetClientHeight(ScaleToDPI(95));

  // Each control shown, and put below those already there, before it is aligned: the form
  // lays its controls out in the order they are made, before it first shows.
  FLabelExplication = new TKVLabel(this);
  FLabelExplication->SetName("LabelExplication");
  FLabelExplication->setWordWrap(true);
  FLabelExplication->SetMargins(TMargins{ScaleToDPI(5), ScaleToDPI(3), ScaleToDPI(5), ScaleToDPI(3)});
  FLabelExplication->SetAlignWithMargins(true);
  FLabelExplication->show();
  FLabelExplication->SetAlign(alTop);

  FPanelBas = new TKVCustomSkinPanel(this);
  FPanelBas->SetName("PanelBas");
  FPanelBas->resize(FPanelBas->width(), ScaleToDPI(29));
  FPanelBas->move(0, height());
  FPanelBas->show();
  FPanelBas->SetAlign(alTop);
  FCBLangues = new TKVComboBox(FPanelBas);
  FCBLangues->SetName("CBLangues");
  FCBLangues->setGeometry(ScaleToDPI(5), ScaleToDPI(4), ScaleToDPI(243), FCBLangues->height());

  FPanelFermer = new TKVCustomSkinPanel(this);
  FPanelFermer->SetName("PanelFermer");
  FPanelFermer->resize(FPanelFermer->width(), ScaleToDPI(28));
  FPanelFermer->SetMargins(TMargins{ScaleToDPI(5), 0, 0, 0});
  FPanelFermer->SetAlignWithMargins(true);
  FPanelFermer->move(0, height());
  FPanelFermer->show();
  FPanelFermer->SetAlign(alTop);
  // Right-aligned in creation order: "Valider" at the edge, "Annuler" to its left.
  FBtnValider = new TKVButton(FPanelFermer);
  FBtnValider->SetName("BtnValider");
  FBtnValider->SetMargins(TMargins{0, 0, ScaleToDPI(5), 0});
  FBtnValider->SetAlignWithMargins(true);
  FBtnValider->show();
  FBtnValider->SetAlign(alRight);
  FBtnValider->setDefault(true);
  FBtnAnnuler = new TKVButton(FPanelFermer);
  FBtnAnnuler->SetName("BtnAnnuler");
  FBtnAnnuler->show();
  FBtnAnnuler->SetAlign(alRight);

  // Connected before the list is filled, which is why KVSkinFormArrondieCreate blocks the combo's
  // signals while filling and calls CBLanguesChange itself at the end.
  connect(FCBLangues, &QComboBox::currentIndexChanged, this, [this] { CBLanguesChange(); });
  connect(FBtnValider, &QPushButton::clicked, this, [this] { BtnValiderClick(); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  SetOnCreate([this](TObject*) { KVSkinFormArrondieCreate(); });
}

TFicheChoixLangue::~TFicheChoixLangue() { CommencerDestruction(); }

void TFicheChoixLangue::KVSkinFormArrondieCreate()
{
  SetCaption(LoadResString(Fiche_ChoixLangue_RS_Caption));
  FBtnAnnuler->SetCaption(LoadResString(ChainesStd_RS_Annuler));
  FBtnValider->SetCaption(LoadResString(ChainesStd_RS_Valider));

  // Without application information FNomApplication keeps its value, empty at first, and the
  // explanation's %s is replaced by nothing.
  TRef<IInformationApplication> information;
  if (TryGetInformationApplication(information)) FNomApplication = information->NomApplication();
  FLabelExplication->SetCaption(Format(LoadResString(Fiche_ChoixLangue_RS_Explication_S), {FNomApplication}));
  // Aligned a first time to give the label its width, on which the wrapped text's height depends;
  // aligned again below because the panels must follow the new height.
  TKVControle::AlignerControles(this);
  FLabelExplication->SetAutoSizeLabel(true);
  const TMargins& marges = FLabelExplication->Margins();
  // Sum of the stacked zones: a label 30 high with margins of 3, above panels of 29 and 28, gives
  // 3 + 30 + 3 + 29 + 28 = 93.
  SetClientHeight(marges.Top + FLabelExplication->height() + marges.Bottom + FPanelBas->height() + FPanelFermer->height());
  TKVControle::AlignerControles(this);

  std::string active;
  FLangues.clear();
  for (const TypeDefinitionLangue& d : GetDefinitionsLangues())
  {
    if (d.Actif) active = d.Description;
    FLangues.emplace_back(d);
  }
  {
    // Qt selects the first item by itself when one is added to an empty combo. The blocker hides
    // that change and the index -1 undoes it, so nothing stays selected unless a language is
    // active.
    const QSignalBlocker bloque(FCBLangues);
    FCBLangues->clear();
    for (const TDefinitionLangue& l : FLangues) FCBLangues->addItem(QString::fromStdString(l.Valeur().Description));
    FCBLangues->setCurrentIndex(-1);
  }
  if (!active.empty())
    FCBLangues->SelectionnerTexte(active);
  // With no active language no signal arrives, so the button's state has to be set here.
  CBLanguesChange();
}

void TFicheChoixLangue::CBLanguesChange() { FBtnValider->setEnabled(FCBLangues->currentIndex() >= 0); }

void TFicheChoixLangue::BtnValiderClick()
{
  const int i = FCBLangues->currentIndex();
  // An index of -1 means no selection; the click then stores nothing and leaves the form open.
  if (i < 0 || i >= static_cast<int>(FLangues.size())) return;
  const TypeDefinitionLangue& langue = FLangues[static_cast<std::size_t>(i)].Valeur();
  // A choice that did not reach the registry must not be announced for the next start.
  if (!EcrireValeurLocales(false, Fichiers::CheminExecutable(), langue.IdLangue))
  {
    SetModalResult(mrCancel);
    SignalerErreurSimpleSansTitre(Format(LoadResString(Fiche_ChoixLangue_RS_ChoixNonEnregistre_S), {langue.Description}));
    return;
  }
  SetModalResult(mrOk);
  SignalerErreurSimpleSansTitre(
      Format(LoadResString(Fiche_ChoixLangue_RS_FichierRedemarrageNecessaire_S), {langue.Description}));
}

void AfficherChoixLangue()
{
  // The form has no owner, so the unique_ptr frees it after the modal loop. The result is not
  // read: BtnValiderClick has already stored the choice.
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
  fiche->ShowModal();
}

/*
 * Shows a modal form for editing a multi-line text and hands the text back to the caller. Saisir
 * drives everything: it creates the form, fills it, runs it modally and copies the text out when
 * the result is mrOk. The two buttons end the modal loop through their modal result, and the
 * memo's key filter reaches the same end by clicking the validation button. Whether plain Enter
 * validates or starts a new line depends on one flag, which both the help line and the key filter
 * read.
 */
#include "console/shell/FicheMemo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "console/html/correction/KVSpellRichEdit.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFicheMemo)

namespace
{
// The memo keeps at least this height when the form shrinks.
constexpr int HAUTEUR_MEMO_MINIMALE = 60;

// The static inside the function is built on first call, so an observer can be set at any point of
// program start. One observer serves all forms; setting another replaces it, and an empty function
// turns the call off.
std::function<void(TFicheMemo*)>& ObservateurFicheMemo()
{
  static std::function<void(TFicheMemo*)> observateur;
  return observateur;
}
}  // namespace

TFicheMemo::TFicheMemo(QObject* AOwner) : TKVSkinForm(AOwner, LoadResString(FicheMemo_RS_Memo), 1)
{
  SetResizeable(true);
  SetMaximiser(false);
  SetKeyPreview(true);
  resize(420, 260);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(5, 5, 5, 5);
  principal->setSpacing(4);

  FPanelTitreEtMemo = new TKVSkinPanel(this);
  auto* haut = new QVBoxLayout(FPanelTitreEtMemo);
  haut->setContentsMargins(0, 0, 0, 0);
  FPanelTitre = new TKVSkinPanel(FPanelTitreEtMemo);
  auto* titre = new QHBoxLayout(FPanelTitre);
  titre->setContentsMargins(0, 0, 0, 2);
  FLabelMemo = new TKVLabel(FPanelTitre);
  FLabelMemo->SetCaption(LoadResString(FicheMemo_RS_LibelleMemo));
  titre->addWidget(FLabelMemo, 1);
  haut->addWidget(FPanelTitre);
  FMemoTexte = new TKVSpellRichEdit(FPanelTitreEtMemo);
  FMemoTexte->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Key presses go to the focused memo first, so the form has to filter them there to catch Enter
  // before the memo inserts a line.
  FMemoTexte->installEventFilter(this);
  haut->addWidget(FMemoTexte, 1);
  principal->addWidget(FPanelTitreEtMemo, 1);

  FPanelBas = new TKVSkinPanel(this);
  auto* bas = new QVBoxLayout(FPanelBas);
  bas->setContentsMargins(0, 0, 0, 0);
  FLabelRetourALaLigne = new TKVLabel(FPanelBas);
  bas->addWidget(FLabelRetourALaLigne);
  FPanelBoutons = new TKVSkinPanel(FPanelBas);
  auto* boutons = new QHBoxLayout(FPanelBoutons);
  boutons->setContentsMargins(0, 4, 0, 0);
  boutons->addStretch(1);
  FBtnValider = new TKVButton(FPanelBoutons);
  FBtnValider->SetCaption(LoadResString(FicheMemo_RS_Valider));
  FBtnAnnule = new TKVButton(FPanelBoutons);
  FBtnAnnule->SetCaption(LoadResString(FicheMemo_RS_Annuler));
  boutons->addWidget(FBtnValider);
  boutons->addWidget(FBtnAnnule);
  bas->addWidget(FPanelBoutons);
  principal->addWidget(FPanelBas);
  connect(FBtnValider, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(FBtnAnnule, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  DefinirAide({});
}

void TFicheMemo::SetObservateurOuverture(std::function<void(TFicheMemo*)> AObservateur)
{
  ObservateurFicheMemo() = std::move(AObservateur);
}

// Reads FEntreeNouvelleLigne, so that flag must be set before the call. With the flag false,
// "Aide" gives "Aide", a line break and the Enter hint; an empty AAide gives the hint alone. With
// the flag true and no AAide, the label is hidden.
void TFicheMemo::DefinirAide(const std::string& AAide)
{
  std::string aide = AAide;
  if (!FEntreeNouvelleLigne) aide += (aide.empty() ? "" : "\n") + LoadResString(FicheMemo_RS_RetourALaLigne);
  TFont& police = FLabelRetourALaLigne->Font();
  // The test is on AAide, not on the composed text: the hint alone stays upright, a caller's help
  // puts the whole label in italics.
  police.SetStyle(AAide.empty() ? police.Style() & ~fsItalic : police.Style() | fsItalic);
  FLabelRetourALaLigne->AppliquerFont();
  FLabelRetourALaLigne->SetCaption(aide);
  FLabelRetourALaLigne->setVisible(!aide.empty());
}

// ATexte is written only on mrOk; any other result leaves it untouched and returns false. Position
// 0, 0 means centred on the main form.
bool TFicheMemo::Saisir(const std::string& ATitre, const std::string& ALibelle, std::int32_t AGauche,
                        std::int32_t AHaut, std::int32_t ALongueurMax, std::string& ATexte, bool AModifiable,
                        const std::string& AAide, bool AEntreeNouvelleLigne)
{
  std::unique_ptr<TFicheMemo> fiche(TKVCustomForm::Creer<TFicheMemo>(Ecran::FormePrincipale()));
  if (AGauche != 0 || AHaut != 0)
  {
    fiche->SetPosition(poDesigned);
    fiche->move(AGauche, AHaut);
  }
  else
    fiche->SetPosition(poMainFormCenter);
  fiche->FMemoTexte->setEnabled(AModifiable);
  fiche->FMemoTexte->setReadOnly(!AModifiable);
  fiche->FBtnValider->setEnabled(AModifiable);
  fiche->SetCaption(ATitre);
  fiche->FLabelMemo->SetCaption(ALibelle);
  fiche->FMemoTexte->SetMaxLength(std::max(ALongueurMax, 0));
  fiche->FMemoTexte->SetTexte(ATexte);
  fiche->FMemoTexte->moveCursor(QTextCursor::End);
  fiche->FEntreeNouvelleLigne = AEntreeNouvelleLigne;
  fiche->DefinirAide(AAide);
  // The observer runs before ShowModal blocks, on a filled form; its pointer dies when Saisir
  // returns.
  if (ObservateurFicheMemo()) ObservateurFicheMemo()(fiche.get());
  if (fiche->ShowModal() != mrOk) return false;
  ATexte = fiche->FMemoTexte->GetTexte();
  return true;
}

void TFicheMemo::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  // Decided here because Saisir sets the caption after construction.
  FPanelTitre->setVisible(!FLabelMemo->Caption().empty());
  if (FMemoTexte->isEnabled())
    FMemoTexte->setFocus();
  else
    FBtnAnnule->setFocus();
  AjusterTailleMinimale();
}

// The memo keeps 60 pixels, and the help line shows whole.
void TFicheMemo::AjusterTailleMinimale()
{
  // Everything but the memo keeps its current height: a 260 pixel form with a 150 pixel memo gives
  // 260 - 150 + 60 = 170.
  const int hauteur = height() - FMemoTexte->height() + HAUTEUR_MEMO_MINIMALE;
  const int largeur = FLabelRetourALaLigne->isVisibleTo(this)
                          ? FLabelRetourALaLigne->sizeHint().width() + (width() - FPanelBas->width())
                          : 0;
  setMinimumSize(largeur, std::max(hauteur, 0));
}

bool TFicheMemo::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FMemoTexte && AEvenement->type() == QEvent::KeyPress)
  {
    const auto* touche = static_cast<QKeyEvent*>(AEvenement);
    if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)
    {
      if (touche->modifiers() & Qt::ShiftModifier)
      {
        // A paragraph break, the text's own line break (not a soft line separator).
        if (!FMemoTexte->isReadOnly()) FMemoTexte->textCursor().insertBlock();
        // Consumed even when read-only, so Shift+Enter never validates.
        return true;
      }
      if (!FEntreeNouvelleLigne)
      {
        if (FBtnValider->isEnabled()) FBtnValider->click();
        return true;
      }
    }
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

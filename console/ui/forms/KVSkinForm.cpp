#include "console/ui/forms/KVSkinForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/skin/KVSkinnable.h"

KV_CLASSE_IMPL(TKVSkinForm)

TKVSkinForm::TKVSkinForm(QWidget* AProprietaire)
    : QWidget(AProprietaire, Qt::Window), TKVControle(this), FSkinnable(std::make_unique<TKVCustomSkinnable>(this))
{
  // The form in front is the last one shown, raised or activated.
  installEventFilter(SuiviPremierPlan());
}

TKVSkinForm::~TKVSkinForm()
{
  CommencerDestruction();
  if (FBoucleModale) FBoucleModale->quit();
}

std::string TKVSkinForm::Caption() const { return windowTitle().toStdString(); }
void TKVSkinForm::SetCaption(const std::string& ATitre) { setWindowTitle(QString::fromStdString(ATitre)); }

TModalResult TKVSkinForm::ShowModal()
{
  FModalResult = mrNone;
  FModale = true;
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop boucle;
  FBoucleModale = &boucle;
  if (FModalResult == mrNone) boucle.exec();
  FBoucleModale = nullptr;
  FModale = false;
  setWindowModality(Qt::NonModal);
  hide();
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TKVSkinForm::SetModalResult(TModalResult AResultat)
{
  FModalResult = AResultat;
  if (AResultat != mrNone && FBoucleModale) FBoucleModale->quit();
}

void TKVSkinForm::closeEvent(QCloseEvent* AEvenement)
{
  TCloseAction action = caHide;
  if (FOnClose) FOnClose(action);
  if (action == caNone)
  {
    AEvenement->ignore();
    return;
  }
  AEvenement->accept();
  if (FBoucleModale) FBoucleModale->quit();
}

QPushButton* TKVSkinForm::BoutonParDefaut() const
{
  if (auto* focus = qobject_cast<QPushButton*>(focusWidget()); focus && focus->autoDefault()) return focus;
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->isDefault()) return b;
  return nullptr;
}

void TKVSkinForm::keyPressEvent(QKeyEvent* AEvenement)
{
  const bool sansModificateur = (AEvenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (FModale && sansModificateur)
  {
    switch (AEvenement->key())
    {
      case Qt::Key_Escape:
        SetModalResult(mrCancel);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (QPushButton* b = BoutonParDefaut())
        {
          if (b->isVisible() && b->isEnabled()) b->click();
          return;
        }
        break;
      default: break;
    }
  }
  QWidget::keyPressEvent(AEvenement);
}

void TKVSkinForm::OrdonnerTabulation()
{
  std::vector<QWidget*> controles;
  for (QWidget* w : findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->window() == this && !w->focusProxy())
      controles.push_back(w);
  const int rangee = 4;  // tops within 4 pixels make one row
  auto position = [this](QWidget* W) { return W->mapTo(this, QPoint(0, 0)); };
  std::stable_sort(controles.begin(), controles.end(), [&](QWidget* A, QWidget* B) {
    const QPoint a = position(A), b = position(B);
    if (std::abs(a.y() - b.y()) > rangee) return a.y() < b.y();
    return a.x() < b.x();
  });
  for (std::size_t i = 1; i < controles.size(); ++i) QWidget::setTabOrder(controles[i - 1], controles[i]);
}

void TKVSkinForm::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  OrdonnerTabulation();
}

TKVSkinData* TKVSkinForm::GetKVSkinData() { return FSkinnable->GetKVSkinData(); }
void TKVSkinForm::SetKVSkinData(TKVSkinData* ASkinData) { FSkinnable->SetKVSkinData(ASkinData); }
bool TKVSkinForm::IsInitialized() { return FSkinnable->IsInitialized(); }
TEventInitSkinData TKVSkinForm::GetOnInitialiseSkinData() { return FSkinnable->GetOnInitialiseSkinData(); }
void TKVSkinForm::SetOnInitialiseSkinData(TEventInitSkinData AEvent) { FSkinnable->SetOnInitialiseSkinData(std::move(AEvent)); }
bool TKVSkinForm::GetUseSkinFont() { return FSkinnable->GetUseSkinFont(); }
void TKVSkinForm::SetUseSkinFont(bool AValeur) { FSkinnable->SetUseSkinFont(AValeur); }
void TKVSkinForm::ResetSkinData(bool ATraiteControleFils) { FSkinnable->ResetSkinData(ATraiteControleFils); }

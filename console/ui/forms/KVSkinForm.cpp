#include "console/ui/forms/KVSkinForm.h"

#include <QCloseEvent>
#include <QEventLoop>

#include "console/ui/skin/KVSkinnable.h"

KV_CLASSE_IMPL(TKVSkinForm)

TKVSkinForm::TKVSkinForm(QWidget* AProprietaire)
    : QWidget(AProprietaire, Qt::Window), TKVControle(this), FSkinnable(std::make_unique<TKVCustomSkinnable>(this))
{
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

TKVSkinData* TKVSkinForm::GetKVSkinData() { return FSkinnable->GetKVSkinData(); }
void TKVSkinForm::SetKVSkinData(TKVSkinData* ASkinData) { FSkinnable->SetKVSkinData(ASkinData); }
bool TKVSkinForm::IsInitialized() { return FSkinnable->IsInitialized(); }
TEventInitSkinData TKVSkinForm::GetOnInitialiseSkinData() { return FSkinnable->GetOnInitialiseSkinData(); }
void TKVSkinForm::SetOnInitialiseSkinData(TEventInitSkinData AEvent) { FSkinnable->SetOnInitialiseSkinData(std::move(AEvent)); }
bool TKVSkinForm::GetUseSkinFont() { return FSkinnable->GetUseSkinFont(); }
void TKVSkinForm::SetUseSkinFont(bool AValeur) { FSkinnable->SetUseSkinFont(AValeur); }
void TKVSkinForm::ResetSkinData(bool ATraiteControleFils) { FSkinnable->ResetSkinData(ATraiteControleFils); }

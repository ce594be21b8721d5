#include "console/ui/panels/KVFrame.h"

#include <QEvent>
#include <QPaintEvent>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TKVCustomFrame)
KV_CLASSE_IMPL(TKVSkinFrame)

namespace
{
// Identifier of the post-resize timer.
constexpr std::uint32_t MINUTERIE_POST_RESIZE = 1;
}  // namespace

TKVCustomFrame::TKVCustomFrame(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  PreparerControleSkin(this, TousStyleElements);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentBackground(false);
  SetColor(CouleurFondNeutre());
}

TKVCustomFrame::~TKVCustomFrame() { CommencerDestruction(); }

void TKVCustomFrame::SetShowCaption(const std::string& ATexte)
{
  FShowCaption = ATexte;
  update();
}

void TKVCustomFrame::SetShowCaptionFormat(TypePCaptionFormat AFormat)
{
  FShowCaptionFormat = AFormat;
  update();
}

void TKVCustomFrame::SetShowCaptionHAlign(TAlignment AAlign)
{
  FShowCaptionHAlign = AAlign;
  update();
}

void TKVCustomFrame::SetShowCaptionVAlign(TVerticalAlignment AAlign)
{
  FShowCaptionVAlign = AAlign;
  update();
}

void TKVCustomFrame::DoPostResize()
{
  if (OnPostResize) OnPostResize(this);
}

void TKVCustomFrame::PaintCaption(TCanvas& ACanvas)
{
  if (FShowCaption.empty())
  {
    FCaptionRect = TRect();
    return;
  }
  ACanvas.Font() = Font();
  ACanvas.Font().SetPixelsPerInch(logicalDpiY());
  DessinerLibelle(ACanvas, Color(), Rect(0, 0, width(), height()), FShowCaption, FShowCaptionHAlign,
                  FShowCaptionVAlign, FShowCaptionFormat, FCaptionRect);
}

void TKVCustomFrame::paintEvent(QPaintEvent* AEvenement)
{
  QWidget::paintEvent(AEvenement);
  TCanvas canvas(this);
  PaintCaption(canvas);
}

void TKVCustomFrame::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  // The timer only fires once the queue is idle: a burst of sizes gives one notification.
  if (!EnEtat(csLoading)) DemarrerMinuterie(MINUTERIE_POST_RESIZE, 1);
}

void TKVCustomFrame::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  if (MinuterieActive(MINUTERIE_POST_RESIZE))
  {
    ArreterMinuterie(MINUTERIE_POST_RESIZE);
    DoPostResize();
  }
}

void TKVCustomFrame::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_POST_RESIZE) return;
  ArreterMinuterie(MINUTERIE_POST_RESIZE);
  DoPostResize();
}

TKVSkinFrame::TKVSkinFrame(QWidget* AParent, TKVSkinData* ASkinData, TEvenementsSkinFrame AEvenements)
    : TKVCustomFrame(AParent),
      OnCreate(std::move(AEvenements.OnCreate)),
      OnPostInitSkinData(std::move(AEvenements.OnPostInitSkinData)),
      FSkinnable(std::make_unique<TKVCustomSkinnable>(this))
{
  SetName({});
  FSkinnable->SetOnInitialiseSkinData([this](TKVSkinData* ADonnees) {
    if (OnPostInitSkinData) OnPostInitSkinData(ADonnees);
  });
  if (ASkinData) FSkinnable->SetKVSkinData(ASkinData);
  InitSkinData();
  if (OnCreate) OnCreate();
}

TKVSkinFrame::~TKVSkinFrame()
{
  CommencerDestruction();
  if (OnDestroy) OnDestroy();
}

TKVSkinData* TKVSkinFrame::GetKVSkinData() { return FSkinnable->GetKVSkinData(); }
void TKVSkinFrame::SetKVSkinData(TKVSkinData* ASkinData) { FSkinnable->SetKVSkinData(ASkinData); }
bool TKVSkinFrame::IsInitialized() { return FSkinnable->IsInitialized(); }
TEventInitSkinData TKVSkinFrame::GetOnInitialiseSkinData() { return FSkinnable->GetOnInitialiseSkinData(); }
void TKVSkinFrame::SetOnInitialiseSkinData(TEventInitSkinData AEvent)
{
  FSkinnable->SetOnInitialiseSkinData(std::move(AEvent));
}
bool TKVSkinFrame::GetUseSkinFont() { return FSkinnable->GetUseSkinFont(); }
void TKVSkinFrame::SetUseSkinFont(bool AValeur) { FSkinnable->SetUseSkinFont(AValeur); }
void TKVSkinFrame::ResetSkinData(bool ATraiteControleFils) { FSkinnable->ResetSkinData(ATraiteControleFils); }

void TKVSkinFrame::Loaded()
{
  ExclureEtat(csLoading);
  if (OnLoaded) OnLoaded();
}

void TKVSkinFrame::DoShowingChanged()
{
  if (OnShowingChanged) OnShowingChanged();
}

bool TKVSkinFrame::event(QEvent* AEvenement)
{
  const bool resultat = TKVCustomFrame::event(AEvenement);
  switch (AEvenement->type())
  {
    case QEvent::ParentChange:
      // Put on an already skinned form or panel, the frame takes its skin data now.
      if (ComponentState() == 0 && FSkinnable) FSkinnable->InitSiNecessaire();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      if (!EnEtat(csDestroying)) DoShowingChanged();
      break;
    default:
      break;
  }
  return resultat;
}

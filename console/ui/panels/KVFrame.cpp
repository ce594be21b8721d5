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
  if (FOnPostResize) FOnPostResize(this);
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
      TDelegationSkinnable(this),
      FOnCreate(std::move(AEvenements.OnCreate)),
      FOnPostInitSkinData(std::move(AEvenements.OnPostInitSkinData))
{
  SetName({});
  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData* ADonnees) {
    if (FOnPostInitSkinData) FOnPostInitSkinData(ADonnees);
  });
  if (ASkinData) KVSkinInformations()->SetKVSkinData(ASkinData);
  InitSkinData();
  if (FOnCreate) FOnCreate();
}

TKVSkinFrame::~TKVSkinFrame()
{
  CommencerDestruction();
  if (FOnDestroy) FOnDestroy();
}

void TKVSkinFrame::Loaded()
{
  ExclureEtat(csLoading);
  if (FOnLoaded) FOnLoaded();
}

void TKVSkinFrame::DoShowingChanged()
{
  if (FOnShowingChanged) FOnShowingChanged();
}

bool TKVSkinFrame::event(QEvent* AEvenement)
{
  const bool resultat = TKVCustomFrame::event(AEvenement);
  switch (AEvenement->type())
  {
    case QEvent::ParentChange:
      // Put on an already skinned form or panel, the frame takes its skin data now.
      if (ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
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

// Radio buttons and check boxes whose caption is an HTML document laid out beside a drawn
// circle or box: a plain caption becomes HTML (its accelerator underlined), links in it
// open in the browser (http, https and mailto only: captions may come from the relay),
// the elements under the mouse are reported, and the hint is the title of the element
// under the cursor. Both size themselves to their caption and paint an off-screen buffer;
// under a theme their style hook paints them with the same routine over the parent.
// GUI thread only.
#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"

enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
// Shift keys and mouse buttons of a mouse event (bits).
enum TShiftBouton : std::uint8_t { sbShift = 1, sbAlt = 2, sbCtrl = 4, sbLeft = 8, sbRight = 16, sbMiddle = 32 };
using TShiftBoutons = std::uint8_t;

using THitNodeEvent = std::function<bool(TObject* ASender, TShiftBoutons AShiftState,
                                         const std::vector<THtmlBlock*>& AHtmlBlocks,
                                         const std::vector<THtmlInLine*>& AHtmlInlines)>;
using TOnBeforeBrowse = std::function<void(TObject* ASender, THtmlContent* AHC, bool& AExecute, bool& ACheck)>;

// The caption into the document: HTML as it stands, or plain text with "&&" as "&", the
// first single "&" underlining the next character, later ones and a final one dropped.
void DefinirLegendeHtml(const std::string& ACaption, bool AHtml, THtmlDocument& ADoc);

class THtmlRadioCheckBoxStyleHook;
class QPainter;

// What the radio button and the check box share: caption document, layout, buffer, mouse.
class TKVBoutonLegendeHtml : public QAbstractButton, public TKVControle, public IControleAccessible
{
  KV_CLASSE(TKVBoutonLegendeHtml, TKVControle)

public:
  ~TKVBoutonLegendeHtml() override;

  // IControleAccessible: a radio button or a check box named by its caption, checked as drawn;
  // the reader's press is a user's click.
  QAccessible::Role RoleAccessible() const override { return FRond ? QAccessible::RadioButton : QAccessible::CheckBox; }
  std::string NomAccessible() const override { return TexteAccessible(FCaption, FHTMLCaption); }
  QAccessible::State EtatAccessible() const override;
  void ActionAccessible() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ACaption);
  bool HTMLCaption() const { return FHTMLCaption; }
  void SetHTMLCaption(bool AValeur);
  std::int32_t TargetWidth() const { return FTargetSize.GetLargeur(); }
  void SetTargetWidth(std::int32_t AValeur);
  std::int32_t TargetHeight() const { return FTargetSize.GetHauteur(); }
  void SetTargetHeight(std::int32_t AValeur);
  // Sized to the caption (true from creation); the container's own sizing stays off.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  // taRightJustify (default): box at the left, caption at its right; taLeftJustify: the
  // box at the right edge.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValeur);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValeur);

  void SetHitNodeMouseDown(THitNodeEvent A) { FHitNodeMouseDown = std::move(A); }
  void SetHitNodeMouseMove(THitNodeEvent A) { FHitNodeMouseMove = std::move(A); }
  void SetHitNodeMouseUp(THitNodeEvent A) { FHitNodeMouseUp = std::move(A); }
  void SetOnBeforeBrowse(TOnBeforeBrowse A) { FOnBeforeBrowse = std::move(A); }
  void SetOnClick(TNotifyEvent A) { FOnClick = std::move(A); }
  const TNotifyEvent& OnClick() const { return FOnClick; }

  const TRect& CaptionRect() const { return FCaptionRect; }
  const TRect& GlyphRect() const { return FGlyphRect; }
  THtmlDocument& Html() { return *FHtml; }
  TBitmap& Buffer() { return *FBuffer; }
  const TypeEtatDessinControle& Etat() const { return FEtat; }

  // Takes the state; true when it differs from the one drawn last, or the focus changed.
  bool ActualiserEtat();
  // Lays the caption out and, unless ADimensionner, paints into ACanvas over AFond (clNone:
  // left as it is, the parent's background). ADimensionner resizes the control.
  void DisposerEtPeindre(TCanvas& ACanvas, bool ADimensionner, TColor AFond, TRect& AGlyphRect, TRect& ACaptionRect);
  // Painting into the buffer left clear where the parent's background shows (the style hook's).
  void PeindreSurFondParent();
  // Layout only, after anything that changes the size.
  void Disposer();
  // The control painted by its own routine (no theme, or no style element shown).
  bool DessinPropre() const;

protected:
  TKVBoutonLegendeHtml(QWidget* AParent, bool ARond);

  virtual bool EstCoche() const = 0;
  virtual bool EstGrise() const { return false; }
  // A user's click on the control (mouse or space): the state changes.
  virtual void Basculer() = 0;
  // OnClick.
  virtual void Click();
  void MettreAJourAffichage();
  // The hook that paints the control under a theme (registered in the style-hook table).
  void InstallerStyleHook(std::unique_ptr<THtmlRadioCheckBoxStyleHook> AHook);
  // The derived constructor's last step.
  void Construit();

  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  bool hitButton(const QPoint& APoint) const override;

private:
  // A click in the caption: a link opened (unless OnBeforeBrowse says no), or HitNodeMouseUp;
  // true when the box must not change.
  bool TraiterClicLegende(const QPoint& APoint, Qt::MouseButton ABouton, TShiftBoutons AShift);
  bool NotifierNoeuds(const THitNodeEvent& AEvenement, const QPoint& APoint, TShiftBoutons AShift);
  std::string TitreSous(const QPoint& APoint);

  const bool FRond;
  TypeEtatDessinControle FEtat;
  bool FFocusedDrawn = false;
  TypeTailleCibleDPI FTargetSize;
  TRect FCaptionRect{}, FGlyphRect{};
  std::unique_ptr<THtmlDocument> FHtml;
  std::unique_ptr<TBitmap> FBuffer;
  std::unique_ptr<THtmlRadioCheckBoxStyleHook> FStyleHook;
  std::string FCaption;
  bool FHTMLCaption = false;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FEnDisposition = false;
  bool FConstruit = false;
  TAlignment FAlignment = taRightJustify;
  QPoint FMouseDownPoint;
  THtmlContent* FLinkNode = nullptr;
  THitNodeEvent FHitNodeMouseDown, FHitNodeMouseMove, FHitNodeMouseUp;
  TOnBeforeBrowse FOnBeforeBrowse;
  TNotifyEvent FOnClick;
};

class TKVRadioButton : public TKVBoutonLegendeHtml
{
  KV_CLASSE(TKVRadioButton, TKVBoutonLegendeHtml)

public:
  explicit TKVRadioButton(QWidget* AParent = nullptr);

  bool Checked() const { return FChecked; }
  // Checking unchecks the other radio buttons of the same parent and group; it fires OnClick.
  void SetChecked(bool AValeur);
  void SetCheckedSansClic(bool AValeur);
  std::int32_t GroupeIndex() const { return FGroupeIndex; }
  void SetGroupeIndex(std::int32_t AValeur) { FGroupeIndex = AValeur; }

protected:
  bool EstCoche() const override { return FChecked; }
  void Basculer() override;
  void Click() override;

private:
  bool FChecked = false;
  bool FInternalChange = false;
  std::int32_t FGroupeIndex = 0;
};

class TKVCustomCheckBox : public TKVBoutonLegendeHtml
{
  KV_CLASSE(TKVCustomCheckBox, TKVBoutonLegendeHtml)

public:
  explicit TKVCustomCheckBox(QWidget* AParent = nullptr);

  TCheckBoxState State() const { return FState; }
  // A change fires OnClick.
  void SetState(TCheckBoxState AValeur);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool AValeur) { SetState(AValeur ? cbChecked : cbUnchecked); }
  void SetCheckedSansClic(bool AValeur);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool AValeur) { FAllowGrayed = AValeur; }

protected:
  bool EstCoche() const override { return FState == cbChecked; }
  bool EstGrise() const override { return FState == cbGrayed; }
  void Basculer() override;

private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TKVCheckBox : public TKVCustomCheckBox
{
  KV_CLASSE(TKVCheckBox, TKVCustomCheckBox)

public:
  explicit TKVCheckBox(QWidget* AParent = nullptr) : TKVCustomCheckBox(AParent) {}
  // Ticked (a grey box is not).
  using TKVCustomCheckBox::EstCoche;
};

// Under a theme the styled control is painted by its hook: the control's own layout and
// painting routine, over the parent's styled background.
class THtmlRadioCheckBoxStyleHook
{
public:
  explicit THtmlRadioCheckBoxStyleHook(TKVBoutonLegendeHtml* AControl);
  virtual ~THtmlRadioCheckBoxStyleHook() = default;
  // Paints the control onto its own surface.
  void WMPaint(QPainter& APainter);

protected:
  virtual void Peindre() {}
  virtual void ActualiserEtat() {}
  TKVBoutonLegendeHtml* FControl;
  TBitmap* FBmpBuffer;  // the control's own buffer, not owned
};

class THtmlCheckBoxStyleHook : public THtmlRadioCheckBoxStyleHook
{
public:
  explicit THtmlCheckBoxStyleHook(TKVCustomCheckBox* AControl) : THtmlRadioCheckBoxStyleHook(AControl) {}

protected:
  void Peindre() override;
  void ActualiserEtat() override;
};

class THtmlRadioStyleHook : public THtmlRadioCheckBoxStyleHook
{
public:
  explicit THtmlRadioStyleHook(TKVRadioButton* AControl) : THtmlRadioCheckBoxStyleHook(AControl) {}

protected:
  void Peindre() override;
  void ActualiserEtat() override;
};

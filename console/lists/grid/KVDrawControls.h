// Controls drawn inside list cells: buttons, images, check boxes, radio buttons, a toggle
// switch, a drop-down list, a row of grouped buttons and an invisible clickable zone.
// They are painted objects, never widgets: the grid paints them into its off-screen
// bitmap (or, hot, onto the canvas it paints directly) and hands them its mouse.
// The grid that registers a control sets its five answers (may it paint, may it move,
// refresh the owner, the zoom, the font); unset, a control paints and moves freely at
// scale 1 with the standard font.
// Canvases are asked when used: the grid's bitmap makes its canvas again when resized.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/grid/KVAbstractDrawControl.h"
#include "console/ui/controls/I_ActionCommande.h"
#include "console/ui/controls/KVAutoCloseListBox.h"
#include "console/ui/draw/KVDraw6Etats.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "platform/gui/Graphiques.h"

class QWidget;

// A mouse cursor of the screen's table (crKVClic and the library's others).
using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;

using TSourceCanvas = std::function<TCanvas*()>;
// A source that always answers that canvas (borrowed).
TSourceCanvas CanvasFixe(TCanvas* ACanvas);

// A control that keeps the list font even when it lies in the title rows.
class IRejetterLookTitre : public virtual IInterface
{
public:
  KV_INTERFACE("{5FFDD45F-C199-4A44-B1E6-2C830A0E256F}")

protected:
  ~IRejetterLookTitre() = default;
};

// clNone: not set.
struct TDrawControlColors
{
  TColor Font = clNone;
  TColor Brush = clNone;
  TColor Pen = clNone;
  friend bool operator==(const TDrawControlColors&, const TDrawControlColors&) = default;
};

class TDrawControl : public TAbstractDrawControl, public virtual IActionCmd
{
  KV_CLASSE(TDrawControl, TAbstractDrawControl)
  KV_INTERFACES(IActionCmd)

public:
  // Paint flags.
  static constexpr std::uint8_t PEINT_HOT = 2;     // painting the hovered look
  static constexpr std::uint8_t PEINT_DIRECT = 4;  // the control lives on the direct canvas

  // The owner's answers, set by the grid that registers the control.
  using TPeutFaire = std::function<bool(TDrawControl& AControl)>;
  using TRafraichi = std::function<void(TDrawControl& AControl)>;
  using TEchelle = std::function<double(TDrawControl& AControl)>;
  using TPreparationPolice = std::function<void(TDrawControl& AControl, TCanvas& ACanvas)>;

  // ACellCanvas: the bitmap the control is painted into; ADirectCanvas: the canvas it is
  // painted on directly (hot, or always with ADirect).
  TDrawControl(QWidget* AOwner, TSourceCanvas ACellCanvas, TSourceCanvas ADirectCanvas, bool ADirect, TCursor ACursor);

  // TAbstractDrawControl
  TPoint GetPosition() const override { return FPosition; }
  std::string GetName() const override { return FName; }
  std::string GetCaption() const override { return FCaption; }
  std::string GetHint() const override { return FHint; }
  bool GetEnabled() const override { return FEnabled; }
  bool GetVisible() const override { return FVisible; }
  std::int32_t GetTag() const override { return FTag; }
  void* GetData() const override { return FData; }
  std::int32_t GetTag2() const override { return FTag2; }
  std::int32_t GetWidth() override { return FWidth; }
  std::int32_t GetHeight() override { return FHeight; }
  TRect GetBoundsRect() override;
  std::int32_t GetKind() const override { return FKind; }
  void SetKind(std::int32_t AKind) override { FKind = AKind; }
  void SetPosition(TPoint APosition) override;
  void SetCaption(const std::string& ACaption) override;
  void SetHint(const std::string& AHint) override { FHint = AHint; }
  void SetEnabled(bool AEnabled) override;
  void SetVisible(bool AVisible) override;
  void SetWidth(std::int32_t AWidth) override { FWidth = AWidth; }
  void SetHeight(std::int32_t AHeight) override { FHeight = AHeight; }
  void SetBoundsRect(const TRect& ARect) override;

  virtual TCursor GetCursor() const;
  // clNone when the canvas brush is clear.
  virtual TColor GetCanvasBrushColor();
  virtual void Paint() = 0;
  virtual void EraseBackground();
  // Repaints the control where it lives and tells the owner.
  virtual void Invalidate();
  virtual void MouseDown(std::int32_t X, std::int32_t Y);
  virtual void MouseMove(std::int32_t X, std::int32_t Y);
  // True when the control was pressed (it is released).
  virtual bool MouseLeave();
  virtual std::string GetHintText(std::int32_t X, std::int32_t Y);
  virtual TCursor GetCursorAt(std::int32_t X, std::int32_t Y);
  virtual void Click();

  // Trunc(zoom × N); N without a zoom answer.
  std::int32_t Scale(std::int32_t N);
  bool HitTest(TPoint P);
  // Painted once with its top-left corner at AOrigin.
  void PaintAt(TPoint AOrigin, bool AHot);
  void PaintHot(bool AHot);
  void SetColors(const TDrawControlColors& AColors);
  const TDrawControlColors& Colors() const { return FColors; }
  TColor FontColor(bool AEnabled) const;
  void PrepareFont();
  // The direct canvas while hot or direct, else the cell canvas; nullptr when none.
  TCanvas* Canvas();
  void SetCanvases(TSourceCanvas ACellCanvas, TSourceCanvas ADirectCanvas);
  bool UtiliseCanvas(const TCanvas* ACanvas) const;
  void SetClientOrigin(TPoint P) { FClientOrigin = P; }
  TPoint ClientOrigin() const { return FClientOrigin; }
  TPoint ScreenTopLeft();
  TPoint ScreenBottomLeft();
  TRect ScreenRect();

  QWidget* Owner() const { return FOwner; }
  std::uint8_t PaintFlags() const { return FPaintFlags; }
  bool Direct() const { return (FPaintFlags & PEINT_DIRECT) != 0; }
  bool Hot() const { return (FPaintFlags & PEINT_HOT) != 0; }
  bool Pressed() const { return FPressed; }
  TPoint PressPoint() const { return FPressPoint; }
  bool Highlighted() const { return FHighlighted; }
  TSize CharSize() const { return FCharSize; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor ACursor) { FCursor = ACursor; }
  void SetName(const std::string& AName) { FName = AName; }
  void SetData(void* AData) { FData = AData; }
  void SetTag(std::int32_t ATag) { FTag = ATag; }
  void SetTag2(std::int32_t ATag) { FTag2 = ATag; }
  const TNotifyEvent& OnClick() const { return FOnClick; }

  void SetPeutDessiner(TPeutFaire AReponse) { FPeutDessiner = std::move(AReponse); }
  void SetPeutDeplacer(TPeutFaire AReponse) { FPeutDeplacer = std::move(AReponse); }
  void SetSurRafraichi(TRafraichi AReponse) { FSurRafraichi = std::move(AReponse); }
  void SetEchelle(TEchelle AReponse) { FEchelle = std::move(AReponse); }
  void SetPreparationPolice(TPreparationPolice AReponse) { FPreparationPolice = std::move(AReponse); }
  bool PeutDessiner() { return !FPeutDessiner || FPeutDessiner(*this); }

  // IActionCmd: the highlight is the drop-down pair.
  void SetOnClick(TNotifyEvent AEvent) override { FOnClick = std::move(AEvent); }
  void SetShowHint(bool) override {}
  void SetOnDestroy(TNotifyEvent AEvent) override { FOnDestroy = std::move(AEvent); }
  void BeginDropDown() override;
  void EndDropDown() override;
  TRect GetScreenRect() override { return ScreenRect(); }
  TPoint GetDropDownPoint() override { return ScreenBottomLeft(); }

protected:
  ~TDrawControl() override;
  // Not pressed, not hot, repainted.
  void Relacher();
  void PoserHot(bool AHot);
  TCanvas* CellCanvas() const { return FCellCanvas ? FCellCanvas() : nullptr; }
  bool BrushSet() const { return FBrushSet; }

  std::string FCaption;
  bool FEnabled = true;
  bool FVisible = false;
  std::int32_t FWidth = 0, FHeight = 0;
  TPoint FPosition;
  TSize FCharSize;

private:
  TSourceCanvas FCellCanvas, FDirectCanvas;
  std::uint8_t FPaintFlags = 0;
  TPoint FClientOrigin;
  std::int32_t FKind = 0;
  std::string FName, FHint;
  TNotifyEvent FOnClick;
  QWidget* FOwner;
  TPeutFaire FPeutDessiner, FPeutDeplacer;
  TRafraichi FSurRafraichi;
  TEchelle FEchelle;
  TPreparationPolice FPreparationPolice;
  TDrawControlColors FColors;
  bool FBrushSet = false;
  TCursor FCursor;
  bool FPressed = false;
  TPoint FPressPoint{-1, -1};
  bool FHighlighted = false;
  TNotifyEvent FOnDestroy;
  void* FData = nullptr;
  std::int32_t FTag = 0, FTag2 = 0;
};

// The grid's list lets its controls go through this: a control still referenced as an
// interface goes on its last release.
struct TLiberationDrawControl
{
  void operator()(TDrawControl* AControl) const { AControl->Liberer(); }
};
using TDrawControlPossede = std::unique_ptr<TDrawControl, TLiberationDrawControl>;

// A PNG picture and two pictograms (the second for the pressed and down looks).
class TDrawPictoClass : public TDrawControl
{
  KV_CLASSE(TDrawPictoClass, TDrawControl)
  using TDrawControl::TDrawControl;

  // The height, and the width (the height when 0).
  void SetSize(std::int32_t AHeight, std::int32_t AWidth);
  void SetPicto(TypeCodeChar ACode, std::int32_t AHeight, std::int32_t AWidth);
  void SetPictoInfo(const TypeInfoChar& APicto, std::int32_t AHeight, std::int32_t AWidth);
  void SetPictos(const TypeInfoChar& APicto, const TypeInfoChar& APictoPressed, std::int32_t AHeight,
                 std::int32_t AWidth);
  // Loaded at its own pixel size; a resource that cannot be read gives the placeholder strip.
  void SetPng(const std::string& AResourceName);
  TKVPngImage* Picture() const { return FPicture.get(); }
  const TypeInfoChar& Picto() const { return FPicto; }
  const TypeInfoChar& PictoPressed() const { return FPictoPressed; }

protected:
  ~TDrawPictoClass() override = default;
  std::unique_ptr<TKVPngImage> FPicture;
  TypeInfoChar FPicto = TypeInfoChar::Empty();
  TypeInfoChar FPictoPressed = TypeInfoChar::Empty();
};

// A picture or a pictogram shown as it is.
class TDrawImage : public TDrawPictoClass
{
  KV_CLASSE(TDrawImage, TDrawPictoClass)
  using TDrawPictoClass::TDrawPictoClass;
  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
  void Paint() override;

protected:
  ~TDrawImage() override = default;
};

// A push button with six looks: a strip of six pictures, or a pictogram (or three dots)
// on the state background, with or without a caption.
class TDrawButton : public TDrawPictoClass
{
  KV_CLASSE(TDrawButton, TDrawPictoClass)
  using TDrawPictoClass::TDrawPictoClass;

  // Where the caption and the icon go in the bounds, for a look.
  struct TDisposition
  {
    TRect Bounds;        // the bounds, one pixel less at top and bottom with a caption
    TRect Icon;          // empty without an icon
    TRect Text;          // empty without a caption
    std::uint32_t TextFlags = 0;  // DESSIN_* of the caption
    bool Ellipsis = false;
  };

  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
  void Paint() override;
  void Click() override;
  void SetCaption(const std::string& ACaption) override;
  // Opens the drop-down menu at a screen point; nothing here.
  virtual void DropDown(std::int32_t, std::int32_t) {}

  // 0 normal, 1 disabled, 2 pressed, 3 down, 4 hot, 5 down and hot.
  EnumFBITypeImage Look() const;
  TDisposition Disposition(EnumFBITypeImage ALook);
  std::int32_t Spacing() const;

  bool Down() const { return FDown; }
  void SetDown(bool AValue);
  bool HasCaption() const { return FHasCaption; }
  void SetHasCaption(bool AValue) { FHasCaption = AValue; }
  bool ThreeDots() const { return FThreeDots; }
  void SetThreeDots(bool AValue);
  // 1: the icon left of the caption; any other value right of it.
  std::uint8_t IconSide() const { return FIconSide; }
  void SetIconSide(std::uint8_t ASide) { FIconSide = ASide; }
  // Borrowed; nullptr: no drop-down.
  QObject* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(QObject* AMenu) { FDropDownMenu = AMenu; }

protected:
  ~TDrawButton() override = default;

private:
  TKVPngImage* LookPicture(EnumFBITypeImage ALook);

  bool FDown = false;
  bool FHasCaption = false;
  TGraphicsEtats FLooks;
  QObject* FDropDownMenu = nullptr;
  std::uint8_t FIconSide = 1;
  bool FThreeDots = false;
  std::int32_t FSpacingBase = 2;
};

// A row of buttons: one checked at most (mode 0), exactly one (mode 1) or each on its
// own (mode 2). The group acts on the press.
class TDrawGroupButtons : public TDrawControl
{
  KV_CLASSE(TDrawGroupButtons, TDrawControl)
  using TDrawControl::TDrawControl;

  enum TGroupButtonColor : std::uint8_t {
    clrRed, clrLightRed, clrOrange, clrLightOrange, clrGreen, clrLightGreen, clrBlue, clrLightBlue, clrGray, clrAucune
  };
  struct TGroupButton
  {
    std::string FCaption;
    std::string FHint;
    TGroupButtonColor FActiveClr = clrBlue;
    bool FEnabled = true;
    TRect FRect{};  // set by the layout
    bool FChecked = false;
  };
  using TOnButtonClick = std::function<void(TObject* ASender, std::int32_t AIndex)>;

  static constexpr std::uint8_t ModeBascule = 0, ModeRadio = 1, ModeIndependant = 2;

  // The checked background of a colour.
  static TColor CouleurActive(TGroupButtonColor AColor);

  void AddButton(const std::string& ACaption, const std::string& AHint, TGroupButtonColor AColor, bool AEnabled = true);
  void ClearButtons();
  std::int32_t ButtonCount() const { return static_cast<std::int32_t>(FButtons.size()); }
  const TGroupButton& Button(std::int32_t AIndex) const { return FButtons.at(static_cast<std::size_t>(AIndex)); }
  void SetButtonEnabled(std::int32_t AIndex, bool AEnabled);
  std::uint8_t Mode() const { return FMode; }
  void SetMode(std::uint8_t AMode) { FMode = AMode; }
  void SetOnButtonClick(TOnButtonClick AEvent) { FOnButtonClick = std::move(AEvent); }
  std::int32_t HoveredIndex() const { return FHovered; }

  bool GetChecked(std::int32_t AIndex) const;
  void SetChecked(std::int32_t AIndex, bool AChecked);
  // The index of the button under the point, -1 when none.
  std::int32_t ButtonAt(std::int32_t X, std::int32_t Y);
  // The buttons' rectangles in the bounds.
  void Layout();

  void EraseBackground() override;
  void Paint() override;
  void MouseDown(std::int32_t X, std::int32_t Y) override;
  void MouseMove(std::int32_t X, std::int32_t Y) override;
  TCursor GetCursorAt(std::int32_t X, std::int32_t Y) override;
  std::string GetHintText(std::int32_t X, std::int32_t Y) override;

protected:
  ~TDrawGroupButtons() override = default;

private:
  // The enabled button under the point of an enabled control, -1 when none.
  std::int32_t BoutonActifEn(std::int32_t X, std::int32_t Y);

  std::vector<TGroupButton> FButtons;
  std::int32_t FHovered = -1;
  std::uint8_t FMode = ModeBascule;
  TOnButtonClick FOnButtonClick;
};

// An invisible rectangle that answers the mouse.
class TTransparentZoneClick : public TDrawControl
{
  KV_CLASSE(TTransparentZoneClick, TDrawControl)
  using TDrawControl::TDrawControl;
  // Made visible there.
  void SetBounds(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H);
  void SetBoundsRect(const TRect& ARect) override;
  void Paint() override {}
  void Invalidate() override {}

protected:
  ~TTransparentZoneClick() override = default;
};

// What a check box and a radio button share: a box, a state and a caption.
class TDrawCBRB : public TDrawControl
{
  KV_CLASSE(TDrawCBRB, TDrawControl)
  using TDrawControl::TDrawControl;

  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
  void Paint() override;
  virtual void DrawBox(const TRect& ARect, const TypeEtatDessinControle& AState) = 0;
  virtual void SetChecked(bool AChecked);
  bool Checked() const { return FChecked; }
  // The side of the box.
  virtual std::int32_t BoxSize() = 0;

protected:
  ~TDrawCBRB() override = default;
  bool FChecked = false;

private:
  std::int32_t LargeurLibelle();
  std::int32_t FTaillePoliceMesure = 0;
  std::string FLibelleMesure;
  std::int32_t FLargeurLibelle = 0;
};

class TDrawCheckbox : public TDrawCBRB
{
  KV_CLASSE(TDrawCheckbox, TDrawCBRB)
  using TDrawCBRB::TDrawCBRB;
  void DrawBox(const TRect& ARect, const TypeEtatDessinControle& AState) override;
  std::int32_t BoxSize() override;
  void Click() override;

protected:
  ~TDrawCheckbox() override = default;
};

class TDrawRadioButton : public TDrawCBRB
{
  KV_CLASSE(TDrawRadioButton, TDrawCBRB)
  using TDrawCBRB::TDrawCBRB;
  // Runs instead of the repaint when the state is set (the grid keeps its groups).
  using TGroupHandler = std::function<void(TDrawRadioButton& AButton)>;

  void DrawBox(const TRect& ARect, const TypeEtatDessinControle& AState) override;
  std::int32_t BoxSize() override;
  void Click() override;
  void SetChecked(bool AChecked) override;
  std::int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(std::int32_t AIndex);
  void SetGroupHandler(TGroupHandler AHandler) { FGroupHandler = std::move(AHandler); }

protected:
  ~TDrawRadioButton() override = default;

private:
  TGroupHandler FGroupHandler;
  std::int32_t FGroupIndex = 0;
};

// An on/off switch between two texts (the left one bold when off, the right one when on).
class TDrawToggleSwitch : public TDrawControl
{
  KV_CLASSE(TDrawToggleSwitch, TDrawControl)
  using TDrawControl::TDrawControl;

  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
  void Paint() override;
  void Click() override;
  std::string GetHintText(std::int32_t X, std::int32_t Y) override;
  bool Checked() const { return FChecked; }
  void SetChecked(bool AChecked);
  void SetTexts(const std::string& ALeft, const std::string& ARight);
  const std::string& LeftText() const { return FLeftText; }
  const std::string& RightText() const { return FRightText; }
  TRect LeftZone() const { return FLeftZone; }
  TRect RightZone() const { return FRightZone; }
  // The switch's own rectangle at the last paint.
  TRect SwitchRect() const { return FSwitchRect; }

protected:
  ~TDrawToggleSwitch() override = default;

private:
  void Mesurer();
  bool FChecked = false;
  TRect FLeftZone{}, FRightZone{}, FSwitchRect{};
  std::int32_t FTaillePoliceMesure = 0;
  std::int32_t FLargeurGauche = 0, FLargeurDroite = 0;
  std::string FLeftText, FRightText;
};

// A drop-down list: a field with the chosen item and a button that opens the grid's
// shared list under it.
class TDrawCombobox : public TDrawControl
{
  KV_CLASSE(TDrawCombobox, TDrawControl)
  using TDrawControl::TDrawControl;

  using TOnChange = std::function<void(TObject* ASender, std::int32_t AIndex)>;
  using TOnDrawItem =
      std::function<void(TObject* ASender, bool AInList, TCanvas& ACanvas, std::int32_t AIndex, const TRect& ARect)>;
  // The point the list opens at (the control's position) brought into the list's owner.
  using TPositionCallback = std::function<void(TDrawCombobox& ACombo, TPoint& APoint)>;

  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
  void Paint() override;
  void MouseDown(std::int32_t X, std::int32_t Y) override;
  void Click() override;
  std::string GetHintText(std::int32_t X, std::int32_t Y) override;
  void DropDown();

  std::vector<std::string>& Items() { return FItems; }
  std::int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(std::int32_t AIndex);
  bool Dropped() const { return FDropped; }
  // Borrowed (the grid owns it).
  TAbstractAutoCloseListBox* Linker() const { return FLinker; }
  void SetLinker(TAbstractAutoCloseListBox* ALinker) { FLinker = ALinker; }
  void SetOnChange(TOnChange AEvent) { FOnChange = std::move(AEvent); }
  void SetOnDrawItem(TOnDrawItem AEvent) { FOnDrawItem = std::move(AEvent); }
  void SetPositionCallback(TPositionCallback ACallback) { FPositionCallback = std::move(ACallback); }
  // The button square at the right end.
  TRect ButtonRect();

protected:
  ~TDrawCombobox() override = default;

private:
  std::vector<std::string> FItems;
  std::int32_t FItemIndex = -1;
  TAbstractAutoCloseListBox* FLinker = nullptr;
  bool FDropped = false;
  TOnChange FOnChange;
  TOnDrawItem FOnDrawItem;
  TPositionCallback FPositionCallback;
};

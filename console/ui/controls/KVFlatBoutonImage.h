// The library's flat button: a PNG image with up to six state pictures or a pictogram
// glyph (with an optional down glyph), an optional caption below, right or left of it,
// an optional face (rectangle, rounded rectangle, capsule), toggle and radio-group
// behaviour, click auto-repeat, up and down hints, and a hover zone on the image with
// its own click. A command object drives it through IActionCmd.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/I_ActionCommande.h"
#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/draw/KVDraw6Etats.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"

enum TypeFlatTextLayout : std::uint8_t { ftlBottom, ftlRight, ftlLeft };
enum TypeButtonStates : std::uint8_t { bs1Etat, bs6Etats };
enum TypeEtatBouton : std::uint8_t { ebNormal, ebDisabled, ebPressed, ebDown, ebHot, ebOverImage };
using TypeEtatsBouton = std::uint8_t;
enum TypeGenreImageBouton : std::uint8_t { gibPicto, gibPng };

class TKVFlatBoutonImage : public QWidget, public TKVControle, public virtual IActionCmd, public IControleAccessible
{
  KV_CLASSE(TKVFlatBoutonImage, TKVControle)
  KV_INTERFACES(IActionCmd)

public:
  enum TypeFaceStyle : std::uint8_t { fsRect, fsRoundRect, fsRounded };
  using TPrcCustomBkg = std::function<void(TKVFlatBoutonImage* ASender, TCanvas& ACanvas, EnumFBITypeImage AState)>;
  // The hint about to show; the handler may change it.
  using TOnHint = std::function<void(std::string& AHint)>;

  explicit TKVFlatBoutonImage(QWidget* AParent = nullptr);
  ~TKVFlatBoutonImage() override;

  // Images and glyphs.
  void SetImage(const TKVPngImage* APng);
  void SetImageRessource(const std::string& ANom);
  void SetPictos(TypeCodeChar ACode, TypeCodeChar ACodeDown, TColor AColour, TColor AColourDown);
  void SetPicto(TypeCodeChar ACode, TColor AColour) { SetPictos(ACode, 0, AColour, clNone); }
  void SetPictoInfos(const TypeInfoChar& AUp, const TypeInfoChar& ADown);
  void SetPictoInfo(const TypeInfoChar& AUp) { SetPictoInfos(AUp, TypeInfoChar()); }
  const TypeInfoChar& Picto() const { return FPicto; }
  const TypeInfoChar& PictoDown() const { return FPictoDown; }
  TypeGenreImageBouton ImageKind() const { return FImageKind; }
  // Never nil: without a master image a placeholder strip of size 20 is made.
  TKVPngImage* GetImage();

  // States.
  TypeEtatsBouton States() const { return FStates; }
  bool GetDown() const { return Contient(ebDown); }
  bool IsPressed() const { return Contient(ebPressed); }
  bool IsHot() const { return Contient(ebHot); }
  // In a group a button goes down (its siblings up); without a group it never does,
  // unless it keeps its down state outside a group (below).
  void SetDown(bool AValeur);
  // Outside a group: the down state given by SetDown is kept (a click still releases
  // it) and shown even while the button is disabled. Off by default.
  bool DownHorsGroupe() const { return FDownHorsGroupe; }
  void SetDownHorsGroupe(bool AValeur);
  // SetDown without OnClick.
  void SetDownSansClic(bool AValeur);
  EnumFBITypeImage DrawState() const { return FDrawState; }
  // The click of the library: toggles in a group, then OnClick (unless swallowed after
  // a drop-down) and OnImageClick over the image.
  virtual void Click();

  // Properties.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ATexte);
  TypeFlatTextLayout CaptionLayout() const { return FCaptionLayout; }
  void SetCaptionLayout(TypeFlatTextLayout ALayout);
  std::int32_t CaptionLineCount() const { return FCaptionLineCount; }
  void SetCaptionLineCount(std::int32_t ANombre);
  TypeButtonStates ButtonStates() const { return FButtonStates; }
  void SetButtonStates(TypeButtonStates AStates);
  bool Autosize() const { return FAutosize; }
  void SetAutosize(bool AValeur);
  TColor FaceColor() const { return FFaceColor; }
  void SetFaceColor(TColor ACouleur);
  std::int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(std::int32_t AIndex) { FGroupIndex = AIndex; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool AValeur);
  bool DrawButtonFace() const { return FDrawButtonFace; }
  void SetDrawButtonFace(bool AValeur);
  TypeFaceStyle FaceStyle() const { return FFaceStyle; }
  void SetFaceStyle(TypeFaceStyle AStyle);
  bool AutoRepeat() const { return FAutoRepeat; }
  void SetAutoRepeat(bool AValeur);
  TypeVantorFontRatio VantorFontRatio() const { return FVantorFontRatio; }
  void SetVantorFontRatio(TypeVantorFontRatio ARatio);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool AValeur);
  const std::string& Hint() const { return FHint; }

  // IControleAccessible: a push button named by its caption, else by the first line of the
  // hint of its state (down or up) or of its own hint.
  QAccessible::Role RoleAccessible() const override { return QAccessible::PushButton; }
  std::string NomAccessible() const override;
  QAccessible::State EtatAccessible() const override;
  void ActionAccessible() override { Click(); }
  bool ShowHint() const { return FShowHint; }

  // A white glyph on the normal and disabled faces.
  bool WhiteGlyphAtRest() const { return FWhiteGlyphAtRest; }
  void SetWhiteGlyphAtRest(bool AValeur) { FWhiteGlyphAtRest = AValeur; }
  // The hints shown down and up instead of Hint when set.
  void SetHintDown(std::string ATexte) { FHintDown = std::move(ATexte); }
  void SetHintUp(std::string ATexte) { FHintUp = std::move(ATexte); }

  void SetOnImageClick(TNotifyEvent AEvenement) { FOnImageClick = std::move(AEvenement); }
  void SetOnPaint(TNotifyEvent AEvenement) { FOnPaint = std::move(AEvenement); }
  void SetOnCustomBkg(TPrcCustomBkg AEvenement) { FOnCustomBkg = std::move(AEvenement); }
  void SetOnHint(TOnHint AEvenement) { FOnHint = std::move(AEvenement); }

  // IActionCmd
  void SetEnabled(bool AValeur) override { setEnabled(AValeur); }
  void SetVisible(bool AValeur) override { setVisible(AValeur); }
  void SetOnClick(TNotifyEvent AEvent) override { FOnClick = std::move(AEvent); }
  void SetHint(const std::string& ATexte) override;
  void SetShowHint(bool AValeur) override { FShowHint = AValeur; }
  void SetOnDestroy(TNotifyEvent AEvent) override { FOnDestroyCmd = std::move(AEvent); }
  void BeginDropDown() override;
  void EndDropDown() override;
  TRect GetScreenRect() override;
  TPoint GetDropDownPoint() override;

  // Layout, public for the controls built on the button.
  virtual bool CanShowFocus() const;
  virtual std::int32_t Margin() const;
  TRect FaceRect() const;
  TRect ImageRect();
  void AdjustBounds();
  // The hint the button would show now.
  std::string HintCourant();
  // The control frees itself later (its users post it).
  static constexpr std::uint32_t MESSAGE_LIBERATION = 13312;

protected:
  virtual bool DoCustomBkg(EnumFBITypeImage AState);
  // The pictogram's colour of the state before the state's own colours are applied.
  TColor CouleurGlypheAuRepos(EnumFBITypeImage AEtat) const;
  // The control's density changed: its state picture is built again and its size adjusted.
  virtual void ChangeScale();
  virtual void StateChanged(TypeEtatBouton, bool) {}

  bool event(QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  bool Contient(TypeEtatBouton AEtat) const { return (FStates & (1u << AEtat)) != 0; }
  void Inclure(TypeEtatBouton AEtat);
  void Exclure(TypeEtatBouton AEtat);
  void UpdateDrawState();
  void UpdateHotFromPosition(const QPoint& APosition);
  void NotifierGroupe();
  void RecevoirGroupe(TKVFlatBoutonImage* AEmetteur);
  bool AvecLibelle() const;
  bool AutoSizeApplies() const;
  void SideMargins(std::int32_t AD, std::int32_t& AGauche, std::int32_t& ADroite) const;
  TKVPngImage* ImageEtat(EnumFBITypeImage AEtat);
  void LibererEtats();
  void DemarrerRepetition();
  void ArreterRepetition();
  std::int32_t Echelle(std::int32_t AValeur) const;
  // Held buttons and last position seen by the button while it has the mouse.
  bool BoutonTenu() const { return FBoutonsTenus != 0; }

  std::int32_t FRepeatCount = 0;
  std::int32_t FCaptionLineCount = 2;
  bool FAutoRepeat = false;
  bool FAutosize = true;
  TypeFlatTextLayout FCaptionLayout = ftlBottom;
  TypeButtonStates FButtonStates = bs6Etats;
  bool FDropDownShown = false;
  bool FSkipNextClick = false;
  std::unique_ptr<TKVPngImage> FImage;
  TGraphicsEtats FStateImages;
  EnumFBITypeImage FDrawState = FBITI_Normal;
  std::int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDownHorsGroupe = false;
  TypeFaceStyle FFaceStyle = fsRect;
  TColor FFaceColor = 0;
  TypeVantorFontRatio FVantorFontRatio = rNormal;
  std::string FResourceName;
  TypeInfoChar FPicto;
  TypeInfoChar FPictoDown;
  TypeEtatsBouton FStates = 1u << ebNormal;
  TypeGenreImageBouton FImageKind = gibPng;
  bool FDrawButtonFace = true;
  TNotifyEvent FOnDestroyCmd;
  bool FWhiteGlyphAtRest = false;
  std::string FHintDown, FHintUp;
  TNotifyEvent FOnClick, FOnImageClick, FOnPaint;
  TPrcCustomBkg FOnCustomBkg;
  TOnHint FOnHint;
  std::string FCaption;
  std::string FHint;
  bool FShowHint = false;
  bool FTabStop = true;
  Qt::MouseButtons FBoutonsTenus;
  QPoint FPositionSouris;
};

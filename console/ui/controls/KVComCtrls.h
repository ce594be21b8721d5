// The library's single-line edit and combo box. The edit has the standard height and bold
// font, read-only colours, a grey text while empty, an information zone at its right (a
// pictogram string or a picture) that reacts to the mouse, and an information tip that
// explains refused input next to the field for five seconds. The combo box has the
// standard height, a drop-down list as wide as its widest item and a grey default text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVComCtrls_RS_ReadOnly, "Ce champ ne peut pas être modifié")
KV_RESOURCESTRING(KVComCtrls_RS_MaxLengthClip,
                  "Le nombre de caractères étant limité, seuls les %d premiers ont été pris en compte")

using TModalResultEdit = std::int32_t;
using TModalResultProc = std::function<void(TObject* ASender, TModalResultEdit& AModalResult)>;

enum TEditBorderStyle : std::uint8_t { bsEditNone, bsEditSingle };

class TKVCustomEdit;

// The tip shown beside an edit: white, frameless, never activated, word-wrapped.
class TInfoTipWindow : public QWidget
{
public:
  explicit TInfoTipWindow(TKVCustomEdit* AEdit);
  TKVCustomEdit* Edit() const { return FEdit; }
  const QString& Texte() const { return FTexte; }
  // Shown over APos with AText, kept inside AMonitorRect (screen coordinates, right and
  // bottom excluded); its origin on the screen is returned.
  TPoint DisplayHint(const std::string& AText, const TRect& AMonitorRect, TPoint APos);

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QSize TailleTexte(const QString& ATexte) const;
  TKVCustomEdit* FEdit;
  QString FTexte;
};

class TKVCustomEdit : public QLineEdit, public TKVControle
{
  KV_CLASSE(TKVCustomEdit, TKVControle)
  explicit TKVCustomEdit(QWidget* AParent = nullptr);
  ~TKVCustomEdit() override;

  static constexpr std::uint32_t MINUTERIE_INFO = 1;
  static constexpr std::uint32_t MSG_ZONE_ENFONCEE = 9216;
  static constexpr std::uint32_t MSG_ZONE_RELACHEE = 9217;
  static constexpr std::int32_t DUREE_INFO_MS = 5000;

  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool AValeur);
  // 0: no limit.
  std::int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(std::int32_t AValeur);
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(const std::string& AText);
  TEditBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TEditBorderStyle AStyle);
  // 2 with a single border, 0 without.
  std::int32_t LargeurBordure() const { return FBorderStyle == bsEditSingle ? 2 : 0; }
  // 20 pixels at the control's DPI.
  std::int32_t HauteurStandard() const;

  bool ThickFrame() const { return FThickFrame; }
  void SetThickFrame(bool AValeur);
  bool ThickFrameWhenFocused() const { return FThickFrameWhenFocused; }
  void SetThickFrameWhenFocused(bool AValeur);
  TColor FrameColour() const { return FFrameColour; }
  void SetFrameColour(TColor ACouleur);

  // The information zone: a glyph string of the pictogram font, or a picture (owned).
  void ClearInfoZone();
  void RemoveInfoZone();
  void SetInfoZoneGlyphs(const std::string& AGlyphs, TColor AColour);
  void SetInfoZoneGraphic(std::unique_ptr<TGraphic> AGraphic);
  const std::string& InfoZoneGlyphs() const { return FZoneGlyphs; }
  bool InfoZoneVisible() const;
  // In widget coordinates; empty without a zone.
  TRect InfoZoneRect() const;
  // The width the glyph string takes at the control's DPI; 0 for none.
  std::int32_t LargeurPictos() const;

  // The edit reads as plain text from then on (once only).
  void MettreEnAffichage();
  bool ReadOnlyDisplay() const { return FReadOnlyDisplay; }
  static void DonnerFocusControle(QWidget* AControl);

  // AText in the tip beside the edit; a blank text hides it. Only while focused.
  virtual void AfficherInfo(const std::string& AText);
  // The tip on screen, or nil.
  TInfoTipWindow* InfoTip() const { return FInfoTip; }
  bool TipAffiche() const { return (FTipStates & tsTipShown) != 0; }
  bool ZoneEnfoncee() const { return (FTipStates & tsZonePressed) != 0; }
  std::int32_t TipElapsed() const { return FTipElapsed; }

  void SetOnModalResult(TModalResultProc AEvent) { FOnModalResult = std::move(AEvent); }
  void SetOnInfoZoneDown(TNotifyEvent AEvent) { FOnInfoZoneDown = std::move(AEvent); }
  void SetOnInfoZoneUp(TNotifyEvent AEvent) { FOnInfoZoneUp = std::move(AEvent); }
  void SetOnKillFocus(TNotifyEvent AEvent) { FOnKillFocus = std::move(AEvent); }
  void SetOnEnter(TNotifyEvent AEvent) { FOnEnter = std::move(AEvent); }
  void SetOnExit(TNotifyEvent AEvent) { FOnExit = std::move(AEvent); }

protected:
  virtual void DoInfoZoneDown();
  virtual void DoInfoZoneUp();
  // A subclass may hide the zone's glyphs.
  virtual bool InfoZoneActive() { return true; }
  // The frame and the information zone over the painted edit.
  void DessinerCadreEtZone(QPainter& APeintre);
  // The text margins follow the border and the zone.
  void RedessinerCadre();

  // The character a key gives, as the class library's key press sees it (Ctrl+letter: its
  // control code; Tab, Escape, Backspace: theirs); 0 for a key that gives none.
  static char16_t CaractereDeTouche(const QKeyEvent* AEvent);

  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  enum : std::uint8_t { tsTipShown = 1, tsZonePressed = 2 };
  void Surveiller(std::uint8_t AEtat);
  void Relacher(std::uint8_t AEtat);
  void AppliquerCouleurs();
  void AppliquerHauteur();
  bool DansZone(const QPoint& APoint) const;

  std::int64_t FLastButtonUp = 0;
  std::string FEmptyText;
  TModalResultProc FOnModalResult;
  std::int32_t FTipElapsed = 0;
  TPoint FTipOffset{};
  TPoint FZonePressPoint{};
  std::uint8_t FTipStates = 0;
  TNotifyEvent FOnInfoZoneDown, FOnInfoZoneUp, FOnKillFocus, FOnEnter, FOnExit;
  TInfoTipWindow* FInfoTip = nullptr;  // child object, freed on release
  bool FReadOnlyDisplay = false;
  bool FEntered = false;
  bool FPressionZone = false;  // the left button went down in the zone
  std::unique_ptr<TGraphic> FZoneGraphic;
  std::string FZoneGlyphs;
  TColor FZoneGlyphColour = clNone;
  bool FThickFrame = false;
  bool FThickFrameWhenFocused = false;
  TColor FFrameColour = clHighlight;
  TEditBorderStyle FBorderStyle = bsEditSingle;
  std::int32_t FMaxLength = 0;
};

class TKVEdit : public TKVCustomEdit
{
  KV_CLASSE(TKVEdit, TKVCustomEdit)
  using TKVCustomEdit::TKVCustomEdit;
};

// The state an item is drawn in.
enum TOwnerDrawStateFlag : std::uint16_t
{
  odSelected = 1,
  odGrayed = 2,
  odDisabled = 4,
  odChecked = 8,
  odFocused = 16,
  odDefault = 32,
  odComboBoxEdit = 4096
};
using TOwnerDrawState = std::uint16_t;

enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };

using TKVDrawItem = std::function<void(QWidget* AControl, TCanvas& ACnvs, std::int32_t AIndex, std::int32_t AItemWidth,
                                       std::int32_t AItemHeight, const TRect& ATxtRect, TOwnerDrawState AState)>;
using TKVCalcItemWidth = std::function<std::int32_t(QWidget* AControl, TCanvas& ACnvs, std::int32_t AIndex)>;

class TKVCustomComboBox : public QComboBox, public TKVControle
{
  KV_CLASSE(TKVCustomComboBox, TKVControle)
  explicit TKVCustomComboBox(QWidget* AParent = nullptr);
  ~TKVCustomComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle AStyle);
  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& AText);
  // When set the mouse wheel does nothing.
  bool IgnorerMolette() const { return FIgnorerMolette; }
  void SetIgnorerMolette(bool AValeur) { FIgnorerMolette = AValeur; }
  // 20: the height at 96 DPI.
  std::int32_t BaseHeight() const { return FBaseHeight; }

  // The index of the item equal to AText, selected; -1 when none.
  std::int32_t SelectionnerTexte(const std::string& AText);
  // A sorted box keeps the items added through AddItem in alphabetical order, case
  // ignored (an equal item goes after its peers); off at creation.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValeur);
  // Adds an item (in its place when sorted); its index.
  std::int32_t AddItem(const std::string& AText);
  // The width the drop-down list needs: its widest item (or the text without items), the
  // scroll bar and 10 pixels.
  std::int32_t CalculerLargeurListe();
  bool DonnerFocus();
  bool ListWidthDirty() const { return FListWidthDirty; }

  void SetOnComboBoxDrawItem(TKVDrawItem AEvent);
  void SetOnClosedBoxDrawItem(TKVDrawItem AEvent);
  void SetOnCalcItemWidth(TKVCalcItemWidth AEvent) { FOnCalcItemWidth = std::move(AEvent); }

  void showPopup() override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  friend class TDelegueComboBox;
  void AppliquerHauteur();

  std::int32_t FBaseHeight = 20;
  bool FListWidthDirty = true;
  std::int32_t FLargeurListe = 0;
  std::string FDefaultText;
  bool FIgnorerMolette = false;
  TComboBoxStyle FStyle = csDropDownList;
  bool FSorted = false;
  TKVDrawItem FOnComboBoxDrawItem, FOnClosedBoxDrawItem;
  TKVCalcItemWidth FOnCalcItemWidth;
};

class TKVComboBox : public TKVCustomComboBox
{
  KV_CLASSE(TKVComboBox, TKVCustomComboBox)
  using TKVCustomComboBox::TKVCustomComboBox;
};

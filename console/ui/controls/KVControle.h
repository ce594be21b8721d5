// The control library's model carried by every control of the console: each control
// is a QWidget (of the matching Qt control where there is one) that also derives from
// TKVControle, which holds what the library's code asks of a control: its name and
// tag, its component state, its colour, font and look flags, its pixels per inch.
// Interfaces (ISkinnable...) are answered through the object model's uncounted base:
// the widget tree owns the controls, never an interface reference.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "platform/gui/Graphiques.h"

class QWidget;

enum TComponentStateFlag : std::uint8_t { csLoading = 1, csDesigning = 2, csDestroying = 4 };
using TComponentState = std::uint8_t;

enum TStyleElement : std::uint8_t { seFont = 1, seClient = 2, seBorder = 4 };
using TStyleElements = std::uint8_t;
inline constexpr TStyleElements TousStyleElements = seFont | seClient | seBorder;

// Layout of the class library: a control aligned in its parent takes the edge or the
// rest of the parent's client area, in the order top, bottom, left, right, client; one
// left unaligned follows the parent's edges it is anchored to.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;

struct TMargins
{
  std::int32_t Left = 3, Top = 3, Right = 3, Bottom = 3;
  // The control's size when the alignment last placed it within these margins (0 before):
  // a control resized since then has margins out of date.
  std::int32_t ControlWidth = 0, ControlHeight = 0;
  friend bool operator==(const TMargins&, const TMargins&) = default;
};

struct TPadding
{
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TPadding&, const TPadding&) = default;
};

// 0: no limit.
struct TSizeConstraints
{
  std::int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

class TFiltreControle;

class TKVControle : public TObjetInterfacable
{
  KV_CLASSE(TKVControle, TObjetInterfacable)
  // AWidget is this very control seen as a widget.
  explicit TKVControle(QWidget* AWidget);
  ~TKVControle() override;

  // The control that a widget is, or nullptr for a plain widget.
  static TKVControle* De(QWidget* AWidget);
  QWidget* Widget() const { return FWidget; }

  const std::string& Name() const { return FNom; }
  void SetName(std::string ANom) { FNom = std::move(ANom); }
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t ATag) { FTag = ATag; }

  TComponentState ComponentState() const { return FEtat; }
  bool EnEtat(TComponentStateFlag AEtat) const { return (FEtat & AEtat) != 0; }
  void InclureEtat(TComponentStateFlag AEtat) { FEtat |= AEtat; }
  void ExclureEtat(TComponentStateFlag AEtat) { FEtat &= static_cast<TComponentState>(~AEtat); }

  // Colour of the control's own background (painted when it does not show its parent's).
  // With ParentColor (the default) the colour is the parent control's; setting one ends it.
  TColor Color() const;
  bool ParentColor() const { return FCouleurParent; }
  void SetParentColor(bool AValeur);
  void SetColor(TColor ACouleur);
  bool ParentBackground() const { return FFondParent; }
  void SetParentBackground(bool AValeur);
  // Kept for the library's code; Qt always paints through a back buffer.
  bool DoubleBuffered() const { return FDoubleTampon; }
  void SetDoubleBuffered(bool AValeur) { FDoubleTampon = AValeur; }
  bool ParentDoubleBuffered() const { return FDoubleTamponParent; }
  void SetParentDoubleBuffered(bool AValeur) { FDoubleTamponParent = AValeur; }
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements AElements) { FStyleElements = AElements; }

  // The font; AppliquerFont gives it to the widget after a change.
  // With ParentFont (the default) the font is a copy of the parent control's, taken again
  // at each call; AppliquerFont makes the control's own font its own and ends it.
  TFont& Font();
  void AppliquerFont();
  bool ParentFont() const { return FPoliceParent; }
  void SetParentFont(bool AValeur);

  // The pixels per inch the control is drawn at (its widget's screen).
  virtual std::int32_t CurrentPPI() const;
  // The pixels per inch the control was designed at.
  std::int32_t PixelsPerInch() const { return FPPIConception; }
  void SetPixelsPerInch(std::int32_t APPI) { FPPIConception = APPI; }

  std::int32_t Left() const;
  std::int32_t Top() const;
  // The size is brought within the constraints.
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);

  // Layout; each change lays the parent's controls out again.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign AAlign);
  bool AlignWithMargins() const { return FAvecMarges; }
  void SetAlignWithMargins(bool AValeur);
  const TMargins& Margins() const { return FMarges; }
  // The sides only: the recorded control size stays the alignment's.
  void SetMargins(const TMargins& AMarges);
  // Space kept inside this control around the controls aligned in it.
  const TPadding& Padding() const { return FPadding; }
  void SetPadding(const TPadding& APadding);
  TAnchors Anchors() const { return FAncres; }
  void SetAnchors(TAnchors AAncres);
  const TSizeConstraints& Constraints() const { return FContraintes; }
  void SetConstraints(const TSizeConstraints& AContraintes);
  // A container that fits its size to its controls (with its padding).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);

  // Lays out the controls inside AParent (its KV controls, in child order).
  static void AlignerControles(QWidget* AParent);

  // The control's own timers, keyed by the identifiers the library gives them: starting
  // one that runs restarts it. SurMinuterie receives each expiry.
  void DemarrerMinuterie(std::uint32_t AIdentifiant, std::int32_t AIntervalleMs);
  void ArreterMinuterie(std::uint32_t AIdentifiant);
  bool MinuterieActive(std::uint32_t AIdentifiant) const;
  // A private message to the control itself, handled later by SurMessage on the GUI
  // thread (deferred work); dropped if the control is destroyed first.
  void PosterMessage(std::uint32_t AMessage, std::intptr_t AParametre = 0);

protected:
  // Derived destructors call it first: from then on the control reads as being destroyed.
  void CommencerDestruction() { InclureEtat(csDestroying); }
  virtual void SurMinuterie(std::uint32_t) {}
  virtual void SurMessage(std::uint32_t, std::intptr_t) {}

private:
  friend class TFiltreControle;
  void RealignerParent();
  // The distances to the parent's right and bottom edges, kept for the anchors.
  void NoterAncres();
  void SuivreAncres();
  void EcouterParent();

  QWidget* FWidget;
  TFiltreControle* FFiltre;  // child object of the widget
  TAlign FAlign = alNone;
  bool FAvecMarges = false;
  TMargins FMarges;
  TPadding FPadding;
  TAnchors FAncres = akLeft | akTop;
  TSizeConstraints FContraintes;
  bool FAutoSize = false;
  std::int32_t FLargeurParent = 0, FHauteurParent = 0;
  // Laying out its own children (a guard against re-entry).
  bool FEnAlignement = false;
  // Being placed by its parent's layout or its anchors: the parent is not told again. Apart from
  // FEnAlignement so that a visible child resized by its parent still lays out its own children.
  bool FPlaceParParent = false;
  std::string FNom;
  std::intptr_t FTag = 0;
  TComponentState FEtat = 0;
  TColor FCouleur = clBtnFace;
  bool FCouleurParent = true;
  bool FPoliceParent = true;
  bool FFondParent = true;
  bool FDoubleTampon = false;
  bool FDoubleTamponParent = true;
  TStyleElements FStyleElements = TousStyleElements;
  TFont FFont;
  std::int32_t FPPIConception = 96;
};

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
  TColor Color() const { return FCouleur; }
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
  TFont& Font() { return FFont; }
  void AppliquerFont();

  // The pixels per inch the control is drawn at (its widget's screen).
  virtual std::int32_t CurrentPPI() const;
  // The pixels per inch the control was designed at.
  std::int32_t PixelsPerInch() const { return FPPIConception; }
  void SetPixelsPerInch(std::int32_t APPI) { FPPIConception = APPI; }

  std::int32_t Left() const;
  std::int32_t Top() const;
  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);

protected:
  // Derived destructors call it first: from then on the control reads as being destroyed.
  void CommencerDestruction() { InclureEtat(csDestroying); }

private:
  QWidget* FWidget;
  std::string FNom;
  std::intptr_t FTag = 0;
  TComponentState FEtat = 0;
  TColor FCouleur = clBtnFace;
  bool FFondParent = true;
  bool FDoubleTampon = false;
  bool FDoubleTamponParent = true;
  TStyleElements FStyleElements = TousStyleElements;
  TFont FFont;
  std::int32_t FPPIConception = 96;
};

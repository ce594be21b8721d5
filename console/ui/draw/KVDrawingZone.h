// The library's owner-drawn surface: it draws into an off-screen picture and copies it
// to the screen, knows the context it is drawn in (selected, dragged, printed, under
// the mouse), gives its own picture as the drag image and lets its owner supply the
// tool tip at the mouse position.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "platform/gui/Graphiques.h"

class QPixmap;

enum TDrawContext : std::uint8_t { dcSelected = 1, dcDrag = 2, dcPrint = 4, dcRollOver = 8 };
using TDrawContexts = std::uint8_t;

class TKVCustomDrawingZone : public QWidget, public TKVControle
{
  KV_CLASSE(TKVCustomDrawingZone, TKVControle)
  using TEvenementTexteBulle = std::function<void(TKVCustomDrawingZone* ASender, std::int32_t AX, std::int32_t AY,
                                                   std::string& ATexte)>;
  explicit TKVCustomDrawingZone(QWidget* AParent = nullptr);
  ~TKVCustomDrawingZone() override;

  // The external canvas when set, else the picture's when buffered (nullptr while it is
  // empty), else the widget's during a paint (nullptr outside one).
  TCanvas* GetCanvasDessin();
  std::int32_t LargeurDessin() const;
  std::int32_t HauteurDessin() const;
  bool AvecTampon() const { return FAvecTampon; }
  void SetAvecTampon(bool AValeur);
  // Both sides within 0..65535; a buffer only grows by AgrandirTampon's strips.
  void SetTailleTampon(std::int32_t ALargeur, std::int32_t AHauteur);
  void AgrandirTampon(std::int32_t ADx, std::int32_t ADy);
  void AfficherTampon();
  // Invalidated when it shows within its parent, else marked to be drawn at the next paint.
  void RafraichirSiVisible();
  // Draws at once (the picture is then current) and asks for a paint.
  void Invalidate();

  // Not owned; nullptr: draw on the control.
  void SetCanvasExterne(TCanvas* ACanvas) { FCanvasExterne = ACanvas; }
  void SetOnTexteBulle(TEvenementTexteBulle AEvenement) { FOnTexteBulle = std::move(AEvenement); }
  bool SuiviSouris() const { return FSuiviSouris; }
  void SetSuiviSouris(bool AValeur) { FSuiviSouris = AValeur; }
  bool Dessine() const { return FDessine; }
  TDrawContexts ContextesDessin() const { return FContextesDessin; }
  void SetContextesDessin(TDrawContexts AContextes) { FContextesDessin = AContextes; }
  // The picture to drag: drawn with dcDrag, then drawn again without it.
  QPixmap ImageGlisser();
  TBitmap& Tampon() { return *FTampon; }

protected:
  virtual void Effacer();
  // Descendants call it first, then draw on GetCanvasDessin().
  virtual void Dessiner();
  virtual void SourisEntre();
  virtual void SourisSort();

  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;

private:
  // The picture resized, its pixels, font, pen and brush kept.
  void RedimensionnerTampon(std::int32_t ALargeur, std::int32_t AHauteur);

  TFont FPoliceTampon;
  TPen FCrayonSauve;
  TBrush FPinceauSauve;
  std::unique_ptr<TBitmap> FTampon;
  // The buffer's size; a side of 0 leaves the picture itself without pixels.
  std::int32_t FLargeurTampon = 0, FHauteurTampon = 0;
  bool FAvecTampon = true;
  TCanvas* FCanvasExterne = nullptr;
  TCanvas* FCanvasControle = nullptr;  // during a paint without buffer
  TEvenementTexteBulle FOnTexteBulle;
  bool FSuiviSouris = false;
  bool FDessine = false;
  TDrawContexts FContextesDessin = 0;
};

class TKVDrawingZone : public TKVCustomDrawingZone
{
  KV_CLASSE(TKVDrawingZone, TKVCustomDrawingZone)
  using TKVCustomDrawEvent = std::function<void(TKVDrawingZone* ASender, TCanvas& ACnvs, TDrawContexts ADrawContexts)>;
  using TKVCustomDrawingZone::TKVCustomDrawingZone;
  void SetOnCustomDraw(TKVCustomDrawEvent AEvenement) { FOnCustomDraw = std::move(AEvenement); }

protected:
  void Dessiner() override;

private:
  TKVCustomDrawEvent FOnCustomDraw;
};

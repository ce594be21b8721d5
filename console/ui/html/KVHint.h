// The window of every tooltip of the console: a text marked as in-house HTML is laid out
// and painted by the HTML engine, any other text word-wrapped; placed inside the work area
// of its screen, shown without the tooltip animation, framed by one line. The manager is
// an application event filter on tool-tip events that shows it for any non-empty text.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVBulle.h"
#include "platform/gui/Graphiques.h"

// A point (screen coordinates) where a control wants its hint shown.
class TKVHintData
{
public:
  TKVHintData(std::int32_t AX, std::int32_t AY) : FX(AX), FY(AY) {}
  std::int32_t X() const { return FX; }
  std::int32_t Y() const { return FY; }

private:
  std::int32_t FX, FY;
};

class TKVHintCommun : public QWidget
{
public:
  explicit TKVHintCommun(QWidget* AParent = nullptr);
  ~TKVHintCommun() override;

  // The size the hint needs, at the origin; empty without a form to show it for. AForme is
  // the window of the control that asks (the active window when null).
  TRect CalcHintRect(std::int32_t AMaxWidth, const std::string& AHint, const QWidget* AForme = nullptr);
  // Placed at the data's point (else the cursor's) inside the work area, then shown.
  void ActivateHintData(TRect ARect, const std::string& AHint, std::unique_ptr<TKVHintData> AData,
                        const QPoint& ACurseur);
  // Shown with the tooltip animation switched off, and the setting restored.
  void ActivateHint(const TRect& ARect, const std::string& AHint);
  // Main thread only; asked from another thread, False.
  bool ShouldHideHint() const;

  // R moved to the anchor, then kept inside the work area: above the cursor when it would
  // pass the bottom, left of it past the right, cut to the area when larger.
  static TRect PlacerDansZone(TRect ARect, TPoint AAncre, TPoint ACurseur, const TRect& AZone);

  const TBitmap& Bitmap() const { return *FBitmap; }
  const TRect& HintRect() const { return FHintRect; }
  // Measures and paintings of the document since creation (a repeated hint costs neither).
  std::int32_t NombreMesuresHtml() const { return FNombreMesures; }
  std::int32_t NombrePeinturesHtml() const { return FNombrePeintures; }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  static void PreparerPolice(TCanvas& ACanvas);
  void DimensionnerBitmap(std::int32_t ALargeur, std::int32_t AHauteur);
  std::unique_ptr<THtmlDocument> FHtml;
  std::unique_ptr<TBitmap> FBitmap;
  TypeDrawOptions FDrawOptions;
  TRect FHintRect{};
  std::int32_t FMargeH = 0, FMargeV = 0;
  std::int32_t FNombreMesures = 0, FNombrePeintures = 0;
};

// Installed once by the console's application object, kept until it finishes: every
// tooltip with a text is a TKVHintCommun; an empty one is left to Qt.
class THintManager : public QObject, public IAfficheurBulle
{
public:
  THintManager();
  ~THintManager() override;

  void AfficherBulle(QWidget* AControle, const QPoint& APositionGlobale, const std::string& ATexte,
                     std::int32_t AReaffichageMs) override;
  void CacherBulle() override;

  // The window shown last (nullptr before the first hint); owned by the manager.
  TKVHintCommun* Fenetre() const { return FFenetre.get(); }
  bool BulleVisible() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void Reafficher();
  std::unique_ptr<TKVHintCommun> FFenetre;
  QPointer<QWidget> FControle;
  std::string FTexte;
  std::int32_t FReaffichageMs = 0;
  QTimer FMinuterieReaffichage;
  QTimer FMinuterieFin;
};

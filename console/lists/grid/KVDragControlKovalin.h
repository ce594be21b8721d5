// The drag object of the console's lists: made by the grid when rows are dragged, told by
// the drop targets, while the cursor moves, which action a drop would perform and whether
// they accept it; from that it builds the image shown under the cursor, a title block
// (what is dragged) and a hint block (what a drop would do, with a pictogram).
// Inside the console the drag runs in-process, the image in a frameless window that
// follows the cursor (the grid drives it). Rows carried out of every console window (a
// delete-drag excepted) end that drag and go on as the desktop's drag of their text only,
// TAB-separated, each line ended by CR LF. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QEvent>
#include <QPixmap>
#include <QPoint>

#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/Geometrie.h"
#include "platform/gui/Graphiques.h"

class QWidget;
class THtmlDocument;

// A drag's picture, transparent where it shows nothing, and its hot spot: the picture's
// point that lies under the cursor (negative: the picture starts beside the cursor).
struct TDragImageList
{
  QPixmap Image;
  QPoint PointChaud;
};
// The picture of a drag that shows none: one white pixel, white its transparent colour, its
// hot spot at (0, -1). The grid's own (TKovalinListe::GetDragImages).
TDragImageList CreerDragImageListBlanche();

enum TDragAction : std::uint8_t { dlaSuppression, dlaChangerPosition, dlaDeplacement, dlaInsererDedans, dlaExtraire, dlaAucun };
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

class TDragControlKovalin
{
public:
  enum TDropLinePosition : std::uint8_t { dlpNone, dlpBottom, dlpTop, dlpInside };

  // AControl is the control the rows come from.
  TDragControlKovalin(QWidget* AControl, TDragAction ADefaultAction);
  ~TDragControlKovalin();
  TDragControlKovalin(const TDragControlKovalin&) = delete;
  TDragControlKovalin& operator=(const TDragControlKovalin&) = delete;

  // Called by the drop targets from their drag-over handling.
  void SetLookDragAction(TDragAction AValeur) { FDragAction = AValeur; }
  void SetAcceptDrag(bool AValeur) { FAcceptDrag = AValeur; }
  // The default hint of the state is shown again.
  void HintParDefaut() { FHint.clear(); }
  // A pictogram set by the target: the automatic one of the state is not applied.
  void SetIconePersonnalisee(const TypeInfoChar& AIcone);

  QWidget* Control() const { return FControl; }
  QWidget* Target() const { return FTarget; }
  TDragAction DragAction() const { return FDragAction; }
  TDragAction DefaultAction() const { return FDefaultAction; }
  bool AcceptDrag() const { return FAcceptDrag; }
  bool OnOrigin() const { return FTarget && FTarget == FControl; }
  bool NoWhere() const { return !FTarget; }
  bool SomeWhereElse() const { return FTarget && FTarget != FControl; }

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& AValeur) { FTitle = AValeur; }
  // The text another program's drag brings (its Control() is then nullptr); empty for
  // the console's own rows.
  const std::string& TexteExterne() const { return FTexteExterne; }
  void SetTexteExterne(const std::string& AValeur) { FTexteExterne = AValeur; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& AValeur) { FHint = AValeur; }
  std::int32_t DefaultWidth() const { return FDefaultWidth; }
  void SetDefaultWidth(std::int32_t AValeur) { FDefaultWidth = AValeur; }
  std::int32_t FontSize() const { return FFontSize; }
  void SetFontSize(std::int32_t AValeur) { FFontSize = AValeur; }
  const TRect& OverlayRect() const { return FOverlayRect; }
  void SetOverlayRect(const TRect& ARect) { FOverlayRect = ARect; }
  TDropLinePosition OverlayLine() const { return FOverlayLine; }
  void SetOverlayLine(TDropLinePosition AValeur) { FOverlayLine = AValeur; }
  const TypeInfoChar& Icone() const { return FIcone; }
  // Extensions attached by the source, fetched by the targets (owned).
  TDictionnaireExtensions& Extensions() { return *FDicoExtensions; }
  void SetOnNotifyTargetChange(std::function<void(TDragControlKovalin&)> AEvenement) { FOnNotifyTargetChange = std::move(AEvenement); }

  // Saves the origin's title and width once, then resets the state; Restore puts them
  // back (the saved copy stays), then resets the state.
  void Backup();
  void Restore();

  // The state of the drag (0 to 11) from the action, the target and the acceptance.
  std::int32_t Etat() const;
  static std::string HintEtat(std::int32_t AEtat, TDropLinePosition ALigne);
  static TypeInfoChar PictoEtat(std::int32_t AEtat);
  static std::int32_t CurseurEtat(std::int32_t AEtat);

  // The control under the cursor changed or not: answers the cursor to show (the
  // state's on a platform without drag images, else the default arrow, 0).
  std::int32_t DragCursor(QWidget* ASousCurseur);
  // Rebuilds the image (nothing with an empty title).
  void RecreateImgDrag(QWidget* ASender, TDragState AState);
  // The image, fuchsia where transparent; empty while there is none.
  const TBitmap& ImageGlisser() const { return *FImage; }
  bool AvecImage() const { return FImage->Width() > 0 && FImage->Height() > 0; }
  // The hot spot of the image relative to the cursor.
  TPoint PointChaud() const { return FPointChaud; }
  // The image, its fuchsia transparent, with its hot spot; no picture while there is none.
  TDragImageList GetDragImages() const;
  // The size of a text block (text, pictogram, bold) at the given density.
  TSize MesurerBloc(const std::string& ATexte, bool AAvecPicto, bool AGras, std::int32_t APPI);
  void SetPPI(std::int32_t APPI) { FPPI = APPI; }

private:
  void Reinitialiser();
  void DessinerBloc(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, const TypeInfoChar& APicto,
                    bool AGras);
  bool EstHtml(const std::string& ATexte) const;
  QWidget* FControl;
  TypeInfoChar FIcone = TypeInfoChar::Empty();
  bool FCustomImg = false;
  QWidget* FTarget;
  std::unique_ptr<THtmlDocument> FHtmlDoc;
  std::unique_ptr<TBitmap> FImage;
  std::function<void(TDragControlKovalin&)> FOnNotifyTargetChange;
  TDragAction FDefaultAction;
  TDragAction FDragAction = dlaAucun;
  bool FAcceptDrag = false;
  bool FBkp = false;
  std::int32_t FBkpDefaultWidth = 0;
  std::string FBkpTitle;
  std::unique_ptr<TDictionnaireExtensions> FDicoExtensions;
  std::string FHint, FTitle, FTexteExterne;
  TRect FOverlayRect{};
  TDropLinePosition FOverlayLine = dlpNone;
  std::int32_t FDefaultWidth = 240;
  std::int32_t FFontSize = 0;
  TPoint FPointChaud{};
  std::int32_t FPPI = 96;
};

// The row drag told to the controls it meets, as the class library tells its controls: a
// move over a control and a drop on it (sent to that control, Autre the drag's source),
// then the end (sent to the source, Autre the control under the cursor or nullptr). The
// list panel relays those its children receive to its own drag operations.
class TEvenementGlisser : public QEvent
{
public:
  enum TGenre : std::uint8_t { egSurvol, egDepot, egFin };
  static QEvent::Type TypeEvenement();
  TEvenementGlisser(TGenre AGenre, QWidget* AAutre, QPoint APointEcran, TDragState AEtat, bool AAccepte)
      : QEvent(TypeEvenement()), FGenre(AGenre), FAutre(AAutre), FPointEcran(APointEcran), FEtat(AEtat),
        FAccepte(AAccepte)
  {
  }
  TGenre Genre() const { return FGenre; }
  QWidget* Autre() const { return FAutre; }
  QPoint PointEcran() const { return FPointEcran; }
  TDragState Etat() const { return FEtat; }
  // A move: the target's answer so far.
  bool Accepte() const { return FAccepte; }
  void SetAccepte(bool AValeur) { FAccepte = AValeur; }

private:
  TGenre FGenre;
  QWidget* FAutre;
  QPoint FPointEcran;
  TDragState FEtat;
  bool FAccepte;
};

// The mouse-and-key controller of a list grid: presses, moves and releases (sizing and
// moving borders, the selection by the mouse, grouped-row buttons, links), keys and the
// typed search, hover feedback and overlays, the in-console row drag and the editing
// loop. The grid owns one and hands it its events; the controller reaches the grid
// through the grid's public face, and keeps the state of the gestures itself.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/grid/KVRechercheTapee.h"
#include "console/ui/controls/I_Saisies.h"

class QMimeData;
class QPixmap;
class QWidget;
class TAbstractInfoColonne;
class TDrawControl;
class THtmlBlock;
class THtmlContent;
class THtmlInLine;
class TKovalinListe;

class TControleurListe
{
public:
  // Shift states of a press: the modifier keys, the buttons held, a double click.
  using TEtatTouches = std::uint8_t;
  static constexpr TEtatTouches cShift = 1, cAlt = 2, cCtrl = 4, cGauche = 8, cDroit = 16, cMilieu = 32, cDouble = 64;
  using TEvenementSouris = std::function<void(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y)>;
  using TEvenementNoeudsHtml =
      std::function<void(std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AInfoCol,
                         const std::vector<THtmlBlock*>& ABlocs, const std::vector<THtmlInLine*>& AInlines)>;
  using TDemarrageGlisserSysteme = std::function<void(QWidget* ASource, QMimeData* ADonnees, const QPixmap& AImage)>;

  explicit TControleurListe(TKovalinListe& AGrille) : G(AGrille) {}
  TControleurListe(const TControleurListe&) = delete;
  TControleurListe& operator=(const TControleurListe&) = delete;

private:
  // The grid's inline setters and read-outs of this state are its public face.
  friend class TKovalinListe;
  TKovalinListe& G;

  // Mouse.
  std::uint8_t FGeste = 0;  // 0 none, 1 row sizing, 2 column sizing, 3 row moving, 4 column moving
  std::int32_t FGesteIndex = -1, FGestePos = 0, FGesteDecalage = 0;
  bool FLigneTailleMontree = false, FLigneDeplacementMontree = false;
  std::uint8_t FActionPointeur = 0;
  TPoint FPointAppui{-1, -1};
  bool FIgnorerProchainRelachement = false;
  bool FClicDroitSelectionne = true;
  bool FCurseurMain = false;
  std::uint8_t FZoneCurseur = 0;  // 1 a row border, 2 a column border under the pointer
  bool FSurLien = false;          // a link of a painted document is under the pointer
  std::function<void(std::int32_t, std::int32_t, THtmlContent*, bool&)> FOnHtmlBeforeBrowse;
  TEvenementSouris FOnBeforeMouseDown, FOnMouseDown, FOnMouseUp;
  std::function<void(TEtatTouches, std::int32_t, std::int32_t)> FOnMouseMove;
  std::function<void(std::uint32_t, TypeBoutonCumul, const TRect&)> FOnBoutonCumulClick;
  TEvenementNoeudsHtml FOnHtmlNodeMouseMove, FOnHtmlNodeMouseUp;
  std::function<void()> FOnMouseEnter, FOnMouseLeave;
  std::function<void()> FSurFermerRecherche;
  // Row drag and drop.
  std::unique_ptr<TDragControlKovalin> FDragObjet;
  bool FEnGlisser = false;
  TListCoord FOrigineGlisser{-1, -1}, FCibleGlisser{-1, -1};
  TKovalinListe* FCibleGrille = nullptr;  // the grid under the cursor during a drag
  QWidget* FCibleControle = nullptr;
  std::unique_ptr<QWidget> FFenetreImage;
  std::function<std::string(std::int32_t, std::int32_t)> FOnDragTitle;
  std::function<bool(TListCoord, TDragControlKovalin&)> FOnDragCreate;
  std::function<void(TDragControlKovalin&, TDragState, TListCoord, TListCoord)> FOnDragInfos;
  std::function<void(TDragControlKovalin&, TDropTargetInfo, TListCoord, TListCoord)> FOnDropInfos;
  // Cell editing loop.
  bool FEnEdition = false;
  std::function<void(TListCoord, TypeToucheDeValidation, TListCoord&)> FSurContinuerEdition;
  std::function<void()> FSurTerminerEdition;
  std::function<bool()> FSurTerminerCreation;
  // Keyboard and typed search.
  TRechercheTapee FRecherche;
  std::function<void(std::int32_t&, Qt::KeyboardModifiers)> FOnKeyDown;
  std::function<std::int32_t(const std::string&)> FSurParseur;
  // Hover and overlays: drawn in this order over the copied picture, until the next refresh.
  std::vector<std::function<void(TCanvas&)>> FSurcouches;
  bool FSurcoucheMontree = false;
  std::uint8_t FDrapeauxSurvol = 0;
  TListCoord FCelluleSurvolee{-1, -1};
  bool FEnfantsEtrangers = false;
  bool FCtrlSurvol = false;
  TDrawControl* FControleSurvole = nullptr;
  TRect FBoutonGroupeChaud{};
  std::function<void(std::int32_t, std::int32_t, TypeCellSelectKind&)> FOnSelectKind;
  std::function<void(std::int32_t, std::int32_t, TypeCellSelectKind, TypeSelectRectDrawing, TRect&)> FOnSelectCustomRect;
  std::function<void(std::int32_t, std::int32_t, const std::string&, bool&)> FSurAutoriserTri;
  std::function<void(TPoint)> FSurMenuTri;
};

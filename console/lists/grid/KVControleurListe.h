// The mouse-and-key controller of a list grid: presses, moves and releases (sizing and
// moving borders, the selection by the mouse, grouped-row buttons, links), keys and the
// typed search, hover feedback and overlays, the in-console row drag and the editing
// loop. The grid owns one and hands it its events; the controller reaches the grid
// through the grid's public face, and keeps the state of the gestures itself. Its parts:
// KVGrilleSouris.cpp (mouse), KVGrilleClavier.cpp (keys, typed search), KVGrilleSurvol.cpp
// (hover, overlays, timers), KVGrilleEdition.cpp (the editing loop: the input state is
// cleared whatever a procedure raises), KVGrilleGlisser.cpp (row drag and drop). A link
// cell opens through OuvrirUrl (http, https and mailto only).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/grid/KVRechercheTapee.h"
#include "console/ui/controls/I_Saisies.h"

class QChildEvent;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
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
  using TDemarrageGlisserSysteme =
      std::function<void(QWidget* ASource, QMimeData* ADonnees, const TDragImageList& AImages)>;

  explicit TControleurListe(TKovalinListe& AGrille) : G(AGrille) {}
  TControleurListe(const TControleurListe&) = delete;
  TControleurListe& operator=(const TControleurListe&) = delete;

  // The widget's events, handed over by the grid.
  void SourisPressee(QMouseEvent* AEvenement);
  void SourisDoubleClic(QMouseEvent* AEvenement);
  void SourisRelachee(QMouseEvent* AEvenement);
  void SourisBougee(QMouseEvent* AEvenement);
  void SourisSortie();
  void SourisEntree();
  // False when the grid has no context menu (the event goes on to the widget).
  bool MenuDemande(QContextMenuEvent* AEvenement);
  void ToucheFrappee(QKeyEvent* AEvenement);
  void Minuterie(std::uint32_t AIdentifiant);
  void SuivreEnfants(QChildEvent* AEvenement);

  // ---- Mouse ----
  static TEtatTouches EtatDepuisQt(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons);
  void MouseDown(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  void MouseMove(TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  void MouseUp(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  // A double click: during column sizing the column is auto-sized later and the next
  // release sends no OnMouseUp.
  void DoubleClicGauche(std::int32_t X, std::int32_t Y);
  // The pointer has not left the double-click rectangle of the press point.
  bool DansZoneDoubleClic(std::int32_t X, std::int32_t Y) const;
  bool PreparerClic(std::int32_t X, std::int32_t Y);
  void RelacherDrawControls();
  // The context menu at a screen point; an invalid point (-1, -1) comes from the keyboard.
  void OuvrirMenuContextuel(TPoint APointEcran, QMenu* AMenu);
  // The link of a painted HTML document at a client point; nullptr when none.
  THtmlContent* LienEn(std::int32_t X, std::int32_t Y);
  std::uint8_t Geste() const { return FGeste; }
  std::uint8_t ActionPointeur() const { return FActionPointeur; }
  // The row or column being moved or sized (-1 none); its drop marker is showing.
  std::int32_t GesteIndex() const { return FGesteIndex; }
  bool LigneDeplacementMontree() const { return FLigneDeplacementMontree; }

  // ---- Keys and typed search ----
  static std::int32_t CodeTouche(std::int32_t AToucheQt);
  // A Qt key event through KeyDown, then each of its characters through KeyPress;
  // accepted when the grid used it.
  void TraiterTouche(QKeyEvent* AEvenement);
  // Key set to 0 when the grid used it.
  void KeyDown(std::int32_t& AKey, Qt::KeyboardModifiers AShift);
  // One typed character; set to 0 when the grid used it.
  void KeyPress(char16_t& AKey, Qt::KeyboardModifiers AShift);
  // The keys that edit as a click does: Insert the creation line; Enter and F2 the selected
  // line, or the creation line when none is selected. True (and AKey 0) when one ran.
  bool EditerAuClavier(std::int32_t& AKey, Qt::KeyboardModifiers AShift);
  bool LigneSuivanteSelectionnable(TListCoord& ACell);
  bool LignePrecedenteSelectionnable(TListCoord& ACell);
  void SupprimerLigneSelectionnee();
  // The displayed column of sort key 1; nullptr when none.
  TAbstractInfoColonne* ColonneDeTri();
  bool TriDescendant();
  void AnnulerRecherche();
  void DemarrerSurvol();
  void DefilerPendantGlisser(TPoint APoint);
  // Over the picture while a typed search runs: its range framed in the sort column (arrows
  // where it goes on beyond the page), the row reached tinted and the typed text on a label.
  void DessinerCadreRecherche(TCanvas& ACanvas);
  const TRechercheTapee& Recherche() const { return FRecherche; }

  // ---- Hover and overlays ----
  void MontrerSurcouche(std::function<void(TCanvas&)> ADessin);
  void RafraichirAffichage();
  void SurvolerCellule(Qt::KeyboardModifiers AModificateurs, Qt::MouseButtons ABoutons, std::int32_t X, std::int32_t Y);
  void EffacerSurvol();
  void ReprendreSurvol();
  // The selection colour at opacity 30 over the rectangle, on the window.
  void TeinterRect(const TRect& ARect);
  void DessinerBarreInsertion(std::int32_t X1, std::int32_t Y, std::int32_t X2);
  void CliquerTitre(const std::string& ANomColonne, std::int32_t X, std::int32_t Y);
  TDrawControl* GetControleDessineEn(std::int32_t X, std::int32_t Y, std::uint8_t AMasque, bool AIgnorerVisible);
  void SurvolerControlesDessines(TPoint APoint);
  // A control of the list's fixed areas: its rectangle moved by the area's place.
  void DecalerRectControle(TDrawControl& AControl, TRect& ARect);
  // The overlays over the copied picture, in order.
  const std::vector<std::function<void(TCanvas&)>>& Surcouches() const { return FSurcouches; }
  void OublierSurcouches()
  {
    FSurcouches.clear();
    FSurcoucheMontree = false;
  }
  void OublierControle(const TDrawControl* AControl)
  {
    if (!AControl || FControleSurvole == AControl) FControleSurvole = nullptr;
  }

  // ---- Row drag and drop ----
  static void SetDemarrageGlisserSysteme(TDemarrageGlisserSysteme ADemarrage);
  bool DemarrerGlisser(TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  // The source's side: the cursor at a screen point; the end with or without drop. Rows
  // that are not being deleted and leave every window of the console end the console's
  // drag and go on as the desktop's, with their text in the clipboard copy's form.
  void GlisserVers(QPoint APointEcran);
  void TerminerGlisser(bool ADepot, QPoint APointEcran);
  // The dragged rows (the selection when the drag began on a selected row, else that row)
  // as TAB-separated lines, each ended by CR LF.
  std::string TexteLignesGlissees();
  void DragOver(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y, TDragState AState, bool& AAccept);
  void DragDrop(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y);

  // ---- Editing loop ----
  // Edits ACell, then the cells the final keys lead to; true when the last input ended
  // with Return.
  bool LancerEdition(TListCoord ACell);
  void LancerEditionCreation(std::int32_t ACol);
  void DecalageSuivant(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset);
  static void DecalageSuivantCreation(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset);
  static void DecalageSuivantParDefaut(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset);

private:
  // The grid's inline setters and read-outs of this state are its public face.
  friend class TKovalinListe;
  TKovalinListe& G;

  bool ActionEditionCorrespond(TListCoord ACell, TEtatTouches AShift);
  void PresserDonnee(TListCoord ACell, TEtatTouches AShift);
  void BasculerLigneCtrl(TListCoord ACell);
  void FinRelachement(Qt::MouseButton ABouton, bool AImmobile, bool ATriPermis, std::int32_t X, std::int32_t Y);
  void OuvrirAdresseCellule(TListCoord ACell);
  // Opens an address through the checked opener; a refused one opens nothing.
  void OuvrirAdresse(const std::string& AAdresse);
  // Asks the painted documents for their nodes at (X, Y); true when one had any.
  bool NoeudsHtmlEn(std::int32_t X, std::int32_t Y, const TEvenementNoeudsHtml& AEvenement);
  void EtapeArbre(TListCoord& ACell, bool ADroite);
  bool ChercherDansCache(TListCoord& APosition, TRechercheTapee::TMatchParse& AMeilleur);
  void SurvolerDonneesOuTitre(Qt::KeyboardModifiers AModificateurs, TListCoord ACell, TRect ARect, std::int32_t X,
                              std::int32_t Y);
  // The deploy or cumul button of a group line under the pointer, drawn hot; false when
  // there is none at (X, ACell's row).
  bool SurvolerBoutonGroupe(TListCoord ACell, std::int32_t X);
  void NotifierGlisser(TDragControlKovalin& ADrag, TDragState AState);
  void NotifierDepot(TDragControlKovalin& ADrag, TDropTargetInfo AInfo);
  void MontrerImageGlisser(QPoint APointEcran);
  bool HorsDeLaConsole(QPoint APointEcran) const;
  void SortirDeLaConsole(QPoint APointEcran);
  void AppliquerProcedureEdition(TAbstractInfoColonne& AColonne, TListCoord ACell, TypeToucheDeValidation& AKind,
                                 bool& AContinue);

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
  std::function<bool(std::int32_t, std::int32_t)> FSurAutoriserDeplacementColonne;
  std::function<void()> FSurClic;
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
};

// What the panel hears from its grid and what the user does around the rows: every grid
// notification reaches the panel, which does its own follow-up (layout, buttons, fixed
// areas, search) and then fires its published event; the mouse over the fixed areas and
// their drawn controls; Ctrl+C and Ctrl+F; the feedback of files dragged over the rows.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <utility>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "platform/gui/Ecran.h"

namespace
{
// The grid's entering, leaving and double click, told to the panel.
class TEcouteurGrille : public QObject
{
public:
  TEcouteurGrille(std::function<void(QEvent::Type)> ASurEvenement) : FSurEvenement(std::move(ASurEvenement)) {}

  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    // Three event types reach the callback and the rest pass unreported; the base filter then
    // answers false, so the grid still handles the event itself.
    switch (AEvenement->type())
    {
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::MouseButtonDblClick: FSurEvenement(AEvenement->type()); break;
      default: break;
    }
    return QObject::eventFilter(AObjet, AEvenement);
  }

private:
  std::function<void(QEvent::Type)> FSurEvenement;
};

TKovalinListe::TEtatTouches EtatSouris(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons, bool ADouble)
{
  // A double click is passed in by the caller because the button set alone does not tell it from a
  // press.
  TKovalinListe::TEtatTouches e = 0;
  if (AMods & Qt::ShiftModifier) e |= TKovalinListe::cShift;
  if (AMods & Qt::AltModifier) e |= TKovalinListe::cAlt;
  if (AMods & Qt::ControlModifier) e |= TKovalinListe::cCtrl;
  if (ABoutons & Qt::LeftButton) e |= TKovalinListe::cGauche;
  if (ABoutons & Qt::RightButton) e |= TKovalinListe::cDroit;
  if (ABoutons & Qt::MiddleButton) e |= TKovalinListe::cMilieu;
  if (ADouble) e |= TKovalinListe::cDouble;
  return e;
}

// Right and bottom are excluded: a rectangle from 10 to 20 holds 10 and not 20, so two cells side
// by side never both match, and an empty rectangle matches nothing.
bool Contient(const TRect& R, std::int32_t X, std::int32_t Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// The drop feedback's colour for the action a drop would take.
TColor CouleurDepot(TKVCustomSkinPanel::TDragCursor ACurseur)
{
  switch (ACurseur)
  {
    case TKVCustomSkinPanel::dcLink: return RGB(0x1E, 0x78, 0xD2);
    case TKVCustomSkinPanel::dcMove: return RGB(0xE0, 0x8A, 0x00);
    default: return RGB(0x00, 0x80, 0x00);
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// The grid's notifications.

void TKVCustomSkinListe::BrancherRelaisGrille()
{
  // The handlers capture the panel and look up its published events when they run, so a screen can
  // set or clear an event at any time after this call. An event left empty falls back on the
  // behaviour coded here.
  TKovalinListe& g = *FGrille;
  g.SetOnColumnMoved([this](std::int32_t ADe, std::int32_t AVers) {
    // The layout comes first, so a screen's handler finds the panel already arranged for the new
    // column order.
    Disposer();
    if (FOnColumnMoved) FOnColumnMoved(this, ADe, AVers);
  });
  g.SetOnColWidthsChanged([this] {
    if (AscenseurH()) AscenseurH()->MettreAJourBornes();
    if (FOnColWidthsChanged) FOnColWidthsChanged(this);
    // Here the screen is told before the layout, unlike after a column move; the right columns are
    // reset just ahead of the layout, which asks for their width.
    FZonesFixes.ReinitialiserFixedRightCols();
    Disposer();
  });
  g.SetSurTailleColonneChangee([this](std::int32_t ANumero) {
    if (AscenseurH()) AscenseurH()->MettreAJourBornes();
    if (FSurTailleColonneChangee) FSurTailleColonneChangee(this, ANumero);
  });
  g.SetOnCalcColWidth([this](TObject* ASender, std::int32_t ACol, std::int32_t& ALargeur, bool& AAccepte) {
    if (FOnCalcColWidth) FOnCalcColWidth(ASender, ACol, ALargeur, AAccepte);
  });
  g.SetOnDrawCell([this](std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AEtat) {
    if (!FOnDrawCell) return;
    TRect r = ARect;
    FOnDrawCell(this, ACol, ARow, r, AEtat);
  });
  g.SetOnPreTopLeftChanged([this](TListCoord AAncien, TListCoord ANouveau) {
    if (FOnPreTopLeftChanged) FOnPreTopLeftChanged(this, AAncien, ANouveau);
  });
  g.SetOnTopLeftChanged([this] {
    // The fixed areas follow the rows and columns shown.
    if (FZonesFixes.NombreFixedBottomRows() > 0 || FZonesFixes.NombreFixedRightCols() > 0) Disposer();
    // The bars take the new position after the layout, if there was one, since it also updates
    // their bounds.
    if (AscenseurV()) AscenseurV()->SynchroniserPosition();
    if (AscenseurH()) AscenseurH()->SynchroniserPosition();
    if (FOnTopLeftChanged) FOnTopLeftChanged(this);
  });
  g.SetSurTailleChangee([this](std::int32_t AAncienColCount, std::int32_t AAncienRowCount) {
    // Fires for a change in either count; the two parts below then react to columns and rows
    // separately.
    if (FOnSizeChanged) FOnSizeChanged(this);
    // A column added or removed changes the widths as a resize of one would.
    if (AAncienColCount != FGrille->ColCount())
    {
      if (AscenseurH()) AscenseurH()->MettreAJourBornes();
      FZonesFixes.ReinitialiserFixedRightCols();
      Disposer();
    }
    if (AAncienRowCount == FGrille->RowCount()) return;
    MettreAJourBoutons();
    MettreAJourLibelles();
    if (AscenseurV())
    {
      AscenseurV()->MettreAJourBornes();
      AscenseurV()->SynchroniserPosition();
    }
    // Widths measured with the former rows are dropped, so that they are measured again when next
    // needed.
    FDisposition.ViderLargeursNaturelles();
    if (FOnRowCountChanged) FOnRowCountChanged(this);
  });
  g.SetOnRowHeightsChanged([this] {
    // The bottom rows are reset before the layout, which asks for their height, and the bar's
    // bounds follow once the sizes are set.
    FZonesFixes.ReinitialiserFixedBottomRows();
    Disposer();
    if (AscenseurV()) AscenseurV()->MettreAJourBornes();
    if (FOnRowHeightsChanged) FOnRowHeightsChanged(this);
  });
  g.SetOnRowMoved([this](std::int32_t ADe, std::int32_t AVers) {
    if (FOnRowMoved) FOnRowMoved(this, ADe, AVers);
  });
  g.SetOnSelectCell([this](std::int32_t ACol, std::int32_t ARow) {
    bool peut = true;
    if (FOnSelectCell) FOnSelectCell(this, ACol, ARow, peut);
    return peut;
  });
  // The walk over the lines of a text export.
  g.SetSurSauverPointeurs([this] {
    if (FSurSauverPointeurs) FSurSauverPointeurs(this);
  });
  g.SetSurAccederAuPremier([this](TListCoord ACell) {
    if (FSurAccederAuPremier) FSurAccederAuPremier(this, ACell);
  });
  g.SetSurAvancer([this](TListCoord ACell) {
    if (FSurAvancer) FSurAvancer(this, ACell);
  });
  g.SetSurRestaurerPointeurs([this] {
    if (FSurRestaurerPointeurs) FSurRestaurerPointeurs(this);
  });
  // Row drag.
  g.SetOnDragCreate([this](TListCoord AOrigine, TDragControlKovalin& ADrag) { return DoDragCreate(AOrigine, ADrag); });
  g.SetOnDragInfos([this](TDragControlKovalin& ADrag, TDragState AEtat, TListCoord AOrigine, TListCoord ACible) {
    DoDragInfos(ADrag, AEtat, AOrigine, ACible);
  });
  g.SetOnDropInfos([this](TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigine, TListCoord ACible) {
    DoDropInfos(ADrag, AInfo, AOrigine, ACible);
  });
  g.SetOnDragTitle([this](std::int32_t ACol, std::int32_t ARow) { return TexteGlisser(ACol, ARow); });
  // Selection, edition, requests.
  g.SetSurSelection([this] { SelectionChangee(); });
  g.SetSurModification([this] {
    if (FSurModification) FSurModification(this);
  });
  // Creation needs a handler that answers true; with none the answer is no, unlike the requests
  // further down, which a missing handler grants.
  g.SetSurCreation([this] { return FSurCreation && FSurCreation(this); });
  g.SetSurContinuerEdition([this](TListCoord ACell, TypeToucheDeValidation ATouche, TListCoord& ADecalage) {
    // A screen's handler replaces the grid's own choice of the next cell completely;
    // DecalageSuivant runs only when there is none. It is handed the grid, not the panel, as
    // sender.
    if (FSurContinuerEdition)
      FSurContinuerEdition(FGrille, ACell, ATouche, ADecalage);
    else
      FGrille->DecalageSuivant(ACell, ATouche, ADecalage);
    FRecherche.ActiverRelanceRecherche();
  });
  g.SetSurTerminerEdition([this] {
    if (FSurTerminerEdition) FSurTerminerEdition(FGrille);
    MettreAJourBoutons();
  });
  g.SetSurTerminerCreation([this] {
    // The answer is kept while the buttons are refreshed, so they show the state the handler left.
    // No handler counts as success.
    const bool r = !FSurTerminerCreation || FSurTerminerCreation(FGrille);
    MettreAJourBoutons();
    return r;
  });
  g.SetSurRequeteSelectionBloc([this] {
    if (FSurRequeteSelectionBloc) FSurRequeteSelectionBloc(this);
  });
  g.SetSurRequeteSelection([this](TListCoord ACell) { return !FSurRequeteSelection || FSurRequeteSelection(this, ACell); });
  g.SetSurRequeteDeplacement(
      [this](TListCoord ACell) { return !FSurRequeteDeplacement || FSurRequeteDeplacement(this, ACell); });
  g.SetSurRequeteModification(
      [this](TListCoord ACell) { return !FSurRequeteModification || FSurRequeteModification(this, ACell); });
  g.SetSurRequeteSuppression([this](TListCoord ACell) {
    const bool r = !FSurRequeteSuppression || FSurRequeteSuppression(this, ACell);
    // The search relaunch is armed whether the deletion is granted or refused.
    FRecherche.ActiverRelanceRecherche();
    return r;
  });
  // No creation while rows are hidden by a search: the new line would not show.
  g.SetSurRequeteCreation([this](TListCoord ACell) {
    if (FRecherche.RechercheVisible()) return false;
    return !FSurRequeteCreation || FSurRequeteCreation(this, ACell);
  });
  g.SetSurDeploiement([this](bool ADeployer) { DoDeploiement(ADeployer); });
  g.SetSurSuppression([this] {
    if (FSurSuppression) FSurSuppression(this);
    MettreAJourBoutons();
  });
  g.SetSurAutoriserDeplacementColonne(
      [this](std::int32_t ACol, std::int32_t ADestination) { return AutoriserDeplacementColonne(ACol, ADestination); });
  g.SetSurAutoriserChangerTailleColonne([this](std::int32_t ACol, bool& AAccepte) {
    if (FSurAutoriserChangerTailleColonne) FSurAutoriserChangerTailleColonne(this, ACol, AAccepte);
  });
  g.SetOnHtmlBeforeBrowse([this](std::int32_t ACol, std::int32_t ARow, THtmlContent* AHRef, bool& AExecuter) {
    if (FOnHtmlBeforeBrowse) FOnHtmlBeforeBrowse(FGrille, ACol, ARow, AHRef, AExecuter);
  });
  g.SetOnIndexationLigne(
      [this](TKovalinListe& AGrille, std::int32_t ACol, std::int32_t ALigne, TypeIndexation& AGenre, std::string& ATexte) {
        // Without a handler the text is emptied and AGenre keeps the value it came with.
        if (FOnIndexationLigne)
          FOnIndexationLigne(&AGrille, ACol, ALigne, AGenre, ATexte);
        else
          ATexte.clear();
      });
  // Keys: the screen first; Escape closes the search (the grid asks for it).
  g.SetOnKeyDown([this](std::int32_t& AKey, Qt::KeyboardModifiers AShift) {
    // A screen that sets the key to 0 keeps the shortcuts from running; a shortcut that was used
    // sets it to 0 in turn, so the grid gets 0 back.
    if (FOnKeyDown) FOnKeyDown(this, AKey, AShift);
    if (AKey != 0 && RaccourciClavier(AKey, AShift)) AKey = 0;
  });
  g.SetSurFermerRecherche([this] { FRecherche.FermerRecherche(true); });
  g.SetSurAutoriserTri([this](std::int32_t X, std::int32_t Y, const std::string& ANom, bool& AAccepte) {
    if (FSurAutoriserTri) FSurAutoriserTri(this, X, Y, ANom, AAccepte);
  });
  // The grid asks through the same method as DoBeforeMouseDown, so a press and the selection agree
  // on the kind.
  g.SetOnSelectKind([this](std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AGenre) {
    DoSelectKind(ACol, ARow, AGenre);
  });
  g.SetOnSelectCustomRect([this](std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind AGenre,
                                 TypeSelectRectDrawing AEtape, TRect& ARect) {
    if (FOnSelectCustomRect) FOnSelectCustomRect(this, ACol, ARow, AGenre, AEtape, ARect);
  });
  g.SetOnEditCustomRect([this](std::int32_t ACol, std::int32_t ARow, TRect& ARect) {
    if (FOnEditCustomRect) FOnEditCustomRect(this, ACol, ARow, ARect);
  });
  // Mouse (the press before the grid's handling comes through DoBeforeMouseDown).
  g.SetOnMouseDown([this](Qt::MouseButton ABouton, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y) {
    if (FOnMouseDown) FOnMouseDown(this, ABouton, AShift, X, Y);
  });
  g.SetOnMouseUp([this](Qt::MouseButton ABouton, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y) {
    if (FOnMouseUp) FOnMouseUp(this, ABouton, AShift, X, Y);
  });
  g.SetOnMouseMove([this](TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y) {
    if (FOnMouseMove) FOnMouseMove(this, AShift, X, Y);
  });
  g.SetSurClic([this] {
    if (FOnClick) FOnClick(this);
  });
  FEcouteurGrille = std::make_unique<TEcouteurGrille>([this](QEvent::Type AType) {
    // Events that come while the panel is being destroyed are dropped, so no screen's handler is
    // called with a panel half taken down.
    if (FDestruction) return;
    if (AType == QEvent::Enter && FOnMouseEnter) FOnMouseEnter(this);
    if (AType == QEvent::Leave && FOnMouseLeave) FOnMouseLeave(this);
    if (AType == QEvent::MouseButtonDblClick && FOnDblClick) FOnDblClick(this);
  });
  // The panel owns the listener; the grid keeps a plain pointer that Qt drops when the listener is
  // destroyed.
  g.installEventFilter(FEcouteurGrille.get());
  // The fixed areas follow the pointer without a button held.
  setMouseTracking(true);
}

void TKVCustomSkinListe::SetOnBoutonCumulClick(TProcBoutonClick AEvenement)
{
  // The event is stored first and the stored one tested, because the argument's content cannot be
  // relied on once it is moved from.
  FOnBoutonCumulClick = std::move(AEvenement);
  if (!FOnBoutonCumulClick)
  {
    // Clearing the panel's event also clears the grid's, which then has no handler to call.
    FGrille->SetOnBoutonCumulClick(nullptr);
    return;
  }
  FGrille->SetOnBoutonCumulClick([this](std::uint32_t ANumero, TypeBoutonCumul ABouton, const TRect& ARect) {
    if (FOnBoutonCumulClick) FOnBoutonCumulClick(this, ANumero, ABouton, ARect);
  });
}

// The grid hands a release on HTML nodes to the cell's address only when no one listens:
// its handlers are installed only with the panel's.
void TKVCustomSkinListe::SetOnHtmlNodeMouseMove(TListeHitTestEvent AEvenement)
{
  FOnHtmlNodeMouseMove = std::move(AEvenement);
  if (!FOnHtmlNodeMouseMove)
  {
    FGrille->SetOnHtmlNodeMouseMove(nullptr);
    return;
  }
  FGrille->SetOnHtmlNodeMouseMove([this](std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AInfo,
                                         const std::vector<THtmlBlock*>& ABlocs,
                                         const std::vector<THtmlInLine*>& AInlines) {
    if (FOnHtmlNodeMouseMove) FOnHtmlNodeMouseMove(FGrille, ACol, ARow, AInfo, ABlocs, AInlines);
  });
}

void TKVCustomSkinListe::SetOnHtmlNodeMouseUp(TListeHitTestEvent AEvenement)
{
  FOnHtmlNodeMouseUp = std::move(AEvenement);
  if (!FOnHtmlNodeMouseUp)
  {
    FGrille->SetOnHtmlNodeMouseUp(nullptr);
    return;
  }
  FGrille->SetOnHtmlNodeMouseUp([this](std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AInfo,
                                       const std::vector<THtmlBlock*>& ABlocs,
                                       const std::vector<THtmlInLine*>& AInlines) {
    if (FOnHtmlNodeMouseUp) FOnHtmlNodeMouseUp(FGrille, ACol, ARow, AInfo, ABlocs, AInlines);
  });
}

void TKVCustomSkinListe::SetOnBoutonCumulHint(TFuncBoutonHint AEvenement)
{
  // This one goes straight to the grid; the panel keeps no copy, and the handler gets whatever
  // sender the grid gives.
  FGrille->SetOnBoutonCumulHint(std::move(AEvenement));
}

void TKVCustomSkinListe::SetSurParseur(TParseurEvent AEvenement)
{
  FSurParseur = std::move(AEvenement);
  if (!FSurParseur)
  {
    FGrille->SetSurParseur(nullptr);
    return;
  }
  // -1 is the answer if the event is empty when the grid asks.
  FGrille->SetSurParseur([this](const std::string& ATexte) { return FSurParseur ? FSurParseur(this, ATexte) : -1; });
}

void TKVCustomSkinListe::SelectionChangee()
{
  // The screen hears first, so the captions, the painting and the buttons that follow take in what
  // its handler changed.
  if (FSurSelection) FSurSelection(this);
  // The captions, then SurAfficherInfos.
  MettreAJourLibelles();
  Invalidate();
  MettreAJourBoutons();
}

void TKVCustomSkinListe::DoSelectKind(std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AKind)
{
  // The option gives the default and the handler may override it for one cell, which is how a list
  // can mix row and cell selection.
  AKind = Options().Contient(goCellSelect) ? ctkCell : ctkRow;
  if (FOnSelectKind) FOnSelectKind(this, ACol, ARow, AKind);
}

void TKVCustomSkinListe::DoBeforeMouseDown(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X,
                                           std::int32_t Y)
{
  const TListCoord c = FGrille->MouseCoord(X, Y);
  if (c.X >= 0 && c.Y >= 0)
  {
    TypeCellSelectKind genre = ctkRow;
    // The option must suit the pressed cell before the grid handles the press. DoSelectKind
    // overwrites genre in all cases; with no handler it returns the kind the option already gives,
    // and nothing below changes.
    DoSelectKind(c.X, c.Y, genre);
    TListOptions options = Options();
    if (genre == ctkCell && !options.Contient(goCellSelect))
    {
      options.Inclure(goCellSelect);
      // The option stays until a later press on a cell of the other kind; it is written back only
      // when it differs.
      SetOptions(options);
    }
    else if (genre == ctkRow && options.Contient(goCellSelect))
    {
      options.Exclure(goCellSelect);
      SetOptions(options);
    }
  }
  if (FOnBeforeMouseDown) FOnBeforeMouseDown(this, AButton, AShift, X, Y);
}

bool TKVCustomSkinListe::DoDragCreate(TListCoord AOrigin, TDragControlKovalin& ADrag)
{
  return !FOnDragCreate || FOnDragCreate(this, AOrigin, ADrag);
}

void TKVCustomSkinListe::DoDragInfos(TDragControlKovalin& ADrag, TDragState AState, TListCoord AOrigin,
                                     TListCoord ADestination)
{
  if (FOnDragInfos) FOnDragInfos(this, ADrag, AState, AOrigin, ADestination);
}

void TKVCustomSkinListe::DoDropInfos(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigin,
                                     TListCoord ADestination)
{
  if (FOnDropInfos) FOnDropInfos(this, ADrag, AInfo, AOrigin, ADestination);
  MettreAJourBoutons();
}

bool TKVCustomSkinListe::AutoriserDeplacementColonne(std::int32_t ACol, std::int32_t APosColDest)
{
  // Each later test can only withdraw the permission: the handler is not asked when the option is
  // off, or when column 0 is the source or the target in a grid with a level column.
  bool permis = Options().Contient(goColMoving);
  // The level column stays first.
  if (permis && FGrille->AvecColonneNiveau()) permis = ACol > 0 && APosColDest > 0;
  if (permis && FSurAutoriserDeplacementColonne) permis = FSurAutoriserDeplacementColonne(this, ACol, APosColDest);
  return permis;
}

bool TKVCustomSkinListe::RaccourciClavier(std::int32_t AKey, Qt::KeyboardModifiers AShift)
{
  // Other modifiers do not matter: Ctrl+Shift+C counts as Ctrl+C.
  if (!(AShift & Qt::ControlModifier)) return false;
  auto utilisable = [this](TypeBoutonInterne ABouton) {
    // A shortcut is worth what its button is: without the bar, or with the button absent, hidden
    // or disabled, it does nothing. BoutonExiste is asked before GetBouton, whose result is used
    // without a null test.
    TKVAscenseurVListe* barre = AscenseurV();
    if (!barre || !barre->BoutonExiste(ABouton)) return false;
    TKVFlatBoutonImage* b = barre->GetBouton(ABouton);
    return !b->isHidden() && b->isEnabled();
  };
  if (AKey == 'C')
  {
    if (!utilisable(bExport)) return false;
    AscenseurV()->GetBouton(bExport)->Click();
    return true;
  }
  if (AKey == 'F')
  {
    // With the search already open the key is not taken, and false leaves it unchanged for the
    // grid.
    if (!utilisable(bRecherche) || FRecherche.RechercheVisible()) return false;
    FRecherche.OuvrirRecherche();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The panel's own surface: the fixed areas.

TDrawControl* TKVCustomSkinListe::ControleDessineEn(std::int32_t X, std::int32_t Y, bool AVisibleSeulement)
{
  // The first control hit in the grid's order wins. Surface 3 is the right area and 2 the bottom
  // one; a control on any other surface is passed over.
  for (const TDrawControlPossede& c : FGrille->DrawControls())
  {
    TDrawControl* d = c.get();
    if (!d || (AVisibleSeulement && !d->GetVisible())) continue;
    const std::int32_t surface = FGrille->SurfaceDrawControl(d);
    const TRect r = d->GetBoundsRect();
    // Bounds count from the area's own corner, one frame pixel past the grid: with a grid 400
    // wide, X = 410 is 9 in the right area.
    if (surface == 3 && Contient(r, X - FGrille->width() - 1, Y)) return d;
    if (surface == 2 && Contient(r, X, Y - FGrille->height() - 1)) return d;
  }
  return nullptr;
}

void TKVCustomSkinListe::AppliquerCurseurZonesFixes(TCursor ACurseur)
{
  FCurseurZonesFixes = ACurseur;
  Ecran::AppliquerCurseur(this, ACurseur);
}

void TKVCustomSkinListe::OublierControleFixeSurvole()
{
  // With nothing hovered there is no repaint, which matters because mouse moves away from the
  // controls come through here too.
  if (!FControleFixeSurvole) return;
  // The areas painted again show the control without its hover.
  FControleFixeSurvole = nullptr;
  FZonesFixes.MarquerZonesFixesSales();
  update();
}

void TKVCustomSkinListe::SourisEnfoncee(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X,
                                        std::int32_t Y)
{
  const bool double_ = (AShift & TKovalinListe::cDouble) != 0;
  // A sort cursor's arrow over a right column.
  if (FTri.PresserFleche(TPoint{X, Y}, AButton == Qt::LeftButton && !double_)) return;
  // On a double click the focus waits until the column's action has run, further down.
  if (!double_) DonnerFocusSiPossible(FGrille);
  const QPoint origine = mapToGlobal(QPoint(0, 0));
  // Controls in the fixed areas are placed in the panel, not in the grid, so they get the panel's
  // screen origin, read again at each press since the window may have moved.
  for (const TDrawControlPossede& c : FGrille->DrawControls())
    if (c && FGrille->SurfaceDrawControl(c.get()) >= 2) c->SetClientOrigin(TPoint{origine.x(), origine.y()});
  if (AButton == Qt::LeftButton)
    if (TDrawControl* d = ControleDessineEn(X, Y, false))
    {
      d->MouseDown(X, Y);
      // A control takes the press for itself: neither the column's double click nor the screen's
      // event runs.
      return;
    }
  if (double_)
  {
    TListCoord cellule;
    if (TAbstractInfoColonne* colonne = FZonesFixes.FixedBottomRowEn(TPoint{X, Y}, cellule))
      colonne->DoubleClickFixedBottomRow(cellule.X, cellule.Y);
    else if (TAbstractInfoColonne* droite = FZonesFixes.FixedRightColEn(TPoint{X, Y}, cellule))
      droite->DoubleClickFixedRightCol(cellule.X, cellule.Y);
    DonnerFocusSiPossible(FGrille);
  }
  if (FOnMouseDown) FOnMouseDown(this, AButton, AShift, X, Y);
}

void TKVCustomSkinListe::mousePressEvent(QMouseEvent* AEvenement)
{
  TKVCustomSkinPanel::mousePressEvent(AEvenement);
  const QPoint p = AEvenement->position().toPoint();
  SourisEnfoncee(AEvenement->button(), EtatSouris(AEvenement->modifiers(), AEvenement->buttons(), false), p.x(), p.y());
}

void TKVCustomSkinListe::mouseDoubleClickEvent(QMouseEvent* AEvenement)
{
  TKVCustomSkinPanel::mouseDoubleClickEvent(AEvenement);
  const QPoint p = AEvenement->position().toPoint();
  // Qt sends this event in place of the second press, so the press handling is run from here with
  // the double-click mark.
  SourisEnfoncee(AEvenement->button(), EtatSouris(AEvenement->modifiers(), AEvenement->buttons(), true), p.x(), p.y());
}

void TKVCustomSkinListe::mouseMoveEvent(QMouseEvent* AEvenement)
{
  TKVCustomSkinPanel::mouseMoveEvent(AEvenement);
  const QPoint p = AEvenement->position().toPoint();
  const std::int32_t X = p.x(), Y = p.y();
  const TKovalinListe::TEtatTouches etat = EtatSouris(AEvenement->modifiers(), AEvenement->buttons(), false);
  // Over a control the move ends in this block: no cell cursor and no event to the screen.
  if (TDrawControl* d = ControleDessineEn(X, Y, true))
  {
    // The control's point is relative to its fixed area.
    const bool droite = FGrille->SurfaceDrawControl(d) == 3;
    const std::int32_t x = droite ? X - FGrille->width() - 1 : X;
    const std::int32_t y = droite ? Y : Y - FGrille->height() - 1;
    if (d != FControleFixeSurvole)
    {
      // The old control loses its hover before the new one takes it, so two never show it
      // together.
      OublierControleFixeSurvole();
      FControleFixeSurvole = d;
    }
    d->MouseMove(x, y);
    AppliquerCurseurZonesFixes(d->GetCursorAt(x, y));
    return;
  }
  OublierControleFixeSurvole();
  TListCoord cellule;
  // Bottom rows first. The descriptor's cursor is asked when the pointer enters a cell
  // and kept while it stays there.
  TAbstractInfoColonne* bas = FZonesFixes.FixedBottomRowEn(TPoint{X, Y}, cellule);
  // Not searched when a bottom row answered: both searches write to cellule.
  TAbstractInfoColonne* droite = bas ? nullptr : FZonesFixes.FixedRightColEn(TPoint{X, Y}, cellule);
  if (!bas && !droite)
  {
    // No cell has these coordinates, so the next cell entered counts as new and its cursor is
    // asked again.
    FCelluleFixeSurvolee = TListCoord{-1, -1};
    AppliquerCurseurZonesFixes(FNormalCursor);
  }
  else if (cellule != FCelluleFixeSurvolee)
  {
    FCelluleFixeSurvolee = cellule;
    AppliquerCurseurZonesFixes(bas ? bas->GetFixedBottomCursor(X, Y, cellule.X, cellule.Y)
                                   : droite->GetFixedRightCursor(X, Y, cellule.X, cellule.Y));
  }
  if (FOnMouseMove) FOnMouseMove(this, etat, X, Y);
}

void TKVCustomSkinListe::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  TKVCustomSkinPanel::mouseReleaseEvent(AEvenement);
  const QPoint p = AEvenement->position().toPoint();
  const std::int32_t X = p.x(), Y = p.y();
  if (AEvenement->button() == Qt::LeftButton)
  {
    if (TDrawControl* d = ControleDessineEn(X, Y, false); d && d->GetEnabled()) d->Click();
    // Runs after the click, and also when the left button comes up away from the controls, so that
    // none stays pressed.
    FGrille->RelacherDrawControls();
  }
  // A title of a right column sorts like the grid's titles (not after the press that
  // opened the sort menu from an arrow).
  const bool apresMenu = FTri.RelachementApresMenu();
  for (std::int32_t i = 0; i < FZonesFixes.NombreFixedRightCols() && !apresMenu; ++i)
  {
    TypeFixedRightCol& colonne = FZonesFixes.FixedRightCol(i);
    const std::int32_t n = std::min<std::int32_t>(FixedRows(), static_cast<std::int32_t>(colonne.Cells.size()));
    for (std::int32_t r = 0; r < n; ++r)
      if (colonne.InfoColonne() && Contient(colonne.Cells[static_cast<std::size_t>(r)].TitleRect, X, Y))
      {
        FGrille->CliquerTitre(colonne.InfoColonne()->Nom, X, Y);
        // Pushing both counters to their ends stops the search, so one release sorts once at most.
        r = n;
        i = FZonesFixes.NombreFixedRightCols();
      }
  }
  // buttons() no longer holds the button just released; the separate argument says which one it
  // was.
  if (FOnMouseUp)
    FOnMouseUp(this, AEvenement->button(), EtatSouris(AEvenement->modifiers(), AEvenement->buttons(), false), X, Y);
}

void TKVCustomSkinListe::wheelEvent(QWheelEvent* AEvenement)
{
  // The wheel over the fixed areas scrolls the rows.
  QWheelEvent copie(AEvenement->position(), AEvenement->globalPosition(), AEvenement->pixelDelta(),
                    AEvenement->angleDelta(), AEvenement->buttons(), AEvenement->modifiers(), AEvenement->phase(),
                    AEvenement->inverted());
  QApplication::sendEvent(FGrille, &copie);
  // Accepted whatever the grid did, so the wheel does not go on to scroll a parent.
  AEvenement->accept();
}

// ---------------------------------------------------------------------------
// Files dragged over the rows.

TRect TKVCustomSkinListe::RectangleDepot(TPoint APos)
{
  // Takes a point in the panel and returns a rectangle in the grid; an empty one means no feedback
  // there.
  const QPoint p = FGrille->mapFrom(this, QPoint(APos.X, APos.Y));
  if (!FGrille->rect().contains(p)) return TRect{};
  const TListCoord c = FGrille->MouseCoord(p.x(), p.y());
  if (c.X < 0 || c.Y < 0) return TRect{};
  TRect r = FGrille->CellRect(c.X, c.Y, true);
  // With two fixed rows the creation line is row 1, and row 0 above it gets no feedback.
  const std::int32_t creation = FixedRows() - 1;
  if (ORBOptions().Contient(AvecCreation) && c.Y == creation)
  {
    // The whole creation line.
    TKovalinListe::TInfosDessin info;
    FGrille->CalculerInfosDessin(info);
    r.Left = 0;
    // The line ends with the last column, or at the grid's edge when the columns run past it.
    r.Right = std::min(info.Horz.LimiteGrille, FGrille->width());
  }
  else if (c.Y < creation)
    return TRect{};
  if (r.IsEmpty()) return TRect{};
  // The handler is called only when there is a rectangle to show; APos is still in the panel's
  // coordinates while r is in the grid's.
  if (FOnFileListeCustomDrag) FOnFileListeCustomDrag(this, APos, c.X, c.Y, r);
  return r;
}

void TKVCustomSkinListe::EffacerRetourDepot() { FGrille->RafraichirAffichage(); }

bool TKVCustomSkinListe::DoFileDragEnter(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor)
{
  // Forgetting the last rectangle makes the first move of a new drag draw its feedback, even over
  // the same row as the drag before.
  FDernierRectDepot = TRect{};
  return TKVCustomSkinPanel::DoFileDragEnter(AShiftState, AMousePos, ACursor);
}

bool TKVCustomSkinListe::DoFileDrop(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor)
{
  // Erased before the drop is handled, so the feedback does not stay over the rows for as long as
  // the handling takes.
  EffacerRetourDepot();
  FDernierRectDepot = TRect{};
  return TKVCustomSkinPanel::DoFileDrop(AShiftState, AMousePos, ACursor);
}

bool TKVCustomSkinListe::DoFileDragOver(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor,
                                        bool& AOverlay)
{
  // The base class runs first because it can change ACursor, which picks the colour and is
  // compared below.
  const bool accepte = TKVCustomSkinPanel::DoFileDragOver(AShiftState, AMousePos, ACursor, AOverlay);
  // The grid shows where the files go; the panel draws no veil of its own.
  AOverlay = false;
  const TRect r = RectangleDepot(AMousePos);
  // Redrawn only when the rectangle or the action changed, not at each move within one row.
  if (r != FDernierRectDepot || ACursor != FCurseurDepot)
  {
    EffacerRetourDepot();
    if (!r.IsEmpty())
    {
      // The feedback goes over the current picture: a cycle still due would wipe it.
      if (!FGrille->ImageValide()) FGrille->Paint();
      const TColor couleur = CouleurDepot(ACursor);
      // The rectangle and colour are captured by copy, so the overlay can still be painted after
      // this method has returned.
      FGrille->MontrerSurcouche([r, couleur](TCanvas& ACanvas) {
        TCanvasHelper::FillRectAlpha(ACanvas, 60, r, clNone, couleur);
        ACanvas.Brush().Style = bsClear;
        ACanvas.Pen().Color = couleur;
        ACanvas.Pen().Width = 2;
        // The top left corner moves in by a pixel to keep the two-pixel pen inside the rectangle.
        ACanvas.Rectangle(TRect{r.Left + 1, r.Top + 1, r.Right, r.Bottom});
      });
    }
  }
  FDernierRectDepot = r;
  FCurseurDepot = ACursor;
  return accepte;
}

bool TKVCustomSkinListe::DoFileDragLeave()
{
  EffacerRetourDepot();
  FDernierRectDepot = TRect{};
  return TKVCustomSkinPanel::DoFileDragLeave();
}

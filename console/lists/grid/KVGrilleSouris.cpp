// The controller's mouse: the order in which a press is offered (drawn controls, the
// search panel, borders, grouped rows, the edit start, the selection), the sizing and
// moving of columns and rows, addresses in cells, the sort click and the context menu.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVControleurListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/JournalException.h"

// Turns mouse events into grid gestures. A press runs through MouseDown, which either hands it to
// a drawn control, a menu or an edit, changes the selection, or records a gesture in FGeste: 1
// sizes a row, 2 sizes a column, 3 moves a row, 4 moves a column. MouseMove keeps FGestePos up to
// date, and MouseUp applies the result before FinRelachement clears the state. FPointAppui, the
// press point, is shared by the three stages to tell a click from a drag, so it must be read
// before the release forgets it.
TControleurListe::TEtatTouches TControleurListe::EtatDepuisQt(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons)
{
  TEtatTouches e = 0;
  if (AMods & Qt::ShiftModifier) e |= cShift;
  if (AMods & Qt::ControlModifier) e |= cCtrl;
  if (AMods & Qt::AltModifier) e |= cAlt;
  // On a release, Qt's buttons() no longer holds the button just let go, which is why MouseUp
  // tests ABouton and not cGauche.
  if (ABoutons & Qt::LeftButton) e |= cGauche;
  if (ABoutons & Qt::RightButton) e |= cDroit;
  if (ABoutons & Qt::MiddleButton) e |= cMilieu;
  return e;
}

// Tells a click from a drag. With no press remembered (both coordinates negative) the answer is
// false, so such a release cannot count as a click. The halving is an integer one: a platform
// distance of 5 accepts an offset of 2 pixels and refuses 3.
bool TControleurListe::DansZoneDoubleClic(std::int32_t X, std::int32_t Y) const
{
  if (FPointAppui.X < 0 && FPointAppui.Y < 0) return false;
  // The double-click rectangle of the platform: its distance either side of the press.
  const std::int32_t d = std::max(1, QApplication::styleHints()->mouseDoubleClickDistance());
  return std::abs(X - FPointAppui.X) <= d / 2 && std::abs(Y - FPointAppui.Y) <= d / 2;
}

// Records the press point and takes the focus; false tells MouseDown to drop the press. While a
// cell is being edited the focus is requested but the press point keeps its old value.
bool TControleurListe::PreparerClic(std::int32_t X, std::int32_t Y)
{
  FLigneTailleMontree = FLigneDeplacementMontree = false;
  if (G.EnSaisie())
  {
    DonnerFocusSiPossible(&G);
    return false;
  }
  FPointAppui = TPoint{X, Y};
  if (!DonnerFocusSiPossible(&G) && !G.hasFocus())
  {
    // Without the focus the press is abandoned, so a mouse grab held by the grid is given up too;
    // otherwise later mouse events would keep coming here.
    if (QWidget::mouseGrabber() == &G) G.releaseMouse();
    return false;
  }
  return true;
}

// Runs in a left release after the click has been sent: a control still pressed, for instance
// because the pointer was let go elsewhere, receives MouseLeave.
void TControleurListe::RelacherDrawControls()
{
  for (const TDrawControlPossede& c : G.DrawControls())
    if (c && c->Pressed()) c->MouseLeave();
}

// Says whether this press is the one that starts an edit in the column. A cell without a column
// answers to a double click; aeClick wants the left button held and refuses the double press, so
// the second press of a double click does not start the edit again.
bool TControleurListe::ActionEditionCorrespond(TListCoord ACell, TEtatTouches AShift)
{
  TAbstractInfoColonne* colonne = G.ColonneAffichee(ACell.X);
  if (!colonne) return (AShift & cDouble) != 0;
  const TypeActionEdition a = colonne->GetActionEdition(G.LigneEnNumero(ACell.Y), ACell.Y - G.FixedRows() + 1);
  if (a == aeDblClick) return (AShift & cDouble) != 0;
  return a == aeClick && (AShift & cGauche) && !(AShift & cDouble);
}

// Offers the press to one taker after another, and the first to accept it ends the method. Several
// exits skip the local fin, so FOnMouseDown is not called for sizing, an empty search panel or a
// press below the rows.
void TControleurListe::MouseDown(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  // Drawn controls first, unless a border is under the pointer.
  {
    // Starting from FGeste keeps a press that arrives during a gesture away from the drawn
    // controls.
    std::int32_t zone = FGeste, n = 0, pos = 0, decalage = 0;
    if (zone == 0) G.EtatRedimensionnement(X, Y, zone, n, pos, decalage);
    if (zone == 0)
    {
      const QPoint origine = G.mapToGlobal(QPoint(0, 0));
      for (const TDrawControlPossede& c : G.DrawControls())
        if (c && c->Owner() == &G) c->SetClientOrigin(TPoint{origine.x(), origine.y()});
      // The mask 0b11 admits controls of surfaces 0 and 1; FinRelachement uses the same mask, so
      // press and click look for the control in the same way.
      TDrawControl* d = GetControleDessineEn(X, Y, 0b11, false);
      if (d && d->GetEnabled())
      {
        // The left button alone presses the control, yet a press of another button on it stops
        // here as well. PreparerClic records the point, without which the release would not be
        // judged motionless and Click would not follow.
        if (ABouton == Qt::LeftButton) d->MouseDown(X, Y);
        PreparerClic(X, Y);
        return;
      }
    }
  }
  if (G.RechercheActive() && G.TexteRecherche().empty())
  {
    // With the search open and its text empty, the press just closes the search: no focus change,
    // no selection.
    if (FSurFermerRecherche) FSurFermerRecherche();
    return;
  }
  // A sort cursor's arrow opens the panel's sort menu; the press goes no further.
  if (G.Conteneur() && ABouton == Qt::LeftButton && !(AShift & cDouble))
  {
    const QPoint p = G.mapTo(G.Conteneur(), QPoint(X, Y));
    if (G.Conteneur()->Tri().OuvrirMenuTriDepuisFleche(TPoint{p.x(), p.y()}))
    {
      G.OublierPointAppui();
      // The release belonging to this press still arrives; the flag keeps it from calling
      // FOnMouseUp, and FinRelachement clears it again.
      FIgnorerProchainRelachement = true;
      return;
    }
  }
  // In a panel, the panel switches the kind of selection (clearing the other kind).
  if (G.Conteneur())
    G.Conteneur()->DoBeforeMouseDown(ABouton, AShift, X, Y);
  else
  {
    const TListCoord c = G.MouseCoord(X, Y);
    if (FOnSelectKind && c.X >= 0 && c.Y >= 0)
    {
      // The handler starts from the current kind and may change it. A cell or row answer switches
      // goCellSelect before the selection code below reads it; another kind leaves the option as
      // it is.
      TypeCellSelectKind genre = G.Options().Contient(goCellSelect) ? ctkCell : ctkRow;
      FOnSelectKind(c.X, c.Y, genre);
      if (genre == ctkCell) G.Options().Inclure(goCellSelect);
      if (genre == ctkRow) G.Options().Exclure(goCellSelect);
    }
    if (FOnBeforeMouseDown) FOnBeforeMouseDown(ABouton, AShift, X, Y);
  }
  if (!PreparerClic(X, Y)) return;
  FActionPointeur = 0;

  // Common ending of the presses that reach the handler. Exceptions from FOnMouseDown are logged
  // here because Qt does not support exceptions passing through its event handling.
  auto fin = [&] {
    DonnerFocusSiPossible(&G);
    try
    {
      if (FOnMouseDown) FOnMouseDown(ABouton, AShift, X, Y);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TKovalinListe, OnMouseDown");
    }
    EffacerSurvol();
  };

  if (ABouton == Qt::LeftButton)
  {
    std::int32_t genre = 0, n = -1, pos = 0, decalage = 0;
    // Borders come before cells, since a border also lies over a cell that would otherwise be
    // selected by the same press.
    G.EtatRedimensionnement(X, Y, genre, n, pos, decalage);
    if (genre != 0)
    {
      FGeste = static_cast<std::uint8_t>(genre);
      FGesteIndex = n;
      FGestePos = pos;
      // The offset is added to the pointer in MouseMove, so the border does not jump on the first
      // move: an offset of 2 with the pointer at 120 gives position 122.
      FGesteDecalage = decalage;
      return;
    }
    TKovalinListe::TInfosDessin info;
    G.CalculerInfosDessin(info, G.width(), G.height());
    const TListCoord c = G.MouseCoord(X, Y, info);
    if (c.Y < 0 || Y >= info.Vert.LimiteGrille) return;
    // The creation line is the last fixed row: with 2 fixed rows it is row 1, just above the data.
    const bool ligneCreation = G.ORBOptions().Contient(AvecCreation) && c.Y == G.FixedRows() - 1;
    // In the level column the press ends here only if an edit really starts; otherwise it goes on
    // as an ordinary press.
    if (G.AvecColonneNiveau() && c.X == 0 && !ligneCreation && LancerEdition(c)) return;
    TypeInfoCumul g;
    TypeInfosCell d;
    if (c.Y >= G.FixedRows() && c.X >= 0 && G.GetInfoCumul(c.X, c.Y, g, d))
    {
      TypeBoutonCumul bouton = bcPlus;
      const bool surDeploiement = G.SurBoutonDeploiement(g, X);
      // The button takes the press, but its action waits for MouseUp, which looks for the button
      // again under the pointer.
      if (G.BoutonCumulEn(g, X, bouton) >= 0)
      {
        fin();
        return;
      }
      // The deploy button is left out because MouseUp toggles it at each release; toggling on the
      // double press too would undo the change at once.
      if ((AShift & cDouble) && g.EstDeployable() && !g.OptionsCumul.Contient(ocEditable) && !surDeploiement)
      {
        G.Deployer(g, !g.EstDeploye());
        fin();
        return;
      }
      if (ActionEditionCorrespond(c, AShift) && g.OptionsCumul.Contient(ocEditable) && !surDeploiement)
      {
        LancerEdition(c);
        fin();
        return;
      }
      // Ends the press before the selection code for group lines that cannot be selected, and for
      // the deploy button, which MouseUp handles.
      if (!g.OptionsCumul.Contient(ocSelectionnable) || surDeploiement)
      {
        fin();
        return;
      }
    }
    // Shift, Ctrl and Alt are excluded so that a modified press reaches PresserDonnee and changes
    // the selection instead of opening an edit. The line is selected before the edit starts, and a
    // line already selected keeps the present selection whole.
    if (G.ORBOptions().Contient(AvecModification) && G.Editable() && ActionEditionCorrespond(c, AShift) &&
        !(AShift & (cShift | cCtrl | cAlt)) && c.Y >= G.FixedRows())
    {
      if (G.Options().Contient(goCellSelect))
        G.SelectionnerCellule(c);
      else if (!G.EstLigneSelectionnee(c.Y - G.FixedRows() + 1))
        G.SelectionnerLigneSeule(c);
      LancerEdition(c);
      fin();
      return;
    }
    // Fixed columns lead to the moving gestures unless AvecSelectionFixedCol lets them select like
    // data; the fixed rows lead there in both cases.
    if ((c.X < G.FixedCols() && !G.ORBOptions().Contient(AvecSelectionFixedCol)) || c.Y < G.FixedRows())
    {
      if (ligneCreation && G.Editable())
      {
        if (c.X >= G.PremiereColonneCreation()) LancerEditionCreation(c.X);
      }
      else
      {
        if (c.X < G.FixedCols() && c.Y >= G.FixedRows() && G.Options().Contient(goRowMoving))
        {
          FGeste = 3;
          // Source and target start equal, so a release without a move finds f == t in MouseUp and
          // moves nothing.
          FGesteIndex = FGestePos = c.Y;
          G.Invalider();
        }
        // The permission is first asked with the column as its own target, meaning whether it may
        // move at all; MouseMove asks again for the real target. The level column stays where it
        // is.
        if (c.Y < G.FixedRows() && c.X >= G.FixedCols() && G.Options().Contient(goColMoving) &&
            (!FSurAutoriserDeplacementColonne || FSurAutoriserDeplacementColonne(c.X, c.X)) &&
            !(G.AvecColonneNiveau() && c.X == 0))
        {
          FGeste = 4;
          FGesteIndex = FGestePos = c.X;
          G.Invalider();
        }
      }
    }
    else
      PresserDonnee(c, AShift);
  }
  else if (ABouton == Qt::RightButton && FClicDroitSelectionne)
  {
    // A right press inside the selection leaves it alone, so a menu can act on several lines.
    // Outside it, the cell or line is selected first, because OuvrirMenuContextuel opens nothing
    // over an unselected one.
    const TListCoord c = G.MouseCoord(X, Y);
    if (G.Options().Contient(goCellSelect))
    {
      if (std::find(G.Selection().Cellules().begin(), G.Selection().Cellules().end(), c) == G.Selection().Cellules().end()) G.SelectionnerCellule(c);
    }
    else if (c.Y >= G.FixedRows() && c.Y < G.RowCount() && !G.EstLigneSelectionnee(c.Y - G.FixedRows() + 1))
      G.SelectionnerLigneSeule(c);
  }
  fin();
}

// Applies a plain, Shift or Ctrl press to the selection, after moving the current cell. A plain
// press on an already selected line or cell changes nothing when AvecDragMulti is on: the group
// must survive until it is known whether a drag follows, and MouseUp reduces it if not.
void TControleurListe::PresserDonnee(TListCoord C, TEtatTouches AShift)
{
  G.DeplacerCourante(C.X, C.Y, false);
  const bool multi = G.ORBOptions().Contient(AvecMultiSelec), dragMulti = G.ORBOptions().Contient(AvecDragMulti);
  const std::int32_t ligne = C.Y - G.FixedRows() + 1;
  if (!G.Options().Contient(goCellSelect))
  {
    if ((AShift & cShift) && multi)
      G.EtendreSelectionLignes(C);
    else if ((AShift & cCtrl) && (multi || G.EstLigneSelectionnee(ligne)))
      BasculerLigneCtrl(C);
    else if (!dragMulti || !G.EstLigneSelectionnee(ligne))
      G.SelectionnerLigneSeule(C);
  }
  else
  {
    if (multi)
    {
      if (AShift & cShift)
      {
        if (!G.Selection().Cellules().empty())
          G.SelectionnerBlocCellules(G.Selection().Cellules().front(), C);
        else
          G.SelectionnerCellule(C);
      }
      else if (AShift & cCtrl)
      {
        G.SelectionModifiable().BasculerCellule(C, [this](TListCoord ACell) { return G.CelluleSelectionnable(ACell, true); });
        // The cells were changed in place through SelectionModifiable, so the notification has to
        // be sent by hand.
        G.NotifierSelection();
      }
      else if (!dragMulti || !G.Selection().EstChoisie(C))
        G.SelectionnerCellule(C);
    }
    else if (AShift & cCtrl)
    {
      G.SelectionModifiable().ViderCellules();
      G.NotifierSelection();
    }
    else
      G.SelectionnerCellule(C);
  }
  // When both options are on, drag and drop wins and the value is 64, not 8.
  if (G.ORBOptions().Contient(AvecDragDrop))
    FActionPointeur = 64;
  else if (G.Editable() && G.ORBOptions().Contient(AvecSuppression))
    FActionPointeur = 8;
}

void TControleurListe::BasculerLigneCtrl(TListCoord C)
{
  FActionPointeur = 0;
  const auto ligne = static_cast<std::uint32_t>(C.Y - G.FixedRows() + 1);
  // The predicate ignores the line number it receives and judges the pressed cell, so the column
  // pressed counts in whether the line may be toggled.
  std::set<std::uint32_t> s = G.SelectionModifiable().Basculee(ligne, [&](std::uint32_t) { return G.CelluleSelectionnable(C, true); });
  // An unselectable line leaves the set as it was; the container is told all the same.
  G.DefinirSelection(std::move(s));
}

// Handles, in order, a running drag, a range selection, a sizing, a move, the start of a drag, and
// last the cursor. The order matters: the cursor code must not replace the cursor while a gesture
// is under way.
void TControleurListe::MouseMove(TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  // During a row drag the drag follows the cursor, nothing else.
  if (FEnGlisser)
  {
    GlisserVers(G.mapToGlobal(QPoint(X, Y)));
    return;
  }
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info, G.width(), G.height());
  const TListCoord c = G.MouseCoord(X, Y, info);
  const bool pointAppui = FPointAppui.X >= 0 || FPointAppui.Y >= 0;
  // Range selection waits until the pointer has left the double-click zone, so a slightly shaky
  // click does not select a block. The first selected cell is the anchor of the block.
  if ((AShift & cGauche) && G.Options().Contient(goRangeSelect) && !G.EnSaisie() && G.ORBOptions().Contient(AvecMultiSelec) &&
      !DansZoneDoubleClic(X, Y) && c.Y >= G.FixedRows() && FGeste == 0)
  {
    if (G.Options().Contient(goCellSelect))
    {
      if (!G.Selection().Cellules().empty()) G.SelectionnerBlocCellules(G.Selection().Cellules().front(), c);
    }
    else if (!G.ORBOptions().Contient(AvecSuppression) && !G.ORBOptions().Contient(AvecDragDrop) && !G.Selection().Lignes().empty())
      G.EtendreSelectionLignes(c);
  }
  const auto* styles = QApplication::styleHints();
  const std::int32_t seuil = std::max(1, styles->mouseDoubleClickDistance() / 2);
  if (FGeste == 1 || FGeste == 2)
  {
    const bool lignes = FGeste == 1;
    const std::int32_t ecart = lignes ? std::abs(Y - FPointAppui.Y) : std::abs(X - FPointAppui.X);
    // The threshold keeps a mere click on a border from resizing. Once the line has been shown it
    // follows the pointer even back inside the threshold, so the original size can be restored by
    // hand.
    if (FLigneTailleMontree || (pointAppui && ecart >= seuil))
    {
      FLigneTailleMontree = true;
      FGestePos = (lignes ? Y : X) + FGesteDecalage;
      if (lignes)
        G.MontrerTailleLigne(FGestePos);
      else
        G.MontrerTailleColonne(FGesteIndex, FGestePos);
    }
    return;
  }
  if (FGeste == 3 || FGeste == 4)
  {
    // The pointer is clamped to the grid, so dragging outside aims at the edge: in a grid 300
    // wide, X = 350 is read as 299.
    const TListCoord t = G.MouseCoord(std::clamp(X, 0, std::max(0, G.width() - 1)), std::clamp(Y, 0, std::max(0, G.height() - 1)), info);
    // Rows follow with goRowMoving alone; the column permission is for columns.
    if (FGeste == 4 && FSurAutoriserDeplacementColonne && !FSurAutoriserDeplacementColonne(FGesteIndex, t.X)) return;
    const std::int32_t cible = FGeste == 3 ? t.Y : t.X;
    if (cible < (FGeste == 3 ? G.FixedRows() : G.FixedCols())) return;
    const std::int32_t ecart = FGeste == 3 ? std::abs(Y - FPointAppui.Y) : std::abs(X - FPointAppui.X);
    // The same target needs no new mark, and before the first mark the pointer must also pass the
    // threshold. A different target shows the mark at once.
    if (cible == FGestePos && (FLigneDeplacementMontree || !pointAppui || ecart < seuil)) return;
    if (!G.Selection().Cellules().empty())
    {
      // Selected cells are dropped as soon as a move becomes visible, and the change is notified;
      // selected lines are not touched here.
      G.SelectionModifiable().ViderCellules();
      G.NotifierSelection();
    }
    FLigneDeplacementMontree = true;
    FGestePos = cible;
    // The insertion mark where the moved line or column would go.
    const TRect r = G.CellRect(FGeste == 4 ? cible : 0, FGeste == 3 ? cible : 0, true);
    if (FGeste == 3)
      DessinerBarreInsertion(0, r.Top, G.width());
    else
      G.MontrerTailleColonne(cible, r.Left);
    return;
  }
  if (FGeste == 0 && DemarrerGlisser(AShift, X, Y)) return;
  // Over a border that may be sized, the splitter cursor.
  {
    std::int32_t zone = 0, n = -1, pos = 0, decalage = 0;
    G.EtatRedimensionnement(X, Y, zone, n, pos, decalage);
    // The cursor changes only when the zone does. FCurseurMain is cleared with it, or the test
    // further down would believe the hand is still shown and not set it again.
    if (zone != FZoneCurseur)
    {
      FZoneCurseur = static_cast<std::uint8_t>(zone);
      if (zone == 1)
        G.setCursor(Qt::SplitVCursor);
      else if (zone == 2)
        G.setCursor(Qt::SplitHCursor);
      else
        G.unsetCursor();
      FCurseurMain = false;
    }
    if (zone != 0)
    {
      if (FOnMouseMove) FOnMouseMove(AShift, X, Y);
      return;
    }
  }
  // A link of an HTML cell: the hand, and nothing else.
  if (LienEn(X, Y))
  {
    // MouseUp looks for a link only when this flag is set, so a link must have been passed over by
    // a move before a release can open it.
    FSurLien = true;
    G.setCursor(Qt::PointingHandCursor);
    return;
  }
  // Elsewhere in an HTML cell, its nodes under the pointer.
  NoeudsHtmlEn(X, Y, FOnHtmlNodeMouseMove);
  if (FSurLien)
  {
    FSurLien = false;
    FCurseurMain = false;
    G.unsetCursor();
  }
  // An address under the pointer shows the hand.
  bool main = false;
  if (c.X >= 0 && c.Y >= G.FixedRows())
  {
    TypeInfosCell d;
    if (G.GetInfosCell(c.X, c.Y, G.CellRect(c.X, c.Y, true), d)) main = d.FDrawCell == dwMail || d.FDrawCell == dwLink;
  }
  // Compared with the last state so that setCursor is not repeated on each move.
  if (main != FCurseurMain)
  {
    FCurseurMain = main;
    if (main)
      G.setCursor(Qt::PointingHandCursor);
    else
      G.unsetCursor();
  }
  if (FOnMouseMove) FOnMouseMove(AShift, X, Y);
}

// Finishes the gesture the press began, or treats the release as a click. Motionlessness is
// measured first, since the press point is forgotten on the way out.
void TControleurListe::MouseUp(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  // With goColMoving a press on a title begins gesture 4 at once, so the gesture alone cannot
  // forbid sorting: a move forbids it once its mark has been shown, a sizing in any case.
  bool triPermis = !(FGeste == 1 || FGeste == 2 || ((FGeste == 3 || FGeste == 4) && FLigneDeplacementMontree));
  const bool immobile = DansZoneDoubleClic(X, Y);
  const bool pointAppui = FPointAppui.X >= 0 || FPointAppui.Y >= 0;
  // Short ending that bypasses FinRelachement: no control click and no sort can follow.
  auto finCourte = [this] {
    FIgnorerProchainRelachement = false;
    FGeste = 0;
    G.OublierPointAppui();
  };
  auto mouseUp = [&] {
    if (!FIgnorerProchainRelachement && FOnMouseUp) FOnMouseUp(ABouton, AShift, X, Y);
  };
  if (FGeste == 1 || FGeste == 2)
  {
    const std::uint8_t geste = FGeste;
    G.EffacerRetour();
    if (!pointAppui || !FLigneTailleMontree)
    {
      finCourte();
      G.update();
      return;
    }
    TKovalinListe::TInfosDessin info;
    G.CalculerInfosDessin(info, G.width(), G.height());
    if (geste == 2)
    {
      const TKovalinListe::TInfosAxe& h = info.Horz;
      std::int32_t gauche = 0;
      // Finds the column's left edge from the layout. Columns before the first scrolled one are
      // summed from 0, the others from the fixed limit. With a limit of 40, first column 3 of
      // width 80 and lines of 1, column 4 starts at 121; a border dropped at 200 gives width 79.
      if (FGesteIndex < h.Premiere)
        for (std::int32_t i = 0; i < FGesteIndex; ++i) gauche += G.ColWidth(i) + h.EpaisseurLigne;
      else
      {
        gauche = h.LimiteFixe;
        for (std::int32_t i = h.Premiere; i < FGesteIndex; ++i) gauche += G.ColWidth(i) + h.EpaisseurLigne;
      }
      const std::int32_t largeur = FGestePos - gauche;
      // A border dragged to or past the near edge gives 1 or less, and the column keeps its width.
      if (largeur > 1) G.SetColWidth(FGesteIndex, largeur);
    }
    else
    {
      const TKovalinListe::TInfosAxe& v = info.Vert;
      std::int32_t haut = v.LimiteFixe;
      // Rows of height 0 are hidden and count neither their height nor a grid line.
      for (std::int32_t i = v.Premiere; i < FGesteIndex; ++i)
        if (G.RowHeight(i) > 0) haut += G.RowHeight(i) + v.EpaisseurLigne;
      const std::int32_t hauteur = FGestePos - haut;
      if (hauteur > 1) G.SetRowHeight(FGesteIndex, hauteur);
    }
    mouseUp();
  }
  else if (FGeste == 3 || FGeste == 4)
  {
    const std::int32_t f = FGesteIndex, t = FGestePos;
    G.EffacerRetour();
    if (f != t) G.AppliquerDeplacement(FGeste == 4, f, t);
    G.Invalider();
    mouseUp();
  }
  else if (FEnGlisser || FDragObjet)
  {
    // The drag ends with a drop; no OnMouseUp, no click.
    TerminerGlisser(true, G.mapToGlobal(QPoint(X, Y)));
    finCourte();
    return;
  }
  else
  {
    const TListCoord c = G.MouseCoord(X, Y);
    bool traite = false;
    // Completes the plain press PresserDonnee held back for AvecDragMulti: no drag came, so the
    // group shrinks to the cell or line clicked. A selection already reduced to it is left alone,
    // which avoids a needless change.
    if (ABouton == Qt::LeftButton && G.ORBOptions().Contient(AvecMultiSelec) && G.ORBOptions().Contient(AvecDragMulti) &&
        !(AShift & (cShift | cCtrl)) && !G.Options().Contient(goRangeSelect) && immobile && c.X >= 0 && c.Y >= 0)
    {
      if (G.Options().Contient(goCellSelect))
      {
        if (!(G.Selection().Cellules().size() == 1 && G.Selection().Cellules()[0] == c)) G.SelectionnerCellule(c);
      }
      else if (!(G.Selection().Lignes().size() == 1 && *G.Selection().Lignes().begin() == static_cast<std::uint32_t>(c.Y - G.FixedRows() + 1)))
        G.SelectionnerLigneSeule(c);
    }
    TypeInfoCumul g;
    TypeInfosCell d;
    if (ABouton == Qt::LeftButton && c.X >= 0 && c.Y >= G.FixedRows() && G.GetInfoCumul(c.X, c.Y, g, d))
    {
      TypeBoutonCumul bouton = bcPlus;
      if (g.EstDeployable() && G.SurBoutonDeploiement(g, X))
      {
        G.Deployer(g, !g.EstDeploye());
        traite = true;
      }
      else if (FOnBoutonCumulClick && G.BoutonCumulEn(g, X, bouton) >= 0)
      {
        TRect r = G.CellRect(0, c.Y, false);
        const std::int32_t hc = G.ExtentZero().cy;
        // Builds the square handed to the handler, centred in the row: with a row of 24 and a side
        // of 16, its top is 4 below the row's.
        r.Left = G.PositionBoutonCumul(g, bouton);
        r.Top += (G.RowHeight(c.Y) - hc) / 2;
        r.Right = r.Left + hc;
        r.Bottom = r.Top + hc;
        FOnBoutonCumulClick(g.NumeroArticle, bouton, r);
        traite = true;
      }
    }
    if (!traite && ABouton == Qt::LeftButton && FSurLien)
    {
      // The link is looked up again at the release point, and the handler can refuse it through
      // executer.
      if (THtmlContent* lien = LienEn(X, Y))
      {
        bool executer = true;
        if (FOnHtmlBeforeBrowse) FOnHtmlBeforeBrowse(c.X, c.Y, lien, executer);
        if (executer) OuvrirAdresse(lien->URL());
      }
      // Set even when nothing was opened, so the cell's own address is not opened in its place.
      traite = true;
    }
    if (!traite && (ABouton == Qt::RightButton || ABouton == Qt::MiddleButton)) NoeudsHtmlEn(X, Y, FOnHtmlNodeMouseUp);
    // An HTML cell's nodes first; else the cell's address, when it shows one.
    if (!traite && ABouton == Qt::LeftButton && !NoeudsHtmlEn(X, Y, FOnHtmlNodeMouseUp) && c.X >= 0 &&
        c.Y >= G.FixedRows())
      OuvrirAdresseCellule(c);
    mouseUp();
  }
  FinRelachement(ABouton, immobile, triPermis, X, Y);
}

// Takes its two verdicts as parameters because FGeste and the press point are cleared here, before
// Click or a sort runs code that might look at them.
void TControleurListe::FinRelachement(Qt::MouseButton ABouton, bool AImmobile, bool ATriPermis, std::int32_t X,
                                   std::int32_t Y)
{
  FIgnorerProchainRelachement = false;
  FGeste = 0;
  G.OublierPointAppui();
  if (ABouton == Qt::LeftButton)
  {
    TKovalinListe::TInfosDessin info;
    G.CalculerInfosDessin(info, G.width(), G.height());
    if (AImmobile)
      if (TDrawControl* d = GetControleDessineEn(X, Y, 0b11, false); d && d->GetEnabled())
      {
        d->Click();
        // A drawn control may lie on a title; its click must not sort the column as well.
        ATriPermis = false;
      }
    RelacherDrawControls();
    if (ATriPermis && AImmobile && G.Conteneur() && G.Conteneur()->NombreTris() > 0 && Y < info.Vert.LimiteFixe)
    {
      // The columns scrolled out count in front of the pointer.
      std::int32_t x = X;
      // Turns the pointer into an unscrolled position: with 1 fixed column, first visible column
      // 3, and columns 1 and 2 of width 50 plus a line of 1, X = 120 becomes 222.
      if (X >= info.Horz.LimiteFixe)
        for (std::int32_t i = G.FixedCols(); i < info.Horz.Premiere; ++i) x += G.ColWidth(i) + info.Horz.EpaisseurLigne;
      CliquerTitre(G.NomColonneEnX(x), X, Y);
    }
  }
  EffacerSurvol();
}

// Opens the text of a mail or link cell; cells drawn in another way are ignored. Mail text gets
// the "mailto:" scheme, link text is passed on as it stands.
void TControleurListe::OuvrirAdresseCellule(TListCoord ACell)
{
  TypeInfosCell d;
  if (!G.GetInfosCell(ACell.X, ACell.Y, G.CellRect(ACell.X, ACell.Y, true), d)) return;
  if (d.FDrawCell != dwMail && d.FDrawCell != dwLink) return;
  OuvrirAdresse((d.FDrawCell == dwMail ? "mailto:" : "") + d.ToString());
}

// Walks the painted documents until a node under the point has an enclosing anchor with a
// non-empty URL; an anchor without one does not stop the search. Null means no link.
THtmlContent* TControleurListe::LienEn(std::int32_t X, std::int32_t Y)
{
  for (THtmlDocument* doc : G.HtmlDocsPeints())
  {
    THtmlContent* noeud = nullptr;
    if (doc && doc->HitTest(X, Y, noeud) && noeud)
      if (THtmlContent* lien = THtmlDocument::GetAHrefParent(noeud); lien && !lien->URL().empty()) return lien;
  }
  return nullptr;
}

// Returns true once the handler has been called for the first document with something under the
// point. Without a handler it returns false, which lets MouseUp go on to the cell's address.
bool TControleurListe::NoeudsHtmlEn(std::int32_t X, std::int32_t Y, const TEvenementNoeudsHtml& AEvenement)
{
  if (!AEvenement) return false;
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  for (THtmlDocument* doc : G.HtmlDocsPeints())
  {
    if (!doc) continue;
    doc->GetContentsAt(TPoint{X, Y}, blocs, inlines);
    if (blocs.empty() && inlines.empty()) continue;
    const TListCoord c = G.MouseCoord(X, Y);
    AEvenement(c.X, c.Y, G.ColonneAffichee(c.X), blocs, inlines);
    return true;
  }
  return false;
}

// Failures stop here, so the release still reaches FinRelachement and the gesture state is
// cleared.
void TControleurListe::OuvrirAdresse(const std::string& AAdresse)
{
  try
  {
    OuvrirUrl(AAdresse);
  }
  catch (...)
  {
    // An address of another scheme comes from data: refused, nothing is opened.
    JournaliserExceptionCourante("TKovalinListe, adresse d'une cellule");
  }
}

// Relies on MouseDown having just set FGeste to 2 for a column border. The width adjustment is
// posted, so it runs after the current event.
void TControleurListe::DoubleClicGauche(std::int32_t, std::int32_t)
{
  if (FGeste != 2) return;
  FIgnorerProchainRelachement = true;
  G.PosterMessage(TKovalinListe::cMessageAjusterLargeur, FGesteIndex);
}

// Opens the menu for the selection only. The point (-1, -1), or one outside the grid, puts it at
// the lower right corner of the first selected cell or line; with nothing selected no menu opens.
void TControleurListe::OuvrirMenuContextuel(TPoint APointEcran, QMenu* AMenu)
{
  if (!AMenu) return;
  const bool cellules = G.Options().Contient(goCellSelect);
  QPoint point;
  const QPoint local = G.mapFromGlobal(QPoint(APointEcran.X, APointEcran.Y));
  if ((APointEcran.X == -1 && APointEcran.Y == -1) || !G.rect().contains(local))
  {
    TRect r{};
    if (cellules && !G.Selection().Cellules().empty())
      r = G.CellRect(G.Selection().Cellules().front().X, G.Selection().Cellules().front().Y, false);
    else if (!cellules && !G.Selection().Lignes().empty())
      r = G.CellRect(0, static_cast<std::int32_t>(*G.Selection().Lignes().begin()) + G.FixedRows() - 1, false);
    else
      return;
    point = G.mapToGlobal(QPoint(r.Right, r.Bottom));
  }
  else
  {
    const TListCoord c = G.MouseCoord(local.x(), local.y());
    const bool choisie =
        cellules ? std::find(G.Selection().Cellules().begin(), G.Selection().Cellules().end(), c) != G.Selection().Cellules().end()
                 : c.Y >= G.FixedRows() && c.Y < G.RowCount() && G.EstLigneSelectionnee(c.Y - G.FixedRows() + 1);
    if (!choisie) return;
    point = QPoint(APointEcran.X, APointEcran.Y);
  }
  // A grab kept by the grid would take the mouse events the menu needs.
  if (QWidget::mouseGrabber() == &G) G.releaseMouse();
  AMenu->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject*>(&G)));
  AMenu->popup(point);
}

void TControleurListe::SourisPressee(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseDown(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  AEvenement->accept();
}

// Qt sends press, release, double click, release, so MouseDown runs a second time, now with
// cDouble. It must come before DoubleClicGauche, which reads the gesture it sets.
void TControleurListe::SourisDoubleClic(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseDown(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()) | cDouble, p.x(), p.y());
  if (AEvenement->button() == Qt::LeftButton) DoubleClicGauche(p.x(), p.y());
  AEvenement->accept();
}

void TControleurListe::SourisRelachee(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseUp(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  AEvenement->accept();
}

// The result says that a menu exists, not that it opened: over an unselected cell the request is
// still accepted.
bool TControleurListe::MenuDemande(QContextMenuEvent* AEvenement)
{
  QMenu* menu = G.MenuContextuel();
  if (!menu) return false;
  const TPoint p = AEvenement->reason() == QContextMenuEvent::Keyboard
                       ? TPoint{-1, -1}
                       : TPoint{AEvenement->globalPos().x(), AEvenement->globalPos().y()};
  OuvrirMenuContextuel(p, menu);
  AEvenement->accept();
  return true;
}

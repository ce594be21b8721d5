// The grid's mouse: the order in which a press is offered (drawn controls, the search
// panel, borders, grouped rows, the edit start, the selection), the sizing and moving of
// columns and rows, addresses in cells, the sort click and the context menu; the
// selection by line and by article number, and the deploy of grouped rows.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/JournalException.h"

TKovalinListe::TEtatTouches TKovalinListe::EtatDepuisQt(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons)
{
  TEtatTouches e = 0;
  if (AMods & Qt::ShiftModifier) e |= cShift;
  if (AMods & Qt::ControlModifier) e |= cCtrl;
  if (AMods & Qt::AltModifier) e |= cAlt;
  if (ABoutons & Qt::LeftButton) e |= cGauche;
  if (ABoutons & Qt::RightButton) e |= cDroit;
  if (ABoutons & Qt::MiddleButton) e |= cMilieu;
  return e;
}

void TKovalinListe::mousePressEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseDown(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  AEvenement->accept();
}

void TKovalinListe::mouseDoubleClickEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseDown(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()) | cDouble, p.x(), p.y());
  if (AEvenement->button() == Qt::LeftButton) DoubleClicGauche(p.x(), p.y());
  AEvenement->accept();
}

void TKovalinListe::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseUp(AEvenement->button(), EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  AEvenement->accept();
}

void TKovalinListe::contextMenuEvent(QContextMenuEvent* AEvenement)
{
  if (!FMenuContextuel)
  {
    QWidget::contextMenuEvent(AEvenement);
    return;
  }
  const TPoint p = AEvenement->reason() == QContextMenuEvent::Keyboard
                       ? TPoint{-1, -1}
                       : TPoint{AEvenement->globalPos().x(), AEvenement->globalPos().y()};
  OuvrirMenuContextuel(p, FMenuContextuel);
  AEvenement->accept();
}

void TKovalinListe::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // The column sized when the double click came: the width its cells need.
  if (AMessage == cMessageAjusterLargeur) CalculerLargeurOptimale(static_cast<std::int32_t>(AParametre), true);
  if (AMessage == cMessageFinDefilement) ReprendreSurvol();
}

bool TKovalinListe::DansZoneDoubleClic(std::int32_t X, std::int32_t Y) const
{
  if (FControleur.FPointAppui.X < 0 && FControleur.FPointAppui.Y < 0) return false;
  // The double-click rectangle of the platform: its distance either side of the press.
  const std::int32_t d = std::max(1, QApplication::styleHints()->mouseDoubleClickDistance());
  return std::abs(X - FControleur.FPointAppui.X) <= d / 2 && std::abs(Y - FControleur.FPointAppui.Y) <= d / 2;
}

bool TKovalinListe::PreparerClic(std::int32_t X, std::int32_t Y)
{
  FControleur.FLigneTailleMontree = FControleur.FLigneDeplacementMontree = false;
  if (FEnSaisie)
  {
    DonnerFocusSiPossible(this);
    return false;
  }
  FControleur.FPointAppui = TPoint{X, Y};
  if (!DonnerFocusSiPossible(this) && !hasFocus())
  {
    if (QWidget::mouseGrabber() == this) releaseMouse();
    return false;
  }
  return true;
}

void TKovalinListe::RelacherDrawControls()
{
  for (const TDrawControlPossede& c : FDrawControls)
    if (c && c->Pressed()) c->MouseLeave();
}

bool TKovalinListe::ActionEditionCorrespond(TListCoord ACell, TEtatTouches AShift)
{
  TAbstractInfoColonne* colonne = ColonneAffichee(ACell.X);
  if (!colonne) return (AShift & cDouble) != 0;
  const TypeActionEdition a = colonne->GetActionEdition(LigneEnNumero(ACell.Y), ACell.Y - FFixedRows + 1);
  if (a == aeDblClick) return (AShift & cDouble) != 0;
  return a == aeClick && (AShift & cGauche) && !(AShift & cDouble);
}

void TKovalinListe::MouseDown(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  // Drawn controls first, unless a border is under the pointer.
  {
    std::int32_t zone = FControleur.FGeste, n = 0, pos = 0, decalage = 0;
    if (zone == 0) EtatRedimensionnement(X, Y, zone, n, pos, decalage);
    if (zone == 0)
    {
      const QPoint origine = mapToGlobal(QPoint(0, 0));
      for (const TDrawControlPossede& c : FDrawControls)
        if (c && c->Owner() == this) c->SetClientOrigin(TPoint{origine.x(), origine.y()});
      TDrawControl* d = GetControleDessineEn(X, Y, 0b11, false);
      if (d && d->GetEnabled())
      {
        if (ABouton == Qt::LeftButton) d->MouseDown(X, Y);
        PreparerClic(X, Y);
        return;
      }
    }
  }
  if (FRechercheActive && FTexteRecherche.empty())
  {
    if (FControleur.FSurFermerRecherche) FControleur.FSurFermerRecherche();
    return;
  }
  // A sort cursor's arrow opens the panel's sort menu; the press goes no further.
  if (FConteneur && ABouton == Qt::LeftButton && !(AShift & cDouble))
  {
    const QPoint p = mapTo(FConteneur, QPoint(X, Y));
    if (FConteneur->OuvrirMenuTriDepuisFleche(TPoint{p.x(), p.y()}))
    {
      OublierPointAppui();
      FControleur.FIgnorerProchainRelachement = true;
      return;
    }
  }
  // In a panel, the panel switches the kind of selection (clearing the other kind).
  if (FConteneur)
    FConteneur->DoBeforeMouseDown(ABouton, AShift, X, Y);
  else
  {
    const TListCoord c = MouseCoord(X, Y);
    if (FControleur.FOnSelectKind && c.X >= 0 && c.Y >= 0)
    {
      TypeCellSelectKind genre = FOptions.Contient(goCellSelect) ? ctkCell : ctkRow;
      FControleur.FOnSelectKind(c.X, c.Y, genre);
      if (genre == ctkCell) FOptions.Inclure(goCellSelect);
      if (genre == ctkRow) FOptions.Exclure(goCellSelect);
    }
    if (FControleur.FOnBeforeMouseDown) FControleur.FOnBeforeMouseDown(ABouton, AShift, X, Y);
  }
  if (!PreparerClic(X, Y)) return;
  FControleur.FActionPointeur = 0;

  auto fin = [&] {
    DonnerFocusSiPossible(this);
    try
    {
      if (FControleur.FOnMouseDown) FControleur.FOnMouseDown(ABouton, AShift, X, Y);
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
    EtatRedimensionnement(X, Y, genre, n, pos, decalage);
    if (genre != 0)
    {
      FControleur.FGeste = static_cast<std::uint8_t>(genre);
      FControleur.FGesteIndex = n;
      FControleur.FGestePos = pos;
      FControleur.FGesteDecalage = decalage;
      return;
    }
    TInfosDessin info;
    CalculerInfosDessin(info, width(), height());
    const TListCoord c = MouseCoord(X, Y, info);
    if (c.Y < 0 || Y >= info.Vert.LimiteGrille) return;
    const bool ligneCreation = FORBOptions.Contient(AvecCreation) && c.Y == FFixedRows - 1;
    if (FAvecColonneNiveau && c.X == 0 && !ligneCreation && LancerEdition(c)) return;
    TypeInfoCumul g;
    TypeInfosCell d;
    if (c.Y >= FFixedRows && c.X >= 0 && GetInfoCumul(c.X, c.Y, g, d))
    {
      TypeBoutonCumul bouton = bcPlus;
      const bool surDeploiement = SurBoutonDeploiement(g, X);
      if (BoutonCumulEn(g, X, bouton) >= 0)
      {
        fin();
        return;
      }
      if ((AShift & cDouble) && g.EstDeployable() && !g.OptionsCumul.Contient(ocEditable) && !surDeploiement)
      {
        Deployer(g, !g.EstDeploye());
        fin();
        return;
      }
      if (ActionEditionCorrespond(c, AShift) && g.OptionsCumul.Contient(ocEditable) && !surDeploiement)
      {
        LancerEdition(c);
        fin();
        return;
      }
      if (!g.OptionsCumul.Contient(ocSelectionnable) || surDeploiement)
      {
        fin();
        return;
      }
    }
    if (FORBOptions.Contient(AvecModification) && FEditable && ActionEditionCorrespond(c, AShift) &&
        !(AShift & (cShift | cCtrl | cAlt)) && c.Y >= FFixedRows)
    {
      if (FOptions.Contient(goCellSelect))
        SelectionnerCellule(c);
      else if (!EstLigneSelectionnee(c.Y - FFixedRows + 1))
        SelectionnerLigneSeule(c);
      LancerEdition(c);
      fin();
      return;
    }
    if ((c.X < FFixedCols && !FORBOptions.Contient(AvecSelectionFixedCol)) || c.Y < FFixedRows)
    {
      if (ligneCreation && FEditable)
      {
        if (c.X >= PremiereColonneCreation()) LancerEditionCreation(c.X);
      }
      else
      {
        if (c.X < FFixedCols && c.Y >= FFixedRows && FOptions.Contient(goRowMoving))
        {
          FControleur.FGeste = 3;
          FControleur.FGesteIndex = FControleur.FGestePos = c.Y;
          Invalider();
        }
        if (c.Y < FFixedRows && c.X >= FFixedCols && FOptions.Contient(goColMoving) &&
            (!FSurAutoriserDeplacementColonne || FSurAutoriserDeplacementColonne(c.X, c.X)) &&
            !(FAvecColonneNiveau && c.X == 0))
        {
          FControleur.FGeste = 4;
          FControleur.FGesteIndex = FControleur.FGestePos = c.X;
          Invalider();
        }
      }
    }
    else
      PresserDonnee(c, AShift);
  }
  else if (ABouton == Qt::RightButton && FControleur.FClicDroitSelectionne)
  {
    const TListCoord c = MouseCoord(X, Y);
    if (FOptions.Contient(goCellSelect))
    {
      if (std::find(FSel.Cellules().begin(), FSel.Cellules().end(), c) == FSel.Cellules().end()) SelectionnerCellule(c);
    }
    else if (c.Y >= FFixedRows && c.Y < FRowCount && !EstLigneSelectionnee(c.Y - FFixedRows + 1))
      SelectionnerLigneSeule(c);
  }
  fin();
}

void TKovalinListe::PresserDonnee(TListCoord C, TEtatTouches AShift)
{
  DeplacerCourante(C.X, C.Y, false);
  const bool multi = FORBOptions.Contient(AvecMultiSelec), dragMulti = FORBOptions.Contient(AvecDragMulti);
  const std::int32_t ligne = C.Y - FFixedRows + 1;
  if (!FOptions.Contient(goCellSelect))
  {
    if ((AShift & cShift) && multi)
      EtendreSelectionLignes(C);
    else if ((AShift & cCtrl) && (multi || EstLigneSelectionnee(ligne)))
      BasculerLigneCtrl(C);
    else if (!dragMulti || !EstLigneSelectionnee(ligne))
      SelectionnerLigneSeule(C);
  }
  else
  {
    if (multi)
    {
      if (AShift & cShift)
      {
        if (!FSel.Cellules().empty())
          SelectionnerBlocCellules(FSel.Cellules().front(), C);
        else
          SelectionnerCellule(C);
      }
      else if (AShift & cCtrl)
      {
        FSel.BasculerCellule(C, [this](TListCoord ACell) { return CelluleSelectionnable(ACell, true); });
        NotifierSelection();
      }
      else if (!dragMulti || !FSel.EstChoisie(C))
        SelectionnerCellule(C);
    }
    else if (AShift & cCtrl)
    {
      FSel.ViderCellules();
      NotifierSelection();
    }
    else
      SelectionnerCellule(C);
  }
  if (FORBOptions.Contient(AvecDragDrop))
    FControleur.FActionPointeur = 64;
  else if (FEditable && FORBOptions.Contient(AvecSuppression))
    FControleur.FActionPointeur = 8;
}

void TKovalinListe::BasculerLigneCtrl(TListCoord C)
{
  FControleur.FActionPointeur = 0;
  const auto ligne = static_cast<std::uint32_t>(C.Y - FFixedRows + 1);
  std::set<std::uint32_t> s = FSel.Basculee(ligne, [&](std::uint32_t) { return CelluleSelectionnable(C, true); });
  // An unselectable line leaves the set as it was; the container is told all the same.
  DefinirSelection(std::move(s));
}

void TKovalinListe::MouseMove(TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  // During a row drag the drag follows the cursor, nothing else.
  if (FControleur.FEnGlisser)
  {
    GlisserVers(mapToGlobal(QPoint(X, Y)));
    return;
  }
  TInfosDessin info;
  CalculerInfosDessin(info, width(), height());
  const TListCoord c = MouseCoord(X, Y, info);
  const bool pointAppui = FControleur.FPointAppui.X >= 0 || FControleur.FPointAppui.Y >= 0;
  if ((AShift & cGauche) && FOptions.Contient(goRangeSelect) && !FEnSaisie && FORBOptions.Contient(AvecMultiSelec) &&
      !DansZoneDoubleClic(X, Y) && c.Y >= FFixedRows && FControleur.FGeste == 0)
  {
    if (FOptions.Contient(goCellSelect))
    {
      if (!FSel.Cellules().empty()) SelectionnerBlocCellules(FSel.Cellules().front(), c);
    }
    else if (!FORBOptions.Contient(AvecSuppression) && !FORBOptions.Contient(AvecDragDrop) && !FSel.Lignes().empty())
      EtendreSelectionLignes(c);
  }
  const auto* styles = QApplication::styleHints();
  const std::int32_t seuil = std::max(1, styles->mouseDoubleClickDistance() / 2);
  if (FControleur.FGeste == 1 || FControleur.FGeste == 2)
  {
    const bool lignes = FControleur.FGeste == 1;
    const std::int32_t ecart = lignes ? std::abs(Y - FControleur.FPointAppui.Y) : std::abs(X - FControleur.FPointAppui.X);
    if (FControleur.FLigneTailleMontree || (pointAppui && ecart >= seuil))
    {
      FControleur.FLigneTailleMontree = true;
      FControleur.FGestePos = (lignes ? Y : X) + FControleur.FGesteDecalage;
      if (lignes)
        MontrerTailleLigne(FControleur.FGestePos);
      else
        MontrerTailleColonne(FControleur.FGesteIndex, FControleur.FGestePos);
    }
    return;
  }
  if (FControleur.FGeste == 3 || FControleur.FGeste == 4)
  {
    const TListCoord t = MouseCoord(std::clamp(X, 0, std::max(0, width() - 1)), std::clamp(Y, 0, std::max(0, height() - 1)), info);
    // Rows follow with goRowMoving alone; the column permission is for columns.
    if (FControleur.FGeste == 4 && FSurAutoriserDeplacementColonne && !FSurAutoriserDeplacementColonne(FControleur.FGesteIndex, t.X)) return;
    const std::int32_t cible = FControleur.FGeste == 3 ? t.Y : t.X;
    if (cible < (FControleur.FGeste == 3 ? FFixedRows : FFixedCols)) return;
    const std::int32_t ecart = FControleur.FGeste == 3 ? std::abs(Y - FControleur.FPointAppui.Y) : std::abs(X - FControleur.FPointAppui.X);
    if (cible == FControleur.FGestePos && (FControleur.FLigneDeplacementMontree || !pointAppui || ecart < seuil)) return;
    if (!FSel.Cellules().empty())
    {
      FSel.ViderCellules();
      NotifierSelection();
    }
    FControleur.FLigneDeplacementMontree = true;
    FControleur.FGestePos = cible;
    // The insertion mark where the moved line or column would go.
    const TRect r = CellRect(FControleur.FGeste == 4 ? cible : 0, FControleur.FGeste == 3 ? cible : 0, true);
    if (FControleur.FGeste == 3)
      DessinerBarreInsertion(0, r.Top, width());
    else
      MontrerTailleColonne(cible, r.Left);
    return;
  }
  if (FControleur.FGeste == 0 && DemarrerGlisser(AShift, X, Y)) return;
  // Over a border that may be sized, the splitter cursor.
  {
    std::int32_t zone = 0, n = -1, pos = 0, decalage = 0;
    EtatRedimensionnement(X, Y, zone, n, pos, decalage);
    if (zone != FControleur.FZoneCurseur)
    {
      FControleur.FZoneCurseur = static_cast<std::uint8_t>(zone);
      if (zone == 1)
        setCursor(Qt::SplitVCursor);
      else if (zone == 2)
        setCursor(Qt::SplitHCursor);
      else
        unsetCursor();
      FControleur.FCurseurMain = false;
    }
    if (zone != 0)
    {
      if (FControleur.FOnMouseMove) FControleur.FOnMouseMove(AShift, X, Y);
      return;
    }
  }
  // A link of an HTML cell: the hand, and nothing else.
  if (LienEn(X, Y))
  {
    FControleur.FSurLien = true;
    setCursor(Qt::PointingHandCursor);
    return;
  }
  // Elsewhere in an HTML cell, its nodes under the pointer.
  NoeudsHtmlEn(X, Y, FControleur.FOnHtmlNodeMouseMove);
  if (FControleur.FSurLien)
  {
    FControleur.FSurLien = false;
    FControleur.FCurseurMain = false;
    unsetCursor();
  }
  // An address under the pointer shows the hand.
  bool main = false;
  if (c.X >= 0 && c.Y >= FFixedRows)
  {
    TypeInfosCell d;
    if (GetInfosCell(c.X, c.Y, CellRect(c.X, c.Y, true), d)) main = d.FDrawCell == dwMail || d.FDrawCell == dwLink;
  }
  if (main != FControleur.FCurseurMain)
  {
    FControleur.FCurseurMain = main;
    if (main)
      setCursor(Qt::PointingHandCursor);
    else
      unsetCursor();
  }
  if (FControleur.FOnMouseMove) FControleur.FOnMouseMove(AShift, X, Y);
}

void TKovalinListe::MouseUp(Qt::MouseButton ABouton, TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  bool triPermis = !(FControleur.FGeste == 1 || FControleur.FGeste == 2 || ((FControleur.FGeste == 3 || FControleur.FGeste == 4) && FControleur.FLigneDeplacementMontree));
  const bool immobile = DansZoneDoubleClic(X, Y);
  const bool pointAppui = FControleur.FPointAppui.X >= 0 || FControleur.FPointAppui.Y >= 0;
  auto finCourte = [this] {
    FControleur.FIgnorerProchainRelachement = false;
    FControleur.FGeste = 0;
    OublierPointAppui();
  };
  auto mouseUp = [&] {
    if (!FControleur.FIgnorerProchainRelachement && FControleur.FOnMouseUp) FControleur.FOnMouseUp(ABouton, AShift, X, Y);
  };
  if (FControleur.FGeste == 1 || FControleur.FGeste == 2)
  {
    const std::uint8_t geste = FControleur.FGeste;
    FRetour = 0;
    if (!pointAppui || !FControleur.FLigneTailleMontree)
    {
      finCourte();
      update();
      return;
    }
    TInfosDessin info;
    CalculerInfosDessin(info, width(), height());
    if (geste == 2)
    {
      const TInfosAxe& h = info.Horz;
      std::int32_t gauche = 0;
      if (FControleur.FGesteIndex < h.Premiere)
        for (std::int32_t i = 0; i < FControleur.FGesteIndex; ++i) gauche += ColWidth(i) + h.EpaisseurLigne;
      else
      {
        gauche = h.LimiteFixe;
        for (std::int32_t i = h.Premiere; i < FControleur.FGesteIndex; ++i) gauche += ColWidth(i) + h.EpaisseurLigne;
      }
      const std::int32_t largeur = FControleur.FGestePos - gauche;
      if (largeur > 1) SetColWidth(FControleur.FGesteIndex, largeur);
    }
    else
    {
      const TInfosAxe& v = info.Vert;
      std::int32_t haut = v.LimiteFixe;
      for (std::int32_t i = v.Premiere; i < FControleur.FGesteIndex; ++i)
        if (RowHeight(i) > 0) haut += RowHeight(i) + v.EpaisseurLigne;
      const std::int32_t hauteur = FControleur.FGestePos - haut;
      if (hauteur > 1) SetRowHeight(FControleur.FGesteIndex, hauteur);
    }
    mouseUp();
  }
  else if (FControleur.FGeste == 3 || FControleur.FGeste == 4)
  {
    const std::int32_t f = FControleur.FGesteIndex, t = FControleur.FGestePos;
    FRetour = 0;
    if (f != t)
    {
      auto suivre = [f, t](std::int32_t c) {
        if (c == f) return t;
        if (t < f && c >= t && c < f) return c + 1;
        if (t > f && c > f && c <= t) return c - 1;
        return c;
      };
      if (FControleur.FGeste == 4)
      {
        if (!FLargeurs.empty()) DeplacerEtendue(FLargeurs, f, t);
        DeplacerCourante(suivre(FCourante.X), FCourante.Y, true);
        ColumnMoved(f, t);
      }
      else
      {
        if (!FHauteurs.empty())
        {
          DeplacerEtendue(FHauteurs, f, t);
          RowHeightsChanged();
        }
        DeplacerCourante(FCourante.X, suivre(FCourante.Y), true);
        RowMoved(f, t);
      }
    }
    Invalider();
    mouseUp();
  }
  else if (FControleur.FEnGlisser || FControleur.FDragObjet)
  {
    // The drag ends with a drop; no OnMouseUp, no click.
    TerminerGlisser(true, mapToGlobal(QPoint(X, Y)));
    finCourte();
    return;
  }
  else
  {
    const TListCoord c = MouseCoord(X, Y);
    bool traite = false;
    if (ABouton == Qt::LeftButton && FORBOptions.Contient(AvecMultiSelec) && FORBOptions.Contient(AvecDragMulti) &&
        !(AShift & (cShift | cCtrl)) && !FOptions.Contient(goRangeSelect) && immobile && c.X >= 0 && c.Y >= 0)
    {
      if (FOptions.Contient(goCellSelect))
      {
        if (!(FSel.Cellules().size() == 1 && FSel.Cellules()[0] == c)) SelectionnerCellule(c);
      }
      else if (!(FSel.Lignes().size() == 1 && *FSel.Lignes().begin() == static_cast<std::uint32_t>(c.Y - FFixedRows + 1)))
        SelectionnerLigneSeule(c);
    }
    TypeInfoCumul g;
    TypeInfosCell d;
    if (ABouton == Qt::LeftButton && c.X >= 0 && c.Y >= FFixedRows && GetInfoCumul(c.X, c.Y, g, d))
    {
      TypeBoutonCumul bouton = bcPlus;
      if (g.EstDeployable() && SurBoutonDeploiement(g, X))
      {
        Deployer(g, !g.EstDeploye());
        traite = true;
      }
      else if (FControleur.FOnBoutonCumulClick && BoutonCumulEn(g, X, bouton) >= 0)
      {
        TRect r = CellRect(0, c.Y, false);
        const std::int32_t hc = ExtentZero().cy;
        r.Left = PositionBoutonCumul(g, bouton);
        r.Top += (RowHeight(c.Y) - hc) / 2;
        r.Right = r.Left + hc;
        r.Bottom = r.Top + hc;
        FControleur.FOnBoutonCumulClick(g.NumeroArticle, bouton, r);
        traite = true;
      }
    }
    if (!traite && ABouton == Qt::LeftButton && FControleur.FSurLien)
    {
      if (THtmlContent* lien = LienEn(X, Y))
      {
        bool executer = true;
        if (FControleur.FOnHtmlBeforeBrowse) FControleur.FOnHtmlBeforeBrowse(c.X, c.Y, lien, executer);
        if (executer) OuvrirAdresse(lien->URL());
      }
      traite = true;
    }
    if (!traite && (ABouton == Qt::RightButton || ABouton == Qt::MiddleButton)) NoeudsHtmlEn(X, Y, FControleur.FOnHtmlNodeMouseUp);
    // An HTML cell's nodes first; else the cell's address, when it shows one.
    if (!traite && ABouton == Qt::LeftButton && !NoeudsHtmlEn(X, Y, FControleur.FOnHtmlNodeMouseUp) && c.X >= 0 &&
        c.Y >= FFixedRows)
      OuvrirAdresseCellule(c);
    mouseUp();
  }
  FinRelachement(ABouton, immobile, triPermis, X, Y);
}

void TKovalinListe::FinRelachement(Qt::MouseButton ABouton, bool AImmobile, bool ATriPermis, std::int32_t X,
                                   std::int32_t Y)
{
  FControleur.FIgnorerProchainRelachement = false;
  FControleur.FGeste = 0;
  OublierPointAppui();
  if (ABouton == Qt::LeftButton)
  {
    TInfosDessin info;
    CalculerInfosDessin(info, width(), height());
    if (AImmobile)
      if (TDrawControl* d = GetControleDessineEn(X, Y, 0b11, false); d && d->GetEnabled())
      {
        d->Click();
        ATriPermis = false;
      }
    RelacherDrawControls();
    if (ATriPermis && AImmobile && FConteneur && FConteneur->NombreTris() > 0 && Y < info.Vert.LimiteFixe)
    {
      // The columns scrolled out count in front of the pointer.
      std::int32_t x = X;
      if (X >= info.Horz.LimiteFixe)
        for (std::int32_t i = FFixedCols; i < info.Horz.Premiere; ++i) x += ColWidth(i) + info.Horz.EpaisseurLigne;
      CliquerTitre(NomColonneEnX(x), X, Y);
    }
  }
  EffacerSurvol();
}

void TKovalinListe::OuvrirAdresseCellule(TListCoord ACell)
{
  TypeInfosCell d;
  if (!GetInfosCell(ACell.X, ACell.Y, CellRect(ACell.X, ACell.Y, true), d)) return;
  if (d.FDrawCell != dwMail && d.FDrawCell != dwLink) return;
  OuvrirAdresse((d.FDrawCell == dwMail ? "mailto:" : "") + d.ToString());
}

THtmlContent* TKovalinListe::LienEn(std::int32_t X, std::int32_t Y)
{
  for (THtmlDocument* doc : FHtmlDocsPeints)
  {
    THtmlContent* noeud = nullptr;
    if (doc && doc->HitTest(X, Y, noeud) && noeud)
      if (THtmlContent* lien = THtmlDocument::GetAHrefParent(noeud); lien && !lien->URL().empty()) return lien;
  }
  return nullptr;
}

bool TKovalinListe::NoeudsHtmlEn(std::int32_t X, std::int32_t Y, const TEvenementNoeudsHtml& AEvenement)
{
  if (!AEvenement) return false;
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  for (THtmlDocument* doc : FHtmlDocsPeints)
  {
    if (!doc) continue;
    doc->GetContentsAt(TPoint{X, Y}, blocs, inlines);
    if (blocs.empty() && inlines.empty()) continue;
    const TListCoord c = MouseCoord(X, Y);
    AEvenement(c.X, c.Y, ColonneAffichee(c.X), blocs, inlines);
    return true;
  }
  return false;
}

void TKovalinListe::OuvrirAdresse(const std::string& AAdresse)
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

void TKovalinListe::DoubleClicGauche(std::int32_t, std::int32_t)
{
  if (FControleur.FGeste != 2) return;
  FControleur.FIgnorerProchainRelachement = true;
  PosterMessage(cMessageAjusterLargeur, FControleur.FGesteIndex);
}

void TKovalinListe::ColumnMoved(std::int32_t AFrom, std::int32_t ATo)
{
  const auto n = static_cast<std::int32_t>(FAffichage.size());
  if (AFrom >= 0 && AFrom < n && ATo >= 0 && ATo < n)
  {
    TAbstractInfoColonne* a = FAffichage[static_cast<std::size_t>(AFrom)];
    TAbstractInfoColonne* b = FAffichage[static_cast<std::size_t>(ATo)];
    const auto ia = std::find(FOrdre.begin(), FOrdre.end(), a), ib = std::find(FOrdre.begin(), FOrdre.end(), b);
    if (ia != FOrdre.end() && ib != FOrdre.end())
    {
      const auto posB = ib - FOrdre.begin();
      FAffichage.erase(FAffichage.begin() + AFrom);
      FAffichage.insert(FAffichage.begin() + ATo, a);
      FOrdre.erase(ia);
      FOrdre.insert(FOrdre.begin() + std::min<std::ptrdiff_t>(posB, static_cast<std::ptrdiff_t>(FOrdre.size())), a);
    }
  }
  Invalider();
  if (FOnColumnMoved) FOnColumnMoved(AFrom, ATo);
}

void TKovalinListe::RowMoved(std::int32_t AFrom, std::int32_t ATo)
{
  Invalider();
  if (FOnRowMoved) FOnRowMoved(AFrom, ATo);
}

void TKovalinListe::OuvrirMenuContextuel(TPoint APointEcran, QMenu* AMenu)
{
  if (!AMenu) return;
  const bool cellules = FOptions.Contient(goCellSelect);
  QPoint point;
  const QPoint local = mapFromGlobal(QPoint(APointEcran.X, APointEcran.Y));
  if ((APointEcran.X == -1 && APointEcran.Y == -1) || !rect().contains(local))
  {
    TRect r{};
    if (cellules && !FSel.Cellules().empty())
      r = CellRect(FSel.Cellules().front().X, FSel.Cellules().front().Y, false);
    else if (!cellules && !FSel.Lignes().empty())
      r = CellRect(0, static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1, false);
    else
      return;
    point = mapToGlobal(QPoint(r.Right, r.Bottom));
  }
  else
  {
    const TListCoord c = MouseCoord(local.x(), local.y());
    const bool choisie =
        cellules ? std::find(FSel.Cellules().begin(), FSel.Cellules().end(), c) != FSel.Cellules().end()
                 : c.Y >= FFixedRows && c.Y < FRowCount && EstLigneSelectionnee(c.Y - FFixedRows + 1);
    if (!choisie) return;
    point = QPoint(APointEcran.X, APointEcran.Y);
  }
  if (QWidget::mouseGrabber() == this) releaseMouse();
  AMenu->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject*>(this)));
  AMenu->popup(point);
}

// ---- Selection by line and by article number ----

bool TKovalinListe::SelectionnerLigne(std::int32_t ALigne)
{
  const TListCoord c{0, ALigne + FFixedRows - 1};
  if (ALigne <= 0 || c.Y >= FRowCount || !CelluleSelectionnable(c, false)) return false;
  const bool nouvelle = FSel.AjouterLigne(static_cast<std::uint32_t>(ALigne));
  const TListCoord ancre = FAncre;
  DeplacerCourante(FCourante.X, c.Y, false);
  FAncre = ancre;
  return nouvelle;
}

bool TKovalinListe::DeselectionnerLigne(std::int32_t ALigne)
{
  return ALigne > 0 && FSel.RetirerLigne(static_cast<std::uint32_t>(ALigne));
}

void TKovalinListe::SelectionnerLignes(const std::vector<std::int32_t>& ALignes)
{
  FSel.ViderLignes();
  for (const std::int32_t l : ALignes)
    if (l > 0) SelectionnerLigne(l);
  Invalider();
}

void TKovalinListe::DeselectionnerTout()
{
  DefinirSelection({});
  const TListCoord ancre = FAncre;
  FCourante = TListCoord{FCourante.X, FFixedRows - 1};
  FAncre = ancre;
}

std::int32_t TKovalinListe::GetLigneSelectionnee(std::int32_t AIndex) const
{
  return static_cast<std::int32_t>(FSel.LigneNumero(AIndex));
}

bool TKovalinListe::EstLigneSelectionnee(std::int32_t ALigne) const
{
  return ALigne > 0 && FSel.EstChoisie(static_cast<std::uint32_t>(ALigne));
}

void TKovalinListe::AfficherSelection()
{
  if (FSel.Lignes().empty()) return;
  TInfosDessin info;
  CalculerInfosDessin(info, width(), height());
  for (const std::uint32_t l : FSel.Lignes())
  {
    const std::int32_t r = static_cast<std::int32_t>(l) + FFixedRows - 1;
    if (r >= FHautGauche.Y && r <= info.Vert.DerniereVisible) return;
  }
  RendreVisible(TListCoord{FHautGauche.X, static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1});
}

std::vector<std::uint32_t> TKovalinListe::GetNumerosSelectionnes() const
{
  std::vector<std::uint32_t> v;
  if (!FSource) return v;
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  if (!index) return v;
  for (const std::uint32_t l : FSel.Lignes())
    if (const std::uint32_t n = index->NumeroDeRang(static_cast<std::int32_t>(l)); n != 0) v.push_back(n);
  std::sort(v.begin(), v.end());
  return v;
}

void TKovalinListe::SelectionnerNumeros(const std::vector<std::uint32_t>& ANumeros)
{
  if (ANumeros.empty() || !FSource) return;
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  if (!index) return;
  FSel.ViderLignes();
  for (const std::uint32_t n : ANumeros)
  {
    const std::int32_t p = index->RangDeNumero(n);
    if (p > 0 && CelluleSelectionnable(TListCoord{0, p + FFixedRows - 1}, false))
      FSel.AjouterLigne(static_cast<std::uint32_t>(p));
  }
}

// ---- Deploy ----

bool TKovalinListe::Deployer(const TypeInfoCumul& G, bool ADeployer)
{
  if (ADeployer == G.EstDeploye() || !G.EstDeployable() || FRechercheActive || !FSource) return false;
  const std::vector<std::uint32_t> numeros = GetNumerosSelectionnes();
  bool fournie = false;
  std::vector<std::uint32_t> lignes(FSel.Lignes().begin(), FSel.Lignes().end());
  if (!FSource->Deployer(G.NumeroArticle, ADeployer, fournie, lignes)) return false;
  ApresDeploiement(ADeployer, fournie, lignes, numeros);
  return true;
}

void TKovalinListe::ToutDeployer(bool ADeployer)
{
  if (!FSource || !FSource->GetIndexAffichage() || FRechercheActive) return;
  const std::vector<std::uint32_t> numeros = GetNumerosSelectionnes();
  bool fournie = false;
  std::vector<std::uint32_t> lignes(FSel.Lignes().begin(), FSel.Lignes().end());
  if (FSource->ToutDeployer(ADeployer, fournie, lignes)) ApresDeploiement(ADeployer, fournie, lignes, numeros);
}

void TKovalinListe::ApresDeploiement(bool ADeployer, bool ASelectionFournie, const std::vector<std::uint32_t>& ALignes,
                                     const std::vector<std::uint32_t>& ANumeros)
{
  TIndexComparaison_* index = FSource ? FSource->GetIndexAffichage() : nullptr;
  ChangerTaille(FColCount, FFixedRows + (index ? index->Nombre() : 0), false);
  if (ASelectionFournie)
    for (const std::uint32_t l : ALignes) FSel.AjouterLigne(l);
  else
    SelectionnerNumeros(ANumeros);
  if (FSurDeploiement) FSurDeploiement(ADeployer);
  Invalider();
}

// ---- Requests of the container ----

bool TKovalinListe::RequeteModification(TListCoord ACell)
{
  return FORBOptions.Contient(AvecModification) && FEditable && (!FSurRequeteModification || FSurRequeteModification(ACell));
}

bool TKovalinListe::RequeteCreation(TListCoord ACell)
{
  return FORBOptions.Contient(AvecCreation) && FEditable && (!FSurRequeteCreation || FSurRequeteCreation(ACell));
}

bool TKovalinListe::RequeteSuppression(TListCoord ACell)
{
  return FORBOptions.Contient(AvecSuppression) && FEditable && (!FSurRequeteSuppression || FSurRequeteSuppression(ACell));
}

bool TKovalinListe::RequeteDeplacement(TListCoord ACell)
{
  return !FSurRequeteDeplacement || FSurRequeteDeplacement(ACell);
}

void TKovalinListe::Supprimer()
{
  if (FSurSuppression) FSurSuppression();
}

void TKovalinListe::Modifier()
{
  if (FSurModification) FSurModification();
}

bool TKovalinListe::Creer() { return FSurCreation && FSurCreation(); }

// What follows the mouse over a grid: the tint of the hovered row or cell, the Ctrl
// cross-hair, the highlighted sortable title with its arrow, the Alt debug table. All
// of it is overlay state drawn over the copied picture by the paint event; erasing it
// is a refresh without it, never a paint cycle. The grid's timers end here too.
#include <QChildEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVControleurListe.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/menus/KVCurseurs.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Ecran.h"

namespace
{
// The Ctrl cross-hair's bands are outlined, then outlined again one pixel outside.
void EncadrerBandeCroix(TCanvas& ACanvas, const TRect& R, TColor ACouleur)
{
  // FrameRect draws with the brush, so the colour goes there and not into a pen.
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = ACouleur;
  ACanvas.FrameRect(R);
}

// Moves each side out by one: {10, 10, 50, 30} becomes {9, 9, 51, 31}.
TRect ElargirBandeCroix(const TRect& R) { return TRect{R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1}; }
}  // namespace

// Keeps the drawing for later paint events, so it must own or copy what it uses; locals captured
// by reference would be gone. Calls add up, as with the title's tint and arrow, and a caller
// replacing earlier feedback empties FSurcouches first. The timer started here lets Minuterie
// remove the feedback after the pointer has left.
void TControleurListe::MontrerSurcouche(std::function<void(TCanvas&)> ADessin)
{
  FSurcouches.push_back(std::move(ADessin));
  FSurcoucheMontree = true;
  G.DemarrerMinuterie(TKovalinListe::cMinuterieSurvol, 150);
  G.update();
}

// Removes the drawings and the hot control and puts the arrow cursor back. It leaves
// FDrapeauxSurvol alone, so callers pair it with EffacerSurvol or set the flags afterwards.
void TControleurListe::RafraichirAffichage()
{
  FSurcoucheMontree = false;
  FSurcouches.clear();
  // The hovered control may have been removed since.
  if (FControleSurvole && std::none_of(G.DrawControls().begin(), G.DrawControls().end(),
                                       [this](const TDrawControlPossede& c) { return c.get() == FControleSurvole; }))
    FControleSurvole = nullptr;
  // Remembered before the pointer is cleared: a control that was hot may still be under the mouse,
  // and is then tested again below.
  const bool chaud = FControleSurvole != nullptr;
  if (FControleSurvole)
  {
    FControleSurvole->MouseLeave();
    FControleSurvole->PaintHot(false);
  }
  FControleSurvole = nullptr;
  G.setCursor(Qt::ArrowCursor);
  G.update();
  if (chaud)
  {
    const QPoint p = G.mapFromGlobal(QCursor::pos());
    SurvolerControlesDessines(TPoint{p.x(), p.y()});
  }
}

// Returns the first control of the list under the point whose surface has its bit in the mask:
// 0b11 takes surfaces 0 and 1, while 1u << 0 takes the cells alone. Right and bottom edges are
// outside, so two adjoining controls do not both claim a pixel.
TDrawControl* TControleurListe::GetControleDessineEn(std::int32_t X, std::int32_t Y, std::uint8_t AMasque, bool AIgnorerVisible)
{
  for (const TDrawControlPossede& c : G.DrawControls())
  {
    TDrawControl* d = c.get();
    if (!d || !(AMasque & (1u << G.SurfaceDrawControl(d)))) continue;
    if (!AIgnorerVisible && !d->GetVisible()) continue;
    TRect r = d->GetBoundsRect();
    DecalerRectControle(*d, r);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return d;
  }
  return nullptr;
}

// Sets the hot look from the real position, repainting a control only if its state changes.
// FControleSurvole is not set here; SurvolerCellule does that.
void TControleurListe::SurvolerControlesDessines(TPoint P)
{
  for (const TDrawControlPossede& c : G.DrawControls())
  {
    TDrawControl* d = c.get();
    if (!d || d->Owner() != &G || !d->GetVisible()) continue;
    const bool dedans = d->HitTest(P);
    if (dedans != d->Hot()) d->PaintHot(dedans);
  }
}

// Bounds on surfaces 2 and 3 are relative to the panel's fixed zones 0 and 1, so the zone's corner
// is added. With a zone starting at 100, a control from 5 to 25 is tested from 105 to 125.
void TControleurListe::DecalerRectControle(TDrawControl& AControl, TRect& ARect)
{
  const std::int32_t s = G.SurfaceDrawControl(&AControl);
  if ((s != 2 && s != 3) || !G.Conteneur()) return;
  const TRect zone = G.Conteneur()->ZonesFixes().ZoneFixe(s - 2);
  ARect = TRect{ARect.Left + zone.Left, ARect.Top + zone.Top, ARect.Right + zone.Left, ARect.Bottom + zone.Top};
}

// Forgets the hover state and stops its timer, but leaves the drawings in place;
// RafraichirAffichage removes those. Callers that need to know whether something was shown must
// look before calling, because the flags are zeroed here.
void TControleurListe::EffacerSurvol()
{
  FDrapeauxSurvol = 0;
  FBoutonGroupeChaud = TRect{};
  G.ReinitialiserCelluleSurvolee();
  G.ArreterMinuterie(TKovalinListe::cMinuterieSurvol);
}

void TControleurListe::ReprendreSurvol()
{
  // The scroll's repaint took the feedback away; the rows moved under a pointer that did not.
  const QPoint p = G.mapFromGlobal(QCursor::pos());
  if (!G.isVisible() || !G.rect().contains(p)) return;
  // Without this reset, a pointer still over the same cell address would look unmoved and
  // SurvolerCellule would return without drawing. Keys and buttons are asked of Qt because no
  // mouse event brings them.
  G.ReinitialiserCelluleSurvolee();
  SurvolerCellule(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(), p.x(), p.y());
}

// The colour is read now and copied with the rectangle, since the tint itself is drawn at the next
// paint.
void TControleurListe::TeinterRect(const TRect& ARect)
{
  const TColor c = G.GetCouleurSelection();
  MontrerSurcouche([ARect, c](TCanvas& ACanvas) { TCanvasHelper::FillRectAlpha(ACanvas, 30, ARect, clNone, c); });
}

// Marks the place a dragged row would go; the thickness follows the grid's pixel density.
void TControleurListe::DessinerBarreInsertion(std::int32_t X1, std::int32_t Y, std::int32_t X2)
{
  const TColor c = G.CouleurCadreSaisie();
  const TRect r{X1, Y, X2, Y + ScaleToGivenDPI(2, G.PPI())};
  MontrerSurcouche([r, c](TCanvas& ACanvas) {
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = c;
    ACanvas.FillRect(r);
  });
}

// Chooses one kind of feedback for the point, trying drawn controls, the debug table, group
// buttons, the Ctrl cross and finally the tint or title. It does nothing while a cell is edited or
// while FEnfantsEtrangers is set by SuivreEnfants.
void TControleurListe::SurvolerCellule(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons, std::int32_t X, std::int32_t Y)
{
  if (G.EnSaisie() || FEnfantsEtrangers) return;
  auto effacer = [this] {
    // Read before EffacerSurvol zeroes the flags; it spares a refresh when nothing was shown.
    const bool montree = FSurcoucheMontree || FDrapeauxSurvol != 0;
    EffacerSurvol();
    if (montree) RafraichirAffichage();
  };
  if (ABoutons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
  {
    effacer();
    return;
  }
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info);
  const TListCoord cellule = G.MouseCoord(X, Y, info);
  // A drawn control of the cells: hot while the mouse is over it.
  if (TDrawControl* d = GetControleDessineEn(X, Y, 1u << 0, false))
  {
    if (d != FControleSurvole)
    {
      // The old feedback goes first, because the refresh clears FControleSurvole and would undo
      // the assignment below.
      effacer();
      FControleSurvole = d;
      d->PaintHot(true);
      // The control draws its own hot look, so no drawing is added. The flag and the timer are set
      // by hand to let the usual removal work all the same.
      FSurcoucheMontree = true;
      FDrapeauxSurvol = TKovalinListe::cSurvolControle;
      G.DemarrerMinuterie(TKovalinListe::cMinuterieSurvol, 150);
      G.update();
    }
    d->MouseMove(X, Y);
    Ecran::AppliquerCurseur(&G, d->GetCursorAt(X, Y));
    return;
  }
  if (FControleSurvole) effacer();
  // The debug table of the point while Alt is held.
  if (OptionsLibrairies.EspionStructureKovalin && (AMods & Qt::AltModifier) && cellule.X >= 0)
  {
    // Shared ownership keeps the document alive as long as the overlay that draws it, and
    // std::function needs a capture that can be copied.
    auto doc = std::make_shared<THtmlDocument>();
    doc->SetHTMLString(G.GetInfosDebugCellule(X, Y));
    const std::int32_t gauche = G.CellRect(cellule.X, 0, false).Left;
    const std::int32_t haut = info.Vert.LimiteFixe;
    const std::int32_t largeur = G.width();
    FSurcouches.clear();
    FDrapeauxSurvol = 0;
    // The hovered cell is forgotten so that the normal feedback returns when Alt is released over
    // the same cell.
    G.ReinitialiserCelluleSurvolee();
    MontrerSurcouche([doc, gauche, haut, largeur](TCanvas& ACanvas) {
      TypeDrawErrors erreurs = 0;
      // A first pass only measures; the second draws in the resulting rectangle.
      const TRect mesure = doc->Draw(ACanvas, TRect{gauche, haut, gauche + largeur, haut + 4000}, DrawOpt(doCalcSize), erreurs);
      const std::int32_t w = std::min(largeur, mesure.Right - mesure.Left);
      // Slides the table left to fit: in a grid 800 wide, a table of 300 asked for at 600 is
      // placed at 500.
      const std::int32_t x = std::max(0, std::min(gauche, largeur - w));
      ACanvas.Brush().Style = bsSolid;
      ACanvas.Brush().Color = clWhite;
      const TRect zone{x, haut, x + w, haut + mesure.Bottom - mesure.Top};
      ACanvas.FillRect(zone);
      doc->Draw(ACanvas, zone, 0, erreurs);
    });
    return;
  }
  // The buttons of a group line: the one under the pointer hot until the pointer leaves it.
  if (SurvolerBoutonGroupe(cellule, X)) return;
  if (FDrapeauxSurvol & TKovalinListe::cSurvolBoutonCumul)
  {
    // The pointer has just left a group button. The hovered cell is reset too, so the next move
    // draws the ordinary feedback.
    EffacerSurvol();
    RafraichirAffichage();
    return;
  }
  const bool ctrl = (AMods & Qt::ControlModifier) != 0;
  // Nothing to do while the mouse stays in the same cell with the same keys.
  if (cellule == FCelluleSurvolee && ctrl == FCtrlSurvol) return;
  FCelluleSurvolee = cellule;
  FCtrlSurvol = ctrl;
  if (cellule.X < 0)
  {
    effacer();
    // Set again after effacer has reset it, so that further moves outside the cells stop at the
    // comparison above.
    FCelluleSurvolee = cellule;
    return;
  }
  const TRect r = G.CellRect(cellule.X, cellule.Y, true);
  if (ctrl)
  {
    if (cellule.X > 0 && cellule.Y >= G.FixedRows())
    {
      FSurcouches.clear();
      const TRect g = TRect{r.Left, r.Top, r.Right + info.Horz.EpaisseurLigne, r.Bottom + info.Vert.EpaisseurLigne};
      const TColor cadre = G.CouleurCadreSaisie();
      MontrerSurcouche([g, cadre](TCanvas& ACanvas) {
        // The bands run from the grid's edge to the cell and stop there: for a cell {100, 50, 180,
        // 70}, the row band is {0, 50, 180, 70} and the column band {100, 0, 180, 70}.
        const TRect ligne{0, g.Top, g.Right, g.Bottom}, colonne{g.Left, 0, g.Right, g.Bottom};
        EncadrerBandeCroix(ACanvas, ligne, cadre);
        EncadrerBandeCroix(ACanvas, colonne, cadre);
        EncadrerBandeCroix(ACanvas, ElargirBandeCroix(ligne), clWhite);
        EncadrerBandeCroix(ACanvas, ElargirBandeCroix(colonne), clWhite);
        TCanvasHelper::FillRectAlpha(ACanvas, 30, g, cadre, cadre);
      });
      // ToucheFrappee looks for this flag to take the cross away at the next key.
      FDrapeauxSurvol = TKovalinListe::cSurvolCroix;
    }
    return;
  }
  SurvolerDonneesOuTitre(AMods, cellule, r, X, Y);
}

// Draws the tint of a data cell or the sortable look of a title. The previous drawings are dropped
// at the start, and the earlier flags are kept aside to know whether the screen must be refreshed
// when nothing replaces them.
void TControleurListe::SurvolerDonneesOuTitre(Qt::KeyboardModifiers, TListCoord ACell, TRect R, std::int32_t X, std::int32_t Y)
{
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info);
  const bool creation = G.ORBOptions().Contient(AvecCreation) && G.FixedRows() > 0;
  const bool ligneCreation = creation && ACell.Y == G.FixedRows() - 1;
  const std::uint8_t avant = FDrapeauxSurvol;
  FSurcouches.clear();
  FDrapeauxSurvol = 0;
  TAbstractInfoColonne* col = G.ColonneAffichee(ACell.X);
  if (ACell.Y >= G.FixedRows() || ligneCreation)
  {
    TypeCellSelectKind genre = G.ORBOptions().Contient(SansSelection) ? ctkNoSelection
                               : G.Options().Contient(goCellSelect)   ? ctkCell
                                                                   : ctkRow;
    // The handler receives the kind worked out from the options and may replace it before the
    // tinted area is chosen.
    if (FOnSelectKind) FOnSelectKind(ACell.X, ACell.Y, genre);
    std::uint8_t drapeaux = 0;
    // The creation line gets no tint, though its column may still draw its own feedback below.
    if (ACell.Y >= G.FixedRows() && (G.CelluleSelectionnable(ACell, false) || genre != ctkNoSelection)) drapeaux |= TKovalinListe::cSurvolTeinte;
    if (col)
    {
      // The column answers on a scratch canvas first: its feedback is drawn later.
      TBitmap essai(1, 1);
      bool traite = false;
      col->DessinerCelluleOverlay(ACell.X, ACell.Y, R, essai.Canvas(), ligneCreation, traite);
      if (traite)
      {
        drapeaux |= TKovalinListe::cSurvolColonne;
        const std::int32_t c = ACell.X, l = ACell.Y;
        // The drawing keeps a plain pointer to the column, so the column has to outlive the
        // overlay.
        MontrerSurcouche([col, c, l, R, ligneCreation](TCanvas& ACanvas) {
          bool t = false;
          col->DessinerCelluleOverlay(c, l, R, ACanvas, ligneCreation, t);
        });
      }
    }
    if (drapeaux & TKovalinListe::cSurvolTeinte)
    {
      const TRect g{R.Left, R.Top, R.Right + info.Horz.EpaisseurLigne, R.Bottom + info.Vert.EpaisseurLigne};
      // The tint stops at the end of the rows and columns when they do not fill the widget.
      const std::int32_t totalW = std::min(G.width(), info.Horz.LimiteGrille), totalH = std::min(G.height(), info.Vert.LimiteGrille);
      TRect cible = genre == ctkRow ? TRect{0, g.Top, totalW, g.Bottom} : genre == ctkCol ? TRect{g.Left, 0, g.Right, totalH} : g;
      if (genre == ctkNoSelection) cible = g;
      if (FOnSelectCustomRect) FOnSelectCustomRect(ACell.X, ACell.Y, genre, srdCellOverlay, cible);
      TypeInfoCumul cumul;
      TypeInfosCell d;
      bool groupee = false;
      if (G.GetInfoCumul(ACell.X, ACell.Y, cumul, d))
      {
        groupee = true;
        // An empty rectangle cancels the tint for group lines whose total is not drawn as a cell
        // or in the custom way.
        if (cumul.DessinCumul != dcCellule && cumul.DessinCumul != dcCustom) cible = TRect{};
      }
      if (cible.Right > cible.Left && cible.Bottom > cible.Top)
      {
        // The fixed columns are cut off here because they get their own tint below; overlapping
        // translucent layers would look darker. With a fixed limit of 40, a row from 0 to 500 is
        // tinted as 40 to 500 and 0 to 40.
        if (genre == ctkRow && G.FixedCols() > 0) cible.Left = std::max(cible.Left, info.Horz.LimiteFixe);
        TeinterRect(cible);
        if (genre != ctkCol && !groupee && G.FixedCols() > 0)
        {
          TRect gauche{0, g.Top, info.Horz.LimiteFixe, g.Bottom};
          if (FOnSelectCustomRect) FOnSelectCustomRect(ACell.X, ACell.Y, genre, srdLeftColOverlay, gauche);
          if (gauche.Right > gauche.Left) TeinterRect(gauche);
        }
      }
    }
    FDrapeauxSurvol = drapeaux;
    if (drapeaux == 0 && avant != 0) RafraichirAffichage();
    return;
  }
  // Titles.
  bool triable = G.Conteneur() && G.Conteneur()->NombreTris() > 0 && col;
  if (triable && FSurAutoriserTri) FSurAutoriserTri(X, Y, col->Nom, triable);
  // Without an Interfaceur, a title that is already the sole sort column is not presented as
  // clickable.
  if (triable && !G.Interfaceur() && G.Conteneur()->NombreTris() == 1 && G.Conteneur()->GetColonneTri(1) == col->Nom) triable = false;
  if (!triable)
  {
    if (avant != 0) RafraichirAffichage();
    return;
  }
  FDrapeauxSurvol = TKovalinListe::cSurvolTitre;
  // The creation line lies inside the fixed rows but is not a title: a limit of 60 less a row of
  // 20 and a line of 1 leaves 39.
  const std::int32_t basTitres = info.Vert.LimiteFixe - (creation ? G.RowHeight(G.FixedRows() - 1) + info.Vert.EpaisseurLigne : 0);
  const TRect titre{R.Left, 0, R.Right, basTitres};
  TeinterRect(titre);
  std::int32_t sens = 1;
  // The arrow takes the present direction if this is the first sort column; another title shows
  // the default, 1.
  if (G.Interfaceur() && G.Conteneur()->GetColonneTri(1) == col->Nom) sens = G.Interfaceur()->GetSensTris()[0];
  std::int32_t yFleche = 0;
  const std::int32_t taille = G.GetTailleFlecheTri(titre, yFleche);
  const TColor selection = G.GetCouleurSelection();
  MontrerSurcouche([titre, taille, sens, selection](TCanvas& ACanvas) {
    // Centres the arrow across the title: between 100 and 200, a size of 10 starts at 145.
    const std::int32_t x = titre.Left + (titre.Right - titre.Left - taille) / 2;
    DrawTriangleArrow(ACanvas, x, (titre.Top + titre.Bottom - taille / 2) / 2, taille, sens >= 0 ? 2 : 3, clWhite, selection);
  });
}

// Returns true while the pointer is on a live button of a group line, which ends SurvolerCellule
// there. Lines of the deepest level have no such button and are left to the ordinary tint.
bool TControleurListe::SurvolerBoutonGroupe(TListCoord ACell, std::int32_t X)
{
  if (ACell.X < 0 || ACell.Y < G.FixedRows() || ACell.Y >= G.RowCount()) return false;
  TypeInfoCumul g;
  TypeInfosCell d;
  if (!G.GetInfoCumul(ACell.X, ACell.Y, g, d) || g.FLevel >= g.FLevelMax) return false;
  const TRect ligne = G.CellRect(0, ACell.Y, true);
  // Only a button that deploys: the grey one of a group without children stays as it is.
  const bool deploiementActif = g.DessinCumul != dcTitre && g.EstDeployable() && G.EstLigneAvecFils(g.NumeroArticle);
  TypeBoutonCumul genre = bcPlus;
  std::int32_t indexCumul = -1;
  TRect bouton;
  if (deploiementActif && G.SurBoutonDeploiement(g, X))
    bouton = TRect{G.GetDecalageNiveauCumul(g, true), ligne.Top, G.GetDecalageTexteCumul(g), ligne.Bottom};
  else if ((indexCumul = G.BoutonCumulEn(g, X, genre)) >= 0)
  {
    // Buttons stand side by side after the text offset: with a width of 16 and a scaled gap of 3,
    // index 2 starts 38 further on.
    const std::int32_t x = G.GetDecalageTexteCumul(g) + indexCumul * (G.Cumul().LargeurBoutonCumul() + G.Echelle(3));
    bouton = TRect{x, ligne.Top, x + G.Cumul().LargeurBoutonCumul(), ligne.Bottom};
  }
  else
    return false;
  // Moves within the same button redraw nothing.
  if (bouton == FBoutonGroupeChaud && (FDrapeauxSurvol & TKovalinListe::cSurvolBoutonCumul)) return true;
  // Must come before the new state is stored: it empties the drawings and puts back the arrow
  // cursor, which would cancel the click cursor set at the end.
  RafraichirAffichage();
  G.ReinitialiserCelluleSurvolee();
  FBoutonGroupeChaud = bouton;
  TListORBDrawState etat;
  if (G.EstLigneSelectionnee(ACell.Y - G.FixedRows() + 1)) etat.Inclure(gdSelected);
  // Drawn over the picture as the paint cycle draws it, in its hot colours.
  MontrerSurcouche([this, g, etat, bouton, indexCumul, genre](TCanvas& ACanvas) {
    TCanvas* avant = G.CanvasExterne();
    // The grid's own button drawing is sent to the overlay's canvas for the time of the call. The
    // previous canvas must be put back, or later drawing would still go to this one.
    G.SetCanvasExterne(&ACanvas);
    // A negative index means the deploy button was found, as the search for the other buttons was
    // then not made.
    if (indexCumul < 0)
      G.DrawDeployButton(bouton, g, etat, true);
    else
      G.DrawCumulButton(bouton, etat, genre, true);
    G.SetCanvasExterne(avant);
  });
  Ecran::AppliquerCurseur(&G, crKVClic);
  FDrapeauxSurvol = TKovalinListe::cSurvolBoutonCumul;
  return true;
}

// The last step of a title click from FinRelachement; the handler can veto it before the panel
// changes its sort keys.
void TControleurListe::CliquerTitre(const std::string& ANomColonne, std::int32_t X, std::int32_t Y)
{
  bool autorise = true;
  if (FSurAutoriserTri) FSurAutoriserTri(X, Y, ANomColonne, autorise);
  // The sort keys are the panel's.
  if (autorise && G.Conteneur()) G.Conteneur()->Tri().CliquerTitreTri(ANomColonne, X, Y);
}

// Keeps FEnfantsEtrangers in step with the widgets placed on the grid, which block the hover. An
// added widget sets it at once and removes feedback already shown.
void TControleurListe::SuivreEnfants(QChildEvent* AEvenement)
{
  // A widget going away may no longer read as one: the count is made again.
  if (AEvenement->type() == QEvent::ChildAdded)
  {
    if (!AEvenement->child() || !AEvenement->child()->isWidgetType()) return;
    // The drop-down list of the cells' combo boxes is the grid's own.
    if (G.ListeDeroulante() && static_cast<QObject*>(G.ListeDeroulante()->Liste()) == AEvenement->child()) return;
    FEnfantsEtrangers = true;
    if (FSurcoucheMontree || FDrapeauxSurvol != 0)
    {
      EffacerSurvol();
      RafraichirAffichage();
    }
    return;
  }
  std::int32_t n = 0;
  for (QObject* o : G.children())
    if (o->isWidgetType() && o != AEvenement->child()) ++n;
  // The child being removed is left out of the count. Two other widgets still block the hover; a
  // single one does not.
  FEnfantsEtrangers = n > 1;
}

void TControleurListe::SourisBougee(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  MouseMove(EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  // Tested after MouseMove, which may just have started a drag; a gesture or drag shows its own
  // marks and the hover must not draw over them.
  if (FGeste == 0 && !FEnGlisser) SurvolerCellule(AEvenement->modifiers(), AEvenement->buttons(), p.x(), p.y());
}

void TControleurListe::SourisSortie()
{
  // Read first, because EffacerSurvol clears the flags it depends on.
  const bool montree = FSurcoucheMontree || FDrapeauxSurvol != 0;
  EffacerSurvol();
  if (montree) RafraichirAffichage();
  if (FOnMouseLeave) FOnMouseLeave();
}

void TControleurListe::SourisEntree()
{
  if (FOnMouseEnter) FOnMouseEnter();
}

void TControleurListe::ToucheFrappee(QKeyEvent* AEvenement)
{
  TraiterTouche(AEvenement);
  // The key is handled first, then the Ctrl cross is removed, since the key may have changed what
  // lies under it.
  if (FDrapeauxSurvol & TKovalinListe::cSurvolCroix)
  {
    EffacerSurvol();
    RafraichirAffichage();
  }
}

// Sorts out the grid's timers by identifier; one that is not known here is ignored.
void TControleurListe::Minuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant == TKovalinListe::cMinuterieRecherche)
  {
    // The search timer acts once: it is stopped before the search is cancelled.
    G.ArreterMinuterie(TKovalinListe::cMinuterieRecherche);
    AnnulerRecherche();
    RafraichirAffichage();
    return;
  }
  if (AIdentifiant == TKovalinListe::cMinuterieGlisser)
  {
    // During a drag the position comes from the cursor itself, so scrolling goes on while the
    // mouse is held still and sends no events.
    const QPoint p = G.mapFromGlobal(QCursor::pos());
    DefilerPendantGlisser(TPoint{p.x(), p.y()});
    return;
  }
  if (AIdentifiant != TKovalinListe::cMinuterieSurvol) return;
  // The feedback goes once the mouse has left the grid.
  if (G.rect().contains(G.mapFromGlobal(QCursor::pos()))) return;
  EffacerSurvol();
  RafraichirAffichage();
}

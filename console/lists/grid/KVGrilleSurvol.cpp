// What follows the mouse over a grid: the tint of the hovered row or cell, the Ctrl
// cross-hair, the highlighted sortable title with its arrow, the Alt debug table. All
// of it is overlay state drawn over the copied picture by the paint event; erasing it
// is a refresh without it, never a paint cycle.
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
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/menus/KVCurseurs.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Ecran.h"

namespace
{
TRect Agrandi(const TRect& R, std::int32_t DX, std::int32_t DY)
{
  return TRect{R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}

void Encadrer(TCanvas& ACanvas, const TRect& R, TColor ACouleur)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = ACouleur;
  ACanvas.FrameRect(R);
}
}  // namespace

void TKovalinListe::MontrerSurcouche(std::function<void(TCanvas&)> ADessin)
{
  FSurcouches.push_back(std::move(ADessin));
  FSurcoucheMontree = true;
  DemarrerMinuterie(cMinuterieSurvol, 150);
  update();
}

void TKovalinListe::RafraichirAffichage()
{
  FSurcoucheMontree = false;
  FSurcouches.clear();
  // The hovered control may have been removed since.
  if (FControleSurvole && std::none_of(FDrawControls.begin(), FDrawControls.end(),
                                       [this](const TDrawControlPossede& c) { return c.get() == FControleSurvole; }))
    FControleSurvole = nullptr;
  const bool chaud = FControleSurvole != nullptr;
  if (FControleSurvole)
  {
    FControleSurvole->MouseLeave();
    FControleSurvole->PaintHot(false);
  }
  FControleSurvole = nullptr;
  setCursor(Qt::ArrowCursor);
  update();
  if (chaud)
  {
    const QPoint p = mapFromGlobal(QCursor::pos());
    SurvolerControlesDessines(TPoint{p.x(), p.y()});
  }
}

TDrawControl* TKovalinListe::GetControleDessineEn(std::int32_t X, std::int32_t Y, std::uint8_t AMasque, bool AIgnorerVisible)
{
  for (const TDrawControlPossede& c : FDrawControls)
  {
    TDrawControl* d = c.get();
    if (!d || !(AMasque & (1u << SurfaceDrawControl(d)))) continue;
    if (!AIgnorerVisible && !d->GetVisible()) continue;
    TRect r = d->GetBoundsRect();
    DecalerRectControle(*d, r);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return d;
  }
  return nullptr;
}

void TKovalinListe::SurvolerControlesDessines(TPoint P)
{
  for (const TDrawControlPossede& c : FDrawControls)
  {
    TDrawControl* d = c.get();
    if (!d || d->Owner() != this || !d->GetVisible()) continue;
    const bool dedans = d->HitTest(P);
    if (dedans != d->Hot()) d->PaintHot(dedans);
  }
}

void TKovalinListe::DecalerRectControle(TDrawControl& AControl, TRect& ARect)
{
  const std::int32_t s = SurfaceDrawControl(&AControl);
  if ((s != 2 && s != 3) || !FConteneur) return;
  const TRect zone = FConteneur->ZonesFixes().ZoneFixe(s - 2);
  ARect = TRect{ARect.Left + zone.Left, ARect.Top + zone.Top, ARect.Right + zone.Left, ARect.Bottom + zone.Top};
}

void TKovalinListe::EffacerSurvol()
{
  FDrapeauxSurvol = 0;
  FBoutonGroupeChaud = TRect{};
  ReinitialiserCelluleSurvolee();
  ArreterMinuterie(cMinuterieSurvol);
}

void TKovalinListe::ReprendreSurvol()
{
  // The scroll's repaint took the feedback away; the rows moved under a pointer that did not.
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (!isVisible() || !rect().contains(p)) return;
  ReinitialiserCelluleSurvolee();
  SurvolerCellule(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(), p.x(), p.y());
}

void TKovalinListe::TeinterRect(const TRect& ARect)
{
  const TColor c = GetCouleurSelection();
  MontrerSurcouche([ARect, c](TCanvas& ACanvas) { TCanvasHelper::FillRectAlpha(ACanvas, 30, ARect, clNone, c); });
}

void TKovalinListe::DessinerBarreInsertion(std::int32_t X1, std::int32_t Y, std::int32_t X2)
{
  const TColor c = FCouleurCadreSaisie;
  const TRect r{X1, Y, X2, Y + ScaleToGivenDPI(2, PPI())};
  MontrerSurcouche([r, c](TCanvas& ACanvas) {
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = c;
    ACanvas.FillRect(r);
  });
}

void TKovalinListe::SurvolerCellule(Qt::KeyboardModifiers AMods, Qt::MouseButtons ABoutons, std::int32_t X, std::int32_t Y)
{
  if (FEnSaisie || FEnfantsEtrangers) return;
  auto effacer = [this] {
    const bool montree = FSurcoucheMontree || FDrapeauxSurvol != 0;
    EffacerSurvol();
    if (montree) RafraichirAffichage();
  };
  if (ABoutons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
  {
    effacer();
    return;
  }
  TInfosDessin info;
  CalculerInfosDessin(info);
  const TListCoord cellule = MouseCoord(X, Y, info);
  // A drawn control of the cells: hot while the mouse is over it.
  if (TDrawControl* d = GetControleDessineEn(X, Y, 1u << 0, false))
  {
    if (d != FControleSurvole)
    {
      effacer();
      FControleSurvole = d;
      d->PaintHot(true);
      FSurcoucheMontree = true;
      FDrapeauxSurvol = cSurvolControle;
      DemarrerMinuterie(cMinuterieSurvol, 150);
      update();
    }
    d->MouseMove(X, Y);
    Ecran::AppliquerCurseur(this, d->GetCursorAt(X, Y));
    return;
  }
  if (FControleSurvole) effacer();
  // The debug table of the point while Alt is held.
  if (OptionsLibrairies.EspionStructureKovalin && (AMods & Qt::AltModifier) && cellule.X >= 0)
  {
    auto doc = std::make_shared<THtmlDocument>();
    doc->SetHTMLString(GetInfosDebugCellule(X, Y));
    const std::int32_t gauche = CellRect(cellule.X, 0, false).Left;
    const std::int32_t haut = info.Vert.LimiteFixe;
    const std::int32_t largeur = width();
    FSurcouches.clear();
    FDrapeauxSurvol = 0;
    ReinitialiserCelluleSurvolee();
    MontrerSurcouche([doc, gauche, haut, largeur](TCanvas& ACanvas) {
      TypeDrawErrors erreurs = 0;
      const TRect mesure = doc->Draw(ACanvas, TRect{gauche, haut, gauche + largeur, haut + 4000}, DrawOpt(doCalcSize), erreurs);
      const std::int32_t w = std::min(largeur, mesure.Right - mesure.Left);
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
  if (FDrapeauxSurvol & cSurvolBoutonCumul)
  {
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
    FCelluleSurvolee = cellule;
    return;
  }
  const TRect r = CellRect(cellule.X, cellule.Y, true);
  if (ctrl)
  {
    if (cellule.X > 0 && cellule.Y >= FFixedRows)
    {
      FSurcouches.clear();
      const TRect g = TRect{r.Left, r.Top, r.Right + info.Horz.EpaisseurLigne, r.Bottom + info.Vert.EpaisseurLigne};
      const TColor cadre = FCouleurCadreSaisie;
      MontrerSurcouche([g, cadre](TCanvas& ACanvas) {
        const TRect ligne{0, g.Top, g.Right, g.Bottom}, colonne{g.Left, 0, g.Right, g.Bottom};
        Encadrer(ACanvas, ligne, cadre);
        Encadrer(ACanvas, colonne, cadre);
        Encadrer(ACanvas, Agrandi(ligne, 1, 1), clWhite);
        Encadrer(ACanvas, Agrandi(colonne, 1, 1), clWhite);
        TCanvasHelper::FillRectAlpha(ACanvas, 30, g, cadre, cadre);
      });
      FDrapeauxSurvol = cSurvolCroix;
    }
    return;
  }
  SurvolerDonneesOuTitre(AMods, cellule, r, X, Y);
}

void TKovalinListe::SurvolerDonneesOuTitre(Qt::KeyboardModifiers, TListCoord ACell, TRect R, std::int32_t X, std::int32_t Y)
{
  TInfosDessin info;
  CalculerInfosDessin(info);
  const bool creation = FORBOptions.Contient(AvecCreation) && FFixedRows > 0;
  const bool ligneCreation = creation && ACell.Y == FFixedRows - 1;
  const std::uint8_t avant = FDrapeauxSurvol;
  FSurcouches.clear();
  FDrapeauxSurvol = 0;
  TAbstractInfoColonne* col = ColonneAffichee(ACell.X);
  if (ACell.Y >= FFixedRows || ligneCreation)
  {
    TypeCellSelectKind genre = FORBOptions.Contient(SansSelection) ? ctkNoSelection
                               : FOptions.Contient(goCellSelect)   ? ctkCell
                                                                   : ctkRow;
    if (FOnSelectKind) FOnSelectKind(ACell.X, ACell.Y, genre);
    std::uint8_t drapeaux = 0;
    if (ACell.Y >= FFixedRows && (CelluleSelectionnable(ACell, false) || genre != ctkNoSelection)) drapeaux |= cSurvolTeinte;
    if (col)
    {
      // The column answers on a scratch canvas first: its feedback is drawn later.
      TBitmap essai(1, 1);
      bool traite = false;
      col->DessinerCelluleOverlay(ACell.X, ACell.Y, R, essai.Canvas(), ligneCreation, traite);
      if (traite)
      {
        drapeaux |= cSurvolColonne;
        const std::int32_t c = ACell.X, l = ACell.Y;
        MontrerSurcouche([col, c, l, R, ligneCreation](TCanvas& ACanvas) {
          bool t = false;
          col->DessinerCelluleOverlay(c, l, R, ACanvas, ligneCreation, t);
        });
      }
    }
    if (drapeaux & cSurvolTeinte)
    {
      const TRect g{R.Left, R.Top, R.Right + info.Horz.EpaisseurLigne, R.Bottom + info.Vert.EpaisseurLigne};
      const std::int32_t totalW = std::min(width(), info.Horz.LimiteGrille), totalH = std::min(height(), info.Vert.LimiteGrille);
      TRect cible = genre == ctkRow ? TRect{0, g.Top, totalW, g.Bottom} : genre == ctkCol ? TRect{g.Left, 0, g.Right, totalH} : g;
      if (genre == ctkNoSelection) cible = g;
      if (FOnSelectCustomRect) FOnSelectCustomRect(ACell.X, ACell.Y, genre, srdCellOverlay, cible);
      TypeInfoCumul cumul;
      TypeInfosCell d;
      bool groupee = false;
      if (GetInfoCumul(ACell.X, ACell.Y, cumul, d))
      {
        groupee = true;
        if (cumul.DessinCumul != dcCellule && cumul.DessinCumul != dcCustom) cible = TRect{};
      }
      if (cible.Right > cible.Left && cible.Bottom > cible.Top)
      {
        if (genre == ctkRow && FFixedCols > 0) cible.Left = std::max(cible.Left, info.Horz.LimiteFixe);
        TeinterRect(cible);
        if (genre != ctkCol && !groupee && FFixedCols > 0)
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
  bool triable = FConteneur && FConteneur->NombreTris() > 0 && col;
  if (triable && FSurAutoriserTri) FSurAutoriserTri(X, Y, col->Nom, triable);
  if (triable && !FSource && FConteneur->NombreTris() == 1 && FConteneur->GetColonneTri(1) == col->Nom) triable = false;
  if (!triable)
  {
    if (avant != 0) RafraichirAffichage();
    return;
  }
  FDrapeauxSurvol = cSurvolTitre;
  const std::int32_t basTitres = info.Vert.LimiteFixe - (creation ? RowHeight(FFixedRows - 1) + info.Vert.EpaisseurLigne : 0);
  const TRect titre{R.Left, 0, R.Right, basTitres};
  TeinterRect(titre);
  std::int32_t sens = 1;
  if (FSource && FConteneur->GetColonneTri(1) == col->Nom) sens = FSource->GetSensTris()[0];
  std::int32_t yFleche = 0;
  const std::int32_t taille = GetTailleFlecheTri(titre, yFleche);
  const TColor selection = GetCouleurSelection();
  MontrerSurcouche([titre, taille, sens, selection](TCanvas& ACanvas) {
    const std::int32_t x = titre.Left + (titre.Right - titre.Left - taille) / 2;
    DrawTriangleArrow(ACanvas, x, (titre.Top + titre.Bottom - taille / 2) / 2, taille, sens >= 0 ? 2 : 3, clWhite, selection);
  });
}

bool TKovalinListe::SurvolerBoutonGroupe(TListCoord ACell, std::int32_t X)
{
  if (ACell.X < 0 || ACell.Y < FFixedRows || ACell.Y >= FRowCount) return false;
  TypeInfoCumul g;
  TypeInfosCell d;
  if (!GetInfoCumul(ACell.X, ACell.Y, g, d) || g.FLevel >= g.FLevelMax) return false;
  const TRect ligne = CellRect(0, ACell.Y, true);
  // Only a button that deploys: the grey one of a group without children stays as it is.
  const bool deploiementActif = g.DessinCumul != dcTitre && g.EstDeployable() && EstLigneAvecFils(g.NumeroArticle);
  TypeBoutonCumul genre = bcPlus;
  std::int32_t indexCumul = -1;
  TRect bouton;
  if (deploiementActif && SurBoutonDeploiement(g, X))
    bouton = TRect{GetDecalageNiveauCumul(g, true), ligne.Top, GetDecalageTexteCumul(g), ligne.Bottom};
  else if ((indexCumul = BoutonCumulEn(g, X, genre)) >= 0)
  {
    const std::int32_t x = GetDecalageTexteCumul(g) + indexCumul * (LargeurBoutonCumul() + Echelle(3));
    bouton = TRect{x, ligne.Top, x + LargeurBoutonCumul(), ligne.Bottom};
  }
  else
    return false;
  if (bouton == FBoutonGroupeChaud && (FDrapeauxSurvol & cSurvolBoutonCumul)) return true;
  RafraichirAffichage();
  ReinitialiserCelluleSurvolee();
  FBoutonGroupeChaud = bouton;
  TListORBDrawState etat;
  if (EstLigneSelectionnee(ACell.Y - FFixedRows + 1)) etat.Inclure(gdSelected);
  // Drawn over the picture as the paint cycle draws it, in its hot colours.
  MontrerSurcouche([this, g, etat, bouton, indexCumul, genre](TCanvas& ACanvas) {
    TCanvas* avant = CanvasExterne();
    SetCanvasExterne(&ACanvas);
    if (indexCumul < 0)
      DrawDeployButton(bouton, g, etat, true);
    else
      DrawCumulButton(bouton, etat, genre, true);
    SetCanvasExterne(avant);
  });
  Ecran::AppliquerCurseur(this, crKVClic);
  FDrapeauxSurvol = cSurvolBoutonCumul;
  return true;
}

std::int32_t TKovalinListe::GetTailleFlecheTri(const TRect& ARect, std::int32_t& AY)
{
  std::int32_t taille = static_cast<std::int32_t>(std::lround(ExtentZero().cy * 3.0 / 4.0));
  if (taille % 2 == 0) ++taille;
  AY = ARect.Bottom - (taille + 1) / 4;
  return taille;
}

TRect TKovalinListe::DessinerFlecheTri(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACleTri)
{
  std::int32_t y = 0;
  std::int32_t taille = GetTailleFlecheTri(ARect, y);
  if (ACleTri == 2) taille -= 2;
  const std::int32_t sens = FSource ? FSource->GetSensTris()[static_cast<std::size_t>(std::clamp(ACleTri, 1, 2) - 1)] : 1;
  const std::int32_t x = ARect.Left + (ARect.Right - ARect.Left - taille) / 2;
  const bool cle1 = ACleTri == 1;
  return DrawTriangleArrow(ACanvas, x, y, taille, sens >= 0 ? 2 : 3, cle1 ? clWhite : clBlack, cle1 ? clBlack : clWhite);
}

void TKovalinListe::DessinerMarquesSelection(TCanvas& ACanvas)
{
  if (FORBOptions.Contient(SansSelection) || CanvasSansHandle()) return;
  std::set<std::int32_t> lignes;
  if (FOptions.Contient(goCellSelect))
    for (const TListCoord& c : FSel.Cellules()) lignes.insert(c.Y);
  else
    for (std::uint32_t rang : FSel.Lignes()) lignes.insert(static_cast<std::int32_t>(rang) + FFixedRows - 1);
  if (lignes.empty()) return;
  TInfosDessin info;
  CalculerInfosDessin(info);
  const std::int32_t droite = FFixedCols > 0 ? info.Horz.LimiteFixe - info.Horz.EpaisseurLigne : CellRect(info.Horz.Premiere, FFixedRows, true).Right;
  const TypeCellSelectKind genre = FOptions.Contient(goCellSelect) ? ctkCell : ctkRow;
  const TColor selection = GetCouleurSelection();
  const std::int32_t e = ScaleToGivenDPI(2, PPI());
  for (std::int32_t l : lignes)
  {
    const TRect c = CellRect(0, l, true);
    if (c.Bottom <= c.Top) continue;
    TRect r{0, c.Top, droite, c.Bottom};
    if (FOnSelectCustomRect) FOnSelectCustomRect(0, l, genre, srdLeftColFixedDraw, r);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    TCanvasHelper::FillRectAlpha(ACanvas, 30, r, clNone, selection);
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = selection;
    ACanvas.FillRect(TRect{r.Right - e, r.Top, r.Right, r.Bottom});
  }
}

void TKovalinListe::DessinerCadreSaisie(TCanvas& ACanvas)
{
  if (!FEnSaisie || FCelluleSaisie.X < 0 || FCelluleSaisie.Y < 0 || CanvasSansHandle()) return;
  const std::int32_t e = ScaleToGivenDPI(2, PPI());
  const TRect c = CellRect(FCelluleSaisie.X, FCelluleSaisie.Y, true);
  TRect r = Agrandi(c, e, e);
  const bool creation = FORBOptions.Contient(AvecCreation) && FCelluleSaisie.Y == FFixedRows - 1;
  if (creation || FCelluleSaisie.Y <= FFixedRows) r.Top = c.Top;
  r.Left = std::max(r.Left, 0);
  r.Right = std::min(r.Right, width());
  for (std::int32_t i = 0; i < e; ++i) Encadrer(ACanvas, Agrandi(r, -i, -i), FCouleurCadreSaisie);
}

void TKovalinListe::CliquerTitre(const std::string& ANomColonne, std::int32_t X, std::int32_t Y)
{
  bool autorise = true;
  if (FSurAutoriserTri) FSurAutoriserTri(X, Y, ANomColonne, autorise);
  // The sort keys are the panel's.
  if (autorise && FConteneur) FConteneur->CliquerTitreTri(ANomColonne, X, Y);
}

void TKovalinListe::BornerCoinHautGauche()
{
  TInfosDessin info;
  CalculerInfosDessin(info);
  const TListCoord max = CalculerHautGaucheMax(TListCoord{FColCount - 1, FRowCount - 1}, info);
  TListCoord hg = FHautGauche;
  if (max.X < hg.X && max.X >= FFixedCols) hg.X = max.X;
  if (max.Y < hg.Y && max.Y >= FFixedRows) hg.Y = max.Y;
  DeplacerHautGauche(hg.X, hg.Y);
}

void TKovalinListe::mouseMoveEvent(QMouseEvent* AEvenement)
{
  QWidget::mouseMoveEvent(AEvenement);
  const QPoint p = AEvenement->position().toPoint();
  MouseMove(EtatDepuisQt(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y());
  if (FGeste == 0 && !FEnGlisser) SurvolerCellule(AEvenement->modifiers(), AEvenement->buttons(), p.x(), p.y());
}

void TKovalinListe::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  const bool montree = FSurcoucheMontree || FDrapeauxSurvol != 0;
  EffacerSurvol();
  if (montree) RafraichirAffichage();
  if (FOnMouseLeave) FOnMouseLeave();
}

void TKovalinListe::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  if (FOnMouseEnter) FOnMouseEnter();
}

// The selection takes the list's colour only while the focus is in it: both changes
// paint the grid again.
void TKovalinListe::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  Invalider();
}

void TKovalinListe::focusOutEvent(QFocusEvent* AEvenement)
{
  QWidget::focusOutEvent(AEvenement);
  Invalider();
}

void TKovalinListe::keyPressEvent(QKeyEvent* AEvenement)
{
  QWidget::keyPressEvent(AEvenement);
  TraiterTouche(AEvenement);
  if (FDrapeauxSurvol & cSurvolCroix)
  {
    EffacerSurvol();
    RafraichirAffichage();
  }
}

void TKovalinListe::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) Invalider();
}

void TKovalinListe::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  Invalider();
}

void TKovalinListe::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant == cMinuterieRecherche)
  {
    ArreterMinuterie(cMinuterieRecherche);
    AnnulerRecherche();
    RafraichirAffichage();
    return;
  }
  if (AIdentifiant == cMinuterieGlisser)
  {
    const QPoint p = mapFromGlobal(QCursor::pos());
    DefilerPendantGlisser(TPoint{p.x(), p.y()});
    return;
  }
  if (AIdentifiant != cMinuterieSurvol) return;
  // The feedback goes once the mouse has left the grid.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  EffacerSurvol();
  RafraichirAffichage();
}

void TKovalinListe::SuivreEnfants(QChildEvent* AEvenement)
{
  // A widget going away may no longer read as one: the count is made again.
  if (AEvenement->type() == QEvent::ChildAdded)
  {
    if (!AEvenement->child() || !AEvenement->child()->isWidgetType()) return;
    // The drop-down list of the cells' combo boxes is the grid's own.
    if (FListeDeroulante && static_cast<QObject*>(FListeDeroulante->Liste()) == AEvenement->child()) return;
    FEnfantsEtrangers = true;
    if (FSurcoucheMontree || FDrapeauxSurvol != 0)
    {
      EffacerSurvol();
      RafraichirAffichage();
    }
    return;
  }
  std::int32_t n = 0;
  for (QObject* o : children())
    if (o->isWidgetType() && o != AEvenement->child()) ++n;
  FEnfantsEtrangers = n > 1;
}

void TKovalinListe::MontrerHint(QHelpEvent* AEvenement)
{
  // The console's hint window; asked again 400 ms after a move while a hint shows.
  const std::string texte = TexteHint(TPoint{AEvenement->pos().x(), AEvenement->pos().y()});
  if (texte.empty())
    Bulle::Cacher();
  else
    Bulle::Afficher(this, AEvenement->globalPos(), texte, FDelaiReaffichageHint);
}

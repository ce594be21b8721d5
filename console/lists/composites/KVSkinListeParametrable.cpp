/*
 * Lets the user see and change how wide each column prints, by scaling the printable width of the
 * page onto a share of the control's own width. Columns keep their widths in tenths of a
 * millimetre. Pixels are derived from them whenever the control, the ratio or the printable width
 * changes, and are turned back only when a column is resized in the grid. The separator marks
 * where the page ends; the dimension band, the hatching and the drag marker all take their
 * position from it, so it must be placed after the widths. Host callbacks take precedence over the
 * column manager.
 */
#include "console/lists/composites/KVSkinListeParametrable.h"

#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QPoint>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"

namespace
{
// Halves to even, as the stored tenths of a millimetre have always been rounded.
std::int32_t Arrondi(double AValeur) { return static_cast<std::int32_t>(std::nearbyint(AValeur)); }
}  // namespace

KV_CLASSE_IMPL(TKVSkinListeParametrable)

TKVSkinListeParametrable::TKVSkinListeParametrable(QWidget* AParent) : TKVCustomGroupBox(AParent)
{
  // Set directly and not through the setter, which would recompute the widths on a list that does
  // not exist yet.
  FRapportPositionHorsZone = 0.8;

  // The band comes before the list: ConfigurerListe sets the title rows, which adjusts the height,
  // and with a parent that reads the band's height.
  FPanelZoneImprimee = new TKVSkinPanel(this);
  FPanelZoneImprimee->SetName("PanelZoneImprimee");
  FPanelZoneImprimee->SetBounds(0, 0, width(), ScaleToDPI(18));
  FPanelZoneImprimee->SetAlignWithMargins(true);
  TMargins marges = FPanelZoneImprimee->Margins();
  marges.Bottom = 3;
  FPanelZoneImprimee->SetMargins(marges);
  FPanelZoneImprimee->SetAlign(alTop);
  FPanelZoneImprimee->SetOnPaint([this](TObject*) { PeindreZoneImprimee(); });

  FListe = new TKVSkinListe(this);
  FListe->SetName("Liste");
  FListe->SetAlign(alClient);
  ConfigurerListe();

  FPanelSeparation = new TKVSkinPanel(this);
  FPanelSeparation->SetName("PanelSeparation");
  FPanelSeparation->SetParentBackground(false);
  // This colour is read back for the hatching and for the arrows of the drag marker, so changing
  // it here changes all three.
  FPanelSeparation->SetColor(CouleurTexteSecondaire());
  FPanelSeparation->SetBounds(0, 0, 2, FPanelZoneImprimee->height());

  FTexteZoneImprimee = LoadResString(KVSkinListeParametrable_RS_ZoneImprimee);
  FTexteMM = LoadResString(KVSkinListeParametrable_RS_MM);

  // A parent given to the constructor is attached while the base class is being built, when this
  // class's event() is not yet in force, so the parent step has to be run by hand.
  if (parentWidget()) ParentRecu();
}

TKVSkinListeParametrable::~TKVSkinListeParametrable()
{
  CommencerDestruction();
  // The children outlive this body: nothing of theirs may call back into it.
  TKovalinListe& g = FListe->Grille();
  g.SetSurEtapePeinture({});
  g.SetSurDessinDeplacementColonne({});
  FListe->SetOnColumnMoved({});
  FListe->SetSurTrierColonnes({});
  FListe->SetOnMouseMove({});
  FListe->SetOnPreTopLeftChanged({});
  FListe->SetSurTailleColonneChangee({});
  FListe->SetSurAccederHint({});
  FPanelZoneImprimee->SetOnPaint({});
}

void TKVSkinListeParametrable::ConfigurerListe()
{
  TKVSkinListe& l = *FListe;
  l.SetORBOptions(TORBOptions{AvecModification});
  l.SetOptions(TListOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving});
  l.SetScrollBars(ssHorizontal);
  l.SetNombreTris(1);
  l.SetFixedCols(0);
  l.LibelleSelection()->SetVisible(false);
  l.LibelleExtraction()->SetVisible(false);
  l.SetDefaultMinColWidth(1);
  l.SetShowHintTitre(true);
  l.SetAvecBouton(bExport, false);
  // The list starts without columns; the OnDefinirColonne step of ParentRecu is where the host can
  // add them. Until then AppliquerLargeurs returns at once.
  l.SetColCount(0);
  SetNombreLignesTitre(1);
  TInfosZoneLibre& zone = l.GetZoneLibre();
  zone.SetCaption("- " + LoadResString(KVSkinListeParametrable_RS_InfoHaut) + "\r\n" + "- " +
                  LoadResString(KVSkinListeParametrable_RS_InfoBas));
  zone.SetVisible(true);

  // The column pointers are refreshed before the move is announced, so whoever handles it works on
  // the new order. The manager hears of the move only when the host has set no callback.
  l.SetOnColumnMoved([this](TObject*, std::int32_t ADe, std::int32_t AVers) {
    NotifierColonnes();
    if (FSurColonneDeplacee)
      FSurColonneDeplacee(this, ADe, AVers);
    else if (FGestionnaire)
      FGestionnaire->ColonneDeplacee();
  });
  l.SetSurTrierColonnes([this](TObject*, TypeTrisChanges ATris) {
    if (FSurTrierColonnes)
      FSurTrierColonnes(this, ATris);
    else if (FGestionnaire)
      FGestionnaire->TrierColonnes(ATris);
  });
  l.SetOnMouseMove([this](TObject*, TKovalinListe::TEtatTouches, std::int32_t X, std::int32_t Y) {
    const TListCoord c = FListe->MouseCoord(X, Y);
    Ecran::AppliquerCurseur(FListe, c.Y >= FListe->FixedRows() ? 1 : 0);
  });
  // Scrolling shifts the band and the separator with the columns. The offset is minus the widths
  // of the columns before the new first one: with columns of 421 and 253 pixels, starting at index
  // 1 gives -421. The index bound keeps the sum within the existing columns.
  l.SetOnPreTopLeftChanged([this](TObject*, TListCoord, TListCoord ANouveau) {
    std::int32_t s = 0;
    for (std::int32_t i = 0; i < ANouveau.X && i < FListe->ColCount(); ++i) s += FListe->Grille().ColWidth(i);
    FDecalage = -s;
    PositionnerSeparation();
  });
  l.SetSurTailleColonneChangee([this](TObject*, std::int32_t ANumero) { TailleColonneChangee(ANumero); });
  l.SetSurAccederHint([this](TObject*, std::int32_t AColonne, std::int32_t ALigne, const std::string&, std::int32_t&) {
    return HintCellule(AColonne, ALigne);
  });
  TKovalinListe& g = l.Grille();
  g.SetSurEtapePeinture([this](std::int32_t AEtape, bool&) {
    if (AEtape == 2) PeindreHachures();
  });
  g.SetSurDessinDeplacementColonne([this](TCanvas& ACanvas, std::int32_t APosition, const TRect& AMarqueur) {
    PeindreMarqueurDeplacement(ACanvas, APosition, AMarqueur);
  });
}

void TKVSkinListeParametrable::Loaded()
{
  SetCaption(" " + LoadResString(KVSkinListeParametrable_RS_Titre) + " ");
}

// ---------------------------------------------------------------------------
// Properties.

void TKVSkinListeParametrable::SetRapportPositionHorsZone(double AValeur)
{
  // Written as a negated range so that NaN is refused too. A refused value leaves the ratio and
  // the layout as they were.
  if (!(AValeur > 0.0 && AValeur <= 1.0)) return;
  FRapportPositionHorsZone = AValeur;
  RecalculerZone();
}

std::int32_t TKVSkinListeParametrable::NombreLignesTitre() const { return FListe->FixedRows(); }

// Whatever the number of titles, exactly one body row follows them. The height depends on the
// rows, so it is adjusted last.
void TKVSkinListeParametrable::SetNombreLignesTitre(std::int32_t AValeur)
{
  // The rows first: the grid keeps at least one row below its title rows.
  FListe->SetRowCount(AValeur + 1);
  FListe->SetFixedRows(AValeur);
  AjusterHauteur();
}

std::int32_t TKVSkinListeParametrable::NombreTris() const { return FListe->NombreTris(); }

void TKVSkinListeParametrable::SetNombreTris(std::int32_t AValeur) { FListe->SetNombreTris(AValeur); }

void TKVSkinListeParametrable::SetLargeurImprimableMM(double AValeur)
{
  FLargeurImprimableMM = AValeur;
  AppliquerLargeurs();
  // Needed even though the widths were just applied: with no columns that step stops early, and
  // the band would go on showing the old millimetres.
  FPanelZoneImprimee->update();
}

// ---------------------------------------------------------------------------
// Conversions.

double TKVSkinListeParametrable::MillimetresDePixels(double ALargeur) const
{
  // Either measure at zero or below means the scale is not known yet. Returning 0 also avoids a
  // division by zero, here and in the reverse conversion.
  if (FLargeurImprimableMM <= 0.0 || FLargeurImprimablePixels <= 0) return 0.0;
  return ALargeur * FLargeurImprimableMM / FLargeurImprimablePixels;
}

std::int32_t TKVSkinListeParametrable::PixelsDeMillimetres(double AMillimetres) const
{
  if (FLargeurImprimableMM <= 0.0 || FLargeurImprimablePixels <= 0) return 0;
  // With 190 mm shown on 800 pixels, a 25 mm column gives 25 * 800 / 190 = 105.26, so 105 pixels.
  return Arrondi(AMillimetres * FLargeurImprimablePixels / FLargeurImprimableMM);
}

// Takes a position counted from 1, not a column number: the two part ways once columns are moved.
// The stored tenths become whole millimetres, halves going to even, so 245 gives 24 and 255 gives
// 26. A position without a column counts as 0.
std::int32_t TKVSkinListeParametrable::MillimetresColonne(std::int32_t APosition) const
{
  const TAbstractInfoColonne* c = FListe->GetColonne(FListe->GetNumeroColonneAPosition(APosition));
  return c ? Arrondi(c->LargeurMM / 10.0) : 0;
}

std::string TKVSkinListeParametrable::TexteZoneImprimee() const
{
  return FTexteZoneImprimee + " " + std::to_string(Arrondi(FLargeurImprimableMM)) + " " + FTexteMM;
}

std::string TKVSkinListeParametrable::HintCellule(std::int32_t AColonne, std::int32_t ALigne) const
{
  if (ALigne <= 0) return {};
  return std::to_string(MillimetresColonne(AColonne)) + " " + FTexteMM;
}

// ---------------------------------------------------------------------------
// Layout.

bool TKVSkinListeParametrable::event(QEvent* AEvenement)
{
  const bool resultat = TKVCustomGroupBox::event(AEvenement);
  if (AEvenement->type() == QEvent::ParentChange && parentWidget() && !EnEtat(csDestroying)) ParentRecu();
  return resultat;
}

// The columns must be defined before the widths are applied, or there is nothing to size. This
// runs at each change of parent, so the host's callback can be called several times and must cope
// with columns already there.
void TKVSkinListeParametrable::ParentRecu()
{
  AjusterHauteur();
  if (FSurDefinirColonne) FSurDefinirColonne(this);
  AppliquerLargeurs();
}

void TKVSkinListeParametrable::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomGroupBox::resizeEvent(AEvenement);
  RecalculerZone();
}

void TKVSkinListeParametrable::RecalculerZone()
{
  // Truncated, so the zone never exceeds the requested share: 0.8 of 1001 pixels gives 800.
  FLargeurImprimablePixels = static_cast<std::int32_t>(std::trunc(FRapportPositionHorsZone * width()));
  AppliquerLargeurs();
}

void TKVSkinListeParametrable::AppliquerLargeurs()
{
  TKVSkinListe& l = *FListe;
  // The separator is not moved either when there are no columns.
  if (l.ColCount() <= 0) return;
  // Widths set here are not the user's: they must not come back as millimetres.
  l.SetSurTailleColonneChangee({});
  struct TRebrancher
  {
    TKVSkinListeParametrable* Organiseur;
    // Reconnects on the way out of the function, after the separator has been placed, whichever
    // way the function ends.
    ~TRebrancher()
    {
      Organiseur->FListe->SetSurTailleColonneChangee(
          [o = Organiseur](TObject*, std::int32_t ANumero) { o->TailleColonneChangee(ANumero); });
    }
  } rebrancher{this};
  for (std::int32_t i = 1; i <= l.ColCount(); ++i)
  {
    const std::int32_t numero = l.GetNumeroColonneAPosition(i);
    TAbstractInfoColonne* c = l.GetColonne(numero);
    if (!c) continue;
    const std::int32_t largeur = PixelsDeMillimetres(MillimetresColonne(i));
    // The width goes to both the column's record and the grid, because TailleColonneChangee later
    // reads the record while the separator is placed from the grid's widths.
    c->Largeur = largeur;
    l.Grille().SetLargeurColonne(numero, largeur);
  }
  PositionnerSeparation();
}

// Columns that fit whole count with their real pixels and grid lines; only the remaining
// millimetres are converted, which keeps rounding errors from adding up. On 800 pixels for 190 mm,
// with one-pixel lines, columns of 100, 60 and 50 mm measure 421, 253 and 211. The first two end
// at 676, the third does not fit, and the 30 mm left add 126: the separator stands at 802, inside
// the third column.
void TKVSkinListeParametrable::PositionnerSeparation()
{
  if (FLargeurImprimableMM <= 0.0 || FLargeurImprimablePixels <= 0) return;
  const TKovalinListe& g = FListe->Grille();
  std::int32_t pixels = 0;
  double millimetres = 0.0;
  for (std::int32_t i = 0; i < g.ColCount(); ++i)
  {
    const std::int32_t w = g.ColWidth(i);
    if (pixels + w >= FLargeurImprimablePixels) break;
    millimetres += MillimetresColonne(i + 1);
    pixels += w + g.ListLineWidth();
  }
  const std::int32_t gauche =
      FPanelZoneImprimee->x() + FDecalage + pixels + PixelsDeMillimetres(FLargeurImprimableMM - millimetres);
  FPanelSeparation->SetBounds(gauche, FPanelZoneImprimee->y(), FPanelSeparation->width(),
                              FPanelZoneImprimee->height() + g.height());
  FPanelSeparation->raise();
  FPanelZoneImprimee->update();
  // The hatch beyond the separator is part of the grid's picture.
  FListe->Grille().Invalider();
}

void TKVSkinListeParametrable::AjusterHauteur()
{
  // Without a parent nothing is sized; ParentRecu calls this again once there is one.
  if (!parentWidget() || EnEtat(csDestroying)) return;
  SetHauteurClient(FListe->Disposition().GetHauteurTotale() + FPanelZoneImprimee->height() + 3 * FListe->DefaultRowHeight());
  raise();
}

// ---------------------------------------------------------------------------
// Events.

void TKVSkinListeParametrable::NotifierColonnes()
{
  if (FActualiserPointeurInfosColonne)
    FActualiserPointeurInfosColonne(this);
  else if (FGestionnaire)
    FGestionnaire->ActualiserPointeurInfosColonne();
}

void TKVSkinListeParametrable::TailleColonneChangee(std::int32_t ANumero)
{
  if (TAbstractInfoColonne* c = FListe->GetColonne(ANumero))
    c->LargeurMM = Arrondi(MillimetresDePixels(c->Largeur * 10.0));
  NotifierColonnes();
}

// ---------------------------------------------------------------------------
// Painting.

void TKVSkinListeParametrable::PeindreZoneImprimee()
{
  TKVSkinPanel& bande = *FPanelZoneImprimee;
  TCanvas c(&bande);
  InitialiserPolice(&c.Font(), fsBold, 10, CouleurTexteSecondaire());
  c.Font().SetPixelsPerInch(bande.logicalDpiY());
  c.Pen().Color = c.Font().Color();
  const std::int32_t h = bande.height();
  // Makes the arrow size s - 1 odd whatever the band's height: 15 for 18, 17 for 19.
  const std::int32_t s = h % 2 == 0 ? h - 2 : h - 1;
  const TColor couleur = c.Pen().Color;
  const TRect gauche = DrawTriangleArrow(c, FDecalage, 1, s - 1, 0, couleur, couleur);
  const std::int32_t xDroite = FPanelSeparation->x() - 2 * gauche.Width();
  DrawTriangleArrow(c, xDroite, 1, s - 1, 1, couleur, couleur);
  const std::int32_t epaisseur = ScaleToDPI(2);
  c.Pen().Width = epaisseur;
  const std::int32_t y = (h - epaisseur) / 2 + 1;
  c.Polyline({TPoint{FDecalage + epaisseur, y}, TPoint{xDroite - epaisseur, y}});
  c.Pen().Width = 1;
  // The text interrupts the dimension line: it sits on the band's own background.
  const std::string texte = " " + TexteZoneImprimee() + " ";
  const TRect zone{FDecalage, 0, xDroite, h};
  const TSize taille = c.TextExtent(texte);
  const std::int32_t largeur = std::min(taille.cx, zone.Width());
  const TRect fond{zone.Left + (zone.Width() - largeur) / 2, (h - taille.cy) / 2,
                   zone.Left + (zone.Width() - largeur) / 2 + largeur, (h - taille.cy) / 2 + taille.cy};
  c.Brush().Style = bsSolid;
  // The colour the band shows, whether its own or its parent's through it.
  const QColor fondBande = bande.palette().color(bande.backgroundRole());
  c.Brush().Color = RGB(fondBande.red(), fondBande.green(), fondBande.blue());
  c.FillRect(fond);
  c.Brush().Style = bsClear;
  DrawTextInRect(c, zone, texte, 2, DESSIN_LIGNE_SIMPLE, clNone);
}

void TKVSkinListeParametrable::PeindreHachures()
{
  // No separator is placed before the printable widths are known: nothing lies beyond it.
  if (FLargeurImprimableMM <= 0.0 || FLargeurImprimablePixels <= 0) return;
  TKovalinListe& g = FListe->Grille();
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  // The separator is placed in this control's coordinates while the hatching is drawn on the
  // grid's canvas, hence the conversion.
  const QPoint droite = g.mapFrom(this, QPoint(FPanelSeparation->x() + FPanelSeparation->width(), 0));
  TCanvas& c = g.GetCanvasCourant();
  c.Brush().Color = FPanelSeparation->Color();
  c.Brush().Style = bsBDiagonal;
  c.FillRect(TRect{droite.x(), -1, g.BitmapHorsEcran().Width(), info.Vert.LimiteGrille});
  // Restores the solid style so that what the grid paints next on this canvas is not hatched.
  c.Brush().Style = bsSolid;
}

void TKVSkinListeParametrable::PeindreMarqueurDeplacement(TCanvas& ACanvas, std::int32_t APosition,
                                                          const TRect& AMarqueur)
{
  TKovalinListe& g = FListe->Grille();
  const std::int32_t m = Arrondi(MillimetresDePixels(AMarqueur.Width()));
  const std::int32_t hauteurLigne = g.DefaultRowHeight();
  std::int32_t a = 0;
  if (FLargeurImprimableMM > 0.0 && FLargeurImprimablePixels > 0)
  {
    const std::int32_t separation = g.mapFrom(this, QPoint(FPanelSeparation->x(), 0)).x();
    // The dragged column enters the total through the marker's width, so the loop skips it. With
    // others of 100 and 60 mm and a 126 pixel marker on the 800 for 190 scale, 30 + 160 = 190 and
    // the page counts as filled.
    std::int32_t p = 0, t = m;
    for (std::int32_t i = 0; i < g.ColCount(); ++i)
    {
      if (i != APosition)
      {
        p += g.ColWidth(i);
        t += MillimetresColonne(i + 1);
      }
      if (p < separation) p += g.ListLineWidth();
    }
    // The columns exactly fill the printable width: the bar sits on the separator.
    const bool rempli = t == Arrondi(FLargeurImprimableMM);
    const std::int32_t x = rempli ? separation : p + AMarqueur.Width();
    const TColor rouge = CouleurRouge(false);
    ACanvas.Pen().Width = 1;
    ACanvas.Pen().Style = psSolid;
    ACanvas.Pen().Color = rouge;
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = rouge;
    const TRect barre{x - 2, AMarqueur.Top, x + 2, AMarqueur.Bottom};
    ACanvas.Rectangle(barre);
    if (rempli)
    {
      // Also pushes the text to the right, clear of the arrow; it stays 0 when no arrows are
      // drawn. A 20 pixel row gives arrows of 10, centred in the last row of the marker.
      a = hauteurLigne / 2;
      const std::int32_t y = AMarqueur.Bottom - hauteurLigne + (hauteurLigne - a) / 2;
      const TColor couleur = FPanelSeparation->Color();
      DrawTriangleArrow(ACanvas, barre.Left - (a / 2) - (a % 2) - 2, y, a, 1, couleur, couleur);
      DrawTriangleArrow(ACanvas, barre.Right + 2, y, a, 0, couleur, couleur);
    }
  }
  const std::string texte = std::to_string(m) + " " + FTexteMM;
  ACanvas.Font().SetPixelsPerInch(g.PPI());
  ACanvas.Font().SetName(g.PoliceListe().Name());
  ACanvas.Font().SetColor(g.Font().Color());
  ACanvas.Font().SetStyle(fsBold);
  ACanvas.Font().SetSize(12);
  ACanvas.Brush().Style = bsClear;
  // Near the right edge the text is pulled back to stay inside the grid: 500 pixels wide with a 60
  // pixel text, it starts at 440 at the latest.
  const std::int32_t gauche = std::min(AMarqueur.Right + a + 4, g.width() - ACanvas.TextWidth(texte));
  ACanvas.TextOut(gauche, AMarqueur.Bottom - static_cast<std::int32_t>(std::trunc(hauteurLigne * 1.1)), texte);
}

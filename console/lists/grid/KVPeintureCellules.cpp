// The shared services of the cell paint procedures and the text-family procedures.
#include "console/lists/grid/KVPeintureCellules.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/skin/Couleur.h"

namespace
{
bool Avec(TListORBDrawState AEtat, TORBDrawState AE) { return AEtat.Contient(AE); }
// The set comes in by value, so the added flag is in the returned copy and the caller's own state
// stays as it was. Moins works the same way, which lets both be nested inside an argument.
TListORBDrawState Plus(TListORBDrawState AEtat, TORBDrawState AE)
{
  AEtat.Inclure(AE);
  return AEtat;
}
TListORBDrawState Moins(TListORBDrawState AEtat, TORBDrawState AE)
{
  AEtat.Exclure(AE);
  return AEtat;
}

constexpr TColor GrisD9 = RGB(0xD9, 0xDB, 0xDC);
constexpr TColor GrisE2 = RGB(0xE2, 0xE2, 0xE2);
constexpr TColor GrisED = RGB(0xED, 0xED, 0xED);
constexpr TColor Gris6B = RGB(0x6B, 0x6E, 0x77);
constexpr TColor Gris4B = RGB(0x4B, 0x4B, 0x4B);
// The selection of a list the focus is not in: a grey its white text reads on at 4.5:1, with
// the row's translucent mark over it too.
constexpr TColor SelectionSansFocus = RGB(0x55, 0x58, 0x5F);

// Name, size and style of AModele; the canvas keeps its density and colour.
void AppliquerPolice(TCanvas& ACanvas, const TFont& AModele)
{
  TFont& f = ACanvas.Font();
  f.SetName(AModele.Name());
  f.SetSize(AModele.Size());
  f.SetStyle(AModele.Style());
}
}  // namespace

TPeintureCellules::TPeintureCellules() = default;

// When this body runs, the derived TKovalinListe part is already destroyed, so only this class's
// own members may be used here and Grille() must not be called. The list does not own its
// documents, but each pointer is dereferenced, so a destroyed document must have left the list
// before this point.
TPeintureCellules::~TPeintureCellules()
{
  // A cached document outliving the grid must not call back into it.
  for (THtmlDocument* d : FDocumentsSuivis) d->SetOnDestroy(nullptr);
}

// The cast is unchecked: it holds only because each object of this class is the base part of a
// TKovalinListe. Building a TPeintureCellules on its own, or under another derived class, would
// make every call through Grille() undefined.
TKovalinListe& TPeintureCellules::Grille() { return static_cast<TKovalinListe&>(*this); }
const TKovalinListe& TPeintureCellules::Grille() const { return static_cast<const TKovalinListe&>(*this); }
// Asked of the grid at each call and not kept, because TPasseExport changes the installed canvas.
// The same procedure can thus paint in one call and record in the next.
TCanvas& TPeintureCellules::Canvas() { return Grille().GetCanvasCourant(); }

// ---------------------------------------------------------------------------
// Metrics.

std::int32_t TPeintureCellules::ScaleListe(std::int32_t N) const { return Grille().Echelle(N); }

std::int32_t TPeintureCellules::ZoomListe(std::int32_t N) const
{
  // Rounds to the nearest pixel with halves away from zero: 5 at a zoom of 1.5 is 7.5 and gives 8.
  // N must already be in device pixels; a 96 DPI design size goes through ScaleListe instead, or
  // the density would be left out.
  return static_cast<std::int32_t>(std::lround(N * Grille().RatioZoom()));
}

// The result follows whatever font the canvas holds, so PreparerPoliceCellule or
// PreparerPoliceTitre has to run first when the list or title font is the one to measure.
TSize TPeintureCellules::MesurerChiffre() { return Canvas().TextExtent("0"); }

void TPeintureCellules::PreparerPoliceCellule() { AppliquerPolice(Canvas(), Grille().PoliceListe()); }

void TPeintureCellules::PreparerPoliceTitre() { AppliquerPolice(Canvas(), Grille().PoliceTitre()); }

// ---------------------------------------------------------------------------
// Colours.

TColor TPeintureCellules::GetCouleurSelection() const
{
  const TKovalinListe& g = Grille();
  // Tested before any focus lookup, so an open input keeps the focused colour wherever the focus
  // widget is.
  if (g.EnSaisie()) return CouleurSelection();
  const QWidget* fenetre = g.window();
  if (fenetre == &g) return SelectionSansFocus;  // no parent form
  // QWidget::focusWidget gives the window's own remembered focus child, even while another window
  // is active. Switching to another application therefore does not by itself turn the selection
  // grey; moving the focus elsewhere in this window does.
  const QWidget* actif = fenetre->focusWidget();
  if (!actif) return SelectionSansFocus;
  // isAncestorOf is false for the widget itself, hence the separate equality test. A null widget
  // answers false, so a grid without a container is simply judged on its own focus.
  auto dedans = [actif](const QWidget* w) { return w && (actif == w || w->isAncestorOf(actif)); };
  if (dedans(&g) || dedans(g.Conteneur())) return CouleurSelection();
  return SelectionSansFocus;
}

TColor TPeintureCellules::CouleurLigneFixe() const { return EstModeSombre() ? Gris6B : RGB(0xC5, 0xC5, 0xC5); }
TColor TPeintureCellules::CouleurFondOmbre() const { return EstModeSombre() ? Gris4B : GrisE2; }
TColor TPeintureCellules::CouleurTexteOmbre() const { return EstModeSombre() ? RGB(0xF6, 0xF6, 0xF6) : Gris6B; }
TColor TPeintureCellules::CouleurFondDesactive() const { return GrisD9; }

bool TPeintureCellules::EstNiveauIntermediaire(std::int32_t ALevel, std::int32_t ALevelMax)
{
  // A maximum of zero or less counts each level as intermediate, so such a line gets a grouping
  // colour. With a maximum of 3, levels 1 and 2 are intermediate and level 3 is not.
  return ALevelMax <= 0 || ALevel < ALevelMax;
}

TColor TPeintureCellules::GetCouleurFondCumul(TListORBDrawState AState, std::int32_t ALevel, std::int32_t ALevelMax) const
{
  if (Avec(AState, gdSelected)) return Grille().CouleurSelectionCycle();
  // Only -1 is replaced by the grid's own level count; the replacement must come before the tests
  // below, which all depend on the maximum.
  if (ALevelMax == -1) ALevelMax = Grille().NombreNiveaux();
  // The deepest level is coloured as an ordinary non-editable cell, not as a group. With a maximum
  // of 5, level 5 stops here, while level 3 goes on to GrisD9 and level 4 to GrisE2.
  if (!EstNiveauIntermediaire(ALevel, ALevelMax)) return Grille().CouleurFondCellule(Plus(AState, gdNotEditable));
  if (ALevelMax <= 2) return Grille().JeuxCouleurs().CouleurClaire;
  if (ALevelMax <= 5)
  {
    switch (ALevel)
    {
      case 1: return Grille().JeuxCouleurs().CouleurMoyen;
      case 2: return Grille().JeuxCouleurs().CouleurClaire;
      case 3: return GrisD9;
      default: return GrisE2;
    }
  }
  // Deeper groupings start one shade darker, so each of the first levels keeps a distinct colour.
  // With a maximum of 7, levels 1 to 4 differ, and levels 5 and 6 share GrisE2.
  switch (ALevel)
  {
    case 1: return Grille().JeuxCouleurs().CouleurFoncee;
    case 2: return Grille().JeuxCouleurs().CouleurMoyen;
    case 3: return Grille().JeuxCouleurs().CouleurClaire;
    case 4: return GrisD9;
    default: return GrisE2;
  }
}

TColor TPeintureCellules::GetCouleurTexteCumul(TListORBDrawState AState, std::int32_t ALevel,
                                               std::int32_t ALevelMax) const
{
  if (Avec(AState, gdSelected)) return CouleurTexteSelection();
  // Derived from the background the same arguments produce, so a change in the level colours
  // carries over to the text without a second table to maintain.
  return CouleurTexteContrastee(GetCouleurFondCumul(AState, ALevel, ALevelMax));
}

void TPeintureCellules::GetCouleursTotal(TListORBDrawState AState, TypeTotalStyle AStyle, TColor& ABackground,
                                         TColor& ATextColor) const
{
  if (Avec(AState, gdSelected))
  {
    // Selection overrides the total style altogether, and both outputs are set before leaving.
    ABackground = Grille().CouleurSelectionCycle();
    ATextColor = CouleurTexteSelection();
    return;
  }
  // There is no default branch: a value outside the three styles leaves both references untouched,
  // so callers must initialise them first.
  switch (AStyle)
  {
    case tsDarkTotal:
      // The dark style singles out alternate 1 and the light ones alternate 2. A state with
      // neither flag gets Gris6B or GrisE2.
      ABackground = Avec(AState, gdAlternate1) ? Gris4B : Gris6B;
      ATextColor = clWhite;
      break;
    case tsLightTotal:
    case tsAverage:
      ABackground = Avec(AState, gdAlternate2) ? GrisED : GrisE2;
      ATextColor = clBlack;
      break;
  }
}

TListORBDrawState TPeintureCellules::AjouterEtatAlterne(std::int32_t ARow, TListORBDrawState AState) const
{
  // Counting starts after the fixed rows, so adding a header row does not shift the striping. With
  // 2 fixed rows, row 2 gives remainder 0 and alternate 1, row 3 gives alternate 2. The flag is
  // added without removing the other one, so AState should arrive with neither.
  return Plus(AState, ((ARow - Grille().FixedRows()) % 2 == 0) ? gdAlternate1 : gdAlternate2);
}

// ---------------------------------------------------------------------------
// Paint spy.

// Only the outermost procedure of a cell is named: one that delegates records once.
void TPeintureCellules::EntrerProcPeinture(const char* ANom)
{
  TPeintreListe& p = Grille().Peintre();
  if (!TPeintreListe::EspionPeinture()) return;
  // Depth zero means no procedure of this cell is in progress. Nested calls, such as DrawTitle
  // reaching DrawTitleExt, only deepen the spy, and so the outer name is kept.
  if (p.ProfondeurEspion() == 0)
    p.EspionnerProcedure(ANom);
  else
    p.ApprofondirEspion();
}

void TPeintureCellules::SortirProcPeinture() { Grille().FinProcPeinture(); }

void TPeintureCellules::ViderEspion()
{
  Grille().Peintre().OublierProceduresEspionnees();
}

// ---------------------------------------------------------------------------
// Export.

TCanvasExportCSV* TPeintureCellules::CanvasExport()
{
  // Null both when nothing is installed and when the installed canvas is of another type, so each
  // caller tests the pointer before use.
  return dynamic_cast<TCanvasExportCSV*>(Grille().CanvasExportInstalle());
}

bool TPeintureCellules::ExportHint()
{
  const TCanvasExportCSV* e = CanvasExport();
  return e && e->ModeExport() == meHint;
}

bool TPeintureCellules::ExportCalcSize()
{
  const TCanvasExportCSV* e = CanvasExport();
  return e && e->ModeExport() == meCalcSize;
}

bool TPeintureCellules::TexteExport(const TRect& ARect, TRect& AOutRect, std::int32_t AOffset, const std::string& AText,
                                    TFontStyles AStyle, TColor AFontColor, TColor ABrushColor)
{
  // Set before the export test, so the caller gets a defined rectangle whichever way the call
  // ends.
  AOutRect = ARect;
  // This answer decides between recording and painting. False sends the caller on to its drawing
  // code with the canvas font and brush still untouched.
  if (!Grille().CanvasSansHandle()) return false;
  TCanvas& c = Canvas();
  // Style and colours go onto the canvas before the text is added, since AjouterTexte receives
  // only a position and the string.
  c.Font().SetStyle(AStyle);
  c.Font().SetColor(AFontColor);
  c.Brush().Color = ABrushColor;
  TSize e{};
  if (TCanvasExportCSV* x = CanvasExport())
    e = x->AjouterTexte(ARect.Left + AOffset, ARect.Top, AText);
  // An extent without width keeps the full cell rectangle set at the start. Otherwise the result
  // hugs the text: a cell at (10, 20) with offset 4 and a 30 by 12 extent gives left 14, top 20,
  // right 44, bottom 32. The offset is in device pixels, already scaled.
  if (e.cx > 0) AOutRect = TRect{ARect.Left + AOffset, ARect.Top, ARect.Left + AOffset + e.cx, ARect.Top + e.cy};
  return true;
}

bool TPeintureCellules::TexteExportEnPoint(std::int32_t AX, std::int32_t AY, const std::string& AText,
                                           TFontStyles AStyle, TColor AFontColor, TColor ABrushColor)
{
  TRect r;
  // The empty rectangle serves only to carry the point, and the extent returned in r is dropped.
  return TexteExport(TRect{AX, AY, AX, AY}, r, 0, AText, AStyle, AFontColor, ABrushColor);
}

bool TPeintureCellules::EnregistrerTexteExport(TRect& AResult, const TRect& ARect, std::int32_t AMargin,
                                               const std::string& AText, TFontStyles AStyle, TColor AFontColor,
                                               TColor ABrushColor)
{
  return TexteExport(ARect, AResult, AMargin, AText, AStyle, AFontColor, ABrushColor);
}

TPasseExport::TPasseExport(TKovalinListe& AGrille, TModeExport AMode) : FGrille(AGrille), FAncien(nullptr)
{
  // Measured at the grid's density, as the bitmap's canvas is after a paint.
  if (AGrille.BitmapHorsEcran().Canvas().PixelsPerInch() != AGrille.PPI())
    AGrille.BitmapHorsEcran().SetPixelsPerInch(AGrille.PPI());
  // Fetched after the density adjustment above, because the recording canvas is built from this
  // source.
  TCanvas& source = AGrille.GetCanvasCourant();
  FCanvas = std::make_unique<TCanvasExportCSV>(source, AGrille.GetMargeCellule(), AGrille.GetMargeImage());
  FCanvas->SetModeExport(AMode);
  FCanvas->Reinitialiser();
  // The previous canvas is remembered before the new one replaces it, so nested passes unwind
  // correctly if they end in reverse order. Installing comes last: an exception earlier in the
  // constructor leaves the grid's canvas as it was, although no destructor would run.
  FAncien = AGrille.CanvasExportInstalle();
  AGrille.SetCanvasExport(FCanvas.get());
}

// The body runs before the members are destroyed, so the grid is given back its former canvas
// before FCanvas frees the recording one. It never holds a pointer to a freed canvas.
TPasseExport::~TPasseExport() { FGrille.SetCanvasExport(FAncien); }

void TPasseExport::DebuterCellule(const TRect& ACellRect)
{
  // One recording canvas serves the whole pass, so this has to be called for each cell before its
  // paint procedure.
  FCanvas->Reinitialiser();
  FCanvas->SetCellRect(ACellRect);
}

// ---------------------------------------------------------------------------
// Text procedures.

void TPeintureCellules::FillStdCell(const TRect& ARect, TListORBDrawState AState)
{
  TProcPeinture espion(*this, "FillStdCell");
  TCanvas& c = Canvas();
  // Only the brush style is put back at the end; the brush keeps the cell's background colour.
  const TBrushStyle style = c.Brush().Style;
  c.Brush().Style = bsSolid;
  c.Brush().Color = Grille().CouleurFondCellule(AState);
  c.FillRect(ARect);
  c.Brush().Style = style;
}

// Records or paints an ordinary cell, choosing colours from the state and leaving the layout to
// DrawCellText. A fixed cell is handed over before the spy is entered, and AVAlign and AMargin are
// not passed on: it is laid out at the top with the standard padding.
TRect TPeintureCellules::DrawStdCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                     TAlignment AHAlign, TFontStyles AFontStyle, TColor AFontColor,
                                     TBrushStyle ABrushStyle, TVerticalAlignment AVAlign, std::int32_t AMargin)
{
  // A fixed cell is recorded under its own name.
  if (Avec(AState, gdFixed))
    return DrawFixedCell(ARect, AText, AState, AHAlign, AFontStyle, AFontColor, ABrushStyle);
  TProcPeinture espion(*this, "DrawStdCell");
  // From here the margin is in device pixels. An AMargin of 10 at 144 DPI and zoom 1 becomes 15,
  // while MARGE_CELLULE becomes the scaled padding of 4.
  const std::int32_t marge = AMargin == MARGE_CELLULE ? GetMargeCellule() : ScaleListe(AMargin);
  TRect resultat;
  // The selected flag is removed for the recorded background, so an export does not depend on
  // which row happens to be selected.
  if (EnregistrerTexteExport(resultat, ARect, marge, AText, AFontStyle, AFontColor,
                             Grille().CouleurFondCellule(Moins(AState, gdSelected))))
    return resultat;
  TCanvas& c = Canvas();
  // With bsClear nothing is filled, and the text goes over what the caller has already painted.
  // Any other style fills the cell first.
  if (ABrushStyle == bsClear)
    c.Brush().Style = bsClear;
  else
  {
    c.Brush().Style = ABrushStyle;
    c.Brush().Color = Grille().CouleurFondCellule(AState);
    c.FillRect(ARect);
  }
  c.Font().SetColor(Grille().CouleurTexteCellule(AState, AFontColor));
  // Option 2 sets only bit 1: the text may take several lines and is not shortened with an
  // ellipsis.
  return DrawCellText(ARect, AText, AState, marge, AHAlign, AVAlign, AFontStyle, 2);
}

TRect TPeintureCellules::DrawFixedCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                       TAlignment AHAlign, TFontStyles AFontStyle, TColor AFontColor,
                                       TBrushStyle ABrushStyle)
{
  TProcPeinture espion(*this, "DrawFixedCell");
  const std::int32_t marge = GetMargeCellule();
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, marge, AText, AFontStyle, AFontColor,
                             Grille().CouleurFondCellule(Plus(Moins(AState, gdSelected), gdNotEditable))))
    return resultat;
  TCanvas& c = Canvas();
  c.Font().SetColor(Grille().CouleurTexteCellule(AState, AFontColor));
  if (ABrushStyle == bsClear)
    c.Brush().Style = bsClear;
  else
  {
    c.Brush().Style = ABrushStyle;
    c.Brush().Color = Grille().CouleurFondCellule(Plus(AState, gdNotEditable));
    c.FillRect(ARect);
  }
  // An editable fixed cell goes on to the input-box look. The clear style is excluded because the
  // call below takes its frame colour from the brush, which only the filling branch has set.
  if (Avec(AState, gdNotEditable) || ABrushStyle == bsClear)
    return DrawCellText(ARect, AText, AState, marge, AHAlign, taAlignTop, AFontStyle, 2);
  return DrawEditableBase(ARect, AText, AState, c.Brush().Color, AHAlign, AFontColor, AFontStyle);
}

TRect TPeintureCellules::DrawShadeCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                       TAlignment AHAlign, TFontStyles AFontStyle, std::int32_t AMargin)
{
  TProcPeinture espion(*this, "DrawShadeCell");
  const std::int32_t marge = AMargin == MARGE_CELLULE ? GetMargeCellule() : ScaleListe(AMargin);
  TCanvas& c = Canvas();
  // The shade colours apply whatever AState holds, so selection does not change this cell's
  // background; the state only goes on to the text layout.
  c.Brush().Color = CouleurFondOmbre();
  c.Font().SetColor(CouleurTexteOmbre());
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, marge, AText, AFontStyle, CouleurTexteOmbre(), CouleurFondOmbre()))
    return resultat;
  c.Brush().Style = bsSolid;
  c.FillRect(ARect);
  return DrawCellText(ARect, AText, AState, marge, AHAlign, taAlignTop, AFontStyle, 2);
}

// The common base of the editable cells: ABackground is the colour of the surrounding row, not of
// the box. It does not enter the spy itself, so the calling procedure's name is the one recorded.
TRect TPeintureCellules::DrawEditableBase(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                          TColor ABackground, TAlignment AHAlign, TColor AFontColor,
                                          TFontStyles AFontStyle)
{
  const std::int32_t pad = GetMargeCellule();
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, pad, AText, AFontStyle, AFontColor, ABackground)) return resultat;
  TCanvas& c = Canvas();
  c.Brush().Style = bsSolid;
  // A selected cell is filled in one colour, without box or bands.
  if (Avec(AState, gdSelected))
  {
    c.Brush().Color = Grille().CouleurSelectionCycle();
    c.FillRect(ARect);
  }
  else
  {
    // The whole cell gets the input colour first, then the row colour is laid over its top and
    // bottom. With a padding of 4, a cell 24 high keeps a box 16 high between two bands of 4.
    // Reversing the order would cover the bands.
    c.Brush().Color = CouleurFondEdition(false);
    c.FillRect(ARect);
    c.Brush().Color = ABackground;
    c.FillRect(TRect{ARect.Left, ARect.Top, ARect.Right, ARect.Top + pad});
    c.FillRect(TRect{ARect.Left, ARect.Bottom - pad, ARect.Right, ARect.Bottom});
  }
  // Tested after the fills, so an empty cell still shows its box. The result has no width but the
  // full height.
  if (AText.empty()) return TRect{ARect.Left, ARect.Top, ARect.Left, ARect.Bottom};
  c.Font().SetColor(Grille().CouleurTexteCellule(AState, AFontColor));
  c.Brush().Style = bsClear;
  return DrawCellText(ARect, AText, AState, pad, AHAlign, taAlignTop, AFontStyle, 2);
}

TRect TPeintureCellules::DrawStdCumul(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                      std::int32_t ALevel, std::int32_t ALevelMax, TAlignment AHAlign,
                                      TFontStyles AFontStyle, TColor AFontColor)
{
  TProcPeinture espion(*this, "DrawStdCumul");
  // Used for the recorded colours only; the painting below works with the full state, so a
  // selected grouping line still looks selected on screen.
  const TListORBDrawState sansSelection = Moins(AState, gdSelected);
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, 0, AText, AFontStyle, GetCouleurTexteCumul(sansSelection, ALevel, ALevelMax),
                             GetCouleurFondCumul(sansSelection, ALevel, ALevelMax)))
    return resultat;
  TCanvas& c = Canvas();
  const TColor fond = GetCouleurFondCumul(AState, ALevel, ALevelMax);
  c.Brush().Style = bsSolid;
  c.Brush().Color = fond;
  c.FillRect(ARect);
  c.Font().SetColor(AFontColor != 0 ? AFontColor : GetCouleurTexteCumul(AState, ALevel, ALevelMax));
  c.Font().SetStyle(AFontStyle);
  if (AText.empty()) return TRect{ARect.Left, ARect.Top, ARect.Left, ARect.Bottom};
  c.Brush().Style = bsClear;
  // The state is passed empty because the colours have been settled above from the real one.
  // Option 3 sets both bits: a single line, without ellipsis.
  resultat = DrawCellText(ARect, AText, TListORBDrawState{}, GetMargeCellule(), AHAlign, taAlignTop, AFontStyle, 3);
  // The brush was cleared for the text; it is left solid in the line's colour, so later filling on
  // this canvas matches the row.
  c.Brush().Style = bsSolid;
  c.Brush().Color = fond;
  return resultat;
}

TRect TPeintureCellules::DrawEditableCumul(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                           TAlignment AHAlign, std::int32_t ALevel, std::int32_t ALevelMax,
                                           TFontStyles AFontStyle)
{
  TProcPeinture espion(*this, "DrawEditableCumul");
  // The level's colour becomes the bands around the box. On a selected line DrawEditableBase
  // ignores it and fills the cell with the selection colour.
  return DrawEditableBase(ARect, AText, AState, GetCouleurFondCumul(AState, ALevel, ALevelMax), AHAlign,
                          Grille().CouleurTexteCellule(AState, clBlack), AFontStyle);
}

void TPeintureCellules::DrawDeactivatedCell(const TRect& ARect)
{
  TProcPeinture espion(*this, "DrawDeactivatedCell");
  // There is no text to record, so an export pass leaves before any drawing.
  if (Grille().CanvasSansHandle()) return;
  TCanvas& c = Canvas();
  c.Brush().Style = bsSolid;
  c.Brush().Color = CouleurFondDesactive();
  c.FillRect(ARect);
  const std::int32_t centre = ARect.Left + ARect.Width() / 2;
  const std::int32_t y = ARect.Top + ARect.Height() / 2;
  // The extra pixel keeps the dash centred in odd widths. From left 100, a width of 21 gives
  // centre 110 and end 115, so columns 106 to 114 are painted; a width of 20 ends at 114 and
  // paints 106 to 113.
  const std::int32_t fin = centre + 4 + (ARect.Width() % 2 != 0 ? 1 : 0);
  // A one-pixel dash from centre − 4 up to the end point, which is not drawn.
  c.Brush().Color = Grille().CouleurLignes();
  c.FillRect(TRect{centre - 4, y, fin, y + 1});
  c.Pen().Color = Grille().CouleurLignes();
}

TRect TPeintureCellules::DrawTotalCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                       TAlignment AHAlign, TypeTotalStyle ATotalStyle, TFontStyles AFontStyle,
                                       TColor AFontColor)
{
  TProcPeinture espion(*this, "DrawTotalCell");
  TCanvas& c = Canvas();
  // Starts from the canvas's current colours, which remain in use if GetCouleursTotal does not
  // know the style.
  TColor fond = c.Brush().Color, texte = c.Font().Color();
  GetCouleursTotal(AState, ATotalStyle, fond, texte);
  // An explicit colour replaces the style's, even on a selected line.
  if (AFontColor != clNone) texte = AFontColor;
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, GetMargeCellule(), AText, AFontStyle, texte, fond)) return resultat;
  c.Brush().Style = bsSolid;
  c.Brush().Color = fond;
  c.FillRect(ARect);
  c.Font().SetColor(texte);
  return DrawCellText(ARect, AText, AState, GetMargeCellule(), AHAlign, taAlignTop, AFontStyle, 2);
}

TRect TPeintureCellules::DrawEditableTotalCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                               TAlignment AHAlign, TypeTotalStyle ATotalStyle, TFontStyles AFontStyle,
                                               TColor AFontColor)
{
  TProcPeinture espion(*this, "DrawEditableTotalCell");
  TColor fond = Canvas().Brush().Color, texte = clNone;
  // Only the background is wanted, for the bands around the box; the text colour is fetched
  // because the call returns both.
  GetCouleursTotal(AState, ATotalStyle, fond, texte);
  // The style's text colour is not used on the white box.
  const TColor couleur = AFontColor != clNone ? AFontColor : Grille().CouleurTexteCellule(AState, clNone);
  return DrawEditableBase(ARect, AText, AState, fond, AHAlign, couleur, AFontStyle);
}

TRect TPeintureCellules::DrawTitleExt(const TRect& ARect, const std::string& AText, TColor AFrameColor,
                                      TAlignment AHAlign, TVerticalAlignment AVAlign)
{
  TProcPeinture espion(*this, "DrawTitleExt");
  // Comes before the export test so that a recorded title is measured in the title font, as a
  // painted one is.
  PreparerPoliceTitre();
  TRect resultat;
  if (EnregistrerTexteExport(resultat, ARect, GetMargeCellule(), AText, fsBold, Grille().CouleurTexteTitre(),
                             Grille().CouleurFondTitre()))
    return resultat;
  TCanvas& c = Canvas();
  TRect r = ARect;
  // The frame is two nested one-pixel rings, AFrameColor outside and the fixed-line colour inside,
  // each made by filling and then shrinking the rectangle. A title of 100 by 20 keeps 96 by 16 for
  // its background and text. The ring width does not follow density or zoom.
  if (AFrameColor != clNone)
  {
    c.Pen().Color = AFrameColor;
    c.Pen().Style = psSolid;
    c.Brush().Style = bsSolid;
    c.Brush().Color = AFrameColor;
    c.Rectangle(r);
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    c.Brush().Color = CouleurLigneFixe();
    c.FillRect(r);
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  c.Brush().Style = bsSolid;
  c.Brush().Color = Grille().CouleurFondTitre();
  c.FillRect(r);
  if (AText.empty()) return TRect{r.Left, r.Top, r.Left, r.Bottom};
  c.Font().SetColor(Grille().CouleurTexteTitre());
  // Laid out in the reduced rectangle, so the text stays inside the frame. Option 0 leaves both
  // bits clear: several lines are allowed, and so is an ellipsis.
  return DrawCellText(r, AText, TListORBDrawState{gdFixed}, MARGE_CELLULE, AHAlign, AVAlign, fsBold, 0);
}

TRect TPeintureCellules::DrawTitle(const TRect& ARect, const std::string& ALongTitle, const std::string& AShortTitle)
{
  TProcPeinture espion(*this, "DrawTitle");
  std::string titre = ALongTitle;
  if (!AShortTitle.empty())
  {
    // The title font must be on the canvas before measuring, or the choice would rest on the width
    // in the previous cell's font.
    PreparerPoliceTitre();
    TCanvas& c = Canvas();
    TRect mesure{0, 0, ARect.Width(), ARect.Height()};
    // DT_CALCRECT paints nothing and replaces the rectangle with the size the title needs on one
    // line. A title needing 95 pixels in an 80-pixel column therefore gives way to the short one.
    // DT_NOPREFIX counts an ampersand as a plain character.
    c.DrawText(ALongTitle, mesure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // While sizes are being computed, the current column width must not decide the title. The
    // short one is taken if columns can be resized or the long one is empty; otherwise the long
    // title is measured, whatever the present width.
    if (ExportCalcSize())
    {
      if (Grille().Options().Contient(goColSizing) || ALongTitle.empty()) titre = AShortTitle;
    }
    else if (ALongTitle.empty() || mesure.Width() > ARect.Width() || mesure.Height() > ARect.Height())
      titre = AShortTitle;
  }
  return DrawTitleExt(ARect, titre, clNone, taCenter, taVerticalCenter);
}

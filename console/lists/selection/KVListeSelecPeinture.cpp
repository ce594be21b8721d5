// The selection list's cells: the display option records a provider fills in, and the
// column descriptor that asks the provider what each cell shows and paints it through
// the grid's paint procedures (check boxes, data, grouping, title, creation and total
// cells, merged cells and the buttons drawn in cells).
#include <algorithm>

#include "console/lists/grid/KVCellDrawControls.h"
#include "console/lists/grid/KVDrawControls.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

// ---------------------------------------------------------------------------
// The display option records.

TypeOptionsAffichageCellule::TypeOptionsAffichageCellule(TKovalinListe* AListe, std::int32_t ARang, bool AFixedCell)
    : FRang(ARang), FListe(AListe)
{
  // The standard look comes first, because it resets the font colour that a fixed cell then
  // replaces.
  InitStandard();
  // A range that starts and ends on the cell's own row means no merging over rows.
  RowsViewAFusionner = {ARang, ARang};
  if (AFixedCell)
  {
    FFixedCell = true;
    FontColor = clDefault;
  }
}

// Resets the look but not the merges, the buttons or the selected and fixed flags. A font colour
// of 0 stands for no colour of its own: PeindreContenu passes clNone for a standard cell.
void TypeOptionsAffichageCellule::InitStandard()
{
  FTypeCellule = caa_Standard;
  FAfficherEnHtml = false;
  FConserverFondCelluleHtml = true;
  HAlign = taLeftJustify;
  VAlign = taAlignTop;
  FontStyles = 0;
  FontColor = 0;
  FontColorMemeSurSelection = false;
  BrushStyle = bsSolid;
  Indentation = 0;
  MargeGauche = 0;
  DecalageDroiteTexte = -1;
}

void TypeOptionsAffichageCellule::InitTotal(TypeTotalStyle ATotalStyle)
{
  FTypeCellule = caa_Total;
  HAlign = taRightJustify;
  FTotalStyle = ATotalStyle;
  FontStyles = fsBold;
  // clDefault, like 0, reaches the total cell painters as clNone.
  FontColor = clDefault;
}

void TypeOptionsAffichageCellule::InitCumul(std::int32_t ALvl, bool AEditable)
{
  // Relies on the types caa_Cumul1 to caa_Cumul9 being consecutive: level 3 gives caa_Cumul1 + 2.
  // A level outside 1 to 9 leaves the type unchanged.
  if (ALvl >= 1 && ALvl <= 9) FTypeCellule = static_cast<TypeAffichageCellule>(caa_Cumul1 + ALvl - 1);
  // Can withdraw the right to edit but not grant it.
  EstEditable = EstEditable && AEditable;
  HAlign = taLeftJustify;
  FTotalStyle = tsDarkTotal;
  FontStyles = fsBold;
  FontColor = 0;
  FusionLigneEntiere = true;
  FFixedCell = false;
}

void TypeOptionsAffichageCellule::InitShade() { FTypeCellule = caa_Shade; }
void TypeOptionsAffichageCellule::InitDeactivated() { FTypeCellule = caa_Deactivated; }

void TypeOptionsAffichageCellule::InitCouleur(TColor ACouleur)
{
  FTypeCellule = caa_Couleur;
  FCouleur = ACouleur;
}

// When the background is kept, PeindreContenu paints the ordinary cell first and the HTML over it;
// otherwise the HTML paints the whole cell alone.
void TypeOptionsAffichageCellule::AfficherHtml(bool AConserverFondCellule)
{
  FAfficherEnHtml = true;
  FConserverFondCelluleHtml = AConserverFondCellule;
  if (AConserverFondCellule) BrushStyle = bsClear;
}

// The button is only described here; PlacerBoutons creates the control when the cell is painted.
// The name is its key in the grid, so two cells using the same name would share one control, moved
// from one to the other.
void TypeOptionsAffichageCellule::AjouterBouton(const std::string& ANom, const std::string& AImage,
                                                const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, AImage, TypeInfoChar::Empty(), false, AHint, std::move(AOnClick), APos});
}

void TypeOptionsAffichageCellule::AjouterBouton(const std::string& ANom, const TypeInfoChar& AVantorFont,
                                                const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, {}, AVantorFont, false, AHint, std::move(AOnClick), APos});
}

// The flag selects the three-dot button in PlacerBoutons, which looks at it only when the icon is
// empty.
void TypeOptionsAffichageCellule::AjouterBouton3Pts(const std::string& ANom, const std::string& AHint,
                                                    TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, {}, TypeInfoChar::Empty(), true, AHint, std::move(AOnClick), APos});
}

TListORBDrawState TypeOptionsAffichageCellule::GetState() const
{
  TListORBDrawState s;
  if (FEstSelectionne) s.Inclure(gdSelected);
  if (!EstEditable) s.Inclure(gdNotEditable);
  // The alternating state is added to the flags gathered so far, so the result replaces s instead
  // of being joined to it. The grid is given the row counted from 1.
  if (AlternerCouleurs && FListe) s = FListe->AjouterEtatAlterne(FRang + 1, s);
  if (FFixedCell) s.Inclure(gdFixed);
  return s;
}

// The columns are content numbers and the rows are title line numbers; DessinerCelluleTitre turns
// both into grid positions.
void TypeOptionsAffichageTitre::FusionnerCellules(const std::vector<std::int32_t>& AColonnes, TypeLigneTitre ATopRow,
                                                  TypeLigneTitre ABottomRow)
{
  FCelluleFusionnee = true;
  FColsContenuFusion = AColonnes;
  FTopRowFusion = ATopRow;
  FBottomRowFusion = ABottomRow;
}

// Title buttons follow the same rule as cell buttons: the name finds the control again from one
// paint to the next.
void TypeOptionsAffichageTitre::AjouterBouton(const std::string& ANom, const std::string& AImage,
                                              const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, AImage, TypeInfoChar::Empty(), false, AHint, std::move(AOnClick), APos});
}

void TypeOptionsAffichageTitre::AjouterBouton(const std::string& ANom, const TypeInfoChar& AVantorFont,
                                              const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, {}, AVantorFont, false, AHint, std::move(AOnClick), APos});
}

void TypeOptionsAffichageTitre::AjouterBouton3Pts(const std::string& ANom, const std::string& AHint,
                                                  TNotifyEvent AOnClick, std::int32_t APos)
{
  FBoutonsCellule.push_back(TypeBoutonCellule{ANom, {}, TypeInfoChar::Empty(), true, AHint, std::move(AOnClick), APos});
}

void TypeOptionsAffichageTitre::AfficherCoche(TypeCocheSelec AEtatCoche)
{
  FAfficherCoche = true;
  FEtatCocheSelec = AEtatCoche;
}

// ---------------------------------------------------------------------------
// Shared by the cells.

namespace
{
// An icon is empty only when it has neither a character code nor a string; either one is enough to
// draw it.
bool PictoVide(const TypeInfoChar& APicto)
{
  return APicto.FCodeChar == 0 && APicto.FVantorString.empty();
}

// The buttons of a cell placed inside ARect, narrowing the text rectangle ATexte.
void PlacerBoutons(TKovalinListe& AGrille, const std::vector<TypeBoutonCellule>& ABoutons, const TRect& ARect,
                   TRect& ATexte)
{
  const std::int32_t marge = AGrille.ScaleListe(2);
  for (const TypeBoutonCellule& b : ABoutons)
  {
    // A control made by an earlier paint is found again by its name and merely moved, so
    // repainting does not pile up buttons.
    TDrawControl* c = AGrille.ChercherDrawControl(b.Nom, TDrawControl::ClasseStatique());
    if (!c)
    {
      // While exporting no control is created.
      if (AGrille.CanvasSansHandle()) continue;
      // An icon takes precedence over the three dots, which take precedence over an image.
      if (!PictoVide(b.Picto))
        c = AGrille.AjouterBoutonInfoChar(b.Nom, b.Picto, b.Hint, b.OnClick, 0, 0, 0);
      else if (b.TroisPoints)
        c = AGrille.AjouterBoutonPoints(b.Nom, b.Hint, b.OnClick, 0);
      else
        c = AGrille.AjouterBoutonImage(b.Nom, b.Image, b.Hint, b.OnClick, 0);
    }
    if (!c) continue;
    const std::int32_t w = c->GetWidth(), h = c->GetHeight();
    // A button as wide as the cell or wider is not placed and takes nothing from the text.
    if (w >= ARect.Width()) continue;
    const std::int32_t y = ARect.Top + (ARect.Height() - h) / 2;
    std::int32_t x = ARect.Left + (ARect.Width() - w) / 2;
    // Several buttons add up, because max and min only ever narrow the text. In a cell from 100 to
    // 200 with a margin of 2 and a button 16 wide, a left button ends the text's margin at 118, a
    // right one stops the text at 182, and a centred one stops it at 142 or starts it at 158.
    switch (static_cast<TPicTextPosition>(b.Position))
    {
      case ptpLeftPicCenterTxt:
        x = ARect.Left + marge;
        ATexte.Left = std::max(ATexte.Left, x + w);
        break;
      case ptpRightPicCenterTxt:
        x = ARect.Right - marge - w;
        ATexte.Right = std::min(ATexte.Right, x);
        break;
      case ptpCenterPicLeftTxt: ATexte.Right = std::min(ATexte.Right, x); break;
      case ptpCenterPicRightTxt: ATexte.Left = std::max(ATexte.Left, x + w); break;
    }
    c->SetBoundsRect(TRect{x, y, x + w, y + h});
    c->SetVisible(true);
  }
}

// What a cell shows, as the provider described it.
struct TContenuCellule
{
  std::string Texte;
  // The picture and the HTML document are borrowed for the time of a paint; nothing here frees
  // them.
  TGraphic* Graphique = nullptr;
  TypeInfoChar Picto = TypeInfoChar::Empty();
  TypeOptionsAffichageImageCellule OptionsPicto;
  THtmlDocument* Document = nullptr;
};
}  // namespace

// Answers the rectangle to paint and moves ACol to the first column of a merge. The caller
// compares ACol with its own column to know whether another column should do the painting.
TRect TInfoColonneListeSelec::RectangleFusionne(const TypeOptionsAffichageCellule& AOptions, std::int32_t ARow,
                                                const TRect& ARect, std::int32_t& ACol)
{
  TKovalinListe& g = *Grille();
  TListeSelec& f = *FListeSelec;
  TRect r = ARect;
  // A merge over the whole line leaves out the check column, which keeps its own box.
  const std::int32_t premiere = g.FixedCols() > 0 && f.AOption(OptionsListeSelec::ColonneCoche) ? 1 : 0;
  std::int32_t de = ACol, a = ACol;
  if (AOptions.FusionLigneEntiere)
  {
    de = premiere;
    a = g.ColCount() - 1;
  }
  else if (!AOptions.ColsContenuAFusionner.empty())
  {
    // The run of adjacent grid columns holding ACol.
    std::vector<std::int32_t> cols;
    // A merged column that is not displayed has no grid position and is skipped, so it does not
    // break the run formed by its neighbours.
    for (const std::int32_t c : AOptions.ColsContenuAFusionner)
      if (const std::int32_t x = f.ColonneContenuVersListe(c); x >= 0) cols.push_back(x);
    std::sort(cols.begin(), cols.end());
    // With grid columns 2, 3 and 5 to merge, column 3 gets the run 2 to 3, while 5 stays apart
    // because 4 is missing.
    if (std::find(cols.begin(), cols.end(), ACol) != cols.end())
    {
      while (std::find(cols.begin(), cols.end(), de - 1) != cols.end()) --de;
      while (std::find(cols.begin(), cols.end(), a + 1) != cols.end()) ++a;
    }
  }
  if (de != ACol || a != ACol)
  {
    const TRect gauche = g.CellRect(de, ARow, false), droite = g.CellRect(a, ARow, false);
    // The cells are placed from the grid's scrolled origin: the painted rectangle moves with them.
    const TRect ici = g.CellRect(ACol, ARow, false);
    // The offset between the rectangle being painted and the grid's own position for the same
    // cell, applied to both ends of the run.
    const std::int32_t dx = ARect.Left - ici.Left;
    r.Left = gauche.Left + dx;
    r.Right = droite.Right + dx;
    ACol = de;
  }
  const auto [l1, l2] = AOptions.RowsViewAFusionner;
  // The height is the sum of the merged lines' heights, which the contents supply, so there is no
  // merging over rows without them.
  if (l1 != l2 && f.Contenu())
  {
    std::int32_t h = 0;
    for (std::int32_t l = l1; l <= l2; ++l) h += f.Contenu()->GetHauteurLigne(&f, l);
    const TRect premier = g.CellRect(ACol, f.GetRangDansListe(l1), false), ici = g.CellRect(ACol, ARow, false);
    // The same shift, vertically: if the grid places this row at 60, it is painted at 10 and the
    // first merged row is at 20, the top becomes -30.
    r.Top = premier.Top + ARect.Top - ici.Top;
    r.Bottom = r.Top + h;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Check boxes.

void TInfoColonneListeSelec::DessinerCocheCellule(std::int32_t ALigne, const TRect& ARect, TListORBDrawState AState)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p || f.EstLigneCreation(ALigne)) return;
  // Negative line numbers are title rows.
  if (ALigne < 0 && f.AOption(OptionsListeSelec::SansCocheTitre)) return;
  TRect r = ARect;
  if (ALigne < 0 && f.NbLignesTitre() > 1)
  {
    // With several title rows the box sits once, over the whole title area.
    const std::int32_t proche = f.NbLignesTitre() - 1;
    // Of the several title rows, only the nearest to the data goes on to paint; the others leave
    // their area to it.
    if (g.FixedRows() - 1 - (f.AOption(OptionsListeSelec::LigneCreation) ? 1 : 0) != f.GetRangDansListe(ALigne) &&
        ALigne != -1)
      return;
    // The top is raised by the distance between the first title row and the last: with three rows
    // each 21 apart, by 42. The clip follows, or the box would be cut to a single row.
    r.Top = ARect.Top - (g.CellRect(0, proche, false).Top - g.CellRect(0, 0, false).Top);
    g.GetCanvasCourant().DefinirClip(r);
  }
  const TypeEtatCoche etat = f.ModeleCoches().GetEtatCoche(ALigne);
  TypeOptionsAffichageCellule o(&g, ALigne, false);
  // The first column's options are read only to learn whether the line is a grouping line, which
  // decides the size of the box.
  if (ALigne >= 0 && !f.DescriptionColonnes().RangsColonnes.empty())
    p->GetOptionsAffichageCellule(&f, f.DescriptionColonnes().RangsColonnes[0], ALigne, o);
  // Paints the cell without a box first, so a line that cannot be checked, or whose box the
  // contents draw, still has its background.
  g.DrawStdCoche(r, csPasDeCoche);
  if (ALigne >= 0 && !p->EstCochable(ALigne)) return;
  // False from the contents ends the work here and the standard box is not drawn.
  if (!p->DessinerCochePersonnalise(&f, ALigne, r, etat, g.GetCanvasCourant())) return;
  const bool cumul = o.TypeCellule() >= caa_Cumul1 && o.TypeCellule() <= caa_Cumul9;
  // The small box is for ordinary data lines; titles and grouping lines get the normal size.
  const bool petite = ALigne >= 0 && !cumul && !p->EstLigneCumul(&f, ALigne);
  const bool inactive = !f.isEnabled() || f.AOption(OptionsListeSelec::LectureSeule) ||
                        (ALigne >= 0 && !p->EstCocheModifiable(ALigne));
  TypeCocheSelec coche = csPasDeCoche;
  // A pseudo state looks like its real counterpart; only the colour tells checked (green) from
  // mixed (grey).
  switch (etat)
  {
    case cEtatDecoche: coche = inactive ? csCocheVideInactiveAvecCadre : csCocheVideAvecCadre; break;
    case cEtatCoche:
    case cEtatPseudoCoche: coche = inactive ? csCocheVerteInactiveAvecCadre : csCocheVerteAvecCadre; break;
    case cEtatMixte:
    case cEtatPseudoMixte: coche = inactive ? csCocheGriseInactiveAvecCadre : csCocheGriseAvecCadre; break;
  }
  (void)AState;
  g.DrawStdCoche(r, coche, petite);
}

// ---------------------------------------------------------------------------
// Data cells.

namespace
{
// Paints a cell's contents as its options say; answers the text rectangle.
void PeindreContenu(TInfoColonneListeSelec& AColonne, TKovalinListe& g, TListeSelec& f, const TContenuCellule& AContenu,
                    const TRect& ARect, TypeOptionsAffichageCellule& o, const TypeOptionsAffichageImageCellule& AImage)
{
  const bool html = o.AfficherEnHtml();
  TListORBDrawState etat = o.GetState();
  std::string texte = AContenu.Texte;
  TRect r = ARect;
  if (g.CanvasSansHandle() && (AContenu.Graphique || !PictoVide(AContenu.Picto)))
  {
    // While exporting, a picture gives way to its text.
    TRect sortie;
    g.TexteExport(r, sortie, 0, texte, o.FontStyles, o.FontColor, clNone);
    return;
  }
  // Here the HTML paints its own background, so nothing else is to be drawn.
  if (html && !o.ConserverFondCelluleHtml())
  {
    if (AContenu.Document) g.DrawStdHTMLCache(r, AContenu.Document, etat);
    else g.DrawStdHTML(r, texte, etat);
    return;
  }
  // The ordinary painting below then gives only the background; the HTML goes over it at the end.
  if (html) texte = " ";
  TBrushStyle pinceau = o.BrushStyle;
  // To keep the text's own colour on a selected line, the selected background is painted first.
  // The flag is then removed so the text is not recoloured, and the clear brush keeps it from
  // covering that background.
  if (etat.Contient(gdSelected) && o.FontColorMemeSurSelection)
  {
    g.FillStdCell(r, etat);
    etat.Exclure(gdSelected);
    pinceau = bsClear;
  }
  if (!PictoVide(AContenu.Picto))
  {
    g.FillStdCell(r, etat);
    const TRect boite{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
    // Answers the area the icon takes, used for its hint and to push the text aside.
    const TRect p = g.DrawVantorFontType(boite, AContenu.Picto, etat, AContenu.OptionsPicto.HAlign,
                                         AContenu.OptionsPicto.VAlign, clNone);
    if (!AContenu.OptionsPicto.Hint.empty()) g.AjouterZoneHint(true, AContenu.OptionsPicto.Hint, p);
    // The text goes to the side the icon leaves free; a centred icon leaves no room and the text
    // is dropped.
    switch (AContenu.OptionsPicto.HAlign)
    {
      case taLeftJustify: r.Left = p.Right; break;
      case taRightJustify: r.Right = p.Left; break;
      default: texte.clear(); break;
    }
    pinceau = bsClear;
  }
  const TypeAffichageCellule type = o.TypeCellule();
  // A fixed cell is painted as such whatever its type, so this test comes before the types.
  if (o.FixedCell())
    g.DrawFixedCell(r, texte, etat, o.HAlign, o.FontStyles, o.FontColor, pinceau);
  else if (type == caa_Standard)
  {
    if (AContenu.Graphique)
    {
      const auto res = g.DrawPicCell(r, AContenu.Graphique, etat, AImage.HAlign, AImage.VAlign, texte, o.HAlign,
                                     o.FontStyles, o.FontColor == 0 ? clNone : o.FontColor, pinceau == bsClear);
      if (!AImage.Hint.empty()) g.AjouterZoneHint(true, AImage.Hint, res.PicRect);
    }
    else
      g.DrawStdCell(r, texte, etat, o.HAlign, o.FontStyles, o.FontColor == 0 ? clNone : o.FontColor, pinceau, o.VAlign);
  }
  else if (type == caa_Shade)
  {
    if (AContenu.Graphique)
      g.DrawPicShadeCell(r, AContenu.Graphique, AImage.HAlign, AImage.VAlign, etat, texte, o.HAlign, o.FontStyles);
    else
      g.DrawShadeCell(r, texte, etat, o.HAlign, o.FontStyles);
  }
  else if (type == caa_Total)
  {
    // Both clDefault and 0 mean that the total's style chooses the colour.
    const TColor c = o.FontColor == clDefault || o.FontColor == 0 ? clNone : o.FontColor;
    if (o.EstEditable) g.DrawEditableTotalCell(r, texte, etat, o.HAlign, o.TotalStyle(), o.FontStyles, c);
    else g.DrawTotalCell(r, texte, etat, o.HAlign, o.TotalStyle(), o.FontStyles, c);
  }
  else if (type == caa_Deactivated)
    g.DrawDeactivatedCell(r);
  else if (type == caa_Couleur)
  {
    // The colour fills a rectangle set in from the cell's edges, over the normal background. While
    // exporting, only that background is painted, and the text is not drawn in either case.
    g.FillStdCell(r, etat);
    if (!g.CanvasSansHandle())
    {
      TCanvas& c = g.GetCanvasCourant();
      const std::int32_t m = g.ScaleListe(2);
      c.Brush().Style = bsSolid;
      c.Brush().Color = o.Couleur();
      c.Pen().Color = clBlack;
      c.Pen().Width = 1;
      c.Rectangle(TRect{r.Left + m, r.Top + m, r.Right - m, r.Bottom - m});
    }
  }
  else
  {
    // What remains are the grouping types, whose level is their distance from caa_Cumul1:
    // caa_Cumul3 gives 3. A type added to the enumeration needs its own branch above, or it would
    // be painted as a grouping line.
    const std::int32_t niveau = type - caa_Cumul1 + 1;
    const std::int32_t niveaux = f.NombreNiveaux();
    if (AContenu.Graphique)
    {
      if (o.EstEditable)
        g.DrawPicEditableCumul(r, AContenu.Graphique, AImage.HAlign, AImage.VAlign, etat, texte, niveau, niveaux, o.HAlign,
                               o.FontStyles);
      else
        g.DrawPicCumul(r, AContenu.Graphique, AImage.HAlign, AImage.VAlign, etat, texte, niveau, niveaux, o.HAlign);
    }
    else if (o.EstEditable)
      g.DrawEditableCumul(r, texte, etat, o.HAlign, niveau, niveaux, o.FontStyles);
    else
      g.DrawStdCumul(r, texte, etat, niveau, niveaux, o.HAlign, o.FontStyles, o.FontColor);
  }
  // Uses the whole rectangle and the original text, since r may have been narrowed and texte
  // replaced by a space.
  if (html)
  {
    if (AContenu.Document) g.DrawStdHTMLCache(ARect, AContenu.Document, etat, nullptr, true);
    else g.DrawStdHTML(ARect, AContenu.Texte, etat, true);
  }
  (void)AColonne;
}
}  // namespace

// The contents' options are read first, because they decide on merging, buttons and margins. The
// image and texts are then fetched, the background and buttons laid down, and the rest painted in
// the area left for text. The contents' own painting comes last.
void TInfoColonneListeSelec::DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                             TListORBDrawState AState)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p) return;
  const std::int32_t L = f.GetLigneDeRang(ARow);
  if (FColContenu == -1)
  {
    DessinerCocheCellule(L, ARect, AState);
    return;
  }
  TypeOptionsAffichageCellule o(&g, L, AState.Contient(gdFixed));
  // Set before the contents are asked, so they can still choose another alignment.
  if (f.AOption(OptionsListeSelec::Centre)) o.HAlign = taCenter;
  o.SetEstSelectionne(AState.Contient(gdSelected));
  bool peindre = true;
  TRect rect = ARect;
  std::int32_t col = ACol;
  if (!f.EstLigneCreation(L))
  {
    // A cell is editable only if both the grid's state and the frame allow it. The contents
    // receive this value with the options.
    o.EstEditable = !AState.Contient(gdNotEditable) && f.EstCelluleEditable(FColContenu, L);
    peindre = p->GetOptionsAffichageCellule(&f, FColContenu, L, o);
    rect = RectangleFusionne(o, ARow, ARect, col);
    // The clip is widened only for a merge, whose rectangle goes beyond the cell being painted.
    if (rect.Left != ARect.Left || rect.Right != ARect.Right || rect.Top != ARect.Top || rect.Bottom != ARect.Bottom)
      g.GetCanvasCourant().DefinirClip(rect);
  }
  // A merged cell is painted by its first column: the other columns of the run leave it.
  if (col != ACol)
  {
    if (auto* premiere = dynamic_cast<TInfoColonneListeSelec*>(g.ColonneAffichee(col)))
      if (premiere != this)
      {
        // The first column repeats the work with its own content number, so the merged cell shows
        // that column's text. The test against this keeps a column from calling itself.
        premiere->DessinerCellule(col, ARow, ARect.Left == rect.Left ? ARect : g.CellRect(col, ARow, true), AState);
        return;
      }
  }
  TypeOptionsAffichageImageCellule image;
  TContenuCellule contenu;
  // Asked for even when the options say not to paint, since an image alone is enough to have the
  // cell painted.
  contenu.Graphique = p->GetImageCellule(&f, FColContenu, L, image);
  if (peindre || contenu.Graphique)
  {
    // A text meant only for CSV export is left out on screen; a canvas without a handle marks the
    // export.
    if (!image.TextePourExportCSVUniquement || g.CanvasSansHandle()) contenu.Texte = p->GetTexteCellule(&f, FColContenu, L);
    // Without a document, PeindreContenu draws the HTML straight from the text.
    if (o.AfficherEnHtml() && f.AOption(OptionsListeSelec::HtmlInteractif))
      contenu.Document = p->GetDocumentHtml(&f, FColContenu, L);
    contenu.Picto = p->GetPictoCellule(&f, FColContenu, L, contenu.OptionsPicto);
  }
  TRect texte = rect;
  if (!o.BoutonsCellule().empty())
  {
    // The background covers the whole cell first, because the later painting is limited to the
    // area the buttons leave.
    g.FillStdCell(rect, o.GetState());
    PlacerBoutons(g, o.BoutonsCellule(), rect, texte);
  }
  if (peindre || contenu.Graphique)
  {
    if (o.Indentation > 0 || o.MargeGauche > 0 || o.MargeDroite > 0)
    {
      g.FillStdCell(rect, o.GetState());
      TypeInfoCumul niveau;
      // The indentation is measured like a grouping level, out of at least as many levels as the
      // frame has. The left margin is added to it, so an indentation of 2 with a margin of 4
      // starts the text at level 2's offset plus 4.
      niveau.CreateLevel(false, o.Indentation, std::max(o.Indentation, f.NombreNiveaux()), dcLigne);
      texte.Left += (o.Indentation > 0 ? g.GetDecalageNiveauCumul(niveau) : 0) + o.MargeGauche;
      texte.Right -= o.MargeDroite;
    }
    if (contenu.Graphique && image.HAlign == taLeftJustify)
    {
      // Keeps a left-aligned image a little off the edge; the strip is filled because nothing else
      // paints it.
      const std::int32_t bande = g.ScaleListe(2);
      g.FillStdCell(TRect{texte.Left, texte.Top, texte.Left + bande, texte.Bottom}, o.GetState());
      texte.Left += bande;
    }
    if (contenu.Graphique) SetMargeLargeurMaxCol(contenu.Graphique->Width() + g.ScaleListe(8));
    PeindreContenu(*this, g, f, contenu, texte, o, image);
  }
  // The clip ends here, whether or not a merge had set it, so the contents' painting and the
  // following cells are not cut by it.
  g.GetCanvasCourant().DefinirClip(TRect{});
  // Called even when the standard painting was skipped, and drawn over it otherwise; it receives
  // the area left for text.
  p->DessinerCellulePersonnalise(&f, FColContenu, L, o, g.GetCanvasCourant(), texte);
}

// ---------------------------------------------------------------------------
// Grouping lines.

bool TInfoColonneListeSelec::CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfosCumul,
                                                 TypeInfosCell& ASpecialiserCell)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p) return true;
  std::int32_t L = 0;
  // A number without a line is treated as line -1 and the options are still asked for.
  if (!p->NumeroVersLigne(ANumero, L)) L = -1;
  TypeOptionsAffichageCellule o(&g, L, false);
  if (AInfosCumul.FLevel > 0) o.InitCumul(AInfosCumul.FLevel, true);
  o.InfosCumul = AInfosCumul;
  o.SpecialiserCell = ASpecialiserCell;
  if (f.AOption(OptionsListeSelec::Centre)) o.HAlign = taCenter;
  // With a check column the line cannot be painted in one piece, as the box has its own cell. The
  // custom modes send each cell through DessinerCumulPersonnalise.
  if (f.AOption(OptionsListeSelec::ColonneCoche))
  {
    if (AInfosCumul.DessinCumul == dcLigne) AInfosCumul.DessinCumul = dcLigneCustom;
    else if (AInfosCumul.DessinCumul == dcCellule) AInfosCumul.DessinCumul = dcCustom;
  }
  if (FColContenu < 0) return true;
  p->GetOptionsAffichageCellule(&f, FColContenu, L, o);
  const TypeDessinCumul dessin = AInfosCumul.DessinCumul;
  AInfosCumul = o.InfosCumul;
  // The contents may replace the grouping's details, but not a custom mode chosen above for the
  // check column.
  AInfosCumul.DessinCumul = dessin == dcLigneCustom || dessin == dcCustom ? dessin : AInfosCumul.DessinCumul;
  if (o.EstEditable || f.EstCelluleEditable(FColContenu, L)) AInfosCumul.OptionsCumul.Inclure(ocEditable);
  // A line the contents do not want merged is also painted cell by cell.
  if (AInfosCumul.DessinCumul == dcLigne && !o.FusionLigneEntiere) AInfosCumul.DessinCumul = dcLigneCustom;
  ASpecialiserCell = o.SpecialiserCell;
  // The custom modes fetch their texts when they paint, so only the grid's own painting needs them
  // here.
  if (AInfosCumul.DessinCumul != dcLigneCustom && AInfosCumul.DessinCumul != dcCustom)
  {
    const std::string texte = p->GetTexteCellule(&f, FColContenu, L);
    AInfosCumul.Texte = texte;
    TypeOptionsAffichageImageCellule io;
    const TypeInfoChar picto = p->GetPictoCellule(&f, FColContenu, L, io);
    // An icon takes precedence over HTML, and HTML over plain text. Left-aligned plain text needs
    // no special cell: the Texte field is enough.
    if (!PictoVide(picto))
      ASpecialiserCell = TypeInfosCell::CreateVantorFontInfos(picto, io.HAlign, io.VAlign, texte, o.HAlign);
    else if (o.AfficherEnHtml())
    {
      THtmlDocument* doc = f.AOption(OptionsListeSelec::HtmlInteractif) ? p->GetDocumentHtml(&f, FColContenu, L) : nullptr;
      ASpecialiserCell = doc ? TypeInfosCell::CreateHtmlCache(doc) : TypeInfosCell::CreateHtmlStd(texte);
    }
    else if (o.HAlign != taLeftJustify)
      ASpecialiserCell = TypeInfosCell::CreateStd(texte, o.HAlign, "");
  }
  return true;
}

// Paints one cell of a grouping line in the custom modes that CompleterInfosCumul chooses, with
// the same PeindreContenu as the data cells.
void TInfoColonneListeSelec::DessinerCumulPersonnalise(std::uint32_t ANumero, const TRect& ACellRect,
                                                       const TRect& ALineRect, TListORBDrawState AState,
                                                       const TypeInfoCumul& AInfosCumul)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p) return;
  std::int32_t L = 0;
  // A number that matches no line paints nothing, not even a box.
  if (!p->NumeroVersLigne(ANumero, L)) return;
  if (FColContenu == -1)
  {
    DessinerCocheCellule(L, ACellRect, AState);
    return;
  }
  TypeOptionsAffichageCellule o(&g, L, false);
  // The grouping's look is the starting point; the contents can change it in the options call
  // below.
  if (AInfosCumul.AvecCouleurs) o.InitCumul(AInfosCumul.FLevel, true);
  o.SetEstSelectionne(AState.Contient(gdSelected));
  o.EstEditable = !AState.Contient(gdNotEditable) && f.EstCelluleEditable(FColContenu, L);
  if (!p->GetOptionsAffichageCellule(&f, FColContenu, L, o)) return;
  TRect r = ACellRect;
  // A line drawn in one piece, or a cell merged over the whole line, uses the line's rectangle
  // instead of the cell's.
  if (AInfosCumul.DessinCumul == dcLigne || AInfosCumul.DessinCumul == dcLigneCustom || o.FusionLigneEntiere)
    r = ALineRect;
  r.Right -= AInfosCumul.CustomIndentNegatif;
  TypeOptionsAffichageImageCellule image;
  TContenuCellule contenu;
  contenu.Graphique = p->GetImageCellule(&f, FColContenu, L, image);
  if (!image.TextePourExportCSVUniquement || g.CanvasSansHandle()) contenu.Texte = p->GetTexteCellule(&f, FColContenu, L);
  contenu.Picto = p->GetPictoCellule(&f, FColContenu, L, contenu.OptionsPicto);
  PeindreContenu(*this, g, f, contenu, r, o, image);
  p->DessinerCellulePersonnalise(&f, FColContenu, L, o, g.GetCanvasCourant(), r);
}

// ---------------------------------------------------------------------------
// Titles, the creation line, overlays.

void TInfoColonneListeSelec::DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                                  TListORBDrawState AState)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p) return;
  if (FColContenu == -1)
  {
    g.DrawTitleExt(ARect, {}, clNone, taCenter);
    // Title rows count backwards from the data: with 2 fixed rows, row 1 gives -1 and row 0 gives
    // -2.
    DessinerCocheCellule(ARow - g.FixedRows(), ARect, AState);
    return;
  }
  // The creation row sits below the titles and is not counted, so the last title row is always -1:
  // with 3 fixed rows including the creation row, row 1 gives 1 - 3 + 1 = -1.
  const TypeLigneTitre T = ARow - g.FixedRows() + (f.AOption(OptionsListeSelec::LigneCreation) ? 1 : 0);
  TypeOptionsAffichageTitre o;
  TypePositionImageTitre position;
  TGraphic* image = p->GetImageTitre(&f, FColContenu, T, position);
  std::string texte, court;
  TypeInfoChar picto = TypeInfoChar::Empty();
  // The texts are fetched if the contents want the title painted or if there is an image to go
  // with them.
  if (p->GetOptionsAffichageTitre(&f, T, FColContenu, o) || image)
  {
    texte = p->GetTexteTitre(&f, FColContenu, T);
    court = p->GetTexteTitreCourt(&f, FColContenu, T);
    picto = p->GetPictoTitre(&f, FColContenu, T);
  }
  TRect r = ARect;
  if (o.CelluleFusionnee())
  {
    // The run of adjacent title cells holding this one, over the merged title rows.
    std::vector<std::int32_t> cols;
    for (const std::int32_t c : o.ColsContenuFusion())
      if (const std::int32_t x = f.ColonneContenuVersListe(c); x >= 0) cols.push_back(x);
    if (std::find(cols.begin(), cols.end(), ACol) != cols.end())
    {
      std::int32_t de = ACol, a = ACol;
      while (std::find(cols.begin(), cols.end(), de - 1) != cols.end()) --de;
      while (std::find(cols.begin(), cols.end(), a + 1) != cols.end()) ++a;
      if (de != ACol)
      {
        // The run's first column paints the merged title, with its own texts.
        if (auto* premiere = dynamic_cast<TInfoColonneListeSelec*>(g.ColonneAffichee(de)); premiere && premiere != this)
        {
          const TRect ici = g.CellRect(ACol, ARow, false), debut = g.CellRect(de, ARow, false);
          // The rectangle is shifted to the first column but keeps this cell's width; the first
          // column works out the merged rectangle itself.
          const std::int32_t dx = debut.Left - ici.Left;
          premiere->DessinerCelluleTitre(de, ARow, TRect{ARect.Left + dx, ARect.Top, ARect.Right + dx, ARect.Bottom}, AState);
          return;
        }
      }
      const std::int32_t decalage = f.AOption(OptionsListeSelec::LigneCreation) ? 1 : 0;
      // The reverse of the numbering above: with 3 fixed rows including the creation row, title
      // line -2 is grid row 0. Results below 0 are brought back to the first row.
      const std::int32_t haut = g.FixedRows() - decalage + o.TopRowFusion();
      const std::int32_t bas = g.FixedRows() - decalage + o.BottomRowFusion();
      const TRect ici = g.CellRect(ACol, ARow, false);
      const TRect debut = g.CellRect(de, std::max(0, haut), false), fin = g.CellRect(a, std::max(0, bas), false);
      r = TRect{debut.Left + ARect.Left - ici.Left, debut.Top + ARect.Top - ici.Top, fin.Right + ARect.Left - ici.Left,
                fin.Bottom + ARect.Top - ici.Top};
      g.GetCanvasCourant().DefinirClip(r);
    }
  }
  if (!o.BoutonsCellule().empty())
  {
    // An empty title gives the background over the whole area; the text then uses what the buttons
    // leave.
    g.DrawTitleExt(r, {}, clNone, taCenter);
    TRect reste = r;
    PlacerBoutons(g, o.BoutonsCellule(), r, reste);
    r = reste;
  }
  // The title font must be in place before tientACote measures the text.
  g.PreparerPoliceTitre();
  const std::int32_t marge = g.GetMargeTitreImage();
  const auto tientACote = [&](TGraphic* AImage) {
    // A text of 60 with cell margins of 4, an image of 16 and an image margin of 2 takes 60 + 8 +
    // 18 = 86, and so fits in 90.
    const std::int32_t w = g.GetCanvasCourant().TextWidth(texte) + 2 * g.GetMargeCellule();
    return w + (AImage ? AImage->Width() + marge : 0) <= r.Width();
  };
  // An image meant only for titles that are too long is dropped when the text fits without it.
  if (image && position.ImageSiTitreTropLong && tientACote(nullptr)) image = nullptr;
  // In order: icon, image, check box, title with a short form, plain title. Beside an image, the
  // short text replaces one that does not fit, if there is one.
  if (!PictoVide(picto))
    g.DrawVantorFontTitle(r, picto, ptpCenterPicRightTxt, {}, {});
  else if (image)
    g.DrawPicTitle(r, image, position.Position, tientACote(image) ? texte : (court.empty() ? texte : court));
  else if (o.AvecCoche())
  {
    g.DrawTitleExt(r, {}, clNone, taCenter);
    g.DrawStdCocheTitle(r, o.EtatCocheSelec());
  }
  else if (!court.empty())
    g.DrawTitle(r, texte, court);
  else
    g.DrawTitleExt(r, texte, clNone, taCenter);
  g.GetCanvasCourant().DefinirClip(TRect{});
  // The frame draws over the finished title, after the clip has ended.
  f.DessinerTitre(T, FColContenu, g.GetCanvasCourant(), r);
}

void TInfoColonneListeSelec::DessinerCelluleCreation(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState AState)
{
  TListeSelec& f = *FListeSelec;
  if (FColContenu == -1 || !f.Contenu()) return;
  // The contents receive line -1 for the creation row; the check column has no text there.
  Grille()->DrawStdCell(ARect, f.Contenu()->GetTexteCellule(&f, FColContenu, -1), AState);
}

void TInfoColonneListeSelec::DessinerCelluleOverlay(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                                    TCanvas& ACanvasOverlay, bool ASurLigneCreation, bool& ARafraichir)
{
  TListeSelec& f = *FListeSelec;
  if (!f.Contenu()) return;
  (void)ACol;
  f.Contenu()->DessinerCelluleOverlay(&f, FColContenu, f.GetLigneDeRang(ARow), ARect, ACanvasOverlay, ASurLigneCreation,
                                      ARafraichir);
}

// ---------------------------------------------------------------------------
// Total rows under the list.

void TInfoColonneListeSelec::DessinerFixedBottomRow(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                                    TListORBDrawState)
{
  TListeSelec& f = *FListeSelec;
  TContenuSelec* p = f.Contenu();
  TKovalinListe& g = *Grille();
  if (!p) return;
  const std::int32_t c = FColContenu;
  (void)ACol;
  // Here ARow is the number of a total row, and the contents receive it as such.
  TypeOptionsAffichageCellule o(&g, ARow, false);
  // The total's look is set first because the contents receive these options along with the text
  // request and can adjust them.
  o.InitTotal(tsDarkTotal);
  TypeOptionsAffichageImageCellule image;
  TContenuCellule contenu;
  contenu.Graphique = p->GetImageLigneFixeBas(&f, c, ARow, image);
  contenu.Texte = p->GetTexteLigneFixeBas(&f, c, ARow, o);
  PeindreContenu(*this, g, f, contenu, ARect, o, image);
  // The contents' own painting comes last, over the total cell.
  p->DessinerLigneFixeBasPersonnalise(&f, c, ARow, o, g.GetCanvasCourant(), ARect);
}

void TInfoColonneListeSelec::DessinerFixedBottomRowTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                                         TListORBDrawState AState)
{
  TListeSelec& f = *FListeSelec;
  TKovalinListe& g = *Grille();
  // The check column has no total: it gets a neutral background and a line one pixel wide on its
  // right edge, and nothing while exporting.
  if (FColContenu == -1)
  {
    if (g.CanvasSansHandle()) return;
    TCanvas& c = g.GetCanvasCourant();
    c.Brush().Style = bsSolid;
    c.Brush().Color = CouleurFondNeutre();
    c.FillRect(ARect);
    c.Brush().Color = CouleurTrait();
    c.FillRect(TRect{ARect.Right - 1, ARect.Top, ARect.Right, ARect.Bottom});
    return;
  }
  (void)f;
  // The other columns paint the title cell like any other total cell, so the contents supply its
  // text.
  DessinerFixedBottomRow(ACol, ARow, ARect, AState);
}

void TInfoColonneListeSelec::DoubleClickFixedBottomRow(std::int32_t, std::int32_t ARow)
{
  TListeSelec& f = *FListeSelec;
  // Without contents the double click does nothing, just as the hint below is then empty.
  if (f.Contenu()) f.Contenu()->SurDoubleClicLigneFixeBas(&f, FColContenu, ARow);
}

std::string TInfoColonneListeSelec::HintFixedBottomRow(std::int32_t ARow)
{
  TListeSelec& f = *FListeSelec;
  return f.Contenu() ? f.Contenu()->GetHintLigneFixeBas(&f, FColContenu, ARow) : std::string();
}

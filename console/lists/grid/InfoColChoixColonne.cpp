/*
 * Paints the chooser's cells on demand: the row gives a column name, the name gives a descriptor,
 * and the descriptor decides what is drawn. DessinerCellule does the part shared by both columns,
 * the background and the left picture, then draws the short label itself or passes the remaining
 * rectangle to DessinerNiveau. That method works out the grouping level before it draws, because
 * the sum mark, the bold style and the level picture all depend on it. Only pictures are kept
 * between paints; names, descriptors and groupings are read again for each cell, so a repaint is
 * enough to show a change made in the chooser.
 */
#include "console/lists/grid/InfoColChoixColonne.h"

#include <algorithm>

#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/ui/draw/KVPNGImage.h"

KV_CLASSE_IMPL(TInfoColonneChoixColonne)

namespace
{
// TColor holds red in its low byte, so 0x0000FF is pure red, not blue.
constexpr TColor cGrisColonneCachee = 0x808080, cRougeToujoursVisible = 0x0000FF;
}  // namespace

TInfoColonneChoixColonne::TInfoColonneChoixColonne(IFicheCPChoixColonne* AFicheCP, TypeListeSelection AZone,
                                                   const std::string& ANom, const std::string& ATitre,
                                                   std::int32_t ALargeur)
    : TInfoColonne(ANom, ATitre, ATitre, ALargeur, "", false, nullptr),
      FZone(AZone),
      FImgCouleur(TPeintureCellules::ImageDuCache("PaletteDesCouleurs")),
      FImageSigma(TPeintureCellules::ImageDuCache("Sigma")),
      FImageSigmaInactif(TPeintureCellules::ImageDuCache("SigmaInactif")),
      FFicheCPChoixColonne(AFicheCP)
{
}

// Defined here because the header only forward-declares TKVPngImage, and destroying the array of
// unique_ptr needs the complete type.
TInfoColonneChoixColonne::~TInfoColonneChoixColonne() = default;

std::unique_ptr<TInfoColonneChoixColonne> TInfoColonneChoixColonne::CreateChxCol(IFicheCPChoixColonne* AFicheCP,
                                                                                 TypeListeSelection AZone,
                                                                                 const std::string& ANom,
                                                                                 const std::string& ATitre,
                                                                                 std::int32_t ALargeur)
{
  return std::make_unique<TInfoColonneChoixColonne>(AFicheCP, AZone, ANom, ATitre, ALargeur);
}

TKVPngImage* TInfoColonneChoixColonne::ImageNiveau(std::int32_t ANiveau)
{
  if (ANiveau < 1 || ANiveau > cNombreImagesNiveau) return nullptr;
  // A reference to the slot, so the picture loaded below stays there and later paints reuse it.
  // The caller gets a borrowed pointer that lives as long as this column.
  std::unique_ptr<TKVPngImage>& image = FImageDeployer[static_cast<std::size_t>(ANiveau - 1)];
  if (!image)
  {
    // Levels 1 to 9 build their resource name from the number, for example "DeployerPourListe3";
    // level 10 takes "CumulSans" instead.
    const std::string nom = ANiveau == cNombreImagesNiveau ? "CumulSans" : "DeployerPourListe" + std::to_string(ANiveau);
    // The first state of a six-state strip.
    const std::unique_ptr<TKVPngImage> bande = ChargerPngRessource(nom);
    image = std::make_unique<TKVPngImage>();
    TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(*image, *bande, 0, 6);
  }
  return image.get();
}

void TInfoColonneChoixColonne::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect,
                                               TListORBDrawState AState)
{
  TKovalinListe* g = Grille();
  if (!g || !FFicheCPChoixColonne) return;
  const std::string nom = FFicheCPChoixColonne->GetNomColonne(FZone == Destination ? 1 : 0, ARow);
  TListORBDrawState etat = AState;
  etat.Inclure(gdNotEditable);
  g->FillStdCell(ARect, etat);
  const auto& descriptifs = FFicheCPChoixColonne->GetDescriptifs();
  const auto i = descriptifs.find(nom);
  // A name without a descriptor leaves an empty cell: the background is already filled, so nothing
  // of an earlier paint remains.
  if (i == descriptifs.end()) return;
  const TypeDescriptifColonne& d = i->second;

  // The picture at the left; the labels start after it.
  TRect reste = ARect;
  // The image wins over the font glyph when a descriptor has both. With neither, the label starts
  // at the cell's left edge.
  if (d.Image)
    reste.Left = g->DrawPicCell(ARect, d.Image, etat, taLeftJustify, taVerticalCenter).PicRect.Right;
  else if (d.InfoVantorFont.Initialized())
    reste.Left = g->DrawVantorFontCell(ARect, d.InfoVantorFont, etat, taLeftJustify, taVerticalCenter).PicRect.Right;

  if (Nom == "1")
  {
    if (d.FixedRight)
      g->DrawTotalCell(reste, d.LibelleCourt, etat, taRightJustify, tsDarkTotal, fsBold, clNone);
    else if (!d.AvecImgPaletteCouleur)
    {
      // A column with the palette picture gets no short label here. For the others, bold marks
      // membership of the grouped columns, whatever their level.
      const std::vector<std::string> cumulees = FFicheCPChoixColonne->GetColonnesCumulees();
      const bool groupe = std::find(cumulees.begin(), cumulees.end(), nom) != cumulees.end();
      const TColor couleur = d.Cachee ? cGrisColonneCachee : d.ToujoursVisible ? cRougeToujoursVisible : clBlack;
      g->DrawStdCell(reste, d.LibelleCourt, etat, taLeftJustify, groupe ? TFontStyles(fsBold) : TFontStyles(0), couleur,
                     bsSolid, taAlignTop, MARGE_CELLULE);
    }
  }
  else if (Nom == "2")
    DessinerNiveau(d, nom, etat, ARow, reste);
}

void TInfoColonneChoixColonne::DessinerNiveau(const TypeDescriptifColonne& D, const std::string& ANom,
                                              TListORBDrawState AState, std::int32_t ARow, const TRect& ARect)
{
  // Both pointers are dereferenced unchecked: DessinerCellule, the caller, has already returned if
  // either is null.
  TKovalinListe& g = *Grille();
  IFicheCPChoixColonne& fiche = *FFicheCPChoixColonne;
  std::int32_t niveau = 0;
  bool groupe = false;
  const std::vector<std::string> cumulees = fiche.GetColonnesCumulees();
  const auto p = std::find(cumulees.begin(), cumulees.end(), ANom);
  if (p != cumulees.end())
  {
    if (fiche.GetCumulsParDrapeau())
    {
      // In this mode the level follows the order of the grouped columns, not the row: the third
      // name in the list gets level 3 wherever it is displayed.
      niveau = static_cast<std::int32_t>(p - cumulees.begin()) + 1;
      groupe = true;
    }
    else if (ARow <= fiche.GetNbCumuls() && ARow <= static_cast<std::int32_t>(cumulees.size()))
    {
      // Grouping by the first rows: the level is the row's.
      niveau = ARow;
      groupe = true;
    }
  }
  TGraphic* sigma = nullptr;
  // With no grouping possible sigma stays null, so no mark is drawn and labels are not shifted.
  // Otherwise the active mark needs a level above 0.
  if (fiche.GetNbCumulsMax() > 0) sigma = niveau > 0 ? FImageSigma : FImageSigmaInactif;
  // Always visible wins over hidden here, the other way round in column "1".
  const TColor couleur = D.ToujoursVisible ? cRougeToujoursVisible : D.Cachee ? cGrisColonneCachee : clBlack;

  TRect r = ARect;
  if (!D.Image && !D.InfoVantorFont.Initialized())
  {
    if (D.AvecImgPaletteCouleur)
      r.Left = g.DrawPicCell(r, FImgCouleur, AState, taLeftJustify, taVerticalCenter).PicRect.Right;
    else if (D.Couleur != clNone)
    {
      // The colour swatch is as wide as a default row is high, less 2 pixels on each side: a
      // height of 20 gives 16 pixels.
      TRect carre{r.Left, r.Top, r.Left + g.DefaultRowHeight(), r.Bottom};
      carre = TRect{carre.Left + 2, carre.Top + 2, carre.Right - 2, carre.Bottom - 2};
      TCanvas& c = g.GetCanvasCourant();
      // The canvas is the grid's and serves the next drawings too, so its brush and pen are copied
      // here and put back after the rectangle.
      const TBrush brosse = c.Brush();
      const TPen stylo = c.Pen();
      c.Brush().Color = D.Couleur;
      c.Brush().Style = bsSolid;
      c.Pen().Color = clBlack;
      c.Pen().Style = psSolid;
      c.Rectangle(carre);
      c.Brush() = brosse;
      c.Pen() = stylo;
      r.Left += carre.Width() + g.GetMargeCellule();
    }
  }

  if (D.FixedRight)
    g.DrawTotalCell(r, D.LibelleLong, AState, taRightJustify, tsDarkTotal, fsBold, clNone);
  else if (D.Cumulable)
    g.DrawPicCell(r, sigma, AState, taLeftJustify, taVerticalCenter, D.LibelleLong, taLeftJustify,
                  groupe ? TFontStyles(fsBold) : TFontStyles(0), couleur, false);
  else
  {
    // Labels line up with those of the columns that carry the sum mark.
    if (sigma) r.Left += sigma->Width();
    g.DrawStdCell(r, D.LibelleLong, AState, taLeftJustify, 0, couleur, bsSolid, taAlignTop, MARGE_CELLULE);
  }

  if (niveau >= 1 && niveau <= cNombreImagesNiveau)
  {
    // A square as wide as the row is high, at the right end. It is drawn last and so lies over the
    // end of a long label.
    r.Left = r.Right - r.Height();
    g.DrawPicCell(r, ImageNiveau(niveau), AState, taRightJustify, taVerticalCenter);
  }
}

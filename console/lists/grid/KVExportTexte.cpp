// The grid's cells turned into text and widths (TExportTexte): each cell is painted
// through its usual code onto the recording canvas, which keeps what was drawn instead
// of drawing it.
#include "console/lists/grid/KVExportTexte.h"

#include <algorithm>
#include <map>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVCanvasExport.h"
#include "framework/core/Chaines.h"

namespace
{
// An item quoted when it holds a blank, a control character, the quote or the delimiter.
void AjouterItem(std::string& ALigne, bool APremier, const std::string& AItem, char ADelimiteur)
{
  if (!APremier) ALigne += ADelimiteur;
  // Control characters and the blank are tested on the unsigned value: where char is signed, an
  // accented byte such as 0xE9 would read as -23, pass the "up to blank" test and be quoted for
  // nothing.
  const bool aQuoter = std::any_of(AItem.begin(), AItem.end(), [ADelimiteur](char C) {
    const auto u = static_cast<unsigned char>(C);
    return u <= ' ' || u == 0x7F || C == '"' || C == ADelimiteur;
  });
  if (!aQuoter)
  {
    ALigne += AItem;
    return;
  }
  ALigne += '"';
  for (const char c : AItem)
  {
    // A quote inside a quoted item is doubled, so a"b is written "a""b" and its end can still be
    // found.
    if (c == '"') ALigne += '"';
    ALigne += c;
  }
  ALigne += '"';
}

// The recording canvas installed for a scope: the grid paints normally again after it,
// exception or not.
class TExportOuvert
{
public:
  // The pass opens with the object and closes with it, so a local of this type must be declared
  // before the first paint, and its block must end before anything that needs the grid's normal
  // canvas.
  TExportOuvert(TExportTexte& AExport, TModeExport AMode) : FExport(AExport) { FExport.BeginExportCSV(AMode); }
  ~TExportOuvert() { FExport.TerminerExport(); }
  TExportOuvert(const TExportOuvert&) = delete;
  TExportOuvert& operator=(const TExportOuvert&) = delete;

private:
  TExportTexte& FExport;
};

// Empty items keep their place between delimiters: with a TAB, the items a, empty and "b c" give
// a, two TABs, then b c in quotes. A list without items gives an empty line.
std::string JoindreItems(const std::vector<std::string>& AItems, char ADelimiteur)
{
  // One lone empty item would read as no item at all.
  if (AItems.size() == 1 && AItems.front().empty()) return "\"\"";
  std::string ligne;
  for (std::size_t i = 0; i < AItems.size(); ++i) AjouterItem(ligne, i == 0, AItems[i], ADelimiteur);
  return ligne;
}
}  // namespace

TExportTexte::TExportTexte(TKovalinListe& AGrille) : FGrille(AGrille) {}

TExportTexte::~TExportTexte() = default;

void TExportTexte::BeginExportCSV(TModeExport AMode)
{
  // The previous pass is destroyed before the next one is built. Assigning directly would build
  // the new pass first and tear the old one down after it, with both alive for a moment.
  FPasse.reset();
  FPasse = std::make_unique<TPasseExport>(FGrille, AMode);
  FPasse->Canvas().SetTextExtentProc(
      [this](const TFont& AFont, const std::string& ATexte) { return MesurerTexteExport(AFont, ATexte); });
}

TSize TExportTexte::MesurerTexteExport(const TFont& AFont, const std::string& ATexte)
{
  TBitmap& b = FGrille.BitmapHorsEcran();
  // The bitmap belongs to the grid, so its font is copied, replaced for the measure and put back;
  // otherwise later users of the bitmap would inherit the cell's font.
  TFont garde = b.Canvas().Font();
  b.Canvas().Font() = AFont;
  const TSize e = b.Canvas().TextExtent(ATexte);
  b.Canvas().Font() = garde;
  return e;
}

// Harmless when no pass is open, since resetting an empty pointer does nothing.
void TExportTexte::TerminerExport() { FPasse.reset(); }

void TExportTexte::ReinitialiserExport(const TRect& ACellRect)
{
  if (FPasse) FPasse->DebuterCellule(ACellRect);
}

void TExportTexte::AjouterEtendueExport(const TRect& ARect)
{
  if (TCanvasExportCSV* x = FGrille.CanvasExport()) x->AjouterRect(ARect);
}

std::int32_t TExportTexte::GetLargeurExport()
{
  TCanvasExportCSV* x = FGrille.CanvasExport();
  return x ? x->LargeurNecessaire() : 0;
}

std::string TExportTexte::GetTexteExport()
{
  TCanvasExportCSV* x = FGrille.CanvasExport();
  return x ? x->TexteCellule() : std::string();
}

void TExportTexte::AnnoncerLigne(std::int32_t ARow, bool& ADonneesLues)
{
  // Title rows hold no data line, so the list hears nothing of them and the first announcement
  // comes with the first data row.
  if (ARow < FGrille.FixedRows()) return;
  if (!ADonneesLues)
  {
    // The flag belongs to the caller and lives for one walk over the rows. It selects between
    // reaching the first line and advancing, and afterwards tells the caller whether there are
    // saved pointers to restore.
    if (FGrille.SurSauverPointeurs()) FGrille.SurSauverPointeurs()();
    if (FGrille.SurAccederAuPremier()) FGrille.SurAccederAuPremier()(TListCoord{0, ARow});
    ADonneesLues = true;
  }
  else if (FGrille.SurAvancer())
    FGrille.SurAvancer()(TListCoord{0, ARow});
}

void TExportTexte::ConstruireLignesTexte(std::vector<std::string>& ALignes, char ADelimiteur, TObject* AContexte,
                                          const TSurAccederHintEvent& APicture, std::int32_t& AColCount,
                                          std::vector<std::string>* AColonnesSansTexte)
{
  std::vector<std::vector<std::string>> cellules;
  std::int32_t titres = 0;
  // The title count is not needed here, but the cells must be complete before the fixed zones are
  // added, as those are appended to the joined lines by index.
  ConstruireCellulesTexte(cellules, titres, AContexte, APicture, AColCount, AColonnesSansTexte);
  ALignes.clear();
  ALignes.reserve(cellules.size());
  for (const std::vector<std::string>& items : cellules) ALignes.push_back(JoindreItems(items, ADelimiteur));
  AjouterLignesFixesBas(ALignes);
}

void TExportTexte::ConstruireCellulesTexte(std::vector<std::vector<std::string>>& ALignes, std::int32_t& ATitres,
                                           TObject* AContexte, const TSurAccederHintEvent& APicture,
                                           std::int32_t& AColCount, std::vector<std::string>* AColonnesSansTexte)
{
  // One slot per grid row is reserved up front; rows that are hidden or belong to the creation
  // line use none, and the surplus is cut off at the end using the count of lines produced.
  ALignes.assign(static_cast<std::size_t>(std::max(FGrille.RowCount(), 0)), std::vector<std::string>());
  ATitres = 0;
  AColCount = FGrille.ColCount();
  std::size_t produites = 0;
  const bool creation = FGrille.ORBOptions().Contient(AvecCreation);
  TInfosDessin info;
  FGrille.CalculerInfosDessin(info, 65535, 65535);
  const std::int32_t lh = info.Vert.EpaisseurLigne, lv = info.Horz.EpaisseurLigne;
  bool donneesLues = false;
  {
    // The inner block closes the pass before the list's pointers are restored, so that handler
    // runs with the recording over.
    const TExportOuvert passe(*this, meCSV);
    std::vector<std::string> items;
    TypeInfosCell scratch;
    std::int32_t top = 0;
    for (std::int32_t i = 0; i < FGrille.RowCount(); ++i)
    {
      const std::int32_t h = FGrille.RowHeight(i);
      // A hidden row gives no line, is not announced to the list and does not move the vertical
      // position.
      if (h <= 0) continue;
      AnnoncerLigne(i, donneesLues);
      // Also puts the vector back into a known state after the previous row's items were moved out
      // of it.
      items.clear();
      std::int32_t left = 0;
      for (std::int32_t k = 0; k < FGrille.ColCount(); ++k)
      {
        const TRect rect{left, top, left + FGrille.ColWidth(k), top + h};
        // The next cell starts after the grid line: with widths 50 and 30 and a line of 1, the
        // cells span 0 to 50 and 51 to 81. This runs before any skip, so a replaced cell still
        // takes up its width.
        left = rect.Right + lv;
        TypeIndexation genre = idxAjouter;
        if (i >= FGrille.FixedRows())
        {
          std::string texte;
          // The handler gets the data row counted from 0 below the fixed rows. Its text is an item
          // of its own, placed before the painted one, so a line can hold more items than the grid
          // has columns.
          if (FOnIndexationLigne) FOnIndexationLigne(FGrille, k, i - FGrille.FixedRows(), genre, texte);
          if (!texte.empty()) items.push_back(texte);
        }
        // Only the rest of this row's columns is dropped; the items gathered so far still form a
        // line.
        if (genre == idxRemplacerLigne) break;
        if (genre == idxRemplacerCellule) continue;
        // Must precede each paint, or the text read afterwards would still hold the previous
        // cell's.
        ReinitialiserExport(rect);
        TListORBDrawState etat;
        if (i < FGrille.FixedRows() || k < FGrille.FixedCols()) etat.Inclure(gdFixed);
        FGrille.DrawCell(info, k, i, rect, etat, scratch);
        std::string t = GetTexteExport();
        TCanvasExportCSV* x = FGrille.CanvasExport();
        // Only a cell that drew a graphic and no text gets a substitute; a cell that is really
        // blank stays an empty item.
        if (t.empty() && x && x->Graphic())
        {
          TAbstractInfoColonne* colonne = FGrille.ColonneAffichee(k);
          if (i < FGrille.FixedRows())
            t = colonne ? colonne->HintCelluleTitre() : std::string();
          else
          {
            const std::string nom = colonne ? colonne->Nom : std::string();
            if (APicture)
            {
              std::int32_t largeurSup = 0;
              // Column and row are passed counted from 1: with one fixed row, the cell at k = 0, i
              // = 1 is asked for as 1, 1. The extra width handed back is not used for text.
              t = APicture(AContexte, k + 1, i - FGrille.FixedRows() + 1, nom, largeurSup);
            }
            // The search keeps a name from being added again for every further row of the same
            // column.
            if (t.empty() && AColonnesSansTexte &&
                std::find(AColonnesSansTexte->begin(), AColonnesSansTexte->end(), nom) == AColonnesSansTexte->end())
              AColonnesSansTexte->push_back(nom);
          }
        }
        items.push_back(std::move(t));
      }
      top += h + lh;
      // The creation line is an input, not a line of the list.
      if (creation && i == FGrille.FixedRows() - 1) continue;
      // Counted only for title rows that produced a line, so hidden ones and the creation line are
      // left out and the count matches the first entries of ALignes.
      if (i < FGrille.FixedRows()) ++ATitres;
      ALignes[produites++] = std::move(items);
    }
  }
  // Restores only if a data line was announced, which is also the only case where the pointers
  // were saved.
  if (donneesLues && FGrille.SurRestaurerPointeurs()) FGrille.SurRestaurerPointeurs()();
  ALignes.resize(produites);
}

void TExportTexte::AjouterLignesFixesBas(std::vector<std::string>& ALignes)
{
  const bool creation = FGrille.ORBOptions().Contient(AvecCreation);
  IZonesFixesExport* zones = FZonesFixesExport;
  if (!zones) return;
  // The fixed bottom rows: TAB-separated, not quoted, after the grid's lines.
  if (const std::int32_t n = zones->NombreLignesFixesBas(); n > 0)
  {
    // The pass that painted the cells is already closed, so the fixed zones open their own.
    const TExportOuvert passe(*this, meCSV);
    const std::int32_t titres = zones->NombreColonnesTitresBas();
    for (std::int32_t j = 0; j < n; ++j)
    {
      std::string ligne;
      bool premiere = true;
      std::int32_t left = 0;
      for (std::int32_t c = 0; c < FGrille.ColCount(); ++c)
      {
        const TRect rect{left, 0, left + FGrille.ColWidth(c), FGrille.DefaultRowHeight()};
        left = rect.Right + FGrille.ListLineWidth();
        if (!zones->AvecDescripteurBas(c)) continue;
        // The leading TABs move the title into the last title column: with titres = 3 and a
        // descriptor everywhere, columns 0 and 1 each add a TAB, column 2 adds nothing, and column
        // 3 writes the title, a TAB and its own cell.
        if (c < titres - 1) ligne += '\t';
        if (titres > 0 && c == titres)
        {
          ReinitialiserExport(rect);
          zones->DessinerFixedBottomRowTitre(c, c - titres, j, rect);
          ligne += GetTexteExport();
        }
        if (c >= titres)
        {
          ReinitialiserExport(rect);
          zones->DessinerFixedBottomRow(c, c - titres, j, rect);
          // Without title columns the first cell written starts the line, so it takes no TAB
          // before it.
          if (!(titres == 0 && premiere)) ligne += '\t';
          ligne += GetTexteExport();
          premiere = false;
        }
        // When every column is a title column, no column index ever equals titres, so the title is
        // painted on reaching the last column instead.
        if (titres >= FGrille.ColCount() && c == FGrille.ColCount() - 1)
        {
          ReinitialiserExport(rect);
          zones->DessinerFixedBottomRowTitre(c, 0, j, rect);
          ligne += '\t' + GetTexteExport();
        }
      }
      ALignes.push_back(std::move(ligne));
    }
  }
  // The fixed right columns, appended to the lines beside them. A column may have more
  // cells than lines were produced: those are not written.
  if (const std::int32_t n = zones->NombreColonnesFixesDroite(); n > 0)
  {
    const TExportOuvert passe(*this, meCSV);
    std::int32_t sup = 0;
    // The tallest right column sets the row range for all of them; a shorter one adds empty cells
    // below its end, which keeps the next column aligned.
    for (std::int32_t c = 0; c < n; ++c) sup = std::max(sup, zones->NombreCellulesSupDroite(c));
    auto ajouter = [&](std::int64_t ALigne, const std::string& ATexte) {
      if (ALigne >= 0 && ALigne < static_cast<std::int64_t>(ALignes.size()))
        ALignes[static_cast<std::size_t>(ALigne)] += '\t' + ATexte;
    };
    const TRect rect{0, 0, FGrille.DefaultColWidth(), FGrille.DefaultRowHeight()};
    for (std::int32_t c = 0; c < n; ++c)
    {
      if (!zones->AvecDescripteurDroite(c)) continue;
      for (std::int32_t j = 0; j < FGrille.FixedRows(); ++j)
      {
        // The creation line is the last fixed row and has no line in ALignes, so no title is
        // written for it.
        if (creation && j == FGrille.FixedRows() - 1) break;
        ReinitialiserExport(rect);
        zones->DessinerFixedRightColTitre(c, j, rect);
        ajouter(j, GetTexteExport());
      }
      // Going past the grid's rows reaches the bottom rows, which is why these are appended first.
      // With 4 visible rows, no creation line and sup = 2, rows 4 and 5 land on the first two
      // bottom lines.
      for (std::int32_t j = FGrille.FixedRows(); j < FGrille.RowCount() + sup; ++j)
      {
        ReinitialiserExport(rect);
        // A cell that was not painted still adds its TAB with an empty text, so later columns stay
        // in place.
        const std::string t = zones->DessinerFixedRightCol(c, j, rect) ? GetTexteExport() : std::string();
        ajouter(creation ? j - 1 : j, t);
      }
    }
  }
}

void TExportTexte::ParcourirColonne(
    std::int32_t ACol, TModeExport AMode,
    const std::function<void(std::int32_t, const TRect&, const TInfosDessin&)>& ACellule,
    const std::function<void()>& AFin)
{
  TInfosDessin info;
  FGrille.CalculerInfosDessin(info, 65535, 65535);
  bool donneesLues = false;
  {
    const TExportOuvert passe(*this, AMode);
    for (std::int32_t r = 0; r < FGrille.RowCount(); ++r)
    {
      AnnoncerLigne(r, donneesLues);
      // Each cell is placed at the origin, since only its size counts here. Hidden rows are
      // visited too, so ACellule runs exactly once per grid row.
      const TRect rect{0, 0, FGrille.ColWidth(ACol), FGrille.RowHeight(r)};
      ReinitialiserExport(rect);
      ACellule(r, rect, info);
    }
    // Runs while the recording canvas is still installed, because the callback may paint and
    // measure more cells.
    if (AFin) AFin();
  }
  if (donneesLues && FGrille.SurRestaurerPointeurs()) FGrille.SurRestaurerPointeurs()();
}

std::int32_t TExportTexte::LimiterLargeurColonne(std::int32_t ACol, std::int32_t AWidth)
{
  // At least 1, so that bounds counted in digits do not all fall to zero when the measure gives
  // none.
  const std::int32_t chiffre = std::max<std::int32_t>(1, FGrille.MesurerChiffre().cx);
  std::int32_t mini = 3 * chiffre, maxi = 100 * chiffre;
  if (TAbstractInfoColonne* colonne = FGrille.ColonneAffichee(ACol))
  {
    mini = colonne->NombreMinChar * chiffre;
    std::int32_t type = 0;
    // A positive width given by the column's type replaces the maximum counted in characters.
    maxi = colonne->LargeurChaineTypeCol(type) && type > 0 ? type : colonne->NombreMaxChar * chiffre;
  }
  // std::clamp requires ordered bounds, and the type's width may be below the minimum: with bounds
  // of 70 and 50, the range becomes 50 to 70 and a width of 40 gives 50.
  return std::clamp(AWidth, std::min(mini, maxi), std::max(mini, maxi));
}

void TExportTexte::LargeurLignesFixesBas(std::int32_t ACol, std::int32_t& AWidth, std::int32_t& ADisponible)
{
  // The list's own width; the skinned panel takes its lines and scroll bar off it.
  ADisponible = FGrille.width();
  IZonesFixesExport* zones = FZonesFixesExport;
  // ADisponible is already set at this point, so the caller gets it even when the column has no
  // bottom cell to measure.
  if (!zones || ACol < 0 || ACol >= FGrille.ColCount() || !zones->AvecDescripteurBas(ACol)) return;
  const std::int32_t titres = zones->NombreColonnesTitresBas();
  const TRect rect{0, 0, FGrille.ColWidth(ACol), FGrille.DefaultRowHeight()};
  for (std::int32_t j = 0; j < zones->NombreLignesFixesBas(); ++j)
  {
    // Needs an open pass: without one the recorded width reads as 0 and AWidth would never grow.
    ReinitialiserExport(rect);
    zones->DessinerFixedBottomRow(ACol, ACol - titres, j, rect);
    AWidth = std::max(AWidth, GetLargeurExport());
  }
}

std::int32_t TExportTexte::CalculerLargeurOptimale(std::int32_t ACol, bool AAppliquer)
{
  if (ACol < 0 || ACol >= FGrille.ColCount()) return 0;
  std::int32_t largeur = 0;
  bool poursuivre = true;
  std::int32_t disponible = FGrille.width();
  // The handler may give the width itself or refuse the calculation; a refusal returns 0 and
  // leaves the column as it is.
  if (FOnCalcColWidth) FOnCalcColWidth(&FGrille, ACol, largeur, poursuivre);
  if (!poursuivre) return 0;
  TAbstractInfoColonne* colonne = FGrille.ColonneAffichee(ACol);
  if (largeur == 0 && colonne) colonne->LargeurChaineTypeCol(largeur);
  TypeInfosCell scratch;
  // Painting every row is the last resort, used only when neither the handler nor the column's
  // type gave a width.
  if (largeur == 0)
    ParcourirColonne(
        ACol, meCalcSize,
        [&](std::int32_t ARow, const TRect& ARect, const TInfosDessin& AInfo) {
          TListORBDrawState etat;
          if (ARow < FGrille.FixedRows() || ACol < FGrille.FixedCols()) etat.Inclure(gdFixed);
          FGrille.DrawCell(AInfo, ACol, ARow, ARect, etat, scratch);
          largeur = std::max(largeur, GetLargeurExport());
        },
        [&] { LargeurLignesFixesBas(ACol, largeur, disponible); });
  if (largeur <= 0) return 0;
  // The limits apply to the content alone; the margin on both sides is added afterwards.
  largeur = LimiterLargeurColonne(ACol, largeur) + 2 * FGrille.GetMargeCellule();
  if (AAppliquer)
  {
    // The lower bound is applied last and wins in a narrow list. With a row height of 20 and 300
    // available, 500 becomes 280; with only 30 available, the limit of 10 is raised to 20.
    largeur = std::max(FGrille.DefaultRowHeight(), std::min(largeur, disponible - FGrille.DefaultRowHeight()));
    if (largeur == FGrille.ColWidth(ACol))
      FGrille.Invalider();
    else
      FGrille.SetColWidth(ACol, largeur);
  }
  else
    largeur = std::max(largeur, FGrille.DefaultRowHeight());
  return largeur;
}

void TExportTexte::CalculerInfosColonne(std::int32_t ACol)
{
  if (ACol < 0 || ACol >= FGrille.ColCount()) return;
  FGrille.ViderCacheRecherche();
  TAbstractInfoColonne* colonne = FGrille.ColonneAffichee(ACol);
  std::map<TypeDrawCell, std::int32_t> comptes;
  FGrille.CacheRechercheModifiable().reserve(static_cast<std::size_t>(FGrille.RowCount()));
  TypeInfosCell scratch;
  ParcourirColonne(ACol, meInfosCell, [&](std::int32_t ARow, const TRect& ARect, const TInfosDessin& AInfo) {
    TypeInfosCell cellule;
    // Title rows skip both branches and keep a default description, so that each cache entry still
    // corresponds to one grid row.
    if (ARow >= FGrille.FixedRows() && colonne && !colonne->GetInfosCell(FGrille.LigneEnNumero(ARow), TListORBDrawState{}, cellule))
    {
      // Drawn by its column: its painted text, compared as the typed text is.
      FGrille.DrawCell(AInfo, ACol, ARow, ARect, TListORBDrawState{}, scratch);
      cellule = TypeInfosCell::CreateDepuisChaine(MinusculesLocale(SupprimerAccents(GetTexteExport())));
    }
    else if (ARow >= FGrille.FixedRows() && colonne && cellule.FDrawCell != dwDefault)
      // A described cell is compared as typed text is too: in lower case, without accents.
      cellule.FToString = MinusculesLocale(SupprimerAccents(cellule.ToString()));
    // Empty texts and default cells are not counted, so a mostly blank column takes its kind from
    // the cells that have content.
    if (cellule.FDrawCell != dwDefault && (cellule.FDrawCell != dwTexte || !cellule.FTexte.empty()))
      ++comptes[cellule.FDrawCell];
    // Moved only after its kind has been counted, as the description must not be read past this
    // point.
    FGrille.CacheRechercheModifiable().push_back(std::move(cellule));
  });
  // The most frequent kind; on a tie the earlier one of the enumeration.
  std::int32_t meilleur = 0;
  for (const auto& [genre, n] : comptes)
    if (n > meilleur)
    {
      meilleur = n;
      // Not reached when no cell was counted; no kind is set by this loop in that case.
      FGrille.SetGenreCacheRecherche(genre);
    }
}

// Cell text layout, the HTML cells, row heights from content, the cell HTML builders and
// the rectangle of an in-place input.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVPeintureCellules.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
constexpr TColor CouleurSurlignage = RGB(0xAD, 0xD8, 0xE6);

// The two sets differ by doCalcSize alone. A flag that affects layout must go into both, or
// measured heights stop matching what is painted.
constexpr TypeDrawOptions OptionsPeinture = DrawOpt(doForceFontSize) | DrawOpt(doCompactMode);
constexpr TypeDrawOptions OptionsMesure = DrawOpt(doCalcSize) | DrawOpt(doForceFontSize) | DrawOpt(doCompactMode);

// Length of a UTF-8 character from its first byte: 0xC3 gives 2, 0xE2 gives 3. A continuation or
// invalid byte counts as 1, so a walk through the text always advances.
std::size_t LongueurCaractere(unsigned char APremier)
{
  if (APremier < 0x80) return 1;
  if ((APremier & 0xE0) == 0xC0) return 2;
  if ((APremier & 0xF0) == 0xE0) return 3;
  if ((APremier & 0xF8) == 0xF0) return 4;
  return 1;
}

// The source bytes of AText that some search word covers, folded for case and accents.
std::vector<bool> OctetsTrouves(const std::string& AText, const std::vector<std::string>& AMots)
{
  std::vector<bool> trouves(AText.size(), false);
  // Folding can change the number of bytes, so positions in n.Texte are not positions in AText;
  // n.Source maps each folded byte to its range of source bytes.
  const TTexteNormalise n = NormaliserTexteRecherche(AText, 0);
  for (const std::string& mot : AMots)
  {
    const std::string m = NormaliserTexteRecherche(mot, 0).Texte;
    // An empty word would match at each position, and m.size() - 1 below would wrap around.
    if (m.empty()) continue;
    // Advancing by one finds overlapping matches: "aa" in "aaa" is found at 0 and at 1, and all
    // three bytes are marked.
    for (std::size_t p = n.Texte.find(m); p != std::string::npos; p = n.Texte.find(m, p + 1))
    {
      // The end is exclusive. For the word "te" in "Été", where each accented letter takes two
      // bytes, the match runs from byte 2 to before byte 5, so the whole last letter is marked.
      const std::size_t debut = n.Source[p].first, fin = n.Source[p + m.size() - 1].second;
      for (std::size_t i = debut; i < fin; ++i) trouves[i] = true;
    }
  }
  return trouves;
}

// The node of a highlighted part keeps its own background here while the selection
// colour stands in for it; bit 40 says a value is kept.
constexpr std::uintptr_t FondGarde = std::uintptr_t{1} << 40;
// Packs a colour into a pointer field: the value is not an address and must not be followed. Bit
// 40 keeps a stored colour of 0 from looking like null, and the cast to 32 bits keeps a negative
// colour from spilling into that bit. A 64-bit uintptr_t is needed.
void* GarderFond(TColor ACouleur) { return reinterpret_cast<void*>(FondGarde | static_cast<std::uint32_t>(ACouleur)); }
bool FondEstGarde(void* AValeur) { return (reinterpret_cast<std::uintptr_t>(AValeur) & FondGarde) != 0; }
TColor FondRendu(void* AValeur) { return static_cast<TColor>(reinterpret_cast<std::uintptr_t>(AValeur) & 0xFFFFFFFFu); }

// Marks the whole subtree, since the text of a highlighted part may lie in nested nodes.
void MarquerNoeudSelectionne(THtmlContent* ANoeud)
{
  ANoeud->SetSelected(true);
  for (const auto& enfant : ANoeud->ChildNodes()) MarquerNoeudSelectionne(enfant.get());
}
}  // namespace

// ---------------------------------------------------------------------------
// The one text routine.

TRect TPeintureCellules::DrawCellText(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                                      std::int32_t AMargin, TAlignment AHAlign, TVerticalAlignment AVAlign,
                                      TFontStyles AFontStyle, std::uint8_t AOptions)
{
  TCanvas& c = Canvas();
  // Set before the empty text test: the canvas keeps this style even when nothing is drawn.
  c.Font().SetStyle(AFontStyle);
  if (AText.empty()) return TRect{};
  // Search highlighting is for the grid's own drawing; on an external canvas the text is drawn
  // plain.
  const bool surligner = !Grille().MotsRecherche().empty() && Grille().CanvasExterne() == nullptr;
  const std::int32_t hauteurLigne = c.TextHeight("0");
  const std::int32_t demi = GetMargeCellule() / 2;
  TRect r = ARect;
  // With lines of 16 and a half margin of 2, a cell 20 high gets the inset. One of 19 gets none
  // and is centred vertically, whatever alignment was asked.
  if (HauteurSuffisante(ARect, demi, hauteurLigne))
  {
    r.Top += demi;
    r.Bottom -= demi;
  }
  else
    AVAlign = taVerticalCenter;
  // AMargin applies to the left side of left-aligned text. Centred and right-aligned text get half
  // margins on both sides, except when AMargin is MARGE_CELLULE, which leaves them the full width.
  if (AHAlign == taLeftJustify)
  {
    r.Left += AMargin;
    r.Right -= demi;
  }
  else if (AMargin != MARGE_CELLULE)
  {
    r.Left += demi;
    r.Right -= demi;
  }
  // Measured after the insets: with lines of 16, a remaining height of 32 allows wrapping and 31
  // does not.
  const bool multiLigne = r.Height() >= 2 * hauteurLigne;
  // One line high: no wrapped measure is needed.
  std::int32_t hauteurTexte = hauteurLigne;
  if (multiLigne)
  {
    // DT_CALCRECT writes the measured size into its rectangle, so a copy is passed and r keeps the
    // cell's limits.
    TRect calcul = r;
    hauteurTexte = c.DrawText(AText, calcul, DT_WORDBREAK | DT_NOPREFIX | DT_WORD_ELLIPSIS | DT_CALCRECT);
    // Text that is too long counts as whole lines: in 50 pixels with lines of 16 it counts as 48,
    // so the alignment below does not leave a cut line at the top.
    if (hauteurTexte > r.Height()) hauteurTexte = (r.Height() / hauteurLigne) * hauteurLigne;
  }
  std::int32_t haut = r.Top;
  if (AVAlign == taAlignBottom)
    haut = r.Bottom - hauteurTexte;
  else if (AVAlign == taVerticalCenter)
    haut = r.Top + (r.Height() - hauteurTexte) / 2;
  r.Top = haut;
  std::uint8_t options = AOptions;
  bool uneLigneSurlignee = false;
  if (!multiLigne)
  {
    options |= 1;
    uneLigneSurlignee = surligner;
  }
  else if (surligner)
  {
    // The cell could hold several lines, but a text that measures one can still take the simpler
    // one-line highlighting.
    const TRect m = RectTexteEnPoint(c, r.Left, haut, r.Width(), AText, AHAlign, AFontStyle, 0);
    if (m.Height() <= hauteurLigne)
    {
      options = 3;
      uneLigneSurlignee = true;
    }
    else
    {
      std::string style;
      if (AHAlign == taRightJustify)
        style = "text-align: right;";
      else if (AHAlign == taCenter)
        style = "text-align: center;";
      // Wrapped text is highlighted by the HTML engine's word search. Escaping makes any markup in
      // the text show as typed.
      const std::string html = "<div style=\"" + style + "\">" + HtmlEscapeMultiLine(AText) + "</div>";
      // The caller's font (a title's, say) stays the canvas font of the text.
      const TFont police = c.Font();
      SetHtmlCellule(html);
      c.Font() = police;
      c.Font().SetStyle(AFontStyle);
      // Must follow SetHtmlCellule, which sets the spacing to lsTiny.
      DocumentCellule().SetLineSpacing(TypeLineSpacing::lsMemo);
      // Mode 2 because r already holds the margins and the final top: DrawCellHtml then adds no
      // padding of its own.
      return DrawCellHtml(r, DocumentCellule(), AState, nullptr, 2, true);
    }
  }
  if (uneLigneSurlignee)
  {
    bool trouve = false;
    const TRect resultat = DrawCellTextSurligne(r, AText, AState, AHAlign, hauteurLigne, trouve);
    // When no word is found nothing has been drawn yet, and the ordinary drawing below takes over.
    if (trouve) return resultat;
  }
  return DessinerTexteEnPoint(c, r.Left, haut, r.Width(), r.Height(), AText, AHAlign, AFontStyle, options, clNone);
}

// One line with the search words' characters on light blue. Returns the rectangle of
// the drawn text within the cell, as the other paths of DrawCellText do.
TRect TPeintureCellules::DrawCellTextSurligne(const TRect& AR, const std::string& AText, TListORBDrawState AState,
                                              TAlignment AHAlign, std::int32_t ALineHeight, bool& ATrouve)
{
  const std::vector<bool> trouves = OctetsTrouves(AText, Grille().MotsRecherche());
  // The caller relies on this flag: false means the canvas is untouched and the text still has to
  // be drawn.
  ATrouve = std::find(trouves.begin(), trouves.end(), true) != trouves.end();
  if (!ATrouve) return TRect{};
  TCanvas& c = Canvas();
  const std::int32_t haut = AR.Top;
  const std::int32_t largeur = c.TextWidth(AText);
  // x0 may fall left of the cell when the text is too wide: 120 pixels right-aligned in 100 start
  // 20 before the edge. The fills and the clip below cut that part off.
  std::int32_t x0 = AR.Left;
  if (AHAlign == taRightJustify)
    x0 = AR.Right - largeur;
  else if (AHAlign == taCenter)
    x0 = AR.Left + (AR.Width() - largeur) / 2;
  // A clear brush has no usable colour, so the background is then taken from the cell's state.
  const TColor fond = c.Brush().Style == bsClear ? Grille().CouleurFondCellule(AState) : c.Brush().Color;
  c.Brush().Style = bsSolid;
  // The light blue runs, for the dark mode's black letters on them.
  std::vector<std::pair<std::int32_t, std::int32_t>> plages;
  // Joins runs that touch: 10 to 16 followed by 16 to 22 becomes 10 to 22. Parts with no width
  // inside the cell are dropped.
  auto marquer = [&](bool ATrouve, std::int32_t AGauche, std::int32_t ADroite) {
    if (!ATrouve || ADroite <= AGauche) return;
    if (!plages.empty() && plages.back().second == AGauche)
      plages.back().second = ADroite;
    else
      plages.emplace_back(AGauche, ADroite);
  };
  std::int32_t x = x0;
  for (std::size_t i = 0; i < AText.size();)
  {
    // The length is capped at the bytes left, so a character cut short at the end of the text is
    // not read past it.
    const std::size_t l = std::min(LongueurCaractere(static_cast<unsigned char>(AText[i])), AText.size() - i);
    const std::int32_t w = c.TextWidth(AText.substr(i, l));
    // The flag of a character's first byte decides for the whole character.
    c.Brush().Color = trouves[i] ? CouleurSurlignage : fond;
    marquer(trouves[i], std::max(x, AR.Left), std::min(x + w, AR.Right));
    // The first character to reach the right edge is filled up to that edge, and the rest needs no
    // background.
    if (x + w >= AR.Right)
    {
      c.FillRect(TRect{x, haut, AR.Right, haut + ALineHeight});
      break;
    }
    // A character that starts before the left edge is filled from the edge on; one that lies
    // wholly before it is not filled.
    if (x > AR.Left)
      c.FillRect(TRect{x, haut, x + w, haut + ALineHeight});
    else if (AR.Left < x + w)
      c.FillRect(TRect{AR.Left, haut, x + w, haut + ALineHeight});
    x += w;
    i += l;
  }
  // With a solid brush the text output would paint its own background over the fills just made.
  c.Brush().Style = bsClear;
  // The text stops at the cell's right edge, as its highlight does.
  const TRect clipAvant = c.ClipRect();
  TRect clip = AR;
  // An empty clip rectangle is taken as no clip at all; otherwise the earlier limits stay in
  // force, by intersection.
  if (!clipAvant.IsEmpty())
    clip = TRect{std::max(clip.Left, clipAvant.Left), std::max(clip.Top, clipAvant.Top),
                 std::min(clip.Right, clipAvant.Right), std::min(clip.Bottom, clipAvant.Bottom)};
  c.DefinirClip(TRect{clip.Left, haut, clip.Right, std::max(clip.Bottom, haut + ALineHeight)});
  c.TextOut(x0, haut, AText);
  if (EstModeSombre())
  {
    // Light text does not read on light blue: the matched letters in black.
    const TColor couleur = c.Font().Color();
    c.Font().SetColor(clBlack);
    // The whole text is drawn again from the same x0 for each run, with the clip showing that run
    // alone, so the black letters fall exactly on the light ones.
    for (const auto& [gauche, droite] : plages)
    {
      if (std::min(droite, clip.Right) <= std::max(gauche, clip.Left)) continue;
      c.DefinirClip(TRect{std::max(gauche, clip.Left), haut, std::min(droite, clip.Right), haut + ALineHeight});
      c.TextOut(x0, haut, AText);
    }
    c.Font().SetColor(couleur);
  }
  // The caller's clip comes back before returning, or later cells would be cut to the last run.
  c.DefinirClip(clipAvant);
  c.Brush().Color = fond;
  return TRect{std::max(x0, AR.Left), haut, std::min(x0 + largeur, AR.Right), haut + ALineHeight};
}

bool TPeintureCellules::HauteurSuffisante(const TRect& ARect, std::int32_t AInset, std::int32_t ALineHeight)
{
  return ARect.Height() >= ALineHeight + 2 * AInset;
}

// ---------------------------------------------------------------------------
// HTML cells.

THtmlDocument& TPeintureCellules::DocumentCellule()
{
  // One document serves all cells given as a string. The next SetHtmlCellule replaces its content,
  // so a reference must not be kept for a cell's text.
  if (!FDocumentCellule) FDocumentCellule = std::make_unique<THtmlDocument>();
  return *FDocumentCellule;
}

// Side effect: the canvas is left with the cell's font. Callers that need their own font save it
// first and put it back.
void TPeintureCellules::PreparerDocumentHtml(THtmlDocument& ADocument)
{
  ADocument.SetDocMargin(0);
  PreparerPoliceCellule();
  const TFont& f = Canvas().Font();
  ADocument.SetDefaultFont(f.Name(), f.Size(), f.Style());
  ADocument.SetLineSpacing(TypeLineSpacing::lsTiny);
}

// Loads the shared document and prepares it, which is why DrawCellHtml skips the preparation when
// it recognises that document.
void TPeintureCellules::SetHtmlCellule(const std::string& AHtml)
{
  THtmlDocument& d = DocumentCellule();
  d.SetHTMLString(AHtml);
  PreparerDocumentHtml(d);
}

TRect TPeintureCellules::DrawStdHTML(const TRect& ARect, const std::string& AHtml, TListORBDrawState AState,
                                     bool ATransparent)
{
  TProcPeinture espion(*this, "DrawStdHTML");
  if (AHtml.empty())
  {
    FillStdCell(ARect, AState);
    return ARect;
  }
  SetHtmlCellule(AHtml);
  return DrawCellHtml(ARect, DocumentCellule(), AState, nullptr, 0, ATransparent);
}

// Draws a document its caller keeps. The painter stores bare pointers to it, so its destruction
// has to be followed.
TRect TPeintureCellules::DrawStdHTMLCache(const TRect& ARect, THtmlDocument* ADocument, TListORBDrawState AState,
                                          THtmlContent* ANode, bool ATransparent)
{
  TProcPeinture espion(*this, "DrawStdHTMLCache");
  if (!ADocument || ADocument->HTMLString().empty())
  {
    FillStdCell(ARect, AState);
    return ARect;
  }
  const TRect resultat = DrawCellHtml(ARect, *ADocument, AState, ANode, 1, ATransparent);
  TKovalinListe& g = Grille();
  const std::vector<THtmlDocument*>& peints = g.HtmlDocsPeints();
  // A pass that drew nothing does not list the document; that includes exports, for which
  // DrawCellHtml returns an empty rectangle.
  if (resultat.Height() > 0 && std::find(peints.begin(), peints.end(), ADocument) == peints.end())
  {
    g.AjouterHtmlDocPeint(ADocument);
    // A document can be missing from the painted list yet already followed. This second list keeps
    // the destruction callback from being set again.
    if (std::find(FDocumentsSuivis.begin(), FDocumentsSuivis.end(), ADocument) == FDocumentsSuivis.end())
    {
      FDocumentsSuivis.push_back(ADocument);
      ADocument->SetOnDestroy([this](THtmlDocument* ADoc) { RetirerDocumentHtml(ADoc); });
    }
  }
  return resultat;
}

// Called from the document's destruction: both lists must drop the pointer, or a later paint could
// meet a dead one. It is compared, not followed.
void TPeintureCellules::RetirerDocumentHtml(THtmlDocument* ADocument)
{
  auto& peints = Grille().Peintre().HtmlDocsPeintsModifiables();
  peints.erase(std::remove(peints.begin(), peints.end(), ADocument), peints.end());
  FDocumentsSuivis.erase(std::remove(FDocumentsSuivis.begin(), FDocumentsSuivis.end(), ADocument),
                         FDocumentsSuivis.end());
}

bool TPeintureCellules::EstCelluleEnSaisie(std::int32_t ACol, std::int32_t ARow) const
{
  const TKovalinListe& g = Grille();
  return g.EnSaisie() && g.FCelluleSaisie == TListCoord{ACol, ARow};
}

// True for the cell being edited once AjusterRectSurCellule has begun placing the input over it.
bool TPeintureCellules::EstCelluleSousSaisie(std::int32_t ACol, std::int32_t ARow) const
{
  return FEnPlacementSaisie && EstCelluleEnSaisie(ACol, ARow);
}

// Draws a document in a cell. AMode is 0 from DrawStdHTML, 1 from DrawStdHTMLCache and 2 from
// DrawCellText. The order matters: undo the last highlight, mark the selection or the search
// words, choose the background, then paint or record.
TRect TPeintureCellules::DrawCellHtml(const TRect& ARect, THtmlDocument& ADocument, TListORBDrawState AState,
                                      THtmlContent* ANode, std::int32_t AMode, bool ATransparent)
{
  if (ADocument.HTMLString().empty())
  {
    FillStdCell(ARect, AState);
    return TRect{};
  }
  TCanvas& c = Canvas();
  if (&ADocument != FDocumentCellule.get())
  {
    // The canvas font of a plain text made HTML is the caller's.
    const TFont police = c.Font();
    PreparerDocumentHtml(ADocument);
    c.Font() = police;
  }
  bool selection = AState.Contient(gdSelected);
  // The node highlighted at the last paint gets its own background back.
  if (auto* avant = static_cast<THtmlContent*>(ADocument.ReservedDoNotUse()))
  {
    if (FondEstGarde(avant->ReservedDoNotUse())) avant->SetColorBack(FondRendu(avant->ReservedDoNotUse()));
    avant->SetReservedDoNotUse(nullptr);
    ADocument.SetReservedDoNotUse(nullptr);
  }
  // The base text colour is asked for as if unselected; selection is carried by the nodes' own
  // flags.
  TListORBDrawState sansSelection = AState;
  sansSelection.Exclure(gdSelected);
  ADocument.SetColorFont(Grille().CouleurTexteCellule(sansSelection, clBlack));
  THtmlContent* noeud = nullptr;
  if (Grille().MotsRecherche().empty())
  {
    // Words marked by an earlier search are still in the document, so it is prepared again now
    // that there is no search.
    if (ADocument.WordsSelected()) ADocument.PrepareDocument();
    if (!ADocument.DocumentReady()) ADocument.PrepareDocument();
    // A selected cell without a given node selects every node; with one, that node's subtree alone
    // is marked.
    const bool tout = selection && !ANode;
    for (THtmlContent* n : ADocument.FlatChildNodes()) n->SetSelected(tout);
    if (selection && ANode)
    {
      noeud = ANode;
      ADocument.SetReservedDoNotUse(ANode);
      MarquerNoeudSelectionne(ANode);
    }
  }
  else
  {
    if (!ADocument.DocumentReady()) ADocument.PrepareDocument();
    // While search words are set they replace the selection: no node stays selected and ANode is
    // not highlighted. The cell's background still follows AState.
    ADocument.SearchWords(Grille().MotsRecherche(), 0);
    for (THtmlContent* n : ADocument.FlatChildNodes()) n->SetSelected(false);
    selection = false;
  }
  c.Brush().Style = bsSolid;
  if (AMode == 2)
  {
    // The caller's font and brush count here, and the cell is not filled: DrawCellText leaves the
    // background as it found it.
    ADocument.SetDefaultFont(c.Font().Name(), c.Font().Size(), c.Font().Style());
    if (!ATransparent) ADocument.SetColorBack(c.Brush().Color);
  }
  else if (noeud && selection)
  {
    // The cell is filled with its unselected colour so that the chosen node alone stands out in
    // the selection colour.
    const TColor fond = Grille().CouleurFondCellule(sansSelection);
    ADocument.SetColorBack(fond);
    c.Brush().Color = fond;
    if (!Grille().CanvasSansHandle()) c.FillRect(ARect);
    // The node's own colour has to be saved before the next line replaces it; the next paint
    // restores it from here.
    noeud->SetReservedDoNotUse(GarderFond(noeud->ColorBack()));
    noeud->SetColorBack(Grille().CouleurFondCellule(AState));
  }
  else
  {
    ADocument.SetDefaultFont(c.Font().Name(), c.Font().Size(), c.Font().Style());
    if (ATransparent)
      ADocument.SetColorBack(clNone);
    else
    {
      const TColor fond = Grille().CouleurFondCellule(AState);
      ADocument.SetColorBack(fond);
      c.Brush().Color = fond;
      if (!Grille().CanvasSansHandle()) c.FillRect(ARect);
    }
  }
  TRect r = ARect;
  // With lines of 16 and a margin of 4, a cell 24 high starts its text 4 down, while one 20 high
  // starts it at (20 - 16) / 2 = 2.
  if (AMode != 2)
  {
    const std::int32_t pad = GetMargeCellule();
    const std::int32_t ligne = c.TextHeight("0");
    r.Left += pad;
    if (ARect.Height() >= ligne + 2 * pad)
      r.Top += pad;
    else
      r.Top += (ARect.Height() - ligne) / 2;
  }
  TypeDrawErrors erreurs = 0;
  // In an export the outcome goes into the export canvas and the returned rectangle is empty, so
  // callers see a height of 0.
  if (TCanvasExportCSV* x = CanvasExport())
  {
    switch (x->ModeExport())
    {
      case meCalcSize:
      {
        // Measured as it is painted, on the grid's own surface.
        TCanvas& mesure = Grille().BitmapHorsEcran().Canvas();
        mesure.Font() = c.Font();
        x->AjouterRect(ADocument.Draw(mesure, r, OptionsMesure, erreurs));
        break;
      }
      case meHint: x->AjouterHtml(ADocument.HTMLString()); break;
      case meCSV:
      // The very large rectangle keeps the cell's size from cutting the recorded text.
      case meInfosCell: ADocument.Draw(*x, TRect{0, 0, 65535, 65535}, OptionsPeinture, erreurs); break;
    }
    return TRect{};
  }
  TypeDrawOptions options = OptionsPeinture;
  if (ATransparent) options |= DrawOpt(doDoNotEraseBkg);
  return ADocument.Draw(c, r, options, erreurs);
}

// ---------------------------------------------------------------------------
// Heights from content.

std::int32_t TPeintureCellules::AjouterMargesHauteur(std::int32_t AHeight)
{
  // The font is prepared first because the line height depends on it. With lines of 16 and a
  // margin of 4, a content of 16 gives 20 and one of 32 gives 40: below two lines a single margin
  // is added.
  PreparerPoliceCellule();
  const std::int32_t ligne = Canvas().TextHeight("0");
  const std::int32_t pad = GetMargeCellule();
  return AHeight < 2 * ligne ? AHeight + pad : AHeight + 2 * pad;
}

// AHeight is set in both outcomes. The result tells whether the whole content fits the width:
// false when drawing did not finish or a node is not fully visible.
bool TPeintureCellules::CalculerHauteurHtml(std::int32_t AWidth, const std::string& AHtml, std::int32_t& AHeight)
{
  SetHtmlCellule(AHtml);
  THtmlDocument& d = DocumentCellule();
  TypeDrawErrors erreurs = 0;
  // Measuring needs a canvas with a support behind it; failing that, the grid's off-screen bitmap
  // serves.
  TCanvas& c = Canvas().AvecSupport() ? Canvas() : Grille().BitmapHorsEcran().Canvas();
  // The width is what the two side margins leave; the height is practically unlimited, so width
  // alone shapes the layout.
  const TRect r = d.Draw(c, TRect{0, 0, AWidth - 2 * GetMargeCellule(), 65535}, OptionsMesure, erreurs);
  AHeight = std::max(AjouterMargesHauteur(r.Height()), Grille().DefaultRowHeight());
  if (erreurs & (1u << deNotFinished)) return false;
  for (const THtmlContent* n : d.FlatChildNodes())
    if (!n->FullyVisible()) return false;
  return true;
}

std::int32_t TPeintureCellules::GetHauteurHtml(std::int32_t AWidth, const std::string& AHtml)
{
  MesurerChiffre();
  std::int32_t h = 0;
  // The fit result is ignored: callers get the height even when part of the content is not fully
  // visible.
  CalculerHauteurHtml(AWidth, AHtml, h);
  return h;
}

std::int32_t TPeintureCellules::GetHauteurTexte(std::int32_t AWidth, const std::string& AText)
{
  // The zoom is cancelled before the font is prepared and measured, so the height does not depend
  // on it.
  Grille().AnnulerZoom();
  PreparerPoliceCellule();
  MesurerChiffre();
  TCanvas& c = Canvas();
  // A column narrower than its margins would give a negative width: 6 with margins of 4 gives -2,
  // raised to 1.
  const TRect m = RectTexteEnPoint(c, 0, 0, std::max(AWidth - 2 * GetMargeCellule(), 1), AText, 0,
                                   c.Font().Style(), 0);
  return std::max(AjouterMargesHauteur(m.Height()), Grille().DefaultRowHeight());
}

// ---------------------------------------------------------------------------
// HTML builders.

namespace
{
// Builds the attributes shared by both builders, so a cell's style, colours and size come out
// alike whichever one is used.
std::string AttributCellule(const TColorsArray& AColors, TFontStyles AFontStyle, std::int32_t ATaille)
{
  std::string style;
  if (AFontStyle != 0) style = FontStyleToCss(AFontStyle);
  style += ColorsArrayToCss(AColors);
  return "style=\"" + style + " font-size: " + std::to_string(ATaille) + "pt;\" overrideftsize";
}
}  // namespace

std::string TPeintureCellules::ConstruireHtmlCellule(const std::string& AText, const TColorsArray& AColors,
                                                     TFontStyles AFontStyle)
{
  if (AText.empty()) return {};
  // The size comes from the canvas font at this moment, so the cell's font must be in place before
  // the call.
  const std::string attribut = AttributCellule(AColors, AFontStyle, Canvas().Font().Size());
  // Only a text the program marked is HTML; anything else, a typed marker included, is
  // shown as it reads.
  if (IsKovalinHtml(AText))
  {
    // The number read from the marked text is handed to the new wrapper, so it survives the
    // rewrapping.
    std::int32_t numero = 0;
    const std::string html = ExtractKovalinHtml(AText, numero, 0);
    return MakeKovalinHtml("<div " + attribut + ">" + html + "</div>", numero);
  }
  return MakeKovalinHtml("<div " + attribut + ">" + HtmlEscapeMultiLine(AText) + "</div>", 0);
}

// AHtml is inserted as it is, without escaping: plain text must be escaped by the caller or go
// through ConstruireHtmlCellule.
std::string TPeintureCellules::ConstruireHtmlCelluleDepuisHtml(const std::string& AHtml, const TColorsArray& AColors,
                                                               TFontStyles AFontStyle, std::int32_t ANumber)
{
  const std::string attribut = AttributCellule(AColors, AFontStyle, Canvas().Font().Size());
  return MakeKovalinHtml("<div " + attribut + ">" + AHtml + "</div>", ANumber);
}

// ---------------------------------------------------------------------------
// The rectangle of an in-place input.

TRect TPeintureCellules::GetRectSaisieCellule(std::int32_t ACol, std::int32_t ARow, std::int32_t AInset)
{
  TKovalinListe& g = Grille();
  TRect r = g.CellRect(ACol, ARow, true);
  // A grouping line above the deepest level: the input starts at the group's text.
  TypeInfoCumul cumul;
  TypeInfosCell infos;
  // The level column is tested first, so its cells never count as a group's text.
  if (!(g.AvecColonneNiveau() && ACol == 0) && g.GetInfoCumul(ACol, ARow, cumul, infos) &&
      EstNiveauIntermediaire(cumul.Level(), cumul.LevelMax()))
  {
    // Offsets run from the line's start: after the level column when there is one.
    const std::int32_t debutLigne = g.AvecColonneNiveau() ? g.ColWidth(0) + g.ListLineWidth() : 0;
    const std::int32_t texte = debutLigne + g.GetDecalageTexteCumul(cumul);
    switch (cumul.DessinCumul)
    {
      case dcLigne:
      case dcTitre:
      {
        TKovalinListe::TInfosDessin info;
        g.CalculerInfosDessin(info);
        // These groups write across the columns, so the input runs to the grid's limit instead of
        // the cell's edge.
        r.Left = texte;
        r.Right = info.Horz.LimiteGrille;
        break;
      }
      case dcLigneCustom: r.Left = texte; break;
      case dcCellule:
      case dcCustom:
        // The group's text may start in another column; the left side moves only when that start
        // falls inside this cell.
        if (cumul.CelluleCumul() == ccPremiereCelluleDeNiveau && texte >= r.Left && texte < r.Right) r.Left = texte;
        break;
    }
  }
  // While an input is being placed this method also paints: the area is whitened so the cell's old
  // text does not show around the input. A recording canvas is left alone.
  if (FEnPlacementSaisie && !Grille().CanvasSansHandle())
  {
    TCanvas& c = Canvas();
    c.Brush().Style = bsSolid;
    c.Brush().Color = clWhite;
    c.FillRect(r);
    g.update();
  }
  if (AInset > 0)
  {
    const std::int32_t ligne = g.ExtentZero().cy;
    // The result is one line high either way. With lines of 16 and an inset of 4, a cell from 100
    // to 130 gives 104 to 120, and one from 100 to 120 gives 102 to 118.
    if (HauteurSuffisante(r, AInset, ligne))
    {
      r.Top += AInset;
      r.Bottom -= AInset;
    }
    else
      r.Top += (r.Height() - ligne) / 2;
    r.Left += AInset;
    r.Right -= AInset;
    r.Bottom = r.Top + ligne;
  }
  return r;
}

// Finds the cell from the middle of ARect, so a rectangle slightly off its edges still hits the
// right one. Outside the cells it comes back unchanged.
TRect TPeintureCellules::AjusterRectSurCellule(const TRect& ARect)
{
  TKovalinListe& g = Grille();
  const TListCoord cellule = g.MouseCoord(ARect.Left + ARect.Width() / 2, ARect.Top + ARect.Height() / 2);
  if (cellule.X < 0 || cellule.Y < 0) return ARect;
  // Set before the call, which whitens the cell on this flag; it stays set on return, for
  // EstCelluleSousSaisie.
  FEnPlacementSaisie = true;
  return GetRectSaisieCellule(cellule.X, cellule.Y, GetMargeCellule());
}

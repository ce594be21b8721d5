/*
 * Computes what the tree debugger displays or decides for one element, without touching the form.
 * Labels and details are read from the element's own descriptions, while displacement is judged by
 * pairing its computed rectangles with its drawn ones by index. The last two functions work in
 * sequence: HautAffiche finds a top, and DefilementPourMontrer turns it into a scroll position if
 * one is needed.
 */
#include "console/diagnostics/KVHtmlDebuggerCalculs.h"

#include <algorithm>
#include <cstdio>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLUtils.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
bool EstCellule(THtmlContent* AContenu)
{
  auto* bloc = dynamic_cast<THtmlBlock*>(AContenu);
  return bloc && (bloc->BlockType() == hbTd || bloc->BlockType() == hbTh);
}

std::string TexteRect(const TRect& R)
{
  // Large enough for the longest case: six integers of 11 characters plus 7 separators make 73,
  // before the terminator.
  char texte[96];
  std::snprintf(texte, sizeof texte, "[%d,%d,%d,%d] %dx%d", R.Left, R.Top, R.Right, R.Bottom, R.Right - R.Left,
                R.Bottom - R.Top);
  return texte;
}
}  // namespace

std::string LibelleNoeudHtml(THtmlContent* AContenu)
{
  TColorsArray couleurs;
  const TColor cadre = AContenu->ColorFrame();
  // An element without a frame colour gets the foreground colour for its sample.
  SetColorsArray(couleurs, AContenu->ColorBack(), AContenu->ColorFont(), cadre == clNone ? CouleurPremierPlan() : cadre);
  return "<span style=\"font-weight: bold; color: red; font-family: Courier New;\">" + AContenu->TypeToString() +
         "&nbsp;</span>" + ColoredSpan("&nbsp;F&nbsp;", couleurs, "") + AContenu->DebugLine(false);
}

std::string HintTitreHtml(THtmlContent* AContenu)
{
  const std::string titre = AContenu->Title();
  // A title is the document's text: shown, never read as markup.
  return titre.empty() ? std::string() : "<div>Title: " + HtmlEscape(titre) + "</div>";
}

bool EstDecale(THtmlContent* AContenu)
{
  const auto& calcules = AContenu->CalcRects();
  const auto& dessines = AContenu->Rects();
  const bool cellule = EstCellule(AContenu);
  // Only indexes present in both lists are compared, so an element drawn nowhere is never reported
  // as displaced.
  for (std::size_t i = 0; i < std::min(calcules.size(), dessines.size()); ++i)
  {
    const TRect& c = calcules[i];
    const TRect& d = dessines[i];
    if (c == d) continue;
    // For a cell, [0,0,50,20] drawn at [10,0,80,20] passes because both heights are 20; drawn at
    // [0,0,50,25] it counts.
    if (!cellule || (c.Bottom - c.Top) != (d.Bottom - d.Top)) return true;
  }
  return false;
}

std::vector<std::string> DetailsContenu(THtmlContent* AContenu)
{
  std::vector<std::string> lignes{AContenu->DebugLine(false), AContenu->InfosToString()};
  const auto& calcules = AContenu->CalcRects();
  const auto& dessines = AContenu->Rects();
  // Cells get no exception here, so one that EstDecale accepts can still list its differing
  // rectangles.
  for (std::size_t i = 0; i < std::min(calcules.size(), dessines.size()); ++i)
    if (calcules[i] != dessines[i])
    {
      lignes.push_back("Calc rect " + TexteRect(calcules[i]));
      lignes.push_back("Draw rect " + TexteRect(dessines[i]));
    }
  return lignes;
}

std::optional<int> HautAffiche(THtmlContent* AContenu)
{
  if (!AContenu->Rects().empty()) return AContenu->Rects().front().Top;
  if (dynamic_cast<THtmlInLine*>(AContenu)) return AContenu->ZoneRect().Top;
  return std::nullopt;
}

std::optional<int> DefilementPourMontrer(int ATop, int APosition, int AHauteurVisible)
{
  // Both ends are inclusive. With position 100 and height 400, a top of 500 needs no scrolling and
  // 600 gives 580. A top of 10 gives -10, which QScrollBar brings back to its minimum.
  if (ATop >= APosition && ATop <= APosition + AHauteurVisible) return std::nullopt;
  return ATop - 20;
}

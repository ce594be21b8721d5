// What the HTML tree debugger computes about one element of a viewer's document: its
// node caption, the hint line of its title, whether it was drawn away from where the
// layout placed it, the details shown for it, and where the viewer scrolls to show it.
// Kept apart from the form so that each rule stands alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

class THtmlContent;

// Kind in bold red, a colour sample of its background, font and frame, its debug line.
std::string LibelleNoeudHtml(THtmlContent* AContenu);
// "<div>Title: TITLE</div>" with the title as text; empty without a title.
std::string HintTitreHtml(THtmlContent* AContenu);
// True when a drawn rectangle differs from its computed one; a table cell counts only a
// change of height (a cell moved or widened by its table is expected).
bool EstDecale(THtmlContent* AContenu);
// The debug line, the attributes, then each pair of computed and drawn rectangles that differ.
std::vector<std::string> DetailsContenu(THtmlContent* AContenu);
// The top of what the viewer frames for the element: its first drawn rectangle, or the
// zone of an inline element drawn nowhere; none for a block drawn nowhere.
std::optional<int> HautAffiche(THtmlContent* AContenu);
// The new vertical scroll position to show ATop 20 pixels below the viewer's top, or
// none when ATop already lies in [APosition, APosition + AHauteurVisible].
std::optional<int> DefilementPourMontrer(int ATop, int APosition, int AHauteurVisible);

// The links a user may click in the console's texts, each with what the desktop's opener
// must receive: the same table is clicked in a caption, a list cell and the HTML viewer.
#pragma once

#include <string>

namespace liens_cliques_essai
{
struct TLienClique
{
  const char* Cible;  // the href
  bool Ouvert;        // handed to the opener as it stands
};

inline constexpr TLienClique LiensCliques[] = {
    {"#ancre", false},
    {"aide/page.html", false},
    {"www.ecole.example", false},
    {"javascript:alert(1)", false},
    {"file:///etc/passwd", false},
    {"https://ecole.example/page", true},
    {"mailto:eleve@ecole.example", true},
};

// An HTML text whose only link goes to ACible.
inline std::string HtmlLien(const char* ACible) { return std::string("<a href=\"") + ACible + "\">lienlienlien</a>"; }

// The opener's journal once every link was clicked, in the table's order.
inline std::string JournalAttendu()
{
  std::string r;
  for (const TLienClique& l : LiensCliques)
    if (l.Ouvert) r += std::string(l.Cible) + "\n";
  return r;
}
}  // namespace liens_cliques_essai

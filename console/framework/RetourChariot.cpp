/*
 * Wraps text by repeatedly moving a prefix of the remaining view into the result. Existing breaks
 * are handled first, then lines that are too long are cut at a space or at the width. The public
 * overloads only choose the break and the width.
 */
#include "console/framework/RetourChariot.h"

#include <unicode/utf8.h>

#include <vector>

namespace
{
// Byte offsets of each code point, and the end.
std::vector<std::size_t> Positions(std::string_view ATexte)
{
  std::vector<std::size_t> p;
  const auto* s = reinterpret_cast<const std::uint8_t*>(ATexte.data());
  const std::int32_t n = static_cast<std::int32_t>(ATexte.size());
  for (std::int32_t i = 0; i < n;)
  {
    p.push_back(static_cast<std::size_t>(i));
    UChar32 c;
    // Advances i past one code point; an ill-formed sequence still counts as one character.
    U8_NEXT(s, i, n, c);
    (void)c;
  }
  // The extra end entry makes pos[n] valid for a cut after n characters.
  p.push_back(ATexte.size());
  return p;
}

void Couper(std::string_view ATexte, std::string_view ASaut, std::size_t ALargeur, std::string& AResultat)
{
  // Iterative over the lines so that a long text does not deepen the stack.
  for (;;)
  {
    const std::vector<std::size_t> pos = Positions(ATexte);
    const std::size_t nb = pos.size() - 1;
    if (nb <= ALargeur)
    {
      AResultat += ATexte;
      return;
    }
    std::size_t coupe;
    std::size_t reprise;
    // An empty break would match at 0 and remove nothing, looping forever.
    const std::size_t saut = ASaut.empty() ? std::string_view::npos : ATexte.find(ASaut);
    if (saut != std::string_view::npos)
    {
      // Recurses one level only, since the text before the first break holds none.
      Couper(ATexte.substr(0, saut), ASaut, ALargeur, AResultat);
      AResultat += ASaut;
      ATexte.remove_prefix(saut + ASaut.size());
      continue;
    }
    coupe = pos[ALargeur];
    // "abc de fgh" at width 5 cuts after "abc ", then after "de "; the space stays at the line's
    // end.
    for (std::size_t k = ALargeur; k > 0; --k)
      if (ATexte[pos[k - 1]] == ' ')
      {
        coupe = pos[k];
        break;
      }
    reprise = coupe;
    AResultat.append(ATexte.substr(0, coupe)).append(ASaut);
    ATexte.remove_prefix(reprise);
  }
}
}  // namespace

std::string CouperLignes(std::string_view ATexte, std::string_view ASautDeLigne, std::int32_t ALargeur)
{
  std::string r;
  // A width of 0 would cut nothing and never advance.
  Couper(ATexte, ASautDeLigne, static_cast<std::size_t>(ALargeur < 1 ? 1 : ALargeur), r);
  return r;
}

std::string CouperLignes(std::string_view ATexte, TypeStyleFinDeLigne AStyle, std::int32_t ALargeur)
{
  return CouperLignes(ATexte, AStyle == sflLF ? "\n" : "\r\n", ALargeur);
}

std::string CouperLignes(std::string_view ATexte, std::int32_t ALargeur) { return CouperLignes(ATexte, sflLF, ALargeur); }

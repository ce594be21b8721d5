/*
 * Escapes markup characters, decodes references back to text, and replaces characters that a
 * target encoding cannot carry by entity references. Decoding through an entity table first
 * collects the distinct references, then substitutes each throughout the text, leaving ampersands
 * for the end. The replacement for an encoding works by trial: it converts the text, finds the
 * first character that changed, substitutes it and tries again until nothing changes.
 */
#include "framework/core/FragmentSgml.h"

#include <map>
#include <vector>

#include "framework/core/Encodage.h"
#include "framework/core/EntiteSgml.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Unicode.h"

namespace
{
// Goes once from left to right and does not search the inserted text again. ACherche must not be
// empty, since find would then match at p without advancing.
std::string RemplacerTout(std::string_view ATexte, std::string_view ACherche, std::string_view ARemplace)
{
  std::string r;
  r.reserve(ATexte.size());
  std::size_t p = 0;
  for (;;)
  {
    std::size_t q = ATexte.find(ACherche, p);
    if (q == std::string_view::npos) break;
    r.append(ATexte.substr(p, q - p)).append(ARemplace);
    p = q + ACherche.size();
  }
  r.append(ATexte.substr(p));
  return r;
}
}  // namespace

std::string EncoderEntitesSgml(std::string_view ATexte, bool AAvecGuillemets)
{
  std::string r;
  r.reserve(ATexte.size() + ATexte.size() / 8);
  // Each source character is handled once, so the "&" of a reference just written is not escaped
  // again.
  for (char c : ATexte)
  {
    switch (c)
    {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"':
        if (AAvecGuillemets)
          r += "&quot;";
        else
          r += c;
        break;
      default: r += c;
    }
  }
  return r;
}

std::string DecoderEntitesSgml(std::string_view ATexte, TEntitesXml& AEntites, bool ANonAsciiSeulement)
{
  return DecoderEntitesHtml(ATexte, AEntites, ANonAsciiSeulement);
}

std::string DecoderEntitesHtml(std::string_view ATexte, TEntitesSgml& AEntites, bool ANonAsciiSeulement)
{
  std::map<std::string, std::string> gardees;  // reference name -> character text
  std::vector<std::string> versEsperluette;
  for (std::size_t p = 0;;)
  {
    std::size_t debut = ATexte.find('&', p);
    if (debut == std::string_view::npos) break;
    std::size_t fin = ATexte.find(';', debut + 1);
    if (fin == std::string_view::npos) throw Exception(FragmentSgml_RS_EntiteNonTerminee_S, {ATexte});
    // The name is whatever lies up to the next ";", so a bare "&" earlier in the text takes in the
    // words after it and is looked up as a name.
    std::string nom(ATexte.substr(debut + 1, fin - debut - 1));
    p = fin + 1;
    if (gardees.count(nom)) continue;
    TRef<IEntiteSgml> e = AEntites.ChercherEntiteParNom(nom);
    if (ANonAsciiSeulement && e->GetCaractere() <= 127) continue;
    gardees.emplace(nom, e->GetTexte());
  }
  std::string r(ATexte);
  for (const auto& [nom, texte] : gardees)
  {
    if (texte == "&")
      versEsperluette.push_back(nom);
    else
      r = RemplacerTout(r, "&" + nom + ";", texte);
  }
  // Ampersands last, so that "&amp;lt;" gives "&lt;" and not "<".
  if (!versEsperluette.empty())
  {
    // Other spellings of the ampersand become "&amp;" first, so that a single pass decodes them
    // all. "&#38;amp;" becomes "&amp;amp;" and then "&amp;"; going straight to "&" would let the
    // last pass decode it twice.
    for (const std::string& nom : versEsperluette)
      if (nom != "amp") r = RemplacerTout(r, "&" + nom + ";", "&amp;");
    r = RemplacerTout(r, "&amp;", "&");
  }
  return r;
}

std::string DecoderEntitesXml(std::string_view ATexte, bool AAvecGuillemets)
{
  std::string r(ATexte);
  if (AAvecGuillemets) r = RemplacerTout(r, "&quot;", "\"");
  r = RemplacerTout(r, "&gt;", ">");
  r = RemplacerTout(r, "&lt;", "<");
  // Last, so that an "&" produced here cannot complete a reference that the earlier steps would
  // decode.
  return RemplacerTout(r, "&amp;", "&");
}

namespace
{
// The first code point that differs between two UTF-8 texts, and its bytes in A.
bool PremiereDifference(std::string_view A, std::string_view B, std::uint32_t& ACaractere, std::string& AOctets)
{
  const std::u16string a = Utf8VersUtf16(A), b = Utf8VersUtf16(B);
  std::size_t i = 0, j = 0;
  while (i < a.size())
  {
    auto lire = [](const std::u16string& s, std::size_t& k) -> std::uint32_t {
      const char16_t c = s[k++];
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. A lone surrogate is returned as it is.
      if (c >= 0xD800 && c <= 0xDBFF && k < s.size() && s[k] >= 0xDC00 && s[k] <= 0xDFFF)
        return 0x10000 + ((static_cast<std::uint32_t>(c) - 0xD800) << 10) + (s[k++] - 0xDC00);
      return c;
    };
    const std::size_t debut = i;
    const std::uint32_t ca = lire(a, i);
    // Past the end of B this value equals no code point, so a character missing from B counts as a
    // difference.
    const std::uint32_t cb = j < b.size() ? lire(b, j) : 0xFFFFFFFF;
    if (ca != cb)
    {
      ACaractere = ca;
      AOctets = Utf16VersUtf8(std::u16string_view(a).substr(debut, i - debut));
      return true;
    }
  }
  // Also the answer when B only has extra text after A; the caller then raises.
  return false;
}
}  // namespace

std::string RemplacerCaracteresNonEncodables(std::string_view ATexte, const TEncoding& AEncodage,
                                             TEntitesSgml& AEntites)
{
  std::string r(ATexte);
  for (;;)
  {
    const std::string converti = ConvertirParEncodage(r, AEncodage);
    if (converti == r) return r;
    std::uint32_t c = 0;
    std::string octets;
    TRef<IEntiteSgml> e;
    if (!PremiereDifference(r, converti, c, octets) || !AEntites.TryChercherEntiteEnregistree(c, e))
      throw Exception(FragmentSgml_RS_DifferenceNonTrouvee);
    // An entity of a character the encoding carries would never end the loop.
    const std::string reference = e->GetEntite();
    if (ConvertirParEncodage(reference, AEncodage) != reference) throw Exception(FragmentSgml_RS_DifferenceNonTrouvee);
    // Replaces every occurrence at once, so the loop runs once for each distinct character that
    // does not survive the conversion.
    r = RemplacerTout(r, octets, reference);
  }
}

#include "framework/core/FragmentSgml.h"

#include <map>
#include <vector>

#include "framework/core/EntiteSgml.h"
#include "framework/core/Exceptions.h"

namespace
{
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
  std::map<std::string, std::string> gardees;  // reference name -> character text
  std::vector<std::string> versEsperluette;
  for (std::size_t p = 0;;)
  {
    std::size_t debut = ATexte.find('&', p);
    if (debut == std::string_view::npos) break;
    std::size_t fin = ATexte.find(';', debut + 1);
    if (fin == std::string_view::npos) throw Exception(FragmentSgml_RS_EntiteNonTerminee_S, {ATexte});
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
    for (const std::string& nom : versEsperluette)
      if (nom != "amp") r = RemplacerTout(r, "&" + nom + ";", "&amp;");
    r = RemplacerTout(r, "&amp;", "&");
  }
  return r;
}

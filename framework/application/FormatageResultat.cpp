/*
 * Joins a result's message with those of its descendants; without descendants the message comes
 * back alone.
 */
#include "framework/application/FormatageResultat.h"

#include "framework/core/Resultat.h"

std::string TexteResultat(IResultat* AResultat, std::uint8_t AOptions)
{
  std::string r = AResultat->GetMessage();
  const IResultats descendants = AResultat->GetTousLesResultats();
  if (descendants.empty()) return r;
  const std::string detail = LoadResString(FormatageResultat_RS_Detail);
  if (AOptions & OFR_SurUneLigne)
  {
    r += " (" + detail + " ";
    // Message M with descendants A and B gives "M (Détail : A - B)"; the first takes no separator.
    for (std::size_t i = 0; i < descendants.size(); ++i) r += (i ? " - " : "") + descendants[i]->GetMessage();
    r += ")";
  }
  else
  {
    r += "\r\n\r\n" + detail + "\r\n";
    for (const auto& d : descendants) r += "\r\n" + d->GetMessage();
  }
  return r;
}

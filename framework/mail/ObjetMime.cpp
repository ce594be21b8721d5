/*
 * Builds a tree of MIME entities and writes it as message text with CRLF line ends. The public
 * entry starts an empty string, and one recursive writer appends each entity to it: folded and
 * encoded headers first, then either the trimmed content or the sub-parts between boundaries.
 * Extra headers and the container role belong to the outermost entity and are not passed to
 * ordinary sub-parts. Contents must already be in their transfer encoding, and a boundary must be
 * set before an entity with several sub-parts is written.
 */
#include "framework/mail/ObjetMime.h"

#include "framework/core/CustomFormateurTexte.h"
#include "framework/mail/EncodageEnteteMime.h"

namespace
{
constexpr std::string_view CRLF = "\r\n";

bool EstBlancMime(char c) { return c == ' ' || c == '\t'; }

// Trims blanks and control characters at both ends. The unsigned cast keeps bytes from 128 up,
// which would be negative in a signed char and so be trimmed.
std::string_view RognerContenu(std::string_view ATexte)
{
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.front()) <= 32) ATexte.remove_prefix(1);
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= 32) ATexte.remove_suffix(1);
  return ATexte;
}
}  // namespace

TObjetMime::TObjetMime(std::string_view ATypeMedia, std::string_view ACodage)
{
  FEntetes.push_back("Content-Type: " + std::string(ATypeMedia));
  if (!ACodage.empty()) FEntetes.push_back("Content-Transfer-Encoding: " + std::string(ACodage));
}

TObjetMime::~TObjetMime() = default;

TObjetMime* TObjetMime::AjouterSection(std::string_view ATypeMedia, std::string_view ACodage)
{
  FSections.push_back(std::make_unique<TObjetMime>(ATypeMedia, ACodage));
  // The pointer stays valid when more sections are added, since the vector holds owners; Vider
  // ends its life.
  return FSections.back().get();
}

std::vector<std::string> TObjetMime::ReplierEntete(std::string_view AEntete)
{
  std::vector<std::string> lignes;
  std::string reste(AEntete);
  for (;;)
  {
    std::size_t pos = reste.find("; ");
    // "; " after a blank is part of the text, not a parameter separator.
    while (pos != std::string::npos && pos >= 2 && EstBlancMime(reste[pos - 1])) pos = reste.find("; ", pos + 1);
    if (pos == std::string::npos) break;
    lignes.push_back(reste.substr(0, pos + 1));
    // The blank after ";" gives way to a tab, which marks a continuation line: "A: b; c=d" becomes
    // "A: b;" and "\tc=d".
    reste = "\t" + reste.substr(pos + 2);
  }
  lignes.push_back(std::move(reste));
  return lignes;
}

std::string TObjetMime::EnChaine(const std::vector<std::string>& AEntetesSuplementaires, bool AConteneur) const
{
  std::string sortie;
  Ecrire(sortie, AEntetesSuplementaires, AConteneur);
  return sortie;
}

void TObjetMime::Ecrire(std::string& ASortie, const std::vector<std::string>& AEntetesSuplementaires,
                        bool AConteneur) const
{
  if (FSections.size() == 1 && FReduireSiUneSeuleSection)
  {
    // The sub-part takes over the extra headers and the container role; this entity's own headers
    // are not written.
    FSections.front()->Ecrire(ASortie, AEntetesSuplementaires, AConteneur);
    return;
  }
  std::vector<std::string> entetes;
  if (AConteneur) entetes.emplace_back("MIME-Version: 1.0");
  entetes.insert(entetes.end(), FEntetes.begin(), FEntetes.end());
  entetes.insert(entetes.end(), AEntetesSuplementaires.begin(), AEntetesSuplementaires.end());
  for (const std::string& entete : entetes)
    for (const std::string& ligne : ReplierEntete(entete))
    {
      ASortie += TEncodageEnteteMime::EncoderEntete(ligne, false);
      ASortie += CRLF;
    }
  if (FSections.empty())
  {
    // The empty line ends the headers, even when the content is empty.
    ASortie += CRLF;
    ASortie += RognerContenu(FContenu);
    ASortie += CRLF;
    return;
  }
  if (AConteneur)
  {
    ASortie += CRLF;
    // Stands before the first boundary, where MIME readers ignore it.
    ASortie += "This is a multi-part message in MIME format.";
    ASortie += CRLF;
  }
  for (const std::unique_ptr<TObjetMime>& section : FSections)
  {
    ASortie += CRLF;
    ASortie += "--" + FSeparateur;
    ASortie += CRLF;
    section->Ecrire(ASortie, {}, false);
  }
  ASortie += CRLF;
  // The trailing "--" marks the last boundary.
  ASortie += "--" + FSeparateur + "--";
  ASortie += CRLF;
}

std::string TObjetMime::EncoderEnBase64(std::span<const std::uint8_t> AContenu)
{
  // Already in lines of 76 characters, no CRLF after the last.
  return EncoderBase64(AContenu);
}

// Escaping text for SGML/XML and decoding its character references.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/ResourceStrings.h"

class TEntitesSgml;
class TEntitesXml;
class TEncoding;

KV_RESOURCESTRING(FragmentSgml_RS_EntiteNonTerminee_S, "Une entité n'est pas terminée dans la chaîne \"%0:s\".")
KV_RESOURCESTRING(FragmentSgml_RS_DifferenceNonTrouvee, "Erreur de conversion UTF-16 vers UCS-4.")

// "&" first, then "<", ">" and, with AAvecGuillemets, the double quote. Apostrophes stay.
std::string EncoderEntitesSgml(std::string_view ATexte, bool AAvecGuillemets);
// Replaces "&name;" and "&#n;" references by their characters; with
// ANonAsciiSeulement, references to characters up to 127 stay as written.
// An "&" without ";" after it, or an unknown name, raises.
std::string DecoderEntitesSgml(std::string_view ATexte, TEntitesXml& AEntites, bool ANonAsciiSeulement);
// The same decoding with any entity table (the HTML one among others).
std::string DecoderEntitesHtml(std::string_view ATexte, TEntitesSgml& AEntites, bool ANonAsciiSeulement);
// Only the four references the encoder writes, "&quot;" (with AAvecGuillemets), "&gt;",
// "&lt;" and "&amp;", in that order, each everywhere; never raises.
std::string DecoderEntitesXml(std::string_view ATexte, bool AAvecGuillemets);
inline std::string DecoderEntitesSgmlSimples(std::string_view ATexte, bool AAvecGuillemets)
{
  return DecoderEntitesXml(ATexte, AAvecGuillemets);
}
// Each character that AEncodage cannot carry replaced by its named reference of
// AEntites; raises Exception "Erreur de conversion UTF-16 vers UCS-4." for a character
// that has no registered entity.
std::string RemplacerCaracteresNonEncodables(std::string_view ATexte, const TEncoding& AEncodage,
                                             TEntitesSgml& AEntites);

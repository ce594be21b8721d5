// Escaping text for SGML/XML and decoding its character references.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/ResourceStrings.h"

class TEntitesXml;

KV_RESOURCESTRING(FragmentSgml_RS_EntiteNonTerminee_S, "Une entité n'est pas terminée dans la chaîne \"%0:s\".")

// "&" first, then "<", ">" and, with AAvecGuillemets, the double quote. Apostrophes stay.
std::string EncoderEntitesSgml(std::string_view ATexte, bool AAvecGuillemets);
// Replaces "&name;" and "&#n;" references by their characters; with
// ANonAsciiSeulement, references to characters up to 127 stay as written.
// An "&" without ";" after it, or an unknown name, raises.
std::string DecoderEntitesSgml(std::string_view ATexte, TEntitesXml& AEntites, bool ANonAsciiSeulement);

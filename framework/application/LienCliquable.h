// The one rule for an address a user clicks: a link in a caption, a list cell, the HTML
// viewer, a label or a menu. Such addresses come from data (a relay's texts, a page, a
// message), so the desktop's opener is given web and mail addresses only: "http://" or
// "https://" followed by a host, "mailto:" followed by a recipient, the scheme in any letter
// case. A text without a scheme (which the opener would take for a local file or a host
// name), a relative target, an anchor ("#…"), "file:", "javascript:" and every other scheme
// are refused before the opener is called. Any thread.
#pragma once

#include <string>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(LienCliquable_RS_AdresseRefusee_S,
                  "L'adresse « %s » n'est pas ouverte : seules les adresses http, https et mailto peuvent l'être.")

// The address without the blanks and control characters around it.
std::string RognerLien(const std::string& AAdresse);
// The scheme of an address ("http" of "http://x"), lower-cased; empty when there is none
// ("localhost:8080" names a host and a port, not a scheme).
std::string SchemaLien(const std::string& AAdresse);
// Whether the rule lets the address (trimmed first) reach the opener.
bool EstLienOuvrable(const std::string& AAdresse);
// The trimmed address when the rule lets it reach the opener; raises Exception
// LienCliquable_RS_AdresseRefusee_S, naming it, otherwise.
std::string VerifierLienCliquable(const std::string& AAdresse);

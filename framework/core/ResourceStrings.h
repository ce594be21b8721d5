// User-visible texts are resource strings: a key "Unite_RS_Role" and a French text.
// The translation replaces the text at run time through one hook.
#pragma once

#include <string>
#include <vector>

struct TResourceString
{
  const char* Cle;
  const char* Texte;
};

// Each resource string is listed once at start-up: the list is the program's map of
// keys and French texts, from which the translation builds its dictionary.
#define KV_RESOURCESTRING(NOM, TEXTE)                                   \
  inline constexpr ::TResourceString NOM{#NOM, TEXTE};                  \
  [[maybe_unused]] inline const bool KvRecense_##NOM = ::RecenserResourceString(NOM);

bool RecenserResourceString(const TResourceString& ARessource);
// Every resource string listed so far, in the order they were listed.
std::vector<const TResourceString*> ResourceStringsRecensees();

// The text to show for a resource string (the translation's, when one is installed).
std::string LoadResString(const TResourceString& ARessource);

// Installs the translation hook (nullptr removes it). The hook is called from any
// thread and must be thread-safe; it answers false to keep the built-in text.
using TypeTraducteurRessources = bool (*)(const TResourceString& ARessource, std::string& ATexte);
void DefinirTraducteurRessources(TypeTraducteurRessources ATraducteur);

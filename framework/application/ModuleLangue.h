// Language modules: data files that hold, for each language, the "CHAINES" text of
// the translated resource strings, behind a header carrying the module's version.
// Layout (docs/modules-de-langue.md):
//   "KVMODLNG 1\n" "Version a.b.c.d\n" then, per language,
//   "CHAINES xxxx n\n" (identifier in 4 hexadecimal digits, n the text's bytes), the
//   UTF-8 text and "\n".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/application/Version.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ModuleLangue_RS_FormatIncorrect_S, "Le fichier %s n'est pas un module de langue valide.")

struct TModuleLangue
{
  TypeVersion Version{1, 0, 0, 0};
  std::vector<std::pair<std::uint16_t, std::string>> Chaines;  // language → "CHAINES" text, in file order

  // Raises when the bytes are not a module (every count checked against what remains).
  static TModuleLangue DepuisOctets(const std::string& AOctets, const std::string& ANomPourErreur = {});
  // False when the file cannot be read or is not a module.
  static bool Lire(const std::string& AChemin, TModuleLangue& AModule);
  std::string EnOctets() const;
  // A file that begins as a module.
  static bool EstModule(const std::string& AOctets);
};

// Preferred interface languages of the process and of the thread (language
// identifiers), and the texts that name the running program's language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(CodeLangueCourante_RS_SP_IdLangue, "1036")
KV_RESOURCESTRING(CodeLangueCourante_RS_SP_CodeLangueIso639_1, "fr")
KV_RESOURCESTRING(CodeLangueCourante_RS_SP_CodeLangueIso639_2, "fra")
KV_RESOURCESTRING(CodeLangueCourante_RS_SP_CodeLangueIetf, "fr-FR")

using TListeLangues = std::vector<std::uint16_t>;

// The primary language only (040C gives 000C).
inline std::uint16_t LangueNeutre(std::uint16_t ALangue) { return static_cast<std::uint16_t>(ALangue & 0x3FF); }
// The user's language from LANGUAGE, LC_ALL, LC_MESSAGES or LANG (0409 when unknown).
std::uint16_t LangueUtilisateurParDefaut();
// "fr_FR.UTF-8", "fr-FR" or "fr" to an identifier; 0 when unknown.
std::uint16_t LangueDeLocale(const std::string& ALocale);

// The preferred interface languages by name ("fr-FR"), from LANGUAGE (a ":" list), then
// LC_ALL, LC_MESSAGES and LANG, without duplicates; "en-US", the system's own, closes
// the list when none of them names a language.
std::vector<std::string> GetNomsLanguesUIPreferees();
inline std::vector<std::string> GetLanguesPrefereesThread() { return GetNomsLanguesUIPreferees(); }

TListeLangues PreferencesLinguistiquesThread();
TListeLangues PreferencesThread();
void DefinirPreferencesThread(const TListeLangues& ALangues);
void DefinirPreferencesProcessus(const TListeLangues& ALangues);

// Each identifier as four upper-case hexadecimal digits and a null, then one more null.
std::string LanguesEnMultiChaine(const TListeLangues& ALangues);
TListeLangues MultiChaineEnLangues(const std::string& AMultiChaine);

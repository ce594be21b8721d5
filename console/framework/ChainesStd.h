// Texts of the console's forms, list cells and exported file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ChainesStd_RS_Libelle_S, "%s :")
KV_RESOURCESTRING(ChainesStd_RS_Fermer, "Fermer")

// "Nom" gives "Nom :".
std::string Libelle(std::string_view ATexte);
// Digits grouped by three with the user's thousands separator; negative values behind
// "-". The smallest 64-bit value is written too.
std::string EntierAvecSeparateurMilliers(std::int64_t AValeur);
// Ligatures written out, the US-ASCII best-fit form, then none of ?*,"~/\<>:|.
std::string NomFichierValide(std::string_view ATexte);
// The same with each space made "_".
std::string NomFichierValideSansEspace(std::string_view ATexte);

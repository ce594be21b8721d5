// Postage kinds of the postal-mail service and the five-sheet limit of a mailing.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

KV_RESOURCESTRING(Glossaire_Maileva_RS_EnvoiRapideDetail, "Envoi Courant J+3")
KV_RESOURCESTRING(Glossaire_Maileva_RS_EnvoiEcoDetail, "Envoi Economique J+4")
KV_RESOURCESTRING(Glossaire_Maileva_RS_LettreVerteDetail, "Lettre Verte J+3")
KV_RESOURCESTRING(Glossaire_Maileva_RS_SLOWDetail, "Ecopli Economique J+4")
KV_RESOURCESTRING(Glossaire_Maileva_RS_StandardDetail, "Lettre Verte J+3")

KV_ENUM(TypeAffranchissementMailevaKovalin, std::uint8_t, AMKV_LETTRE_GRAND_COMPTE, AMKV_ECOPLI_GRAND_COMPTE,
        AMKV_LETTRE_VERTE, AMKV_ECOPLI_ECONOMIQUE, AMKV_STD_LETTRE_PRIORITAIRE)

std::int32_t AffranchissementEnEntier(TypeAffranchissementMailevaKovalin AGenre);
// Empty for a value outside the kinds.
std::string LibelleAffranchissement(TypeAffranchissementMailevaKovalin AGenre);
// Sheets: the pages, halved and rounded up with AMoitie, one more with AFeuilleEnPlus;
// true above five.
bool DepasseCinqFeuilles(std::int32_t APages, bool AMoitie, bool AFeuilleEnPlus);

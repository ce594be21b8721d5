// What kind of program a peer is, and the country it is distributed for: both travel
// by value name in host records.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeGenreApplicationKovalin, std::uint8_t, GAI_Monoposte, GAI_Client, GAI_ServeurDonnees, GAI_Zororo,
        GAI_ServeurHttp, GAI_Controleur, GAI_ServiceWeb, GAI_AdminServeurDonnees, GAI_AdminZororo,
        GAI_AdminServeurHttp, GAI_AdminControleur, GAI_AdminServiceWeb, GAI_Quelvo, GAI_Indefini, GAI_Surveillant,
        GAI_AdminClientEchangeData, GAI_ClientEchangeData)

KV_ENUM(TypePaysDistribution, std::uint8_t, FRANCE, ITALIE, BELGIQUE, SUISSE, PAYSBAS, ALLEMAGNE, ANGLETERRE, MAROC,
        CANADA, USA)

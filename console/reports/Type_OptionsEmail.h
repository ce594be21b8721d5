// Kinds of recipient a document or a mail is addressed to.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeEmailDestinataire, std::uint8_t, ED_Eleve, ED_Responsable, ED_Professeur, ED_Autre, ED_Personnel,
        ED_RespSalle, ED_MaitreDeStage, ED_EleveMajeur, ED_Etablissement, ED_Aucun, ED_Inspecteur,
        ED_ContactEntreprise, ED_Utilisateur, ED_Promotion, ED_AutreEnseignant, ED_Referent, ED_Tuteur,
        ED_Coordinateur)

/*
 * Converts a postage kind to its number or its label text, and tells whether a mailing goes over
 * five sheets.
 */
#include "console/framework/Type_AffranchissementMailevaKovalin.h"

std::int32_t AffranchissementEnEntier(TypeAffranchissementMailevaKovalin AGenre) { return static_cast<std::int32_t>(AGenre); }

std::string LibelleAffranchissement(TypeAffranchissementMailevaKovalin AGenre)
{
  switch (AGenre)
  {
    case AMKV_LETTRE_GRAND_COMPTE: return LoadResString(Glossaire_Maileva_RS_EnvoiRapideDetail);
    case AMKV_ECOPLI_GRAND_COMPTE: return LoadResString(Glossaire_Maileva_RS_EnvoiEcoDetail);
    case AMKV_LETTRE_VERTE: return LoadResString(Glossaire_Maileva_RS_LettreVerteDetail);
    case AMKV_ECOPLI_ECONOMIQUE: return LoadResString(Glossaire_Maileva_RS_SLOWDetail);
    case AMKV_STD_LETTRE_PRIORITAIRE: return LoadResString(Glossaire_Maileva_RS_StandardDetail);
  }
  return {};
}

bool DepasseCinqFeuilles(std::int32_t APages, bool AMoitie, bool AFeuilleEnPlus)
{
  // Counted in 64 bits so that adding one cannot overflow. With AMoitie, 10 pages give 5 sheets
  // and false, 11 give 6 and true; the extra sheet turns the 5 into 6.
  std::int64_t feuilles = APages;
  if (AMoitie) feuilles = (feuilles + 1) / 2;
  if (AFeuilleEnPlus) ++feuilles;
  return feuilles > 5;
}

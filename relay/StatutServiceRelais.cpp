#include "relay/StatutServiceRelais.h"

#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TServiceStatutRelais)

std::string TexteStatutRelais(const TypeEtatRelais& AEtat)
{
  if (AEtat.Adresse.empty()) return Format(LoadResString(StatutServiceRelais_RS_SansAdresse_S), {AEtat.Fichier});
  const std::string serveur = Format("%s:%d", {AEtat.Adresse, std::int64_t(AEtat.Port)});
  if (AEtat.Lie)
  {
    std::string t = Format(LoadResString(StatutServiceRelais_RS_Lie_S), {serveur});
    if (AEtat.PortEcoute != 0)
      t += " ; " + Format(LoadResString(StatutServiceRelais_RS_Ecoute_D), {std::int64_t(AEtat.PortEcoute)});
    else if (!AEtat.ErreurMiseEnService.empty())
      t += " ; " + Format(LoadResString(StatutServiceRelais_RS_PasALEcoute_S), {AEtat.ErreurMiseEnService});
    return t;
  }
  if (!AEtat.LiaisonVoulue) return Format(LoadResString(StatutServiceRelais_RS_AttenteConsole_S), {serveur});
  std::string t = Format(LoadResString(StatutServiceRelais_RS_AttenteServeur_S), {serveur});
  if (!AEtat.ErreurLien.empty()) t += " (" + AEtat.ErreurLien + ")";
  return t;
}

bool TServiceStatutRelais::Executer()
{
  const std::string texte = Texte();
  if (texte != FDernier)
  {
    FDernier = texte;
    TSingletonServiceNTKovalin::SetStatutTexte(texte);
  }
  return true;
}

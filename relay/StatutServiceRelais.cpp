/*
 * Turns a snapshot of the relay's state into one status sentence and sends it on when the wording
 * changes. Each pass of Executer reads the clock, then has Texte fetch a fresh state and
 * TexteStatutRelais word it, and compares the result with the last text sent. The comparison is on
 * the finished text, so a state change that doesn't alter the sentence sends nothing.
 */
#include "relay/StatutServiceRelais.h"

#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TServiceStatutRelais)

std::string TexteStatutRelais(const TypeEtatRelais& AEtat)
{
  // The order of the tests sets precedence: a missing address hides everything else, and an
  // established link is reported even when LiaisonVoulue is false.
  if (AEtat.Adresse.empty()) return Format(LoadResString(StatutServiceRelais_RS_SansAdresse_S), {AEtat.Fichier});
  const std::string serveur = Format("%s:%d", {AEtat.Adresse, std::int64_t(AEtat.Port)});
  if (AEtat.Lie)
  {
    std::string t = Format(LoadResString(StatutServiceRelais_RS_Lie_S), {serveur});
    // A nonzero port wins over ErreurMiseEnService, so an error left from an earlier try isn't
    // shown while listening.
    if (AEtat.PortEcoute != 0)
    {
      t += " ; " + Format(LoadResString(StatutServiceRelais_RS_Ecoute_D), {std::int64_t(AEtat.PortEcoute)}) + " ; ";
      if (AEtat.ProgrammesConnectes <= 0)
        t += LoadResString(StatutServiceRelais_RS_AucunProgramme);
      else if (AEtat.ProgrammesConnectes == 1)
        t += LoadResString(StatutServiceRelais_RS_UnProgramme);
      else
        t += Format(LoadResString(StatutServiceRelais_RS_Programmes_D), {std::int64_t(AEtat.ProgrammesConnectes)});
    }
    else if (!AEtat.ErreurMiseEnService.empty())
      t += " ; " + Format(LoadResString(StatutServiceRelais_RS_PasALEcoute_S), {AEtat.ErreurMiseEnService});
    return t;
  }
  if (!AEtat.LiaisonVoulue) return Format(LoadResString(StatutServiceRelais_RS_AttenteConsole_S), {serveur});
  std::string t = Format(LoadResString(StatutServiceRelais_RS_AttenteServeur_S), {serveur});
  if (!AEtat.ErreurLien.empty()) t += " (" + AEtat.ErreurLien + ")";
  return t;
}

TServiceStatutRelais::TServiceStatutRelais(std::function<TypeEtatRelais()> AEtat, std::function<void(const std::string&)> AEnvoyer,
                                           std::function<std::int64_t()> AHorloge)
    : FEtat(std::move(AEtat)), FEnvoyer(std::move(AEnvoyer)), FHorloge(std::move(AHorloge))
{
  if (!FEnvoyer) FEnvoyer = [](const std::string& ATexte) { TSingletonServiceNTKovalin::SetStatutTexte(ATexte); };
  if (!FHorloge) FHorloge = [] { return TickCountActuel(); };
}

bool TServiceStatutRelais::Executer()
{
  const std::int64_t maintenant = FHorloge();
  // FEnvoye lets the first text out even when the clock starts near zero. After a send at 5000 ms,
  // a change at 5300 waits for the first pass at or after 6000, and intermediate states are
  // skipped. Unchanged texts don't restart the interval.
  if (FEnvoye && maintenant - FDernierEnvoi < INTERVALLE_STATUT_MS) return true;
  const std::string texte = Texte();
  if (texte != FDernier)
  {
    FDernier = texte;
    FEnvoyer(texte);
    FDernierEnvoi = maintenant;
    FEnvoye = true;
  }
  return true;
}

#include "framework/transport/AdmissionTcp.h"

#include <algorithm>
#include <limits>

#include "framework/core/Format.h"

bool TSeauJetons::Prendre(std::int64_t ATic, std::int32_t ACapacite, std::int32_t ADebit)
{
  if (FJetons < 0)
    FJetons = ACapacite;
  else if (ATic > FTic)
    FJetons = std::min<std::int64_t>(ACapacite, FJetons + (ATic - FTic) * std::max<std::int64_t>(ADebit, 0));
  FTic = std::max(FTic, ATic);
  if (FJetons <= 0) return false;
  --FJetons;
  return true;
}

bool TSeauJetons::Plein(std::int64_t ATic, std::int32_t ACapacite, std::int32_t ADebit) const
{
  return FJetons < 0 || FJetons + std::max<std::int64_t>(ATic - FTic, 0) * std::max<std::int64_t>(ADebit, 0) >= ACapacite;
}

void TAdmissionTcp::Avancer()
{
  ++FTic;
  const std::int64_t periode = std::max<std::int64_t>(Limites.PeriodeJournalRefusS, 1);
  if (FTic % periode != 0) return;
  std::erase_if(FRefusJournalises, [&](const auto& AEntree) { return AEntree.second + periode <= FTic; });
}

bool TAdmissionTcp::Admettre(TEtatAdmissionTcp& AConnexion, const std::string& AAdresse, std::size_t AOuvertes,
                             std::int32_t AMaxOuvertes, std::string& ARaison)
{
  if (AOuvertes > static_cast<std::size_t>(std::max(AMaxOuvertes, 0)))
  {
    ARaison = Format("%d connexions ouvertes au plus", {AMaxOuvertes});
    return false;
  }
  auto it = FAdresses.find(AAdresse);
  if (it != FAdresses.end() && it->second.Connexions >= Limites.ConnexionsMaxParAdresse)
  {
    ARaison = Format("%d connexions au plus par adresse", {Limites.ConnexionsMaxParAdresse});
    return false;
  }
  if (it == FAdresses.end()) it = FAdresses.emplace(AAdresse, TEtatAdresseTcp{}).first;
  ++it->second.Connexions;
  AConnexion.Adresse = &it->second;
  AConnexion.TexteAdresse = AAdresse;
  return true;
}

void TAdmissionTcp::Liberer(TEtatAdmissionTcp& AConnexion)
{
  OctetsRetenusAvantLogin -= AConnexion.OctetsRetenus;
  AConnexion.OctetsRetenus = 0;
  TEtatAdresseTcp* a = AConnexion.Adresse;
  if (!a) return;
  AConnexion.Adresse = nullptr;
  a->Programmes -= AConnexion.Programmes;
  AConnexion.Programmes = 0;
  if (--a->Connexions <= 0) FAdresses.erase(AConnexion.TexteAdresse);
}

bool TAdmissionTcp::AdmettreDemandeIdent(TEtatAdmissionTcp& AConnexion, std::string& ARaison)
{
  TEtatAdresseTcp* a = AConnexion.Adresse;
  if (!a)
  {
    ARaison = "connexion sans adresse admise";
    return false;
  }
  if (AConnexion.Programmes >= Limites.ProgrammesMaxParConnexion)
  {
    ARaison = Format("%d programmes au plus par connexion", {Limites.ProgrammesMaxParConnexion});
    return false;
  }
  if (a->Programmes >= Limites.ProgrammesMaxParAdresse)
  {
    ARaison = Format("%d programmes au plus par adresse", {Limites.ProgrammesMaxParAdresse});
    return false;
  }
  if (!AConnexion.DemandesIdent.Prendre(FTic, Limites.ProgrammesMaxParConnexion, Limites.DemandesIdentParSeconde))
  {
    ARaison = Format("%d demandes par seconde au plus par connexion", {Limites.DemandesIdentParSeconde});
    return false;
  }
  if (!a->DemandesIdent.Prendre(FTic, Limites.ProgrammesMaxParAdresse, Limites.DemandesIdentParSecondeParAdresse))
  {
    ARaison = Format("%d demandes par seconde au plus par adresse", {Limites.DemandesIdentParSecondeParAdresse});
    return false;
  }
  return true;
}

void TAdmissionTcp::ProgrammeAjoute(TEtatAdmissionTcp& AConnexion)
{
  ++AConnexion.Programmes;
  if (AConnexion.Adresse) ++AConnexion.Adresse->Programmes;
}

void TAdmissionTcp::ProgrammeRetire(TEtatAdmissionTcp& AConnexion)
{
  if (AConnexion.Programmes <= 0) return;
  --AConnexion.Programmes;
  if (AConnexion.Adresse) --AConnexion.Adresse->Programmes;
}

bool TAdmissionTcp::RefusAJournaliser(const std::string& AAdresse)
{
  // Looked up before anything is built: a flood of refusals allocates nothing.
  auto it = FRefusJournalises.find(AAdresse);
  if (it == FRefusJournalises.end())
  {
    FRefusJournalises.emplace(AAdresse, FTic);
    return true;
  }
  if (it->second + std::max<std::int64_t>(Limites.PeriodeJournalRefusS, 1) > FTic) return false;
  it->second = FTic;
  return true;
}

// ---------------------------------------------------------------------------

TDistributeurIdents::TDistributeurIdents()
    : FTicsBlocs((std::size_t{1} << (31 - BITS_BLOC)) + 1, std::numeric_limits<std::int64_t>::min() / 2)
{
}

std::int32_t TDistributeurIdents::Prendre(std::int64_t ATic, std::int64_t ADelaiTics,
                                          const std::function<bool(std::int32_t)>& AEnUsage)
{
  // Bounded work per call: a long run of identifiers still in use is crossed over
  // several calls rather than in one. A round that meets only blocks in their delay
  // gives nothing.
  std::size_t blocsPasses = 0;
  for (int essai = 0; essai < 65536; ++essai)
  {
    if (FProchain <= 0 || FProchain == std::numeric_limits<std::int32_t>::max())
    {
      FProchain = 1;
      FRecycle = true;
    }
    const std::int32_t ident = FProchain;
    const auto bloc = static_cast<std::size_t>(ident) >> BITS_BLOC;
    // Read at each identifier: a release inside the block since the last one counts.
    if (FRecycle && FTicsBlocs[bloc] + ADelaiTics > ATic)
    {
      if (++blocsPasses >= FTicsBlocs.size()) return 0;
      const std::int64_t suivant = static_cast<std::int64_t>(bloc + 1) << BITS_BLOC;
      FProchain = suivant >= std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(suivant);
      continue;
    }
    ++FProchain;
    if (FRecycle && AEnUsage(ident)) continue;
    FTicsBlocs[bloc] = ATic;
    return ident;
  }
  return 0;
}

void TDistributeurIdents::Liberer(std::int32_t AIdent, std::int64_t ATic)
{
  if (AIdent <= 0) return;
  std::int64_t& tic = FTicsBlocs[static_cast<std::size_t>(AIdent) >> BITS_BLOC];
  tic = std::max(tic, ATic);
}

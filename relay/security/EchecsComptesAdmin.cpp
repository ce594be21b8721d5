#include "relay/security/EchecsComptesAdmin.h"

#include <algorithm>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"

TEchecsComptesAdmin::TEchecsComptesAdmin(IAdminJournalEvenement* AJournal, THorloge AHorloge)
    : FJournal(AJournal), FHorloge(std::move(AHorloge))
{
}

TEchecsComptesAdmin::~TEchecsComptesAdmin() = default;

std::int64_t TEchecsComptesAdmin::Maintenant() const { return FHorloge ? FHorloge() : TickCountActuel(); }

bool TEchecsComptesAdmin::Autoriser(std::uint32_t AIdent, bool ALocal)
{
  const std::int64_t maintenant = Maintenant();
  std::erase_if(FEchecs, [&](const auto& AEntree) { return maintenant > AEntree.second.Dernier + DELAI_OUBLI; });
  const auto it = FEchecs.find({AIdent, ALocal});
  return it == FEchecs.end() || maintenant >= it->second.FinSuspension;
}

void TEchecsComptesAdmin::Signaler(std::uint32_t AIdent, const std::string& ANom, bool ALocal, bool AReussite)
{
  if (AReussite)
  {
    FEchecs.erase({AIdent, ALocal});
    return;
  }
  const std::int64_t maintenant = Maintenant();
  TypeEchecs& e = FEchecs[{AIdent, ALocal}];
  if (maintenant > e.Dernier + DELAI_OUBLI) e = TypeEchecs();
  e.Dernier = maintenant;
  if (++e.Nombre < SEUIL) return;
  const std::int32_t doublements = std::min(e.Nombre - SEUIL, 16);
  const std::int64_t delai = std::min(DELAI_INITIAL << doublements, DELAI_MAX);
  e.FinSuspension = e.Dernier + delai;
  if (FJournal)
    FJournal->AjouterEvenement({"SECURITE"}, 1,
                               Format(LoadResString(EchecsComptesAdmin_RS_CompteSuspendu_SDSD),
                                      {ANom, e.Nombre,
                                       LoadResString(ALocal ? EchecsComptesAdmin_RS_CoteLocal : EchecsComptesAdmin_RS_CoteReseau),
                                       static_cast<std::int32_t>(delai / 60000)}));
}

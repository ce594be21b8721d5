#include "relay/security/EchecsComptesAdmin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"

TEchecsComptesAdmin::TEchecsComptesAdmin(IAdminJournalEvenement* AJournal, THorloge AHorloge)
    : FJournal(AJournal), FHorloge(std::move(AHorloge))
{
}

TEchecsComptesAdmin::~TEchecsComptesAdmin() = default;

std::int64_t TEchecsComptesAdmin::Maintenant() const { return FHorloge ? FHorloge() : TickCountActuel(); }

std::string TEchecsComptesAdmin::SourceDAdresse(const std::string& AAdresse)
{
  in6_addr a6{};
  if (::inet_pton(AF_INET6, AAdresse.c_str(), &a6) != 1) return AAdresse;
  char texte[INET6_ADDRSTRLEN] = {};
  if (IN6_IS_ADDR_V4MAPPED(&a6))
  {
    in_addr a4{};
    std::memcpy(&a4, a6.s6_addr + 12, 4);
    return ::inet_ntop(AF_INET, &a4, texte, sizeof texte) ? std::string(texte) : AAdresse;
  }
  // One host of IPv6 holds a whole /64.
  std::memset(a6.s6_addr + 8, 0, 8);
  return ::inet_ntop(AF_INET6, &a6, texte, sizeof texte) ? std::string(texte) + "/64" : AAdresse;
}

std::int64_t TEchecsComptesAdmin::Attente(std::int32_t ANombre)
{
  if (ANombre < SEUIL) return 0;
  return std::min(DELAI_INITIAL << std::min(ANombre - SEUIL, 16), DELAI_MAX);
}

void TEchecsComptesAdmin::Oublier(std::int64_t AMaintenant)
{
  std::erase_if(FComptes, [&](const auto& AEntree) { return AMaintenant > AEntree.second.Dernier + DELAI_OUBLI; });
  std::erase_if(FSources, [&](const auto& AEntree) {
    return AMaintenant > AEntree.second.Dernier + DELAI_OUBLI || !FComptes.contains(AEntree.first.first);
  });
}

bool TEchecsComptesAdmin::Autoriser(std::uint32_t AIdent, const std::string& ASource)
{
  if (ASource.empty()) return true;
  const auto it = FSources.find({AIdent, ASource});
  if (it == FSources.end()) return true;
  const TypeSource& source = it->second;
  const auto compte = FComptes.find(AIdent);
  // The account's count as it is now: a source that failed before the account's other
  // failures waits as long as one that failed after them.
  const std::int64_t attente =
      std::max(Attente(source.Echecs), compte == FComptes.end() ? 0 : Attente(compte->second.Echecs));
  const std::int64_t maintenant = Maintenant();
  return maintenant > source.Dernier + DELAI_OUBLI || maintenant >= source.Dernier + attente;
}

void TEchecsComptesAdmin::Signaler(std::uint32_t AIdent, const std::string& ANom, const std::string& ASource, bool AReussite)
{
  if (ASource.empty()) return;
  if (AReussite)
  {
    FSources.erase({AIdent, ASource});
    return;
  }
  const std::int64_t maintenant = Maintenant();
  Oublier(maintenant);
  TypeCompte& compte = FComptes[AIdent];
  ++compte.Echecs;
  compte.Dernier = maintenant;
  const auto cle = std::make_pair(AIdent, ASource);
  if (!FSources.contains(cle) && FSources.size() >= SOURCES_MAX)
    FSources.erase(std::min_element(FSources.begin(), FSources.end(), [](const auto& A, const auto& B) {
      return A.second.Dernier < B.second.Dernier;
    }));
  TypeSource& source = FSources[cle];
  ++source.Echecs;
  source.Dernier = maintenant;
  const std::int64_t propre = Attente(source.Echecs);
  const std::int64_t duCompte = Attente(compte.Echecs);
  if (!FJournal) return;
  // The account's step, once each; a source's own wait when it is the longer.
  if (duCompte > compte.DelaiJournalise)
  {
    compte.DelaiJournalise = duCompte;
    FJournal->AjouterEvenement({"SECURITE"}, 1,
                               Format(LoadResString(EchecsComptesAdmin_RS_CompteRalenti_SDD),
                                      {ANom, compte.Echecs, static_cast<std::int32_t>(duCompte / 60000)}));
  }
  if (propre > duCompte)
    FJournal->AjouterEvenement({"SECURITE"}, 1,
                               Format(LoadResString(EchecsComptesAdmin_RS_CompteSuspendu_SDSD),
                                      {ANom, source.Echecs, ASource, static_cast<std::int32_t>(propre / 60000)}));
}

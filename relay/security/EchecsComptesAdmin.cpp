#include "relay/security/EchecsComptesAdmin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/I_JournalEvenementsEtrangers.h"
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
  // An account's last failure is never older than its sources': they go with it or before.
  while (!FOrdre.empty())
  {
    const auto it = FSources.find(FOrdre.front());
    if (it != FSources.end() && AMaintenant <= it->second.Dernier + DELAI_OUBLI) break;
    if (it != FSources.end()) FSources.erase(it);
    FOrdre.pop_front();
  }
  // What was folded is a day old at most, as the sources it stands for.
  if (FNombreReplis > 0 && AMaintenant > FDernierRepli + DELAI_OUBLI)
  {
    std::unordered_map<std::uint64_t, std::uint8_t>().swap(FReplis);
    std::unordered_map<std::uint64_t, std::uint8_t>().swap(FReplisAnciens);
    FNombreReplis = 0;
  }
}

std::uint64_t TEchecsComptesAdmin::EmpreinteRepli(const TCleSource& ACle)
{
  // Keyed per process: a stranger cannot choose sources whose prints meet an owner's.
  static const std::uint64_t s_cle = [] {
    std::random_device aleatoire;
    return (static_cast<std::uint64_t>(aleatoire()) << 32) ^ aleatoire();
  }();
  std::uint64_t h = 14695981039346656037ull ^ s_cle;
  const auto melanger = [&h](std::uint8_t AOctet) { h = (h ^ AOctet) * 1099511628211ull; };
  for (int i = 0; i < 4; ++i) melanger(static_cast<std::uint8_t>(ACle.first >> (8 * i)));
  for (const char c : ACle.second) melanger(static_cast<std::uint8_t>(c));
  h ^= s_cle >> 7;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

std::int32_t TEchecsComptesAdmin::EchecsReplies(const TCleSource& ACle) const
{
  if (FNombreReplis == 0) return 0;
  const std::uint64_t empreinte = EmpreinteRepli(ACle);
  if (const auto it = FReplis.find(empreinte); it != FReplis.end()) return it->second;
  if (const auto it = FReplisAnciens.find(empreinte); it != FReplisAnciens.end()) return it->second;
  return 0;
}

void TEchecsComptesAdmin::OublierRepli(const TCleSource& ACle)
{
  if (FNombreReplis == 0) return;
  const std::uint64_t empreinte = EmpreinteRepli(ACle);
  FReplis.erase(empreinte);
  FReplisAnciens.erase(empreinte);
}

void TEchecsComptesAdmin::Replier(const TCleSource& ACle, const TypeSource& ASource, std::int64_t AMaintenant)
{
  if (FReplis.size() >= REPLIS_GENERATION)
  {
    FReplisAnciens = std::move(FReplis);
    FReplis = {};
  }
  const auto echecs = static_cast<std::uint8_t>(std::clamp<std::int32_t>(ASource.Echecs, 0, UINT8_MAX));
  const std::uint64_t empreinte = EmpreinteRepli(ACle);
  FReplisAnciens.erase(empreinte);
  FReplis[empreinte] = echecs;
  ++FNombreReplis;
  FDernierRepli = AMaintenant;
}

std::map<TEchecsComptesAdmin::TCleSource, TEchecsComptesAdmin::TypeSource>::iterator TEchecsComptesAdmin::Suivre(
    const TCleSource& ACle, std::int32_t AEchecs, std::int64_t AMaintenant)
{
  if (FSources.size() >= SOURCES_MAX && !FOrdre.empty())
  {
    const auto ancienne = FSources.find(FOrdre.front());
    if (ancienne != FSources.end())
    {
      Replier(ancienne->first, ancienne->second, AMaintenant);
      FSources.erase(ancienne);
    }
    FOrdre.pop_front();
  }
  // Kept one by one, it is folded again with its count of then.
  OublierRepli(ACle);
  TypeSource source;
  source.Echecs = AEchecs;
  source.Dernier = AMaintenant;
  source.Place = FOrdre.insert(FOrdre.end(), ACle);
  return FSources.emplace(ACle, source).first;
}

bool TEchecsComptesAdmin::Autoriser(std::uint32_t AIdent, const std::string& ASource)
{
  if (ASource.empty()) return true;
  const auto compte = FComptes.find(AIdent);
  const TCleSource cle{AIdent, ASource};
  std::int32_t echecs = 0;
  std::int64_t dernier = 0;
  if (const auto it = FSources.find(cle); it != FSources.end())
  {
    echecs = it->second.Echecs;
    dernier = it->second.Dernier;
  }
  else
  {
    // A folded source: its own last failure went with it, the account's stands for it.
    echecs = EchecsReplies(cle);
    if (echecs == 0 || compte == FComptes.end()) return true;
    dernier = compte->second.Dernier;
  }
  const std::int64_t maintenant = Maintenant();
  if (maintenant > dernier + DELAI_OUBLI) return true;
  std::int64_t attente = Attente(echecs);
  // The account's count as it is now: a source that failed before the account's other
  // failures waits as long as one that failed after them; one that has failed less than
  // a console may try is never held by others' failures.
  if (echecs >= ECHECS_LIBRES && compte != FComptes.end()) attente = std::max(attente, Attente(compte->second.Echecs));
  return maintenant >= dernier + attente;
}

void TEchecsComptesAdmin::Signaler(std::uint32_t AIdent, const std::string& ANom, const std::string& ASource, bool AReussite)
{
  if (ASource.empty()) return;
  const TCleSource cle{AIdent, ASource};
  const std::int64_t maintenant = Maintenant();
  if (AReussite)
  {
    const auto it = FSources.find(cle);
    if (it != FSources.end())
    {
      FOrdre.erase(it->second.Place);
      FSources.erase(it);
    }
    OublierRepli(cle);
    return;
  }
  Oublier(maintenant);
  TypeCompte& compte = FComptes[AIdent];
  ++compte.Echecs;
  compte.Dernier = maintenant;
  auto it = FSources.find(cle);
  if (it == FSources.end())
    it = Suivre(cle, EchecsReplies(cle), maintenant);
  else
    FOrdre.splice(FOrdre.end(), FOrdre, it->second.Place);
  TypeSource& source = it->second;
  ++source.Echecs;
  source.Dernier = maintenant;
  const std::int64_t propre = Attente(source.Echecs);
  const std::int64_t duCompte = Attente(compte.Echecs);
  if (!FJournal) return;
  // The account's step, once each; a source's own wait when it is the longer (a stranger
  // before its login: folded with the others when they come by the thousand).
  if (duCompte > compte.DelaiJournalise)
  {
    compte.DelaiJournalise = duCompte;
    FJournal->AjouterEvenement({"SECURITE"}, 1,
                               Format(LoadResString(EchecsComptesAdmin_RS_CompteRalenti_SDD),
                                      {ANom, compte.Echecs, static_cast<std::int32_t>(duCompte / 60000)}));
  }
  if (propre > duCompte)
    JournaliserEvenementEtranger(FJournal.get(), "SECURITE", 1, ASource, "échecs de mot de passe",
                                 Format(LoadResString(EchecsComptesAdmin_RS_CompteSuspendu_SDSD),
                                        {ANom, source.Echecs, ASource, static_cast<std::int32_t>(propre / 60000)}));
}

/*
 * Counts what each TCP source and connection spends, and answers whether a connection, an
 * identifier request or an inflated body may go on. Admettre ties a connection to its source's
 * entry, later charges to the source go through that pointer, and Liberer gives the counts back
 * but keeps the entry until its buckets are full. Avancer moves the tick that the buckets, idle
 * lists and refusal log are compared with, so without it no budget refills. The identifier
 * distributor at the end shares none of that state and gets its ticks from the caller.
 */
#include "framework/transport/AdmissionTcp.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/core/Format.h"
#include "framework/transport/TrameTCP.h"

std::string CleSourceTcp(const std::string& AAdresse)
{
  in6_addr a6{};
  // Text that is not a plain IPv6 address becomes its own key, unchanged.
  if (AAdresse.find(':') == std::string::npos || ::inet_pton(AF_INET6, AAdresse.c_str(), &a6) != 1) return AAdresse;
  char texte[INET6_ADDRSTRLEN];
  if (IN6_IS_ADDR_V4MAPPED(&a6))
  {
    in_addr a4{};
    // The IPv4 address is the last 4 of the 16 bytes, already in network order, so it is copied
    // without a swap.
    std::memcpy(&a4, a6.s6_addr + 12, 4);
    return ::inet_ntop(AF_INET, &a4, texte, sizeof texte) ? std::string(texte) : AAdresse;
  }
  // Bytes 8 to 15 are the host half; zeroed, every address of one /64 gives the same text.
  std::fill(a6.s6_addr + 8, a6.s6_addr + 16, 0);
  return ::inet_ntop(AF_INET6, &a6, texte, sizeof texte) ? std::string(texte) + "/64" : AAdresse;
}

// Meant for a key from CleSourceTcp: a mapped address has lost its colons there and counts as
// IPv4.
bool EstSourceIPv6(const std::string& ACle) { return ACle.find(':') != std::string::npos; }

std::int64_t TSeauJetons::Niveau(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit) const
{
  if (FJetons < 0) return ACapacite;
  // No tick has passed, so nothing is added; the minimum applies a capacity lowered since the last
  // use.
  if (ATic <= FTic) return std::min(FJetons, ACapacite);
  const std::int64_t tics = ATic - FTic, debit = std::max<std::int64_t>(ADebit, 0);
  // No overflow for a long silence: past a full refill the bucket is full anyway.
  if (debit > 0 && tics >= (ACapacite - std::min(FJetons, ACapacite)) / debit + 1) return ACapacite;
  // With capacity 100, 10 tokens and 20 per tick, 4 ticks give 90; from 90 / 20 + 1 = 5 ticks on,
  // the test above has already answered 100.
  return std::min(ACapacite, FJetons + tics * debit);
}

bool TSeauJetons::Prendre(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit, std::int64_t AQuantite)
{
  const std::int64_t niveau = Niveau(ATic, ACapacite, ADebit);
  // Level and tick are stored together, even on a refusal: moving the tick alone would lose the
  // refill, and letting it go back would credit the same ticks twice.
  FTic = std::max(FTic, ATic);
  FJetons = niveau;
  if (niveau <= 0 || niveau < AQuantite) return false;
  FJetons -= AQuantite;
  return true;
}

bool TSeauJetons::Disponible(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit, std::int64_t AQuantite) const
{
  const std::int64_t niveau = Niveau(ATic, ACapacite, ADebit);
  return niveau > 0 && niveau >= AQuantite;
}

bool TSeauJetons::Plein(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit) const
{
  return Niveau(ATic, ACapacite, ADebit) >= ACapacite;
}

// ---------------------------------------------------------------------------

void TEtrangersTcp::Ajouter(TEtatAdmissionTcp& AEtat, std::int64_t ATic)
{
  // AEtat must be in no list, since its links are overwritten. Adding at the end with the current
  // tick keeps each list sorted by ActiviteTic.
  AEtat.Liste = this;
  AEtat.ActiviteTic = ATic;
  AEtat.Suivant = nullptr;
  AEtat.Precedent = FDernier;
  if (FDernier)
    FDernier->Suivant = &AEtat;
  else
    FPremier = &AEtat;
  FDernier = &AEtat;
}

void TEtrangersTcp::Retirer(TEtatAdmissionTcp& AEtat)
{
  if (AEtat.Liste != this) return;
  (AEtat.Precedent ? AEtat.Precedent->Suivant : FPremier) = AEtat.Suivant;
  (AEtat.Suivant ? AEtat.Suivant->Precedent : FDernier) = AEtat.Precedent;
  AEtat.Precedent = AEtat.Suivant = nullptr;
  // A null Liste is what Liberer, Activite and Authentifiee read as "not tracked".
  AEtat.Liste = nullptr;
}

// ---------------------------------------------------------------------------

bool TAdmissionTcp::Repose(const TEtatAdresseTcp& AAdresse) const
{
  // Capacities and rates here must match those of AdmettreDemandeIdent and AccorderGonflage, or a
  // source could be forgotten with its budget still partly spent.
  constexpr std::int64_t plusGrand = static_cast<std::int64_t>(TAILLE_ENTETE_CORPS + TAILLE_MAX_HOST);
  const std::int64_t gonflage = Limites.OctetsDecompressesParSecondeParAdresse;
  return AAdresse.DemandesIdent.Plein(FTic, Limites.ProgrammesMaxParAdresse, Limites.DemandesIdentParSecondeParAdresse) &&
         (gonflage <= 0 || AAdresse.Gonflage.Plein(FTic, std::max(2 * gonflage, plusGrand), gonflage));
}

void TAdmissionTcp::Avancer()
{
  ++FTic;
  std::erase_if(FAdressesSansConnexion, [&](const std::string& ACle) {
    const auto it = FAdresses.find(ACle);
    // A source that has connected again leaves this list but keeps its entry. A key listed twice
    // is harmless: its second pass finds the entry gone.
    if (it == FAdresses.end() || it->second.Connexions > 0) return true;
    if (!Repose(it->second)) return false;
    FAdresses.erase(it);
    return true;
  });
  const std::int64_t periode = std::max<std::int64_t>(Limites.PeriodeJournalRefusS, 1);
  if (FTic % periode != 0) return;
  // Swept only on multiples of the period: with 60, a refusal logged at tick 61 outlives tick 120
  // and goes at 180. RefusAJournaliser compares ticks itself, so a late sweep changes no answer.
  std::erase_if(FRefusJournalises, [&](const auto& AEntree) { return AEntree.second + periode <= FTic; });
}

bool TAdmissionTcp::Admettre(TEtatAdmissionTcp& AConnexion, const std::string& AAdresse, std::string& ARaison)
{
  std::string cle = CleSourceTcp(AAdresse);
  const bool ipv6 = EstSourceIPv6(cle);
  const std::int32_t max = ipv6 ? Limites.ConnexionsMaxParPrefixeIPv6 : Limites.ConnexionsMaxParAdresse;
  auto it = FAdresses.find(cle);
  if (it != FAdresses.end() && it->second.Connexions >= max)
  {
    ARaison = ipv6 ? Format("%d connexions au plus par préfixe /64", {max}) : Format("%d connexions au plus par adresse", {max});
    // The key is filled in on a refusal too, but Adresse is not set, so the source is not charged.
    AConnexion.TexteAdresse = std::move(cle);
    return false;
  }
  if (it == FAdresses.end()) it = FAdresses.emplace(cle, TEtatAdresseTcp{}).first;
  ++it->second.Connexions;
  // Pointers to unordered_map elements survive a rehash, and an entry is erased only once its
  // Connexions is down to zero, so this one holds until Liberer.
  AConnexion.Adresse = &it->second;
  AConnexion.TexteAdresse = std::move(cle);
  return true;
}

void TAdmissionTcp::Liberer(TEtatAdmissionTcp& AConnexion)
{
  // Each amount is zeroed or its pointer cleared once given back, so a second call subtracts
  // nothing.
  OctetsRetenusAvantLogin -= AConnexion.OctetsRetenus;
  AConnexion.OctetsRetenus = 0;
  if (AConnexion.Liste) AConnexion.Liste->Retirer(AConnexion);
  TEtatAdresseTcp* a = AConnexion.Adresse;
  if (!a) return;
  AConnexion.Adresse = nullptr;
  a->Programmes -= AConnexion.Programmes;
  AConnexion.Programmes = 0;
  if (--a->Connexions > 0) return;
  // A source's next connection finds what its earlier ones spent: closing and opening
  // again gives no fresh burst.
  if (Repose(*a))
    FAdresses.erase(AConnexion.TexteAdresse);
  else
    FAdressesSansConnexion.push_back(AConnexion.TexteAdresse);
}

void TAdmissionTcp::OublierSourcesSansConnexion()
{
  // An entry in use again is kept, because its connections point to it; it is listed again if its
  // last one leaves with budgets spent.
  for (const std::string& cle : FAdressesSansConnexion)
    if (const auto it = FAdresses.find(cle); it != FAdresses.end() && it->second.Connexions <= 0) FAdresses.erase(it);
  FAdressesSansConnexion.clear();
}

void TAdmissionTcp::Deplacer(TEtatAdmissionTcp& AConnexion)
{
  // Needs a non-null Liste, which Activite checks. The target is always FActifs, so a connection
  // that gave an order does not return to FMuets.
  AConnexion.Liste->Retirer(AConnexion);
  FActifs.Ajouter(AConnexion, FTic);
}

void TAdmissionTcp::Authentifiee(TEtatAdmissionTcp& AConnexion)
{
  if (AConnexion.Liste) AConnexion.Liste->Retirer(AConnexion);
}

TEtatAdmissionTcp* TAdmissionTcp::PlusAncienEtranger() const
{
  // A silent connection comes first even when an active one has been idle longer.
  return FMuets.Vide() ? FActifs.PlusAncien() : FMuets.PlusAncien();
}

void TAdmissionTcp::EtrangersInactifsDepuis(std::int64_t ATic, std::vector<TConnexionTcp*>& AConnexions) const
{
  // Each list is in the order of the last orders: its idle ones are at its start.
  for (const TEtrangersTcp* l : {&FMuets, &FActifs})
    for (const TEtatAdmissionTcp* e = l->PlusAncien(); e && e->ActiviteTic <= ATic; e = e->Suivant)
      if (e->Connexion) AConnexions.push_back(e->Connexion);
}

bool TAdmissionTcp::AccorderGonflage(TEtatAdmissionTcp& AConnexion, std::int64_t AOctets)
{
  // Each bucket holds at least the largest body an order may inflate to, so that a
  // stranger's one host record always passes at its turn, whatever the rates.
  constexpr std::int64_t plusGrand = static_cast<std::int64_t>(TAILLE_ENTETE_CORPS + TAILLE_MAX_HOST);
  struct TSeau
  {
    TSeauJetons* Seau;
    std::int64_t Debit;
  };
  const TSeau seaux[] = {{&AConnexion.Gonflage, Limites.OctetsDecompressesParSeconde},
                         {AConnexion.Adresse ? &AConnexion.Adresse->Gonflage : nullptr, Limites.OctetsDecompressesParSecondeParAdresse},
                         {&FGonflage, Limites.OctetsDecompressesParSecondeEnTout}};
  // All the buckets are checked before any is charged, so a refusal by the last one costs the
  // others nothing. A null bucket or a rate of 0 sets no bound.
  for (const TSeau& s : seaux)
    if (s.Seau && s.Debit > 0 && !s.Seau->Disponible(FTic, std::max(2 * s.Debit, plusGrand), s.Debit, AOctets)) return false;
  for (const TSeau& s : seaux)
    if (s.Seau && s.Debit > 0) s.Seau->Prendre(FTic, std::max(2 * s.Debit, plusGrand), s.Debit, AOctets);
  return true;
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
  // The program cap serves as the burst: by default 4096 requests at once, then 100 per tick. The
  // program itself is counted by ProgrammeAjoute, not here.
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
  // Keeps both counts from going below zero, for instance after Liberer has already returned the
  // programs.
  if (AConnexion.Programmes <= 0) return;
  --AConnexion.Programmes;
  if (AConnexion.Adresse) --AConnexion.Adresse->Programmes;
}

bool TAdmissionTcp::RefusAJournaliser(const std::string& ASource)
{
  // Looked up before anything is built: a flood of refusals allocates nothing.
  auto it = FRefusJournalises.find(ASource);
  if (it == FRefusJournalises.end())
  {
    FRefusJournalises.emplace(ASource, FTic);
    return true;
  }
  // Logged at tick 10 with a period of 60, a source stays quiet through 69 and is logged again at
  // 70. Silenced refusals do not move the tick, so a steady flood still gives one line per period.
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
      // From the first wrap on, block delays and AEnUsage are checked; before it, identifiers go
      // out unchecked.
      FRecycle = true;
    }
    const std::int32_t ident = FProchain;
    // Identifier 1048576 opens block 1, and the highest one given, 2147483646, is in block 2047.
    const auto bloc = static_cast<std::size_t>(ident) >> BITS_BLOC;
    // Read at each identifier: a release inside the block since the last one counts.
    if (FRecycle && FTicsBlocs[bloc] + ADelaiTics > ATic)
    {
      if (++blocsPasses >= FTicsBlocs.size()) return 0;
      // Computed in 64 bits: after block 2047 comes 2^31, too big for the identifier type; the 0
      // stored instead makes the next try wrap to 1.
      const std::int64_t suivant = static_cast<std::int64_t>(bloc + 1) << BITS_BLOC;
      FProchain = suivant >= std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(suivant);
      continue;
    }
    ++FProchain;
    if (FRecycle && AEnUsage(ident)) continue;
    // While recycling with a positive delay, this stamp closes the block, so the next call moves
    // on to a later one.
    FTicsBlocs[bloc] = ATic;
    return ident;
  }
  // FProchain keeps its place, so the next call resumes where this one stopped.
  return 0;
}

void TDistributeurIdents::Liberer(std::int32_t AIdent, std::int64_t ATic)
{
  if (AIdent <= 0) return;
  std::int64_t& tic = FTicsBlocs[static_cast<std::size_t>(AIdent) >> BITS_BLOC];
  // The later tick wins, so an out-of-order release cannot shorten a block's delay.
  tic = std::max(tic, ATic);
}

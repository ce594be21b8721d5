/*
 * Decides whether an address, with or without a machine identifier, may go on, by combining
 * address rules with penalty points. AutoriserEvenement gives the verdict,
 * EnregistrerResultatEvenement turns the outcome of a declared stage into a malus or bonus, and
 * AutoriserPuisCompter chains the two. Points live in a table of entities: an address alone (empty
 * identifier) or an address with an identifier, suspended once its points reach the limit of its
 * kind. Rules live in a second table of address blocks, which also filters connections by
 * application kind. A stage has to be declared before results recorded under its name count.
 */
#include "relay/security/BlackListageClientServeur.h"

#include <algorithm>
#include <ctime>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/I_JournalEvenementsEtrangers.h"
#include "framework/application/CustomJournal.h"
#include "framework/application/JournalCommun.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Path.h"
#include "framework/database/Xi.h"
#include "relay/security/TablesBlacklistage.h"

KV_CLASSE_IMPL(TBlackListageClientServeur)

namespace
{
// Three-way result by comparison, not subtraction, so ticks far apart cannot overflow into the
// wrong sign.
std::int32_t Trois(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// ComparaisonAdresseIP's order (word count, words, block size), inlined in the comparers.
inline std::int32_t ComparerAdresses(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  // Size decides before value: a one-word address sorts ahead of a four-word one whatever their
  // contents, and the loop below can index both arrays with one bound.
  if (A.Addr.size() != B.Addr.size()) return A.Addr.size() < B.Addr.size() ? -1 : 1;
  for (std::size_t i = 0; i < A.Addr.size(); ++i)
    if (A.Addr[i] != B.Addr[i]) return A.Addr[i] < B.Addr[i] ? -1 : 1;
  return Trois(A.Prefixe, B.Prefixe);
}

// Locale comparison that respects case; most entities are addresses (empty identifier).
std::int32_t ComparerIdentifiants(const std::string& A, const std::string& B)
{
  // An empty identifier sorts before a filled one and two empty ones are equal, without a locale
  // call. The address entity thus comes just ahead of the machine entities of the same address.
  if (A.empty() || B.empty()) return Trois(A.empty() ? 0 : 1, B.empty() ? 0 : 1);
  return CompareChaineLocale(std::string_view(), 0, A, B);
}

}  // namespace

// ---------------------------------------------------------------------------

TypeParametresSecuriteClientServeur GenresFiltrables(const TypeGenresApplicationKovalin& AGenres)
{
  // Application kinds outside these six add nothing to the set. EstUneIpAutoriseePourGenre later
  // lets through a kind found in neither the server set nor the client set.
  TypeParametresSecuriteClientServeur r;
  if (AGenres.Contient(GAI_Client)) r.Inclure(ParametreSecurite_AdresseClient);
  if (AGenres.Contient(GAI_ServeurDonnees)) r.Inclure(ParametreSecurite_AdresseServeur);
  if (AGenres.Contient(GAI_Zororo)) r.Inclure(ParametreSecurite_AdresseZororo);
  if (AGenres.Contient(GAI_ServeurHttp)) r.Inclure(ParametreSecurite_AdresseServeurHttp);
  if (AGenres.Contient(GAI_ServiceWeb)) r.Inclure(ParametreSecurite_AdresseServiceWeb);
  if (AGenres.Contient(GAI_ClientEchangeData)) r.Inclure(ParametreSecurite_AdresseClientEchangeData);
  return r;
}

// ---------------------------------------------------------------------------

TXiIPPosteConnecte::TXiIPPosteConnecte()
{
  using T = TypeIPPosteConnecte;
  // The identity of an entity: address, block size, identifier. The index is unique, so one
  // address has at most one entity without identifier, plus one for each distinct identifier.
  FCle = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    const std::int32_t c = ComparerAdresses(A.IP, B.IP);
    return c != 0 ? c : ComparerIdentifiants(A.IdentifiantMachine, B.IdentifiantMachine);
  });
  // Unique like the key it ends with: an entity whose new age puts it last is placed
  // with one comparison, and no entry waits to be placed before the next read.
  FAge = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    std::int32_t c = Trois(A.TickcountDernierEvenement, B.TickcountDernierEvenement);
    if (c == 0) c = ComparerAdresses(A.IP, B.IP);
    return c != 0 ? c : ComparerIdentifiants(A.IdentifiantMachine, B.IdentifiantMachine);
  });
  // The key breaks ties. In a unique index, two entities suspended the same number of times would
  // otherwise count as duplicates.
  FSuspensions = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    std::int32_t c = Trois(A.NombreSuspension, B.NombreSuspension);
    if (c == 0) c = ComparerAdresses(A.IP, B.IP);
    return c != 0 ? c : ComparerIdentifiants(A.IdentifiantMachine, B.IdentifiantMachine);
  });
  // Same tie-break as above: many entities share a score such as 0 and still need distinct places.
  FPoints = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    std::int32_t c = Trois(A.PointBlackList, B.PointBlackList);
    if (c == 0) c = ComparerAdresses(A.IP, B.IP);
    return c != 0 ? c : ComparerIdentifiants(A.IdentifiantMachine, B.IdentifiantMachine);
  });
}

// Maps a numeric sort choice to its index. Any value outside 1 to 4 gives nullptr, which the
// caller has to test.
TIndexComparaison<TypeIPPosteConnecte>* TXiIPPosteConnecte::IndexDeTri(std::int32_t ATri) const
{
  switch (ATri)
  {
    case 1: return FAge;
    case 2: return FCle;
    case 3: return FSuspensions;
    case 4: return FPoints;
    default: return nullptr;
  }
}

std::uint32_t TXiIPPosteConnecte::NumeroDeCle(const TypeIPPosteConnecte& ACle) const
{
  return FCle->PremierNumeroPourCle(ACle, 0);
}

// First entry of the age index, the one with the smallest tick. SupprimerEnregistrementPlusAncien
// reads 0 as an empty table.
std::uint32_t TXiIPPosteConnecte::PlusAncien() const
{
  TIndexXi::TPosition p;
  FAge->Premier(p);
  return p.Numero;
}

TXiBlackListageCSEvenement::TXiBlackListageCSEvenement()
{
  using T = TypeBlackListageCSEvenement;
  // Stage names are compared without regard to case, so two spellings differing only in case are
  // one stage.
  FNom = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    return CompareChaineLocale(std::string_view(), NORM_IGNORECASE, A.NomEvenement, B.NomEvenement);
  });
}

std::uint32_t TXiBlackListageCSEvenement::NumeroDeNom(const std::string& ANom) const
{
  TypeBlackListageCSEvenement cle;
  cle.NomEvenement = ANom;
  return FNom->PremierNumeroPourCle(cle, 0);
}

TXiAdresseIPGenre::TXiAdresseIPGenre()
{
  using T = TypeAdresseIPGenre;
  // Level 1 stops at Genre and so matches every block of one kind; level 0 goes on to the address.
  // BlocsDuGenre and ControlerParametresAvantActivation rely on level 1.
  FCle = &CreerIndex(true, [](const T& A, const T& B, std::int32_t ALevel) {
    const std::int32_t c = Trois(A.Genre, B.Genre);
    return c != 0 || ALevel == 1 ? c : ComparerAdresses(A.IP, B.IP);
  });
}

// A lower-bound search, not an exact one: it returns the first entry at or after the key, or 0
// past the end. That entry may belong to another kind, so callers check Genre themselves.
std::uint32_t TXiAdresseIPGenre::PremierNonInferieur(const TypeAdresseIPGenre& ACle) const
{
  LeafNodeRef r;
  FCle->ChercherPremier(&ACle, 0, r);
  return r.IsValid() ? r.Value() : 0;
}

// ---------------------------------------------------------------------------

TBlackListageClientServeur::TBlackListageClientServeur(const TypeGenresApplicationKovalin& AServeursControles,
                                                       const TypeGenresApplicationKovalin& AClientsControles,
                                                       const std::string& ARepertoireJournaux, THorloge AHorloge)
    : FServeursFiltrables(GenresFiltrables(AServeursControles)),
      FClientsFiltrables(GenresFiltrables(AClientsControles)),
      FTableBlackListageCSEvenement(std::make_unique<TXiBlackListageCSEvenement>()),
      FTableAdresseIPGenre(std::make_unique<TXiAdresseIPGenre>()),
      FTableBlackListageCSIP(std::make_unique<TXiIPPosteConnecte>()),
      FHorloge(std::move(AHorloge))
{
  // The journal is created even without a directory and merely left inactive, which lets
  // EcrireJournal query it with no null test.
  auto journal = NouveauRef<TJournalHttpPeriodiqueSimple>(
      "BlacklistageServeur", TPath::Combine({ARepertoireJournaux, "BlacklistageServeur", ".log"}), true, true, HJ_Local,
      true, 40, 0);
  FJournalBlackListage = TRef<ICustomJournal>(static_cast<ICustomJournal*>(journal.get()));
  FJournalBlackListage->SetActif(!ARepertoireJournaux.empty());
}

TBlackListageClientServeur::~TBlackListageClientServeur() = default;

std::int64_t TBlackListageClientServeur::TickCountActuelBlacklistage() { return TickCountActuel(); }

std::int32_t TBlackListageClientServeur::NombreEntites() const { return FTableBlackListageCSIP->NombreArticles(); }

// ---------------------------------------------------------------------------
// Journal lines and security events.

bool TBlackListageClientServeur::Tracer() const { return OptionsCommunProduits.ActiverTraceBlacklistage; }

void TBlackListageClientServeur::EcrireJournal(const std::string& ATexte)
{
  // The journal writer reports its own failures to the system journal.
  if (FJournalBlackListage->Actif()) FJournalBlackListage->Ecrire(ATexte);
}

void TBlackListageClientServeur::TracerEffacement()
{
  if (Tracer()) EcrireJournal("Effacement de la blacklist");
}

void TBlackListageClientServeur::TracerSuppression(const std::string& AOrigine, const TypeIPPosteConnecte& AEntite)
{
  // Tested before the text is built, so that no formatting is paid for while the trace is off.
  if (!Tracer()) return;
  EcrireJournal(Format("Suite à \"%s\", on a supprimé %s \"%s - %s\". Point blacklistage = %d ; Date dernier enregistrement : %s",
                       {AOrigine, AEntite.IdentifiantMachine.empty() ? "l'IP" : "le poste", AEntite.IP.EnChaine(),
                        AEntite.IdentifiantMachine, static_cast<std::int64_t>(AEntite.PointBlackList),
                        TickCountEnIso8601(AEntite.TickcountDernierEvenement)}));
}

void TBlackListageClientServeur::TracerPoints(const std::string& ANomEvenement, bool AMalus, std::uint32_t AValeur,
                                              const TypeIPPosteConnecte& AEntite)
{
  // A zero value leaves no line, for example when an entity leaves its suspension with no more
  // points than the exit value.
  if (AValeur == 0 || !Tracer()) return;
  EcrireJournal(Format("Suite à \"%s\", on a appliqué un %s de %d sur %s \"%s - %s\". Cette entité %s. Son nombre de points "
                       "de blacklistage est de %d. Sa date de dernier enregistrement est %s. Elle a été suspendue en tout %d fois",
                       {ANomEvenement, AMalus ? "malus" : "bonus", static_cast<std::int64_t>(AValeur),
                        AEntite.IdentifiantMachine.empty() ? "l'IP" : "le poste", AEntite.IP.EnChaine(),
                        AEntite.IdentifiantMachine, AEntite.EnBlackListe ? "est suspendue" : "n'est pas suspendue",
                        static_cast<std::int64_t>(AEntite.PointBlackList),
                        TickCountEnIso8601(AEntite.TickcountDernierEvenement),
                        static_cast<std::int64_t>(AEntite.NombreSuspension)}));
}

// Sends a ban or an unban to the administration journal, and does nothing when no such journal is
// registered. The entity is read again by its number, so this has to be called while the row still
// exists.
void TBlackListageClientServeur::JournaliserEvenementSecurite(std::uint32_t ANumero, const std::string& ATitre,
                                                              const std::string& ARaison)
{
  TDictionnaireExtensions* dictionnaire = TSingletonDictionnaireExtensions::DictionnaireSiAccessible();
  TRef<IAdminJournalEvenement> journal;
  if (!dictionnaire || !dictionnaire->TryGetExtension(journal) || !journal) return;
  TypeIPPosteConnecte entite;
  if (!FTableBlackListageCSIP->Lire(ANumero, entite)) return;
  const std::string concerne =
      entite.IdentifiantMachine.empty()
          ? Format("ceci concerne l'adresse IP %s", {entite.IP.EnChaine()})
          : Format("ceci concerne la session %s à l'adresse IP %s", {entite.IdentifiantMachine, entite.IP.EnChaine()});
  // Counted under its address: a flood of addresses banned is folded.
  JournaliserEvenementEtranger(journal.get(), "SECURITE", 1, entite.IP.EnChaine(), ATitre,
                               Format("%s - %s (%s)", {ATitre, ARaison, concerne}));
}

// ---------------------------------------------------------------------------
// Stages and points.

void TBlackListageClientServeur::DeclarerEvenement(const std::string& ANomEvenement, bool AMachine, bool AIp,
                                                   std::uint32_t AMalus, std::uint32_t ABonus)
{
  TypeBlackListageCSEvenement e{ANomEvenement, AMachine, AIp, AMalus, ABonus};
  // Declaring a known stage again changes its flags and values in place. Its number stays the
  // same, which keeps the numbers held in FNumerosEtapes valid, and the first spelling of the name
  // is retained.
  if (const std::uint32_t n = FTableBlackListageCSEvenement->NumeroDeNom(ANomEvenement))
  {
    e.NomEvenement = FTableBlackListageCSEvenement->Ligne(n)->NomEvenement;
    FTableBlackListageCSEvenement->Modifier(n, e);
  }
  else
    FTableBlackListageCSEvenement->Ajouter(e);
}

void TBlackListageClientServeur::EnregistrerResultatEvenement(const std::string& ANomEvenement, const std::string& AIp,
                                                              const std::string& AIdentifiantMachine, bool AEchec,
                                                              const std::string& ARaison)
{
  EnregistrerResultatEvenement(ANomEvenement, TypeAdresseIP(AIp), AIdentifiantMachine, AEchec, ARaison);
}

void TBlackListageClientServeur::EnregistrerResultatEvenement(const std::string& ANomEvenement, const TypeAdresseIP& adresse,
                                                              const std::string& AIdentifiantMachine, bool AEchec,
                                                              const std::string& ARaison)
{
  std::uint32_t n = 0;
  // Two shortcuts stand before the table search: the last stage used, then the numbers already
  // found by exact name.
  if (FNumeroDerniereEtape != 0 && ANomEvenement == FDerniereEtape)
    n = FNumeroDerniereEtape;
  else
  {
    if (const auto it = FNumerosEtapes.find(ANomEvenement); it != FNumerosEtapes.end())
      n = it->second;
    else if ((n = FTableBlackListageCSEvenement->NumeroDeNom(ANomEvenement)) != 0)
      FNumerosEtapes.emplace(ANomEvenement, n);
    // An undeclared stage is ignored without error. The miss is not remembered, so the stage is
    // found as soon as it is declared.
    if (n == 0) return;
    FDerniereEtape = ANomEvenement;
    FNumeroDerniereEtape = n;
  }
  // The reference stays usable through the calls below, because they modify the entity table and
  // not the stage table.
  const TypeBlackListageCSEvenement& etape = *FTableBlackListageCSEvenement->Ligne(n);
  if (AEchec)
  {
    // One failure can charge two entities. With a malus of 10 on a stage that has both flags, the
    // machine entity gets 10 points and the address entity gets 10 as well, so an address
    // accumulates the failures of all its machines.
    if (etape.Machine && FModeBlackListageMachine && !AIdentifiantMachine.empty())
      AppliquerMalus(adresse, AIdentifiantMachine, etape.Malus, EntiteMachine, true, ANomEvenement, ARaison);
    if (etape.Ip) AppliquerMalus(adresse, std::string(), etape.Malus, EntiteIP, true, ANomEvenement, ARaison);
  }
  else
  {
    if (etape.Machine && FModeBlackListageMachine && !AIdentifiantMachine.empty())
      AppliquerBonus(adresse, AIdentifiantMachine, etape.Bonus, EntiteMachine, true, ANomEvenement, ARaison);
    if (etape.Ip) AppliquerBonus(adresse, std::string(), etape.Bonus, EntiteIP, true, ANomEvenement, ARaison);
  }
}

void TBlackListageClientServeur::AppliquerMalus(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine,
                                                std::uint32_t AValeur, TypeGenreEntiteABlacklister AGenre, bool AMajTick,
                                                const std::string& ANomEvenement, const std::string& ARaison)
{
  // Without machine mode, whatever identifier and kind the caller gave, the points go to the
  // address entity and are judged against the address limit.
  if (!FModeBlackListageMachine)
    AppliquerPoints(AIp, std::string(), AValeur, true, EntiteIP, AMajTick, ANomEvenement, ARaison);
  else
    AppliquerPoints(AIp, AIdentifiantMachine, AValeur, true, AGenre, AMajTick, ANomEvenement, ARaison);
}

void TBlackListageClientServeur::AppliquerBonus(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine,
                                                std::uint32_t AValeur, TypeGenreEntiteABlacklister AGenre, bool AMajTick,
                                                const std::string& ANomEvenement, const std::string& ARaison)
{
  if (!FModeBlackListageMachine)
    AppliquerPoints(AIp, std::string(), AValeur, false, EntiteIP, AMajTick, ANomEvenement, ARaison);
  else
    AppliquerPoints(AIp, AIdentifiantMachine, AValeur, false, AGenre, AMajTick, ANomEvenement, ARaison);
}

// Finds the row number of an entity, or 0. Three levels are tried in turn: the last answer, a hash
// of earlier answers, then the key index. Though const, it rewrites the kept probe and the caches,
// so it is not a pure read.
std::uint32_t TBlackListageClientServeur::NumeroEntite(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine) const
{
  // A decision and the count that follows it look the same entity up: the last answer
  // stands while the key index is unchanged.
  const std::uint64_t version = FTableBlackListageCSIP->Cle().Version();
  if (FVersionSonde == version && FTableSonde == FTableBlackListageCSIP.get() && FSonde.IP.Addr == AIp.Addr &&
      FSonde.IP.Prefixe == AIp.Prefixe && FSonde.IdentifiantMachine == AIdentifiantMachine)
    return FNumeroSonde;
  // One probe kept: its buffers are reused from one search to the next.
  FSonde.IP.Addr.assign(AIp.Addr.begin(), AIp.Addr.end());
  FSonde.IP.Prefixe = AIp.Prefixe;
  FSonde.IdentifiantMachine.assign(AIdentifiantMachine);
  // A one-word address without identifier fits in an integer key: the word in the high 32 bits,
  // the block size in the low 32. The word 0x0A000001 with size 0 gives 0x0A00000100000000.
  const bool simple = AIp.Addr.size() == 1 && AIdentifiantMachine.empty();
  const std::uint64_t cleSimple =
      simple ? (std::uint64_t{AIp.Addr[0]} << 32 | static_cast<std::uint32_t>(AIp.Prefixe)) : 0;
  if (!simple)
  {
    // Byte key for the other cases. The word count comes first and the identifier, of variable
    // length, last, so two different entities cannot yield the same bytes.
    FCleSonde.clear();
    FCleSonde.push_back(static_cast<char>(AIp.Addr.size()));
    FCleSonde.append(reinterpret_cast<const char*>(AIp.Addr.data()), AIp.Addr.size() * sizeof(std::uint32_t));
    FCleSonde.append(reinterpret_cast<const char*>(&AIp.Prefixe), sizeof AIp.Prefixe);
    FCleSonde.append(AIdentifiantMachine);
  }
  std::uint32_t n = 0;
  std::uint32_t candidat = 0;
  if (simple)
  {
    if (const auto it = FNumerosParAdresse.find(cleSimple); it != FNumerosParAdresse.end()) candidat = it->second;
  }
  else if (const auto it = FNumerosParCle.find(FCleSonde); it != FNumerosParCle.end())
    candidat = it->second;
  // A remembered number is only a hint, since its row may have been removed or now hold another
  // entity. The row is compared in full before the number is accepted. This equality is exact, so
  // an identifier equal only under the locale rules goes on to the index.
  if (candidat != 0)
  {
    const TypeIPPosteConnecte* ligne = FTableBlackListageCSIP->Ligne(candidat);
    if (ligne && ligne->IP.Addr == AIp.Addr && ligne->IP.Prefixe == AIp.Prefixe &&
        ligne->IdentifiantMachine == AIdentifiantMachine)
      n = candidat;
  }
  // The hash cannot prove absence, only the index can.
  if (n == 0)
  {
    n = FTableBlackListageCSIP->NumeroDeCle(FSonde);
    if (n != 0)
    {
      // Entries of removed entities are dropped now and then, not one by one.
      const std::size_t limite = 2 * static_cast<std::size_t>(FTableBlackListageCSIP->NombreArticles()) + 64;
      if (simple)
      {
        if (FNumerosParAdresse.size() > limite) FNumerosParAdresse.clear();
        FNumerosParAdresse.insert_or_assign(cleSimple, n);
      }
      else
      {
        if (FNumerosParCle.size() > limite) FNumerosParCle.clear();
        FNumerosParCle.insert_or_assign(FCleSonde, n);
      }
    }
  }
  // An absence, 0, is kept too. It holds until the version of the key index changes, which covers
  // the usual sequence of a check followed by a count.
  FNumeroSonde = n;
  FVersionSonde = FTableBlackListageCSIP->Cle().Version();
  FTableSonde = FTableBlackListageCSIP.get();
  return FNumeroSonde;
}

// Moves the points of one entity, created on first sight, and decides its suspension. Three cases:
// a privileged address or a disabled blacklist resets the entity, a known entity is updated, an
// unknown one is added. Only an addition can exceed the record limit, so only those paths check
// it.
void TBlackListageClientServeur::AppliquerPoints(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine,
                                                 std::uint32_t AValeur, bool AMalus, TypeGenreEntiteABlacklister AGenre,
                                                 bool AMajTick, const std::string& ANomEvenement, const std::string& ARaison)
{
  // Drops an identifier passed along with the address kind; otherwise the points would land on a
  // machine entity but be judged by the address limit.
  const std::string identifiant = AGenre == EntiteMachine ? AIdentifiantMachine : std::string();
  const std::uint32_t n = NumeroEntite(AIp, identifiant);
  const std::int64_t maintenant = Maintenant();

  if (EstUneIpPrivilegie(AIp) || FDesactiverLaBlackListe)
  {
    TypeIPPosteConnecte entite;
    if (n != 0)
    {
      // The value is not applied here: points go to zero and a running suspension is lifted,
      // whether the call was a malus or a bonus.
      FTableBlackListageCSIP->Lire(n, entite);
      entite.PointBlackList = 0;
      entite.EnBlackListe = false;
      if (AMajTick) entite.TickcountDernierEvenement = maintenant;
      FTableBlackListageCSIP->Modifier(n, entite);
      TracerPoints(ANomEvenement, AMalus, AValeur, entite);
      return;
    }
    entite.IP = AIp;
    entite.IdentifiantMachine = identifiant;
    // Without a date the tick is 0, which puts the new entity ahead of any with a positive tick in
    // the age index, hence first to be removed.
    entite.TickcountDernierEvenement = AMajTick ? maintenant : 0;
    FTableBlackListageCSIP->Ajouter(entite);
    TracerPoints(ANomEvenement, AMalus, AValeur, entite);
    ControlerLimiteNombre();
    return;
  }

  if (n != 0)
  {
    // A suspended entity's points wait for the end of its suspension.
    if (FTableBlackListageCSIP->Ligne(n)->EnBlackListe) return;
    // The row is edited in a copy and handed back through Modifier, because points, date and
    // suspension count are all sort keys of the indexes. FTampon is shared between calls: nothing
    // that comes back to this method may run while it is in use.
    TypeIPPosteConnecte& entite = FTampon;
    entite = *FTableBlackListageCSIP->Ligne(n);
    if (AMalus)
      entite.PointBlackList += AValeur;
    else
      entite.PointBlackList = entite.PointBlackList > AValeur ? entite.PointBlackList - AValeur : 0;
    // Reaching the limit is enough. With a limit of 100, an entity at 95 that takes a malus of 10
    // stands at 105 and is suspended; at 90 it would reach exactly 100 and be suspended too. A
    // bonus of 10 on 5 points stops at 0, as the count is unsigned.
    const bool suspendue = entite.PointBlackList >= FLimiteBlackListage[AGenre];
    entite.EnBlackListe = suspendue;
    if (suspendue) ++entite.NombreSuspension;
    if (AMajTick) entite.TickcountDernierEvenement = maintenant;
    FTableBlackListageCSIP->Modifier(n, entite);
    if (suspendue) JournaliserEvenementSecurite(n, "Blacklistage", ARaison);
    TracerPoints(ANomEvenement, AMalus, AValeur, entite);
    return;
  }

  TypeIPPosteConnecte entite;
  entite.IP = AIp;
  entite.IdentifiantMachine = identifiant;
  // A bonus to an unknown entity creates it with 0 points: no credit is saved up against later
  // failures.
  entite.PointBlackList = AMalus ? AValeur : 0;
  entite.EnBlackListe = entite.PointBlackList >= FLimiteBlackListage[AGenre];
  entite.NombreSuspension = entite.EnBlackListe ? 1 : 0;
  entite.TickcountDernierEvenement = AMajTick ? maintenant : 0;
  const std::uint32_t nouveau = FTableBlackListageCSIP->Ajouter(entite);
  // The event comes before the limit check, which could remove the very row it has to read.
  if (entite.EnBlackListe) JournaliserEvenementSecurite(nouveau, "Blacklistage", ARaison);
  TracerPoints(ANomEvenement, AMalus, AValeur, entite);
  ControlerLimiteNombre();
}

// Takes out one entity at most, which matches callers that have just added one.
void TBlackListageClientServeur::ControlerLimiteNombre()
{
  if (FTableBlackListageCSIP->NombreArticles() > FLimiteNombreEnregistrementBlackList) SupprimerEnregistrementPlusAncien(true);
}

// Tells whether an entity is still suspended, and ends the suspension itself when the delay has
// run out. A check can therefore modify the table, write to the journal and credit the address.
bool TBlackListageClientServeur::EntiteSuspendue(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine,
                                                 TypeGenreEntiteABlacklister AGenre)
{
  if (FDesactiverLaBlackListe) return false;
  // Each check clears at most one outdated entity, spreading the cleaning over the traffic. It
  // comes before the lookup because the entity removed may be the one asked about.
  SupprimerEnregistrementPlusAncien(false);
  const std::uint32_t n = NumeroEntite(AIp, AGenre == EntiteMachine ? AIdentifiantMachine : std::string());
  if (n == 0 || !FTableBlackListageCSIP->Ligne(n)->EnBlackListe) return false;
  TypeIPPosteConnecte entite = *FTableBlackListageCSIP->Ligne(n);
  const std::int64_t maintenant = Maintenant();
  // The delay runs from the last dated event. Suspended at tick 1000 with a delay of 600, an
  // entity is refused up to and including 1600 and released by the first check from 1601 on.
  if (maintenant - entite.TickcountDernierEvenement <= FDelaiSortieBlackList[AGenre]) return true;

  // The suspension is over: back with the exit value.
  const std::uint32_t anciens = entite.PointBlackList;
  entite.EnBlackListe = false;
  entite.PointBlackList = FValeurSortieBlacklistage[AGenre];
  entite.TickcountDernierEvenement = maintenant;
  FTableBlackListageCSIP->Modifier(n, entite);
  // Points given up on leaving: 100 points with an exit value of 40 make 60. An exit value above
  // the old points gives 0 and not a wrapped unsigned number.
  const std::uint32_t difference = anciens > entite.PointBlackList ? anciens - entite.PointBlackList : 0;
  TracerPoints("Sortie blacklist", false, difference, entite);
  // The address was charged alongside its machine, so it gets back what the machine gave up. If
  // the address is itself suspended, AppliquerPoints leaves its points as they are.
  if (AGenre == EntiteMachine)
    AppliquerBonus(AIp, std::string(), difference, EntiteIP, true, "Sortie blacklist", "Délai de blacklistage dépassé");
  // The bonus may have removed the oldest entity: the message names this one only if it remains.
  const std::uint32_t encore = NumeroEntite(entite.IP, entite.IdentifiantMachine);
  if (encore != 0) JournaliserEvenementSecurite(encore, "Déblacklistage", "Délai de blacklistage dépassé");
  return false;
}

// Applies the rules first, then the suspensions. Privilege is tested before the other address
// rules, so an address both privileged and forbidden passes them. An identifier is considered only
// in machine mode.
bool TBlackListageClientServeur::AutoriserEntite(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine)
{
  const std::string identifiant = FModeBlackListageMachine ? AIdentifiantMachine : std::string();
  // Interdiction mode: any address passes unless it is forbidden or suspended. The machine entity
  // is still checked when the address is privileged.
  if (FGererParInterdiction)
  {
    bool resultat;
    if (EstUneIpPrivilegie(AIp))
      resultat = true;
    else if (EstUneIpInterdite(AIp))
      resultat = false;
    else
      resultat = !EntiteSuspendue(AIp, std::string(), EntiteIP);
    if (resultat && !identifiant.empty()) resultat = !EntiteSuspendue(AIp, identifiant, EntiteMachine);
    return resultat;
  }
  if (EstUneIpPrivilegie(AIp)) return true;
  // Authorisation mode: an address outside the controlled blocks is refused before any entity is
  // looked up.
  if (!EstUneIpAutorise(AIp)) return false;
  if (EntiteSuspendue(AIp, std::string(), EntiteIP)) return false;
  return identifiant.empty() || !EntiteSuspendue(AIp, identifiant, EntiteMachine);
}

bool TBlackListageClientServeur::AutoriserEvenement(const std::string& AIp, const std::string& AIdentifiantMachine,
                                                    std::int64_t& ADelaiSortie)
{
  return AutoriserEvenement(TypeAdresseIP(AIp), AIdentifiantMachine, ADelaiSortie);
}

bool TBlackListageClientServeur::AutoriserEvenement(const TypeAdresseIP& adresse, const std::string& AIdentifiantMachine,
                                                    std::int64_t& ADelaiSortie)
{
  const bool r = AutoriserEntite(adresse, AIdentifiantMachine);
  // Filled in whatever the verdict. This is the whole configured delay for the kind, not the time
  // left to wait.
  ADelaiSortie = FDelaiSortieBlackList[AIdentifiantMachine.empty() ? EntiteIP : EntiteMachine];
  return r;
}

// Checks, then counts the attempt as a failure if it was let through; a refused one costs nothing
// more. With a malus of 10 and a limit of 30, three attempts in a row pass, the third one triggers
// the suspension, and the fourth is refused.
bool TBlackListageClientServeur::AutoriserPuisCompter(const std::string& ANomEvenement, const TypeAdresseIP& AIp,
                                                      const std::string& AIdentifiantMachine, const std::string& ARaison,
                                                      std::int64_t& ADelaiSortie)
{
  // A nested call keeps the instant of the outer one.
  const bool figer = !FInstantFige;
  if (figer)
  {
    FInstant = Maintenant();
    FInstantFige = true;
  }
  // Releases the instant on every way out, exceptions included. Only the call that froze it has
  // Actif set, so a nested call cannot release it early.
  struct TLiberer
  {
    TBlackListageClientServeur* Moteur;
    bool Actif;
    ~TLiberer()
    {
      if (Actif) Moteur->FInstantFige = false;
    }
  } liberer{this, figer};
  const bool r = AutoriserEvenement(AIp, AIdentifiantMachine, ADelaiSortie);
  if (r) EnregistrerResultatEvenement(ANomEvenement, AIp, AIdentifiantMachine, true, ARaison);
  return r;
}

// Takes the points of a departing machine entity off its address, stopping at 0: 50 minus 20
// leaves 30, 50 minus 80 leaves 0. It bypasses AppliquerPoints, so neither the suspension nor the
// date of the address changes, and no address entity is created.
void TBlackListageClientServeur::RetirerPointsAdresse(const TypeIPPosteConnecte& AMachine, const std::string& AOrigine)
{
  const std::uint32_t n = NumeroEntite(AMachine.IP, std::string());
  if (n == 0) return;
  TypeIPPosteConnecte adresse;
  FTableBlackListageCSIP->Lire(n, adresse);
  adresse.PointBlackList = adresse.PointBlackList > AMachine.PointBlackList ? adresse.PointBlackList - AMachine.PointBlackList : 0;
  FTableBlackListageCSIP->Modifier(n, adresse);
  TracerPoints(AOrigine, false, AMachine.PointBlackList, adresse);
}

// Looks only at the head of the age index: if that one is recent enough, so are all those after
// it. AForcer skips the age test and serves the record limit, where something has to go however
// recent.
void TBlackListageClientServeur::SupprimerEnregistrementPlusAncien(bool AForcer)
{
  const std::uint32_t n = FTableBlackListageCSIP->PlusAncien();
  if (n == 0) return;
  if (!AForcer &&
      Maintenant() - FTableBlackListageCSIP->Ligne(n)->TickcountDernierEvenement <= FDelaiDePermanenceDansLaBlackListe)
    return;
  // A copy, since the row is about to disappear while its points are still needed for the address.
  const TypeIPPosteConnecte entite = *FTableBlackListageCSIP->Ligne(n);
  const std::string origine =
      AForcer ? "SupprimerEnregistrementPlusAncien (Forcer)" : "SupprimerEnregistrementPlusAncien ()";
  TracerSuppression(origine, entite);
  if (!entite.IdentifiantMachine.empty()) RetirerPointsAdresse(entite, origine);
  FTableBlackListageCSIP->Supprimer(&n, 0);
}

// Goes through the whole table, removing entities past their stay and releasing those whose
// suspension has run out. EntiteSuspendue does the same work one entity at a time, only when
// asked.
void TBlackListageClientServeur::PurgerBlackList()
{
  TIndexXi::TPosition p;
  // The numbers are collected first, because the loop that follows removes and modifies rows and
  // so disturbs the index being walked.
  std::vector<std::uint32_t> numeros;
  for (FTableBlackListageCSIP->Age().Premier(p); p.Numero != 0; FTableBlackListageCSIP->Age().Suivant(p))
    numeros.push_back(p.Numero);
  for (const std::uint32_t n : numeros)
  {
    TypeIPPosteConnecte entite;
    // Removed earlier in this pass (by the record limit of a bonus given back): skipped.
    if (!FTableBlackListageCSIP->Lire(n, entite)) continue;
    const std::int64_t age = Maintenant() - entite.TickcountDernierEvenement;
    if (age > FDelaiDePermanenceDansLaBlackListe)
    {
      TracerSuppression("PurgerBlacklist ()", entite);
      if (!entite.IdentifiantMachine.empty()) RetirerPointsAdresse(entite, "PurgerBlacklist ()");
      FTableBlackListageCSIP->Supprimer(&n, 0);
      continue;
    }
    const TypeGenreEntiteABlacklister genre = entite.IdentifiantMachine.empty() ? EntiteIP : EntiteMachine;
    if (!entite.EnBlackListe || age <= FDelaiSortieBlackList[genre]) continue;
    const std::uint32_t anciens = entite.PointBlackList;
    entite.EnBlackListe = false;
    entite.PointBlackList = FValeurSortieBlacklistage[genre];
    // The date is left untouched, unlike in EntiteSuspendue, and the bonus below does not renew it
    // either: a purge must not extend the stay of an entity nobody used.
    FTableBlackListageCSIP->Modifier(n, entite);
    const std::uint32_t difference = anciens > entite.PointBlackList ? anciens - entite.PointBlackList : 0;
    TracerPoints("Sortie blacklist", false, difference, entite);
    if (genre == EntiteMachine)
      AppliquerBonus(entite.IP, std::string(), difference, EntiteIP, false, "Sortie blacklist", "Purge de la blacklist");
    // The bonus can add an address entity and push the table over its limit, which may remove this
    // row.
    if (FTableBlackListageCSIP->ArticleExiste(n)) JournaliserEvenementSecurite(n, "Déblacklistage", "Purge de la blacklist");
  }
}

void TBlackListageClientServeur::EffacerBlacklist()
{
  FTableBlackListageCSIP = std::make_unique<TXiIPPosteConnecte>();
  // The remembered numbers refer to rows of the old table.
  FNumerosParCle.clear();
  FNumerosParAdresse.clear();
  // A later table may be allocated at the address of a former one, with the same index version.
  // Without this reset, NumeroEntite could take its last answer as still good.
  FTableSonde = nullptr;
  TracerEffacement();
}

std::vector<TypeIPPosteConnecte> TBlackListageClientServeur::ListeIPPostesConnectes() const
{
  std::vector<TypeIPPosteConnecte> r;
  TIndexXi::TPosition p;
  // Listed in key order, as copies, so the result does not depend on later changes to the table.
  for (FTableBlackListageCSIP->Cle().Premier(p); p.Numero != 0; FTableBlackListageCSIP->Cle().Suivant(p))
    r.push_back(FTableBlackListageCSIP->Ligne(p.Numero)->Copie());
  return r;
}

// ---------------------------------------------------------------------------
// Address rules.

void TBlackListageClientServeur::AjouterBloc(TypeParametreSecuriteClientServeur AGenre, const TypeAdresseIP& ABloc)
{
  // A block is stored under its last address, while the search starts from its first. The first
  // entry at or after that start is then the only one that can contain it, or the first that can
  // lie inside it.
  const TypeAdresseIPGenre bloc{AGenre, ABloc.Dernier(-1)};
  const TypeAdresseIPGenre cle = bloc.Premier(-1);
  for (;;)
  {
    const std::uint32_t n = FTableAdresseIPGenre->PremierNonInferieur(cle);
    const TypeAdresseIPGenre* entree = n != 0 ? FTableAdresseIPGenre->Ligne(n) : nullptr;
    if (!entree || entree->Genre != AGenre) break;
    if (Dans(entree->IP, bloc.IP))
    {
      FTableAdresseIPGenre->Supprimer(&n, 0);
      continue;
    }
    // Already covered by a wider block, so nothing is added. With the two tests, blocks of one
    // kind never overlap, which TestGenre needs to decide on a single entry.
    if (Dans(bloc.IP, entree->IP)) return;
    break;
  }
  FTableAdresseIPGenre->Ajouter(bloc);
}

void TBlackListageClientServeur::AutorisationIP(const TypeAdresseIP& AAdresseIp, TypeParametreSecuriteClientServeur APrivilege)
{
  AjouterBloc(APrivilege, AAdresseIp);
}

void TBlackListageClientServeur::AutorisationPlageIP(const TypeAdresseIP& AIPDebut, const TypeAdresseIP& AIPFin,
                                                     TypeParametreSecuriteClientServeur APrivilege)
{
  // An interval rarely matches one block: it is cut into several, each merged on its own.
  for (const TypeAdresseIP& bloc : TypeAdresseIP::ConvertirInterval(AIPDebut, AIPFin)) AjouterBloc(APrivilege, bloc);
}

void TBlackListageClientServeur::InterdireApplication(TypeParametreSecuriteClientServeur APrivilege,
                                                      TypeParametreSecuriteClientServeur AInterdiction)
{
  // The arguments change places: the matrix takes AInterdiction first, as
  // EstUneIpAutoriseePourGenre gives its client kind first when it asks.
  FInterdictionApplication.AffecterInterdiction(AInterdiction, APrivilege, true);
}

void TBlackListageClientServeur::EffacerIP() { FTableAdresseIPGenre->Vider(); }

void TBlackListageClientServeur::SetListeIPBlackListage(const TypeListeIPBlackListage& AListe)
{
  // Replaces all the rules, including blocks added directly through AutorisationIP or
  // AutorisationPlageIP. A rule without an end address stands for its start address or block
  // alone.
  FListeIPBlackListage = AListe;
  EffacerIP();
  for (const TypeIPBlackListage& regle : FListeIPBlackListage)
    if (regle.IPFin.EstVide())
      AutorisationIP(regle.IPDebut, regle.Genre);
    else
      AutorisationPlageIP(regle.IPDebut, regle.IPFin, regle.Genre);
}

std::vector<TypeAdresseIP> TBlackListageClientServeur::BlocsDuGenre(TypeParametreSecuriteClientServeur AGenre) const
{
  std::vector<TypeAdresseIP> r;
  TypeAdresseIPGenre cle{AGenre, {}};
  // Level 1 matches on the kind only, so the empty address in the key plays no part. The addresses
  // returned are in stored form, that is the last one of each block.
  for (std::uint32_t n : FTableAdresseIPGenre->Cle().NumerosPourCle(cle, 1)) r.push_back(FTableAdresseIPGenre->Ligne(n)->IP);
  return r;
}

bool TBlackListageClientServeur::TestGenre(TypeParametreSecuriteClientServeur AGenre, const TypeAdresseIP& AIp) const
{
  // In interdiction mode every address counts as controlled, so no list of authorised blocks is
  // needed.
  if (AGenre == ParametreSecurite_AdresseControlee && FGererParInterdiction) return true;
  // Outside interdiction mode this answers true for any address, so EstUneIpInterdite means
  // something only in that mode. AutoriserEntite asks it only there.
  if (AGenre == ParametreSecurite_AdresseInterdite && !FGererParInterdiction) return true;
  if (FTableAdresseIPGenre->NombreArticles() == 0) return false;
  // The key in a kept probe, the block's low bits cleared as Premier does: no copy of
  // the address at every verdict.
  FCleGenre.Genre = AGenre;
  FCleGenre.IP.Addr.assign(AIp.Addr.begin(), AIp.Addr.end());
  FCleGenre.IP.Prefixe = AIp.Prefixe;
  for (int b = 0; b < std::min(AIp.Prefixe, FCleGenre.IP.NombreBits()); ++b) FCleGenre.IP.DefinirBit(b, false);
  const std::uint32_t n = FTableAdresseIPGenre->PremierNonInferieur(FCleGenre);
  if (n == 0) return false;
  const TypeAdresseIPGenre* entree = FTableAdresseIPGenre->Ligne(n);
  return entree->Genre == AGenre && Dans(AIp, entree->IP);
}

bool TBlackListageClientServeur::EstUneIpAutorise(const TypeAdresseIP& AIp) const
{
  return TestGenre(ParametreSecurite_AdresseControlee, AIp);
}
bool TBlackListageClientServeur::EstUneIpPrivilegie(const TypeAdresseIP& AIp) const
{
  return TestGenre(ParametreSecurite_AdressePrivilegiee, AIp);
}
bool TBlackListageClientServeur::EstUneIpInterdite(const TypeAdresseIP& AIp) const
{
  return TestGenre(ParametreSecurite_AdresseInterdite, AIp);
}

bool TBlackListageClientServeur::EstUneIpAutoriseePourGenre(const std::string& AIp,
                                                            TypeParametreSecuriteClientServeur AGenre) const
{
  if (!FFiltrageDesApplications) return true;
  const TypeAdresseIP adresse(AIp);
  // A filtered server kind works as a list of permitted addresses: one that is not listed is
  // refused. This comes before the client test, so a kind present in both sets is treated as a
  // server.
  if (FServeursFiltrables.Contient(AGenre)) return TestGenre(AGenre, adresse);
  if (!FClientsFiltrables.Contient(AGenre)) return true;
  // A client kind works the other way round: it is refused only from an address listed for a
  // filtered server kind that is barred to it. The loop depends on the enumeration keeping every
  // server kind between these two bounds.
  for (std::uint8_t s = ParametreSecurite_Erreur; s <= ParametreSecurite_AdresseClientEchangeData; ++s)
  {
    const auto serveur = static_cast<TypeParametreSecuriteClientServeur>(s);
    if (FServeursFiltrables.Contient(serveur) && FInterdictionApplication.EstInterdit(AGenre, serveur) &&
        TestGenre(serveur, adresse))
      return false;
  }
  return true;
}

bool TBlackListageClientServeur::EstUneIPClientAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseClient);
}
bool TBlackListageClientServeur::EstUneIPServeurAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseServeur);
}
bool TBlackListageClientServeur::EstUneIPZororoAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseZororo);
}
bool TBlackListageClientServeur::EstUneIPServeurHttpAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseServeurHttp);
}
bool TBlackListageClientServeur::EstUneIPServiceWebAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseServiceWeb);
}
bool TBlackListageClientServeur::EstUneIpClientEchangeDataAutorise(const std::string& AIp) const
{
  return EstUneIpAutoriseePourGenre(AIp, ParametreSecurite_AdresseClientEchangeData);
}

// Routes each application kind to its address filter. A missing address passes, administration
// kinds are not filtered by address, and a kind not named here is refused.
bool TBlackListageClientServeur::ConnexionClientDuGenreAutorisee(TypeGenreApplicationKovalin AGenreApplication,
                                                                 const std::string& AAdresseIp) const
{
  if (AAdresseIp.empty()) return true;
  switch (AGenreApplication)
  {
    case GAI_Client: return EstUneIPClientAutorise(AAdresseIp);
    case GAI_ServeurDonnees: return EstUneIPServeurAutorise(AAdresseIp);
    case GAI_Zororo: return EstUneIPZororoAutorise(AAdresseIp);
    case GAI_ServeurHttp: return EstUneIPServeurHttpAutorise(AAdresseIp);
    case GAI_ServiceWeb: return EstUneIPServiceWebAutorise(AAdresseIp);
    case GAI_ClientEchangeData: return EstUneIpClientEchangeDataAutorise(AAdresseIp);
    case GAI_AdminServeurDonnees:
    case GAI_AdminZororo:
    case GAI_AdminServeurHttp:
    case GAI_AdminControleur:
    case GAI_AdminServiceWeb:
    case GAI_AdminClientEchangeData: return true;
    default: return false;
  }
}

// Throws when the settings would shut everyone out: in authorisation mode, with no controlled and
// no privileged block, AutoriserEntite refuses every address. One block of either kind is enough,
// and interdiction mode needs none.
void TBlackListageClientServeur::ControlerParametresAvantActivation() const
{
  if (FGererParInterdiction) return;
  const TypeAdresseIPGenre controlee{ParametreSecurite_AdresseControlee, {}};
  const TypeAdresseIPGenre privilegiee{ParametreSecurite_AdressePrivilegiee, {}};
  if (FTableAdresseIPGenre->Cle().PremierNumeroPourCle(controlee, 1) == 0 &&
      FTableAdresseIPGenre->Cle().PremierNumeroPourCle(privilegiee, 1) == 0)
    throw EErreurMiseEnServiceParametresSecuriteIncorrects(std::string(),
                                                           LoadResString(BlackListageClientServeur_RS_AucuneAdresseAutorisee));
}

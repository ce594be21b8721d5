/*
 * Keeps a table's fixed-size records in blocks of slots that never move, so a record number, its
 * slot position and its content address convert into one another by arithmetic. A change normally
 * asks the hooks first, then opens any pending transaction level, backs up the slot, writes the
 * content and tells the hooks. Transactions are lazy: InitTrans only counts, and the first change
 * takes the snapshot that Commit drops or Rollback restores. Freed numbers are kept in FLibres and
 * handed out again before the table grows.
 */
#include "framework/database/Xi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

#include <sys/mman.h>

#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/TamponEvaluationsDebogueur.h"
#include "framework/database/MergeSort.h"
#include "framework/database/OutilsBase.h"

KV_CLASSE_IMPL_CREABLE(EExceptionArticleInexistant, &KvCreerException<EExceptionArticleInexistant>)

namespace
{
// The hooks as they stand when a change begins (a hook called may add or remove hooks),
// on the stack for the usual handful: a change then allocates nothing for them.
class TInstantaneHooks
{
public:
  explicit TInstantaneHooks(const std::vector<std::unique_ptr<THookXi>>& AHooks) : FNombre(AHooks.size())
  {
    THookXi** d = FPile;
    // Up to 8 hooks stay in FPile; from the ninth on, the whole list goes to FTas.
    if (FNombre > std::size(FPile))
    {
      FTas.resize(FNombre);
      d = FTas.data();
    }
    for (std::size_t i = 0; i < FNombre; ++i) d[i] = AHooks[i].get();
    FDebut = d;
  }
  // FDebut may point into this object's own FPile, so a copy would keep pointing into the source.
  TInstantaneHooks(const TInstantaneHooks&) = delete;
  TInstantaneHooks& operator=(const TInstantaneHooks&) = delete;
  THookXi* const* begin() const { return FDebut; }
  THookXi* const* end() const { return FDebut + FNombre; }

private:
  std::size_t FNombre;
  THookXi* FPile[8];
  std::vector<THookXi*> FTas;
  THookXi* const* FDebut = nullptr;
};

std::string MessageArticleInexistant(const TCustomXi* ATable)
{
  std::string m = LoadResString(XiObj_RS_ArticleInexistant);
  if (ATable && OptionsLibrairies.debug) m = std::string(typeid(*ATable).name()) + " " + m;
  return m;
}

// One process-wide counter: tables created one after the other number from 11001,
// 12001... under the diagnostic numbering, so a number used with the wrong table is missing.
std::uint32_t s_compteurDecalage = 0;

std::uint32_t DecalageDiagnostic()
{
  const TypeOptionDecalage o = OptionsLibrairies.xi.decalagenumeros;
  if (o == cDecalageAucun) return 0;
  // Under sequential numbering the counter goes 0, 10000, 11000, so the first table numbers from
  // 11001. The random choice adds 0 to 98 thousands, which puts the first offset between 11000 and
  // 109000. The counter starts over once it reaches 2^30.
  if (s_compteurDecalage == 0 || s_compteurDecalage >= (1u << 30))
  {
    s_compteurDecalage = 10000;
    if (o == cDecalageAleatoire)
    {
      std::random_device rd;
      s_compteurDecalage += 1000 * std::uniform_int_distribution<std::uint32_t>(0, 98)(rd);
    }
  }
  s_compteurDecalage += 1000;
  return s_compteurDecalage;
}

constexpr std::size_t cTaillePageEnorme = std::size_t{2} << 20;

constexpr std::size_t TailleContenuAlignee(std::int32_t ATailleContenu)
{
  // Rounds up to a multiple of 8, so that consecutive contents stay 8-byte aligned: 13 becomes 16,
  // and 16 stays 16.
  return static_cast<std::size_t>((ATailleContenu + 7) & ~7);
}

// Memory for a block's headers or contents, not filled: every header is written when
// the block is made, and a content only once its slot takes an article.
void* AllouerZone(std::size_t AOctets)
{
  if (AOctets >= cTaillePageEnorme)
  {
    // Large blocks on huge pages where the system grants them: reads by number land
    // anywhere in the block, and 4 KiB pages would cost a page walk on most of them.
    const std::size_t t = (AOctets + cTaillePageEnorme - 1) & ~(cTaillePageEnorme - 1);
    // The size was rounded up because aligned_alloc wants a multiple of the alignment: 3 MiB
    // becomes 4 MiB. Memory from either branch is released with std::free, as LibererBlocs does.
    void* p = std::aligned_alloc(cTaillePageEnorme, t);
    if (!p) throw std::bad_alloc();
    ::madvise(p, t, MADV_HUGEPAGE);
    return p;
  }
  void* p = std::malloc(AOctets);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

EExceptionArticleInexistant::EExceptionArticleInexistant(const TCustomXi* ATable, std::uint32_t ANumero)
    : Exception(MessageArticleInexistant(ATable)), FTable(ATable), FNumero(ANumero)
{
}

// ---------------------------------------------------------------------------
// Hooks: the defaults allow everything and do nothing.

bool THookXi::AutoriseAjout(std::uint32_t, const void*) { return true; }
void THookXi::ApresAjout(std::uint32_t) {}
bool THookXi::AutoriseModification(std::uint32_t, const void*, const void*) { return true; }
void THookXi::ApresModification(std::uint32_t) {}
bool THookXi::AutoriseSuppression(const std::uint32_t*, std::int32_t) { return true; }
void THookXi::AvantSuppression(const std::uint32_t*, std::int32_t) {}
void THookXi::ApresSuppression(const std::uint32_t*, std::int32_t) {}
void THookXi::SurVidage() {}
bool THookXi::RendreUnique(void*) { return false; }

// ---------------------------------------------------------------------------
// Table.

TCustomXi::TCustomXi(const TDescriptionArticle& ADescription)
    : FDecalage(DecalageDiagnostic()),
      FDescription(ADescription),
      FAllocBackups(ADescription.TailleContenu, 5),
      FAllocTmp(ADescription.TailleContenu, 1)
{
  FPas = TailleContenuAlignee(FDescription.TailleContenu);
  FPremierNumero = FDecalage + 1;
  FIndexCreation = std::make_unique<TIndexCreation_>(*this);
  // The empty article: its header, then its content.
  const std::size_t taille = sizeof(TArticleXi_) + TailleContenuAlignee(FDescription.TailleContenu);
  void* p = ::operator new(taille);
  std::memset(p, 0, taille);
  FVide = static_cast<TArticleXi_*>(p);
  FVide->FContenu = static_cast<std::byte*>(p) + sizeof(TArticleXi_);
  FDescription.Construire(FVide->Contenu());
}

// Open transactions are rolled back first, while the hooks and blocks they need still exist. Each
// Rollback either lowers the pending count or returns to the enclosing transaction, so the loop
// ends. Hooks are then destroyed from the last attached to the first, before the slots go.
TCustomXi::~TCustomXi()
{
  while (FTransaction) Rollback();
  FIndexCreation.reset();
  while (!FHooks.empty()) FHooks.pop_back();
  FContigus = 0;
  LibererBlocs();
  FDescription.Detruire(FVide->Contenu());
  ::operator delete(FVide);
}

namespace
{
// The first position of a block and its size in slots.
constexpr std::uint32_t PremierePositionBloc(std::uint32_t ABloc) { return ABloc == 0 ? 0 : 1u << (7 + ABloc); }
// Blocks 0 and 1 hold 256 slots each, block 2 holds 512 from position 512, block 3 holds 1024 from
// position 1024: from block 1 on, each new block doubles the capacity.
constexpr std::uint32_t TailleBloc(std::uint32_t ABloc) { return ABloc == 0 ? 256 : 1u << (7 + ABloc); }
}  // namespace

// Adds the next block without moving the earlier ones, so slot pointers held by transaction
// backups stay valid; only the two page tables may move. FNombreBlocs and FCapacite change last,
// so a failed allocation leaves the table at its former capacity.
void TCustomXi::AjouterBloc()
{
  const std::uint32_t b = FNombreBlocs;
  if (b >= cMaxBlocs) throw std::bad_alloc();
  const std::uint32_t premier = PremierePositionBloc(b), n = TailleBloc(b);
  const std::size_t pages = (premier + n) >> cBitsPage;
  for (std::uintptr_t** t : {&FPagesEntetes, &FPagesContenus})
  {
    auto* r = static_cast<std::uintptr_t*>(std::realloc(*t, pages * sizeof(std::uintptr_t)));
    if (!r) throw std::bad_alloc();
    *t = r;
  }
  auto* entetes = static_cast<TArticleXi_*>(AllouerZone(static_cast<std::size_t>(n) * sizeof(TArticleXi_)));
  std::byte* contenus;
  try
  {
    contenus = static_cast<std::byte*>(AllouerZone(static_cast<std::size_t>(n) * FPas));
  }
  catch (...)
  {
    std::free(entetes);
    throw;
  }
  // Every slot starts free (number 0); its header is written once here, in one pass.
  for (std::uint32_t i = 0; i < n; ++i)
  {
    entetes[i].Tampon = 0;
    entetes[i].Numero = 0;
    entetes[i].FContenu = contenus + static_cast<std::size_t>(i) * FPas;
  }
  // The bases are shifted back by the block's first position, so that base + position * size
  // reaches the slot directly. In block 2, position 515 lands on the fourth slot without first
  // subtracting 512.
  const std::uintptr_t baseEntetes =
      reinterpret_cast<std::uintptr_t>(entetes) - static_cast<std::uintptr_t>(premier) * sizeof(TArticleXi_);
  const std::uintptr_t baseContenus = reinterpret_cast<std::uintptr_t>(contenus) - static_cast<std::uintptr_t>(premier) * FPas;
  for (std::uint32_t g = premier >> cBitsPage; g < pages; ++g)
  {
    FPagesEntetes[g] = baseEntetes;
    FPagesContenus[g] = baseContenus;
  }
  try
  {
    FVivantes.resize((premier + n) / 64);
  }
  catch (...)
  {
    std::free(entetes);
    std::free(contenus);
    throw;
  }
  FNombreBlocs = b + 1;
  FCapacite = premier + n;
}

// Drops every live content and gives the blocks back.
void TCustomXi::LibererBlocs()
{
  // Contents are destroyed before the page tables are freed, since Emplacement needs them.
  // Descriptions without Gere need no destruction, so the walk is skipped.
  if (FDescription.Gere)
    for (std::int32_t p = 0, fin = FinPositions(); p < fin && static_cast<std::uint32_t>(p) < FCapacite; ++p)
    {
      TArticleXi_* a = Emplacement(static_cast<std::uint32_t>(p));
      if (a->Numero != 0) FDescription.Detruire(a->Contenu());
    }
  for (std::uint32_t b = 0; b < FNombreBlocs; ++b)
  {
    // The address of a block's first slot is the one its allocation returned, so no separate list
    // of blocks is kept.
    std::free(Emplacement(PremierePositionBloc(b)));
    std::free(ContenuPosition(PremierePositionBloc(b)));
  }
  std::free(FPagesEntetes);
  std::free(FPagesContenus);
  FPagesEntetes = FPagesContenus = nullptr;
  FNombreBlocs = 0;
  FVivantes.clear();
  FCapacite = 0;
}

// Finds the article number from a content's address. The address must be the exact start of a
// content: with a step of 24 bytes, 48 bytes into a block gives its third slot, while 50 gives 0.
// A free slot or an address outside the blocks, such as a temporary buffer, also gives 0.
std::uint32_t TCustomXi::NumeroDeContenu(const void* AContenu) const
{
  const auto c = reinterpret_cast<std::uintptr_t>(AContenu);
  // The largest blocks, which hold most articles, first.
  for (std::uint32_t b = FNombreBlocs; b-- > 0;)
  {
    const std::uint32_t premier = PremierePositionBloc(b);
    const auto debut = reinterpret_cast<std::uintptr_t>(ContenuPosition(premier));
    if (c < debut || c - debut >= static_cast<std::uintptr_t>(TailleBloc(b)) * FPas) continue;
    if ((c - debut) % FPas != 0) return 0;
    return Emplacement(premier + static_cast<std::uint32_t>((c - debut) / FPas))->Numero;
  }
  return 0;
}

// FLibres stores numbers without the offset. When it is empty the next number follows from the
// count: 3 articles under offset 11000 give 11004. This relies on live articles then filling the
// first FNombre positions, which Supprimer maintains.
std::uint32_t TCustomXi::ProchainNumero() const
{
  if (FLibres.Count() > 0) return FLibres.GetVal(0) + FDecalage;
  return FDecalage + static_cast<std::uint32_t>(FNombre) + 1;
}

// Mode 0 answers null, mode 1 raises, and 2 or more gives the shared empty article, which must not
// be written to.
TArticleXi_* TCustomXi::ArticleAbsent(std::uint32_t ANumero, std::int32_t AMode) const
{
  if (AMode == 1) throw EExceptionArticleInexistant(this, ANumero);
  return AMode >= 2 ? FVide : nullptr;
}

bool TCustomXi::LireArticle(std::uint32_t ANumero, void* ADestination) const
{
  TArticleXi_* a = GetArticle(ANumero, 3);
  FDescription.Copier(a->Contenu(), ADestination);
  // The empty article bears number 0, so asking for number 0 would match it; the first test rules
  // that out. For a missing article the destination still receives the empty content.
  return ANumero != 0 && a->Numero == ANumero;
}

TRef<IChampTri> TCustomXi::CreerChampTri(const std::string& AChamp, TComparateurContenu_ AComparaison)
{
  return CreerChampTri(GetInfosChamps()->GetInfoChamp(AChamp), std::move(AComparaison));
}

TRef<IChampTri> TCustomXi::CreerChampTriAvecParente(const std::string& AChamp, const std::string& AParent,
                                                    TComparateurContenu_ AComparaison)
{
  return CreerChampTriAvecParente(GetInfosChamps()->GetInfoChamp(AChamp), GetInfosChamps()->GetInfoChamp(AParent),
                                  std::move(AComparaison));
}

TIterateurIndexXi TCustomXi::GetEnumerator()
{
  TIterateurIndexXi it;
  it.Initialiser(IndexCreation());
  return it;
}

std::vector<std::uint32_t> TCustomXi::ListeNumeros() const
{
  std::vector<std::uint32_t> r;
  r.reserve(static_cast<std::size_t>(FNombre));
  const std::int32_t fin = FinPositions();
  for (std::int32_t p = 0; p < fin && static_cast<std::uint32_t>(p) < FCapacite; ++p)
    if (Emplacement(static_cast<std::uint32_t>(p))->Numero != 0) r.push_back(FDecalage + static_cast<std::uint32_t>(p) + 1);
  return r;
}

// Unlike Ajouter, which stops at the first refusal, this collects every refusing hook. It changes
// nothing and passes the number that the next addition would receive.
std::vector<THookXi*> TCustomXi::HooksRefusantAjout(const void* AContenu)
{
  std::vector<THookXi*> r;
  const std::uint32_t n = ProchainNumero();
  const TInstantaneHooks hooks(FHooks);
  for (THookXi* h : hooks)
    if (!h->AutoriseAjout(n, AContenu)) r.push_back(h);
  return r;
}

// The table takes ownership of the hook. Hooks are paired with their transaction saves by index,
// and one added during a transaction has no save there, so Commit and Rollback stop at the shorter
// of the two lists.
void TCustomXi::AjouterHook(THookXi* AHook) { FHooks.emplace_back(AHook); }

TInfosChamps* TCustomXi::GetInfosChamps()
{
  if (!FInfosChamps) FInfosChamps = CreerInfosChamps(FDescription.TypeInfo, true);
  return FInfosChamps.get();
}

void* TCustomXi::AllouerBufferTemporaire(bool AZero)
{
  void* b = FAllocTmp.Allouer();
  FDescription.Construire(b);
  (void)AZero;  // a constructed record is always the empty one
  return b;
}

void TCustomXi::LibererBufferTemporaire(void* ABuffer, bool AFinaliser)
{
  if (!ABuffer) return;
  (void)AFinaliser;  // the content is always dropped: its memory goes back to the allocator
  FDescription.Detruire(ABuffer);
  FAllocTmp.Liberer(ABuffer);
}

void TCustomXi::ContenuParDefaut(void*) {}

bool TCustomXi::VerifierValeurs(const void* AContenu, const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh,
                                std::int32_t ALimite)
{
  std::int32_t n = AHigh + 1;
  // AHigh is the last index, not a count, and a limit of 0 or less means no limit: AHigh 4 checks
  // five fields, or three with ALimite 3.
  if (ALimite > 0 && ALimite < n) n = ALimite;
  for (std::int32_t i = 0; i < n; ++i)
    if (!AChamps[static_cast<std::size_t>(i)]->CheckValue(AContenu)) return false;
  return true;
}

bool TCustomXi::AutoriseNumero1(std::uint32_t) { return true; }
bool TCustomXi::AutoriseNumero2(std::uint32_t) { return true; }

TCustomXi* TCustomXi::InitTrans()
{
  ++FImbrication;
  return this;
}

void TCustomXi::CopierEtat(TEtatXi& AEtat, bool AVersEtat)
{
  if (AVersEtat)
  {
    AEtat.Transaction = FTransaction;
    AEtat.Imbrication = FImbrication;
    AEtat.Nombre = FNombre;
    AEtat.Decalage = FDecalage;
  }
  else
  {
    FTransaction = AEtat.Transaction;
    FImbrication = AEtat.Imbrication;
    FNombre = AEtat.Nombre;
    FDecalage = AEtat.Decalage;
  }
}

// Turns one pending level into a real transaction just before the first change; with none pending
// it does nothing. After three InitTrans calls, the snapshot keeps the 2 outer levels and
// FImbrication restarts at 0 for levels opened inside the new one. Niveau goes up by 4: 4, 8, 12.
void TCustomXi::ActiverTransaction()
{
  if (FImbrication == 0) return;
  --FImbrication;
  std::unique_ptr<TEtatXi> etat = CreerEtat();
  CopierEtat(*etat, true);
  for (auto& h : FHooks) etat->SauvegardesHooks.push_back(h->InitTrans());
  FLibres.InitTrans();
  auto* t = new TInfosTransaction;
  t->Niveau = FTransaction ? FTransaction->Niveau + 4 : 4;
  t->Instantane = std::move(etat);
  FTransaction = t;
  FImbrication = 0;
}

void* TCustomXi::CopieDe(const TArticleXi_* AArticle)
{
  void* c = FAllocBackups.Allouer();
  FDescription.Construire(c);
  try
  {
    FDescription.Copier(AArticle->Contenu(), c);
  }
  catch (...)
  {
    LibererCopie(c);
    throw;
  }
  return c;
}

void TCustomXi::LibererCopie(void* ACopie)
{
  if (!ACopie) return;
  FDescription.Detruire(ACopie);
  FAllocBackups.Liberer(ACopie);
}

// Keeps a slot's state from before its first change in the current transaction. The stamp Niveau +
// 1 makes later calls return at once, so the oldest state survives. A slot that was free gets no
// copy, which tells Annuler that its article was created since.
void TCustomXi::Sauvegarder(TArticleXi_* AArticle)
{
  TInfosTransaction& t = *FTransaction;
  if (t.EstMarqueDansTransaction(AArticle)) return;
  // Room is made before the copy exists, so the push_back cannot fail and lose the copy.
  t.Sauvegardes.reserve(t.Sauvegardes.size() + 1);
  void* copie = AArticle->Numero != 0 ? CopieDe(AArticle) : nullptr;
  t.Sauvegardes.push_back({AArticle, copie, AArticle->Numero, AArticle->Tampon});
  AArticle->Tampon = t.Niveau + 1;
}

std::uint32_t TCustomXi::Ajouter(const void* AContenu)
{
  FDernierHookRefusant = nullptr;
  const std::uint32_t n = ProchainNumero();
  const TInstantaneHooks hooks(FHooks);
  for (THookXi* h : hooks)
    if (!h->AutoriseAjout(n, AContenu))
    {
      FDernierHookRefusant = h;
      FDernierResultat = RES_AJOUT_REFUSE;
      return 0;
    }
  ActiverTransaction();
  // Position and number differ by a constant: with FPremierNumero 11001, number 11003 sits at
  // position 2.
  const std::uint32_t p = n - FPremierNumero;
  if (p >= FCapacite) AjouterBloc();
  TArticleXi_* a = Emplacement(p);
  if (FTransaction)
    Sauvegarder(a);
  else
    a->Tampon = 0;
  // A free slot's content is raw memory, so a record must be constructed there before Copier can
  // assign to it. The backup above has to come first, while the slot's number is still 0.
  FDescription.Construire(a->Contenu());
  try
  {
    FDescription.Copier(AContenu, a->Contenu());
  }
  catch (...)
  {
    // The slot stays free.
    FDescription.Detruire(a->Contenu());
    throw;
  }
  // The reused number leaves FLibres only once the copy has succeeded; after an exception it is
  // still available.
  if (FLibres.Count() > 0) FLibres.Delete(0);
  PoserNumero(a, p, n);
  ++FNombre;
  ActualiserContigus();
  for (THookXi* h : hooks) h->ApresAjout(n);
  FDernierResultat = RES_AJOUT;
  return n;
}

bool TCustomXi::Modifier(std::uint32_t ANumero, const void* AContenu)
{
  FDernierHookRefusant = nullptr;
  TArticleXi_* a = GetArticle(ANumero, 0);
  if (!a)
  {
    FDernierResultat = RES_MODIFICATION_INEXISTANT;
    return false;
  }
  const TInstantaneHooks hooks(FHooks);
  for (THookXi* h : hooks)
    if (!h->AutoriseModification(ANumero, a->Contenu(), AContenu))
    {
      FDernierHookRefusant = h;
      FDernierResultat = RES_MODIFICATION_REFUSEE;
      return false;
    }
  ActiverTransaction();
  // The backup must come before Copier overwrites the content, or Rollback would have nothing to
  // restore.
  if (FTransaction) Sauvegarder(a);
  FDescription.Copier(AContenu, a->Contenu());
  for (THookXi* h : hooks) h->ApresModification(ANumero);
  FDernierResultat = RES_OK;
  return true;
}

// Deletes all the given numbers or none: existence and hook consent are checked for the whole list
// first. AHigh is the last index, so -1 is an empty list and succeeds. The numbers must be
// distinct, since each entry destroys a content and FNombre drops by AHigh + 1.
bool TCustomXi::Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  FDernierResultat = RES_OK;
  FDernierHookRefusant = nullptr;
  for (std::int32_t i = 0; i <= AHigh; ++i)
    if (!ArticleExiste(ANumeros[i]))
    {
      FDernierResultat = RES_SUPPRESSION_INEXISTANT;
      return false;
    }
  if (AHigh < 0) return true;
  const TInstantaneHooks hooks(FHooks);
  for (THookXi* h : hooks)
    if (!h->AutoriseSuppression(ANumeros, AHigh))
    {
      // Nothing was deleted: reported as a refusal, not as a success.
      FDernierHookRefusant = h;
      FDernierResultat = RES_SUPPRESSION_REFUSEE;
      return false;
    }
  ActiverTransaction();
  for (THookXi* h : hooks) h->AvantSuppression(ANumeros, AHigh);
  FContigus = 0;
  const std::int32_t k = FNombre;
  for (std::int32_t i = 0; i <= AHigh; ++i)
  {
    const std::uint32_t c = ANumeros[i];
    const std::uint32_t p = c - FDecalage - 1;
    TArticleXi_* a = Emplacement(p);
    if (FTransaction) Sauvegarder(a);
    // Only gaps below the last live number belong in FLibres; what lies beyond is derived from the
    // count. With 1, 2 and 5 live and 3 and 4 free, deleting 5 gives s = 2, so 3 and 4 leave
    // FLibres and the next number is 2 + 1 = 3.
    const std::uint32_t t = FIndexCreation->NumeroDeRangPour(k, k);
    if (c < t)
      FLibres.Add(c - FDecalage);
    else if (c == t)
    {
      const std::uint32_t s = k == 1 ? 0 : FIndexCreation->NumeroDeRangPour(k - 1, k) - FDecalage;
      while (FLibres.Count() > 0 && FLibres.GetVal(FLibres.Count() - 1) > s) FLibres.Delete(FLibres.Count() - 1);
    }
    FDescription.Detruire(a->Contenu());
    PoserNumero(a, p, 0);
  }
  for (THookXi* h : hooks) h->ApresSuppression(ANumeros, AHigh);
  // The count drops after ApresSuppression, so hooks called there still see the former FNombre,
  // whereas ApresAjout sees the new one.
  FNombre -= AHigh + 1;
  ActualiserContigus();
  return true;
}

void TCustomXi::Vider()
{
  ActiverTransaction();
  const TInstantaneHooks hooks(FHooks);
  for (THookXi* h : hooks) h->SurVidage();
  FContigus = 0;
  // Inside a transaction the blocks must stay, because the backups point at their slots and
  // Annuler writes back there. Otherwise all the memory is released and the next addition starts
  // again from block 0.
  if (FTransaction)
  {
    // Every live content goes to the transaction's copies; the blocks stay.
    for (std::int32_t p = 0, fin = FinPositions(); p < fin && static_cast<std::uint32_t>(p) < FCapacite; ++p)
    {
      TArticleXi_* a = Emplacement(static_cast<std::uint32_t>(p));
      if (a->Numero == 0) continue;
      Sauvegarder(a);
      FDescription.Detruire(a->Contenu());
      PoserNumero(a, static_cast<std::uint32_t>(p), 0);
    }
  }
  else
    LibererBlocs();
  FLibres.Clear();
  FNombre = 0;
  ActualiserContigus();
}

// Settles the backups of the ending level. If the enclosing transaction holds no state for a slot,
// it takes over the copy, so its own rollback can still restore it. A slot first changed at level
// 8 then goes from stamp 9 to 5.
void TCustomXi::Valider()
{
  TInfosTransaction* t = FTransaction;
  TInfosTransaction* ext = t->Instantane->Transaction;
  // Reserving for the worst case keeps the loop from failing on an allocation with half the
  // backups handed over.
  if (ext) ext->Sauvegardes.reserve(ext->Sauvegardes.size() + t->Sauvegardes.size());
  for (TSauvegardeXi_& s : t->Sauvegardes)
    if (!ext || ext->EstMarque(s.Tampon))
    {
      // The enclosing level already keeps this slot's older state, or none is kept
      // (an article created by the transaction is then stamped as committed).
      s.Emplacement->Tampon = !ext && !s.Copie && s.Emplacement->Numero != 0 ? -2 : s.Tampon;
      LibererCopie(s.Copie);
    }
    else
    {
      s.Emplacement->Tampon = ext->Niveau + 1;
      ext->Sauvegardes.push_back(s);
    }
  t->Sauvegardes.clear();
}

// Closes the innermost level, cheapest case first: a level with no change since it was opened,
// then one counted in the snapshot, and last the transaction itself. After three InitTrans and one
// change, two Commits only lower etat.Imbrication and the third validates. A level must be open,
// as FTransaction is read without a test.
void TCustomXi::Commit()
{
  if (FImbrication > 0)
  {
    --FImbrication;
    return;
  }
  TEtatXi& etat = *FTransaction->Instantane;
  if (etat.Imbrication > 0)
  {
    --etat.Imbrication;
    return;
  }
  Valider();
  std::unique_ptr<TInfosTransaction> t(FTransaction);
  std::unique_ptr<TEtatXi> instantane = std::move(t->Instantane);
  FTransaction = instantane->Transaction;
  t.reset();
  FLibres.Commit();
  for (std::size_t i = 0; i < FHooks.size() && i < instantane->SauvegardesHooks.size(); ++i)
    FHooks[i]->Commit(instantane->SauvegardesHooks[i]);
}

void TCustomXi::Annuler()
{
  TInfosTransaction* t = FTransaction;
  for (TSauvegardeXi_& s : t->Sauvegardes)
  {
    TArticleXi_* a = s.Emplacement;
    // With a copy, the article existed before: if it was deleted since, its content must be
    // constructed again before the copy is assigned. Without one, the slot was free, so an article
    // still there is destroyed. One created and then deleted needs only its stamp back.
    if (s.Copie)
    {
      if (a->Numero == 0) FDescription.Construire(a->Contenu());
      FDescription.Copier(s.Copie, a->Contenu());
      LibererCopie(s.Copie);
    }
    else if (a->Numero != 0)
      FDescription.Detruire(a->Contenu());
    // The slot's position from whichever of its two numbers is not 0.
    if (s.Numero != 0 || a->Numero != 0) PoserNumero(a, (s.Numero != 0 ? s.Numero : a->Numero) - FDecalage - 1, s.Numero);
    a->Tampon = s.Tampon;
  }
  t->Sauvegardes.clear();
}

// Undoes the innermost level. A level with no change is just uncounted. Otherwise the contents
// come back first, then the hooks, the free numbers and the counters, so hooks run while FNombre
// still has its value from before the rollback. FContigus stays 0 until ActualiserContigus can use
// the restored count.
void TCustomXi::Rollback()
{
  if (FImbrication > 0)
  {
    --FImbrication;
    return;
  }
  FContigus = 0;
  Annuler();
  std::unique_ptr<TInfosTransaction> t(FTransaction);
  std::unique_ptr<TEtatXi> instantane = std::move(t->Instantane);
  t.reset();
  for (std::size_t i = 0; i < FHooks.size() && i < instantane->SauvegardesHooks.size(); ++i)
    FHooks[i]->Rollback(instantane->SauvegardesHooks[i]);
  FLibres.Rollback();
  CopierEtat(*instantane, false);
  ActualiserContigus();
}

// Builds the rule that picks which articles an index holds from a boolean field. "Actif" indexes
// those where the field is true, "!Actif" those where it is false, and a null name applies one
// mode without reading a field. An unknown or non-boolean field raises.
TProcModeIndex_ TCustomXi::ModeIndexSurChampBool(const char* AChamp, bool AUnique)
{
  if (!AChamp) return TAuxDeclIndex::ModeIndexation(AUnique);
  const TypeModeIndexation m = AUnique ? modeUnique : modeNonUnique;
  std::string nom = AChamp;
  bool inverse = false;
  if (!nom.empty() && nom.front() == '!')
  {
    inverse = true;
    nom.erase(0, 1);
  }
  TInfoChamp* c = GetInfosChamps()->GetInfoChamp(nom);
  if (!c || c->TypeInfo() != TypeInfo<bool>())
    throw EExceptionErreurCreationIndex(Format(
        "Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ", {nom}));
  const std::int32_t offset = c->Offset();
  const TypeModeIndexation siFaux = inverse ? m : modeNonIndexe;
  const TypeModeIndexation siVrai = inverse ? modeNonIndexe : m;
  // The function captures the offset and the two modes by value, so it does not depend on the
  // table or the field object.
  return [offset, siFaux, siVrai](const void* AContenu) {
    return static_cast<const std::uint8_t*>(AContenu)[offset] ? siVrai : siFaux;
  };
}

ISerialisateurParametre* TCustomXi::GetSerialisateurContenu()
{
  if (!FSerialisateurCherche)
  {
    if (FDescription.TypeInfo) FSerialisateurContenu = CreerSerialisateurParametre(FDescription.TypeInfo);
    // The flag, not the pointer, records that the search was done, so a null result without type
    // information is remembered too.
    FSerialisateurCherche = true;
  }
  return FSerialisateurContenu.get();
}

std::int32_t TDbgXi::NomsChamps(TCustomXi& ATable)
{
  return TTamponEvaluationsDebogueur::AjouterEvaluation(ATable.TexteNomsChamps());
}

std::int32_t TDbgXi::Contenus(TCustomXi& ATable, TIndexComparaison_* AIndex, std::int32_t ADebut, std::int32_t ACompte)
{
  return TTamponEvaluationsDebogueur::AjouterEvaluation(ATable.TexteContenus(AIndex, ADebut, ACompte));
}

namespace
{
// Only a debugger calls these: kept in the binary even when nothing else refers to them.
[[gnu::used]] const void* const GEvaluationsXi[] = {reinterpret_cast<const void*>(&TDbgXi::NomsChamps),
                                                    reinterpret_cast<const void*>(&TDbgXi::Contenus)};
}  // namespace

std::string TCustomXi::TexteNomsChamps()
{
  std::string r;
  for (const std::string& n : GetInfosChamps()->NomsChamps(mfStd))
  {
    if (!r.empty()) r += ";";
    for (char ch : n)
    {
      // Separators and backslashes inside a name are escaped so that the reader can split the text
      // again: a;b becomes a\;b.
      if (ch == ';' || ch == '\\') r += '\\';
      r += ch;
    }
  }
  return r;
}

// Writes, for each rank from ADebut, the article's number and then its fields, in one flat list:
// article 3 with fields "a;b" and "x" gives 3;a\;b;x. A rank without an article gets the values of
// ContenuInexistant. A null AIndex means creation order; any other must really be a TIndexXi, as
// the cast is unchecked.
std::string TCustomXi::TexteContenus(TIndexComparaison_* AIndex, std::int32_t ADebut, std::int32_t ACompte)
{
  TIndexXi& index = AIndex ? static_cast<TIndexXi&>(*AIndex) : static_cast<TIndexXi&>(*FIndexCreation);
  std::string r;
  auto ajouter = [&r](const std::string& s) {
    if (!r.empty()) r += ";";
    for (char ch : s)
    {
      if (ch == ';' || ch == '\\') r += '\\';
      r += ch;
    }
  };
  for (std::int32_t i = 0; i < ACompte; ++i)
  {
    const std::uint32_t n = index.NumeroDeRang(ADebut + i);
    const void* c = Contenu(n);
    ajouter(std::to_string(n));
    for (const std::string& s : c ? GetInfosChamps()->StrContenuSimple(c, mfStd) : GetInfosChamps()->ContenuInexistant(mfStd))
      ajouter(s);
  }
  return r;
}

/*
 * Implements the display table that feeds a list grid, together with the adapter the grid talks to
 * and the hook that reports row changes. A grid's question enters through the adapter and reaches
 * the table's virtual method, or gets a neutral answer once the table has detached. Folding or
 * unfolding a row writes its deployed field, then recomputes the visible fields, and each of those
 * writes goes through the hook back to the grid's handler. The display index, filtered on the
 * visible field and ordered by the sort-value field, turns the result into lines. The tree fields
 * must be bound with DefinirChampsArbre first, because folding, children and visibility all rest
 * on them.
 */
#include "console/lists/XiTableAffListe.h"

#include <algorithm>
#include <set>

#include "framework/database/InfosChamps.h"

KV_CLASSE_IMPL(TInterfaceurListe)

// ---------------------------------------------------------------------------
// The adapter: each table question goes to the table's own (virtual) operation.

bool TInterfaceurListe::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  // Reset here, so a refusal or a detached table leaves the caller with defaults and not with the
  // previous row's values.
  AInfo = TypeInfoCumul();
  return FTable && FTable->GetInfoCumul(ANumero, AInfo);
}

bool TInterfaceurListe::Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                                 std::vector<std::uint32_t>& ALignesSelection)
{
  // Emptied even when the table is gone. ASelectionFournie is left as the caller set it.
  ALignesSelection.clear();
  return FTable && FTable->Deployer(ANumero, ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurListe::DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                                      std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  return FTable && FTable->DeployerListe(ANumeros, ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurListe::ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  return FTable && FTable->ToutDeployer(ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurListe::EstToutDeploye() { return FTable && FTable->EstToutDeploye(); }

std::vector<std::uint32_t> TInterfaceurListe::GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie)
{
  return FTable ? FTable->GetListeFils(ANumeroPere, AFilsDirects, ATrie) : std::vector<std::uint32_t>{};
}

std::uint32_t TInterfaceurListe::GetPere(std::uint32_t ANumero) { return FTable ? FTable->GetPere(ANumero) : 0; }

bool TInterfaceurListe::EstNumeroValide(std::uint32_t ANumero) { return FTable && FTable->ArticleExiste(ANumero); }

// An empty handler is stored as a null pointer, which lets AvecSurModification answer without a
// call. Replacing the handler from inside its own call moves the old object to the retired list.
// Only its owner changes, not its address, so the running call stays valid.
void TInterfaceurListe::SetSurModification(TypeSurModificationListe AEvenement)
{
  auto nouveau = AEvenement ? std::make_unique<TypeSurModificationListe>(std::move(AEvenement)) : nullptr;
  // The running handler's object must outlive its call.
  if (FAppelsSurModification > 0 && FSurModification) FSurModificationRetirees.push_back(std::move(FSurModification));
  FSurModification = std::move(nouveau);
}

void TInterfaceurListe::NotifierModification(const std::vector<std::uint32_t>& ANumeros, std::uint8_t AGenre)
{
  if (!FSurModification) return;
  // Counts the calls under way, nested ones included, and releases the count even when the handler
  // throws. Retired handlers are destroyed only when the count is back to 0: if a handler changes
  // the table and so triggers a second call, the inner return goes from 2 to 1 and frees nothing.
  struct TAppel
  {
    TInterfaceurListe& FI;
    explicit TAppel(TInterfaceurListe& AI) : FI(AI) { ++FI.FAppelsSurModification; }
    ~TAppel()
    {
      if (--FI.FAppelsSurModification == 0) FI.FSurModificationRetirees.clear();
    }
    TAppel(const TAppel&) = delete;
    TAppel& operator=(const TAppel&) = delete;
  } appel(*this);
  // The raw pointer is taken before the call because the member may name another handler, or none,
  // by the time the call returns.
  TypeSurModificationListe* e = FSurModification.get();
  (*e)(ANumeros, AGenre);
}

// Clears what points at the table: the table itself, its index, and the columns callback, which
// captures it. The adapter stays usable for a grid that still holds a reference.
void TInterfaceurListe::Detacher()
{
  FTable = nullptr;
  FIndexAffichage = nullptr;
  FSurColonnesAffichees = nullptr;
}

// ---------------------------------------------------------------------------

void THookXiModification::Notifier(std::vector<std::uint32_t> ANumeros, std::uint8_t AGenre)
{
  FObjet->NotifierModification(ANumeros, AGenre);
}

void THookXiModification::NotifierUn(std::uint32_t ANumero, std::uint8_t AGenre)
{
  // Spares the buffer work when nobody listens, which matters when many rows are written in a row.
  if (!FObjet->AvecSurModification()) return;
  // One article: a buffer kept from call to call; a handler that changes the table again
  // gets its own.
  if (FUnPris)
  {
    // The outer handler is still reading FUn by reference, so writing the new number there would
    // change the list under it.
    FObjet->NotifierModification(std::vector<std::uint32_t>{ANumero}, AGenre);
    return;
  }
  // Gives the buffer back on every exit, including an exception from the handler.
  struct TPris
  {
    bool& FPris;
    explicit TPris(bool& APris) : FPris(APris) { FPris = true; }
    ~TPris() { FPris = false; }
    TPris(const TPris&) = delete;
    TPris& operator=(const TPris&) = delete;
  } pris(FUnPris);
  FUn[0] = ANumero;
  FObjet->NotifierModification(FUn, AGenre);
}

void THookXiModification::ApresAjout(std::uint32_t ANumero) { NotifierUn(ANumero, 0); }
void THookXiModification::ApresModification(std::uint32_t ANumero) { NotifierUn(ANumero, 1); }
void THookXiModification::ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  // AHigh is the last index, not a count: 2 copies three numbers, and -1 gives an empty list.
  Notifier(std::vector<std::uint32_t>(ANumeros, ANumeros + AHigh + 1), 2);
}
void THookXiModification::SurVidage() { Notifier({}, 3); }

// ---------------------------------------------------------------------------

TXiTableAffListe_::TXiTableAffListe_(const TDescriptionArticle& ADescription) : TCustomXi(ADescription)
{
  // The adapter has two holders in the table: FAdaptateur keeps it alive, while FInterfaceur is a
  // plain pointer giving access to the concrete class. FInterfaceur must therefore not be used
  // once the reference is dropped.
  TRef<TInterfaceurListe> a = NouveauRef<TInterfaceurListe>(this);
  FInterfaceur = a.get();
  FInterfaceur->SetSurColonnesAffichees([this](const std::vector<std::string>& ANoms) { SurColonnesAffichees(ANoms); });
  FAdaptateur = a;
  FHook = new THookXiModification(*this, *FInterfaceur);
  AjouterHook(FHook);
}

// The order matters. The release handler runs first, while the index and adapter still answer,
// though virtual calls now stop at this class since the derived part is already destroyed. The
// hook goes next, then the updaters, whose callbacks capture this table. Detaching comes before
// the reference is dropped, because the grid may keep the adapter alive.
TXiTableAffListe_::~TXiTableAffListe_()
{
  if (const TypeSurLiberationListe e = FInterfaceur->GetSurLiberation()) e(this);
  RetirerHook(FHook);  // the returned owner frees it
  FHook = nullptr;
  FMajVisibilite = nullptr;
  FMajTri = nullptr;
  FMajTriArbre = nullptr;
  FInterfaceur->Detacher();
  FInterfaceur = nullptr;
  FAdaptateur = nullptr;
}

void TXiTableAffListe_::SurColonnesAffichees(const std::vector<std::string>&) {}

// A row is visible when its own test passes and, in tree mode, its parent is both deployed and
// visible. Only the parent's stored flags are read, so parents must be computed before children.
// With 1 folded, its child 2 is hidden, and 3 under 2 is hidden too even if 2 is deployed, because
// 2 is not visible.
bool TXiTableAffListe_::CalculerVisibiliteBase(std::uint32_t ANumero)
{
  if (!FChampVisible) return true;
  const void* c = Contenu(ANumero);
  if (!c) return false;
  if (!CalculerVisibiliteArticle(ANumero, c)) return false;
  const std::uint32_t p = LirePere(c);
  if (p == 0 || !GetModeArbre()) return true;
  // A parent number that matches no article hides the row.
  const void* cp = Contenu(p);
  if (!cp) return false;
  return LireDeploye(cp) && LireVisible(cp);
}

bool TXiTableAffListe_::CalculerVisibilite(std::uint32_t ANumero) { return CalculerVisibiliteBase(ANumero); }

// The bound field decides when there is one. Otherwise the grouping level does: level 1 of 2 can
// be deployed, level 2 of 2 cannot. FSansRepliCumul cuts this second way, which would recurse
// without end in a table whose GetInfoCumul itself asks for deployability.
bool TXiTableAffListe_::EstDeployableBase(std::uint32_t ANumero, const void* AContenu)
{
  if (FChampDeployable) return FChampDeployable->GetBoolean(AContenu);
  if (FSansRepliCumul) return false;
  TypeInfoCumul info;
  if (GetInfoCumul(ANumero, info)) return info.FLevel != info.FLevelMax;
  return false;
}

bool TXiTableAffListe_::EstDeployable(std::uint32_t ANumero, const void* AContenu)
{
  return EstDeployableBase(ANumero, AContenu);
}

void TXiTableAffListe_::SurDeploiementArticle(std::uint32_t, const void*, bool) {}

bool TXiTableAffListe_::GetInfoCumul(std::uint32_t, TypeInfoCumul&) { return false; }

// Loads the whole article into the buffer, so the write changes the deployed field and carries the
// others over. False means absent, not deployable, already in that state, or refused by Modifier.
bool TXiTableAffListe_::ChangerDeploiement(std::uint32_t ANumero, bool ADeployer, void* ABuffer)
{
  if (!LireArticle(ANumero, ABuffer)) return false;
  if (!EstDeployable(ANumero, ABuffer) || LireDeploye(ABuffer) == ADeployer) return false;
  EcrireDeploye(ABuffer, ADeployer);
  return Modifier(ANumero, ABuffer);
}

void TXiTableAffListe_::RecalculerVisibilite()
{
  if (IMajChampBool* m = GetMajVisibilite()) m->MettreAJour();
}

namespace
{
// A temporary content of the table, given back whatever happens.
class TTamponTemporaire
{
public:
  explicit TTamponTemporaire(TCustomXi& ATable) : FTable(ATable), FTampon(ATable.AllouerBufferTemporaire(true)) {}
  ~TTamponTemporaire() { FTable.LibererBufferTemporaire(FTampon, true); }
  TTamponTemporaire(const TTamponTemporaire&) = delete;
  TTamponTemporaire& operator=(const TTamponTemporaire&) = delete;
  void* Get() const { return FTampon; }

private:
  TCustomXi& FTable;
  void* FTampon;
};
}  // namespace

bool TXiTableAffListe_::Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                                 std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  if (!ArticleExiste(ANumero) || !FChampDeploye) return false;
  TTamponTemporaire tampon(*this);
  const bool change = ChangerDeploiement(ANumero, ADeployer, tampon.Get());
  if (change)
  {
    // The narrow recompute is valid only in a tree where visibility depends on ancestors alone. In
    // other cases the change may reach any row, so the whole table is recomputed.
    if (FChampPere && GetModeArbre() && VisibiliteSelonAncetres())
      RecalculerVisibiliteDescendants(ANumero);
    else
      RecalculerVisibilite();
    ALignesSelection.clear();
    GetSelectionApresDeploiement(ASelectionFournie, ALignesSelection);
  }
  // Called even when nothing changed, and after visibility has been recomputed.
  SurDeploiementArticle(ANumero, tampon.Get(), ADeployer);
  return change;
}

// Visibility is recomputed once after the loop, not per row, so SurDeploiementArticle runs here
// before the recompute, unlike in Deployer. Absent numbers are skipped, and a number listed twice
// counts once, since the second pass finds the state already set.
bool TXiTableAffListe_::DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                                      std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  if (!FChampDeploye) return false;
  TTamponTemporaire tampon(*this);
  bool change = false;
  for (std::uint32_t n : ANumeros)
    if (ChangerDeploiement(n, ADeployer, tampon.Get()))
    {
      change = true;
      SurDeploiementArticle(n, tampon.Get(), ADeployer);
    }
  if (change)
  {
    RecalculerVisibilite();
    GetSelectionApresDeploiement(ASelectionFournie, ALignesSelection);
  }
  return change;
}

bool TXiTableAffListe_::ToutDeployerBase(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  return DeployerListe(ListeNumeros(), ADeployer, ASelectionFournie, ALignesSelection);
}

bool TXiTableAffListe_::ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  return ToutDeployerBase(ADeployer, ASelectionFournie, ALignesSelection);
}

// Rows that cannot be deployed do not count, so a table holding only such rows answers true. An
// empty table answers false.
bool TXiTableAffListe_::EstToutDeployeBase()
{
  if (!FChampDeploye) return false;
  for (std::uint32_t n : ListeNumeros())
  {
    const void* c = Contenu(n);
    if (c && EstDeployable(n, c) && !LireDeploye(c)) return false;
  }
  return NombreArticles() > 0;
}

bool TXiTableAffListe_::EstToutDeploye() { return EstToutDeployeBase(); }

// With 2 and 3 under 1, and 4 under 2, the direct children of 1 are {2, 3} and all its descendants
// {2, 3, 4}. The set removes duplicates and gives ascending numbers. The starting row is never
// part of the result, even in a loop.
std::vector<std::uint32_t> TXiTableAffListe_::GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie)
{
  if (!FChampPere) return {};
  TIndexComparaison_& indexPere = IndexPere();
  std::set<std::uint32_t> fils;
  TTamponTemporaire cle(*this);
  // A walk that keeps the rows met: a parent loop ends it instead of going round.
  std::vector<std::uint32_t> aVoir{ANumeroPere};
  while (!aVoir.empty())
  {
    const std::uint32_t p = aVoir.back();
    aVoir.pop_back();
    // Only the parent field of the key buffer needs a value, as the index compares nothing else.
    FChampPere->SetCardinal(cle.Get(), p);
    for (std::uint32_t n : indexPere.NumerosPourCle(cle.Get(), 0))
      if (n != ANumeroPere && fils.insert(n).second && !AFilsDirects) aVoir.push_back(n);
  }
  std::vector<std::uint32_t> r(fils.begin(), fils.end());
  // Without a display index the numbers stay in ascending order.
  if (ATrie)
    if (TIndexComparaison_* index = GetIndexAffichage()) r = NumerosTriesSelonIndex(*index, r, false);
  return r;
}

// Built on first use and kept. The parent field must be bound, since its offset is read here
// without a test; both callers make sure of it or are reached only when it is.
TIndexComparaison_& TXiTableAffListe_::IndexPere()
{
  if (!FIndexPere)
    // The parent is a Cardinal: compared in place, without a call through the comparer.
    FIndexPere = &TIndexComparaison_::Create(
        *this, TComparateurContenu_(TComparaisonCardinal{static_cast<std::size_t>(FChampPere->Offset())}),
        TAuxDeclIndex::ModeIndexation(false));
  return *FIndexPere;
}

// Parents before children (a walk by generations); a parent loop ends the walk once it
// went round. Visibility flows down from the deployed article: a row whose value stays,
// or a folded row, leaves its descendants as they are. Only the articles whose value changes are written.
void TXiTableAffListe_::RecalculerVisibiliteDescendants(std::uint32_t ANumero)
{
  // No updater means no visible field, so this test also protects the SetBoolean below.
  if (!GetMajVisibilite()) return;
  TIndexComparaison_& indexPere = IndexPere();
  TTamponTemporaire cle(*this);
  TTamponTemporaire tampon(*this);
  std::vector<std::uint32_t> file{ANumero};
  // A tree never lists more articles than the table holds: past that, a loop.
  const auto limite = static_cast<std::size_t>(NombreArticles());
  // Walked by position because the list grows during the loop, which would invalidate iterators.
  // With 3 articles a tree fills at most 3 entries; a fourth shows a loop and stops the walk.
  for (std::size_t i = 0; i < file.size() && file.size() <= limite; ++i)
  {
    FChampPere->SetCardinal(cle.Get(), file[i]);
    for (std::uint32_t n : indexPere.NumerosPourCle(cle.Get(), 0))
    {
      const void* c = Contenu(n);
      if (!c) continue;
      // Reads the parent's stored flags, which are already up to date: the starting article was
      // written by the caller, and other parents enter the list only after their own write.
      const bool visible = CalculerVisibilite(n);
      if (LireVisible(c) == visible) continue;  // its descendants keep theirs
      CopierContenu(c, tampon.Get());
      FChampVisible->SetBoolean(tampon.Get(), visible);
      Modifier(n, tampon.Get());
      // Below a folded article every row stays hidden, before and after.
      if (const void* apres = Contenu(n); apres && LireDeploye(apres)) file.push_back(n);
    }
  }
}

std::uint32_t TXiTableAffListe_::GetPere(std::uint32_t ANumero)
{
  const void* c = Contenu(ANumero);
  return c ? LirePere(c) : 0;
}

bool TXiTableAffListe_::GetModeArbre() { return FInterfaceur->GetModeArbre(); }

// The mode is set first because both the visibility rule and the choice of sort updater read it.
void TXiTableAffListe_::SetModeArbre(bool AValeur)
{
  FInterfaceur->SetModeArbre(AValeur);
  RecalculerVisibilite();
  if (IChampTri* t = GetMajValeurTri()) t->Actualiser();
}

// Leaves the flag untouched, so a grid that set it to false is given no selection. A derived table
// overrides this to supply one.
void TXiTableAffListe_::GetSelectionApresDeploiement(bool&, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
}

namespace
{
// The type must match exactly, because the fields are later read through typed accessors with no
// conversion.
TInfoChamp* ChampDeType(TInfosChamps* AInfos, const std::string& ANom, PTypeInfo AType)
{
  if (ANom.empty()) return nullptr;
  TInfoChamp* c = AInfos->GetInfoChamp(ANom);
  return c && c->TypeInfo() == AType ? c : nullptr;
}
}  // namespace

void TXiTableAffListe_::DefinirChampsArbre(const std::string& APere, const std::string& ADeployable,
                                           const std::string& ADeploye, const std::string& AValeurTri,
                                           const std::string& AVisible)
{
  TInfosChamps* infos = GetInfosChamps();
  FChampPere = ChampDeType(infos, APere, TypeInfo<std::uint32_t>());
  FChampDeployable = ChampDeType(infos, ADeployable, TypeInfo<bool>());
  FChampDeploye = ChampDeType(infos, ADeploye, TypeInfo<bool>());
  FChampVisible = ChampDeType(infos, AVisible, TypeInfo<bool>());
  FInterfaceur->SetModeArbre(!APere.empty());
  TInfoChamp* tri = ChampDeType(infos, AValeurTri, TypeInfo<std::int32_t>());
  if (tri)
  {
    // Filtering on the visible field is what removes folded rows from the lines. Without that
    // field the index is not filtered.
    TProcModeIndex_ mode = ModeIndexSurChampBool(FChampVisible ? AVisible.c_str() : nullptr, false);
    SetIndexAffichage(&TIndexComparaison_::Create(
        *this, TComparateurChamps::CreerDepuisChamps({tri->NomChamp()}, 0, infos), std::move(mode)));
  }
  // The order comes from the virtual ComparerPourTri. The updaters number the rows in the sort
  // field accordingly, and the display index only compares those integers.
  auto comparer = [this](const void* A, const void* B, std::int32_t) { return ComparerPourTri(A, B); };
  FMajTri = tri ? CreerChampTri(tri, comparer) : nullptr;
  FMajTriArbre = tri && FChampPere ? CreerChampTriAvecParente(tri, FChampPere, comparer) : nullptr;
}

TIndexComparaison_* TXiTableAffListe_::GetIndexAffichage() const { return FInterfaceur->GetIndexAffichage(); }
void TXiTableAffListe_::SetIndexAffichage(TIndexComparaison_* AIndex) { FInterfaceur->SetIndexAffichage(AIndex); }

std::int32_t TXiTableAffListe_::GetLigneDuNumero(std::uint32_t ANumero) const
{
  TIndexComparaison_* i = GetIndexAffichage();
  return i ? i->RangDeNumero(ANumero) : 0;
}

std::uint32_t TXiTableAffListe_::GetNumeroDeLigne(std::int32_t ALigne) const
{
  TIndexComparaison_* i = GetIndexAffichage();
  return i ? i->NumeroDeRang(ALigne) : 0;
}

std::int32_t TXiTableAffListe_::GetNombreLignes() const
{
  TIndexComparaison_* i = GetIndexAffichage();
  return i ? i->Nombre() : 0;
}

// Key 2 reads the second direction, and any other value the first: with {1, -1}, key 2 gives -1
// while keys 0 and 1 give 1.
std::int8_t TXiTableAffListe_::GetSensTri(std::int32_t ACle) const
{
  const TypeSensTris s = FInterfaceur->GetSensTris();
  return ACle == 2 ? s[1] : s[0];
}

IMajChampBool* TXiTableAffListe_::GetMajVisibilite()
{
  if (!FMajVisibilite && FChampVisible)
  {
    // Goes through the virtual method, so a derived table's rule applies to full recomputes as
    // well as to the descendant walk.
    auto calcul = [this](std::uint32_t n) { return CalculerVisibilite(n); };
    FMajVisibilite = FChampPere ? CreerMajChampBoolAvecParente(*this, *FChampVisible, *FChampPere, calcul)
                                : CreerMajChampBool(*this, *FChampVisible, calcul);
  }
  return FMajVisibilite.get();
}

IChampTri* TXiTableAffListe_::GetMajValeurTri() const
{
  if (FInterfaceur->GetModeArbre() && FMajTriArbre) return FMajTriArbre.get();
  return FMajTri.get();
}

// An unbound field reads as not deployed; likewise LireVisible gives false and LirePere gives 0,
// the value that marks a top-level row.
bool TXiTableAffListe_::LireDeploye(const void* AContenu) const
{
  return FChampDeploye && FChampDeploye->GetBoolean(AContenu);
}
bool TXiTableAffListe_::LireVisible(const void* AContenu) const
{
  return FChampVisible && FChampVisible->GetBoolean(AContenu);
}
std::uint32_t TXiTableAffListe_::LirePere(const void* AContenu) const
{
  return FChampPere ? FChampPere->GetCardinal(AContenu) : 0;
}
void TXiTableAffListe_::EcrireDeploye(void* AContenu, bool AValeur) const
{
  if (FChampDeploye) FChampDeploye->SetBoolean(AContenu, AValeur);
}

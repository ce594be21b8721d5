/*
 * Keeps a tree in a flat table of TypeTreeNode rows, each holding its parent's number and the
 * ordered numbers of its children. Number 0 stands for the root, which lives in FRacine and is not
 * a row. Structural methods copy a parent record, edit its child list, write it back, then call
 * MettreAJour, which derives order, depth, check states and visibility from the lists and raises
 * FOnTreeChanged. Between BeginUpdate and EndUpdate that step is skipped, so derived fields may
 * lag behind the lists. TInterfaceurTreeList forwards calls to the table and gives neutral answers
 * once it has none.
 */
#include "console/lists/KVTreeTabAffList.h"

#include <algorithm>
#include <set>

#include "console/html/KVDrawHTML.h"

// GroupIndex -1 means no group, since CheckNode applies its group rule from 0 upward.
// CustomSortIndex -1 makes an unset node sort before those numbered from 0.
TypeTreeNode TypeTreeNode::DefaultTreeNode(const std::string& ACaption, TObject* AData)
{
  TypeTreeNode r;
  r.Caption = ACaption;
  r.Data = AData;
  r.Enabled = true;
  r.NombreLignes = 1;
  r.GroupIndex = -1;
  r.CustomSortIndex = -1;
  r.ActionDrop = TypeActionDrop{adMovePos};
  return r;
}

TypeTreeNode TypeTreeNode::DefaultHtmlTreeNode(const std::string& AHTML, TObject* AData)
{
  TypeTreeNode r = DefaultTreeNode("", AData);
  // The document is held by a shared pointer, so copies of the record, which this class makes
  // constantly, all refer to the same document.
  r.HtmlDocument = std::make_shared<THtmlDocument>();
  r.HtmlDocument->SetHTMLString(AHTML);
  return r;
}

TTableAffTreeList::TTableAffTreeList()
{
  // Both indexes sort on ChampTri, the rank MettreAJour assigns. The display uses the one that
  // names Visible, while GetFirstNode and GetLastNode read the other.
  FIndexArbre = &CreerIndex(false, {"ChampTri"}, "");
  FIndexAffichage = &CreerIndex(false, {"ChampTri"}, "Visible");
  // A node shows when its parent is both visible and deployed. Under a collapsed node A, child B
  // is hidden, and B's own child is hidden too even if B is deployed, because B is not visible.
  FMajVisibilite = CreerCalculChampBoolAvecParente("Visible", "NumeroPere", [this](std::uint32_t, const TypeTreeNode& ANode) {
    if (ANode.NumeroPere == 0) return true;
    const TypeTreeNode* p = Ligne(ANode.NumeroPere);
    return p && p->Visible && p->EstDeploye;
  });
  SetIndexAffichage(FIndexAffichage);
  Interfaceur()->SetModeArbre(true);
  FInterfaceArbre = NouveauRef<TInterfaceurTreeList>(this, TRef<IInterfaceurListe>(Interfaceur()));
  FRacine = TypeTreeNode::DefaultTreeNode("", nullptr);
  // The root is no row and has no visibility calculation, so its state is set by hand.
  FRacine.Visible = true;
  FRacine.EstDeploye = true;
}

TTableAffTreeList::~TTableAffTreeList()
{
  // The interface object is reference counted and may outlive the table, so it is detached before
  // anything is torn down.
  FInterfaceArbre->Detacher();
  FRacine.NumerosFils.clear();
  TCustomXi::Vider();
  FMajVisibilite = nullptr;
}

// ---------------------------------------------------------------------------

const std::vector<std::uint32_t>* TTableAffTreeList::Fils(std::uint32_t ANumero) const
{
  // The result points into the stored record. Callers that go on to write rows take a copy first,
  // as CheckNode does with the siblings.
  if (ANumero == 0) return &FRacine.NumerosFils;
  const TypeTreeNode* n = Ligne(ANumero);
  return n ? &n->NumerosFils : nullptr;
}

// Gives a copy to edit; nothing changes in the tree until EcrireParent writes it back. Both accept
// 0 for the root, which spares callers a special case for top nodes.
bool TTableAffTreeList::LireParent(std::uint32_t ANumero, TypeTreeNode& ANode) const
{
  if (ANumero == 0)
  {
    ANode = FRacine;
    return true;
  }
  return GetElement(ANumero, ANode);
}

// Replaces the whole record, so a copy read before another write to the same row would undo that
// write.
void TTableAffTreeList::EcrireParent(std::uint32_t ANumero, const TypeTreeNode& ANode)
{
  if (ANumero == 0)
    FRacine = ANode;
  else
    Modifier(ANumero, ANode);
}

// Lists parents before their children with an explicit stack. Children are pushed in reverse so
// that the first one is popped first: with root children 1 and 2, and 3 under 1, the stack goes
// from 2,1 to 2,3 and the result is 1, 3, 2.
std::vector<std::uint32_t> TTableAffTreeList::PreOrdre() const
{
  std::vector<std::uint32_t> r;
  r.reserve(static_cast<std::size_t>(NombreArticles()));
  std::vector<std::uint32_t> pile(FRacine.NumerosFils.rbegin(), FRacine.NumerosFils.rend());
  // The lists never loop (moves into a descendant are refused); the bound is a guard.
  const std::size_t limite = static_cast<std::size_t>(NombreArticles());
  while (!pile.empty() && r.size() < limite)
  {
    const std::uint32_t n = pile.back();
    pile.pop_back();
    const TypeTreeNode* l = Ligne(n);
    if (!l) continue;
    r.push_back(n);
    pile.insert(pile.end(), l->NumerosFils.rbegin(), l->NumerosFils.rend());
  }
  return r;
}

// Brings the derived fields up to date in a fixed sequence: order and depth, then checks, then
// visibility, then the event, so that a handler sees the finished state. Under the lock the call
// is dropped and its flags are not remembered; EndUpdate makes up for it by asking for everything.
void TTableAffTreeList::MettreAJour(std::uint8_t AFlags)
{
  if (FVerrou) return;
  if (AFlags & cMajOrdre)
  {
    FMaxImages = 0;
    FMaxProfondeur = 1;
    // Depth by a walk that carries it along.
    std::vector<std::pair<std::uint32_t, std::int32_t>> pile;
    // Top nodes start at depth 1. With root children 5 and 8, and 6 under 5, the walk gives 5 rank
    // 1 depth 1, 6 rank 2 depth 2, and 8 rank 3 depth 1.
    for (auto i = FRacine.NumerosFils.rbegin(); i != FRacine.NumerosFils.rend(); ++i) pile.emplace_back(*i, 1);
    std::int32_t compteur = 1;
    const std::int32_t limite = NombreArticles();
    TypeTreeNode n;
    while (!pile.empty() && compteur <= limite)
    {
      const auto [numero, profondeur] = pile.back();
      pile.pop_back();
      const TypeTreeNode* l = Ligne(numero);
      if (!l) continue;
      FMaxImages = std::max(FMaxImages, static_cast<std::int32_t>(l->LeftImageIndex.size()));
      FMaxProfondeur = std::max(FMaxProfondeur, profondeur);
      // Rows that already hold the right rank and depth are not rewritten, so a small change in a
      // large tree costs few writes.
      if (l->ChampTri != compteur || l->Level != profondeur)
      {
        n = *l;
        n.ChampTri = compteur;
        n.Level = profondeur;
        Modifier(numero, n);
        // Read again after the write, since the loop still needs this row's children.
        l = Ligne(numero);
      }
      ++compteur;
      for (auto i = l->NumerosFils.rbegin(); i != l->NumerosFils.rend(); ++i) pile.emplace_back(*i, profondeur + 1);
    }
  }
  // Each node is checked again with the state it already has, which makes CheckNode enforce the
  // radio, group and linked parent rules. The ccConstraints context keeps a parent from pushing
  // its state down to its children, as a user action would. The state is read at each node's turn
  // because earlier turns may have changed it.
  if (AFlags & cMajCoches)
    for (std::uint32_t n : PreOrdre())
      if (const TypeTreeNode* l = Ligne(n)) CheckNode(n, l->Checked, ccConstraints);
  if (AFlags & cMajVisibilite) FMajVisibilite->MettreAJour();
  if (FOnTreeChanged) FOnTreeChanged();
}

// Adds a node as first (2) or last (3) child of AParent and returns its number, or 0 on failure.
// The row is created before the parent's list is written, because the list needs the new number.
std::uint32_t TTableAffTreeList::AddNode(std::uint32_t AParent, TypePositionNoeud APosition, const TypeTreeNode& ANode)
{
  TypeTreeNode copie = ANode;
  // A new node has no children yet: a record copied from another node would otherwise
  // claim that node's children, which would then have two parents.
  copie.NumerosFils.clear();
  TypeTreeNode parent;
  // Makes a top node visible at once, even when the lock postpones the visibility calculation.
  if (AParent == 0)
    copie.Visible = true;
  // Leaves before any row is created, so an unknown parent gives no orphan.
  if (!LireParent(AParent, parent)) return 0;
  copie.Level = parent.Level + 1;
  copie.NumeroPere = AParent;
  // Under a cascading parent the caller's Enabled is ignored: an unchecked check box yields a
  // disabled child, while a checked one, or a parent without check control, passes on its own
  // Enabled. Without the flag the caller's value stands.
  if (parent.CheckCtrls.Contient(ccDisableCascade))
    copie.Enabled = parent.CheckType != ncNone && !parent.Checked ? false : parent.Enabled;
  const std::uint32_t numero = Ajouter(copie);
  if (numero != 0)
  {
    if (APosition == 2)
      parent.NumerosFils.insert(parent.NumerosFils.begin(), numero);
    else if (APosition == 3)
      parent.NumerosFils.push_back(numero);
  }
  EcrireParent(AParent, parent);
  MettreAJour(cMajOrdre | cMajVisibilite | cMajCoches);
  return numero;
}

// Places a new sibling relative to AReference: 0 just before it, 1 just after, 2 first among the
// siblings, another value last. The reference must be an existing row, so the root's first child
// has to come from AddNode.
std::uint32_t TTableAffTreeList::InsertNode(std::uint32_t AReference, TypePositionNoeud APosition, const TypeTreeNode& ANode)
{
  const TypeTreeNode* ref = Ligne(AReference);
  if (!ref) return 0;
  TypeTreeNode copie = ANode;
  copie.NumerosFils.clear();  // as in AddNode
  copie.Level = ref->Level;
  copie.NumeroPere = ref->NumeroPere;
  // Copied out so that ref is not needed once Ajouter has changed the table.
  const std::uint32_t p = ref->NumeroPere;
  TypeTreeNode parent;
  if (!LireParent(p, parent)) return 0;
  // ccDisableCascade is not consulted here: an unchecked parent with a check control is enough to
  // disable the new node.
  if (parent.CheckType != ncNone && !parent.Checked) copie.Enabled = false;
  const std::uint32_t numero = Ajouter(copie);
  if (numero != 0)
  {
    auto& fils = parent.NumerosFils;
    auto pos = std::find(fils.begin(), fils.end(), AReference);
    switch (APosition)
    {
    case 0:
      fils.insert(pos, numero);
      break;
    case 1:
      // Stepping past end() would be undefined, so a reference absent from the list means
      // appending.
      fils.insert(pos == fils.end() ? pos : pos + 1, numero);
      break;
    case 2:
      fils.insert(fils.begin(), numero);
      break;
    default:
      fils.push_back(numero);
      break;
    }
  }
  EcrireParent(p, parent);
  MettreAJour(cMajOrdre | cMajVisibilite | cMajCoches);
  return numero;
}

// Sorts the direct children only. With ARafraichir false the lists change but ranks stay as they
// were, which lets a caller sort several parents and refresh once at the end.
void TTableAffTreeList::CustomSortNode(std::uint32_t ANumero, bool ARafraichir)
{
  TypeTreeNode n;
  if (!LireParent(ANumero, n)) return;
  if (ANumero != 0 && n.NumerosFils.empty()) return;
  // The stable sort keeps the present order among equal indexes, such as nodes left at -1. Indexes
  // 2, -1, 0 end up as -1, 0, 2.
  std::stable_sort(n.NumerosFils.begin(), n.NumerosFils.end(), [this](std::uint32_t A, std::uint32_t B) {
    const TypeTreeNode* a = Ligne(A);
    const TypeTreeNode* b = Ligne(B);
    return (a ? a->CustomSortIndex : 0) < (b ? b->CustomSortIndex : 0);
  });
  EcrireParent(ANumero, n);
  if (ARafraichir) MettreAJour(cMajOrdre);
}

// Zero-based position, or -1 when the node, its parent's row or the link between them is not
// found.
std::int32_t TTableAffTreeList::GetChildIndex(std::uint32_t ANumero) const
{
  const TypeTreeNode* n = Ligne(ANumero);
  if (!n) return -1;
  const TypeTreeNode* p = Ligne(n->NumeroPere);
  if (!p) return -1;
  auto i = std::find(p->NumerosFils.begin(), p->NumerosFils.end(), ANumero);
  return i == p->NumerosFils.end() ? -1 : static_cast<std::int32_t>(i - p->NumerosFils.begin());
}

std::int32_t TTableAffTreeList::GetChildCount(std::uint32_t ANumero) const
{
  const TypeTreeNode* n = Ligne(ANumero);
  return n ? static_cast<std::int32_t>(n->NumerosFils.size()) : 0;
}

// Counts one more than the rows on the path up, so a top node gives 2 where its Level is 1, and an
// unknown number gives 1. The comparison with NombreArticles stops the climb if parents ever
// formed a loop.
std::int32_t TTableAffTreeList::GetNodeDepth(std::uint32_t ANumero) const
{
  std::int32_t r = 1;
  for (const TypeTreeNode* n = Ligne(ANumero); n && r <= NombreArticles(); n = Ligne(n->NumeroPere)) ++r;
  return r;
}

std::uint32_t TTableAffTreeList::GetFirstChild(std::uint32_t ANumero) const
{
  const auto* f = Fils(ANumero);
  return f && !f->empty() ? f->front() : 0;
}

std::uint32_t TTableAffTreeList::GetLastChild(std::uint32_t ANumero) const
{
  const auto* f = Fils(ANumero);
  return f && !f->empty() ? f->back() : 0;
}

// Ranks start at 1 and follow the whole tree, hidden nodes included, as of the last order update.
std::uint32_t TTableAffTreeList::GetFirstNode() const { return FIndexArbre->NumeroDeRang(1); }
std::uint32_t TTableAffTreeList::GetLastNode() const { return FIndexArbre->NumeroDeRang(FIndexArbre->Nombre()); }

std::uint32_t TTableAffTreeList::GetNextSibling(std::uint32_t ANumero) const
{
  const TypeTreeNode* n = Ligne(ANumero);
  const auto* f = n ? Fils(n->NumeroPere) : nullptr;
  if (!f) return 0;
  auto i = std::find(f->begin(), f->end(), ANumero);
  // The end test must come first, since i + 1 is invalid on end(). 0 means no next sibling.
  return i == f->end() || i + 1 == f->end() ? 0 : *(i + 1);
}

std::uint32_t TTableAffTreeList::GetPrevSibling(std::uint32_t ANumero) const
{
  const TypeTreeNode* n = Ligne(ANumero);
  const auto* f = n ? Fils(n->NumeroPere) : nullptr;
  if (!f) return 0;
  auto i = std::find(f->begin(), f->end(), ANumero);
  return i == f->end() || i == f->begin() ? 0 : *(i - 1);
}

std::uint32_t TTableAffTreeList::GetParentNode(std::uint32_t ANumero) const
{
  const TypeTreeNode* n = Ligne(ANumero);
  return n ? n->NumeroPere : 0;
}

std::uint32_t TTableAffTreeList::GetPere(std::uint32_t ANumero) { return GetParentNode(ANumero); }

// Returns direct children in tree order, whatever the two flags say.
std::vector<std::uint32_t> TTableAffTreeList::GetListeFils(std::uint32_t ANumeroPere, bool, bool)
{
  const TypeTreeNode* n = ANumeroPere == 0 ? &FRacine : Ligne(ANumeroPere);
  if (!n) return {};
  // A node that announces children not yet loaded answers with the single number 0, which makes
  // the list non-empty without naming a row. Callers must not look that 0 up as a node.
  if (n->NumerosFils.empty() && n->HasChildren) return {0};
  return n->NumerosFils;
}

bool TTableAffTreeList::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  const TypeTreeNode* n = Ligne(ANumero);
  if (!n) return false;
  AInfo.CreateLevel(n->EstDeploye, n->Level, GetNodeDepth(ANumero), dcLigneCustom);
  AInfo.AvecCouleurs = false;
  // Called last, so the handler can override the values set above.
  if (FOnCompleterInfoCumul) FOnCompleterInfoCumul(ANumero, AInfo);
  return true;
}

// Refuses nodes with neither loaded nor announced children. The event is picked from the node's
// present state, not from the state requested, and without a handler the change is accepted.
bool TTableAffTreeList::CanChangeExpansion(std::uint32_t ANumero, const TypeTreeNode& ANode)
{
  if (ANode.NumerosFils.empty() && !ANode.HasChildren) return false;
  bool accepte = true;
  const TProcAcceptNodeEvent& e = ANode.EstDeploye ? FOnCollapsing : FOnExpanding;
  if (e) e(nullptr, ANumero, ANode, accepte);
  return accepte;
}

// Changes one node's state and returns false if it is unknown, has no children or is vetoed by the
// event. Ranks do not depend on deployment, so only visibility is refreshed.
bool TTableAffTreeList::Deployer(std::uint32_t ANumero, bool ADeployer)
{
  TypeTreeNode n;
  if (!GetElement(ANumero, n)) return false;
  if (!CanChangeExpansion(ANumero, n)) return false;
  // A handler that loads children on demand writes them into the row while n still has an empty
  // list. Saving that old copy would wipe them out, hence the second read. If nothing was loaded
  // the node stays as it was.
  if (n.HasChildren && n.NumerosFils.empty() && FOnExpanding)
    // The event may have loaded the children.
    if (!GetElement(ANumero, n) || n.NumerosFils.empty()) return false;
  n.EstDeploye = ADeployer;
  Modifier(ANumero, n);
  MettreAJour(cMajVisibilite);
  return true;
}

bool TTableAffTreeList::Deployer(std::uint32_t ANumero, bool ADeployer, bool&, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  return Deployer(ANumero, ADeployer);
}

bool TTableAffTreeList::ToutDeployer(bool ADeployer, bool&, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  // Refusals are skipped and do not affect the result. Each accepted node triggers its own refresh
  // and event, unless the caller holds the update lock.
  for (std::uint32_t n : ListeNumeros()) Deployer(n, ADeployer);
  return true;
}

// Looks only at nodes with loaded children. One collapsed node gives false, and so does a tree
// where no node has children.
bool TTableAffTreeList::EstToutDeploye()
{
  bool avecFils = false;
  for (std::uint32_t n : ListeNumeros())
  {
    const TypeTreeNode* l = Ligne(n);
    if (!l || l->NumerosFils.empty()) continue;
    avecFils = true;
    if (!l->EstDeploye) return false;
  }
  return avecFils;
}

// Expands a node and, if asked, its whole subtree. A refusal stops the descent on that branch
// only; the others continue.
void TTableAffTreeList::ExpandNode(std::uint32_t ANumero, bool ARecursif)
{
  if (!Deployer(ANumero, true) || !ARecursif) return;
  // Depth first along the deployed children; each list read after its parent's deploy.
  std::vector<std::uint32_t> pile;
  // The list is taken after Deployer, because the expanding event may just have filled it.
  if (const auto* f = Fils(ANumero)) pile.assign(f->rbegin(), f->rend());
  std::set<std::uint32_t> vus{ANumero};
  while (!pile.empty())
  {
    const std::uint32_t n = pile.back();
    pile.pop_back();
    // The set keeps a number from being handled twice, so the walk ends even if a node turned up
    // in two lists.
    if (!vus.insert(n).second || !Deployer(n, true)) continue;
    if (const auto* f = Fils(n)) pile.insert(pile.end(), f->rbegin(), f->rend());
  }
}

// Deploys the ancestors from the nearest upward: for 9 under 4 under 2, node 4 then node 2. If one
// refuses, those above it are left alone, as the node would stay hidden anyway.
void TTableAffTreeList::MakeVisible(std::uint32_t ANumero)
{
  const TypeTreeNode* n = Ligne(ANumero);
  if (!n || n->Visible) return;
  std::int32_t garde = NombreArticles();
  for (std::uint32_t p = n->NumeroPere; garde-- > 0;)
  {
    const TypeTreeNode* l = Ligne(p);
    if (!l) break;
    // Read before Deployer rewrites the row that l points to.
    const std::uint32_t suivant = l->NumeroPere;
    if (!Deployer(p, true)) break;
    p = suivant;
  }
}

void TTableAffTreeList::SetNodeEnabled(std::uint32_t ANumero, bool AEnabled)
{
  TypeTreeNode n;
  if (!GetElement(ANumero, n)) return;
  n.Enabled = AEnabled;
  // Enabling must also lift the lock, otherwise CheckNode would ignore the node and the next
  // CascadeActivation would disable it again.
  if (AEnabled) n.LockEnableCheck = false;
  Modifier(ANumero, n);
}

// Collapses a parent that has lost its last child, unless the handler refuses. It edits the
// caller's copy only; the caller has to write it back.
void TTableAffTreeList::ReplierSiVide(std::uint32_t ANumero, TypeTreeNode& ANode)
{
  if (!ANode.NumerosFils.empty() || !ANode.EstDeploye) return;
  bool accepte = true;
  if (FOnCollapsingEmpty) FOnCollapsingEmpty(nullptr, ANumero, ANode, accepte);
  if (accepte) ANode.EstDeploye = false;
}

void TTableAffTreeList::DeleteNodes(const std::vector<std::uint32_t>& ANumeros)
{
  // Gathers the requested nodes with all their descendants. The set removes duplicates, so asking
  // for a parent and its own child counts the child once.
  std::set<std::uint32_t> tous;
  std::vector<std::uint32_t> pile(ANumeros.begin(), ANumeros.end());
  while (!pile.empty())
  {
    const std::uint32_t n = pile.back();
    pile.pop_back();
    const TypeTreeNode* l = Ligne(n);
    if (!l || !tous.insert(n).second) continue;
    pile.insert(pile.end(), l->NumerosFils.begin(), l->NumerosFils.end());
  }
  const std::vector<std::uint32_t> numeros(tous.begin(), tous.end());
  bool accepte = true;
  // Asked once for the complete set and before any change, so a refusal leaves the tree untouched.
  if (FOnDeleting) FOnDeleting(nullptr, numeros, accepte);
  if (!accepte) return;
  // Only the requested nodes need unhooking from a parent's list; their descendants disappear
  // along with the lists that hold them.
  for (std::uint32_t n : ANumeros)
  {
    const TypeTreeNode* l = Ligne(n);
    if (!l) continue;
    const std::uint32_t p = l->NumeroPere;
    TypeTreeNode parent;
    if (!LireParent(p, parent)) continue;
    auto i = std::find(parent.NumerosFils.begin(), parent.NumerosFils.end(), n);
    if (i != parent.NumerosFils.end()) parent.NumerosFils.erase(i);
    if (p != 0) ReplierSiVide(p, parent);
    EcrireParent(p, parent);
  }
  // The second argument is the last index and not the count: three numbers give 2.
  if (!numeros.empty()) Supprimer(numeros.data(), static_cast<std::int32_t>(numeros.size()) - 1);
  // No renumbering is needed, because removal leaves gaps but keeps the order: ranks 1, 2, 3, 4
  // without 2 still sort as 1, 3, 4.
  MettreAJour(cMajVisibilite);
}

// True only for the caller that took the lock. The lock is a flag and not a counter, so a nested
// caller that gets false must leave EndUpdate to the first one; calling it would release the lock
// early.
bool TTableAffTreeList::BeginUpdate()
{
  const bool r = !FVerrou;
  FVerrou = true;
  return r;
}

bool TTableAffTreeList::EndUpdate()
{
  if (!FVerrou) return false;
  FVerrou = false;
  // Asks for everything, since the updates skipped under the lock left no record of what they
  // concerned.
  MettreAJour(cMajOrdre | cMajVisibilite | cMajCoches);
  return true;
}

void TTableAffTreeList::Vider()
{
  // The root is not a row, so emptying the table would leave its list full of numbers that no
  // longer exist.
  FRacine.NumerosFils.clear();
  TXiTableAffListe<TypeTreeNode>::Vider();
}

// Climbs from ANumero and compares each parent number, so a direct child counts but a node is not
// its own descendant. With AAncetre 0 a top node answers true.
bool TTableAffTreeList::EstDescendant(std::uint32_t ANumero, std::uint32_t AAncetre) const
{
  std::int32_t garde = NombreArticles();
  for (const TypeTreeNode* n = Ligne(ANumero); n && garde-- > 0; n = Ligne(n->NumeroPere))
    if (n->NumeroPere == AAncetre) return true;
  return false;
}

// Moves a node with its subtree: dkInside makes it a child of the target, the other kinds make it
// a sibling. The target must be a row, not the root. The children keep pointing at the moved node,
// so just its own record and the parent lists change; MettreAJour then corrects the depths below.
bool TTableAffTreeList::MoveNode(std::uint32_t ANumero, std::uint32_t ACible, TypeDropKind AGenre)
{
  TypeTreeNode noeud, cible;
  if (!GetElement(ACible, cible) || !GetElement(ANumero, noeud)) return false;
  // Dropping a node on itself or inside its own subtree would cut that branch off from the root
  // and close a loop.
  if (ACible == ANumero || EstDescendant(ACible, ANumero)) return false;
  const std::uint32_t op = noeud.NumeroPere;
  if (AGenre == dkInside)
  {
    TypeTreeNode ancien;
    if (!LireParent(op, ancien)) return false;
    auto i = std::find(ancien.NumerosFils.begin(), ancien.NumerosFils.end(), ANumero);
    if (i != ancien.NumerosFils.end()) ancien.NumerosFils.erase(i);
    if (op != 0) ReplierSiVide(op, ancien);
    // Written before the target is read again, so that a drop onto the current parent finds the
    // number already removed and does not list it twice.
    EcrireParent(op, ancien);
    GetElement(ACible, cible);  // the old parent may be the target
    if (cible.IndexDropIn == idiInsertFirst)
      cible.NumerosFils.insert(cible.NumerosFils.begin(), ANumero);
    else
      cible.NumerosFils.push_back(ANumero);
    Modifier(ACible, cible);
    noeud.NumeroPere = ACible;
    noeud.Level = cible.Level + 1;
    Modifier(ANumero, noeud);
    // Opens the target once it holds the node, so that the dropped node can be seen.
    ExpandNode(ACible, false);
  }
  else
  {
    const std::uint32_t np = cible.NumeroPere;
    TypeTreeNode nouveau;
    if (!LireParent(np, nouveau)) return false;
    // Same parent: a single list is edited, and AGenre plays no part.
    if (op == np)
    {
      auto& f = nouveau.NumerosFils;
      const auto de = std::find(f.begin(), f.end(), ANumero);
      const auto vers = std::find(f.begin(), f.end(), ACible);
      if (de == f.end() || vers == f.end()) return false;
      // The node takes the target's place; those between shift by one.
      const auto j = vers - f.begin();
      // j is an index because erase invalidates the iterators. In A, B, C, D, moving A onto C has
      // j = 2: erasing gives B, C, D and inserting gives B, C, A, D. Moving D onto B has j = 1 and
      // gives A, D, B, C.
      f.erase(de);
      f.insert(f.begin() + j, ANumero);
      EcrireParent(np, nouveau);
    }
    else
    {
      TypeTreeNode ancien;
      if (!LireParent(op, ancien)) return false;
      auto& f = nouveau.NumerosFils;
      auto vers = std::find(f.begin(), f.end(), ACible);
      // dkBottom goes after the target, another kind before it. A target missing from the list
      // leaves vers at the end, which appends.
      if (AGenre == dkBottom && vers != f.end()) ++vers;
      f.insert(vers, ANumero);
      auto i = std::find(ancien.NumerosFils.begin(), ancien.NumerosFils.end(), ANumero);
      if (i != ancien.NumerosFils.end()) ancien.NumerosFils.erase(i);
      if (op != 0) ReplierSiVide(op, ancien);
      // Two separate copies are safe to write in turn here because op and np differ; with one
      // shared parent the second write would undo the first.
      EcrireParent(np, nouveau);
      EcrireParent(op, ancien);
      noeud.NumeroPere = np;
      noeud.Level = cible.Level;
      Modifier(ANumero, noeud);
    }
  }
  MettreAJour(cMajOrdre | cMajVisibilite);
  return true;
}

// Swaps the node with its next sibling for 1 or its previous one for -1, never leaving the parent.
// At the edge of the list, or for another direction, nothing moves and the result is false, though
// the refresh and its event still run.
bool TTableAffTreeList::MoveUpDown(std::uint32_t ANumero, std::int32_t ADirection)
{
  const TypeTreeNode* n = Ligne(ANumero);
  TypeTreeNode parent;
  if (!n) return false;
  const std::uint32_t p = n->NumeroPere;
  if (!LireParent(p, parent)) return false;
  auto& f = parent.NumerosFils;
  auto i = std::find(f.begin(), f.end(), ANumero);
  bool bouge = false;
  if (i != f.end())
  {
    if (ADirection == 1 && i + 1 != f.end())
    {
      std::iter_swap(i, i + 1);
      bouge = true;
    }
    else if (ADirection == -1 && i != f.begin())
    {
      std::iter_swap(i, i - 1);
      bouge = true;
    }
  }
  EcrireParent(p, parent);
  MettreAJour(cMajOrdre);
  return bouge;
}

// Uses the same limits as MoveUpDown: up is possible unless the node is first, down unless it is
// last. An only child gets false for both.
void TTableAffTreeList::GetMoveUpDownStates(std::uint32_t ANumero, bool& EtatFlecheBas, bool& EtatFlecheHaut) const
{
  EtatFlecheBas = EtatFlecheHaut = false;
  const TypeTreeNode* n = Ligne(ANumero);
  const auto* f = n ? Fils(n->NumeroPere) : nullptr;
  if (!f) return;
  auto i = std::find(f->begin(), f->end(), ANumero);
  if (i == f->end()) return;
  EtatFlecheHaut = i != f->begin();
  EtatFlecheBas = i + 1 != f->end();
}

// ---------------------------------------------------------------------------
// Check rules.

void TTableAffTreeList::EcrireAvecEvenement(std::uint32_t ANumero, const TypeTreeNode& ANode, TypeCheckContext AContext)
{
  // Stored before the event, so the handler reads the new state from the table and may change it
  // again. CheckNode reads the row back where this matters.
  Modifier(ANumero, ANode);
  if (FOnNodeChecked) FOnNodeChecked(nullptr, ANumero, ANode, AContext);
}

// Recomputes Enabled for the whole subtree under ANumero, whose own state is not touched. Parents
// are treated before their children, so each level builds on the value just written above it.
void TTableAffTreeList::CascadeActivation(std::uint32_t ANumero, bool AValeur)
{
  std::vector<std::uint32_t> pile{ANumero};
  std::set<std::uint32_t> vus;
  while (!pile.empty())
  {
    const std::uint32_t a = pile.back();
    pile.pop_back();
    const TypeTreeNode* na = Ligne(a);
    if (!na || !vus.insert(a).second) continue;
    // Children are enabled only if the node itself is enabled and, when it has a check control,
    // checked. An unchecked box halfway down therefore keeps everything beneath it disabled, even
    // when AValeur is true.
    const bool permis = AValeur && na->Enabled && (na->CheckType == ncNone || na->Checked);
    // Copied because the loop writes rows while going through the list.
    const std::vector<std::uint32_t> fils = na->NumerosFils;
    TypeTreeNode f;
    for (std::uint32_t n : fils)
    {
      if (!GetElement(n, f)) continue;
      // A locked node stays disabled, and through the rule above so do its descendants.
      f.Enabled = permis && !f.LockEnableCheck;
      Modifier(n, f);
      pile.push_back(n);
    }
  }
}

// Sets a check state, then repairs what depends on it: enabled state below, radio or group
// siblings, linked children, linked ancestors. Nodes without a check control and locked nodes are
// ignored. It calls itself for other nodes, so the state is stored before the rules run and they
// read the table.
void TTableAffTreeList::CheckNode(std::uint32_t ANumero, bool AChecked, TypeCheckContext AContext)
{
  TypeTreeNode n;
  if (!GetElement(ANumero, n) || n.CheckType == ncNone || n.LockEnableCheck) return;
  const bool avant = n.Checked;
  n.Checked = AChecked;
  EcrireAvecEvenement(ANumero, n, AContext);
  if (n.CheckCtrls.Contient(ccDisableCascade)) CascadeActivation(ANumero, AChecked);
  // A copy that includes the node itself, so the counts below take its new state into account.
  const std::vector<std::uint32_t> freres = Fils(n.NumeroPere) ? *Fils(n.NumeroPere) : std::vector<std::uint32_t>{};
  if (n.CheckType == ncRadio)
  {
    std::vector<std::uint32_t> radios, coches;
    for (std::uint32_t f : freres)
    {
      const TypeTreeNode e = Element(f);
      if (e.CheckType != ncRadio) continue;
      radios.push_back(f);
      if (e.Checked) coches.push_back(f);
    }
    if (coches.empty())
    {
      // The last checked radio of a group cannot be unchecked.
      const std::uint32_t c = avant ? ANumero : (radios.empty() ? 0 : radios.front());
      TypeTreeNode e;
      if (c != 0 && GetElement(c, e))
      {
        e.Checked = true;
        EcrireAvecEvenement(c, e, AContext);
      }
    }
    else if (coches.size() > 1)
    {
      // The radio just checked wins: with 5 checked, checking 6 finds 5 and 6 and unchecks 5. When
      // several are checked and this call did not check one, the first in order is kept.
      const std::uint32_t garde = AChecked ? ANumero : coches.front();
      for (std::uint32_t c : coches)
      {
        if (c == garde) continue;
        TypeTreeNode e = Element(c);
        e.Checked = false;
        EcrireAvecEvenement(c, e, AContext);
        if (e.CheckCtrls.Contient(ccDisableCascade)) CascadeActivation(c, false);
      }
    }
    // Radios take no part in the links with children and ancestors handled below.
    return;
  }
  // ncCheck and ncToggle.
  if (!AChecked && n.GroupIndex >= 0)
  {
    std::uint32_t premier = 0;
    bool unCoche = false;
    for (std::uint32_t f : freres)
    {
      const TypeTreeNode e = Element(f);
      if (e.GroupIndex != n.GroupIndex) continue;
      if (premier == 0) premier = f;
      unCoche = unCoche || e.Checked;
    }
    if (!unCoche && premier != 0) CheckNode(premier, true, ccConstraints);
  }
  // Only a user action is pushed down to the children. They receive the same context, so it goes
  // deeper wherever a child also carries ccCheckedLink. The child list is copied because the calls
  // rewrite rows.
  if (AContext == ccUserAction && n.CheckCtrls.Contient(ccCheckedLink))
    if (const TypeTreeNode* l = Ligne(ANumero))
      for (std::uint32_t f : std::vector<std::uint32_t>(l->NumerosFils))
        if (const TypeTreeNode* e = Ligne(f); e && !e->LockEnableCheck) CheckNode(f, AChecked, AContext);
  const TypeTreeNode* p = Ligne(n.NumeroPere);
  // The flag is asked of the direct parent; the climb below then continues without testing it
  // again.
  if (!p || !p->CheckCtrls.Contient(ccCheckedLink)) return;
  std::int32_t garde = NombreArticles();
  for (std::uint32_t a = n.NumeroPere; garde-- > 0;)
  {
    TypeTreeNode na;
    if (!GetElement(a, na)) break;
    std::int32_t coches = 0;
    for (std::uint32_t f : na.NumerosFils)
      if (const TypeTreeNode* e = Ligne(f); e && (e->CheckType == ncCheck || e->CheckType == ncToggle) && e->Checked)
        ++coches;
    // An ancestor is checked as long as one ncCheck or ncToggle child is. With two checked
    // children, unchecking one leaves 1 and changes nothing; unchecking the other gives 0 and
    // unchecks the parent, which then counts in its own parent's total.
    if (coches == 0 && na.Checked)
    {
      na.Checked = false;
      EcrireAvecEvenement(a, na, AContext);
      // The handler may have restored the old state. The climb then stops, since the levels above
      // have nothing new to take in.
      const TypeTreeNode* apres = Ligne(a);
      if (!apres || apres->Checked) break;
      if (na.CheckCtrls.Contient(ccDisableCascade)) CascadeActivation(a, false);
    }
    else if (coches > 0 && !na.Checked)
    {
      na.Checked = true;
      EcrireAvecEvenement(a, na, AContext);
      const TypeTreeNode* apres = Ligne(a);
      if (!apres || !apres->Checked) break;
      if (na.CheckCtrls.Contient(ccDisableCascade)) CascadeActivation(a, true);
    }
    a = na.NumeroPere;
  }
}

// ---------------------------------------------------------------------------
// The table's ITreeTabAffList.

KV_CLASSE_IMPL(TInterfaceurTreeList)

TInterfaceurTreeList::TInterfaceurTreeList(TTableAffTreeList* ATable, TRef<IInterfaceurListe> ASource)
    : TObjetInterfacable(true), FTable(ATable), FSource(std::move(ASource))
{
}

bool TInterfaceurTreeList::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  // Reset before the table is asked, so the caller gets a default record even without a table.
  AInfo = TypeInfoCumul();
  return FTable && FTable->GetInfoCumul(ANumero, AInfo);
}

bool TInterfaceurTreeList::Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                                    std::vector<std::uint32_t>& ALignesSelection)
{
  // Cleared here as well, because without a table nothing else would empty the caller's list.
  ALignesSelection.clear();
  return FTable && FTable->Deployer(ANumero, ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurTreeList::DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer,
                                         bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  return FTable && FTable->DeployerListe(ANumeros, ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurTreeList::ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  return FTable && FTable->ToutDeployer(ADeployer, ASelectionFournie, ALignesSelection);
}

bool TInterfaceurTreeList::EstToutDeploye() { return FTable && FTable->EstToutDeploye(); }

std::vector<std::uint32_t> TInterfaceurTreeList::GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie)
{
  return FTable ? FTable->GetListeFils(ANumeroPere, AFilsDirects, ATrie) : std::vector<std::uint32_t>{};
}

std::uint32_t TInterfaceurTreeList::GetPere(std::uint32_t ANumero) { return FTable ? FTable->GetPere(ANumero) : 0; }

void TInterfaceurTreeList::SetIndexAffichage(TIndexComparaison_* AIndex)
{
  if (FTable) FTable->SetIndexAffichage(AIndex);
}

bool TInterfaceurTreeList::GetModeArbre() { return FTable && FTable->GetModeArbre(); }

void TInterfaceurTreeList::SetModeArbre(bool AValeur)
{
  if (FTable) FTable->SetModeArbre(AValeur);
}

std::uint32_t TInterfaceurTreeList::AddNode(std::uint32_t AParent, TypePositionNoeud APosition, const TypeTreeNode& ANode)
{
  return FTable ? FTable->AddNode(AParent, APosition, ANode) : 0;
}

std::uint32_t TInterfaceurTreeList::InsertNode(std::uint32_t AReference, TypePositionNoeud APosition,
                                               const TypeTreeNode& ANode)
{
  return FTable ? FTable->InsertNode(AReference, APosition, ANode) : 0;
}

std::uint32_t TInterfaceurTreeList::GetNumeroDeLigne(std::int32_t ALigne)
{
  return FTable ? FTable->GetNumeroDeLigne(ALigne) : 0;
}

std::int32_t TInterfaceurTreeList::GetLigneDuNumero(std::uint32_t ANumero)
{
  return FTable ? FTable->GetLigneDuNumero(ANumero) : 0;
}

void TInterfaceurTreeList::CustomSortNode(std::uint32_t ANumero, bool ARafraichir)
{
  if (FTable) FTable->CustomSortNode(ANumero, ARafraichir);
}

// Without a table the answers match those for an unknown node: index -1, depth 1, and 0 for
// numbers and counts.
std::int32_t TInterfaceurTreeList::GetChildIndex(std::uint32_t ANumero) { return FTable ? FTable->GetChildIndex(ANumero) : -1; }
std::int32_t TInterfaceurTreeList::GetChildCount(std::uint32_t ANumero) { return FTable ? FTable->GetChildCount(ANumero) : 0; }
std::int32_t TInterfaceurTreeList::GetNodeDepth(std::uint32_t ANumero) { return FTable ? FTable->GetNodeDepth(ANumero) : 1; }
std::uint32_t TInterfaceurTreeList::GetFirstChild(std::uint32_t ANumero) { return FTable ? FTable->GetFirstChild(ANumero) : 0; }
std::uint32_t TInterfaceurTreeList::GetLastChild(std::uint32_t ANumero) { return FTable ? FTable->GetLastChild(ANumero) : 0; }
std::uint32_t TInterfaceurTreeList::GetLastNode() { return FTable ? FTable->GetLastNode() : 0; }
std::uint32_t TInterfaceurTreeList::GetNextSibling(std::uint32_t ANumero) { return FTable ? FTable->GetNextSibling(ANumero) : 0; }
std::uint32_t TInterfaceurTreeList::GetPrevSibling(std::uint32_t ANumero) { return FTable ? FTable->GetPrevSibling(ANumero) : 0; }
std::int32_t TInterfaceurTreeList::GetNodeCount() { return FTable ? FTable->GetNodeCount() : 0; }
std::int32_t TInterfaceurTreeList::GetNombreLignes() { return FTable ? FTable->GetNombreLignes() : 0; }
std::uint32_t TInterfaceurTreeList::GetFirstNode() { return FTable ? FTable->GetFirstNode() : 0; }
bool TInterfaceurTreeList::IsUpdating() { return FTable && FTable->IsUpdating(); }

std::vector<std::uint32_t> TInterfaceurTreeList::ListeNumeros()
{
  return FTable ? FTable->ListeNumeros() : std::vector<std::uint32_t>{};
}

std::uint32_t TInterfaceurTreeList::GetParentNode(std::uint32_t ANumero) { return FTable ? FTable->GetParentNode(ANumero) : 0; }

void TInterfaceurTreeList::ExpandNode(std::uint32_t ANumero, bool ARecursif)
{
  if (FTable) FTable->ExpandNode(ANumero, ARecursif);
}

void TInterfaceurTreeList::MakeVisible(std::uint32_t ANumero)
{
  if (FTable) FTable->MakeVisible(ANumero);
}

void TInterfaceurTreeList::SetNodeEnabled(std::uint32_t ANumero, bool AEnabled)
{
  if (FTable) FTable->SetNodeEnabled(ANumero, AEnabled);
}

void TInterfaceurTreeList::DeleteNodes(const std::vector<std::uint32_t>& ANumeros)
{
  if (FTable) FTable->DeleteNodes(ANumeros);
}

// False without a table, which a caller reads as a lock it does not hold and must not release.
bool TInterfaceurTreeList::BeginUpdate() { return FTable && FTable->BeginUpdate(); }
bool TInterfaceurTreeList::EndUpdate() { return FTable && FTable->EndUpdate(); }

void TInterfaceurTreeList::Vider()
{
  if (FTable) FTable->Vider();
}

bool TInterfaceurTreeList::MoveNode(std::uint32_t ANumero, std::uint32_t ACible, TypeDropKind AGenre)
{
  return FTable && FTable->MoveNode(ANumero, ACible, AGenre);
}

bool TInterfaceurTreeList::MoveUpDown(std::uint32_t ANumero, std::int32_t ADirection)
{
  return FTable && FTable->MoveUpDown(ANumero, ADirection);
}

void TInterfaceurTreeList::GetMoveUpDownStates(std::uint32_t ANumero, bool& EtatFlecheBas, bool& EtatFlecheHaut)
{
  // Both arrows are set to false first, as the table may be gone and the outputs would otherwise
  // stay unset.
  EtatFlecheBas = EtatFlecheHaut = false;
  if (FTable) FTable->GetMoveUpDownStates(ANumero, EtatFlecheBas, EtatFlecheHaut);
}

bool TInterfaceurTreeList::CanChangeExpansion(std::uint32_t ANumero, const TypeTreeNode& ANode)
{
  return FTable && FTable->CanChangeExpansion(ANumero, ANode);
}

void TInterfaceurTreeList::CheckNode(std::uint32_t ANumero, bool AChecked, TypeCheckContext AContext)
{
  if (FTable) FTable->CheckNode(ANumero, AChecked, AContext);
}

bool TInterfaceurTreeList::GetElement(std::uint32_t ANumero, TypeTreeNode& ANode)
{
  if (!FTable)
  {
    // Clears the caller's record, so that ignoring the false result does not mean working on an
    // earlier node's data.
    ANode = TypeTreeNode();
    return false;
  }
  return FTable->GetElement(ANumero, ANode);
}

bool TInterfaceurTreeList::Modifier(std::uint32_t ANumero, const TypeTreeNode& ANode)
{
  return FTable && FTable->Modifier(ANumero, ANode);
}

// Returns a copy: a change made to it reaches the table only through SetRootNode.
TypeTreeNode TInterfaceurTreeList::GetRootNode() { return FTable ? FTable->GetRootNode() : TypeTreeNode(); }

void TInterfaceurTreeList::SetRootNode(const TypeTreeNode& ANode)
{
  if (FTable) FTable->SetRootNode(ANode);
}

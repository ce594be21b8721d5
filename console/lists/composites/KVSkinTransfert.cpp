/*
 * Moves elements, held as unsigned numbers, between an origin set and an ordered destination list,
 * each shown by its own list control, with a column of buttons between them. Buttons, double
 * clicks and drops lead to the same four transfers. These ask the host about each element, then
 * about the transfer as a whole, and only then change the containers, the line counts and the
 * selections. Lines count from 1 and container positions from 0. FSelectionInterne marks selection
 * changes made by the code, so that SelectionChangee reacts to the user's alone.
 */
#include "console/lists/composites/KVSkinTransfert.h"

#include <algorithm>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/core/ResourceStrings.h"

namespace
{
// The containers of the framework have no removal from a set nor a move in a list yet:
// both sides are small, so they are rebuilt.
std::vector<std::uint32_t> Valeurs(const TypeEnsemble<std::uint32_t>& AEnsemble)
{
  return std::vector<std::uint32_t>(AEnsemble.begin(), AEnsemble.end());
}

// The set is assigned again without the element; an element that is not in it leaves the content
// as it was.
void RetirerDeEnsemble(TypeEnsemble<std::uint32_t>& AEnsemble, std::uint32_t AElement)
{
  std::vector<std::uint32_t> v = Valeurs(AEnsemble);
  v.erase(std::remove(v.begin(), v.end(), AElement), v.end());
  AEnsemble.Assign(v);
}

void RetirerPositions(TypeListe<std::uint32_t>& AListe, std::vector<std::int32_t> APositions)
{
  std::sort(APositions.begin(), APositions.end());
  // From the highest position down, so that a deletion does not shift the positions still to come:
  // for 1 and 3 in A, B, C, D, D goes first, then B, and A, C stay. The positions are a copy, so
  // the caller's vector keeps its order.
  for (auto p = APositions.rbegin(); p != APositions.rend(); ++p) AListe.Delete(*p);
}

// The data line (from 1) that position APos reaches once the positions ARetirees left.
std::int32_t LigneApresRetraits(std::int32_t APos, const std::vector<std::int32_t>& ARetirees)
{
  const auto avant = std::count_if(ARetirees.begin(), ARetirees.end(), [APos](std::int32_t r) { return r < APos; });
  return APos - static_cast<std::int32_t>(avant) + 1;
}

// Programmatic selection changes of the two lists are not the user's: they neither clear
// the other list nor fire the selection events.
class TGardeSelectionTransfert
{
public:
  // The former value is kept and put back, not simply cleared, so a guard inside another one does
  // not end the outer one's protection. The flag is held by reference and must outlive the guard.
  explicit TGardeSelectionTransfert(bool& AFlag) : FFlag(AFlag), FAvant(AFlag) { FFlag = true; }
  ~TGardeSelectionTransfert() { FFlag = FAvant; }
  TGardeSelectionTransfert(const TGardeSelectionTransfert&) = delete;
  TGardeSelectionTransfert& operator=(const TGardeSelectionTransfert&) = delete;

private:
  bool& FFlag;
  bool FAvant;
};
}  // namespace

KV_CLASSE_IMPL(TKVSkinTransfert)

TKVSkinTransfert::TKVSkinTransfert(QWidget* AOwner) : TKVCustomSkinPanel(AOwner)
{
  SetCaption("");
  resize(314, 174);

  FPanneauBoutons = new TKVSkinPanel(this);
  FPanneauBoutons->SetAlign(alClient);

  FListeOrigine = CreerListeTransfert("SkinListeOrigine", alLeft);
  FListeDestination = CreerListeTransfert("SkinListeDestination", alRight);
  BrancherListe(FListeOrigine, true);
  BrancherListe(FListeDestination, false);

  FListeOrigine->SetOnDragInfos([this](TObject*, TDragControlKovalin& D, TDragState E, TListCoord O, TListCoord C) {
    DragSurOrigine(D, E, O, C);
  });
  FListeOrigine->SetOnDropInfos([this](TObject*, TDragControlKovalin& D, TDropTargetInfo I, TListCoord O, TListCoord C) {
    DropOrigine(D, I, O, C);
  });
  FListeDestination->SetOnDragInfos([this](TObject*, TDragControlKovalin& D, TDragState E, TListCoord O, TListCoord C) {
    DragSurDestination(D, E, O, C);
  });
  FListeDestination->SetOnDropInfos(
      [this](TObject*, TDragControlKovalin& D, TDropTargetInfo I, TListCoord O, TListCoord C) {
        DropDestination(D, I, O, C);
      });
  FListeDestination->SetSurUpdateEtatBoutonsFleches([this](TObject*, bool& ABas, bool& AHaut) { EtatFleches(ABas, AHaut); });
  FListeDestination->SetAvecBouton(bFlecheHaut, true);
  FListeDestination->SetOnBoutonFlecheClick([this](TObject*, std::intptr_t ATag) { ClicFleche(ATag); });

  // FBoutonAucun has to stay the last part created: Disposer and MettreAJourBoutons take a
  // non-null FBoutonAucun as the sign that both lists, the panel and the other buttons exist.
  FBoutonVersDestination = CreerBouton(">>", &TKVSkinTransfert::TransfererSelectionVersDestination);
  FBoutonVersOrigine = CreerBouton("<<", &TKVSkinTransfert::TransfererSelectionVersOrigine);
  FBoutonTous = CreerBouton(LoadResString(KVSkinTransfert_RS_Tous), &TKVSkinTransfert::TransfererToutVersDestination);
  FBoutonAucun = CreerBouton(LoadResString(KVSkinTransfert_RS_Aucun), &TKVSkinTransfert::TransfererToutVersOrigine);
  Disposer();
  MettreAJourBoutons();
}

TKVSkinTransfert::~TKVSkinTransfert()
{
  // The lists' handlers reach this control: they go before its members.
  CommencerDestruction();
  // Set without a guard because it is never put back: a selection event raised while the lists are
  // being deleted returns at once in SelectionChangee.
  FSelectionInterne = true;
  delete FListeOrigine;
  delete FListeDestination;
  FListeOrigine = FListeDestination = nullptr;
}

TKVSkinListe* TKVSkinTransfert::CreerListeTransfert(const char* ANom, TAlign AAlign)
{
  auto* l = new TKVSkinListe(this);
  l->SetName(ANom);
  l->setObjectName(QString::fromUtf8(ANom));
  l->SetAlign(AAlign);
  l->SetORBOptions(TORBOptions{AvecMultiSelec, AvecDragMulti, AvecDragDrop});
  // The single row is the title row, so a list starts without data lines; MajNombresLignes gives
  // it those of its container.
  l->SetRowCount(1);
  l->SetColCount(1);
  l->SetFixedCols(0);
  l->SetFixedRows(1);
  l->LibelleExtraction()->SetVisible(false);
  l->LibelleSelection()->SetVisible(false);
  l->SetAvecBouton(bExport, false);
  l->SetScrollBars(ssVertical);
  l->ViderColonnes();
  l->SetAvecBouton(bRecherche, true);
  return l;
}

// Forwards the list's events to the host's, for one side. The handlers hold references to the
// event members, not copies, so an event assigned after the construction is still found; each one
// is tested when it is called. The host receives this control as sender instead of the inner list,
// except for the drag title.
void TKVSkinTransfert::BrancherListe(TKVSkinListe* AListe, bool AOrigine)
{
  TObject* moi = this;
  AListe->SetSurSelection([this, AOrigine](TObject*) { SelectionChangee(AOrigine); });
  TRequeteEvent& premier = AOrigine ? FSurAccederAuPremierOrigine : FSurAccederAuPremierDestination;
  TRequeteEvent& avancer = AOrigine ? FSurAvancerOrigine : FSurAvancerDestination;
  AListe->SetSurAccederAuPremier([&premier, moi](TObject*, TListCoord C) { return premier && premier(moi, C); });
  AListe->SetSurAvancer([&avancer, moi](TObject*, TListCoord C) { return avancer && avancer(moi, C); });
  TNotifyEvent& sauver = AOrigine ? FSurSauverOrigine : FSurSauverDestination;
  TNotifyEvent& restaurer = AOrigine ? FSurRestaurerOrigine : FSurRestaurerDestination;
  TNotifyEvent& suppression = AOrigine ? FSurSuppressionOrigine : FSurSuppressionDestination;
  AListe->SetSurSauverPointeurs([&sauver, moi](TObject*) {
    if (sauver) sauver(moi);
  });
  AListe->SetSurRestaurerPointeurs([&restaurer, moi](TObject*) {
    if (restaurer) restaurer(moi);
  });
  AListe->SetSurSuppression([&suppression, moi](TObject*) {
    if (suppression) suppression(moi);
  });
  TChaineEvent& info = AOrigine ? FSurInfoDragOrigine : FSurInfoDragDestination;
  // The sender here is the list itself, and the row loses the title rows: with one title row, grid
  // row 3 reaches the host as 2.
  AListe->SetOnDragTitle([&info, AListe](TObject*, std::int32_t ACol, std::int32_t ARow) {
    return info ? info(AListe, ACol, ARow - AListe->FixedRows()) : std::string();
  });
  AListe->SetOnMouseDown(
      [this, AListe](TObject*, Qt::MouseButton, TKovalinListe::TEtatTouches AEtat, std::int32_t, std::int32_t) {
        SourisEnfoncee(AEtat, AListe);
      });
  AListe->SetOnMouseUp([this, AListe](TObject*, Qt::MouseButton, TKovalinListe::TEtatTouches, std::int32_t, std::int32_t) {
    SourisRelachee(AListe);
  });
  AListe->SetSurAccederHint([this, AListe](TObject*, std::int32_t, std::int32_t ALigne, const std::string&, std::int32_t&) {
    return HintElement(AListe, ALigne + AListe->FixedRows() - 1);
  });
  AListe->SetSurForcerHint([](TObject*, std::int32_t, const std::string&) { return true; });
}

TKVButton* TKVSkinTransfert::CreerBouton(const std::string& ACaption, void (TKVSkinTransfert::*AClic)())
{
  auto* b = new TKVButton(FPanneauBoutons);
  b->SetAutoSize(true);
  b->SetCaption(ACaption);
  // Passing this as context ties the connection to the transfer control as well as to the button,
  // so the captured pointer is not used once either is gone.
  QObject::connect(b, &QPushButton::clicked, this, [this, AClic] { (this->*AClic)(); });
  return b;
}

// ---------------------------------------------------------------------------
// Elements and lines.

bool TKVSkinTransfert::ElementOrigine(std::int32_t ALigne, std::uint32_t& AElement) const
{
  if (ALigne < 1 || ALigne > FElementsOrigine.Count) return false;
  AElement = FElementsOrigine.GetValue(ALigne - 1);
  return true;
}

bool TKVSkinTransfert::ElementDestination(std::int32_t ALigne, std::uint32_t& AElement) const
{
  if (ALigne < 1 || ALigne > FElementsDestination.Count) return false;
  AElement = FElementsDestination.GetValue(ALigne - 1);
  return true;
}

std::vector<std::uint32_t> TKVSkinTransfert::ElementsSelectionnes(bool AOrigine) const
{
  std::vector<std::uint32_t> r;
  const TKVSkinListe* l = AOrigine ? FListeOrigine : FListeDestination;
  for (const std::uint32_t ligne : l->GetSelection())
  {
    std::uint32_t e = 0;
    // The selected lines come in ascending order, so the first one past the last element ends the
    // loop: those after it are past it too.
    if (!(AOrigine ? ElementOrigine(static_cast<std::int32_t>(ligne), e)
                   : ElementDestination(static_cast<std::int32_t>(ligne), e)))
      break;
    r.push_back(e);
  }
  return r;
}

void TKVSkinTransfert::MajNombresLignes()
{
  FListeOrigine->MajNombreLignes(FElementsOrigine.Count, 0, 0);
  FListeDestination->MajNombreLignes(FElementsDestination.Count, 0, 0);
}

// Adds to the present selection and does not empty it, which lets TransfererToutVersOrigine call
// it twice in a row. Elements that are not in the origin are skipped. The lines must already exist
// in the list.
void TKVSkinTransfert::SelectionnerElementsOrigine(const std::vector<std::uint32_t>& AElements)
{
  TGardeSelectionTransfert garde(FSelectionInterne);
  for (const std::uint32_t e : AElements)
  {
    std::int32_t p = 0;
    if (FElementsOrigine.FindPos(e, p)) FListeOrigine->SelectionnerLigne(p + 1);
  }
  FListeOrigine->Invalidate();
}

void TKVSkinTransfert::SelectionnerElementsDestination(const std::vector<std::uint32_t>& AElements)
{
  TGardeSelectionTransfert garde(FSelectionInterne);
  for (const std::uint32_t e : AElements)
  {
    const std::int32_t p = FElementsDestination.IndexOf(e);
    if (p >= 0) FListeDestination->SelectionnerLigne(p + 1);
  }
  FListeDestination->Invalidate();
}

// Without a handler every element may pass.
bool TKVSkinTransfert::Passage(std::uint32_t AElement, TypeRequete ARequete)
{
  return !FSurRequetePassage || FSurRequetePassage(this, AElement, ARequete);
}

// Asked once per move, with the number of elements requested and the number Passage accepted. A
// refusal leaves both containers as they are; without a handler the move goes on.
bool TKVSkinTransfert::Transfert(std::uint32_t ADemandes, std::uint32_t AAccordes)
{
  return !FSurRequeteTransfert || FSurRequeteTransfert(this, ADemandes, AAccordes);
}

// ---------------------------------------------------------------------------
// The four moves.

void TKVSkinTransfert::TransfererSelectionVersDestination()
{
  const std::set<std::uint32_t> lignes = FListeOrigine->GetSelection();
  std::vector<std::uint32_t> accordes, refuses;
  // Splits the selection in origin order. With three lines selected and one element refused,
  // Transfert is then asked with 3 and 2.
  for (const std::uint32_t e : ElementsSelectionnes(true)) (Passage(e, SelecVersDest) ? accordes : refuses).push_back(e);
  if (Transfert(static_cast<std::uint32_t>(lignes.size()), static_cast<std::uint32_t>(accordes.size())))
  {
    {
      TGardeSelectionTransfert garde(FSelectionInterne);
      // The moved elements become the destination's selection at the end, so the former one goes
      // first.
      FListeDestination->ViderSelection();
    }
    for (const std::uint32_t e : accordes)
    {
      RetirerDeEnsemble(FElementsOrigine, e);
      FElementsDestination.Append(e);
    }
    // The host is told once the containers have changed, but before the line counts and the
    // selections follow.
    if (FSurPassageVersDestination) FSurPassageVersDestination(this, accordes);
    {
      TGardeSelectionTransfert garde(FSelectionInterne);
      FListeOrigine->ViderSelection();
    }
    SelectionnerElementsOrigine(refuses);
  }
  else
    accordes.clear();
  // The lines must exist before they are selected.
  MajNombresLignes();
  // Fires after a refused transfer too. In that case accordes is empty and the next step selects
  // nothing.
  if (FOnListeChange) FOnListeChange(this);
  SelectionnerElementsDestination(accordes);
  Rafraichir();
}

void TKVSkinTransfert::TransfererSelectionVersOrigine()
{
  const std::set<std::uint32_t> lignes = FListeDestination->GetSelection();
  std::vector<std::int32_t> positionsAccordees, positionsRefusees;
  std::vector<std::uint32_t> accordes;
  for (const std::uint32_t ligne : lignes)
  {
    const std::int32_t p = static_cast<std::int32_t>(ligne) - 1;
    // Lines are ascending, so all the following ones are past the end as well.
    if (p >= FElementsDestination.Count) break;
    const std::uint32_t e = FElementsDestination.GetValue(p);
    if (Passage(e, SelecVersOrig))
    {
      positionsAccordees.push_back(p);
      accordes.push_back(e);
    }
    else
      positionsRefusees.push_back(p);
  }
  // The elements were gathered in the destination's order, which is free; the origin and the
  // host's event get them in ascending order. The positions are kept in a separate vector and are
  // not affected.
  std::sort(accordes.begin(), accordes.end());
  if (Transfert(static_cast<std::uint32_t>(lignes.size()), static_cast<std::uint32_t>(accordes.size())))
  {
    {
      TGardeSelectionTransfert garde(FSelectionInterne);
      FListeOrigine->ViderSelection();
      FListeDestination->ViderSelection();
    }
    // By position: the destination may hold an element twice.
    RetirerPositions(FElementsDestination, positionsAccordees);
    for (const std::uint32_t e : accordes) FElementsOrigine.Add(e);
    if (FSurPassageVersOrigine) FSurPassageVersOrigine(this, accordes);
    TGardeSelectionTransfert garde(FSelectionInterne);
    for (const std::int32_t p : positionsRefusees)
      FListeDestination->SelectionnerLigne(LigneApresRetraits(p, positionsAccordees));
  }
  else
    accordes.clear();
  if (FOnListeChange) FOnListeChange(this);
  // Comes before the selection below, because the origin has more lines now and they must exist to
  // be selected.
  Rafraichir();
  SelectionnerElementsOrigine(accordes);
  // Rafraichir set the buttons before the moved elements were selected, and a guarded selection
  // does not update them, so they are set again.
  MettreAJourBoutons();
}

void TKVSkinTransfert::TransfererToutVersDestination()
{
  if (FElementsOrigine.Count == 0) return;
  if (FToutSelectionnerSurToutTransferer)
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    // Shows everything as selected while the host is being asked. The guard keeps this from
    // emptying the destination's selection.
    for (std::int32_t l = 1; l <= FElementsOrigine.Count; ++l) FListeOrigine->SelectionnerLigne(l);
  }
  std::vector<std::uint32_t> accordes, refuses;
  // Goes through a copy of the set, so the loop does not depend on the set staying unchanged while
  // the host answers.
  for (const std::uint32_t e : Valeurs(FElementsOrigine)) (Passage(e, ToutVersDest) ? accordes : refuses).push_back(e);
  if (Transfert(static_cast<std::uint32_t>(FElementsOrigine.Count), static_cast<std::uint32_t>(accordes.size())))
  {
    for (const std::uint32_t e : accordes) FElementsDestination.Append(e);
    // What stays in the origin is exactly what was refused, so the set is assigned in one step
    // instead of being rebuilt for each moved element.
    FElementsOrigine.Assign(refuses);
    if (FSurPassageVersDestination) FSurPassageVersDestination(this, accordes);
    {
      TGardeSelectionTransfert garde(FSelectionInterne);
      FListeOrigine->ViderSelection();
    }
    SelectionnerElementsOrigine(refuses);
  }
  else
    accordes.clear();
  MajNombresLignes();
  if (FOnListeChange) FOnListeChange(this);
  SelectionnerElementsDestination(accordes);
  Rafraichir();
}

void TKVSkinTransfert::TransfererToutVersOrigine()
{
  // While the destination's search is open nothing is sent back; MettreAJourBoutons disables the
  // matching button under the same condition.
  if (FListeDestination->Recherche().RechercheVisible()) return;
  if (FToutSelectionnerSurToutTransferer)
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    for (std::int32_t l = 1; l <= FElementsDestination.Count; ++l) FListeDestination->SelectionnerLigne(l);
  }
  std::vector<std::int32_t> positionsAccordees, positionsRefusees;
  std::vector<std::uint32_t> accordes;
  // Goes by position and not by value, so an element held twice is asked about and removed twice.
  for (std::int32_t p = 0; p < FElementsDestination.Count; ++p)
  {
    const std::uint32_t e = FElementsDestination.GetValue(p);
    if (Passage(e, ToutVersOrig))
    {
      positionsAccordees.push_back(p);
      accordes.push_back(e);
    }
    else
      positionsRefusees.push_back(p);
  }
  std::sort(accordes.begin(), accordes.end());
  if (Transfert(static_cast<std::uint32_t>(FElementsDestination.Count), static_cast<std::uint32_t>(accordes.size())))
  {
    // The origin's selection stays on its elements while new ones come between them.
    const std::vector<std::uint32_t> selectionOrigine = ElementsSelectionnes(true);
    RetirerPositions(FElementsDestination, positionsAccordees);
    for (const std::uint32_t e : accordes) FElementsOrigine.Add(e);
    {
      TGardeSelectionTransfert garde(FSelectionInterne);
      FListeOrigine->ViderSelection();
    }
    // The added elements can lie past the former last line, so the line counts must grow before
    // the two selections that follow.
    MajNombresLignes();
    SelectionnerElementsOrigine(selectionOrigine);
    SelectionnerElementsOrigine(accordes);
    if (FSurPassageVersOrigine) FSurPassageVersOrigine(this, accordes);
    TGardeSelectionTransfert garde(FSelectionInterne);
    FListeDestination->ViderSelection();
    for (const std::int32_t p : positionsRefusees)
      FListeDestination->SelectionnerLigne(LigneApresRetraits(p, positionsAccordees));
  }
  Rafraichir();
  // Here the event comes after the refresh, so its handler finds line counts and buttons up to
  // date; in the three other transfers it comes before.
  if (FOnListeChange) FOnListeChange(this);
}

void TKVSkinTransfert::DeplacerSelection(std::int32_t ADelta)
{
  const std::set<std::uint32_t> selection = FListeDestination->GetSelection();
  const std::int32_t n = FElementsDestination.Count;
  for (const std::uint32_t s : selection)
  {
    const std::int32_t l = static_cast<std::int32_t>(s);
    if (l < 1 || l > n || l + ADelta < 1 || l + ADelta > n) return;
  }
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    FListeDestination->ViderSelection();
  }
  if (FOnMoveItem)
  {
    // The control does not reorder the elements itself; it names the element to move and the one
    // at its target. Both are read again at each call, so they reflect what the host did in the
    // previous one.
    auto echanger = [this, ADelta](std::uint32_t ALigne) {
      const auto l = static_cast<std::int32_t>(ALigne);
      FOnMoveItem(this, FElementsDestination.GetValue(l - 1), FElementsDestination.GetValue(l + ADelta - 1));
    };
    if (ADelta < 0)
      std::for_each(selection.begin(), selection.end(), echanger);
    else
      std::for_each(selection.rbegin(), selection.rend(), echanger);
  }
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    for (const std::uint32_t s : selection) FListeDestination->SelectionnerLigne(static_cast<std::int32_t>(s) + ADelta);
  }
  Rafraichir();
  if (FOnListeChange) FOnListeChange(this);
}

// ---------------------------------------------------------------------------
// States of the buttons and arrows.

void TKVSkinTransfert::MettreAJourBoutons()
{
  if (!FBoutonAucun || EnEtat(csDestroying)) return;
  // One accepted element is enough to enable a button, and the search stops at it. The host's
  // passage event is thus also asked when no move follows, each time the buttons are set.
  auto unAccepte = [this](const std::vector<std::uint32_t>& AElements, TypeRequete ARequete) {
    if (!FSurRequetePassage) return !AElements.empty();
    return std::any_of(AElements.begin(), AElements.end(),
                       [&](std::uint32_t e) { return FSurRequetePassage(this, e, ARequete); });
  };
  // Without a passage event the number of selected lines decides, and no element has to be looked
  // up.
  FBoutonVersDestination->setEnabled(FSurRequetePassage ? unAccepte(ElementsSelectionnes(true), SelecVersDest)
                                                        : FListeOrigine->GetNbLignesSelectionnees() > 0);
  FBoutonVersOrigine->setEnabled(FSurRequetePassage ? unAccepte(ElementsSelectionnes(false), SelecVersOrig)
                                                    : FListeDestination->GetNbLignesSelectionnees() > 0);
  FBoutonTous->setEnabled(unAccepte(Valeurs(FElementsOrigine), ToutVersDest));
  FBoutonAucun->setEnabled(!FListeDestination->Recherche().RechercheVisible() &&
                           unAccepte(FElementsDestination.Items(), ToutVersOrig));
}

void TKVSkinTransfert::EtatFleches(bool& ABas, bool& AHaut)
{
  const std::set<std::uint32_t>& selection = FListeDestination->Grille().LignesSelectionnees();
  AHaut = !selection.empty() && *selection.begin() != 1;
  if (AHaut && FSurAutoriserBoutonHaut) AHaut = FSurAutoriserBoutonHaut(this);
  ABas = !selection.empty() && static_cast<std::int32_t>(*selection.rbegin()) < FElementsDestination.Count;
  if (ABas && FSurAutoriserBoutonBas) ABas = FSurAutoriserBoutonBas(this);
}

// A negative tag moves up, any other value down, 0 included.
void TKVSkinTransfert::ClicFleche(std::intptr_t ATag) { DeplacerSelection(ATag < 0 ? -1 : 1); }

// ---------------------------------------------------------------------------
// Selection and mouse.

void TKVSkinTransfert::SelectionChangee(bool AOrigine)
{
  // Ignores changes made under a guard and everything between the press of a double click and its
  // release, when the transfer itself rearranges the selections.
  if (FSelectionInterne || FDoubleClic || EnEtat(csDestroying)) return;
  TKVSkinListe* autre = AOrigine ? FListeDestination : FListeOrigine;
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    // A user's selection lives in one list at a time. The guard silences the other list's event,
    // so the two lists do not empty each other in turn.
    autre->ViderSelection();
  }
  MettreAJourBoutons();
  if (AOrigine && FSurSelectionOrigine) FSurSelectionOrigine(this);
  if (!AOrigine && FSurSelectionDestination) FSurSelectionDestination(this);
  autre->Invalidate();
}

void TKVSkinTransfert::SourisEnfoncee(std::uint8_t AEtat, TKVSkinListe* AListe)
{
  // Set before the transfer starts, since SelectionChangee relies on it. Every press sets it anew,
  // so a simple press clears it.
  FDoubleClic = (AEtat & TKovalinListe::cDouble) != 0;
  if (!FDoubleClic) return;
  if (AListe == FListeOrigine)
    TransfererSelectionVersDestination();
  else
    TransfererSelectionVersOrigine();
}

void TKVSkinTransfert::SourisRelachee(TKVSkinListe* AListe)
{
  if (!FDoubleClic) return;
  // The double click is spent: the next press's selection is the user's again.
  FDoubleClic = false;
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    // Also drops the refused elements that the transfer had selected again. The buttons are
    // updated by hand afterwards because the guard keeps SelectionChangee from doing it.
    AListe->ViderSelection();
  }
  MettreAJourBoutons();
}

// ---------------------------------------------------------------------------
// Drag and drop.

void TKVSkinTransfert::DragSurOrigine(TDragControlKovalin& ADrag, TDragState, TListCoord, TListCoord)
{
  if (ADrag.Control() == &FListeDestination->Grille())
  {
    // The state of the button decides, so a drag is accepted exactly when the click would be
    // possible and the host's passage event is not asked again during the drag.
    const bool accepte = FBoutonVersOrigine->isEnabled();
    ADrag.SetAcceptDrag(accepte);
    ADrag.SetLookDragAction(dlaDeplacement);
    ADrag.SetHint(LoadResString(accepte ? KVSkinTransfert_RS_RetirerSelection
                                        : KVSkinTransfert_RS_ImpossibleRetirerSelection));
    return;
  }
  // Any other source is refused, the origin's own grid included: its elements form a set and have
  // no order to change by mouse.
  ADrag.SetAcceptDrag(false);
  ADrag.SetLookDragAction(dlaAucun);
}

void TKVSkinTransfert::DragSurDestination(TDragControlKovalin& ADrag, TDragState AEtat, TListCoord AOrigine,
                                          TListCoord ACible)
{
  if (ADrag.Control() == &FListeOrigine->Grille())
  {
    const bool accepte = FBoutonVersDestination->isEnabled();
    ADrag.SetAcceptDrag(accepte);
    ADrag.SetLookDragAction(dlaDeplacement);
    ADrag.SetHint(LoadResString(accepte ? KVSkinTransfert_RS_AjouterSelection
                                        : KVSkinTransfert_RS_ImpossibleAjouterSelection));
    return;
  }
  // From here on the destination's own lines are being moved; other sources and the end of the
  // drag leave the answer as it is.
  if (ADrag.Control() != &FListeDestination->Grille() || AEtat == dsDragLeave) return;
  ADrag.SetLookDragAction(dlaChangerPosition);
  const std::int32_t fixes = FListeDestination->FixedRows();
  // The last grid row that holds an element: 5 elements under one title row give 5 + 1 - 1 = row
  // 5.
  const std::int32_t dernier = FElementsDestination.Count + fixes - 1;
  if (AOrigine.Y < 0 || ACible.Y < 0 || AOrigine.Y > dernier || ACible.Y > dernier)
  {
    ADrag.SetLookDragAction(dlaAucun);
    ADrag.SetAcceptDrag(false);
    ADrag.SetHint("");
    return;
  }
  const std::int32_t ancienne = AOrigine.Y - fixes, nouvelle = ACible.Y - fixes;
  // Asked with the same position twice, the question is whether the line may move at all; the
  // second call below asks about the real target. This order gives a fixed line its own hint.
  if (FOnAcceptMove && !FOnAcceptMove(this, ancienne, ancienne))
  {
    ADrag.SetAcceptDrag(false);
    ADrag.SetHint(LoadResString(KVSkinTransfert_RS_LigneFixe));
    return;
  }
  if (FOnAcceptMove && !FOnAcceptMove(this, ancienne, nouvelle))
  {
    ADrag.SetAcceptDrag(false);
    ADrag.SetHint(LoadResString(FListeDestination->GetNbLignesSelectionnees() == 1 ? KVSkinTransfert_RS_DepotMonoRefuse
                                                                                  : KVSkinTransfert_RS_DepotMultiRefuse));
    return;
  }
  ADrag.SetAcceptDrag(true);
  // The mark is on the side where the line will land: above the target when moving up, below it
  // when moving down.
  ADrag.SetOverlayLine(ACible.Y < AOrigine.Y ? TDragControlKovalin::dlpTop : TDragControlKovalin::dlpBottom);
  ADrag.HintParDefaut();
}

void TKVSkinTransfert::DropOrigine(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord, TListCoord)
{
  // Each drop is handled once: by the origin, whether it gives or receives.
  if (AInfo == dtiReceiveDrop && ADrag.Control() == &FListeDestination->Grille())
    TransfererSelectionVersOrigine();
  else if (AInfo == dtiOuterDrop)
    TransfererSelectionVersDestination();
}

void TKVSkinTransfert::DropDestination(TDragControlKovalin&, TDropTargetInfo AInfo, TListCoord AOrigine,
                                       TListCoord ACible)
{
  // Exchanges between the two lists are left to DropOrigine. The step is the distance in rows and
  // applies to the whole selection: a drag from row 2 to row 5 gives +3. A drop on row 0 or on the
  // starting row does nothing.
  if (AInfo == dtiExchangePos && ACible.Y > 0 && ACible.Y != AOrigine.Y) DeplacerSelection(ACible.Y - AOrigine.Y);
}

// ---------------------------------------------------------------------------
// Hints.

void TKVSkinTransfert::AjouterHint(std::uint32_t AElement, const std::string& ATexte) { FHints.emplace(AElement, ATexte); }

std::string TKVSkinTransfert::HintElement(const TKVCustomSkinListe* AListe, std::int32_t ARow) const
{
  std::int32_t p = ARow - AListe->FixedRows();
  std::uint32_t e = 0;
  if (AListe == FListeOrigine)
  {
    if (p < 0 || p >= FElementsOrigine.Count) return {};
    e = FElementsOrigine.GetValue(p);
  }
  else
  {
    // With AvecCreation the lookup goes one position further: under one title row, row 1 reads
    // position 1 instead of 0.
    if (AListe->ORBOptions().Contient(AvecCreation)) ++p;
    if (p < 0 || p >= FElementsDestination.Count) return {};
    e = FElementsDestination.GetValue(p);
  }
  const auto i = FHints.find(e);
  return i == FHints.end() ? std::string() : i->second;
}

// ---------------------------------------------------------------------------
// Layout.

void TKVSkinTransfert::DoPostResize()
{
  TKVCustomSkinPanel::DoPostResize();
  Disposer();
}

void TKVSkinTransfert::Disposer()
{
  if (!FBoutonAucun || EnEtat(csDestroying)) return;
  const TKVButton* boutons[] = {FBoutonVersDestination, FBoutonVersOrigine, FBoutonTous, FBoutonAucun};
  std::int32_t b = 0, t = 0;
  for (const TKVButton* x : boutons)
  {
    // Each button's own size (the last layout widened them all to the widest then).
    const TPoint taille = x->TailleMesuree();
    // Falls back to the present width while no size has been measured. b ends as the widest button
    // and t as the sum of the heights, with 2 pixels after each.
    b = std::max(b, taille.X > 0 ? taille.X : x->width());
    t += (taille.Y > 0 ? taille.Y : x->height()) + 2;
  }
  const std::int32_t w = width(), h = height();
  // The lists share what the buttons leave, and an odd pixel goes to the destination. For a width
  // of 315 and buttons of 60: 127, 60 and 128. Narrower than the buttons, both lists get 0.
  const std::int32_t moitie = std::max(0, (w - b) / 2);
  FListeOrigine->SetBounds(0, 0, moitie, h);
  FPanneauBoutons->SetBounds(moitie, 0, b, h);
  FListeDestination->SetBounds(moitie + b, 0, moitie + std::max(0, (w - b) % 2), h);
  // Centres the stack: a height of 174 and four buttons of 25 give t = 108, a first button at 33
  // and the next ones at 60, 87 and 114.
  std::int32_t y = (FPanneauBoutons->height() - t) / 2;
  for (TKVButton* x : {FBoutonVersDestination, FBoutonVersOrigine, FBoutonTous, FBoutonAucun})
  {
    x->setGeometry(0, y, b, x->height());
    y += x->height() + 2;
  }
  AjusterColonnes();
}

void TKVSkinTransfert::AjusterColonnes()
{
  for (TKVSkinListe* l : {FListeOrigine, FListeDestination})
  {
    const std::int32_t n = l->ColCount();
    // ColCount is 1 from the creation even without a defined column, hence the second test; the
    // first also protects the divisions below.
    if (n <= 0 || l->GetNombreColonnes() == 0) continue;
    const std::int32_t place = std::max(0, l->width() - l->Disposition().GetLargeurHorsColonnes());
    // Equal shares, with the remainder on the last column: 100 pixels for 3 columns give 33, 33
    // and 34.
    for (std::int32_t c = 0; c < n; ++c) l->SetColWidths(c, place / n + (c == n - 1 ? place % n : 0));
  }
}

// ---------------------------------------------------------------------------
// ITransfertOrigineDestination.

TypeEnsemble<std::uint32_t> TKVSkinTransfert::GetSelectionDestination()
{
  // The result holds the selected lines, counted from 1, and not the elements on them.
  const std::set<std::uint32_t> s = FListeDestination->GetSelection();
  TypeEnsemble<std::uint32_t> r;
  r.Assign(std::vector<std::uint32_t>(s.begin(), s.end()));
  return r;
}

void TKVSkinTransfert::DeplacerElementDestination(std::int32_t ADe, std::int32_t AVers)
{
  // GetValue raises outside the list.
  const std::uint32_t e = FElementsDestination.GetValue(ADe);
  // Called for its check alone: both positions are verified before anything changes, which keeps
  // the erase and the insert within bounds.
  FElementsDestination.GetValue(AVers);
  std::vector<std::uint32_t> v = FElementsDestination.Items();
  v.erase(v.begin() + ADe);
  // AVers is the position in the finished list, after the removal: in A, B, C, D, moving 1 to 3
  // gives A, C, D, B.
  v.insert(v.begin() + AVers, e);
  FElementsDestination.Assign(v);
}

void TKVSkinTransfert::TrierDestination(const TComparateurType<std::uint32_t>& AComparateur)
{
  std::vector<std::uint32_t> v = FElementsDestination.Items();
  // The comparator gives a negative value when A goes before B. Equal elements keep their order.
  // The selection is not carried along: it stays on its lines, whatever elements they now hold.
  std::stable_sort(v.begin(), v.end(), [&](std::uint32_t A, std::uint32_t B) { return AComparateur(A, B) < 0; });
  FElementsDestination.Assign(v);
}

// Accepts an element that is already there, unlike AjouterElement, and does not refresh: the line
// counts follow at the next Rafraichir.
void TKVSkinTransfert::AjouterDestination(std::uint32_t AElement) { FElementsDestination.Append(AElement); }

bool TKVSkinTransfert::AjouterOrigine(std::uint32_t AElement) { return FElementsOrigine.Add(AElement); }

void TKVSkinTransfert::Vider()
{
  FElementsOrigine = TypeEnsemble<std::uint32_t>();
  FElementsDestination.Clear();
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    FListeOrigine->ViderSelection();
    FListeDestination->ViderSelection();
  }
  // The columns go as well as the elements, so they have to be added again before the control is
  // filled anew.
  FListeOrigine->ViderColonnes();
  FListeDestination->ViderColonnes();
}

void TKVSkinTransfert::Rafraichir()
{
  MettreAJourBoutons();
  MajNombresLignes();
  AjusterColonnes();
}

// Returns false when the chosen side already holds the element; the other side is not looked at. A
// caller that adds many can pass ARafraichir as false and call Rafraichir once at the end.
bool TKVSkinTransfert::AjouterElement(std::uint32_t AElement, bool AVersDestination, bool ARafraichir)
{
  bool ajoute = false;
  if (AVersDestination)
  {
    ajoute = !FElementsDestination.Contains(AElement);
    if (ajoute) FElementsDestination.Append(AElement);
  }
  else
    ajoute = FElementsOrigine.Add(AElement);
  if (ajoute && ARafraichir) Rafraichir();
  return ajoute;
}

void TKVSkinTransfert::RetirerElement(std::uint32_t AElement)
{
  TKVSkinListe* liste = nullptr;
  // The destination is searched first, and the origin only when it is not there; in both cases p
  // ends as the position on the side found. An unknown element changes nothing.
  std::int32_t p = FElementsDestination.IndexOf(AElement);
  if (p >= 0)
    liste = FListeDestination;
  else if (FElementsOrigine.FindPos(AElement, p) && FElementsOrigine.Count > 0)
    liste = FListeOrigine;
  if (!liste) return;
  const std::int32_t ligne = p + 1;
  std::set<std::uint32_t> selection;
  for (const std::uint32_t s : liste->GetSelection())
  {
    const auto l = static_cast<std::int32_t>(s);
    if (l < ligne) selection.insert(s);
    if (l > ligne) selection.insert(s - 1);
  }
  {
    TGardeSelectionTransfert garde(FSelectionInterne);
    liste->Grille().DefinirSelection(selection);
  }
  if (liste == FListeDestination)
    FElementsDestination.Delete(p);
  else
    RetirerDeEnsemble(FElementsOrigine, AElement);
}

void TKVSkinTransfert::SetOnMoveItem(TTriEvent AEvenement)
{
  FOnMoveItem = std::move(AEvenement);
  // DeplacerSelection reorders elements only through this event, so an empty one takes the arrows
  // away.
  FListeDestination->SetAvecBouton(bFlecheHaut, static_cast<bool>(FOnMoveItem));
}

void TKVSkinTransfert::SetLibellesBoutonsTout(const std::string& ATous, const std::string& AAucun)
{
  FBoutonTous->SetCaption(ATous);
  FBoutonAucun->SetCaption(AAucun);
  // New captions change the measured sizes, and with them the width left to the two lists.
  Disposer();
}

std::int32_t TKVSkinTransfert::AjouterColonne(bool ADestination, std::unique_ptr<TObject> AColonne)
{
  auto* colonne = dynamic_cast<TAbstractInfoColonne*>(AColonne.get());
  // An object of another type gives 0 and is destroyed with the parameter. Ownership is released
  // only once the cast has succeeded, then handed to the list.
  if (!colonne) return 0;
  AColonne.release();
  return (ADestination ? FListeDestination : FListeOrigine)->AjouterColonne(std::unique_ptr<TAbstractInfoColonne>(colonne));
}

void TKVSkinTransfert::ViderColonnes()
{
  FListeOrigine->ViderColonnes();
  FListeDestination->ViderColonnes();
}

void TKVSkinTransfert::FusionnerTitres()
{
  for (TKVSkinListe* l : {FListeDestination, FListeOrigine})
  {
    TKovalinListe& g = l->Grille();
    const std::vector<std::string> noms = g.NomsColonnesAffichees();
    // A title over several columns needs at least two. Otherwise all displayed columns join group
    // 1, which takes the long title of the first one.
    if (noms.size() <= 1) continue;
    for (const std::string& n : noms) g.DefinirGroupeTitre(n, 1, 0);
    if (TAbstractInfoColonne* premiere = g.ColonneAffichee(0)) g.DefinirLibelleGroupe(1, premiere->TitreLong);
  }
}

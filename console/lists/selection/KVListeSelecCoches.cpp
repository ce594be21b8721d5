// The selection list's choice model: each line's check state is the provider's initial
// state unless the user put the line in Coches or Decoches; clicks, Shift ranges, the title
// box and programmatic calls change those two sets, lines that cannot be checked together
// exclude each other, and without a check column the row selection stands in for checks.
// Every change goes to the provider (to adjust it), the grid, the container and the buttons.
#include <QApplication>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>

#include "console/lists/selection/KVListeSelec.h"
#include "console/framework/ChainesStd.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "framework/core/Dates.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// Mixed and pseudo states count as checked here, so DecocherIncompatibles treats such a line as a
// conflict just like a plainly checked one.
bool EstEtatCocheOuPseudo(TypeEtatCoche AEtat)
{
  return AEtat == cEtatCoche || AEtat == cEtatMixte || AEtat == cEtatPseudoCoche || AEtat == cEtatPseudoMixte;
}
bool EstPseudo(TypeEtatCoche AEtat) { return AEtat == cEtatPseudoCoche || AEtat == cEtatPseudoMixte; }
}  // namespace

// ---------------------------------------------------------------------------
// Setting one line, one click.

void TListeSelec::SetEtatCoche(std::int32_t ALigne, TypeEtatCoche AEtat, std::uint8_t AMode, bool APropager)
{
  if (!FContenu) return;
  const TypeEtatCoche e = FContenu->GetEtatCocheInitial(this, ALigne);
  if (AEtat == cEtatDecoche)
  {
    FCoches.erase(ALigne);
    // An initial pseudo state is not recorded as unchecked; only a real or mixed initial check
    // needs an entry to override it.
    if (e == cEtatCoche || e == cEtatMixte) FDecoches.insert(ALigne);
  }
  else if (AEtat == cEtatCoche)
  {
    FDecoches.erase(ALigne);
    if (e != cEtatCoche) FCoches.insert(ALigne);
    // The propagation cannot loop: DecocherIncompatibles calls back with cEtatDecoche, and that
    // branch propagates nothing.
    if (APropager) DecocherIncompatibles(ALigne);
  }
  else if (AEtat == cEtatMixte)
  {
    // Back to the initial state.
    FCoches.erase(ALigne);
    FDecoches.erase(ALigne);
    if (APropager) DecocherIncompatibles(ALigne);
  }
  // Mode 2 stays silent so that a caller changing several lines can notify once, after the sets
  // have settled.
  if (AMode != 2) NotifierChangementLigne(AEtat == cEtatCoche);
}

// Toggles a line together with its linked lines. The state before the click comes from the sets
// first, then from the provider's initial state. Mode 0 unchecks incompatible lines and notifies;
// mode 1 does neither, which leaves both to the caller.
void TListeSelec::ClicCoche(std::int32_t ALigne, std::uint8_t AMode)
{
  if (!FContenu || !FContenu->EstCocheModifiable(ALigne)) return;
  // Only the lines in this list are changed, so the clicked line has to be among them to move
  // itself.
  const std::vector<std::int32_t> liees = FContenu->GetLignesLiees(ALigne);
  const TypeEtatCoche e = FContenu->GetEtatCocheInitial(this, ALigne);
  TypeEtatCoche p = e;
  // A line that starts mixed goes through three clicks: the first puts it in FCoches, the second
  // moves it to FDecoches because e is not unchecked, and the third erases it there, which brings
  // the mixed state back.
  if (FCoches.contains(ALigne))
  {
    for (const std::int32_t l : liees) FCoches.erase(l);
    p = cEtatCoche;
  }
  else if (FDecoches.contains(ALigne))
  {
    for (const std::int32_t l : liees) FDecoches.erase(l);
    // Leaving FDecoches gives the line its initial check back, so lines that exclude it must go,
    // as after a fresh check.
    if (AMode != 1) DecocherIncompatibles(ALigne);
    p = cEtatDecoche;
  }
  const auto cocher = [&] {
    for (const std::int32_t l : liees)
    {
      FCoches.insert(l);
      FDecoches.erase(l);
      if (AMode != 1) DecocherIncompatibles(l);
    }
  };
  switch (p)
  {
    case cEtatCoche:
      if (e != cEtatDecoche)
        for (const std::int32_t l : liees) FDecoches.insert(l);
      break;
    case cEtatMixte: cocher(); break;
    case cEtatDecoche:
      // When e is checked or mixed, erasing the line from FDecoches above has already restored it;
      // adding it to FCoches too would skip the return to the initial state.
      if (e == cEtatDecoche) cocher();
      break;
    default: break;  // pseudo states do not move
  }
  // p is the state before the click, so leaving unchecked or mixed is reported as an addition.
  if (AMode == 0)
    for (std::size_t i = 0; i < liees.size(); ++i) NotifierChangementLigne(p == cEtatDecoche || p == cEtatMixte);
}

void TListeSelec::DecocherIncompatibles(std::int32_t ALigne)
{
  if (!FContenu) return;
  // Walks line numbers rather than the sets, because SetEtatCoche inserts and erases in those sets
  // during the loop.
  for (std::int32_t l = 0; l < FNbLignes; ++l)
  {
    if (l == ALigne || !EstEtatCocheOuPseudo(GetEtatCoche(l))) continue;
    if (FContenu->SontCochesCompatibles(this, l, ALigne)) continue;
    // The provider is told before the sets change, so it can still see the line as checked.
    FContenu->SurDecocheIncompatible(this, l);
    SetEtatCoche(l, cEtatDecoche, 2, true);
  }
}

// ---------------------------------------------------------------------------
// Telling a change.

bool TListeSelec::NotifierChangementCoche(bool AAjout, bool AParCoche)
{
  if (!FContenu) return false;
  // The provider works on copies; the sets are replaced only when it answers true. Rebuilding them
  // as sets also drops any duplicates it added.
  std::vector<std::int32_t> c(FCoches.begin(), FCoches.end()), d(FDecoches.begin(), FDecoches.end());
  const auto reprendre = [&] {
    FCoches = std::set<std::int32_t>(c.begin(), c.end());
    FDecoches = std::set<std::int32_t>(d.begin(), d.end());
  };
  if (FContenu->AjusterCochesApresChangement(this, AAjout, AParCoche, c, d)) reprendre();
  // Reloading the copies lets the second adjustment start from the accepted result of the first,
  // and discards edits made by a first call that answered false.
  c.assign(FCoches.begin(), FCoches.end());
  d.assign(FDecoches.begin(), FDecoches.end());
  // Only this second answer is returned, and it decides whether callers run the full
  // Actualiser(1).
  const bool resultat = FContenu->AjusterCoches(this, c, d);
  if (resultat) reprendre();
  // Without a check column the highlighted rows must follow the adjusted sets. The call raises
  // FSelectionProgrammee, so ListeChoixSurSelection does not take the new selection for a user's
  // and start over.
  if (!AOption(OptionsListeSelec::ColonneCoche)) SelectionnerRangsSansRequete(GetLignesCochees());
  if (FConteneur && !AOption(OptionsListeSelec::SansNotification)) FConteneur->SurChangementSelection(this);
  MettreAJourBoutons();
  return resultat;
}

void TListeSelec::NotifierChangementLigne(bool AAjout)
{
  // A repaint is enough when the provider adjusted nothing in its last step; otherwise the list is
  // refreshed.
  if (NotifierChangementCoche(AAjout))
    Actualiser(1);
  else
    FListeChoix->Invalidate();
  MettreAJourLibelleCoches();
}

void TListeSelec::MettreAJourLibelleCoches()
{
  TInfosLibelle* l = FListeChoix->LibelleSelection();
  if (!AOption(OptionsListeSelec::ColonneCoche) || !l->Visible() || l->Automatique()) return;
  // Counts the user's additions only: lines checked by their initial state are not in FCoches and
  // so not in this number.
  l->SetCaption(EntierAvecSeparateurMilliers(static_cast<std::int64_t>(FCoches.size())));
}

// ---------------------------------------------------------------------------
// Lists of lines.

void TListeSelec::CocherLignes(const std::vector<std::int32_t>& ALignes)
{
  if (!FContenu) return;
  const std::set<std::int32_t> t(ALignes.begin(), ALignes.end());
  const std::vector<std::int32_t> cochees = GetLignesCochees();
  // This snapshot can serve for the whole loop because mode 1 clicks do not uncheck incompatible
  // lines; linked lines are the one side effect, and faites covers them.
  const std::set<std::int32_t> c(cochees.begin(), cochees.end());
  std::set<std::int32_t> faites;
  const bool coche = AOption(OptionsListeSelec::ColonneCoche);
  for (std::int32_t i = 0; i < FNbLignes; ++i)
  {
    if (t.contains(i) == c.contains(i) || faites.contains(i)) continue;
    if (coche)
    {
      bool autoriser = FContenu->AutoriserChangementCoche(this, i, -1);
      FContenu->AvantChangementCoche(this, i, -1, autoriser);
      if (!autoriser) continue;
    }
    ClicCoche(i, 1);
    for (const std::int32_t l : FContenu->GetLignesLiees(i)) faites.insert(l);
  }
  // The mode 1 clicks were silent, so this one call reports the whole batch.
  NotifierChangementCoche(true);
  MettreAJourLibelleCoches();
  FListeChoix->Invalidate();
}

std::vector<std::int32_t> TListeSelec::GetLignesSelectionnees()
{
  if (!FSelectionPilotee) return GetLignesCochees();
  std::vector<std::int32_t> v;
  for (const std::uint32_t r : FListeChoix->Grille().LignesSelectionnees())
    if (static_cast<std::int32_t>(r) <= FNbLignes) v.push_back(static_cast<std::int32_t>(r) - 1);
  return v;
}

std::vector<std::int32_t> TListeSelec::GetLignesAutorisees()
{
  std::vector<std::int32_t> v;
  // FColonneCourante is a position among the visible columns, set by
  // ListeChoixSurRequeteSelection. With no valid current column there is nothing to ask the
  // provider about, and the result is empty.
  if (!FContenu || FColonneCourante < 0 ||
      FColonneCourante >= static_cast<std::int32_t>(FColonnes.RangsColonnesVisibles.size()))
    return v;
  const std::int32_t colonne = FColonnes.RangsColonnesVisibles[static_cast<std::size_t>(FColonneCourante)];
  for (std::int32_t l = 0; l < FNbLignes; ++l)
    if (FContenu->AutoriserChangementCoche(this, l, colonne)) v.push_back(l);
  return FiltrerLignesVisibles(v);
}

void TListeSelec::SelectionnerLignes(const std::vector<std::int32_t>& ALignes)
{
  if (FSelectionPilotee) SelectionnerRangsSansRequete(ALignes);
}

void TListeSelec::SelectionnerLignesGrille(const std::vector<std::int32_t>& ALignes)
{
  // The programmatic selection is muted in ListeChoixSurSelection, so the buttons and the
  // container have to be told here.
  SelectionnerRangsSansRequete(ALignes);
  MettreAJourBoutons();
  if (FConteneur) FConteneur->SurChangementSelection(this);
}

void TListeSelec::SelectionnerRangsSansRequete(const std::vector<std::int32_t>& ALignes)
{
  // The frame selects these rows itself: no selection request reaches the provider.
  std::vector<std::int32_t> rangs;
  rangs.reserve(ALignes.size());
  for (const std::int32_t l : ALignes)
    if (l >= 0 && l < FNbLignes) rangs.push_back(l + 1);
  // The previous value is restored rather than false, so a nested call does not lift the mute
  // while an outer one still needs it.
  const bool avant = std::exchange(FSelectionProgrammee, true);
  FListeChoix->Grille().SelectionnerLignes(rangs);
  FSelectionProgrammee = avant;
  FListeChoix->Invalidate();
}

// ---------------------------------------------------------------------------
// The mouse.

TListeSelec::TCelluleSouris TListeSelec::CelluleSouris(std::int32_t X, std::int32_t Y) const
{
  TCelluleSouris r;
  const TListCoord c = FListeChoix->MouseCoord(X, Y);
  r.Col = c.X;
  r.Rang = c.Y;
  if (c.X < 0 || c.Y < 0) return r;
  r.Valide = true;
  r.Colonne = ColonneListeVersContenu(c.X);
  r.Ligne = GetLigneDeRang(c.Y);
  // Title rows get negative numbers counted up to the data: with two title rows, row 0 gives -2
  // and row 1 gives -1. ListeChoixMouseDown recognises a title by that sign.
  if (c.Y < NbLignesTitre()) r.LigneTitre = c.Y - NbLignesTitre();
  return r;
}

void TListeSelec::ListeChoixMouseDown(TObject*, Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift,
                                      std::int32_t X, std::int32_t Y)
{
  using namespace OptionsListeSelec;
  if (!FContenu) return;
  FPointDernierAppui = TPoint{X, Y};
  const TCelluleSouris c = CelluleSouris(X, Y);
  const bool titre = c.Valide && c.LigneTitre < 0;
  const bool creation = c.Valide && !titre && EstLigneCreation(c.Ligne);
  const bool donnee = c.Valide && !titre && !creation && c.Ligne >= 0 && c.Ligne < FNbLignes;
  const bool colonneAffichee = c.Colonne >= 0;
  bool shift = (AShift & TKovalinListe::cShift) != 0;
  const TPoint point{X, Y};
  // Clears both marks that step 5 requires, so a later double click cannot validate on the
  // strength of an older click.
  const auto oublierClic = [this] {
    FInstantDernierClic = 0;
    FPremierChangement = false;
  };

  // 1. The owner's right click.
  if (AButton == Qt::RightButton && donnee && FSurClicDroit)
  {
    FSurClicDroit(this, c.Ligne, c.Colonne);
    return;
  }
  // 2. The anchor of Shift ranges (a Shift click that sets it acts as a plain click).
  if (donnee && (!shift || FLigneAncre < 0))
  {
    FLigneAncre = c.Ligne;
    shift = false;
  }
  // 3. The provider hears the click.
  if (titre)
    FContenu->SurClicTitre(this, c.LigneTitre, c.Colonne, point);
  else if (c.Valide && (donnee || creation))
    FContenu->SurClicCellule(this, c.Ligne, c.Colonne, AShift, point);

  // 4. Checks only, never on the creation line.
  const bool coche = AOption(ColonneCoche);
  if ((!coche && !AOption(SansSelectionParClic)) || creation || !c.Valide) return;
  if (AButton != Qt::LeftButton)
  {
    oublierClic();
    return;
  }
  if (!coche)
  {
    if (donnee)
    {
      bool autoriser = true;
      // The answer is not used: without a check column this call only informs the provider, and
      // nothing is toggled here.
      FContenu->AvantChangementCoche(this, c.Ligne, c.Colonne, autoriser);
    }
    oublierClic();
    return;
  }
  const bool editable = AOption(EditionCellules) && colonneAffichee &&
                        std::find(FColonnesEditables.begin(), FColonnesEditables.end(), c.Colonne) !=
                            FColonnesEditables.end();

  // 5. The press of a double click validates the first change since the load.
  if ((AShift & TKovalinListe::cDouble) && donnee)
  {
    if (!editable)
    {
      const std::int64_t delai = QGuiApplication::styleHints()->mouseDoubleClickInterval();
      if (FInstantDernierClic != 0 && FPremierChangement && FCoches.size() == 1 && FDecoches.empty() &&
          TickCountActuel() - FInstantDernierClic <= delai && PeutValider())
      {
        FInstantDernierClic = 0;
        Valider();
        return;
      }
    }
    FInstantDernierClic = 0;
    // Returning here keeps the second press from reaching step 8, where it would toggle the line
    // back.
    return;
  }
  // 6. A grouping line is not toggled by its text; a driven selection only by its box.
  if (donnee && c.Colonne != -1 && (FContenu->EstLigneCumul(this, c.Ligne) || FSelectionPilotee))
  {
    oublierClic();
    return;
  }
  // 7. A Shift range gives the anchor's state to the lines up to the click.
  if (donnee && shift && FLigneAncre >= 0)
  {
    FPremierChangement = false;
    TypeEtatCoche s = GetEtatCoche(FLigneAncre);
    // A mixed or pseudo-mixed anchor joins the range because it must itself become checked. From
    // anchor 3 to a click on 6, the range is 4 to 6, or 3 to 6 with such an anchor.
    const bool avecAncre = s == cEtatMixte || s == cEtatPseudoMixte;
    if (s == cEtatMixte || s == cEtatPseudoCoche || s == cEtatPseudoMixte) s = cEtatCoche;
    std::vector<std::int32_t> plage;
    for (std::int32_t l = std::min(FLigneAncre, c.Ligne); l <= std::max(FLigneAncre, c.Ligne); ++l)
      if (l != FLigneAncre || avecAncre) plage.push_back(l);
    FContenu->AppliquerEtatCoche(this, s, plage);
    NotifierChangementCoche(true);
    FInstantDernierClic = 0;
    FListeChoix->Invalidate();
    return;
  }
  // 8. One line, or the title box.
  const std::int32_t ligne = titre ? -1 : c.Ligne;
  // Read before the provider is consulted, so that the last branch can tell whether the line
  // turned pseudo-checked during those calls; if so, its incompatible lines are unchecked although
  // the click was refused.
  const TypeEtatCoche s = GetEtatCoche(ligne);
  bool autoriser = FContenu->AutoriserChangementCoche(this, ligne, c.Colonne);
  FContenu->AvantChangementCoche(this, ligne, c.Colonne, autoriser);
  if (autoriser && titre)
  {
    if (c.Colonne == -1)
      ClicTitreCoche();
    else
      FContenu->SurClicTitre(this, c.LigneTitre, c.Colonne, point);
  }
  else if (autoriser && donnee)
  {
    FInstantDernierClic = TickCountActuel();
    if (!editable)
    {
      // Must be computed before ClicCoche, which changes the sets it tests.
      FPremierChangement = FCoches.empty() && FDecoches.empty() && !AOption(SansNotification);
      ClicCoche(c.Ligne, 0);
    }
    return;
  }
  else if (!autoriser && donnee && s == cEtatDecoche && EstPseudo(GetEtatCoche(c.Ligne)))
    DecocherIncompatibles(c.Ligne);
  // 9. Nothing toggled.
  oublierClic();
}

void TListeSelec::ClicTitreCoche()
{
  // Needs FContenu set, which the mouse handler checks first. The provider receives the checked
  // lines and the title state and may cancel by returning false; CocherLignes then toggles only
  // what differs from the resulting list.
  std::vector<std::int32_t> lignes = GetLignesCochees();
  const TypeEtatCoche t =
      AOption(OptionsListeSelec::SansCocheTitre) ? cEtatDecoche : FContenu->GetEtatCocheTitre(this);
  if (!FContenu->GetLignesACocherDepuisTitre(this, t, lignes)) return;
  CocherLignes(lignes);
  NotifierChangementCoche(true);
}

void TListeSelec::ListeChoixMouseUp(TObject*, Qt::MouseButton, TKovalinListe::TEtatTouches, std::int32_t, std::int32_t) {}

// ---------------------------------------------------------------------------
// The row selection without a check column.

void TListeSelec::ListeChoixSurSelection(TObject*)
{
  using namespace OptionsListeSelec;
  // Selections made by this class raise the flag and stop here; otherwise the sets would be
  // rebuilt from rows that were derived from them.
  if (!FContenu || FSelectionProgrammee) return;
  FContenu->SurSelection(this);
  if (AOption(SansSelectionParClic))
  {
    if (!FListeChoix->Grille().LignesSelectionnees().empty()) SelectionnerRangsSansRequete({});
    return;
  }
  // A driven selection is separate from the checks, so FCoches and FDecoches stay untouched.
  if (FSelectionPilotee)
  {
    MettreAJourBoutons();
    if (FConteneur) FConteneur->SurChangementSelection(this);
    return;
  }
  TKovalinListe& g = FListeChoix->Grille();
  if (AOption(SelectionCellules))
  {
    FCellulesSelectionnees.clear();
    for (const TListCoord& cell : g.CellulesSelectionnees())
      FCellulesSelectionnees.push_back(
          TypeCoordListeSelec::Create(ColonneListeVersContenu(cell.X), GetLigneDeRang(cell.Y)));
  }
  const std::set<std::int32_t> avant = FCoches;
  // From here the selected rows are the whole choice, so the sets are rebuilt from scratch; avant
  // keeps the old one for comparison.
  FCoches.clear();
  FDecoches.clear();
  const std::set<std::uint32_t> rangs = g.LignesSelectionnees();
  std::vector<std::int32_t> retires;
  for (const std::uint32_t r : rangs)
  {
    const std::int32_t ligne = static_cast<std::int32_t>(r) - 1;
    if (ligne >= FNbLignes) continue;
    // The current line, set by the selection request, wins: a selected line incompatible with it
    // is left out of FCoches and its row is deselected below, under the flag.
    if (ligne != FLigneCourante && FLigneCourante >= 0 && !FContenu->SontCochesCompatibles(this, FLigneCourante, ligne))
      retires.push_back(static_cast<std::int32_t>(r));
    else
      FCoches.insert(ligne);
  }
  if (!retires.empty())
  {
    const bool p = std::exchange(FSelectionProgrammee, true);
    for (const std::int32_t r : retires) g.DeselectionnerLigne(r);
    FSelectionProgrammee = p;
  }
  // A single line is an addition if it was not selected before; otherwise sizes decide. Going from
  // {5} to {5, 6} is an addition, from {5, 6} to {5} is not.
  const bool ajout = FCoches.size() == 1 ? !avant.contains(*FCoches.begin()) : FCoches.size() >= avant.size();
  if (NotifierChangementCoche(ajout, false))
  {
    // A double click on a multi-line cell may still start its editing meanwhile.
    QTimer::singleShot(OptionsLibrairies.GuiKovalin.DelaiEditabiliteDoubleClicMultilignes, this, [this] { Actualiser(1); });
  }
}

bool TListeSelec::ListeChoixSurRequeteSelection(TObject*, TListCoord ACellule)
{
  using namespace OptionsListeSelec;
  if (FSelectionProgrammee || AOption(SansSelectionParClic) || !FContenu) return true;
  // The current line and column are stored before the provider decides, so even a refused request
  // moves them.
  FLigneCourante = GetLigneDeRang(ACellule.Y);
  // The check column takes grid column 0, so with it grid column 3 is visible position 2, and a
  // click on the box gives -1, which is accepted below without asking the provider.
  FColonneCourante = ACellule.X - (AOption(ColonneCoche) ? 1 : 0);
  const auto nb = static_cast<std::int32_t>(FColonnes.RangsColonnesVisibles.size());
  if (FColonneCourante < 0 || FColonneCourante >= nb) return true;
  const std::int32_t colonne = FColonnes.RangsColonnesVisibles[static_cast<std::size_t>(FColonneCourante)];
  bool autoriser = FContenu->AutoriserChangementCoche(this, FLigneCourante, colonne);
  const bool extension = AOption(MultiSelection) && !AOption(ColonneCoche) &&
                         (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  // While Shift extends a multiple selection, AvantChangementCoche is not called; the
  // authorisation above still applies.
  if (!extension) FContenu->AvantChangementCoche(this, FLigneCourante, colonne, autoriser);
  return autoriser;
}

void TListeSelec::ListeChoixSelectKind(TKVCustomSkinListe*, std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AKind)
{
  if (!FContenu || ARow < FListeChoix->FixedRows()) return;
  const std::int32_t colonne = ColonneListeVersContenu(ACol);
  // Title rows and columns without a content column keep the AKind the grid passed in.
  if (colonne < 0) return;
  FContenu->GetTypeSelectionCellule(this, colonne, GetLigneDeRang(ARow), AKind);
}

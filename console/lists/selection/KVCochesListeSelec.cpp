/*
 * Keeps the check state of a selection list's lines as overrides of the initial state given by the
 * content provider: FCoches holds the lines forced to checked, FDecoches those forced to
 * unchecked, and a line in neither shows its initial state. Box clicks, title clicks, Shift ranges
 * and, without a check column, row selections end in these two sets. NotifierChangementCoche then
 * lets the provider adjust them and tells the container. The row selection handler judges
 * compatibility against the current line stored by the selection request handler, so the request
 * has to come first.
 */
#include "console/lists/selection/KVCochesListeSelec.h"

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
// Mixed and pseudo states count as checked here, so DecocherIncompatibles also examines lines that
// are only partly checked or checked by the provider's pseudo state.
bool EstEtatCocheOuPseudo(TypeEtatCoche AEtat)
{
  return AEtat == cEtatCoche || AEtat == cEtatMixte || AEtat == cEtatPseudoCoche || AEtat == cEtatPseudoMixte;
}
bool EstPseudo(TypeEtatCoche AEtat) { return AEtat == cEtatPseudoCoche || AEtat == cEtatPseudoMixte; }
}  // namespace

// ---------------------------------------------------------------------------
// Read side.

TypeEtatCoche TCochesListeSelec::GetEtatCoche(std::int32_t ALigne)
{
  // The order of the tests matters: a negative line means the title, whose state comes from the
  // provider, and an override wins over the initial state. A line initially checked but present in
  // FDecoches therefore reads as unchecked.
  if (!FListe.FContenu) return cEtatDecoche;
  if (ALigne < 0) return FListe.FContenu->GetEtatCocheTitre(&FListe);
  if (FCoches.contains(ALigne)) return cEtatCoche;
  if (FDecoches.contains(ALigne)) return cEtatDecoche;
  return FListe.FContenu->GetEtatCocheInitial(&FListe, ALigne);
}

// Counts the lines whose check may be changed, whatever their present state; it is not the number
// of checked lines.
std::int32_t TCochesListeSelec::GetNbChoix()
{
  if (!FListe.FContenu) return 0;
  std::int32_t n = 0;
  for (std::int32_t l = 0; l < FListe.FNbLignes; ++l)
    if (FListe.FContenu->EstCocheModifiable(l)) ++n;
  return n;
}

std::vector<std::int32_t> TCochesListeSelec::GetLignesAvecCoche()
{
  std::vector<std::int32_t> v;
  if (!FListe.FContenu) return v;
  for (std::int32_t l = 0; l < FListe.FNbLignes; ++l)
    if (FListe.FContenu->EstCochable(l)) v.push_back(l);
  return v;
}

std::vector<std::int32_t> TCochesListeSelec::GetLignesCochesEditables()
{
  std::vector<std::int32_t> v;
  if (!FListe.FContenu) return v;
  for (std::int32_t l = 0; l < FListe.FNbLignes; ++l)
    if (FListe.FContenu->EstCocheModifiable(l)) v.push_back(l);
  return v;
}

// Works from the initial states alone: FCoches and FDecoches are not consulted, and a line
// initially mixed is left out.
std::vector<std::int32_t> TCochesListeSelec::GetLignesCocheesNonEditables()
{
  std::vector<std::int32_t> v;
  if (!FListe.FContenu) return v;
  for (const auto& [l, e] : FListe.FEtatsInitiaux)
    if (e == cEtatCoche && FListe.FContenu->EstCochable(l) && !FListe.FContenu->EstCocheModifiable(l)) v.push_back(l);
  return v;
}

// Only lines that have an entry in FEtatsInitiaux can be returned, even when the state asked for
// is cEtatDecoche. Overrides made since are ignored, unlike in GetLignesDEtatsCoches.
std::vector<std::int32_t> TCochesListeSelec::GetLignesDEtatCocheInitial(TypeEtatCoche AEtatInitial)
{
  std::vector<std::int32_t> v;
  if (!FListe.FContenu) return v;
  for (const auto& [l, e] : FListe.FEtatsInitiaux)
    if (e == AEtatInitial && FListe.FContenu->EstCochable(l)) v.push_back(l);
  return v;
}

// Filters on the present state through GetEtatCoche, so overrides count.
std::vector<std::int32_t> TCochesListeSelec::GetLignesDEtatsCoches(TypeEtatsCoche AEtats)
{
  std::vector<std::int32_t> v;
  if (!FListe.FContenu) return v;
  for (std::int32_t l = 0; l < FListe.FNbLignes; ++l)
    if (FListe.FContenu->EstCochable(l) && AEtats.Contient(GetEtatCoche(l))) v.push_back(l);
  return v;
}

TypeEtatCoche TCochesListeSelec::CalculerEtatCocheTitre()
{
  const TypeEtatsCoche coches{cEtatCoche, cEtatMixte, cEtatPseudoCoche, cEtatPseudoMixte};
  const auto cochees = FListe.FiltrerLignesVisibles(GetLignesDEtatsCoches(coches));
  if (cochees.empty()) return cEtatDecoche;
  // Both lists are built by the same ascending scan of the lines, which is what lets a plain
  // vector comparison tell whether they hold the same lines.
  return cochees == FListe.FiltrerLignesVisibles(GetLignesAvecCoche()) ? cEtatCoche : cEtatMixte;
}

// Turns the title's present state into the lines to be checked after a click on it. ALignes is the
// full wanted set, not a list of changes, and false means that the title has no box. A pseudo
// state keeps the caller's ALignes, reduced to the visible lines.
bool TCochesListeSelec::LignesACocherDepuisTitreParDefaut(TypeEtatCoche AEtatTitre, std::vector<std::int32_t>& ALignes)
{
  if (FListe.AOption(OptionsListeSelec::SansCocheTitre)) return false;
  // The two lists cannot overlap, since one requires a modifiable check and the other excludes it.
  // Fixed checked lines are added because the result must name every line that is to stay checked.
  const auto toutes = [this] {
    auto v = GetLignesCochesEditables();
    const auto b = GetLignesCocheesNonEditables();
    v.insert(v.end(), b.begin(), b.end());
    return v;
  };
  switch (AEtatTitre)
  {
    // From unchecked, the title first brings back the initially checked lines; only if there are
    // none does it take them all. From checked, it keeps just those the user cannot uncheck.
    case cEtatDecoche:
      ALignes = GetLignesDEtatCocheInitial(cEtatCoche);
      if (ALignes.empty()) ALignes = toutes();
      break;
    case cEtatCoche:
      ALignes = GetLignesCocheesNonEditables();
      break;
    case cEtatMixte:
      ALignes = toutes();
      break;
    default:
      break;
  }
  ALignes = FListe.FiltrerLignesVisibles(ALignes);
  return true;
}

// ---------------------------------------------------------------------------
// Setting one line, one click.

void TCochesListeSelec::SetEtatCoche(std::int32_t ALigne, TypeEtatCoche AEtat, std::uint8_t AMode, bool APropager)
{
  if (!FListe.FContenu) return;
  // Overrides are stored only where they differ from the initial state: checking an initially
  // checked line just removes it from FDecoches, and unchecking an initially unchecked one just
  // removes it from FCoches. An initial pseudo state gets no entry in FDecoches, so unchecking
  // such a line leaves it pseudo.
  const TypeEtatCoche e = FListe.FContenu->GetEtatCocheInitial(&FListe, ALigne);
  if (AEtat == cEtatDecoche)
  {
    FCoches.erase(ALigne);
    if (e == cEtatCoche || e == cEtatMixte) FDecoches.insert(ALigne);
  }
  else if (AEtat == cEtatCoche)
  {
    FDecoches.erase(ALigne);
    if (e != cEtatCoche) FCoches.insert(ALigne);
    if (APropager) DecocherIncompatibles(ALigne);
  }
  else if (AEtat == cEtatMixte)
  {
    // Back to the initial state.
    FCoches.erase(ALigne);
    FDecoches.erase(ALigne);
    if (APropager) DecocherIncompatibles(ALigne);
  }
  // Mode 2 stays silent, for callers such as DecocherIncompatibles that change several lines
  // within one operation.
  if (AMode != 2) NotifierChangementLigne(AEtat == cEtatCoche);
}

// Moves a line and its linked lines to the next state. An initially mixed line cycles from mixed
// to checked, to unchecked, then back to mixed; the others alternate between two states. Only the
// lines returned by GetLignesLiees are changed, so that list must include ALigne itself. Mode 0
// notifies; mode 1 neither notifies nor unchecks incompatible lines.
void TCochesListeSelec::ClicCoche(std::int32_t ALigne, std::uint8_t AMode)
{
  if (!FListe.FContenu || !FListe.FContenu->EstCocheModifiable(ALigne)) return;
  const std::vector<std::int32_t> liees = FListe.FContenu->GetLignesLiees(ALigne);
  const TypeEtatCoche e = FListe.FContenu->GetEtatCocheInitial(&FListe, ALigne);
  // p becomes the state before the click, while e stays the initial one. Example: an initially
  // checked line has p = cEtatCoche and enters FDecoches; the next click removes it from there,
  // sets p = cEtatDecoche and, as e is not cEtatDecoche, adds nothing, so the initial check shows
  // again.
  TypeEtatCoche p = e;
  if (FCoches.contains(ALigne))
  {
    for (const std::int32_t l : liees) FCoches.erase(l);
    p = cEtatCoche;
  }
  else if (FDecoches.contains(ALigne))
  {
    for (const std::int32_t l : liees) FDecoches.erase(l);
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
      if (e == cEtatDecoche) cocher();
      break;
    default: break;  // pseudo states do not move
  }
  // One notification is sent for each linked line; it counts as an addition when the click left
  // the unchecked or mixed state.
  if (AMode == 0)
    for (std::size_t i = 0; i < liees.size(); ++i) NotifierChangementLigne(p == cEtatDecoche || p == cEtatMixte);
}

// The line just checked wins: other checked lines that the provider declares incompatible with it
// are unchecked. The provider hears of each one before its state changes.
void TCochesListeSelec::DecocherIncompatibles(std::int32_t ALigne)
{
  if (!FListe.FContenu) return;
  for (std::int32_t l = 0; l < FListe.FNbLignes; ++l)
  {
    if (l == ALigne || !EstEtatCocheOuPseudo(GetEtatCoche(l))) continue;
    if (FListe.FContenu->SontCochesCompatibles(&FListe, l, ALigne)) continue;
    FListe.FContenu->SurDecocheIncompatible(&FListe, l);
    // Unchecking never calls back into this method, so the scan does not recurse, and mode 2
    // leaves the notification to the caller.
    SetEtatCoche(l, cEtatDecoche, 2, true);
  }
}

// ---------------------------------------------------------------------------
// Telling a change.

bool TCochesListeSelec::NotifierChangementCoche(bool AAjout, bool AParCoche)
{
  if (!FListe.FContenu) return false;
  std::vector<std::int32_t> c(FCoches.begin(), FCoches.end()), d(FDecoches.begin(), FDecoches.end());
  const auto reprendre = [&] {
    FCoches = std::set<std::int32_t>(c.begin(), c.end());
    FDecoches = std::set<std::int32_t>(d.begin(), d.end());
  };
  if (FListe.FContenu->AjusterCochesApresChangement(&FListe, AAjout, AParCoche, c, d)) reprendre();
  // The vectors are reloaded so that the second call starts from the sets as they stand, without
  // anything left in the vectors by a first call that returned false.
  c.assign(FCoches.begin(), FCoches.end());
  d.assign(FDecoches.begin(), FDecoches.end());
  const bool resultat = FListe.FContenu->AjusterCoches(&FListe, c, d);
  if (resultat) reprendre();
  // Without a check column the selected rows are the display of the checks, so they must follow
  // any adjustment.
  if (!FListe.AOption(OptionsListeSelec::ColonneCoche)) FListe.SelectionnerRangsSansRequete(FListe.GetLignesCochees());
  if (FListe.FConteneur && !FListe.AOption(OptionsListeSelec::SansNotification)) FListe.FConteneur->SurChangementSelection(&FListe);
  FListe.MettreAJourBoutons();
  return resultat;
}

void TCochesListeSelec::NotifierChangementLigne(bool AAjout)
{
  if (NotifierChangementCoche(AAjout))
    FListe.Actualiser(1);
  else
    FListe.FListeChoix->Invalidate();
  MettreAJourLibelleCoches();
}

void TCochesListeSelec::MettreAJourLibelleCoches()
{
  TInfosLibelle* l = FListe.FListeChoix->LibelleSelection();
  if (!FListe.AOption(OptionsListeSelec::ColonneCoche) || !l->Visible() || l->Automatique()) return;
  // The number shown is that of the explicit checks in FCoches; lines checked only by their
  // initial state are not in it.
  l->SetCaption(EntierAvecSeparateurMilliers(static_cast<std::int64_t>(FCoches.size())));
}

// ---------------------------------------------------------------------------
// Lists of lines.

void TCochesListeSelec::CocherLignes(const std::vector<std::int32_t>& ALignes)
{
  if (!FListe.FContenu) return;
  const std::set<std::int32_t> t(ALignes.begin(), ALignes.end());
  const std::vector<std::int32_t> cochees = FListe.GetLignesCochees();
  const std::set<std::int32_t> c(cochees.begin(), cochees.end());
  // Prevents a linked line from being toggled twice. If 3 and 4 are linked and both wanted,
  // clicking 3 checks both; as c dates from before the loop, 4 would still look unchecked and its
  // click would undo the pair.
  std::set<std::int32_t> faites;
  const bool coche = FListe.AOption(OptionsListeSelec::ColonneCoche);
  for (std::int32_t i = 0; i < FListe.FNbLignes; ++i)
  {
    if (t.contains(i) == c.contains(i) || faites.contains(i)) continue;
    if (coche)
    {
      bool autoriser = FListe.FContenu->AutoriserChangementCoche(&FListe, i, -1);
      FListe.FContenu->AvantChangementCoche(&FListe, i, -1, autoriser);
      if (!autoriser) continue;
    }
    ClicCoche(i, 1);
    for (const std::int32_t l : FListe.FContenu->GetLignesLiees(i)) faites.insert(l);
  }
  NotifierChangementCoche(true);
  MettreAJourLibelleCoches();
  FListe.FListeChoix->Invalidate();
}

// ---------------------------------------------------------------------------
// The mouse.

void TCochesListeSelec::ListeChoixMouseDown(TObject*, Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift,
                                      std::int32_t X, std::int32_t Y)
{
  using namespace OptionsListeSelec;
  if (!FListe.FContenu) return;
  FListe.FPointDernierAppui = TPoint{X, Y};
  const auto c = FListe.CelluleSouris(X, Y);
  const bool titre = c.Valide && c.LigneTitre < 0;
  const bool creation = c.Valide && !titre && FListe.EstLigneCreation(c.Ligne);
  const bool donnee = c.Valide && !titre && !creation && c.Ligne >= 0 && c.Ligne < FListe.FNbLignes;
  const bool colonneAffichee = c.Colonne >= 0;
  bool shift = (AShift & TKovalinListe::cShift) != 0;
  const TPoint point{X, Y};
  // An instant of 0 means that no click is pending, so the next double click cannot validate.
  const auto oublierClic = [this] {
    FInstantDernierClic = 0;
    FPremierChangement = false;
  };

  // 1. The owner's right click.
  if (AButton == Qt::RightButton && donnee && FListe.FSurClicDroit)
  {
    FListe.FSurClicDroit(&FListe, c.Ligne, c.Colonne);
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
    FListe.FContenu->SurClicTitre(&FListe, c.LigneTitre, c.Colonne, point);
  else if (c.Valide && (donnee || creation))
    FListe.FContenu->SurClicCellule(&FListe, c.Ligne, c.Colonne, AShift, point);

  // 4. Checks only, never on the creation line.
  const bool coche = FListe.AOption(ColonneCoche);
  if ((!coche && !FListe.AOption(SansSelectionParClic)) || creation || !c.Valide) return;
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
      FListe.FContenu->AvantChangementCoche(&FListe, c.Ligne, c.Colonne, autoriser);
    }
    oublierClic();
    return;
  }
  const bool editable = FListe.AOption(EditionCellules) && colonneAffichee &&
                        std::find(FListe.FColonnesEditables.begin(), FListe.FColonnesEditables.end(), c.Colonne) !=
                            FListe.FColonnesEditables.end();

  // 5. The press of a double click validates the first change since the load.
  if ((AShift & TKovalinListe::cDouble) && donnee)
  {
    if (!editable)
    {
      const std::int64_t delai = QGuiApplication::styleHints()->mouseDoubleClickInterval();
      if (FInstantDernierClic != 0 && FPremierChangement && FCoches.size() == 1 && FDecoches.empty() &&
          TickCountActuel() - FInstantDernierClic <= delai && FListe.PeutValider())
      {
        FInstantDernierClic = 0;
        FListe.Valider();
        return;
      }
    }
    FInstantDernierClic = 0;
    return;
  }
  // 6. A grouping line is not toggled by its text; a driven selection only by its box.
  if (donnee && c.Colonne != -1 && (FListe.FContenu->EstLigneCumul(&FListe, c.Ligne) || FListe.FSelectionPilotee))
  {
    oublierClic();
    return;
  }
  // 7. A Shift range gives the anchor's state to the lines up to the click.
  if (donnee && shift && FLigneAncre >= 0)
  {
    FPremierChangement = false;
    TypeEtatCoche s = GetEtatCoche(FLigneAncre);
    const bool avecAncre = s == cEtatMixte || s == cEtatPseudoMixte;
    if (s == cEtatMixte || s == cEtatPseudoCoche || s == cEtatPseudoMixte) s = cEtatCoche;
    std::vector<std::int32_t> plage;
    for (std::int32_t l = std::min(FLigneAncre, c.Ligne); l <= std::max(FLigneAncre, c.Ligne); ++l)
      if (l != FLigneAncre || avecAncre) plage.push_back(l);
    FListe.FContenu->AppliquerEtatCoche(&FListe, s, plage);
    NotifierChangementCoche(true);
    FInstantDernierClic = 0;
    FListe.FListeChoix->Invalidate();
    return;
  }
  // 8. One line, or the title box.
  const std::int32_t ligne = titre ? -1 : c.Ligne;
  const TypeEtatCoche s = GetEtatCoche(ligne);
  bool autoriser = FListe.FContenu->AutoriserChangementCoche(&FListe, ligne, c.Colonne);
  // The second call receives the first one's answer and has the last word on it.
  FListe.FContenu->AvantChangementCoche(&FListe, ligne, c.Colonne, autoriser);
  if (autoriser && titre)
  {
    if (c.Colonne == -1)
      ClicTitreCoche();
    else
      FListe.FContenu->SurClicTitre(&FListe, c.LigneTitre, c.Colonne, point);
  }
  else if (autoriser && donnee)
  {
    FInstantDernierClic = TickCountActuel();
    if (!editable)
    {
      // Must be read before ClicCoche, which fills one of the sets.
      FPremierChangement = FCoches.empty() && FDecoches.empty() && !FListe.AOption(SansNotification);
      ClicCoche(c.Ligne, 0);
    }
    return;
  }
  else if (!autoriser && donnee && s == cEtatDecoche && EstPseudo(GetEtatCoche(c.Ligne)))
    DecocherIncompatibles(c.Ligne);
  // 9. Nothing toggled.
  oublierClic();
}

// Needs a provider, which ListeChoixMouseDown has tested. The list starts with the present checks,
// and the provider can stop the operation by returning false.
void TCochesListeSelec::ClicTitreCoche()
{
  std::vector<std::int32_t> lignes = FListe.GetLignesCochees();
  const TypeEtatCoche t =
      FListe.AOption(OptionsListeSelec::SansCocheTitre) ? cEtatDecoche : FListe.FContenu->GetEtatCocheTitre(&FListe);
  if (!FListe.FContenu->GetLignesACocherDepuisTitre(&FListe, t, lignes)) return;
  CocherLignes(lignes);
  NotifierChangementCoche(true);
}

// ---------------------------------------------------------------------------
// The row selection without a check column.

void TCochesListeSelec::ListeChoixSurSelection(TObject*)
{
  using namespace OptionsListeSelec;
  if (!FListe.FContenu || FListe.FSelectionProgrammee) return;
  FListe.FContenu->SurSelection(&FListe);
  if (FListe.AOption(SansSelectionParClic))
  {
    if (!FListe.FListeChoix->Grille().LignesSelectionnees().empty()) FListe.SelectionnerRangsSansRequete({});
    return;
  }
  if (FListe.FSelectionPilotee)
  {
    FListe.MettreAJourBoutons();
    if (FListe.FConteneur) FListe.FConteneur->SurChangementSelection(&FListe);
    return;
  }
  TKovalinListe& g = FListe.FListeChoix->Grille();
  if (FListe.AOption(SelectionCellules))
  {
    FListe.FCellulesSelectionnees.clear();
    for (const TListCoord& cell : g.CellulesSelectionnees())
      FListe.FCellulesSelectionnees.push_back(
          TypeCoordListeSelec::Create(FListe.ColonneListeVersContenu(cell.X), FListe.GetLigneDeRang(cell.Y)));
  }
  const std::set<std::int32_t> avant = FCoches;
  FCoches.clear();
  FDecoches.clear();
  const std::set<std::uint32_t> rangs = g.LignesSelectionnees();
  std::vector<std::int32_t> retires;
  for (const std::uint32_t r : rangs)
  {
    const std::int32_t ligne = static_cast<std::int32_t>(r) - 1;
    if (ligne >= FListe.FNbLignes) continue;
    // Compatibility is judged against the line of the last selection request, which itself is
    // kept.
    if (ligne != FListe.FLigneCourante && FListe.FLigneCourante >= 0 && !FListe.FContenu->SontCochesCompatibles(&FListe, FListe.FLigneCourante, ligne))
      retires.push_back(static_cast<std::int32_t>(r));
    else
      FCoches.insert(ligne);
  }
  if (!retires.empty())
  {
    // The flag makes this handler return at once if deselecting a row triggers it again; the
    // former value is put back afterwards.
    const bool p = std::exchange(FListe.FSelectionProgrammee, true);
    for (const std::int32_t r : retires) g.DeselectionnerLigne(r);
    FListe.FSelectionProgrammee = p;
  }
  // With a single row left, it is an addition only if that row is new: {2} to {5} is one, {2, 3}
  // to {2} is not. Otherwise the sizes decide, so {1, 2, 3} to {1, 2} is a removal.
  const bool ajout = FCoches.size() == 1 ? !avant.contains(*FCoches.begin()) : FCoches.size() >= avant.size();
  if (NotifierChangementCoche(ajout, false))
  {
    // A double click on a multi-line cell may still start its editing meanwhile.
    QTimer::singleShot(OptionsLibrairies.GuiKovalin.DelaiEditabiliteDoubleClicMultilignes, &FListe, [this] { FListe.Actualiser(1); });
  }
}

// Stores the current line and column, then asks the provider whether the selection may change.
// Cells outside the content columns are accepted without asking.
bool TCochesListeSelec::ListeChoixSurRequeteSelection(TObject*, TListCoord ACellule)
{
  using namespace OptionsListeSelec;
  if (FListe.FSelectionProgrammee || FListe.AOption(SansSelectionParClic) || !FListe.FContenu) return true;
  FListe.FLigneCourante = FListe.GetLigneDeRang(ACellule.Y);
  // The check column takes grid column 0, so with it grid column 3 is visible column 2, and the
  // check column itself gives -1.
  FListe.FColonneCourante = ACellule.X - (FListe.AOption(ColonneCoche) ? 1 : 0);
  const auto nb = static_cast<std::int32_t>(FListe.FColonnes.RangsColonnesVisibles.size());
  if (FListe.FColonneCourante < 0 || FListe.FColonneCourante >= nb) return true;
  const std::int32_t colonne = FListe.FColonnes.RangsColonnesVisibles[static_cast<std::size_t>(FListe.FColonneCourante)];
  bool autoriser = FListe.FContenu->AutoriserChangementCoche(&FListe, FListe.FLigneCourante, colonne);
  const bool extension = FListe.AOption(MultiSelection) && !FListe.AOption(ColonneCoche) &&
                         (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  if (!extension) FListe.FContenu->AvantChangementCoche(&FListe, FListe.FLigneCourante, colonne, autoriser);
  return autoriser;
}

// Title rows and columns without content keep the kind the caller put in AKind.
void TCochesListeSelec::ListeChoixSelectKind(TKVCustomSkinListe*, std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AKind)
{
  if (!FListe.FContenu || ARow < FListe.FListeChoix->FixedRows()) return;
  const std::int32_t colonne = FListe.ColonneListeVersContenu(ACol);
  if (colonne < 0) return;
  FListe.FContenu->GetTypeSelectionCellule(&FListe, colonne, FListe.GetLigneDeRang(ARow), AKind);
}

// Swaps the overrides of two lines, not their initial states. With FCoches = {2}, swapping 2 and 5
// gives {5}; if both or neither are in a set, that set already fits.
void TCochesListeSelec::EchangerEtatsCoches(std::int32_t ALigne1, std::int32_t ALigne2)
{
  for (std::set<std::int32_t>* e : {&FCoches, &FDecoches})
  {
    const bool a = e->contains(ALigne1), b = e->contains(ALigne2);
    if (a == b) continue;
    e->erase(a ? ALigne1 : ALigne2);
    e->insert(a ? ALigne2 : ALigne1);
  }
}

// Restarts the delay measured by the double click test. FPremierChangement is untouched, so this
// alone does not make a validation possible.
void TCochesListeSelec::NoterEdition() { FInstantDernierClic = TickCountActuel(); }

// What the user does to the provider's lines through the selection list: edit a cell or
// a line, fill in the creation line, delete, move (arrows or drag), drop, find a line by
// typing, open the context menu; the buttons' states, the keys, the double click outside
// the check column, the hints and the HTML events of cells. The frame drives the provider
// in a fixed order, tells the host about editions and modifications, and reloads after.
#include <QApplication>
#include <QCollator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

#include "console/lists/selection/KVListeSelec.h"
#include "console/html/KVDrawHTML.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/core/Dates.h"

KV_RESOURCESTRING(Type_ListeSelec_RS_Selection, "Sélection")

namespace
{
// Stands in for the line number in SurModification when no single line describes the change, as
// after a deletion or a move. It differs from -1, which CreerLigne passes for a new line.
constexpr std::int32_t LIGNES_INDETERMINEES = INT32_MIN;

bool Contient(const std::vector<std::int32_t>& AListe, std::int32_t AValeur)
{
  return std::find(AListe.begin(), AListe.end(), AValeur) != AListe.end();
}
}  // namespace

// Wires the list's events once. Presses and selection changes go straight to FModeleCoches, the
// rest to this frame's handlers. The callbacks hold a bare this, so the list must not fire them
// once the frame is gone.
void TListeSelec::BrancherCochesEtActions()
{
  TKVSkinListe* l = FListeChoix;
  l->SetOnMouseDown([this](TObject* S, Qt::MouseButton B, TKovalinListe::TEtatTouches E, std::int32_t X, std::int32_t Y) {
    FModeleCoches.ListeChoixMouseDown(S, B, E, X, Y);
  });
  l->SetOnMouseUp([this](TObject* S, Qt::MouseButton B, TKovalinListe::TEtatTouches E, std::int32_t X, std::int32_t Y) {
    ListeChoixMouseUp(S, B, E, X, Y);
  });
  l->SetOnDblClick([this](TObject* S) { ListeChoixDblClick(S); });
  l->SetOnKeyDown([this](TObject* S, std::int32_t& K, Qt::KeyboardModifiers M) { ListeChoixKeyDown(S, K, M); });
  l->SetSurSelection([this](TObject* S) { FModeleCoches.ListeChoixSurSelection(S); });
  l->SetSurRequeteSelection([this](TObject* S, TListCoord C) { return FModeleCoches.ListeChoixSurRequeteSelection(S, C); });
  l->SetSurRequeteSelectionBloc([this](TObject* S) { ListeChoixSurRequeteSelectionBloc(S); });
  l->SetSurRequeteSuppression([this](TObject* S, TListCoord C) { return ListeChoixSurRequeteSuppression(S, C); });
  l->SetSurRequeteCreation([this](TObject* S, TListCoord C) { return ListeChoixSurRequeteCreation(S, C); });
  l->SetSurRequeteModification([this](TObject* S, TListCoord C) { return ListeChoixSurRequeteModification(S, C); });
  l->SetSurSuppression([this](TObject* S) { ListeChoixSurSuppression(S); });
  l->SetSurTerminerEdition([this](TKovalinListe* S) { ListeChoixSurTerminerEdition(S); });
  l->SetSurParseur([this](TObject* S, const std::string& T) { return ListeChoixSurParseur(S, T); });
  l->SetSurDeploiement([this](TObject* S, bool D) { ListeChoixSurDeploiement(S, D); });
  l->SetOnBoutonDeploiementClick([this](TObject* S) { ListeChoixBoutonDeploiementClick(S); });
  l->SetOnBoutonCumulClick([this](TObject*, std::uint32_t N, TypeBoutonCumul B, const TRect& R) {
    ListeChoixBoutonCumulClick(N, B, R);
  });
  l->SetOnBoutonCumulHint([this](std::uint32_t N, TypeBoutonCumul B) { return ListeChoixBoutonCumulHint(N, B); });
  l->SetOnDropInfos([this](TObject* S, TDragControlKovalin& D, TDropTargetInfo T, TListCoord O, TListCoord De) {
    ListeChoixOnDropInfos(S, D, T, O, De);
  });
  l->SetOnDragInfos([this](TObject* S, TDragControlKovalin& D, TDragState E, TListCoord O, TListCoord De) {
    ListeChoixDragInfos(S, D, E, O, De);
  });
  l->SetOnDragTitle([this](TObject* S, std::int32_t C, std::int32_t R) { return ListeChoixDragTitle(S, C, R); });
  l->SetOnDragCreate([this](TObject* S, TListCoord O, TDragControlKovalin& D) { return ListeChoixDragCreate(S, O, D); });
  l->SetOnHintTitre([this](TObject* S, std::int32_t C, std::int32_t R) { return ListeChoixHintTitre(S, C, R); });
  // The show flag stays local here and the list receives only the text. The flag itself reaches
  // the list through the next callback, which asks the provider again.
  l->SetSurAccederHint([this](TObject* S, std::int32_t C, std::int32_t L, const std::string&, std::int32_t&) {
    bool afficher = false;
    return ListeChoixSurAccederHint(S, C, L, afficher);
  });
  l->SetSurForcerHint([this](TObject* S, std::int32_t L, const std::string& N) { return ListeChoixSurForcerHint(S, L, N); });
}

// ---------------------------------------------------------------------------
// Buttons.

void TListeSelec::MettreAJourBoutons()
{
  using namespace OptionsListeSelec;
  // Runs before the provider test, so the sort combo is resized even while the list has no
  // provider.
  AjusterLargeurComboTri();
  if (!FContenu) return;
  const std::vector<std::int32_t> s = GetLignesSelectionnees();
  if (AOption(BoutonPoubelle) && FListeChoix->AvecBouton(bPoubelle))
    FListeChoix->GetBoutonInterne(bPoubelle)->setEnabled(!s.empty());
  if (AOption(BoutonCrayon) && FListeChoix->AvecBouton(bCrayon))
  {
    // The pencil is enabled as soon as one visible column of one selected line is editable. The
    // inner break leaves the columns and the outer condition then leaves the lines, so the
    // provider is not asked further.
    bool editable = false;
    for (std::size_t i = 0; i < s.size() && !editable; ++i)
      for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
        if (EstCelluleEditable(c, s[i]))
        {
          editable = true;
          break;
        }
    FListeChoix->GetBoutonInterne(bCrayon)->setEnabled(editable);
  }
}

// ---------------------------------------------------------------------------
// Editing.

bool TListeSelec::EstCelluleEditable(std::int32_t AColonne, std::int32_t ALigne)
{
  using namespace OptionsListeSelec;
  // These tests come first because the next statement dereferences FContenu; a disabled frame or a
  // read-only list makes each cell non-editable without asking the provider.
  if (!FContenu || !isEnabled() || AOption(LectureSeule)) return false;
  return !FContenu->EstLectureSeule(this, AColonne, ALigne) && AOption(EditionCellules | BoutonCrayon) &&
         Contient(FColonnesEditables, AColonne);
}

// ALigne goes in as the line to edit and comes back as the line the provider wants next. The
// result is false when nothing was edited or when the provider dealt with an exception.
bool TListeSelec::EditerCellule(std::int32_t& ALigne, std::int32_t AColonne, const TRect&, bool ATerminer)
{
  // The creation line is refused here because it has its own path, CreerLigne, with its own
  // validation calls.
  if (!FContenu || EstLigneCreation(ALigne) || !Contient(FColonnesEditables, AColonne)) return false;
  // The matching false is sent below only if ATerminer is set. EditerCelluleEnPlace passes false,
  // and the closing notice then comes from ListeChoixSurTerminerEdition when the grid ends its
  // edition.
  if (FConteneur) FConteneur->SurEdition(this, true);
  FModeleCoches.NoterEdition();
  // Kept because Editer may change ALigne: the host must hear about the line that was edited, not
  // the one to go to next.
  const std::int32_t l0 = ALigne;
  bool resultat = false;
  try
  {
    resultat = FContenu->Editer(this, cEditSelecCellule, AColonne, ALigne);
    if (resultat)
    {
      if (FConteneur) FConteneur->SurModification(this, 1, l0);
      if (ALigne > l0 + 1)
      {
        FModeleCoches.Cochees() = {ALigne};
        FModeleCoches.Decochees().clear();
      }
      if (isVisible()) Actualiser(1);
    }
  }
  catch (const std::exception& e)
  {
    resultat = false;
    // Code 0 denotes an edition. If the provider handles the exception, control falls through to
    // the normal closing below and false is returned. Otherwise the closing notice must go out
    // here, since the rethrow skips it.
    if (!FContenu->TraiterException(0, e))
    {
      if (ATerminer && FConteneur) FConteneur->SurEdition(this, false);
      throw;
    }
  }
  if (ATerminer && FConteneur) FConteneur->SurEdition(this, false);
  return resultat;
}

namespace
{
// The deferred cell edition, posted to the frame itself.
constexpr std::uint32_t WM_EDITION_DIFFEREE = 0x0400 + 0x56;
}  // namespace

// Posts the edition so that it starts from the message loop and not inside the caller. Both values
// pass through an unsigned 32-bit type, so a negative line does not spread its sign into the
// column's half: column 2 and line -1 give 0x00000002FFFFFFFF. This needs a 64-bit std::intptr_t.
void TListeSelec::EditerCelluleDiffere(std::int32_t AColonne, std::int32_t ALigne)
{
  // The column in the high half of the parameter, the line in the low half.
  const auto parametre = static_cast<std::intptr_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(AColonne)) << 32) |
                                                    static_cast<std::uint32_t>(ALigne));
  PosterMessage(WM_EDITION_DIFFEREE, parametre);
}

void TListeSelec::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // Other messages belong to the base class and must still reach it.
  if (AMessage != WM_EDITION_DIFFEREE)
  {
    TKVSkinFrame::SurMessage(AMessage, AParametre);
    return;
  }
  const auto valeur = static_cast<std::uint64_t>(AParametre);
  // Going back through the unsigned 32-bit type and then the signed one restores negative values,
  // so a low half of 0xFFFFFFFF is read as line -1 again.
  const auto colonne = static_cast<std::int32_t>(static_cast<std::uint32_t>(valeur >> 32));
  const auto ligne = static_cast<std::int32_t>(static_cast<std::uint32_t>(valeur));
  // The column is translated on arrival and not when posting, because the columns shown may have
  // changed in between. A negative result means there is no such list column, and the request is
  // dropped.
  const std::int32_t col = ColonneContenuVersListe(colonne);
  if (!FContenu || col < 0) return;
  TKovalinListe& g = FListeChoix->Grille();
  // A real line is checked against the current FNbLignes, as the list may have been reloaded with
  // fewer lines since the message was posted.
  if (EstLigneCreation(ligne))
    g.LancerEditionCreation(col);
  else if (ligne >= 0 && ligne < FNbLignes)
    g.LancerEdition(TListCoord{col, GetRangDansListe(ligne)});
}

// Runs the provider's edition from inside the grid's own edition. AContinuerEdition comes back
// true only when the provider moved to the very next line; the grid is then expected to carry on
// there.
void TListeSelec::EditerCelluleEnPlace(TListCoord ACellule, bool& AToucheFinale, bool& AContinuerEdition)
{
  using namespace OptionsListeSelec;
  AToucheFinale = AContinuerEdition = false;
  const std::int32_t colonne = ColonneListeVersContenu(ACellule.X);
  std::int32_t ligne = GetLigneDeRang(ACellule.Y);
  const TRect rect = GetRectCelluleEcran(colonne, ligne);
  if (EstLigneCreation(ligne))
  {
    // The grid counts its own procedure as an edition: the creation runs inside it.
    const bool avant = std::exchange(FDansProcedureEdition, true);
    // With CreationRepetee, creation starts again after each line that was created, and stops at
    // the first one abandoned. CreerLigne accepts to run here only because FDansProcedureEdition
    // is set.
    while (CreerLigne() && AOption(CreationRepetee))
    {
    }
    FDansProcedureEdition = avant;
    return;
  }
  for (;;)
  {
    const std::int32_t avant = ligne;
    if (!EditerCellule(ligne, colonne, rect, false)) break;
    if (ligne == avant + 1)
    {
      AContinuerEdition = AToucheFinale = true;
      break;
    }
    if (ligne <= avant + 1) break;
    // Moved further down: that line is chosen, then edited again.
    FModeleCoches.Cochees() = {ligne};
    FModeleCoches.Decochees().clear();
    // The host side must learn of the new checked line before the reload and before the provider
    // opens the next editor on it.
    FModeleCoches.NotifierChangementCoche(true);
    Actualiser(1);
  }
  // Only the line where the edition ended is measured again, using the value of ligne as last
  // changed by the provider.
  if (AOption(HauteursVariables)) FTailles.AjusterHauteurLigne(ligne, false);
  // TraiterDoubleClic reads this flag before validating. It is turned off when the edition goes on
  // to the next line or when clicks do not select.
  if (FListeChoix->Grille().EnEdition())
    FValidationDoubleClic = !AContinuerEdition && !AOption(SansSelectionParClic);
  FModeleCoches.NotifierChangementCoche(true);
}

// Entry point from the grid for a column. When no continuation is asked for, AKind keeps the value
// the caller gave it.
void TInfoColonneListeSelec::AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AKind,
                                                       bool& AContinue)
{
  AContinue = false;
  // A column whose FColContenu is -1 has no provider column to edit, so it reacts only on the
  // creation line, where the whole line is created whatever the column.
  if (FColContenu == -1 && !FListeSelec->EstLigneCreation(FListeSelec->GetLigneDeRang(ARow))) return;
  bool toucheFinale = false, continuer = false;
  FListeSelec->EditerCelluleEnPlace(TListCoord{ACol, ARow}, toucheFinale, continuer);
  if (continuer)
  {
    // The same column of the next line.
    AKind = tvFlecheBas;
    AContinue = true;
  }
}

// Edits the given columns one after another and returns 0 only if at least one was accepted and
// none refused. With columns 0, 2 and 5, a refusal on 5 gives 1 although 0 and 2 were already
// reported to the host. No editable column also gives 1.
std::int32_t TListeSelec::EditerColonnes(TypeModeEditionSelec AMode, std::int32_t ALigne,
                                         const std::vector<std::int32_t>& AColonnes)
{
  std::int32_t r = 1;
  const bool lectureSeule = AOption(OptionsListeSelec::LectureSeule);
  for (const std::int32_t c : AColonnes)
  {
    if (!Contient(FColonnes.RangsColonnesVisibles, c)) continue;
    // The creation line skips the read-only tests, as it does not exist yet for the provider. For
    // other lines, column -1 asks about the line as a whole before the cell is tested.
    const bool editable = EstLigneCreation(ALigne) || (!lectureSeule && !FContenu->EstLectureSeule(this, -1, ALigne) &&
                                                       EstCelluleEditable(c, ALigne));
    if (!editable) continue;
    // A fresh copy for each column: if the provider changes the line, the next column is still
    // edited on ALigne.
    std::int32_t ligne = ALigne;
    if (!FContenu->Editer(this, AMode, c, ligne))
    {
      r = 1;
      break;
    }
    r = 0;
    if (FConteneur) FConteneur->SurModification(this, 1, ALigne);
    FListeChoix->Invalidate();
  }
  return r;
}

// The result tells whether the edition was allowed to start, not whether it succeeded: an
// abandoned edition also returns true. False means no provider or a refusal at cValidationDebut.
bool TListeSelec::EditerLigne(std::int32_t& ALigne)
{
  if (!FContenu) return false;
  // The opening validation works on a copy, so ALigne cannot change before the columns are edited.
  // The closing validation gets ALigne itself, and BoutonCrayonClick compares it afterwards to see
  // whether to go on.
  std::int32_t copie = ALigne;
  if (!FContenu->ValiderEditionLigne(this, cValidationDebut, copie)) return false;
  if (FConteneur) FConteneur->SurEdition(this, true);
  std::int32_t r = 1;
  try
  {
    r = EditerColonnes(cEditSelecLigne, ALigne, FColonnesEditables);
  }
  catch (...)
  {
    // The provider is told of the abort and the host of the end before the exception goes on, so
    // neither stays in an edition that was opened above.
    FContenu->ValiderEditionLigne(this, cValidationAbort, ALigne);
    if (FConteneur) FConteneur->SurEdition(this, false);
    throw;
  }
  // The validation stands first in the condition so that it is called in both outcomes. The host
  // is told of a modification only if the columns succeeded and the provider also accepted the
  // line.
  if (FContenu->ValiderEditionLigne(this, r == 0 ? cValidationOk : cValidationAbort, ALigne) && r == 0 && FConteneur)
    FConteneur->SurModification(this, 1, ALigne);
  if (FConteneur) FConteneur->SurEdition(this, false);
  return true;
}

void TListeSelec::BoutonCrayonClick(TObject*)
{
  if (!FContenu || FListeChoix->Grille().EnEdition()) return;
  const std::vector<std::int32_t> s = GetLignesSelectionnees();
  if (s.empty()) return;
  // With a check column, or with one selected line, the pencil works from the first line only.
  // Otherwise it goes through the whole selection, as it was when the click came.
  const bool uneSeule = s.size() == 1 || AOption(OptionsListeSelec::ColonneCoche);
  std::size_t i = 0;
  std::int32_t ligne = s[0];
  for (;;)
  {
    // Remembered because EditerLigne may change ligne. In single-line mode the loop continues on
    // the new line, and ends when the line comes back unchanged.
    const std::int32_t editee = ligne;
    if (!EditerLigne(ligne) || !isVisible()) break;
    Actualiser(1);
    if (uneSeule)
    {
      if (ligne == editee) break;
    }
    else
    {
      if (++i >= s.size()) break;
      ligne = s[i];
    }
  }
}

bool TListeSelec::CreerLigne()
{
  using namespace OptionsListeSelec;
  // A creation cannot start over a running edition, except when EditerCelluleEnPlace launched it
  // from within the grid's procedure and set FDansProcedureEdition.
  if (!FContenu || (FListeChoix->Grille().EnEdition() && !FDansProcedureEdition)) return false;
  if (AOption(ColonneCoche) && !FSelectionPilotee && !FListeChoix->Grille().LignesSelectionnees().empty())
  {
    std::vector<std::int32_t> lignes;
    for (const std::uint32_t r : FListeChoix->Grille().LignesSelectionnees()) lignes.push_back(static_cast<std::int32_t>(r) - 1);
    SelectionnerLignesGrille(lignes);
  }
  if (FConteneur) FConteneur->SurEdition(this, true);
  // Unlike in EditerLigne, the result of the opening call is not looked at: the outcome depends on
  // EditerColonnes alone.
  FContenu->ValiderCreation(this, cValidationDebut);
  std::int32_t r = 1;
  try
  {
    r = EditerColonnes(cEditSelecNouveau, -1, FColonnesCreation);
  }
  catch (...)
  {
    // Closes the creation on both sides, provider then host, before passing the exception on.
    FContenu->ValiderCreation(this, cValidationAbort);
    if (FConteneur) FConteneur->SurEdition(this, false);
    throw;
  }
  FContenu->ValiderCreation(this, r == 0 ? cValidationOk : cValidationAbort);
  // The reload comes before the notice, so the host finds the new line already loaded. In
  // SurModification, code 0 is a creation, 1 an edition, 2 a deletion and 3 a move.
  Actualiser(1);
  if (r == 0 && FConteneur) FConteneur->SurModification(this, 0, -1);
  if (FConteneur) FConteneur->SurEdition(this, false);
  // EditerCelluleEnPlace relies on this result to decide whether to offer another creation.
  return r == 0;
}

// Ends, for the host, the edition that EditerCellule opened without closing when it was called
// from the grid, then brings the list back to its selection.
void TListeSelec::ListeChoixSurTerminerEdition(TKovalinListe*)
{
  if (FConteneur) FConteneur->SurEdition(this, false);
  FListeChoix->PlacerSurSelection();
}

bool TListeSelec::ListeChoixSurRequeteCreation(TObject*, TListCoord)
{
  if (!FContenu || AOption(OptionsListeSelec::LectureSeule)) return false;
  return FContenu->AutoriserCreation(this);
}

bool TListeSelec::ListeChoixSurRequeteModification(TObject*, TListCoord ACellule)
{
  const std::int32_t colonne = ColonneListeVersContenu(ACellule.X);
  // A column with no provider column is not refused here; AppliquerProcedureEdition sorts out
  // those cases by ignoring all but the creation line.
  if (colonne < 0) return true;
  return EstCelluleEditable(colonne, GetLigneDeRang(ACellule.Y));
}

// ---------------------------------------------------------------------------
// Deleting.

void TListeSelec::SupprimerSelection()
{
  using namespace OptionsListeSelec;
  if (!FContenu || AOption(LectureSeule)) return;
  // The selection is taken once, so the permission, the confirmation and the deletion all bear on
  // the same lines.
  const std::vector<std::int32_t> s = GetLignesSelectionnees();
  std::string message;
  try
  {
    if (!FContenu->EstSupprimable(this, s, message))
      FContenu->SignalerSuppressionImpossible(this, s);
    else if (!s.empty() && FContenu->ConfirmerSuppression(this, s))
    {
      FContenu->Supprimer(this, s);
      if (FConteneur) FConteneur->SurModification(this, 2, LIGNES_INDETERMINEES);
      // The selected grid rows no longer stand for the same lines after the deletion, so the
      // selection is emptied before the reload.
      if (AOption(ColonneCoche) && FSelectionPilotee && !FListeChoix->Grille().LignesSelectionnees().empty())
        SelectionnerLignesGrille({});
      Actualiser(1);
    }
    if (FConteneur) FConteneur->SurEdition(this, false);
  }
  catch (const std::exception& e)
  {
    // TraiterException has its own codes: 3 is a deletion here and 0 an edition, whereas 3 is a
    // move for SurModification. The bare throw passes on the original exception if the provider
    // declines it.
    if (!FContenu->TraiterException(3, e)) throw;
  }
}

void TListeSelec::BoutonPoubelleClick(TObject*) { SupprimerSelection(); }

void TListeSelec::ListeChoixSurSuppression(TObject*) { SupprimerSelection(); }

bool TListeSelec::ListeChoixSurRequeteSuppression(TObject*, TListCoord)
{
  if (!FContenu || AOption(OptionsListeSelec::LectureSeule)) return false;
  // FMessageSuppression is a field and not a local because ListeChoixDragTitle falls back on it
  // when the provider gives no title.
  return FContenu->EstSupprimable(this, GetLignesSelectionnees(), FMessageSuppression);
}

// ---------------------------------------------------------------------------
// Moving: arrows and drag.

TypeCoordListeSelec TListeSelec::CoordContenu(TListCoord ACellule) const
{
  // A cell with both coordinates negative is no cell at all and becomes (-1, -1) without any
  // translation.
  if (ACellule.X < 0 && ACellule.Y < 0) return TypeCoordListeSelec::Create(-1, -1);
  std::int32_t colonne = ColonneListeVersContenu(ACellule.X);
  // Any column outside the provider's ones is brought back to -1, so the provider has a single
  // value to test.
  if (colonne < -1) colonne = -1;
  return TypeCoordListeSelec::Create(colonne, GetLigneDeRang(ACellule.Y));
}

// Moves the first selected line one step: a tag of 0 or less goes up, a positive one goes down.
void TListeSelec::BoutonFlecheClick(TObject*, std::intptr_t ATag)
{
  if (!FContenu || FColonnes.RangsColonnesVisibles.empty()) return;
  const auto& sel = FListeChoix->Grille().LignesSelectionnees();
  if (sel.empty()) return;
  const std::int32_t premiere = FColonnes.RangsColonnesVisibles.front();
  const TypeCoordListeSelec o = TypeCoordListeSelec::Create(premiere, static_cast<std::int32_t>(*sel.begin()) - 1);
  std::int32_t precedente = -1, suivante = -1;
  FContenu->GetVoisins(this, o.Rang, precedente, suivante);
  const TypeCoordListeSelec d = TypeCoordListeSelec::Create(premiere, ATag <= 0 ? precedente : suivante);
  // No neighbour on that side means no call to Deplacer, and k stays at -1. Otherwise k is the
  // line's new place, or negative if it was not moved.
  const std::int32_t k = d.Rang < 0 ? -1 : FContenu->Deplacer(this, o, d);
  if (k >= 0)
  {
    // Checks are kept by line number, so they must be exchanged along with the lines. The
    // selection then follows the moved line, so that a further click on the arrow moves the same
    // one.
    FModeleCoches.EchangerEtatsCoches(o.Rang, k);
    SelectionnerRangsSansRequete({k});
  }
  Actualiser(1);
  if (FConteneur) FConteneur->SurModification(this, 3, LIGNES_INDETERMINEES);
}

void TListeSelec::SurUpdateEtatBoutonsFleches(TObject*, bool& ABas, bool& AHaut)
{
  // Both are cleared first, so each early return below leaves the arrows disabled.
  ABas = AHaut = false;
  const auto& sel = FListeChoix->Grille().LignesSelectionnees();
  if (!FContenu || FColonnes.RangsColonnesVisibles.empty() || !AOption(OptionsListeSelec::BoutonsFleches) ||
      sel.size() != 1)
    return;
  const std::int32_t premiere = FColonnes.RangsColonnesVisibles.front();
  const TypeCoordListeSelec o = TypeCoordListeSelec::Create(premiere, static_cast<std::int32_t>(*sel.begin()) - 1);
  std::int32_t precedente = -1, suivante = -1;
  FContenu->GetVoisins(this, o.Rang, precedente, suivante);
  // While a search shows only some lines, neighbours may be hidden: no move then.
  if (FListeChoix->Recherche().RechercheVisible()) return;
  ABas = o.Rang < FNbLignes - 1 && suivante != -1 &&
         FContenu->AutoriserDepot(this, o, TypeCoordListeSelec::Create(premiere, suivante), true);
  AHaut = o.Rang > 0 && precedente != -1 &&
          FContenu->AutoriserDepot(this, o, TypeCoordListeSelec::Create(premiere, precedente), true);
}

// Both options are needed for a drag to change the order of lines. Otherwise the provider alone
// decides what dragging does.
bool TListeSelec::ReordonnementParGlisser() const
{
  return AOption(OptionsListeSelec::GlisserDeposer) && AOption(OptionsListeSelec::BoutonsFleches);
}

bool TListeSelec::ListeChoixDragCreate(TObject*, TListCoord AOrigin, TDragControlKovalin& ACustomDragCtrl)
{
  if (!FContenu) return false;
  if (ReordonnementParGlisser())
  {
    // Reordering counts as an edition for the host from the start of the drag.
    // ListeChoixOnDropInfos sends the matching false when it carries out the exchange.
    if (FConteneur) FConteneur->SurEdition(this, true);
    return true;
  }
  return FContenu->AutoriserGlisser(this, ACustomDragCtrl, CoordContenu(AOrigin));
}

void TListeSelec::ListeChoixDragInfos(TObject*, TDragControlKovalin& ADragInfos, TDragState AState, TListCoord AOrigin,
                                      TListCoord ADestination)
{
  if (!FContenu) return;
  const TypeCoordListeSelec o = CoordContenu(AOrigin), d = CoordContenu(ADestination);
  ADragInfos.SetAcceptDrag(FContenu->AutoriserDepot(this, o, d, true));
  if (ReordonnementParGlisser())
  {
    ADragInfos.SetLookDragAction(dlaChangerPosition);
    // The mark shows on which side the line will land: dragged from 6 to 2 it appears above the
    // target, from 2 to 6 below it.
    ADragInfos.SetOverlayLine(d.Rang < o.Rang ? TDragControlKovalin::dlpTop : TDragControlKovalin::dlpBottom);
  }
  // Called last, so the provider sees the settings made above and can replace them.
  FContenu->SurInfosGlisser(this, ADragInfos, AState, o, d);
}

void TListeSelec::ListeChoixOnDropInfos(TObject*, TDragControlKovalin& ADragInfos, TDropTargetInfo ATargetInfo,
                                        TListCoord AOrigin, TListCoord ADestination)
{
  if (!FContenu) return;
  const TypeCoordListeSelec o = CoordContenu(AOrigin), d = CoordContenu(ADestination);
  // Permission is asked again at the drop itself, since the answer given during the drag only
  // served the display.
  if (ATargetInfo == dtiExchangePos && FContenu->AutoriserDepot(this, o, d, true))
  {
    const std::int32_t k = FContenu->Deplacer(this, o, d);
    if (k >= 0)
    {
      // As with the arrows, the check states and the selection have to follow the line to its new
      // place before the reload.
      FModeleCoches.EchangerEtatsCoches(o.Rang, k);
      SelectionnerRangsSansRequete({k});
    }
    if (FConteneur) FConteneur->SurEdition(this, false);
    Actualiser(1);
    if (FConteneur) FConteneur->SurModification(this, 3, LIGNES_INDETERMINEES);
  }
  // Reached for each kind of drop, after an exchange as well. The coordinates o and d were worked
  // out before the move, so they describe the lines as they stood when dropped.
  FContenu->SurDepot(this, ADragInfos, ATargetInfo, o, d);
}

// Takes the first non-empty text among the provider's title, the last deletion message and the
// general selection label.
std::string TListeSelec::ListeChoixDragTitle(TObject*, std::int32_t ACol, std::int32_t ARow)
{
  std::string titre = FContenu ? FContenu->GetTitreGlisser(this, CoordContenu(TListCoord{ACol, ARow})) : std::string();
  if (titre.empty()) titre = FMessageSuppression;
  if (titre.empty()) titre = LoadResString(Type_ListeSelec_RS_Selection);
  return titre;
}

// ---------------------------------------------------------------------------
// Typed search.

std::int32_t TListeSelec::ListeChoixSurParseur(TObject*, const std::string& AChaine)
{
  if (!FContenu || AOption(OptionsListeSelec::SansRecherche) || FNbLignes == 0 || AChaine.empty()) return -1;
  // A result of -2 means the provider leaves the search to the code below. Other negative results
  // mean nothing was found and are returned as they are.
  std::int32_t r = FContenu->RechercherLigne(this, AChaine);
  if (r == -2)
  {
    r = -1;
    // The search follows the sort column, because stopping at the first text not below the typed
    // one only makes sense in ordered lines. Unsorted, it uses the first visible column, or 0 if
    // there is none.
    const std::int32_t colonne =
        EstTrie() ? FColonneTri1 : (FColonnes.RangsColonnesVisibles.empty() ? 0 : FColonnes.RangsColonnesVisibles.front());
    QCollator collation{QLocale()};
    collation.setCaseSensitivity(Qt::CaseInsensitive);
    const QString tape = QString::fromStdString(AChaine);
    std::int32_t derniere = -1;
    for (std::int32_t l = 0; l < FNbLignes; ++l)
    {
      if (!FContenu->EstLigneRecherchable(this, l)) continue;
      // Remembers the last searchable line, used when the typed text comes after all the others.
      derniere = l;
      if (collation.compare(QString::fromStdString(FContenu->GetTexteRecherche(this, colonne, l)), tape) >= 0)
      {
        r = l;
        break;
      }
    }
    if (r < 0) r = derniere;
  }
  if (r < 0) return r;
  // The provider is told the line counted from 0, before the shift to the grid's numbering.
  if (AOption(OptionsListeSelec::ColonneCoche)) FContenu->SurLigneTrouvee(this, r);
  // The grid numbers its lines from 1, with or without the check column.
  return r + 1;
}

// ---------------------------------------------------------------------------
// Keys, double click, context menu.

void TListeSelec::ListeChoixKeyDown(TObject*, std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  using namespace OptionsListeSelec;
  if (!FContenu) return;
  // The key may arrive as the list's own code or as Qt's, so both are accepted.
  if ((AKey == TKovalinListe::vkDelete || AKey == Qt::Key_Delete) && AOption(ToucheSuppr) && !AOption(LectureSeule))
    SupprimerSelection();
  else if (AKey == Qt::Key_F2 && AOption(BoutonCrayon))
    BoutonCrayonClick(this);
  // The provider gets each key, including Delete and F2 after the list has acted on them.
  FContenu->SurToucheEnfoncee(this, AKey, AShift);
}

// The frame is given as the timer's context, so Qt drops the call if the frame is destroyed first.
void TListeSelec::ListeChoixDblClick(TObject*)
{
  // The list tells its double click before the press that carries the double-click flag;
  // handled once that press is through, so that the press may still validate a check.
  QTimer::singleShot(0, this, [this] { TraiterDoubleClic(); });
}

void TListeSelec::TraiterDoubleClic()
{
  using namespace OptionsListeSelec;
  if (!FContenu) return;
  // An edit just happened.
  if (FModeleCoches.OublierEdition()) return;
  // The cell is found from the point of the last press, since the deferred call has no mouse event
  // of its own. Titles and the space outside the lines are rejected next.
  const TCelluleSouris c = CelluleSouris(FPointDernierAppui.X, FPointDernierAppui.Y);
  if (!c.Valide || c.Ligne < 0 || c.Ligne >= FNbLignes || c.LigneTitre < 0) return;
  // The keyboard is queried directly because the event that carried the modifiers is already over.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  // A double click validates only on a checked line of a list without a check column, and with
  // neither Shift nor Ctrl. A cell that is itself editable is left out, as a double click there is
  // meant for editing.
  if (FModeleCoches.Cochees().contains(c.Ligne) && !FModeleCoches.Decochees().contains(c.Ligne) && !AOption(ColonneCoche) && FValidationDoubleClic &&
      !(mods & (Qt::ShiftModifier | Qt::ControlModifier)) &&
      (!AOption(EditionCellules) || !Contient(FColonnesEditables, c.Colonne)) && PeutValider())
    Valider();
}

void TListeSelec::SetMenuContextuel(TPopupMenuProc AProc)
{
  FMenuContextuel = std::move(AProc);
  TKVPopupMenu* menu = FListeChoix->GetPopupMenu();
  // The procedure is read when the menu opens, so a later call to SetMenuContextuel replaces it
  // and an empty one adds nothing. The selection is also taken at that moment.
  menu->SetOnInitBeforePopup([this, menu](QObject*) {
    if (FMenuContextuel) FMenuContextuel(menu, this, GetLignesSelectionnees());
  });
}

// ---------------------------------------------------------------------------
// Hints.

std::string TListeSelec::ListeChoixHintTitre(TObject*, std::int32_t ACol, std::int32_t ARow)
{
  const std::int32_t colonne = ColonneListeVersContenu(ACol);
  if (!FContenu || colonne < 0) return {};
  // The fixed rows are subtracted, so the provider receives the row counted from the first one
  // below them.
  return FContenu->GetHintTitre(this, colonne, ARow - FListeChoix->FixedRows());
}

std::string TListeSelec::ListeChoixSurAccederHint(TObject*, std::int32_t AColonne, std::int32_t ALigne, bool& AAfficher)
{
  AAfficher = false;
  if (!FContenu || ALigne <= 0) return {};
  const std::int32_t colonne = ColonneListeVersContenu(AColonne - 1), ligne = ALigne - 1;
  // Column -1 is let through to the provider, unlike in ListeChoixHintTitre, so a column without
  // content can have a hint too.
  if (colonne < -1) return {};
  const std::string hint = FContenu->GetHint(this, colonne, ligne, AAfficher);
  // A cell painted as HTML gives an HTML hint: marked, the hint window renders it.
  TypeOptionsAffichageCellule options(&FListeChoix->Grille(), ligne, false);
  if (FContenu->GetOptionsAffichageCellule(this, colonne, ligne, options) && options.AfficherEnHtml())
    return MakeKovalinHtml(hint, 0);
  return hint;
}

// Asks the provider for the hint only to learn its show flag; the text is dropped.
bool TListeSelec::ListeChoixSurForcerHint(TObject*, std::int32_t ANumLigne, const std::string& ANomCol)
{
  if (!FContenu) return false;
  const std::int32_t col = FListeChoix->GetNumeroColonne(ANomCol);
  std::int32_t colonne = -1;
  // The check column has no entry among the visible columns, so it keeps -1, and other names are
  // looked up.
  if (ANomCol != "Check")
  {
    const auto i = std::find_if(FColonnes.RangsColonnesVisibles.begin(), FColonnes.RangsColonnesVisibles.end(),
                                [&](std::int32_t c) { return GetNomInterneColonne(c) == ANomCol; });
    if (i == FColonnes.RangsColonnesVisibles.end()) return col < 0 ? false : false;
    colonne = *i;
  }
  bool afficher = false;
  FContenu->GetHint(this, colonne, ANumLigne - 1, afficher);
  return afficher;
}

// ---------------------------------------------------------------------------
// HTML cells and grouping lines.

void TListeSelec::ListeChoixHtmlNodeMouseUp(TObject*, std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne*,
                                            const std::vector<THtmlBlock*>& ABlocs,
                                            const std::vector<THtmlInLine*>& AInlines)
{
  const std::int32_t colonne = ColonneListeVersContenu(ACol);
  if (FContenu && colonne >= 0)
    FContenu->SurMouseUpNoeudHtml(this, colonne, ARow - FListeChoix->FixedRows(), ABlocs, AInlines);
}

void TListeSelec::ListeChoixHtmlBeforeBrowse(TObject*, std::int32_t ACol, std::int32_t ARow, THtmlContent* ALien,
                                             bool& AExecuter)
{
  // The link is passed on as a THtmlInLine, or as null if it is of another kind, so the provider
  // must accept null.
  const std::int32_t colonne = ColonneListeVersContenu(ACol);
  if (FContenu && colonne >= 0)
    FContenu->AvantNavigationHtml(this, colonne, ARow - FListeChoix->FixedRows(), dynamic_cast<THtmlInLine*>(ALien),
                                  AExecuter);
}

// Deliberately does nothing: a block selection request calls for no action from the frame.
void TListeSelec::ListeChoixSurRequeteSelectionBloc(TObject*) {}

void TListeSelec::ListeChoixBoutonCumulClick(std::uint32_t ANumero, TypeBoutonCumul ABouton, const TRect& ARect)
{
  if (!FContenu) return;
  // The button knows only its number, which the provider converts. The line is set to 0 beforehand
  // so that it has a defined value in any case.
  std::int32_t ligne = 0;
  FContenu->NumeroVersLigne(ANumero, ligne);
  FContenu->SurClicBoutonCumul(this, ligne, ABouton, ARect);
  // Saved after the provider has acted, so the columns are stored as the click left them.
  SauverColonnes();
}

std::string TListeSelec::ListeChoixBoutonCumulHint(std::uint32_t ANumero, TypeBoutonCumul ABouton)
{
  if (!FContenu) return {};
  std::int32_t ligne = 0;
  FContenu->NumeroVersLigne(ANumero, ligne);
  return FContenu->GetHintBoutonCumul(this, ligne, ABouton);
}

void TListeSelec::ListeChoixBoutonDeploiementClick(TObject* ASender)
{
  if (!FContenu) return;
  auto* bouton = dynamic_cast<TKVFlatBoutonImage*>(ASender);
  // A sender that is not such a button counts as not pressed.
  FContenu->SurClicBoutonDeploiement(this, bouton && bouton->GetDown());
}

void TListeSelec::ListeChoixSurDeploiement(TObject*, bool ADeployer)
{
  if (!FContenu) return;
  TKovalinListe& g = FListeChoix->Grille();
  // Noted before the provider unfolds or folds, because the reload can move the current cell.
  const TListCoord courante = g.CelluleCourante();
  FContenu->SurDeploiement(this, ADeployer);
  if (AOption(OptionsListeSelec::HauteursVariables)) FTailles.AjusterHauteursLignes();
  Actualiser(1);
  // The same row is made current again only if it still exists: after a fold that leaves 8 rows, a
  // current row of 12 is not restored. It is a position, so it may hold another line than before.
  if (courante.Y >= 0 && courante.Y < g.RowCount()) g.DeplacerCourante(courante.X, courante.Y, false);
}

// The content provider's defaults: those of a plain read-only list.
#include <exception>

#include "console/lists/selection/KVListeSelec.h"
#include "framework/application/I_MessageSimple.h"

// Gives a provider the behaviour it has until it answers for itself: the empty bodies do nothing,
// and the plain queries return a fixed answer such as an empty text, a null image or a yes or no.
// Some answers lean on the list instead: check changes and the title box go through its
// ModeleCoches(), the row height comes from its grid, and deletion and dragging follow its
// options. Others are built from neighbouring methods, so EstCocheModifiable, GetHint and
// GetTexteRecherche change with the methods they call. No state is kept here.
KV_CLASSE_IMPL(TContenuSelec)

TContenuSelec::TContenuSelec() : TObjetInterfacable(false) {}
TContenuSelec::~TContenuSelec() = default;

// TListeSelec::Charger passes this null straight to the grid's SetInterfaceur, the same value it
// uses when there is no provider at all.
TRef<IInterfaceurListe> TContenuSelec::GetInterfaceur() { return nullptr; }
void TContenuSelec::SurChangementRegroupement(TListeSelec*) {}
bool TContenuSelec::EstLigneCumul(TListeSelec*, std::int32_t) { return false; }
void TContenuSelec::GetTypeSelectionCellule(TListeSelec*, std::int32_t, std::int32_t, TypeCellSelectKind& AGenre)
{
  AGenre = ctkRow;
}
void TContenuSelec::SetListeSelec(TListeSelec*) {}
void TContenuSelec::AvantChangementCoche(TListeSelec*, std::int32_t, std::int32_t, bool&) {}
bool TContenuSelec::AutoriserChangementCoche(TListeSelec*, std::int32_t, std::int32_t) { return true; }

// Each line is judged on its own, so a refusal skips that line and the others still change. The
// column is -1, the number the list gives its check column, and mode 1 marks the change as
// programmatic rather than a click.
void TContenuSelec::AppliquerEtatCoche(TListeSelec* AListeSelec, TypeEtatCoche AEtat, const std::vector<std::int32_t>& ALignes)
{
  for (const std::int32_t l : ALignes)
  {
    bool autoriser = AutoriserChangementCoche(AListeSelec, l, -1);
    // AvantChangementCoche receives the first answer by reference and has the last word: it can
    // turn a yes into a no or the reverse, so autoriser must be tested only after it.
    AvantChangementCoche(AListeSelec, l, -1, autoriser);
    if (autoriser) AListeSelec->ModeleCoches().SetEtatCoche(l, AEtat, 1, true);
  }
}

bool TContenuSelec::NumeroVersLigne(std::uint32_t, std::int32_t& ALigne)
{
  ALigne = 0;
  return false;
}
bool TContenuSelec::LigneVersNumero(std::int32_t, std::uint32_t& ANumero)
{
  ANumero = 0;
  return false;
}
bool TContenuSelec::AjusterCochesApresChangement(TListeSelec*, bool, bool, std::vector<std::int32_t>&,
                                                 std::vector<std::int32_t>&)
{
  return false;
}
// The result includes the line itself, so an unlinked line is a group of one rather than an empty
// group.
std::vector<std::int32_t> TContenuSelec::GetLignesLiees(std::int32_t ALigne) { return {ALigne}; }
void TContenuSelec::SurAffichageInitialise(TListeSelec*) {}
bool TContenuSelec::AjusterCoches(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&) { return false; }
// With this default a line counts as checked only once it is in the checked set, because no line
// starts checked.
TypeEtatCoche TContenuSelec::GetEtatCocheInitial(TListeSelec*, std::int32_t) { return cEtatDecoche; }
// The question goes back to the check model; a provider with its own rule for the title box
// answers here instead.
TypeEtatCoche TContenuSelec::GetEtatCocheTitre(TListeSelec* AListeSelec) { return AListeSelec->ModeleCoches().CalculerEtatCocheTitre(); }
bool TContenuSelec::EstCochable(std::int32_t) { return true; }
// A box must exist and must not be locked. Under the defaults of both methods each line passes.
bool TContenuSelec::EstCocheModifiable(std::int32_t ALigne) { return EstCochable(ALigne) && !EstCocheBloquee(ALigne); }
bool TContenuSelec::GetLignesACocherDepuisTitre(TListeSelec* AListeSelec, TypeEtatCoche AEtatTitre,
                                                std::vector<std::int32_t>& ALignes)
{
  return AListeSelec->ModeleCoches().LignesACocherDepuisTitreParDefaut(AEtatTitre, ALignes);
}
bool TContenuSelec::DessinerCochePersonnalise(TListeSelec*, std::int32_t, const TRect&, TypeEtatCoche, TCanvas&)
{
  return true;
}
void TContenuSelec::SurDecocheIncompatible(TListeSelec*, std::int32_t) {}
// Only collapsing matters, and only when cells can be selected. ViderCellulesSelectionnees then
// drops the grid's row selection as well as the list's own set of cells.
void TContenuSelec::SurDeploiement(TListeSelec* AListeSelec, bool ADeploye)
{
  if (!ADeploye && AListeSelec->AOption(OptionsListeSelec::SelectionCellules)) AListeSelec->ViderCellulesSelectionnees();
}
void TContenuSelec::SurClicBoutonDeploiement(TListeSelec*, bool) {}
void TContenuSelec::SurClicBoutonCumul(TListeSelec*, std::int32_t, TypeBoutonCumul, const TRect&) {}
std::string TContenuSelec::GetHintBoutonCumul(TListeSelec*, std::int32_t, TypeBoutonCumul) { return {}; }
void TContenuSelec::SurClicTitre(TListeSelec*, TypeLigneTitre, std::int32_t, const TPoint&) {}
void TContenuSelec::SurSelection(TListeSelec*) {}
void TContenuSelec::SurClicCellule(TListeSelec*, std::int32_t, std::int32_t, TKovalinListe::TEtatTouches, const TPoint&) {}
void TContenuSelec::SurToucheEnfoncee(TListeSelec*, std::int32_t&, Qt::KeyboardModifiers) {}
bool TContenuSelec::Editer(TListeSelec*, TypeModeEditionSelec, std::int32_t, std::int32_t&) { return false; }
bool TContenuSelec::ValiderEditionLigne(TListeSelec*, TypeEtatValidation, std::int32_t&) { return false; }
bool TContenuSelec::AutoriserCreation(TListeSelec*) { return true; }
void TContenuSelec::ValiderCreation(TListeSelec*, TypeEtatValidation) {}
bool TContenuSelec::TraiterException(std::int32_t, const std::exception&) { return false; }

void TContenuSelec::SignalerSuppressionImpossible(TListeSelec*, const std::vector<std::int32_t>&)
{
  SignalerMessageSimple(LoadResString(KVListeSelec_RS_MessageParDefautSuppressionArticleNonSupprimable),
                        LoadResString(KVListeSelec_RS_SuppressionImpossible));
}

// Refusing is in step with Supprimer, which deletes nothing here; a provider that can delete has
// to supply both.
bool TContenuSelec::ConfirmerSuppression(TListeSelec*, const std::vector<std::int32_t>&) { return false; }
void TContenuSelec::Supprimer(TListeSelec*, const std::vector<std::int32_t>&) {}

// The lines themselves are not examined: the options alone decide. AMessage is emptied first so
// that a text left in it by the caller is not taken for a reason.
bool TContenuSelec::EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>&, std::string& AMessage)
{
  AMessage.clear();
  return AListeSelec->AOption(OptionsListeSelec::BoutonPoubelle | OptionsListeSelec::SuppressionParListe |
                              OptionsListeSelec::ToucheSuppr);
}

// The option tested is the one for deletion by the list, not GlisserDeposer, which
// InitialiserAffichage turns into the grid's AvecDragDrop setting.
bool TContenuSelec::AutoriserGlisser(TListeSelec* AListeSelec, TDragControlKovalin&, const TypeCoordListeSelec&)
{
  return AListeSelec->AOption(OptionsListeSelec::SuppressionParListe);
}
void TContenuSelec::SurInfosGlisser(TListeSelec*, TDragControlKovalin&, TDragState, const TypeCoordListeSelec&,
                                    const TypeCoordListeSelec&)
{
}
std::string TContenuSelec::GetTitreGlisser(TListeSelec*, const TypeCoordListeSelec&) { return {}; }
void TContenuSelec::SurDepot(TListeSelec*, TDragControlKovalin&, TDropTargetInfo, const TypeCoordListeSelec&,
                             const TypeCoordListeSelec&)
{
}
bool TContenuSelec::AutoriserDepot(TListeSelec*, const TypeCoordListeSelec&, const TypeCoordListeSelec&, bool)
{
  return true;
}
// Nothing is moved, and -1 cannot be mistaken for a content line, since those are numbered from 0.
std::int32_t TContenuSelec::Deplacer(TListeSelec*, const TypeCoordListeSelec&, const TypeCoordListeSelec&) { return -1; }
void TContenuSelec::GetVoisins(TListeSelec*, std::int32_t ALigne, std::int32_t& APrecedente, std::int32_t& ASuivante)
{
  APrecedente = ALigne - 1;
  ASuivante = ALigne + 1;
}
// -2 lies outside the content lines and also differs from -1, the creation line's number when the
// list has one.
std::int32_t TContenuSelec::RechercherLigne(TListeSelec*, const std::string&) { return -2; }
std::string TContenuSelec::GetTexteRecherche(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne)
{
  return GetTexteCellule(AListeSelec, AColonne, ALigne);
}
// When it has sort keys, the list calls this before a load and again while it initialises the
// display; a provider that ignores them keeps its own order.
void TContenuSelec::Trier(TListeSelec*, std::int32_t, std::int32_t) {}
bool TContenuSelec::AutoriserTri(TListeSelec*, std::int32_t, const TPoint&) { return true; }
bool TContenuSelec::SontCochesCompatibles(TListeSelec*, std::int32_t, std::int32_t) { return true; }
std::string TContenuSelec::GetTexteCellule(TListeSelec*, std::int32_t, std::int32_t) { return {}; }
bool TContenuSelec::GetOptionsAffichageCellule(TListeSelec*, std::int32_t, std::int32_t, TypeOptionsAffichageCellule&)
{
  return true;
}
std::string TContenuSelec::GetTexteLigneFixeBas(TListeSelec*, std::int32_t, std::int32_t, TypeOptionsAffichageCellule&)
{
  return {};
}
TGraphic* TContenuSelec::GetImageCellule(TListeSelec*, std::int32_t, std::int32_t, TypeOptionsAffichageImageCellule&)
{
  return nullptr;
}
TypeInfoChar TContenuSelec::GetPictoCellule(TListeSelec*, std::int32_t, std::int32_t, TypeOptionsAffichageImageCellule&)
{
  return TypeInfoChar();
}
TGraphic* TContenuSelec::GetImageLigneFixeBas(TListeSelec*, std::int32_t, std::int32_t, TypeOptionsAffichageImageCellule&)
{
  return nullptr;
}
THtmlDocument* TContenuSelec::GetDocumentHtml(TListeSelec*, std::int32_t, std::int32_t) { return nullptr; }
void TContenuSelec::DessinerCellulePersonnalise(TListeSelec*, std::int32_t, std::int32_t,
                                                const TypeOptionsAffichageCellule&, TCanvas&, const TRect&)
{
}
void TContenuSelec::DessinerLigneFixeBasPersonnalise(TListeSelec*, std::int32_t, std::int32_t,
                                                     const TypeOptionsAffichageCellule&, TCanvas&, const TRect&)
{
}
void TContenuSelec::DessinerCelluleOverlay(TListeSelec*, std::int32_t, std::int32_t, const TRect&, TCanvas&, bool, bool&) {}
std::string TContenuSelec::GetTexteTitre(TListeSelec*, std::int32_t, TypeLigneTitre) { return {}; }
std::string TContenuSelec::GetTexteTitreCourt(TListeSelec*, std::int32_t, TypeLigneTitre) { return {}; }
TGraphic* TContenuSelec::GetImageTitre(TListeSelec*, std::int32_t, TypeLigneTitre, TypePositionImageTitre&) { return nullptr; }
TypeInfoChar TContenuSelec::GetPictoTitre(TListeSelec*, std::int32_t, TypeLigneTitre) { return TypeInfoChar(); }
bool TContenuSelec::GetOptionsAffichageTitre(TListeSelec*, TypeLigneTitre, std::int32_t, TypeOptionsAffichageTitre&)
{
  return true;
}
void TContenuSelec::DessinerTitrePersonnalise(TListeSelec*, TypeLigneTitre, std::int32_t, TCanvas&, const TRect&) {}
bool TContenuSelec::EstLectureSeule(TListeSelec*, std::int32_t, std::int32_t) { return false; }
bool TContenuSelec::EstCocheBloquee(std::int32_t) { return false; }

// Column -1 is the check column, which has no text. A negative line is a title row and its number
// goes on as the title line: with two title rows, -2 is the upper one and -1 the lower.
std::string TContenuSelec::GetHint(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne, bool& AAfficher)
{
  AAfficher = false;
  if (AColonne == -1) return {};
  if (ALigne < 0) return GetTexteTitre(AListeSelec, AColonne, ALigne);
  return GetTexteCellule(AListeSelec, AColonne, ALigne);
}

std::string TContenuSelec::GetHintLigneFixeBas(TListeSelec*, std::int32_t, std::int32_t) { return {}; }
std::string TContenuSelec::GetHintTitre(TListeSelec*, std::int32_t, TypeLigneTitre) { return {}; }
void TContenuSelec::SurDoubleClicLigneFixeBas(TListeSelec*, std::int32_t, std::int32_t) {}
// Each line gets the same height, read from the grid at the time of the call.
std::int32_t TContenuSelec::GetHauteurLigne(TListeSelec* AListeSelec, std::int32_t)
{
  return AListeSelec->ListeChoix()->DefaultRowHeight();
}
bool TContenuSelec::AutoriserCalculLargeurColonne(std::int32_t) { return true; }
// One entry in either vector is enough. A list still at its initial states has both empty and
// cannot be validated, even when some of its lines start checked.
bool TContenuSelec::PeutValider(TListeSelec*, const std::vector<std::int32_t>& ACoches,
                                const std::vector<std::int32_t>& ADecoches)
{
  return !ACoches.empty() || !ADecoches.empty();
}
bool TContenuSelec::EstLigneRecherchable(TListeSelec*, std::int32_t) { return true; }
void TContenuSelec::SurLigneTrouvee(TListeSelec*, std::int32_t) {}
void TContenuSelec::SurMouseUpNoeudHtml(TListeSelec*, std::int32_t, std::int32_t, const std::vector<THtmlBlock*>&,
                                        const std::vector<THtmlInLine*>&)
{
}
// The bool is left as the caller set it, so its value before the call decides.
void TContenuSelec::AvantNavigationHtml(TListeSelec*, std::int32_t, std::int32_t, THtmlInLine*, bool&) {}
void TContenuSelec::SurDefilement(TListeSelec*) {}

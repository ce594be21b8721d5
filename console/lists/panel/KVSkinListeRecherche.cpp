// The search in the displayed lines: a small panel at the top right of the list, whose
// smart search edit is given one text per data row; the rows that do not match are
// hidden (height 0) until the search closes. The heights, the creation line and the
// selection from before the search are kept aside and given back on close.
#include <QFontMetrics>
#include <QKeyEvent>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ResourceStrings.h"

// Filters the grid by setting row heights to 0, driven by the results of a search edit.
// OuvrirRecherche has PreparerRecherche save the heights and selection and load the edit, then
// shows the panel; each result set goes through AppliquerResultatsRecherche, which starts again
// from the saved heights. FermerRecherche puts everything back, and RelancerRecherche rebuilds the
// texts while keeping what was typed. The saved heights are the shared reference, so they must be
// taken only while no row is hidden by the search.
KV_RESOURCESTRING(KVSkinListe_RS_SearchRefresh, "Relancer la recherche")

namespace
{
// A result's object is its row; row + 1 so that row 0 is not a null object.
TObject* ObjetDeLigne(std::int32_t ARow) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(ARow) + 1); }
std::int32_t LigneDObjet(const TObject* AObjet)
{
  // The pointer is only a number in disguise and must not be dereferenced: row 12 travels as 13
  // and comes back as 12. A null object gives -1, which callers reject with their range tests.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(AObjet)) - 1;
}

// Blanks and tabs count as empty, so a text of spaces alone is treated like no text.
bool TexteVide(const std::string& ATexte) { return ATexte.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

void TKVCustomSkinListe::TListeSmartSearch::keyPressEvent(QKeyEvent* AEvent)
{
  // With a handler set, Escape stops here and the base edit does not see it; without one it takes
  // the usual path.
  if (AEvent->key() == Qt::Key_Escape && FSurEchap)
  {
    AEvent->accept();
    FSurEchap();
    return;
  }
  TKVSmartSearch::keyPressEvent(AEvent);
}

// isHidden reads the panel's own state, so the search still counts as open while a parent window
// is not on screen. A true result also proves that the panel exists, which the other methods rely
// on before using the edit.
bool TKVCustomSkinListe::RechercheVisible() const { return FPanneauRecherche && !FPanneauRecherche->isHidden(); }

// Ranks start at 1 and the vector at 0, so entry 0 is the line of rank 1. Without a source or a
// display index the result is empty.
std::vector<std::uint32_t> TKVCustomSkinListe::NumerosEnOrdreAffichage() const
{
  std::vector<std::uint32_t> numeros;
  IInterfaceurListe* source = FGrille->Interfaceur();
  TIndexComparaison_* index = source ? source->GetIndexAffichage() : nullptr;
  if (!index) return numeros;
  const std::int32_t n = index->Nombre();
  // A negative count cast to size_t would become a huge reservation, hence the floor at 0.
  numeros.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t r = 1; r <= n; ++r) numeros.push_back(index->NumeroDeRang(r));
  return numeros;
}

// Runs once, on the first successful preparation; later searches reuse the same controls and only
// reload their content.
void TKVCustomSkinListe::CreerRecherche()
{
  FPanneauRecherche = new TKVSkinPanel(this);
  FPanneauRecherche->setObjectName(QStringLiteral("PanneauRecherche"));
  FPanneauRecherche->SetParentColor(false);
  FPanneauRecherche->SetColor(CouleurTexteSecondaire());
  FPanneauRecherche->hide();

  FBoutonRelance = new TKVFlatBoutonImage(FPanneauRecherche);
  FBoutonRelance->setObjectName(QStringLiteral("BoutonRelanceRecherche"));
  FBoutonRelance->SetMargins(TMargins{1, 1, 1, 1});
  FBoutonRelance->SetAlignWithMargins(true);
  FBoutonRelance->SetAlign(alRight);
  FBoutonRelance->SetParentColor(false);
  FBoutonRelance->SetPicto(0xF021, CouleurVerte(false));
  FBoutonRelance->SetHint(LoadResString(KVSkinListe_RS_SearchRefresh));
  FBoutonRelance->SetOnClick([this](TObject*) { RelancerRecherche(); });

  FEditRecherche = new TListeSmartSearch(FPanneauRecherche);
  FEditRecherche->setObjectName(QStringLiteral("EditRecherche"));
  FEditRecherche->SetMargins(TMargins{1, 1, 0, 1});
  FEditRecherche->SetAlignWithMargins(true);
  FEditRecherche->SetAlign(alClient);
  FEditRecherche->SetAcceptDropDown(false);
  FEditRecherche->SetMinSearchLength(1);
  FEditRecherche->SetAlwaysShowButton(true);
  FEditRecherche->SetEmptyText(LoadResString(KVSkinListe_RS_HintRechercher));
  FEditRecherche->SetOnSelection([this](TObject*) {
    // A chosen result: its row on top, its line selected.
    if (!FEditRecherche->ObjetSelectionne()) return;
    const std::int32_t r = LigneDObjet(FEditRecherche->ObjetSelectionne());
    // The row was recorded when the texts were loaded, and the list may have fewer rows by now.
    if (r < FixedRows() || r >= RowCount()) return;
    FGrille->SetTopRow(r);
    FGrille->SelectionnerLigneSeule(TListCoord{1, FGrille->CelluleHautGauche().Y});
  });
  FEditRecherche->SetOnInfoZoneUp([this](TObject*) { FermerRecherche(true); });
  FEditRecherche->SetSurEchap([this] { FermerRecherche(true); });
  // Leaving the edit closes the search only when nothing is typed and the grid did not take the
  // focus; a typed filter stays while the user works elsewhere.
  FEditRecherche->SetOnKillFocus([this](TObject*) {
    if (FEditRecherche->text().isEmpty() && !FGrille->hasFocus()) FermerRecherche(true);
  });
}

// Returns false when there is nothing to search. On a relaunch the heights must be restored first:
// rows still at 0 would be missing from the exported texts, and their 0 would be saved as their
// normal height.
bool TKVCustomSkinListe::PreparerRecherche()
{
  if (RowCount() == 0 || RowCount() == FixedRows()) return false;
  // Zoomed rows would be searched at their zoomed heights; a tree shows all its lines.
  FGrille->AnnulerZoom();
  if (IInterfaceurListe* source = FGrille->Interfaceur(); source && source->GetModeArbre()) FGrille->ToutDeployer(true);

  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  FGrille->ConstruireLignesTexte(lignes, ' ', this, FSurAccederHint, colonnes, nullptr);
  if (lignes.empty()) return false;
  // The export leaves out rows of no height and the creation line: which row each line is.
  std::vector<std::int32_t> rangees;
  const bool creation = ORBOptions().Contient(AvecCreation);
  for (std::int32_t r = 0; r < RowCount(); ++r)
    if (FGrille->RowHeight(r) > 0 && !(creation && r == FixedRows() - 1)) rangees.push_back(r);

  if (!FPanneauRecherche) CreerRecherche();

  // The font is applied before the edit's height is read, because the panel's size is derived from
  // that height.
  FEditRecherche->Font().SetSize(FGrille->TaillePoliceListe());
  FEditRecherche->AppliquerFont();
  const std::int32_t largeurTexte = QFontMetrics(FGrille->PoliceListe().EnQFont())
                                        .horizontalAdvance(QString::fromStdString(FEditRecherche->EmptyText()));
  const std::int32_t hauteurEdit = FEditRecherche->height();
  FPanneauRecherche->resize(largeurTexte + 2 * FEditRecherche->LargeurBordure() + 3 * hauteurEdit,
                            hauteurEdit + 2);
  const TMargins me = FEditRecherche->Margins(), mb = FBoutonRelance->Margins();
  // The edit keeps at least its own height as width. With a panel of 184, a button of 20 and the
  // margins set in CreerRecherche, the edit gets 184 - 20 - 2 = 162 and the total is 162 + 1 + 20
  // + 2 = 185.
  FLargeurMaxRecherche = std::max(FPanneauRecherche->width() - FBoutonRelance->width() - mb.Left - mb.Right,
                                  hauteurEdit) +
                         me.Left + me.Right + FBoutonRelance->width() + mb.Left + mb.Right;
  // Rows absent from the results get hidden, so a lower limit would hide rows that do match.
  FEditRecherche->SetMaxResults(RowCount());
  // Has no effect on opening, the panel being still hidden; on a relaunch it applies the new width
  // at once.
  PlacerRecherche();

  // The heights before the search, by line number when rows and lines match one to one.
  FHauteursSauvees.clear();
  const std::int32_t donnees = RowCount() - FixedRows();
  FHauteursSauvees.reserve(static_cast<std::size_t>(donnees));
  const std::vector<std::uint32_t> numeros = NumerosEnOrdreAffichage();
  const bool parNumeros = static_cast<std::int32_t>(numeros.size()) == donnees;
  for (std::int32_t i = 0; i < donnees; ++i)
  {
    const std::int32_t r = FixedRows() + i;
    FHauteursSauvees.push_back(
        TypeRowHeight{parNumeros ? numeros[static_cast<std::size_t>(i)] : static_cast<std::uint32_t>(r), FGrille->RowHeight(r)});
  }
  FSelectionSauvee.assign(FGrille->LignesSelectionnees().begin(), FGrille->LignesSelectionnees().end());
  // The creation line is folded during the search; its height is kept apart because it is a fixed
  // row, outside the saved data rows.
  if (FixedRows() > 0 && creation)
  {
    FHauteurLigneCreation = FGrille->RowHeight(FixedRows() - 1);
    FGrille->SetRowHeight(FixedRows() - 1, 0);
  }

  // The edit's texts, one per data row; no search runs while they are given.
  FEditRecherche->SetOnResultats(nullptr);
  FEditRecherche->Vider();
  {
    // Clearing silently also matters to RelancerRecherche: giving the old text back is then a real
    // change, which the edit notices.
    const QSignalBlocker bloque(FEditRecherche);
    FEditRecherche->setText(QString());
  }
  // Texts and rows pair up by position. With two fixed rows, the second being the creation line,
  // and row 3 of height 0, rangees starts 0, 2, 4: the title text is skipped and the second text
  // goes to row 2.
  for (std::size_t k = 0; k < lignes.size() && k < rangees.size(); ++k)
    if (rangees[k] >= FixedRows()) FEditRecherche->AjouterElement(lignes[k], ObjetDeLigne(rangees[k]));
  FEditRecherche->SetOnResultats([this](TObject* ASender, const std::string& ATexte, const TSearchResults& AResultats) {
    AppliquerResultatsRecherche(ASender, ATexte, AResultats);
  });
  // The texts are fresh, so there is nothing to relaunch until ActiverRelanceRecherche enables the
  // button.
  FBoutonRelance->setEnabled(false);
  return true;
}

void TKVCustomSkinListe::PlacerRecherche()
{
  if (!RechercheVisible()) return;
  // QRect's right() is the last pixel inside, hence + 1. A bar at 480 of width 20 gives 500; with
  // a maximum width of 185 the panel starts at 315, and in a narrower list it starts at 0 and
  // shrinks.
  const std::int32_t droite = AscenseurV() && !AscenseurV()->isHidden() ? AscenseurV()->geometry().right() + 1 : width();
  const std::int32_t gauche = std::max(0, droite - FLargeurMaxRecherche);
  const TMargins m = FEditRecherche->Margins();
  FPanneauRecherche->setGeometry(gauche, 0, droite - gauche, FEditRecherche->height() + m.Top + m.Bottom);
  FPanneauRecherche->raise();
  TKVControle::AlignerControles(FPanneauRecherche);
}

void TKVCustomSkinListe::OuvrirRecherche()
{
  if (!PreparerRecherche()) return;
  FGrille->SetRecherche(true, std::string());
  FPanneauRecherche->show();
  FBoutonRelance->setEnabled(false);
  // Must follow show(), since PlacerRecherche returns at once for a hidden panel.
  PlacerRecherche();
  if (TKVAscenseurVListe* barre = AscenseurV())
  {
    barre->DesactiverBoutons();
    if (barre->BoutonExiste(bRecherche)) barre->GetBouton(bRecherche)->SetDownSansClic(true);
  }
  FGrille->Invalider();
  DonnerFocusSiPossible(FEditRecherche);
}

// Heights go back by position, the first saved one to the first data row, stopping if the list has
// become shorter. AAvecLigneCreation is false between two result sets, where the creation line
// must stay folded.
void TKVCustomSkinListe::RestaurerHauteurs(bool AAvecLigneCreation)
{
  std::int32_t r = FixedRows();
  for (const TypeRowHeight& h : FHauteursSauvees)
  {
    if (r >= RowCount()) break;
    FGrille->SetRowHeight(r++, h.Height);
  }
  if (AAvecLigneCreation && FixedRows() > 0 && ORBOptions().Contient(AvecCreation) && FHauteurLigneCreation >= 0)
  {
    FGrille->SetRowHeight(FixedRows() - 1, FHauteurLigneCreation);
    // -1 means no height is held, so a second call leaves the creation line alone.
    FHauteurLigneCreation = -1;
  }
}

void TKVCustomSkinListe::AppliquerResultatsRecherche(TObject*, const std::string& ATexte, const TSearchResults& AResultats)
{
  BeginUpdate();
  if (FGrille->GetNbLignesSelectionnees() > 0 || !FGrille->CellulesSelectionnees().empty())
  {
    FGrille->DeselectionnerTout();
    SelectionChangee();
  }
  // Rows hidden by the previous text come back before the new filter is applied; otherwise
  // shortening the text could never show them again.
  RestaurerHauteurs(false);
  FGrille->SetRecherche(true, ATexte);
  // An empty text hides nothing: the rows simply keep the heights just restored.
  if (!ATexte.empty())
  {
    std::vector<bool> montree(static_cast<std::size_t>(RowCount()), false);
    IInterfaceurListe* source = FGrille->Interfaceur();
    TIndexComparaison_* index = source ? source->GetIndexAffichage() : nullptr;
    for (const TResultInfo& resultat : AResultats)
    {
      const std::int32_t r = LigneDObjet(resultat.FObject);
      if (r < 0 || r >= RowCount()) continue;
      montree[static_cast<std::size_t>(r)] = true;
      // A matching line keeps its parents shown.
      const std::uint32_t numero = FGrille->LigneEnNumero(r);
      if (numero == 0 || !index) continue;
      // Climbs until a parent number of 0. Ranks start at 1, so rank 4 under two fixed rows is row
      // 5; a rank of 0 would land on a fixed row and is refused by the test.
      for (std::uint32_t pere = source->GetPere(numero); pere != 0; pere = source->GetPere(pere))
      {
        const std::int32_t rp = index->RangDeNumero(pere) + FixedRows() - 1;
        if (rp >= FixedRows() && rp < RowCount()) montree[static_cast<std::size_t>(rp)] = true;
      }
    }
    for (std::int32_t r = FixedRows(); r < RowCount(); ++r)
      if (!montree[static_cast<std::size_t>(r)]) FGrille->SetRowHeight(r, 0);
  }
  EndUpdate();
}

void TKVCustomSkinListe::FermerRecherche(bool ARestaurerSelection)
{
  // Makes repeated calls harmless, such as the edit losing focus after the panel is already
  // hidden.
  if (!RechercheVisible()) return;
  FPanneauRecherche->hide();
  // Detached before the heights are restored, so that no late result can hide rows again.
  FEditRecherche->SetOnResultats(nullptr);
  FGrille->SetRecherche(false, std::string());
  BeginUpdate();
  RestaurerHauteurs(true);
  EndUpdate();
  if (ARestaurerSelection)
  {
    // The earlier selection returns only if nothing was selected during the search; a line chosen
    // from the results wins over it.
    if (FGrille->GetNbLignesSelectionnees() == 0 && FGrille->CellulesSelectionnees().empty() && !FSelectionSauvee.empty())
    {
      FGrille->DefinirSelection(std::set<std::uint32_t>(FSelectionSauvee.begin(), FSelectionSauvee.end()));
      SelectionChangee();
    }
    else
      FGrille->AfficherSelection();
  }
  if (TKVAscenseurVListe* barre = AscenseurV())
  {
    barre->RestaurerBoutons();
    if (barre->BoutonExiste(bRecherche)) barre->GetBouton(bRecherche)->SetDownSansClic(false);
  }
  DonnerFocusSiPossible(FGrille);
  MettreAJourBoutons();
}

void TKVCustomSkinListe::RelancerRecherche()
{
  if (!RechercheVisible()) return;
  // Text and cursor are read first because PreparerRecherche empties the edit.
  const QString texte = FEditRecherche->text();
  const int curseur = FEditRecherche->cursorPosition();
  const bool ouvert = BeginUpdate();
  RestaurerHauteurs(true);
  PreparerRecherche();
  // The text given back makes the edit search again; its results end the batch.
  FEditRecherche->setText(texte);
  // setText leaves the cursor at the end, so the user's position is put back afterwards.
  FEditRecherche->setCursorPosition(curseur);
  // An empty text brings no results: the batch would stay open, the layout and the
  // bars frozen.
  if (ouvert && TexteVide(texte.toStdString())) EndUpdate();
}

void TKVCustomSkinListe::ActiverRelanceRecherche()
{
  if (RechercheVisible() && !FEditRecherche->text().isEmpty()) FBoutonRelance->setEnabled(true);
}

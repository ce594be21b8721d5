// The heights, the creation line and the selection from before the search are kept
// aside and given back on close.
#include "console/lists/panel/KVRechercheListe.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ResourceStrings.h"

// Searches the list by hiding rows: a row that does not match gets height 0, and the data is left
// alone. OuvrirRecherche has PreparerRecherche build one text per data row and save the heights,
// then shows the edit. The edit calls AppliquerResultatsRecherche, which goes back to the saved
// heights before hiding, so successive texts do not add up. PreparerRecherche overwrites the saved
// heights, so it must run with no row hidden by a search; RelancerRecherche therefore restores
// them first.
KV_RESOURCESTRING(KVSkinListe_RS_SearchRefresh, "Relancer la recherche")

namespace
{
// A result's object is its row; row + 1 so that row 0 is not a null object.
TObject* ObjetDeLigne(std::int32_t ARow) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(ARow) + 1); }
// Undoes ObjetDeLigne: row 4 travels as the pointer value 5 and comes back as 4. The pointer is
// only a number and must not be dereferenced. A null object gives -1, which the callers' range
// tests turn away.
std::int32_t LigneDObjet(const TObject* AObjet)
{
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(AObjet)) - 1;
}

bool TexteVide(const std::string& ATexte) { return ATexte.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

void TRechercheListe::TListeSmartSearch::keyPressEvent(QKeyEvent* AEvent)
{
  if (AEvent->key() == Qt::Key_Escape && FSurEchap)
  {
    AEvent->accept();
    FSurEchap();
    return;
  }
  TKVSmartSearch::keyPressEvent(AEvent);
}

// isHidden tells the panel's own state, so a search still counts as open while the list or its
// window is not on screen.
bool TRechercheListe::RechercheVisible() const { return FPanneauRecherche && !FPanneauRecherche->isHidden(); }

std::vector<std::uint32_t> TRechercheListe::NumerosEnOrdreAffichage() const
{
  std::vector<std::uint32_t> numeros;
  IInterfaceurListe* source = FListe.Grille().Interfaceur();
  TIndexComparaison_* index = source ? source->GetIndexAffichage() : nullptr;
  if (!index) return numeros;
  const std::int32_t n = index->Nombre();
  numeros.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t r = 1; r <= n; ++r) numeros.push_back(index->NumeroDeRang(r));
  return numeros;
}

void TRechercheListe::CreerRecherche()
{
  FPanneauRecherche = new TKVSkinPanel(&FListe);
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
    if (r < FListe.FixedRows() || r >= FListe.RowCount()) return;
    FListe.Grille().SetTopRow(r);
    FListe.Grille().SelectionnerLigneSeule(TListCoord{1, FListe.Grille().CelluleHautGauche().Y});
  });
  FEditRecherche->SetOnInfoZoneUp([this](TObject*) { FermerRecherche(true); });
  FEditRecherche->SetSurEchap([this] { FermerRecherche(true); });
  FEditRecherche->SetOnKillFocus([this](TObject*) {
    // Losing the focus closes the search only when the edit is empty and the grid did not take the
    // focus. With a text typed, the user can go to another control and the rows stay filtered.
    if (FEditRecherche->text().isEmpty() && !FListe.Grille().hasFocus()) FermerRecherche(true);
  });
}

bool TRechercheListe::PreparerRecherche()
{
  if (FListe.RowCount() == 0 || FListe.RowCount() == FListe.FixedRows()) return false;
  // Zoomed rows would be searched at their zoomed heights; a tree shows all its lines.
  FListe.Grille().AnnulerZoom();
  if (IInterfaceurListe* source = FListe.Grille().Interfaceur(); source && source->GetModeArbre()) FListe.Grille().ToutDeployer(true);

  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  FListe.Grille().ConstruireLignesTexte(lignes, ' ', &FListe, FListe.FSurAccederHint, colonnes, nullptr);
  if (lignes.empty()) return false;
  // The export leaves out rows of no height and the creation line: which row each line is.
  std::vector<std::int32_t> rangees;
  // The creation line is the last fixed row. With FixedRows() 2, that line present and row 3 at
  // height 0, six rows give rangees 0, 2, 4, 5, so lignes[1] is the text of row 2.
  const bool creation = FListe.ORBOptions().Contient(AvecCreation);
  for (std::int32_t r = 0; r < FListe.RowCount(); ++r)
    if (FListe.Grille().RowHeight(r) > 0 && !(creation && r == FListe.FixedRows() - 1)) rangees.push_back(r);

  if (!FPanneauRecherche) CreerRecherche();

  FEditRecherche->Font().SetSize(FListe.Grille().TaillePoliceListe());
  FEditRecherche->AppliquerFont();
  const std::int32_t largeurTexte = QFontMetrics(FListe.Grille().PoliceListe().EnQFont())
                                        .horizontalAdvance(QString::fromStdString(FEditRecherche->EmptyText()));
  const std::int32_t hauteurEdit = FEditRecherche->height();
  FPanneauRecherche->resize(largeurTexte + 2 * FEditRecherche->LargeurBordure() + 3 * hauteurEdit,
                            hauteurEdit + 2);
  const TMargins me = FEditRecherche->Margins(), mb = FBoutonRelance->Margins();
  // The edit gets at least its own height as width. For a panel 196 wide, a button 24 wide with
  // margins of 1 and the edit's margins 1 and 0: 196 - 24 - 2 = 170, then 170 + 1 + 24 + 2 = 197.
  FLargeurMaxRecherche = std::max(FPanneauRecherche->width() - FBoutonRelance->width() - mb.Left - mb.Right,
                                  hauteurEdit) +
                         me.Left + me.Right + FBoutonRelance->width() + mb.Left + mb.Right;
  // Rows missing from the results are hidden, so a limit below the row count would also hide rows
  // that match.
  FEditRecherche->SetMaxResults(FListe.RowCount());
  PlacerRecherche();

  // The heights before the search, by line number when rows and lines match one to one.
  FHauteursSauvees.clear();
  const std::int32_t donnees = FListe.RowCount() - FListe.FixedRows();
  FHauteursSauvees.reserve(static_cast<std::size_t>(donnees));
  const std::vector<std::uint32_t> numeros = NumerosEnOrdreAffichage();
  const bool parNumeros = static_cast<std::int32_t>(numeros.size()) == donnees;
  for (std::int32_t i = 0; i < donnees; ++i)
  {
    const std::int32_t r = FListe.FixedRows() + i;
    FHauteursSauvees.push_back(
        TypeRowHeight{parNumeros ? numeros[static_cast<std::size_t>(i)] : static_cast<std::uint32_t>(r), FListe.Grille().RowHeight(r)});
  }
  FSelectionSauvee.assign(FListe.Grille().LignesSelectionnees().begin(), FListe.Grille().LignesSelectionnees().end());
  if (FListe.FixedRows() > 0 && creation)
  {
    // The height must be read before it is set to 0. A value of 0 or more also tells
    // RestaurerHauteurs that there is a line to show again.
    FHauteurLigneCreation = FListe.Grille().RowHeight(FListe.FixedRows() - 1);
    FListe.Grille().SetRowHeight(FListe.FixedRows() - 1, 0);
  }

  // The edit's texts, one per data row; no search runs while they are given.
  FEditRecherche->SetOnResultats(nullptr);
  FEditRecherche->Vider();
  {
    // Emptied without signals, so this change starts nothing by itself, and the text
    // RelancerRecherche gives back afterwards counts as a new one.
    const QSignalBlocker bloque(FEditRecherche);
    FEditRecherche->setText(QString());
  }
  for (std::size_t k = 0; k < lignes.size() && k < rangees.size(); ++k)
    if (rangees[k] >= FListe.FixedRows()) FEditRecherche->AjouterElement(lignes[k], ObjetDeLigne(rangees[k]));
  FEditRecherche->SetOnResultats([this](TObject* ASender, const std::string& ATexte, const TSearchResults& AResultats) {
    AppliquerResultatsRecherche(ASender, ATexte, AResultats);
  });
  FBoutonRelance->setEnabled(false);
  return true;
}

void TRechercheListe::PlacerRecherche()
{
  if (!RechercheVisible()) return;
  // QRect's right() is the last pixel inside, hence the + 1. A bar at x 380, 20 wide, gives 399 +
  // 1 = 400; with a maximum width of 197 the panel runs from 203 to 400, over the bar's top. In a
  // narrower list gauche stops at 0 and the panel shrinks.
  const std::int32_t droite = FListe.AscenseurV() && !FListe.AscenseurV()->isHidden() ? FListe.AscenseurV()->geometry().right() + 1 : FListe.width();
  const std::int32_t gauche = std::max(0, droite - FLargeurMaxRecherche);
  const TMargins m = FEditRecherche->Margins();
  FPanneauRecherche->setGeometry(gauche, 0, droite - gauche, FEditRecherche->height() + m.Top + m.Bottom);
  FPanneauRecherche->raise();
  TKVControle::AlignerControles(FPanneauRecherche);
}

void TRechercheListe::OuvrirRecherche()
{
  if (!PreparerRecherche()) return;
  FListe.Grille().SetRecherche(true, std::string());
  FPanneauRecherche->show();
  FBoutonRelance->setEnabled(false);
  // When the search opens from closed, the call inside PreparerRecherche did nothing because the
  // panel was still hidden, so it is placed here, after show.
  PlacerRecherche();
  if (TKVAscenseurVListe* barre = FListe.AscenseurV())
  {
    barre->DesactiverBoutons();
    if (barre->BoutonExiste(bRecherche)) barre->GetBouton(bRecherche)->SetDownSansClic(true);
  }
  FListe.Grille().Invalider();
  DonnerFocusSiPossible(FEditRecherche);
}

// Goes by position, not by Numero: heights 20, 0, 35 with two fixed rows go to rows 2, 3 and 4. If
// there are fewer rows than saved heights the surplus is dropped; rows beyond the saved heights
// keep the one they have.
void TRechercheListe::RestaurerHauteurs(bool AAvecLigneCreation)
{
  std::int32_t r = FListe.FixedRows();
  for (const TypeRowHeight& h : FHauteursSauvees)
  {
    if (r >= FListe.RowCount()) break;
    FListe.Grille().SetRowHeight(r++, h.Height);
  }
  if (AAvecLigneCreation && FListe.FixedRows() > 0 && FListe.ORBOptions().Contient(AvecCreation) && FHauteurLigneCreation >= 0)
  {
    FListe.Grille().SetRowHeight(FListe.FixedRows() - 1, FHauteurLigneCreation);
    FHauteurLigneCreation = -1;
  }
}

// Clears the selection so that no hidden row stays selected, restores the heights, then hides what
// neither matches nor leads to a match. The creation line stays hidden, as RestaurerHauteurs gets
// false here.
void TRechercheListe::AppliquerResultatsRecherche(TObject*, const std::string& ATexte, const TSearchResults& AResultats)
{
  FListe.BeginUpdate();
  if (FListe.Grille().GetNbLignesSelectionnees() > 0 || !FListe.Grille().CellulesSelectionnees().empty())
  {
    FListe.Grille().DeselectionnerTout();
    FListe.SelectionChangee();
  }
  RestaurerHauteurs(false);
  FListe.Grille().SetRecherche(true, ATexte);
  if (!ATexte.empty())
  {
    std::vector<bool> montree(static_cast<std::size_t>(FListe.RowCount()), false);
    IInterfaceurListe* source = FListe.Grille().Interfaceur();
    TIndexComparaison_* index = source ? source->GetIndexAffichage() : nullptr;
    for (const TResultInfo& resultat : AResultats)
    {
      const std::int32_t r = LigneDObjet(resultat.FObject);
      if (r < 0 || r >= FListe.RowCount()) continue;
      montree[static_cast<std::size_t>(r)] = true;
      // A matching line keeps its parents shown.
      const std::uint32_t numero = FListe.Grille().LigneEnNumero(r);
      if (numero == 0 || !index) continue;
      for (std::uint32_t pere = source->GetPere(numero); pere != 0; pere = source->GetPere(pere))
      {
        // Ranks start at 1 and data rows at FixedRows(): with two fixed rows, rank 5 is row 6. A
        // rank of 0 would give row 1, above the data, and the test below drops it.
        const std::int32_t rp = index->RangDeNumero(pere) + FListe.FixedRows() - 1;
        if (rp >= FListe.FixedRows() && rp < FListe.RowCount()) montree[static_cast<std::size_t>(rp)] = true;
      }
    }
    for (std::int32_t r = FListe.FixedRows(); r < FListe.RowCount(); ++r)
      if (!montree[static_cast<std::size_t>(r)]) FListe.Grille().SetRowHeight(r, 0);
  }
  FListe.EndUpdate();
}

void TRechercheListe::FermerRecherche(bool ARestaurerSelection)
{
  if (!RechercheVisible()) return;
  // Hidden first: the edit losing the focus can call this method again, and that call then returns
  // at the test above.
  FPanneauRecherche->hide();
  FEditRecherche->SetOnResultats(nullptr);
  FListe.Grille().SetRecherche(false, std::string());
  FListe.BeginUpdate();
  RestaurerHauteurs(true);
  FListe.EndUpdate();
  if (ARestaurerSelection)
  {
    // The old selection comes back only if nothing is selected when the search closes; otherwise
    // the selection made during the search is kept.
    if (FListe.Grille().GetNbLignesSelectionnees() == 0 && FListe.Grille().CellulesSelectionnees().empty() && !FSelectionSauvee.empty())
    {
      FListe.Grille().DefinirSelection(std::set<std::uint32_t>(FSelectionSauvee.begin(), FSelectionSauvee.end()));
      FListe.SelectionChangee();
    }
    else
      FListe.Grille().AfficherSelection();
  }
  if (TKVAscenseurVListe* barre = FListe.AscenseurV())
  {
    barre->RestaurerBoutons();
    if (barre->BoutonExiste(bRecherche)) barre->GetBouton(bRecherche)->SetDownSansClic(false);
  }
  DonnerFocusSiPossible(&FListe.Grille());
  FListe.MettreAJourBoutons();
}

void TRechercheListe::RelancerRecherche()
{
  if (!RechercheVisible()) return;
  const QString texte = FEditRecherche->text();
  const int curseur = FEditRecherche->cursorPosition();
  const bool ouvert = FListe.BeginUpdate();
  // Needed before PreparerRecherche, which would otherwise save the heights of 0 as the rows' own
  // and give no text to the hidden rows.
  RestaurerHauteurs(true);
  PreparerRecherche();
  // The text given back makes the edit search again; its results end the batch.
  FEditRecherche->setText(texte);
  FEditRecherche->setCursorPosition(curseur);
  // An empty text brings no results: the batch would stay open, the layout and the
  // bars frozen.
  if (ouvert && TexteVide(texte.toStdString())) FListe.EndUpdate();
}

void TRechercheListe::ActiverRelanceRecherche()
{
  if (RechercheVisible() && !FEditRecherche->text().isEmpty()) FBoutonRelance->setEnabled(true);
}

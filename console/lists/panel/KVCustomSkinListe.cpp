/*
 * Surrounds a grid with scroll bars, fixed zones, a free zone, count labels, built-in buttons and
 * menus. Most setters forward to the grid, then refresh what depends on the change: Disposer for
 * the layout, MettreAJourBoutons for the buttons. BeginUpdate and EndUpdate bracket a batch,
 * during which Disposer just notes that a layout is owed. Disposer also does nothing until the
 * widget has its window, so the show event brings the first real layout. FDestruction, raised at
 * the start of the destructor, makes the refresh methods return early while the grid goes.
 */
#include "console/lists/panel/KVCustomSkinListe.h"

#include <cmath>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QStyle>

#include "console/framework/ChainesStd.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/skin/Couleur.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "framework/core/ResourceStrings.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/menus/MenuContextuel.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TKVCustomSkinListe)
KV_CLASSE_IMPL(TKVSkinListe)

namespace
{
// Asks the skin extension for the current colour set. When none is registered the identity set is
// returned, so the constructor has colours to apply in both cases.
TJeuxCouleurs JeuCourantListe()
{
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursCourant();
  return JeuCouleursIdentite;
}
}  // namespace

// ---------------------------------------------------------------------------
// The free zone.

void TInfosZoneLibre::SetCaption(const std::string& ATexte)
{
  // Trimmed before the comparison, so a text that differs only by its outer blanks causes no new
  // layout.
  const std::string t(TrimBlancs(ATexte));
  if (t == FCaption) return;
  FCaption = t;
  Relayout();
}

void TInfosZoneLibre::SetVisible(bool AValeur)
{
  if (AValeur == FVisible) return;
  FVisible = AValeur;
  Relayout();
}

void TInfosZoneLibre::Relayout()
{
  // A hidden panel is skipped: its showEvent lays it out anyway.
  if (FSkinListe && FSkinListe->isVisible()) FSkinListe->Disposer();
}

// ---------------------------------------------------------------------------
// Construction.

TKVCustomSkinListe::TKVCustomSkinListe(QWidget* AParent)
    : TKVCustomSkinListe(AParent, [](QWidget* AP) { return new TKovalinListe(AP); })
{
}

// The factory lets the caller choose the grid's class. The grid is made first because the colours,
// bars and buttons set up afterwards all work on it. FEnMiseAJour stays raised throughout, so the
// layout that SetScrollBars asks for is noted and not run on a half-built panel.
TKVCustomSkinListe::TKVCustomSkinListe(QWidget* AParent, const TFabriqueListe& ACreerListe) : TKVCustomSkinPanel(AParent)
{
  // No layout before the end of the construction.
  FEnMiseAJour = true;
  // Both bars get the style's extent plus 2: a style that gives 16 makes them 18 thick.
  FEpaisseurV = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
  FEpaisseurH = FEpaisseurV;
  FGrille = ACreerListe(this);
  FGrille->SetName("Liste");
  FGrille->setObjectName(QStringLiteral("Liste"));
  FGrille->FConteneur = this;
  BrancherHints();
  AppliquerJeuxCouleurs(JeuCourantListe());
  SetColor(CouleurFondNeutre());
  setToolTipDuration(-1);
  CreerAscenseurs();
  SetScrollBars(ssBoth);
  FShowHintTitre = false;
  FNiveauCourant = 0;
  FNombreColonnesFigees = 0;
  SetAvecBouton(bExport, true);
  FGrille->SetCouleurCreation(EstModeSombre() ? TColor{0x000000} : TColor{0xFFFFFF});
  resize(FGrille->width(), FGrille->height());
  // SuivreGlisser below installs the same filter on direct children, the grid included. Qt keeps
  // one entry per filter and object, so an event still arrives once.
  FGrille->installEventFilter(this);
  BrancherRelaisGrille();
  // The drag relays: the grid and every control placed in the panel so far.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) SuivreGlisser(w);
  // The connection is kept so that the destructor can cut it before the grid is deleted; focus
  // changes caused by the deletion then no longer reach SuivreFocus.
  FSuiviFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* AFocus) { SuivreFocus(AFocus); });
  // Lowered directly and not through EndUpdate: the layout noted meanwhile is not run, and the
  // grid fills the whole panel until the window exists.
  FEnMiseAJour = false;
  FGrille->setGeometry(rect());
}

TKVCustomSkinListe::~TKVCustomSkinListe()
{
  // Raised before the deletion, because the grid can call back into the panel while it goes.
  FDestruction = true;
  disconnect(FSuiviFocus);
  // The grid saves its layout while it goes, asking for the sort keys: it goes first.
  delete FGrille;
  FGrille = nullptr;
}

// ---------------------------------------------------------------------------
// Batch.

bool TKVCustomSkinListe::BeginUpdate()
{
  // True goes to the call that opened the batch, false to a nested one. A nested call leaves the
  // pending flags alone, otherwise work already owed would be lost. The panel holds a flag and not
  // a count, so the first EndUpdate closes its batch.
  const bool ouvert = FEnMiseAJour;
  if (!ouvert)
  {
    FDispositionEnAttente = false;
    FAscenseursEnAttente = false;
  }
  FEnMiseAJour = true;
  FGrille->BeginUpdate();
  return !ouvert;
}

void TKVCustomSkinListe::EndUpdate()
{
  FGrille->EndUpdate();
  // Reset while the batch is still open, so that a layout requested meanwhile is folded into the
  // single one below.
  FZonesFixes.ReinitialiserFixedBottomRows();
  FZonesFixes.ReinitialiserFixedRightCols();
  // Lowered before the deferred work: with the flag still up, Disposer would only mark the layout
  // as pending again.
  FEnMiseAJour = false;
  // Bars first, then the layout, in the same order as SetScrollBars: the layout has to place the
  // bars that remain visible.
  if (FAscenseursEnAttente)
  {
    FAscenseursEnAttente = false;
    if (FAscenseurV) FAscenseurV->MettreAJourVisibilite();
    if (FAscenseurH) FAscenseurH->MettreAJourVisibilite();
  }
  if (FDispositionEnAttente)
  {
    FDispositionEnAttente = false;
    Disposer();
  }
  MettreAJourBoutons();
}

void TKVCustomSkinListe::Invalidate()
{
  if (FDestruction) return;
  update();
  if (FGrille) FGrille->Invalider();
  // Only marked here. The next paintEvent sees the mark and redraws the fixed zones before drawing
  // them, so several calls in a row cost one redraw.
  FZonesFixes.MarquerZonesFixesSales();
}

// ---------------------------------------------------------------------------
// Properties.

void TKVCustomSkinListe::SetColCount(std::int32_t N) { FGrille->SetColCount(N); }
void TKVCustomSkinListe::SetRowCount(std::int32_t N) { FGrille->SetRowCount(N); }

void TKVCustomSkinListe::SetFixedCols(std::int32_t N)
{
  FGrille->SetFixedCols(N);
  Disposer();
}

void TKVCustomSkinListe::SetFixedRows(std::int32_t N)
{
  FGrille->SetFixedRows(N);
  // The button states depend on the number of rows below the fixed ones, which has just changed.
  MettreAJourBoutons();
}

void TKVCustomSkinListe::SetOptions(TListOptions AOptions)
{
  // The old options are read first so that only a real switch of goCellSelect clears anything:
  // turning it on clears the grid's selection, turning it off clears the selected cells. Setting
  // the same options again keeps the selection.
  const TListOptions avant = FGrille->Options();
  FGrille->SetOptions(AOptions);
  if (AOptions.Contient(goCellSelect) && !avant.Contient(goCellSelect))
    FGrille->ViderSelection();
  else if (!AOptions.Contient(goCellSelect) && avant.Contient(goCellSelect))
    FGrille->FSel.ViderCellules();
  Invalidate();
}

void TKVCustomSkinListe::SetORBOptions(TORBOptions AOptions)
{
  // When both are passed, SansSelection wins over AvecMultiSelec.
  if (AOptions.Contient(SansSelection)) AOptions.Exclure(AvecMultiSelec);
  FGrille->SetORBOptions(AOptions);
  // Creation comes with at least one fixed row: 0 is raised to 1, while 2 stays 2. Removing the
  // option later does not lower the count.
  if (AOptions.Contient(AvecCreation) && FGrille->FixedRows() == 0) SetFixedRows(1);
}

void TKVCustomSkinListe::SetEditable(bool AValeur) { FGrille->FEditable = AValeur; }

bool TKVCustomSkinListe::Enabled() const
{
  // Before the panel has its window, what was set on the grid is not yet in force.
  if (!testAttribute(Qt::WA_WState_Created)) return true;
  return FGrille->isEnabled();
}

TScrollStyle TKVCustomSkinListe::ScrollBars() const
{
  // isHidden tells what was asked of each bar, whereas isVisible would be false for both while the
  // panel itself is not shown.
  const bool v = !FAscenseurV->Ascenseur()->isHidden(), h = !FAscenseurH->Ascenseur()->isHidden();
  if (v && h) return ssBoth;
  if (v) return ssVertical;
  return h ? ssHorizontal : ssNone;
}

void TKVCustomSkinListe::SetScrollBars(TScrollStyle AValeur)
{
  FAscenseurV->Ascenseur()->setVisible(AValeur == ssVertical || AValeur == ssBoth);
  FAscenseurH->Ascenseur()->setVisible(AValeur == ssHorizontal || AValeur == ssBoth);
  FAscenseurV->MettreAJourVisibilite();
  FAscenseurH->MettreAJourVisibilite();
  Disposer();
}

void TKVCustomSkinListe::SetLibelleCreationLong(const std::string& ATexte)
{
  FLibelleCreationLong = ATexte;
  FGrille->SetLibellesCreation(FLibelleCreationLong, FLibelleCreationCourt);
}

void TKVCustomSkinListe::SetLibelleCreationCourt(const std::string& ATexte)
{
  FLibelleCreationCourt = ATexte;
  FGrille->SetLibellesCreation(FLibelleCreationLong, FLibelleCreationCourt);
}

// ---------------------------------------------------------------------------
// Built-in buttons, levels, arrows.

bool TKVCustomSkinListe::AvecBouton(TypeBoutonInterne ABouton) const
{
  // Existence is tested before the button is used. isHidden makes the answer independent of
  // whether the panel is on screen.
  return FAscenseurV->BoutonExiste(ABouton) && !FAscenseurV->GetBouton(ABouton)->isHidden();
}

void TKVCustomSkinListe::SetAvecBouton(TypeBoutonInterne ABouton, bool AValeur)
{
  FAscenseurV->GetBouton(ABouton)->setVisible(AValeur);
  // The two arrows go together under bFlecheHaut, and MettreAJourBoutons tests that one for both.
  // Passing bFlecheBas changes the down arrow alone.
  if (ABouton == bFlecheHaut) FAscenseurV->GetBouton(bFlecheBas)->setVisible(AValeur);
  FAscenseurV->MettreAJourVisibilite();
}

bool TKVCustomSkinListe::AvecBoutonSansCumul() const
{
  return FAscenseurV->BoutonSansCumul() && !FAscenseurV->BoutonSansCumul()->isHidden();
}

void TKVCustomSkinListe::SetAvecBoutonSansCumul(bool AValeur) { FAscenseurV->AfficherBoutonSansCumul(AValeur); }

TKVFlatBoutonImage* TKVCustomSkinListe::GetBoutonInterne(TypeBoutonInterne ABouton)
{
  return FAscenseurV->GetBouton(ABouton);
}

void TKVCustomSkinListe::SetNombreNiveaux(std::int32_t AValeur)
{
  // Accepts 0 to 9. Any other value is ignored without an error, and so is the current one, which
  // avoids rebuilding the level buttons for nothing.
  if (AValeur < 0 || AValeur > 9 || AValeur == FGrille->NombreNiveaux()) return;
  FGrille->SetNombreNiveaux(AValeur);
  FAscenseurV->CreerBoutonsNiveaux();
  if (AValeur == 0) FAscenseurV->AfficherBoutonSansCumul(false);
  FAscenseurV->MettreAJourVisibilite();
  // Set directly: 0 levels give level 0 whether the no-grouping button shows or not.
  FNiveauCourant = std::min(1, AValeur);
}

void TKVCustomSkinListe::SetNiveauCourant(std::int32_t AValeur)
{
  // With 3 levels, 0 to 3 pass this test and 4 is ignored. Level 0 also needs the no-grouping
  // button to be showing. Only the number is stored: no event is raised and nothing is redrawn.
  if (AValeur < 0 || AValeur > NombreNiveaux() || AValeur == FNiveauCourant) return;
  if (AValeur == 0 && !AvecBoutonSansCumul()) return;
  FNiveauCourant = AValeur;
}

void TKVCustomSkinListe::BoutonFlecheClick(std::intptr_t ATag)
{
  // The handler may move rows or change the selection, so the buttons and the drawing are
  // refreshed after it.
  if (FOnBoutonFlecheClick) FOnBoutonFlecheClick(this, ATag);
  MettreAJourBoutons();
  Invalidate();
}

bool TKVCustomSkinListe::DoUpdateEtatBoutonsFleches(bool& ABas, bool& AHaut)
{
  // False means that no handler decides and that MettreAJourBoutons applies its own rule. With a
  // handler, the values it leaves are used as they are; both start as false.
  if (!FSurUpdateEtatBoutonsFleches) return false;
  FSurUpdateEtatBoutonsFleches(this, ABas, AHaut);
  return true;
}

void TKVCustomSkinListe::DoDeploiement(bool ADeployer)
{
  if (FSurDeploiement) FSurDeploiement(this, ADeployer);
  MettreAJourBoutons();
}

void TKVCustomSkinListe::MettreAJourBoutons()
{
  // Can do nothing until the bars exist, since they hold the buttons.
  if (!FAscenseurV || FDestruction) return;
  IInterfaceurListe* source = FGrille->Interfaceur();
  TIndexComparaison_* index = source ? source->GetIndexAffichage() : nullptr;
  // With a display index from the source, its count decides. Otherwise the fixed rows are taken
  // off: 3 rows with 1 fixed leave 2, so there are rows, while 1 with 1 fixed leaves none.
  const bool avecLignes = index ? index->Nombre() > 0 : FGrille->RowCount() - FGrille->FixedRows() > 0;
  if (AvecBouton(bFlecheHaut))
  {
    bool bas = false, haut = false;
    if (!DoUpdateEtatBoutonsFleches(bas, haut))
    {
      const std::set<std::uint32_t>& selection = FGrille->LignesSelectionnees();
      const bool une = selection.size() == 1;
      const std::int32_t ligne = une ? static_cast<std::int32_t>(*selection.begin()) : 0;
      const std::int32_t creation = FGrille->ORBOptions().Contient(AvecCreation) ? 1 : 0;
      haut = avecLignes && une && ligne + creation > std::max(1, FGrille->FixedRows());
      bas = une && ligne < FGrille->RowCount() - FGrille->FixedRows();
    }
    FAscenseurV->GetBouton(bFlecheHaut)->setEnabled(haut);
    FAscenseurV->GetBouton(bFlecheBas)->setEnabled(bas);
  }
  // The index is non-null only when there is a source, so the source needs no test of its own
  // here.
  if (AvecBouton(bDeploiement) && index) FAscenseurV->GetBouton(bDeploiement)->SetDownSansClic(source->EstToutDeploye());
  // While the search shows, its button waits, down, for the search to close.
  if (AvecBouton(bRecherche) && !FRecherche.RechercheVisible()) FAscenseurV->GetBouton(bRecherche)->setEnabled(avecLignes);
}

void TKVCustomSkinListe::AppliquerJeuxCouleurs(const TJeuxCouleurs& AJeu)
{
  FGrille->AppliquerJeuxCouleurs(AJeu);
  AppliquerCouleursListe();
}

// ---------------------------------------------------------------------------
// Captions, copy.

void TKVCustomSkinListe::MettreAJourLibelles()
{
  // The labels may not exist yet when a refresh arrives; the extraction label is the one tested
  // for both.
  if (!FLibelleExtraction || FDestruction) return;
  const auto fonte = [](TKVLabel* ALabel, TColor ACouleur) {
    ALabel->Font().SetColor(ACouleur);
    ALabel->AppliquerFont();
  };
  if (FLibelleExtraction->Visible())
  {
    TKVLabel* l = FLibelleExtraction->Label();
    if (FLibelleExtraction->Automatique())
      FLibelleExtraction->SetCaption(EntierAvecSeparateurMilliers(FGrille->RowCount() - FGrille->FixedRows()));
    if (FLibelleExtraction->CustomColor() == clNone)
      l->SetParentColor(true);
    else
      l->SetColor(FLibelleExtraction->CustomColor());
    // The background is settled above because the contrasting text colour is computed from the
    // colour the label ends up with, be it the parent's or a custom one. clNone stands for no
    // custom colour.
    fonte(l, FLibelleExtraction->CustomFontColor() == clNone ? CouleurTexteContrastee(l->Color())
                                                             : FLibelleExtraction->CustomFontColor());
    if (FLibelleExtraction->Automatique())
      l->setAccessibleName(QString::fromStdString(Format(LoadResString(KVCustomSkinListe_RS_Lignes_S), {l->Caption()})));
  }
  if (FLibelleSelection->Visible())
  {
    TKVLabel* l = FLibelleSelection->Label();
    const bool cellules = FGrille->Options().Contient(goCellSelect);
    const bool selection = !FGrille->LignesSelectionnees().empty() || !FGrille->CellulesSelectionnees().empty();
    // A custom colour wins whether or not something is selected. Failing that, the label takes the
    // grid's selection colour, or grey with black text when nothing is selected.
    if (FLibelleSelection->CustomColor() != clNone)
    {
      l->SetColor(FLibelleSelection->CustomColor());
      fonte(l, CouleurTexteContrastee(FLibelleSelection->CustomColor()));
    }
    else if (selection)
    {
      l->SetColor(FGrille->CouleurSelectionCycle());
      fonte(l, CouleurTexteSelection());
    }
    else
    {
      l->SetColor(0x808080);
      fonte(l, 0x000000);
    }
    if (FLibelleSelection->Automatique())
    {
      std::string texte;
      if (cellules)
      {
        const std::vector<TListCoord>& c = FGrille->CellulesSelectionnees();
        std::set<std::int32_t> lignes, colonnes;
        for (const TListCoord& x : c)
        {
          lignes.insert(x.Y);
          colonnes.insert(x.X);
        }
        // The sets keep distinct rows and columns. Four cells on rows 5 and 6 and columns 2 and 3
        // give "2x2", rows first; three cells on one row give "3". The product form tells the
        // spread, so cells (1,1) and (2,2) alone also read "2x2".
        if (lignes.size() > 1 && colonnes.size() > 1)
          texte = std::to_string(lignes.size()) + "x" + std::to_string(colonnes.size());
        else
          texte = EntierAvecSeparateurMilliers(static_cast<std::int64_t>(c.size()));
      }
      else
        texte = EntierAvecSeparateurMilliers(FGrille->GetNbLignesSelectionnees());
      FLibelleSelection->SetCaption(texte);
    }
    // A bare number says nothing to a reader: what it counts comes with it.
    l->setAccessibleName(QString::fromStdString(
        Format(LoadResString(cellules ? KVCustomSkinListe_RS_CellulesSelectionnees_S : KVCustomSkinListe_RS_LignesSelectionnees_S),
               {l->Caption()})));
  }
  // Runs last, even when both labels are hidden, so what the handler sets on them is not
  // overwritten by this pass.
  if (FSurAfficherInfos) FSurAfficherInfos(this);
}

// ---------------------------------------------------------------------------
// Another program's text dragged over the list.

namespace
{
// Data with URLs is refused even when it also has text, as is common with dragged files and links.
bool TexteExterne(const QMimeData* ADonnees) { return ADonnees && ADonnees->hasText() && !ADonnees->hasUrls(); }
}  // namespace

// Needs FGlisserExterne to be set. The event's position is in the panel's coordinates, so it is
// mapped to the grid's before the grid is asked. The answer stays false unless the grid accepts.
bool TKVCustomSkinListe::SurvolExterne(QDropEvent* AEvenement, TDragState AEtat)
{
  const QPoint p = FGrille->mapFrom(this, AEvenement->position().toPoint());
  bool accepte = false;
  FGrille->DragOver(*FGlisserExterne, p.x(), p.y(), AEtat, accepte);
  return accepte;
}

// Closes the drag after a leave and after a drop alike. The grid is told of the leave and made to
// forget the drag while the object still exists; only then is it destroyed. With the pointer
// empty, later events go to the base class again.
void TKVCustomSkinListe::FinGlisserExterne()
{
  bool accepte = false;
  FGrille->DragOver(*FGlisserExterne, 0, 0, dsDragLeave, accepte);
  FGrille->OublierGlisser();
  FGrille->Invalider();
  FGlisserExterne.reset();
}

void TKVCustomSkinListe::dragEnterEvent(QDragEnterEvent* AEvenement)
{
  if (!TexteExterne(AEvenement->mimeData()))
  {
    TKVCustomSkinPanel::dragEnterEvent(AEvenement);
    return;
  }
  const QString texte = AEvenement->mimeData()->text();
  // The foreign text is wrapped in a drag object with no source control, which lets the grid
  // handle it through its own DragOver and DragDrop.
  FGlisserExterne = std::make_unique<TDragControlKovalin>(nullptr, dlaDeplacement);
  FGlisserExterne->SetTexteExterne(texte.toStdString());
  // The title is the first line that is not empty, trimmed: a text made of an empty line, "  Paris
  // " and "Lyon" gives "Paris".
  FGlisserExterne->SetTitle(texte.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0,
                                          QString::SectionSkipEmpty).trimmed().toStdString());
  FGlisserExterne->SetPPI(FGrille->PPI());
  FGlisserExterne->DragCursor(FGrille);
  SurvolExterne(AEvenement, dsDragEnter);
  // Taken in any case: the grid decides place by place as the cursor moves.
  AEvenement->acceptProposedAction();
}

void TKVCustomSkinListe::dragMoveEvent(QDragMoveEvent* AEvenement)
{
  if (!FGlisserExterne)
  {
    TKVCustomSkinPanel::dragMoveEvent(AEvenement);
    return;
  }
  // Ignoring a move refuses this place only: the drag was accepted on entry, so Qt goes on sending
  // moves and another place can still be accepted.
  if (SurvolExterne(AEvenement, dsDragMove))
    AEvenement->acceptProposedAction();
  else
    AEvenement->ignore();
}

void TKVCustomSkinListe::dragLeaveEvent(QDragLeaveEvent* AEvenement)
{
  if (!FGlisserExterne)
  {
    TKVCustomSkinPanel::dragLeaveEvent(AEvenement);
    return;
  }
  FinGlisserExterne();
  AEvenement->accept();
}

void TKVCustomSkinListe::dropEvent(QDropEvent* AEvenement)
{
  if (!FGlisserExterne)
  {
    TKVCustomSkinPanel::dropEvent(AEvenement);
    return;
  }
  // The grid is asked again at the drop point, because the answer to the last move may have been
  // for another place. Whether it accepts or not, the drag is closed below.
  if (SurvolExterne(AEvenement, dsDragMove))
  {
    const QPoint p = FGrille->mapFrom(this, AEvenement->position().toPoint());
    FGrille->DragDrop(*FGlisserExterne, p.x(), p.y());
    AEvenement->acceptProposedAction();
  }
  else
    AEvenement->ignore();
  FinGlisserExterne();
}

std::string TKVCustomSkinListe::TextePressePapiers()
{
  if (FGrille->ColCount() == 0 || FGrille->RowCount() == 0) return {};
  // An export object, when set, supplies the whole text. It comes before the test on title rows,
  // so a list with title rows alone still goes through it.
  if (FGestionExportCSV) return FGestionExportCSV->GetTexteExport('\t');
  // The grid keeps at least one row: a list of title rows alone has no rows to copy.
  if (FGrille->RowCount() <= FGrille->FixedRows()) return {};
  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  FGrille->ConstruireLignesTexte(lignes, '\t', this, FSurAccederHint, colonnes, nullptr);
  std::string texte;
  // The last line gets its line ending too.
  for (const std::string& l : lignes) texte += l + "\r\n";
  return texte;
}

void TKVCustomSkinListe::CellulesTexte(std::vector<std::vector<std::string>>& ALignes, std::int32_t& ATitres)
{
  // Both outputs are reset before the early return, so an empty grid gives no lines and 0 title
  // rows instead of the caller's old content.
  ALignes.clear();
  ATitres = 0;
  if (FGrille->ColCount() == 0 || FGrille->RowCount() == 0) return;
  std::int32_t colonnes = 0;
  FGrille->ConstruireCellulesTexte(ALignes, ATitres, this, FSurAccederHint, colonnes);
}

void TKVCustomSkinListe::CopierDansPressePapiers()
{
  const std::string texte = TextePressePapiers();
  // An empty text leaves what is on the clipboard in place.
  if (texte.empty()) return;
  QApplication::clipboard()->setText(QString::fromStdString(texte));
}

// ---------------------------------------------------------------------------
// Popup menus.

TKVPopupMenu* TKVCustomSkinListe::GetPopupMenu()
{
  // Created on the first request, as a child of the panel, and made the current menu at once. That
  // first call therefore replaces a menu set earlier through SetPopupMenuListe.
  if (!FMenuListe)
  {
    FMenuListe = new TKVPopupMenu(this);
    SetPopupMenuListe(FMenuListe);
  }
  return FMenuListe;
}

void TKVCustomSkinListe::SetPopupMenuListe(TKVPopupMenu* AMenu)
{
  // Kept here for contextMenuEvent, which covers the bars and fixed areas, and given to the grid
  // for its own surface. With null, contextMenuEvent falls back to the base class.
  FMenuCourant = AMenu;
  FGrille->SetMenuContextuel(AMenu);
}

TMenuContextuel* TKVCustomSkinListe::GetMenuContextuel()
{
  // Built once around the panel's own menu, which GetPopupMenu creates if needed. The panel keeps
  // ownership and the caller gets a borrowed pointer.
  if (!FMenuContextuel) FMenuContextuel.reset(Nouveau<TMenuContextuel>(GetPopupMenu()));
  return FMenuContextuel.get();
}

// ---------------------------------------------------------------------------
// Forwarding to the grid.

void TKVCustomSkinListe::SetInterfaceur(TRef<IInterfaceurListe> ASource)
{
  // A null source unbinds the current one. The buttons are refreshed in both cases, since they
  // read the row count and the deployment state from the source.
  if (ASource)
    FGrille->LierInterfaceur(std::move(ASource));
  else
    FGrille->DelierInterfaceur();
  MettreAJourBoutons();
}

std::int32_t TKVCustomSkinListe::AjouterColonne(std::unique_ptr<TAbstractInfoColonne> AColonne)
{
  return FGrille->AjouterColonne(std::move(AColonne));
}

void TKVCustomSkinListe::ViderColonnes()
{
  // The fixed right columns refer to column descriptions, so they are emptied before the grid
  // drops its columns.
  FZonesFixes.ViderFixedRightCols();
  FGrille->ViderColonnes();
}

void TKVCustomSkinListe::SetAvecColonneNiveau(bool AValeur)
{
  FGrille->SetAvecColonneNiveau(AValeur);
  // The level column is column 0 and has to be fixed. The grid's setter is called directly, so the
  // layout runs once, below. Turning the option off leaves the fixed count as it is.
  if (AValeur && FGrille->FixedCols() < 1) FGrille->SetFixedCols(1);
  Disposer();
}

void TKVCustomSkinListe::MajNombreLignes(std::int32_t ANbLignes, std::int32_t AMode, std::int32_t ALigneHaut)
{
  FRecherche.ActiverRelanceRecherche();
  const std::int32_t avant = FGrille->RowCount();
  // ANbLignes leaves out the fixed rows, which are added back here: 10 lines under 1 title row
  // make 11 grid rows.
  FGrille->SetRowCount(ANbLignes + FGrille->FixedRows());
  if (ALigneHaut > 0) FGrille->SetTopRow(ALigneHaut + FGrille->FixedRows() - 1);
  FGrille->Invalider();
  if (AMode == 2) FGrille->AfficherSelection();
  MettreAJourBoutons();
  // A new count has already refreshed the captions.
  if (FGrille->RowCount() == avant) MettreAJourLibelles();
}

void TKVCustomSkinListe::ViderSelection()
{
  // The grid tells the selection change: captions included.
  FGrille->DeselectionnerTout();
  MettreAJourBoutons();
}

// ---------------------------------------------------------------------------
// Debug information.

std::unique_ptr<TypeDicoDebug> TKVCustomSkinListe::GetInfosDebug()
{
  std::unique_ptr<TypeDicoDebug> dico = TKVCustomSkinPanel::GetInfosDebug();
  std::unique_ptr<TypeDicoDebug> grille = FGrille->GetInfosDebug();
  dico->MergeAndFreeDico(grille);
  if (FZonesFixes.NombreFixedBottomRows() > 0)
    dico->AppendOrSetValueDbg(dgInfos,
                              "<div>" + std::to_string(FZonesFixes.NombreFixedBottomRows()) + " FixedBottomRows</div>");
  if (FZonesFixes.NombreFixedRightCols() > 0)
  {
    std::string t = "<table border=\"1\"><tr><th>Rang</th><th>Nom</th><th>Titre</th><th>Largeur</th><th>Rect</th></tr>";
    std::int32_t rang = 0;
    for (std::int32_t i = 0; i < FZonesFixes.NombreFixedRightCols(); ++i)
    {
      const TypeFixedRightCol* c = &FZonesFixes.FixedRightCol(i);
      // The description can be missing: the name and title then stay blank and the rectangle is
      // empty, but the width is still listed.
      const TAbstractInfoColonne* col = c->InfoColonne();
      t += "<tr><td>" + std::to_string(++rang) + "</td><td>" + (col ? col->Nom : std::string{}) + "</td><td>" +
           (col ? col->TitreLong : std::string{}) + "</td><td>" + std::to_string(c->ColWidth()) + "</td><td>" +
           TexteRectDebug(col ? col->DisplayRect() : TRect{}) + "</td></tr>";
    }
    t += "</table>";
    dico->AppendOrSetValueDbg(dgInfosColonnes, t);
  }
  // The current menu is tried first because GetPopupMenu may create the panel's own menu and
  // install it, which a debug listing must not do when another is in use.
  TKVPopupMenu* menu = FMenuCourant ? FMenuCourant : GetPopupMenu();
  if (menu)
  {
    // The menu fills itself before it shows: the same here, so that its items are listed.
    if (menu->OnInitBeforePopup()) menu->OnInitBeforePopup()(menu);
    const std::string html = TKVPopupMenu::MenuEnHtml(*menu);
    if (!html.empty()) dico->AppendOrSetValueDbg(dgInfosMenu, html);
  }
  return dico;
}

std::unique_ptr<TDbgCommandList> TKVCustomSkinListe::GetCommandesDebug() { return FGrille->GetCommandesDebug(); }

// ---------------------------------------------------------------------------
// Layout and painting (the measures are the layout object's).

void TKVCustomSkinListe::Disposer()
{
  if (FEnMiseAJour)
  {
    FDispositionEnAttente = true;
    return;
  }
  // No layout before the window exists.
  if (!testAttribute(Qt::WA_WState_Created)) return;
  // A scroll part that turns on or off changes where the vertical bar goes: then once more.
  for (std::int32_t passe = 0; passe < 2; ++passe)
  {
    // An unchanged state stops after one pass. A changed one gets a second pass and no third, so a
    // bar that flips back cannot make this loop without end.
    const bool avant = FDisposition.AscenseurHorizontalActif();
    FDisposition.DisposerUneFois();
    if (FDisposition.AscenseurHorizontalActif() == avant) break;
  }
}

// ---------------------------------------------------------------------------
// Painting.

void TKVCustomSkinListe::paintEvent(QPaintEvent* AEvenement)
{
  TKVCustomSkinPanel::paintEvent(AEvenement);
  if (FDestruction) return;
  // The fixed zones are brought up to date, then drawn, before the free zone, whose drawing needs
  // the y they return.
  if (FZonesFixes.ZonesFixesSales()) FZonesFixes.RedessinerZonesFixes();
  TCanvas canvas(this);
  const std::int32_t y = FZonesFixes.DessinerZonesFixes(canvas);
  FDisposition.DessinerZoneLibre(canvas, y);

  const TKovalinListe& g = *FGrille;
  const TColor trait = g.CouleurLignes();
  const QRect rg = g.geometry();
  const bool vVisible = FDisposition.AscenseurVerticalVisible(), hVisible = FDisposition.AscenseurHorizontalVisible();
  const QRect rv = vVisible ? FAscenseurV->geometry() : QRect();
  const QRect rh = hVisible ? FAscenseurH->geometry() : QRect();
  // The frame goes round the bar when it shows. Otherwise it passes one pixel beyond the grid: a
  // grid at x 1 with width 300 gives 302. The bottom edge follows the same rule.
  const std::int32_t droite = vVisible ? rv.x() + rv.width() : rg.x() + rg.width() + 1;
  const std::int32_t bas = hVisible ? rh.y() + rh.height() : rg.y() + rg.height() + 1;
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = trait;
  // The left edge skips the level column, or starts at 0 when there is none.
  canvas.FrameRect(TRect{GetLargeurColonneNiveau(), 0, droite, bas});
  if (vVisible && hVisible)
  {
    // The corner where the bars meet, closed in each bar's colour.
    canvas.Pen().Color = trait;
    canvas.Pen().Style = psSolid;
    canvas.Brush().Color = FAscenseurH->Color();
    // Each corner rectangle overlaps its neighbours by one pixel so that the borders merge into
    // one line. A horizontal bar ending at 282 and a vertical one starting at 300 give a rectangle
    // from 281 to 301.
    canvas.Rectangle(TRect{rh.x() + rh.width() - 1, rh.y(), rv.x() + 1, rh.y() + rh.height()});
    canvas.Brush().Color = FAscenseurV->Color();
    canvas.Rectangle(TRect{rv.x(), rv.y() + rv.height() - 1, rv.x() + rv.width(), rh.y() + 1});
  }
}

// ---------------------------------------------------------------------------
// Widget events.

bool TKVCustomSkinListe::event(QEvent* AEvenement)
{
  // A move to a screen of another logical density scales the set sizes once.
  if (AEvenement->type() == QEvent::ScreenChangeInternal || AEvenement->type() == QEvent::Show)
  {
    const std::int32_t ppi = CurrentPPI();
    // The first event only records the density, 0 meaning not known yet. Going from 96 to 144
    // calls ChangeScale(144, 96), and storing 144 keeps the next Show from scaling again. This
    // comes before the base call, which dispatches showEvent and its layout, so that layout uses
    // the new sizes.
    if (FPPIConnu != 0 && ppi != FPPIConnu) FZonesFixes.ChangeScale(ppi, FPPIConnu);
    FPPIConnu = ppi;
  }
  return TKVCustomSkinPanel::event(AEvenement);
}

std::int32_t TKVCustomSkinListe::HauteurParDefautZoomee() const
{
  const TKovalinListe& g = *FGrille;
  // Without rows of their own height the grid zooms its default height itself.
  if (g.FNiveauZoom <= 1 || g.FHauteursSauvees.empty()) return g.FDefaultRowHeight;
  // Rounded to the nearest whole pixel: a default of 20 with a ratio of 1.25 gives 25.
  return static_cast<std::int32_t>(std::lround(g.FDefaultRowHeight * g.FRatioHauteur));
}

std::int32_t TKVCustomSkinListe::HauteurZoomee(std::int32_t AHauteur) const
{
  const TKovalinListe& g = *FGrille;
  if (g.FNiveauZoom <= 1) return AHauteur;
  // Heights under the threshold and those from it upwards have separate ratios. With a threshold
  // of 40 and ratios of 1.5 and 1.2, 39 gives 58.5, rounded to 59, while 40 gives 48.
  const double r = AHauteur < g.FSeuilHauteur ? g.FRatioHauteur : g.FRatioSecond;
  return static_cast<std::int32_t>(std::lround(AHauteur * r));
}

void TKVCustomSkinListe::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomSkinPanel::resizeEvent(AEvenement);
  if (!FGrille) return;
  // Before the window exists there is nothing to lay out yet: the grid fills the panel.
  if (!testAttribute(Qt::WA_WState_Created))
  {
    FGrille->setGeometry(rect());
    return;
  }
  // The bars' bounds follow the new size at once, even in a batch, where Disposer only notes the
  // layout.
  if (FAscenseurV) FAscenseurV->MettreAJourBornes();
  if (FAscenseurH) FAscenseurH->MettreAJourBornes();
  Disposer();
}

void TKVCustomSkinListe::showEvent(QShowEvent* AEvenement)
{
  TKVCustomSkinPanel::showEvent(AEvenement);
  // The window exists from here: the first layout, bars included.
  if (FGrille) Disposer();
}

void TKVCustomSkinListe::changeEvent(QEvent* AEvenement) { TKVCustomSkinPanel::changeEvent(AEvenement); }

void TKVCustomSkinListe::contextMenuEvent(QContextMenuEvent* AEvenement)
{
  // Over the bars and the fixed areas: the list's menu, placed by the grid.
  if (!FMenuCourant)
  {
    TKVCustomSkinPanel::contextMenuEvent(AEvenement);
    return;
  }
  // A keyboard request has no mouse place to use, so -1, -1 is passed instead; a mouse request
  // passes screen coordinates.
  const TPoint p = AEvenement->reason() == QContextMenuEvent::Keyboard
                       ? TPoint{-1, -1}
                       : TPoint{AEvenement->globalPos().x(), AEvenement->globalPos().y()};
  FGrille->OuvrirMenuContextuel(p, FMenuCourant);
  AEvenement->accept();
}

void TKVCustomSkinListe::DoPostInitSkinData(TKVSkinData* ASkinData)
{
  if (ASkinData)
  {
    // Without skin data the colours stay as they are, but the base class is still told.
    AppliquerJeuxCouleurs(ASkinData->JeuxCouleurs());
    FGrille->Invalider();
  }
  TKVCustomSkinPanel::DoPostInitSkinData(ASkinData);
}

bool TKVCustomSkinListe::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == TEvenementGlisser::TypeEvenement() && !FDestruction)
  {
    // A row drag met one of the panel's children: the panel's own, in its coordinates,
    // its source (or, at the end, its target) the panel when it lies inside.
    auto* e = static_cast<TEvenementGlisser*>(AEvenement);
    QWidget* autre = e->Autre();
    // The panel itself is tested apart because isAncestorOf is false for the widget it is called
    // on. A widget outside the panel is passed on unchanged.
    if (autre && (autre == this || isAncestorOf(autre))) autre = this;
    const QPoint p = mapFromGlobal(e->PointEcran());
    const TPoint point{p.x(), p.y()};
    switch (e->Genre())
    {
      case TEvenementGlisser::egSurvol:
      {
        // Starts from the answer the event already carries, so the DoDragOver below, which does
        // nothing, leaves it as it was.
        bool accepte = e->Accepte();
        DoDragOver(autre, point, e->Etat(), accepte);
        e->SetAccepte(accepte);
        break;
      }
      case TEvenementGlisser::egDepot: DoDragDrop(autre, point); break;
      case TEvenementGlisser::egFin: DoEndDrag(autre, point); break;
    }
    // False lets the event go on to the child it was sent to: the panel watches the drag without
    // consuming it.
    return false;
  }
  return TKVCustomSkinPanel::eventFilter(AObjet, AEvenement);
}

void TKVCustomSkinListe::DoDragOver(QWidget*, TPoint, TDragState, bool&) {}
void TKVCustomSkinListe::DoDragDrop(QWidget*, TPoint) {}
void TKVCustomSkinListe::DoEndDrag(QWidget*, TPoint) {}

void TKVCustomSkinListe::SuivreFocus(QWidget* AFocus)
{
  // Focus going to a popup, such as a context menu, or to no widget at all does not count as
  // leaving, and FFocusDedans keeps its value.
  if (FDestruction || !AFocus || AFocus->window()->windowType() == Qt::Popup) return;
  const bool dedans = AFocus == this || isAncestorOf(AFocus);
  // A move between two children of the panel stops here; only crossing the panel's edge raises
  // FOnEnter or FOnExit.
  if (dedans == FFocusDedans) return;
  // Stored before the handler is called, so that a focus change made inside the handler is
  // compared with the new state.
  FFocusDedans = dedans;
  if (const TNotifyEvent& e = dedans ? FOnEnter : FOnExit) e(this);
}

// Qt sends a filter only the events of the objects it is installed on, hence the walk through all
// descendants. Only those present at the time of the call are covered; a control added later needs
// its own call.
void TKVCustomSkinListe::SuivreGlisser(QWidget* AEnfant)
{
  AEnfant->installEventFilter(this);
  for (QWidget* w : AEnfant->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) SuivreGlisser(w);
}

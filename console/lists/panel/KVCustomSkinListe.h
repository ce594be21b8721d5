// The skinned list panel that screens place on their forms: it owns the inner grid
// (TKovalinListe, named "Liste"), its two skinned bars with their built-in buttons and
// captions, the free-text zone, the fixed bottom rows and fixed right columns, and
// relays the grid's notifications as events of its own. TKVCustomSkinListe holds the
// behaviour; TKVSkinListe adds nothing (forms use either).
// Blocks of this header follow the areas of the panel, each in its own units:
// construction, properties, batches, buttons, captions, copy and painting
// (KVCustomSkinListe.cpp). The panel composes its grid (Grille()) and objects of its own:
// the layout (Disposition(), KVDispositionPanneau), the fixed areas (ZonesFixes(),
// KVZonesFixesListe), the search (Recherche(), KVRechercheListe), the sort (Tri(),
// KVTriListe) and the columns by name and position (Colonnes(), KVColonnesPanneau); the
// bars are in console/lists/grid.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/panel/KVColonnesPanneau.h"
#include "console/lists/panel/KVDispositionPanneau.h"
#include "console/lists/panel/KVRechercheListe.h"
#include "console/lists/panel/KVTriListe.h"
#include "console/lists/panel/KVZonesFixesListe.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"

// What the captions under a list count, as a reader is told them.
KV_RESOURCESTRING(KVCustomSkinListe_RS_Lignes_S, "Nombre de lignes : %s")
KV_RESOURCESTRING(KVCustomSkinListe_RS_LignesSelectionnees_S, "Lignes sélectionnées : %s")
KV_RESOURCESTRING(KVCustomSkinListe_RS_CellulesSelectionnees_S, "Cellules sélectionnées : %s")

class QMenu;
class QMouseEvent;
class QContextMenuEvent;
class TKVSkinData;
class TKVPopupMenu;
class TKVMenuItem;
class TKVListeImages;
class TMenuContextuel;
class TKVFlatBoutonImage;
class TKVSkinListeBoutonImage;
class TKVAscenseurListe;
class TKVAscenseurVListe;
class TKVAscenseurHListe;
class TInfosLibelle;
class TCurseurTri;
class THtmlBlock;
class THtmlInLine;
struct TypeDescriptifColonne;
// The built-in buttons of the vertical bar (declared with the bars).
enum TypeBoutonInterne : std::uint8_t;

enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// A group of lists exported together: asked for the text of the whole group.
class IGestionExportCSVMultiListes
{
public:
  virtual ~IGestionExportCSVMultiListes() = default;
  virtual std::string GetTexteExport(char ADelimiteur) = 0;
};

// ---- Event types of the panel (the sender is the panel unless said otherwise) ----
using TOnSelectKind = std::function<void(TKVCustomSkinListe* ASender, std::int32_t ACol, std::int32_t ARow,
                                         TypeCellSelectKind& ACellTrackKind)>;
using TOnSelectCustomRect =
    std::function<void(TKVCustomSkinListe* ASender, std::int32_t ACol, std::int32_t ARow,
                       TypeCellSelectKind ACellTrackKind, TypeSelectRectDrawing AStageDrawing, TRect& ACustomRect)>;
using TOnEditCustomRect =
    std::function<void(TKVCustomSkinListe* ASender, std::int32_t ACol, std::int32_t ARow, TRect& ACustomRect)>;
using TFileListeCustomDrag = std::function<void(TObject* ASender, const TPoint& APos, std::int32_t ACol,
                                                std::int32_t ARow, TRect& ADragRect)>;
using TDropInfosEvent = std::function<void(TObject* Sender, TDragControlKovalin& ADragInfos, TDropTargetInfo ATargetInfo,
                                           TListCoord AOrigin, TListCoord ADestination)>;
using TDragInfosEvent = std::function<void(TObject* Sender, TDragControlKovalin& ADragInfos, TDragState AState,
                                           TListCoord AOrigin, TListCoord ADestination)>;
using TDragCreateEvent = std::function<bool(TObject* Sender, TListCoord AOrigin, TDragControlKovalin& ACustomDragCtrl)>;
using THintTitreEvent = std::function<std::string(TObject* Sender, std::int32_t ACol, std::int32_t ARow)>;
using TORBContinuerEditionProc = std::function<void(TKovalinListe* Sender, TListCoord Cellule,
                                                    TypeToucheDeValidation ToucheFinale, TListCoord& OffsetSuivant)>;
using TORBTerminerEditionProc = std::function<void(TKovalinListe* Sender)>;
using TORBTerminerCreationProc = std::function<bool(TKovalinListe* Sender)>;
using TFlechesEvent = std::function<void(TObject* Sender, bool& ABasEnabled, bool& AHautEnabled)>;
// Sort keys 1 and 2: bit 0 key 1, bit 1 key 2.
using TypeTrisChanges = std::uint8_t;
using TTrisChangesEvent = std::function<void(TObject* Sender, TypeTrisChanges TrisChanges)>;
using TTriAutoriseEvent =
    std::function<void(TObject* Sender, std::int32_t AX, std::int32_t AY, const std::string& AColName, bool& AAccept)>;
enum TActionPersoColonne : std::uint8_t { pcParDefaut, pcAvantModale, pcApresModale };
using TPersoColonneEvt = std::function<bool(TObject* Sender, TActionPersoColonne AAction)>;
using TNotifyEventTag = std::function<void(TObject* Sender, std::intptr_t ATag)>;
using TListeHitTestEvent =
    std::function<void(TObject* ASender, std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AInfoCol,
                       const std::vector<THtmlBlock*>& AHtmlBlocks, const std::vector<THtmlInLine*>& AHtmlInlines)>;
using TListeBeforeBrowse = std::function<void(TObject* ASender, std::int32_t ACol, std::int32_t ARow,
                                              THtmlContent* AHRef, bool& AExecute)>;
using TOnIndexationLigneListe = std::function<void(TObject* ASender, std::int32_t ACol, std::int32_t ARow,
                                                   TypeIndexation& ATypeIndexation, std::string& AText)>;
using TKeyEventListe = std::function<void(TObject* Sender, std::int32_t& AKey, Qt::KeyboardModifiers AShift)>;
using TMouseEventListe = std::function<void(TObject* Sender, Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift,
                                            std::int32_t X, std::int32_t Y)>;
using TMouseMoveEventListe =
    std::function<void(TObject* Sender, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y)>;

class TKVCustomSkinListe;

// The free-text zone under the rows; owned by the panel.
class TInfosZoneLibre
{
public:
  explicit TInfosZoneLibre(TKVCustomSkinListe* AListe) : FSkinListe(AListe) {}
  const std::string& Caption() const { return FCaption; }
  // Trimmed; a change re-lays the panel out when it is shown.
  void SetCaption(const std::string& ATexte);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValeur);

private:
  void Relayout();
  TKVCustomSkinListe* FSkinListe;
  bool FVisible = false;
  std::string FCaption;
};

class TKVCustomSkinListe : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVCustomSkinListe, TKVCustomSkinPanel)

public:
  explicit TKVCustomSkinListe(QWidget* AParent = nullptr);
  ~TKVCustomSkinListe() override;

  // ==== Construction, children, batch ====
  TKovalinListe& Grille() const { return *FGrille; }
  bool EnDestruction() const { return FDestruction; }
  // The bars exist from the constructor to the destructor.
  TKVAscenseurVListe* AscenseurV() const { return FAscenseurV; }
  TKVAscenseurHListe* AscenseurH() const { return FAscenseurH; }
  // System scroll-bar width / height for the panel's screen, plus 2.
  std::int32_t GetVerticalBarThickness() const { return FEpaisseurV; }
  std::int32_t GetHorizontalBarThickness() const { return FEpaisseurH; }
  // Batches do not nest: true when this call opened the batch (call EndUpdate then).
  virtual bool BeginUpdate();
  virtual void EndUpdate();
  // True inside a batch and during construction: layout and the bars' visibility wait.
  bool EnMiseAJour() const { return FEnMiseAJour; }
  // The work a batch defers, done at its end.
  void DemanderDisposition() { FDispositionEnAttente = true; }
  void DemanderVisibiliteAscenseurs() { FAscenseursEnAttente = true; }
  bool DispositionEnAttente() const { return FDispositionEnAttente; }
  bool AscenseursEnAttente() const { return FAscenseursEnAttente; }
  // Nothing while the panel is destroyed; else panel, grid, and fixed areas dirty.
  void Invalidate();

  // ==== Grid properties ====
  std::int32_t ColCount() const { return FGrille->ColCount(); }
  void SetColCount(std::int32_t N);
  std::int32_t RowCount() const { return FGrille->RowCount(); }
  void SetRowCount(std::int32_t N);
  std::int32_t FixedCols() const { return FGrille->FixedCols(); }
  void SetFixedCols(std::int32_t N);
  std::int32_t FixedRows() const { return FGrille->FixedRows(); }
  void SetFixedRows(std::int32_t N);
  std::int32_t DefaultColWidth() const { return FGrille->DefaultColWidth(); }
  void SetDefaultColWidth(std::int32_t W) { FGrille->SetDefaultColWidth(W); }
  std::int32_t DefaultRowHeight() const { return FGrille->DefaultRowHeight(); }
  void SetDefaultRowHeight(std::int32_t H) { FGrille->SetDefaultRowHeight(H); }
  std::int32_t DefaultMinColWidth() const { return FGrille->DefaultMinColWidth(); }
  void SetDefaultMinColWidth(std::int32_t M) { FGrille->SetDefaultMinColWidth(M); }
  std::int32_t ListLineWidth() const { return FGrille->ListLineWidth(); }
  void SetListLineWidth(std::int32_t W) { FGrille->SetListLineWidth(W); }
  TListOptions Options() const { return FGrille->Options(); }
  // Switching goCellSelect on clears the selected lines, off the selected cells.
  void SetOptions(TListOptions AOptions);
  TORBOptions ORBOptions() const { return FGrille->ORBOptions(); }
  // SansSelection drops AvecMultiSelec; AvecCreation on no fixed row gives one.
  void SetORBOptions(TORBOptions AOptions);
  bool Editable() const { return FGrille->Editable(); }
  void SetEditable(bool AValeur);
  // The list's enabled state is its grid's (Grille().setEnabled); the panel stays enabled.
  bool Enabled() const;
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle AValeur);
  bool ShowHintTitre() const { return FShowHintTitre; }
  void SetShowHintTitre(bool AValeur) { FShowHintTitre = AValeur; }
  TCursor NormalCursor() const { return FNormalCursor; }
  void SetNormalCursor(TCursor ACurseur) { FNormalCursor = ACurseur; }
  const std::string& LibelleCreationLong() const { return FLibelleCreationLong; }
  const std::string& LibelleCreationCourt() const { return FLibelleCreationCourt; }
  void SetLibelleCreationLong(const std::string& ATexte);
  void SetLibelleCreationCourt(const std::string& ATexte);
  IGestionExportCSVMultiListes* GestionExportCSVMultiListes() const { return FGestionExportCSV; }
  // Borrowed.
  void SetGestionExportCSVMultiListes(IGestionExportCSVMultiListes* AGestion) { FGestionExportCSV = AGestion; }
  std::int32_t NombreColonnesFigees() const { return FNombreColonnesFigees; }
  void SetNombreColonnesFigees(std::int32_t AValeur) { FNombreColonnesFigees = AValeur; }

  // ==== Built-in buttons, levels, arrows ====
  // The built-in button exists and is shown; writing shows or hides it (bFlecheHaut:
  // both arrows).
  bool AvecBouton(TypeBoutonInterne ABouton) const;
  void SetAvecBouton(TypeBoutonInterne ABouton, bool AValeur);
  bool AvecBoutonSansCumul() const;
  void SetAvecBoutonSansCumul(bool AValeur);
  // The built-in button, created hidden on first use.
  TKVFlatBoutonImage* GetBoutonInterne(TypeBoutonInterne ABouton);
  // 0..9; other values and the same value are ignored. Sets NiveauCourant to min(1, N).
  std::int32_t NombreNiveaux() const { return FGrille->NombreNiveaux(); }
  void SetNombreNiveaux(std::int32_t AValeur);
  // Accepted in 0..NombreNiveaux, 0 only while the no-grouping button is shown.
  std::int32_t NiveauCourant() const { return FNiveauCourant; }
  void SetNiveauCourant(std::int32_t AValeur);
  virtual void BoutonFlecheClick(std::intptr_t ATag);
  // True when a handler gave the states.
  virtual bool DoUpdateEtatBoutonsFleches(bool& ABas, bool& AHaut);
  virtual void DoDeploiement(bool ADeployer);
  virtual void MettreAJourBoutons();
  // Called after a colour set is applied.
  virtual void AppliquerCouleursListe() {}
  void AppliquerJeuxCouleurs(const TJeuxCouleurs& AJeu);

  // ==== Captions, copy ====
  TInfosLibelle* LibelleExtraction() const { return FLibelleExtraction.get(); }
  TInfosLibelle* LibelleSelection() const { return FLibelleSelection.get(); }
  // After each change of rows or selection; by the captions when their colours change.
  void MettreAJourLibelles();
  // The list as TAB-separated lines, each ended by CR LF, on the clipboard.
  void CopierDansPressePapiers();
  // The text CopierDansPressePapiers puts (empty: nothing is put).
  std::string TextePressePapiers();
  // The grid's cells as shown, unquoted (what an assistive technology reads as a table);
  // ATitres: how many of the first rows are title rows.
  void CellulesTexte(std::vector<std::vector<std::string>>& ALignes, std::int32_t& ATitres);

  // ==== Popup menus ====
  // Created on first call and made the panel's menu.
  TKVPopupMenu* GetPopupMenu();
  void SetPopupMenuListe(TKVPopupMenu* AMenu);
  TMenuContextuel* GetMenuContextuel();

  // ==== Column loading, persistence and configuration (KVSkinListeColonnes.cpp) ====
  // Reads the parts of the arrangement the store holds; true when it knows at least one
  // column. Widths only with goColSizing; a sort key's column is shown.
  bool ChargerColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties);
  // The grid writes those parts.
  void SauverColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties);
  // The column chooser ("Personnalisation de la liste"): AFixes stay in place; the
  // names of AEnsemble2 are hidden, of AEnsemble3 shown with the palette, of AEnsemble4
  // may group the rows. AOptions: bit 0 the chooser shows pictures, bit 1 it offers no
  // grouping (level 0). AValeur: the grouping levels, given and chosen. AParam: the
  // deepest grouping offered (0: none). AModeDialogue: the chooser's variant; the plain
  // one is the only one. True when confirmed; false without a chooser in the slot.
  bool ConfigurerColonnes(const std::vector<std::string>& AFixes, const std::vector<std::string>& AEnsemble2,
                          const std::vector<std::string>& AEnsemble3, const std::vector<std::string>& AEnsemble4,
                          std::uint8_t AOptions, std::int32_t& AValeur, std::int32_t AParam, std::int32_t AModeDialogue,
                          bool AAvecReinitialisation);
  // What the key button does when OnBoutonCleClick is not set: the chooser with the
  // first FixedCols displayed columns fixed and the default widths on offer.
  void ConfigurerColonnesParDefaut();
  // One descriptor per column, in their creation order, then sorted by place.
  std::vector<TypeDescriptifColonne> ConstruireDescriptifs(const std::vector<std::string>& AFixes,
                                                           const std::vector<std::string>& AEnsemble2,
                                                           const std::vector<std::string>& AEnsemble3,
                                                           const std::vector<std::string>& AEnsemble4,
                                                           bool& AAvecTitresCourts, std::int32_t& ANombre);
  // The captions of the column's super-columns, outermost first, each followed by " > ".
  std::string CheminSurColonnes(const std::string& ANom);
  // Ordered (name, shown) pairs.
  void AppliquerChoixColonnes(const std::vector<std::pair<std::string, bool>>& AChoix);

  // ==== Hints of the list (KVSkinListeHints.cpp) ====
  // The hint of the grid's cell ACell (display column, grid row) as HTML for the hint
  // window; empty when the cell shows all it holds and no screen forces it. The grid
  // asks it when nothing else under the cursor has a hint.
  std::string RemplirHintCellule(TListCoord ACell);
  // The plain text a title cell's hint shows (empty without title hints): what the
  // column's header explains, also told to assistive technologies.
  std::string HintTitre(std::int32_t ACol, std::int32_t ARow);
  // Over the panel's own surface (point in the panel): a drawn control of the fixed
  // areas, a hint zone, a fixed bottom row's or right column's cell. Reshown after
  // 400 ms with a hint, else not (0).
  struct TypeHintPanneau
  {
    std::string Texte;
    std::int32_t DelaiReaffichage = 0;
  };
  TypeHintPanneau HintPanneau(TPoint APoint);
  // Called once by the constructor: the grid asks the panel for cell hints, the panel's
  // tool-tip event shows its own.
  void BrancherHints();

  // ==== Forwarding to the grid ====
  // Drawn controls are the grid's (IDrawControlManager): callers ask Grille().
  // The data source.
  void SetInterfaceur(TRef<IInterfaceurListe> ASource);
  IInterfaceurListe* GetInterfaceur() const { return FGrille->Interfaceur(); }
  // The columns and sizes by name, number and position (KVColonnesPanneau): the names
  // below are its own.
  TColonnesPanneau& Colonnes() { return FColonnes; }
  const TColonnesPanneau& Colonnes() const { return FColonnes; }
  std::int32_t GetColWidths(std::int32_t ACol) const { return FColonnes.GetColWidths(ACol); }
  void SetColWidths(std::int32_t ACol, std::int32_t AWidth) { FColonnes.SetColWidths(ACol, AWidth); }
  std::int32_t GetRowHeights(std::int32_t ARow) const { return FColonnes.GetRowHeights(ARow); }
  void SetRowHeights(std::int32_t ARow, std::int32_t AHeight) { FColonnes.SetRowHeights(ARow, AHeight); }
  std::int32_t GetTopRow() const { return FGrille->CelluleHautGauche().Y; }
  void SetTopRow(std::int32_t ARow) { FGrille->SetTopRow(ARow); }
  std::int32_t GetLeftCol() const { return FGrille->CelluleHautGauche().X; }
  TColor GetCouleurLigneCreation() const { return FGrille->CouleurCreation(); }
  std::int32_t GetNumeroColonneAPosition(std::int32_t APos) const { return FColonnes.GetNumeroColonneAPosition(APos); }
  std::int32_t GetNumeroColonneAPositionOrdonnee(std::int32_t APos) const
  {
    return FColonnes.GetNumeroColonneAPositionOrdonnee(APos);
  }
  std::int32_t GetPositionColonne(const std::string& ANom) const { return FColonnes.GetPositionColonne(ANom); }
  void SetPositionColonne(const std::string& ANom, std::int32_t APos) { FColonnes.SetPositionColonne(ANom, APos); }
  std::int32_t GetNumeroColonne(const std::string& ANom) const { return FGrille->NumeroColonne(ANom); }
  std::int32_t GetPositionParNumero(std::int32_t ANumero) const { return FColonnes.GetPositionParNumero(ANumero); }
  std::int32_t GetPositionOrdonneeParNumero(std::int32_t ANumero) const
  {
    return FColonnes.GetPositionOrdonneeParNumero(ANumero);
  }
  std::int32_t GetLargeurParNumero(std::int32_t ANumero) const { return FColonnes.GetLargeurParNumero(ANumero); }
  void SetLargeurParNumero(std::int32_t ANumero, std::int32_t AWidth) { FColonnes.SetLargeurParNumero(ANumero, AWidth); }
  std::int32_t GetLargeurColonne(const std::string& ANom) const { return FColonnes.GetLargeurColonne(ANom); }
  void SetLargeurColonne(const std::string& ANom, std::int32_t AWidth) { FColonnes.SetLargeurColonne(ANom, AWidth); }
  std::string GetNomColonne(std::int32_t ANumero) const { return FColonnes.GetNomColonne(ANumero); }
  std::string GetNomColonneAPosition(std::int32_t APos) const { return FColonnes.GetNomColonneAPosition(APos); }
  bool ColonneAfficheeParNumero(std::int32_t ANumero) const { return FGrille->EstAffichee(ANumero); }
  bool ColonneAffichee(const std::string& ANom) const { return FColonnes.ColonneAffichee(ANom); }
  void SetColonneVisible(const std::string& ANom, bool AVisible) { FColonnes.SetColonneVisible(ANom, AVisible); }
  std::int32_t GetNombreColonnes() const { return FGrille->NombreColonnes(); }
  std::int32_t GetLigneSelectionnee(std::int32_t AIndex) const { return FGrille->GetLigneSelectionnee(AIndex); }
  std::set<std::uint32_t> GetSelection() const { return FGrille->LignesSelectionnees(); }
  TCanvas& GetCanvas() const { return FGrille->GetCanvasCourant(); }
  bool SelectionnerLigne(std::int32_t ALigne) { return FGrille->SelectionnerLigne(ALigne); }
  bool DeselectionnerLigne(std::int32_t ALigne) { return FGrille->DeselectionnerLigne(ALigne); }
  std::int32_t GetNbLignesSelectionnees() const { return FGrille->GetNbLignesSelectionnees(); }
  void PlacerSurSelection() { FGrille->AfficherSelection(); }
  std::int32_t AjouterColonne(std::unique_ptr<TAbstractInfoColonne> AColonne);
  // The fixed right columns first, then the grid's columns.
  void ViderColonnes();
  void SetSurColonne(std::int32_t AColonne, std::int32_t APosition) { FGrille->DefinirColonneCreation(AColonne, APosition); }
  void MettreAJourColonnes() { FGrille->ReconstruireColonnes(); }
  TAbstractInfoColonne* GetColonne(std::int32_t ANumero) const { return FGrille->ColonneParNumero(ANumero); }
  TAbstractInfoColonne* GetColonneParNom(const std::string& ANom) const { return FGrille->ColonneRangParNom(ANom); }
  bool GetAvecColonneNiveau() const { return FGrille->AvecColonneNiveau(); }
  // Whether the first column is a selection frame's check column, as the frame says.
  bool AvecColonneCoche() const { return FAvecColonneCoche; }
  void SetAvecColonneCoche(bool AValeur) { FAvecColonneCoche = AValeur; }
  // On: FixedCols at least 1, then the children re-aligned.
  void SetAvecColonneNiveau(bool AValeur);
  TColor GetCouleurEtat(TListORBDrawState AEtat) const { return FGrille->CouleurFondCellule(AEtat); }
  std::string GetNomColonneEnX(std::int32_t AX) const { return FGrille->NomColonneEnX(AX); }
  std::int32_t GetXColonne(const std::string& ANom) const { return FGrille->PositionColonne(ANom); }
  TRect CellRect(std::int32_t ACol, std::int32_t ARow, bool AVisibleOnly = true) const
  {
    return FGrille->CellRect(ACol, ARow, AVisibleOnly);
  }
  void CalcDrawInfo(TKovalinListe::TInfosDessin& AInfo) const { FGrille->CalculerInfosDessin(AInfo); }
  TListCoord MouseCoord(std::int32_t X, std::int32_t Y) const { return FGrille->MouseCoord(X, Y); }
  TColor GetCouleurSelection() const { return FGrille->CouleurSelectionCycle(); }
  std::int32_t GetLargeurColonneNiveau() const { return FColonnes.GetLargeurColonneNiveau(); }
  // Rows := ANbLignes + FixedRows; ALigneHaut > 0 becomes the top data line; mode 2
  // brings the current row onto the first selected line.
  void MajNombreLignes(std::int32_t ANbLignes, std::int32_t AMode, std::int32_t ALigneHaut);
  void ViderSelection();

  // ==== Sorting and the sort menu (KVTriListe) ====
  // Up to two sort keys, each a sort cursor naming a column and a direction; the screen
  // re-sorts its rows on SurTrierColonnes. The names below are the sort's own.
  TTriListe& Tri() { return FTri; }
  const TTriListe& Tri() const { return FTri; }
  std::int32_t NombreTris() const { return FTri.NombreTris(); }
  void SetNombreTris(std::int32_t AValeur) { FTri.SetNombreTris(AValeur); }
  TCurseurTri* GetCurseurTri(std::int32_t AIdxTri) { return FTri.GetCurseurTri(AIdxTri); }
  std::string GetColonneTri(std::int32_t AIndex) const { return FTri.GetColonneTri(AIndex); }
  void SetColonneTri(std::int32_t AIndex, const std::string& ANom) { FTri.SetColonneTri(AIndex, ANom); }
  void RafraichirCurseursTri() { FTri.RafraichirCurseursTri(); }
  void AppliquerTri(TCurseurTri& ACurseur, std::int32_t ANumeroColonne, std::int8_t ASens)
  {
    FTri.AppliquerTri(ACurseur, ANumeroColonne, ASens);
  }
  void ConstruireMenuTri() { FTri.ConstruireMenuTri(); }
  void ClicItemTri(TKVMenuItem* AItem) { FTri.ClicItemTri(AItem); }
  // What the sort reads of the screen's handlers.
  const TTrisChangesEvent& SurTrierColonnes() const { return FSurTrierColonnes; }
  const TTriAutoriseEvent& SurAutoriserTri() const { return FSurAutoriserTri; }

public:
  // Written with the column layout.
  std::int32_t ValeurListe() const { return FValeurListe; }
  void SetValeurListe(std::int32_t AValeur) { FValeurListe = AValeur; }

  // ==== Events, mouse over the fixed areas, keys and file drops (KVSkinListeEvenements.cpp) ====
  // Each notification of the grid reaches the panel, which does its own follow-up and
  // then fires its published event. The constructor wires them.
  void BrancherRelaisGrille();
  // The kind of selection a press on a cell makes: cells with goCellSelect, else rows;
  // OnSelectKind may change it.
  virtual void DoSelectKind(std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AKind);
  // Before the grid handles a press: the kind of the cell under the point switches
  // goCellSelect (SetOptions clears the other kind of selection), then OnBeforeMouseDown.
  // A list can so select cells in some columns and whole rows in others.
  virtual void DoBeforeMouseDown(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X,
                                 std::int32_t Y);
  virtual bool DoDragCreate(TListCoord AOrigin, TDragControlKovalin& ADrag);
  virtual void DoDragInfos(TDragControlKovalin& ADrag, TDragState AState, TListCoord AOrigin, TListCoord ADestination);
  virtual void DoDropInfos(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigin,
                           TListCoord ADestination);
  // goColMoving, never the level column nor onto it, then SurAutoriserDeplacementColonne.
  bool AutoriserDeplacementColonne(std::int32_t ACol, std::int32_t APosColDest);
  // Ctrl+C copies through the export button, Ctrl+F opens the search, each only while
  // its button is shown and enabled; true when the key was used.
  bool RaccourciClavier(std::int32_t AKey, Qt::KeyboardModifiers AShift);
  // The selection changed: SurSelection, SurAfficherInfos, repaint, buttons.
  void SelectionChangee();
  // The first drawn control of a fixed area under a panel point (hidden ones too unless
  // AVisibleSeulement); nullptr when none.
  TDrawControl* ControleDessineEn(std::int32_t X, std::int32_t Y, bool AVisibleSeulement);
  // Where a file dropped at a panel point goes: empty without a cell there; the whole
  // creation line; nothing on the fixed rows above it; then OnFileCustomDrag.
  TRect RectangleDepot(TPoint APos);
  TRect DernierRectDepot() const { return FDernierRectDepot; }
  // The cursor shown over the fixed areas (a TCursor, 0 the default).
  TCursor CurseurZonesFixes() const { return FCurseurZonesFixes; }
  TListCoord CelluleFixeSurvolee() const { return FCelluleFixeSurvolee; }
  TDrawControl* ControleFixeSurvole() const { return FControleFixeSurvole; }

  // ==== Search in the displayed lines (KVRechercheListe) ====
  TRechercheListe& Recherche() { return FRecherche; }
  const TRechercheListe& Recherche() const { return FRecherche; }

protected:
  // The panel's own surface: the fixed areas and their drawn controls.
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void wheelEvent(QWheelEvent* AEvenement) override;
  bool DoFileDragEnter(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor) override;
  bool DoFileDrop(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor) override;
  bool DoFileDragOver(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor, bool& AOverlay) override;
  bool DoFileDragLeave() override;
  // Another program's text dragged over the list goes to the grid as a drag without
  // origin (its text in TexteExterne); files stay the panel's.
  void dragEnterEvent(QDragEnterEvent* AEvenement) override;
  void dragMoveEvent(QDragMoveEvent* AEvenement) override;
  void dragLeaveEvent(QDragLeaveEvent* AEvenement) override;
  void dropEvent(QDropEvent* AEvenement) override;

private:
  bool SurvolExterne(QDropEvent* AEvenement, TDragState AEtat);
  void FinGlisserExterne();
  std::unique_ptr<TDragControlKovalin> FGlisserExterne;
  void SourisEnfoncee(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  void AppliquerCurseurZonesFixes(TCursor ACurseur);
  void EffacerRetourDepot();
  void OublierControleFixeSurvole();
  TCursor FCurseurZonesFixes = 0;
  TKVCustomSkinPanel::TDragCursor FCurseurDepot = TKVCustomSkinPanel::dcCopy;
  std::unique_ptr<QObject> FEcouteurGrille;  // the grid's enter, leave and double click
  // The search reads the hint handler for the rows' texts.
  friend class TRechercheListe;
  TRechercheListe FRecherche{*this};

public:
  // ==== Debug information ====
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override;
  std::unique_ptr<TDbgCommandList> GetCommandesDebug() override;

  // ==== Layout (KVDispositionPanneau) ====
  // Places the children; while updating it only asks for a layout at the batch's end.
  virtual void Disposer();
  TDispositionPanneau& Disposition() { return FDisposition; }
  const TDispositionPanneau& Disposition() const { return FDisposition; }
  TInfosZoneLibre& GetZoneLibre() { return FZoneLibre; }
  // Adds a button to a bar (vertical or horizontal) at APosition; nullptr without the bar.
  TKVSkinListeBoutonImage* AjouterBouton(bool AVertical, std::int32_t APosition);
  std::int32_t GetLargeurCadre() const { return 1; }

  // ==== Fixed bottom rows and fixed right columns (KVZonesFixesListe) ====
  TZonesFixesListe& ZonesFixes() { return FZonesFixes; }
  const TZonesFixesListe& ZonesFixes() const { return FZonesFixes; }
  using TypeFixedCell = TZonesFixesListe::TypeFixedCell;
  using TypeFixedBottomRow = TZonesFixesListe::TypeFixedBottomRow;
  using TypeFixedRightCol = TZonesFixesListe::TypeFixedRightCol;
  // The height a default row shows at the grid's zoom; a set height at the zoom.
  std::int32_t HauteurParDefautZoomee() const;
  std::int32_t HauteurZoomee(std::int32_t AHauteur) const;

  // ==== Bars: their buttons' clicks, scrolling phases (KVSkinListeBarres.cpp) ====
  // A built-in button of the vertical bar was clicked: its event with the panel as
  // sender, or, unassigned, the panel's own action where it has one.
  void ClicBoutonInterne(TypeBoutonInterne ABouton, TKVFlatBoutonImage* ABoutonClique);
  // A level button has set NiveauCourant.
  void ClicBoutonNiveau();
  // A bar's scrolling phase begins or ends (the bar is the sender): OnBeforeScroll and
  // OnScrollBarMouseUp.
  virtual void DebutDefilementAscenseur(TKVAscenseurListe* AAscenseur);
  virtual void FinDefilementAscenseur(TKVAscenseurListe* AAscenseur);

  // ==== Published events ====
  void SetOnDropInfos(TDropInfosEvent AEvenement) { FOnDropInfos = std::move(AEvenement); }
  void SetOnDragInfos(TDragInfosEvent AEvenement) { FOnDragInfos = std::move(AEvenement); }
  void SetOnDragTitle(TChaineEvent AEvenement) { FOnDragTitle = std::move(AEvenement); }
  // The text a dragged row carries (the owner's, empty without one).
  std::string TexteGlisser(std::int32_t ACol, std::int32_t ARow) { return FOnDragTitle ? FOnDragTitle(this, ACol, ARow) : std::string(); }
  void SetOnDragCreate(TDragCreateEvent AEvenement) { FOnDragCreate = std::move(AEvenement); }
  // Fired by the grid itself: these setters give the grid the handler.
  void SetOnBoutonCumulClick(TProcBoutonClick AEvenement);
  void SetOnBoutonCumulHint(TFuncBoutonHint AEvenement);
  void SetOnClick(TNotifyEvent AEvenement) { FOnClick = std::move(AEvenement); }
  void SetOnDblClick(TNotifyEvent AEvenement) { FOnDblClick = std::move(AEvenement); }
  void SetOnColumnMoved(TMovedEvent AEvenement) { FOnColumnMoved = std::move(AEvenement); }
  void SetOnColWidthsChanged(TNotifyEvent AEvenement) { FOnColWidthsChanged = std::move(AEvenement); }
  void SetSurTailleColonneChangee(TSizeEvent AEvenement) { FSurTailleColonneChangee = std::move(AEvenement); }
  void SetOnDrawCell(TORBDrawCellEvent AEvenement) { FOnDrawCell = std::move(AEvenement); }
  void SetOnHintTitre(THintTitreEvent AEvenement) { FOnHintTitre = std::move(AEvenement); }
  void SetOnCalcColWidth(TOnCalcColWidth AEvenement) { FOnCalcColWidth = std::move(AEvenement); }
  void SetOnEnter(TNotifyEvent AEvenement) { FOnEnter = std::move(AEvenement); }
  void SetOnExit(TNotifyEvent AEvenement) { FOnExit = std::move(AEvenement); }
  void SetOnKeyDown(TKeyEventListe AEvenement) { FOnKeyDown = std::move(AEvenement); }
  void SetOnMouseDown(TMouseEventListe AEvenement) { FOnMouseDown = std::move(AEvenement); }
  void SetOnMouseMove(TMouseMoveEventListe AEvenement) { FOnMouseMove = std::move(AEvenement); }
  void SetOnMouseUp(TMouseEventListe AEvenement) { FOnMouseUp = std::move(AEvenement); }
  void SetOnBeforeMouseDown(TMouseEventListe AEvenement) { FOnBeforeMouseDown = std::move(AEvenement); }
  void SetOnMouseEnter(TNotifyEvent AEvenement) { FOnMouseEnter = std::move(AEvenement); }
  void SetOnMouseLeave(TNotifyEvent AEvenement) { FOnMouseLeave = std::move(AEvenement); }
  void SetOnPreTopLeftChanged(TTopLeftEvent AEvenement) { FOnPreTopLeftChanged = std::move(AEvenement); }
  void SetOnBeforeScroll(TNotifyEvent AEvenement) { FOnBeforeScroll = std::move(AEvenement); }
  void SetOnScrollBarMouseUp(TNotifyEvent AEvenement) { FOnScrollBarMouseUp = std::move(AEvenement); }
  void SetOnRowCountChanged(TCountEvent AEvenement) { FOnRowCountChanged = std::move(AEvenement); }
  void SetOnRowHeightsChanged(TNotifyEvent AEvenement) { FOnRowHeightsChanged = std::move(AEvenement); }
  void SetOnRowMoved(TMovedEvent AEvenement) { FOnRowMoved = std::move(AEvenement); }
  void SetOnSelectCell(TSelectCellEvent AEvenement) { FOnSelectCell = std::move(AEvenement); }
  void SetOnTopLeftChanged(TNotifyEvent AEvenement) { FOnTopLeftChanged = std::move(AEvenement); }
  void SetOnSizeChanged(TNotifyEvent AEvenement) { FOnSizeChanged = std::move(AEvenement); }
  void SetOnSelectKind(TOnSelectKind AEvenement) { FOnSelectKind = std::move(AEvenement); }
  void SetOnSelectCustomRect(TOnSelectCustomRect AEvenement) { FOnSelectCustomRect = std::move(AEvenement); }
  void SetOnEditCustomRect(TOnEditCustomRect AEvenement) { FOnEditCustomRect = std::move(AEvenement); }
  void SetSurAccederAuPremier(TRequeteEvent AEvenement) { FSurAccederAuPremier = std::move(AEvenement); }
  void SetSurAfficherInfos(TNotifyEvent AEvenement) { FSurAfficherInfos = std::move(AEvenement); }
  void SetSurAvancer(TRequeteEvent AEvenement) { FSurAvancer = std::move(AEvenement); }
  void SetSurCreation(TCreationEvent AEvenement) { FSurCreation = std::move(AEvenement); }
  void SetSurModification(TNotifyEvent AEvenement) { FSurModification = std::move(AEvenement); }
  void SetSurParseur(TParseurEvent AEvenement);
  void SetSurContinuerEdition(TORBContinuerEditionProc AEvenement) { FSurContinuerEdition = std::move(AEvenement); }
  void SetSurTerminerEdition(TORBTerminerEditionProc AEvenement) { FSurTerminerEdition = std::move(AEvenement); }
  void SetSurTerminerCreation(TORBTerminerCreationProc AEvenement) { FSurTerminerCreation = std::move(AEvenement); }
  void SetSurAutoriserDeplacementColonne(TAutoriserMoveEvent AEvenement) { FSurAutoriserDeplacementColonne = std::move(AEvenement); }
  void SetSurAutoriserChangerTailleColonne(TAutoriserSizeEvent AEvenement) { FSurAutoriserChangerTailleColonne = std::move(AEvenement); }
  void SetSurUpdateEtatBoutonsFleches(TFlechesEvent AEvenement) { FSurUpdateEtatBoutonsFleches = std::move(AEvenement); }
  void SetSurRequeteCreation(TRequeteEvent AEvenement) { FSurRequeteCreation = std::move(AEvenement); }
  void SetSurRequeteDeplacement(TRequeteEvent AEvenement) { FSurRequeteDeplacement = std::move(AEvenement); }
  void SetSurRequeteModification(TRequeteEvent AEvenement) { FSurRequeteModification = std::move(AEvenement); }
  void SetSurRequeteSelection(TRequeteEvent AEvenement) { FSurRequeteSelection = std::move(AEvenement); }
  void SetSurRequeteSelectionBloc(TNotifyEvent AEvenement) { FSurRequeteSelectionBloc = std::move(AEvenement); }
  void SetSurRequeteSuppression(TRequeteEvent AEvenement) { FSurRequeteSuppression = std::move(AEvenement); }
  void SetSurRestaurerPointeurs(TNotifyEvent AEvenement) { FSurRestaurerPointeurs = std::move(AEvenement); }
  void SetSurSauverPointeurs(TNotifyEvent AEvenement) { FSurSauverPointeurs = std::move(AEvenement); }
  void SetSurSelection(TNotifyEvent AEvenement) { FSurSelection = std::move(AEvenement); }
  void SetSurDeploiement(TDeploiementEvent AEvenement) { FSurDeploiement = std::move(AEvenement); }
  void SetSurSuppression(TNotifyEvent AEvenement) { FSurSuppression = std::move(AEvenement); }
  void SetSurTrierColonnes(TTrisChangesEvent AEvenement) { FSurTrierColonnes = std::move(AEvenement); }
  void SetSurAutoriserTri(TTriAutoriseEvent AEvenement) { FSurAutoriserTri = std::move(AEvenement); }
  void SetOnActionPersoColonne(TPersoColonneEvt AEvenement) { FOnActionPersoColonne = std::move(AEvenement); }
  void SetOnBoutonCleClick(TNotifyEvent AEvenement) { FOnBoutonCleClick = std::move(AEvenement); }
  void SetOnBoutonCrayonClick(TNotifyEvent AEvenement) { FOnBoutonCrayonClick = std::move(AEvenement); }
  void SetOnBoutonPoubelleClick(TNotifyEvent AEvenement) { FOnBoutonPoubelleClick = std::move(AEvenement); }
  void SetOnBoutonPlusClick(TNotifyEvent AEvenement) { FOnBoutonPlusClick = std::move(AEvenement); }
  void SetOnBoutonCSVClick(TNotifyEvent AEvenement) { FOnBoutonCSVClick = std::move(AEvenement); }
  void SetOnBoutonImportClick(TNotifyEvent AEvenement) { FOnBoutonImportClick = std::move(AEvenement); }
  void SetOnBoutonDeploiementClick(TNotifyEvent AEvenement) { FOnBoutonDeploiementClick = std::move(AEvenement); }
  void SetOnBoutonStatClick(TNotifyEvent AEvenement) { FOnBoutonStatClick = std::move(AEvenement); }
  void SetOnBoutonNiveauClick(TNotifyEvent AEvenement) { FOnBoutonNiveauClick = std::move(AEvenement); }
  void SetOnBoutonFlecheClick(TNotifyEventTag AEvenement) { FOnBoutonFlecheClick = std::move(AEvenement); }
  void SetOnBoutonFamillesClick(TNotifyEvent AEvenement) { FOnBoutonFamillesClick = std::move(AEvenement); }
  void SetSurAccederHint(TSurAccederHintEvent AEvenement) { FSurAccederHint = std::move(AEvenement); }
  void SetSurForcerHint(TSurForcerHintEvent AEvenement) { FSurForcerHint = std::move(AEvenement); }
  // The grid's HTML nodes under the pointer on a release or a move (the grid is the sender).
  void SetOnHtmlNodeMouseUp(TListeHitTestEvent AEvenement);
  void SetOnHtmlNodeMouseMove(TListeHitTestEvent AEvenement);
  void SetOnHtmlBeforeBrowse(TListeBeforeBrowse AEvenement) { FOnHtmlBeforeBrowse = std::move(AEvenement); }
  void SetOnIndexationLigne(TOnIndexationLigneListe AEvenement) { FOnIndexationLigne = std::move(AEvenement); }
  void SetOnFileCustomDrag(TFileListeCustomDrag AEvenement) { FOnFileListeCustomDrag = std::move(AEvenement); }

protected:
  // The grid's factory: descendants that use a subclass of the grid give theirs (a
  // virtual factory would not reach them from the constructor).
  using TFabriqueListe = std::function<TKovalinListe*(QWidget* AParent)>;
  TKVCustomSkinListe(QWidget* AParent, const TFabriqueListe& ACreerListe);
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  // The panel's painting: fixed areas, free zone, frame and the corner of the bars.
  void paintEvent(QPaintEvent* AEvenement) override;
  // A change of the screen's logical density scales the set sizes of the fixed areas.
  bool event(QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;
  // The colour set of the skin data is applied to the grid.
  void DoPostInitSkinData(TKVSkinData* ASkinData) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  // Drag relays: a row drag moving over or dropped on one of the panel's children, or
  // ending from one, reaches the panel as its own, in the panel's coordinates; a source
  // (or an end's target) inside the panel is the panel itself. Empty here.
  virtual void DoDragOver(QWidget* ASource, TPoint APoint, TDragState AState, bool& AAccept);
  virtual void DoDragDrop(QWidget* ASource, TPoint APoint);
  virtual void DoEndDrag(QWidget* ATarget, TPoint APoint);

  // ==== Published events: the handlers (fired by the panel's units) ====
  TDropInfosEvent FOnDropInfos;
  TDragInfosEvent FOnDragInfos;
  TChaineEvent FOnDragTitle;
  TDragCreateEvent FOnDragCreate;
  TProcBoutonClick FOnBoutonCumulClick;
  TNotifyEvent FOnClick, FOnDblClick;
  TMovedEvent FOnColumnMoved;
  TNotifyEvent FOnColWidthsChanged;
  TSizeEvent FSurTailleColonneChangee;
  TORBDrawCellEvent FOnDrawCell;
  THintTitreEvent FOnHintTitre;
  TOnCalcColWidth FOnCalcColWidth;
  TNotifyEvent FOnEnter, FOnExit;
  TKeyEventListe FOnKeyDown;
  TMouseEventListe FOnMouseDown, FOnMouseUp, FOnBeforeMouseDown;
  TMouseMoveEventListe FOnMouseMove;
  TNotifyEvent FOnMouseEnter, FOnMouseLeave;
  TTopLeftEvent FOnPreTopLeftChanged;
  TNotifyEvent FOnBeforeScroll, FOnScrollBarMouseUp;
  TCountEvent FOnRowCountChanged;
  TNotifyEvent FOnRowHeightsChanged;
  TMovedEvent FOnRowMoved;
  TSelectCellEvent FOnSelectCell;
  TNotifyEvent FOnTopLeftChanged, FOnSizeChanged;
  TOnSelectKind FOnSelectKind;
  TOnSelectCustomRect FOnSelectCustomRect;
  TOnEditCustomRect FOnEditCustomRect;
  TRequeteEvent FSurAccederAuPremier, FSurAvancer;
  TNotifyEvent FSurAfficherInfos;
  TCreationEvent FSurCreation;
  TNotifyEvent FSurModification;
  TParseurEvent FSurParseur;
  TORBContinuerEditionProc FSurContinuerEdition;
  TORBTerminerEditionProc FSurTerminerEdition;
  TORBTerminerCreationProc FSurTerminerCreation;
  TAutoriserMoveEvent FSurAutoriserDeplacementColonne;
  TAutoriserSizeEvent FSurAutoriserChangerTailleColonne;
  TFlechesEvent FSurUpdateEtatBoutonsFleches;
  TRequeteEvent FSurRequeteCreation, FSurRequeteDeplacement, FSurRequeteModification, FSurRequeteSelection,
      FSurRequeteSuppression;
  TNotifyEvent FSurRequeteSelectionBloc, FSurRestaurerPointeurs, FSurSauverPointeurs, FSurSelection;
  TDeploiementEvent FSurDeploiement;
  TNotifyEvent FSurSuppression;
  TTrisChangesEvent FSurTrierColonnes;
  TTriAutoriseEvent FSurAutoriserTri;
  TPersoColonneEvt FOnActionPersoColonne;
  TNotifyEvent FOnBoutonCleClick, FOnBoutonCrayonClick, FOnBoutonPoubelleClick, FOnBoutonPlusClick, FOnBoutonCSVClick,
      FOnBoutonImportClick, FOnBoutonDeploiementClick, FOnBoutonStatClick, FOnBoutonNiveauClick, FOnBoutonFamillesClick;
  TNotifyEventTag FOnBoutonFlecheClick;
  TSurAccederHintEvent FSurAccederHint;
  TSurForcerHintEvent FSurForcerHint;
  TListeHitTestEvent FOnHtmlNodeMouseUp, FOnHtmlNodeMouseMove;
  TListeBeforeBrowse FOnHtmlBeforeBrowse;
  TOnIndexationLigneListe FOnIndexationLigne;
  TFileListeCustomDrag FOnFileListeCustomDrag;

private:
  // ==== Construction, batch ====
  // The drag relays on a child and every widget inside it.
  void SuivreGlisser(QWidget* AEnfant);
  // OnEnter when the focus comes to the panel or a control inside it from elsewhere,
  // OnExit when it goes elsewhere; a menu opened meanwhile or the window put in the
  // background leave the focus where it is.
  void SuivreFocus(QWidget* AFocus);
  bool FFocusDedans = false;
  // Cut by the destructor: the children's destruction moves the focus, after which this
  // object is only a QWidget.
  QMetaObject::Connection FSuiviFocus;
  TKovalinListe* FGrille = nullptr;  // a child widget, freed first by the destructor
  TKVAscenseurVListe* FAscenseurV = nullptr;  // child widgets: Qt frees them
  TKVAscenseurHListe* FAscenseurH = nullptr;
  // The captions are declared with the bars.
  struct TSuppresseurLibelle
  {
    void operator()(TInfosLibelle* ALibelle) const;
  };
  std::unique_ptr<TInfosLibelle, TSuppresseurLibelle> FLibelleExtraction, FLibelleSelection;
  TInfosZoneLibre FZoneLibre{this};
  std::int32_t FEpaisseurV = 0, FEpaisseurH = 0;
  bool FEnMiseAJour = true;  // no layout during construction
  bool FDispositionEnAttente = false, FAscenseursEnAttente = false;
  bool FDestruction = false;
  bool FShowHintTitre = false;
  bool FAvecColonneCoche = false;
  TCursor FNormalCursor = 0;
  std::string FLibelleCreationLong, FLibelleCreationCourt;
  IGestionExportCSVMultiListes* FGestionExportCSV = nullptr;
  std::int32_t FNombreColonnesFigees = 0;
  std::int32_t FNiveauCourant = 0;
  std::int32_t FValeurListe = 0;
  // Menus: owned by the panel as QObject children.
  TKVPopupMenu* FMenuListe = nullptr;
  TKVPopupMenu* FMenuCourant = nullptr;
  TPossede<TMenuContextuel> FMenuContextuel;

  // ==== Layout ====
  TDispositionPanneau FDisposition{*this};

  // ==== Fixed areas ====
  friend class TZonesFixesListe;
  TZonesFixesListe FZonesFixes{*this};
  std::int32_t FPPIConnu = 0;  // the density the set sizes were last scaled for
  TListCoord FCelluleFixeSurvolee{-1, -1};
  TDrawControl* FControleFixeSurvole = nullptr;
  TRect FDernierRectDepot{};

  // ==== Bars ====
  // The two bars, the captions over the horizontal bar's labels (the constructor's step).
  void CreerAscenseurs();

  // ==== Sorting, columns ====
  TTriListe FTri{*this};
  TColonnesPanneau FColonnes{*this};
};

// The panel forms place; it publishes what TKVCustomSkinListe holds.
class TKVSkinListe : public TKVCustomSkinListe
{
  KV_CLASSE(TKVSkinListe, TKVCustomSkinListe)

public:
  using TKVCustomSkinListe::TKVCustomSkinListe;
};

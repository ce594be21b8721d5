// The inner grid of every console list (TKovalinListe), the grid's columns and its
// container (TKVCustomSkinListe).
// The grid keeps the cell geometry (extents of widths and heights, fixed lines, line
// widths), the scroll position, the current cell and the selection, its columns in
// three tables (creation order, owning; user order; displayed), its data source and
// the list font with its zoom; it paints its picture into an off-screen bitmap. Its
// events are callbacks set through setters: an unassigned request is granted (creation
// excepted).
// Main thread only.
#pragma once

class QMimeData;
class QPixmap;

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "console/lists/TypeInfoColonne.h"
#include "console/lists/XiTableAffListe.h"
#include "console/lists/grid/KVCellDrawControls.h"
#include "console/lists/grid/KVColonnesListe.h"
#include "console/lists/grid/KVControlesDessinesListe.h"
#include "console/lists/grid/KVControleurListe.h"
#include "console/lists/grid/KVCumulListe.h"
#include "console/lists/grid/KVDispositionListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/grid/KVExportTexte.h"
#include "console/lists/grid/KVPeintreListe.h"
#include "console/lists/grid/KVPeintureCellules.h"
#include "console/lists/grid/KVRechercheTapee.h"
#include "console/lists/grid/KVSelectionListe.h"
#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/panels/InfoDebug.h"
#include "console/ui/skin/TypeJeuCouleur.h"

class QChildEvent;
class THtmlBlock;
class THtmlContent;
class THtmlInLine;
class QContextMenuEvent;
class QEnterEvent;
class QFocusEvent;
class QMenu;
class QHelpEvent;
class QKeyEvent;
class TKovalinListe;
class TKVCustomSkinListe;

class TAbstractInfoColonne : public TAbstractInfoColonneBase
{
  KV_CLASSE(TAbstractInfoColonne, TAbstractInfoColonneBase)
  using TAbstractInfoColonneBase::TAbstractInfoColonneBase;

  TCanvas* GetCanvas() override;
  // The grid hides a fixed column and forbids showing it.
  void SetFixed(bool AValue) override;
  std::int32_t GetLargeurDefaultAuDPI() override;
  bool EstDansRetraitNiveau(std::uint32_t ANumero, std::int32_t ACol, const TypeInfoCumul& AInfosCumul) override;
  bool EstCelluleNiveau(std::uint32_t ANumero, std::int32_t ACol, const TypeInfoCumul& AInfosCumul) override;

  // The width of the typical cell's text in the list font with the cell's style, no
  // margin; false (0) when the column has no typical cell.
  bool LargeurChaineTypeCol(std::int32_t& AWidth);

  TKovalinListe* Grille() const { return ORBStringList; }

  // The title cell: the grid's title-group caption when its group has one, else the
  // default title (picture, pictogram or text, in that order of preference).
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerTitreParDefaut(const TRect& ARect, TListORBDrawState AState);
  // Feedback of the column over a hovered cell, drawn on the window over the picture;
  // AHandled set when the column drew some.
  virtual void DessinerCelluleOverlay(std::int32_t, std::int32_t, const TRect&, TCanvas&, bool, bool&) {}

protected:
  friend class TKovalinListe;
  friend class TColonnesListe;
  TKovalinListe* ORBStringList = nullptr;  // set when the column joins a grid
};

class TInfoColonne : public TAbstractInfoColonne
{
  KV_CLASSE(TInfoColonne, TAbstractInfoColonne)
  using TAbstractInfoColonne::TAbstractInfoColonne;
  static std::unique_ptr<TInfoColonne> CreateNom(const std::string& ANom, std::int32_t ALargeur, const std::string& AHint)
  {
    return std::make_unique<TInfoColonne>(ANom, ALargeur, AHint);
  }
};

class TKovalinListe : public QWidget,
                      public TKVControle,
                      public virtual IInfoDebug,
                      public virtual ICommandesDebug,
                      public virtual IDrawControlManager,
                      public TPeintureCellules,
                      public IControleAccessible
{
  KV_CLASSE(TKovalinListe, TKVControle)
  KV_INTERFACES(IInfoDebug, ICommandesDebug, IDrawControlManager)
  explicit TKovalinListe(QWidget* AParent = nullptr);
  ~TKovalinListe() override;

  // IControleAccessible: a list named by its panel (its accessible name, else its tip), read
  // as a table: its title row the column headers, its rows' cells as shown.
  QAccessible::Role RoleAccessible() const override { return QAccessible::Table; }
  std::string NomAccessible() const override;
  std::optional<TTableAccessible> TableAccessible() const override;
  // The data rows selected, as rows of the table a reader is given (after the creation line
  // when there is one).
  std::vector<int> LignesSelectionneesAccessibles() const override;
  // The empty-list text while the list has no row below its titles.
  std::string DescriptionAccessible() const override;

  // What the list says, under its titles, while it has no row; empty: nothing.
  const std::string& TexteSiVide() const { return FTexteSiVide; }
  void SetTexteSiVide(std::string ATexte);
  bool MontreTexteSiVide() const { return !FTexteSiVide.empty() && FRowCount <= FFixedRows; }

  // nullptr for a grid made without one.
  TKVCustomSkinListe* Conteneur() const { return FConteneur; }

  // Canvases. The picture is painted into the off-screen bitmap, then copied to the
  // screen; the current canvas is the export canvas while one is installed, else the
  // external canvas when set, else the bitmap's. The control's own canvas exists only
  // while the grid paints (feedback and overlays over the copied picture).
  TCanvas& GetCanvasCourant();
  TCanvas* CanvasControle() const { return FCanvasControle; }
  TBitmap& BitmapHorsEcran() { return *FBitmap; }
  // Borrowed; nullptr removes it.
  void SetCanvasExterne(TCanvas* ACanvas) { FCanvasExterne = ACanvas; }
  void SetCanvasExport(TCanvas* ACanvas) { FCanvasExport = ACanvas; }
  TCanvas* CanvasExterne() const { return FCanvasExterne; }
  TCanvas* CanvasExportInstalle() const { return FCanvasExport; }
  // The picture of the grid into the off-screen bitmap (sized to the control first).
  void PeindreImage() { FPeintre.PeindreImage(); }

  // The title painters (DrawTitle, DrawPicTitle, DrawVantorFontTitle) are the cell
  // paint procedures'.
  TColor CouleurTexteTitre() const;
  // n pixels at 96 DPI scaled to the screen and the zoom.
  std::int32_t Echelle(std::int32_t N) const;
  // The vertical zoom factor (1 at zoom level 1).
  double RatioZoom() const { return FRatioHauteur; }
  // The text of the cell under export; empty without export canvas.
  std::string TexteExportCellule() { return GetTexteExport(); }
  // Bold, one point above the list font.
  TFont PoliceTitre() const;

  // The search cache of display column AColonne: one descriptor per grid row (empty for
  // the title rows), and the kind that occurs most among them. A cell its column draws
  // itself gives the text the export pass reads from it (empty until lists paint their
  // cells), lower-cased and without accents.
  void RemplirCacheRecherche(std::int32_t AColonne);
  const std::vector<TypeInfosCell>& CacheRecherche() const { return FCacheRecherche; }
  TypeDrawCell GenreCacheRecherche() const { return FGenreCacheRecherche; }
  void ViderCacheRecherche();
  // The line number shown on a data row; 0 for a title row or without source.
  std::uint32_t LigneEnNumero(std::int32_t ARow) const;

  // IInfoDebug: the displayed columns, then the others of the user order.
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override;

  // The layout (TDispositionListe) answers the geometry; the grid keeps its names.
  TDispositionListe& Disposition() { return FDisposition; }
  // The mouse-and-key controller; the grid keeps the names its callers use.
  TControleurListe& Controleur() { return FControleur; }
  using TEtendues = TDispositionListe::TEtendues;
  static constexpr std::int32_t cMaxEtendues = TDispositionListe::cMaxEtendues;
  static void ModifierEtendues(TEtendues& AEtendues, std::int32_t APosition, std::int32_t AQuantite, std::int32_t ADefaut)
  {
    TDispositionListe::ModifierEtendues(AEtendues, APosition, AQuantite, ADefaut);
  }
  static void DeplacerEtendue(TEtendues& AEtendues, std::int32_t ADe, std::int32_t AVers)
  {
    TDispositionListe::DeplacerEtendue(AEtendues, ADe, AVers);
  }
  using TInfosAxe = TDispositionListe::TInfosAxe;
  using TInfosDessin = TDispositionListe::TInfosDessin;
  void CalculerInfosDessin(TInfosDessin& AInfo) { FDisposition.CalculerInfosDessin(AInfo); }
  void CalculerInfosDessin(TInfosDessin& AInfo, std::int32_t W, std::int32_t H) { FDisposition.CalculerInfosDessin(AInfo, W, H); }
  TRect CellRect(std::int32_t ACol, std::int32_t ARow, bool AVisibleOnly = true) { return FDisposition.CellRect(ACol, ARow, AVisibleOnly); }
  TListCoord MouseCoord(std::int32_t X, std::int32_t Y) { return FDisposition.MouseCoord(X, Y); }
  TListCoord MouseCoord(std::int32_t X, std::int32_t Y, const TInfosDessin& AInfo) { return FDisposition.MouseCoord(X, Y, AInfo); }
  TListCoord CalculerHautGaucheMax(TListCoord ACoord, const TInfosDessin& AInfo) { return FDisposition.CalculerHautGaucheMax(ACoord, AInfo); }
  static std::pair<std::int32_t, std::int32_t> CalculerTaillePage(const TInfosDessin& AInfo) { return TDispositionListe::CalculerTaillePage(AInfo); }

  // Geometry.
  std::int32_t ColCount() const { return FColCount; }
  std::int32_t RowCount() const { return FRowCount; }
  std::int32_t FixedCols() const { return FFixedCols; }
  std::int32_t FixedRows() const { return FFixedRows; }
  void SetColCount(std::int32_t N);
  void SetRowCount(std::int32_t N);
  void SetFixedCols(std::int32_t N);
  void SetFixedRows(std::int32_t N);
  std::int32_t ColWidth(std::int32_t I) const;
  std::int32_t RowHeight(std::int32_t I) const;
  void SetColWidth(std::int32_t I, std::int32_t W);
  void SetRowHeight(std::int32_t I, std::int32_t H);
  std::int32_t DefaultColWidth() const { return FDefaultColWidth; }
  std::int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
  std::int32_t DefaultMinColWidth() const { return FDefaultMinColWidth; }
  void SetDefaultColWidth(std::int32_t W);
  void SetDefaultRowHeight(std::int32_t H);
  void SetDefaultMinColWidth(std::int32_t M);
  std::int32_t ListLineWidth() const { return FListLineWidth; }
  void SetListLineWidth(std::int32_t W);
  const TEtendues& LargeursColonnes() const { return FLargeurs; }
  const TEtendues& HauteursLignes() const { return FHauteurs; }
  TListOptions Options() const { return FOptions; }
  void SetOptions(TListOptions AOptions);
  TORBOptions ORBOptions() const { return FORBOptions; }
  void SetORBOptions(TORBOptions AOptions);
  bool Editable() const { return FEditable; }
  void ChangerTaille(std::int32_t ANewColCount, std::int32_t ANewRowCount, bool AGarderSelection);
  void DefinirNombreLignes(std::int32_t ANombre, std::int32_t APremiere);

  // Position.
  TListCoord CelluleHautGauche() const { return FHautGauche; }
  TListCoord CelluleCourante() const { return FCourante; }
  TListCoord CelluleAncre() const { return FAncre; }
  void DeplacerCourante(std::int32_t ACol, std::int32_t ARow, bool AMoveAnchor);
  void DeplacerHautGauche(std::int32_t ALeft, std::int32_t ATop);
  void RendreVisible(TListCoord ACell);
  void ReinitialiserPosition();
  void SetTopRow(std::int32_t ARow) { DeplacerHautGauche(FHautGauche.X, ARow); }
  void SetLeftCol(std::int32_t ACol) { DeplacerHautGauche(ACol, FHautGauche.Y); }

  // Selection: line ranks from 1 (rank r is row r + FixedRows - 1).
  const TSelectionListe& Selection() const { return FSel; }
  // What the mouse-and-key controller (TControleurListe) reaches beyond the above: the
  // selection changed in place, then told (NotifierSelection), and the grid's own state.
  TSelectionListe& SelectionModifiable() { return FSel; }
  void NotifierSelection();
  // The grid's own messages: a column's width fitted to its cells, the end of a scroll.
  static constexpr std::uint32_t cMessageAjusterLargeur = 0x2400;
  static constexpr std::uint32_t cMessageFinDefilement = 0x2401;
  // The display column (from 0) where the creation columns start.
  std::int32_t PremiereColonneCreation() const
  {
    if (ColonnesCreation().empty()) return FAvecColonneNiveau ? 1 : 0;
    return std::max(0, PositionAffichage(ColonnesCreation().front()) - 1);
  }
  const std::vector<TAbstractInfoColonne*>& ColonnesAfficheesTable() const { return FColonnes.Affichees(); }
  std::vector<TypeInfosCell>& CacheRechercheModifiable() { return FCacheRecherche; }
  void ViderHtmlDocsPeints() { FPeintre.HtmlDocsPeintsModifiables().clear(); }
  bool RechercheActive() const { return FRechercheActive; }
  const std::string& TexteRecherche() const { return FTexteRecherche; }
  void EffacerRetour() { FPeintre.EffacerRetour(); }
  void AnnoncerSelection()
  {
    if (FSurSelection) FSurSelection();
  }
  // A row or column moved by the mouse from ADe to AVers: extents, current cell, events.
  void AppliquerDeplacement(bool AColonne, std::int32_t ADe, std::int32_t AVers);
  const std::set<std::uint32_t>& LignesSelectionnees() const { return FSel.Lignes(); }
  const std::vector<TListCoord>& CellulesSelectionnees() const { return FSel.Cellules(); }
  bool CelluleSelectionnable(TListCoord ACell, bool ATestColFixe);
  bool CelluleSelectionnableSansRequete(TListCoord ACell, bool ATestColFixe);
  void DefinirSelection(std::set<std::uint32_t> ALignes);
  void SelectionnerLigneSeule(TListCoord ACell);
  void EtendreSelectionLignes(TListCoord ACell);
  void SelectionnerCellule(TListCoord ACell);
  void SelectionnerBlocCellules(TListCoord AFrom, TListCoord ATo);

  // Data source.
  void LierInterfaceur(TRef<IInterfaceurListe> ASource);
  void DelierInterfaceur();
  IInterfaceurListe* Interfaceur() const { return FSource.get(); }

  // Zoom: level 1..5.
  std::int32_t NiveauZoom() const { return FNiveauZoom; }
  virtual void Zoomer(std::int32_t ADelta);
  void AnnulerZoom();
  std::int32_t TaillePoliceListe() const { return FTaillePoliceBase + FNiveauZoom - 1; }
  // An input is open on a cell: wheel scrolling and zoom are ignored. Its input rectangle
  // is the cell's (GetRectSaisieCellule), which the container may change
  // (SetOnEditCustomRect); the input frame is drawn around it.
  void DebuterSaisieCellule(TListCoord ACell);
  void TerminerSaisieCellule();
  bool EnSaisie() const { return FEnSaisie; }
  const TRect& RectSaisie() const { return FRectSaisie; }
  void SetOnEditCustomRect(std::function<void(std::int32_t ACol, std::int32_t ARow, TRect& ARect)> AEvenement)
  {
    FOnEditCustomRect = std::move(AEvenement);
  }
  // Set while the list belongs to a multi-list export group: no zoom then.
  void SetDansGroupeExport(bool AValeur) { FDansGroupeExport = AValeur; }

  // Columns: the columns (TColonnesListe) answer; the grid keeps their names.
  TColonnesListe& Colonnes() { return FColonnes; }
  const TColonnesListe& Colonnes() const { return FColonnes; }
  std::int32_t AjouterColonne(std::unique_ptr<TAbstractInfoColonne> AColonne) { return FColonnes.AjouterColonne(std::move(AColonne)); }
  std::int32_t NombreColonnes() const { return FColonnes.NombreColonnes(); }
  TAbstractInfoColonne* ColonneParNumero(std::int32_t ANumero) const { return FColonnes.ColonneParNumero(ANumero); }
  TAbstractInfoColonne* ColonneRang(std::int32_t AIndex) const { return FColonnes.ColonneRang(AIndex); }
  TAbstractInfoColonne* ColonneRangParNom(const std::string& ANom) const { return FColonnes.ColonneRangParNom(ANom); }
  TAbstractInfoColonne* ColonneAffichee(std::int32_t AIndex) const { return FColonnes.ColonneAffichee(AIndex); }  // from 0
  TAbstractInfoColonne* ColonneAfficheeParNom(const std::string& ANom) const { return FColonnes.ColonneAfficheeParNom(ANom); }
  std::int32_t NumeroColonne(const std::string& ANom) const { return FColonnes.NumeroColonne(ANom); }
  std::int32_t PositionAffichage(std::int32_t ANumero) const { return FColonnes.PositionAffichage(ANumero); }
  std::int32_t PositionRang(std::int32_t ANumero) const { return FColonnes.PositionRang(ANumero); }
  bool EstAffichee(std::int32_t ANumero) const { return FColonnes.EstAffichee(ANumero); }
  void AfficherColonne(std::int32_t ANumero, bool AVisible) { FColonnes.AfficherColonne(ANumero, AVisible); }
  void AfficherColonne(const std::string& ANom, bool AVisible) { FColonnes.AfficherColonne(ANom, AVisible); }
  void DeplacerColonne(std::int32_t ANumero, std::int32_t ARang) { FColonnes.DeplacerColonne(ANumero, ARang); }
  void DeplacerColonneNom(const std::string& ANom, std::int32_t ARang) { FColonnes.DeplacerColonneNom(ANom, ARang); }
  std::int32_t LargeurColonne(std::int32_t ANumero) const { return FColonnes.LargeurColonne(ANumero); }
  void SetLargeurColonne(std::int32_t ANumero, std::int32_t ALargeur) { FColonnes.SetLargeurColonne(ANumero, ALargeur); }
  void ReordonnerColonnesAffichees() { FColonnes.ReordonnerColonnesAffichees(); }
  void MemoriserLargeursColonnes();
  // The column count and widths taken again from the displayed columns (title rows
  // follow the title groups).
  void ReconstruireColonnes();
  void ViderColonnes();
  void SetOrdreColonnes(const std::vector<std::int32_t>& ANumeros, const std::vector<bool>& AAffichees)
  {
    FColonnes.SetOrdreColonnes(ANumeros, AAffichees);
  }
  std::string NomColonneEnX(std::int32_t X) const { return FDisposition.NomColonneEnX(X); }
  std::int32_t PositionColonne(const std::string& ANom) const { return FDisposition.PositionColonne(ANom); }
  std::int32_t NombreColonnesVisibles() { return FDisposition.NombreColonnesVisibles(); }
  // Each displayed column back to its own default width, in one batch.
  void LargeursParDefaut();
  void DefinirColonneCreation(std::int32_t ANumero, std::int32_t APosition) { FColonnes.DefinirColonneCreation(ANumero, APosition); }
  void SetColonnesCreation(std::vector<std::int32_t> ANumeros) { FColonnes.SetColonnesCreation(std::move(ANumeros)); }
  const std::vector<std::int32_t>& ColonnesCreation() const { return FColonnes.ColonnesCreation(); }
  void EtatRedimensionnement(std::int32_t X, std::int32_t Y, std::int32_t& AKind, std::int32_t& ANumero,
                             std::int32_t& APos, std::int32_t& AOffset)
  {
    FDisposition.EtatRedimensionnement(X, Y, FSurAutoriserChangerTailleColonne, AKind, ANumero, APos, AOffset);
  }
  // Asked for a column border under the pointer; AAccept comes with the grid's default.
  void SetSurAutoriserChangerTailleColonne(std::function<void(std::int32_t ACol, bool& AAccept)> AEvenement)
  {
    FSurAutoriserChangerTailleColonne = std::move(AEvenement);
  }
  std::vector<std::string> NomsColonnesOrdre() const { return FColonnes.NomsColonnesOrdre(); }
  std::vector<std::string> NomsColonnesAffichees() const { return FColonnes.NomsColonnesAffichees(); }
  void AppliquerColonnes(const std::vector<std::pair<std::string, bool>>& AListe) { FColonnes.AppliquerColonnes(AListe); }
  void SauverColonnes() { FColonnes.SauverColonnes(); }
  void EcrireColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties) { FColonnes.EcrireColonnes(APersistance, AParties); }
  // Set by the container (0..9).
  std::int32_t NombreNiveaux() const { return FNombreNiveaux; }
  void SetNombreNiveaux(std::int32_t AValeur) { FNombreNiveaux = std::clamp(AValeur, 0, 9); }
  void SetUtilitaireColonnes(IUtilitaireAffichageColonneStr* AUtilitaire) { FColonnes.SetUtilitaire(AUtilitaire); }
  using TFabriqueColonne = TColonnesListe::TFabriqueColonne;
  void SetFabriqueColonne(TFabriqueColonne AFabrique) { FColonnes.SetFabrique(std::move(AFabrique)); }
  // What the columns reach beyond the above: widths set in a batch kept before the
  // displayed columns change, and the container told.
  void MemoriserLargeursEnAttente();
  void AnnoncerColonneCachee()
  {
    if (FSurColonneCachee) FSurColonneCachee();
  }
  void AnnoncerMiseAJourColonnes(bool ADebut)
  {
    if (FSurMiseAJourColonnes) FSurMiseAJourColonnes(ADebut);
  }
  void AnnoncerColonneDeplacee(std::int32_t AFrom, std::int32_t ATo)
  {
    if (FOnColumnMoved) FOnColumnMoved(AFrom, ATo);
  }

  // Title groups.
  static std::string CleGroupeTitre(std::int32_t ALigne, const std::string& ANom) { return TColonnesListe::CleGroupeTitre(ALigne, ANom); }
  void DefinirGroupeTitre(const std::string& ANom, std::uint32_t AGroupe, std::int32_t ALigne) { FColonnes.DefinirGroupeTitre(ANom, AGroupe, ALigne); }
  std::uint32_t GetGroupeTitre(const std::string& ANom, std::int32_t ALigne) const { return FColonnes.GetGroupeTitre(ANom, ALigne); }
  void DefinirLibelleGroupe(std::uint32_t AGroupe, const std::string& ALibelle) { FColonnes.DefinirLibelleGroupe(AGroupe, ALibelle); }
  bool LibelleGroupe(std::uint32_t AGroupe, std::string& ALibelle) const { return FColonnes.LibelleGroupe(AGroupe, ALibelle); }
  std::uint32_t RectangleTitreGroupe(const std::string& ANom, std::int32_t APosition, TRect& ARect, std::int32_t ALigne,
                                     bool AForcer, bool AVisiblesSeulement)
  {
    return FDisposition.RectangleTitreGroupe(ANom, APosition, ARect, ALigne, AForcer, AVisiblesSeulement);
  }
  void SetAvecGroupesTitres(bool AValeur) { FColonnes.SetAvecGroupesTitres(AValeur); }

  // Batch of changes: widths, heights and the rebuild applied at the end.
  void DebuterMiseAJour();
  void TerminerMiseAJour();
  bool EnMiseAJour() const { return FEnMiseAJour; }

  // A change of screen density from AM to AD pixels per inch: row heights follow unless
  // rows are sized by the user; column widths are taken again from the columns when
  // the user sizes them (those read from a saved layout kept), else scaled.
  void ChangeScale(std::int32_t AM, std::int32_t AD);

  // The list font (Arial at the list size plus the zoom), measured at the control's DPI.
  TFont PoliceListe() const;
  TSize ExtentZero() const;
  std::int32_t PPI() const;

  // Sizing feedback over the grid, shown by the next paint only: a column being sized
  // up to APos, a row border being dragged at APos.
  void MontrerTailleColonne(std::int32_t ACol, std::int32_t APos) { FPeintre.MontrerTailleColonne(ACol, APos); }
  void MontrerTailleLigne(std::int32_t APos) { FPeintre.MontrerTailleLigne(APos); }
  TColor CouleurCadreSaisie() const { return FCouleurCadreSaisie; }

  // Container events; unassigned requests are granted.
  void SetOnSelectCell(std::function<bool(std::int32_t ACol, std::int32_t ARow)> AEvenement) { FOnSelectCell = std::move(AEvenement); }
  void SetSurRequeteSelection(std::function<bool(TListCoord ACell)> AEvenement) { FSurRequeteSelection = std::move(AEvenement); }
  void SetSurSelection(std::function<void()> AEvenement) { FSurSelection = std::move(AEvenement); }
  void SetSurRequeteSelectionBloc(std::function<void()> AEvenement) { FSurRequeteSelectionBloc = std::move(AEvenement); }
  void SetOnPreTopLeftChanged(std::function<void(TListCoord AOld, TListCoord ANew)> AEvenement) { FOnPreTopLeftChanged = std::move(AEvenement); }
  void SetOnTopLeftChanged(std::function<void()> AEvenement) { FOnTopLeftChanged = std::move(AEvenement); }
  void SetOnRowHeightsChanged(std::function<void()> AEvenement) { FOnRowHeightsChanged = std::move(AEvenement); }
  void SetOnColWidthsChanged(std::function<void()> AEvenement) { FOnColWidthsChanged = std::move(AEvenement); }
  void SetSurTailleColonneChangee(std::function<void(std::int32_t ANumero)> AEvenement) { FSurTailleColonneChangee = std::move(AEvenement); }
  void SetSurColonneCachee(std::function<void()> AEvenement) { FSurColonneCachee = std::move(AEvenement); }
  void SetOnColumnMoved(std::function<void(std::int32_t AFrom, std::int32_t ATo)> AEvenement) { FOnColumnMoved = std::move(AEvenement); }
  void SetSurMiseAJourColonnes(std::function<void(bool ADebut)> AEvenement) { FSurMiseAJourColonnes = std::move(AEvenement); }
  // The column or row count changed (the counts before the change).
  void SetSurTailleChangee(std::function<void(std::int32_t AAncienColCount, std::int32_t AAncienRowCount)> AEvenement)
  {
    FSurTailleChangee = std::move(AEvenement);
  }


  // ---- Mouse, selection and deploy ----
  // Shift states of a press: the modifier keys, the buttons held, a double click.
  using TEtatTouches = TControleurListe::TEtatTouches;
  static constexpr TEtatTouches cShift = TControleurListe::cShift, cAlt = TControleurListe::cAlt,
                                cCtrl = TControleurListe::cCtrl, cGauche = TControleurListe::cGauche,
                                cDroit = TControleurListe::cDroit, cMilieu = TControleurListe::cMilieu,
                                cDouble = TControleurListe::cDouble;
  using TEvenementSouris = TControleurListe::TEvenementSouris;
  // Gesture: 0 none, 1 row sizing, 2 column sizing, 3 row moving, 4 column moving.
  std::uint8_t EtatGeste() const { return FControleur.FGeste; }
  std::int32_t PositionGeste() const { return FControleur.FGestePos; }
  // 0 none, 4 creation editing, 8 a press that may start a delete-drag, 16 editing,
  // 64 a press that may start a drag.
  std::uint8_t ActionPointeur() const { return FControleur.FActionPointeur; }
  TPoint PointAppui() const { return FControleur.FPointAppui; }
  void OublierPointAppui() { FControleur.FPointAppui = TPoint{-1, -1}; }
  void RelacherDrawControls();
  // Lines are ranks from 1.
  bool SelectionnerLigne(std::int32_t ALigne);
  bool DeselectionnerLigne(std::int32_t ALigne) { return ALigne > 0 && FSel.RetirerLigne(static_cast<std::uint32_t>(ALigne)); }
  void SelectionnerLignes(const std::vector<std::int32_t>& ALignes);
  void DeselectionnerTout();
  void ViderSelection() { FSel.ViderLignes(); }
  std::int32_t GetNbLignesSelectionnees() const { return static_cast<std::int32_t>(FSel.Lignes().size()); }
  std::int32_t GetLigneSelectionnee(std::int32_t AIndex) const { return static_cast<std::int32_t>(FSel.LigneNumero(AIndex)); }
  bool EstLigneSelectionnee(std::int32_t ALigne) const { return ALigne > 0 && FSel.EstChoisie(static_cast<std::uint32_t>(ALigne)); }
  void AfficherSelection();
  std::vector<std::uint32_t> GetNumerosSelectionnes() const;
  void SelectionnerNumeros(const std::vector<std::uint32_t>& ANumeros);
  bool Deployer(const TypeInfoCumul& AInfoCumul, bool ADeployer);
  void ToutDeployer(bool ADeployer);
  // Moves of a line or a column from AFrom to ATo (already done in the extents).
  void ColumnMoved(std::int32_t AFrom, std::int32_t ATo);
  void RowMoved(std::int32_t AFrom, std::int32_t ATo);
  // The context menu at a screen point; an invalid point (-1, -1) comes from the keyboard.
  void OuvrirMenuContextuel(TPoint APointEcran, QMenu* AMenu);
  void SetMenuContextuel(QMenu* AMenu) { FMenuContextuel = AMenu; }
  QMenu* MenuContextuel() const { return FMenuContextuel; }
  void SetClicDroitSelectionne(bool AValeur) { FControleur.FClicDroitSelectionne = AValeur; }
  // Requests of the container (granted when unassigned, AvecModification etc. first).
  bool RequeteModification(TListCoord ACell);
  bool RequeteCreation(TListCoord ACell);
  bool RequeteSuppression(TListCoord ACell);
  bool RequeteDeplacement(TListCoord ACell) { return !FSurRequeteDeplacement || FSurRequeteDeplacement(ACell); }
  // The container's deletion of the selection (SurSuppression) and its modification hook.
  void Supprimer()
  {
    if (FSurSuppression) FSurSuppression();
  }
  void Modifier()
  {
    if (FSurModification) FSurModification();
  }
  // A creation asked of the container: its answer, false when it has none.
  bool Creer() { return FSurCreation && FSurCreation(); }
  void SetOnBeforeMouseDown(TEvenementSouris AEvenement) { FControleur.FOnBeforeMouseDown = std::move(AEvenement); }
  void SetOnMouseDown(TEvenementSouris AEvenement) { FControleur.FOnMouseDown = std::move(AEvenement); }
  void SetOnMouseUp(TEvenementSouris AEvenement) { FControleur.FOnMouseUp = std::move(AEvenement); }
  void SetOnMouseMove(std::function<void(TEtatTouches AShift, std::int32_t X, std::int32_t Y)> AEvenement) { FControleur.FOnMouseMove = std::move(AEvenement); }
  void SetSurAutoriserDeplacementColonne(std::function<bool(std::int32_t ACol, std::int32_t APosColDest)> AEvenement) { FControleur.FSurAutoriserDeplacementColonne = std::move(AEvenement); }
  void SetOnRowMoved(std::function<void(std::int32_t AFrom, std::int32_t ATo)> AEvenement) { FOnRowMoved = std::move(AEvenement); }
  void SetOnBoutonCumulClick(std::function<void(std::uint32_t ANumero, TypeBoutonCumul ABouton, const TRect& ARect)> AEvenement) { FControleur.FOnBoutonCumulClick = std::move(AEvenement); }
  void SetSurDeploiement(std::function<void(bool ADeployer)> AEvenement) { FSurDeploiement = std::move(AEvenement); }
  void SetSurFermerRecherche(std::function<void()> AEvenement) { FControleur.FSurFermerRecherche = std::move(AEvenement); }
  void SetSurRequeteModification(std::function<bool(TListCoord ACell)> AEvenement) { FSurRequeteModification = std::move(AEvenement); }
  void SetSurRequeteCreation(std::function<bool(TListCoord ACell)> AEvenement) { FSurRequeteCreation = std::move(AEvenement); }
  void SetSurRequeteSuppression(std::function<bool(TListCoord ACell)> AEvenement) { FSurRequeteSuppression = std::move(AEvenement); }
  void SetSurRequeteDeplacement(std::function<bool(TListCoord ACell)> AEvenement) { FSurRequeteDeplacement = std::move(AEvenement); }
  void SetSurSuppression(std::function<void()> AEvenement) { FSurSuppression = std::move(AEvenement); }
  void SetSurModification(std::function<void()> AEvenement) { FSurModification = std::move(AEvenement); }
  void SetSurCreation(std::function<bool()> AEvenement) { FSurCreation = std::move(AEvenement); }
  void SetSurClic(std::function<void()> AEvenement) { FControleur.FSurClic = std::move(AEvenement); }
  // A link of a painted HTML cell, before it is opened (AExecute starts true).
  void SetOnHtmlBeforeBrowse(std::function<void(std::int32_t ACol, std::int32_t ARow, THtmlContent* AHRef, bool& AExecute)> AEvenement) { FControleur.FOnHtmlBeforeBrowse = std::move(AEvenement); }
  // The nodes of a painted HTML cell under the pointer where no link is: on a move, and
  // on a release that no link or grouping button took. The first document that has
  // nodes at the point answers.
  using TEvenementNoeudsHtml = TControleurListe::TEvenementNoeudsHtml;
  void SetOnHtmlNodeMouseMove(TEvenementNoeudsHtml AEvenement) { FControleur.FOnHtmlNodeMouseMove = std::move(AEvenement); }
  void SetOnHtmlNodeMouseUp(TEvenementNoeudsHtml AEvenement) { FControleur.FOnHtmlNodeMouseUp = std::move(AEvenement); }
  // The pointer entering and leaving the grid.
  void SetOnMouseEnter(std::function<void()> AEvenement) { FControleur.FOnMouseEnter = std::move(AEvenement); }
  void SetOnMouseLeave(std::function<void()> AEvenement) { FControleur.FOnMouseLeave = std::move(AEvenement); }

  // ---- Cell editing loop ----
  // Edits ACell, then the cells the final keys lead to; true when the last input ended
  // with Return.
  bool LancerEdition(TListCoord ACell);
  // The creation line from column ACol: the creation columns in turn, line after line.
  void LancerEditionCreation(std::int32_t ACol);
  void DecalageSuivant(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset);
  static constexpr auto DecalageSuivantCreation = &TControleurListe::DecalageSuivantCreation;
  static constexpr auto DecalageSuivantParDefaut = &TControleurListe::DecalageSuivantParDefaut;
  // True while a column's edit procedure runs.
  bool EnEdition() const { return FControleur.FEnEdition; }
  void SetSurContinuerEdition(std::function<void(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset)> AEvenement) { FControleur.FSurContinuerEdition = std::move(AEvenement); }
  void SetSurTerminerEdition(std::function<void()> AEvenement) { FControleur.FSurTerminerEdition = std::move(AEvenement); }
  void SetSurTerminerCreation(std::function<bool()> AEvenement) { FControleur.FSurTerminerCreation = std::move(AEvenement); }

  // ---- Row drag and drop ----
  // A row drag runs inside the console: the grid grabs the mouse, the drag image follows
  // the cursor in a window of its own, and the list under the cursor is the target.
  TDragControlKovalin* ObjetGlisser() const { return FControleur.FDragObjet.get(); }
  // The grid's own drag picture, which shows nothing: what a drag carries without one of its own.
  const TDragImageList& GetDragImages() const { return FDragImages; }
  bool EnGlisser() const { return FControleur.FEnGlisser; }
  TListCoord OrigineGlisser() const { return FControleur.FOrigineGlisser; }
  TListCoord CibleGlisser() const { return FControleur.FCibleGlisser; }
  void OublierGlisser() { FControleur.FOrigineGlisser = FControleur.FCibleGlisser = TListCoord{-1, -1}; }
  // The target's side: the cursor over this grid at (X, Y) (client coordinates).
  void DragOver(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y, TDragState AState, bool& AAccept);
  void DragDrop(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y);
  // Starts the desktop's drag of the data (Qt's QDrag, copy); tests give their own.
  static constexpr std::uint32_t cMinuterieGlisser = 3;
  static constexpr TColor cCouleurDepotRefuse = 0x0000FF, cCouleurDepotAccepte = 0x008000;
  void SetOnDragTitle(std::function<std::string(std::int32_t ACol, std::int32_t ARow)> AEvenement) { FControleur.FOnDragTitle = std::move(AEvenement); }
  void SetOnDragCreate(std::function<bool(TListCoord AOrigin, TDragControlKovalin& ADrag)> AEvenement) { FControleur.FOnDragCreate = std::move(AEvenement); }
  void SetOnDragInfos(std::function<void(TDragControlKovalin& ADrag, TDragState AState, TListCoord AOrigin, TListCoord ATarget)> AEvenement) { FControleur.FOnDragInfos = std::move(AEvenement); }
  void SetOnDropInfos(std::function<void(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigin, TListCoord ATarget)> AEvenement) { FControleur.FOnDropInfos = std::move(AEvenement); }

  // ---- Grouped rows ----
  // The grouped rows (TCumulListe) answer; the grid keeps their names.
  TCumulListe& Cumul() { return FCumul; }
  using TPlageCumul = TCumulListe::TPlageCumul;
  std::int32_t GetDecalageNiveauCumul(const TypeInfoCumul& C, bool AAvecMarge = false) { return FCumul.GetDecalageNiveauCumul(C, AAvecMarge); }
  std::int32_t GetDecalageTexteCumul(const TypeInfoCumul& C) { return FCumul.GetDecalageTexteCumul(C); }
  std::int32_t TailleBoutonDeploiement(bool ADeploye) const { return FCumul.TailleBoutonDeploiement(ADeploye); }
  bool SurBoutonDeploiement(const TypeInfoCumul& C, std::int32_t X) { return FCumul.SurBoutonDeploiement(C, X); }
  std::int32_t PositionBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind) { return FCumul.PositionBoutonCumul(C, AKind); }
  std::int32_t FinBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind) { return FCumul.FinBoutonCumul(C, AKind); }
  std::int32_t FinBoutonsCumul(const TypeInfoCumul& C) { return FCumul.FinBoutonsCumul(C); }
  std::int32_t BoutonCumulEn(const TypeInfoCumul& C, std::int32_t X, TypeBoutonCumul& AKind) { return FCumul.BoutonCumulEn(C, X, AKind); }
  void SetBoutonsGroupesSansFils(bool AValeur) { FCumul.SetBoutonsGroupesSansFils(AValeur); Invalider(); }
  TPlageCumul DrawDeployButton(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState, bool ASousSouris)
  {
    return FCumul.DrawDeployButton(ARect, C, AState, ASousSouris);
  }
  TPlageCumul DrawCumulButtons(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState) { return FCumul.DrawCumulButtons(ARect, C, AState); }
  void DrawCumulButton(const TRect& ARect, TListORBDrawState AState, TypeBoutonCumul AKind, bool ASousSouris, TColor AFond = clNone)
  {
    FCumul.DrawCumulButton(ARect, AState, AKind, ASousSouris, AFond);
  }
  void DessinerCelluleCumul(const TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                            TListORBDrawState AState, TypeInfoCumul& C, TypeInfosCell& D)
  {
    FCumul.DessinerCellule(AInfo, ACol, ARow, ARect, AState, C, D);
  }
  void FillCumul(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState) { FCumul.FillCumul(ARect, C, AState); }
  void DrawCumulText(const TRect& ARect, const TypeInfoCumul& C, TypeInfosCell& D, TListORBDrawState AState) { FCumul.DrawCumulText(ARect, C, D, AState); }
  // What the grouped rows reach beyond the above: the row after a group line starts
  // the alternation of row colours again.
  void RelancerAlternance() { FPeintre.SetAlterne(2); }

  // ---- Keyboard, typed search and timers ----
  // Key codes of the key handling (Qt keys are mapped to them).
  static constexpr std::int32_t vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkPrior = 33, vkNext = 34,
                                vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
                                vkDelete = 46;
  // The grid's timer 4: expiry of the typed search (1 is the end of hover).
  static constexpr std::uint32_t cMinuterieRecherche = 4;
  // The typed search's kinds of match and its match, under the grid's name.
  using TypeMethodeParseur = TRechercheTapee::TypeMethodeParseur;
  using enum TRechercheTapee::TypeMethodeParseur;
  using TMatchParse = TRechercheTapee::TMatchParse;
  // One typed character; set to 0 when the grid used it.
  void KeyPress(char16_t& AKey, Qt::KeyboardModifiers AShift);
  // Delete: the lowest selected line, when the list grants its deletion.
  void SupprimerLigneSelectionnee();
  bool TriDescendant();
  void AnnulerRecherche();
  const TRechercheTapee& RechercheTapee() const { return FControleur.FRecherche; }
  const std::string& TexteRechercheTapee() const { return FControleur.FRecherche.Texte(); }
  std::uint8_t ModeRechercheTapee() const { return FControleur.FRecherche.Mode(); }  // 0 none, 1 cache, 2 the list's parser
  std::pair<std::int32_t, std::int32_t> PlageRechercheTapee() const
  {
    return {FControleur.FRecherche.PlageDebut(), FControleur.FRecherche.PlageFin()};
  }
  const TMatchParse& DerniereCorrespondance() const { return FControleur.FRecherche.DerniereCorrespondance(); }
  // The period timer 4 was last started with.
  std::int32_t DelaiRechercheTapee() const { return FControleur.FRecherche.Delai(); }
  // Container events: a key first; the list's own parser of a typed text (a line rank,
  // or < 0). Delete goes through the deletion request and SurSuppression.
  void SetOnKeyDown(std::function<void(std::int32_t& AKey, Qt::KeyboardModifiers AShift)> AEvenement) { FControleur.FOnKeyDown = std::move(AEvenement); }
  void SetSurParseur(std::function<std::int32_t(const std::string& ATexte)> AEvenement) { FControleur.FSurParseur = std::move(AEvenement); }

  // ---- Text export and measuring of cells ----
  // The text export (TExportTexte) answers; the grid keeps its names.
  TExportTexte& Export() { return FExport; }
  void BeginExportCSV(TModeExport AMode) { FExport.BeginExportCSV(AMode); }
  void TerminerExport() { FExport.TerminerExport(); }
  void ReinitialiserExport(const TRect& ACellRect) { FExport.ReinitialiserExport(ACellRect); }
  void AjouterEtendueExport(const TRect& ARect) { FExport.AjouterEtendueExport(ARect); }
  std::int32_t GetLargeurExport() { return FExport.GetLargeurExport(); }
  std::string GetTexteExport() { return FExport.GetTexteExport(); }
  void ConstruireLignesTexte(std::vector<std::string>& ALignes, char ADelimiteur, TObject* AContexte,
                             const TSurAccederHintEvent& APicture, std::int32_t& AColCount,
                             std::vector<std::string>* AColonnesSansTexte)
  {
    FExport.ConstruireLignesTexte(ALignes, ADelimiteur, AContexte, APicture, AColCount, AColonnesSansTexte);
  }
  void ConstruireCellulesTexte(std::vector<std::vector<std::string>>& ALignes, std::int32_t& ATitres, TObject* AContexte,
                               const TSurAccederHintEvent& APicture, std::int32_t& AColCount)
  {
    FExport.ConstruireCellulesTexte(ALignes, ATitres, AContexte, APicture, AColCount, nullptr);
  }
  std::int32_t CalculerLargeurOptimale(std::int32_t ACol, bool AAppliquer) { return FExport.CalculerLargeurOptimale(ACol, AAppliquer); }
  void LargeurLignesFixesBas(std::int32_t ACol, std::int32_t& AWidth, std::int32_t& ADisponible)
  {
    FExport.LargeurLignesFixesBas(ACol, AWidth, ADisponible);
  }
  std::int32_t LimiterLargeurColonne(std::int32_t ACol, std::int32_t AWidth) { return FExport.LimiterLargeurColonne(ACol, AWidth); }
  void CalculerInfosColonne(std::int32_t ACol) { FExport.CalculerInfosColonne(ACol); }
  std::vector<std::string> GetNomsColonnes() const { return NomsColonnesAffichees(); }
  void SetOnIndexationLigne(TOnIndexationLigne AEvenement) { FExport.SetOnIndexationLigne(std::move(AEvenement)); }
  void SetOnCalcColWidth(TOnCalcColWidth AEvenement) { FExport.SetOnCalcColWidth(std::move(AEvenement)); }
  void SetZonesFixesExport(IZonesFixesExport* AZones) { FExport.SetZonesFixesExport(AZones); }
  // What the text export reaches beyond the above: the list's line events (a pass over
  // the rows tells the list which line it reads) and the kind of the search cache.
  const std::function<void()>& SurSauverPointeurs() const { return FSurSauverPointeurs; }
  const std::function<void(TListCoord)>& SurAccederAuPremier() const { return FSurAccederAuPremier; }
  const std::function<void(TListCoord)>& SurAvancer() const { return FSurAvancer; }
  const std::function<void()>& SurRestaurerPointeurs() const { return FSurRestaurerPointeurs; }
  void SetGenreCacheRecherche(TypeDrawCell AGenre) { FGenreCacheRecherche = AGenre; }

  // ---- The paint cycle ----
  // The painter (TPeintreListe) paints and keeps the cycle's state; the grid keeps its
  // names. One cycle into the off-screen bitmap, then the screen refreshed from it.
  // Invalider asks for a cycle at the next refresh; a refresh without it copies the
  // picture again and draws the overlays over it.
  TPeintreListe& Peintre() { return FPeintre; }
  void Paint() { FPeintre.Paint(); }
  void Invalider() { FPeintre.Invalider(); }
  bool ImageValide() const { return FPeintre.ImageValide(); }
  std::int32_t NombreCyclesPeinture() const { return FPeintre.NombreCycles(); }
  std::int32_t NombrePresentations() const { return FPeintre.NombrePresentations(); }
  bool EnPeinture() const { return FPeintre.EnPeinture(); }
  void SetPeintureSuspendue(bool AValeur) { FPeintre.SetPeintureSuspendue(AValeur); }
  void DrawCell(const TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                TListORBDrawState AState, TypeInfosCell&)
  {
    FPeintre.DrawCell(AInfo, ACol, ARow, ARect, AState);
  }
  void DrawColumnCell(TAbstractInfoColonne& AColonne, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                      TListORBDrawState AState)
  {
    FPeintre.DrawColumnCell(AColonne, ACol, ARow, ARect, AState);
  }
  void DrawInfosCell(const TRect& ARect, TypeInfosCell& AInfos, TListORBDrawState AState, bool ACumul)
  {
    FPeintre.DrawInfosCell(ARect, AInfos, AState, ACumul);
  }
  // The hatched red cell of a column that failed to paint.
  void DrawCellError(const TRect& ARect) { FPeintre.DrawCellError(ARect); }
  bool GetInfosCell(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TypeInfosCell& AInfos)
  {
    return FPeintre.GetInfosCell(ACol, ARow, ARect, AInfos);
  }
  bool GetInfoCumul(std::int32_t ACol, std::int32_t ARow, TypeInfoCumul& ACumul, TypeInfosCell& AInfos)
  {
    return FPeintre.GetInfoCumul(ACol, ARow, ACumul, AInfos);
  }
  bool EstLigneAvecFils(std::uint32_t ANumero) { return FPeintre.EstLigneAvecFils(ANumero); }
  std::int32_t CellPicturesWidth(const TypeInfosCell& AInfos) { return FPeintre.CellPicturesWidth(AInfos); }
  // A square of side DefaultRowHeight - 2 margins at the rectangle's left.
  TRect BoitePicto(const TRect& ARect, std::int32_t AKind) const { return FPeintre.BoitePicto(ARect, AKind); }
  std::int32_t MargeCellule() const { return Echelle(4); }
  std::int32_t EspacementImages() const { return Echelle(2); }
  // Colours by draw state, from the state table of the theme and the cycle's selection.
  TColor CouleurFondCellule(TListORBDrawState AState) const { return FPeintre.CouleurFondCellule(AState); }
  TColor CouleurTexteCellule(TListORBDrawState AState, TColor ACouleur) const
  {
    return FPeintre.CouleurTexteCellule(AState, ACouleur);
  }
  void AppliquerJeuxCouleurs(const TJeuxCouleurs& AJeu) { FPeintre.AppliquerJeuxCouleurs(AJeu); }
  const TJeuxCouleurs& JeuxCouleurs() const { return FPeintre.JeuxCouleurs(); }
  TColor CouleurSelectionCycle() const { return FPeintre.CouleurSelectionCycle(); }
  TColor CouleurFondTitre() const { return FPeintre.CouleurFondTitre(); }
  TColor CouleurMarqueTitre() const { return FPeintre.CouleurMarqueTitre(); }
  // True exactly while an export canvas is installed (no device: nothing is drawn).
  bool CanvasSansHandle() const { return FCanvasExport != nullptr; }
  // Hint zones and HTML documents of the last cycle.
  void AjouterZoneHint(bool APicto, const std::string& ATexte, const TRect& ARect)
  {
    FPeintre.AjouterZoneHint(APicto, ATexte, ARect);
  }
  const std::vector<TypeDrawHint>& ZonesHint() const { return FPeintre.ZonesHint(); }
  std::string HintZoneDessinee(TPoint APoint) const { return FPeintre.HintZoneDessinee(APoint); }
  void AjouterHtmlDocPeint(THtmlDocument* ADoc) { FPeintre.AjouterHtmlDocPeint(ADoc); }
  const std::vector<THtmlDocument*>& HtmlDocsPeints() const { return FPeintre.HtmlDocsPeints(); }
  const std::vector<std::string>& MotsRecherche() const { return FPeintre.MotsRecherche(); }
  // The hint of the grid at a client point (the tool-tip event shows it).
  std::string TexteHint(TPoint APoint) { return FPeintre.TexteHint(APoint); }
  std::int32_t DelaiReaffichageHint() const { return FPeintre.DelaiReaffichageHint(); }

  // Grid properties of the picture.
  bool AvecColonneNiveau() const { return FAvecColonneNiveau; }
  void SetAvecColonneNiveau(bool AValeur) { FAvecColonneNiveau = AValeur; Invalider(); }
  void SetLibellesCreation(const std::string& ALong, const std::string& ACourt) { FPeintre.SetLibellesCreation(ALong, ACourt); }
  // clNone (the default): the background of a plain editable cell of the theme.
  TColor CouleurCreation() const { return FPeintre.CouleurCreation(); }
  void SetCouleurCreation(TColor ACouleur) { FPeintre.SetCouleurCreation(ACouleur); }
  // clNone (the default): the theme's line colour.
  TColor CouleurLignes() const { return FCouleurLignes == clNone ? CouleurTrait() : FCouleurLignes; }
  void SetCouleurLignes(TColor ACouleur) { FCouleurLignes = ACouleur; Invalider(); }
  TColor CouleurFond() const { return EstModeSombre() ? clBlack : FCouleurFond; }
  void SetCouleurFond(TColor ACouleur) { FCouleurFond = ACouleur; Invalider(); }
  // Silver veil over a disabled grid.
  void SetGriserSiInactif(bool AValeur) { FGriserSiInactif = AValeur; Invalider(); }
  void SetSeparateurMoinsUn(bool AValeur) { FSeparateurMoinsUn = AValeur; }
  // The owner's search panel: active with its text, its words are highlighted.
  void SetRecherche(bool AActive, const std::string& ATexte)
  {
    FRechercheActive = AActive;
    FTexteRecherche = ATexte;
    Invalider();
  }

  // Paint spy: process-wide switch; the names recorded for the cell being drawn.
  static bool EspionPeinture() { return TPeintreListe::EspionPeinture(); }
  static void SetEspionPeinture(bool AValeur) { TPeintreListe::SetEspionPeinture(AValeur); }
  void EspionnerProcedure(const std::string& ANom) { FPeintre.EspionnerProcedure(ANom); }
  void FinProcPeinture() { FPeintre.FinProcPeinture(); }
  const std::vector<std::string>& ProceduresEspionnees() const { return FPeintre.ProceduresEspionnees(); }
  TListCoord PireCellule() const { return FPeintre.PireCellule(); }
  std::int32_t PireCompte() const { return FPeintre.PireCompte(); }
  std::unique_ptr<TDbgCommandList> GetCommandesDebug() override { return FPeintre.GetCommandesDebug(); }
  // Every cell painted once by an export pass with the spy on; the worst one shown.
  void AfficherPireCellule() { FPeintre.AfficherPireCellule(); }
  void EspionnerCellule(TListCoord ACell) { FPeintre.EspionnerCellule(ACell); }

  // Owner events of the cycle.
  void SetSurEtapePeinture(std::function<void(std::int32_t AEtape, bool& AContinuer)> AEvenement)
  {
    FPeintre.SetSurEtapePeinture(std::move(AEvenement));
  }
  void SetSurDebutPeinture(std::function<void()> AEvenement) { FPeintre.SetSurDebutPeinture(std::move(AEvenement)); }
  void SetSurFinPeinture(std::function<void()> AEvenement) { FPeintre.SetSurFinPeinture(std::move(AEvenement)); }
  // While a column is dragged, after its drop marker is drawn on the window: the canvas,
  // the moved column's display position and the marker's rectangle (the moved column's
  // width from the drop place, over the painted rows).
  using TDessinDeplacementColonne = TPeintreListe::TDessinDeplacementColonne;
  void SetSurDessinDeplacementColonne(TDessinDeplacementColonne AEvenement)
  {
    FPeintre.SetSurDessinDeplacementColonne(std::move(AEvenement));
  }
  void SetOnDrawCell(std::function<void(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState)> AEvenement)
  {
    FPeintre.SetOnDrawCell(std::move(AEvenement));
  }
  void SetSurSauverPointeurs(std::function<void()> AEvenement) { FSurSauverPointeurs = std::move(AEvenement); }
  void SetSurAccederAuPremier(std::function<void(TListCoord ACell)> AEvenement) { FSurAccederAuPremier = std::move(AEvenement); }
  void SetSurAvancer(std::function<void(TListCoord ACell)> AEvenement) { FSurAvancer = std::move(AEvenement); }
  void SetSurRestaurerPointeurs(std::function<void()> AEvenement) { FSurRestaurerPointeurs = std::move(AEvenement); }
  void SetOnBoutonCumulHint(TFuncBoutonHint AEvenement) { FPeintre.SetOnBoutonCumulHint(std::move(AEvenement)); }
  // The owner's hint of a title, cell or fixed cell.
  void SetSurHintCellule(std::function<std::string(TListCoord ACell)> AEvenement) { FPeintre.SetSurHintCellule(std::move(AEvenement)); }

  // What the painter reads of the grid beyond the above: the cell under input, the
  // separator and veil switches (the controller: Controleur() above), the
  // control's canvas while it paints, the owner's row-pass events and column sizing.
  TListCoord CelluleSaisie() const { return FCelluleSaisie; }
  bool SeparateurMoinsUn() const { return FSeparateurMoinsUn; }
  bool GriserSiInactif() const { return FGriserSiInactif; }
  void SetCanvasControle(TCanvas* ACanvas) { FCanvasControle = ACanvas; }
  void SetCouleurCadreSaisie(TColor ACouleur) { FCouleurCadreSaisie = ACouleur; }
  void SauverPointeurs()
  {
    if (FSurSauverPointeurs) FSurSauverPointeurs();
  }
  void AccederAuPremier(TListCoord ACell)
  {
    if (FSurAccederAuPremier) FSurAccederAuPremier(ACell);
  }
  void Avancer(TListCoord ACell)
  {
    if (FSurAvancer) FSurAvancer(ACell);
  }
  void RestaurerPointeurs()
  {
    if (FSurRestaurerPointeurs) FSurRestaurerPointeurs();
  }
  // Column ACol may be sized by the mouse (AAccept comes with the grid's default).
  void AutoriserTailleColonne(std::int32_t ACol, bool& AAccept)
  {
    if (FSurAutoriserChangerTailleColonne) FSurAutoriserChangerTailleColonne(ACol, AAccept);
  }

  // ---- Hover feedback and overlays (drawn on the window over the picture) ----
  // Hover flags.
  static constexpr std::uint8_t cSurvolControle = 1, cSurvolColonne = 2, cSurvolTeinte = 4, cSurvolCroix = 8,
                                cSurvolTitre = 16, cSurvolBoutonCumul = 32;
  static constexpr std::uint32_t cMinuterieSurvol = 1;
  void RafraichirAffichage();
  void EffacerSurvol();
  void ReinitialiserCelluleSurvolee() { FControleur.FCelluleSurvolee = TListCoord{-1, -1}; }
  // A scroll of the owner ended: posted, the hover feedback is taken again for the cell
  // now under a pointer that stayed over the grid.
  void PosterFinDefilement() { PosterMessage(cMessageFinDefilement); }
  std::uint8_t DrapeauxSurvol() const { return FControleur.FDrapeauxSurvol; }
  TListCoord CelluleSurvolee() const { return FControleur.FCelluleSurvolee; }
  // The rectangle of the hot grouping button, empty when none.
  const TRect& BoutonGroupeChaud() const { return FControleur.FBoutonGroupeChaud; }
  bool SurcoucheMontree() const { return FControleur.FSurcoucheMontree; }
  // True while windows other than a drop-down's list (in-place inputs) are children.
  bool EnfantsEtrangers() const { return FControleur.FEnfantsEtrangers; }
  std::int32_t GetTailleFlecheTri(const TRect& ARect, std::int32_t& AY);
  // The mark of sort key ACleTri in a title cell; where the arrow was drawn.
  TRect DessinerFlecheTri(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACleTri);
  void DessinerMarquesSelection(TCanvas& ACanvas);
  void DessinerCadreSaisie(TCanvas& ACanvas);
  void CliquerTitre(const std::string& ANomColonne, std::int32_t X, std::int32_t Y);
  void SetOnSelectKind(std::function<void(std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind& AKind)> AEvenement)
  {
    FControleur.FOnSelectKind = std::move(AEvenement);
  }
  void SetOnSelectCustomRect(std::function<void(std::int32_t ACol, std::int32_t ARow, TypeCellSelectKind AKind,
                                                TypeSelectRectDrawing AQuoi, TRect& ARect)> AEvenement)
  {
    FControleur.FOnSelectCustomRect = std::move(AEvenement);
  }
  void SetSurAutoriserTri(std::function<void(std::int32_t X, std::int32_t Y, const std::string& ANom, bool& AAutorise)> AEvenement)
  {
    FControleur.FSurAutoriserTri = std::move(AEvenement);
  }
  // Two sort keys: the sort menu opens at a screen point.
  // The batch of the list model under its other names: batches do not nest.
  // Drawn controls under a point: the first in registration order whose surface (0 or 1
  // the grid's, 2 and 3 the list's fixed areas) is in the mask (bit 1 << surface).
  TDrawControl* GetControleDessineEn(std::int32_t X, std::int32_t Y, std::uint8_t AMasque, bool AIgnorerVisible);
  TDrawControl* ControleSurvole() const { return FControleur.FControleSurvole; }
  void BeginUpdate() { DebuterMiseAJour(); }
  void EndUpdate() { TerminerMiseAJour(); }
  void BornerCoinHautGauche();

  // ---- Debug information ----
  // The HTML table describing the grid, the cell and the column at a client point.
  std::string GetInfosDebugCellule(std::int32_t X, std::int32_t Y);
  // An edited source for a drawn document: set, highlight cleared, grid repainted.
  void AppliquerSourceHtml(THtmlDocument& ADoc, const std::string& ASource);
  // The source viewer of a drawn document, opened where the last one was closed.
  void OnShowSourceButtonClick(THtmlDocument& ADoc);

  // Drawn controls (IDrawControlManager): the grid owns them, in registration order, in
  // its TControlesDessinesListe; the factory's names hand over to it.
  TControlesDessinesListe& ControlesDessines() { return FControles; }
  TCellButton* AjouterBoutonImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                                  TNotifyEvent AOnClick, std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonImage(ANom, AImage, AHint, std::move(AOnClick), ASurface);
  }
  TCellGroupedButton* AjouterBoutonsGroupes(const std::string& ANom, TDrawGroupButtons::TOnButtonClick AOnClick,
                                            std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonsGroupes(ANom, std::move(AOnClick), ASurface);
  }
  TCellComboBox* AjouterComboBox(const std::string& ANom, const std::string& AHint, TDrawCombobox::TOnChange AOnChange,
                                 std::int32_t ASurface) override
  {
    return FControles.AjouterComboBox(ANom, AHint, std::move(AOnChange), ASurface);
  }
  TCellButton* AjouterBoutonPoints(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                   std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonPoints(ANom, AHint, std::move(AOnClick), ASurface);
  }
  TCellButton* AjouterBoutonPicto(const std::string& ANom, TypeCodeChar ACode, const std::string& AHint,
                                  TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                  std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonPicto(ANom, TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal),
                                         TypeInfoChar::Empty(), AHint, std::move(AOnClick), ATaille, ATaille2, ASurface);
  }
  TCellButton* AjouterBoutonPictos(const std::string& ANom, TypeCodeChar ACode, TypeCodeChar ACodeEnfonce,
                                   const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                   std::int32_t ATaille2, std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonPicto(ANom, TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal),
                                         TypeInfoChar::CreateBasic(ACodeEnfonce, clNone, efsNormal, rNormal), AHint,
                                         std::move(AOnClick), ATaille, ATaille2, ASurface);
  }
  TCellButton* AjouterBoutonInfosChar(const std::string& ANom, const TypeInfoChar& APicto,
                                      const TypeInfoChar& APictoEnfonce, const std::string& AHint,
                                      TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                      std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonPicto(ANom, APicto, APictoEnfonce, AHint, std::move(AOnClick), ATaille, ATaille2,
                                         ASurface);
  }
  TCellButton* AjouterBoutonInfoChar(const std::string& ANom, const TypeInfoChar& APicto, const std::string& AHint,
                                     TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                     std::int32_t ASurface) override
  {
    return FControles.AjouterBoutonPicto(ANom, APicto, TypeInfoChar::Empty(), AHint, std::move(AOnClick), ATaille,
                                         ATaille2, ASurface);
  }
  TDrawCheckbox* AjouterCheckBox(const std::string& ANom, const std::string& ACaption, const std::string& AHint,
                                 TNotifyEvent AOnClick, std::int32_t ASurface) override
  {
    return FControles.AjouterCheckBox(ANom, ACaption, AHint, std::move(AOnClick), ASurface);
  }
  TDrawRadioButton* AjouterRadioButton(const std::string& ANom, const std::string& ACaption, const std::string& AHint,
                                       std::int32_t AGroupe, TNotifyEvent AOnClick, std::int32_t ASurface) override
  {
    return FControles.AjouterRadioButton(ANom, ACaption, AHint, AGroupe, std::move(AOnClick), ASurface);
  }
  TDrawToggleSwitch* AjouterToggleSwitch(const std::string& ANom, const std::string& ATexteGauche,
                                         const std::string& ATexteDroite, const std::string& AHint,
                                         TNotifyEvent AOnClick, std::int32_t ASurface) override
  {
    return FControles.AjouterToggleSwitch(ANom, ATexteGauche, ATexteDroite, AHint, std::move(AOnClick), ASurface);
  }
  TDrawImage* AjouterImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                           std::int32_t ASurface) override
  {
    return FControles.AjouterImage(ANom, AImage, AHint, ASurface);
  }
  TDrawImage* AjouterImageInfoChar(const std::string& ANom, const TypeInfoChar& APicto, const std::string& AHint,
                                   std::int32_t ATaille, std::int32_t ASurface) override
  {
    return FControles.AjouterImageInfoChar(ANom, APicto, AHint, ATaille, ASurface);
  }
  TCellZoneClick* AjouterZoneClic(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                  std::int32_t ASurface) override
  {
    return FControles.AjouterZoneClic(ANom, AHint, std::move(AOnClick), ASurface);
  }
  void ViderDrawControls() override { FControles.Vider(); }
  void RetirerDrawControl(TDrawControl* AControl) override { FControles.Retirer(AControl); }
  void RetirerDrawControlsDeClasse(TClass AClasse) override { FControles.RetirerDeClasse(AClasse); }
  const std::vector<TDrawControlPossede>& DrawControls() const { return FControles.Liste(); }
  // 0 or 1 for the grid's controls (1: direct), 2 or 3 for those of the list's fixed
  // bottom rows or fixed right columns.
  std::int32_t SurfaceDrawControl(TDrawControl* AControl) { return FControles.Surface(AControl); }
  bool ListeDeroulanteVisible() const { return FControles.ListeDeroulanteVisible(); }
  // The first of that class (or a descendant) with exactly that name; nullptr when none.
  TDrawControl* ChercherDrawControl(const std::string& ANom, TClass AClasse) const { return FControles.Chercher(ANom, AClasse); }
  TDrawButton* ChercherBouton(const std::string& ANom) const
  {
    return static_cast<TDrawButton*>(FControles.Chercher(ANom, TDrawButton::ClasseStatique()));
  }
  // nullptr until the first combo box.
  TAutoCloseListBoxAbstractLinker* ListeDeroulante() const { return FControles.ListeDeroulante(); }
  // Gives the control the grid's answers (may it paint or move now, refresh, zoom,
  // font) and appends it to the list, which owns it from then on.
  void EnregistrerControleDessine(TDrawControl* AControl) { FControles.Enregistrer(AControl); }
  // While set, controls keep their place.
  void SetBlocageDeplacementControles(bool AValeur) { FControles.SetBlocageDeplacement(AValeur); }

protected:
  void paintEvent(QPaintEvent*) override { FPeintre.Presenter(); }
  void wheelEvent(QWheelEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  // Mouse, selection and deploy.
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;

private:
  friend class TKVCustomSkinListe;
  friend class TPeintureCellules;
  // Drawn controls.
  TControlesDessinesListe FControles{*this};
  void TopLeftChanged();
  void RowHeightsChanged();
  std::set<std::int32_t> FLargeursEnAttente;
  // Container events.
  std::function<bool(std::int32_t ACol, std::int32_t ARow)> FOnSelectCell;
  std::function<bool(TListCoord ACell)> FSurRequeteSelection;
  std::function<void()> FSurSelection;
  std::function<void()> FSurRequeteSelectionBloc;
  std::function<void(TListCoord AOld, TListCoord ANew)> FOnPreTopLeftChanged;
  std::function<void()> FOnTopLeftChanged;
  std::function<void()> FOnRowHeightsChanged;
  std::function<void()> FOnColWidthsChanged;
  std::function<void(std::int32_t ANumero)> FSurTailleColonneChangee;
  std::function<void()> FSurColonneCachee;
  std::function<void(std::int32_t AFrom, std::int32_t ATo)> FOnColumnMoved;
  std::function<void(bool ADebut)> FSurMiseAJourColonnes;
  std::function<void(std::int32_t, std::int32_t)> FSurTailleChangee;
  std::function<void(std::int32_t ACol, bool& AAccept)> FSurAutoriserChangerTailleColonne;
  // Mouse, selection and deploy.
  void ApresDeploiement(bool ADeployer, bool ASelectionFournie, const std::vector<std::uint32_t>& ALignes,
                        const std::vector<std::uint32_t>& ANumeros);
  QMenu* FMenuContextuel = nullptr;
  std::function<void(std::int32_t, std::int32_t)> FOnRowMoved;
  std::function<void(bool)> FSurDeploiement;
  std::function<bool(TListCoord)> FSurRequeteModification, FSurRequeteCreation, FSurRequeteSuppression,
      FSurRequeteDeplacement;
  std::function<void()> FSurSuppression, FSurModification;
  std::function<bool()> FSurCreation;
  std::int32_t FPPIConnu = 0;  // the density the sizes were last scaled for

  std::int32_t FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
  std::int32_t FDefaultColWidth = 64, FDefaultMinColWidth = 5, FDefaultRowHeight = 18, FListLineWidth = 1;
  TEtendues FLargeurs, FHauteurs;
  TDispositionListe FDisposition{*this};
  TListOptions FOptions = OptionsListeParDefaut;
  TORBOptions FORBOptions{AvecMultiSelec};
  bool FEditable = true;
  TListCoord FHautGauche{1, 1}, FCourante{1, 1}, FAncre{1, 1};
  TSelectionListe FSel;
  TRef<IInterfaceurListe> FSource;
  // Mouse, keys, hover, drag and the editing loop.
  TControleurListe FControleur{*this};
  TCumulListe FCumul{*this};
  // Zoom.
  std::int32_t FTaillePoliceBase = 8;
  std::int32_t FNiveauZoom = 1;
  double FRatioHauteur = 1.0, FRatioSecond = 1.0;
  std::int32_t FSeuilHauteur = 0;
  TEtendues FHauteursSauvees;
  std::int32_t FHauteurDefautSauvee = 18;
  bool FEnZoom = false;
  bool FEnSaisie = false;
  bool FDansGroupeExport = false;
  // Columns.
  TColonnesListe FColonnes{*this};
  bool FEnMiseAJour = false;
  std::uint8_t FMarques = 0;  // 1 widths, 2 heights, 4 rebuild
  bool FEnReconstruction = false;
  TKVCustomSkinListe* FConteneur = nullptr;
  std::int32_t FNombreNiveaux = 0;
  // Canvases.
  std::unique_ptr<TBitmap> FBitmap;
  TDragImageList FDragImages = CreerDragImageListBlanche();
  TCanvas* FCanvasExterne = nullptr;
  TCanvas* FCanvasExport = nullptr;
  TCanvas* FCanvasControle = nullptr;
  // Search.
  std::vector<TypeInfosCell> FCacheRecherche;
  TypeDrawCell FGenreCacheRecherche = dwDefault;
  // Text export.
  TExportTexte FExport{*this};
  TColor FCouleurCadreSaisie = RGB(0x1E, 0x78, 0xD2);
  TColor FCouleurFond = RGB(0xF8, 0xF8, 0xF8);
  // Paint cycle: the painter, and what of the picture stays the grid's.
  TPeintreListe FPeintre{*this};
  bool FRechercheActive = false;
  std::string FTexteRecherche;
  std::string FTexteSiVide;
  bool FAvecColonneNiveau = false;
  TColor FCouleurLignes = clNone;
  bool FGriserSiInactif = true;
  bool FSeparateurMoinsUn = false;
  TListCoord FCelluleSaisie{-1, -1};
  TRect FRectSaisie{};
  std::function<void(std::int32_t, std::int32_t, TRect&)> FOnEditCustomRect;
  std::function<void()> FSurSauverPointeurs, FSurRestaurerPointeurs;
  std::function<void(TListCoord)> FSurAccederAuPremier, FSurAvancer;
  // Overlays: drawn in this order over the copied picture, until the next refresh.
  void MontrerSurcouche(std::function<void(TCanvas&)> ADessin);
  void MontrerHint(QHelpEvent* AEvenement);
};

// The panel that owns the grid; included here so that users of the grid's header keep
// seeing it.
#include "console/lists/panel/KVCustomSkinListe.h"

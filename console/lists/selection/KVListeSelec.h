// The selection list: a ready-made frame that shows a content provider's lines in a
// skinned list and collects the user's choice, either checked lines (a check column) or
// selected rows. The provider answers every question about the lines and performs the
// actions; the frame owns the grid, the layout and the user's pending checks, kept apart
// from the provider's initial states until the host validates. Lines are numbered from
// 0, the creation line is -1; grid row = line + FixedRows. A failed load changes neither
// the rows nor the fixed rows. Validation answers 0 (accepted), 1 (refused, reload failed)
// or 2 (refused, reloaded) and tells the host even when the provider raises, which counts
// as 1, never as an acceptance. The unit's parts: KVListeSelecActions.cpp (actions, keys,
// typed search), KVListeSelecColonnes.cpp, KVListeSelecPeinture.cpp (cells through the
// grid's paint procedures), KVListeSelecDisposition.cpp (wanted size, captions, scrolling).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/framework/ChainesStd.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/Type_ListeSelec.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/lists/selection/KVCochesListeSelec.h"
#include "console/lists/selection/KVTaillesListeSelec.h"
#include "console/lists/selection/TypesListeSelec.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class QTimer;
class THtmlDocument;
class THtmlBlock;
class THtmlInLine;
class THtmlContent;
class TCanvas;
class TGraphic;
class TKVComboBox;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVPopupMenu;
class TListeSelec;
class TContenuSelec;

KV_RESOURCESTRING(KVListeSelec_RS_Nouveau, "Nouveau")
KV_RESOURCESTRING(KVListeSelec_RS_LabelPar, "Regrouper par :")
KV_RESOURCESTRING(KVListeSelec_RS_HintBoutonDebug, "[DEBUG] Visualiser le contenu de la table d'affichage")
KV_RESOURCESTRING(KVListeSelec_RS_MessageParDefautSuppressionArticleNonSupprimable,
                  "La sélection ne peut pas être supprimée.")
KV_RESOURCESTRING(KVListeSelec_RS_SuppressionImpossible, "Suppression impossible !")

// Options of the frame (its options word).
namespace OptionsListeSelec
{
inline constexpr std::uint32_t MultiSelection = 0x1;
inline constexpr std::uint32_t ColonneCoche = 0x2;
inline constexpr std::uint32_t LigneCreation = 0x4;
inline constexpr std::uint32_t Centre = 0x8;
inline constexpr std::uint32_t SansLignesVerticales = 0x10;
inline constexpr std::uint32_t SansRecherche = 0x20;
inline constexpr std::uint32_t EditionCellules = 0x40;
inline constexpr std::uint32_t BoutonCrayon = 0x80;
inline constexpr std::uint32_t SansNotification = 0x100;
inline constexpr std::uint32_t BoutonPoubelle = 0x200;
inline constexpr std::uint32_t SuppressionParListe = 0x400;
inline constexpr std::uint32_t ToucheSuppr = 0x800;
inline constexpr std::uint32_t GlisserDeposer = 0x1000;
inline constexpr std::uint32_t SansSelectionParClic = 0x2000;
inline constexpr std::uint32_t SelectionCellules = 0x4000;
inline constexpr std::uint32_t ValidationSansContenu = 0x8000;
inline constexpr std::uint32_t ValidationAvecCoche = 0x10000;
inline constexpr std::uint32_t CreationRepetee = 0x20000;
inline constexpr std::uint32_t LargeursPropres = 0x40000;
inline constexpr std::uint32_t LectureSeule = 0x80000;
inline constexpr std::uint32_t SansAscenseurs = 0x100000;
inline constexpr std::uint32_t BoutonsFleches = 0x200000;
inline constexpr std::uint32_t SansBoutonRecherche = 0x400000;
inline constexpr std::uint32_t ColonnesModifiables = 0x800000;
inline constexpr std::uint32_t HauteursVariables = 0x1000000;
inline constexpr std::uint32_t SansCocheTitre = 0x2000000;
inline constexpr std::uint32_t HtmlInteractif = 0x4000000;
// The action options: with the check column, any of them makes the checks follow the
// row selection.
inline constexpr std::uint32_t MasqueActions = 0x280EC0;
}  // namespace OptionsListeSelec

// How the frame's owner talks to it.
class IListeSelec : public virtual IInterface
{
public:
  KV_INTERFACE("{B3956FC4-6E94-41CB-AEAC-12AEC2F420EA}")
  virtual std::vector<std::int32_t> GetLignesCochees() = 0;
  virtual void CocherLignes(const std::vector<std::int32_t>& ALignes) = 0;
  virtual std::vector<std::int32_t> GetLignesSelectionnees() = 0;
  virtual bool AuMoinsUneLigneCochee() = 0;
  virtual std::vector<std::int32_t> GetLignesAutorisees() = 0;
  virtual std::set<std::int32_t> GetCoches() = 0;
  virtual std::set<std::int32_t> GetDecoches() = 0;
  virtual std::vector<TypeCoordListeSelec> GetCellulesSelectionnees() = 0;
  virtual void SelectionnerLignes(const std::vector<std::int32_t>& ALignes) = 0;
  virtual bool PeutValider() = 0;
  virtual TListeSelec* GetListeSelec() = 0;

protected:
  ~IListeSelec() = default;
};

// How the frame talks to whatever hosts it.
class IContainerListeSelec : public virtual IInterface
{
public:
  KV_INTERFACE("{2A5C2E56-5A7A-4A8D-9EF5-3946E80FCB84}")
  // The checks or the selection changed.
  virtual void SurChangementSelection(IListeSelec* AListeSelec) = 0;
  // End of a validation: 0 accepted, 1 refused and reloading failed, 2 refused and reloaded.
  virtual void SurValidation(IListeSelec* AListeSelec, std::int32_t AResultat) = 0;
  // 0 created (line -1), 1 edited, 2 deleted, 3 moved (line: the lowest integer for the last two).
  virtual void SurModification(IListeSelec* AListeSelec, std::int32_t AGenre, std::int32_t ALigne) = 0;
  // An edition begins (true) or ends (false).
  virtual void SurEdition(IListeSelec* AListeSelec, bool AEnCours) = 0;
  // The size the frame wants; the host decides.
  virtual void SurDimensionnement(IListeSelec* AListeSelec, std::int32_t ALargeur, std::int32_t AHauteur) = 0;

protected:
  ~IContainerListeSelec() = default;
};

// A control laid over a cell only while the cell is shown.
class TControleParesseuxBase
{
public:
  virtual ~TControleParesseuxBase() = default;
  virtual void Cacher() = 0;
  virtual void DoCreer() = 0;
  virtual void DoReplacer() = 0;
  virtual QWidget* GetControle() = 0;
  // True when the control may be released.
  virtual bool Liberer() = 0;
};

using TypeFiltreSurvolCellule =
    std::function<void(TListeSelec* AListeSelec, std::int32_t ALigne, std::int32_t AColonne, bool ADehors, TCursor& ACurseur)>;
using TypeFiltreQuitteListe = std::function<void(TListeSelec* AListeSelec, QObject* ASender)>;
// Fills the list's pop-up menu before it opens, for the selected lines.
using TPopupMenuProc =
    std::function<void(TKVPopupMenu* AMenu, TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes)>;
using TFonctionLibelleListeSelec = std::function<std::string()>;

// The base of every content provider. Each operation has a default suited to a plain
// read-only list, except Charger and Valider, which every provider gives. A provider
// serves one frame at a time and stays owned by its owner.
class TContenuSelec : public TObjetInterfacable
{
  KV_CLASSE(TContenuSelec, TObjetInterfacable)
  TContenuSelec();
  ~TContenuSelec() override;

  // Shows the provider's display table; with the libraries' option on, the frame offers it.
  std::function<void()> ProcedureDebug;
  TFonctionLibelleListeSelec FonctionLibelleSelection;
  TFonctionLibelleListeSelec FonctionLibelleExtraction;

  virtual TRef<IInterfaceurListe> GetInterfaceur();
  virtual void SurChangementRegroupement(TListeSelec* AListeSelec);
  // True when the provider accepted the checks.
  virtual bool Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
                       const std::vector<std::int32_t>& ADecoches) = 0;
  // True on failure. Fills ANbLignes; may adjust the pending checks.
  virtual bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
                       std::int32_t& ANbLignes, std::uint8_t AMode) = 0;
  virtual bool EstLigneCumul(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual void GetTypeSelectionCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                       TypeCellSelectKind& AGenre);
  virtual void SetListeSelec(TListeSelec* AListeSelec);
  virtual void AvantChangementCoche(TListeSelec* AListeSelec, std::int32_t ALigne, std::int32_t AColonne, bool& AAutoriser);
  virtual bool AutoriserChangementCoche(TListeSelec* AListeSelec, std::int32_t ALigne, std::int32_t AColonne);
  virtual void AppliquerEtatCoche(TListeSelec* AListeSelec, TypeEtatCoche AEtat, const std::vector<std::int32_t>& ALignes);
  virtual bool NumeroVersLigne(std::uint32_t ANumero, std::int32_t& ALigne);
  virtual bool LigneVersNumero(std::int32_t ALigne, std::uint32_t& ANumero);
  virtual bool AjusterCochesApresChangement(TListeSelec* AListeSelec, bool AAjout, bool AParCoche,
                                            std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches);
  virtual std::vector<std::int32_t> GetLignesLiees(std::int32_t ALigne);
  virtual void SurAffichageInitialise(TListeSelec* AListeSelec);
  virtual bool AjusterCoches(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches,
                             std::vector<std::int32_t>& ADecoches);
  virtual TypeEtatCoche GetEtatCocheInitial(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual TypeEtatCoche GetEtatCocheTitre(TListeSelec* AListeSelec);
  virtual bool EstCochable(std::int32_t ALigne);
  virtual bool EstCocheModifiable(std::int32_t ALigne);
  virtual bool GetLignesACocherDepuisTitre(TListeSelec* AListeSelec, TypeEtatCoche AEtatTitre,
                                           std::vector<std::int32_t>& ALignes);
  virtual bool DessinerCochePersonnalise(TListeSelec* AListeSelec, std::int32_t ALigne, const TRect& ARect,
                                         TypeEtatCoche AEtat, TCanvas& ACanvas);
  virtual void SurDecocheIncompatible(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual void SurDeploiement(TListeSelec* AListeSelec, bool ADeploye);
  virtual void SurClicBoutonDeploiement(TListeSelec* AListeSelec, bool AEnfonce);
  virtual void SurClicBoutonCumul(TListeSelec* AListeSelec, std::int32_t ALigne, TypeBoutonCumul ABouton,
                                  const TRect& ARect);
  virtual std::string GetHintBoutonCumul(TListeSelec* AListeSelec, std::int32_t ALigne, TypeBoutonCumul ABouton);
  virtual void SurClicTitre(TListeSelec* AListeSelec, TypeLigneTitre ALigneTitre, std::int32_t AColonne,
                            const TPoint& APoint);
  virtual void SurSelection(TListeSelec* AListeSelec);
  virtual void SurClicCellule(TListeSelec* AListeSelec, std::int32_t ALigne, std::int32_t AColonne,
                              TKovalinListe::TEtatTouches AShift, const TPoint& APoint);
  virtual void SurToucheEnfoncee(TListeSelec* AListeSelec, std::int32_t& ATouche, Qt::KeyboardModifiers AShift);
  // True when edited; the provider may move ALigne (a new or re-sorted line).
  virtual bool Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t AColonne, std::int32_t& ALigne);
  virtual bool ValiderEditionLigne(TListeSelec* AListeSelec, TypeEtatValidation AEtat, std::int32_t& ALigne);
  virtual bool AutoriserCreation(TListeSelec* AListeSelec);
  virtual void ValiderCreation(TListeSelec* AListeSelec, TypeEtatValidation AEtat);
  // AContexte: 0 editing a cell, 3 deleting. True when handled; false lets it go on.
  virtual bool TraiterException(std::int32_t AContexte, const std::exception& AException);
  virtual void SignalerSuppressionImpossible(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes);
  virtual bool ConfirmerSuppression(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes);
  virtual void Supprimer(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes);
  virtual bool EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes, std::string& AMessage);
  virtual bool AutoriserGlisser(TListeSelec* AListeSelec, TDragControlKovalin& ADragControl,
                                const TypeCoordListeSelec& AOrigine);
  virtual void SurInfosGlisser(TListeSelec* AListeSelec, TDragControlKovalin& AInfos, TDragState AEtat,
                               const TypeCoordListeSelec& AOrigine, const TypeCoordListeSelec& ADestination);
  virtual std::string GetTitreGlisser(TListeSelec* AListeSelec, const TypeCoordListeSelec& AOrigine);
  virtual void SurDepot(TListeSelec* AListeSelec, TDragControlKovalin& AInfos, TDropTargetInfo ACible,
                        const TypeCoordListeSelec& AOrigine, const TypeCoordListeSelec& ADestination);
  virtual bool AutoriserDepot(TListeSelec* AListeSelec, const TypeCoordListeSelec& AOrigine,
                              const TypeCoordListeSelec& ADestination, bool AEchange = true);
  // The moved line's new line, -1 when refused.
  virtual std::int32_t Deplacer(TListeSelec* AListeSelec, const TypeCoordListeSelec& AOrigine,
                                const TypeCoordListeSelec& ADestination);
  virtual void GetVoisins(TListeSelec* AListeSelec, std::int32_t ALigne, std::int32_t& APrecedente,
                          std::int32_t& ASuivante);
  // The line found, -1 none, -2 the frame searches itself.
  virtual std::int32_t RechercherLigne(TListeSelec* AListeSelec, const std::string& ATexte);
  virtual std::string GetTexteRecherche(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  virtual void Trier(TListeSelec* AListeSelec, std::int32_t AColonneTri1, std::int32_t AColonneTri2);
  virtual bool AutoriserTri(TListeSelec* AListeSelec, std::int32_t AColonne, const TPoint& APoint);
  virtual bool SontCochesCompatibles(TListeSelec* AListeSelec, std::int32_t ALigne1, std::int32_t ALigne2);
  virtual std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  // True when the cell is painted.
  virtual bool GetOptionsAffichageCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                          TypeOptionsAffichageCellule& AOptions);
  virtual std::string GetTexteLigneFixeBas(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                           TypeOptionsAffichageCellule& AOptions);
  // Borrowed; nullptr for none.
  virtual TGraphic* GetImageCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                    TypeOptionsAffichageImageCellule& AOptionsImage);
  virtual TypeInfoChar GetPictoCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                       TypeOptionsAffichageImageCellule& AOptionsImage);
  virtual TGraphic* GetImageLigneFixeBas(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                         TypeOptionsAffichageImageCellule& AOptionsImage);
  // Kept by the provider; nullptr for none.
  virtual THtmlDocument* GetDocumentHtml(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  virtual void DessinerCellulePersonnalise(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                           const TypeOptionsAffichageCellule& AOptions, TCanvas& ACanvas,
                                           const TRect& ARect);
  virtual void DessinerLigneFixeBasPersonnalise(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                                const TypeOptionsAffichageCellule& AOptions, TCanvas& ACanvas,
                                                const TRect& ARect);
  virtual void DessinerCelluleOverlay(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                      const TRect& ARect, TCanvas& ACanvasOverlay, bool ASurLigneCreation,
                                      bool& ARafraichir);
  virtual std::string GetTexteTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre);
  virtual std::string GetTexteTitreCourt(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre);
  virtual TGraphic* GetImageTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre,
                                  TypePositionImageTitre& APosition);
  virtual TypeInfoChar GetPictoTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre);
  virtual bool GetOptionsAffichageTitre(TListeSelec* AListeSelec, TypeLigneTitre ALigneTitre, std::int32_t AColonne,
                                        TypeOptionsAffichageTitre& AOptions);
  virtual void DessinerTitrePersonnalise(TListeSelec* AListeSelec, TypeLigneTitre ALigneTitre, std::int32_t AColonne,
                                         TCanvas& ACanvas, const TRect& ARect);
  // AColonne -1: the whole line.
  virtual bool EstLectureSeule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  virtual bool EstCocheBloquee(std::int32_t ALigne);
  virtual std::string GetHint(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne, bool& AAfficher);
  virtual std::string GetHintLigneFixeBas(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  virtual std::string GetHintTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre);
  virtual void SurDoubleClicLigneFixeBas(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne);
  virtual std::int32_t GetHauteurLigne(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual bool AutoriserCalculLargeurColonne(std::int32_t AColonne);
  virtual bool PeutValider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
                           const std::vector<std::int32_t>& ADecoches);
  virtual bool EstLigneRecherchable(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual void SurLigneTrouvee(TListeSelec* AListeSelec, std::int32_t ALigne);
  virtual void SurMouseUpNoeudHtml(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                   const std::vector<THtmlBlock*>& ABlocs, const std::vector<THtmlInLine*>& AInlines);
  virtual void AvantNavigationHtml(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                   THtmlInLine* ALien, bool& AExecuter);
  virtual void SurDefilement(TListeSelec* AListeSelec);
};

// A column of the selection list: which content column it shows (-1 for the checks).
class TInfoColonneListeSelec : public TAbstractInfoColonne
{
  KV_CLASSE(TInfoColonneListeSelec, TAbstractInfoColonne)
  TInfoColonneListeSelec(TListeSelec* AListeSelec, const std::string& ANom, std::int32_t AColContenu,
                         std::int32_t ALargeur, const std::string& ADefaultHintCelluleTitre, bool AEditable);

  TListeSelec* ListeSelec() const { return FListeSelec; }
  std::int32_t ColContenu() const { return FColContenu; }
  std::int32_t MargeLargeurMaxCol() const { return FMargeLargeurMaxCol; }
  void SetMargeLargeurMaxCol(std::int32_t AValeur) { FMargeLargeurMaxCol = AValeur; }

  // ---- Painting (KVListeSelecPeinture.cpp) ----
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCumulPersonnalise(std::uint32_t ANumero, const TRect& ACellRect, const TRect& ALineRect,
                                 TListORBDrawState AState, const TypeInfoCumul& AInfosCumul) override;
  bool CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfosCumul, TypeInfosCell& ASpecialiserCell) override;
  void DessinerCelluleOverlay(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TCanvas& ACanvasOverlay,
                              bool ASurLigneCreation, bool& ARafraichir) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleCreation(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerFixedBottomRowTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                   TListORBDrawState AState) override;
  void DessinerFixedBottomRow(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DoubleClickFixedBottomRow(std::int32_t ACol, std::int32_t ARow) override;
  std::string HintFixedBottomRow(std::int32_t ARow) override;
  // The check box of content line ALigne (a negative line: the title's box).
  void DessinerCocheCellule(std::int32_t ALigne, const TRect& ARect, TListORBDrawState AState);
  // The rectangle a cell covers once merged by its options (its own otherwise); ACol
  // becomes the grid column the merged cell is treated as.
  TRect RectangleFusionne(const TypeOptionsAffichageCellule& AOptions, std::int32_t ARow, const TRect& ARect,
                          std::int32_t& ACol);

  // ---- Editing (KVListeSelecActions.cpp) ----
  // The grid's in-place edition of a cell: the frame edits it (the creation line creates);
  // when the provider hands the next line back the grid goes on down the column.
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AKind,
                                 bool& AContinue) override;

private:
  TListeSelec* FListeSelec;
  std::int32_t FColContenu;
  std::int32_t FMargeLargeurMaxCol = 0;
};

// The columns a provider describes (content columns are the provider's own numbers).
struct TypeDescriptionColonnesSelec
{
  std::map<std::int32_t, std::string> NomInterneColonnes;
  std::vector<double> TaillesLignesTitre;  // a height factor per title row
  std::int32_t NbLignesAfficheesMax = 25;
  std::map<std::int32_t, std::int32_t> LargeursInitialesColonnes;
  std::map<std::int32_t, std::int32_t> LargeursColonnes;
  std::vector<std::int32_t> RangsColonnes;           // every described column, in order
  std::vector<std::int32_t> RangsColonnesVisibles;   // the displayed ones, in order
  std::set<std::int32_t> ColonnesCachees;
  std::set<std::int32_t> ColonnesCacheesVisibles;
  std::set<std::int32_t> ColonnesTriNonAutorise;
  std::int32_t NombreColonnesFixes = 0;
  std::set<std::int32_t> ColonnesTotal;
  std::int32_t NombreLignesTotal = 0;
};

class TListeSelec : public TKVSkinFrame, public virtual IListeSelec
{
  KV_CLASSE(TListeSelec, TKVSkinFrame)
  KV_INTERFACES(ISkinnable, IListeSelec)

  TListeSelec(QWidget* AOwner, IContainerListeSelec* AConteneur);
  // For screens that lay the frame out themselves: no row limit, no minimum width, the
  // CSV export button, a vertical bar only.
  static TListeSelec* CreateIntegre(QWidget* AOwner, IContainerListeSelec* AConteneur);
  ~TListeSelec() override;

  // ==== Life cycle ====
  // True when the provider loaded; on failure the rows stay as they were.
  bool Charger(TContenuSelec* AContenu, std::uint32_t AOptions);
  // Reloads, keeping the pending checks; AMode goes to the provider (0 clears the selection first).
  bool Actualiser(std::uint8_t AMode);
  // Hands the pending checks to the provider: 0 accepted, 1 refused and reloading failed,
  // 2 refused and reloaded. The container hears it even when the provider raises.
  std::int32_t Valider();
  // Unbinds the provider, which the caller then owns again.
  TContenuSelec* DetacherContenu();
  TContenuSelec* Contenu() const { return FContenu; }
  IContainerListeSelec* Conteneur() const { return FConteneur; }
  bool Initialise() const { return FInitialise; }

  // ==== Options and settings ====
  std::uint32_t Options() const { return FOptions; }
  bool AOption(std::uint32_t AOption) const { return (FOptions & AOption) != 0; }
  void SetOptions(std::uint32_t AOptions);
  bool SelectionPilotee() const { return FSelectionPilotee; }
  void SetNbLignesAfficheesMax(std::int32_t N);
  void SetHauteurMax(std::int32_t H) { FHauteurMax = H; }
  void SetAvecExportCSV(bool AValeur);
  void SetLibelleRegroupement(const std::string& ATexte);
  void SetChoixRegroupement(const std::vector<std::string>& ALibelles, std::int32_t AItemCourant,
                            std::function<void(TListeSelec*, std::int32_t)> AProcedure);
  void PlacerDansPanneau(QWidget* APanneau, std::int32_t AGauche, std::int32_t AHaut);
  const std::string& LibelleCreationCourt() const { return FLibelleCreationCourt; }
  const std::string& LibelleCreationLong() const { return FLibelleCreationLong; }
  void SetLibellesCreation(const std::string& ACourt, const std::string& ALong);
  void SetPersistanceColonnes(IPersistanceColonnes* APersistance) { FPersistanceColonnes = APersistance; }
  IPersistanceColonnes* PersistanceColonnes() const { return FPersistanceColonnes; }

  // ==== Queries ====
  // The grid row of content line ALigne, and back.
  std::int32_t GetRangDansListe(std::int32_t ALigne) const;
  std::int32_t GetLigneDeRang(std::int32_t ARang) const;
  // The grid column of content column AColonne (-1 for the checks), -1 when not displayed;
  // and the content column shown by grid column ACol (-1 the checks, -2 none).
  std::int32_t ColonneContenuVersListe(std::int32_t AColonne) const;
  std::int32_t ColonneListeVersContenu(std::int32_t ACol) const;
  bool EstLigneCreation(std::int32_t ALigne) const;
  bool EstLigneTitre(std::int32_t ALigne) const;
  bool EstTrie() const { return FColonneTri1 >= 0; }
  std::int32_t NbLignes() const { return FNbLignes; }
  std::int32_t NbLignesTitre() const { return static_cast<std::int32_t>(FColonnes.TaillesLignesTitre.size()); }
  // The cell rectangle, scrolled into view, in the frame's client coordinates.
  TRect GetRectCelluleEcran(std::int32_t AColonne, std::int32_t ALigne);
  TKVSkinListe* ListeChoix() const { return FListeChoix; }
  TKVSkinPanel* PanelTri() const { return FPanelTri; }
  TKVLabel* LabelPar() const { return FLabelPar; }
  TKVComboBox* ComboBoxTri() const { return FComboBoxTri; }
  TKVFlatBoutonImage* BoutonDebug() const { return FBoutonDebug; }
  std::int32_t ColonneTri1() const { return FColonneTri1; }
  std::int32_t ColonneTri2() const { return FColonneTri2; }
  std::int32_t LigneCourante() const { return FLigneCourante; }
  std::int32_t ColonneCourante() const { return FColonneCourante; }
  const TypeDescriptionColonnesSelec& DescriptionColonnes() const { return FColonnes; }
  const std::vector<std::int32_t>& ColonnesEditables() const { return FColonnesEditables; }
  const std::vector<std::int32_t>& ColonnesCreation() const { return FColonnesCreation; }
  // The selected cells forgotten, the grid's too.
  void ViderCellulesSelectionnees();

  // ==== The check model (KVCochesListeSelec) ====
  TCochesListeSelec& ModeleCoches() { return FModeleCoches; }
  const std::map<std::int32_t, TypeEtatCoche>& EtatsInitiaux() const { return FEtatsInitiaux; }
  // While the search panel shows, only the lines whose rows are shown.
  std::vector<std::int32_t> FiltrerLignesVisibles(const std::vector<std::int32_t>& ALignes);

  // ==== IListeSelec ====
  std::vector<std::int32_t> GetLignesCochees() override;
  void CocherLignes(const std::vector<std::int32_t>& ALignes) override;
  std::vector<std::int32_t> GetLignesSelectionnees() override;
  bool AuMoinsUneLigneCochee() override;
  std::vector<std::int32_t> GetLignesAutorisees() override;
  std::set<std::int32_t> GetCoches() override { return FModeleCoches.Cochees(); }
  std::set<std::int32_t> GetDecoches() override { return FModeleCoches.Decochees(); }
  std::vector<TypeCoordListeSelec> GetCellulesSelectionnees() override { return FCellulesSelectionnees; }
  void SelectionnerLignes(const std::vector<std::int32_t>& ALignes) override;
  bool PeutValider() override;
  TListeSelec* GetListeSelec() override { return this; }

  // ==== Owner's events ====
  void SetSurClicDroit(std::function<void(TListeSelec*, std::int32_t ALigne, std::int32_t AColonne)> AEvenement)
  {
    FSurClicDroit = std::move(AEvenement);
  }
  void SetSurChangementColonnes(std::function<void(TListeSelec*)> AEvenement) { FSurChangementColonnes = std::move(AEvenement); }
  void SetFiltreSurvolCellule(TypeFiltreSurvolCellule AFiltre) { FFiltreSurvolCellule = std::move(AFiltre); }
  void SetFiltreQuitteListe(TypeFiltreQuitteListe AFiltre) { FFiltreQuitteListe = std::move(AFiltre); }
  void SetFonctionLibelleExtraction(TFonctionLibelleListeSelec AFonction) { FFonctionLibelleExtraction = std::move(AFonction); }
  void SetFonctionHintExtraction(TFonctionLibelleListeSelec AFonction) { FFonctionHintExtraction = std::move(AFonction); }
  void SetFonctionLibelleSelection(TFonctionLibelleListeSelec AFonction) { FFonctionLibelleSelection = std::move(AFonction); }
  void SetFonctionLibelleZoneLibre(TFonctionLibelleListeSelec AFonction) { FFonctionLibelleZoneLibre = std::move(AFonction); }
  void SetColonnesCumulables(std::vector<std::int32_t> AColonnes,
                             std::function<void(TListeSelec*, const std::vector<std::int32_t>&)> AOnChangeCumuls)
  {
    FColonnesCumulables = std::move(AColonnes);
    FOnChangeCumuls = std::move(AOnChangeCumuls);
  }

  // First display after a load.
  virtual void InitialiserAffichage();
  // Forwards to the provider's DessinerTitrePersonnalise.
  virtual void DessinerTitre(TypeLigneTitre ALigneTitre, std::int32_t AColonne, TCanvas& ACanvas, const TRect& ARect);
  void KVSkinFramePostInitSkinData(TObject* ASender);

  // ==== Selection and actions (KVListeSelec.cpp, KVListeSelecActions.cpp) ====
  // Binds the list events that these units handle; called once by the constructor.
  void BrancherCochesEtActions();
  void SelectionnerLignesGrille(const std::vector<std::int32_t>& ALignes);
  void MettreAJourBoutons();
  bool EstCelluleEditable(std::int32_t AColonne, std::int32_t ALigne);
  bool EditerCellule(std::int32_t& ALigne, std::int32_t AColonne, const TRect& ARect, bool ATerminer);
  bool EditerLigne(std::int32_t& ALigne);
  bool CreerLigne();
  // Edits the cell of content column AColonne on ALigne once the events queued before are
  // handled, through the grid's editing loop; the creation line starts a creation.
  void EditerCelluleDiffere(std::int32_t AColonne, std::int32_t ALigne);
  void SupprimerSelection();
  void SetMenuContextuel(TPopupMenuProc AProc);
  const std::string& MessageSuppression() const { return FMessageSuppression; }
  void BoutonCrayonClick(TObject* ASender);
  void BoutonPoubelleClick(TObject* ASender);
  void BoutonFlecheClick(TObject* ASender, std::intptr_t ATag);
  // The arrows' states: a single selected row that its neighbour may swap with.
  void SurUpdateEtatBoutonsFleches(TObject* ASender, bool& ABas, bool& AHaut);
  void ListeChoixMouseUp(TObject* ASender, Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift,
                         std::int32_t X, std::int32_t Y);
  void ListeChoixDblClick(TObject* ASender);
  void ListeChoixKeyDown(TObject* ASender, std::int32_t& AKey, Qt::KeyboardModifiers AShift);
  void ListeChoixSurRequeteSelectionBloc(TObject* ASender);
  bool ListeChoixSurRequeteSuppression(TObject* ASender, TListCoord ACellule);
  bool ListeChoixSurRequeteCreation(TObject* ASender, TListCoord ACellule);
  bool ListeChoixSurRequeteModification(TObject* ASender, TListCoord ACellule);
  void ListeChoixSurSuppression(TObject* ASender);
  void ListeChoixSurTerminerEdition(TKovalinListe* ASender);
  std::int32_t ListeChoixSurParseur(TObject* ASender, const std::string& AChaine);
  void ListeChoixSurDeploiement(TObject* ASender, bool ADeployer);
  void ListeChoixBoutonDeploiementClick(TObject* ASender);
  void ListeChoixBoutonCumulClick(std::uint32_t ANumero, TypeBoutonCumul ABouton, const TRect& ARect);
  std::string ListeChoixBoutonCumulHint(std::uint32_t ANumero, TypeBoutonCumul ABouton);
  void ListeChoixOnDropInfos(TObject* ASender, TDragControlKovalin& ADragInfos, TDropTargetInfo ATargetInfo,
                             TListCoord AOrigin, TListCoord ADestination);
  void ListeChoixDragInfos(TObject* ASender, TDragControlKovalin& ADragInfos, TDragState AState, TListCoord AOrigin,
                           TListCoord ADestination);
  std::string ListeChoixDragTitle(TObject* ASender, std::int32_t ACol, std::int32_t ARow);
  bool ListeChoixDragCreate(TObject* ASender, TListCoord AOrigin, TDragControlKovalin& ACustomDragCtrl);
  std::string ListeChoixHintTitre(TObject* ASender, std::int32_t ACol, std::int32_t ARow);
  std::string ListeChoixSurAccederHint(TObject* ASender, std::int32_t AColonne, std::int32_t ALigne, bool& AAfficher);
  bool ListeChoixSurForcerHint(TObject* ASender, std::int32_t ANumLigne, const std::string& ANomCol);
  void ListeChoixHtmlNodeMouseUp(TObject* ASender, std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne* AColonne,
                                 const std::vector<THtmlBlock*>& ABlocs, const std::vector<THtmlInLine*>& AInlines);
  void ListeChoixHtmlBeforeBrowse(TObject* ASender, std::int32_t ACol, std::int32_t ARow, THtmlContent* ALien,
                                  bool& AExecuter);
  // The column's in-place edition of a grid cell: the creation line creates (again while
  // it succeeds with the repeated-creation option), another cell is edited, going on to the
  // next line when the provider hands it back.
  void EditerCelluleEnPlace(TListCoord ACellule, bool& AToucheFinale, bool& AContinuerEdition);
  // 0 when every column given was edited, 1 when one stopped.
  std::int32_t EditerColonnes(TypeModeEditionSelec AMode, std::int32_t ALigne, const std::vector<std::int32_t>& AColonnes);
  // What the pop-up choice form reads of the layout.
  std::int32_t HauteurMin() const { return FHauteurMin; }
  std::int32_t LargeurRegroupement() const { return FLargeurRegroupement; }

private:
  // A grid cell under the pointer in content terms.
  struct TCelluleSouris
  {
    bool Valide = false;
    std::int32_t Col = -1, Rang = -1;
    std::int32_t Colonne = -2;   // content column, -1 the checks, -2 none
    std::int32_t Ligne = 0;      // content line (-1 the creation line)
    std::int32_t LigneTitre = 0; // -1 the title row nearest the data, 0 not a title row
  };
  TCelluleSouris CelluleSouris(std::int32_t X, std::int32_t Y) const;
  // Selects those lines' rows without asking the provider.
  void SelectionnerRangsSansRequete(const std::vector<std::int32_t>& ALignes);
  void TraiterDoubleClic();
  TypeCoordListeSelec CoordContenu(TListCoord ACellule) const;
  bool ReordonnementParGlisser() const;
  bool FSelectionProgrammee = false;
  bool FDansProcedureEdition = false;
  TPoint FPointDernierAppui{-1, -1};

public:

  // ==== Columns, painting, layout and captions (KVListeSelecColonnes.cpp,
  // KVListeSelecPeinture.cpp, KVListeSelecDisposition.cpp) ====
  // Binds the list events that these units handle; called once by the constructor.
  void BrancherColonnesEtDisposition();
  void DefinirColonnes(const std::vector<std::int32_t>& AColonnes, const std::vector<std::int32_t>& ALargeurs,
                       const std::vector<std::int32_t>& AColonnesMasquees = {},
                       const std::vector<std::string>& ANoms = {});
  void DefinirColonnesEditables(const std::vector<std::int32_t>& AEditables, const std::vector<std::int32_t>& ACreation);
  std::int32_t GetColonneParNomInterne(const std::string& ANom) const;
  std::string GetNomInterneColonne(std::int32_t AColonne) const;
  void SauverColonnes();
  // True when something was restored.
  bool RestaurerColonnes();
  void RelireColonnesDeLaGrille(bool AAvecLargeurs);
  std::int32_t GetColonneTitreTotaux() const;
  // The "Check" column first, then the described columns in order.
  void CreerColonnesListe();
  void SetLignesTitres(const std::vector<double>& AFacteurs);
  void SetHauteurMin(std::int32_t H);
  void Redimensionner(std::int32_t AHauteur);
  void MettreAJourAffichage() { Redimensionner(0); }
  std::int32_t GetLargeurPreferee();
  std::int32_t GetHauteurPreferee();
  std::int32_t CalculerNbLignesAfficheesMax();
  void LibererControlesParesseux();
  std::string GetLibelleSelectionAvecCheck();
  void ComboBoxTriChange(TObject* ASender);
  void CMShowingChanged();
  void OnTimeoutScroll();
  void ListeChoixResize(TObject* ASender);
  void ListeChoixRowHeightsChanged(TObject* ASender);
  void ListeChoixPreTopLeftChanged(TObject* ASender, TListCoord AOld, TListCoord ANew);
  void ListeChoixOnBeforeScroll(TObject* ASender);
  void ListeChoixScrollBarMouseUp(TObject* ASender);
  // From the start of a scroll until its timer fires or the bar is released.
  bool Defilement() const { return FDefilement; }
  void ListeChoixMouseMove(TObject* ASender, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  void ListeChoixMouseLeave(TObject* ASender);
  void ListeChoixSurAfficherInfos(TObject* ASender);
  bool ListeChoixSurAutoriserTri(TObject* ASender, std::int32_t ACol, const TPoint& APoint);
  bool ListeChoixSurAutoriserDeplacementColonne(TObject* ASender, std::int32_t ACol, std::int32_t APosColDest);
  // The grid changed its sort keys (bit 0 key 1, bit 1 key 2).
  void ListeChoixSurTrierColonnes(TObject* ASender, std::uint8_t ATrisChanges);
  void ListeChoixColumnMoved(TObject* ASender, std::int32_t AFrom, std::int32_t ATo);
  // The widths and row heights (KVTaillesListeSelec).
  TTaillesListeSelec& Tailles() { return FTailles; }
  // The screen's column settings, before the columns are defined.
  void SetColonnesCachees(const std::set<std::int32_t>& AColonnes) { FColonnes.ColonnesCachees = AColonnes; }
  void SetColonnesTriNonAutorise(const std::set<std::int32_t>& AColonnes) { FColonnes.ColonnesTriNonAutorise = AColonnes; }
  void SetNombreColonnesFixes(std::int32_t N) { FColonnes.NombreColonnesFixes = N; }
  void SetColonnesTotal(const std::set<std::int32_t>& AColonnes, std::int32_t ANombreLignes)
  {
    FColonnes.ColonnesTotal = AColonnes;
    FColonnes.NombreLignesTotal = ANombreLignes;
  }
  void SetColonnesTri(std::int32_t AColonneTri1, std::int32_t AColonneTri2)
  {
    FColonneTri1 = AColonneTri1;
    FColonneTri2 = AColonneTri2;
  }
  // The flags of a column layout load or save (the list's meaning).
  std::uint32_t DrapeauxPersistance();
  // Fixed width of the frame around its columns (lines, vertical bar, check column).
  std::int32_t GetLargeurFixe();
  std::int32_t NombreNiveaux() const { return FNombreNiveaux; }

protected:
  // Creation with the settings of a frame laid out by its screen.
  TListeSelec(QWidget* AOwner, IContainerListeSelec* AConteneur, bool AIntegre);
  void resizeEvent(QResizeEvent* AEvenement) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  void Construire(bool AIntegre);
  // The grouping band on top when it shows, the list under it.
  void Disposer();
  void CreerBoutonDebug();
  // The grouping combo as wide as its widest item, within the list's width.
  void AjusterLargeurComboTri();
  void OublierContenu();
  // What a load returned becomes the frame's lines and pending checks.
  void AppliquerChargement(std::int32_t ANbLignes, const std::vector<std::int32_t>& ACoches,
                           const std::vector<std::int32_t>& ADecoches);
  // The grid's sort marks from the sort keys, without the list's sort event.
  void AfficherIndicateursTri();

  // ==== Components ====
  TKVSkinListe* FListeChoix = nullptr;  // children: Qt frees them
  TKVSkinPanel* FPanelTri = nullptr;
  TKVLabel* FLabelPar = nullptr;
  TKVComboBox* FComboBoxTri = nullptr;
  TKVFlatBoutonImage* FBoutonDebug = nullptr;
  QTimer* FTimerDefilement = nullptr;

  // ==== Provider, options, lines ====
  TContenuSelec* FContenu = nullptr;  // not owned
  IContainerListeSelec* FConteneur = nullptr;
  std::uint32_t FOptions = 0;
  bool FSelectionPilotee = false;
  bool FInitialise = false;
  bool FOptionsDefinies = false;
  bool FRemplissageCombo = false;  // the combo's change is not the user's
  std::int32_t FNbLignes = 0;

  // ==== Checks and selection ====
  friend class TCochesListeSelec;
  TCochesListeSelec FModeleCoches{*this};
  friend class TTaillesListeSelec;
  TTaillesListeSelec FTailles{*this};
  std::map<std::int32_t, TypeEtatCoche> FEtatsInitiaux;
  std::vector<TypeCoordListeSelec> FCellulesSelectionnees;
  std::vector<std::int32_t> FColonnesEditables;
  std::vector<std::int32_t> FColonnesCreation;
  std::int32_t FColonneTri1 = -1;
  std::int32_t FColonneTri2 = -1;
  std::string FMessageSuppression;

  // ==== Layout ====
  std::int32_t FHauteurMin = 0;  // computed on first use
  std::int32_t FHauteurMax = INT32_MAX;
  std::int32_t FLargeurRegroupement = 0;
  std::int32_t FNbLignesMinimum = 2;
  std::int32_t FLargeurMinColonne = 10;
  bool FEnRedimensionnement = false;

  // ==== Pointer ====
  std::int32_t FLigneCourante = -1;
  std::int32_t FColonneCourante = -1;
  bool FValidationDoubleClic = true;

  // ==== Captions, lazy controls, click zones ====
  std::string FLibelleCreationCourt;
  std::string FLibelleCreationLong;
  std::vector<std::unique_ptr<TControleParesseuxBase>> FControlesParesseux;
  bool FDefilement = false;

  // ==== Columns and grouping ====
  TypeDescriptionColonnesSelec FColonnes;
  std::vector<std::int32_t> FColonnesCumulables;
  std::function<void(TListeSelec*, const std::vector<std::int32_t>&)> FOnChangeCumuls;
  std::int32_t FNombreNiveaux = 2;
  IPersistanceColonnes* FPersistanceColonnes = nullptr;

  // ==== Caption providers and owner's events ====
  TFonctionLibelleListeSelec FFonctionLibelleExtraction, FFonctionHintExtraction, FFonctionLibelleSelection,
      FFonctionLibelleZoneLibre;
  std::function<void(TListeSelec*, std::int32_t)> FSurChangementRegroupement;
  std::function<void(TListeSelec*, std::int32_t, std::int32_t)> FSurClicDroit;
  std::function<void(TListeSelec*)> FSurChangementColonnes;
  TPopupMenuProc FMenuContextuel;
  TypeFiltreSurvolCellule FFiltreSurvolCellule;
  TypeFiltreQuitteListe FFiltreQuitteListe;
};

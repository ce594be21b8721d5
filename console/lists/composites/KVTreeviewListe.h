// A tree view on the skinned list panel: its lines are the visible nodes of a tree
// display table that it owns, shown in one self-painted column (check control,
// pictograms and icons, caption or HTML text, counts), with dotted tree lines, a title
// row with the selected node's path, caption editing, node creation and deletion through
// the built-in buttons and keys, moves among siblings and drag and drop inside the tree.
// Node identity is the table's article number; 0 is no node (as a parent: the root).
// A node never drops into its own subtree; a created node left without Enter is deleted
// again; BeginUpdate/EndUpdate restore the selection by node number.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/lists/KVTreeTabAffList.h"
#include "console/lists/TypeInfoColonne.h"
#include "console/lists/panel/KVCustomSkinListe.h"

class TGraphic;
class TKVTreeviewListe;

KV_RESOURCESTRING(KVTreeviewListe_RS_ParentError, "Cette action n'est pas possible")

struct TypeNodeInfo
{
  std::uint32_t Numero = 0;
  TypeTreeNode Node;
  std::int32_t Index = -1;          // among the siblings
  std::int32_t AbsoluteIndex = -1;  // display line - 1
};

using TProcNodeEvent = std::function<void(TObject* ASender, std::uint32_t ANumero, const TypeTreeNode& ANode)>;
using TProcAcceptEditingEvent = std::function<void(TObject* ASender, std::uint32_t ANumero, const TypeTreeNode& ANode,
                                                   std::string& AText, bool& AAccept)>;
using TProcNodeStringEvent =
    std::function<void(TObject* ASender, std::uint32_t ANumero, const TypeTreeNode& ANode, std::string& AText)>;
using TTVUpDownEvent = std::function<void(TObject* ASender, const TypeNodeInfo& AOrigin,
                                          const TypeNodeInfo& ADestination, bool& AAccept)>;
using TProcEtatFlecheEvent = std::function<void(TObject* ASender, const std::vector<std::uint32_t>& ANumeros,
                                                bool& EtatFlecheBas, bool& EtatFlecheHaut)>;
using TTVDragInfosEvent = std::function<void(TObject* ASender, TDragControlKovalin& ADragInfos, TDragState AState,
                                             const TypeNodeInfo& AOrigin, const TypeNodeInfo& ADestination)>;
using TTVDropInfosEvent =
    std::function<void(TObject* ASender, TDragControlKovalin& ADragInfos, TDropTargetInfo ATargetInfo,
                       const TypeNodeInfo& AOrigin, TypeNodeInfo& ADestination, TypeDropKind& ADropKind,
                       bool& AAccept)>;
using TTVDragCreateEvent =
    std::function<bool(TObject* ASender, const TypeNodeInfo& AOrigin, TDragControlKovalin& ACustomDragCtrl)>;

// What a drop target reads from a tree view's drag: the dragged node.
class ITreeviewDragInfo : public virtual IInterface
{
public:
  KV_INTERFACE("{0E1BC676-25DB-4DD0-9DC4-970FA468E1E6}")
  virtual TypeNodeInfo GetOriginNodeInfo() = 0;

protected:
  ~ITreeviewDragInfo() = default;
};

class TTreeViewDragInfo : public TObjetInterfacable, public virtual ITreeviewDragInfo
{
  KV_CLASSE(TTreeViewDragInfo, TObjetInterfacable)
  KV_INTERFACES(ITreeviewDragInfo)
  explicit TTreeViewDragInfo(const TypeNodeInfo& AOrigin) : TObjetInterfacable(true), FOriginNodeInfo(AOrigin) {}
  TypeNodeInfo GetOriginNodeInfo() override { return FOriginNodeInfo; }

private:
  TypeNodeInfo FOriginNodeInfo;
};

// The single column: paints every node line and edits captions in place.
class TInfoColonneTreeList : public TAbstractInfoColonne
{
  KV_CLASSE(TInfoColonneTreeList, TAbstractInfoColonne)
  static std::unique_ptr<TInfoColonneTreeList> CreateColTreeList(TKVTreeviewListe* AListe);
  explicit TInfoColonneTreeList(TKVTreeviewListe* AListe);

  void DessinerCumulPersonnalise(std::uint32_t ANumero, const TRect& ACellRect, const TRect& ALineRect,
                                 TListORBDrawState AState, const TypeInfoCumul& AInfosCumul) override;
  bool CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo, TypeInfosCell& ACell) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                            TListORBDrawState AState) override;
  bool EditableAvecProcedureEdition() override { return true; }
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AKind,
                                 bool& AContinue) override;

private:
  TKVTreeviewListe* FTreeview;
};

class TKVTreeviewListe : public TKVCustomSkinListe
{
  KV_CLASSE(TKVTreeviewListe, TKVCustomSkinListe)

public:
  explicit TKVTreeviewListe(QWidget* AParent = nullptr);
  ~TKVTreeviewListe() override;

  // ==== Tree content ====
  // APosition 2: first child, 3: last child; 0 when the parent is unknown.
  std::uint32_t AjouterNoeud(std::uint32_t APere, std::int32_t APosition, const TypeTreeNode& ANode);
  std::uint32_t AjouterFils(std::uint32_t APere, const TypeTreeNode& ANode) { return AjouterNoeud(APere, 3, ANode); }
  // Copies the node's content (not its place in the tree nor its check); a changed check
  // or check kind is then applied through the check rules.
  void ModifierNoeud(std::uint32_t ANumero, const TypeTreeNode& ANode);
  void SupprimerNoeuds(const std::vector<std::uint32_t>& ANumeros);
  void Vider();
  void DeployerNoeud(std::uint32_t ANumero, bool ARecursif);
  bool TrouverNoeud(std::uint32_t ANumero, TypeTreeNode& ANode) const;
  TypeTreeNode GetNoeud(std::uint32_t ANumero) const;
  std::uint32_t GetNumeroPere(std::uint32_t ANumero) const;
  std::vector<std::uint32_t> GetNumerosFils(std::uint32_t ANumero) const;
  std::uint32_t GetFrereSuivant(std::uint32_t ANumero) const;
  std::uint32_t GetFrerePrecedent(std::uint32_t ANumero) const;
  std::uint32_t GetPremierNumero() const;
  std::vector<std::uint32_t> GetTousLesNumeros() const;
  std::int32_t GetNombreNoeuds() const;
  std::int32_t GetNiveauMax() const;
  std::uint32_t GetNumeroDeData(TObject* AData) const;
  bool EstDescendant(std::uint32_t ANumero, std::uint32_t AAncetre) const;
  TTableAffTreeList& Table() const { return *FTable; }

  // ==== Selection and display ====
  void SelectionnerNoeud(std::uint32_t ANumero);
  void SelectionnerNoeuds(const std::vector<std::uint32_t>& ANumeros);
  void ChoisirNoeud(std::uint32_t ANumero);
  std::vector<std::uint32_t> GetNumerosSelectionnes() const;
  std::uint32_t GetNumeroSelectionne() const;
  // True when the edit ended with Enter.
  bool EditerNoeudSelectionne();
  void BasculerCoche(std::uint32_t ANumero);
  void Rafraichir();
  void MettreAJourLignes();
  bool GetInfoNoeud(std::int32_t ALigne, TypeNodeInfo& AInfo) const;
  bool GetInfoNoeudDeRangee(std::int32_t ARangee, TypeNodeInfo& AInfo) const;
  bool GetInfoCumulNoeud(std::uint32_t ANumero, TypeInfoCumul& AInfo);
  // The node's path from the top, names joined by "\"; short: ancestors' names longer
  // than 12 characters cut to 9 and "...".
  std::string CheminNoeud(std::uint32_t ANumero, bool ACourt) const;
  // The x of the tree line of a level (grid client coordinates).
  std::int32_t XNiveau(std::int32_t ALevel);

  // ==== Pictures addressed by the nodes' picture indexes (owned) ====
  std::vector<TypeInfoChar>& Pictogrammes() { return FPictogrammes; }
  std::vector<std::unique_ptr<TGraphic>>& Icones() { return FIcones; }

  // ==== Switches ====
  bool ActiverCreation() const;
  void SetActiverCreation(bool AValeur);
  bool ActiverDragDrop() const;
  void SetActiverDragDrop(bool AValeur);
  bool ActiverEdition() const;
  void SetActiverEdition(bool AValeur);
  bool ActiverMultiSelection() const;
  void SetActiverMultiSelection(bool AValeur);
  bool ActiverSuppression() const;
  void SetActiverSuppression(bool AValeur);
  bool ShowChildCount() const { return FShowChildCount; }
  void SetShowChildCount(bool AValeur) { FShowChildCount = AValeur; Invalidate(); }
  bool ShowCheckCount() const { return FShowCheckCount; }
  void SetShowCheckCount(bool AValeur) { FShowCheckCount = AValeur; Invalidate(); }
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool AValeur) { FShowLines = AValeur; Invalidate(); }
  bool ShowNodePath() const { return FShowNodePath; }
  void SetShowNodePath(bool AValeur);
  bool LockButtons() const { return FLockButtons; }
  void SetLockButtons(bool AValeur) { FLockButtons = AValeur; Invalidate(); }
  bool VariableRowHeight() const { return FVariableRowHeight; }
  void SetVariableRowHeight(bool AValeur);
  bool VariableIconSpacing() const { return FVariableIconSpacing; }
  void SetVariableIconSpacing(bool AValeur);
  TypeInfosCell& CelluleNombreFils() { return FCelluleNombreFils; }

  // ==== Events ====
  void SetOnNodeChange(TProcNodeEvent E) { FOnNodeChange = std::move(E); }
  void SetOnNodeChanging(TProcAcceptNodeEvent E) { FOnNodeChanging = std::move(E); }
  void SetOnNodeEditing(TProcAcceptEditingEvent E) { FOnNodeEditing = std::move(E); }
  void SetOnNodeEdited(TProcNodeEvent E) { FOnNodeEdited = std::move(E); }
  void SetOnNodeExpanding(TProcAcceptNodeEvent E) { FOnNodeExpanding = std::move(E); }
  void SetOnNodeCollapsing(TProcAcceptNodeEvent E) { FOnNodeCollapsing = std::move(E); }
  void SetOnNodeChecking(TProcAcceptNodeEvent E) { FOnNodeChecking = std::move(E); }
  void SetOnNodeChecked(TProcCheckNodeEvent E) { FOnNodeChecked = std::move(E); }
  void SetOnNodeDeleting(TProcDeletingEvent E) { FOnNodeDeleting = std::move(E); }
  void SetOnNodeUpDown(TTVUpDownEvent E) { FOnNodeUpDown = std::move(E); }
  void SetOnNodeAcceptUpDown(TProcEtatFlecheEvent E) { FOnNodeAcceptUpDown = std::move(E); }
  void SetOnNodeAccederHint(TProcNodeStringEvent E);
  void SetOnNodeForcerHint(TProcAcceptNodeEvent E);
  void SetOnDragInfosNoeud(TTVDragInfosEvent E) { FOnDragInfosNoeud = std::move(E); }
  void SetOnDropInfosNoeud(TTVDropInfosEvent E) { FOnDropInfosNoeud = std::move(E); }
  void SetOnDragCreateNoeud(TTVDragCreateEvent E) { FOnDragCreateNoeud = std::move(E); }

  const TProcAcceptNodeEvent& OnNodeChanging() const { return FOnNodeChanging; }
  const TProcAcceptEditingEvent& OnNodeEditing() const { return FOnNodeEditing; }
  const TProcNodeEvent& OnNodeEdited() const { return FOnNodeEdited; }

  // ==== Default handlers (a form may replace them) ====
  void GererTouche(std::int32_t& AKey, Qt::KeyboardModifiers AShift);
  void SelectionNoeudChangee();
  void SupprimerSelection();
  void CreerNoeud();

  // ==== Panel operations ====
  bool BeginUpdate() override;
  void EndUpdate() override;
  void BoutonFlecheClick(std::intptr_t ATag) override;
  bool DoUpdateEtatBoutonsFleches(bool& ABas, bool& AHaut) override;
  void MettreAJourBoutons() override;
  bool DoDragCreate(TListCoord AOrigin, TDragControlKovalin& ADrag) override;
  void DoDragInfos(TDragControlKovalin& ADrag, TDragState AState, TListCoord AOrigin,
                   TListCoord ADestination) override;
  void DoDropInfos(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigin,
                   TListCoord ADestination) override;
  void Disposer() override;

  bool PresseSurSelection() const { return FPresseSurSelection; }
  void OublierPresseSurSelection() { FPresseSurSelection = false; }

private:
  void ConfigureTreeview();
  void AjusterLargeurColonne();
  void DoPaint();
  void SourisAppuyee(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X, std::int32_t Y);
  void SourisRelachee(Qt::MouseButton AButton, std::int32_t X, std::int32_t Y);
  std::string AccederHintNoeud(std::int32_t ALigne);
  bool ForcerHintNoeud(std::int32_t ALigne);

  std::unique_ptr<TTableAffTreeList> FTable;
  std::vector<TypeInfoChar> FPictogrammes;
  std::vector<std::unique_ptr<TGraphic>> FIcones;
  TypeInfosCell FCelluleNombreFils;
  std::vector<std::uint32_t> FSelectionSauvee;
  bool FPresseSurSelection = false;
  bool FAjustementLargeur = false;
  bool FShowChildCount = false, FShowCheckCount = false, FShowLines = true, FShowNodePath = false;
  bool FLockButtons = false, FVariableRowHeight = false, FVariableIconSpacing = false;
  TProcNodeEvent FOnNodeChange, FOnNodeEdited;
  TProcAcceptNodeEvent FOnNodeChanging, FOnNodeExpanding, FOnNodeCollapsing, FOnNodeChecking, FOnNodeForcerHint;
  TProcAcceptEditingEvent FOnNodeEditing;
  TProcCheckNodeEvent FOnNodeChecked;
  TProcDeletingEvent FOnNodeDeleting;
  TTVUpDownEvent FOnNodeUpDown;
  TProcEtatFlecheEvent FOnNodeAcceptUpDown;
  TProcNodeStringEvent FOnNodeAccederHint;
  TTVDragInfosEvent FOnDragInfosNoeud;
  TTVDropInfosEvent FOnDropInfosNoeud;
  TTVDragCreateEvent FOnDragCreateNoeud;
};

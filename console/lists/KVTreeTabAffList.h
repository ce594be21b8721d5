// The display table of the console's tree lists. Each node keeps the ordered list of
// its children; the top-level nodes are the children of a root node that is no
// article. The table numbers the nodes in pre-order ("ChampTri"), computes "Visible"
// from the parent links and the deployed states, and shows the visible nodes in that
// order. It also carries the check-box rules of the nodes, moves for drag and drop and
// batches (BeginUpdate / EndUpdate: one renumbering for many changes).
// Main thread only; events and OnTreeChanged run inside the operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/XiTableAffListe.h"

class THtmlDocument;
class TObject;

enum TypeNodeCheck : std::uint8_t { ncNone, ncRadio, ncCheck, ncToggle };
KV_ENUM(TypeChildCheckCtrl, std::uint8_t, ccDisableCascade, ccCheckedLink)
using TypeChildCheckCtrls = TEnsemble<TypeChildCheckCtrl>;
KV_ENUM(TypeActionDropNoeud, std::uint8_t, adDropIn, adMovePos)
using TypeActionDrop = TEnsemble<TypeActionDropNoeud>;
enum TypeIndexDropIn : std::uint8_t { idiAppendLast, idiInsertFirst };
enum TypeDropKind : std::uint8_t { dkUp, dkBottom, dkInside };
enum TypeCheckContext : std::uint8_t { ccUserAction, ccConstraints };
// 0 before the reference node, 1 after it, 2 first child, 3 last child.
using TypePositionNoeud = std::uint8_t;

struct TypeTreeNode
{
  std::int32_t ChampTri = 0;  // pre-order position, written by the table
  bool Visible = false;       // computed by the table
  std::uint32_t NumeroPere = 0;
  bool EstDeploye = false;
  std::int32_t Level = 0;  // written by the table: 1 for top-level nodes
  std::vector<std::uint32_t> NumerosFils;
  std::int32_t NombreLignes = 0;
  TFontStyles FontStyles = 0;
  TColor FontColor = 0;
  std::string IdString;
  std::string ClassInfo;
  std::string ExtendedInfo;
  TObject* Data = nullptr;  // the owner's, never freed here
  std::int32_t Tag = 0;
  std::uint32_t NumeroData = 0;
  std::vector<std::uint32_t> Numeros;
  std::int32_t CustomIdInteger = 0;
  std::int32_t CustomSortIndex = 0;
  // Rich caption; the node's copies share it, the table lets it go with the node.
  std::shared_ptr<THtmlDocument> HtmlDocument;
  std::string Caption;
  bool Checked = false;
  bool Enabled = false;
  bool LockEnableCheck = false;  // cascades leave the node's check and enabled state alone
  TypeNodeCheck CheckType = ncNone;
  TypeChildCheckCtrls CheckCtrls;
  TypeNodeCheck AlignAsCheckType = ncNone;
  std::int32_t GroupIndex = 0;
  std::vector<std::int32_t> LeftImageIndex;
  std::vector<std::int32_t> LeftImageIndexExpanded;
  std::vector<std::int32_t> RightImageIndex;
  bool HasChildren = false;  // children not loaded yet: deploying asks the owner for them
  TypeActionDrop ActionDrop;
  TypeIndexDropIn IndexDropIn = idiAppendLast;

  static TypeTreeNode DefaultTreeNode(const std::string& ACaption, TObject* AData);
  // A node without caption whose rich caption is a new document of that HTML text.
  static TypeTreeNode DefaultHtmlTreeNode(const std::string& AHTML, TObject* AData);
};
KV_RECORD(TypeTreeNode, KV_CHAMP(TypeTreeNode, ChampTri), KV_CHAMP(TypeTreeNode, Visible),
          KV_CHAMP(TypeTreeNode, NumeroPere), KV_CHAMP(TypeTreeNode, EstDeploye), KV_CHAMP(TypeTreeNode, Level))

using TProcCheckNodeEvent =
    std::function<void(TObject* ASender, std::uint32_t ANumero, const TypeTreeNode& ANode, TypeCheckContext AContext)>;
using TProcAcceptNodeEvent =
    std::function<void(TObject* ASender, std::uint32_t ANumero, const TypeTreeNode& ANode, bool& AAccept)>;
using TProcDeletingEvent = std::function<void(TObject* ASender, const std::vector<std::uint32_t>& ANumeros, bool& AAccept)>;

// What the tree-list widget asks of its table: the list data source, then the tree's
// own operations.
class ITreeTabAffList : public virtual IInterfaceurListe
{
public:
  KV_INTERFACE("{412E288C-9A2A-40D9-8A1A-AC17A8AEA31C}")
  virtual std::uint32_t AddNode(std::uint32_t AParent, TypePositionNoeud APosition, const TypeTreeNode& ANode) = 0;
  virtual std::uint32_t InsertNode(std::uint32_t AReference, TypePositionNoeud APosition, const TypeTreeNode& ANode) = 0;
  virtual std::uint32_t GetNumeroDeLigne(std::int32_t ALigne) = 0;
  virtual std::int32_t GetLigneDuNumero(std::uint32_t ANumero) = 0;
  virtual void CustomSortNode(std::uint32_t ANumero, bool ARafraichir) = 0;
  virtual std::int32_t GetChildIndex(std::uint32_t ANumero) = 0;
  virtual std::int32_t GetChildCount(std::uint32_t ANumero) = 0;
  virtual std::int32_t GetNodeDepth(std::uint32_t ANumero) = 0;
  virtual std::uint32_t GetFirstChild(std::uint32_t ANumero) = 0;
  virtual std::uint32_t GetLastChild(std::uint32_t ANumero) = 0;
  virtual std::uint32_t GetLastNode() = 0;
  virtual std::uint32_t GetNextSibling(std::uint32_t ANumero) = 0;
  virtual std::uint32_t GetPrevSibling(std::uint32_t ANumero) = 0;
  virtual std::int32_t GetNodeCount() = 0;
  virtual std::int32_t GetNombreLignes() = 0;
  virtual std::uint32_t GetFirstNode() = 0;
  virtual bool IsUpdating() = 0;
  virtual std::vector<std::uint32_t> ListeNumeros() = 0;
  virtual std::uint32_t GetParentNode(std::uint32_t ANumero) = 0;
  virtual void ExpandNode(std::uint32_t ANumero, bool ARecursif) = 0;
  virtual void MakeVisible(std::uint32_t ANumero) = 0;
  virtual void SetNodeEnabled(std::uint32_t ANumero, bool AEnabled) = 0;
  virtual void DeleteNodes(const std::vector<std::uint32_t>& ANumeros) = 0;
  virtual bool BeginUpdate() = 0;
  virtual bool EndUpdate() = 0;
  virtual void Vider() = 0;
  virtual bool MoveNode(std::uint32_t ANumero, std::uint32_t ACible, TypeDropKind AGenre) = 0;
  virtual bool MoveUpDown(std::uint32_t ANumero, std::int32_t ADirection) = 0;
  virtual void GetMoveUpDownStates(std::uint32_t ANumero, bool& EtatFlecheBas, bool& EtatFlecheHaut) = 0;
  virtual bool CanChangeExpansion(std::uint32_t ANumero, const TypeTreeNode& ANode) = 0;
  virtual void CheckNode(std::uint32_t ANumero, bool AChecked, TypeCheckContext AContext) = 0;
  virtual bool GetElement(std::uint32_t ANumero, TypeTreeNode& ANode) = 0;
  // A plain write: no update, no event.
  virtual bool Modifier(std::uint32_t ANumero, const TypeTreeNode& ANode) = 0;
  virtual TypeTreeNode GetRootNode() = 0;
  virtual void SetRootNode(const TypeTreeNode& ANode) = 0;
};

class TTableAffTreeList;

// The table's ITreeTabAffList. The tree questions and the deploy ones go to the table,
// the others to its data-source adapter. It may outlive the table (held by a widget):
// once the table is gone it answers neutrally.
class TInterfaceurTreeList : public TObjetInterfacable, public virtual ITreeTabAffList
{
  KV_CLASSE(TInterfaceurTreeList, TObjetInterfacable)
  KV_INTERFACES(ITreeTabAffList, IInterfaceurListe)
  TInterfaceurTreeList(TTableAffTreeList* ATable, TRef<IInterfaceurListe> ASource);
  void Detacher() { FTable = nullptr; }

  // IInterfaceurListe
  TypeSensTris GetSensTris() override { return FSource->GetSensTris(); }
  void SetSensTris(TypeSensTris AValeur) override { FSource->SetSensTris(AValeur); }
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;
  bool Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                std::vector<std::uint32_t>& ALignesSelection) override;
  bool DeployerListe(const std::vector<std::uint32_t>& ANumeros, bool ADeployer, bool& ASelectionFournie,
                     std::vector<std::uint32_t>& ALignesSelection) override;
  bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection) override;
  bool EstToutDeploye() override;
  std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie) override;
  std::uint32_t GetPere(std::uint32_t ANumero) override;
  bool EstNumeroValide(std::uint32_t ANumero) override { return FSource->EstNumeroValide(ANumero); }
  TIndexComparaison_* GetIndexAffichage() override { return FSource->GetIndexAffichage(); }
  void SetIndexAffichage(TIndexComparaison_* AIndex) override;
  bool GetModeArbre() override;
  void SetModeArbre(bool AValeur) override;
  TypeSurModificationListe GetSurModification() override { return FSource->GetSurModification(); }
  void SetSurModification(TypeSurModificationListe AEvenement) override { FSource->SetSurModification(std::move(AEvenement)); }
  TypeSurLiberationListe GetSurLiberation() override { return FSource->GetSurLiberation(); }
  void SetSurLiberation(TypeSurLiberationListe AEvenement) override { FSource->SetSurLiberation(std::move(AEvenement)); }
  TypeSurColonnesAffichees GetSurColonnesAffichees() override { return FSource->GetSurColonnesAffichees(); }
  void SetSurColonnesAffichees(TypeSurColonnesAffichees AEvenement) override
  {
    FSource->SetSurColonnesAffichees(std::move(AEvenement));
  }
  TRef<IInterface> GetDrawControlManager() override { return FSource->GetDrawControlManager(); }
  void SetDrawControlManager(TRef<IInterface> AManager) override { FSource->SetDrawControlManager(std::move(AManager)); }

  // ITreeTabAffList
  std::uint32_t AddNode(std::uint32_t AParent, TypePositionNoeud APosition, const TypeTreeNode& ANode) override;
  std::uint32_t InsertNode(std::uint32_t AReference, TypePositionNoeud APosition, const TypeTreeNode& ANode) override;
  std::uint32_t GetNumeroDeLigne(std::int32_t ALigne) override;
  std::int32_t GetLigneDuNumero(std::uint32_t ANumero) override;
  void CustomSortNode(std::uint32_t ANumero, bool ARafraichir) override;
  std::int32_t GetChildIndex(std::uint32_t ANumero) override;
  std::int32_t GetChildCount(std::uint32_t ANumero) override;
  std::int32_t GetNodeDepth(std::uint32_t ANumero) override;
  std::uint32_t GetFirstChild(std::uint32_t ANumero) override;
  std::uint32_t GetLastChild(std::uint32_t ANumero) override;
  std::uint32_t GetLastNode() override;
  std::uint32_t GetNextSibling(std::uint32_t ANumero) override;
  std::uint32_t GetPrevSibling(std::uint32_t ANumero) override;
  std::int32_t GetNodeCount() override;
  std::int32_t GetNombreLignes() override;
  std::uint32_t GetFirstNode() override;
  bool IsUpdating() override;
  std::vector<std::uint32_t> ListeNumeros() override;
  std::uint32_t GetParentNode(std::uint32_t ANumero) override;
  void ExpandNode(std::uint32_t ANumero, bool ARecursif) override;
  void MakeVisible(std::uint32_t ANumero) override;
  void SetNodeEnabled(std::uint32_t ANumero, bool AEnabled) override;
  void DeleteNodes(const std::vector<std::uint32_t>& ANumeros) override;
  bool BeginUpdate() override;
  bool EndUpdate() override;
  void Vider() override;
  bool MoveNode(std::uint32_t ANumero, std::uint32_t ACible, TypeDropKind AGenre) override;
  bool MoveUpDown(std::uint32_t ANumero, std::int32_t ADirection) override;
  void GetMoveUpDownStates(std::uint32_t ANumero, bool& EtatFlecheBas, bool& EtatFlecheHaut) override;
  bool CanChangeExpansion(std::uint32_t ANumero, const TypeTreeNode& ANode) override;
  void CheckNode(std::uint32_t ANumero, bool AChecked, TypeCheckContext AContext) override;
  bool GetElement(std::uint32_t ANumero, TypeTreeNode& ANode) override;
  bool Modifier(std::uint32_t ANumero, const TypeTreeNode& ANode) override;
  TypeTreeNode GetRootNode() override;
  void SetRootNode(const TypeTreeNode& ANode) override;

private:
  TTableAffTreeList* FTable;
  TRef<IInterfaceurListe> FSource;  // the table's data-source adapter
};

class TTableAffTreeList : public TXiTableAffListe<TypeTreeNode>
{
public:
  TTableAffTreeList();
  ~TTableAffTreeList() override;

  // The contract the tree-list widget holds.
  ITreeTabAffList* InterfaceArbre() const { return FInterfaceArbre.get(); }

  // Owner's events; the sender passed is nullptr (the table is no TObject).
  void SetOnExpanding(TProcAcceptNodeEvent AEvenement) { FOnExpanding = std::move(AEvenement); }
  void SetOnCollapsing(TProcAcceptNodeEvent AEvenement) { FOnCollapsing = std::move(AEvenement); }
  void SetOnNodeChecked(TProcCheckNodeEvent AEvenement) { FOnNodeChecked = std::move(AEvenement); }
  void SetOnCollapsingEmpty(TProcAcceptNodeEvent AEvenement) { FOnCollapsingEmpty = std::move(AEvenement); }
  void SetOnDeleting(TProcDeletingEvent AEvenement) { FOnDeleting = std::move(AEvenement); }
  void SetOnTreeChanged(std::function<void()> AEvenement) { FOnTreeChanged = std::move(AEvenement); }  // at the end of every update
  // The widget's options of a node line (selectable, deployable, ...), asked after the
  // table filled the line's drawing kind.
  void SetOnCompleterInfoCumul(std::function<void(std::uint32_t, TypeInfoCumul&)> AEvenement)
  {
    FOnCompleterInfoCumul = std::move(AEvenement);
  }

  // A child of AParent (0: top level), first (2) or last (3); 0 and 1 add the node to
  // no children list. 0 when the parent is absent or a hook refused.
  std::uint32_t AddNode(std::uint32_t AParent, TypePositionNoeud APosition, const TypeTreeNode& ANode);
  // A sibling of AReference: before (0), after (1), first (2) or last (3).
  std::uint32_t InsertNode(std::uint32_t AReference, TypePositionNoeud APosition, const TypeTreeNode& ANode);
  void CustomSortNode(std::uint32_t ANumero, bool ARafraichir);
  std::int32_t GetChildIndex(std::uint32_t ANumero) const;
  std::int32_t GetChildCount(std::uint32_t ANumero) const;
  std::int32_t GetNodeDepth(std::uint32_t ANumero) const;
  std::uint32_t GetFirstChild(std::uint32_t ANumero) const;
  std::uint32_t GetLastChild(std::uint32_t ANumero) const;
  std::uint32_t GetLastNode() const;
  std::uint32_t GetNextSibling(std::uint32_t ANumero) const;
  std::uint32_t GetPrevSibling(std::uint32_t ANumero) const;
  std::int32_t GetNodeCount() const { return NombreArticles(); }
  std::uint32_t GetFirstNode() const;
  bool IsUpdating() const { return FVerrou; }
  std::uint32_t GetParentNode(std::uint32_t ANumero) const;
  void ExpandNode(std::uint32_t ANumero, bool ARecursif);
  void MakeVisible(std::uint32_t ANumero);
  void SetNodeEnabled(std::uint32_t ANumero, bool AEnabled);
  void DeleteNodes(const std::vector<std::uint32_t>& ANumeros);
  bool BeginUpdate();
  bool EndUpdate();
  void Vider() override;
  // False, nothing changed, when a node is absent or the target is the node itself or
  // one of its descendants (the subtree would leave the tree).
  bool MoveNode(std::uint32_t ANumero, std::uint32_t ACible, TypeDropKind AGenre);
  bool MoveUpDown(std::uint32_t ANumero, std::int32_t ADirection);
  void GetMoveUpDownStates(std::uint32_t ANumero, bool& EtatFlecheBas, bool& EtatFlecheHaut) const;
  bool CanChangeExpansion(std::uint32_t ANumero, const TypeTreeNode& ANode);
  void CheckNode(std::uint32_t ANumero, bool AChecked, TypeCheckContext AContext);
  TypeTreeNode GetRootNode() const { return FRacine; }
  void SetRootNode(const TypeTreeNode& ANode) { FRacine = ANode; }
  // Written by renumbering, read to size the tree column.
  std::int32_t MaxImagesGauche() const { return FMaxImages; }
  std::int32_t ProfondeurMax() const { return FMaxProfondeur; }

  // Display-table operations.
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;
  bool Deployer(std::uint32_t ANumero, bool ADeployer, bool& ASelectionFournie,
                std::vector<std::uint32_t>& ALignesSelection) override;
  bool ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection) override;
  bool EstToutDeploye() override;
  std::vector<std::uint32_t> GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects, bool ATrie) override;
  std::uint32_t GetPere(std::uint32_t ANumero) override;

  static constexpr std::uint8_t cMajOrdre = 1;
  static constexpr std::uint8_t cMajVisibilite = 2;
  static constexpr std::uint8_t cMajCoches = 4;

private:
  bool Deployer(std::uint32_t ANumero, bool ADeployer);
  void MettreAJour(std::uint8_t AFlags);
  std::vector<std::uint32_t> PreOrdre() const;
  // The children list of a node, of the root for 0; nullptr when N is no node.
  const std::vector<std::uint32_t>* Fils(std::uint32_t ANumero) const;
  // Reads a parent (the root for 0) into ANode; false when it is no node.
  bool LireParent(std::uint32_t ANumero, TypeTreeNode& ANode) const;
  void EcrireParent(std::uint32_t ANumero, const TypeTreeNode& ANode);
  void ReplierSiVide(std::uint32_t ANumero, TypeTreeNode& ANode);
  void EcrireAvecEvenement(std::uint32_t ANumero, const TypeTreeNode& ANode, TypeCheckContext AContext);
  void CascadeActivation(std::uint32_t ANumero, bool AValeur);
  bool EstDescendant(std::uint32_t ANumero, std::uint32_t AAncetre) const;

  TProcAcceptNodeEvent FOnExpanding;
  TProcAcceptNodeEvent FOnCollapsing;
  TProcCheckNodeEvent FOnNodeChecked;
  TProcAcceptNodeEvent FOnCollapsingEmpty;
  TProcDeletingEvent FOnDeleting;
  std::function<void()> FOnTreeChanged;
  std::function<void(std::uint32_t, TypeInfoCumul&)> FOnCompleterInfoCumul;
  TRef<TInterfaceurTreeList> FInterfaceArbre;
  bool FVerrou = false;
  TRef<IMajChampBool> FMajVisibilite;
  TIndexComparaison_* FIndexArbre = nullptr;
  TIndexComparaison_* FIndexAffichage = nullptr;
  TypeTreeNode FRacine;
  std::int32_t FMaxImages = 0;
  std::int32_t FMaxProfondeur = 1;
};

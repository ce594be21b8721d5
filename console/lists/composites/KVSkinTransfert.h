// The transfer list: the user picks a subset of elements and puts it in order. Available
// elements on the left (the origin, always in ascending order), chosen ones on the right
// (the destination, in the order they arrived or were put in), four buttons between them
// (">>", "<<", "Tous >", "< Aucun"), double clicks and drags between and inside the lists,
// the destination's arrows to reorder it. Elements are caller-chosen 32-bit numbers: the
// control keeps only the numbers, the caller's column descriptors paint each line and
// read its element back (ElementOrigine, ElementDestination). Every move may be vetoed
// element by element (SurRequetePassage) and as a whole (SurRequeteTransfert); a refused
// element stays where it was, selected; a refused whole moves nothing. Selections the
// control sets itself do not count as the user's. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/lists/composites/I_TransfertOrigineDestination.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;

KV_RESOURCESTRING(KVSkinTransfert_RS_AjouterSelection, "Ajouter les lignes sélectionnées de la liste de gauche")
KV_RESOURCESTRING(KVSkinTransfert_RS_ImpossibleAjouterSelection, "Ces lignes ne peuvent pas être ajoutées")
KV_RESOURCESTRING(KVSkinTransfert_RS_RetirerSelection, "Retirer les lignes sélectionnées de la liste de droite")
KV_RESOURCESTRING(KVSkinTransfert_RS_ImpossibleRetirerSelection,
                  "Ces lignes ne peuvent pas être retirées de la liste de droite")
KV_RESOURCESTRING(KVSkinTransfert_RS_DepotMonoRefuse, "Cette ligne ne peut pas être déposée ici")
KV_RESOURCESTRING(KVSkinTransfert_RS_DepotMultiRefuse, "Ces lignes ne peuvent pas être déposées ici")
KV_RESOURCESTRING(KVSkinTransfert_RS_LigneFixe, "Cette ligne ne peut pas être déplacée")
KV_RESOURCESTRING(KVSkinTransfert_RS_Tous, "Tous >")
KV_RESOURCESTRING(KVSkinTransfert_RS_Aucun, "< Aucun")

class TKVSkinTransfert : public TKVCustomSkinPanel, public virtual ITransfertOrigineDestination
{
  KV_CLASSE(TKVSkinTransfert, TKVCustomSkinPanel)
  KV_INTERFACES(ITransfertOrigineDestination)

public:
  explicit TKVSkinTransfert(QWidget* AOwner = nullptr);
  ~TKVSkinTransfert() override;

  // ==== ITransfertOrigineDestination ====
  TypeEnsemble<std::uint32_t> GetElementsOrigine() override { return FElementsOrigine; }
  TypeListe<std::uint32_t> GetElementsDestination() override { return FElementsDestination; }
  TypeEnsemble<std::uint32_t> GetSelectionDestination() override;
  void DeplacerElementDestination(std::int32_t ADe, std::int32_t AVers) override;
  void TrierDestination(const TComparateurType<std::uint32_t>& AComparateur) override;
  void AjouterDestination(std::uint32_t AElement) override;
  bool AjouterOrigine(std::uint32_t AElement) override;
  void Vider() override;
  void Rafraichir() override;
  bool AjouterElement(std::uint32_t AElement, bool AVersDestination, bool ARafraichir) override;
  void RetirerElement(std::uint32_t AElement) override;
  void SetOnMoveItem(TTriEvent AEvenement) override;
  void SetLibellesBoutonsTout(const std::string& ATous, const std::string& AAucun) override;
  std::int32_t AjouterColonne(bool ADestination, std::unique_ptr<TObject> AColonne) override;
  void ViderColonnes() override;
  void FusionnerTitres() override;
  TKVSkinTransfert* GetControle() override { return this; }
  void SetOnListeChange(TNotifyEvent AEvenement) override { FOnListeChange = std::move(AEvenement); }
  void SetSurRequetePassage(TRequetePassage AEvenement) override { FSurRequetePassage = std::move(AEvenement); }
  void SetSurRequeteTransfert(TRequeteTransfert AEvenement) override { FSurRequeteTransfert = std::move(AEvenement); }
  void SetOnAcceptMove(TTriAcceptEvent AEvenement) override { FOnAcceptMove = std::move(AEvenement); }
  void SetSurInfoDragDestination(TChaineEvent AEvenement) override { FSurInfoDragDestination = std::move(AEvenement); }
  void SetSurInfoDragOrigine(TChaineEvent AEvenement) override { FSurInfoDragOrigine = std::move(AEvenement); }
  void SetSurPassageVersOrigine(TPassageEvent AEvenement) override { FSurPassageVersOrigine = std::move(AEvenement); }
  void SetSurPassageVersDestination(TPassageEvent AEvenement) override
  {
    FSurPassageVersDestination = std::move(AEvenement);
  }
  void SetSurAutoriserBoutonHaut(TRequeteAutoriser AEvenement) override { FSurAutoriserBoutonHaut = std::move(AEvenement); }
  void SetSurAutoriserBoutonBas(TRequeteAutoriser AEvenement) override { FSurAutoriserBoutonBas = std::move(AEvenement); }

  // ==== The element of a line (what column descriptors read) ====
  // Origin data line ALigne (from 1): the ALigne-th smallest element; destination data
  // line ALigne: the element at position ALigne - 1. False outside the side.
  bool ElementOrigine(std::int32_t ALigne, std::uint32_t& AElement) const;
  bool ElementDestination(std::int32_t ALigne, std::uint32_t& AElement) const;

  // ==== Hints of the elements ====
  // Kept unless the element already has one.
  void AjouterHint(std::uint32_t AElement, const std::string& ATexte);
  void ViderHints() { FHints.clear(); }
  // The hint of a grid row of either list; empty when none.
  std::string HintElement(const TKVCustomSkinListe* AListe, std::int32_t ARow) const;

  // ==== The moves (the buttons' clicks) ====
  void TransfererSelectionVersDestination();
  void TransfererSelectionVersOrigine();
  void TransfererToutVersDestination();
  void TransfererToutVersOrigine();
  // The selected destination lines move by ADelta lines (the handler of OnMoveItem
  // exchanges the elements); nothing when one would leave the destination.
  void DeplacerSelection(std::int32_t ADelta);
  // The four buttons' states.
  void MettreAJourBoutons();
  // The columns of each list share its width equally, the last taking the remainder.
  void AjusterColonnes();
  // Lists and buttons placed in the client area (after each resize).
  void Disposer();

  // "Tous >" and "< Aucun" select every line of their side first (off by default).
  bool ToutSelectionnerSurToutTransferer() const { return FToutSelectionnerSurToutTransferer; }
  void SetToutSelectionnerSurToutTransferer(bool AValeur) { FToutSelectionnerSurToutTransferer = AValeur; }

  // ==== Children ====
  TKVSkinListe* ListeOrigine() const { return FListeOrigine; }
  TKVSkinListe* ListeDestination() const { return FListeDestination; }
  TKVSkinPanel* PanneauBoutons() const { return FPanneauBoutons; }
  TKVButton* BoutonVersDestination() const { return FBoutonVersDestination; }
  TKVButton* BoutonVersOrigine() const { return FBoutonVersOrigine; }
  TKVButton* BoutonTous() const { return FBoutonTous; }
  TKVButton* BoutonAucun() const { return FBoutonAucun; }

  // ==== Events forwarded from the lists (the transfer list as sender) ====
  void SetSurAccederAuPremierOrigine(TRequeteEvent AEvenement) { FSurAccederAuPremierOrigine = std::move(AEvenement); }
  void SetSurAvancerOrigine(TRequeteEvent AEvenement) { FSurAvancerOrigine = std::move(AEvenement); }
  void SetSurAccederAuPremierDestination(TRequeteEvent AEvenement)
  {
    FSurAccederAuPremierDestination = std::move(AEvenement);
  }
  void SetSurAvancerDestination(TRequeteEvent AEvenement) { FSurAvancerDestination = std::move(AEvenement); }
  void SetSurSauverOrigine(TNotifyEvent AEvenement) { FSurSauverOrigine = std::move(AEvenement); }
  void SetSurRestaurerOrigine(TNotifyEvent AEvenement) { FSurRestaurerOrigine = std::move(AEvenement); }
  void SetSurSauverDestination(TNotifyEvent AEvenement) { FSurSauverDestination = std::move(AEvenement); }
  void SetSurRestaurerDestination(TNotifyEvent AEvenement) { FSurRestaurerDestination = std::move(AEvenement); }
  void SetSurSuppressionOrigine(TNotifyEvent AEvenement) { FSurSuppressionOrigine = std::move(AEvenement); }
  void SetSurSuppressionDestination(TNotifyEvent AEvenement) { FSurSuppressionDestination = std::move(AEvenement); }
  void SetSurSelectionOrigine(TNotifyEvent AEvenement) { FSurSelectionOrigine = std::move(AEvenement); }
  void SetSurSelectionDestination(TNotifyEvent AEvenement) { FSurSelectionDestination = std::move(AEvenement); }

protected:
  void DoPostResize() override;

private:
  TKVSkinListe* CreerListeTransfert(const char* ANom, TAlign AAlign);
  void BrancherListe(TKVSkinListe* AListe, bool AOrigine);
  TKVButton* CreerBouton(const std::string& ACaption, void (TKVSkinTransfert::*AClic)());
  // SurRequetePassage's answer; granted when unassigned.
  bool Passage(std::uint32_t AElement, TypeRequete ARequete);
  bool Transfert(std::uint32_t ADemandes, std::uint32_t AAccordes);
  // The selected lines of a list, ascending, and their elements (stopping at the first
  // line beyond the side).
  std::vector<std::uint32_t> ElementsSelectionnes(bool AOrigine) const;
  // Each list gets its number of data lines (one per element).
  void MajNombresLignes();
  void SelectionnerElementsOrigine(const std::vector<std::uint32_t>& AElements);
  void SelectionnerElementsDestination(const std::vector<std::uint32_t>& AElements);
  void SelectionChangee(bool AOrigine);
  void SourisEnfoncee(std::uint8_t AEtat, TKVSkinListe* AListe);
  void SourisRelachee(TKVSkinListe* AListe);
  void EtatFleches(bool& ABas, bool& AHaut);
  void ClicFleche(std::intptr_t ATag);
  void DragSurOrigine(TDragControlKovalin& ADrag, TDragState AEtat, TListCoord AOrigine, TListCoord ACible);
  void DragSurDestination(TDragControlKovalin& ADrag, TDragState AEtat, TListCoord AOrigine, TListCoord ACible);
  void DropOrigine(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigine, TListCoord ACible);
  void DropDestination(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigine, TListCoord ACible);

  TypeEnsemble<std::uint32_t> FElementsOrigine;
  TypeListe<std::uint32_t> FElementsDestination;
  std::map<std::uint32_t, std::string> FHints;
  bool FDoubleClic = false;
  bool FSelectionInterne = false;  // the control itself changes a selection
  bool FToutSelectionnerSurToutTransferer = false;
  // Child widgets: Qt frees them.
  TKVSkinListe* FListeOrigine = nullptr;
  TKVSkinListe* FListeDestination = nullptr;
  TKVSkinPanel* FPanneauBoutons = nullptr;
  TKVButton* FBoutonVersDestination = nullptr;
  TKVButton* FBoutonVersOrigine = nullptr;
  TKVButton* FBoutonTous = nullptr;
  TKVButton* FBoutonAucun = nullptr;

  TNotifyEvent FOnListeChange;
  TRequetePassage FSurRequetePassage;
  TRequeteTransfert FSurRequeteTransfert;
  TTriEvent FOnMoveItem;
  TTriAcceptEvent FOnAcceptMove;
  TRequeteEvent FSurAccederAuPremierOrigine, FSurAvancerOrigine, FSurAccederAuPremierDestination,
      FSurAvancerDestination;
  TNotifyEvent FSurSauverOrigine, FSurRestaurerOrigine, FSurSauverDestination, FSurRestaurerDestination;
  TNotifyEvent FSurSuppressionOrigine, FSurSuppressionDestination;
  TNotifyEvent FSurSelectionOrigine, FSurSelectionDestination;
  TChaineEvent FSurInfoDragOrigine, FSurInfoDragDestination;
  TPassageEvent FSurPassageVersOrigine, FSurPassageVersDestination;
  TRequeteAutoriser FSurAutoriserBoutonHaut, FSurAutoriserBoutonBas;
};

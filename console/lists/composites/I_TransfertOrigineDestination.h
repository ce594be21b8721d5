// How a screen drives a transfer list without knowing its class: it fills the two sides
// (the origin, a sorted set of element numbers; the destination, an ordered list of
// them), gives each side the column descriptors that paint its lines, installs the
// events and reads the chosen elements back. Positions in the destination count from
// 0, data lines of the lists from 1. Order of use: columns, optional FusionnerTitres,
// elements, events, then Rafraichir. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/lists/TypesListeKovalin.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/panels/TypesTransfertKovalin.h"
#include "framework/core/Interfaces.h"
#include "framework/database/TypeListe.h"

class TObject;
class TKVSkinTransfert;

class ITransfertOrigineDestination : public virtual IInterface
{
public:
  KV_INTERFACE("{1FDD3AB9-0B33-4F9B-A143-23041FC1C1DA}")
  // Copies of the two sides.
  virtual TypeEnsemble<std::uint32_t> GetElementsOrigine() = 0;
  virtual TypeListe<std::uint32_t> GetElementsDestination() = 0;
  // The selected data lines (from 1) of the destination list.
  virtual TypeEnsemble<std::uint32_t> GetSelectionDestination() = 0;
  // Destination positions, from 0; out of range raises.
  virtual void DeplacerElementDestination(std::int32_t ADe, std::int32_t AVers) = 0;
  virtual void TrierDestination(const TComparateurType<std::uint32_t>& AComparateur) = 0;
  // Appended whether present or not.
  virtual void AjouterDestination(std::uint32_t AElement) = 0;
  // False when the origin already holds it.
  virtual bool AjouterOrigine(std::uint32_t AElement) = 0;
  // Both sides, both selections and both lists' columns.
  virtual void Vider() = 0;
  // The four buttons, each list's number of lines, the column widths.
  virtual void Rafraichir() = 0;
  // To the destination only when it does not hold it yet; true when added, and then
  // ARafraichir refreshes.
  virtual bool AjouterElement(std::uint32_t AElement, bool AVersDestination, bool ARafraichir) = 0;
  // From whichever side holds it; the selection stays on the same elements. The caller
  // refreshes.
  virtual void RetirerElement(std::uint32_t AElement) = 0;
  // The destination's arrows show exactly while a handler is set.
  virtual void SetOnMoveItem(TTriEvent AEvenement) = 0;
  virtual void SetLibellesBoutonsTout(const std::string& ATous, const std::string& AAucun) = 0;
  // AColonne joins the destination's (true) or the origin's columns when it is a column
  // descriptor: the list's number of columns. Anything else is dropped: 0.
  virtual std::int32_t AjouterColonne(bool ADestination, std::unique_ptr<TObject> AColonne) = 0;
  virtual void ViderColonnes() = 0;
  // A list of several columns shows one title over them all: the first column's long title.
  virtual void FusionnerTitres() = 0;
  virtual TKVSkinTransfert* GetControle() = 0;
  virtual void SetOnListeChange(TNotifyEvent AEvenement) = 0;
  virtual void SetSurRequetePassage(TRequetePassage AEvenement) = 0;
  virtual void SetSurRequeteTransfert(TRequeteTransfert AEvenement) = 0;
  virtual void SetOnAcceptMove(TTriAcceptEvent AEvenement) = 0;
  virtual void SetSurInfoDragDestination(TChaineEvent AEvenement) = 0;
  virtual void SetSurInfoDragOrigine(TChaineEvent AEvenement) = 0;
  virtual void SetSurPassageVersOrigine(TPassageEvent AEvenement) = 0;
  virtual void SetSurPassageVersDestination(TPassageEvent AEvenement) = 0;
  virtual void SetSurAutoriserBoutonHaut(TRequeteAutoriser AEvenement) = 0;
  virtual void SetSurAutoriserBoutonBas(TRequeteAutoriser AEvenement) = 0;

protected:
  ~ITransfertOrigineDestination() = default;
};

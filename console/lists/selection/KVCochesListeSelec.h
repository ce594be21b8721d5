// The selection list's choice model: each line's check state is the provider's initial
// state unless the user put the line in the checked or unchecked set; clicks, Shift
// ranges, the title box and programmatic calls change those two sets, lines that cannot
// be checked together exclude each other, and without a check column the row selection
// stands in for checks. Clicks cycle through the states the line started from; pseudo
// states never move but count as checked. Every change goes to the provider (to adjust
// it), the grid, the container and the buttons. The list owns one and reaches it through
// ModeleCoches(). Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/selection/TypesListeSelec.h"
#include "platform/gui/Geometrie.h"

class TListeSelec;
class TObject;
class TKVCustomSkinListe;

class TCochesListeSelec
{
public:
  explicit TCochesListeSelec(TListeSelec& AListe) : FListe(AListe) {}
  TCochesListeSelec(const TCochesListeSelec&) = delete;
  TCochesListeSelec& operator=(const TCochesListeSelec&) = delete;

  // The lines the user checked, unchecked (against their initial state).
  std::set<std::int32_t>& Cochees() { return FCoches; }
  std::set<std::int32_t>& Decochees() { return FDecoches; }
  const std::set<std::int32_t>& Cochees() const { return FCoches; }
  const std::set<std::int32_t>& Decochees() const { return FDecoches; }

  // ==== Read side ====
  // A negative line asks the provider for the title's state.
  TypeEtatCoche GetEtatCoche(std::int32_t ALigne);
  std::int32_t GetNbChoix();
  // Lines with a check box; with a modifiable one; checked at display initialisation and
  // locked; of an initial state; whose current state is one of AEtats. Increasing order.
  std::vector<std::int32_t> GetLignesAvecCoche();
  std::vector<std::int32_t> GetLignesCochesEditables();
  std::vector<std::int32_t> GetLignesCocheesNonEditables();
  std::vector<std::int32_t> GetLignesDEtatCocheInitial(TypeEtatCoche AEtatInitial);
  std::vector<std::int32_t> GetLignesDEtatsCoches(TypeEtatsCoche AEtats);
  // The title box's state when the provider does not decide it.
  TypeEtatCoche CalculerEtatCocheTitre();
  // What a click on the title box checks when the provider does not decide it.
  bool LignesACocherDepuisTitreParDefaut(TypeEtatCoche AEtatTitre, std::vector<std::int32_t>& ALignes);

  // ==== Changes ====
  // AMode: 0 a click, 1 programmatic, 2 internal (no notification).
  void SetEtatCoche(std::int32_t ALigne, TypeEtatCoche AEtat, std::uint8_t AMode, bool APropager);
  void ClicCoche(std::int32_t ALigne, std::uint8_t AMode);
  void DecocherIncompatibles(std::int32_t ALigne);
  // Exactly these lines checked, as clicks the provider may refuse.
  void CocherLignes(const std::vector<std::int32_t>& ALignes);
  // The change of checks told to the provider, the grid, the container and the buttons;
  // the result is AjusterCoches'.
  bool NotifierChangementCoche(bool AAjout, bool AParCoche = true);
  // Two lines swap their states (their rows were exchanged).
  void EchangerEtatsCoches(std::int32_t ALigne1, std::int32_t ALigne2);

  // ==== The list's events that change checks ====
  void ListeChoixMouseDown(TObject* ASender, Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift,
                           std::int32_t X, std::int32_t Y);
  void ListeChoixSurSelection(TObject* ASender);
  bool ListeChoixSurRequeteSelection(TObject* ASender, TListCoord ACellule);
  void ListeChoixSelectKind(TKVCustomSkinListe* ASender, std::int32_t ACol, std::int32_t ARow,
                            TypeCellSelectKind& AKind);
  // An edit started now: the double click that follows validates nothing.
  void NoterEdition();
  // True (and forgotten) when an edit or a click was noted since the last double click.
  bool OublierEdition() { return std::exchange(FInstantDernierClic, 0) != 0; }

private:
  // After one line's change: reloads when the provider asks, else repaints; the caption.
  void NotifierChangementLigne(bool AAjout);
  void MettreAJourLibelleCoches();
  void ClicTitreCoche();

  TListeSelec& FListe;
  std::set<std::int32_t> FCoches;
  std::set<std::int32_t> FDecoches;
  std::int32_t FLigneAncre = -1;
  std::int64_t FInstantDernierClic = 0;
  bool FPremierChangement = false;
};

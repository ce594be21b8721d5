// The sizes of the selection list's cells: the widths spread over the flexible columns,
// the widths a user drags read back, the default widths restored, and the row heights a
// line's content needs. A provider's positive width is a weight, a negative one a fixed
// width at 96 DPI; below 10 in absolute value a width becomes 10. The list owns one and
// reaches it through Tailles(). Main thread
// only.
#pragma once

#include <cstdint>

class TListeSelec;
class TObject;
enum TActionPersoColonne : std::uint8_t;

class TTaillesListeSelec
{
public:
  explicit TTaillesListeSelec(TListeSelec& AListe) : FListe(AListe) {}
  TTaillesListeSelec(const TTaillesListeSelec&) = delete;
  TTaillesListeSelec& operator=(const TTaillesListeSelec&) = delete;

  // ALargeur (less the fixed width unless ALargeurDonnee) spread over the flexible columns
  // by weight, at least ALargeurMin; the rounding's rest to the last one.
  void RepartirLargeursColonnes(std::int32_t ALargeur, std::int32_t ALargeurDonnee, std::int32_t ALargeurMin);
  // The grid's widths changed: taken as the user's while a column border is dragged.
  void ListeChoixColWidthsChanged(TObject* ASender);
  // The user's widths read into the column record (a column border was dragged).
  void LireLargeursUtilisateur();
  bool ListeChoixSurAutoriserChangerTailleColonne(std::int32_t ACol);
  // The default-widths action of the column chooser.
  bool ListeChoixActionPersoColonne(TObject* ASender, TActionPersoColonne AAction);
  void ListeChoixCalcColWidth(TObject* ASender, std::int32_t ACol, std::int32_t& AColWidth, bool& AAccept);
  // The row of ALigne as high as its cells need (ACacher: without repainting meanwhile).
  void AjusterHauteurLigne(std::int32_t ALigne, bool ACacher);
  void AjusterHauteursLignes();

private:
  TListeSelec& FListe;
};

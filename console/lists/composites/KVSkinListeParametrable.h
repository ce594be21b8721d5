// The column organiser of a printed list: the printed columns side by side in a one-line
// list whose widths stand for the printed widths. The user reorders and resizes the
// columns with the mouse; a band above the list gives the printable width in millimetres
// with a dimension line, a thin separator marks where that width ends, the list beyond
// it is hatched, and hints and the column-move marker give widths in millimetres.
// Pixels and millimetres are converted through the printable width alone: its share of
// the organiser's width (RapportPositionHorsZone) in pixels against its millimetres,
// which the host supplies (0 until then: every conversion gives 0).
// The same unit declares the column manager that the organiser and the print design
// panel consult when the host has not assigned the matching event.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/lists/KVSkinListe.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"


KV_RESOURCESTRING(KVSkinListeParametrable_RS_Titre, "Organisation des colonnes")
KV_RESOURCESTRING(KVSkinListeParametrable_RS_ZoneImprimee, "Zone imprimée :")
KV_RESOURCESTRING(KVSkinListeParametrable_RS_MM, "mm")
KV_RESOURCESTRING(KVSkinListeParametrable_RS_InfoHaut, "Modifiez l'ordre des colonnes en les déplaçant à la souris.")
KV_RESOURCESTRING(KVSkinListeParametrable_RS_InfoBas,
                  "Modifiez la largeur des colonnes à la souris ou en saisissant une nouvelle valeur en mm.")

// What the host keeps about the printed columns. The organiser calls the first three when
// its own events are unassigned; the print design panel calls the others for its transfer
// list. Senders are the asking controls.
class IGestionnaireColonnes : public virtual IInterface
{
public:
  KV_INTERFACE("{5ED89834-65D3-4608-9A3D-DA337DD458E8}")
  // The columns' widths or order changed.
  virtual void ActualiserPointeurInfosColonne() = 0;
  virtual void ColonneDeplacee() = 0;
  virtual void TrierColonnes(TypeTrisChanges ATrisChanges) = 0;
  virtual bool AutoriserBoutonBas(TObject* ASender) = 0;
  virtual bool AutoriserBoutonHaut(TObject* ASender) = 0;
  virtual void ListeChange(TObject* ASender) = 0;
  virtual bool RequetePassage(std::uint32_t AElement) = 0;
  virtual void DeplacerElement(TObject* ASender, std::uint32_t ANouvelElementInf, std::uint32_t ANouvelElementSup) = 0;
  virtual std::string InfoDragDestination(TObject* ASender, std::int32_t ACol, std::int32_t ARow) = 0;
  virtual std::string InfoDragOrigine(TObject* ASender, std::int32_t ACol, std::int32_t ARow) = 0;
};

class TKVSkinListeParametrable : public TKVCustomGroupBox
{
  KV_CLASSE(TKVSkinListeParametrable, TKVCustomGroupBox)

public:
  // With a parent, the parent step (below) runs at the end of the construction.
  explicit TKVSkinListeParametrable(QWidget* AParent = nullptr);
  ~TKVSkinListeParametrable() override;

  // The loaded step of the component: the caption " Organisation des colonnes ". A host
  // that builds the organiser in code calls it once.
  void Loaded();

  // ==== Published ====
  double RapportPositionHorsZone() const { return FRapportPositionHorsZone; }
  // Taken only when 0 < value <= 1; the zone is computed again.
  void SetRapportPositionHorsZone(double AValeur);
  // The list's title rows; n gives n + 1 rows and the height is fitted again.
  std::int32_t NombreLignesTitre() const;
  void SetNombreLignesTitre(std::int32_t AValeur);
  // The list's sort keys.
  std::int32_t NombreTris() const;
  void SetNombreTris(std::int32_t AValeur);
  void SetSurColonneDeplacee(TMovedEvent AEvenement) { FSurColonneDeplacee = std::move(AEvenement); }
  void SetSurTrierColonnes(TTrisChangesEvent AEvenement) { FSurTrierColonnes = std::move(AEvenement); }
  // The organiser received a parent: the host defines the columns now.
  void SetSurDefinirColonne(TNotifyEvent AEvenement) { FSurDefinirColonne = std::move(AEvenement); }
  // The columns' widths or order changed.
  void SetActualiserPointeurInfosColonne(TNotifyEvent AEvenement)
  {
    FActualiserPointeurInfosColonne = std::move(AEvenement);
  }

  // ==== What the host supplies ====
  // The printable width of the page; the columns are laid out again when it changes.
  double LargeurImprimableMM() const { return FLargeurImprimableMM; }
  void SetLargeurImprimableMM(double AValeur);
  // Trunc(RapportPositionHorsZone × width), set by RecalculerZone.
  std::int32_t LargeurImprimablePixels() const { return FLargeurImprimablePixels; }
  IGestionnaireColonnes* GestionnaireColonnes() const { return FGestionnaire.get(); }
  void SetGestionnaireColonnes(TRef<IGestionnaireColonnes> AGestionnaire) { FGestionnaire = std::move(AGestionnaire); }

  // ==== Parts ====
  // The list of the printed columns: the host adds its columns (Largeur in pixels,
  // LargeurMM in tenths of a millimetre) and reads them back.
  TKVSkinListe& Liste() const { return *FListe; }
  TKVSkinPanel* PanelZoneImprimee() const { return FPanelZoneImprimee; }
  TKVSkinPanel* PanelSeparation() const { return FPanelSeparation; }
  // 0 or negative: minus the width of the columns scrolled out on the left.
  std::int32_t DecalageDefilement() const { return FDecalage; }

  // ==== Operations ====
  // Printable pixels from the width, then AppliquerLargeurs.
  void RecalculerZone();
  // Each displayed column takes the pixel width of its millimetres, then the separator
  // is placed. Nothing without columns.
  void AppliquerLargeurs();
  // The separator where the printable width ends among the columns; nothing while the
  // printable widths are not both positive.
  void PositionnerSeparation();
  // The client height fitted to the list's content, the band and three rows; then the
  // organiser comes to the front. Nothing without parent or while destroyed.
  void AjusterHauteur();
  // "Zone imprimée : 180 mm".
  std::string TexteZoneImprimee() const;
  // ActualiserPointeurInfosColonne, else the column manager's.
  void NotifierColonnes();
  // Both 0 while the printable widths are not both positive.
  double MillimetresDePixels(double ALargeur) const;
  std::int32_t PixelsDeMillimetres(double AMillimetres) const;
  // Whole millimetres of the column at display position APosition (from 1): LargeurMM / 10
  // rounded, halves to even; 0 outside.
  std::int32_t MillimetresColonne(std::int32_t APosition) const;
  // The list's hint of a cell (display position from 1, data line): empty over the
  // titles, "45 mm" over the row of cells.
  std::string HintCellule(std::int32_t AColonne, std::int32_t ALigne) const;

protected:
  bool event(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  // The parent step: height, SurDefinirColonne, widths.
  void ParentRecu();
  void ConfigurerListe();
  void TailleColonneChangee(std::int32_t ANumero);
  void PeindreZoneImprimee();
  void PeindreHachures();
  // The red bar and the width of the moved column over the grid's column-move marker.
  void PeindreMarqueurDeplacement(TCanvas& ACanvas, std::int32_t APosition, const TRect& AMarqueur);

  TKVSkinListe* FListe = nullptr;               // child widgets: Qt frees them
  TKVSkinPanel* FPanelZoneImprimee = nullptr;
  TKVSkinPanel* FPanelSeparation = nullptr;
  TRef<IGestionnaireColonnes> FGestionnaire;
  double FRapportPositionHorsZone = 0.8;
  double FLargeurImprimableMM = 0.0;
  std::int32_t FLargeurImprimablePixels = 0;
  std::int32_t FDecalage = 0;
  std::string FTexteZoneImprimee, FTexteMM;
  TMovedEvent FSurColonneDeplacee;
  TTrisChangesEvent FSurTrierColonnes;
  TNotifyEvent FSurDefinirColonne, FActualiserPointeurInfosColonne;
};

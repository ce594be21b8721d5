// The painter of a list grid: the paint cycle into the grid's off-screen bitmap (lines,
// cells area by area, title decorations, drawn controls, selection marks, the input
// frame and the disabled veil), the copy to the screen with the sizing feedback and the
// overlays over it, the colours by draw state, the hint zones and painted documents of
// the last cycle, and the paint spy. The grid owns one and hands it its paint event; the
// painter reads the grid through its public face and keeps the cycle's state itself.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVDispositionListe.h"
#include "console/ui/skin/TypeJeuCouleur.h"

class TAbstractInfoColonne;
class TDbgCommandList;
class THtmlDocument;
class TKovalinListe;
struct TPictureInfo;

// A hint zone registered by the last paint cycle: a picture's (FPicto) or a cell's.
struct TypeDrawHint
{
  bool FPicto = false;
  std::string FTexte;
  TRect FRect{};
};

class TPeintreListe
{
public:
  using TInfosAxe = TDispositionListe::TInfosAxe;
  using TInfosDessin = TDispositionListe::TInfosDessin;
  using TDessinDeplacementColonne =
      std::function<void(TCanvas& ACanvas, std::int32_t APosition, const TRect& AMarqueur)>;

  explicit TPeintreListe(TKovalinListe& AGrille) : G(AGrille) {}
  TPeintreListe(const TPeintreListe&) = delete;
  TPeintreListe& operator=(const TPeintreListe&) = delete;

  // The widget's paint event: a cycle when the picture is stale (a failing one is
  // journaled and the picture kept), then the copy to the screen and what goes over it.
  void Presenter();
  // One cycle, then the screen refreshed from it; Invalider asks for one at the next
  // refresh. PeindreImage paints the picture only.
  void Paint();
  void Invalider();
  void PeindreImage() { PeindreGrille(); }
  bool ImageValide() const { return FImageValide; }
  std::int32_t NombreCycles() const { return FNombreCycles; }
  std::int32_t NombrePresentations() const { return FNombrePresentations; }
  bool EnPeinture() const { return FEnPeinture; }
  void SetPeintureSuspendue(bool AValeur) { FPeintureSuspendue = AValeur; }
  // The alternation of the row being painted: 2 or 3 (a group line starts it again).
  std::uint8_t Alterne() const { return FAlterne; }
  void SetAlterne(std::uint8_t AValeur) { FAlterne = AValeur; }

  // Sizing feedback over the copied picture, shown by the next copy only: a column being
  // sized up to APos, a row border being dragged at APos.
  void MontrerTailleColonne(std::int32_t ACol, std::int32_t APos);
  void MontrerTailleLigne(std::int32_t APos);
  void EffacerRetour() { FRetour = 0; }

  // Cells.
  void DrawCell(const TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                TListORBDrawState AState);
  void DrawColumnCell(TAbstractInfoColonne& AColonne, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                      TListORBDrawState AState);
  void DrawInfosCell(const TRect& ARect, TypeInfosCell& AInfos, TListORBDrawState AState, bool ACumul);
  void DrawCellError(const TRect& ARect);
  bool GetInfosCell(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TypeInfosCell& AInfos);
  bool GetInfoCumul(std::int32_t ACol, std::int32_t ARow, TypeInfoCumul& ACumul, TypeInfosCell& AInfos);
  bool EstLigneAvecFils(std::uint32_t ANumero);
  std::int32_t CellPicturesWidth(const TypeInfosCell& AInfos);
  TRect BoitePicto(const TRect& ARect, std::int32_t AKind) const;

  // Colours by draw state, from the state table of the theme and the cycle's selection.
  TColor CouleurFondCellule(TListORBDrawState AState) const;
  TColor CouleurTexteCellule(TListORBDrawState AState, TColor ACouleur) const;
  void AppliquerJeuxCouleurs(const TJeuxCouleurs& AJeu);
  const TJeuxCouleurs& JeuxCouleurs() const { return FJeu; }
  TColor CouleurSelectionCycle() const { return FCouleurSelectionCycle; }
  TColor CouleurFondTitre() const;
  TColor CouleurMarqueTitre() const;
  void SetLibellesCreation(const std::string& ALong, const std::string& ACourt);
  TColor CouleurCreation() const;
  void SetCouleurCreation(TColor ACouleur);

  // Hint zones and HTML documents of the last cycle.
  void AjouterZoneHint(bool APicto, const std::string& ATexte, const TRect& ARect);
  const std::vector<TypeDrawHint>& ZonesHint() const { return FZonesHint; }
  std::string HintZoneDessinee(TPoint APoint) const;
  void AjouterHtmlDocPeint(THtmlDocument* ADoc) { FHtmlDocsPeints.push_back(ADoc); }
  const std::vector<THtmlDocument*>& HtmlDocsPeints() const { return FHtmlDocsPeints; }
  std::vector<THtmlDocument*>& HtmlDocsPeintsModifiables() { return FHtmlDocsPeints; }
  const std::vector<std::string>& MotsRecherche() const { return FMotsRecherche; }
  std::string TexteHint(TPoint APoint);
  std::int32_t DelaiReaffichageHint() const { return FDelaiReaffichageHint; }

  // Paint spy: process-wide switch; the names recorded for the cell being drawn.
  static bool EspionPeinture();
  static void SetEspionPeinture(bool AValeur);
  void EspionnerProcedure(const std::string& ANom);
  void FinProcPeinture();
  // The recording of one paint procedure call (depth 0) for the cell being drawn.
  std::int32_t ProfondeurEspion() const { return FEspionProfondeur; }
  void ApprofondirEspion() { ++FEspionProfondeur; }
  void OublierProceduresEspionnees()
  {
    FEspionNoms.clear();
    FEspionProfondeur = 0;
  }
  const std::vector<std::string>& ProceduresEspionnees() const { return FEspionNoms; }
  TListCoord PireCellule() const { return FPireCellule; }
  std::int32_t PireCompte() const { return FPireCompte; }
  std::unique_ptr<TDbgCommandList> GetCommandesDebug();
  void AfficherPireCellule();
  void EspionnerCellule(TListCoord ACell);

  // Owner events of the cycle.
  void SetSurEtapePeinture(std::function<void(std::int32_t AEtape, bool& AContinuer)> AEvenement) { FSurEtapePeinture = std::move(AEvenement); }
  void SetSurDebutPeinture(std::function<void()> AEvenement) { FSurDebutPeinture = std::move(AEvenement); }
  void SetSurFinPeinture(std::function<void()> AEvenement) { FSurFinPeinture = std::move(AEvenement); }
  void SetSurDessinDeplacementColonne(TDessinDeplacementColonne AEvenement) { FSurDessinDeplacementColonne = std::move(AEvenement); }
  void SetOnDrawCell(std::function<void(std::int32_t, std::int32_t, const TRect&, TListORBDrawState)> AEvenement)
  {
    FOnDrawCell = std::move(AEvenement);
  }
  void SetSurHintCellule(std::function<std::string(TListCoord ACell)> AEvenement) { FSurHintCellule = std::move(AEvenement); }
  // The owner's hint of a grouping button, asked with the line's number and the button.
  void SetOnBoutonCumulHint(TFuncBoutonHint AEvenement) { FOnBoutonCumulHint = std::move(AEvenement); }

private:
  TKovalinListe& G;

  void PeindreGrille();
  void Copier(TCanvas& ACanvas);
  void DrawLines(const TInfosDessin& AInfo, bool AVert, bool AHorz, std::int32_t APremiereCol, std::int32_t APremiereLigne,
                 std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom, TColor AOn, TColor AOff);
  void DrawCells(const TInfosDessin& AInfo, std::int32_t APremiereCol, std::int32_t APremiereLigne, std::int32_t ALeft,
                 std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom, TListORBDrawState ABase);
  void DessinerInviteCreation(const TInfosDessin& AInfo);
  void PlacerBoutonsDebugHtml();
  void DessinerDecorationsTitres(const TInfosDessin& AInfo, std::int32_t ADroite);
  void DessinerCelluleGardee(TAbstractInfoColonne& AColonne, bool ATitre, std::int32_t ACol, std::int32_t ARow,
                             const TRect& ARect, TListORBDrawState AState);
  void DessinerImageCellule(const TPictureInfo& AImage, const TRect& ARect);
  const TypeCouleursEtats& TableEtats() const;

  bool FImageValide = false;
  bool FEnPeinture = false;
  bool FPeintureSuspendue = false;
  std::int32_t FReentrees = 0;
  std::int32_t FNombreCycles = 0;
  std::int32_t FNombrePresentations = 0;
  std::uint8_t FAlterne = 3;
  std::uint8_t FRetour = 0;  // 0 none, 1 row line, 2 column sized
  std::int32_t FRetourIndex = -1, FRetourPos = 0;
  TColor FCouleurSelectionCycle = RGB(0x6B, 0x6E, 0x77);
  TJeuxCouleurs FJeu;
  std::vector<TypeDrawHint> FZonesHint;
  std::vector<THtmlDocument*> FHtmlDocsPeints;
  std::vector<std::string> FMotsRecherche;
  std::int32_t FDelaiReaffichageHint = 0;
  std::string FLibelleCreationLong, FLibelleCreationCourt;
  TColor FCouleurCreation = clNone;
  std::vector<std::string> FEspionNoms;
  std::int32_t FEspionProfondeur = 0;
  TListCoord FPireCellule{-1, -1};
  std::int32_t FPireCompte = 0;
  std::function<void(std::int32_t, bool&)> FSurEtapePeinture;
  std::function<void()> FSurDebutPeinture, FSurFinPeinture;
  TDessinDeplacementColonne FSurDessinDeplacementColonne;
  std::function<void(std::int32_t, std::int32_t, const TRect&, TListORBDrawState)> FOnDrawCell;
  std::function<std::string(TListCoord)> FSurHintCellule;
  TFuncBoutonHint FOnBoutonCumulHint;
};

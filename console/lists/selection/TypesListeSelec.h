// What a selection list and its content provider exchange besides lines and columns:
// check states, edit and validation stages, and the display options a provider fills in
// before a cell or a title is painted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/TypesListeKovalin.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/Graphiques.h"

class TKovalinListe;

// The state of a line's check box. The pseudo states are set by providers only: a click
// never reaches them, and they count as checked.
KV_ENUM(TypeEtatCoche, std::uint8_t, cEtatDecoche, cEtatCoche, cEtatMixte, cEtatPseudoCoche, cEtatPseudoMixte)
using TypeEtatsCoche = TEnsemble<TypeEtatCoche>;

enum TypeEtatValidation : std::uint8_t { cValidationOk, cValidationAbort, cValidationDebut };
enum TypeModeEditionSelec : std::uint8_t { cEditSelecCellule, cEditSelecLigne, cEditSelecNouveau };

enum TypeAffichageCellule : std::uint8_t {
  caa_Standard, caa_Shade, caa_Total, caa_Deactivated, caa_Cumul1, caa_Cumul2, caa_Cumul3, caa_Cumul4, caa_Cumul5,
  caa_Cumul6, caa_Cumul7, caa_Cumul8, caa_Cumul9, caa_Couleur
};

// A title row: -1 is the one nearest the data, -2 the one above.
using TypeLigneTitre = std::int32_t;

// A button drawn in a cell: a picture resource or a pictogram, or the "…" button.
struct TypeBoutonCellule
{
  std::string Nom;
  std::string Image;
  TypeInfoChar Picto;
  bool TroisPoints = false;
  std::string Hint;
  TNotifyEvent OnClick;
  std::int32_t Position = 0;
};

// How a data, grouping or creation cell is painted; arrives initialised as a standard
// cell of its line.
struct TypeOptionsAffichageCellule
{
  TypeOptionsAffichageCellule() = default;
  TypeOptionsAffichageCellule(TKovalinListe* AListe, std::int32_t ARang, bool AFixedCell);

  bool AlternerCouleurs = false;
  bool EstEditable = false;
  bool FusionLigneEntiere = false;
  std::vector<std::int32_t> ColsContenuAFusionner;
  std::pair<std::int32_t, std::int32_t> RowsViewAFusionner{0, 0};
  TAlignment HAlign = taLeftJustify;
  TVerticalAlignment VAlign = taAlignTop;
  TFontStyles FontStyles = 0;
  TColor FontColor = 0;
  bool FontColorMemeSurSelection = false;
  TBrushStyle BrushStyle = bsSolid;
  std::int32_t Indentation = 0;
  std::int32_t MargeGauche = 0;
  std::int32_t MargeDroite = 0;
  std::int32_t DecalageDroiteTexte = -1;
  bool AppliquerHauteurLigneDefaut = false;
  TypeInfoCumul InfosCumul;
  TypeInfosCell SpecialiserCell;

  void InitStandard();
  void InitTotal(TypeTotalStyle ATotalStyle);
  void InitCumul(std::int32_t ALvl, bool AEditable);
  void InitShade();
  void InitDeactivated();
  void InitCouleur(TColor ACouleur);
  void AfficherHtml(bool AConserverFondCellule);
  void AjouterBouton(const std::string& ANom, const std::string& AImage, const std::string& AHint, TNotifyEvent AOnClick,
                     std::int32_t APos);
  void AjouterBouton(const std::string& ANom, const TypeInfoChar& AVantorFont, const std::string& AHint,
                     TNotifyEvent AOnClick, std::int32_t APos);
  void AjouterBouton3Pts(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos);
  TListORBDrawState GetState() const;

  std::int32_t Rang() const { return FRang; }
  TKovalinListe* Liste() const { return FListe; }
  bool FixedCell() const { return FFixedCell; }
  TypeAffichageCellule TypeCellule() const { return FTypeCellule; }
  bool AfficherEnHtml() const { return FAfficherEnHtml; }
  bool ConserverFondCelluleHtml() const { return FConserverFondCelluleHtml; }
  TColor Couleur() const { return FCouleur; }
  bool EstSelectionne() const { return FEstSelectionne; }
  void SetEstSelectionne(bool AValeur) { FEstSelectionne = AValeur; }
  TypeTotalStyle TotalStyle() const { return FTotalStyle; }
  const std::vector<TypeBoutonCellule>& BoutonsCellule() const { return FBoutonsCellule; }

private:
  std::int32_t FRang = 0;
  TKovalinListe* FListe = nullptr;
  bool FFixedCell = false;
  TypeAffichageCellule FTypeCellule = caa_Standard;
  bool FAfficherEnHtml = false;
  bool FConserverFondCelluleHtml = true;
  TColor FCouleur = 0;
  bool FEstSelectionne = false;
  TypeTotalStyle FTotalStyle = tsDarkTotal;
  std::vector<TypeBoutonCellule> FBoutonsCellule;
};

// How a title cell is painted.
struct TypeOptionsAffichageTitre
{
  TBrushStyle BrushStyle = bsSolid;

  void FusionnerCellules(const std::vector<std::int32_t>& AColonnes, TypeLigneTitre ATopRow, TypeLigneTitre ABottomRow);
  void AjouterBouton(const std::string& ANom, const std::string& AImage, const std::string& AHint, TNotifyEvent AOnClick,
                     std::int32_t APos);
  void AjouterBouton(const std::string& ANom, const TypeInfoChar& AVantorFont, const std::string& AHint,
                     TNotifyEvent AOnClick, std::int32_t APos);
  void AjouterBouton3Pts(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick, std::int32_t APos);
  void AfficherCoche(TypeCocheSelec AEtatCoche);

  bool CelluleFusionnee() const { return FCelluleFusionnee; }
  const std::vector<std::int32_t>& ColsContenuFusion() const { return FColsContenuFusion; }
  TypeLigneTitre BottomRowFusion() const { return FBottomRowFusion; }
  TypeLigneTitre TopRowFusion() const { return FTopRowFusion; }
  const std::vector<TypeBoutonCellule>& BoutonsCellule() const { return FBoutonsCellule; }
  bool AvecCoche() const { return FAfficherCoche; }
  TypeCocheSelec EtatCocheSelec() const { return FEtatCocheSelec; }

private:
  bool FCelluleFusionnee = false;
  std::vector<std::int32_t> FColsContenuFusion;
  TypeLigneTitre FBottomRowFusion = 0;
  TypeLigneTitre FTopRowFusion = 0;
  std::vector<TypeBoutonCellule> FBoutonsCellule;
  bool FAfficherCoche = false;
  TypeCocheSelec FEtatCocheSelec = csPasDeCoche;
};

// How a cell's picture sits in it.
struct TypeOptionsAffichageImageCellule
{
  TAlignment HAlign = taCenter;
  TVerticalAlignment VAlign = taVerticalCenter;
  bool TextePourExportCSVUniquement = false;  // the text goes to the CSV export, not on screen
  TColor FontColor = 0;
  std::string Hint;
};

// Where a title picture goes beside the title's text.
struct TypePositionImageTitre
{
  TPicTextPosition Position = ptpCenterPicRightTxt;
  bool ImageSiTitreTropLong = false;  // keep the picture only when the text fits beside it
};

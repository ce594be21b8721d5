// The console's colour chooser: a skinned dialog with a honeycomb palette of 61 colours,
// 16 custom colours and, expanded, a hue/saturation field, a luminance bar and the six
// numeric fields (hue, saturation, luminance on the 0..240 scale; red, green, blue).
// TKVColorDialog keeps the colour and the custom colours between two runs; a custom
// colour is the text "Color<A..P>=<8 hexadecimal digits>".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <functional>

#include <QWidget>

#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/skin/Couleur.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Graphiques.h"

KV_RESOURCESTRING(KVColorDialog_RS_Title, "Choix de couleur")
KV_RESOURCESTRING(KVColorDialog_RS_Teinte, "Teinte")
KV_RESOURCESTRING(KVColorDialog_RS_Saturation, "Saturation")
KV_RESOURCESTRING(KVColorDialog_RS_Luminance, "Luminance")
KV_RESOURCESTRING(KVColorDialog_RS_Rouge, "Rouge")
KV_RESOURCESTRING(KVColorDialog_RS_Vert, "Vert")
KV_RESOURCESTRING(KVColorDialog_RS_Bleu, "Bleu")
KV_RESOURCESTRING(KVColorDialog_RS_CouleursPersonnalisees, "Couleurs personnalisées")
KV_RESOURCESTRING(KVColorDialog_RS_OK, "OK")
KV_RESOURCESTRING(KVColorDialog_RS_AjouterCouleursPerso, "Ajouter aux couleurs personnalisées")
KV_RESOURCESTRING(KVColorDialog_RS_DefinirCouleursPerso, "Définir les couleurs personnalisées >>")
KV_RESOURCESTRING(KVColorDialog_RS_Annuler, "Annuler")
KV_RESOURCESTRING(KVColorDialog_RS_Aide, "Aide")
KV_RESOURCESTRING(KVColorDialog_RS_Nouvelle, "Nouvelle")
KV_RESOURCESTRING(KVColorDialog_RS_Ancienne, "Ancienne")
KV_RESOURCESTRING(SysConst_RS_SInvalidInteger, "'%s' n'est pas une valeur entière correcte")

class QLabel;
class TKVButton;
class TKVNumericEdit;
class TKVCustomSkinPanel;

enum TColorDialogOption : std::uint8_t { cdFullOpen = 1, cdPreventFullOpen = 2, cdShowHelp = 4, cdSolidColor = 8, cdAnyColor = 16 };
using TColorDialogOptions = std::uint8_t;

class TKVPickColorDialog : public TKVSkinForm
{
  KV_CLASSE(TKVPickColorDialog, TKVSkinForm)
  static constexpr std::int32_t NOMBRE_PERSO = 16;
  static constexpr std::int32_t LARGEUR_PALETTE = 234, HAUTEUR_PALETTE = 196, TAILLE_MIRE = 240, LARGEUR_DEGRADE = 13;

  struct TPolygon
  {
    TPointArr FPoints;
    TColor FColor = 0;
  };

  explicit TKVPickColorDialog(QObject* AOwner = nullptr, std::int32_t ANumeroSkin = 1);
  ~TKVPickColorDialog() override;

  void SetCouleurInitiale(TColor ACouleur);
  TColor GetNouvelleCouleur() const { return FNouvelle; }
  void SetNouvelleCouleur(TColor ACouleur);
  enum TChamps : std::uint8_t { chTSL = 1, chRGB = 2 };
  void MettreAJourChamps(std::uint8_t AChamps);
  void Redessiner();
  const TypeCouleurHLS& TSL() const { return FTSL; }

  // The custom slots: white when free.
  TColor CouleurPerso(std::int32_t AIndex) const;
  void SetCouleurPerso(std::int32_t AIndex, TColor ACouleur);
  bool PersoMarque(std::int32_t AIndex) const;
  bool Deploye() const;

  // Choosing, as the mouse does, at points of the images' own coordinates.
  void ChoisirPointPalette(std::int32_t AX, std::int32_t AY);
  void ChoisirPointMire(std::int32_t AX, std::int32_t AY);
  void ChoisirLuminance(std::int32_t AY);
  void ChoisirPerso(std::int32_t AIndex);
  void AjouterPerso();
  void Deployer();

  const std::vector<TPolygon>& Cellules() const { return FCellules; }
  QWidget* ImgPolygon() const { return FImgPolygon; }
  QWidget* ImgMireHSL() const { return FImgMireHSL; }
  QWidget* PanelDegradeL() const;
  QWidget* PanelArrow() const;
  QWidget* PanelPerso() const;
  QLabel* LblNewClr() const { return FLblNewClr; }
  QLabel* LblOldClr() const { return FLblOldClr; }
  TKVNumericEdit* Champ(std::int32_t AIndex) const { return FChamps[AIndex]; }  // H S L R G B
  TKVButton* BtnOK() const { return FBtnOK; }
  TKVButton* BtnCancel() const { return FBtnCancel; }
  TKVButton* BtnHelp() const { return FBtnHelp; }
  TKVButton* BtnAddPerso() const { return FBtnAddPerso; }
  TKVButton* BtnOpenPerso() const { return FBtnOpenPerso; }
  // The pictures shown (palette with its outline, field with its markers, luminance bar).
  TBitmap& ImagePalette() { return FPaletteAffichee; }
  TBitmap& ImageMire() { return FMireAffichee; }
  TBitmap& ImageDegrade() { return FDegrade; }
  // The arrow's top in the arrow panel.
  std::int32_t HautFleche() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void ConstruirePalette();
  void ConstruireMire();
  void DessinerDegrade();
  void DessinerReperes();
  void SurChampTSL();
  void SurChampRGB();
  void ChoisirImage(QWidget* AImage, const QPoint& APoint);

  std::vector<TPolygon> FCellules;
  TBitmap FPalette, FPaletteAffichee, FMire, FMireAffichee, FDegrade;
  TypeCouleurHLS FTSL;
  TColor FNouvelle = 0;
  std::array<TColor, NOMBRE_PERSO> FPerso{};
  QWidget* FImgPolygon;
  QWidget* FImgMireHSL;
  TKVCustomSkinPanel* FPanelDegradeL;
  TKVCustomSkinPanel* FPanelArrow;
  TKVCustomSkinPanel* FPanelPerso;
  TKVCustomSkinPanel* FPanelColor;
  std::array<QWidget*, NOMBRE_PERSO> FPnlClr{};
  QLabel* FLblNewClr;
  QLabel* FLblOldClr;
  QLabel* FLblPerso;
  std::array<QLabel*, 6> FLibelles{};
  std::array<TKVNumericEdit*, 6> FChamps{};
  TKVButton* FBtnOK;
  TKVButton* FBtnCancel;
  TKVButton* FBtnHelp;
  TKVButton* FBtnAddPerso;
  TKVButton* FBtnOpenPerso;
};

class TKVColorDialog
{
public:
  TKVColorDialog() = default;

  TColor Color() const { return FColor; }
  void SetColor(TColor ACouleur) { FColor = ACouleur; }
  const std::vector<std::string>& CustomColors() const { return FCustomColors; }
  void SetCustomColors(const std::vector<std::string>& AListe) { FCustomColors = AListe; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions AOptions) { FOptions = AOptions; }

  // True when the user chose OK. A custom colour that is no hexadecimal number raises
  // EConvertError before the dialog opens, leaving Color and CustomColors as they were.
  // AAvantAffichage, when given, receives the dialog just before it is shown (tests, pictures).
  bool Execute(const std::function<void(TKVPickColorDialog*)>& AAvantAffichage = {});

private:
  TColor FColor = 0x0000FF;  // clRed
  std::vector<std::string> FCustomColors;
  TColorDialogOptions FOptions = 0;
};

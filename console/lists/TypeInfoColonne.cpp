/*
 * Sets up a list column and keeps its title and width settings consistent. Each constructor starts
 * from InitialiserDefauts, then records one way of sizing the column: pixels at 96 DPI, a number
 * of characters or a sample text. Only the pixel forms fill Largeur at once; with the others it
 * stays 0 until a width is computed. SetNombreDefaultChar switches an existing column to the
 * character rule.
 */
#include "console/lists/TypeInfoColonne.h"

KV_CLASSE_IMPL(TAbstractInfoColonneBase)

TAbstractInfoColonneBase::TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt,
                                                   const std::string& ATitreLong, std::int32_t ALargeur,
                                                   const std::string& AHint, bool AToujoursVisible, TGraphic* AImage)
{
  // Although virtual, the call runs this class's version during construction; a derived column's
  // override is not reached from here.
  InitialiserDefauts();
  Nom = ANom;
  AffecterTitres(ATitreCourt, ATitreLong);
  Largeur = FLargeurDefautDPI96 = ALargeur;
  FDefaultHintCelluleTitre = AHint;
  Autorisee = true;
  FEditable = true;
  ToujoursVisible = AToujoursVisible;
  FImage = AImage;
}

TAbstractInfoColonneBase::TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt,
                                                   const std::string& ATitreLong, const std::string& AHint,
                                                   std::int32_t ANombreDefaultChar, bool AToujoursVisible,
                                                   TGraphic* AImage)
{
  InitialiserDefauts();
  Nom = ANom;
  AffecterTitres(ATitreCourt, ATitreLong);
  FDefaultHintCelluleTitre = AHint;
  // Stored directly: SetNombreDefaultChar would ask GetLargeurDefaultAuDPI for a width, and during
  // construction that is the base version, which returns 0.
  FNombreDefaultChar = ANombreDefaultChar;
  Autorisee = true;
  FEditable = true;
  ToujoursVisible = AToujoursVisible;
  FImage = AImage;
}

TAbstractInfoColonneBase::TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt,
                                                   const std::string& ATitreLong,
                                                   const std::string& AChaineLargeurInitialeUC, const std::string& AHint,
                                                   bool AToujoursVisible, TGraphic* AImage)
{
  InitialiserDefauts();
  Nom = ANom;
  AffecterTitres(ATitreCourt, ATitreLong);
  ChaineLargeurInitialeUC = AChaineLargeurInitialeUC;
  FDefaultHintCelluleTitre = AHint;
  Autorisee = true;
  FEditable = true;
  ToujoursVisible = AToujoursVisible;
  FImage = AImage;
}

TAbstractInfoColonneBase::TAbstractInfoColonneBase(const std::string& ANom, std::int32_t ALargeur, const std::string& AHint)
{
  InitialiserDefauts();
  Nom = ANom;
  Largeur = FLargeurDefautDPI96 = ALargeur;
  FDefaultHintCelluleTitre = AHint;
  Autorisee = true;
  FEditable = true;
}

void TAbstractInfoColonneBase::InitialiserDefauts()
{
  NombreMinChar = 3;
  NombreMaxChar = 100;
  Borders = TColonneBorders{cbLeft, cbRight};
  DrawLines = true;
  DrawTitleLine = true;
  FTitrePicTxtPosition = ptpRightPicCenterTxt;
  FVantorFont.Reset();
}

void TAbstractInfoColonneBase::SetFixed(bool AValue)
{
  FFixed = AValue;
  // Releasing the column later does not bring ToujoursVisible back.
  if (AValue) ToujoursVisible = false;
}

void TAbstractInfoColonneBase::AffecterTitres(const std::string& ATitreCourt, const std::string& ATitreLong)
{
  TitreCourt = ATitreCourt.empty() ? ATitreLong : ATitreCourt;
  TitreLong = ATitreLong.empty() ? ATitreCourt : ATitreLong;
}

void TAbstractInfoColonneBase::SetNombreDefaultChar(std::int32_t AValue)
{
  FNombreDefaultChar = AValue;
  // Zero or a negative count is stored but leaves the width and its other sources alone.
  if (AValue <= 0) return;
  // The pixel default and the sample text are dropped before the width is asked for, so that the
  // character count is the rule left to apply.
  FLargeurDefautDPI96 = 0;
  ChaineLargeurInitialeUC.clear();
  // A width read from saved settings wins over the new default.
  if (!FLargeurLuePersistance) Largeur = GetLargeurDefaultAuDPI();
}

// PNG pictures of the console. TKVPngImage remembers the resource it was loaded from and
// is enlarged to the screen when loaded: when the total scale (logical DPI / 96 × device
// pixel ratio) exceeds 1 the picture is resampled to it and takes the device pixel ratio
// as its own, so its logical size is ScaleToDPI of the resource's and it stays sharp. A
// resource may come with a form drawn at twice the density, named after it with "@2x":
// a dense screen is then given those pixels (resampled to its scale when it is not 2)
// rather than an enlargement of the 1x ones.
// TGestionPngImage cuts state pictures out of a strip. Resources are Qt resources
// ":/images/<name>". Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <QImage>

#include "console/ui/draw/KVDraw6Etats.h"
#include "framework/core/Exceptions.h"
#include "platform/gui/Graphiques.h"

KV_RESOURCESTRING(KVPNGImage_RS_RessourceIntrouvable_S, "Ressource image introuvable : %s")
KV_RESOURCESTRING(KVPNGImage_RS_ImageIllisible_S, "Image illisible : %s")

KV_EXCEPTION_SIMPLE(EInvalidGraphic, Exception)

// The device pixel ratio of the primary screen times its logical DPI / 96.
double EchelleTotaleEcran();
// The device pixel ratio of the primary screen (1 without one).
double RatioEcran();
// The name of a resource's form drawn at twice the density.
std::string NomRessourceDense(const std::string& ANom);

class TKVPngImage : public TGraphic
{
public:
  TKVPngImage() = default;
  // An unnamed picture of those pixels (device pixel ratio 1).
  explicit TKVPngImage(QImage AImage);

  std::int32_t Width() const override { return FLargeur; }
  std::int32_t Height() const override { return FHauteur; }
  void Draw(TCanvas& ACanvas, const TRect& ARect) override;

  // Raises EInvalidGraphic when the resource is missing or unreadable.
  void LoadFromResourceNameNoDPI(const std::string& ANom);
  void LoadFromResourceName(const std::string& ANom);
  // The resource's "@2x" form, unscaled, at device pixel ratio 2 (so its logical size is
  // the 1x form's); false, the picture unchanged, when the resource has none.
  bool LoadDenseFromResourceName(const std::string& ANom);
  // PNG bytes; the name is forgotten. Raises EInvalidGraphic when unreadable.
  void LoadFromBytes(std::span<const std::uint8_t> AOctets);
  // The pixels as PNG.
  std::vector<std::uint8_t> SaveToBytes() const;
  std::unique_ptr<TKVPngImage> CloneNoDPI() const;
  std::unique_ptr<TKVPngImage> CloneDPI() const;
  // A TKVPngImage source gives its name and enlargement; any other only its pixels.
  void Assign(TGraphic& ASource);
  // ABitmap takes the picture's size, filled with the colour, the picture drawn over it
  // and that colour made transparent.
  void InitTransparentBitmap(TBitmap& ABitmap, TColor ATransparentColor);

  const std::string& NomRessource() const { return FNomRessource; }
  bool Upscaled() const { return FUpscaled; }
  // The colour type of the PNG it was read from (0 grey, 2 RGB, 3 palette, 4 grey and
  // alpha, 6 RGBA); for a picture made otherwise, 6 or 2 by its alpha channel.
  std::int32_t TypeCouleurPng() const { return FTypeCouleur; }
  const QImage& Image() const { return FImage; }
  // New pixels; the logical size becomes their size over their device pixel ratio.
  void DefinirImage(QImage AImage);
  // New pixels shown at the given logical size.
  void DefinirImage(QImage AImage, std::int32_t ALargeur, std::int32_t AHauteur);
  void DefinirNomRessource(std::string ANom) { FNomRessource = std::move(ANom); }

private:
  void AgrandirSelonDPI();

  QImage FImage;
  std::int32_t FLargeur = 0, FHauteur = 0;
  std::string FNomRessource;
  bool FUpscaled = false;
  std::int32_t FTypeCouleur = 6;
};

// One picture per state, owned by the control that holds the array; entries may be nil.
using TGraphicsEtats = std::array<std::unique_ptr<TKVPngImage>, NOMBRE_ETATS_FBI>;

class TGestionPngImage
{
public:
  TGestionPngImage() = delete;
  // Picture ANumero of a strip of ANombre equal pictures side by side (the remainder
  // columns at the right ignored) into AEtat; only truecolour strips (types 2 and 6).
  static void CopierGraphicEtatDepuisGraphicComplet(TKVPngImage& AEtat, const TKVPngImage& ABande,
                                                    std::int32_t ANumero, std::int32_t ANombre);
  // The entry of the state holds the state's picture at the current DPI; cut once per DPI.
  static void AddOrUpdateState(TGraphicsEtats& AEtats, const TKVPngImage* ABande, EnumFBITypeImage AEtat,
                               std::int32_t ANombre);
  // The strip shown when a strip resource cannot be loaded: six squares of side
  // AHauteur in the states' colours, each crossed by its two diagonals.
  static void GenericPngLoadFromRessError(TKVPngImage* AImage, std::int32_t AHauteur);
};

// Never raises: a picture that cannot be loaded is a 20 × 20 red square.
std::unique_ptr<TKVPngImage> ChargerPngRessource(const std::string& ANom);
// JPEG and bitmap resources (":/images/<name>"); raise EInvalidGraphic when unreadable.
std::unique_ptr<TBitmap> ChargerJpegRessource(const std::string& ANom);
std::unique_ptr<TBitmap> ChargerBitmapRessource(const std::string& ANom);
// Loads the JPEG resource into an existing picture. Qt's resources are the whole process's, so
// the module names nothing here; kept for callers that pass one.
void ChargerJpegDepuisRessource(const std::string& AModule, const std::string& ANom, TBitmap& AImage);

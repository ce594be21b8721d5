// Windows metafiles read from bytes and drawn as pictures: a WMF (placeable or not) is played
// by libwmf into a raster of the target's size, an EMF is played record by record onto the
// target by our own player (KVLecteurEmf) on QPainter, its frame mapped onto the target. Which
// of the two a picture is comes from its bytes, not from the name it was given.
//
// The size is the metafile's frame in pixels at 96 per inch, the density the layouts scale
// pictures from: the placeable header's bounding box and units per inch for a WMF (the extent
// of its drawing for one without that header), the frame in hundredths of a millimetre for an
// EMF (the extent of its drawing when its header's bounds do not hold it, see KVLecteurEmf); a size past MetafichierCoteMax pixels on a side is brought within it at the same
// proportions, the picture drawn smaller. Neither player sees bytes that have not been walked
// first: every record inside the data and the last one the end record, at most
// MetafichierEnregistrementsMax of them, an EMF record of a known type and consistent inside
// itself (libuemf's check, and the header's description and pixel format inside the header);
// anything else raises EInvalidGraphic with the reason, the picture unchanged.
// Nor does a playback draw more than a budget of pixel writes, in proportion to the target's
// pixels (below): libwmf's raster device clips nothing, so a wide pen, a coordinate scaled up
// by the window and viewport or a fill far outside the frame costs what it would cover, not
// what the picture shows; the EMF player counts each drawing by its bounding box within the
// target. A metafile past the budget at its own size is refused, and a playback past it at
// another size stops.
// libwmf is not handed what the bytes merely claim and it would trust: it is given the largest
// record the walk measured (it allocates by it). libuemf is opened by this unit (dlopen, kept
// out of the process's global scope, where its wmf_free would stand in for libwmf's); without
// it an EMF cannot be read. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/ui/draw/KVLecteurEmf.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Graphiques.h"

KV_RESOURCESTRING(KVMetafichier_RS_Illisible_S, "Métafichier illisible : %s")
KV_RESOURCESTRING(KVMetafichier_RS_TropDEnregistrements_D, "Métafichier illisible : plus de %d enregistrements")
KV_RESOURCESTRING(KVMetafichier_RS_TropCouteux_D,
                  "Métafichier refusé : dessin trop coûteux (plus de %d millions de pixels à écrire à sa taille)")

inline constexpr std::int32_t MetafichierCoteMax = 4096;
inline constexpr std::int32_t MetafichierEnregistrementsMax = 100000;
// The budget of one WMF playback onto W × H pixels, in pixel writes (a pixel tested against
// several clipping rectangles counts once per rectangle): MetafichierTravailParPixel for each
// of them up to MetafichierTravailPixelsMax, and MetafichierTravailMin more. At most about
// 570 million: a few seconds where a write takes 3 ns, its cost unclipped.
inline constexpr double MetafichierTravailParPixel = 128;
inline constexpr double MetafichierTravailPixelsMax = 2048.0 * 2048.0;
inline constexpr double MetafichierTravailMin = 32.0 * 1024 * 1024;

class TMetafichier : public TGraphic
{
public:
  TMetafichier();
  ~TMetafichier() override;

  // Raises EInvalidGraphic, the picture unchanged, when the bytes are no metafile that can
  // be read, or one past the bounds above.
  void LoadFromBytes(std::span<const std::uint8_t> AOctets);
  // An enhanced metafile (EMF), as opposed to a WMF.
  bool Enhanced() const { return FEnhanced; }

  std::int32_t Width() const override { return FLargeur; }
  std::int32_t Height() const override { return FHauteur; }
  // The picture stretched over the rectangle (a WMF is played at the rectangle's device
  // pixels, at most MetafichierCoteMax a side; an EMF's frame is mapped onto it, its drawing
  // clipped to it). A WMF that fails to play there, or whose playback there passes the
  // budget, draws nothing; an EMF past the budget stops where it was.
  void Draw(TCanvas& ACanvas, const TRect& ARect) override;

private:
  bool FEnhanced = false;
  std::int32_t FLargeur = 0, FHauteur = 0;
  // Its bytes, played again at each drawing; for a WMF, its frame in points (1/72 inch),
  // the part of libwmf's page that the picture shows.
  std::vector<std::uint8_t> FOctets;
  double FCadrePoints[4] = {0, 0, 0, 0};
  TEnTeteEmf FEnTeteEmf;  // an EMF's, read and measured once
};

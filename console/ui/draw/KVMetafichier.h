// Windows metafiles read from bytes and drawn as pictures: a WMF (placeable or not) is played
// by libwmf into a raster of the target's size, an EMF is turned into SVG by libemf2svg and
// drawn by Qt's SVG renderer. Which of the two a picture is comes from its bytes, not from
// the name it was given.
//
// The size is the metafile's frame in pixels at 96 per inch, the density the layouts scale
// pictures from: the placeable header's bounding box and units per inch for a WMF (the extent
// of its drawing for one without that header), the frame in hundredths of a millimetre for an
// EMF. Neither library sees bytes that have not been walked first: every record inside the
// data and the last one the end record, at most MetafichierEnregistrementsMax of them, an EMF
// record of a known type and consistent inside itself (libuemf's check, and the header's
// description and pixel format inside the header), and a size of at most MetafichierCoteMax
// pixels a side; anything else raises EInvalidGraphic with the reason, the picture unchanged.
// Nor does libwmf draw more than a budget of pixel writes, in proportion to the target's
// pixels (below): its raster device clips nothing, so a wide pen, a coordinate scaled up by
// the window and viewport or a fill far outside the frame costs what it would cover, not
// what the picture shows. Each of its drawing calls is counted from the call's own
// coordinates before it is made; a WMF past the budget at its own size is refused, and a
// playback past it at another size stops.
// The libraries are not handed what the bytes merely claim and they would trust: libwmf is
// given the largest record the walk measured (it allocates by it), libemf2svg no description
// offset without a description. libemf2svg and libuemf are opened by this unit (dlopen, kept
// out of the process's global scope, where libuemf's wmf_free would stand in for libwmf's);
// without them an EMF cannot be read. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "console/ui/draw/KVPNGImage.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Graphiques.h"

class QSvgRenderer;

KV_RESOURCESTRING(KVMetafichier_RS_Illisible_S, "Métafichier illisible : %s")
KV_RESOURCESTRING(KVMetafichier_RS_TropGrand_DDD, "Métafichier trop grand : %d × %d pixels (au plus %d par côté)")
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
  // pixels, at most MetafichierCoteMax a side). A metafile that fails to play there, or
  // whose playback there passes the budget, draws nothing.
  void Draw(TCanvas& ACanvas, const TRect& ARect) override;

private:
  bool FEnhanced = false;
  std::int32_t FLargeur = 0, FHauteur = 0;
  // A WMF: its bytes, played again at each drawing, and its frame in points (1/72 inch),
  // the part of libwmf's page that the picture shows.
  std::vector<std::uint8_t> FOctets;
  double FCadrePoints[4] = {0, 0, 0, 0};
  // An EMF: its drawing.
  std::unique_ptr<QSvgRenderer> FSvg;
};

// An enhanced metafile (EMF) played onto a QPainter, record by record, as the format defines
// the picture: the header's frame (hundredths of a millimetre) is the part of the reference
// device (its size in pixels and in millimetres) that is mapped onto the target rectangle, and
// each drawing goes through the world transform, then the window and viewport of its map
// mode, onto that device. Drawings outside the frame are clipped to the target.
// The header's bounds say where on that device the drawing lies. A writer may count them, and
// the frame made from them, in its logical units while its window and viewport scale the
// drawing (libemf, behind pstoedit's default form: twips in the header, a fifteenth of them on
// the device, and clamped to 16 bits), so that the drawing lies outside its own frame. A
// header that does not hold its drawing says nothing of the picture: its frame is then the
// drawing's extent (CadrerEmf), as a WMF without a placeable header is its drawing's.
//
// The records must have been walked first (each inside the data, consistent inside itself,
// the first the header and the last EMR_EOF, as TMetafichier does with libuemf's check):
// the player reads them again with bounds of its own, and a record it cannot use is skipped.
// Pens, brushes (solid, hatched, from a bitmap), fonts, paths, clipping (rectangles, regions,
// paths), saved states, lines, curves, shapes, texts and bitmaps (DIB, through Qt's BMP reader)
// are played; palettes, colour adjustment and raster operations other than a copy are not.
// A playback costs at most ATravailMax pixel writes, each drawing counted by its bounding box
// clipped to the target, and a wide pen's stroke by its whole length besides: past it, the
// playback stops. Main thread only.
#pragma once

#include <cstdint>
#include <span>

class QPainter;
class QRectF;

// The header's frame and the reference device, as read from the first record. The header's
// bounds (device units) only say where the drawing lies inside the frame: the picture is the
// frame, never the bounds stretched over it.
struct TEnTeteEmf
{
  std::int32_t Bornes[4] = {0, 0, -1, -1};  // the reference device's pixels, inclusive
  std::int32_t Cadre[4] = {0, 0, 0, 0};     // hundredths of a millimetre
  double PixelsParMmX = 96.0 / 25.4, PixelsParMmY = 96.0 / 25.4;
};

// AOctets holds at least the header's 88 bytes.
TEnTeteEmf LireEnTeteEmf(std::span<const std::uint8_t> AOctets);

// Measures where the walked records of AOctets draw on the reference device, painting
// nothing. Where the drawing passes the header's bounds (its frame when they are empty or
// degenerate), its extent, pens and glyphs included, becomes AEnTete's frame, and the result
// is true. A measure past ATravailMax (records, points and glyphs) changes nothing.
bool CadrerEmf(std::span<const std::uint8_t> AOctets, TEnTeteEmf& AEnTete, double ATravailMax);

// Plays the walked records of AOctets with AEnTete's frame onto ACible (in the painter's
// coordinates); false when the playback stopped past ATravailMax.
bool JouerEmf(std::span<const std::uint8_t> AOctets, const TEnTeteEmf& AEnTete, QPainter& APeintre,
              const QRectF& ACible, double ATravailMax);

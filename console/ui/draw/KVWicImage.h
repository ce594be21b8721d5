// Pictures enlarged to the screen's DPI with good quality: a separable cubic
// (Catmull-Rom) resampler on premultiplied ARGB, so the alpha channel survives and a
// transparent edge does not bleed colour. It fails only for lack of memory, raised with
// the imaging-codec message of that error code.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"

class QImage;
class TGraphic;

KV_RESOURCESTRING(KVWicImage_RS_WindowsCodecsErr, "Erreur lors de l'utilisation de windowscodecs.dll (ERR %s)")

inline constexpr std::uint32_t WINCODEC_ERR_OUTOFMEMORY = 0x8007000E;
inline constexpr std::uint32_t WINCODEC_ERR_UNKNOWNIMAGEFORMAT = 0x88982F07;

KV_EXCEPTION_SIMPLE(EErreurImageWic, Exception)

// The name of an imaging-codec error code, "Unknown WinCodec Error" for any other value.
std::string NomErreurWic(std::uint32_t ACode);
// "Erreur lors de l'utilisation de windowscodecs.dll (ERR <name>)".
std::string MessageErreurWic(std::uint32_t ACode);

// The picture resampled to ALargeur × AHauteur (both > 0), in premultiplied ARGB; raises
// EErreurImageWic when memory runs out.
QImage ImageRedimensionnee(const QImage& ASource, std::int32_t ALargeur, std::int32_t AHauteur);
// Resizes a bitmap or a PNG image in place; nothing when the size is its own or a side
// is 1 or less, or for a picture of another kind. Raises as above, the picture unchanged.
void RedimensionnerGraphic(TGraphic& AGraphic, std::int32_t ALargeur, std::int32_t AHauteur);

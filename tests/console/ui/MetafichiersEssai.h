// Small Windows metafiles written record by record, for the tests and the gallery: a
// placeable WMF and an EMF of a given size in pixels at 96 per inch, each painted in two
// halves of solid colour without an outline, and the pieces to break them with.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/core/CustomFormateurTexte.h"

namespace metafichiers_essai
{
// A GDI colour: 0x00BBGGRR.
constexpr std::uint32_t Rouge = 0x000000FF, Bleu = 0x00FF0000, Vert = 0x0000FF00, Magenta = 0x00FF00FF;

struct Octets
{
  std::vector<std::uint8_t> V;
  void U16(std::uint32_t A)
  {
    V.push_back(static_cast<std::uint8_t>(A));
    V.push_back(static_cast<std::uint8_t>(A >> 8));
  }
  void U32(std::uint32_t A)
  {
    U16(A & 0xFFFF);
    U16(A >> 16);
  }
  void I32(std::int32_t A) { U32(static_cast<std::uint32_t>(A)); }
};

// One WMF record: its size in 16-bit words, its function, its parameters.
inline void EnregistrementWmf(Octets& A, std::uint16_t AFonction, std::initializer_list<std::int32_t> AParametres)
{
  A.U32(static_cast<std::uint32_t>(3 + AParametres.size()));
  A.U16(AFonction);
  for (std::int32_t p : AParametres) A.U16(static_cast<std::uint32_t>(p) & 0xFFFF);
}

// The records of a WMF of ALargeur × AHauteur logical units, up to and including META_EOF
// (without it when AFin is false); AEnPlus more window-origin records before the end.
inline Octets EnregistrementsWmf(std::int32_t ALargeur, std::int32_t AHauteur, std::uint32_t AGauche,
                                 std::uint32_t ADroite, std::int32_t AEnPlus = 0, bool AFin = true)
{
  Octets r;
  const std::int32_t milieu = ALargeur / 2;
  EnregistrementWmf(r, 0x020B, {0, 0});               // SetWindowOrg (y, x)
  EnregistrementWmf(r, 0x020C, {AHauteur, ALargeur});  // SetWindowExt (y, x)
  EnregistrementWmf(r, 0x02FA, {5, 0, 0, 0, 0});      // CreatePenIndirect PS_NULL
  EnregistrementWmf(r, 0x012D, {0});                  // SelectObject
  const auto pave = [&](std::uint32_t ACouleur, std::int32_t AG, std::int32_t AD)
  {
    // CreateBrushIndirect BS_SOLID, SelectObject, Rectangle (bottom, right, top, left), DeleteObject.
    EnregistrementWmf(r, 0x02FC, {0, static_cast<std::int32_t>(ACouleur & 0xFFFF), static_cast<std::int32_t>(ACouleur >> 16), 0});
    EnregistrementWmf(r, 0x012D, {1});
    EnregistrementWmf(r, 0x041B, {AHauteur, AD, 0, AG});
    EnregistrementWmf(r, 0x01F0, {1});
  };
  pave(AGauche, 0, milieu);
  pave(ADroite, milieu, ALargeur);
  for (std::int32_t i = 0; i < AEnPlus; ++i) EnregistrementWmf(r, 0x020B, {0, 0});
  if (AFin) EnregistrementWmf(r, 0x0000, {});
  return r;
}

// The WMF header (18 bytes) before records of AMots 16-bit words.
inline void EnTeteWmf(Octets& A, std::size_t AMots)
{
  A.U16(1);  // in memory
  A.U16(9);  // header words
  A.U16(0x0300);
  A.U32(static_cast<std::uint32_t>(9 + AMots));
  A.U16(2);  // objects
  A.U32(8);  // largest record
  A.U16(0);
}

// A placeable WMF of the records (META_EOF included): ALargeur × AHauteur logical units at 96
// per inch, so as many pixels.
inline std::vector<std::uint8_t> WmfPlacable(std::int32_t ALargeur, std::int32_t AHauteur, const Octets& AEnregistrements)
{
  Octets o;
  o.U32(0x9AC6CDD7);
  o.U16(0);
  for (std::int32_t v : {0, 0, ALargeur, AHauteur}) o.U16(static_cast<std::uint32_t>(v) & 0xFFFF);
  o.U16(96);
  o.U32(0);
  std::uint16_t somme = 0;
  for (std::size_t i = 0; i < 20; i += 2) somme ^= static_cast<std::uint16_t>(o.V[i] | (o.V[i + 1] << 8));
  o.U16(somme);
  EnTeteWmf(o, AEnregistrements.V.size() / 2);
  o.V.insert(o.V.end(), AEnregistrements.V.begin(), AEnregistrements.V.end());
  return o.V;
}

// The two halves on ALargeur × AHauteur pixels.
inline std::vector<std::uint8_t> Wmf(std::int32_t ALargeur = 40, std::int32_t AHauteur = 20,
                                     std::uint32_t AGauche = Rouge, std::uint32_t ADroite = Bleu,
                                     std::int32_t AEnPlus = 0, bool AFin = true)
{
  return WmfPlacable(ALargeur, AHauteur, EnregistrementsWmf(ALargeur, AHauteur, AGauche, ADroite, AEnPlus, AFin));
}

// The same drawing without the placeable header.
inline std::vector<std::uint8_t> WmfSansEnTetePlacable(std::int32_t ALargeur = 40, std::int32_t AHauteur = 20)
{
  const Octets r = EnregistrementsWmf(ALargeur, AHauteur, Rouge, Bleu);
  Octets o;
  EnTeteWmf(o, r.V.size() / 2);
  o.V.insert(o.V.end(), r.V.begin(), r.V.end());
  return o.V;
}

// An EMF whose frame is ALargeur × AHauteur pixels at 96 per inch (its device units are
// pixels), without its end record when AFin is false.
inline std::vector<std::uint8_t> Emf(std::int32_t ALargeur = 40, std::int32_t AHauteur = 20,
                                     std::uint32_t AGauche = Vert, std::uint32_t ADroite = Magenta, bool AFin = true)
{
  Octets r;
  const auto pinceau = [&](std::uint32_t ACouleur)
  {
    r.U32(39);  // EMR_CREATEBRUSHINDIRECT: handle, style, colour, hatch
    r.U32(24);
    r.U32(1);
    r.U32(0);
    r.U32(ACouleur);
    r.U32(0);
    r.U32(37);  // EMR_SELECTOBJECT
    r.U32(12);
    r.U32(1);
  };
  const auto rectangle = [&](std::int32_t AG, std::int32_t AD)
  {
    r.U32(43);  // EMR_RECTANGLE
    r.U32(24);
    for (std::int32_t v : {AG, 0, AD, AHauteur}) r.I32(v);
    r.U32(40);  // EMR_DELETEOBJECT
    r.U32(12);
    r.U32(1);
  };
  r.U32(37);  // EMR_SELECTOBJECT NULL_PEN
  r.U32(12);
  r.U32(0x80000008);
  pinceau(AGauche);
  rectangle(0, ALargeur / 2);
  pinceau(ADroite);
  rectangle(ALargeur / 2, ALargeur);
  if (AFin)
  {
    r.U32(14);  // EMR_EOF: no palette
    r.U32(20);
    r.U32(0);
    r.U32(16);
    r.U32(20);
  }
  const auto centiemes = [](std::int32_t APixels)
  { return static_cast<std::int32_t>(std::lround(APixels * 2540.0 / 96.0)); };
  Octets o;
  o.U32(1);  // EMR_HEADER
  o.U32(88);
  for (std::int32_t v : {0, 0, ALargeur, AHauteur}) o.I32(v);                          // bounds
  for (std::int32_t v : {0, 0, centiemes(ALargeur), centiemes(AHauteur)}) o.I32(v);  // frame
  o.U32(0x464D4520);
  o.U32(0x10000);
  o.U32(static_cast<std::uint32_t>(88 + r.V.size()));
  o.U32(AFin ? 10 : 9);
  o.U16(2);
  o.U16(0);
  o.U32(0);
  o.U32(0);
  o.U32(0);
  for (std::int32_t v : {1024, 768, 271, 203}) o.I32(v);  // device: 96 per inch
  o.V.insert(o.V.end(), r.V.begin(), r.V.end());
  return o.V;
}

// An img element of kind "x-wmf" or "x-emf" holding the bytes.
inline std::string Img(const char* AGenre, const std::vector<std::uint8_t>& AOctets)
{
  return std::string("<img src=\"data:image/") + AGenre + ";base64," + EncoderBase64(AOctets) + "\">";
}
}  // namespace metafichiers_essai

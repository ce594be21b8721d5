// Texts placed and drawn in rectangles: one set of drawing flags (single line, no
// ellipsis, halo), length limits, alignment with vertical centring, measuring at a
// given DPI or by the ink of the glyphs, fitting a font height to a width, and the
// captions of frames, panels and forms.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/draw/MesureTexteDPI.h"
#include "platform/gui/Graphiques.h"

enum TypePCaptionFormat : std::uint8_t { pcfDefault, pcfMainInformation, pcfCustomized };

// Drawing flags.
inline constexpr std::uint32_t DESSIN_LIGNE_SIMPLE = 1, DESSIN_SANS_ELLIPSE = 2, DESSIN_HALO = 4;
// Alignment codes: 0 left, 1 right, 2 centre; as a placement, 3 ends the text at x.
inline constexpr std::int32_t LONGUEUR_MAX_LIGNE_SIMPLE = 2000, LONGUEUR_MAX_TEXTE = 43679;

std::uint32_t FormatDrawText(const std::string& ATexte, std::int32_t AAlignement, std::uint32_t AFlags);
std::string LimiterTexte(const std::string& ATexte, std::uint32_t AFlags);
// The text's measured rectangle at (x, y); a width of 0 takes the text's own. Sets the
// canvas font's style; draws nothing.
TRect RectTexteEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ALargeur,
                       const std::string& ATexte, std::int32_t AAlignement, TFontStyles AStyle, std::uint32_t AFlags);
TRect DessinerTexteAvecHalo(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::uint32_t AFormat,
                            std::uint32_t AFlags, TColor ACouleurHalo);
TRect DessinerTexteEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ALargeur,
                           std::int32_t AHauteur, const std::string& ATexte, std::int32_t APlacement, TFontStyles AStyle,
                           std::uint32_t AFlags, TColor ACouleurHalo);
TRect DrawTextInRectEx(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t APlacement,
                       TFontStyles AStyle, std::uint32_t AFlags, TColor ACouleurHalo);
// Centred vertically; a text wider than the rectangle is drawn from its left.
TRect DrawTextInRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t AAlignement,
                     std::uint32_t AFlags, TColor ACouleurHalo);
void TexteAvecHaloEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, const std::string& ATexte,
                          TColor ACouleurTexte, TColor ACouleurHalo, std::int32_t ADistance);
// ATaille: in, the maximum width (cx) and the font height (cy); out, the text's extent.
// The height never goes below 3; true when the text fits.
bool AjusterHauteurPolice(TCanvas& ACanvas, TSize& ATaille, const std::string& ATexte);
// The box of the glyphs' ink for the text written at (0, 0); false (ordinary extent,
// origin 0) when there is no ink.
bool EtendueEncreTexte(TCanvas& ACanvas, const std::string& ATexte, TSize& ATaille, TPoint& AOrigine);
void PreparerPoliceLibelle(TCanvas& ACanvas, TypePCaptionFormat AFormat);
// Erases the previous caption rectangle with the background, then draws the caption
// placed by the alignments; ARectLibelle receives where it went (empty without caption).
void DessinerLibelle(TCanvas& ACanvas, TColor ACouleurFond, const TRect& ARectClient, const std::string& ALibelle,
                     std::int32_t AAlignHorizontal, std::int32_t AAlignVertical, TypePCaptionFormat AFormat,
                     TRect& ARectLibelle);

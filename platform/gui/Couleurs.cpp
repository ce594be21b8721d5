/*
 * Turns control-library colours into text for display and into plain RGB or QColor values for
 * painting. Names come from a fixed table searched from the top, while system colours are looked
 * up in the application's palette at each call, so a change of palette shows at the next
 * conversion. EnQColor goes through ColorToRGB, so both give the same colour.
 */
#include "platform/gui/Couleurs.h"
#include "platform/gui/CouleursQt.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdio>

namespace
{
struct TNomCouleur
{
  TColor Couleur;
  const char* Nom;
};

constexpr TNomCouleur NOMS[] = {
    {0x000000, "clBlack"},     {0x000080, "clMaroon"},   {0x008000, "clGreen"},       {0x008080, "clOlive"},
    {0x800000, "clNavy"},      {0x800080, "clPurple"},   {0x808000, "clTeal"},        {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},    {0x0000FF, "clRed"},      {0x00FF00, "clLime"},        {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},      {0xFF00FF, "clFuchsia"},  {0xFFFF00, "clAqua"},        {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"},       {0xA4A0A0, "clMedGray"},
    {clNone, "clNone"},        {clDefault, "clDefault"}, {clMenu, "clMenu"},          {clWindow, "clWindow"},
    {clWindowText, "clWindowText"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},  {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
};

QPalette::ColorRole Role(TColor ACouleur)
{
  switch (ACouleur)
  {
    case clMenu:
    case clBtnFace: return QPalette::Button;
    case clWindow: return QPalette::Base;
    case clHighlight: return QPalette::Highlight;
    case clHighlightText: return QPalette::HighlightedText;
    case clBtnText: return QPalette::ButtonText;
    case clGrayText: return QPalette::PlaceholderText;
    default: return QPalette::WindowText;
  }
}
}  // namespace

std::string ColorToString(TColor ACouleur)
{
  for (const auto& n : NOMS)
    if (n.Couleur == ACouleur) return n.Nom;
  char texte[16];
  // Eight digits keep the high byte visible: 0x123456 gives "$00123456".
  std::snprintf(texte, sizeof texte, "$%.8X", static_cast<std::uint32_t>(ACouleur));
  return texte;
}

TColor ColorToRGB(TColor ACouleur)
{
  // Neither value has the high byte 0xFF, so the mask below would otherwise take them for plain
  // colours: clDefault (0x20000000) would come out as 0, black.
  if (ACouleur == clNone || ACouleur == clDefault) return clWhite;
  if (!EstCouleurSysteme(ACouleur)) return ACouleur & 0xFFFFFF;
  const QPalette palette = QGuiApplication::palette();
  // The Active group is asked for whatever the window's state, so colours do not change with
  // focus.
  const QColor c = palette.color(QPalette::Active, Role(ACouleur));
  return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
             static_cast<std::uint8_t>(c.blue()));
}

QColor EnQColor(TColor ACouleur)
{
  const TColor c = ColorToRGB(ACouleur);
  return QColor(RougeDe(c), VertDe(c), BleuDe(c));
}

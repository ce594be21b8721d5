/*
 * Converts design sizes at 96 DPI to the current logical DPI and puts controls and forms into
 * their default look. Most scaling goes through ScaleToGivenDPI; menu-sized text uses the measured
 * height of a digit instead. The DPI is asked again at each call, so results follow the main form
 * from one screen to another, and a size computed earlier must be computed again.
 * TypeTailleCibleDPI does this for a stored size, by keeping the DPI it was set at.
 */
#include "console/ui/draw/KVDPI.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QWidget>

#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Theme.h"

namespace
{
constexpr double DPI_CONCEPTION = 96.0;
constexpr double HAUTEUR_ZERO_A_96 = 14.0;
}  // namespace

std::int32_t DPICourant()
{
  if (QWidget* principale = Ecran::FormePrincipale()) return Ecran::PixelsPerInchDe(principale);
  return Ecran::PixelsPerInch();
}

bool EstHautDPI() { return DPICourant() > 96; }

std::int32_t ScaleToDPI(std::int32_t AValeur) { return ScaleToGivenDPI(AValeur, DPICourant()); }

std::int32_t ScaleToGivenDPI(std::int32_t AValeur, std::int32_t ADPI)
{
  // The cast drops the fraction: 20 at 120 DPI gives 25, but 11 gives 13 (13.75). Scaling a result
  // again therefore adds a second loss.
  return static_cast<std::int32_t>(static_cast<double>(AValeur) * ADPI / DPI_CONCEPTION);
}

std::int32_t ScaleToFontHeight(std::int32_t AValeur)
{
  if (!EstHautDPI()) return AValeur;
  TFont police;
  InitialiserPoliceStandard(&police);
  const double hauteur = TextExtentDPI(police, "0", DPICourant()).cy;
  // If "0" measures 21 pixels at the current DPI, the ratio is 1.5 and 10 becomes 15.
  return static_cast<std::int32_t>(AValeur * (hauteur / HAUTEUR_ZERO_A_96));
}

std::int32_t HauteurStandardDPI() { return ScaleToDPI(20); }

std::int32_t HauteurCocheMenuDPI()
{
  QWidget* principale = Ecran::FormePrincipale();
  QStyle* style = principale ? principale->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, principale);
}

void PreparerControleSkin(TKVControle* AControle, TStyleElements AElements)
{
  if (!AControle) return;
  AControle->SetParentBackground(false);
  AControle->SetParentDoubleBuffered(false);
  AControle->SetDoubleBuffered(false);
  AControle->SetStyleElements(AElements);
}

void PreparerControleSkinTailleDefaut(TKVControle* AControle, TStyleElements AElements)
{
  if (!AControle) return;
  PreparerControleSkin(AControle, AElements);
  AControle->SetBounds(AControle->Left(), AControle->Top(), 60, 20);
}

void PreparerBoutonSkin(TKVControle* AControle)
{
  if (!AControle) return;
  PreparerControleSkin(AControle, seClient | seBorder);
  AControle->SetBounds(AControle->Left(), AControle->Top(), 69, 22);
}

void AppliquerAspectStandard(TKVControle* AForme)
{
  if (!AForme) return;
  AForme->SetColor(EstModeSombre() ? clBlack : CouleursNeutres[0]);
  // Without the system's frame themes the form keeps no styled element; the window
  // needs no recreation here, Qt applies the change to the live widget.
  const TStyleElements elements = RestrictionsApiWindows.SansThemeZoneNCFenetres ? TStyleElements{0} : TStyleElements{seBorder};
  PreparerControleSkin(AForme, elements);
  AForme->SetPixelsPerInch(96);
  // The font's PPI is read before the whole font is replaced and put back afterwards, so only the
  // look changes; AppliquerFont comes last to take the finished font.
  const std::int32_t ppi = AForme->Font().PixelsPerInch();
  AForme->Font() = PoliceStandardForme();
  AForme->Font().SetPixelsPerInch(ppi);
  AForme->AppliquerFont();
}

TFont PoliceStandardForme()
{
  TFont f;
  InitialiserPoliceStandard(&f);
  f.SetHeight(-ScaleToDPI(11));
  return f;
}

void AppliquerPoliceApplication() { Theme::DefinirPolice(PoliceStandardForme().EnQFont()); }

// FPPIHauteur is initialised from FPPILargeur, which works because the class declares FPPILargeur
// first; keep that order.
TypeTailleCibleDPI::TypeTailleCibleDPI(TKVControle* AControle)
    : FPPILargeur(AControle ? AControle->CurrentPPI() : 96),
      FPPIHauteur(FPPILargeur),
      FControle(AControle)
{
}

// 0 means that no DPI is kept, and Lire then counts the size as designed at 96.
std::int32_t TypeTailleCibleDPI::PPIEnregistrement() const
{
  if (!FControle || FControle->EnEtat(csDesigning)) return 0;
  return FControle->CurrentPPI();
}

void TypeTailleCibleDPI::SetLargeur(std::int32_t AValeur)
{
  FLargeur = AValeur;
  FPPILargeur = PPIEnregistrement();
}

void TypeTailleCibleDPI::SetHauteur(std::int32_t AValeur)
{
  FHauteur = AValeur;
  FPPIHauteur = PPIEnregistrement();
}

std::int32_t TypeTailleCibleDPI::Lire(std::int32_t AValeur, std::int32_t APPI) const
{
  if (!FControle || FControle->EnEtat(csDesigning)) return AValeur;
  // A size set at design time (no DPI kept) was designed at 96.
  const double ppi = APPI > 0 ? APPI : DPI_CONCEPTION;
  // A width of 100 set at 96 DPI reads 150 at 144. The stored value is left as it was set, so
  // repeated DPI changes do not pile up rounding losses.
  return static_cast<std::int32_t>(static_cast<double>(AValeur) * FControle->CurrentPPI() / ppi);
}

std::int32_t TypeTailleCibleDPI::GetLargeur() const { return Lire(FLargeur, FPPILargeur); }
std::int32_t TypeTailleCibleDPI::GetHauteur() const { return Lire(FHauteur, FPPIHauteur); }

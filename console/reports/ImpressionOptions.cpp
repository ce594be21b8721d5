#include "console/reports/ImpressionOptions.h"

#include <cmath>

#include <QPrinter>

#include "console/printing/Imprimante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Proprietes.h"
#include "framework/transport/Type_LoginChiffre.h"

#if __has_include("console/printing/ImpressionDessin.h")
#include "console/printing/ImpressionDessin.h"
#define IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR 1
#else
enum TypeUniteImp : std::uint8_t { impCentimetre, impPixel, impInch };
#endif

KV_RESOURCESTRING(ImpressionOptions_RS_SansConvertisseur, "Aucune conversion d'unités d'impression en cours")

namespace
{
#if IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR
// The converter of the generation in progress; options asked for pixels outside one
// have no device to measure against.
const TConvertisseurUnitesImp& ImpressionOptions_Convertisseur()
{
  const TConvertisseurUnitesImp* c = ConvertisseurCourant();
  if (!c) throw EInvalidOperation(ImpressionOptions_RS_SansConvertisseur);
  return *c;
}
#endif

// Delphi's Round: halves to the even neighbour.
[[maybe_unused]] std::int32_t ImpressionOptions_Arrondir(double AValeur) { return static_cast<std::int32_t>(std::nearbyint(AValeur)); }

// Reads a key only when it exists.
[[maybe_unused]] bool ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, TProprietes::TypeValeurProp& AValeur)
{
  if (!AProps.ProprieteExiste(ACle)) return false;
  AValeur = AProps.GetAvecException(ACle);
  return true;
}

[[maybe_unused]] void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, bool& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnBoolean();
}

[[maybe_unused]] void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, std::int32_t& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnInteger();
}

[[maybe_unused]] void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, double& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnDouble();
}

[[maybe_unused]] void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, std::string& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnString();
}

// A one-byte enumeration or a small integer stored as an integer.
template <class T>
void ImpressionOptions_LireOrdinal(const TProprietes& AProps, std::string_view ACle, T& AValeur)
{
  std::int32_t v = static_cast<std::int32_t>(AValeur);
  ImpressionOptions_Lire(AProps, ACle, v);
  AValeur = static_cast<T>(v);
}

// The node under ACle, or nullptr when it does not exist.
[[maybe_unused]] const TProprietes* ImpressionOptions_Noeud(const TProprietes& AProps, std::string_view ACle)
{
  TProprietes::TypeValeurProp v;
  return ImpressionOptions_Lire(AProps, ACle, v) ? v.EnProprietes() : nullptr;
}

// A new node under ACle, owned by AProps.
[[maybe_unused]] TProprietes& ImpressionOptions_AjouterNoeud(TProprietes& AProps, std::string_view ACle)
{
  auto* noeud = new TProprietes;
  AProps.Ajouter(ACle, TProprietes::TypeValeurProp(noeud));
  return *noeud;
}

[[maybe_unused]] std::string ImpressionOptions_Joindre(const std::vector<std::string>& ALignes)
{
  std::string r;
  for (std::size_t i = 0; i < ALignes.size(); ++i)
  {
    if (i > 0) r += "\r\n";
    r += ALignes[i];
  }
  return r;
}

// Lines end at CR LF, CR or LF; a final line break makes no empty line.
[[maybe_unused]] std::vector<std::string> ImpressionOptions_Separer(const std::string& ATexte)
{
  std::vector<std::string> r;
  std::size_t debut = 0, i = 0;
  while (i < ATexte.size())
  {
    const char c = ATexte[i];
    if (c == '\r' || c == '\n')
    {
      r.emplace_back(ATexte.substr(debut, i - debut));
      if (c == '\r' && i + 1 < ATexte.size() && ATexte[i + 1] == '\n') ++i;
      debut = ++i;
    }
    else
      ++i;
  }
  if (debut < ATexte.size()) r.emplace_back(ATexte.substr(debut));
  return r;
}

template <class T>
const T& ImpressionOptions_MemeClasse(const TOptionsCible& ASource)
{
  const auto* s = dynamic_cast<const T*>(&ASource);
  if (!s) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  return *s;
}
}  // namespace

// ---------------------------------------------------------------------------
// TPoliceImpression

TPoliceImpression::TPoliceImpression(std::string ANom, TypePica ATailleSouhaitee, TypePica ATailleMin)
  : FTailleSouhaitee(ATailleSouhaitee), FTailleMin(ATailleMin), FNom(std::move(ANom))
{
}

std::int32_t TPoliceImpression::TailleSouhaiteeEnPixels(TypePica ADelta) const
{
#if IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR
  return ImpressionOptions_Convertisseur().PicasEnPixelsY(FTailleSouhaitee + ADelta);
#else
  (void)ADelta;
  return 0;
#endif
}

std::int32_t TPoliceImpression::TailleMinEnPixels() const
{
#if IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR
  return ImpressionOptions_Convertisseur().PicasEnPixelsY(FTailleMin);
#else
  return 0;
#endif
}

void TPoliceImpression::Assign(const TPoliceImpression& ASource)
{
  FTailleSouhaitee = ASource.FTailleSouhaitee;
  FTailleMin = ASource.FTailleMin;
  FNom = ASource.FNom;
}

void TPoliceImpression::LireProps(const TProprietes& AProps)
{
  ImpressionOptions_Lire(AProps, "TailleSouhaitee", FTailleSouhaitee);
  ImpressionOptions_Lire(AProps, "TailleMin", FTailleMin);
  ImpressionOptions_Lire(AProps, "Nom", FNom);
}

void TPoliceImpression::EcrireProps(TProprietes& AProps) const
{
  AProps.Ajouter("TailleSouhaitee", FTailleSouhaitee);
  AProps.Ajouter("TailleMin", FTailleMin);
  AProps.Ajouter("Nom", FNom);
}

// ---------------------------------------------------------------------------
// TMargesBase and its kinds

TMargesBase::TMargesBase(double AGauche, double AHaut, double ADroite, double ABas)
  : FVals{AGauche, AHaut, ADroite, ABas}, FUnite(impCentimetre)
{
}

double TMargesBase::GetValeur(int APosition) const { return FVals.at(static_cast<std::size_t>(APosition)); }

void TMargesBase::SetValeur(int APosition, double AValeur) { FVals.at(static_cast<std::size_t>(APosition)) = AValeur; }

std::int32_t TMargesBase::GetValeurEnPixels(int APosition) const
{
  const double v = GetValeur(APosition);
  const bool horizontale = APosition % 2 == 0;
  switch (FUnite)
  {
    case impPixel:
      return static_cast<std::int32_t>(std::floor(v + 0.5));
#if IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR
    case impCentimetre:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      return horizontale ? c.CentimetresEnPixelsX(v) : c.CentimetresEnPixelsY(v);
    }
    case impInch:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      return horizontale ? c.InchesEnPixelsX(v) : c.InchesEnPixelsY(v);
    }
#endif
    default:
      (void)horizontale;
      return 0;
  }
}

void TMargesBase::SetValeurEnPixels(int APosition, std::int32_t APixels)
{
  (void)GetValeur(APosition);
  FUnite = impPixel;
  FVals[static_cast<std::size_t>(APosition)] = APixels;
}

double TMargesBase::EnMillimetres(double AValeur, bool AEstHorizontale) const
{
  switch (FUnite)
  {
    case impCentimetre:
      return AValeur * 10;
    case impInch:
      return AValeur / 0.3937007874015748 * 10;
#if IMPRESSION_OPTIONS_AVEC_CONVERTISSEUR
    case impPixel:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      const std::int32_t pixels = ImpressionOptions_Arrondir(AValeur);
      return AEstHorizontale ? c.PixelsEcranXEnMillimetres(c.PixelsEnPixelsEcranX(pixels))
                             : c.PixelsEcranYEnMillimetres(c.PixelsEnPixelsEcranY(pixels));
    }
#endif
    default:
      (void)AEstHorizontale;
      return 0;
  }
}

double TMargesBase::GetValeurEnMillimetres(int APosition) const
{
  return EnMillimetres(GetValeur(APosition), APosition % 2 == 0);
}

void TMargesBase::Assign(const TMargesBase& ASource)
{
  FUnite = ASource.FUnite;
  FVals = ASource.FVals;
}

TMarges::TMarges(double AGauche, double AHaut, double ADroite, double ABas) : TMargesBase(AGauche, AHaut, ADroite, ABas) {}

TMargesHautEtBas::TMargesHautEtBas(double AHaut, double ABas) : TMargesBase(0, AHaut, 0, ABas) {}

TMargeVerticale::TMargeVerticale(double AVertical) : TMargesBase(0, AVertical, 0, 0) {}

TGouttieres::TGouttieres(double AHorizontal, double AVertical) : TMargesBase(AHorizontal, AVertical, 0, 0) {}

// ---------------------------------------------------------------------------
// TRenduImage

void TRenduImage::SetTailleDocumentPersonnaliseX(std::int32_t AValeur)
{
  FTailleDocumentPersonnalise.cx = std::min(FTailleMaxDocPerso, AValeur);
}

void TRenduImage::SetTailleDocumentPersonnaliseY(std::int32_t AValeur)
{
  FTailleDocumentPersonnalise.cy = std::max(FTailleMinDocPerso, AValeur);
}

TSize TRenduImage::TailleDocumentPixel() const { return {}; }

TSize TRenduImage::TailleDocumentMM() const { return {}; }

TSize TRenduImage::TailleDocumentPersonnaliseMM() const { return {}; }

void TRenduImage::Assign(const TRenduImage& ASource)
{
  FFormatDocument = ASource.FFormatDocument;
  FTailleDocumentPersonnalise = ASource.FTailleDocumentPersonnalise;
  FUniteDocumentPersonnalise = ASource.FUniteDocumentPersonnalise;
}

// ---------------------------------------------------------------------------
// TRenduTitre

TRenduTitre::TRenduTitre()
  : FPolice("Arial", 12, 5), FStylePolice(fsBold), FAlignement(taCenter), FMargeTitre(0.1), FMargeSousTitre(0.1)
{
}

// ---------------------------------------------------------------------------
// TOptionsRapport

TOptionsRapport::TOptionsRapport()
  : FMargesPage(1.0, 1.0, 1.0, 1.0), FTaillesEnteteEtPied(0.5, 0.5), FMargePiedPage(0.3), FGouttieresMassicotage(1.0, 1.0)
{
}

TypeZoom TOptionsRapport::GetZoomApercu(TPrinterOrientation AOrientation) const
{
  return FZoomApercu[AOrientation == poPortrait ? 0 : 1];
}

void TOptionsRapport::SetZoomApercu(TPrinterOrientation AOrientation, TypeZoom AValeur)
{
  FZoomApercu[AOrientation == poPortrait ? 0 : 1] = AValeur;
}

bool TOptionsRapport::EnTetePagePresente() const { return false; }

void TOptionsRapport::LireProps(const TProprietes& AProps) { (void)AProps; }

void TOptionsRapport::EcrireProps(TProprietes& AProps) const { (void)AProps; }

// ---------------------------------------------------------------------------
// TOptionsImprimable

TOptionsImprimable::TOptionsImprimable()
  : FTitre("Titre non précisé"), FGouttieresBlocs(1.0, 1.0), FMargesTexte(0.04, 0.05, 0.04, 0.05), FPolice("Arial", 8, 3),
    FPoliceCommentaire("Arial", 8, 3), FMargeCommentaire(0.05)
{
}

void TOptionsImprimable::LireProps(const TProprietes& AProps) { (void)AProps; }

void TOptionsImprimable::EcrireProps(TProprietes& AProps) const { (void)AProps; }

// ---------------------------------------------------------------------------
// Target options

TOptionsCible::TOptionsCible() = default;

void TOptionsCible::LireProps(const TProprietes& AProps) { (void)AProps; }

void TOptionsCible::EcrireProps(TProprietes& AProps) const { (void)AProps; }

void TOptionsCible::Assign(const TOptionsCible& ASource) { (void)ImpressionOptions_MemeClasse<TOptionsCible>(ASource); }

TOptionsCibleImprimante::TOptionsCibleImprimante() { CalculerMargesNonImprimable(); }

void TOptionsCibleImprimante::CalculerMargesNonImprimable() {}

void TOptionsCibleImprimante::LireProps(const TProprietes& AProps) { TOptionsCible::LireProps(AProps); }

void TOptionsCibleImprimante::EcrireProps(TProprietes& AProps) const { TOptionsCible::EcrireProps(AProps); }

void TOptionsCibleImprimante::Assign(const TOptionsCible& ASource) { TOptionsCible::Assign(ASource); }

TOptionsCibleImage::TOptionsCibleImage() { FRenduImage.SetFormatDocument(impPersonnalise); }

void TOptionsCibleImage::LireProps(const TProprietes& AProps) { TOptionsCible::LireProps(AProps); }

void TOptionsCibleImage::EcrireProps(TProprietes& AProps) const { TOptionsCible::EcrireProps(AProps); }

void TOptionsCibleImage::Assign(const TOptionsCible& ASource) { TOptionsCible::Assign(ASource); }

void TOptionsCibleAvecProtectionPDF::LireProps(const TProprietes& AProps) { TOptionsCibleImage::LireProps(AProps); }

void TOptionsCibleAvecProtectionPDF::EcrireProps(TProprietes& AProps) const { TOptionsCibleImage::EcrireProps(AProps); }

void TOptionsCibleAvecProtectionPDF::Assign(const TOptionsCible& ASource) { TOptionsCibleImage::Assign(ASource); }

TOptionsCiblePDF::TOptionsCiblePDF()
{
  RenduImage().SetFormatDocument(impA4);
  RenduImage().SetUniteDocumentPersonnalise(imgMillimetre);
}

void TOptionsCiblePDF::LireProps(const TProprietes& AProps) { TOptionsCibleAvecProtectionPDF::LireProps(AProps); }

void TOptionsCiblePDF::EcrireProps(TProprietes& AProps) const { TOptionsCibleAvecProtectionPDF::EcrireProps(AProps); }

void TOptionsCiblePDF::Assign(const TOptionsCible& ASource) { TOptionsCibleAvecProtectionPDF::Assign(ASource); }

TOptionsCibleCourrier::TOptionsCibleCourrier() { RenduImage().SetFormatDocument(impA4); }

void TOptionsCibleCourrier::Assign(const TOptionsCible& ASource) { TOptionsCibleImage::Assign(ASource); }

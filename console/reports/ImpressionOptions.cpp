/*
 * Keeps the settings of a print job (fonts, margins, titles, page header and footer, image size,
 * output target) and moves them to and from a TProprietes tree. Each LireProps overwrites just the
 * values whose keys exist, so what the constructors or earlier calls set stands as the default;
 * the target classes chain LireProps and EcrireProps up to their base. Most lengths stay in their
 * own unit and become pixels on demand through the converter of the generation in progress, so
 * those calls throw outside one. Assign on a target first checks that the source is of the same
 * class.
 */
#include "console/reports/ImpressionOptions.h"

#include <cmath>

#include <QPrinter>

#include "console/printing/ImpressionDessin.h"
#include "console/printing/Imprimante.h"
#include "console/reports/Utilitaire_GestionImprimante.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Proprietes.h"
#include "framework/transport/Type_LoginChiffre.h"


KV_RESOURCESTRING(ImpressionOptions_RS_SansConvertisseur, "Aucune conversion d'unités d'impression en cours")

namespace
{
// The converter of the generation in progress; options asked for pixels outside one
// have no device to measure against.
const TConvertisseurUnitesImp& ImpressionOptions_Convertisseur()
{
  // Callers fetch the converter anew for each conversion and keep no reference to it, because it
  // belongs to the generation that is current at that moment.
  const TConvertisseurUnitesImp* c = ConvertisseurCourant();
  if (!c) throw EInvalidOperation(ImpressionOptions_RS_SansConvertisseur);
  return *c;
}

// Delphi's Round: halves to the even neighbour.
std::int32_t ImpressionOptions_Arrondir(double AValeur) { return static_cast<std::int32_t>(std::nearbyint(AValeur)); }

// Reads a key only when it exists.
bool ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, TProprietes::TypeValeurProp& AValeur)
{
  // Leaves AValeur untouched when the key is missing. The typed overloads below rely on this: they
  // assign only on true, so a missing key keeps the caller's present value. The existence test
  // also keeps GetAvecException from being called for a missing key.
  if (!AProps.ProprieteExiste(ACle)) return false;
  AValeur = AProps.GetAvecException(ACle);
  return true;
}

// The overloads are chosen by the exact type of the variable passed, since a non-const reference
// accepts no conversion. Changing a field's type therefore changes which accessor reads the stored
// value.
void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, bool& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnBoolean();
}

void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, std::int32_t& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnInteger();
}

void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, double& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnDouble();
}

void ImpressionOptions_Lire(const TProprietes& AProps, std::string_view ACle, std::string& AValeur)
{
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, ACle, v)) AValeur = v.EnString();
}

// A one-byte enumeration or a small integer stored as an integer.
template <class T>
void ImpressionOptions_LireOrdinal(const TProprietes& AProps, std::string_view ACle, T& AValeur)
{
  // An enumeration cannot bind to the std::int32_t reference of the integer overload, so the value
  // passes through a local. The local starts from the present value, so a missing key casts back
  // to what was there.
  std::int32_t v = static_cast<std::int32_t>(AValeur);
  ImpressionOptions_Lire(AProps, ACle, v);
  AValeur = static_cast<T>(v);
}

// The node under ACle, or nullptr when it does not exist.
const TProprietes* ImpressionOptions_Noeud(const TProprietes& AProps, std::string_view ACle)
{
  // The result is also how callers learn whether a group of settings was stored at all: nullptr
  // lets them skip the group or fall back to another node.
  TProprietes::TypeValeurProp v;
  return ImpressionOptions_Lire(AProps, ACle, v) ? v.EnProprietes() : nullptr;
}

// A new node under ACle, owned by AProps.
TProprietes& ImpressionOptions_AjouterNoeud(TProprietes& AProps, std::string_view ACle)
{
  // The node is attached to its parent before it is filled, and callers then write through the
  // returned reference. This is what allows nested groups such as Page, then Entete, to be built
  // from the top down.
  auto* noeud = new TProprietes;
  AProps.Ajouter(ACle, TProprietes::TypeValeurProp(noeud));
  return *noeud;
}

// Puts CR LF between lines and none after the last, the form ImpressionOptions_Separer takes apart
// again. An empty list and a list of one empty line both give an empty text, which reads back as
// no lines.
std::string ImpressionOptions_Joindre(const std::vector<std::string>& ALignes)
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
std::vector<std::string> ImpressionOptions_Separer(const std::string& ATexte)
{
  // With "a", CR, LF, "b", LF the first break is at index 1: "a" is stored and debut moves to 3.
  // The second is at 4: "b" is stored and debut becomes 5, the size of the text, so no third line
  // is added. Empty lines in the middle are kept, since two breaks in a row store an empty piece.
  std::vector<std::string> r;
  std::size_t debut = 0, i = 0;
  while (i < ATexte.size())
  {
    const char c = ATexte[i];
    if (c == '\r' || c == '\n')
    {
      r.emplace_back(ATexte.substr(debut, i - debut));
      // Steps over the LF of a CR LF pair so that the pair counts as one break; otherwise the LF
      // would end an extra empty line.
      if (c == '\r' && i + 1 < ATexte.size() && ATexte[i + 1] == '\n') ++i;
      debut = ++i;
    }
    else
      ++i;
  }
  // Text after the last break, or the whole text when it has no break, is still a line.
  if (debut < ATexte.size()) r.emplace_back(ATexte.substr(debut));
  return r;
}

template <class T>
const T& ImpressionOptions_MemeClasse(const TOptionsCible& ASource)
{
  // Accepts T and classes derived from it. The Assign methods call this before copying anything,
  // so a source of the wrong class throws and leaves the target unchanged.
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

// ADelta is added in picas before the conversion, so the sum is converted once instead of adding
// two separately converted pixel counts. The vertical resolution is used because a font size is a
// height. Throws when no generation is in progress.
std::int32_t TPoliceImpression::TailleSouhaiteeEnPixels(TypePica ADelta) const
{
  return ImpressionOptions_Convertisseur().PicasEnPixelsY(FTailleSouhaitee + ADelta);
}

// Needs a generation in progress, like the desired size, and uses the same vertical conversion so
// that the two can be compared.
std::int32_t TPoliceImpression::TailleMinEnPixels() const
{
  return ImpressionOptions_Convertisseur().PicasEnPixelsY(FTailleMin);
}

void TPoliceImpression::Assign(const TPoliceImpression& ASource)
{
  FTailleSouhaitee = ASource.FTailleSouhaitee;
  FTailleMin = ASource.FTailleMin;
  FNom = ASource.FNom;
}

// Each key is optional by itself: a node holding only "Nom" changes the name and keeps both sizes.
// The keys must stay the same as those in EcrireProps.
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

namespace
{
// The font of a sub-node, when there is one.
void ImpressionOptions_LirePolice(const TProprietes& AProps, std::string_view ACle, TPoliceImpression& APolice)
{
  // Without the sub-node the font keeps its present name and sizes.
  if (const TProprietes* noeud = ImpressionOptions_Noeud(AProps, ACle)) APolice.LireProps(*noeud);
}

void ImpressionOptions_EcrirePolice(TProprietes& AProps, std::string_view ACle, const TPoliceImpression& APolice)
{
  APolice.EcrireProps(ImpressionOptions_AjouterNoeud(AProps, ACle));
}
}  // namespace

// ---------------------------------------------------------------------------
// TMargesBase and its kinds

TMargesBase::TMargesBase(double AGauche, double AHaut, double ADroite, double ABas)
  : FVals{AGauche, AHaut, ADroite, ABas}, FUnite(impCentimetre)
{
}

// Positions run 0 left, 1 top, 2 right, 3 bottom, the order of the constructor's arguments. The
// at() call throws for any other position, negative ones included, since the cast turns them into
// very large indexes.
double TMargesBase::GetValeur(int APosition) const { return FVals.at(static_cast<std::size_t>(APosition)); }

// Stores the number as it is, in the current unit; nothing is converted.
void TMargesBase::SetValeur(int APosition, double AValeur) { FVals.at(static_cast<std::size_t>(APosition)) = AValeur; }

std::int32_t TMargesBase::GetValeurEnPixels(int APosition) const
{
  const double v = GetValeur(APosition);
  // Left and right sit at the even positions 0 and 2, top and bottom at 1 and 3. The parity picks
  // the horizontal or the vertical resolution, which may differ on a printer.
  const bool horizontale = APosition % 2 == 0;
  switch (FUnite)
  {
    case impCentimetre:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      return horizontale ? c.CentimetresEnPixelsX(v) : c.CentimetresEnPixelsY(v);
    }
    case impPixel:
      // Halves go up here, so 2.5 gives 3, whereas ImpressionOptions_Arrondir would give 2. No
      // converter is asked for, so margins already in pixels can be read outside a generation.
      return static_cast<std::int32_t>(std::floor(v + 0.5));
    case impInch:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      return horizontale ? c.InchesEnPixelsX(v) : c.InchesEnPixelsY(v);
    }
    default:
      return 0;
  }
}

// FUnite applies to all four sides, so setting one side in pixels turns the whole object to
// pixels. A margin in another unit therefore needs a generation in progress, while one already in
// pixels does not. The leading GetValeur call is there for its range check: a bad position throws
// before any side has changed.
void TMargesBase::SetValeurEnPixels(int APosition, std::int32_t APixels)
{
  (void)GetValeur(APosition);
  // The other sides keep their size: read in their unit, they become pixels too.
  if (FUnite != impPixel)
    for (int i = 0; i < 4; ++i)
      if (i != APosition) FVals[static_cast<std::size_t>(i)] = GetValeurEnPixels(i);
  // Must come after the loop, because GetValeurEnPixels reads the old values according to FUnite.
  // Set earlier, a margin of 1 cm would be taken for 1 pixel.
  FUnite = impPixel;
  FVals[static_cast<std::size_t>(APosition)] = APixels;
}

// Centimetres and inches are fixed ratios and need no converter; only pixels depend on the device
// and throw outside a generation. AValeur is read in the object's unit but need not be one of its
// sides, hence the separate direction flag.
double TMargesBase::EnMillimetres(double AValeur, bool AEstHorizontale) const
{
  switch (FUnite)
  {
    case impCentimetre:
      return AValeur * 10;
    case impInch:
      // 0.3937007874015748 is the number of inches in a centimetre: 1 inch gives 2.54 cm, then
      // 25.4 mm.
      return AValeur / 0.3937007874015748 * 10;
    case impPixel:
    {
      const auto& c = ImpressionOptions_Convertisseur();
      // The pixel conversions take whole numbers, so a fractional value is rounded first, then
      // goes from device pixels to screen pixels and on to millimetres.
      const std::int32_t pixels = ImpressionOptions_Arrondir(AValeur);
      return AEstHorizontale ? c.PixelsEcranXEnMillimetres(c.PixelsEnPixelsEcranX(pixels))
                             : c.PixelsEcranYEnMillimetres(c.PixelsEnPixelsEcranY(pixels));
    }
    default:
      return 0;
  }
}

double TMargesBase::GetValeurEnMillimetres(int APosition) const
{
  return EnMillimetres(GetValeur(APosition), APosition % 2 == 0);
}

// The unit and the numbers travel together; copying one without the other would change the size of
// the margins.
void TMargesBase::Assign(const TMargesBase& ASource)
{
  FUnite = ASource.FUnite;
  FVals = ASource.FVals;
}

TMarges::TMarges(double AGauche, double AHaut, double ADroite, double ABas) : TMargesBase(AGauche, AHaut, ADroite, ABas) {}

// The unused sides are 0, which keeps top and bottom at their usual positions and so on the
// vertical resolution.
TMargesHautEtBas::TMargesHautEtBas(double AHaut, double ABas) : TMargesBase(0, AHaut, 0, ABas) {}

TMargeVerticale::TMargeVerticale(double AVertical) : TMargesBase(0, AVertical, 0, 0) {}

// The horizontal gutter takes the left position and the vertical one the top position, so the
// parity rule converts each along its own axis.
TGouttieres::TGouttieres(double AHorizontal, double AVertical) : TMargesBase(AHorizontal, AVertical, 0, 0) {}

// ---------------------------------------------------------------------------
// TRenduImage

namespace
{
// Width and height of the paper formats, in millimetres.
bool ImpressionOptions_FormatPapier(TypeFormatDocument AFormat, double& ALargeur, double& AHauteur)
{
  // Portrait sizes. On false the two outputs are left unset, so callers may read them only after a
  // true result.
  switch (AFormat)
  {
    case impA5: ALargeur = 148; AHauteur = 210; return true;
    case impA4: ALargeur = 210; AHauteur = 297; return true;
    case impA3: ALargeur = 297; AHauteur = 420; return true;
    default: return false;
  }
}
}  // namespace

// Both sizes between the bounds: the image of a page is allocated at this size.
void TRenduImage::SetTailleDocumentPersonnaliseX(std::int32_t AValeur)
{
  // A value under the minimum becomes the minimum and one over the maximum becomes the maximum;
  // nothing is refused or reported.
  FTailleDocumentPersonnalise.cx = std::max(FTailleMinDocPerso, std::min(FTailleMaxDocPerso, AValeur));
}

void TRenduImage::SetTailleDocumentPersonnaliseY(std::int32_t AValeur)
{
  FTailleDocumentPersonnalise.cy = std::max(FTailleMinDocPerso, std::min(FTailleMaxDocPerso, AValeur));
}

// Paper formats are converted from millimetres to screen pixels, with a converter built here, so
// no generation is needed. The personalised size is already held in pixels and is returned as it
// is, whatever FUniteDocumentPersonnalise says. Any other format gives a default TSize.
TSize TRenduImage::TailleDocumentPixel() const
{
  double l, h;
  if (ImpressionOptions_FormatPapier(FFormatDocument, l, h))
  {
    const TConvertisseurUnitesImp c(ghcImprimante);
    return {c.MillimetresEnPixelsEcranX(l), c.MillimetresEnPixelsEcranY(h)};
  }
  if (FFormatDocument == impPersonnalise) return FTailleDocumentPersonnalise;
  return {};
}

// The result is in tenths of a millimetre, despite the name: A4, 210 by 297 mm, gives 2100 by
// 2970.
TSize TRenduImage::TailleDocumentMM() const
{
  double l, h;
  if (ImpressionOptions_FormatPapier(FFormatDocument, l, h))
    return {ImpressionOptions_Arrondir(l * 10), ImpressionOptions_Arrondir(h * 10)};
  if (FFormatDocument == impPersonnalise) return TailleDocumentPersonnaliseMM();
  return {};
}

TSize TRenduImage::TailleDocumentPersonnaliseMM() const
{
  const TConvertisseurUnitesImp c(ghcImprimante);
  // The factor 10 gives tenths of a millimetre, as in TailleDocumentMM, and keeps one decimal that
  // whole millimetres would lose.
  return {ImpressionOptions_Arrondir(c.PixelsEcranXEnMillimetres(FTailleDocumentPersonnalise.cx) * 10),
          ImpressionOptions_Arrondir(c.PixelsEcranYEnMillimetres(FTailleDocumentPersonnalise.cy) * 10)};
}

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
  // Slot 0 is portrait and slot 1 any other orientation. LireProps and EcrireProps use the same
  // two slots for "Portrait" and "Paysage".
  return FZoomApercu[AOrientation == poPortrait ? 0 : 1];
}

void TOptionsRapport::SetZoomApercu(TPrinterOrientation AOrientation, TypeZoom AValeur)
{
  FZoomApercu[AOrientation == poPortrait ? 0 : 1] = AValeur;
}

// A date or page number is enough by itself. The database name and the left header text count only
// when their option is on and the text is not blank. Failing those,
// FVersionTemporaireOrigineClientServeur alone decides, so a blank name does not rule the header
// out.
bool TOptionsRapport::EnTetePagePresente() const
{
  if (FAvecDate || FAvecPage) return true;
  if (FAvecBase && !TrimBlancs(FNomBase).empty()) return true;
  if (FAvecNomEtablissement) return !TrimBlancs(FEnteteGauche).empty() || FVersionTemporaireOrigineClientServeur;
  return FVersionTemporaireOrigineClientServeur;
}

void TOptionsRapport::LireProps(const TProprietes& AProps)
{
  ImpressionOptions_LireOrdinal(AProps, "Orientation", FOrientation);
  ImpressionOptions_Lire(AProps, "Page.Entete.NomBase", FAvecBase);
  ImpressionOptions_Lire(AProps, "Page.Entete.Photo", FAvecPhoto);
  ImpressionOptions_Lire(AProps, "Page.Entete.NomEtablissement", FAvecNomEtablissement);
  ImpressionOptions_Lire(AProps, "Page.Entete.NumPage", FAvecPage);
  ImpressionOptions_Lire(AProps, "Page.Entete.Date", FAvecDate);
  double v;
  static constexpr std::pair<const char*, int> marges[] = {{"Page.Marges.Haut", TMargesBase::HAUT},
                                                           {"Page.Marges.Bas", TMargesBase::BAS},
                                                           {"Page.Marges.Gauche", TMargesBase::GAUCHE},
                                                           {"Page.Marges.Droite", TMargesBase::DROITE}};
  // The value passes through a local that starts from the present margin, so a missing key writes
  // the same number back. The tree holds the numbers without a unit: they are taken in whatever
  // unit FMargesPage has at that moment.
  for (const auto& [cle, position] : marges)
  {
    v = FMargesPage.GetValeur(position);
    ImpressionOptions_Lire(AProps, cle, v);
    FMargesPage.SetValeur(position, v);
  }
  std::string pied;
  // The existence test tells a missing footer, which keeps the present lines, from a stored empty
  // one, which clears them.
  if (AProps.ProprieteExiste("Page.Pied"))
  {
    ImpressionOptions_Lire(AProps, "Page.Pied", pied);
    FPied = ImpressionOptions_Separer(pied);
  }
  ImpressionOptions_Lire(AProps, "Page.AvecPied", FAvecPied);
  ImpressionOptions_LirePolice(AProps, "PolicePied", FPolicePied);
  ImpressionOptions_LireOrdinal(AProps, "ZoomApercu.Portrait", FZoomApercu[0]);
  ImpressionOptions_LireOrdinal(AProps, "ZoomApercu.Paysage", FZoomApercu[1]);
}

void TOptionsRapport::EcrireProps(TProprietes& AProps) const
{
  AProps.Ajouter("Orientation", static_cast<std::int32_t>(FOrientation));
  // The nested nodes Page, Entete and Marges built here match the dotted keys of LireProps, such
  // as "Page.Entete.Date". Renaming a node or a key on one side alone would make settings silently
  // fall back to their defaults.
  TProprietes& page = ImpressionOptions_AjouterNoeud(AProps, "Page");
  page.Ajouter("AvecPied", FAvecPied);
  page.Ajouter("Pied", ImpressionOptions_Joindre(FPied));
  TProprietes& entete = ImpressionOptions_AjouterNoeud(page, "Entete");
  entete.Ajouter("NomBase", FAvecBase);
  entete.Ajouter("Photo", FAvecPhoto);
  entete.Ajouter("NomEtablissement", FAvecNomEtablissement);
  entete.Ajouter("NumPage", FAvecPage);
  entete.Ajouter("Date", FAvecDate);
  TProprietes& marges = ImpressionOptions_AjouterNoeud(page, "Marges");
  marges.Ajouter("Haut", FMargesPage.Haut());
  marges.Ajouter("Bas", FMargesPage.Bas());
  marges.Ajouter("Gauche", FMargesPage.Gauche());
  marges.Ajouter("Droite", FMargesPage.Droite());
  ImpressionOptions_EcrirePolice(AProps, "PolicePied", FPolicePied);
  TProprietes& zoom = ImpressionOptions_AjouterNoeud(AProps, "ZoomApercu");
  zoom.Ajouter("Portrait", static_cast<std::int32_t>(FZoomApercu[0]));
  zoom.Ajouter("Paysage", static_cast<std::int32_t>(FZoomApercu[1]));
}

// ---------------------------------------------------------------------------
// TOptionsImprimable

TOptionsImprimable::TOptionsImprimable()
  : FTitre("Titre non précisé"), FGouttieresBlocs(1.0, 1.0), FMargesTexte(0.04, 0.05, 0.04, 0.05), FPolice("Arial", 8, 3),
    FPoliceCommentaire("Arial", 8, 3), FMargeCommentaire(0.05)
{
}

void TOptionsImprimable::LireProps(const TProprietes& AProps)
{
  ImpressionOptions_LireOrdinal(AProps, "GestionRenvois", FGestionRenvois);
  ImpressionOptions_LirePolice(AProps, "Police", FPolice);
  ImpressionOptions_Lire(AProps, "EstRenvoisParBloc", FEstRenvoisParBloc);
  // Fills the title's font in place through the reference returned by Police(). EcrireProps writes
  // the same path as a RenduTitre node holding a Police node.
  ImpressionOptions_LirePolice(AProps, "RenduTitre.Police", FRenduTitre.Police());
  ImpressionOptions_LirePolice(AProps, "PoliceCommentaire", FPoliceCommentaire);
  TProprietes::TypeValeurProp v;
  if (ImpressionOptions_Lire(AProps, "Entete.IdentModeleEnteteEtablissement", v))
    FIdentModeleEnteteEtablissement = v.EnCardinal();
  // Older settings stored this one as another kind of integer: those are not taken.
  if (ImpressionOptions_Lire(AProps, "Pied.IdentModelePied", v) && v.TypeProp == TProprietes::tvCardinal)
    FIdentModelePied = v.EnCardinal();
}

void TOptionsImprimable::EcrireProps(TProprietes& AProps) const
{
  AProps.Ajouter("GestionRenvois", static_cast<std::int32_t>(FGestionRenvois));
  ImpressionOptions_EcrirePolice(AProps, "Police", FPolice);
  AProps.Ajouter("EstRenvoisParBloc", FEstRenvoisParBloc);
  TProprietes& titre = ImpressionOptions_AjouterNoeud(AProps, "RenduTitre");
  ImpressionOptions_EcrirePolice(titre, "Police", FRenduTitre.Police());
  ImpressionOptions_EcrirePolice(AProps, "PoliceCommentaire", FPoliceCommentaire);
  AProps.Ajouter("Entete.IdentModeleEnteteEtablissement", FIdentModeleEnteteEtablissement);
  AProps.Ajouter("Pied.IdentModelePied", FIdentModelePied);
}

// ---------------------------------------------------------------------------
// TOptionsCible

TOptionsCible::TOptionsCible() = default;

void TOptionsCible::LireProps(const TProprietes& AProps)
{
  ImpressionOptions_Lire(AProps, "UnDocumentParRessource", FUnDocumentParRessource);
}

void TOptionsCible::EcrireProps(TProprietes& AProps) const
{
  AProps.Ajouter("UnDocumentParRessource", FUnDocumentParRessource);
}

void TOptionsCible::Assign(const TOptionsCible& ASource)
{
  // Copies the margins with their unit, as the source has them; they are not measured again for
  // the target.
  FMargesNonImprimable.Assign(ASource.FMargesNonImprimable);
  FUnDocumentParRessource = ASource.FUnDocumentParRessource;
  FDeclencherAlerteCible = ASource.FDeclencherAlerteCible;
  FLimiteAlerteCible = ASource.FLimiteAlerteCible;
}

// ---------------------------------------------------------------------------
// TOptionsCibleImprimante

TOptionsCibleImprimante::TOptionsCibleImprimante() { CalculerMargesNonImprimable(); }

void TOptionsCibleImprimante::CalculerMargesNonImprimable()
{
  TMarges& m = MargesNonImprimable();
  m.SetUnite(impCentimetre);
  double gauche = 0, haut = 0;
  // Both tests are needed before the device is measured: a default printer must exist and the
  // current printer must provide a device. Otherwise all four margins are set to 0.
  if (TUtilitaireGestionImprimante::ImprimanteParDefautExiste())
    if (QPrinter* imprimante = TImprimante::Courante().Peripherique())
    {
      // The physical offsets: where the printable area starts on the paper.
      const QRect papier = imprimante->paperRect(QPrinter::DevicePixel).toRect();
      const QRect page = imprimante->pageRect(QPrinter::DevicePixel).toRect();
      // The converter is built on this printer, since the distances are in its own device pixels
      // and no generation need be in progress.
      const TConvertisseurUnitesImp c(ghcImprimante, imprimante);
      gauche = std::ceil(c.PixelsEnMillimetresX(page.left() - papier.left())) / 100;
      haut = std::ceil(c.PixelsEnMillimetresY(page.top() - papier.top())) / 100;
    }
  m.SetGauche(gauche);
  m.SetHaut(haut);
  // Only the left and top offsets are measured; the right and bottom margins are taken to be equal
  // to them.
  m.SetDroite(gauche);
  m.SetBas(haut);
}

// The shared target settings are read first by the base, from the same node, so key names must not
// clash between the two classes.
void TOptionsCibleImprimante::LireProps(const TProprietes& AProps)
{
  TOptionsCible::LireProps(AProps);
  ImpressionOptions_Lire(AProps, "CopiesTriees", FCopiesTriees);
  ImpressionOptions_LireOrdinal(AProps, "FormatPapier", FFormatPapier);
  ImpressionOptions_Lire(AProps, "NoirEtBlanc", FNoirEtBlanc);
  ImpressionOptions_Lire(AProps, "LisibiliteNoirEtBlanc", FLisibiliteNoirEtBlanc);
}

void TOptionsCibleImprimante::EcrireProps(TProprietes& AProps) const
{
  TOptionsCible::EcrireProps(AProps);
  AProps.Ajouter("CopiesTriees", FCopiesTriees);
  AProps.Ajouter("FormatPapier", static_cast<std::int32_t>(FFormatPapier));
  AProps.Ajouter("NoirEtBlanc", FNoirEtBlanc);
  AProps.Ajouter("LisibiliteNoirEtBlanc", FLisibiliteNoirEtBlanc);
}

void TOptionsCibleImprimante::Assign(const TOptionsCible& ASource)
{
  const auto& s = ImpressionOptions_MemeClasse<TOptionsCibleImprimante>(ASource);
  TOptionsCible::Assign(s);
  FFormatPapierDisponible.insert(FFormatPapierDisponible.end(), s.FFormatPapierDisponible.begin(),
                                 s.FFormatPapierDisponible.end());
  FNbCopies = s.FNbCopies;
  FFormatPapier = s.FFormatPapier;
  FCopiesTriees = s.FCopiesTriees;
  FQualite = s.FQualite;
  FNoirEtBlanc = s.FNoirEtBlanc;
}

// ---------------------------------------------------------------------------
// TOptionsCibleImage

TOptionsCibleImage::TOptionsCibleImage() { FRenduImage.SetFormatDocument(impPersonnalise); }

void TOptionsCibleImage::LireProps(const TProprietes& AProps)
{
  TOptionsCible::LireProps(AProps);
  // The HTML image export keeps its own document size.
  const TProprietes* html = ImpressionOptions_Noeud(AProps, "ImageHTML");
  // When an ImageHTML node exists, all four image settings come from it. A key missing there keeps
  // the present value and is not looked up in AProps. The shared target settings were already read
  // from AProps above.
  const TProprietes& noeud = html ? *html : AProps;
  TypeFormatDocument format = FRenduImage.FormatDocument();
  ImpressionOptions_LireOrdinal(noeud, "FormatDocument", format);
  FRenduImage.SetFormatDocument(format);
  std::int32_t taille = FRenduImage.TailleDocumentPersonnaliseX();
  ImpressionOptions_Lire(noeud, "TailleDocumentPersonnaliseX", taille);
  // Stored sizes go through the setters too, so a number out of range in the settings is brought
  // back between the bounds.
  FRenduImage.SetTailleDocumentPersonnaliseX(taille);
  taille = FRenduImage.TailleDocumentPersonnaliseY();
  ImpressionOptions_Lire(noeud, "TailleDocumentPersonnaliseY", taille);
  FRenduImage.SetTailleDocumentPersonnaliseY(taille);
  TypeUniteImageImp unite = FRenduImage.UniteDocumentPersonnalise();
  ImpressionOptions_LireOrdinal(noeud, "UniteDocumentPersonnalise", unite);
  FRenduImage.SetUniteDocumentPersonnalise(unite);
}

void TOptionsCibleImage::EcrireProps(TProprietes& AProps) const
{
  TOptionsCible::EcrireProps(AProps);
  AProps.Ajouter("FormatDocument", static_cast<std::int32_t>(FRenduImage.FormatDocument()));
  AProps.Ajouter("TailleDocumentPersonnaliseX", FRenduImage.TailleDocumentPersonnaliseX());
  AProps.Ajouter("TailleDocumentPersonnaliseY", FRenduImage.TailleDocumentPersonnaliseY());
  AProps.Ajouter("UniteDocumentPersonnalise", static_cast<std::int32_t>(FRenduImage.UniteDocumentPersonnalise()));
}

void TOptionsCibleImage::Assign(const TOptionsCible& ASource)
{
  TOptionsCible::Assign(ImpressionOptions_MemeClasse<TOptionsCibleImage>(ASource));
}

// ---------------------------------------------------------------------------
// TOptionsCibleAvecProtectionPDF

namespace
{
// The stored form of the PDF password: the hexadecimal form of an enciphered password,
// of the password exactly as typed (spaces around it included). No password stays empty.
std::string ImpressionOptions_EcrireMotDePasse(const std::string& AMotDePasse)
{
  // Returning early keeps "no password" recognisable in storage without deciphering anything.
  if (AMotDePasse.empty()) return {};
  TypeMotDePasseChiffre chiffre;
  chiffre.FValeurChiffree = ChiffrerChaine(AMotDePasse);
  return chiffre.EnHexa();
}

// Settings written before the password was enciphered hold it as typed: a value that
// does not decipher is that clear text.
std::string ImpressionOptions_LireMotDePasse(const std::string& AStocke)
{
  if (AStocke.empty()) return {};
  try
  {
    // A stored value may be hexadecimal by chance: a clear word such as "cafe" has only
    // hexadecimal digits. The result is therefore kept only when deciphering also succeeds; in the
    // other cases control falls through to the final return. Only EConvertError is caught, so
    // other exceptions reach the caller.
    const TypeMotDePasseChiffre chiffre = TypeMotDePasseChiffre::CreateHexa(AStocke);
    std::string clair;
    if (TenterDechiffrerChaine(chiffre.FValeurChiffree, clair)) return clair;
  }
  catch (const EConvertError&)
  {
    // Not hexadecimal: the older clear form, taken below.
  }
  return AStocke;
}
}  // namespace

void TOptionsCibleAvecProtectionPDF::LireProps(const TProprietes& AProps)
{
  TOptionsCibleImage::LireProps(AProps);
  ImpressionOptions_Lire(AProps, "PDFModifiable", FPDFModifiable);
  ImpressionOptions_Lire(AProps, "PDFImprimable", FPDFImprimable);
  // A missing key keeps the present password, while a stored empty value clears it. The member
  // holds the clear text; the stored form exists only in the tree.
  if (AProps.ProprieteExiste("PDFMdP")) FPDFMdp = ImpressionOptions_LireMotDePasse(AProps.GetAvecException("PDFMdP").EnString());
  ImpressionOptions_Lire(AProps, "PDFProtegeParMdp", FPDFProtegeParMdp);
  ImpressionOptions_Lire(AProps, "InclurePolices", FInclurePolices);
}

void TOptionsCibleAvecProtectionPDF::EcrireProps(TProprietes& AProps) const
{
  TOptionsCibleImage::EcrireProps(AProps);
  AProps.Ajouter("PDFModifiable", FPDFModifiable);
  AProps.Ajouter("PDFImprimable", FPDFImprimable);
  AProps.Ajouter("PDFProtegeParMdp", FPDFProtegeParMdp);
  // Enciphered on the way out, so writing settings that were read in the older clear form replaces
  // that form with the enciphered one.
  AProps.Ajouter("PDFMdP", ImpressionOptions_EcrireMotDePasse(FPDFMdp));
  AProps.Ajouter("InclurePolices", FInclurePolices);
}

void TOptionsCibleAvecProtectionPDF::Assign(const TOptionsCible& ASource)
{
  const auto& s = ImpressionOptions_MemeClasse<TOptionsCibleAvecProtectionPDF>(ASource);
  // The base is given s and checks its class again; this passes, because the source is already
  // known to be of the derived class.
  TOptionsCibleImage::Assign(s);
  FPDFModifiable = s.FPDFModifiable;
  FPDFImprimable = s.FPDFImprimable;
  FPDFProtegeParMdp = s.FPDFProtegeParMdp;
  FAutorisePDFImprimable = s.FAutorisePDFImprimable;
  FPDFMdp = s.FPDFMdp;
  FInclurePolices = s.FInclurePolices;
}

// ---------------------------------------------------------------------------
// TOptionsCiblePDF

TOptionsCiblePDF::TOptionsCiblePDF()
{
  // Runs after the image base constructor, which chose impPersonnalise, and so replaces that
  // choice with A4.
  RenduImage().SetFormatDocument(impA4);
  RenduImage().SetUniteDocumentPersonnalise(imgMillimetre);
}

void TOptionsCiblePDF::LireProps(const TProprietes& AProps)
{
  TOptionsCibleAvecProtectionPDF::LireProps(AProps);
  ImpressionOptions_Lire(AProps, "OuvertureDossier", FOuvertureDossier);
}

void TOptionsCiblePDF::EcrireProps(TProprietes& AProps) const
{
  TOptionsCibleAvecProtectionPDF::EcrireProps(AProps);
  AProps.Ajouter("OuvertureDossier", FOuvertureDossier);
}

void TOptionsCiblePDF::Assign(const TOptionsCible& ASource)
{
  const auto& s = ImpressionOptions_MemeClasse<TOptionsCiblePDF>(ASource);
  TOptionsCibleAvecProtectionPDF::Assign(s);
  // The inherited Assign calls do not copy the image settings, so the format, size and unit are
  // copied here explicitly.
  RenduImage().Assign(s.RenduImage());
  FRepertoire = s.FRepertoire;
  SetUnDocumentParRessource(s.UnDocumentParRessource());
  FOuvertureDossier = s.FOuvertureDossier;
  FConfirmationRepertoire = s.FConfirmationRepertoire;
}

// ---------------------------------------------------------------------------
// TOptionsCibleCourrier

TOptionsCibleCourrier::TOptionsCibleCourrier() { RenduImage().SetFormatDocument(impA4); }

// After the class check, only the settings shared by all targets are copied; the image settings of
// this object stay as they are.
void TOptionsCibleCourrier::Assign(const TOptionsCible& ASource)
{
  TOptionsCible::Assign(ImpressionOptions_MemeClasse<TOptionsCibleCourrier>(ASource));
}

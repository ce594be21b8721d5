/*
 * Lists the third-party components with links to their sites and licences, in a window sized to
 * its content. Configurer turns a selection number into a bit mask and makes two labels for each
 * chosen entry of the table, cloned from two hidden models. Showing then measures the texts,
 * places the labels line by line and fits the form. Each clone's tag is its index in FCredits,
 * which the event filter's click handlers use to find the link to open. Creation must come before
 * Configurer, and Configurer before showing, which otherwise applies selection 0 itself.
 */
#include "console/forms/Fiche_MentionsLegales.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <array>

#include "console/framework/ChainesStd.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Format.h"
#include "framework/core/GestionExceptionApplication.h"

KV_CLASSE_IMPL(TFicheMentionsLegales)

namespace
{
// What consoral links from the distribution (console/CMakeLists, scripts/install-deps)
// and the source of its pictogram font. The first seven are the selection 1's.
constexpr std::array<TypeEntreeCredit, 12> CREDITS{{
    {"Qt", "https://www.qt.io/", "(GNU Lesser General Public License, version 3)",
     "https://www.gnu.org/licenses/lgpl-3.0.html"},
    {"Qt is a trademark of", "", "The Qt Company Ltd.", "https://www.qt.io/"},
    {"ICU", "https://icu.unicode.org/", "(Unicode license)", "https://www.unicode.org/license.txt"},
    {"OpenSSL", "https://www.openssl.org/", "(Apache License, Version 2.0)", "https://www.apache.org/licenses/LICENSE-2.0"},
    {"curl", "https://curl.se/", "(curl license)", "https://curl.se/docs/copyright.html"},
    {"zlib", "https://zlib.net/", "(zlib license)", "https://zlib.net/zlib_license.html"},
    {"pugixml", "https://pugixml.org/", "(MIT license)", "https://opensource.org/license/mit"},
    {"PCRE2", "https://www.pcre.org/", "(BSD License)", "https://www.pcre.org/licence.txt"},
    {"Hunspell", "https://hunspell.github.io/", "(GNU Lesser General Public License, version 2.1)",
     "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"},
    {"Asio", "https://think-async.com/Asio/", "(Boost Software License 1.0)", "https://www.boost.org/LICENSE_1_0.txt"},
    {"JSON for Modern C++", "https://github.com/nlohmann/json", "(MIT license)", "https://opensource.org/license/mit"},
    {"Font Awesome", "https://fontawesome.com/v4/", "(SIL Open Font License 1.1)", "https://openfontlicense.org/"},
}};

// Which click a label runs: the name's or the licence's (none for plain text).
constexpr const char* PROPRIETE_CLIC = "kvClicMention";
// CLIC_AUCUN is 0 because a label without the property reads as an invalid QVariant, whose toInt
// gives 0.
enum : int { CLIC_AUCUN = 0, CLIC_NOM = 1, CLIC_INFO = 2 };

// Bit j + 1 stands for CREDITS[j] and bit 0 is unused. With 12 entries the full mask is (4096 - 1)
// << 1 = 8190, bits 1 to 12; selection 1 gives 127 << 1 = 254, bits 1 to 7, from Qt to pugixml. An
// unknown selection gives 0 and so no credit. The 32-bit mask has room for 31 entries, and moving
// an entry across the seventh place changes selection 1.
std::uint32_t MasqueDeSelection(std::uint8_t ASelection)
{
  const std::uint32_t tous = ((1u << CREDITS.size()) - 1u) << 1;
  switch (ASelection)
  {
    case 0:
    case 2:
    case 3: return tous;
    case 1: return ((1u << 7) - 1u) << 1;
    default: return 0;
  }
}

// The height of 14 set here lasts: Cloner copies the model's size and Placer changes just the
// width, so it sets the spacing of the lines.
void InitialiserLabel(TKVLabel* ALabel, const char* ANom, std::int32_t AX, std::int32_t AY, std::int32_t ALargeur)
{
  ALabel->SetName(ANom);
  ALabel->SetAutoSizeLabel(false);
  ALabel->SetBounds(AX, AY, ALargeur, 14);
}
}  // namespace

// The span views a constant of static duration, so it stays valid for the whole run.
std::span<const TypeEntreeCredit> TableCredits() { return CREDITS; }

// ---------------------------------------------------------------------------
// The form as designed, then its creation.

TFicheMentionsLegales::TFicheMentionsLegales(QObject* AOwner) : TKVSkinForm(AOwner, 1)
{
  SetName("FicheMentionsLegales");
  SetBorderWidth(1);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  SetMaximiser(false);
  SetConstraints(TSizeConstraints{100, 100, 0, 0});
  SetClientWidth(441);
  SetClientHeight(112);

  FLabelExplication = new TKVLabel(this);
  FLabelExplication->SetName("LabelExplication");
  FLabelExplication->SetAutoSizeLabel(false);
  FLabelExplication->setWordWrap(true);
  FLabelExplication->SetMargins(TMargins{5, 3, 5, 3});
  FLabelExplication->SetAlignWithMargins(true);
  FLabelExplication->SetAlign(alTop);
  // The two models are patterns: Configurer hides them, Cloner copies their size, font and click
  // property, and the first line is placed at LabelModele's position.
  FLabelModele = new TKVLabel(this);
  InitialiserLabel(FLabelModele, "LabelModele", 56, 28, 81);
  FLabelModele->setCursor(Qt::PointingHandCursor);
  FLabelModele->setProperty(PROPRIETE_CLIC, CLIC_NOM);
  FLabelInfoModele = new TKVLabel(this);
  InitialiserLabel(FLabelInfoModele, "LabelInfoModele", 132, 28, 293);
  FLabelInfoModele->setCursor(Qt::PointingHandCursor);
  FLabelInfoModele->setProperty(PROPRIETE_CLIC, CLIC_INFO);
  for (TKVLabel* modele : {FLabelModele, FLabelInfoModele}) modele->installEventFilter(this);

  FPanelFermer = new TKVSkinPanel(this);
  FPanelFermer->SetName("PanelFermer");
  FPanelFermer->SetBounds(0, 84, 433, 28);
  FPanelFermer->SetAnchors(akLeft | akRight | akBottom);
  FBtnFermer = new TKVButton(FPanelFermer);
  FBtnFermer->SetName("BtnFermer");
  FBtnFermer->SetAutoSize(false);
  FBtnFermer->SetBounds(337, 3, 71, 22);
  QObject::connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  SetOnCreate([this](TObject*) { KVSkinFormArrondieCreate(); });
  SetOnShow([this](TObject*) { KVSkinFormArrondieShow(); });
  TerminerCreation();
}

TFicheMentionsLegales::~TFicheMentionsLegales() { CommencerDestruction(); }

void TFicheMentionsLegales::KVSkinFormArrondieCreate()
{
  SetCaption(LoadResString(Fiche_MentionsLegales_RS_Caption));
  FBtnFermer->SetCaption(LoadResString(ChainesStd_RS_Fermer));
  FCredits.clear();
  FMasque = 0;
  FTailleNecessaire = TPoint{};
  // The models' fonts are set before Configurer runs, since each clone copies its model's font at
  // that moment; a later change would not reach existing clones.
  TFont& nom = FLabelModele->Font();
  nom.SetColor(CouleurBleue(false));
  nom.SetStyle(static_cast<TFontStyles>(fsBold | fsUnderline));
  FLabelModele->AppliquerFont();
  FLabelInfoModele->Font().SetColor(CouleurBleue(false));
  FLabelInfoModele->AppliquerFont();
  // Clears the mark that Configurer sets, so creation has to be over before Configurer is called.
  FConfigure = false;
}

// Meant to be called once after creation: it appends to FCredits without clearing it, so a second
// call would add the lines again.
void TFicheMentionsLegales::Configurer(std::uint8_t ASelection, const std::string& AProduit)
{
  FConfigure = true;
  FProduit = AProduit;
  FLabelModele->hide();
  FLabelInfoModele->hide();
  FMasque = MasqueDeSelection(ASelection);
  for (std::size_t j = 0; j < CREDITS.size(); ++j)
  {
    if (!(FMasque & (1u << (j + 1)))) continue;
    const TypeEntreeCredit& e = CREDITS[j];
    TypeCredit c;
    c.StrLabel = e.Nom;
    c.StrLabelLien = e.NomLien;
    c.StrInfo = e.Info;
    c.StrInfoLien = e.InfoLien;
    // The size is read before push_back, so it is the index this credit is about to take: 0 for
    // the first, 1 for the second. Both labels of a line carry the same tag. An empty link makes a
    // plain label, as for the name in the Qt trademark line.
    c.FLabel = Cloner(FLabelModele, static_cast<std::intptr_t>(FCredits.size()), !c.StrLabelLien.empty());
    c.FLabelInfo = Cloner(FLabelInfoModele, static_cast<std::intptr_t>(FCredits.size()), !c.StrInfoLien.empty());
    FCredits.push_back(std::move(c));
  }
}

// The clone gets the model's parent, which frees it, and no position yet: Placer gives it one when
// the form shows.
TKVLabel* TFicheMentionsLegales::Cloner(TKVLabel* AModele, std::intptr_t ATag, bool ACliquable)
{
  auto* clone = new TKVLabel(AModele->parentWidget());
  clone->SetAutoSizeLabel(false);
  clone->SetAnchors(akLeft | akTop);
  clone->SetMargins(TMargins{0, AModele->Margins().Top, 0, AModele->Margins().Bottom});
  clone->setAlignment(AModele->alignment());
  clone->resize(AModele->size());
  clone->Font() = AModele->Font();
  if (ACliquable)
  {
    clone->setProperty(PROPRIETE_CLIC, AModele->property(PROPRIETE_CLIC));
    clone->setCursor(Qt::PointingHandCursor);
    clone->installEventFilter(this);
  }
  else
  {
    // Plain text takes the text colour and loses the underline but keeps the other styles, so a
    // name without a link stays bold. It gets neither the click property nor the event filter.
    clone->Font().SetColor(CouleurTexte(true));
    clone->Font().SetStyle(static_cast<TFontStyles>(clone->Font().Style() & ~fsUnderline));
  }
  clone->AppliquerFont();
  clone->SetTag(ATag);
  clone->show();
  return clone;
}

// ---------------------------------------------------------------------------
// Showing: the lines laid out, the form sized to them.

std::string TFicheMentionsLegales::Explication() const
{
  // Four texts: singular for exactly one credit, plural otherwise, zero included, each with or
  // without the product's name.
  if (FCredits.size() == 1)
    return FProduit.empty() ? LoadResString(Fiche_MentionsLegales_RS_ExplicationGenerale1Composant)
                            : Format(LoadResString(Fiche_MentionsLegales_RS_ExplicationProduit1Composant), {FProduit});
  return FProduit.empty() ? LoadResString(Fiche_MentionsLegales_RS_ExplicationGeneraleMultiComposants)
                          : Format(LoadResString(Fiche_MentionsLegales_RS_ExplicationProduitMultiComposants), {FProduit});
}

// Fits the label's width to its text on one line, keeps its height, and grows ATaille to cover it
// with 4 pixels to spare. ATaille never shrinks, so it collects the extent of successive calls: a
// text 100 wide at X = 56 raises X to at least 160.
void TFicheMentionsLegales::Placer(TKVLabel* ALabel, const std::string& ATexte, TPoint APoint, TPoint& ATaille)
{
  const QFontMetrics mesure(ALabel->font());
  const QString texte = QString::fromStdString(ATexte);
  const std::int32_t largeur = mesure.horizontalAdvance(texte);
  const std::int32_t hauteur = mesure.height();
  ALabel->SetBounds(APoint.X, APoint.Y, largeur, ALabel->height());
  ALabel->SetCaption(ATexte);
  ATaille.X = std::max(ATaille.X, APoint.X + largeur + 4);
  ATaille.Y = std::max(ATaille.Y, APoint.Y + hauteur + 4);
}

void TFicheMentionsLegales::KVSkinFormArrondieShow()
{
  if (!FConfigure) Configurer(0, {});
  // Measured as a single line although the label can wrap, so the form becomes wide enough for the
  // whole sentence.
  Placer(FLabelExplication, Explication(), TPoint{FLabelExplication->x(), FLabelExplication->y()}, FTailleNecessaire);
  TPoint plume{FLabelModele->x(), FLabelModele->y()};
  TPoint taille{};
  for (const TypeCredit& c : FCredits)
  {
    Placer(c.FLabel, c.StrLabel, plume, taille);
    // The licence text starts 4 pixels after the name: a name 30 wide at X = 56 puts it at 90. The
    // next line starts 14 + 4 = 18 lower, so the lines stand at Y = 28, 46, 64 and so on.
    plume.X = c.FLabel->x() + c.FLabel->width() + 4;
    Placer(c.FLabelInfo, c.StrInfo, plume, taille);
    plume.X = FLabelModele->x();
    plume.Y = c.FLabel->y() + c.FLabel->height() + 4;
  }
  // Adds the models' left margin again on the right, and room for the button panel below. With 12
  // lines the last one stands at 226; a font 14 high gives 226 + 14 + 4 = 244, then 244 + 28 + 16
  // = 288, and a client height of 293.
  taille.X += FLabelModele->x();
  taille.Y += FPanelFermer->height() + 16;
  FTailleNecessaire.X = std::max(FTailleNecessaire.X, taille.X);
  FTailleNecessaire.Y = std::max(FTailleNecessaire.Y, taille.Y);
  SetClientWidth(FTailleNecessaire.X + 20);
  SetClientHeight(FTailleNecessaire.Y + 5);
  // The panel keeps its anchored place: its left, its right and bottom gaps as designed.
  FPanelFermer->SetBounds(0, ClientHeight() - FPanelFermer->height(), ClientWidth() - 8, FPanelFermer->height());
  // Placed from the panel's new width, 10 pixels from its right edge, and therefore 18 from the
  // form's.
  FBtnFermer->move(FPanelFermer->width() - FBtnFermer->width() - 10, FBtnFermer->y());
  SetResizeable(false);
  FBtnFermer->setFocus();
}

// ---------------------------------------------------------------------------
// The links.

void TFicheMentionsLegales::LabelModeleClick(TKVLabel* ASender)
{
  // A negative tag becomes a huge size_t and fails the bounds test, so it opens nothing.
  const std::size_t i = static_cast<std::size_t>(ASender->Tag());
  if (i < FCredits.size() && !FCredits[i].StrLabelLien.empty()) OuvrirUrl(FCredits[i].StrLabelLien);
}

void TFicheMentionsLegales::LabelInfoModeleClick(TKVLabel* ASender)
{
  const std::size_t i = static_cast<std::size_t>(ASender->Tag());
  if (i < FCredits.size() && !FCredits[i].StrInfoLien.empty()) OuvrirUrl(FCredits[i].StrInfoLien);
}

// Turns a left release over a label into a click. Qt sends the release to the label that was
// pressed, with a position relative to it, so dragging off the label before releasing cancels the
// click. Returning true stops the event there; the other events go on to the base class.
bool TFicheMentionsLegales::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() != QEvent::MouseButtonRelease) return TKVSkinForm::eventFilter(AObjet, AEvenement);
  auto* label = dynamic_cast<TKVLabel*>(AObjet);
  const auto* souris = static_cast<QMouseEvent*>(AEvenement);
  if (!label || souris->button() != Qt::LeftButton || !label->rect().contains(souris->position().toPoint()))
    return TKVSkinForm::eventFilter(AObjet, AEvenement);
  // Nothing may leave an event handler: a failure goes to the application's handler,
  // which tells the user.
  try
  {
    switch (label->property(PROPRIETE_CLIC).toInt())
    {
      case CLIC_NOM: LabelModeleClick(label); return true;
      case CLIC_INFO: LabelInfoModeleClick(label); return true;
      default: break;
    }
  }
  catch (const Exception& E)
  {
    GererExceptionApplication(this, E, "TFicheMentionsLegales");
    return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void AfficherMentionsLegales(std::uint8_t ASelection, const std::string& AProduit)
{
  // The QPointer becomes null if the form is destroyed during its modal loop, and deleting a null
  // pointer does nothing, so the form is not freed twice.
  QPointer<TFicheMentionsLegales> fiche = new TFicheMentionsLegales(nullptr);
  fiche->Configurer(ASelection, AProduit);
  fiche->ShowModal();
  delete fiche.data();
}

/*
 * Keeps one phone record per kind in TKVTelephonesEdit and shows each through a
 * TPanelTelephoneEdition line. Values set in code go from the record to the line to its edits, but
 * only when a layout runs: the setters just raise a flag that the next paint acts on. What the
 * user types goes the other way, from the edit to the line's text, then through the line's
 * callback to the record and at last to the caller's handler. Sizes are worked out from the lines
 * upward, the editor's own size coming last.
 */
#include "console/widgets/KVTelephones.h"

#include <QFontMetrics>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/html/KVRadioCheck.h"

KV_CLASSE_IMPL(TPanelTelephoneEdition)
KV_CLASSE_IMPL(TKVTelephonesEdit)

namespace
{
// A plus and a space as literals, then three digit places; as literals stay out of the text, a
// prefix shown as "+ 33" reads back as "33".
constexpr const char* MASQUE_INDICATIF = "!\\+\\ 999;0; ";

// There is no default case: a kind added to the enum gets 0 until it has its glyph here.
TypeCodeChar GlypheGenreTelephone(TypeGenreTelephone AGenre)
{
  switch (AGenre)
  {
    case TGTFixe: return C_icon_home;
    case TGTMobile: return C_icon_mobile_phone;
    case TGTBureau: return C_icon_briefcase;
    case TGTFax: return C_icon_tel_fax;
  }
  return 0;
}

// Both masks hold digits only between their literals and keep none of them in their text:
// the text's digits are the number.
std::string TexteSansLitteraux(const TKVEditMask* AEdit) { return ChiffresSeuls(AEdit->Text()); }

std::int32_t HauteurAvecMargesLigne(const QWidget* AControle)
{
  const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle));
  const TMargins m = c && c->AlignWithMargins() ? c->Margins() : TMargins{};
  return AControle->height() + m.Top + m.Bottom;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TPanelTelephoneEdition

TPanelTelephoneEdition::TPanelTelephoneEdition(TKVTelephonesEdit* AOwner, TypeGenreTelephone AGenre)
    : TKVCustomSkinPanel(AOwner), FGenre(AGenre)
{
  SetGestionActivation(true);
  // The font is set before AjusterTailles runs below, because the edits' widths are measured with
  // it.
  Font().SetStyle(fsBold);
  AppliquerFont();
  resize(width(), HauteurStandardDPI());

  // Left-aligned controls keep the order of their left edges.
  std::int32_t gauche = 0;
  // Gives each control a provisional left edge, 0, 100 then 200, so that the left alignment keeps
  // them in the order of the calls: prefix, number, SMS box. The alignment then replaces these
  // positions; only their order matters.
  auto placer = [&gauche](QWidget* AControle, std::int32_t AMargeGauche) {
    AControle->move(gauche, 0);
    gauche += 100;
    TKVControle* c = TKVControle::De(AControle);
    c->SetMargins(TMargins{AMargeGauche, 0, 0, 0});
    c->SetAlignWithMargins(true);
    c->SetAlign(alLeft);
  };
  FEditIndicatif = new TKVEditMask(this);
  FEditIndicatif->SetEditMask(MASQUE_INDICATIF);
  // This wide left margin is the space in which paintEvent draws the pictogram; changing one
  // changes the other.
  placer(FEditIndicatif, HauteurStandardDPI() + 3);
  QObject::connect(FEditIndicatif, &QLineEdit::textEdited, FEditIndicatif, [this] { IndicatifEdite(); });

  FEditNumero = new TKVEditMask(this);
  FEditNumero->SetEditMask(MasqueSaisieNumero());
  placer(FEditNumero, 3);
  QObject::connect(FEditNumero, &QLineEdit::textEdited, FEditNumero, [this] { NumeroEdite(); });

  FCheckBoxSMS = new TKVCheckBox(this);
  FCheckBoxSMS->SetCaption(LoadResString(KVTelephones_RS_SMS));
  FCheckBoxSMS->SetAutoSize(true);
  FCheckBoxSMS->SetWordWrap(false);
  placer(FCheckBoxSMS, 3);
  FCheckBoxSMS->SetOnClick([this](TObject*) { SMSClique(); });

  setTabOrder(FEditIndicatif, FEditNumero);
  setTabOrder(FEditNumero, FCheckBoxSMS);
  // Both calls use all three children, so they come after the last one is created.
  AjusterTailles();
  MettreAJour();
}

TPanelTelephoneEdition::~TPanelTelephoneEdition() { CommencerDestruction(); }

void TPanelTelephoneEdition::SetGestionSMS(bool AValeur)
{
  FGestionSMS = AValeur;
  MettreAJour();
}

void TPanelTelephoneEdition::SetAccepteSMS(bool AValeur)
{
  FAccepteSMS = AValeur;
  MettreAJour();
}

// An edit is rewritten only when its digits differ from the stored text. When NumeroEdite calls
// this they are equal, so the text and the cursor stay as the user has them.
void TPanelTelephoneEdition::MettreAJour()
{
  // setText does not pass through the edited signal: nothing is reported from here.
  if (TexteSansLitteraux(FEditNumero) != FNumero) FEditNumero->SetText(FNumero);
  if (TexteSansLitteraux(FEditIndicatif) != FIndicatif) FEditIndicatif->SetText(FIndicatif);
  if (FGestionSMS && FGenre == TGTMobile)
  {
    FCheckBoxSMS->setVisible(true);
    const bool actif = !FNumero.empty();
    FCheckBoxSMS->setEnabled(actif);
    // Without a number the box shows unticked, but FAccepteSMS keeps its value: the tick comes
    // back as soon as a digit is typed.
    FCheckBoxSMS->SetCheckedSansClic(actif && FAccepteSMS);
    // Gives back the width that the other branch brings to zero.
    FCheckBoxSMS->SetAutoSize(true);
  }
  else
  {
    // Automatic sizing goes off before the resize, so that it does not undo the zero width.
    FCheckBoxSMS->SetAutoSize(false);
    FCheckBoxSMS->resize(0, FCheckBoxSMS->height());
    FCheckBoxSMS->SetCheckedSansClic(false);
    FCheckBoxSMS->setVisible(false);
  }
}

void TPanelTelephoneEdition::AjusterTailles()
{
  resize(width(), HauteurStandardDPI());
  const QFontMetrics fm = fontMetrics();
  // Besides the text, an edit's frame and inner margins.
  const QMargins m = FEditNumero->textMargins();
  // Frame on both sides, 2 pixels of inner margin on both sides, then the text margins: with a
  // frame of 1 and no text margins, 2 + 4 + 0 = 6.
  const std::int32_t cadre = 2 * FEditNumero->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, FEditNumero) +
                             2 * 2 + m.left() + m.right();
  FEditIndicatif->resize(fm.horizontalAdvance(QStringLiteral("_____")) + ScaleToDPI(4) + cadre, FEditIndicatif->height());
  // Room for six pairs of digits, each with its space, which matches the 12 digits a number keeps.
  // If one group measures 18, the width is 6 * 18 = 108, plus the scaled 4 and the frame.
  FEditNumero->resize(6 * fm.horizontalAdvance(QString::fromUtf8("\u2013\u2013 ")) + ScaleToDPI(4) + cadre,
                      FEditNumero->height());
}

// Resizes the edits before adding them up, so the result fits the current font and scale. With
// margins of 24 and 3 and edits of 45 and 120, the line needs 192; a visible SMS box 40 wide adds
// 3 + 40.
std::int32_t TPanelTelephoneEdition::LargeurNecessaire()
{
  AjusterTailles();
  // The right edge of the number edit, then the SMS box after its margin.
  std::int32_t r = FEditIndicatif->Margins().Left + FEditIndicatif->width() + FEditNumero->Margins().Left +
                   FEditNumero->width();
  // isVisibleTo ignores whether the line's own parents are shown, so the box counts even before
  // the window appears.
  if (FCheckBoxSMS->isVisibleTo(this)) r += FCheckBoxSMS->Margins().Left + FCheckBoxSMS->width();
  return r;
}

// The text is stored first, then the SMS box follows it (enabled at the first digit, disabled when
// the number is emptied), and the report comes last so that the handler reads an up-to-date
// Numero().
void TPanelTelephoneEdition::NumeroEdite()
{
  FNumero = TexteSansLitteraux(FEditNumero);
  MettreAJour();
  if (FOnNumeroChange) FOnNumeroChange(this);
}

// Nothing else on the line depends on the prefix, so no refresh is needed.
void TPanelTelephoneEdition::IndicatifEdite()
{
  FIndicatif = TexteSansLitteraux(FEditIndicatif);
  if (FOnIndicatifChange) FOnIndicatifChange(this);
}

void TPanelTelephoneEdition::SMSClique()
{
  FAccepteSMS = FCheckBoxSMS->Checked();
  if (FOnAccepteSMSChange) FOnAccepteSMSChange(this);
}

void TPanelTelephoneEdition::paintEvent(QPaintEvent* AEvenement)
{
  // The base paints first; the pictogram would otherwise be covered by the background.
  TKVCustomSkinPanel::paintEvent(AEvenement);
  TCanvas canvas(this);
  canvas.Font() = Font();
  canvas.Font().SetPixelsPerInch(logicalDpiY());
  const std::int32_t marge = ScaleToDPI(2);
  const TRect zone = Rect(0, marge, FEditIndicatif->Margins().Left, height() - marge);
  DrawVantorFontChar(canvas, zone, TypeInfoChar::CreateBasic(GlypheGenreTelephone(FGenre), clNone, efsNormal, rNormal), 2, 2,
                     clNone);
}

// ---------------------------------------------------------------------------------------
// TKVTelephonesEdit

TKVTelephonesEdit::TKVTelephonesEdit(QWidget* AParent) : TKVCustomSkinPanel(AParent)
{
  SetGestionActivation(true);
  FLibelle = new TKVLabel(this);
  FLibelle->SetAlign(alTop);
  FLibelle->SetAutoSizeLabel(true);
  FLibelle->SetCaption(LoadResString(KVTelephones_RS_Telephones));
  // The loop index is the kind itself: the enum must stay contiguous from 0, with
  // NOMBRE_GENRES_TELEPHONE as its count, since FTelephones and FPanneaux are both indexed by it.
  for (std::size_t i = 0; i < NOMBRE_GENRES_TELEPHONE; ++i)
  {
    const auto genre = static_cast<TypeGenreTelephone>(i);
    auto* ligne = new TPanelTelephoneEdition(this, genre);
    ligne->SetMargins(TMargins{0, 0, 0, 1});
    ligne->SetAlignWithMargins(true);
    ligne->SetAlign(alTop);
    // Updates the record directly rather than through SetNumero, which would ask for a layout at
    // each key typed. The caller's handler is told afterwards, so GetNumero already reflects the
    // edit.
    ligne->SetOnNumeroChange([this](TPanelTelephoneEdition* L) {
      AffecterNumeroGenre(L->Genre(), L->Numero());
      if (FNumeroDuGenreChanged) FNumeroDuGenreChanged(L->Genre(), L->Numero());
    });
    ligne->SetOnIndicatifChange([this](TPanelTelephoneEdition* L) {
      AffecterIndicatifGenre(L->Genre(), L->Indicatif());
      if (FIndicatifDuGenreChanged) FIndicatifDuGenreChanged(L->Genre(), L->Indicatif());
    });
    // The SMS box shows on the mobile line alone, so its click is what feeds the editor's
    // FAccepteSMS.
    if (genre == TGTMobile)
      ligne->SetOnAccepteSMSChange([this](TPanelTelephoneEdition* L) {
        FAccepteSMS = L->AccepteSMS();
        if (FAccepteSMSChanged) FAccepteSMSChanged(FAccepteSMS);
      });
    FPanneaux[i] = ligne;
  }
}

TKVTelephonesEdit::~TKVTelephonesEdit() { CommencerDestruction(); }

std::string TKVTelephonesEdit::GetNumero(TypeGenreTelephone AGenre) const
{
  // A kind outside the array gives an empty text instead of reading past its end.
  return AGenre < NOMBRE_GENRES_TELEPHONE ? FTelephones[AGenre].NumeroNormalise() : std::string();
}

std::string TKVTelephonesEdit::GetIndicatif(TypeGenreTelephone AGenre) const
{
  return AGenre < NOMBRE_GENRES_TELEPHONE ? FTelephones[AGenre].IndicatifNormalise() : std::string();
}

void TKVTelephonesEdit::SetNumero(TypeGenreTelephone AGenre, const std::string& AValeur)
{
  if (AffecterNumeroGenre(AGenre, AValeur)) DemanderMiseEnPage();
}

void TKVTelephonesEdit::SetIndicatif(TypeGenreTelephone AGenre, const std::string& AValeur)
{
  if (AffecterIndicatifGenre(AGenre, AValeur)) DemanderMiseEnPage();
}

// Compares digits, not spelling: "01 02 03 04 05" over a stored 0102030405 is no change and
// returns false, which spares SetNumero a layout.
bool TKVTelephonesEdit::AffecterNumeroGenre(TypeGenreTelephone AGenre, const std::string& AValeur)
{
  if (AGenre >= NOMBRE_GENRES_TELEPHONE || ChiffresSeuls(AValeur) == FTelephones[AGenre].FNumero) return false;
  FTelephones[AGenre].AffecterNumero(AValeur);
  return true;
}

bool TKVTelephonesEdit::AffecterIndicatifGenre(TypeGenreTelephone AGenre, const std::string& AValeur)
{
  if (AGenre >= NOMBRE_GENRES_TELEPHONE || ChiffresSeuls(AValeur) == FTelephones[AGenre].FIndicatif) return false;
  FTelephones[AGenre].AffecterIndicatif(AValeur);
  return true;
}

// Empties the records only; the edits follow at the next layout, and no handler is called.
void TKVTelephonesEdit::Vider()
{
  for (TypeTelephone& t : FTelephones) t = TypeTelephone{};
  DemanderMiseEnPage();
}

void TKVTelephonesEdit::SetGenreTelephones(TypeGenresTelephones AValeur)
{
  if (AValeur == FGenreTelephones) return;
  FGenreTelephones = AValeur;
  DemanderMiseEnPage();
}

void TKVTelephonesEdit::SetGestionSMS(bool AValeur)
{
  if (AValeur == FGestionSMS) return;
  FGestionSMS = AValeur;
  DemanderMiseEnPage();
}

// Several changes in a row share one layout. A hidden editor needs no update(): the flag stays
// raised and the paint that comes with showing it does the work.
void TKVTelephonesEdit::DemanderMiseEnPage()
{
  FMiseEnPageDemandee = true;
  if (isVisible()) update();
}

// Copies the records to the lines and stacks the visible ones under the label. Moving, showing or
// aligning lines may lead back here, and the flag makes such a nested call return at once.
void TKVTelephonesEdit::MettreAJourPanneaux()
{
  if (FEnMiseAJour) return;
  FEnMiseAJour = true;
  std::int32_t y = FLibelle->y() + FLibelle->height();
  for (TPanelTelephoneEdition* ligne : FPanneaux)
  {
    const TypeGenreTelephone genre = ligne->Genre();
    // These two setters only store the text; the SetGestionSMS and SetAccepteSMS calls below
    // refresh the edits, so they must come after.
    ligne->SetNumero(FTelephones[genre].NumeroNormalise());
    ligne->SetIndicatif(FTelephones[genre].IndicatifNormalise());
    const bool visible = FGenreTelephones.Contient(genre);
    ligne->setVisible(visible);
    ligne->SetGestionSMS(FGestionSMS);
    ligne->SetAccepteSMS(FAccepteSMS);
    if (visible)
    {
      // The top alignment keeps the lines in the order of their tops.
      ligne->move(ligne->x(), y);
      // Hidden lines take no room: with a label ending at 20 and lines taking 22, the tops are 20,
      // 42 and 64, and if the second is hidden the third moves up to 42.
      y += HauteurAvecMargesLigne(ligne);
    }
  }
  TKVControle::AlignerControles(this);
  FEnMiseAJour = false;
}

void TKVTelephonesEdit::MettreEnPage()
{
  // Lowered before the work, so that a request made during the layout is kept for the next paint.
  FMiseEnPageDemandee = false;
  MettreAJourPanneaux();
  std::int32_t hauteur = FLibelle->height();
  std::int32_t largeur = 0;
  bool uneLigne = false;
  for (TPanelTelephoneEdition* ligne : FPanneaux)
    if (ligne->isVisibleTo(this))
    {
      uneLigne = true;
      // Sizes the line first.
      largeur = std::max(largeur, ligne->LargeurNecessaire());
      hauteur += HauteurAvecMargesLigne(ligne);
    }
  if (!uneLigne) largeur = FLibelle->sizeHint().width();
  // Only the dimension that the alignment leaves free is set; with any other alignment the size is
  // left alone.
  switch (Align())
  {
    case alNone: resize(largeur, hauteur); break;
    case alTop:
    case alBottom: resize(width(), hauteur); break;
    case alLeft:
    case alRight: resize(largeur, height()); break;
    default: break;
  }
}

bool TKVTelephonesEdit::event(QEvent* AEvenement)
{
  // Another screen, another scale: the lines are sized and laid out again.
  if (AEvenement->type() == QEvent::ScreenChangeInternal)
  {
    // The heights must be right before MettreAJourPanneaux stacks the lines; the editor's own size
    // waits for the next paint.
    for (TPanelTelephoneEdition* ligne : FPanneaux) ligne->AjusterTailles();
    MettreAJourPanneaux();
    DemanderMiseEnPage();
  }
  return TKVCustomSkinPanel::event(AEvenement);
}

void TKVTelephonesEdit::paintEvent(QPaintEvent* AEvenement)
{
  TKVCustomSkinPanel::paintEvent(AEvenement);
  // MettreEnPage lowers the flag, so the repaint caused by its resize does not start another
  // layout.
  if (FMiseEnPageDemandee) MettreEnPage();
}

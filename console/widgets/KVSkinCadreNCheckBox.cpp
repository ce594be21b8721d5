/*
 * Builds and lays out the content of a message box: the message on top, a panel of named controls
 * under it and an optional check box at the bottom. A changed text or an added control ends in
 * MettreAJourAffichage, which rebuilds the HTML, gives the message the height the other two parts
 * leave and stacks the three again. The panel must have its new height before that, since the
 * message's share is worked out from it. FControles keeps the names and the order of the added
 * controls.
 */
#include "console/widgets/KVSkinCadreNCheckBox.h"

#include <QPushButton>

#include <algorithm>

#include "console/html/KVHTMLUtils.h"
#include "console/html/KVHTMLViewer.h"
#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/core/Chaines.h"

KV_CLASSE_IMPL(TButtonChoix)
KV_CLASSE_IMPL(TFrameNCheckBox)

namespace
{
constexpr std::int32_t HAUTEUR_MAX_CADRE = 450;
// The left margin every control has by default; a level indents by that much.
constexpr std::int32_t MARGE_GAUCHE_DEFAUT = 3;

// Leading and trailing characters up to the space removed.
std::string SansBlancs(const std::string& ATexte)
{
  // The casts keep the bytes of accented UTF-8 letters above the space where char is signed. Two
  // spaces, "Oui" and a line feed give debut 2 and fin 5, so "Oui"; a text of blanks only gives an
  // empty string.
  std::size_t debut = 0, fin = ATexte.size();
  while (debut < fin && static_cast<unsigned char>(ATexte[debut]) <= ' ') ++debut;
  while (fin > debut && static_cast<unsigned char>(ATexte[fin - 1]) <= ' ') --fin;
  return ATexte.substr(debut, fin - debut);
}

bool MemeNom(const std::string& A, const std::string& B)
{
  // Compared as QString so that case is ignored for accented letters too, not just for ASCII.
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

std::int32_t HauteurAvecMargesCadre(QWidget* AControle)
{
  const TKVControle* c = TKVControle::De(AControle);
  const TMargins m = c && c->AlignWithMargins() ? c->Margins() : TMargins{};
  return AControle->height() + m.Top + m.Bottom;
}
}  // namespace

TFrameNCheckBox::TFrameNCheckBox(QWidget* AParent) : TKVFrame(AParent)
{
  resize(ScaleToDPI(418), ScaleToDPI(156));
  SetPadding(TPadding{ScaleToDPI(15), 0, 0, 0});
  SetAutoScroll(false);
  SetParentColor(true);
  TSizeConstraints contraintes = Constraints();
  // This limit is also the height MettreAJourAffichage shares out between the message, the panel
  // and the bottom check box.
  contraintes.MaxHeight = ScaleToDPI(HAUTEUR_MAX_CADRE);
  SetConstraints(contraintes);

  FHTMLViewer = new TKVHTMLViewer(this);
  FHTMLViewer->SetMargins(TMargins{0, ScaleToDPI(3), 0, ScaleToDPI(3)});
  FHTMLViewer->SetAlignWithMargins(true);
  FHTMLViewer->SetAlign(alTop);
  FHTMLViewer->SetRemoveScroll(true);
  FHTMLViewer->SetCursorEdit(Qt::PointingHandCursor);
  FHTMLViewer->SetParentColor(true);

  FPanelCheckBox = new TKVSkinPanel(this);
  FPanelCheckBox->SetMargins(TMargins{ScaleToDPI(15), ScaleToDPI(3), 0, 0});
  FPanelCheckBox->SetAlignWithMargins(true);
  FPanelCheckBox->SetAlign(alTop);
  // The panel starts flat and hidden; the first added control shows it.
  FPanelCheckBox->resize(FPanelCheckBox->width(), 0);
  FPanelCheckBox->SetParentColor(true);
  FPanelCheckBox->hide();

  FCheckBoxBas = new TKVCheckBox(this);
  FCheckBoxBas->SetMargins(TMargins{0, ScaleToDPI(15), 0, ScaleToDPI(3)});
  FCheckBoxBas->SetAlignWithMargins(true);
  FCheckBoxBas->SetAlign(alTop);
  FCheckBoxBas->SetTargetWidth(ScaleToDPI(91));
  FCheckBoxBas->SetAutoSize(true);
  FCheckBoxBas->SetWordWrap(true);
  FCheckBoxBas->SetCaption(std::string());
  FCheckBoxBas->hide();
  MettreAJourAffichage();
}

TFrameNCheckBox::~TFrameNCheckBox() { CommencerDestruction(); }

QWidget* TFrameNCheckBox::Controle(const std::string& ANom) const
{
  for (const auto& [nom, controle] : FControles)
    if (MemeNom(nom, ANom)) return controle;
  return nullptr;
}

void TFrameNCheckBox::SetTexte(std::uint8_t AGenre, const std::string& AValeur)
{
  if (AGenre < FTextes.size())
  {
    // Trimmed before the comparison, so a text that differs only by outer blanks ends here.
    const std::string valeur = SansBlancs(AValeur);
    if (valeur == FTextes[AGenre]) return;
    FTextes[AGenre] = valeur;
  }
  MettreAJourAffichage();
}

void TFrameNCheckBox::AjouterCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                      std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick)
{
  AjouterControle(new TKVCheckBox(FPanelCheckBox), ANom, APosition, ANiveau, ATexte, AChecked, std::move(AOnClick));
}

void TFrameNCheckBox::AjouterRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                         std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick)
{
  AjouterControle(new TKVRadioButton(FPanelCheckBox), ANom, APosition, ANiveau, ATexte, AChecked, std::move(AOnClick));
}

void TFrameNCheckBox::AjouterBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition,
                                    TNotifyEvent AOnClick)
{
  AjouterControle(new TButtonChoix(FPanelCheckBox), ANom, APosition, 0, ATitre, false, std::move(AOnClick));
}

void TFrameNCheckBox::AjouterControle(QWidget* AControle, const std::string& ANom, std::int32_t APosition,
                                      std::int32_t ANiveau, const std::string& ATexte, bool AChecked,
                                      TNotifyEvent AOnClick)
{
  FPanelCheckBox->show();
  if (auto* b = dynamic_cast<TKVBoutonLegendeHtml*>(AControle))
  {
    b->SetWordWrap(true);
    // Checked before the click event: the initial state reports nothing.
    if (auto* r = dynamic_cast<TKVRadioButton*>(b))
      r->SetCheckedSansClic(AChecked);
    else if (auto* c = dynamic_cast<TKVCheckBox*>(b))
      c->SetCheckedSansClic(AChecked);
    b->SetCaption(ATexte);
    b->SetOnClick(std::move(AOnClick));
    b->SetTargetHeight(height());
  }
  else if (auto* bouton = dynamic_cast<TButtonChoix*>(AControle))
  {
    bouton->SetGroupeAlignement(taLeftJustify);
    bouton->SetCaption(ATexte);
    // The button is also the connection's context, so the handler goes away with it.
    if (AOnClick)
      QObject::connect(bouton, &QPushButton::clicked, bouton,
                       [bouton, clic = std::move(AOnClick)] { clic(bouton); });
  }
  TKVControle* c = TKVControle::De(AControle);
  c->SetAlignWithMargins(true);
  const TMargins ancien = c->Margins();
  // Level 2 gives twice the scaled 3 pixels on the left; level 0 gives no left margin at all, in
  // place of the default one.
  c->SetMargins(TMargins{ANiveau * ScaleToDPI(MARGE_GAUCHE_DEFAUT), 0, 0, ancien.Bottom});
  c->SetAlign(alTop);
  AControle->show();

  TEntree entree{ANom.empty() ? ATexte : ANom, AControle};
  // With three controls, position 1 inserts before the second one, while 3 or -1 appends. The sign
  // is tested first because a negative value would turn into a huge size_t.
  if (APosition >= 0 && static_cast<std::size_t>(APosition) < FControles.size())
    FControles.insert(FControles.begin() + APosition, std::move(entree));
  else
    FControles.push_back(std::move(entree));
  // Panel first: the display update subtracts its height from the room left to the message.
  AjusterPanneauCheckBox();
  MettreAJourAffichage();
}

void TFrameNCheckBox::AjusterPanneauCheckBox()
{
  std::vector<QWidget*> ordre;
  for (const auto& [nom, controle] : FControles)
  {
    if (auto* bouton = dynamic_cast<TButtonChoix*>(controle))
    {
      // Under the top alignment the button keeps its own width through its right margin.
      bouton->AjusterTaille();
      const std::int32_t naturelle = std::max(bouton->TailleMesuree().X, bouton->sizeHint().width());
      TMargins m = bouton->Margins();
      // In a panel 400 wide with no left margin, a button needing 120 gets a right margin of 280.
      // One wider than the panel gets 0.
      m.Right = std::max(0, FPanelCheckBox->width() - m.Left - naturelle);
      bouton->SetMargins(m);
    }
    ordre.push_back(controle);
  }
  const std::int32_t bas = ordre.empty() ? 0 : OrdonnerControlesAlignes(ordre);
  FPanelCheckBox->resize(FPanelCheckBox->width(), bas);
}

std::string TFrameNCheckBox::HtmlMessage() const
{
  std::string html;
  // Skips empty texts and puts a line break only between blocks, so a missing title leaves no gap.
  // Only the message text can go in raw, under DisplayHTML; the titles and the question are
  // escaped in all cases.
  auto bloc = [&html](const std::string& ATexte, bool AGras, bool ABrut) {
    if (ATexte.empty()) return;
    if (!html.empty()) html += "<br />";
    const std::string contenu = ABrut ? ATexte : HtmlEscapeLines(ATexte);
    html += AGras ? "<div style=\"font-weight: bold;\">" + contenu + "</div>" : "<div>" + contenu + "</div>";
  };
  bloc(FTextes[ttTitreMessage], true, false);
  bloc(FTextes[ttTexteMessage], false, FDisplayHTML);
  bloc(FTextes[ttTitreQuestion], true, false);
  bloc(FTextes[ttTexteQuestion], false, false);
  return html;
}

void TFrameNCheckBox::MettreAJourAffichage()
{
  const std::string& texteBas = FTextes[ttTexteCheckBoxBas];
  FCheckBoxBas->setVisible(!texteBas.empty());
  FCheckBoxBas->SetCaption(texteBas);

  const std::string html = HtmlMessage();
  FHTMLViewer->setVisible(!html.empty());
  if (!html.empty())
  {
    // In design pixels, 450 less margins of 3 and 3 leaves 444; a bottom check box 20 high with
    // margins of 15 and 3 takes 38, leaving 406. isVisibleTo leaves the frame's own visibility
    // aside, so this works before the box is shown.
    std::int32_t disponible = Constraints().MaxHeight - FHTMLViewer->Margins().Top - FHTMLViewer->Margins().Bottom;
    if (FCheckBoxBas->isVisibleTo(this)) disponible -= HauteurAvecMargesCadre(FCheckBoxBas);
    if (FPanelCheckBox->isVisibleTo(this)) disponible -= HauteurAvecMargesCadre(FPanelCheckBox);
    FHTMLViewer->SetAutoSizeLimits(FHTMLViewer->width(), disponible);
    FHTMLViewer->SetHTML(html);
    // The limits serve this one SetHTML and are put back to 0 afterwards.
    FHTMLViewer->SetAutoSizeLimits(0, 0);
  }
  // The drawn message, as a reader is told it: by its text, and as the box's description.
  const QString lu = QString::fromStdString(TexteAccessible(html, true));
  FHTMLViewer->setAccessibleName(lu);
  // A frame without a parent is its own window, and then there is no box to describe.
  if (QWidget* boite = window(); boite && boite != this) boite->setAccessibleDescription(lu);
  OrdonnerControlesAlignes({FHTMLViewer, FPanelCheckBox, FCheckBoxBas});
}

/*
 * Translates the class library's edit masks into Qt input masks, and builds on them a masked field
 * and a password field with a side button. SetEditMask stores the two flags found by
 * ConvertirMasque; Text and SetText then walk the places of the Qt mask in step with the displayed
 * characters, adding or dropping literals. Leaving a modified field runs ValiderSaisie, and a
 * refusal leads to ErreurMasque through a zero-delay timer. The password field switches Qt's echo
 * mode, and recomputes its button whenever the text or a setting it depends on changes.
 */
#include "console/ui/controls/KVEditMask.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "console/ui/controls/KVControlsUtils.h"

KV_CLASSE_IMPL(EDBEditError)
KV_CLASSE_IMPL(TKVCustomMaskEdit)
KV_CLASSE_IMPL(TKVEditMask)
KV_CLASSE_IMPL(TKVEditPassword)

namespace
{
// Qt's mask characters, to be escaped where the library's mask writes them as literals.
bool SpecialQt(char C)
{
  static const std::string s = "AaNnXx90Dd#HhBb><!\\[]{}";
  return s.find(C) != std::string::npos;
}

// One place of a Qt input mask as the field shows it: an input place (required or not) or
// a literal.
struct TPlaceMasque
{
  // The index of a place in the list is also its index in displayText(), which Text, SetText and
  // PremierePlaceIncomplete depend on. Marks that show nothing must therefore add no place.
  bool Saisie = false;
  bool Requise = false;
  QChar Litteral;
};

// The character Qt shows in an empty place (a blank when the mask names none).
QChar BlancDuMasque(const QString& AMasqueQt)
{
  const QString blanc = AMasqueQt.section(u';', 1, 1);
  return blanc.isEmpty() ? QChar(u' ') : blanc[0];
}

std::vector<TPlaceMasque> PlacesDuMasque(const QString& AMasqueQt)
{
  std::vector<TPlaceMasque> r;
  const QString masque = AMasqueQt.section(u';', 0, 0);
  for (qsizetype i = 0; i < masque.size(); ++i)
  {
    const QChar c = masque[i];
    if (c == u'>' || c == u'<' || c == u'!') continue;  // case only
    // An escaped character is a literal even when it is also a mask letter, so this test has to
    // come before the search for input letters.
    if (c == u'\\' && i + 1 < masque.size())
    {
      r.push_back({false, false, masque[++i]});
      continue;
    }
    // The second list holds the letters that demand a character. The others, such as "0" or "a",
    // accept an empty place.
    if (QStringLiteral("AaNnXx90Dd#HhBb").contains(c))
      r.push_back({true, QStringLiteral("ANX9DHB").contains(c), {}});
    else
      r.push_back({false, false, c});
  }
  return r;
}
}  // namespace

std::string ConvertirMasque(const std::string& AMasque, char ASeparateurDate, char ASeparateurHeure, bool* AConserveLitteraux,
                            bool* AInverse)
{
  // The fields: the mask, whether literals are kept, the blank character.
  std::string masque = AMasque, conserve, blanc;
  // The fields are cut from the right, and a semicolon after a backslash belongs to the mask.
  // "!90\/90\/0000;1;0" gives the blank "0", the flag "1" and the mask "!90\/90\/0000", which
  // becomes "09/09/9999;0" with AInverse true.
  if (const std::size_t p = masque.rfind(';'); p != std::string::npos && p > 0 && masque[p - 1] != '\\')
  {
    blanc = masque.substr(p + 1);
    masque.resize(p);
    if (const std::size_t q = masque.rfind(';'); q != std::string::npos && q > 0 && masque[q - 1] != '\\')
    {
      conserve = masque.substr(q + 1);
      masque.resize(q);
    }
    else
    {
      // One field only: it is the literals' flag.
      conserve = blanc;
      // With "000;0" the first cut took "0" for the blank; it is moved to the flag, and no blank
      // is written into the Qt mask.
      blanc.clear();
    }
  }
  if (AConserveLitteraux) *AConserveLitteraux = conserve != "0";
  if (AInverse) *AInverse = false;
  // Literals pass through here so that one which Qt would read as a mask letter is escaped: "D"
  // becomes "\D". The bytes of a multi-byte character match no such letter and are copied as they
  // are.
  auto litteral = [](std::string& AQt, char C) {
    if (SpecialQt(C)) AQt += '\\';
    AQt += C;
  };
  std::string qt;
  for (std::size_t i = 0; i < masque.size(); ++i)
  {
    const char c = masque[i];
    switch (c)
    {
      case '\\':
        if (i + 1 < masque.size()) litteral(qt, masque[++i]);
        break;
      case '!':
        if (AInverse) *AInverse = true;  // Qt has no such mark: the field places the text itself
        break;
      // The two digit marks trade places: the library requires a digit with "0" and Qt with "9".
      // Copying them unchanged would swap required and optional places.
      case '0': qt += '9'; break;
      case '9': qt += '0'; break;
      case 'L': qt += 'A'; break;
      case 'l': qt += 'a'; break;
      case 'A': qt += 'N'; break;
      case 'a': qt += 'n'; break;
      case 'C': qt += 'X'; break;
      case 'c': qt += 'x'; break;
      case '#': qt += '#'; break;
      case '>': qt += '>'; break;
      // "<>" ends the case conversion, which Qt writes as "!". Both characters are consumed,
      // otherwise the ">" would start upper case on the next turn.
      case '<':
        if (i + 1 < masque.size() && masque[i + 1] == '>')
          qt += '!', ++i;
        else
          qt += '<';
        break;
      case '/': litteral(qt, ASeparateurDate); break;
      case ':': litteral(qt, ASeparateurHeure); break;
      case '_': qt += ' '; break;
      default: litteral(qt, c);
    }
  }
  // The blank is one character, which may take several bytes (an en dash).
  if (!blanc.empty()) qt += ";" + QString::fromStdString(blanc).left(1).toStdString();
  return qt;
}

// ---------------------------------------------------------------------------------------
// TKVCustomMaskEdit

TKVCustomMaskEdit::TKVCustomMaskEdit(QWidget* AParent) : TKVCustomEdit(AParent)
{
  SetStyleElements(seClient | seBorder);
  // Installs the Enter closure even without a handler, so that Enter gives action 1 by default.
  SetOnEnterKey(nullptr);
}

TKVCustomMaskEdit::~TKVCustomMaskEdit() { CommencerDestruction(); }

void TKVCustomMaskEdit::SetEditMask(const std::string& AMasque)
{
  FEditMask = AMasque;
  setInputMask(QString::fromStdString(ConvertirMasque(AMasque, '/', ':', &FConserveLitteraux, &FInverse)));
}

std::string TKVCustomMaskEdit::Text() const
{
  if (inputMask().isEmpty()) return text().toStdString();
  const std::vector<TPlaceMasque> places = PlacesDuMasque(inputMask());
  // Qt's text() leaves out the empty places, which would shift the characters after them.
  // displayText() keeps one character per place. With the blank "_" and literals dropped, "12/3_"
  // is returned as "123 ".
  const QString affiche = displayText();
  const QChar blanc = BlancDuMasque(inputMask());
  QString r;
  for (std::size_t i = 0; i < places.size() && static_cast<qsizetype>(i) < affiche.size(); ++i)
  {
    if (!places[i].Saisie)
    {
      if (FConserveLitteraux) r += affiche[i];
    }
    else
      r += affiche[i] == blanc ? QChar(u' ') : affiche[i];
  }
  return r.toStdString();
}

void TKVCustomMaskEdit::SetText(const std::string& ATexte)
{
  const QString texte = QString::fromStdString(ATexte);
  // A text that carries its literals already lines up with the mask, so Qt can place it without
  // help.
  if (inputMask().isEmpty() || FConserveLitteraux)
  {
    setText(texte);
    return;
  }
  // The text holds the input places only: the literals go around it, unfilled places take
  // the blank (which Qt reads back as an empty place).
  const std::vector<TPlaceMasque> places = PlacesDuMasque(inputMask());
  const QChar blanc = BlancDuMasque(inputMask());
  const auto saisies = static_cast<qsizetype>(std::count_if(places.begin(), places.end(), [](const TPlaceMasque& p) { return p.Saisie; }));
  // The text is cut to the number of input places, keeping its end for an inverse mask. This also
  // keeps the padding length below from being negative.
  QString valeur = FInverse ? texte.right(saisies) : texte.left(saisies);
  if (FInverse) valeur = QString(saisies - valeur.size(), blanc) + valeur;
  QString affiche;
  qsizetype k = 0;
  // For "99/99" with the blank "_", the text "12" becomes "12/__", or "__/12" when the mask is
  // inverse.
  for (const TPlaceMasque& p : places)
    if (!p.Saisie) affiche += p.Litteral;
    else affiche += k < valeur.size() ? valeur[k++] : blanc;
  setText(affiche);
}

void TKVCustomMaskEdit::SetButtonGlyph(const std::string& AGlyphes, TColor ACouleur) { SetInfoZoneGlyphs(AGlyphes, ACouleur); }

void TKVCustomMaskEdit::SetButtonPicture(std::unique_ptr<TGraphic> AImage) { SetInfoZoneGraphic(std::move(AImage)); }

void TKVCustomMaskEdit::SetOnEnterKey(TEnterKeyEvent AEvenement)
{
  FOnEnterKey = std::move(AEvenement);
  // Enter: Action 1 runs the exit notification, 0 stops the key there.
  SetOnModalResult([this](TObject*, TModalResultEdit& AResultat) {
    // The handler is looked up when Enter is pressed, and an action it leaves untouched stays 1.
    std::int32_t action = 1;
    if (FOnEnterKey) FOnEnterKey(this, action);
    AResultat = action;
  });
}

void TKVCustomMaskEdit::ButtonClick()
{
  if (FOnButtonClick) FOnButtonClick(this);
}

void TKVCustomMaskEdit::ButtonUp()
{
  if (FOnButtonUp) FOnButtonUp(this);
}

void TKVCustomMaskEdit::DoInfoZoneDown()
{
  TKVCustomEdit::DoInfoZoneDown();
  ButtonClick();
}

void TKVCustomMaskEdit::DoInfoZoneUp()
{
  TKVCustomEdit::DoInfoZoneUp();
  ButtonUp();
}

bool TKVCustomMaskEdit::ValiderSaisie()
{
  // The hook replaces the mask check altogether: it can accept an incomplete field or refuse a
  // complete one. A hook that does not set the flag accepts.
  if (FOnValidateEdit)
  {
    bool valide = true;
    FOnValidateEdit(this, valide);
    return valide;
  }
  return inputMask().isEmpty() || PremierePlaceIncomplete() < 0;
}

std::int32_t TKVCustomMaskEdit::PremierePlaceIncomplete() const
{
  if (inputMask().isEmpty() || hasAcceptableInput()) return -1;
  const std::vector<TPlaceMasque> places = PlacesDuMasque(inputMask());
  const QString affiche = displayText();
  const QChar blanc = BlancDuMasque(inputMask());
  for (std::size_t i = 0; i < places.size(); ++i)
    if (places[i].Requise && (static_cast<qsizetype>(i) >= affiche.size() || affiche[i] == blanc))
      return static_cast<std::int32_t>(i);
  // Qt refuses the input but no required place was found blank. Returning 0 rather than -1 still
  // tells the callers that the field is not acceptable.
  return 0;
}

void TKVCustomMaskEdit::ErreurMasque()
{
  QApplication::beep();
  // If the focus cannot be given back, no exception is raised. The caret is placed before the
  // throw, which ends the method; it stays where it is when the hook refused a complete mask.
  if (!DonnerFocusSiPossible(this)) return;
  if (const std::int32_t p = PremierePlaceIncomplete(); p >= 0) setCursorPosition(p);
  throw EDBEditError(LoadResString(Vcl_Consts_RS_SMaskEditErr));
}

void TKVCustomMaskEdit::focusInEvent(QFocusEvent* AEvent)
{
  TKVCustomEdit::focusInEvent(AEvent);
  FTexteEntree = text();
}

void TKVCustomMaskEdit::focusOutEvent(QFocusEvent* AEvent)
{
  TKVCustomEdit::focusOutEvent(AEvent);
  // Opening a popup such as the context menu is not leaving the field. setText clears Qt's
  // modified flag, so a text set by the program is not checked until the user edits it.
  if (AEvent->reason() == Qt::PopupFocusReason || !isModified() || ValiderSaisie()) return;
  // Raised once the focus has settled, not from inside the focus change.
  QTimer::singleShot(0, this, [this] { ErreurMasque(); });
}

void TKVCustomMaskEdit::keyPressEvent(QKeyEvent* AEvent)
{
  // Escape gives back the text the field had when entered.
  if (AEvent->key() == Qt::Key_Escape && isModified())
  {
    setText(FTexteEntree);
    // Cleared so that leaving the field after Escape runs no check. The event is accepted so that
    // the same key press does not go on to close a dialog.
    setModified(false);
    AfficherInfo("");
    AEvent->accept();
    return;
  }
  TKVCustomEdit::keyPressEvent(AEvent);
}

// ---------------------------------------------------------------------------------------
// TKVEditPassword

TKVEditPassword::TKVEditPassword(QWidget* AParent) : TKVEdit(AParent)
{
  setEchoMode(QLineEdit::Password);
  SetButtonMode(0);
  // The button depends on whether there is text, so each change has to reconsider it.
  connect(this, &QLineEdit::textChanged, this, [this] {
    MettreAJourBouton();
    if (FRevelerSiFocus && hasFocus()) update();
  });
}

TKVEditPassword::~TKVEditPassword() { CommencerDestruction(); }

// Zero shows the text and any other value hides it. The character itself is not passed to Qt.
void TKVEditPassword::Appliquer(char16_t ACaractere) { setEchoMode(ACaractere == 0 ? QLineEdit::Normal : QLineEdit::Password); }

void TKVEditPassword::SetPasswordChar(char16_t ACaractere)
{
  FPasswordChar = ACaractere;
  // While the focus reveals the text, the new character is just stored; focusOutEvent applies it.
  if (!(FRevelerSiFocus && hasFocus())) Appliquer(ACaractere);
}

void TKVEditPassword::SetButtonMode(std::int32_t AMode)
{
  FButtonMode = AMode;
  MettreAJourBouton();
}

void TKVEditPassword::SetAvecBouton(bool AValeur)
{
  FAvecBouton = AValeur;
  MettreAJourBouton();
}

void TKVEditPassword::SetRevelerSiFocus(bool AValeur)
{
  // The button follows at once, but the echo mode waits for the next focus change.
  FRevelerSiFocus = AValeur;
  MettreAJourBouton();
}

bool TKVEditPassword::ButtonVisible() const { return !text().isEmpty() && FAvecBouton && !FRevelerSiFocus; }

void TKVEditPassword::MettreAJourBouton()
{
  // The eye to show, the cross to clear.
  const std::string glyphe = QString(QChar(FButtonMode == 0 ? 0xF06E : 0xF00D)).toStdString();
  // The zone is touched only when its glyph has to change, as this runs on every keystroke.
  if (!ButtonVisible())
  {
    if (!InfoZoneGlyphs().empty()) RemoveInfoZone();
  }
  else if (InfoZoneGlyphs() != glyphe)
    SetInfoZoneGlyphs(glyphe, clNone);
}

void TKVEditPassword::DoInfoZoneDown()
{
  TKVEdit::DoInfoZoneDown();
  if (FButtonMode != 0) return;
  FCaractereSauve = FPasswordChar;
  Appliquer(0);
  setCursorPosition(text().size());
}

void TKVEditPassword::DoInfoZoneUp()
{
  TKVEdit::DoInfoZoneUp();
  if (FButtonMode == 0)
  {
    // A saved character of 0 becomes "*", so releasing the eye hides the text even if it was shown
    // before the press.
    FPasswordChar = FCaractereSauve != 0 ? FCaractereSauve : u'*';
    Appliquer(FPasswordChar);
    setCursorPosition(text().size());
  }
  else if (FButtonMode == 1)
    clear();
}

void TKVEditPassword::focusInEvent(QFocusEvent* AEvent)
{
  TKVEdit::focusInEvent(AEvent);
  if (FRevelerSiFocus) Appliquer(0);
}

void TKVEditPassword::focusOutEvent(QFocusEvent* AEvent)
{
  TKVEdit::focusOutEvent(AEvent);
  // A popup leaves the text revealed, as the user has not really left the field.
  if (FRevelerSiFocus && AEvent->reason() != Qt::PopupFocusReason) Appliquer(FPasswordChar);
}

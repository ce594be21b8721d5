/*
 * Filters typed characters, parses the text after each change and keeps the last good integer to
 * fall back on. A key passes keyPressEvent, which tries the character on a copy of the text;
 * QLineEdit then inserts it and textChanged leads to Change, which updates FValeur or writes its
 * text back. Pastes reach Change without the key filter. Writes made by the class itself go
 * through EcrireTexte, whose FChangementInterne flag stops Change from parsing them.
 */
#include "console/ui/controls/KVEditEntier.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

#include <charconv>

KV_CLASSE_IMPL(TKVEditEntier)

namespace
{
// The integer of a text, when it is one that fits 32 bits.
bool EnEntier(const std::string& ATexte, std::int32_t& AValeur)
{
  // from_chars takes no blanks and no plus sign, and reports overflow as an error. Requiring r.ptr
  // to reach the end refuses a text with a tail, such as "12-".
  const char* fin = ATexte.data() + ATexte.size();
  const auto r = std::from_chars(ATexte.data(), fin, AValeur);
  return r.ec == std::errc() && r.ptr == fin;
}

// The keys the edit keeps for itself (its owner reads them), out of the form's reach.
bool ToucheReservee(int ATouche)
{
  switch (ATouche)
  {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: return true;
    default: return false;
  }
}
}  // namespace

TKVEditEntier::TKVEditEntier(QWidget* AParent) : QLineEdit(AParent), TKVControle(this)
{
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

TKVEditEntier::~TKVEditEntier() { CommencerDestruction(); }

void TKVEditEntier::EcrireTexte(const QString& ATexte)
{
  // setText emits textChanged before it returns, so the flag must be up during the call. Restoring
  // the former value instead of false keeps an outer write protected when writes nest.
  const bool avant = FChangementInterne;
  FChangementInterne = true;
  setText(ATexte);
  FChangementInterne = avant;
}

void TKVEditEntier::SetValeur(std::int32_t AValeur)
{
  // The value goes in before the text, because the text change calls FOnChange, which may read
  // Valeur().
  FValeur = AValeur;
  EcrireTexte(QString::number(AValeur));
}

void TKVEditEntier::SetBornes(bool ANegatifAutorise, std::int32_t AMin, std::int32_t AMax)
{
  FMin = AMin;
  FMax = AMax;
  // SetBornes(true, 0, 100) refuses the sign, while SetBornes(true, 0, 0) accepts it: equal bounds
  // mean no range. The current value is not checked again.
  FNegatifAutorise = ANegatifAutorise && !(AMin >= 0 && AMin != AMax);
}

// Typing is held to the length of the range, not to the range itself: with 0 to 150, "999" is
// accepted and this returns false.
bool TKVEditEntier::DansBornes() const { return !AvecBornes() || (FValeur >= FMin && FValeur <= FMax); }

void TKVEditEntier::AfficherTexteSpecial() { AfficherTexteSpecial(FTexteSpecial); }

void TKVEditEntier::AfficherTexteSpecial(const std::string& AText)
{
  FTexteSpecial = AText;
  FValeur = 0;
  EcrireTexte(QString::fromStdString(FTexteSpecial));
}

bool TKVEditEntier::EstTexteSpecial() const
{
  return QLocale().toLower(text()) == QLocale().toLower(QString::fromStdString(FTexteSpecial));
}

bool TKVEditEntier::SigneCorrect(const std::string& AText)
{
  const std::size_t premier = AText.find('-');
  if (premier == std::string::npos) return true;
  return premier == 0 && AText.find('-', 1) == std::string::npos;
}

bool TKVEditEntier::TexteValide(const std::string& AText)
{
  // A lone "-" passes here although it is no integer yet; Change relies on this to let a negative
  // number be started.
  return !AText.empty() && AText.find_first_not_of("0123456789-") == std::string::npos && SigneCorrect(AText);
}

bool TKVEditEntier::LongueurCorrecte(const std::string& AText) const
{
  // Whatever cannot be judged by length returns true and is left to the other checks. With -50 to
  // 1000, "7" is measured against "1000" (4 characters) and "-7" against "-50" (3). Leading zeros
  // count, so "007" is too long for a maximum of 99.
  std::int32_t v = 0;
  if (!AvecBornes() || !TexteValide(AText) || !EnEntier(AText, v)) return true;
  std::int32_t reference = FMax;
  if (FMin < 0) reference = FMax > 0 && v >= 0 ? FMax : FMin;
  return AText.size() <= std::to_string(reference).size();
}

bool TKVEditEntier::CaractereAccepte(char16_t ACaractere) const
{
  if (ACaractere >= u'0' && ACaractere <= u'9') return true;
  if (ACaractere != u'-' || !FNegatifAutorise) return false;
  // One sign at most, selection set aside.
  QString reste = text();
  if (hasSelectedText()) reste.remove(selectionStart(), selectedText().size());
  return !reste.contains(QLatin1Char('-'));
}

bool TKVEditEntier::ResultatAcceptable(char16_t ACaractere) const
{
  QString resultat = text();
  int position = cursorPosition();
  if (hasSelectedText())
  {
    // Typing replaces the selection, so it is removed before the trial insertion. The position
    // matters too: "3" typed in front of "-5" would give "3-5", which SigneCorrect refuses.
    position = selectionStart();
    resultat.remove(position, selectedText().size());
  }
  resultat.insert(position, QChar(ACaractere));
  const std::string r = resultat.toStdString();
  return SigneCorrect(r) && LongueurCorrecte(r);
}

void TKVEditEntier::Bip() { QApplication::beep(); }

void TKVEditEntier::keyPressEvent(QKeyEvent* AEvent)
{
  // Characters typed go through the filter; editing keys and shortcuts insert none (a paste
  // is checked by the change).
  const QString texte = AEvent->text();
  const bool saisie = !texte.isEmpty() && texte.at(0).isPrint() &&
                      !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (saisie)
  {
    const char16_t c = texte.at(0).unicode();
    if (!CaractereAccepte(c) || !ResultatAcceptable(c))
    {
      AEvent->accept();
      Bip();
      return;
    }
  }
  QLineEdit::keyPressEvent(AEvent);
  if (ToucheReservee(AEvent->key())) AEvent->accept();
}

bool TKVEditEntier::event(QEvent* AEvent)
{
  // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
  // shortcut. That KeyPress is then handed straight to keyPressEvent, since QWidget's own event
  // handling would use Tab to move the focus.
  if (AEvent->type() == QEvent::ShortcutOverride || AEvent->type() == QEvent::KeyPress)
  {
    auto* touche = static_cast<QKeyEvent*>(AEvent);
    if (ToucheReservee(touche->key()) && !(touche->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    {
      // Claimed: neither the focus chain (Tab) nor the dialog (Enter, Escape) take them.
      if (AEvent->type() == QEvent::KeyPress) keyPressEvent(touche);
      AEvent->accept();
      return true;
    }
  }
  return QLineEdit::event(AEvent);
}

void TKVEditEntier::Change()
{
  if (!FChangementInterne)
  {
    const std::string t = text().toStdString();
    if (!t.empty())
    {
      std::int32_t v = 0;
      const bool valide = TexteValide(t) && LongueurCorrecte(t);
      if (valide && EnEntier(t, v))
      {
        if (v != FValeur) FValeur = v;
      }
      // Not an integer, too long, or too large for the value: the value's text comes back
      // (a lone sign is a number being typed).
      else if (!valide || t != "-")
        EcrireTexte(QString::number(FValeur));
    }
    else if (FZeroSiVide)
      FValeur = 0;
  }
  // Runs for internal writes too. A refused paste therefore notifies twice: once from the nested
  // write that restores the text, then once here.
  if (FOnChange) FOnChange(this);
}

void TKVEditEntier::focusOutEvent(QFocusEvent* AEvent)
{
  QLineEdit::focusOutEvent(AEvent);
  // Leading zeros and a lone sign go.
  if (!EstTexteSpecial()) EcrireTexte(QString::number(FValeur));
}

/*
 * Provides a small HTML source editor and the modal window that shows it. When the window appears,
 * the text is broken into one tag or text run per line, indented, and coloured line by line.
 * Typing then restarts a short timer that recolours only the current line, and may open a list of
 * vocabulary words for the word at the caret. Word bounds found while suggesting are kept in the
 * memo and used when a suggestion is inserted, and the same vocabulary decides which tag names are
 * marked as unknown. Formatting has to precede colouring, because replacing the text drops its
 * character formats.
 */
#include "console/html/KVHTMLMemoDebug.h"

#include <algorithm>
#include <cctype>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "console/html/KVHTMLUtils.h"
#include "console/ui/draw/KVDPI.h"

KV_CLASSE_IMPL(TKVHTMLMemoDebug)

namespace
{
// Blue sits in the high byte and red in the low one; CouleurMemo takes the components apart for
// Qt.
constexpr TColor BLEU = 0xFF0000, ROUGE = 0x0000FF, POURPRE = 0x800080;
constexpr std::string_view DELIMITEURS = "\n\r \"#(),/:;<>[]{}";

bool Delimiteur(char c) { return DELIMITEURS.find(c) != std::string_view::npos; }

QColor CouleurMemo(TColor A) { return QColor(RougeDe(A), VertDe(A), BleuDe(A)); }

int EspacesEnTete(const std::string& A)
{
  int n = 0;
  while (n < static_cast<int>(A.size()) && A[n] == ' ') ++n;
  return n;
}

template <std::size_t N>
void Ajouter(std::vector<std::string>& AListe, const std::array<std::string_view, N>& ATable)
{
  for (std::string_view m : ATable) AListe.emplace_back(m);
}
}  // namespace

// ---------------------------------------------------------------- suggestion list

TSuggestListBoxHTMLMemoDebug::TSuggestListBoxHTMLMemoDebug(TKVHTMLMemoDebug* AMemo)
    : QListWidget(AMemo), FMemo(AMemo)
{
  // The list is a window of its own that does not take the focus. Keys keep going to the memo,
  // which steers the list from keyPressEvent; if the list took the focus, the memo's focusOutEvent
  // would hide it at once.
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { Choisir(); });
}

// Both a click and the Enter key end here. The memo hides the list itself when it inserts the
// text, so only the case without a current item closes it here.
void TSuggestListBoxHTMLMemoDebug::Choisir()
{
  QListWidgetItem* e = currentItem();
  if (!e)
  {
    hide();
    return;
  }
  FMemo->InsererSuggestion(e->text().toStdString());
}

// ---------------------------------------------------------------- memo

TKVHTMLMemoDebug::TKVHTMLMemoDebug(QWidget* AProprietaire)
    : QTextEdit(AProprietaire), TKVControle(this), FListe(new TSuggestListBoxHTMLMemoDebug(this)),
      FMinuterie(new QTimer(this))
{
  setAcceptRichText(false);
  // The colouring is made for a white page, in light and dark mode alike.
  setStyleSheet(QStringLiteral("QTextEdit { background-color: white; color: black; }"));
  setLineWrapMode(QTextEdit::NoWrap);
  setTabChangesFocus(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont police("Courier New", 9);
  police.setStyleHint(QFont::Monospace);
  setFont(police);
  FListe->hide();
  // Each keystroke restarts the timer, so a line is recoloured once typing has paused for 200 ms.
  FMinuterie->setSingleShot(true);
  FMinuterie->setInterval(200);
  connect(FMinuterie, &QTimer::timeout, this, [this] { RecolorierLigneCourante(); });
}

TKVHTMLMemoDebug::~TKVHTMLMemoDebug() = default;

std::string TKVHTMLMemoDebug::Texte() const { return toPlainText().toStdString(); }

void TKVHTMLMemoDebug::DefinirTexte(const std::string& ATexte)
{
  setPlainText(QString::fromStdString(RemplacerTout(ATexte, "\r\n", "\n")));
  // New text has no colours, and until ColorierTout runs again typing does not start the
  // recolouring timer.
  FColorie = false;
}

std::string TKVHTMLMemoDebug::Ligne(int ALigne) const
{
  QTextBlock b = document()->findBlockByNumber(ALigne);
  return b.isValid() ? b.text().toStdString() : std::string();
}

int TKVHTMLMemoDebug::DebutDeLigne(int ALigne) const { return document()->findBlockByNumber(ALigne).position(); }

// Edits the one block through a cursor, which leaves the other lines' formats alone; setPlainText
// would drop them all. ACurseur is an offset within the new line, and the block's start does not
// move because nothing before it changes.
void TKVHTMLMemoDebug::RemplacerLigne(int ALigne, const std::string& ATexte, int ACurseur)
{
  QTextBlock b = document()->findBlockByNumber(ALigne);
  QTextCursor c(b);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(QString::fromStdString(ATexte));
  QTextCursor caret(document());
  caret.setPosition(b.position() + ACurseur);
  setTextCursor(caret);
}

// The order of these tables is also the order in which suggestions are listed.
void TKVHTMLMemoDebug::ChargerVocabulaire()
{
  FVocabulaire.clear();
  Ajouter(FVocabulaire, MotsBlocs);
  Ajouter(FVocabulaire, MotsInlines);
  Ajouter(FVocabulaire, MotsProprietesCss);
  Ajouter(FVocabulaire, MotsAttributs);
  Ajouter(FVocabulaire, PrefixesDataUrl);
  Ajouter(FVocabulaire, MotsTextDecoration);
  Ajouter(FVocabulaire, MotsFontStyle);
  Ajouter(FVocabulaire, MotsTaillesPolice);
  Ajouter(FVocabulaire, MotsFontWeight);
  Ajouter(FVocabulaire, MotsOl);
  Ajouter(FVocabulaire, MotsUl);
  Ajouter(FVocabulaire, MotsTypesInput);
  Ajouter(FVocabulaire, MotsHAlign);
  Ajouter(FVocabulaire, MotsVAlign);
  Ajouter(FVocabulaire, MotsOverflow);
  Ajouter(FVocabulaire, MotsTxtOverflow);
  Ajouter(FVocabulaire, MotsWhiteSpace);
}

const std::vector<std::string>& TKVHTMLMemoDebug::Vocabulaire()
{
  if (FVocabulaire.empty()) ChargerVocabulaire();
  return FVocabulaire;
}

// Ignores ASCII case, unlike the suggestions, which must match the typed prefix exactly.
bool TKVHTMLMemoDebug::DansVocabulaire(const std::string& AMot)
{
  std::string m = MinusculesAscii(AMot);
  for (const std::string& v : Vocabulaire())
    if (MinusculesAscii(v) == m) return true;
  return false;
}

// Finds the word around the caret and leaves its 1-based bounds in FDebutMot and FFinMot for
// InsererSuggestion. In "<div cl" with the caret at the end the bounds are 6 and 7 and the word is
// "cl". Right after a delimiter the result is true but the word is empty, so callers should test
// the word.
bool TKVHTMLMemoDebug::MotCourant(std::string& AMot)
{
  AMot.clear();
  FDebutMot = 0;
  FFinMot = -1;
  QTextCursor c = textCursor();
  std::string ligne = c.block().text().toStdString();
  const int x = c.positionInBlock();
  const int n = static_cast<int>(ligne.size());
  if (ligne.empty() || n < x) return false;
  // 1-based positions: the character before the caret is ligne[x].
  int debut = 0;
  for (int i = x; i >= 1; --i)
    if (Delimiteur(ligne[i - 1]))
    {
      debut = i + 1;
      break;
    }
  int fin = n;
  for (int i = std::max(1, x); i <= n; ++i)
    if (Delimiteur(ligne[i - 1]))
    {
      fin = i - 1;
      break;
    }
  FDebutMot = debut;
  FFinMot = fin;
  // debut stays 0 when no delimiter precedes the word, which then starts at the first character.
  const int de = std::max(1, debut);
  if (fin >= de) AMot = ligne.substr(de - 1, fin - de + 1);
  return true;
}

void TKVHTMLMemoDebug::CacherListe() { FListe->hide(); }

void TKVHTMLMemoDebug::AfficherSuggestions()
{
  std::string mot;
  MotCourant(mot);
  if (mot.empty())
  {
    CacherListe();
    return;
  }
  QTextCursor c = textCursor();
  std::string ligne = c.block().text().toStdString();
  bool dansBalise = false;
  // Looks back for the tag the caret is in. Meeting '>' first means the caret is in plain text,
  // where nothing is suggested.
  for (int i = c.positionInBlock() - 1; i >= 0; --i)
  {
    if (ligne[i] == '>') return;
    if (ligne[i] == '<')
    {
      dansBalise = true;
      break;
    }
  }
  if (!dansBalise) return;
  FListe->clear();
  for (const std::string& v : Vocabulaire())
    if (v.starts_with(mot)) FListe->addItem(QString::fromStdString(v));
  if (FListe->count() == 0)
  {
    CacherListe();
    return;
  }
  const QFontMetrics m(FListe->font());
  const int hauteurLigne = m.height();
  FListe->resize(30 * m.horizontalAdvance('0'), 6 * hauteurLigne);
  QRect r = cursorRect();
  QPoint pos = viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1));
  // The list opens below the caret, or above it when the viewport has no room left underneath.
  if (r.bottom() + 1 + FListe->height() > viewport()->height())
    pos = viewport()->mapToGlobal(QPoint(r.left(), r.top() - FListe->height()));
  FListe->move(pos);
  // The first match is selected in advance, so Enter accepts it directly.
  FListe->setCurrentRow(0);
  FListe->show();
}

// Replaces the word whose bounds the last MotCourant stored; -1 means there was none. For a tag
// name just opened it also adds the closing tag: "<di" with "div" chosen gives "<div></div>", the
// caret standing after "div".
void TKVHTMLMemoDebug::InsererSuggestion(const std::string& AText)
{
  CacherListe();
  setFocus();
  if (FFinMot < 0) return;
  QTextCursor c = textCursor();
  const int numero = c.blockNumber();
  std::string ligne = c.block().text().toStdString();
  // The bounds may date from a longer line, and substr would throw past its end.
  if (FFinMot > static_cast<int>(ligne.size())) return;
  const int avant = std::max(0, FDebutMot - 1);
  const std::string apres = ligne.substr(static_cast<std::size_t>(FFinMot));
  constexpr std::string_view finDeMot = " \"/:;>";
  bool suiviDeFin = false;
  for (char ch : apres)
    if (finDeMot.find(ch) != std::string_view::npos)
    {
      suiviDeFin = true;
      break;
    }
  bool ouvrante = false;
  // The word is an opening tag name only if '<' is reached before any separator. The '/' of a
  // closing tag counts as one, so "</di" gets no second closing tag.
  for (int i = avant - 1; i >= 0; --i)
  {
    if (ligne[i] == '<')
    {
      ouvrante = true;
      break;
    }
    if (finDeMot.find(ligne[i]) != std::string_view::npos) break;
  }
  std::string nouvelle = ligne.substr(0, avant) + AText;
  if (!suiviDeFin && ouvrante) nouvelle += "></" + AText + ">";
  nouvelle += apres;
  RemplacerLigne(numero, nouvelle, avant + static_cast<int>(AText.size()));
}

// Home goes to the first character after the indentation. If the caret is already there, or the
// line has no indentation, the result is false and Qt's own Home moves to column 0, so repeated
// presses alternate between the two.
bool TKVHTMLMemoDebug::DebutIntelligent()
{
  QTextCursor c = textCursor();
  const int x = c.positionInBlock();
  const int espaces = EspacesEnTete(c.block().text().toStdString());
  if (x <= 0 || espaces <= 0 || espaces == x) return false;
  c.setPosition(c.block().position() + espaces);
  setTextCursor(c);
  return true;
}

// Removes several spaces at once. In pure indentation it goes back to the previous line's depth: 6
// spaces under a line indented by 4 lose 2, and under one indented by 6 or more they all go. After
// text one space is left. With a selection or fewer than two spaces, the normal Backspace applies.
bool TKVHTMLMemoDebug::RetourArriereIntelligent()
{
  QTextCursor c = textCursor();
  if (c.hasSelection()) return false;
  const int x = c.positionInBlock();
  std::string ligne = c.block().text().toStdString();
  int i = 0;
  while (i < x && ligne[x - 1 - i] == ' ') ++i;
  if (x <= 0 || i < 2) return false;
  int retirer;
  if (i == x)
  {
    retirer = i;
    if (c.blockNumber() > 0)
    {
      const int p = EspacesEnTete(Ligne(c.blockNumber() - 1));
      if (p < i) retirer = i - p;
    }
  }
  else retirer = i - 1;
  c.setPosition(c.position() - retirer, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  setTextCursor(c);
  return true;
}

// Runs after Qt has inserted the line break, when the caret is at column 0 of the new line, and
// copies the indentation of the line above.
void TKVHTMLMemoDebug::IndenterNouvelleLigne()
{
  QTextCursor c = textCursor();
  if (c.positionInBlock() != 0 || c.blockNumber() <= 0) return;
  const int espaces = EspacesEnTete(Ligne(c.blockNumber() - 1));
  if (espaces <= 0) return;
  c.insertText(QString(espaces, ' '));
  setTextCursor(c);
}

void TKVHTMLMemoDebug::keyPressEvent(QKeyEvent* AEvenement)
{
  const int touche = AEvenement->key();
  // While the list is open it has first claim on these keys, and they do not reach the text. An
  // arrow to the side therefore closes the list without moving the caret.
  if (FListe->isVisible())
    switch (touche)
    {
      case Qt::Key_Return: case Qt::Key_Enter: FListe->Choisir(); return;
      case Qt::Key_Escape: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
      case Qt::Key_Left: case Qt::Key_Right:
        CacherListe();
        return;
      case Qt::Key_Up: case Qt::Key_Down:
      {
        int r = FListe->currentRow() + (touche == Qt::Key_Up ? -1 : 1);
        // The selection stops at either end of the list and does not wrap around.
        FListe->setCurrentRow(std::clamp(r, 0, FListe->count() - 1));
        return;
      }
      default: break;
    }
  if (touche == Qt::Key_Home && AEvenement->modifiers() == Qt::NoModifier && DebutIntelligent()) return;
  if (touche == Qt::Key_Backspace && RetourArriereIntelligent())
  {
    if (FListe->isVisible()) AfficherSuggestions();
    return;
  }
  // Qt changes the text first; the indentation, recolouring and suggestions below all read the
  // result.
  QTextEdit::keyPressEvent(AEvenement);
  if (touche == Qt::Key_Escape) return;  // the window's key: it closes the source window
  if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
  {
    IndenterNouvelleLigne();
    return;
  }
  const QString texte = AEvenement->text();
  if (texte.isEmpty() && touche != Qt::Key_Backspace) return;
  if (FColorie) FMinuterie->start();
  const QChar ch = texte.isEmpty() ? QChar('\b') : texte[0];
  // These keys refresh a list that is already open but do not open one. The character range runs
  // from '!' to '(' and so includes the double quote.
  const bool seulementSiVisible =
      touche == Qt::Key_Backspace || ch == QChar('\b') || ch == QChar(27) || (ch >= QChar('!') && ch <= QChar('('));
  if (!seulementSiVisible || FListe->isVisible()) AfficherSuggestions();
}

bool TKVHTMLMemoDebug::event(QEvent* AEvenement)
{
  // Being a separate window, the list would otherwise stay on screen after its memo is hidden or
  // its window loses activation.
  if (AEvenement->type() == QEvent::WindowDeactivate || AEvenement->type() == QEvent::Hide) CacherListe();
  return QTextEdit::event(AEvenement);
}

void TKVHTMLMemoDebug::focusOutEvent(QFocusEvent* AEvenement)
{
  CacherListe();
  QTextEdit::focusOutEvent(AEvenement);
}

// ---------------------------------------------------------------- layout

void TKVHTMLMemoDebug::FormaterSource()
{
  QFont police("Courier New", 9);
  police.setStyleHint(QFont::Monospace);
  setFont(police);
  std::string t = Texte();
  std::erase(t, '\t');
  // Puts each tag and each text run on a line of its own: "<p>Hi</p>" becomes "<p>", "Hi" and
  // "</p>". Blank lines produced on the way are dropped further down.
  t = RemplacerTout(t, ">", ">\n");
  t = RemplacerTout(t, "</", "\n</");
  // "<" not already preceded by a break of ours: each tag starts a line.
  std::string r;
  for (std::size_t i = 0; i < t.size(); ++i)
  {
    if (t[i] == '<' && !(i > 0 && t[i - 1] == '\n' && i + 1 < t.size() && t[i + 1] == '/')) r += '\n';
    r += t[i];
  }
  std::vector<std::string> lignes;
  std::size_t d = 0;
  while (d <= r.size())
  {
    std::size_t f = r.find('\n', d);
    if (f == std::string::npos) f = r.size();
    std::string l = TrimAndCollapseBlanks(r.substr(d, f - d));
    if (!l.empty()) lignes.push_back(l);
    d = f + 1;
  }
  int niveau = 0;
  std::string sortie;
  for (std::string& l : lignes)
  {
    // Surplus closing tags can take the level below zero, and a negative count must not reach the
    // string constructor.
    auto retrait = [&] { return std::string(static_cast<std::size_t>(2 * std::max(0, niveau)), ' '); };
    if (l.size() > 1 && l[0] == '<')
    {
      if (l[1] == '/')
      {
        // A closing tag steps back before it is indented, so it lines up with its opening tag; an
        // opening tag steps forward only afterwards. A tag ending in "/>" leaves the level
        // unchanged.
        --niveau;
        l = retrait() + l;
      }
      else if (l[l.size() - 2] == '/') l = retrait() + l;
      else
      {
        l = retrait() + l;
        ++niveau;
      }
    }
    else l = retrait() + l;
    if (!sortie.empty()) sortie += '\n';
    sortie += l;
  }
  setPlainText(QString::fromStdString(sortie));
}

// ---------------------------------------------------------------- colouring

void TKVHTMLMemoDebug::ColorierPlage(int AA, int AB, TColor ACouleur, bool AGras)
{
  QTextCursor c(document());
  // AA and AB are 1-based and inclusive while cursor positions lie between characters, so 3 to 5
  // selects from position 2 to 5. The end is held within the last valid position of the document.
  c.setPosition(std::max(0, AA - 1));
  c.setPosition(std::min(AB, document()->characterCount() - 1), QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(CouleurMemo(ACouleur));
  f.setUnderlineStyle(QTextCharFormat::NoUnderline);
  f.setFontWeight(AGras ? QFont::Bold : QFont::Normal);
  c.mergeCharFormat(f);
}

// Uses the same 1-based bounds as ColorierPlage. It must come after that method on the same text,
// because ColorierPlage clears the underline.
void TKVHTMLMemoDebug::MarquerNomInconnu(int AA, int AB)
{
  QTextCursor c(document());
  c.setPosition(AA - 1);
  c.setPosition(AB, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(CouleurMemo(ROUGE));
  f.setFontWeight(QFont::Bold);
  f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  f.setUnderlineColor(CouleurMemo(ROUGE));
  c.mergeCharFormat(f);
}

// Replaces the whole character format, where the colouring methods only merge into it and so keep
// the font family set here.
void TKVHTMLMemoDebug::ReinitialiserFormat()
{
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextCharFormat f;
  f.setFontFamilies({QStringLiteral("Courier New")});
  f.setForeground(Qt::black);
  f.setFontWeight(QFont::Normal);
  f.setUnderlineStyle(QTextCharFormat::NoUnderline);
  c.setCharFormat(f);
}

bool TKVHTMLMemoDebug::ColorierDelimites(int ALigne, char AOuvre, char AFerme, TColor ACouleur,
                                         const std::vector<TypeMatch>* APlages)
{
  const std::string l = Ligne(ALigne);
  const int base = DebutDeLigne(ALigne);
  // Skipping the indentation keeps its spaces from being taken as the opening delimiter when
  // AOuvre is a space.
  std::size_t i = l.find_first_not_of(' ');
  bool accepte = false;
  while (i != std::string::npos && i < l.size())
  {
    std::size_t o = l.find(AOuvre, i);
    if (o == std::string::npos) break;
    std::size_t f = l.find(AFerme, o + 1);
    if (f == std::string::npos) break;
    bool ok = !APlages;
    // Both delimiters must lie within one and the same tag range, which keeps text between tags
    // from being coloured. Without ranges every pair is accepted.
    if (APlages)
      for (const TypeMatch& p : *APlages)
        if (static_cast<int>(o) + 1 >= p.Start && static_cast<int>(o) + 1 <= p.Stop &&
            static_cast<int>(f) + 1 >= p.Start && static_cast<int>(f) + 1 <= p.Stop)
          ok = true;
    if (ok)
    {
      ColorierPlage(base + static_cast<int>(o) + 1, base + static_cast<int>(f) + 1, ACouleur, true);
      accepte = true;
    }
    // The search resumes after the closing delimiter, so a quote that ends one value is not taken
    // as the start of the next.
    i = f + 1;
  }
  return accepte;
}

// Colours in layers, later ones painting over earlier ones: all black, whole tags blue, attribute
// names red, quoted values purple, then the tag name blue again. A line without a complete pair of
// angle brackets stays black.
void TKVHTMLMemoDebug::ColorierLigne(int ALigne)
{
  const std::string l = Ligne(ALigne);
  const int base = DebutDeLigne(ALigne);
  const int n = static_cast<int>(l.size());
  if (n > 0) ColorierPlage(base + 1, base + n, clBlack, false);
  if (!ColorierDelimites(ALigne, '<', '>', BLEU, nullptr)) return;
  std::vector<TypeMatch> plages;
  bool ouverte = false;
  for (int i = 1; i <= n; ++i)
  {
    if (l[i - 1] == '<')
    {
      // A '<' met before the previous tag is closed ends that tag's range just before it, and a
      // tag left open runs to the end of the line. "a <b> c" gives the single range 3 to 5.
      if (ouverte) plages.back().Stop = i - 1;
      plages.push_back(TypeMatch{i, n});
      ouverte = true;
    }
    else if (l[i - 1] == '>' && !plages.empty())
    {
      plages.back().Stop = i;
      ouverte = false;
    }
  }
  // Each layer runs only if the one before coloured something, so quoted values are left alone
  // when no attribute was found.
  if (ColorierDelimites(ALigne, ' ', '=', ROUGE, &plages) && ColorierDelimites(ALigne, '"', '"', POURPRE, &plages))
    ColorierDelimites(ALigne, '<', ' ', BLEU, &plages);
  for (const TypeMatch& p : plages)
  {
    int fin = -1;
    for (int i = p.Start + 1; i <= p.Stop; ++i)
      if (l[i - 1] == ' ' || l[i - 1] == '/' || l[i - 1] == '>')
      {
        fin = i;
        break;
      }
    // A closing tag has '/' right after '<', so its name is empty here and is not checked. For
    // "<div class" the scan stops at 5 and the name is the three characters "div".
    if (fin < 0 || fin == p.Start + 1) continue;
    std::string nom = l.substr(static_cast<std::size_t>(p.Start), static_cast<std::size_t>(fin - p.Start - 1));
    if (!DansVocabulaire(nom)) MarquerNomInconnu(base + p.Start + 1, base + fin - 1);
  }
}

void TKVHTMLMemoDebug::ColorierTout()
{
  Vocabulaire();
  ReinitialiserFormat();
  for (int i = 0; i < document()->blockCount(); ++i) ColorierLigne(i);
  // From now on keyPressEvent may start the timer for single lines.
  FColorie = true;
}

void TKVHTMLMemoDebug::RecolorierLigneCourante()
{
  FMinuterie->stop();
  QTextCursor c = textCursor();
  const int position = c.position();
  if (!c.block().isValid()) return;
  ColorierLigne(c.blockNumber());
  QTextCursor caret(document());
  caret.setPosition(position);
  setTextCursor(caret);
  // At the end of a line Qt would give the next character the format of the one before it, such as
  // the blue of a '>'.
  if (c.atBlockEnd())
  {
    // What is typed next starts uncoloured.
    QTextCharFormat f;
    f.setForeground(Qt::black);
    f.setFontWeight(QFont::Normal);
    f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    setCurrentCharFormat(f);
  }
}

void TKVHTMLMemoDebug::FormaterEtColorier(bool AColorier)
{
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int position = textCursor().position();
  setUpdatesEnabled(false);
  FormaterSource();
  if (AColorier) ColorierTout();
  QTextCursor caret(document());
  // Formatting changes the length of the text, so the old caret position is limited to the new
  // end.
  caret.setPosition(std::min(position, document()->characterCount() - 1));
  setTextCursor(caret);
  setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
}

// APlacement carries the window's place in and, after closing, out again for the next call. AApply
// may run any number of times while the window is open; the result only tells whether it was
// closed with OK.
bool TKVHTMLMemoDebug::AfficherSource(const std::string& AHtml, TRect& APlacement, TApplyProc AApply)
{
  TShowSourceForm forme;
  forme.Memo()->DefinirTexte(AHtml);
  forme.DefinirApply(std::move(AApply));
  PlacerFenetreDebug(APlacement, &forme);
  const bool ok = forme.ShowModal() == mrOk;
  const QRect g = forme.geometry(), cadre = forme.frameGeometry();
  // The position is that of the outer frame and the size that of the area inside it, the pair that
  // Qt's move and resize work with.
  APlacement = TRect{cadre.left(), cadre.top(), cadre.left() + g.width(), cadre.top() + g.height()};
  return ok;
}

// ---------------------------------------------------------------- source window

TShowSourceForm::TShowSourceForm()
{
  SetCaption("Source HTML");
  resize(608, 402);
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(0);
  FMemo = new TKVHTMLMemoDebug(this);
  FBtnToSourceString = new QPushButton(QStringLiteral("Convertir en chaîne source"), this);
  FBtnApply = new QPushButton(QStringLiteral("Apply"), this);
  for (QPushButton* b : {FBtnToSourceString, FBtnApply})
  {
    b->setFixedHeight(ScaleToDPI(22));
    // In a dialog, an auto-default button could be triggered by Enter.
    b->setAutoDefault(false);
  }
  disposition->addWidget(FMemo, 1);
  disposition->addWidget(FBtnToSourceString);
  disposition->addWidget(FBtnApply);
  QObject::connect(FBtnApply, &QPushButton::clicked, this, [this] {
    if (FApply) FApply(FMemo->Texte());
  });
  QObject::connect(FBtnToSourceString, &QPushButton::clicked, this, [this] { VersChaineSource(); });
}

// Turns the text into a quoted string expression, one literal per line: lines a and b become 'a'
// and + 'b'; with the semicolon at the end. An empty text still gives one empty literal.
// DefinirTexte clears the colouring flag, so the result stays plain.
void TShowSourceForm::VersChaineSource()
{
  std::string t = FMemo->Texte(), r;
  std::size_t d = 0;
  bool premiere = true;
  while (d <= t.size())
  {
    std::size_t f = t.find('\n', d);
    if (f == std::string::npos) f = t.size();
    const std::string l = t.substr(d, f - d);
    r += premiere ? "  '" + l + "'" : "\r\n+ '" + l + "'";
    premiere = false;
    d = f + 1;
  }
  FMemo->DefinirTexte(r + ";");
}

void TShowSourceForm::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  // The source is formatted when the window is shown, after the base class has handled the event,
  // so the text must be set beforehand, as AfficherSource does.
  FMemo->FormaterEtColorier(true);
  FMemo->setFocus();
}

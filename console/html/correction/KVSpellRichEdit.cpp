/*
 * Extends QTextEdit into a plain-text editor with its own frame (caption band, counter band,
 * border) and with spelling errors and links marked over the text. Edits reach Change through
 * textChanged; it cuts what exceeds the hard limit, refreshes the counter and arms a timer, and
 * when that fires CheckSpelling fills FErreurs, which the marks and the context menu then read.
 * Positions are document cursor positions throughout, with a paragraph break counting as one
 * character. The checker is set up on the first show that finds a parent. FSansOnChange silences
 * the owner's callback while the code itself edits, and FEtatModifie tells whether an end-of-edit
 * notice is due.
 */
#include "console/html/correction/KVSpellRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "console/framework/ParametresBureau.h"
#include "console/html/correction/FicheEditCustomDicts.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVSpellRichEdit)

namespace
{
QString DepuisUtf8(const std::string& ATexte) { return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size())); }
std::string VersUtf8(const QString& ATexte) { return ATexte.toUtf8().toStdString(); }

// Removes characters of code 32 and below at both ends, thus tabs, line feeds and control codes
// too; a no-break space (160) stays. A text of blanks gives an empty one.
QString Rogner(const QString& ATexte)
{
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && ATexte[debut].unicode() <= 32) ++debut;
  while (fin > debut && ATexte[fin - 1].unicode() <= 32) --fin;
  return ATexte.mid(debut, fin - debut);
}

// ReplaceSelection uses the length of the result to find where the trailing blanks begin.
QString RognerDroite(const QString& ATexte)
{
  qsizetype fin = ATexte.size();
  while (fin > 0 && ATexte[fin - 1].unicode() <= 32) --fin;
  return ATexte.left(fin);
}

// Separators, punctuation (the soft hyphen among them) and blanks around a word.
bool HorsMot(char16_t ACar)
{
  // The soft hyphen is named because Unicode classes it as a format character, which u_ispunct
  // does not report. Apostrophes and hyphens do count as punctuation, but MotAuCurseur strips only
  // the ends, so those inside a word survive.
  return ACar == 0x00AD || u_isUWhiteSpace(ACar) || u_ispunct(ACar) ||
         (U_GET_GC_MASK(ACar) & U_GC_Z_MASK) != 0;
}

QColor CouleurMemo(TypeMemoFontColor ACouleur)
{
  switch (ACouleur)
  {
    case mfcDefault: return EnQColor(CouleurTexte(true));
    case mfcRed: return EnQColor(CouleurRouge(false));
    case mfcGreen: return EnQColor(CouleurVerte(false));
    case mfcBlue: return EnQColor(CouleurBleue(false));
    case mfcOrange: return EnQColor(CouleurOrange(false));
    case mfcGrayed: break;
  }
  return EnQColor(CouleurTexte(false));
}

// Replaces the first "%d" only; a model without one comes back unchanged.
std::string RemplacerMarqueD(std::string AModele, const std::string& AValeur)
{
  if (const std::size_t p = AModele.find("%d"); p != std::string::npos) AModele.replace(p, 2, AValeur);
  return AModele;
}

// Addresses written in the text; a click on one goes to the opener, which refuses all but
// web and mail addresses.
const QRegularExpression& MotifLien()
{
  // Built once, at the first call. AppliquerSoulignements and OuvrirLienA share it, so what is
  // underlined as a link is also what a click finds. A match runs up to the next blank, angle
  // bracket or double quote.
  static const QRegularExpression motif(QStringLiteral(R"((?:(?:https?|ftp|file)://|mailto:|www\.)[^\s<>"]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  return motif;
}
}  // namespace

// The order matters: applying the font can already raise change events, so PlacerBouton and
// AppliquerMarges test for the button and the wedges, which are made further down. The signals are
// connected near the end so that the setup does not pass for an edit.
TKVSpellRichEdit::TKVSpellRichEdit(QWidget* AParent)
  : QTextEdit(AParent), TKVControle(this), FMenuContextuel(std::make_unique<TKVPopupMenu>(this)),
    FMenuDictionnaires(std::make_unique<TKVPopupMenu>(this))
{
  setAcceptRichText(false);
  // Drops never insert: only a paste does, as text.
  setAcceptDrops(false);
  setFrameStyle(QFrame::NoFrame);
  setTabChangesFocus(!FWantTabs);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  SetDoubleBuffered(false);
  resize(60, 20);
  TFont& police = Font();
  InitialiserPolice(&police, 0, 8, CouleurTexte(true));
  AppliquerFont();
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(CouleurFondEdition(false)));
  p.setColor(QPalette::Text, EnQColor(CouleurTexte(true)));
  setPalette(p);
  // The words are not asked for: the menus and the choice of a checker need only names and tags.
  FDictionnaires = LoadDictionaryList(LDL_DEFAUT_EN_TETE);
  // The bottom band's button: painted on the frame while it paints, fed the frame's mouse.
  const TSourceCanvas canvas = [this] { return FCanvasPeinture; };
  FBoutonBrut = Nouveau<TDrawButton>(this, canvas, canvas, false, crDefault);
  // FBoutonPossede owns the button; FBoutonBrut is the plain pointer used for the calls and must
  // not outlive it.
  FBoutonPossede.reset(FBoutonBrut);
  FBoutonBrut->SetPeutDessiner([this](TDrawControl&) { return FCanvasPeinture != nullptr; });
  FBoutonBrut->SetColors(TDrawControlColors{CouleurTexte(true), CouleurFondSecondaire(), clNone});
  FBoutonBrut->SetOnClick([this](TObject*) {
    // Rebuilt at each click so that the check mark follows the dictionary active now.
    PreparerMenuDictionnaires();
    const TRect r = FBoutonBrut->GetBoundsRect();
    const QPoint p = mapToGlobal(QPoint(r.Right, r.Top));
    FMenuDictionnaires->Popup(p.x(), p.y());
  });
  setMouseTracking(true);
  FCaleHaut = new QWidget(this);
  FCaleBas = new QWidget(this);
  // The wedges only take up room, so the mouse must pass through them.
  for (QWidget* cale : {FCaleHaut, FCaleBas}) cale->setAttribute(Qt::WA_TransparentForMouseEvents);
  addScrollBarWidget(FCaleHaut, Qt::AlignTop);
  addScrollBarWidget(FCaleBas, Qt::AlignBottom);
  connect(this, &QTextEdit::textChanged, this, [this] { Change(); });
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
  // Nothing has triggered these through the signals yet, so the first margins and the first count
  // are worked out by hand.
  AppliquerMarges();
  MettreAJourCompteur();
}

TKVSpellRichEdit::~TKVSpellRichEdit()
{
  CommencerDestruction();
  // The lambdas use members of this class, which are gone by the time the base class is torn down;
  // a late textChanged must not reach them.
  disconnect(this, nullptr, this, nullptr);
  if (FInfo) delete FInfo.data();
}

// --- text -------------------------------------------------------------------------------

QString TKVSpellRichEdit::Normaliser(const std::string& AText)
{
  QString t = DepuisUtf8(AText);
  // CR LF has to go first: replacing lone CRs before it would turn each pair into two breaks.
  // "a\r\nb" becomes three characters.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  return t;
}

namespace
{
// The document's text with one "\n" a paragraph break (positions are the cursor's).
QString TexteBrut(const QTextDocument& ADocument)
{
  // toRawText keeps no-break spaces, which toPlainText turns into ordinary ones. Each replacement
  // is one character for one, so an index in the result is a cursor position.
  QString t = ADocument.toRawText();
  t.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
  t.replace(QChar(QChar::LineSeparator), QChar('\n'));
  return t;
}
}  // namespace

// The result has CR LF breaks, so it can be longer than the count shown: "a", a break and "b"
// count 3 but give 4 characters. Trimming affects the returned copy, not the document.
std::string TKVSpellRichEdit::GetTexte() const
{
  QString t = TexteBrut(*document());
  if (FAutoTrim) t = Rogner(t);
  t.replace(QChar('\n'), QStringLiteral("\r\n"));
  return VersUtf8(t);
}

void TKVSpellRichEdit::SetTexte(const std::string& AText)
{
  QString t = Normaliser(AText);
  if (FAutoTrim) t = Rogner(t);
  setPlainText(t);
}

void TKVSpellRichEdit::ChargerTexte(const std::string& AText)
{
  // The former value is put back rather than false, so that a call made inside another silent
  // stretch does not end it.
  const bool sans = FSansOnChange;
  FSansOnChange = true;
  SetTexte(AText);
  FSansOnChange = sans;
  // Must follow SetTexte: setPlainText emits textChanged at once, and Change then marks the text
  // as modified. Loading is not an edit, so no end-of-edit notice is due for it.
  FEtatModifie = 0;
}

// The limit counts a break as one character, so the cut is made on the normalised text and the
// breaks are expanded afterwards. With a limit of 3, "ab\r\ncd" is cut to "ab\n" and returned as
// "ab\r\n". A limit of 0 returns the whole text.
std::string TKVSpellRichEdit::GetTexteTronque() const
{
  std::string t = GetTexte();
  if (FSoftMaxLength <= 0) return t;
  QString q = Normaliser(t);
  if (q.size() <= FSoftMaxLength) return t;
  q = q.left(FSoftMaxLength);
  q.replace(QChar('\n'), QStringLiteral("\r\n"));
  return VersUtf8(q);
}

void TKVSpellRichEdit::SetAutoTrim(bool AValeur)
{
  FAutoTrim = AValeur;
  if (AValeur)
  {
    const QString t = TexteBrut(*document());
    // SetTexte does the trimming, since FAutoTrim is already set. It is called only when something
    // would change, because setPlainText resets the caret and the undo history.
    if (Rogner(t) != t) SetTexte(VersUtf8(t));
  }
}

// --- checking ---------------------------------------------------------------------------

void TKVSpellRichEdit::SetupSpellChecker()
{
  // The factory doubles as the sign that the setup was done: later shows stop here. Without a
  // parent nothing is set up yet, and a later show tries again.
  if (FSpellCheckerFactory || EnEtat(csDestroying) || !parentWidget()) return;
  FMenuDictionnaires->ClearItems();
  if (RestrictionsApiWindows.SpellCheckerFactoryNonRecense) return;
  FSpellCheckerFactory = CreerSpellCheckerFactory();
  const std::string langueAvant = LangueCorrectionActive();
  std::string message;
  const TFileDicObj* choisi = nullptr;
  // A remembered language is looked up by its tag, ignoring case. If it has no entry in the list,
  // the default one is not tried; the preferred language further down takes over.
  if (!langueAvant.empty())
  {
    const icu::UnicodeString voulu = icu::UnicodeString::fromUTF8(langueAvant);
    for (const auto& d : FDictionnaires)
      if (icu::UnicodeString::fromUTF8(d->DictLangName()).caseCompare(voulu, U_FOLD_CASE_DEFAULT) == 0)
      {
        choisi = d.get();
        break;
      }
  }
  else
    for (const auto& d : FDictionnaires)
      if (d->Default())
      {
        choisi = d.get();
        break;
      }
  if (choisi) ActivateDictionary(*choisi, message);
  // Reached when no entry was chosen or its activation failed. The preferred language is then
  // activated from a temporary entry, and its folder is created only after that succeeds, so an
  // unsupported language leaves nothing on disk.
  if (!FVerificateur)
  {
    const std::string tag = GetPreferredLanguage();
    if (!tag.empty())
    {
      auto dic = std::make_unique<TFileDicObj>();
      dic->SetDefault(true);
      dic->SetDictLangName(tag);
      const std::string nom = GetLanguageDisplayName(tag);
      dic->SetUIName(nom.empty() ? tag : nom);
      if (ActivateDictionary(*dic, message))
      {
        std::string chemin;
        if (PrepareDictionaryFile(tag, chemin))
        {
          dic->SetFilePath(chemin);
          FDictionnaires.insert(FDictionnaires.begin(), std::move(dic));
        }
        else
          SetLangueCorrectionActive({});
      }
    }
  }
  DemarrerVerification();
}

// Switches the checker and fills AMessage on an unsupported language or a failed creation. A
// language the factory does not support leaves the current checker running, since the test comes
// before anything is released.
bool TKVSpellRichEdit::ActivateDictionary(const TFileDicObj& ADictionnaire, std::string& AMessage)
{
  AMessage.clear();
  if (!FSpellCheckerFactory) return false;
  if (!FSpellCheckerFactory->IsSupported(ADictionnaire.DictLangName()))
  {
    AMessage = TGenHTML::SpellCheckerNotSupported(ADictionnaire.UIName(), ParametresBureau::AdresseParametresLangues());
    return false;
  }
  // The old checker goes before the new one is requested, so a failed creation leaves none.
  // FNomDictionnaireActif then still holds the former name, which is why the menu tests
  // FVerificateur as well.
  FVerificateur.reset();
  FVerificateur = FSpellCheckerFactory->CreateSpellChecker(ADictionnaire.DictLangName());
  if (!FVerificateur)
  {
    AMessage = TGenHTML::SpellCheckerNotSupported(ADictionnaire.UIName(), ParametresBureau::AdresseParametresLangues());
    return false;
  }
  FNomDictionnaireActif = ADictionnaire.UIName();
  SetLangueCorrectionActive(ADictionnaire.DictLangName());
  // Words ignored while there was no checker were kept by IgnoreWords; they are handed over once
  // and then forgotten here.
  for (const std::string& mot : FMotsIgnoresEnAttente) FVerificateur->Ignorer(mot);
  FMotsIgnoresEnAttente.clear();
  return true;
}

// Returns whether a check took place, not whether errors were found: a faultless text gives true
// with FErreurs empty. The list is cleared before the tests, so a read-only or disabled editor
// keeps no outdated errors.
bool TKVSpellRichEdit::CheckSpelling()
{
  FErreurs.clear();
  if (!FVerificateur || !isEnabled() || isReadOnly()) return false;
  // While this is set, Change and DemarrerVerification return at once, so applying the marks can
  // neither count as an edit nor arm another check.
  FEnVerification = true;
  FErreurs = FVerificateur->Verifier(TexteBrut(*document()));
  AppliquerSoulignements();
  FEnVerification = false;
  return true;
}

void TKVSpellRichEdit::AppliquerSoulignements()
{
  // Extra selections: drawn over the text, never in the document nor its undo history.
  QList<QTextEdit::ExtraSelection> marques;
  // The error positions hold for the text just checked, so this runs straight after Verifier, on
  // the same document.
  const QString texte = TexteBrut(*document());
  for (auto it = MotifLien().globalMatch(texte); it.hasNext();)
  {
    const QRegularExpressionMatch m = it.next();
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(static_cast<int>(m.capturedStart()));
    s.cursor.setPosition(static_cast<int>(m.capturedEnd()), QTextCursor::KeepAnchor);
    s.format.setForeground(EnQColor(CouleurLien()));
    s.format.setFontUnderline(true);
    marques.append(s);
  }
  for (const TSpellingErrorRec& e : FErreurs)
  {
    // An action of 0 marks nothing, though the error stays in FErreurs for the other methods.
    if (e.CorrectiveAction == 0) continue;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(static_cast<int>(e.Start));
    s.cursor.setPosition(static_cast<int>(e.Start + e.Length), QTextCursor::KeepAnchor);
    // Action 3 is a repeated word: dotted magenta instead of the red wave.
    const bool doublon = e.CorrectiveAction == 3;
    s.format.setUnderlineStyle(doublon ? QTextCharFormat::DotLine : QTextCharFormat::WaveUnderline);
    s.format.setUnderlineColor(doublon ? QColor(Qt::magenta) : QColor(Qt::red));
    marques.append(s);
  }
  // Replaces the whole previous set, which is why links and errors are gathered into one list.
  setExtraSelections(marques);
}

// Checks now instead of waiting for the timer, then takes the first error at or after the start of
// the selection and wraps round to the first of the list. With errors at 4 and 20, a caret at 10
// gives 20 and a caret at 25 gives 4.
bool TKVSpellRichEdit::FindNextError(TSpellingErrorRec& AErreur)
{
  if (!CheckSpelling() || FErreurs.empty()) return false;
  const auto debut = static_cast<std::uint32_t>(textCursor().selectionStart());
  for (const TSpellingErrorRec& e : FErreurs)
    if (e.Start >= debut)
    {
      AErreur = e;
      return true;
    }
  AErreur = FErreurs.front();
  return true;
}

bool TKVSpellRichEdit::GetSuggestions(const std::string& AWord, std::vector<std::string>& ASuggestions) const
{
  ASuggestions.clear();
  if (!FVerificateur) return false;
  ASuggestions = FVerificateur->Suggerer(AWord);
  return !ASuggestions.empty();
}

// AAction is written only when an error matches the selection, so the caller has to give it a
// value beforehand.
void TKVSpellRichEdit::GetSelectionSuggestions(std::vector<std::string>& ASuggestions, std::uint8_t& AAction) const
{
  ASuggestions.clear();
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return;
  QString choisi = c.selectedText();
  choisi.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
  // The selection's own start counts, its blanks around the word do not.
  const QString rogne = Rogner(choisi);
  const auto debut = static_cast<std::uint32_t>(c.selectionStart());
  // With an error at 10 of length 3, selecting the word and the blank after it matches, as the
  // trimmed length is 3. Selecting from the blank before it starts at 9 and does not match.
  for (const TSpellingErrorRec& e : FErreurs)
    if (e.Start == debut && e.Length == static_cast<std::uint32_t>(rogne.size()))
    {
      AAction = e.CorrectiveAction;
      GetSuggestions(e.Word, ASuggestions);
      return;
    }
}

bool TKVSpellRichEdit::ReplaceSelection(const std::string& AWord, bool AKeepCaret)
{
  QTextCursor c = textCursor();
  if (!c.hasSelection()) return false;
  const QString choisi = c.selectedText();
  // Blanks at the end of the selection are put back after the new word: "teh " replaced by "the"
  // gives "the ", so the next word does not stick to it.
  const QString blancs = choisi.mid(RognerDroite(choisi).size());
  const int debut = c.selectionStart();
  const bool sans = FSansOnChange;
  // The owner is not told, but Change still runs: the count, the modified state and the next check
  // follow the replacement.
  FSansOnChange = true;
  c.insertText(DepuisUtf8(AWord) + blancs);
  FSansOnChange = sans;
  // With the caret back at the start, a following FindNextError looks at the replacement again.
  if (AKeepCaret) c.setPosition(debut);
  setTextCursor(c);
  return true;
}

void TKVSpellRichEdit::IgnoreWords(const std::vector<std::string>& AWords)
{
  // Without a checker the words wait in FMotsIgnoresEnAttente for ActivateDictionary.
  for (const std::string& mot : AWords)
    if (FVerificateur)
      FVerificateur->Ignorer(mot);
    else
      FMotsIgnoresEnAttente.push_back(mot);
}

// Without a checker the word is not stored anywhere, and DemarrerVerification does nothing either.
void TKVSpellRichEdit::AddToDictionary(const std::string& AWord)
{
  if (FVerificateur) FVerificateur->Ajouter(AWord);
  DemarrerVerification();
}

void TKVSpellRichEdit::EditCustomDictionaries()
{
  std::unique_ptr<TFormEditCustomDicts> editeur(
    TKVCustomForm::Creer<TFormEditCustomDicts>(GetFichePremierPlan()));
  const bool valide = editeur->ShowModal() == mrOk;
  editeur.reset();
  // The word lists go to each new checker: the active language's one is loaded again.
  if (valide && FVerificateur)
    if (auto neuf = FSpellCheckerFactory->CreateSpellChecker(FVerificateur->Langue())) FVerificateur = std::move(neuf);
  // Also runs after a cancel. When no new checker could be made, the previous one is still there
  // and does the check.
  CheckSpelling();
}

void TKVSpellRichEdit::OpenLanguageSettings()
{
  ParametresBureau::OuvrirParametresLangues();
  CheckSpelling();
}

void TKVSpellRichEdit::DemarrerVerification()
{
  // The check is put off by 500 ms so as not to run on each key press. It takes both a checker and
  // checking switched on; showEvent and SetSpellCheckingKovalin each call here, so their order
  // does not matter.
  if (!FEnVerification && FVerificateur && FVerificationKovalin) DemarrerMinuterie(MINUTERIE_VERIFICATION, 500);
}

void TKVSpellRichEdit::SetSpellCheckingKovalin(bool AValeur)
{
  // A request to switch on is granted only when correction is allowed, so the field can stay false
  // after a call with true.
  FVerificationKovalin = AValeur && CorrectionOrthographiqueAutorisee();
  // The button shows only while checking is on, so its visibility is worked out again.
  PlacerBouton();
  update();
  if (FVerificationKovalin)
    DemarrerVerification();
  else
    setExtraSelections({});
}

// --- changes ----------------------------------------------------------------------------

void TKVSpellRichEdit::Change()
{
  // Marks being applied and a control being destroyed are not edits.
  if (FEnVerification || EnEtat(csDestroying)) return;
  QString texte = TexteBrut(*document());
  // The surplus is cut from the end of the text, wherever the insertion was made: with a limit of
  // 200 and 205 characters, the last 5 go.
  if (FMaxLength > 0 && texte.size() > FMaxLength)
  {
    const int position = textCursor().position();
    QTextCursor c(document());
    c.setPosition(FMaxLength);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const bool sans = FSansOnChange;
    // The removal emits textChanged and re-enters this method. The inner call sees 200 characters,
    // updates the state and stays silent, so the owner hears of the edit once, from the outer
    // call.
    FSansOnChange = true;
    c.removeSelectedText();
    FSansOnChange = sans;
    // The caret may have been in the part removed, so it is held to the new end.
    c.setPosition(std::min(FMaxLength, position));
    setTextCursor(c);
    MontrerInfo(RemplacerMarqueD(LoadResString(KVSpellRichEdit_RS_MaxLength), std::to_string(FMaxLength)));
    // Read again, otherwise the uncut text would be compared with, and stored in, FDernierTexte.
    texte = TexteBrut(*document());
  }
  // textChanged also comes for changes of format alone; comparing the text keeps those from
  // marking it as modified. FOnChange below does not depend on this test.
  if (texte != FDernierTexte)
  {
    if (FAutoSize && parentWidget()) DemarrerMinuterie(MINUTERIE_HAUTEUR, 50);
    FEtatModifie = 1;
    DemarrerVerification();
    MettreAJourCompteur();
    FDernierTexte = texte;
  }
  if (!FSansOnChange && FOnChange) FOnChange(this);
}

// True means that the key must be refused. A selection lets it through, since typing replaces it.
// The call also shows or hides the tip, so it belongs only where a character is about to be
// inserted.
bool TKVSpellRichEdit::ALaLimite()
{
  if (!textCursor().hasSelection() && FMaxLength > 0 && TexteBrut(*document()).size() >= FMaxLength)
  {
    MontrerInfo(RemplacerMarqueD(LoadResString(KVSpellRichEdit_RS_MaxLength), std::to_string(FMaxLength)));
    return true;
  }
  CacherInfo();
  return false;
}

bool TKVSpellRichEdit::canInsertFromMimeData(const QMimeData* ASource) const
{
  return ASource && ASource->hasText() && !isReadOnly();
}

void TKVSpellRichEdit::insertFromMimeData(const QMimeData* ASource)
{
  // Text only: formats, pictures and objects are never pasted.
  if (!ASource || !ASource->hasText() || isReadOnly()) return;
  // Normalised before measuring, so that a pasted CR LF takes one place and not two.
  QString texte = Normaliser(VersUtf8(ASource->text()));
  QTextCursor c = textCursor();
  if (FMaxLength > 0)
  {
    // The selection counts as free room because the paste replaces it: with a limit of 200, a
    // document of 195 and 10 selected, 15 characters fit, and a paste of 20 keeps its first 15.
    const qsizetype place =
      FMaxLength + (c.selectionEnd() - c.selectionStart()) - TexteBrut(*document()).size();
    const std::string message = RemplacerMarqueD(LoadResString(KVSpellRichEdit_RS_MaxLength), std::to_string(FMaxLength));
    if (place <= 0)
    {
      MontrerInfo(message);
      return;
    }
    if (place < texte.size())
    {
      MontrerInfo(message);
      texte = texte.left(place);
    }
  }
  c.insertText(texte);
  // textCursor returns a copy; the editor's own caret moves only when it is set back.
  setTextCursor(c);
}

// --- properties that change the frame -----------------------------------------------------

void TKVSpellRichEdit::SetCaption(const std::string& ACaption)
{
  if (ACaption == FCaption) return;
  FCaption = ACaption;
  AppliquerMarges();
}

void TKVSpellRichEdit::SetShowCaption(bool AValeur)
{
  FShowCaption = AValeur;
  AppliquerMarges();
  CalculerHauteur();
}

void TKVSpellRichEdit::SetShowCharCount(bool AValeur)
{
  FShowCharCount = AValeur;
  AppliquerMarges();
  CalculerHauteur();
}

void TKVSpellRichEdit::SetShowBorder(bool AValeur)
{
  FShowBorder = AValeur;
  // The margins go first: the border narrows the viewport by a pixel on each side, and
  // CalculerHauteur wraps the text at the viewport's width.
  AppliquerMarges();
  CalculerHauteur();
}

void TKVSpellRichEdit::SetMaxVisibleLines(std::int32_t AValeur)
{
  FMaxVisibleLines = AValeur;
  CalculerHauteur();
}

void TKVSpellRichEdit::SetMaxLength(std::int32_t AValeur)
{
  // 0 means no limit, and negative values count as 0.
  FMaxLength = std::max(0, AValeur);
  // A text already longer is cut now, without telling the owner of a change it did not make.
  const bool sans = FSansOnChange;
  FSansOnChange = true;
  Change();
  FSansOnChange = sans;
  // Change refreshes the count only when the text differs; the limit shown beside it has to follow
  // in any case.
  MettreAJourCompteur();
}

// Nothing is cut or refused for this limit: it colours the counter and the caret position, and
// GetTexteTronque applies it to the copy it returns.
void TKVSpellRichEdit::SetSoftMaxLength(std::int32_t AValeur)
{
  FSoftMaxLength = std::max(0, AValeur);
  MettreAJourCompteur();
}

void TKVSpellRichEdit::SetWantReturns(bool AValeur)
{
  FWantReturns = AValeur;
  // The counter also measures the Shift+Enter reminder, which is shown only when plain returns are
  // not wanted.
  MettreAJourCompteur();
}

void TKVSpellRichEdit::SetWantTabs(bool AValeur)
{
  FWantTabs = AValeur;
  setTabChangesFocus(!AValeur);
}

// Switching it off leaves the current height as it is.
void TKVSpellRichEdit::SetAutoSize(bool AValeur)
{
  FAutoSize = AValeur;
  if (AValeur)
  {
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CalculerHauteur();
  }
}

void TKVSpellRichEdit::SetReadOnly(bool AValeur)
{
  setReadOnly(AValeur);
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(CouleurFondEdition(AValeur)));
  setPalette(p);
}

void TKVSpellRichEdit::SetOnCountChar(TOnCountCharProc AEvenement)
{
  FOnCountChar = std::move(AEvenement);
  MettreAJourCompteur();
}

// --- frame ------------------------------------------------------------------------------

std::int32_t TKVSpellRichEdit::HauteurBande() const { return QFontInfo(font()).pixelSize() + 4; }

bool TKVSpellRichEdit::BandeBasVisible() const
{
  // The band gives way when the control is not higher than three lines of text: with lines of 14
  // pixels it appears from 43 pixels on.
  return FShowCharCount && 3 * QFontMetrics(font()).height() < height();
}

bool TKVSpellRichEdit::BoutonVisible() const { return FVerificationKovalin && BandeBasVisible(); }

// Sets a square one pixel smaller than the band at its right end. With a width of 200, a border
// and a band of 15, the right edge is at 196, the side 14 and the left edge at 182. PeindreCadre
// starts its texts from the button's bounds, so it follows along.
void TKVSpellRichEdit::PlacerBouton()
{
  if (!FBoutonBrut) return;  // while the constructor sets the font
  const int bande = HauteurBande(), cote = bande - 1;
  const int droite = width() - (FShowBorder ? 4 : 2);
  FBoutonBrut->SetPicto(61459, cote, cote);
  FBoutonBrut->SetPosition(TPoint{droite - cote, height() - bande});
  FBoutonBrut->SetVisible(BoutonVisible());
}

void TKVSpellRichEdit::PreparerMenuDictionnaires()
{
  FMenuDictionnaires->ClearItems();
  RemplirMenuDictionnaires([this](TKVMenuItem* AItem) { FMenuDictionnaires->Add(AItem); });
}

// Returns true when the button took the event, which event() then keeps from the base class.
bool TKVSpellRichEdit::SourisCadre(QEvent* AEvent)
{
  if (!FBoutonBrut) return false;
  // Dealt with before the cast below, because a Leave event is not a QMouseEvent.
  if (AEvent->type() == QEvent::Leave)
  {
    if (FSurvolBouton || FBoutonBrut->Pressed())
    {
      FSurvolBouton = false;
      FBoutonBrut->MouseLeave();
      update();
    }
    return false;
  }
  const auto* souris = static_cast<QMouseEvent*>(AEvent);
  const QPoint p = souris->position().toPoint();
  const bool dessus = FBoutonBrut->GetVisible() && FBoutonBrut->HitTest(TPoint{p.x(), p.y()});
  switch (AEvent->type())
  {
    case QEvent::MouseMove:
      // The button hears only of entering and leaving, not of each move within it.
      if (dessus != FSurvolBouton)
      {
        FSurvolBouton = dessus;
        if (dessus)
          FBoutonBrut->MouseMove(p.x(), p.y());
        else
          FBoutonBrut->MouseLeave();
        update();
      }
      return dessus;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      CacherInfo();
      if (!dessus || souris->button() != Qt::LeftButton) return false;
      FBoutonBrut->MouseDown(p.x(), p.y());
      update();
      return true;
    case QEvent::MouseButtonRelease:
      // A release elsewhere ends a press on the button without a click.
      if (!dessus || souris->button() != Qt::LeftButton)
      {
        FBoutonBrut->MouseLeave();
        return false;
      }
      FBoutonBrut->Click();
      // The click opens a menu, so the next move over the button counts as a new entry and lights
      // it again.
      FSurvolBouton = false;
      update();
      return true;
    default: return false;
  }
}

// With a border and a band of 15 pixels, the sides are 3 and the top, under a caption, is 17;
// without a border they are 2 and 15. The bottom follows the same sum while its band is visible.
QMargins TKVSpellRichEdit::MargesVoulues() const
{
  const int b = FShowBorder ? 1 : 0;
  const int bande = HauteurBande();
  return QMargins(b + 2, 2 * b + (FShowCaption ? bande : 0), b + 2, 2 * b + (BandeBasVisible() ? bande : 0));
}

void TKVSpellRichEdit::AppliquerMarges()
{
  // The bands and the border lie in the viewport's margins; the scroll bar, which runs the
  // whole height, keeps wedges of their heights at its ends so that it stays between them.
  const QMargins m = MargesVoulues();
  setViewportMargins(m);
  // Both wedges are tested because a font change during construction can lead here before they
  // exist.
  if (FCaleHaut) FCaleHaut->setFixedSize(1, m.top());
  if (FCaleBas) FCaleBas->setFixedSize(1, m.bottom());
  PlacerBouton();
  update();
}

// Works out the caption, its colour and the widths that PeindreCadre uses, so it has to run again
// whenever the text, a limit, the font or the handler changes.
void TKVSpellRichEdit::MettreAJourCompteur()
{
  const auto longueur = static_cast<std::int32_t>(TexteBrut(*document()).size());
  FCompteur = TCountCharInfo{longueur, {}, mfcGrayed};
  // The hard limit wins when both are set.
  const std::int32_t limite = FMaxLength > 0 ? FMaxLength : FSoftMaxLength;
  QFont police = font();
  // Must be the family that PeindreCadre draws with, or the reserved widths would not fit.
  police.setFamily(QStringLiteral("Arial"));
  const QFontMetrics m(police);
  FLargeurCompteur = 0;
  if (limite <= 0)
    FCompteur.FCaption = std::to_string(longueur);
  else
  {
    // Red begins above nine tenths: with a limit of 200, 180 is still grey and 181 is red.
    if (longueur > 0.9 * limite) FCompteur.FCaptionClr = mfcRed;
    FCompteur.FCaption = std::to_string(longueur) + "/" + std::to_string(limite);
    // Leaves room for the caret position drawn before the count; the limit itself stands for the
    // widest number expected there.
    FLargeurCompteur = m.horizontalAdvance(QString::number(limite) + QStringLiteral(" - "));
  }
  FCompteurReecrit = false;
  if (FOnCountChar)
  {
    FOnCountChar(this, GetTexte(), FCompteur);
    // A handler that changed the length counts something other than characters of the document, so
    // the caret position would not compare with it and PeindreCadre leaves it out.
    FCompteurReecrit = FCompteur.FTxtLength != longueur;
  }
  // Measured after the handler, which may have rewritten the caption.
  FLargeurCompteur += m.horizontalAdvance(DepuisUtf8(FCompteur.FCaption));
  FLargeurRappel = FWantReturns ? 0 : m.horizontalAdvance(DepuisUtf8(LoadResString(KVSpellRichEdit_RS_ShiftEntree)));
  update();
}

void TKVSpellRichEdit::PeindreCadre(QPainter& APeintre)
{
  const int l = width(), h = height(), bande = HauteurBande();
  const bool bas = BandeBasVisible();
  QFont police = font();
  police.setFamily(QStringLiteral("Arial"));
  APeintre.setFont(police);
  if (FShowCaption) APeintre.fillRect(0, 0, l, bande, EnQColor(CouleurFondNeutre()));
  if (bas)
  {
    APeintre.fillRect(0, h - bande, l, bande, EnQColor(CouleurFondSecondaire()));
    APeintre.setPen(EnQColor(CouleurTrait()));
    APeintre.drawLine(1, h - bande - 1, l - 2, h - bande - 1);
  }
  const int haut = FShowCaption ? bande : 0;
  if (FShowBorder)
  {
    APeintre.setPen(EnQColor(CouleurTexteSecondaire()));
    APeintre.setBrush(Qt::NoBrush);
    // Drawn one pixel short both ways because a QPainter outline extends a pixel beyond the
    // rectangle's size. It starts under the caption band, which stays outside the border.
    APeintre.drawRect(0, haut, l - 1, h - haut - 1);
  }
  // Stays empty while the bottom band is hidden.
  FRectCompteur = QRect();
  if (bas)
  {
    const int y = h - bande;
    // x is the right edge still free; it moves left past the button, then past the reminder, and
    // the count ends there.
    int x = l - (FShowBorder ? 4 : 2);
    if (FBoutonBrut && FBoutonBrut->GetVisible()) x = FBoutonBrut->GetBoundsRect().Left - 2;
    // The reminder is left out when it would not fit beside the count: with widths of 80 and 60,
    // the control must be wider than 148.
    if (!FWantReturns && FLargeurRappel + FLargeurCompteur + 8 < l)
    {
      APeintre.setPen(CouleurMemo(mfcGrayed));
      APeintre.drawText(QRect(x - FLargeurRappel, y, FLargeurRappel, bande), Qt::AlignRight | Qt::AlignVCenter,
                        DepuisUtf8(LoadResString(KVSpellRichEdit_RS_ShiftEntree)));
      x -= FLargeurRappel + 4;
    }
    const QString legende = DepuisUtf8(FCompteur.FCaption);
    const int largeurLegende = QFontMetrics(police).horizontalAdvance(legende);
    FRectCompteur = QRect(x - largeurLegende, y, largeurLegende, bande);
    APeintre.setPen(CouleurMemo(FCompteur.FCaptionClr));
    APeintre.drawText(QRect(x - FLargeurCompteur, y, FLargeurCompteur, bande), Qt::AlignRight | Qt::AlignVCenter,
                      legende);
    const std::int32_t limite = FMaxLength > 0 ? FMaxLength : FSoftMaxLength;
    const int debut = textCursor().selectionStart();
    // At position 0 nothing is drawn, nor without a limit to compare with.
    if (!FCompteurReecrit && limite > 0 && debut > 0)
    {
      const QString curseur = QString::number(debut) + QStringLiteral(" -");
      const int lc = QFontMetrics(police).horizontalAdvance(curseur);
      const QRect r(x - largeurLegende - 4 - lc, y + 1, lc, bande - 2);
      // Beyond the soft limit the position turns to inverse text on red, showing that the caret
      // stands in the part GetTexteTronque would drop: position 120 with a limit of 100, for
      // instance.
      if (FSoftMaxLength > 0 && debut > FSoftMaxLength)
      {
        APeintre.fillRect(r, EnQColor(CouleurRouge(false)));
        APeintre.setPen(EnQColor(CouleurTexteInverse()));
      }
      else
        APeintre.setPen(CouleurMemo(mfcGrayed));
      APeintre.drawText(r, Qt::AlignRight | Qt::AlignVCenter, curseur);
    }
    if (overwriteMode())
    {
      APeintre.setPen(CouleurMemo(mfcDefault));
      APeintre.drawText(QRect(2 + (FShowBorder ? 1 : 0), y, l / 2, bande), Qt::AlignLeft | Qt::AlignVCenter,
                        DepuisUtf8(LoadResString(KVSpellRichEdit_RS_ReplaceMode)));
    }
  }
  if (FShowCaption)
  {
    APeintre.setPen(EnQColor(CouleurTexte(true)));
    APeintre.drawText(QRect(4, 0, l - 8, bande), Qt::AlignLeft | Qt::AlignVCenter, DepuisUtf8(FCaption));
  }
}

bool TKVSpellRichEdit::event(QEvent* AEvent)
{
  switch (AEvent->type())
  {
    case QEvent::Paint:
    {
      // The base class goes first so that the frame is painted over what it draws.
      const bool r = QTextEdit::event(AEvent);
      {
        // The inner block ends this painter before the canvas below opens on the same widget; Qt
        // allows one active painter per device.
        QPainter peintre(this);
        PeindreCadre(peintre);
      }
      if (FBoutonBrut && FBoutonBrut->GetVisible())
      {
        TCanvas canvas(this);
        // The button reaches the canvas only through this pointer. It is cleared before the local
        // canvas goes, and a null value makes the button refuse to draw at other times.
        FCanvasPeinture = &canvas;
        FBoutonBrut->PaintHot(FSurvolBouton);
        FCanvasPeinture = nullptr;
      }
      return r;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
      // Only the frame's own mouse comes here; the text's goes through the viewport.
      if (SourisCadre(AEvent)) return true;
      break;
    default: break;
  }
  return QTextEdit::event(AEvent);
}

// Fits the height to the wrapped lines, with a minimum of three. With lines of 14 pixels, a border
// and a counter band of 15 but no caption, five lines give 4 + 70 + 15 = 89 and a single line
// gives 4 + 42 + 15 = 61.
void TKVSpellRichEdit::CalculerHauteur(bool AUneLigneDePlus)
{
  if (!FAutoSize || FCalculHauteur || EnEtat(csDestroying)) return;
  document()->setTextWidth(viewport()->width());
  // Asking for the size makes Qt finish the layout; before that, the line counts below could be
  // incomplete.
  document()->documentLayout()->documentSize();
  // Counts lines as wrapped, not paragraphs; a block without any laid-out line counts as one.
  std::int32_t lignes = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    lignes += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  if (FMaxVisibleLines > 0) lignes = std::min(lignes, FMaxVisibleLines);
  // Lets the Enter key make room before its break is inserted. The maximum is applied again, since
  // the extra line could pass it.
  if (AUneLigneDePlus && !isReadOnly())
  {
    ++lignes;
    if (FMaxVisibleLines > 0) lignes = std::min(lignes, FMaxVisibleLines);
  }
  const int bande = HauteurBande();
  const int hauteur = (FShowBorder ? 4 : 0) + std::max(3, lignes) * QFontMetrics(font()).height() +
                      (FShowCharCount ? bande : 0) + (FShowCaption ? bande : 0);
  if (hauteur == height()) return;
  // Tells resizeEvent that this resize is our own, so that it does not arm the height timer again.
  FCalculHauteur = true;
  resize(width(), hauteur);
  FCalculHauteur = false;
}

void TKVSpellRichEdit::resizeEvent(QResizeEvent* AEvent)
{
  QTextEdit::resizeEvent(AEvent);
  // The bottom band depends on the height, so its margin can appear or vanish with a resize.
  AppliquerMarges();
  // A new width wraps the text differently; the new height is worked out a little later rather
  // than within the resize itself.
  if (FAutoSize && isVisible() && !FCalculHauteur) DemarrerMinuterie(MINUTERIE_HAUTEUR, 50);
}

void TKVSpellRichEdit::changeEvent(QEvent* AEvent)
{
  QTextEdit::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
  {
    // The band heights and the measured texts both come from the font.
    AppliquerMarges();
    MettreAJourCompteur();
  }
}

void TKVSpellRichEdit::showEvent(QShowEvent* AEvent)
{
  QTextEdit::showEvent(AEvent);
  // Comes before the margins and the height; the calls after the first return at once when the
  // factory exists.
  SetupSpellChecker();
  AppliquerMarges();
  if (FAutoSize) CalculerHauteur();
}

void TKVSpellRichEdit::SurMinuterie(std::uint32_t AIdentifiant)
{
  // Makes each timer fire once. It has to precede the work, because the tip arms its own timer
  // again below and a later stop would cancel that.
  ArreterMinuterie(AIdentifiant);
  if (AIdentifiant == MINUTERIE_VERIFICATION)
    CheckSpelling();
  else if (AIdentifiant == MINUTERIE_HAUTEUR)
    CalculerHauteur();
  else if (AIdentifiant == MINUTERIE_INFO && FInfo)
  {
    // Counts steps of 100 ms, so the tip goes after about 3 seconds, or sooner when the editor is
    // hidden or has moved on the screen, as the tip would not move with it.
    FAgeInfo += 100;
    if (FAgeInfo >= 3000 || !isVisible() || mapToGlobal(QPoint(0, 0)) != FPositionInfo)
      CacherInfo();
    else
      DemarrerMinuterie(MINUTERIE_INFO, 100);
  }
}

// --- information tip ----------------------------------------------------------------------

void TKVSpellRichEdit::MontrerInfo(const std::string& ATexte)
{
  const QString texte = Rogner(DepuisUtf8(ATexte));
  // Without the focus or a visible window there is no typing to explain, so texts set by the
  // program bring up no tip.
  if (texte.isEmpty() || !hasFocus() || EnEtat(csDestroying) || !window()->isVisible()) return;
  if (!FInfo)
  {
    // The tooltip flag makes the label a window of its own, able to reach outside the editor,
    // while the parent still owns it.
    FInfo = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    FInfo->setMargin(2);
    QPalette p = FInfo->palette();
    p.setColor(QPalette::Window, EnQColor(CouleurFondMessage()));
    p.setColor(QPalette::WindowText, EnQColor(CouleurTexte(true)));
    FInfo->setPalette(p);
    FInfo->setAutoFillBackground(true);
  }
  FInfo->setText(texte);
  FInfo->adjustSize();
  const int h = QFontMetrics(QApplication::font()).height();
  const QRect fin = cursorRect(textCursor());
  // Half a line to the right of the caret and two lines above its bottom, so that the text being
  // typed stays in view.
  QPoint pos = viewport()->mapToGlobal(fin.bottomRight()) + QPoint(h / 2, -2 * h);
  if (const QScreen* ecran = screen())
  {
    const QRect zone = ecran->availableGeometry();
    // std::clamp needs its upper bound not below the lower one; the inner max ensures this even
    // when the tip is wider than the screen.
    pos.setX(std::clamp(pos.x(), zone.left(), std::max(zone.left(), zone.right() - FInfo->width())));
    pos.setY(std::clamp(pos.y(), zone.top(), std::max(zone.top(), zone.bottom() - FInfo->height())));
  }
  FInfo->move(pos);
  FInfo->show();
  FAgeInfo = 0;
  // SurMinuterie compares this with the current position to notice a move.
  FPositionInfo = mapToGlobal(QPoint(0, 0));
  DemarrerMinuterie(MINUTERIE_INFO, 100);
}

void TKVSpellRichEdit::CacherInfo()
{
  ArreterMinuterie(MINUTERIE_INFO);
  if (FInfo) delete FInfo.data();
}

std::string TKVSpellRichEdit::TexteInfo() const
{
  return FInfo && FInfo->isVisible() ? VersUtf8(FInfo->text()) : std::string();
}

// --- keys, mouse, focus -------------------------------------------------------------------

void TKVSpellRichEdit::keyPressEvent(QKeyEvent* AEvent)
{
  const int touche = AEvent->key();
  const Qt::KeyboardModifiers mods = AEvent->modifiers();
  if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
  {
    if (!FWantReturns && !(mods & Qt::ShiftModifier))
    {
      // Enter without Shift is left to the parent, where a dialog can use it for its default
      // button.
      AEvent->ignore();
      return;
    }
    if (isReadOnly() || ALaLimite()) return;
    // Growing first keeps the text from scrolling when the new line appears.
    CalculerHauteur(true);
    // A paragraph break, never a line separator: one character, as the counter says.
    textCursor().insertText(QStringLiteral("\n"));
    ensureCursorVisible();
    return;
  }
  // Tab needs its own test: its character code is 9, and the general one below starts at 32.
  if (touche == Qt::Key_Tab && FWantTabs && !(mods & Qt::ControlModifier) && ALaLimite()) return;
  if (touche == Qt::Key_Insert && mods == Qt::NoModifier)
  {
    setOverwriteMode(!overwriteMode());
    update();
    return;
  }
  const QString texte = AEvent->text();
  // Only keys that insert a printable character meet the limit; arrows, deletions and Ctrl
  // shortcuts go on to the base class even when the text is full.
  if (!isReadOnly() && !texte.isEmpty() && texte[0].unicode() >= 32 && texte[0].unicode() != 127 &&
      !(mods & Qt::ControlModifier))
  {
    if (overwriteMode())
    {
      const QTextCursor c = textCursor();
      // Overwriting replaces a character and leaves the length alone, except at the end of a
      // paragraph, where it inserts. ALaLimite is asked only there, so no tip appears elsewhere.
      if (c.atBlockEnd() && ALaLimite()) return;
    }
    else if (ALaLimite())
      return;
  }
  QTextEdit::keyPressEvent(AEvent);
}

void TKVSpellRichEdit::keyReleaseEvent(QKeyEvent* AEvent)
{
  QTextEdit::keyReleaseEvent(AEvent);
  update();
}

void TKVSpellRichEdit::mouseReleaseEvent(QMouseEvent* AEvent)
{
  QTextEdit::mouseReleaseEvent(AEvent);
  // A drag that selects text over a link must not open it, so a selection rules it out.
  if (AEvent->button() == Qt::LeftButton && !textCursor().hasSelection()) OuvrirLienA(AEvent->position().toPoint());
  update();
}

// Runs the pattern over the current text instead of relying on the marks, which lag behind an edit
// until the next check. A link from 10 to 20 answers to positions 10 to 19.
void TKVSpellRichEdit::OuvrirLienA(const QPoint& APoint)
{
  const int position = cursorForPosition(APoint).position();
  const QString texte = TexteBrut(*document());
  for (auto it = MotifLien().globalMatch(texte); it.hasNext();)
  {
    const QRegularExpressionMatch m = it.next();
    // The caret lands between characters: a click on the last character gives its end.
    if (position < m.capturedStart() || position >= m.capturedEnd()) continue;
    // Only web and mail addresses open; the opener refuses the rest, which is told.
    try
    {
      OuvrirUrl(VersUtf8(m.captured()));
    }
    catch (const Exception& E)
    {
      GererExceptionApplication(this, E, "TKVSpellRichEdit");
    }
    return;
  }
}

void TKVSpellRichEdit::focusOutEvent(QFocusEvent* AEvent)
{
  QTextEdit::focusOutEvent(AEvent);
  // Told of each loss of focus, even to a menu; the end of the edit below is not.
  if (FOnKillFocus) FOnKillFocus(this);
  // A menu of the edit takes the focus for a moment: the edit goes on.
  if (AEvent->reason() != Qt::PopupFocusReason) FinEdition();
}

// Tells the owner once for each series of changes: Change sets the state to 1, this call to 2, and
// further calls do nothing until the text changes again.
void TKVSpellRichEdit::FinEdition()
{
  CacherInfo();
  if (FEtatModifie != 1) return;
  // Set before the callback, so that a handler which takes the focus elsewhere does not bring
  // about a second notice.
  FEtatModifie = 2;
  if (FOnEndEdit) FOnEndEdit(this);
}

// --- context menu -------------------------------------------------------------------------

bool TKVSpellRichEdit::MotAuCurseur(std::int32_t APosition)
{
  // -1 stands for no word; the fields are reset first because several paths return early.
  FDebutMot = FFinMot = -1;
  FMotCurseur.clear();
  const QTextBlock bloc = document()->findBlock(APosition);
  if (!bloc.isValid()) return false;
  const QString t = bloc.text();
  // Both strings are UTF-16, so the offsets ICU gives are valid in the block's text.
  const icu::UnicodeString texte(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<std::int32_t>(t.size()));
  UErrorCode statut = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> mots(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), statut));
  if (U_FAILURE(statut) || !mots) return false;
  mots->setText(texte);
  // The search stays within one paragraph; its start is added back when the result is stored.
  const std::int32_t relatif = APosition - bloc.position();
  // The word under the caret, else the one that ends at it.
  for (const std::int32_t q : {relatif, relatif - 1})
  {
    if (q < 0 || q >= texte.length()) continue;
    std::int32_t fin = mots->following(q);
    if (fin == icu::BreakIterator::DONE) fin = texte.length();
    std::int32_t debut = mots->preceding(fin);
    if (debut == icu::BreakIterator::DONE) debut = 0;
    while (debut < fin && HorsMot(texte.charAt(debut))) ++debut;
    while (fin > debut && HorsMot(texte.charAt(fin - 1))) --fin;
    // A single character is not taken as a word.
    if (fin - debut < 2) continue;
    FDebutMot = bloc.position() + debut;
    FFinMot = bloc.position() + fin;
    FMotCurseur = VersUtf8(t.mid(debut, fin - debut));
    return true;
  }
  return false;
}

// Works through a cursor of its own, so the editor's caret follows only on request. An empty text
// deletes the range, and inserting over a selection is undone in one step.
void TKVSpellRichEdit::RemplacerPlage(std::int32_t ADebut, std::int32_t AFin, const QString& ATexte,
                                      bool ACurseurApres)
{
  QTextCursor c(document());
  c.setPosition(ADebut);
  c.setPosition(AFin, QTextCursor::KeepAnchor);
  c.insertText(ATexte);
  if (ACurseurApres) setTextCursor(c);
}

// Hands each item to AAjouter, so the same entries serve the button's menu and the context menu's
// submenu. Before the factory exists it adds nothing.
void TKVSpellRichEdit::RemplirMenuDictionnaires(const std::function<void(TKVMenuItem*)>& AAjouter)
{
  if (!FSpellCheckerFactory) return;
  auto* perso = new TKVMenuItem();
  perso->SetCaption(LoadResString(KVSpellRichEdit_RS_EditDictionaries));
  perso->SetOnClick([this](TKVMenuItem*) { EditCustomDictionaries(); });
  AAjouter(perso);
  // A desktop without a language page offers none.
  if (!ParametresBureau::CommandeParametresLangues().empty())
  {
    auto* langues = new TKVMenuItem();
    langues->SetCaption(LoadResString(KVSpellRichEdit_RS_ParametresLangues));
    langues->SetOnClick([this](TKVMenuItem*) { OpenLanguageSettings(); });
    AAjouter(langues);
  }
  auto* actif = new TKVMenuItem();
  actif->SetCaption(LoadResString(KVSpellRichEdit_RS_DictionnaireActif));
  for (const auto& d : FDictionnaires)
  {
    auto* item = new TKVMenuItem();
    item->SetCaption(d->UIName() + (d->Default() ? " " + LoadResString(KVSpellCheckingUtils_RS_DefaultDetected) : ""));
    item->setCheckable(true);
    // The name alone is not enough: it outlives the checker when a switch has failed.
    item->setChecked(d->UIName() == FNomDictionnaireActif && FVerificateur);
    // Points to the object and not into the vector: a later insertion moves the unique_ptrs, not
    // what they own. An entry must therefore stay in the list as long as a menu can use it.
    const TFileDicObj* dic = d.get();
    item->SetOnClick([this, dic](TKVMenuItem*) {
      std::string message;
      if (ActivateDictionary(*dic, message))
        DemarrerVerification();
      else
        SignalerMessageSimple(message, {}, 1);
    });
    actif->Add(item);
  }
  AAjouter(actif);
}

// Rebuilds the menu at each opening and, where checking is on, first moves the selection to the
// word concerned, because the corrections, the cut and the copy act on it.
void TKVSpellRichEdit::PreparerMenuContextuel(const QPoint& APoint, bool AClavier)
{
  CacherInfo();
  FMenuContextuel->ClearItems();
  FDebutMot = FFinMot = -1;
  FMotCurseur.clear();
  if (isReadOnly() || !isEnabled()) return;
  // Returns the item so that each call can set its visibility or state right away.
  auto ajouter = [this](const std::string& ACaption, TKVMenuItem::TOnClick AClic) {
    auto* item = new TKVMenuItem();
    item->SetCaption(ACaption);
    item->SetOnClick(std::move(AClic));
    FMenuContextuel->Add(item);
    return item;
  };
  std::uint8_t action = 0;
  bool erreur = false;
  std::vector<std::string> suggestions;
  if (FVerificationKovalin)
  {
    QTextCursor c = textCursor();
    bool garder = false;
    if (c.hasSelection())
    {
      const QString choisi = c.selectedText();
      // A selection with a blank inside spans several words and is kept for cut and copy. The last
      // character is not looked at, so a word selected with the blank after it still counts as one
      // word.
      for (qsizetype i = 0; i + 1 < choisi.size(); ++i)
        if (u_isUWhiteSpace(choisi[i].unicode()) || (U_GET_GC_MASK(choisi[i].unicode()) & U_GC_Z_MASK))
          garder = true;
    }
    if (!garder)
    {
      // From the keyboard APoint need not lie on the selected word, so the start of the selection
      // is used instead.
      const int position = AClavier && c.hasSelection() ? c.selectionStart() : cursorForPosition(APoint).position();
      c.setPosition(position);
      setTextCursor(c);
      if (MotAuCurseur(position))
      {
        c.setPosition(FDebutMot);
        c.setPosition(FFinMot, QTextCursor::KeepAnchor);
        setTextCursor(c);
        // The error must cover exactly the word found; the list dates from the last check, and a
        // range that no longer fits counts as no error.
        for (const TSpellingErrorRec& e : FErreurs)
          if (static_cast<std::int32_t>(e.Start) == FDebutMot &&
              static_cast<std::int32_t>(e.Start + e.Length) == FFinMot)
          {
            action = e.CorrectiveAction;
            erreur = true;
          }
        GetSuggestions(FMotCurseur, suggestions);
        // A correct word offers no correction.
        if (!erreur || action == 3) suggestions.clear();
      }
    }
  }
  // Copied because the lambdas run later, while the fields are overwritten by the next search for
  // a word.
  const std::int32_t debut = FDebutMot, fin = FFinMot;
  const std::string mot = FMotCurseur;
  // Not offered for a repeated word, which is spelled correctly.
  ajouter(LoadResString(KVSpellRichEdit_RS_AjouterDico), [this, mot](TKVMenuItem*) { AddToDictionary(mot); })
    ->setVisible(erreur && action != 0 && action != 3);
  // Replacing with an empty text removes the repetition; only the word's own range goes.
  ajouter(LoadResString(KVSpellRichEdit_RS_EffacerDoublon), [this, debut, fin](TKVMenuItem*) {
    RemplacerPlage(debut, fin, {}, true);
  })->setVisible(erreur && action == 3);
  TKVMenuItem* parametres = ajouter(LoadResString(KVSpellRichEdit_RS_ParametresDico), {});
  // With the character count shown, the button in the bottom band gives this menu, so it is not
  // offered twice.
  parametres->setVisible(!FShowCharCount && FVerificationKovalin && FSpellCheckerFactory);
  if (parametres->isVisible()) RemplirMenuDictionnaires([parametres](TKVMenuItem* AItem) { parametres->Add(AItem); });
  const bool selection = textCursor().hasSelection();
  const bool ecriture = !isReadOnly();
  ajouter("-", {});
  ajouter(LoadResString(KVSpellRichEdit_RS_Annuler), [this](TKVMenuItem*) { undo(); })
    ->setEnabled(document()->isUndoAvailable());
  ajouter("-", {});
  ajouter(LoadResString(KVSpellRichEdit_RS_Couper), [this](TKVMenuItem*) { cut(); })->setEnabled(selection && ecriture);
  ajouter(LoadResString(KVSpellRichEdit_RS_Copier), [this](TKVMenuItem*) { copy(); })->setEnabled(selection);
  const QClipboard* pp = QApplication::clipboard();
  ajouter(LoadResString(KVSpellRichEdit_RS_Coller), [this](TKVMenuItem*) { paste(); })
    ->setEnabled(ecriture && pp && !pp->text().isEmpty());
  ajouter(LoadResString(KVSpellRichEdit_RS_Supprimer), [this](TKVMenuItem*) { textCursor().removeSelectedText(); })
    ->setEnabled(ecriture && selection);
  ajouter("-", {});
  // Greyed out when the selection already holds the whole text; both sides are brought to single
  // line feeds before they are compared.
  ajouter(LoadResString(KVSpellRichEdit_RS_SelectionnerTout), [this](TKVMenuItem*) { selectAll(); })
    ->setEnabled(Normaliser(GetTexte()) != Rogner(textCursor().selectedText().replace(
                                             QChar(QChar::ParagraphSeparator), QChar('\n'))));
  ajouter("-", {});
  ajouter(LoadResString(KVSpellRichEdit_RS_ShowCorrectionModal), [this](TKVMenuItem*) { ShowAdvancedCorrector(); })
    ->setVisible(FVerificationKovalin && FAllowAdvancedCorrector && !FOnCountChar);
  if (!suggestions.empty())
  {
    ajouter("-", {});
    for (const std::string& s : suggestions)
      ajouter(s, [this, debut, fin, s](TKVMenuItem*) { RemplacerPlage(debut, fin, DepuisUtf8(s), true); });
  }
}

void TKVSpellRichEdit::contextMenuEvent(QContextMenuEvent* AEvent)
{
  if (isReadOnly() || !isEnabled())
  {
    CacherInfo();
    return;
  }
  const bool clavier = AEvent->reason() == QContextMenuEvent::Keyboard;
  PreparerMenuContextuel(AEvent->pos(), clavier);
  QPoint ecran = AEvent->globalPos();
  // The Menu key has no useful pointer position, so the menu opens under the caret.
  if (clavier) ecran = viewport()->mapToGlobal(cursorRect().bottomRight());
  FMenuContextuel->Popup(ecran.x(), ecran.y());
}

// --- advanced corrector -------------------------------------------------------------------

void TKVSpellRichEdit::ShowAdvancedCorrector()
{
  // Without a registered factory the command does nothing.
  TRef<IInstanciateurSpellRichEditDialog> fabrique = InstanciateurDialogueCorrection();
  if (!fabrique) return;
  const QRect ancre(mapToGlobal(QPoint(width(), 0)), size());
  // The dialog takes the focus, which would count as the end of the edit; the handler is put aside
  // until it closes.
  TNotifyEvent finEdition = std::move(FOnEndEdit);
  // A moved-from function has no guaranteed state, so it is emptied explicitly.
  FOnEndEdit = nullptr;
  std::string texte = TexteBrut(*document()).replace(QChar('\n'), QStringLiteral("\r\n")).toUtf8().toStdString();
  std::string corrige;
  bool ok = false;
  try
  {
    ok = fabrique->ExecuterCorrection(this, FMaxLength, ancre, 0, 2, texte, corrige, FOnCountChar, {}, {}, 1);
  }
  catch (...)
  {
    // The handler must also come back when the dialog throws, or the owner would hear of no later
    // edit.
    FOnEndEdit = std::move(finEdition);
    throw;
  }
  FOnEndEdit = std::move(finEdition);
  if (!ok) return;
  // An ordinary change: it can be undone.
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  // Inserted over a full selection because setPlainText would wipe the undo history. Change then
  // treats it like typing, with the limit, the count and a new check.
  c.insertText(Normaliser(corrige));
}

/*
 * Drives the HTML source editor and its dialog as a user would: keys go to a shown window, then
 * the text, caret column, suggestion list and character formats are read back. The fixture owns
 * one editor and the helpers to type and read; a test needing a fresh state makes a second one.
 * The dialog tests create their own objects, and the one that waits for the dialog to close arms a
 * timer beforehand to act on it from within.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "console/html/KVHTMLMemoDebug.h"
#include "console/ui/draw/KVDPI.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
struct Memo
{
  Memo()
  {
    F.resize(400, 300);
    F.show();
    F.activateWindow();
    F.setFocus();
    // EXPECT, since ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
  }
  void Taper(const char* ATexte) { QTest::keyClicks(&F, ATexte); }
  void Touche(Qt::Key AToucheQt) { QTest::keyClick(&F, AToucheQt); }
  std::string Ligne(int ALigne) { return F.document()->findBlockByNumber(ALigne).text().toStdString(); }
  int Colonne() { return F.textCursor().positionInBlock(); }
  std::vector<std::string> Suggestions()
  {
    std::vector<std::string> r;
    for (int i = 0; i < F.ListeSuggestions()->count(); ++i) r.push_back(F.ListeSuggestions()->item(i)->text().toStdString());
    return r;
  }
  // QTextCursor::charFormat() describes the character before the cursor, hence the + 1: for column
  // 0 the cursor stands at 1, just after the first character. The colours must be in the document
  // itself; formats laid on by a QSyntaxHighlighter would not show here.
  QTextCharFormat FormatEn(int ALigne, int AColonne)
  {
    QTextCursor c(F.document()->findBlockByNumber(ALigne));
    c.setPosition(c.position() + AColonne + 1);
    return c.charFormat();
  }
  TKVHTMLMemoDebug F;
};
}  // namespace

TEST(MemoSourceHTML, SuggestionsEtBaliseFermante)
{
  Memo m;
  m.Taper("<ta");
  ASSERT_TRUE(m.F.ListeSuggestions()->isVisible());
  EXPECT_EQ(m.Suggestions(), (std::vector<std::string>{"table", "tag"}));
  m.Touche(Qt::Key_Return);
  EXPECT_FALSE(m.F.ListeSuggestions()->isVisible());
  EXPECT_EQ(m.Ligne(0), "<table></table>");
  // Column 6 is right after "<table" and before its ">", where attributes are typed.
  EXPECT_EQ(m.Colonne(), 6);
  EXPECT_EQ(m.F.document()->blockCount(), 1);  // Enter went to the list, not to the text
}

TEST(MemoSourceHTML, AttributSansFermeture)
{
  Memo m;
  m.Taper("<div st");
  ASSERT_TRUE(m.F.ListeSuggestions()->isVisible());
  const auto liste = m.Suggestions();
  const auto style = std::find(liste.begin(), liste.end(), "style");
  ASSERT_NE(style, liste.end());
  // One Down for each entry before "style", counting on the first row being current when the list
  // opens.
  for (auto i = liste.begin(); i != style; ++i) m.Touche(Qt::Key_Down);
  m.Touche(Qt::Key_Return);
  EXPECT_EQ(m.Ligne(0), "<div style");

  Memo h;
  h.Taper("<b>te");
  EXPECT_FALSE(h.F.ListeSuggestions()->isVisible());  // after a tag's ">": no list
  h.Taper("<i");
  ASSERT_TRUE(h.F.ListeSuggestions()->isVisible());
  h.Touche(Qt::Key_Down);
  EXPECT_EQ(h.F.ListeSuggestions()->currentRow(), 1);
  h.Touche(Qt::Key_Escape);
  EXPECT_FALSE(h.F.ListeSuggestions()->isVisible());
}

TEST(MemoSourceHTML, MiseEnPageEtCouleurs)
{
  Memo m;
  m.F.DefinirTexte("<div><p>a</p><br/></div>\r\n<foo x=\"1\">b</foo>");
  m.F.FormaterEtColorier(true);
  // Two spaces per open element; the br closes itself and adds no level. The CRLF of the input
  // comes back as a single line break.
  EXPECT_EQ(m.F.toPlainText().toStdString(),
            "<div>\n  <p>\n    a\n  </p>\n  <br/>\n</div>\n<foo x=\"1\">\n  b\n</foo>");
  // <foo x="1">: the unknown name bold red, waved; the attribute name red, its value purple.
  QTextCharFormat nom = m.FormatEn(6, 1);
  EXPECT_EQ(nom.foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(nom.fontWeight(), QFont::Bold);
  EXPECT_EQ(nom.underlineStyle(), QTextCharFormat::WaveUnderline);
  EXPECT_EQ(m.FormatEn(6, 0).foreground().color(), QColor(0, 0, 255));  // "<" in blue
  // In the foo line "<" is column 0, x is 5, the opening quote 7 and the digit 8.
  EXPECT_EQ(m.FormatEn(6, 8).foreground().color(), QColor(128, 0, 128));  // the value
  EXPECT_EQ(m.FormatEn(8, 2).underlineStyle(), QTextCharFormat::NoUnderline);  // "</foo>" not marked
  EXPECT_NE(m.FormatEn(1, 3).underlineStyle(), QTextCharFormat::WaveUnderline);  // "<p>" known
  EXPECT_EQ(m.FormatEn(2, 4).foreground().color(), QColor(0, 0, 0));  // text stays black
}

TEST(MemoSourceHTML, TouchesIntelligentes)
{
  Memo m;
  m.F.DefinirTexte("    <div>\n        ");
  QTextCursor c(m.F.document()->findBlockByNumber(1));
  c.movePosition(QTextCursor::EndOfBlock);
  m.F.setTextCursor(c);
  m.Touche(Qt::Key_Backspace);  // eight spaces under a line indented by four
  EXPECT_EQ(m.Ligne(1), "    ");
  m.Taper("x  ");
  m.Touche(Qt::Key_Backspace);  // after text: one space left
  EXPECT_EQ(m.Ligne(1), "    x ");

  QTextCursor d(m.F.document()->findBlockByNumber(0));
  d.movePosition(QTextCursor::EndOfBlock);
  m.F.setTextCursor(d);
  m.Touche(Qt::Key_Home);
  EXPECT_EQ(m.Colonne(), 4);
  m.Touche(Qt::Key_Home);
  EXPECT_EQ(m.Colonne(), 0);

  QTextCursor e(m.F.document()->findBlockByNumber(0));
  e.movePosition(QTextCursor::EndOfBlock);
  m.F.setTextCursor(e);
  m.Touche(Qt::Key_Return);
  EXPECT_EQ(m.Ligne(1), "    ");  // the new line takes the indentation above it
  EXPECT_EQ(m.Colonne(), 4);
}

TEST(MemoSourceHTML, FenetreRouverteAuMemeEndroit)
{
  TKVHTMLMemoDebug memo;
  TRect placement;
  std::string applique;
  QRect premiere, seconde;
  // AfficherSource returns once the dialog is closed, so the timer must be armed before the call.
  // Its callback reads the geometry while the window is still up, then closes it with Escape. The
  // QRect is captured by reference and must outlive the timer.
  auto fermer = [](QRect& AGeometrie, bool AAppliquer) {
    QTimer::singleShot(50, [&AGeometrie, AAppliquer] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TShowSourceForm*>(w); f && f->isVisible())
        {
          AGeometrie = f->geometry();
          if (AAppliquer) f->BtnApply()->click();
          QTest::keyClick(f, Qt::Key_Escape);
        }
    });
  };
  fermer(premiere, true);
  // The result is false although Apply was clicked; the text reaches the caller through the
  // callback, already indented.
  EXPECT_FALSE(memo.AfficherSource("<b>x</b>", placement, [&](const std::string& A) { applique = A; }));
  EXPECT_EQ(premiere.size(), QSize(ScaleToDPI(800), ScaleToDPI(600)));
  EXPECT_EQ(applique, "<b>\n  x\n</b>");
  ASSERT_GT(placement.Width(), 0);
  fermer(seconde, false);
  memo.AfficherSource("<b>x</b>", placement, nullptr);
  EXPECT_EQ(seconde, premiere);
}

TEST(MemoSourceHTML, ChaineSource)
{
  TShowSourceForm f;
  f.Memo()->DefinirTexte("<b>\nx</b>");
  f.BtnToSourceString()->click();
  // Each line becomes a quoted literal and the line break itself is dropped; the first literal is
  // indented by two to align with those after "+ ".
  EXPECT_EQ(f.Memo()->Texte(), "  '<b>'\n+ 'x</b>';");
  EXPECT_EQ(f.Memo()->Vocabulaire().size(), 200u);
}

/*
 * Puts the HTML parser through damaged and extremely deep texts. The first test applies random
 * edits to realistic samples, parses the result and compares the tree, walked by CompterArbre,
 * with the document's flat list. The second checks that depth alone does not exhaust the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "console/html/KVDrawHTML.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Counts the descendants of ANoeud without ANoeud itself, so the total for a document can be
// compared directly with its flat list. ACoherent is only ever cleared, so the caller must start
// it at true.
std::size_t CompterArbre(THtmlContent* ANoeud, THtmlDocument* ADocument, bool& ACoherent)
{
  std::size_t n = 0;
  for (auto& e : ANoeud->ChildNodes())
  {
    ACoherent = ACoherent && e->Parent() == ANoeud && e->Document() == ADocument &&
                e->State() == TypeBlockState::closed;
    n += 1 + CompterArbre(e.get(), ADocument, ACoherent);
  }
  return n;
}
}  // namespace

// Seeded mutations of realistic texts: the parse ends, the tree and the flat list stay in
// step (table repair included), every node is closed, and nodes never outnumber characters.
TEST(MutationsHTML, ArbreToujoursCoherent)
{
  const std::string graines[] = {
      "<table><tr><td>a</td><th style=\"border: 1px solid red\">b</th></tr>x</table>",
      "<div style=\"margin: 1px 2px; color: rgb(1,2,3)\"><p>Fish &amp; chips</p><ul><li>a<li>b</ul></div>",
      "<a href=\"#x\" class=\"over\"><b>lien</b></a><br/><input type=\"checkbox\" checked><textarea>t</textarea>",
      "<!-- c --><fieldset><legend>l</legend><select><option>o</option></select></fieldset><pre>a\r\nb</pre>",
      "<img src=\"data:image/png;base64,AAAA\"><span tag=\"12\" tobject=\"AB\">s</span></td></div>",
  };
  const std::string alphabet = "<>/\"=&;:# \r\nabdeiklmprstuvxy0123456789%-()";
  // The fixed seed gives the same edits on each run, and the failing text is printed, so a failure
  // can be replayed.
  std::mt19937 alea(58);
  for (int essai = 0; essai < 3000; ++essai)
  {
    std::string t = graines[essai % std::size(graines)];
    int n = 1 + static_cast<int>(alea() % 6);
    for (int m = 0; m < n; ++m)
    {
      std::size_t p = t.empty() ? 0 : alea() % t.size();
      // Insert one character, erase up to four, copy a piece of the text elsewhere, or overwrite
      // one byte with an arbitrary value, which may leave invalid UTF-8. Erasing and overwriting
      // skip an empty text.
      switch (alea() % 4)
      {
        case 0: t.insert(t.begin() + static_cast<long>(p), alphabet[alea() % alphabet.size()]); break;
        case 1: if (!t.empty()) t.erase(p, 1 + alea() % 4); break;
        // The start may equal the length, which substr accepts and answers with an empty piece.
        // Adding 1 also keeps the modulus above zero for an empty text.
        case 2: t.insert(p, t.substr(alea() % (t.size() + 1), alea() % 24)); break;
        default: if (!t.empty()) t[p] = static_cast<char>(alea() % 256); break;
      }
    }
    THtmlDocument d;
    d.SetHTMLString(t);
    d.PrepareDocument();
    bool coherent = true;
    EXPECT_EQ(CompterArbre(&d, &d, coherent), d.FlatChildNodes().size()) << t;
    EXPECT_TRUE(coherent) << t;
    EXPECT_LE(d.FlatChildNodes().size(), t.size() + 1) << t;
    for (THtmlContent* noeud : d.FlatChildNodes()) noeud->InheritAttributes();
  }
}

// A text nested 200,000 levels deep is parsed, closed and freed without running out of stack.
TEST(MutationsHTML, ImbricationProfonde)
{
  std::string t;
  for (int i = 0; i < 200000; ++i) t += "<span>";
  t += "x";
  auto d = std::make_unique<THtmlDocument>();
  d->SetHTMLString(t);
  EXPECT_TRUE(d->PrepareDocument());
  // One node per span plus the text. None of the spans has an end tag, so the parse itself has to
  // close them.
  EXPECT_EQ(d->FlatChildNodes().size(), 200001u);
  EXPECT_EQ(d->FlatChildNodes().front()->State(), TypeBlockState::closed);
  d.reset();
}

/*
 * Checks the document model of the HTML engine without a viewer: parsed defaults, property
 * setters, zoom limits, text areas, forbidden children, drawing routines and debug texts. Tests
 * parse a short text into a THtmlDocument, then read or change the nodes found in its flat list.
 * SetHTMLString only hands over the source, and PrepareDocument has to follow before nodes are
 * read. Several tests parse again into one document, and they finish with a node before the next
 * text replaces it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The returned pointer is borrowed: the node belongs to D's tree. A text that gives no node makes
// at(0) throw std::out_of_range, so the test fails there instead of working on a bad pointer.
THtmlContent* PremierDe(THtmlDocument& D, const std::string& AHtml)
{
  D.SetHTMLString(AHtml);
  D.PrepareDocument();
  return D.FlatChildNodes().at(0);
}
}  // namespace

TEST(ModeleHTML, ValeursParDefaut)
{
  THtmlDocument d;
  EXPECT_EQ(PremierDe(d, "<mark>x</mark>")->ColorBack(), 0x0000FFFF);
  THtmlContent* h1 = PremierDe(d, "<h1>x</h1>");
  EXPECT_EQ(h1->DeltaFontSize(), 8);
  EXPECT_EQ(h1->FontStyles(), fsBold);
  EXPECT_EQ(PremierDe(d, "<h6>x</h6>")->DeltaFontSize(), 0);
  EXPECT_EQ(PremierDe(d, "<th>x</th>")->HAlign(), haCenter);
  THtmlContent* f = PremierDe(d, "<fieldset>x</fieldset>");
  EXPECT_EQ(f->BorderPixels(), (TBorderPixels{1, 1, 1, 1}));
  EXPECT_EQ(f->BorderStyles()[bLeft], psSolid);
  EXPECT_EQ(f->BorderColors()[bLeft], CouleurTrait());
  EXPECT_EQ(f->PaddingPixels(), (TBorderPixels{7, 0, 7, 7}));
  auto* input = dynamic_cast<THtmlInLine*>(PremierDe(d, "<input>"));
  EXPECT_EQ(input->BorderPixels(), (TBorderPixels{1, 1, 1, 1}));
  EXPECT_EQ(input->MaxLength(), 1024);
  EXPECT_EQ(input->State(), TypeBlockState::closed);
  EXPECT_EQ(PremierDe(d, "<del>x</del>")->FontStyles(), fsStrikeOut);
  EXPECT_EQ(PremierDe(d, "<code>x</code>")->FontName(), "Courier New");
  EXPECT_EQ(PremierDe(d, "<sub>x</sub>")->VAlign(), vaAlignBottom);
  EXPECT_EQ(dynamic_cast<THtmlBlock*>(PremierDe(d, "<div>x</div>"))->CellPadding(), 1);
}

TEST(ModeleHTML, Proprietes)
{
  THtmlDocument d;
  // The limit already applies to the value read from the markup: "abcdef" with maxlength 3 is kept
  // as "abc", and this cut does not count as an update.
  auto* input = dynamic_cast<THtmlInLine*>(PremierDe(d, "<input type=\"checkbox\" value=\"abcdef\" maxlength=\"3\">"));
  EXPECT_EQ(input->Value(), "abc");
  EXPECT_FALSE(input->Updated());
  input->SetChecked(false);  // the same value: nothing changes
  EXPECT_FALSE(input->Updated());
  input->SetChecked(true);
  EXPECT_TRUE(input->Updated());
  // The first four letters take two bytes each in UTF-8, so the three characters kept are six
  // bytes long. A cut counted in bytes would split the second letter.
  input->SetValue("éèàùx");
  EXPECT_EQ(input->Value(), "éèà");  // characters, not bytes

  // On a span the value, checked, down and disabled setters leave Updated false, whereas the title
  // is stored as given, markup characters included.
  auto* span = dynamic_cast<THtmlInLine*>(PremierDe(d, "<span>x</span>"));
  span->SetValue("v");
  span->SetChecked(true);
  span->SetDown(true);
  span->SetDisabled(true);
  EXPECT_EQ(span->Value(), "");
  EXPECT_FALSE(span->Checked());
  EXPECT_FALSE(span->Updated());
  span->SetTitle("a<b");
  EXPECT_EQ(span->Title(), "a<b");

  // A maxlength of 0 means no limit here, not an empty value.
  auto* sansLimite = dynamic_cast<THtmlInLine*>(PremierDe(d, "<input value=\"abcdef\" maxlength=\"0\">"));
  EXPECT_EQ(sansLimite->Value(), "abcdef");
  // Switching off the whole document makes the field report itself disabled, though its own markup
  // has no disabled attribute.
  d.SetVCLEnabled(false);
  EXPECT_TRUE(sansLimite->Disabled());
}

TEST(ModeleHTML, Zoom)
{
  THtmlDocument d;
  struct Cas
  {
    float Valeur, Attendu;
  };
  // The cases share one document, so their order counts: 9.0 and 0.2 read back the 1.5 set before
  // them. 1.95 reads 2.0 and 3.04 reads 3.0, while 0.25 comes back exact.
  const Cas cas[] = {{1.95f, 2.0f}, {1.5f, 1.5f}, {9.0f, 1.5f}, {0.2f, 1.5f}, {0.25f, 0.25f}, {3.04f, 3.0f}};
  for (const Cas& c : cas)
  {
    d.SetZoomFactor(c.Valeur);
    EXPECT_FLOAT_EQ(d.ZoomFactor(), c.Attendu) << c.Valeur;
  }
}

TEST(ModeleHTML, ZoneDeTexte)
{
  THtmlDocument d;
  auto* ta = dynamic_cast<THtmlInLine*>(PremierDe(d, "<textarea>x</textarea>"));
  // Parsing leaves each node closed, and adding to a closed node throws. Reopening the text area
  // first makes sure the null result comes from its refusal of children.
  ta->Ouvrir();
  EXPECT_EQ(ta->AddInlineChild(hiB), nullptr);  // refused without error
  ta->Fermer();
  ta->SetClearText("a\rb\n");
  // The lone carriage return becomes a full line end and the final line feed is dropped.
  EXPECT_EQ(ta->ClearText(), "a\r\nb");
  // The text area and one text node: the new text took the place of "x" without leaving a second
  // text node behind.
  EXPECT_EQ(d.FlatChildNodes().size(), 2u);
  auto* txt = dynamic_cast<THtmlInLine*>(PremierDe(d, "<span>x</span>"));
  txt->SetClearText("y");
  EXPECT_EQ(txt->ClearText(), "y");
}

TEST(ModeleHTML, AjoutInterdit)
{
  THtmlDocument d;
  THtmlContent* b = PremierDe(d, "<b>x</b>");
  EXPECT_THROW(b->AddInlineChild(hiI), Exception);  // closed
  // Built on its own, this node has neither a parent nor a document, and asking whether it may
  // take a child throws.
  THtmlInLine orphelin;
  EXPECT_THROW(orphelin.CanAddChild(), Exception);
  EXPECT_TRUE(THtmlDocument::TestInLineType(b, Inlines({hiB, hiI})));
  EXPECT_FALSE(THtmlDocument::TestBlockType(b, Blocs({hbDiv})));
  // Null gives false rather than a crash, so callers can pass the result of a search straight in.
  EXPECT_FALSE(THtmlDocument::TestBlockType(nullptr, Blocs({hbDiv})));
}

TEST(ModeleHTML, RoutinesDeDessin)
{
  THtmlDocument d;
  d.SetHTMLString("<p><b>x</b><br><img><input><vantorfont/></p><table><tr><td>c</td></tr></table><h3>h</h3>"
                  "<ul><li>i</li></ul><fieldset><legend>l</legend></fieldset>");
  d.PrepareDocument();
  std::string liste;
  // Each node adds its type name and routine number to one string, so a single comparison checks
  // the parse order, the node kinds and the routine chosen for each.
  for (THtmlContent* n : d.FlatChildNodes())
  {
    TypeRoutineDessin r = rdAucune;
    if (auto* i = dynamic_cast<THtmlInLine*>(n)) r = i->DrawFunc().Routine();
    else if (auto* b = dynamic_cast<THtmlBlock*>(n)) r = b->DrawFunc().Routine();
    liste += n->TypeToString() + "=" + std::to_string(r) + " ";
  }
  EXPECT_EQ(liste, "p=10 b=9 txt=1 br=2 img=7 input=4 vantorfont=8 table=11 tr=0 td=0 txt=1 h3=12 txt=1 "
                   "ul=13 li=14 txt=1 fieldset=16 legend=0 txt=1 ");
  // A routine the layout binds is the one a node's kind calls.
  int appels = 0;
  d.DefinirRoutine(rdDrawTextNode, THtmlDocument::TDrawHiNodeFunc(
                                       [&](THtmlInLine*, const TRect&, TPoint&, std::int32_t&) { return ++appels > 0; }));
  TPoint pos;
  std::int32_t maxX = 0;
  auto* txt = dynamic_cast<THtmlInLine*>(d.FlatChildNodes()[2]);
  EXPECT_TRUE(d.AppelerRoutine(txt, TRect{}, pos, maxX));
  // Node 1 is the b element, whose routine is 9 and not the text routine bound above. The call
  // returns false and the counter stays at 1.
  EXPECT_FALSE(d.AppelerRoutine(dynamic_cast<THtmlInLine*>(d.FlatChildNodes()[1]), TRect{}, pos, maxX));
  EXPECT_EQ(appels, 1);
}

TEST(ModeleHTML, TextesDeDebogage)
{
  THtmlDocument d;
  d.SetHTMLString("<div id=\"z\" style=\"overflow: hidden; margin: 2px; color: red\"><a href=\"u\">t</a></div>");
  d.PrepareDocument();
  THtmlContent* a = d.FlatChildNodes()[1];
  // The path runs from the root down to the node itself, three more spaces per level. It ends with
  // the nine spaces where a child of the link would start.
  EXPECT_EQ(a->GetDepth(), "<html>\r\n   <div>\r\n      <a>\r\n         ");
  EXPECT_EQ(d.FlatChildNodes()[0]->DebugLine(false), "div ID: z  Overflow: hidden");
  // Margins are scaled by the canvas font ratio and truncated, so the expected value is computed
  // the same way rather than written as 2.
  const int m = static_cast<int>(std::trunc(2 * d.CnvsFontRatio()));
  EXPECT_EQ(d.FlatChildNodes()[0]->InfosToString(),
            "FtClr Red, MargPx[" + std::to_string(m) + "," + std::to_string(m) + "," + std::to_string(m) + "," +
                std::to_string(m) + "]");
  std::string chemin = testing::TempDir() + "source_html.txt";
  d.SetHTMLString("é\nb");
  d.SaveToFile(chemin);
  // Binary mode keeps the line ends as they are on disk. The seven bytes expected are two for the
  // accented letter, one for b and two for each line end, the last of which the source did not
  // have.
  FILE* f = std::fopen(chemin.c_str(), "rb");
  char tampon[16] = {};
  std::size_t n = std::fread(tampon, 1, sizeof tampon, f);
  std::fclose(f);
  EXPECT_EQ(std::string(tampon, n), "\xC3\xA9\r\nb\r\n");
}

// libFuzzer target: random text through the HTML parser, then through what the layout
// asks of every node (inheritance, texts, sizes, border rectangles), appended to a parsed
// document, laid out, painted, searched and hit-tested. Neither the parser nor the layout
// raises; a crash, a leak or a hang is a fault.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "console/html/KVDrawHTML.h"
#include "platform/gui/ApplicationGui.h"

namespace
{
// Kept to the end of the process: destroyed among the exit handlers, it would outlive Qt's own.
QApplication* g_application = nullptr;

void Parcourir(THtmlDocument& ADocument)
{
  std::vector<TRect> rects;
  for (THtmlContent* n : ADocument.FlatChildNodes())
  {
    n->InheritAttributes();
    n->DebugLine(true);
    n->InfosToString();
    n->CalcSize(Rect(0, 0, 300, 200), true);
    n->ContentRect(Rect(0, 0, 300, 200), TPoint{0, 0});
    n->GetBorderRects(rects);
    if (auto* i = dynamic_cast<THtmlInLine*>(n)) i->ClearText();
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char nom[] = "fuzz";
  static char* argv[] = {nom, nullptr};
  g_application = CreerApplicationGui(argc, argv).release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ATaille)
{
  std::string source(reinterpret_cast<const char*>(AData), ATaille);
  THtmlDocument d;
  d.SetHTMLString(source);
  d.PrepareDocument();
  // Every node comes from a "<" or a text run: never more nodes than characters.
  if (d.FlatChildNodes().size() > source.size() + 1) std::abort();
  Parcourir(d);
  d.AppendDocument(source.substr(source.size() / 2));
  Parcourir(d);
  // Measured, then painted on a small page; a calculation never runs out of height.
  static TBitmap page(160, 120);
  TypeDrawErrors e = 0;
  d.Draw(page.Canvas(), Rect(0, 0, 160, 120), DrawOpt(doCalcSize), e);
  d.Draw(page.Canvas(), Rect(0, 0, 160, 120), DrawOpt(doViewerMode), e);
  THtmlContent* n = nullptr;
  d.HitTest(20, 20, n);
  if (source.size() >= 2) d.SearchWords({source.substr(0, 2)}, 0);
  d.Draw(page.Canvas(), Rect(0, 0, 160, 120), 0, e);
  return 0;
}

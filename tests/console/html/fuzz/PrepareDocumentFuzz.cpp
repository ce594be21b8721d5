// libFuzzer target: random text through the HTML parser, then through what the layout
// asks of every node (inheritance, texts, sizes, border rectangles), and appended to a
// parsed document. The parser never raises; a crash, a leak or a hang is a fault.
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
  return 0;
}

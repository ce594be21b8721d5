// libFuzzer target: random bytes read as a metafile and, when they are one, drawn at their
// size. Only EInvalidGraphic may come out; a crash, a leak, an allocation past the limit or a
// hang is a fault, ours or that of the libraries we hand the bytes to.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <QGuiApplication>

#include "console/ui/draw/KVMetafichier.h"

// The class record of the exception, which the rest of the control library holds.
KV_CLASSE_IMPL(EInvalidGraphic)

namespace
{
// Kept to the end of the process: destroyed among the exit handlers, it would outlive Qt's own.
QGuiApplication* g_application = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char nom[] = "metafichier_fuzz";
  static char* argv[] = {nom, nullptr};
  g_application = new QGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AOctets, std::size_t ATaille)
{
  TMetafichier m;
  try
  {
    m.LoadFromBytes(std::span(AOctets, ATaille));
  }
  catch (const EInvalidGraphic&)
  {
    return 0;
  }
  // Large pictures are drawn smaller: the time goes to the records, not to the pixels.
  if (m.Empty()) return 0;
  TBitmap b(std::min(m.Width(), 300), std::min(m.Height(), 300));
  b.Canvas().StretchDraw(Rect(0, 0, b.Width(), b.Height()), m);
  return 0;
}

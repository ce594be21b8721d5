// Reads one pixel of an X display: "sonde_ecran X Y" prints its colour as RRGGBB.
// Run with DISPLAY set; the tests use it on a virtual frame buffer.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  if (argc != 3) return 2;
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(qtArgc, qtArgv);
  QScreen* ecran = QGuiApplication::primaryScreen();
  if (!ecran) return 3;
  const QImage image = ecran->grabWindow(0, x, y, 1, 1).toImage();
  if (image.isNull()) return 4;
  const QRgb p = image.pixel(0, 0);
  std::printf("%02X%02X%02X\n", qRed(p), qGreen(p), qBlue(p));
  return 0;
}

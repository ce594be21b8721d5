// Reads an X display: "sonde_ecran X Y" prints the colour of a pixel as RRGGBB;
// "sonde_ecran X Y W H" prints "L T R B", the box (relative to X, Y) of the pixels of
// that area that differ from its top-left one, or "vide"; "sonde_ecran X Y W H FICHIER"
// writes that area as a PNG file. Run with DISPLAY set; the
// tests use it on a virtual frame buffer.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  if (argc != 3 && argc != 5 && argc != 6) return 2;
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int l = argc >= 5 ? std::atoi(argv[3]) : 1, h = argc >= 5 ? std::atoi(argv[4]) : 1;
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(qtArgc, qtArgv);
  QScreen* ecran = QGuiApplication::primaryScreen();
  if (!ecran) return 3;
  const QImage image = ecran->grabWindow(0, x, y, l, h).toImage();
  if (image.isNull()) return 4;
  if (argc == 6) return image.save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 5;
  const QRgb p = image.pixel(0, 0);
  if (argc == 5)
  {
    int g = image.width(), t = image.height(), d = 0, b = 0;
    for (int j = 0; j < image.height(); ++j)
      for (int i = 0; i < image.width(); ++i)
        if (image.pixel(i, j) != p)
        {
          g = std::min(g, i), t = std::min(t, j), d = std::max(d, i + 1), b = std::max(b, j + 1);
        }
    if (d == 0)
      std::printf("vide\n");
    else
      std::printf("%d %d %d %d\n", g, t, d, b);
    return 0;
  }
  std::printf("%02X%02X%02X\n", qRed(p), qGreen(p), qBlue(p));
  return 0;
}

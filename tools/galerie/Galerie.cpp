// The helpers the gallery's pages share.
#include "tools/galerie/Galerie.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace galerie
{
// Renders widgets and custom drawings to images and saves them as PNG files. Zone runs the
// caller's drawing on a temporary drawing zone, Capturer shows, grabs and hides it, and
// Enregistrer writes the result. The path is built from the shared output folder and suffix, so
// both must be set before the first image is written.
std::string g_sortie;
std::string g_suffixe;
int g_pages = 0;

void Enregistrer(const std::string& AZone, const std::string& ANom, const QImage& AImage)
{
  const std::string dossier = g_sortie + "/" + AZone;
  std::filesystem::create_directories(dossier);
  const std::string fichier = dossier + "/" + ANom + g_suffixe + ".png";
  if (!AImage.save(QString::fromStdString(fichier), "PNG"))
  {
    std::fprintf(stderr, "galerie : impossible d'écrire %s\n", fichier.c_str());
    std::exit(1);
  }
  // Reached only after a successful save, since a failure has already ended the program.
  ++g_pages;
}

// A widget shown (so that it takes its screen's ratio), grabbed, hidden.
QImage Capturer(QWidget& AWidget)
{
  AWidget.show();
  // Lets the pending show and layout events run before the grab.
  QApplication::processEvents();
  QImage image = AWidget.grab().toImage();
  AWidget.hide();
  return image;
}

TColor Fond() { return EstModeSombre() ? clBlack : CouleursNeutres[0]; }

// A drawing zone of the given logical size that runs ADessin on its canvas.
QImage Zone(int ALargeur, int AHauteur, bool ATampon, std::function<void(TCanvas&)> ADessin)
{
  TKVDrawingZone zone;
  zone.resize(ALargeur, AHauteur);
  zone.SetAvecTampon(ATampon);
  zone.SetColor(Fond());
  // ADessin can be held by reference, because the zone dies before this function returns.
  zone.SetOnCustomDraw([&](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) { ADessin(ACanvas); });
  return Capturer(zone);
}

void Libelle(TCanvas& ACanvas, int AX, int AY, const std::string& ATexte)
{
  ACanvas.Font().SetName("Arial");
  ACanvas.Font().SetHeight(-11);
  ACanvas.Font().SetStyle(0);
  ACanvas.Font().SetColor(CouleurTexte(true));
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(AX, AY, ATexte);
}

QLabel* TexteGalerie(const char* ATexte, int ALargeur, int AHauteur)
{
  // Created without a parent, so the caller has to own it.
  auto* l = new QLabel(QString::fromUtf8(ATexte));
  l->setWordWrap(true);
  l->resize(ScaleToDPI(ALargeur), ScaleToDPI(AHauteur));
  return l;
}
}  // namespace galerie

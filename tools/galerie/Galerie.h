// The gallery's registry and the helpers its pages share. Each console folder lists its
// pages in tools/galerie/<folder>.cpp (InscrirePages…); the driver (tools/galerie.cpp) walks
// the folders' lists in a fixed order, once per mode and scale.
#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Couleurs.h"
#include "platform/gui/Graphiques.h"

class QLabel;
class QWidget;

namespace galerie
{
// A page: the area its images go under (the first one, for a page that also writes into
// others), its name, and what renders it.
struct TPageGalerie
{
  std::string Zone;
  std::string Nom;
  void (*Rendre)();
};
using TPagesGalerie = std::vector<TPageGalerie>;

// One list per console folder; the driver calls them in the order of the folders' chain.
void InscrirePagesFramework(TPagesGalerie& APages);
void InscrirePagesUi(TPagesGalerie& APages);
void InscrirePagesHtml(TPagesGalerie& APages);
void InscrirePagesUiHtml(TPagesGalerie& APages);
void InscrirePagesLists(TPagesGalerie& APages);
void InscrirePagesListsSelection(TPagesGalerie& APages);
void InscrirePagesHtmlCorrection(TPagesGalerie& APages);
void InscrirePagesWidgets(TPagesGalerie& APages);
void InscrirePagesListsComposites(TPagesGalerie& APages);
void InscrirePagesForms(TPagesGalerie& APages);
void InscrirePagesDiagnostics(TPagesGalerie& APages);
void InscrirePagesReportsPreview(TPagesGalerie& APages);
void InscrirePagesMail(TPagesGalerie& APages);
void InscrirePagesShell(TPagesGalerie& APages);
void InscrirePagesSecurity(TPagesGalerie& APages);
void InscrirePagesServers(TPagesGalerie& APages);

// Set by the driver: the output folder, the mode and scale's suffix ("_clair_x1"…), the
// count of images written.
extern std::string g_sortie;
extern std::string g_suffixe;
extern int g_pages;

// Writes <output>/<area>/<name><suffix>.png; stops the program when it cannot.
void Enregistrer(const std::string& AZone, const std::string& ANom, const QImage& AImage);
// A widget shown (so that it takes its screen's ratio), grabbed, hidden.
QImage Capturer(QWidget& AWidget);
TColor Fond();
// A drawing zone of the given logical size that runs ADessin on its canvas.
QImage Zone(int ALargeur, int AHauteur, bool ATampon, std::function<void(TCanvas&)> ADessin);
void Libelle(TCanvas& ACanvas, int AX, int AY, const std::string& ATexte);
QLabel* TexteGalerie(const char* ATexte, int ALargeur, int AHauteur);
}  // namespace galerie

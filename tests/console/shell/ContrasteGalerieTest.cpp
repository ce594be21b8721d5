// Contrast probes over the gallery's pages, as a reviewer measures them: for each probed
// area of a page, in the light and the dark mode, at scale 1 and 2, the colours drawn there
// are read back from the page's PNG file (build/galerie, rendered by the test
// console.galerie just before) and held to WCAG's level AA: 4.5:1 for text, 3:1 for a
// control's parts. A text's ink is the colour most of its pixels reach (its 90th percentile
// from the background), not its one darkest pixel: thin antialiased strokes at scale 1 read
// lighter than their colour, and that is what the eye gets.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/console/ui/SondesImage.h"

namespace contraste_galerie_test
{
enum TypeSonde
{
  // Text on its background: the drawn ink against the area's commonest colour, 4.5:1.
  tsTexte,
  // A control's glyph or part on its face: the farthest colour against the commonest, 3:1.
  tsControle,
  // A control's face in the mode's own shade: light in the light mode, dark in the dark one.
  tsFaceDuMode,
};

struct TypeSondeGalerie
{
  const char* Page;  // area/name, before "_<mode>_x<scale>.png"
  int X, Y, Largeur, Hauteur;  // logical pixels
  TypeSonde Genre;
  const char* Quoi;
};

// The probed areas, in logical pixels of each page.
const TypeSondeGalerie SONDES[] = {
    {"config_http/fiche", 36, 294, 200, 16, tsTexte, "the automatic configuration's address placeholder"},
    {"serveurs/bouton_verrou_verrouille", 7, 5, 18, 18, tsControle, "the lock button's padlock"},
    {"serveurs/bouton_verrou_verrouille_survole", 7, 5, 18, 18, tsControle, "the hovered lock button's padlock"},
    {"serveurs/bouton_verrou_deverrouille", 7, 5, 18, 18, tsControle, "the open padlock"},
    {"serveurs/bouton_verrou_deverrouille_survole", 7, 5, 18, 18, tsControle, "the hovered open padlock"},
    {"securite/ecran_selection", 24, 404, 100, 14, tsTexte, "a selected address, its list focused"},
    {"securite/ecran_selection_sans_focus", 24, 404, 100, 14, tsTexte, "a selected address, the focus elsewhere"},
    {"securite/ecran", 24, 385, 100, 14, tsTexte, "an address at rest"},
    {"formes/patience_jauge", 74, 27, 304, 26, tsFaceDuMode, "the wait box's gauge"},
    {"formes/patience_jauge", 74, 27, 304, 26, tsControle, "the wait box's moving train on the gauge"},
    {"legendes/cases_a_cocher", 26, 80, 100, 16, tsTexte, "a disabled check box's caption"},
    {"legendes/cases_a_cocher", 26, 32, 130, 16, tsTexte, "a check box's caption"},
    {"relais/mise_a_jour_service_arrete", 8, 6, 170, 14, tsTexte, "the update service's stopped state"},
    {"relais/mise_a_jour_service_arrete", 8, 30, 160, 14, tsTexte, "the link that starts the update service"},
    {"relais/mise_a_jour_sans_internet", 8, 6, 300, 14, tsTexte, "the update service reached, the download service not"},
    {"relais/mise_a_jour_heure_fixe", 8, 98, 400, 14, tsTexte, "a newer version known"},
    {"fenetre_relais/mise_a_jour", 200, 228, 480, 14, tsTexte, "a newer version known, in the window"},
};

std::string Dossier()
{
  const char* d = std::getenv("KV_GALERIE");
  return d ? d : KV_GALERIE;
}

// The commonest colour of the image.
QColor Fond(const QImage& AImage)
{
  std::map<QRgb, int> nombres;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) ++nombres[AImage.pixel(x, y) | 0xFF000000u];
  return QColor::fromRgb(std::max_element(nombres.begin(), nombres.end(), [](const auto& A, const auto& B) {
                           return A.second < B.second;
                         })->first);
}

// The contrast most of the drawn pixels reach: the 90th percentile of the pixels that stand
// out of the background at all.
double ContrasteTrace(const QImage& AImage, const QColor& AFond)
{
  std::vector<double> contrastes;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (const double c = sondes_image::Contraste(AImage.pixelColor(x, y), AFond); c > 1.1) contrastes.push_back(c);
  if (contrastes.empty()) return 1;
  std::sort(contrastes.begin(), contrastes.end());
  return contrastes[contrastes.size() * 9 / 10];
}
}  // namespace contraste_galerie_test
using namespace contraste_galerie_test;

TEST(ContrasteGalerie, PagesLisiblesDansLesDeuxModes)
{
  for (const TypeSondeGalerie& s : SONDES)
    for (const char* mode : {"clair", "sombre"})
      for (const int echelle : {1, 2})
      {
        const std::string fichier = Dossier() + "/" + s.Page + "_" + mode + "_x" + std::to_string(echelle) + ".png";
        SCOPED_TRACE(fichier + " : " + s.Quoi);
        QImage page(QString::fromStdString(fichier));
        ASSERT_FALSE(page.isNull()) << "page absente (la galerie a-t-elle tourné ?)";
        const QImage zone = page.copy(s.X * echelle, s.Y * echelle, s.Largeur * echelle, s.Hauteur * echelle)
                                .convertToFormat(QImage::Format_RGB32);
        const QColor fond = Fond(zone);
        switch (s.Genre)
        {
          case tsTexte: EXPECT_GE(ContrasteTrace(zone, fond), 4.5) << "fond " << fond.name().toStdString(); break;
          case tsControle:
          {
            const QColor encre = sondes_image::Encre(zone, fond);
            EXPECT_GE(sondes_image::Contraste(encre, fond), 3.0)
                << encre.name().toStdString() << " sur " << fond.name().toStdString();
            break;
          }
          case tsFaceDuMode:
          {
            const double l = sondes_image::Luminance(fond);
            if (std::string(mode) == "sombre")
              EXPECT_LT(l, 0.2) << "face " << fond.name().toStdString() << " : une bande claire en mode sombre";
            else
              EXPECT_GT(l, 0.5) << "face " << fond.name().toStdString();
            break;
          }
        }
      }
}

// The gallery's pages of console/reports/preview (registered below, in the order the driver runs them).
#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/reports/preview/FicheApercuImp.h"
#include "console/reports/preview/FicheApercuImpConfiguration.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/draw/KVDPI.h"
#include "tools/galerie/Galerie.h"
#include "tools/rapport_test/RapportTest.h"

namespace galerie
{
namespace
{
// --- apercu impression: the preview with its thumbnails, the envelope frame of a
// postal letter, the report options of the sample reports, the page-range dialog ----------
void PagesApercuImpression()
{
  // The form shown as the caller would, grabbed once laid out, closed without sending.
  auto capturer = [](TFicheApercuImp& AFiche, const std::string& ANom, const std::function<void()>& AAvant) {
    AFiche.show();
    QApplication::processEvents();
    AAvant();
    QApplication::processEvents();
    Enregistrer("impression", ANom, AFiche.grab().toImage());
    AFiche.hide();
  };
  {
    // Four pages of framed text; the second is shown, its thumbnail framed.
    auto rapport = rapport_test::CreerRapportPages(2, 2);
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCiblePDF);
    capturer(fiche, "apercu_miniatures", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.BoutonZoomAjusteClick();
      fiche.BoutonPageSuivClick();
    });
    capturer(fiche, "apercu_zoom_largeur", [&] { fiche.BoutonZoomLargeurClick(); });
    rapport->LibererApercu();
  }
  {
    // Two letters in portrait for the postal service: the first of 2 sheets has the
    // envelope frame, the second of 6 sheets has none.
    auto rapport = rapport_test::CreerRapportCourrier({2, 6});
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCibleMaileva);
    capturer(fiche, "apercu_cadre_enveloppe", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.EditZoom()->SetValue(80);
    });
    capturer(fiche, "apercu_lettre_epaisse", [&] {
      fiche.AfficherPage(3, true);
      fiche.BoutonZoomAjusteClick();
    });
    rapport->LibererApercu();
  }
  {
    // The report options the samples set: header with date and page, footer lines, the
    // page numbers 1/n and the demonstration banner, in landscape.
    auto rapport = rapport_test::CreerRapportPages(1, 3, poLandscape);
    rapport_test::AppliquerOptionsExemple(*rapport);
    rapport->LancerApercu();
    TFicheApercuImp fiche;
    fiche.SetRapport(rapport.get());
    fiche.SetTypeCible(impCibleImprimante);
    capturer(fiche, "apercu_options", [&] {
      fiche.resize(ScaleToDPI(740), ScaleToDPI(520));
      QApplication::processEvents();
      fiche.BoutonZoomAjusteClick();
    });
    rapport->LibererApercu();
  }
  {
    TFicheApercuImpConfiguration dialogue;
    dialogue.Document().SetNombrePage(12);
    dialogue.Document().SetPageCourante(4);
    dialogue.Document().SetNombreCopie(2);
    dialogue.show();
    QApplication::processEvents();
    Enregistrer("impression", "pages_a_imprimer", dialogue.grab().toImage());
    dialogue.hide();
  }
}
}  // namespace

void InscrirePagesReportsPreview(TPagesGalerie& APages)
{
  APages.push_back({"impression", "apercu_impression", PagesApercuImpression});
}
}  // namespace galerie

// The gallery's pages of console/diagnostics (registered below, in the order the driver runs them).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/diagnostics/EspionStructureF11.h"
#include "console/diagnostics/KVHtmlDebugger.h"
#include "console/diagnostics/PanneauProprietesF11.h"
#include "console/diagnostics/ParametresF11.h"
#include "console/diagnostics/WCtrlFrameRect.h"
#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLViewer.h"
#include "console/lists/TracePngControlEcran.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// The structure spy on a sample window: the form (tree, debug sections, counters), then
// the sample under its overlay for each drawing kind.
void PagesEspion()
{
  QWidget echantillon;
  echantillon.setObjectName("Echantillon");
  echantillon.resize(360, 220);
  auto* panneau = new TKVSkinPanel(&echantillon);
  panneau->SetName("PanneauBordure");
  panneau->setGeometry(10, 10, 220, 150);
  // The same padding of 6 on all four sides gives the margins drawing something to show.
  panneau->SetPadding(TPadding{6, 6, 6, 6});
  for (int i = 0; i < 3; ++i)
  {
    auto* b = new TKVButton(panneau);
    b->SetName("Bouton" + std::to_string(i + 1));
    b->setText(QString("Bouton %1").arg(i + 1));
    // The three buttons are stacked 34 apart, at y = 12, 46 and 80, which leaves a gap of 8
    // between heights of 26.
    b->setGeometry(12, 12 + 34 * i, 90, 26);
  }
  auto* deborde = new TKVButton(panneau);
  deborde->SetName("Deborde");
  deborde->setText("Déborde");
  // Sticks out of its parent on purpose: it ends at x = 170 + 90 = 260 while the panel is 220
  // wide, so 40 of it are cut off.
  deborde->setGeometry(170, 110, 90, 26);
  auto* cache = new TKVSkinPanel(&echantillon);
  cache->SetName("Cache");
  cache->setGeometry(240, 10, 100, 100);
  // Hidden explicitly before the window is shown, because Qt then leaves it hidden when show()
  // makes the other children visible.
  cache->hide();
  echantillon.show();
  QApplication::processEvents();

  TypeParametresF11 parametres;
  parametres.Reset();
  TInstanciateurF11 instanciateur(parametres);
  // Declared before the form, which receives its address, so that it is destroyed after the form.
  TWCtrlFrameRect calque;
  std::unique_ptr<TFicheEspionStructureF11> fiche(
      TKVCustomForm::Creer<TFicheEspionStructureF11>(nullptr, instanciateur, panneau->findChild<TKVButton*>(), nullptr, &calque));
  // The overlay was built before the form, so it can only be given the form's tree here.
  calque.SetArbre(&fiche->Arbre());
  fiche->resize(ScaleToDPI(1100), ScaleToDPI(520));
  // The offscreen screen is 800 wide: a narrower tree leaves the sections their strip.
  fiche->TVControls()->resize(ScaleToDPI(300), fiche->TVControls()->height());
  TKVControle::AlignerControles(fiche.get());
  fiche->show();
  // The form fills in over several rounds of events. The loop stops as soon as NumeroCourant
  // leaves 0, and after 20 rounds at the latest, so that a form which never gets there cannot hang
  // the gallery.
  for (int i = 0; i < 20 && fiche->NumeroCourant() == 0; ++i) QApplication::processEvents();
  fiche->ChoisirControle(panneau);
  QApplication::processEvents();
  Enregistrer("diagnostics", "espion", fiche->grab().toImage());

  const std::pair<TWCtrlFrameRect::TDrawingType, const char*> genres[] = {
      {TWCtrlFrameRect::dtControls, "calque_enfants"},
      {TWCtrlFrameRect::dtMargins, "calque_marges"},
      {TWCtrlFrameRect::dtControl, "calque_zone_cliente"},
      {TWCtrlFrameRect::dtFindFormControls, "calque_identiques"}};
  for (const auto& [genre, nom] : genres)
  {
    // Three of the kinds are drawn for the panel; dtFindFormControls is drawn for a button
    // instead, as the sample has several of them to match.
    QWidget* cible = genre == TWCtrlFrameRect::dtFindFormControls ? static_cast<QWidget*>(deborde) : panneau;
    calque.Dessiner(cible, genre);
    // The sample is grabbed afresh for each kind, so an overlay never piles up on the one before.
    QImage image = echantillon.grab().toImage();
    QPainter p(&image);
    // The overlay is blended by hand at about 59 % (150 / 255), since the grab of the sample holds
    // only the sample.
    p.setOpacity(150.0 / 255.0);
    // RectangleEcran is in screen coordinates and the image starts at the sample's corner. With
    // the window at x = 100, an overlay at x = 110 goes to x = 10.
    const QPoint o = echantillon.mapFromGlobal(QPoint(calque.RectangleEcran().Left, calque.RectangleEcran().Top));
    p.drawImage(QRect(o, calque.Bitmap().size()), calque.Bitmap());
    // The painter must let go of the image before it is saved.
    p.end();
    Enregistrer("diagnostics", nom, image);
  }
  fiche->hide();
  echantillon.hide();
}

// --- debogueurs
// The spy's property panel, as a host with one control shows it.
class THoteGalerieF11 : public IHoteProprietesF11
{
public:
  QWidget* ControleCourant() const override { return Controle; }
  // Holds the same single control as ControleCourant. While Controle is unset the list still has
  // one entry, a null one, so the field has to be filled before a panel reads the host.
  std::vector<QWidget*> ControlesSelectionnes() const override { return {Controle}; }
  TWCtrlFrameRect::TDrawingType DrawingType() const override { return TWCtrlFrameRect::dtNone; }
  // The choice is dropped, so DrawingType keeps answering dtNone whatever the panel asks for.
  void SetDrawingType(TWCtrlFrameRect::TDrawingType) override {}
  void MontrerOverlay(QWidget*) override {}
  void MasquerOverlay() override {}
  void RepeindreArbre() override {}
  void Reselectionner(const std::vector<QWidget*>&) override {}
  QWidget* Controle = nullptr;
};

void PagesDebogueurs()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  // The cache stays registered for the three blocks below and is taken out at the end, so that the
  // pages run afterwards do not find it.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  {
    // The HTML tree debugger on a sample document, one block drawn 6 pixels below its place.
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(420), ScaleToDPI(200));
    auto* v = new TKVHTMLViewer(&fenetre);
    v->SetBounds(0, 0, ScaleToDPI(420), ScaleToDPI(200));
    fenetre.show();
    v->SetHTML("<div id=\"titre\" style=\"background-color: #E0F0FF; color: #003060;\"><b>Titre</b></div>"
               "<table border=\"1\"><tr><td>a</td><td style=\"color: red;\">b</td></tr></table>"
               "<p>Un paragraphe avec un <a href=\"https://exemple.fr\">lien</a>.</p>");
    QApplication::processEvents();
    TKVHtmlDebugger debogueur(nullptr, v);
    debogueur.resize(ScaleToDPI(640), ScaleToDPI(480));
    // The tree is loaded before the block is moved and the shifts are marked after it; the
    // debugger has to see the move happen between the two calls.
    debogueur.Charger();
    for (THtmlContent* n : v->Document().FlatChildNodes())
      if (n->Id() == "titre" && !n->Rects().empty())
      {
        // Works on a copy, which DefinirRects then puts back. Only the first rectangle moves, and
        // by both edges, so its height is kept: 10 to 30 becomes 16 to 36. The test for an empty
        // list above protects r[0].
        std::vector<TRect> r = n->Rects();
        r[0].Top += 6;
        r[0].Bottom += 6;
        n->DefinirRects(r);
      }
    debogueur.MarquerDecalages();
    Enregistrer("diagnostics", "debogueur_html", Capturer(debogueur));
    fenetre.hide();
  }
  {
    // What a sample panel draws, as the spy shows it.
    const bool avant = OptionsLibrairies.EspionStructureKovalin;
    // Turned on before the buttons exist and left on until the report is taken, then put back to
    // its former value so that the other pages do not inherit it.
    OptionsLibrairies.EspionStructureKovalin = true;
    QWidget echantillon;
    echantillon.resize(ScaleToDPI(200), ScaleToDPI(60));
    auto* bouton = new TKVFlatBoutonImage(&echantillon);
    bouton->SetPicto(C_icon_bug, clNone);
    bouton->setGeometry(4, 4, ScaleToDPI(32), ScaleToDPI(32));
    auto* coche = new TKVFlatBoutonImage(&echantillon);
    coche->SetImageRessource("CocheVerte");
    coche->setGeometry(ScaleToDPI(44), 4, ScaleToDPI(32), ScaleToDPI(32));
    echantillon.show();
    // The sample has to be painted before the report on what it draws is asked for.
    QApplication::processEvents();
    const std::string rapport = RapportImagesControle(&echantillon, false);
    OptionsLibrairies.EspionStructureKovalin = avant;
    echantillon.hide();
    TKVHTMLViewer vue;
    vue.resize(ScaleToDPI(420), ScaleToDPI(220));
    vue.SetHTML(rapport.empty() ? "(rien)" : rapport);
    Enregistrer("diagnostics", "rapport_images", Capturer(vue));
  }
  {
    // The property panels on a label whose font colour is its background's.
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(900), ScaleToDPI(420));
    auto* bas = new QWidget(&fenetre);
    auto* droite = new QWidget(&fenetre);
    // The two hosts share the width of 900 without overlap: 500 on the left, 400 on the right.
    bas->setGeometry(0, 0, ScaleToDPI(500), ScaleToDPI(420));
    droite->setGeometry(ScaleToDPI(500), 0, ScaleToDPI(400), ScaleToDPI(420));
    QWidget echantillon;
    auto* libelle = new TKVLabel(&echantillon);
    libelle->SetCaption("Exemple");
    libelle->SetName("LblExemple");
    libelle->SetHint("Une bulle");
    TKVControle::De(libelle)->SetColor(0x00C000);
    libelle->Font().SetColor(0x00C000);
    libelle->AppliquerFont();
    THoteGalerieF11 hote;
    // Set before the panel is built on the host, and the host is declared first so that it
    // outlives the panel that refers to it.
    hote.Controle = libelle;
    TPanneauProprietesF11 panneau(hote, bas, droite);
    panneau.RafraichirProprietes();
    Enregistrer("diagnostics", "panneau_proprietes", Capturer(fenetre));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
}  // namespace

void InscrirePagesDiagnostics(TPagesGalerie& APages)
{
  // The order of these lines is the order of the run. A page's name is not a file name: debogueurs
  // writes debogueur_html, rapport_images and panneau_proprietes.
  APages.push_back({"diagnostics", "espion", PagesEspion});
  APages.push_back({"diagnostics", "debogueurs", PagesDebogueurs});
}
}  // namespace galerie

// The gallery's pages of console/html (registered below, in the order the driver runs them).
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLMemoDebug.h"
#include "console/html/KVHTMLViewer.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVOmbreFenetre.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/ui/MetafichiersEssai.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- html: borders of HTML nodes and the source window ---------------------------------------
void PagesHtml()
{
  struct Cas
  {
    const char* Libelle;
    const char* Html;
    float Zoom;
  };
  const Cas cas[] = {
      {"1px solid", "<div style=\"border: 1px solid #C0392B\">x</div>", 1.0f},
      {"3px, zoom 2", "<div style=\"border: 3px solid #2C3E50\">x</div>", 2.0f},
      {"border-left", "<div style=\"border-left: 4px solid #2980B9\">x</div>", 1.0f},
      {"dashed, dotted", "<div style=\"border-top: 2px dashed #8E44AD; border-bottom: 2px dotted #16A085\">x</div>", 1.0f},
      {"radius 8", "<div style=\"border: 2px solid #D35400; border-radius: 8px\">x</div>", 1.0f},
      {"outline 4", "<div style=\"border: 1px solid #7F8C8D; outline: 4px solid #27AE60\">x</div>", 1.0f},
  };
  // The drawing runs inside Zone, before it returns, so capturing the local table by reference is
  // enough.
  Enregistrer("html", "bordures", Zone(600, 330, true, [&](TCanvas& c) {
    // Counted inside the drawing function, because the zone may be painted more than once for one
    // image and each painting has to start from the first cell.
    int i = 0;
    for (const Cas& k : cas)
    {
      // Three cells to a row, 195 apart across and 105 down. The fifth case (i = 4) gets x = 20 +
      // 1 * 195 = 215 and y = 24 + 1 * 105 = 129.
      const int x = 20 + (i % 3) * 195, y = 24 + (i / 3) * 105;
      THtmlDocument d;
      d.SetHTMLString(k.Html);
      d.PrepareDocument();
      d.SetZoomFactor(k.Zoom);
      // Draw is not called here, so the canvas and the drawing state that DrawBorders works with
      // are set by hand.
      d.SetCanvas(&c);
      d.SetIsDrawing(true);
      // front() needs at least one node, so every Html above has to hold an element. The borders
      // are drawn for that first one only.
      THtmlContent* n = d.FlatChildNodes().front();
      // The rectangles are imposed instead of being computed by a layout, which keeps the cells
      // aligned whatever the content. The first is the whole 160 by 70 cell; the second lies
      // inside it, 8 from each side.
      n->DefinirRects({Rect(x, y, x + 160, y + 70), Rect(x + 8, y + 16, x + 152, y + 66)});
      n->DrawBorders();
      Libelle(c, x + 8, y, k.Libelle);
      ++i;
    }
    // Fieldsets: the frame broken under the legend, and without a legend.
    for (const bool avecLegende : {true, false})
    {
      // Below the second row of cells, which ends at 129 + 70 = 199.
      const int x = avecLegende ? 20 : 215, y = 240;
      THtmlDocument d;
      d.SetHTMLString(avecLegende ? "<fieldset><legend>Légende</legend>x</fieldset>" : "<fieldset>x</fieldset>");
      d.PrepareDocument();
      d.SetCanvas(&c);
      d.SetIsDrawing(true);
      THtmlContent* f = d.FlatChildNodes().front();
      // The second rectangle starts 10 lower, which is the middle of the legend placed below, from
      // y + 2 to y + 18.
      f->DefinirRects({Rect(x, y, x + 180, y + 80), Rect(x, y + 10, x + 180, y + 80)});
      if (avecLegende)
      {
        // The legend is the node after the fieldset in the flat list. Its rectangle must be set
        // before DrawBorders, since the frame is broken at the place it takes.
        d.FlatChildNodes()[1]->DefinirRects({Rect(x + 14, y + 2, x + 80, y + 18)});
        Libelle(c, x + 16, y + 3, "Légende");
      }
      f->DrawBorders();
      Libelle(c, x + 12, y + 40, avecLegende ? "fieldset + legend" : "fieldset");
    }
  }));

  // Laid-out documents: each drawn by the layout into its frame, under its caption.
  struct Document
  {
    const char* Libelle;
    std::string Html;
    // The frame's position and size in the sheet's logical units. The caption is written 16 above
    // Y, so a document needs at least that much room over it: Y = 30 puts the caption at 14.
    int X, Y, L, H;
    const char* Mot;  // highlighted by the word search when set
  };
  // Draws one sheet of documents and saves it under ANom. Each document gets a fresh THtmlDocument
  // on every painting, so neither a search nor a font carries over to the next one.
  auto planche = [&](const char* ANom, int ALargeur, int AHauteur, const std::vector<Document>& ADocs) {
    Enregistrer("html", ANom, Zone(ALargeur, AHauteur, true, [&](TCanvas& c) {
      for (const Document& k : ADocs)
      {
        Libelle(c, k.X, k.Y - 16, k.Libelle);
        THtmlDocument d;
        d.SetHTMLString(k.Html);
        d.SetDefaultFont("Arial", 9, 0);
        // The search comes before Draw so that its highlighting is part of the drawing. A null
        // word means no search.
        if (k.Mot) d.SearchWords({k.Mot}, 0);
        TypeDrawErrors e = 0;
        const TRect r = Rect(k.X, k.Y, k.X + k.L, k.Y + k.H);
        d.Draw(c, r, 0, e);
        c.Brush().Color = CouleurTrait();
        // The frame lies one unit outside the document's rectangle so that it covers none of it.
        // For a document at (20, 30) of 220 by 90, the rectangle is (20, 30, 240, 120) and the
        // frame (19, 29, 241, 121).
        c.FrameRect(Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
      }
    }));
  };
  planche("mise_en_page_textes", 760, 430,
          {{"retour à la ligne", "Un texte qui passe à la ligne, avec <b>du gras</b>, <i>de l'italique</i>, "
                                 "<span style=\"color: red\">du rouge</span> et <a href=\"x\">un lien</a>.", 20, 30, 220, 90, nullptr},
           {"justifié, puis br", "<p style=\"text-align: justify\">Les lignes justifiées partagent l'espace libre "
                                 "entre leurs mots, sauf la dernière.<br>Ligne finie par br.</p>", 270, 30, 220, 110, nullptr},
           {"centré et à droite", "<p style=\"text-align: center\">Un paragraphe centré</p>"
                                  "<p style=\"text-align: right\">et un à droite</p>", 520, 30, 220, 110, nullptr},
           {"points de suspension", "<div style=\"white-space: nowrap; overflow: hidden; text-overflow: ellipsis\">"
                                    "Une ligne trop longue pour sa cellule</div>Motbeaucouptroplongpourlacase",
            20, 170, 150, 60, nullptr},
           {"listes", "<ol type=\"I\"><li>premier</li><li>deuxième</li><li>troisième</li>"
                      "</ol><ul><li>disque<ul><li>carré<ul><li>cercle<ul><li>tiret<ul><li>flèche</li></ul></li></ul>"
                      "</li></ul></li></ul></li></ul>",
            270, 170, 220, 230, nullptr},
           {"recherche « ete »", "Un été chaud, un ÉTÉ sec : l'été passe.", 520, 170, 220, 60, "ete"},
           {"texte tourné, fond", "<div style=\"background-color: #5B9BD5; padding-left: 4px\">Fond sous le texte</div>"
                                  "<div style=\"transform: rotate(90deg)\">Tourné 90°</div><div style=\"transform: rotate(45deg)\">45°</div>",
            520, 270, 220, 130, nullptr},
           {"titres, citation, règle", "<h3>Titre</h3><blockquote>Une citation en retrait.</blockquote><hr>après la règle",
            20, 260, 220, 150, nullptr}});
  // The three tables share these rows, so that the images differ by the width rule and not by the
  // content. The last one adds a caption and a cell over two columns, in a frame only 110 wide.
  const std::string cellules = "<tr><th>Nom</th><th>Valeur</th></tr><tr><td>un</td><td>premier texte</td></tr>"
                               "<tr><td style=\"background-color: #6AA86A\">deux</td><td>second</td></tr>";
  planche("mise_en_page_tables", 760, 250,
          {{"naturelle", "<table border=\"1\">" + cellules + "</table>", 20, 30, 220, 200, nullptr},
           {"width 100 %", "<table border=\"1\" style=\"width: 100%\">" + cellules + "</table>", 270, 30, 220, 200, nullptr},
           {"resserrée", "<table border=\"1\"><caption>Légende</caption>" + cellules +
                             "<tr><td colspan=\"2\">une cellule sur deux colonnes</td></tr></table>",
            520, 30, 110, 200, nullptr}});
  planche("mise_en_page_champs", 760, 200,
          {{"champs", "Nom <input type=\"text\" value=\"Dupont\"> <input type=\"button\" value=\"Valider\"><br>"
                      "<input type=\"checkbox\" checked> coché <input type=\"radio\" checked> choisi "
                      "<input type=\"toggleswitch\" checked> bascule<br><input type=\"chips\" value=\"étiquette\"> "
                      "<select><option>premier choix</option></select>",
            20, 30, 340, 150, nullptr},
           {"cadre et légende", "<fieldset><legend>Options</legend><input type=\"checkbox\"> une option<br>"
                                "<textarea rows=\"2\">texte libre</textarea></fieldset>",
            400, 30, 340, 150, nullptr}});

  TShowSourceForm source;
  // The source mixes nested tags, an attribute, a tag unknown to HTML (foo) and a self-closed br,
  // so the window has each of these to show.
  source.Memo()->DefinirTexte("<div style=\"margin: 4px\"><p class=\"titre\">Relais <b>connecté</b></p>"
                              "<foo id=\"x\">inconnu</foo><table><tr><td>a</td><td>b</td></tr></table><br/></div>");
  source.resize(ScaleToDPI(560), ScaleToDPI(380));
  Enregistrer("html", "source", Capturer(source));
}

// Plays a text selection and a link hover in the viewer, once per zoom factor. The mouse positions
// are looked up in the laid-out text instead of being fixed, so the same steps work at both zooms.
void PagesVisionneuse()
{
  for (const int zoom : {1, 2})
  {
    QWidget fenetre;
    fenetre.resize(460, 300);
    auto* v = new TKVHTMLViewer(&fenetre);
    v->SetBounds(0, 0, 460, 300);
    fenetre.show();
    QApplication::processEvents();
    // The zoom is set before the text, so that the positions read further down are those of this
    // zoom.
    v->Document().SetZoomFactor(static_cast<float>(zoom));
    v->SetHTML("<p>Le relais <b>Ponteral</b> est connecté depuis ce matin ; les postes de la salle "
               "informatique reçoivent leurs mises à jour.</p>"
               "<p>Voir <a class=\"over\" href=\"https://exemple.test/aide\">la page d'aide</a> pour la suite.</p>"
               "<p>Nom <input type=\"text\" value=\"Dupont\"> <input type=\"button\" value=\"Valider\"></p>"
               "<p><input type=\"checkbox\" checked> archiver <input type=\"radio\" name=\"r\" checked> matin "
               "<input type=\"radio\" name=\"r\"> soir <select><option>tous les postes</option></select></p>"
               "<p><textarea rows=\"2\">Remarque libre</textarea></p>");
    // Mouse events go to the inner zone, and the points are in its coordinates, not in the
    // viewer's.
    QWidget* zone = v->Zone();
    // The rectangle of the first painted word holding AMot.
    auto mot = [&](const std::string& AMot) {
      // Word i of a text node goes with rectangle i, and the loop stops at the shorter of the two
      // lists. The first match wins and a part of a word is enough, so the text above must not
      // hold one of the searched words earlier than intended.
      for (THtmlContent* n : v->Document().FlatChildNodes())
        if (auto* t = dynamic_cast<THtmlInLine*>(n); t && t->InLineType() == hiText)
          for (std::size_t i = 0; i < t->TextArray().size() && i < t->Rects().size(); ++i)
            if (t->TextArray()[i].find(AMot) != std::string::npos)
            {
              // The centre of the word, divided by 2.0 to keep halves: 40 to 81 gives 60.5.
              const TRect& r = t->Rects()[i];
              return QPointF((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
            }
      // No word matched: the point falls near the zone's corner and the image is still written,
      // without the expected selection or hover.
      return QPointF(1, 1);
    };
    auto souris = [&](QEvent::Type AType, QPointF APoint, Qt::MouseButton ABouton, Qt::MouseButtons ABoutons) {
      // The event needs the global position too, derived here from the local one so that the two
      // agree.
      QMouseEvent e(AType, APoint, zone->mapToGlobal(APoint), ABouton, ABoutons, {});
      QApplication::sendEvent(zone, &e);
    };
    // A drag from the second word to the end of the first paragraph's second line, then the link hovered.
    const QPointF de = mot("relais"), a = mot("reçoivent");
    souris(QEvent::MouseButtonPress, de, Qt::LeftButton, Qt::LeftButton);
    // As in Qt's own move events, the button that caused the event is none, while the held buttons
    // still include the left one. That is what makes this move a drag.
    souris(QEvent::MouseMove, a, Qt::NoButton, Qt::LeftButton);
    souris(QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    // Sent after the release with no button held, so it hovers the link without stretching the
    // selection.
    souris(QEvent::MouseMove, mot("page"), Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    Enregistrer("html", "visionneuse_zoom" + std::to_string(zoom), fenetre.grab().toImage());
  }
}

// --- html: metafile pictures (x-wmf, x-emf) in a text ---------------------------------------
void PagesMetafichiers()
{
  using namespace metafichiers_essai;
  struct Cas
  {
    const char* Libelle;
    std::string Html;
  };
  const Cas cas[] = {
      {"WMF 40 × 20 dans une ligne", "Avant " + Img("x-wmf", Wmf()) + " après le WMF."},
      {"EMF 60 × 30 dans une ligne", "Avant " + Img("x-emf", Emf(60, 30)) + " après l'EMF."},
      {"WMF et EMF, 120 × 40", Img("x-wmf", Wmf(120, 40, Vert, Bleu)) + " " + Img("x-emf", Emf(120, 40, Rouge, Magenta))},
      {"métafichier illisible : la suite manque", "<b>Avant</b> " + Img("x-emf", Emf(40, 20, Vert, Magenta, false)) +
                                                      " <b>cette suite n'est pas lue</b>"},
  };
  Enregistrer("html", "metafichiers", Zone(560, 330, true, [&](TCanvas& c) {
    // Restarts at 28 on each painting of the zone, for the same reason as a counter kept inside
    // it.
    int y = 28;
    for (const Cas& k : cas)
    {
      Libelle(c, 20, y - 16, k.Libelle);
      THtmlDocument d;
      d.SetHTMLString(k.Html);
      d.SetDefaultFont("Arial", 9, 0);
      TypeDrawErrors e = 0;
      const TRect r = Rect(20, y, 540, y + 56);
      d.Draw(c, r, 0, e);
      c.Brush().Color = CouleurTrait();
      c.FrameRect(Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
      // Frames of 56 every 78 leave 22 between them, enough for the next caption. The four cases
      // start at y = 28, 106, 184 and 262, and the last ends at 318 in a zone 330 high.
      y += 78;
    }
  }));
}

// --- derniers controles: ombre des fenetres sans bord, HTML ecrit a la main ----
// A frameless message box over the desktop with the shadow the console draws around it
// (shown on screen only where a compositing manager runs); and HTML written by hand or by
// other programs: unquoted values, a table sized by width attributes, <font color>.
void PagesDerniersControles()
{
  {
    const std::unique_ptr<QLabel> contenu(TexteGalerie("La sauvegarde est terminée.", 300, 30));
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    const QImage boite = Capturer(*m);
    const qreal k = boite.devicePixelRatio();
    // The grab is measured in device pixels, while the rectangles below are in logical units. With
    // a ratio of 2, a box of 600 by 200 pixels counts as 300 by 100.
    const QSize taille = (QSizeF(boite.size()) / k).toSize();
    const int bord = 24;
    // The sheet is allocated in pixels: for that box, (300 + 48) * 2 = 696 by (100 + 48) * 2 =
    // 296. Once the ratio is set on it, the painter takes logical coordinates.
    QImage planche(QSize(taille.width() + 2 * bord, taille.height() + 2 * bord) * k, QImage::Format_ARGB32_Premultiplied);
    planche.setDevicePixelRatio(k);
    // Differs from the background Fond() gives, which is black in dark mode, where a dark shadow
    // could not be seen.
    planche.fill(EnQColor(EstModeSombre() ? TColor(0x303030) : CouleursNeutres[1]));
    QPainter p(&planche);
    const QRect place(bord, bord, taille.width(), taille.height());
    // The shadow's rectangle is derived from the box's place. Whatever reaches further than the
    // border of 24 would be cut off by the sheet's edge, so a wider shadow needs a wider border.
    const QRect ombre = TOmbreFenetre::GeometriePour(place);
    // Painted before the box, which then covers the part of the shadow that lies under it.
    p.drawImage(ombre.topLeft(), TOmbreFenetre::Dessiner(ombre.size(), k));
    p.drawImage(place.topLeft(), boite);
    // Ends the painting before the sheet is handed over for saving.
    p.end();
    Enregistrer("formes", "message_ombre", planche);
  }
  Enregistrer("html", "valeurs_sans_guillemets", Zone(460, 170, true, [](TCanvas& c) {
    THtmlDocument d;
    d.SetHTMLString("<table cellpadding=2 border=1 width=420px><tr><td width=74px><b>Heure</b></td>"
                    "<td width=240px><b>IP</b></td><td><b>Etat</b></td></tr>"
                    "<tr><td>10:42:07</td><td>192.168.1.24</td><td><font color=\"#DC001E\">S</font></td></tr>"
                    "<tr><td>10:44:51</td><td class=contenu>10.0.0.7 - POSTE12</td><td>&nbsp;</td></tr></table>"
                    "<br><hr width=\"300px\"><font color=red>Rouge</font>, <font color='#1452D2'>bleu</font> et noir");
    d.SetDefaultFont("Arial", 9, 0);
    TypeDrawErrors e = 0;
    // Leaves 10 on each side of the 460 by 170 zone. The width of 440 that remains holds the
    // table's 420.
    d.Draw(c, Rect(10, 10, 450, 160), 0, e);
  }));
}
}  // namespace

void InscrirePagesHtml(TPagesGalerie& APages)
{
  // The last page is listed under formes, the area of its first image, although it also writes one
  // into html.
  APages.push_back({"html", "html", PagesHtml});
  APages.push_back({"html", "visionneuse", PagesVisionneuse});
  APages.push_back({"html", "metafichiers", PagesMetafichiers});
  APages.push_back({"formes", "derniers_controles", PagesDerniersControles});
}
}  // namespace galerie

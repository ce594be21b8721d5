// The gallery's pages of console/lists/composites (registered below, in the order the driver runs them).
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/KVTreeTabAffList.h"
#include "console/lists/TypesListeKovalin.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/lists/composites/KVSkinFormImpression.h"
#include "console/lists/composites/KVSkinImprimanteListeDesign.h"
#include "console/lists/composites/KVSkinListeParametrable.h"
#include "console/lists/composites/KVSkinTransfert.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/XMLUtils.h"
#include "platform/gui/CouleursQt.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- composites: the column organiser of a printed list ---------------------------------
// Four columns that fill the 180 mm of the page: the band with its dimension line, the
// separator and the hatch beyond it; then the first column dragged over the third, with
// the red bar on the separator between its two arrows and the moved column's width.
// --- composites/arbre: the tree-view list with checks, pictograms, counts, dotted lines and
// the selected node's path in its title row.
void PagesArbre()
{
  // With no parent widget, the list becomes a window of its own on show(), and being a local it is
  // destroyed when the function returns.
  TKVTreeviewListe arbre;
  arbre.resize(ScaleToDPI(320), ScaleToDPI(230));
  arbre.SetActiverCreation(true);
  arbre.SetActiverSuppression(true);
  arbre.SetActiverEdition(true);
  arbre.SetAvecBouton(bFlecheHaut, true);
  arbre.SetShowCheckCount(true);
  arbre.SetShowNodePath(true);
  arbre.Pictogrammes().push_back(TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand));
  arbre.Pictogrammes().push_back(TypeInfoChar::CreateBasic(C_icon_encouragement, clNone, efsNormal, rGrand));
  // Starts from the default node and overrides only what the page varies. A negative APicto leaves
  // LeftImageIndex as the default node has it; 0 and 1 follow the order in which the two
  // pictograms were pushed above.
  const auto noeud = [](const char* ACaption, TypeNodeCheck ACheck, bool ACoche, std::int32_t APicto) {
    TypeTreeNode n = TypeTreeNode::DefaultTreeNode(ACaption, nullptr);
    n.CheckType = ACheck;
    n.Checked = ACoche;
    if (APicto >= 0) n.LeftImageIndex = {APicto};
    return n;
  };
  // The value returned by AjouterFils is the handle under which children are added, so a parent
  // has to be inserted before its children. The two top nodes, this one and "Annexe", are added
  // under 0.
  const auto etab = arbre.AjouterFils(0, noeud("Etablissement principal", ncNone, false, 0));
  const auto college = arbre.AjouterFils(etab, noeud("Collège", ncNone, false, 1));
  arbre.AjouterFils(college, noeud("6e A", ncCheck, true, -1));
  arbre.AjouterFils(college, noeud("6e B", ncCheck, false, -1));
  const auto c5 = arbre.AjouterFils(college, noeud("5e A", ncCheck, true, -1));
  // Built apart from the others because its font colour must be set before the node is handed to
  // AjouterFils.
  TypeTreeNode rouge = noeud("Groupe de soutien", ncToggle, true, -1);
  rouge.FontColor = CouleurHex(0xC00000);
  arbre.AjouterFils(c5, rouge);
  const auto lycee = arbre.AjouterFils(etab, noeud("Lycée", ncNone, false, 1));
  arbre.AjouterFils(lycee, noeud("Seconde 1", ncRadio, true, -1));
  arbre.AjouterFils(lycee, noeud("Seconde 2", ncRadio, false, -1));
  arbre.AjouterFils(0, noeud("Annexe", ncNone, false, 0));
  arbre.DeployerNoeud(etab, true);
  arbre.show();
  QApplication::processEvents();
  // This node, "5e A", lies under "Collège" and "Etablissement principal", which gives the title
  // row a path of several levels to show. The events are run again afterwards so that updates
  // queued by the selection are handled before the grab.
  arbre.SelectionnerNoeud(c5);
  QApplication::processEvents();
  Enregistrer("composites", "arbre", arbre.grab().toImage());
  arbre.hide();
}

void PagesListeParametrable()
{
  QWidget fenetre;
  fenetre.resize(ScaleToDPI(560), ScaleToDPI(220));
  auto* org = new TKVSkinListeParametrable();
  org->Loaded();
  org->setParent(&fenetre);
  // The width is imposed, but the height is the one the control has at this point, after Loaded().
  org->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(540), org->height());
  struct
  {
    const char* Nom;
    const char* Titre;
    std::int32_t Millimetres;
  } const colonnes[] = {
      {"nom", "Nom", 60}, {"prenom", "Prénom", 45}, {"classe", "Classe", 30}, {"naissance", "Né(e) le", 45}};
  for (const auto& c : colonnes)
  {
    auto colonne = std::make_unique<TInfoColonne>(c.Nom, c.Titre, c.Titre, 50, "", false, nullptr);
    // The column takes ten times the table's figure, so 60 becomes 600, whereas
    // SetLargeurImprimableMM below receives the plain 180. The table adds up to that width: 60 +
    // 45 + 30 + 45 = 180.
    colonne->LargeurMM = c.Millimetres * 10;
    org->Liste().AjouterColonne(std::move(colonne));
  }
  org->SetLargeurImprimableMM(180);
  fenetre.show();
  QApplication::processEvents();
  Enregistrer("composites", "organiseur_colonnes", org->grab().toImage());
  TKovalinListe& g = org->Liste().Grille();
  // Middle of a cell of row 0, in the grid's own coordinates, which is what the mouse events below
  // expect as their local position.
  auto centre = [&](std::int32_t ACol) {
    const TRect r = g.CellRect(ACol, 0, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // Sends a mouse event straight to the grid. Qt reports the buttons still held after the event,
  // so a release carries none, while a press and a drag move carry the left one. sendEvent is
  // synchronous: the handler has finished when it returns, so the local event object is enough and
  // the grid can be captured at once.
  auto souris = [&](QEvent::Type AType, QPoint P, Qt::MouseButton ABouton) {
    const Qt::MouseButtons tenus = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(AType, P, g.mapToGlobal(P), ABouton, tenus, Qt::NoModifier);
    QApplication::sendEvent(&g, &e);
  };
  // The gesture goes in steps: press in the first column, move 8 pixels to the right, then jump to
  // the third column. The image is taken before the release, while the drag is still under way.
  souris(QEvent::MouseButtonPress, centre(0), Qt::LeftButton);
  souris(QEvent::MouseMove, centre(0) + QPoint(8, 0), Qt::NoButton);
  souris(QEvent::MouseMove, centre(2), Qt::NoButton);
  Enregistrer("composites", "organiseur_colonnes_deplacement", org->grab().toImage());
  // Ends the drag before the window is hidden, so the grid is not left with a button held; no
  // image is taken of the result.
  souris(QEvent::MouseButtonRelease, centre(2), Qt::LeftButton);
  fenetre.hide();
}

// --- onglets: the display tab strip, a hovered tab, its menu ----------------------------------
void PagesOngletsAffichage()
{
  // Declared before the window on purpose of lifetime: locals are destroyed in reverse order, so
  // the strip, a child of the window, goes before the collection it was given by address.
  TCollectionAffichage collection;
  struct
  {
    const char* Id;
    const char* Libelle;
    TJeuxCouleurs Jeu;
  } groupes[] = {{"eleves", "Élèves", JeuCouleursBleu()},
                 {"notes", "Notes et compétences", JeuCouleursFramboise()},
                 {"absences", "Absences", JeuCouleursCitrouille()},
                 {"agenda", "Agenda", JeuCouleursLavande()}};
  for (const auto& g : groupes)
  {
    // The group is tied to the collection through the constructor's first argument, and is found
    // again below by its Id. The pointer is needed here only to set the caption.
    auto* o = new TGroupeDeTravail(&collection, g.Id, g.Jeu);
    o->SetCaption(g.Libelle);
  }
  // The Id must match a row of the table above, as the result is used without a test.
  TObjetAffichage* notes = collection.GetItemFromID("notes");
  auto* enfants = new TCollectionAffichage(notes);
  notes->AffecterCollectionEnfants(enfants);
  (new TObjetAffichage(enfants, "saisie"))->SetCaption("Saisie des notes");
  (new TObjetAffichage(enfants, "bulletins"))->SetCaption("Bulletins");
  new TObjetAffichage(enfants, "bilans");
  // The current tab differs from "notes", the one hovered below, so the first image shows both
  // states side by side. It is also the tab that keeps its size in the narrow strip.
  collection.SetObjetAffichageCourant(collection.GetItemFromID("eleves"));
  QWidget fenetre;
  // Plain pixels, not passed through ScaleToDPI, so that they agree with the strip's 620 by 30 and
  // with the image composed further down.
  fenetre.resize(620, 130);
  fenetre.setAutoFillBackground(true);
  QPalette palette = fenetre.palette();
  palette.setColor(QPalette::Window, EnQColor(Fond()));
  fenetre.setPalette(palette);
  auto* strip = new TKVControleCollectionAffichage(&fenetre);
  strip->setGeometry(0, 0, 620, 30);
  strip->SetCollection(&collection);
  fenetre.show();
  QApplication::processEvents();
  TGraphicTab* survol = strip->GetOngletParID("notes");
  // The hover is entered by a direct call, so no real pointer is involved. It lasts until
  // Quitter() below, and the menu is opened in between.
  survol->Entrer();
  Enregistrer("onglets", "bande_onglet_survole", strip->grab().toImage());
  // The hovered tab's menu of sub-objects, under it (one without caption).
  survol->OuvrirMenu(survol->mapToGlobal(survol->rect().center()));
  QApplication::processEvents();
  // The menu is a separate popup window and would not appear in a grab of the strip, so the two
  // are assembled by hand. A new QImage has undefined contents, hence the fill before any drawing.
  QImage image(620, 130, QImage::Format_ARGB32);
  image.fill(EnQColor(Fond()));
  {
    // The enclosing block ends the painter before the image is saved.
    QPainter p(&image);
    // scaled() counts real pixels: at a device ratio of 1 the grab is already 620 by 30, at 2 it
    // holds 1240 by 60 and is reduced.
    p.drawImage(0, 0, strip->grab().toImage().scaled(620, 30));
    // Menu() may be null, in which case the image keeps the strip alone. The menu is placed at the
    // tab's own x and at y = 30, just under the strip.
    if (QMenu* menu = survol->Menu())
      p.drawImage(survol->x(), 30, menu->grab().toImage().scaled(menu->size()));
  }
  Enregistrer("onglets", "bande_menu_sous_objets", image);
  if (QMenu* menu = survol->Menu()) menu->close();
  QApplication::processEvents();
  survol->Quitter();
  // The timer is a shared instance that does not belong to this strip, so it is stopped explicitly
  // before the next capture.
  TUTabTimer::Instance().Arreter();
  // Narrow: every tab but the current one shrunk.
  strip->setGeometry(0, 0, 300, 30);
  QApplication::processEvents();
  Enregistrer("onglets", "bande_etroite", strip->grab().toImage());
  fenetre.hide();
}

// --- transfert: the transfer list, elements on both sides, the destination's arrows
class TColonneTransfertGalerie : public TInfoColonne
{
public:
  // One class serves both sides of the transfer; ADestination decides which list the cells are
  // read from. The names are taken by value and moved, so each column keeps its own table.
  TColonneTransfertGalerie(TKVSkinTransfert* ATransfert, bool ADestination, std::vector<std::string> ANoms)
      : TInfoColonne("nom", "Élève", "Élève", 120, "", false, nullptr),
        FTransfert(ATransfert),
        FDestination(ADestination),
        FNoms(std::move(ANoms))
  {
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override
  {
    std::uint32_t e = 0;
    // Turns a grid row into a line number counted from 1 after the fixed rows: with one fixed row,
    // grid row 1 gives 1 and row 3 gives 3.
    const std::int32_t ligne = ARow - Grille()->FixedRows() + 1;
    // The lookup fills e with the element's number, which is then an index into the names: 8 gives
    // the ninth. If the lookup fails, or the number is past the end of the names, nothing is
    // drawn. The size test comes second because e means something only after a successful lookup.
    if ((FDestination ? FTransfert->ElementDestination(ligne, e) : FTransfert->ElementOrigine(ligne, e)) &&
        e < FNoms.size())
      Grille()->DrawStdCell(ARect, FNoms[e], AState);
  }

private:
  // Not owned: the column is itself handed to this transfer control, which must stay alive while
  // cells are drawn.
  TKVSkinTransfert* FTransfert;
  bool FDestination;
  std::vector<std::string> FNoms;
};

void PagesTransfert()
{
  const std::vector<std::string> noms = {"Adam Bernard", "Chloé Dubois",   "Emma Fontaine", "Gabriel Henry",
                                         "Inès Jacob",   "Jules Klein",    "Léa Martin",    "Nathan Olivier",
                                         "Zoé Perrin",   "Hugo Roussel"};
  QWidget fenetre;
  fenetre.resize(520, 230);
  fenetre.setAutoFillBackground(true);
  QPalette palette = fenetre.palette();
  palette.setColor(QPalette::Window, EnQColor(Fond()));
  fenetre.setPalette(palette);
  auto* t = new TKVSkinTransfert(&fenetre);
  t->setGeometry(0, 0, 520, 230);
  t->AjouterColonne(false, std::make_unique<TColonneTransfertGalerie>(t, false, noms));
  t->AjouterColonne(true, std::make_unique<TColonneTransfertGalerie>(t, true, noms));
  // The elements are indices into noms. The two lists together hold 0 to 9, each once: six on the
  // origin side and four on the destination side.
  for (std::uint32_t e : {0u, 2u, 3u, 5u, 7u, 9u}) t->AjouterOrigine(e);
  for (std::uint32_t e : {8u, 1u, 4u, 6u}) t->AjouterDestination(e);
  // The handler receives element numbers, while DeplacerElementDestination is given positions, so
  // both are looked up in the current destination list. With 8, 1, 4, 6, elements 1 and 4 are
  // found as the second and third entries. The list is read again at each call because earlier
  // moves change the positions.
  t->SetOnMoveItem([t](TObject*, std::uint32_t AInf, std::uint32_t ASup) {
    const TypeListe<std::uint32_t> d = t->GetElementsDestination();
    t->DeplacerElementDestination(d.IndexOf(AInf), d.IndexOf(ASup));
  });
  t->Rafraichir();
  fenetre.show();
  QApplication::processEvents();
  t->Disposer();
  // One line chosen on the right: "<<" and both arrows enabled.
  t->ListeDestination()->SelectionnerLigne(2);
  // The line was selected by code, so the buttons are brought up to date explicitly, first the
  // destination list's own, then those of the whole control.
  t->ListeDestination()->MettreAJourBoutons();
  t->MettreAJourBoutons();
  QApplication::processEvents();
  Enregistrer("transfert", "liste_transfert", fenetre.grab().toImage());
  fenetre.hide();
}

// --- impression: the print design panel, its layout and content tabs, its form ----
void PagesImpression()
{
  const std::vector<std::string> noms = {"Nom", "Prénom", "Classe", "Né(e) le", "Régime", "Option"};
  // Fills the panel's transfer control through the callback set in preparer. Names 0 to 3 go to
  // the destination, the same four that organiseur uses as columns, and 4 and 5 stay on the origin
  // side.
  auto remplir = [&](TKVSkinImprimanteListeDesign& APanneau) {
    TKVSkinTransfert* t = APanneau.EdtSelection();
    t->AjouterColonne(false, std::make_unique<TColonneTransfertGalerie>(t, false, noms));
    t->AjouterColonne(true, std::make_unique<TColonneTransfertGalerie>(t, true, noms));
    for (std::uint32_t e : {4u, 5u}) t->AjouterOrigine(e);
    for (std::uint32_t e : {0u, 1u, 2u, 3u}) t->AjouterDestination(e);
    t->Rafraichir();
  };
  // Returns an organiser without a parent, which the caller hands to the panel. The loop runs over
  // the four widths, so only the first four of the six names are used; they total 180, the
  // printable width.
  auto organiseur = [&]() {
    auto* org = new TKVSkinListeParametrable();
    org->Loaded();
    const std::int32_t millimetres[] = {60, 45, 30, 45};
    for (int i = 0; i < 4; ++i)
    {
      auto colonne = std::make_unique<TInfoColonne>(noms[static_cast<std::size_t>(i)], noms[static_cast<std::size_t>(i)],
                                                    noms[static_cast<std::size_t>(i)], 50, "", false, nullptr);
      colonne->LargeurMM = millimetres[i] * 10;
      org->Liste().AjouterColonne(std::move(colonne));
    }
    org->SetLargeurImprimableMM(180);
    return org;
  };
  auto preparer = [&](TKVSkinImprimanteListeDesign& APanneau) {
    // Installed before Loaded() and SetContenu_Affichage(), so that it is in place if either asks
    // for the list's contents. It refers to remplir and to the panel by reference, so the panel
    // must be destroyed before this function's lambdas: the window is declared after them, and the
    // form is deleted explicitly.
    APanneau.SetOnDefinirContenuListe([&](TObject*, TKVSkinTransfert*) { remplir(APanneau); });
    APanneau.Loaded();
    // The host shows the printer's options.
    APanneau.RBSortieImprimante()->SetChecked(true);
    // Checking the radio button is paired with raising the matching panel above its siblings; the
    // e-mail and PDF targets below follow the same pair of steps.
    APanneau.PanelImprimante()->raise();
    APanneau.SetContenu_Affichage(true);
  };

  QWidget fenetre;
  fenetre.resize(ScaleToDPI(640), ScaleToDPI(700));
  auto* panneau = new TKVSkinImprimanteListeDesign(&fenetre);
  panneau->setGeometry(0, 0, ScaleToDPI(640), ScaleToDPI(700));
  preparer(*panneau);
  panneau->SetListeParametrable(organiseur());
  fenetre.show();
  QApplication::processEvents();
  Enregistrer("impression", "panneau_mise_en_page", fenetre.grab().toImage());
  // Tab indices start at 0, so this is the second tab; the image before it shows the panel as it
  // first opens.
  panneau->PageControle()->setCurrentIndex(1);
  QApplication::processEvents();
  Enregistrer("impression", "panneau_contenu", fenetre.grab().toImage());
  // The e-mail and PDF targets, as a host shows them.
  panneau->RBSortieEmail()->SetChecked(true);
  panneau->PanelEmail()->raise();
  QApplication::processEvents();
  // Only the output group is captured for the targets, not the whole window.
  Enregistrer("impression", "cible_email", panneau->GBSortieImpression()->grab().toImage());
  panneau->RBSortiePDF()->SetChecked(true);
  panneau->PanelPDF()->raise();
  QApplication::processEvents();
  Enregistrer("impression", "cible_pdf", panneau->GBSortieImpression()->grab().toImage());
  fenetre.hide();

  // The form fitted to a panel without the data choice.
  auto* forme = TKVCustomForm::Creer<TKVSkinFormImpression>(nullptr, "Impression de la liste des élèves", nullptr);
  forme->SetCaption("Impression de la liste des élèves");
  forme->SetClientWidth(ScaleToDPI(640));
  auto* dans = new TKVSkinImprimanteListeDesign(forme);
  preparer(*dans);
  // Must precede AjusterHauteur(), so that the height is computed without the data choice. This
  // panel receives no organiser, unlike the first.
  dans->SetAvecChoixDonnees(false);
  forme->AjusterHauteur();
  forme->show();
  QApplication::processEvents();
  // The height is fitted a second time because showing the form and running its events can change
  // the sizes the first computation relied on.
  forme->AjusterHauteur();
  QApplication::processEvents();
  Enregistrer("impression", "fiche_impression", forme->grab().toImage());
  forme->hide();
  // The form was created with a null parent, so nothing else here deletes it.
  delete forme;
}
}  // namespace

// Only stores the functions; none is run here. Each entry's first string is the group that the
// function itself passes to Enregistrer, so the two must stay in step. The second names the page,
// not its images: "liste_parametrable" produces two images with other names.
void InscrirePagesListsComposites(TPagesGalerie& APages)
{
  APages.push_back({"composites", "liste_parametrable", PagesListeParametrable});
  APages.push_back({"composites", "arbre", PagesArbre});
  APages.push_back({"onglets", "onglets_affichage", PagesOngletsAffichage});
  APages.push_back({"transfert", "transfert", PagesTransfert});
  APages.push_back({"impression", "impression", PagesImpression});
}
}  // namespace galerie

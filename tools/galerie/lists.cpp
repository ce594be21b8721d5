// The gallery's pages of console/lists (registered below, in the order the driver runs them).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/ChainesStd.h"
#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/InfoColChoixColonne.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/grid/KVDrawControls.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/grid/KVPeintureCellules.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/shell/interfaces/Type_DescriptifColonne.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/lists/ListesExemples.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// The list grid (its cells are not painted yet): the column-sizing and row-sizing feedback.
void PagesListes()
{
  // A grid on its own, with eight rows and no columns added here: the page only needs cell
  // rectangles to place the two sizing marks.
  TKovalinListe grille;
  grille.SetRowCount(8);
  // The height is exactly the eight rows at their default height, so the grid is sized from its
  // own metrics and follows the screen's scale.
  grille.resize(ScaleToDPI(360), grille.RowCount() * grille.DefaultRowHeight());
  grille.show();
  QApplication::processEvents();
  const TRect col = grille.CellRect(2, 1, false);
  // The position given is 30 scaled pixels past column 2's present right edge, so the mark stands
  // away from the existing border, as in the middle of a drag. The row mark below is placed on row
  // 3's present bottom edge.
  grille.MontrerTailleColonne(2, col.Right + ScaleToDPI(30));
  Enregistrer("listes", "taille_colonne", grille.grab().toImage());
  grille.MontrerTailleLigne(grille.CellRect(1, 3, false).Bottom);
  Enregistrer("listes", "taille_ligne", grille.grab().toImage());
  grille.hide();

  // Title cells of a grid in its container: text titles (the short one where the long
  // one does not fit) and a pictogram title.
  TKVCustomSkinListe conteneur;
  // The container owns the grid, so g stays valid as long as conteneur does. Columns are handed
  // over as unique_ptr and belong to the grid from then on.
  TKovalinListe& g = conteneur.Grille();
  g.AjouterColonne(std::make_unique<TInfoColonne>("nom", "Nom", "Nom de l'élève", 150, "", false, nullptr));
  g.AjouterColonne(std::make_unique<TInfoColonne>("classe", "Cl.", "Classe de l'élève", 40, "", false, nullptr));
  // This column is built in a local variable because its pictogram has to be set before ownership
  // moves to the grid. Both its titles are empty, which leaves the pictogram as the only thing to
  // show in the title cell.
  auto etat = std::make_unique<TInfoColonne>("etat", "", "", 36, "", false, nullptr);
  etat->SetVantorFont(TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand));
  g.AjouterColonne(std::move(etat));
  g.AjouterColonne(std::make_unique<TInfoColonne>("note", "Note", "Note", 80, "", false, nullptr));
  g.SetRowCount(4);
  g.ReinitialiserPosition();  // no fixed column: the first column on the left
  // The width is 320 scaled pixels while the four columns ask for 150 + 40 + 36 + 80 = 306, which
  // leaves a little room beside them.
  conteneur.resize(ScaleToDPI(320), g.RowCount() * g.DefaultRowHeight());
  conteneur.show();
  QApplication::processEvents();
  Enregistrer("listes", "titres", conteneur.grab().toImage());
  conteneur.hide();
}

// --- listes/exemple: the sample list painted by the grid's paint cycle ----------------------
using exemples::TColonneExemple;
using exemples::TTableExemple;

// Title row, creation line, level column, alternate rows, a selected line, a read-only
// column, HTML, check and pictogram cells; enabled then disabled, then hovered with Ctrl.
void PagesListeExemple()
{
  // Four names and four classes, one pair for each line; the two lists must keep the same length
  // for the lines to be complete.
  exemples::TContenuExemple contenu;
  contenu.Noms = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux"};
  contenu.Classes = {"6e A", "5e B", "4e A", "3e C"};
  contenu.Html = "<b>Très</b> bien";
  contenu.CochesAlternees = true;
  // The example object holds the window, the table and the grid together. They live until the end
  // of the function, so the three pictures show the same list in successive states.
  exemples::TListeExemple l(contenu, ScaleToDPI(12));
  TKovalinListe& g = l.G();
  Enregistrer("listes", "exemple", g.grab().toImage());
  // Hovered with Ctrl over a cell of line 2.
  const TRect c = g.CellRect(3, 3, true);
  // The centre of the cell, in the grid's own coordinates, keeps the pointer clear of the borders,
  // where a grid may react to column sizing instead.
  const QPoint p((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
  // The hover is a made-up event, so the result does not depend on where the real pointer is or on
  // which keys are held: the Ctrl modifier travels inside the event. sendEvent delivers it at once
  // and does not take ownership, which is why it can live on the stack and why the grab may follow
  // directly.
  QMouseEvent survol(QEvent::MouseMove, QPointF(p), g.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::ControlModifier);
  QApplication::sendEvent(&g, &survol);
  Enregistrer("listes", "exemple_croix", g.grab().toImage());
  g.RafraichirAffichage();
  // Disabling comes last because the two earlier pictures need an enabled grid; nothing enables it
  // again before the window is hidden.
  g.setEnabled(false);
  Enregistrer("listes", "exemple_inactive", g.grab().toImage());
  l.Fenetre.hide();
}

// --- listes/panneau_recherche, listes/menu_tri: the search hiding rows, the sort menu ------------
void PagesListesPanneauRechercheEtTri()
{
  // Accents apart, "le" occurs only in the entries starting with Léo and Léa; the last entry has
  // the two letters in the other order. The search typed further down therefore has both rows to
  // keep and rows to hide.
  const char* const noms[] = {"Ana Durand", "Léo Martin", "Inès Petit", "Hugo Roux", "Léa Moreau", "Paul Roussel"};
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  // Of the field names only the fourth is given, ValeurTri, which is the field the loop below
  // fills with 1 to 6.
  table.DefinirChampsArbre("", "", "", "ValeurTri", "");
  std::vector<std::uint32_t> numeros;
  // Turns a line's number into its index in noms. The lambda holds numeros by reference because
  // the vector is filled only after the columns are made. A number that is not found gives 6, and
  // the modulo brings it back to 0, so the index stays inside the six names.
  auto rang = [&numeros](std::uint32_t N) {
    return static_cast<std::size_t>(std::find(numeros.begin(), numeros.end(), N) - numeros.begin()) % 6;
  };
  // The cell function refers to noms and rang of this page, so the column may only be painted
  // while the page is running. Returning true tells the grid that the cell was filled.
  g.AjouterColonne(std::make_unique<TColonneExemple>("nom", "Nom", 130, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(noms[rang(N)], taLeftJustify, "");
    return true;
  }));
  g.AjouterColonne(std::make_unique<TColonneExemple>("classe", "Classe", 70, [&](std::uint32_t N, TypeInfosCell& C) {
    // Classes alternate with the index: 0, 2 and 4 give "6e A", 1, 3 and 5 give "5e B". The second
    // sort key thus has equal values to group.
    C = TypeInfosCell::CreateStd(rang(N) % 2 == 0 ? "6e A" : "5e B", taLeftJustify, "");
    return true;
  }));
  g.SetFixedCols(0);
  // The row height is the height of a zero in the list's font plus three scaled pixels above and
  // below, so it follows both the font and the scale.
  g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
  for (std::int32_t i = 1; i <= 6; ++i)
  {
    exemples::TLigneExemple l;
    l.ValeurTri = i;
    // Numbers are pushed in the order the lines are added, which is what lets rang use a position
    // in numeros as an index in noms.
    numeros.push_back(table.Ajouter(l));
  }
  g.LierInterfaceur(table.Interfaceur());
  // The row count includes the fixed rows, so they are added to the six lines; without them the
  // last lines would have no row.
  g.SetRowCount(6 + g.FixedRows());
  g.ReinitialiserPosition();
  liste->SetAvecBouton(bRecherche, true);
  liste->SetNombreTris(2);
  // Sort keys are ranked from 1: the name first, then the class. Having two of them is what gives
  // the sort menu captured below its contents.
  liste->SetColonneTri(1, "nom");
  liste->SetColonneTri(2, "classe");
  // Room for eight rows plus 30 scaled pixels, more than the six lines and the title need, so that
  // the panel has height left for its search.
  const std::int32_t largeur = ScaleToDPI(300), hauteur = 8 * g.DefaultRowHeight() + ScaleToDPI(30);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  fenetre.show();
  QApplication::processEvents();
  // The panel is laid out explicitly once the window is shown and its pending events are handled,
  // so the search opens in a panel that already has its final size.
  liste->Disposer();
  liste->Recherche().OuvrirRecherche();
  // The search runs from a posted message once the text changed.
  liste->Recherche().EditRecherche()->setText(QStringLiteral("le"));
  // Work posted during one pass may only be handled in a later one, so a single call could take
  // the picture before the rows are hidden. Five passes let the posted search and what follows
  // from it finish.
  for (std::int32_t i = 0; i < 5; ++i) QApplication::processEvents();
  Enregistrer("listes", "panneau_recherche", liste->grab().toImage());
  // The vertical bar while the search shows: its search button down.
  Enregistrer("listes", "barre_v_recherche_ouverte", liste->AscenseurV()->grab().toImage());
  // The search is closed before the menu is taken, so the list is back to its ordinary state for
  // the rest of the page.
  liste->Recherche().FermerRecherche(true);
  // The menu of two keys, as a title click opens it.
  TKVPopupMenu* menu = liste->Tri().MenuTri();
  // The menu is never popped up, so nothing else prepares it: its images are made first, then
  // adjustSize gives it the size its contents need, and only then can it be grabbed.
  menu->PreparerImages();
  menu->adjustSize();
  Enregistrer("listes", "menu_tri", menu->grab().toImage());
  fenetre.hide();
  // The window is declared before the table and numeros, so it is destroyed after them. Unlinking
  // here keeps the grid from holding on to a table that goes away first.
  g.DelierInterfaceur();
}

// --- listes/recherche_tapee: a typed search under way over a list sorted by name ----------
void PagesListesRechercheTapee()
{
  const char* const noms[] = {"Adam", "Agathe", "Bastien", "Camille", "Chloé", "Élise", "Emma", "Enzo", "Hugo",
                              "Inès", "Jade", "Léa", "Léon", "Léonie", "Lina", "Louis", "Manon", "Nathan",
                              "Noé", "Paul", "Rose", "Sacha", "Tom", "Zoé"};
  QWidget fenetre;
  auto* liste = new TKVCustomSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  // Remplir creates the 24 lines and returns their numbers in order. There are exactly 24 names,
  // so position 0 is Adam and position 23 is Zoé, with no modulo needed in rang.
  const std::vector<std::uint32_t> numeros = table.Remplir(24, 0);
  auto rang = [&numeros](std::uint32_t N) {
    return static_cast<std::size_t>(std::find(numeros.begin(), numeros.end(), N) - numeros.begin());
  };
  g.AjouterColonne(std::make_unique<TColonneExemple>("prenom", "Prénom", 110, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(noms[rang(N)], taLeftJustify, "");
    return true;
  }));
  g.AjouterColonne(std::make_unique<TColonneExemple>("classe", "Classe", 60, [&](std::uint32_t N, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd(rang(N) % 2 ? "5e B" : "6e A", taLeftJustify, "");
    return true;
  }));
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
  g.LierInterfaceur(table.Interfaceur());
  // 24 lines and the single fixed row set above make 25 rows: row 0 is the title and the name at
  // index i stands on row i + 1.
  g.SetRowCount(24 + g.FixedRows());
  g.ReinitialiserPosition();
  liste->SetNombreTris(1);
  liste->SetColonneTri(1, "prenom");
  const std::int32_t largeur = g.ColWidth(0) + g.ColWidth(1) + 3 + ScaleToDPI(12);
  // Nine rows high, each with one pixel for its line: the title and about eight names. Léa, index
  // 11 in noms, is on row 12 and so out of sight when the first line is at the top, which is what
  // the page needs to show the search moving the list.
  const std::int32_t hauteur = 9 * (g.DefaultRowHeight() + 1);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  fenetre.show();
  QApplication::processEvents();
  // "le" reaches Léa (accents ignored) below the first page: the frame shows arrows both ways.
  g.SetTopRow(1);
  // Letters go straight to KeyPress one after the other, as typing would send them, without
  // building key events. The first, "l", already has several candidates; the second narrows them
  // to the names beginning with Léa and Léon.
  for (const char c : std::string("le"))
  {
    char16_t k = static_cast<char16_t>(c);
    g.KeyPress(k, Qt::NoModifier);
  }
  QApplication::processEvents();
  Enregistrer("listes", "recherche_tapee", g.grab().toImage());
  // The typed search is ended after the picture and before the list is hidden and unlinked, so no
  // search is still under way when the table goes.
  g.AnnulerRecherche();
  fenetre.hide();
  g.DelierInterfaceur();
}

// --- listes: the cell paint procedures, one kind of cell per row ----------------------
void PagesListesCellules()
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  // The image cache is registered for this page only: it has to be in place before pictures are
  // asked of it, and it is removed at the end so that the next page starts without it.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TKovalinListe g;
  // The sheet is a table drawn by hand: a label column of 110, then three cells of 150, with gaps
  // of 4, all scaled.
  const int etiquette = ScaleToDPI(110), cellule = ScaleToDPI(150), pas = ScaleToDPI(4);
  const int h = g.DefaultRowHeight() + 2;
  // At scale 1 this gives 110 + 3 * (150 + 4) + 4 = 576 pixels.
  const int largeur = etiquette + 3 * (cellule + pas) + pas;
  // Fifteen slots: thirteen rows of one slot, the search row among them, and the two-line row,
  // which takes slots 13 and 14. Adding a row means raising this count and moving the places where
  // slot 13 is assumed.
  const int lignes = 15;
  g.resize(largeur, lignes * (h + pas) + 2 * pas);
  // Top of a slot counted from 0. With h = 22 and pas = 4, slot 0 starts at 4, slot 1 at 30 and
  // slot 2 at 56. Both drawing passes rely on this formula to agree on where rows stand.
  auto ligneEn = [&](int AIndex) { return pas + AIndex * (h + pas); };
  auto colonne = [&](int AColonne, int AHaut) {
    const int x = etiquette + AColonne * (cellule + pas);
    return Rect(x, AHaut, x + cellule, AHaut + h);
  };
  // First the rows with the search words (a cycle takes them), kept; then the others.
  g.SetRecherche(true, "eleve");
  g.Paint();
  {
    // The paint cycle has left the grid's own drawing in its off-screen bitmap. The bitmap serves
    // as a plain sheet from here, so it is wiped with the background colour before any cell is
    // drawn.
    TBitmap& b = g.BitmapHorsEcran();
    TCanvas& c = g.GetCanvasCourant();
    c.Brush() = TBrush{Fond(), bsSolid};
    c.FillRect(Rect(0, 0, b.Width(), b.Height()));
    g.PreparerPoliceCellule();
    const TListORBDrawState rien{};
    int r = ligneEn(1);
    Libelle(c, pas, r + 2, "recherche");
    // Libelle writes on the same canvas, so the cell font is prepared again after each label;
    // otherwise the cells could be drawn with the label's font.
    g.PreparerPoliceCellule();
    g.DrawStdCell(colonne(0, r), "Un élève de 6e", rien);
    g.DrawStdCell(colonne(1, r), "Élève, élève, élève, élève", rien);
    g.DrawStdCell(colonne(2, r), "ELEVE à droite", TListORBDrawState{gdAlternate2}, taRightJustify);
    // The two-line row is drawn in this first pass because one of its texts contains a search
    // word. Its slot, 13, must be the one that follows the last row of the second pass.
    r = ligneEn(13);
    Libelle(c, pas, r + 2, "multiligne");
    g.PreparerPoliceCellule();
    // The rectangle is 2 * h high, so it runs from slot 13 into slot 14 and gives the text room
    // for a second line.
    g.DrawStdCell(Rect(colonne(0, r).Left, r, colonne(0, r).Right, r + 2 * h), "Un texte qui passe à la ligne suivante",
                  rien);
    g.DrawStdCell(Rect(colonne(1, r).Left, r, colonne(1, r).Right, r + 2 * h), "Une autre élève, sur deux lignes", rien);
  }
  // The bitmap that receives the kept rows has the same size and pixel ratio as the grid's, so it
  // can be laid back at 0, 0 without scaling.
  TBitmap recherche(g.BitmapHorsEcran().Width(), g.BitmapHorsEcran().Height(), g.BitmapHorsEcran().DevicePixelRatio());
  // copy() detaches the pixels. The grid is about to paint again into the same bitmap, which must
  // not change the rows that were kept.
  recherche.Image() = g.BitmapHorsEcran().Image().copy();
  // A second cycle runs with the search off, so the remaining rows are drawn without marked words.
  // It has to come after the copy, since it paints over the bitmap.
  g.SetRecherche(false, "");
  g.Paint();
  TBitmap& b = g.BitmapHorsEcran();
  TCanvas& c = g.GetCanvasCourant();
  // The kept picture covers the whole sheet, background included, and so also wipes what this
  // second cycle has painted. The other rows are then drawn around the two it already holds.
  c.Draw(0, 0, recherche);
  int y = pas;
  // Starts a row: writes its label, prepares the cell font, moves y to the next slot and returns
  // the top of the slot just taken. Calls must therefore follow the order of the rows on the
  // sheet.
  auto ligne = [&](const char* ANom) {
    // After the first row y equals ligneEn(1), the slot of the search row, so it is stepped over
    // and the next label lands in slot 2. The test is an exact comparison: y must advance by h +
    // pas and nothing else.
    if (y == ligneEn(1)) y += h + pas;  // the search row, drawn already
    Libelle(c, pas, y + 2, ANom);
    g.PreparerPoliceCellule();
    const int haut = y;
    y += h + pas;
    return haut;
  };
  const TListORBDrawState rien{}, choisie{gdSelected}, lecture{gdNotEditable};
  int r = ligne("texte");
  g.DrawStdCell(colonne(0, r), "Texte ordinaire", rien);
  g.DrawStdCell(colonne(1, r), "Lecture seule", lecture);
  g.DrawStdCell(colonne(2, r), "Ligne choisie", choisie);
  r = ligne("fixe, ombrée");
  g.DrawFixedCell(colonne(0, r), "Fixe modifiable", rien);
  g.DrawFixedCell(colonne(1, r), "Fixe en lecture", lecture);
  g.DrawShadeCell(colonne(2, r), "Ombrée", rien);
  r = ligne("regroupement");
  // Levels count from 1 and columns from 0, hence n - 1. Three of four levels are drawn, one in
  // each column.
  for (int n = 1; n <= 3; ++n) g.DrawStdCumul(colonne(n - 1, r), "Niveau " + std::to_string(n) + " sur 4", rien, n, 4);
  r = ligne("total");
  g.DrawTotalCell(colonne(0, r), "1 234", rien, taRightJustify, tsDarkTotal);
  g.DrawTotalCell(colonne(1, r), "56,7", TListORBDrawState{gdAlternate2}, taRightJustify, tsLightTotal);
  g.DrawEditableTotalCell(colonne(2, r), "89", rien, taRightJustify, tsAverage);
  r = ligne("titres");
  g.DrawTitleExt(colonne(0, r), "Titre encadré", CouleurRouge(false));
  g.DrawTitle(colonne(1, r), "Titre long de la colonne", "Court");
  g.DrawTitle(colonne(2, r), "Titre", "");
  r = ligne("HTML");
  g.DrawStdHTML(colonne(0, r), "<b>Bien </b><i>vu</i>", rien);
  // The cached form draws from a document that is already parsed, so it is given its text and
  // prepared before its nodes are searched. The nodes belong to the document, which must stay
  // alive until the cell is drawn.
  THtmlDocument document;
  document.SetHTMLString("<span>Note :</span> <b>14</b>");
  document.PrepareDocument();
  THtmlContent* note = nullptr;
  // Looks for the element around "14". The text inside that element reads the same but has no
  // children, which is how it is left out, and the document itself is excluded by address. If
  // several nodes matched, the last would win; if none did, note stays null.
  for (THtmlContent* n : document.FlatChildNodes())
    if (n != &document && THtmlDocument::GetNodeText(n) == "14" && !n->ChildNodes().empty()) note = n;
  g.DrawStdHTMLCache(colonne(1, r), &document, choisie, note);
  g.DrawStdHTML(colonne(2, r), "<font color=\"#DC001E\">Rouge</font> et noir", choisie);
  r = ligne("image et texte");
  // The picture is fetched once and used by this row and by the title row near the end; the
  // pointer is borrowed from the cache, which stays registered until the page ends.
  TGraphic* verte = TPeintureCellules::ImageDuCache("CocheVerte");
  g.DrawPicCell(colonne(0, r), verte, rien, taLeftJustify, taVerticalCenter, "À gauche");
  g.DrawPicCell(colonne(1, r), verte, rien, taCenter, taVerticalCenter, "Centrée", taRightJustify);
  g.DrawPicCell(colonne(2, r), verte, rien, taRightJustify, taVerticalCenter, "À droite");
  r = ligne("pictogramme");
  TypeInfoChar picto = TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand);
  g.DrawVantorFontCell(colonne(0, r), picto, rien, taLeftJustify, taVerticalCenter, "Présent");
  TypeInfoChar rouge = TypeInfoChar::CreateBasic(C_icon_check, CouleurRouge(false), efsNormal, rGrand);
  g.DrawVantorFontCell(colonne(1, r), rouge, choisie, taCenter, taVerticalCenter);
  // The background is filled first because the next call adds a shape with its text over the cell,
  // not a whole cell.
  g.FillStdCell(colonne(2, r), rien);
  g.DrawShapeText(colonne(2, r), "6e", csRoundRect, TCtrlColors::CreateMulti(clWhite, RGB(0x1E, 0x78, 0xD2), RGB(0x1E, 0x78, 0xD2)),
                  sRemplie, pLisere, taLeftJustify, taVerticalCenter);
  r = ligne("coches");
  const TypeCocheSelec coches[] = {csCocheVerteAvecCadre, csCocheGriseAvecCadre, csCocheVideAvecCadre,
                                   csCocheVerteInactiveAvecCadre, csCocheGriseInactiveAvecCadre,
                                   csCocheVideInactiveAvecCadre};
  // Six tick boxes share one column: each square is h wide and starts h + pas after the one
  // before. With h = 22 and pas = 4 they begin at 0, 26, 52, 78, 104 and 130 from the column's
  // left.
  for (int i = 0; i < 6; ++i)
  {
    const TRect t = colonne(0, r);
    const int l = t.Left + i * (h + pas);
    const TRect case_ = Rect(l, t.Top, l + h, t.Bottom);
    g.FillStdCell(case_, rien);
    g.DrawStdCoche(case_, coches[i]);
  }
  for (int i = 0; i < 6; ++i)
  {
    const TRect t = colonne(1, r);
    const int l = t.Left + i * (h + pas);
    const TRect case_ = Rect(l, t.Top, l + h, t.Bottom);
    // Same six kinds and same squares in the next column, this time with the last argument of
    // DrawStdCoche set, so each pair can be compared across the row.
    g.FillStdCell(case_, rien);
    g.DrawStdCoche(case_, coches[i], true);
  }
  r = ligne("désactivée");
  g.DrawDeactivatedCell(colonne(0, r));
  // The second cell is only 21 scaled pixels wide, to show the same drawing where there is hardly
  // any room. The error cell of the next row is repeated in the same way at 24.
  g.DrawDeactivatedCell(Rect(colonne(1, r).Left, r, colonne(1, r).Left + ScaleToDPI(21), r + h));
  r = ligne("échec");
  g.DrawCellError(colonne(0, r));
  g.DrawCellError(Rect(colonne(1, r).Left, r, colonne(1, r).Left + ScaleToDPI(24), r + h));
  r = ligne("titre et image");
  g.DrawPicTitle(colonne(0, r), verte, ptpLeftPicCenterTxt, "Présence");
  g.DrawVantorFontTitle(colonne(1, r), picto, ptpCenterPicRightTxt, "Vu");
  // At 24 scaled pixels there is no room for both the picture and the words, which shows how a
  // title with a picture behaves in a very narrow column.
  g.DrawPicTitle(Rect(colonne(2, r).Left, r, colonne(2, r).Left + ScaleToDPI(24), r + h), verte, ptpLeftPicCenterTxt,
                 "Trop étroit");
  // y now stands at slot 13, where the two-line row was drawn in the first pass. Adding 2 * h
  // reaches the bottom of that row, and pas leaves the same margin below as above.
  y += 2 * h + pas;  // the two-line row, drawn already
  // The image counts device pixels while largeur and y are logical, so both are multiplied by the
  // ratio. At ratio 2, a width of 576 copies 1152 pixels. The cut drops whatever the bitmap holds
  // beyond the last row.
  QImage image = b.Image().copy(0, 0, int(largeur * b.DevicePixelRatio()), int(y * b.DevicePixelRatio()));
  Enregistrer("listes", "cellules", image);
  // Undoes the registration made at the top of the page, after the last drawing that uses a cached
  // picture.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- listes: the controls drawn in list cells, state by state ---------------------------
void PagesListesControlesDessines()
{
  // Each control painted on the zone's canvas; a row per kind, a column per state.
  const int pas = ScaleToDPI(118), ligne = ScaleToDPI(30), x0 = ScaleToDPI(96);
  // The zone holds a label column, four state columns and seven rows of controls, with 12 scaled
  // pixels more for the headings. A new kind of control needs one more row in this height.
  Enregistrer("listes", "controles_dessines", Zone(x0 + 4 * pas, ScaleToDPI(12) + 7 * ligne, true, [&](TCanvas& c) {
    // Keeps each control alive until the drawing function ends. The lambdas below only hand out
    // raw pointers to what this vector owns.
    std::vector<TDrawControlPossede> controles;
    // The argument serves only to name the type: callers pass a null pointer cast to the wanted
    // class, T is deduced from it, and the pointer itself is never read. The new control is stored
    // in the vector before its raw pointer is returned.
    const auto creer = [&]<class T>(T*) {
      T* ctl = Nouveau<T>(nullptr, CanvasFixe(&c), CanvasFixe(&c), false, TCursor{crKVClic});
      controles.emplace_back(ctl);
      return ctl;
    };
    int y = ScaleToDPI(8);
    // Gives a control its size, then its place in the state column, centred in the row less a gap
    // of six. At scale 1, a height of 16 in a row of 30 gives (30 - 6 - 16) / 2 = 4 pixels above
    // it.
    const auto placer = [&](TDrawControl* ACtl, int AColonne, int ALargeur, int AHauteur) {
      ACtl->SetVisible(true);
      ACtl->SetWidth(ALargeur);
      ACtl->SetHeight(AHauteur);
      ACtl->SetPosition(TPoint{x0 + AColonne * pas, y + (ligne - ScaleToDPI(6) - AHauteur) / 2});
    };
    // Puts a control in one state and paints it. It must run after the control is placed, since
    // the press is aimed one pixel inside its top left corner, and after its value is set, since
    // the painting happens here. No release follows the press, so the control is still down when
    // painted.
    const auto etat = [](TDrawControl* ACtl, int AEtat) {
      // 0 normal, 1 hot, 2 pressed, 3 disabled
      if (AEtat == 3) ACtl->SetEnabled(false);
      if (AEtat == 2) ACtl->MouseDown(ACtl->GetPosition().X + 1, ACtl->GetPosition().Y + 1);
      ACtl->PaintHot(AEtat == 1);
    };
    const char* etats[] = {"normal", "survolé", "enfoncé", "inactif"};
    for (int i = 0; i < 4; ++i) Libelle(c, x0 + i * pas, y - ScaleToDPI(6), etats[i]);
    y += ScaleToDPI(8);

    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Cases");
    for (int i = 0; i < 4; ++i)
    {
      TDrawCheckbox* cb = creer(static_cast<TDrawCheckbox*>(nullptr));
      cb->SetCaption(i % 2 ? "Coché" : "Présent");
      placer(cb, i, 0, cb->GetHeight());
      // Odd columns are checked, so the normal and pressed states appear unchecked and the hot and
      // disabled ones checked.
      cb->SetChecked(i % 2 == 1);
      etat(cb, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Radios");
    for (int i = 0; i < 4; ++i)
    {
      TDrawRadioButton* rb = creer(static_cast<TDrawRadioButton*>(nullptr));
      rb->SetCaption(i % 2 ? "Choisi" : "Matin");
      placer(rb, i, 0, rb->GetHeight());
      rb->SetChecked(i % 2 == 1);
      etat(rb, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Interrupteurs");
    for (int i = 0; i < 4; ++i)
    {
      TDrawToggleSwitch* t = creer(static_cast<TDrawToggleSwitch*>(nullptr));
      t->SetTexts("Non", "Oui");
      t->SetChecked(i % 2 == 1);
      placer(t, i, 0, t->GetHeight());
      etat(t, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Boutons");
    for (int i = 0; i < 4; ++i)
    {
      TDrawButton* b = creer(static_cast<TDrawButton*>(nullptr));
      // Each state shows two buttons side by side: this one with a pictogram alone, 22 wide, then
      // one with a caption that starts 26 from the column's left, which leaves four pixels between
      // them.
      b->SetPicto(C_icon_pencil, ScaleToDPI(20), ScaleToDPI(22));
      placer(b, i, ScaleToDPI(22), ScaleToDPI(20));
      etat(b, i);
      TDrawButton* l = creer(static_cast<TDrawButton*>(nullptr));
      l->SetPicto(C_icon_plus, ScaleToDPI(20), 0);
      // The pressed column has a longer caption in a button of the same width, to show what
      // becomes of a text that takes more room.
      l->SetCaption(i == 2 ? "Ajouter un élève" : "Ajouter");
      l->SetVisible(true);
      l->SetWidth(ScaleToDPI(i == 2 ? 84 : 84));
      l->SetHeight(ScaleToDPI(22));
      // Placed by hand because placer knows only the column's left edge. The vertical formula is
      // the same, with 22 as the height, so both buttons are centred on the same line.
      l->SetPosition(TPoint{x0 + i * pas + ScaleToDPI(26), y + (ligne - ScaleToDPI(6) - ScaleToDPI(22)) / 2});
      etat(l, i);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Points, image");
    for (int i = 0; i < 4; ++i)
    {
      TDrawButton* b = creer(static_cast<TDrawButton*>(nullptr));
      b->SetPicto(0xF141, ScaleToDPI(18), ScaleToDPI(24));
      b->SetHasCaption(true);
      b->SetThreeDots(true);
      // The options are set before the button is placed and painted, because the painting at the
      // end of etat shows them as they are at that moment.
      placer(b, i, ScaleToDPI(24), ScaleToDPI(18));
      etat(b, i);
      TDrawImage* im = creer(static_cast<TDrawImage*>(nullptr));
      // An image gets its disabled look from its pictogram's state and not from SetEnabled, so it
      // does not go through etat. It is painted in its plain state in all four columns.
      im->SetPictoInfo(TypeInfoChar::CreateBasic(C_icon_user, clNone, i == 3 ? efsDisabled : efsNormal, rGrand),
                       ScaleToDPI(18), 0);
      im->SetVisible(true);
      im->SetPosition(TPoint{x0 + i * pas + ScaleToDPI(34), y + ScaleToDPI(2)});
      im->PaintHot(false);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Groupe");
    {
      // One control for the whole row, spread over three state columns. Its states are shown by
      // its own buttons: one checked, one under the pointer, the others at rest.
      TDrawGroupButtons* g = creer(static_cast<TDrawGroupButtons*>(nullptr));
      g->AddButton("Absent", "", TDrawGroupButtons::clrRed);
      g->AddButton("Retard", "", TDrawGroupButtons::clrOrange);
      g->AddButton("Présent", "", TDrawGroupButtons::clrGreen);
      g->AddButton("Dispensé", "", TDrawGroupButtons::clrBlue, false);
      g->SetMode(TDrawGroupButtons::ModeRadio);
      g->SetVisible(true);
      g->SetBoundsRect(Rect(x0, y, x0 + 3 * pas, y + ligne - ScaleToDPI(6)));
      // Buttons are numbered from 0 in the order they were added, so 2 is "Présent".
      g->SetChecked(2, true);
      // The buttons' rectangles are computed here, so this has to come after the bounds are set
      // and before FRect is read to aim the pointer.
      g->Layout();
      const TRect survol = g->Button(0).FRect;
      // Two pixels inside the first button are enough to hover it without touching the checked
      // one.
      g->MouseMove(survol.Left + 2, survol.Top + 2);
    }
    y += ligne;
    Libelle(c, ScaleToDPI(6), y + ScaleToDPI(6), "Listes");
    for (int i = 0; i < 4; ++i)
    {
      TDrawCombobox* cb = creer(static_cast<TDrawCombobox*>(nullptr));
      cb->Items() = {"Lundi", "Mardi", "Mercredi"};
      // The first box has no choice made, index -1; the others show item 1, "Mardi", since items
      // count from 0.
      cb->SetItemIndex(i == 0 ? -1 : 1);
      placer(cb, i, ScaleToDPI(100), cb->GetHeight());
      etat(cb, i);
    }
  }));
}

// --- listes: a list with grouped lines, painted by its grid -------------------------------
// A column showing the texts given to its lines.
std::unique_ptr<TColonneExemple> ColonneTextes(const std::string& ANom, const std::string& ATitre, std::int32_t ALargeur,
                                               const std::map<std::uint32_t, std::string>& ATextes)
{
  // The map is held by reference, for two reasons: it is filled after the column is made, and the
  // column must see those texts. It therefore has to live as long as the column may be painted. A
  // line absent from the map gets false and its cell is left untouched.
  return std::make_unique<TColonneExemple>(ANom, ATitre, ALargeur, [&ATextes](std::uint32_t N, TypeInfosCell& C) {
    const auto i = ATextes.find(N);
    if (i == ATextes.end()) return false;
    C = TypeInfosCell::CreateStd(i->second, taLeftJustify, "");
    return true;
  });
}

void PagesListesGroupes()
{
  // The list is declared first and so destroyed last, after the maps and the table its columns
  // read. This is why the table is unlinked at the end of the page.
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  std::map<std::uint32_t, std::string> textes[3];
  g.AjouterColonne(ColonneTextes("eleve", "Élève", 170, textes[0]));
  g.AjouterColonne(ColonneTextes("note", "Note", 60, textes[1]));
  g.AjouterColonne(ColonneTextes("absences", "Absences", 80, textes[2]));
  TTableExemple table;
  // Describes one row of the sample. Levels 1 and 2 are group lines, of which only the first text
  // is used; level 3 is an ordinary line with one text for each of the three columns.
  struct Ligne
  {
    std::int32_t Niveau;
    TypeDessinCumul Dessin;
    bool Deploye;
    const char* Textes[3];
    bool Bouton;
  };
  // The rows are listed in display order, each group before the lines it contains: a class, then
  // its two groups, then their pupils. The levels alone say which line belongs to which.
  const Ligne lignes[] = {
      {1, dcLigne, true, {"Sixième A", "", ""}, true},   {2, dcLigne, true, {"Garçons", "", ""}, false},
      {3, dcLigne, false, {"Martin Léo", "14,5", "2"}, false}, {3, dcLigne, false, {"Durand Hugo", "12", "0"}, false},
      {2, dcLigne, true, {"Filles", "", ""}, true},     {3, dcLigne, false, {"Petit Emma", "16", "1"}, false},
      {1, dcLigne, false, {"Sixième B", "", ""}, true},  {1, dcTitre, false, {"Options", "", ""}, false},
  };
  std::int32_t rang = 0;
  for (const Ligne& l : lignes)
  {
    // Lines are created one at a time so that each one's number is known at once and can key both
    // its group data and its texts. After the loop rang is 8, the number of lines.
    const std::uint32_t n = table.Remplir(1, ++rang)[0];
    TypeInfoCumul c;
    // Each line gets its level out of three and its deployed state, ordinary lines included; only
    // levels 1 and 2 receive a text, colours and options afterwards.
    c.CreateLevel(l.Deploye, l.Niveau, 3, l.Dessin);
    c.NumeroArticle = n;
    // A group line carries its text in its own record and puts nothing in the column maps, so its
    // cells report no content. An ordinary line does the opposite: its three strings go to the
    // maps under its number.
    if (l.Niveau < 3)
    {
      c.Texte = l.Textes[0];
      c.AvecCouleurs = true;
      c.OptionsCumul = TypeOptionsCumul{ocDeployable, ocSelectionnable};
      // Only lines marked with Bouton get the plus button; the hover part below needs it on the
      // first line.
      if (l.Bouton) c.BoutonsCumul = {bcPlus};
    }
    else
      for (int i = 0; i < 3; ++i) textes[i][n] = l.Textes[i];
    table.Groupes[n] = c;
  }
  g.AppliquerJeuxCouleurs(JeuCouleursBleu());
  g.LierInterfaceur(table.Interfaceur());
  g.SetFixedCols(0);
  // One title row and eight lines, nine rows in all. The height below counts the same nine rows,
  // each with its separating line.
  g.SetRowCount(1 + rang);
  g.ReinitialiserPosition();
  g.DefinirSelection({5});
  liste.resize(ScaleToDPI(330), (1 + rang) * g.DefaultRowHeight() + (1 + rang) * g.ListLineWidth() + 2);
  liste.show();
  QApplication::processEvents();
  Enregistrer("listes", "lignes_groupees", liste.grab().toImage());
  // The pointer over the deploy button of "Sixième A", then over its cumul button: each
  // drawn hot in its turn.
  {
    // Any record will do to start with: it is handed to GetInfoCumul with column 0 and row 1, the
    // first row under the title, so that the positions asked next are those of that row.
    TypeInfoCumul c = table.Groupes.begin()->second;
    TypeInfosCell d;
    g.GetInfoCumul(0, 1, c, d);
    const TRect r = g.CellRect(0, 1, true);
    const std::int32_t y = (r.Top + r.Bottom) / 2;
    // The deploy button lies between the offset of the line's level and the start of its text, so
    // its middle is the mean of the two: with an offset of 4 and a text at 24, x is 14.
    const std::int32_t xDeploiement = (g.GetDecalageNiveauCumul(c, true) + g.GetDecalageTexteCumul(c)) / 2;
    // The cumul button's left edge plus half its width gives its centre.
    const std::int32_t xCumul = g.PositionBoutonCumul(c, bcPlus) + g.Cumul().LargeurBoutonCumul() / 2;
    for (const auto& [nom, x] : {std::pair{"lignes_groupees_deploiement_chaud", xDeploiement},
                                 std::pair{"lignes_groupees_cumul_chaud", xCumul}})
    {
      QMouseEvent survol(QEvent::MouseMove, QPointF(x, y), g.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
      // Delivered at once, so the grab that follows already shows the new hover. The second event
      // moves the pointer away from the first button, which is why one list serves for both
      // pictures.
      QApplication::sendEvent(&g, &survol);
      Enregistrer("listes", nom, g.grab().toImage());
    }
    // Removes the hover and refreshes the grid, so that no button is left hot.
    g.EffacerSurvol();
    g.RafraichirAffichage();
  }
  liste.hide();
  g.DelierInterfaceur();
}

// --- listes: a row drag's image in each state, and the drop overlays --------------------
void PagesListesGlisser()
{
  // The drag image of each state with a pictogram (and the refused drop inside without).
  QWidget origine, autre;
  // SurOrigine decides whether the drag is over the widget it started from or over another;
  // Accepte whether the target takes the rows. The two empty widgets above exist only to tell
  // these cases apart.
  struct Cas
  {
    TDragAction Action;
    bool SurOrigine, Accepte;
  };
  const Cas cas[] = {{dlaSuppression, true, false},   {dlaDeplacement, false, true},   {dlaDeplacement, false, false},
                     {dlaChangerPosition, false, true}, {dlaChangerPosition, true, true}, {dlaInsererDedans, false, true},
                     {dlaInsererDedans, false, false}, {dlaExtraire, false, true}};
  std::vector<QImage> images;
  for (const Cas& c : cas)
  {
    // A new drag control for each case, so that nothing of the previous action or target remains
    // in the image.
    TDragControlKovalin d(&origine, dlaAucun);
    d.SetPPI(origine.logicalDpiX());
    d.SetTitle("Martin Léo, 6e A");
    // The image is made twice. This first call gives the control its target; the action and the
    // acceptance are set next, and the second call, with the same target, draws the image again
    // with them taken into account.
    d.RecreateImgDrag(c.SurOrigine ? &origine : &autre, dsDragMove);
    d.SetLookDragAction(c.Action);
    d.SetAcceptDrag(c.Accepte);
    d.RecreateImgDrag(d.Target(), dsDragMove);
    // ARGB32 gives each pixel one 32-bit value with an alpha channel, which the loop over the
    // pixels below relies on to read the colour and to clear it.
    images.push_back(const_cast<TBitmap&>(d.ImageGlisser()).Image().convertToFormat(QImage::Format_ARGB32));
  }
  // The sheet stacks the images with margins of 8. Two images 20 and 30 high give 8 + 28 + 38 =
  // 74; the width is that of the widest plus 8 on either side.
  int largeur = 0, hauteur = 8;
  for (const QImage& i : images)
  {
    largeur = std::max(largeur, i.width());
    hauteur += i.height() + 8;
  }
  QImage feuille(largeur + 16, hauteur, QImage::Format_ARGB32);
  feuille.fill(QColor(0xE8, 0xE8, 0xE8));
  {
    // The painter lives in a block of its own so that it has finished with the sheet before the
    // sheet is saved.
    QPainter p(&feuille);
    int y = 8;
    // The image is taken by value: writing to its pixels detaches it, and the one kept in the
    // vector is not changed.
    for (QImage i : images)
    {
      // Fuchsia is the image's transparent colour.
      for (int yy = 0; yy < i.height(); ++yy)
      {
        auto* l = reinterpret_cast<QRgb*>(i.scanLine(yy));
        // The mask drops the alpha byte, so only the colour is compared: 0xFFFF00FF and 0x00FF00FF
        // both match. A match becomes 0, fully transparent, and the sheet's grey shows through; a
        // near colour is left as it is.
        for (int x = 0; x < i.width(); ++x)
          if ((l[x] & 0xFFFFFF) == 0xFF00FF) l[x] = 0;
      }
      p.drawImage(8, y, i);
      y += i.height() + 8;
    }
  }
  Enregistrer("listes", "glisser_images", feuille);

  // A list while rows are dragged over it: accepted, refused, an insertion line.
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  std::map<std::uint32_t, std::string> textes[2];
  g.AjouterColonne(ColonneTextes("eleve", "Élève", 170, textes[0]));
  g.AjouterColonne(ColonneTextes("note", "Note", 60, textes[1]));
  TTableExemple table;
  const char* noms[][2] = {{"Martin Léo", "14,5"}, {"Durand Hugo", "12"}, {"Petit Emma", "16"}, {"Bernard Lou", "11"}};
  std::int32_t rang = 0;
  for (const auto& n : noms)
  {
    // As each line is added, its number keys the texts of both columns, which read these maps by
    // reference.
    const std::uint32_t numero = table.Remplir(1, ++rang)[0];
    textes[0][numero] = n[0];
    textes[1][numero] = n[1];
  }
  g.LierInterfaceur(table.Interfaceur());
  g.SetFixedCols(0);
  g.SetRowCount(1 + rang);
  g.SetORBOptions(TORBOptions{AvecDragDrop});
  g.ReinitialiserPosition();
  liste.resize(ScaleToDPI(260), (1 + rang) * (g.DefaultRowHeight() + g.ListLineWidth()) + 2);
  liste.show();
  QApplication::processEvents();
  struct Voile
  {
    const char* Nom;
    bool Accepte;
    TDragControlKovalin::TDropLinePosition Ligne;
  };
  // The four cases share one list. Each sets its answer, enters the grid with a drag, is captured,
  // then leaves.
  for (const Voile& v : {Voile{"glisser_accepte", true, TDragControlKovalin::dlpNone},
                         Voile{"glisser_refuse", false, TDragControlKovalin::dlpNone},
                         Voile{"glisser_ligne_dessous", true, TDragControlKovalin::dlpBottom},
                         Voile{"glisser_dedans", true, TDragControlKovalin::dlpInside}})
  {
    // The list asks this function what to do with a drag over it, and the answer is where each
    // case differs. It refers to v, which belongs to the current turn of the loop, so it is
    // replaced at each turn and removed after the last.
    g.SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord) {
      D.SetLookDragAction(dlaChangerPosition);
      D.SetAcceptDrag(v.Accepte);
      D.SetOverlayLine(v.Ligne);
    });
    // The drag starts from the grid itself, so these pictures show rows moved within their own
    // list.
    TDragControlKovalin d(&g, dlaAucun);
    d.SetTitle("Martin Léo");
    bool accepte = false;
    // Row 3 in the first column; the drag enters ten pixels from its left edge and halfway down,
    // so the overlay has rows above and below it.
    const TRect r = g.CellRect(0, 3, true);
    g.DragOver(d, r.Left + 10, (r.Top + r.Bottom) / 2, dsDragEnter, accepte);
    Enregistrer("listes", v.Nom, g.grab().toImage());
    // Leaving ends the drag for the grid, so the next case does not start with this one's overlay
    // still in place.
    g.DragOver(d, 0, 0, dsDragLeave, accepte);
  }
  // The function still refers to a variable of the loop that has just ended, so it must not be
  // called again.
  g.SetOnDragInfos(nullptr);
  liste.hide();
  g.DelierInterfaceur();
}

// --- listes/panneau: the panel screens place, scrolled to the top and to the middle ------
// A column of the panel page: cells from the line number, footer and right-column cells.
class TColonnePanneau : public TColonneExemple
{
public:
  using TColonneExemple::TColonneExemple;
  // What a column writes in the footer rows and in the right column, from the row index. Both are
  // optional: when one is empty, the matching method below draws nothing.
  std::function<std::string(std::int32_t ARow)> Bas, Droite;
  void DessinerFixedBottomRowTitre(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    // Footer rows count from 0. Only two captions are known: the first row has its own, and
    // whichever other row is asked gets the second.
    Ecrire(R, AState, ARow == 0 ? "Moyenne de la page" : "Élèves absents", taLeftJustify);
  }
  void DessinerFixedBottomRow(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    if (Bas) Ecrire(R, AState, Bas(ARow), taRightJustify);
  }
  void DessinerFixedRightColTitre(std::int32_t, std::int32_t, const TRect& R, TListORBDrawState AState) override
  {
    Ecrire(R, AState, TitreCourt, taCenter);
  }
  void DessinerFixedRightCol(std::int32_t, std::int32_t ARow, const TRect& R, TListORBDrawState AState) override
  {
    if (Droite) Ecrire(R, AState, Droite(ARow), taRightJustify);
  }

private:
  // Shared by the four drawing methods above. It writes one line of text in the list's font, with
  // the colour that suits the cell's state.
  void Ecrire(const TRect& R, TListORBDrawState AState, const std::string& ATexte, TAlignment AAlign)
  {
    TKovalinListe& g = *Grille();
    TCanvas& c = g.GetCanvasCourant();
    c.Font() = g.PoliceListe();
    // The colour is set after the font, since assigning the font would replace it.
    c.Font().SetColor(g.CouleurTexteCellule(AState, clNone));
    // A clear brush lets the text go over the cell's background without painting a box behind it.
    c.Brush().Style = bsClear;
    const std::int32_t m = g.MargeCellule();
    // The margin is taken from the left and the right only; the height stays whole so that the
    // text is centred in the full cell.
    TRect r{R.Left + m, R.Top, R.Right - m, R.Bottom};
    const std::uint32_t h = AAlign == taCenter ? DT_CENTER : AAlign == taRightJustify ? DT_RIGHT : DT_LEFT;
    // A text too long for the cell ends with an ellipsis, and an ampersand is drawn as such
    // instead of underlining the next letter.
    c.DrawText(ATexte, r, h | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
};

// 10,000 lines, two footer rows under a title part, a right column with footer cells,
// both captions, the free zone and every built-in button with three grouping levels.
void PagesListesPanneau()
{
  const char* const prenoms[] = {"Ana", "Léo", "Inès", "Hugo", "Zoé", "Noah", "Lina", "Tom"};
  const char* const noms[] = {"Durand", "Martin", "Petit", "Roux", "Moreau", "Fournier", "Girard"};
  const char* const classes[] = {"6e A", "5e B", "4e A", "3e C", "2de 1"};
  QWidget fenetre;
  auto* liste = new TKVSkinListe(&fenetre);
  TKovalinListe& g = liste->Grille();
  TTableExemple table;
  table.DefinirChampsArbre("", "", "", "ValeurTri", "");
  // Holds back the list's updates while it is being filled. The result says whether this call
  // opened the update, and EndUpdate is called only in that case.
  const bool ouvert = liste->BeginUpdate();
  // Makes a cell function from one that gives a line's text. The inner lambda keeps its own copy
  // of that function and of the alignment, since it outlives this call inside the column. Each
  // cell is marked as alternating.
  auto texte = [](std::function<std::string(std::uint32_t)> AFonction, TAlignment AAlign) {
    return [AFonction, AAlign](std::uint32_t N, TypeInfosCell& C) {
      C = TypeInfosCell::CreateStd(AFonction(N), AAlign, "");
      C.Alterne = true;
      return true;
    };
  };
  auto note = [](std::uint32_t N) { return 8.0 + static_cast<double>((N * 37) % 120) / 10.0; };
  auto nom = std::make_unique<TColonnePanneau>("nom", "Élève", 150, texte([&](std::uint32_t N) {
    return std::string(noms[N % 7]) + " " + prenoms[(N / 7) % 8];
  }, taLeftJustify));
  auto classe = std::make_unique<TColonnePanneau>("classe", "Classe", 60, texte([&](std::uint32_t N) {
    return std::string(classes[N % 5]);
  }, taLeftJustify));
  auto moyenne = std::make_unique<TColonnePanneau>("moyenne", "Moyenne", 80, texte([&](std::uint32_t N) {
    char b[16];
    // One decimal makes at most four characters here, such as "19.9", well within the 16 of the
    // buffer.
    std::snprintf(b, sizeof b, "%.1f", note(N));
    return std::string(b);
  }, taRightJustify));
  auto absences = std::make_unique<TColonnePanneau>("absences", "Absences", 80, texte([](std::uint32_t N) {
    return std::to_string((N * 13) % 9);
  }, taRightJustify));
  // The footer texts are fixed and not worked out from the lines: changing the formulas above does
  // not change them. Only this column and the absences have any.
  moyenne->Bas = [](std::int32_t R) { return std::string(R == 0 ? "13,9" : ""); };
  absences->Bas = [](std::int32_t R) { return std::string(R == 0 ? "4,0" : "1 212"); };
  auto rang = std::make_unique<TColonnePanneau>("rang", "Rang", 50, nullptr);
  // The raw pointer is taken before the column is moved into the list, because the right zone is
  // given that same column further down.
  TColonnePanneau* colonneRang = rang.get();
  // Receives a grid row, so the fixed rows are removed to get a line counted from 1. Rows from
  // RowCount() on are footer cells: the first shows a dash, any further one nothing.
  rang->Droite = [&g](std::int32_t R) {
    const std::int32_t ligne = R - g.FixedRows() + 1;
    if (R >= g.RowCount()) return std::string(R == g.RowCount() ? "—" : "");
    return std::to_string(((ligne * 7919) % 10000) + 1);
  };
  liste->AjouterColonne(std::move(nom));
  liste->AjouterColonne(std::move(classe));
  liste->AjouterColonne(std::move(moyenne));
  liste->AjouterColonne(std::move(absences));
  liste->AjouterColonne(std::move(rang));
  // Hidden among the ordinary columns, since it has no cell function; it is drawn only as the
  // fixed column on the right.
  liste->SetColonneVisible("rang", false);
  liste->SetFixedCols(0);
  for (std::int32_t i = 1; i <= 10000; ++i)
  {
    exemples::TLigneExemple l;
    l.ValeurTri = i;
    table.Ajouter(l);
  }
  liste->SetInterfaceur(table.Interfaceur());
  liste->MajNombreLignes(10000, 0, 0);
  // Goes through the enumeration from bRecherche to bFlecheBas, so the buttons' values must follow
  // one another and a button declared between the two is included without a change here.
  for (std::uint8_t b = bRecherche; b <= bFlecheBas; ++b)
    liste->SetAvecBouton(static_cast<TypeBoutonInterne>(b), true);
  liste->SetNombreNiveaux(3);
  liste->SetAvecBoutonSansCumul(true);
  liste->ZonesFixes().SetNombreFixedBottomRows(2);
  // The title part covers the first two columns, name and class, which is why neither of them has
  // a footer text of its own.
  liste->ZonesFixes().SetColonnesTitreFixedBottomRows(2);
  // One footer cell for the right column, which is the dash returned when the row equals
  // RowCount().
  liste->ZonesFixes().AjouterFixedRightCol(colonneRang).SetFooterCellCnt(1);
  liste->LibelleExtraction()->SetVisible(true);
  liste->LibelleSelection()->SetVisible(true);
  liste->GetZoneLibre().SetCaption("Moyennes du deuxième trimestre, arrêtées au conseil de classe.");
  liste->GetZoneLibre().SetVisible(true);
  // The update is closed before the selection is made and the captions are refreshed, so both work
  // on the complete list.
  if (ouvert) liste->EndUpdate();
  g.DefinirSelection({2, 3, 4});
  liste->MettreAJourLibelles();
  const std::int32_t largeur = ScaleToDPI(560), hauteur = ScaleToDPI(470);
  fenetre.resize(largeur, hauteur);
  liste->setGeometry(0, 0, largeur, hauteur);
  // The bars lay their children out on a timer after each resize.
  auto attendre = []() {
    // processEvents returns as soon as nothing is pending, perhaps before a timer is due. Looping
    // for 60 milliseconds gives the layout timers time to fire.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) QApplication::processEvents();
  };
  fenetre.show();
  attendre();
  // The explicit layout may resize the bars and start their timers again, so it is followed by a
  // second wait before the picture.
  liste->Disposer();
  attendre();
  Enregistrer("listes", "panneau_haut", liste->grab().toImage());
  liste->SetTopRow(5000 + g.FixedRows() - 1);
  liste->Invalidate();
  liste->Disposer();
  attendre();
  Enregistrer("listes", "panneau_milieu", liste->grab().toImage());
  fenetre.hide();
  // The columns' functions refer to variables of this page, and the window, declared before most
  // of them, is destroyed after them. Emptying the columns and unlinking the table first leaves
  // the list nothing of theirs to read.
  liste->ViderColonnes();
  g.DelierInterfaceur();
}

// --- listes: the buttons of grouped rows, state by state ---------------------------------
void PagesListesBoutonsGroupes()
{
  TKovalinListe grille;
  grille.SetColCount(2);
  grille.resize(ScaleToDPI(360), ScaleToDPI(120));
  const int h = grille.DefaultRowHeight();
  // No paint cycle runs on this page, so the off-screen bitmap is prepared by hand: pixel ratio,
  // size, resolution, then background. The buttons are drawn straight onto it.
  TBitmap& image = grille.BitmapHorsEcran();
  image.SetDevicePixelRatio(grille.devicePixelRatioF());
  // Seven rows, one for each entry of cas below; the two numbers must change together.
  image.SetSize(ScaleToDPI(360), 7 * h);
  image.SetPixelsPerInch(grille.PPI());
  TCanvas& c = image.Canvas();
  c.Brush() = TBrush{Fond(), bsSolid};
  c.FillRect(Rect(0, 0, image.Width(), image.Height()));
  grille.SetBoutonsGroupesSansFils(true);
  struct Cas
  {
    const char* Libelle;
    bool Deploye, Deployable, Selectionne, Souris;
  };
  const Cas cas[] = {{"replié", false, true, false, false},   {"déployé", true, true, false, false},
                     {"sélectionné", false, true, true, false}, {"déployé, sélectionné", true, true, true, false},
                     {"sous la souris", false, true, false, true}, {"sans enfants", false, false, false, false},
                     {"cumul sélectionné", false, true, true, false}};
  int y = 0;
  for (const Cas& k : cas)
  {
    TypeInfoCumul g;
    g.CreateLevel(k.Deploye, 1, 2, dcLigne);
    // Without this option the group has nothing to deploy, which is the "sans enfants" case.
    if (k.Deployable) g.OptionsCumul = TypeOptionsCumul{ocDeployable};
    g.BoutonsCumul = {bcPlus, bcPlus};
    const TRect ligne = Rect(0, y, image.Width(), y + h);
    // The drawing calls below paint buttons, not the row behind them, so a selected row gets its
    // background first.
    if (k.Selectionne)
    {
      c.Brush() = TBrush{CouleurHex(0x6B6E77), bsSolid};
      c.FillRect(ligne);
    }
    const TListORBDrawState etat = k.Selectionne ? TListORBDrawState{gdSelected} : TListORBDrawState{};
    grille.DrawDeployButton(ligne, g, etat, k.Souris);
    // The button's rectangle spans from its computed left edge to its computed end, over the full
    // height of the row.
    TRect b = Rect(grille.PositionBoutonCumul(g, bcPlus), y, grille.FinBoutonCumul(g, bcPlus), y + h);
    // The colour under the button must be the one the row was just filled with, or the button
    // would stand on a patch of another shade.
    const TColor sous = k.Selectionne ? CouleurHex(0x6B6E77) : Fond();
    grille.DrawCumulButton(b, etat, bcPlus, false, sous);
    // The same button is drawn a second time beside the first, with the other value of its flag.
    // The step is the button's width plus three scaled pixels, so they do not touch.
    const int pas = b.Width() + grille.Echelle(3);
    b.Left += pas;
    b.Right += pas;
    grille.DrawCumulButton(b, etat, bcPlus, true, sous);
    Libelle(c, b.Right + ScaleToDPI(10), y + (h - ScaleToDPI(12)) / 2, k.Libelle);
    y += h;
  }
  Enregistrer("listes", "boutons_groupes", image.Image());
}

// --- listes: the column chooser's shown list, and a cell's hint where its text is cut -----
class TChoixColonnesGalerie : public TObjetInterfacable, public virtual IFicheCPChoixColonne
{
  // Answers the questions the chooser's columns ask, from the names in Ordre, the records in
  // Descriptifs or fixed values. The dialog side does nothing: the setters ignore what they are
  // given and ShowModal returns 0 at once.
  KV_CLASSE(TChoixColonnesGalerie, TObjetInterfacable)
  KV_INTERFACES(IFicheCPChoixColonne)
  TChoixColonnesGalerie() : TObjetInterfacable(true) {}
  void Initialiser(const std::vector<TypeDescriptifColonne>&, std::int32_t, const std::string&, bool, std::int32_t,
                   std::int32_t, bool) override
  {
  }
  void SetActionLargeursParDefaut(std::function<void(TObject*)>) override {}
  std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>&) override { return 0; }
  // Two grouping levels in use out of three possible. It has to agree with the two names returned
  // by GetColonnesCumulees, which are also the first two entries of Ordre.
  std::int32_t GetNbCumuls() override { return 2; }
  std::int32_t GetNbCumulsMax() override { return 3; }
  std::string GetNomColonne(std::uint8_t, std::int32_t ALigne) override
  {
    // Rows count from 1 because row 0 is the title: row 1 gives Ordre[0]. Row 0 and rows past the
    // last name give an empty string instead of an index outside the vector.
    return ALigne >= 1 && ALigne <= static_cast<std::int32_t>(Ordre.size()) ? Ordre[static_cast<std::size_t>(ALigne - 1)]
                                                                            : std::string();
  }
  std::vector<std::string> GetColonnesCumulees() override { return {"classe", "groupe"}; }
  const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() override { return Descriptifs; }
  std::int32_t ShowModal() override { return 0; }
  bool GetCumulsParDrapeau() override { return false; }
  void SetDecorateur(const TRef<IDecorateurChoixColonne>&) override {}
  void LibererDecorateur() override {}
  void Vider() override {}
  void SetCumulsParDrapeau(bool) override {}
  void LibererUtilitaires() override {}
  void SetAvecSurcolonnes(bool) override {}
  void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>&, bool) override {}
  void GetColonnesAffichees(std::vector<std::string>&) override {}
  std::vector<TypeDescriptifColonne> GetDescriptifsResultat() override { return {}; }
  bool GetOrdreFixe() override { return false; }
  // The names in display order; each must also be a key of Descriptifs, which ajouter guarantees
  // by filling both.
  std::vector<std::string> Ordre;
  std::map<std::string, TypeDescriptifColonne> Descriptifs;
};
KV_CLASSE_IMPL(TChoixColonnesGalerie)

class TColonneGalerieHint : public TInfoColonne
{
public:
  using TInfoColonne::TInfoColonne;
  // The cell texts by line number. They are filled once the lines exist, through a pointer kept by
  // the page; a number without a text leaves the cell unfilled.
  std::map<std::uint32_t, std::string> Textes;
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    const auto i = Textes.find(ANumero);
    if (i == Textes.end()) return false;
    ACell = TypeInfosCell::CreateStd(i->second, taLeftJustify, "");
    return true;
  }
};

void PagesListesColonnesEtHints()
{
  // Registered around both blocks below. Their windows are destroyed at the end of each block, so
  // they are gone before the cache is removed.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  {
    // The shown columns: always visible (red), grouping levels 1 and 2 with their sum
    // marks, a colour, the palette, a pictogram, a hidden one (grey), a total at the right.
    TRef<TChoixColonnesGalerie> choix = NouveauRef<TChoixColonnesGalerie>();
    // Adds one column to the choice: a plain descriptor is made, the caller adjusts what is
    // particular to it, then it is stored under its name and listed in Ordre. The setting must run
    // before the storing, because the map receives a copy.
    auto ajouter = [&](const char* ANom, const char* ACourt, const char* ALong,
                       const std::function<void(TypeDescriptifColonne&)>& AReglage) {
      TypeDescriptifColonne d = TypeDescriptifColonne::Create(ANom, ACourt, ALong, "", true, false, false, 0, 0);
      AReglage(d);
      choix->Descriptifs[ANom] = d;
      choix->Ordre.push_back(ANom);
    };
    ajouter("classe", "Cl.", "Classe", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
    ajouter("groupe", "Gr.", "Groupe", [](TypeDescriptifColonne& D) {
      D.Cumulable = true;
      D.Couleur = RGB(0x14, 0x52, 0xD2);
    });
    ajouter("nom", "Nom", "Nom de l'élève", [](TypeDescriptifColonne& D) { D.ToujoursVisible = true; });
    ajouter("regime", "Rég.", "Régime", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
    ajouter("couleur", "Coul.", "Couleur de l'étiquette", [](TypeDescriptifColonne& D) { D.AvecImgPaletteCouleur = true; });
    ajouter("presence", "Prés.", "Présence", [](TypeDescriptifColonne& D) {
      D.InfoVantorFont = TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand);
    });
    ajouter("note", "Note", "Note interne", [](TypeDescriptifColonne& D) { D.Cachee = true; });
    ajouter("total", "Total", "Total des absences", [](TypeDescriptifColonne& D) { D.FixedRight = true; });
    // Declared after choix and so destroyed before it: the grid's two columns hold only a raw
    // pointer to that object.
    QWidget fenetre;
    auto* g = new TKovalinListe(&fenetre);
    // Starts from no column at all, so that the grid has just the two added below.
    g->SetColCount(0);
    g->AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(choix.get(), Destination, "1", "Colonnes affichées", ScaleToDPI(70)));
    g->AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(choix.get(), Destination, "2", "", ScaleToDPI(210)));
    g->SetFixedCols(0);
    g->SetFixedRows(1);
    // One row for the title and one for each name in Ordre, so adding a column above also makes
    // the picture taller.
    g->SetRowCount(1 + static_cast<std::int32_t>(choix->Ordre.size()));
    g->SetDefaultRowHeight(g->ExtentZero().cy + 2 * g->Echelle(4));
    g->ReinitialiserPosition();
    const std::int32_t hauteur = g->RowCount() * (g->DefaultRowHeight() + g->ListLineWidth()) + 2;
    fenetre.resize(ScaleToDPI(70) + ScaleToDPI(210) + 4, hauteur);
    g->setGeometry(0, 0, fenetre.width(), fenetre.height());
    fenetre.show();
    QApplication::processEvents();
    Enregistrer("listes", "choix_colonnes", g->grab().toImage());
  }
  {
    // A comment cut by its column, and the hint the list shows over it, 16 pixels under
    // the cursor as the hint window places it.
    QWidget fenetre;
    auto* liste = new TKVSkinListe(&fenetre);
    TKovalinListe& g = liste->Grille();
    g.SetColCount(0);
    auto eleve = std::make_unique<TColonneGalerieHint>("eleve", "Élève", "Élève", ScaleToDPI(110), "", false, nullptr);
    auto avis = std::make_unique<TColonneGalerieHint>("avis", "Avis", "Avis du conseil", ScaleToDPI(150), "", false, nullptr);
    // The pointers are taken before the columns move into the grid, which owns them afterwards;
    // they are used to fill the texts once the line numbers are known.
    TColonneGalerieHint* colonnes[] = {eleve.get(), avis.get()};
    g.AjouterColonne(std::move(eleve));
    g.AjouterColonne(std::move(avis));
    g.SetFixedCols(0);
    TTableExemple table;
    table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    const char* const lignes[][2] = {{"Ana Durand", "Bon trimestre"},
                                     {"Léo Martin", "Des progrès nets en mathématiques ; doit encore soigner l'écrit"},
                                     {"Inès Petit", "Très bien"}};
    std::int32_t rang = 0;
    for (const auto& l : lignes)
    {
      exemples::TLigneExemple contenu;
      // rang goes from 1 to 3 and serves both as the sort value and, after the loop, as the number
      // of lines.
      contenu.ValeurTri = ++rang;
      const std::uint32_t n = table.Ajouter(contenu);
      colonnes[0]->Textes[n] = l[0];
      colonnes[1]->Textes[n] = l[1];
    }
    g.LierInterfaceur(table.Interfaceur());
    g.SetRowCount(1 + rang);
    g.ReinitialiserPosition();
    liste->resize(ScaleToDPI(110) + ScaleToDPI(150) + 4, (1 + rang) * (g.DefaultRowHeight() + 1) + 2);
    // The window is larger than the list on the right and below, to leave room for the hint drawn
    // over the picture.
    fenetre.resize(ScaleToDPI(420), liste->height() + ScaleToDPI(70));
    fenetre.setAutoFillBackground(true);
    fenetre.show();
    QApplication::processEvents();
    const TRect cellule = g.CellRect(1, 2);
    // Column 1 of the second line holds the one comment longer than its column. The text that
    // comes back is what the hint will show.
    const std::string texte = liste->RemplirHintCellule(TListCoord{1, 2});
    TKVHintCommun bulle;
    // The hint is measured for at most 450 scaled pixels of width and takes that size at once,
    // since it is captured without being popped up under a real pointer.
    const TRect r = bulle.CalcHintRect(ScaleToDPI(450), texte, &fenetre);
    bulle.setGeometry(0, 0, r.Width(), r.Height());
    const QImage imageBulle = Capturer(bulle);
    const QImage imageListe = fenetre.grab().toImage();
    const QPoint curseur(cellule.Left + ScaleToDPI(40), (cellule.Top + cellule.Bottom) / 2);
    const qreal ratio = imageListe.devicePixelRatio();
    // The picture covers the window and the hint, whichever reaches further, with ten pixels to
    // spare. An image's width is in device pixels, so it is divided by the ratio: at ratio 2, a
    // hint 300 wide counts for 150, and with the cursor at 150 the picture needs 310.
    const QSize taille(std::max(fenetre.width(), curseur.x() + imageBulle.width() / int(ratio) + 10),
                       std::max(fenetre.height(), curseur.y() + 16 + imageBulle.height() / int(ratio) + 10));
    // Made in device pixels, then given its ratio, so that the painter below can work in the same
    // logical coordinates as the window.
    QImage image(taille * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fenetre.palette().color(QPalette::Window));
    {
      QPainter p(&image);
      p.drawImage(QPoint(0, 0), imageListe);
      p.drawImage(QPoint(curseur.x(), curseur.y() + 16), imageBulle);
      // The pointer where the hint was asked.
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      // The tip of the arrow is the cursor's exact position; the other three points are logical
      // pixels to the right of it and below.
      const QPoint fleche[] = {curseur, curseur + QPoint(0, 12), curseur + QPoint(3, 9), curseur + QPoint(8, 9)};
      p.drawPolygon(fleche, 4);
    }
    Enregistrer("listes", "hint_cellule", image);
    // The same text in a wide enough column: no hint.
    g.SetLargeurColonne(g.NumeroColonne("avis"), ScaleToDPI(420));
    // With the column at 420 the comment fits, so the text asked for must be empty. This is a
    // check and not a picture: a failure writes a message to the error output and the page goes
    // on.
    if (!liste->RemplirHintCellule(TListCoord{1, 2}).empty())
      std::fprintf(stderr, "galerie : un texte qui tient ne devrait pas avoir de hint\n");
    g.DelierInterfaceur();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- listes/barre_*: the list's bars, every built-in button, the level buttons, the captions --
void PagesListesBarres()
{
  // The vertical bar with every built-in button (deploy and families down), then the
  // vertical bar of a list grouped on three levels with the no-grouping button.
  auto barreV = [](const char* ANom, const std::function<void(TKVCustomSkinListe&)>& APreparer) {
    // A new list for each picture, so that the buttons shown for one bar do not appear in the
    // other. APreparer runs before the bar is laid out, since the layout has to count the buttons
    // it has made visible.
    TKVCustomSkinListe liste;
    APreparer(liste);
    TKVAscenseurVListe& v = *liste.AscenseurV();
    // The list is never shown, so its bar is sized by hand: twenty times as high as it is wide,
    // which leaves room for a long column of buttons.
    v.resize(v.width(), 20 * v.width());
    v.Disposer();
    Enregistrer("listes", ANom, v.grab().toImage());
  };
  barreV("barre_v_boutons", [](TKVCustomSkinListe& AListe) {
    TKVAscenseurVListe& v = *AListe.AscenseurV();
    // Takes each built-in button by its value from 0, so a newly declared one appears in the
    // picture as soon as NOMBRE_BOUTONS_INTERNES counts it.
    for (std::int32_t b = 0; b < NOMBRE_BOUTONS_INTERNES; ++b)
      v.GetBouton(static_cast<TypeBoutonInterne>(b))->show();
    v.GetBouton(bDeploiement)->SetDownSansClic(true);
    v.GetBouton(bCumulEnListe)->SetDownSansClic(true);
    v.GetBouton(bFlecheBas)->setEnabled(false);
  });
  barreV("barre_v_niveaux", [](TKVCustomSkinListe& AListe) {
    // The number of levels is set before the level buttons are created, because it is what says
    // how many the bar needs.
    AListe.SetNombreNiveaux(3);
    AListe.AscenseurV()->CreerBoutonsNiveaux();
    AListe.AscenseurV()->AfficherBoutonSansCumul(true);
    AListe.AscenseurV()->GetBouton(bExport)->show();
    AListe.AscenseurV()->GetBouton(bRecherche)->show();
    AListe.AscenseurV()->GetBouton(bDeploiement)->show();
  });

  // The horizontal bar: both captions, an extra button and the scroll bar; wide, then so
  // narrow that the button and the scroll bar cover the captions' end.
  for (const auto& [nom, largeur] : {std::pair<const char*, int>{"barre_h_libelles", 360}, {"barre_h_etroite", 110}})
  {
    // A new list at each width, with the same captions and button, so that the width is the only
    // difference between the two pictures.
    TKVCustomSkinListe liste;
    TKVAscenseurHListe& h = *liste.AscenseurH();
    liste.LibelleExtraction()->SetCaption(EntierAvecSeparateurMilliers(10000));
    liste.LibelleSelection()->SetCaption("3x2");
    // The button is given its pictogram while still held here, then moves to the bar, which owns
    // it from then on.
    auto bouton = std::make_unique<TKVSkinListeBoutonImage>(&liste, true);
    bouton->SetPicto(C_icon_check, clNone);
    h.AjouterBoutonSupplementaire(std::move(bouton));
    h.resize(ScaleToDPI(largeur), liste.GetHorizontalBarThickness());
    h.Disposer();
    h.Disposer();
    Enregistrer("listes", nom, h.grab().toImage());
  }
}
}  // namespace

void InscrirePagesLists(TPagesGalerie& APages)
{
  // The first name is the folder-like group the pages also pass to Enregistrer; the second names
  // the page and is different for each entry. Since the pages run in this order, each must undo
  // what it registers globally, as those using the image cache do.
  APages.push_back({"listes", "listes", PagesListes});
  APages.push_back({"listes", "liste_exemple", PagesListeExemple});
  APages.push_back({"listes", "listes_controles_dessines", PagesListesControlesDessines});
  APages.push_back({"listes", "listes_boutons_groupes", PagesListesBoutonsGroupes});
  APages.push_back({"listes", "listes_groupes", PagesListesGroupes});
  APages.push_back({"listes", "listes_recherche_tapee", PagesListesRechercheTapee});
  APages.push_back({"listes", "listes_panneau_recherche_et_tri", PagesListesPanneauRechercheEtTri});
  APages.push_back({"listes", "listes_cellules", PagesListesCellules});
  APages.push_back({"listes", "listes_colonnes_et_hints", PagesListesColonnesEtHints});
  APages.push_back({"listes", "listes_glisser", PagesListesGlisser});
  APages.push_back({"listes", "listes_barres", PagesListesBarres});
  APages.push_back({"listes", "listes_panneau", PagesListesPanneau});
}
}  // namespace galerie

// Developer aids of the grid: the HTML table describing the point under the mouse, and
// the source viewer of a drawn HTML cell whose edited source is applied at once.
#include <cstdio>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLMemoDebug.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
std::string LigneHtml(const std::string& S) { return "<tr>" + S + "</tr>"; }
// V may itself hold markup, as RectHtml's line break does.
std::string CellulesHtml(const std::string& L, const std::string& V) { return "<td>" + L + "</td><td>" + V + "</td>"; }
std::string TitreHtml(const std::string& S)
{
  return LigneHtml("<th colspan=\"2\" style=\"font-weight: bold; background-color: gray; color: white;\">" + S + "</th>");
}
std::string RectHtml(const TRect& R)
{
  // Large enough for the worst case: 29 fixed characters, four 32-bit numbers of at most 11
  // characters each and the final zero make 74.
  char b[96];
  std::snprintf(b, sizeof b, "LeftTop(%d,%d)<br/>RightBottom(%d,%d)", R.Left, R.Top, R.Right, R.Bottom);
  return b;
}
std::string NomDessinCumul(TypeDessinCumul A)
{
  // Indexed by the enum's value, so the names must keep the order of TypeDessinCumul and end with
  // dcCustom. A value beyond it is shown as a number instead of reading past the table.
  static const char* const noms[] = {"dcLigne", "dcLigneCustom", "dcTitre", "dcCellule", "dcCustom"};
  return A <= dcCustom ? noms[A] : std::to_string(A);
}

// Where the last source viewer was closed: every viewer opens there.
TRect GPlacementSource{};
}  // namespace

// Builds the table in stages, each depending on the one before: the point itself, then the cell if
// there is one, its column if one is displayed there, and the cumul if the row has one. A point
// outside the cells still gives a valid, shorter table.
std::string TKovalinListe::GetInfosDebugCellule(std::int32_t X, std::int32_t Y)
{
  const TListCoord cellule = MouseCoord(X, Y);
  std::string t = "<table style=\"border: 1px black solid; font-family: courier new; font-size: 8pt;\">" + TitreHtml("Liste");
  t += LigneHtml(CellulesHtml("Pos", "X " + std::to_string(X) + ", Y " + std::to_string(Y)));
  t += LigneHtml(CellulesHtml("Coord", "Col " + std::to_string(cellule.X) + ", Row " + std::to_string(cellule.Y)));
  // The colour is read from the picture in FBitmap, not from the screen. A point outside the
  // picture gets an empty colour, since there is no pixel to read.
  const bool dedans = X >= 0 && Y >= 0 && X < FBitmap->Width() && Y < FBitmap->Height();
  t += LigneHtml(CellulesHtml("Color", dedans ? NomCouleurJeu(FBitmap->Pixel(X, Y)) : std::string()));
  if (cellule.X >= 0 && cellule.Y >= 0)
  {
    t += LigneHtml(CellulesHtml("Cell", RectHtml(CellRect(cellule.X, cellule.Y, true))));
    t += LigneHtml(CellulesHtml("ColWidth", std::to_string(ColWidth(cellule.X))));
    if (TAbstractInfoColonne* c = ColonneAffichee(cellule.X))
    {
      t += TitreHtml("Info colonne");
      t += LigneHtml(CellulesHtml("Nom", c->Nom));
      t += LigneHtml(CellulesHtml("ClassName", c->ClassName()));
      t += LigneHtml(CellulesHtml("Titre", c->TitreLong));
      t += LigneHtml(CellulesHtml("Court", c->TitreCourt));
      t += LigneHtml(CellulesHtml("Editable", c->GetEditable() ? "True" : "False"));
      t += LigneHtml(CellulesHtml("Rect", RectHtml(c->DisplayRect())));
      t += LigneHtml(CellulesHtml("Numero", std::to_string(c->Numero)));
      // PositionRang counts from 1; the table shows the rank from 0, like the column in Coord.
      t += LigneHtml(CellulesHtml("Rang", std::to_string(PositionRang(c->Numero) - 1)));
      TypeInfoCumul cumul;
      TypeInfosCell d;
      // Both structures are filled by this call and hold nothing worth showing when it returns
      // false.
      if (GetInfoCumul(cellule.X, cellule.Y, cumul, d))
      {
        t += TitreHtml("Info cumuls");
        t += LigneHtml(CellulesHtml("Level/LevelMax", std::to_string(cumul.FLevel) + "/" + std::to_string(cumul.FLevelMax)));
        t += LigneHtml(CellulesHtml("DessinCumul", NomDessinCumul(cumul.DessinCumul)));
        t += LigneHtml(CellulesHtml("TypeDrawCell", NomValeurEnum(d.FDrawCell)));
      }
    }
  }
  return t + "</table>";
}

// The redraw is needed because the new source changes the document, not the picture already drawn.
void TKovalinListe::AppliquerSourceHtml(THtmlDocument& ADoc, const std::string& ASource)
{
  ADoc.SetHTMLString(ASource);
  Invalider();
}

void TKovalinListe::OnShowSourceButtonClick(THtmlDocument& ADoc)
{
  TKVHTMLMemoDebug visionneuse;
  // The callback keeps this bare address and the grid's, so both the document and the grid must
  // outlive the viewer's use of it.
  THtmlDocument* doc = &ADoc;
  visionneuse.AfficherSource(ADoc.HTMLString(), GPlacementSource,
                             [this, doc](const std::string& ASource) { AppliquerSourceHtml(*doc, ASource); });
}

// Sample lists for the grid's tests, the gallery and the benches: lines that carry only
// their sort value (and, when asked, a grouping), columns whose cells come from a
// function, and the 6 x 4 sample list (title row, creation line, level column, a
// selected line, a read-only column, HTML, check and pictogram cells).
// Header only; main thread.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "framework/core/DictionnaireExtensions.h"

namespace exemples
{
struct TLigneExemple
{
  std::int32_t ValeurTri = 0;
};
// In the record's own namespace: elsewhere the table would have no lines.
KV_RECORD(TLigneExemple, KV_CHAMP(TLigneExemple, ValeurTri))

// Lines in their sort order; a line given a grouping in Groupes is grouped.
class TTableExemple : public TXiTableAffListe<TLigneExemple>
{
public:
  TTableExemple() { DefinirChampsArbre("", "", "", "ValeurTri", ""); }
  std::map<std::uint32_t, TypeInfoCumul> Groupes;
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override
  {
    const auto i = Groupes.find(ANumero);
    if (i == Groupes.end()) return false;
    AInfo = i->second;
    AInfo.NumeroArticle = ANumero;
    return true;
  }
  // ANombre lines whose sort values run from APremiere; their numbers.
  std::vector<std::uint32_t> Remplir(std::int32_t ANombre, std::int32_t APremiere = 1)
  {
    std::vector<std::uint32_t> numeros;
    numeros.reserve(static_cast<std::size_t>(ANombre > 0 ? ANombre : 0));
    TLigneExemple l;
    for (std::int32_t i = 0; i < ANombre; ++i)
    {
      l.ValeurTri = APremiere + i;
      numeros.push_back(Ajouter(l));
    }
    return numeros;
  }
};

// A column whose cells are given by a function of the line number (none: the column
// describes no cell).
class TColonneExemple : public TInfoColonne
{
public:
  using TFournisseur = std::function<bool(std::uint32_t ANumero, TypeInfosCell& ACell)>;
  TColonneExemple(const std::string& ANom, const std::string& ATitre, std::int32_t ALargeur, TFournisseur AFournisseur)
      : TInfoColonne(ANom, ATitre, ATitre, ALargeur, "", false, nullptr), FFournisseur(std::move(AFournisseur))
  {
  }
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    return FFournisseur && FFournisseur(ANumero, ACell);
  }
  std::function<void()> Lever;  // set: the column fails to draw its cells
  void DessinerCellule(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) override
  {
    if (Lever) Lever();
  }

private:
  TFournisseur FFournisseur;
};

// The pixel at logical (X, Y) of a picture taken at any scale.
inline QColor PixelLogique(const QImage& AImage, std::int32_t X, std::int32_t Y)
{
  const qreal r = AImage.devicePixelRatio();
  return AImage.pixelColor(int(X * r), int(Y * r));
}

// What the sample list's cells show: one text for every line, or one per line.
struct TContenuExemple
{
  std::array<const char*, 4> Noms{"Ana", "Ana", "Ana", "Ana"};
  std::array<const char*, 4> Classes{"6e", "6e", "6e", "6e"};
  const char* Html = "<b>Bien</b> vu";
  bool CochesAlternees = false;  // lines 2 and 4 unchecked
};

// The sample list in a window of its own: level column, "nom" (no right border),
// "classe" (read-only), "html" (no horizontal lines), "coche", "picto"; title row,
// creation line, 4 lines, line 3 selected, sorted on "nom".
struct TListeExemple
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TTableExemple Table;
  THtmlDocument Html;
  std::vector<std::uint32_t> Numeros;
  // Check marks come from the image cache by name, as in the console.
  TRef<TGestionCacheImages> Cache = NouveauRef<TGestionCacheImages>();

  // AMarge: room left right of the columns (a test adds one of 70); AMargeBas: below the rows
  // (the panel's bars take room at both).
  explicit TListeExemple(const TContenuExemple& AContenu = {}, std::int32_t AMarge = 100, std::int32_t AMargeBas = 20)
      : FContenu(AContenu)
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, Cache);
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = Liste->Grille();
    Html.SetHTMLString(FContenu.Html);
    g.SetORBOptions(TORBOptions{AvecMultiSelec, AvecCreation});
    g.SetAvecColonneNiveau(true);
    g.SetCouleurLignes(RGB(0xC5, 0xC5, 0xC5));
    g.SetLibellesCreation("Ajouter un élève", "Ajouter");
    auto texte = [this](const std::array<const char*, 4>& ATextes) {
      return [this, &ATextes](std::uint32_t N, TypeInfosCell& C) {
        C = TypeInfosCell::CreateStd(ATextes[Rang(N)], taLeftJustify, "");
        C.Alterne = true;
        return true;
      };
    };
    g.AjouterColonne(std::make_unique<TColonneExemple>("niveau", "", 16, nullptr));
    auto nom = std::make_unique<TColonneExemple>("nom", "Nom", 90, texte(FContenu.Noms));
    nom->Borders = TColonneBorders{cbLeft};
    g.AjouterColonne(std::move(nom));
    auto classe = std::make_unique<TColonneExemple>("classe", "Classe", 60, texte(FContenu.Classes));
    classe->SetEditable(false);
    g.AjouterColonne(std::move(classe));
    auto html = std::make_unique<TColonneExemple>("html", "Avis", 80, [this](std::uint32_t, TypeInfosCell& C) {
      C = TypeInfosCell::CreateHtmlCache(&Html);
      return true;
    });
    html->DrawLines = false;
    g.AjouterColonne(std::move(html));
    g.AjouterColonne(std::make_unique<TColonneExemple>("coche", "Vu", 40, [this](std::uint32_t N, TypeInfosCell& C) {
      C = TypeInfosCell();
      C.FDrawCell = dwCoche;
      C.FTypeCoche = FContenu.CochesAlternees && Rang(N) % 2 ? csCocheVideAvecCadre : csCocheVerteAvecCadre;
      return true;
    }));
    g.AjouterColonne(std::make_unique<TColonneExemple>("picto", "", 40, [](std::uint32_t, TypeInfosCell& C) {
      C = TypeInfosCell::CreateVantorFontInfos(TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand),
                                               taCenter, taVerticalCenter, "", taLeftJustify);
      return true;
    }));
    g.SetFixedRows(2);
    g.SetFixedCols(1);
    // Rows as high as the font asks at this density.
    g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
    Numeros = Table.Remplir(4);
    g.LierInterfaceur(Table.Interfaceur());
    g.SetRowCount(4 + g.FixedRows());
    g.ReinitialiserPosition();
    g.DefinirSelection({3});
    Liste->SetNombreTris(1);
    Liste->SetColonneTri(1, "nom");
    std::int32_t largeur = AMarge;
    for (std::int32_t c = 0; c < g.ColCount(); ++c) largeur += g.ColWidth(c) + 1;
    Fenetre.resize(largeur, g.RowCount() * (g.DefaultRowHeight() + 1) + AMargeBas);
    Liste->setGeometry(0, 0, Fenetre.width(), Fenetre.height());
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TListeExemple()
  {
    Liste->Grille().DelierInterfaceur();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
  TListeExemple(const TListeExemple&) = delete;
  TListeExemple& operator=(const TListeExemple&) = delete;
  TKovalinListe& G() { return Liste->Grille(); }

private:
  TContenuExemple FContenu;
  // The line's place among the four.
  std::size_t Rang(std::uint32_t ANumero) const
  {
    for (std::size_t i = 0; i < Numeros.size(); ++i)
      if (Numeros[i] == ANumero) return i % 4;
    return 0;
  }
};
}  // namespace exemples

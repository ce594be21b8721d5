// Cell, grouping and selection-list descriptors: the text a cell shows, what a typed
// text is read as, under French and American settings.
#include <gtest/gtest.h>
#include <locale.h>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/Type_ListeSelec.h"
#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "tests/console/framework/LocaleEssai.h"

namespace
{
// The expected strings depend on the locale set first, because the number of decimals comes from
// the cell but the separator does not: 3 with two decimals reads "3.00" here.
TEST(TypesListeKovalin, TexteDesCellules)
{
  TLocaleEssai locale("en_US.UTF-8");
  TypeInfosCell nombre = TypeInfosCell::CreateNombre(3, 2);
  EXPECT_EQ(nombre.ToString(), "3.00");
  // The field is written directly after the first ToString, so a value has to be in place before
  // the text is first asked for.
  nombre.FValue = 7;
  EXPECT_EQ(nombre.ToString(), "3.00") << "le texte calculé reste en cache";
  EXPECT_EQ(nombre.FTxtHAlign, taRightJustify);
  EXPECT_EQ(nombre.FFontStyle, fsBold);

  TypeInfosCell duree;
  duree.FDrawCell = dwDuree;
  // A duration is held in days: 1.5 / 24 is 0.0625 day, that is one hour and a half, shown as
  // "01:30".
  duree.FValue = 1.5 / 24.0;
  EXPECT_EQ(duree.ToString(), "01:30");

  TypeInfosCell valeur = TypeInfosCell::CreateValTexte(12.5, "kg", "", 1);
  EXPECT_EQ(valeur.ToString(), "12.5 kg");
  // A non-empty original text wins over the formatted value: it keeps its comma and its missing
  // space even under the American locale, while the cell above is built as value, space, suffix.
  // With an empty suffix, as below, no space trails the number.
  TypeInfosCell origine = TypeInfosCell::CreateValTexte(12.5, "kg", "12,5kg", 1);
  EXPECT_EQ(origine.ToString(), "12,5kg");
  TypeInfosCell seul = TypeInfosCell::CreateValTexte(4, "", "", 0);
  EXPECT_EQ(seul.ToString(), "4");

  TypeInfosCell tel;
  tel.FDrawCell = dwTel;
  tel.FPrefix = "33";
  tel.FTexte = "1 23 45 67 89";
  EXPECT_EQ(tel.ToString(), "(33) 1 23 45 67 89");
  // An HTML cell gives no plain text at all; its markup is obtained through ToHint instead.
  EXPECT_EQ(TypeInfosCell::CreateHtmlStd("<b>x</b>").ToString(), "");
  EXPECT_EQ(TypeInfosCell::CreateStd("abc", taCenter, "aide").ToString(), "abc");

  TypeInfosCell lien = TypeInfosCell::CreateStd("http://exemple", taLeftJustify, "");
  lien.FDrawCell = dwLink;
  // The kind must be set before the style, since SetFontStyle leaves the style at 0 on a link and
  // applies it to the ordinary text cell below.
  lien.SetFontStyle(fsBold);
  EXPECT_EQ(lien.FFontStyle, 0) << "un lien garde son style";
  TypeInfosCell texte = TypeInfosCell::CreateStd("a", taLeftJustify, "");
  texte.SetFontStyle(fsItalic);
  EXPECT_EQ(texte.FFontStyle, fsItalic);

  const TypeInfosCell image = TypeInfosCell::CreateImage("ok.png", taCenter, "aide", taVerticalCenter, "t", taRightJustify);
  EXPECT_EQ(image.FSinglePictureInfo.FKind, pkPng);
  EXPECT_EQ(image.FSinglePictureInfo.FText, "ok.png");
  EXPECT_EQ(image.FHintPng, "aide");
  EXPECT_EQ(TypeInfosCell::DefaultInfoCell(TRect{1, 2, 3, 4}).FCellRect, (TRect{1, 2, 3, 4}));
}

TEST(TypesListeKovalin, PictogrammesDesCellules)
{
  const TypeInfoChar cadenas = TypeInfoChar::CreateFull(0xF023, fsLock, SUP_VALIGN_BAS, fcRed, efsNormal);
  const TPictureInfo p = TPictureInfo::CreateVantorFont(cadenas, taAlignBottom);
  EXPECT_EQ(p.FKind, pkVantor);
  EXPECT_EQ(p.FVAlign, taAlignBottom);
  EXPECT_EQ(p.FInfoChar, cadenas);
  EXPECT_TRUE(p.FText.empty());
  // A PNG picture carries no glyph.
  EXPECT_FALSE(TPictureInfo::CreatePng("CocheVerte", "vu", taAlignTop).FInfoChar.Initialized());

  // The picture and the text get different horizontal alignments, so swapping the two arguments
  // would make the checks below fail.
  TypeInfosCell c = TypeInfosCell::CreateVantorFontInfos(cadenas, taRightJustify, taVerticalCenter, "verrou", taCenter);
  EXPECT_EQ(c.FDrawCell, dwVantorFont);
  EXPECT_EQ(c.FTexte, "verrou");
  EXPECT_EQ(c.FSinglePictureInfo.FKind, pkVantor);
  EXPECT_EQ(c.FSinglePictureInfo.FInfoChar, cadenas);
  EXPECT_EQ(c.FSinglePictureInfo.FVAlign, taVerticalCenter);
  EXPECT_EQ(c.FSinglePicHAlign, taRightJustify);
  EXPECT_EQ(c.FTxtHAlign, taCenter);
  EXPECT_EQ(c.ToString(), "");  // a pictogram cell has no text of its own
}

TEST(TypesListeKovalin, BullesDesCellules)
{
  // The document is declared before the cells because CreateHtmlCache receives its address; it is
  // thus destroyed after them.
  THtmlDocument document;
  document.SetHTMLString("<b>doc</b>");
  struct Cas
  {
    TypeInfosCell Cellule;
    std::string Html;  // empty: the hint is the plain text
    std::string Texte;
  };
  // The third case has the same markup as the first, but in a plain text cell: the hint must stay
  // text, and it is the cell's text, not the "bulle" passed as help.
  Cas cas[] = {
      {TypeInfosCell::CreateHtmlStd("<i>a</i>"), "<i>a</i>", ""},
      {TypeInfosCell::CreateHtmlCache(&document), "<b>doc</b>", ""},
      {TypeInfosCell::CreateStd("<i>a</i>", taLeftJustify, "bulle"), "", "<i>a</i>"},
      {TypeInfosCell::CreateNombre(2, 0), "", "2"},
  };
  for (Cas& c : cas)
  {
    const std::string bulle = c.Cellule.ToHint();
    if (c.Html.empty())
    {
      EXPECT_FALSE(IsKovalinHtml(bulle)) << bulle;  // a plain text never turns into HTML
      EXPECT_EQ(bulle, c.Texte);
      continue;
    }
    ASSERT_TRUE(IsKovalinHtml(bulle)) << bulle;
    // Starting at -1 shows that the 7 checked below was written by the extraction, which falls
    // back on its last argument.
    std::int32_t numero = -1;
    EXPECT_EQ(ExtractKovalinHtml(bulle, numero, 7), c.Html);
    EXPECT_EQ(numero, 7);  // written with the number 0, read back as the default
  }
  EXPECT_EQ(TypeInfosCell::CreateHtmlStd("").ToHint(), "");
}

TEST(TypesListeKovalin, NiveauxDeCumul)
{
  TypeInfoCumul c;
  // Both fields are filled beforehand to show what CreateLevel resets: the buttons are emptied,
  // the article number survives.
  c.NumeroArticle = 9;
  c.BoutonsCumul = {bcPlus};
  // Levels are passed counting from 0 and read back counting from 1, so 0 and 1 become 1 and 2.
  // The line can unfold because its level is below the last one.
  c.CreateLevel(false, 0, 1, dcLigne);
  EXPECT_EQ(c.Level(), 1);
  EXPECT_EQ(c.LevelMax(), 2);
  EXPECT_TRUE(c.EstDeployable());
  EXPECT_TRUE(c.BoutonsCumul.empty());
  EXPECT_EQ(c.NumeroArticle, 9u);
  EXPECT_EQ(c.CustomColIndex, -1);
  EXPECT_TRUE(c.AvecCouleurs);
  // The levels are the same as before, so the title kind alone prevents unfolding.
  c.CreateLevel(false, 0, 1, dcTitre);
  EXPECT_FALSE(c.EstDeployable());
  c.CreateLevel(true, 3, 3, dcLigne);
  EXPECT_FALSE(c.EstDeployable()) << "le dernier niveau ne se déploie pas";
  // The levels 3 and 3 of the previous call are replaced: a single line is back at 1 out of 2.
  c.CreateLigneSeule(true, dcLigneCustom);
  EXPECT_EQ(c.Level(), 1);
  EXPECT_EQ(c.LevelMax(), 2);
  EXPECT_TRUE(c.EstDeploye());
  EXPECT_EQ(TListCoord::Create(-1, -1), TListCoord::Create(-1, -1));
}

struct CasChaine
{
  const char* Texte;
  TypeDrawCell Genre;
  double Valeur;
  std::int32_t Precision;
  const char* Suffixe;
};

void VerifierChaines(const char* ALocale, std::initializer_list<CasChaine> ACas)
{
  TLocaleEssai locale(ALocale);
  for (const CasChaine& cas : ACas)
  {
    const TypeInfosCell c = TypeInfosCell::CreateDepuisChaine(cas.Texte);
    EXPECT_EQ(c.FDrawCell, cas.Genre) << ALocale << " : " << cas.Texte;
    // A text or an empty input has no number to compare, so the zeros in those rows are only
    // fillers.
    if (c.FDrawCell == dwDefault || c.FDrawCell == dwTexte) continue;
    EXPECT_DOUBLE_EQ(c.FValue, cas.Valeur) << ALocale << " : " << cas.Texte;
    EXPECT_EQ(c.FPrecision, cas.Precision) << ALocale << " : " << cas.Texte;
    EXPECT_EQ(c.FSuffix, cas.Suffixe) << ALocale << " : " << cas.Texte;
  }
  // A null argument only queries the setting. The check runs while the test locale is still in
  // force, so it proves that reading a comma does not rely on changing the process separator.
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C") << "le séparateur du processus n'a pas bougé";
}

TEST(TypesListeKovalin, LectureDUnTexteSaisi)
{
  // 12/03/2024 and 03/12/2024: 12 March 2024 in both orders of the two locales.
  constexpr double c12Mars2024 = 45363;
  // Dates count days from 30 December 1899: 1 January 2024 is 45292, and 71 days later gives
  // 45363. The precision follows the decimals typed, 1 for "-3,5", except that the euro amount
  // gets 2 although only one was typed.
  VerifierChaines("fr_FR.UTF-8", {
                                     {"12", dwNombre, 12, 0, ""},
                                     {"-3,5", dwNombre, -3.5, 1, ""},
                                     {"12/03/2024", dwDate, c12Mars2024, 0, ""},
                                     {"08:30", dwTime, 8.5 / 24, 0, ""},
                                     {"12%", dwValTexte, 12, 0, "%"},
                                     {"12,", dwNombre, 12, 0, ""},
                                     {"12,5 €", dwValTexte, 12.5, 2, "€"},
                                     {"12.5", dwNombre, 12.5, 1, ""},
                                     {"abc", dwTexte, 0, 0, ""},
                                     {"1a2b", dwTexte, 0, 0, ""},
                                     {"", dwDefault, 0, 0, ""},
                                 });
  // The comma is still read as a decimal separator here, so "-3,5" is -3.5 as in French; what
  // changes with the locale is the date, month first.
  VerifierChaines("en_US.UTF-8", {
                                     {"12", dwNombre, 12, 0, ""},
                                     {"-3,5", dwNombre, -3.5, 1, ""},
                                     {"-3.25", dwNombre, -3.25, 2, ""},
                                     {"03/12/2024", dwDate, c12Mars2024, 0, ""},
                                     {"12%", dwValTexte, 12, 0, "%"},
                                     {"12,", dwNombre, 12, 0, ""},
                                     {"12,5 €", dwValTexte, 12.5, 2, "€"},
                                     {"abc", dwTexte, 0, 0, ""},
                                     {"", dwDefault, 0, 0, ""},
                                 });
  // The helper's locale objects ended with its calls, so the day-first order is set again for
  // these direct readings.
  TLocaleEssai locale("fr_FR.UTF-8");
  const TypeInfosCell date = TypeInfosCell::CreateDepuisChaine("12/03/2024");
  EXPECT_TRUE(date.FDateFormat.Contient(dfAnnee4Digits));
  EXPECT_EQ(date.FTxtHAlign, taCenter);
  EXPECT_EQ(TypeInfosCell::CreateDepuisChaine("12,5 €").FTexte, "12,5 €");
  EXPECT_EQ(TypeInfosCell::CreateDepuisChaine("31/02/2024").FDrawCell, dwTexte) << "une date impossible reste un texte";
}

TEST(TypeListeSelec, OptionsDeCumul)
{
  TypeOptionsAffichageCumul o;
  // These fields start away from their defaults, otherwise Initialiser could do nothing and still
  // pass.
  o.FBoutonsCumul = {bcPlus};
  o.FEstSelectionnable = true;
  o.FNiveau = 4;
  o.FCustomColIndex = 3;
  o.FAvecCouleurs = false;
  o.Initialiser();
  EXPECT_EQ(o.FCustomColIndex, -1);
  EXPECT_TRUE(o.FAvecCouleurs);
  EXPECT_TRUE(o.FBoutonsCumul.empty());
  EXPECT_FALSE(o.FEstSelectionnable);
  EXPECT_EQ(o.FNiveau, 0);
  EXPECT_EQ(o.FGenreCumul, dcLigne);
  // Unlike TypeInfoCumul above, the levels are read back exactly as passed, 2 and 3.
  o.InitCumulLigne(true, true, 2, 3);
  EXPECT_TRUE(o.FPropagerCoche);
  EXPECT_FALSE(o.FEstSelectionnable);
  EXPECT_TRUE(o.FEstUnCumul);
  EXPECT_EQ(o.FGenreCumul, dcLigneCustom);
  EXPECT_EQ(o.FNiveau, 2);
  EXPECT_EQ(o.FNiveauMax, 3);
  EXPECT_TRUE(o.FEstDeploye);
  EXPECT_EQ(TypeCoordListeSelec::Create(1, 2), TypeCoordListeSelec::Create(1, 2));
  EXPECT_NE(TypeCoordListeSelec::Create(1, 2), TypeCoordListeSelec::Create(2, 1));
}
}  // namespace

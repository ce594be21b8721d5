/*
 * Checks the page set, the document built on it and the list that files pages into documents by
 * name. A page set is ordered by page number and refuses a number it already holds; its copies
 * behave as independent values. The list adds each accepted page to its named document and to one
 * document covering them all, and keeps the bounds of the pages to output. Registration comes
 * first, since those bounds are limited by the pages registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reports/ImpressionDocument.h"
#include "console/reports/SourceImprimableCourrier.h"
#include "framework/core/Exceptions.h"

namespace impression_document_test
{
// Keeps the iteration order, so comparing the result checks sorting as well as content.
std::vector<std::int32_t> DocumentTest_Numeros(const TypeEnsemblePages& APages)
{
  std::vector<std::int32_t> r;
  for (const TPage& p : APages) r.push_back(p.NumeroPage());
  return r;
}

TEST(EnsemblePages, TrieSansDoublonEtGardeLOrientation)
{
  TypeEnsemblePages e;
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_TRUE(e.Add(TPage::Create(3, poLandscape)));
  EXPECT_TRUE(e.Add(TPage::Create(1, poPortrait)));
  EXPECT_TRUE(e.Add(TPage::Create(2, poPortrait)));
  // A page of a number already there is refused, whatever its orientation.
  EXPECT_FALSE(e.Add(TPage::Create(2, poLandscape)));
  EXPECT_EQ(DocumentTest_Numeros(e), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(e.GetPage(1).Orientation(), poPortrait);
  // Negative indexes count from the end: with three pages, -1 is the last, -3 the first, and -4 is
  // out of range just as 3 is.
  EXPECT_EQ(e.GetPage(-1).NumeroPage(), 3);
  EXPECT_EQ(e.GetPage(-1).Orientation(), poLandscape);
  EXPECT_EQ(e.GetPage(-3).NumeroPage(), 1);
  EXPECT_THROW(e.GetPage(3), ERangeError);
  EXPECT_THROW(e.GetPage(-4), ERangeError);
  EXPECT_EQ(e.Items().size(), 3u);
}

TEST(EnsemblePages, RechercheParDichotomie)
{
  TypeEnsemblePages e;
  for (std::int32_t n : {10, 20, 30, 40}) e.Add(TPage::Create(n, poPortrait));
  struct Cas
  {
    std::int32_t Numero;
    bool Trouve;
    std::int32_t Position;
  };
  // On a miss the position is where the page would be inserted: 25 belongs before 30, so 2, and 45
  // goes after the last page, so 4.
  for (const Cas& c : std::vector<Cas>{{5, false, 0}, {10, true, 0}, {25, false, 2}, {40, true, 3}, {45, false, 4}})
  {
    // -9 is no expected position, so a search that left the output unset would show up.
    std::int32_t position = -9;
    EXPECT_EQ(e.Dichotomy(TPage::Create(c.Numero, poPortrait), position), c.Trouve) << c.Numero;
    EXPECT_EQ(position, c.Position) << c.Numero;
    // The set holds portrait pages and is asked for a landscape one: the number alone decides.
    EXPECT_EQ(e.Contains(TPage::Create(c.Numero, poLandscape)), c.Trouve) << c.Numero;
  }
}

TEST(EnsemblePages, CapaciteEtCopiesIndependantes)
{
  TypeEnsemblePages e;
  EXPECT_EQ(e.Capacite(), 0);
  e.Add(TPage::Create(1, poPortrait));
  EXPECT_EQ(e.Capacite(), 8);
  for (std::int32_t n = 2; n <= 9; ++n) e.Add(TPage::Create(n, poPortrait));
  EXPECT_EQ(e.Capacite(), 12);  // 8 + 8 div 2

  // A copy shares the pages until one of them changes.
  TypeEnsemblePages copie = e;
  // Page 0 sorts to the front of the copy. Had the two sets still shared storage, index 0 of e
  // would now give 0 and not 1.
  EXPECT_TRUE(copie.Add(TPage::Create(0, poPortrait)));
  EXPECT_EQ(e.Count(), 9);
  EXPECT_EQ(e.GetPage(0).NumeroPage(), 1);
  EXPECT_EQ(copie.Count(), 10);
  EXPECT_EQ(copie.GetPage(0).NumeroPage(), 0);

  e.Clear();
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(copie.Count(), 10);
  EXPECT_TRUE(e.Add(TPage::Create(5, poPortrait)));
  EXPECT_EQ(DocumentTest_Numeros(e), (std::vector<std::int32_t>{5}));
}

TEST(Document, PagesEtNomDeFichier)
{
  TDocument d("Lettre : M. Dupont/Œuvre?");
  EXPECT_TRUE(d.AjouterPage(3, poPortrait));
  EXPECT_TRUE(d.AjouterPage(1, poPortrait));
  EXPECT_TRUE(d.AjouterPage(2, poPortrait));
  EXPECT_FALSE(d.AjouterPage(2, poPortrait));
  EXPECT_EQ(DocumentTest_Numeros(d.Pages()), (std::vector<std::int32_t>{1, 2, 3}));
  // The colon, slash and question mark are dropped and the ligature becomes two letters. The
  // spaces on both sides of the colon stay, hence two in a row.
  EXPECT_EQ(d.NomEnAscii(), "Lettre  M. DupontOEuvre");
}

class ListeDocuments : public ::testing::Test
{
protected:
  bool Ajouter(const std::string& ANom, std::int32_t ANumero)
  {
    return Liste.AjouterPage(ANom, ANumero, poPortrait, false, TypeListeDestinatairesCourrier());
  }
  TListeDocuments Liste;
};

TEST_F(ListeDocuments, DocumentsParNomEtPageDejaEnregistree)
{
  EXPECT_EQ(Liste.NumeroPremierePage(), 0);
  EXPECT_EQ(Liste.NumeroDernierePage(), 0);
  EXPECT_TRUE(Ajouter("A", 4));
  // The first bound starts at 1 although the only page is number 4: it is not the lowest number
  // registered.
  EXPECT_EQ(Liste.NumeroPremierePage(), 1);
  EXPECT_TRUE(Ajouter("  ", 5));
  // A page finished twice is registered once, under its first name.
  EXPECT_FALSE(Ajouter("B", 4));
  ASSERT_EQ(Liste.Count(), 2);
  EXPECT_EQ(Liste.GetValeur(0)->Nom(), "A");
  EXPECT_EQ(Liste.GetValeur(1)->Nom(), "DocumentSansNom");
  EXPECT_EQ(Liste.GetValeur(2), nullptr);
  EXPECT_EQ(Liste.GetValeur(-1), nullptr);
  EXPECT_EQ(Liste.NumeroDernierePage(), 5);

  // Names are trimmed and compared exactly.
  EXPECT_TRUE(Ajouter(" A ", 2));
  EXPECT_TRUE(Ajouter("a", 3));
  ASSERT_EQ(Liste.Count(), 3);
  EXPECT_EQ(DocumentTest_Numeros(Liste.GetValeur(0)->Pages()), (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(Liste.GetValeur(2)->Nom(), "a");
  EXPECT_EQ(Liste.NombrePagesTotal(), 4);
  EXPECT_EQ(Liste.NombrePagesDocumentCourant(), 1);
  EXPECT_EQ(DocumentTest_Numeros(Liste.DocumentUnique().Pages()), (std::vector<std::int32_t>{2, 3, 4, 5}));
  // The last page number is the highest registered, not the last one.
  EXPECT_EQ(Liste.NumeroDernierePage(), 5);
}

TEST_F(ListeDocuments, CadreAdresseDeLaDernierePageEnregistree)
{
  Liste.AjouterPage("A", 1, poPortrait, true, TypeListeDestinatairesCourrier());
  EXPECT_TRUE(Liste.GetValeur(0)->AvecCadreAdresse());
  Liste.AjouterPage("A", 2, poLandscape, false, TypeListeDestinatairesCourrier());
  // The flag is overwritten by each accepted page, not combined with the earlier ones.
  EXPECT_FALSE(Liste.GetValeur(0)->AvecCadreAdresse());
  EXPECT_EQ(Liste.GetValeur(0)->Pages().GetPage(1).Orientation(), poLandscape);
}

TEST_F(ListeDocuments, DestinatairesDeLaDernierePageEnregistree)
{
  TypeDestinataireImpressionCourrier dupont, martin;
  dupont.Nom = "Dupont";
  martin.Nom = "Martin";
  // Assign: the record has no order of its own for Append to check.
  TypeListeDestinatairesCourrier premiers, seconds;
  premiers.Assign({dupont});
  seconds.Assign({martin, dupont});
  Liste.AjouterPage("Lettre", 1, poPortrait, true, premiers);
  Liste.AjouterPage("Lettre", 2, poPortrait, true, seconds);
  const TypeListeDestinatairesCourrier& d = Liste.GetValeur(0)->Destinataires();
  // The second list replaces the first; a merge would have given three entries, or kept Dupont in
  // front.
  ASSERT_EQ(d.Count, 2);
  EXPECT_EQ(d.GetValue(0).Nom, "Martin");
  EXPECT_EQ(d.GetValue(1).Nom, "Dupont");
  // A copy: the caller's list may change afterwards.
  seconds.Clear();
  EXPECT_EQ(Liste.GetValeur(0)->Destinataires().Count, 2);
  // A page refused leaves the recipients as they were.
  EXPECT_FALSE(Liste.AjouterPage("Lettre", 2, poPortrait, true, premiers));
  EXPECT_EQ(Liste.GetValeur(0)->Destinataires().Count, 2);
}

TEST_F(ListeDocuments, BornesDePages)
{
  for (std::int32_t n = 1; n <= 7; ++n) Ajouter(n <= 3 ? "A" : "B", n);
  struct Cas
  {
    const char* Nom;
    std::int32_t Premiere, Derniere;  // 0: not set
    std::int32_t AttenduPremiere, AttenduDerniere;
  };
  const std::vector<Cas> table = {
      {"premiere 0", 0, -1, 1, 7},      {"premiere -5", -5, -1, 1, 7},   {"derniere 12", -1, 12, 1, 7},
      {"derniere 0", -1, 0, 1, 1},      {"premiere 9", 9, -1, 7, 7},     {"5 puis derniere 3", 5, 3, 3, 3},
      {"3 puis derniere 6", 3, 6, 3, 6}, {"premiere 4", 4, -1, 4, 7},
  };
  for (const Cas& c : table)
  {
    // Both bounds are reset for each row, because one setter can move the other bound and would
    // carry over into the next case.
    Liste.SetPremierePage(1);
    Liste.SetDernierePage(7);
    // -1 means that the setter is not called in this row. A 0 does reach it and is raised to 1,
    // while 9 is lowered to 7, the highest page. A last page of 3 after a first page of 5 pulls
    // the first down to 3.
    if (c.Premiere != -1) Liste.SetPremierePage(c.Premiere);
    if (c.Derniere != -1) Liste.SetDernierePage(c.Derniere);
    EXPECT_EQ(Liste.NumeroPremierePage(), c.AttenduPremiere) << c.Nom;
    EXPECT_EQ(Liste.NumeroDernierePage(), c.AttenduDerniere) << c.Nom;
  }
  // The first page pushes the last one up.
  Liste.SetDernierePage(2);
  Liste.SetPremierePage(6);
  EXPECT_EQ(Liste.NumeroDernierePage(), 6);
}

TEST_F(ListeDocuments, ClearVideToutSaufLeDocumentUnique)
{
  Ajouter("A", 1);
  Ajouter("B", 2);
  Liste.Clear();
  EXPECT_EQ(Liste.Count(), 0);
  EXPECT_EQ(Liste.NombrePagesTotal(), 0);
  EXPECT_EQ(Liste.NombrePagesDocumentCourant(), 0);
  // The overall document can still be reached after Clear, but it has lost its pages.
  EXPECT_TRUE(Liste.DocumentUnique().Pages().IsEmpty());
  EXPECT_EQ(Liste.NumeroPremierePage(), 0);
  EXPECT_EQ(Liste.NumeroDernierePage(), 0);
  // The same page numbers can be registered again.
  EXPECT_TRUE(Ajouter("A", 1));
}
}  // namespace impression_document_test

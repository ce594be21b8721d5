/*
 * Checks the printing option classes: their defaults, the keys they store, the values they read
 * back, and the conversion of fonts and margins to pixels and millimetres. Storage tests fill an
 * options object and call EcrireProps; the resulting TProprietes set is either flattened to text
 * lines and compared with a complete list, or given to a new object through LireProps. Pixel tests
 * depend on one shared current converter, which OptionsAvecConvertisseur installs before each test
 * and releases afterwards. Margins that come from a real print queue are tested against one print
 * server shared by the OptionsImprimanteCups suite, and skipped when it has not started.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/printing/ImpressionDessin.h"
#include "console/printing/Imprimante.h"
#include "console/reports/ImpressionOptions.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Proprietes.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_options_test
{
// One line per value, nodes included, in the set's order: "path kind value".
void OptionsTest_Dump(const TProprietes& AProps, const std::string& APrefixe, std::vector<std::string>& ALignes)
{
  // Lines follow the index order of the set. The expected lists in the tests are therefore
  // order-sensitive, and they show the names sorted within each node.
  for (std::int32_t i = 0; i < AProps.NbProprietes(); ++i)
  {
    std::string nom;
    TProprietes::TypeValeurProp v;
    AProps.GetPropNumero(i, nom, v);
    // The dot goes in only below the root: "Marges" under the prefix "Page" gives "Page.Marges",
    // while "Orientation" at the root stays as it is.
    const std::string chemin = APrefixe.empty() ? nom : APrefixe + "." + nom;
    switch (v.TypeProp)
    {
      case TProprietes::tvProprietes:
        // A node gets its own line before its children, so an empty node is still visible in the
        // dump.
        ALignes.push_back(chemin + " noeud");
        OptionsTest_Dump(*v.VProprietes, chemin, ALignes);
        break;
      // Signed and unsigned integers get different words. A key whose stored kind changes then
      // fails the comparison even if its number is the same, which matters because some keys are
      // read back in one kind only.
      case TProprietes::tvInteger: ALignes.push_back(chemin + " entier " + std::to_string(v.VInteger)); break;
      case TProprietes::tvCardinal: ALignes.push_back(chemin + " cardinal " + std::to_string(v.VCardinal)); break;
      case TProprietes::tvDouble:
      {
        // %g drops trailing zeros, so 1.0 gives "1" and 1.5 gives "1.5", where std::to_string
        // would give "1.000000". It keeps six significant digits, so differences beyond that do
        // not show.
        char texte[32];
        std::snprintf(texte, sizeof texte, "%g", v.VDouble);
        ALignes.push_back(chemin + " double " + texte);
        break;
      }
      case TProprietes::tvString: ALignes.push_back(chemin + " chaine \"" + v.VString + "\""); break;
      case TProprietes::tvBoolean: ALignes.push_back(chemin + (v.VBoolean ? " booleen vrai" : " booleen faux")); break;
      // Kinds without a case of their own are listed without their value, so an unexpected kind
      // shows up in the comparison instead of vanishing.
      default: ALignes.push_back(chemin + " autre"); break;
    }
  }
}

// Starts the recursion with an empty prefix, which is what marks the root level.
std::vector<std::string> OptionsTest_Dump(const TProprietes& AProps)
{
  std::vector<std::string> r;
  OptionsTest_Dump(AProps, "", r);
  return r;
}

// Writes into a set that starts empty, so the dump holds exactly what the class wrote and nothing
// left from elsewhere. The class only needs a const EcrireProps, and a temporary object can be
// passed.
template <class T>
std::vector<std::string> OptionsTest_DumpEcrit(const T& AOptions)
{
  TProprietes p;
  AOptions.EcrireProps(p);
  return OptionsTest_Dump(p);
}

// A converter of 600 dpi (or another resolution given by hand) for the generation.
class OptionsAvecConvertisseur : public ::testing::Test
{
protected:
  // Same resolution on both axes by default; tests that must tell the axes apart call Resolution
  // again with two different values.
  void SetUp() override { Resolution(600, 600); }
  // The converter is shared state outside the fixture, so it is released here to keep it from
  // reaching the next test.
  void TearDown() override { LibererConvertisseurCourant(); }
  static void Resolution(std::int32_t AX, std::int32_t AY)
  {
    // The manual kind takes its resolution from the next line instead of from a device, so the
    // expected pixel counts do not depend on an installed printer.
    auto c = std::make_unique<TConvertisseurUnitesImp>(ghcManuel);
    c->SetPixelsPerInchPrinter(TSize{AX, AY});
    // Ownership moves to the shared slot; the local pointer is empty afterwards. A second call in
    // the same test replaces the converter installed by SetUp.
    DefinirConvertisseurCourant(std::move(c));
  }
};

// ---------------------------------------------------------------------------
// Report options

TEST(OptionsRapport, ValeursParDefaut)
{
  TOptionsRapport o;
  EXPECT_EQ(o.Orientation(), poLandscape);
  EXPECT_EQ(o.GetZoomApercu(poPortrait), 100);
  EXPECT_EQ(o.GetZoomApercu(poLandscape), 100);
  EXPECT_TRUE(o.AvecDate());
  EXPECT_TRUE(o.AvecPage());
  EXPECT_FALSE(o.AvecBase());
  EXPECT_TRUE(o.AvecNomEtab());
  EXPECT_TRUE(o.AvecPied());
  EXPECT_TRUE(o.AvecCopyright());
  EXPECT_FALSE(o.GestionRectoVerso());
  EXPECT_EQ(o.NbRepetitionsPourMassicotage(), 1);
  EXPECT_EQ(o.MargesPage().Unite(), impCentimetre);
  // The index runs over the four sides; it is added to the message so that a failure tells which
  // side is wrong.
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(o.MargesPage().GetValeur(i), 1.0) << i;
  EXPECT_DOUBLE_EQ(o.TaillesEnteteEtPied().Haut(), 0.5);
  EXPECT_DOUBLE_EQ(o.TaillesEnteteEtPied().Bas(), 0.5);
  EXPECT_DOUBLE_EQ(o.MargePiedPage().Vertical(), 0.3);
  EXPECT_DOUBLE_EQ(o.GouttieresMassicotage().Horizontal(), 1.0);
  EXPECT_DOUBLE_EQ(o.GouttieresMassicotage().Vertical(), 1.0);
  // Both fonts are visited through pointers to the object's own members, so no copy is compared.
  // They must share the same defaults.
  for (const TPoliceImpression* p : {&o.PoliceEntete(), &o.PolicePied()})
  {
    EXPECT_EQ(p->Nom(), "Arial");
    EXPECT_EQ(p->TailleSouhaitee(), 8);
    EXPECT_EQ(p->TailleMin(), 5);
  }
}

TEST(OptionsRapport, ClesEcrites)
{
  TOptionsRapport o;
  // Three values are moved away from their defaults so that the list proves current values are
  // written: the footer, the portrait zoom and the top margin.
  o.SetPied({"Ligne 1", "Ligne 2"});
  o.SetZoomApercu(poPortrait, 80);
  o.MargesPage().SetHaut(1.5);
  // The whole list is compared, so an added, missing, renamed or retyped key fails. The footer's
  // lines become one string joined by CR LF with no separator at the end, and orientation is
  // stored as a number, 1 for landscape.
  EXPECT_EQ(OptionsTest_DumpEcrit(o), (std::vector<std::string>{
                                          "Orientation entier 1",
                                          "Page noeud",
                                          "Page.AvecPied booleen vrai",
                                          "Page.Entete noeud",
                                          "Page.Entete.Date booleen vrai",
                                          "Page.Entete.NomBase booleen faux",
                                          "Page.Entete.NomEtablissement booleen vrai",
                                          "Page.Entete.NumPage booleen vrai",
                                          "Page.Entete.Photo booleen faux",
                                          "Page.Marges noeud",
                                          "Page.Marges.Bas double 1",
                                          "Page.Marges.Droite double 1",
                                          "Page.Marges.Gauche double 1",
                                          "Page.Marges.Haut double 1.5",
                                          "Page.Pied chaine \"Ligne 1\r\nLigne 2\"",
                                          "PolicePied noeud",
                                          "PolicePied.Nom chaine \"Arial\"",
                                          "PolicePied.TailleMin entier 5",
                                          "PolicePied.TailleSouhaitee entier 8",
                                          "ZoomApercu noeud",
                                          "ZoomApercu.Paysage entier 100",
                                          "ZoomApercu.Portrait entier 80",
                                      }));
}

TEST(OptionsRapport, RelectureDesClesEtChampsNonPersistes)
{
  // Each stored value set below differs from its default, so a key that is not written or not read
  // leaves the default in the second object and fails its check.
  TOptionsRapport o;
  o.SetOrientation(poPortrait);
  o.SetAvecBase(true);
  o.SetAvecPhoto(true);
  o.SetAvecNomEtab(false);
  o.SetAvecPage(false);
  o.SetAvecDate(false);
  o.SetAvecPied(false);
  // The empty middle line checks that joining and splitting keep blank lines inside the text:
  // three lines must come back, not two.
  o.SetPied({"Pied", "", "fin"});
  // The four sides get four different numbers so that two swapped keys would be noticed.
  o.MargesPage().SetHaut(2);
  o.MargesPage().SetBas(3);
  o.MargesPage().SetGauche(4);
  o.MargesPage().SetDroite(5);
  // The sides are stored as plain numbers without their unit: 2 set here in inches is read back as
  // 2 in an object whose unit is still the centimetre.
  o.MargesPage().SetUnite(impInch);
  o.PolicePied().SetNom("Liberation Serif");
  o.PolicePied().SetTailleSouhaitee(11);
  o.PolicePied().SetTailleMin(4);
  o.PoliceEntete().SetNom("Courier");
  o.SetZoomApercu(poPortrait, 40);
  o.SetZoomApercu(poLandscape, 240);
  o.SetNomDuJob("job");
  o.SetDebugTrace(true);
  TProprietes p;
  o.EcrireProps(p);

  // Reading goes into a new object, so nothing can come from values already set in the first one.
  TOptionsRapport lu;
  lu.LireProps(p);
  EXPECT_EQ(lu.Orientation(), poPortrait);
  EXPECT_TRUE(lu.AvecBase());
  EXPECT_TRUE(lu.AvecPhoto());
  EXPECT_FALSE(lu.AvecNomEtab());
  EXPECT_FALSE(lu.AvecPage());
  EXPECT_FALSE(lu.AvecDate());
  EXPECT_FALSE(lu.AvecPied());
  EXPECT_EQ(lu.Pied(), (std::vector<std::string>{"Pied", "", "fin"}));
  EXPECT_DOUBLE_EQ(lu.MargesPage().Haut(), 2);
  EXPECT_DOUBLE_EQ(lu.MargesPage().Bas(), 3);
  EXPECT_DOUBLE_EQ(lu.MargesPage().Gauche(), 4);
  EXPECT_DOUBLE_EQ(lu.MargesPage().Droite(), 5);
  EXPECT_EQ(lu.PolicePied().Nom(), "Liberation Serif");
  EXPECT_EQ(lu.PolicePied().TailleSouhaitee(), 11);
  EXPECT_EQ(lu.PolicePied().TailleMin(), 4);
  EXPECT_EQ(lu.GetZoomApercu(poPortrait), 40);
  EXPECT_EQ(lu.GetZoomApercu(poLandscape), 240);
  // Not persisted: the margins' unit, the header font, the job name, the debug frames.
  EXPECT_EQ(lu.MargesPage().Unite(), impCentimetre);
  EXPECT_EQ(lu.PoliceEntete().Nom(), "Arial");
  EXPECT_EQ(lu.NomDuJob(), "");
  EXPECT_FALSE(lu.DebugTrace());
}

TEST(OptionsRapport, ClesAbsentesGardentLeurValeur)
{
  TProprietes p;
  // A dotted name reaches a key inside nested nodes, in the same notation as the dump. Only the
  // bottom margin is present, so the top one must keep its default of 1.0.
  p.Ajouter("Page.Marges.Bas", 2.5);
  // Mixes CR LF and a lone LF as separators and ends with one. Both must split, and the final
  // separator must not add a fourth, empty line.
  p.Ajouter("Page.Pied", std::string("a\r\nb\nc\r\n"));
  TOptionsRapport o;
  o.SetPied({"ancien"});
  o.LireProps(p);
  EXPECT_DOUBLE_EQ(o.MargesPage().Haut(), 1.0);
  EXPECT_DOUBLE_EQ(o.MargesPage().Bas(), 2.5);
  EXPECT_EQ(o.Pied(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(o.Orientation(), poLandscape);
  EXPECT_EQ(o.PolicePied().TailleSouhaitee(), 8);

  // No footer key: the lines stay; an empty footer text empties them.
  TOptionsRapport o2;
  o2.SetPied({"ancien"});
  // The same object is read twice, first from a set without the key and then with it, to show that
  // an absent key and an empty text are handled differently.
  TProprietes vide;
  o2.LireProps(vide);
  EXPECT_EQ(o2.Pied(), (std::vector<std::string>{"ancien"}));
  vide.Ajouter("Page.Pied", std::string());
  o2.LireProps(vide);
  EXPECT_TRUE(o2.Pied().empty());
}

// A header is present if the date or the page number is on, if the base flag is on with a
// non-blank base name, if the establishment flag is on with a non-blank left text, or if the
// version is temporary. A flag without its text, or a text without its flag, is not enough.
TEST(OptionsRapport, EnTetePagePresente)
{
  struct Cas
  {
    const char* Nom;
    bool Date, Page, Base;
    const char* NomBase;
    bool NomEtab;
    const char* Gauche;
    bool Temporaire;
    bool Attendu;
  };
  const std::vector<Cas> table = {
      {"date", true, false, false, "", false, "", false, true},
      {"page", false, true, false, "", false, "", false, true},
      {"rien", false, false, false, "", false, "", false, false},
      {"base nommee", false, false, true, "Base", false, "", false, true},
      {"base sans nom", false, false, true, "  ", false, "", false, false},
      {"nom de base sans drapeau", false, false, false, "Base", false, "", false, false},
      {"etablissement", false, false, false, "", true, "Lycée", false, true},
      {"etablissement vide", false, false, false, "", true, " ", false, false},
      {"etablissement vide, version temporaire", false, false, false, "", true, "", true, true},
      {"texte sans drapeau", false, false, false, "", false, "Lycée", false, false},
      {"version temporaire seule", false, false, false, "", false, "", true, true},
  };
  for (const Cas& c : table)
  {
    TOptionsRapport o;
    // The date, page and establishment flags are on by default, so they are set explicitly for
    // each row. Left alone, the first two would give a header in each case.
    o.SetAvecDate(c.Date);
    o.SetAvecPage(c.Page);
    o.SetAvecBase(c.Base);
    o.SetNomBase(c.NomBase);
    o.SetAvecNomEtab(c.NomEtab);
    o.SetEnteteGauche(c.Gauche);
    o.SetVersionTemporaireOrigineClientServeur(c.Temporaire);
    EXPECT_EQ(o.EnTetePagePresente(), c.Attendu) << c.Nom;
  }
}

// ---------------------------------------------------------------------------
// Printable options

TEST(OptionsImprimable, ValeursParDefautEtClesEcrites)
{
  TOptionsImprimable o;
  EXPECT_EQ(o.Titre(), "Titre non précisé");
  EXPECT_EQ(o.RenduTitre().Alignement(), taCenter);
  EXPECT_EQ(o.RenduTitre().StylePolice(), fsBold);
  EXPECT_EQ(o.RenduTitre().Police().TailleSouhaitee(), 12);
  EXPECT_EQ(o.RenduTitre().Police().TailleMin(), 5);
  EXPECT_DOUBLE_EQ(o.RenduTitre().MargeTitre().Vertical(), 0.1);
  EXPECT_DOUBLE_EQ(o.RenduTitre().MargeSousTitre().Vertical(), 0.1);
  EXPECT_DOUBLE_EQ(o.MargesTexte().Gauche(), 0.04);
  EXPECT_DOUBLE_EQ(o.MargesTexte().Haut(), 0.05);
  EXPECT_DOUBLE_EQ(o.MargesTexte().Droite(), 0.04);
  EXPECT_DOUBLE_EQ(o.MargesTexte().Bas(), 0.05);
  EXPECT_DOUBLE_EQ(o.MargeCommentaire().Vertical(), 0.05);
  EXPECT_DOUBLE_EQ(o.GouttieresBlocs().Horizontal(), 1.0);
  EXPECT_EQ(o.Police().TailleMin(), 3);
  EXPECT_EQ(o.PoliceCommentaire().TailleMin(), 3);
  EXPECT_EQ(o.GestionRenvois(), impRenvoisAucun);

  // Enumerations are stored as their number, so this value appears as 2 in the list below.
  // Reordering the enumerators would change the meaning of sets already stored.
  o.SetGestionRenvois(impRenvoisApresPage);
  // The two model identifiers get different values because they go to different nodes, Pied and
  // Entete, and a mix-up would otherwise not show.
  o.SetIdentModelePied(7);
  o.SetIdentModeleEnteteEtab(9);
  // The list also fixes what is left out: the title, the text margins and the title's alignment
  // and style have no key.
  EXPECT_EQ(OptionsTest_DumpEcrit(o), (std::vector<std::string>{
                                          "Entete noeud",
                                          "Entete.IdentModeleEnteteEtablissement cardinal 9",
                                          "EstRenvoisParBloc booleen faux",
                                          "GestionRenvois entier 2",
                                          "Pied noeud",
                                          "Pied.IdentModelePied cardinal 7",
                                          "Police noeud",
                                          "Police.Nom chaine \"Arial\"",
                                          "Police.TailleMin entier 3",
                                          "Police.TailleSouhaitee entier 8",
                                          "PoliceCommentaire noeud",
                                          "PoliceCommentaire.Nom chaine \"Arial\"",
                                          "PoliceCommentaire.TailleMin entier 3",
                                          "PoliceCommentaire.TailleSouhaitee entier 8",
                                          "RenduTitre noeud",
                                          "RenduTitre.Police noeud",
                                          "RenduTitre.Police.Nom chaine \"Arial\"",
                                          "RenduTitre.Police.TailleMin entier 5",
                                          "RenduTitre.Police.TailleSouhaitee entier 12",
                                      }));
}

TEST(OptionsImprimable, Relecture)
{
  // Each of the three fonts has a different field changed, so fonts read from one another's node
  // would be noticed.
  TOptionsImprimable o;
  o.SetGestionRenvois(impRenvoisCumulesALaFin);
  o.SetEstRenvoisParBloc(true);
  o.Police().SetNom("Police");
  o.RenduTitre().Police().SetTailleSouhaitee(20);
  o.PoliceCommentaire().SetTailleMin(2);
  o.SetIdentModelePied(7);
  o.SetIdentModeleEnteteEtab(9);
  o.SetTitre("Titre");
  TProprietes p;
  o.EcrireProps(p);
  TOptionsImprimable lu;
  lu.LireProps(p);
  EXPECT_EQ(lu.GestionRenvois(), impRenvoisCumulesALaFin);
  EXPECT_TRUE(lu.EstRenvoisParBloc());
  EXPECT_EQ(lu.Police().Nom(), "Police");
  EXPECT_EQ(lu.RenduTitre().Police().TailleSouhaitee(), 20);
  EXPECT_EQ(lu.PoliceCommentaire().TailleMin(), 2);
  EXPECT_EQ(lu.IdentModelePied(), 7u);
  EXPECT_EQ(lu.IdentModeleEnteteEtab(), 9u);
  EXPECT_EQ(lu.Titre(), "Titre non précisé");  // not persisted
}

// Only the unsigned 32-bit kind is accepted for this key, the kind EcrireProps writes. The same
// number 12 stored as a signed 32-bit or 64-bit integer is ignored, and the object keeps what it
// had.
TEST(OptionsImprimable, ModeleDePiedLuSeulementEnCardinal)
{
  struct Cas
  {
    const char* Nom;
    TProprietes::TypeValeurProp Valeur;
    std::uint32_t Attendu;
  };
  const std::vector<Cas> table = {
      {"cardinal", TProprietes::TypeValeurProp(std::uint32_t{12}), 12},
      {"entier", TProprietes::TypeValeurProp(std::int32_t{12}), 3},
      {"entier 64", TProprietes::TypeValeurProp(std::int64_t{12}), 3},
  };
  for (const Cas& c : table)
  {
    TProprietes p;
    p.Ajouter("Pied.IdentModelePied", c.Valeur);
    TOptionsImprimable o;
    // 3 marks the value held before reading, so the result tells "ignored" (3) from "read" (12).
    o.SetIdentModelePied(3);
    o.LireProps(p);
    EXPECT_EQ(o.IdentModelePied(), c.Attendu) << c.Nom;
  }
}

// ---------------------------------------------------------------------------
// Target options

TEST(OptionsCible, ValeursParDefaut)
{
  // The target classes share the same image settings but start from different ones: an image is a
  // custom 1024 x 768 in pixels, a PDF or a mail an A4 page.
  TOptionsCibleImage image;
  EXPECT_EQ(image.RenduImage().FormatDocument(), impPersonnalise);
  EXPECT_EQ(image.RenduImage().TailleDocumentPersonnaliseX(), 1024);
  EXPECT_EQ(image.RenduImage().TailleDocumentPersonnaliseY(), 768);
  EXPECT_EQ(image.RenduImage().UniteDocumentPersonnalise(), imgPixel);
  EXPECT_EQ(image.RenduImage().TailleMaxDocPerso(), 3000);
  EXPECT_EQ(image.RenduImage().TailleMinDocPerso(), 100);
  EXPECT_FALSE(image.UnDocumentParRessource());
  EXPECT_FALSE(image.DeclencherAlerteCible());
  EXPECT_EQ(image.LimiteAlerteCible(), 0);
  EXPECT_EQ(image.MargesNonImprimable().Unite(), impCentimetre);

  TOptionsCiblePDF pdf;
  EXPECT_EQ(pdf.RenduImage().FormatDocument(), impA4);
  EXPECT_EQ(pdf.RenduImage().UniteDocumentPersonnalise(), imgMillimetre);
  EXPECT_FALSE(pdf.PDFModifiable());
  EXPECT_TRUE(pdf.PDFImprimable());
  EXPECT_FALSE(pdf.PDFProtegeParMdp());
  EXPECT_TRUE(pdf.AutorisePDFImprimable());
  EXPECT_EQ(pdf.PDFMotDePasse(), "");
  EXPECT_FALSE(pdf.InclurePolices());
  EXPECT_EQ(pdf.Repertoire(), "");
  EXPECT_FALSE(pdf.OuvertureDossier());
  EXPECT_FALSE(pdf.OuvertureFichier());
  EXPECT_TRUE(pdf.ConfirmationRepertoire());

  TOptionsCibleCourrier courrier;
  EXPECT_EQ(courrier.RenduImage().FormatDocument(), impA4);

  TOptionsCibleImprimante imprimante;
  EXPECT_EQ(imprimante.NbCopies(), 1);
  EXPECT_EQ(imprimante.FormatPapier(), 0);
  EXPECT_FALSE(imprimante.CopiesTriees());
  EXPECT_EQ(imprimante.Qualite(), 0);
  EXPECT_TRUE(imprimante.FormatPapierDisponible().empty());
  EXPECT_FALSE(imprimante.NoirEtBlanc());
  EXPECT_FALSE(imprimante.LisibiliteNoirEtBlanc());
}

TEST(OptionsCible, ClesEcritesParClasse)
{
  // The base class writes a single key. It reappears in the lists of the derived classes below,
  // which shows that they add their own keys to those of the base.
  TOptionsCible base;
  EXPECT_EQ(OptionsTest_DumpEcrit(base), (std::vector<std::string>{"UnDocumentParRessource booleen faux"}));

  TOptionsCibleImprimante imprimante;
  imprimante.SetFormatPapier(9);
  imprimante.SetCopiesTriees(true);
  EXPECT_EQ(OptionsTest_DumpEcrit(imprimante), (std::vector<std::string>{
                                                   "CopiesTriees booleen vrai",
                                                   "FormatPapier entier 9",
                                                   "LisibiliteNoirEtBlanc booleen faux",
                                                   "NoirEtBlanc booleen faux",
                                                   "UnDocumentParRessource booleen faux",
                                               }));

  const std::vector<std::string> image = {
      "FormatDocument entier 3",
      "TailleDocumentPersonnaliseX entier 1024",
      "TailleDocumentPersonnaliseY entier 768",
      "UnDocumentParRessource booleen faux",
      "UniteDocumentPersonnalise entier 1",
  };
  // Format 3 is the custom one and unit 1 is the pixel, matching this class's defaults.
  EXPECT_EQ(OptionsTest_DumpEcrit(TOptionsCibleImage()), image);
  TOptionsCibleCourrier courrier;
  std::vector<std::string> attendu = image;
  // A mail target writes the same keys and differs only in its format, 1 for A4. Index 0 relies on
  // FormatDocument sorting first in the list.
  attendu[0] = "FormatDocument entier 1";
  EXPECT_EQ(OptionsTest_DumpEcrit(courrier), attendu);

  // The PDF keys, but the password's value, which is enciphered with a random prefix.
  TOptionsCiblePDF pdf;
  // Set away from its default so that the list shows one true value that comes from the object.
  pdf.SetOuvertureDossier(true);
  TProprietes p;
  pdf.EcrireProps(p);
  p.Affecter("PDFMdP", std::string("<chiffré>"));
  EXPECT_EQ(OptionsTest_Dump(p), (std::vector<std::string>{
                                     "FormatDocument entier 1",
                                     "InclurePolices booleen faux",
                                     "OuvertureDossier booleen vrai",
                                     "PDFImprimable booleen vrai",
                                     "PDFMdP chaine \"<chiffré>\"",
                                     "PDFModifiable booleen faux",
                                     "PDFProtegeParMdp booleen faux",
                                     "TailleDocumentPersonnaliseX entier 1024",
                                     "TailleDocumentPersonnaliseY entier 768",
                                     "UnDocumentParRessource booleen faux",
                                     "UniteDocumentPersonnalise entier 0",
                                 }));
}

TEST(OptionsCible, RelectureParClasse)
{
  // As for the report options, the stored fields are moved off their defaults, so a key that is
  // skipped on either side fails.
  TOptionsCiblePDF pdf;
  pdf.SetUnDocumentParRessource(true);
  pdf.RenduImage().SetFormatDocument(impA3);
  pdf.RenduImage().SetTailleDocumentPersonnaliseX(2000);
  pdf.RenduImage().SetTailleDocumentPersonnaliseY(1500);
  pdf.RenduImage().SetUniteDocumentPersonnalise(imgPixel);
  pdf.SetPDFModifiable(true);
  pdf.SetPDFImprimable(false);
  pdf.SetPDFProtegeParMdp(true);
  pdf.SetInclurePolices(true);
  pdf.SetOuvertureDossier(true);
  pdf.SetOuvertureFichier(true);
  TProprietes p;
  pdf.EcrireProps(p);
  TOptionsCiblePDF lu;
  lu.LireProps(p);
  EXPECT_TRUE(lu.UnDocumentParRessource());
  EXPECT_EQ(lu.RenduImage().FormatDocument(), impA3);
  EXPECT_EQ(lu.RenduImage().TailleDocumentPersonnaliseX(), 2000);
  EXPECT_EQ(lu.RenduImage().TailleDocumentPersonnaliseY(), 1500);
  EXPECT_EQ(lu.RenduImage().UniteDocumentPersonnalise(), imgPixel);
  EXPECT_TRUE(lu.PDFModifiable());
  EXPECT_FALSE(lu.PDFImprimable());
  EXPECT_TRUE(lu.PDFProtegeParMdp());
  EXPECT_TRUE(lu.InclurePolices());
  EXPECT_TRUE(lu.OuvertureDossier());
  EXPECT_FALSE(lu.OuvertureFichier());  // not persisted

  // The printer target gets its own set, since the classes share key names such as
  // UnDocumentParRessource.
  TOptionsCibleImprimante imprimante;
  imprimante.SetCopiesTriees(true);
  imprimante.SetFormatPapier(256);
  imprimante.SetNoirEtBlanc(true);
  imprimante.SetLisibiliteNoirEtBlanc(true);
  imprimante.SetNbCopies(4);
  TProprietes pi;
  imprimante.EcrireProps(pi);
  TOptionsCibleImprimante imprimanteLue;
  imprimanteLue.LireProps(pi);
  EXPECT_TRUE(imprimanteLue.CopiesTriees());
  EXPECT_EQ(imprimanteLue.FormatPapier(), 256);
  EXPECT_TRUE(imprimanteLue.NoirEtBlanc());
  EXPECT_TRUE(imprimanteLue.LisibiliteNoirEtBlanc());
  EXPECT_EQ(imprimanteLue.NbCopies(), 1);  // not persisted
}

TEST(OptionsCible, TailleLueDansImageHTML)
{
  TProprietes p;
  // The outer and inner nodes hold different formats, 0 for A5 and 2 for A3, so the result tells
  // which one was read. The inner one must win.
  p.Ajouter("FormatDocument", std::int32_t{0});
  p.Ajouter("TailleDocumentPersonnaliseX", std::int32_t{500});
  p.Ajouter("UnDocumentParRessource", true);
  p.Ajouter("ImageHTML.FormatDocument", std::int32_t{2});
  p.Ajouter("ImageHTML.TailleDocumentPersonnaliseY", std::int32_t{900});
  TOptionsCibleImage o;
  o.LireProps(p);
  EXPECT_EQ(o.RenduImage().FormatDocument(), impA3);
  // The outer node's size keys are not read once the sub-node exists; the base keys are.
  EXPECT_EQ(o.RenduImage().TailleDocumentPersonnaliseX(), 1024);
  EXPECT_EQ(o.RenduImage().TailleDocumentPersonnaliseY(), 900);
  EXPECT_TRUE(o.UnDocumentParRessource());

  // Without the sub-node, the outer keys are used: 0 gives A5.
  TProprietes sans;
  sans.Ajouter("FormatDocument", std::int32_t{0});
  TOptionsCibleImage o2;
  o2.LireProps(sans);
  EXPECT_EQ(o2.RenduImage().FormatDocument(), impA5);
}

// The custom image size is held between the minimum and the maximum both ways: a height
// without an upper bound asked for one huge picture.
TEST(RenduImage, TaillesPersonnaliseesBornees)
{
  struct Cas
  {
    const char* Nom;
    std::int32_t X, Y;
    std::int32_t AttenduX, AttenduY;
  };
  const std::vector<Cas> table = {
      {"dans les bornes", 800, 600, 800, 600},
      {"trop grandes", 5000, 5000, 3000, 3000},
      {"trop petites", 50, 50, 100, 100},
      {"negatives", -10, -10, 100, 100},
      {"bornes exactes", 100, 3000, 100, 3000},
  };
  for (const Cas& c : table)
  {
    TRenduImage r;
    r.SetTailleDocumentPersonnaliseX(c.X);
    r.SetTailleDocumentPersonnaliseY(c.Y);
    EXPECT_EQ(r.TailleDocumentPersonnaliseX(), c.AttenduX) << c.Nom;
    EXPECT_EQ(r.TailleDocumentPersonnaliseY(), c.AttenduY) << c.Nom;

    // Stored options go through the same bounds.
    TProprietes p;
    p.Ajouter("TailleDocumentPersonnaliseX", c.X);
    p.Ajouter("TailleDocumentPersonnaliseY", c.Y);
    // Reading is tested apart from the setters because a stored set could otherwise bring in a
    // size that the setters do not allow.
    TOptionsCibleImage o;
    o.LireProps(p);
    EXPECT_EQ(o.RenduImage().TailleDocumentPersonnaliseX(), c.AttenduX) << c.Nom << " (lu)";
    EXPECT_EQ(o.RenduImage().TailleDocumentPersonnaliseY(), c.AttenduY) << c.Nom << " (lu)";
  }
  TRenduImage r;
  // The maximum is raised before the size is set because the size is limited by the maximum in
  // force: 5000 then becomes 4000, not 3000.
  r.SetTailleMaxDocPerso(4000);
  r.SetTailleDocumentPersonnaliseY(5000);
  EXPECT_EQ(r.TailleDocumentPersonnaliseY(), 4000);
}

// Despite the name, TailleDocumentMM works in tenths of a millimetre: A4, 210 x 297 mm, is 2100 x
// 2970. A format outside the known ones gives 0 x 0 and no exception.
TEST(RenduImage, TaillesDesFormats)
{
  struct Cas
  {
    TypeFormatDocument Format;
    TSize MM;
  };
  for (const Cas& c : std::vector<Cas>{{impA5, {1480, 2100}}, {impA4, {2100, 2970}}, {impA3, {2970, 4200}},
                                       {static_cast<TypeFormatDocument>(7), {0, 0}}})
  {
    TRenduImage r;
    r.SetFormatDocument(c.Format);
    EXPECT_EQ(r.TailleDocumentMM(), c.MM) << int(c.Format);
  }
  TRenduImage r;
  r.SetFormatDocument(static_cast<TypeFormatDocument>(7));
  EXPECT_EQ(r.TailleDocumentPixel(), (TSize{0, 0}));
  r.SetFormatDocument(impPersonnalise);
  // The custom size is already in pixels here, so it is returned unchanged and needs no screen
  // resolution.
  EXPECT_EQ(r.TailleDocumentPixel(), (TSize{1024, 768}));

  const TSize ecran = TConvertisseurUnitesImp::PixelsPerInchScreen();
  // The expectations below are worked out for 96 dpi, so the rest of the test is skipped on
  // another screen. The checks above have already run and still count.
  if (ecran != TSize{96, 96}) GTEST_SKIP() << "écran à " << ecran.cx << " ppp";
  // 1024 x 768 screen pixels at 96 dpi: 270.93 x 203.2 mm.
  EXPECT_EQ(r.TailleDocumentMM(), (TSize{2709, 2032}));
  EXPECT_EQ(r.TailleDocumentPersonnaliseMM(), (TSize{2709, 2032}));
  r.SetFormatDocument(impA4);
  // Millimetres to pixels at 96 dpi, rounded to the nearest: 210 / 25.4 x 96 = 793.7 gives 794,
  // and 297 / 25.4 x 96 = 1122.5 gives 1123.
  EXPECT_EQ(r.TailleDocumentPixel(), (TSize{794, 1123}));
  r.SetFormatDocument(impA5);
  EXPECT_EQ(r.TailleDocumentPixel(), (TSize{559, 794}));
}

TEST(OptionsCible, AssignParClasse)
{
  // Values are moved off their defaults so that a field forgotten by Assign shows up in the copy.
  // Fields of the base class, of the image level and of the PDF level are all covered.
  TOptionsCiblePDF source;
  source.MargesNonImprimable().SetGauche(0.4);
  source.SetUnDocumentParRessource(true);
  source.SetDeclencherAlerteCible(true);
  source.SetLimiteAlerteCible(10);
  source.RenduImage().SetFormatDocument(impA5);
  source.SetPDFModifiable(true);
  source.SetPDFImprimable(false);
  source.SetPDFProtegeParMdp(true);
  source.SetAutorisePDFImprimable(false);
  source.SetPDFMotDePasse("mdp");
  source.SetInclurePolices(true);
  source.SetRepertoire("/tmp/pdf");
  source.SetOuvertureDossier(true);
  source.SetConfirmationRepertoire(false);

  TOptionsCiblePDF copie;
  copie.Assign(source);
  EXPECT_DOUBLE_EQ(copie.MargesNonImprimable().Gauche(), 0.4);
  EXPECT_TRUE(copie.UnDocumentParRessource());
  EXPECT_TRUE(copie.DeclencherAlerteCible());
  EXPECT_EQ(copie.LimiteAlerteCible(), 10);
  EXPECT_EQ(copie.RenduImage().FormatDocument(), impA5);
  EXPECT_TRUE(copie.PDFModifiable());
  EXPECT_FALSE(copie.PDFImprimable());
  EXPECT_TRUE(copie.PDFProtegeParMdp());
  EXPECT_FALSE(copie.AutorisePDFImprimable());
  EXPECT_EQ(copie.PDFMotDePasse(), "mdp");
  EXPECT_TRUE(copie.InclurePolices());
  EXPECT_EQ(copie.Repertoire(), "/tmp/pdf");
  EXPECT_TRUE(copie.OuvertureDossier());
  EXPECT_FALSE(copie.ConfirmationRepertoire());

  // Another class is refused; a parent class takes what it knows of a child.
  TOptionsCibleImprimante imprimante;
  // The source must be of the target's class or derived from it. A PDF into a printer fails, and
  // so does an image into a PDF, but a PDF into an image works and copies the shared fields.
  EXPECT_THROW(imprimante.Assign(source), EInvalidCast);
  TOptionsCibleImage image;
  EXPECT_THROW(copie.Assign(image), EInvalidCast);
  image.Assign(source);
  EXPECT_EQ(image.LimiteAlerteCible(), 10);

  // The printer's paper formats are appended.
  TOptionsCibleImprimante a, b;
  // Both lists start non-empty, so appending can be told from replacing: the result keeps "A4"
  // first, then adds the source's formats in order. Plain fields such as the number of copies are
  // overwritten.
  a.FormatPapierDisponible() = {"A4"};
  b.FormatPapierDisponible() = {"A3", "A5"};
  b.SetNbCopies(3);
  b.SetQualite(600);
  a.Assign(b);
  EXPECT_EQ(a.FormatPapierDisponible(), (std::vector<std::string>{"A4", "A3", "A5"}));
  EXPECT_EQ(a.NbCopies(), 3);
  EXPECT_EQ(a.Qualite(), 600);
}

// ---------------------------------------------------------------------------
// The PDF password is stored enciphered, never as typed; an older clear value is still read.
TEST(OptionsCiblePDF, MotDePasseStockeChiffre)
{
  // The samples cover a plain word, outer spaces and accented letters; spaces and multi-byte
  // characters must come back exactly.
  for (const std::string mdp : {"secret", " espaces autour ", "Mot de passe accentué é"})
  {
    TOptionsCiblePDF o;
    o.SetPDFMotDePasse(mdp);
    TProprietes p;
    o.EcrireProps(p);
    const std::string stocke = p.GetAvecException("PDFMdP").EnString();
    // The trimmed text is searched for, so the check would also catch a clear value stored without
    // its outer spaces.
    EXPECT_EQ(stocke.find(TrimBlancs(mdp)), std::string::npos) << stocke;
    // Decodes the stored text directly, without LireProps, which ties the stored form to
    // TypeMotDePasseChiffre. A matching pair of errors in writing and reading would not pass.
    EXPECT_EQ(TypeMotDePasseChiffre::CreateHexa(stocke).Valeur(), mdp);
    TOptionsCiblePDF lu;
    lu.LireProps(p);
    EXPECT_EQ(lu.PDFMotDePasse(), mdp);
  }

  // No password stays an empty text.
  TOptionsCiblePDF vide;
  TProprietes p;
  vide.EcrireProps(p);
  EXPECT_EQ(p.GetAvecException("PDFMdP").EnString(), "");
}

TEST(OptionsCiblePDF, AncienMotDePasseEnClairRelu)
{
  // Samples made only of hexadecimal digits resemble an enciphered value, yet they must be
  // returned as they were stored and not decoded.
  for (const std::string ancien : {"secret", "", "ABCDEF0123456789", "00000000"})
  {
    TProprietes p;
    p.Ajouter("PDFMdP", ancien);
    TOptionsCiblePDF o;
    // A different password is set first, so a value that was simply not read would be noticed.
    o.SetPDFMotDePasse("autre");
    o.LireProps(p);
    EXPECT_EQ(o.PDFMotDePasse(), ancien);
  }
}

// ---------------------------------------------------------------------------
// Fonts and margins in pixels

TEST_F(OptionsAvecConvertisseur, PoliceEnPixels)
{
  TPoliceImpression p;
  // Pixels are points x dpi / 72, rounded to the nearest: 8 x 600 / 72 = 66.7 gives 67. The
  // argument on the next line is a number of points added to the wanted size, so 8 + 4 = 12 points
  // give 100.
  EXPECT_EQ(p.TailleSouhaiteeEnPixels(), 67);    // 8 pt at 600 dpi: 66.7
  EXPECT_EQ(p.TailleSouhaiteeEnPixels(4), 100);  // 12 pt
  EXPECT_EQ(p.TailleMinEnPixels(), 42);          // 5 pt: 41.7
  // Without a current converter, the conversion throws instead of assuming a resolution. TearDown
  // releases once more after this, so a release has to accept that there is none.
  LibererConvertisseurCourant();
  EXPECT_THROW(p.TailleMinEnPixels(), EInvalidOperation);
}

TEST_F(OptionsAvecConvertisseur, ValeursEnPixelsParUniteEtParAxe)
{
  // The vertical resolution is half the horizontal one, so a side converted along the wrong axis
  // gives twice or half the expected count.
  Resolution(600, 300);
  struct Cas
  {
    const char* Nom;
    TypeUniteImp Unite;
    double Valeur;
    std::int32_t Horizontal, Vertical;
  };
  // Centimetres are divided by 2.54 and multiplied by the dpi of the axis: 1 cm is 236.2 across
  // and 118.1 down, giving 236 and 118. Pixel values ignore the resolution and are only rounded,
  // halves upwards: 2.5 gives 3, where rounding to even would give 2. An unknown unit gives 0.
  const std::vector<Cas> table = {
      {"1 cm", impCentimetre, 1.0, 236, 118},
      {"2.54 cm", impCentimetre, 2.54, 600, 300},
      {"1 pouce", impInch, 1.0, 600, 300},
      {"0.5 pouce", impInch, 0.5, 300, 150},
      {"2.5 pixels", impPixel, 2.5, 3, 3},
      {"2.4 pixels", impPixel, 2.4, 2, 2},
      {"3.5 pixels", impPixel, 3.5, 4, 4},
      {"autre unite", static_cast<TypeUniteImp>(7), 5.0, 0, 0},
  };
  for (const Cas& c : table)
  {
    // The same value goes to the four sides, so only the axis can make the results differ: left
    // and right use the horizontal resolution, top and bottom the vertical one.
    TMarges m(c.Valeur, c.Valeur, c.Valeur, c.Valeur);
    m.SetUnite(c.Unite);
    EXPECT_EQ(m.GaucheEnPixels(), c.Horizontal) << c.Nom;
    EXPECT_EQ(m.DroiteEnPixels(), c.Horizontal) << c.Nom;
    EXPECT_EQ(m.HautEnPixels(), c.Vertical) << c.Nom;
    EXPECT_EQ(m.BasEnPixels(), c.Vertical) << c.Nom;
  }
  TGouttieres g(1.0, 1.0);
  EXPECT_EQ(g.HorizontalEnPixels(), 236);
  EXPECT_EQ(g.VerticalEnPixels(), 118);
}

TEST_F(OptionsAvecConvertisseur, ValeursEnMillimetres)
{
  // The constructor takes the sides in the order left, top, right, bottom; only the left one
  // matters here. 1.5 cm gives 15 mm.
  TMarges cm(1.5, 0, 0, 0);
  EXPECT_DOUBLE_EQ(cm.GaucheEnMillimetres(), 15);
  TMarges pouces(1, 0, 0, 0);
  pouces.SetUnite(impInch);
  EXPECT_NEAR(pouces.GaucheEnMillimetres(), 25.4, 1e-9);
  TMarges autre(1, 0, 0, 0);
  // As with pixels, an unknown unit gives 0 and not an exception.
  autre.SetUnite(static_cast<TypeUniteImp>(7));
  EXPECT_EQ(autre.GaucheEnMillimetres(), 0);
  // 600 device pixels are one inch whatever the screen.
  TMarges pixels(600, 600, 0, 0);
  pixels.SetUnite(impPixel);
  EXPECT_NEAR(pixels.GaucheEnMillimetres(), 25.4, 0.3);
  EXPECT_NEAR(pixels.HautEnMillimetres(), 25.4, 0.3);
}

// Switching margins to pixels converts the other sides first: they keep their size
// instead of shrinking to a pixel per centimetre.
TEST_F(OptionsAvecConvertisseur, PixelsDUnCoteConvertissentLesAutres)
{
  // 1 cm at 600 dpi is 236 pixels. After the top is set to 40 pixels, the other sides must read
  // 236; a change of unit alone would leave them at 1 pixel.
  TMarges m(1.0, 1.0, 1.0, 1.0);
  m.SetHautEnPixels(40);
  EXPECT_EQ(m.Unite(), impPixel);
  EXPECT_EQ(m.HautEnPixels(), 40);
  EXPECT_EQ(m.GaucheEnPixels(), 236);
  EXPECT_EQ(m.DroiteEnPixels(), 236);
  EXPECT_EQ(m.BasEnPixels(), 236);

  Resolution(600, 300);
  // The bottom is the only side with a size, half an inch. At 300 dpi down it becomes 150 pixels,
  // which shows that the conversion uses the side's own axis and its former unit.
  TMarges p(0, 0, 0, 0.5);
  p.SetUnite(impInch);
  p.SetGaucheEnPixels(10);
  EXPECT_EQ(p.GaucheEnPixels(), 10);
  EXPECT_EQ(p.BasEnPixels(), 150);
  // Already in pixels: nothing else moves.
  p.SetDroiteEnPixels(7);
  EXPECT_EQ(p.BasEnPixels(), 150);
  EXPECT_EQ(p.GaucheEnPixels(), 10);
}

// ---------------------------------------------------------------------------
// The printer's non-printable margins, on a print service of the test's own.
class OptionsImprimanteCups : public ::testing::Test
{
protected:
  // One server serves the whole suite. It is created before the first test and destroyed after the
  // last, so queues added by one test stay visible to the next unless they are removed.
  static void SetUpTestSuite() { Serveur = std::make_unique<serveur_cups_essai::TServeurCups>(); }
  static void TearDownTestSuite() { Serveur.reset(); }
  void SetUp() override
  {
    // A skip in SetUp keeps the test body from running, so a machine that cannot start the service
    // reports a skip with its reason and not a failure.
    if (!Serveur->Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << Serveur->Raison();
  }
  static std::unique_ptr<serveur_cups_essai::TServeurCups> Serveur;
};
// A static data member that is not inline needs this definition outside the class, or the program
// does not link.
std::unique_ptr<serveur_cups_essai::TServeurCups> OptionsImprimanteCups::Serveur;

TEST_F(OptionsImprimanteCups, MargesNonImprimablesSansPuisAvecImprimante)
{
  {
    // Runs before any queue is added: with no printer the margins must be zero, in centimetres,
    // and must not raise an error.
    TOptionsCibleImprimante o;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.MargesNonImprimable().GetValeur(i), 0) << i;
    EXPECT_EQ(o.MargesNonImprimable().Unite(), impCentimetre);
  }
  // An assertion that stops the test, since the checks below mean nothing without the queue.
  ASSERT_TRUE(Serveur->AjouterQueue("KvEssaiOptions"));
  // A new object is built now that the queue exists; the first one, from before, is already out of
  // scope.
  TOptionsCibleImprimante o;
  const TMarges& m = o.MargesNonImprimable();
  EXPECT_EQ(m.Unite(), impCentimetre);
  EXPECT_GT(m.Gauche(), 0);
  EXPECT_GT(m.Haut(), 0);
  // The exact margin depends on the queue, so only a range is checked: above 0 and below 2 cm.
  EXPECT_LT(m.Gauche(), 2);
  // The margins are symmetrical: the right repeats the left and the bottom repeats the top.
  EXPECT_EQ(m.Droite(), m.Gauche());
  EXPECT_EQ(m.Bas(), m.Haut());
  // Hundredths of a centimetre, rounded up.
  EXPECT_DOUBLE_EQ(m.Gauche() * 100, std::round(m.Gauche() * 100));
  // The server outlives this test, so the queue is removed here. The checks above use EXPECT,
  // which lets the test reach this line even when one of them fails.
  ASSERT_TRUE(Serveur->RetirerQueue("KvEssaiOptions"));
}
}  // namespace impression_options_test

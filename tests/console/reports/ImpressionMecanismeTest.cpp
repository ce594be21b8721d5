// The report engine on a recording target of the test: pages laid out from test
// printables, then played into a probe that lists the texts drawn and where.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionBloc.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionMecanisme.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionUtil.h"
#include "console/reports/SourceImprimableCourrier.h"
#include "framework/core/Progression.h"
#include "framework/core/Proprietes.h"
#include "framework/database/TypeListe.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Shared by the probe's metrics and the target's paper size, so positions read back are in the
// same pixels as the block rectangles. One centimetre is 600 / 2.54, or 236 pixels.
constexpr int MecanismeTest_Dpi = 600;

// ---- probe: a paint device that keeps the texts drawn on it, in device pixels.
struct MecanismeTest_Texte
{
  std::string Texte;
  QPointF Position;  // base line start
};

// Keeps texts and ignores every other drawing call. Announcing AllFeatures makes QPainter pass
// transforms on through the state, so the engine has to remember the current one and apply it
// itself.
class MecanismeTest_Moteur : public QPaintEngine
{
public:
  explicit MecanismeTest_Moteur(std::vector<MecanismeTest_Texte>* ATextes) : QPaintEngine(AllFeatures), FTextes(ATextes) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& AEtat) override
  {
    // Qt flags what has changed, and the transform is read only when its flag is set; otherwise
    // the last one still holds.
    if (AEtat.state() & DirtyTransform) FTransformation = AEtat.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& APoint, const QTextItem& AItem) override
  {
    // The point arrives in logical coordinates. Mapping it gives device pixels, which is what sets
    // apart the copies of one text drawn in different cells of a sheet.
    FTextes->push_back({AItem.text().toStdString(), FTransformation.map(APoint)});
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  Type type() const override { return User; }

private:
  std::vector<MecanismeTest_Texte>* FTextes;
  QTransform FTransformation;
};

// Owns both the text list and the engine that fills it. The list is declared before the engine, so
// it is destroyed after it and the engine's pointer stays valid throughout.
class MecanismeTest_Sonde : public QPaintDevice
{
public:
  MecanismeTest_Sonde() : FMoteur(&Textes) {}
  ~MecanismeTest_Sonde() override = default;
  // Qt declares this method const yet wants a modifiable engine; the engine is a member, so its
  // constness is cast away.
  QPaintEngine* paintEngine() const override { return const_cast<MecanismeTest_Moteur*>(&FMoteur); }
  std::vector<MecanismeTest_Texte> Textes;

protected:
  int metric(PaintDeviceMetric AMetrique) const override
  {
    switch (AMetrique)
    {
      // Larger than A4 at 600 dpi in either orientation, whose long side is 7016 pixels.
      case PdmWidth: return 20000;
      case PdmHeight: return 20000;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return MecanismeTest_Dpi;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // Qt expects the ratio multiplied by this scale, so returning the scale itself means a ratio
      // of 1.
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 1000;
    }
  }

private:
  MecanismeTest_Moteur FMoteur;
};

// The texts of a recorded page.
std::vector<MecanismeTest_Texte> MecanismeTest_TextesPage(const TMetafile* APage)
{
  MecanismeTest_Sonde sonde;
  QPainter p(&sonde);
  APage->Jouer(p);
  // The painter is ended before the list is returned and the device destroyed, since a painter
  // must not outlive the device it draws on.
  p.end();
  return sonde.Textes;
}

std::vector<MecanismeTest_Texte> MecanismeTest_Trouver(const TMetafile* APage, const std::string& ADebut)
{
  // The search is anchored at position 0, so it is a prefix test: "A:" finds "A:0" and "A:1" but
  // not a header that contains it further on. An empty result means that no such text was drawn,
  // not that the page has no text.
  std::vector<MecanismeTest_Texte> r;
  for (auto& t : MecanismeTest_TextesPage(APage))
    if (t.Texte.rfind(ADebut, 0) == 0) r.push_back(t);
  return r;
}

// ---- the recording target: A4 at 600 dpi, pages kept as the engine made them.
int MecanismeTest_CiblesDetruites = 0;

// Stands in for a printer: it gives the engine a paper size and a metafile for each page, then
// counts pages and runs instead of sending anything. Ownership passes to the target list it is
// added to.
class MecanismeTest_Cible : public TCibleRapport
{
public:
  explicit MecanismeTest_Cible(TRapport* ARapport) : TCibleRapport(ARapport) {}
  ~MecanismeTest_Cible() override { ++MecanismeTest_CiblesDetruites; }

  TOptionsCible* CreerOptions() override { return new TOptionsCible(); }
  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override
  {
    return std::make_unique<TConvertisseurUnitesImp>(ghcManuel);
  }
  TSize TaillePapier() const
  {
    // Landscape swaps the two sides, giving 7016 by 4961.
    const TSize a4{4961, 7016};
    return FOrientation == poLandscape ? TSize{a4.cy, a4.cx} : a4;
  }
  void GetTaillePapier(TSize& ATaille) override
  {
    ATaille = TaillePapier();
    // Asking for the paper size also sets the report's page size, so the layout follows the
    // orientation in force at that moment.
    FRapport->SetTaillePage(GetTaillePageImprimable());
  }
  // The whole sheet counts as printable, so the margins seen in the tests come from the options
  // alone.
  TSize GetTaillePageImprimable() override { return TaillePapier(); }
  void SetOrientation(TPrinterOrientation AOrientation) override { FOrientation = AOrientation; }
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override
  {
    const TSize t = TaillePapier();
    // The second size is in hundredths of a millimetre: 4961 * 2540 / 600 gives 21001, about 210
    // mm. Multiplying first keeps the precision, and the product stays far below the range of a
    // 32-bit int.
    AMetafile = std::make_unique<TMetafile>(t, TSize{t.cx * 2540 / MecanismeTest_Dpi, t.cy * 2540 / MecanismeTest_Dpi});
    // The canvas draws into the metafile, which must therefore exist first.
    ACanevas = AMetafile->CreerCanevas();
    ++PagesCreees;
  }
  bool Executer() override
  {
    ++Executions;
    // Noted during the run, since the pages can be released before the test looks.
    PagesALExecution = FRapport->NumeroDernierePage();
    return ResultatExecution;
  }

  TPrinterOrientation FOrientation = poPortrait;
  int PagesCreees = 0;
  int Executions = 0;
  int PagesALExecution = 0;
  bool ResultatExecution = true;
};

// ---- a printable driven by the test: so many blocks, of a size and with options given.
class MecanismeTest_Imprimable : public TImprimable
{
public:
  // Constructing it with a report registers it there, so the order of creation is the order in
  // which the printables are output.
  MecanismeTest_Imprimable(TRapport* ARapport, std::string ANom, int ANbBlocs)
      : TImprimable(ARapport), Nom(std::move(ANom)), NbBlocs(ANbBlocs)
  {
    SetOptions(std::make_unique<TOptionsImprimable>());
  }

  // The block is logged first, so refused blocks and those ended by an exception are in Blocs too.
  // The hook comes next and may change this object before Reponse decides. Nothing is drawn on a
  // refusal, and moving to the next block is left to Avancer.
  bool Imprimer(TBlocImpression* ABloc, bool) override
  {
    Blocs.push_back({ABloc->Rect(), FRapport->NumeroDernierePage(), FSourceCourante});
    if (AvantImpression) AvantImpression(*this, ABloc);
    const bool imprime = Reponse ? Reponse(Courant) : true;
    ABloc->Canvas()->Font().SetHeight(-100);
    if (imprime && Remplir)
    {
      ABloc->Canvas()->Brush().Color = clBlack;
      // The band starts 200 pixels down, leaving a white strip for the text, whose font height is
      // 100.
      ABloc->Canvas()->FillRect(TRect{ABloc->Rect().Left, ABloc->Rect().Top + 200, ABloc->Rect().Right, ABloc->Rect().Bottom});
    }
    if (imprime)
      ABloc->Canvas()->TextOut(ABloc->Rect().Left, ABloc->Rect().Top, Nom + ":" + std::to_string(Courant));
    return imprime;
  }
  void Avancer() override { ++Courant; }
  bool EstTermine() override { return Courant >= NbBlocs; }
  void Demarrer() override
  {
    TImprimable::Demarrer();
    // Starting again from 0 lets one printable serve several sources and several runs. Blocs is
    // not cleared here and so gathers the blocks of all of them.
    Courant = 0;
  }
  TSize GetTailleBloc(bool AEnDebutDePage, bool AModeRenvois, TypeOptionsBloc& AOptions) override
  {
    // A zero width means that the test gave no size: the base class then chooses the size and the
    // options, and OptionsBloc is not used.
    if (Taille.cx == 0) return TImprimable::GetTailleBloc(AEnDebutDePage, AModeRenvois, AOptions);
    AOptions = OptionsBloc;
    return Taille;
  }
  TPrinterOrientation GetOrientation() override { return AvecOrientation ? Orientation : TImprimable::GetOrientation(); }
  void GetNomDocument(std::int32_t, std::string& ANom) override { ANom = NomDocument; }

  // What held when the block was printed. Page is the last page number at that time, so it can
  // name a page that was dropped afterwards.
  struct TBlocVu
  {
    TRect Rect;
    int Page;
    TSourceImprimable* Source;
  };
  std::string Nom;
  int NbBlocs;
  int Courant = 0;
  TSize Taille{};
  TypeOptionsBloc OptionsBloc{obHauteurFixe};
  bool AvecOrientation = false;
  TPrinterOrientation Orientation = poPortrait;
  std::string NomDocument;
  bool Remplir = false;  // a black band under the text, seen by a rasteriser
  // Receives the number of the current block and answers whether it prints; when empty, every
  // block prints. It may also throw, to play a failure.
  std::function<bool(int)> Reponse;
  std::function<void(MecanismeTest_Imprimable&, TBlocImpression*)> AvantImpression;
  std::vector<TBlocVu> Blocs;
};

class MecanismeTest_Source : public TSourceImprimable
{
public:
  // Pass false to let the printables of the source share a page when they fit.
  explicit MecanismeTest_Source(bool ASautDePage = true) { SetSautDePage(ASautDePage); }
};

// A report on the recording target, portrait, without footer notice unless asked.
struct MecanismeTest_Rapport
{
  MecanismeTest_Rapport()
  {
    // The target is put in the list, which owns it, and then selected as the report's target. The
    // pointer kept here serves only to look at it and must not be deleted.
    Cible = Nouveau<MecanismeTest_Cible>(&Rapport);
    Rapport.ListeCibles()->AjouterCible(Cible, impCibleImprimante);
    Rapport.SetCibleRapport(Cible);
    Rapport.Options()->SetOrientation(poPortrait);
  }
  MecanismeTest_Imprimable* Imprimable(const std::string& ANom, int ANbBlocs)
  {
    return Nouveau<MecanismeTest_Imprimable>(&Rapport, ANom, ANbBlocs);
  }
  MecanismeTest_Source* Source(bool ASautDePage = true)
  {
    auto* s = Nouveau<MecanismeTest_Source>(ASautDePage);
    Rapport.AjouterSourceImprimable(s);
    return s;
  }
  int Pages() const { return Rapport.NumeroDernierePage(); }
  // Device pixels at 600 dpi.
  static int Cm(double ACm) { return TConvertisseurUnitesImp(ghcManuel).CentimetresEnPixelsX(ACm); }

  TRapport Rapport;
  MecanismeTest_Cible* Cible;
};

}  // namespace

// ---- flow of blocks

TEST(ImpressionMecanisme, BlocsEnLignesPuisVersLeBas)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 5);
  // The paper's 4961 pixels less two margins of 236 leave 4489. A third block would need 3 * 2000
  // + 2 * 236 = 6472, so it opens a new row, and the fifth stands alone on the third.
  a->Taille = {2000, 500};
  r.Rapport.GenererPages();
  ASSERT_EQ(r.Pages(), 1);
  ASSERT_EQ(a->Blocs.size(), 5u);
  const int gouttiere = MecanismeTest_Rapport::Cm(1.0);
  // Read after the generation, which is what settles the page's origin.
  const TPoint o = r.Rapport.OriginePage();
  // Two blocks of 2000 fit side by side in 4489 pixels, with a gutter between them.
  const std::vector<TRect> attendus = {
      {o.X, o.Y, o.X + 2000, o.Y + 500},
      {o.X + 2000 + gouttiere, o.Y, o.X + 4000 + gouttiere, o.Y + 500},
      {o.X, o.Y + 500 + gouttiere, o.X + 2000, o.Y + 1000 + gouttiere},
      {o.X + 2000 + gouttiere, o.Y + 500 + gouttiere, o.X + 4000 + gouttiere, o.Y + 1000 + gouttiere},
      {o.X, o.Y + 1000 + 2 * gouttiere, o.X + 2000, o.Y + 1500 + 2 * gouttiere},
  };
  for (std::size_t i = 0; i < attendus.size(); ++i) EXPECT_EQ(a->Blocs[i].Rect, attendus[i]) << "bloc " << i;
  // Releasing the pages also clears the current unit converter, which is shared by the whole
  // process; left in place, it would reach the next test.
  r.Rapport.LibererPages();
}

TEST(ImpressionMecanisme, DebutDeLigneForceEtHauteurAdaptee)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 3);
  a->Taille = {1000, 800};
  // Three blocks of 1000 with two gutters take 3472 pixels and would fit on one row, so equal left
  // sides prove that the option forces the break.
  a->OptionsBloc = TypeOptionsBloc{obDebutDeLigne};  // rows shrink to what was printed
  a->AvantImpression = [](MecanismeTest_Imprimable&, TBlocImpression* B) {
    B->SetHauteurCellule(100);
    B->AvancerLigneRef(2, true);  // 200 pixels used
  };
  r.Rapport.GenererPages();
  const int gouttiere = MecanismeTest_Rapport::Cm(1.0);
  ASSERT_EQ(a->Blocs.size(), 3u);
  EXPECT_EQ(a->Blocs[1].Rect.Left, a->Blocs[0].Rect.Left);
  // The next row follows the 200 pixels used: it starts 436 below the previous top, where the
  // announced height of 800 would have put it 1036 below.
  EXPECT_EQ(a->Blocs[1].Rect.Top, a->Blocs[0].Rect.Top + 200 + gouttiere);
  EXPECT_EQ(a->Blocs[2].Rect.Top, a->Blocs[1].Rect.Top + 200 + gouttiere);
  r.Rapport.LibererPages();
}

TEST(ImpressionMecanisme, DecoupageReguliers)
{
  struct Cas
  {
    int Nx, Ny;
    TSize Taille;
    bool AvecGouttieres;
    TSize Attendu;
  } cas[] = {
      {1, 1, {1000, 500}, false, {1000, 500}},
      {3, 2, {1000, 500}, false, {333, 250}},
      {3, 2, {1000, 500}, true, {(1000 - 2 * 236) / 3, (500 - 236) / 2}},
      {2, 2, {100, 100}, true, {(100 - 236) / 2, (100 - 236) / 2}},  // truncated toward zero
      {0, 2, {100, 100}, false, {0, 0}},
  };
  // The gutters are in centimetres and need a current converter to become pixels. With 236 pixels
  // each, 3 by 2 cells of 1000 by 500 come to 176 by 132. Two cells in 100 pixels give -68: the
  // result is not raised to zero. No columns at all gives an empty size.
  DefinirConvertisseurCourant(std::make_unique<TConvertisseurUnitesImp>(ghcManuel));
  const TGouttieres g(1.0, 1.0);
  for (const auto& c : cas)
    EXPECT_EQ(TRapport::DecoupageRegulier(c.Nx, c.Ny, c.AvecGouttieres ? &g : nullptr, c.Taille), c.Attendu)
        << c.Nx << "x" << c.Ny;
  // The converter is global, and other tests expect none to be current once they are done.
  LibererConvertisseurCourant();
}

TEST(ImpressionMecanisme, BlocDemandeAlorsQuIlEstPreteRefuse)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 1);
  // Asks for a new block from within Imprimer, while the engine still has the first one out on
  // loan.
  a->AvantImpression = [&r](MecanismeTest_Imprimable&, TBlocImpression*) {
    r.Rapport.GetBloc(nullptr, TSize{10, 10}, false);
  };
  try
  {
    r.Rapport.GenererPages();
    FAIL() << "aucune exception";
  }
  catch (const EExceptionImpression& e)
  {
    EXPECT_EQ(e.Message(), "Bloc verrouillé demandé pour impression");
  }
  // The failed generation left no page behind.
  EXPECT_EQ(r.Pages(), 0);
}

// ---- pages

TEST(ImpressionMecanisme, ImprimableSuivantContinueSurLaPageSaufAutreOrientation)
{
  for (bool autreOrientation : {false, true})
  {
    MecanismeTest_Rapport r;
    // Without a page break between printables, only the orientation can send B to a second page.
    r.Source(false);
    auto* a = r.Imprimable("A", 1);
    auto* b = r.Imprimable("B", 1);
    a->Taille = b->Taille = {1000, 500};
    a->AvecOrientation = b->AvecOrientation = true;
    b->Orientation = autreOrientation ? poLandscape : poPortrait;
    r.Rapport.GenererPages();
    EXPECT_EQ(r.Pages(), autreOrientation ? 2 : 1) << autreOrientation;
    ASSERT_EQ(b->Blocs.size(), 1u);
    EXPECT_EQ(b->Blocs[0].Page, autreOrientation ? 2 : 1);
    // The landscape page is laid out on landscape paper; the options come back.
    if (autreOrientation)
    {
      EXPECT_GT(r.Rapport.GetPageApercu(2)->TaillePixels().cx, r.Rapport.GetPageApercu(1)->TaillePixels().cx);
    }
    // The landscape page was laid out by changing the orientation for a time, and the report's own
    // choice must survive that.
    EXPECT_EQ(r.Rapport.Options()->Orientation(), poPortrait);
    r.Rapport.LibererPages();
  }
}

TEST(ImpressionMecanisme, SansSourceChaqueImprimableSurUneNouvellePage)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 1);
  auto* b = r.Imprimable("B", 1);
  auto* c = r.Imprimable("C", 1);
  // Small enough to share one page, so the three pages come from having no source and not from a
  // lack of room.
  for (auto* i : {a, b, c}) i->Taille = {1000, 500};
  r.Rapport.GenererPages();
  EXPECT_EQ(r.Pages(), 3);
  EXPECT_EQ(c->Blocs.at(0).Page, 3);
  r.Rapport.LibererPages();
}

TEST(ImpressionMecanisme, PageResteeVideSupprimeeEtFluxRepris)
{
  MecanismeTest_Rapport r;
  r.Source(false);
  auto* a = r.Imprimable("A", 1);
  auto* b = r.Imprimable("B", 1);
  auto* c = r.Imprimable("C", 1);
  // At 4000 of the 4489 pixels available, one block fills a row, so each later block is pushed
  // down and its top tells which slots were used.
  a->Taille = c->Taille = {4000, 500};
  // B wants a fresh page, then prints nothing on it.
  b->Taille = {4000, 500};
  b->OptionsBloc = TypeOptionsBloc{obSautDePage, obHauteurFixe};
  b->Reponse = [](int) { return false; };
  r.Rapport.GenererPages();
  EXPECT_EQ(r.Pages(), 1);
  // B did see a page 2, although that page no longer exists at the end: the log keeps the number
  // of the time.
  EXPECT_EQ(b->Blocs.at(0).Page, 2);
  ASSERT_EQ(c->Blocs.size(), 1u);
  EXPECT_EQ(c->Blocs[0].Page, 1);
  // C takes the flow back where it stood when B's page was opened: below A and below the
  // slot B was given on page 1 before it asked for a new page.
  const int gouttiere = MecanismeTest_Rapport::Cm(1.0);
  EXPECT_EQ(c->Blocs[0].Rect.Top, a->Blocs.at(0).Rect.Bottom + gouttiere + 500 + gouttiere);
  // Called before the texts are played back. The tests that look only at page sizes or block
  // rectangles after GenererPages do without it.
  r.Rapport.ValiderGenerationPage();
  EXPECT_EQ(MecanismeTest_Trouver(r.Rapport.GetPageApercu(1), "C:").size(), 1u);
  r.Rapport.LibererPages();
}

TEST(ImpressionMecanisme, BlocPlusGrandQueLaPage)
{
  for (bool pageEntamee : {false, true})
  {
    MecanismeTest_Rapport r;
    r.Source(false);
    // With no blocks A is finished before it starts, so the page is still untouched when B
    // arrives.
    auto* a = r.Imprimable("A", pageEntamee ? 1 : 0);
    auto* b = r.Imprimable("B", 1);
    a->Taille = {1000, 500};
    // Larger than any page: the engine cuts the block down to the printable area rather than
    // refusing it or looping over new pages.
    b->Taille = {100000, 100000};
    r.Rapport.GenererPages();
    ASSERT_EQ(b->Blocs.size(), 1u);
    const TPoint o = r.Rapport.OriginePage();
    const TSize t = r.Rapport.TaillePage();
    // The whole area, on a new page when the page already held something.
    EXPECT_EQ(b->Blocs[0].Rect, (TRect{o.X, o.Y, o.X + t.cx, o.Y + t.cy})) << pageEntamee;
    EXPECT_EQ(b->Blocs[0].Page, pageEntamee ? 2 : 1);
    EXPECT_EQ(r.Pages(), pageEntamee ? 2 : 1);
    r.Rapport.LibererPages();
  }
}

// The sources print one, two and one pages. Two-sided output completes each odd source with a
// blank, so the pages run 1, blank, 3, 4, 5, blank: six in all, with 2 and 6 empty. With one
// document per resource no blank is added, and four pages remain.
TEST(ImpressionMecanisme, PageBlancheRectoVersoApresSourceImpaire)
{
  struct Cas
  {
    bool RectoVerso;
    bool UnDocumentParRessource;
    int Pages;
    std::set<int> Blanches;
  } cas[] = {
      {true, false, 6, {2, 6}},
      {false, false, 4, {}},
      {true, true, 4, {}},
  };
  for (const auto& c : cas)
  {
    MecanismeTest_Rapport r;
    r.Rapport.Options()->SetGestionRectoVerso(c.RectoVerso);
    r.Cible->Options()->SetUnDocumentParRessource(c.UnDocumentParRessource);
    auto* s1 = r.Source();
    auto* s2 = r.Source();
    r.Source();
    auto* a = r.Imprimable("A", 1);
    // Full-page blocks: one page per block; the second source prints two pages.
    a->Taille = {4000, 6000};
    // The number of blocks is changed while the first block of a source prints, before EstTermine
    // is asked again: 2 for the second source, back to 1 for the others.
    a->AvantImpression = [s2](MecanismeTest_Imprimable& I, TBlocImpression*) {
      if (I.SourceCourante() == s2 && I.NbBlocs == 1) I.NbBlocs = 2;
      if (I.SourceCourante() != s2) I.NbBlocs = 1;
    };
    (void)s1;
    r.Rapport.GenererPages();
    r.Rapport.ValiderGenerationPage();
    ASSERT_EQ(r.Pages(), c.Pages) << c.RectoVerso << c.UnDocumentParRessource;
    for (int p = 1; p <= r.Pages(); ++p)
      EXPECT_EQ(MecanismeTest_Trouver(r.Rapport.GetPageApercu(p), "A:").empty(), c.Blanches.count(p) == 1)
          << "page " << p;
    r.Rapport.LibererPages();
  }
}

// Five copies do not fill a regular grid, so six cells are used: two by three in portrait, three
// by two in landscape.
TEST(ImpressionMecanisme, CinqExemplairesPourMassicotage)
{
  struct Cas
  {
    TPrinterOrientation Orientation;
    int Colonnes, Lignes;
  } cas[] = {{poPortrait, 2, 3}, {poLandscape, 3, 2}};
  for (const auto& c : cas)
  {
    MecanismeTest_Rapport r;
    r.Rapport.Options()->SetOrientation(c.Orientation);
    // The test later reads the paper size from the target, so the target must have the same
    // orientation as the options.
    r.Cible->SetOrientation(c.Orientation);
    r.Rapport.Options()->SetNbRepetitionsPourMassicotage(5);
    r.Rapport.Options()->SetAvecDate(false);
    r.Rapport.Options()->SetAvecPage(false);  // no header: the origin is the margins alone
    auto* a = r.Imprimable("A", 1);
    a->Taille = {300, 100};
    r.Rapport.GenererPages();
    r.Rapport.ValiderGenerationPage();
    ASSERT_EQ(r.Pages(), 1);
    // Margins divided by the grid.
    const int marge = MecanismeTest_Rapport::Cm(1.0);
    ASSERT_EQ(a->Blocs.size(), 1u);
    // In portrait the 236 pixel margin becomes 118 on the left (two columns) and 78 at the top
    // (three rows).
    EXPECT_EQ(a->Blocs[0].Rect.Left, marge / c.Colonnes) << c.Orientation;
    EXPECT_EQ(a->Blocs[0].Rect.Top, marge / c.Lignes) << c.Orientation;
    // One copy per cell of the grid, each cell a share of the sheet.
    const TSize papier = r.Cible->TaillePapier();
    const TSize cellule{papier.cx / c.Colonnes, papier.cy / c.Lignes};
    // A set, so several drawings at one place count once and its size is the number of distinct
    // cells filled.
    std::set<std::pair<int, int>> vus;
    for (const auto& t : MecanismeTest_Trouver(r.Rapport.GetPageApercu(1), "A:0"))
      vus.insert({static_cast<int>(std::lround(t.Position.x())) - a->Blocs[0].Rect.Left,
                  static_cast<int>(std::lround(t.Position.y()))});
    std::set<int> decalagesX;
    for (const auto& v : vus) decalagesX.insert(v.first);
    // Six and not five: the cells left over by the requested count are filled too.
    EXPECT_EQ(static_cast<int>(vus.size()), c.Colonnes * c.Lignes) << c.Orientation;
    std::set<int> attendusX;
    // In portrait the expected offsets are 0 and 2480, half of 4961 rounded down.
    for (int i = 0; i < c.Colonnes; ++i) attendusX.insert(i * cellule.cx);
    EXPECT_EQ(decalagesX, attendusX) << c.Orientation;
    r.Rapport.LibererPages();
  }
}

TEST(ImpressionMecanisme, EnteteDateEtPage)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 2);
  a->Taille = {4000, 6000};  // one page per block
  r.Rapport.GenererPages();
  r.Rapport.ValiderGenerationPage();
  ASSERT_EQ(r.Pages(), 2);
  for (int p = 1; p <= 2; ++p)
  {
    // Anchored at both ends, so the date, time and page number must form one single text with
    // nothing around it.
    const QRegularExpression forme(QString("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d - Page %1$").arg(p));
    int trouves = 0;
    for (const auto& t : MecanismeTest_TextesPage(r.Rapport.GetPageApercu(p)))
      if (forme.match(QString::fromStdString(t.Texte)).hasMatch()) ++trouves;
    // Gathered only for the failure message, which then shows what the page did contain.
    std::string tous;
    for (const auto& t : MecanismeTest_TextesPage(r.Rapport.GetPageApercu(p))) tous += "[" + t.Texte + "]";
    EXPECT_GE(trouves, 1) << "page " << p << " " << tous;
  }
  r.Rapport.LibererPages();
}

TEST(ImpressionMecanisme, NumerosDePageSurLeTotalDuDocument)
{
  for (bool pageUnique : {false, true})
  {
    MecanismeTest_Rapport r;
    r.Rapport.ReservationRectsNumeroPage()->SetAvecPageDeDocumentUnique(pageUnique);
    auto* s1 = r.Source();
    r.Source();
    auto* a = r.Imprimable("A", 3);
    a->Taille = {4000, 6000};
    // The first source makes a document of three pages, the second one of one page.
    a->AvantImpression = [&r, s1](MecanismeTest_Imprimable& I, TBlocImpression* B) {
      // The name changes with the source, which is what makes the engine file the pages under two
      // documents.
      I.NomDocument = I.SourceCourante() == s1 ? "premier" : "second";
      if (I.SourceCourante() != s1) I.NbBlocs = 1;
      // Only a rectangle is reserved while the block prints. The number with its total has to wait
      // until the document is complete: page 1 cannot show "Page 1/3" before page 3 exists.
      r.Rapport.ReservationRectsNumeroPage()->Ajouter(r.Rapport.NumeroDernierePage(),
                                                      TRect{B->Rect().Left, B->Rect().Bottom - 200, B->Rect().Right, B->Rect().Bottom});
    };
    r.Rapport.GenererPages();
    r.Rapport.ValiderGenerationPage();
    ASSERT_EQ(r.Pages(), 4);
    for (int p = 1; p <= 4; ++p)
    {
      std::vector<std::string> numeros;
      // Accepts the number with or without a total; the slash then singles out the reserved
      // numbers.
      for (const auto& t : MecanismeTest_TextesPage(r.Rapport.GetPageApercu(p)))
        if (QRegularExpression("^Page \\d+(/\\d+)?$").match(QString::fromStdString(t.Texte)).hasMatch())
          numeros.push_back(t.Texte);
      // The header says "Page n" alone on the right of the date; the numbers have a total.
      std::vector<std::string> avecTotal;
      for (const auto& n : numeros)
        if (n.find('/') != std::string::npos) avecTotal.push_back(n);
      // Numbering restarts with each document, so the fourth page of the report reads 1/1, and
      // then only if numbers are asked for on documents of a single page.
      if (p <= 3)
        EXPECT_EQ(avecTotal, std::vector<std::string>{"Page " + std::to_string(p) + "/3"}) << p;
      else if (pageUnique)
        EXPECT_EQ(avecTotal, std::vector<std::string>{"Page 1/1"});
      else
        EXPECT_TRUE(avecTotal.empty());
    }
    r.Rapport.LibererPages();
  }
}

// ---- failures

TEST(ImpressionMecanisme, RienAImprimer)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 2);
  // Every block is refused, so the run ends with nothing to output. That is reported by an
  // exception of its own, and both the pages and the current converter must be gone afterwards.
  a->Reponse = [](int) { return false; };
  EXPECT_THROW(r.Rapport.GenererPages(), EExceptionImpressionAucuneDonnee);
  EXPECT_EQ(r.Pages(), 0);
  EXPECT_EQ(ConvertisseurCourant(), nullptr);
}

TEST(ImpressionMecanisme, SourceAbandonneeEtBlocEnErreur)
{
  MecanismeTest_Rapport r;
  auto* s1 = r.Source();
  r.Source();
  auto* a = r.Imprimable("A", 3);
  a->Taille = {4000, 500};
  // Both failures strike block 1 but differ in reach. An abort ends the source, so its block 2 is
  // never asked for; a block error costs that block alone, and block 2 of the second source still
  // prints.
  a->Reponse = [&](int k) {
    if (a->SourceCourante() == s1 && k == 1) throw EAbortImpressionSource("abandon");
    if (a->SourceCourante() != s1 && k == 1) throw EExceptionImpressionErreur("bloc");
    return true;
  };
  r.Rapport.GenererPages();
  r.Rapport.ValiderGenerationPage();
  ASSERT_EQ(r.Pages(), 2);
  // The first source kept what it drew before the abort; the faulty block of the second
  // is blank and the next block takes its place.
  EXPECT_EQ(MecanismeTest_Trouver(r.Rapport.GetPageApercu(1), "A:").size(), 1u);
  const auto secondes = MecanismeTest_Trouver(r.Rapport.GetPageApercu(2), "A:");
  ASSERT_EQ(secondes.size(), 2u);
  std::vector<TRect> rects;
  for (const auto& b : a->Blocs)
    if (b.Page == 2) rects.push_back(b.Rect);
  // Three entries for two texts, since a block is logged before its answer can throw.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[1], rects[2]);
  r.Rapport.LibererPages();
}

namespace
{
// A progress display without a window: it keeps the value, the maximum and an interruption flag
// that the test sets by hand.
class MecanismeTest_Progression : public TObjetInterfacable, public virtual IProgression
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IProgression)
  MecanismeTest_Progression() : TObjetInterfacable(true) {}
  bool EstInterrompu() override { return Interrompu; }
  void NettoyerInterruption() override {}
  void SetTitre(const std::string&) override {}
  void SetTexteInfo(const std::string&) override {}
  std::int32_t GetValeur() override { return Valeur; }
  void SetValeur(std::int32_t A) override { Valeur = A; }
  std::int32_t GetValeurMin() override { return 0; }
  void SetValeurMin(std::int32_t) override {}
  std::int32_t GetValeurMax() override { return Max; }
  void SetValeurMax(std::int32_t A) override { Max = A; }
  void Avancer(std::int32_t A) override { Valeur += A; }
  TKVPatienceOptions GetOptions() override { return {}; }
  void SetOptions(TKVPatienceOptions) override {}
  bool EstAffiche() override { return true; }
  TRectEcran GetScreenRect() override { return {}; }
  void Afficher() override {}
  void Masquer() override {}
  bool Interrompu = false;
  std::int32_t Valeur = 0, Max = 0;
};
}  // namespace

// The interruption is looked at before the value moves: after 3 steps, a refused step of 1 leaves
// 3 and not 4.
TEST(ImpressionMecanisme, InterruptionParLUtilisateur)
{
  TRapport rapport;
  TRef<MecanismeTest_Progression> p = NouveauRef<MecanismeTest_Progression>();
  rapport.SetProgression(p.get());
  rapport.InitProgression(10);
  rapport.Progresser(3);
  EXPECT_EQ(p->Valeur, 3);
  EXPECT_EQ(p->Max, 10);
  p->Interrompu = true;
  try
  {
    rapport.Progresser(1);
    FAIL();
  }
  catch (const EExceptionImpressionInterruption& e)
  {
    EXPECT_EQ(e.Message(), "Interruption impression utilisateur");
  }
  EXPECT_EQ(p->Valeur, 3);
}

// ---- runs, sources and archives

namespace
{
// A source for one recipient that can also name its successor. The successor is a plain pointer
// and is not freed here; a null one means that the source is simply dropped after the run.
class MecanismeTest_SourceCourrier : public TSourceImprimable, public virtual ISourceCourrierDestinataireUnique
{
public:
  using Heritee = TSourceImprimable;
  KV_INTERFACES(ISourceCourrierDestinataireUnique)
  MecanismeTest_SourceCourrier(std::string ANom, TSourceImprimable* ASuivante) : FNom(std::move(ANom)), FSuivante(ASuivante) {}
  void GetDestinataire(TypeDestinataireImpressionCourrier& ADestinataire) override { ADestinataire.Nom = FNom; }
  TSourceImprimable* GetSourceSuivante() override { return FSuivante; }
  std::string FNom;
  TSourceImprimable* FSuivante;
};

class MecanismeTest_FluxFactice : public QBuffer
{
public:
  // Claims 60 000 000 bytes while holding none, so the size limit on lots can be reached without
  // using that memory.
  qint64 size() const override { return 60000000; }
};

// A postal target: told when the archives are done.
class MecanismeTest_CibleCourrier : public MecanismeTest_Cible, public virtual ICibleCourrier
{
public:
  using Heritee = MecanismeTest_Cible;
  KV_INTERFACES(ICibleCourrier)
  using MecanismeTest_Cible::MecanismeTest_Cible;
  // Counts the calls, so a test can tell one closing call per run from one per lot.
  void TerminerArchives(IProgression* AProgression) override
  {
    ++ArchivesTerminees;
    ProgressionRecue = AProgression;
  }
  bool EstEnvoiPossible() override { return true; }
  int ArchivesTerminees = 0;
  IProgression* ProgressionRecue = nullptr;
};

// Replaces PDF generation and archiving with records of what was asked: the document names in
// order, and for each lot the first recipient of every document.
class MecanismeTest_RapportArchive : public TRapport
{
public:
  bool EstImpressionArchivee() override { return true; }
  std::unique_ptr<QBuffer> GenererStreamPDFDocument(TDocument* ADocument, bool APourArchivage) override
  {
    EXPECT_TRUE(APourArchivage);
    Documents.push_back(ADocument->Nom());
    return std::make_unique<MecanismeTest_FluxFactice>();
  }
  void ArchiverLot(TLotArchive& ALot) override
  {
    std::vector<std::string> lot;
    // A document without recipients still leaves an empty entry, so the size of a lot stays the
    // number of its documents.
    for (auto& d : ALot) lot.push_back(d.Destinataires->Count > 0 ? d.Destinataires->GetValue(0).Nom : "");
    Lots.push_back(lot);
  }
  std::vector<std::string> Documents;
  std::vector<std::vector<std::string>> Lots;
};
}  // namespace

TEST(ImpressionMecanisme, LancerRemplaceLesSourcesParLeursSuivantes)
{
  MecanismeTest_Rapport r;
  // Not added to the report: it can be reached only through the first source.
  auto* suivante = Nouveau<MecanismeTest_Source>();
  r.Rapport.AjouterSourceImprimable(Nouveau<MecanismeTest_SourceCourrier>("Dupont", suivante));
  r.Rapport.AjouterSourceImprimable(Nouveau<MecanismeTest_SourceCourrier>("Durand", nullptr));
  auto* a = r.Imprimable("A", 1);
  a->Taille = {1000, 500};
  a->AvantImpression = [](MecanismeTest_Imprimable& I, TBlocImpression*) {
    // The cast holds because only the two courier sources are printed here. Lancer outputs the
    // pages of the preview again, so the plain successor does not reach this hook.
    I.NomDocument = static_cast<MecanismeTest_SourceCourrier*>(I.SourceCourante())->FNom;
  };
  r.Rapport.LancerApercu();
  EXPECT_TRUE(r.Rapport.EstApercu());
  EXPECT_EQ(r.Pages(), 2);
  const int creees = r.Cible->PagesCreees;
  EXPECT_TRUE(r.Rapport.Lancer());
  // The preview's pages were output as they were.
  EXPECT_EQ(r.Cible->PagesCreees, creees);
  EXPECT_EQ(r.Cible->PagesALExecution, 2);
  // The first source gave way to its successor; the second had none and left the list.
  ASSERT_EQ(r.Rapport.SourcesImprimable().size(), 1u);
  EXPECT_EQ(r.Rapport.SourcesImprimable()[0], suivante);
  // The recipients went with their pages.
  ASSERT_EQ(r.Cible->Documents()->Count(), 2);
  for (int i = 0; i < 2; ++i)
  {
    TDocument* doc = r.Cible->Documents()->GetValeur(i);
    ASSERT_EQ(doc->Destinataires().Count, 1);
    // Each document was named after its source, so equal names show that the recipient was read
    // from the source that printed the page, even though that source has since been replaced.
    EXPECT_EQ(doc->Destinataires().GetValue(0).Nom, doc->Nom());
  }
  r.Rapport.LibererApercu();
  EXPECT_EQ(r.Pages(), 0);
  EXPECT_EQ(r.Cible->Documents()->Count(), 0);
}

TEST(ImpressionMecanisme, ArchivesParLotsDeCentMillionsDOctets)
{
  MecanismeTest_RapportArchive rapport;
  auto* cible = Nouveau<MecanismeTest_CibleCourrier>(&rapport);
  // Puts the target in postal mode before the run.
  cible->ActiverCourrier(true);
  rapport.ListeCibles()->AjouterCible(cible, impCibleMaileva);
  rapport.SetCibleRapport(cible);
  for (const char* nom : {"Un", "Deux", "Trois"})
    rapport.AjouterSourceImprimable(Nouveau<MecanismeTest_SourceCourrier>(nom, nullptr));
  auto* a = Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
  a->Taille = {1000, 500};
  a->AvantImpression = [](MecanismeTest_Imprimable& I, TBlocImpression*) {
    I.NomDocument = static_cast<MecanismeTest_SourceCourrier*>(I.SourceCourante())->FNom;
  };
  EXPECT_TRUE(rapport.Lancer());
  EXPECT_EQ(rapport.Documents, (std::vector<std::string>{"Un", "Deux", "Trois"}));
  // 120 000 000 bytes after the second document pass the bound; the last closes the run.
  EXPECT_EQ(rapport.Lots, (std::vector<std::vector<std::string>>{{"Un", "Deux"}, {"Trois"}}));
  // Once for the whole run, although two lots were archived.
  EXPECT_EQ(cible->ArchivesTerminees, 1);
  rapport.LibererPages();
}

TEST(ImpressionMecanisme, ArchivesSeulementApresUnEnvoiReussi)
{
  MecanismeTest_RapportArchive rapport;
  auto* cible = Nouveau<MecanismeTest_Cible>(&rapport);
  // The target reports a failed output. Lancer must pass that on and archive nothing, even though
  // this report asks for archiving.
  cible->ResultatExecution = false;
  rapport.ListeCibles()->AjouterCible(cible, impCibleImprimante);
  rapport.SetCibleRapport(cible);
  Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
  EXPECT_FALSE(rapport.Lancer());
  EXPECT_TRUE(rapport.Lots.empty());
  // A failed run leaves its pages in place, so they still have to be released.
  rapport.LibererPages();
}

// ---- targets table and options

TEST(ImpressionMecanisme, TableDesCibles)
{
  TRapport rapport;
  // Targets destroyed by other tests raise the same counter, so it starts again from 0 here.
  MecanismeTest_CiblesDetruites = 0;
  {
    TListeCibleRapport liste;
    auto* premiere = Nouveau<MecanismeTest_Cible>(&rapport);
    liste.AjouterCible(premiere, impCiblePDF);
    EXPECT_EQ(liste.GetCibleRapport(impCiblePDF), premiere);
    EXPECT_EQ(liste.GetCibleRapport(impCibleImprimante), nullptr);
    // A second target for the same key takes the place of the first, which the list destroys at
    // once.
    liste.AjouterCible(Nouveau<MecanismeTest_Cible>(&rapport), impCiblePDF);
    EXPECT_EQ(MecanismeTest_CiblesDetruites, 1);
    // A target filed under no key cannot be found again, yet the list still answers for destroying
    // it. With the replaced one and its successor, that makes three by the end of the scope.
    liste.AjouterCible(Nouveau<MecanismeTest_Cible>(&rapport), impCibleAucune);
    EXPECT_EQ(liste.GetCibleRapport(impCibleAucune), nullptr);
  }
  EXPECT_EQ(MecanismeTest_CiblesDetruites, 3);
}

TEST(ImpressionMecanisme, MargesCourrierSurLesQuatreCotes)
{
  TRapport rapport;
  // Lives on the stack and is never given to a list, which would delete it.
  MecanismeTest_Cible cible(&rapport);
  cible.ActiverCourrier(false);
  EXPECT_EQ(cible.Options()->MargesNonImprimable().Haut(), 0.0);
  cible.ActiverCourrier(true);
  const TMarges& m = cible.Options()->MargesNonImprimable();
  EXPECT_EQ(m.Unite(), impCentimetre);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(m.GetValeur(i), 1.3) << i;
  EXPECT_TRUE(cible.EstPourCourrier());
}

TEST(ImpressionMecanisme, OptionsDuRapportEtDeSesImprimables)
{
  // Declared outside both scopes so that the options outlive the report that wrote them and can be
  // read by a new one.
  TProprietes props;
  {
    TRapport rapport;
    rapport.Options()->SetOrientation(poPortrait);
    auto* a = Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
    Nouveau<MecanismeTest_Imprimable>(&rapport, "B", 1);
    a->Options()->Police().SetNom("Courier");
    ASSERT_TRUE(rapport.EcrireOptions(props));
    // Written twice into the same node: the names exist already, the answer is false.
    EXPECT_FALSE(rapport.EcrireOptions(props));
  }
  // Printables are saved by rank, counted from 1 in order of creation, and not by name.
  for (const char* cle : {"OptionsRapport", "Imprimable1.OptionsImprimable", "Imprimable2.OptionsImprimable"})
    EXPECT_TRUE(props.ProprieteExiste(cle)) << cle;
  {
    TRapport rapport;
    // Created in the same order as when saved, since the rank alone ties a printable to its
    // options.
    auto* a = Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
    Nouveau<MecanismeTest_Imprimable>(&rapport, "B", 1);
    EXPECT_TRUE(rapport.LireOptions(props));
    EXPECT_EQ(rapport.Options()->Orientation(), poPortrait);
    EXPECT_EQ(a->Options()->Police().Nom(), "Courier");
    // A third printable finds no node of its own.
    Nouveau<MecanismeTest_Imprimable>(&rapport, "C", 1);
    EXPECT_THROW(rapport.LireOptions(props), EExceptionProprieteInexistante);
  }
}

TEST(ImpressionMecanisme, ImprimablesEnregistresEtRetires)
{
  TRapport rapport;
  auto* a = Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
  auto* b = Nouveau<MecanismeTest_Imprimable>(&rapport, "B", 1);
  EXPECT_EQ(rapport.NombreImprimables(), 2);
  EXPECT_EQ(rapport.GetImprimable(1), b);
  EXPECT_EQ(rapport.GetImprimable(2), nullptr);
  // Destroying a printable takes it off the report, and the ones after it move down: B goes from
  // index 1 to 0.
  DetruireObjet(a);
  EXPECT_EQ(rapport.NombreImprimables(), 1);
  EXPECT_EQ(rapport.GetImprimable(0), b);
  EXPECT_EQ(rapport.GetPageApercu(1), nullptr);
}

TEST(ImpressionMecanisme, PagesJoueesEnPixelsDeLaCible)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 1);
  a->Taille = {1000, 500};
  r.Rapport.LancerApercu();
  const TMetafile* page = r.Rapport.GetPageApercu(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TaillePixels(), (TSize{4961, 7016}));
  // Played scaled into an image a tenth of its size, the text lands a tenth as far.
  QImage image(497, 702, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // Scaled to the exact tenth of 4961 by 7016; the image is rounded up so that nothing is cut off.
  page->Dessiner(p, QRectF(0, 0, 496.1, 701.6));
  p.end();
  const TRect bloc = a->Blocs.at(0).Rect;
  bool encre = false;
  // Looks at 20 by 12 pixels from the block's corner, enough for text that is 10 pixels high once
  // scaled. Both loops stop at the first dark pixel.
  for (int y = bloc.Top / 10; y < bloc.Top / 10 + 12 && !encre; ++y)
    for (int x = bloc.Left / 10; x < bloc.Left / 10 + 20 && !encre; ++x)
      encre = image.pixelColor(x, y).lightness() < 128;
  EXPECT_TRUE(encre);
  r.Rapport.LibererApercu();
}

namespace
{
// Runs a poppler reader on a file and answers what it printed.
std::string MecanismeTest_Outil(const QString& AProgramme, const QStringList& AArguments)
{
  QProcess p;
  p.start(AProgramme, AArguments);
  // A tool that is not installed, or that takes more than 30 seconds, gives an empty answer, which
  // the callers' checks then turn into failures.
  if (!p.waitForFinished(30000)) return {};
  return p.readAllStandardOutput().toStdString();
}
}  // namespace

TEST(ImpressionMecanisme, FluxPDFDUnDocument)
{
  MecanismeTest_Rapport r;
  r.Source();
  r.Source();
  auto* a = r.Imprimable("A", 2);
  a->Taille = {4000, 6000};  // one page per block
  a->AvantImpression = [&r](MecanismeTest_Imprimable& I, TBlocImpression*) {
    // The first source in the list makes one document and the other makes the second, two pages
    // each.
    I.NomDocument = I.SourceCourante() == r.Rapport.SourcesImprimable()[0] ? "premier" : "second";
  };
  r.Rapport.LancerApercu();
  ASSERT_EQ(r.Pages(), 4);
  ASSERT_EQ(r.Cible->Documents()->Count(), 2);
  std::unique_ptr<QBuffer> flux = r.Rapport.GenererStreamPDFDocument(r.Cible->Documents()->GetValeur(1), true);
  ASSERT_NE(flux, nullptr);
  ASSERT_TRUE(flux->data().startsWith("%PDF"));
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("second.pdf");
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(flux->data());
  // Closed first, so that all the bytes are on disk before other processes read the file.
  f.close();
  // The second document alone, readable without a password: its two pages and texts.
  EXPECT_NE(MecanismeTest_Outil("pdfinfo", {chemin}).find("Pages:           2"), std::string::npos);
  const std::string texte = MecanismeTest_Outil("pdftotext", {chemin, "-"});
  EXPECT_NE(texte.find("A:0"), std::string::npos) << texte;
  EXPECT_NE(texte.find("A:1"), std::string::npos) << texte;
  r.Rapport.LibererApercu();
}

namespace
{
// The report's pages as one PDF file, with the texts of each page and its size in points.
struct MecanismeTest_PDF
{
  // The overall document is used, so the file holds the pages of all the documents in the report's
  // order.
  MecanismeTest_PDF(TRapport& ARapport, TCibleRapport& ACible)
  {
    std::unique_ptr<QBuffer> flux = ARapport.GenererStreamPDFDocument(&ACible.Documents()->DocumentUnique(), true);
    Chemin = Dossier.filePath("rapport.pdf");
    QFile f(Chemin);
    // The file is closed when the constructor ends, before any method runs a reader on it. If it
    // cannot be opened, Pages answers -1.
    if (f.open(QIODevice::WriteOnly)) f.write(flux->data());
    // On request a copy is kept elsewhere, as Dossier deletes its content along with this object.
    if (qEnvironmentVariableIsSet("P81C_DBG")) { QFile g("/tmp/p81c_dbg.pdf"); g.open(QIODevice::WriteOnly); g.write(flux->data()); }
  }
  int Pages() const
  {
    const std::string info = MecanismeTest_Outil("pdfinfo", {Chemin});
    const auto p = info.find("Pages:");
    // The number starts after the six characters of the label; std::stoi skips the blanks in
    // between.
    return p == std::string::npos ? -1 : std::stoi(info.substr(p + 6));
  }
  std::string Texte(int APage) const
  {
    return MecanismeTest_Outil("pdftotext", {"-f", QString::number(APage), "-l", QString::number(APage), "-layout", Chemin, "-"});
  }
  std::string Taille(int APage) const
  {
    const std::string info =
        MecanismeTest_Outil("pdfinfo", {"-f", QString::number(APage), "-l", QString::number(APage), Chemin});
    const auto p = info.find("size:");
    // The rest of the line after the first "size:", for instance a width, an x and a height in
    // points. Leading blanks are kept, and an empty string means that the page size was not found.
    return p == std::string::npos ? std::string() : info.substr(p + 5, info.find('\n', p) - p - 5);
  }
  // Share of dark pixels in the middle of the page rendered at 20 dpi.
  double Encre(int APage) const
  {
    const QString prefixe = Dossier.filePath("p");
    // With -singlefile no page number is added to the name, so each call writes the same p.pgm
    // over the previous one.
    MecanismeTest_Outil("pdftoppm", {"-gray", "-r", "20", "-f", QString::number(APage), "-l", QString::number(APage),
                                     "-singlefile", Chemin, prefixe});
    QImage image(prefixe + ".pgm");
    // -1 tells a failed rendering apart from a page without ink, which gives 0.
    if (image.isNull()) return -1;
    int sombres = 0, total = 0;
    // Only the middle half in each direction is counted, which leaves out the margins and the
    // header: a blank page may still carry a date.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
      for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x, ++total)
        if (qGray(image.pixel(x, y)) < 128) ++sombres;
    return total ? static_cast<double>(sombres) / total : 0;
  }
  QTemporaryDir Dossier;
  QString Chemin;
};

int MecanismeTest_Occurrences(const std::string& ATexte, const std::string& AMotif)
{
  int n = 0;
  // Moves on by one character after each match, so overlapping ones would count as well.
  for (auto p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
  return n;
}
}  // namespace

TEST(ImpressionMecanisme, SondesPDFEnteteEtNumeros)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 3);
  a->Taille = {4000, 6000};
  a->AvantImpression = [&r](MecanismeTest_Imprimable&, TBlocImpression* B) {
    // A strip at the bottom right of the block, reserved on the page being printed, for the number
    // with its total.
    r.Rapport.ReservationRectsNumeroPage()->Ajouter(
        r.Rapport.NumeroDernierePage(), TRect{B->Rect().Right - 1500, B->Rect().Bottom - 300, B->Rect().Right, B->Rect().Bottom});
  };
  r.Rapport.LancerApercu();
  MecanismeTest_PDF pdf(r.Rapport, *r.Cible);
  ASSERT_EQ(pdf.Pages(), 3);
  for (int p = 1; p <= 3; ++p)
  {
    const QString texte = QString::fromStdString(pdf.Texte(p));
    // The word boundary keeps "Page 1" from matching inside a longer number.
    EXPECT_TRUE(QRegularExpression(QString("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d - Page %1\\b").arg(p)).match(texte).hasMatch())
        << texte.toStdString();
    EXPECT_TRUE(texte.contains(QString("Page %1/3").arg(p))) << texte.toStdString();
  }
  // A4 is 210 mm wide, which is 595 points.
  EXPECT_NE(pdf.Taille(1).find("595"), std::string::npos) << pdf.Taille(1);
  r.Rapport.LibererApercu();
}

TEST(ImpressionMecanisme, SondesPDFMassicotageEtRectoVerso)
{
  {
    // Five copies for cutting: a grid of six cells, on portrait then landscape paper.
    for (TPrinterOrientation o : {poPortrait, poLandscape})
    {
      MecanismeTest_Rapport r;
      r.Rapport.Options()->SetOrientation(o);
      r.Cible->SetOrientation(o);
      r.Rapport.Options()->SetNbRepetitionsPourMassicotage(5);
      auto* a = r.Imprimable("A", 1);
      a->Taille = {600, 300};
      r.Rapport.LancerApercu();
      MecanismeTest_PDF pdf(r.Rapport, *r.Cible);
      ASSERT_EQ(pdf.Pages(), 1);
      EXPECT_EQ(MecanismeTest_Occurrences(pdf.Texte(1), "A:0"), 6) << pdf.Texte(1);
      const std::string taille = pdf.Taille(1);
      // std::stod skips blanks and stops at the first character that is not part of a number, so
      // the width is read from the start and the height from just after the x.
      const double l = std::stod(taille), h = std::stod(taille.substr(taille.find('x') + 1));
      EXPECT_EQ(l > h, o == poLandscape) << taille;
      r.Rapport.LibererApercu();
    }
  }
  {
    // Two-sided printing: the blank page after the odd first source has no ink in its middle.
    MecanismeTest_Rapport r;
    r.Rapport.Options()->SetGestionRectoVerso(true);
    r.Source();
    r.Source();
    auto* a = r.Imprimable("A", 1);
    a->Taille = {4000, 6000};
    // The band covers x from 236 to 4236, while Encre looks at 1240 to 3720, so a printed page is
    // mostly dark there and a blank one has no dark pixel.
    a->Remplir = true;
    r.Rapport.LancerApercu();
    MecanismeTest_PDF pdf(r.Rapport, *r.Cible);
    // One page from each source and a blank after each, the last one included.
    ASSERT_EQ(pdf.Pages(), 4);
    EXPECT_GT(pdf.Encre(1), 0.5);
    EXPECT_EQ(pdf.Encre(2), 0.0);
    EXPECT_GT(pdf.Encre(3), 0.5);
    EXPECT_EQ(pdf.Encre(4), 0.0);
    r.Rapport.LibererApercu();
  }
}

TEST(ImpressionMecanisme, MiseEnPageSeuleSansImpression)
{
  MecanismeTest_Rapport r;
  auto* a = r.Imprimable("A", 1);
  // ConstruirePages is called directly here, so the test supplies the converter that GenererPages
  // and LancerApercu otherwise put in place.
  DefinirConvertisseurCourant(std::make_unique<TConvertisseurUnitesImp>(ghcManuel));
  r.Rapport.ConstruirePages(true);
  // One page laid out inside the margins, nothing printed, no printable left current.
  EXPECT_EQ(r.Pages(), 1);
  EXPECT_TRUE(a->Blocs.empty());
  EXPECT_EQ(r.Rapport.ImprimableCourant(), nullptr);
  EXPECT_EQ(r.Rapport.OriginePage().X, MecanismeTest_Rapport::Cm(1.0));
  EXPECT_GT(r.Rapport.TaillePage().cy, 0);
  r.Rapport.LibererPages();
  EXPECT_EQ(ConvertisseurCourant(), nullptr);
}

TEST(ImpressionMecanisme, RectangleDansLesMargesDuTexte)
{
  TRapport rapport;
  auto* a = Nouveau<MecanismeTest_Imprimable>(&rapport, "A", 1);
  // The margins are in centimetres and are rounded to the nearest pixel: 0.04 cm is 9.4 and gives
  // 9, 0.05 cm is 11.8 and gives 12.
  DefinirConvertisseurCourant(std::make_unique<TConvertisseurUnitesImp>(ghcManuel));
  // Text margins 0.04 cm left and right (9 pixels at 600 dpi), 0.05 cm top and bottom (12).
  struct Cas
  {
    TRect Rect;
    bool Horizontal, Vertical;
    TRect Attendu;
  } cas[] = {
      {{0, 0, 100, 100}, true, true, {9, 12, 91, 88}},
      {{0, 0, 100, 100}, true, false, {9, 0, 91, 100}},
      {{0, 0, 100, 100}, false, true, {0, 12, 100, 88}},
      // Too small: a side stops at the other one.
      {{0, 0, 10, 10}, true, true, {9, 12, 9, 12}},
  };
  // In the last case the right side would be 10 - 9 = 1 and the bottom 10 - 12 = -2. Both stop at
  // the left and top sides, so the result is empty but never reversed.
  for (const auto& c : cas)
    EXPECT_EQ(a->RectDansMarges(c.Rect, c.Horizontal, c.Vertical), c.Attendu)
        << c.Rect.Right << " " << c.Horizontal << c.Vertical;
  LibererConvertisseurCourant();
}

TEST(ImpressionMecanisme, SourceQuiSeRendElleMemeGardee)
{
  // A source that stays for the next run hands itself back: kept once, not freed.
  MecanismeTest_Rapport r;
  auto* source = Nouveau<MecanismeTest_SourceCourrier>("Martin", nullptr);
  // Set afterwards, because the source's own address is not known while it is being constructed.
  source->FSuivante = source;
  r.Rapport.AjouterSourceImprimable(source);
  auto* a = r.Imprimable("A", 1);
  a->Taille = {1000, 500};
  EXPECT_TRUE(r.Rapport.Lancer());
  ASSERT_EQ(r.Rapport.SourcesImprimable().size(), 1u);
  EXPECT_EQ(r.Rapport.SourcesImprimable()[0], source);
  // Pages still present would be output again as they are; releasing them makes the second run lay
  // the source out afresh.
  r.Rapport.LibererPages();
  // A second run prints it again.
  EXPECT_TRUE(r.Rapport.Lancer());
  EXPECT_EQ(r.Cible->Executions, 2);
  // One block for each run, since the log is not cleared between them.
  EXPECT_EQ(a->Blocs.size(), 2u);
  r.Rapport.LibererPages();
}

/*
 * Builds small reports with predictable content, to run the printing engine without real data.
 * Each creation function starts from a report with its header and footer options turned off,
 * attaches a printable, adds named sources and installs a target. The printables keep a counter
 * from zero: Demarrer resets it, Avancer raises it, EstTermine compares it with the limit, and
 * drawing shows it plus one. The image target works on A4 metafiles in memory, and the mail target
 * falls back on them. Both record the calls they receive in their fields, so that a caller can
 * look at them afterwards.
 */
#include "tools/rapport_test/RapportTest.h"

#include <algorithm>
#include <functional>
#include <string>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionBloc.h"
#include "console/reports/ImpressionDocument.h"

KV_CLASSE_IMPL(rapport_test::TImprimableTexteTest)
KV_CLASSE_IMPL(rapport_test::TImprimablePagesTest)
KV_CLASSE_IMPL(rapport_test::TSourceTest)
KV_CLASSE_IMPL(rapport_test::TCibleRapportImageTest)
KV_CLASSE_IMPL(rapport_test::TCibleRapportCourrierTest)

namespace rapport_test
{
namespace
{
// The height of a line of text of APoints points on the target's device.
std::int32_t RapportTest_HauteurLigne(double APoints)
{
  // Without a current converter the height is worked out for 600 dots per inch, the density of the
  // A4 size below. The cast drops the fraction: 10 points give 83.33, so 83 pixels.
  if (TConvertisseurUnitesImp* c = ConvertisseurCourant()) return c->PicasEnPixelsY(APoints);
  return static_cast<std::int32_t>(APoints * 600 / 72);
}

void RapportTest_Police(TCanvas& ACanvas, double APoints, TFontStyles AStyle = 0)
{
  // By the Windows convention a negative height sizes the characters themselves, without the
  // internal leading.
  ACanvas.Font().SetHeight(-RapportTest_HauteurLigne(APoints));
  ACanvas.Font().SetStyle(AStyle);
  ACanvas.Font().SetColor(clBlack);
  // Text is drawn without a background. A caller that wants to fill an area must set a solid brush
  // after this call.
  ACanvas.Brush().Style = bsClear;
}

std::string RapportTest_NomSource(TSourceImprimable* ASource)
{
  // A null source or one of another class makes the cast fail, and the fixed name is used.
  if (auto* s = dynamic_cast<TSourceTest*>(ASource)) return s->Nom();
  return "Rapport";
}
}  // namespace

// --- TImprimableTexteTest ----------------------------------------------------------------

TImprimableTexteTest::TImprimableTexteTest(TRapport* ARapport, std::int32_t ALignes, std::string APrefixe,
                                           TPrinterOrientation AOrientation)
    : TImprimable(ARapport), FLignes(ALignes), FPrefixe(std::move(APrefixe)), FOrientation(AOrientation)
{
  SetOptions(std::make_unique<TOptionsImprimable>());
}

// Going back to zero lets the same printable be started again from its first line.
void TImprimableTexteTest::Demarrer()
{
  TImprimable::Demarrer();
  FLigne = 0;
}

// The width comes from the page size that the target stores in the report, so that must be set
// first. At 600 dots per inch a line of 10 points is 83 pixels, and the block is 83 * 3 / 2 = 124
// high in integer division.
TSize TImprimableTexteTest::GetTailleBloc(bool, bool, TypeOptionsBloc& AOptions)
{
  AOptions = TypeOptionsBloc{obHauteurFixe};
  // The whole width, one line high (half again for the leading).
  return TSize{FRapport->TaillePage().cx, RapportTest_HauteurLigne(10) * 3 / 2};
}

// Depends on its arguments alone, so the expected text of a line can be rebuilt from a source
// name, a line number and a prefix.
std::string TImprimableTexteTest::TexteModele(const std::string& ASource, std::int32_t ALigne, const std::string& APrefixe)
{
  return APrefixe + " " + ASource + " - ligne " + std::to_string(ALigne) +
         " : Le rapport se met en page une fois, pour l'aperçu comme pour la sortie.";
}

std::string TImprimableTexteTest::TexteLigne(std::int32_t ALigne) const
{
  return TexteModele(RapportTest_NomSource(FSourceCourante), ALigne, FPrefixe);
}

bool TImprimableTexteTest::Imprimer(TBlocImpression* ABloc, bool)
{
  TCanvas& c = *ABloc->Canvas();
  RapportTest_Police(c, 10);
  const TRect r = ABloc->Rect();
  c.TextOut(r.Left, r.Top, TexteLigne(FLigne + 1));
  return true;
}

void TImprimableTexteTest::Avancer() { ++FLigne; }

// With three lines it becomes true after the third advance, when the counter goes from 2 to 3. A
// limit of zero is reached from the start.
bool TImprimableTexteTest::EstTermine() { return FLigne >= FLignes; }

void TImprimableTexteTest::GetNomDocument(std::int32_t, std::string& ANom) { ANom = RapportTest_NomSource(FSourceCourante); }

// --- TImprimablePagesTest ----------------------------------------------------------------

TImprimablePagesTest::TImprimablePagesTest(TRapport* ARapport, std::int32_t APages, TPrinterOrientation AOrientation)
    : TImprimable(ARapport), FPages(APages), FOrientation(AOrientation)
{
  SetOptions(std::make_unique<TOptionsImprimable>());
}

void TImprimablePagesTest::Demarrer()
{
  TImprimable::Demarrer();
  FPage = 0;
}

// The page is divided into one column and one row, so a block covers all of it, and the page break
// option puts the next block on a new page.
TSize TImprimablePagesTest::GetTailleBloc(bool, bool, TypeOptionsBloc& AOptions)
{
  AOptions = TypeOptionsBloc{obHauteurFixe, obSautDePage};
  return FRapport->DecoupageRegulierDeLaPage(1, 1, nullptr);
}

bool TImprimablePagesTest::Imprimer(TBlocImpression* ABloc, bool)
{
  TCanvas& c = *ABloc->Canvas();
  const TRect r = ABloc->Rect();
  // One point wide, 8 pixels at 600 dots per inch, but at least one pixel so that the frame
  // survives on a coarse device.
  const std::int32_t trait = std::max(1, RapportTest_HauteurLigne(1));
  c.Pen().Color = clBlack;
  c.Pen().Width = trait;
  c.Pen().Style = psSolid;
  c.Brush().Style = bsClear;
  // Moved in by the width of the pen, so that the stroke stays inside the block.
  c.Rectangle(TRect{r.Left + trait, r.Top + trait, r.Right - trait, r.Bottom - trait});
  const std::int32_t marge = RapportTest_HauteurLigne(24);
  RapportTest_Police(c, 28, fsBold);
  c.TextOut(r.Left + marge, r.Top + marge, RapportTest_NomSource(FSourceCourante) + " - page " + std::to_string(FPage + 1));
  RapportTest_Police(c, 11);
  const std::int32_t h = RapportTest_HauteurLigne(11) * 3 / 2;
  // The lines start below the title. At 600 dots per inch the margin is 200 and the title 233, so
  // the first line is at 200 + 2 * 233 = 666 from the top.
  std::int32_t y = r.Top + marge + RapportTest_HauteurLigne(28) * 2;
  // Twelve lines at most, fewer when the next one would reach the bottom margin.
  for (std::int32_t i = 1; i <= 12 && y + h < r.Bottom - marge; ++i, y += h)
    c.TextOut(r.Left + marge, y,
              "Ligne " + std::to_string(i) + " de la page " + std::to_string(FPage + 1) +
                  " : un texte d'exemple que l'aperçu montre à l'échelle choisie.");
  // A grey band at the foot of the page, seen in the thumbnails.
  c.Brush().Style = bsSolid;
  c.Brush().Color = RGB(0x40, 0x70, 0xB0);
  c.FillRect(TRect{r.Left + marge, r.Bottom - marge - h, r.Right - marge, r.Bottom - marge});
  // The brush is set back to clear, so the solid fill does not carry over to what is drawn next on
  // this canvas.
  c.Brush().Style = bsClear;
  return true;
}

void TImprimablePagesTest::Avancer() { ++FPage; }

// A page count above zero in the source wins over the printable's own. A source of 3 pages ends at
// 3 even if FPages is 1; a count of zero, or no test source, falls back on FPages.
bool TImprimablePagesTest::EstTermine()
{
  const auto* source = dynamic_cast<TSourceTest*>(FSourceCourante);
  return FPage >= (source && source->Pages() > 0 ? source->Pages() : FPages);
}

void TImprimablePagesTest::GetNomDocument(std::int32_t, std::string& ANom) { ANom = RapportTest_NomSource(FSourceCourante); }

// --- TSourceTest --------------------------------------------------------------------------

TSourceTest::TSourceTest(std::string ANom, std::int32_t APages, std::string APays)
    : FNom(std::move(ANom)), FPages(APages), FPays(std::move(APays))
{
}

void TSourceTest::GetDestinataire(TypeDestinataireImpressionCourrier& ADestinataire)
{
  // Starts from an empty recipient, so nothing left by the caller survives in the fields not
  // filled below.
  ADestinataire = TypeDestinataireImpressionCourrier();
  ADestinataire.Nom = FNom;
  // The mask keeps 31 bits, so the number also fits a signed integer. Equal names give equal
  // numbers within a run, but std::hash promises nothing from one run to another: do not write the
  // value into a test.
  ADestinataire.NumeroRessource = static_cast<std::uint32_t>(std::hash<std::string>{}(FNom) & 0x7FFFFFFF);
  ADestinataire.ChampsCourrier.Nom = FNom;
  ADestinataire.ChampsCourrier.AdresseLigne1 = "12 rue des Tilleuls";
  ADestinataire.ChampsCourrier.CodePostal = "69001";
  ADestinataire.ChampsCourrier.Ville = "Lyon";
  ADestinataire.ChampsCourrier.Pays = FPays;
}

// --- targets ------------------------------------------------------------------------------

TSize TaillePageA4Pixels(TPrinterOrientation AOrientation)
{
  // A4 at 600 dots per inch: 210 mm / 25.4 * 600 gives 4961 and 297 mm gives 7016. Landscape swaps
  // the two.
  const TSize portrait{4961, 7016};
  return AOrientation == poLandscape ? TSize{portrait.cy, portrait.cx} : portrait;
}

TSize TaillePageA4CentiemesMM(TPrinterOrientation AOrientation)
{
  // The same sheet in hundredths of a millimetre. CreerPage passes both sizes to the metafile, so
  // changing one alone would change the density.
  const TSize portrait{21000, 29700};
  return AOrientation == poLandscape ? TSize{portrait.cy, portrait.cx} : portrait;
}

TCibleRapportImageTest::TCibleRapportImageTest(TRapport* ARapport) : TCibleRapportImage(ARapport) {}

// Also stores the size in the report, where the printables read it to size their blocks.
void TCibleRapportImageTest::GetTaillePapier(TSize& ATaille)
{
  ATaille = GetTaillePageImprimable();
  FRapport->SetTaillePage(ATaille);
}

// The orientation is read at each call, so a change of option is followed.
TSize TCibleRapportImageTest::GetTaillePageImprimable() { return TaillePageA4Pixels(FRapport->Options()->Orientation()); }

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapportImageTest::CreerConvertisseur()
{
  return std::make_unique<TConvertisseurUnitesImp>(ghcManuel);
}

void TCibleRapportImageTest::CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas)
{
  const TPrinterOrientation o = FRapport->Options()->Orientation();
  AMetafile = std::make_unique<TMetafile>(TaillePageA4Pixels(o), TaillePageA4CentiemesMM(o));
  ACanevas = AMetafile->CreerCanevas();
}

// Produces no output: it counts the runs and returns the result chosen beforehand.
bool TCibleRapportImageTest::Executer()
{
  ++FExecutions;
  return FResultat;
}

TCibleRapportCourrierTest::TCibleRapportCourrierTest(TRapport* ARapport) : TCibleRapportCourrier(ARapport) {}

// The base class's size is kept when both dimensions are positive; otherwise the A4 size stands
// in.
TSize TCibleRapportCourrierTest::GetTaillePageImprimable()
{
  const TSize t = TCibleRapportCourrier::GetTaillePageImprimable();
  return t.cx > 0 && t.cy > 0 ? t : TaillePageA4Pixels(FRapport->Options()->Orientation());
}

void TCibleRapportCourrierTest::GetTaillePapier(TSize& ATaille)
{
  ATaille = GetTaillePageImprimable();
  FRapport->SetTaillePage(ATaille);
}

void TCibleRapportCourrierTest::CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas)
{
  TCibleRapportCourrier::CreerPage(AMetafile, ACanevas);
  // The base class's page is kept if it has a width in both units. Otherwise its canvas is
  // released before the metafile is replaced, because a canvas draws into the metafile that
  // created it.
  if (AMetafile && AMetafile->TaillePixels().cx > 0 && AMetafile->TailleCentiemesMM().cx > 0) return;
  ACanevas.reset();
  const TPrinterOrientation o = FRapport->Options()->Orientation();
  AMetafile = std::make_unique<TMetafile>(TaillePageA4Pixels(o), TaillePageA4CentiemesMM(o));
  ACanevas = AMetafile->CreerCanevas();
}

// Built from the entry's number alone: entry 7 gives PLI-7 whoever the recipient is.
std::string TCibleRapportCourrierTest::GetIdentifiantPli(const TypeEntreeCourrier& AEntree, const TypeDestinataireCourrier&)
{
  return "PLI-" + std::to_string(AEntree.first);
}

void TCibleRapportCourrierTest::SignalerRefus(const std::string& AIdentifiant, TypeRefusEnvoiVersCourrier ARaison)
{
  FRefus.emplace_back(AIdentifiant, ARaison);
}

// Stored by identifier, so a document sent again under the same one replaces the earlier.
void TCibleRapportCourrierTest::TransmettreCourriers(const TypeCourriersPrets& ACourriers)
{
  for (const auto& [identifiant, document] : ACourriers) FTransmis[identifiant] = document;
}

bool TCibleRapportCourrierTest::EnvoyerCourriers() { return FEnvoiReussi; }

std::int32_t TCibleRapportCourrierTest::GetIdentifiantLettre(const TypeEntreeCourrier& AEntree)
{
  return static_cast<std::int32_t>(AEntree.first);
}

std::string TCibleRapportCourrierTest::GetNomLettre(const TypeEntreeCourrier& AEntree)
{
  return "Lettre " + std::to_string(AEntree.first);
}

void TCibleRapportCourrierTest::GetDestinatairesDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier>& ADestinataires)
{
  ADestinataires = FDejaEnvoyes;
}

void TCibleRapportCourrierTest::ExecuterDemandeCourrier(IProgression*) { ++FDemandes; }

// --- reports ------------------------------------------------------------------------------

namespace
{
std::unique_ptr<TRapport> RapportTest_Nouveau(TPrinterOrientation AOrientation)
{
  auto rapport = std::make_unique<TRapport>();
  rapport->Options()->SetOrientation(AOrientation);
  rapport->Options()->SetAvecNomEtab(false);
  rapport->Options()->SetAvecDate(false);
  rapport->Options()->SetAvecPage(false);
  rapport->Options()->SetAvecPied(false);
  rapport->Options()->SetAvecCopyright(false);
  return rapport;
}

// Creates the list on first use, then adds the target and makes it the current one under the same
// type.
void RapportTest_Cible(TRapport& ARapport, TCibleRapport* ACible, TypeCibleRapport AType)
{
  if (!ARapport.ListeCibles()) ARapport.SetListeCibles(std::make_unique<TListeCibleRapport>());
  ARapport.ListeCibles()->AjouterCible(ACible, AType);
  ARapport.SetCibleRapport(ACible, AType);
}
}  // namespace

std::unique_ptr<TRapport> CreerRapportPages(std::int32_t ASources, std::int32_t APages, TPrinterOrientation AOrientation)
{
  auto rapport = RapportTest_Nouveau(AOrientation);
  // The pointer is not kept: the printable is tied to the report by the constructor's first
  // argument. The other creation functions do the same.
  new TImprimablePagesTest(rapport.get(), APages, AOrientation);
  for (std::int32_t i = 1; i <= ASources; ++i) rapport->AjouterSourceImprimable(new TSourceTest("Élève " + std::to_string(i)));
  RapportTest_Cible(*rapport, new TCibleRapportImageTest(rapport.get()), impCiblePDF);
  return rapport;
}

std::unique_ptr<TRapport> CreerRapportTexte(std::int32_t ASources, std::int32_t ALignes, TCibleRapport* ACible,
                                            TypeCibleRapport AType)
{
  auto rapport = RapportTest_Nouveau(poPortrait);
  new TImprimableTexteTest(rapport.get(), ALignes);
  for (std::int32_t i = 1; i <= ASources; ++i) rapport->AjouterSourceImprimable(new TSourceTest("Source " + std::to_string(i)));
  // A null target is replaced by an image target built for this report; AType applies in both
  // cases.
  RapportTest_Cible(*rapport, ACible ? ACible : new TCibleRapportImageTest(rapport.get()), AType);
  return rapport;
}

std::unique_ptr<TRapport> CreerRapportCourrier(const std::vector<std::int32_t>& APages, TPrinterOrientation AOrientation,
                                               bool ARectoVerso)
{
  auto rapport = RapportTest_Nouveau(AOrientation);
  // The count of 1 only serves a source whose own count is not above zero.
  new TImprimablePagesTest(rapport.get(), 1, AOrientation);
  auto* cible = new TCibleRapportCourrierTest(rapport.get());
  cible->SetRectoVerso(ARectoVerso);
  cible->Options()->SetUnDocumentParRessource(true);
  cible->ActiverCourrier(true);
  RapportTest_Cible(*rapport, cible, impCibleMaileva);
  // One source for each element, numbered from one: {2, 3} gives Destinataire 1 with two pages and
  // Destinataire 2 with three.
  for (std::size_t i = 0; i < APages.size(); ++i)
    rapport->AjouterSourceImprimable(new TSourceTest("Destinataire " + std::to_string(i + 1), APages[i]));
  return rapport;
}

// Adds no source. With none current, the page count is APages and the title reads Rapport. The
// target here is the real printer class, so the page size is its own.
std::unique_ptr<TRapport> CreerRapportImprimante(std::int32_t APages)
{
  auto rapport = RapportTest_Nouveau(poPortrait);
  new TImprimablePagesTest(rapport.get(), APages, poPortrait);
  RapportTest_Cible(*rapport, new TCibleRapportImprimante(rapport.get()), impCibleImprimante);
  return rapport;
}

void AppliquerOptionsExemple(TRapport& ARapport)
{
  TOptionsRapport& o = *ARapport.Options();
  o.SetAvecDate(true);
  o.SetAvecPage(true);
  o.SetAvecBase(true);
  o.SetNomBase("Base 2026-2027");
  o.SetAvecNomEtab(true);
  o.SetEnteteGauche("Collège des Tilleuls");
  o.SetAvecPied(true);
  o.SetPied({"Document interne - ne pas diffuser", "Édité par la console d'administration"});
  o.SetBandeauDemo("DÉMONSTRATION");
}
}  // namespace rapport_test

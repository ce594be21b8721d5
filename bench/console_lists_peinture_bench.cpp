// One paint cycle of a list page: 40 lines of 10 text columns over 100 lines and over
// 100,000 lines (the page in the middle), against the same page of the same texts painted
// by a QTableView over a QAbstractTableModel (what a Qt developer would write instead):
// same size, font and scale, one run. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/lists/KVSkinListe.h"
#include "tests/console/lists/ListesExemples.h"

namespace
{
constexpr std::int32_t COLONNES = 10;
constexpr std::int32_t LIGNES_PAGE = 40;
constexpr std::int32_t LARGEUR_COLONNE = 80;

// Both benchmarks build their cell texts here, so they format and paint the same kind of string.
// The longest result, a 20-character line number with an 11-character column, takes 42 characters
// and a terminator, within the 48 bytes.
std::string Texte(std::int64_t ALigne, std::int32_t AColonne)
{
  char b[48];
  std::snprintf(b, sizeof b, "Ligne %lld col %d", static_cast<long long>(ALigne), AColonne);
  return b;
}

using exemples::TTableExemple;

// Column AIndex: "Ligne <sort value> col <AIndex>".
std::unique_ptr<exemples::TColonneExemple> ColonnePage(std::int32_t AIndex, TTableExemple& ATable)
{
  const std::string titre = "Col " + std::to_string(AIndex);
  // The callback keeps a reference to the table and reads it whenever a cell is asked for, so the
  // table must outlive the grid that owns the column.
  return std::make_unique<exemples::TColonneExemple>(
      "c" + std::to_string(AIndex), titre, LARGEUR_COLONNE, [AIndex, &ATable](std::uint32_t ANumero, TypeInfosCell& ACell) {
        const exemples::TLigneExemple* l = ATable.Ligne(ANumero);
        ACell = TypeInfosCell::CreateStd(Texte(l ? l->ValeurTri : 0, AIndex), taLeftJustify, "");
        return true;
      });
}

// The grid page over ALignes lines, shown from the middle.
void PageGrille(benchmark::State& AEtat)
{
  const auto lignes = static_cast<std::int32_t>(AEtat.range(0));
  TTableExemple table;
  table.Remplir(lignes);
  TKovalinListe g;
  for (std::int32_t c = 0; c < COLONNES; ++c) g.AjouterColonne(ColonnePage(c, table));
  g.SetFixedCols(0);
  g.LierInterfaceur(table.Interfaceur());
  g.SetRowCount(lignes + g.FixedRows());
  // 10 columns of 81 pixels make 810; the height holds the 40 lines and one more row for the
  // titles.
  g.resize(COLONNES * (LARGEUR_COLONNE + 1), (LIGNES_PAGE + 1) * (g.DefaultRowHeight() + 1));
  g.show();
  // Handles the pending show and resize events now, so that they don't fall inside the timed loop.
  QApplication::processEvents();
  // With 100 lines the page starts at 50, which leaves enough lines below to fill all 40 rows.
  g.SetTopRow(lignes / 2);
  for (auto _ : AEtat) g.PeindreImage();
  AEtat.counters["cellules"] = LIGNES_PAGE * COLONNES;
  g.DelierInterfaceur();
}
BENCHMARK(PageGrille)->Name("BM_PageGrille")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Stores nothing but the line count: each text is made when the view asks for it, as in the grid's
// column callback.
class TModelePage : public QAbstractTableModel
{
public:
  explicit TModelePage(std::int32_t ALignes) : FLignes(ALignes) {}
  // A valid parent is a cell, and cells have no children in a flat table.
  int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FLignes; }
  int columnCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : COLONNES; }
  QVariant data(const QModelIndex& AIndex, int ARole) const override
  {
    if (ARole != Qt::DisplayRole) return {};
    // Model rows start at 0, so row 50 reads "Ligne 51".
    return QString::fromStdString(Texte(AIndex.row() + 1, AIndex.column()));
  }
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
  {
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal) return {};
    return QStringLiteral("Col %1").arg(ASection);
  }

private:
  std::int32_t FLignes;
};

void PageQTableView(benchmark::State& AEtat)
{
  const auto lignes = static_cast<std::int32_t>(AEtat.range(0));
  // Size, font and row height of the grid's page.
  TKovalinListe reference;
  TModelePage modele(lignes);
  QTableView vue;
  vue.setModel(&modele);
  vue.setFont(reference.PoliceListe().EnQFont());
  vue.verticalHeader()->hide();
  // Fixed rows keep the default height and are never sized from their contents.
  vue.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  vue.verticalHeader()->setDefaultSectionSize(reference.DefaultRowHeight() + 1);
  vue.horizontalHeader()->setDefaultSectionSize(LARGEUR_COLONNE + 1);
  vue.resize(COLONNES * (LARGEUR_COLONNE + 1), (LIGNES_PAGE + 1) * (reference.DefaultRowHeight() + 1));
  vue.show();
  QApplication::processEvents();
  vue.scrollTo(modele.index(lignes / 2, 0), QAbstractItemView::PositionAtTop);
  // The image is allocated in device pixels: at a ratio of 2, the 810-pixel width takes 1620.
  // Setting the same ratio on the image keeps the painting in logical coordinates.
  QImage image(vue.size() * vue.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(vue.devicePixelRatioF());
  for (auto _ : AEtat) vue.render(&image);
  AEtat.counters["cellules"] = LIGNES_PAGE * COLONNES;
}
BENCHMARK(PageQTableView)->Name("BM_PageQTableView")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
  // The platform is chosen when QApplication is built, so this comes first; a value already in the
  // environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Shows the addresses and machines lately connected in a four-column list, sorted and drawn from a
 * table held in memory. Afficher refills the table from the cache, then Reconstruire sets the
 * caption, the row count and the columns. When the list paints, each column hands its cell back to
 * the panel, where Cellule finds the row through the index of the current sort and chooses its
 * text and style. FTri, read from the list by LireTri, selects that index and also changes how
 * addresses are written. The columns keep a plain pointer to the panel, so the list must go before
 * the table does.
 */
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QEvent>

#include "console/framework/OptionsConsole.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/GestionCacheParametresSecurite.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/GestionIcu.h"
#include "framework/database/Xi.h"

KV_CLASSE_IMPL(TInfoColonneORBSortedStringListIPPosteConnecte)
KV_CLASSE_IMPL(TFrameCP_PanneauControleSecuriteClientServeur)

namespace frame_cp_panneau_controle_securite
{
// Compares without subtracting, so two distant 64-bit tick counts cannot overflow: (5, 9) gives
// -1, (9, 5) gives 1, equal values 0.
std::int32_t Trois(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

std::int32_t ComparerAdresses(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r = 0;
  ComparaisonAdresseIP(A, B, r);
  return r;
}

// The address's own row (no machine) first.
std::int32_t ComparerIdentifiants(const std::string& A, const std::string& B)
{
  // An empty identifier counts as 0 and a filled one as 1: "" against "PC1" gives -1, and two
  // empty ones are equal. Only two filled names reach the locale comparison.
  if (A.empty() || B.empty()) return Trois(A.empty() ? 0 : 1, B.empty() ? 0 : 1);
  return CompareChaineLocale(std::string_view(), 0, A, B);
}

// Ties of every order: the address (alone at level 1), then the machine.
std::int32_t ComparerCle(const TypeIPPosteConnecte& A, const TypeIPPosteConnecte& B, std::int32_t ANiveau)
{
  const std::int32_t c = ComparerAdresses(A.IP, B.IP);
  // Level 1 stops at the address, which makes all the rows of one address equal; NumerosDeLAdresse
  // relies on that. At level 0 the machine decides.
  if (c != 0 || ANiveau == 1) return c;
  return ComparerIdentifiants(A.IdentifiantMachine, B.IdentifiantMachine);
}

// The local time of a tick count, as the long time format gives it.
std::string HeureLongue(std::int64_t ATick)
{
  const double date = TickCountVersDateTime(ATick, false);
  // The whole part of the date is the day and the fraction the time of day. floor, unlike a cast,
  // keeps the fraction from 0 up to 1 even for a negative date.
  double jour = date - std::floor(date);
  // The small addition makes up for floating-point loss: 3599.9999999 seconds becomes 3600 and
  // shows as 01:00:00, not 00:59:59.
  std::int64_t secondes = static_cast<std::int64_t>(std::floor(jour * 86400.0 + 1e-6));
  // That addition can carry the last instant of a day to 86400, which would print as 24:00:00; the
  // clamp holds it at 23:59:59.
  secondes = std::clamp<std::int64_t>(secondes, 0, 86399);
  char texte[16];
  // 3725 seconds gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05".
  std::snprintf(texte, sizeof texte, "%02d:%02d:%02d", static_cast<int>(secondes / 3600),
                static_cast<int>(secondes / 60 % 60), static_cast<int>(secondes % 60));
  return texte;
}

constexpr TColor cRouge = 0x0000FF;

struct TypeDefColonne
{
  const char* Nom;
  std::int32_t Largeur;
};
// The order is that of TypeColListIPPosteConnecte, whose values index this table, and FTri is the
// index plus one. Moving an entry means moving the enum value, the title in DessinerCelluleTitre
// and the case in Index as well. The address width is only a starting value, since the resize
// handler recomputes it.
constexpr TypeDefColonne COLONNES[] = {{"ColPosteconnecteHeure", 94},
                                       {"ColPosteconnecteIP", 240},
                                       {"ColPosteconnecteEtat", 54},
                                       {"ColPosteconnecteNbSusp", 68}};
}  // namespace frame_cp_panneau_controle_securite

namespace fcp = frame_cp_panneau_controle_securite;

std::string NomColListIPPosteConnecte(TypeColListIPPosteConnecte AColonne)
{
  return fcp::COLONNES[static_cast<std::size_t>(AColonne)].Nom;
}

// The rows received, in four orders; each breaks ties by address then machine.
class TFrameCP_PanneauControleSecuriteClientServeur::TXiIPPosteConnecte : public TXi<TypeIPPosteConnecte>
{
public:
  TXiIPPosteConnecte()
  {
    using T = TypeIPPosteConnecte;
    // The level is ignored here, and ties go to the full key at level 0, so rows with the same
    // tick still have a fixed order.
    FParHeure = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
      const std::int32_t c = fcp::Trois(A.TickcountDernierEvenement, B.TickcountDernierEvenement);
      return c != 0 ? c : fcp::ComparerCle(A, B, 0);
    });
    // The only index that passes the level on, and so the one that can be searched by address
    // alone.
    FParAdresse = &CreerIndex(false, [](const T& A, const T& B, std::int32_t ANiveau) {
      return fcp::ComparerCle(A, B, ANiveau);
    });
    // A suspended row counts as 1, so it comes after the others in this index's order.
    FParEtat = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
      const std::int32_t c = fcp::Trois(A.EnBlackListe ? 1 : 0, B.EnBlackListe ? 1 : 0);
      return c != 0 ? c : fcp::ComparerCle(A, B, 0);
    });
    FParSuspensions = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
      const std::int32_t c = fcp::Trois(A.NombreSuspension, B.NombreSuspension);
      return c != 0 ? c : fcp::ComparerCle(A, B, 0);
    });
  }
  // 1 time, 2 address, 3 state, 4 suspensions.
  TIndexComparaison<TypeIPPosteConnecte>& Index(std::int32_t ATri) const
  {
    switch (ATri)
    {
      case 2: return *FParAdresse;
      case 3: return *FParEtat;
      case 4: return *FParSuspensions;
      // Takes 1 and any value outside 2 to 4, so there is always an index to read.
      default: return *FParHeure;
    }
  }
  std::vector<std::uint32_t> NumerosDeLAdresse(const TypeIPPosteConnecte& ALigne) const
  {
    // Level 1 leaves the machine of ALigne out of the search: any row of an address finds all of
    // that address's rows, itself included.
    return FParAdresse->NumerosPourCle(ALigne, 1);
  }

private:
  TIndexComparaison<TypeIPPosteConnecte>* FParHeure = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FParAdresse = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FParEtat = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FParSuspensions = nullptr;
};

// ---------------------------------------------------------------------------

TInfoColonneORBSortedStringListIPPosteConnecte& TInfoColonneORBSortedStringListIPPosteConnecte::CreateCol(
    TFrameCP_PanneauControleSecuriteClientServeur* AFiche, TKVSkinListe& AListe, TypeColListIPPosteConnecte AColonne,
    std::int32_t ALargeur, const std::string& ADefaultHintCelluleTitre)
{
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColonneORBSortedStringListIPPosteConnecte>(
      AListe, nullptr, NomColListIPPosteConnecte(AColonne), ALargeur, ADefaultHintCelluleTitre);
  // The panel is known to the column only once CreateNom has returned; until then FFiche is null,
  // which the two drawing methods test.
  c.FFiche = AFiche;
  c.FColonne = AColonne;
  return c;
}

void TInfoColonneORBSortedStringListIPPosteConnecte::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect,
                                                                     TListORBDrawState)
{
  // The grid's column number is ignored: the cell is chosen by FColonne, so its content doesn't
  // depend on the column's place.
  if (FFiche) FFiche->DessinerCellule(FColonne, ARow, ARect);
}

void TInfoColonneORBSortedStringListIPPosteConnecte::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect,
                                                                          TListORBDrawState)
{
  if (FFiche) FFiche->DessinerCelluleTitre(FColonne, ARect);
}

// ---------------------------------------------------------------------------

TFrameCP_PanneauControleSecuriteClientServeur::TFrameCP_PanneauControleSecuriteClientServeur(QWidget* AOwner)
    : TKVSkinFrame(AOwner), FTable(std::make_unique<TXiIPPosteConnecte>())
{
  SetName("FrameCP_PanneauControleSecuriteClientServeur");
  FPanelDerniereConnexion = new TKVSkinPanel(this);
  FPanelDerniereConnexion->SetName("PanelDerniereConnexion");
  FPanel1 = new TKVSkinPanel(FPanelDerniereConnexion);
  FPanel1->SetName("Panel1");
  FLabelDerniereConnexion = new TKVLabel(FPanel1);
  FLabelDerniereConnexion->SetName("LabelDerniereConnexion");
  FORBSpeedButtonRafraichir = new TKVButton(FPanel1);
  FORBSpeedButtonRafraichir->SetName("ORBSpeedButtonRafraichir");
  FORBPanelIPPosteConnecte = new TKVSkinPanel(this);
  FORBPanelIPPosteConnecte->SetName("ORBPanelIPPosteConnecte");
  FLabelIPPosteConnecte = new TKVLabel(FORBPanelIPPosteConnecte);
  FLabelIPPosteConnecte->SetName("LabelIPPosteConnecte");
  FORBSortedStringListIPPosteConnecte = new TKVSkinListe(FORBPanelIPPosteConnecte);
  FORBSortedStringListIPPosteConnecte->SetName("ORBSortedStringListIPPosteConnecte");
  FKVSkinPanel1 = new TKVSkinPanel(FORBPanelIPPosteConnecte);
  FKVSkinPanel1->SetName("KVSkinPanel1");
  FKVbsSkinButtonViderListeIPSuspendues1 = new TKVButton(FKVSkinPanel1);
  FKVbsSkinButtonViderListeIPSuspendues1->SetName("KVbsSkinButtonViderListeIPSuspendues1");

  FLabelIPPosteConnecte->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_AdressesIPConnectees));
  // The list named by the caption above it, for a screen reader.
  FORBSortedStringListIPPosteConnecte->setAccessibleName(
      QString::fromStdString(LoadResString(FrameCP_PanneauControleSecurite_RS_AdressesIPConnectees)));
  FORBSpeedButtonRafraichir->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Rafraichir));
  FKVbsSkinButtonViderListeIPSuspendues1->SetCaption(
      LoadResString(FrameCP_PanneauControleSecurite_RS_DebloquerIPSuspendues));
  FLabelDerniereConnexion->Font().SetStyle(FLabelDerniereConnexion->Font().Style() | fsBold);
  FLabelDerniereConnexion->AppliquerFont();

  connect(FORBSpeedButtonRafraichir, &QPushButton::clicked, this, [this] { ORBSpeedButtonRafraichirClick(); });
  connect(FKVbsSkinButtonViderListeIPSuspendues1, &QPushButton::clicked, this,
          [this] { KVbsSkinButtonViderListeIPSuspendues1Click(); });

  TKVSkinListe& l = *FORBSortedStringListIPPosteConnecte;
  l.SetFixedCols(0);
  // The title row. It is why Reconstruire adds one to the row count and why DessinerCellule
  // converts grid rows to display lines.
  l.SetFixedRows(1);
  l.SetScrollBars(ssVertical);
  l.SetShowHintTitre(true);
  // One sort key is enough: LireTri and Reconstruire only deal with sort column 1, and the indexes
  // settle the ties themselves.
  l.SetNombreTris(1);
  // No row moves on a sort change: the four orders are kept by the table, so reading the new FTri
  // and repainting is enough.
  l.SetSurTrierColonnes([this](TObject*, TypeTrisChanges) {
    LireTri();
    FORBSortedStringListIPPosteConnecte->Invalidate();
  });
  // Lets eventFilter see the list's own resizes, which resizeEvent of the panel does not report.
  l.installEventFilter(this);

  resize(ScaleToDPI(520), ScaleToDPI(360));
  // Run on the empty table so that the list has its columns and titles before the first Afficher.
  Reconstruire();
}

TFrameCP_PanneauControleSecuriteClientServeur::~TFrameCP_PanneauControleSecuriteClientServeur()
{
  // The list's columns draw through the panel: they stop before the table goes.
  if (FORBSortedStringListIPPosteConnecte) FORBSortedStringListIPPosteConnecte->removeEventFilter(this);
  // Left to Qt, this child widget would be deleted by the base class destructor, after FTable.
  // Deleting it here also takes it off its parent, so it isn't deleted twice.
  delete FORBSortedStringListIPPosteConnecte;
  FORBSortedStringListIPPosteConnecte = nullptr;
}

bool TFrameCP_PanneauControleSecuriteClientServeur::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FORBSortedStringListIPPosteConnecte && AEvenement->type() == QEvent::Resize)
  {
    // The base filter runs first and its answer is returned unchanged: the panel only watches the
    // event and never stops it from reaching the list.
    const bool r = TKVSkinFrame::eventFilter(AObjet, AEvenement);
    ORBSortedStringListIPPosteConnecteResize();
    return r;
  }
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFrameCP_PanneauControleSecuriteClientServeur::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

void TFrameCP_PanneauControleSecuriteClientServeur::Disposer()
{
  // The destructor sets the pointer to null, and there is nothing left to lay out from then on.
  if (!FORBSortedStringListIPPosteConnecte) return;
  const std::int32_t m = ScaleToDPI(4);
  const std::int32_t lg = width();
  const std::int32_t hLigne = ScaleToDPI(24);
  const std::int32_t hHaut = hLigne + 2 * m;
  FPanelDerniereConnexion->setGeometry(0, 0, lg, hHaut);
  FPanel1->setGeometry(0, 0, lg, hHaut);
  // At least 90 scaled pixels, or more when the translated caption needs it.
  const std::int32_t lBouton =
      std::max(ScaleToDPI(90), FORBSpeedButtonRafraichir->fontMetrics().horizontalAdvance(
                                   FORBSpeedButtonRafraichir->text()) + ScaleToDPI(24));
  // Against the right edge, but never left of the margin. Unscaled, with lg 300 and a button of
  // 90, it starts at 300 - 4 - 90 = 206; the label is 300 - 12 - 90 = 198 wide and ends at 202,
  // one margin before it.
  FORBSpeedButtonRafraichir->setGeometry(std::max(m, lg - m - lBouton), m, lBouton, hLigne);
  FLabelDerniereConnexion->setGeometry(m, m, std::max(0, lg - 3 * m - lBouton), hLigne);

  FORBPanelIPPosteConnecte->setGeometry(0, hHaut, lg, std::max(0, height() - hHaut));
  const std::int32_t hp = FORBPanelIPPosteConnecte->height();
  FLabelIPPosteConnecte->setGeometry(m, 0, std::max(0, lg - 2 * m), hLigne);
  const std::int32_t hBas = hLigne + 2 * m;
  // Held at the bottom, but never over the caption line when the panel is very low. Unscaled, with
  // hp 200, the strip starts at 200 - 32 = 168 and the list, 200 - 24 - 32 = 144 high from 24,
  // ends exactly there.
  FKVSkinPanel1->setGeometry(0, std::max(hLigne, hp - hBas), lg, hBas);
  const std::int32_t lVider =
      FKVbsSkinButtonViderListeIPSuspendues1->fontMetrics().horizontalAdvance(
          FKVbsSkinButtonViderListeIPSuspendues1->text()) + ScaleToDPI(24);
  FKVbsSkinButtonViderListeIPSuspendues1->setGeometry(m, m, lVider, hLigne);
  FORBSortedStringListIPPosteConnecte->setGeometry(m, hLigne, std::max(0, lg - 2 * m),
                                                   std::max(0, hp - hLigne - hBas));
}

void TFrameCP_PanneauControleSecuriteClientServeur::Afficher(TGestionCacheParametresSecurite* ACache)
{
  // Emptied before the test, so a null cache shows an empty list; the security level, and with it
  // the caption, then stays as it was.
  FTable->Vider();
  if (ACache)
  {
    bool filtrage = false, parInterdiction = false;
    TypeParametreInterdictionApplication interdictions;
    std::vector<TypeIPBlackListage> regles;
    // Must come before Reconstruire, which picks the caption from the level written here.
    ACache->GetParametres(FNiveauSecurite, filtrage, parInterdiction, interdictions, regles);
    for (const TypeIPPosteConnecte& p : ACache->GetListePostesConnectes()) FTable->Ajouter(p);
    // An address with a single machine behind it shows as that machine's row.
    for (const std::uint32_t n : FTable->ListeNumeros())
    {
      const TypeIPPosteConnecte* ligne = FTable->Ligne(n);
      // Two rows mean the address's own row and one machine's. With PC1 alone the own row goes and
      // PC1's row carries the address; with PC1 and PC2 the count is 3 and the own row stays as
      // their heading. An address without a machine counts 1 and also stays.
      if (ligne && ligne->IdentifiantMachine.empty() && NombreEnregistremenIPDansListeIPPosteConnecte(*ligne) == 2)
        FTable->SupprimerArticle(n);
    }
  }
  Reconstruire();
}

std::int32_t TFrameCP_PanneauControleSecuriteClientServeur::NombreEnregistremenIPDansListeIPPosteConnecte(
    const TypeIPPosteConnecte& ALigne) const
{
  return static_cast<std::int32_t>(FTable->NumerosDeLAdresse(ALigne).size());
}

void TFrameCP_PanneauControleSecuriteClientServeur::Reconstruire()
{
  switch (FNiveauSecurite)
  {
    case 1: FLabelDerniereConnexion->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Dernieres60)); break;
    case 2:
    case 3: FLabelDerniereConnexion->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Dernieres30)); break;
    case 4: FLabelDerniereConnexion->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Dernieres10)); break;
    // Another level, such as the initial 0, leaves the caption untouched.
    default: break;
  }

  LireTri();
  TKVSkinListe& l = *FORBSortedStringListIPPosteConnecte;
  // The answer is kept because EndUpdate is called only when this BeginUpdate returned true.
  const bool ouvert = l.BeginUpdate();
  // One more than the articles, for the title row.
  l.SetRowCount(FTable->NombreArticles() + 1);
  l.ViderColonnes();
  TInfoColonneORBSortedStringListIPPosteConnecte::CreateCol(this, l, colPosteconnecteHeure, fcp::COLONNES[0].Largeur, "");
  TInfoColonneORBSortedStringListIPPosteConnecte::CreateCol(
      this, l, colPosteconnecteIP, fcp::COLONNES[1].Largeur, LoadResString(FrameCP_PanneauControleSecurite_RS_AdresseIP));
  TInfoColonneORBSortedStringListIPPosteConnecte::CreateCol(
      this, l, colPosteconnecteEtat, fcp::COLONNES[2].Largeur, LoadResString(FrameCP_PanneauControleSecurite_RS_HintEtat));
  TInfoColonneORBSortedStringListIPPosteConnecte::CreateCol(this, l, colPosteconnecteNbSusp, fcp::COLONNES[3].Largeur,
                                                            LoadResString(FrameCP_PanneauControleSecurite_RS_NombreSuspensions));
  l.MettreAJourColonnes();
  // The cursor follows the columns made again; a fresh list keeps the time's column.
  l.RafraichirCurseursTri();
  // The names differ when LireTri fell back to time, the list having no sort column it knows; the
  // fallback is then written into the list so that both agree.
  if (l.GetColonneTri(1) != fcp::COLONNES[FTri - 1].Nom) l.SetColonneTri(1, fcp::COLONNES[FTri - 1].Nom);
  if (ouvert) l.EndUpdate();
  // The address column has just been made again at its starting width, so the remaining width is
  // shared out anew.
  ORBSortedStringListIPPosteConnecteResize();
  l.Invalidate();
}

void TFrameCP_PanneauControleSecuriteClientServeur::LireTri()
{
  TKVSkinListe& l = *FORBSortedStringListIPPosteConnecte;
  const std::string tri = l.GetColonneTri(1);
  FTri = 0;
  // "ColPosteconnecteEtat" is found at i = 2 and gives FTri 3, which Index answers with the state
  // order. FTri - 1 leads back to the name.
  for (std::int32_t i = 0; i < 4; ++i)
    if (tri == fcp::COLONNES[i].Nom) FTri = i + 1;
  // A fresh list: by time (Reconstruire records it once the columns are there).
  if (FTri == 0) FTri = 1;
}

void TFrameCP_PanneauControleSecuriteClientServeur::ORBSortedStringListIPPosteConnecteResize()
{
  TKVSkinListe& l = *FORBSortedStringListIPPosteConnecte;
  TKovalinListe& g = l.Grille();
  const std::string nom = fcp::COLONNES[1].Nom;
  const std::int32_t numero = g.NumeroColonne(nom);
  // Without an address column in the grid there is no width to adjust.
  if (numero < 0) return;
  const std::int32_t trait = g.ListLineWidth();
  const std::int32_t colonnes = g.ColCount();
  // The list's inner margin: what it takes besides its columns and the lines between them.
  const std::int32_t marge = l.Disposition().GetLargeurHorsColonnes() - std::max(0, colonnes - 1) * trait;
  // One line is taken off here for the address column, and the loop takes one for each other
  // column. With a width of 400, a margin of 10 and lines of 1, 388 is left; the columns of 94, 54
  // and 68 with their lines take 219, and the address gets 169.
  std::int32_t reste = l.width() - marge - 1 - trait;
  for (std::int32_t c = 0; c < colonnes; ++c)
  {
    const TAbstractInfoColonne* colonne = g.ColonneAffichee(c);
    // Compared by name, so the address column is left out of the sum wherever it is displayed.
    if (colonne && colonne->Nom != nom) reste -= g.ColWidth(c) + trait;
  }
  // The remainder can be small or even negative in a narrow list; the minimum keeps the column
  // visible.
  g.SetLargeurColonne(numero, std::max(ScaleToDPI(40), reste));
}

void TFrameCP_PanneauControleSecuriteClientServeur::SetListeVisible(bool AVisible)
{
  FORBSortedStringListIPPosteConnecte->setVisible(AVisible);
}

void TFrameCP_PanneauControleSecuriteClientServeur::ORBSpeedButtonRafraichirClick()
{
  // The wait cursor goes back whatever the owner's answer.
  struct TAttente
  {
    // Qt stacks override cursors, so the destructor's restore brings back whichever was set
    // before, even if the handler throws.
    TAttente() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TAttente() { QApplication::restoreOverrideCursor(); }
  } attente;
  // Calling an empty std::function would throw, so a panel without an owner's handler does
  // nothing.
  if (FOnRafraichir) FOnRafraichir();
}

void TFrameCP_PanneauControleSecuriteClientServeur::KVbsSkinButtonViderListeIPSuspendues1Click()
{
  // Freeing comes before reading again, so the refresh asks for the state after the release.
  if (FOnViderListeIPSuspendues) FOnViderListeIPSuspendues();
  ORBSpeedButtonRafraichirClick();
}

std::int32_t TFrameCP_PanneauControleSecuriteClientServeur::NombreLignes() const { return FTable->NombreArticles(); }

const TypeIPPosteConnecte* TFrameCP_PanneauControleSecuriteClientServeur::LigneAffichee(std::int32_t ALigne) const
{
  if (ALigne < 1) return nullptr;
  const std::uint32_t n = FTable->Index(FTri).NumeroDeRang(ALigne);
  // Number 0 is taken as "no row at this rank", which covers a line past the end of the table.
  return n == 0 ? nullptr : FTable->Ligne(n);
}

bool TFrameCP_PanneauControleSecuriteClientServeur::Cellule(std::int32_t ALigne, TypeColListIPPosteConnecte AColonne,
                                                            TypeCelluleIPPosteConnecte& ACellule) const
{
  // Cleared first, so nothing from the caller's earlier cell remains, even when false is returned.
  ACellule = {};
  const TypeIPPosteConnecte* p = LigneAffichee(ALigne);
  if (!p) return false;
  switch (AColonne)
  {
    case colPosteconnecteHeure: ACellule.Texte = fcp::HeureLongue(p->TickcountDernierEvenement); break;
    case colPosteconnecteIP:
    {
      const std::string adresse = p->IP.EnChaine();
      if (p->IdentifiantMachine.empty())
      {
        ACellule.Texte = adresse;
        // In address order this row heads its machines, since ComparerIdentifiants puts the empty
        // identifier first; bold marks it as the heading.
        ACellule.Gras = FTri == 2;
      }
      else if (FTri == 2 && NombreEnregistremenIPDansListeIPPosteConnecte(*p) > 1)
      {
        ACellule.Texte = "   " + p->IdentifiantMachine + " (" + adresse + ")";
        ACellule.Italique = true;
      }
      else
        ACellule.Texte = adresse + " - " + p->IdentifiantMachine;
      break;
    }
    case colPosteconnecteEtat:
      // A row that isn't suspended keeps an empty cell with no fill.
      if (p->EnBlackListe)
      {
        ACellule.Texte = "S";
        ACellule.Centre = true;
        ACellule.FondRouge = true;
      }
      break;
    case colPosteconnecteNbSusp:
    {
      // The debug option adds the points in brackets. With 3 suspensions and 12 points the cell
      // reads "3 (12)", or "3" without debug; with no suspension it reads "(12)", or stays empty.
      const bool debug = OptionsAdminServeur.debug;
      const auto points = static_cast<std::int32_t>(p->PointBlackList);
      if (p->NombreSuspension != 0)
      {
        const auto suspensions = static_cast<std::int32_t>(p->NombreSuspension);
        ACellule.Texte = debug ? Format("%d (%d)", {suspensions, points}) : Format("%d", {suspensions});
        ACellule.TexteRouge = true;
      }
      else if (debug)
        ACellule.Texte = Format("(%d)", {points});
      ACellule.Centre = true;
      break;
    }
  }
  return true;
}

void TFrameCP_PanneauControleSecuriteClientServeur::DessinerCellule(TypeColListIPPosteConnecte AColonne, std::int32_t ARow,
                                                                    const TRect& ARect)
{
  TKVSkinListe& l = *FORBSortedStringListIPPosteConnecte;
  TypeCelluleIPPosteConnecte cellule;
  if (!Cellule(ARow - l.FixedRows() + 1, AColonne, cellule)) return;
  TCanvas& canvas = l.GetCanvas();
  // The list's own text colour and brush (the theme's) come back after the cell.
  const TFontStyles style = canvas.Font().Style();
  const TColor couleur = canvas.Font().Color();
  const TBrush pinceau = canvas.Brush();
  if (cellule.FondRouge)
  {
    canvas.Brush().Color = fcp::cRouge;
    canvas.Brush().Style = bsSolid;
    canvas.FillRect(ARect);
    canvas.Font().SetColor(clWhite);
    canvas.Font().SetStyle(style | fsBold);
  }
  else
  {
    if (cellule.TexteRouge) canvas.Font().SetColor(fcp::cRouge);
    // Bold and italic are removed before the cell's own are added, so the list's style can't pass
    // for a heading or a machine; other style bits are kept.
    canvas.Font().SetStyle((style & ~(fsBold | fsItalic)) | (cellule.Gras ? fsBold : 0) |
                           (cellule.Italique ? fsItalic : 0));
  }
  if (!cellule.Texte.empty())
  {
    // With a clear brush the text is drawn without a background of its own, over the red fill or
    // whatever the list has painted.
    canvas.Brush().Style = bsClear;
    TRect r = ARect;
    r.Left += 2;
    r.Top += 2;
    // Takes back the left inset, so the text is centred on the whole cell and not one pixel to the
    // right.
    if (cellule.Centre) r.Left = ARect.Left;
    // DT_NOPREFIX shows an "&" in a machine name as it is, instead of underlining the next letter.
    canvas.DrawText(cellule.Texte, r, (cellule.Centre ? DT_CENTER : DT_LEFT) | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The canvas belongs to the list and serves the following cells too: without this, one suspended
  // row would turn them white and bold.
  canvas.Font().SetColor(couleur);
  canvas.Font().SetStyle(style);
  canvas.Brush() = pinceau;
}

void TFrameCP_PanneauControleSecuriteClientServeur::DessinerCelluleTitre(TypeColListIPPosteConnecte AColonne,
                                                                         const TRect& ARect)
{
  // In the order of the enum, whose value is the index. Pointers are kept rather than texts, so
  // each drawing loads the title again.
  static const TResourceString* const TITRES[] = {&FrameCP_PanneauControleSecurite_RS_Heure,
                                              &FrameCP_PanneauControleSecurite_RS_IP,
                                              &FrameCP_PanneauControleSecurite_RS_Etat,
                                              &FrameCP_PanneauControleSecurite_RS_NbSusp};
  TCanvas& canvas = FORBSortedStringListIPPosteConnecte->GetCanvas();
  const TFontStyles style = canvas.Font().Style();
  const TBrush pinceau = canvas.Brush();
  canvas.Font().SetStyle(style | fsBold);
  canvas.Brush().Style = bsClear;
  TRect r = ARect;
  r.Left += 2;
  canvas.DrawText(LoadResString(*TITRES[static_cast<std::size_t>(AColonne)]), r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Only the style and the brush were changed, so only they are put back; the title uses the
  // list's own text colour.
  canvas.Font().SetStyle(style);
  canvas.Brush() = pinceau;
}

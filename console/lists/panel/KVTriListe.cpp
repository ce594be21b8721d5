// The panel's sort keys, their menu and what a new key does to the rows.
#include "console/lists/panel/KVTriListe.h"

#include <QImage>
#include <QPixmap>

#include <map>

#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Format.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/CouleursQt.h"

KV_RESOURCESTRING(KVSkinListe_RS_TriNbAsc, "Tri %d croissant")
KV_RESOURCESTRING(KVSkinListe_RS_TriNbDesc, "Tri %d décroissant")
KV_RESOURCESTRING(KVSkinListe_RS_TriNb, "Tri %d")

namespace
{
// The picture of a menu item: the arrow on the menu colour, which is made transparent.
QPixmap PixmapTransparente(TBitmap& ABitmap, TColor ATransparente)
{
  // In Format_ARGB32 a pixel is one 32-bit QRgb, which the cast of scanLine below relies on, and
  // it has the alpha byte that the transparent pixels need.
  QImage image = ABitmap.Image().convertToFormat(QImage::Format_ARGB32);
  const QRgb fond = EnQColor(ATransparente).rgb();
  // Colours are compared without their alpha byte; a match is written as 0, which is fully
  // transparent. An arrow pixel of exactly the menu colour would vanish too.
  for (int y = 0; y < image.height(); ++y)
  {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((ligne[x] & 0xFFFFFF) == (fond & 0xFFFFFF)) ligne[x] = 0;
  }
  return QPixmap::fromImage(image);
}
}  // namespace

TTriListe::TTriListe(TKVCustomSkinListe& AListe) : FListe(AListe) {}

// Defined here rather than in the header, where TCurseurTri and TKVListeImages are only declared:
// the unique_ptr members need the complete types to delete them.
TTriListe::~TTriListe() = default;

void TTriListe::SetNombreTris(std::int32_t AValeur)
{
  AValeur = std::clamp(AValeur, 0, 2);
  if (AValeur != FNombreTris)
  {
    FNombreTris = AValeur;
    // Lowering the count leaves the higher cursor in place with its column and direction; the
    // loops bounded by FNombreTris pass over it, and it serves again as it was when the count goes
    // back up.
    for (std::int32_t k = 1; k <= AValeur; ++k) GetCurseurTri(k);
    FListe.ZonesFixes().MarquerZonesFixesSales();
    FListe.Invalidate();
  }
  // Outside the test on purpose of the items: they depend on whether the grid has a data source,
  // so calling again with the same count picks up a source attached since.
  ConstruireMenuTri();
}

std::string TTriListe::GetColonneTri(std::int32_t AIndex) const
{
  // Keys count from 1 and the array from 0. The method is const and reads the slot directly, so
  // asking for a name does not create a cursor.
  if (AIndex < 1 || AIndex > 2) return {};
  const auto& c = FCurseursTri[static_cast<std::size_t>(AIndex - 1)];
  return c ? c->GetNomColonne() : std::string();
}

void TTriListe::SetColonneTri(std::int32_t AIndex, const std::string& ANom)
{
  // GetCurseurTri gives nullptr outside 1..2, so the early return also keeps AIndex - 1 within the
  // source's directions.
  TCurseurTri* c = GetCurseurTri(AIndex);
  if (!c) return;
  // The direction already set on the data source stays.
  if (IInterfaceurListe* source = FListe.Grille().Interfaceur()) c->SetSensTri(source->GetSensTris()[static_cast<std::size_t>(AIndex - 1)]);
  c->SetNomColonne(ANom);
}

void TTriListe::RafraichirCurseursTri()
{
  for (std::int32_t k = 1; k <= FNombreTris; ++k)
    if (TCurseurTri* c = GetCurseurTri(k)) c->SetNumeroColonne(c->NumeroColonne());
}

// The sort itself is left to the SurTrierColonnes handler. Around that call the method records
// which line stood on which row, then gives each line its height, saved height and selection back
// on its new row. The order matters: the old line numbers must be read before the handler runs,
// and the direction must be on the data source by then.
void TTriListe::AppliquerTri(TCurseurTri& ACurseur, std::int32_t ANumeroColonne, std::int8_t ASens)
{
  ACurseur.AffecterColonne(ANumeroColonne);
  ACurseur.SetSensTri(ASens);
  // With no active key the cursor still keeps the new column and direction, but no rows are
  // touched.
  if (FNombreTris <= 0) return;
  FListe.Grille().ViderCacheRecherche();
  // The rows' heights by line, to follow the lines to their new rows.
  const std::int32_t donnees = FListe.RowCount() - FListe.FixedRows();
  // avant[i] is the number of the line shown on data row i before the sort.
  const std::vector<std::uint32_t> avant = FListe.Recherche().NumerosEnOrdreAffichage();
  // An order can be followed only with one number per data row. While a search is visible, the
  // saved heights must be as many, because they are indexed by the same i further down.
  auto correspond = [&](const std::vector<std::uint32_t>& N) {
    return static_cast<std::int32_t>(N.size()) == donnees &&
           (!FListe.Recherche().RechercheVisible() || FListe.Recherche().HauteursSauvees().size() == N.size());
  };
  std::map<std::uint32_t, std::int32_t> hauteurs;
  std::vector<std::uint32_t> selection;
  const bool suivre = correspond(avant);
  if (suivre)
  {
    selection = FListe.Grille().GetNumerosSelectionnes();
    for (std::int32_t i = 0; i < donnees; ++i)
      if (const std::int32_t h = FListe.Grille().RowHeight(FListe.FixedRows() + i); h > 0) hauteurs[avant[static_cast<std::size_t>(i)]] = h;
  }
  if (IInterfaceurListe* source = FListe.Grille().Interfaceur())
  {
    // The whole set is read and written back with one entry changed, so the other key's direction
    // survives. An ASens of 0 counts as ascending.
    TypeSensTris sens = source->GetSensTris();
    sens[static_cast<std::size_t>(ACurseur.NumeroTri() - 1)] = ASens < 0 ? -1 : 1;
    source->SetSensTris(sens);
  }
  if (const TTrisChangesEvent& surTrier = FListe.SurTrierColonnes())
  {
    TCurseurTri* c1 = GetCurseurTri(1);
    TCurseurTri* c2 = GetCurseurTri(2);
    // The handler gets one bit per changed key: key 1 gives 1, key 2 gives 1 << 1 = 2. When a menu
    // choice swapped the columns, both bits are set, since both keys now sort on something else.
    const bool inversion = FNombreTris == 2 && (c1->InversionPopup() || c2->InversionPopup());
    surTrier(&FListe, inversion ? TypeTrisChanges{0b11} : static_cast<TypeTrisChanges>(1u << (ACurseur.NumeroTri() - 1)));
  }
  FListe.ZonesFixes().MarquerZonesFixesSales();
  const std::vector<std::uint32_t> apres = suivre ? FListe.Recherche().NumerosEnOrdreAffichage() : std::vector<std::uint32_t>();
  // donnees was counted before the handler ran, so an order of another length fails here; the
  // heights are then left alone, and a visible search is run again instead.
  if (suivre && correspond(apres))
  {
    // EndUpdate is called below only if this BeginUpdate returned true.
    const bool ouvert = FListe.BeginUpdate();
    // A row hidden by the search has no height kept: it stays hidden.
    for (std::int32_t i = 0; i < donnees; ++i)
    {
      const auto h = hauteurs.find(apres[static_cast<std::size_t>(i)]);
      FListe.Grille().SetRowHeight(FListe.FixedRows() + i, h == hauteurs.end() ? 0 : h->second);
    }
    // The heights from before the search follow their lines to their new rows.
    if (FListe.Recherche().RechercheVisible())
    {
      // Copied into a map by line number first, because the loop below overwrites the same list in
      // place and would otherwise read entries already replaced.
      std::map<std::uint32_t, std::int32_t> sauvees;
      for (const TRechercheListe::TypeRowHeight& h : FListe.Recherche().HauteursSauvees()) sauvees[h.Numero] = h.Height;
      for (std::int32_t i = 0; i < donnees; ++i)
      {
        const std::uint32_t n = apres[static_cast<std::size_t>(i)];
        if (const auto h = sauvees.find(n); h != sauvees.end()) FListe.Recherche().HauteursSauvees()[static_cast<std::size_t>(i)] = TRechercheListe::TypeRowHeight{n, h->second};
      }
    }
    // The selection was taken as line numbers, not rows, so it lands on the same lines wherever
    // they went.
    FListe.Grille().SelectionnerNumeros(selection);
    if (ouvert) FListe.EndUpdate();
  }
  else if (FListe.Recherche().RechercheVisible())
    FListe.Recherche().RelancerRecherche();
  FListe.Invalidate();
  // A list not shown yet (being set up) has no view to move.
  if (FListe.isVisible()) FListe.Grille().AfficherSelection();
}

void TTriListe::CliquerTitreTri(const std::string& ANomColonne, std::int32_t X, std::int32_t Y)
{
  const std::int32_t numero = FListe.Grille().NumeroColonne(ANomColonne);
  if (numero <= 0) return;
  // Kept for ClicItemTri, which runs later and is not told the column.
  FColonneMenuTri = numero;
  if (FNombreTris == 1)
  {
    // On the key's own column a data source is needed to know the direction: 1 becomes -1,
    // anything else becomes 1. Without a source a second click on that column does nothing.
    // Another column starts ascending.
    TCurseurTri* c = GetCurseurTri(1);
    IInterfaceurListe* source = FListe.Grille().Interfaceur();
    if (source && c->NumeroColonne() == numero)
      AppliquerTri(*c, numero, source->GetSensTris()[0] == 1 ? -1 : 1);
    else if (c->NumeroColonne() != numero)
      AppliquerTri(*c, numero, 1);
  }
  else if (FNombreTris == 2)
  {
    // A swap made through an earlier menu leaves its flag set; cleared here, it cannot make the
    // next sort report both keys as changed.
    GetCurseurTri(1)->SetInversionPopup(false);
    GetCurseurTri(2)->SetInversionPopup(false);
    if (!FMenuTri) ConstruireMenuTri();
    const QPoint p = FListe.Grille().mapToGlobal(QPoint(X, Y));
    if (FMenuTri) FMenuTri->Popup(p.x(), p.y());
  }
}

TCurseurTri* TTriListe::CurseurTriEn(TPoint APoint) const
{
  // The right and bottom edges are outside the arrow. Where two arrows overlap, key 1 is found
  // first; a cursor without a column is passed over, whatever rectangle it still holds.
  for (std::int32_t k = 1; k <= FNombreTris; ++k)
  {
    const auto& c = FCurseursTri[static_cast<std::size_t>(k - 1)];
    if (!c || c->NumeroColonne() <= 0) continue;
    const TRect& r = c->ArrowRect();
    if (APoint.X >= r.Left && APoint.X < r.Right && APoint.Y >= r.Top && APoint.Y < r.Bottom) return c.get();
  }
  return nullptr;
}

bool TTriListe::OuvrirMenuTriDepuisFleche(TPoint APoint)
{
  if (FNombreTris != 2) return false;
  TCurseurTri* c = CurseurTriEn(APoint);
  if (!c) return false;
  FColonneMenuTri = c->NumeroColonne();
  GetCurseurTri(1)->SetInversionPopup(false);
  GetCurseurTri(2)->SetInversionPopup(false);
  if (!FMenuTri) ConstruireMenuTri();
  if (!FMenuTri) return false;
  // Under the arrow.
  const QPoint p = FListe.mapToGlobal(QPoint(c->ArrowRect().Left, c->ArrowRect().Bottom));
  FMenuTri->Popup(p.x(), p.y());
  return true;
}

bool TTriListe::PresserFleche(TPoint APoint, bool AClicSimpleGauche)
{
  // Written on every press, so one that opens no menu also clears a mark left by an earlier press,
  // and its release is treated as usual.
  FRelachementApresMenu = AClicSimpleGauche && OuvrirMenuTriDepuisFleche(APoint);
  return FRelachementApresMenu;
}

void TTriListe::ConstruireMenuTri()
{
  // With fewer than two keys a menu built earlier is neither freed nor emptied.
  if (FNombreTris <= 1) return;
  if (!FMenuTri)
  {
    FMenuTri = new TKVPopupMenu(&FListe);
    FMenuTri->setObjectName(QStringLiteral("MenuTri"));
  }
  // The arrow takes two thirds of the square and is centred across it: S = 24 gives A = 16, x = 4
  // and y = 8.
  const std::int32_t S = HauteurCocheMenuDPI();
  const std::int32_t A = S * 2 / 3;
  const std::int32_t x = (S - A) / 2, y = A / 2;
  // The old items go first, as their image indexes belong to the list replaced on the next line.
  // The menu is given a plain pointer, so it must receive the new list as soon as the old one is
  // freed.
  FMenuTri->ClearItems();
  FImagesMenuTri = std::make_unique<TKVListeImages>();
  FMenuTri->SetImages(FImagesMenuTri.get());
  // One bitmap serves all the items: each pass fills it again with the menu colour before drawing,
  // and the image list receives a pixmap made from it.
  TBitmap dessin;
  dessin.SetSize(S, S);
  struct TItem
  {
    std::int32_t Cle;
    std::int32_t Sens;
    const TResourceString* Texte;
    TColor Couleur;
  };
  std::vector<TItem> items;
  if (FListe.Grille().Interfaceur())
    items = {{1, 1, &KVSkinListe_RS_TriNbAsc, TColor{0x000000}},
             {1, -1, &KVSkinListe_RS_TriNbDesc, TColor{0x000000}},
             {2, 1, &KVSkinListe_RS_TriNbAsc, TColor{0xFFFFFF}},
             {2, -1, &KVSkinListe_RS_TriNbDesc, TColor{0xFFFFFF}}};
  else
    items = {{1, 1, &KVSkinListe_RS_TriNb, TColor{0x000000}}, {2, 1, &KVSkinListe_RS_TriNb, TColor{0xFFFFFF}}};
  const TColor fond = CouleurMenu();
  for (const TItem& i : items)
  {
    auto* item = new TKVMenuItem(FMenuTri);
    item->SetCaption(Format(LoadResString(*i.Texte), {i.Cle}));
    TCanvas& c = dessin.Canvas();
    c.Brush().Style = bsSolid;
    c.Brush().Color = fond;
    c.FillRect(TRect{0, 0, S, S});
    // Up for ascending, down for descending; outlined in the other colour, as the sort
    // marks of the titles, so that each shows on a light or a dark menu.
    const TColor contour = i.Couleur == TColor{0x000000} ? TColor{0xFFFFFF} : TColor{0x000000};
    DrawTriangleArrow(c, x, y, A, i.Sens > 0 ? 2 : 3, contour, i.Couleur);
    item->SetImageIndex(FImagesMenuTri->Add(PixmapTransparente(dessin, fond)));
    // Key and direction share the tag: key 2 descending is -2. ClicItemTri takes them apart with
    // abs and the sign.
    item->SetTag(i.Sens > 0 ? i.Cle : -i.Cle);
    item->SetOnClick([this](TKVMenuItem* AItem) { ClicItemTri(AItem); });
    FMenuTri->Add(item);
  }
}

void TTriListe::ClicItemTri(TKVMenuItem* AItem)
{
  if (!AItem) return;
  const std::int32_t cle = static_cast<std::int32_t>(std::abs(AItem->Tag()));
  const std::int8_t sens = AItem->Tag() < 0 ? -1 : 1;
  // Also refuses a tag of 0, which stands for no key.
  if (cle < 1 || cle > 2) return;
  TCurseurTri* c1 = GetCurseurTri(1);
  TCurseurTri* c2 = GetCurseurTri(2);
  TCurseurTri* choisi = cle == 1 ? c1 : c2;
  TCurseurTri* autre = cle == 1 ? c2 : c1;
  // The other key on the menu column: the two keys swap their columns.
  const bool echange = autre->NumeroColonne() == FColonneMenuTri;
  if (echange)
  {
    autre->AffecterColonne(choisi->NumeroColonne());
    autre->SetInversionPopup(true);
  }
  IInterfaceurListe* source = FListe.Grille().Interfaceur();
  const std::int8_t sensActuel =
      source ? source->GetSensTris()[static_cast<std::size_t>(cle - 1)] : choisi->SensTri();
  // Choosing what is already in force sorts nothing. A swap goes through in any case, because the
  // other key has just changed column.
  if (echange || choisi->NumeroColonne() != FColonneMenuTri || sensActuel != sens)
    AppliquerTri(*choisi, FColonneMenuTri, sens);
}

bool TTriListe::DemanderAutorisationTri(std::int32_t AX, std::int32_t AY, const std::string& ANom)
{
  // True beforehand, so a handler that leaves the answer untouched grants the sort.
  bool accepte = true;
  if (const TTriAutoriseEvent& autoriser = FListe.SurAutoriserTri()) autoriser(&FListe, AX, AY, ANom, accepte);
  return accepte;
}

TCurseurTri* TTriListe::GetCurseurTri(std::int32_t AIdxTri)
{
  if (AIdxTri < 1 || AIdxTri > 2) return nullptr;
  auto& c = FCurseursTri[static_cast<std::size_t>(AIdxTri - 1)];
  if (!c)
  {
    c = std::make_unique<TCurseurTri>();
    c->Init(AIdxTri, &FListe);
  }
  return c.get();
}

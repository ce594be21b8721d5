/*
 * Records which pages a print run produced and groups them into named documents. Each document
 * holds its pages in a sorted set without duplicates, whose storage may be shared between copies
 * until one of them is changed. The list enters each accepted page twice, in its named document
 * and in one document that gathers the whole run, and keeps the first and last page numbers of the
 * range.
 */
#include "console/reports/ImpressionDocument.h"

#include <algorithm>

#include "console/framework/ChainesStd.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"

// ---------------------------------------------------------------------------
// TPage

TPage TPage::Create(std::int32_t ANumeroPage, TPrinterOrientation AOrientation)
{
  TPage r;
  r.Init(ANumeroPage, AOrientation);
  return r;
}

void TPage::Init(std::int32_t ANumeroPage, TPrinterOrientation AOrientation)
{
  FNumeroPage = ANumeroPage;
  FOrientation = AOrientation;
}

// ---------------------------------------------------------------------------
// TypeEnsemblePages

bool TypeEnsemblePages::Dichotomy(const TPage& APage, std::int32_t& APosition) const
{
  // On a miss APosition is the index where the page would be inserted: with 2, 5, 9 and 6 sought,
  // bas ends at 2, before 9. In an empty set haut is -1, so the storage is not touched and the
  // position is 0.
  std::int32_t bas = 0, haut = FCount - 1;
  while (bas <= haut)
  {
    const std::int32_t milieu = bas + (haut - bas) / 2;
    const TPage& p = (*FItems)[static_cast<std::size_t>(milieu)];
    if (p == APage)
    {
      APosition = milieu;
      return true;
    }
    if (p < APage)
      bas = milieu + 1;
    else
      haut = milieu - 1;
  }
  APosition = bas;
  return false;
}

bool TypeEnsemblePages::Contains(const TPage& APage) const
{
  std::int32_t position;
  return Dichotomy(APage, position);
}

void TypeEnsemblePages::PreparerAjout()
{
  // Storage shared with another set is cloned before any write, otherwise the page would appear in
  // that set too.
  if (FItems && FItems.use_count() > 1)
    FItems = std::make_shared<std::vector<TPage>>(*FItems);
  if (Capacite() <= FCount)
  {
    // Grows by half from 8 up: 8, 12, 18.
    const std::int32_t capacite = FCount < 8 ? 8 : FCount + FCount / 2;
    if (!FItems) FItems = std::make_shared<std::vector<TPage>>();
    // The slots past FCount must really exist, because Add writes to index FCount through
    // iterators; a mere reserve would not do.
    FItems->resize(static_cast<std::size_t>(capacite));
  }
}

bool TypeEnsemblePages::Add(const TPage& APage)
{
  std::int32_t position;
  // Pages arriving in ascending order are appended without a search. The FCount test comes first
  // because GetPage(-1) is out of range in an empty set.
  if (FCount > 0 && GetPage(-1) < APage)
    position = FCount;
  else if (Dichotomy(APage, position))
    return false;
  // May replace or reallocate the storage, so iterators are taken after it.
  PreparerAjout();
  auto debut = FItems->begin();
  // Moves from the end, as source and target overlap: inserting at 1 among 3 pages shifts indices
  // 1 and 2 to 2 and 3.
  std::move_backward(debut + position, debut + FCount, debut + FCount + 1);
  (*FItems)[static_cast<std::size_t>(position)] = APage;
  ++FCount;
  return true;
}

std::vector<TPage> TypeEnsemblePages::Items() const
{
  return std::vector<TPage>(begin(), end());
}

const TPage& TypeEnsemblePages::GetPage(std::int32_t APosition) const
{
  // Negative positions count from the end: -1 is the last page, -FCount the first.
  const std::int32_t i = APosition < 0 ? FCount + APosition : APosition;
  if (i < 0 || i >= FCount) LeverErreurEtendue();
  return (*FItems)[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
// TDocument

TDocument::TDocument(std::string ANom)
  : FNom(std::move(ANom)), FDestinataires(std::make_unique<TypeListeDestinatairesCourrier>())
{
}

TDocument::~TDocument() = default;

const TypeListeDestinatairesCourrier& TDocument::Destinataires() const { return *FDestinataires; }

// Assigns into the existing list, so a reference obtained from Destinataires stays valid and shows
// the new content.
void TDocument::SetDestinataires(const TypeListeDestinatairesCourrier& AValeur) { *FDestinataires = AValeur; }

bool TDocument::AjouterPage(std::int32_t ANumeroPage, TPrinterOrientation AOrientation)
{
  return FPages.Add(TPage::Create(ANumeroPage, AOrientation));
}

std::string TDocument::NomEnAscii() const { return NomFichierValide(FNom); }

// ---------------------------------------------------------------------------
// TListeDocuments

TListeDocuments::TListeDocuments() : FDocumentUnique(std::make_unique<TDocument>(std::string())) {}

TListeDocuments::~TListeDocuments() { Clear(); }

TDocument* TListeDocuments::GetValeur(std::int32_t APosition) const
{
  if (APosition < 0 || APosition >= Count()) return nullptr;
  return FListeDocuments[static_cast<std::size_t>(APosition)].get();
}

TDocument& TListeDocuments::DocumentParNom(const std::string& ANom)
{
  // The name must match exactly; an unknown one creates an empty document at the end. Documents
  // are held by pointer, so the returned reference survives later growth of the list.
  for (const auto& d : FListeDocuments)
    if (d->Nom() == ANom) return *d;
  FListeDocuments.push_back(std::make_unique<TDocument>(ANom));
  return *FListeDocuments.back();
}

bool TListeDocuments::AjouterPage(const std::string& ANom, std::int32_t ANumeroPage, TPrinterOrientation AOrientation,
                                  bool AAvecCadreAdresse, const TypeListeDestinatairesCourrier& ADestinataires)
{
  // Zero means that no range has been started yet.
  if (FNumeroPremierePage == 0) FNumeroPremierePage = 1;
  std::string nom(TrimBlancs(ANom));
  if (nom.empty()) nom = LoadResString(ChainesImpression_RS_DocumentSansNom);
  const TPage page = TPage::Create(ANumeroPage, AOrientation);
  // A page may belong to one document of the list only. Testing before DocumentParNom keeps a
  // refused page from leaving an empty document behind.
  for (const auto& d : FListeDocuments)
    if (d->Pages().Contains(page)) return false;
  TDocument& document = DocumentParNom(nom);
  const bool r = document.AjouterPage(ANumeroPage, AOrientation);
  // The recipients and the address frame belong to the document, so its latest accepted page
  // decides them.
  document.SetDestinataires(ADestinataires);
  document.SetAvecCadreAdresse(AAvecCadreAdresse);
  FDocumentUnique->AjouterPage(ANumeroPage, AOrientation);
  FNumeroDernierePage = std::max(FNumeroDernierePage, ANumeroPage);
  return r;
}

void TListeDocuments::LibererDocuments() { FListeDocuments.clear(); }

void TListeDocuments::Clear()
{
  // LibererDocuments alone would leave the gathered pages and the range in place; zeroing the
  // range lets the next AjouterPage start it again.
  LibererDocuments();
  FDocumentUnique->ViderPages();
  FNumeroPremierePage = 0;
  FNumeroDernierePage = 0;
}

namespace
{
std::int32_t ImpressionDocument_Borner(std::int32_t AValeur, std::int32_t ATotal)
{
  // Among 10 pages, 0 becomes 1 and 15 becomes 10.
  if (AValeur <= 0) return 1;
  return AValeur > ATotal ? ATotal : AValeur;
}
}  // namespace

void TListeDocuments::SetPremierePage(std::int32_t AValeur)
{
  AValeur = ImpressionDocument_Borner(AValeur, NombrePagesTotal());
  FNumeroPremierePage = AValeur;
  // Keeps the range ordered by pushing the other end: with 2 to 4, a first page of 7 gives 7 to 7.
  if (FNumeroDernierePage < AValeur) FNumeroDernierePage = AValeur;
}

void TListeDocuments::SetDernierePage(std::int32_t AValeur)
{
  AValeur = ImpressionDocument_Borner(AValeur, NombrePagesTotal());
  FNumeroDernierePage = AValeur;
  // Likewise downwards: with 5 to 8, a last page of 3 gives 3 to 3.
  if (FNumeroPremierePage > AValeur) FNumeroPremierePage = AValeur;
}

std::int32_t TListeDocuments::NombrePagesTotal() const
{
  std::int32_t total = 0;
  // FDocumentUnique is not added, since it repeats the same pages.
  for (const auto& d : FListeDocuments) total += d->Pages().Count();
  return total;
}

std::int32_t TListeDocuments::NombrePagesDocumentCourant() const
{
  // The current document is the one created last, even if a later page went to an earlier one.
  return FListeDocuments.empty() ? 0 : FListeDocuments.back()->Pages().Count();
}

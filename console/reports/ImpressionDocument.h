// The documents of a print run: the pages a target generates, grouped by document name
// (one document per recipient, for instance), each with its sorted page set, whether its
// pages carry an address frame and its mail recipients; and the first and last page the
// targets honour. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/reports/ImpressionOptions.h"
#include "framework/core/ResourceStrings.h"
#include "framework/database/TypeListe.h"

KV_RESOURCESTRING(ChainesImpression_RS_DocumentSansNom, "DocumentSansNom")

struct TypeDestinataireImpressionCourrier;
using TypeListeDestinatairesCourrier = TypeListe<TypeDestinataireImpressionCourrier>;

// A page of a document: its number and orientation. Pages compare by number only.
class TPage
{
public:
  TPage() = default;
  static TPage Create(std::int32_t ANumeroPage, TPrinterOrientation AOrientation);
  void Init(std::int32_t ANumeroPage, TPrinterOrientation AOrientation);

  std::int32_t NumeroPage() const { return FNumeroPage; }
  TPrinterOrientation Orientation() const { return FOrientation; }

  friend bool operator==(const TPage& A, const TPage& B) { return A.FNumeroPage == B.FNumeroPage; }
  friend auto operator<=>(const TPage& A, const TPage& B) { return A.FNumeroPage <=> B.FNumeroPage; }

private:
  std::int32_t FNumeroPage = 0;
  TPrinterOrientation FOrientation = poPortrait;
};

// Pages sorted by number, no two of the same number. Copies share their array until
// one of them changes it.
class TypeEnsemblePages
{
public:
  std::int32_t Count() const { return FCount; }
  std::int32_t Capacite() const { return FItems ? static_cast<std::int32_t>(FItems->size()) : 0; }
  bool IsEmpty() const { return FCount == 0; }

  // False, nothing changed, when a page of that number is there already.
  bool Add(const TPage& APage);
  bool Contains(const TPage& APage) const;
  // True and the position of the page, or false and the position it would take.
  bool Dichotomy(const TPage& APage, std::int32_t& APosition) const;
  void Clear() { FCount = 0; }
  // A copy, cut to the count.
  std::vector<TPage> Items() const;
  // A negative position counts from the end; ERangeError outside the pages.
  const TPage& GetPage(std::int32_t APosition) const;

  const TPage* begin() const { return FItems ? FItems->data() : nullptr; }
  const TPage* end() const { return FItems ? FItems->data() + FCount : nullptr; }

private:
  // Its own array, with room for one more page.
  void PreparerAjout();
  std::int32_t FCount = 0;
  std::shared_ptr<std::vector<TPage>> FItems;
};

// A document of the run: its name, pages, address frame and recipients.
class TDocument
{
public:
  explicit TDocument(std::string ANom);
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  const std::string& Nom() const { return FNom; }
  bool AvecCadreAdresse() const { return FAvecCadreAdresse; }
  void SetAvecCadreAdresse(bool AValeur) { FAvecCadreAdresse = AValeur; }
  const TypeEnsemblePages& Pages() const { return FPages; }
  const TypeListeDestinatairesCourrier& Destinataires() const;
  void SetDestinataires(const TypeListeDestinatairesCourrier& AValeur);

  // True when the number was new and the page was added.
  bool AjouterPage(std::int32_t ANumeroPage, TPrinterOrientation AOrientation);
  void ViderPages() { FPages.Clear(); }
  // The name made a valid file name.
  std::string NomEnAscii() const;

private:
  std::string FNom;
  bool FAvecCadreAdresse = false;
  TypeEnsemblePages FPages;
  std::unique_ptr<TypeListeDestinatairesCourrier> FDestinataires;
};

// The documents of a run, in the order their first page came, and the single document
// that receives every page.
class TListeDocuments
{
public:
  TListeDocuments();
  ~TListeDocuments();
  TListeDocuments(const TListeDocuments&) = delete;
  TListeDocuments& operator=(const TListeDocuments&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(FListeDocuments.size()); }
  // nullptr outside 0 .. Count - 1.
  TDocument* GetValeur(std::int32_t APosition) const;
  TDocument* Items(std::int32_t APosition) const { return GetValeur(APosition); }
  TDocument& DocumentUnique() const { return *FDocumentUnique; }
  std::int32_t NumeroPremierePage() const { return FNumeroPremierePage; }
  std::int32_t NumeroDernierePage() const { return FNumeroDernierePage; }

  // Registers a finished page under a document name (empty: "DocumentSansNom"); false,
  // nothing changed, when a document holds that page number already. The recipients and
  // the address frame of the page registered last win.
  bool AjouterPage(const std::string& ANom, std::int32_t ANumeroPage, TPrinterOrientation AOrientation,
                   bool AAvecCadreAdresse, const TypeListeDestinatairesCourrier& ADestinataires);
  void Clear();
  // Both bounded to 1 .. NombrePagesTotal; the other bound follows when they cross.
  void SetPremierePage(std::int32_t AValeur);
  void SetDernierePage(std::int32_t AValeur);
  // The pages of the documents (the single document is not counted).
  std::int32_t NombrePagesTotal() const;
  // The pages of the last document, 0 without documents.
  std::int32_t NombrePagesDocumentCourant() const;

private:
  TDocument& DocumentParNom(const std::string& ANom);
  void LibererDocuments();

  std::vector<std::unique_ptr<TDocument>> FListeDocuments;
  std::unique_ptr<TDocument> FDocumentUnique;
  std::int32_t FNumeroPremierePage = 0;
  std::int32_t FNumeroDernierePage = 0;
};

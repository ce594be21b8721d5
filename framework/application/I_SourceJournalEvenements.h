// A source of event journals read as XML documents: the relay's operations journal,
// the update service's journal, and whatever else a console pages through.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"

KV_ENUM(TypeTag, std::uint8_t, Note, Eleve, Devoir, Professeur, Personnel, LaDate, DateNaissance, Objet, Nombre, Donnees)

// One field of an extraction descriptor: the journal only hands it to its extractor.
struct TypeChampDescripteur
{
  TypeTag tag = Note;
  std::int32_t ident = 0;
  std::string valeur;
  TDateTime date{};
};
KV_RECORD(TypeChampDescripteur, KV_CHAMP(TypeChampDescripteur, tag), KV_CHAMP(TypeChampDescripteur, ident),
          KV_CHAMP(TypeChampDescripteur, valeur), KV_CHAMP(TypeChampDescripteur, date))

// What a read without waiting hands on: the document (nil: none) or what failed.
using TSuiteDocumentJournal = std::function<void(TRef<IDOMDocument> ADocument, std::exception_ptr AErreur)>;

// A peer's answer (whatever has Reussi(), Erreur() and a text Resultat()) read as a
// document and handed to ASuite; a text that is no document is handed on as the failure.
inline auto SuiteTexteVersDocument(TSuiteDocumentJournal ASuite)
{
  return [suite = std::move(ASuite)](auto& AReponse) {
    if (!AReponse.Reussi())
    {
      suite(nullptr, AReponse.Erreur());
      return;
    }
    TRef<IDOMDocument> document;
    try
    {
      document = ChargerDocumentDom(AReponse.Resultat());
    }
    catch (...)
    {
      suite(nullptr, std::current_exception());
      return;
    }
    suite(document, nullptr);
  };
}

// ACategories empty: every category; AIndiceJournal 0 the current journal, 1, 2… older
// ones. A source may raise instead of answering.
class ISourceJournalEvenements : public virtual IInterface
{
public:
  KV_INTERFACE("{DFF49C21-9B87-4347-9238-F965F93028EA}")
  virtual TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                std::int32_t AIndiceJournal) = 0;
  virtual TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) = 0;
  // The same without waiting: ASuite runs later on the loop. A source that reads a peer
  // gives its own; by default the reading above, handed on later.
  virtual void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                   TSuiteDocumentJournal ASuite);
  virtual void LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur, TSuiteDocumentJournal ASuite);
};

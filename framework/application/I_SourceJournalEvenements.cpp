/*
 * Gives every journal source a default asynchronous read built on its synchronous one. The read
 * itself still runs at once, on the calling thread; only the delivery of its document or exception
 * to the continuation is posted to the main loop.
 */
#include "framework/application/I_SourceJournalEvenements.h"

#include <memory>

#include "platform/core/BoucleEvenements.h"

namespace
{
// ALire's outcome, handed to ASuite on a later turn of the main loop (at once without one).
void Transmettre(const std::function<TRef<IDOMDocument>()>& ALire, TSuiteDocumentJournal ASuite)
{
  auto document = std::make_shared<TRef<IDOMDocument>>();
  std::exception_ptr erreur;
  try
  {
    *document = ALire();
  }
  catch (...)
  {
    erreur = std::current_exception();
  }
  IBoucleEvenements* boucle = BouclePrincipale();
  // Outside the try block, so an exception from ASuite itself is not mistaken for a failed read.
  if (!boucle || boucle->EstArretee())
  {
    ASuite(*document, erreur);
    return;
  }
  boucle->Poster([document, erreur, suite = std::move(ASuite)] { suite(*document, erreur); });
}
}  // namespace

void ISourceJournalEvenements::LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                                   TSuiteDocumentJournal ASuite)
{
  // Capturing by reference is enough here: the read ends before Transmettre returns.
  Transmettre([&] { return GetDocumentJournal(ACategories, AIndiceJournal); }, std::move(ASuite));
}

void ISourceJournalEvenements::LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur,
                                                      TSuiteDocumentJournal ASuite)
{
  Transmettre([&] { return GetDocumentExtraction(ADescripteur); }, std::move(ASuite));
}

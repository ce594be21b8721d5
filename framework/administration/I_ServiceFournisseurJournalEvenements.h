// What the administration console reads of the operations journals: the relay's own,
// page by page and filtered by categories, and that of another server program of the
// installation. Each answer is the journal file's XML text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ServiceDeclare.h"

class IServiceFournisseurJournalEvenements : public virtual IInterface
{
public:
  KV_INTERFACE("{5631F680-77E0-45A2-BD3A-6F8AC326EC38}")
  virtual std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) = 0;
  virtual std::string GetExtractionJournal(const std::vector<TypeChampDescripteur>& ADescripteur) = 0;
  // Empty when no data folder is recorded for that kind of server.
  virtual std::string GetJournalServeurAnnexe(TypeGenreApplicationKovalin AGenreServeur,
                                              const std::vector<std::string>& ACategories,
                                              std::int32_t AIndiceJournal) = 0;
};
KV_SERVICE(IServiceFournisseurJournalEvenements, IInterface, (GetJournal, "ACategories", "AIndiceJournal"),
           (GetExtractionJournal, "ADescripteur"),
           (GetJournalServeurAnnexe, "AGenreServeur", "ACategories", "AIndiceJournal"))

// What the administration console reads of the operations journals: the relay's own,
// page by page and filtered by categories, and that of another server program of the
// installation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/GenreApplication.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"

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

class TServiceFournisseurJournalEvenements : public TServiceInvocableAvecSession,
                                             public virtual IServiceFournisseurJournalEvenements
{
public:
  KV_CLASSE(TServiceFournisseurJournalEvenements, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceFournisseurJournalEvenements)
  using TypeRepertoireData = std::function<std::string(TypeGenreApplicationKovalin)>;
  // ARepertoireData: where a kind of server keeps its data (by default, as recorded in
  // the settings).
  TServiceFournisseurJournalEvenements(TListeProxiesServicesInvocables* AListeProxies,
                                       IAccesseurLectureSessionCourante* AAccesseurSessionCourante,
                                       IAdminJournalEvenement* AJournal, TypeRepertoireData ARepertoireData = nullptr);
  void DefinirProxies() override;

  std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;
  std::string GetExtractionJournal(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  // The other program's journal is only read: nothing there is created, replaced or deleted.
  std::string GetJournalServeurAnnexe(TypeGenreApplicationKovalin AGenreServeur,
                                      const std::vector<std::string>& ACategories,
                                      std::int32_t AIndiceJournal) override;

private:
  TRef<IAdminJournalEvenement> FJournal;
  TypeRepertoireData FRepertoireData;
};

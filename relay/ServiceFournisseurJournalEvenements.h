// The relay's side of the journals service the administration console reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/I_ServiceFournisseurJournalEvenements.h"
#include "framework/application/GenreApplication.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"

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

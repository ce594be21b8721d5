/*
 * Returns journal contents as strings, either from the journal object given at construction or
 * from the data directory of another kind of server. When the source is absent, the methods return
 * an empty string instead of throwing.
 */
#include "relay/ServiceFournisseurJournalEvenements.h"

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TServiceFournisseurJournalEvenements)

TServiceFournisseurJournalEvenements::TServiceFournisseurJournalEvenements(
    TListeProxiesServicesInvocables* AListeProxies, IAccesseurLectureSessionCourante* AAccesseurSessionCourante,
    IAdminJournalEvenement* AJournal, TypeRepertoireData ARepertoireData)
    : TServiceInvocableAvecSession(AListeProxies, AAccesseurSessionCourante),
      FJournal(AJournal),
      FRepertoireData(ARepertoireData ? std::move(ARepertoireData) : &TPersistanceInfosServeurAnnexe::GetRepertoireData)
{
}

void TServiceFournisseurJournalEvenements::DefinirProxies() { RecenserInterface<IServiceFournisseurJournalEvenements>(); }

std::string TServiceFournisseurJournalEvenements::GetJournal(const std::vector<std::string>& ACategories,
                                                             std::int32_t AIndiceJournal)
{
  // The journal is optional, so a service built without one still answers.
  return FJournal ? FJournal->GetJournalXML(ACategories, AIndiceJournal) : std::string();
}

std::string TServiceFournisseurJournalEvenements::GetExtractionJournal(const std::vector<TypeChampDescripteur>& ADescripteur)
{
  return FJournal ? FJournal->GetExtraction(ADescripteur) : std::string();
}

std::string TServiceFournisseurJournalEvenements::GetJournalServeurAnnexe(TypeGenreApplicationKovalin AGenreServeur,
                                                                          const std::vector<std::string>& ACategories,
                                                                          std::int32_t AIndiceJournal)
{
  // The constructor falls back to TPersistanceInfosServeurAnnexe::GetRepertoireData when no
  // function is given, so there is a target to call here.
  const std::string dossier = FRepertoireData(AGenreServeur);
  // Stops before a journal object is built on an empty path.
  if (dossier.empty()) return {};
  // Built for this one call and released on return, so nothing is kept between requests.
  const TRef<TAdminServeurJournalEvenement> journal =
      NouveauRef<TAdminServeurJournalEvenement>(dossier, TypeParametresJournal{}, true);
  return journal->GetJournalXML(ACategories, AIndiceJournal);
}

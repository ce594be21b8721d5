#include "console/mail/SourceJournalEvenementEnvoiCourrier.h"

#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TSourceJournalEvenementEnvoiCourrier)

TRef<IDOMDocument> TSourceJournalEvenementEnvoiCourrier::GetDocumentJournal(const std::vector<std::string>&,
                                                                            std::int32_t)
{
  throw Exception("not built yet");
}

TRef<IDOMDocument> TSourceJournalEvenementEnvoiCourrier::GetDocumentExtraction(const std::vector<TypeChampDescripteur>&)
{
  throw Exception(LoadResString(SourceJournalEvenementEnvoiCourrier_RS_ExtractionNonImplementee));
}

std::vector<std::string> CategoriesJournalEnvoiCourrier(bool AShiftCtrl)
{
  if (AShiftCtrl) return {};
  return {"HIST", "SECURITE"};
}

std::string TitreJournalEnvoiCourrier(IInformationApplication*) { throw Exception("not built yet"); }

namespace
{
TypeAfficheurJournalEnvoiCourrier& Afficheur()
{
  static TypeAfficheurJournalEnvoiCourrier afficheur;
  return afficheur;
}
}  // namespace

void SetAfficheurJournalEnvoiCourrier(TypeAfficheurJournalEnvoiCourrier AAfficheur) { Afficheur() = std::move(AAfficheur); }

void AfficherJournalEnvoiCourrierServeur(QWidget* AProprietaire, IInformationApplication* AInformationApplication,
                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  if (Afficheur()) Afficheur()(AProprietaire, AInformationApplication, ASessions, AAttente);
}

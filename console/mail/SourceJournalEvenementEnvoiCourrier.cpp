/*
 * Fetches the mail journal from the administered server's mail service as text and turns it into a
 * DOM document, either at once or through a continuation. Both ways first look for a reachable
 * server, then for its mail service. The rest gives the journal window its categories and title,
 * and opens it through a function registered beforehand.
 */
#include "console/mail/SourceJournalEvenementEnvoiCourrier.h"

#include "console/mail/I_ServiceEnvoiMailServeur.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/core/Format.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TSourceJournalEvenementEnvoiCourrier)

TRef<IDOMDocument> TSourceJournalEvenementEnvoiCourrier::GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                                            std::int32_t AIndiceJournal)
{
  TRef<IInterlocuteur> interlocuteur = TryGetInterlocuteurAccessible(2, 1);
  if (!interlocuteur) return nullptr;
  TRef<IServiceEnvoiMailServeur> service = GetServiceEnvoiMailServeur(&interlocuteur->GetListeProxies());
  if (!service) return nullptr;
  // Empty text means an empty journal and is not parsed, since it is not a valid XML document.
  const std::string texte = service->GetJournal(ACategories, AIndiceJournal);
  if (texte.empty()) return nullptr;
  return ChargerDocumentDom(texte);
}

void TSourceJournalEvenementEnvoiCourrier::LireDocumentJournal(const std::vector<std::string>& ACategories,
                                                               std::int32_t AIndiceJournal, TSuiteDocumentJournal ASuite)
{
  TRef<IInterlocuteur> interlocuteur = TryGetInterlocuteurAccessible(2, 1);
  TRef<IServiceEnvoiMailServeur> service =
      interlocuteur ? GetServiceEnvoiMailServeur(&interlocuteur->GetListeProxies()) : nullptr;
  if (!service)
  {
    // The qualified name calls the base implementation directly; a plain call would come back here
    // without end. ASuite is moved away, hence the return.
    ISourceJournalEvenements::LireDocumentJournal(ACategories, AIndiceJournal, std::move(ASuite));
    return;
  }
  // The continuation captures ASuite but not this, so it does not depend on the source object
  // still existing when the answer arrives.
  AppelSansAttente(service, &IServiceEnvoiMailServeur::GetJournal, ACategories, AIndiceJournal)
      .Puis([suite = std::move(ASuite)](auto& R) {
        if (!R.Reussi())
        {
          suite(nullptr, R.Erreur());
          return;
        }
        TRef<IDOMDocument> document;
        try
        {
          if (!R.Resultat().empty()) document = ChargerDocumentDom(R.Resultat());
        }
        catch (...)
        {
          // A parsing failure has no caller left to catch it, so it is handed over as an exception
          // pointer, like a failed call.
          suite(nullptr, std::current_exception());
          return;
        }
        // Outside the try block on purpose: an exception thrown by suite itself must not make it
        // be called a second time.
        suite(document, nullptr);
      });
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

std::string TitreJournalEnvoiCourrier(IInformationApplication* AInformationApplication)
{
  // A null application information is accepted and gives a title ending with an empty product
  // name.
  const std::string produit = AInformationApplication ? AInformationApplication->NomProduit() : std::string();
  return Format(LoadResString(SourceJournalEvenementEnvoiCourrier_RS_TitreJournal_S), {produit});
}

namespace
{
TypeAfficheurJournalEnvoiCourrier& Afficheur()
{
  // Created on first use, so registration does not depend on initialization order.
  static TypeAfficheurJournalEnvoiCourrier afficheur;
  return afficheur;
}
}  // namespace

// Replaces the previous opener; an empty function makes the opening do nothing again.
void SetAfficheurJournalEnvoiCourrier(TypeAfficheurJournalEnvoiCourrier AAfficheur) { Afficheur() = std::move(AAfficheur); }

void AfficherJournalEnvoiCourrierServeur(QWidget* AProprietaire, IInformationApplication* AInformationApplication,
                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  if (Afficheur()) Afficheur()(AProprietaire, AInformationApplication, ASessions, AAttente);
}

// The mail journal of an administered server that sends e-mails itself, read through its
// mail service by the console's event-journal window. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class IAttente;
class IExecuteurRequetesHttp;
class IInformationApplication;
class QWidget;

KV_RESOURCESTRING(SourceJournalEvenementEnvoiCourrier_RS_ExtractionNonImplementee,
                  "Extraction sur ce journal non implémentée")
KV_RESOURCESTRING(SourceJournalEvenementEnvoiCourrier_RS_TitreJournal_S, "Journal d'envoi d'emails par le serveur %0:s")

class TSourceJournalEvenementEnvoiCourrier : public TObjetInterfacable, public virtual ISourceJournalEvenements
{
  KV_CLASSE(TSourceJournalEvenementEnvoiCourrier, TObjetInterfacable)
  KV_INTERFACES(ISourceJournalEvenements)
  TSourceJournalEvenementEnvoiCourrier() : TObjetInterfacable(true) {}

  // The journal of the administered server's mail service; nil without a reachable server,
  // without that service or for an empty journal. A failed call raises.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  // Always raises: the mail journal has no extraction.
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  // Without waiting.
  void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                           TSuiteDocumentJournal ASuite) override;
};

// The categories the mail journal window asks for: "HIST" and "SECURITE", or every
// category with Shift and Ctrl held (and no other modifier).
std::vector<std::string> CategoriesJournalEnvoiCourrier(bool AShiftCtrl);
// "Journal d'envoi d'emails par le serveur <product>".
std::string TitreJournalEnvoiCourrier(IInformationApplication* AInformationApplication);

// The window of the server's mail journal lives above this folder (with the event-journal
// frame): the program hands its opener here at start-up. Without one nothing opens.
using TypeAfficheurJournalEnvoiCourrier =
    std::function<void(QWidget* AProprietaire, IInformationApplication* AInformationApplication,
                       IExecuteurRequetesHttp* ASessions, IAttente* AAttente)>;
void SetAfficheurJournalEnvoiCourrier(TypeAfficheurJournalEnvoiCourrier AAfficheur);
// Opens the server's mail journal, modal, through the opener handed at start-up.
void AfficherJournalEnvoiCourrierServeur(QWidget* AProprietaire, IInformationApplication* AInformationApplication,
                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente);

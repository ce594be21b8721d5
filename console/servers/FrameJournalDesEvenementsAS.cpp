/*
 * Shows a relay's event journal while acting as its own journal source: the base frame asks it for
 * documents and it fetches them from the journals service of the entity's peer. The reads with a
 * continuation go through the entity's state under the subject Journal, as do the reading and the
 * change of the error-report setting; the Get methods call the service directly. The constructor
 * order matters, because the controls are built while the entity is still unknown and loading
 * starts once it is set. The instanciator chooses the categories from the keys held when the tab
 * is built.
 */
#include "console/servers/FrameJournalDesEvenementsAS.h"

#include <QGuiApplication>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/OccupationEcran.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/administration/I_ServiceAdministrationApplicatifServeur.h"
#include "framework/administration/I_ServiceFournisseurJournalEvenements.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/I_Attente.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TFrameJournalDesEvenementsAS)
KV_CLASSE_IMPL(TInstanciateurJournalDesEvenements)

// Named: the library's sources are compiled several to a unit.
namespace frame_journal_evenements_as
{
TRef<IServiceFournisseurJournalEvenements> ServiceJournaux(TGestionServeurAdministre* AEntite, std::int32_t AGenres)
{
  // The service is looked up at each call and not kept, so a peer that has come or gone since is
  // taken into account. Nil comes back without an entity or a peer, and callers test for it.
  if (!AEntite) return nullptr;
  TRef<IInterlocuteur> pair = AEntite->GetInterlocuteurServeur(AGenres);
  if (!pair) return nullptr;
  return pair->GetListeProxies().TryService<IServiceFournisseurJournalEvenements>();
}
}  // namespace frame_journal_evenements_as
using frame_journal_evenements_as::ServiceJournaux;

TFrameJournalDesEvenementsAS::TFrameJournalDesEvenementsAS(QWidget* AOwner, TGestionServeurAdministre* AEntite,
                                                           IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                           std::int32_t AGenres,
                                                           const std::vector<std::string>& ACategories)
    : TFrameJournalDesEvenements(AOwner, false)
{
  SetName("FrameJournalDesEvenementsAS");
  // Built empty first, entity unknown: nothing is asked of the relay yet.
  Construire();
  // Both fields are set before Initialiser, whose load comes back into this object through
  // LireDocumentJournal and needs them to find the service.
  FEntite = AEntite;
  FGenres = AGenres;
  if (FEntite) SuivreEtat(&FEntite->Etat(), TypeSujetServeur::Journal);
  Initialiser(this, ACategories, {}, AEntite ? AEntite->InformationApplicationServeur() : nullptr, ASessions, AAttente);
  if (FEntite)
  {
    // FAbonne is set after the subscription has returned, so the catch below and the destructor
    // undo only a subscription that was really made.
    FEntite->AbonnerActualisable(this, true);
    FAbonne = true;
  }
  // C++ does not run the destructor of an object whose constructor raises, so the unsubscription
  // written there would be skipped on this path.
  try
  {
    ActualiserEnvoiAutomatique();
  }
  catch (...)
  {
    // Not built: the refresh service must not keep a frame that is going.
    if (FAbonne) FEntite->DesabonnerActualisable(this, true);
    throw;
  }
}

TFrameJournalDesEvenementsAS::~TFrameJournalDesEvenementsAS()
{
  // The flag has to be the one given at subscription.
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, true);
}

// Runs from Construire, called in this class's own constructor body. From the base constructor the
// virtual call would not reach this override, and the nullptr initialiser of
// FCheckEnvoiAutomatique would then wipe the pointer.
void TFrameJournalDesEvenementsAS::CreerControlesSupplementaires()
{
  FCheckEnvoiAutomatique = new TKVCheckBox(this);
  FCheckEnvoiAutomatique->SetName("CheckEnvoiAutomatique");
  FCheckEnvoiAutomatique->SetCaption(LoadResString(FrameJournalDesEvenementsAS_RS_EnvoiAutomatique));
  FCheckEnvoiAutomatique->SetMargins(TMargins{4, 4, 4, 8});
  FCheckEnvoiAutomatique->SetAlignWithMargins(true);
  FCheckEnvoiAutomatique->SetAlign(alTop);
  FCheckEnvoiAutomatique->SetOnClick([this](TObject*) { SurClicEnvoiAutomatique(); });
}

void TFrameJournalDesEvenementsAS::Actualiser()
{
  // The journal is asked for first, so a relay without the error-report service still gets its
  // journal load started before the line below raises.
  TFrameJournalDesEvenements::Actualiser();
  ActualiserEnvoiAutomatique();
}

void TFrameJournalDesEvenementsAS::ActualiserEnvoiAutomatique()
{
  // During Construire the entity is still nil: the call then ends here instead of raising.
  if (!FCheckEnvoiAutomatique || !FEntite) return;
  using TService = IServiceAdministrationApplicatifServeur;
  // Raises when the relay does not offer the service: the caller of Actualiser hears it.
  if (!FEntite->Etat().ServiceOffert(TService::IID)) throw EProxyNonRecense_GraveNePasIgnorer(TService::IID);
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::Journal, &TService::GetConfigRapportErreur)
      .Puis(PourEcran(this, [this](TReponseAppel<bool>& R) {
        // Set without a click, since a click would send the value just read back to the relay. A
        // failed reading leaves the box as it was.
        if (R.Reussi()) FCheckEnvoiAutomatique->SetCheckedSansClic(R.Resultat());
      }));
}

void TFrameJournalDesEvenementsAS::SurClicEnvoiAutomatique()
{
  if (!FEntite) return;
  using TService = IServiceAdministrationApplicatifServeur;
  // Any failure, the missing service included, says the connection was cut.
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::Journal, &TService::SetConfigRapportErreur, FCheckEnvoiAutomatique->Checked())
      .Puis([](TReponseAppel<void, bool>& R) {
        if (!R.Reussi())
          SignalerMessageSimple(LoadResString(FrameJournalDesEvenementsAS_RS_ConnexionInterrompue), std::string());
      });
}

void TFrameJournalDesEvenementsAS::LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                                      TSuiteDocumentJournal ASuite)
{
  TRef<IServiceFournisseurJournalEvenements> service = ServiceJournaux(FEntite, FGenres);
  if (!service)
  {
    // ASuite is moved on one path or the other, so the caller's continuation is handed over once,
    // with or without the service.
    ISourceJournalEvenements::LireDocumentJournal(ACategories, AIndiceJournal, std::move(ASuite));
    return;
  }
  FEntite->Etat()
      .AppelerSur(service, TypeSujetServeur::Journal, &IServiceFournisseurJournalEvenements::GetJournal, ACategories,
                  AIndiceJournal)
      .Puis(SuiteTexteVersDocument(std::move(ASuite)));
}

void TFrameJournalDesEvenementsAS::LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur,
                                                         TSuiteDocumentJournal ASuite)
{
  TRef<IServiceFournisseurJournalEvenements> service = ServiceJournaux(FEntite, FGenres);
  if (!service)
  {
    ISourceJournalEvenements::LireDocumentExtraction(ADescripteur, std::move(ASuite));
    return;
  }
  // The service answers with text; SuiteTexteVersDocument adapts the document continuation to it.
  FEntite->Etat()
      .AppelerSur(service, TypeSujetServeur::Journal, &IServiceFournisseurJournalEvenements::GetExtractionJournal, ADescripteur)
      .Puis(SuiteTexteVersDocument(std::move(ASuite)));
}

TRef<IDOMDocument> TFrameJournalDesEvenementsAS::GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                                    std::int32_t AIndiceJournal)
{
  // The direct counterpart of LireDocumentJournal: the caller waits for the text and gets the
  // document as the result.
  TRef<IServiceFournisseurJournalEvenements> service = ServiceJournaux(FEntite, FGenres);
  if (!service) return nullptr;
  return ChargerDocumentDom(service->GetJournal(ACategories, AIndiceJournal));
}

TRef<IDOMDocument> TFrameJournalDesEvenementsAS::GetDocumentExtraction(
    const std::vector<TypeChampDescripteur>& ADescripteur)
{
  TRef<IServiceFournisseurJournalEvenements> service = ServiceJournaux(FEntite, FGenres);
  if (!service) return nullptr;
  return ChargerDocumentDom(service->GetExtractionJournal(ADescripteur));
}

// ---------------------------------------------------------------------------

TInstanciateurJournalDesEvenements::TInstanciateurJournalDesEvenements(TEntiteAdministrable* AEntite,
                                                                       IExecuteurRequetesHttp* ASessions,
                                                                       IAttente* AAttente, std::int32_t AGenres)
    : TInstanciateurFrameAS(AEntite), FSessions(ASessions), FAttente(AAttente), FGenres(AGenres)
{
}

// A single category also makes the base frame hide its category column.
std::vector<std::string> TInstanciateurJournalDesEvenements::GetCategories() { return {"HIST"}; }

TKVSkinFrame* TInstanciateurJournalDesEvenements::Instancier(QWidget* AOwner)
{
  // Other modifiers, such as the keypad's, are masked out so that they do not spoil the exact
  // comparison. Ctrl+Shift gives an empty list, meaning every category; Ctrl+Shift+Alt differs and
  // gives HIST.
  const Qt::KeyboardModifiers touches = QGuiApplication::keyboardModifiers() &
                                        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const std::vector<std::string> categories =
      touches == (Qt::ShiftModifier | Qt::ControlModifier) ? std::vector<std::string>() : GetCategories();
  // An entity of another type becomes nil here. The frame accepts that: it subscribes to nothing
  // and finds no service.
  return new TFrameJournalDesEvenementsAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()), FSessions.get(),
                                          FAttente.get(), FGenres, categories);
}

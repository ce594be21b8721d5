/*
 * Adapts the general configuration menu to the administered entity. The base class gets its
 * parameters from a free function, the constructor then sets the sectors and the starting
 * visibilities, and the Update methods set some of these again from the entity's kind or from the
 * services its server offers. The mail profiles action opens its dialog on the server's own
 * service and reports failures with a single message, whether they come at once or through the
 * dialog's callback. FEntite may be null; FServeur is the same object seen as a server, null for
 * another kind of entity.
 */
#include "console/servers/GestionMenuConfigurationAdminServeur.h"

#include "console/mail/DemandeParametresInternet.h"
#include "console/security/ServicesDelegations.h"
#include "console/servers/EntiteAdministrable.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/mail/StockageParametresInternet.h"
// --- mail profiles (begin)
#include "console/mail/FicheGestionProfilsMessagerie.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Exceptions.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/peers/ServiceInvocable.h"
// --- mail profiles (end)
#include "framework/core/DictionnaireExtensions.h"

namespace
{
// A free function because it runs in the base class initialiser, before FEntite and FServeur have
// a value.
TypeParamGestionMenuConfiguration ParametresConsole(QWidget* AFenetre, TEntiteAdministrable* AEntite,
                                             IExecuteurRequetesHttp* ASessionsHttp, IAttente* AAttente,
                                             bool AConsoleEleve)
{
  TypeParamGestionMenuConfiguration p;
  p.Fenetre = AFenetre;
  if (AEntite) p.InformationApplication = AEntite->InformationApplicationServeur();
  // A dynamic_cast of a null pointer gives null, so the case without entity needs no test of its
  // own; the folder then keeps its default.
  if (auto* signale = dynamic_cast<TGestionServeurAdministreSignale*>(AEntite)) p.DossierSpecial = signale->DossierSpecial();
  p.SessionsHttp = ASessionsHttp;
  p.Attente = AAttente;
  p.AfficherAProposDeLaBase = false;
  p.ConsoleEleve = AConsoleEleve;
  // The storage's editor; validated settings are stored.
  p.ParametresEnvoiEmails = [] {
    TRef<IStockageParametresInternet> stockage;
    // The storage is looked up when the action runs, not when the menu is built, so one published
    // later is found. Without any, the action does nothing.
    if (TSingletonDictionnaireExtensions::TryGetExtension(stockage))
      TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr);
  };
  // Captures the window alone and not p, which is a local about to be returned.
  p.DelegationsAuthentification = [AFenetre] { EditerDelegationsAuthentification(AFenetre); };
  return p;
}
}  // namespace

TGestionMenuConfigurationAdminServeur::TGestionMenuConfigurationAdminServeur(QWidget* AFenetre,
                                                                             TEntiteAdministrable* AEntite,
                                                                             IExecuteurRequetesHttp* ASessionsHttp,
                                                                             IAttente* AAttente, bool AConsoleEleve)
  : TGestionMenuConfiguration(ParametresConsole(AFenetre, AEntite, ASessionsHttp, AAttente, AConsoleEleve)),
    FEntite(AEntite),
    FServeur(dynamic_cast<TGestionServeurAdministre*>(AEntite))
{
  Structure().AjouterSecteurs(SecteurConfigurationKovalin1, {SecteurConfigurationComplement});
  Structure().SetSeparateur(SecteurConfigurationComplement, false);

  // Starting values: the mail profiles, Windows settings and configuration files items each have
  // an Update method below that sets them again from the entity.
  Action_GestionProfilMessagerie()->SetVisible(true);
  Action_AdministrerParametresWindows()->SetVisible(true);
  Action_AccederFichiersConfiguration()->SetVisible(true);
  Action_APropos()->SetVisible(true);
  // FEntite is already initialised when the constructor's body runs, so the test is valid here;
  // with no entity it gives false.
  Action_ConfigClientsHttp()->SetVisible(EstServeurLocal());
  Action_TesterPerformancesConnexion()->SetVisible(false);
  Action_MettreAJourFichierVacances()->SetVisible(false);
  Action_AProposDeLaBase()->SetVisible(false);
  // Left without items, so that the banner of the entity fills it from nothing.
  Structure().ViderContenu(SecteurConfigurationComplement);
  // --- mail profiles (begin)
  Action_GestionProfilMessagerie()->SetOnExecute([this](TAction* A) { GestionProfilMessagerieExecute(A); });
  // --- mail profiles (end)
}

bool TGestionMenuConfigurationAdminServeur::EstServeurLocal() const
{
  return FEntite && FEntite->GenreEntite() == GEA_ServeurLocal;
}

// --- mail profiles (begin)
void TGestionMenuConfigurationAdminServeur::GestionProfilMessagerieUpdate(TAction* AAction)
{
  TRef<IInterface> service;
  // The item needs three things: an entity that is a server, a lookup that succeeds and a service
  // reference that is not null. The reference serves the test only and is released on return.
  AAction->SetVisible(FServeur && FServeur->TryGetService(IServiceProfilsMessagerie::IID, service) && service);
}

// Opens the dialog and deals with two kinds of failure: those thrown before or during the opening,
// caught at the end of the method, and those the dialog reports later through its callback, which
// these catch clauses no longer cover.
void TGestionMenuConfigurationAdminServeur::GestionProfilMessagerieExecute(TAction*)
{
  try
  {
    // Thrown and not just returned, so that a menu without server ends with the same message as a
    // server that does not offer the service.
    if (!FServeur) throw EProxyNonRecense_GraveNePasIgnorer(IServiceProfilsMessagerie::IID);
    TRef<IServiceProfilsMessagerie> service = FServeur->GetService<IServiceProfilsMessagerie>();
    // The dialog takes the sessions interface of the object the menu holds as a request executor.
    TRef<ISessionsClientsHttp> sessions = Supports<ISessionsClientsHttp>(Parametres().SessionsHttp);
    // The right to modify is computed when the dialog opens, from the lock at that moment.
    GererProfilsMessagerie(Parametres().InformationApplication, sessions.get(), Parametres().Attente,
                           !FServeur->Verrouille(), service.get(), false, [](std::exception_ptr AErreur) {
                             if (!AErreur) return;
                             try
                             {
                               // An exception_ptr can be sorted by type only by throwing it again:
                               // EAbort, a cancellation, stays silent and the rest shows the
                               // message.
                               std::rethrow_exception(AErreur);
                             }
                             catch (const EAbort&)
                             {
                             }
                             catch (...)
                             {
                               SignalerMessageSimple(LoadResString(GestionMenuConfigurationAdminServeur_RS_ActionNonRealisable),
                                                     std::string());
                             }
                           });
  }
  catch (const EAbort&)
  {
    // Passed on to the caller as it is, so that a cancellation does not reach the next clause and
    // its message.
    throw;
  }
  catch (const std::exception&)
  {
    SignalerMessageSimple(LoadResString(GestionMenuConfigurationAdminServeur_RS_ActionNonRealisable), std::string());
  }
}
// --- mail profiles (end)

void TGestionMenuConfigurationAdminServeur::AdministrerParametresWindowsUpdate(TAction* AAction)
{
  // Without entity the kind is 0, a value that has to differ from both constants tested below for
  // the item to stay hidden.
  const std::uint8_t genre = FEntite ? FEntite->GenreEntite() : 0;
  AAction->SetVisible(genre == GEA_ListeServeursDistants || genre == GEA_ServeurLocal);
}

void TGestionMenuConfigurationAdminServeur::AccederFichiersConfigurationUpdate(TAction* AAction)
{
  AAction->SetVisible(EstServeurLocal());
}

/*
 * Answers two requests made before anyone can log in, reading the password rules from the local
 * user base and passing the creation of the first super-administrator on to a remote service. The
 * creation is checked locally first, then sent without waiting; its continuation writes the
 * journal entry and answers the caller through R. Because that continuation may run after the
 * service is gone, FPresence tells it whether the object can still be used.
 */
#include "relay/users/ImplServiceASGestionUtilisateurs.h"

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Format.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TServiceASGestionUtilisateurs)

namespace
{
// Fetches the base object afresh at each request, as the manager may have replaced its pair in
// between. A missing manager and a missing base give the same exception.
TBaseXiUTI& Base(IGestionBaseUtilisateurs* AGestion)
{
  TBaseXiUTI* b = AGestion ? AGestion->GetBaseXiUTI() : nullptr;
  if (!b) throw Exception(LoadResString(BaseUtilisateurs_RS_ServiceAbsent));
  return *b;
}
}  // namespace

TServiceASGestionUtilisateurs::TServiceASGestionUtilisateurs(TListeProxiesServicesInvocables* AListeProxies,
                                                             IAccesseurLectureSessionCourante* ASessions,
                                                             IGestionBaseUtilisateurs* AGestionBaseUtilisateurs,
                                                             IAdminJournalEvenement* AJournal)
    : TServiceInvocableAvecSession(AListeProxies, ASessions), FGestionBaseUtilisateurs(AGestionBaseUtilisateurs), FJournal(AJournal)
{
}

TServiceASGestionUtilisateurs::~TServiceASGestionUtilisateurs() = default;

void TServiceASGestionUtilisateurs::DefinirProxies() { RecenserInterface<IServiceASGestionUtilisateurs>(); }

void TServiceASGestionUtilisateurs::RecupererOptionsGenerationMotDePasse(std::int32_t& ATailleMin,
                                                                         TypeOptionsGenerationMotDePasse& AOptions)
{
  TParametresSaisieMotsDePasse* p = Base(FGestionBaseUtilisateurs.get()).ParametresSaisieMotsDePasse();
  ATailleMin = p->GetTailleMinMotDePasse();
  AOptions = p->GetOptionsGenerationMotDePasse();
}

void TServiceASGestionUtilisateurs::CreerPremierSuperAdministrateur(
    TRepondeurAppel<void, std::string, std::string, TypeLoginChiffre, TypeMotDePasseChiffre> R)
{
  TRef<IServiceUtilisateur> service;
  try
  {
    TBaseXiUTI& base = Base(FGestionBaseUtilisateurs.get());
    // Tested before the remote service is even looked up, so a refused request sends nothing.
    if (base.Utilisateurs()->ExisteSuperAdministrateur(true))
      throw Exception(LoadResString(ImplServiceASGestionUtilisateurs_RS_SuperAdministrateurExistant));
    service = base.ServiceDistant<IServiceUtilisateur>();
  }
  catch (const std::exception& e)
  {
    JournaliserEchec(e);
    // Local failures are journalled, then left to the caller of this method; R is answered only
    // from the continuation.
    throw;
  }
  // Copied because the continuation needs them for the journal after this method has returned. The
  // login and password are forwarded but never put in a journal text.
  const std::string nom = R.Valeur<0>(), prenom = R.Valeur<1>();
  AppelSansAttente(service, &IServiceUtilisateur::CreerPremierSuperAdministrateur, nom, prenom, R.Valeur<2>(), R.Valeur<3>())
      .Puis([this, presence = std::weak_ptr<void>(FPresence), R, nom, prenom](auto& A) {
        // FPresence dies with the service, so an expired pointer means that this is dangling and
        // the journal must be skipped. Testing without locking relies on everything happening on
        // the main thread.
        if (!presence.expired())
        {
          if (!A.Reussi())
            try
            {
              // Rethrowing is how the stored error becomes a std::exception whose text
              // JournaliserEchec can use.
              A.Lever();
            }
            catch (const std::exception& e)
            {
              JournaliserEchec(e);
            }
          else
            Journaliser(0, Format(LoadResString(ImplServiceASGestionUtilisateurs_RS_SuccesCreationPremierSuperAdministrateur_SS),
                                  {nom, prenom}));
        }
        // Outside the presence test on purpose: R is the lambda's own copy, so the caller gets its
        // answer even when the service no longer exists.
        if (A.Reussi())
          R.Repondre();
        else
          R.Echouer(A.Erreur());
      });
}

void TServiceASGestionUtilisateurs::JournaliserEchec(const std::exception& E)
{
  // Status 2 marks a failure, against 0 for the successful creation.
  Journaliser(2, Format(LoadResString(ImplServiceASGestionUtilisateurs_RS_EchecCreationPremierSupeAdministrateur_S),
                        {std::string(E.what())}));
}

void TServiceASGestionUtilisateurs::Journaliser(std::int32_t AStatut, const std::string& ATexte)
{
  // Without a journal the event is dropped and the operation goes on unchanged.
  if (FJournal) FJournal->AjouterEvenement({"HIST"}, AStatut, ATexte);
}

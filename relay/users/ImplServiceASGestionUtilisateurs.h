// What a console needs of the relay's user base before any administrator can log in: the
// rules a new password follows, and the creation of the first super-administrator, done
// by the main server through the base's users service and recorded in the operations
// journal. Published on the administration channel; main thread.
#pragma once

#include <memory>

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "relay/security/SecretAuthentification.h"
#include "framework/administration/I_ServiceASGestionUtilisateurs.h"

class IAdminJournalEvenement;
class IGestionBaseUtilisateurs;

KV_RESOURCESTRING(ImplServiceASGestionUtilisateurs_RS_SuccesCreationPremierSuperAdministrateur_SS,
                  "Création du premier superadministrateur : %s %s")
KV_RESOURCESTRING(ImplServiceASGestionUtilisateurs_RS_EchecCreationPremierSupeAdministrateur_S,
                  "Échec lors de la création du premier superadministrateur (%s)")
KV_RESOURCESTRING(ImplServiceASGestionUtilisateurs_RS_SuperAdministrateurExistant,
                  "La base utilisateurs a déjà un superadministrateur")

class TServiceASGestionUtilisateurs : public TServiceInvocableAvecSession,
                                      public virtual IServiceASGestionUtilisateurs,
                                      public KV_REPONSE_DIFFEREE(IServiceASGestionUtilisateurs, CreerPremierSuperAdministrateur)
{
  KV_CLASSE(TServiceASGestionUtilisateurs, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceASGestionUtilisateurs)
  // AJournal may be absent.
  TServiceASGestionUtilisateurs(TListeProxiesServicesInvocables* AListeProxies, IAccesseurLectureSessionCourante* ASessions,
                                IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, IAdminJournalEvenement* AJournal);
  ~TServiceASGestionUtilisateurs() override;
  void DefinirProxies() override;

  void RecupererOptionsGenerationMotDePasse(std::int32_t& ATailleMin, TypeOptionsGenerationMotDePasse& AOptions) override;
  // Refused on the relay once the base has an active super-administrator: the call is
  // open while none has a password, and must not make a second one. Answers once the main
  // server created it.
  void CreerPremierSuperAdministrateur(
      TRepondeurAppel<void, std::string, std::string, TypeLoginChiffre, TypeMotDePasseChiffre> R) override;

private:
  void Journaliser(std::int32_t AStatut, const std::string& ATexte);
  void JournaliserEchec(const std::exception& E);

  TRef<IGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  TRef<IAdminJournalEvenement> FJournal;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

// The annex data that carries the login token of each request: the calling side writes the
// token it remembers, the serving side makes the token's session current during the call,
// and only when the request comes from the endpoint the session belongs to (a token serves
// only the endpoint it was given to). Both programs run it (the relay sends its manager to
// the console by its class name).
#pragma once

#include <cstdint>

#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/Serialisation.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/DonneesAnnexesComposees.h"

KV_RESOURCESTRING(GestionDonneesAnnexesJetonsLogin_RS_UtilisateurInconnu, "L'accès est interdit aux utilisateurs non authentifiés.")

// Server side: the sessions manager; client side: the remembered token of this program.
class TGestionDonneesAnnexesJetonsLogin : public TObjetSerialisable, public virtual IGestionDonneesAnnexes
{
  KV_CLASSE(TGestionDonneesAnnexesJetonsLogin, TObjetSerialisable)
  KV_INTERFACES(IGestionDonneesAnnexes)
  // Rebuilt from data: bound to the remembered token when it is read; it lives through
  // references only.
  explicit TGestionDonneesAnnexesJetonsLogin(TArgCompte) : TObjetSerialisable(TArgCompte{true}) {}
  explicit TGestionDonneesAnnexesJetonsLogin(IGestionSessionsUtilisateurs* AGestionSessions);
  explicit TGestionDonneesAnnexesJetonsLogin(IMemorisationJetonLogin* AMemorisation);

  void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations) override;
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel& AAppel) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  IGestionSessionsUtilisateurs* GestionSessions() const { return FGestionSessions.get(); }
  IMemorisationJetonLogin* Memorisation() const { return FMemorisation.get(); }

private:
  TRef<IGestionSessionsUtilisateurs> FGestionSessions;
  TRef<IMemorisationJetonLogin> FMemorisation;
};

// One served call: the token's session is current during the invocation, for the
// endpoint that holds it only.
class TTransactionBackendServicesJetonLogin : public TObjetInterfacable, public virtual ITransactionBackendServices
{
  KV_CLASSE(TTransactionBackendServicesJetonLogin, TObjetInterfacable)
  KV_INTERFACES(ITransactionBackendServices)
  TTransactionBackendServicesJetonLogin(TGestionDonneesAnnexesJetonsLogin* AGestion, const TGUID& AJeton,
                                        const TGUID& AIdInterlocuteurSource);
  std::int32_t Debut(IJournalInvocationsServices* AJournal) override;
  void Fin(bool ASucces) override;

private:
  TRef<TGestionDonneesAnnexesJetonsLogin> FGestion;
  TGUID FJeton;
  TGUID FIdInterlocuteurSource;
  TypeContexteSessionCourante FContexte;
  bool FCommence = false;
};

// Whether a request with these options travels without token (login methods, notifications).
bool SansJetonLogin(std::int32_t AAutorisations);

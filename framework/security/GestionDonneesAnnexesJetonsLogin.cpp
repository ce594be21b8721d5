/*
 * Carries the login token beside a call and turns it into a current session on the serving side.
 * EcrireDonneesAnnexes writes the GUID and LireDonneesAnnexes reads it back; both skip it on the
 * same option test, so the two programs must see the same options or the stream shifts. With a
 * sessions manager, reading yields a transaction: its Debut makes the token's session current and
 * its Fin puts the former one back.
 */
#include "framework/security/GestionDonneesAnnexesJetonsLogin.h"

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Formatter.h"
#include "framework/core/TraceSimple.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/security/ContexteSerialisationMemorisationJeton.h"
#include "framework/security/SessionsUtilisateurs.h"

KV_CLASSE_IMPL_CREABLE(TGestionDonneesAnnexesJetonsLogin, &KvCreerObjet<TGestionDonneesAnnexesJetonsLogin>)
KV_DECLARER_META_INFO(TGestionDonneesAnnexesJetonsLogin)
KV_CLASSE_IMPL(TTransactionBackendServicesJetonLogin)

bool SansJetonLogin(std::int32_t AAutorisations) { return (AAutorisations & (0x100 | 0x800000 | AUT_Notification)) != 0; }

TGestionDonneesAnnexesJetonsLogin::TGestionDonneesAnnexesJetonsLogin(IGestionSessionsUtilisateurs* AGestionSessions)
    : TObjetSerialisable(TArgCompte{true}), FGestionSessions(AGestionSessions)
{
}

TGestionDonneesAnnexesJetonsLogin::TGestionDonneesAnnexesJetonsLogin(IMemorisationJetonLogin* AMemorisation)
    : TObjetSerialisable(TArgCompte{true}), FMemorisation(AMemorisation)
{
}

void TGestionDonneesAnnexesJetonsLogin::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  // The components are not carried: a copy serves this program's own token.
  FGestionSessions = nullptr;
  // Cleared first, so that a second read cannot keep the memory found by an earlier one and skip
  // the fallback below.
  FMemorisation = nullptr;
  // A context without the memory is a caller that keeps its token elsewhere.
  if (TRef<IContexteSerialisation> contexte = AFormateur->GetContexte())
    FMemorisation = MemorisationJetonDuContexte(contexte.get());
  if (!FMemorisation) TSingletonDictionnaireExtensions::TryGetExtension(FMemorisation);
}

void TGestionDonneesAnnexesJetonsLogin::EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations)
{
  if (SansJetonLogin(AAutorisations)) return;
  TGUID jeton;
  // The memory goes first, so the manager's current session is used only by an object that has no
  // memory.
  if (FMemorisation)
    jeton = FMemorisation->GetJeton();
  else if (FGestionSessions)
    jeton = FGestionSessions->GetContexteSessionCourante().IdSession;
  // Raised before anything is written: no null token goes out.
  if (jeton.EstNul()) throw Exception(GestionDonneesAnnexesJetonsLogin_RS_UtilisateurInconnu);
  AFormateur->WriteGUID(jeton);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesJetonsLogin::LireDonneesAnnexes(IFormatter* AFormateur,
                                                                                         const TContexteAppel& AAppel)
{
  if (SansJetonLogin(AAppel.Autorisations)) return nullptr;
  // Data too short for a token is no token.
  TGUID jeton;
  try
  {
    jeton = AFormateur->ReadGUID();
  }
  catch (const Exception&)
  {
    // Truncated data and a null token thus end in the same refusal just below.
    jeton = TGUID{};
  }
  if (jeton.EstNul()) throw Exception(GestionDonneesAnnexesJetonsLogin_RS_UtilisateurInconnu);
  // Without a sessions manager no session is activated: the memory itself is asked for the
  // transaction interface.
  if (!FGestionSessions)
  {
    if (FMemorisation) return Supports<ITransactionBackendServices>(FMemorisation.get());
    return nullptr;
  }
  // The transaction holds a reference on this object, which keeps the sessions manager reachable
  // until Fin.
  return TRef<ITransactionBackendServices>(
      NouveauRef<TTransactionBackendServicesJetonLogin>(this, jeton, AAppel.IdSource).get());
}

// ---------------------------------------------------------------------------

TTransactionBackendServicesJetonLogin::TTransactionBackendServicesJetonLogin(TGestionDonneesAnnexesJetonsLogin* AGestion,
                                                                             const TGUID& AJeton, const TGUID& AIdInterlocuteurSource)
    : TObjetInterfacable(true), FGestion(AGestion), FJeton(AJeton), FIdInterlocuteurSource(AIdInterlocuteurSource)
{
}

std::int32_t TTransactionBackendServicesJetonLogin::Debut(IJournalInvocationsServices*)
{
  IGestionSessionsUtilisateurs* sessions = FGestion->GestionSessions();
  // A token serves the endpoint that logged in with it (or received it by sharing) only.
  TRef<ISessionUtilisateur> session = sessions->GetSession(FJeton);
  // A null session passes this test and is left to ActiverSession below.
  if (session && session->GetIdInterlocuteur() != FIdInterlocuteurSource)
    throw Exception(GestionDonneesAnnexesJetonsLogin_RS_UtilisateurInconnu);
  // Saved before the switch; taken after it, the context would be the token's own and Fin would
  // restore the wrong session.
  FContexte = sessions->GetContexteSessionCourante();
  sessions->ActiverSession(FJeton, true);
  // Set after the activation, so a Debut that raised there leaves Fin nothing to undo.
  FCommence = true;
  if (TTraceSimple* trace = TraceSessions()) trace->Tracer("Invocation de service pour la session " + ReferenceSessionTrace(FJeton));
  return 1;
}

void TTransactionBackendServicesJetonLogin::Fin(bool)
{
  // The flag is lowered before restoring, so a second Fin does nothing; success or failure of the
  // call makes no difference.
  if (!FCommence) return;
  FCommence = false;
  FGestion->GestionSessions()->RestaurerContexteSessionCourante(FContexte);
}

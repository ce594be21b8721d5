/*
 * Hands the token store, the application information and the supplier to the base class by move,
 * and keeps the notifier and the session accessor in references of its own, so both last at least
 * as long as the instantiator.
 */
#include "relay/security/InstanciateurBaseAvecSession.h"

KV_CLASSE_IMPL(TInstanciateurBaseAvecSession)

TInstanciateurBaseAvecSession::TInstanciateurBaseAvecSession(
    TRef<IMemorisationJetonLogin> AMemorisationJeton, TRef<IInformationApplication> AInformationApplication,
    TRef<IInterface> AFournisseur, TRef<IAccesseurLectureSessionCourante> AAccesseurSessionCourante,
    TRef<INotifieurEventImpactantSession> ANotifieurEventImpactantSession)
    : TCustomInstanciateurBase(std::move(AMemorisationJeton), std::move(AInformationApplication), std::move(AFournisseur)),
      FNotifieurEventImpactantSession(std::move(ANotifieurEventImpactantSession)),
      FAccesseurSessionCourante(std::move(AAccesseurSessionCourante))
{
}

TInstanciateurBaseAvecSession::~TInstanciateurBaseAvecSession() = default;

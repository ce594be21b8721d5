// The instantiator of bases with sessions: it knows the current session and the
// notifier of session-impacting events, and hands both to each base it creates, so
// that the base follows the session of each call and reports its loading.
#pragma once

#include "framework/database/net/InstanciateurBase.h"
#include "framework/security/I_SessionUtilisateur.h"

class TInstanciateurBaseAvecSession : public TCustomInstanciateurBase
{
  KV_CLASSE(TInstanciateurBaseAvecSession, TCustomInstanciateurBase)
  TInstanciateurBaseAvecSession(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                                TRef<IInformationApplication> AInformationApplication, TRef<IInterface> AFournisseur,
                                TRef<IAccesseurLectureSessionCourante> AAccesseurSessionCourante,
                                TRef<INotifieurEventImpactantSession> ANotifieurEventImpactantSession);
  ~TInstanciateurBaseAvecSession() override;

  INotifieurEventImpactantSession* NotifieurEventImpactantSession() const { return FNotifieurEventImpactantSession.get(); }
  IAccesseurLectureSessionCourante* AccesseurSessionCourante() const { return FAccesseurSessionCourante.get(); }

private:
  TRef<INotifieurEventImpactantSession> FNotifieurEventImpactantSession;
  TRef<IAccesseurLectureSessionCourante> FAccesseurSessionCourante;
};

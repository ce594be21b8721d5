// The relay's application object: one running copy per execution context, run
// as a service, its operations written to the administration journal.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/application/ApplicationCommuneKovalin.h"

class IGestionArretApp;
class IGestionInstancesApplication;
class IParametresServicesNT;
class IPersistanceParametresApplicatif;
class TGestionArretAppGraphique;
class TTransportRelais;
class TGestionSessionCourante;
class TNotifieurChangementSession;
class TNotifieurEventImpactantSession;
class TGestionDeconnexions;
class TGestionJetonsLogin;
class TGestionSessionsUtilisateurs;
class TBlackListageServeurTCP;
class TInstanciateurBaseUTIZororo;
class TGestionBaseUtilisateurs;
class TMemorisationJetonLogin;
class TAdminZororoPublication;
class TGestionAdministrationADistanceZororo;

class TApplicationZororo : public TApplicationCommuneKovalin
{
  KV_CLASSE(TApplicationZororo, TApplicationCommuneKovalin)
  TApplicationZororo(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution);
  ~TApplicationZororo() override;

  virtual TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                               IGestionArretApp* AGestionArret,
                                                               IContexteExecution* AContexteExecution) = 0;
  virtual std::uint16_t PortAdministrationADistanceParDefaut() = 0;

  // Asks the main loop to end (a service stop, a signal or the application itself).
  void Terminer();

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Demarrer() override;
  void Arreter() override;

private:
  void JournaliserApplication(const std::string& AMessage);
  void Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& AMessage);
  void ConstruireSessions();
  void LibererSessions();
  void ConstruireTransport();
  void ActiverTransport();
  void DesactiverTransport();
  void LibererTransport();
  void ConstruireBlacklistage();
  void LibererBlacklistage();
  void ConstruireAdministration();
  void LibererAdministration();

  TRef<IGestionInstancesApplication> FGestionInstancesApplication;
  TRef<TGestionArretAppGraphique> FGestionArret;
  TRef<IPersistanceParametresApplicatif> FParametres;
  TRef<TGestionSessionCourante> FSessionCourante;
  TRef<TNotifieurChangementSession> FNotifieurChangementSession;
  TRef<TNotifieurEventImpactantSession> FNotifieurEventImpactantSession;
  TRef<TGestionDeconnexions> FGestionDeconnexions;
  TRef<TGestionJetonsLogin> FGestionJetons;
  TRef<TGestionSessionsUtilisateurs> FGestionSessions;
  TRef<TMemorisationJetonLogin> FMemorisationJeton;
  TRef<TInstanciateurBaseUTIZororo> FInstanciateurBaseUtilisateurs;
  TRef<TGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  std::unique_ptr<TTransportRelais> FTransport;
  TRef<TBlackListageServeurTCP> FBlackListage;
  TRef<TAdminZororoPublication> FPublication;
  TRef<IPersistanceParametresApplicatif> FParametresAdministration;
  TRef<TGestionAdministrationADistanceZororo> FAdministration;
};

// The relay's application object: one running copy per execution context, run
// as a service, its operations written to the administration journal.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/application/ApplicationCommuneKovalin.h"

class IDOMDocument;
class IGestionArretApp;
class IGestionInstancesApplication;
class IParametresServicesNT;
class IPersistanceParametresApplicatif;
class IStockageParametresConnexionServeur;
class TConnecteurReseau;
class TGestionnaireInvocateursMultiples;
class TGestionArretAppGraphique;
class TInterlocuteurReseau;
class TKvClientZororo;
class TKvServeurZororo;
class TParamSignalementUdp;
class TServeurSignalementUdp;
class TTraceurEvenementsTcp;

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
  void ConstruireTransport();
  void ActiverTransport();
  void DesactiverTransport();
  void LibererTransport();
  void ConstruireInterlocuteur();
  void ConstruireTraceurEvenementsTcp();
  void LibererInterlocuteur();

  TRef<IGestionInstancesApplication> FGestionInstancesApplication;
  TRef<TGestionArretAppGraphique> FGestionArret;
  TRef<IPersistanceParametresApplicatif> FParametres;
  TRef<IStockageParametresConnexionServeur> FStockageConnexion;
  // Towards the client programs, and the link to the main server; each other's partner.
  TRef<TKvServeurZororo> FServeur;
  TRef<TKvClientZororo> FClient;
  // The network peer that routes the client programs' network orders: over the link
  // (its upstream, where unknown targets go) and over the server (one intermediary per
  // client program).
  TRef<TConnecteurReseau> FConnecteurLien;
  TRef<TConnecteurReseau> FConnecteurServeur;
  TRef<TInterlocuteurReseau> FInterlocuteur;
  std::uint64_t FAbonnementIdentsServeur = 0;
  std::unique_ptr<TGestionnaireInvocateursMultiples> FEvenementsLogin;
  TRef<IDOMDocument> FDocumentParametres;
  TRef<TTraceurEvenementsTcp> FTraceurEvenementsTcp;
  std::unique_ptr<TParamSignalementUdp> FParamUdp;
  // Exists only while the server is active.
  std::unique_ptr<TServeurSignalementUdp> FSignalementUdp;
};

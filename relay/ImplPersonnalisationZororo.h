// The relay's link cycle: choose the main server, connect (one attempt per 15 s), load its
// services, log in, declare the relay as login gateway and put the relay in service; one
// transition per idle pass (states 0-10), each written to the trace "Etats". A login or a
// declaration the main server refuses is tried again after 1 s, then twice as late up to
// 15 s, only the first refusal of a run told; its waits run on a replaceable clock. The
// link's events move it back. Its calls to the main server (the services' loading, the
// login, the declaration) complete later: the state waits meanwhile, and an answer that
// finds the cycle moved on by then is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "relay/login/EspacementReprises.h"
#include "relay/login/I_InformationsMachineAEtats.h"

class IDossierSpecial;
class IGestionClient;
class IGestionJetonsLogin;
class IGestionSessionsUtilisateurs;
class IInterlocuteur;
class IManagerGestionnairesLoginClient;
class INotifieurChangementSession;
class INotifieurMessagesServeur;
class IServiceKovalin;
class TCallbackPasserelleLogin;
class TChargementProxiesBases;
class TTraceSimple;
struct TypeLoginChiffre;
struct TypeMotDePasseChiffre;

KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_PassageEtat, "Passage de l'état %s à %s")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_ServeurPrincipalAbsent,
                  "Le serveur principal n'est pas joignable : la déclaration du relais comme passerelle de login attend.")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_ServeurPrincipalToujoursAbsent,
                  "Le serveur principal est resté injoignable : la liaison est refermée pour être rétablie.")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_LoginRefuse,
                  "Le serveur principal refuse la connexion du relais : nouvel essai dans une seconde, puis à intervalles "
                  "croissants jusqu'à un quart de minute.")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_LoginAccepte, "Le serveur principal accepte de nouveau la connexion du relais.")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_DeclarationAcceptee,
                  "Le serveur principal accepte de nouveau la déclaration du relais comme passerelle de login.")
KV_RESOURCESTRING(ImplPersonnalisationZororo_RS_EchecChargementServices,
                  "Les services du serveur principal n'ont pas pu être chargés : la liaison est refermée pour être rétablie.")

// The state's name, as the trace writes it.
std::string NomEtatPersonnalisationZororo(std::int32_t AEtat);
// "<program name>Etats.traces" in the program's journal folder.
std::string FichierTraceEtats(IDossierSpecial* ADossierSpecial);
// A random login of 15 characters and a fingerprint from a random 7-character password
// and the current time.
void GenererIdentifiantsService(TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AEmpreinte);

class TPersonnalisationZororo : public TObjetInterfacable, public virtual IPersonnalisationZororo
{
  KV_CLASSE(TPersonnalisationZororo, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationZororo)
  using THorloge = std::function<std::uint64_t()>;
  using TJournal = std::function<void(const std::string& ATexte)>;
  // AFichierTrace: the trace of the states (empty: none). AJournal: the administrator's
  // journal of the cycle's own failures (may be empty).
  TPersonnalisationZororo(std::int32_t AValeur, INotifieurMessagesServeur* ANotifieurMessages,
                          IManagerGestionnairesLoginClient* AManagerLogin, const std::string& AFichierTrace,
                          IInterlocuteur* AInterlocuteurServeur, IInterlocuteur* AInterlocuteurClients,
                          IGestionJetonsLogin* AJetonsLogin, IGestionSessionsUtilisateurs* ASessions,
                          INotifieurChangementSession* ANotifieurSessions, TJournal AJournal = {});
  ~TPersonnalisationZororo() override;

  // IPersonnalisationZororo
  std::int32_t Executer() override;
  std::int32_t GetValeurConfiguration() override { return FValeur; }
  void SetEtat(std::int32_t AEtat) override;
  void FermerLien() override;
  void SetGestionClient(IGestionClient* AGestionClient) override;
  bool ReporterLoginRefuse() override;

  // The application service that runs the cycle on idle passes.
  IServiceKovalin& Service() const;
  std::int32_t Etat() const { return FEtat; }
  // Waits of the cycle on a clock of one's own (milliseconds).
  void DefinirHorloge(THorloge AHorloge) { FHorloge = std::move(AHorloge); }
  // The gateway callback of the last declaration; nil before one or after the link dropped.
  TCallbackPasserelleLogin* Passerelle() const { return FPasserelle.get(); }
  // The link went down: the callback declared over it answers nobody any more.
  void OublierPasserelle();
  // Why the last put in service failed while it is tried again; empty once it succeeded.
  const std::string& ErreurMiseEnService() const { return FErreurMiseEnService; }

private:
  std::uint64_t Maintenant() const;
  std::int32_t ExecuterLogue();
  // The declaration's end, and the service's own credentials learnt by the main server.
  void ApresDeclaration(std::uint64_t AGeneration);
  void ApresIdentifiantsService(std::uint64_t AGeneration, const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte);
  std::int32_t ExecuterMiseEnService();
  void Journaliser(const std::string& ATexte) const;
  // A failure of the cycle told as one of its idle passes would be.
  void SignalerEchec(std::exception_ptr AErreur);
  // The continuation of a call begun in state generation AGeneration: runs while the
  // cycle lives and has not moved on.
  template <class F>
  auto Suite(std::uint64_t AGeneration, F ASuite);

  std::int32_t FValeur;
  std::int32_t FEtat = EPZ_DeconnecteDuServeur;
  std::unique_ptr<TChargementProxiesBases> FChargementProxies;
  TRef<IGestionClient> FGestionClient;
  TRef<IManagerGestionnairesLoginClient> FManagerLogin;
  std::unique_ptr<TTraceSimple> FTrace;
  TRef<IGestionJetonsLogin> FJetons;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TRef<INotifieurChangementSession> FNotifieurSessions;
  TRef<IInterlocuteur> FInterlocuteurServeur;
  TRef<IInterlocuteur> FInterlocuteurClients;
  TRef<INotifieurMessagesServeur> FNotifieurMessages;
  TRef<IServiceKovalin> FService;
  TRef<TCallbackPasserelleLogin> FPasserelle;
  TJournal FJournal;
  THorloge FHorloge;
  // The main server's endpoint awaited in state 8: since when, next look, journaled once.
  std::uint64_t FDebutAttenteServeur = 0;
  std::uint64_t FProchainEssaiServeur = 0;
  bool FAttenteJournalisee = false;
  // A login that raised or was refused: when to try again.
  std::uint64_t FProchainLogin = 0;
  // Refusals of the main server (the relay's login, its gateway declaration): growing waits.
  TEspacementReprises FReprisesLogin;
  TEspacementReprises FReprisesDeclaration;
  // A put in service that failed: when to try again, its message posted once.
  std::uint64_t FProchaineMiseEnService = 0;
  bool FEchecMiseEnServiceSignale = false;
  std::string FErreurMiseEnService;
  // Each change of state counts; a declaration is under way in state 8.
  std::uint64_t FGenerationEtat = 0;
  bool FDeclarationEnCours = false;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

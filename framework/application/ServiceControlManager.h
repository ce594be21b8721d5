// Installing, removing, querying, starting and stopping a system service: a
// systemd unit file and `systemctl`, never run when the manager cannot be reached. The
// command runner is replaceable so that tests never drive the real service manager (a
// replaced runner stands for a reachable manager).
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/Version.h"
#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"

class IAttente;

KV_RESOURCESTRING(ServiceControlManager_RS_ValeurInterdite_S, "Valeur interdite dans la description du service : %s")

KV_RESOURCESTRING(ServiceControlManager_RS_Arrete, "Arrêté")
KV_RESOURCESTRING(ServiceControlManager_RS_DemarrageEnCours, "Démarrage en cours")
KV_RESOURCESTRING(ServiceControlManager_RS_ArretEnCours, "Arrêt en cours")
KV_RESOURCESTRING(ServiceControlManager_RS_Demarre, "Démarré")
KV_RESOURCESTRING(ServiceControlManager_RS_RedemarrageEnCours, "Redémarrage en cours")
KV_RESOURCESTRING(ServiceControlManager_RS_VaEtreSuspendu, "Va être suspendu")
KV_RESOURCESTRING(ServiceControlManager_RS_Suspendu, "Suspendu")
KV_RESOURCESTRING(ServiceControlManager_RS_Automatique, "Automatique")
KV_RESOURCESTRING(ServiceControlManager_RS_Manuel, "Manuel")
KV_RESOURCESTRING(ServiceControlManager_RS_Desactive, "Désactivé")
KV_RESOURCESTRING(ServiceControlManager_RS_SansBusUtilisateur,
                  "Le gestionnaire de services systemd de votre session n'est pas joignable (aucun bus de session "
                  "D-Bus) : les services ne peuvent y être ni installés, ni démarrés, ni arrêtés.")
KV_RESOURCESTRING(ServiceControlManager_RS_SansGestionnaireUtilisateur,
                  "Le gestionnaire de services systemd de votre session ne répond pas : les services ne peuvent y être "
                  "ni installés, ni démarrés, ni arrêtés.")
KV_RESOURCESTRING(ServiceControlManager_RS_SansSystemd,
                  "Ce système n'est pas démarré par systemd : les services ne peuvent y être ni installés, ni "
                  "démarrés, ni arrêtés.")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceSupprime_S,
                  "Le service %s a été supprimé, il n'est plus enregistré comme service systemd.")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceArrete_S,
                  "Le service %s est arrêté, vous devez recharger la configuration de "
                  "systemd et recommencer l'opération ou redémarrer le système.")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceDemarrage_S, "Le service %s est en cours de démarrage ...")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceArret_S, "Le service %s est en cours d'arrêt ...")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceLance_S, "Le service %s est lancé ...")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceRedemarrage_S, "Le service %s est en cours de redémarrage ...")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceVaEtreSuspendu_S, "Le service %s va être suspendu ...")
KV_RESOURCESTRING(ServiceControlManager_RS_ServiceSuspendu_S, "Le service %s est suspendu ...")

// What the service manager says of one service.
struct TypeInfosServiceNT
{
  std::string Ident;
  std::string Titre;
  std::string Description;
  TypeVersion Version;
  // The command line as configured: the program, possibly quoted, and its arguments.
  std::string Executable;
  // 1 stopped, 2 starting, 3 stopping, 4 running, 5 reloading, 6 pausing, 7 paused; 0 unread.
  std::uint32_t Etat = 0;
  // 2 automatic, 3 on demand, 4 disabled; 5 unread.
  std::uint32_t ModeDemarrage = 5;

  std::string EtatEnChaine() const;
  std::string ModeDemarrageEnChaine() const;
};

// The services the manager knows (unit names), numbered from 1.
class TListeServices
{
public:
  bool Charger();
  // nullptr for 0 or past the count.
  const std::string* GetService(std::uint32_t AIndice) const;
  std::uint32_t NombreServices() const { return static_cast<std::uint32_t>(FServices.size()); }

private:
  std::vector<std::string> FServices;
};

// Parameters that name an existing service to act on, with one more text.
class TParametresServiceNTStd : public TParametresServiceNT
{
  KV_CLASSE(TParametresServiceNTStd, TParametresServiceNT)
  TParametresServiceNTStd(IGestionArretApp* AArret, const std::string& ANomService, const std::string& ADescription,
                          const std::string& AExecutable, const std::string& AParametres,
                          const std::vector<std::string>& ADependances, const std::string& ALogin,
                          const std::string& AMotDePasse, const std::string& ATexteComplementaire);
  std::string NomAffiche() override { return FNomService; }
  virtual std::string TexteComplementaire() { return FTexteComplementaire; }

private:
  std::string FTexteComplementaire;
};

// The systemd service this process runs as, read from its control group: the unit's name
// ("ponteral.service") and whether a user's manager runs it. False outside a service (a
// terminal's session, a container without systemd). UniteServiceDepuisCGroup reads the
// text of /proc/self/cgroup.
bool UniteServiceProcessus(std::string& AUnite, bool& AUtilisateur);
bool UniteServiceDepuisCGroup(const std::string& ATexte, std::string& AUnite, bool& AUtilisateur);

// Runs a command (argument vector, no shell, no input); returns its exit status and its output.
using TypeExecuteurCommande = std::function<int(const std::vector<std::string>& AArguments, std::string& ASortie)>;

class TServiceControlManager : public TClasseNonInstanciable
{
public:
  static bool InstallerServiceNT(const std::string& AIdentifiant, const std::string& ATitre,
                                 const std::string& ADescription, const std::string& AExecutable,
                                 const std::string& AParametresLigneDeCommande, const std::string& ANomCompte,
                                 const std::string& AMotDePasse, const std::vector<std::string>& ADependances,
                                 bool AAjouterPrefixeKovalin, bool ADebutDiffere);
  static bool DesinstallerServiceNT(const std::string& AIdentService);
  static bool ServiceNTEstInstalle(const std::string& AIdentService) { return EtatDuServiceNT(AIdentService) != 0; }
  // 1 stopped, 2 start pending, 3 stop pending, 4 running; 0 when unknown (and when the
  // manager cannot be reached: then nothing is run).
  static std::uint32_t EtatDuServiceNT(const std::string& AIdentService);
  // Why the service manager cannot be reached (no systemd, no session bus for a user
  // instance, a session bus but no user manager on it: asked once); empty when it can.
  // Nothing is asked of an unreachable manager, and systemctl never writes to the terminal.
  static std::string RaisonGestionnaireInjoignable();
  // AEtatDemande: 0 remove, 1 stopped, 4 running. An unreachable manager raises its reason.
  static bool ChangerEtatServiceNT(const std::string& AIdentService, std::uint32_t AEtatDemande, IAttente* AAttente,
                                   std::uint32_t& AEtatObtenu, std::uint32_t& AExitCodeSpecifique);
  static bool ChangerDescriptionServiceNT(const std::string& AIdentService, const std::string& ADescription);

  // The unit file's text (exposed for its tests).
  static std::string TexteUnite(const std::string& AIdentifiant, const std::string& ATitre,
                                const std::string& ADescription, const std::string& AExecutable,
                                const std::string& AParametresLigneDeCommande, const std::string& ANomCompte,
                                const std::vector<std::string>& ADependances, bool AAjouterPrefixeKovalin,
                                bool ADebutDiffere);
  // /etc/systemd/system for the system, ~/.config/systemd/user for a user instance.
  static std::string DossierUnites();
  static std::string CheminUnite(const std::string& AIdentService);
  // One service; false when the manager does not know it.
  static bool GetInfosServiceNT(const std::string& AIdentifiantServiceNT, TypeInfosServiceNT& AInfosServiceNT);
  // The maker's services (display name starting with "Kovalin - "), optionally those whose
  // display or service name contains ACritereTitre and whose program starts with
  // AFichierExe, in the order of their titles.
  static std::vector<TypeInfosServiceNT> ListerServicesKovalin(const std::string& ACritereTitre, const std::string& AFichierExe);
  // Removes the maker's services that match, with one report line per service.
  static void DesinstallerServicesKovalin(const std::string& ACritereTitre, std::string& AMessage);
  // nullptr restores the runner that spawns the command.
  static void DefinirExecuteurCommande(TypeExecuteurCommande AExecuteur);
};

// The state of one service as a screen asks it at every update, never waiting on the
// manager there: the last state read is answered at once and, when older than the period,
// read again on a thread of its own. A read that finds another state than the one answered
// runs the change's action on the main loop (the screens' refresh), so it shows without
// waiting for the next update; one that finds the same leaves the loop asleep. 0 (unknown)
// until the first read ends. With a replaced command runner (tests) the read is made where
// asked, as the runner answers at once.
class TEtatServiceEnArrierePlan
{
public:
  using TypeLecture = std::function<std::uint32_t()>;
  explicit TEtatServiceEnArrierePlan(std::string AIdentService, std::int64_t APeriodeMs = 2000);
  // A reader other than the manager's (its tests).
  TEtatServiceEnArrierePlan(TypeLecture ALecture, std::int64_t APeriodeMs, bool AEnArrierePlan);
  ~TEtatServiceEnArrierePlan();
  TEtatServiceEnArrierePlan(const TEtatServiceEnArrierePlan&) = delete;
  TEtatServiceEnArrierePlan& operator=(const TEtatServiceEnArrierePlan&) = delete;
  std::uint32_t Etat();
  // The state is read again at the next ask (after a change asked of the manager).
  void Relire() { FDejaLu = false; }
  // Run on the main loop after a read that changed the state, never once this is gone.
  void SetSurChangement(std::function<void()> AAction) { *FSurChangement = std::move(AAction); }

private:
  TypeLecture FLecture;
  std::int64_t FPeriodeMs;
  bool FEnArrierePlan;
  std::uint32_t FEtat = 0;
  std::int64_t FLu = 0;
  bool FDejaLu = false;
  std::future<std::uint32_t> FEnCours;
  // Shared with the tasks a read posts: they hold it weakly.
  std::shared_ptr<std::function<void()>> FSurChangement = std::make_shared<std::function<void()>>();
  std::thread FLecteur;
};

// Changes to the host (system services, the rights on the console's data folder, the
// machine's default proxy) go through one instance of the console that runs as root:
// this unit holds the request record and its text form (the second parameter of the mode
// "CONFIG_ADMIN_WINDOWS"), the rights on a folder, the console's start of that instance
// through pkexec (an argument vector, no shell) and the checks the instance makes of a
// request that any user may write on its command line, the service requests, and the
// host configuration form that carries a request out. The instance checks its request
// first: the configuration folder must be the asking user's console data folder (no link
// on the way), an executable to install an absolute path to a regular file that root
// alone can write, in folders root alone can write; root's own settings are never copied.
// Without pkexec, or refused, the form opens here to look only, and a request with no
// page to show tells its caller it was not done. GUI thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class IAttente;
class IExecuteurRequetesHttp;
class IParametresServicesNT;

KV_RESOURCESTRING(ConfigAdminWindows_RS_ParametreIncorrect, "Paramètre incorrect")
KV_RESOURCESTRING(ConfigAdminWindows_RS_PageReservations, "Préfixes d'URL réservés")
KV_RESOURCESTRING(ConfigAdminWindows_RS_PageLiaisons, "Liaisons avec les certificats")
KV_RESOURCESTRING(ConfigAdminWindows_RS_PageServices, "Services système")
KV_RESOURCESTRING(ConfigAdminWindows_RS_GestionServices, "Gestion des services système")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ExecutableNonRenseigne, "Chemin de l'exécutable du service système non renseigné")
KV_RESOURCESTRING(ConfigAdminWindows_RS_EchecDroits_SDS,
                  "Échec de la modification des droits sur le dossier \"%0:s\" (0x%1:.8x) : %2:s")
KV_RESOURCESTRING(ConfigAdminWindows_RS_DroitsModifies_S, "Les droits sur le dossier \"%0:s\" ont été modifiés avec succès")
KV_RESOURCESTRING(ConfigAdminWindows_RS_HttpApiAbsente,
                  "Le service de configuration du serveur HTTP n'est pas disponible sur ce système.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ConsultationSeule,
                  "Il faut être administrateur du poste pour modifier ces paramètres, vous ne pourrez que les consulter.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ServiceInstalle_S,
                  "Le service système %s a bien été installé. Vous pouvez le démarrer.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ServiceDesinstalle_S, "Le service système %s a bien été désinstallé.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_RenouvelerPlusTard, "Veuillez renouveler l'opération plus tard.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ElevationImpossible,
                  "Les droits d'administrateur n'ont pu être demandés : le programme pkexec (polkit) est "
                  "introuvable sur ce poste.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ElevationNonObtenue,
                  "Les droits d'administrateur n'ont pas été obtenus : aucun agent d'authentification polkit n'est en "
                  "service dans cette session, ou votre compte n'est pas autorisé à administrer ce poste.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_DossierEtranger_S,
                  "Le dossier \"%s\" n'est pas le dossier de données de la console de l'utilisateur qui la lance : "
                  "ses droits ne sont pas modifiés.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ExecutableDangereux_S,
                  "L'exécutable de service \"%s\" n'est pas un fichier désigné par son chemin complet, appartenant à "
                  "root et modifiable par lui seul : le service n'est pas installé.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_UtilisateurInconnu_D,
                  "Le dossier personnel de l'utilisateur %d est introuvable : sa configuration HTTP n'est pas copiée.")
KV_RESOURCESTRING(ConfigAdminWindows_RS_ConfigHttpIllisible_S,
                  "La configuration HTTP \"%s\" n'est pas un fichier de l'utilisateur qui a lancé la console : elle "
                  "n'est pas copiée vers la configuration du système.")

KV_ENUM(TypeAffichageConfigAdminWindows, std::uint8_t, cawServeurHttp, cawServices)
using TypeAffichagesConfigAdminWindows = TEnsemble<TypeAffichageConfigAdminWindows>;

KV_ENUM(TypeGenreActionServiceWindows, std::uint8_t, GASW_Aucune, GASW_Creation, GASW_CreationDemarrage,
        GASW_Suppression, GASW_SuppressionServicesWindowsKovalin, GASW_Demarrage, GASW_Arret)

struct TypeParamGestionServiceWindows
{
  TypeGenreActionServiceWindows Action = GASW_Aucune;
  std::string NomApplication, Identifiant, Titre, Description, Executable, LigneDeCommande, CritereTitre;
  std::vector<std::string> Dependances;
};

struct TypeParamConfigAdminWindows
{
  bool ModeSilencieux = false;
  bool SansMessageReussite = false;
  TypeAffichagesConfigAdminWindows Affichages;
  std::string Titre;
  bool SignalementSvcMiseAJour = false;
  std::string DossierConfig;
  bool ChangerConfigHttpSysteme = false;
  std::string UrlAReserver, FiltreReservations, HotePourLiaisonSni;
  TypeParamGestionServiceWindows ServiceWindows;

  // Twenty texts joined with ";" (each followed by it), "\" escaping: "CAW3" first,
  // Booleans "-1"/"0", the pages as two hexadecimal digits, the action by name, the
  // dependencies joined the same way into the last text.
  std::string EnTexte() const;
  // Raises "Paramètre incorrect" unless the text splits into twenty texts, "CAW3" first,
  // whose values read back (Booleans: a number, 0 false, or True/False).
  static TypeParamConfigAdminWindows DepuisTexte(const std::string& ATexte);
};

// --- Rights -----------------------------------------------------------------------

// The user the console acts for: the one who asked pkexec (PKEXEC_UID) in an instance that
// runs as root through it, else the real user.
uid_t UtilisateurConsole();

// Gives the console's user read, write and search on the folder, and the same by default
// to what is created in it (an access entry and a default entry of its ACL); group and
// others lose their rights, as the folder holds the user's credentials. Without AForcer a
// folder whose ACL already holds exactly one entry for that user with all three rights,
// and its default entry with them, is left as it is. 0 when done, else the errno (ENOENT
// for a missing path, ENOTDIR, EPERM, ENOTSUP…); never raises.
std::int32_t AccorderDroitsUtilisateursSurDossier(const std::string& ADossier, bool AForcer);
// The console shell's name for the same.
std::int32_t AccorderControleTotalUtilisateurs(const std::string& ADossier, bool AForcer);

// --- The instance that runs as root ----------------------------------------------

// The program that raises the console's rights ("pkexec", found on PATH).
inline constexpr const char* PROGRAMME_ELEVATION = "pkexec";
// pkexec's statuses when the user refused or could not be authenticated.
inline constexpr std::uint32_t CODE_ELEVATION_REFUSEE = 126, CODE_ELEVATION_NON_AUTORISEE = 127;

// Whether this process may change the host (effective uid 0). Tests replace the answer
// (nullptr restores it).
bool EstAdministrateurConsole();
void DefinirTestAdministrateurConsole(std::function<bool()> ATest);

// The console's data folder of AUtilisateur, from the folder of this process (ADossierPropre,
// under ABasePropre, its XDG data folder) moved under that user's "~/.local/share".
std::string DossierDonneesConsoleUtilisateur(uid_t AUtilisateur, const std::string& ABasePropre,
                                             const std::string& ADossierPropre);
// The home folder of AUtilisateur (his password entry's, links resolved); empty when unknown.
std::string DossierPersonnelUtilisateur(uid_t AUtilisateur);
// The common folder (".../Kovalin/Commun/") of the console of AUtilisateur, whose home is
// APersonnel: under the common data folder his registry names when it names one, else
// under his "~/.local/share". His registry is read only when it is a regular file of his.
std::string DossierCommunConsoleUtilisateur(uid_t AUtilisateur, const std::string& APersonnel);
// "Copy to system" in an instance run for AUtilisateur: his own HTTP configuration (the
// common folder's file, his or root's, never through a link) gives the default proxy
// file of that folder. The instance's own settings (root's) never do. Raises with the reason.
void CopierConfigHttpUtilisateurVersSysteme(uid_t AUtilisateur, const std::string& APersonnel);
// What an instance started with a request checks before it acts: DossierConfig resolved
// (symbolic links followed) must be the console's data folder of the asking user
// (ADossierAttendu); an executable to install must be an absolute path to a regular file
// owned by root that neither its group nor others can write, in folders alike. Raises
// with the reason otherwise; DossierConfig is replaced by its resolved form.
void VerifierRequeteInstanceElevee(TypeParamConfigAdminWindows& AParam, const std::string& ADossierAttendu);

// --- Service requests ------------------------------------------------------------

// True when an update-service client is registered in the extension dictionary.
bool ClientSvcMajPresent();
// Sends the service action to the host configuration (raising first when an install has
// no executable).
void DemanderActionServiceWindows(TypeGenreActionServiceWindows AAction, IParametresServicesNT& AParametres,
                                  const std::string& ANomApplication, bool AModeSilencieux, bool ASansMessageReussite);
void DemanderInstallationServiceWindows(IParametresServicesNT& AParametres, const std::string& ANomApplication,
                                        bool AModeSilencieux, bool ASansMessageReussite, bool ADemarrer);
void DemanderSuppressionServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite);
void DemanderDemarrageServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite);
void DemanderArretServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite);

// --- The form ------------------------------------------------------------------------

class TFrameConfigAdminWindows;

// The host configuration's window: one host configuration screen filling it, driven by a
// request when it opens. F5 refreshes the lists.
class TFicheConfigAdminWindows : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigAdminWindows, TKVSkinForm)
  explicit TFicheConfigAdminWindows(QObject* AOwner = nullptr);

  // Sets the caption to Titre and hands the request to the screen (see
  // TFrameConfigAdminWindows::Initialiser). True when a page is left.
  bool Initialiser(const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp* ASessions,
                   IAttente* AAttente);
  // The console shell's name for Initialiser.
  bool Executer(const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
  {
    return Initialiser(AParametres, ASessions, AAttente);
  }
  // Carries a service action out; false when it failed.
  bool ExecuterActionServiceWindows(const TypeParamGestionServiceWindows& AParam, bool AModeSilencieux,
                                    bool ASansMessageReussite);

  TFrameConfigAdminWindows& Frame() const { return *FFrame; }
  // The titles of the pages shown, in order.
  std::vector<std::string> Pages() const;
  const TypeParamConfigAdminWindows& Parametres() const;
  bool Administrateur() const;
  // The message waiting to be shown (empty when none) and whether it is an error.
  const std::string& MessageEnAttente() const;
  bool MessageEnAttenteEstErreur() const;
  // The message of the sequence, shown or still waiting (empty when none).
  const std::string& MessagePoste() const;
  // The error code of the last change of a folder's rights (0: done or nothing asked).
  std::int32_t ResultatDroits() const;
  // Whether the request's service action failed.
  bool ActionEchouee() const;

protected:
  void keyPressEvent(QKeyEvent* AEvenement) override;

private:
  TFrameConfigAdminWindows* FFrame = nullptr;
};

// The same window as a dialog of the console.
class TFicheConfigAdminWindowsSkinnee : public TFicheConfigAdminWindows
{
  KV_CLASSE(TFicheConfigAdminWindowsSkinnee, TFicheConfigAdminWindows)
  explicit TFicheConfigAdminWindowsSkinnee(QObject* AOwner = nullptr) : TFicheConfigAdminWindows(AOwner) {}
};

// Carries AParametres out as root: a console that is not runs itself through pkexec
// ("CONFIG_ADMIN_WINDOWS" and the request's text as arguments) and returns at once;
// when pkexec is missing, refused (126) or not allowed (127), or the console already runs
// as root, the form opens in this process, modally when a page is left to show (a user
// who is not root can only look). A request with no page to show (an action alone) is
// not opened here without the rights: a box says why they were not had (nothing when the
// user refused them). Shift+Ctrl held shows every page. AFin hears, once the elevated
// instance has ended or the form here has closed, whether the request's action was carried
// out (false when it could not be; the elevated instance's own outcome is its to tell).
void OuvrirConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres,
                              IExecuteurRequetesHttp* ASessions, std::function<void(bool AFait)> AFin = {});
// The same at the start, before any window, whose next step needs the outcome: the elevated
// instance's end is awaited in this call, without running the loop (there is nothing to serve
// yet); the form here, when it opens, is modal as above.
void OuvrirConfigAdminWindowsAuDemarrage(const TypeParamConfigAdminWindows& AParametres,
                                         IExecuteurRequetesHttp* ASessions);

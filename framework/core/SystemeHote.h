// What the framework asks of the host system: the restrictions table, the
// administrator test, remote drives and drive readiness, owned handles, the user
// and session, the description of the system, and the stop request to siblings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeInfo.h"

struct TypeRestrictionsApiWindows
{
  bool Definies = false;
  bool UrlEscapeAnsi = false;
  bool SansPreferencesLinguistiquesSysteme = false;
  bool SansPreferencesLinguistiquesUtilisateur = false;
  bool SansPreferencesLinguistiquesProcessus = false;
  bool UtiliserVersionsTLSDuSysteme = false;
  bool WinhttpSansSupportTls1_3 = false;
  bool ParamProxyWinhttpSelonPlateforme = false;
  std::string InformationsComplementairesUserAgent;
  bool SansThemeZoneNCFenetres = false;
  bool SansSupportITaskBarList234 = false;
  bool SansSupportHttpApi = false;
  bool SansSupportSni = false;
  bool SansSupportDragImageList = false;
  bool ServicesSansConsole = false;
  bool TactilePartiel = false;
  bool BitmapScalerNonSupporte = false;
  bool SpellCheckerFactoryNonRecense = false;
  bool SpellCheckerFactoryErreurCOM = false;
  bool SansSupportPseudoHandlesBCrypt = false;
  bool SansBCryptHash = false;
  bool SansSupportCngOuverturePfx = false;
  bool SansSupportPropEtenduesOuverturePfx = false;
  bool SansSupportCertificatEcc = false;
  bool SansSupportCertificatClientHttp = false;
  bool PeutCorrigerVersionWindows = false;
  bool SansGDIPlus = false;
  bool OuvertureFichierAvecWineBrowser = false;
};

// The process-wide record; read it after CalculerRestrictionsApiWindows.
extern TypeRestrictionsApiWindows RestrictionsApiWindows;
void CalculerRestrictionsApiWindows();

// The group whose members administer the programs (settings; default "kovalin-admin").
void DefinirGroupeAdministration(const std::string& ANom);
std::string GroupeAdministration();
// Effective uid 0: only then may the host be changed (services, other users' folders).
// Membership of the administration group opens the programs' sockets, not the host.
bool EstAdministrateur();
// Effective uid 0, or membership of the administration group: enough to install the
// relay in the user's own service manager.
bool EstAdministrateurOuMembreGroupeAdministration();

class TKVPartition : public TClasseNonInstanciable
{
public:
  // True when the path is not on a local fixed file system (network, optical, unknown).
  static bool EstDisqueDistant(const std::string& ADisque);
};

class IHandle : public virtual IInterface
{
public:
  KV_INTERFACE("{AD9C2B7A-7D89-4872-9E95-5E5D01FB0FC9}")
  virtual int GetHandle() = 0;
  virtual void SetHandle(int AHandle) = 0;
};

// Owns one file descriptor; -1 is the invalid value.
class TObjHandle : public TObjetInterfacable, public virtual IHandle
{
  KV_CLASSE(TObjHandle, TObjetInterfacable)
  KV_INTERFACES(IHandle)
  explicit TObjHandle(int AHandle) : TObjetInterfacable(true), FHandle(AHandle) {}
  int GetHandle() override { return FHandle; }
  void SetHandle(int AHandle) override;

protected:
  ~TObjHandle() override;

private:
  int FHandle;
};

TRef<IHandle> CreerObjHandle(int AHandle);

// The user's login name (AFormat is accepted for the callers' sake; there is one form here).
std::string NomUtilisateurCourant(int AFormat = 0);
// The process's session identifier (getsid).
std::uint32_t SessionCourante();
// The display this program shows on, naming its desktop session: WAYLAND_DISPLAY, else
// DISPLAY without its screen number (":0.1" and ":0" are one session); empty without one.
std::string AffichageCourant();
// The desktop session as one number: the display's (bit 30 set, so that it never equals a
// process session) when there is one, else SessionCourante().
std::uint32_t SessionBureau();

struct TypeInfoOS
{
  std::string Version;
  std::string ServicePack;
  std::string ProductType;
  std::string ProcesseurArchitecture;
  std::string InformationsComplementaires;
  // From uname and /etc/os-release; stays empty when uname fails.
  void Remplir();
  std::string EnChaine() const;
};
TypeInfoOS GetInfoOS();
std::string InfoOSEnChaine();

KV_ENUM(EDiskStatus, std::uint8_t, DS_UnKnown, DS_Success, DS_FileNotFound, DS_PathNotFound, DS_DriveIsInvalid,
        DS_DiskHasFiles, DS_DiskIsEmpty, DS_NoDiskInDrive, DS_DiskIsUnAccessible, DS_DiskIsFull, DS_DiskIsCorrupted,
        DS_DiskIsUnFormatted, DS_DiskIsWriteProtected, DS_NetworkUnReachable)

KV_RESOURCESTRING(SystemeHote_RS_DisqueInaccessible, "Le disque est inaccessible.")

class TDisqueInfos : public TClasseNonInstanciable
{
public:
  // Lists the folder (AEstUnLecteur: the path is the mount point itself; else its folder is probed).
  static EDiskStatus GetStatutDisque(const std::string& AChemin, std::string* AMessage, bool AEstUnLecteur);
  static bool LeDisqueEstPret(const std::string& AChemin, std::string* AMessage, bool AEstUnLecteur);
};

KV_ENUM(TypeOperationInterProcessus, std::uint8_t, OIP_ArretDemande, OIP_Activation)

// A message between copies of one program: a folder of the runtime folder holding
// one pid file per copy that listens to it.
struct TMessageInterProcessus
{
  std::string Nom;          // "<executable lower-cased>#<operation>"
  std::string Executable;
  std::string Dossier;
  TypeOperationInterProcessus Operation = OIP_ArretDemande;
};
// The signal that delivers an operation: SIGTERM for a stop, SIGUSR1 for an activation.
int SignalMessageInterProcessus(TypeOperationInterProcessus AOperation);
// The message without registering this process as one of its receivers (for senders).
TMessageInterProcessus DecrireMessageInterProcessus(const std::string& AExecutable,
                                                    TypeOperationInterProcessus AOperation);
// Registers this process as a receiver of the message (its signal is the delivery).
TMessageInterProcessus EnregistrerMessageInterProcessus(const std::string& AExecutable,
                                                        TypeOperationInterProcessus AOperation);
// Removes this process's pid file from the message's folder.
void RetirerMessageInterProcessus(const TMessageInterProcessus& AMessage);
// Sends the operation's signal to the other registered copies that run the same executable
// under the same user (and, with AAvecSession, in the same desktop session: SessionBureau);
// returns how many were signalled. The signal carries the sender's SessionBureau().
std::int32_t DiffuserMessageInterProcessus(const TMessageInterProcessus& AMessage, bool AAvecSession);

// The registry (Registre.h). The current user's hive and the machine's are the
// instance's one registry file: a user instance's is the user's, a system service's the
// machine's.
//
// The string operations below never raise: a failure sets WasError and an English
// ErrorMessage; each operation clears WasError first.
//
// The key operations work on one open key, as the platform's registry class does: open it
// (for reading, or for writing, created when asked), then read, write or delete its
// values and list its sub-keys. Reads of a value of another kind raise ERegistre (a
// string read also takes an expandable string); writes raise ERegistre when the value
// cannot be written, the values written before it staying.
KV_EXCEPTION_SIMPLE(ERegistre, Exception)

enum class TypeGenreValeurRegistre : std::uint8_t;
struct TypeValeurRegistre;

class TRegistre : public TObject
{
  KV_CLASSE(TRegistre, TObject)
  void EcrireUserClef(const std::string& APath, const std::string& AKey, const std::string& AValue);
  std::string LireClef(const std::string& APath, const std::string& AKey);
  std::string LireUserClef(const std::string& APath, const std::string& AKey);
  bool WasError() const { return FWasError; }
  const std::string& ErrorMessage() const { return FErrorMessage; }

  // False when the key does not exist (and is not to be created) or the registry cannot
  // be read or written; the key stays open until FermerCle or the next opening.
  bool OuvrirCle(const std::string& APath, bool ACreer);
  bool OuvrirCleLecture(const std::string& APath);
  void FermerCle();
  const std::string& CleOuverte() const { return FCle; }

  bool ValeurExiste(const std::string& ANom);
  // False when the value does not exist.
  bool GenreValeur(const std::string& ANom, TypeGenreValeurRegistre& AGenre);
  // Empty when the value does not exist.
  std::string LireChaine(const std::string& ANom);
  // Raises also when the value does not exist.
  std::int32_t LireEntier(const std::string& ANom);
  std::vector<std::uint8_t> LireBinaire(const std::string& ANom);
  void EcrireChaine(const std::string& ANom, const std::string& AValeur);
  void EcrireChaineExpansible(const std::string& ANom, const std::string& AValeur);
  void EcrireEntier(const std::string& ANom, std::int32_t AValeur);
  void EcrireBinaire(const std::string& ANom, const std::vector<std::uint8_t>& AValeur);
  // False when the value did not exist or could not be removed.
  bool SupprimerValeur(const std::string& ANom);
  // The open key's sub-keys, in the registry's order.
  std::vector<std::string> SousCles();

private:
  void Echec(std::string AMessage);
  void VerifierOuverte() const;
  void VerifierEcriture(const std::string& ANom) const;
  void Ecrire(const TypeValeurRegistre& AValeur);
  bool TrouverValeur(const std::string& ANom, TypeValeurRegistre& AValeur);
  bool FWasError = false;
  std::string FErrorMessage;
  std::string FCle;
  bool FCleOuverte = false;
  bool FEcriture = false;
};

// The process's registry object and the base key its values go under ("\Software\…"),
// none and empty at start: a program that keeps values in the registry installs them at
// its start and removes them (nullptr) at its end. Main thread only.
TRegistre* RegistreProcessus();
const std::string& CleBaseRegistre();
void InstallerRegistreProcessus(std::unique_ptr<TRegistre> ARegistre, std::string ACleBase);

KV_RESOURCESTRING(SystemeHote_RS_ErreurSysteme_DS, "Erreur système. Code : %0:d.\n%1:s")

class TMemory : public TClasseNonInstanciable
{
public:
  // The process's private bytes (Private_Clean + Private_Dirty of /proc/self/smaps_rollup);
  // raises EOSError when they cannot be read.
  static std::int64_t ProcessMemory();
};

// Nothing stands between processes' windows here: there is nothing to allow.
void AutoriserMessagesFenetre(void* AFenetre, std::initializer_list<std::uint32_t> AMessages);

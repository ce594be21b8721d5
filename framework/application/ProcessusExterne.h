// Launching another program, and waiting for its end with a time-out. Arguments
// always travel as an argument vector (posix_spawn), never through a shell. Documents
// and addresses open through the desktop's opener (xdg-open), addresses under the rule of
// LienCliquable besides the schemes the program handles itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/LienCliquable.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(ProcessusExterne_RS_ErreurShellExecuteEx_SDS, "Impossible de lancer %0:s (%1:d - %2:s).")

// The exit code of a process killed for outliving its time.
inline constexpr std::uint32_t CodeSortieDelaiDepasse = 1460;
// The exit code while the process runs.
inline constexpr std::uint32_t CodeSortieEnCours = 259;

// Holds a launched child process; it is reaped (waited for) once.
class TDetenteurProcessus
{
public:
  TDetenteurProcessus() = default;
  ~TDetenteurProcessus();
  TDetenteurProcessus(const TDetenteurProcessus&) = delete;
  TDetenteurProcessus& operator=(const TDetenteurProcessus&) = delete;

  void Attacher(pid_t APid) { FPid = APid; }
  pid_t Pid() const { return FPid; }
  // The exit code (the signal number + 128 for a killed process), or 259 while it runs.
  std::uint32_t CodeSortie();
  // Waits at most ADelaiMs (0 or less: without limit); false on time-out.
  bool Attendre(std::int64_t ADelaiMs);
  // Kills the process (SIGKILL) and records AExitCode as its exit code.
  void Terminer(std::uint32_t AExitCode);

private:
  pid_t FPid = -1;
  bool FTermine = false;
  std::uint32_t FCode = CodeSortieEnCours;
  bool FCodeImpose = false;
};

class IConditionAttenteFinProcessus : public virtual IInterface
{
public:
  KV_INTERFACE("{0F0E3F35-2B7A-4C7B-9C55-7D4B0E7A9C21}")
  virtual std::uint32_t Resultat(bool& ADelaiDepasse, bool& AInterrompu) = 0;
};

class TConditionAttenteFinProcessus : public TObjetInterfacable,
                                      public virtual IConditionAttenteFinProcessus,
                                      public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteFinProcessus, TObjetInterfacable)
  KV_INTERFACES(IConditionAttenteFinProcessus, IConditionFinDAttente)
  // ADelaiMax: milliseconds, 0 for none. The holder outlives the condition.
  TConditionAttenteFinProcessus(TDetenteurProcessus* AHandle, std::int64_t ADelaiMax);

  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;
  std::uint32_t Resultat(bool& ADelaiDepasse, bool& AInterrompu) override;

private:
  TDetenteurProcessus* FHandle;
  std::int64_t FFinDelai;
  std::uint32_t FCodeSortie = 0;
  bool FDelaiDepasse = false, FInterrompu = false, FTermine = false;
};

// AVerbe "open" or empty runs AFichier (an executable) with AParametres; any other
// verb, or a file that is not executable, opens it with the desktop's opener
// (xdg-open). AAffichage and AControle have no meaning here.
bool LancerProcessus(const std::string& AFichier, const std::vector<std::string>& AParametres,
                     const std::string& ADossier, const std::string& AVerbe, bool AAvecParametres,
                     std::int32_t AAffichage, bool ALeverException, void* AControle, TDetenteurProcessus* AHandle);
// The parameters as one text, split like a command line (quotes group, no shell).
bool LancerProcessus(const std::string& AFichier, const std::string& AParametres, const std::string& ADossier,
                     const std::string& AVerbe, bool AAvecParametres, std::int32_t AAffichage, bool ALeverException,
                     void* AControle, TDetenteurProcessus* AHandle);
// False when the launch failed or the process outlived ADelaiMax (it is then
// killed and ACodeSortie is 1460).
bool LancerProcessusEtAttendre(const std::string& AFichier, const std::vector<std::string>& AParametres,
                               const std::string& ADossier, const std::string& AVerbe, bool AAvecParametres,
                               std::int32_t AAffichage, bool ALeverException, void* AControle,
                               std::uint32_t& ACodeSortie, IAttente* AAttente, std::int64_t ADelaiMax);
bool LancerProcessusEtAttendre(const std::string& AFichier, const std::string& AParametres, const std::string& ADossier,
                               const std::string& AVerbe, bool AAvecParametres, std::int32_t AAffichage,
                               bool ALeverException, void* AControle, std::uint32_t& ACodeSortie, IAttente* AAttente,
                               std::int64_t ADelaiMax);
// Shows a folder, or the folder of a file, in the desktop's file manager.
void OuvrirDansExplorateur(const std::string& AChemin);

// The shell's launch: LancerProcessus under its usual name. AProcessus, when given,
// receives the started process.
bool ExecuterShell(const std::string& AFichier, const std::string& AParametres, const std::string& ADossier,
                   const std::string& AVerbe, bool AAvecParametres, std::int32_t AAffichage, bool ALeverException,
                   void* AControle, TDetenteurProcessus* AProcessus = nullptr);

// The desktop's opener of documents and addresses ("xdg-open"); tests put their own.
void DefinirProgrammeOuverture(const std::string& AProgramme);
std::string ProgrammeOuverture();
// Opens a document or an address with the desktop's opener (AVerbe has no meaning there);
// true when the opener ends with status 0. An opener still running after 10 s has
// handed the document over: true.
bool OuvrirAvecShell(const std::string& ADocument, const std::string& AVerbe);
// Opens an address in the user's browser. A blank address does nothing. An address of a
// scheme that the program registered (EnregistrerSchemaInterne) goes to its handler;
// any other goes to the opener under the rule of VerifierLienCliquable (http, https and
// mailto only), which raises Exception "L'adresse « %s » n'est pas ouverte…" for the
// rest, a text without a scheme included, before the opener is called.
void OuvrirUrl(const std::string& AAdresse);
// Addresses of ASchema (lower case, without ":") that the program handles itself, such as
// a page of the desktop's settings a message links to; an empty handler withdraws it.
void EnregistrerSchemaInterne(const std::string& ASchema, std::function<void(const std::string& AAdresse)> AGestion);

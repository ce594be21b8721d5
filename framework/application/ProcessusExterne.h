// Launching another program, and hearing of its end with a time-out. Arguments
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
// Launches the program and returns at once: false when the launch failed (AFin is then never
// called). AFin(ADansLeDelai, ACodeSortie) runs once, later, from a timer of the main loop,
// when the process has ended or has outlived ADelaiMax (0: no limit; it is then killed,
// ADansLeDelai false and ACodeSortie 1460). Without a main loop the end is awaited here and
// AFin runs before the return. A process still running when the program leaves is killed.
// Main thread only.
bool LancerProcessusPuis(const std::string& AFichier, const std::vector<std::string>& AParametres,
                         const std::string& ADossier, const std::string& AVerbe, bool AAvecParametres,
                         bool ALeverException, std::int64_t ADelaiMax,
                         std::function<void(bool ADansLeDelai, std::uint32_t ACodeSortie)> AFin);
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

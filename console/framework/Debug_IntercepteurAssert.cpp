/*
 * Puts a handler over the program's assertion handler and settles, for each failed assertion and
 * according to the thread, whether it goes to the handler found at installation, stops in the
 * debugger or is put to the user. Whether it is installed is not stored here: the current handler
 * is compared with Intercepteur. The mutex guards the saved handler and the set of ignored
 * addresses, which failing assertions read from whatever thread they occur on.
 */
#include "console/framework/Debug_IntercepteurAssert.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <unordered_set>

#include "console/framework/Debug_BreakPoint.h"
#include "framework/core/Assertion.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
std::mutex g_verrou;
TypeGestionnaireAssertion g_precedent = nullptr;  // none while not installed
std::unordered_set<std::uint64_t> g_ignorees;

// On Linux the main thread's id equals the process id, so no id has to be recorded at start-up.
bool ThreadPrincipal() { return ::syscall(SYS_gettid) == ::getpid(); }

bool EstIgnoree(std::uint64_t AAdresse)
{
  std::lock_guard<std::mutex> v(g_verrou);
  return g_ignorees.count(AAdresse) != 0;
}

void Intercepteur(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne, std::uint64_t AAdresse)
{
  const TypeOptionAssert option = ThreadPrincipal() ? OptionsLibrairies.assertions.OptionAssertThreadPrincipal
                                                    : OptionsLibrairies.assertions.OptionAssertAutreThread;
  if (option == cAssertStd)
  {
    // The saved handler is copied under the lock and called after its release: a handler that
    // fails an assertion itself would otherwise lock a non-recursive mutex twice.
    TypeGestionnaireAssertion precedent;
    {
      std::lock_guard<std::mutex> v(g_verrou);
      precedent = g_precedent;
    }
    // Nothing is saved once the interceptor has been removed, which another thread may do while
    // this one is already in here.
    if (!precedent) precedent = &GestionnaireAssertionParDefaut;
    precedent(AMessage, AFichier, ALigne, AAdresse);
    return;
  }
  if (option == cAssertDialogue)
  {
    // The address alone is the key, so an ignored assertion stays silent even if its message
    // changes, and skips the debugger output too.
    if (EstIgnoree(AAdresse)) return;
    if (DebuggerAttache())
      EcrireSortieDebugger("Assertion non valide " + AFichier + "(" + std::to_string(ALigne) + ") :" + AMessage);
    const TypeTextesAssertion t = TextesAssertion(AMessage, AFichier, ALigne);
    switch (PointArret(t.Caption, t.Texte, t.Detail))
    {
      case rpaIgnorer:
      {
        // Locked only once the dialog has been answered, so other threads can consult the set
        // meanwhile.
        std::lock_guard<std::mutex> v(g_verrou);
        g_ignorees.insert(AAdresse);
        return;
      }
      case rpaContinuer: return;
      default: break;
    }
  }
  // Without a debugger the assertion is ignored.
  if (DebuggerAttache()) ArreterDansDebugger();
}
}  // namespace

TypeTextesAssertion TextesAssertion(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne)
{
  const auto barre = AFichier.find_last_of('/');
  const std::string fichierEtLigne =
      (barre == std::string::npos ? AFichier : AFichier.substr(barre + 1)) + " (ligne " + std::to_string(ALigne) + ")";
  TypeTextesAssertion t;
  t.Texte = fichierEtLigne + "\r\n\r\n" + (AMessage.empty() ? std::string("(Aucun message)") : AMessage);
  if (AMessage.empty())
    t.Caption = "Assertion non valide : " + fichierEtLigne;
  else if (AMessage == MessageEchecAssertionParDefaut)
    t.Caption = AMessage;
  else
    t.Caption = "Assertion non valide : " + AMessage;
  t.Detail = "Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n" + AFichier + "\r\nLigne : " +
             std::to_string(ALigne);
  return t;
}

void InstallerIntercepteurAssert()
{
  std::lock_guard<std::mutex> v(g_verrou);
  g_ignorees.clear();
  // A second installation only empties the ignored set. Saving again would make Intercepteur its
  // own predecessor, and the standard option would then call itself without end.
  if (GestionnaireAssertion() != &Intercepteur) g_precedent = DefinirGestionnaireAssertion(&Intercepteur);
}

void DesinstallerIntercepteurAssert()
{
  std::lock_guard<std::mutex> v(g_verrou);
  g_ignorees.clear();
  // When another handler has been set over this one, it stays in place and the saved predecessor
  // is kept for calls it may still pass on.
  if (GestionnaireAssertion() == &Intercepteur)
  {
    DefinirGestionnaireAssertion(g_precedent);
    g_precedent = nullptr;
  }
}

bool IntercepteurAssertInstalle() { return GestionnaireAssertion() == &Intercepteur; }
